#include "modkit/sock/testsocketproxyconnect.h"

#include "modkit/module/log.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QVariant>

namespace {
const char StopProperty[] = "fx.proxyTestStopped";
// How often a try looks whether the trader closed the test.
constexpr int StopCheckMs = 100;
} // namespace

void CTestSocketProxyConnect::setStopRequested(bool stop)
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->setProperty(StopProperty, stop);
}

bool CTestSocketProxyConnect::stopRequested()
{
    QCoreApplication* application = QCoreApplication::instance();
    return application && application->property(StopProperty).toBool();
}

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

// The wait runs its own event loop, user input included: the test runs in a
// modal dialog, so the only click that can reach anything is the trader's
// Close on it, which must end the try now rather than at its deadline.
void CTestSocketProxyConnect::wait(const bool& doneFlag)
{
    if (m_timeout <= 0 || stopRequested())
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
    QTimer stopCheck;
    stopCheck.setInterval(StopCheckMs);
    connect(&stopCheck, &QTimer::timeout, &loop, [&loop] {
        if (stopRequested())
            loop.quit();
    });
    stopCheck.start();
    m_loop = &loop;
    m_waitFlag = &doneFlag;
    loop.exec();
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

// A disconnection before any answer is a refused or broken connection: both
// tests end on it at once. (Once the proxy took the connection, the proxy
// test is already answered.)
void CTestSocketProxyConnect::TestDataDisconnectEvent()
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
