// What the message forms, confirmation pages and the wait animation share:
// their pictures, in a resource file of the static library that is brought
// in by hand before the first picture is loaded, and their fonts.
#pragma once

#include "modkit/ui/fontmanager.h"

#include <QFont>
#include <QString>

namespace dealing {
void InitFormResources();
// The family at the point size the module's font table makes of the
// nominal size.
QFont FormFont(const QString& family, int nominalSize);
// The same with the family of the screen element in the module's font table
// ("Arial" without a module).
QFont FormFont(font::elementCode element, int nominalSize);
} // namespace dealing
