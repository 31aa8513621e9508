// The hand-over from the worker thread to the GUI thread: the message event
// (own interface straight to the module, others through the core), the
// status-bar events, the job event that owns its job, and the report a
// client gathers about its history jobs.
#include "modkit/net/deliveryobject.h"
#include "modkit/records/coremessages.h"
#include "modkit/testing/fakecore.h"
#include "modkit/testing/testenvironment.h"
#include "modules/quotes/quotefeedmodule.h"
#include "modules/quotes/transport/transportclient.h"
#include "modules/quotes/transport/workevents.h"

#include <QtTest>

#include <cstring>

namespace {
// Posts each kind of work event to the delivery object and then runs the posted queue by hand, so
// a test decides when the GUI side executes and can compare the state before and after. init()
// starts a module on a scripted core and installs a recording indicator; a test posts events or
// lets a client build a report, calls runPosted(), and reads what the core or the indicator
// recorded. The job counters and the delivery object's m_enabled flag outlive a single test, so
// tests that touch them reset or restore them.
CQuoteFeedModule* g_module = nullptr;

// Records every call instead of drawing anything. The client in releases is kept as a bare
// address, to be compared and not dereferenced, because it may be gone by the time of the check.
struct Indicator : quotes::StatusIndicator
{
    // Filled together with reports in one call, so the same index in both lists belongs to the
    // same update.
    QStringList updates;
    QList<quotes::reportData> reports;
    QList<const void*> releases;
    QStringList shown;
    void UpdateProgressBarData(const void*, const QString& text, const quotes::reportData& report) override
    {
        updates << text;
        reports << report;
    }
    void ReleaseHistData(const void* client, bool) override { releases << client; }
    void showInStatusStr(bool connected, const QString& text) override
    {
        // The sign carries the connected flag: true with "RT" is stored as "+RT".
        shown << (connected ? QStringLiteral("+") : QStringLiteral("-")) + text;
    }
};

// Goes up in the ReportJob constructor and down in its destructor, so a return to 0 shows that no
// job leaked.
int g_jobsAlive = 0;
int g_jobsDelivered = 0;

// A history job as far as the report reads it.
struct ReportJob : quotes::fxBaseJob
{
    explicit ReportJob(int received) : fxBaseJob(HistoryJob), m_received(received) { ++g_jobsAlive; }
    ~ReportJob() override { --g_jobsAlive; }
    void fillReportData(quotes::reportData* report) const override
    {
        // The loop stops at the terminator without copying it, so the record has to be initialised
        // before it is filled.
        const char16_t name[] = u"EURUSD";
        for (int i = 0; name[i]; ++i)
            report->instrumentName[i] = name[i];
        std::strcpy(report->quoteType, "Middle");
        // Letter and count appear joined in the expected text: 'I' and 5 give "I5".
        report->periodLetter = 'I';
        report->periodCount = 5;
        report->received = m_received;
    }
    // Only counts, which lets a test tell a delivered job from one that was merely destroyed.
    void sendDataToDataStore() { ++g_jobsDelivered; }
    int m_received;
};

// Makes the abstract client concrete with handlers that do nothing, so a report can be built from
// its jobs without any connection.
struct Client : quotes::AbstractTransportClient
{
    using AbstractTransportClient::AbstractTransportClient;
    bool pushClients() override { return false; }
    void onKeepAlive() override {}
    bool handleLine(const char*, int) override { return true; }
    // Overwrites the pointer without deleting an earlier job; the test that sets a job also has to
    // delete and clear it.
    void setCurrent(quotes::fxBaseJob* job) { m_current = job; }
};
} // namespace

CModule* GetModule()
{
    return g_module;
}

class TestWorkEvents : public QObject
{
    Q_OBJECT

    fxtest::TestEnvironment* env = nullptr;
    fxtest::CFakeCore* core = nullptr;
    CQuoteFeedModule* module = nullptr;
    Indicator indicator;

