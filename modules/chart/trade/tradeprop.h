// One chart window's trade display settings: which trade lines it shows and
// in which colours and line styles, and the look of a position's corridor.
#pragma once

#include "modules/chart/trade/tradetexts.h"

#include <cstdint>

class CXMLWorkData;

struct TradeProp
{
    bool ShowPositionsOnChart = true;
    bool ShowOrdersOnChart = true;
    bool ShowCorridorOnChart = true;
    bool ShowOrderActive = true;
    bool ShowOrderStandby = true;
    bool ShowOrderCancelled = false;
    bool ShowOrderDone = false;
    // Line types: 1 Solid, 2 Dash, 3 Dot, 4 Dash-dot, 5 Dash Dot Dot.
    int32_t ActiveOrderLineType = 2;
    int32_t StandbyLineType = 4;
    int32_t CancelledLineType = 3;
    int32_t DoneLineType = 3;
    // Colours as 24-bit RGB values.
    uint32_t BuyColor = 0x84B9E7;
    uint32_t SellColor = 0x9DE191;
    uint32_t ActiveColor = 0xAAFF00;
    uint32_t PendingColor = 0xFFAA7F;
    uint32_t RemovedColor = 0xD3D39D;
    uint32_t DoneColor = 0xAAAA7F;
    bool ShowAccount = false;
    bool ShowInstr = false;
    bool ShowLot = false;
    bool ShowPrice = false;
    bool ShowCor = true;
    bool FillCor = true;
    uint32_t CorridorLineColor = 0xFFB9B9;
    uint32_t CorridorLineUpColor = 0x00B900;
    uint32_t CorridorLineDownColor = 0xFF0000;
    uint32_t CorridorFillColor = 0xF0F0D7;

    // The 27 parameters of a node; a parameter that is absent leaves its setting.
    void Read(const CXMLWorkData& node);
    void Write(CXMLWorkData& node) const;
    // What the settings widget shows, in the current language.
    TradeTexts texts;
    // Bumped by every change the overlay makes, so the trade lines know
    // when the settings they carry are stale.
    uint32_t revision = 0;
};
