#include "modules/chart/model/visitors.h"

#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/render/sign.h"
#include "modules/chart/window/linestudy.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QPixmap>
#include <QUuid>
#include <QWidget>

#include <algorithm>

namespace Visitors {

bool IsCandleView(int viewType)
{
    return viewType == 1 || viewType == 3 || viewType == 5 || viewType == 6 || viewType == 7;
}

bool IsLineView(int viewType)
{
    return viewType == 0 || viewType == 2 || viewType == 4 || viewType == 8 || viewType == 9 || viewType == 10;
}

namespace {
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
    if (!oldStyles.contains(primitive))
        oldStyles.insert(primitive, primitive->penStyle);
    primitive->penStyle = style;
}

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
    const double red = rgb & 0xFF, green = (rgb >> 8) & 0xFF, blue = (rgb >> 16) & 0xFF;
    return 0.299 * red + 0.587 * green + 0.114 * blue > 128 ? 0u : 0xFFFFFFu;
}
