// First-generation client connection: one QTcpSocket in the GUI thread's event
// loop, a shuffled list of server addresses tried one after the other, an
// optional HTTP proxy tunnel, a receive buffer and a table of timers. It knows
// no protocol: the owner reads the buffer and writes bytes.
#pragma once

#include "modkit/sock/eventidsocket.h"
#include "modkit/sock/proxysocket.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <random>
#include <vector>

class QIODevice;
class QTcpSocket;

// Intervals and limits of the first-generation sockets, in one place so that
// tests can shorten them. Read when a timer is added.
struct FxSockTimings
{
    int connectTimeoutMs = 5000; // event 10
    int reconnectMs = 3000; // event 34 after a disconnection
    int reconnectNowMs = 1000; // event 34 from enableSocketNow
    int idleCheckMs = 10000; // event 35
    int customEventMs = 2000; // event 36
    int switchBackMs = 900000; // two-session socket: back to the first session
    int doubleIdleSeconds = 180; // two-session socket: silence allowed
    int maxReceiveBytes = 4 * 1024 * 1024; // receive buffer bound per connection
    int maxProxyHeaderBytes = 16 * 1024; // proxy answer header bound
    int switchBackRetryMs = 10000; // two-session socket: the return tried again while its owner is busy
};
FxSockTimings& fxSockTimings();

class CFXSockBase : public QObject
{
    Q_OBJECT
public:
    enum TimerEventId { EventConnectTimeout = 10, EventReconnect = 34, EventIdleCheck = 35, EventCustom = 36 };
    enum ConnState { StateOff = -1, StateConnected = 0, StateClosed = 1, StateConnecting = 2 };
    enum { CustomEventType = 64018, TextLength = 100 };

    CFXSockBase();
    CFXSockBase(int port, const char* textA, const char* textB, const char* host);
    ~CFXSockBase() override;

    int setNewParam(int port, const char* textA, const char* textB, const char* host, bool resolve);
    void SetDataProxy(const QString& host, int port, const QString& user, const QString& password);

    // Connection control.
    virtual int openSocket();
    virtual void send_notice();
    virtual void disableSocket();
    virtual void enableSocket();
    virtual void enableSocketNow();
    virtual bool getSocketEmit() const { return false; }
    virtual void setSocketEmit(bool) {}
    void closeSocet();

    // Data.
    int sendBufInSocket(const char* data, int n);
    int getDataFromSocket();
    int getDataFromSocket(char* buffer, int* count);
    int getLenSocketData() const;
    void releaseBuffer();
    int relocBuffer(int n);
    int moveForvardBufer(int n);
    int linesReadBuf();
    QString readLine();
    int testLenCommand(char* data, int offset, int* length);
    int GetTextInfoFromBuffer(char** copy, int& length);
    char* receiveBuffer() { return m_buffer.isEmpty() ? nullptr : m_buffer.data(); }
    int receiveLength() const { return m_buffer.size(); }

    // Queries.
    QString GetDestionAddress() const;
    int GetDestionPort() const;
    QString GetConnectStr() const;
    int getQtstate() const;
    int readErrorState() const { return m_errorState; }
    void GetListIpAddress(QStringList& list) const;
    void GetIpList(std::vector<QString>& list) const;
    void inicListIpAddress() { m_addressIndex = 0; }
    char* getStateToStr(char* buffer, int length);
    int StartTestProxyConnect();
    bool isConnected() const { return m_connected; }
    bool isEnabled() const { return m_enabled; }
    bool isWrapped() const { return m_wrap; }
    int connectionState() const { return m_state; }
    int proxyMode() const { return m_proxyMode; }
    const char* currentAddress() const { return m_currentAddress; }
    const QList<QHostAddress>& addressList() const { return m_addresses; }
    const eventIdSocket& timerTable() const { return m_timers; }
    QTcpSocket* tcpSocket() const { return m_socket; }

