// Line studies of data-point arrays and the saving of arrays, driven through
// the real core with the registry's provider and subscriber fixtures and a
// drawing-tools fixture module.
#include "modkit/testing/testenvironment.h"
#include "core/testing/xercesscope.h"
#include "core/app/core.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/dparecords.h"
#include "lsfixture.h"
#include "modkit/text/unicodestring.h"
#include "modkit/settings/xmlworkdata.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "core/testing/fixturehost.h"

#include "core/tests/dpa/registry/fixtures/dpatestevents.h"


#include <cstring>
#include <memory>

// Each test runs on a core of its own: init() starts the fixture modules and looks up their
// handles, cleanup() drops the core. The helpers below wrap core messages, and the tests judge the
// outcome by the answers, by the counts read back and by the events that the fixtures leave in
// g_events. Many refused requests answer 0 just like accepted ones, so an answer alone often
// proves little.
class TestLineStudies : public QObject, public fxtest::CoreDriver
{
    Q_OBJECT

    fxtest::XercesScope m_xerces; // first in, last out: every document lives inside it

    fxtest::TestEnvironment m_dir; // private HOME and working folder for the whole run
    // These handles belong to the current core. init() looks them up again for each test, and they
    // mean nothing once the core is reset.
    void* m_candle = nullptr;
    void* m_indicators = nullptr;
    void* m_tools = nullptr;
    void* m_subA = nullptr;
    void* m_subB = nullptr;
    // Just the addresses are used: they tell the subscriptions of one module apart, and some tests
    // pass them as handles or tools that the core does not know.
    int m_objects[4] = {};
    // The cleared request leaves uniqueNumber and the other fields at 0. The caller gets null if
    // the core fills in no array. Nothing is subscribed here, which is why view() and
    // indicatorOn() do that next.
    void* create(void* provider, const coreNameInstrument& name)
    {
        coreDemandsIndicator d;
        std::memset(&d, 0, sizeof(d));
        d.provider = provider;
        d.instrument = name;
        send(CORE_CREATE_DPA, &d);
        return d.dpa;
    }
    // A view of the quote-like provider with the given number of lines,
    // kept alive by a subscriber.
    void* view(int lines = 2, const char* symbol = "EURUSD", char letter = 'D', int32_t count = 1)
    {
        // The number of lines is a setting of the provider rather than part of the request, so it
        // has to be set before the array is created.
        sendTo(m_candle, FIXTURE_SET_LINES, lines);
        void* dpa = create(m_candle, instrument(symbol, letter, count));
        // Back to one line, so that a later creation by this provider does not inherit the larger
        // number.
        sendTo(m_candle, FIXTURE_SET_LINES, 1);
        // Object 3 is the subscription that the helpers use for views and indicators. A test that
        // wants the array to go must take back this same pair.
        subscribe(dpa, m_subA, 3);
        return dpa;
    }
    // Makes an indicator array whose single source is the first output line of the given array.
    // Chains are built by passing the result in again as the next source.
    void* indicatorOn(void* source, const char* name = "MA")
    {
        void* dpa = create(m_indicators, instrument(name, 'D', 1));
        fxDataPointArray* lines[1] = {line(source)};
        coreListCreateData list = {1, lines};
        send(CORE_ADD_SOURCE_DPA, dpa, &list);
        subscribe(dpa, m_subA, 3);
        return dpa;
    }
    // Positions count from 1. The core writes through the address in the request, and the null
    // preset is what the caller sees if no line is found.
    fxDataPointArray* line(void* dpa, int32_t position = 1)
    {
        fxDataPointArray* out = nullptr;
        coreOutDpaLine request = {position, &out};
        send(CORE_GET_OUT_DPA_LINE, dpa, &request);
        return out;
    }
    void subscribe(void* dpa, void* handle, int object)
    {
        const CORE_OBJECT_SYSTEM w = {handle, &m_objects[object]};
        send(CORE_SUBSCRIBE_DPA, dpa, &w);
    }
    void unsubscribe(void* dpa, void* handle, int object)
    {
        const CORE_OBJECT_SYSTEM w = {handle, &m_objects[object]};
        send(CORE_UNSUBSCRIBE_DPA, dpa, &w);
    }
    // The name must fit the field of the request together with its terminator. The result stays
    // null if the module makes no tool.
    void* makeTool(const char* name)
    {
        lsCreateObject request;
        std::memset(&request, 0, sizeof(request));
        std::strcpy(request.name, name);
        sendTo(m_tools, LS_CREATE_OBJECT, P(&request));
        return request.tool;
    }
    // A tool is known to the core by the pair of module handle and object. The answer is 0 for
    // refused bindings as well, so tests confirm a binding through countLs(), listLs() or the
    // events.
    int bind(void* dpa, fxDataPointArray* onLine, void* tool)
    {
        coreLsBinding binding;
        binding.line = onLine;
        binding.tool.handle = m_tools;
        binding.tool.object = tool;
        return send(CORE_ADD_LS, dpa, &binding);
    }
    int32_t countLs(void* dpa, fxDataPointArray* onLine)
    {
        coreLsListForDpa record;
        std::memset(&record, 0, sizeof(record));
        record.line = onLine;
        // The preset 77 would show up in the result if the core did not write a count, where a
        // preset 0 could pass for a real answer.
        record.count = 77;
        send(CORE_GET_COUNT_LS, dpa, &record);
        return record.count;
    }
    // The count field works both ways: it carries the capacity in and the number of entries out.
    // With a null line it carries a line position instead. The local array holds 8 entries, so the
    // capacity must not exceed 8.
    QVector<void*> listLs(void* dpa, fxDataPointArray* onLine, int32_t capacity)
    {
        CORE_OBJECT_SYSTEM tools[8];
        std::memset(tools, 0, sizeof(tools));
        coreLsListForDpa record;
        std::memset(&record, 0, sizeof(record));
        record.line = onLine;
        record.count = capacity;
        record.tools = tools;
        send(CORE_GET_LIST_LS, dpa, &record);
        QVector<void*> out;
        for (int32_t i = 0; i < record.count && i < 8; ++i) {
            // An entry that does not name the drawing tools' module becomes a null in the result,
            // so a count larger than the entries really filled makes the comparison fail.
            if (tools[i].handle != m_tools)
                out << nullptr;
            else
                out << tools[i].object;
        }
        return out;
    }
    int liveTools()
    {
        // The -1 remains if the fixture does not answer, and no expected count matches it.
        int32_t n = -1;
        sendTo(m_tools, FIXTURE_LS_COUNT, P(&n));
        return n;
    }
    int32_t level(void* tool)
    {
        int32_t value = -2;
        sendTo(m_tools, FIXTURE_LS_GET_LEVEL, P(tool), P(&value));
        return value;
    }
    QVector<Event> events(const char* who, int message) const
    {
        QVector<Event> out;
        for (const Event& e : g_events)
            if (e.who == who && e.message == message)
                out << e;
        return out;
    }
    // "calc", "del" entries of the drawing tools, in order, by tool names.
    QStringList toolTrace(const QMap<intptr_t, QString>& names) const
    {
        // Names are looked up by tool address. A tool that the caller did not list appears as "?",
        // so an unexpected call spoils the comparison instead of vanishing.
        QStringList out;
        for (const Event& e : g_events) {
            if (e.who != "LS")
                continue;
            if (e.message == FIXTURE_CALC)
                out << "calc " + names.value(e.a, "?");
            else if (e.message == LS_DELETE_OBJECT)
                out << "del " + names.value(e.a, "?");
        }
        return out;
    }

