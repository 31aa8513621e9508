/*
 * Keeps the key and English text pairs of the trade display and turns keys into the wording of its
 * settings. tradeTexts hands out the table with its row count. Translate works separately: it asks
 * a module for each key, joins some texts in pairs and stores the results in the TradeTexts
 * fields. The fields are plain copies, so Translate has to run again after a language change, and
 * before a CTradePropWidget is built from them.
 */
#include "modules/chart/trade/tradetexts.h"

#include "modkit/module/module.h"

namespace {
// A key may occur more than once, even with different texts, as IndR0002 does, so a row cannot be
// identified by its key alone.
const TradeTextPair kTexts[] = {
    {"G0089", "Chart trading"},
    {"C0073General", "General"},
    {"G0090", "Show open positions"},
    {"G0091", "Show orders"},
    {"G0092", "Status"},
    {"Tr0007AcctStsOpen", "Active"},
    {"C0068StandBy", "Pending"},
    {"Tr0112Removed", "Removed"},
    {"Tr0046Done", "Done"},
    {"IndR0002", "Line parameters"},
    {"Ind0007", "Line color"},
    {"LS0058", "Type of line"},
    {"G0042", "Line width"},
    {"G0093", "Trade information"},
    {"M0121", "Instrument"},
    {"Tr0063Lot", "Lot"},
    {"Tr0010Amount", "Amount"},
    {"Tr0101Price", "Price"},
    {"G0205", "Order color"},
    {"G0206", "for Active"},
    {"G0207", "for Pending"},
    {"G0208", "for Removed"},
    {"G0209", "for Done"},
    {"G0210", "Color of Line"},
    {"G0097Message", "Show open position on chat"},
    {"G0098Message", "Show orders on chart"},
    {"G0099Message", "Show orders with following statuses"},
    {"G0100Message", "Show orders with status"},
    {"IndR0002", "Lines view parameters"},
    {"G0104Message", "Select line for change parameters"},
    {"Ind0007r", "Line color"},
    {"G0042", "Line width"},
    {"LS0058", "Type of line"},
    {"G0105Message", "Show trade information on line"},
    {"G0106Message", "Show on line the"},
    {"Tr0099Positions", "Positions"},
    {"Tr0138OrdrStop", "Stop"},
    {"Tr0144OrdrLimit", "Limit"},
    {"C0098", "Solid"},
    {"LS0061", "Dash"},
    {"LS0064", "Dot"},
    {"LS0163", "Dash-dot"},
    {"LS0063", "Dash Dot Dot"},
    {"Tr0001Acct", "Account"},
    {"Tr0128Sell", "Sell"},
    {"Tr0018Buy", "Buy"},
    {"Tr0015Bought", "Bought"},
    {"Tr0135Sold", "Sold"},
    {"Tr0139", "Show tunnel on chart"},
    {"Tr0140", "Show tunnel"},
    {"Tr0141", "Show tunnel level"},
    {"Tr0142", "Fill tunnel"},
    {"Tr0143", "Fill Color"},
    {"Tr0238", "Tunnel level"},
    {"Tr0239", "Positive border"},
    {"Tr0240", "Negative border"},
    {"Tr0245", "Tunnel"},
    {"Tr0249", "Tunnel level color"},
    {"Tr0250", "Positive border color"},
    {"Tr0251", "Negative border color"},
    {"G0191", "Show level of non-trading tunnel"},
    {"G0192", "Fill color within the borders of non-trading tunnel"},
    {"G0193", "Color of non-trading tunnel level"},
    {"G0194", "Color of positive border of non-trading tunnel"},
    {"G0195", "Color of negative border of non-trading tunnel"},
    {"G0196", "Fill color of non-trading tunnel"},
};
// A row added or removed stops the build until this number is changed too.
static_assert(sizeof(kTexts) / sizeof(kTexts[0]) == 66, "the overlay registers 66 texts");
} // namespace

// The table has no end marker, so count is needed to walk it. It is static: the pointer stays
// valid for the whole run and is not to be freed.
const TradeTextPair* tradeTexts(int& count)
{
    count = int(sizeof(kTexts) / sizeof(kTexts[0]));
    return kTexts;
}

