// The dealer module against a scripted core: its description, interface,
// texts and start line, the edition parameters, the game-mode event with
// its subscriptions and quote gate, and the port-taken boxes.
#include "modkit/records/configrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/dparecords.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/quoterecords.h"
#include "modkit/testing/fakecore.h"
#include "modkit/testing/scripteddialogs.h"
#include "modkit/testing/testenvironment.h"
#include "modules/replaydealing/gmdealingmodule.h"

#include "dealerclient.h"

#include <QTcpServer>
#include <QtTest>

#include <memory>

using namespace dealertest;

namespace {
// One quote request as the quote provider saw it during the call.
struct QuoteCall
{
    int message;
    // The interface handle the message was addressed to; it is compared with g_candleHandle.
    void* target;
    QString name;
    QByteArray type;
    char letter;
    // Who subscribed: the module's own interface handle here, and in object the instrument item
    // that later quotes are addressed to.
    void* handle;
    void* object;
};

// What GetModule returns. start() points it at the current module and cleanup clears it, so it
// does not outlive the module it names.
CGmDealingModule* g_module = nullptr;
// Only the addresses of these two integers matter: they stand for two distinct interface handles,
// and their values are not read.
int g_ownHandle = 0;
int g_candleHandle = 0;

// Stops at the first zero unit or after size units, so a name that fills its whole buffer is not
// read past the end.
QString utf16(const unsigned short* units, int size)
{
    QString text;
    for (int i = 0; i < size && units[i]; ++i)
        text.append(QChar(units[i]));
    return text;
}

bool portIsFree(quint16 port)
{
    QTcpServer probe;
    return probe.listen(QHostAddress(QStringLiteral("127.0.0.1")), port);
}
} // namespace

// Kept outside the unnamed namespace so that it has external linkage and code in other translation
// units can reach it.
CModule* GetModule()
{
    return g_module;
}

