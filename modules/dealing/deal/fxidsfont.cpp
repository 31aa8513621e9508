#include "modules/dealing/deal/fxidsfont.h"

#include "modules/dealing/idsmodule.h"

CFxIdsFont::CFxIdsFont(const QFont& font) : CFxFont(font, GetModule<CIdsModule>())
{
}

CFxIdsFont::CFxIdsFont(const QString& family, int size) : CFxFont(QFont(family, size), GetModule<CIdsModule>())
{
    setPointSize(size);
}

QFont CFxIdsFont::sized(const QFont& font, int size)
{
    CFxIdsFont sizedFont(font);
    sizedFont.setPointSize(size);
    return sizedFont.font();
}
