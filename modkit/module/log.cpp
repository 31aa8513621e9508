/*
 * Gathers UTF-16 text piece by piece and hands it to the core's log function as one record, on
 * LOG_END or through ShowLogInfo. Create must have bound that function first; until then finished
 * records are dropped. Type and level stay set from one record to the next. The public members
 * that touch this state take the mutex, while append and endRecord expect it to be held already.
 * LogHelper passes calls on to the running module's log and does nothing when there is none.
 */
#include "modkit/module/log.h"

#include "modkit/records/coremessages.h"
#include "modkit/module/module.h"

#include <QMutexLocker>

#include <cstring>

Log::Log() : m_text(new unsigned short[32])
{
    m_text[0] = 0;
}

Log::~Log()
{
    delete[] m_text;
    delete[] m_source;
}

// This form binds nothing and leaves the log as it was.
void Log::Create(const QString&, eLogMsgType, unsigned)
{
}

FX_LOG_FUNCTION Log::Create(const char* name, FX_MESSAGE_CALLBACK callback, void* core, eLogMsgType)
{
    // Binds like the QString form; nothing in the system depends on the type.
    return Create(QString::fromLatin1(name ? name : ""), callback, core);
}

FX_LOG_FUNCTION Log::Create(const QString& name, FX_MESSAGE_CALLBACK callback, void* core)
{
    QMutexLocker lock(&m_mutex);
    // Create may be called again: the former source name is released and replaced.
    delete[] m_source;
    m_source = new unsigned short[size_t(name.size()) + 1];
    std::memcpy(m_source, name.utf16(), size_t(name.size()) * 2);
    m_source[name.size()] = 0;
    m_callback = callback;
    m_core = core;
    // Stays null without a callback or when the core supplies nothing, and then also replaces a
    // function bound earlier.
    FX_LOG_FUNCTION slot = nullptr;
    if (callback)
        callback(core, CORE_GET_LOG_FUNCTION, reinterpret_cast<FX_WPARAM>(&slot), 0);
    m_logFunction = slot;
    return slot;
}

void Log::ShowLogInfo(coreLogMsgType type, coreLogMsgLevel level, const QString& text)
{
    if (type != LOG_USER && type != LOG_SYSTEM)
        return;
    QMutexLocker lock(&m_mutex);
    m_type = type;
    m_level = level;
    // Text still pending from the << operators goes out in front of this one: "ab" pending and
    // "cd" given make a single record "abcd".
    append(text);
    endRecord();
}

Log& Log::operator<<(coreLogMsgType type)
{
    // The lock covers this one call, not a whole chain of << calls.
    QMutexLocker lock(&m_mutex);
    m_type = type;
    return *this;
}
Log& Log::operator<<(coreLogMsgLevel level)
{
    QMutexLocker lock(&m_mutex);
    m_level = level;
    return *this;
}

Log& Log::operator<<(eLogMsgType code)
{
    QMutexLocker lock(&m_mutex);
    // The level codes only mark the record being built, LOG_END sends it, and any other code is
    // ignored.
    switch (int(code)) {
    case LOG_SET_TRACE:
        m_level = LOG_TRACE;
        break;
    case LOG_SET_FATAL:
        m_level = LOG_FATAL;
        break;
    case LOG_SET_ERROR:
        m_level = LOG_ERROR;
        break;
    case LOG_SET_WARNING:
        m_level = LOG_WARNING;
        break;
    case LOG_SET_INFO:
        m_level = LOG_INFO;
        break;
    case LOG_END:
        endRecord();
        break;
    default:
        break;
    }
    return *this;
}

