#include "core/app/core.h"

#include "core/app/corecontext.h"
#include "core/config/customizevormi.h"
#include "core/i18n/languagelist.h"
#include "modkit/records/coremessages.h"
#include "core/host/modulelibrary.h"
#include "core/i18n/translator.h"
#include "modkit/text/unicodestring.h"
#include "core/undo/undosystem.h"

#include <QApplication>
#include <QDebug>
#include <QFileInfo>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <cstring>
#include <new>

std::atomic<CCore*> CCore::s_instance{nullptr};

messLog& CoreTextLog()
{
    static messLog log("Core", "./temp/core.log", 3);
    return log;
}

namespace {
// The registry keeps the first 29 characters of each text.
QByteArray keptText(const char* field, size_t width)
{
    return QByteArray(field, int(strnlen(field, width))).left(29);
}

QByteArray callerText(const char* field, size_t width)
{
    return QByteArray(field, int(strnlen(field, width)));
}

void copyText(char* field, size_t width, const QByteArray& text)
{
    const size_t n = std::min(size_t(text.size()), width - 1);
    std::memcpy(field, text.constData(), n);
    field[n] = 0;
}
} // namespace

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
    CCore* core = CCore::Instance();
    if (!core || core->Stopped())
        return 0;
    return core->SendMessage(target, message, wparam, lparam);
}

int PostMessageCallback(void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    CCore* core = CCore::Instance();
    if (!core || core->Stopped())
        return 0;
    return core->SendMessage(target, message, wparam, lparam);
}

CCore::CCore()
    : m_logger(GetLog().lock()), m_undo(new CUndoSystem(this)), m_translator(new CTranslator()),
      m_languages(new CLanguageList())
{
    registerCoreResources();
    m_customize.reset(new CCustomizeVormi());
    std::memset(&m_configurationsMenuItem, 0, sizeof(m_configurationsMenuItem));
    s_instance.store(this, std::memory_order_release);
}

CCore::~CCore()
{
    // Providers are told of their arrays' end while their modules are loaded.
    m_dataItems.FreeAll();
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
    s_instance.compare_exchange_strong(self, nullptr);
}

bool CCore::IsBranchRootInHome(const QString& root, const QString& home) const
{
    return m_branchMode && root.toUpper() == home.toUpper();
}

// ---- dispatch ---------------------------------------------------------------

int CCore::CallModule(CConnectedModule* module, FX_RECEIVE_MESSAGE receive, void* object, int message,
                      FX_WPARAM wparam, FX_LPARAM lparam)
{
    // A plug-in not built on the module base may let an exception escape;
    // it must not take the terminal down.
    try {
        return receive(object, message, wparam, lparam);
    } catch (...) {
        CoreTextLog().addMessage(QString("Unknown throw in <%1> message %2")
                                     .arg(QString::fromLocal8Bit(module->Info().name,
                                                                 int(strnlen(module->Info().name, 255))))
                                     .arg(message),
                                 0);
        return 1;
    }
}

int CCore::SendMessage(void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    if (!target)
        return -1;
    if (target == this)
        return HandleMessage(message, wparam, lparam);
    CInterfaceModule* handle = static_cast<CInterfaceModule*>(target);
    CConnectedModule* module = handle->module;
    if (!module)
        return -1;
    FX_RECEIVE_MESSAGE receive = module->ReceiveEntry();
    if (!receive)
        return 1;
    return CallModule(module, receive, handle->object, message, wparam, lparam);
}

int CCore::BroadcastMessage(int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    for (CConnectedModule* module : m_modules) {
        if (FX_RECEIVE_MESSAGE receive = module->ReceiveEntry())
            CallModule(module, receive, nullptr, message, wparam, lparam);
    }
    return 0;
}

int CCore::BroadcastToModules(const coreBroadcastMessage* record)
{
    if (!record)
        return 0;
    for (CConnectedModule* module : m_modules) {
        if (module == record->sender)
            continue;
        if (FX_RECEIVE_MESSAGE receive = module->ReceiveEntry())
            CallModule(module, receive, nullptr, record->message, record->wparam, record->lparam);
    }
    return 0;
}

