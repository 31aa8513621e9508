// The "Change trade limits" dialog: one open position of the session, its
// current result, and a take-profit and a stop-loss editor, each off or set
// to an amount of money. Confirming sends one limit change for the position
// and waits for the server: a change brings the limit confirmation page and
// closes the dialog; a refusal or a lost connection shows a message form and
// the dialog returns to editing.
//
// The dealing window owns the dialog, keeps its registry entry and opens it
// with SetPositionData and ShowDialog; while a change is in flight the entry
// is busy and no other dealing dialog opens.
#pragma once

#include "modules/dealing/deal/limitwidget.h"
#include "modules/dealing/model/changes.h"
#include "modules/dealing/model/positions.h"
#include "modules/dealing/widgets/statenomodalwidget.h"

#include <QDialog>
#include <QMetaObject>
#include <QPointer>

#include <vector>

class CIdsObject;
class CInstrument;
class CWaitElement;
class CXMLWorkData;
class LabelAction;
class QAbstractButton;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;

class CMyLimitDialog : public QDialog, public ILimitOwner
{
    Q_OBJECT
public:
    enum DealState { DS_IDLE = 0, DS_WAIT = 1 };

    // The position preselects what the dialog shows; it may be null.
    CMyLimitDialog(CIdsObject* session, const CPositionNlf* position, QWidget* parent);
    ~CMyLimitDialog() override;

    virtual void hideWidget();
    virtual void ShowDialog();
    // The session stopped: nothing may point into its instruments any more.
    void ForgetSessionData() { m_workInstrument = nullptr; }

    // Nothing without a session or without positions.
    void SetPositionData(const CPositionNlf* position);
    void createListPosition(const CPositionNlf* position);
    // The instrument of the selected live position, its copy in out; null
    // when there is none.
    const CInstrument* GetWorkInstrument(CPositionNlf& out) const;
    float GetSumVolume(float& result) const;
    static float GetWorkLot(const CPositionNlf& position);
    float getMinLimits(int kind) override;
    void SetLimitValue(const CPositionNlf* position);
    void GetLimitData(const CPositionNlf& position, double& takeProfit, double& stopLoss) const;
    bool testEnabledProfValue(bool adjust);
    bool testEnabledLimitValue(bool adjust);
    bool testLimitValue(ProfitOrLossType kind, bool adjust) override;
    void SetStateDeal(DealState state);
    void ReshowCaption();
    void ApplySkinData();
    void ReadSerializeData(CXMLWorkData* node);
    void WriteSerializeData(CXMLWorkData* node);
    virtual void languageChange();

