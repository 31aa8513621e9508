/*
 * Recognises the strategy tester's series by the instrument name of their data, draws and
 * hit-tests their sign pictures, and adds or removes tester data on a chart window. A sign code
 * passes through two tables, first to a picture and then to that picture's side of the value row;
 * drawing and hit test share one placement, so they agree. Adding lets the window build the
 * series, then finds them again by the core handle and marks them as the tester's.
 */
#include "modules/chart/render/sign.h"

#include "modules/chart/model/primitive.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/dparecords.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/module/interfacecore.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/window/graphwidget.h"

#include <QPainter>
#include <QPen>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>

namespace {
// Reads at most 255 units, so a name without a terminating zero still ends; null gives an empty
// string, which matches none of the names below.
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

// Signs are recognised in view type 0 only, while the two line tests above also take view type 2.
bool CVSign::IsSign(const CVPrimitive* primitive)
{
    return primitive && primitive->viewType == 0 && IsSignName(arrayName(primitive));
}

CVSign::CVSign()
{
    // The order of the files is the picture number both tables rely on, so a picture added in the
    // middle shifts the entries after it.
    static const char* const files[] = {
        ":/st_open_long.png",         ":/st_open_short.png",    ":/st_close_deal.png",      ":/st_order_long.png",
        ":/st_order_long_2.png",      ":/st_order_short.png",   ":/st_order_short_2.png",   ":/st_order_move_long.png",
        ":/st_order_move_long_2.png", ":/st_order_move_short.png", ":/st_order_move_short_2.png"};
    for (const char* file : files)
        m_vPixmaps.emplace_back(QString::fromLatin1(file));
    // Indexed by sign code, giving a picture number: code 2 takes picture 1, codes 1, 3 and 4
    // share picture 2, and -1 leaves code 13 without one.
    m_vSignToPixmap = {0, 2, 1, 2, 2, 3, 4, 7, 8, 5, 6, 9, 10, -1};
    // Indexed by picture number, not by code; 1 puts the picture above the value row. Code 2 is
    // thus looked up as entry 1.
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
    // For a picture 16 high and value row 100, a down picture covers rows 84 to 99, codes 1, 3 and
    // 4 start at 92, centred on the row, and the others cover 100 to 115.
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
    // bottom() is the last row inside the rectangle, hence the 1 added. With bottom 199, min 10, 4
    // pixels per unit and value 15 the row is 200 - 20 = 180.
    const int y = int(rect.bottom() + 1 - (float(primitive->GetValue(index)) - min) * pixelsPerUnit);
    // A hidden series still answers its row, so the caller gets the position without a picture.
    if (primitive->pens[0].style() == Qt::NoPen || primitive->penStyle == 0)
        return y;
    QRect place;
    if (!Place(primitive->GetSign(index), x, y, place))
        return y;
    painter.drawPixmap(place.topLeft(), *PictureOf(primitive->GetSign(index)));
    if (primitive->selected) {
        painter.setBrush(Qt::NoBrush);
        // A one-pixel outline reaches one pixel beyond the width and height given to drawRect, so
        // both are cut by one to keep the frame on the picture.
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
    // The row of value 0 by the same formula as in Draw: bottom 199, min -10 and 4 pixels per unit
    // give 200 - 40 = 160.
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
        // The tolerance is relative, 2^-23 of the larger magnitude: about 0.012 at 100000, where
        // neighbouring floats lie 0.0078 apart. The plain equality is needed too, because two
        // equal infinities differ by NaN and would fail the second test.
        if (at == value || std::fabs(at - value) <= std::ldexp(1.0f, -23) * std::max(std::fabs(at), std::fabs(value)))
            return i;
    }
    return -1;
}

namespace {
// Every series of the window that draws the array of that core handle.
std::vector<CVPrimitive*> seriesOf(CVGraphWidget* window, void* array)
{
    if (!array)
        return {};
    CVPrimitive::FindByHandle find;
    find.handle = array;
    for (CVIndicator* indicator : window->m_indicators)
        for (CVPrimitive* primitive : indicator->primitives())
            find.Visit(primitive);
    return find.list;
}

void describe(CVGraphWidget* window, void* array, coreNameDpa& name)
{
    // Cleared first, so a text field the core does not fill reads as empty.
    std::memset(&name, 0, sizeof(name));
    window->SendMessageCore(CORE_GET_NAME_DPA, array, &name);
}

QString latin(const char* text, size_t size)
{
    // A text may fill its field without a terminator, so the field size bounds the length.
    return QString::fromLatin1(text, int(strnlen(text, size)));
}
} // namespace

int CVSign::CreateSymbol(CVGraphWidget* window, void* array)
{
    if (!listed(window))
        return 1;
    if (window->GetAreaCount() == 0)
        window->CreateFirstArea();
    window->setFocus(Qt::OtherFocusReason);
    // Saved because the add runs with the flag off; a refused add puts it back.
    const bool zoomUndo = window->m_bZoomUndo;
    window->m_bZoomUndo = false;
    auto name = std::make_unique<coreNameDpa>();
    describe(window, array, *name);
    window->UpdatePrimitiveCount();
    // Counted before the add, so that the clean-up below looks only at areas beyond these.
    const int areas = window->GetAreaCount();
    // The record is packed: its fields are copied out before they are read.
    coreNameInstrument instrument;
    std::memcpy(&instrument, reinterpret_cast<const char*>(name.get()) + offsetof(coreNameDpa, instrument),
                sizeof(instrument));
    int32_t lastWord = 0;
    std::memcpy(&lastWord, reinterpret_cast<const char*>(name.get()) + offsetof(coreNameDpa, notView), sizeof(lastWord));
    window->AddPrimaryPrimitive(text(instrument.name), latin(instrument.symbol, sizeof(instrument.symbol)),
                                instrument.period, latin(name->provider, sizeof(name->provider)), lastWord, array);
    const std::vector<CVPrimitive*> made = seriesOf(window, array);
    // An add the window refused made no series: the window stays as it was.
    if (made.empty()) {
        window->m_bZoomUndo = zoomUndo;
        return 1;
    }
    for (CVPrimitive* primitive : made)
        primitive->tester = true;
    CVPrimitive* first = made.front();
    const int layerIndex = window->CreateLayer(0);
    CVGraphLayer* layer = window->GetArea(0) ? window->GetArea(0)->LayerAt(layerIndex) : nullptr;
    if (layer) {
        // The first series moves to a new layer of area 0; it leaves the old list first, or two
        // layers would hold it.
        if (CVGraphLayer* old = first->GetLayer()) {
            auto& list = old->primitives();
            list.erase(std::remove(list.begin(), list.end(), first), list.end());
        }
        first->SetLayer(layer);
        layer->primitives().push_back(first);
    }
    window->DeleteUnusedLayers();
    // Goes from the last area down, so a deletion does not shift the numbers still to be visited.
    // With one area before and three now, areas 2 and 1 are looked at; one stays only if a series
    // in it carries line studies.
    for (int a = window->GetAreaCount() - 1; a >= areas; --a) {
        CVGraphArea* area = window->GetArea(a);
        bool tools = false, any = false;
        for (CVGraphLayer* each : area->layers())
            for (const CVPrimitive* primitive : each->primitives()) {
                any = true;
                tools = tools || !primitive->lineStudies().empty();
            }
        if (!any || !tools)
            window->DeleteGraphArea(a);
    }
    window->UpdateTitle();
    window->ChangeDesktop();
    return 0;
}

int CVSign::CreateIndicator(CVGraphWidget* window, void* array)
{
    if (!listed(window))
        return 1;
    window->setFocus(Qt::OtherFocusReason);
    auto name = std::make_unique<coreNameDpa>();
    describe(window, array, *name);
    window->UpdatePrimitiveCount();
    window->AddSecondaryPrimitive(latin(name->object, sizeof(name->object)), array);
    // Unlike in CreateSymbol, an add that made no series is not reported: the loop marks nothing
    // and the answer is still 0.
    for (CVPrimitive* primitive : seriesOf(window, array))
        primitive->tester = true;
    window->DeleteStLine();
    window->UpdateTitle();
    window->ChangeDesktop();
    return 0;
}

int CVSign::Destroy(CVGraphWidget* window, void* array)
{
    if (CVIndicator* indicator = window->FindIndicator(array)) {
        // DeletePrimitive has to shorten the indicator's list, or the loop would not end. The
        // layer's list is emptied before the deletion, so it does not keep a pointer to the series
        // being deleted.
        while (!indicator->primitives().empty()) {
            CVPrimitive* last = indicator->primitives().back();
            CVGraphLayer* layer = last->GetLayer();
            if (layer)
                layer->primitives().clear();
            indicator->DeletePrimitive(last);
            if (layer)
                window->GetLayerPrimitives(layer, layer->primitives(), false);
        }
        // The sources built on this one go with it.
        std::vector<CVIndicator*> dependent;
        // A source depends on this one when its path in the core contains the handle. The
        // dependent ones are collected first, because removing one inside the loop would change
        // the list being walked.
        CVGraphModule* module = GetGraphModule();
        for (CVIndicator* other : window->m_indicators) {
            if (other == indicator || !module)
                continue;
            const coreDpaPath* path = module->core().GetFullPathHandleDpa(other->GetHandle());
            for (int i = 0; path && path->list && i < path->count; ++i)
                if (path->list[i] == array) {
                    dependent.push_back(other);
                    break;
                }
        }
        const size_t before = window->m_indicators.size();
        for (CVIndicator* other : dependent)
            window->RemoveIndicator(other);
        if (window->m_indicators.size() != before)
            window->SendMessageCore(CORE_RELEASE_DPA, nullptr, nullptr);
        window->RemoveIndicator(indicator);
    } else {
        // Without an indicator of that handle, only the last matching series in area and layer
        // order is removed, and only after the walk, so that no list changes under the loops.
        CVPrimitive* last = nullptr;
        for (int a = 0; a < window->GetAreaCount(); ++a)
            for (CVGraphLayer* layer : window->GetArea(a)->layers())
                for (CVPrimitive* primitive : layer->primitives())
                    if (primitive->array() && primitive->array()->dpa == array)
                        last = primitive;
        if (last)
            window->RemovePrimitive(last);
    }
    window->UpdatePrimitiveCount();
    if (CVGraphModule* module = GetGraphModule())
        module->logText(QStringLiteral("m_bUpdatePrimitivePositions = %1|Sign|272").arg(window->m_bUpdatePrimitivePositions ? 1 : 0));
    if (window->m_bUpdatePrimitivePositions)
        window->UpdatePrimitivePositions();
    for (int a = 0; a < window->GetAreaCount(); ++a)
        for (CVGraphLayer* layer : window->GetArea(a)->layers())
            layer->UpdatePrimitivesData();
    // A window left without data sources is cleared as a whole; otherwise only its unused layers
    // go.
    if (window->m_indicators.empty())
        window->ClearAll();
    else
        window->DeleteUnusedLayers();
    window->UpdateTitle();
    window->ChangeDesktop();
    return 0;
}
