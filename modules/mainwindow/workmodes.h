// Online and offline work, and the marks of game and competition mode. The
// offline choice comes from the command line or transport.cfg, is written
// back on every switch and announced to every module; game and competition
// mode are started and ended by the core, which tells the main window with
// its mode events.
#pragma once

#include "modules/mainwindow/competitiontb.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

class CMainWindowModule;
class QAction;

class CWorkModes : public QObject
{
    Q_OBJECT

public:
    // Made with the main window, as its child.
    CWorkModes(CMainWindowModule* module, QObject* parent);

    // 1 when an argument after the program name asks for offline work.
    static int CheckOffLineWork(int argc, char** argv);
    // [OFFLINE] STATE of transport.cfg; 0 when it cannot be read.
    static int getCfgOfflineState(const CMainWindowModule* module);
    // False when the file could not be written.
    static bool setCfgOfflineState(const CMainWindowModule* module, int state);

    // The checkable entry that shows and switches offline work.
    QAction* offlineAction() const { return m_offlineAction; }
    void setOfflineAction(QAction* action);

    // The main window's switch: the flag, the file, the title and the
    // broadcast to every module.
    void SetOfflineState(bool offline);

    // Mode events of the core (only while the main window exists).
    void OnGameMode();
    void OffGameMode();
    void OnCompetitionMode();
    void OffCompetitionMode();
    // The strip of competition mode while it is shown.
    CompetitionTB* competitionStrip() const { return m_strip.data(); }

public slots:
    // Asks the core to start or end game mode; 0 when the core did.
    int SwitchGameMode(bool on);

    // The user's choice: going offline asks first, going online does not.
    void OnSetOfflineWork();

private:
    static QString transportPath(const CMainWindowModule* module);
    void refreshTitle();
    QColor stripTextColour() const;

    CMainWindowModule* m_module;
    QAction* m_offlineAction = nullptr;
    QPointer<CompetitionTB> m_strip;
};
