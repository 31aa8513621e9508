/*
 * Checks how the next server address is picked and how a connection goes out directly or through a
 * proxy, without needing a server that answers. IpShuffler is tested on its own first: its passes
 * over one address, its seeded order and its grouping by network. RemoteSession is then stepped by
 * nextAddress or connect, on top of a ProxyConnector that holds the proxy settings and has no
 * module behind it. Failures arrive as FxQuarneException, whose text tells which call gave up and
 * at which point, so the tests compare that text exactly.
 */
#include "modkit/text/base64.h"
#include "modkit/records/corerecords.h"
#include "modkit/net/ipshuffler.h"
#include "modkit/net/remotesession.h"

#include <QtTest>

#include <cstdlib>
#include <cstring>
#include <functional>

using namespace fx_common;

namespace {
// Gives the text of the FxQuarneException thrown by the call, or an empty string if it returned
// normally. Exceptions of other types pass through to the caller.
QString failureOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const FxQuarneException& error) {
        return QString::fromLatin1(error.what());
    }
    return QString();
}

QString hostOf(const RemoteAddress& address)
{
    return address.host();
}

QStringList hosts(const IpShuffler::AddressList& list)
{
    QStringList out;
    for (const RemoteAddress& entry : list)
        out << entry.host();
    return out;
}

// Every entry gets port 5000, so addresses differ by host alone, and the input order is kept.
IpShuffler::AddressList addresses(const QStringList& texts)
{
    IpShuffler::AddressList list;
    for (const QString& text : texts)
        list.push_back(RemoteAddress(text.toLatin1().constData(), 5000));
    return list;
}

QString prefixOf(const QString& host)
{
    return host.section('.', 0, 2);
}

// The settings come back already enabled. User and password are assigned from C strings, so pass
// an empty string for no credentials, not null.
ProxySettingsPtr proxy(const char* host, unsigned port, const char* user, const char* password)
{
    auto settings = std::make_shared<ProxySettings>();
    settings->proxy = RemoteAddress(host, port);
    settings->user = user;
    settings->password = password;
    settings->enabled = true;
    return settings;
}
} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the rows for the slot
// it is named after. Each test builds its own objects, so no state passes from one to the next.
class TestSession : public QObject
{
    Q_OBJECT
private slots:
    void numericServerCycles()
    {
        IpShuffler shuffler(RemoteAddress("10.0.0.1", 2000));
        // No address has been handed out yet, so there is no current server and the call must
        // throw.
        QCOMPARE(failureOf([&] { shuffler.getCurrentServer(); }), QString("getCurrentServer"));
        for (int round = 0; round < 3; ++round) {
            QCOMPARE(hostOf(shuffler.getNextAddress()), QString("10.0.0.1"));
            // The single address is used up, so the second step throws to mark the end of the pass
            // and leaves the list empty. The next round's first step has to build it again.
            QCOMPARE(failureOf([&] { shuffler.getNextAddress(); }), QString("getNextAddres@2"));
            QVERIFY(shuffler.isEmpty());
        }
        shuffler.initialize();
        // Initializing fills the list but hands nothing out, so there is still no current address.
        QCOMPARE(failureOf([&] { shuffler.getCurrentIpAdress(); }), QString("getCurrentIpAdress()"));
        IpShuffler copy(shuffler);
        // The copy takes over the filled list and already stands on its only address: the current
        // server can be read at once, and the next step ends the pass.
        QVERIFY(!copy.isEmpty());
        QCOMPARE(hostOf(copy.getCurrentServer()), QString("10.0.0.1"));
        QCOMPARE(failureOf([&] { copy.getNextAddress(); }), QString("getNextAddres@2"));
        // A new server must empty the old list, or the next step could still hand out 10.0.0.1.
        shuffler.setServer(RemoteAddress("10.9.9.9", 2000));
        QVERIFY(shuffler.isEmpty());
        QCOMPARE(hostOf(shuffler.getNextAddress()), QString("10.9.9.9"));
    }

