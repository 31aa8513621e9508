/*
 * Builds and tears down the core object, brings the modules and the main window up, and stops them
 * again. The constructor publishes the object in s_instance, where the two plain callbacks find
 * it. CreateInterfaces has to run before RunMainWindow, because it finds the main window handle
 * that the later steps send to. RunMainWindow then has the window created, keeps its widget as
 * parent for the configuration dialog, and adds the configurations menu for a single-user window.
 * StopModules ends delivery through the callbacks.
 */
#include "core/app/core.h"

#include "core/app/corecontext.h"
#include "modkit/records/interfacenames.h"
#include "core/config/customizevormi.h"
#include "core/config/myconfigdialog.h"
#include "modkit/gui/dialogprovider.h"
#include "core/i18n/languagelist.h"
#include "modkit/records/coremessages.h"
#include "core/host/modulelibrary.h"
#include "core/i18n/translator.h"
#include "modkit/text/unicodestring.h"
#include "core/undo/undosystem.h"

#include <QApplication>
#include <QDebug>
#include <QFileInfo>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <cstring>
#include <new>

std::atomic<CCore*> CCore::s_instance{nullptr};

messLog& CoreTextLog()
{
    // Built on the first call, so code that runs before main can log without depending on the
    // order of static initialisation.
    static messLog log("Core", "./temp/core.log", 3);
    return log;
}

// The edition pictures are resources of the core library; a static library
// registers them itself, once per process.
static void registerCoreResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(corecustomize);
        return true;
    }();
    (void)registered;
}

int SendMessageCallback(void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    // A module may keep this plain function longer than the core lives; it then gets 0 instead of
    // a call through a null pointer.
    CCore* core = CCore::Instance();
    if (Q_UNLIKELY(!core))
        return 0;
    return core->SendFromModule(target, message, wparam, lparam);
}

int PostMessageCallback(void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    CCore* core = CCore::Instance();
    if (Q_UNLIKELY(!core))
        return 0;
    return core->PostFromModule(target, message, wparam, lparam);
}

CCore::CCore()
    : m_logger(GetLog().lock()), m_undo(new CUndoSystem(this)), m_translator(new CTranslator()),
      m_languages(new CLanguageList())
{
    registerCoreResources();
    m_customize.reset(new CCustomizeVormi());
    std::memset(&m_configurationsMenuItem, 0, sizeof(m_configurationsMenuItem));
    // Published last: the release store pairs with the acquire load in Instance(), so whoever sees
    // the pointer also sees the members built above.
    s_instance.store(this, std::memory_order_release);
}

CCore::~CCore()
{
    // Providers are told of their arrays' end while their modules are loaded.
    m_dataItems.FreeAll();
    // Reset by hand and not left to member destruction, so that the undo system goes while the
    // events, the modules and the logger still exist.
    m_undo.reset();
    delete m_translator;
    m_translator = nullptr;
    delete m_languages;
    m_languages = nullptr;
    for (CCoreEvent* event : m_events)
        delete event;
    m_events.clear();
    m_modules.freeData();
    m_interfaces.freeData();
    m_logger.reset();
    CCore* self = this;
    // Clears the pointer only if it still names this object. After ClearInstance, or when another
    // core has been stored, the exchange fails and leaves the stored value alone.
    s_instance.compare_exchange_strong(self, nullptr);
}

bool CCore::IsBranchRootInHome(const QString& root, const QString& home) const
{
    // Case is ignored, so "C:\Vormi" and "c:\vormi" count as the same folder.
    return m_branchMode && root.toUpper() == home.toUpper();
}

// ---- start and stop -----------------------------------------------------------

void CCore::CreateInterfaces(int argc, char** argv)
{
    BroadcastMessage(CORE_CREATE_INTERFACE, argc, reinterpret_cast<FX_LPARAM>(argv));
    // The lookup finds only what is registered by now, so it has to follow the broadcast. The
    // empty name matches any object of this type and owner.
    m_mainWindowHandle = FirstInterface(iface::MainWindow, iface::OwnerTolmar, "");
    if (!m_mainWindowHandle)
        return;
    RegisterUndoSystem();
}

void CCore::RegisterUndoSystem()
{
    // The undo history announces its changes under its own event name.
    m_undo->Register();
}

void CCore::StartModules(int argc, char** argv)
{
    BroadcastMessage(CORE_START_MODULE, argc, reinterpret_cast<FX_LPARAM>(argv));
}

