// Server addresses: resolution through an injected resolver, grouping by
// co-location, the order of hand-out and the rotation over servers.
#include "modules/quotes/transport/ipshuffler.h"
#include "modules/quotes/transport/quoteexceptions.h"
#include "modules/quotes/transport/remotesession.h"

#include <QtTest>

#include <arpa/inet.h>

using namespace quotes;

namespace {
// Drives IpShuffler and RemoteSession without touching real name lookup. g_hosts is the name table
// a case fills, and fakeResolve answers from it while counting each request in g_lookups. A case
// sets a server, then initializes it or starts an enumeration, and only then reads addresses or
// asks for the next one. The session cases go one level up, where a used-up address list leads on
// to the next server, and also check the proxy and the connection states.
QMap<QString, QStringList> g_hosts;
QMap<QString, int> g_lookups;

// An unlisted host gives an empty vector, because value() returns an empty list without adding an
// entry; the unresolvable-name case depends on this.
std::vector<in_addr_t> fakeResolve(const QString& host)
{
    // The index operator creates the counter at zero on the first request, so the map's size is
    // the number of different names asked for.
    ++g_lookups[host];
    std::vector<in_addr_t> out;
    for (const QString& text : g_hosts.value(host))
        out.push_back(inet_addr(text.toLatin1().constData()));
    return out;
}

QString group(const QString& address)
{
    return address.section('.', 0, 2);
}

// Opens the session's address choice to the test.
class SteppedSession : public RemoteSession
{
public:
    using RemoteSession::nextAddress;
    using RemoteSession::startAddressEnumeration;
};
} // namespace

