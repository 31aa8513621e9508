// The dealing widgets' fonts: every size a widget asks for goes through the
// dealing module's font table (larger sizes for some languages).
#pragma once

#include "modkit/module/module.h"
#include "modkit/ui/fontmanager.h"

class CIdsModule;

// The plug-in's module object as the class asked for; null when there is
// none or it is of another class.
template <class T> T* GetModule()
{
    return dynamic_cast<T*>(GetModule());
}

class CFxIdsFont : public CFxFont
{
public:
    // A copy of the font; the caller then asks for the size it wants.
    explicit CFxIdsFont(const QFont& font);
    // The family at that size, the module's correction applied at once.
    CFxIdsFont(const QString& family, int size);

    // The font at that nominal size, corrected.
    static QFont sized(const QFont& font, int size);
};