    // Tests that build a document pass true for noRead; those that read back a saved file pass
    // false.
    void* openDocument(const QString& path, bool noRead)
    {
        coreXmlFile file;
        std::memset(&file, 0, sizeof(file));
        // The path goes to the very start of the record as 16-bit units. No terminator is copied,
        // so it comes from the memset, and the path must be shorter than its field.
        std::memcpy(reinterpret_cast<char*>(&file), path.utf16(), size_t(path.size()) * 2);
        m_core->HandleMessage(CORE_OPEN_XML, P(&file), noRead ? 1 : 0);
        return file.document;
    }
    // The parent node stays null, which puts the node at the top of the document. On a document
    // read from disk the same call gives access to the saved node, which is how the load tests
    // reach their data.
    coreSzNode rootNode(void* document, const char* name)
    {
        coreSzCreateNode request;
        std::memset(&request, 0, sizeof(request));
        request.node.document = document;
        std::strcpy(request.name, name);
        m_core->HandleMessage(CORE_CREATE_NODE, P(&request), 0);
        coreSzNode node = {document, request.created};
        return node;
    }
    int closeDocument(void* document) { return m_core->HandleMessage(CORE_CLOSE_XML, P(document), 0); }
    // A file that cannot be opened gives empty text, so the checks on its content fail instead of
    // passing unnoticed.
    QByteArray fileText(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Runs one of the two chain-text messages on a buffer that already holds the prefix, and
    // returns the text found within the capacity. Capacity and prefix must both stay below the 300
    // units of the buffer.
    QString chainText(int message, void* dpa, int32_t capacity, const QString& prefix = QString(),
                      int* result = nullptr)
    {
        // Each unit starts as a marker value, so a write past the permitted end can be seen
        // afterwards. With capacity 8 and no prefix the scan starts at unit 8; with capacity 3 and
        // the prefix "ABCDEF" it starts at 7, behind the caller's own terminator.
        unsigned short buffer[300];
        for (unsigned short& unit : buffer)
            unit = 0xBEEF;
        std::memcpy(buffer, prefix.utf16(), size_t(prefix.size()) * 2);
        buffer[prefix.size()] = 0;
        coreDpaChainText record = {capacity, buffer};
        const int answer = send(message, dpa, &record);
        if (result)
            *result = answer;
        // Nothing beyond the capacity (or the caller's own text) is touched.
        for (int i = std::max(capacity, int(prefix.size()) + 1); i < 300; ++i)
            if (buffer[i] != 0xBEEF)
                return "<overrun>";
        return fromUnicodeField(buffer, capacity);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.IsValid());
    }

    // The order counts: the modules must be running before the broadcast can reach them and before
    // their interfaces can be found. The broadcast hands them recordEvent, and the log is emptied
    // last so that a test starts without entries from the start-up.
    void init()
    {
        m_core.reset(new CCore());
        QVERIFY(startFixtures(*m_core, {"fxfix_dpaprovider", "fxfix_dpasuba", "fxfix_dpasubb", "fxfix_lstools"}));
        m_core->BroadcastMessage(FIXTURE_RESET, P(reinterpret_cast<void*>(&recordEvent)), 0);
        m_candle = findInterface("CANDLE", "CANDLE");
        m_indicators = findInterface("FXINDICATORS", "FXINDICATORS");
        m_tools = findInterface("LINESTUDY", "DrawingTools");
        m_subA = findInterface("DPATEST", "SubA");
        m_subB = findInterface("DPATEST", "SubB");
        QVERIFY(m_candle && m_indicators && m_tools && m_subA && m_subB);
        g_events.clear();
    }

    void cleanup()
    {
        // The core goes first, because modules may still report while it shuts down; clearing
        // afterwards removes those entries too.
        m_core.reset();
        g_events.clear();
    }

    // Binds two tools to the first line and one to the second, then tries bindings that must be
    // refused, and reads counts and lists back in the various forms of the request.
    void bindCountAndList()
    {
        void* dpa = view(2);
        void* other = view(1, "GBPUSD");
        fxDataPointArray* first = line(dpa, 1);
        fxDataPointArray* second = line(dpa, 2);
        QVERIFY(first && second && first != second);
        void* t1 = makeTool("Trend");
        void* t2 = makeTool("Fibo");
        void* t3 = makeTool("Channel");

        QCOMPARE(bind(dpa, first, t1), 0);
        QCOMPARE(bind(dpa, first, t2), 0);
        QCOMPARE(bind(dpa, second, t3), 0);
        // The core asks the module for a calculation function once per accepted binding, so this
        // number tells how many bindings were taken.
        QCOMPARE(events("LS", LS_GET_CALC_FUNCTION).size(), 3);
        // The same tool again, a line of another array, a null line or record.
        QCOMPARE(bind(dpa, second, t1), 0);
        QCOMPARE(bind(dpa, line(other), makeTool("Stray")), 0);
        QCOMPARE(bind(dpa, nullptr, makeTool("Stray")), 0);
        QCOMPARE(send(CORE_ADD_LS, dpa, nullptr), 0);
        // Still 3: the four refused requests answered 0 but did not get as far as the module.
        QCOMPARE(events("LS", LS_GET_CALC_FUNCTION).size(), 3);

        QCOMPARE(countLs(dpa, first), 2);
        QCOMPARE(countLs(dpa, second), 1);
        QCOMPARE(countLs(dpa, nullptr), 2); // the first output line
        QCOMPARE(countLs(other, nullptr), 0);
        QCOMPARE(countLs(dpa, line(other)), 0);

        // Tools come back in the order they were bound, and a smaller capacity keeps the front of
        // that order.
        QCOMPARE(listLs(dpa, first, 8), (QVector<void*>{t1, t2}));
        QCOMPARE(listLs(dpa, first, 1), (QVector<void*>{t1}));
        QCOMPARE(listLs(dpa, first, 0), QVector<void*>{});
        QCOMPARE(listLs(dpa, first, -3), QVector<void*>{});
        // A null line: the word is the position of the line, counted from 0.
        QCOMPARE(listLs(dpa, nullptr, 1), (QVector<void*>{t3}));
        // Position 0 gives an empty list although the first line has two tools. Position 2 lies
        // past the last line, and the core must bring the count down to 0 there, or listLs() would
        // return null entries.
        QCOMPARE(listLs(dpa, nullptr, 0), QVector<void*>{});
        QCOMPARE(listLs(dpa, nullptr, 2), QVector<void*>{});
        coreLsListForDpa noArray;
        std::memset(&noArray, 0, sizeof(noArray));
        noArray.line = first;
        noArray.count = 4;
        QCOMPARE(send(CORE_GET_LIST_LS, dpa, &noArray), 0);
        // Without an array to fill, the request leaves the count as the caller set it.
        QCOMPARE(noArray.count, 4);
    }

