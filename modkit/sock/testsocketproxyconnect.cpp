#include "modkit/sock/testsocketproxyconnect.h"

#include "modkit/module/log.h"

#include <QEventLoop>
#include <QTimer>

CTestSocketProxyConnect::CTestSocketProxyConnect(int timeoutSeconds, const char* host, int port, const char* proxyHost,
                                                 int proxyPort, const char* proxyUser, const char* proxyPassword)
    : m_timeout(timeoutSeconds)
{
    connect(&m_socket, &CFXSockBase::sgConnectEvent, this, &CTestSocketProxyConnect::TestDataConnectEvent);
    connect(&m_socket, &CFXSockBase::sgDisconnectEvent, this, &CTestSocketProxyConnect::TestDataDisconnectEvent);
    connect(&m_socket, &CFXSockBase::sgErrorEvent, this, &CTestSocketProxyConnect::TestDataErrorEvent);
    connect(&m_socket, &CFXSockBase::sgProxyConnect, this, &CTestSocketProxyConnect::TestDataProxyConnect);
    m_socket.setNewParam(port, "", "", host ? host : "", true);
    m_socket.SetDataProxy(QString::fromLatin1(proxyHost ? proxyHost : ""), proxyPort,
                          QString::fromLatin1(proxyUser ? proxyUser : ""),
                          QString::fromLatin1(proxyPassword ? proxyPassword : ""));
}

CTestSocketProxyConnect::~CTestSocketProxyConnect()
{
    // The socket reports its own disabling; nothing may listen any more.
    m_stop = true;
    m_socket.disconnect(this);
}

// The wait runs its own event loop without user input, so a click cannot start
// a second test or close the window meanwhile, and it ends at the deadline.
void CTestSocketProxyConnect::wait(const bool& doneFlag)
{
    if (m_timeout <= 0)
        return;
    m_socket.enableSocketNow();
    if (doneFlag)
        return;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(m_timeout * 1000);
    m_loop = &loop;
    m_waitFlag = &doneFlag;
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    m_loop = nullptr;
    m_waitFlag = nullptr;
}

void CTestSocketProxyConnect::wake()
{
    if (m_loop && m_waitFlag && *m_waitFlag)
        m_loop->quit();
}

int CTestSocketProxyConnect::DoTest()
{
    m_stop = false;
    m_finished = false;
    wait(m_finished);
    return m_result ? 1 : 0;
}

int CTestSocketProxyConnect::DoTestProxy()
{
    m_stop = false;
    m_proxyAnswered = false;
    wait(m_proxyAnswered);
    return m_proxyResult ? 1 : 0;
}

void CTestSocketProxyConnect::TestDataConnectEvent()
{
    if (m_stop)
        return;
    m_result = true;
    m_finished = true;
    m_stop = true;
    wake();
}

void CTestSocketProxyConnect::TestDataDisconnectEvent()
{
    if (m_stop)
        return;
    m_result = false;
    m_proxyResult = false;
    m_finished = true;
    m_stop = true;
    wake(); // the proxy test goes on waiting: its flag stays clear
}

void CTestSocketProxyConnect::TestDataErrorEvent(int)
{
    if (m_stop)
        return;
    m_result = false;
    m_proxyResult = false;
    m_finished = true;
    m_proxyAnswered = true;
    m_stop = true;
    wake();
}

void CTestSocketProxyConnect::TestDataProxyConnect()
{
    if (m_stop)
        return;
    m_proxyResult = true;
    m_proxyAnswered = true;
    wake();
}
