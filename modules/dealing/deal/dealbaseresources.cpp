/*
 * Registers the deal pictures and the kit's resources once per process, on the first call.
 */
#include "modules/dealing/deal/dealbaseresources.h"

#include "modkit/gui/kitresources.h"

#include <QtGlobal>

// Stands outside the namespace because Q_INIT_RESOURCE cannot be used inside one.
static void registerDealBase()
{
    Q_INIT_RESOURCE(dealbase);
}

namespace dealing {
void ensureDealBaseResources()
{
    static const bool registered = [] {
        registerDealBase();
        fxkit::ensureResources();
        return true;
    }();
    (void)registered;
}
} // namespace dealing
