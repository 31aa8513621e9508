/*
 * Builds and runs the deal dialog, from its widgets and layout to its limit checks and its
 * switches between idle and waiting for a price. The instrument, direction and amount boxes hold
 * the input; GetWorkIntsrument, GetWorkLot and GetEditMoney read them back, so code that fills the
 * boxes does so before it refreshes texts, limits or layout. livePosition looks up the session's
 * position for the chosen instrument and so decides the layout, the volume behind the limit
 * minimums and what a reconnect does. SetStateDeal is the gate for enabling and disabling the
 * inputs, and other methods test m_dealState before they refill or announce anything. ShowDialog
 * connects the session's prices, quotes and list changes, and a real hide disconnects them again.
 */
#include "modules/dealing/widgets/statenomodalwidget.h"
#include "modules/dealing/deal/basedeal.h"

#include "modkit/gui/skinterminaldata.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/settings/xmlworkdata.h"
#include "modkit/text/helpers.h"
#include "modkit/ui/desktophelpers.h"
#include "modules/dealing/deal/accounttexts.h"
#include "modules/dealing/deal/dealerline.h"
#include "modules/dealing/deal/formresources.h"
#include "modules/dealing/deal/qspinbox.h"
#include "modules/dealing/deal/tevoframe.h"
#include "modules/dealing/deal/waitelement.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/dealingtimings.h"
#include "modules/dealing/dealingservices.h"
#include "modules/dealing/modalseam.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/session/idsevents.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/widgets/textbrowsernoselection.h"
#include "modules/dealing/wizard/labelaction.h"
#include "modules/dealing/widgets/paletteholds.h"
#include "modules/dealing/widgets/focusback.h"

#include <QApplication>
#include <QBrush>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHideEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPalette>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>

namespace {
// Grey is for lines that merely inform; Red marks a limit hint whose field is unreadable or below
// the minimum.
const QColor Grey(136, 136, 136);
const QColor Red(170, 0, 0);
const QColor Cream(254, 254, 214);

QFont dialogFont(int size, bool bold = false, font::elementCode element = font::DealingDialogs)
{
    QFont f = dealing::FormFont(element, size);
    // On Qt 5's weight scale 75 is QFont::Bold; without the flag the weight stays as FormFont gave
    // it.
    if (bold)
        f.setWeight(75);
    return f;
}

// Writes the text colour to both WindowText and Text, so that it works for labels as well as for
// text views. Without a valid background the widget's background and its fill flag are left alone.
void setColours(QWidget* widget, const QColor& text, const QColor& background = QColor())
{
    const QPalette& now = widget->palette();
    // Setting a palette makes Qt send change events and repaint, and testLimit comes through here
    // at each check, so a palette that already holds the colours is left as it is. With a
    // background the fill flag has to be on too, since the colour alone would not be painted.
    if (dealing::PaletteHolds(now, QPalette::WindowText, text) && dealing::PaletteHolds(now, QPalette::Text, text) &&
        (!background.isValid() ||
         (dealing::PaletteHolds(now, QPalette::Window, background) && widget->autoFillBackground())))
        return;
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Text, text);
    if (background.isValid()) {
        p.setColor(QPalette::Window, background);
        widget->setAutoFillBackground(true);
    }
    widget->setPalette(p);
}

QLabel* makeLabel(QWidget* parent, int size, bool bold = false, font::elementCode element = font::DealingDialogs)
{
    auto* label = new QLabel(parent);
    label->setFont(dialogFont(size, bold, element));
    label->setFrameShape(QFrame::NoFrame);
    return label;
}

TextBrowserNoSelection* makeBrowser(QWidget* parent)
{
    auto* browser = new TextBrowserNoSelection(parent);
    browser->setFrameShape(QFrame::NoFrame);
    // The browser does not follow a link by itself; InitWidgetData connects the clicks in the
    // operation text to OnHelpOperation.
    browser->SetOpenLinks(false);
    return browser;
}

LabelAction* makeRulesLink(QWidget* parent)
{
    auto* link = new LabelAction(parent, Qt::white);
    QFont f = dialogFont(8);
    f.setUnderline(true);
    link->setFont(f);
    link->SetForegroundColor(Qt::blue);
    link->setCursor(Qt::PointingHandCursor);
    return link;
}

// Compares with a tolerance relative to the larger value. Around 30 it allows about 0.0000036, so
// two neighbouring floats, about 0.0000019 apart, count as equal while 30 and 30.01 do not. The
// plain comparison also settles equal infinities, whose difference is not a number.
bool nearlyEqual(float a, float b)
{
    return a == b || std::fabs(a - b) <= std::max(std::fabs(a), std::fabs(b)) * FLT_EPSILON;
}

// The user's amount step; an account that sends none trades in steps of 1000.
int64_t amountStep(const CIdsObject* session)
{
    const int64_t step = session ? session->userInfo().amountStep : 0;
    return step > 0 ? step : 1000;
}

// Saturates instead of wrapping: 3000000000 becomes 2147483647, where a bare cast could turn a
// large amount negative in the amount box.
int clampToInt(int64_t value)
{
    return int(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, value)));
}
} // namespace

namespace dealing {
void AttShowPageFromMain(const QString& name)
{
    IDealingHost* host = Host();
    if (!host || !host->SendCallback() || !host->MainWindowInterface() || name.isEmpty())
        return;
    // The callback gets a bare pointer into the string's own buffer, which lives no longer than
    // the caller's string, so the text has to be used or copied before the call returns.
    host->SendCallback()(host->MainWindowInterface(), MWI_SET_ACTIVE_PAGE_FOR_NAME_CONTENT,
                         reinterpret_cast<FX_WPARAM>(name.utf16()), 0);
}
} // namespace dealing

// The steps depend on each other. InitWidgetData creates the label that the wait element animates,
// UserInfoChanged gives the amount box its range before a value goes in, and both lists are filled
// before InitDepoData reads the instrument and the direction.
BaseDeal::BaseDeal(CIdsObject* session, const CPositionNlf* position, QWidget* parent)
    : BaseDealParam(session, position, parent), m_watch(session)
{
    m_stateEntry.widget = this;
    InitWidgetData();
    m_waitElement = new CWaitElement(this, m_waitLabel, dealingTimings().waitAnimationMs);
    setFixedSize(size());
    m_delayTimer = new QTimer(this);
    m_delayTimer->setSingleShot(true);

    UserInfoChanged();
    createListInstrSource(nullptr);
    createListOperation();
    InitDepoData(false);

    // These two connections last as long as the dialog, shown or hidden, unlike those that
    // connectSession makes and drops.
    if (m_session) {
        connect(m_session, &CIdsObject::StopSession, this, &BaseDeal::CloseSession);
        connect(m_session, &CIdsObject::UserInfoChanged, this, &BaseDeal::UserInfoChanged);
    }
    connect(m_tpLink, &QPushButton::released, this, &BaseDeal::HelpPressed);
    connect(m_slLink, &QPushButton::released, this, &BaseDeal::HelpPressed);
    connect(m_delayTimer, &QTimer::timeout, this, &BaseDeal::CancelDelayTimeout);
    languageChange();
}

BaseDeal::~BaseDeal()
{
    // The amount box may still hold the focus: its last edit ends while the
    // dialog is taken apart, and must not reach this part of it.
    if (m_amount)
        m_amount->disconnect(this);
}