// A null module is allowed: the fields then show the keys themselves, such as "C0019For Tr0018Buy"
// for buy.
void TradeTexts::Translate(const CModule* module)
{
    // A key that no translator knows stays the key, as everywhere else.
    auto t = [module](const char* key) { return module ? module->tr(key) : QString::fromLatin1(key); };
    // Joins two texts with a space, in the same order for every language: with the table's
    // English, G0100Message and Tr0046Done give: Show orders with status Done.
    auto s = [&t](const char* a, const char* b) { return t(a) + QLatin1Char(' ') + t(b); };
    // Puts the second text in quotes: LS0058 and Tr0046Done give: Type of line "Done".
    auto q = [&t](const char* a, const char* b) { return t(a) + QStringLiteral(" \"") + t(b) + QLatin1Char('"'); };
    positions = t("G0090");
    orders = t("G0091");
    corridor = t("Tr0140");
    statusGroup = t("G0092");
    active = t("Tr0007AcctStsOpen");
    pending = t("C0068StandBy");
    removed = t("Tr0112Removed");
    done = t("Tr0046Done");
    lineColorGroup = t("Ind0007");
    buy = s("C0019For", "Tr0018Buy");
    sell = s("C0019For", "Tr0128Sell");
    orderColorGroup = t("G0205");
    activeColor = t("G0206");
    pendingColor = t("G0207");
    removedColor = t("G0208");
    doneColor = t("G0209");
    infoGroup = t("Tr0176");
    account = t("Tr0001Acct");
    instrument = t("M0121");
    lot = t("Tr0063Lot");
    price = t("Tr0101Price");
    positionsTip = t("G0097Message");
    ordersTip = t("G0098Message");
    corridorTip = t("Tr0139");
    statusHint = t("G0099Message");
    activeTip = s("G0100Message", "Tr0007AcctStsOpen");
    pendingTip = s("G0100Message", "C0068StandBy");
    removedTip = s("G0100Message", "Tr0112Removed");
    doneTip = s("G0100Message", "Tr0046Done");
    activeTypeTip = q("LS0058", "Tr0007AcctStsOpen");
    pendingTypeTip = q("LS0058", "C0068StandBy");
    removedTypeTip = q("LS0058", "Tr0112Removed");
    doneTypeTip = q("LS0058", "Tr0046Done");
    buyTip = q("Ind0007", "Tr0018Buy");
    sellTip = q("Ind0007", "Tr0128Sell");
    // The second text already begins with "for", so the English reads: Color of Line "for Active".
    activeColorTip = q("G0210", "G0206");
    pendingColorTip = q("G0210", "G0207");
    removedColorTip = q("G0210", "G0208");
    doneColorTip = q("G0210", "G0209");
    infoHint = t("G0105Message");
    accountTip = s("G0106Message", "Tr0001Acct");
    instrumentTip = s("G0106Message", "M0121");
    lotTip = s("G0106Message", "Tr0063Lot");
    priceTip = s("G0106Message", "Tr0101Price");
    corridorGroup = t("Tr0245");
    showCor = t("Tr0141");
    showCorTip = t("G0191");
    fillCor = t("Tr0142");
    fillCorTip = t("G0192");
    corridorLineColor = t("Tr0249");
    corridorUpColor = t("Tr0250");
    corridorDownColor = t("Tr0251");
    corridorLineColorTip = t("G0193");
    corridorUpColorTip = t("G0194");
    corridorDownColorTip = t("G0195");
    corridorFillColor = t("Tr0143");
    corridorFillColorTip = t("G0196");
    // The order carries the meaning: CTradePropWidget stores row + 1 as the line type, so Solid
    // has to stay first as type 1 and Dash Dot Dot last as type 5. The keys are not in ascending
    // order, and sorting them would change the types.
    styles = QStringList{t("C0098"), t("LS0061"), t("LS0064"), t("LS0163"), t("LS0063")};
}
