// The core program's one object: module host, message bus and registries.
#pragma once

#include "connectedmodule.h"
#include "coreevent.h"
#include "corelog.h"
#include "corerecords.h"
#include "elist.h"
#include "interfacemodule.h"
#include "listconfigs.h"
#include "xmlrecords.h"

#include <QString>

#include <atomic>
#include <memory>
#include <vector>

class QWidget;
class CTranslator;
class CUndoSystem;

int SendMessageCallback(void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam);
int PostMessageCallback(void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam);

class CCore
{
public:
    CCore();
    ~CCore();
    // Copying is off: the core owns its undo system through a unique_ptr, and s_instance can name
    // only one object.
    CCore(const CCore&) = delete;
    CCore& operator=(const CCore&) = delete;

    // Can return null, for one after ClearInstance, so callers test the result. With the acquire
    // load, a thread that sees a pointer stored with release order also sees what was written
    // before that store.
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
    // Refers to the member itself, so a later InitPaths changes the text the caller sees; copy it
    // to keep it.
    const QString& Root() const { return m_root; }
    const QString& Home() const { return m_home; }
    bool BranchMode() const { return m_branchMode != 0; }

    // languages
    void InsertCoreTranslations();
    void InitLanguage(int notify);

    // modules
    void LoadConfigurations();
    void LoadModules();
    int LoadModule(const QString& path, CListConfigModule* entry);
    int InitializeModules(FX_MESSAGE_CALLBACK send, FX_MESSAGE_CALLBACK post);
    CConnectedModule* FindModuleByContext(const char* context);
    bool IsLoadedModule(const void* identity) const;
    const CEList<CConnectedModule>& Modules() const { return m_modules; }

    // dispatch
    int SendMessage(void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam);
    int HandleMessage(int message, FX_WPARAM wparam, FX_LPARAM lparam);
    int BroadcastMessage(int message, FX_WPARAM wparam, FX_LPARAM lparam);
    int BroadcastToModules(const coreBroadcastMessage* record);
    // The relaxed load gives the flag alone. It orders no other data, so a caller must not
    // conclude from it that other writes of the stopping thread are visible.
    bool Stopped() const { return m_stopped.load(std::memory_order_relaxed); }

    // interface registry
    void RegisterInterface(coreNameInterface* record);
    int GetInterfaces(coreNameInterface* query);
    int32_t GetInterfaceCount(const coreNameInterface* query) const;
    int GetInterfaceName(void* handle, coreNameInterface* record) const;
    void SendToAllInterfaces(const coreBroadcastMessage* record);
    void GetModuleList(coreModuleList* record) const;
    int32_t GetModuleCount() const;
    void* MainWindowHandle() const { return m_mainWindowHandle; }

    // named events
    void CreateEvent(coreCreateEvent* record);
    void SubscribeEvent(coreSubscribeEvent* record);
    void UnsubscribeEvent(void* id, const coreUnsubscribeEvent* record);
    void EmitEvent(void* id, FXEvent* event);

    // Refers to the member, which ReplaceLogger can exchange; copy the shared_ptr to hold one
    // logger through a longer job.
    const std::shared_ptr<CoreLog>& Logger() const { return m_logger; }
    // A weak pointer does not keep the logger alive: lock it for each use and expect null once the
    // last shared owner is gone.
    static std::weak_ptr<CoreLog> GetLog();
    // Lets a test put a recording logger in place of the one in service.
    void ReplaceLogger(const std::shared_ptr<CoreLog>& logger) { m_logger = logger; }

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

    // The core keeps ownership, so the caller must not delete the result. It is null while no undo
    // system is set, and CFxCoreDataList::UndoBusy tests for that.
    CUndoSystem* UndoSystem() const { return m_undo.get(); }
    QWidget* MainWidget() const { return m_mainWidget; }

private:
    int CallModule(CConnectedModule* module, FX_RECEIVE_MESSAGE receive, void* object, int message,
                   FX_WPARAM wparam, FX_LPARAM lparam);
    CCoreEvent* FindOrCreateEvent(const char* name, size_t width);
    void RegisterUndoSystem();
    int SystemIsLoading(FX_WPARAM wparam, FX_LPARAM lparam);

    static std::atomic<CCore*> s_instance;

    QWidget* m_mainWidget = nullptr;
    std::shared_ptr<CoreLog> m_logger;
    // Members are destroyed in reverse order, so the module and interface lists go before the undo
    // system and the logger, unless the destructor's body frees them sooner.
    std::unique_ptr<CUndoSystem> m_undo;
    CEList<CListInfo> m_interfaces;
    CEList<CConnectedModule> m_modules;
    CTranslator* m_translator = nullptr;
    void* m_mainWindowHandle = nullptr;

    // The parent of the program's own folder. InitPaths sets it first, because m_shared is built
    // from it.
    QString m_root;
    QString m_shared;
    QString m_home;
    QString m_user;
    // This folder and the next three start under m_user; in multi-user mode ReadDemoFolders can
    // replace them.
    QString m_desktops;
    QString m_vorlang;
    QString m_templates;
    QString m_strategy;
    QString m_data;
    QString m_terminalReports;
    QString m_testerReports;

    // Holds plain pointers: destroying the vector frees no event, so each needs an explicit
    // delete.
    std::vector<CCoreEvent*> m_events;
    CListConfigs m_configs;
    mm_menu_item m_configurationsMenuItem;
    std::atomic<bool> m_stopped{false};
    unsigned char m_workspaceLoading = 0;
    // Serves as a folder name: with this default GetFolderPath(9) ends in /help/English.
    QString m_language = "English";
    unsigned char m_branchMode = 0;
};
