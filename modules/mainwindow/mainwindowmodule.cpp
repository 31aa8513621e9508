/*
 * Runs the main-window module from registration to stop and routes the messages sent to it.
 * OnCreateInterfaces fills the folder slots and makes the services, OnStart makes the skin and
 * reads the edition, and OnStop takes the Qt objects down again. The window itself is built only
 * when CORE_CREATE_MAINWINDOW arrives. OnMessage offers a message first to the service object it
 * is addressed to, then to m_services, and uses its own switch only when both have passed it on.
 * The folder slots in m_workFolders and the flag m_windowReady are the state these steps share.
 */
#include "modules/mainwindow/mainwindowmodule.h"
#include "modules/mainwindow/legacyhostmain.h"

#include "modules/mainwindow/aboutdlg.h"
#include "modules/mainwindow/editiondata.h"
#include "modules/mainwindow/maintexts.h"
#include "modules/mainwindow/maintoolbar.h"
#include "modules/mainwindow/mainwindow.h"
#include "modules/mainwindow/mainwindowservices.h"
#include "modules/mainwindow/msbstatusbar.h"
#include "modules/mainwindow/newstatusbar.h"
#include "modules/mainwindow/popupmenu.h"
#include "modules/mainwindow/skinterminaldata.h"
#include "modules/mainwindow/startup/loaddesktop.h"
#include "modules/mainwindow/workmodes.h"
#include "modules/mainwindow/nresizeevent.h"
#include "modules/mainwindow/vormistyle.h"

#include "modkit/gui/dialogprovider.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/settings/inifiles.h"
#include "modkit/text/unicodestring.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QMessageBox>
#include <QScreen>

#include <cstring>

namespace {
// One constant serves the base class constructor and the text registration, so the two cannot
// drift apart.
const char kContext[] = "CTranslateMainGui";

// The slot must hold 1024 units. It is zeroed first and at most 1023 units are copied, so a zero
// unit always ends the text: a text of 1500 units keeps its first 1023.
void toSlot(unsigned short* slot, const QString& text)
{
    std::memset(slot, 0, 1024 * sizeof(unsigned short));
    const int units = qMin(text.size(), 1023);
    std::memcpy(slot, text.utf16(), size_t(units) * 2);
}
} // namespace

// Only one trailing separator goes: "D:\data\" becomes "D:/data", while "a//" becomes "a/". The
// size checks leave a path of a single character as it is, so the root "/" does not turn into an
// empty string.
QString TestNameDirForChar(const QString& path)
{
    QString result = path;
    if (result.size() > 1 && (result.endsWith('/') || result.endsWith('\\')))
        result.chop(1);
    if (result.size() > 1)
        result.replace('\\', '/');
    return result;
}

// An empty name has to be turned away by itself, because QDir takes an empty path for the current
// directory, which exists, and the mkdir calls would then aim at "/etc" and "/desktops". Folders
// that are there already are no failure, as the results of mkdir are not looked at.
void createWorkDirs(const QString& dir)
{
    if (dir.isEmpty() || !QDir(dir).exists())
        return;
    QDir().mkdir(dir + "/etc");
    QDir().mkdir(dir + "/desktops");
}

// Both owned objects are made here so that services() and edition() have something to dereference
// before OnCreateInterfaces and OnStart replace them.
CMainWindowModule::CMainWindowModule()
    : CModule("Zerv.Main graphic user interface module", 1, 1, 28, "CMainWindowModule", kContext),
      m_services(new CMainWindowServices(this)), m_edition(new CEditionData())
{
    std::strncpy(m_info.description, "Main window module", sizeof(m_info.description) - 1);
    m_info.build = 74;
    // The struct has no initialiser of its own; zeroed, each slot reads as an empty path until
    // InicCfgData fills it.
    std::memset(&m_workFolders, 0, sizeof(m_workFolders));
    TextLog().setNameFile("./temp/maingui.log");
}

