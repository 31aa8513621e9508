// What the order wizard's pages share while the trader goes through them:
// the instrument and direction of the new deal, its amount and the two
// limits it carries. The wizard frame owns it and hands it to every page.
#pragma once

#include "modules/dealing/deal/dealdata.h"

#include <QString>

class CInstrument;

struct WizardParams
{
    enum Operation { Buy = 1, Sell = 2 };

    const CInstrument* instrument = nullptr;
    int operation = 0; // Sell sells, any other value buys
    int amount = 0; // units of the account's deal amounts
    idsLimit takeProfit{0, 0};
    idsLimit stopLoss{0, 0};
    QString pairText; // "EUR/USD" of the chosen pair
    QString summary; // the deal as the last page tells it
};
