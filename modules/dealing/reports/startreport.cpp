/*
 * A dialog that asks for a statement over a chosen period and waits for it. StartReport turns the
 * radio buttons and date fields into two day numbers, hands them to the session and enters swWait;
 * a finished statement, a refusal, Cancel or hiding the dialog brings it back to swIdle. SetState
 * makes each of these changes, so the controls, the wait picture, m_entry and the session's busy
 * mark stay in step. The session's signals are connected from ShowDialog until the dialog is
 * hidden, and an answer arriving outside that time does not reach it. The period worked out for a
 * request stays in m_kind, m_first and m_last for the later description.
 */
#include "modules/dealing/reports/startreport.h"

#include "modkit/gui/skinterminaldata.h"
#include "modkit/text/helpers.h"
#include "modkit/ui/desktophelpers.h"
#include "modules/dealing/deal/basedealparam.h"
#include "modules/dealing/deal/confirmpagekit.h"
#include "modules/dealing/deal/dealerline.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/deal/formresources.h"
#include "modules/dealing/deal/waitelement.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/idsmodule.h"
#include "modules/dealing/modalseam.h"
#include "modules/dealing/texts/links.h"
#include "modules/dealing/session/dealingwindow.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/widgets/guarded.h"
#include "modules/dealing/wizard/labelaction.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QDateEdit>
#include <QDateTime>
#include <QGroupBox>
#include <QHideEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>

#include <ctime>

namespace {
constexpr int SkinChanged = 64020;

// A static inside the function is built on first use, so a call made during start-up of another
// file already finds it. While it holds no function, today() reads the system clock.
std::function<QDate()>& todaySource()
{
    static std::function<QDate()> source;
    return source;
}

// Seconds of the process's own zone (no daylight saving), as day numbers.
double dayNumber(const QDate& day, int hour, int minute, int second)
{
    // struct tm counts years from 1900 and months from 0: 5 March 2024 is stored as year 124,
    // month 2, day 5.
    struct tm parts = {};
    parts.tm_year = day.year() - 1900;
    parts.tm_mon = day.month() - 1;
    parts.tm_mday = day.day();
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    // Zero makes mktime read the time as standard time even in summer. In a zone with daylight
    // saving, midnight of a July day is then the moment local clocks show 01:00.
    parts.tm_isdst = 0;
    return UnixToDateTime(long(mktime(&parts)));
}

const dealing::CDealingLinks& links()
{
    // Static because the function returns a reference, which must outlive the call when no module
    // exists.
    static const dealing::CDealingLinks builtIn;
    CIdsModule* module = CIdsModule::instance();
    return module ? module->links() : builtIn;
}
} // namespace

// One source serves all dialogs of the process; passing an empty function brings the system date
// back.
void CStartReport::setTodaySource(std::function<QDate()> source)
{
    todaySource() = std::move(source);
}

QDate CStartReport::today()
{
    return todaySource() ? todaySource()() : QDate::currentDate();
}

