#include "modules/dealing/deal/dealrequests.h"

#include "modkit/text/helpers.h"
#include "modules/dealing/deal/accounttexts.h"
#include "modules/dealing/deal/confirmpagekit.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/modalseam.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/session/idsobject.h"

#include "modules/dealing/deal/baseclosedeal.h"
#include "modules/dealing/deal/basedeal.h"
#include "modules/dealing/deal/wizarddlg.h"

#include "modules/dealing/deal/confirmclosepage.h"
#include "modules/dealing/deal/confirmdealpage.h"
#include "modules/dealing/deal/confirmlimitpage.h"
#include "modules/dealing/deal/limitdialog.h"
#include "modules/dealing/deal/offerclock.h"
#include "modules/dealing/wizard/wizardstepfive.h"

#include <QIcon>
#include <QMessageBox>
#include <QPushButton>

#include <QApplication>
#include <QLocale>
#include <QMetaObject>
#include <QWidget>

#include <algorithm>
#include <cstddef>

namespace {
// Lines of deals a notice shows; the rest are counted.
const int BookedLinesShown = 20;

bool isQuoteOperation(int operation, CDealRequests::QuoteKind kind)
{
    switch (operation) {
    case 144:
    case 176:
        return true;
    case 142:
    case 143:
    case 146:
    case 174:
    case 175:
        return kind == CDealRequests::QuoteDeal;
    default:
        return false;
    }
}
} // namespace

CDealRequests::CDealRequests(CIdsObject* session) : QObject(nullptr), m_session(session)
{
    // Connected when the session is made, before any dialog: the question
    // whether a change is foreign is answered while the request it may
    // answer is still out.
    connect(m_session, &CIdsObject::PositionChange, this, &CDealRequests::positionChange);
    connect(m_session, &CIdsObject::OrderChange, this, &CDealRequests::orderChange);
    // A request lives as long as its login.
    connect(m_session, &CIdsObject::StopSession, this, &CDealRequests::forgetQuoteUnknowns);
    connect(m_session, &CIdsObject::DealerServerIsConnect, this, &CDealRequests::dealerLoggedIn);
}

CDealRequests::~CDealRequests() = default;

bool CDealRequests::AnswersInstant(const CChangePosNlf& change, const deal_data::CDealData& deal)
{
    return deal.requestId() != 0 && change.requestId == deal.requestId() &&
        change.instrumentId == deal.instrumentId() && (change.amount > 0) == (deal.amount > 0) &&
        change.amount != 0;
}

void CDealRequests::InstantOut(const deal_data::CDealData& deal)
{
    if (deal.requestId() == 0)
        return;
    InstantEnded(deal.requestId());
    Unknown out;
    out.deal = deal;
    out.before = positionOn(deal.instrumentId());
    out.dealerLogin = m_dealerLogins;
    m_out.push_back(out);
}

void CDealRequests::InstantEnded(int requestId)
{
    m_out.erase(std::remove_if(m_out.begin(), m_out.end(),
                               [requestId](const Unknown& u) { return u.deal.requestId() == requestId; }),
                m_out.end());
}

void CDealRequests::InstantFateUnknown(const deal_data::CDealData& deal, int operation)
{
    // Only a request of this login that is still out: one forgotten with
    // its login is no longer this window's to wait for.
    const auto out = std::find_if(m_out.begin(), m_out.end(),
                                  [&deal](const Unknown& u) { return u.deal.requestId() == deal.requestId(); });
    if (deal.requestId() == 0 || out == m_out.end())
        return;
    Unknown unknown = *out;
    unknown.deal = deal;
    unknown.operation = operation;
    InstantEnded(deal.requestId());
    if (FateUnknown(deal.requestId()))
        return;
    m_unknown.append(unknown);
}

bool CDealRequests::FateUnknownOn(int instrumentId) const
{
    for (const Unknown& u : m_unknown)
        if (u.deal.instrumentId() == instrumentId)
            return true;
    return false;
}

bool CDealRequests::FateUnknown(int requestId) const
{
    for (const Unknown& u : m_unknown)
        if (requestId != 0 && u.deal.requestId() == requestId)
            return true;
    return false;
}

bool CDealRequests::TakeUnknown(const CChangePosNlf& change, Unknown& out)
{
    for (int i = 0; i < m_unknown.size(); ++i) {
        if (AnswersInstant(change, m_unknown[i].deal)) {
            out = m_unknown.takeAt(i);
            return true;
        }
    }
    return false;
}

