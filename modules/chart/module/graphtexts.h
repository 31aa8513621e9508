// The chart module's texts: keys of the context "CTranslateGraphic" with
// their English defaults, registered in this order. Keys whose wording
// belongs to a chart part not built yet default to the key itself until
// that part gives it its words.
#pragma once

#include <cstddef>

struct GraphText
{
    const char* key;
    const char* text; // UTF-8
};

struct GraphTextList
{
    const GraphText* first;
    std::size_t count;
    const GraphText* begin() const { return first; }
    const GraphText* end() const { return first + count; }
};

GraphTextList graphTexts();
