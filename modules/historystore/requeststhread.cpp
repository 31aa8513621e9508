/*
 * Runs the store's RequestsThread on this thread, which ends when that call returns.
 */
#include "modules/historystore/requeststhread.h"

#include "modules/historystore/historystoremodule.h"

void CHistoryStoreModuleRequestsThread::run()
{
    m_store->RequestsThread();
}
