// Records that cross between the core and the modules. Every record is packed,
// little-endian, with the fields in the documented order. Fields that carry a
// pointer, a handle or a callback are pointer-sized; each of them makes the
// record (sizeof(void*) - 4) bytes longer than its 32-bit layout, which the
// static_asserts below check so that a drifting field is caught at build time.
#pragma once

#include <cstddef>
#include <cstdint>

typedef intptr_t FX_WPARAM;
typedef intptr_t FX_LPARAM;

// Marks the entry points a module library exports.
#define FX_EXPORT extern "C" __attribute__((visibility("default")))

// send and post callbacks handed to every module by Initialize
typedef int (*FX_MESSAGE_CALLBACK)(void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam);

#define FX_RECORD_SIZE(stated, pointerFields) (std::size_t(stated) + std::size_t(pointerFields) * (sizeof(void*) - 4))

#pragma pack(push, 1)

struct MODULE_INFO
{
    char name[255];
    char description[1024];
    uint32_t minorVersion;
    uint32_t middleVersion;
    uint32_t majorVersion;
    uint32_t coreVersion;
    char contextName[20]; // not terminated when the context has 20 characters
    uint32_t build;
    unsigned char reserved[996];
};
static_assert(sizeof(MODULE_INFO) == 2315, "MODULE_INFO");
static_assert(offsetof(MODULE_INFO, coreVersion) == 1291, "MODULE_INFO.coreVersion");
static_assert(offsetof(MODULE_INFO, contextName) == 1295, "MODULE_INFO.contextName");
static_assert(offsetof(MODULE_INFO, build) == 1315, "MODULE_INFO.build");

typedef int (*FX_GET_MODULE_INFO)(MODULE_INFO* info);
typedef intptr_t (*FX_INITIALIZE)(FX_MESSAGE_CALLBACK send, FX_MESSAGE_CALLBACK post, void* core, void* identity);
typedef int (*FX_RECEIVE_MESSAGE)(void* object, int message, FX_WPARAM wparam, FX_LPARAM lparam);

// The three entry points every module library exports. Declared here so that
// a module defining one with another signature fails to compile instead of
// being refused (or worse, called) by the loader.
FX_EXPORT int GetModuleInfo(MODULE_INFO* info);
FX_EXPORT intptr_t Initialize(FX_MESSAGE_CALLBACK send, FX_MESSAGE_CALLBACK post, void* core, void* identity);
FX_EXPORT int ReceiveMessage(void* object, int message, FX_WPARAM wparam, FX_LPARAM lparam);

// Interface key and registration record (CORE_REGISTER_INTERFACE,
// CORE_GET_INTERFACE, CORE_GET_COUNT_INTERFACE, CORE_GET_NAME_INTERFACE).
struct coreNameInterface
{
    char type[255];
    char owner[255];
    char name[255];
    // On registration: the caller's module identity handle in, 0 out.
    // On a search: capacity in, count out (low 32 bits).
    intptr_t word;
    // On registration: the module-side object in, the interface handle out.
    // On a search: the caller's array of handles.
    void* pointer;
};
static_assert(sizeof(coreNameInterface) == FX_RECORD_SIZE(773, 2), "coreNameInterface");

// Module broadcast record of CORE_BROADCAST_MESSAGE and CORE_SEND_TO_INTERFACES.
struct coreBroadcastMessage
{
    void* sender;
    int32_t message;
    FX_WPARAM wparam;
    FX_LPARAM lparam;
};
static_assert(sizeof(coreBroadcastMessage) == FX_RECORD_SIZE(16, 3), "coreBroadcastMessage");

// CORE_CREATE_MAINWINDOW: the main window reports a failed build through result.
struct coreCreateMainWindow
{
    int32_t argc;
    char** argv;
    int32_t result;
};
static_assert(sizeof(coreCreateMainWindow) == FX_RECORD_SIZE(12, 1), "coreCreateMainWindow");