int CCore::RunMainWindow(int argc, char** argv)
{
    // 1 stands for a missing main window; a non-zero result of the window's own creation is passed
    // on unchanged below.
    if (!m_mainWindowHandle)
        return 1;
    coreCreateMainWindow create;
    create.argc = argc;
    create.argv = argv;
    create.result = 0;
    SendMessage(m_mainWindowHandle, CORE_CREATE_MAINWINDOW, reinterpret_cast<FX_WPARAM>(&create), 0);
    if (create.result != 0)
        return create.result;

    // The main window reports its top-level widget itself; only a widget that
    // really exists in this application is taken.
    intptr_t window = 0;
    SendMessage(m_mainWindowHandle, MWI_GET_MAINWINDOW_HANDLE, reinterpret_cast<FX_WPARAM>(&window), 0);
    m_mainWidget = nullptr;
    if (window) {
        // The reported handle is compared as a number and never dereferenced, so a stale value
        // simply finds no widget.
        for (QWidget* widget : QApplication::allWidgets()) {
            if (reinterpret_cast<intptr_t>(widget) == window) {
                m_mainWidget = widget;
                break;
            }
        }
    }
    BroadcastMessage(CORE_MAINWINDOW_ISLOADING, 0, 0);
    if (!IsMultiUserMainWindow())
        AddConfigurationsMenu();
    return 0;
}

bool CCore::IsMultiUserMainWindow()
{
    if (Stopped() || !m_mainWindowHandle)
        return false;
    mwiGetMultiUserState state;
    // Preset, so that a window that does not answer the message counts as single-user.
    state.state = 0;
    SendMessage(m_mainWindowHandle, MWI_GET_MULTI_USER_STATE, reinterpret_cast<FX_WPARAM>(&state), 0);
    return state.state == 1;
}

void CCore::AddConfigurationsMenu()
{
    if (m_branchMode)
        return;
    void* menuService = FirstInterface(iface::MainMenu, iface::OwnerTolmar, iface::MainMenuObject);
    if (!menuService)
        return;

    static const char menuName[] = "C0030Propes";
    mm_menu menu;
    std::memset(&menu, 0, sizeof(menu));
    // Copies the 11 characters without the closing zero, which the memset has already supplied.
    for (size_t i = 0; i + 1 < sizeof(menuName); ++i)
        menu.name.name[i] = static_cast<unsigned char>(menuName[i]);
    SendMessage(menuService, MM_GET_MENU_ID, reinterpret_cast<FX_WPARAM>(&menu), 0);
    // An id of 0 means that the menu does not exist yet. The record is cleared and sent again to
    // create it, and the item below takes its parent id from the same record.
    if (menu.id == 0) {
        std::memset(&menu, 0, sizeof(menu));
        for (size_t i = 0; i + 1 < sizeof(menuName); ++i)
            menu.name.name[i] = static_cast<unsigned char>(menuName[i]);
        menu.ownerHandle = this;
        menu.ownerObject = this;
        menu.position = 3;
        SendMessage(menuService, MM_CREATE_MENU, reinterpret_cast<FX_WPARAM>(&menu), 0);
    }

    // The item record is a member and not a local, so its address stays valid after the send for
    // as long as the core lives.
    std::memset(&m_configurationsMenuItem, 0, sizeof(m_configurationsMenuItem));
    m_configurationsMenuItem.ownerHandle = this;
    m_configurationsMenuItem.ownerObject = this;
    m_configurationsMenuItem.parentId = menu.id;
    CUnicodeString text;
    text = Translate("CO0001");
    text.toUnicodeC(m_configurationsMenuItem.text, 255);
    m_configurationsMenuItem.kind = 0;
    m_configurationsMenuItem.checked = 0;
    m_configurationsMenuItem.position = 7;
    SendMessage(menuService, MM_ADD_MENU_ITEM, reinterpret_cast<FX_WPARAM>(&m_configurationsMenuItem), 0);
}

int CCore::ShowConfigurationsDialog()
{
    try {
        // The main window may have gone since it reported itself.
        QWidget* parent = m_mainWidget && QApplication::allWidgets().contains(m_mainWidget) ? m_mainWidget : nullptr;
        // Held by a guard: the parent deletes its children if it goes while
        // the dialog is open.
        QPointer<CMyConfigDialog> dialog = new CMyConfigDialog(parent, nullptr, false, Qt::WindowFlags());
        fx::Dialogs().execDialog(*dialog);
        // If the parent has already deleted the dialog, the guard is null here and the delete does
        // nothing.
        delete dialog.data();
    } catch (...) {
        CoreTextLog().addMessage("Unknown throw in <CCore::ShowConfigurationsDialog>", 0);
    }
    return 0;
}

void CCore::StopModules()
{
    // The broadcast comes first, so that modules can still send through the callbacks while they
    // stop. Afterwards the null tag equals no thread's tag, and each call from a module leaves the
    // fast path.
    BroadcastMessage(CORE_STOP_MODULE, 0, 0);
    m_stopped.store(true, std::memory_order_relaxed);
    m_moduleThread.store(nullptr, std::memory_order_relaxed);
}
