/*
 * Lets the trader change the take-profit and stop-loss of one open position and sends the change
 * to the dealer. The session's position list fills the editors; later list and price changes
 * refresh the result, the minimum hints and the sides the trader has not edited. A confirming
 * press checks the editors and the position again, sends the request and enters DS_WAIT, which
 * locks the form. An answer, a refusal, a lost connection, hiding or the end of the cancel wait
 * returns it to DS_IDLE. The session's signals are connected in ShowDialog and dropped on hiding.
 */
#include "modules/dealing/widgets/statenomodalwidget.h"
#include "modules/dealing/deal/limitdialog.h"

#include "modules/dealing/deal/accounttexts.h"
#include "modules/dealing/deal/basedealparam.h"
#include "modules/dealing/deal/confirmlimitpage.h"
#include "modules/dealing/deal/confirmpagekit.h"
#include "modules/dealing/deal/dealrequests.h"
#include "modules/dealing/deal/liveprice.h"
#include "modules/dealing/deal/dealerline.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/deal/formresources.h"
#include "modules/dealing/deal/waitelement.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/dealingtimings.h"
#include "modules/dealing/dealingservices.h"
#include "modules/dealing/modalseam.h"
#include "modules/dealing/model/instrument.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/session/idsevents.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/texts/links.h"
#include "modules/dealing/wizard/labelaction.h"
#include "modules/dealing/widgets/focusback.h"

#include "modkit/gui/skinterminaldata.h"
#include "modkit/settings/xmlworkdata.h"
#include "modkit/text/helpers.h"
#include "modkit/ui/desktophelpers.h"
#include "modkit/ui/typingrun.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <initializer_list>
#include <memory>

namespace {
// The dealing window's skin-changed event.
constexpr int SkinChanged = 64020;
const QColor HintAccepted(136, 136, 136);
const QColor HintRefused(170, 0, 0);

// Slots and event handlers pass a caught exception here instead of letting it run into Qt's event
// loop, which does not support exceptions thrown out of a handler.
void logThrow(const char* where)
{
    dealproto::LogMessage(QStringLiteral("Unknown throw in <CMyLimitDialog::%1>").arg(QLatin1String(where)), 0);
}

QFont dialogFont(int nominalSize, bool bold = false, bool underline = false)
{
    QFont font = dealing::FormFont(font::DealingDialogs, nominalSize);
    if (bold)
        font.setWeight(75);
    font.setUnderline(underline);
    return font;
}

QLabel* makeLabel(QWidget* parent, const QRect& geometry, int nominalSize, Qt::Alignment align = Qt::AlignLeft)
{
    auto* label = new QLabel(parent);
    label->setGeometry(geometry);
    label->setFont(dialogFont(nominalSize));
    label->setAlignment(align);
    return label;
}

QRadioButton* makeRadio(QWidget* parent, const QRect& geometry)
{
    auto* radio = new QRadioButton(parent);
    radio->setGeometry(geometry);
    radio->setFont(dialogFont(9));
    // Without a focus policy a click on a radio button does not by itself take the keyboard focus
    // from a limit field.
    radio->setFocusPolicy(Qt::NoFocus);
    return radio;
}

LabelAction* makeRulesLink(QWidget* parent, const QRect& geometry)
{
    auto* link = new LabelAction(parent, Qt::white);
    link->setGeometry(geometry);
    link->setFont(dialogFont(8, false, true));
    link->SetForegroundColor(Qt::blue);
    link->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    link->setCursor(Qt::PointingHandCursor);
    return link;
}

// An amount of money with the module's sign, two decimals.
QString moneyOf(float value, const QString& prefix = QString())
{
    // The prefix joins the digits before the money formatting, so the plus sign given by
    // ChangeQuote is laid out as part of the number.
    QString number;
    GetDecimalValue(number, value, 2);
    return ConvertToMoneyFormat(prefix + number, dealing::moneyPosition(), false, dealing::glDollar());
}
} // namespace

CMyLimitDialog::CMyLimitDialog(CIdsObject* session, const CPositionNlf* position, QWidget* parent)
    : QDialog(parent), m_session(session)
{
    // Qt 5 adds the dialog's own hints to these; only the two stay.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setObjectName(QStringLiteral("CMyLimitDialog"));
    m_entry.state = CStateNoModalWidget::Free;
    m_entry.widget = this;
    dealing::InitFormResources();
    // The order of the next steps matters: initWidgetData makes the boxes and labels,
    // CreateButtonAgree puts the limit editors into those boxes, and the wait element takes the
    // label made by the first.
    initWidgetData();
    setWindowIcon(QIcon(QStringLiteral(":/qf_limit1.png")));
    CreateButtonAgree();
    createListPosition(position);
    m_waitElement = new CWaitElement(this, m_waitLabel, dealingTimings().waitAnimationMs);
    // initWidgetData has already sized the form, so equal minimum and maximum sizes keep the
    // trader from resizing it.
    setMinimumSize(size());
    setMaximumSize(size());
    // Needs the wait element and both editors, because the idle branch stops the one and enables
    // the others.
    SetStateDeal(DS_IDLE);
    SetPositionData(position);
    ChangeStateProfit(0);
    ChangeQuote(nullptr);
    languageChange();
    connect(m_takeProfitLink, &QPushButton::released, this, &CMyLimitDialog::HelpPressed);
    connect(m_stopLossLink, &QPushButton::released, this, &CMyLimitDialog::HelpPressed);
}

CMyLimitDialog::~CMyLimitDialog()
{
    disconnectSession();
}

