#include "modules/chart/render/sign.h"

#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"

#include <QString>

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