    const CStateNoModalWidget& registryEntry() const { return m_entry; }
    bool positionGone() const { return m_positionGone; }
    int dealState() const { return m_dealState; }
    int selectedIndex() const { return m_selected; }
    const std::vector<int>& listedIds() const { return m_listedIds; }
    CMyLimitWidget* takeProfitEditor() const { return m_takeProfitEditor; }
    CMyLimitWidget* stopLossEditor() const { return m_stopLossEditor; }
    QRadioButton* takeProfitOff() const { return m_takeProfitOff; }
    QRadioButton* takeProfitOn() const { return m_takeProfitOn; }
    QRadioButton* stopLossOff() const { return m_stopLossOff; }
    QRadioButton* stopLossOn() const { return m_stopLossOn; }
    QLabel* positionLabel() const { return m_positionText; }
    QLabel* resultLabel() const { return m_result; }
    QLabel* takeProfitHint() const { return m_takeProfitHint; }
    QLabel* stopLossHint() const { return m_stopLossHint; }
    QLabel* processingLabel() const { return m_processing; }
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* cancelButton() const { return m_cancel; }

protected slots:
    void GroupCheckedChanged(QAbstractButton* button);
    void CloseSession(int reason);
    void ConfirmWork(const CChangePosNlf& change);
    void RejectWork(int code, const QString& text, int operation);
    void MessNotWorkingTime(const QString& text, int code);
    void ChangeQuote(const CInstrument* instrument);
    void DisconnectDlS();
    void HelpPressed();
    // A new position list: the editors the trader has not edited follow the
    // position's limits, the line its amount.
    void FollowList();

public slots:
    void CancelOperation();
    void WorkOperation();
    void ChangeStateProfit(int unused);
    void ChangePosition(int unused);
    // The trader left a limit field with refused keys: he is told at once.
    void tellLimitRefusal();

protected:
    void customEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct LimitSide
    {
        CMyLimitWidget* editor;
        QRadioButton* off;
        QLabel* hint;
        LabelAction* link;
        int kind;
        const char* key;
        const char* english;
    };
    void initWidgetData();
    void CreateButtonAgree();
    bool testSide(const LimitSide& side, bool adjust);
    static bool reachesMinimum(const CMyLimitWidget* editor, float least);
    QString limitsBelowMinimum();
    // Before a change is sent: a limit set on whose field holds refused
    // keys, text that is no amount, nothing or 0 is told, naming the field,
    // and nothing is sent (a limit is removed only by its off choice).
    bool refuseUnusableLimits();
    void connectSession();
    void disconnectSession();
    // The live position on that instrument in the session's list.
    const CPositionNlf* livePosition(int instrumentId) const;
    // One limit's editor and choice as the position has it (kind 0 the
    // take-profit, 1 the stop-loss), noted as what the trader was shown.
    void fillSide(int kind, const CPositionNlf& position);
    // The trader changed that limit's choice or amount from what was shown.
    bool sideEdited(int kind) const;
    // Before a change is sent: true, with the trader told what changed and
    // nothing sent, when the position or its limits are not what the
    // trader had in front of him while he edited.
    bool refuseChangedUnderneath(const CPositionNlf& now);
    void showPositionGone();
    QString positionLine(const CPositionNlf& position) const;
    // The dealer answered neither the change nor its cancel in time.
    void cancelWaitRanOut();

    CStateNoModalWidget m_entry;
    const CInstrument* m_workInstrument = nullptr;
    LabelAction* m_takeProfitLink = nullptr;
    LabelAction* m_stopLossLink = nullptr;
    CIdsObject* m_session;
    DealState m_dealState = DS_IDLE;
    // What had the focus as the change went out (the editors are disabled
    // while it waits): it has it again when the dialog is idle.
    QPointer<QWidget> m_focusBeforeWait;
    bool m_firstShow = true;
    CWaitElement* m_waitElement = nullptr;
    std::vector<int> m_listedIds;
    CMyLimitWidget* m_takeProfitEditor = nullptr;
    CMyLimitWidget* m_stopLossEditor = nullptr;
    int m_selected = -1;
    // What each limit's editor was filled with.
    struct Shown
    {
        bool on = false;
        double value = 0;
    };
    Shown m_shownSides[2];
    // The position as the trader had it in front of him: at the opening,
    // after each list while nothing of his is in the editors, and after a
    // press refused for a change.
    CPositionNlf m_pressBase;
    bool m_positionGone = false;

    QLabel* m_caption = nullptr;
    QLabel* m_positionText = nullptr;
    QLabel* m_resultCaption = nullptr;
    QLabel* m_result = nullptr;
    QLabel* m_takeProfitTitle = nullptr;
    QGroupBox* m_takeProfitBox = nullptr;
    QButtonGroup* m_takeProfitGroup = nullptr;
    QRadioButton* m_takeProfitOff = nullptr;
    QRadioButton* m_takeProfitOn = nullptr;
    QLabel* m_takeProfitHint = nullptr;
    QLabel* m_stopLossTitle = nullptr;
    QGroupBox* m_stopLossBox = nullptr;
    QButtonGroup* m_stopLossGroup = nullptr;
    QRadioButton* m_stopLossOn = nullptr;
    QRadioButton* m_stopLossOff = nullptr;
    QLabel* m_stopLossHint = nullptr;
    QLabel* m_processing = nullptr;
    QLabel* m_waitLabel = nullptr;
    QPushButton* m_confirm = nullptr;
    QPushButton* m_cancel = nullptr;
    std::vector<QMetaObject::Connection> m_connections;
    QTimer* m_cancelWait = nullptr;
};
