// The dealing plug-in's texts and the web links of its windows and dialogs.
#pragma once

#include <QString>

#include <cstddef>

class CModule;

namespace dealing {

struct ModuleText
{
    const char* key;
    // Null where the module has no English text of its own: the key is
    // registered as its own text and the language files supply the words.
    const char* english;
};

// The module's texts in the order they are registered.
const ModuleText* ModuleTexts(size_t* count);
// Registers every text once in the module's translation context; answers
// the number of texts sent.
int RegisterModuleTexts(CModule& module);

} // namespace dealing