void CMyLimitDialog::initWidgetData()
{
    dealing::pages::MakeWhite(this);
    setFont(dialogFont(10));

    m_caption = makeLabel(this, QRect(10, 25, 408, 19), 10);
    m_positionText = makeLabel(this, QRect(10, 45, 405, 22), 10);
    // Instruments' names come from the server: shown as they stand, never read as markup.
    m_positionText->setTextFormat(Qt::PlainText);
    m_positionText->setFrameShape(QFrame::NoFrame);
    m_positionText->setWordWrap(true);
    m_resultCaption = makeLabel(this, QRect(10, 70, 110, 30), 10);
    m_resultCaption->setWordWrap(true);
    m_result = makeLabel(this, QRect(120, 70, 116, 30), 12);
    m_result->setFont(dialogFont(12, true));
    m_result->setWordWrap(true);

    m_takeProfitTitle = makeLabel(this, QRect(10, 110, 255, 20), 12);
    m_takeProfitBox = new QGroupBox(this);
    m_takeProfitBox->setGeometry(7, 135, 281, 40);
    SetGroupBoxWithoutFrame(m_takeProfitBox, Qt::white);
    m_takeProfitOff = makeRadio(m_takeProfitBox, QRect(18, 1, 119, 19));
    // A starting choice only: SetLimitValue sets the radio buttons of both sides from the
    // position's own limits.
    m_takeProfitOff->setChecked(true);
    m_takeProfitOn = makeRadio(m_takeProfitBox, QRect(18, 23, 153, 19));
    m_takeProfitGroup = new QButtonGroup(m_takeProfitBox);
    m_takeProfitGroup->addButton(m_takeProfitOff);
    m_takeProfitGroup->addButton(m_takeProfitOn);
    m_takeProfitHint = makeLabel(this, QRect(48, 175, 361, 17), 8);
    m_takeProfitHint->setFrameShape(QFrame::NoFrame);
    dealing::pages::SetTextColor(m_takeProfitHint, Qt::red);
    // The link starts on the same rectangle as the hint. testSide later hands both, with the
    // finished text, to SetPosFromStr.
    m_takeProfitLink = makeRulesLink(this, QRect(48, 175, 361, 17));

    m_stopLossTitle = makeLabel(this, QRect(10, 200, 280, 21), 12);
    m_stopLossBox = new QGroupBox(this);
    m_stopLossBox->setGeometry(7, 220, 285, 40);
    SetGroupBoxWithoutFrame(m_stopLossBox, Qt::white);
    m_stopLossOn = makeRadio(m_stopLossBox, QRect(18, 23, 155, 19));
    m_stopLossOn->setChecked(true);
    m_stopLossOff = makeRadio(m_stopLossBox, QRect(18, 1, 187, 19));
    m_stopLossGroup = new QButtonGroup(m_stopLossBox);
    m_stopLossGroup->addButton(m_stopLossOn);
    m_stopLossGroup->addButton(m_stopLossOff);
    m_stopLossHint = makeLabel(this, QRect(48, 260, 357, 17), 8);
    m_stopLossHint->setFrameShape(QFrame::NoFrame);
    dealing::pages::SetTextColor(m_stopLossHint, Qt::red);
    m_stopLossLink = makeRulesLink(this, QRect(48, 260, 357, 17));
    // A note at a limit field never hides the line that says what it takes.
    CTypingRun::keepClearOfNotes(m_takeProfitHint);
    CTypingRun::keepClearOfNotes(m_stopLossHint);

    m_processing = makeLabel(this, QRect(30, 310, 120, 16), 10, Qt::AlignRight | Qt::AlignVCenter);
    m_processing->hide();
    m_waitLabel = new QLabel(this);
    m_waitLabel->setGeometry(155, 310, 16, 16);
    m_waitLabel->setFrameShape(QFrame::Box);
    m_waitLabel->setFrameShadow(QFrame::Plain);
    m_waitLabel->setLineWidth(1);
    m_waitLabel->setScaledContents(true);
    m_waitLabel->hide();

    m_confirm = new QPushButton(this);
    m_confirm->setGeometry(15, 290, 195, 50);
    m_confirm->setDefault(true);
    m_cancel = new QPushButton(this);
    m_cancel->setGeometry(230, 300, 112, 30);
    m_cancel->setFont(dialogFont(9));
    QPalette palette = m_cancel->palette();
    palette.setColor(QPalette::Button, QColor(236, 233, 216));
    m_cancel->setPalette(palette);
    m_cancel->setAutoDefault(true);
    m_cancel->setFlat(false);

    resize(QSize(425, 356).expandedTo(minimumSizeHint()));

    connect(m_confirm, &QPushButton::clicked, this, &CMyLimitDialog::WorkOperation);
    connect(m_cancel, &QPushButton::clicked, this, &CMyLimitDialog::CancelOperation);
    m_cancelWait = new QTimer(this);
    // CancelOperation starts this timer and the idle branch of SetStateDeal stops it, so it fires
    // only when nothing has ended the request in time.
    m_cancelWait->setSingleShot(true);
    connect(m_cancelWait, &QTimer::timeout, this, &CMyLimitDialog::cancelWaitRanOut);
    // setChecked does not emit buttonReleased, so fillSide can switch the radio buttons without
    // running GroupCheckedChanged in the middle of its work.
    connect(m_takeProfitGroup, qOverload<QAbstractButton*>(&QButtonGroup::buttonReleased), this,
            &CMyLimitDialog::GroupCheckedChanged);
    connect(m_stopLossGroup, qOverload<QAbstractButton*>(&QButtonGroup::buttonReleased), this,
            &CMyLimitDialog::GroupCheckedChanged);
    languageChange();
}

void CMyLimitDialog::CreateButtonAgree()
{
    m_takeProfitEditor = new CMyLimitWidget(LW_LIMIT_DIALOG, PL_PROFIT, this, m_takeProfitBox);
    m_takeProfitEditor->setGeometry(170, 18, 118, 20);
    m_takeProfitEditor->setMinMaxValue(0, 100000000);
    m_takeProfitEditor->setLimitValue(1);
    m_stopLossEditor = new CMyLimitWidget(LW_LIMIT_DIALOG, PL_LOSS, this, m_stopLossBox);
    m_stopLossEditor->setGeometry(170, 18, 118, 20);
    m_stopLossEditor->setMinMaxValue(0, 100000000);
    m_stopLossEditor->setLimitValue(1);
    // After the field's own handling of the focus change, so that a press
    // that took the focus tells first.
    for (CMyLimitWidget* editor : {m_takeProfitEditor, m_stopLossEditor})
        connect(editor, &CMyLimitWidget::changeToTell, this, &CMyLimitDialog::tellLimitRefusal,
                Qt::QueuedConnection);
}