// Creates the controls once and connects their signals. Many of them get no final place here,
// because ShowHideLabelPosition sets it according to whether a position is held.
void BaseDeal::InitWidgetData()
{
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    // Qt reports a point size of -1 for a font whose size was set in pixels; 9 takes its place
    // then.
    setFont(dialogFont(font().pointSize() > 0 ? font().pointSize() : 9));

    m_topPanel = new QGroupBox(this);
    SetGroupBoxWithoutFrame(m_topPanel, Qt::white);
    m_topPanel->setGeometry(3, 3, 529, 124);
    m_directionCaption = makeLabel(m_topPanel, 10);
    m_directionCaption->setGeometry(10, 12, 49, 17);
    m_direction = new QComboBox(m_topPanel);
    m_direction->setEditable(false);
    m_direction->setGeometry(90, 10, 80, 20);
    m_instruments = new QComboBox(m_topPanel);
    m_instruments->setEditable(false);
    m_instruments->setFont(dialogFont(9, true));
    m_instruments->setGeometry(190, 10, 115, 20);
    m_amountCaption = makeLabel(m_topPanel, 9);
    m_amount = new CQspinbox(m_topPanel);
    m_operationLine = makeLabel(m_topPanel, 9);
    // Instruments' names come from the server: shown as they stand, never read as markup.
    m_operationLine->setTextFormat(Qt::PlainText);
    m_operationLine->setWordWrap(true);
    m_operationLine->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    setColours(m_operationLine, Grey);
    m_sizeLine = makeLabel(m_topPanel, 9);
    m_sizeLine->setTextFormat(Qt::PlainText);
    m_sizeLine->setWordWrap(true);
    m_sizeLine->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setColours(m_sizeLine, Grey, Qt::white);

    m_operationText = makeBrowser(this);
    m_operationText->setFont(dialogFont(10));
    m_operationText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A text view paints its background from the Base role, not from Window, so setColours would
    // not give it the cream colour.
    QPalette cream = m_operationText->viewport()->palette();
    cream.setColor(QPalette::Base, Cream);
    m_operationText->viewport()->setPalette(cream);
    m_operationText->setPalette(cream);

    m_plCaption = makeLabel(this, 12, true, font::DealConfirmation);
    m_plValue = makeLabel(this, 12, true, font::DealConfirmation);
    m_commissionText = makeBrowser(this);
    m_commissionText->setFont(dialogFont(12, true, font::DealConfirmation));
    // Qt gives a text document a margin of its own; without it the text starts at the edge of the
    // browser, as in the labels beside it.
    m_commissionText->document()->setDocumentMargin(0);
    m_commissionValue = makeLabel(this, 12, true, font::DealConfirmation);
    m_commissionHint = makeBrowser(this);
    m_commissionHint->setReadOnly(true);
    m_commissionHint->setFont(dialogFont(9));
    m_commissionHint->document()->setDocumentMargin(0);
    m_commissionHint->setGeometry(7, 230, 535, 40);

    m_tpCaption = makeLabel(this, 12);
    m_tpBox = new QGroupBox(this);
    SetGroupBoxWithoutFrame(m_tpBox, Qt::white);
    m_tpOff = new QRadioButton(m_tpBox);
    m_tpOn = new QRadioButton(m_tpBox);
    m_tpEditor = new CMyLimitWidget(LW_DEAL, PL_PROFIT, this, m_tpBox);
    m_tpHint = makeLabel(this, 8);
    m_tpLink = makeRulesLink(this);
    m_slCaption = makeLabel(this, 12);
    m_slBox = new QGroupBox(this);
    SetGroupBoxWithoutFrame(m_slBox, Qt::white);
    m_slOff = new QRadioButton(m_slBox);
    m_slOn = new QRadioButton(m_slBox);
    m_slEditor = new CMyLimitWidget(LW_DEAL, PL_LOSS, this, m_slBox);
    m_slHint = makeLabel(this, 8);
    m_slLink = makeRulesLink(this);
    // A note at a limit field never hides the line that says what it takes.
    CTypingRun::keepClearOfNotes(m_tpHint);
    CTypingRun::keepClearOfNotes(m_slHint);
    // A click on these takes no keyboard focus, so choosing a limit does not by itself pull the
    // focus out of the field being typed in.
    for (QRadioButton* b : {m_tpOff, m_tpOn, m_slOff, m_slOn}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setFont(dialogFont(9));
    }
    m_tpOff->setGeometry(18, 1, 119, 19);
    m_tpOn->setGeometry(18, 23, 153, 19);
    m_slOff->setGeometry(18, 1, 187, 19);
    m_slOn->setGeometry(18, 23, 155, 19);
    for (CMyLimitWidget* editor : {m_tpEditor, m_slEditor}) {
        editor->setGeometry(184, 19, 110, 23);
        // This range is merely the outer bound of the field. The minimum that applies moves with
        // the volume and the position's profit, and testLimit checks it.
        editor->setMinMaxValue(0, 100000000);
        editor->setLimitValue(1.0);
        // After the field's own handling of the focus change, so that a
        // press that took the focus tells first.
        connect(editor, &CMyLimitWidget::changeToTell, this, &BaseDeal::tellLimitRefusal, Qt::QueuedConnection);
    }
    m_tpGroup = new QButtonGroup(this);
    m_tpGroup->addButton(m_tpOff);
    m_tpGroup->addButton(m_tpOn);
    m_slGroup = new QButtonGroup(this);
    m_slGroup->addButton(m_slOff);
    m_slGroup->addButton(m_slOn);
    m_tpOff->setChecked(true);
    m_slOff->setChecked(true);

    m_paybackCaption = makeLabel(this, 10);
    m_paybackCaption->setGeometry(320, 269, 152, 28);
    m_paybackCaption->hide();
    m_paybackValue = makeLabel(this, 14);
    m_paybackValue->setGeometry(320, 298, 152, 32);
    m_paybackValue->hide();

    m_mainButton = new CTevoFrame(FS_NORMAL, this);
    m_mainButton->setDefault(true);
    m_mainButton->setFont(dialogFont(12));
    m_cancelButton = new CTevoFrame(FS_STEADY, this);
    m_cancelButton->setFont(dialogFont(9));
    m_noteLine = makeLabel(this, 10);
    m_noteLine->setTextFormat(Qt::PlainText);
    m_noteLine->setWordWrap(true);
    setColours(m_noteLine, Qt::black);
    m_waitLabel = new QLabel(this);
    m_waitLabel->setFrameShape(QFrame::NoFrame);
    m_waitLabel->setFrameShadow(QFrame::Plain);
    m_waitLabel->setLineWidth(1);
    m_waitLabel->setScaledContents(true);
    m_waitLabel->hide();

    // Both signals come from the user's choice and not from setCurrentIndex or addItem, so filling
    // or reselecting the lists in code does not run these slots.
    connect(m_direction, qOverload<int>(&QComboBox::activated), this, &BaseDeal::ActivateSource);
    connect(m_instruments, &QComboBox::textActivated, this, &BaseDeal::SelectSourceIntr);
    connect(m_cancelButton, &QPushButton::clicked, this, &BaseDeal::CancelOperation);
    connect(m_mainButton, &QPushButton::clicked, this, &BaseDeal::StartOperation);
    // The signal comes when a button is released, not from setChecked. Code that checks a radio
    // button itself gets no call here, which is why SetPositionData calls ChangeStateLimit after
    // setting them.
    connect(m_tpGroup, qOverload<QAbstractButton*>(&QButtonGroup::buttonReleased), this,
            &BaseDeal::GroupCheckedChanged);
    connect(m_slGroup, qOverload<QAbstractButton*>(&QButtonGroup::buttonReleased), this,
            &BaseDeal::GroupCheckedChanged);
    connect(m_amount, &CQspinbox::changeSpinText, this, &BaseDeal::DepositValueChanged);
    // After the box's own handling of the focus change, so that a press that
    // took the focus tells first.
    connect(m_amount, &CQspinbox::changeToTell, this, &BaseDeal::tellAmountChange, Qt::QueuedConnection);
    connect(m_operationText, &TextBrowserNoSelection::LinkClicked, this, &BaseDeal::OnHelpOperation);

    // The layout without a position, then the construction size.
    m_operationLine->hide();
    m_operationText->hide();
    // The constructor freezes whatever size stands at the end of this method, so the nominal size
    // is first widened to what the contents ask for at least.
    resize(WidthWithPosition, 510);
    resize(size().expandedTo(minimumSizeHint()));
    m_mainButton->setFocus();
}

