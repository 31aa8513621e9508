// The "Make a trade" dialog without its execution mode: direction,
// instrument, amount, take-profit and stop-loss, what the deal does to the
// open position in the instrument, its current result, the commission and
// the allowed position size. The request-quote and the instant dialog
// derive from it and supply the execution: asking for a price or sending
// the deal, and what the answers do.
//
// The dialog listens to the session only while it is shown; the Cancel
// button stays disabled for the dealer's cancel delay after a request.
#pragma once

#include "modules/dealing/deal/basedealparam.h"
#include "modules/dealing/deal/dealdata.h"
#include "modules/dealing/deal/limitwidget.h"
#include "modules/dealing/deal/shownposition.h"
#include "modules/dealing/deal/reject.h"
#include "modules/dealing/model/changes.h"
#include "modules/dealing/widgets/statenomodalwidget.h"

#include <QFont>
#include <QString>

class CInstrument;
class CQspinbox;
class CTevoFrame;
class CXMLWorkData;
class LabelAction;
class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QTimer;
class QUrl;
class TextBrowserNoSelection;

namespace dealing {
// Asks the main window to show the page of the instrument ("EUR/USD").
void AttShowPageFromMain(const QString& name);
} // namespace dealing

class BaseDeal : public BaseDealParam, public ILimitOwner
{
    Q_OBJECT
public:
    // The dialog's sizes with and without an open position in the instrument.
    static constexpr int WidthWithPosition = 535;
    static constexpr int HeightWithPosition = 530;
    static constexpr int WidthWithoutPosition = 435;
    static constexpr int HeightWithoutPosition = 370;
    // Where the limit hints start, and the least room kept beside them.
    static constexpr int HintX = 48;
    static constexpr int LeftMargin = 10;
    static constexpr int EdgeMargin = 8;

    BaseDeal(CIdsObject* session, const CPositionNlf* position, QWidget* parent);
    ~BaseDeal() override;

    // Connects to the session, focuses the main button, then shows.
    void ShowDialog() override;
    void ForgetSessionData() override
    {
        BaseDealParam::ForgetSessionData();
        m_dealData.InitData();
    }

    // Called whenever the dialog leaves a price offer.
    virtual void inicTimer() = 0;
    // The offer's seconds to accept.
    virtual void StartWaitUser(int seconds) = 0;
    // Starts the operation: asks for a price or sends the deal.
    virtual void GetPrice() = 0;
    virtual void SetStateDeal(DealState state);
    // Runs when the dialog is really hidden: it stops listening to the session.
    virtual void hideWidget();
    // Makes the instant request ready after an input changed; nothing here.
    virtual void PrepareRtForDeal() {}

    // Fills the dialog from a position (prepared to close it) or for an
    // instrument; the inputs are left alone while an operation runs.
    void SetPositionData(const CPositionNlf* position, const CInstrument* instrument);
    // True when some instrument has no position; the first such one goes
    // into instrument when that is still null.
    bool HaveNewDeal(const CInstrument*& instrument);
    // After the trader's options changed.
    void UpdateByUserInfo();

    CInstrument* GetWorkIntsrument() const;
    // 0 BUY, 1 SELL.
    int GetOperationType() const;
    // The amount, at least the user's amount step.
    int64_t GetEditMoney() const;
    // Signed lots; 0.001 without an instrument.
    float GetWorkLot(const CInstrument* instrument) const;
    // Signed amount units.
    int64_t GetWorkLotDigit() const;
    void GetLimitData(double& takeProfit, double& stopLoss) const;
    // The volume the position will have after the deal, in amount units;
    // positionProfit gets the position's current result when there is one.
    float GetSumVolume(float& positionProfit) const;
    // The least take-profit (0) or stop-loss (1) in money.
    float getMinLimits(int kind) override;
    bool testEnabledProfValue(bool setDefault);
    bool testEnabledLimitValue(bool setDefault);
    bool testLimitValue(ProfitOrLossType kind, bool adjust) override;
    // Before a deal: a limit in force whose field holds refused keys, text
    // that is no amount, nothing or 0 is told, naming the field, and the
    // press is refused (a limit is removed only by its own off choice).
    bool refuseUnusableLimits();
    // The trader left a limit field with refused keys: he is told at once,
    // while the dialog is on show.
    void tellLimitRefusal();

