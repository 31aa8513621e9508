// Queued requests through the real core: the order of the answers, that
// they arrive on the GUI thread, that none comes after the stop, unknown
// handles, and the game-mode refusal.
#include "core/app/core.h"
#include "core/testing/fixturehost.h"
#include "fixtures/fixtureapi.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/historystorerecords.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/transportconfig.h"
#include "modkit/testing/testenvironment.h"
#include "modules/historystore/tests/queue/fixtures/heldstore.h"
#include "modules/historystore/tests/storetesting.h"

#include <QLibrary>
#include <QThread>
#include <QtEndian>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {
// Answer messages, one per queued request, so the order shows which was served when.
enum { ANSWER_FIRST = 9970 };

// What one answer looked like at the moment it arrived. onMessage fills it, and the tests compare
// only these copies, because the store's record is gone by then.
struct Answer
{
    int message;
    // Stays -1 for an insert, so that it cannot be taken for a read that found 0 candles.
    int count;
    int32_t lastTime;
    bool onGuiThread;
};
// Grows by one for each answer and is emptied by init before each test function, so the indexes in
// a test start at 0.
QList<Answer> g_answers;

// The hook that initTestCase puts into the recorder plug-in; it turns the messages sent there into
// entries of g_answers.
void onMessage(const char*, void*, int message, FX_WPARAM wparam, FX_LPARAM)
{
    // Accepts 9970 to 9989 only, so a test that needs an offset of 20 or more must widen this
    // range first.
    if (message < ANSWER_FIRST || message >= ANSWER_FIRST + 20)
        return;
    Answer answer{message, -1, 0, QThread::currentThread() == QCoreApplication::instance()->thread()};
    // A read's answer is the store's copy of the request with its buffer,
    // valid during this call only.
    if (message % 2 == 0) {
        // wparam is taken for a request only when the message is even. 9970 is even, so an even
        // offset such as ANSWER_FIRST + 4 marks a read.
        const auto* request = reinterpret_cast<const GET_SYMBOL_DATA_REQUEST*>(wparam);
        answer.count = request->count;
        // With a count of 0 the index would be -1, so lastTime then stays 0.
        if (request->count > 0)
            answer.lastTime = static_cast<const fxtrCandle*>(request->buffer)[request->count - 1].time;
    }
    g_answers << answer;
}
} // namespace

// Qt Test runs the slots in the order they are declared, and they share one core, one store and
// one growing series. The candles 100, 200 and 300 come from initTestCase, 400 and 500 from the
// first queue test, and 600 from the last one. Moving a slot changes the counts that later ones
// expect.
class TestHistoryQueue : public QObject, public fxtest::CoreDriver
{
    Q_OBJECT

    std::unique_ptr<fxtest::TestEnvironment> env;
    void* store = nullptr;
    void* target = nullptr;
    void* series = nullptr;
    // Only its address is used, as the pointer handed over when the target is registered.
    int object = 0;

