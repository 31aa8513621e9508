/*
 * Keeps the texts as constant key and English pairs and serves them two ways: as the whole table
 * for a caller that walks it, and as a lookup of one key that returns a QString.
 */
#include "modules/replaydealing/dealertexts.h"

#include <cstring>

namespace gmdealer {

namespace {
// The null pair ends the table for loops that carry no count, so a new entry goes before it.
const DealerText kTexts[] = {
    {"DDM001", "New trade"},
    {"DDM002", "Total trade"},
    {"DDM003", "Close position"},
    {"DDM004", "Commission payback"},
    {"DDM005", "Limits change"},
    {"DDM006", "Change balance"},
    {"DDM007", "Increasing position amount"},
    {"DDM008", "Decreasing position amount"},
    {"DDM009", "Reverse position"},
    {"DDM010", "Position change"},
    {"DDM011", "Total losses have exceeded the size of the account"},
    {"DDM012", "Profit limit reached"},
    {"DDM013", "Loss limit reached"},
    {"DDM014", "Price expired. Request new price!"},
    {"DDM015", "Limit is bad"},
    {"DDM016", "The deposit suffices"},
    {"DDM017",
     "Port %1 is occupied by some other application. Maybe one more instance of trading platform is running in "
     "GameMode."},
    {"DDM018", "Error"},
    {"DDM019", "Ok"},
    {"DDM020", "Unable to set deposit size more than 100000"},
    {"DDM021", "Market range is not supported in game mode."},
    {nullptr, nullptr},
};
} // namespace

const DealerText* dealerTexts()
{
    return kTexts;
}

QString englishText(const char* key)
{
    // Compares characters, not pointers, so the key may sit in any buffer; strcmp reads it, so it
    // must not be null.
    for (const DealerText* entry = kTexts; entry->key; ++entry)
        if (std::strcmp(entry->key, key) == 0)
            return QString::fromLatin1(entry->english);
    // An unknown key comes back as its own text.
    return QString::fromLatin1(key);
}

} // namespace gmdealer
