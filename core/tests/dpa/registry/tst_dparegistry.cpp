// The data-point-array registry driven through the real core with fixture
// plug-ins: a quote-like and an indicator-like provider, a news-like provider
// and two subscriber modules.
#include "modkit/testing/testenvironment.h"
#include "core/app/core.h"
#include "modkit/records/coremessages.h"
#include "dpafixture.h"
#include "modkit/records/dparecords.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "core/testing/fixturehost.h"

#include "dpatestevents.h"

#include <cstring>
#include <memory>

// Sends messages to a running core and checks how it creates, links, updates, renames and frees
// data-point arrays. init() starts a new core for each test row and stores the plug-in handles,
// the small helpers build arrays, subscriptions and queries on them, and the tests assert on what
// the plug-ins recorded in g_events: order, counts and arguments. Creating an array records events
// as well, so tests clear g_events just before the step they measure. sourceOf() reads those
// creation events, so it has to be called before the clearing.
class TestDpaRegistry : public QObject, public fxtest::CoreDriver
{
    Q_OBJECT

    fxtest::TestEnvironment m_dir; // private HOME and working folder for the whole run
    // Plug-in handles, looked up again by init() for every row because each row runs on a new
    // core. A handle kept from an earlier row would name a module of a core that cleanup() has
    // already destroyed.
    void* m_candle = nullptr;
    void* m_indicators = nullptr;
    void* m_news = nullptr;
    void* m_subA = nullptr;
    void* m_subB = nullptr;
    int m_objects[8] = {}; // subscriber objects: only their addresses matter


    // Asks the core for an array of the given provider and returns what the core wrote into the
    // record. A null result means the core refused, while two different non-null markers show that
    // it left the field alone or answered with an error. A nonzero unique number has an effect
    // while a workspace is loading, see workspaceLoadingNumbers().
    void* create(void* provider, const coreNameInstrument& name, int32_t unique = 0)
    {
        coreDemandsIndicator d;
        std::memset(&d, 0, sizeof(d));
        d.provider = provider;
        d.instrument = name;
        d.uniqueNumber = unique;
        // Preset to a non-null marker so that a null result can only come from the core writing
        // the field. refusedAndStoppedCreations() depends on this when it compares createView()
        // with nullptr.
        d.dpa = reinterpret_cast<void*>(0x1);
        if (send(CORE_CREATE_DPA, &d) != 0)
            return reinterpret_cast<void*>(0x2);
        return d.dpa;
    }
    void* createView(const char* symbol = "EURUSD", char letter = 'D', int32_t count = 1)
    {
        return create(m_candle, instrument(symbol, letter, count));
    }
    // Positions count from 1, so the default asks for the first line. The result stays null when
    // the core has no line to give, for example for position 0 or for one past the last line.
    fxDataPointArray* line(void* dpa, int32_t position = 1)
    {
        fxDataPointArray* out = nullptr;
        coreOutDpaLine request = {position, &out};
        send(CORE_GET_OUT_DPA_LINE, dpa, &request);
        return out;
    }
    // Creates an array of the indicator provider and then links it to the source as a second step.
    // The link raises the depth by one: on a view of depth 1 the new array has depth 2, and an
    // indicator on that one has depth 3.
    void* createIndicatorOn(void* source)
    {
        void* ind = create(m_indicators, instrument("MA", 'D', 1));
        // An input is named by a line of the source array and not by its handle, so the source
        // must already have its first line when this runs.
        fxDataPointArray* lines[1] = {line(source)};
        coreListCreateData list = {1, lines};
        send(CORE_ADD_SOURCE_DPA, ind, &list);
        return ind;
    }
    // Finds the source through the array's own creation event, whose third argument carries it.
    // The answer is therefore the source at creation time: it is null once g_events has been
    // cleared, and it does not follow a later rename.
    void* sourceOf(void* dpa)
    {
        fxDataPointArray* l = line(dpa);
        (void)l;
        // the view's first input line belongs to its source
        for (const Event& e : g_events)
            if (e.message == CORE_CREATE_INDICATOR && e.a == P(dpa))
                return reinterpret_cast<void*>(e.c);
        return nullptr;
    }
    // A subscriber is the pair of a module handle and an object address. The index picks one of
    // the eight slots of m_objects, so it must lie in 0 to 7, and the same index with the same
    // handle gives the same subscriber again. That is how unsubscribe() matches an earlier
    // subscribe().
    CORE_OBJECT_SYSTEM who(void* handle, int object)
    {
        CORE_OBJECT_SYSTEM w = {handle, &m_objects[object]};
        return w;
    }
    void subscribe(void* dpa, void* handle, int object)
    {
        const CORE_OBJECT_SYSTEM w = who(handle, object);
        send(CORE_SUBSCRIBE_DPA, dpa, &w);
    }
    void unsubscribe(void* dpa, void* handle, int object)
    {
        const CORE_OBJECT_SYSTEM w = who(handle, object);
        send(CORE_UNSUBSCRIBE_DPA, dpa, &w);
    }
    int32_t systemNumber(void* dpa)
    {
        // Starts at a value no test expects, so a query that leaves the number unwritten fails the
        // comparison instead of passing by chance.
        int32_t n = 12345;
        send(CORE_GET_DPA_SYSTEM_NUMBER, dpa, &n);
        return n;
    }
    // Uses the return value of the name query as a test of existence: the core answers 0 for an
    // array it knows and 1 for an unknown handle, as the row "instrument unknown" in
    // queries_data() checks. The helper passes the handle on without reading through it, so it can
    // be asked about an array that has been freed.
    bool registered(void* dpa)
    {
        coreNameInstrument name;
        std::memset(&name, 0, sizeof(name));
        return send(CORE_GET_NAME_INSTRUMENT_DPA, dpa, &name) == 0;
    }
    // Counts one plug-in's events of one message. An argument of 0 for a means any first argument,
    // so events whose first argument really is 0 cannot be picked out with it.
    int count(const char* who, int message, intptr_t a = 0) const
    {
        int n = 0;
        for (const Event& e : g_events)
            if (e.who == who && e.message == message && (a == 0 || e.a == a))
                ++n;
        return n;
    }
    // These words are part of the expected texts in the tests that use trace(), so changing one
    // means changing those lists as well. A message without a word prints as its number.
    static QString tag(int message)
    {
        switch (message) {
        case FIXTURE_CALC:
            return "calc";
        case CORE_UPDATE_DPA:
            return "update";
        case CORE_STOP_WORK:
            return "stop";
        case CORE_CHANGE_LIMIT_DATE:
            return "limit";
        case CORE_CHANGE_LEN_DPA:
            return "length";
        case CORE_CHANGE_LIMIT_RT:
            return "realtime limit";
        case CORE_DELETE_INDICATOR:
            return "delete";
        default:
            return QString::number(message);
        }
    }
    // The events of the given messages, as "who message handle-name" texts.
    QStringList trace(const QList<int>& messages, const QMap<intptr_t, QString>& names) const
    {
        QStringList out;
        // Keeps the order of recording, so comparing the result with a list checks the sequence
        // and also that nothing extra was sent. An array that is not in names prints as a question
        // mark, which makes an unexpected one show up in the comparison instead of being dropped.
        for (const Event& e : g_events)
            if (messages.contains(e.message))
                out << QString("%1 %2 %3")
                           .arg(QString::fromLatin1(e.who))
                           .arg(tag(e.message))
                           .arg(names.value(e.a, QString("?")));
        return out;
    }

    // The answer the provider gives for the view to CORE_GET_LIMIT_DATE: {kind, first, second, flag}.
    void setLimits(void* view, const QList<int>& limits)
    {
        // The provider is told about its own object and not about the core's array handle, so the
        // handle is first turned into owner.object through the name query. The limits list must
        // have all four entries.
        coreNameDpa name;
        std::memset(&name, 0, sizeof(name));
        send(CORE_GET_NAME_DPA, view, &name);
        coreLimitTimeForData l = {limits[0], limits[1], limits[2], limits[3]};
        sendTo(m_candle, FIXTURE_SET_LIMITS, P(name.owner.object), P(&l));
    }
    // The limits of the one CORE_CHANGE_LIMIT_DATE or CORE_CHANGE_LIMIT_RT the
    // provider heard for the array, as {kind, first, second, flag}; empty
    // unless exactly one was sent.
    QList<int> limitsSent(int message, void* dpa) const
    {
        QList<int> out;
        for (const Event& e : g_events)
            if (e.who == "CANDLE" && e.message == message && e.a == P(dpa)) {
                // A second matching event empties the result for good, so a test that expects
                // limits also checks that they were sent just once.
                if (!out.isEmpty())
                    return QList<int>();
                // The event packs four values into two arguments: b holds the kind plus 100 times
                // the flag, and c holds the first limit in its low 32 bits and the second in its
                // high 32 bits. With b = 104 and c = 300 * 2^32 + 70 this gives {4, 70, 300, 1}.
                // The shift is done on the unsigned value so that the sign bit is not drawn into
                // the upper half.
                out = {int(e.b % 100), int32_t(uint32_t(e.c)), int32_t(uint32_t(uint64_t(e.c) >> 32)), int(e.b / 100)};
            }
        return out;
    }

private slots:
    // Runs once before all tests. If the private folder could not be made, QtTest runs none of the
    // test functions, so none of them works in a folder that is not there.
    void initTestCase()
    {
        QVERIFY(m_dir.IsValid());
    }