// CORE_GET_LIST_MODULE
struct coreModuleList
{
    MODULE_INFO* list;
    int32_t capacity;
};
static_assert(sizeof(coreModuleList) == FX_RECORD_SIZE(8, 1), "coreModuleList");

// CORE_CHANGE_GLOBAL_PARAMETERS
struct coreChangeGlobalParameters
{
    int32_t kind; // 1: the interface language changed
    int32_t missing; // 1: the receiver has no translation for it
};
static_assert(sizeof(coreChangeGlobalParameters) == 8, "coreChangeGlobalParameters");

struct CORE_OBJECT_SYSTEM
{
    void* handle;
    void* object;
};
static_assert(sizeof(CORE_OBJECT_SYSTEM) == FX_RECORD_SIZE(8, 2), "CORE_OBJECT_SYSTEM");

// CORE_CREATE_EVENT
struct coreCreateEvent
{
    char name[255];
    void* id;
};
static_assert(sizeof(coreCreateEvent) == FX_RECORD_SIZE(259, 1), "coreCreateEvent");

// CORE_SUBSCRIBE_EVENT
struct coreSubscribeEvent
{
    char name[255];
    void* id;
    void* handle;
    void* object;
    int32_t mask;
};
static_assert(sizeof(coreSubscribeEvent) == FX_RECORD_SIZE(271, 3), "coreSubscribeEvent");

// lparam of CORE_UNSUBSCRIBE_EVENT
struct coreUnsubscribeEvent
{
    void* handle;
    void* object;
};
static_assert(sizeof(coreUnsubscribeEvent) == FX_RECORD_SIZE(8, 2), "coreUnsubscribeEvent");

struct FXEvent
{
    void* receiver;
    void* receiverObject;
    void* id;
    int32_t kind;
    char name[255];
    unsigned char reserved[259];
    int32_t code;
    int32_t payloadSize;
    void* payload;
};
static_assert(sizeof(FXEvent) == FX_RECORD_SIZE(542, 4), "FXEvent");
static_assert(offsetof(FXEvent, code) == FX_RECORD_SIZE(530, 3), "FXEvent.code");

// CORE_GET_COUNT_LANGUAGE / CORE_GET_LIST_LANGUAGE
struct coreLanguageItem
{
    char name[255];
    unsigned short displayName[255];
    int32_t current;
};
static_assert(sizeof(coreLanguageItem) == 769, "coreLanguageItem");

struct coreLanguageList
{
    int32_t count;
    coreLanguageItem* list;
};
static_assert(sizeof(coreLanguageList) == FX_RECORD_SIZE(8, 1), "coreLanguageList");

// CORE_INSERT_TRANSLATE
struct coreInsertTranslate
{
    char context[1024];
    char key[1024];
    char text[1024];
};
static_assert(sizeof(coreInsertTranslate) == 3072, "coreInsertTranslate");

// The core's counted UTF-16 string.
struct coreUncStringType
{
    uint32_t count;
    unsigned char unitSize;
    void* data;
};
static_assert(sizeof(coreUncStringType) == FX_RECORD_SIZE(9, 1), "coreUncStringType");

// Log record handed to the core's log function (CORE_GET_LOG_FUNCTION) and to CORE_LOG_WRITE.
struct coreLogRecord
{
    const unsigned short* source;
    int32_t type; // 0 user, 1 system
    int32_t level; // 0 trace .. 5 fatal
    const unsigned short* text;
};
static_assert(sizeof(coreLogRecord) == FX_RECORD_SIZE(16, 2), "coreLogRecord");

typedef int (*FX_LOG_FUNCTION)(const coreLogRecord* record);

