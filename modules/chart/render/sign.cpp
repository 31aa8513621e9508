#include "modules/chart/render/sign.h"

#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/window/graphwidget.h"

#include <QPainter>
#include <QPen>
#include <QString>

#include <algorithm>
#include <cmath>

namespace {
QString text(const unsigned short* name)
{
    if (!name)
        return QString();
    int length = 0;
    while (length < 255 && name[length])
        ++length;
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(name), length);
}

const unsigned short* arrayName(const CVPrimitive* primitive)
{
    return primitive && primitive->array() ? primitive->array()->instrument.name : nullptr;
}

bool listed(CVGraphWidget* window)
{
    CVGraphModule* module = GetGraphModule();
    return module && module->GetGraphWidgetIndex(window) >= 0;
}
} // namespace

bool CVSign::IsStName(const unsigned short* name)
{
    return text(name) == QLatin1String("St");
}

bool CVSign::IsStDealName(const unsigned short* name)
{
    return text(name) == QLatin1String("St deal");
}

bool CVSign::IsSignDealName(const unsigned short* name)
{
    const QString value = text(name);
    return value == QLatin1String("Deal long") || value == QLatin1String("Deal short") ||
           value == QLatin1String("Close long") || value == QLatin1String("Close short");
}

bool CVSign::IsSignName(const unsigned short* name)
{
    const QString value = text(name);
    return IsSignDealName(name) || value == QLatin1String("Order long") || value == QLatin1String("Order short");
}

bool CVSign::IsSt(const CVPrimitive* primitive)
{
    return primitive && (primitive->viewType == 0 || primitive->viewType == 2) && IsStName(arrayName(primitive));
}

bool CVSign::IsStDeal(const CVPrimitive* primitive)
{
    return primitive && (primitive->viewType == 0 || primitive->viewType == 2) && IsStDealName(arrayName(primitive));
}

bool CVSign::IsSign(const CVPrimitive* primitive)
{
    return primitive && primitive->viewType == 0 && IsSignName(arrayName(primitive));
}

CVSign::CVSign()
{
    static const char* const files[] = {
        ":/st_open_long.png",         ":/st_open_short.png",    ":/st_close_deal.png",      ":/st_order_long.png",
        ":/st_order_long_2.png",      ":/st_order_short.png",   ":/st_order_short_2.png",   ":/st_order_move_long.png",
        ":/st_order_move_long_2.png", ":/st_order_move_short.png", ":/st_order_move_short_2.png"};
    for (const char* file : files)
        m_vPixmaps.emplace_back(QString::fromLatin1(file));
    m_vSignToPixmap = {0, 2, 1, 2, 2, 3, 4, 7, 8, 5, 6, 9, 10, -1};
    m_vPixmapIsDown = {0, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0};
}

const QPixmap* CVSign::PictureOf(int code) const
{
    // The sign byte comes from the tester's data: a code outside the table
    // or without a picture has nothing to draw or hit.
    if (code < 0 || code >= int(m_vSignToPixmap.size()))
        return nullptr;
    const int picture = m_vSignToPixmap[size_t(code)];
    if (picture < 0 || picture >= int(m_vPixmaps.size()))
        return nullptr;
    return &m_vPixmaps[size_t(picture)];
}

bool CVSign::Place(int code, int x, int y, QRect& out) const
{
    const QPixmap* picture = PictureOf(code);
    if (!picture)
        return false;
    const int width = picture->width(), height = picture->height();
    int top = y;
    if (m_vPixmapIsDown[size_t(m_vSignToPixmap[size_t(code)])])
        top = y - height;
    else if (code == 1 || code == 3 || code == 4)
        top = y - height / 2;
    out = QRect(x - width / 2, top, width, height);
    return true;
}

int CVSign::Draw(QPainter& painter, const CVPrimitive* primitive, const QRect& rect, int x, int index,
                 float pixelsPerUnit, float min) const
{
    const int y = int(rect.bottom() + 1 - (float(primitive->GetValue(index)) - min) * pixelsPerUnit);
    if (primitive->pens[0].style() == Qt::NoPen || primitive->penStyle == 0)
        return y;
    QRect place;
    if (!Place(primitive->GetSign(index), x, y, place))
        return y;
    painter.drawPixmap(place.topLeft(), *PictureOf(primitive->GetSign(index)));
    if (primitive->selected) {
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(place.adjusted(0, 0, -1, -1));
    }
    return y;
}

bool CVSign::PtInSign(const CVPrimitive* primitive, int index, int x, int y, const QPoint& point) const
{
    QRect place;
    return primitive && Place(primitive->GetSign(index), x, y, place) && place.contains(point);
}

bool CVSign::IsSignDown(const CVPrimitive* primitive, int index) const
{
    if (!primitive || !PictureOf(primitive->GetSign(index)))
        return false;
    return m_vPixmapIsDown[size_t(m_vSignToPixmap[size_t(primitive->GetSign(index))])] != 0;
}

int CVSign::GetSignHeight() const
{
    return m_vPixmaps.empty() ? 0 : m_vPixmaps.front().height();
}

bool CVSign::MayBeDeleted(const CVPrimitive* primitive)
{
    const CVGraphWidget* window = primitive ? primitive->GetWidget() : nullptr;
    return !(primitive && primitive->tester && window && window->m_bStatic);
}

void CVSign::DrawZeroLine(QPainter& painter, const CVPrimitive* primitive, const QRect& rect, float pixelsPerUnit,
                          float min, float high, float low, const QColor& colour)
{
    if (!primitive || !(low <= 0 && 0 <= high))
        return;
    QPen pen = primitive->selected ? QPen(colour, primitive->weight + 2) : QPen(primitive->firstColor, primitive->weight);
    pen.setStyle(Qt::SolidLine);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::BevelJoin);
    painter.setPen(pen);
    const int y0 = int(rect.bottom() + 1 - (0 - min) * pixelsPerUnit);
    painter.drawLine(rect.left(), y0, rect.right() + 1, y0);
}

int CVSign::GetIndexOnIntervalByValue(const CVPrimitive* primitive, int from, int to, float value)
{
    if (!primitive || from >= to)
        return -1;
    from = std::max(from, 0);
    to = std::min(to, primitive->GetDataPointCount());
    for (int i = from; i < to; ++i) {
        const float at = float(primitive->GetValue(i));
        if (at == value || std::fabs(at - value) <= std::ldexp(1.0f, -23) * std::max(std::fabs(at), std::fabs(value)))
            return i;
    }
    return -1;
}

int CVSign::CreateSymbol(CVGraphWidget* window, void*)
{
    return listed(window) ? 0 : 1;
}

int CVSign::CreateIndicator(CVGraphWidget* window, void*)
{
    return listed(window) ? 0 : 1;
}

int CVSign::Destroy(CVGraphWidget* window, void*)
{
    return listed(window) ? 0 : 1;
}
