// A module's stream log: a record is written piece by piece and handed to the
// core's log function at the end marker.
#pragma once

#include "modkit/records/corerecords.h"

#include <QRecursiveMutex>
#include <QString>

// Defines the types and levels of log records, an abstract stream interface, and the class that
// implements it with one text buffer, one type and one level per object. A module object makes its
// Log in its constructor and calls Create with the core's callback when the start message arrives.
// Callers then stream a type, a level, the text pieces and finally LOG_END. The unfinished record
// lives in the object between these calls, which is why a mutex sits beside the buffer.
enum coreLogMsgType { LOG_USER = 0, LOG_SYSTEM = 1 };
// The numbers rise with severity, the opposite of messLog's CriticalLevel, where 0 is the most
// urgent and a message above the threshold is dropped.
enum coreLogMsgLevel { LOG_TRACE = 0, LOG_DEBUG = 1, LOG_INFO = 2, LOG_WARNING = 3, LOG_ERROR = 4, LOG_FATAL = 5 };
// These numbers do not run parallel to coreLogMsgLevel, so a cast between the two changes the
// meaning: error is 2 here and 4 there.
enum eLogMsgType {
    LOG_SET_TRACE = 0,
    LOG_SET_FATAL = 1,
    LOG_SET_ERROR = 2,
    LOG_SET_WARNING = 3,
    LOG_SET_INFO = 4,
    LOG_END = 5
};

class BaseLog
{
public:
    virtual ~BaseLog() = default;
    virtual void Create(const QString& name, eLogMsgType type, unsigned number) = 0;
    virtual FX_LOG_FUNCTION Create(const char* name, FX_MESSAGE_CALLBACK callback, void* core, eLogMsgType type) = 0;
    virtual FX_LOG_FUNCTION Create(const QString& name, FX_MESSAGE_CALLBACK callback, void* core) = 0;
    virtual void ShowLogInfo(coreLogMsgType type, coreLogMsgLevel level, const QString& text) = 0;
    // Each marker enum needs an overload of its own: without one the unscoped value would promote
    // to int and pick the int overload like ordinary data.
    virtual BaseLog& operator<<(coreLogMsgType type) = 0;
    virtual BaseLog& operator<<(coreLogMsgLevel level) = 0;
    virtual BaseLog& operator<<(eLogMsgType code) = 0;
    virtual BaseLog& operator<<(QChar c) = 0;
    virtual BaseLog& operator<<(char c) = 0;
    virtual BaseLog& operator<<(short v) = 0;
    virtual BaseLog& operator<<(unsigned short v) = 0;
    virtual BaseLog& operator<<(int v) = 0;
    virtual BaseLog& operator<<(unsigned int v) = 0;
    virtual BaseLog& operator<<(long v) = 0;
    virtual BaseLog& operator<<(unsigned long v) = 0;
    virtual BaseLog& operator<<(float v) = 0;
    virtual BaseLog& operator<<(double v) = 0;
    virtual BaseLog& operator<<(const char* text) = 0;
    virtual BaseLog& operator<<(const QString& text) = 0;
};

class Log : public BaseLog
{
public:
    Log();
    ~Log() override;
    // A member-wise copy would leave two objects pointing at one m_text buffer, each with its own
    // idea of the length and capacity.
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    void Create(const QString& name, eLogMsgType type, unsigned number) override;
    FX_LOG_FUNCTION Create(const char* name, FX_MESSAGE_CALLBACK callback, void* core, eLogMsgType type) override;
    FX_LOG_FUNCTION Create(const QString& name, FX_MESSAGE_CALLBACK callback, void* core) override;
    void ShowLogInfo(coreLogMsgType type, coreLogMsgLevel level, const QString& text) override;
    Log& operator<<(coreLogMsgType type) override;
    Log& operator<<(coreLogMsgLevel level) override;
    Log& operator<<(eLogMsgType code) override;
    Log& operator<<(QChar c) override;
    Log& operator<<(char c) override;
    Log& operator<<(short v) override;
    Log& operator<<(unsigned short v) override;
    Log& operator<<(int v) override;
    Log& operator<<(unsigned int v) override;
    Log& operator<<(long v) override;
    Log& operator<<(unsigned long v) override;
    Log& operator<<(float v) override;
    Log& operator<<(double v) override;
    Log& operator<<(const char* text) override;
    Log& operator<<(const QString& text) override;

    // Inspection, for the module's own diagnostics and tests.
    QString pendingText() const;
    unsigned capacity() const;
    int type() const;
    int level() const;
    FX_LOG_FUNCTION logFunction() const;

private:
    void append(const unsigned short* units, unsigned n);
    void append(const QString& text);
    void endRecord();

    FX_MESSAGE_CALLBACK m_callback = nullptr;
    void* m_core = nullptr;
    unsigned short* m_source = nullptr;
    int32_t m_type = LOG_SYSTEM;
    int32_t m_level = LOG_WARNING;
    unsigned short* m_text;
    unsigned m_length = 1;
    unsigned m_capacity = 32;
    FX_LOG_FUNCTION m_logFunction = nullptr;
    // The quote worker thread logs into the same record buffer as the GUI
    // thread. Recursive: the core's log function may log again.
    mutable QRecursiveMutex m_mutex;
};

// Writes through the current module's log without holding a pointer to it.
class LogHelper
{
public:
    static Log* GetLog();
    static void ShowLogInfo(coreLogMsgType type, coreLogMsgLevel level, const QString& text);
    static void Create(const QString& name, eLogMsgType type, unsigned number);
    // Unlike the matching overloads in Log, these two return nothing, so the log function obtained
    // is not handed back to the caller.
    static void Create(const char* name, FX_MESSAGE_CALLBACK callback, void* core, eLogMsgType type);
    static void Create(const QString& name, FX_MESSAGE_CALLBACK callback, void* core);
};
