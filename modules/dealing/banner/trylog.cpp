#include "modules/dealing/banner/trylog.h"

#include "modules/dealing/protocol/idslog.h"

#include <QString>
#include <QStringList>

namespace banner {
namespace {
// A try has a dozen lines; one that runs on far beyond that is written out.
constexpr int kMostHeld = 256;

struct State
{
    QString lastFailure; // empty: the last try did not fail
    bool holding = false;
    QStringList held;
    int repeats = 0; // tries dropped as the same failure again
};

State& state()
{
    static State held;
    return held;
}

void writeHeld()
{
    State& now = state();
    now.holding = false;
    if (now.repeats > 0)
        dealproto::LogMessage(QStringLiteral("Banner: the failure above came again %1 more times").arg(now.repeats));
    now.repeats = 0;
    const QStringList lines = now.held;
    now.held.clear();
    for (const QString& line : lines)
        dealproto::LogMessage(line);
}
} // namespace

void Trace(const QString& text)
{
    State& now = state();
    if (!now.holding) {
        dealproto::LogMessage(text);
        return;
    }
    now.held << text;
    if (now.held.size() >= kMostHeld)
        writeHeld();
}

void TryLog::Begin()
{
    State& now = state();
    // A try still held (one that asked nothing) goes on being held.
    if (!now.lastFailure.isEmpty())
        now.holding = true;
}

void TryLog::Failed(const QString& failure)
{
    State& now = state();
    if (now.holding && failure == now.lastFailure) {
        now.holding = false;
        now.held.clear();
        ++now.repeats;
        return;
    }
    if (now.holding || now.repeats > 0)
        writeHeld();
    now.lastFailure = failure;
}

void TryLog::Succeeded()
{
    writeHeld();
    state().lastFailure.clear();
}

void TryLog::Release()
{
    if (state().holding || state().repeats > 0)
        writeHeld();
}

void TryLog::End()
{
    Release();
    state().lastFailure.clear();
}

} // namespace banner
