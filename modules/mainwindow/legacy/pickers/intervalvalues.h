// The values an interval grid keeps: its columns (periods and their names)
// and its rows (instruments with their quote types).
#pragma once

#include "modkit/records/dparecords.h"

#include <QList>
#include <QSharedPointer>
#include <QString>

// A grid column's period: letter, count (minutes for 'I', 0 ticks), a second
// value carried along unread.
using typeTime = namePeriod;

// Writes the name of a period; a letter it does not know leaves the text alone.
void createNameInterval(QString& name, const typeTime& period);

class oneInterval
{
public:
    explicit oneInterval(const typeTime& period);
    explicit oneInterval(const QString& name);
    oneInterval(const QString& name, const typeTime& period);

    // One 'D' column stands for every count of days (and so for 'W', 'M',
    // 'Y'); minutes differ by count; a name-only column by its name.
    bool operator==(const oneInterval& other) const;
    char* getAsciiData(char* buffer, int n) const;

    QString name;
    typeTime period;
};

class typeSymbol
{
public:
    typeSymbol() = default;
    typeSymbol(const QString& first, const QString& second, const QString& third);

    // A fourth different type is dropped.
    void addData(const QString& type);
    bool dataIsFull() const { return !first.isEmpty() && !second.isEmpty(); }

    QString first;
    QString second;
    QString third;
};

class nameSymbol
{
public:
    nameSymbol(const QString& instrument, const QString& label);

    bool operator==(const nameSymbol& other) const { return name == other.name; }
    unsigned short* getUnicodeData(unsigned short* buffer, int units) const;

    QString label;
    QString name;
    typeSymbol types;
};

class listNameSymbol
{
public:
    nameSymbol* addNameSymbol(const QString& instrument, const QString& label);
    // Takes the row.
    nameSymbol* addNameSymbol(nameSymbol* row);
    nameSymbol* nameExist(const nameSymbol& row) const;
    nameSymbol* operator[](int i) const;
    int count() const { return m_items.size(); }
    void clear() { m_items.clear(); }

private:
    QList<QSharedPointer<nameSymbol>> m_items;
};

class listNameInterval
{
public:
    // Takes the interval.
    oneInterval* addNameSymbol(oneInterval* interval);
    oneInterval* addNameSymbol(const QString& name);
    bool intervalExist(const oneInterval& interval) const;
    bool intervalExist(const QString& name) const;
    oneInterval* operator[](int i) const;
    int count() const { return m_items.size(); }
    void clear() { m_items.clear(); }

private:
    QList<QSharedPointer<oneInterval>> m_items;
};