CMainWindowModule::~CMainWindowModule()
{
    // The module object outlives the application: only plain memory here,
    // the Qt objects went at the stop message.
}

// Null before the window is built and again once it is deleted, since a QPointer clears itself. A
// window returned here need not be ready yet; m_windowReady tells that.
CMainWindow* CMainWindowModule::GetMainWindow() const
{
    return m_mainWindow.data();
}

void CMainWindowModule::windowGoing(const CMainWindow* window)
{
    // The comparison keeps a late call from a replaced window from clearing the entry of its
    // successor.
    if (m_mainWindow.data() == window) {
        m_mainWindow.clear();
        m_windowReady = false;
    }
}

// Gives an empty string without a core callback. The record is zeroed before the request, so a
// code the core leaves unanswered also reads as empty.
QString CMainWindowModule::folderPath(int code) const
{
    if (!SendCallback())
        return QString();
    coreFolderPath record;
    std::memset(&record, 0, sizeof(record));
    record.type = code;
    SendCallback()(CoreHandle(), CORE_GET_FOLDER_PATH, reinterpret_cast<FX_WPARAM>(&record), 0);
    return fromUnicodeField(record.path, 1024);
}

QString CMainWindowModule::getMultiUsersPath() const
{
    return folderPath(152) + "/users";
}

QString CMainWindowModule::getUserCgfName() const
{
    return folderPath(2) + "/users.cfg";
}

void CMainWindowModule::SetWorkFolder(const mwiGetWorkFolder* record)
{
    if (!record)
        return;
    // One source path goes to three slots: 0 is used by createUserWorkFolders, 5 is where
    // "mainWindow.vsd" is looked for, and 3 is the folder loadDeskTop offers at the start.
    for (int slot : {0, 5, 3}) {
        std::memcpy(m_workFolders.paths[slot], record->paths[0], sizeof(m_workFolders.paths[slot]));
        // The slot is copied whole, so the last unit is forced to zero in case the source filled
        // all 1024.
        m_workFolders.paths[slot][1023] = 0;
    }
    // A window built before the change made the old folder's sub-folders.
    if (m_windowReady)
        if (CMainWindow* window = GetMainWindow())
            window->ChangeWorkFolder();
}

// The folder is kept by the services object, not in m_workFolders. A value set before
// OnCreateInterfaces is lost, because that makes a new services object and fills the slot from the
// core.
int CMainWindowModule::SetAddIndFolder(const unsigned short* folder)
{
    if (!folder)
        return 1;
    m_services->setAddIndFolder(fromUnicodeField(folder, 1024));
    return 0;
}

// Changes slot 3 alone and, unlike SetWorkFolder, does not tell the window.
void CMainWindowModule::setWorkspaceFolder(const QString& folder)
{
    toSlot(m_workFolders.paths[3], folder.left(1023));
}

// When the key is missing, the result is 0 and show keeps the caller's value. Otherwise the result
// is 1, and show is true for the value 1 and false for any other number.
int CMainWindowModule::CheckAlwaysShowStartWindow(bool& show) const
{
    inifiles users(QFile::encodeName(getUserCgfName()).constData(), false);
    if (!users.paramIsExist("USERS", "ShowStartWindow"))
        return 0;
    show = users.ReadInteger("USERS", "ShowStartWindow", 1) == 1;
    return 1;
}

