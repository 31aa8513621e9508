/*
 * Holds the columns and rows of an interval grid and the rules by which two of them count as the
 * same. A period is turned into a column name once, when its oneInterval is built. The two list
 * classes own their items through shared pointers and hand out raw pointers, which stay valid only
 * while the list keeps the item. Neither list refuses duplicates; a caller asks nameExist or
 * intervalExist first.
 */
#include "modules/mainwindow/legacy/pickers/intervalvalues.h"

#include "modules/mainwindow/legacy/layout/legacyseams.h"
#include "modules/mainwindow/legacy/pickers/listsourcedata.h"

#include <cstring>

void createNameInterval(QString& name, const typeTime& period)
{
    switch (period.letter) {
    case 'I':
        if (period.count == 0)
            name = legacy::text("C0038Tick");
        else if (period.count <= 59)
            name = QStringLiteral("M%1").arg(period.count);
        else
            name = QStringLiteral("H%1").arg(period.count / 60);
        break;
    case 'D':
        name = legacy::text("C0014Day");
        break;
    case 'W':
        name = legacy::text("Week");
        break;
    case 'M':
        name = legacy::text("C0027Month");
        break;
    case 'Y':
        name = legacy::text("C0045Year");
        break;
    default:
        break;
    }
}

oneInterval::oneInterval(const typeTime& period_)
    : name(QStringLiteral("No name"))
    , period(period_)
{
    // A letter without a name of its own leaves the "No name" set above.
    createNameInterval(name, period);
}

oneInterval::oneInterval(const QString& name_)
    : name(name_)
{
    // The zero letter marks a column that has only a name; operator== relies on it.
    std::memset(&period, 0, sizeof(period));
}

oneInterval::oneInterval(const QString& name_, const typeTime& period_)
    : name(name_)
    , period(period_)
{
}

// The left side decides how to compare: without a letter it goes by name alone, otherwise by
// letter. I/5 and I/15 differ, D/1 and D/3 are equal.
bool oneInterval::operator==(const oneInterval& other) const
{
    if (period.letter == 0)
        return name == other.name;
    if (period.letter != other.period.letter)
        return false;
    return period.letter != 'I' || period.count == other.period.count;
}

char* oneInterval::getAsciiData(char* buffer, int n) const
{
    return legacy::copyAscii(name, buffer, n);
}

typeSymbol::typeSymbol(const QString& first_, const QString& second_, const QString& third_)
    : first(first_)
    , second(second_)
    , third(third_)
{
}

// Fills the slots from first to third and stops at a type already present: Bid, Ask, Bid leaves
// third empty.
void typeSymbol::addData(const QString& type)
{
    for (QString* slot : {&first, &second, &third}) {
        if (slot->isEmpty()) {
            *slot = type;
            return;
        }
        if (*slot == type)
            return;
    }
}

nameSymbol::nameSymbol(const QString& instrument, const QString& label_)
    : label(label_)
    , name(instrument)
{
}

unsigned short* nameSymbol::getUnicodeData(unsigned short* buffer, int units) const
{
    if (!buffer || units <= 0)
        return buffer;
    std::memset(buffer, 0, size_t(units) * sizeof(unsigned short));
    // A name of 6 in 8 units leaves two zeros; a name of 8 or more fills the buffer with no zero
    // after it.
    const int length = qMin(name.size(), units);
    std::memcpy(buffer, name.utf16(), size_t(length) * sizeof(unsigned short));
    return buffer;
}

nameSymbol* listNameSymbol::addNameSymbol(const QString& instrument, const QString& label)
{
    return addNameSymbol(new nameSymbol(instrument, label));
}

nameSymbol* listNameSymbol::addNameSymbol(nameSymbol* row)
{
    if (!row)
        return nullptr;
    // The list deletes the row from here on, so the same pointer must not be added twice.
    m_items.append(QSharedPointer<nameSymbol>(row));
    return row;
}

nameSymbol* listNameSymbol::nameExist(const nameSymbol& row) const
{
    // Rows match by instrument name alone; label and quote types play no part.
    for (const auto& item : m_items)
        if (*item == row)
            return item.data();
    return nullptr;
}

nameSymbol* listNameSymbol::operator[](int i) const
{
    return i >= 0 && i < m_items.size() ? m_items.at(i).data() : nullptr;
}

oneInterval* listNameInterval::addNameSymbol(oneInterval* interval)
{
    if (!interval)
        return nullptr;
    m_items.append(QSharedPointer<oneInterval>(interval));
    return interval;
}

oneInterval* listNameInterval::addNameSymbol(const QString& name)
{
    return addNameSymbol(new oneInterval(name));
}

bool listNameInterval::intervalExist(const oneInterval& interval) const
{
    for (const auto& item : m_items)
        if (*item == interval)
            return true;
    return false;
}

// The name is wrapped in a column without a letter, so it matches only stored columns that have
// none either.
bool listNameInterval::intervalExist(const QString& name) const
{
    return intervalExist(oneInterval(name));
}

oneInterval* listNameInterval::operator[](int i) const
{
    return i >= 0 && i < m_items.size() ? m_items.at(i).data() : nullptr;
}