void CMyLimitDialog::languageChange()
{
    ReshowCaption();
    m_caption->setText(dealing::Text("EX0217", "Select position"));
    m_resultCaption->setText(dealing::Text("EX0222", "Current P/L"));
    m_takeProfitTitle->setText(dealing::Text("EX0223", "Set Take-profit"));
    m_takeProfitOff->setText(dealing::Text("EX0224", "Not set"));
    m_takeProfitOn->setText(dealing::Text("EX0225", "Set at"));
    m_takeProfitLink->setText(dealing::Text("EX0227", "(See Trading Rules)"));
    m_stopLossTitle->setText(dealing::Text("EX0228", "Set Stop-loss"));
    m_stopLossOff->setText(dealing::Text("EX0229", "by full account balance"));
    m_stopLossOn->setText(dealing::Text("EX0230", "by the amount of"));
    m_stopLossLink->setText(dealing::Text("EX0227", "(See Trading Rules)"));
    m_processing->setText(dealing::Text("EX0198", "Processing..."));
    m_confirm->setText(dealing::Text("EX0231", "YES, change limits"));
    m_cancel->setText(m_positionGone ? dealing::Text("EXQ002", "Close") : dealing::Text("EX0232", "Cancel"));
    // A language change must not bring back the texts of an open position: once the position is
    // gone, its notice and the Close label are set again in the new language.
    if (m_positionGone)
        m_positionText->setText(dealing::Text("EXQ001", "This position is no longer open"));
    // The caption's width depends on the language, so the result is placed after it. With a text
    // 80 pixels wide the caption gets 85 from x = 10, and the result starts at 115.
    const int w = QFontMetrics(m_resultCaption->font()).horizontalAdvance(m_resultCaption->text());
    m_resultCaption->setGeometry(10, 77, w + 5, 30);
    m_result->setGeometry(w + 35, 76, 116, 30);
}

void CMyLimitDialog::changeEvent(QEvent* event)
{
    try {
        if (event->type() == QEvent::LanguageChange)
            languageChange();
        QDialog::changeEvent(event);
    } catch (...) {
        logThrow("changeEvent");
    }
}

void CMyLimitDialog::ReshowCaption()
{
    setWindowTitle(dealing::pages::Caption(dealing::Text("EX0216", "Change trade limits")));
}

void CMyLimitDialog::ApplySkinData()
{
    IDealingServices* module = dealing::Services();
    const CSkinTerminalData* skin = module ? module->skin() : nullptr;
    // Without a module, a skin or an icon in the skin, the window keeps the icon given in the
    // constructor.
    if (!skin)
        return;
    QPixmap icon;
    skin->getIconForType(icon, SE_MENU_LIMIT);
    if (!icon.isNull())
        setWindowIcon(QIcon(icon));
}

// ------------------------------------------------------------------ positions

const CPositionNlf* CMyLimitDialog::livePosition(int instrumentId) const
{
    // The result points at the session's own entry, not at a copy. Callers that go on to change
    // the session's data or open a dialog, such as ConfirmWork, copy it first.
    if (!m_session)
        return nullptr;
    for (const CPositionNlf& p : m_session->getDataPos().live())
        if (p.isLive() && p.instrumentId == instrumentId)
            return &p;
    return nullptr;
}

// Builds m_listedIds and chooses m_selected, the index into it. The two stay in step because i
// grows with each id pushed.
void CMyLimitDialog::createListPosition(const CPositionNlf* position)
{
    m_selected = -1;
    m_listedIds.clear();
    if (!m_session)
        return;
    int i = 0;
    for (const CPositionNlf& q : m_session->getDataPos().live()) {
        const CInstrument* instrument = m_session->Instruments()->getInstrumentForId(q.instrumentId);
        if (!instrument)
            break;
        m_listedIds.push_back(q.instrumentId);
        const bool chosen = position && q.instrumentId == position->instrumentId;
        // The first entry is taken as a fallback and a later match replaces it. For ids 3, 7, 9
        // and a position on 7, index 0 is chosen first, then 1, and 9 changes nothing.
        if (chosen || i == 0) {
            m_positionText->setText(positionLine(q));
            m_selected = i;
        }
        ++i;
    }
}

const CInstrument* CMyLimitDialog::GetWorkInstrument(CPositionNlf& out) const
{
    // A selection of -1 means that nothing is listed, and the second test keeps the index inside
    // the vector.
    if (m_selected < 0 || size_t(m_selected) >= m_listedIds.size())
        return nullptr;
    const int id = m_listedIds[size_t(m_selected)];
    // The id is looked up in the live list each time, so a position closed since the list was
    // built gives null here although its id is still listed. WorkOperation relies on this to
    // notice it.
    const CPositionNlf* found = livePosition(id);
    if (!found)
        return nullptr;
    // Filled before the instrument is looked up, so out can hold the position even when the
    // returned instrument is null. Callers must test the result, not out.
    out = *found;
    try {
        return m_session->Instruments()->getInstrumentForId(id);
    } catch (...) {
        return nullptr;
    }
}

// Returns the size of the position without its sign and hands its profit back through result. When
// there is no position, result is left untouched, so the caller has to initialise it.
float CMyLimitDialog::GetSumVolume(float& result) const
{
    CPositionNlf p;
    if (!GetWorkInstrument(p))
        return 0;
    result = p.profit;
    return std::fabs(float(roundFloat(double(p.amount) / 10000.0, 1) * 10000.0));
}

// Unlike GetSumVolume this keeps the sign of the amount. An amount of 50000 gives 5.0 after the
// first division and 0.05 as the lot.
float CMyLimitDialog::GetWorkLot(const CPositionNlf& position)
{
    return float(roundFloat(double(position.amount) / 10000.0, 1) / 100.0);
}

// The least sum a limit may have: a part that grows with the volume, plus the result already
// reached in that limit's direction. Kind 0 is the take-profit, any other kind the stop-loss.
float CMyLimitDialog::getMinLimits(int kind)
{
    if (!m_session)
        return 0;
    float r = 0;
    int n = int(GetSumVolume(r));
    // Small positions, and the zero volume returned when there is no position, count as 1000, so
    // the base never uses less than one full minimumLimitDistance.
    if (n < 1000)
        n = 1000;
    const float base = float(double(n) * m_session->userInfo().minimumLimitDistance / 1000.0);
    // For a volume of 50000 and a minimumLimitDistance of 2 the base is 100. With a profit of 30
    // the take-profit must reach 130 while the stop-loss stays at 100; with a loss of 30 it is the
    // other way round.
    if (kind == 0)
        return r > 0 ? base + r : base;
    return r < 0 ? base + std::fabs(r) : base;
}

// Fills both sides from the position and records in m_shownSides what was shown. Null switches
// both limits off and clears that record, so neither side counts as edited.
void CMyLimitDialog::SetLimitValue(const CPositionNlf* p)
{
    if (!p) {
        m_takeProfitOff->setChecked(true);
        m_takeProfitEditor->setEnabled(false);
        m_stopLossOff->setChecked(true);
        m_stopLossEditor->setEnabled(false);
        m_shownSides[0] = Shown();
        m_shownSides[1] = Shown();
        return;
    }
    fillSide(0, *p);
    fillSide(1, *p);
}

