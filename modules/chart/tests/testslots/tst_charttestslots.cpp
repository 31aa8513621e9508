// The window's test slots, reached through its meta-object as nothing else
// reaches them, through the real core with the chart plug-in: game mode
// switched on and off (with a stand-in replay server that finds the data
// file), the log lines at every level, and the dealing-history indicators
// built from what the history provider lists.
#include "core/app/core.h"
#include "core/app/corelog.h"
#include "core/testing/xercesscope.h"
#include "modkit/records/chartrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/dealingrecords.h"
#include "modkit/records/interfacenames.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/tests/fixtures/chartfixtures.h"
#include "modules/chart/tests/window/windowfixture.h"
#include "modules/chart/trade/trademodule.h"
#include "modules/chart/window/graphwidget.h"

#include <QDir>
#include <QFile>
#include <QTimer>
#include <QtTest>

#include <cstring>
#include <memory>
#include <vector>

using chartwindowtest::ChartRig;

namespace {
struct Written
{
    QString source;
    int type;
    int level;
    QString text;
};

// Keeps what the modules' logs hand to the core.
class RecordingLog : public CoreLog
{
public:
    int SetLevel(unsigned) override { return 0; }
    int Write(const QString& text, const QString& source, int type, int level) override
    {
        written.push_back({source, type, level, text});
        return 0;
    }
    int WriteRecord(const coreLogRecord* record) override
    {
        if (record && record->text)
            written.push_back({record->source ? QString::fromUtf16(record->source) : QString(), record->type,
                               record->level, QString::fromUtf16(record->text)});
        return 0;
    }
    int GetColumns(coreLogColumns*) override { return 1; }
    int GetSettingsPage(PROPERTY_PAGE*) override { return 1; }
    int LoadSettings(PROPERTY_PAGE*) override { return 1; }
    int ApplySettings(PROPERTY_CHANGE*) override { return 1; }
    int RequestSend() override { return 1; }
    void RebuildSettings() override {}

    std::vector<Written> written;
};
} // namespace