// Drives one module through its message entry point while a fake core plays the other side. A test
// sets m_editionLoaded if it needs to, calls start(), then sends events and quotes and inspects
// what the fake recorded. Members are destroyed in reverse order, so the module goes before the
// core it is attached to.
class TestDealerModule : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::TestEnvironment> m_env;
    std::unique_ptr<fxtest::CFakeCore> m_core;
    std::unique_ptr<CGmDealingModule> m_module;
    // The fake core hands out the address of this member, so it has to stay alive as long as the
    // module does. The first three values differ from the defaults 0.2, 0.4 and 1.2, so a test can
    // tell which set was used.
    csmGmDealingParam m_edition{0.5f, 0.75f, 2.5f, 9};
    // Chooses between m_edition and a null pointer in the core's answer, so it has to be set
    // before start().
    bool m_editionLoaded = false;
    QList<QuoteCall> m_quoteCalls;

    // The answers are installed before the module is attached, because creating the interface and
    // starting the module already send requests to the core. Tests call this themselves rather
    // than init, so that they can prepare the edition data first.
    void start()
    {
        m_core = std::make_unique<fxtest::CFakeCore>();
        // Registration stores the handle in the record's pointer field itself. The look-up below
        // is different: there the field holds the address of the variable that receives the
        // handle.
        m_core->Answer(CORE_REGISTER_INTERFACE, [](void*, FX_WPARAM wparam, FX_LPARAM) {
            reinterpret_cast<coreNameInterface*>(wparam)->pointer = &g_ownHandle;
            return 0;
        });
        // Only the candle interface is found. For any other type the record stays untouched, and
        // the return value is 0 in both cases, so the result can be seen only in the record.
        m_core->Answer(CORE_GET_INTERFACE, [](void*, FX_WPARAM wparam, FX_LPARAM) {
            auto* key = reinterpret_cast<coreNameInterface*>(wparam);
            if (QByteArray(key->type) != iface::Candle)
                return 0;
            *static_cast<void**>(key->pointer) = &g_candleHandle;
            key->word = 1;
            return 0;
        });
        // The parameter is the address of the caller's pointer. Null stored there means that no
        // edition data is loaded, which is a regular case and still returns 0.
        m_core->Answer(CORE_GET_GM_DEALING_PARAM, [this](void*, FX_WPARAM wparam, FX_LPARAM) {
            *reinterpret_cast<csmGmDealingParam**>(wparam) = m_editionLoaded ? &m_edition : nullptr;
            return 0;
        });
        // One handler serves both messages, because they carry the same two records with the
        // operands swapped: subscribing passes the subscriber first and the instrument second,
        // unsubscribing the other way round.
        for (const int message : {int(FXTR_SUBSCRIBE), int(FXTR_UNSUBSCRIBE)}) {
            m_core->Answer(message, [this, message](void* target, FX_WPARAM wparam, FX_LPARAM lparam) {
                const bool subscribe = message == FXTR_SUBSCRIBE;
                auto* who = reinterpret_cast<CORE_OBJECT_SYSTEM*>(subscribe ? wparam : lparam);
                auto* identity = reinterpret_cast<coreNameInstrument*>(subscribe ? lparam : wparam);
                // The texts are copied into Qt types at once, so the list does not depend on how
                // long the caller keeps its records.
                m_quoteCalls << QuoteCall{
                    message,     target,     utf16(identity->name, 255), identity->symbol, identity->period.letter,
                    who->handle, who->object};
                return 0;
            });
        }
        m_module = std::make_unique<CGmDealingModule>();
        // Set before the module receives its first message, so GetModule already answers while the
        // module is created and started.
        g_module = m_module.get();
        m_core->Attach(*m_module);
        QCOMPARE(m_module->ReceiveMessageWrap(nullptr, CORE_CREATE_INTERFACE, 0, 0), 0);
        QCOMPARE(m_module->ReceiveMessageWrap(nullptr, CORE_START_MODULE, 0, 0), 0);
    }

    // Sends an event addressed to this very module: both the interface handle and the object have
    // to match, as eventsForOthers shows. The cast stores the address of the CModule part. The
    // configuration is passed by address, and null is enough for switching off.
    int gameMode(int code, TransportConfig* config)
    {
        FXEvent event;
        std::memset(&event, 0, sizeof(event));
        event.receiver = &g_ownHandle;
        event.receiverObject = static_cast<CModule*>(m_module.get());
        event.code = code;
        event.payload = config;
        return m_module->ReceiveMessageWrap(m_module.get(), CORE_RECIVE_EVENT, reinterpret_cast<FX_WPARAM>(&event), 0);
    }
    // With port 0 the server gets a free port, so tests read the real number from the server
    // afterwards. The configuration is a local and lives only for the duration of the call. Only
    // the first dealer and data entries are filled.
    int gameOn(unsigned dealerPort = 0, unsigned dataPort = 0)
    {
        TransportConfig config;
        std::memset(&config, 0, sizeof(config));
        config.productDealer[0].port = int32_t(dealerPort);
        config.productData[0].port = int32_t(dataPort);
        return gameMode(GAME_MODE_ON, &config);
    }
    // Needs a running server, because the quote is addressed by the instrument item that was
    // passed as the object when subscribing. Everything but the closing price stays zero.
    void quote(int code, float close)
    {
        fxtrUpdateQuote update;
        std::memset(&update, 0, sizeof(update));
        update.candle.close = close;
        m_module->ReceiveMessageWrap(m_module.get(), FXTR_UPDATE_QUOTE,
                                     reinterpret_cast<FX_WPARAM>(m_module->server()->instruments().getSubsForId(code)),
                                     reinterpret_cast<FX_LPARAM>(&update));
    }
    QList<QuoteCall> quoteCalls(int message)
    {
        QList<QuoteCall> list;
        for (const QuoteCall& call : m_quoteCalls)
            if (call.message == message)
                list << call;
        return list;
    }
    QList<fxtest::SentMessage> sent(int message)
    {
        QList<fxtest::SentMessage> list;
        for (const fxtest::SentMessage& entry : m_core->Sent())
            if (entry.message == message)
                list << entry;
        return list;
    }
    // The offer the dealer makes for code 3 now, or an empty body when none comes
    // before the answer to a request that is always answered.
    QByteArray offerForJpy()
    {
        // The port is asked from the current server each time, since a restarted server may listen
        // elsewhere. The error texts below are not empty, so a connection problem cannot pass for
        // a missing offer.
        Client dealer;
        if (!dealer.connectTo(quint16(m_module->server()->dealerPort())))
            return "no connection";
        dealer.login(164);
        if (!dealer.waitFrames(7))
            return "no login";
        wire::RequestNlfQuarne request;
        request.instrumentId = 3;
        dealer.send(146, bodyOf(request));
        // a second login is answered whatever the price does
        dealer.login(164);
        // Each login is answered with seven frames. Without an offer 14 frames are the two
        // answers; with one, the offer lies ahead of the second answer and is among the first 14.
        if (!dealer.waitFrames(14))
            return "no answer";
        for (const Frame& frame : dealer.frames())
            if (frame.type == 151)
                return frame.body;
        return QByteArray();
    }

