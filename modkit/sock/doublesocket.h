// One logical connection to a server with a primary and a reserve address
// (two sessions): restarts the socket after every disconnection, moves to the
// other session once every address of the current host was tried, and returns
// from the reserve to the primary after a while of connection.
#pragma once

#include "modkit/sock/eventidsocket.h"

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class CFXSockBase;

class CDoubleSocket : public QObject
{
    Q_OBJECT
public:
    enum { StateConnected = 0, StateEnabled = 1, StateOff = 2 };
    enum { EventSwitchBack = 0 };

    explicit CDoubleSocket(CFXSockBase* socket);
    CDoubleSocket();
    ~CDoubleSocket() override;

    virtual void SetProxy(CFXSockBase* socket);

    int SetNewParam(int session, int port, const char* host);
    int GetParamSocket(int session, QString& host, int& port) const;
    int getTypeSession() const { return m_session != 0 ? 1 : 0; }
    void enableSocket(int session, bool resolve, bool force);
    int disableSocket();
    int stopWorkConnect() { return disableSocket(); }
    bool isConnecting() const;
    bool isNeedSwitchParam() const;
    int sendBufInSocket(const char* data, int n);
    CFXSockBase* getCurrentSocket() const;
    char* getBufferData() const;
    int getLenBufferData() const;
    void releaseBuffer();
    void GetIpList(std::vector<QString>& list) const;
    QString& GetCurrentIpAdress(QString& address) const;
    char* getStateToStr(char* buffer, int length);
    int state() const { return m_state; }
    CFXSockBase* socket() const { return m_socket; }
    const eventIdSocket& timerTable() const { return m_timers; }
    // Asked before the return to the first session: while the owner says it
    // is busy (a request out, a dialog waiting for its answer), the return
    // is tried again later, so that no request's fate is left unknown by it.
    void SetSwitchBackBusy(std::function<bool()> busy) { m_switchBackBusy = std::move(busy); }
    // Both entries name the same address and port: there is nothing to
    // return to.
    bool sameSessions() const;

signals:
    void OnConnect();
    void OnDisconnect();
    void OnReadData();
    void OnError(int code);

public slots:
    void FirstConnectEvent();
    void FirstDisconnectEvent();
    void FirstReadEvent();
    void FirstErrorEvent(int code);
    void ErrorDnsEvent();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void connectSocket(bool withDnsError);
    void restartAfterLoss(bool report);
    void SwitchToFirstSession();

    CFXSockBase* m_socket = nullptr;
    QString m_firstHost;
    QString m_secondHost;
    int m_firstPort = 0;
    int m_secondPort = 0;
    int m_state = StateOff;
    eventIdSocket m_timers;
    int m_busy = 0;
    int m_session = 0;
    std::function<bool()> m_switchBackBusy;
};
