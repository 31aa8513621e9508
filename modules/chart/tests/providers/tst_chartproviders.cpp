// The indicators that outside providers offer a chart window: one list in
// provider order, and a provider's own count trusted only within a bound.
#include "core/app/core.h"
#include "modkit/records/chartrecords.h"
#include "modules/chart/tests/fixtures/chartfixtures.h"
#include "modules/chart/tests/window/windowfixture.h"
#include "modules/chart/window/graphwidget.h"

#include <QtTest>

#include <memory>

using chartwindowtest::ChartRig;

namespace {
// The field holds UTF-16 units ended by a zero unit, and the length is counted up to that zero, so
// an unterminated field would be read past its end.
QString unitsOf(const unsigned short* field)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(field),
                              int(std::char_traits<char16_t>::length(reinterpret_cast<const char16_t*>(field))));
}
} // namespace

class TestChartProviders : public QObject
{
    Q_OBJECT

    std::unique_ptr<ChartRig> rig;

    // The count travels as the float value of a script record. It has to be sent before the window
    // is made, because the test reads the window's list right after rig->create().
    void scriptCount(int count)
    {
        ChartSeriesCommand script{CSC_SCRIPT, IND_GET_COUNT_INDICATOR, float(count), nullptr};
        rig->core().SendMessage(rig->indicators(), CHARTFIX_INDICATORS_COMMAND, FX_WPARAM(&script), 0);
    }

private slots:
    void initTestCase()
    {
        rig = std::make_unique<ChartRig>();
        QVERIFY(rig->valid());
    }
    // Qt Test runs this before each data row, and the one rig serves them all.
    void init() { rig->reset(); }
    void cleanupTestCase() { rig.reset(); }

    void oneListInProviderOrder_data()
    {
        QTest::addColumn<int>("claimed"); // 0: the providers' own counts
        QTest::addColumn<QStringList>("names");
        QTest::newRow("own counts") << 0 << QStringList{"MA", "RSI", "StochRSI", "MACD", "Zigzag", "Bands"};
        QTest::newRow("fewer asked") << 1 << QStringList{"MA", "Zigzag"};
        // Three claimed of each provider: the first gives three of its four names, the second has
        // only two to give, so 3 + 2 = 5 names are listed.
        QTest::newRow("more claimed than listed") << 3 << QStringList{"MA", "RSI", "StochRSI", "Zigzag", "Bands"};
        // A count out of bounds, too high or negative, is not cut down to the bound: that provider
        // adds nothing.
        QTest::newRow("beyond the bound") << 20000 << QStringList{};
        QTest::newRow("negative") << -5 << QStringList{};
    }
    void oneListInProviderOrder()
    {
        QFETCH(int, claimed);
        QFETCH(QStringList, names);
        if (claimed)
            scriptCount(claimed);
        CVGraphWidget* window = rig->create();
        QVERIFY(window);
        QStringList listed;
        // The order of this walk is what the test compares, so a list with the right names in
        // another order fails.
        for (const CVGraphWidget::ExtIndicator& entry : window->m_vIndicatorsList) {
            listed << unitsOf(entry.description.name);
            QVERIFY(entry.provider);
            QVERIFY(!entry.action);
        }
        QCOMPARE(listed, names);
        // The two providers are two interfaces.
        if (names.size() == 6)
            QVERIFY(window->m_vIndicatorsList.front().provider != window->m_vIndicatorsList.back().provider);
        rig->destroy(window);
    }
};

QTEST_MAIN(TestChartProviders)
#include "tst_chartproviders.moc"
