// Building the interface key record, registering an interface and looking one
// up: the one place that fills coreNameInterface for the core and the modules.
#pragma once

#include "modkit/records/corerecords.h"

namespace fx {
// A zeroed key with the three texts, each cut to what its field holds.
coreNameInterface MakeInterfaceKey(const char* type, const char* owner, const char* name);

// Turns a key into a search for the first match: the core writes the handle
// into *first (left null when nothing matches). Empty texts match anything.
void AskForFirst(coreNameInterface& key, void** first);

// Registers object under {type, owner, name} for the module whose identity
// handle is given; answers the interface handle (null when refused).
void* RegisterInterface(FX_MESSAGE_CALLBACK send, void* core, void* identity, const char* type, const char* owner,
                        const char* name, void* object);

// The first interface registered under {type, owner, name}, or null.
void* FindInterface(FX_MESSAGE_CALLBACK send, void* core, const char* type, const char* owner, const char* name);
} // namespace fx
