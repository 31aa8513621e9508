// The core program's one object: module host, message bus and registries.
#pragma once

#include "core/host/connectedmodule.h"
#include "core/bus/coreevent.h"
#include "core/dpa/dparegistry.h"
#include "core/app/corelog.h"
#include "modkit/records/corerecords.h"
#include "core/bus/elist.h"
#include "core/bus/interfacemodule.h"
#include "core/config/listconfigs.h"
#include "modkit/records/xmlrecords.h"

#include <QString>

#include <pthread.h>

#include <atomic>
#include <memory>
#include <vector>

class QWidget;
struct TransportConfig;
class CTranslator;
class CLanguageList;
class CLanguageItem;
class CUndoSystem;
class CCustomizeVormi;

// Thread rule: the core and every module are called on the GUI thread only;
// a worker thread hands its results to the GUI thread (a queued call, the
// network library's delivery object) before anything reaches the bus. A send,
// post or broadcast from any other thread aborts the test build (naming the
// message) and is written once to core.log in the release build.
int SendMessageCallback(void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam);
int PostMessageCallback(void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam);

// The calling thread's identity: its thread pointer, one register read, so
// that the thread rule costs the dispatch fast path next to nothing.
inline const void* CurrentThreadTag()
{
#if defined(__x86_64__)
    return __builtin_thread_pointer();
#else
    return reinterpret_cast<const void*>(pthread_self());
#endif
}

class CCore
{
public:
    CCore();
    ~CCore();
    CCore(const CCore&) = delete;
    CCore& operator=(const CCore&) = delete;

    static CCore* Instance() { return s_instance.load(std::memory_order_acquire); }
    static void ClearInstance() { s_instance.store(nullptr, std::memory_order_release); }

    // start-up and shut-down
    bool IsBranchRootInHome(const QString& root, const QString& home) const;
    void CreateInterfaces(int argc, char** argv);
    void StartModules(int argc, char** argv);
    int RunMainWindow(int argc, char** argv);
    bool IsMultiUserMainWindow();
    void AddConfigurationsMenu();
    void StopModules();
    int ShowConfigurationsDialog();
    CTranslator* Translator() const { return m_translator; }

    // folders and start-up files
    void InitPaths();
    QString GetFolderPath(int code) const;
    int GetPathByFolderType(coreFolderPath* record) const;
    void ReadBranchMode();
    void ReadDemoFolders();
    bool IsMultiUserMode() const;
    void SetPaths(const QString& root, const QString& home);
    int ReadUserDirs();
    void FillUserDirs(coreUserDirs* record) const;
    int CompareUserDirs(coreUserDirs* wanted, coreUserDirs* current) const;
    bool UserDirsDiffer(const coreUserDirs& record) const;
    const QString& Root() const { return m_root; }
    const QString& Home() const { return m_home; }
    bool BranchMode() const { return m_branchMode != 0; }

    // languages
    void InsertCoreTranslations();
    void InitLanguage(bool reloadCustomisation);
    void InsertTranslate(const QString& context, const QString& key, const QString& text);
    int InsertTranslateRecord(const coreInsertTranslate* record);
    // A translation for the core's translator, as the message does it: the
    // text in the local 8-bit form; a null argument adds nothing.
    void AddTranslation(const char* context, const char* key, const char* text);
    QString Translate(const char* key) const;
    int ReadTranslationFile(const char* path);
    int GetLanguageCount(coreLanguageList* request) const;
    int GetLanguageList(coreLanguageList* request) const;
    int SetLanguage(const char* name, FX_LPARAM mode);
    void SelectLanguage(const QString& name, int mode, bool reloadCustomisation);
    void NotifyLanguageChanged(const CLanguageItem* language);
    void LoadCustomization(const QString& language);
    const QString& CurrentLanguage() const { return m_language; }
    CLanguageList& Languages() { return *m_languages; }

    // date and time texts
    int GetDateTimeFunctions(coreDateTimeFunctions* record) const;

    // configurations, edition data and help
    int GetUserFolderText(char* out) const;
    int GetConfigCount(int32_t* count) const;
    int GetConfigPath(coreConfigPath* record) const;
    int HandleConfigMessage(int message, FX_WPARAM wparam);
    void SaveConfigurations(bool withConfigurations) { m_configs.Save(withConfigurations); }
    CListConfigs& Configurations() { return m_configs; }
    CCustomizeVormi& Customization() { return *m_customize; }
    QString HelpPagePath(const QString& page) const;
    int ShowHelp(const unsigned short* page);
    bool IsInModuleFolder(const QString& path) const;