bool CDealRequests::TakeUnknown(int requestId, Unknown& out)
{
    for (int i = 0; i < m_unknown.size(); ++i) {
        if (requestId != 0 && m_unknown[i].deal.requestId() == requestId) {
            out = m_unknown.takeAt(i);
            return true;
        }
    }
    return false;
}

void CDealRequests::QuoteOut(const QObject* dialog, int instrumentId, QuoteKind kind)
{
    if (!dialog)
        return;
    for (QuoteRequest& q : m_quotes) {
        if (q.dialog == dialog) {
            q.instrumentId = instrumentId;
            q.kind = kind;
            return;
        }
    }
    m_quotes.push_back(QuoteRequest{QPointer<QObject>(const_cast<QObject*>(dialog)), instrumentId, kind});
}

void CDealRequests::QuoteEnded(const QObject* dialog)
{
    m_quotes.erase(std::remove_if(m_quotes.begin(), m_quotes.end(),
                                  [dialog](const QuoteRequest& q) { return !q.dialog || q.dialog == dialog; }),
                   m_quotes.end());
}

bool CDealRequests::QuoteIsOut(const QObject* dialog) const
{
    return dialog && std::any_of(m_quotes.begin(), m_quotes.end(),
                                 [dialog](const QuoteRequest& q) { return q.dialog == dialog; });
}

bool CDealRequests::IsQuoteExecution(const CChangePosNlf& change, QuoteKind kind)
{
    // The practice dealer answers request-quote deals with instant results
    // that name no request; one that names a request answers an instant one.
    return isQuoteOperation(change.operation, kind) || (change.instantMarker == 1 && change.requestId <= 0);
}

bool CDealRequests::AnswersQuote(const QObject* dialog, const CChangePosNlf& change) const
{
    if (!dialog)
        return false;
    for (const QuoteRequest& q : m_quotes)
        if (q.dialog == dialog)
            return q.instrumentId == change.instrumentId && IsQuoteExecution(change, q.kind);
    return false;
}

bool CDealRequests::AnswersAny(const CChangePosNlf& change) const
{
    for (const Unknown& out : m_out)
        if (AnswersInstant(change, out.deal))
            return true;
    for (const Unknown& unknown : m_unknown)
        if (AnswersInstant(change, unknown.deal))
            return true;
    for (const QuoteRequest& q : m_quotes)
        if (q.dialog && AnswersQuote(q.dialog, change))
            return true;
    return false;
}

bool CDealRequests::dealingDialogShown() const
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && (qobject_cast<BaseDeal*>(w) || qobject_cast<BaseCloseDeal*>(w) ||
                               qobject_cast<CMyWizardDlg*>(w)))
            return true;
    return false;
}

void CDealRequests::SetNoticeParent(QWidget* parent)
{
    m_noticeParent = parent;
}

// Only deal executions are told: an instant result of a request (the
// dealer's own executions, a limit reached, name none), or the execution of
// a request-quote deal; and only while a dealing dialog stands, where it
// could be taken for the trader's own. The rows and the balance follow the
// dealer's lists as for every change, and the position table shows them.
void CDealRequests::positionChange(const CChangePosNlf& change)
{
    try {
        if (takeLateQuote(change, false))
            return;
        if (change.instrumentId == 0 && change.amount == 0)
            return;
        // The dealer's resend of an execution already shown or told moves
        // nothing and is not told again.
        if (AlreadyShown(change))
            return;
        // Any other deal on the pair moves its position: the lists cannot
        // tell whether an unknown request on it was booked.
        for (std::vector<Unknown>::iterator out = m_out.begin(); out != m_out.end(); ++out)
            if (out->deal.instrumentId() == change.instrumentId && !AnswersInstant(change, out->deal))
                out->disturbed = true;
        for (Unknown& unknown : m_unknown)
            if (unknown.deal.instrumentId() == change.instrumentId && !AnswersInstant(change, unknown.deal))
                unknown.disturbed = true;
        const bool dealExecution = isQuoteOperation(change.operation, QuoteDeal) || change.instantMarker == 1;
        if (!dealExecution || AnswersAny(change))
            return;
        if (change.requestId > 0)
            NoteShown(change);
        if (!m_noticeParent)
            return;
        if (change.instantMarker == 1 && change.requestId == 0 && !isQuoteOperation(change.operation, QuoteDeal))
            return;
        if (!dealingDialogShown())
            return;
        // One line per deal, and only as many as a box can show: a dealer
        // that floods executions costs one count each beyond them.
        QString line;
        const CInstrument* instrument = dealing::pages::ListedInstrument(m_session, change.instrumentId);
        if (instrument && m_booked.size() < BookedLinesShown)
            createOpertionStr(line, instrument, dealing::pages::PositionOfChange(change),
                              dealing::Text("EX0248", "BUY"), dealing::Text("EX0249", "SELL"),
                              dealing::Text("EX0250", "vs."), dealing::Text("EX0251", "at the price"));
        if (line.isEmpty())
            ++m_bookedMore;
        else
            m_booked << line;
        if (m_tellQueued)
            return;
        m_tellQueued = true;
        // Never inside the signal: the session goes on after it (the
        // acknowledgement, the next records), and the box runs its own loop.
        QMetaObject::invokeMethod(this, &CDealRequests::tellBooked, Qt::QueuedConnection);
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CDealRequests::positionChange>"), 0);
    }
}