    // The cancel delay of the dealer's deal options: the delay started, or
    // -1 when there is none.
    int StartDelay();
    void StopDelay();

    void InitDepoData(bool useFreeAmount);
    void SetSuffixForEditMoney();
    void SetInstrToGraph();
    virtual void ResizeWidget();
    virtual void ShowHideLabelPosition();

    // Texts.
    void ReshowCaption();
    void setTextAgree(int flashing, const QString& text);
    void setPosResQuote();
    void ShowFreeMarginLabel();
    // The sizes the deal is judged by: the free amount and the most allowed
    // (the account's largest, or the free amount down to the step). False
    // when there is nothing to judge (no instrument, or no position to
    // close). held, when given, gets the live position of the instrument.
    bool allowedLevels(int64_t& free, int64_t& upper, const CPositionNlf** held = nullptr) const;
    // Sets an amount the trader just finished above the allowed levels to
    // the most they allow, to be told.
    void settleAtAllowedLevels();
    virtual void SetCommentOperation();
    virtual void ShowCommisionInfo(bool show, WORK_DEAL_OPEARTION kind);
    void UpdateCommisionTextAndHint();
    bool CalcRetComission(QString& text, WORK_DEAL_OPEARTION kind, bool useValue, double value);
    QString GetComissionText() const;
    virtual QString& getNameOpeartionButton(QString& name);
    QString& createOpertionStr(QString& text, const CInstrument* instrument, const CPositionNlf& position) const;
    QString GetLinkMessage() const;
    QString& AddLink(QString& text) const;
    QString& AddLinkRuleLevels(QString& text) const;
    void ShowLimitForOperation(bool on);
    virtual void languageChange();

    // Never called by the program; kept for the callers to come.
    int getWorkPreOperation(const CChangePosNlf& change, CPositionNlf* position) const;
    bool isEnableAddSymbol(const QString& first, const QString& second) const;
    bool isTestNameForEnabled(const QString& currency) const;

    // The registry entry of the dealing window; busy while the dialog waits.
    const CStateNoModalWidget* stateEntry() const { return &m_stateEntry; }
    const deal_data::CDealData& dealData() const { return m_dealData; }
    int workOperation() const { return m_workOperation; }
    int requestSent() const { return m_requestSent; }
    const CPrice& offeredPrice() const { return m_offeredPrice; }
    const CShownPosition& positionWatch() const { return m_watch; }

