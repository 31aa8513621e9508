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

#include <QApplication>
#include <QMetaObject>
#include <QWidget>

#include <algorithm>

namespace {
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
}

CDealRequests::~CDealRequests() = default;

void CDealRequests::InstantOut(int requestId)
{
    if (requestId != 0 && std::find(m_instant.begin(), m_instant.end(), requestId) == m_instant.end())
        m_instant.push_back(requestId);
}

void CDealRequests::InstantEnded(int requestId)
{
    m_instant.erase(std::remove(m_instant.begin(), m_instant.end(), requestId), m_instant.end());
}

void CDealRequests::InstantFateUnknown(const deal_data::CDealData& deal, int operation)
{
    InstantEnded(deal.requestId());
    if (deal.requestId() == 0 || FateUnknown(deal.requestId()))
        return;
    m_unknown.append(Unknown{deal, operation});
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
    // The practice dealer answers request-quote deals with instant results.
    return isQuoteOperation(change.operation, kind) || change.instantMarker == 1;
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
    if (change.requestId != 0 &&
        (std::find(m_instant.begin(), m_instant.end(), change.requestId) != m_instant.end() ||
         FateUnknown(change.requestId)))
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
        if (!m_noticeParent || (change.instrumentId == 0 && change.amount == 0))
            return;
        if (!IsQuoteExecution(change, QuoteDeal) || AnswersAny(change))
            return;
        if (change.instantMarker == 1 && change.requestId == 0 && !isQuoteOperation(change.operation, QuoteDeal))
            return;
        if (!dealingDialogShown())
            return;
        QString line;
        const CInstrument* instrument = dealing::pages::ListedInstrument(m_session, change.instrumentId);
        if (instrument)
            createOpertionStr(line, instrument, dealing::pages::PositionOfChange(change),
                              dealing::Text("EX0248", "BUY"), dealing::Text("EX0249", "SELL"),
                              dealing::Text("EX0250", "vs."), dealing::Text("EX0251", "at the price"));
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
        if (m_booked.isEmpty() || !m_noticeParent)
            return;
        QStringList lines = m_booked;
        m_booked.clear();
        lines.removeAll(QString());
        QString text = dealing::Text("EXB001", "A deal that was not made in this window was booked on your account:");
        for (const QString& line : lines)
            text += QLatin1Char(' ') + line;
        if (lines.isEmpty())
            text += QLatin1Char(' ') + dealing::Text("EXB002", "see the position table.");
        text += QLatin1Char(' ') + dealing::Text("EXB003", "Your positions and balance include it.");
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
        dealing::TellOwnNotice(m_session, parent, parent->window()->windowTitle(), text);
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CDealRequests::tellBooked>"), 0);
    }
}
