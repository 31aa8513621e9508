// The registry of named interfaces.
#include "core/app/core.h"
#include "modkit/module/interfacekey.h"

#include "core/app/corecontext.h"
#include "modkit/records/coremessages.h"

#include <cstring>

namespace {
// The registry keeps the first 29 characters of each text.
QByteArray keptText(const char* field, size_t width)
{
    // strnlen stops at the field's width, so a field without a closing zero is read no further
    // than its end.
    return QByteArray(field, int(strnlen(field, width))).left(29);
}

// Gives the text uncut, for comparing with what the registry holds; keptText gives the form that
// is stored.
QByteArray callerText(const char* field, size_t width)
{
    return QByteArray(field, int(strnlen(field, width)));
}

void copyText(char* field, size_t width, const QByteArray& text)
{
    // One byte is kept for the closing zero, so a longer text is cut and width must be at least 1.
    const size_t n = std::min(size_t(text.size()), width - 1);
    std::memcpy(field, text.constData(), n);
    field[n] = 0;
}
} // namespace

// ---- interface registry -----------------------------------------------------

void CCore::RegisterInterface(coreNameInterface* record)
{
    if (!record)
        return;
    // The record works both ways. On entry word carries the module and pointer its object; after
    // success word is 0 and pointer is the new handle.
    CConnectedModule* module = reinterpret_cast<CConnectedModule*>(record->word);
    // The module comes as a bare number, so it is looked up among the loaded modules before its
    // receive entry is read below. A failed lookup leaves the record as it was.
    if (!IsLoadedModule(module))
        return;
    try {
        const QByteArray type = callerText(record->type, sizeof(record->type));
        const QByteArray owner = callerText(record->owner, sizeof(record->owner));
        const QByteArray name = callerText(record->name, sizeof(record->name));
        CListInfo* group = nullptr;
        for (CListInfo* g : m_interfaces) {
            if (g->type == type) {
                group = g;
                break;
            }
        }
        // Only a type that already has a group is checked: there both owner and name must be given
        // and the pair must be new. The first interface of a type skips this test.
        if (group) {
            bool refused = owner.isEmpty() || name.isEmpty();
            for (fxOwnerInfo* info : group->interfaces) {
                if (refused)
                    break;
                if (info->owner == owner && info->name == name)
                    refused = true;
            }
            if (refused) {
                // A refusal shows as a null pointer with word still holding the module.
                record->pointer = nullptr;
                return;
            }
        }
        std::unique_ptr<fxOwnerInfo> info(new fxOwnerInfo());
        info->owner = keptText(record->owner, sizeof(record->owner));
        info->name = keptText(record->name, sizeof(record->name));
        // The handle belongs to info, whose destructor deletes it, so an exception further down
        // frees both.
        info->handle = new CInterfaceModule(module, record->pointer, module->ReceiveEntry());
        if (!group) {
            std::unique_ptr<CListInfo> created(new CListInfo());
            created->type = keptText(record->type, sizeof(record->type));
            group = created.get();
            m_interfaces.addOne(created.release());
        }
        // The handle is read out first, because info is empty after release.
        CInterfaceModule* handle = info->handle;
        group->interfaces.addOne(info.release());
        record->word = 0;
        record->pointer = handle;
    } catch (const std::bad_alloc&) {
        // The caller's object stays in the record: nothing was registered.
        CoreTextLog().addMessage("Error in <CCore::RegisterInterface> out of memory, not registered", 0);
    }
}

int CCore::GetInterfaces(coreNameInterface* query)
{
    if (!query)
        return 1;
    // On entry word is the room in the array that pointer leads to, counted in handles.
    const int32_t capacity = int32_t(query->word);
    void** out = static_cast<void**>(query->pointer);
    const QByteArray type = callerText(query->type, sizeof(query->type));
    // An empty type lists the interfaces of all groups, group by group. Owner and name are not
    // looked at here, and word keeps the capacity: the result is the return value alone.
    if (type.isEmpty()) {
        if (m_interfaces.getCountList() == 0 || capacity <= 0 || !out)
            return 0;
        int written = 0;
        for (CListInfo* group : m_interfaces)
            for (fxOwnerInfo* info : group->interfaces) {
                if (written >= capacity)
                    return written;
                out[written++] = info->handle;
            }
        return written;
    }
    CListInfo* group = nullptr;
    for (CListInfo* g : m_interfaces)
        if (g->type == type) {
            group = g;
            break;
        }
    if (!group) {
        // An unknown type returns 1 with word 0, while a single match returns 1 with word 1, so
        // word tells the two apart.
        query->word = 0;
        return 1;
    }
    if (!out || capacity <= 0)
        return 1;
    const QByteArray owner = callerText(query->owner, sizeof(query->owner));
    const QByteArray name = callerText(query->name, sizeof(query->name));
    int written = 0;
    query->word = 0;
    for (fxOwnerInfo* info : group->interfaces) {
        if (written >= capacity)
            break;
        // An empty owner or name matches any. With room for 2 and 3 matches, two handles are
        // written and both word and the return value are 2.
        if ((owner.isEmpty() || info->owner == owner) && (name.isEmpty() || info->name == name)) {
            out[written++] = info->handle;
            query->word = written;
        }
    }
    return written;
}

