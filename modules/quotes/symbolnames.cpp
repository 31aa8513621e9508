/*
 * Resolves currency codes through fixed tables and turns small numeric settings into display
 * names. FindExName reads a constant pair table and keeps no state between calls. FindDescSymbol
 * instead searches a shared table of descriptions that starts zeroed, so it finds nothing until
 * fillDescSymbol has run, or after clearDescSymbol. The texts are stored already translated, so a
 * change of language needs another fill.
 */
#include "modules/quotes/symbolnames.h"

#include <cstring>

namespace {
// Codes stand in upper case because FindExName raises its input before comparing. A dollar pair
// goes by its other currency: "JPY" is USD/JPY with usdBase 1, "EUR" is EUR/USD with usdBase 0.
// Pairs without the dollar, such as "EURJPY", have cross set.
struct PairEntry
{
    const char* code;
    const char* first;
    const char* second;
    unsigned char usdBase;
    unsigned char cross;
};

const PairEntry kPairs[] = {
    {"CHF", "USD", "CHF", 1, 0},    {"EUR", "EUR", "USD", 0, 0},    {"GBP", "GBP", "USD", 0, 0},
    {"JPY", "USD", "JPY", 1, 0},    {"EURJPY", "EUR", "JPY", 0, 1}, {"EURCHF", "EUR", "CHF", 0, 1},
    {"EURGBP", "EUR", "GBP", 0, 1}, {"EURCAD", "EUR", "CAD", 0, 1}, {"CAD", "USD", "CAD", 1, 0},
    {"NZD", "NZD", "USD", 0, 0},    {"AUD", "AUD", "USD", 0, 0},    {"GBPJPY", "GBP", "JPY", 0, 1},
    {"GBPCHF", "GBP", "CHF", 0, 1}, {"GBPCAD", "GBP", "CAD", 0, 1}, {"CHFJPY", "CHF", "JPY", 0, 1},
    {"AUDJPY", "AUD", "JPY", 0, 1}, {"AUDCAD", "AUD", "CAD", 0, 1}, {"AUDCHF", "AUD", "CHF", 0, 1},
    {"CADJPY", "CAD", "JPY", 0, 1}, {"CADCHF", "CAD", "CHF", 0, 1}, {"EURAUD", "EUR", "AUD", 0, 1},
    {"NZDJPY", "NZD", "JPY", 0, 1},
};

struct DescEntry
{
    const char* code;
    const char* key;
};
const DescEntry kDescKeys[DESC_SYMBOL_COUNT] = {{"EUR", "Tra0024"}, {"USD", "Tra0025"}, {"CHF", "Tra0026"},
                                                {"GBP", "Tra0027"}, {"JPY", "Tra0028"}, {"CAD", "Tra0029"},
                                                {"NZD", "Tra0030"}, {"AUD", "Tra0031"}};

fxtrDescSymbol ql_ListDescSymbol[DESC_SYMBOL_COUNT];

// Clears the whole field first and copies at most units - 1, so a terminator remains: 300
// characters into 255 units keep the first 254.
void writeUnits(unsigned short* field, int units, const QString& text)
{
    std::memset(field, 0, sizeof(unsigned short) * units);
    const int n = std::min(int(text.size()), units - 1);
    for (int i = 0; i < n; ++i)
        field[i] = text.at(i).unicode();
}

// Compares up to the shared terminator, so what follows it does not matter; fields without one are
// compared over all units.
bool sameUnits(const unsigned short* a, const unsigned short* b, int units)
{
    for (int i = 0; i < units; ++i) {
        if (a[i] != b[i])
            return false;
        if (a[i] == 0)
            return true;
    }
    return true;
}
} // namespace

int FindExName(const char* code, coreExNameInstr* out)
{
    if (!code || !out)
        return 1;
    char upper[255];
    std::strncpy(upper, code, sizeof(upper) - 1);
    upper[sizeof(upper) - 1] = 0;
    for (char* c = upper; *c; ++c)
        if (*c >= 'a' && *c <= 'z')
            *c = char(*c - 'a' + 'A');
    std::memset(out, 0, sizeof(*out));
    for (const PairEntry& pair : kPairs) {
        if (std::strcmp(pair.code, upper) == 0) {
            writeUnits(out->first, 255, QString::fromLatin1(pair.first));
            writeUnits(out->second, 255, QString::fromLatin1(pair.second));
            out->usdBase = pair.usdBase;
            out->cross = pair.cross;
            out->notPair = 0;
            return 0;
        }
    }
    // An unlisted code still succeeds: the name as given, in its own case, fills both halves.
    // Callers must tell it apart by notPair, not by the return value.
    const QString name = QString::fromLocal8Bit(code, int(strnlen(code, 255)));
    writeUnits(out->first, 255, name);
    writeUnits(out->second, 255, name);
    out->notPair = 1;
    return 0;
}

void fillDescSymbol(const std::function<QString(const char* key)>& translate)
{
    for (int i = 0; i < DESC_SYMBOL_COUNT; ++i) {
        writeUnits(ql_ListDescSymbol[i].symbol, 255, QString::fromLatin1(kDescKeys[i].code));
        // Without a translator the codes are still filled, so look-ups succeed with an empty
        // description.
        writeUnits(ql_ListDescSymbol[i].description, 1024, translate ? translate(kDescKeys[i].key) : QString());
    }
}

void clearDescSymbol()
{
    std::memset(ql_ListDescSymbol, 0, sizeof(ql_ListDescSymbol));
}

int FindDescSymbol(fxtrDescSymbol* record)
{
    if (!record)
        return 1;
    for (const fxtrDescSymbol& row : ql_ListDescSymbol) {
        // A cleared row would otherwise match an empty symbol and report success.
        if (row.symbol[0] == 0)
            continue;
        if (sameUnits(row.symbol, record->symbol, 255)) {
            std::memcpy(record->description, row.description, sizeof(record->description));
            record->description[1023] = 0;
            return 0;
        }
    }
    return 1;
}

QString getTypeLine(int value)
{
    return value == 1 ? QStringLiteral("Gistogramma") : QStringLiteral("Line");
}

QString getMovCode(int value)
{
    // Simple averaging covers 1 and every value not listed here.
    switch (value) {
    case 2:
        return QStringLiteral("WMA");
    case 3:
        return QStringLiteral("EMA");
    case 4:
        return QStringLiteral("VMA");
    default:
        return QStringLiteral("SMA");
    }
}

QString getTypeShowLine(int value)
{
    static const char* const names[] = {"No solid", "Solid", "Dash", "Dot", "DashDot", "DashDotDot"};
    // Values outside the table fall back to its first name, so -1 and 6 both give "No solid".
    return QString::fromLatin1(value >= 0 && value < 6 ? names[value] : names[0]);
}

QString getFieldForCode(int value)
{
    static const char* const names[] = {"Open", "High", "Low", "Close"};
    return QString::fromLatin1(value >= 0 && value < 4 ? names[value] : names[0]);
}