    // Runs the queue synchronously in the calling thread, limited to this receiver and this event
    // type, so no event loop is needed and other posted events stay queued.
    void runPosted() { QCoreApplication::sendPostedEvents(DeliveryObject::getInstance(), WorkEvent::Type); }

private slots:
    // The core's answers must be in place before the module is attached and created. The
    // main-window message comes last and matters for the reports: noReportBeforeTheMainWindow()
    // takes that state back and expects silence.
    void init()
    {
        env = new fxtest::TestEnvironment();
        core = new fxtest::CFakeCore();
        module = new CQuoteFeedModule();
        g_module = module;
        core->Answer(CORE_REGISTER_INTERFACE, [](void*, FX_WPARAM wparam, FX_LPARAM) {
            // Static because the module keeps an address that must remain valid after the lambda
            // returns.
            static int handle = 0;
            reinterpret_cast<coreNameInterface*>(wparam)->pointer = &handle;
            return 0;
        });
        core->Attach(*module);
        module->ReceiveMessageWrap(nullptr, CORE_CREATE_INTERFACE, 0, 0);
        module->ReceiveMessageWrap(nullptr, CORE_START_MODULE, 0, 0);
        module->ReceiveMessageWrap(nullptr, CORE_MAINWINDOW_ISLOADING, 0, 0);
        DeliveryObject::getInstance()->m_enabled = true;
        // The indicator is a member shared by all tests, so assigning a fresh one drops what the
        // previous test recorded.
        indicator = Indicator();
        quotes::setStatusIndicator(&indicator);
    }

    // Drains the queue first, while the indicator and the module that events may refer to still
    // exist. The module is then stopped and deleted before the core it is attached to.
    void cleanup()
    {
        runPosted();
        quotes::setStatusIndicator(nullptr);
        module->ReceiveMessageWrap(nullptr, CORE_STOP_MODULE, 0, 0);
        g_module = nullptr;
        delete module;
        delete core;
        delete env;
    }

    // The event has to call the module directly: type starts at 0, and the module's answer of 1
    // must arrive without the core seeing a message.
    void messageToOwnInterfaceSkipsTheCore()
    {
        int32_t type = 0;
        DeliveryObject::spostEvent(new quotes::CSendMessge(FXTR_GET_DEFAULT_CANDLE_TYPE, module->OwnInterface(),
                                                           reinterpret_cast<FX_WPARAM>(&type)));
        // Counted after start-up and before the queue runs, so only a message sent by the event
        // itself could change it.
        const int sentBefore = core->Sent().size();
        runPosted();
        QCOMPARE(type, 1);
        QCOMPARE(core->Sent().size(), sentBefore);
    }

    void messageToAnotherModuleGoesThroughTheCore()
    {
        // Only the address matters: it is a target that differs from the module's own interface.
        int other = 0;
        DeliveryObject::spostEvent(new quotes::CSendMessge(FXTR_CHANGE_LIST_INSTRUMENT, &other, 42));
        runPosted();
        QCOMPARE(core->Count(FXTR_CHANGE_LIST_INSTRUMENT), 1);
        QCOMPARE(core->Last(FXTR_CHANGE_LIST_INSTRUMENT)->target, static_cast<void*>(&other));
        QCOMPARE(core->Last(FXTR_CHANGE_LIST_INSTRUMENT)->wparam, FX_WPARAM(42));
    }

    void disabledDeliveryRunsNothing()
    {
        int other = 0;
        DeliveryObject::getInstance()->m_enabled = false;
        DeliveryObject::spostEvent(new quotes::CSendMessge(FXTR_CHANGE_LIST_INSTRUMENT, &other, 0));
        DeliveryObject::spostEvent(new quotes::ShowInStatusBarEvent(&indicator, true, QStringLiteral("x")));
        runPosted();
        // Switched back on only after the queue has run; doing it earlier would deliver both
        // events.
        DeliveryObject::getInstance()->m_enabled = true;
        QCOMPARE(core->Count(FXTR_CHANGE_LIST_INSTRUMENT), 0);
        QVERIFY(indicator.shown.isEmpty());
    }

    void statusEventsReachTheIndicator()
    {
        DeliveryObject::spostEvent(new quotes::ShowInStatusBarEvent(&indicator, true, QStringLiteral("RT")));
        DeliveryObject::spostEvent(new quotes::StatusBarReleaseEvent(&indicator, this, false));
        // An event with a null indicator must pass without effect, which is why shown holds one
        // entry and not two.
        DeliveryObject::spostEvent(new quotes::ShowInStatusBarEvent(nullptr, false, QStringLiteral("none")));
        runPosted();
        QCOMPARE(indicator.shown, QStringList{"+RT"});
        QCOMPARE(indicator.releases.size(), 1);
        QCOMPARE(indicator.releases.first(), static_cast<const void*>(this));
    }