    // Consecutive entries come from different co-location groups, and the
    // same seed gives the same order.
    void shufflingByColocation_data()
    {
        QTest::addColumn<QStringList>("input");
        QTest::newRow("two groups") << QStringList{"10.0.1.1", "10.0.1.2", "10.0.2.1"};
        QTest::newRow("three groups") << QStringList{"10.0.1.1", "10.0.2.1", "10.0.1.2",
                                                     "10.0.3.1", "10.0.2.2", "10.0.3.2"};
        // With a single group no neighbours can differ, so only the set of addresses and the
        // repeatable order are checked.
        QTest::newRow("one group") << QStringList{"192.168.10.1", "192.168.10.2", "192.168.10.3", "192.168.10.4"};
    }
    void shufflingByColocation()
    {
        QFETCH(QStringList, input);
        QSet<QString> groups;
        for (const QString& host : input)
            groups.insert(prefixOf(host));
        for (uint32_t seed = 0; seed < 40; ++seed) {
            IpShuffler shuffler;
            shuffler.setRandomSource(std::make_shared<RandomSource>(seed));
            IpShuffler::AddressList list = addresses(input);
            shuffler.randomizeServersList(list);
            const QStringList out = hosts(list);
            // Compared as sets because the order depends on the seed; a lost or foreign address
            // shows here.
            QCOMPARE(QSet<QString>(out.begin(), out.end()), QSet<QString>(input.begin(), input.end()));
            if (groups.size() > 1 && groups.size() * 2 == input.size()) {
                // Balanced groups: every neighbour pair (around the ring) differs.
                for (int i = 0; i < out.size(); ++i)
                    QVERIFY2(prefixOf(out[i]) != prefixOf(out[(i + 1) % out.size()]), qPrintable(out.join(',')));
            }
            if (input.size() == 3 && groups.size() == 2) {
                // Interleaved as x, 10.0.2.1, y before rotation.
                const int lone = out.indexOf("10.0.2.1");
                // Rotation may put the lone address anywhere, so the indexes wrap: from index 2
                // the next two are 0 and 1.
                QVERIFY(lone >= 0);
                QCOMPARE(prefixOf(out[(lone + 1) % 3]), QString("10.0.1"));
                QCOMPARE(prefixOf(out[(lone + 2) % 3]), QString("10.0.1"));
            }
            // The repeat needs a new random source with the same seed, since the first one has
            // already been drawn from.
            IpShuffler again;
            again.setRandomSource(std::make_shared<RandomSource>(seed));
            IpShuffler::AddressList second = addresses(input);
            again.randomizeServersList(second);
            QCOMPARE(hosts(second), out);
        }
    }

    void groupsKeepFirstSeenOrder()
    {
        IpShuffler shuffler;
        shuffler.setRandomSource(std::make_shared<RandomSource>(7));
        IpShuffler::GroupList groups;
        // The third address joins the group opened by the first, so four addresses make three
        // groups, and 10.0.2 comes first although 10.0.1 sorts lower.
        shuffler.splitListByColocations(groups, addresses({"10.0.2.1", "10.0.1.1", "10.0.2.2", "10.0.3.1"}));
        QCOMPARE(int(groups.size()), 3);
        auto it = groups.begin();
        QCOMPARE(prefixOf(it->front().host()), QString("10.0.2"));
        QCOMPARE(int(it->size()), 2);
        ++it;
        QCOMPARE(prefixOf(it->front().host()), QString("10.0.1"));
        ++it;
        QCOMPARE(prefixOf(it->front().host()), QString("10.0.3"));
    }

    void sessionWalksServers()
    {
        ProxyConnector connector(nullptr);
        RemoteSession session(connector);
        // An empty server list fails with @1, a finished pass with @2 as below, so the text tells
        // them apart.
        QCOMPARE(failureOf([&] { session.nextAddress(); }), QString("nextAddress@1"));
        session.setServers(addresses({"10.0.0.1", "10.0.0.2"}));
        QCOMPARE(failureOf([&] { session.getCurrentServer(); }), QString("getCurrentSerever()"));
        QStringList seen;
        for (int i = 0; i < 9; ++i) {
            // A throw happens before the append, so each turn adds one entry: the host or the
            // failure text.
            const QString failure = failureOf([&] { seen << hostOf(session.nextAddress()); });
            if (!failure.isEmpty())
                seen << failure;
        }
        // The first pass gives the first server twice, then the second, then the first again, and
        // the fifth step throws. The pass after it gives the first server once at its start, so it
        // throws one step sooner, on the ninth.
        QCOMPARE(seen,
                 QStringList({"10.0.0.1", "10.0.0.1", "10.0.0.2", "10.0.0.1", "nextAddress@2", "10.0.0.1", "10.0.0.2",
                              "10.0.0.1", "nextAddress@2"}));
    }

    // A connect never fails because the servers' lists ran out: it starts the
    // next pass at once, so a client that connects anew for every job (and
    // waits the retry delay after a failed connect) is not held up every
    // fourth time. The order of the addresses stays the walk's.
    void connectStartsTheNextPassAtOnce()
    {
        // The socket is non-blocking: whether anything answers shows later,
        // never in connect itself.
        ProxyConnector connector(nullptr);
        RemoteSession session(connector);
        // One loopback address listed twice gives a list of two entries to walk. Nine connects
        // reach past the fifth and ninth steps, where nextAddress would throw.
        session.setServers({RemoteAddress("127.0.0.1", 9), RemoteAddress("127.0.0.1", 9)});
        for (int i = 0; i < 9; ++i) {
            const QString failure = failureOf([&] { session.connect(); });
            QVERIFY2(failure.isEmpty(), qPrintable(QString("connect %1: %2").arg(i + 1).arg(failure)));
            QVERIFY(session.isValid());
            session.disconnect();
        }
    }

