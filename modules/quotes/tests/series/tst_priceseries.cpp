// The price series against a recording module and an in-memory history
// store: loading by limits, what the store is trusted with, accumulation of
// live candles until history arrives, the dependent series' time frames,
// cuts and live updates, and what an applied property page tells the core.
#include "core/app/core.h"
#include "core/i18n/translator.h"
#include "core/testing/xercesscope.h"
#include "modkit/gui/propertyhead.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/settings/xmlworkdata.h"
#include "modkit/testing/testenvironment.h"
#include "modules/quotes/listindicator.h"
#include "modules/quotes/quotefeedmodule.h"
#include "modules/quotes/series/dependentindicator.h"
#include "modules/quotes/series/seriesrows.h"
#include "modules/quotes/tests/series/fakehost.h"
#include "modules/quotes/ui/controllen.h"
#include "modules/quotes/ui/tickdataproperty.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPointer>
#include <QTimeEdit>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {
// Drives a head series, and the dependent series computed from it, through a recording host and
// compares their points, messages and stored data with expected values. Chain wires one host, one
// head and optionally one view together; a quote goes to the head first and the view then
// calculates from the head's array. No core reacts to the recorded messages, so the tests call
// calculat themselves where a core would. The later tests go through CListIndicator::request with
// plain records, or build single property rows on a page of their own. The pointer here is the one
// piece of state shared between tests, and saveAsDefaultRow resets it when it ends.
CModule* g_module = nullptr;
}

// Gives null except while saveAsDefaultRow has its module installed, so code that reaches for the
// module in the other tests finds none.
CModule* GetModule()
{
    return g_module;
}

namespace {
// Wednesday 3 March 2010, 10:00 UTC.
const int32_t kTen = 1267437600 + 86400 * 2;
// Made from plain numbers, these two handles serve for identity alone and must never be
// dereferenced.
void* const kHeadDpa = reinterpret_cast<void*>(0x100);
void* const kViewDpa = reinterpret_cast<void*>(0x200);

// Turns minutes relative to kTen into a time in seconds. Negative values go back: at(-600) is
// midnight of the same day.
int32_t at(int minutes)
{
    return kTen + minutes * 60;
}

coreNameInstrument identity(char letter = 'I', int count = 1)
{
    coreNameInstrument out;
    // Clears the whole record first, so the name ends after its third letter and the fields not
    // set below are zero.
    std::memset(&out, 0, sizeof(out));
    out.name[0] = 'E';
    out.name[1] = 'U';
    out.name[2] = 'R';
    std::strcpy(out.symbol, "Middle");
    out.period = {letter, count, 0};
    return out;
}

// The fields run time, open, high, low, close, volume. Open equals close, and high and low lie
// 0.01 to either side, so a test needs to choose just the close and the volume.
fxtrCandle candle(int minute, float close, float volume)
{
    return fxtrCandle{at(minute), close, close + 0.01f, close - 0.01f, close, volume};
}

// The record borrows the vector's memory: the vector has to outlive it and must not grow in
// between. A tag of 1 marks the answer that ends accumulation, as
// historyWithTagOneEndsAccumulation shows.
fxtrAnswerDataRequest answer(const coreNameInstrument& who, std::vector<fxtrCandle>& points, int tag)
{
    fxtrAnswerDataRequest out;
    std::memset(&out, 0, sizeof(out));
    out.instrument = who;
    out.tag = tag;
    out.points = points.data();
    out.count = int32_t(points.size());
    return out;
}

// The member order matters. Destruction runs backwards, so the view goes before the head whose
// array it was built on, and the host, which both were given by pointer, goes last.
struct Chain
{
    FakeSeriesHost host;
    std::unique_ptr<CBaseIndicator> head;
    std::unique_ptr<CDependetIndicator> view;

    explicit Chain(const coreNameInstrument& who = identity())
    {
        head = std::make_unique<CBaseIndicator>(&host, kHeadDpa, who, nullptr, nullptr, &host.store, 4);
    }
    // Builds the view on the head's own record, as its single source and with the same instrument.
    // The source list is a local, so the view can use it during construction only.
    void makeView(int viewType = 0)
    {
        fxDataPointArray* line = head->data()->record();
        coreListCreateData sources{1, &line};
        view = std::make_unique<CDependetIndicator>(&host, kViewDpa, head->data()->record()->instrument, nullptr,
                                                    &sources, viewType);
    }
    // The core's order after a live quote: the head, then the views.
    void quote(const fxtrCandle& c)
    {
        // The head must have the candle before the view calculates, because the view reads its
        // input from the head's array. Without a view the quote ends at the head.
        head->updateBaseCandle(&c);
        if (view)
            view->calculat(0);
    }
    // Copies the point out of the view's raw array. The index has to be below the view's count, as
    // nothing here checks it.
    fxtrCandle viewCandle(int i) const
    {
        fxtrCandle out;
        std::memcpy(&out, view->own()->getDataForIndex(i), sizeof(out));
        return out;
    }
};
} // namespace

// Each private slot is one test, and a slot ending in _data supplies the rows for the test of the
// same name. The tests build their own host and series, so they do not depend on the order in
// which they run.
class TestPriceSeries : public QObject
{
    Q_OBJECT

private slots:
    // A new head opens its stored series and starts in accumulate mode with the array already
    // there. The point size of 24 bytes is a 4-byte time and five 4-byte floats.
    void headOpensItsStoredSeriesAndStartsAccumulating()
    {
        Chain chain;
        QCOMPARE(chain.head->isHeadData(), 1);
        QVERIFY(chain.head->store()->isOpen());
        QCOMPARE(chain.head->accumulateMode(), 1);
        QVERIFY(chain.head->accumulation());
        QCOMPARE(chain.head->data()->record()->precision, 4);
        QCOMPARE(chain.head->data()->pointSize(), 24);
    }