int CCore::SystemIsLoading(FX_WPARAM wparam, FX_LPARAM lparam)
{
    const int32_t* state = reinterpret_cast<const int32_t*>(wparam);
    if (!state)
        return 1;
    m_workspaceLoading = (*state == 1) ? 1 : 0;
    m_dataItems.SystemIsLoading(reinterpret_cast<const coreStateLoading*>(wparam));
    BroadcastMessage(CORE_SYSTEM_IS_LOADING, wparam, lparam);
    return 0;
}

int CCore::HandleMessage(int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    switch (message) {
    case CORE_REGISTER_INTERFACE:
        RegisterInterface(reinterpret_cast<coreNameInterface*>(wparam));
        return 0;
    case CORE_GET_INTERFACE:
        return GetInterfaces(reinterpret_cast<coreNameInterface*>(wparam));
    case CORE_GET_COUNT_INTERFACE:
        if (int32_t* count = reinterpret_cast<int32_t*>(lparam))
            *count = GetInterfaceCount(reinterpret_cast<const coreNameInterface*>(wparam));
        return 0;
    case CORE_GET_LIST_MODULE:
        GetModuleList(reinterpret_cast<coreModuleList*>(wparam));
        return 0;
    case CORE_GET_NAME_INTERFACE:
        return GetInterfaceName(reinterpret_cast<void*>(wparam), reinterpret_cast<coreNameInterface*>(lparam));
    case CORE_GET_COUNT_MODULE:
        if (int32_t* count = reinterpret_cast<int32_t*>(wparam))
            *count = GetModuleCount();
        return 0;
    case CORE_SEND_TO_INTERFACES:
        SendToAllInterfaces(reinterpret_cast<const coreBroadcastMessage*>(wparam));
        return 0;

    case CORE_SUBSCRIBE_EVENT:
        SubscribeEvent(reinterpret_cast<coreSubscribeEvent*>(wparam));
        return 0;
    case CORE_UNSUBSCRIBE_EVENT:
        UnsubscribeEvent(reinterpret_cast<void*>(wparam), reinterpret_cast<const coreUnsubscribeEvent*>(lparam));
        return 0;
    case CORE_CREATE_EVENT:
        CreateEvent(reinterpret_cast<coreCreateEvent*>(wparam));
        return 0;
    case CORE_EMIT_EVENT:
        EmitEvent(reinterpret_cast<void*>(wparam), reinterpret_cast<FXEvent*>(lparam));
        return 0;

    case CORE_SYSTEM_IS_LOADING:
        return SystemIsLoading(wparam, lparam);
    case CORE_MAINWINDOW_ISCLOSE:
        if (m_mainWindowHandle)
            BroadcastMessage(CORE_MAINWINDOW_ISCLOSE, 0, 0);
        return 0;
    case CORE_BROADCAST_MESSAGE:
        return BroadcastToModules(reinterpret_cast<const coreBroadcastMessage*>(wparam));
    case CORE_CHANGE_GLOBAL_PARAMETERS:
        BroadcastMessage(CORE_CHANGE_GLOBAL_PARAMETERS, wparam, lparam);
        return 0;

    case CORE_INSERT_TRANSLATE:
        return InsertTranslateRecord(reinterpret_cast<const coreInsertTranslate*>(wparam));
    case CORE_READ_FILE:
        return ReadTranslationFile(reinterpret_cast<const char*>(wparam));
    case CORE_GET_COUNT_LANGUAGE:
        return GetLanguageCount(reinterpret_cast<coreLanguageList*>(wparam));
    case CORE_GET_LIST_LANGUAGE:
        return GetLanguageList(reinterpret_cast<coreLanguageList*>(wparam));
    case CORE_SET_LANGUAGE:
        return SetLanguage(reinterpret_cast<const char*>(wparam), lparam);
    case CORE_GET_DATETIME_FUNCTIONS:
        return GetDateTimeFunctions(reinterpret_cast<coreDateTimeFunctions*>(wparam));
    case CORE_RELOAD_USER_DIRS:
        return ReadUserDirs();
    case CORE_COMPARE_USER_DIRS:
        return CompareUserDirs(reinterpret_cast<coreUserDirs*>(wparam), reinterpret_cast<coreUserDirs*>(lparam));

    case CORE_GET_FOLDER_PATH:
        return GetPathByFolderType(reinterpret_cast<coreFolderPath*>(wparam));
    case CORE_GET_BUILD_NUMBER:
        if (int32_t* build = reinterpret_cast<int32_t*>(wparam))
            *build = 200;
        return 0;
    case CORE_GET_RUN_MODE:
        if (coreRunMode* mode = reinterpret_cast<coreRunMode*>(wparam)) {
            mode->mode = m_branchMode ? 1 : 0;
            return 0;
        }
        return 1;
    case CORE_CREATE_STYLE: {
        QStyle** slot = reinterpret_cast<QStyle**>(wparam);
        if (!slot)
            return 1;
        *slot = QStyleFactory::create("Windows");
        return *slot ? 0 : 1;
    }

    case CORE_OUT_SYS_LOG: {
        const coreSysLogText* record = reinterpret_cast<const coreSysLogText*>(wparam);
        if (!record || !m_logger)
            return 1;
        return m_logger->Write(QString::fromLatin1(record->text), QString::fromLatin1(record->source), 1, 3);
    }
    case CORE_LOG_WRITE:
        return m_logger ? m_logger->WriteRecord(reinterpret_cast<const coreLogRecord*>(wparam)) : 1;
    case CORE_LOG_GET_COLUMNS:
        return m_logger ? m_logger->GetColumns(reinterpret_cast<coreLogColumns*>(wparam)) : 1;
    case CORE_SHOW_LOG_PAGE:
        return m_logger ? m_logger->GetSettingsPage(reinterpret_cast<PROPERTY_PAGE*>(wparam)) : 1;
    case CORE_LOG_SET_PARAMETERS:
        return m_logger ? m_logger->LoadSettings(reinterpret_cast<PROPERTY_PAGE*>(wparam)) : 1;
    case CORE_LOG_SEND:
        return m_logger ? m_logger->RequestSend() : 1;
    case PROPERTY_CHANGE_DATA:
        return m_logger ? m_logger->ApplySettings(reinterpret_cast<PROPERTY_CHANGE*>(wparam)) : 1;
    case CORE_GET_LOG_FUNCTION:
        if (FX_LOG_FUNCTION* slot = reinterpret_cast<FX_LOG_FUNCTION*>(wparam))
            *slot = &CoreLogWriteCallback;
        return 0;

    case CORE_INIT_GAME_MODE:
        return InitGameMode(reinterpret_cast<int32_t*>(wparam));
    case CORE_SWITCH_GAME_OFF:
        return SwitchGameOff();
    case CORE_INIT_COMPETITION_MODE:
        return InitCompetitionMode(reinterpret_cast<TransportConfig*>(wparam));
    case CORE_SWITCH_COMPETITION_OFF:
        return SwitchCompetitionOff();
    case CORE_OPEN_XML:
        return OpenXmlDocument(reinterpret_cast<coreXmlFile*>(wparam), lparam != 0);
    case CORE_CLOSE_XML:
        return CloseXmlDocument(reinterpret_cast<void*>(wparam));
    case CORE_CLEAR_NODE:
        return XmlClearNode(reinterpret_cast<const coreSzNode*>(wparam));
    case CORE_CREATE_NODE:
        return XmlCreateNode(reinterpret_cast<coreSzCreateNode*>(wparam));
    case CORE_READ_PARAMETERS:
        return XmlReadParameters(reinterpret_cast<const coreSzNode*>(wparam), reinterpret_cast<coreSzItemList*>(lparam));
    case CORE_WRITE_PARAMETERS:
        return XmlWriteParameters(reinterpret_cast<const coreSzNode*>(wparam),
                                  reinterpret_cast<const coreSzItemList*>(lparam));
    case CORE_GET_PARAMETER_SIZES:
        return XmlGetValueSizes(reinterpret_cast<const coreSzNode*>(wparam), reinterpret_cast<coreSzValueSizes*>(lparam));
    case CORE_GET_COUNT_PARAMETERS:
        return XmlGetParameterCount(reinterpret_cast<const coreSzNode*>(wparam), reinterpret_cast<int32_t*>(lparam));
    case CORE_XML_FROM_BYTES:
        return XmlDocumentFromText(reinterpret_cast<coreXmlText*>(wparam));
    case CORE_GET_TEXT_SIZE:
        return XmlDocumentTextSize(reinterpret_cast<coreXmlText*>(wparam));
    case CORE_TAKE_XML_TEXT:
        return XmlDocumentTakeText(reinterpret_cast<coreXmlText*>(wparam));

    case CORE_CREATE_UNDO:
        m_undo->CreateStep(reinterpret_cast<coreCreateUndo*>(wparam), int(lparam));
        return 0;
    case CORE_WRITE_UNDO:
        m_undo->StoreStep(reinterpret_cast<void*>(wparam));
        return 0;
    case CORE_DROP_UNDO_STEP:
        m_undo->DropStep(reinterpret_cast<void*>(wparam));
        return 0;
    case CORE_UNDO_ITEM:
        m_undo->Rebind(reinterpret_cast<const coreUndoRebind*>(wparam));
        return 0;
    case CORE_GET_LAST_UNDO_STEP:
        m_undo->LastStep(reinterpret_cast<coreUndoStepInfo*>(wparam));
        return 0;
    case CORE_GET_UNDO_STEP_COUNT:
        if (int32_t* count = reinterpret_cast<int32_t*>(wparam))
            *count = m_undo->Count();
        return 0;
    case CORE_GET_NAME_UNDO:
        m_undo->List(reinterpret_cast<coreUndoStepList*>(wparam));
        return 0;
    case CORE_DO_UNDO:
        m_undo->DoUndo();
        return 0;
    case CORE_CLEAR_UNDO:
        m_undo->Clear();
        return 0;
    case CORE_DEL_UNDO:
        m_undo->DropOwner(reinterpret_cast<const CORE_OBJECT_SYSTEM*>(wparam));
        return 0;

    case MM_PRESS_MENU_ITEM:
        return ShowConfigurationsDialog();

    case CORE_GET_NAME_COMPANY:
    case CORE_GET_CUSTOM_ICON:
    case CORE_GET_ACCOUNT_DATA:
    case CORE_GET_SITE_DATA:
    case CORE_GET_CUSTOMIZE_TYPE:
    case CORE_GET_GM_DEALING_PARAM:
        return m_customize->GetRecord(message, wparam);
    case CORE_SHOW_HELP:
        return ShowHelp(reinterpret_cast<const unsigned short*>(wparam));
    case CORE_GET_USER_FOLDER:
    case CORE_GET_COUNT_CONFIG:
    case CORE_GET_CONFIG_LIST:
    case CORE_GET_CONFIG:
    case CORE_GET_LIST_CONFIG:
    case CORE_IMPORT_CONFIG_FILE:
    case CORE_ADD_CONFIG_MODULE:
    case CORE_GET_CONFIG_PATH:
        return HandleConfigMessage(message, wparam);

    case CORE_CREATE_DPA:
    case CORE_UPDATE_DPA:
    case CORE_STOP_WORK:
    case CORE_START_WORK:
    case CORE_SUBSCRIBE_DPA:
    case CORE_UNSUBSCRIBE_DPA:
    case CORE_CALC_DPA:
    case CORE_GET_DPA_SYSTEM_NUMBER:
    case CORE_GET_OUT_DPA_DATA:
    case CORE_GET_COUNT_OUT_DPA:
    case CORE_GET_COUNT_SOURCE_DPA:
    case CORE_ADD_SOURCE_DPA:
    case CORE_GET_INTERFACE_BY_DPA:
    case CORE_CHANGE_LIMIT_DATE:
    case CORE_GET_COUNT_LINKS:
    case CORE_GET_LIST_LINKS:
    case CORE_GET_NUMBER_DPA:
    case CORE_GET_NAME_DPA:
    case CORE_UPDATE_HIST_DATA:
    case CORE_GET_OUT_DPA_LINE:
    case CORE_GET_HORIZONT_LINES:
    case CORE_CHANGE_CONNECT:
    case CORE_CREATE_UNDO_READ:
    case CORE_REBUILD_DPA:
    case CORE_GET_HIST_DATA:
    case CORE_GET_COUNT_DPA:
    case CORE_GET_LIST_DPA:
    case CORE_CHANGE_DPA:
    case CORE_SHOW_PROPERTY:
    case CORE_GET_FULL_PATH_DPA:
    case CORE_GET_INTERFACE_NAME_DPA:
    case CORE_GET_NAME_INSTRUMENT_DPA:
    case CORE_COPY_DPA:
    case CORE_GET_SOURCE_INSTRUMENT_DPA:
    case CORE_ST_COPY_OBJECT:
    case CORE_ST_PASTE_OBJECT:
    case CORE_RENAME_DPA:
    case CORE_CHANGE_VIEW_TYPE:
    case CORE_CHANGE_LEN_DPA:
    case CORE_GET_EX_NAME_DPA:
    case CORE_RELEASE_DPA:
    case CORE_GET_DPA_BY_SYSTEM_NUMBER:
    case CORE_SHOW_USER_DLG:
    case CORE_CHANGE_LIMIT_DATE_END:
    case CORE_CHANGE_OWNER_TIMEFRAME:
    case CORE_GET_ROOT_DPA:
    case CORE_CHANGE_SHOW_CANDLE_COUNT:
    case CORE_CREATE_DPA_ITEM:
    case CORE_GET_NUMBER_OWNER_LINE:
    case CORE_REINIT_CONNECTION:
    case CORE_GET_MENU_NAME_DPA:
    case CORE_LOAD_REQUEST:
    case CORE_SAVE_REQUEST:
    case CORE_SET_DPA_DATA:
    case CORE_SET_DPA_NAME:
    case CORE_GET_DPA_DATA:
    case CORE_ADD_LS:
    case CORE_GET_COUNT_LS:
    case CORE_GET_LIST_LS:
    case CORE_DEL_LS:
    case CORE_DEL_SAFE_LS:
    case CORE_UPDATE_LS:
    case CORE_SET_NAME_DPA:
        return m_dataItems.HandleMessage(message, wparam, lparam);
    default:
        return 0;
    }
}