    QComboBox* directionList() const { return m_direction; }
    QComboBox* instrumentList() const { return m_instruments; }
    CQspinbox* amountBox() const { return m_amount; }
    QLabel* operationLine() const { return m_operationLine; }
    QLabel* sizeLine() const { return m_sizeLine; }
    TextBrowserNoSelection* operationText() const { return m_operationText; }
    QLabel* plCaption() const { return m_plCaption; }
    QLabel* plValue() const { return m_plValue; }
    TextBrowserNoSelection* commissionText() const { return m_commissionText; }
    QLabel* commissionValue() const { return m_commissionValue; }
    TextBrowserNoSelection* commissionHint() const { return m_commissionHint; }
    QRadioButton* takeProfitOff() const { return m_tpOff; }
    QRadioButton* takeProfitOn() const { return m_tpOn; }
    CMyLimitWidget* takeProfitEditor() const { return m_tpEditor; }
    QLabel* takeProfitHint() const { return m_tpHint; }
    LabelAction* takeProfitLink() const { return m_tpLink; }
    QRadioButton* stopLossOff() const { return m_slOff; }
    QRadioButton* stopLossOn() const { return m_slOn; }
    CMyLimitWidget* stopLossEditor() const { return m_slEditor; }
    QLabel* stopLossHint() const { return m_slHint; }
    LabelAction* stopLossLink() const { return m_slLink; }
    QLabel* paybackCaption() const { return m_paybackCaption; }
    QLabel* paybackValue() const { return m_paybackValue; }
    CTevoFrame* mainButton() const { return m_mainButton; }
    CTevoFrame* cancelButton() const { return m_cancelButton; }
    QLabel* noteLine() const { return m_noteLine; }
    QLabel* waitLabel() const { return m_waitLabel; }
    CWaitElement* waitElement() const { return m_waitElement; }
    QTimer* delayTimer() const { return m_delayTimer; }

public slots:
    // The dealer connection is back: a request-quote dialog waiting for a
    // price asks again. The instant dialog overrides it: a deal it sent
    // must never go out a second time.
    virtual void ReInitDeal();
    void GroupCheckedChanged(QAbstractButton* button);
    void UserInfoChanged();
    void CancelDelayTimeout();
    virtual void MyChangePosition(const CChangePosNlf& change) = 0;
    virtual void MyPositionReject(int code, const QString& text, int subCode) = 0;
    virtual void MyPositionReject(const CReject& reject) = 0;
    virtual void StartOperation() = 0;
    virtual void TakePrice(const CPrice& price) = 0;
    // A null instrument means: refresh with the current quotes.
    virtual void ChangeQuote(const CInstrument* instrument) = 0;
    virtual void CancelOperation() = 0;
    virtual void CloseSession(int reason) = 0;
    virtual void DisconnectDlS() = 0;
    virtual void ActivateSource(int index);
    virtual void SelectSourceIntr(const QString& text);
    virtual void setShowLimit(bool on);
    void ChangeStateLimit(int unused);
    void DepositValueChanged(int value);
    void MessNotWorkingTime(const QString& text, int code);
    // The trader left the amount box with another amount in it than he
    // typed: he is told at once, while the dialog is on show.
    void tellAmountChange();
    void OnHelpOperation();
    void HelpPressed();
    // A position list arrived while the dialog is shown: the position it
    // names and what the deal would do to it follow; the trader's inputs stay.
    void PositionListChanged();

protected:
    void customEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

    // The connection was lost while a deal was under way: idle, and the form
    // that tells the trader to check the trading report.
    void ShowConnectionLost();
    // The amount box put another amount than the one typed and the trader
    // has not been told: he is told now, and the press that asked to deal
    // is refused (the next one deals the amount he then sees).
    bool refuseUntoldAmount();
    // The texts of the open position and of what the deal does, after a
    // list; the request-quote dialog adds its offer's terms.
    virtual void followPositionList();
    // The position changed since the trader was shown it: he is told, and
    // the press that asked to deal is refused (the next one sends what the
    // dialog then shows).
    bool refuseChangedPosition();
    // Puts the rules link after its hint, inside the dialog.
    void placeRulesLink(QLabel* hint, LabelAction* link);
    int rulesLinkEnd(const LabelAction* link) const;
    int dialogWidth() const;
    // The session's live position in the instrument; null when none.
    const CPositionNlf* livePosition(const CInstrument* instrument) const;
    // The instrument of the deal data, as the session lists it.
    CInstrument* dealInstrument() const { return m_dealData.instrument(); }
    // While held, the limit controls' enabled state is only noted, and set
    // once at the release: a quote's update enables them for the operation
    // and may disable them for the free margin right after, and each change
    // would repaint them and the boxes around them.
    void holdLimitControls(bool hold);
    // A signed result as the P/L value shows it: two decimals, "+" and the
    // profit colour above 0, the loss colour otherwise.
    void showResult(QLabel* label, double value);
    // The open position's result in the P/L line; "n/a" while its price is
    // not live.
    void showPositionResult(const CPositionNlf& position);
    QString moneyText(double value) const;

