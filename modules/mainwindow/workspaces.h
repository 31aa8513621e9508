// Workspaces: ".vqd" documents the core holds for the main window, with the
// window's geometry and two marks. Loaded at start and on request, saved on
// request and under a new name; the core's backup rule keeps the previous
// file until a new one is complete.
#pragma once

#include "modules/mainwindow/startup/namedesktop.h"

#include <QObject>
#include <QString>

class CMainWindow;
class CMainWindowModule;
struct CStartChoice;
struct nwiDeskTop;

class CWorkspaces : public QObject
{
    Q_OBJECT
    // Read by name where only the object is at hand.
    Q_PROPERTY(QString workspacePath READ workspacePath)
    Q_PROPERTY(QString workspaceName READ workspaceName)

public:
    // Made with the main window, as its child.
    CWorkspaces(CMainWindowModule* module, CMainWindow* window);

    // The workspace folder, without a trailing separator.
    QString folder() const;
    // A plain file name: no folder part, no "..". Only such names are saved
    // into the workspace folder.
    static bool isPlainName(const QString& name);

    // Load 1 reads the file into the window, 0 writes the window into a new
    // document at the path. False when the core gave no document or the write
    // failed.
    bool Serialize(const QString& path, int load);
    bool OpenDesktop(const QString& path);
    // Saves into the chosen start-up workspace of the folder.
    bool SaveDesktop();
    // The start-up load by the start choice: restores the window's settings,
    // shows the window and opens the start workspace (none, the last run's,
    // or the chosen one when its file exists).
    void loadDeskTop(const CStartChoice& choice);
    // Restores the settings file's arrangement without counting it as a
    // change of the workspace.
    void RestoreMainDocWindow();
    // Whether the window may close: asks only when the workspace changed,
    // and a Yes saves it first. A save that fails, told to the trader, ends
    // the program all the same; only a cancelled or refused name for a new
    // file keeps the window open.
    bool OnClose();
    // The note on open positions above the closing question.
    QString accountNote() const;

    // MWI_COPY_DESKTOP: the result of the message.
    int CopyDesktop(nwiDeskTop* record);

    int readOnlyMark() const { return m_readOnly; }
    void setReadOnlyMark(int mark) { m_readOnly = mark; }
    // The open workspace: its file as opened or saved, and its shown name.
    const CNameDesktop& currentName() const { return m_name; }
    // A new, empty workspace has no file yet.
    void setNewWorkspace() { m_name.setNewName(QString()); }
    QString workspacePath() const { return m_name.fullName(); }
    QString workspaceName() const { return m_name.shortName(); }

    // Removes undo snapshot files ("*.uvqd") left in "Temp" of the working
    // folder; nothing outside that folder is touched.
    static int ClearUndoSaves(const QString& workingFolder);

public slots:
    bool OnBnClickedFileSave();
    bool OnBnClickedFileSaveAs();

private:
    // The trader is told, and the log says, that a workspace was not written.
    void reportNotWritten(const QString& path);
    // The name refused, or accepted with ".vqd" added when it has no such
    // suffix; empty when refused (the user was told).
    QString acceptedName(const QString& name);
    // The name of a workspace to write, asked of the trader and completed;
    // empty when cancelled.
    QString askName();
    void loadingState(int state);

    CMainWindowModule* m_module;
    CMainWindow* m_window;
    int32_t m_readOnly = 0;
    // A save was tried and its failure told since the flag was cleared.
    bool m_failureTold = false;
    CNameDesktop m_name;
};
