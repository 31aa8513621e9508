/*
 * Remembers the position amount a window last showed and refuses a send when the held amount has
 * changed since. A window calls watch for its instrument, acknowledge whenever it has shown the
 * current amount, and refuseChanged before sending. The static helpers name what a deal does to a
 * position and word it for the trader. Amounts are signed, positive for bought and negative for
 * sold, and 0 means no position.
 */
#include "modules/dealing/deal/shownposition.h"

#include "modkit/text/helpers.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/model/instrument.h"
#include "modules/dealing/session/idsobject.h"

#include <QWidget>

#include <cmath>
#include <cstdlib>

namespace {
// The units as the dialogs write a held amount: to the tenth of a lot of
// 10,000 the position lists carry.
int shownUnits(int64_t held)
{
    const double lots = roundFloat(std::fabs(double(held)) / 10000.0, 1);
    // 123,456 is 12.3 lots and is shown as 123000. The second rounding matters because 12.3 * 1000
    // may land just under 12300, and int would cut it down.
    return int(roundFloat(lots * 1000.0, 0) * 10);
}

QString pairName(const CInstrument* instrument)
{
    if (!instrument)
        return QString();
    QString first, second;
    instrument->GetFullTwoName(first, second);
    return first + QLatin1Char('/') + second;
}
} // namespace

void CShownPosition::watch(const CInstrument* instrument)
{
    // Without an instrument the id is -1, which turns the check off: changed() is then false. The
    // id must be set before acknowledge, which looks up the amount by it.
    m_instrumentId = instrument ? instrument->id() : -1;
    acknowledge();
}

void CShownPosition::acknowledge()
{
    m_seen = heldNow();
}

const CInstrument* CShownPosition::instrument() const
{
    if (!m_session || m_instrumentId < 0)
        return nullptr;
    return m_session->Instruments()->getInstrumentForId(m_instrumentId);
}

int64_t CShownPosition::liveHeld(const CIdsObject* session, int instrumentId)
{
    if (!session || instrumentId < 0)
        return 0;
    for (const CPositionNlf& p : session->getDataPos().live())
        if (p.isLive() && p.instrumentId == instrumentId)
            return p.amount;
    return 0;
}

int64_t CShownPosition::heldNow() const
{
    return liveHeld(m_session, m_instrumentId);
}

bool CShownPosition::changed() const
{
    // Compares the exact amounts, not the rounded ones describe writes, so a difference of one
    // unit counts too.
    return m_instrumentId >= 0 && heldNow() != m_seen;
}

QString CShownPosition::describe(const CInstrument* instrument, int64_t held)
{
    if (held == 0)
        return dealing::Text("EXV004", "no open position");
    QString first, second;
    if (instrument)
        instrument->GetFullTwoName(first, second);
    QString amount;
    GetDecimalValue(amount, shownUnits(held));
    const QString verb = held > 0 ? dealing::Text("EXV002", "Bought") : dealing::Text("EXV003", "Sold");
    return verb + QLatin1Char(' ') + amount + QLatin1Char(' ') + first;
}

QString CShownPosition::changeText() const
{
    const CInstrument* pair = instrument();
    return dealing::Text("EXV001", "Your %1 position has changed since this window showed it: it was %2, it is now "
                                   "%3. Nothing was sent. Check what the window shows now and press again to send "
                                   "that.")
        .arg(pairName(pair), describe(pair, m_seen), describe(pair, heldNow()));
}

// True means the trader has been told and the caller must not send.
bool CShownPosition::refuseChanged(QWidget* parent)
{
    if (!changed())
        return false;
    // Built before acknowledge, which overwrites m_seen; afterwards the old and the new amount in
    // the text would be the same.
    const QString text = changeText();
    // Seen before the notice's own loop: a list that comes while it stands
    // is on screen when the trader presses again.
    acknowledge();
    dealing::TellOwnNotice(m_session, parent, parent ? parent->window()->windowTitle() : QString(), text);
    return true;
}

// Compares only the sizes once the signs differ: against 100,000 held, selling 40,000 reduces and
// selling 150,000 reverses.
WORK_DEAL_OPEARTION CShownPosition::kindOf(int64_t held, int64_t amount)
{
    if (held == 0)
        return WDO_OPEN;
    if ((held > 0) == (amount > 0))
        return WDO_INCREASE;
    // Judged in the thousands the dialogs judge a deal by: a list read
    // from float lots may be a unit off the execution's amount.
    const int64_t a = std::llabs(amount) / 1000 + (std::llabs(amount) % 1000 >= 500);
    const int64_t h = std::llabs(held) / 1000 + (std::llabs(held) % 1000 >= 500);
    if (a == h)
        return WDO_CLOSE;
    return a < h ? WDO_DECREASE : WDO_REVERSE;
}

QString CShownPosition::kindText(WORK_DEAL_OPEARTION kind, const CInstrument* instrument, int64_t held)
{
    const QString position = describe(instrument, held);
    switch (kind) {
    case WDO_INCREASE:
        return dealing::Text("EXV012", "This trade will add to your open position: %1.").arg(position);
    case WDO_DECREASE:
        return dealing::Text("EXV013", "This trade will reduce your open position: %1.").arg(position);
    case WDO_CLOSE:
        return dealing::Text("EXV014", "This trade will close your open position: %1.").arg(position);
    case WDO_REVERSE:
        return dealing::Text("EXV015", "This trade will reverse your open position: %1.").arg(position);
    case WDO_OPEN:
        return dealing::Text("EXV011", "This trade will open a new position.");
    default:
        // A kind outside the five gives an empty text.
        return QString();
    }
}
