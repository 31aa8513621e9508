// The main window's answers to the other modules' requests: folders, proxy
// state, connection state, deal parameters, configuration title, the lists of
// loaded objects, the remembered logins and the dealing account. The module
// object hands every message it does not handle itself to Answer.
#pragma once

#include "modules/mainwindow/dealingmenus.h"
#include "modules/mainwindow/proxy/proxydata.h"
#include "modules/mainwindow/proxy/secretstore.h"
#include "modules/mainwindow/startupparameters.h"
#include "modules/mainwindow/tradeevents.h"
#include "modules/mainwindow/workmodes.h"
#include "modules/mainwindow/workspaces.h"

#include "modkit/records/corerecords.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/records/propertyrecords.h"

#include <QByteArray>
#include <QPointer>
#include <QHash>
#include <QString>

#include <memory>

class CMainWindow;
class CMainWindowModule;
struct fxwcShowDlg;

class CMainWindowServices
{
public:
    explicit CMainWindowServices(CMainWindowModule* module);

    // At interface creation: settings that need the folders only.
    void OnCreateInterfaces(int argc, char** argv);
    // At module start: the configuration title, the dealing interface.
    void OnStart();
    // While the main window is built, and once it exists.
    void OnCreateMainWindow();
    void OnMainWindowBuilt(CMainWindow* window);
    // Restores the window's arrangement, shows it and opens the start
    // workspace by the start choice.
    void loadStartWorkspace(CMainWindow* window);
    // The last step of the build: a start in offline work switches to it.
    void OnMainWindowShown();
    CDealingMenus* dealingMenus() const { return m_dealingMenus.data(); }

    // The core's log page: the core fills a page record, which is shown
    // like any module's page, built again when it is on show already.
    void ShowLogPage(CMainWindow* window);

    // True when the message is one of these answers; *result its result.
    bool Answer(void* object, int message, FX_WPARAM wparam, FX_LPARAM lparam, int* result);

    CTradeEvents& tradeEvents() { return m_tradeEvents; }
    CStartUpParameters& startData() { return m_startData; }
    CSecretStore& secrets() { return m_secrets; }
    CProxyData& proxyData() { return m_proxy; }
    // Null until the main window is built.
    CWorkModes* modes() const { return m_modes.data(); }
    CWorkspaces* workspaces() const { return m_workspaces.data(); }

    bool virtaGroup() const { return m_virtaGroup; }
    void setVirtaGroup(bool on) { m_virtaGroup = on; }
    bool dealDialogMode() const;
    void setDealDialogMode(bool on) { m_dealDialog = on; }
    bool gameMode() const { return m_gameMode; }
    void setGameMode(bool on) { m_gameMode = on; }
    // The main window's own offline flag, while it exists.
    bool windowOffline() const { return m_windowOffline; }
    void setWindowOffline(bool on) { m_windowOffline = on; }
    const QString& configName() const { return m_configName; }
    const mwiAddIndPath& addIndFolders() const { return m_addIndFolders; }
    void setAddIndFolder(const QString& folder);

    // Compares a candidate with the administrator password in time that does
    // not depend on where they differ.
    bool checkRootPassword(const QByteArray& candidate) const;
    void FillProxyState(mwiProxyState& record) const;

    // The locator entry handed out by MWI_GET_LOCATOR_FUNCTION.
    static int UpdateLocator(mwiLocatorMessage* message);

private:
    void getConfigName();
    int answerEvent(FXEvent* event);
    // Raises a module's page in the task panel and the floating property
    // window; a null page clears the panel.
    void showPropertyPage(CMainWindow* window, PROPERTY_PAGE* page, bool rebuild);
    // The modal dialog of a page; the record's result becomes 1 on OK.
    int showPropertyDialog(CMainWindow* parent, fxwcShowDlg* record);

    CMainWindowModule* m_module;
    // The core's log page: the panel keeps the record's address as the
    // page's identity while it is shown, so the record lives with this.
    std::unique_ptr<PROPERTY_PAGE> m_logPage;
    QPointer<CDealingMenus> m_dealingMenus;
    CTradeEvents m_tradeEvents;
    CStartUpParameters m_startData;
    QPointer<CWorkModes> m_modes;
    QPointer<CWorkspaces> m_workspaces;
    mutable CSecretStore m_secrets;
    CProxyData m_proxy;
    QByteArray m_rootPassword;
    QString m_configName = "Vormi";
    mwiAddIndPath m_addIndFolders;
    bool m_virtaGroup = false;
    bool m_dealDialog = true;
    bool m_gameMode = false;
    bool m_windowOffline = false;
};