// Decides first whether the start window can be skipped. A hidden start is accepted as it stands,
// without saving anything, unless its mode cannot be worked with or users.cfg demands the window.
// Cancelling returns false, but start has then already got its folder and perhaps a changed hidden
// flag.
bool CMainWindowModule::loadDeskTop(CStartChoice& start)
{
    fxLoadDeskTop window(*this, start, m_offlineState == 1 ? fxLoadDeskTop::OFFLINE : fxLoadDeskTop::ONLINE, nullptr,
                         nullptr, false);
    start.folder = fromUnicodeField(m_workFolders.paths[3], 1024);
    if (!window.testEnableWorkData(start.mode))
        start.hidden = false;
    bool show = false;
    // The setting can only force the window, not suppress it. With ShowStartWindow=0 the call
    // returns 1 but show is false, so start.hidden decides; with 1 the window appears even for a
    // hidden start.
    if (CheckAlwaysShowStartWindow(show) == 1 && show)
        start.hidden = false;
    else if (start.hidden)
        return true;
    if (fx::Dialogs().execDialog(window) != QDialog::Accepted)
        return false;
    start = window.result();
    // With m_multiUser equal to 1 neither the choice nor the connection state is stored.
    if (m_multiUser != 1) {
        CStartUpParameters& parameters = m_services->startData();
        if (parameters.filePath().isEmpty())
            parameters.setFilePath(fromUnicodeField(m_workFolders.paths[5], 1024) + "/mainWindow.vsd");
        parameters.setStartChoice(start);
        m_services->startData().SaveStartUpParameters(true);
        // The configuration is written only when the trader picked another connection state than
        // the current one.
        if (window.connectStatus() != m_offlineState) {
            m_offlineState = window.connectStatus();
            CWorkModes::setCfgOfflineState(this, m_offlineState);
        }
    }
    return true;
}

// In multi-user mode this is slot 0, the user folder the core names; otherwise it is slot 5,
// filled from folder code 50. After SetWorkFolder both slots hold the same path.
QString CMainWindowModule::getTempFolder() const
{
    const int slot = m_multiUser == 1 ? 0 : 5;
    return fromUnicodeField(m_workFolders.paths[slot], 1024);
}

// Slot 0 must have been filled by OnCreateInterfaces or SetWorkFolder; with an empty slot nothing
// is made.
void CMainWindowModule::createUserWorkFolders() const
{
    createWorkDirs(fromUnicodeField(m_workFolders.paths[0], 1024));
}

// The core's folders 0 and 1 are only fallbacks: BinFolder and LibFolder in vormi.cfg win over
// them. Slot 0 stays empty here and is filled later in OnCreateInterfaces from the user folder.
void CMainWindowModule::InicCfgData()
{
    std::memset(&m_workFolders, 0, sizeof(m_workFolders));
    const QString shared = folderPath(2);
    inifiles vormi(QString(shared + "/vormi.cfg").toLocal8Bit().constData(), false);
    char buffer[1024];
    std::memset(buffer, 0, sizeof(buffer));
    // One byte less than the buffer is offered, so the last byte stays zero and the text has an
    // end.
    vormi.ReadString("FOLDERS", "BinFolder", folderPath(0).toLocal8Bit().constData(), buffer, sizeof(buffer) - 1);
    const QString bin = QString::fromLocal8Bit(buffer, int(strnlen(buffer, sizeof(buffer))));
    std::memset(buffer, 0, sizeof(buffer));
    vormi.ReadString("FOLDERS", "LibFolder", folderPath(1).toLocal8Bit().constData(), buffer, sizeof(buffer) - 1);
    const QString lib = QString::fromLocal8Bit(buffer, int(strnlen(buffer, sizeof(buffer))));
    // Slot numbers are not folder codes: code 5 goes to slot 4, code 51 to slot 3 and code 50 to
    // slot 5.
    toSlot(m_workFolders.paths[1], TestNameDirForChar(bin));
    toSlot(m_workFolders.paths[2], TestNameDirForChar(lib));
    toSlot(m_workFolders.paths[4], TestNameDirForChar(folderPath(5)));
    toSlot(m_workFolders.paths[3], TestNameDirForChar(folderPath(51)));
    toSlot(m_workFolders.paths[5], TestNameDirForChar(folderPath(50)));
}

void CMainWindowModule::addDateToTranslate()
{
    registerMainWindowTexts(*this, kContext);
}

