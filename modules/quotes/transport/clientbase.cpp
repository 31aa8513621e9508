#include "modules/quotes/transport/clientbase.h"

#include "modules/quotes/transport/quoteexceptions.h"

namespace quotes {

void ClientBase::setProxy(const RemoteAddress& proxy, const QString& user, const QString& password)
{
    if (m_session->setProxy(proxy, user, password)) {
        stopConnection();
        prepareStartConnection();
    }
}

void ClientBase::setNoProxy()
{
    if (m_session->setNoProxy()) {
        stopConnection();
        prepareStartConnection();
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
