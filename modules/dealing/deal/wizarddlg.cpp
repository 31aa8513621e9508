#include "modules/dealing/widgets/statenomodalwidget.h"
#include "modules/dealing/deal/wizarddlg.h"

#include "modules/dealing/deal/basedealparam.h"
#include "modules/dealing/deal/confirmpagekit.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/deal/formresources.h"
#include "modules/dealing/deal/qspinbox.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/modalseam.h"
#include "modules/dealing/model/instrument.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/wizard/labelaction.h"
#include "modules/dealing/wizard/wizardlimitstep.h"
#include "modules/dealing/wizard/wizardstepfiveinstant.h"
#include "modules/dealing/wizard/wizardstepfiveqr.h"
#include "modules/dealing/wizard/wizardstepone.h"
#include "modules/dealing/wizard/wizardsteptwo.h"
#include "modules/dealing/widgets/focusback.h"

#include "modkit/settings/xmlworkdata.h"
#include "modkit/ui/desktophelpers.h"

#include <QCloseEvent>
#include <QHideEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QShortcut>
#include <QStackedWidget>
#include <QStringList>

#include <algorithm>
#include <climits>
#include <memory>

namespace {
// The dealing window's skin-changed event.
constexpr int SkinChanged = 64020;

void logThrow(const char* where)
{
    dealproto::LogMessage(QStringLiteral("Unknown throw in <CMyWizardDlg::%1>").arg(QLatin1String(where)), 0);
}

// The step titles every frame shows, in the language of the newest frame.
QStringList& stepTitles()
{
    static QStringList titles;
    return titles;
}

void fillStepTitles()
{
    stepTitles() =
        QStringList{dealing::Text("EX0110", "Select currency pair"),
                    dealing::Text("EX0122", "Profitability & Risk Ratio"), dealing::Text("EX0127", "Set Take-profit"),
                    dealing::Text("EX0135", "Set Stop-loss"), dealing::Text("EX0140", "Placing trade")};
}

QString nextText()
{
    return dealing::Text("EX0106", "Continue") + QLatin1Char('>');
}
} // namespace

CMyWizardDlg::CMyWizardDlg(int mode, CIdsObject* session, ExInstantClient* client, QWidget* parent)
    : QDialog(parent), m_session(session), m_client(client)
{
    // Qt 5 adds the dialog's own hints to these; only these stay.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setObjectName(QStringLiteral("CMyWizardDlg"));
    m_entry.state = CStateNoModalWidget::Free;
    m_entry.widget = this;
    dealing::InitFormResources();
    resize(535, 350);
    initWidget(mode);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &CMyWizardDlg::OnEscape);
    fillStepTitles();
    setFixedSize(size());
    testEnabledButton();
    setStepCaption();
    m_next->setText(nextText());
    m_back->setText(QStringLiteral("< ") + dealing::Text("EX0107", "Back"));
}

CMyWizardDlg::~CMyWizardDlg()
{
    // The pages answer their hide events through the frame: they get them
    // while it is still whole.
    hide();
    for (const QMetaObject::Connection& c : m_connections)
        disconnect(c);
}

