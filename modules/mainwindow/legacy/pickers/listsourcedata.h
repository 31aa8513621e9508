// The quote providers a data-source box lists: name and interface handle.
#pragma once

#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>

class oneSourceData
{
public:
    oneSourceData(void* handle, const QString& name);

    // The name as ASCII, at most n - 1 characters, the rest of the n bytes zero.
    char* getAsciiData(char* buffer, int n) const;

    QString name;
    void* handle;
};

class listSourceData : public QObject
{
public:
    listSourceData();

    oneSourceData* operator[](int i) const;
    int count() const { return m_items.size(); }
    void clear() { m_items.clear(); }

    void addSource(void* handle, const QString& name);
    void addSource(void* handle, const char* name);
    // Takes the entry.
    void addSource(oneSourceData* entry);
    bool isNameExist(const QString& name) const;

private:
    QList<QSharedPointer<oneSourceData>> m_items;
};

namespace legacy {
// Copies a text as ASCII into n bytes, at most n - 1 characters and a zero
// byte after them; a null buffer or n of 0 leaves it alone.
char* copyAscii(const QString& text, char* buffer, int n);
} // namespace legacy
