// The history store: one file per instrument, period and quote type under
// the data folder, opened, read and filled by the quote transport through
// the interface "DATASTORE". Immediate requests run on the caller's (GUI)
// thread; queued ones on the store's request thread, whose answers go back
// to the GUI thread before anything is sent.
#pragma once

#include "modkit/module/module.h"
#include "modkit/records/historystorerecords.h"

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QWaitCondition>

#include <atomic>
#include <deque>
#include <memory>
#include <vector>

class CSymbol;
class CConvertor;
class CHistoryStoreModuleRequestsThread;

class CHistoryStoreModule : public CModule
{
public:
    CHistoryStoreModule();
    ~CHistoryStoreModule() override;

    // Requests, as the messages reach them (the importer calls them directly).
    int OpenSymbol(const SYMBOL_NAME_PERIOD* request, void** handle);
    int OpenSymbol(const SYMBOL_NAME_PERIOD_PATH* request, void** handle);
    int CloseSymbol(void* handle);
    int GetSymbolDataSend(GET_SYMBOL_DATA_REQUEST* request);
    int GetSymbolDataCountSend(GET_SYMBOL_DATA_REQUEST* request);
    int InsertSymbolDataSend(const INSERT_SYMBOL_DATA_REQUEST* request);
    int GetSymbolDataPost(const GET_SYMBOL_DATA_REQUEST* request);
    int InsertSymbolDataPost(const INSERT_SYMBOL_DATA_REQUEST* request);

    bool isExistSymbol(const void* handle) const;
    // The folder of a provider: the folder, "/", the provider (written so
    // that it cannot leave the folder) and "/".
    static QString AddProvider(const QString& folder, const QString& provider);

    const QString& DataPath() const { return m_dataPath; }
    bool WriteEnabled() const { return m_writeEnabled; }
    bool InGameMode() const { return m_gameMode; }
    int SymbolCount() const { return m_symbolCount; }
    CConvertor* Convertor() const { return m_convertor.get(); }
    // The lock that serialises every file operation of the store.
    QMutex& ModuleMutex() { return m_moduleMutex; }
    // The request thread's loop.
    void RequestsThread();
    // Writes a line to "./temp/dataStore.log".
    void LogLine(const QString& text, int level = 0);

protected:
    int OnCreateInterfaces(int argc, char** argv) override;
    int OnStart(int argc, char** argv) override;
    int OnMainWindowLoaded(FX_WPARAM wparam, FX_LPARAM lparam) override;
    int OnStop() override;
    int OnMessage(void* object, int message, FX_WPARAM wparam, FX_LPARAM lparam) override;

private:
    struct QueuedRead
    {
        GET_SYMBOL_DATA_REQUEST request;
        std::vector<char> buffer;
    };
    struct QueuedInsert
    {
        INSERT_SYMBOL_DATA_REQUEST request;
        std::vector<char> points;
    };

    int route(void* object, int message, FX_WPARAM wparam, FX_LPARAM lparam);
    void CreateFolders();
    void CreateStoredSymbols(const QString& folder);
    CSymbol* GetSymbol(const QString& folder, const SYMBOL_NAME_PERIOD& request) const;
    void AppendSymbol(const QString& folder, CSymbol* symbol);
    void UpdateSourceNames(const QString& provider);
    bool CheckMakeDir(const QString& folder);
    QString ownerText();
    int coreReceiveEvent(const FXEvent* event);
    void addDateToTranslate();
    CSymbol* knownSymbol(const void* handle, const char* request);
    void stopThread();
    void serveRead(std::unique_ptr<QueuedRead> read);
    void serveInsert(std::unique_ptr<QueuedInsert> insert);
    // Sends a queued request's answer on the GUI thread, then frees the copy.
    void deliver(void* target, int message, void* copy);

    // Guards every file read, count and insert.
    QMutex m_moduleMutex;
    // Guards both queues and the stop flag.
    QMutex m_queueMutex;
    QWaitCondition m_wake;
    std::deque<std::unique_ptr<QueuedRead>> m_gets;
    std::deque<std::unique_ptr<QueuedInsert>> m_inserts;
    bool m_stopRequested = false;
    std::unique_ptr<CHistoryStoreModuleRequestsThread> m_thread;
    // Lives on the GUI thread; answers are queued to it.
    std::unique_ptr<QObject> m_delivery;
    std::atomic<bool> m_answersOpen{false};

    bool m_writeEnabled = true;
    bool m_gameMode = false;
    QString m_dataPath;
    QStringList m_providers;
    QMap<QString, QList<CSymbol*>> m_registry;
    QSet<const void*> m_handles;
    std::vector<std::unique_ptr<CSymbol>> m_symbols;
    int m_symbolCount = 0;
    FXEvent m_event{};
    std::unique_ptr<CConvertor> m_convertor;
    messLog m_log;
};
