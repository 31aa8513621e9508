/*
 * Ties a font to the shared graph module and lets its size be set directly.
 */
#include "modules/chart/module/graphfont.h"

#include "modules/chart/module/graphmodule.h"

CFxGraphFont::CFxGraphFont() : CFxFont(QFont(), GetGraphModule())
{
}

CFxGraphFont::CFxGraphFont(const QFont& font) : CFxFont(font, GetGraphModule())
{
}

void CFxGraphFont::StoreSize(int size)
{
    // QFont accepts only positive point sizes; other values are still recorded below.
    if (size > 0)
        m_font.setPointSize(size);
    m_logicalSize = size;
    m_appliedSize = size;
    m_module = GetGraphModule();
    m_useTable = true;
}