// The folder codes of CORE_GET_FOLDER_PATH. Codes that share a folder are
// kept apart because modules ask for them with different intent; every code
// not listed (and any negative code) answers the installation root + "/etc".
enum FX_FOLDERS : int32_t {
    FX_FOLDER_PROGRAM = 0, // root + "/bin"
    FX_FOLDER_MODULES = 1, // root + "/lib/quarneforex": the module libraries
    FX_FOLDER_SHARED_SETTINGS = 2, // shared + "/etc": vormi.cfg, users.cfg, transport.cfg, gm.cfg
    FX_FOLDER_INDICATORS = 3, // the indicator-language folder
    FX_FOLDER_SOUNDS = 4, // shared + "/snd"
    FX_FOLDER_WORKSPACES = 5, // the workspaces folder
    FX_FOLDER_LANGUAGES = 6, // shared + "/l10n": the language files
    FX_FOLDER_PICTURES = 7, // shared + "/pic"
    FX_FOLDER_FONTS = 8, // shared + "/font"
    FX_FOLDER_HELP = 9, // shared + "/help/" + the current language
    FX_FOLDER_DOCUMENTS = 10, // shared + "/docs/" + the current language
    FX_FOLDER_RUNTIME = 13, // root + "/etc" (a runtime folder in other layouts)
    FX_FOLDER_PLUGINS = 20, // root
    FX_FOLDER_IMAGE_FORMAT_PLUGINS = 21, // root
    FX_FOLDER_STYLE_PLUGINS = 22, // root
    FX_FOLDER_USER_SETTINGS = 50, // user + "/etc": localize.cfg and the configurations
    FX_FOLDER_USER_WORKSPACES = 51, // the workspaces folder, as FX_FOLDER_WORKSPACES
    FX_FOLDER_USER_INDICATORS = 52, // the indicator-language folder, as FX_FOLDER_INDICATORS
    FX_FOLDER_DATA = 100, // the data folder: local quote history
    FX_FOLDER_DOWNLOADS = 101, // user + "/download"
    FX_FOLDER_LOGS = 102, // user + "/log"
    FX_FOLDER_INSTALLATION_DATA = 103, // root + "/quarneforex/data"
    FX_FOLDER_SKINS = 104, // root + "/share/apps/quarneforex/skins"
    FX_FOLDER_ROOT = 151, // the installation root
    FX_FOLDER_USER = 152, // the per-user folder
    FX_FOLDER_SINGLE_USER_STRATEGIES = 153, // root + "/etc"
    FX_FOLDER_SINGLE_USER_TEMPLATES = 154, // root + "/etc"
    FX_FOLDER_STRATEGIES = 155, // the strategies folder
    FX_FOLDER_TEMPLATES = 156, // the templates folder
    FX_FOLDER_GAME_MODE = 157, // root + "/etc" (the game-mode folder in other layouts)
    FX_FOLDER_TERMINAL_REPORTS = 158, // the trading terminal's reports folder
    FX_FOLDER_TESTER_REPORTS = 159, // the system tester's reports folder
};

// CORE_GET_FOLDER_PATH
struct coreFolderPath
{
    int32_t type; // an FX_FOLDERS code
    unsigned short path[1024];
};
static_assert(sizeof(coreFolderPath) == 2052, "coreFolderPath");

// CORE_RELOAD_USER_DIRS, CORE_COMPARE_USER_DIRS: the user's folders, seven UTF-16 paths of 1024 units
// (workspaces, indicator language, strategies, templates, data, terminal
// reports, tester reports)
struct coreUserDirs
{
    unsigned short slot[7][1024];
};
static_assert(sizeof(coreUserDirs) == 14336, "coreUserDirs");

// userDirs.cfg in the per-user folder: the folders the user chose in the
// main window's folder editor are kept in the child element "Folders" of
// "UserDirs", one key per entry of coreUserDirs, and the core takes them at
// its next start. A key that is absent leaves the core's own folder.
inline constexpr const char* kUserDirsFile = "userDirs.cfg";
inline constexpr const char* kUserDirsChosenNode = "Folders";
inline constexpr const char* kUserDirsChosenKeys[7] = {"Workspaces", "Indicators",      "Strategies",   "Templates",
                                                       "Data",       "TerminalReports", "TesterReports"};