// Deals that arrive while the notice stands wait for the next one.
void CDealRequests::tellBooked()
{
    try {
        m_tellQueued = false;
        if ((m_booked.isEmpty() && m_bookedMore == 0) || !m_noticeParent)
            return;
        // One notice beside an offer at a time: what comes meanwhile waits
        // for it to close, so a flood of deals never stacks windows.
        if (m_besideNotice)
            return;
        const QStringList lines = m_booked;
        const int more = m_bookedMore;
        m_booked.clear();
        m_bookedMore = 0;
        QString text = dealing::Text("EXB001", "A deal that was not made in this window was booked on your account:");
        for (const QString& line : lines)
            text += QLatin1Char('\n') + line;
        if (lines.isEmpty())
            text += QLatin1Char(' ') + dealing::Text("EXB002", "see the position table.");
        else if (more > 0)
            text += QLatin1Char('\n') + dealing::Text("EXG003", "and %1 more: see the position table").arg(more);
        text += QLatin1Char('\n') + dealing::Text("EXB003", "Your positions and balance include it.");
        m_tellQueued = true;
        struct Release
        {
            QPointer<CDealRequests> self;
            ~Release()
            {
                if (!self)
                    return;
                self->m_tellQueued = false;
                if (!self->m_booked.isEmpty()) {
                    self->m_tellQueued = true;
                    QMetaObject::invokeMethod(self.data(), &CDealRequests::tellBooked, Qt::QueuedConnection);
                }
            }
        } release{this};
        QWidget* parent = m_noticeParent;
        // An offer on screen lives a few seconds: a box that took the
        // dialog's clicks would let it run out while the trader reads.
        if (offerOnScreen()) {
            auto* form = new CMyFormMessage(m_session, FMS_NOTICE, 0, text, parent->window()->windowTitle(), parent);
            form->fitOwnNotice();
            form->setWindowIcon(QIcon(QStringLiteral(":/incorrect.png")));
            form->setAttribute(Qt::WA_DeleteOnClose);
            form->setWindowModality(Qt::NonModal);
            m_besideNotice = form;
            connect(form, &QObject::destroyed, this, [this] {
                if (m_tellQueued || (m_booked.isEmpty() && m_bookedMore == 0))
                    return;
                m_tellQueued = true;
                QMetaObject::invokeMethod(this, &CDealRequests::tellBooked, Qt::QueuedConnection);
            });
            form->show();
            return;
        }
        dealing::TellOwnNotice(m_session, parent, parent->window()->windowTitle(), text);
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CDealRequests::tellBooked>"), 0);
    }
}

// ---------------------------------------------------------------------------
// Request-quote requests left unanswered after their cancel

void CDealRequests::QuoteFateUnknown(const QuoteUnknown& request)
{
    // Each may still be executed: the first execution of its pair and kind
    // answers the oldest.
    if (request.instrumentId >= 0)
        m_quoteUnknown.push_back(request);
}

bool CDealRequests::QuoteFateUnknownOn(int instrumentId) const
{
    return std::any_of(m_quoteUnknown.begin(), m_quoteUnknown.end(), [instrumentId](const QuoteUnknown& u) {
        return u.instrumentId == instrumentId && u.kind != UnknownLimit;
    });
}

