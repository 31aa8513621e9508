// The frame of the order wizard: five pages in a stack (currency pair and
// direction, amount and risk, take-profit, stop-loss, and the deal in the
// session's execution mode), the Back link and the Next button, the step in
// the window title, the starting amount, and the hand-over of Next and Back
// to the last page while its deal runs.
//
// The dealing window owns the frame, keeps its registry entry and opens it
// with SetPositionData and ShowDialog; the entry is busy while the frame is
// open, so no other dealing dialog opens meanwhile.
#pragma once

#include "modules/dealing/deal/limitwidget.h"
#include "modules/dealing/deal/tevoframe.h"
#include "modules/dealing/model/changes.h"
#include "modules/dealing/widgets/statenomodalwidget.h"
#include "modules/dealing/wizard/wizardparams.h"

#include <QDialog>
#include <QMetaObject>

#include <vector>

class CIdsObject;
class CInstrument;
class CXMLWorkData;
class ExInstantClient;
class LabelAction;
class QStackedWidget;

namespace gui {
class CWizardStepWidget;
class WizardStepOne;
class WizardStepTwo;
class WizardStepThree;
class WizardStepFour;
class WizardStepFive;
} // namespace gui

class CMyWizardDlg : public QDialog, public ILimitOwner
{
    Q_OBJECT
public:
    enum { PageCount = 5, AmountPage = 1, LastPage = 4 };

    // mode 0 request-quote, 1 instant execution (which needs the client).
    CMyWizardDlg(int mode, CIdsObject* session, ExInstantClient* client, QWidget* parent);
    ~CMyWizardDlg() override;

    virtual void hideWidget();
    virtual void ShowDialog();
    // The session stopped: nothing may point into its instruments any more.
    void ForgetSessionData();

    CTevoFrame* GetNext() const { return m_next; }
    LabelAction* GetBack() const { return m_back; }
    void setNextEnabled(bool on);
    void setPrevEnabled(bool on);
    void setNextStateHit(FlashStatus status);
    void setTextAgree(CTevoFrame* button, int on, const QString& text, const QString& hint);
    gui::CWizardStepWidget* GetCurrentStepWidget();
    const gui::CWizardStepWidget* GetCurrentStepWidget() const;
    void testEnabledButton();
    void setStepCaption();
    void InitDepoData();
    float getMinLimits(int kind) override;
    bool testLimitValue(ProfitOrLossType kind, bool adjust) override;
    bool TestEnabledTP(bool adjust);
    bool TestEnabledSL(bool adjust);
    void SetPositionData(const CInstrument* instrument);
    void ApplySkinData();
    void ReadSerializeData(CXMLWorkData* node);
    void WriteSerializeData(CXMLWorkData* node);

    const CStateNoModalWidget& registryEntry() const { return m_entry; }
    // The last page marks the frame busy when its deal starts, and free when
    // the deal's answer can no longer come.
    void setDealBusy(bool busy);
    // The last page's deal is under way: the frame holds on to it.
    bool dealRunning() const;
    const WizardParams& params() const { return m_params; }
    // The amount the last deposit preparation started page two with.
    int startAmount() const { return m_startAmount; }
    int currentPage() const;
    gui::WizardStepOne* stepOne() const { return m_stepOne; }
    gui::WizardStepTwo* stepTwo() const { return m_stepTwo; }
    gui::WizardStepThree* stepThree() const { return m_stepThree; }
    gui::WizardStepFour* stepFour() const { return m_stepFour; }
    gui::WizardStepFive* stepFive() const { return m_stepFive; }

protected slots:
    void BackWidget();
    void NextWidget();
    void CloseSession(int reason);
    void MyChangePosition(const CChangePosNlf& change);
    void OnEscape();
    // The trader left the amount box with another amount in it than he
    // typed: he is told at once.
    void tellAmountChange();

protected:
    void customEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void initWidget(int mode);
    // The most the account may trade in the wizard's pair and direction.
    int64_t freeAmount() const;
    bool amountChangeUntold();
    // The trader clicked Continue while it is greyed: the page says why it
    // does nothing, as the press would.
    void tellWhyNotOn();
    // Enter deals on the last page only from the price button: neither
    // Continue nor a key carried over from the page before presses it.
    void keepEnterFromDealing();

    CIdsObject* m_session;
    LabelAction* m_back = nullptr;
    CTevoFrame* m_next = nullptr;
    QStackedWidget* m_stack = nullptr;
    gui::WizardStepOne* m_stepOne = nullptr;
    gui::WizardStepTwo* m_stepTwo = nullptr;
    gui::WizardStepThree* m_stepThree = nullptr;
    gui::WizardStepFour* m_stepFour = nullptr;
    gui::WizardStepFive* m_stepFive = nullptr;
    WizardParams m_params;
    CStateNoModalWidget m_entry;
    ExInstantClient* m_client;
    bool m_firstShow = true;
    int m_startAmount = 0;
    std::vector<QMetaObject::Connection> m_connections;
};