int CMainWindowModule::OnCreateInterfaces(int argc, char** argv)
{
    InicCfgData();
    // The services subscribe to events with this handle and compare event receivers with it, so it
    // has to be set before OnStart.
    SetOwnInterface(RegisterInterface(iface::MainWindow, iface::OwnerTolmar, iface::MainWindowObject, this));
    // A fresh start: nothing of an earlier core's account or logins is kept.
    m_services.reset(new CMainWindowServices(this));
    // The one table of the module's texts, before anything of the module is
    // built or the core chooses the language.
    addDateToTranslate();
    m_services->OnCreateInterfaces(argc, argv);

    if (SendCallback()) {
        // This request answers in local 8-bit characters, unlike CORE_GET_FOLDER_PATH, whose path
        // is read as 16-bit units.
        char path[1024];
        std::memset(path, 0, sizeof(path));
        SendCallback()(CoreHandle(), CORE_GET_USER_FOLDER, reinterpret_cast<FX_WPARAM>(path), 0);
        path[sizeof(path) - 1] = 0;
        toSlot(m_workFolders.paths[0], TestNameDirForChar(QString::fromLocal8Bit(path)));
    }

    inifiles users(QString(folderPath(2) + "/users.cfg").toLocal8Bit().constData(), false);
    m_multiUser = users.ReadInteger("USERS", "MultiUsers", 0);

    // The skin event exists for its subscribers (the dealing module) from
    // the start; the skin itself is announced by broadcast.
    if (SendCallback()) {
        coreCreateEvent skinEvent;
        std::memset(&skinEvent, 0, sizeof(skinEvent));
        std::strncpy(skinEvent.name, SkinEventName, sizeof(skinEvent.name) - 1);
        SendCallback()(CoreHandle(), CORE_CREATE_EVENT, reinterpret_cast<FX_WPARAM>(&skinEvent), 0);
        // The core writes the new event's id into the record, which is why the id is read after
        // the call.
        m_skinEvent = skinEvent.id;
    }
    // The check for an empty folder matters, since "/users" would otherwise be made at the root.
    if (m_multiUser && !folderPath(152).isEmpty() && !QDir(folderPath(152) + "/users").exists())
        QDir().mkdir(folderPath(152) + "/users");

    // The services other modules drive by message exist from here on; the
    // status bar records until the main window is built.
    releaseServices();
    // The three objects have no parent, so the module owns them. The call above has dropped those
    // of an earlier run before their pointers are overwritten.
    m_mainMenuService = new CPopupMenu(nullptr);
    m_mainMenuService->createInterface(this);
    m_statusBarService = new MSBStatusBar(nullptr);
    m_statusBarService->createInterface(this);
    m_toolBarService = new CMainToolBar(nullptr);
    m_toolBarService->createInterface(this);
    return 0;
}

// Each pointer is set to null after the delete, so the method can run from both OnCreateInterfaces
// and OnStop, and OnMessage no longer matches an object that is gone.
void CMainWindowModule::releaseServices()
{
    delete m_mainMenuService;
    m_mainMenuService = nullptr;
    delete m_statusBarService;
    m_statusBarService = nullptr;
    delete m_toolBarService;
    m_toolBarService = nullptr;
    // The settings pages tell the property service they go while it is there.
    if (m_services) {
        m_services->proxyData().ReleasePage();
        m_services->startData().ReleasePage();
    }
}

int CMainWindowModule::OnStart(int, char**)
{
    // The resize notice's type first, so it gets its wanted number when free.
    nresizeEventType();
    for (int hint : {65056, 65057, 65058, 65060, 65432})
        QEvent::registerEventType(hint);
    m_stopped = false;
    // The skin holds pictures, so it is made here, with the application.
    if (!m_skin)
        m_skin.reset(new mw::CSkinTerminalData());
    m_skin->LoadSkin(QString(), QString());
    // A bare pointer is handed out here; OnStop takes it back before it frees the skin.
    mw::CSkinTerminalData::setCurrent(m_skin.get());
    m_newsComponent = getInterface(iface::WindowComponent, iface::NewsComponent, iface::OwnerTolmar);
    m_dealingComponent = getInterface(iface::WindowComponent, iface::DealingComponent, iface::OwnerTolmar);
    m_services->OnStart();
    // A new object, so that a second start does not mix its values with those read before.
    m_edition.reset(new CEditionData());
    m_edition->ReadAll(*this);
    return 0;
}

