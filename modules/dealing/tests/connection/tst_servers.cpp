// The server sets from "transport.cfg" and the game-mode record, login
// kinds, proxy credentials and the proxy test of the dealing servers.
#include "modkit/records/corerecords.h"
#include "modkit/records/transportconfig.h"
#include "modkit/testing/loopbackpeer.h"
#include "modkit/text/base64.h"
#include "modules/dealing/servers.h"

#include <QtTest>

#include <cstdlib>
#include <cstring>
#include <memory>

// The functions under test work on records passed to them, so the tests share only the socket
// environment. Most are table tests: a slot ending in _data fills the rows, and the slot of the
// same name without it runs once for each.
class TestServers : public QObject
{
    Q_OBJECT
    SocketTestEnvironment env;

private slots:
    void initTestCase() { env.setUp(); }

    // Every key falls back on its own. With only PortData=8001 in [QFVirtual] the virtual set is
    // 8001 and 1002, and a lone IP changes the first hosts but neither the second ones nor the
    // ports.
    void transportCfg_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("realHost");
        QTest::addColumn<QString>("realSecond");
        QTest::addColumn<int>("dataPort");
        QTest::addColumn<int>("dealerPort");
        QTest::addColumn<int>("virtualData");
        QTest::addColumn<int>("virtualDealer");
        QTest::newRow("no file") << QByteArray() << "127.0.0.1"
                                 << "127.0.0.1" << 1003 << 1004 << 1001 << 1002;
        QTest::newRow("only IP in QFReal") << QByteArray("[QFReal]\nIP=deal.example\n") << "deal.example"
                                           << "127.0.0.1" << 1003 << 1004 << 1001 << 1002;
        QTest::newRow("ports") << QByteArray("[QFReal]\nPortData=7001\nPortDealer=7002\n[QFVirtual]\nPortData=8001\n")
                               << "127.0.0.1"
                               << "127.0.0.1" << 7001 << 7002 << 8001 << 1002;
    }
    void transportCfg()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, realHost);
        QFETCH(QString, realSecond);
        QFETCH(int, dataPort);
        QFETCH(int, dealerPort);
        QFETCH(int, virtualData);
        QFETCH(int, virtualDealer);
        QTemporaryDir dir;
        const QString path = dir.filePath("transport.cfg");
        // An empty text stands for a missing file: nothing is created, and the path leads nowhere.
        if (!file.isEmpty()) {
            // The file object lives only in this block, so its text is flushed and closed before
            // ReadServersAddress() opens the path.
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(file);
        }
        AddressServer real;
        AddressServer virt;
        ReadServersAddress(path, real, virt);
        // The kinds are filled in by the reader: 0 for the real set, 1 for the virtual one.
        QCOMPARE(real.kind, 0);
        QCOMPARE(virt.kind, 1);
        QCOMPARE(QString(real.dataHost), realHost);
        // The one IP of a section serves both the data and the dealer host.
        QCOMPARE(QString(real.dealerHost), realHost);
        QCOMPARE(QString(real.dataHost2), realSecond);
        QCOMPARE(QString(real.dealerHost2), realSecond);
        QCOMPARE(real.dataPort, dataPort);
        QCOMPARE(real.dealerPort, dealerPort);
        // The second ports keep their defaults even in the row that moves the first ones to 7001
        // and 7002.
        QCOMPARE(real.dataPort2, 1003);
        QCOMPARE(real.dealerPort2, 1004);
        QCOMPARE(virt.dataPort, virtualData);
        QCOMPARE(virt.dealerPort, virtualDealer);
        if (!file.isEmpty()) {
            QFile again(path);
            QVERIFY(again.open(QIODevice::ReadOnly));
            // Reading must leave the file as it was, byte for byte, without adding defaults or
            // reordering keys.
            QCOMPARE(again.readAll(), file);
        }
    }

    void gameModeSet()
    {
        auto config = std::make_unique<TransportConfig>();
        // The record is large and plain, so it is put on the heap and zeroed; only the first
        // server of each list is then filled.
        std::memset(config.get(), 0, sizeof(TransportConfig));
        std::strcpy(config->productDealer[0].host, "127.0.0.1");
        config->productDealer[0].port = 1048;
        std::strcpy(config->productData[0].host, "localhost");
        config->productData[0].port = 1049;
        // These two offsets pin the layout of the record. A field added, removed or resized ahead
        // of them moves them and fails the test, even if the names still compile.
        QCOMPARE(int(offsetof(TransportConfig, productDealer)), 7730);
        QCOMPARE(int(offsetof(TransportConfig, productData) + offsetof(TransportServer, port)), 8503);
        AddressServer set;
        // The kind starts at 1 so that the 0 expected below can only come from the function.
        set.kind = 1;
        ReadGameModeServersAddress(*config, set);
        QCOMPARE(set.kind, 0);
        QCOMPARE(QString(set.dealerHost), QString("127.0.0.1"));
        // The game-mode record gives one server for each role here, and it fills both the first
        // and the second address.
        QCOMPARE(QString(set.dealerHost2), QString("127.0.0.1"));
        QCOMPARE(QString(set.dataHost), QString("localhost"));
        QCOMPARE(set.dealerPort, 1048);
        QCOMPARE(set.dealerPort2, 1048);
        QCOMPARE(set.dataPort, 1049);
        QCOMPARE(set.dataPort2, 1049);
    }

    // The rows come in near pairs that show what matters. "07" gives 0 but "071" gives 5, so the
    // third character counts; "L5" gives 0 while "lx1" gives 4, and a login of one character has
    // no kind.
    void loginKinds_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<int>("kind");
        QTest::newRow("wk57") << "wk57" << 7;
        QTest::newRow("MB1") << "MB1" << 3;
        QTest::newRow("DX") << "DX" << 3;
        QTest::newRow("L5") << "L5" << 0;
        QTest::newRow("12") << "12" << 4;
        QTest::newRow("0A1") << "0A1" << 0;
        QTest::newRow("07") << "07" << 0;
        QTest::newRow("071") << "071" << 5;
        QTest::newRow("lx1") << "lx1" << 4;
        QTest::newRow("fb") << "fb" << 6;
        QTest::newRow("cc") << "cc" << 2;
        QTest::newRow("one character") << "9" << 0;
    }
    void loginKinds()
    {
        QFETCH(QString, login);
        QFETCH(int, kind);
        // The function gets the login in capitals, so "wk57" is looked up as "WK57". The temporary
        // strings live until the comparison ends, which keeps the pointer valid.
        QCOMPARE(GetTypelogin(login.toUpper().toLatin1().constData()), kind);
        // A null login is of kind 0, the same answer as for an unknown one.
        QCOMPARE(GetTypelogin(nullptr), 0);
    }

    void proxyCredentialsAreDecodedWithinTheirFields_data()
    {
        QTest::addColumn<QByteArray>("login");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("plain") << QByteArray("user") << QByteArray("user");
        QTest::newRow("longer than the field decodes to nothing") << QByteArray(240, 'u') << QByteArray();
    }
    void proxyCredentialsAreDecodedWithinTheirFields()
    {
        QFETCH(QByteArray, login);
        QFETCH(QByteArray, expected);
        mwiProxyState state;
        std::memset(&state, 0, sizeof(state));
        // Base64 turns every 3 bytes into 4 characters: "user" takes 8, while 240 bytes take 320,
        // more than is copied below.
        const QByteArray encoded = login.toBase64();
        // When the text is cut at 254 characters, strncpy writes no terminator; the zero behind it
        // comes from the memset above.
        std::strncpy(state.login, encoded.constData(), 254);
        std::strcpy(state.password, QByteArray("secret").toBase64().constData());
        // The decoding is done in place, so the same fields hold the plain text afterwards. In the
        // second row the login ends up empty but the password must still be decoded.
        DecodeProxyCredentials(state);
        QCOMPARE(QByteArray(state.login), expected);
        QCOMPARE(QByteArray(state.password), QByteArray("secret"));
    }

    // The result is 0 when the proxy opens the tunnel and 1 when it refuses. In the last row a 200
    // is sent only if the credentials came with the request.
    void proxyTest_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("result");
        // The proxy test dialog sends the login and password as typed; an
        // authenticating proxy opens the tunnel only for those.
        QTest::addColumn<QByteArray>("login");
        QTest::addColumn<QByteArray>("password");
        QTest::newRow("tunnel opened") << QByteArray("HTTP/1.0 200 Connection established\r\n\r\n") << 0
                                       << QByteArray() << QByteArray();
        QTest::newRow("proxy refuses") << QByteArray("HTTP/1.0 403 Forbidden\r\n\r\n") << 1 << QByteArray()
                                       << QByteArray();
        QTest::newRow("authenticating proxy, right credentials")
            << QByteArray("HTTP/1.0 200 Connection established\r\n\r\n") << 0 << QByteArray("trader")
            << QByteArray("s3cret");
    }
    void proxyTest()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, result);
        QFETCH(QByteArray, login);
        QFETCH(QByteArray, password);
        LoopbackServer proxy;
        QVERIFY(proxy.listen());
        // Basic authentication joins login and password with a colon and encodes the whole, here
        // "trader:s3cret". Without a login nothing is demanded.
        const QByteArray wanted =
            login.isEmpty() ? QByteArray() : "Proxy-Authorization: Basic " + (login + ':' + password).toBase64();
        // The test makes one connection for each server, and the handler is set up anew for each.
        // Its captures are copies, so the socket handlers do not depend on these locals.
        proxy.onPeer = [answer, wanted](QTcpSocket* peer) {
            // Each connection gathers its own request, because one request may arrive in several
            // reads. The shared pointer keeps the buffer alive as long as the handler.
            auto seen = std::make_shared<QByteArray>();
            QObject::connect(peer, &QTcpSocket::readyRead, peer, [peer, seen, answer, wanted] {
                *seen += peer->readAll();
                // An empty line ends the header of a request; until it has come, nothing is
                // answered.
                if (!seen->contains("\r\n\r\n"))
                    return;
                // Missing or wrong credentials get a 407 in place of the row's answer, and the
                // expected result 0 would then not be met.
                if (!wanted.isEmpty() && !seen->contains(wanted))
                    peer->write("HTTP/1.0 407 Proxy Authentication Required\r\n\r\n");
                else
                    peer->write(answer);
            });
        };
        AddressServer real;
        std::strcpy(real.dataHost, "127.0.0.1");
        std::strcpy(real.dealerHost, "127.0.0.1");
        // Nothing has to listen on these ports: the proxy answers by itself and never connects any
        // further.
        real.dataPort = 1003;
        real.dealerPort = 1004;
        auto record = std::make_unique<mwiTesProxy>();
        std::memset(record.get(), 0, sizeof(mwiTesProxy));
        record->proxy.enabled = 1;
        std::strcpy(record->proxy.server, "127.0.0.1");
        record->proxy.port = proxy.port();
        std::strcpy(record->proxy.login, login.constData());
        std::strcpy(record->proxy.password, password.constData());
        record->timeoutSeconds = 5;
        // A wrong count is put in first, so the 2 expected below proves that the function sets it.
        record->count = 7;
        // The rows are read right after the call, so both servers must have been tried by the time
        // it returns.
        DoProxyConnect(record.get(), real);
        QCOMPARE(record->count, 2);
        // The order is fixed: row 0 is the data server and row 1 the dealer server, each with its
        // own port.
        QCOMPARE(QByteArray(record->rows[0].name), QByteArray("Data real server"));
        QCOMPARE(QByteArray(record->rows[1].name), QByteArray("Dealer real server"));
        QCOMPARE(record->rows[0].port, 1003);
        QCOMPARE(record->rows[1].port, 1004);
        QCOMPARE(int(record->rows[0].result), result);
        QCOMPARE(int(record->rows[1].result), result);
        // A null record must simply be accepted; there is nothing to compare, the test passes if
        // the call returns.
        DoProxyConnect(nullptr, real);
    }
};

QTEST_MAIN(TestServers)
#include "tst_servers.moc"
