#include "modules/chart/module/graphfont.h"

#include "modules/chart/module/graphmodule.h"

CFxGraphFont::CFxGraphFont() : CFxFont(QFont(), GetGraphModule())
{
}

CFxGraphFont::CFxGraphFont(const QFont& font) : CFxFont(font, GetGraphModule())
{
}