void CMyWizardDlg::initWidget(int mode)
{
    dealing::pages::MakeWhite(this);
    ApplySkinData();
    setFont(dealing::FormFont(font::DealingDialogs, font().pointSize()));

    m_back = new LabelAction(this, Qt::transparent);
    m_back->setGeometry(345, 314, 75, 30);
    m_back->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_back->setFont(dealing::FormFont(font::DealingDialogs, 9));
    // Back opens nothing: with the focus on it, Enter goes back, as on any
    // button of a dialog.
    m_back->setAutoDefault(true);

    m_next = new CTevoFrame(FS_STEADY, this);
    m_next->setGeometry(455, 314, 75, 30);
    m_next->setDefault(true);
    // A click on it greyed is heard, and Enter on it is weighed.
    m_next->installEventFilter(this);

    m_stack = new QStackedWidget(this);
    m_stack->setGeometry(0, 0, 535, 306);

    m_stepOne = new gui::WizardStepOne(m_params, this, m_session, m_stack);
    m_stepTwo = new gui::WizardStepTwo(m_params, this, m_session, m_stack);
    m_stepThree = new gui::WizardStepThree(m_params, this, m_session, m_stack);
    m_stepFour = new gui::WizardStepFour(m_params, this, m_session, m_stack);
    if (mode == 0)
        m_stepFive = new gui::WizardStepFiveQR(m_params, this, m_session, m_stack);
    else
        m_stepFive = new gui::WizardStepFiveInstant(m_params, this, m_session, m_stack, m_client);
    for (QWidget* page : std::initializer_list<QWidget*>{m_stepOne, m_stepTwo, m_stepThree, m_stepFour, m_stepFive})
        m_stack->addWidget(page);

    connect(m_back, &QPushButton::released, this, &CMyWizardDlg::BackWidget);
    connect(m_next, &QPushButton::clicked, this, &CMyWizardDlg::NextWidget);
    connect(m_stepTwo->amountBox(), &CQspinbox::changeToTell, this, &CMyWizardDlg::tellAmountChange,
            Qt::QueuedConnection);
}

// ---------------------------------------------------------------- buttons

void CMyWizardDlg::setNextEnabled(bool on)
{
    if (m_next)
        m_next->setEnabled(on);
}

void CMyWizardDlg::setPrevEnabled(bool on)
{
    if (!m_back)
        return;
    m_back->SetForegroundColor(on ? QColor(Qt::blue) : QColor(Qt::gray));
    m_back->setEnabled(on);
}

void CMyWizardDlg::setNextStateHit(FlashStatus status)
{
    m_next->flashStatus = status;
    m_next->captionSize = 12;
}

void CMyWizardDlg::setTextAgree(CTevoFrame* button, int on, const QString& text, const QString& hint)
{
    if (!button)
        return;
    if (on) {
        button->flashStatus = FS_NORMAL;
        button->captionSize = 12;
        m_next->flashStatus = FS_NORMAL;
        m_next->captionSize = 12;
        button->setStateShow(SSB_FLASHING);
        button->textAgree = hint;
    } else {
        button->setStateShow(SSB_STANDARD);
    }
    button->setText(text);
}

int CMyWizardDlg::currentPage() const
{
    return m_stack->currentIndex();
}

gui::CWizardStepWidget* CMyWizardDlg::GetCurrentStepWidget()
{
    return qobject_cast<gui::CWizardStepWidget*>(m_stack->currentWidget());
}

const gui::CWizardStepWidget* CMyWizardDlg::GetCurrentStepWidget() const
{
    return qobject_cast<const gui::CWizardStepWidget*>(m_stack->currentWidget());
}

void CMyWizardDlg::testEnabledButton()
{
    m_back->setVisible(currentPage() > 0);
    setTextAgree(m_next, 0, nextText(), QString());
    const gui::CWizardStepWidget* page = GetCurrentStepWidget();
    m_next->setEnabled(!page || page->IsNextButtonEnabled());
    keepEnterFromDealing();
}

void CMyWizardDlg::keepEnterFromDealing()
{
    // Continue deals on the last page: Enter takes the trader to it from
    // any page before, and is no press of it there.
    const bool last = currentPage() == LastPage;
    m_next->setDefault(!last);
    m_next->setAutoDefault(!last);
}

void CMyWizardDlg::keyPressEvent(QKeyEvent* event)
{
    try {
        // A key no control took. On the last page no button is pressed by
        // Enter from elsewhere: the deal waits for the price button.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentPage() == LastPage) {
            event->accept();
            return;
        }
        QDialog::keyPressEvent(event);
    } catch (...) {
        logThrow("keyPressEvent");
    }
}