// The only place that takes a side's state from a position. The editor and m_shownSides have to
// change together, because sideEdited compares them to tell the trader's input from the position's
// own values.
void CMyLimitDialog::fillSide(int kind, const CPositionNlf& p)
{
    const bool on = kind == 0 ? p.takeProfitFlag != 0 : p.stopLossFlag != 0;
    CMyLimitWidget* editor = kind == 0 ? m_takeProfitEditor : m_stopLossEditor;
    Shown& shown = m_shownSides[kind == 0 ? 0 : 1];
    shown.on = on;
    shown.value = 0;
    if (on) {
        // Limits are kept in whole hundredths: 12345 is shown and remembered as 123.45.
        shown.value = roundFloat(double(kind == 0 ? p.takeProfit : p.stopLoss) / 100.0, 2);
        editor->setEnabled(true);
        (kind == 0 ? m_takeProfitOn : m_stopLossOn)->setChecked(true);
        editor->setLimitValue(shown.value);
    } else {
        (kind == 0 ? m_takeProfitOff : m_stopLossOff)->setChecked(true);
        editor->setEnabled(false);
    }
}

// Tells whether the trader changed this side since fillSide last wrote it: by its radio button
// first, then by its value. A side that was off and still is counts as unedited, whatever its
// hidden editor holds.
bool CMyLimitDialog::sideEdited(int kind) const
{
    const Shown& shown = m_shownSides[kind == 0 ? 0 : 1];
    const bool on = (kind == 0 ? m_takeProfitOn : m_stopLossOn)->isChecked();
    if (on != shown.on)
        return true;
    if (!on)
        return false;
    double typed = 0;
    // Text that cannot be read as a number is the trader's unfinished input, so it counts as an
    // edit and FollowList does not overwrite it.
    if (!(kind == 0 ? m_takeProfitEditor : m_stopLossEditor)->readValue(&typed))
        return true;
    // Half a hundredth is the tolerance: 123.45 against 123.45 with a floating-point remainder is
    // no edit, while 123.46 is one.
    return std::fabs(typed - shown.value) >= 0.005;
}

QString CMyLimitDialog::positionLine(const CPositionNlf& position) const
{
    QString text;
    const CInstrument* instrument =
        m_session ? m_session->Instruments()->getInstrumentForId(position.instrumentId) : nullptr;
    // An instrument the session cannot find gives an empty line.
    if (!instrument)
        return text;
    return createOpertionStr(text, instrument, position, dealing::Text("EX0218", "Bought"),
                             dealing::Text("EX0219", "Sold"), dealing::Text("EX0220", "vs."),
                             dealing::Text("EX0221", "at the price"));
}

void CMyLimitDialog::FollowList()
{
    try {
        // During a wait the fields must keep showing what was sent, and once the position is gone
        // only SetPositionData revives the form, so in both cases the list is not followed.
        if (!m_session || m_dealState != DS_IDLE || m_positionGone || m_selected < 0 ||
            size_t(m_selected) >= m_listedIds.size())
            return;
        const CPositionNlf* live = livePosition(m_listedIds[size_t(m_selected)]);
        if (!live) {
            showPositionGone();
            return;
        }
        // Works on a copy, so what follows does not depend on the entry staying in the session's
        // list.
        const CPositionNlf now = *live;
        // Both answers are taken before fillSide runs, because it rewrites the editor and the
        // record that sideEdited compares. They are also needed afterwards to decide about
        // m_pressBase.
        const bool takeProfitEdited = sideEdited(0);
        const bool stopLossEdited = sideEdited(1);
        m_positionText->setText(positionLine(now));
        // A side the list leaves as shown is not touched: the field keeps
        // its caret and its undo.
        const auto moved = [this, &now](int kind) {
            const Shown& shown = m_shownSides[kind];
            const bool on = kind == 0 ? now.takeProfitFlag != 0 : now.stopLossFlag != 0;
            const double value = on ? roundFloat(double(kind == 0 ? now.takeProfit : now.stopLoss) / 100.0, 2) : 0;
            return on != shown.on || std::fabs(value - shown.value) >= 0.005;
        };
        if (!takeProfitEdited && moved(0))
            fillSide(0, now);
        if (!stopLossEdited && moved(1))
            fillSide(1, now);
        // Nothing of the trader's in the editors: they show what the press
        // sends. Otherwise the press tells what changed under his edit.
        if (!takeProfitEdited && !stopLossEdited)
            m_pressBase = now;
        ChangeStateProfit(0);
        ChangeQuote(nullptr);
    } catch (...) {
        logThrow("FollowList");
    }
}

void CMyLimitDialog::showPositionGone()
{
    // Set before the rest because languageChange and SetStateDeal read this flag: it keeps the
    // closing texts and stops the idle branch from showing the confirm button again.
    m_positionGone = true;
    m_positionText->setText(dealing::Text("EXQ001", "This position is no longer open"));
    m_result->setText(QStringLiteral("***"));
    m_confirm->setEnabled(false);
    m_confirm->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{m_takeProfitOff, m_takeProfitOn, m_stopLossOff, m_stopLossOn,
                                                      m_takeProfitEditor, m_stopLossEditor})
        w->setEnabled(false);
    m_cancel->setText(dealing::Text("EXQ002", "Close"));
    m_cancel->setEnabled(true);
    // With the confirm button hidden, Enter has to act on the remaining button, so it becomes the
    // default one and takes the focus.
    m_cancel->setDefault(true);
    m_cancel->setFocus();
}