    // Limit state 1 on an empty store: one server request from the start,
    // with tag 1, and no store read.
    void emptyStoreAsksTheServerOnce()
    {
        Chain chain;
        // Kind 1, from ten hours before kTen to ten hours after it, flag 1. The request to the
        // server has to start at exactly this first time, as the store has nothing that could
        // shorten the span.
        const coreLimitTimeForData limits{1, at(-600), at(600), 1};
        chain.head->changeLimitDate(&limits, true);
        QCOMPARE(chain.host.requests.size(), size_t(1));
        QCOMPARE(chain.host.requests[0].from, at(-600));
        QCOMPARE(chain.host.requests[0].tag, 1);
        QCOMPARE(chain.head->data()->count(), 0);
        QCOMPARE(chain.host.subscriptions, 1);
        // The head asks the core for a calculation of kind 1 once, even though no points have
        // arrived yet.
        QCOMPARE(chain.host.countOf(CORE_CALC_DPA, 1), 1);
    }

    void storedPointsAreReadBeforeTheServerIsAsked()
    {
        Chain chain;
        std::vector<fxtrCandle> old = {candle(1, 1.1f, 1), candle(2, 1.2f, 1), candle(3, 1.3f, 1)};
        // Goes through the head's own store object, so the three candles land in the host's map
        // under the key the head opened.
        chain.head->store()->InsertSymbolData(old.data(), 3);
        const coreLimitTimeForData limits{1, at(0), at(600), 1};
        chain.head->changeLimitDate(&limits, true);
        QCOMPARE(chain.head->data()->count(), 3);
        // Older data from the server up to the first stored point, then the
        // newest from the last but one point on, which ends accumulation.
        QCOMPARE(chain.host.requests.size(), size_t(2));
        // The gap before the store's data: the span starts at minute 0 but the first stored candle
        // is minute 1, so older data is wanted up to there. Tag 0 means this answer does not end
        // accumulation.
        QCOMPARE(chain.host.requests[0].to, at(1));
        QCOMPARE(chain.host.requests[0].tag, 0);
        // The last but one stored point is minute 2, and the request begins one period of 60
        // seconds before it, at minute 1. The newest stored candles are thus fetched again.
        QCOMPARE(chain.host.requests[1].from, at(2) - 60);
        QCOMPARE(chain.host.requests[1].tag, 1);
    }

    // A store that refuses (game mode) or answers without data gives no
    // points, never a buffer of zero candles.
    void refusingStoreGivesNoPoints_data()
    {
        QTest::addColumn<int>("game");
        QTest::addColumn<int>("inflate");
        QTest::addColumn<int>("points");
        QTest::newRow("game mode") << 1 << 0 << 0;
        // The store reports 300002 points after copying 2. The series must keep the 2 it really
        // received and neither none nor the claimed number.
        QTest::newRow("delivered count beyond the buffer") << 0 << 300000 << 2;
    }
    void refusingStoreGivesNoPoints()
    {
        QFETCH(int, game);
        QFETCH(int, inflate);
        Chain chain;
        std::vector<fxtrCandle> old = {candle(1, 1.1f, 1), candle(2, 1.2f, 1)};
        chain.head->store()->InsertSymbolData(old.data(), 2);
        // Set after the insert on purpose: in game mode the store would have refused the two
        // candles, and the row would pass for want of data.
        chain.host.gameMode = game;
        chain.host.inflateCount = inflate;
        const coreLimitTimeForData limits{2, 0, 0, 1};
        chain.head->changeLimitDate(&limits, true);
        QTEST(chain.head->data()->count(), "points");
        // A time of 0 would betray a candle that was never filled, which the count alone cannot
        // show.
        for (int i = 0; i < chain.head->data()->count(); ++i)
            QVERIFY(chain.head->data()->timeAt(i) != 0);
    }

    // The live candle still reaches the head's array, but no insert message goes out. Because
    // sendTo records refused messages too, a count of 0 means the head did not even try.
    void gameModeStoresNothing()
    {
        Chain chain;
        chain.host.gameMode = 1;
        chain.head->changeWorkForReciveRt(0);
        fxtrCandle live = candle(1, 1.0f, 1);
        chain.head->updateBaseCandle(&live);
        QCOMPARE(chain.host.countOf(DS_INSERT_SYMBOL_DATA_POST), 0);
        QCOMPARE(chain.head->data()->count(), 1);
    }

    // Live candles wait in the accumulation array while history is asked
    // with tag 1; the answer merges them, stores them once, and later live
    // candles go straight to the store.
    void historyWithTagOneEndsAccumulation()
    {
        Chain chain;
        fxtrCandle live = candle(3, 1.3f, 5);
        chain.head->updateBaseCandle(&live);
        // The same minute again with a new close and volume. It updates the waiting candle and
        // adds none, so the accumulation array still holds 1.
        fxtrCandle again = candle(3, 1.35f, 7);
        chain.head->updateBaseCandle(&again);
        QCOMPARE(chain.host.inserts, 0);
        QCOMPARE(chain.head->accumulation()->count(), 1);

        std::vector<fxtrCandle> history = {candle(1, 1.1f, 1), candle(2, 1.2f, 1), candle(3, 1.31f, 2)};
        const fxtrAnswerDataRequest record = answer(identity(), history, 1);
        // The history covers minutes 1 to 3 and the waiting candle is minute 3, so they overlap in
        // one candle. Store and head both end up with 3 points and not 4.
        chain.head->updateForHistData(&record);
        QCOMPARE(chain.head->accumulateMode(), 0);
        QVERIFY(!chain.head->accumulation());
        // The history, then the accumulated candles: two inserts in all.
        QCOMPARE(chain.host.inserts, 2);
        // A reference into the host's map, not a copy, so the count taken after the next candle
        // sees the fourth point.
        const FakeSeriesHost::Series& stored = chain.host.stored.first();
        QCOMPARE(stored.count(), 3);
        QCOMPARE(chain.head->data()->count(), 3);

        fxtrCandle next = candle(4, 1.4f, 1);
        chain.head->updateBaseCandle(&next);
        // With accumulation over, one live candle means one insert at once: the third after the
        // two made by the history answer.
        QCOMPARE(chain.host.inserts, 3);
        QCOMPARE(stored.count(), 4);
    }