bool CDealRequests::AskBeforeQuoteOn(int instrumentId, QWidget* parent) const
{
    if (!FateUnknownOn(instrumentId) && !QuoteFateUnknownOn(instrumentId))
        return true;
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(parent ? parent->window()->windowTitle() : QString());
    box.setText(dealing::Text("EXU002", "The dealer has not yet answered your earlier deal on this pair or its "
                                        "cancel: it may still be executed. Check the result of that transaction "
                                        "in the trading report before you deal again."));
    box.setInformativeText(dealing::Text("EXU003", "Send this deal as well?"));
    QPushButton* send = box.addButton(dealing::Text("EXU004", "Send"), QMessageBox::AcceptRole);
    QPushButton* keep = box.addButton(dealing::Text("EXU005", "Do not send"), QMessageBox::RejectRole);
    box.setDefaultButton(keep);
    box.setEscapeButton(keep);
    dealing::runModal(box);
    return box.clickedButton() == send;
}

QString CDealRequests::QuoteFateUnknownText(QuoteUnknownKind kind)
{
    if (kind == UnknownLimit)
        return dealing::Text("EXG001", "The dealer has answered neither your change of the limits nor its cancel. "
                                       "It may still be made: check the position's limits before you change "
                                       "them again.");
    return dealing::Text("EXU001", "The dealer has answered neither your deal nor its cancel. "
                                   "It may still be executed: check the result of this "
                                   "transaction in the trading report before you deal again.");
}

void CDealRequests::TellQuoteFateUnknownLater(QWidget* dialog, QuoteUnknownKind kind)
{
    QPointer<QWidget> over(dialog);
    QPointer<CIdsObject> session(m_session);
    QMetaObject::invokeMethod(
        this,
        [over, session, kind] {
            try {
                QWidget* parent = over;
                dealing::TellOwnNotice(session, parent, parent ? parent->window()->windowTitle() : QString(),
                                       QuoteFateUnknownText(kind));
            } catch (...) {
                dealproto::LogMessage(QStringLiteral("Unknown throw in <CDealRequests::TellQuoteFateUnknownLater>"),
                                      0);
            }
        },
        Qt::QueuedConnection);
}

void CDealRequests::LimitOut(const QObject* dialog, int instrumentId)
{
    LimitEnded(dialog);
    if (dialog)
        m_limits.push_back(LimitRequest{QPointer<QObject>(const_cast<QObject*>(dialog)), instrumentId});
}

void CDealRequests::LimitEnded(const QObject* dialog)
{
    m_limits.erase(std::remove_if(m_limits.begin(), m_limits.end(),
                                  [dialog](const LimitRequest& l) { return !l.dialog || l.dialog == dialog; }),
                   m_limits.end());
}

bool CDealRequests::Busy() const
{
    if (!m_out.empty())
        return true;
    if (std::any_of(m_quotes.begin(), m_quotes.end(), [](const QuoteRequest& q) { return bool(q.dialog); }) ||
        std::any_of(m_limits.begin(), m_limits.end(), [](const LimitRequest& l) { return bool(l.dialog); }))
        return true;
    // A price asked for, an offer on screen, a change or a deal waiting for
    // its answer: the dialogs' own states say it.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible())
            continue;
        if (auto* dialog = qobject_cast<BaseDealParam*>(w)) {
            if (dialog->dealState() != 0)
                return true;
        } else if (auto* limits = qobject_cast<CMyLimitDialog*>(w)) {
            if (limits->dealState() != CMyLimitDialog::DS_IDLE)
                return true;
        } else if (qobject_cast<CMyWizardDlg*>(w)) {
            for (const gui::WizardStepFive* page : w->findChildren<gui::WizardStepFive*>())
                if (page->dealState() != gui::WizardStepFive::Idle)
                    return true;
        }
    }
    return false;
}

void CDealRequests::orderChange(const CChangePosNlf& change)
{
    try {
        takeLateQuote(change, true);
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CDealRequests::orderChange>"), 0);
    }
}

