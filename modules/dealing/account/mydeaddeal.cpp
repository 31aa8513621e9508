/*
 * Builds two notice windows from the session's dead positions and formats the figures for their
 * rows. The constructor makes the widgets, sets the texts and fills the list, while fillList()
 * asks the virtual isMyKind() which records belong, so one routine serves both windows. Showing a
 * window reports the dead numbers to the session, and leaving it sends the parent one closing
 * notice under that window's own event. The free functions in dealing turn a position's raw
 * numbers into signed, rounded or worded text and keep no state.
 */
#include "modules/dealing/account/mydeaddeal.h"

#include "modkit/text/helpers.h"
#include "modules/dealing/account/accountevents.h"
#include "modules/dealing/deal/accounttexts.h"
#include "modules/dealing/deal/confirmpagekit.h"
#include "modules/dealing/deal/formresources.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/model/instrument.h"
#include "modules/dealing/protocol/idsexception.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/widgets/guarded.h"
#include "modules/dealing/wizard/labelaction.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>

#include <cmath>
#include <memory>

bool dealing::IsBought(const CPositionNlf& position)
{
    return roundFloat(double(position.amount) / 10000.0, 1) > 0;
}

// Rounds to tenths of a lot as IsBought() does, so both speak of the same figure: -12345 gives
// -1.2, shown as 12000 units. The second rounding clears the floating-point remainder of the
// multiplication.
QString dealing::AmountText(const CPositionNlf& position)
{
    const double lots = roundFloat(double(position.amount) / 10000.0, 1);
    QString text;
    return GetDecimalValue(text, roundFloat(std::fabs(lots) * 10000.0, 0), 0);
}

// The instrument's number of decimals goes before the one in the record, which serves only when
// the position has no instrument.
QString dealing::ClosedAtPriceText(const CPositionNlf& position)
{
    const int digits = position.instrument ? position.instrument->digits() : position.digits;
    QString price;
    // The dead record's close rate is in points; 0 (or nothing readable)
    // when the dealer did not give it.
    if (std::isfinite(position.closeRate) && position.closeRate > 0) {
        // Points become a price by shifting the decimal point: 12345 points with 4 digits is
        // 1.2345.
        GetDecimalValue(price, position.closeRate / std::pow(10.0, digits), digits);
        return dealing::Text("EXP001", "closed at the price") + QLatin1Char(' ') + price;
    }
    GetDecimalValue(price, position.getRateBySumVal(), digits);
    return dealing::Text("EXP002", "opened at the price") + QLatin1Char(' ') + price;
}

// Only a result above zero gets the plus put before it here; zero and losses stay as the formatter
// wrote them.
QString dealing::ClosedResultText(double result)
{
    QString money;
    GetDecimalValueMoney(money, result, 2, dealing::moneyPosition(), QStringLiteral("$"));
    return result > 0 ? QLatin1Char('+') + money : money;
}

QString dealing::PaybackText(double payback)
{
    QString number;
    GetDecimalValue(number, payback, 2);
    return ConvertToMoneyFormat(number, dealing::moneyPosition(), false, QStringLiteral("$"));
}

// Both values are compared as float. A commission of 5 with a result of -20 or 0 counts as paid
// back; with a result of 3 it does not.
bool dealing::PaybackPaid(const CPositionNlf& position)
{
    return float(position.commission) != 0.0f && float(position.closeResult) <= 0.0f;
}