// Compares the position as it is now with m_pressBase, the state the trader's edit started from.
// True means that a difference was told and the press must send nothing. Amount, take-profit and
// stop-loss are compared; a change of rate or profit alone does not hold the press back.
bool CMyLimitDialog::refuseChangedUnderneath(const CPositionNlf& now)
{
    const auto limitText = [](bool on, int64_t hundredths) {
        return on ? moneyOf(float(roundFloat(double(hundredths) / 100.0, 2)))
                  : dealing::Text("EXQ014", "not set");
    };
    QStringList changes;
    const CPositionNlf& was = m_pressBase;
    // Both texts go into one arg call, which replaces %1 and %2 together, so a percent sign inside
    // the first position line is not taken for a placeholder.
    if (now.amount != was.amount)
        changes << dealing::Text("EXQ011", "the position was \"%1\" and is now \"%2\"")
                       .arg(positionLine(was), positionLine(now));
    // Values are compared only while the limit is on now, so a leftover number in a limit that is
    // off in both states raises no notice.
    if (bool(now.takeProfitFlag) != bool(was.takeProfitFlag) ||
        (now.takeProfitFlag && now.takeProfit != was.takeProfit))
        changes << dealing::Text("EXQ012", "the take-profit was %1 and is now %2")
                       .arg(limitText(was.takeProfitFlag, was.takeProfit), limitText(now.takeProfitFlag, now.takeProfit));
    if (bool(now.stopLossFlag) != bool(was.stopLossFlag) || (now.stopLossFlag && now.stopLoss != was.stopLoss))
        changes << dealing::Text("EXQ013", "the stop-loss was %1 and is now %2")
                       .arg(limitText(was.stopLossFlag, was.stopLoss), limitText(now.stopLossFlag, now.stopLoss));
    if (changes.isEmpty())
        return false;
    // The state just told becomes the new base, so the next press goes through unless the position
    // changes once more. Without this line the same notice would return on each press.
    m_pressBase = now;
    dealing::TellOwnNotice(m_session, this, windowTitle(),
                           dealing::Text("EXQ010",
                                         "This position changed while you edited its limits: %1. Nothing was "
                                         "sent. Check the limits and press again to send them.")
                               .arg(changes.join(QStringLiteral("; "))));
    return true;
}

// Turns the form into the two numbers of the request: -1 removes a limit the position has, 0
// leaves a missing one missing, and otherwise the typed sum is sent. WorkOperation refuses
// unreadable fields beforehand, so that a failed read does not pass for 0 here.
void CMyLimitDialog::GetLimitData(const CPositionNlf& p, double& takeProfit, double& stopLoss) const
{
    takeProfit = 0;
    stopLoss = 0;
    if (m_takeProfitOff->isChecked())
        takeProfit = p.takeProfitFlag ? -1.0 : 0.0;
    else
        m_takeProfitEditor->readValue(&takeProfit);
    if (m_stopLossOff->isChecked())
        stopLoss = p.stopLossFlag ? -1.0 : 0.0;
    else
        m_stopLossEditor->readValue(&stopLoss);
}

void CMyLimitDialog::SetPositionData(const CPositionNlf* position)
{
    // With no live position there is nothing to load, and the form stays as it was.
    if (!m_session || m_session->getDataPos().live().empty())
        return;
    m_confirm->setFocus();
    if (m_positionGone) {
        // The flag is cleared first: SetStateDeal below would otherwise take its early return and
        // leave the confirm button and the radio buttons disabled.
        m_positionGone = false;
        m_confirm->show();
        m_cancel->setText(dealing::Text("EX0232", "Cancel"));
        m_cancel->setDefault(false);
        m_confirm->setDefault(true);
        SetStateDeal(m_dealState);
    }
    createListPosition(position);
    CPositionNlf p;
    if (GetWorkInstrument(p))
        SetLimitValue(&p);
    // The base and the editors now come from the same copy, so a press right after this finds no
    // change underneath.
    m_pressBase = p;
    ChangeStateProfit(0);
    ChangeQuote(nullptr);
    testEnabledProfValue(true);
    testEnabledLimitValue(true);
}

// ----------------------------------------------------------------- validation

bool CMyLimitDialog::testSide(const LimitSide& side, bool adjust)
{
    // Checks one side against its current minimum and refreshes its hint, link and editor. With
    // adjust set, a side that is off also gets a proposed value; one that is on keeps the value it
    // has.
    if (!m_session)
        return true;
    if (!side.editor)
        return false;
    const float least = getMinLimits(side.kind);
    const QString hint = dealing::Text(side.key, side.english) + QLatin1Char(' ') + moneyOf(least);
    side.hint->setText(hint);
    SetPosFromStr(side.hint, side.link, hint);
    if (side.off->isChecked()) {
        side.hint->hide();
        side.link->hide();
        side.editor->hide();
        // The proposal waits in the hidden editor until the trader switches the limit on. With a
        // minimum of 100 it is 300, which leaves room for the price to move before the press.
        if (adjust)
            side.editor->setLimitValue(3.0 * double(least));
        return true;
    }
    bool result = true;
    const bool ok = reachesMinimum(side.editor, least);
    // A limit in force below the minimum keeps its value, the position's own
    // or the trader's: moved silently, it would be sent as a change the
    // trader never made. The hint in red says what is allowed.
    if (ok) {
        dealing::pages::SetTextColor(side.hint, HintAccepted);
    } else {
        dealing::pages::SetTextColor(side.hint, HintRefused);
        result = false;
    }
    side.hint->show();
    side.link->show();
    side.editor->show();
    return result;
}

bool CMyLimitDialog::reachesMinimum(const CMyLimitWidget* editor, float least)
{
    // An unreadable field does not reach the minimum.
    double typed = 0;
    if (!editor->readValue(&typed))
        return false;
    const float entered = float(typed);
    // A sum equal to the minimum is accepted, and the tolerance scales with the larger of the two.
    // Around 130 it is about 0.000016, so it absorbs float rounding but not a difference of one
    // hundredth.
    return std::fabs(least - entered) <= FLT_EPSILON * std::max(std::fabs(entered), std::fabs(least)) ||
        entered > least;
}

// The limits in force below their minimum as it stands now, one line each:
// the limit, its value and what is allowed.
QString CMyLimitDialog::limitsBelowMinimum()
{
    // Gathers the lines RejectWork adds to the server's text. With a take-profit of 80 against a
    // minimum of 130 the line names the take-profit, its 80, and then the hint that says profit
    // can be set from 130. With nothing below its minimum the result is empty and the server's
    // text stays unchanged.
    QString lines;
    const struct
    {
        QRadioButton* on;
        CMyLimitWidget* editor;
        QLabel* hint;
        int kind;
        const char* key;
        const char* english;
    } sides[] = {{m_takeProfitOn, m_takeProfitEditor, m_takeProfitHint, 0, "EX0283", "Take-profit"},
                 {m_stopLossOn, m_stopLossEditor, m_stopLossHint, 1, "EX0285", "Stop-loss"}};
    for (const auto& side : sides) {
        double typed = 0;
        // The read comes before the comparison because reachesMinimum is also false for unreadable
        // text, which would then be listed here with the sum 0.
        if (!side.on->isChecked() || !side.editor->readValue(&typed) ||
            reachesMinimum(side.editor, getMinLimits(side.kind)))
            continue;
        lines += QLatin1Char('\n') + dealing::Text(side.key, side.english) + QLatin1Char(' ') + moneyOf(float(typed)) +
            QStringLiteral(": ") +
            side.hint->text();
    }
    return lines;
}