    void jobEventOwnsItsJob_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::newRow("delivered") << true;
        QTest::newRow("discarded") << false;
    }

    // Whether the job is handed on depends on m_enabled, but it must be destroyed in both cases.
    void jobEventOwnsItsJob()
    {
        QFETCH(bool, enabled);
        g_jobsDelivered = 0;
        DeliveryObject::getInstance()->m_enabled = enabled;
        DeliveryObject::spostEvent(
            new quotes::HistoryJobExclusiveEvent<ReportJob>(std::unique_ptr<ReportJob>(new ReportJob(0))));
        // Before the queue runs, the event holds the only job, and posting alone must not free it.
        QCOMPARE(g_jobsAlive, 1);
        runPosted();
        DeliveryObject::getInstance()->m_enabled = true;
        QCOMPARE(g_jobsDelivered, enabled ? 1 : 0);
        QCOMPARE(g_jobsAlive, 0);
    }

    // The number in the text is the current job plus the queued ones: one current and two queued
    // give "3 )". An update is expected at 0 and 200 received but not at 150, and a client without
    // jobs releases the indicator instead.
    void reportOfHistoryJobs_data()
    {
        QTest::addColumn<int>("current"); // received count of the current job, -1 for none
        QTest::addColumn<int>("queued");
        QTest::addColumn<int>("updates");
        QTest::addColumn<int>("releases");
        QTest::addColumn<QString>("text"); // after the translated "loading" text
        QTest::newRow("nothing to load") << -1 << 0 << 0 << 1 << QString();
        QTest::newRow("current at 0") << 0 << 0 << 1 << 0 << "1 ) EURUSD I5  Middle";
        QTest::newRow("current at 200, two queued") << 200 << 2 << 1 << 0 << "3 ) EURUSD I5  Middle";
        QTest::newRow("between hundreds") << 150 << 0 << 0 << 0 << QString();
    }

    void reportOfHistoryJobs()
    {
        QFETCH(int, current);
        QFETCH(int, queued);
        QFETCH(int, updates);
        QFETCH(int, releases);
        QFETCH(QString, text);
        quotes::RemoteSession session;
        Client client(module, session, 1);
        // The value -1 leaves the client without a current job, the case that ends in a release.
        if (current >= 0)
            client.setCurrent(new ReportJob(current));
        for (int i = 0; i < queued; ++i)
            client.addJob(new ReportJob(0));
        quotes::reportData report;
        quotes::inicReportData(&report);
        client.fillReportData(&report, false);
        runPosted();
        QCOMPARE(indicator.updates.size(), updates);
        QCOMPARE(indicator.releases.size(), releases);
        // first() must not be called on an empty list, so the details are checked only for rows
        // that expect an update.
        if (updates) {
            QCOMPARE(indicator.updates.first(), module->tr("Tra0017Message") + text);
            QCOMPARE(indicator.reports.first().jobs, 1 + queued);
            QCOMPARE(indicator.reports.first().connected, 0);
        }
        if (releases)
            QCOMPARE(indicator.releases.first(), static_cast<const void*>(&client));
        // Deleting a null job does nothing, so the row without one needs no branch. Clearing the
        // pointer afterwards keeps the client's destructor from meeting a deleted job.
        delete client.getCurrentJob();
        client.clearCurrentJob();
    }

    // The same empty client yields one release while the main window is open, so the silence here
    // comes from the window having closed.
    void noReportBeforeTheMainWindow()
    {
        module->ReceiveMessageWrap(nullptr, CORE_MAINWINDOW_ISCLOSE, 0, 0);
        // Makes sure delivery is on, so that an empty indicator cannot be explained by discarded
        // events.
        DeliveryObject::getInstance()->m_enabled = true;
        quotes::RemoteSession session;
        Client client(module, session, 1);
        quotes::reportData report;
        quotes::inicReportData(&report);
        client.fillReportData(&report, false);
        runPosted();
        QVERIFY(indicator.updates.isEmpty());
        QVERIFY(indicator.releases.isEmpty());
    }
};

QTEST_MAIN(TestWorkEvents)
#include "tst_workevents.moc"