// ---- showing and the session

void BaseDeal::connectSession(bool on)
{
    // Repeated calls with the same value do nothing. Without this a second ShowDialog would
    // connect the signals twice, and each price would then be taken twice.
    if (!m_session || on == m_connected)
        return;
    m_connected = on;
    // The two branches have to name the same signals: one that is missing below would keep
    // reaching the hidden dialog and be doubled at the next showing.
    if (on) {
        connect(&m_session->connection(), &CConnectSession::DataDisconnect, this, &BaseDeal::DisconnectDlS);
        connect(m_session, &CIdsObject::DealerServerIsConnect, this, &BaseDeal::ReInitDeal);
        connect(m_session, &CIdsObject::price, this, &BaseDeal::TakePrice);
        connect(m_session, &CIdsObject::PositionChange, this, &BaseDeal::MyChangePosition);
        connect(m_session, &CIdsObject::ChangeIdsQuote, this, &BaseDeal::ChangeQuote);
        connect(m_session, &CIdsObject::NotWorkingTime, this, &BaseDeal::MessNotWorkingTime);
        connect(m_session, &CIdsObject::RebindInstrument, this, &BaseDeal::PositionListChanged);
    } else {
        disconnect(&m_session->connection(), &CConnectSession::DataDisconnect, this, &BaseDeal::DisconnectDlS);
        disconnect(m_session, &CIdsObject::DealerServerIsConnect, this, &BaseDeal::ReInitDeal);
        disconnect(m_session, &CIdsObject::price, this, &BaseDeal::TakePrice);
        disconnect(m_session, &CIdsObject::PositionChange, this, &BaseDeal::MyChangePosition);
        disconnect(m_session, &CIdsObject::ChangeIdsQuote, this, &BaseDeal::ChangeQuote);
        disconnect(m_session, &CIdsObject::NotWorkingTime, this, &BaseDeal::MessNotWorkingTime);
        disconnect(m_session, &CIdsObject::RebindInstrument, this, &BaseDeal::PositionListChanged);
    }
}

void BaseDeal::ShowDialog()
{
    // Connected before the base class shows the dialog, so that prices and list changes are
    // already received when it appears.
    connectSession(true);
    m_mainButton->setFocus();
    BaseDealParam::ShowDialog();
}

void BaseDeal::hideWidget()
{
    connectSession(false);
}

void BaseDeal::hideEvent(QHideEvent* event)
{
    // Qt does not support exceptions that pass through its event loop, so the event handlers and
    // slots here catch them and write them to the log.
    try {
        // A minimised dialog stays visible; only a real hide lets the session go.
        if (!isVisible())
            hideWidget();
        QDialog::hideEvent(event);
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <BaseDeal::hideEvent>"), 0);
    }
}

void BaseDeal::changeEvent(QEvent* event)
{
    try {
        if (event->type() == QEvent::LanguageChange)
            languageChange();
        QDialog::changeEvent(event);
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <BaseDeal::changeEvent>"), 0);
    }
}

void BaseDeal::customEvent(QEvent* event)
{
    try {
        // The switch runs on int because the application's own event numbers are not enumerators
        // of QEvent::Type.
        switch (int(event->type())) {
        case events::SavePlacement:
            WriteSerializeData(static_cast<events::PlaceEvent*>(event)->node);
            break;
        case events::RestorePlacement:
            ReadSerializeData(static_cast<events::PlaceEvent*>(event)->node);
            break;
        // Takes the window icon from the current skin again; without services or a skin the
        // present icon stays.
        case 64020: {
            IDealingServices* module = dealing::Services();
            if (module && module->skin()) {
                QPixmap icon;
                module->skin()->getIconForType(icon, SE_DEAL_ICN);
                setWindowIcon(QIcon(icon));
            }
            break;
        }
        default:
            QDialog::customEvent(event);
        }
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <BaseDeal::customEvent>"), 0);
    }
}

// The element name here and in ReadSerializeData has to be the same, or a stored placement would
// not be found again.
void BaseDeal::WriteSerializeData(CXMLWorkData* parent)
{
    dealing::WritePlacement(this, parent, "DEALWIDGET");
}

void BaseDeal::ReadSerializeData(CXMLWorkData* parent)
{
    dealing::ReadPlacement(this, parent, "DEALWIDGET");
}

// ---- lists and amounts

void BaseDeal::createListInstrSource(const CInstrument* select)
{
    // Cleared before the session is tested, so a dialog without a session shows an empty list
    // rather than old names.
    m_instruments->clear();
    if (!m_session)
        return;
    const CListInstrument* list = m_session->Instruments();
    // The first row is the fallback when no instrument is asked for, or when the one asked for is
    // not in the session's list.
    int index = 0;
    const QString versus = dealing::Text("EX0164", "vs.");
    for (int i = 0; i < list->count(); ++i) {
        QString first, second;
        (*list)[i]->GetFullTwoName(first, second);
        // One row is added per instrument and in the session's order. GetWorkIntsrument relies on
        // this when it uses the row number as an index into the same list.
        m_instruments->addItem(first + QLatin1Char(' ') + versus + QLatin1Char(' ') + second);
        if ((*list)[i] == select)
            index = i;
    }
    if (m_instruments->count() > 0) {
        m_instruments->setCurrentIndex(index);
        m_dealData.SetInstr((*list)[index]);
    }
}

// The order of the two rows carries meaning: GetOperationType takes row 0 as a buy, and
// SetPositionData selects the rows by number.
void BaseDeal::createListOperation()
{
    m_direction->clear();
    m_direction->addItem(dealing::Text("EX0162", "BUY"));
    m_direction->addItem(dealing::Text("EX0163", "SELL"));
}

CInstrument* BaseDeal::GetWorkIntsrument() const
{
    if (!m_session)
        return nullptr;
    const int index = m_instruments->currentIndex();
    const CListInstrument* list = m_session->Instruments();
    // The row is -1 while the box is empty, and the session's list may have become shorter than
    // the box since it was filled. Both give null, which callers have to expect.
    if (index < 0 || index >= list->count())
        return nullptr;
    return (*list)[index];
}