bool CMyWizardDlg::eventFilter(QObject* watched, QEvent* event)
{
    try {
        if (watched != m_next)
            return QDialog::eventFilter(watched, event);
        switch (event->type()) {
        case QEvent::KeyPress: {
            // Enter with the focus on Continue on the last page: no deal.
            const auto* key = static_cast<QKeyEvent*>(event);
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && currentPage() == LastPage)
                return true;
            break;
        }
        case QEvent::MouseButtonRelease: {
            // A greyed button hears no click; the trader who clicks it is
            // told why it does nothing.
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (!m_next->isEnabled() && mouse->button() == Qt::LeftButton && m_next->rect().contains(mouse->pos()))
                QMetaObject::invokeMethod(this, [this] { tellWhyNotOn(); }, Qt::QueuedConnection);
            break;
        }
        default:
            break;
        }
    } catch (...) {
        logThrow("eventFilter");
    }
    return QDialog::eventFilter(watched, event);
}

void CMyWizardDlg::tellWhyNotOn()
{
    try {
        if (!isVisible() || m_next->isEnabled() || !dealing::runningModals().isEmpty())
            return;
        const int page = currentPage();
        if (page == AmountPage) {
            amountChangeUntold();
            return;
        }
        if (auto* limits = qobject_cast<gui::WizardLimitStep*>(m_stack->widget(page)))
            limits->refuseUnusable();
    } catch (...) {
        logThrow("tellWhyNotOn");
    }
}

void CMyWizardDlg::setStepCaption()
{
    const int i = std::max(0, currentPage());
    const bool instant = m_session && m_session->marketRanges().dealType != 0;
    const QStringList& titles = stepTitles();
    const QString title = instant ? dealing::Text("EX0470", "Placing trade") : titles.value(i);
    const QString caption = dealing::Text("EX0104", "STEP") + QStringLiteral(" %1 ").arg(i + 1) +
        dealing::Text("EX0105", "of") + QStringLiteral(" %1").arg(int(PageCount)) + QStringLiteral(" : ") + title;
    setWindowTitle(dealing::pages::Caption(caption));
}

// ------------------------------------------------------------ amounts

int64_t CMyWizardDlg::freeAmount() const
{
    double reverse = 0;
    const Leverage::OperationSignum sign =
        m_params.operation == OpSell ? Leverage::osSell : Leverage::osBuy;
    return m_session->GetMaxFreeAmmountProf(m_params.instrument, sign, reverse);
}

void CMyWizardDlg::InitDepoData()
{
    if (!m_session || m_session->GetStateIds() != CIdsObject::StateWorking)
        return;
    int64_t free = freeAmount();
    m_stack->setCurrentIndex(0);
    testEnabledButton();
    setStepCaption();
    if (free < 0)
        free = 0;
    const int64_t half = free / 2;
    // An account that sends no amount step trades in steps of 1000, as in
    // the deal dialogs (and the half is never divided by zero).
    const int64_t sent = m_session->userInfo().amountStep;
    const int64_t step = sent > 0 ? sent : 1000;
    const int64_t value = half + half % step;
    const int64_t minimum = m_session->userInfo().minimumAmount;
    const int64_t start = value > minimum ? value : minimum;
    // 64-bit arithmetic, handed on as the page's 32-bit amount.
    m_startAmount = int32_t(start);
    m_stepTwo->InitDepoData(m_startAmount);
    m_stepThree->InitDepoData();
    m_stepFour->InitDepoData();
}

float CMyWizardDlg::getMinLimits(int)
{
    if (!m_session)
        return 0;
    return float(double(m_params.amount) / 1000.0 * m_session->userInfo().minimumLimitDistance);
}

bool CMyWizardDlg::TestEnabledTP(bool adjust)
{
    return m_stepThree ? m_stepThree->testEnabledProfValue(adjust) : false;
}

bool CMyWizardDlg::TestEnabledSL(bool adjust)
{
    return m_stepFour ? m_stepFour->testEnabledLimitValue(adjust) : false;
}

bool CMyWizardDlg::testLimitValue(ProfitOrLossType kind, bool adjust)
{
    return kind == PL_PROFIT ? TestEnabledTP(adjust) : TestEnabledSL(adjust);
}