// The order matters: initWidgetData makes the widgets the later calls write to, and SetState uses
// m_wait, so it comes last. With a session given, that first SetState already reports it free.
CStartReport::CStartReport(CIdsObject* session, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_session(session)
{
    setObjectName(QStringLiteral("CStartReport"));
    m_entry.state = CStateNoModalWidget::Free;
    m_entry.widget = this;
    initWidgetData();
    ApplySkinData();
    m_wait = new CWaitElement(this, m_waiting, 200);
    // Equal minimum and maximum freeze the size initWidgetData chose; the widgets have fixed
    // coordinates and no layout would move them.
    setMinimumSize(size());
    setMaximumSize(size());
    languageChange();
    const QDate now = today();
    m_to->setDate(now);
    m_from->setDate(now.addDays(-1));
    // Setting a radio button from code emits no released signal, so the date fields are brought in
    // line with the default period by hand.
    TimeGroupReleased(nullptr);
    SetState(swIdle);
}

CStartReport::~CStartReport()
{
    disconnectSession();
}

void CStartReport::initWidgetData()
{
    dealing::pages::MakeWhite(this);
    const QFont text = dealing::FormFont(font::elementCode(10), 10);
    const QFont heading = dealing::FormFont(font::elementCode(12), 10);
    const QFont dates = dealing::FormFont(font::elementCode(8), 9);
    setFont(text);

    m_heading = new QLabel(this);
    m_heading->setGeometry(10, 10, 230, 20);
    m_heading->setFont(heading);
    m_periodBox = new QGroupBox(this);
    m_periodBox->setFlat(true);
    m_periodBox->setStyleSheet(QStringLiteral("QGroupBox { border: 0; }"));
    m_periodBox->setGeometry(10, 32, 240, 112);
    m_periodGroup = new QButtonGroup(this);
    // The kind serves as array index, button id and row number. Kind 3 sits at y = 2 + 3 * 22 =
    // 68, and a kind 4 ends at 2 + 88 + 20 = 110, just inside the box height of 112; a further row
    // needs a higher box.
    for (int kind = pkToday; kind <= pkChosen; ++kind) {
        m_period[kind] = new QRadioButton(m_periodBox);
        m_period[kind]->setGeometry(4, 2 + kind * 22, 230, 20);
        m_periodGroup->addButton(m_period[kind], kind);
    }
    m_period[pkTwoDays]->setChecked(true);
    m_from = new QDateEdit(this);
    m_from->setGeometry(30, 148, 100, 22);
    m_from->setFont(dates);
    m_from->setCalendarPopup(true);
    m_toLabel = new QLabel(this);
    m_toLabel->setGeometry(134, 148, 26, 22);
    m_toLabel->setAlignment(Qt::AlignCenter);
    m_to = new QDateEdit(this);
    m_to->setGeometry(162, 148, 100, 22);
    m_to->setFont(dates);
    m_to->setCalendarPopup(true);
    m_note = new QLabel(this);
    m_note->setGeometry(10, 180, 467, 36);
    m_note->setWordWrap(true);

    m_sortHeading = new QLabel(this);
    m_sortHeading->setGeometry(280, 10, 197, 20);
    m_sortHeading->setFont(heading);
    m_sortBox = new QGroupBox(this);
    m_sortBox->setGeometry(280, 32, 197, 64);
    m_sortGroup = new QButtonGroup(this);
    m_byCurrency = new QRadioButton(m_sortBox);
    m_byCurrency->setGeometry(8, 8, 180, 20);
    m_byTime = new QRadioButton(m_sortBox);
    m_byTime->setGeometry(8, 34, 180, 20);
    // The ids match the values GetSortOrder returns, 1 for currency and 0 for time.
    m_sortGroup->addButton(m_byCurrency, 1);
    m_sortGroup->addButton(m_byTime, 0);
    m_byTime->setChecked(true);

    m_help = dealing::pages::MakeReportLink(this, QRect(10, 224, 300, 18));
    m_help->setCursor(Qt::PointingHandCursor);
    m_waiting = new QLabel(this);
    m_waiting->setGeometry(10, 262, 32, 32);
    m_cancel = new QPushButton(this);
    m_cancel->setGeometry(187, 262, 140, 32);
    m_cancel->setFocusPolicy(Qt::TabFocus);
    m_build = new QPushButton(this);
    m_build->setGeometry(337, 262, 140, 32);
    m_build->setDefault(true);
    m_build->setFocusPolicy(Qt::TabFocus);
    resize(QSize(487, 308).expandedTo(minimumSizeHint()));

    QWidget* order[] = {m_build,     m_cancel, m_period[0], m_period[1],  m_period[2], m_period[3],
                        m_period[4], m_from,   m_to,        m_byCurrency, m_byTime};
    // setTabOrder links two neighbours at a time, so the loop starts at the second entry and pairs
    // it with the one before.
    for (size_t i = 1; i < sizeof(order) / sizeof(order[0]); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(m_build, &QPushButton::clicked, this, &CStartReport::StartReport);
    connect(m_cancel, &QPushButton::clicked, this, &CStartReport::CancelReport);
    connect(m_help, &QPushButton::released, this, &CStartReport::HelpReportPressed);
    connect(m_periodGroup, QOverload<QAbstractButton*>::of(&QButtonGroup::buttonReleased), this,
            &CStartReport::TimeGroupReleased);
}

void CStartReport::ReshowCaption()
{
    setWindowTitle(dealing::pages::Caption(dealing::Text("EX0292", "Transaction report")));
}

void CStartReport::ApplySkinData()
{
    CIdsModule* module = CIdsModule::instance();
    const CSkinTerminalData* skin = module ? module->skin() : nullptr;
    QPixmap icon;
    if (skin)
        skin->getIconForType(icon, SE_MENU_REPORT);
    else
        CSkinTerminalData::findPixmapInResource(icon, SE_MENU_REPORT);
    // When no picture was found the window keeps the icon it had.
    if (!icon.isNull())
        setWindowIcon(QIcon(icon));
}

// Replaces texts only, so it can run at any moment, also during a wait, without touching the
// choice or the state.
void CStartReport::languageChange()
{
    ReshowCaption();
    m_heading->setText(dealing::Text("EX0293", "Build report for"));
    m_period[pkToday]->setText(dealing::Text("EX0294", "today"));
    m_period[pkTwoDays]->setText(dealing::Text("EX0295", "last two days"));
    m_period[pkWeek]->setText(dealing::Text("EX0296", "this week"));
    m_period[pkMonth]->setText(dealing::Text("EX0297", "this month"));
    m_period[pkChosen]->setText(dealing::Text("EX0298", "starting from"));
    m_toLabel->setText(dealing::Text("EX0299", "to"));
    m_note->setText(dealing::Text("EX0300", "The trading day starts at 21:00 Greenwich Meridian Time (GMT)"));
    m_sortHeading->setText(dealing::Text("EX0301", "Sort by"));
    m_byCurrency->setText(dealing::Text("EX0302", "currency"));
    m_byTime->setText(dealing::Text("EX0303", "transaction time"));
    m_help->setText(dealing::Text("EX0306", "Contact Client Support"));
    m_cancel->setText(dealing::Text("EX0305", "Cancel"));
    m_build->setText(dealing::Text("EX0304", "Build report"));
}

void CStartReport::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        dealing::Guarded("CStartReport::languageChange", [this] { languageChange(); });
    QDialog::changeEvent(event);
}

// Drops the old connections first: ShowDialog may be called while the dialog is already shown, and
// a doubled connection would run each handler twice per signal.
void CStartReport::connectSession()
{
    disconnectSession();
    if (!m_session)
        return;
    m_connections.push_back(connect(m_session, &CIdsObject::authorizationOk, this, &CStartReport::ReInitDeal));
    m_connections.push_back(connect(m_session, &CIdsObject::ReportCatch, this, &CStartReport::SreportCatch));
    m_connections.push_back(connect(m_session, &CIdsObject::ServerReject, this, &CStartReport::ReportReject));
}

void CStartReport::disconnectSession()
{
    // Uses the stored handles, so other connections between the session and this dialog would be
    // left alone.
    for (const QMetaObject::Connection& connection : m_connections)
        disconnect(connection);
    m_connections.clear();
}

void CStartReport::ShowDialog()
{
    connectSession();
    ReshowCaption();
    // Placed only on the first show; later shows leave the dialog where the user last had it.
    if (m_firstShow) {
        m_firstShow = false;
        if (QWidget* main = dealing::MainWindowWidget())
            MoveWidgetToAnotherCenter(this, main, idsDialogStartPosition);
        else
            move(idsDialogStartPosition);
    }
    setVisible(true);
}

// Cancel is deliberately absent from the controls switched here, since it must stay usable to stop
// a wait. The session is told on every call, even if the state does not change.
void CStartReport::SetState(StateWork state)
{
    m_state = state;
    m_entry.state = state == swWait ? CStateNoModalWidget::Busy : CStateNoModalWidget::Free;
    const bool idle = state == swIdle;
    m_periodBox->setEnabled(idle);
    m_sortBox->setEnabled(idle);
    m_build->setEnabled(idle);
    if (idle)
        m_wait->Stop();
    else
        m_wait->Start();
    if (m_session) {
        if (idle)
            m_session->SendFreeServer();
        else
            m_session->SendBusyServer();
    }
}

int CStartReport::GetTypeReport() const
{
    for (int kind = pkToday; kind <= pkChosen; ++kind)
        if (m_period[kind]->isChecked())
            return kind;
    return pkToday;
}

int CStartReport::GetSortOrder() const
{
    return m_byCurrency->isChecked() ? 1 : 0;
}

// Only the chosen period depends on typed dates; the others are derived from today. With today 10
// May, 3 to 10 May passes, a single day passes too, while 3 to 11 May or 9 to 8 May is refused.
bool CStartReport::IsDataShowCorrect() const
{
    if (GetTypeReport() != pkChosen)
        return true;
    const QDate now = today();
    const QDate from = m_from->date();
    const QDate to = m_to->date();
    return from <= to && from <= now && to <= now;
}

// Besides the two results this stores the kind and both days, which getNameTypeSortDateOperation
// reads later; the description therefore follows the period last computed here, not the period
// buttons as they stand.
void CStartReport::GetDateForPascal(double& from, double& to)
{
    const QDate now = today();
    m_kind = GetTypeReport();
    m_last = now;
    switch (m_kind) {
    case pkTwoDays:
        m_first = now.addDays(-1);
        break;
    case pkWeek:
        // dayOfWeek runs from 1 for Monday to 7 for Sunday, so the week starts on Monday: on a
        // Wednesday 1 - 3 goes back two days, on a Sunday six, on a Monday none.
        m_first = now.addDays(1 - now.dayOfWeek());
        break;
    case pkMonth:
        m_first = QDate(now.year(), now.month(), 1);
        break;
    case pkChosen:
        m_first = m_from->date();
        m_last = m_to->date();
        break;
    default:
        m_first = now;
        break;
    }
    // The range runs from the first second of the first day to the last second of the last, so
    // both end days count in full and a one-day period is not empty.
    from = dayNumber(m_first, 0, 0, 0);
    to = dayNumber(m_last, 23, 59, 59);
}

void CStartReport::getNameTypeSortDateOperation(QString& period, QString& second, QString& sort, QString& dates) const
{
    switch (m_kind) {
    case pkTwoDays:
        period = dealing::Text("EX0295", "last two days");
        break;
    case pkWeek:
        period = dealing::Text("EX0296", "this week");
        break;
    case pkMonth:
        period = dealing::Text("EX0297", "this month");
        break;
    case pkChosen:
        period = dealing::Text("EX0319", "For the period");
        break;
    default:
        period = dealing::Text("EX0294", "today");
        break;
    }
    second = dealing::Text("QF0180", "QF0180");
    sort = GetSortOrder() ? dealing::Text("EX0302", "currency") : dealing::Text("EX0303", "transaction time");
    // Until GetDateForPascal has run, m_first is an invalid date and the text stays empty.
    dates.clear();
    if (!m_first.isValid())
        return;
    QString to;
    // Day, month, year with leading zeros, as in 03/05/2024; the blanks around the joining word
    // come from the two formats.
    dates = QString::asprintf("%02d/%02d/%04d ", m_first.day(), m_first.month(), m_first.year()) +
        ToUnicodeHtlStr(dealing::Text("EX0314", "to"), to) +
        QString::asprintf(" %02d/%02d/%04d", m_last.day(), m_last.month(), m_last.year());
}

// Each check returns before anything is sent or the state changes. ReInitDeal also comes through
// here, so a repeated request passes the same checks.
void CStartReport::StartReport()
{
    dealing::Guarded("CStartReport::StartReport", [this] {
        if (!m_session)
            return;
        if (!IsDataShowCorrect()) {
            QMessageBox box(QMessageBox::Warning, dealing::Text("EX0386", "Error"),
                            dealing::Text("EX0451", "Wrong parameters!"), QMessageBox::Ok, this);
            dealing::runModal(box);
            return;
        }
        // Handed to a connection that is down, the request would be replaced
        // by the next login and the dialog would wait for nothing.
        if (dealing::RefuseUnreachable(m_session, this))
            return;
        double from = 0, to = 0;
        GetDateForPascal(from, to);
        // Remembered so that ReportReject can tell a refusal of this request from one of another:
        // protocol 1 gives 157, protocol 2 gives 200.
        m_sentType = m_session->dataProtocol() < 2 ? 157 : 200;
        m_session->MakeReport(from, to, static_cast<unsigned char>(GetTypeOperation()),
                              static_cast<unsigned char>(GetSortOrder()));
        SetState(swWait);
    });
}

// Works in two steps: during a wait it only stops the request and leaves the dialog open for
// another try; when idle it closes the dialog. SreportCatch relies on the second meaning.
void CStartReport::CancelReport()
{
    dealing::Guarded("CStartReport::CancelReport", [this] {
        if (m_state == swWait) {
            SetState(swIdle);
            if (m_session)
                m_session->setCancelOperation();
            return;
        }
        SetState(swIdle);
        reject();
    });
}

// The statement is complete: the dealing window shows it, the request ends.
void CStartReport::SreportCatch(int kind)
{
    dealing::Guarded("CStartReport::SreportCatch", [&] {
        // Takes no input while the dealing window shows the statement.
        setEnabled(false);
        IDealingWindow* window = m_session ? dealing::WindowOf(m_session->owner()) : nullptr;
        if (window)
            window->ShowReportMessage(kind);
        setEnabled(true);
        // Must come before CancelReport, which in swWait would cancel the request and leave the
        // dialog open instead of closing it.
        SetState(swIdle);
        CancelReport();
    });
}

// Only a refusal of the request this dialog sent (157 or, with protocol
// word 2, 200) ends its wait.
void CStartReport::ReportReject(int code, const QString& text, int packetType)
{
    dealing::Guarded("CStartReport::ReportReject", [&] {
        // Zero means nothing was sent yet; 157 is then assumed.
        const int sent = m_sentType ? m_sentType : 157;
        if (packetType != sent || !isVisible())
            return;
        // The wait ends before the modal form opens, so the session is not held busy while the
        // user reads the message.
        SetState(swIdle);
        CMyFormMessage form(m_session, FMS_ERROR, code, dealing::ServerText{text}, QString(), nullptr);
        dealing::runModal(form);
    });
}

// Logged in again while waiting: the request goes out on the new connection.
void CStartReport::ReInitDeal()
{
    // Going through StartReport works the dates out afresh, so after midnight "today" means the
    // new day.
    dealing::Guarded("CStartReport::ReInitDeal", [this] {
        if (m_state == swWait)
            StartReport();
    });
}

// Reads the radio button itself and ignores the argument, which is why the constructor can pass a
// null pointer.
void CStartReport::TimeGroupReleased(QAbstractButton*)
{
    const bool chosen = m_period[pkChosen]->isChecked();
    m_from->setEnabled(chosen);
    m_to->setEnabled(chosen);
}

void CStartReport::HelpReportPressed()
{
    dealing::Guarded("CStartReport::HelpReportPressed", [] {
        QString address;
        dealing::OpenAddress(links().GetSiteSupport(address));
    });
}

// Cancels a request still under way before the connections go, so no wait outlives the visible
// dialog. The next ShowDialog connects again.
void CStartReport::hideWidget()
{
    if (m_state != swIdle) {
        if (m_session)
            m_session->setCancelOperation();
        SetState(swIdle);
    }
    disconnectSession();
}

void CStartReport::hideEvent(QHideEvent* event)
{
    dealing::Guarded("CStartReport::hideEvent", [this] {
        // Minimizing also brings a hide event, but the dialog then still counts as visible; a
        // running request goes on in that case.
        if (!isVisible() && !isMinimized())
            hideWidget();
    });
    QDialog::hideEvent(event);
}

// A statement on its way keeps the window open; Cancel stops it first.
void CStartReport::closeEvent(QCloseEvent* event)
{
    if (m_state != swIdle) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void CStartReport::ReadSerializeData(CXMLWorkData* node)
{
    // The key must stay the same as in WriteSerializeData, or a saved placement is no longer
    // found.
    dealing::ReadPlacement(this, node, "STARTREPWIDGET");
}

void CStartReport::WriteSerializeData(CXMLWorkData* node)
{
    dealing::WritePlacement(this, node, "STARTREPWIDGET");
}

void CStartReport::customEvent(QEvent* event)
{
    dealing::Guarded("CStartReport::customEvent", [&] {
        // The type decides the cast: only the two placement events are read as PlaceEvent, so a
        // new case must not touch node unless its event is of that class. Other types are ignored.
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
    });
}