// initWidgetData() must come first, since the calls after it use the tree, label and buttons it
// creates. The dialog deletes itself once closed, so a pointer to it must not be used after that.
// Without a session the list stays empty and no sound is played.
CMyDeadDeal::CMyDeadDeal(CIdsObject* session, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_notify(parent), m_session(session)
{
    setObjectName(QStringLiteral("CMyDeadDeal"));
    setAttribute(Qt::WA_DeleteOnClose);
    initWidgetData();
    m_tree->setColumnCount(ColumnCount);
    m_tree->setHeaderLabels(QStringList()
                            << QString() << QString() << QString() << QString() << QString() << QString());
    const int widths[ColumnCount] = {80, 80, 230, 60, 50, 90};
    for (int column = 0; column < ColumnCount; ++column)
        m_tree->setColumnWidth(column, widths[column]);
    m_tree->setSortingEnabled(false);
    m_tree->setRootIsDecorated(false);
    m_tree->setAllColumnsShowFocus(true);
    m_tree->header()->setSectionsMovable(false);
    m_tree->header()->setSectionResizeMode(QHeaderView::Fixed);
    m_tree->header()->hide();
    setFixedSize(size());
    languageChange();
    // During construction virtual calls stop at this class, isMyKind() inside fillList() included,
    // so this first list holds executed limits even when a margin call window is being built.
    CMyDeadDeal::createListPosition();
    if (m_session)
        m_session->playSound(3);
}

void CMyDeadDeal::initWidgetData()
{
    dealing::pages::MakeWhite(this);
    setFont(dealing::FormFont(font::elementCode(11), 10));
    m_message = new QLabel(this);
    m_message->setGeometry(10, 15, 580, 42);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignLeft);
    m_tree = new CDeadPositionTree(this);
    m_tree->setGeometry(8, 60, 585, 144);
    m_tree->setFrameShape(QFrame::Box);
    m_tree->setFrameShadow(QFrame::Plain);
    m_report = dealing::pages::MakeReportLink(this, QRect(10, 215, 593, 17));
    m_close = new QPushButton(this);
    m_close->setGeometry(440, 240, 140, 32);
    // Enter closes it, as it closes every other notice, never the report.
    m_close->setDefault(true);
    resize(QSize(600, 290).expandedTo(minimumSizeHint()));
    connect(m_close, &QPushButton::released, this, &CMyDeadDeal::accept);
    connect(m_report, &QPushButton::released, this, &CMyDeadDeal::StartPrint);
}

void CMyDeadDeal::ReshowCaption()
{
    setWindowTitle(dealing::pages::Caption(
        dealing::Text("EX0361", "Trading Platform message: certain limit (s) has (have) been executed.")));
}

void CMyDeadDeal::languageChange()
{
    ReshowCaption();
    m_message->setText(dealing::Text("EX0362", "The following order (s) has (have) been executed:"));
    m_report->setText(dealing::Text("EX0371", "For details see Transactions Report"));
    m_close->setText(dealing::Text("EX0372", "Close window"));
}

// The virtual call lets a derived window put its own texts back when the language changes.
void CMyDeadDeal::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        dealing::Guarded("CMyDeadDeal::languageChange", [this] { languageChange(); });
    QDialog::changeEvent(event);
}

// Goes through the virtual createListPosition(), so each window rebuilds its own kind; the old
// rows are cleared first, so repeated calls do not double them.
void CMyDeadDeal::InitData()
{
    dealing::Guarded("CMyDeadDeal::InitData", [this] { createListPosition(); });
}

bool CMyDeadDeal::isMyKind(const CPositionNlf& position) const
{
    return position.closedByTakeProfit != 0 || position.closedByStopLoss != 0;
}

// A position without an instrument has no row (logged); the others are listed.
void CMyDeadDeal::fillList()
{
    m_tree->clear();
    if (!m_session)
        return;
    for (const CPositionNlf& position : m_session->getDataPos().dead()) {
        // A dead number of 0 marks a record that is neither listed here nor reported in
        // showEvent().
        if (position.deadNumber == 0 || !isMyKind(position))
            continue;
        try {
            // Both rows are built before either enters the tree. If the payback row throws, the
            // finished position row is freed with its pointer and no half entry is left behind.
            auto row = std::make_unique<COneDeadPosition>(m_session, position);
            std::unique_ptr<CRetComission> payback;
            if (dealing::PaybackPaid(position))
                payback = std::make_unique<CRetComission>(m_session, position);
            // The tree owns the rows from here on. With sorting off, the payback row stays
            // directly below its position.
            m_tree->addTopLevelItem(row.release());
            if (payback)
                m_tree->addTopLevelItem(payback.release());
        } catch (const QFormException& error) {
            dealproto::LogMessage(QString::fromStdString(error.what()));
        }
    }
    // Widths are fitted only after the rows are in, since they depend on the contents.
    for (int column = 0; column < ColumnCount; ++column)
        m_tree->resizeColumnToContents(column);
}

