// The message bus through the real core: dispatch, broadcasts, the interface
// registry and named events, with test plug-ins loaded into this process.
#include "core/app/core.h"
#include "fixtures/fixtureapi.h"
#include "modkit/records/coremessages.h"
#include "modkit/testing/testenvironment.h"
#include "modkit/text/unicodestring.h"

#include <QFile>
#include <QLibrary>
#include <QProcess>
#include <QThread>
#include <QtTest>

#include <cstring>
#include <functional>

namespace {
// Messages of the modules' own families: the core handles none of them and only
// passes them on.
constexpr int kModuleMessage = 4000;
constexpr int kBroadcastMessage = 4777;
constexpr int kPostedMessage = 4001;
constexpr int kWorkerBroadcast = 4002;

// The report of a call that broke the thread rule.
QString brokenRule(const char* call, int message)
{
    return QString("%1 of message %2 from a thread that is not the GUI thread").arg(call).arg(message);
}

// A loaded test plug-in and the test's window into what it received.
struct Plugin
{
    CConnectedModule* identity = nullptr;
    int (*count)() = nullptr;
    const FixtureRecord* (*at)(int) = nullptr;
    void (*clear)() = nullptr;
    void (*setHook)(FixtureHook) = nullptr;

    QList<FixtureRecord> records(int message = -1) const
    {
        QList<FixtureRecord> out;
        for (int i = 0; i < count(); ++i)
            if (message < 0 || at(i)->message == message)
                out << *at(i);
        return out;
    }
};

std::function<void(const char*, void*, int, FX_WPARAM, FX_LPARAM)> g_hook;
void hookTrampoline(const char* who, void* object, int message, FX_WPARAM w, FX_LPARAM l)
{
    if (g_hook)
        g_hook(who, object, message, w, l);
}

coreNameInterface nameRecord(const char* type, const char* owner, const char* name)
{
    coreNameInterface record;
    std::memset(&record, 0, sizeof(record));
    std::strncpy(record.type, type, sizeof(record.type) - 1);
    std::strncpy(record.owner, owner, sizeof(record.owner) - 1);
    std::strncpy(record.name, name, sizeof(record.name) - 1);
    return record;
}
} // namespace

class TestBus : public QObject
{
    Q_OBJECT

    CCore* core = nullptr;
    Plugin a;
    Plugin b;

    Plugin attach(const QString& file)
    {
        Plugin plugin;
        const QString path = qEnvironmentVariable("FX_FIXTURE_DIR") + "/" + file;
        const int before = core->Modules().getCountList();
        if (core->LoadModule(path, nullptr) != 0)
            return plugin;
        plugin.identity = core->Modules().getItemOne(before);
        QLibrary library(path); // the same, already loaded instance
        plugin.count = reinterpret_cast<int (*)()>(library.resolve("FixtureRecordCount"));
        plugin.at = reinterpret_cast<const FixtureRecord* (*)(int)>(library.resolve("FixtureRecordAt"));
        plugin.clear = reinterpret_cast<void (*)()>(library.resolve("FixtureClear"));
        plugin.setHook = reinterpret_cast<void (*)(FixtureHook)>(library.resolve("FixtureSetHook"));
        return plugin;
    }

    // One call to the bus as a module would make it; used from worker threads.
    void callFromHere(const QString& call, void* handle)
    {
        int32_t build = 0;
        if (call == "send")
            SendMessageCallback(handle, kModuleMessage, 0, 0);
        else if (call == "send to core")
            SendMessageCallback(core, CORE_GET_BUILD_NUMBER, reinterpret_cast<FX_WPARAM>(&build), 0);
        else if (call == "post")
            PostMessageCallback(handle, kPostedMessage, 0, 0);
        else if (call == "broadcast")
            core->BroadcastMessage(kWorkerBroadcast, 0, 0);
    }

    void* registerAs(const Plugin& plugin, const char* type, const char* owner, const char* name, void* object)
    {
        coreNameInterface record = nameRecord(type, owner, name);
        record.word = reinterpret_cast<intptr_t>(plugin.identity);
        record.pointer = object;
        SendMessageCallback(core, CORE_REGISTER_INTERFACE, reinterpret_cast<FX_WPARAM>(&record), 0);
        return record.pointer;
    }

private slots:
    void init()
    {
        core = new CCore();
        a = attach("libfxfix_recorder.so");
        b = attach("libfxfix_recorder_b.so");
        QVERIFY(a.identity && b.identity && a.count && b.count);
        core->InitializeModules(&SendMessageCallback, &PostMessageCallback);
        a.clear();
        b.clear();
        a.setHook(&hookTrampoline);
        b.setHook(&hookTrampoline);
        g_hook = nullptr;
    }

