// Test doubles of the dealing plug-in's surroundings: a session that owns a
// connection pair and records what reaches it, and a host whose sends are
// recorded as the core would see them.
#pragma once

#include "modkit/records/corerecords.h"
#include "modules/dealing/connection/connectionowner.h"
#include "modules/dealing/connection/frameinbox.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/eventemitter.h"
#include "modules/dealing/servers.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>

class CConnectSession;

namespace dealingtest {
struct Received
{
    int connection;
    int type;
    QByteArray body;
};

class CRecordingSession : public QObject, public IConnectionOwner
{
    Q_OBJECT
public:
    CRecordingSession();

    void RepeatAuthorization(TypeConnect connection, bool force) override;
    void DisconnectData() override { calls << "DisconnectData"; }
    void DisconnectDealer() override { calls << "DisconnectDealer"; }
    int GetStateIds() const override { return state; }
    QObject* PacketTarget() override { return this; }

    int state = 0;
    CConnectSession* pair = nullptr;
    QByteArray login = "demo";
    QByteArray password = "x";
    QList<Received> received;
    QStringList calls;

signals:
    void packetReceived(int connection, int type);

protected:
    void customEvent(QEvent* event) override;

private:
    CFrameTaker m_frames;
};

// One message as the core received it; for CORE_EMIT_EVENT a copy of the
// event code and payload bytes.
struct SentRecord
{
    void* target;
    int message;
    FX_WPARAM wparam;
    FX_LPARAM lparam;
    int code = 0;
    QByteArray payload;
    void* receiverObject = nullptr;
};

// A send callback that records every message; the newest instance is current.
class CRecordingSend
{
public:
    CRecordingSend();
    ~CRecordingSend();
    static int Send(void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam);
    static CRecordingSend* Current();
    QList<SentRecord> sent;
    QList<SentRecord> Of(int message) const;

private:
    CRecordingSend* m_previous;
};

// IDealingHost whose core is a CRecordingSend.
class CRecordingHost : public IDealingHost
{
public:
    CRecordingHost();
    ~CRecordingHost() override;

    void GetProxyData(mwiProxyState& state) override;
    void SendStateStr(const QString& text) override { statusTexts << text; }
    FX_MESSAGE_CALLBACK SendCallback() const override { return withCallback ? &CRecordingSend::Send : nullptr; }
    void* QuoteInterface() const override { return quoteInterface; }
    void* ComponentInterface() const override { return componentInterface; }
    QString ReadDescSymbol(const QString& name) override { return "Description of " + name; }
    int EmitEventOrder(void* session, fxdOrder* record, int code) override;
    int EmitEventPosition(void* session, fxdPosition* record, int code) override;
    AddressServer* GetAddressForName(const char*, int) override { return withAddress ? &address : nullptr; }
    AddressServer* VirtualServers() override { return withVirtual ? &virtualAddress : nullptr; }
    void* MainWindowInterface() const override { return mainWindow; }
    void* CoreInterface() const override { return coreHandle; }
    QString Text(const char*, const char* englishDefault) const override { return QString::fromUtf8(englishDefault); }
    int LanguageKind() const override { return 0; }
    int LanguageCode() const override { return 2; }
    int Mode() const override { return mode; }
    // The set the sessions get: the fake dealer's two ports on 127.0.0.1.
    void SetServers(quint16 dataPort, quint16 dealerPort);

    CRecordingSend core;
    AddressServer address;
    bool withAddress = true;
    AddressServer virtualAddress;
    bool withVirtual = false;
    void* mainWindow = reinterpret_cast<void*>(0x6000);
    void* coreHandle = reinterpret_cast<void*>(0x3000);
    int mode = 0;
    CDealingEmitter emitter;
    bool withCallback = true;
    void* quoteInterface = reinterpret_cast<void*>(0x4000);
    void* componentInterface = reinterpret_cast<void*>(0x5000);
    mwiProxyState proxy{};
    int proxyRequests = 0;
    QStringList statusTexts;
};
} // namespace dealingtest
