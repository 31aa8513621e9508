// The real-time client against the game mode's own quote server on the
// loopback: login, subscriptions, streamed quotes over several replay steps,
// a tick request in the middle of the stream and the keep-alive, with every
// answer taken for the command it belongs to.
#include "modkit/net/nettimings.h"
#include "modkit/net/workingthread.h"
#include "modkit/records/coremessages.h"
#include "modkit/testing/fakecore.h"
#include "modkit/testing/testenvironment.h"
#include "modules/quotes/clients/realtimeclient.h"
#include "modules/quotes/quotefeedmodule.h"
#include "modules/quotes/transport/workingthread.h"
#include "modules/replayserver/rtcore.h"
#include "modules/replayserver/rtserver.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {
CQuoteFeedModule* g_module = nullptr;

coreNameInstrument identity(const char* name, char letter, int count)
{
    coreNameInstrument out;
    std::memset(&out, 0, sizeof(out));
    for (int i = 0; name[i]; ++i)
        out.name[i] = static_cast<unsigned short>(name[i]);
    std::strcpy(out.symbol, "Middle");
    out.period.letter = letter;
    out.period.count = count;
    return out;
}

// Passes the bytes between the client and the server and keeps what the
// client sent, so that the test sees the keep-alives go out. A slow link:
// the server's bytes can be held back until the client has sent a text.
class Relay : public QObject
{
public:
    explicit Relay(quint16 target) : m_target(target)
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this]() {
            while (QTcpSocket* client = m_server.nextPendingConnection()) {
                auto* server = new QTcpSocket(client);
                server->connectToHost(QHostAddress::LocalHost, m_target);
                connect(client, &QTcpSocket::readyRead, server, [this, client, server]() {
                    const QByteArray bytes = client->readAll();
                    sent += bytes;
                    server->write(bytes);
                    if (!holdUntil.isEmpty() && sent.contains(holdUntil)) {
                        holdUntil.clear();
                        client->write(m_held);
                        m_held.clear();
                    }
                });
                connect(server, &QTcpSocket::readyRead, client, [this, client, server]() {
                    if (holdUntil.isEmpty())
                        client->write(server->readAll());
                    else
                        m_held += server->readAll();
                });
                connect(client, &QTcpSocket::disconnected, server, &QTcpSocket::disconnectFromHost);
                connect(server, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
            }
        });
    }
    bool listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return m_server.serverPort(); }

    QByteArray sent;
    QByteArray holdUntil;

private:
    QTcpServer m_server;
    QByteArray m_held;
    quint16 m_target;
};

class Host : public gms::ServerHost
{
public:
    void ErrorStartServer(unsigned) override {}
    void startIsNotRun() override {}
    bool serversRunning() const override { return true; }
};
} // namespace

CModule* GetModule()
{
    return g_module;
}

class TestQuoteReplay : public QObject
{
    Q_OBJECT

    struct Delivery
    {
        void* object;
        int message;
        QByteArray record;
    };

    fxtest::TestEnvironment* env = nullptr;
    fxtest::CFakeCore* core = nullptr;
    CQuoteFeedModule* module = nullptr;
    QList<Delivery> deliveries;
    int stubHandle = 0;

    void record(int message, size_t size)
    {
        core->Answer(message, [this, message, size](void*, FX_WPARAM wparam, FX_LPARAM lparam) {
            QByteArray bytes;
            if (lparam && size)
                bytes = QByteArray(reinterpret_cast<const char*>(lparam), int(size));
            deliveries << Delivery{reinterpret_cast<void*>(wparam), message, bytes};
            return 0;
        });
    }

    QList<QByteArray> to(void* object, int message) const
    {
        QList<QByteArray> out;
        for (const Delivery& d : deliveries)
            if (d.object == object && d.message == message)
                out << d.record;
        return out;
    }

    // The close of the last quote an object got; 0 before any.
    float lastClose(void* object) const
    {
        const QList<QByteArray> quotes = to(object, FXTR_UPDATE_QUOTE);
        return quotes.isEmpty() ? 0.f : reinterpret_cast<const fxtrUpdateQuote*>(quotes.last().constData())->candle.close;
    }

private slots:
    void init()
    {
        env = new fxtest::TestEnvironment();
        core = new fxtest::CFakeCore();
        module = new CQuoteFeedModule();
        g_module = module;
        core->Attach(*module);
        deliveries.clear();
        record(FXTR_UPDATE_QUOTE, sizeof(fxtrUpdateQuote));
        record(CORE_CHANGE_CONNECT, sizeof(coreStateConnect));
        record(FXTR_ANSWER_DATA_REQUEST, sizeof(fxtrAnswerDataRequest));
        DeliveryObject::getInstance()->m_enabled = true;
    }

    void cleanup()
    {
        QCoreApplication::sendPostedEvents(DeliveryObject::getInstance(), WorkEvent::Type);
        g_module = nullptr;
        delete module;
        delete core;
        delete env;
    }

