/*
 * Counts down a set interval once and then emits a stored text and code; CBreakWhaitDeal holds one
 * such countdown and passes its signal on under its own name.
 */
#include "modules/dealing/deal/breakwhait.h"

#include "modules/dealing/protocol/idslog.h"

#include <QTimer>

namespace break_whait {
CBreakWhait::CBreakWhait(int intervalMs, int code, const QString& text, QObject* parent)
    : QObject(parent), m_text(text), m_code(code), m_interval(intervalMs), m_timer(new QTimer(this))
{
    // Single shot: one Start brings at most one IsTime, and isActive is already false when
    // timerShot runs.
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &CBreakWhait::timerShot);
}

void CBreakWhait::Start()
{
    m_timer->start(m_interval);
}

void CBreakWhait::Stop()
{
    m_timer->stop();
}

bool CBreakWhait::isActive() const
{
    return m_timer->isActive();
}

void CBreakWhait::timerShot()
{
    try {
        // Directly connected slots run inside this emit, so what they throw ends in the catch
        // below instead of passing into Qt's event loop.
        emit IsTime(m_text, m_code);
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CBreakWhait>"));
    }
}

CBreakWhaitDeal::CBreakWhaitDeal(int intervalMs, int code, QObject* parent)
    : QObject(parent), m_wait(intervalMs, code, QString())
{
    connect(&m_wait, &CBreakWhait::IsTime, this, &CBreakWhaitDeal::catchCancel);
}

void CBreakWhaitDeal::StartCancel()
{
    m_wait.Stop();
    m_wait.Start();
}

void CBreakWhaitDeal::Stop()
{
    m_wait.Stop();
}

void CBreakWhaitDeal::catchCancel(const QString& text, int code)
{
    try {
        emit IsTimeCancel(text, code);
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CBreakWhaitDeal>"));
    }
}
} // namespace break_whait
