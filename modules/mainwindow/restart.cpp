/*
 * Remembers one request to start the program again and carries it out when the process exits.
 * RequestRestart fills the globals and sets g_pending; the exit handler calls RunPendingRestart,
 * which passes program and arguments to g_starter. The folder is not a starter parameter, so
 * startDetached reads it from its global.
 */
#include "modules/mainwindow/restart.h"

#include "modules/mainwindow/userfolders.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdlib>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace mw {
namespace {
bool g_pending = false;
QString g_program;
QStringList g_arguments;
QString g_workingFolder;

// A double fork, so the new program belongs to no one and is never waited
// for; the arguments go to execv as a list, never through a shell.
bool startDetached(const QString& program, const QStringList& arguments)
{
    std::vector<std::string> words;
    words.push_back(program.toLocal8Bit().toStdString());
    for (const QString& argument : arguments)
        words.push_back(argument.toLocal8Bit().toStdString());
    // These pointers lead into words, which must not change from here on.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);
    const std::string folder = g_workingFolder.toLocal8Bit().toStdString();

    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        setsid();
        if (fork() == 0) {
            // An empty folder keeps the inherited one. _exit is used in the children because exit
            // would run the inherited exit handlers again.
            if (!folder.empty() && chdir(folder.c_str()) != 0)
                _exit(127);
            execv(argv[0], argv.data());
            _exit(127);
        }
        _exit(0);
    }
    int status = 0;
    // The middle process ends right after its fork, so this wait is short and leaves no zombie.
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

RestartStarter g_starter = &startDetached;

void atExit()
{
    RunPendingRestart();
}
} // namespace

void RequestRestart(int offlineState)
{
    // Registered once, after the globals were constructed, so the handler runs before their
    // destructors.
    static bool registered = false;
    if (!registered) {
        std::atexit(&atExit);
        registered = true;
    }
    g_program = QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath();
    g_arguments = restartArguments(QCoreApplication::arguments().mid(1), offlineState);
    g_workingFolder.clear();
    g_pending = true;
}

void RequestRestart(const QStringList& arguments, const QString& workingFolder)
{
    // Fills in the program and registers the handler; the arguments it computes are replaced next.
    RequestRestart(0);
    g_arguments = arguments;
    g_workingFolder = workingFolder;
}

QString RestartWorkingFolder()
{
    return g_workingFolder;
}

void CancelRestart()
{
    g_pending = false;
}

bool RestartRequested()
{
    return g_pending;
}

QString RestartProgram()
{
    return g_program;
}

QStringList RestartArguments()
{
    return g_arguments;
}

void SetRestartStarter(RestartStarter starter)
{
    g_starter = starter ? starter : &startDetached;
}

void RunPendingRestart()
{
    if (!g_pending)
        return;
    // Cleared before the start, so a second call does nothing.
    g_pending = false;
    if (g_starter)
        g_starter(g_program, g_arguments);
}

} // namespace mw