// ---- modules ----------------------------------------------------------------

void CCore::LoadConfigurations()
{
    m_configs.Load();
}

bool CCore::IsInModuleFolder(const QString& path) const
{
    // Code is loaded only from the installation's module folder: the entry's
    // real location, links resolved, must lie inside it.
    const QString folder = QFileInfo(GetFolderPath(1)).canonicalFilePath();
    const QString file = QFileInfo(path).canonicalFilePath();
    return !folder.isEmpty() && !file.isEmpty() && file.startsWith(folder + "/");
}

void CCore::LoadModules()
{
    CListConfigItem* active = m_configs.Current();
    if (!active)
        return;
    for (int i = 0;; ++i) {
        CConfigModuleItem* entry = CListConfigItem::GetModuleItem(active, i);
        if (!entry)
            break;
        const QString path = entry->FullPath();
        if (!IsInModuleFolder(path)) {
            CoreTextLog().addMessage("Error in <CCore::LoadModules> refused, not in the module folder: " + path, 0);
            continue;
        }
        LoadModule(path, entry);
    }
}

int CCore::LoadModule(const QString& path, CListConfigModule* entry)
{
    qDebug().noquote() << QString("\"%1\"").arg(path);
    auto* module = new CConnectedModule(path);
    // The loaded module owns the library the scan opened from here on.
    CModuleLibrary* library = entry ? m_configs.TakeLibrary(entry->library) : nullptr;
    if (module->Load(library) != CConnectedModule::LoadOk) {
        delete module;
        qDebug().noquote() << QString("Error: Could not load '\"%1\"'").arg(path);
        return 2;
    }
    m_modules.addOne(module);
    if (entry)
        std::memcpy(&entry->info, &module->Info(), sizeof(MODULE_INFO));
    qDebug().noquote() << "loaded OK";
    return 0;
}