    // QtTest calls this before every test function and before every data row, so arrays, system
    // numbers and fixture settings of one row do not reach the next.
    void init()
    {
        m_core.reset(new CCore());
        QVERIFY(startFixtures(*m_core, {"fxfix_dpaprovider", "fxfix_dpanews", "fxfix_dpasuba", "fxfix_dpasubb"}));
        // Hands the plug-ins the address of recordEvent. It has to follow startFixtures(), since a
        // broadcast reaches only modules that are already loaded.
        m_core->BroadcastMessage(FIXTURE_RESET, P(reinterpret_cast<void*>(&recordEvent)), 0);
        m_candle = findInterface("CANDLE", "CANDLE");
        m_indicators = findInterface("FXINDICATORS", "FXINDICATORS");
        m_news = findInterface("NEWS", "NewsFixture");
        m_subA = findInterface("DPATEST", "SubA");
        m_subB = findInterface("DPATEST", "SubB");
        QVERIFY(m_candle && m_indicators && m_news && m_subA && m_subB);
        // Several tests count creations without clearing first, so whatever was recorded during
        // start-up must be gone by now.
        g_events.clear();
    }

    void cleanup()
    {
        // The core goes first because taking it down can still record events; clearing afterwards
        // keeps them out of the next row.
        m_core.reset();
        // Every provider object went with the core's arrays.
        g_events.clear();
    }

    void viewsShareOneSource_data()
    {
        QTest::addColumn<QString>("symbol2");
        QTest::addColumn<char>("letter2");
        QTest::addColumn<int>("count2");
        QTest::addColumn<int>("sources");
        QTest::newRow("same instrument") << "EURUSD" << 'D' << 1 << 1;
        QTest::newRow("D count differs") << "EURUSD" << 'D' << 5 << 1;
        QTest::newRow("I count differs") << "EURUSD" << 'I' << 5 << 2;
        QTest::newRow("other symbol") << "GBPUSD" << 'D' << 1 << 2;
    }
    // Tells sources from views by the second argument of the creation event, which is 0 for a
    // source. With one shared source the provider hears three creations, one source and two views;
    // with two sources it hears four.
    void viewsShareOneSource()
    {
        QFETCH(QString, symbol2);
        QFETCH(char, letter2);
        QFETCH(int, count2);
        QFETCH(int, sources);
        void* first = create(m_candle, instrument("EURUSD", letter2 == 'I' ? 'I' : 'D', 1));
        void* second = create(m_candle, instrument(symbol2.toLatin1().constData(), letter2, count2));
        QVERIFY(first && second && first != second);
        int sourcesMade = 0;
        for (const Event& e : g_events)
            if (e.who == "CANDLE" && e.message == CORE_CREATE_INDICATOR && e.b == 0)
                ++sourcesMade;
        QCOMPARE(sourcesMade, sources);
        QCOMPARE(count("CANDLE", CORE_CREATE_INDICATOR), sources + 2);
        QCOMPARE(count("CANDLE", CORE_DPA_CREATED), sources + 2);
        void* s1 = sourceOf(first);
        void* s2 = sourceOf(second);
        QVERIFY(s1 && s2);
        QCOMPARE(s1 == s2, sources == 1);
        // Sources carry the system number 0, and views are numbered from 1 in the order of their
        // creation. A source made between two views does not use up a number, so the second view
        // gets 2 even when it needed a new source.
        QCOMPARE(systemNumber(s1), 0);
        QCOMPARE(systemNumber(first), 1);
        QCOMPARE(systemNumber(second), 2);
        // The view's line carries the chain the core works out.
        fxDataPointArray* l = line(first);
        QVERIFY(l);
        QCOMPARE(l->dpa, first);
        // The root of a chain is the view and not the source below it, although the source has the
        // smaller depth: 0 for the source, 1 for the view.
        QCOMPARE(l->coord.root, first);
        QCOMPARE(l->coord.depth, 1);
        QCOMPARE(line(s1)->coord.depth, 0);
        // A view asks its source's owner for the merged limits of the views.
        QVERIFY(count("CANDLE", CORE_CHANGE_LIMIT_DATE, P(s1)) >= 1);
    }

    // Fixes the order in which one message runs through a chain of source, view and indicator. An
    // array's subscribers hear of the update before its dependants are recalculated, and a
    // dependant is recalculated before its own subscribers are told.
    void updateReachesSubscribersBeforeDependants()
    {
        void* view = createView();
        void* source = sourceOf(view);
        void* ind = createIndicatorOn(view);
        QVERIFY(view && source && ind);
        int32_t position = 0;
        send(CORE_GET_NUMBER_OWNER_LINE, ind, &position);
        QCOMPARE(position, 1);
        QCOMPARE(line(ind)->coord.depth, 2);
        QCOMPARE(line(ind)->coord.root, view);
        subscribe(view, m_subA, 0);
        subscribe(view, m_subB, 1);
        subscribe(ind, m_subA, 2);
        const QMap<intptr_t, QString> names{{P(view), "V"}, {P(source), "S"}, {P(ind), "I"}};
        const QList<int> watched{CORE_UPDATE_DPA, FIXTURE_CALC};

        g_events.clear();
        coreUpdateDpa payload = {0, nullptr};
        QCOMPARE(send(CORE_UPDATE_DPA, view, &payload), 0);
        QCOMPARE(trace(watched, names),
                 QStringList({"SubA update V", "SubB update V", "FXINDICATORS calc I", "SubA update I"}));
        // The third argument is the subscriber object. SubA is subscribed to both arrays with
        // different objects, so this checks that the update of the indicator arrives with slot 2
        // and not with slot 0.
        for (const Event& e : g_events)
            if (e.message == CORE_UPDATE_DPA && e.a == P(ind))
                QCOMPARE(e.c, P(&m_objects[2]));

        g_events.clear();
        // Kind 1 sent to the source first recalculates everything below it, the view and then the
        // indicator, and only then tells the subscribers. The indicator is calculated a second
        // time after the view's subscribers have been told, so "calc I" stands in the expected
        // list twice.
        payload.kind = 1;
        send(CORE_UPDATE_DPA, source, &payload);
        QCOMPARE(trace(watched, names),
                 QStringList({"CANDLE calc V", "FXINDICATORS calc I", "SubA update V", "SubB update V",
                              "FXINDICATORS calc I", "SubA update I"}));

        g_events.clear();
        send(CORE_STOP_WORK, view);
        QCOMPARE(trace({CORE_STOP_WORK}, names), QStringList({"SubA stop V", "SubB stop V", "SubA stop I"}));

        g_events.clear();
        // A calculation request recalculates the array and its dependants without any update to
        // the subscribers, although both arrays have some.
        send(CORE_CALC_DPA, view, reinterpret_cast<void*>(1));
        QCOMPARE(trace(watched, names), QStringList({"CANDLE calc V", "FXINDICATORS calc I"}));

        g_events.clear();
        // An update without a record is dropped whole: no subscriber is told and no dependant is
        // recalculated.
        send(CORE_UPDATE_DPA, view, nullptr);
        QVERIFY(g_events.isEmpty());
    }

    // Subscribing the same pair twice counts as one subscription, so a single unsubscribe leaves
    // the view without users. The view and its source are then both freed within that call, the
    // source first.
    void unsubscribeFreesViewAndItsSource()
    {
        void* view = createView();
        void* source = sourceOf(view);
        subscribe(view, m_subA, 0);
        subscribe(view, m_subA, 0);
        g_events.clear();
        unsubscribe(view, m_subA, 0);
        // The view left its source before the limits were asked for, so the
        // source has no dependant left and goes in the same pass.
        const QMap<intptr_t, QString> names{{P(view), "V"}, {P(source), "S"}};
        QCOMPARE(trace({CORE_CHANGE_LIMIT_RT, CORE_DELETE_INDICATOR}, names),
                 QStringList({"CANDLE realtime limit S", "CANDLE delete S", "CANDLE delete V"}));
        QVERIFY(!registered(view));
        QVERIFY(!registered(source));

        // An update for a handle that has been freed must be ignored without reaching any plug-in.
        g_events.clear();
        coreUpdateDpa payload = {0, nullptr};
        send(CORE_UPDATE_DPA, view, &payload);
        QVERIFY(g_events.isEmpty());

        // A further release pass finds nothing to do, and the provider's own object count confirms
        // that the objects behind both arrays are gone and not just their entries in the core.
        QCOMPARE(send(CORE_RELEASE_DPA, nullptr), 0);
        QVERIFY(g_events.isEmpty());
        int32_t objects = -1;
        sendTo(m_candle, FIXTURE_COUNT_OBJECTS, P(&objects));
        QCOMPARE(objects, 0);
    }

