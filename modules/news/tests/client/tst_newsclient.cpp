// The news client against a scripted line server and against the local
// game-mode news server: the order of the start-up, the stream, bodies,
// keep-alive, the login that follows the dealing accounts, and the failures
// that make it reconnect.
#include "modules/replayserver/newscore.h"
#include "modules/replayserver/newsserver.h"
#include "modules/replayserver/serverhost.h"

#include "modkit/net/nettimings.h"
#include "modkit/net/remotesession.h"
#include "modkit/net/workingthread.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/dealingrecords.h"
#include "modkit/records/interfacenames.h"
#include "modkit/testing/attemptstamps.h"
#include "modkit/testing/fakecore.h"
#include "modkit/testing/testenvironment.h"
#include "modules/news/client/newsclient.h"
#include "modules/news/model/newscontainer.h"
#include "modules/news/newsmodule.h"
#include "modules/news/newstimings.h"

#include "scriptednewsserver.h"

#include <QMutex>
#include <QMutexLocker>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

using fx_news::NewsClient;
using fx_news::NewsPtr;

namespace {

fx_news::CNewsModule* g_module = nullptr;
int g_dealing = 0;

// Records what the client reports; the language and count are the test's.
class RecordingOwner : public NewsClient::Owner
{
public:
    unsigned getShortNewsCount() const override { return 5; }
    unsigned getNewsCount() const override { return count; }
    void onDisconnected() override { ++disconnected; }
    void onConnected() override { ++connected; }
    std::string getLogin() const override { return "unused"; }
    std::string getPassword() const override { return "unused"; }
    std::string getLanguage() const override
    {
        QMutexLocker lock(&mutex);
        return language;
    }
    std::string getCharset() const override
    {
        QMutexLocker lock(&mutex);
        return charset;
    }
    void addHistoryNews(const std::string& tag, const std::string& line) override
    {
        QMutexLocker lock(&mutex);
        history << QString::fromStdString(tag + "|" + line);
    }
    void addNews(const std::string& tag, const std::string& line) override
    {
        QMutexLocker lock(&mutex);
        streamed << QString::fromStdString(tag + "|" + line);
    }
    void onNewsBodyReceived(const NewsPtr& news) override
    {
        QVERIFY(QThread::currentThread() == qApp->thread());
        QMutexLocker lock(&mutex);
        bodies << news->getBody();
    }
    void onNewsBodyMissed(const NewsPtr&) override { ++missed; }
    bool takesLines() const override { return takes.load(); }

    QStringList historyLines() const
    {
        QMutexLocker lock(&mutex);
        return history;
    }
    QStringList streamedLines() const
    {
        QMutexLocker lock(&mutex);
        return streamed;
    }
    // Polled while the worker still adds lines: a shared copy of the list
    // taken then is released on this thread while the worker grows the list.
    int streamedCount() const
    {
        QMutexLocker lock(&mutex);
        return streamed.size();
    }
    QStringList bodyTexts() const
    {
        QMutexLocker lock(&mutex);
        return bodies;
    }
    void setLanguage(const std::string& code, const std::string& set)
    {
        QMutexLocker lock(&mutex);
        language = code;
        charset = set;
    }

    unsigned count = 30;
    std::atomic<int> connected{0};
    std::atomic<int> disconnected{0};
    std::atomic<int> missed{0};
    std::atomic<bool> takes{true};

private:
    mutable QMutex mutex;
    std::string language = "eng";
    std::string charset = "win-1251";
    QStringList history;
    QStringList streamed;
    QStringList bodies;
};

class Host : public gms::ServerHost
{
public:
    void ErrorStartServer(unsigned) override {}
    void startIsNotRun() override {}
    bool serversRunning() const override { return true; }
};

// Asks a client on its worker, as the worker asks it before it waits.
class DueJob : public fx_common::WorkingThread::Job
{
public:
    DueJob(NewsClient& client, std::shared_ptr<std::atomic<int64_t>> due) : m_client(client), m_due(std::move(due)) {}
    void doJob() override { m_due->store(m_client.msUntilDue()); }

private:
    NewsClient& m_client;
    std::shared_ptr<std::atomic<int64_t>> m_due;
};

} // namespace

CModule* GetModule()
{
    return g_module;
}