// The window may be gone already, as the QPointer then shows, but the ready flag is dropped in
// either case.
void CMainWindowModule::releaseWindow()
{
    if (m_mainWindow) {
        delete m_mainWindow.data();
        m_mainWindow.clear();
    }
    m_windowReady = false;
}

// The units live in a local vector, so the core has to read them before the call returns. A topic
// of 3 units takes 4, the last being the zero.
void CMainWindowModule::OnBnClickedHelp(const QString& topic) const
{
    if (!SendCallback())
        return;
    if (topic.isEmpty()) {
        SendCallback()(CoreHandle(), CORE_SHOW_HELP, 0, 0);
        return;
    }
    // The core reads the page name up to its zero unit.
    QVector<unsigned short> units(topic.size() + 1, 0);
    std::memcpy(units.data(), topic.utf16(), size_t(topic.size()) * 2);
    SendCallback()(CoreHandle(), CORE_SHOW_HELP, reinterpret_cast<FX_WPARAM>(units.data()), 0);
}

int CMainWindowModule::OnStop()
{
    // Set before the teardown, so that OnMessage answers 0 to status-bar messages sent while the
    // window and its panels go.
    m_stopped = true;
    // Everything Qt-owned goes now, while the application object exists.
    releaseWindow();
    releaseServices();
    if (m_defaultStyle && QCoreApplication::instance()) {
        // QApplication takes ownership of the style it is given, so the pointer is forgotten and
        // not deleted.
        QApplication::setStyle(m_defaultStyle);
        m_defaultStyle = nullptr;
    }
    // Cleared before the reset, or the current skin would point to freed memory.
    mw::CSkinTerminalData::setCurrent(nullptr);
    m_skin.reset();
    return 0;
}

// The order of the steps matters: the start-up record is read first, then the old window goes, the
// skin is loaded, the new window is made and its helpers are attached, and only then is the
// workspace loaded. A failure is told in record->result, while the method still returns 0; 1 is
// kept for a null record.
int CMainWindowModule::createMainWindow(coreCreateMainWindow* record)
{
    if (!record)
        return 1;
    try {
        QApplication::setStyle(new CVormiStyle());
        QStyle* style = nullptr;
        if (SendCallback())
            SendCallback()(CoreHandle(), CORE_CREATE_STYLE, reinterpret_cast<FX_WPARAM>(&style), 0);
        // A style left from an earlier build still belongs to the module, since only OnStop hands
        // it to Qt.
        delete m_defaultStyle;
        m_defaultStyle = style;

        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect desktop = screen->geometry();
            // A screen of exactly 800 by 600 passes; 799 by 600 gets the notice.
            if (desktop.width() < 800 || desktop.height() < 600) {
                const QString text = tr("M0322").replace("<br>", "\n");
                LogHelper::ShowLogInfo(LOG_SYSTEM, LOG_WARNING, text);
                // Shown without blocking the start.
                auto* box = new QMessageBox(QMessageBox::Information, tr("C0071Warn"), text, QMessageBox::Ok);
                box->setAttribute(Qt::WA_DeleteOnClose);
                box->show();
            }
        }

        m_services->OnCreateMainWindow();
        releaseWindow();
        if (m_skin)
            m_skin->LoadSkin(QString(), QString());
        InitSkinData();
        m_mainWindow = new CMainWindow(this, nullptr, "Vormi main window");
        // The sheet layout is not built here; its classes ask this host.
        static CMainWindowLegacyHost legacyHost;
        // The host is static because its address stays in use after this method has returned.
        legacy::SetHost(&legacyHost);
        if (m_skin)
            m_mainWindow->setPalette(m_skin->palette());
        // From here on messages that need a ready window reach it, including those that arrive
        // while processEvents runs below.
        m_windowReady = true;
        ReadSeparatorConfig();
        // Makes the workspaces object that loadStartWorkspace needs further down.
        m_services->OnMainWindowBuilt(m_mainWindow);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);

        if (m_statusBarService)
            m_statusBarService->SetMSBStatusBar(m_mainWindow->newStatusBar());
        m_services->loadStartWorkspace(m_mainWindow);
        m_mainWindow->setTrackingState(2);
        m_services->OnMainWindowShown();
    } catch (...) {
        // Without a window nothing would ever end the event loop: the core
        // is told to end in order.
        ReportUnknownThrow("CORE_CREATE_MAINWINDOW");
        releaseWindow();
        record->result = 2;
    }
    return 0;
}