    // The two views have different limits, so the numbers show who was asked. Both together would
    // give 100 to 300; once v1 has left, the source must hear 150 to 300, which is v2 alone, and
    // v1 must not be asked at all.
    void limitsAfterUnsubscribeLeaveTheDroppedView()
    {
        void* v1 = createView();
        void* v2 = createView();
        void* source = sourceOf(v1);
        QCOMPARE(sourceOf(v2), source);
        setLimits(v1, {0, 100, 200, 0});
        setLimits(v2, {0, 150, 300, 0});
        subscribe(v1, m_subA, 0);
        subscribe(v2, m_subB, 1);

        g_events.clear();
        unsubscribe(v1, m_subA, 0);
        QCOMPARE(count("CANDLE", CORE_GET_LIMIT_DATE, P(v1)), 0);
        QCOMPARE(limitsSent(CORE_CHANGE_LIMIT_RT, source), QList<int>({0, 150, 300, 0}));
        QVERIFY(!registered(v1));
        QVERIFY(registered(source));

        // With the last view gone the provider hears the empty limits.
        g_events.clear();
        unsubscribe(v2, m_subB, 1);
        QCOMPARE(count("CANDLE", CORE_GET_LIMIT_DATE), 0);
        QCOMPARE(limitsSent(CORE_CHANGE_LIMIT_RT, source), QList<int>({0, 0, 0, 0}));
        QVERIFY(!registered(v2));
        QVERIFY(!registered(source));
    }

    // The rows cross the walked messages with the question whether another subscriber follows the
    // one that leaves. Leaving alone empties the list during the walk, and leaving with another
    // checks that the next one is not skipped.
    void removalInsideAWalk_data()
    {
        QTest::addColumn<int>("message");
        QTest::addColumn<bool>("otherSubscriber");
        QTest::newRow("update with another") << int(CORE_UPDATE_DPA) << true;
        QTest::newRow("update alone") << int(CORE_UPDATE_DPA) << false;
        QTest::newRow("stop with another") << int(CORE_STOP_WORK) << true;
        QTest::newRow("start alone") << int(CORE_START_WORK) << false;
    }
    // SubA takes itself off the view while it is handling the message. The walk must still tell
    // SubB, reach the indicator's subscriber and leave the view registered, and a second message
    // must no longer reach SubA.
    void removalInsideAWalk()
    {
        QFETCH(int, message);
        QFETCH(bool, otherSubscriber);
        void* view = createView();
        void* ind = createIndicatorOn(view);
        subscribe(view, m_subA, 0);
        if (otherSubscriber)
            subscribe(view, m_subB, 1);
        subscribe(ind, m_subB, 2);
        // A last argument of 0 makes the module remove the subscription it is being called for;
        // other tests pass the address of another subscriber here.
        sendTo(m_subA, FIXTURE_REMOVE_ON, message, 0);
        g_events.clear();
        coreUpdateDpa payload = {0, nullptr};
        // An update needs a record, since one without it does nothing, while start and stop are
        // sent with null.
        send(message, view, message == CORE_UPDATE_DPA ? &payload : nullptr);
        QCOMPARE(count("SubA", message, P(view)), 1);
        QCOMPARE(count("SubB", message, P(view)), otherSubscriber ? 1 : 0);
        // The walk goes on to the dependants after the removal.
        QCOMPARE(count("SubB", message, P(ind)), 1);
        // The view keeps its dependant, so it stays.
        QVERIFY(registered(view));

        g_events.clear();
        send(message, view, message == CORE_UPDATE_DPA ? &payload : nullptr);
        QCOMPARE(count("SubA", message, P(view)), 0);
        QCOMPARE(count("SubB", message, P(view)), otherSubscriber ? 1 : 0);
    }

    // The view loses its last user while the walk that started at the source is still on it. Its
    // deletion has to wait until the walk is over and then happen exactly once. Unlike an
    // unsubscribe outside a walk, this leaves the source to a later pass.
    void soleSubscriberLeavingInsideUpdateFreesViewAfterTheWalk()
    {
        void* view = createView();
        void* source = sourceOf(view);
        subscribe(view, m_subA, 0);
        sendTo(m_subA, FIXTURE_REMOVE_ON, CORE_UPDATE_DPA, 0);
        g_events.clear();
        coreUpdateDpa payload = {0, nullptr};
        send(CORE_UPDATE_DPA, source, &payload);
        QCOMPARE(count("SubA", CORE_UPDATE_DPA, P(view)), 1);
        QCOMPARE(count("CANDLE", CORE_DELETE_INDICATOR, P(view)), 1);
        QVERIFY(!registered(view));
        // The source lost its last dependant during the same pass and stands
        // before the view: the next pass frees it.
        QVERIFY(registered(source));
        send(CORE_RELEASE_DPA, nullptr);
        QVERIFY(!registered(source));
    }

    // SubA, told first, removes SubB before SubB's turn has come. A removed subscriber must not be
    // called any more, even though it was on the list when the walk began, and the next update
    // must find only SubA.
    void subscriberRemovingAnotherInsideUpdate()
    {
        void* view = createView();
        subscribe(view, m_subA, 0);
        subscribe(view, m_subB, 1);
        // Only the address of this pair is handed to the fixture, so it has to stay in scope until
        // the update has been sent.
        const CORE_OBJECT_SYSTEM other = who(m_subB, 1);
        sendTo(m_subA, FIXTURE_REMOVE_ON, CORE_UPDATE_DPA, P(&other));
        g_events.clear();
        coreUpdateDpa payload = {0, nullptr};
        send(CORE_UPDATE_DPA, view, &payload);
        QCOMPARE(count("SubA", CORE_UPDATE_DPA), 1);
        QCOMPARE(count("SubB", CORE_UPDATE_DPA), 0);
        g_events.clear();
        send(CORE_UPDATE_DPA, view, &payload);
        QCOMPARE(count("SubA", CORE_UPDATE_DPA), 1);
        QCOMPARE(count("SubB", CORE_UPDATE_DPA), 0);
    }

    void subscriberLeavingASiblingViewInsideUpdate()
    {
        void* v1 = createView();
        void* v2 = createView();
        void* source = sourceOf(v1);
        QCOMPARE(sourceOf(v2), source);
        subscribe(v1, m_subA, 0);
        subscribe(v2, m_subB, 1);
        // SubA, told of v1 first, drops v2's only subscriber while the walk
        // still has v2 ahead of it.
        const CORE_OBJECT_SYSTEM other = who(m_subB, 1);
        // Names v2 as the array to leave, because SubA is called for v1 at that moment and the
        // pair to remove is subscribed to v2.
        sendTo(m_subA, FIXTURE_REMOVE_FROM, P(v2));
        sendTo(m_subA, FIXTURE_REMOVE_ON, CORE_UPDATE_DPA, P(&other));
        g_events.clear();
        coreUpdateDpa payload = {0, nullptr};
        send(CORE_UPDATE_DPA, source, &payload);
        QCOMPARE(count("SubA", CORE_UPDATE_DPA, P(v1)), 1);
        QCOMPARE(count("SubB", CORE_UPDATE_DPA, P(v2)), 0);
        // Left without users, v2 left its source at once, so the walk passes
        // it by; it is let go once the walk is over, not under it.
        QCOMPARE(count("CANDLE", FIXTURE_CALC, P(v2)), 0);
        QCOMPARE(count("CANDLE", CORE_DELETE_INDICATOR, P(v2)), 1);
        QVERIFY(!registered(v2));
        QVERIFY(registered(v1));
        QVERIFY(registered(source));
    }