bool CMyLimitDialog::testEnabledProfValue(bool adjust)
{
    return testSide({m_takeProfitEditor, m_takeProfitOff, m_takeProfitHint, m_takeProfitLink, 0, "EX0226",
                     "Profit can be set from"},
                    adjust);
}

bool CMyLimitDialog::testEnabledLimitValue(bool adjust)
{
    return testSide(
        {m_stopLossEditor, m_stopLossOff, m_stopLossHint, m_stopLossLink, 1, "EX0414", "Loss can be set from"},
        adjust);
}

bool CMyLimitDialog::testLimitValue(ProfitOrLossType kind, bool adjust)
{
    return kind == PL_PROFIT ? testEnabledProfValue(adjust) : testEnabledLimitValue(adjust);
}

void CMyLimitDialog::ChangeStateProfit(int)
{
    try {
        // The radio buttons decide which editor takes input. Passing false below leaves the stored
        // values alone, since this runs on price changes and clicks alike.
        m_takeProfitEditor->setEnabled(m_takeProfitOn->isChecked());
        m_stopLossEditor->setEnabled(m_stopLossOn->isChecked());
        testEnabledProfValue(false);
        testEnabledLimitValue(false);
    } catch (...) {
        logThrow("ChangeStateProfit");
    }
}

void CMyLimitDialog::GroupCheckedChanged(QAbstractButton*)
{
    ChangeStateProfit(0);
}

void CMyLimitDialog::ChangePosition(int)
{
    try {
        // Loads the selected position afresh, replacing whatever stands in the editors, and makes
        // it the new base for the press. Without a live position nothing is touched.
        CPositionNlf p;
        if (!GetWorkInstrument(p))
            return;
        SetLimitValue(&p);
        m_pressBase = p;
        testEnabledProfValue(true);
        testEnabledLimitValue(true);
        ChangeQuote(nullptr);
    } catch (...) {
        logThrow("ChangePosition");
    }
}

// Runs for a quote of whichever instrument, since the argument is not looked at: the selected
// position is read again and its current profit shown. The minimum depends on that profit, so both
// hints are checked again as well.
void CMyLimitDialog::ChangeQuote(const CInstrument*)
{
    try {
        CPositionNlf p;
        const CInstrument* instrument = m_session ? GetWorkInstrument(p) : nullptr;
        if (!instrument) {
            m_result->setText(QStringLiteral("***"));
            return;
        }
        const CPositionNlf* live = livePosition(instrument->id());
        const float r = live ? live->profit : p.profit;
        // A result from a price whose feed was lost is no current figure.
        if ((live ? *live : p).profitStale()) {
            m_result->setText(dealing::NotLiveText());
            dealing::pages::SetTextColor(m_result, Qt::black);
        } else {
            m_result->setText(moneyOf(r, r > 0 ? QStringLiteral("+") : QString()));
            dealing::pages::SetTextColor(m_result, m_session->GetColorProfitLoss(r > 0));
        }
        testEnabledProfValue(false);
        testEnabledLimitValue(false);
    } catch (...) {
        logThrow("ChangeQuote");
    }
}

// ---------------------------------------------------------------- the request

void CMyLimitDialog::WorkOperation()
{
    try {
        if (!m_session)
            return;
        // Each check below returns before the dialog's request state changes. A refused press
        // therefore leaves the form idle, and the trader can correct it and press again.
        CPositionNlf p;
        const CInstrument* instrument = GetWorkInstrument(p);
        if (!instrument) {
            // A dialog that showed a position never sends nothing silently.
            if (m_positionGone || m_selected >= 0) {
                if (!m_positionGone)
                    showPositionGone();
                dealing::TellOwnNotice(m_session, this, windowTitle(),
                                       dealing::Text("EXQ004", "This position is no longer open: nothing was sent."));
            }
            return;
        }
        // Comes before GetLimitData, which ignores a failed read and would send 0 for such a
        // field.
        if (refuseUnusableLimits())
            return;
        // A limit the dialog did not show is never removed, nor one changed
        // under the trader's edit replaced unseen.
        if (refuseChangedUnderneath(p))
            return;
        if (dealing::RefuseUnreachable(m_session, this))
            return;
        // Has to be set before SetStateDeal, which registers the request under this instrument's
        // id, and it is what ConfirmWork later compares the answer with.
        m_workInstrument = instrument;
        double takeProfit = 0;
        double stopLoss = 0;
        GetLimitData(p, takeProfit, stopLoss);
        // The editors keep values in range and the server checks the
        // minimum, so the hints do not hold the request back.
        const float rate = float(p.getRate() * std::pow(10.0, p.digits));
        m_session->QuarneChangeOrder(uint8_t(instrument->id()), rate, GetWorkLot(p), takeProfit, stopLoss, 0.0, 0);
        SetStateDeal(DS_WAIT);
    } catch (...) {
        logThrow("WorkOperation");
    }
}

bool CMyLimitDialog::refuseUnusableLimits()
{
    const struct
    {
        QRadioButton* on;
        QRadioButton* off;
        CMyLimitWidget* editor;
        QString field;
    } sides[] = {{m_takeProfitOn, m_takeProfitOff, m_takeProfitEditor, dealing::Text("EX0283", "Take-profit")},
                 {m_stopLossOn, m_stopLossOff, m_stopLossEditor, dealing::Text("EX0285", "Stop-loss")}};
    // Only limits that are switched on are checked, and the first refusal ends the loop, so one
    // press brings at most one notice and the focus can return to the field it named.
    for (const auto& side : sides) {
        if (!side.on->isChecked())
            continue;
        CFocusBack back(side.editor->limitEdit());
        if (back.named(side.editor->refuseUnusable(m_session, this, side.field, side.off->text())))
            return true;
    }
    return false;
}