// ----------------------------------------------------------- opening

void CMyWizardDlg::SetPositionData(const CInstrument* instrument)
{
    setNextEnabled(true);
    m_stepOne->SetPositionData(instrument);
    InitDepoData();
    setStepCaption();
}

void CMyWizardDlg::ShowDialog()
{
    m_next->setFocus();
    if (!m_session)
        return;
    if (freeAmount() < m_session->userInfo().minimumAmount) {
        CMyFormMessage form(m_session, FMS_ERROR, 0,
                            dealing::Text("EX0109",
                                          "Impossible to make a new trade! You must close one of the open "
                                          "positions first or increase the size of the account."),
                            QString());
        dealing::runModal(form);
        return;
    }
    if (!m_stepOne->TestShow())
        return;
    m_stack->setCurrentIndex(0);
    testEnabledButton();
    InitDepoData();
    m_stepThree->PrepareTab();
    m_stepFour->PrepareTab();
    for (const QMetaObject::Connection& c : m_connections)
        disconnect(c);
    m_connections = {connect(m_session, &CIdsObject::PositionChange, this, &CMyWizardDlg::MyChangePosition),
                     connect(m_session, &CIdsObject::StopSession, this, &CMyWizardDlg::CloseSession)};
    m_entry.state = CStateNoModalWidget::Busy;
    if (m_firstShow) {
        m_firstShow = false;
        if (!MoveWidgetToAnotherCenter(this, dealing::MainWindowWidget(), idsDialogStartPosition))
            move(idsDialogStartPosition);
    }
    show();
}