    // The quote still arrives as a full candle, but the tick array keeps points of 12 bytes. None
    // of it goes to the store, neither while opening nor on the quote.
    void tickSeriesNeverWritesTheStore()
    {
        Chain chain(identity('I', 0));
        chain.head->changeWorkForReciveRt(0);
        fxtrCandle tick = candle(1, 1.0f, 1);
        chain.head->updateBaseCandle(&tick);
        QCOMPARE(chain.head->data()->pointSize(), 12);
        QCOMPARE(chain.host.inserts, 0);
    }

    void limitStateThreeKeepsOnlyTheLastPoint()
    {
        Chain chain;
        const coreLimitTimeForData limits{3, 0, 0, 1};
        chain.head->changeLimitDate(&limits, false);
        // The count is checked after each candle, not just at the end, so an array that grows and
        // is trimmed later would fail. After minute 4 the single point left is at(4).
        for (int m = 1; m <= 4; ++m) {
            fxtrCandle c = candle(m, 1.0f + m, 1);
            chain.head->updateBaseCandle(&c);
            QCOMPARE(chain.head->data()->count(), 1);
        }
        QCOMPARE(chain.head->data()->getLastDateTime(), at(4));
    }

    void limitStateFourReplacesThePoints()
    {
        Chain chain;
        std::vector<fxtrCandle> first = {candle(1, 1, 1), candle(2, 1, 1)};
        // These two candles must vanish once the new limits are in force. If they were kept, the
        // final count would be 5 and the first time at(1).
        chain.head->insertDataPoints(first.data(), 2, false);
        const coreLimitTimeForData limits{4, at(5), at(9), 0};
        chain.head->changeLimitDate(&limits, false);
        std::vector<fxtrCandle> second = {candle(5, 1, 1), candle(6, 1, 1), candle(7, 1, 1)};
        chain.head->insertDataPoints(second.data(), 3, false);
        QCOMPARE(chain.head->data()->count(), 3);
        QCOMPARE(chain.head->data()->getFirstDateTime(), at(5));
    }

    // A reconnection renews the head's memory; it keeps its full reach, not
    // the 300 points of the renewed memory.
    void clearedHeadKeepsItsReach()
    {
        Chain chain;
        // 400 candles are more than the 300 that renewed memory would hold, so a head that lost
        // its reach would come back with fewer than were inserted.
        std::vector<fxtrCandle> many;
        for (int m = 1; m <= 400; ++m)
            many.push_back(candle(m, 1, 1));
        chain.head->ClearData();
        QCOMPARE(chain.head->data()->count(), 0);
        QCOMPARE(chain.head->data()->limit(), int(CDataPointArray::FullLimit));
        chain.head->insertDataPoints(many.data(), int(many.size()), false);
        QCOMPARE(chain.head->data()->count(), 400);
    }

    // A state of 0 in the record means connected and gives connectionState 1, while 1 means lost
    // and gives 2. The first report just sets the state; the return after a loss causes one
    // history request. Each of the three reports is passed on as CORE_CHANGE_CONNECT.
    void connectionReturnReloadsOnlyAfterTheFirstReport()
    {
        Chain chain;
        coreStateConnect state{nullptr, 0};
        chain.head->changeConnect(&state);
        QCOMPARE(chain.head->connectionState(), 1);
        QCOMPARE(chain.host.requests.size(), size_t(0));
        coreStateConnect lost{nullptr, 1};
        chain.head->changeConnect(&lost);
        QCOMPARE(chain.head->connectionState(), 2);
        coreStateConnect back{nullptr, 0};
        chain.head->changeConnect(&back);
        QCOMPARE(chain.host.requests.size(), size_t(1));
        QCOMPARE(chain.host.countOf(CORE_CHANGE_CONNECT), 3);
    }

    // ---- dependent series ---------------------------------------------------

    void viewLooksAndLimits_data()
    {
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("view");
        QTest::addColumn<int>("up");
        QTest::addColumn<int>("down");
        // The expected 2 is the host's defaultShowType. The value 9 further down is not replaced
        // by that default but by 1, the candles.
        QTest::newRow("0 takes the module's default") << 0 << 2 << 255 << 0;
        QTest::newRow("shadows") << 5 << 5 << 15397020 << 9557204;
        QTest::newRow("out of range is candles") << 9 << 1 << 255 << 0;
    }
    void viewLooksAndLimits()
    {
        QFETCH(int, requested);
        Chain chain;
        chain.makeView(requested);
        const fxDataPointArray* rec = chain.view->own()->record();
        QTEST(int(rec->show.kind), "view");
        QTEST(int(rec->show.colorUp), "up");
        QTEST(int(rec->show.colorDown), "down");
        QCOMPARE(int(rec->show.weight), 1);
        coreLimitTimeForData limits;
        chain.view->getLimitDate(&limits);
        QCOMPARE(limits.kind, 1);
        // 432000 seconds are five days, so with the host's clock at 3 March, 10:00 the view starts
        // at 26 February, 10:00.
        QCOMPARE(limits.first, int32_t(chain.host.clock - 432000));
        QCOMPARE(chain.view->periods().size(), size_t(22));
    }