int CCore::InitializeModules(FX_MESSAGE_CALLBACK send, FX_MESSAGE_CALLBACK post)
{
    for (CConnectedModule* module : m_modules) {
        try {
            module->InitializeEntry()(send, post, this, module);
        } catch (...) {
            CoreTextLog().addMessage(QString("Unknown throw in <%1> Initialize").arg(module->Path()), 0);
        }
    }
    return 0;
}

CConnectedModule* CCore::FindModuleByContext(const char* context)
{
    if (!context)
        return nullptr;
    // The context field holds 20 bytes without a terminator when full, so a
    // 21-character context matches on its first 20.
    for (CConnectedModule* module : m_modules) {
        if (std::strncmp(module->Info().contextName, context, sizeof(module->Info().contextName)) == 0)
            return module;
    }
    return nullptr;
}

bool CCore::IsLoadedModule(const void* identity) const
{
    for (CConnectedModule* module : m_modules)
        if (module == identity)
            return true;
    return false;
}

// ---- start and stop -----------------------------------------------------------

void CCore::CreateInterfaces(int argc, char** argv)
{
    BroadcastMessage(CORE_CREATE_INTERFACE, argc, reinterpret_cast<FX_LPARAM>(argv));
    m_mainWindowHandle = FirstInterface("MAINWINDOW", "TOLMAR", "");
    if (!m_mainWindowHandle)
        return;
    RegisterUndoSystem();
}