int CMainWindowModule::OnMessage(void* object, int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    if (object) {
        if (m_mainMenuService && object == m_mainMenuService)
            return m_mainMenuService->ReceiveMessageWrap(object, message, wparam, lparam);
        if (m_toolBarService && object == m_toolBarService)
            return m_toolBarService->ReceiveMessageWrap(object, message, wparam, lparam);
        // Status-bar messages count only while the module runs.
        if (m_statusBarService && object == m_statusBarService)
            return m_stopped ? 0 : m_statusBarService->ReceiveMessageWrap(object, message, wparam, lparam);
    }
    // This has to come before Answer, which lists the same message and would take it without
    // showing anything.
    if (message == MWI_SHOW_ABOUT_INFO) {
        // The box is modal; without a main window it has no parent.
        ShowAboutBox(m_mainWindow.data());
        return 0;
    }
    int answered = 0;
    // When Answer returns true its value is final, even if it did nothing; the switch below sees
    // only the messages it does not know.
    if (m_services->Answer(object, message, wparam, lparam, &answered))
        return answered;
    CMainWindow* window = m_windowReady ? m_mainWindow.data() : nullptr;
    switch (message) {
    case CORE_CREATE_MAINWINDOW:
        return createMainWindow(reinterpret_cast<coreCreateMainWindow*>(wparam));
    case MWI_GET_MAINWINDOW_HANDLE:
        // The cast to QWidget comes first so that the number is the address of the QWidget part,
        // which is what a receiver gets when it casts back. Without a ready window the caller's
        // variable is left alone and the answer is still 0.
        if (window && wparam)
            *reinterpret_cast<intptr_t*>(wparam) = reinterpret_cast<intptr_t>(static_cast<QWidget*>(window));
        return 0;
    case MWI_GET_WORK_FOLDER:
        if (!wparam)
            return 1;
        // The whole struct is copied, so wparam has to point to a complete mwiGetWorkFolder.
        std::memcpy(reinterpret_cast<mwiGetWorkFolder*>(wparam), &m_workFolders, sizeof(m_workFolders));
        return 0;
    case MWI_GET_MULTI_USER_STATE:
        if (!wparam)
            return 1;
        reinterpret_cast<mwiGetMultiUserState*>(wparam)->state = m_multiUser;
        return 0;
    case MWI_READ_SEPARATORS:
        if (!wparam)
            return 1;
        if (window) {
            // The settings are read again before the window is asked, so the answer follows the
            // file. Without a ready window the record stays untouched.
            ReadSeparatorConfig();
            window->ReadSeparators(reinterpret_cast<mwiSeparators*>(wparam));
        }
        return 0;
    case MWI_GET_SKIN_COMMON_DATA:
        return GetSkinCommonData(reinterpret_cast<mwiSkinCommonData*>(wparam));
    case MWI_GET_SKIN_IMG_DATA:
        return GetSkinCommonImgData(reinterpret_cast<mwiSkinImgData*>(wparam));
    case FX_WINDOWCOMPONENT_CHANGE_SHOW:
        if (window)
            window->changeShowStatus();
        return 0;
    case NI_UPDATE_NEWS_DATA:
        if (window)
            window->UpdateNewsData();
        return 0;
    default:
        return 0;
    }
}
