/*
 * Keeps an ordered list of shared entries, each a text with a description, and finds them by
 * position, view type, text or address. The addSource overloads append without looking for
 * duplicates, so lookups that scan from the front answer with the first match. Removing an entry
 * destroys it only when no other shared holder is left. The raw pointers handed out keep nothing
 * alive and must not be used after the last holder is gone.
 */
#include "modules/mainwindow/legacy/pickers/listtypeshowdata.h"

#include "modules/mainwindow/legacy/layout/legacyseams.h"
#include "modules/mainwindow/legacy/pickers/listsourcedata.h"

#include <cstring>

oneTypeShowData::oneTypeShowData(const QString& text_, int viewType)
    : text(text_)
{
    // Must run before the view type is set: it leaves every other field of the description zero.
    std::memset(&description, 0, sizeof(description));
    description.word = viewType;
}

oneTypeShowData::oneTypeShowData(const INDICATOR_DESCRIPTION& description_)
    : oneTypeShowData(description_, QPixmap())
{
}

// The text is cut from the argument, not from the member, because description is initialised after
// text. The bound is a count of characters, not bytes.
oneTypeShowData::oneTypeShowData(const INDICATOR_DESCRIPTION& description_, const QPixmap& picture_)
    : picture(picture_)
    , text(legacy::boundedUtf16(description_.title, int(sizeof(description_.title) / sizeof(description_.title[0]))))
    , description(description_)
{
}

char* oneTypeShowData::getAsciiData(char* buffer, int n) const
{
    return legacy::copyAscii(text, buffer, n);
}

oneTypeShowData* listTypeShowData::operator[](int i) const
{
    if (i < 0 || i >= m_items.size())
        return nullptr;
    return m_items.at(i).data();
}

QSharedPointer<oneTypeShowData> listTypeShowData::shared(int i) const
{
    if (i < 0 || i >= m_items.size())
        return QSharedPointer<oneTypeShowData>();
    return m_items.at(i);
}

void listTypeShowData::addSource(const QString& text, int viewType)
{
    m_items.append(QSharedPointer<oneTypeShowData>::create(text, viewType));
}

void listTypeShowData::addSource(const char* text, int viewType)
{
    addSource(QString::fromLocal8Bit(text), viewType);
}

void listTypeShowData::addSource(const INDICATOR_DESCRIPTION& description)
{
    m_items.append(QSharedPointer<oneTypeShowData>::create(description));
}

void listTypeShowData::addSource(const INDICATOR_DESCRIPTION& description, const QPixmap& picture)
{
    m_items.append(QSharedPointer<oneTypeShowData>::create(description, picture));
}

// The pointer must come from new and must not already be held by a QSharedPointer: a second,
// separate count would delete it twice. For a held entry use the overload below.
void listTypeShowData::addSource(oneTypeShowData* entry)
{
    if (entry)
        m_items.append(QSharedPointer<oneTypeShowData>(entry));
}

void listTypeShowData::addSource(const QSharedPointer<oneTypeShowData>& entry)
{
    if (entry)
        m_items.append(entry);
}

int listTypeShowData::findIndexByType(int viewType) const
{
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items.at(i)->description.word == viewType)
            return i;
    return -1;
}

int listTypeShowData::changeType(const oneTypeShowData* entry, typeShowIndicator value)
{
    for (const auto& item : m_items)
        if (item.data() == entry) {
            item->value = value;
            return 1;
        }
    return 0;
}

// Walks backwards so that a removal does not shift positions still to be checked. It goes on after
// a hit because the same shared entry can stand in the list more than once.
bool listTypeShowData::remove(const oneTypeShowData* entry)
{
    bool removed = false;
    for (int i = m_items.size() - 1; i >= 0; --i)
        if (m_items.at(i).data() == entry) {
            m_items.removeAt(i);
            removed = true;
        }
    return removed;
}

bool listTypeShowData::removeAt(int i)
{
    if (i < 0 || i >= m_items.size())
        return false;
    m_items.removeAt(i);
    return true;
}

oneTypeShowData* listTypeShowData::getDataFromName(const QString& text) const
{
    for (const auto& item : m_items)
        if (item->text == text)
            return item.data();
    return nullptr;
}

bool listTypeShowData::isNameExist(const QString& text, IND_TYPE_INDICATORS type, void* provider) const
{
    for (const auto& item : m_items) {
        if (item->text != text || item->description.kind != type)
            continue;
        // Only the first entry of that text and type counts.
        return !provider || provider == item->description.provider;
    }
    return false;
}
