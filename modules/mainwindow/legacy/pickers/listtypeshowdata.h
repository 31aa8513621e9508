// Entries that pair a text and an optional picture with a full description
// of a series or indicator: the view types of the "Show as..." box and the
// indicator lists.
#pragma once

#include "modkit/records/mainwindowrecords.h"

#include <QList>
#include <QPixmap>
#include <QSharedPointer>
#include <QString>

#include <cstdint>

using typeShowIndicator = int32_t;

class oneTypeShowData
{
public:
    oneTypeShowData(const QString& text, int viewType);
    explicit oneTypeShowData(const INDICATOR_DESCRIPTION& description);
    oneTypeShowData(const INDICATOR_DESCRIPTION& description, const QPixmap& picture);

    char* getAsciiData(char* buffer, int n) const;

    QPixmap picture;
    QString text;
    INDICATOR_DESCRIPTION description;
    typeShowIndicator value = 0;
};

class listTypeShowData
{
public:
    oneTypeShowData* operator[](int i) const;
    int count() const { return m_items.size(); }
    void clear() { m_items.clear(); }
    // Another holder of entry i, or null.
    QSharedPointer<oneTypeShowData> shared(int i) const;

    void addSource(const QString& text, int viewType);
    void addSource(const char* text, int viewType);
    void addSource(const INDICATOR_DESCRIPTION& description);
    void addSource(const INDICATOR_DESCRIPTION& description, const QPixmap& picture);
    // Takes the entry.
    void addSource(oneTypeShowData* entry);
    void addSource(const QSharedPointer<oneTypeShowData>& entry);

    int findIndexByType(int viewType) const;
    int changeType(const oneTypeShowData* entry, typeShowIndicator value);
    bool remove(const oneTypeShowData* entry);
    // Removes position i only; false when there is none.
    bool removeAt(int i);
    oneTypeShowData* getDataFromName(const QString& text) const;
    bool isNameExist(const QString& text, IND_TYPE_INDICATORS type, void* provider) const;

private:
    QList<QSharedPointer<oneTypeShowData>> m_items;
};
