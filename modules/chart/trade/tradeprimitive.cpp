#include "modules/chart/trade/tradeprimitive.h"

#include <QPoint>

bool CTradePrimitive::IsUnderMouse(const QPoint& point, CVGraphLayer*) const
{
    return shown && hitArea.contains(point);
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
