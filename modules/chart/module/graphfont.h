// The font of chart windows, areas and the time scale: sizes go through
// the chart module's font table.
#pragma once

#include "modkit/ui/fontmanager.h"

class CFxGraphFont : public CFxFont
{
public:
    CFxGraphFont();
    explicit CFxGraphFont(const QFont& font);
    // The size is kept as asked, both as nominal size and in use, with the module's table flag set.
    void StoreSize(int size);
};
