// A scripted stand-in for the core, for a module's own tests: it hands the
// module its callbacks, records every message the module sends and answers
// from a table. One fake core is current at a time (the callbacks are plain
// functions); the newest one constructed is.
#pragma once

#include "modkit/module/module.h"

#include <functional>
#include <map>
#include <vector>

namespace fxtest {
struct SentMessage
{
    void* target;
    int message;
    FX_WPARAM wparam;
    FX_LPARAM lparam;
};

class CFakeCore
{
public:
    using Reply = std::function<int(void* target, FX_WPARAM wparam, FX_LPARAM lparam)>;

    CFakeCore();
    ~CFakeCore();
    CFakeCore(const CFakeCore&) = delete;
    CFakeCore& operator=(const CFakeCore&) = delete;

    // The handle a module passes back as the target of core messages.
    void* Handle() { return this; }
    // Initialises the module with this fake's callbacks.
    void Attach(CModule& module);

    // What a message answers: a fixed result or a function that may also fill
    // the records. Unscripted messages answer 0 and fill nothing.
    void Answer(int message, int result);
    void Answer(int message, Reply reply);

    const std::vector<SentMessage>& Sent() const { return m_sent; }
    int Count(int message) const;
    // The last message of that number, or null.
    const SentMessage* Last(int message) const;
    void Clear() { m_sent.clear(); }

    static int Send(void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam);
    static CFakeCore* Current();

private:
    std::vector<SentMessage> m_sent;
    std::map<int, Reply> m_answers;
    CFakeCore* m_previous = nullptr;
};
} // namespace fxtest