    // Contrasts the two ways of unbinding. CORE_DEL_LS also has the module delete the tool, while
    // CORE_DEL_SAFE_LS merely releases it, so of three tools two are alive after the first and
    // still two after the second.
    void unbindAndSafeUnbind()
    {
        void* dpa = view(1);
        void* t1 = makeTool("Trend");
        void* t2 = makeTool("Fibo");
        void* t3 = makeTool("Channel");
        for (void* tool : {t1, t2, t3})
            bind(dpa, line(dpa), tool);
        const QMap<intptr_t, QString> names{{P(t1), "t1"}, {P(t2), "t2"}, {P(t3), "t3"}};

        QCOMPARE(send(CORE_DEL_LS, dpa, t1), 0);
        QCOMPARE(toolTrace(names), QStringList{"del t1"});
        QCOMPARE(liveTools(), 2);
        QCOMPARE(send(CORE_DEL_SAFE_LS, dpa, t2), 0);
        QCOMPARE(toolTrace(names), QStringList{"del t1"});
        QCOMPARE(liveTools(), 2); // the safe form keeps the tool
        QCOMPARE(listLs(dpa, line(dpa), 8), (QVector<void*>{t3}));
        // Unknown tools and repeated removals change nothing.
        QCOMPARE(send(CORE_DEL_LS, dpa, t1), 0);
        QCOMPARE(send(CORE_DEL_SAFE_LS, dpa, &m_objects[0]), 0);
        QCOMPARE(countLs(dpa, nullptr), 1);

        // The tool moved by the safe form binds again elsewhere.
        void* second = view(1, "USDJPY");
        QCOMPARE(bind(second, line(second), t2), 0);
        QCOMPARE(countLs(second, nullptr), 1);

        // An array that goes takes its tools with it.
        g_events.clear();
        // Takes back the one subscription that view() made. With its last subscriber gone the
        // array is freed and t3 is deleted, which leaves t2, now bound to the other array, as the
        // single live tool.
        unsubscribe(dpa, m_subA, 3);
        QCOMPARE(toolTrace(names), QStringList{"del t3"});
        QCOMPARE(liveTools(), 1);
        // Shuts the core down while t2 is still bound, so that path runs inside the test as well.
        // The reset in cleanup() then finds nothing left to drop.
        m_core.reset();
    }

