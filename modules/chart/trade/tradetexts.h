// The overlay's English texts under their keys, registered with the core,
// and the translated labels and tool tips that the settings widget shows.
#pragma once

#include <QString>
#include <QStringList>

class CModule;

struct TradeTextPair
{
    const char* key;
    const char* text;
};

// The 66 pairs in the order they are registered (two keys twice).
const TradeTextPair* tradeTexts(int& count);

struct TradeTexts
{
    QString positions, orders, corridor;
    QString statusGroup, active, pending, removed, done;
    QString lineColorGroup, buy, sell;
    QString orderColorGroup, activeColor, pendingColor, removedColor, doneColor;
    QString infoGroup, account, instrument, lot, price;
    QString positionsTip, ordersTip, corridorTip;
    QString statusHint, activeTip, pendingTip, removedTip, doneTip;
    QString activeTypeTip, pendingTypeTip, removedTypeTip, doneTypeTip;
    QString buyTip, sellTip;
    QString activeColorTip, pendingColorTip, removedColorTip, doneColorTip;
    QString infoHint, accountTip, instrumentTip, lotTip, priceTip;
    // The corridor: its group, its two flags, its three line colours and its fill colour.
    QString corridorGroup, showCor, showCorTip, fillCor, fillCorTip;
    QString corridorLineColor, corridorUpColor, corridorDownColor;
    QString corridorLineColorTip, corridorUpColorTip, corridorDownColorTip;
    QString corridorFillColor, corridorFillColorTip;
    // Entry i names line type i + 1.
    QStringList styles;

    // Translates every text in the module's context (English without one).
    void Translate(const CModule* module);
};
