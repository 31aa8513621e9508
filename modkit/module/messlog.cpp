#include "modkit/module/messlog.h"

#include <QFile>
#include <QMutexLocker>
#include <QTextStream>

#include <ctime>

messLog::messLog() : m_parentName("NoParent"), m_level(3)
{
    m_fileName = createNameForParent();
}

messLog::messLog(const char* parentName) : m_parentName(QString::fromLatin1(parentName)), m_level(3)
{
    m_fileName = createNameForParent();
}

messLog::messLog(const char* parentName, const char* fileName, CriticalLevel level)
    : m_fileName(QString::fromLatin1(fileName)), m_parentName(QString::fromLatin1(parentName)), m_level(level)
{
}

void messLog::setParentName(const QString& name, bool changeFile)
{
    QMutexLocker lock(&m_mutex);
    m_parentName = name;
    if (changeFile)
        m_fileName = createNameForParent();
}

void messLog::setNameFile(const QString& name)
{
    QMutexLocker lock(&m_mutex);
    m_fileName = name;
}

QString messLog::createNameForParent() const
{
    return "./Temp/" + m_parentName + ".log";
}

void messLog::addMessage(const QString& text, CriticalLevel level)
{
    if (level > m_level)
        return;
    {
        // A log without a file writes nothing: its lines are not dated either.
        QMutexLocker lock(&m_mutex);
        if (m_fileName.isEmpty())
            return;
    }
    const time_t now = time(nullptr);
    if (now < 0)
        return;
    struct tm parts;
    if (!localtime_r(&now, &parts))
        return;
    const QString prefix = QString::asprintf("%02d.%02d %02d.%02d.%02d", parts.tm_mday, parts.tm_mon + 1, parts.tm_hour,
                                             parts.tm_min, parts.tm_sec);
    printData(prefix + ' ' + text);
}

void messLog::printData(const QString& line)
{
    // Threads write whole lines, one after the other.
    QMutexLocker lock(&m_mutex);
    if (m_fileName.isEmpty())
        return;
    QFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    QTextStream out(&file);
    out << line << '\n';
}
