/*
 * Connects one client to a server picked from a list, directly or through an HTTP proxy, and moves
 * on to other addresses and servers as attempts use them up. RemoteSession::connect gets an
 * address from nextAddress, which asks the current IpShuffler and then the next one, and passes it
 * to connectToServer and the socket. The socket takes a settings snapshot from its ProxyConnector
 * at each connect and dials the proxy instead when one is enabled; sendProxyConnect must then
 * follow once the connection stands. ProxyConnector fills these snapshots on the GUI thread, and
 * worker threads only read them.
 */
#include "modkit/net/remotesession.h"

#include "modkit/net/nettimings.h"

#include "modkit/text/base64.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/corerecords.h"
#include "modkit/module/interfacekey.h"
#include "modkit/module/module.h"
#include "modkit/records/interfacenames.h"

#include <boost/format.hpp>

#include <QCoreApplication>
#include <QMutexLocker>
#include <QThread>

#include <algorithm>

#include <cstdlib>
#include <cstring>
#include <ctime>

namespace fx_common {

// ---- ProxyConnector

namespace {
// The live connectors of this module (each module links its own copy).
QMutex g_connectorsMutex;
// Callers hold g_connectorsMutex for as long as they touch the list.
std::vector<ProxyConnector*>& connectors()
{
    static std::vector<ProxyConnector*> list;
    return list;
}

// A process without a Qt application object counts as being on the GUI thread.
bool onGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}
} // namespace

ProxyConnector::ProxyConnector(CModule* module)
    : m_module(module), m_mainWindow(nullptr), m_settings(std::make_shared<ProxySettings>())
{
    {
        // Released before the listener is added: refreshAll locks the same mutex, which is not
        // recursive.
        QMutexLocker lock(&g_connectorsMutex);
        connectors().push_back(this);
    }
    // A module that never refreshes its connectors itself still follows the
    // proxy the user sets.
    CModule::AddSettingsListener(&ProxyConnector::refreshAll);
}

