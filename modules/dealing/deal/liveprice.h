// A price whose quote feed was lost is no current price until the
// instrument's next quote: the figures made from it read "n/a", and a press
// that would deal at it sends nothing and says why.
#pragma once

#include <QString>

class CIdsObject;
class CInstrument;
class QWidget;

namespace dealing {
// What a figure from a price that is not live reads in its place, as the
// quote table reads a price it does not have.
QString NotLiveText();
// The "Current price" line of a price button whose price is not live.
QString NotLivePriceText();
// True when the instrument's price is not live: the trader is told, in a
// notice over parent, that nothing was sent, and the press sends nothing.
bool RefuseDeadPrice(CIdsObject* session, QWidget* parent, const CInstrument* instrument);
// Why a request the dealer prices itself (request-quote mode) waits longer
// than usual while the pair's feed is lost.
QString FeedLostWaitText(const CInstrument* instrument);
} // namespace dealing