    // The queries take a list of subscribers and answer with the sources behind the arrays they
    // watch, each source once. The view and the indicator rest on the same EURUSD source, so the
    // count is 1, and the GBPUSD view does not count because only SubB watches it.
    void watchedBasesAndHistoryRequests()
    {
        void* view = createView();
        void* source = sourceOf(view);
        void* ind = createIndicatorOn(view);
        void* other = createView("GBPUSD");
        subscribe(view, m_subA, 0);
        subscribe(ind, m_subA, 0);
        subscribe(other, m_subB, 1);
        CORE_OBJECT_SYSTEM watchers[1] = {who(m_subA, 0)};
        coreListObjectSystem list = {watchers, 1};
        int32_t n = -1;
        QCOMPARE(send(CORE_GET_COUNT_DPA, &list, &n), 0);
        QCOMPARE(n, 1);
        coreNameInstrument names[2];
        void* handles[2] = {};
        // The first field gives the room for two entries. One source is found, so the second
        // handle keeps the null it was set to above.
        coreListDpa out = {2, names, handles};
        QCOMPARE(send(CORE_GET_LIST_DPA, &list, &out), 0);
        QCOMPARE(handles[0], source);
        QCOMPARE(QByteArray(names[0].symbol), QByteArray("EURUSD"));
        QCOMPARE(handles[1], nullptr);

        coreListObjectSystem empty = {nullptr, 0};
        send(CORE_GET_COUNT_DPA, &empty, &n);
        QCOMPARE(n, 0);

        g_events.clear();
        coreDataRequest request;
        std::memset(&request, 0, sizeof(request));
        request.tag = 1;
        // Two watched arrays lead to the same source, but its provider must get a single history
        // request, addressed to the source and not to the arrays.
        QCOMPARE(send(CORE_GET_HIST_DATA, &list, &request), 0);
        QCOMPARE(count("CANDLE", CORE_UPDATE_HIST_DATA, P(source)), 1);
        QCOMPARE(count("CANDLE", CORE_UPDATE_HIST_DATA), 1);

        // A watching array whose root answers limit kind 3 asks for nothing.
        coreNameDpa name;
        std::memset(&name, 0, sizeof(name));
        send(CORE_GET_NAME_DPA, view, &name);
        // Setting kind 3 on the view silences both watched arrays, because the view is its own
        // root and the root of the indicator as well.
        coreLimitTimeForData fixed = {3, 0, 0, 0};
        sendTo(m_candle, FIXTURE_SET_LIMITS, P(name.owner.object), P(&fixed));
        g_events.clear();
        send(CORE_GET_HIST_DATA, &list, &request);
        QCOMPARE(count("CANDLE", CORE_UPDATE_HIST_DATA), 0);
    }

    // Checks which questions and changes are passed along the chain when they are sent to an array
    // that cannot answer them itself.
    void chainQueries()
    {
        void* view = create(m_candle, instrument("EURUSD", 'I', 15));
        void* source = sourceOf(view);
        void* ind = createIndicatorOn(view);
        const QMap<QString, void*> arrays{{"source", source}, {"view", view}, {"ind", ind}};
        for (void* dpa : arrays) {
            // The indicator was created as MA with the period D 1, yet it must answer I 15 like
            // the view and the source. X and 0 are values that must be overwritten.
            namePeriod period = {'X', 0, 0};
            QCOMPARE(send(CORE_GET_SOURCE_INSTRUMENT_DPA, dpa, &period), 0);
            QCOMPARE(period.letter, 'I');
            QCOMPARE(period.count, 15);
        }
        g_events.clear();
        coreLimitTimeForData limits = {1, 2, 3, 0};
        send(CORE_CHANGE_LIMIT_DATE_END, ind, &limits);
        QCOMPARE(count("CANDLE", CORE_CHANGE_LIMIT_DATE_END, P(view)), 1);
        // The count stays at 1 after this second message: sent to the indicator the change reaches
        // the view's owner, while sent to the source it reaches nobody.
        send(CORE_CHANGE_LIMIT_DATE_END, source, &limits);
        QCOMPARE(count("CANDLE", CORE_CHANGE_LIMIT_DATE_END), 1);

        coreOwnerChangeTimeFrame change;
        std::memset(&change, 0, sizeof(change));
        change.instrument = instrument("EURUSD", 'I', 5);
        g_events.clear();
        // With the rename word at 0 the change is only passed to the owner of the root view, so no
        // new source is created for the period I 5.
        send(CORE_CHANGE_OWNER_TIMEFRAME, ind, &change);
        QCOMPARE(count("CANDLE", CORE_CHANGE_OWNER_TIMEFRAME, P(view)), 1);
        QCOMPARE(count("CANDLE", CORE_CREATE_INDICATOR), 0);
        subscribe(ind, m_subA, 0);
        change.rename = 1;
        send(CORE_CHANGE_OWNER_TIMEFRAME, ind, &change);
        // Only a view takes a new instrument; the indicator passes.
        QCOMPARE(count("CANDLE", CORE_CREATE_INDICATOR), 0);
        subscribe(view, m_subA, 0);
        send(CORE_CHANGE_OWNER_TIMEFRAME, view, &change);
        QCOMPARE(count("CANDLE", CORE_CREATE_INDICATOR), 1);
        namePeriod period = {'X', 0, 0};
        send(CORE_GET_SOURCE_INSTRUMENT_DPA, ind, &period);
        // The view moved from I 15 to I 5 by its own rename, and the indicator above it must
        // follow, both in the answer to the query and in the instrument stored in its line.
        QCOMPARE(period.count, 5);
        QCOMPARE(line(ind)->instrument.period.count, 5);
    }

    // A length change is sent without an array and concerns them all. The expected list begins
    // with the length for the view, then new limits and a calculation for the source, which runs
    // down through view and indicator. Its last four entries are the sequence a kind 1 update of
    // the source gives. The indicator has no subscriber, so no update for it appears.
    void lengthChangeRefreshesEverySource()
    {
        void* view = createView();
        void* source = sourceOf(view);
        void* ind = createIndicatorOn(view);
        subscribe(view, m_subA, 0);
        g_events.clear();
        int32_t record = 500;
        QCOMPARE(send(CORE_CHANGE_LEN_DPA, nullptr, &record), 0);
        const QMap<intptr_t, QString> names{{P(view), "V"}, {P(source), "S"}, {P(ind), "I"}};
        QCOMPARE(
            trace({CORE_CHANGE_LEN_DPA, CORE_CHANGE_LIMIT_DATE, FIXTURE_CALC, CORE_UPDATE_DPA}, names),
            QStringList({"CANDLE length V", "CANDLE limit S", "CANDLE calc S", "CANDLE calc V", "FXINDICATORS calc I",
                         "CANDLE calc V", "FXINDICATORS calc I", "SubA update V", "FXINDICATORS calc I"}));
    }

    // The kept columns tell which period the view has afterwards. A new symbol keeps the old
    // period, so GBPUSD with I 5 ends as D 1. The same symbol, compared without regard to case,
    // takes the new one. A different count on the letter D is no change at all, as it would lead
    // to the same source.
    void rename_data()
    {
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<char>("letter");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("changes");
        QTest::addColumn<char>("keptLetter");
        QTest::addColumn<int>("keptCount");
        QTest::newRow("other symbol keeps the old period") << "GBPUSD" << 'I' << 5 << true << 'D' << 1;
        QTest::newRow("same symbol in lower case keeps the new period") << "eurusd" << 'W' << 1 << true << 'W' << 1;
        QTest::newRow("same instrument changes nothing") << "EURUSD" << 'D' << 1 << false << 'D' << 1;
        QTest::newRow("D count only changes nothing") << "EURUSD" << 'D' << 3 << false << 'D' << 1;
    }
    // Every subscriber of a rebuilt array hears of it with the caller's
    // record; only the first sees the first-receiver word at 1, and the
    // core changes nothing else of the record.
    void rebuildTellsEachSubscriberWithTheFirstMarked()
    {
        void* view = createView();
        void* ind = createIndicatorOn(view);
        QVERIFY(view && ind);
        subscribe(ind, m_subA, 0);
        subscribe(ind, m_subB, 1);
        fxDataPointArray* lines[2] = {line(ind), nullptr};
        // The first-receiver word starts at 7, a value no subscriber may see. The core has to set
        // it to 1 for SubA and to 0 for SubB, and it is still 0 when the call returns.
        coreRebuildDpa record{ind, 7, 2, lines};
        g_events.clear();
        QCOMPARE(send(CORE_REBUILD_DPA, ind, &record), 0);
        QList<QPair<QByteArray, intptr_t>> told;
        for (const Event& e : g_events)
            if (e.message == CORE_REBUILD_DPA) {
                told << qMakePair(QByteArray(e.who), e.b);
                QCOMPARE(e.c, intptr_t(2));
            }
        const QList<QPair<QByteArray, intptr_t>> expected{{"SubA", 1}, {"SubB", 0}};
        QCOMPARE(told, expected);
        QCOMPARE(record.dpa, ind);
        QCOMPARE(record.firstReceiver, 0);
        QCOMPARE(record.count, 2);
        QCOMPARE(record.lines, &lines[0]);
        // A rebuild without a record tells nobody.
        g_events.clear();
        QCOMPARE(send(CORE_REBUILD_DPA, ind, nullptr), 0);
        QCOMPARE(count("SubA", CORE_REBUILD_DPA) + count("SubB", CORE_REBUILD_DPA), 0);
    }