    // modules
    void LoadConfigurations();
    void LoadModules();
    int LoadModule(const QString& path, CListConfigModule* entry);
    int InitializeModules(FX_MESSAGE_CALLBACK send, FX_MESSAGE_CALLBACK post);
    CConnectedModule* FindModuleByContext(const char* context);
    bool IsLoadedModule(const void* identity) const;
    const CEList<CConnectedModule>& Modules() const { return m_modules; }

    // dispatch (inline: a delivery is a few pointer reads and the call)
    // The entries behind the callbacks handed to modules: after the stop they
    // deliver nothing. The stop clears the thread they accept, so the fast
    // path tests the thread rule and the stop with one comparison.
    int SendFromModule(void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam)
    {
        if (Q_UNLIKELY(CurrentThreadTag() != m_moduleThread.load(std::memory_order_relaxed)))
            return FromModuleSlowPath("send", target, message, wparam, lparam);
        return Dispatch(target, message, wparam, lparam);
    }
    int PostFromModule(void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam)
    {
        if (Q_UNLIKELY(CurrentThreadTag() != m_moduleThread.load(std::memory_order_relaxed)))
            return FromModuleSlowPath("post", target, message, wparam, lparam);
        return Dispatch(target, message, wparam, lparam);
    }
    int SendMessage(void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam)
    {
        if (Q_UNLIKELY(!OnGuiThread()))
            return DispatchFromOtherThread("send", target, message, wparam, lparam);
        return Dispatch(target, message, wparam, lparam);
    }
    int PostMessage(void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam)
    {
        if (Q_UNLIKELY(!OnGuiThread()))
            return DispatchFromOtherThread("post", target, message, wparam, lparam);
        return Dispatch(target, message, wparam, lparam);
    }
    int HandleMessage(int message, FX_WPARAM wparam, FX_LPARAM lparam);
    int BroadcastMessage(int message, FX_WPARAM wparam, FX_LPARAM lparam);
    int BroadcastToModules(const coreBroadcastMessage* record);
    bool Stopped() const { return m_stopped.load(std::memory_order_relaxed); }
    bool WorkspaceLoading() const { return m_workspaceLoading != 0; }

    // interface registry
    void RegisterInterface(coreNameInterface* record);
    int GetInterfaces(coreNameInterface* query);
    int32_t GetInterfaceCount(const coreNameInterface* query) const;
    int GetInterfaceName(void* handle, coreNameInterface* record) const;
    void SendToAllInterfaces(const coreBroadcastMessage* record);
    void GetModuleList(coreModuleList* record) const;
    int32_t GetModuleCount() const;
    void* MainWindowHandle() const { return m_mainWindowHandle; }
    // The first interface registered under the triple (empty texts match
    // anything), or null.
    void* FirstInterface(const char* type, const char* owner, const char* name);

    // game mode and competition mode
    bool ReadTransportConfig(const QString& path, TransportConfig* record, const char* quoteSection, bool create);
    bool CreateGameModeEvent(FXEvent* event, int code);
    bool CreateCompetitionModeEvent(FXEvent* event, int code);
    int InitGameMode(int32_t* status);
    int SwitchGameOff();
    int InitCompetitionMode(TransportConfig* config);
    int SwitchCompetitionOff();
    int32_t ReadGameModeDataVersion() const;

    // named events
    void CreateEvent(coreCreateEvent* record);
    void SubscribeEvent(coreSubscribeEvent* record);
    void UnsubscribeEvent(void* id, const coreUnsubscribeEvent* record);
    void EmitEvent(void* id, FXEvent* event);

    const std::shared_ptr<CoreLog>& Logger() const { return m_logger; }
    static std::weak_ptr<CoreLog> GetLog();
    // Lets a test put a recording logger in place of the one in service.
    void ReplaceLogger(const std::shared_ptr<CoreLog>& logger) { m_logger = logger; }
    // One line of the core's own through its logger, under the source "Core".
    void WriteCoreLog(const QString& text, int type, int level);

    // XML node service
    int OpenXmlDocument(coreXmlFile* record, bool noRead);
    int CloseXmlDocument(void* document);
    int XmlClearNode(const coreSzNode* record);
    int XmlCreateNode(coreSzCreateNode* record);
    int XmlReadParameters(const coreSzNode* record, coreSzItemList* list);
    int XmlWriteParameters(const coreSzNode* record, const coreSzItemList* list);
    int XmlGetValueSizes(const coreSzNode* record, coreSzValueSizes* sizes);
    int XmlGetParameterCount(const coreSzNode* record, int32_t* count);
    int XmlDocumentFromText(coreXmlText* record);
    int XmlDocumentTextSize(coreXmlText* record);
    int XmlDocumentTakeText(coreXmlText* record);

