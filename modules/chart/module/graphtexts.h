// The chart module's texts: keys of the context "CTranslateGraphic" with
// their English defaults, registered in this order. A key defaults to
// itself only where no English wording for it exists; a language file may
// still give it one.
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