void* CCore::FirstInterface(const char* type, const char* owner, const char* name)
{
    coreNameInterface query;
    std::memset(&query, 0, sizeof(query));
    copyText(query.type, sizeof(query.type), type);
    copyText(query.owner, sizeof(query.owner), owner);
    copyText(query.name, sizeof(query.name), name);
    void* first = nullptr;
    query.word = 1;
    query.pointer = &first;
    GetInterfaces(&query);
    return first;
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
    state.state = 0;
    SendMessage(m_mainWindowHandle, MWI_GET_MULTI_USER_STATE, reinterpret_cast<FX_WPARAM>(&state), 0);
    return state.state == 1;
}

void CCore::AddConfigurationsMenu()
{
    if (m_branchMode)
        return;
    void* menuService = FirstInterface("MAINMENU", "TOLMAR", "toLmarMainMenu");
    if (!menuService)
        return;

    static const char menuName[] = "C0030Propes";
    mm_menu menu;
    std::memset(&menu, 0, sizeof(menu));
    for (size_t i = 0; i + 1 < sizeof(menuName); ++i)
        menu.name.name[i] = static_cast<unsigned char>(menuName[i]);
    SendMessage(menuService, MM_GET_MENU_ID, reinterpret_cast<FX_WPARAM>(&menu), 0);
    if (menu.id == 0) {
        std::memset(&menu, 0, sizeof(menu));
        for (size_t i = 0; i + 1 < sizeof(menuName); ++i)
            menu.name.name[i] = static_cast<unsigned char>(menuName[i]);
        menu.ownerHandle = this;
        menu.ownerObject = this;
        menu.position = 3;
        SendMessage(menuService, MM_CREATE_MENU, reinterpret_cast<FX_WPARAM>(&menu), 0);
    }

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
    // The configurations dialog is not part of this build yet; the list is
    // changed only through the configuration messages.
    return 0;
}

