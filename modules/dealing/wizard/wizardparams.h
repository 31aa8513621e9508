// What the order wizard's pages share while the trader goes through them:
// the instrument and direction of the new deal, its amount and lot, the two
// limits it carries and the pair's currencies. The wizard frame owns it and
// hands it to every page by reference; no page copies it.
#pragma once

#include "modules/dealing/deal/dealdata.h"

#include <QString>

class CInstrument;

enum CurrentOperation : int32_t { OpNone = 0, OpBuy = 1, OpSell = 2 };

struct WizardParams
{
    static constexpr CurrentOperation Buy = OpBuy;
    static constexpr CurrentOperation Sell = OpSell;

    // Null while the chosen currencies form no pair of the session.
    const CInstrument* instrument = nullptr;
    CurrentOperation operation = OpNone;
    int32_t amount = 0; // units of the pair's first currency
    double workLot = 0; // amount / 1,000,000, negative for a sell
    // Set flag and money × 100 each, packed as the deal data holds them, so
    // a pair is assigned whole.
    idsLimit takeProfit{0, 0};
    idsLimit stopLoss{0, 0};
    QString baseCurrency; // "EUR" of "EUR/USD"
    QString quoteCurrency; // "USD" of "EUR/USD"
};