    void createListInstrSource(const CInstrument* select);
    void createListOperation();
    void ChangeData();
    void WriteSerializeData(CXMLWorkData* parent);
    void ReadSerializeData(CXMLWorkData* parent);
    // The text browser's HTML, set only when it changed (quotes refresh often).
    static void setHtmlOnce(TextBrowserNoSelection* browser, QString& cache, const QString& html);

    deal_data::CDealData m_dealData;
    int32_t m_workOperation = WDO_NONE;
    // The position in the dialog's pair as the trader was last shown it.
    CShownPosition m_watch;
    CStateNoModalWidget m_stateEntry;

    QGroupBox* m_topPanel = nullptr;
    QLabel* m_directionCaption = nullptr;
    QComboBox* m_direction = nullptr;
    QComboBox* m_instruments = nullptr;
    QLabel* m_amountCaption = nullptr;
    CQspinbox* m_amount = nullptr;
    QLabel* m_operationLine = nullptr;
    QLabel* m_sizeLine = nullptr;
    TextBrowserNoSelection* m_operationText = nullptr;
    QLabel* m_plCaption = nullptr;
    QLabel* m_plValue = nullptr;
    TextBrowserNoSelection* m_commissionText = nullptr;
    QLabel* m_commissionValue = nullptr;
    TextBrowserNoSelection* m_commissionHint = nullptr;
    QLabel* m_tpCaption = nullptr;
    QGroupBox* m_tpBox = nullptr;
    QRadioButton* m_tpOff = nullptr;
    QRadioButton* m_tpOn = nullptr;
    CMyLimitWidget* m_tpEditor = nullptr;
    QLabel* m_tpHint = nullptr;
    LabelAction* m_tpLink = nullptr;
    QLabel* m_slCaption = nullptr;
    QGroupBox* m_slBox = nullptr;
    QRadioButton* m_slOff = nullptr;
    QRadioButton* m_slOn = nullptr;
    CMyLimitWidget* m_slEditor = nullptr;
    QLabel* m_slHint = nullptr;
    LabelAction* m_slLink = nullptr;
    QButtonGroup* m_tpGroup = nullptr;
    QButtonGroup* m_slGroup = nullptr;
    QLabel* m_paybackCaption = nullptr;
    QLabel* m_paybackValue = nullptr;
    CTevoFrame* m_mainButton = nullptr;
    CTevoFrame* m_cancelButton = nullptr;
    QLabel* m_noteLine = nullptr;
    QLabel* m_waitLabel = nullptr;
    QTimer* m_delayTimer = nullptr;

private:
    void InitWidgetData();
    void connectSession(bool on);
    bool testLimit(bool profit, bool setDefault);
    void enableLimitControls(bool on);

    bool m_connected = false;
    bool m_limitsHeld = false;
    // -1 nothing noted while held, else the state to set at the release.
    int m_limitsNoted = -1;
    QString m_operationHtml;
    // The operation whose text m_operationHtml holds.
    int m_operationKind = -1;
    // What a quote's update last wrote, with what it was written from, so
    // that a quote that changes none of it formats nothing. Emptied when the
    // language (and with it the money format) changes.
    double m_plShownValue = 0;
    QString m_plShownText;
    float m_limitMinimum[2] = {0, 0};
    QString m_limitText[2];
    struct SizeLineKey
    {
        const CInstrument* instrument = nullptr;
        bool held = false;
        int64_t from = 0;
        int64_t upper = 0;
        double size = 0;
        bool operator==(const SizeLineKey& o) const
        {
            return instrument == o.instrument && held == o.held && from == o.from && upper == o.upper &&
                size == o.size;
        }
    } m_sizeKey;
    QString m_sizeText;
    struct LayoutKey
    {
        QString caption;
        QFont captionFont;
        QFont commissionFont;
        bool payback = false;
        int width = -1;
    } m_layout;
    QString m_commissionHtml;
    QString m_hintHtml;
};
