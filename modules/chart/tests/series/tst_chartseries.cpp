// Drawable series: view types and texts from the array header, tools, the
// delete request, and the mapping of times to slots, also past the data.
#include "modkit/records/coremessages.h"
#include "modkit/records/dparecords.h"
#include "modkit/testing/fakecore.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/customevent.h"
#include "modules/chart/render/timescale.h"
#include "modules/chart/tests/common/syntheticarray.h"
#include "modules/chart/window/graphwidget.h"
#include "modules/chart/window/linestudy.h"

#include <QDateTime>
#include <QPointer>
#include <QtTest>

#include <cstring>

namespace {
// Points at a module that is local to the running test. The test sets it before it makes a window
// with that module and clears it before the module goes out of scope.
CVGraphModule* g_module = nullptr;

// Times are whole seconds in a 32-bit int. Building them in UTC keeps the expected slots
// independent of the machine's time zone and of daylight saving.
int utc(int year, int month, int day, int hour = 0)
{
    return int(QDateTime(QDate(year, month, day), QTime(hour, 0), Qt::UTC).toSecsSinceEpoch());
}

// Copies two bytes for each unit and writes no ending zero: "EUR" fills 6 bytes. The rest of the
// target has to be zero already, and the target must have room for the text.
void setUtf16(unsigned short* out, const QString& text)
{
    std::memcpy(out, text.utf16(), size_t(text.size()) * 2);
}

// A series of the given period whose points lie at the given times.
std::unique_ptr<charttest::SyntheticArray> series(char letter, int count, const QVector<int>& times)
{
    // One row for each time, with the time in column 0. The letter and count set below are what
    // the series later uses as the length of a step past its last point.
    auto array = charttest::values(times.size());
    for (int i = 0; i < times.size(); ++i)
        array->setInt(i, 0, times[i]);
    array->setName("X", "Bid", letter, count);
    return array;
}
} // namespace

// Gives null except while copyAndAssignment or queries runs, the two tests that set g_module.
CModule* GetModule()
{
    return g_module;
}

// An event filter that notes the index and object of each delete request that reaches the watched
// window. The cast to CustomEvent is done only after the type number has matched.
class EventCatcher : public QObject
{
public:
    QList<QPair<int, void*>> seen;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Type(CustomEvent::DeletePrimitive)) {
            auto* custom = static_cast<CustomEvent*>(event);
            seen << qMakePair(custom->index, custom->object);
        }
        // False lets the event go on to the window, so watching does not change what the window
        // does with it.
        return false;
    }
};

