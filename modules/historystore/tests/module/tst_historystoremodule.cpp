// The store module against a scripted core: the file a new series gets, its
// handles, settings, game mode and the requests it refuses.
#include "modkit/records/transportconfig.h"
#include "modkit/testing/testenvironment.h"
#include "modules/historystore/historystoremodule.h"
#include "modules/historystore/tests/storetesting.h"

#include <QtTest>

#include <QDataStream>
#include <QFile>

#include <memory>

namespace {
// Drives a real module through its message entry point and judges it by return codes, messages the
// fake core recorded, files on disk and the log text. start() sets up folders, an optional
// settings file, the core and the module, in that order; send() and open() then pass requests, and
// cleanup() stops and destroys everything after each test. In these tests 0 means accepted, 1 a
// failed or refused request, and DS_RESULT_REFUSED the answer during game mode.
CHistoryStoreModule* g_module = nullptr;
// Its address serves as the module's interface handle; the value is not used.
int g_handle = 0;
} // namespace

CModule* GetModule()
{
    return g_module;
}

class TestHistoryStoreModule : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::TestEnvironment> env;
    std::unique_ptr<fxtest::CFakeCore> core;
    std::unique_ptr<CHistoryStoreModule> module;

    // Without an argument no settings file is written at all, which is how most tests run; text
    // given here becomes etc/vormi.cfg.
    void start(const QByteArray& settings = QByteArray())
    {
        env = std::make_unique<fxtest::TestEnvironment>();
        QVERIFY(env->IsValid());
        core = std::make_unique<fxtest::CFakeCore>();
        storetest::scriptFolders(*core, env->Path(), &g_handle);
        // The file has to be there before the module starts, because the tests check the effect of
        // the settings right after start(). Leaving the block closes the QFile and so flushes the
        // bytes.
        if (!settings.isEmpty()) {
            QFile file(env->Path() + "/etc/vormi.cfg");
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(settings);
        }
        module = std::make_unique<CHistoryStoreModule>();
        g_module = module.get();
        core->Attach(*module);
        QCOMPARE(module->ReceiveMessageWrap(nullptr, CORE_CREATE_INTERFACE, 0, 0), 0);
        QCOMPARE(module->ReceiveMessageWrap(nullptr, CORE_START_MODULE, 0, 0), 0);
    }

    // Pointers travel as integers, which also drops their const. The module writes results back
    // through them, as into the handle in open() or the count of a read request.
    int send(int message, const void* wparam, const void* lparam = nullptr)
    {
        return module->ReceiveMessageWrap(module.get(), message, reinterpret_cast<FX_WPARAM>(wparam),
                                          reinterpret_cast<FX_LPARAM>(lparam));
    }

    // Returns null for any answer but 0. The expected value merely silences the warning; it does
    // not fail the test, so callers check the handle themselves.
    void* open(const SYMBOL_NAME_PERIOD& request, int expected = 0)
    {
        void* handle = nullptr;
        const int result = send(DS_OPEN_SYMBOL, &request, &handle);
        // QCOMPARE cannot stand here: on failure it returns without a value, which a function
        // returning a pointer does not allow.
        if (result != expected)
            qWarning() << "open answered" << result;
        return result == 0 ? handle : nullptr;
    }

    // A missing log reads as an empty text, so a contains() check on it fails as it should.
    QString log() const
    {
        QFile file(env->WorkFolder() + "/temp/dataStore.log");
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Addressed to this module by handle and by object; gameModeRefusesEveryRequest() changes the
    // object to show that both have to match.
    FXEvent gameEvent(int code)
    {
        FXEvent event;
        std::memset(&event, 0, sizeof(event));
        event.receiver = module->OwnInterface();
        event.receiverObject = module.get();
        event.code = code;
        return event;
    }

private slots:
    // Also called by hand in customDataFolder(). The check on module makes the second run, which
    // QtTest adds, do nothing.
    void cleanup()
    {
        if (module)
            module->ReceiveMessageWrap(nullptr, CORE_STOP_MODULE, 0, 0);
        module.reset();
        g_module = nullptr;
        core.reset();
        env.reset();
    }

    void registersItsInterfaceAndSubscribes()
    {
        start();
        QCOMPARE(module->OwnInterface(), static_cast<void*>(&g_handle));
        const auto* key = reinterpret_cast<const coreNameInterface*>(core->Last(CORE_REGISTER_INTERFACE)->wparam);
        QVERIFY(key);
        QCOMPARE(core->Count(CORE_SUBSCRIBE_EVENT), 1);
        QCOMPARE(core->Count(CORE_CREATE_EVENT), 1);
        // The folder is there after start(), before a series has been opened.
        QVERIFY(QFileInfo(env->Path() + "/data/TOLMAR").isDir());
        MODULE_INFO info;
        module->GetModuleInfoWrap(&info);
        QCOMPARE(QByteArray(info.name), QByteArray("Zerv.DataStore module"));
        QCOMPARE(info.minorVersion, 32u);
    }

    // The bytes of the header, written here from the file layout.
    void newSeriesGetsTheStoreFile()
    {
        start();
        void* handle = open(storetest::openRequest("EURUSD", 'I', 5, "Bid"));
        QVERIFY(handle);
        QByteArray expected;
        QDataStream out(&expected, QIODevice::WriteOnly);
        // QDataStream would otherwise write big-endian and store a float as an 8-byte double; the
        // layout needs little-endian and 4 bytes.
        out.setByteOrder(QDataStream::LittleEndian);
        out.setFloatingPointPrecision(QDataStream::SinglePrecision);
        // A text takes 256 bytes: one length byte and 255 characters, filled up with zeros. "Bid"
        // is 3, the three letters and 252 zeros, so the padding in the file has to be zero as
        // well.
        auto text = [&](const char* t) {
            const int n = int(std::strlen(t));
            out << quint8(n);
            out.writeRawData(t, n);
            for (int i = n; i < 255; ++i)
                out << quint8(0);
        };
        text("Component Jet Data File");
        // 257 is the size of one view entry, a byte and a 256-byte text, so the field holds 1038 +
        // 1285 = 2323. The whole header adds up to 2587 bytes, so this number is not its length.
        out << quint16(1) << quint32(2) << quint16(0) << quint32(1038 + 257 * 5) << quint8(5);
        for (const char* view : {"Open", "High", "Low", "Close", "Volume"}) {
            out << quint8(4);
            text(view);
        }
        text("EURUSD");
        text("EURUSD");
        out << quint8('I') << qint32(5);
        text("TOLMAR");
        text("Bid");
        out << 0.0001f;

        QFile file(env->Path() + "/data/TOLMAR/EURUSD_I5_Bid.cjd");
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Opening alone has to create the file, header and nothing more; the first point is
        // inserted further down.
        QCOMPARE(file.readAll(), expected);
        file.close();

        const std::vector<fxtrCandle> points = storetest::candles({1000});
        INSERT_SYMBOL_DATA_REQUEST insert{handle, 1, const_cast<fxtrCandle*>(points.data()), nullptr, 0};
        QCOMPARE(send(DS_INSERT_SYMBOL_DATA_SEND, &insert), 0);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Point 0 lies four bytes after the header's end.
        QCOMPARE(bytes.size(), expected.size() + 4 + 24);
        // The time 1000 is 0x3e8, lowest byte first.
        QCOMPARE(bytes.mid(expected.size() + 4, 4), QByteArray::fromHex("e8030000"));
    }

    void handlesPerSeries()
    {
        start();
        void* first = open(storetest::openRequest("EURUSD", 'I', 5, "Bid"));
        QVERIFY(first);
        // The same series opened twice gives the same handle; another period number or quote type
        // gives a different one.
        QCOMPARE(open(storetest::openRequest("EURUSD", 'I', 5, "Bid")), first);
        QVERIFY(open(storetest::openRequest("EURUSD", 'I', 15, "Bid")) != first);
        QVERIFY(open(storetest::openRequest("EURUSD", 'I', 5, "Ask")) != first);
        void* daily = open(storetest::openRequest("EURUSD", 'D', 1, "Bid"));
        // For daily series the number is ignored: 1 and 7 lead to the same handle.
        QCOMPARE(open(storetest::openRequest("EURUSD", 'D', 7, "Bid")), daily);
        QCOMPARE(send(DS_CLOSE_SYMBOL, first), 0);
        // The handle is used after its close on purpose: the series still answers. count goes in
        // as 10 and must come back as 0, the number of points there are.
        GET_SYMBOL_DATA_REQUEST count{};
        count.symbol = first;
        count.mode = DS_READ_OLDEST;
        count.count = 10;
        QCOMPARE(send(DS_GET_SYMBOL_DATA_COUNT_SEND, &count), 0);
        QCOMPARE(count.count, 0);
    }

    void storedSeriesAreFoundAfterARestart_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("ASCII") << "EURUSD";
        // Names go to the header in the local 8-bit form and must come back as they went.
        QTest::newRow("beyond ASCII") << QString::fromUtf8("DAX\xe2\x82\xac");
    }
    void storedSeriesAreFoundAfterARestart()
    {
        QFETCH(QString, name);
        start();
        void* handle = open(storetest::openRequest(name, 'I', 5, "Bid"));
        const std::vector<fxtrCandle> points = storetest::candles({100, 200});
        INSERT_SYMBOL_DATA_REQUEST insert{handle, 2, const_cast<fxtrCandle*>(points.data()), nullptr, 0};
        QCOMPARE(send(DS_INSERT_SYMBOL_DATA_SEND, &insert), 0);
        // The stop message has to come before the module is replaced, as the second module can
        // find the series only through what is on disk.
        module->ReceiveMessageWrap(nullptr, CORE_STOP_MODULE, 0, 0);
        module = std::make_unique<CHistoryStoreModule>();
        g_module = module.get();
        core->Attach(*module);
        module->ReceiveMessageWrap(nullptr, CORE_CREATE_INTERFACE, 0, 0);
        // Counted after CORE_CREATE_INTERFACE and before any open, so the series was found in the
        // data folder and not made by a request.
        QCOMPARE(module->SymbolCount(), 1);
        void* again = open(storetest::openRequest(name, 'I', 5, "Bid"));
        QVERIFY(again);
        // Still one: the request matched the found series. A name changed on its way through the
        // header would show up here as a second one.
        QCOMPARE(module->SymbolCount(), 1);
        std::vector<fxtrCandle> buffer(5);
        GET_SYMBOL_DATA_REQUEST read{};
        read.symbol = again;
        read.mode = DS_READ_NEWEST;
        read.count = 5;
        read.buffer = buffer.data();
        QCOMPARE(send(DS_GET_SYMBOL_DATA_SEND, &read), 0);
        QCOMPARE(read.count, 2);
        // Reading from the newest end still fills the buffer in ascending time, so 200 is last of
        // the two points, though five were asked for.
        QCOMPARE(buffer[1].time, 200);
    }

    void unknownHandlesAreRefusedAndLogged_data()
    {
        QTest::addColumn<int>("message");
        QTest::newRow("immediate read") << int(DS_GET_SYMBOL_DATA_SEND);
        QTest::newRow("count") << int(DS_GET_SYMBOL_DATA_COUNT_SEND);
        QTest::newRow("queued read") << int(DS_GET_SYMBOL_DATA_POST);
        QTest::newRow("immediate insert") << int(DS_INSERT_SYMBOL_DATA_SEND);
        QTest::newRow("queued insert") << int(DS_INSERT_SYMBOL_DATA_POST);
    }
    void unknownHandlesAreRefusedAndLogged()
    {
        QFETCH(int, message);
        start();
        fxtrCandle buffer[2] = {};
        // An address that was never a series handle.
        GET_SYMBOL_DATA_REQUEST read{buffer, DS_READ_NEWEST, 0, 0, 2, buffer, nullptr, 0};
        INSERT_SYMBOL_DATA_REQUEST insert{buffer, 1, buffer, nullptr, 0};
        // Inserts and reads take different structures, and the message decides which one wparam
        // points to.
        const bool isInsert = message == DS_INSERT_SYMBOL_DATA_SEND || message == DS_INSERT_SYMBOL_DATA_POST;
        QCOMPARE(send(message, isInsert ? static_cast<const void*>(&insert) : static_cast<const void*>(&read)), 1);
        // The queued insert logs a text of its own; the other four share one.
        QVERIFY(log().contains(message == DS_INSERT_SYMBOL_DATA_POST ? "InsertSymbolDataPost CP2"
                                                                     : "Unknown history handle"));
        // A null request must be answered with the same 1 instead of being read.
        QCOMPARE(send(message, nullptr), 1);
    }

    void gameModeRefusesEveryRequest()
    {
        start();
        void* handle = open(storetest::openRequest("EURUSD", 'I', 5, "Bid"));
        FXEvent on = gameEvent(GAME_MODE_ON);
        QCOMPARE(module->ReceiveMessageWrap(module.get(), CORE_RECIVE_EVENT, reinterpret_cast<FX_WPARAM>(&on), 0), 0);
        QVERIFY(module->InGameMode());

        // A marker that shows whether a refused open has written to the caller's cell.
        void* cell = reinterpret_cast<void*>(0x5a5a);
        const SYMBOL_NAME_PERIOD request = storetest::openRequest("GBPUSD", 'I', 5, "Bid");
        QCOMPARE(send(DS_OPEN_SYMBOL, &request, &cell), int(DS_RESULT_REFUSED));
        QCOMPARE(cell, reinterpret_cast<void*>(0x5a5a));
        fxtrCandle buffer[3] = {};
        GET_SYMBOL_DATA_REQUEST read{handle, DS_READ_NEWEST, 0, 0, 3, buffer, nullptr, 0};
        // Relies on the message numbers running without a gap up to DS_OPEN_SYMBOL_PATH. Each gets
        // the same read request although some expect another structure, so the refusal must come
        // before the request is looked at.
        for (int message = DS_OPEN_SYMBOL + 1; message <= DS_OPEN_SYMBOL_PATH; ++message)
            QCOMPARE(send(message, &read, &cell), int(DS_RESULT_REFUSED));
        QVERIFY(!QFileInfo::exists(env->Path() + "/data/TOLMAR/GBPUSD_I5_Bid.cjd"));

        // Another receiver object or handle changes nothing.
        FXEvent foreign = gameEvent(GAME_MODE_OFF);
        foreign.receiverObject = nullptr;
        module->ReceiveMessageWrap(module.get(), CORE_RECIVE_EVENT, reinterpret_cast<FX_WPARAM>(&foreign), 0);
        QVERIFY(module->InGameMode());
        FXEvent off = gameEvent(GAME_MODE_OFF);
        module->ReceiveMessageWrap(module.get(), CORE_RECIVE_EVENT, reinterpret_cast<FX_WPARAM>(&off), 0);
        QVERIFY(!module->InGameMode());
        // The very request refused before now succeeds, so the refusal left nothing behind that
        // blocks the series.
        QCOMPARE(send(DS_OPEN_SYMBOL, &request, &cell), 0);
        QVERIFY(cell != reinterpret_cast<void*>(0x5a5a));
    }

    void writeSwitchOff()
    {
        start("[DATASTORE]\nEnableWrite=0\n");
        QVERIFY(!module->WriteEnabled());
        QVERIFY(!QFileInfo::exists(env->Path() + "/data/TOLMAR"));
        // With writing off a series can still be opened and yields a handle; it just gets no file.
        void* handle = open(storetest::openRequest("EURUSD", 'I', 5, "Bid"));
        QVERIFY(handle);
        const std::vector<fxtrCandle> points = storetest::candles({100});
        INSERT_SYMBOL_DATA_REQUEST insert{handle, 1, const_cast<fxtrCandle*>(points.data()), nullptr, 0};
        // Both inserts answer 0 although nothing reaches the disk, so a caller cannot tell from
        // the result that writing is off.
        QCOMPARE(send(DS_INSERT_SYMBOL_DATA_SEND, &insert), 0);
        QCOMPARE(send(DS_INSERT_SYMBOL_DATA_POST, &insert), 0);
        QVERIFY(!QFileInfo::exists(env->Path() + "/data/TOLMAR/EURUSD_I5_Bid.cjd"));
    }

    void customDataFolder()
    {
        QTemporaryDir outer;
        QVERIFY(outer.isValid());
        const QByteArray custom = QFile::encodeName(outer.path() + "/history");
        // The history folder does not exist yet; the module has to make it together with TOLMAR
        // below it.
        start("[DATASTORE]\nPathData=" + custom + "\n");
        QCOMPARE(module->DataPath(), outer.path() + "/history");
        QVERIFY(QFileInfo(outer.path() + "/history/TOLMAR").isDir());
        QVERIFY(open(storetest::openRequest("EURUSD", 'D', 0, "Bid")));
        QVERIFY(QFileInfo::exists(outer.path() + "/history/TOLMAR/EURUSD_D_Bid.cjd"));
        // Stops the module while outer still exists. QtTest's own cleanup() runs after this
        // function has returned and the temporary folder has been removed.
        cleanup();
    }

    void namesThatCannotBeFilesAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("provider");
        QTest::addColumn<QByteArray>("quoteType");
        QTest::newRow("empty name") << "" << QByteArray("TOLMAR") << QByteArray("Bid");
        // An empty quote type would leave the last part of the file name blank, as in
        // EURUSD_I5_.cjd.
        QTest::newRow("empty quote type") << "EURUSD" << QByteArray("TOLMAR") << QByteArray();
        // The 200 characters take two bytes each in UTF-8, 400 in all, and a header text holds
        // 255.
        QTest::newRow("name longer than its field")
            << QString(200, QChar(0x00e9)) << QByteArray("TOLMAR") << QByteArray("Bid");
        QTest::newRow("empty provider") << "EURUSD" << QByteArray() << QByteArray("Bid");
    }
    void namesThatCannotBeFilesAreRefused()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, provider);
        QFETCH(QByteArray, quoteType);
        start();
        const SYMBOL_NAME_PERIOD request =
            storetest::openRequest(name, 'I', 5, quoteType.constData(), provider.constData());
        void* cell = nullptr;
        QCOMPARE(send(DS_OPEN_SYMBOL, &request, &cell), 1);
        // A refused open leaves the cell as it was, so the caller does not pick up a stray handle.
        QVERIFY(!cell);
        QVERIFY(log().contains("Refused history series"));
    }

    void providerAndFolderStayInTheDataFolder()
    {
        start();
        // A provider text becomes a folder; it cannot climb out of the data folder.
        QVERIFY(open(storetest::openRequest("EURUSD", 'I', 5, "Bid", "..")));
        // The first dot is escaped, so ".." becomes the ordinary folder name "%2E.". Providers
        // other than TOLMAR get a folder below data/TOLMAR, as OTHER does.
        QVERIFY(QFileInfo::exists(env->Path() + "/data/TOLMAR/%2E./EURUSD_I5_Bid.cjd"));
        QVERIFY(open(storetest::openRequest("EURUSD", 'I', 5, "Bid", "OTHER")));
        QVERIFY(QFileInfo::exists(env->Path() + "/data/TOLMAR/OTHER/EURUSD_I5_Bid.cjd"));

        SYMBOL_NAME_PERIOD_PATH outside;
        std::memset(&outside, 0, sizeof(outside));
        outside.symbol = storetest::openRequest("EURUSD", 'I', 5, "Bid");
        // The text begins with the data folder but leads out of it through "..", so comparing the
        // beginning of the path would not be enough to refuse it.
        storetest::writeUnits(outside.folder, 255, env->Path() + "/data/../elsewhere");
        void* cell = nullptr;
        QCOMPARE(send(DS_OPEN_SYMBOL_PATH, &outside, &cell), 1);
        QVERIFY(!QFileInfo::exists(env->Path() + "/elsewhere"));
    }

    void readsReportFailureNotEmptySuccess()
    {
        start();
        // The series' file cannot be made: the provider folder is a file.
        QFile blocker(env->Path() + "/data/TOLMAR/BLOCK");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The open still succeeds; that the file cannot be made shows first in the read and the
        // insert below.
        void* handle = open(storetest::openRequest("EURUSD", 'I', 5, "Bid", "BLOCK"));
        QVERIFY(handle);
        fxtrCandle buffer[3] = {};
        GET_SYMBOL_DATA_REQUEST read{handle, DS_READ_NEWEST, 0, 0, 3, buffer, nullptr, 0};
        // The result has to be 1 and not 0 with no candles, which a caller would take for an empty
        // series.
        QCOMPARE(send(DS_GET_SYMBOL_DATA_SEND, &read), 1);
        QCOMPARE(read.count, 0);
        const std::vector<fxtrCandle> points = storetest::candles({100});
        INSERT_SYMBOL_DATA_REQUEST insert{handle, 1, const_cast<fxtrCandle*>(points.data()), nullptr, 0};
        QCOMPARE(send(DS_INSERT_SYMBOL_DATA_SEND, &insert), 1);
    }
};

// Supplies main(); the moc output follows because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestHistoryStoreModule)
#include "tst_historystoremodule.moc"