// A change that a live request of this window answers is that request's:
// the kept one waits for its own. A positive request id names an instant
// request, never a request-quote one.
bool CDealRequests::takeLateQuote(const CChangePosNlf& change, bool limit)
{
    if (m_quoteUnknown.empty() || change.requestId > 0)
        return false;
    for (size_t i = 0; i < m_quoteUnknown.size(); ++i) {
        const QuoteUnknown& u = m_quoteUnknown[i];
        if (u.instrumentId != change.instrumentId || (u.kind == UnknownLimit) != limit)
            continue;
        if (limit) {
            if (change.operation != 145 && change.operation != 177)
                continue;
            if (std::any_of(m_limits.begin(), m_limits.end(), [&change](const LimitRequest& l) {
                    return l.dialog && l.instrumentId == change.instrumentId;
                }))
                return false;
        } else {
            if (!IsQuoteExecution(change, u.kind == UnknownClose ? QuoteClose : QuoteDeal) || AnswersAny(change))
                continue;
        }
        const QuoteUnknown request = u;
        m_quoteUnknown.erase(m_quoteUnknown.begin() + std::ptrdiff_t(i));
        if (!limit)
            m_session->ConfirmChangeTaken();
        // Never inside the signal: the page runs its own loop.
        const CChangePosNlf kept = change;
        QMetaObject::invokeMethod(
            this, [this, request, kept] { showLateQuote(request, kept); }, Qt::QueuedConnection);
        return true;
    }
    return false;
}

void CDealRequests::showLateQuote(const QuoteUnknown& request, const CChangePosNlf& change)
{
    try {
        const CInstrument* instrument = dealing::pages::ListedInstrument(m_session, change.instrumentId);
        if (!instrument)
            return;
        QWidget* parent = m_noticeParent;
        CPositionNlf live;
        bool found = false;
        for (const CPositionNlf& p : m_session->getDataPos().live()) {
            if (p.isLive() && p.instrumentId == change.instrumentId) {
                live = p;
                found = true;
                break;
            }
        }
        QString first, second;
        instrument->GetFullTwoName(first, second);
        m_session->ShowPageGraph(first + QLatin1Char('/') + second);
        m_session->RefreshDataServer();
        CChangePosNlf taken = change;
        taken.confirmState = 0;
        if (request.kind == UnknownLimit) {
            CMyConfirmLimitPage page(m_session, found ? &live : nullptr, taken, parent);
            dealing::runModal(page);
        } else if (request.kind == UnknownClose || request.operation == WDO_CLOSE) {
            CMyConfirmClosePage page(m_session, taken, parent, nullptr);
            dealing::runModal(page);
        } else {
            CMyConfirmDealPage page(m_session, request.sent, found ? &live : nullptr, taken,
                                    WORK_DEAL_OPEARTION(request.operation), parent, nullptr);
            dealing::runModal(page);
        }
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CDealRequests::showLateQuote>"), 0);
    }
}

void CDealRequests::forgetQuoteUnknowns()
{
    m_quoteUnknown.clear();
}

bool CDealRequests::offerOnScreen() const
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible())
            continue;
        for (const COfferClock* clock : w->findChildren<COfferClock*>())
            if (clock->running())
                return true;
    }
    return false;
}

// ---- a request's life within its login --------------------------------------------------

namespace {
// At most this many executions are remembered: the dealer repeats an
// execution soon after the first, never hundreds of deals later.
const std::size_t ShownKept = 300;
} // namespace

void CDealRequests::ForgetLogin()
{
    m_out.clear();
    m_unknown.clear();
    m_shown.clear();
    m_settledTold.clear();
    m_quoteUnknown.clear();
}

int64_t CDealRequests::positionOn(int instrumentId) const
{
    int64_t amount = 0;
    for (const CPositionNlf& p : m_session->getDataPos().live())
        if (p.isLive() && p.instrumentId == instrumentId)
            amount += p.amount;
    return amount;
}

void CDealRequests::dealerLoggedIn()
{
    ++m_dealerLogins;
    // A request out on the lost connection is kept as unknown after this
    // signal (by the controller's own slot): the lists are asked for once
    // control is back, in case no list comes with the new login.
    QMetaObject::invokeMethod(this, &CDealRequests::askListsIfUnsettled, Qt::QueuedConnection);
}

void CDealRequests::askListsIfUnsettled()
{
    try {
        for (const Unknown& u : m_unknown) {
            if (u.dealerLogin < m_dealerLogins) {
                m_session->RefreshDataServer();
                return;
            }
        }
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CDealRequests::askListsIfUnsettled>"), 0);
    }
}