private slots:
    void init()
    {
        m_env = std::make_unique<fxtest::TestEnvironment>();
        QVERIFY(m_env->IsValid());
        // QtTest runs all test functions on one object, so state left by the previous test is
        // cleared here.
        m_editionLoaded = false;
        m_quoteCalls.clear();
    }
    void cleanup()
    {
        // The module is null for tests that never call start(), such as description().
        if (m_module)
            m_module->ReceiveMessageWrap(nullptr, CORE_STOP_MODULE, 0, 0);
        // The module goes while the core it is attached to still exists, and the environment with
        // the work folder goes last.
        m_module.reset();
        g_module = nullptr;
        m_core.reset();
        m_env.reset();
    }

    // Needs no core: the module is neither attached nor started.
    void description()
    {
        CGmDealingModule module;
        MODULE_INFO info;
        std::memset(&info, 0, sizeof(info));
        module.GetModuleInfoWrap(&info);
        QCOMPARE(QByteArray(info.name), QByteArray("Zerv.GameDealing module"));
        QCOMPARE(QByteArray(info.description), QByteArray("Imitation Dealing"));
        QCOMPARE(info.majorVersion, 1u);
        QCOMPARE(info.middleVersion, 0u);
        QCOMPARE(info.minorVersion, 17u);
        QCOMPARE(info.coreVersion, 7u);
        // Compares exactly 20 bytes, the full length of the expected text, so it does not rely on
        // a terminating zero as the name and description above do.
        QCOMPARE(QByteArray(info.contextName, 20), QByteArray("CTranslateDealingDem"));
        QCOMPARE(info.build, 44u);
    }

    void interfaceTextsAndStartLine()
    {
        start();
        const QList<fxtest::SentMessage> registrations = sent(CORE_REGISTER_INTERFACE);
        QCOMPARE(registrations.size(), 1);
        QCOMPARE(m_module->OwnInterface(), static_cast<void*>(&g_ownHandle));
        const QList<fxtest::SentMessage> texts = sent(CORE_INSERT_TRANSLATE);
        QCOMPARE(texts.size(), 21);
        QFile log(m_env->WorkFolder() + "/temp/gmDealing.log");
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("======================= Start gmDealing module ====================="));
        // One subscription is enough for game mode going on and off, since both arrive as codes of
        // the same event.
        QCOMPARE(m_core->Count(CORE_SUBSCRIBE_EVENT), 1);
    }

    void editionParameters_data()
    {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<float>("oneOff");
        QTest::addColumn<float>("commission");
        QTest::addColumn<float>("limit");
        QTest::newRow("no edition data: the edition's defaults") << false << 0.2f << 0.4f << 1.2f;
        QTest::newRow("edition data") << true << 0.5f << 0.75f << 2.5f;
    }
    void editionParameters()
    {
        QFETCH(bool, loaded);
        QFETCH(float, oneOff);
        QFETCH(float, commission);
        QFETCH(float, limit);
        // Has to precede start(), because the parameters are compared right after it.
        m_editionLoaded = loaded;
        start();
        QCOMPARE(m_module->parameters().oneOffCommission, oneOff);
        QCOMPARE(m_module->parameters().commission, commission);
        QCOMPARE(m_module->parameters().limit, limit);
    }

    void gameModeSubscribesAndGatesQuotes()
    {
        start();
        QCOMPARE(gameOn(), 0);
        QVERIFY(m_module->server());
        const QList<QuoteCall> subscriptions = quoteCalls(FXTR_SUBSCRIBE);
        QCOMPARE(subscriptions.size(), 11);
        const QStringList names{"CHF", "EUR", "GBP", "JPY",    "EURJPY", "EURCHF",
                                "CAD", "NZD", "AUD", "CHFJPY", "CADJPY"};
        for (int i = 0; i < 11; ++i) {
            QCOMPARE(subscriptions[i].target, static_cast<void*>(&g_candleHandle));
            QCOMPARE(subscriptions[i].handle, static_cast<void*>(&g_ownHandle));
            // Each subscription names its own instrument item, in list order. The same pointer
            // comes back with every quote, which is how quote() picks the instrument.
            QCOMPARE(subscriptions[i].object,
                     static_cast<void*>(m_module->server()->instruments().getSubsForOffset(i)));
            QCOMPARE(subscriptions[i].name, names[i]);
            QCOMPARE(subscriptions[i].type, QByteArray("Mid"));
            QCOMPARE(subscriptions[i].letter, 'I');
        }

        // before the main window loaded: no price
        quote(3, 81.237f);
        QCOMPARE(offerForJpy(), QByteArray());
        m_module->ReceiveMessageWrap(nullptr, CORE_MAINWINDOW_ISLOADING, 0, 0);
        // The quote sent before loading was dropped and not kept, so the price has to come again.
        quote(3, 81.237f);
        // Two bytes at offset 5 hold the points, low byte first: 81.237 becomes 8124, or 0x1FBC.
        QCOMPARE(offerForJpy().mid(5, 2).toHex(' '), QByteArray("bc 1f"));

        // a second GAME_MODE_ON replaces the server
        const main_work::CMainWorker* first = m_module->server();
        // Read now, because the next gameOn() replaces this server and the pointer must not be
        // used afterwards.
        const quint16 firstPort = quint16(first->dealerPort());
        QCOMPARE(gameOn(), 0);
        QVERIFY(m_module->server());
        QVERIFY(portIsFree(firstPort));
        QCOMPARE(quoteCalls(FXTR_UNSUBSCRIBE).size(), 11);
        // The gate is still open, but the price belonged to the old server's instruments; the new
        // one has none until a quote arrives.
        QCOMPARE(offerForJpy(), QByteArray());

        // after the main window started closing: quotes are dropped and the server goes
        m_module->ReceiveMessageWrap(nullptr, CORE_MAINWINDOW_ISCLOSE, 0, 0);
        QVERIFY(!m_module->server());
        // Game mode can still be switched on after the close message and the dealer answers
        // logins, but the quote that follows does not reach it.
        QCOMPARE(gameOn(), 0);
        quote(3, 81.237f);
        QCOMPARE(offerForJpy(), QByteArray());
    }

    // The quote transport's word that an instrument's feed is lost (3059)
    // reaches the dealer: no offer at the frozen price until the next quote;
    // data that flows again brings no price by itself.
    void lostFeedHoldsOffersUntilTheNextQuote()
    {
        start();
        QCOMPARE(gameOn(), 0);
        m_module->ReceiveMessageWrap(nullptr, CORE_MAINWINDOW_ISLOADING, 0, 0);
        quote(3, 81.237f);
        QCOMPARE(offerForJpy().mid(5, 2).toHex(' '), QByteArray("bc 1f"));
        // The state is passed by address with the instrument item, as for a quote: 1 reports the
        // feed lost, 0 reports it flowing again.
        auto feed = [this](int lost) {
            coreStateConnect state{nullptr, lost};
            return m_module->ReceiveMessageWrap(
                m_module.get(), CORE_CHANGE_CONNECT,
                reinterpret_cast<FX_WPARAM>(m_module->server()->instruments().getSubsForId(3)),
                reinterpret_cast<FX_LPARAM>(&state));
        };
        QCOMPARE(feed(1), 0);
        QCOMPARE(offerForJpy(), QByteArray());
        QCOMPARE(feed(0), 0);
        QCOMPARE(offerForJpy(), QByteArray());
        // 81.25 gives 8125 points, 0x1FBD, one more than before, so the offer is known to use the
        // new price and not the held one.
        quote(3, 81.25f);
        QCOMPARE(offerForJpy().mid(5, 2).toHex(' '), QByteArray("bd 1f"));
    }

    void gameModeOffUnsubscribesAndFreesThePorts()
    {
        start();
        QCOMPARE(gameOn(), 0);
        // Both ports are read while the server exists, since switching off removes it.
        const quint16 dealer = quint16(m_module->server()->dealerPort());
        const quint16 data = quint16(m_module->server()->dataPort());
        QCOMPARE(gameMode(GAME_MODE_OFF, nullptr), 0);
        QVERIFY(!m_module->server());
        // the operands reversed: the instrument first, then who subscribed (read so by the fake)
        const QList<QuoteCall> drops = quoteCalls(FXTR_UNSUBSCRIBE);
        QCOMPARE(drops.size(), 11);
        QCOMPARE(drops[0].name, QStringLiteral("CHF"));
        QCOMPARE(drops[10].name, QStringLiteral("CADJPY"));
        QCOMPARE(drops[0].handle, static_cast<void*>(&g_ownHandle));
        QCOMPARE(drops[0].type, QByteArray("Mid"));
        QVERIFY(portIsFree(dealer));
        QVERIFY(portIsFree(data));
        // nothing to stop: nothing happens
        QCOMPARE(gameMode(GAME_MODE_OFF, nullptr), 0);
        QCOMPARE(m_module->ReceiveMessageWrap(nullptr, CORE_STOP_MODULE, 0, 0), 0);
    }

    // The three refusals return different values: 1 for another receiver, 0 for the right receiver
    // with another object, and 1 for a matching event without a configuration. The last check
    // covers all three, as none of them may start a server.
    void eventsForOthers()
    {
        start();
        FXEvent event;
        std::memset(&event, 0, sizeof(event));
        event.receiver = &g_candleHandle;
        event.code = GAME_MODE_ON;
        QCOMPARE(m_module->coreReceiveEvent(&event), 1);
        event.receiver = &g_ownHandle;
        event.receiverObject = &g_candleHandle;
        QCOMPARE(m_module->coreReceiveEvent(&event), 0);
        event.receiverObject = static_cast<CModule*>(m_module.get());
        QCOMPARE(m_module->coreReceiveEvent(&event), 1); // no payload
        QVERIFY(!m_module->server());
    }

    void portTaken_data()
    {
        QTest::addColumn<bool>("both");
        QTest::newRow("dealer port") << false;
        QTest::newRow("both ports") << true;
    }
    void portTaken()
    {
        QFETCH(bool, both);
        start();
        fxtest::CScriptedDialogs dialogs;
        // The blockers listen on ports chosen by the system and keep them until the test ends, so
        // the dealer cannot bind them.
        QTcpServer dealer;
        QTcpServer data;
        QVERIFY(dealer.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        if (both)
            QVERIFY(data.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        // The call returns 0 even though the server cannot start; the failure shows in the boxes
        // and in the request to switch game mode off. When only the dealer port is blocked, the
        // data port stays 0 and raises no box.
        QCOMPARE(gameOn(dealer.serverPort(), both ? data.serverPort() : 0), 0);
        const int expected = both ? 2 : 1;
        // QTRY_COMPARE runs the event loop while it waits, so boxes shown after the call returns
        // are counted too.
        QTRY_COMPARE(dialogs.boxes().size(), expected);
        QCOMPARE(m_core->Count(CORE_SWITCH_GAME_OFF), expected);
        // One occupied port is enough to leave no server, even when the other could be opened.
        QVERIFY(!m_module->server());
        const fxtest::CScriptedDialogs::Box& box = dialogs.boxes().first();
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.title, QStringLiteral("Error"));
        QCOMPARE(box.buttons, QStringList{"Ok"});
        // All texts are gathered first, so the order of the two boxes does not matter.
        QStringList texts;
        for (const fxtest::CScriptedDialogs::Box& shown : dialogs.boxes())
            texts << shown.text;
        QVERIFY(texts.contains(QStringLiteral("Port %1 is occupied by some other application. Maybe one more instance "
                                              "of trading platform is running in GameMode.")
                                   .arg(dealer.serverPort())));
        if (both)
            QVERIFY(texts.contains(QStringLiteral("Port %1 is occupied by some other application. Maybe one more "
                                                  "instance of trading platform is running in GameMode.")
                                       .arg(data.serverPort())));
    }
};

QTEST_MAIN(TestDealerModule)
#include "tst_dealermodule.moc"