ProxyConnector::~ProxyConnector()
{
    QMutexLocker lock(&g_connectorsMutex);
    auto& list = connectors();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void ProxyConnector::refreshAll()
{
    if (!onGuiThread())
        return;
    // Works on a copy so that the mutex is free while the main window is asked; a connector
    // created during such a call can still register itself.
    std::vector<ProxyConnector*> list;
    {
        QMutexLocker lock(&g_connectorsMutex);
        list = connectors();
    }
    // Connectors are made and destroyed on the GUI thread, so none goes away
    // during this walk.
    // A connector without a module to ask keeps what its owner set.
    for (ProxyConnector* connector : list)
        if (connector->m_module && connector->m_module->SendCallback())
            connector->updateFromMainWindow();
}

// The caller shares ownership, so a snapshot in use stays readable and unchanged after setSettings
// has put another in its place.
ProxySettingsPtr ProxyConnector::getSettings() const
{
    QMutexLocker lock(&m_lock);
    return m_settings ? m_settings : std::make_shared<ProxySettings>();
}

void ProxyConnector::setMainWindowHandle(void* handle)
{
    {
        // The lock must end before updateFromMainWindow, which takes the same non-recursive mutex
        // again through mainWindowHandle and setSettings.
        QMutexLocker lock(&m_lock);
        m_mainWindow = handle;
    }
    if (onGuiThread() && m_module && m_module->SendCallback())
        updateFromMainWindow();
}

void* ProxyConnector::mainWindowHandle() const
{
    QMutexLocker lock(&m_lock);
    return m_mainWindow;
}

void ProxyConnector::setSettings(const ProxySettingsPtr& settings)
{
    QMutexLocker lock(&m_lock);
    m_settings = settings ? settings : std::make_shared<ProxySettings>();
}

namespace {
// A fixed-width text field, read up to its first NUL or its width.
std::string fieldText(const char* field, size_t width)
{
    size_t n = 0;
    while (n < width && field[n])
        ++n;
    return std::string(field, n);
}

std::string decodeField(const char* field, size_t width)
{
    const std::string text = fieldText(field, width);
    // Room for three bytes per full group of four characters, plus three for an incomplete last
    // group: 10 characters give 10 / 4 * 3 + 3 = 9 bytes, while they can decode to 7 at most.
    std::vector<char> out(text.size() / 4 * 3 + 3, 0);
    const int n = base64_decode(text.c_str(), out.data(), unsigned(out.size()));
    // Text that cannot be decoded is treated like an empty field, so the proxy is then used
    // without that login or password.
    if (n <= 0)
        return std::string();
    return std::string(out.data(), size_t(n));
}
} // namespace

ProxySettingsPtr ProxyConnector::settingsFromRecord(const mwiProxyState& record)
{
    auto settings = std::make_shared<ProxySettings>();
    if (record.enabled == 0)
        return settings;
    // The record's text fields need not end in a NUL when they are full, so each is read with its
    // width as the limit.
    const std::string server = fieldText(record.server, sizeof(record.server));
    settings->proxy = RemoteAddress(server.c_str(), unsigned(record.port));
    settings->user = decodeField(record.login, sizeof(record.login));
    settings->password = decodeField(record.password, sizeof(record.password));
    settings->enabled = true;
    return settings;
}

void ProxyConnector::updateFromMainWindow()
{
    void* handle = mainWindowHandle();
    if (!handle && m_module && m_module->SendCallback()) {
        handle = fx::FindInterface(m_module->SendCallback(), m_module->CoreHandle(), iface::MainWindow,
                                   iface::OwnerTolmar, "");
        if (handle) {
            // The handle found is kept, so later refreshes skip the lookup.
            QMutexLocker lock(&m_lock);
            m_mainWindow = handle;
        }
    }
    mwiProxyState record;
    // Zeroed so that a request nobody answers reads as enabled == 0 and switches the proxy off.
    // The record lives on this stack frame, so its address is good only during the callback.
    std::memset(&record, 0, sizeof(record));
    if (handle && m_module && m_module->SendCallback())
        m_module->SendCallback()(handle, MWI_GET_PROXY_STATE, FX_WPARAM(&record), 0);
    setSettings(settingsFromRecord(record));
}

// ---- FxClientProxySocket

FxClientProxySocket::FxClientProxySocket(const ProxyConnector& connector, AddressFamily family, Type type,
                                         Protocol protocol, bool nonBlocking)
    : FxClientSocket(family, type, protocol, nonBlocking), m_connector(connector)
{
}

// Fixes the settings for the whole attempt: connectString and isUsingProxy read this snapshot, so
// a change made by the user between dialling the proxy and asking it for the tunnel cannot mix two
// configurations.
void FxClientProxySocket::connect(const RemoteAddress& target)
{
    m_settings = m_connector.getSettings();
    if (m_settings && m_settings->enabled) {
        // The proxy gets the TCP connection, so the real target is kept for the CONNECT request.
        // It is normally an address already resolved by IpShuffler; a name whose lookup failed
        // arrives here as the name and is left to the proxy.
        m_target = target;
        FxClientSocket::connect(m_settings->proxy);
    } else {
        FxClientSocket::connect(target);
    }
}

// For host h and port 443 the request starts with "CONNECT h:443 HTTP/1.0", and an empty line ends
// it. The authorization line is added only when a user is set; a password without a user is not
// sent.
std::string FxClientProxySocket::connectString() const
{
    if (!isUsingProxy())
        return std::string();
    const std::string host = m_target.hostAscii();
    const int port = int(m_target.port());
    if (m_settings->user.empty())
        return (boost::format("CONNECT %s:%d HTTP/1.0\r\n\r\n") % host % port).str();
    const std::string credentials = m_settings->user + ":" + m_settings->password;
    char* encoded = nullptr;
    if (base64_encode(credentials.data(), unsigned(credentials.size()), &encoded) < 0 || !encoded)
        throw FxSocketException("write()");
    // Copied at once so that the encoder's buffer, which belongs to this method, can be released
    // before the request is formatted.
    const std::string basic(encoded);
    std::free(encoded);
    return (boost::format("CONNECT %s:%d HTTP/1.0\r\nProxy-Authorization: Basic %s\r\n\r\n") % host % port % basic)
        .str();
}

void FxClientProxySocket::sendConnectString()
{
    if (!isUsingProxy())
        return;
    const std::string request = connectString();
    write(request.data(), unsigned(request.size()));
}

// ---- RemoteSession

RemoteSession::RemoteSession(const ProxyConnector& connector)
    : m_position(0), m_advanced(false), m_lastConnect(0),
      m_socket(std::make_shared<FxClientProxySocket>(connector, FxSocket::FamilyInet, FxSocket::TypeStream,
                                                     FxSocket::ProtocolTcp, true)),
      m_random(RandomSource::global())
{
}

RemoteSession::~RemoteSession() = default;

void RemoteSession::setRandomSource(const std::shared_ptr<RandomSource>& source)
{
    QMutexLocker lock(&m_lock);
    // The chosen source is stored as well as handed on, because addServer gives it to servers
    // added later.
    m_random = source ? source : RandomSource::global();
    for (IpShuffler& server : m_servers)
        server.setRandomSource(m_random);
}

void RemoteSession::addServer(const RemoteAddress& address)
{
    QMutexLocker lock(&m_lock);
    m_servers.push_back(IpShuffler(address));
    m_servers.back().setRandomSource(m_random);
    // Every addition sends the cursor back to the first server, and the cleared flag makes the
    // next findNextServer stay there instead of stepping past it.
    m_position = 0;
    m_advanced = false;
}

void RemoteSession::addServers(const AddressList& addresses)
{
    for (const RemoteAddress& address : addresses)
        addServer(address);
}

void RemoteSession::clearServers()
{
    m_servers.clear();
}

void RemoteSession::setServers(const AddressList& addresses)
{
    // The recursive lock is held across both steps, so other threads that lock see either the old
    // list or the full new one, although addServer locks again for each address.
    QMutexLocker lock(&m_lock);
    clearServers();
    addServers(addresses);
}

size_t RemoteSession::serverCount() const
{
    QMutexLocker lock(&m_lock);
    return m_servers.size();
}

void RemoteSession::connect()
{
    // Stamped before anything can fail, so a failed attempt counts as the last one too.
    m_lastConnect = elapsedMs();
    RemoteAddress address;
    try {
        address = nextAddress();
    } catch (const RemoteSessionException&) {
        // Both servers asked had used up their lists, which tries nothing:
        // the lists are rebuilt by the next request. Failing here would make
        // a client that reconnects after every job (the chart news) sit out
        // the whole retry delay every fourth connection with healthy servers.
        if (serverCount() == 0)
            throw;
        address = nextAddress();
    }
    connectToServer(address);
}

void RemoteSession::connectToServer(const RemoteAddress& address)
{
    // One socket object serves all attempts, so the previous connection has to be closed first.
    // disconnect is virtual, so a derived class's version runs here and after a failure.
    disconnect();
    {
        QMutexLocker lock(&m_lock);
        // Recorded before dialling, so getDialledServer also reports an attempt that failed. With
        // a proxy it is still the target, not the proxy.
        m_dialled = address;
        m_hasDialled = true;
    }
    try {
        m_socket->connect(address);
    } catch (const FxSocketException&) {
        disconnect();
        throw RemoteSessionException("connectToServer");
    }
}

// After a list change three servers come in the order 0, 1, 2, 0, and a single server is returned
// every time. The caller holds m_lock, as nextAddress does, and the reference is good only until
// the server list changes.
IpShuffler& RemoteSession::findNextServer()
{
    if (m_servers.empty())
        throw RemoteSessionException("findNextNotEmptyServer");
    if (m_position < 0)
        m_position = 0;
    if (m_position >= int(m_servers.size()) - 1)
        m_position = 0;
    else if (m_advanced)
        ++m_position;
    m_advanced = true;
    return m_servers[size_t(m_position)];
}

// Asks at most two servers. Take A and B with one address each: call 1 returns A's; on call 2 A is
// used up, the cursor stays and A is resolved again; on call 3 A is used up and B answers. Call 4
// wraps to A, finds both used up and throws, but both lists are now cleared, so the repeat in
// connect succeeds.
RemoteAddress RemoteSession::nextAddress()
{
    QMutexLocker lock(&m_lock);
    if (m_servers.empty())
        throw RemoteSessionException("nextAddress@1");
    // A cursor on the last server wraps to server 0 before the request, which is what
    // returnToFirstServer relies on.
    if (m_position >= int(m_servers.size()) - 1)
        findNextServer();
    try {
        return m_servers[size_t(m_position)].getNextAddress();
    } catch (const IpShufflerException&) {
        // This server has no address left: the next server is tried below.
    }
    IpShuffler& next = findNextServer();
    try {
        return next.getNextAddress();
    } catch (const IpShufflerException&) {
        throw RemoteSessionException("nextAddress@2");
    }
}

RemoteAddress RemoteSession::getCurrentServer()
{
    QMutexLocker lock(&m_lock);
    if (m_servers.empty())
        throw RemoteSessionException("getCurrentSerever()");
    if (m_position >= int(m_servers.size()) - 1) {
        m_position = 0;
        m_advanced = false;
    }
    try {
        // Starts no lookup: a server whose list is not built yet, or has run out, makes this
        // throw.
        return m_servers[size_t(m_position)].getCurrentServer();
    } catch (const IpShufflerException&) {
        throw RemoteSessionException("getCurrentSerever()");
    }
}

RemoteAddress RemoteSession::getDialledServer() const
{
    QMutexLocker lock(&m_lock);
    if (!m_hasDialled)
        throw RemoteSessionException("getDialledServer()");
    return m_dialled;
}

// With several servers this stays false after returnToFirstServer until the next address is
// requested.
bool RemoteSession::isUsingFirstServer() const
{
    QMutexLocker lock(&m_lock);
    return m_servers.empty() || m_position == 0;
}

// Leaves the open connection alone and only parks the cursor on the last server: with three
// servers it becomes 2, and the next nextAddress wraps it to 0. Server 0 then goes on with its own
// address list where it had stopped.
void RemoteSession::returnToFirstServer()
{
    QMutexLocker lock(&m_lock);
    if (!m_servers.empty())
        m_position = int(m_servers.size()) - 1;
}

std::string RemoteSession::getCurrentIpAdress() const
{
    QMutexLocker lock(&m_lock);
    if (m_servers.empty() || m_position < 0 || m_position >= int(m_servers.size()))
        return std::string();
    try {
        return m_servers[size_t(m_position)].getCurrentIpAdress();
    } catch (const IpShufflerException&) {
        return std::string();
    }
}

void RemoteSession::listIps(std::list<std::string>& out) const
{
    QMutexLocker lock(&m_lock);
    if (m_servers.empty() || m_position >= int(m_servers.size()) - 1 || m_position < 0)
        return;
    m_servers[size_t(m_position)].listIps(out);
}

void RemoteSession::disconnect()
{
    m_socket->disconnect();
}

bool RemoteSession::isValid() const
{
    return m_socket->isOpen();
}

bool RemoteSession::isUsingProxy() const
{
    return m_socket->isUsingProxy();
}

// Has to come after the connection is up and before any other data, because the proxy expects the
// CONNECT request first. Without a proxy it writes nothing.
void RemoteSession::sendProxyConnect()
{
    m_socket->sendConnectString();
}

// The socket object is created once in the constructor and never replaced, so the reference stays
// good across reconnects, for as long as the session or another owner holds the socket.
FxSocket& RemoteSession::getSocket() const
{
    return *m_socket;
}

void RemoteSession::putSocketToSet(FxSocketSet& set, const FxSelectFlags& flags) const
{
    m_socket->putSelfToSet(set, flags);
}

FxSelectFlags RemoteSession::getResultForSocket(const FxSocketSet& set) const
{
    return m_socket->getResultForSocket(set);
}

} // namespace fx_common