void CMyLimitDialog::tellLimitRefusal()
{
    // Reached through a queued connection from either editor, and both fields are asked in turn.
    // If both have something to tell, the focus goes to the later one, the stop-loss.
    try {
        // Looked at again before each field's notice: inside the first
        // one's loop the session may stop or the dialog be closed.
        const auto idle = [this] {
            return isVisible() && m_dealState == DS_IDLE && dealing::runningModals().isEmpty();
        };
        // The trader left a field by a click on a button, or for another
        // field: after the notice his keys mend the field it named.
        QWidget* named = nullptr;
        if (idle() && m_takeProfitOn->isChecked() &&
            m_takeProfitEditor->tellRefusal(m_session, this, dealing::Text("EX0283", "Take-profit")))
            named = m_takeProfitEditor->limitEdit();
        if (idle() && m_stopLossOn->isChecked() &&
            m_stopLossEditor->tellRefusal(m_session, this, dealing::Text("EX0285", "Stop-loss")))
            named = m_stopLossEditor->limitEdit();
        if (named && isVisible() && m_dealState == DS_IDLE)
            CFocusBack::backToNamed(named);
    } catch (...) {
        logThrow("tellLimitRefusal");
    }
}

void CMyLimitDialog::CancelOperation()
{
    try {
        // Nothing is out, so the button simply closes the dialog. Setting the idle state again
        // releases the server for the other dialogs.
        if (m_dealState == DS_IDLE) {
            reject();
            SetStateDeal(DS_IDLE);
            return;
        }
        // The change went out: the cancel is only a request, the change may
        // still be made. The dealer's answer ends the wait, or the cancel
        // wait of every dealing dialog does.
        if (m_cancelWait->isActive())
            return;
        if (m_session)
            m_session->setCancelOperation();
        // Disabled until SetStateDeal returns to idle, which enables it again and stops the timer.
        m_cancel->setEnabled(false);
        m_cancelWait->start(dealingTimings().cancelWaitMs);
    } catch (...) {
        logThrow("CancelOperation");
    }
}

// The wait ends here, not the change: it is kept as one whose fate is
// unknown (its late answer is shown as its confirmation), and the trader is
// told so once the timer's signal has returned.
void CMyLimitDialog::cancelWaitRanOut()
{
    try {
        // A request that has already ended must not be recorded as one whose fate is unknown.
        if (m_dealState != DS_WAIT || !m_session)
            return;
        CDealRequests::QuoteUnknown kept;
        // Read before SetStateDeal, which clears m_workInstrument.
        kept.instrumentId = m_workInstrument ? m_workInstrument->id() : -1;
        kept.kind = CDealRequests::UnknownLimit;
        SetStateDeal(DS_IDLE);
        // Recorded after the idle state is set, because SetStateDeal first reports the running
        // request as ended. The trader is told last, when the form is usable again.
        m_session->requests().QuoteFateUnknown(kept);
        m_session->requests().TellQuoteFateUnknownLater(this, CDealRequests::UnknownLimit);
    } catch (...) {
        logThrow("cancelWaitRanOut");
    }
}

// The one place where the request state changes. It keeps the session's record of the request, the
// busy signal to other dialogs, the m_entry state and the locked or open fields in line, so code
// that ends or starts a wait must go through here.
void CMyLimitDialog::SetStateDeal(DealState state)
{
    const DealState was = m_dealState;
    m_dealState = state;
    if (m_session) {
        // A wait without an instrument is not registered but reported as ended, since the record
        // needs an id.
        if (state == DS_WAIT && m_workInstrument)
            m_session->requests().LimitOut(this, m_workInstrument->id());
        else
            m_session->requests().LimitEnded(this);
    }
    if (state == DS_IDLE) {
        if (m_cancelWait)
            m_cancelWait->stop();
        m_workInstrument = nullptr;
        m_waitElement->Stop();
        // The form of a closed position stays locked: only the entry state and the server are
        // released, and the fields are left as showPositionGone set them.
        if (m_positionGone) {
            m_entry.state = CStateNoModalWidget::Free;
            if (m_session)
                m_session->SendFreeServer();
            return;
        }
        m_confirm->setEnabled(true);
        m_confirm->show();
        m_processing->hide();
        // Both editors are enabled here for the moment; ChangeStateProfit below disables the one
        // whose limit is switched off.
        m_takeProfitEditor->setEnabled(true);
        m_stopLossEditor->setEnabled(true);
        m_cancel->setEnabled(true);
        for (QRadioButton* r : {m_takeProfitOff, m_takeProfitOn, m_stopLossOff, m_stopLossOn})
            r->setEnabled(true);
        ChangeStateProfit(0);
        m_entry.state = CStateNoModalWidget::Free;
        // The trader's next keys land where he was before the wait, also
        // after a box that tells how it ended.
        CFocusBack::giveBack(m_focusBeforeWait);
        m_focusBeforeWait.clear();
        if (m_session)
            m_session->SendFreeServer();
    } else if (state == DS_WAIT) {
        // Taken before the fields are disabled and the confirm button is hidden, since either
        // moves the focus. Entering the wait twice keeps the first, true place.
        if (was != DS_WAIT)
            m_focusBeforeWait = focusWidget();
        // Paired with SendFreeServer in the idle branch, which is why a wait must be left only
        // through this method.
        if (m_session)
            m_session->SendBusyServer();
        m_entry.state = CStateNoModalWidget::Busy;
        m_waitElement->Start();
        m_confirm->setEnabled(false);
        m_confirm->hide();
        m_processing->show();
        m_takeProfitEditor->setEnabled(false);
        m_stopLossEditor->setEnabled(false);
        for (QRadioButton* r : {m_takeProfitOff, m_takeProfitOn, m_stopLossOff, m_stopLossOn})
            r->setEnabled(false);
    }
}

// ------------------------------------------------------------ server outcomes

void CMyLimitDialog::ConfirmWork(const CChangePosNlf& change)
{
    try {
        // RejectWork filters by the same two operation codes, so a change here has to be made
        // there too.
        if (change.operation != 145 && change.operation != 177)
            return;
        // Only the answer to this dialog's own request: a limit changed from
        // elsewhere (another terminal, another pair) is no confirmation here.
        if (m_dealState != DS_WAIT || !m_workInstrument || change.instrumentId != m_workInstrument->id())
            return;
        // The confirmation page gets a copy, because refreshing the session's data and the page's
        // own event loop may alter the live list while the page is open.
        CPositionNlf copy;
        const CPositionNlf* live = livePosition(change.instrumentId);
        if (live)
            copy = *live;
        if (m_session)
            m_session->RefreshDataServer();
        // Idle before the page opens: a second answer arriving while the page is shown then fails
        // the DS_WAIT test above and opens no second page.
        SetStateDeal(DS_IDLE);
        CMyConfirmLimitPage page(m_session, live ? &copy : nullptr, change, this);
        dealing::runModal(page);
        // Closes the dialog once the page is dismissed. The hiding that follows drops the session
        // connections.
        accept();
    } catch (...) {
        logThrow("ConfirmWork");
    }
}

