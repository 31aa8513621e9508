// The dealing module's log, in a file of the test's own working folder for
// as long as the object lives; the log before it is put back after.
#pragma once

#include "modkit/module/messlog.h"
#include "modules/dealing/protocol/idslog.h"

#include <QDir>
#include <QFile>
#include <QString>

namespace dealingtest {

class CDealingLog
{
public:
    explicit CDealingLog(const char* name = "dealing.log") : m_log("Vur", name, 3), m_before(dealproto::Log())
    {
        const QString path = QDir::current().filePath(QString::fromLatin1(name));
        QFile::remove(path);
        m_log.setNameFile(path);
        dealproto::SetLog(&m_log);
    }
    ~CDealingLog() { dealproto::SetLog(m_before); }
    CDealingLog(const CDealingLog&) = delete;
    CDealingLog& operator=(const CDealingLog&) = delete;

    QString text() const
    {
        QFile file(m_log.fileName());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    messLog m_log;
    messLog* m_before;
};

} // namespace dealingtest
