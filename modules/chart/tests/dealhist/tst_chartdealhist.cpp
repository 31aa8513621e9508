// The dealing-history chart, as the chart module builds it for 12001: the
// period asked in the time-frame form (through the dialog seam), the
// instruments the provider names, its lines on the window's areas; and
// every failure after the data source was made leaves nothing in the core.
#include "core/app/core.h"
#include "modkit/module/module.h"
#include "modkit/records/chartrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/dparecords.h"
#include "modkit/records/interfacenames.h"
#include "modkit/testing/scripteddialogs.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/tests/common/corefixture.h"
#include "modules/chart/tests/fixtures/chartfixtures.h"
#include "modules/chart/window/graphwidget.h"
#include "modules/chart/window/timeframeform.h"

#include <QComboBox>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {
CModule* g_module = nullptr;
} // namespace

CModule* GetModule()
{
    return g_module;
}

class TestChartDealHist : public QObject
{
    Q_OBJECT

    std::unique_ptr<charttest::CoreFixture> fixture;
    std::unique_ptr<fxtest::CScriptedDialogs> dialogs;
    void* history = nullptr;
    int startRow = -1;

    int command(int kind, int number, float value = 0)
    {
        ChartSeriesCommand record{kind, number, value, nullptr};
        return fixture->core().SendMessage(history, CHARTFIX_DEALHIST_COMMAND, FX_WPARAM(&record), 0);
    }
    void script(int message, int value) { command(CSC_SCRIPT, message, float(value)); }
    int arrived(int message) { return command(CSC_COUNT, message); }
    // The time-frame form: its starting row noted, then the row chosen and accepted.
    void chooseRow(int row)
    {
        dialogs->queueDialogAction([this, row](QDialog& dialog) {
            auto* form = qobject_cast<TimeFrameForm*>(&dialog);
            if (!form)
                return int(QDialog::Rejected);
            startRow = form->comboBox->currentIndex();
            form->comboBox->setCurrentIndex(row);
            return int(QDialog::Accepted);
        });
    }

private slots:
    void initTestCase()
    {
        fixture = std::make_unique<charttest::CoreFixture>(
            std::initializer_list<const char*>{"fxfix_chartmain", "fxfix_chartcandle", "fxfix_dealhist"});
        QVERIFY(fixture->ok());
        g_module = &fixture->module();
        history = fixture->findInterface(iface::DealingHistory, iface::DealingHistory);
        QVERIFY(history);
    }
    void init()
    {
        fixture->core().BroadcastMessage(FIXTURE_RESET, 0, 0);
        dialogs = std::make_unique<fxtest::CScriptedDialogs>();
        startRow = -1;
    }
    void cleanup() { dialogs.reset(); }
    void cleanupTestCase()
    {
        fixture.reset();
        g_module = nullptr;
    }

