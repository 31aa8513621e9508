// The two TCP connections of a dealing session (0 data, 1 dealer): one
// waiting outgoing packet per connection, frame reassembly with every packet
// posted to the session, the keep-alive and the status-bar texts.
#pragma once

#include "modkit/sock/doublesocket.h"
#include "modules/dealing/connection/frameinbox.h"
#include "modules/dealing/protocol/idspacket.h"

#include <QObject>
#include <QStringList>

#include <memory>

class CFXSockBase;
class IConnectionOwner;
class QTimer;
struct AddressServer;

// A two-endpoint connection that takes its proxy from the main window's
// settings and is never dropped for silence (the keep-alive keeps it alive).
class CIdsDoubleSocket : public CDoubleSocket
{
    Q_OBJECT
public:
    explicit CIdsDoubleSocket(CFXSockBase* socket);
    void SetProxy(CFXSockBase* socket) override;
};

class CConnectSession : public QObject
{
    Q_OBJECT
public:
    explicit CConnectSession(IConnectionOwner* owner);
    ~CConnectSession() override;

    void SetAddress(const AddressServer& address);
    void tryDataConnect();
    void tryDealerConnect();
    void tryConnect();
    void closeConnect();
    void ReconnectSession();
    void outPacketData(const CIdsPacket& packet);
    void outPacketDealer(const CIdsPacket& packet);
    bool ServerIsConnect(TypeConnect connection) const;
    void GetListIp(QStringList& data, QStringList& dealer) const;
    void SendStateStr(const QString& text);
    // A pair working in the background (the game statistics) keeps its
    // dialling out of the status bar, which speaks for the trading session.
    void setStatusTexts(bool shown) { m_statusTexts = shown; }

    // 2 idle, 0 before a login, 1 before a new-account request.
    int connectMode() const { return m_connectMode; }
    void setConnectMode(int mode) { m_connectMode = mode; }
    CIdsDoubleSocket& dataPair() { return m_data; }
    CIdsDoubleSocket& dealerPair() { return m_dealer; }
    const CIdsPacket& dataSlot() const { return m_dataSlot; }
    const CIdsPacket& dealerSlot() const { return m_dealerSlot; }

signals:
    void StartDataConnect(const char* host);
    void StartDealerConnect(const char* host);
    void SetDataConnect(const char* address);
    void SetDealerConnect(const char* address);
    void DataDisconnect();
    void DealerDisconnect();

public slots:
    void SocketDataConnectEvent();
    void SocketDataDisconnectEvent();
    void SocketDataReadEvent();
    void SocketDataErrorEvent(int code);
    void StartConnectFirst(const char* host);
    void SocketDealerConnectEvent();
    void SocketDealerDisconnectEvent();
    void SocketDealerReadEvent();
    void SocketDealerErrorEvent(int code);
    void StartConnectSecond(const char* host);
    void SendNotify();

private:
    struct Link
    {
        CIdsDoubleSocket* pair;
        CFrameReader* reader;
        CIdsPacket* slot;
        TypeConnect type;
        const char* sendError;
    };
    Link link(TypeConnect connection);
    void SenDataToSocket(TypeConnect connection);
    void outPacket(TypeConnect connection, const CIdsPacket& packet);
    void connectEvent(TypeConnect connection);
    void disconnectEvent(TypeConnect connection);
    void readEvent(TypeConnect connection);
    void ReadData(TypeConnect connection);
    // After a framing error: drop what was buffered and reopen that
    // connection alone; it logs in again once it is up.
    void reopen(TypeConnect connection);

    CIdsDoubleSocket m_data;
    CIdsDoubleSocket m_dealer;
    IConnectionOwner* m_owner;
    CIdsPacket m_dataSlot;
    CIdsPacket m_dealerSlot;
    CFrameReader m_dataStream;
    CFrameReader m_dealerStream;
    // Frames of both connections in arrival order, shared with the events
    // that tell the session to take them.
    std::shared_ptr<CFrameInbox> m_inbox = std::make_shared<CFrameInbox>();
    int m_connectMode = 2;
    bool m_statusTexts = true;
    QTimer* m_keepAlive = nullptr;
};