// Only the dealer's lists read after its new login show what it did with a
// request of an earlier one: before, it may still have been executing it.
// The request moved the pair's position from where it stood by its amount,
// or left it there; anything else (another deal on the pair meanwhile, two
// such requests on it) cannot be told apart, and the report says.
void CDealRequests::PositionListRead()
{
    std::vector<Unknown> settled;
    for (int i = 0; i < m_unknown.size();) {
        if (m_unknown[i].dealerLogin < m_dealerLogins)
            settled.push_back(m_unknown.takeAt(i));
        else
            ++i;
    }
    for (const Unknown& u : settled) {
        Unknown judged = u;
        for (const Unknown& other : settled)
            if (&other != &u && other.deal.instrumentId() == u.deal.instrumentId())
                judged.disturbed = true;
        for (const Unknown& other : m_unknown)
            if (other.deal.instrumentId() == u.deal.instrumentId())
                judged.disturbed = true;
        for (const Unknown& other : m_out)
            if (other.deal.instrumentId() == u.deal.instrumentId())
                judged.disturbed = true;
        settle(judged, positionOn(u.deal.instrumentId()));
    }
}

void CDealRequests::settle(const Unknown& unknown, int64_t after)
{
    int outcome = CannotTell;
    if (!unknown.disturbed && unknown.deal.amount != 0) {
        if (after == unknown.before + unknown.deal.amount)
            outcome = Booked;
        else if (after == unknown.before)
            outcome = NotBooked;
    }
    if (outcome == Booked) {
        // The dealer's execution of it, should it still come, was booked
        // with the lists and is not a new deal.
        CChangePosNlf booked;
        booked.requestId = unknown.deal.requestId();
        booked.instrumentId = unknown.deal.instrumentId();
        booked.amount = unknown.deal.amount;
        NoteShown(booked);
    }
    QString line;
    if (const CInstrument* instrument = dealing::pages::ListedInstrument(m_session, unknown.deal.instrumentId())) {
        QString first, second;
        instrument->GetFullTwoName(first, second);
        const int64_t amount = unknown.deal.amount;
        line = (amount < 0 ? dealing::Text("EX0249", "SELL") : dealing::Text("EX0248", "BUY")) + QLatin1Char(' ') +
            QLocale().toString(qlonglong(amount < 0 ? -amount : amount)) + QLatin1Char(' ') + first +
            QLatin1Char(' ') + dealing::Text("EX0250", "vs.") + QLatin1Char(' ') + second;
    }
    QString text;
    switch (outcome) {
    case Booked:
        text = dealing::Text("EXF001", "The dealer's lists show that your earlier deal %1 was booked. Your "
                                       "positions and balance include it.");
        break;
    case NotBooked:
        text = dealing::Text("EXF002", "The dealer's lists show that your earlier deal %1 was not booked: nothing "
                                       "was traded.");
        break;
    default:
        text = dealing::Text("EXF003", "The dealer's lists do not show whether your earlier deal %1 was booked. "
                                       "Check the result of this transaction in the trading report.");
        break;
    }
    // Without the pair's name (no longer listed) the sentence stands without it.
    m_settledTold << text.arg(line).simplified();
    emit Settled(unknown.deal.requestId(), unknown.deal.instrumentId(), outcome);
    if (m_settledQueued)
        return;
    m_settledQueued = true;
    // Never inside the reading of a list: the session's initialisation goes
    // on after it, and the box runs its own loop.
    QMetaObject::invokeMethod(this, &CDealRequests::tellSettled, Qt::QueuedConnection);
}

void CDealRequests::tellSettled()
{
    try {
        m_settledQueued = false;
        if (m_settledTold.isEmpty())
            return;
        const QString text = m_settledTold.join(QLatin1Char('\n'));
        m_settledTold.clear();
        QWidget* parent = m_noticeParent;
        if (!parent)
            return;
        dealing::TellOwnNotice(m_session, parent, parent->window()->windowTitle(), text);
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CDealRequests::tellSettled>"), 0);
    }
}

bool CDealRequests::AlreadyShown(const CChangePosNlf& change) const
{
    if (change.requestId <= 0)
        return false;
    return std::any_of(m_shown.begin(), m_shown.end(), [&change](const Shown& s) {
        return s.requestId == change.requestId && s.instrumentId == change.instrumentId && s.amount == change.amount;
    });
}

void CDealRequests::NoteShown(const CChangePosNlf& change)
{
    if (change.requestId <= 0 || AlreadyShown(change))
        return;
    if (m_shown.size() >= ShownKept)
        m_shown.erase(m_shown.begin());
    m_shown.push_back(Shown{change.requestId, change.instrumentId, change.amount});
}