    void cleanup()
    {
        g_hook = nullptr;
        delete core;
        core = nullptr;
    }

    void dispatchResults_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("message");
        QTest::addColumn<int>("expected");
        QTest::newRow("null target") << "null" << kModuleMessage << -1;
        QTest::newRow("unknown core message") << "core" << 2999 << 0;
        QTest::newRow("handle without module") << "orphan" << kModuleMessage << -1;
        QTest::newRow("interface handle passes the receiver's result") << "handle" << kModuleMessage << 0;
        QTest::newRow("null CORE_SYSTEM_IS_LOADING") << "core" << int(CORE_SYSTEM_IS_LOADING) << 1;
        QTest::newRow("null CORE_GET_RUN_MODE") << "core" << int(CORE_GET_RUN_MODE) << 1;
        QTest::newRow("null CORE_GET_FOLDER_PATH") << "core" << int(CORE_GET_FOLDER_PATH) << 1;
    }

    void dispatchResults()
    {
        QFETCH(QString, target);
        QFETCH(int, message);
        QFETCH(int, expected);
        int object = 0;
        CInterfaceModule orphan(nullptr, &object, nullptr);
        void* handle = registerAs(a, "CANDLE", "TOLMAR", "quotes", &object);
        QVERIFY(handle);
        void* to = target == "core" ? static_cast<void*>(core)
            : target == "orphan"    ? static_cast<void*>(&orphan)
            : target == "handle"    ? handle
                                    : nullptr;
        QCOMPARE(SendMessageCallback(to, message, 0, 0), expected);
        QCOMPARE(PostMessageCallback(to, message, 0, 0), expected);
        if (target == "handle") {
            const QList<FixtureRecord> got = a.records(kModuleMessage);
            QCOMPARE(got.size(), 2);
            QCOMPARE(got[0].object, static_cast<void*>(&object));
        }
    }

    void registration_data()
    {
        QTest::addColumn<QStringList>("first"); // type,owner,name of an earlier registration
        QTest::addColumn<QStringList>("second");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("same triple twice") << QStringList{"MAINWINDOW", "TOLMAR", "toLmarMainWindow"}
                                           << QStringList{"MAINWINDOW", "TOLMAR", "toLmarMainWindow"} << false;
        QTest::newRow("same type, other name") << QStringList{"MAINWINDOW", "TOLMAR", "toLmarMainWindow"}
                                               << QStringList{"MAINWINDOW", "TOLMAR", "other"} << true;
        QTest::newRow("empty owner, new type")
            << QStringList{"CANDLE", "TOLMAR", "q"} << QStringList{"DEALING", "", "d"} << true;
        QTest::newRow("empty owner, known type")
            << QStringList{"CANDLE", "TOLMAR", "q"} << QStringList{"CANDLE", "", "other"} << false;
        QTest::newRow("empty name, known type")
            << QStringList{"CANDLE", "TOLMAR", "q"} << QStringList{"CANDLE", "TOLMAR", ""} << false;
        QTest::newRow("other owner, same name")
            << QStringList{"CANDLE", "TOLMAR", "q"} << QStringList{"CANDLE", "OTHER", "q"} << true;
    }

    void registration()
    {
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        QFETCH(bool, accepted);
        int object1 = 0, object2 = 0;
        QVERIFY(registerAs(a, qPrintable(first[0]), qPrintable(first[1]), qPrintable(first[2]), &object1));
        coreNameInterface record = nameRecord(qPrintable(second[0]), qPrintable(second[1]), qPrintable(second[2]));
        record.word = reinterpret_cast<intptr_t>(b.identity);
        record.pointer = &object2;
        QCOMPARE(core->HandleMessage(CORE_REGISTER_INTERFACE, reinterpret_cast<FX_WPARAM>(&record), 0), 0);
        QCOMPARE(record.pointer != nullptr, accepted);
        if (accepted) {
            const intptr_t word = record.word;
            QCOMPARE(word, intptr_t(0));
            QVERIFY(record.pointer != &object2);
        }
    }

    void registrationFromUnknownModuleChangesNothing()
    {
        int object = 0;
        coreNameInterface record = nameRecord("CANDLE", "TOLMAR", "q");
        record.word = 12345;
        record.pointer = &object;
        core->HandleMessage(CORE_REGISTER_INTERFACE, reinterpret_cast<FX_WPARAM>(&record), 0);
        const intptr_t word = record.word;
        void* const pointer = record.pointer;
        QCOMPARE(word, intptr_t(12345));
        QCOMPARE(pointer, static_cast<void*>(&object));
        coreNameInterface query = nameRecord("", "", "");
        int32_t count = -1;
        core->HandleMessage(CORE_GET_COUNT_INTERFACE, reinterpret_cast<FX_WPARAM>(&query),
                            reinterpret_cast<FX_LPARAM>(&count));
        QCOMPARE(count, 0);
    }

    void lookup_data()
    {
        QTest::addColumn<QStringList>("query");
        QTest::addColumn<int>("capacity");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("countWord"); // the record's count word afterwards
        QTest::addColumn<QStringList>("found"); // names of the handles, in order
        QTest::addColumn<int>("count"); // CORE_GET_COUNT_INTERFACE's answer

        const QString longName = QString(30, 'x');
        QTest::newRow("all CANDLE in order")
            << QStringList{"CANDLE", "", ""} << 10 << 3 << 3 << QStringList{"q1", "q2", "q3"} << 3;
        QTest::newRow("capacity cuts") << QStringList{"CANDLE", "", ""} << 2 << 2 << 2 << QStringList{"q1", "q2"} << 3;
        QTest::newRow("by owner") << QStringList{"CANDLE", "OTHER", ""} << 10 << 1 << 1 << QStringList{"q3"} << 1;
        QTest::newRow("by name") << QStringList{"CANDLE", "", "q2"} << 10 << 1 << 1 << QStringList{"q2"} << 1;
        QTest::newRow("no match in a known type")
            << QStringList{"CANDLE", "", "none"} << 10 << 0 << 0 << QStringList() << 0;
        QTest::newRow("unknown type") << QStringList{"NOPE", "", ""} << 10 << 1 << 0 << QStringList() << 0;
        QTest::newRow("zero capacity") << QStringList{"CANDLE", "", ""} << 0 << 1 << 0 << QStringList() << 3;
        QTest::newRow("empty type: everything, count word kept")
            << QStringList{"", "ignored", "ignored"} << 10 << 5 << 10 << QStringList{"q1", "q2", "q3", "m", "x29"} << 5;
        QTest::newRow("empty type, zero capacity") << QStringList{"", "", ""} << 0 << 0 << 0 << QStringList() << 5;
        QTest::newRow("30 characters never match")
            << QStringList{"LONG", "", longName} << 10 << 0 << 0 << QStringList() << 0;
    }

    void lookup()
    {
        QFETCH(QStringList, query);
        QFETCH(int, capacity);
        QFETCH(int, result);
        QFETCH(int, countWord);
        QFETCH(QStringList, found);
        QFETCH(int, count);

        QMap<void*, QString> names;
        int objects[5] = {};
        names[registerAs(a, "CANDLE", "TOLMAR", "q1", &objects[0])] = "q1";
        names[registerAs(b, "CANDLE", "TOLMAR", "q2", &objects[1])] = "q2";
        names[registerAs(a, "MAINWINDOW", "TOLMAR", "m", &objects[2])] = "m";
        names[registerAs(b, "CANDLE", "OTHER", "q3", &objects[3])] = "q3";
        names[registerAs(a, "LONG", "TOLMAR", qPrintable(QString(30, 'x')), &objects[4])] = "x29";
        QCOMPARE(names.size(), 5);

        coreNameInterface record = nameRecord(qPrintable(query[0]), qPrintable(query[1]), qPrintable(query[2]));
        QVector<void*> handles(10, nullptr);
        record.word = capacity;
        record.pointer = handles.data();
        QCOMPARE(core->HandleMessage(CORE_GET_INTERFACE, reinterpret_cast<FX_WPARAM>(&record), 0), result);
        QCOMPARE(int(record.word), countWord);
        QStringList got;
        for (void* handle : handles)
            if (handle)
                got << names.value(handle, "?");
        if (query[0] == "") // registry order is by type group first
            got.sort();
        QStringList expected = found;
        if (query[0] == "")
            expected.sort();
        QCOMPARE(got, expected);

        int32_t counted = -1;
        core->HandleMessage(CORE_GET_COUNT_INTERFACE, reinterpret_cast<FX_WPARAM>(&record),
                            reinterpret_cast<FX_LPARAM>(&counted));
        QCOMPARE(int(counted), count);
    }

    void nameOfHandleKeeps29Characters()
    {
        int object = 0;
        const QByteArray longName(40, 'n');
        void* handle = registerAs(a, "CANDLE", "TOLMAR", longName.constData(), &object);
        QVERIFY(handle);
        coreNameInterface record;
        std::memset(&record, 0x7f, sizeof(record));
        QCOMPARE(core->HandleMessage(CORE_GET_NAME_INTERFACE, reinterpret_cast<FX_WPARAM>(handle),
                                     reinterpret_cast<FX_LPARAM>(&record)),
                 0);
        QCOMPARE(QByteArray(record.type), QByteArray("CANDLE"));
        QCOMPARE(QByteArray(record.owner), QByteArray("TOLMAR"));
        QCOMPARE(QByteArray(record.name), longName.left(29));
        QCOMPARE(core->HandleMessage(CORE_GET_NAME_INTERFACE, reinterpret_cast<FX_WPARAM>(&object),
                                     reinterpret_cast<FX_LPARAM>(&record)),
                 1);
        QCOMPARE(core->HandleMessage(CORE_GET_NAME_INTERFACE, reinterpret_cast<FX_WPARAM>(handle), 0), 1);
    }

    void moduleList_data()
    {
        QTest::addColumn<int>("capacity");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("room for all") << 3 << QStringList{"Zerv.Core", "recorder", "recorder_b"};
        QTest::newRow("room for one module") << 2 << QStringList{"Zerv.Core", "recorder"};
        QTest::newRow("no room") << 0 << QStringList();
    }

    void moduleList()
    {
        QFETCH(int, capacity);
        QFETCH(QStringList, names);
        int32_t count = 0;
        core->HandleMessage(CORE_GET_COUNT_MODULE, reinterpret_cast<FX_WPARAM>(&count), 0);
        QCOMPARE(count, 3);
        QVector<MODULE_INFO> list(4);
        std::memset(list.data(), 0, sizeof(MODULE_INFO) * 4);
        coreModuleList record{list.data(), capacity};
        QCOMPARE(core->HandleMessage(CORE_GET_LIST_MODULE, reinterpret_cast<FX_WPARAM>(&record), 0), 0);
        QStringList got;
        for (const MODULE_INFO& info : list)
            if (info.name[0])
                got << QString::fromLatin1(info.name);
        QCOMPARE(got, names);
        if (capacity > 0) {
            QCOMPARE(list[0].majorVersion, 7u);
            QCOMPARE(list[0].build, 111u);
        }
    }

    void findModuleByContext()
    {
        QCOMPARE(core->FindModuleByContext("CTranslateFixture"), a.identity);
        // 21 characters: the module's context field keeps only 20.
        QCOMPARE(core->FindModuleByContext("CTranslateFxTransport"), b.identity);
        QCOMPARE(core->FindModuleByContext("CTranslateFx"), static_cast<CConnectedModule*>(nullptr));
        QCOMPARE(core->FindModuleByContext(nullptr), static_cast<CConnectedModule*>(nullptr));
    }

    void sendToAllInterfaces()
    {
        int o1 = 0, o2 = 0, o3 = 0;
        registerAs(a, "CANDLE", "TOLMAR", "q1", &o1);
        registerAs(a, "Windowcomponent", "TOLMAR", "w", &o2);
        registerAs(b, "CANDLE", "TOLMAR", "q2", &o3);
        int32_t keepOpen = 1;
        coreBroadcastMessage record{nullptr, CORE_QUERY_CLOSE, 0, reinterpret_cast<FX_LPARAM>(&keepOpen)};
        QCOMPARE(core->HandleMessage(CORE_SEND_TO_INTERFACES, reinterpret_cast<FX_WPARAM>(&record), 0), 0);
        const QList<FixtureRecord> toA = a.records(CORE_QUERY_CLOSE);
        const QList<FixtureRecord> toB = b.records(CORE_QUERY_CLOSE);
        QCOMPARE(toA.size(), 2);
        QCOMPARE(toA[0].object, static_cast<void*>(&o1));
        QCOMPARE(toA[1].object, static_cast<void*>(&o2));
        QCOMPARE(toB.size(), 1);
        QCOMPARE(toB[0].object, static_cast<void*>(&o3));
        QCOMPARE(core->HandleMessage(CORE_SEND_TO_INTERFACES, 0, 0), 0);
    }

    void moduleBroadcastSenderRule_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<int>("toA");
        QTest::addColumn<int>("toB");
        QTest::newRow("identity handle leaves the sender out") << "identity" << 0 << 1;
        QTest::newRow("interface handle does not") << "interface" << 1 << 1;
        QTest::newRow("null leaves nobody out") << "null" << 1 << 1;
    }

    void moduleBroadcastSenderRule()
    {
        QFETCH(QString, sender);
        QFETCH(int, toA);
        QFETCH(int, toB);
        int object = 0;
        void* handle = registerAs(a, "CANDLE", "TOLMAR", "q", &object);
        coreBroadcastMessage record{sender == "identity"        ? static_cast<void*>(a.identity)
                                        : sender == "interface" ? handle
                                                                : nullptr,
                                    kBroadcastMessage, 11, 22};
        QCOMPARE(SendMessageCallback(core, CORE_BROADCAST_MESSAGE, reinterpret_cast<FX_WPARAM>(&record), 0), 0);
        QCOMPARE(a.records(kBroadcastMessage).size(), toA);
        QCOMPARE(b.records(kBroadcastMessage).size(), toB);
        if (toB) {
            QCOMPARE(b.records(kBroadcastMessage)[0].wparam, FX_WPARAM(11));
            QCOMPARE(b.records(kBroadcastMessage)[0].object, static_cast<void*>(nullptr));
        }
    }

    void rebroadcastReachesSenderBeforeItsCallReturns()
    {
        bool returned = false;
        bool seenBeforeReturn = false;
        g_hook = [&](const char* who, void*, int message, FX_WPARAM, FX_LPARAM) {
            if (message == CORE_CHANGE_GLOBAL_PARAMETERS && QByteArray(who) == "recorder")
                seenBeforeReturn = !returned;
        };
        coreChangeGlobalParameters change{2, 0};
        SendMessageCallback(core, CORE_CHANGE_GLOBAL_PARAMETERS, reinterpret_cast<FX_WPARAM>(&change), 5);
        returned = true;
        QVERIFY(seenBeforeReturn);
        QCOMPARE(b.records(CORE_CHANGE_GLOBAL_PARAMETERS).size(), 1);
        QCOMPARE(b.records(CORE_CHANGE_GLOBAL_PARAMETERS)[0].lparam, FX_LPARAM(5));

        int32_t loading = 1;
        QCOMPARE(SendMessageCallback(core, CORE_SYSTEM_IS_LOADING, reinterpret_cast<FX_WPARAM>(&loading), 0), 0);
        QCOMPARE(a.records(CORE_SYSTEM_IS_LOADING).size(), 1);
        QCOMPARE(SendMessageCallback(core, CORE_SYSTEM_IS_LOADING, 0, 0), 1);
        QCOMPARE(a.records(CORE_SYSTEM_IS_LOADING).size(), 1);
    }

    void closeNoticeNeedsMainWindow()
    {
        SendMessageCallback(core, CORE_MAINWINDOW_ISCLOSE, 0, 0);
        QCOMPARE(a.records(CORE_MAINWINDOW_ISCLOSE).size(), 0);
    }

    void throwingReceiverDoesNotStopBroadcast()
    {
        Plugin u = attach("libfxfix_underscore.so");
        QVERIFY(u.identity);
        core->BroadcastMessage(9999, 0, 0);
        QCOMPARE(a.records(9999).size(), 1);
        QCOMPARE(b.records(9999).size(), 1);
    }

    void nothingAfterStop()
    {
        int object = 0;
        void* handle = registerAs(a, "CANDLE", "TOLMAR", "q", &object);
        core->StopModules();
        QCOMPARE(a.records(CORE_STOP_MODULE).size(), 1);
        a.clear();
        QCOMPARE(SendMessageCallback(handle, kModuleMessage, 0, 0), 0);
        QCOMPARE(PostMessageCallback(handle, kModuleMessage, 0, 0), 0);
        coreFolderPath folder;
        std::memset(&folder, 0x11, sizeof(folder));
        folder.type = FX_FOLDER_MODULES;
        QCOMPARE(SendMessageCallback(core, CORE_GET_FOLDER_PATH, reinterpret_cast<FX_WPARAM>(&folder), 0), 0);
        QCOMPARE(folder.path[0], static_cast<unsigned short>(0x1111));
        QCOMPARE(a.count(), 0);
    }

    void receiverThrowingOutsideTheModuleBase_data()
    {
        QTest::addColumn<QString>("call");
        QTest::newRow("send") << "send";
        QTest::newRow("post") << "post";
        QTest::newRow("broadcast") << "broadcast";
        QTest::newRow("module broadcast") << "module broadcast";
        QTest::newRow("to all interfaces") << "to all interfaces";
    }
    void receiverThrowingOutsideTheModuleBase()
    {
        QFETCH(QString, call);
        fxtest::TestEnvironment environment;
        QVERIFY(environment.IsValid());
        Plugin u = attach("libfxfix_underscore.so");
        QVERIFY(u.identity);
        int object = 0;
        void* handle = registerAs(u, "CANDLE", "TOLMAR", "thrower", &object);
        QVERIFY(handle);
        coreBroadcastMessage record = {a.identity, 9999, 0, 0};
        if (call == "send")
            QCOMPARE(SendMessageCallback(handle, 9999, 0, 0), 1);
        else if (call == "post")
            QCOMPARE(PostMessageCallback(handle, 9999, 0, 0), 1);
        else if (call == "broadcast")
            QCOMPARE(core->BroadcastMessage(9999, 0, 0), 0);
        else if (call == "module broadcast")
            QCOMPARE(SendMessageCallback(core, CORE_BROADCAST_MESSAGE, reinterpret_cast<FX_WPARAM>(&record), 0), 0);
        else
            QCOMPARE(SendMessageCallback(core, CORE_SEND_TO_INTERFACES, reinterpret_cast<FX_WPARAM>(&record), 0), 0);
        QFile log("temp/core.log");
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(log.readAll().count("Unknown throw in <underscore> message 9999"), 1);
        // The bus goes on: the next module still hears a broadcast.
        if (call.contains("broadcast"))
            QCOMPARE(b.records(9999).size(), 1);
    }

    // ---- the thread rule ----

    // Run by threadRuleStopsTheTestBuild in a process of its own: one call to
    // the bus from a worker thread, which must not return.
    void threadRuleHelper()
    {
        const QString call = qEnvironmentVariable("FX_THREAD_RULE_CALL");
        if (call.isEmpty())
            QSKIP("runs only as the helper process of threadRuleStopsTheTestBuild");
        int object = 0;
        void* handle = registerAs(a, "CANDLE", "TOLMAR", "q", &object);
        QScopedPointer<QThread> worker(QThread::create([this, call, handle] { callFromHere(call, handle); }));
        worker->start();
        QVERIFY(worker->wait(60000));
    }

    void threadRuleStopsTheTestBuild_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("expected");
        QTest::newRow("send to a handle") << "send" << brokenRule("send", kModuleMessage);
        QTest::newRow("send to the core") << "send to core" << brokenRule("send", CORE_GET_BUILD_NUMBER);
        QTest::newRow("post") << "post" << brokenRule("post", kPostedMessage);
        QTest::newRow("broadcast") << "broadcast" << brokenRule("broadcast", kWorkerBroadcast);
    }
    void threadRuleStopsTheTestBuild()
    {
        QFETCH(QString, call);
        QFETCH(QString, expected);
        fxtest::TestEnvironment environment;
        QVERIFY(environment.IsValid());
        QProcess helper;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("FX_THREAD_RULE_CALL", call);
        helper.setProcessEnvironment(env);
        helper.setWorkingDirectory(environment.WorkFolder());
        helper.start(QCoreApplication::applicationFilePath(), {"threadRuleHelper"});
        QVERIFY(helper.waitForFinished(120000));
        const QString output = QString::fromLocal8Bit(helper.readAllStandardError() + helper.readAllStandardOutput());
        QVERIFY2(helper.exitStatus() == QProcess::CrashExit, qPrintable(output));
        QVERIFY2(output.contains(expected), qPrintable(output));
        QFile log(environment.WorkFolder() + "/temp/core.log");
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromLocal8Bit(log.readAll()).contains(expected));
    }

    void threadRuleReleaseFormLogsOnce()
    {
        fxtest::TestEnvironment environment;
        QVERIFY(environment.IsValid());
        int object = 0;
        void* handle = registerAs(a, "CANDLE", "TOLMAR", "q", &object);
        const bool wasFatal = CCore::ThreadRuleFatal();
        CCore::SetThreadRuleFatal(false);
        QScopedPointer<QThread> worker(QThread::create([this, handle] {
            callFromHere("send", handle);
            callFromHere("post", handle);
            callFromHere("broadcast", handle);
        }));
        worker->start();
        const bool finished = worker->wait(60000);
        CCore::SetThreadRuleFatal(wasFatal);
        QVERIFY(finished);
        // The release form changes nothing of the delivery.
        QCOMPARE(a.records(kModuleMessage).size(), 1);
        QCOMPARE(a.records(kPostedMessage).size(), 1);
        QCOMPARE(a.records(kWorkerBroadcast).size(), 1);
        QFile log("temp/core.log");
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromLocal8Bit(log.readAll());
        QCOMPARE(text.count("Thread rule broken"), 1);
        QVERIFY(text.contains(brokenRule("send", kModuleMessage)));
        // Calls from the GUI thread are not reported.
        SendMessageCallback(handle, kModuleMessage, 0, 0);
        QVERIFY(log.seek(0));
        QCOMPARE(QString::fromLocal8Bit(log.readAll()).count("Thread rule broken"), 1);
    }

    // ---- named events ----

    void eventMasks_data()
    {
        QTest::addColumn<int>("mask");
        QTest::addColumn<QList<int>>("delivered"); // kinds that arrive, out of 2, 4, 6, 7, 14, 15
        QTest::newRow("all") << -1 << QList<int>{2, 4, 6, 7, 14, 15};
        QTest::newRow("mask 6") << 6 << QList<int>{6, 7, 14, 15};
        QTest::newRow("mask 0 accepts anything") << 0 << QList<int>{2, 4, 6, 7, 14, 15};
    }

    void eventMasks()
    {
        QFETCH(int, mask);
        QFETCH(QList<int>, delivered);
        int object = 0;
        void* handle = registerAs(a, "CANDLE", "TOLMAR", "q", &object);
        coreSubscribeEvent subscription;
        std::memset(&subscription, 0, sizeof(subscription));
        std::strcpy(subscription.name, "DealingEvent");
        subscription.handle = handle;
        subscription.object = &object;
        subscription.mask = mask;
        core->HandleMessage(CORE_SUBSCRIBE_EVENT, reinterpret_cast<FX_WPARAM>(&subscription), 0);
        QVERIFY(subscription.id);

        QList<int> got;
        g_hook = [&](const char*, void*, int message, FX_WPARAM w, FX_LPARAM) {
            if (message == CORE_RECIVE_EVENT)
                got << reinterpret_cast<FXEvent*>(w)->kind;
        };
        for (int kind : {2, 4, 6, 7, 14, 15}) {
            FXEvent event;
            std::memset(&event, 0, sizeof(event));
            event.kind = kind;
            core->HandleMessage(CORE_EMIT_EVENT, reinterpret_cast<FX_WPARAM>(subscription.id),
                                reinterpret_cast<FX_LPARAM>(&event));
        }
        QCOMPARE(got, delivered);
    }

    void eventSubscriptionsAndOrder()
    {
        int o1 = 0, o2 = 0;
        void* h1 = registerAs(a, "CANDLE", "TOLMAR", "q1", &o1);
        void* h2 = registerAs(b, "CANDLE", "TOLMAR", "q2", &o2);
        auto subscribe = [&](void* handle, void* object) {
            coreSubscribeEvent s;
            std::memset(&s, 0, sizeof(s));
            std::strcpy(s.name, "NewsEvent");
            s.handle = handle;
            s.object = object;
            s.mask = -1;
            core->HandleMessage(CORE_SUBSCRIBE_EVENT, reinterpret_cast<FX_WPARAM>(&s), 0);
            return s.id;
        };
        // Subscribing before the creator exists gives the creator the same id.
        void* id = subscribe(h2, &o2);
        subscribe(h2, &o2); // a repeat leaves one subscription
        subscribe(h1, &o1);
        subscribe(h1, &o2); // same handle, other object: a second one
        coreCreateEvent create;
        std::memset(&create, 0, sizeof(create));
        std::strcpy(create.name, "NewsEvent");
        core->HandleMessage(CORE_CREATE_EVENT, reinterpret_cast<FX_WPARAM>(&create), 0);
        QCOMPARE(create.id, id);

        QList<void*> order;
        // The module gets its interface's object; the record names the
        // subscribed object.
        QList<void*> interfaceObjects;
        g_hook = [&](const char*, void* object, int message, FX_WPARAM w, FX_LPARAM) {
            if (message != CORE_RECIVE_EVENT)
                return;
            FXEvent* event = reinterpret_cast<FXEvent*>(w);
            QCOMPARE(event->id, id);
            order << event->receiverObject;
            interfaceObjects << object;
            // a subscriber's change of the record is seen by the next one
            event->code += 1;
        };
        FXEvent event;
        std::memset(&event, 0, sizeof(event));
        core->HandleMessage(CORE_EMIT_EVENT, reinterpret_cast<FX_WPARAM>(id), reinterpret_cast<FX_LPARAM>(&event));
        QCOMPARE(order, (QList<void*>{&o2, &o1, &o2}));
        QCOMPARE(interfaceObjects, (QList<void*>{&o2, &o1, &o1}));
        QCOMPARE(event.code, 3);

        coreUnsubscribeEvent remove{h1, &o1};
        core->HandleMessage(CORE_UNSUBSCRIBE_EVENT, reinterpret_cast<FX_WPARAM>(id),
                            reinterpret_cast<FX_LPARAM>(&remove));
        order.clear();
        core->HandleMessage(CORE_EMIT_EVENT, reinterpret_cast<FX_WPARAM>(id), reinterpret_cast<FX_LPARAM>(&event));
        QCOMPARE(order, (QList<void*>{&o2, &o2}));

        core->StopModules();
        order.clear();
        core->HandleMessage(CORE_EMIT_EVENT, reinterpret_cast<FX_WPARAM>(id), reinterpret_cast<FX_LPARAM>(&event));
        QVERIFY(order.isEmpty());
    }

    // Subscribers that unsubscribe or subscribe while an event is delivered.
    void subscriptionChangesDuringDelivery_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("first"); // deliveries of the first emission
        QTest::addColumn<QStringList>("second"); // and of the next
        QTest::newRow("first removes itself") << "remove self" << QStringList{"1", "2", "3"} << QStringList{"2", "3"};
        QTest::newRow("first removes a later one") << "remove later" << QStringList{"1", "3"} << QStringList{"1", "3"};
        QTest::newRow("first adds a subscriber")
            << "add" << QStringList{"1", "2", "3"} << QStringList{"1", "2", "3", "4"};
    }

    void subscriptionChangesDuringDelivery()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        int o[4] = {};
        void* handles[4];
        for (int i = 0; i < 4; ++i)
            handles[i] = registerAs(i % 2 ? b : a, "CANDLE", "TOLMAR", qPrintable(QString("q%1").arg(i)), &o[i]);
        auto subscription = [&](int i) {
            coreSubscribeEvent s;
            std::memset(&s, 0, sizeof(s));
            std::strcpy(s.name, "DataStoreEvent");
            s.handle = handles[i];
            s.object = &o[i];
            s.mask = -1;
            return s;
        };
        void* id = nullptr;
        for (int i = 0; i < 3; ++i) {
            coreSubscribeEvent s = subscription(i);
            SendMessageCallback(core, CORE_SUBSCRIBE_EVENT, reinterpret_cast<FX_WPARAM>(&s), 0);
            id = s.id;
        }
        QStringList got;
        bool acted = false;
        g_hook = [&](const char*, void* object, int message, FX_WPARAM, FX_LPARAM) {
            if (message != CORE_RECIVE_EVENT)
                return;
            const int index = int(static_cast<int*>(object) - o);
            got << QString::number(index + 1);
            if (index != 0 || acted)
                return;
            acted = true;
            if (action == "add") {
                coreSubscribeEvent s = subscription(3);
                SendMessageCallback(core, CORE_SUBSCRIBE_EVENT, reinterpret_cast<FX_WPARAM>(&s), 0);
            } else {
                const int victim = action == "remove self" ? 0 : 1;
                coreUnsubscribeEvent u{handles[victim], &o[victim]};
                SendMessageCallback(core, CORE_UNSUBSCRIBE_EVENT, reinterpret_cast<FX_WPARAM>(id),
                                    reinterpret_cast<FX_LPARAM>(&u));
            }
        };
        FXEvent event;
        std::memset(&event, 0, sizeof(event));
        SendMessageCallback(core, CORE_EMIT_EVENT, reinterpret_cast<FX_WPARAM>(id),
                            reinterpret_cast<FX_LPARAM>(&event));
        QCOMPARE(got, first);
        got.clear();
        SendMessageCallback(core, CORE_EMIT_EVENT, reinterpret_cast<FX_WPARAM>(id),
                            reinterpret_cast<FX_LPARAM>(&event));
        QCOMPARE(got, second);
    }

    void emitWithoutIdOrRecordDoesNothing()
    {
        QCOMPARE(core->HandleMessage(CORE_EMIT_EVENT, 0, 0), 0);
        QCOMPARE(core->HandleMessage(CORE_CREATE_EVENT, 0, 0), 0);
        QCOMPARE(core->HandleMessage(CORE_SUBSCRIBE_EVENT, 0, 0), 0);
        QCOMPARE(core->HandleMessage(CORE_UNSUBSCRIBE_EVENT, 0, 0), 0);
    }
};

QTEST_MAIN(TestBus)
#include "tst_bus.moc"
