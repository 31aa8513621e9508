// The history store's request thread: it works the queued reads and
// inserts and hands every answer to the GUI thread.
#pragma once

#include <QThread>

class CHistoryStoreModule;

class CHistoryStoreModuleRequestsThread : public QThread
{
public:
    explicit CHistoryStoreModuleRequestsThread(CHistoryStoreModule* store) : m_store(store) {}

protected:
    void run() override;

private:
    CHistoryStoreModule* m_store;
};