    void singleServerAlwaysAnswers()
    {
        ProxyConnector connector(nullptr);
        RemoteSession session(connector);
        // With one server the session repeats it on each step, where a bare IpShuffler throws
        // after every address.
        session.addServer(RemoteAddress("10.0.0.5", 7000));
        for (int i = 0; i < 5; ++i)
            QCOMPARE(hostOf(session.nextAddress()), QString("10.0.0.5"));
        std::list<std::string> ips;
        session.listIps(ips);
        QVERIFY(ips.empty());
        QVERIFY(session.isUsingFirstServer());
    }

    void returnToFirstServer()
    {
        ProxyConnector connector(nullptr);
        RemoteSession session(connector);
        session.setServers(addresses({"10.0.0.1", "10.0.0.2", "10.0.0.3"}));
        session.nextAddress();
        session.nextAddress();
        QCOMPARE(hostOf(session.nextAddress()), QString("10.0.0.2"));
        QVERIFY(!session.isUsingFirstServer());
        session.returnToFirstServer();
        // The return takes effect only when an address is next asked for; until then the session
        // still reports the server it was on.
        QVERIFY(!session.isUsingFirstServer());
        QCOMPARE(hostOf(session.nextAddress()), QString("10.0.0.1"));
        QVERIFY(session.isUsingFirstServer());
        // On the last server, asking for the current server goes back to the first.
        session.returnToFirstServer();
        QCOMPARE(hostOf(session.getCurrentServer()), QString("10.0.0.1"));
        QVERIFY(session.isUsingFirstServer());
    }

    void connectString_data()
    {
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QByteArray>("request");
        QTest::newRow("user and password")
            << QByteArray("alice") << QByteArray("s3cret")
            << QByteArray("CONNECT 10.0.0.9:443 HTTP/1.0\r\nProxy-Authorization: Basic YWxpY2U6czNjcmV0\r\n\r\n");
        // The colon is encoded even without a password: YWxpY2U6 is "alice:".
        QTest::newRow("empty password")
            << QByteArray("alice") << QByteArray("")
            << QByteArray("CONNECT 10.0.0.9:443 HTTP/1.0\r\nProxy-Authorization: Basic YWxpY2U6\r\n\r\n");
        // An empty user name leaves out the whole authorization header, even though a password is
        // set.
        QTest::newRow("no user") << QByteArray("") << QByteArray("pw")
                                 << QByteArray("CONNECT 10.0.0.9:443 HTTP/1.0\r\n\r\n");
    }
    void connectString()
    {
        QFETCH(QByteArray, user);
        QFETCH(QByteArray, password);
        QFETCH(QByteArray, request);
        ProxyConnector connector(nullptr);
        connector.setSettings(proxy("127.0.0.1", 1, user.constData(), password.constData()));
        FxClientProxySocket socket(connector, FxSocket::FamilyInet, FxSocket::TypeStream, FxSocket::ProtocolTcp, true);
        QVERIFY(!socket.isUsingProxy());
        socket.connect(RemoteAddress("10.0.0.9", 443));
        QVERIFY(socket.isUsingProxy());
        QCOMPARE(QByteArray::fromStdString(socket.connectString()), request);
    }

    void proxyByHostNameFails()
    {
        ProxyConnector connector(nullptr);
        connector.setSettings(proxy("proxy.example", 3128, "", ""));
        RemoteSession session(connector);
        QVERIFY(!session.isUsingProxy());
        session.addServer(RemoteAddress("10.0.0.9", 443));
        QCOMPARE(failureOf([&] { session.connect(); }), QString("connectToServer"));
        QVERIFY(!session.isValid());
        // The time of the attempt is set even though the connect failed.
        QVERIFY(session.lastConnectMs() != 0);
    }

    void settingsFromMainWindowRecord()
    {
        mwiProxyState record;
        std::memset(&record, 0, sizeof(record));
        ProxySettingsPtr off = ProxyConnector::settingsFromRecord(record);
        QVERIFY(!off->enabled);

        record.enabled = 1;
        std::strcpy(record.server, "127.0.0.1");
        record.port = 3128;
        // Login and password are held in the record as Base64, while server and port are plain.
        std::strcpy(record.login, "YWxpY2U=");
        std::strcpy(record.password, "czNjcmV0");
        ProxySettingsPtr on = ProxyConnector::settingsFromRecord(record);
        QVERIFY(on->enabled);
        QCOMPARE(on->proxy.host(), QString("127.0.0.1"));
        QCOMPARE(on->proxy.port(), 3128u);
        QCOMPARE(QByteArray::fromStdString(on->user), QByteArray("alice"));
        QCOMPARE(QByteArray::fromStdString(on->password), QByteArray("s3cret"));

        // Texts that fill their whole field without a terminator, or are not
        // Base64, give empty credentials and never read or write outside.
        std::memset(record.login, 'A', sizeof(record.login));
        std::strcpy(record.password, "!!!!");
        ProxySettingsPtr odd = ProxyConnector::settingsFromRecord(record);
        QVERIFY(odd->user.empty());
        QVERIFY(odd->password.empty());

        ProxyConnector connector(nullptr);
        // Without a module there is no main window to ask, so the proxy stays disabled.
        connector.updateFromMainWindow();
        QVERIFY(!connector.getSettings()->enabled);
    }
};

QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
