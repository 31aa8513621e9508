/*
 * Fills the key record through which interfaces are registered and found, and sends it to the
 * core. The record works in both directions: its pointer field carries the object or the place for
 * the answer, and the result is read back after the send, so the callback has to answer before it
 * returns.
 */
#include "modkit/module/interfacekey.h"

#include "modkit/records/coremessages.h"

#include <cstring>

namespace fx {
namespace {
void copyField(char* field, size_t width, const char* text)
{
    if (!text)
        return;
    // Writes at most width - 1 characters and relies on the zeroed record for the terminator: a
    // field of 8 keeps 7 characters.
    std::strncpy(field, text, width - 1);
}
} // namespace

coreNameInterface MakeInterfaceKey(const char* type, const char* owner, const char* name)
{
    coreNameInterface key;
    std::memset(&key, 0, sizeof(key));
    copyField(key.type, sizeof(key.type), type);
    copyField(key.owner, sizeof(key.owner), owner);
    copyField(key.name, sizeof(key.name), name);
    return key;
}

void AskForFirst(coreNameInterface& key, void** first)
{
    *first = nullptr;
    // The key keeps the address of the caller's variable, which must therefore outlive the send.
    key.word = 1;
    key.pointer = first;
}

void* RegisterInterface(FX_MESSAGE_CALLBACK send, void* core, void* identity, const char* type, const char* owner,
                        const char* name, void* object)
{
    if (!send)
        return nullptr;
    coreNameInterface key = MakeInterfaceKey(type, owner, name);
    // In a registration the word holds the module's identity, not the 1 that marks a search.
    key.word = reinterpret_cast<intptr_t>(identity);
    key.pointer = object;
    send(core, CORE_REGISTER_INTERFACE, reinterpret_cast<FX_WPARAM>(&key), 0);
    // The core answers the handle in place of the object; an unchanged
    // pointer means it kept nothing.
    void* const handle = key.pointer;
    return handle == object ? nullptr : handle;
}

void* FindInterface(FX_MESSAGE_CALLBACK send, void* core, const char* type, const char* owner, const char* name)
{
    if (!send)
        return nullptr;
    coreNameInterface key = MakeInterfaceKey(type, owner, name);
    void* first = nullptr;
    AskForFirst(key, &first);
    send(core, CORE_GET_INTERFACE, reinterpret_cast<FX_WPARAM>(&key), 0);
    return first;
}
} // namespace fx
