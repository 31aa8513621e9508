// The object behind the quote interface. This is its outline: it keeps the
// online state and answers the quote-interface messages with 0 until the
// clients, their configuration and the quote interface operations arrive.
#pragma once

#include "modkit/records/corerecords.h"
#include "modkit/records/transportconfig.h"

#include <QString>

class CQuoteFeedModule;

class CTransportObject
{
public:
    explicit CTransportObject(CQuoteFeedModule* owner) : m_owner(owner) {}
    virtual ~CTransportObject() = default;

    void startMainWindow() { startWork(); }
    void startWork() { m_working = true; }
    void stopWork()
    {
        m_working = false;
        m_connected = false;
    }
    void Init() {}
    void StartSocketConnect() { m_connected = true; }
    void StopSocketConnect() { m_connected = false; }
    void ReInitConnection(const TransportConfig* config, bool)
    {
        if (config)
            ++m_reinitCount;
    }
    int checkConnectionType() { return 0; }
    void setProxyParams(const mwiProxyState& proxy)
    {
        m_proxy = proxy;
        ++m_proxyChanges;
    }
    const mwiProxyState& proxyParams() const { return m_proxy; }
    int proxyChanges() const { return m_proxyChanges; }
    void changeDesktop(int) {}
    int ReceiveInterfaceMessage(int, FX_WPARAM, FX_LPARAM) { return 0; }

    QString GetLogin() const { return QString(); }
    QString GetPassword() const { return QString(); }
    // The object the module subscribes "DealingEvent" with.
    void* dealingFinder() { return &m_dealingFinder; }

    bool working() const { return m_working; }
    bool connectRequested() const { return m_connected; }
    int reinitCount() const { return m_reinitCount; }

private:
    CQuoteFeedModule* m_owner;
    bool m_working = false;
    bool m_connected = false;
    int m_reinitCount = 0;
    int m_dealingFinder = 0;
    mwiProxyState m_proxy = {};
    int m_proxyChanges = 0;
};
