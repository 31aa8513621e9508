/*
 * Supplies the wording shown when an instrument's last value is stale, and the check that stops a
 * press on such a value. Staleness is read from the instrument at each call, so nothing is kept
 * here between calls.
 */
#include "modules/dealing/deal/liveprice.h"

#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/model/instrument.h"

namespace dealing {
QString NotLiveText()
{
    return QStringLiteral("n/a");
}

QString NotLivePriceText()
{
    return Text("EX0476", "Current price") + QLatin1Char(' ') + NotLiveText();
}

bool RefuseDeadPrice(CIdsObject* session, QWidget* parent, const CInstrument* instrument)
{
    // A null instrument returns false without a notice, just as a live price does, so false does
    // not prove that there is an instrument.
    if (!instrument || !instrument->lastValue().isStale())
        return false;
    TellOwnNotice(session, parent, Text("EX0476", "Current price"),
                  Text("EXW041",
                       "No live price for %1: nothing was sent. Its quotes have stopped; a deal "
                       "can be made again once its next quote arrives.")
                      .arg(instrument->fullName()));
    return true;
}

QString FeedLostWaitText(const CInstrument* instrument)
{
    return Text("EXW061", "No live price for %1: its quotes have stopped. The dealer's price may come late.")
        .arg(instrument ? instrument->fullName() : QString());
}
} // namespace dealing
