#include "modules/chart/trade/tradeprimitive.h"

// Lines are drawn and hit once the trade overlay is built.
bool CTradePrimitive::IsUnderMouse(const QPoint&, CVGraphLayer*) const
{
    return false;
}

void CTradePosition::Draw_Bg(QPainter&, CVGraphLayer*)
{
}

void CTradePosition::Draw(QPainter&, CVGraphLayer*)
{
}

void CTradeOrder::Draw(QPainter&, CVGraphLayer*)
{
}