    void calculationReachesTools()
    {
        void* dpa = view(2);
        void* t1 = makeTool("Trend");
        void* t2 = makeTool("Fibo");
        bind(dpa, line(dpa, 1), t1);
        // Set between the two bindings on purpose: the function is asked for at binding time, so
        // t1 already has its entry and t2 gets none.
        sendTo(m_tools, FIXTURE_LS_NO_CALC, 1);
        bind(dpa, line(dpa, 2), t2); // its module gives no entry: never called
        g_events.clear();
        send(CORE_CALC_DPA, dpa, V(4));
        const QVector<Event> calls = events("LS", FIXTURE_CALC);
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].a, P(t1));
        // The number sent with CORE_CALC_DPA reaches the tool unchanged.
        QCOMPARE(calls[0].b, intptr_t(4));
        g_events.clear();
        send(CORE_CHANGE_DPA, dpa, V(2));
        // CORE_CHANGE_DPA notifies the tools too, again just t1.
        QCOMPARE(events("LS", FIXTURE_CALC).size(), 1);
    }

    // A tool that unbinds itself or another tool from its calculation: the
    // walk neither frees under itself nor skips a tool that is still bound,
    // and the drawing tools hear of a deletion only once the walk is over.
    void removalDuringNotification_data()
    {
        // Actor and victim are indexes into the three tools, which are called in binding order.
        // The actor sends the message for the victim from inside its own calculation.
        QTest::addColumn<int>("message");
        QTest::addColumn<int>("actor");
        QTest::addColumn<int>("victim");
        QTest::addColumn<QStringList>("trace");
        QTest::newRow("delete itself") << int(CORE_DEL_LS) << 1 << 1
                                       << QStringList{"calc t0", "calc t1", "calc t2", "del t1"};
        // t2 is unbound before the walk gets to it, so it has no "calc" entry, and its "del" still
        // comes after the last calculation.
        QTest::newRow("delete a later one")
            << int(CORE_DEL_LS) << 0 << 2 << QStringList{"calc t0", "calc t1", "del t2"};
        QTest::newRow("delete an earlier one")
            << int(CORE_DEL_LS) << 2 << 0 << QStringList{"calc t0", "calc t1", "calc t2", "del t0"};
        // The safe form leaves no "del" entry; the rest of the walk goes on as usual.
        QTest::newRow("safe removal of itself")
            << int(CORE_DEL_SAFE_LS) << 0 << 0 << QStringList{"calc t0", "calc t1", "calc t2"};
        QTest::newRow("safe removal of a later one")
            << int(CORE_DEL_SAFE_LS) << 1 << 2 << QStringList{"calc t0", "calc t1"};
    }
    void removalDuringNotification()
    {
        QFETCH(int, message);
        QFETCH(int, actor);
        QFETCH(int, victim);
        QFETCH(QStringList, trace);
        void* dpa = view(1);
        void* tools[3];
        QMap<intptr_t, QString> names;
        for (int i = 0; i < 3; ++i) {
            tools[i] = makeTool("Trend");
            names[P(tools[i])] = QString("t%1").arg(i);
            bind(dpa, line(dpa), tools[i]);
        }
        // The fixture receives the address of this record, which stays in scope for both
        // notifications below.
        const FixtureLsAction action = {message, dpa, P(tools[victim])};
        sendTo(m_tools, FIXTURE_LS_ON_CALC, P(tools[actor]), P(&action));
        g_events.clear();
        send(CORE_CALC_DPA, dpa, V(1));
        QCOMPARE(toolTrace(names), trace);
        // One of three tools leaves in each row, so two stay bound. The number alive differs: two
        // after a deletion, three after a safe removal.
        QCOMPARE(countLs(dpa, nullptr), 2);
        QCOMPARE(liveTools(), message == CORE_DEL_LS ? 2 : 3);

        // The next notification reaches exactly the tools still bound.
        g_events.clear();
        send(CORE_CALC_DPA, dpa, V(1));
        QCOMPARE(events("LS", FIXTURE_CALC).size(), 2);
        for (const Event& e : events("LS", FIXTURE_CALC))
            QVERIFY(e.a != P(tools[victim]));
    }

    // A tool bound from inside a calculation counts as bound at once but is not called in the walk
    // that is under way: one call while the count is already 2, then two calls in the next walk.
    void bindingDuringNotification()
    {
        void* dpa = view(1);
        void* t0 = makeTool("Trend");
        void* late = makeTool("Late");
        bind(dpa, line(dpa), t0);
        static coreLsBinding binding;
        binding.line = line(dpa);
        binding.tool.handle = m_tools;
        binding.tool.object = late;
        const FixtureLsAction action = {CORE_ADD_LS, dpa, P(&binding)};
        sendTo(m_tools, FIXTURE_LS_ON_CALC, P(t0), P(&action));
        g_events.clear();
        send(CORE_CALC_DPA, dpa, V(1));
        QCOMPARE(events("LS", FIXTURE_CALC).size(), 1);
        QCOMPARE(countLs(dpa, nullptr), 2);
        g_events.clear();
        send(CORE_CALC_DPA, dpa, V(1));
        QCOMPARE(events("LS", FIXTURE_CALC).size(), 2);
    }

    void toolChangeReachesSubscribers()
    {
        void* dpa = view(1);
        // A second subscription for SubA, next to the one with object 3 that view() made.
        subscribe(dpa, m_subA, 0);
        subscribe(dpa, m_subB, 1);
        void* tool = makeTool("Trend");
        bind(dpa, line(dpa), tool);
        g_events.clear();
        sendTo(m_tools, FIXTURE_LS_CHANGED, P(tool), P(dpa));
        const QVector<Event> a = events("SubA", CORE_UPDATE_LS);
        const QVector<Event> b = events("SubB", CORE_UPDATE_LS);
        QCOMPARE(a.size(), 2); // SubA subscribes twice (objects 3 and 0)
        QCOMPARE(b.size(), 1);
        // Subscribers are told once per subscription, in the order they subscribed, with their own
        // object as the first value.
        QCOMPARE(a[0].a, P(&m_objects[3]));
        QCOMPARE(a[1].a, P(&m_objects[0]));
        QCOMPARE(b[0].a, P(&m_objects[1]));
        // This is the pointer that the subscribers were handed, read after the message has
        // returned, so the fixture's record has to outlive the call.
        const FixtureLsChange* change = reinterpret_cast<const FixtureLsChange*>(b[0].b);
        QVERIFY(change);
        QCOMPARE(change->tool, tool);
        // Both modules receive the same record.
        QCOMPARE(a[0].b, b[0].b);

        g_events.clear();
        // A null record or an array the core does not know reaches no subscriber.
        QCOMPARE(send(CORE_UPDATE_LS, dpa, nullptr), 0);
        QCOMPARE(send(CORE_UPDATE_LS, &m_objects[0], change), 0);
        QCOMPARE(events("SubA", CORE_UPDATE_LS).size() + events("SubB", CORE_UPDATE_LS).size(), 0);
    }

    // An array with two tools saved into a workspace node and loaded into a
    // new array: the tools are made again through LS_CREATE_OBJECT, in document order,
    // each loads its own state, and a second load request does nothing.
    void saveAndLoadThroughTheNodeService()
    {
        const QString path = m_dir.FilePath("workspace.vdd");
        QFile::remove(path);
        void* dpa = view(2);
        void* t1 = makeTool("Trend");
        void* t2 = makeTool("Fibo");
        // Different levels let the load check tell which saved state ended up in which tool.
        sendTo(m_tools, FIXTURE_LS_LEVEL, P(t1), 17);
        sendTo(m_tools, FIXTURE_LS_LEVEL, P(t2), 23);
        bind(dpa, line(dpa, 2), t1);
        bind(dpa, line(dpa, 1), t2);

        void* document = openDocument(path, true);
        QVERIFY(document);
        coreSzNode node = rootNode(document, "Workspace");
        QVERIFY(node.node);
        g_events.clear();
        QCOMPARE(send(CORE_SAVE_REQUEST, dpa, &node), 0);
        // Saving passes through the array's own provider and through both bound tools.
        QCOMPARE(events("CANDLE", CORE_SAVE_REQUEST).size(), 1);
        QCOMPARE(events("LS", CORE_SAVE_REQUEST).size(), 2);
        // Saving again replaces the list rather than adding to it.
        QCOMPARE(send(CORE_SAVE_REQUEST, dpa, &node), 0);
        QCOMPARE(closeDocument(document), 0);

        const QByteArray text = fileText(path);
        // Two saves were made, so a list that was added to would show 2 lists or 4 entries here.
        QCOMPARE(text.count("<ListLsForDPA"), 1);
        QCOMPARE(text.count("<LsForDataPointArray"), 2);
        QVERIFY(text.contains("FInterface=\"LINESTUDY\""));
        QVERIFY(text.contains("FProvider=\"TOLMAR\""));
        QVERIFY(text.contains("FName=\"DrawingTools\""));
        QVERIFY(text.contains("NameLs=\"Trend\""));
        QVERIFY(text.contains("NumDataForLs=\"2\""));
        QVERIFY(text.contains("Level=\"23\""));
        QVERIFY(text.indexOf("NameLs=\"Trend\"") < text.indexOf("NameLs=\"Fibo\""));

        // A different period from the saved array, I 5 instead of D 1, so the tools are loaded
        // into another array.
        void* again = view(2, "EURUSD", 'I', 5);
        document = openDocument(path, false);
        QVERIFY(document);
        node = rootNode(document, "Workspace");
        g_events.clear();
        QCOMPARE(send(CORE_LOAD_REQUEST, again, &node), 0);
        QCOMPARE(events("CANDLE", CORE_LOAD_REQUEST).size(), 1);
        const QVector<Event> made = events("LS", LS_CREATE_OBJECT);
        QCOMPARE(made.size(), 2);
        QCOMPARE(made[0].b, intptr_t(0)); // the request names no array
        const QVector<Event> loaded = events("LS", CORE_LOAD_REQUEST);
        QCOMPARE(loaded.size(), 2);
        // Each tool gets its state directly after being made: the first load goes to the first
        // tool created, with the level 17 saved for Trend.
        QCOMPARE(loaded[0].a, made[0].a);
        QCOMPARE(loaded[0].b, intptr_t(17));
        // The fixture reports a further value that must equal the level modulo 7, here 17 % 7 = 3.
        QCOMPARE(loaded[0].c, intptr_t(17 % 7));
        QCOMPARE(loaded[1].a, made[1].a);
        QCOMPARE(loaded[1].b, intptr_t(23));
        QCOMPARE(listLs(again, line(again, 2), 8), QVector<void*>{V(made[0].a)});
        QCOMPARE(listLs(again, line(again, 1), 8), QVector<void*>{V(made[1].a)});
        QCOMPARE(level(V(made[0].a)), 17);
        // Restored tools are asked for their calculation function just as newly bound ones are.
        QCOMPARE(events("LS", LS_GET_CALC_FUNCTION).size(), 2);

        g_events.clear();
        QCOMPARE(send(CORE_LOAD_REQUEST, again, &node), 0);
        // The repeated request is stopped before it reaches the provider or a tool, so the log
        // stays empty and nothing is bound twice.
        QVERIFY(g_events.isEmpty());
        QCOMPARE(countLs(again, line(again, 1)), 1);
        closeDocument(document);
    }

    // Saved entries that cannot be loaded are skipped; the others load.
    void loadSkipsBadEntries_data()
    {
        // The array has two lines, so just 1 and 2 are usable numbers. Rows with a bad number or
        // an unknown interface must be dropped before a tool is asked for, hence 0 creations.
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("interfaceName");
        QTest::addColumn<QString>("toolName");
        QTest::addColumn<int>("creations"); // LS_CREATE_OBJECT for the bad entry
        QTest::newRow("line 0") << "0"
                                << "DrawingTools"
                                << "Trend" << 0;
        QTest::newRow("beyond the lines") << "3"
                                          << "DrawingTools"
                                          << "Trend" << 0;
        QTest::newRow("negative") << "-1"
                                  << "DrawingTools"
                                  << "Trend" << 0;
        // This is 2 to the power 32 plus 1. Cut to 32 bits it would become 1, a valid line, so the
        // range has to be checked before the number is narrowed.
        QTest::newRow("huge") << "4294967297"
                              << "DrawingTools"
                              << "Trend" << 0;
        QTest::newRow("no number") << "x2"
                                   << "DrawingTools"
                                   << "Trend" << 0;
        QTest::newRow("unknown interface") << "1"
                                           << "NoSuchTools"
                                           << "Trend" << 0;
        // Number and interface are fine here, so the module is asked once and hands back no tool.
        QTest::newRow("tools refuse") << "1"
                                      << "DrawingTools"
                                      << "Refused" << 1;
    }
    void loadSkipsBadEntries()
    {
        QFETCH(QString, number);
        QFETCH(QString, interfaceName);
        QFETCH(QString, toolName);
        QFETCH(int, creations);
        void* document = openDocument(m_dir.FilePath("bad.vdd"), true);
        coreSzNode node = rootNode(document, "Workspace");
        {
            // The writers live in a block of their own and are gone before the load request reads
            // the same nodes from the open document.
            CXMLWorkData root(m_core.get(), document, node.node, &SendMessageCallback);
            std::unique_ptr<CXMLWorkData> list(root.createNode("ListLsForDPA", 0));
            QVERIFY(list);
            // The bad entry comes first and the good one second, so the test fails if loading
            // stops at the first problem.
            const QStringList rows[] = {{number, interfaceName, toolName}, {"2", "DrawingTools", "Good"}};
            for (const QStringList& row : rows) {
                std::unique_ptr<CXMLWorkData> entry(list->createNode("LsForDataPointArray", 1));
                entry->writeString("FInterface", QString("LINESTUDY"));
                entry->writeString("FProvider", QString("TOLMAR"));
                entry->writeString("FName", row[1]);
                entry->writeString("NameLs", row[2]);
                entry->writeString("NumDataForLs", row[0]);
                entry->writeParameters();
            }
        }
        void* dpa = view(2);
        g_events.clear();
        QCOMPARE(send(CORE_LOAD_REQUEST, dpa, &node), 0);
        // The good entry adds one creation to those expected for the bad one; just the good tool
        // is then told to load.
        QCOMPARE(events("LS", LS_CREATE_OBJECT).size(), creations + 1);
        QCOMPARE(events("LS", CORE_LOAD_REQUEST).size(), 1);
        QCOMPARE(countLs(dpa, line(dpa, 1)), 0);
        QCOMPARE(countLs(dpa, line(dpa, 2)), 1);
        QCOMPARE(liveTools(), 1);
        m_core->HandleMessage(CORE_CLOSE_XML, P(document), 0);
    }

    // A tool that throws from its load request neither makes the whole load fail nor loses its
    // place: the answer is 0 and the array has its one tool. The document stays open throughout,
    // so the load reads the nodes that the save has just written.
    void toolThatThrowsWhileLoadingStillBinds()
    {
        void* document = openDocument(m_dir.FilePath("throw.vdd"), true);
        coreSzNode node = rootNode(document, "Workspace");
        void* dpa = view(1);
        bind(dpa, line(dpa), makeTool("Trend"));
        send(CORE_SAVE_REQUEST, dpa, &node);
        void* again = view(1);
        sendTo(m_tools, FIXTURE_LS_THROW_LOAD, 1);
        QCOMPARE(send(CORE_LOAD_REQUEST, again, &node), 0);
        QCOMPARE(countLs(again, nullptr), 1);
        m_core->HandleMessage(CORE_CLOSE_XML, P(document), 0);
    }

    // The chain texts, appended to the caller's text and never beyond the
    // capacity the caller gives.
    void chainTexts_data()
    {
        QTest::addColumn<int>("message");
        QTest::addColumn<char>("letter");
        QTest::addColumn<int>("capacity");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("result");
        const QString minutes = "MA,EURUSD EURUSD I 5";
        // For D periods the text ends after the letter and a blank, since the count is not shown;
        // chainTexts() passes a count of 5 in both cases.
        const QString days = "MA,EURUSD EURUSD D ";
        for (int message : {int(CORE_SET_DPA_NAME), int(CORE_SET_NAME_DPA)}) {
            const QByteArray form = message == CORE_SET_DPA_NAME ? "first form, " : "second form, ";
            QTest::newRow(form + "minutes") << message << 'I' << 200 << "" << minutes << 0;
            QTest::newRow(form + "days") << message << 'D' << 200 << "" << days << 0;
            QTest::newRow(form + "appended") << message << 'I' << 200 << "A: "
                                             << "A: " + minutes << 0;
            // The capacity includes the terminator: the text has 20 characters, so 21 units are
            // just enough and the answer is 0.
            QTest::newRow(form + "exact room") << message << 'I' << minutes.size() + 1 << "" << minutes << 0;
            // Eight units leave room for 7 characters, "MA,EURU", and the terminator. The answer 1
            // reports the cut.
            QTest::newRow(form + "cut") << message << 'I' << 8 << "" << minutes.left(7) << 1;
            // The prefix uses up capacity as well: 3 units for "A: ", 2 for "MA" and 1 for the
            // terminator make 6.
            QTest::newRow(form + "cut after the prefix") << message << 'I' << 6 << "A: "
                                                         << "A: MA" << 1;
        }
    }
    void chainTexts()
    {
        QFETCH(int, message);
        QFETCH(char, letter);
        QFETCH(int, capacity);
        QFETCH(QString, prefix);
        QFETCH(QString, expected);
        QFETCH(int, result);
        void* priceView = view(1, "EURUSD", letter, 5);
        void* indicator = indicatorOn(priceView);
        // No expected result is -7, so it would show that the answer had not been stored.
        int answer = -7;
        QCOMPARE(chainText(message, indicator, capacity, prefix, &answer), expected);
        QCOMPARE(answer, result);
        // The view alone: its source series contributes nothing.
        QCOMPARE(chainText(message, priceView, 200), "EURUSD EURUSD " + QString(letter) + (letter == 'I' ? " 5" : " "));
    }

    // Two kinds of refusal are told apart: 1 when the caller's text has no end within the
    // capacity, -1 when there is no usable buffer, record or array.
    void chainTextRefusesBadBuffers()
    {
        void* indicator = indicatorOn(view(1));
        for (int message : {int(CORE_SET_DPA_NAME), int(CORE_SET_NAME_DPA)}) {
            int answer = 0;
            // No terminator inside the capacity: nothing is written.
            QCOMPARE(chainText(message, indicator, 3, "ABCDEF", &answer), QString("ABC"));
            QCOMPARE(answer, 1);
            QCOMPARE(chainText(message, indicator, 0, "", &answer), QString());
            QCOMPARE(answer, -1);
            coreDpaChainText noText = {100, nullptr};
            QCOMPARE(send(message, indicator, &noText), -1);
            QCOMPARE(send(message, indicator, nullptr), -1);
            coreDpaChainText fine = {100, nullptr};
            unsigned short buffer[100] = {};
            fine.text = buffer;
            QCOMPARE(send(message, &m_objects[0], &fine), -1);
            QCOMPARE(buffer[0], (unsigned short)0);
        }
    }

    // Unknown array handles and null records answer as documented and
    // change nothing.
    void unknownHandlesAndNullRecords_data()
    {
        QTest::addColumn<int>("message");
        QTest::addColumn<bool>("known");
        QTest::addColumn<int>("result");
        // These messages answer 0 whether the handle is unknown or the record is null, so the test
        // relies on its checks after the call to see that nothing changed.
        const int zeroAlways[] = {CORE_ADD_LS, CORE_GET_COUNT_LS, CORE_GET_LIST_LS,
                                  CORE_DEL_LS, CORE_DEL_SAFE_LS,  CORE_UPDATE_LS};
        for (int message : zeroAlways) {
            QTest::newRow(qPrintable(QString("%1 unknown").arg(message))) << message << false << 0;
            QTest::newRow(qPrintable(QString("%1 null").arg(message))) << message << true << 0;
        }
        for (int message : {int(CORE_LOAD_REQUEST), int(CORE_SAVE_REQUEST), int(CORE_SET_DPA_DATA),
                            int(CORE_GET_DPA_DATA), int(CORE_SET_DPA_NAME), int(CORE_SET_NAME_DPA)})
            QTest::newRow(qPrintable(QString("%1 unknown").arg(message))) << message << false << -1;
        // With a known array a null record is judged by each message on its own: loading and
        // saving still answer 0, CORE_SET_DPA_DATA answers 1, and the rest answer -1.
        QTest::newRow("CORE_LOAD_REQUEST null") << int(CORE_LOAD_REQUEST) << true << 0;
        QTest::newRow("CORE_SAVE_REQUEST null") << int(CORE_SAVE_REQUEST) << true << 0;
        QTest::newRow("CORE_SET_DPA_DATA null") << int(CORE_SET_DPA_DATA) << true << 1;
        QTest::newRow("CORE_GET_DPA_DATA null") << int(CORE_GET_DPA_DATA) << true << -1;
        QTest::newRow("CORE_SET_DPA_NAME null") << int(CORE_SET_DPA_NAME) << true << -1;
        QTest::newRow("CORE_SET_NAME_DPA null") << int(CORE_SET_NAME_DPA) << true << -1;
    }
    void unknownHandlesAndNullRecords()
    {
        QFETCH(int, message);
        QFETCH(bool, known);
        QFETCH(int, result);
        // The array gets a source, a tool and a second subscriber, so that an unwanted effect of
        // the message would show in the count or in the log.
        void* dpa = indicatorOn(view(1));
        void* tool = makeTool("Trend");
        bind(dpa, line(dpa), tool);
        subscribe(dpa, m_subB, 1);
        g_events.clear();
        // An unknown handle gets a record that would be valid.
        unsigned short text[64] = {};
        coreDpaChainText chain = {64, text};
        coreLsListForDpa list;
        std::memset(&list, 0, sizeof(list));
        coreLsBinding binding = {line(dpa), {m_tools, tool}};
        coreSzNode node = {nullptr, nullptr};
        coreGetDpaData read;
        std::memset(&read, 0, sizeof(read));
        const void* record = nullptr;
        // Rows with a known array keep the null record. The others need one of the type that their
        // message expects, so that the handle is the one thing wrong.
        if (!known) {
            switch (message) {
            case CORE_SET_DPA_NAME:
            case CORE_SET_NAME_DPA:
                record = &chain;
                break;
            case CORE_GET_COUNT_LS:
            case CORE_GET_LIST_LS:
                record = &list;
                break;
            case CORE_ADD_LS:
                record = &binding;
                break;
            case CORE_DEL_LS:
            case CORE_DEL_SAFE_LS:
                record = tool;
                break;
            case CORE_GET_DPA_DATA:
                record = &read;
                break;
            default:
                record = &node;
                break;
            }
        }
        QCOMPARE(send(message, known ? dpa : &m_objects[2], record), result);
        QCOMPARE(text[0], (unsigned short)0);
        QCOMPARE(countLs(dpa, nullptr), 1);
        // Just the provider of the array may hear of the message, and just for loading and saving,
        // which are passed on to it even with a null record. An event from a tool or a subscriber
        // fails the test.
        for (const Event& e : g_events)
            QVERIFY2(e.who == "FXINDICATORS" && (e.message == CORE_SAVE_REQUEST || e.message == CORE_LOAD_REQUEST),
                     qPrintable(QString("%1 %2").arg(QString(e.who)).arg(e.message)));
    }

    // An output line's identity written to a node and read back names the
    // same provider, instrument, number and line.
    void dpaInfoRoundTrip()
    {
        void* dpa = view(2, "EURUSD", 'I', 15);
        fxDataPointArray* second = line(dpa, 2);
        int32_t number = 0;
        send(CORE_GET_DPA_SYSTEM_NUMBER, dpa, &number);
        QVERIFY(number > 0);
        const QString path = m_dir.FilePath("identity.vdd");
        QFile::remove(path);
        void* document = openDocument(path, true);
        {
            CXMLWorkData node(m_core.get(), document, "Identity", &SendMessageCallback);
            QCOMPARE(node.writeDpaInfo(second), 0);
            // A null line answers 0 and leaves the identity written before it as it is, which the
            // text checks below confirm.
            QCOMPARE(node.writeDpaInfo(nullptr), 0);
            node.writeParameters();
        }
        closeDocument(document);
        const QByteArray text = fileText(path);
        for (const char* piece : {"FDPAinterface=\"CANDLE\"", "FDPAprovider=\"TOLMAR\"", "FDPAobject=\"CANDLE\"",
                                  "FDPAName=\"EURUSD\"", "FDPAType=\"EURUSD\"", "FDPAperiod=\"I\"",
                                  "FDPAlenPeriod=\"15\"", "FDPAstartTimePeriod=\"0\"", "FDPAnumberLine=\"2\""})
            QVERIFY2(text.contains(piece), piece);
        QVERIFY(text.contains(QString("FDPAuniqueNumber=\"%1\"").arg(number).toLatin1()));

        document = openDocument(path, false);
        CXMLWorkData node(m_core.get(), document, "Identity", &SendMessageCallback);
        coreDemandsIndicator demand;
        // Filled with a non-zero pattern so that the later checks for null and 0 prove that
        // readDpaInfo() clears the fields it has no saved value for.
        std::memset(&demand, 0xAB, sizeof(demand));
        int lineNumber = 0;
        QCOMPARE(node.readDpaInfo(&demand, &lineNumber), 0);
        QCOMPARE(demand.provider, m_candle);
        const coreNameInstrument expected = instrument("EURUSD", 'I', 15);
        // Compares all bytes of the record, so the unused ends of its text fields must match as
        // well, not just the visible text.
        QCOMPARE(std::memcmp(&demand.instrument, &expected, sizeof(expected)), 0);
        QCOMPARE(demand.uniqueNumber, number);
        QCOMPARE(lineNumber, 2);
        QCOMPARE(demand.dpa, nullptr);
        QCOMPARE(demand.argument1, 0);
        QCOMPARE(demand.node.document, nullptr);
        QCOMPARE(node.readDpaInfo(nullptr, &lineNumber), 1);

        // The same identity asks the core for the same kind of array.
        send(CORE_CREATE_DPA, &demand);
        QVERIFY(demand.dpa);
        // Left unset on purpose of the comparison below: it holds just when the core writes the
        // whole record.
        coreNameInstrument made;
        send(CORE_GET_NAME_INSTRUMENT_DPA, demand.dpa, &made);
        QCOMPARE(std::memcmp(&made, &expected, sizeof(expected)), 0);
        closeDocument(document);
    }

    void dpaInfoReportsTheFirstMissingPiece_data()
    {
        // A plain name removes that value from the complete set, "name=value" replaces it, and an
        // empty text changes nothing.
        QTest::addColumn<QString>("missing");
        QTest::addColumn<int>("result");
        QTest::newRow("complete") << "" << 0;
        QTest::newRow("unknown provider") << "FDPAinterface=NOSUCH" << 1;
        for (const char* name : {"FDPAlenPeriod", "FDPAstartTimePeriod", "FDPAuniqueNumber", "FDPAnumberLine"})
            QTest::newRow(name) << name << 1;
        QTest::newRow("period -1") << "FDPAlenPeriod=-1" << 1;
    }
    void dpaInfoReportsTheFirstMissingPiece()
    {
        QFETCH(QString, missing);
        QFETCH(int, result);
        QMap<QString, QString> values{{"FDPAinterface", "CANDLE"}, {"FDPAprovider", "TOLMAR"},
                                      {"FDPAobject", "CANDLE"},    {"FDPAName", "EURUSD"},
                                      {"FDPAType", "EURUSD"},      {"FDPAperiod", "D"},
                                      {"FDPAlenPeriod", "1"},      {"FDPAstartTimePeriod", "0"},
                                      {"FDPAuniqueNumber", "9"},   {"FDPAnumberLine", "1"}};
        if (missing.contains('='))
            values[missing.section('=', 0, 0)] = missing.section('=', 1);
        else
            values.remove(missing);
        void* document = openDocument(m_dir.FilePath("partial.vdd"), true);
        CXMLWorkData node(m_core.get(), document, "Identity", &SendMessageCallback);
        for (auto it = values.begin(); it != values.end(); ++it)
            node.writeString(it.key().toLatin1().constData(), it.value());
        node.writeParameters();
        node.readParameters();
        coreDemandsIndicator demand;
        // The preset 55 shows how far the reading got. It survives when an earlier piece fails, a
        // missing line number itself gives -1, and the complete set gives 1.
        int lineNumber = 55;
        QCOMPARE(node.readDpaInfo(&demand, &lineNumber), result);
        QCOMPARE(lineNumber, missing.isEmpty() ? 1 : missing == "FDPAnumberLine" ? -1 : 55);
        m_core->HandleMessage(CORE_CLOSE_XML, P(document), 0);
    }

    // A chain of arrays saved with CORE_SET_DPA_DATA and read back with CORE_GET_DPA_DATA into a new
    // array: the sources are made again with their settings and tools.
    void chainSavedAndReadBack()
    {
        // Builds RSI on MA on a price view and binds a tool with level 31 to the MA in the middle,
        // so the saved chain has to carry a tool that does not belong to the top array.
        void* priceView = view(1, "EURUSD", 'I', 5);
        void* first = indicatorOn(priceView, "MA");
        void* top = indicatorOn(first, "RSI");
        void* tool = makeTool("Trend");
        sendTo(m_tools, FIXTURE_LS_LEVEL, P(tool), 31);
        bind(first, line(first), tool);

        const QString path = m_dir.FilePath("chain.vdd");
        QFile::remove(path);
        void* document = openDocument(path, true);
        coreSzNode node = rootNode(document, "Chart");
        QCOMPARE(send(CORE_SET_DPA_DATA, top, &node), 0);
        QCOMPARE(send(CORE_SET_DPA_DATA, top, &node), 0); // emptied first
        // A view whose only input is a source series writes an empty chain.
        coreSzCreateNode child;
        std::memset(&child, 0, sizeof(child));
        child.node = node;
        std::strcpy(child.name, "ViewChain");
        m_core->HandleMessage(CORE_CREATE_NODE, P(&child), 0);
        coreSzNode viewNode = {document, child.created};
        // Written to a node of its own in the same document, so anything it added would raise the
        // counts below.
        QCOMPARE(send(CORE_SET_DPA_DATA, priceView, &viewNode), 0);
        QCOMPARE(send(CORE_SET_DPA_DATA, top, nullptr), 1);
        QCOMPARE(closeDocument(document), 0);
        const QByteArray text = fileText(path);
        // The chain has two links, MA below RSI and the view below MA. The second save would have
        // doubled the numbers had the node not been emptied.
        QCOMPARE(text.count("<DATA_DPA_ITEM"), 2);
        QCOMPARE(text.count("<DPA_ITEM"), 2);
        QCOMPARE(text.count("<CoreBaseData"), 2);
        QCOMPARE(text.count("<LsForDataPointArray"), 1);

        // Starts without a source, so whatever the chain text later shows below RSI must come from
        // the document.
        void* fresh = create(m_indicators, instrument("RSI", 'D', 1));
        subscribe(fresh, m_subA, 3);
        document = openDocument(path, false);
        node = rootNode(document, "Chart");
        // The array has one entry more than the capacity given. The marker in the second entry
        // must still be there after the call.
        fxDataPointArray* lines[2] = {reinterpret_cast<fxDataPointArray*>(0x1),
                                      reinterpret_cast<fxDataPointArray*>(0x1)};
        coreGetDpaData request;
        std::memset(&request, 0, sizeof(request));
        request.document = node.document;
        request.node = node.node;
        request.capacity = 1;
        request.lines = lines;
        g_events.clear();
        QCOMPARE(send(CORE_GET_DPA_DATA, fresh, &request), 0);
        QVERIFY(lines[0]);
        QCOMPARE(lines[1], reinterpret_cast<fxDataPointArray*>(0x1));
        // MA is made again and told to load its settings, and its tool comes back with level 31.
        QCOMPARE(events("FXINDICATORS", CORE_LOAD_REQUEST).size(), 1);
        QCOMPARE(events("LS", LS_CREATE_OBJECT).size(), 1);
        // value(0) yields a default event if the list is empty, so a missing load fails the
        // comparison instead of reading out of range.
        QCOMPARE(events("LS", CORE_LOAD_REQUEST).value(0).b, intptr_t(31));

        unsigned short saved[200] = {};
        unsigned short again[200] = {};
        coreDpaChainText a = {200, saved};
        coreDpaChainText b = {200, again};
        send(CORE_SET_DPA_NAME, top, &a);
        send(CORE_SET_DPA_NAME, fresh, &b);
        QCOMPARE(fromUnicodeField(again, 200), fromUnicodeField(saved, 200));
        QCOMPARE(fromUnicodeField(again, 200), QString("RSI,MA,EURUSD EURUSD I 5"));

        g_events.clear();
        // With the sources already in place, a second read creates no indicator.
        QCOMPARE(send(CORE_GET_DPA_DATA, fresh, &request), 0);
        QCOMPARE(events("FXINDICATORS", CORE_CREATE_INDICATOR).size(), 0);
        closeDocument(document);
    }

    // While an undo step is written, a saved array number is kept: the
    // counter moves past it.
    void undoStepInProgressKeepsSavedNumbers()
    {
        coreDemandsIndicator d;
        std::memset(&d, 0, sizeof(d));
        d.provider = m_indicators;
        d.instrument = instrument("MA", 'D', 1);
        // Asks for number 40 in the request. Outside an undo step this has no effect, and the
        // array gets a number below 40 from the counter.
        d.uniqueNumber = 40;
        send(CORE_CREATE_DPA, &d);
        int32_t plain = 0;
        send(CORE_GET_DPA_SYSTEM_NUMBER, d.dpa, &plain);
        QVERIFY(plain < 40);

        coreCreateUndo step;
        std::memset(&step, 0, sizeof(step));
        m_core->HandleMessage(CORE_CREATE_UNDO, P(&step), 0);
        QVERIFY(step.step);
        send(CORE_CREATE_DPA, &d);
        int32_t during = 0;
        send(CORE_GET_DPA_SYSTEM_NUMBER, d.dpa, &during);
        // While the step is open the requested 40 lifts the counter, and the new array is numbered
        // one above it.
        QCOMPARE(during, 41);
        m_core->HandleMessage(CORE_WRITE_UNDO, P(step.step), 0);
        send(CORE_CREATE_DPA, &d);
        int32_t after = 0;
        send(CORE_GET_DPA_SYSTEM_NUMBER, d.dpa, &after);
        // After the step has been written the counter simply goes on from 41 to 42; it is not set
        // back.
        QCOMPARE(after, 42);
        // The step is dropped last, since its handle is still needed for writing it.
        m_core->HandleMessage(CORE_DROP_UNDO_STEP, P(step.step), 0);
    }
};

// Runs with an event loop object but without a GUI, so the tests need no display.
QTEST_GUILESS_MAIN(TestLineStudies)
#include "tst_linestudies.moc"
