/*
 * Carries the trade line settings between a TradeProp and an XML node, one named entry per field.
 * Read and Write walk the same fields under the same key names, so a key changed in one must
 * change in the other or the setting no longer survives a round trip. Flags and line types pass
 * through as they are, while colours go through two helpers that convert between the 24-bit RGB
 * held in the fields and QColor. Read also raises the revision counter, which is not stored in the
 * node.
 */
#include "modules/chart/trade/tradeprop.h"

#include "modkit/settings/xmlworkdata.h"

#include <QColor>

namespace {
// Colours go to files as opaque ARGB words and come back opaque whatever
// the stored alpha bits are.
uint32_t readColour(const CXMLWorkData& node, const char* name, uint32_t value)
{
    // The mask drops the alpha byte, which QColor::rgb() returns as 0xFF. Blue held as 0x0000FF
    // goes in as 0xFF0000FF and comes back as 0x0000FF; unmasked, it would no longer equal the
    // same colour held as plain 24-bit RGB.
    return node.readColor(name, QColor::fromRgb(QRgb(value | 0xFF000000u))).rgb() & 0xFFFFFFu;
}

void writeColour(CXMLWorkData& node, const char* name, uint32_t value)
{
    // The OR sets the top byte to 0xFF whatever it held, so only the low 24 bits of the field
    // decide the colour.
    node.writeColor(name, QColor::fromRgb(QRgb(value | 0xFF000000u)));
}
} // namespace

// Passes each field's present value as the second argument of its read call, so the result builds
// on what the object already holds, not on constants kept here.
void TradeProp::Read(const CXMLWorkData& node)
{
    ShowPositionsOnChart = node.readBool("ShowPositionsOnChart", ShowPositionsOnChart);
    ShowOrdersOnChart = node.readBool("ShowOrdersOnChart", ShowOrdersOnChart);
    ShowCorridorOnChart = node.readBool("ShowCorridorOnChart", ShowCorridorOnChart);
    ShowOrderActive = node.readBool("ShowOrderActive", ShowOrderActive);
    ShowOrderStandby = node.readBool("ShowOrderStandby", ShowOrderStandby);
    ShowOrderCancelled = node.readBool("ShowOrderCancelled", ShowOrderCancelled);
    ShowOrderDone = node.readBool("ShowOrderDone", ShowOrderDone);
    ActiveOrderLineType = node.readInteger("ActiveOrderLineType", ActiveOrderLineType);
    StandbyLineType = node.readInteger("StandbyLineType", StandbyLineType);
    CancelledLineType = node.readInteger("CancelledLineType", CancelledLineType);
    DoneLineType = node.readInteger("DoneLineType", DoneLineType);
    BuyColor = readColour(node, "BuyColor", BuyColor);
    SellColor = readColour(node, "SellColor", SellColor);
    ActiveColor = readColour(node, "ActiveColor", ActiveColor);
    PendingColor = readColour(node, "PendingColor", PendingColor);
    RemovedColor = readColour(node, "RemovedColor", RemovedColor);
    DoneColor = readColour(node, "DoneColor", DoneColor);
    ShowAccount = node.readBool("ShowAccount", ShowAccount);
    ShowInstr = node.readBool("ShowInstr", ShowInstr);
    ShowLot = node.readBool("ShowLot", ShowLot);
    ShowPrice = node.readBool("ShowPrice", ShowPrice);
    ShowCor = node.readBool("ShowCor", ShowCor);
    FillCor = node.readBool("FillCor", FillCor);
    CorridorLineColor = readColour(node, "CorridorLineColor", CorridorLineColor);
    CorridorLineUpColor = readColour(node, "CorridorLineUpColor", CorridorLineUpColor);
    CorridorLineDownColor = readColour(node, "CorridorLineDownColor", CorridorLineDownColor);
    CorridorFillColor = readColour(node, "CorridorFillColor", CorridorFillColor);
    // Goes up once per call, after the last field is assigned, even when all values came back the
    // same: a new number tells that a Read took place, not that a setting differs.
    ++revision;
}

// Leaves the object and its revision untouched. A new field needs a line here and one in Read,
// with colours going through the helper pair.
void TradeProp::Write(CXMLWorkData& node) const
{
    node.writeBool("ShowPositionsOnChart", ShowPositionsOnChart);
    node.writeBool("ShowOrdersOnChart", ShowOrdersOnChart);
    node.writeBool("ShowCorridorOnChart", ShowCorridorOnChart);
    node.writeBool("ShowOrderActive", ShowOrderActive);
    node.writeBool("ShowOrderStandby", ShowOrderStandby);
    node.writeBool("ShowOrderCancelled", ShowOrderCancelled);
    node.writeBool("ShowOrderDone", ShowOrderDone);
    node.writeInteger("ActiveOrderLineType", ActiveOrderLineType);
    node.writeInteger("StandbyLineType", StandbyLineType);
    node.writeInteger("CancelledLineType", CancelledLineType);
    node.writeInteger("DoneLineType", DoneLineType);
    writeColour(node, "BuyColor", BuyColor);
    writeColour(node, "SellColor", SellColor);
    writeColour(node, "ActiveColor", ActiveColor);
    writeColour(node, "PendingColor", PendingColor);
    writeColour(node, "RemovedColor", RemovedColor);
    writeColour(node, "DoneColor", DoneColor);
    node.writeBool("ShowAccount", ShowAccount);
    node.writeBool("ShowInstr", ShowInstr);
    node.writeBool("ShowLot", ShowLot);
    node.writeBool("ShowPrice", ShowPrice);
    node.writeBool("ShowCor", ShowCor);
    node.writeBool("FillCor", FillCor);
    writeColour(node, "CorridorLineColor", CorridorLineColor);
    writeColour(node, "CorridorLineUpColor", CorridorLineUpColor);
    writeColour(node, "CorridorLineDownColor", CorridorLineDownColor);
    writeColour(node, "CorridorFillColor", CorridorFillColor);
}
