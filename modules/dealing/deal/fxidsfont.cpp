#include "modules/dealing/deal/fxidsfont.h"

#include "modules/dealing/dealingservices.h"

namespace {
// The fonts follow the dealing module object's settings; any other module
// object gives none.
const CModule* dealingModule()
{
    return GetModule<IDealingServices>() ? GetModule() : nullptr;
}
} // namespace

CFxIdsFont::CFxIdsFont(const QFont& font) : CFxFont(font, dealingModule())
{
}

CFxIdsFont::CFxIdsFont(const QString& family, int size) : CFxFont(QFont(family, size), dealingModule())
{
    setPointSize(size);
}

QFont CFxIdsFont::sized(const QFont& font, int size)
{
    CFxIdsFont sizedFont(font);
    sizedFont.setPointSize(size);
    return sizedFont.font();
}