    // Idle check: -1 switches it off; otherwise a connection silent for more
    // than the idle seconds is dropped at the next check.
    void setIdleDeadline(int deadline) { m_idleDeadline = deadline; }
    void setIdleSeconds(int seconds) { m_idleSeconds = seconds; }
    int idleDeadline() const { return m_idleDeadline; }

    // The shuffling generator is seeded once; tests may seed it themselves.
    void setRandomSeed(uint32_t seed) { m_random.seed(seed); }

    // Address list.
    int createDnsData();
    int createDnsForDataData(const char* name, int unused);
    void createRandomPath(QList<QHostAddress>& source, QList<QHostAddress>& target);
    void CreateAllList(QList<QList<QHostAddress>>& groups, QList<QHostAddress>& source);
    QList<QHostAddress> createListForAddress(const QHostAddress& first, QList<QHostAddress>& source);
    void setRandomList(QList<QHostAddress>& source, QList<QHostAddress>& target);
    static void OffsetIpAddress(QList<QHostAddress>& list);
    bool fillDnsStruct(char* text, int length);

signals:
    void sqStartConnect(const char* address);
    void sgOnHostFound();
    void sgConnectEvent();
    void sgDisconnectEvent();
    void sgOnDelayedCloseFinished();
    void sgReadEvent();
    void sgWriteEvent(int nbytes);
    void sgErrorEvent(int code);
    void sgProxyConnect();
    void sgDnsError();

protected slots:
    virtual void OnHostFound();
    virtual void connectEvent();
    virtual void disconnectEvent();
    virtual void readEvent();
    virtual void writeEvent(qint64 nbytes);
    virtual void errorEvent(QAbstractSocket::SocketError error);

protected:
    void timerEvent(QTimerEvent* event) override;
    void customEvent(QEvent* event) override;

    void AddTimer(int timerId, int eventId, int interval);
    void deleteTimers();

    // How an attempt reaches the server: a TCP connection to the address.
    virtual void startConnect(const QHostAddress& address, quint16 port);
    // The device the connection's bytes are read from and written to; the
    // TCP socket unless a subclass carries them otherwise (null restores it).
    // Such a subclass overrides startConnect and reports its connection
    // through connectEvent, readEvent and disconnectEvent itself.
    void setTransport(QIODevice* device);

private:
    void init();
    void connectSignals();
    void closeTcp(bool abort);
    void dropConnection(const QString& reason);
    bool judgeProxyAnswer();

    int m_proxyMode = 0;
    CProxySocket m_tunnel;
    char m_textB[TextLength] = {};
    char m_textA[TextLength] = {};
    char m_host[TextLength] = {};
    char m_currentAddress[TextLength] = {};
    QList<QHostAddress> m_addresses;
    int m_addressIndex = 0;
    eventIdSocket m_timers;
    int32_t m_nextNotice = 0;
    int32_t m_idleDeadline = -1;
    int32_t m_noticePeriod = 10;
    int32_t m_idleSeconds = 120;
    int m_state = StateOff;
    bool m_enabled = true;
    bool m_wrap = false;
    QTcpSocket* m_socket = nullptr;
    QIODevice* m_transport = nullptr;
    QByteArray m_buffer;
    int m_errorState = 0;
    bool m_connected = false;
    int m_port = 0;
    std::mt19937 m_random;
};

// Free helpers of the socket's byte handling.
int getLenOneString(const char* data, int length, int* resultLength, char ch);
char* SBcopyStrToBuf(char* target, int length, const char* source);
int SBcopyStrToBuf(const char* source, int sourceLength, char* target, int targetLength);
char* SBcopyFromQStr(const QString& text, char* target, int length);
// A number from 1 to n different from excluded (n must be positive).
int getRandomNumber(std::mt19937& generator, int n, int excluded);
int CreateDebugList(const QList<QHostAddress>& list, char* target);
