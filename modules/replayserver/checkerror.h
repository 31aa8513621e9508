// The error switch of a game-mode server module: a worker thread that finds
// a listening port taken reports it here, and the report reaches the GUI
// thread as an event carrying the port.
#pragma once

#include <QEvent>

#include <atomic>
#include <cstdint>

class QObject;

namespace main_module {

class CEventError : public QEvent
{
public:
    enum { EventType = 1001 };
    explicit CEventError(int32_t code) : QEvent(QEvent::Type(EventType)), m_code(code) {}
    int32_t code() const { return m_code; }

private:
    int32_t m_code;
};

class CCheckError
{
public:
    explicit CCheckError(QObject* eventer) : m_eventer(eventer) {}

    // GUI thread: a new server starts with no error.
    void Init() { m_flag = 0; }
    // Any thread: sets the flag and posts one CEventError to the eventer.
    void switchOnError(int32_t code);
    bool isError() const { return m_flag.load() != 0; }

private:
    QObject* m_eventer;
    std::atomic<int32_t> m_flag{0};
};

} // namespace main_module