    // Renaming a view gives it a new source and frees the old one once nothing depends on it,
    // while the view keeps its handle and its subscribers. A request that changes nothing must
    // return 0 without a single event.
    void rename()
    {
        QFETCH(QString, symbol);
        QFETCH(char, letter);
        QFETCH(int, count);
        QFETCH(bool, changes);
        QFETCH(char, keptLetter);
        QFETCH(int, keptCount);
        void* view = createView();
        void* oldSource = sourceOf(view);
        subscribe(view, m_subA, 0);
        g_events.clear();
        const QByteArray sym = symbol.toLatin1();
        const coreNameInstrument name = instrument(sym.constData(), letter, count);
        QCOMPARE(send(CORE_RENAME_DPA, view, &name), 0);
        if (!changes) {
            QVERIFY(g_events.isEmpty());
            QVERIFY(registered(oldSource));
            return;
        }
        // The local variable count hides the helper of the same name, so the helper has to be
        // called through this in the whole test.
        QCOMPARE(this->count("CANDLE", CORE_CREATE_INDICATOR), 1);
        // The result can be dereferenced without a check because the comparison above has just
        // shown that one such event exists.
        const Event made = *std::find_if(g_events.begin(), g_events.end(),
                                         [](const Event& e) { return e.message == CORE_CREATE_INDICATOR; });
        void* newSource = reinterpret_cast<void*>(made.a);
        QCOMPARE(made.b, intptr_t(0));
        QCOMPARE(this->count("CANDLE", CORE_DPA_CREATED, P(newSource)), 1);
        // The view's owner hears of the new identity with the new source lines.
        bool toldOwner = false;
        for (const Event& e : g_events)
            if (e.who == "CANDLE" && e.message == CORE_RENAME_DPA && e.a == P(view))
                toldOwner = e.b == P(newSource);
        QVERIFY(toldOwner);
        // Unlike an update, the rename message carries the subscriber's object as its first
        // argument, not the array.
        QCOMPARE(this->count("SubA", CORE_RENAME_DPA, P(&m_objects[0])), 1);
        QVERIFY(registered(newSource));
        QVERIFY(registered(view));
        QVERIFY(!registered(oldSource));
        QCOMPARE(this->count("CANDLE", CORE_DELETE_INDICATOR, P(oldSource)), 1);

        coreNameInstrument now;
        QCOMPARE(send(CORE_GET_NAME_INSTRUMENT_DPA, view, &now), 0);
        // The symbol is stored as it was sent, so the row in lower case expects eurusd afterwards
        // and not the earlier spelling.
        QCOMPARE(QByteArray(now.symbol), sym);
        QCOMPARE(now.period.letter, keptLetter);
        QCOMPARE(now.period.count, keptCount);
        int32_t position = 0;
        send(CORE_GET_NUMBER_OWNER_LINE, view, &position);
        QCOMPARE(position, 1);
        // The renamed view is updated and recalculated once.
        QCOMPARE(this->count("SubA", CORE_UPDATE_DPA, P(view)), 1);
        QCOMPARE(this->count("CANDLE", FIXTURE_CALC, P(view)), 1);
    }

    void updateRecordCarriesTheCurrentInstrument()
    {
        void* view = createView("EURUSD");
        subscribe(view, m_subA, 0);
        subscribe(view, m_subB, 1);
        coreUpdateDpa payload = {0, nullptr};
        // Fetches the last update record a subscriber received. The record is filled with 0xab
        // first, so a field the fixture does not write cannot match an expected value by chance.
        const auto lastUpdate = [this](void* subscriber) {
            coreCoreUpdateDpaData r;
            std::memset(&r, 0xab, sizeof(r));
            sendTo(subscriber, FIXTURE_LAST_UPDATE, P(&r));
            return r;
        };
        // The second round checks that a repeated update carries the symbol and the array again
        // and not just the first one.
        for (int round = 0; round < 2; ++round) {
            send(CORE_UPDATE_DPA, view, &payload);
            for (void* subscriber : {m_subA, m_subB}) {
                const coreCoreUpdateDpaData r = lastUpdate(subscriber);
                QCOMPARE(QByteArray(r.instrument.symbol), QByteArray("EURUSD"));
                QCOMPARE(r.dpa, view);
            }
        }
        // A renamed view's next records carry the new name, the first one
        // (sent by the rename itself) included.
        const coreNameInstrument name = instrument("GBPUSD", 'D', 1);
        QCOMPARE(send(CORE_RENAME_DPA, view, &name), 0);
        QCOMPARE(QByteArray(lastUpdate(m_subA).instrument.symbol), QByteArray("GBPUSD"));
        payload.kind = 1;
        send(CORE_UPDATE_DPA, view, &payload);
        for (void* subscriber : {m_subA, m_subB}) {
            const coreCoreUpdateDpaData r = lastUpdate(subscriber);
            QCOMPARE(QByteArray(r.instrument.symbol), QByteArray("GBPUSD"));
            QCOMPARE(r.kind, 1);
            // Compares the whole name field and not only the text up to its terminator, so stale
            // bytes left over from EURUSD would be noticed.
            QCOMPARE(std::memcmp(r.instrument.name, name.name, sizeof(name.name)), 0);
        }
        // A subscriber that joins later gets the whole record at once.
        subscribe(view, m_subA, 3);
        send(CORE_UPDATE_DPA, view, &payload);
        QCOMPARE(QByteArray(lastUpdate(m_subA).instrument.symbol), QByteArray("GBPUSD"));
        // SubA now holds two subscriptions, with slots 0 and 3. Subscribers are told in the order
        // they joined, so the last record SubA keeps is the one for slot 3.
        QCOMPARE(lastUpdate(m_subA).subscriber.object, static_cast<void*>(&m_objects[3]));
    }

    // An array without a source has nothing to be exchanged, so the request is accepted with 0 but
    // neither the name nor any plug-in is touched.
    void renameOfAStandaloneArrayChangesNothing()
    {
        void* ind = create(m_indicators, instrument("MA", 'D', 1));
        QVERIFY(ind);
        subscribe(ind, m_subA, 0);
        g_events.clear();
        const coreNameInstrument name = instrument("RSI", 'D', 1);
        QCOMPARE(send(CORE_RENAME_DPA, ind, &name), 0);
        QVERIFY(g_events.isEmpty());
        coreNameInstrument now;
        send(CORE_GET_NAME_INSTRUMENT_DPA, ind, &now);
        QCOMPARE(QByteArray(now.symbol), QByteArray("MA"));
    }