void CCore::StopModules()
{
    BroadcastMessage(CORE_STOP_MODULE, 0, 0);
    m_stopped.store(true, std::memory_order_relaxed);
}

// ---- interface registry -----------------------------------------------------

void CCore::RegisterInterface(coreNameInterface* record)
{
    if (!record)
        return;
    CConnectedModule* module = reinterpret_cast<CConnectedModule*>(record->word);
    if (!IsLoadedModule(module))
        return;
    try {
        const QByteArray type = callerText(record->type, sizeof(record->type));
        const QByteArray owner = callerText(record->owner, sizeof(record->owner));
        const QByteArray name = callerText(record->name, sizeof(record->name));
        CListInfo* group = nullptr;
        for (CListInfo* g : m_interfaces) {
            if (g->type == type) {
                group = g;
                break;
            }
        }
        if (group) {
            bool refused = owner.isEmpty() || name.isEmpty();
            for (fxOwnerInfo* info : group->interfaces) {
                if (refused)
                    break;
                if (info->owner == owner && info->name == name)
                    refused = true;
            }
            if (refused) {
                record->pointer = nullptr;
                return;
            }
        }
        std::unique_ptr<fxOwnerInfo> info(new fxOwnerInfo());
        info->owner = keptText(record->owner, sizeof(record->owner));
        info->name = keptText(record->name, sizeof(record->name));
        info->handle = new CInterfaceModule(module, record->pointer);
        if (!group) {
            std::unique_ptr<CListInfo> created(new CListInfo());
            created->type = keptText(record->type, sizeof(record->type));
            group = created.get();
            m_interfaces.addOne(created.release());
        }
        CInterfaceModule* handle = info->handle;
        group->interfaces.addOne(info.release());
        record->word = 0;
        record->pointer = handle;
    } catch (const std::bad_alloc&) {
    }
}

