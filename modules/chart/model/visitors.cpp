/*
 * Searches, marks and restyles a chart's series and the drawing tools on them, one series per
 * call, and adds helpers for hit tests, colours, menus and images. A caller sets a visitor's input
 * fields, passes it the series in turn and reads the result fields afterwards; results build up
 * over the calls, so a new search needs a fresh visitor. The view type tests serve both the
 * searches and the ordering of sources. The hit tests turn times into columns and values into rows
 * on the series' layer, then compare them with the point in pixels.
 */
#include "modules/chart/model/visitors.h"

#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modkit/records/linestudyrecords.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/render/sign.h"
#include "modules/chart/render/timescale.h"
#include "modules/chart/window/graphwidget.h"
#include "modules/chart/window/linestudy.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QPixmap>
#include <QPoint>
#include <QUuid>
#include <QWidget>

#include <algorithm>

namespace Visitors {

// The candle and line sets do not overlap and together cover 0 to 10; a view type outside that
// range is neither.
bool IsCandleView(int viewType)
{
    return viewType == 1 || viewType == 3 || viewType == 5 || viewType == 6 || viewType == 7;
}

bool IsLineView(int viewType)
{
    return viewType == 0 || viewType == 2 || viewType == 4 || viewType == 8 || viewType == 9 || viewType == 10;
}

namespace {
// Null for a series without an array, so a search for a null handle would match such a series.
// FindObject turns a null handle away first.
void* ownerHandle(const CVPrimitive* primitive)
{
    return primitive->array() ? primitive->array()->dpa : nullptr;
}

bool isSignOrTester(const CVPrimitive* primitive)
{
    return CVSign::IsSign(primitive) || CVSign::IsSt(primitive) || CVSign::IsStDeal(primitive);
}
} // namespace

void CheckExistTimeFrame::Visit(CVPrimitive* primitive)
{
    if (!primitive->array())
        return;
    const namePeriod& period = primitive->array()->instrument.period;
    if (period.letter == letter && period.count == count)
        found = 1;
}

void FindPrimByHandleAndIndex::Visit(CVPrimitive* primitive)
{
    // The walk is not stopped by a match, so with several matches the last series visited is the
    // result.
    if (ownerHandle(primitive) == handle && primitive->lineIndex == lineIndex)
        result = primitive;
}

void FindIndByHandle::Visit(CVPrimitive* primitive)
{
    if (primitive->indicator && primitive->indicator->GetHandle() == handle)
        result = primitive->indicator;
}

void FindWidgetIndicators::Visit(CVPrimitive* primitive)
{
    // The set keeps one entry for an indicator with several series. A series without an indicator
    // puts a null in it, which readers must expect.
    indicators.insert(primitive->indicator);
}

void FindCandles::Visit(CVPrimitive* primitive)
{
    if (primitive->viewType == 5)
        list.push_back(primitive);
}

void FindAllIndicators::Visit(CVPrimitive* primitive)
{
    if (IsCandleView(primitive->viewType))
        list.push_back(primitive);
}

void FindPrimByName::Visit(CVPrimitive* primitive)
{
    if (!primitive->array())
        return;
    const unsigned short* text = primitive->array()->instrument.name;
    // The name is read up to its zero or to 255 units, so a name that fills the field without a
    // terminator is not overrun.
    int length = 0;
    while (length < 255 && text[length])
        ++length;
    if (QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length) == name)
        list.push_back(primitive);
}

void FindSelectedObj::Visit(CVPrimitive* primitive)
{
    if (primitive->selected)
        primitives.push_back(primitive);
    for (CVLineStudy* tool : primitive->lineStudies())
        if (tool->selected)
            tools.push_back(tool);
}

void FindLineStudies::Visit(CVPrimitive* primitive)
{
    const auto& tools = primitive->lineStudies();
    list.insert(list.end(), tools.begin(), tools.end());
}

void FindObject::Visit(CVPrimitive* primitive)
{
    if (!handle)
        return;
    if (ownerHandle(primitive) == handle)
        found = true;
    for (CVLineStudy* tool : primitive->lineStudies())
        if (tool->lsObject == handle)
            found = true;
}

void FindEmptyAreas::Visit(CVPrimitive* primitive)
{
    // The list starts with the window's areas and loses the area of each visited series, so it
    // means "empty areas" only once the whole walk is done.
    CVGraphArea* area = primitive->GetArea();
    areas.erase(std::remove(areas.begin(), areas.end(), area), areas.end());
}

