// The module object against a scripted core: exceptions at its entry, the
// status-bar line, the game-mode event, proxy credentials, the settings
// document path and the rules of its event emission.
#include "modkit/records/coremessages.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/records/transportconfig.h"
#include "modkit/testing/fakecore.h"
#include "modkit/testing/pipewatch.h"
#include "modkit/testing/testenvironment.h"
#include "modules/dealing/idsmodule.h"
#include "modules/dealing/protocol/idsexception.h"

#include <QtTest>

#include <cstring>
#include <memory>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// These are bare numbers used as handles: the tests hand them out and compare them, and no object
// stands behind them.
void* const StatusBar = reinterpret_cast<void*>(0x700);
void* const MainWindow = reinterpret_cast<void*>(0x701);
void* const DealingHandle = reinterpret_cast<void*>(0x702);

// Throws what the test asks for from inside the module's message entry.
class CThrowingModule : public CIdsModule
{
public:
    // The test sets this after start() and before it sends 9999. Values without a case, such as -1
    // and 6, end in the default branch, which throws a plain int.
    int kind = -1;

protected:
    int OnOtherMessage(void*, int message, FX_WPARAM, FX_LPARAM) override
    {
        // Only the test's own number throws. Other messages that reach this override return 0, so
        // starting and stopping the module is not disturbed.
        if (message != 9999)
            return 0;
        switch (kind) {
        case 0:
            throw ProtocolException("protocol");
        case 1:
            throw SessionException("session");
        case 2:
            throw IdsException("ids");
        case 3:
            throw QFormException("form");
        case 4:
            throw IdsReportException("report");
        case 5:
            throw std::runtime_error("other");
        default:
            throw 5;
        }
    }
};
} // namespace

class TestIdsModule : public QObject
{
    Q_OBJECT
    std::unique_ptr<fxtest::TestEnvironment> env;
    // Members are destroyed in reverse order, so the module goes before the core it is attached
    // to, and the core before the environment. cleanup() resets them in the same order.
    std::unique_ptr<fxtest::CFakeCore> core;
    std::unique_ptr<CThrowingModule> module;
    // This has to be set before start(), which copies it; a later change has no effect on the
    // running module.
    bool withStatusBar = true;

    // The answers are installed before the module is attached and gets its first message, since it
    // may ask for interfaces while it handles create and start. Create is sent before start.
    void start()
    {
        core = std::make_unique<fxtest::CFakeCore>();
        module = std::make_unique<CThrowingModule>();
        // The local copy lets the lambda hold the value itself and not the test object.
        const bool statusBar = withStatusBar;
        core->Answer(CORE_GET_INTERFACE, [statusBar](void*, FX_WPARAM w, FX_LPARAM) {
            auto* key = reinterpret_cast<coreNameInterface*>(w);
            void* handle = nullptr;
            if (std::strcmp(key->type, iface::StatusBar) == 0 && statusBar)
                handle = StatusBar;
            if (std::strcmp(key->type, iface::MainWindow) == 0)
                handle = MainWindow;
            // A found interface sets the word to 1 and puts the handle into slot 0 of the caller's
            // array. Otherwise the word is 0 and the array stays as the caller left it.
            key->word = handle ? 1 : 0;
            if (handle)
                static_cast<void**>(key->pointer)[0] = handle;
            return 0;
        });
        core->Answer(CORE_REGISTER_INTERFACE, [](void*, FX_WPARAM w, FX_LPARAM) {
            auto* key = reinterpret_cast<coreNameInterface*>(w);
            // Here the pointer field itself receives the handle, unlike the lookup above, where it
            // leads to an array. The dealing interface gets 0x702, the receiver that
            // gameModeEvent() puts into its events; all other registrations share 0x703.
            key->pointer = std::strcmp(key->type, iface::Dealing) == 0 ? DealingHandle : reinterpret_cast<void*>(0x703);
            return 0;
        });
        core->Attach(*module);
        module->ReceiveMessageWrap(nullptr, CORE_CREATE_INTERFACE, 0, 0);
        module->ReceiveMessageWrap(nullptr, CORE_START_MODULE, 0, 0);
    }

private slots:
    // Qt Test calls this before each data row, so a row never sees the log of another. The module
    // is not started here, because some tests must first prepare the log's place or switch the
    // status bar off.
    void init()
    {
        env = std::make_unique<fxtest::TestEnvironment>();
        withStatusBar = true;
    }
    void cleanup()
    {
        // Tests that never call start() leave the module null. The "not running" row of
        // stateEventRules() has stopped it already, so the module gets a second stop there and
        // must bear it.
        if (module)
            module->ReceiveMessageWrap(nullptr, CORE_STOP_MODULE, 0, 0);
        module.reset();
        core.reset();
        env.reset();
    }

