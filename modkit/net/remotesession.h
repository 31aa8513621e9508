// The connection of one client to one of several servers, optionally through
// an HTTP proxy tunnel.
#pragma once

#include "modkit/net/fxsocket.h"
#include "modkit/net/ipshuffler.h"

#include <QMutex>
#include <QRecursiveMutex>

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

class CModule;
struct mwiProxyState;

namespace fx_common {

struct ProxySettings
{
    RemoteAddress proxy;
    std::string user;
    std::string password;
    bool enabled = false;
};
typedef std::shared_ptr<const ProxySettings> ProxySettingsPtr;

// Hands the proxy settings in force to the connecting (worker) thread. The
// settings are an immutable snapshot taken on the GUI thread: the library
// refreshes every connector of the module when it gets its main-window
// handle, when a worker starts and whenever clients are started again (which
// is what a module does when the main window announces changed settings);
// the worker never calls into the main window itself.
class ProxyConnector
{
public:
    explicit ProxyConnector(CModule* module);
    virtual ~ProxyConnector();
    ProxyConnector(const ProxyConnector&) = delete;
    ProxyConnector& operator=(const ProxyConnector&) = delete;

    // Any thread: the snapshot in force (never null).
    virtual ProxySettingsPtr getSettings() const;

    void setMainWindowHandle(void* handle);
    void* mainWindowHandle() const;
    // Any thread: replaces the snapshot; null means no proxy.
    void setSettings(const ProxySettingsPtr& settings);
    // GUI thread: asks the main window and takes its answer as the new
    // snapshot; without a handle it looks the main window up through the
    // module first. Without main window or callback the proxy is off.
    void updateFromMainWindow();
    // Refreshes every connector of this module; does nothing off the GUI
    // thread, where asking the main window is not allowed.
    static void refreshAll();
    // Decodes a proxy record as the main window answers it (Base64 login and password).
    static ProxySettingsPtr settingsFromRecord(const ::mwiProxyState& record);

protected:
    CModule* m_module;
    mutable QMutex m_lock;
    void* m_mainWindow;
    ProxySettingsPtr m_settings;
};

class FxClientProxySocket : public FxClientSocket
{
public:
    FxClientProxySocket(const ProxyConnector& connector, AddressFamily family, Type type, Protocol protocol,
                        bool nonBlocking);
    ~FxClientProxySocket() override = default;

    void connect(const RemoteAddress& target) override;
    void sendConnectString();
    // The request sendConnectString writes (empty when no proxy is in use).
    std::string connectString() const;
    bool isUsingProxy() const { return m_settings && m_settings->enabled; }

private:
    ProxySettingsPtr m_settings;
    RemoteAddress m_target;
    const ProxyConnector& m_connector;
};

class RemoteSession
{
public:
    typedef std::vector<RemoteAddress> AddressList;

    explicit RemoteSession(const ProxyConnector& connector);
    virtual ~RemoteSession();
    RemoteSession(const RemoteSession&) = delete;
    RemoteSession& operator=(const RemoteSession&) = delete;

    void setRandomSource(const std::shared_ptr<RandomSource>& source);

    void addServer(const RemoteAddress& address);
    void addServers(const AddressList& addresses);
    void clearServers();
    void setServers(const AddressList& addresses);

    void connect();
    void connectToServer(const RemoteAddress& address);
    RemoteAddress nextAddress();
    IpShuffler& findNextServer();
    RemoteAddress getCurrentServer();
    // The address the last connection attempt went to; unlike
    // getCurrentServer it moves no cursor, so any thread may show it.
    // Raises when no attempt was made.
    RemoteAddress getDialledServer() const;
    bool isUsingFirstServer() const;
    void returnToFirstServer();
    // Empty when there is no current entry.
    std::string getCurrentIpAdress() const;
    void listIps(std::list<std::string>& out) const;
    virtual void disconnect();
    bool isValid() const;
    bool isUsingProxy() const;
    void sendProxyConnect();
    FxSocket& getSocket() const;
    const std::shared_ptr<FxClientProxySocket>& socket() const { return m_socket; }
    void putSocketToSet(FxSocketSet& set, const FxSelectFlags& flags) const;
    FxSelectFlags getResultForSocket(const FxSocketSet& set) const;

    // When the last connection attempt started: milliseconds on the boot
    // clock (elapsedMs), 0 before the first.
    int64_t lastConnectMs() const { return m_lastConnect; }
    size_t serverCount() const;

private:
    mutable QRecursiveMutex m_lock;
    std::vector<IpShuffler> m_servers;
    int m_position;
    bool m_advanced;
    int64_t m_lastConnect;
    RemoteAddress m_dialled;
    bool m_hasDialled = false;
    std::shared_ptr<FxClientProxySocket> m_socket;
    std::shared_ptr<RandomSource> m_random;
};

} // namespace fx_common
