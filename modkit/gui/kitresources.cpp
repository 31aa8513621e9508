/*
 * Registers the compiled-in pictures once, however often it is asked.
 */
#include "modkit/gui/kitresources.h"

#include <QtGlobal>

// Stands outside the namespace because Q_INIT_RESOURCE cannot be used inside one.
static void registerKitResources()
{
    Q_INIT_RESOURCE(kitgui);
}

namespace fxkit {
void ensureResources()
{
    static const bool done = (registerKitResources(), true);
    Q_UNUSED(done);
}
} // namespace fxkit