void CMyWizardDlg::hideWidget()
{
    for (const QMetaObject::Connection& c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_entry.state = CStateNoModalWidget::Free;
}

// ------------------------------------------------------------ navigation

bool CMyWizardDlg::dealRunning() const
{
    return m_stepFive && m_stepFive->dealState() != 0;
}

void CMyWizardDlg::setDealBusy(bool busy)
{
    m_entry.state = busy ? CStateNoModalWidget::Busy : CStateNoModalWidget::Free;
}

void CMyWizardDlg::NextWidget()
{
    try {
        const int page = currentPage();
        if (page == LastPage) {
            m_stepFive->StartOperation();
            return;
        }
        if (page == AmountPage && amountChangeUntold())
            return;
        if (auto* limits = qobject_cast<gui::WizardLimitStep*>(m_stack->widget(page)))
            if (limits->refuseUnusable())
                return;
        m_stack->setCurrentIndex(page + 1);
        testEnabledButton();
        setStepCaption();
        if (page + 1 == LastPage) {
            m_stepFive->TestEnableNextBtn();
            // The stack hands the focus of the page left to the first button
            // of this one, the price button: the page itself holds it
            // instead, so an Enter carried over presses nothing. The
            // trader's Tab reaches the price button, and Enter on it deals.
            QWidget* focus = focusWidget();
            if (!focus || focus == m_next || m_stepFive->isAncestorOf(focus))
                m_stepFive->setFocus(Qt::OtherFocusReason);
        }
    } catch (...) {
        logThrow("NextWidget");
    }
}

// The amount page never hands on an amount the trader did not type without
// telling him: the press that would leave it says what was changed instead.
bool CMyWizardDlg::amountChangeUntold()
{
    CQspinbox* box = m_stepTwo->amountBox();
    // Leaving the box settles what was typed in it; the trader types on
    // in it after the notice.
    CFocusBack back(box);
    // The account's largest trade size and the free deposit, decided once
    // before the trader is told: the notice names the figure the box holds.
    m_stepTwo->ShowFreeMarginLabel();
    return back.named(box->refuseAtPress(m_session, this));
}

void CMyWizardDlg::tellAmountChange()
{
    try {
        if (!isVisible() || currentPage() != AmountPage || !dealing::runningModals().isEmpty())
            return;
        // Told as the trader left the box (a press on Next takes the focus
        // before it acts): his next keys mend the amount.
        if (m_stepTwo->amountBox()->tellUntoldChange(m_session, this) && isVisible() &&
            currentPage() == AmountPage)
            CFocusBack::backToNamed(m_stepTwo->amountBox());
    } catch (...) {
        logThrow("tellAmountChange");
    }
}

void CMyWizardDlg::BackWidget()
{
    try {
        const int page = currentPage();
        if (page == LastPage) {
            if (dealRunning()) {
                m_stepFive->CancelOperation();
                return;
            }
            m_stack->setCurrentIndex(page - 1);
        } else if (page > 0) {
            m_stack->setCurrentIndex(page - 1);
        }
        testEnabledButton();
        setStepCaption();
    } catch (...) {
        logThrow("BackWidget");
    }
}

// ------------------------------------------------------ session and closing

void CMyWizardDlg::MyChangePosition(const CChangePosNlf& change)
{
    try {
        if (!m_session || m_session->marketRanges().dealType != 0)
            return;
        // Only the change of the last page's own deal ends the wizard; which
        // request a change answers is the session's to say (the page asks
        // it): a change of another position, one while no deal runs, or one
        // of the same pair booked from elsewhere leaves the trader where he
        // is, the deal still waiting.
        if (!dealRunning())
            return;
        if (m_stepFive->ChangePosition(change))
            accept();
    } catch (...) {
        logThrow("MyChangePosition");
    }
}

void CMyWizardDlg::CloseSession(int)
{
    try {
        if (m_session)
            m_session->setCancelOperation();
        reject();
    } catch (...) {
        logThrow("CloseSession");
    }
}

void CMyWizardDlg::OnEscape()
{
    try {
        if (dealRunning())
            return;
        m_entry.state = CStateNoModalWidget::Free;
        reject();
    } catch (...) {
        logThrow("OnEscape");
    }
}

void CMyWizardDlg::closeEvent(QCloseEvent* event)
{
    try {
        if (dealRunning()) {
            event->ignore();
            return;
        }
        m_entry.state = CStateNoModalWidget::Free;
        QDialog::closeEvent(event);
    } catch (...) {
        logThrow("closeEvent");
    }
}

void CMyWizardDlg::hideEvent(QHideEvent* event)
{
    try {
        // A minimised window, or any hide event while the window is still
        // shown, keeps its request and its connections.
        if (!isVisible())
            hideWidget();
        QDialog::hideEvent(event);
    } catch (...) {
        logThrow("hideEvent");
    }
}

// ------------------------------------------------------- skin and placement

void CMyWizardDlg::ApplySkinData()
{
    const QPixmap background(QStringLiteral(":/ids_wizard_bg.png"));
    if (!background.isNull()) {
        QPalette palette = this->palette();
        for (int group = 0; group < QPalette::NColorGroups; ++group)
            palette.setBrush(QPalette::ColorGroup(group), QPalette::Window, QBrush(background));
        setPalette(palette);
        setAutoFillBackground(true);
    }
    setWindowIcon(QIcon(QStringLiteral(":/ids_wizard_icon.png")));
}

void CMyWizardDlg::ReadSerializeData(CXMLWorkData* node)
{
    dealing::ReadPlacement(this, node, "WIZARDWIDGET");
}

void CMyWizardDlg::WriteSerializeData(CXMLWorkData* node)
{
    dealing::WritePlacement(this, node, "WIZARDWIDGET");
}

void CMyWizardDlg::customEvent(QEvent* event)
{
    try {
        switch (int(event->type())) {
        case events::RestorePlacement:
            ReadSerializeData(static_cast<events::PlaceEvent*>(event)->node);
            break;
        case events::SavePlacement:
            WriteSerializeData(static_cast<events::PlaceEvent*>(event)->node);
            break;
        case SkinChanged:
            ApplySkinData();
            break;
        default:
            break;
        }
    } catch (...) {
        logThrow("customEvent");
    }
}

void CMyWizardDlg::ForgetSessionData()
{
    m_params.instrument = nullptr;
    if (m_stepFive)
        m_stepFive->ForgetSessionData();
}