// Gives 0 for a buy and 1 for a sell. An empty box, with row -1, also counts as a sell.
int BaseDeal::GetOperationType() const
{
    return m_direction->currentIndex() == 0 ? 0 : 1;
}

// The amount in units, never below the step the account sent: 500 in the box with a step of 1000
// gives 1000. Without a session or a step the box's value stands, or 0 if that is negative.
int64_t BaseDeal::GetEditMoney() const
{
    const int64_t step = m_session ? m_session->userInfo().amountStep : 0;
    return std::max<int64_t>(m_amount->value(), step);
}

// The signed amount in millions of units, positive for a buy: 10000 gives 0.01 when buying and
// -0.01 when selling. Without an instrument the result is a small positive lot and not 0.
float BaseDeal::GetWorkLot(const CInstrument* instrument) const
{
    if (!instrument)
        return 0.001f;
    const float lot = float(double(GetEditMoney()) / 1000000.0);
    return GetOperationType() == 0 ? lot : -lot;
}

// The same sign rule as GetWorkLot, but in whole units, so no digits are lost in a float.
int64_t BaseDeal::GetWorkLotDigit() const
{
    return GetOperationType() == 0 ? GetEditMoney() : -GetEditMoney();
}

// A side that is switched off gives 0, so in the result 0 stands for no limit.
void BaseDeal::GetLimitData(double& takeProfit, double& stopLoss) const
{
    takeProfit = 0;
    stopLoss = 0;
    // A field that cannot be read was refused at the press (refuseUnusableLimits).
    if (!m_tpOff->isChecked())
        m_tpEditor->readValue(&takeProfit);
    if (!m_slOff->isChecked())
        m_slEditor->readValue(&stopLoss);
}

void BaseDeal::InitDepoData(bool useFreeAmount)
{
    // Outside the session's working state nothing is touched: the amount and the limit choice stay
    // as they were.
    if (!m_session || m_session->GetStateIds() != CIdsObject::StateWorking)
        return;
    double reverse = 0;
    const Leverage::OperationSignum sign = GetOperationType() == 0 ? Leverage::osBuy : Leverage::osSell;
    // A negative answer is taken as no free amount, so that the proposal below does not start from
    // a negative number.
    const int64_t maximum = std::max<int64_t>(0, m_session->GetMaxFreeAmmountProf(GetWorkIntsrument(), sign, reverse));
    m_tpOff->setChecked(true);
    m_slOff->setChecked(true);
    const int64_t step = amountStep(m_session);
    const int64_t half = maximum / 2;
    const int64_t proposal = std::max<int64_t>(half + half % step, m_session->userInfo().minimumAmount);
    // The plain 10000 is a starting value for callers that put their own amount in afterwards, as
    // SetPositionData does for a held position. The proposal is never less than the account's
    // minimum amount.
    m_amount->setData(useFreeAmount ? clampToInt(proposal) : 10000);
    m_instruments->setFocus();
}

void BaseDeal::UserInfoChanged()
{
    try {
        if (!m_session)
            return;
        // A step of 0 would leave the amount box without multiples to round to.
        const int step = clampToInt(amountStep(m_session));
        m_amount->setMaximum(clampToInt(m_session->userInfo().maximumAmount));
        // The lower end of the box is one step, not the account's minimum amount; the latter goes
        // into InitDepoData's proposal.
        m_amount->setMinimum(step);
        m_amount->setSingleStep(step);
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <BaseDeal::UserInfoChanged>"), 0);
    }
}

void BaseDeal::UpdateByUserInfo()
{
    SetCommentOperation();
}

// Finds the first live position with the instrument's id, or null when there is none. The pointer
// leads into the session's own list and holds only until that list changes, so a caller that goes
// on to do more work with it copies the position, as SelectSourceIntr does.
const CPositionNlf* BaseDeal::livePosition(const CInstrument* instrument) const
{
    if (!m_session || !instrument)
        return nullptr;
    for (const CPositionNlf& p : m_session->getDataPos().live())
        if (p.isLive() && p.instrumentId == instrument->id())
            return &p;
    return nullptr;
}

// Fills the dialog for an instrument: with a position, ready to close it and with its limits;
// without one, with a proposed amount. While a request is under way the instrument list alone is
// rebuilt and the other inputs keep what was asked for.
void BaseDeal::SetPositionData(const CPositionNlf* position, const CInstrument* instrument)
{
    createListInstrSource(instrument);
    if (m_dealState != DS_IDLE)
        return;
    if (position && position->instrument) {
        // Work on a copy: the session's list may change under the dialog.
        const CPositionNlf held = *position;
        // Comes first because it switches both limits off and sets its own amount; run later, it
        // would undo what is taken over from the position below.
        InitDepoData(false);
        ShowFreeMarginLabel();
        // The amount is worked on in tens of thousands with one decimal. A held amount of -25000
        // gives -2.5, so the box shows 25000 and the direction becomes BUY, the opposite of the
        // sold position.
        const double units = roundFloat(double(held.amount) / 10000.0, 1);
        m_amount->setData(clampToInt(int64_t(roundFloat(std::fabs(units) * 10000.0, 0))));
        if (m_session) {
            const CListInstrument* list = m_session->Instruments();
            // Matched by id as well as by pointer, so the position is still found when it refers
            // to another object for the same instrument.
            for (int i = 0; i < list->count(); ++i)
                if ((*list)[i] == held.instrument || (*list)[i]->id() == held.instrumentId) {
                    m_instruments->setCurrentIndex(i);
                    m_dealData.SetInstr((*list)[i]);
                    break;
                }
        }
        // Prepared to close the position.
        m_direction->setCurrentIndex(units < 0 ? 0 : 1);
        if (held.takeProfitFlag) {
            m_tpOn->setChecked(true);
            // The position keeps its limits in hundredths: 1250 is shown as 12.50.
            m_tpEditor->setLimitValue(roundFloat(double(held.takeProfit) / 100.0, 2));
        } else {
            m_tpOff->setChecked(true);
            m_tpEditor->setLimitValue(10.0);
        }
        if (held.stopLossFlag) {
            m_slOn->setChecked(true);
            m_slEditor->setLimitValue(roundFloat(double(held.stopLoss) / 100.0, 2));
        } else {
            m_slOff->setChecked(true);
            m_slEditor->setLimitValue(10.0);
        }
    } else {
        InitDepoData(true);
        ShowFreeMarginLabel();
    }
    // From here on the methods read the instrument, direction, amount and limit choice back from
    // the controls, so these calls have to follow the filling above.
    SetInstrToGraph();
    SetSuffixForEditMoney();
    SetCommentOperation();
    ShowFreeMarginLabel();
    ChangeStateLimit(0);
    ShowHideLabelPosition();
    ChangeQuote(nullptr);
    // What the dialog was filled from is what the trader sees.
    m_watch.watch(GetWorkIntsrument());
    m_mainButton->setFocus();
}

// Tells whether the session has an instrument without a live position. The first such instrument
// goes to the caller, but only if he passed null; a pointer already set is kept.
bool BaseDeal::HaveNewDeal(const CInstrument*& instrument)
{
    if (!m_session)
        return false;
    const CListInstrument* list = m_session->Instruments();
    int free = 0;
    for (int i = 0; i < list->count(); ++i) {
        QString first, second;
        (*list)[i]->GetFullTwoName(first, second);
        const QString name = first + QLatin1Char('/') + second;
        bool held = false;
        for (const CPositionNlf& p : m_session->getDataPos().live())
            if (p.existNameposition(name)) {
                held = true;
                break;
            }
        if (!held) {
            ++free;
            // Once set, the pointer is no longer null, so later free instruments are counted but
            // do not replace the first one.
            if (!instrument)
                instrument = (*list)[i];
        }
    }
    return free > 0;
}