    void periodListsFollowTheSource_data()
    {
        QTest::addColumn<char>("letter");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("entries");
        QTest::newRow("1 minute") << 'I' << 1 << 22;
        // 15, 30 minutes, 1, 2, 3, 4, 6, 8, 12 hours, day, week, month, year.
        QTest::newRow("15 minutes") << 'I' << 15 << 13;
        // Day, week, month and year. As with 15 minutes, the source's own period is the first
        // entry, and shorter ones are left out because they cannot be built from longer candles.
        QTest::newRow("day") << 'D' << 0 << 4;
        // A tick source offers no time frames at all.
        QTest::newRow("ticks") << 'I' << 0 << 0;
    }
    void periodListsFollowTheSource()
    {
        QFETCH(char, letter);
        QFETCH(int, count);
        Chain chain(identity(letter, count));
        chain.makeView();
        QTEST(int(chain.view->periods().size()), "entries");
    }

    void fiveMinuteViewFollowsLiveQuotes()
    {
        Chain chain;
        chain.makeView();
        for (int m = 1; m <= 3; ++m) {
            fxtrCandle c = candle(m, 1.0f + 0.1f * m, 1);
            chain.quote(c);
        }
        QCOMPARE(chain.view->own()->count(), 3);
        // Remembers where the record stands, so the messages of the three quotes are not mixed
        // with those of the time frame change.
        const size_t before = chain.host.sent.size();
        namePeriod five{'I', 5, 0};
        QCOMPARE(chain.view->ChangeNameTimeFrameForOwner(five), 1);
        // The order counts: the undo step comes first, then the calculation, then the redraw with
        // kind 1.
        QCOMPARE(chain.host.messagesFrom(before, {CORE_CREATE_UNDO_READ, CORE_CALC_DPA, CORE_UPDATE_DPA}),
                 (QVector<int>{CORE_CREATE_UNDO_READ, CORE_CALC_DPA, CORE_UPDATE_DPA}));
        QCOMPARE(chain.host.sent.back().kind, 1);
        // The host merely records CORE_CALC_DPA, so the test makes the full calculation that the
        // core would start.
        chain.view->calculat(1);
        QCOMPARE(chain.view->own()->count(), 1);
        // Minutes 1 to 3 fall into one five-minute candle, stamped with the end of its span,
        // at(5). Its volume is the sum 1 + 1 + 1 = 3.
        QCOMPARE(chain.viewCandle(0).time, at(5));
        QCOMPARE(chain.viewCandle(0).volume, 3.f);

        // The last minute grows: the 5-minute candle changes in place.
        void* points = chain.view->own()->record()->points;
        // The same minute 3 with volume 4 in place of 1. The view must replace that share and not
        // add to it: 1 + 1 + 4 = 6, where adding would give 7.
        fxtrCandle grown{at(3), 1.3f, 1.9f, 1.25f, 1.8f, 4};
        chain.quote(grown);
        // The same address as before shows that the update was made in place, without new memory
        // for the points.
        QCOMPARE(chain.view->own()->record()->points, points);
        QCOMPARE(chain.viewCandle(0).close, 1.8f);
        QCOMPARE(chain.viewCandle(0).high, 1.9f);
        QCOMPARE(chain.viewCandle(0).volume, 6.f);
        fxtrCandle next = candle(6, 1.7f, 2);
        chain.quote(next);
        QCOMPARE(chain.view->own()->count(), 2);
        // Minute 6 lies past at(5) and opens the next span, which ends at minute 10.
        QCOMPARE(chain.viewCandle(1).time, at(10));
    }

    void shownCandlesCutTheFront()
    {
        Chain chain;
        chain.makeView();
        // Puts the clock 800 minutes past the newest of the 1200 candles made below.
        chain.host.clock = at(2000);
        std::vector<fxtrCandle> many;
        for (int m = 1; m <= 1200; ++m)
            many.push_back(candle(m, 1, 1));
        chain.head->insertDataPoints(many.data(), int(many.size()), false);
        chain.view->inicLimitData();
        chain.view->calculat(1);
        // Of the 1200 candles the newest 900 are shown, and the 300 cut from the front are counted
        // as hidden.
        QCOMPARE(chain.view->own()->count(), 900);
        QCOMPARE(chain.view->hiddenCount(), 300);
    }

    void startLimitMovesBackByTheChartsSeconds()
    {
        Chain chain;
        chain.makeView();
        coreLimitTimeForData limits;
        chain.view->getLimitDate(&limits);
        chain.view->changeLimitStartData(3600);
        coreLimitTimeForData moved;
        chain.view->getLimitDate(&moved);
        QCOMPARE(moved.first, limits.first - 3600);
        // Ten seconds more than the start itself would give -10. The start stops at 86400, one day
        // after the epoch, so it never becomes zero or negative.
        chain.view->changeLimitStartData(moved.first + 10);
        chain.view->getLimitDate(&moved);
        QCOMPARE(moved.first, 86400);
        // One message for each of the two moves, including the one that was held at the lower
        // bound.
        QCOMPARE(chain.host.countOf(CORE_CHANGE_LIMIT_DATE), 2);
    }

    // ---- property page --------------------------------------------------------