    // Reads the file anew on each call. A log that cannot be opened gives an empty string, so the
    // contains checks fail instead of passing.
    QString log() const
    {
        QFile file(env->WorkFolder() + "/temp/dataStore.log");
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Even answer messages are reads, odd ones inserts.
    int queueRead(int message)
    {
        // Leaves the buffer null, since the answer brings its own. The return value tells only
        // whether the request was queued; the candles come later through onMessage.
        GET_SYMBOL_DATA_REQUEST request{};
        request.symbol = series;
        request.mode = DS_READ_OLDEST;
        // More than the series ever holds here, so the count in the answer is the number of
        // candles stored.
        request.count = 100;
        request.target = target;
        request.message = message;
        return sendTo(store, DS_GET_SYMBOL_DATA_POST, reinterpret_cast<FX_WPARAM>(&request));
    }
    int queueInsert(int message, int32_t time)
    {
        fxtrCandle point = storetest::candle(time);
        INSERT_SYMBOL_DATA_REQUEST request{series, 1, &point, target, message};
        const int result = sendTo(store, DS_INSERT_SYMBOL_DATA_POST, reinterpret_cast<FX_WPARAM>(&request));
        point.time = -1; // the store copied the point
        return result;
    }
    QList<int> answerOrder() const
    {
        QList<int> order;
        for (const Answer& answer : g_answers)
            order << answer.message;
        return order;
    }

private slots:
    void initTestCase()
    {
        env = std::make_unique<fxtest::TestEnvironment>();
        QVERIFY(env->IsValid());
        m_core.reset(new CCore());
        m_core->SetPaths(env->Path() + "/root", env->Home());
        QVERIFY(startFixtures(*m_core, {"fxfix_recorder", "fxfix_historystore"}));
        m_core->BroadcastMessage(CORE_START_MODULE, 0, 0);
        QLibrary recorder(fixturePath("fxfix_recorder"));
        // Set after the start broadcast, so nothing sent during the start is recorded.
        reinterpret_cast<void (*)(FixtureHook)>(recorder.resolve("FixtureSetHook"))(&onMessage);
        store = findInterface(iface::DataStore, iface::DataStoreObject);
        QVERIFY(store);

        // The answer target: an interface of the recording plug-in.
        coreNameInterface record;
        std::memset(&record, 0, sizeof(record));
        std::strcpy(record.type, "HISTORYTEST");
        std::strcpy(record.owner, iface::OwnerTolmar);
        std::strcpy(record.name, "requester");
        // Module 0 is expected to be the recorder, which is why it is named first in
        // startFixtures.
        record.word = reinterpret_cast<intptr_t>(m_core->Modules().getItemOne(0));
        record.pointer = &object;
        m_core->HandleMessage(CORE_REGISTER_INTERFACE, reinterpret_cast<FX_WPARAM>(&record), 0);
        // The core replaces the pointer in the record with its own handle. The check against
        // &object fails if it was left as it was.
        target = record.pointer;
        QVERIFY(target && target != &object);

        const SYMBOL_NAME_PERIOD open = storetest::openRequest("EURUSD", 'I', 5, "Bid");
        QCOMPARE(
            sendTo(store, DS_OPEN_SYMBOL, reinterpret_cast<FX_WPARAM>(&open), reinterpret_cast<FX_LPARAM>(&series)), 0);
        QVERIFY(series);
        const std::vector<fxtrCandle> points = storetest::candles({100, 200, 300});
        // A null target asks for no answer message; the result is the return value. These three
        // candles are the base for the later counts.
        INSERT_SYMBOL_DATA_REQUEST insert{series, 3, const_cast<fxtrCandle*>(points.data()), nullptr, 0};
        QCOMPARE(sendTo(store, DS_INSERT_SYMBOL_DATA_SEND, reinterpret_cast<FX_WPARAM>(&insert)), 0);
    }

    void cleanupTestCase()
    {
        // The core is missing if initTestCase failed early. It goes before the environment because
        // it works in the environment's folders.
        if (m_core)
            m_core->BroadcastMessage(CORE_STOP_MODULE, 0, 0);
        m_core.reset();
        env.reset();
    }

    void init() { g_answers.clear(); }

    // The plug-in itself (the fixture above adds only a hold to it).
    void pluginDescribesItself()
    {
        QLibrary library(QStringLiteral(HISTORY_MODULE_PATH));
        auto info = reinterpret_cast<FX_GET_MODULE_INFO>(library.resolve("GetModuleInfo"));
        QVERIFY(info);
        QVERIFY(library.resolve("Initialize"));
        QVERIFY(library.resolve("ReceiveMessage"));
        MODULE_INFO record;
        // Filled with a pattern and not with zeros, so a field the plug-in forgets to write cannot
        // pass, above all middleVersion, which is expected to be 0.
        std::memset(&record, 0x5A, sizeof(record));
        info(&record);
        QCOMPARE(QByteArray(record.name), QByteArray("Zerv.DataStore module"));
        QCOMPARE(QByteArray(record.description), QByteArray("Datastore module"));
        QCOMPARE(record.majorVersion, 1u);
        QCOMPARE(record.middleVersion, 0u);
        QCOMPARE(record.minorVersion, 32u);
        QCOMPARE(record.coreVersion, 7u);
        QCOMPARE(record.build, 38u);
        QCOMPARE(QByteArray(record.contextName, 15), QByteArray("CTransDataStore"));
    }

    void readsBeforeInsertsEachInOrder()
    {
        // While the store is held the five requests pile up, so the order of the answers shows the
        // store's choice and not the timing of the calls.
        QCOMPARE(sendTo(store, HELD_STORE_HOLD, 0), 0);
        QCOMPARE(queueRead(ANSWER_FIRST + 0), 0);
        QCOMPARE(queueInsert(ANSWER_FIRST + 1, 400), 0);
        QCOMPARE(queueRead(ANSWER_FIRST + 2), 0);
        QCOMPARE(queueInsert(ANSWER_FIRST + 3, 500), 0);
        QCOMPARE(queueRead(ANSWER_FIRST + 4), 0);
        QCOMPARE(sendTo(store, HELD_STORE_RELEASE, 0), 0);
        QTRY_COMPARE(g_answers.size(), 5);
        // Queued as 0, 1, 2, 3, 4 and answered as 0, 2, 4, 1, 3: reads first, then inserts, each
        // kind in its own order.
        QCOMPARE(
            answerOrder(),
            (QList<int>{ANSWER_FIRST + 0, ANSWER_FIRST + 2, ANSWER_FIRST + 4, ANSWER_FIRST + 1, ANSWER_FIRST + 3}));
        for (int i = 0; i < 3; ++i) {
            // Every read was served before the inserts queued among them.
            QCOMPARE(g_answers[i].count, 3);
            QCOMPARE(g_answers[i].lastTime, 300);
        }
        for (const Answer& answer : g_answers)
            QVERIFY(answer.onGuiThread);

        // Both inserts have been answered by now, so the read finds 3 + 2 = 5 candles and ends at
        // 500.
        QCOMPARE(queueRead(ANSWER_FIRST + 6), 0);
        QTRY_COMPARE(g_answers.size(), 6);
        QCOMPARE(g_answers[5].count, 5);
        QCOMPARE(g_answers[5].lastTime, 500);
    }

    void unknownHandleIsRefusedAndLogged()
    {
        fxtrCandle buffer[2] = {};
        // The address of a local array stands in the place of the series handle: a readable
        // pointer, but none the store gave out.
        GET_SYMBOL_DATA_REQUEST read{buffer, DS_READ_NEWEST, 0, 0, 2, buffer, target, ANSWER_FIRST + 8};
        QCOMPARE(sendTo(store, DS_GET_SYMBOL_DATA_POST, reinterpret_cast<FX_WPARAM>(&read)), 1);
        INSERT_SYMBOL_DATA_REQUEST insert{buffer, 1, buffer, target, ANSWER_FIRST + 9};
        QCOMPARE(sendTo(store, DS_INSERT_SYMBOL_DATA_POST, reinterpret_cast<FX_WPARAM>(&insert)), 1);
        QVERIFY(log().contains("Unknown history handle in queued read"));
        QVERIFY(log().contains("InsertSymbolDataPost CP2"));
        // A request that names the store's handle is answered as usual.
        QCOMPARE(queueRead(ANSWER_FIRST + 10), 0);
        QTRY_COMPARE(g_answers.size(), 1);
        // The single entry also shows that the refused requests, offsets 8 and 9, were not
        // answered.
        QCOMPARE(g_answers[0].message, ANSWER_FIRST + 10);
    }

    void gameModeEventRefusesOpening()
    {
        coreCreateEvent create;
        std::memset(&create, 0, sizeof(create));
        std::strcpy(create.name, "Tolmar Game Mode");
        QCOMPARE(send(CORE_CREATE_EVENT, &create), 0);
        void* const id = create.id;
        QVERIFY(id);
        TransportConfig config;
        std::memset(&config, 0, sizeof(config));
        FXEvent event;
        std::memset(&event, 0, sizeof(event));
        event.code = GAME_MODE_ON;
        event.payload = &config;
        event.payloadSize = sizeof(config);
        sendTo(m_core.get(), CORE_EMIT_EVENT, reinterpret_cast<FX_WPARAM>(id), reinterpret_cast<FX_LPARAM>(&event));

        // A marker value: the refused open must leave it alone, and the later successful one must
        // replace it.
        void* cell = reinterpret_cast<void*>(0x5a5a);
        const SYMBOL_NAME_PERIOD open = storetest::openRequest("USDJPY", 'I', 5, "Bid");
        QCOMPARE(sendTo(store, DS_OPEN_SYMBOL, reinterpret_cast<FX_WPARAM>(&open), reinterpret_cast<FX_LPARAM>(&cell)),
                 int(DS_RESULT_REFUSED));
        QCOMPARE(cell, reinterpret_cast<void*>(0x5a5a));
        // The refusal covers queued reads too, even for a series that was opened before game mode
        // began.
        QVERIFY(queueRead(ANSWER_FIRST + 12) != 0);

        event.code = GAME_MODE_OFF;
        sendTo(m_core.get(), CORE_EMIT_EVENT, reinterpret_cast<FX_WPARAM>(id), reinterpret_cast<FX_LPARAM>(&event));
        QCOMPARE(sendTo(store, DS_OPEN_SYMBOL, reinterpret_cast<FX_WPARAM>(&open), reinterpret_cast<FX_LPARAM>(&cell)),
                 0);
        QVERIFY(cell != reinterpret_cast<void*>(0x5a5a));
    }

    // Last: the store stops here.
    void noAnswerAfterTheStopButTheHistoryIsKept()
    {
        QCOMPARE(sendTo(store, HELD_STORE_HOLD, 0), 0);
        QCOMPARE(queueRead(ANSWER_FIRST + 14), 0);
        QCOMPARE(queueInsert(ANSWER_FIRST + 15, 600), 0);
        sendTo(store, CORE_STOP_MODULE, 0);
        // Gives an answer that was already posted its chance to arrive; without this the empty
        // list would prove nothing.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        QVERIFY(g_answers.isEmpty());

        // The queued insert reached the file before the thread ended.
        coreFolderPath folder;
        std::memset(&folder, 0, sizeof(folder));
        folder.type = FX_FOLDER_DATA;
        QCOMPARE(send(CORE_GET_FOLDER_PATH, &folder), 0);
        QString data;
        // The path is a row of UTF-16 units that ends at the first zero.
        for (int i = 0; folder.path[i]; ++i)
            data += QChar(folder.path[i]);
        QFile file(data + "/TOLMAR/EURUSD_I5_Bid.cjd");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The sum is 2591, which leaves 23 when divided by 24. Whole 24-byte candles do not change
        // that remainder, so a candle cut short would show here.
        QCOMPARE(bytes.size() % 24, (262 + 2 + 2323 + 4) % 24);
        // The last candle starts 24 bytes before the end, and its first field is the time.
        QCOMPARE(qFromLittleEndian<int32_t>(bytes.constData() + bytes.size() - 24), 600);
    }
};

// Also creates the application object, whose thread onMessage compares with and whose event loop
// the QTRY checks run.
QTEST_MAIN(TestHistoryQueue)
#include "tst_historyqueue.moc"
