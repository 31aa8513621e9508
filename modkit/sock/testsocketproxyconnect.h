// Answers, while the caller waits, whether a server can be reached directly or
// through an HTTP proxy, or whether the proxy itself takes a connection.
#pragma once

#include "modkit/sock/fxsockbase.h"

#include <QObject>

class QEventLoop;

class CTestSocketProxyConnect : public QObject
{
    Q_OBJECT
public:
    CTestSocketProxyConnect(int timeoutSeconds, const char* host, int port, const char* proxyHost, int proxyPort,
                            const char* proxyUser, const char* proxyPassword);
    ~CTestSocketProxyConnect() override;

    // 1 when the server (or the tunnel to it) was reached within the time-out.
    int DoTest();
    // 1 when a TCP connection to the proxy was made within the time-out.
    int DoTestProxy();

    // The trader closed the test: the try under way ends within a tenth of
    // a second and every later one fails at once, in every plug-in, until
    // the flag is cleared. Each plug-in links its own copy of this class, so
    // the flag lives on the application object they share.
    static void setStopRequested(bool stop);
    static bool stopRequested();

    CFXSockBase& socket() { return m_socket; }

protected slots:
    void TestDataConnectEvent();
    void TestDataDisconnectEvent();
    void TestDataErrorEvent(int code);
    void TestDataProxyConnect();

private:
    void wait(const bool& doneFlag);
    void wake();

    CFXSockBase m_socket;
    bool m_finished = true;
    bool m_proxyAnswered = true;
    bool m_result = false;
    bool m_proxyResult = false;
    bool m_stop = false;
    int m_timeout = 0;
    QEventLoop* m_loop = nullptr;
    const bool* m_waitFlag = nullptr;
};
