/*
 * Routes a module's plain-function callbacks to the fake core in g_current, which records each
 * message and then runs its scripted reply.
 */
#include "modkit/testing/fakecore.h"

namespace fxtest {
namespace {
CFakeCore* g_current = nullptr;
} // namespace

CFakeCore::CFakeCore() : m_previous(g_current)
{
    g_current = this;
}

CFakeCore::~CFakeCore()
{
    // Only the current fake hands back to its predecessor, so nested fakes must end in reverse
    // order of construction.
    if (g_current == this)
        g_current = m_previous;
}

void CFakeCore::Attach(CModule& module)
{
    module.InitializeWrap(&CFakeCore::Send, &CFakeCore::Send, Handle(), &module);
}

void CFakeCore::Answer(int message, int result)
{
    m_answers[message] = [result](void*, FX_WPARAM, FX_LPARAM) { return result; };
}

void CFakeCore::Answer(int message, Reply reply)
{
    m_answers[message] = std::move(reply);
}

int CFakeCore::Count(int message) const
{
    int n = 0;
    for (const SentMessage& sent : m_sent)
        n += sent.message == message;
    return n;
}

const SentMessage* CFakeCore::Last(int message) const
{
    // The pointer returned leads into m_sent and holds only until the next Send or Clear.
    for (auto it = m_sent.rbegin(); it != m_sent.rend(); ++it)
        if (it->message == message)
            return &*it;
    return nullptr;
}

int CFakeCore::Send(void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    CFakeCore* core = g_current;
    if (!core)
        return -1;
    // Recorded before the reply runs, so a reply that calls Count already finds its own message
    // included.
    core->m_sent.push_back({target, message, wparam, lparam});
    auto it = core->m_answers.find(message);
    return it == core->m_answers.end() ? 0 : it->second(target, wparam, lparam);
}

CFakeCore* CFakeCore::Current()
{
    return g_current;
}
} // namespace fxtest