int CCore::GetInterfaces(coreNameInterface* query)
{
    if (!query)
        return 1;
    const int32_t capacity = int32_t(query->word);
    void** out = static_cast<void**>(query->pointer);
    const QByteArray type = callerText(query->type, sizeof(query->type));
    if (type.isEmpty()) {
        if (m_interfaces.getCountList() == 0 || capacity <= 0 || !out)
            return 0;
        int written = 0;
        for (CListInfo* group : m_interfaces)
            for (fxOwnerInfo* info : group->interfaces) {
                if (written >= capacity)
                    return written;
                out[written++] = info->handle;
            }
        return written;
    }
    CListInfo* group = nullptr;
    for (CListInfo* g : m_interfaces)
        if (g->type == type) {
            group = g;
            break;
        }
    if (!group) {
        query->word = 0;
        return 1;
    }
    if (!out || capacity <= 0)
        return 1;
    const QByteArray owner = callerText(query->owner, sizeof(query->owner));
    const QByteArray name = callerText(query->name, sizeof(query->name));
    int written = 0;
    query->word = 0;
    for (fxOwnerInfo* info : group->interfaces) {
        if (written >= capacity)
            break;
        if ((owner.isEmpty() || info->owner == owner) && (name.isEmpty() || info->name == name)) {
            out[written++] = info->handle;
            query->word = written;
        }
    }
    return written;
}

int32_t CCore::GetInterfaceCount(const coreNameInterface* query) const
{
    if (!query)
        return 0;
    const QByteArray type = callerText(query->type, sizeof(query->type));
    int32_t count = 0;
    if (type.isEmpty()) {
        for (CListInfo* group : m_interfaces)
            count += group->interfaces.getCountList();
        return count;
    }
    const QByteArray owner = callerText(query->owner, sizeof(query->owner));
    const QByteArray name = callerText(query->name, sizeof(query->name));
    for (CListInfo* group : m_interfaces) {
        if (group->type != type)
            continue;
        for (fxOwnerInfo* info : group->interfaces)
            if ((owner.isEmpty() || info->owner == owner) && (name.isEmpty() || info->name == name))
                ++count;
        break;
    }
    return count;
}

int CCore::GetInterfaceName(void* handle, coreNameInterface* record) const
{
    if (!record)
        return 1;
    for (CListInfo* group : m_interfaces)
        for (fxOwnerInfo* info : group->interfaces)
            if (info->handle == handle) {
                copyText(record->type, sizeof(record->type), group->type);
                copyText(record->owner, sizeof(record->owner), info->owner);
                copyText(record->name, sizeof(record->name), info->name);
                return 0;
            }
    return 1;
}