    void subscriptionsTicksAndKeepAlivesOverReplaySteps()
    {
        fx_common::netTimings().clockSkew = 0;
        Host host;
        fx_common::WorkingThread serverThread("Th_servsocket", 250, 10, QThread::NormalPriority);
        serverThread.m_ignoreCronActivity = true;
        gms::RtCore replay;
        auto server = std::make_shared<gms::RtServer>(serverThread, replay, 0, &host);
        serverThread.registerClient(server);
        serverThread.startWork();
        QTRY_VERIFY_WITH_TIMEOUT(server->listeningPort() != 0, 10000);
        replay.createCoreInstrument("EUR", "EUR", "USD", 4, "M", {{'M', 1.3625}});
        replay.createCoreInstrument("JPY", "USD", "JPY", 2, "M", {{'M', 88.95}});
        Relay relay(quint16(server->listeningPort()));
        QVERIFY(relay.listen());

        quotes::SessionTimings timings;
        timings.dataTimeoutMs = 0;
        timings.returnToFirstMs = 0;
        timings.keepAliveMs = 30;
        timings.connectTimeoutMs = 5000;
        timings.retryDelayMs = 100;
        quotes::RemoteSession session(timings);
        session.addRemoteServer(RemoteAddress("127.0.0.1", relay.port()));
        quotes::RealTimeClient client(module, session, QString(), nullptr);
        client.setCredentials("demo", "quillset");
        int euro = 0;
        int yen = 0;
        int ticks = 0;
        const CORE_OBJECT_SYSTEM euroSubscriber{&stubHandle, &euro};
        const CORE_OBJECT_SYSTEM yenSubscriber{&stubHandle, &ticks};
        const CORE_OBJECT_SYSTEM yenChart{&stubHandle, &yen};
        const coreNameInstrument euroMinutes = identity("EUR", 'I', 5);
        client.SubscribeSymbolData(&euroSubscriber, &euroMinutes);

        quotes::ThreadTimings fast;
        fast.idlePauseMs = 5;
        fast.busyWaitMs = 5;
        quotes::WorkingThread worker(QStringLiteral("Th_transp"), fast, QThread::NormalPriority);
        worker.registerClient(&client);
        client.prepareStartConnection();
        worker.startWork();
        QTRY_VERIFY(relay.sent.contains("STAR\r\n"));
        QTRY_COMPARE(client.awaitedAnswers(), 0);

        for (int step = 1; step <= 3; ++step) {
            const double price = 1.3625 + step / 1000.0;
            replay.postQuotes("EUR", {{'M', price}});
            QTRY_COMPARE(lastClose(&euro), float(price));
            if (step == 2) {
                // A subscription and a tick request right behind it, on a
                // link slow enough that their command blocks both go out
                // before the first answer comes in.
                relay.holdUntil = "HISN\r\nJPY M 100\r\n.\r\n";
                const coreNameInstrument yenMinutes = identity("JPY", 'I', 1);
                client.SubscribeSymbolData(&yenChart, &yenMinutes);
                coreDataRequest request;
                std::memset(&request, 0, sizeof(request));
                request.instrument = identity("JPY", 'I', 0);
                request.count = 100;
                client.addJobForHist(&yenSubscriber, &request);
                QTRY_COMPARE(to(&ticks, FXTR_ANSWER_DATA_REQUEST).size(), 1);
                QTRY_COMPARE(client.awaitedAnswers(), 0);
                replay.postQuotes("JPY", {{'M', 89.01}});
                QTRY_COMPARE(lastClose(&yen), 89.01f);
            }
            // The keep-alive goes out between the steps and is answered.
            const int helos = relay.sent.count("HELO\r\n");
            QTRY_VERIFY(relay.sent.count("HELO\r\n") > helos);
            QTRY_COMPARE(client.awaitedAnswers(), 0);
        }
        QCOMPARE(session.state(), quotes::RemoteSession::Connected);

        // A tick request, and behind it a second subscriber of a streamed
        // pair, whose refresh restarts the stream itself: the stream is not
        // restarted a second time (a streaming server leaves that unanswered,
        // and the next tick request's answer would be taken for it and the
        // stream never started again).
        coreDataRequest again;
        std::memset(&again, 0, sizeof(again));
        again.instrument = identity("EUR", 'I', 0);
        again.count = 100;
        int euroTicks = 0;
        int dealer = 0;
        const CORE_OBJECT_SYSTEM euroTickSubscriber{&stubHandle, &euroTicks};
        const CORE_OBJECT_SYSTEM dealerSubscriber{&stubHandle, &dealer};
        // Both jobs are queued before the relay, which runs on this thread,
        // passes any answer on.
        client.addJobForHist(&euroTickSubscriber, &again);
        client.SubscribeSymbolData(&dealerSubscriber, &euroMinutes);
        QTRY_COMPARE(to(&euroTicks, FXTR_ANSWER_DATA_REQUEST).size(), 1);
        QTRY_COMPARE(client.awaitedAnswers(), 0);
        client.addJobForHist(&euroTickSubscriber, &again);
        QTRY_COMPARE(to(&euroTicks, FXTR_ANSWER_DATA_REQUEST).size(), 2);
        QTRY_COMPARE(client.awaitedAnswers(), 0);
        replay.postQuotes("EUR", {{'M', 1.3701}});
        QTRY_COMPARE(lastClose(&dealer), 1.3701f);
        QTRY_COMPARE(lastClose(&euro), 1.3701f);
        QCOMPARE(session.state(), quotes::RemoteSession::Connected);
        worker.stopSignal();
        worker.join();
        client.stopConnection();
        serverThread.stopWork(0);
    }
};

QTEST_MAIN(TestQuoteReplay)
#include "tst_quotereplay.moc"