void SetSelected::Visit(CVPrimitive* primitive)
{
    if (flags & 0x01)
        primitive->SetSelected(value);
    if (flags & 0x10)
        for (CVLineStudy* tool : primitive->lineStudies())
            tool->SetSelected(value);
}

void SetIndPenStyle::Visit(CVPrimitive* primitive)
{
    if (!IsLineView(primitive->viewType))
        return;
    if (primitive->tester && !includeTester)
        return;
    // Only the first style is kept, so a repeated visit does not lose it: with a pen style of 1
    // and two visits setting 3, the kept value is still 1.
    if (!oldStyles.contains(primitive))
        oldStyles.insert(primitive, primitive->penStyle);
    primitive->penStyle = style;
}

void SetLsPenStyle::Visit(CVPrimitive* primitive)
{
    if (!primitive)
        return;
    // Shapes are remembered by address, so a kept style is good only while the tool's shape table
    // stays where it is.
    for (CVLineStudy* tool : primitive->lineStudies())
        for (int i = 0; tool->cpShapes.shapes && i < tool->cpShapes.countShapes; ++i) {
            lsShape* shape = &tool->cpShapes.shapes[i];
            // A packed record: its field is read by value, never bound to a reference.
            const int old = shape->penStyle;
            if (!oldStyles.contains(shape))
                oldStyles.insert(shape, old);
            shape->penStyle = style;
        }
}

void SetLsPenStyle::Restore(CVPrimitive* primitive) const
{
    if (!primitive)
        return;
    // The search goes from the shapes the tools hold now to the kept styles, not the other way, so
    // an address kept for a shape that is gone is never followed.
    for (CVLineStudy* tool : primitive->lineStudies())
        for (int i = 0; tool->cpShapes.shapes && i < tool->cpShapes.countShapes; ++i) {
            lsShape* shape = &tool->cpShapes.shapes[i];
            const auto kept = oldStyles.constFind(shape);
            if (kept != oldStyles.constEnd())
                shape->penStyle = kept.value();
        }
}

// Judges each source by its first series. An empty source never goes before another, and a filled
// one always goes before an empty one. Two candle sources answer false both ways, so neither is
// put ahead.
bool InstrFirst(CVIndicator* left, CVIndicator* right)
{
    if (!left || left->primitives().empty())
        return false;
    if (!right || right->primitives().empty())
        return true;
    const CVPrimitive* first = left->primitives().front();
    const CVPrimitive* second = right->primitives().front();
    return IsCandleView(first->viewType) && !isSignOrTester(first) && !IsCandleView(second->viewType);
}

} // namespace Visitors

void SetBackgroundColor(QWidget* widget, const QColor& colour)
{
    if (!widget)
        return;
    QPalette palette = widget->palette();
    palette.setBrush(QPalette::All, widget->backgroundRole(), QBrush(colour));
    widget->setPalette(palette);
}

namespace Pixmap {
QPixmap fromMimeSource(const QString& name)
{
    // The prefix makes the name a path in Qt's resources; a name not found there gives a null
    // pixmap.
    return QPixmap(":/" + name);
}
} // namespace Pixmap

namespace Image {
QImage fromMimeSource(const QString& name)
{
    return QImage(":/" + name);
}
} // namespace Image

namespace MimeData {
bool Provides(const QMimeData* data, const QString& format)
{
    return data && data->formats().contains(format);
}
} // namespace MimeData

QString GetRandFileName()
{
    // A name nobody can guess or predict, unlike the C library's generator.
    return QUuid::createUuid().toString(QUuid::Id128);
}

namespace Menu {
QAction* AddAction(QMenu* menu, const QString& text, int data)
{
    if (!menu)
        return nullptr;
    QAction* action = menu->addAction(text);
    action->setData(data);
    return action;
}
} // namespace Menu

unsigned InverseColor(unsigned rgb)
{
    // Red is in the lowest byte. Pure red, 0x0000FF, weighs about 76 and gets white; pure green,
    // 0x00FF00, weighs about 150 and gets black.
    const double red = rgb & 0xFF, green = (rgb >> 8) & 0xFF, blue = (rgb >> 16) & 0xFF;
    return 0.299 * red + 0.587 * green + 0.114 * blue > 128 ? 0u : 0xFFFFFFu;
}