class TestChartTestSlots : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::XercesScope> xerces;
    std::unique_ptr<ChartRig> rig;
    void* history = nullptr;

    int historyCommand(int kind, int number, float value = 0)
    {
        ChartSeriesCommand record{kind, number, value, nullptr};
        return rig->core().SendMessage(history, CHARTFIX_DEALHIST_COMMAND, FX_WPARAM(&record), 0);
    }
    static void invoke(CVGraphWidget* window, const char* slot)
    {
        QVERIFY(QMetaObject::invokeMethod(window, slot, Qt::DirectConnection));
    }
    static int countOf(const CVGraphWidget* window, const QString& call)
    {
        int n = 0;
        for (const QString& c : window->calls())
            n += c == call ? 1 : 0;
        return n;
    }
    static QTimer* switchTimer(CVGraphWidget* window)
    {
        for (QTimer* timer : window->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly))
            if (timer->interval() == 20000)
                return timer;
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        xerces = std::make_unique<fxtest::XercesScope>();
        rig = std::make_unique<ChartRig>(false, std::initializer_list<const char*>{"fxfix_dealhist", "fxfix_gmserver"});
        QVERIFY(rig->valid());
        history = rig->core().FirstInterface(iface::DealingHistory, iface::OwnerTolmar, iface::DealingHistory);
        QVERIFY(history);
    }
    void init() { rig->reset(); }
    void cleanupTestCase()
    {
        rig.reset();
        xerces.reset();
    }

    // One repeating 20-second timer, a child of the window, drives the
    // switch; the second call stops and deletes it.
    void gameModeTimer()
    {
        CVGraphWidget* window = rig->create();
        QVERIFY(window);
        invoke(window, "OnTestGameMode");
        QPointer<QTimer> timer = switchTimer(window);
        QVERIFY(timer);
        QVERIFY(timer->isActive());
        QVERIFY(!timer->isSingleShot());
        // Its tick switches game mode; the next switch puts the module-wide flag back.
        QVERIFY(QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection));
        QCOMPARE(countOf(window, "OnSwitchGameMode"), 1);
        invoke(window, "OnSwitchGameMode");
        invoke(window, "OnTestGameMode");
        QVERIFY(!timer);
        rig->destroy(window);
    }

    // The switch starts game mode through the core (the replay server finds
    // the data file), so the chart turns to ticks and a short range; the
    // next switch logs every dealing account out and ends game mode.
    void switchGameMode()
    {
        QVERIFY(QDir().mkpath(rig->sharedSettings() + "/gm"));
        QFile data(rig->sharedSettings() + "/gm/GMData.vgm");
        QVERIFY(data.open(QIODevice::WriteOnly));
        data.close();
        CVGraphWidget* window = rig->create();
        QCOMPARE(rig->addInstrument(window, "EUR/USD", 'D', 1), 0);
        // An account whose dealing module is the history stand-in, which counts what it gets.
        CTradeAccountEntry account;
        std::memset(&account, 0, sizeof(account));
        account.dealing = history;
        std::strcpy(account.account.login, "demo");
        rig->module()->trade().accounts().push_back(account);

        invoke(window, "OnSwitchGameMode");
        QCOMPARE(countOf(window, "SwitchToGameMode 1"), 1);
        QCOMPARE(window->GetScrollBar()->maximum(), 10);
        QCOMPARE(historyCommand(CSC_COUNT, FXD_LOG_OUT), 0);

        invoke(window, "OnSwitchGameMode");
        QCOMPARE(historyCommand(CSC_COUNT, FXD_LOG_OUT), 1);
        QCOMPARE(countOf(window, "SwitchToGameMode 0"), 1);
        QCOMPARE(window->GetScrollBar()->maximum(), 60);
        rig->module()->trade().accounts().clear();
        rig->destroy(window);
        QFile::remove(data.fileName());
    }

    // One line at each level on the user log and on the system log, and an
    // overlong user line, all reaching the core's logger whole.
    void logLines()
    {
        CVGraphWidget* window = rig->create();
        QVERIFY(window);
        auto recorder = std::make_shared<RecordingLog>();
        const std::shared_ptr<CoreLog> previous = rig->core().Logger();
        rig->core().ReplaceLogger(recorder);
        invoke(window, "OnTestLog");
        rig->core().ReplaceLogger(previous);

        QStringList lines;
        QString overlong;
        for (const Written& w : recorder->written) {
            if (!w.text.startsWith("Test log "))
                continue;
            if (w.text.size() > 1000) {
                overlong = w.text;
                QCOMPARE(w.type, 0);
                QCOMPARE(w.level, 2);
                continue;
            }
            lines << QString("%1 %2 %3").arg(w.type).arg(w.level).arg(w.text);
        }
        const char* names[] = {"TRACE", "DEBUG", "INFO", "WARN", "ERROR", "FATAL"};
        QStringList expected;
        for (int level = 0; level < 6; ++level) {
            expected << QString("0 %1 Test log user: %2").arg(level).arg(names[level]);
            expected << QString("1 %1 Test log system: %2").arg(level).arg(names[level]);
        }
        QCOMPARE(lines, expected);
        QVERIFY(overlong.startsWith("Test log user: INFO"));
        QVERIFY(overlong.size() > 4096);
        rig->destroy(window);
    }

    // Each indicator the history provider lists becomes a data source over
    // the window's first series, each of its lines on a new area of its
    // own; a cancelled provider dialog releases that source and ends the
    // loop. The milestone names the step either way.
    void dealingHistory_data()
    {
        QTest::addColumn<int>("listed");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("dialogFlag");
        QTest::addColumn<int>("sources"); // data sources the window gains
        QTest::newRow("two indicators of two lines") << 2 << 2 << 1 << 2;
        QTest::newRow("one indicator of three lines") << 1 << 3 << 1 << 1;
        QTest::newRow("dialog cancelled") << 2 << 1 << 0 << 0;
    }
    void dealingHistory()
    {
        QFETCH(int, listed);
        QFETCH(int, lines);
        QFETCH(int, dialogFlag);
        QFETCH(int, sources);
        historyCommand(CSC_SET_SOURCES, 1);
        historyCommand(CSC_SCRIPT, IND_GET_COUNT_INDICATOR, float(listed));
        historyCommand(CSC_SCRIPT, CORE_GET_COUNT_OUT_DPA, float(lines));
        historyCommand(CSC_SCRIPT, CORE_SHOW_USER_DLG, float(dialogFlag));
        CVGraphWidget* window = rig->create();
        QCOMPARE(rig->addInstrument(window, "EUR/USD", 'D', 1), 0);
        CVPrimitive* base = window->m_indicators.front()->primitives().front();

        invoke(window, "OnTestDealingHist");
        QCOMPARE(historyCommand(CSC_COUNT, IND_GET_LIST_INDICATOR), 1);
        QCOMPARE(window->GetIndicatorCount(), 1 + sources);
        QCOMPARE(window->GetAreaCount(), 1 + sources * lines);
        int area = 1;
        for (int s = 1; s <= sources; ++s) {
            const CVIndicator* made = window->m_indicators[size_t(s)];
            QCOMPARE(int(made->primitives().size()), lines);
            for (const CVPrimitive* line : made->primitives()) {
                QCOMPARE(window->GetPrimitiveArea(line), area++);
                QCOMPARE(window->GetPrimitiveLayer(line), 0);
            }
        }
        // The base series stays where it was.
        QCOMPARE(window->GetPrimitiveArea(base), 0);
        // Made once per listed indicator up to the cancel; the cancelled one is released again.
        QCOMPARE(historyCommand(CSC_COUNT, CORE_CREATE_INDICATOR), dialogFlag ? listed : 1);
        QCOMPARE(historyCommand(CSC_COUNT, CORE_DELETE_INDICATOR), dialogFlag ? 0 : 1);
        QCOMPARE(countOf(window, "UndoMilestone " + rig->module()->tr("Added dealing indicator")), 1);
        rig->destroy(window);
    }

    // Nothing happens, and nothing breaks.
    void toStringDoesNothing()
    {
        CVGraphWidget* window = rig->create();
        QCOMPARE(rig->addInstrument(window, "EUR/USD", 'D', 1), 0);
        const int areas = window->GetAreaCount();
        invoke(window, "OnTestToString");
        QCOMPARE(window->GetAreaCount(), areas);
        QCOMPARE(window->GetIndicatorCount(), 1);
        rig->destroy(window);
    }
};

QTEST_MAIN(TestChartTestSlots)
#include "tst_charttestslots.moc"