class TestChartSeries : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the header's period, kind and view word, and the view type expected after the
    // sync. An expected 99 means that the type set beforehand was left alone.
    void viewTypes_data()
    {
        QTest::addColumn<char>("letter");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("word");
        QTest::addColumn<int>("expected");
        QTest::newRow("ticks whatever the kind") << 'I' << 0 << 2 << 0 << 4;
        // Kind 4 is the one kind here whose result depends on the word: 0, 1 and 2 give 0, 2 and
        // 1, and a word such as 7 changes nothing.
        QTest::newRow("kind 4 word 7 keeps") << 'D' << 1 << 4 << 7 << 99;
        QTest::newRow("kind 4 word 0") << 'D' << 1 << 4 << 0 << 0;
        QTest::newRow("kind 4 word 1") << 'D' << 1 << 4 << 1 << 2;
        QTest::newRow("kind 4 word 2") << 'D' << 1 << 4 << 2 << 1;
        // The two arrays are read in pairs: kind 1 gives type 5, kind 8 gives type 9, and the last
        // pair, kind 9, keeps the 99. Kind 4 is left out because the rows above cover it. A new
        // kind needs an entry in both arrays and a higher loop bound.
        const int kinds[] = {1, 2, 3, 5, 6, 7, 8, 10, 9};
        const int types[] = {5, 6, 3, 7, 8, 1, 9, 10, 99};
        for (int i = 0; i < 9; ++i)
            QTest::addRow("kind %d", kinds[i]) << 'I' << 60 << kinds[i] << 0 << types[i];
    }
    void viewTypes()
    {
        QFETCH(char, letter);
        QFETCH(int, count);
        QFETCH(int, kind);
        QFETCH(int, word);
        QFETCH(int, expected);
        auto array = charttest::candles(2);
        array->setName("EUR/USD", "Bid", letter, count);
        array->array()->show.kind = kind;
        array->array()->show.viewType = word;
        CVPrimitive primitive(0, nullptr, 0);
        // None of the mapped kinds gives 99, so finding it after the sync proves that the type was
        // not written.
        primitive.viewType = 99;
        primitive.CreatePrimitive(array->array());
        primitive.SyncInternalData();
        QCOMPARE(primitive.viewType, expected);
    }

    void periodTexts_data()
    {
        QTest::addColumn<char>("letter");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("I60") << 'I' << 60 << "1 Hour";
        QTest::newRow("I90") << 'I' << 90 << "1 Hour";
        QTest::newRow("I0") << 'I' << 0 << "Tick";
        QTest::newRow("I1") << 'I' << 1 << "1 Min";
        QTest::newRow("I240") << 'I' << 240 << "4 Hour";
        QTest::newRow("W2") << 'W' << 2 << "Week";
        QTest::newRow("M") << 'M' << 1 << "Month";
        QTest::newRow("other") << 'Q' << 1 << "";
    }
    void periodTexts()
    {
        QFETCH(char, letter);
        QFETCH(int, count);
        QFETCH(QString, text);
        QCOMPARE(CVPrimitive::PeriodText(letter, count), text);
    }

    // Two ways to name a series, chosen by notPair. For a pair the sync writes the caption
    // "EUR/USD" and leaves the name alone. Otherwise the caption is the first name only, and the
    // name is built from first name, period text and quote type.
    void namesFromTheExtendedName()
    {
        auto array = charttest::candles(2);
        array->setName("EUR/USD", "Bid", 'I', 60);
        CVPrimitive primitive(0, nullptr, 0);
        primitive.CreatePrimitive(array->array());
        setUtf16(primitive.exName.names.first, "EUR");
        setUtf16(primitive.exName.names.second, "USD");
        // A marker text: it has to survive the first sync, where the names form a pair, and be
        // replaced by the second.
        primitive.name = "kept";
        primitive.SyncInternalData();
        QCOMPARE(primitive.caption, QString("EUR/USD"));
        QCOMPARE(primitive.name, QString("kept"));
        primitive.exName.names.notPair = 1;
        primitive.SyncInternalData();
        QCOMPARE(primitive.name, QString("EUR 1 Hour Bid"));
        QCOMPARE(primitive.caption, QString("EUR"));
        // A new period is a new text.
        array->array()->instrument.period.count = 240;
        // The period was changed in the array after CreatePrimitive, so the sync has to read the
        // array's header anew each time: 240 minutes turn "1 Hour" into "4 Hour".
        primitive.SyncInternalData();
        QCOMPARE(primitive.name, QString("EUR 4 Hour Bid"));
    }

    void namesAndTools()
    {
        auto array = charttest::candles(2);
        CVPrimitive primitive(0, nullptr, 0);
        // Asked before the series has an array, and with a null name: the answer is false, without
        // a crash.
        QVERIFY(!primitive.NameIs(nullptr));
        primitive.CreatePrimitive(array->array());
        unsigned short name[255] = {};
        setUtf16(name, "EUR/USD");
        QVERIFY(primitive.NameIs(name));
        // One unit further on the text reads "UR/USD". The tail of a name is no match.
        QVERIFY(!primitive.NameIs(name + 1));

        // Made without module objects, a tool does not enter the series' list by itself: with both
        // tools made and one added, the list below has size 1. That is why AddLineStudy is called
        // here, unlike in copyAndAssignment.
        auto* tool = new CVLineStudy(&primitive, nullptr, nullptr);
        auto* other = new CVLineStudy(&primitive, nullptr, nullptr);
        primitive.AddLineStudy(tool, -1);
        // Adding the same tool again is ignored, even with another position. A second entry would
        // put one object in the list twice.
        primitive.AddLineStudy(tool, 0);
        QCOMPARE(primitive.lineStudies().size(), size_t(1));
        // Position 0 inserts at the front, while -1 was used above to add without choosing a
        // place.
        primitive.AddLineStudy(other, 0);
        QCOMPARE(primitive.lineStudies().front(), other);
        // Index 5 lies outside a list of two, and nothing is removed.
        primitive.DeleteLineStudyFromList(5);
        QCOMPARE(primitive.lineStudies().size(), size_t(2));
        primitive.SafeDeleteLS();
        QVERIFY(primitive.lineStudies().empty());
    }

    // A copy draws the same array with the same settings, and holds proxies
    // of its own for the source's tools: same module objects, registered with
    // the core under the copy, none shared. Assignment frees the target's
    // former proxies.
    void copyAndAssignment()
    {
        // The core and the module are declared before the block below, so they outlive the window,
        // the series and the tools made in it.
        fxtest::CFakeCore core;
        CVGraphModule module;
        g_module = &module;
        core.Attach(module);
        std::vector<std::pair<fxDataPointArray*, void*>> registered;
        // Notes each tool registration as a pair of the array and the module object, in the order
        // of arrival, and answers 0.
        core.Answer(CORE_ADD_LS, [&](void*, FX_WPARAM, FX_LPARAM l) {
            const auto* record = reinterpret_cast<const coreLsBinding*>(l);
            registered.emplace_back(record->line, record->tool.object);
            return 0;
        });
        // Only the addresses of these ints matter: they serve as distinct module objects that the
        // test can recognise again.
        int drawingTools = 0, first = 0, second = 0;
        auto array = charttest::candles(4);
        int handle = 0;
        // The handle is set before CreatePrimitive, and the copy is later expected to report the
        // same address as its sourceHandle.
        array->array()->dpa = &handle;
        {
            QWidget host;
            CVGraphWidget window(&module, nullptr, &host, nullptr);
            CVIndicator indicator(&window);
            CVPrimitive source(3, nullptr, 2);
            source.CreatePrimitive(array->array());
            // Only the back pointer is set. The indicator does not list this series, which stays a
            // local object of the test.
            source.indicator = &indicator;
            source.name = "EUR/USD Day Middle";
            source.caption = "EUR/USD";
            source.viewType = PT_CANDLES;
            source.selected = true;
            source.tester = true;
            source.levelColor = QColor(1, 2, 3);
            source.AddHLine(1.25f);
            source.hitIndex = 7;
            // Four slots, the third without a point. The -1 counts as a slot, so the size is 4,
            // while the last slot that holds a point gives 3.
            for (int index : {0, 1, -1, 3})
                source.AddPos(index);
            setUtf16(source.exName.names.first, "EUR");
            // With module objects given, the constructor puts the tool into the series' list
            // itself, as the size check below shows. The series holds the pointer, so none is kept
            // here.
            new CVLineStudy(&source, &drawingTools, &first);
            new CVLineStudy(&source, &drawingTools, &second);
            QCOMPARE(source.lineStudies().size(), size_t(2));
            // Forgets whatever the source's own tools registered, so that the count of two further
            // down belongs to the copy alone.
            registered.clear();

            CVPrimitive copy(source);
            QCOMPARE(copy.array(), array->array());
            QCOMPARE(copy.GetDataPointCount(), 4);
            QCOMPARE(copy.GetClose(3), source.GetClose(3));
            QCOMPARE(copy.lineIndex, 2);
            // The constructor's first argument comes back as ordinal and its third as lineIndex.
            // The differing values 3 and 2 would reveal a swap.
            QCOMPARE(copy.ordinal, 3);
            QCOMPARE(copy.name, source.name);
            QCOMPARE(copy.caption, source.caption);
            QCOMPARE(copy.viewType, int(PT_CANDLES));
            QCOMPARE(copy.pointSize, source.pointSize);
            QCOMPARE(copy.indicator, &indicator);
            QVERIFY(copy.selected && copy.tester && copy.visible);
            QCOMPARE(copy.firstColor, source.firstColor);
            QCOMPARE(copy.levelColor, QColor(1, 2, 3));
            QCOMPARE(copy.levels, std::vector<float>{1.25f});
            QCOMPARE(copy.hitIndex, 7);
            QCOMPARE(copy.GetPosSize(), 4);
            QCOMPARE(copy.GetLastSignedTimePos(), 3);
            QCOMPARE(copy.sourceHandle, static_cast<void*>(&handle));
            QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t*>(copy.exName.names.first)), QString("EUR"));
            QCOMPARE(copy.lineStudies().size(), size_t(2));
            // Each proxy belongs to one series, but the pair shares the module's interface and
            // object. If the copy took over the source's pointers, both series would hold, and
            // free, the same proxies.
            for (size_t i = 0; i < 2; ++i) {
                CVLineStudy* own = copy.lineStudies()[i];
                CVLineStudy* theirs = source.lineStudies()[i];
                QVERIFY(own != theirs);
                QCOMPARE(own->primitive, &copy);
                QCOMPARE(theirs->primitive, &source);
                QCOMPARE(own->lsInterface, theirs->lsInterface);
                QCOMPARE(own->lsObject, theirs->lsObject);
            }
            // The copy's proxies are registered with the core under the copy's array.
            QCOMPARE(registered.size(), size_t(2));
            // Source and copy draw the same array, so the pair cannot tell them apart. It is the
            // cleared list and the count of two that show these registrations to be the copy's.
            QVERIFY(registered[0] == std::make_pair(array->array(), static_cast<void*>(&first)));
            QVERIFY(registered[1] == std::make_pair(array->array(), static_cast<void*>(&second)));

            // Assignment: the former proxy is freed, the source's tools get new ones.
            auto other = charttest::candles(2);
            CVPrimitive target(0, nullptr, 0);
            target.CreatePrimitive(other->array());
            // A QPointer turns null when its object is destroyed, so the test can see that the
            // proxy was freed without touching freed memory.
            QPointer<CVLineStudy> former = new CVLineStudy(&target, &drawingTools, &second);
            QCOMPARE(target.lineStudies().size(), size_t(1));
            target = source;
            QVERIFY(!former);
            QCOMPARE(target.array(), array->array());
            QCOMPARE(target.name, source.name);
            QCOMPARE(target.GetPosSize(), 4);
            // Two and not three: the source's tools replace the former one. The first now stands
            // for the object first, where the former proxy stood for second.
            QCOMPARE(target.lineStudies().size(), size_t(2));
            QCOMPARE(target.lineStudies()[0]->lsObject, static_cast<void*>(&first));
            QVERIFY(target.lineStudies()[0] != source.lineStudies()[0]);
            QCOMPARE(target.lineStudies()[0]->primitive, &target);
            // Assigning a series to itself keeps it as it is.
            CVPrimitive& same = target;
            // Freeing the target's proxies before copying would destroy the very tools to be
            // copied when both sides are one object. Both tools must still be there afterwards.
            target = same;
            QCOMPARE(target.lineStudies().size(), size_t(2));

            // The tools are freed here, while the window, the module and the core they may refer
            // to still exist.
            for (CVPrimitive* each : {&source, &copy, &target})
                each->SafeDeleteLS();
        }
        // Cleared after the block, when the window and the series are gone, and before the module
        // itself is destroyed.
        g_module = nullptr;
    }

    void queries()
    {
        fxtest::CFakeCore core;
        CVGraphModule module;
        g_module = &module;
        core.Attach(module);
        auto array = charttest::candles(2);
        // The array comes in the first parameter, and the number is written through the pointer in
        // the second. The return value does not carry it. Just one array has the number 5.
        core.Answer(CORE_GET_NUMBER_DPA, [&](void*, FX_WPARAM w, FX_LPARAM l) {
            *reinterpret_cast<int32_t*>(l) = reinterpret_cast<fxDataPointArray*>(w) == array->array() ? 5 : 0;
            return 0;
        });
        {
            QWidget host;
            CVGraphWidget window(&module, nullptr, &host, nullptr);
            CVIndicator indicator(&window);
            // The first series gets no array, which later makes its line index 0, while the second
            // reads 5 from the core.
            CVPrimitive* a = indicator.AddPrimitive(nullptr, 0, 0, PT_LINE);
            CVPrimitive* b = indicator.AddPrimitive(nullptr, 1, 1, PT_LINE);
            b->CreatePrimitive(array->array());
            QCOMPARE(a->GetIndicatorPos(), 0);
            QCOMPARE(b->GetIndicatorPos(), 1);
            CVPrimitive alone(0, nullptr, 0);
            QCOMPARE(alone.GetIndicatorPos(), -1);
            alone.indicator = &indicator;
            // Pointing at an indicator is not enough for a position: the series has to be in that
            // indicator's list, and this one was never added.
            QCOMPARE(alone.GetIndicatorPos(), -1);
            QCOMPARE(b->GetLineIndex(), 5);
            QCOMPARE(a->GetLineIndex(), 0);
        }
        g_module = nullptr;
        // One size for each type from 0 to 6. A number on either side of that range, such as -1 or
        // 7, gives 0 and must not index past a table.
        const int sizes[] = {1, 2, 4, 8, 4, 8, 255};
        for (int type = 0; type < 7; ++type)
            QCOMPARE(CVPrimitive::GetViewSize(type), sizes[type]);
        QCOMPARE(CVPrimitive::GetViewSize(7), 0);
        QCOMPARE(CVPrimitive::GetViewSize(-1), 0);
    }

    // The visitor collects the visited series that draw the array of its handle.
    void findByHandle()
    {
        // Two arrays told apart by their handles alone. Three series draw them, the first and
        // third sharing one array, and the fourth has no array at all.
        auto one = charttest::candles(2), two = charttest::candles(2);
        int first = 0, second = 0;
        one->array()->dpa = &first;
        two->array()->dpa = &second;
        CVPrimitive a(0, nullptr, 0), b(0, nullptr, 0), c(0, nullptr, 0), none(0, nullptr, 0);
        a.CreatePrimitive(one->array());
        b.CreatePrimitive(two->array());
        c.CreatePrimitive(one->array());
        CVPrimitive::FindByHandle find;
        find.handle = &first;
        // The series without an array is visited too and must be passed over. Matches are kept in
        // the order of the visits, so the list is a and then c.
        for (CVPrimitive* each : {&a, &b, &c, &none})
            find.Visit(each);
        QCOMPARE(find.list, (std::vector<CVPrimitive*>{&a, &c}));
    }

    // The request starts at the series, which reaches the window through its indicator, so both
    // links are set before the slot is invoked by name.
    void deleteRequestPostsOneEvent()
    {
        QWidget host;
        CVGraphWidget window(nullptr, nullptr, &host, nullptr);
        EventCatcher catcher;
        window.installEventFilter(&catcher);
        CVIndicator indicator(&window);
        CVPrimitive primitive(0, nullptr, 0);
        primitive.indicator = &indicator;
        QMetaObject::invokeMethod(&primitive, "OnDeletePrimitive");
        // The request is posted, not sent. Without this call it would still be waiting in the
        // queue and the catcher would have seen nothing.
        QCoreApplication::sendPostedEvents(&window);
        QCOMPARE(catcher.seen.size(), 1);
        // The event names the series by its pointer, and the index is -1.
        QCOMPARE(catcher.seen.first().first, -1);
        QCOMPARE(catcher.seen.first().second, static_cast<void*>(&primitive));
    }

    // Up to the last point the slot comes from the data, and a time before the first gives 0. Past
    // the last point, period steps are counted and a part of a step counts as a whole one. Daily:
    // the last point, 3 March, is slot 2, and 36 hours are one and a half days, so two steps give
    // slot 4.
    void timeSlots_data()
    {
        QTest::addColumn<char>("letter");
        QTest::addColumn<int>("count");
        QTest::addColumn<QVector<int>>("times");
        QTest::addColumn<int>("time");
        QTest::addColumn<int>("slot");
        const QVector<int> days{utc(2010, 3, 1), utc(2010, 3, 2), utc(2010, 3, 3)};
        QTest::newRow("daily +36h") << 'D' << 1 << days << utc(2010, 3, 4, 12) << 4;
        QTest::newRow("daily before first") << 'D' << 1 << days << utc(2009, 1, 1) << 0;
        QTest::newRow("daily inside") << 'D' << 1 << days << utc(2010, 3, 2) << 1;
        QTest::newRow("daily at last") << 'D' << 1 << days << utc(2010, 3, 3) << 2;
        const QVector<int> hours{utc(2010, 3, 1, 10), utc(2010, 3, 1, 11)};
        QTest::newRow("hourly +30min") << 'I' << 60 << hours << utc(2010, 3, 1, 11) + 1800 << 2;
        // Exactly one hour is one step, slot 1 + 1 = 2. One minute more begins a second step and
        // gives 3.
        QTest::newRow("hourly +1h") << 'I' << 60 << hours << utc(2010, 3, 1, 12) << 2;
        QTest::newRow("hourly +1h1m") << 'I' << 60 << hours << utc(2010, 3, 1, 12) + 60 << 3;
        const QVector<int> ticks{1000, 1001, 1002};
        // Ticks have no period of their own, so a step of 60 seconds is used: 61 seconds past slot
        // 2 are two steps, slot 4.
        QTest::newRow("ticks step a minute") << 'I' << 0 << ticks << 1002 + 61 << 4;
        const QVector<int> months{utc(2008, 1, 1), utc(2008, 2, 1), utc(2008, 3, 1)};
        QTest::newRow("monthly 1 April") << 'M' << 1 << months << utc(2008, 4, 1) << 3;
        QTest::newRow("monthly 2 April") << 'M' << 1 << months << utc(2008, 4, 2) << 4;
        const QVector<int> midMonth{utc(2009, 1, 31), utc(2009, 2, 28), utc(2009, 3, 15)};
        // A month step leads to the first day of the next month, whatever the day it starts from:
        // 15 March to 1 April to 1 May is two steps, so slot 2 + 2 = 4.
        QTest::newRow("monthly from mid month") << 'M' << 1 << midMonth << utc(2009, 5, 1) << 4;
        const QVector<int> years{utc(2007, 1, 1), utc(2008, 1, 1), utc(2009, 1, 1)};
        QTest::newRow("yearly") << 'Y' << 1 << years << utc(2011, 1, 1) << 4;
        // Without a known unit there is no step to count, so a later time stays at the last slot,
        // 2.
        QTest::newRow("unknown unit") << 'Q' << 1 << years << utc(2011, 1, 1) << 2;
        // The last day of a leap year steps to 1 January two years on.
        const QVector<int> leapEnd{utc(2008, 12, 30), utc(2008, 12, 31)};
        // The step is as long as the year it starts in. 2008 has 366 days, so 31 December 2008
        // leads to 1 January 2010, one step past slot 1. A day later needs a second step and gives
        // slot 3.
        QTest::newRow("yearly from 31 Dec of a leap year") << 'Y' << 1 << leapEnd << utc(2010, 1, 1) << 2;
        QTest::newRow("yearly one more") << 'Y' << 1 << leapEnd << utc(2010, 1, 2) << 3;
    }
    void timeSlots()
    {
        QFETCH(char, letter);
        QFETCH(int, count);
        QFETCH(QVector<int>, times);
        QFETCH(int, time);
        QFETCH(int, slot);
        auto array = series(letter, count, times);
        CVPrimitive primitive(0, nullptr, 0);
        primitive.CreatePrimitive(array->array());
        QCOMPARE(primitive.GetTimeVirtualIndex(time), slot);
    }

    // The other direction, from a slot to a time. The series has a single point at slot 0, so a
    // negative index steps back before the data and an index from 1 on steps past it.
    void virtualTimes_data()
    {
        QTest::addColumn<char>("letter");
        QTest::addColumn<QVector<int>>("times");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("time");
        const QVector<int> leap{utc(2008, 3, 1)};
        // Back from 1 March 2008 is 1 February, 29 days earlier. The row for 2009 has to go back
        // 28 days instead.
        QTest::newRow("month -1 leap") << 'M' << leap << -1 << utc(2008, 2, 1);
        QTest::newRow("month -2 leap") << 'M' << leap << -2 << utc(2008, 1, 1);
        QTest::newRow("month n") << 'M' << leap << 1 << utc(2008, 4, 1);
        QTest::newRow("month n+1") << 'M' << leap << 2 << utc(2008, 5, 1);
        const QVector<int> common{utc(2009, 3, 1)};
        QTest::newRow("month -1 common") << 'M' << common << -1 << utc(2009, 2, 1);
        const QVector<int> year{utc(2009, 1, 1)};
        QTest::newRow("year -1") << 'Y' << year << -1 << utc(2008, 1, 1);
        QTest::newRow("year +1") << 'Y' << year << 1 << utc(2010, 1, 1);
        const QVector<int> leapEnd{utc(2008, 12, 31)};
        QTest::newRow("year +1 from 31 Dec 2008") << 'Y' << leapEnd << 1 << utc(2010, 1, 1);
        // The first step takes the 366 days of 2008 and reaches 1 January 2010, the second takes
        // the 365 days of 2010.
        QTest::newRow("year +2 from 31 Dec 2008") << 'Y' << leapEnd << 2 << utc(2011, 1, 1);
        const QVector<int> day{utc(2010, 3, 1)};
        QTest::newRow("day n+1") << 'D' << day << 2 << utc(2010, 3, 3);
        QTest::newRow("day -3") << 'D' << day << -3 << utc(2010, 2, 26);
        // An unknown unit gives the time 0 for a slot outside the data.
        QTest::newRow("unknown") << 'Q' << day << 5 << 0;
    }
    void virtualTimes()
    {
        QFETCH(char, letter);
        QFETCH(QVector<int>, times);
        QFETCH(int, index);
        QFETCH(int, time);
        auto array = series(letter, 1, times);
        CVPrimitive primitive(0, nullptr, 0);
        primitive.CreatePrimitive(array->array());
        QCOMPARE(primitive.GetIndexVirtualTime(index), time);
    }

    // The step is the spacing of the points in seconds. Month and year have no fixed length, so
    // their 0 is not used and their times come from the calendar.
    void roundTripPastTheData_data()
    {
        QTest::addColumn<char>("letter");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("step");
        QTest::newRow("I 15") << 'I' << 15 << 900;
        QTest::newRow("D") << 'D' << 1 << 86400;
        QTest::newRow("W") << 'W' << 1 << 604800;
        QTest::newRow("M") << 'M' << 1 << 0;
        QTest::newRow("Y") << 'Y' << 1 << 0;
    }
    void roundTripPastTheData()
    {
        QFETCH(char, letter);
        QFETCH(int, count);
        QFETCH(int, step);
        // Five points, so that fifty years past the last stay inside 32-bit times.
        QVector<int> times;
        // Late in the month on purpose: addMonths cuts 30 February down to 29 February 2008. Each
        // month is reckoned from this first date, so the cut does not carry over to 30 March.
        QDate date(2007, 11, 30);
        for (int i = 0; i < 5; ++i) {
            // The yearly points begin in 1975, so the last is in 1979. The check goes 51 steps
            // beyond it, to about 2030, still short of 2038, where 32-bit seconds end.
            if (letter == 'M')
                times << int(QDateTime(date.addMonths(i), QTime(12, 0), Qt::UTC).toSecsSinceEpoch());
            else if (letter == 'Y')
                times << int(QDateTime(QDate(1975 + i, 12, 31), QTime(12, 0), Qt::UTC).toSecsSinceEpoch());
            else
                times << utc(2007, 11, 30, 12) + i * step;
        }
        auto array = series(letter, count, times);
        CVPrimitive primitive(0, nullptr, 0);
        primitive.CreatePrimitive(array->array());
        const int n = times.size();
        // Slots 0 to 4 lie in the data and 5 to 55 past it. The time of a slot is exactly the end
        // of a step, so this fails if the way back counts one step too many at a boundary.
        for (int i = 0; i <= n + 50; ++i)
            QCOMPARE(primitive.GetTimeVirtualIndex(primitive.GetIndexVirtualTime(i)), i);
    }

    // The slot past the data equals counting period steps one by one.
    void stepsPastTheDataMatchStepping_data()
    {
        QTest::addColumn<char>("letter");
        QTest::addColumn<int>("last");
        QTest::newRow("M from 31 Jan") << 'M' << utc(2009, 1, 31, 15);
        QTest::newRow("M from 29 Feb") << 'M' << utc(2008, 2, 29, 0);
        QTest::newRow("Y from 31 Dec leap") << 'Y' << utc(2008, 12, 31, 6);
        QTest::newRow("Y from 30 Dec leap") << 'Y' << utc(2012, 12, 30, 6);
        QTest::newRow("Y from 1 Mar") << 'Y' << utc(2007, 3, 1, 23);
        QTest::newRow("W") << 'W' << utc(2010, 3, 3, 1);
    }
    // The expected slot is found by plain stepping, so that a direct calculation in the series is
    // checked against a slow but simple one.
    void stepsPastTheDataMatchStepping()
    {
        QFETCH(char, letter);
        QFETCH(int, last);
        // The last point is slot 1, hence the 1 + k below. The gap of 1000000 seconds fits none of
        // the periods: the steps must follow the letter and not the spacing of the points.
        auto array = series(letter, 1, {last - 1000000, last});
        CVPrimitive primitive(0, nullptr, 0);
        primitive.CreatePrimitive(array->array());
        // One period step in 64 bits, keeping the time of day. For a month it goes to the first of
        // the next one: 31 January gives 31 - 31 + 1 = 1 day, so 1 February at 15:00.
        auto step = [&](qint64 t) {
            const QDate date = QDateTime::fromSecsSinceEpoch(t, Qt::UTC).date();
            if (letter == 'M')
                return t + 86400LL * (date.daysInMonth() - date.day() + 1);
            if (letter == 'Y')
                return t + 86400LL * date.daysInYear();
            return t + 604800LL;
        };
        // Covers about 13 years in strides of five days, one hour and seven seconds, so that the
        // time of day keeps shifting against the step ends. The upper limit keeps the cast to int
        // below from overflowing.
        for (qint64 time = last + 1; time < last + 40LL * 31536000 / 3 && time < INT32_MAX; time += 86400 * 5 + 3607) {
            int k = 0;
            // With "less than", a time exactly on a step end counts that step and no further one,
            // while a second later counts one more.
            for (qint64 at = last; at < time; at = step(at))
                ++k;
            QCOMPARE(primitive.GetTimeVirtualIndex(int(time)), 1 + k);
        }
    }

    // Unlike a series, the time scale does not go on past its data: a time between two slots gives
    // the lower one, a time after the last gives the last, and an empty scale gives 0.
    void timeScaleSlots_data()
    {
        QTest::addColumn<QVector<int>>("times");
        QTest::addColumn<int>("time");
        QTest::addColumn<int>("slot");
        const QVector<int> three{100, 200, 300};
        QTest::newRow("equal") << three << 200 << 1;
        QTest::newRow("between") << three << 250 << 1;
        QTest::newRow("before") << three << 50 << 0;
        QTest::newRow("after") << three << 999 << 2;
        QTest::newRow("last") << three << 300 << 2;
        QTest::newRow("first") << three << 100 << 0;
        QTest::newRow("one slot") << QVector<int>{100} << 5000 << 0;
        QTest::newRow("empty") << QVector<int>{} << 100 << 0;
        QVector<int> many;
        for (int i = 0; i < 1000; ++i)
            many << i * 10;
        // Slot i holds the time 10 * i, so 4567 lies between slot 456 (4560) and slot 457 (4570)
        // and gives 456.
        QTest::newRow("many, between") << many << 4567 << 456;
        QTest::newRow("many, equal") << many << 9990 << 999;
    }
    void timeScaleSlots()
    {
        QFETCH(QVector<int>, times);
        QFETCH(int, time);
        QFETCH(int, slot);
        CVTimeScale scale(nullptr);
        // The times are added in ascending order, as in all rows of the table.
        for (int t : times)
            scale.AddTime(t);
        QCOMPARE(scale.GetTimePos(time), slot);
        QCOMPARE(scale.GetVirtualTimePos(time), slot);
        QCOMPARE(scale.GetVirtualTimePos(-5), 0);
        // The size is the first index past the end, and for the empty row it is 0. The literal is
        // a long because QCOMPARE wants both sides to have the same type.
        QCOMPARE(scale.GetPosTime(times.size()), -1L);
        QCOMPARE(scale.GetPosTime(-1), -1L);
    }

    // Slots map to point indexes, and -1 marks a slot without a point. The series has five points
    // but gets six slots, of which only 0 and 3 hold one.
    void positions()
    {
        auto array = charttest::values(5);
        CVPrimitive primitive(0, nullptr, 0);
        primitive.CreatePrimitive(array->array());
        QCOMPARE(primitive.GetLastSignedTimePos(), -1);
        for (int index : {0, -1, -1, 3, -1, -1})
            primitive.AddPos(index);
        QCOMPARE(primitive.GetPos(-1), -1);
        // Index 6 is the first past the six slots. The -1 returned is the same as for an empty
        // slot, so a caller cannot tell the two apart by it.
        QCOMPARE(primitive.GetPos(6), -1);
        QCOMPARE(primitive.GetLastSignedTimePos(), 3);
        QCOMPARE(primitive.GetNearestLowPosition(2), 3); // the next slot holds data
        // Slot 1 is empty and so is slot 2 after it, so the search goes back to slot 0. For slot 2
        // above, the next slot was preferred over going back.
        QCOMPARE(primitive.GetNearestLowPosition(1), 0);
        // Nothing follows the last slot, so the search goes back over slot 4 to slot 3.
        QCOMPARE(primitive.GetNearestLowPosition(5), 3);
        QCOMPARE(primitive.GetNearestLowPosition(-4), 0);
        // Beyond the slots the answer is 4, the index of the last of the five points, although no
        // slot holds it. A negative slot gives 0.
        QCOMPARE(primitive.GetNearestLowPosition(9), 4);
        primitive.ClearPos();
        QVERIFY(primitive.IsPosEmpty());
    }
};

// The tests build widgets, which need an application object. This macro creates it before the
// slots run.
QTEST_MAIN(TestChartSeries)
#include "tst_chartseries.moc"