class TestIpShuffler : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function, so the lookup counts start from zero and no
    // host entry carries over from an earlier case.
    void init()
    {
        g_hosts.clear();
        g_lookups.clear();
        IpShuffler::setResolver(&fakeResolve);
    }

    // The resolver is set through a static call and would outlive the case's own objects, so it is
    // taken out again after each test function.
    void cleanup() { IpShuffler::setResolver(nullptr); }

    void dottedAddressIsNeverResolved()
    {
        IpShuffler server;
        server.setServer(RemoteAddress("10.0.0.7", 2020));
        server.initialize();
        QCOMPARE(g_lookups.size(), 0);
        QCOMPARE(server.getCurrentIpAdress(), QStringLiteral("10.0.0.7"));
        QString list;
        server.listIpsToString(list);
        // Each address in the list ends with a line feed, the last one too, which is why the split
        // in the co-location case skips empty parts.
        QCOMPARE(list, QStringLiteral("10.0.0.7\n"));
    }

    void unresolvableNameIsItsOwnAddress()
    {
        IpShuffler server;
        server.setServer(RemoteAddress("nowhere.invalid", 2020));
        server.initialize();
        const RemoteAddress only = server.startAddressEnumeration();
        QCOMPARE(only.host(), QStringLiteral("nowhere.invalid"));
        // When a lookup yields nothing, the host name itself is handed out, and isUnresolved()
        // lets the caller tell it from a real address.
        QVERIFY(only.isUnresolved());
    }

    void coLocatedAddressesAlternate()
    {
        // Two addresses in one network and one in another: whatever the
        // shuffle and the rotation, the lone address sits between the two
        // others in the cyclic order, never beside its own kind.
        g_hosts["quotes"] = QStringList{"10.1.2.3", "10.1.2.4", "10.9.9.9"};
        QSet<QString> firsts;
        for (unsigned seed = 0; seed < 40; ++seed) {
            IpShuffler server;
            // A fixed seed per round makes the shuffle repeatable, so the set of first addresses
            // gathered over seeds 0 to 39 does not vary between runs.
            server.seed(seed);
            server.setServer(RemoteAddress("quotes", 2020));
            server.initialize();
            QString text;
            server.listIpsToString(text);
            const QStringList all = text.split('\n', Qt::SkipEmptyParts);
            QCOMPARE(all.size(), 3);
            QVERIFY(all.contains("10.1.2.3") && all.contains("10.1.2.4") && all.contains("10.9.9.9"));
            int sameNeighbours = 0;
            for (int i = 0; i < 3; ++i)
                sameNeighbours += group(all[i]) == group(all[(i + 1) % 3]) ? 1 : 0;
            QVERIFY2(sameNeighbours == 1, qPrintable(all.join(',')));
            firsts.insert(all.first());
        }
        // The rotation spreads the first attempt over all addresses.
        QCOMPARE(firsts.size(), 3);
    }

    void groupsKeepFirstAppearance()
    {
        std::vector<RemoteAddress> list = {RemoteAddress("10.0.0.1", 1), RemoteAddress("10.0.1.1", 1),
                                           RemoteAddress("10.0.0.2", 1), RemoteAddress("10.0.2.1", 1),
                                           RemoteAddress("10.0.1.2", 1)};
        std::vector<std::vector<RemoteAddress>> groups;
        IpShuffler::splitListByColocations(groups, list);
        // The five addresses fall into 10.0.0 with .1 and .2, 10.0.1 with .1 and .2, and 10.0.2
        // with .1. A later member joins its existing group and does not move it.
        QCOMPARE(int(groups.size()), 3);
        QCOMPARE(int(groups[0].size()), 2);
        QCOMPARE(groups[1][0].host(), QStringLiteral("10.0.1.1"));
        QCOMPARE(groups[2][0].host(), QStringLiteral("10.0.2.1"));
    }

    void oneAddressIsUsedUpAfterOneHandOut()
    {
        IpShuffler server;
        server.setServer(RemoteAddress("127.0.0.1", 2020));
        // Asking before an enumeration has started is a different error from reaching the end of
        // the list, which throws CIpBottomList.
        QVERIFY_EXCEPTION_THROWN(server.getNextAddress(), IpShufflerException);
        // Starting resolves the server by itself, with no initialize() call, and does not use up
        // the first address: the next call still hands it out.
        server.startAddressEnumeration();
        QCOMPARE(server.getNextAddress().host(), QStringLiteral("127.0.0.1"));
        QVERIFY_EXCEPTION_THROWN(server.getNextAddress(), CIpBottomList);
        // The end of the list is lasting: each further request throws until a new enumeration
        // starts.
        QVERIFY_EXCEPTION_THROWN(server.getNextAddress(), CIpBottomList);
        server.startAddressEnumeration();
        QCOMPARE(server.getNextAddress().host(), QStringLiteral("127.0.0.1"));
    }

    void unresolvedServerRefusesReads()
    {
        IpShuffler server;
        QVERIFY_EXCEPTION_THROWN(server.initialize(), IpShufflerException);
        server.setServer(RemoteAddress("127.0.0.1", 1));
        // setServer() only records the server. Even a dotted address, which needs no lookup,
        // cannot be read before initialization.
        QVERIFY_EXCEPTION_THROWN(server.getCurrentServer(), IpShufflerException);
        QVERIFY_EXCEPTION_THROWN(server.getCurrentIpAdress(), IpShufflerException);
        QString text;
        QVERIFY_EXCEPTION_THROWN(server.listIpsToString(text), IpShufflerException);
    }

    void rotationOverServers()
    {
        g_hosts["a.example"] = QStringList{"10.0.0.1", "10.0.0.2"};
        g_hosts["b.example"] = QStringList{"10.5.0.1", "10.5.0.2"};
        SteppedSession session;
        session.addRemoteServer(RemoteAddress("a.example", 2020));
        session.addRemoteServer(RemoteAddress("b.example", 2021));
        // With two addresses per server the seven calls give a1, a1, a2, b1, b1, b2, then an
        // address of the first server again. The first address of a server comes twice, once from
        // the start of its enumeration and once from the following step.
        const QString a1 = session.startAddressEnumeration().host();
        const QString a1again = session.nextAddress().host();
        const QString a2 = session.nextAddress().host();
        const RemoteAddress b1 = session.nextAddress();
        const QString b1again = session.nextAddress().host();
        const QString b2 = session.nextAddress().host();
        const QString aAgain = session.nextAddress().host();
        QCOMPARE(a1again, a1);
        QVERIFY(g_hosts["a.example"].contains(a1) && g_hosts["a.example"].contains(a2) && a1 != a2);
        QVERIFY(g_hosts["b.example"].contains(b1.host()));
        // The port comes from the server entry and changes together with the host, 2020 for the
        // first server and 2021 for the second.
        QCOMPARE(b1.port(), 2021u);
        QCOMPARE(b1again, b1.host());
        QVERIFY(g_hosts["b.example"].contains(b2) && b2 != b1.host());
        QVERIFY(g_hosts["a.example"].contains(aAgain));
        // Each return to a server resolves it anew.
        QCOMPARE(g_lookups["a.example"], 2);
        QCOMPARE(g_lookups["b.example"], 1);
        // The seventh call has wrapped round from the last server to the first.
        QVERIFY(session.isUsingFirstServer());
    }

    void proxyAddressDoesNotRotate()
    {
        g_hosts["a.example"] = QStringList{"10.0.0.1", "10.0.0.2"};
        SteppedSession session;
        session.addRemoteServer(RemoteAddress("a.example", 2020));
        session.setProxy(RemoteAddress("192.168.7.7", 3128), QString(), QString());
        // Five requests are more than the server's two addresses and more than the single hand-out
        // a lone address gets from IpShuffler, yet the proxy's address comes back each time.
        for (int i = 0; i < 5; ++i)
            QCOMPARE((i == 0 ? session.startAddressEnumeration() : session.nextAddress()).host(),
                     QStringLiteral("192.168.7.7"));
    }

    void sessionWithoutServers()
    {
        SteppedSession session;
        QVERIFY_EXCEPTION_THROWN(session.startAddressEnumeration(), RemoteSessionException);
        QVERIFY_EXCEPTION_THROWN(session.nextAddress(), RemoteSessionException);
        // Choosing an address throws when there are no servers, but the plain getters answer with
        // an empty string and port 0.
        QCOMPARE(session.getCurrentIpAdress(), QString());
        QCOMPARE(session.getCurrentPort(), 0u);
    }

    void requestsChangeOnlyTheirStates()
    {
        RemoteSession session;
        // A stop request ends in Stopped both on a new session and after a start that was only
        // requested. From Deactivated the same call gives StopRequested instead.
        session.prepareStopConnection();
        QCOMPARE(session.state(), RemoteSession::Stopped);
        session.prepareStartConnection();
        QCOMPARE(session.state(), RemoteSession::StartRequested);
        session.prepareStopConnection();
        QCOMPARE(session.state(), RemoteSession::Stopped);
        QVERIFY(!session.setProxy(RemoteAddress("127.0.0.1", 3128), "user", ""));
        QVERIFY(!session.setNoProxy());
        QVERIFY(!session.setNoProxy());
        session.deactivate();
        QCOMPARE(session.state(), RemoteSession::Deactivated);
        session.prepareStopConnection();
        QCOMPARE(session.state(), RemoteSession::StopRequested);
    }
};

QTEST_MAIN(TestIpShuffler)
#include "tst_ipshuffler.moc"
