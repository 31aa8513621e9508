/*
 * Turns calls about interfaces, texts and drawing tools into messages that send passes to the core
 * through the module's callback. Counts and handles start at zero or null, so a send that reaches
 * nobody returns just that. Listing tools takes two steps: GetCountLs asks for the number, and
 * GetListLs sizes its buffer by it. The path and tool lists live in the object, so a later call of
 * the same kind overwrites them.
 */
#include "modules/chart/module/interfacecore.h"

#include "modkit/module/interfacekey.h"
#include "modkit/module/module.h"
#include "modkit/records/coremessages.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/window/linestudy.h"

#include <algorithm>
#include <cstring>

namespace Interface {

CoreLsListForDpaWrap::CoreLsListForDpaWrap()
{
    line = nullptr;
    unused = 0;
    count = 0;
    tools = nullptr;
}

CoreLsListForDpaWrap& CoreLsListForDpaWrap::resize(int wanted)
{
    // assign, unlike a plain resize, also clears entries kept from an earlier listing; a negative
    // count such as -1 gives an empty list. The record's own count is left for the caller to set.
    m_entries.assign(size_t(wanted > 0 ? wanted : 0), CORE_OBJECT_SYSTEM{nullptr, nullptr});
    tools = m_entries.empty() ? nullptr : m_entries.data();
    return *this;
}

int Core::send(int message, const void* wparam, const void* lparam)
{
    if (!m_module || !m_module->SendCallback())
        return -1;
    return m_module->SendCallback()(m_module->CoreHandle(), message, reinterpret_cast<FX_WPARAM>(wparam),
                                    reinterpret_cast<FX_LPARAM>(lparam));
}

int Core::InsertTranslate(const char* context, const char* key, const char* text)
{
    coreInsertTranslate record;
    // With the record zeroed and one byte held back per field, strncpy leaves a terminated string
    // even where a text is cut.
    std::memset(&record, 0, sizeof(record));
    std::strncpy(record.context, context ? context : "", sizeof(record.context) - 1);
    std::strncpy(record.key, key ? key : "", sizeof(record.key) - 1);
    std::strncpy(record.text, text ? text : "", sizeof(record.text) - 1);
    return send(CORE_INSERT_TRANSLATE, &record, nullptr);
}

void* Core::GetInterface(const char* type, const char* owner, const char* name)
{
    return GetInterface(fx::MakeInterfaceKey(type ? type : "", owner ? owner : "", name ? name : ""));
}

void* Core::GetInterface(const coreNameInterface& key)
{
    coreNameInterface record = key;
    void* handle = nullptr;
    fx::AskForFirst(record, &handle);
    send(CORE_GET_INTERFACE, &record, nullptr);
    return handle;
}

coreDpaPath* Core::GetFullPathHandleDpa(void* source)
{
    // The core gets a writable record, so the list and its capacity are set again before the send.
    m_pathRecord.list = m_path.data();
    m_pathRecord.count = int32_t(m_path.size());
    send(CORE_GET_FULL_PATH_DPA, source, &m_pathRecord);
    return &m_pathRecord;
}

int Core::GetNumberOwnerLine(void* source)
{
    int32_t number = 0;
    send(CORE_GET_NUMBER_OWNER_LINE, source, &number);
    return number;
}

int Core::GetNumberPointArray(fxDataPointArray* array)
{
    int32_t number = 0;
    send(CORE_GET_NUMBER_DPA, array, &number);
    return number;
}

int Core::AddLs(CVLineStudy* tool)
{
    if (!tool)
        return -1;
    // A tool without a series still goes out, with a null line and a null source.
    fxDataPointArray* line = tool->primitive ? tool->primitive->array() : nullptr;
    coreLsBinding record;
    record.line = line;
    record.tool.handle = tool->lsInterface;
    record.tool.object = tool->lsObject;
    return send(CORE_ADD_LS, line ? line->dpa : nullptr, &record);
}

int Core::DelLs(void* first, void* second)
{
    return send(CORE_DEL_LS, first, second);
}

int Core::DelSafeLs(void* first, void* second)
{
    return send(CORE_DEL_SAFE_LS, first, second);
}

int Core::GetCountLs(CVPrimitive* primitive)
{
    if (!primitive)
        return 0;
    coreLsListForDpa record;
    record.line = primitive->array();
    record.unused = 0;
    record.count = 0;
    record.tools = nullptr;
    send(CORE_GET_COUNT_LS, primitive->indicator ? primitive->indicator->GetHandle() : nullptr, &record);
    return record.count;
}

coreLsListForDpa* Core::GetListLs(CVPrimitive* primitive, int count)
{
    // Tools stored on one series are few; a count beyond any real one is not
    // allocated for.
    const int kMaxTools = 4096;
    count = std::min(count, kMaxTools);
    m_list.resize(count);
    m_list.count = count > 0 ? count : 0;
    m_list.line = primitive ? primitive->array() : nullptr;
    void* source = primitive && primitive->indicator ? primitive->indicator->GetHandle() : nullptr;
    // The wrapper has a virtual destructor, so its record part may start at another address than
    // the wrapper itself; converting straight to a void pointer would pass the wrapper's address.
    send(CORE_GET_LIST_LS, source, static_cast<coreLsListForDpa*>(&m_list));
    return &m_list;
}

} // namespace Interface
