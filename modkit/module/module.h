// Base of every plug-in module: the module description, the core callbacks,
// the module's log, translation context, font table and date/time texts.
// A module defines one global object of a subclass with FX_DECLARE_MODULE.
//
// The base answers the life-cycle messages itself (interface creation, start,
// main window loaded, stop): it does its own work first and then calls the
// matching On... hook, so a module cannot lose its fonts, log or date texts by
// forgetting to call the base. Every other message reaches OnMessage.
//
// Thread rule: the core calls a module on the GUI thread only, and a module
// calls the core (send, post) on the GUI thread only. A worker thread hands
// its results to the GUI thread first (a queued call, the network library's
// delivery object). The core checks it: the test build aborts, the release
// build writes the first offence to core.log.
#pragma once

#include "modkit/records/corerecords.h"
#include "modkit/module/log.h"
#include "modkit/module/messlog.h"

#include <QMap>
#include <QString>

#include <random>
#include <string>

class CTranslateManager;
namespace font {
class Manager;
enum elementCode : int;
} // namespace font
namespace Brixhaven {
class DateTime;
}

class CModule
{
public:
    CModule(const char* name, unsigned major, unsigned middle, unsigned minor, const std::string& logName,
            const QString& translationContext);
    virtual ~CModule();
    CModule(const CModule&) = delete;
    CModule& operator=(const CModule&) = delete;

    virtual intptr_t InitializeWrap(FX_MESSAGE_CALLBACK send, FX_MESSAGE_CALLBACK post, void* core, void* identity);
    virtual int GetModuleInfoWrap(MODULE_INFO* out);
    // The message entry: life-cycle work, then the hooks below. Not virtual on
    // purpose; a module handles messages in the hooks.
    int ReceiveMessageWrap(void* object, int message, FX_WPARAM wparam, FX_LPARAM lparam);

    const std::string& GetModuleName() const { return m_logName; }
    const std::string& GetModuleNameForLog() const { return m_logName; }
    CTranslateManager* GetTranslateManager() const { return m_translate; }
    Log* GetLog() { return m_log; }
    const Log* GetLog() const { return m_log; }
    font::Manager* getFontManager() const { return m_fonts; }
    // Makes the font table anew for the core's current language (done at
    // every start message; a window that changes the language before the
    // modules start calls it so getFont answers for the new language).
    void initFonts();
    QString getFont(font::elementCode element) const;
    int getFontSize(int size) const;
    Brixhaven::DateTime* GetDateTime() const { return m_dateTime; }
    QString tr(const char* key, const char* comment = nullptr) const;
    QString tr(const QString& key, const QString& comment = QString()) const;
    int InsertTranslate(const char* context, const char* key, const char* text);
    static void SetTimeTz();

    void* CreateEvent(const QString& name);
    int SubscribeEvent(const QString& name);
    void UnSubscribeEvent();
    int EmitEvent(const QString& name, FXEvent& event) const;
    void* getInterface(const QString& type, const QString& name, const QString& owner) const;
    // Library parts linked into the module (the network library's proxy
    // snapshots) that must hear when the common settings change: called on
    // the GUI thread, on CORE_CHANGE_GLOBAL_PARAMETERS, before OnMessage.
    using SettingsListener = void (*)();
    static void AddSettingsListener(SettingsListener listener);

    // Registers one of the module's objects under {type, owner, name} and
    // answers the interface handle the core made for it (null when refused).
    void* RegisterInterface(const char* type, const char* owner, const char* name, void* object);

    FX_MESSAGE_CALLBACK SendCallback() const { return m_send; }
    FX_MESSAGE_CALLBACK PostCallback() const { return m_post; }
    void* CoreHandle() const { return m_core; }
    void* IdentityHandle() const { return m_identity; }
    void* OwnInterface() const { return m_ownInterface; }
    void SetOwnInterface(void* handle) { m_ownInterface = handle; }
    const MODULE_INFO& Info() const { return m_info; }

    // The module's own random source, seeded once when the module loads.
    std::mt19937& Random() { return m_random; }

    // Entry-point guard: an exception that reaches a module entry point is
    // written to the module's logs and becomes a result code.
    void ReportUnknownThrow(const char* where);
    messLog& TextLog() { return m_textLog; }

protected:
    // CORE_CREATE_INTERFACE: wparam is argc, lparam argv. Register interfaces here.
    virtual int OnCreateInterfaces(int argc, char** argv);
    // CORE_START_MODULE, after the base has made the font table, the date
    // texts and the log; wparam is argc, lparam argv.
    virtual int OnStart(int argc, char** argv);
    // CORE_MAINWINDOW_ISLOADING: the main window exists.
    virtual int OnMainWindowLoaded(FX_WPARAM wparam, FX_LPARAM lparam);
    // CORE_STOP_MODULE: the last message a module receives.
    virtual int OnStop();
    // Every other message; object is the interface object it was sent to.
    virtual int OnMessage(void* object, int message, FX_WPARAM wparam, FX_LPARAM lparam);

    MODULE_INFO m_info;

private:
    void startBase();

    FX_MESSAGE_CALLBACK m_send = nullptr;
    FX_MESSAGE_CALLBACK m_post = nullptr;
    void* m_core = nullptr;
    void* m_identity = nullptr;
    void* m_ownInterface = nullptr;
    Log* m_log = nullptr;
    font::Manager* m_fonts = nullptr;
    std::string m_logName;
    Brixhaven::DateTime* m_dateTime = nullptr;
    CTranslateManager* m_translate = nullptr;
    QMap<QString, void*> m_events;
    std::mt19937 m_random;
    messLog m_textLog;
};

// Defined by every module (FX_DECLARE_MODULE); null where no module exists.
CModule* GetModule();

// Defines the module object, GetModule and the three exported entry points.
#define FX_DECLARE_MODULE(ModuleClass)                                                                            \
    ModuleClass module;                                                                                           \
    CModule* GetModule()                                                                                          \
    {                                                                                                             \
        return &module;                                                                                           \
    }                                                                                                             \
    FX_EXPORT int GetModuleInfo(MODULE_INFO* out)                                                                 \
    {                                                                                                             \
        return module.GetModuleInfoWrap(out);                                                                     \
    }                                                                                                             \
    FX_EXPORT intptr_t Initialize(FX_MESSAGE_CALLBACK send, FX_MESSAGE_CALLBACK post, void* core, void* identity) \
    {                                                                                                             \
        try {                                                                                                     \
            return module.InitializeWrap(send, post, core, identity);                                             \
        } catch (...) {                                                                                           \
            module.ReportUnknownThrow("Initialize");                                                              \
            return 0;                                                                                             \
        }                                                                                                         \
    }                                                                                                             \
    FX_EXPORT int ReceiveMessage(void* object, int message, FX_WPARAM wparam, FX_LPARAM lparam)                   \
    {                                                                                                             \
        try {                                                                                                     \
            return module.ReceiveMessageWrap(object, message, wparam, lparam);                                    \
        } catch (...) {                                                                                           \
            module.ReportUnknownThrow("ReceiveMessage");                                                          \
            return 1;                                                                                             \
        }                                                                                                         \
    }
