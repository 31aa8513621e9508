/*
 * Wraps messages to the drawing-tools interface that the caller passes in, sent through the
 * module's callback. Counts, the precision and the creation and name records get a default before
 * the send, so a call that reaches nobody still gives a defined value. CreateObject reuses one
 * record for its answers, so a caller that needs the new object's handle later, for DeleteObject
 * or the queries, must copy it before the next creation.
 */
#include "modules/chart/module/interfacels.h"

#include "modkit/module/module.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/linestudyrecords.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/window/linestudy.h"

#include <QString>

#include <cstring>

namespace Interface {

int Ls::send(void* target, int message, const void* wparam, const void* lparam)
{
    // A proxy without an interface (a copy) reaches nobody.
    if (!m_module || !m_module->SendCallback() || !target)
        return -1;
    return m_module->SendCallback()(target, message, reinterpret_cast<FX_WPARAM>(wparam),
                                    reinterpret_cast<FX_LPARAM>(lparam));
}

lsCreateObject* Ls::CreateObject(const char* name, CVPrimitive* primitive, void* tools)
{
    // Clearing the shared record first keeps the previous tool's object and counts from showing
    // through when the send fails, and leaves a cut name terminated.
    std::memset(&m_create, 0, sizeof(m_create));
    if (name)
        std::strncpy(m_create.name, name, sizeof(m_create.name) - 1);
    m_create.dpa = primitive ? primitive->array() : nullptr;
    // The new tool takes the background of the area its series lies on.
    const CVGraphArea* area = primitive ? primitive->GetArea() : nullptr;
    m_create.area = area ? int32_t(area->properties.BackgroundColor) : 0;
    send(tools, LS_CREATE_OBJECT, &m_create, nullptr);
    return &m_create;
}

int Ls::DeleteObject(void* tools, void* object)
{
    return send(tools, LS_DELETE_OBJECT, object, nullptr);
}

int Ls::GetCountControlPoint(void* tools, void* object)
{
    int32_t count = 0;
    send(tools, LS_GET_COUNT_CP, object, &count);
    return count;
}

int Ls::GetCountShape(void* tools, void* object)
{
    int32_t count = 0;
    send(tools, LS_GET_COUNT_SHAPES, object, &count);
    return count;
}

int Ls::GetCountOutShape(void* tools, void* object, lsSizeOutShape* sizes)
{
    return send(tools, LS_GET_COUNT_OUT_SHAPE, object, sizes);
}

int Ls::GetListControlPointer(void* tools, void* object, lsControlPointsShapes* shapes)
{
    return send(tools, LS_GET_CP_SHAPE, object, shapes);
}

int Ls::GetName(void* tools, void* object, char* name, QString& text)
{
    lsName record;
    std::memset(&record, 0, sizeof(record));
    const int result = send(tools, LS_GET_NAME, object, &record);
    // The module may fill every unit: the texts end at the field's end.
    int units = 0;
    while (units < int(sizeof(record.text) / sizeof(record.text[0])) && record.text[units])
        ++units;
    text = QString::fromUtf16(reinterpret_cast<const char16_t*>(record.text), units);
    if (name) {
        // The caller's buffer must hold the whole name field, as all its bytes are copied whatever
        // the string's length; the last is then forced to zero.
        std::memcpy(name, record.name, sizeof(record.name));
        name[sizeof(record.name) - 1] = 0;
    }
    return result;
}

int Ls::Focus(CVLineStudy* tool, int value)
{
    if (!tool)
        return -1;
    lsFocus record;
    record.object = tool->lsObject;
    // The focus state comes from the tool's own selected flag, so that must be set before the
    // call; value only carries the colour.
    record.focused = tool->selected ? 1 : 0;
    record.color = uint32_t(value);
    return send(tool->lsInterface, LS_SET_FOCUS, &record, nullptr);
}

int Ls::GetPrecision(void* tools, void* object)
{
    int32_t precision = 4;
    send(tools, LS_GET_PRECISION, object, &precision);
    return precision;
}

} // namespace Interface