namespace {
// The screen column of a time on the series' layer.
int screenX(const CVGraphLayer& layer, CVGraphWidget& window, const CVPrimitive& primitive, int time)
{
    int count = 0;
    const int unit = primitive.GetTimeInterval(count);
    const int slot = window.GetTimeScale()->GetVirtualTimePos(time, unit, count);
    const QRect& rect = layer.rcLayer;
    // Multiplying before dividing, in 64 bits, keeps the fraction of a slot and avoids overflow.
    // For a layer from 10 to 109 with 50 visible slots, slot 7 and first slot 2 give 5 * 100 / 50
    // = 10; with a slot width of 2 the column is 10 + 1 + 10 = 21. The visible slots must not be
    // 0, which hitLayer ensures.
    const long long offset =
        (static_cast<long long>(slot) - layer.firstSlot) * (static_cast<long long>(rect.right()) - rect.left() + 1) /
        layer.visibleSlots;
    return int(rect.left() + 0.5 * layer.slotWidth + double(offset));
}

// The layer and window a hit test draws on; null when the series shows no slots.
const CVGraphLayer* hitLayer(const CVPrimitive* primitive, CVGraphWidget*& window)
{
    // The window is set even when the answer is null, so callers go by the returned layer.
    window = primitive ? primitive->GetWidget() : nullptr;
    const CVGraphLayer* layer = primitive ? primitive->GetLayer() : nullptr;
    if (!window || !layer || layer->visibleSlots <= 0)
        return nullptr;
    return layer;
}

int lineY(int x1, int y1, int x2, int y2, int x)
{
    // The ends must differ in x, or this divides by zero; both callers handle upright lines first.
    // From (0,0) to (10,20), x = 15 gives 30.
    return int(y1 + (static_cast<long long>(x) - x1) * (static_cast<long long>(y2) - y1) / (x2 - x1));
}
} // namespace

bool PointInLine(const lsShape& shape, const CVPrimitive* primitive, const QPoint& point)
{
    CVGraphWidget* window = nullptr;
    const CVGraphLayer* layer = hitLayer(primitive, window);
    // A line shape carries its ends in its first item.
    if (!layer || !shape.items || shape.countItems < 1)
        return false;
    const auto& line = *static_cast<const lsShapeLine*>(shape.items);
    if (line.first.time < 0 || line.second.time < 0)
        return false;
    const int x1 = screenX(*layer, *window, *primitive, line.first.time);
    const int y1 = layer->CalcY(line.first.value);
    const int x2 = screenX(*layer, *window, *primitive, line.second.time);
    const int y2 = layer->CalcY(line.second.value);
    const int tolerance = 5;
    bool hit = layer->PtInLine(QPoint(x1, y1), QPoint(x2, y2), point, tolerance);
    const QRect& rect = layer->rcLayer;
    // The extensions run to the layer's own edges, wherever it lies in the window.
    if (line.extendRight && !hit) {
        // The extension starts at the right-hand end and is cut at the column past the layer's
        // edge. An upright line has no right side, so it runs from its second end to the top here,
        // and to the bottom for the left extension.
        const QPoint far = x1 == x2 ? QPoint(x1, rect.top()) : QPoint(rect.right() + 1, lineY(x1, y1, x2, y2, rect.right() + 1));
        const QPoint from = x1 > x2 ? QPoint(x1, y1) : QPoint(x2, y2);
        hit = layer->PtInLine(from, far, point, tolerance);
    }
    if (line.extendLeft && !hit) {
        const QPoint far = x1 == x2 ? QPoint(x1, rect.bottom() + 1) : QPoint(rect.left(), lineY(x1, y1, x2, y2, rect.left()));
        const QPoint from = x1 >= x2 ? QPoint(x2, y2) : QPoint(x1, y1);
        hit = layer->PtInLine(from, far, point, tolerance);
    }
    return hit;
}

bool PointInCP(const lsPointShape& controlPoint, const CVPrimitive* primitive, const QPoint& point)
{
    CVGraphWidget* window = nullptr;
    const CVGraphLayer* layer = hitLayer(primitive, window);
    if (!layer)
        return false;
    const int x = screenX(*layer, *window, *primitive, controlPoint.time);
    const int y = layer->CalcY(controlPoint.value);
    // Both limits are included, so the target is a square of 5 by 5 pixels around the point.
    return point.x() >= x - 2 && point.x() <= x + 2 && point.y() >= y - 2 && point.y() <= y + 2;
}
