// The terminal's one top-level window: the dealing panel above the news
// panel in a vertical splitter, and the status bar with its clock.
#pragma once

#include "modules/mainwindow/lastworkindicators.h"
#include "modules/mainwindow/menulistlang.h"

#include "modkit/records/mainwindowrecords.h"

#include <QMainWindow>

#include <memory>

class CMainWindowModule;
class CFxQSplitter;
class CIdsData;
class CNewsData;
class CNewStatusBar;
class CFxLabel;
class CMenuListSkin;
class QVBoxLayout;
class QAbstractButton;
class CTaskBar;
class fxQDockWindow;
class CQuarnePropertyWidget;
class CUserFolderChange;

class CMainWindow : public QMainWindow, public CLanguageHost
{
    Q_OBJECT

public:
    // The layout numbers of the window and its two panels.
    static constexpr int kMinimumWidth = 800;
    static constexpr int kMinimumHeight = 600;
    static constexpr int kDealingExtraHeight = 415;
    static constexpr int kNewsExpandedHeight = 54;
    static constexpr int kNewsCollapsedHeight = 34;
    static constexpr int kSplitterStretch = 132;
    static constexpr int kClockPeriodMs = 1000;
    // Why the window closes: the user folders changed.
    static constexpr int CloseForFolders = 2;

    CMainWindow(CMainWindowModule* module, QWidget* parent, const char* name, Qt::WindowFlags flags = {});
    ~CMainWindow() override;

    void setCaption(const QString& text);
    void SetCustomIcon();
    void setStateVisibleNews(bool useWorkspaceHeight);
    void HideNews();
    void changeSizeAllScreen(int excess);
    void UpdateNewsData();
    int ReadSeparators(mwiSeparators* separators) const;
    void setSeparators(int32_t groupSeparator, int32_t decimalPoint)
    {
        m_groupSeparator = groupSeparator;
        m_decimalPoint = decimalPoint;
    }
    void changeShowStatus(const char* text);
    void changeShowStatus();
    int SendBroadcastMessage(int message, FX_WPARAM wparam, FX_LPARAM lparam);

    // The start-up arrangement and its saving into the settings file.
    void RestoreDocWindow();
    void SaveDocWindow();
    QString settingsFilePath() const;

    // The task panel in its floating property window; its part of the
    // settings file (load 1 reads, 0 writes).
    CTaskBar* taskBar() const { return m_taskBar; }
    fxQDockWindow* taskHolder() const { return m_taskHolder; }
    CQuarnePropertyWidget* propertyWindow() const { return m_propertyWindow; }
    void SerializeCommonParameters(int load);
    // Hands the module's skin to the window, the task panel and the top tool
    // bar, whose buttons are found by the text key of their label (object
    // name or "textKey" property).
    void ApplySkin();

    void setTrackingState(int state) { m_trackingState = state; }
    void setGameMode(bool on) { m_gameMode = on; }
    bool gameMode() const { return m_gameMode; }
    int trackingState() const { return m_trackingState; }
    bool isModified() const { return m_modified; }
    void setModified(bool modified) { m_modified = modified; }

    CFxQSplitter* splitter() const { return m_splitter; }
    CIdsData* dealingPanel() const { return m_dealingPanel; }
    CNewsData* newsPanel() const { return m_newsPanel; }
    CNewStatusBar* newStatusBar() const { return m_statusBar; }
    CFxLabel* clockLabel() const { return m_clockLabel; }
    CFxLabel* secondLabel() const { return m_secondLabel; }
    int rememberedNewsHeight() const { return m_newsHeight; }
    void setWorkspaceNewsHeight(int height) { m_workspaceNewsHeight = height; }

    // The language menu's side: the chosen language, why the window closes.
    void setChosenLanguage(const coreLanguageItem* language) override { m_chosenLanguage = language; }
    void setCloseReason(int reason) override { m_closeReason = reason; }
    bool closeForLanguage() override { return close(); }
    CMenuListLang* languageMenu() const { return m_languageMenu; }
    CMenuListSkin* styleMenu() const { return m_styleMenu; }
    CLastWorkIndicators& lastIndicators() { return m_lastIndicators; }

    // The folder change the user-folder editor left for the close, if any.
    const CUserFolderChange* folderChange() const { return m_folderChange.get(); }

public slots:
    // Runs the user-folder editor; a change closes the window, which moves
    // the files and starts the terminal again.
    void OnShowPathEditor();

public:
    // Writes the clock text now (also done by the one-second timer).
    void updateClock();
    // "   GMT:  " + the time in the module's format + two blanks.
    static QString clockText(const QString& formatted);

public slots:
    // The chart history limit dialog; on Yes the chosen number of intervals
    // goes to the core for every data-point array. No menu leads here.
    void OnSetLimitationData();
    // The start-up settings page in the task panel. No menu leads here.
    void OnShowPropertyStart();
    // The core's log settings page, shown in the task panel and the
    // floating property window (built again when it is on show already).
    void ShowLogPage();

public:
    // The work folder was replaced: its standard sub-folders are made.
    void ChangeWorkFolder();

protected:
    void timerEvent(QTimerEvent* event) override;
    void childEvent(QChildEvent* event) override;
    void customEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void build(const char* name);
    void createTaskPanel();
    QAbstractButton* skinnedButton(const char* key) const;
    void serializeQuarneWindow(class CXMLWorkData& dockWindows, bool load);
    void* openSettings(bool read) const;
    void closeSettings(void* document) const;
    int send(void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam) const;

    CMainWindowModule* m_module;
    int32_t m_offline = 0;
    CNewStatusBar* m_statusBar = nullptr;
    CFxLabel* m_clockLabel = nullptr;
    CFxLabel* m_secondLabel = nullptr;
    int m_clockTimer = 0;
    QWidget* m_central = nullptr;
    QVBoxLayout* m_centralLayout = nullptr;
    CNewsData* m_newsPanel = nullptr;
    CIdsData* m_dealingPanel = nullptr;
    CFxQSplitter* m_splitter = nullptr;
    int32_t m_newsHeight = kNewsExpandedHeight;
    int32_t m_workspaceNewsHeight = kNewsExpandedHeight;
    int32_t m_groupSeparator = 0;
    int32_t m_decimalPoint = 0;
    bool m_modified = false;
    int32_t m_trackingState = 0;
    bool m_gameMode = false;
    CMenuListLang* m_languageMenu = nullptr;
    CMenuListSkin* m_styleMenu = nullptr;
    const coreLanguageItem* m_chosenLanguage = nullptr;
    int m_closeReason = 0;
    CLastWorkIndicators m_lastIndicators;
    CQuarnePropertyWidget* m_propertyWindow = nullptr;
    fxQDockWindow* m_taskHolder = nullptr;
    CTaskBar* m_taskBar = nullptr;
    std::unique_ptr<CUserFolderChange> m_folderChange;
};

// The window while it exists; null before it is built and after it is gone.
CMainWindow* MainWindowInstance();