// Brings the main window to the page named after the chosen pair, with the two names joined by a
// slash, the same form HaveNewDeal compares positions by.
void BaseDeal::SetInstrToGraph()
{
    const CInstrument* instrument = GetWorkIntsrument();
    if (!instrument)
        return;
    QString first, second;
    instrument->GetFullTwoName(first, second);
    dealing::AttShowPageFromMain(first + QLatin1Char('/') + second);
}

void BaseDeal::SetSuffixForEditMoney()
{
    const CInstrument* instrument = GetWorkIntsrument();
    if (!instrument)
        return;
    QString first, second;
    instrument->GetFullTwoName(first, second);
    // The amount is counted in the first name of the pair, so for EUR against USD the number is
    // followed by EUR.
    m_amount->setSuffix(QStringLiteral("  ") + first);
}

// ---- slots of the inputs

void BaseDeal::SelectSourceIntr(const QString&)
{
    try {
        // Has to come before SetPositionData, which refills the amount and limits of an idle
        // dialog only.
        SetStateDeal(DS_IDLE);
        CInstrument* instrument = GetWorkIntsrument();
        const CPositionNlf* position = livePosition(instrument);
        // The position is copied because SetPositionData does a good deal of work with it, and
        // livePosition's pointer does not outlast a change of the session's list.
        const CPositionNlf copy = position ? *position : CPositionNlf();
        m_dealData.SetInstr(instrument);
        SetPositionData(position ? &copy : nullptr, instrument);
        SetInstrToGraph();
        SetSuffixForEditMoney();
        ShowHideLabelPosition();
        SetCommentOperation();
        ShowFreeMarginLabel();
        ChangeQuote(nullptr);
        testEnabledProfValue(true);
        testEnabledLimitValue(true);
        PrepareRtForDeal();
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <BaseDeal::SelectSourceIntr>"), 0);
    }
}

void BaseDeal::ActivateSource(int)
{
    // Another direction can turn an opening into a closing deal or back, so both limit sides are
    // tested again: testLimit hides or shows their controls to match.
    try {
        SetCommentOperation();
        ShowFreeMarginLabel();
        testEnabledProfValue(true);
        testEnabledLimitValue(true);
        PrepareRtForDeal();
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <BaseDeal::ActivateSource>"), 0);
    }
}

void BaseDeal::ChangeData()
{
    testEnabledProfValue(true);
    testEnabledLimitValue(true);
    SetCommentOperation();
    PrepareRtForDeal();
}

void BaseDeal::DepositValueChanged(int)
{
    try {
        // One change of the amount rewrites texts, hints and limit fields several times over; with
        // painting held back the trader sees just the final result. The handler below has to
        // switch painting on again too, or the dialog would stay frozen after an exception.
        setUpdatesEnabled(false);
        settleAtAllowedLevels();
        ChangeData();
        SetCommentOperation();
        ShowFreeMarginLabel();
        testEnabledLimitValue(false);
        testEnabledProfValue(false);
        PrepareRtForDeal();
        setUpdatesEnabled(true);
    } catch (...) {
        setUpdatesEnabled(true);
        dealproto::LogMessage(QStringLiteral("Unknown throw in <BaseDeal::DepositValueChanged>"), 0);
    }
}

void BaseDeal::GroupCheckedChanged(QAbstractButton*)
{
    try {
        ChangeStateLimit(0);
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <BaseDeal::GroupCheckedChanged>"), 0);
    }
}

void BaseDeal::ChangeStateLimit(int)
{
    // The radio buttons are the source of truth: this reads them and brings editors and links in
    // line, then lets testLimit settle what is shown. The argument plays no part.
    try {
        const bool tp = m_tpOn->isChecked();
        const bool sl = m_slOn->isChecked();
        m_tpEditor->setEnabled(tp);
        m_tpLink->setEnabled(tp);
        m_slEditor->setEnabled(sl);
        m_slLink->setEnabled(sl);
        ShowFreeMarginLabel();
        testEnabledLimitValue(true);
        testEnabledProfValue(true);
        PrepareRtForDeal();
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <BaseDeal::ChangeStateLimit>"), 0);
    }
}

void BaseDeal::setShowLimit(bool on)
{
    try {
        // Goes through enableLimitControls, so a hold delays this change, while the main button
        // and the note line below change at once.
        enableLimitControls(on);
        m_mainButton->setEnabled(on);
        m_noteLine->setEnabled(on);
        const bool tp = m_tpOn->isChecked() ? true : !on;
        const bool sl = m_slOn->isChecked() ? true : !on;
        m_tpHint->setEnabled(tp);
        m_tpLink->setEnabled(tp);
        m_slHint->setEnabled(sl);
        m_slLink->setEnabled(sl);
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <BaseDeal::setShowLimit>"), 0);
    }
}

void BaseDeal::ShowLimitForOperation(bool on)
{
    enableLimitControls(on);
}

void BaseDeal::enableLimitControls(bool on)
{
    // During a hold the wish is only noted, and a later one replaces an earlier one.
    if (m_limitsHeld) {
        m_limitsNoted = on ? 1 : 0;
        return;
    }
    for (QWidget* w : {static_cast<QWidget*>(m_tpCaption), static_cast<QWidget*>(m_tpBox),
                       static_cast<QWidget*>(m_slCaption), static_cast<QWidget*>(m_slBox)})
        w->setEnabled(on);
}

// Between hold and release the limit boxes do not change. Asked to disable and then enable during
// a hold, they are enabled once at the release, without the disabling that would have taken the
// focus out of a field inside them.
void BaseDeal::holdLimitControls(bool hold)
{
    if (hold == m_limitsHeld)
        return;
    // Set before the replay below, because enableLimitControls would otherwise just note the wish
    // again.
    m_limitsHeld = hold;
    if (hold) {
        m_limitsNoted = -1;
        return;
    }
    // The note is -1 when nothing was asked during the hold; the boxes then stay as they are.
    if (m_limitsNoted >= 0)
        enableLimitControls(m_limitsNoted == 1);
    m_limitsNoted = -1;
}

// ---- limits

float BaseDeal::GetSumVolume(float& positionProfit) const
{
    // Gives the volume that would be held after the deal. With 20000 bought, buying 10000 more
    // gives 30000, selling 10000 gives 10000 and selling 20000 gives 0. positionProfit is written
    // only when there is a position, so the caller sets it to 0 beforehand.
    const CInstrument* instrument = GetWorkIntsrument();
    const CPositionNlf* position = livePosition(instrument);
    if (!position)
        return float(GetEditMoney());
    positionProfit = position->profit;
    const float lot = GetWorkLot(instrument);
    const double held = roundFloat(double(position->amount) / 10000.0, 1);
    // The held amount goes through the same rounding as in SetPositionData and back into units:
    // 20000 gives 2.0 and again 20000.
    const double heldUnits = std::fabs(held * 0.01) * 1000000.0;
    if ((lot > 0 && held > 0) || (lot < 0 && held < 0))
        return float(double(GetEditMoney()) + heldUnits);
    return float(std::fabs(double(GetEditMoney()) - heldUnits));
}