    void appliedPageTellsTheCoreWhatChanged_data()
    {
        QTest::addColumn<bool>("colour");
        QTest::addColumn<int>("timeFrame");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("calcs");
        QTest::newRow("colour only") << true << -1 << 2 << 0;
        // Applying an unchanged page still sends an update, of kind 2, but no calculation.
        QTest::newRow("nothing") << false << -1 << 2 << 0;
        // Index 4 is the fifth entry of the one-minute source's list, five minutes. Because the
        // points change, one calculation is asked for and the update has kind 1. A timeFrame of -1
        // in the other rows leaves the item alone.
        QTest::newRow("time frame") << false << 4 << 1 << 1;
    }
    void appliedPageTellsTheCoreWhatChanged()
    {
        QFETCH(bool, colour);
        QFETCH(int, timeFrame);
        Chain chain;
        chain.makeView(1);
        CPropertyWork* page = chain.view->page();
        QVERIFY(page);
        QCOMPARE(page->page().groupCount, 3);
        // The edits go into a property head built from the view's page, and applyProperty receives
        // that one, as it would get an edited page back from a dialog.
        CPropertyHead edited(page->page());
        // Groups: symbol 0, properties 1 (view, first date, periods), show 2 (colour, width).
        if (colour)
            edited.SetProperty(2, 0, QVariant(QColor(10, 20, 30)));
        if (timeFrame >= 0)
            edited.SetProperty(1, 2, QVariant(timeFrame));
        const size_t before = chain.host.sent.size();
        QCOMPARE(chain.view->applyProperty(&edited.page(), 1), 0);
        QTEST(int(chain.host.messagesFrom(before, {CORE_CALC_DPA}).size()), "calcs");
        QCOMPARE(chain.host.sent.back().message, int(CORE_UPDATE_DPA));
        QTEST(chain.host.sent.back().kind, "kind");
        // The mask drops the alpha byte that qRgb sets to 255, since the record holds the three
        // colour bytes alone: 10, 20, 30 becomes 660510.
        if (colour)
            QCOMPARE(int(chain.view->own()->record()->show.colorDown), int(qRgb(10, 20, 30) & 0xFFFFFF));
        if (timeFrame >= 0)
            QCOMPARE(chain.view->timeFrame().count(), 5);
    }

    // The properties group is still there but empty, so the look keeps index 2 as in other views,
    // and code that addresses groups by number works for both.
    void tickViewPageHasOnlySymbolAndLook()
    {
        Chain chain(identity('I', 0));
        chain.makeView();
        const PROPERTY_PAGE& page = chain.view->page()->page();
        QCOMPARE(page.groupCount, 3);
        QCOMPARE(page.groups[0].properties.count, 1);
        QCOMPARE(page.groups[1].properties.count, 0);
        QCOMPARE(page.groups[2].properties.count, 2);
    }

