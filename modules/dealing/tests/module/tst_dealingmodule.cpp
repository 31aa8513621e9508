// The dealing plug-in through the real core: its description, its two
// interfaces and "DealingEvent", widgets made and removed by the window
// component, the end of workspace loading, and its start line in its log.
#include "core/app/core.h"
#include "core/bus/coreevent.h"
#include "core/testing/fixturehost.h"
#include "modkit/module/interfacekey.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/dealingrecords.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/testing/testenvironment.h"
#include "modules/dealing/tests/common/dealingfixture.h"

#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QtTest>

#include <cstring>

class TestDealingModule : public QObject
{
    Q_OBJECT

    fxtest::TestEnvironment* env = nullptr;
    CCore* core = nullptr;
    void* dealing = nullptr;
    void* component = nullptr;

    int toDealing(int message, FX_WPARAM wparam = 0, FX_LPARAM lparam = 0)
    {
        return SendMessageCallback(dealing, message, wparam, lparam);
    }
    void* createWidget()
    {
        CREATEWINDOWCOMPONENT record;
        std::memset(&record, 0, sizeof(record));
        SendMessageCallback(component, FX_WINDOWCOMPONENT_CREATE, FX_WPARAM(&record), 0);
        return record.component;
    }

private slots:
    void initTestCase()
    {
        env = new fxtest::TestEnvironment();
        QVERIFY(env->IsValid());
        core = new CCore();
        QVERIFY(startFixtures(*core, {"fxfix_dealing"}));
        core->BroadcastMessage(CORE_START_MODULE, 0, 0);
        dealing =
            fx::FindInterface(&SendMessageCallback, core, iface::Dealing, iface::OwnerTolmar, iface::DealingObject);
        component = fx::FindInterface(&SendMessageCallback, core, iface::WindowComponent, iface::OwnerTolmar,
                                      iface::DealingComponent);
        QVERIFY(dealing);
        QVERIFY(component);
    }

    void cleanupTestCase()
    {
        if (core)
            core->BroadcastMessage(CORE_STOP_MODULE, 0, 0);
        delete core;
        delete env;
    }

    void describesItself()
    {
        QLibrary library(fixturePath("fxfix_dealing"));
        auto info = reinterpret_cast<FX_GET_MODULE_INFO>(library.resolve("GetModuleInfo"));
        QVERIFY(info);
        QCOMPARE(info(nullptr), 0);
        MODULE_INFO record;
        std::memset(&record, 0x5A, sizeof(record));
        QCOMPARE(info(&record), 0);
        QCOMPARE(QByteArray(record.name), QByteArray("Zerv.Dealing module"));
        QCOMPARE(QByteArray(record.description), QByteArray("Trading module"));
        QCOMPARE(record.majorVersion, 1u);
        QCOMPARE(record.middleVersion, 1u);
        QCOMPARE(record.minorVersion, 34u);
        QCOMPARE(record.coreVersion, 7u);
        QCOMPARE(QByteArray(record.contextName), QByteArray("CTranslateHalvex"));
        QCOMPARE(record.build, 106u);
    }

    void interfaces_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("found");
        QTest::newRow("dealing interface") << iface::Dealing << iface::DealingObject << true;
        QTest::newRow("any name finds it") << iface::Dealing << "" << true;
        QTest::newRow("DealingTolmar finds nothing") << iface::Dealing << "DealingTolmar" << false;
        QTest::newRow("window component") << iface::WindowComponent << iface::DealingComponent << true;
    }
    void interfaces()
    {
        QFETCH(QString, type);
        QFETCH(QString, name);
        QFETCH(bool, found);
        void* handle = fx::FindInterface(&SendMessageCallback, core, type.toLatin1().constData(), iface::OwnerTolmar,
                                         name.toLatin1().constData());
        QCOMPARE(handle != nullptr, found);
    }

    void dealingEventExists()
    {
        coreCreateEvent record;
        std::memset(&record, 0, sizeof(record));
        std::strcpy(record.name, DealingEventName);
        core->CreateEvent(&record);
        QVERIFY(record.id);
        // The module subscribed to the game-mode event and the skin event under its handle.
        for (const char* name : {"Tolmar Game Mode", "SkinEventData"}) {
            coreCreateEvent other;
            std::memset(&other, 0, sizeof(other));
            std::strcpy(other.name, name);
            core->CreateEvent(&other);
            auto* event = static_cast<CCoreEvent*>(other.id);
            QVERIFY(event);
            QCOMPARE(int(event->subscribers.size()), 1);
            QCOMPARE(event->subscribers.front()->handle, dealing);
        }
    }

    void widgetsComeAndGo()
    {
        QCOMPARE(toDealing(DEALING_FIXTURE_WIDGETS), 0);
        void* first = createWidget();
        void* second = createWidget();
        QVERIFY(first);
        QVERIFY(second);
        QCOMPARE(toDealing(DEALING_FIXTURE_WIDGETS), 2);
        fxCountIds count{-1, -1};
        QCOMPARE(toDealing(FXD_GET_COUNT_ACCOUNT, FX_WPARAM(&count)), 0);
        QCOMPARE(count.total, 2);
        QCOMPARE(count.working, 0);

        int32_t state = 1;
        core->BroadcastMessage(CORE_SYSTEM_IS_LOADING, FX_WPARAM(&state), 0);
        QCOMPARE(toDealing(DEALING_FIXTURE_SYSTEM_LOADED, FX_WPARAM(first)), 0);
        state = 0;
        core->BroadcastMessage(CORE_SYSTEM_IS_LOADING, FX_WPARAM(&state), 0);
        QCOMPARE(toDealing(DEALING_FIXTURE_SYSTEM_LOADED, FX_WPARAM(first)), 1);
        QCOMPARE(toDealing(DEALING_FIXTURE_SYSTEM_LOADED, FX_WPARAM(second)), 1);

        QCOMPARE(SendMessageCallback(component, FX_WINDOWCOMPONENT_DELETE, FX_WPARAM(first), 0), 0);
        QCOMPARE(toDealing(DEALING_FIXTURE_WIDGETS), 1);
        QCOMPARE(toDealing(DEALING_FIXTURE_SYSTEM_LOADED, FX_WPARAM(first)), -1);
        SendMessageCallback(component, FX_WINDOWCOMPONENT_DELETE, FX_WPARAM(second), 0);
        QCOMPARE(toDealing(DEALING_FIXTURE_WIDGETS), 0);
    }

    void unownedHandles_data()
    {
        QTest::addColumn<int>("message");
        QTest::addColumn<int>("result");
        QTest::newRow("count positions") << int(FXD_GET_COUNT_POSITION) << 1;
        QTest::newRow("busy") << int(FXD_IS_DEALING_BUSY) << -1;
        QTest::newRow("corridor count") << int(FXD_GET_COUNT_CORR_INSTR) << 0;
    }
    void unownedHandles()
    {
        QFETCH(int, message);
        QFETCH(int, result);
        int32_t out = 77;
        QCOMPARE(toDealing(message, FX_WPARAM(0x1234), FX_LPARAM(&out)), result);
        QCOMPARE(out, 77);
    }

    void startLineInItsLog()
    {
        QFile log(QDir::homePath() + "/idsQuarne.log");
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("Start idsQuarne module"));
    }
};

QTEST_MAIN(TestDealingModule)
#include "tst_dealingmodule.moc"
