/*
 * Keeps an ordered list of named provider handles and the text copy that fills fixed byte buffers.
 * The list owns its entries, while the handles in them are only stored.
 */
#include "modules/mainwindow/legacy/pickers/listsourcedata.h"

#include <cstring>

namespace legacy {
char* copyAscii(const QString& text, char* buffer, int n)
{
    if (!buffer || n <= 0)
        return buffer;
    const QByteArray bytes = text.toLatin1();
    // One byte is kept for the final zero: with n of 8, a text of 9 characters is cut to 7.
    const int length = qMin(bytes.size(), n - 1);
    std::memset(buffer, 0, size_t(n));
    std::memcpy(buffer, bytes.constData(), size_t(length));
    return buffer;
}
} // namespace legacy

oneSourceData::oneSourceData(void* handle_, const QString& name_)
    : name(name_)
    , handle(handle_)
{
}

char* oneSourceData::getAsciiData(char* buffer, int n) const
{
    return legacy::copyAscii(name, buffer, n);
}

listSourceData::listSourceData() = default;

oneSourceData* listSourceData::operator[](int i) const
{
    // An index out of range gives null, which callers must check.
    if (i < 0 || i >= m_items.size())
        return nullptr;
    return m_items.at(i).data();
}

void listSourceData::addSource(void* handle, const QString& name)
{
    m_items.append(QSharedPointer<oneSourceData>::create(handle, name));
}

void listSourceData::addSource(void* handle, const char* name)
{
    addSource(handle, QString::fromLatin1(name));
}

// The shared pointer deletes the entry, so it must come from new and be added only once.
void listSourceData::addSource(oneSourceData* entry)
{
    if (entry)
        m_items.append(QSharedPointer<oneSourceData>(entry));
}

bool listSourceData::isNameExist(const QString& name) const
{
    for (const auto& item : m_items)
        if (item->name == name)
            return true;
    return false;
}