void CCore::SendToAllInterfaces(const coreBroadcastMessage* record)
{
    if (!record)
        return;
    // A receiver may register interfaces while it handles the message: walk
    // the handles as they were, so a new one is reached from the next pass.
    std::vector<CInterfaceModule*> handles;
    for (CListInfo* group : m_interfaces)
        for (fxOwnerInfo* info : group->interfaces)
            handles.push_back(info->handle);
    for (CInterfaceModule* handle : handles) {
        CConnectedModule* module = handle->module;
        if (module && module->ReceiveEntry())
            CallModule(module, module->ReceiveEntry(), handle->object, record->message, record->wparam,
                       record->lparam);
    }
}

void CCore::GetModuleList(coreModuleList* record) const
{
    if (!record || !record->list || record->capacity <= 0)
        return;
    MODULE_INFO& own = record->list[0];
    copyText(own.name, sizeof(own.name), "Zerv.Core");
    copyText(own.description, sizeof(own.description), "Core");
    own.majorVersion = 7;
    own.middleVersion = 1;
    own.minorVersion = 35;
    own.coreVersion = FX_CORE_INTERFACE_VERSION;
    own.build = 111;
    int index = 1;
    for (CConnectedModule* module : m_modules) {
        if (index >= record->capacity)
            break;
        std::memcpy(&record->list[index++], &module->Info(), sizeof(MODULE_INFO));
    }
}

int32_t CCore::GetModuleCount() const
{
    return m_modules.getCountList() + 1;
}

// ---- named events -----------------------------------------------------------

CCoreEvent* CCore::FindOrCreateEvent(const char* name, size_t width)
{
    const QString text = QString::fromLocal8Bit(name, int(strnlen(name, width)));
    for (CCoreEvent* event : m_events)
        if (event->name == text)
            return event;
    try {
        std::unique_ptr<CCoreEvent> event(new CCoreEvent(text));
        m_events.push_back(event.get());
        return event.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void CCore::CreateEvent(coreCreateEvent* record)
{
    if (!record)
        return;
    record->id = FindOrCreateEvent(record->name, sizeof(record->name));
}

void CCore::SubscribeEvent(coreSubscribeEvent* record)
{
    if (!record)
        return;
    CCoreEvent* event = FindOrCreateEvent(record->name, sizeof(record->name));
    record->id = event;
    if (!event)
        return;
    for (const auto& subscriber : event->subscribers)
        if (subscriber->handle == record->handle && subscriber->object == record->object)
            return;
    try {
        auto subscriber = std::make_shared<CCoreEventSubscriber>();
        subscriber->mask = record->mask;
        subscriber->handle = record->handle;
        subscriber->object = record->object;
        event->subscribers.push_back(std::move(subscriber));
    } catch (const std::bad_alloc&) {
    }
}

void CCore::UnsubscribeEvent(void* id, const coreUnsubscribeEvent* record)
{
    if (!id || !record)
        return;
    CCoreEvent* event = static_cast<CCoreEvent*>(id);
    auto& list = event->subscribers;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if ((*it)->handle == record->handle && (*it)->object == record->object) {
            (*it)->removed = true;
            list.erase(it);
            return;
        }
    }
}

void CCore::EmitEvent(void* id, FXEvent* event)
{
    if (!id || !event || Stopped())
        return;
    CCoreEvent* target = static_cast<CCoreEvent*>(id);
    event->id = id;
    // Subscribers may subscribe or unsubscribe while they handle the event:
    // deliver to the list as it was when the emission began, and skip every
    // entry that was removed meanwhile.
    const std::vector<std::shared_ptr<CCoreEventSubscriber>> snapshot = target->subscribers;
    for (const auto& subscriber : snapshot) {
        if (subscriber->removed || Stopped())
            continue;
        if (subscriber->mask != -1 && (subscriber->mask & event->kind) != subscriber->mask)
            continue;
        event->receiver = subscriber->handle;
        event->receiverObject = subscriber->object;
        SendMessage(subscriber->handle, CORE_RECIVE_EVENT, reinterpret_cast<FX_WPARAM>(event), 0);
    }
}
