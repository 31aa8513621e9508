// The main-window module: registers the main-window interface, builds the
// main window when the core asks for it and answers the other modules'
// requests to it.
#pragma once

#include "modkit/module/module.h"
#include "modkit/records/corerecords.h"

#include <QPointer>
#include <QString>

#include <memory>

class CMainWindow;
class CMainWindowServices;
class CMainToolBar;
class CPopupMenu;
class MSBStatusBar;
class QStyle;
class CEditionData;
struct CStartChoice;
struct mwiSkinCommonData;
struct mwiSkinImgData;
namespace mw {
class CSkinTerminalData;
}

class CMainWindowModule : public CModule
{
public:
    CMainWindowModule();
    ~CMainWindowModule() override;

    CMainWindow* GetMainWindow() const;
    void* dealingComponent() const { return m_dealingComponent; }
    void* newsComponent() const { return m_newsComponent; }
    bool windowReady() const { return m_windowReady; }
    void setWindowReady(bool ready) { m_windowReady = ready; }
    // The window is being destroyed: its panels' components still send
    // while they go, and must find no window any more.
    void windowGoing(const CMainWindow* window);
    bool stopped() const { return m_stopped; }
    int offlineState() const { return m_offlineState; }
    void setOfflineState(int state) { m_offlineState = state; }
    int multiUser() const { return m_multiUser; }
    const mwiGetWorkFolder& workFolders() const { return m_workFolders; }
    MSBStatusBar* statusBarService() const { return m_statusBarService; }
    CPopupMenu* mainMenuService() const { return m_mainMenuService; }
    CMainToolBar* toolBarService() const { return m_toolBarService; }
    // The built-in skin; made when the module starts.
    mw::CSkinTerminalData* skin() const { return m_skin.get(); }
    CMainWindowServices& services() const { return *m_services; }

    // The edition's addresses, company name and type, read at start.
    const CEditionData& edition() const { return *m_edition; }
    // The separators of "mainWindow.vsd" (the locale's where none are
    // saved) into the main window.
    void ReadSeparatorConfig();
    // Asks the core to open the help page topic (the index for an empty one).
    void OnBnClickedHelp(const QString& topic) const;
    // Loads the start-up record's skin when its file exists and announces
    // the skin to every module.
    void InitSkinData();
    const QString& skinPath() const { return m_skinPath; }
    const QString& skinName() const { return m_skinName; }
    int GetSkinCommonData(mwiSkinCommonData* record) const;
    int GetSkinCommonImgData(mwiSkinImgData* record) const;

    // The absolute folder of a folder code, asked from the core.
    QString folderPath(int code) const;
    // The folder of "mainWindow.vsd".
    QString getTempFolder() const;
    // The separators are read from and written to this file.
    QString separatorSettingsPath() const;
    // Makes "etc" and "desktops" below the work folder and the user folder.
    void createUserWorkFolders() const;

    // The profiles' root and the users' settings file.
    QString getMultiUsersPath() const;
    QString getUserCgfName() const;
    // The record's first path becomes the work folder, the user settings
    // folder and the workspace folder; nothing for null.
    void SetWorkFolder(const mwiGetWorkFolder* record);
    // The folder of added indicators; 1 for null.
    int SetAddIndFolder(const unsigned short* folder);
    void setWorkspaceFolder(const QString& folder);
    // 1 and the value when users.cfg decides whether the start window shows.
    int CheckAlwaysShowStartWindow(bool& show) const;
    // Builds and runs the start window over the start choice; false when the
    // trader cancelled it.
    bool loadDeskTop(CStartChoice& start);

protected:
    int OnCreateInterfaces(int argc, char** argv) override;
    int OnStart(int argc, char** argv) override;
    int OnStop() override;
    int OnMessage(void* object, int message, FX_WPARAM wparam, FX_LPARAM lparam) override;

private:
    void InicCfgData();
    void addDateToTranslate();
    int createMainWindow(coreCreateMainWindow* record);
    void releaseWindow();
    void releaseServices();

    std::unique_ptr<CMainWindowServices> m_services;
    QPointer<CMainWindow> m_mainWindow;
    QStyle* m_defaultStyle = nullptr;
    CPopupMenu* m_mainMenuService = nullptr;
    MSBStatusBar* m_statusBarService = nullptr;
    CMainToolBar* m_toolBarService = nullptr;
    std::unique_ptr<mw::CSkinTerminalData> m_skin;
    std::unique_ptr<CEditionData> m_edition;
    QString m_skinPath;
    QString m_skinName;
    void* m_dealingComponent = nullptr;
    void* m_newsComponent = nullptr;
    mwiGetWorkFolder m_workFolders;
    int32_t m_multiUser = 0;
    void* m_skinEvent = nullptr; // the id of "SkinEventData"
    int32_t m_offlineState = 0;
    bool m_stopped = true;
    bool m_windowReady = false;
};

// Normalises a folder path: one trailing separator cut, backslashes made slashes.
QString TestNameDirForChar(const QString& path);
// Makes dir + "/etc" and dir + "/desktops" (one level each, silently).
void createWorkDirs(const QString& dir);
