#include "modules/quotes/transport/clientbase.h"

#include "modules/quotes/transport/quoteexceptions.h"

namespace quotes {

// Called on the GUI thread: the worker owns the socket and restarts the
// connection itself, on its next pass.
void ClientBase::setProxy(const RemoteAddress& proxy, const QString& user, const QString& password)
{
    if (m_session->setProxy(proxy, user, password)) {
        m_session->prepareRestartConnection();
        wakeWorker();
    }
}

void ClientBase::setNoProxy()
{
    if (m_session->setNoProxy()) {
        m_session->prepareRestartConnection();
        wakeWorker();
    }
}

RemoteAddress ClientBase::getCurrentServer()
{
    try {
        return m_session->getCurrentServer();
    } catch (const RemoteSessionException&) {
        throw ClientBaseException("getCurrentServer()");
    }
}

} // namespace quotes