    // Each row sends one message to one target and states the return value and what must stand in
    // the answer buffer. The answers for unknown arrays differ by message: some return 0 and write
    // a default such as -1 or 0, others return 1 or -1 and leave the buffer alone. A root query
    // for an unknown array returns 0 and still writes nothing.
    void queries_data()
    {
        QTest::addColumn<int>("message");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("nullOut");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("out");
        // targets: view, source, ind (indicator on the view), unknown, null;
        // out: "untouched", a number, or the name of a handle
        QTest::newRow("system number view") << int(CORE_GET_DPA_SYSTEM_NUMBER) << "view" << false << 0 << "1";
        QTest::newRow("system number source") << int(CORE_GET_DPA_SYSTEM_NUMBER) << "source" << false << 0 << "0";
        QTest::newRow("system number unknown") << int(CORE_GET_DPA_SYSTEM_NUMBER) << "unknown" << false << 0 << "-1";
        QTest::newRow("system number null handle") << int(CORE_GET_DPA_SYSTEM_NUMBER) << "null" << false << 0 << "-1";
        QTest::newRow("system number null out")
            << int(CORE_GET_DPA_SYSTEM_NUMBER) << "view" << true << 0 << "untouched";
        QTest::newRow("output count view") << int(CORE_GET_COUNT_OUT_DPA) << "view" << false << 0 << "1";
        QTest::newRow("output count unknown") << int(CORE_GET_COUNT_OUT_DPA) << "unknown" << false << 0 << "0";
        QTest::newRow("source count ind") << int(CORE_GET_COUNT_SOURCE_DPA) << "ind" << false << 0 << "1";
        QTest::newRow("source count view") << int(CORE_GET_COUNT_SOURCE_DPA) << "view" << false << 0 << "0";
        QTest::newRow("source count unknown") << int(CORE_GET_COUNT_SOURCE_DPA) << "unknown" << false << 0 << "0";
        QTest::newRow("owner handle view") << int(CORE_GET_INTERFACE_BY_DPA) << "view" << false << 0 << "candle";
        QTest::newRow("owner handle ind") << int(CORE_GET_INTERFACE_BY_DPA) << "ind" << false << 0 << "indicators";
        QTest::newRow("owner handle unknown")
            << int(CORE_GET_INTERFACE_BY_DPA) << "unknown" << false << 1 << "untouched";
        QTest::newRow("owner handle null out") << int(CORE_GET_INTERFACE_BY_DPA) << "view" << true << 0 << "untouched";
        QTest::newRow("root ind") << int(CORE_GET_ROOT_DPA) << "ind" << false << 0 << "view";
        QTest::newRow("root source") << int(CORE_GET_ROOT_DPA) << "source" << false << 0 << "source";
        QTest::newRow("root unknown") << int(CORE_GET_ROOT_DPA) << "unknown" << false << 0 << "untouched";
        QTest::newRow("owner line ind") << int(CORE_GET_NUMBER_OWNER_LINE) << "ind" << false << 0 << "1";
        QTest::newRow("owner line source") << int(CORE_GET_NUMBER_OWNER_LINE) << "source" << false << 0 << "-1";
        QTest::newRow("owner line unknown") << int(CORE_GET_NUMBER_OWNER_LINE) << "unknown" << false << 0 << "-1";
        QTest::newRow("by system number number 1")
            << int(CORE_GET_DPA_BY_SYSTEM_NUMBER) << "number1" << false << 0 << "view";
        QTest::newRow("by system number number 99")
            << int(CORE_GET_DPA_BY_SYSTEM_NUMBER) << "number99" << false << 0 << "null";
        QTest::newRow("by system number null out")
            << int(CORE_GET_DPA_BY_SYSTEM_NUMBER) << "number1" << true << 0 << "untouched";
        QTest::newRow("line number view line") << int(CORE_GET_NUMBER_DPA) << "viewline" << false << 0 << "1";
        QTest::newRow("line number foreign line") << int(CORE_GET_NUMBER_DPA) << "foreignline" << false << 0 << "-1";
        QTest::newRow("line number null line") << int(CORE_GET_NUMBER_DPA) << "null" << false << 0 << "-1";
        QTest::newRow("instrument unknown")
            << int(CORE_GET_NAME_INSTRUMENT_DPA) << "unknown" << false << 1 << "untouched";
        QTest::newRow("instrument null out") << int(CORE_GET_NAME_INSTRUMENT_DPA) << "view" << true << 1 << "untouched";
        QTest::newRow("view type source") << int(CORE_CHANGE_VIEW_TYPE) << "source" << false << 1 << "untouched";
        QTest::newRow("view type standalone") << int(CORE_CHANGE_VIEW_TYPE) << "ind" << false << 1 << "untouched";
        QTest::newRow("view type unknown") << int(CORE_CHANGE_VIEW_TYPE) << "unknown" << false << 1 << "untouched";
        QTest::newRow("view type null record") << int(CORE_CHANGE_VIEW_TYPE) << "view" << true << 1 << "untouched";
        QTest::newRow("ex name unknown") << int(CORE_GET_EX_NAME_DPA) << "unknown" << false << 1 << "untouched";
        QTest::newRow("connect unknown") << int(CORE_CHANGE_CONNECT) << "unknown" << false << -1 << "untouched";
        QTest::newRow("full path null record") << int(CORE_GET_FULL_PATH_DPA) << "ind" << true << -1 << "untouched";
        QTest::newRow("owner names unknown")
            << int(CORE_GET_INTERFACE_NAME_DPA) << "unknown" << false << 1 << "untouched";
        QTest::newRow("owner names null record")
            << int(CORE_GET_INTERFACE_NAME_DPA) << "view" << true << 1 << "untouched";
        QTest::newRow("link count unknown") << int(CORE_GET_COUNT_LINKS) << "unknown" << false << 1 << "untouched";
        QTest::newRow("create null record") << int(CORE_CREATE_DPA) << "null" << true << 1 << "untouched";
        QTest::newRow("loading null record") << int(CORE_SYSTEM_IS_LOADING) << "null" << true << 1 << "untouched";
        QTest::newRow("register item null record") << int(CORE_CREATE_DPA_ITEM) << "null" << true << 1 << "untouched";
        QTest::newRow("copy objects null record") << int(CORE_ST_COPY_OBJECT) << "null" << true << 1 << "untouched";
        QTest::newRow("paste objects unknown array")
            << int(CORE_ST_PASTE_OBJECT) << "copyunknown" << true << 1 << "untouched";
    }
    void queries()
    {
        QFETCH(int, message);
        QFETCH(QString, target);
        QFETCH(bool, nullOut);
        QFETCH(int, result);
        QFETCH(QString, out);
        void* view = createView();
        void* source = sourceOf(view);
        void* ind = createIndicatorOn(view);
        int unknown = 0;
        // A line that names the view but lies at an address of its own. The core must answer -1
        // for it, so naming a known array is not enough to count as one of its lines.
        fxDataPointArray foreign;
        std::memset(&foreign, 0, sizeof(foreign));
        foreign.dpa = view;
        coreCopyObject copy = {&unknown, nullptr, nullptr, 0};
        const QMap<QString, intptr_t> targets{{"view", P(view)},
                                              {"source", P(source)},
                                              {"ind", P(ind)},
                                              {"unknown", P(&unknown)},
                                              {"null", 0},
                                              {"number1", 1},
                                              {"number99", 99},
                                              {"viewline", P(line(view))},
                                              {"foreignline", P(&foreign)},
                                              {"copyunknown", P(&copy)}};
        QVERIFY(targets.contains(target));
        // One buffer serves as the answer record for every message, so it has to be large enough
        // for the biggest one and aligned for pointers. The fill pattern makes any write to its
        // start visible.
        alignas(8) unsigned char buffer[2048];
        std::memset(buffer, 0x5A, sizeof(buffer));
        g_events.clear();
        // Calls the core directly because the target can also be a plain number: number1 and
        // number99 are system numbers and not addresses.
        QCOMPARE(m_core->SendMessage(m_core.get(), message, targets.value(target), nullOut ? 0 : P(buffer)), result);
        int32_t word;
        std::memcpy(&word, buffer, sizeof(word));
        void* pointer;
        std::memcpy(&pointer, buffer, sizeof(pointer));
        if (out == "untouched") {
            // Looks at the first four bytes only, which are enough to see whether an answer was
            // written at the start of the buffer.
            QCOMPARE(word, int32_t(0x5A5A5A5A));
        } else if (out == "candle") {
            QCOMPARE(pointer, m_candle);
        } else if (out == "indicators") {
            QCOMPARE(pointer, m_indicators);
        } else if (out == "view" || out == "source") {
            QCOMPARE(pointer, out == "view" ? view : source);
        } else if (out == "null") {
            QCOMPARE(pointer, nullptr);
        } else {
            QCOMPARE(word, out.toInt());
        }
        // A refused change of the view type must not reach the owner or any subscriber, so nothing
        // at all may have been recorded.
        if (message == CORE_CHANGE_VIEW_TYPE)
            QVERIFY(g_events.isEmpty());
    }

    void copyRecordReachesTheOwnerWhole_data()
    {
        QTest::addColumn<int>("message");
        QTest::newRow("copy") << int(CORE_ST_COPY_OBJECT);
        QTest::newRow("paste") << int(CORE_ST_PASTE_OBJECT);
    }
    // Sends the record once for copy and once for paste and checks that document and node arrive
    // unchanged.
    void copyRecordReachesTheOwnerWhole()
    {
        QFETCH(int, message);
        void* view = createView();
        int document = 0, node = 0;
        coreCopyObject copy = {view, &document, &node, 7};
        g_events.clear();
        QCOMPARE(send(message, &copy), 0);
        // The sender's record is not changed; the owner gets its object in place of the array.
        QCOMPARE(copy.dpa, view);
        int seen = 0;
        for (const Event& e : g_events)
            if (e.message == message) {
                ++seen;
                // The test does not know the address of the provider's object, so it can only
                // check that it is neither null nor the array handle.
                QVERIFY(e.a != 0 && e.a != P(view));
                QCOMPARE(e.b, P(&document));
                QCOMPARE(e.c, P(&node));
            }
        QCOMPARE(seen, 1);
    }