// The smallest limit that may be set, kind 0 for take-profit and 1 for stop-loss. With a volume of
// 30000 and a distance of 1 per 1000 it is 30. If the position already shows a profit of 5, a
// take-profit has to start at 35 while the stop-loss minimum stays 30; a loss of 5 raises the
// stop-loss minimum instead.
float BaseDeal::getMinLimits(int kind)
{
    if (!m_session)
        return 0;
    float positionProfit = 0;
    int64_t volume = int64_t(GetSumVolume(positionProfit));
    // A deal that nearly or fully offsets the position leaves little or no volume; counting at
    // least 1000 keeps the minimum from shrinking to nothing.
    if (volume < 1000)
        volume = 1000;
    const float minimum = float(double(volume) * m_session->userInfo().minimumLimitDistance / 1000.0);
    if (kind == 0 && positionProfit > 0)
        return minimum + positionProfit;
    if (kind == 1 && positionProfit < 0)
        return minimum + std::fabs(positionProfit);
    return minimum;
}

// Checks one limit side and at the same time sets its hint, link, editor and radio buttons to
// match. The result is true for a side that is off or whose value reaches the minimum, and false
// for a value that does not. setDefault lets it overwrite the value of a side that is off.
bool BaseDeal::testLimit(bool profit, bool setDefault)
{
    if (!m_session)
        return true;
    CMyLimitWidget* editor = profit ? m_tpEditor : m_slEditor;
    QLabel* hint = profit ? m_tpHint : m_slHint;
    LabelAction* link = profit ? m_tpLink : m_slLink;
    QRadioButton* off = profit ? m_tpOff : m_slOff;
    QRadioButton* on = profit ? m_tpOn : m_slOn;
    if (!editor || !hint)
        return false;
    const CInstrument* instrument = GetWorkIntsrument();
    // A closing deal takes no limits, so the side is locked. The result is false here as well, so
    // false does not always mean that a wrong value was typed.
    if (getTypeWorkOperation(m_session, instrument, GetWorkLot(instrument)) == WDO_CLOSE) {
        hint->hide();
        link->hide();
        editor->hide();
        off->setEnabled(false);
        on->setEnabled(false);
        // A limit that is switched on stays readable beside a closing deal, but cannot be edited.
        if (on->isChecked()) {
            editor->show();
            editor->setEnabled(false);
        }
        return false;
    }
    // Only an idle dialog gets these back, for instance after a closing deal became an opening
    // one. During a request they stay as SetStateDeal disabled them.
    if (m_dealState == DS_IDLE) {
        off->setEnabled(true);
        on->setEnabled(true);
        editor->setEnabled(true);
    }
    const float minimum = getMinLimits(profit ? 0 : 1);
    // Formatted again only for another minimum (or language).
    QString& text = m_limitText[profit ? 0 : 1];
    float& formatted = m_limitMinimum[profit ? 0 : 1];
    if (text.isEmpty() || !(formatted == minimum)) {
        QString number;
        GetDecimalValue(number, double(minimum), 2);
        text = (profit ? dealing::Text("EX0192", "Profit can be set from")
                       : dealing::Text("EX0413", "Loss can be set from")) +
            QLatin1Char(' ') + ConvertToMoneyFormat(number, dealing::moneyPosition(), false, dealing::glDollar());
        formatted = minimum;
    }
    // Compared with what the label shows, so the rules link is measured and moved only when the
    // text really changes.
    if (hint->text() != text) {
        hint->setText(text);
        placeRulesLink(hint, link);
    }
    if (off->isChecked()) {
        hint->hide();
        link->hide();
        editor->hide();
        // A side that is off gets three times the minimum as its value, 90 for a minimum of 30, so
        // switching it on starts from a limit that is accepted.
        if (setDefault)
            editor->setLimitValue(double(minimum) * 3.0);
        return true;
    }
    double typed = 0;
    const bool readable = editor->readValue(&typed);
    // Both numbers are compared as floats because the minimum is one. A minimum of 0.1 is slightly
    // more than 0.1 as a float, so a typed 0.1 kept as a double would be refused as too small.
    const float value = float(typed);
    const bool valid = readable && (nearlyEqual(value, minimum) || value > minimum);
    setColours(hint, valid ? Grey : Red);
    hint->show();
    link->show();
    editor->show();
    return valid;
}

bool BaseDeal::testEnabledProfValue(bool setDefault)
{
    return testLimit(true, setDefault);
}

bool BaseDeal::testEnabledLimitValue(bool setDefault)
{
    return testLimit(false, setDefault);
}

bool BaseDeal::testLimitValue(ProfitOrLossType kind, bool adjust)
{
    // Any kind other than PL_PROFIT is tested as the stop-loss side.
    return kind == PL_PROFIT ? testEnabledProfValue(adjust) : testEnabledLimitValue(adjust);
}

// Stops a press while a limit that is switched on cannot be used. Take-profit is looked at first,
// and the first refusal ends the check, so the trader gets one notice per press. GetLimitData
// relies on this check having passed.
bool BaseDeal::refuseUnusableLimits()
{
    const struct
    {
        QRadioButton* on;
        QRadioButton* off;
        CMyLimitWidget* editor;
        QString field;
    } sides[] = {{m_tpOn, m_tpOff, m_tpEditor, dealing::Text("EX0283", "Take-profit")},
                 {m_slOn, m_slOff, m_slEditor, dealing::Text("EX0285", "Stop-loss")}};
    for (const auto& side : sides) {
        // Closing a position carries no limits.
        if (!side.on->isChecked() || !side.on->isEnabled())
            continue;
        CFocusBack back(side.editor->limitEdit());
        if (back.named(side.editor->refuseUnusable(m_session, this, side.field, side.off->text())))
            return true;
    }
    return false;
}

void BaseDeal::tellLimitRefusal()
{
    try {
        // Looked at again before each field's notice: inside the first
        // one's loop the session may stop or the dialog be closed.
        const auto idle = [this] {
            return isVisible() && m_dealState == DS_IDLE && dealing::runningModals().isEmpty();
        };
        // The trader left a field by a click on a button, or for another
        // field: after the notice his keys mend the field it named.
        QWidget* named = nullptr;
        if (idle() && m_tpOn->isChecked() &&
            m_tpEditor->tellRefusal(m_session, this, dealing::Text("EX0283", "Take-profit")))
            named = m_tpEditor->limitEdit();
        if (idle() && m_slOn->isChecked() &&
            m_slEditor->tellRefusal(m_session, this, dealing::Text("EX0285", "Stop-loss")))
            named = m_slEditor->limitEdit();
        // Tested once more because the dialog may have been closed or left the idle state during a
        // notice. When both fields were refused, the focus goes to the stop-loss field, the one
        // named last.
        if (named && isVisible() && m_dealState == DS_IDLE)
            CFocusBack::backToNamed(named);
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <BaseDeal::tellLimitRefusal>"), 0);
    }
}

// ---- the cancel delay

int BaseDeal::StartDelay()
{
    // Holds Cancel back for the time set in the session's options and returns that time, or -1
    // when Cancel is not held. SetStateDeal enables Cancel on entering DS_WAIT_PRICE, so a hold
    // started before that change would be lost.
    if (!m_session)
        return -1;
    dealOptions::Data options;
    m_session->dealOptions().GetData(options);
    if (options.delay == -1)
        return -1;
    // Negative values other than -1 count as 0. With 0 the timer fires as soon as the event loop
    // runs again, so Cancel is back almost at once.
    m_delayTimer->start(std::max(0, options.delay));
    m_cancelButton->setEnabled(false);
    return options.delay;
}