int32_t CCore::GetInterfaceCount(const coreNameInterface* query) const
{
    if (!query)
        return 0;
    // Matches by the same rules as GetInterfaces but without a capacity, so the result can be used
    // to size the array for it.
    const QByteArray type = callerText(query->type, sizeof(query->type));
    int32_t count = 0;
    if (type.isEmpty()) {
        for (CListInfo* group : m_interfaces)
            count += group->interfaces.getCountList();
        return count;
    }
    const QByteArray owner = callerText(query->owner, sizeof(query->owner));
    const QByteArray name = callerText(query->name, sizeof(query->name));
    for (CListInfo* group : m_interfaces) {
        if (group->type != type)
            continue;
        for (fxOwnerInfo* info : group->interfaces)
            if ((owner.isEmpty() || info->owner == owner) && (name.isEmpty() || info->name == name))
                ++count;
        break;
    }
    return count;
}

int CCore::GetInterfaceName(void* handle, coreNameInterface* record) const
{
    if (!record)
        return 1;
    // The handle is only compared and never followed, so an unknown or null one just ends in the
    // return value 1.
    for (CListInfo* group : m_interfaces)
        for (fxOwnerInfo* info : group->interfaces)
            if (info->handle == handle) {
                copyText(record->type, sizeof(record->type), group->type);
                copyText(record->owner, sizeof(record->owner), info->owner);
                copyText(record->name, sizeof(record->name), info->name);
                return 0;
            }
    return 1;
}

void CCore::SendToAllInterfaces(const coreBroadcastMessage* record)
{
    if (!record)
        return;
    // A receiver may register interfaces while it handles the message: walk
    // the handles as they were, so a new one is reached from the next pass.
    std::vector<CInterfaceModule*> handles;
    for (CListInfo* group : m_interfaces)
        for (fxOwnerInfo* info : group->interfaces)
            handles.push_back(info->handle);
    // The copied pointers stay valid during the walk because the registry only grows while the
    // core runs.
    for (CInterfaceModule* handle : handles) {
        CConnectedModule* module = handle->module;
        if (module && module->ReceiveEntry())
            CallModule(module, module->ReceiveEntry(), handle->object, record->message, record->wparam, record->lparam);
    }
}

void CCore::GetModuleList(coreModuleList* record) const
{
    if (!record || !record->list || record->capacity <= 0)
        return;
    // Entry 0 is the core itself and the modules follow in list order. With a capacity of 3 and 5
    // modules, the core and the first two are written.
    MODULE_INFO& own = record->list[0];
    copyText(own.name, sizeof(own.name), "Zerv.Core");
    copyText(own.description, sizeof(own.description), "Core");
    own.majorVersion = 7;
    own.middleVersion = 1;
    own.minorVersion = 35;
    own.coreVersion = FX_CORE_INTERFACE_VERSION;
    own.build = 111;
    int index = 1;
    for (CConnectedModule* module : m_modules) {
        if (index >= record->capacity)
            break;
        std::memcpy(&record->list[index++], &module->Info(), sizeof(MODULE_INFO));
    }
}

int32_t CCore::GetModuleCount() const
{
    // The extra one is the core's own entry in GetModuleList.
    return m_modules.getCountList() + 1;
}

void* CCore::FirstInterface(const char* type, const char* owner, const char* name)
{
    coreNameInterface query = fx::MakeInterfaceKey(type, owner, name);
    void* first = nullptr;
    fx::AskForFirst(query, &first);
    // The return value is not needed: first starts as null, and null is what the caller gets when
    // no handle is written.
    GetInterfaces(&query);
    return first;
}