// CORE_GET_RUN_MODE
struct coreRunMode
{
    int32_t mode;
};
static_assert(sizeof(coreRunMode) == FX_RECORD_SIZE(4, 0), "coreRunMode");

// MWI_GET_WORK_FOLDER: UTF-16 paths of 1024 units; the first is the user's work folder.
struct mwiGetWorkFolder
{
    unsigned short paths[6][1024];
};
static_assert(sizeof(mwiGetWorkFolder) == 12288, "mwiGetWorkFolder");

// MWI_GET_MULTI_USER_STATE
struct mwiGetMultiUserState
{
    int32_t state;
};
static_assert(sizeof(mwiGetMultiUserState) == FX_RECORD_SIZE(4, 0), "mwiGetMultiUserState");

struct mm_NameMenu
{
    unsigned short name[256];
    int32_t kind; // 0: name is a translation key
};
static_assert(sizeof(mm_NameMenu) == 516, "mm_NameMenu");

// MM_CREATE_MENU to MM_GET_MENU_ID
struct mm_menu
{
    void* ownerHandle;
    void* ownerObject;
    mm_NameMenu name;
    int32_t position;
    int32_t id;
};
static_assert(sizeof(mm_menu) == FX_RECORD_SIZE(532, 2), "mm_menu");

// MM_ADD_MENU_ITEM to MM_PRESS_MENU_ITEM
struct mm_menu_item
{
    void* ownerHandle;
    void* ownerObject;
    int32_t parentId;
    unsigned short text[256];
    uint32_t pictureSize;
    void* picture;
    int32_t kind; // 0 plain, 1 checkable, 2 separator
    int32_t id;
    unsigned char checked;
    unsigned char unused[3];
    int32_t position;
};
static_assert(sizeof(mm_menu_item) == FX_RECORD_SIZE(548, 3), "mm_menu_item");

// MWI_GET_PROXY_STATE: the proxy settings of the main window (login and password as Base64 texts)
struct mwiProxyState
{
    int32_t enabled;
    char server[255];
    char zero1;
    int32_t port;
    char login[255];
    char password[255];
    char zero2[2];
};
static_assert(sizeof(mwiProxyState) == 776, "mwiProxyState");
static_assert(offsetof(mwiProxyState, port) == 260, "mwiProxyState.port");
static_assert(offsetof(mwiProxyState, login) == 264, "mwiProxyState.login");
static_assert(offsetof(mwiProxyState, password) == 519, "mwiProxyState.password");

// One row of MWI_TEST_PROXY: a server a module tried; result 1 = failed.
struct mwiOneTestConnections
{
    char name[255];
    char host[255];
    int32_t port;
    unsigned char result;
    unsigned char unused[5];
};
static_assert(sizeof(mwiOneTestConnections) == 520, "mwiOneTestConnections");

// MWI_TEST_PROXY: the proxy to try and its time-out; each module appends its rows.
struct mwiTesProxy
{
    mwiProxyState proxy;
    int32_t timeoutSeconds;
    mwiOneTestConnections rows[10];
    int32_t count;
};
static_assert(sizeof(mwiTesProxy) == 5984, "mwiTesProxy");

#pragma pack(pop)

// CORE_GET_DATETIME_FUNCTIONS: the core's date and time text functions
class QDateTime;
class QString;
typedef void (*FX_DATETIME_TO_TEXT)(const QDateTime& moment, const QString& format, QString* out);
typedef void (*FX_TIME_TO_TEXT)(long seconds, const QString& format, bool utc, QString* out);
#pragma pack(push, 1)
struct coreDateTimeFunctions
{
    FX_DATETIME_TO_TEXT dateTimeToText;
    FX_TIME_TO_TEXT timeToText;
};
#pragma pack(pop)
static_assert(sizeof(coreDateTimeFunctions) == FX_RECORD_SIZE(8, 2), "coreDateTimeFunctions");

// Values of the record fields above.
enum { FX_CORE_INTERFACE_VERSION = 7 };