// Stopping the timer alone would leave Cancel disabled for good, because it is the timeout that
// enables it.
void BaseDeal::StopDelay()
{
    m_delayTimer->stop();
    m_cancelButton->setEnabled(true);
}

void BaseDeal::CancelDelayTimeout()
{
    try {
        // In another state the late timeout leaves the button as that state set it.
        if (m_dealState == DS_WAIT_PRICE)
            m_cancelButton->setEnabled(true);
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <BaseDeal::CancelDelayTimeout>"), 0);
    }
}

// ---- the state

void BaseDeal::SetStateDeal(DealState state)
{
    // Remembered on leaving idle only, so going from one busy state to the next keeps the trader's
    // own field. It has to happen before the inputs are disabled, since disabling a widget takes
    // the focus from it.
    if (m_dealState == DS_IDLE && state != DS_IDLE)
        m_focusBeforeWait = focusWidget();
    // Set before the work below, because ChangeStateLimit leads to testLimit, which reads the
    // state to decide whether controls may be enabled.
    m_dealState = state;
    m_stateEntry.state = state == DS_IDLE ? CStateNoModalWidget::Free : CStateNoModalWidget::Busy;
    const CInstrument* instrument = GetWorkIntsrument();
    const int kind = getTypeWorkOperation(m_session, instrument, GetWorkLot(instrument));
    QWidget* const inputs[] = {m_direction, m_instruments, m_tpOff, m_tpOn, m_slOff, m_slOn};
    switch (state) {
    // The reset runs in full even if the dialog was idle already; SelectSourceIntr uses it that
    // way on a new choice.
    case DS_IDLE:
        ShowAnswerAwaited(false);
        m_workOperation = WDO_NONE;
        inicTimer();
        m_waitElement->Stop();
        m_noteLine->hide();
        // The note belongs to deals that open, increase or reverse a position; for any other kind
        // it stays hidden.
        if (kind == WDO_INCREASE || kind == WDO_REVERSE || kind == WDO_OPEN)
            m_noteLine->show();
        // Has to come before ChangeStateLimit: for a closing deal testLimit locks the limit
        // buttons, and enabling them afterwards would undo that.
        for (QWidget* w : inputs)
            w->setEnabled(true);
        ChangeStateLimit(0);
        m_amount->setEnabled(true);
        m_mainButton->setEnabled(true);
        m_mainButton->show();
        m_cancelButton->setEnabled(true);
        m_plCaption->setText(dealing::Text("EX0178", "Current P/L"));
        ChangeQuote(nullptr);
        setPosResQuote();
        // The counterpart of SendBusyServer, which is sent on entering DS_WAIT_PRICE.
        if (m_session)
            m_session->SendFreeServer();
        m_paybackCaption->hide();
        m_paybackValue->hide();
        ShowFreeMarginLabel();
        SetCommentOperation();
        // Given back at the end, when the inputs are enabled again, because a disabled widget
        // cannot take the focus. The memory is then cleared so that the next wait starts afresh.
        CFocusBack::giveBack(m_focusBeforeWait);
        m_focusBeforeWait.clear();
        break;
    case DS_WAIT_PRICE:
        if (m_session)
            m_session->SendBusyServer();
        m_waitElement->Start();
        for (QWidget* w : inputs)
            w->setEnabled(false);
        m_amount->setEnabled(false);
        m_tpEditor->setEnabled(false);
        m_slEditor->setEnabled(false);
        m_cancelButton->setEnabled(true);
        m_mainButton->setEnabled(false);
        // The wait picture is placed inside this button's rectangle, so the button makes room for
        // it.
        m_mainButton->hide();
        break;
    // The remaining states change just the state, its entry and the remembered focus; their
    // controls are left to the code that enters them.
    default:
        break;
    }
}

void BaseDeal::ReInitDeal()
{
    try {
        // A new dealer login: the deal's answer will not come on it.
        if (m_dealState == DS_PROCESSING && answerAwaited()) {
            ShowConnectionLost();
            return;
        }
        if (m_dealState != DS_WAIT_PRICE)
            return;
        const CInstrument* instrument = dealInstrument();
        // An opening deal needs no position, while the others make sense only if the position is
        // still there. If so, the price is asked for again on the new login; otherwise the dialog
        // goes idle and closes.
        if (instrument && (m_workOperation == WDO_OPEN || livePosition(instrument))) {
            GetPrice();
            return;
        }
        SetStateDeal(DS_IDLE);
        accept();
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <BaseDeal::ReInitDeal>"), 0);
    }
}

void BaseDeal::MessNotWorkingTime(const QString& text, int code)
{
    try {
        // The notice is posted rather than shown here, so the dialog is idle again before the
        // session's owner handles it. Qt deletes the posted event, which is why it is created with
        // new. In other states the dialog goes idle without this notice.
        if (m_dealState == DS_WAIT_PRICE && m_session && m_session->owner())
            QCoreApplication::postEvent(m_session->owner(),
                                        new events::ErrorEvent(events::NotWorkTime, text, code, -1));
        SetStateDeal(DS_IDLE);
        m_requestSent = 0;
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <BaseDeal::MessNotWorkingTime>"), 0);
    }
}

// Idle at once, the box after the connection's signal has returned: the
// reconnection and the next login go on while it stands.
void BaseDeal::ShowConnectionLost()
{
    SetStateDeal(DS_IDLE);
    m_requestSent = 0;
    dealing::TellConnectionLater(this, [this] {
        dealing::ShowConnectionLost(m_session, nullptr, dealing::ConnectionLostText());
    });
}

void BaseDeal::PositionListChanged()
{
    try {
        followPositionList();
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <BaseDeal::PositionListChanged>"), 0);
    }
}

void BaseDeal::followPositionList()
{
    ShowHideLabelPosition();
    SetCommentOperation();
    // The layout and the operation text follow the list in every state; the quote and the free
    // margin are refreshed only while no request is under way.
    if (m_dealState != DS_IDLE)
        return;
    ChangeQuote(GetWorkIntsrument());
    ShowFreeMarginLabel();
}

bool BaseDeal::refuseChangedPosition()
{
    // The watch compares with what SetPositionData last filled the dialog from, so a press does
    // not act on a position the trader has not seen.
    return m_watch.refuseChanged(this);
}

bool BaseDeal::refuseUntoldAmount()
{
    // Finishes the typing first: the box settles the amount on leaving it.
    CFocusBack back(m_amount);
    return back.named(m_amount->refuseAtPress(m_session, this));
}

void BaseDeal::tellAmountChange()
{
    try {
        // A closed dialog's amount is set afresh at its next showing; under
        // a page the press that follows tells.
        if (!isVisible() || !dealing::runningModals().isEmpty())
            return;
        // Told as the trader left the box (a press on a button takes the
        // focus before the button acts): his next keys mend the amount.
        if (m_amount->tellUntoldChange(m_session, this) && isVisible() && m_dealState == DS_IDLE)
            CFocusBack::backToNamed(m_amount);
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <BaseDeal::tellAmountChange>"), 0);
    }
}

// ---- layout