    // The first four kinds give result 0 and their own text in the log. The last three give result
    // 1 and the common "Unknown throw" line, so IdsReportException is treated like a foreign
    // exception and not like IdsException.
    void exceptionsStayInside_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("logged");
        QTest::newRow("protocol") << 0 << 0 << "protocol";
        QTest::newRow("session") << 1 << 0 << "session";
        QTest::newRow("ids") << 2 << 0 << "ids";
        QTest::newRow("form") << 3 << 0 << "form";
        QTest::newRow("report") << 4 << 1 << "Unknown throw in <CIdsModule::ReceiveMessageWrap>";
        QTest::newRow("another std::exception") << 5 << 1 << "Unknown throw in <CIdsModule::ReceiveMessageWrap>";
        QTest::newRow("not an exception class") << 6 << 1 << "Unknown throw in <CIdsModule::ReceiveMessageWrap>";
    }
    void exceptionsStayInside()
    {
        QFETCH(int, kind);
        QFETCH(int, result);
        QFETCH(QString, logged);
        start();
        module->kind = kind;
        // The call goes through the wrapper, which has to catch the throw and turn it into a
        // return value; an exception that got out would fail the test here.
        QCOMPARE(module->ReceiveMessageWrap(module.get(), 9999, 0, 0), result);
        QFile log(QDir::homePath() + "/idsQuarne.log");
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromLocal8Bit(log.readAll());
        // The thrown int of kind 6 is excused from the "Throw in" line, while the row's own text
        // is demanded of all seven kinds.
        QVERIFY(text.contains("Throw in <ReceiveMessageWrap>") || kind == 6);
        QVERIFY2(text.contains(logged), qPrintable(text));
    }

    void startsWhateverStandsAtItsLog_data()
    {
        QTest::addColumn<bool>("pipe");
        QTest::newRow("a pipe") << true;
        QTest::newRow("a link to another file") << false;
    }
    // A pipe at "~/idsQuarne.log" never holds the start (the program would
    // come up without a window), and a link there never carries the log's
    // lines to the file it leads to: either is kept aside as itself and the
    // start writes a fresh log.
    void startsWhateverStandsAtItsLog()
    {
        QFETCH(bool, pipe);
        const QString log = QDir::homePath() + "/idsQuarne.log";
        // This file is the target of the link in the second row. Its content is compared at the
        // end to prove that no log line was written through the link.
        const QString other = env->FilePath("other.txt");
        {
            QFile file(other);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a log\n");
        }
        // The pipe or link must stand there before start(), as the module opens its log while
        // starting. Opening a pipe for writing normally blocks until someone reads it, which is
        // the hang the first row looks for.
        if (pipe)
            QCOMPARE(::mkfifo(QFile::encodeName(log).constData(), 0600), 0);
        else
            QVERIFY(QFile::link(other, log));
        // The expected warning is announced before the start that causes it. Qt Test also fails
        // the row if the warning never comes, so this line is a check as well as a filter.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Log .*/idsQuarne\\.log was no plain file: kept as "
                                                              ".*/idsQuarne\\.log\\.broken, a fresh log started$"));
        {
            // The watch covers just the start. A true answer from stop() means that the start hung
            // on the pipe, and it fails the row.
            PipeWatch watch(log);
            start();
            QVERIFY2(!watch.stop(), "the start waited on the pipe at its log");
        }
        QVERIFY(module->isRunning());
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("Start idsQuarne module"));
        struct stat info;
        // lstat looks at the entry itself. A plain stat would follow the link and report the
        // regular file behind it, so the second row could not tell a kept link from a copy.
        QCOMPARE(::lstat(QFile::encodeName(log + ".broken").constData(), &info), 0);
        QCOMPARE(info.st_mode & S_IFMT, pipe ? mode_t(S_IFIFO) : mode_t(S_IFLNK));
        QFile kept(other);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("not a log\n"));
    }

    void statusBarLine_data()
    {
        QTest::addColumn<bool>("statusBar");
        QTest::newRow("with the status-bar service") << true;
        QTest::newRow("without it") << false;
    }
    void statusBarLine()
    {
        QFETCH(bool, statusBar);
        withStatusBar = statusBar;
        start();
        QString shown;
        core->Answer(MSB_ADD_MESSAGE, [&shown](void* target, FX_WPARAM w, FX_LPARAM) {
            const auto* message = reinterpret_cast<const msb_message*>(w);
            // A line sent to another handle, or with a timeout other than -1, leaves the text
            // empty and so fails the first row. Without the service no message may be sent at all.
            if (target == StatusBar && message->timeout == -1)
                shown = QString::fromUtf16(message->text);
            return 0;
        });
        module->SendStateStr(QStringLiteral("Data server: 127.0.0.1"));
        QCOMPARE(core->Count(MSB_ADD_MESSAGE), statusBar ? 1 : 0);
        QCOMPARE(shown, statusBar ? QString("Data server: 127.0.0.1") : QString());
    }

    void gameModeEvent()
    {
        start();
        auto config = std::make_unique<TransportConfig>();
        // Zeroing leaves the other servers of the configuration with empty hosts and port 0; only
        // the first dealer and the first data entry are filled.
        std::memset(config.get(), 0, sizeof(TransportConfig));
        std::strcpy(config->productDealer[0].host, "127.0.0.1");
        config->productDealer[0].port = 1048;
        std::strcpy(config->productData[0].host, "127.0.0.1");
        config->productData[0].port = 1049;
        FXEvent event;
        std::memset(&event, 0, sizeof(event));
        event.receiver = DealingHandle;
        event.receiverObject = module.get();
        event.code = GAME_MODE_ON;
        // Switching on without a payload is refused with 1 and leaves the mode at 0. The same
        // event with a configuration attached returns 0 and sets mode 1, with ports 1048 and 1049
        // taken from it.
        QCOMPARE(module->ReceiveMessageWrap(module.get(), CORE_RECIVE_EVENT, FX_WPARAM(&event), 0), 1);
        QCOMPARE(module->mode(), 0);
        event.payload = config.get();
        QCOMPARE(module->ReceiveMessageWrap(module.get(), CORE_RECIVE_EVENT, FX_WPARAM(&event), 0), 0);
        QCOMPARE(module->mode(), 1);
        QCOMPARE(module->gameServers().dealerPort, 1048);
        QCOMPARE(module->gameServers().dataPort, 1049);
        // The second argument picks the set of servers, 0 for game and 1 for real, whichever mode
        // is on: both are asked for here while mode is 1. A null name gives a null pointer.
        QCOMPARE(module->GetAddressForName("x", 0), &module->gameServers());
        QCOMPARE(module->GetAddressForName("x", 1), &module->realServers());
        QCOMPARE(module->GetAddressForName(nullptr, 0), nullptr);
        event.code = GAME_MODE_OFF;
        QCOMPARE(module->ReceiveMessageWrap(module.get(), CORE_RECIVE_EVENT, FX_WPARAM(&event), 0), 0);
        QCOMPARE(module->mode(), 0);
        // With a receiver other than the handle given at registration the event is answered with
        // 1, although its code and payload were accepted before.
        event.receiver = reinterpret_cast<void*>(0x999);
        QCOMPARE(module->ReceiveMessageWrap(module.get(), CORE_RECIVE_EVENT, FX_WPARAM(&event), 0), 1);
    }

    void proxyCredentialsDecoded()
    {
        start();
        core->Answer(MWI_GET_PROXY_STATE, [](void* target, FX_WPARAM w, FX_LPARAM) {
            // Another target gets a refusal, so the credentials arrive only if the module asks the
            // main window handle it looked up at the start.
            if (target != MainWindow)
                return 1;
            auto* state = reinterpret_cast<mwiProxyState*>(w);
            state->enabled = 1;
            std::strcpy(state->server, "127.0.0.1");
            state->port = 3128;
            // The answer carries Base64, so "trader" travels as "dHJhZGVy". The module must decode
            // both fields in place and leave the port as it is.
            std::strcpy(state->login, QByteArray("trader").toBase64().constData());
            std::strcpy(state->password, QByteArray("s3cret").toBase64().constData());
            return 0;
        });
        mwiProxyState state;
        module->GetProxyData(state);
        QCOMPARE(QByteArray(state.login), QByteArray("trader"));
        QCOMPARE(QByteArray(state.password), QByteArray("s3cret"));
        QCOMPARE(state.port, 3128);
    }

    void settingsDocumentPath_data()
    {
        QTest::addColumn<int>("folderLength");
        QTest::addColumn<bool>("accepted");
        // The suffix has 19 characters. A folder of 235 gives a path of 254, which is accepted;
        // one of 236 gives 255, which is refused.
        const int suffix = int(std::strlen("/Temp/idsQuarne.vdd"));
        QTest::newRow("fits") << 254 - suffix << true;
        QTest::newRow("one unit too long") << 255 - suffix << false;
    }
    void settingsDocumentPath()
    {
        QFETCH(int, folderLength);
        QFETCH(bool, accepted);
        // The slash counts towards the length, so the rest is one character shorter. Refusal shows
        // as an empty path, and as the function is static no module is started.
        const QString folder = "/" + QString(folderLength - 1, 'w');
        const QString path = CIdsModule::SettingsDocumentPath(folder);
        QCOMPARE(!path.isEmpty(), accepted);
        if (accepted)
            QCOMPARE(path, folder + "/Temp/idsQuarne.vdd");
    }

    void stateEventRules_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("withSession");
        QTest::addColumn<bool>("emitted");
        QTest::newRow("running with a session") << true << true << true;
        QTest::newRow("not running") << false << true << false;
        QTest::newRow("no session") << true << false << false;
    }
    void stateEventRules()
    {
        QFETCH(bool, running);
        QFETCH(bool, withSession);
        QFETCH(bool, emitted);
        start();
        if (!running)
            module->ReceiveMessageWrap(nullptr, CORE_STOP_MODULE, 0, 0);
        // Starting and stopping have already sent messages to the core. Clearing them leaves only
        // what EmitEventObject() sends to be counted.
        core->Clear();
        fxdChangeStateIdsObject record{module->dealingHandle(), withSession ? reinterpret_cast<void*>(0x55) : nullptr,
                                       0, 0};
        module->EmitEventObject(&record, FXD_CHANGE_STATE_IDS_OBJECT);
        QCOMPARE(core->Count(CORE_EMIT_EVENT), emitted ? 1 : 0);
        // In the refused rows there is no last event to look at. An emitted event travels in
        // lparam, while the events the module receives in gameModeEvent() come in wparam.
        if (emitted) {
            const auto* event = reinterpret_cast<const FXEvent*>(core->Last(CORE_EMIT_EVENT)->lparam);
            QCOMPARE(event->code, int(FXD_CHANGE_STATE_IDS_OBJECT));
            QCOMPARE(event->payloadSize, int(FX_RECORD_SIZE(16, 2)));
            QCOMPARE(QByteArray(event->name), QByteArray("Interface Dealing Tolmar"));
        }
    }
};

QTEST_MAIN(TestIdsModule)
#include "tst_idsmodule.moc"