class TestNewsClient : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::TestEnvironment> env;
    std::unique_ptr<fx_common::WorkingThread> thread;
    // Stamps each connection attempt on the library's own clock, where the
    // client stamps it for its reconnection delay.
    std::unique_ptr<fxtest::CAttemptStamps> proxy;
    std::unique_ptr<RecordingOwner> ownerHolder;
    std::shared_ptr<NewsClient> client;
    fx_common::WorkingThread* clientThread = nullptr;
    // The local news server on a thread of its own.
    std::unique_ptr<fx_common::WorkingThread> serverThread;
    std::unique_ptr<gms::NewsCore> newsCore;
    std::shared_ptr<gms::NewsServer> newsServer;
    Host host;

    RecordingOwner& owner() { return *ownerHolder; }

    // On the module's worker thread when a module runs, else on a thread of the test's.
    void startClient(std::initializer_list<RemoteAddress> servers)
    {
        if (g_module) {
            clientThread = g_module->workingThread();
        } else {
            thread = std::make_unique<fx_common::WorkingThread>("Th_newssocket", 250, 100, QThread::NormalPriority);
            clientThread = thread.get();
        }
        proxy = std::make_unique<fxtest::CAttemptStamps>();
        client = std::make_shared<NewsClient>(*clientThread, *proxy, owner());
        client->session()->setServers(fx_common::RemoteSession::AddressList(servers));
        proxy->stampFrom(*client->session());
        clientThread->registerClient(client);
        if (clientThread->isWorking())
            client->start();
        else
            clientThread->startWork();
    }

    void startLocalServer(const QStringList& languages)
    {
        serverThread = std::make_unique<fx_common::WorkingThread>("Th_servsocket", 250, 10, QThread::NormalPriority);
        serverThread->m_ignoreCronActivity = true;
        newsCore = std::make_unique<gms::NewsCore>();
        for (const QString& language : languages)
            newsCore->createNewsContainer(language);
        newsServer = std::make_shared<gms::NewsServer>(*newsCore, *serverThread, 0, &host);
        serverThread->registerClient(newsServer);
        serverThread->startWork();
        QTRY_VERIFY_WITH_TIMEOUT(newsServer->listeningPort() != 0, 10000);
    }
    unsigned localPort() const { return newsServer->listeningPort(); }

    NewsPtr headline(fx_news::NewsContainer& store, const char* line) { return store.createNews(line); }

    // The client's next duty as its worker sees it.
    int64_t dueOnWorker()
    {
        const int64_t unset = std::numeric_limits<int64_t>::min();
        auto due = std::make_shared<std::atomic<int64_t>>(unset);
        clientThread->addJob(new DueJob(*client, due));
        if (!QTest::qWaitFor([&] { return due->load() != unset; }, 10000))
            return unset;
        return due->load();
    }