void BaseDeal::ShowHideLabelPosition()
{
    const CInstrument* instrument = GetWorkIntsrument();
    const CPositionNlf* position = livePosition(instrument);
    const bool with = position != nullptr;
    if (with) {
        QString text = m_operationLine->text();
        m_operationLine->setText(createOpertionStr(text, instrument, *position));
        m_operationLine->show();
        m_operationText->show();
    } else {
        m_operationLine->hide();
        m_operationText->hide();
    }
    const int shift = with ? 0 : 1;
    auto at = [shift](QWidget* w, const QRect& withPosition, const QRect& without) {
        w->setGeometry(shift ? without : withPosition);
    };
    const int sizeWidth = m_topPanel->width() - 6;
    // These two have one place only, since they are shown with a position and hidden without one.
    m_operationLine->setGeometry(10, 32, 377, 30);
    m_operationText->setGeometry(15, 114, 505, 60);
    at(m_amountCaption, {10, 56, 178, 17}, {10, 31, 178, 17});
    at(m_amount, {190, 56, 115, 20}, {190, 31, 115, 20});
    at(m_sizeLine, {10, 78, sizeWidth, 32}, {10, 53, sizeWidth, 32});
    at(m_plCaption, {10, 180, 160, 28}, {10, 50, 160, 28});
    at(m_plValue, {350, 180, 152, 32}, {350, 50, 152, 32});
    if (with) {
        m_commissionText->setGeometry(7, 200, 330, 28);
        m_commissionValue->setGeometry(350, 202, 330, 28);
    }
    at(m_tpCaption, {10, 280, 330, 21}, {10, 83, 330, 21});
    at(m_tpBox, {9, 305, 299, 40}, {9, 108, 299, 40});
    // Hint and link start at the same spot; placeRulesLink below moves the link behind the hint's
    // text. A new height has to be given to both.
    const int tpHintY = with ? 345 : 149;
    m_tpHint->setGeometry(HintX, tpHintY, 400, 16);
    m_tpLink->setGeometry(HintX, tpHintY, 400, 16);
    at(m_slCaption, {10, 367, 330, 21}, {10, 170, 330, 21});
    at(m_slBox, {9, 392, 307, 40}, {9, 195, 307, 40});
    const int slHintY = with ? 431 : 236;
    m_slHint->setGeometry(HintX, slHintY, 400, 16);
    m_slLink->setGeometry(HintX, slHintY, 400, 16);
    at(m_mainButton, {15, 450, 195, 50}, {15, 265, 195, 50});
    at(m_cancelButton, {230, 460, 131, 30}, {230, 275, 131, 30});
    at(m_noteLine, {15, 505, 505, 20}, {15, 325, 505, 20});
    at(m_waitLabel, {165, 465, 16, 16}, {165, 280, 16, 16});
    // The rules links follow their hints' texts.
    placeRulesLink(m_tpHint, m_tpLink);
    placeRulesLink(m_slHint, m_slLink);
    // Comes last because the dialog's width depends on where the links have ended up.
    ResizeWidget();
}

// The rules link stands right after its hint; a long hint (a large
// minimum, a longer language) moves both to the left rather than let the
// link run past the dialog's edge, and the dialog widens for what still
// does not fit.
void BaseDeal::placeRulesLink(QLabel* hint, LabelAction* link)
{
    // Starts from the standard place each time; otherwise the shifts of earlier calls would add up
    // and the hint would creep to the left.
    hint->move(HintX, hint->y());
    SetPosFromStr(hint, link, hint->text());
    // The link draws its text in the middle of its width: as wide as its
    // text, it starts where the hint ends.
    link->resize(rulesLinkEnd(link) - link->x() + 2, link->height());
    const int over = rulesLinkEnd(link) - (dialogWidth() - EdgeMargin);
    if (over > 0) {
        // The shift stops at the left margin. If the link runs over by 30 and there are 20 pixels
        // of room, both move 20 to the left and ResizeWidget finds the other 10 by widening the
        // dialog.
        const int shift = std::min(over, HintX - LeftMargin);
        hint->move(hint->x() - shift, hint->y());
        link->move(link->x() - shift, link->y());
    }
    // Measured against the present width, not the nominal one, because the other link may already
    // have widened the dialog.
    if (rulesLinkEnd(link) > width() - EdgeMargin)
        ResizeWidget();
}

int BaseDeal::rulesLinkEnd(const LabelAction* link) const
{
    // The end of the link's text plus 4 pixels of room, independent of the widget's own width. A
    // text 60 wide at x 300 ends at 364, and placeRulesLink then makes the link 66 wide.
    return link->x() + QFontMetrics(link->font()).horizontalAdvance(link->text()) + 4;
}

// The nominal width for the layout in use, before contents or links widen it.
int BaseDeal::dialogWidth() const
{
    return livePosition(GetWorkIntsrument()) != nullptr ? WidthWithPosition : WidthWithoutPosition;
}

void BaseDeal::ResizeWidget()
{
    const bool with = livePosition(GetWorkIntsrument()) != nullptr;
    QSize wanted =
        QSize(with ? WidthWithPosition : WidthWithoutPosition, with ? HeightWithPosition : HeightWithoutPosition)
            .expandedTo(minimumSizeHint());
    for (const LabelAction* link : {m_tpLink, m_slLink})
        if (link && !link->isHidden())
            wanted.setWidth(std::max(wanted.width(), rulesLinkEnd(link) + EdgeMargin));
    setFixedSize(wanted);
}

// ---- the unused helpers

int BaseDeal::getWorkPreOperation(const CChangePosNlf& change, CPositionNlf* position) const
{
    // Gives 1 without a position, 0 when the two amounts are equal but opposite, and 2 otherwise.
    // A change of -20000 against a position of 20000 gives 0, while 20000 against 20000 or 10000
    // against 20000 gives 2.
    if (!position)
        return 1;
    const float c = float(roundFloat(double(change.amount) / 10000.0, 1));
    const float p = float(roundFloat(double(position->amount) / 10000.0, 1));
    if (c == p)
        return 2;
    if (nearlyEqual(std::fabs(c), std::fabs(p)))
        return 0;
    return 2;
}

bool BaseDeal::isEnableAddSymbol(const QString& first, const QString& second) const
{
    if (!m_session)
        return false;
    const QString name = first + QLatin1Char('/') + second;
    // The converted bytes are a temporary that lives to the end of this expression, so the pointer
    // is good for the call itself and no longer. A pair the session does not find cannot be added.
    if (!m_session->getInstrumentForName(name.toLocal8Bit().constData(), true))
        return false;
    for (const CPositionNlf& p : m_session->getDataPos().live())
        if (p.existNameposition(name))
            return false;
    return true;
}

// Looks for a pair with this currency that could still be added, first against USD and then
// against the names in the instrument list, trying both orders because a pair is known under one
// of them.
bool BaseDeal::isTestNameForEnabled(const QString& currency) const
{
    const QString usd = QStringLiteral("USD");
    if (isEnableAddSymbol(currency, usd) || isEnableAddSymbol(usd, currency))
        return true;
    if (!m_session)
        return false;
    const CListInstrument* list = m_session->Instruments();
    for (int i = 0; i < list->count(); ++i) {
        const QString name = (*list)[i]->name();
        if (isEnableAddSymbol(currency, name) || isEnableAddSymbol(name, currency))
            return true;
    }
    return false;
}
