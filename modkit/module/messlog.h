// Small text-file log: one line per message, prefixed with day, month and
// time. The file is opened for every line, so it may be rotated at any time.
#pragma once

#include <QMutex>
#include <QString>

typedef int CriticalLevel;

class messLog
{
public:
    messLog();
    explicit messLog(const char* parentName);
    messLog(const char* parentName, const char* fileName, CriticalLevel level);

    void setParentName(const QString& name, bool changeFile);
    void setNameFile(const QString& name);
    QString createNameForParent() const;
    void addMessage(const QString& text, CriticalLevel level);
    void printData(const QString& line);

    const QString& fileName() const { return m_fileName; }
    const QString& parentName() const { return m_parentName; }
    CriticalLevel criticalLevel() const { return m_level; }

private:
    QMutex m_mutex;
    QString m_fileName;
    QString m_parentName;
    CriticalLevel m_level;
};
