// The whole terminal in the benchmark's own process: the staged tree's
// modules loaded, started and shown as the program's main does, with a
// private home and working folder, on whatever platform Qt was given.
#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

class CCore;
class QApplication;

namespace fxbench {

class TerminalHost
{
public:
    // Before the QApplication: the folders, the zone and the XML library.
    TerminalHost();
    ~TerminalHost();
    TerminalHost(const TerminalHost&) = delete;
    TerminalHost& operator=(const TerminalHost&) = delete;

    // Loads, starts and shows the terminal; false with error() set when it
    // does not come up.
    bool start(QApplication& application, int argc, char** argv);
    // As the replay server's switch does; false when game mode is refused.
    bool switchToGameMode();
    void stop();
    const QString& error() const { return m_error; }
    CCore* core() const { return m_core; }

private:
    QTemporaryDir m_scratch;
    CCore* m_core = nullptr;
    bool m_started = false;
    QString m_error;
};

// Runs the event loop for the given time.
void runEventLoop(int milliseconds);

// The game-mode quote server's port as the staged "gm.cfg" names it, so the
// benchmarks follow a user who moved it off a busy port.
int stagedQuotePort();

} // namespace fxbench