    void outputLineByPosition_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("found");
        QTest::newRow("position 0") << 0 << 2 << 0;
        QTest::newRow("first") << 1 << 2 << 1;
        QTest::newRow("last") << 2 << 2 << 2;
        QTest::newRow("beyond") << 3 << 2 << 0;
    }
    void outputLineByPosition()
    {
        QFETCH(int, position);
        QFETCH(int, lines);
        QFETCH(int, found);
        // Set before the array is created, because the provider's lines are read from the new
        // array right afterwards.
        sendTo(m_indicators, FIXTURE_SET_LINES, lines);
        void* ind = create(m_indicators, instrument("BANDS", 'D', 1));
        int32_t n = 0;
        send(CORE_GET_COUNT_OUT_DPA, ind, &n);
        QCOMPARE(n, lines);
        fxDataPointArray* all[4] = {};
        coreListCreateData list = {4, all};
        send(CORE_GET_OUT_DPA_DATA, ind, &list);
        // The count still says 4 although only two lines were written: it is the room offered and
        // not the number found. The end of the lines is seen from the first null entry.
        QCOMPARE(list.count, 4);
        QVERIFY(all[0] && all[1] && !all[2]);
        fxDataPointArray* got = reinterpret_cast<fxDataPointArray*>(0x1);
        coreOutDpaLine request = {position, &got};
        QCOMPARE(send(CORE_GET_OUT_DPA_LINE, ind, &request), 0);
        // The core writes the position back as well. For position 3 of two lines it becomes 0 and
        // the line null, while for position 2 both stay valid and the line leads back to number 2.
        QCOMPARE(request.position, found);
        QCOMPARE(got, found ? all[found - 1] : nullptr);
        if (found) {
            int32_t number = 0;
            send(CORE_GET_NUMBER_DPA, got, &number);
            QCOMPARE(number, found);
        }
    }

    // The path lists the arrays an array rests on, nearest first. For outer on inner on view it is
    // inner and then view, without outer itself and without the source, and a smaller capacity
    // cuts it off at the far end.
    void dependencyPath_data()
    {
        QTest::addColumn<int>("capacity");
        QTest::addColumn<QStringList>("path");
        QTest::newRow("capacity 1") << 1 << QStringList({"inner"});
        QTest::newRow("capacity 10") << 10 << QStringList({"inner", "view"});
        QTest::newRow("capacity 0") << 0 << QStringList();
    }
    void dependencyPath()
    {
        QFETCH(int, capacity);
        QFETCH(QStringList, path);
        void* view = createView();
        void* inner = createIndicatorOn(view);
        void* outer = createIndicatorOn(inner);
        QCOMPARE(line(outer)->coord.depth, 3);
        QCOMPARE(line(outer)->coord.root, view);
        const QMap<void*, QString> names{{view, "view"}, {inner, "inner"}, {outer, "outer"}};
        void* handles[10] = {};
        coreDpaPath record = {handles, capacity};
        // The call returns -1 even when it has filled the list, just as it does for a null record,
        // so the outcome has to be read from count, which goes in as the capacity and comes back
        // as the number of entries.
        QCOMPARE(send(CORE_GET_FULL_PATH_DPA, outer, &record), -1);
        QStringList listed;
        for (int i = 0; i < record.count; ++i)
            listed << names.value(handles[i], "?");
        QCOMPARE(listed, path);
    }

    void ownerInterfaceNames_data()
    {
        QTest::addColumn<int>("capacity");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("count");
        QTest::newRow("capacity 0") << 0 << 1 << 0;
        QTest::newRow("capacity 2") << 2 << 0 << 1;
    }
    // The word field goes in as the room for handles and comes back as their number. With no room
    // the call returns 1 and writes no handle, but the type, owner and name texts are filled in
    // all the same.
    void ownerInterfaceNames()
    {
        QFETCH(int, capacity);
        QFETCH(int, result);
        QFETCH(int, count);
        void* view = createView();
        coreNameInterface record;
        std::memset(&record, 0, sizeof(record));
        void* handles[2] = {};
        record.word = capacity;
        record.pointer = handles;
        QCOMPARE(send(CORE_GET_INTERFACE_NAME_DPA, view, &record), result);
        QCOMPARE(QByteArray(record.type), QByteArray("CANDLE"));
        QCOMPARE(QByteArray(record.owner), QByteArray("TOLMAR"));
        QCOMPARE(QByteArray(record.name), QByteArray("CANDLE"));
        QCOMPARE(int(record.word), count);
        QCOMPARE(handles[0], count ? m_candle : nullptr);

        coreNameDpa name;
        std::memset(&name, 0, sizeof(name));
        QCOMPARE(send(CORE_GET_NAME_DPA, view, &name), 0);
        QCOMPARE(name.owner.handle, m_candle);
        QCOMPARE(QByteArray(name.type), QByteArray("CANDLE"));
        QCOMPARE(QByteArray(name.instrument.symbol), QByteArray("EURUSD"));
        QCOMPARE(name.systemNumber, 1);
        QCOMPARE(name.notView, 0);
    }

    void lineOfAReleasedArray()
    {
        void* view = createView();
        // Taken while the array still exists, since its own line must not be read after the
        // release. The copy still names the freed array, and the core has to answer -1 for it.
        fxDataPointArray copy = *line(view);
        subscribe(view, m_subA, 0);
        unsubscribe(view, m_subA, 0);
        QVERIFY(!registered(view));
        int32_t number = 0;
        send(CORE_GET_NUMBER_DPA, &copy, &number);
        QCOMPARE(number, -1);
    }

    void sourceLinesOfUnknownOrCyclicArraysAreRefused()
    {
        void* a = create(m_indicators, instrument("A", 'D', 1));
        void* b = createIndicatorOn(a);
        // a on b would close a cycle; a line naming a freed array is ignored too
        fxDataPointArray stale;
        std::memset(&stale, 0, sizeof(stale));
        int gone = 0;
        stale.dpa = &gone;
        fxDataPointArray* lines[2] = {line(b), &stale};
        coreListCreateData list = {2, lines};
        // The call returns 0 although both lines are refused, so the return value proves nothing.
        // The owner line of -1 read next shows that the array still has no input.
        QCOMPARE(send(CORE_ADD_SOURCE_DPA, a, &list), 0);
        int32_t position = 0;
        send(CORE_GET_NUMBER_OWNER_LINE, a, &position);
        QCOMPARE(position, -1);
        g_events.clear();
        coreUpdateDpa payload = {0, nullptr};
        // With b resting on a, an update of a must calculate b once and come to an end. Had the
        // link back been accepted, a would depend on b in turn and be calculated as well.
        send(CORE_UPDATE_DPA, a, &payload);
        QCOMPARE(count("FXINDICATORS", FIXTURE_CALC, P(b)), 1);
        QCOMPARE(count("FXINDICATORS", FIXTURE_CALC, P(a)), 0);
    }

    // The owner hears the change itself, while subscribers hear it as an ordinary update of kind
    // 2, which stands in the second argument of the event.
    void viewTypeChangeReachesOwnerAndSubscribers()
    {
        void* view = createView();
        subscribe(view, m_subA, 0);
        g_events.clear();
        int32_t record = 3;
        QCOMPARE(send(CORE_CHANGE_VIEW_TYPE, view, &record), 0);
        QCOMPARE(count("CANDLE", CORE_CHANGE_VIEW_TYPE, P(view)), 1);
        bool kindTwo = false;
        for (const Event& e : g_events)
            if (e.who == "SubA" && e.message == CORE_UPDATE_DPA && e.a == P(view))
                kindTwo = e.b == 2;
        QVERIFY(kindTwo);
    }

    // Sent without an array, the message goes to the owner of each one, source, view and indicator
    // alike, once per array.
    void reinitConnectionReachesEveryArray()
    {
        void* view = createView();
        void* source = sourceOf(view);
        void* ind = createIndicatorOn(view);
        g_events.clear();
        QCOMPARE(send(CORE_REINIT_CONNECTION, nullptr), 0);
        QCOMPARE(count("CANDLE", CORE_REINIT_CONNECTION, P(source)), 1);
        QCOMPARE(count("CANDLE", CORE_REINIT_CONNECTION, P(view)), 1);
        QCOMPARE(count("FXINDICATORS", CORE_REINIT_CONNECTION, P(ind)), 1);
    }

    void copySettingsOnlyBetweenArraysOfOneProvider()
    {
        void* v1 = createView();
        void* v2 = createView("GBPUSD");
        void* ind = createIndicatorOn(v1);
        g_events.clear();
        // The view and the indicator have different providers. The call still returns 0, so only
        // the empty event list shows that nothing was copied.
        coreCopyDpa different = {v1, ind};
        QCOMPARE(send(CORE_COPY_DPA, &different), 0);
        QVERIFY(g_events.isEmpty());
        coreCopyDpa same = {v1, v2};
        QCOMPARE(send(CORE_COPY_DPA, &same), 0);
        QCOMPARE(count("CANDLE", CORE_COPY_DPA), 1);
    }

    // The limits of the views are combined one after the other, and the rows depend on that order.
    // Two of kind 0 widen the range: 100 to 200 and 50 to 300 give 50 to 300. The kind 3 rows
    // check what each side adds when one of them has that kind.
    void limitsOfTheViewsAreMerged_data()
    {
        QTest::addColumn<QList<int>>("a");
        QTest::addColumn<QList<int>>("b");
        QTest::addColumn<QList<int>>("merged");
        // {kind, first, second, flag}
        QTest::newRow("0 and 0 widen") << QList<int>{0, 100, 200, 0} << QList<int>{0, 50, 300, 0}
                                       << QList<int>{0, 50, 300, 0};
        // Kind 3 gives way to kind 0, but the limits of the first view stay: 100 to 200 is kept
        // and 50 to 300 is not merged in.
        QTest::newRow("3 then 0") << QList<int>{3, 100, 200, 0} << QList<int>{0, 50, 300, 0}
                                  << QList<int>{0, 100, 200, 0};
        // Kind 1 wins over 0 and brings only its first limit: 100 becomes 50, while the second
        // limit stays at 200 and does not become 300.
        QTest::newRow("0 then 1") << QList<int>{0, 100, 200, 0} << QList<int>{1, 50, 300, 0}
                                  << QList<int>{1, 50, 200, 0};
        // After kind 3 both limits come from the kind 1 view, so 50 to 300 replaces 100 to 200.
        // The flag of the first view is kept although the second one has none.
        QTest::newRow("3 then 1 with flag")
            << QList<int>{3, 100, 200, 1} << QList<int>{1, 50, 300, 0} << QList<int>{1, 50, 300, 1};
        // Kind 2 takes over the kind alone; the limits 100 to 200 of the view before it stay.
        QTest::newRow("then 2") << QList<int>{1, 100, 200, 0} << QList<int>{2, 50, 300, 0}
                                << QList<int>{2, 100, 200, 0};
        // Kind 4 brings its limits 70 and 300 and also sets the flag, which neither of the two
        // views had.
        QTest::newRow("3 then 4") << QList<int>{3, 0, 200, 0} << QList<int>{4, 70, 300, 0} << QList<int>{4, 70, 300, 1};
        // A later view of kind 3 changes neither the kind nor the limits, so 5 and 900 are
        // ignored, but its flag is still taken over.
        QTest::newRow("then 3 keeps") << QList<int>{0, 100, 200, 0} << QList<int>{3, 5, 900, 1}
                                      << QList<int>{0, 100, 200, 1};
    }
    void limitsOfTheViewsAreMerged()
    {
        QFETCH(QList<int>, a);
        QFETCH(QList<int>, b);
        QFETCH(QList<int>, merged);
        void* v1 = createView();
        void* v2 = createView();
        void* source = sourceOf(v1);
        QCOMPARE(sourceOf(v2), source);
        setLimits(v1, a);
        setLimits(v2, b);
        g_events.clear();
        // Sent to one view only, yet the limits of both are merged, and the result goes once to
        // the owner of the source they share.
        QCOMPARE(send(CORE_CHANGE_LIMIT_DATE, v1), 0);
        QCOMPARE(count("CANDLE", CORE_CHANGE_LIMIT_DATE, P(source)), 1);
        QCOMPARE(limitsSent(CORE_CHANGE_LIMIT_DATE, source), merged);
    }

    // While a workspace is loading, the unique number stands for an array: asking for 7 twice
    // gives the same array and creates nothing new. Its system number is the unique number plus
    // one, so 7 gives 8. After loading, the same number no longer finds the old array.
    void workspaceLoadingNumbers()
    {
        coreStateLoading loading = {1, 0};
        QCOMPARE(send(CORE_SYSTEM_IS_LOADING, &loading), 0);
        QVERIFY(m_core->WorkspaceLoading());
        void* first = create(m_candle, instrument("EURUSD", 'D', 1), 7);
        const int made = count("CANDLE", CORE_CREATE_INDICATOR);
        void* again = create(m_candle, instrument("EURUSD", 'D', 1), 7);
        QCOMPARE(again, first);
        QCOMPARE(count("CANDLE", CORE_CREATE_INDICATOR), made);
        QCOMPARE(systemNumber(first), 8);
        void* unnumbered = create(m_indicators, instrument("MA", 'D', 1));
        // An array without a unique number holds -13 until loading ends, and then gets the next
        // free number. The highest in use is 8, so it becomes 9, and the array created after that
        // gets 10.
        QCOMPARE(systemNumber(unnumbered), -13);
        // No limit requests while loading.
        QCOMPARE(count("CANDLE", CORE_CHANGE_LIMIT_DATE), 0);

        g_events.clear();
        coreStateLoading done = {0, 0};
        QCOMPARE(send(CORE_SYSTEM_IS_LOADING, &done), 0);
        QVERIFY(!m_core->WorkspaceLoading());
        QCOMPARE(systemNumber(unnumbered), 9);
        // every array without inputs asked its owner for limits
        int limitRequests = 0;
        for (const Event& e : g_events)
            if (e.message == CORE_CHANGE_LIMIT_DATE)
                ++limitRequests;
        QCOMPARE(limitRequests, 2); // the source and the standalone array

        void* later = create(m_candle, instrument("EURUSD", 'D', 1), 7);
        QVERIFY(later && later != first);
        QCOMPARE(systemNumber(later), 10);
    }

    // The provider's mode decides what is built. Mode 2 gives a view of kind 1 together with a
    // source, so two creations are heard. Modes 0 and 3 give a standalone array of kind 2 and no
    // source, so just one is.
    void standaloneArrayForOtherModeAnswers_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("kind");
        QTest::newRow("0") << 0 << 2;
        QTest::newRow("2") << 2 << 1;
        QTest::newRow("3") << 3 << 2;
    }
    void standaloneArrayForOtherModeAnswers()
    {
        QFETCH(int, mode);
        QFETCH(int, kind);
        sendTo(m_candle, FIXTURE_SET_MODE, mode);
        void* dpa = createView();
        QVERIFY(dpa);
        QCOMPARE(count("CANDLE", CORE_CREATE_INDICATOR), kind == 2 ? 1 : 2);
        QCOMPARE(count("CANDLE", CORE_CREATE_INDICATOR, P(dpa)), 1);
        for (const Event& e : g_events)
            if (e.message == CORE_CREATE_INDICATOR && e.a == P(dpa))
                QCOMPARE(int(e.b), kind);
    }

    // A provider that refuses must leave no array and no object behind, and the core must note the
    // failure in its log. Once the modules are stopped, the provider is not even asked.
    void refusedAndStoppedCreations()
    {
        sendTo(m_candle, FIXTURE_SET_REFUSE, 1);
        QCOMPARE(createView(), nullptr);
        int32_t objects = 0;
        sendTo(m_candle, FIXTURE_COUNT_OBJECTS, P(&objects));
        QCOMPARE(objects, 0);
        // The path is relative and leads into the private working folder that m_dir sets up for
        // the run.
        QFile log("temp/core.log");
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("Core Error create DPA"));

        sendTo(m_candle, FIXTURE_SET_REFUSE, 0);
        m_core->StopModules();
        g_events.clear();
        coreDemandsIndicator d;
        std::memset(&d, 0, sizeof(d));
        d.provider = m_candle;
        d.instrument = instrument("EURUSD", 'D', 1);
        QCOMPARE(m_core->HandleMessage(CORE_CREATE_DPA, P(&d), 0), 0);
        QCOMPARE(d.dpa, nullptr);
        QVERIFY(g_events.isEmpty());
    }

    // The provider hears two creations, one for the source and one for the view, and the view
    // still offers a single line that names the view itself. After the release pass both objects
    // must have been deleted.
    void newsProviderGivesOneLinePerContainer()
    {
        void* news = create(m_news, instrument("NEWS", 'D', 1));
        QVERIFY(news);
        QCOMPARE(count("NEWS", CORE_CREATE_INDICATOR), 2);
        int32_t lines = 0;
        send(CORE_GET_COUNT_OUT_DPA, news, &lines);
        QCOMPARE(lines, 1);
        QCOMPARE(line(news)->dpa, news);
        subscribe(news, m_subA, 0);
        unsubscribe(news, m_subA, 0);
        send(CORE_RELEASE_DPA, nullptr);
        QCOMPARE(count("NEWS", CORE_DELETE_INDICATOR), 2);
    }

    // Registers an array for an object the caller already has, so the provider is not asked to
    // create one. Such an array has the system number -1 and is marked as not being a view.
    void directRegistration()
    {
        int object = 0;
        coreCreateDpaItem record;
        std::memset(&record, 0, sizeof(record));
        record.provider = m_indicators;
        record.create.instrument = instrument("DEAL", 'W', 1);
        record.dpa = reinterpret_cast<void*>(0x1);
        // Without an object the call still returns 0 but has to replace the marker with null. A
        // caller must therefore look at the array field and not at the return value.
        QCOMPARE(send(CORE_CREATE_DPA_ITEM, &record), 0);
        QCOMPARE(record.dpa, nullptr);
        record.create.object = &object;
        QCOMPARE(send(CORE_CREATE_DPA_ITEM, &record), 0);
        QVERIFY(record.dpa);
        QCOMPARE(systemNumber(record.dpa), -1);
        QCOMPARE(count("FXINDICATORS", CORE_CREATE_INDICATOR), 0);
        coreNameDpa name;
        send(CORE_GET_NAME_DPA, record.dpa, &name);
        QCOMPARE(name.notView, 1);
        QCOMPARE(name.owner.object, static_cast<void*>(&object));
        // Not one of the provider's own objects: release before the core goes.
        subscribe(record.dpa, m_subA, 0);
        QVERIFY(registered(record.dpa));
    }
};

// Supplies main() with the application object and runs every private slot as a test. The moc file
// has to be included below because the Q_OBJECT class is declared in a source file; without it the
// meta-object code would be missing at link time.
QTEST_MAIN(TestDpaRegistry)
#include "tst_dparegistry.moc"
