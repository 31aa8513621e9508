// Starting the terminal again after it has shut down: the language menu
// asks for it before the main window closes; the new program starts
// detached, with the absolute program path and the same arguments (but for
// the offline switch), once
// this one has stopped in order (at process exit).
#pragma once

#include <QString>
#include <QStringList>

namespace mw {

// Starts a program detached; true when it started.
using RestartStarter = bool (*)(const QString& program, const QStringList& arguments);

// The new program starts in the offline state this one is in now
// (1 offline): "/OFFLINE" is added to the arguments or taken out of them.
void RequestRestart(int offlineState);
// The same with the arguments and the folder the new program starts in.
void RequestRestart(const QStringList& arguments, const QString& workingFolder);
QString RestartWorkingFolder();
void CancelRestart();
bool RestartRequested();
QString RestartProgram();
QStringList RestartArguments();
// Tests replace the starter so that nothing is started.
void SetRestartStarter(RestartStarter starter);
// Runs the starter for a pending request once (called at exit).
void RunPendingRestart();

} // namespace mw