    // The module's own "Save as default" row: named by the text the module
    // registers for its key, never the raw key; applied ticked it clears
    // itself and the series' settings go into the defaults document.
    void saveAsDefaultRow()
    {
        // The declaration order in this test is also the teardown order in reverse: the module
        // goes before the core, and the core before the Xerces scope and the environment.
        fxtest::TestEnvironment env;
        QVERIFY(env.IsValid());
        fxtest::XercesScope xerces;
        CCore core;
        QCoreApplication::installTranslator(core.Translator());
        auto module = std::make_unique<CQuoteFeedModule>();
        g_module = module.get();
        // Runs on each way out, also when a QVERIFY returns early. Being declared last, it clears
        // g_module and removes the translator while the module and the core still exist.
        struct Restore
        {
            CCore& core;
            ~Restore()
            {
                g_module = nullptr;
                QCoreApplication::removeTranslator(core.Translator());
            }
        } restore{core};
        module->InitializeWrap(&SendMessageCallback, &PostMessageCallback, &core, module.get());
        module->ReceiveMessageWrap(nullptr, CORE_CREATE_INTERFACE, 0, 0);

        // A record without bytes makes the core create a new document, which comes back in the
        // same record.
        coreXmlText text{0, nullptr, nullptr};
        core.HandleMessage(CORE_XML_FROM_BYTES, reinterpret_cast<FX_WPARAM>(&text), 0);
        void* document = text.document; // the record is packed
        QVERIFY(document);
        Chain chain;
        chain.makeView(1);
        // Both values differ from what makeView(1) sets, weight 1 and kind 1, so finding 7 and 5
        // later proves that they were carried over from this series.
        chain.view->own()->record()->show.weight = 7;
        chain.view->own()->record()->show.kind = 5;
        // Returns a new node on each call, because saveDefaultXml deletes it. The document itself
        // stays, which is why the result can be read back from it below.
        chain.host.defaults = [&] {
            return new CXMLWorkData(&core, document, "ParameterDpa", &SendMessageCallback);
        };

        CPropertyWork page(nullptr, nullptr, nullptr, nullptr);
        const int group = page.CreatePropertyGroup("Defaults");
        quotefeed::CDefaultProperty row(&page, 1, group, chain.view.get());
        QVERIFY(row.item() >= 0);
        const PROPERTY* item = page.getPropertyItem(group, row.item());
        QVERIFY(item);
        QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t*>(item->name)), QString("Save as default"));
        QCOMPARE(page.GetPropertyItem(group, row.item()).toBool(), false);

        // Applied unticked: nothing is saved.
        stateChangeProperty state;
        QVariant unticked(false);
        row.changeValue(unticked, state);
        QCOMPARE(chain.host.defaultsSaved, 0);

        // The page item and the value passed on are both ticked, as after a real apply. The row
        // then unticks the item itself and reports no change, since the series looks the same as
        // before.
        page.SetProperty(group, row.item(), QVariant(true));
        QVariant ticked(true);
        row.changeValue(ticked, state);
        QVERIFY(!state.changed);
        QCOMPARE(page.GetPropertyItem(group, row.item()).toBool(), false);
        QCOMPARE(chain.host.defaultsSaved, 1);
        // The view's kind 5 has also become the module's default look, in place of the host's
        // initial 2.
        QCOMPARE(chain.host.defaultShowType, 5);
        CXMLWorkData saved(&core, document, "ParameterDpa", &SendMessageCallback);
        saved.readParameters();
        // The series' node holds the look of its own array under "DPA1".
        int weight = -1, kind = -1;
        for (const CCoreSzItem& child : saved.children()) {
            if (!child.node)
                continue;
            CXMLWorkData series(&core, document, child.node, &SendMessageCallback);
            series.readParameters();
            // The caller owns the returned node, hence the unique_ptr. Children without a DPA1
            // node are passed over.
            std::unique_ptr<CXMLWorkData> look(series.getFirstNode("DPA1"));
            if (!look)
                continue;
            look->readParameters();
            weight = look->readInteger("Weight", -1);
            kind = look->readInteger("TypeShowDataPoint", -1);
        }
        QCOMPARE(weight, 7);
        QCOMPARE(kind, 5);
        coreXmlText release{0, nullptr, document};
        // The length has to be asked first, because the buffer for the text is sized from it, with
        // one byte to spare.
        core.HandleMessage(CORE_GET_TEXT_SIZE, reinterpret_cast<FX_WPARAM>(&release), 0);
        std::unique_ptr<unsigned char[]> bytes(new unsigned char[size_t(release.length) + 1]);
        release.bytes = bytes.get();
        core.HandleMessage(CORE_TAKE_XML_TEXT, reinterpret_cast<FX_WPARAM>(&release), 0);
    }

    // ---- the module's list of series ------------------------------------------

    void creationRecordsAreFilled_data()
    {
        QTest::addColumn<bool>("dependent");
        QTest::addColumn<int>("mark");
        QTest::newRow("head") << false << 1;
        QTest::newRow("dependent") << true << 2;
    }
    // Creates series the way the core does, through request with a zeroed record, and checks what
    // the list writes back: the object, the mark and the calc entry. A result of 0 means created.
    void creationRecordsAreFilled()
    {
        QFETCH(bool, dependent);
        FakeSeriesHost host;
        CListIndicator list;
        list.setHost(&host);
        coreCreateIndicator head;
        std::memset(&head, 0, sizeof(head));
        head.instrument = identity();
        head.dpa = kHeadDpa;
        QCOMPARE(list.request(nullptr, CORE_CREATE_INDICATOR, reinterpret_cast<FX_WPARAM>(&head), 0), 0);
        coreCreateIndicator* record = &head;
        coreCreateIndicator view;
        fxDataPointArray* line = nullptr;
        coreListCreateData sources{1, &line};
        if (dependent) {
            // The view's source is the head's own record, so the head has to exist first. The list
            // of sources already points at line and sees the value set here.
            line = static_cast<CBaseIndicator*>(head.object)->data()->record();
            std::memset(&view, 0, sizeof(view));
            view.instrument = identity();
            view.dpa = kViewDpa;
            view.sources = &sources;
            QCOMPARE(list.request(nullptr, CORE_CREATE_INDICATOR, reinterpret_cast<FX_WPARAM>(&view), 0), 0);
            record = &view;
        }
        QTEST(int(record->mark), "mark");
        QVERIFY(list.isMyIndicator(record->object));
        QVERIFY(record->calc);
        QCOMPARE(list.count(), dependent ? 2 : 1);
        // A creation without a record is turned down with 1 and does not crash.
        QCOMPARE(list.request(nullptr, CORE_CREATE_INDICATOR, 0, 0), 1);
    }

    // A history answer that no series of the list takes still reaches the
    // store; in game mode the module's answers are dropped.
    void historyAnswersWithoutTheirSeries()
    {
        FakeSeriesHost host;
        CListIndicator list;
        list.setHost(&host);
        coreCreateIndicator head;
        std::memset(&head, 0, sizeof(head));
        head.instrument = identity();
        head.dpa = kHeadDpa;
        list.request(nullptr, CORE_CREATE_INDICATOR, reinterpret_cast<FX_WPARAM>(&head), 0);
        // Kept as an address only: the object is deleted by the next request, and the list is
        // later asked about a series it no longer knows.
        void* series = head.object;
        QCOMPARE(list.request(nullptr, CORE_DELETE_INDICATOR, reinterpret_cast<FX_WPARAM>(series), 0), 0);
        QCOMPARE(host.unsubscriptions, 1);
        QCOMPARE(list.count(), 0);

        std::vector<fxtrCandle> points = {candle(1, 1, 1), candle(2, 1, 1)};
        fxtrAnswerDataRequest record = answer(identity(), points, 1);
        // The same answer is sent twice, first in game mode and then in normal mode, so the mode
        // is the one difference between no insert and one insert.
        host.gameMode = 1;
        list.request(nullptr, FXTR_ANSWER_DATA_REQUEST, reinterpret_cast<FX_WPARAM>(series),
                     reinterpret_cast<FX_LPARAM>(&record));
        QCOMPARE(host.countOf(DS_INSERT_SYMBOL_DATA_POST), 0);
        host.gameMode = 0;
        list.request(nullptr, FXTR_ANSWER_DATA_REQUEST, reinterpret_cast<FX_WPARAM>(series),
                     reinterpret_cast<FX_LPARAM>(&record));
        QCOMPARE(host.countOf(DS_INSERT_SYMBOL_DATA_POST), 1);
        // The record's instrument decides where the points go, as the series is gone. One insert
        // message carried both candles.
        QCOMPARE(host.stored.value(FakeSeriesHost::key(identity())).count(), 2);
    }

    // ---- the further rows of the module -----------------------------------------

    // A candle field 0..3 and a pen style 1..5 through their lists: the
    // shown index, and what an applied index stores and reports.
    void listRows_data()
    {
        QTest::addColumn<bool>("pen");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("applied"); // the index the page hands back
        QTest::addColumn<int>("after");
        QTest::addColumn<bool>("reported");
        QTest::newRow("field: close chosen") << false << 0 << 0 << 3 << 3 << true;
        QTest::newRow("field: same") << false << 2 << 2 << 2 << 2 << false;
        // The stored 7 lies outside the four fields and is shown as the first. The applied 9 is
        // outside too and becomes 0, which differs from 7 and is therefore reported.
        QTest::newRow("field: out of range shows and takes the first") << false << 7 << 0 << 9 << 0 << true;
        // Pen styles count from 1 and list entries from 0, so style 1 is shown at index 0 and
        // index 4 is stored as style 5.
        QTest::newRow("pen: dash-dot-dot chosen") << true << 1 << 0 << 4 << 5 << true;
        QTest::newRow("pen: same") << true << 3 << 2 << 2 << 3 << false;
        // Style 6 can be shown, as index 5, but not chosen: the last row applies index 5 and the
        // value stays as it was.
        QTest::newRow("pen: style 6 shows as the sixth entry") << true << 6 << 5 << 0 << 1 << true;
        QTest::newRow("pen: unknown style shows the first") << true << 0 << 0 << 0 << 1 << true;
        QTest::newRow("pen: index beyond the five changes nothing") << true << 2 << 1 << 5 << 2 << false;
    }
    void listRows()
    {
        QFETCH(bool, pen);
        QFETCH(int, stored);
        QFETCH(int, applied);
        QFETCH(int, after);
        QFETCH(bool, reported);
        CPropertyWork page(nullptr, nullptr, nullptr, nullptr);
        const int group = page.CreatePropertyGroup("Look");
        // The rows write through a pointer to this variable, so it is declared before them and
        // outlives them.
        int32_t value = stored;
        const QStringList names{"1", "2", "3", "4", "5", "6"};
        std::unique_ptr<COneProperty> row;
        if (pen)
            row.reset(new CTypeLineListProperty(&page, 1, group, false, names, &value, "Style", "hint"));
        else
            row.reset(new CFieldListProperty(&page, 1, group, false, names.mid(0, 4), &value, "Field", "hint"));
        QVERIFY(row->item() >= 0);
        QTEST(page.GetPropertyItem(group, row->item()).toInt(), "shown");
        QVariant chosen(applied);
        stateChangeProperty state;
        // Hands over the index as a page would. The value must change in place, and state.changed
        // may be set only if the stored number really became another.
        row->changeValue(chosen, state);
        QCOMPARE(int(value), after);
        QCOMPARE(state.changed, reported);
    }

    // The candle-count row: the form in the page's widget item, its result
    // taken on apply (all data is -1), and the row and the form outliving
    // each other in either order.
    void candleCountRow()
    {
        CPropertyWork page(nullptr, nullptr, nullptr, nullptr);
        const int group = page.CreatePropertyGroup("Data");
        QWidget host;
        host.resize(205, 50);
        int count = 3000;
        auto* row = new CEditControlLen(&page, &count, 1, group, "Candles", "hint");
        // The item's value is the record through which row and page agree on the area: the row
        // asks for a height, and the page fills in the window and the width.
        auto* value = static_cast<PROPERTY_WIDGET_VALUE*>(page.getPropertyItem(group, row->item())->value);
        QCOMPARE(value->height, 50);
        // Without its area in the record the row makes no form.
        row->inicWidget();
        QVERIFY(!row->widget());
        // The host widget travels as a plain number. From here on inicWidget has a parent for the
        // form.
        value->window = reinterpret_cast<intptr_t>(&host);
        value->width = 205;
        row->inicWidget();
        // The QPointer turns null when the form is deleted, which lets the checks below see the
        // deletion without touching freed memory.
        QPointer<CMyControlLen> form = row->widget();
        QVERIFY(form);
        QCOMPARE(form->parentWidget(), &host);
        // The form is 4 pixels narrower than the 205 offered.
        QCOMPARE(form->width(), 201);
        QCOMPARE(form->comboData->currentText(), QString("3000"));
        host.show();
        QVERIFY(!host.grab().isNull());
        QVERIFY(form->isVisible());

        QVariant none;
        stateChangeProperty state;
        // The result is read from the form, so the variant stays empty. The form still shows 3000,
        // equal to count, so nothing is reported.
        row->changeValue(none, state);
        QVERIFY(!state.changed);
        form->comboData->setCurrentIndex(form->comboData->findText("15000"));
        row->changeValue(none, state);
        QVERIFY(state.changed);
        QCOMPARE(count, 15000);
        // All data, as the form holds it once the user has agreed.
        {
            // Blocks the box's signals, so that setting it in code does not set off whatever is
            // connected to it.
            const QSignalBlocker quiet(form->checkAllCandle);
            form->checkAllCandle->setChecked(true);
        }
        // The flag is still true from the choice of 15000 and would hide a missing report.
        state = stateChangeProperty();
        row->changeValue(none, state);
        QVERIFY(state.changed);
        QCOMPARE(count, int(CMyControlLen::AllData));

        // The form goes with its host area: the row forgets it.
        delete form.data();
        QVERIFY(!row->widget());
        // With no form there is nothing to read, and the call has to pass without one.
        row->changeValue(none, state);
        // Built again, it shows all data; the row going takes the form along.
        row->inicWidget();
        form = row->widget();
        QVERIFY(form && form->checkAllCandle->isChecked());
        // The host widget is the form's parent and still exists, so it is the row that removes the
        // form here.
        delete row;
        QVERIFY(form.isNull());
    }

    // The tick-data row: the widget's children, the moment's edits only
    // for history, and the series' limits as each type sets them.
    void tickDataRow()
    {
        Chain chain(identity('I', 0));
        chain.makeView();
        CPropertyWork page(nullptr, nullptr, nullptr, nullptr);
        const int group = page.CreatePropertyGroup("Ticks");
        QWidget host;
        host.resize(215, 75);
        auto* row = new CTypeTickData(&page, 1, group, chain.view.get(), "Tick data", "hint");
        auto* value = static_cast<PROPERTY_WIDGET_VALUE*>(page.getPropertyItem(group, row->item())->value);
        QCOMPARE(value->width, 215);
        QCOMPARE(value->height, 75);
        // The window is all that is set here: the row has already put its own size, 215 by 75,
        // into the record.
        value->window = reinterpret_cast<intptr_t>(&host);
        row->inicWidget();
        QPointer<CTickDataProperty> widget = row->widget();
        QVERIFY(widget);
        QCOMPARE(widget->size(), QSize(215, 75));
        QCOMPARE(widget->findChild<QLabel*>("textLabel1")->text(), QString("Data history"));
        QCOMPARE(widget->findChild<QLabel*>("textLabel2")->text(), QString("Type"));
        auto* type = widget->findChild<QComboBox*>("comboBox1");
        QVERIFY(type && !type->isEditable());
        QCOMPARE(type->count(), 2);
        QCOMPARE(type->itemText(0), QString("RT data + history"));
        QCOMPARE(type->itemText(1), QString("Only history"));
        auto* time = widget->findChild<QTimeEdit*>("dateEdit2");
        auto* date = widget->findChild<QDateEdit*>("m_lpDateEdit");
        QVERIFY(time && date);
        QCOMPARE(time->displayFormat(), QString("hh:mm"));
        QVERIFY(!time->isEnabled() && !date->isEnabled());
        host.show();
        QVERIFY(!host.grab().isNull());

        // History only around 3 March 2010, 12:30.
        type->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, which Qt keeps for choices made by the user, so
        // the test emits it to run the widget's handler.
        emit type->activated(1);
        QVERIFY(time->isEnabled() && date->isEnabled());
        time->setTime(QTime(12, 30));
        date->setDate(QDate(2010, 3, 3));
        // 12:30 is read as UTC, whatever the time zone of the machine, and equals kTen plus 9000
        // seconds. An hour to each side gives limits from 11:30 to 13:30.
        const int32_t moment = int32_t(QDateTime(QDate(2010, 3, 3), QTime(12, 30), Qt::UTC).toSecsSinceEpoch());
        QVariant none;
        stateChangeProperty state;
        const size_t before = chain.host.sent.size();
        row->changeValue(none, state);
        // The row sets the limits on the view directly, and the core learns of it through
        // CORE_CHANGE_LIMIT_DATE, so the page itself reports no change.
        QVERIFY(!state.changed);
        coreLimitTimeForData limits;
        chain.view->getLimitDate(&limits);
        QCOMPARE(limits.kind, 4);
        QCOMPARE(limits.flag, 0);
        QCOMPARE(limits.first, moment - 3600);
        QCOMPARE(limits.second, moment + 3600);
        QCOMPARE(int(chain.host.messagesFrom(before, {CORE_CHANGE_LIMIT_DATE}).size()), 1);

        // Real-time data again.
        type->setCurrentIndex(0);
        emit type->activated(0);
        QVERIFY(!time->isEnabled());
        row->changeValue(none, state);
        chain.view->getLimitDate(&limits);
        // Back to kind 1 with flag 1, the live setting, in place of kind 4 with flag 0 for a
        // closed span of history.
        QCOMPARE(limits.kind, 1);
        QCOMPARE(limits.flag, 1);

        // As with the candle count, either side may go first: the row forgets a deleted widget and
        // can build another, and a deleted row takes its widget along.
        delete widget.data();
        QVERIFY(!row->widget());
        row->changeValue(none, state);
        row->inicWidget();
        widget = row->widget();
        delete row;
        QVERIFY(widget.isNull());
    }

    void undoForAnUnknownOwnerDropsTheStep()
    {
        FakeSeriesHost host;
        CListIndicator list;
        list.setHost(&host);
        // Only the address matters: it identifies the step and has to come back unchanged in the
        // drop message.
        int step = 0;
        coreUndoStart record;
        std::memset(&record, 0, sizeof(record));
        record.step = &step;
        record.object = kViewDpa;
        // The list has created nothing, so it finds no owner for this handle. It answers 1 and
        // tells the core to drop the step, which would otherwise remain without anyone to undo it.
        QCOMPARE(list.request(nullptr, CORE_UNDO_START, reinterpret_cast<FX_WPARAM>(&record), 0), 1);
        QCOMPARE(host.countOf(CORE_DROP_UNDO_STEP), 1);
        QCOMPARE(host.sent.back().wparam, reinterpret_cast<FX_WPARAM>(&step));
    }
};

// Supplies main with a QApplication, which the widget tests need. The include after it brings in
// the meta-object code, as the class with Q_OBJECT is defined in a source file.
QTEST_MAIN(TestPriceSeries)
#include "tst_priceseries.moc"
