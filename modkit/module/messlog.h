// Small text-file log: one line per message, prefixed with day, month and
// time. The file is opened for every line, so it may be rotated at any time.
// A log that reaches its size bound is rolled over: the file becomes
// "<name>.1" (replacing the older copy) and a fresh one is started, so that a
// log written across runs never grows without end.
// Lines go to a plain file only: anything else standing at the log's path (a
// link, a pipe, a folder) is moved aside as itself, once a run, and a fresh
// log started; should that fail, or the path be taken again, the log is off
// for the run. Either is said in one line on the console.
#pragma once

#include <QMutex>
#include <QString>

#include <functional>

class QFile;

typedef int CriticalLevel;

namespace fx {
// What opening a text log found and did.
enum class TextLogOpen {
    Opened,     // the plain file at the path (made where nothing stood)
    MovedAside, // something else stood there: kept aside as itself, a fresh log made
    Refused,    // something else stands there and stays: the log is to be off for the run
    Unopenable, // no folder for it, no permission: this line is lost
};

// Opens the text log at the path to add lines to it, as every text log of
// the program does: only a plain file, never through a link nor waiting on
// a pipe. Whatever else stands there is moved aside as itself (under the
// first free "<path>.broken" name) when `mayMoveAside`, and a fresh log made.
// `line` receives the one console line to give for a MovedAside or Refused
// outcome.
TextLogOpen OpenTextLog(const QString& path, QFile& file, bool mayMoveAside, QString* line);

// The size in bytes at which a text log rolls over; one place, so that a
// test may make it small.
struct TextLogLimits
{
    qint64 rollBytes = 1024 * 1024;
    // Called when a log has found its file full, before it rolls it over;
    // lets a test bring two writers to that point together.
    std::function<void()> beforeRoll;
};
TextLogLimits& textLogLimits();
} // namespace fx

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
    bool openForLine(QFile& file);
    bool rollOver(QFile& file);

    QMutex m_mutex;
    QString m_fileName;
    bool m_setAside = false; // something at the path was moved aside this run
    bool m_off = false;      // the path is not written for the rest of the run
    QString m_parentName;
    CriticalLevel m_level;
};