    // The form starts on row 3; row 5 (a day) goes with the provider's
    // handle to the core; each named instrument is added with "Bid" and
    // view kind 1; three lines on two areas get a third area.
    void built_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("areas");
        QTest::newRow("one line") << 1 << 2;
        QTest::newRow("three lines") << 3 << 3;
    }
    void built()
    {
        QFETCH(int, lines);
        QFETCH(int, areas);
        command(CSC_SET_SOURCES, 2);
        script(CORE_GET_COUNT_OUT_DPA, lines);
        chooseRow(5);
        dialogs->queueBox(fxtest::CScriptedDialogs::click(0)); // replace the first instrument
        CVGraphWidget* window = fixture->newWindow();
        coreDemandsIndicator demand;
        std::memset(&demand, 0, sizeof(demand));
        QVERIFY(window->CreateDealingIndicator(&demand));
        QCOMPARE(startRow, 3);
        void* provider = demand.provider; // the record is packed
        QCOMPARE(provider, history);
        QCOMPARE(demand.instrument.period.letter, 'D');
        QCOMPARE(demand.instrument.period.count, 1);
        QVERIFY(window->calls().contains("AddPrimaryPrimitive EUR/USD Bid D1 TOLMAR 1"));
        QVERIFY(window->calls().contains("AddPrimaryPrimitive USD/JPY Bid D1 TOLMAR 1"));
        void* handle = demand.dpa;
        CVIndicator* made = window->FindIndicator(handle);
        QVERIFY(made);
        QCOMPARE(int(made->primitives().size()), lines);
        QCOMPARE(window->GetAreaCount(), areas);
        for (int k = 0; k < lines; ++k)
            QCOMPARE(window->GetPrimitiveArea(made->primitives()[size_t(k)]), k);
        QCOMPARE(arrived(CORE_ADD_SOURCE_DPA), 1);
        QCOMPARE(window->calls().filter("UndoMilestone").last(),
                 "UndoMilestone " + fixture->module().tr("Added dealing indicator"));
        delete window;
    }

    // A provider that reports more names than it was given room for is
    // taken at the count it was given.
    void moreNamesThanAsked()
    {
        command(CSC_SET_SOURCES, 1);
        script(DH_GET_HISTORY, 40);
        chooseRow(5);
        CVGraphWidget* window = fixture->newWindow();
        coreDemandsIndicator demand;
        std::memset(&demand, 0, sizeof(demand));
        QVERIFY(window->CreateDealingIndicator(&demand));
        int added = 0;
        for (const QString& call : window->calls())
            added += call.startsWith("AddPrimaryPrimitive") ? 1 : 0;
        QCOMPARE(added, 1);
        QVERIFY(dialogs->boxes().isEmpty());
        delete window;
    }

    // Failures after the data source was made: it is unsubscribed and the
    // core releases it; a cancelled form makes no data source at all.
    void failureLeavesNothing_data()
    {
        QTest::addColumn<int>("sources");
        QTest::addColumn<int>("dialogFlag");
        QTest::addColumn<bool>("formAccepted");
        QTest::newRow("dialog cancelled") << 1 << 0 << true;
        QTest::newRow("no source series") << 0 << 1 << true;
        QTest::newRow("form cancelled") << 1 << 1 << false;
    }
    void failureLeavesNothing()
    {
        QFETCH(int, sources);
        QFETCH(int, dialogFlag);
        QFETCH(bool, formAccepted);
        command(CSC_SET_SOURCES, sources);
        script(CORE_SHOW_USER_DLG, dialogFlag);
        if (formAccepted)
            chooseRow(5);
        else
            dialogs->queueDialog(QDialog::Rejected);
        CVGraphWidget* window = fixture->newWindow();
        coreDemandsIndicator demand;
        std::memset(&demand, 0, sizeof(demand));
        QVERIFY(!window->CreateDealingIndicator(&demand));
        QCOMPARE(arrived(CORE_CREATE_INDICATOR), formAccepted ? 1 : 0);
        // Released: the core deleted the provider's array again.
        QCOMPARE(arrived(CORE_DELETE_INDICATOR), formAccepted ? 1 : 0);
        void* handle = demand.dpa;
        QVERIFY(!handle || !window->FindIndicator(handle));
        delete window;
    }

    // The window goes while the time-frame form is open (its own loop runs):
    // nothing of the window is touched afterwards and no source is made.
    void windowGoesDuringTheForm()
    {
        command(CSC_SET_SOURCES, 1);
        CVGraphWidget* window = fixture->newWindow();
        const QPointer<CVGraphWidget> alive(window);
        dialogs->queueDialogAction([window](QDialog& dialog) {
            QTimer::singleShot(0, &dialog, [window] { delete window; });
            return dialog.exec();
        });
        coreDemandsIndicator demand;
        std::memset(&demand, 0, sizeof(demand));
        QVERIFY(!window->CreateDealingIndicator(&demand));
        QVERIFY(!alive);
        QCOMPARE(arrived(CORE_CREATE_INDICATOR), 0);
    }
};

QTEST_MAIN(TestChartDealHist)
#include "tst_chartdealhist.moc"