    CUndoSystem* UndoSystem() const { return m_undo.get(); }
    QWidget* MainWidget() const { return m_mainWidget; }

    // The thread rule: true (the test build's default) aborts on a call from
    // another thread, false writes it once to core.log (the release form).
    static void SetThreadRuleFatal(bool fatal) { s_threadRuleFatal.store(fatal, std::memory_order_relaxed); }
    static bool ThreadRuleFatal() { return s_threadRuleFatal.load(std::memory_order_relaxed); }

private:
    // One folder the user chose (an entry of coreUserDirs); false, and the
    // folder unchanged, for a value that is no usable absolute folder.
    bool TakeChosenFolder(int entry, const QString& text);
    int Dispatch(void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam)
    {
        if (!target)
            return -1;
        if (target == this)
            return HandleMessage(message, wparam, lparam);
        const CInterfaceModule* handle = static_cast<const CInterfaceModule*>(target);
        if (Q_LIKELY(handle->receive))
            return CallModule(handle->module, handle->receive, handle->object, message, wparam, lparam);
        return handle->module ? 1 : -1;
    }
    // A plug-in not built on the module base may let an exception escape; it
    // must not take the terminal down. The handler is out of line and costs
    // nothing until something throws.
    int CallModule(const CConnectedModule* module, FX_RECEIVE_MESSAGE receive, void* object, int message,
                   FX_WPARAM wparam, FX_LPARAM lparam)
    {
        try {
            return receive(object, message, wparam, lparam);
        } catch (...) {
            return ReportUnknownThrow(module, message);
        }
    }
    bool OnGuiThread() const { return CurrentThreadTag() == m_guiThread; }
    // The thread rule's report, then the delivery as usual (release form);
    // out of line, so that the fast path saves no registers for it.
    Q_DECL_COLD_FUNCTION int DispatchFromOtherThread(const char* call, void* target, int message, FX_WPARAM wparam,
                                                     FX_LPARAM lparam);
    Q_DECL_COLD_FUNCTION int FromModuleSlowPath(const char* call, void* target, int message, FX_WPARAM wparam,
                                                FX_LPARAM lparam);
    Q_DECL_COLD_FUNCTION void WrongThread(int message, const char* call);
    Q_DECL_COLD_FUNCTION static int ReportUnknownThrow(const CConnectedModule* module, int message);
    bool CreateModeEvent(const char* name, FXEvent* event, int code);
    int SwitchMode(TransportConfig* config, const char* quoteSection, bool competition, int code);
    CCoreEvent* FindOrCreateEvent(const char* name, size_t width);
    void RegisterUndoSystem();
    int SystemIsLoading(FX_WPARAM wparam, FX_LPARAM lparam);

    static std::atomic<CCore*> s_instance;
    static std::atomic<bool> s_threadRuleFatal;

    // The thread that made the core: the GUI thread.
    const void* const m_guiThread = CurrentThreadTag();
    // The GUI thread until the stop, then null (no thread has that tag).
    std::atomic<const void*> m_moduleThread{m_guiThread};
    std::atomic<bool> m_wrongThreadLogged{false};

    QWidget* m_mainWidget = nullptr;
    std::shared_ptr<CoreLog> m_logger;
    std::unique_ptr<CUndoSystem> m_undo;
    CEList<CListInfo> m_interfaces;
    CEList<CConnectedModule> m_modules;
    CTranslator* m_translator = nullptr;
    void* m_mainWindowHandle = nullptr;

    QString m_root;
    QString m_shared;
    QString m_home;
    QString m_user;
    QString m_desktops;
    QString m_vorlang;
    QString m_templates;
    QString m_strategy;
    QString m_data;
    QString m_terminalReports;
    QString m_testerReports;

    std::vector<CCoreEvent*> m_events;
    CListConfigs m_configs;
    std::unique_ptr<CCustomizeVormi> m_customize;
    mm_menu_item m_configurationsMenuItem;
    std::atomic<bool> m_stopped{false};
    unsigned char m_workspaceLoading = 0;
    CLanguageList* m_languages = nullptr;
    QString m_language = "English";
    unsigned char m_branchMode = 0;
    CFxCoreDataList m_dataItems{this};
};