void CMyLimitDialog::RejectWork(int code, const QString& text, int operation)
{
    try {
        if ((operation != 145 && operation != 177) || !isVisible())
            return;
        // Comes before the message is built: the return to idle runs both side checks, which
        // rewrite the hints with the current minimum, and limitsBelowMinimum quotes those hints.
        SetStateDeal(DS_IDLE);
        // The server's text may not say which limit it refused nor what it
        // allows: a limit the price has moved past its minimum is named.
        CMyFormMessage form(m_session, FMS_ERROR, code, dealing::ServerText{text + limitsBelowMinimum()}, QString());
        dealing::runModal(form);
    } catch (...) {
        logThrow("RejectWork");
    }
}

void CMyLimitDialog::MessNotWorkingTime(const QString& text, int code)
{
    try {
        // The notice goes to the session's owner as a posted event, and only when this dialog has
        // a request running, so an idle dialog adds no message of its own.
        if (m_dealState == DS_WAIT && m_session && m_session->owner())
            QCoreApplication::postEvent(m_session->owner(),
                                        new events::ErrorEvent(events::NotWorkTime, text, code, -1));
        SetStateDeal(DS_IDLE);
    } catch (...) {
        logThrow("MessNotWorkingTime");
    }
}

void CMyLimitDialog::DisconnectDlS()
{
    try {
        // An idle dialog has lost nothing by the disconnection and stays silent.
        if (m_dealState != DS_WAIT)
            return;
        SetStateDeal(DS_IDLE);
        // After the connection's signal has returned: the reconnection goes
        // on while the box stands.
        dealing::TellConnectionLater(this, [this] {
            dealing::ShowConnectionLost(m_session, nullptr, dealing::ConnectionLostText());
        });
    } catch (...) {
        logThrow("DisconnectDlS");
    }
}

void CMyLimitDialog::CloseSession(int)
{
    try {
        if (m_session)
            m_session->setCancelOperation();
        // Hiding runs hideWidget through hideEvent, which ends a running wait and disconnects the
        // session.
        reject();
        ChangeQuote(nullptr);
    } catch (...) {
        logThrow("CloseSession");
    }
}

void CMyLimitDialog::HelpPressed()
{
    try {
        QString link;
        IDealingServices* module = dealing::Services();
        // Without the module's services a temporary CDealingLinks supplies the address of the
        // rules.
        if (module)
            module->links().GetRulDealing(link);
        else
            dealing::CDealingLinks().GetRulDealing(link);
        OpenBrowser(link);
    } catch (...) {
        logThrow("HelpPressed");
    }
}

// -------------------------------------------------------- showing and hiding

void CMyLimitDialog::connectSession()
{
    // Dropping the old connections first keeps each slot connected once; a doubled connection
    // would run ConfirmWork or RejectWork twice for one answer. The session must not be null here,
    // which ShowDialog checks.
    disconnectSession();
    m_connections.push_back(
        connect(&m_session->connection(), &CConnectSession::DataDisconnect, this, &CMyLimitDialog::DisconnectDlS));
    m_connections.push_back(connect(m_session, &CIdsObject::StopSession, this, &CMyLimitDialog::CloseSession));
    m_connections.push_back(connect(m_session, &CIdsObject::OrderChange, this, &CMyLimitDialog::ConfirmWork));
    m_connections.push_back(connect(m_session, &CIdsObject::ServerReject, this, &CMyLimitDialog::RejectWork));
    m_connections.push_back(connect(m_session, &CIdsObject::NotWorkingTime, this, &CMyLimitDialog::MessNotWorkingTime));
    m_connections.push_back(connect(m_session, &CIdsObject::ChangeIdsQuote, this, &CMyLimitDialog::ChangeQuote));
    m_connections.push_back(connect(m_session, &CIdsObject::RebindInstrument, this, &CMyLimitDialog::FollowList));
}

void CMyLimitDialog::disconnectSession()
{
    // Only the stored session connections are cut. Those of the dialog's own buttons, timer and
    // editors last as long as the dialog.
    for (const QMetaObject::Connection& c : m_connections)
        disconnect(c);
    m_connections.clear();
}

void CMyLimitDialog::ShowDialog()
{
    if (!m_session || m_session->getDataPos().live().empty())
        return;
    // Connected before show, so that the dialog follows the session from the moment it appears. A
    // visible dialog already has its connections and keeps them.
    if (!isVisible())
        connectSession();
    ReshowCaption();
    // The dialog is centred only the first time; later shows leave it where the trader put it. If
    // it cannot be placed relative to the main window, the fixed start position is used.
    if (m_firstShow) {
        m_firstShow = false;
        if (!MoveWidgetToAnotherCenter(this, dealing::MainWindowWidget(), idsDialogStartPosition))
            move(idsDialogStartPosition);
    }
    show();
    ChangeQuote(nullptr);
}

void CMyLimitDialog::hideWidget()
{
    // Hiding during a wait sends the cancel request and frees the form at once, without the cancel
    // wait. The state is reset before the connections are dropped.
    if (m_dealState != DS_IDLE) {
        if (m_session)
            m_session->setCancelOperation();
        SetStateDeal(DS_IDLE);
    }
    disconnectSession();
}

void CMyLimitDialog::hideEvent(QHideEvent* event)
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

void CMyLimitDialog::closeEvent(QCloseEvent* event)
{
    try {
        if (m_dealState != DS_IDLE) {
            // The window's close button does nothing while a request is out; the trader has to use
            // the cancel button, which asks the dealer and starts the wait.
            event->ignore();
            return;
        }
        QDialog::closeEvent(event);
    } catch (...) {
        logThrow("closeEvent");
    }
}

// ------------------------------------------------------------------ placement

void CMyLimitDialog::ReadSerializeData(CXMLWorkData* node)
{
    // The same node name is used for writing below; if the two differed, a saved placement would
    // not be found again.
    dealing::ReadPlacement(this, node, "LIMITWIDGET");
}

void CMyLimitDialog::WriteSerializeData(CXMLWorkData* node)
{
    dealing::WritePlacement(this, node, "LIMITWIDGET");
}

void CMyLimitDialog::customEvent(QEvent* event)
{
    try {
        switch (int(event->type())) {
        case events::RestorePlacement:
            // The cast relies on the sender using a PlaceEvent for this event number, and likewise
            // for SavePlacement.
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