private slots:
    void init()
    {
        env = std::make_unique<fxtest::TestEnvironment>();
        fx_news::newsTimings() = fx_news::NewsTimings();
        fx_news::newsTimings().reconnectDelay = 1;
        fx_news::newsTimings().commandsTimeout = 2;
        fx_news::newsTimings().bodyTimeout = 2;
        fx_common::netTimings().clockSkew = 0;
        ownerHolder = std::make_unique<RecordingOwner>();
    }
    void cleanup()
    {
        if (clientThread)
            clientThread->stopWork(0);
        if (clientThread && client)
            clientThread->unregisterClient(client);
        client.reset();
        clientThread = nullptr;
        thread.reset();
        proxy.reset();
        if (serverThread)
            serverThread->stopWork(0);
        newsServer.reset();
        serverThread.reset();
        newsCore.reset();
        if (g_module) {
            g_module->ReceiveMessageWrap(nullptr, CORE_STOP_MODULE, 0, 0);
            delete g_module;
            g_module = nullptr;
        }
        ownerHolder.reset();
        env.reset();
    }

    void startUpTranscript()
    {
        ScriptedNewsServer server;
        server.headlines << "0000000002 10:00:00 01/03/2010 1 1 Second" << "0000000001 09:00:00 01/03/2010 0 0 First";
        startClient({RemoteAddress("127.0.0.1", server.port())});
        QTRY_VERIFY_WITH_TIMEOUT(server.count("STAR") == 1, 10000);
        QCOMPARE(server.lines.mid(0, 7),
                 (QList<QByteArray>{"USER anonymous quillset", "OPT language=eng", "OPT charset=win-1251",
                                    "OPT keepalive=120", "LOPT", "HISN 30", "STAR"}));
        QCOMPARE(owner().connected.load(), 1);
        QCOMPARE(owner().historyLines(), (QStringList{"eng|0000000002 10:00:00 01/03/2010 1 1 Second",
                                                    "eng|0000000001 09:00:00 01/03/2010 0 0 First"}));
        server.sendToAll("0000000003 11:00:00 01/03/2010 0 0 Live\r\nOK\r\n\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(owner().streamedLines().size(), 2, 10000);
        // An OK while streaming is dropped; a blank line goes to the owner, which rejects it.
        QCOMPARE(owner().streamedLines(),
                 (QStringList{"eng|0000000003 11:00:00 01/03/2010 0 0 Live", "eng|"}));
    }

    void loginFollowsTheAccounts()
    {
        // The module computes the login on the GUI thread from the dealing accounts.
        fxtest::CFakeCore core;
        core.Answer(CORE_GET_INTERFACE, [](void*, FX_WPARAM w, FX_LPARAM) {
            auto* key = reinterpret_cast<coreNameInterface*>(w);
            if (QByteArray(key->type) == iface::Dealing && key->pointer) {
                *static_cast<void**>(key->pointer) = &g_dealing;
                key->word = 1;
            }
            return 0;
        });
        std::atomic<int> kind{1};
        std::atomic<bool> offGui{false};
        core.Answer(FXD_GET_COUNT_ACCOUNT, [&](void*, FX_WPARAM w, FX_LPARAM) {
            offGui = offGui || QThread::currentThread() != qApp->thread();
            reinterpret_cast<fxCountIds*>(w)->working = 1;
            reinterpret_cast<fxCountIds*>(w)->total = 1;
            return 0;
        });
        core.Answer(FXD_GET_LIST_ACCOUNT, [&](void*, FX_WPARAM w, FX_LPARAM) {
            offGui = offGui || QThread::currentThread() != qApp->thread();
            auto* list = reinterpret_cast<fxdListDealAccount*>(w);
            list->accounts[0].accountKind = kind;
            list->count = 1;
            return 0;
        });
        g_module = new fx_news::CNewsModule();
        core.Attach(*g_module);
        g_module->ReceiveMessageWrap(nullptr, CORE_CREATE_INTERFACE, 0, 0);
        g_module->ReceiveMessageWrap(nullptr, CORE_START_MODULE, 0, 0);

        ScriptedNewsServer server;
        startClient({RemoteAddress("127.0.0.1", server.port())});
        QTRY_VERIFY_WITH_TIMEOUT(server.count("STAR") == 1, 10000);
        QCOMPARE(server.lines.first(), QByteArray("USER anonymous quillset"));

        kind = 3;
        fxdDealAccount account;
        std::memset(&account, 0, sizeof(account));
        FXEvent event;
        std::memset(&event, 0, sizeof(event));
        event.code = FXD_ADD_ACCOUNT;
        event.payload = &account;
        QCOMPARE(g_module->ReceiveMessageWrap(nullptr, CORE_RECIVE_EVENT, reinterpret_cast<FX_WPARAM>(&event), 0), 0);
        QTRY_VERIFY_WITH_TIMEOUT(server.count("USER real quillset") == 1, 10000);
        QVERIFY(!offGui);
    }

    void bodies()
    {
        ScriptedNewsServer server;
        server.bodies.insert("42", "0000000042\r\n\r\nfirst\\nsecond\r\n");
        server.bodies.insert("43", "0000000043  \r\n\r\nother\r\n");
        startClient({RemoteAddress("127.0.0.1", server.port())});
        QTRY_VERIFY_WITH_TIMEOUT(server.count("STAR") == 1, 10000);
        fx_news::NewsContainer store("eng", fx_news::NewsContainer::PANEL);
        const NewsPtr withBody = headline(store, "0000000042 12:30:00 05/03/2010 1 1 With body");
        const NewsPtr other = headline(store, "0000000043 12:31:00 05/03/2010 1 1 Other");
        const NewsPtr none = headline(store, "0000000044 12:32:00 05/03/2010 1 0 No body");
        QVERIFY(withBody && other && none);

        const int before = server.lines.size();
        client->getNewsBody(none);
        client->getNewsBody(withBody);
        QTRY_COMPARE_WITH_TIMEOUT(owner().bodyTexts().size(), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(server.count("STAR") == 2, 10000);
        QCOMPARE(server.lines.mid(before), (QList<QByteArray>{"STOP", "GET 42", "STAR"}));
        QCOMPARE(withBody->getBody(), QStringLiteral("first\nsecond"));
        QVERIFY(withBody->isBodyLoaded());
        QCOMPARE(owner().bodyTexts().first(), QStringLiteral("first\nsecond"));

        // A loaded body is not asked again; two requests share one STOP and one STAR.
        const NewsPtr third = headline(store, "0000000045 12:33:00 05/03/2010 0 1 Third");
        server.bodies.insert("45", "45\r\n\r\nthird\r\n");
        const int middle = server.lines.size();
        client->getNewsBody(withBody);
        client->getNewsBody(other);
        client->getNewsBody(third);
        QTRY_COMPARE_WITH_TIMEOUT(owner().bodyTexts().size(), 3, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(server.count("STAR") == 3, 10000);
        QCOMPARE(server.lines.mid(middle), (QList<QByteArray>{"STOP", "GET 43", "GET 45", "STAR"}));
        QCOMPARE(other->getBody(), QStringLiteral("other"));
    }

    // The worker sleeps until the client's next duty instead of looking in
    // four times a second: streaming, that is the keep-alive; stopped, none.
    void idleDuties()
    {
        ScriptedNewsServer server;
        startClient({RemoteAddress("127.0.0.1", server.port())});
        QTRY_VERIFY_WITH_TIMEOUT(server.count("STAR") == 1 && client->isStreaming(), 10000);
        const int64_t keepAlive = int64_t(fx_news::newsTimings().keepAlive) * 1000;
        const int64_t streaming = dueOnWorker();
        QVERIFY2(streaming > keepAlive / 2 && streaming <= keepAlive, qPrintable(QString::number(streaming)));
        // Lines held back for the owner are looked at again soon.
        owner().takes = false;
        const int64_t held = dueOnWorker();
        QVERIFY2(held >= 0 && held <= NewsClient::HELD_POLL_MS, qPrintable(QString::number(held)));
        owner().takes = true;
        client->stop();
        QTRY_VERIFY_WITH_TIMEOUT(!client->isConnected(), 10000);
        QCOMPARE(dueOnWorker(), fx_common::ClientBase::kNoDuty);
    }

    // While the owner takes no lines the stream is left unread; it goes on
    // where it stopped once the owner takes them again.
    void streamHeldForTheOwner()
    {
        ScriptedNewsServer server;
        startClient({RemoteAddress("127.0.0.1", server.port())});
        QTRY_VERIFY_WITH_TIMEOUT(server.count("STAR") == 1 && client->isStreaming(), 10000);
        owner().takes = false;
        // The hold is in force once a pass of the worker has asked for it.
        QVERIFY(dueOnWorker() <= NewsClient::HELD_POLL_MS);
        server.sendToAll("0000000003 11:00:00 01/03/2010 0 0 Held\r\n");
        for (int pass = 0; pass < 3; ++pass)
            dueOnWorker();
        QVERIFY(owner().streamedLines().isEmpty());
        owner().takes = true;
        QTRY_COMPARE_WITH_TIMEOUT(owner().streamedLines(), QStringList{"eng|0000000003 11:00:00 01/03/2010 0 0 Held"},
                                  10000);
        QCOMPARE(server.connections, 1);
    }

    // Headlines left unread for the owner are still the stream's when a
    // body request or a language switch stops it, or a keep-alive asks for
    // its answer behind them: each reaches the owner once, and the
    // connection stays.
    void heldHeadlinesKept_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("body request") << "body";
        QTest::newRow("language switch") << "language";
        QTest::newRow("keep-alive answer behind the lines") << "keepAlive";
    }
    void heldHeadlinesKept()
    {
        QFETCH(QString, what);
        ScriptedNewsServer server;
        server.bodies.insert("42", "0000000042\r\n\r\nthe body\r\n");
        startClient({RemoteAddress("127.0.0.1", server.port())});
        QTRY_VERIFY_WITH_TIMEOUT(server.count("STAR") == 1 && client->isStreaming(), 10000);
        // A headline through: the stream's opening answer is read.
        const QByteArray first = "0999999999 10:59:00 01/03/2010 0 0 Before the hold";
        server.sendToAll(first + "\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(owner().streamedCount(), 1, 10000);
        owner().takes = false;
        QVERIFY(dueOnWorker() <= NewsClient::HELD_POLL_MS);
        QStringList sent{QString::fromLatin1("eng|" + first)};
        QByteArray burst;
        for (int i = 1; i <= 200; ++i) {
            const QByteArray text = QByteArray::number(1000000000 + i) + " 11:00:00 01/03/2010 0 0 Held " +
                                    QByteArray::number(i);
            burst += text + "\r\n";
            sent << QString::fromLatin1("eng|" + text);
        }
        server.sendToAll(burst);

        fx_news::NewsContainer store("eng", fx_news::NewsContainer::PANEL);
        const NewsPtr news = headline(store, "0000000042 12:30:00 05/03/2010 1 1 With body");
        if (what == "body") {
            client->getNewsBody(news);
            QTRY_COMPARE_WITH_TIMEOUT(server.count("STOP"), 1, 10000);
        } else if (what == "language") {
            owner().setLanguage("rus", "utf-8");
            server.loptBlock = "OK\r\nlanguage=rus\r\ncharset=utf-8\r\nkeepalive=120\r\n.\r\n";
            client->soft_restart();
            QTRY_COMPARE_WITH_TIMEOUT(server.count("STOP"), 1, 10000);
        } else {
            // The keep-alive goes out; its answer waits behind the held lines
            // for longer than an answer may take.
            fx_common::netTimings().clockSkew += int64_t(fx_news::newsTimings().keepAlive) + 1;
            QTRY_COMPARE_WITH_TIMEOUT(server.count("HELO"), 1, 10000);
        }
        for (int pass = 0; pass < 3; ++pass)
            dueOnWorker();
        const int64_t answerTime = what == "keepAlive" ? fx_news::newsTimings().keepAliveTimeout
                                                       : fx_news::newsTimings().commandsTimeout;
        fx_common::netTimings().clockSkew += answerTime + 5;
        for (int pass = 0; pass < 3; ++pass)
            dueOnWorker();
        QCOMPARE(owner().streamedCount(), 1);

        owner().takes = true;
        QTRY_COMPARE_WITH_TIMEOUT(owner().streamedCount(), sent.size(), 10000);
        if (what == "body") {
            QTRY_COMPARE_WITH_TIMEOUT(owner().bodyTexts(), QStringList{"the body"}, 10000);
            QTRY_COMPARE_WITH_TIMEOUT(server.count("STAR"), 2, 10000);
        } else if (what == "language") {
            QTRY_COMPARE_WITH_TIMEOUT(server.count("STAR"), 2, 10000);
            QCOMPARE(server.count("OPT language=rus"), 1);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(client->isStreaming(), 10000);
        }
        for (int pass = 0; pass < 3; ++pass)
            dueOnWorker();
        QCOMPARE(owner().streamedLines(), sent);
        QCOMPARE(server.connections, 1);
        QCOMPARE(owner().disconnected.load(), 0);
    }

    // A line far longer than any headline reaches the owner cut to the bound.
    void overlongLineCut()
    {
        ScriptedNewsServer server;
        startClient({RemoteAddress("127.0.0.1", server.port())});
        QTRY_VERIFY_WITH_TIMEOUT(server.count("STAR") == 1, 10000);
        const QByteArray head = "0000000003 11:00:00 01/03/2010 0 0 ";
        server.sendToAll(head + QByteArray(100000, 'x') + "\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(owner().streamedLines().size(), 1, 10000);
        const QString received = owner().streamedLines().first();
        QCOMPARE(received.size(), 4 + int(NewsClient::MAX_LINE_BYTES));
        QVERIFY(received.startsWith(QString::fromLatin1("eng|" + head)));
    }

    // Lines longer than the client reads, in the opening headlines, in the
    // stream and as a body: each is cut, the connection stays, and the
    // headlines after a long one come as ever.
    void overlongLinesKeepTheConnection()
    {
        ScriptedNewsServer server;
        const QByteArray longTitle(200 * 1024, 'L');
        server.headlines << "0000000003 10:02:00 01/03/2010 0 0 After"
                         << "0000000002 10:01:00 01/03/2010 0 0 " + longTitle
                         << "0000000001 10:00:00 01/03/2010 0 0 Before";
        server.bodies.insert("42", "0000000042\r\n\r\n" + QByteArray(1024 * 1024, 'b') + "\r\n");
        startClient({RemoteAddress("127.0.0.1", server.port())});
        QTRY_VERIFY_WITH_TIMEOUT(server.count("STAR") == 1 && client->isStreaming(), 10000);
        const int cut = 4 + int(NewsClient::MAX_LINE_BYTES);
        const QStringList history = owner().historyLines();
        QCOMPARE(history.size(), 3);
        QCOMPARE(history[0], QStringLiteral("eng|0000000003 10:02:00 01/03/2010 0 0 After"));
        QCOMPARE(history[1].size(), cut);
        QVERIFY(history[1].startsWith("eng|0000000002 10:01:00 01/03/2010 0 0 LLL"));
        QCOMPARE(history[2], QStringLiteral("eng|0000000001 10:00:00 01/03/2010 0 0 Before"));

        server.sendToAll("0000000004 11:00:00 01/03/2010 0 0 " + longTitle +
                         "\r\n0000000005 11:01:00 01/03/2010 0 0 Next\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(owner().streamedCount(), 2, 10000);
        const QStringList streamed = owner().streamedLines();
        QCOMPARE(streamed[0].size(), cut);
        QVERIFY(streamed[0].startsWith("eng|0000000004 11:00:00 01/03/2010 0 0 LLL"));
        QCOMPARE(streamed[1], QStringLiteral("eng|0000000005 11:01:00 01/03/2010 0 0 Next"));

        fx_news::NewsContainer store("eng", fx_news::NewsContainer::PANEL);
        const NewsPtr news = headline(store, "0000000042 12:30:00 05/03/2010 1 1 Long body");
        client->getNewsBody(news);
        QTRY_COMPARE_WITH_TIMEOUT(owner().bodyTexts().size(), 1, 10000);
        QVERIFY(news->isBodyLoaded());
        QCOMPARE(news->getBody(), QString(fx_news::News::MAX_BODY, QLatin1Char('b')));
        QTRY_VERIFY_WITH_TIMEOUT(server.count("STAR") == 2 && client->isStreaming(), 10000);
        // The stream goes on after the long body.
        server.sendToAll("0000000006 11:02:00 01/03/2010 0 0 Later\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(owner().streamedCount(), 3, 10000);
        QCOMPARE(owner().streamedLines().last(), QStringLiteral("eng|0000000006 11:02:00 01/03/2010 0 0 Later"));
        QCOMPARE(server.connections, 1);
        QCOMPARE(owner().disconnected.load(), 0);
        QCOMPARE(owner().missed.load(), 0);
    }

    // A body request ends in the body or in the owner's "missed", whatever
    // way the server fails it: it is never dropped unsaid. Asked again once
    // the server answers, the body comes.
    void bodyRequestEndsWhenTheServerFails_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("connection closed while the body is awaited") << "closeAtGet";
        QTest::newRow("connection closed while the request is queued") << "closeAtStop";
        QTest::newRow("body answer times out") << "timeout";
        QTest::newRow("client stopped while the request is queued") << "stopAtStop";
        QTest::newRow("client stopped while the body is awaited") << "stopAtGet";
        QTest::newRow("asked while stopped") << "stopped";
        QTest::newRow("language switch while the request is queued") << "switchAtStop";
    }
    void bodyRequestEndsWhenTheServerFails()
    {
        QFETCH(QString, fault);
        fx_news::newsTimings().commandsTimeout = 60;
        fx_news::newsTimings().bodyTimeout = fault == "timeout" ? 1 : 60;
        ScriptedNewsServer server;
        server.bodies.insert("42", "0000000042\r\n\r\nthe body\r\n");
        if (fault.endsWith("AtStop"))
            server.unanswered << "STOP";
        else
            server.unanswered << "GET 42";
        startClient({RemoteAddress("127.0.0.1", server.port())});
        QTRY_VERIFY_WITH_TIMEOUT(server.count("STAR") == 1 && client->isStreaming(), 10000);
        fx_news::NewsContainer store("eng", fx_news::NewsContainer::PANEL);
        const NewsPtr news = headline(store, "0000000042 12:30:00 05/03/2010 1 1 With body");

        if (fault == "stopped") {
            client->stop();
            QTRY_VERIFY_WITH_TIMEOUT(!client->isConnected(), 10000);
        }
        client->getNewsBody(news);
        if (fault.endsWith("AtStop"))
            QTRY_COMPARE_WITH_TIMEOUT(server.count("STOP"), 1, 10000);
        if (fault.endsWith("AtGet") || fault == "timeout")
            QTRY_COMPARE_WITH_TIMEOUT(server.count("GET 42"), 1, 10000);
        if (fault.startsWith("close"))
            server.closeAll();
        if (fault.startsWith("stopAt"))
            client->stop();
        if (fault.startsWith("switch"))
            client->soft_restart();
        QTRY_COMPARE_WITH_TIMEOUT(owner().missed.load(), 1, 15000);
        QVERIFY(!news->isBodyLoaded());
        QVERIFY(owner().bodyTexts().isEmpty());

        server.unanswered.clear();
        // The switch's sequence waits behind the unanswered STOP.
        if (fault.startsWith("switch"))
            server.closeAll();
        if (fault.startsWith("stop"))
            client->start();
        QTRY_VERIFY_WITH_TIMEOUT(server.connections == 2 && client->isStreaming(), 15000);
        client->getNewsBody(news);
        QTRY_COMPARE_WITH_TIMEOUT(owner().bodyTexts(), QStringList{"the body"}, 10000);
        QCOMPARE(owner().missed.load(), 1);
    }

    // A language switch while the opening sequence still waits for the
    // option list: the list of the old options still matches, the old
    // sequence's remaining requests are dropped, and the connection stays.
    void languageSwitchDuringOpening()
    {
        fx_news::newsTimings().commandsTimeout = 60;
        ScriptedNewsServer server;
        const QByteArray oldList = server.loptBlock;
        // The option list is held back until the switch is made.
        server.loptBlock.clear();
        startClient({RemoteAddress("127.0.0.1", server.port())});
        QTRY_VERIFY_WITH_TIMEOUT(server.count("LOPT") == 1, 10000);
        owner().setLanguage("rus", "utf-8");
        client->soft_restart();
        server.loptBlock = "OK\r\nlanguage=rus\r\ncharset=utf-8\r\nkeepalive=120\r\n.\r\n";
        server.sendToAll(oldList);
        QTRY_VERIFY_WITH_TIMEOUT(server.count("STAR") == 1, 10000);
        QCOMPARE(server.connections, 1);
        QCOMPARE(owner().disconnected.load(), 0);
        const int from = server.lines.indexOf("OPT language=rus");
        QVERIFY(from > 0);
        QCOMPARE(server.lines.mid(from), (QList<QByteArray>{"OPT language=rus", "OPT charset=utf-8", "OPT keepalive=120",
                                                           "LOPT", "HISN 30", "STAR"}));
        // Nothing of the old sequence ran after its option list.
        QCOMPARE(server.count("HISN 30"), 1);
    }

    void answerForAnotherHeadline()
    {
        ScriptedNewsServer server;
        server.bodies.insert("42", "77\r\n\r\nnot this one\r\n");
        startClient({RemoteAddress("127.0.0.1", server.port())});
        QTRY_VERIFY_WITH_TIMEOUT(server.count("STAR") == 1, 10000);
        fx_news::NewsContainer store("eng", fx_news::NewsContainer::PANEL);
        const NewsPtr news = headline(store, "0000000042 12:30:00 05/03/2010 1 1 T");
        client->getNewsBody(news);
        QTRY_VERIFY_WITH_TIMEOUT(server.count("STAR") == 2, 10000);
        QCOMPARE(owner().missed.load(), 1);
        QVERIFY(!news->isBodyLoaded());
        QVERIFY(owner().bodyTexts().isEmpty());
        QCOMPARE(server.connections, 1);
    }

    void keepAlive()
    {
        fx_news::newsTimings().keepAlive = 1;
        ScriptedNewsServer server;
        startClient({RemoteAddress("127.0.0.1", server.port())});
        QTRY_VERIFY_WITH_TIMEOUT(server.count("HELO") >= 2, 15000);
        // The option still announces 120, and no second STAR follows a keep-alive.
        QCOMPARE(server.count("OPT keepalive=120"), 1);
        QCOMPARE(server.count("STAR"), 1);
        QCOMPARE(server.connections, 1);
    }

    // Protocol faults: each drops the connection, tells the owner, and the
    // client connects again after the reconnection delay.
    void faultsReconnect_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("LOPT with another charset") << "lopt";
        QTest::newRow("LOPT language without value") << "loptEmpty";
        QTest::newRow("no greeting: the login times out") << "greeting";
        QTest::newRow("HISN 5 answered with six lines") << "hisn";
        QTest::newRow("GET block of four lines") << "get";
        QTest::newRow("BAD while streaming") << "bad";
        QTest::newRow("server closes") << "close";
    }
    void faultsReconnect()
    {
        QFETCH(QString, fault);
        // Long enough that only the fault itself can end the connection.
        fx_news::newsTimings().commandsTimeout = fault == "greeting" ? 1 : 60;
        fx_news::newsTimings().bodyTimeout = 60;
        ScriptedNewsServer server;
        owner().count = 5;
        if (fault == "lopt")
            server.loptBlock = "OK\r\nlanguage=eng\r\ncharset=utf-8\r\n.\r\n";
        if (fault == "loptEmpty")
            server.loptBlock = "OK\r\nlanguage\r\n.\r\n";
        if (fault == "greeting")
            server.greeting.clear();
        if (fault == "hisn") {
            for (int i = 0; i < 5; ++i)
                server.headlines << "000000000" + QByteArray::number(i + 1) + " 10:00:00 01/03/2010 0 0 h";
            server.extraHisnLines = 1;
        }
        if (fault == "get")
            server.bodies.insert("42", "42\r\n\r\nbody\r\nmore\r\n");
        startClient({RemoteAddress("127.0.0.1", server.port())});
        if (fault == "get" || fault == "bad" || fault == "close") {
            QTRY_VERIFY_WITH_TIMEOUT(server.count("STAR") == 1, 10000);
            fx_news::NewsContainer store("eng", fx_news::NewsContainer::PANEL);
            const NewsPtr news = headline(store, "0000000042 12:30:00 05/03/2010 1 1 T");
            if (fault == "get")
                client->getNewsBody(news);
            if (fault == "bad")
                server.sendToAll("BAD stream broken\r\n");
            if (fault == "close")
                server.closeAll();
            QTRY_VERIFY_WITH_TIMEOUT(owner().disconnected.load() >= 1, 10000);
            QVERIFY(!news->isBodyLoaded());
        }
        QTRY_VERIFY_WITH_TIMEOUT(server.connections >= 2, 15000);
        QVERIFY(owner().disconnected.load() >= 1);
        if (fault == "hisn")
            QVERIFY(owner().historyLines().isEmpty());
        // Attempts start at least the reconnection delay apart, measured where
        // the client stamps an attempt for its delay, on the clock that delay
        // runs on (to its millisecond).
        const std::vector<qint64> stamps = proxy->stamps();
        QVERIFY(stamps.size() >= 2);
        const qint64 gap = stamps[1] - stamps[0];
        QVERIFY2(gap >= 999, qPrintable(QString::number(gap)));
    }

    void returnsToTheFirstServer()
    {
        fx_news::newsTimings().firstServerReturn = 2;
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 deadPort = probe.serverPort();
        probe.close();
        ScriptedNewsServer second;
        startClient({RemoteAddress("127.0.0.1", deadPort), RemoteAddress("127.0.0.1", second.port())});
        QTRY_VERIFY_WITH_TIMEOUT(second.count("STAR") == 1, 15000);
        // The client may already have left the second server by the time a loaded machine runs this line.
        QVERIFY(owner().connected.load() >= 1);
        // After the shortened time on the second server the client leaves it for the first.
        QTRY_VERIFY_WITH_TIMEOUT(second.closed >= 1, 15000);
        QVERIFY(owner().disconnected.load() >= 1);
    }

    // The first server is down: the client keeps to the second, tries the
    // first again only after each whole period there, and its news keep
    // coming meanwhile.
    void firstServerDownKeepsTheSecond_data()
    {
        QTest::addColumn<bool>("listening");
        QTest::newRow("first refuses connections") << false;
        QTest::newRow("first closes every connection") << true;
    }
    void firstServerDownKeepsTheSecond()
    {
        QFETCH(bool, listening);
        const unsigned period = 3600;
        fx_news::newsTimings().firstServerReturn = period;
        // Listening before the first closes: it cannot be given the first's port.
        ScriptedNewsServer second;
        QTcpServer first;
        int firstTries = 0;
        QVERIFY(first.listen(QHostAddress::LocalHost, 0));
        const quint16 firstPort = first.serverPort();
        if (listening) {
            connect(&first, &QTcpServer::newConnection, &first, [&] {
                while (QTcpSocket* socket = first.nextPendingConnection()) {
                    ++firstTries;
                    socket->abort();
                    socket->deleteLater();
                }
            });
        } else {
            first.close();
        }
        startClient({RemoteAddress("127.0.0.1", firstPort), RemoteAddress("127.0.0.1", second.port())});
        QTRY_VERIFY_WITH_TIMEOUT(second.count("STAR") == 1 && client->isStreaming(), 15000);
        int triesSoFar = firstTries;
        for (int round = 1; round <= 3; ++round) {
            // Well inside the period: the connection stays, pass after pass.
            for (int pass = 0; pass < 3; ++pass)
                dueOnWorker();
            fx_common::netTimings().clockSkew += int64_t(period) - 600;
            for (int pass = 0; pass < 3; ++pass)
                dueOnWorker();
            const QByteArray news = "000000000" + QByteArray::number(round) + " 11:00:00 01/03/2010 0 0 Live";
            second.sendToAll(news + "\r\n");
            QTRY_COMPARE_WITH_TIMEOUT(owner().streamedCount(), round, 10000);
            QCOMPARE(owner().streamedLines().last(), QString::fromLatin1("eng|" + news));
            QCOMPARE(second.connections, round);
            QCOMPARE(second.closed, round - 1);
            QCOMPARE(firstTries, triesSoFar);
            // The period is over: the first is tried, then the second again.
            fx_common::netTimings().clockSkew += 601;
            QTRY_VERIFY_WITH_TIMEOUT(second.count("STAR") == round + 1 && client->isStreaming(), 15000);
            QTRY_COMPARE_WITH_TIMEOUT(second.closed, round, 10000);
            if (listening)
                QVERIFY(firstTries > triesSoFar);
            triesSoFar = firstTries;
        }
    }

    // The game-mode news server starts listening while the mode switch is
    // still announced, just after the client's first attempt: the client
    // reaches it without waiting out the reconnection delay.
    void localServerListeningLateIsReachedPromptly()
    {
        fx_news::newsTimings().reconnectDelay = 600;
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();
        startClient({RemoteAddress("127.0.0.1", port)});
        QTRY_VERIFY_WITH_TIMEOUT(client->currentState() == &client->m_error, 10000);
        ScriptedNewsServer server(port);
        QVERIFY(server.isListening());
        QTRY_VERIFY_WITH_TIMEOUT(server.count("STAR") == 1, 30000);
        QCOMPARE(server.connections, 1);
    }

    // Refusals in a row back off to the reconnection delay, and the doubling
    // never runs past it.
    void localRefusedPauses_data()
    {
        QTest::addColumn<unsigned>("first");
        QTest::addColumn<unsigned>("retryDelay");
        QTest::addColumn<int>("refusedBefore");
        QTest::addColumn<qint64>("pause");
        QTest::newRow("first refusal") << 50u << 5u << 0 << qint64(50);
        QTest::newRow("second") << 50u << 5u << 1 << qint64(100);
        QTest::newRow("seventh") << 50u << 5u << 6 << qint64(3200);
        QTest::newRow("capped at the delay") << 50u << 5u << 7 << qint64(5000);
        QTest::newRow("long streak") << 50u << 5u << 64 << qint64(5000);
        QTest::newRow("long streak, long delay") << 50u << 900u << 64 << qint64(900000);
        QTest::newRow("prompt retry off") << 0u << 5u << 0 << qint64(5000);
        QTest::newRow("delay shorter") << 2000u << 1u << 0 << qint64(1000);
    }
    void localRefusedPauses()
    {
        QFETCH(unsigned, first);
        QFETCH(unsigned, retryDelay);
        QFETCH(int, refusedBefore);
        QFETCH(qint64, pause);
        QCOMPARE(qint64(fx_common::StateBasedClient::StateError::localRefusedPauseMs(first, retryDelay, refusedBefore)),
                 pause);
    }

    void localServerStream()
    {
        startLocalServer({"eng"});
        newsCore->postNews("eng", gms::RawNews{"Old news", "", false, false});
        startClient({RemoteAddress("127.0.0.1", localPort())});
        QTRY_COMPARE_WITH_TIMEOUT(owner().historyLines().size(), 1, 10000);
        QVERIFY(owner().historyLines().first().startsWith("eng|0000000001 "));
        QVERIFY(owner().historyLines().first().endsWith(" 0 0 Old news"));
        QTRY_VERIFY_WITH_TIMEOUT(client->isStreaming(), 10000);
        // The client streams once it has sent its STAR, the server once it
        // has read it: a headline posted in between belongs to no stream.
        // Posted again until one is streamed, as a loaded machine may hold
        // the server back.
        for (int attempt = 0; attempt < 40 && owner().streamedLines().isEmpty(); ++attempt) {
            newsCore->postNews("eng", gms::RawNews{"Rates unchanged", "line one\r\nline two", true, true});
            (void)QTest::qWaitFor([&] { return !owner().streamedLines().isEmpty(); }, 500);
        }
        QVERIFY(!owner().streamedLines().isEmpty());
        const QString line = owner().streamedLines().first();
        QVERIFY(QRegularExpression(QStringLiteral("^eng\\|000000000[2-9] ")).match(line).hasMatch());
        QVERIFY(line.endsWith(" 1 1 Rates unchanged"));

        fx_news::NewsContainer store("eng", fx_news::NewsContainer::PANEL);
        const NewsPtr news = store.createNews(line.mid(4).toStdString());
        QVERIFY(news);
        client->getNewsBody(news);
        QTRY_COMPARE_WITH_TIMEOUT(owner().bodyTexts().size(), 1, 10000);
        QCOMPARE(news->getBody(), QStringLiteral("line one\r\nline two"));
        QTRY_VERIFY_WITH_TIMEOUT(client->isStreaming(), 10000);
        QCOMPARE(owner().disconnected.load(), 0);
    }

    // In game mode a terminal asks for its interface language's news.
    void localServerLanguages_data()
    {
        QTest::addColumn<QStringList>("fileLanguages");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("served"); // empty: refused
        QTest::newRow("rus from an English file") << QStringList{"eng"} << "rus" << "English";
        QTest::newRow("cn_simp from an English file") << QStringList{"eng"} << "cn_simp" << "English";
        QTest::newRow("fr is refused") << QStringList{"eng"} << "fr" << "";
        QTest::newRow("rus from a file with rus") << QStringList{"rus", "eng"} << "rus" << "Russian";
        QTest::newRow("eng from a file with rus") << QStringList{"rus", "eng"} << "eng" << "English";
    }
    void localServerLanguages()
    {
        QFETCH(QStringList, fileLanguages);
        QFETCH(QString, asked);
        QFETCH(QString, served);
        startLocalServer(fileLanguages);
        for (const QString& language : fileLanguages)
            newsCore->postNews(language.toStdString(),
                               gms::RawNews{language == "eng" ? "English" : "Russian", "", false, false});
        owner().setLanguage(asked.toStdString(), asked == "cn_simp" ? "utf-8" : "win-1251");
        startClient({RemoteAddress("127.0.0.1", localPort())});
        if (served.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(owner().disconnected.load() >= 1, 10000);
            QVERIFY(owner().historyLines().isEmpty());
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(owner().historyLines().size(), 1, 10000);
        QVERIFY(owner().historyLines().first().startsWith(asked + "|"));
        QVERIFY(owner().historyLines().first().endsWith(" " + served));
        QTRY_VERIFY_WITH_TIMEOUT(client->isStreaming(), 10000);
        QCOMPARE(owner().disconnected.load(), 0);
    }
};

QTEST_MAIN(TestNewsClient)
#include "tst_newsclient.moc"