Log& Log::operator<<(QChar c)
{
    QMutexLocker lock(&m_mutex);
    const unsigned short u = c.unicode();
    append(&u, 1);
    return *this;
}
Log& Log::operator<<(char c)
{
    QMutexLocker lock(&m_mutex);
    // Going through unsigned char avoids sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9,
    // which agrees with the Latin-1 reading of whole strings.
    const unsigned short u = static_cast<unsigned char>(c);
    append(&u, 1);
    return *this;
}
Log& Log::operator<<(short v)
{
    QMutexLocker lock(&m_mutex);
    append(QString::number(v));
    return *this;
}
Log& Log::operator<<(unsigned short v)
{
    QMutexLocker lock(&m_mutex);
    append(QString::number(v));
    return *this;
}
Log& Log::operator<<(int v)
{
    QMutexLocker lock(&m_mutex);
    append(QString::number(v));
    return *this;
}
Log& Log::operator<<(unsigned int v)
{
    QMutexLocker lock(&m_mutex);
    append(QString::number(v));
    return *this;
}
Log& Log::operator<<(long v)
{
    QMutexLocker lock(&m_mutex);
    append(QString::number(v));
    return *this;
}
Log& Log::operator<<(unsigned long v)
{
    QMutexLocker lock(&m_mutex);
    append(QString::number(v));
    return *this;
}
Log& Log::operator<<(float v)
{
    QMutexLocker lock(&m_mutex);
    // Six significant digits hide the noise of widening a float: 0.1f is written as 0.1, and
    // 1234567 as 1.23457e+06.
    append(QString::number(double(v), 'g', 6));
    return *this;
}
Log& Log::operator<<(double v)
{
    QMutexLocker lock(&m_mutex);
    append(QString::number(v, 'g', 6));
    return *this;
}
Log& Log::operator<<(const char* text)
{
    QMutexLocker lock(&m_mutex);
    append(QString::fromLatin1(text ? text : ""));
    return *this;
}
Log& Log::operator<<(const QString& text)
{
    QMutexLocker lock(&m_mutex);
    append(text);
    return *this;
}

QString Log::pendingText() const
{
    QMutexLocker lock(&m_mutex);
    // Unit for unit: fromUtf16 would drop a leading byte-order mark.
    return QString(reinterpret_cast<const QChar*>(m_text), int(m_length - 1));
}

void Log::append(const QString& text)
{
    append(text.utf16(), unsigned(text.size()));
}

void Log::append(const unsigned short* units, unsigned n)
{
    // m_length counts the terminator, so m_length + n is the full need. With capacity 32 and
    // length 30, adding 10 units grows to max(64, 43) = 64, and adding 100 to max(64, 133) = 133.
    if (m_capacity < m_length + n) {
        const unsigned grown = std::max(2 * m_capacity, m_capacity + n + 1);
        unsigned short* buffer = new unsigned short[grown];
        std::memcpy(buffer, m_text, size_t(m_length) * 2);
        delete[] m_text;
        m_text = buffer;
        m_capacity = grown;
    }
    // Starts on the old terminator: "ab" has length 3, so "cd" goes to index 2, the length becomes
    // 5 and the new zero lands at index 4.
    std::memcpy(m_text + m_length - 1, units, size_t(n) * 2);
    m_length += n;
    m_text[m_length - 1] = 0;
}

void Log::endRecord()
{
    if (m_logFunction) {
        coreLogRecord record;
        // The record points into this object's own buffers, and the text is cleared right after
        // the call, so a receiver that wants to keep it must copy it.
        record.source = m_source;
        record.type = m_type;
        record.level = m_level;
        record.text = m_text;
        m_logFunction(&record);
    }
    // Runs even when no function is bound. The buffer keeps its size for the next record; only the
    // terminator remains, hence length 1.
    m_text[0] = 0;
    m_length = 1;
}

unsigned Log::capacity() const
{
    QMutexLocker lock(&m_mutex);
    return m_capacity;
}

int Log::type() const
{
    QMutexLocker lock(&m_mutex);
    return m_type;
}

int Log::level() const
{
    QMutexLocker lock(&m_mutex);
    return m_level;
}

FX_LOG_FUNCTION Log::logFunction() const
{
    QMutexLocker lock(&m_mutex);
    return m_logFunction;
}

Log* LogHelper::GetLog()
{
    CModule* module = GetModule();
    return module ? module->GetLog() : nullptr;
}

void LogHelper::ShowLogInfo(coreLogMsgType type, coreLogMsgLevel level, const QString& text)
{
    if (Log* log = GetLog())
        log->ShowLogInfo(type, level, text);
}

void LogHelper::Create(const QString& name, eLogMsgType type, unsigned number)
{
    if (Log* log = GetLog())
        log->Create(name, type, number);
}

void LogHelper::Create(const char* name, FX_MESSAGE_CALLBACK callback, void* core, eLogMsgType type)
{
    if (Log* log = GetLog())
        log->Create(name, callback, core, type);
}

void LogHelper::Create(const QString& name, FX_MESSAGE_CALLBACK callback, void* core)
{
    if (Log* log = GetLog())
        log->Create(name, callback, core);
}