// The width of 80 lasts only when there is no session; otherwise fillList() fits the columns
// again.
void CMyDeadDeal::createListPosition()
{
    for (int column = 0; column < ColumnCount; ++column)
        m_tree->setColumnWidth(column, 80);
    fillList();
}

void CMyDeadDeal::SendMessageForClose()
{
    dealing::SendClosingNotice(m_notify, events::DeadDealClosed);
}

// Every way out (button, Escape, frame, report link) tells the window once.
void CMyDeadDeal::accept()
{
    // The flag is set before the notice goes out, so a second accept() or reject(), even one
    // arriving during the sending, finds it set and sends nothing. reject() shares the same flag.
    if (!m_closing) {
        m_closing = true;
        dealing::Guarded("CMyDeadDeal::accept", [this] { SendMessageForClose(); });
    }
    QDialog::accept();
}

void CMyDeadDeal::reject()
{
    if (!m_closing) {
        m_closing = true;
        dealing::Guarded("CMyDeadDeal::reject", [this] { SendMessageForClose(); });
    }
    QDialog::reject();
}

// Closing by the frame counts as accepting. accept() hides the dialog first, so Qt's own handler
// then finds it hidden and lets the close go through without calling reject().
void CMyDeadDeal::closeEvent(QCloseEvent* event)
{
    accept();
    QDialog::closeEvent(event);
}

// Shown: the server learns that every closed position was seen.
void CMyDeadDeal::showEvent(QShowEvent* event)
{
    dealing::Guarded("CMyDeadDeal::showEvent", [&] {
        // Spontaneous show events come from the window system, for example on restoring a
        // minimised window, and must not report the positions again.
        if (event->spontaneous() || !m_session)
            return;
        // There is no isMyKind() test here: the numbers of both kinds are reported, whichever
        // window is shown.
        for (const CPositionNlf& position : m_session->getDataPos().dead())
            if (position.deadNumber != 0)
                m_session->CloseDeadPosition(position.deadNumber);
    });
    QDialog::showEvent(event);
}

// The report is requested before the window closes, and closing through accept() sends the parent
// its usual notice.
void CMyDeadDeal::StartPrint()
{
    dealing::Guarded("CMyDeadDeal::StartPrint", [this] { dealing::pages::PostReportRequest(m_session); });
    accept();
}

// The base constructor has already run with its own texts and its own isMyKind(). Both steps are
// repeated here, where the overrides apply, and fillList() clears the rows of the other kind
// first.
CMyDeadDealMarginCall::CMyDeadDealMarginCall(CIdsObject* session, QWidget* parent) : CMyDeadDeal(session, parent)
{
    setObjectName(QStringLiteral("CMyDeadDealMarginCall"));
    languageChange();
    fillList();
}

// Replaces the base texts entirely. The title is set directly because ReshowCaption() is not
// virtual and carries the caption for executed limits.
void CMyDeadDealMarginCall::languageChange()
{
    setWindowTitle(dealing::Text("EX0373", "Total losses have exceeded the size of the account."));
    messageLabel()->setText(
        dealing::Text("EX0374", "Total losses on all open positions have exceeded the size of the account!") +
        QLatin1Char(' ') + dealing::Text("EX0375", "All trades were closed automatically. Profit and losses fixed."));
    reportLink()->setText(dealing::Text("EX0383", "For details see Transactions Report"));
    closeButton()->setText(dealing::Text("EX0384", "Close window"));
}

void CMyDeadDealMarginCall::createListPosition()
{
    fillList();
}

// A separate event lets the parent tell which of the two windows has closed.
void CMyDeadDealMarginCall::SendMessageForClose()
{
    dealing::SendClosingNotice(m_notify, events::MarginCallClosed);
}

// The exact opposite of the base test, so a record with a dead number belongs to one window and
// never to both.
bool CMyDeadDealMarginCall::isMyKind(const CPositionNlf& position) const
{
    return position.closedByTakeProfit == 0 && position.closedByStopLoss == 0;
}
