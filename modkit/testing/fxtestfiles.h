// Files for tests: reading and writing whole files, and a file-size limit
// that makes writes fail as on a full disk.
#pragma once

#include <QByteArray>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

// The whole file, or "<missing>" when it cannot be read.
inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

// Replaces the file with the bytes, making its folder when needed.
inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// Sets a process file-size limit for the life of the object, so that writes
// beyond it fail as on a full disk.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        m_handler = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_previous;
    sighandler_t m_handler;
};

// Takes every free file descriptor for the life of the object, as a busy
// process that ran out of them: each open fails with "too many open files",
// also for root, whatever the file's permission.
class DescriptorsExhausted
{
public:
    DescriptorsExhausted()
    {
        // The sanitizers' type checks need a descriptor the first time they
        // meet a type: the log's stream is met once before none is left.
        qDebug().noquote() << "taking every free file descriptor";
        getrlimit(RLIMIT_NOFILE, &m_previous);
        int highest = 0;
        for (const QString& name : QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot))
            highest = qMax(highest, name.toInt());
        rlimit limit = m_previous;
        // A few above the ones open: the gaps below are filled with /dev/null.
        limit.rlim_cur = rlim_t(highest) + 8;
        setrlimit(RLIMIT_NOFILE, &limit);
        for (;;) {
            const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                break;
            m_taken.push_back(fd);
        }
    }
    ~DescriptorsExhausted()
    {
        for (const int fd : m_taken)
            ::close(fd);
        setrlimit(RLIMIT_NOFILE, &m_previous);
    }
    DescriptorsExhausted(const DescriptorsExhausted&) = delete;
    DescriptorsExhausted& operator=(const DescriptorsExhausted&) = delete;

private:
    rlimit m_previous;
    std::vector<int> m_taken;
};
