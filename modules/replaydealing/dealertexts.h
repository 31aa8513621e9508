// The dealer's texts: keys with their English defaults. The module registers
// them for translation; the server copies the translated ones on the GUI
// thread, so worker threads never ask the core for a text.
#pragma once

#include <QString>

namespace gmdealer {

struct DealerText
{
    const char* key;
    const char* english;
};

// Every key, in key order; ends with a null key.
const DealerText* dealerTexts();
// The English default of a key; the key itself when it has none.
QString englishText(const char* key);

} // namespace gmdealer
