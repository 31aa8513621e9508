// The drawing-tools plug-in through the real core: its identity and
// interface, the LineStudies messages as a chart window sends them, the
// horizontal line's shape, page, saved form, copies and undo, the
// calculation path through the core's registry, and the alert requests.
#include "core/app/core.h"
#include "core/i18n/translator.h"
#include "core/testing/fixturehost.h"
#include "core/testing/xercesscope.h"
#include "core/tests/dpa/registry/fixtures/dpafixture.h"
#include "modkit/gui/propertyhead.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/linestudyrecords.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/records/propertyrecords.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/testing/scripteddialogs.h"
#include "modkit/testing/testenvironment.h"
#include "modkit/text/unicodestring.h"
#include "modules/drawingtools/tests/module/chartside.h"
#include "modules/drawingtools/tests/module/fixtures/dtpeers.h"

#include <QColor>
#include <QCoreApplication>
#include <QFile>
#include <QLibrary>
#include <QtTest>

#include <cstring>
#include <memory>
#include <vector>

using charttest::placed;
using charttest::Series;
using charttest::ShapeCall;

namespace {
// Loads the drawing-tools plug-in into a real core beside fixture peers and drives it by messages,
// in the roles of chart window, property page and alerts service. init() builds a new core before
// each test and cleanup() stops and deletes it. A test sends records for the plug-in to fill and
// compares what comes back. What the plug-in tells its peers arrives in record(), which appends it
// to g_seen; seen() and pageOf() search that list, and tests clear it just before the step whose
// notices they count.
intptr_t P(const void* p)
{
    return reinterpret_cast<intptr_t>(p);
}

// What the peers received, with the records copied during the delivery.
struct Seen
{
    QByteArray who;
    int message;
    // Raw parameters as delivered. The record behind one may be gone once the sender returns, so
    // tests compare these as addresses; pageOf() is the place that follows one later, to a page
    // its tool still holds.
    intptr_t wparam;
    intptr_t lparam;
    // Filled for CORE_UPDATE_LS when it carries a record; otherwise it stays zero.
    lsUpdateNotice notice{};
    QByteArray status;
    alertItem head{};
    // Copies of the entries head.items pointed to during delivery. Read these afterwards, not the
    // pointer in head.
    std::vector<alertItemData> items;
    // ALERT_RECALC and ALERT_RECALC_END carry this record instead of an alertItem, so head and
    // items stay empty for them.
    alertOn on{};
};
// Kept in the order in which record() finishes. Global because the fixtures get record() as a
// plain function pointer, with no test object to reach.
std::vector<Seen> g_seen;
CCore* g_core = nullptr;
void* g_tools = nullptr;
// A tool to delete during the next CORE_UPDATE_LS that carries a record. It works once: record()
// resets it, and a test can tell from the null that the notice came.
void* g_deleteOnUpdate = nullptr;

void record(const char* who, int message, intptr_t w, intptr_t l, intptr_t)
{
    Seen seen;
    seen.who = who;
    seen.message = message;
    seen.wparam = w;
    seen.lparam = l;
    if (message == CORE_UPDATE_LS && l) {
        std::memcpy(&seen.notice, reinterpret_cast<const void*>(l), sizeof(seen.notice));
        // A chart that drops the tool while the tool reports a change.
        if (g_deleteOnUpdate) {
            // Reset before the delete is sent, since the delete can cause further notices that
            // enter this function again and must not delete a second time.
            void* tool = g_deleteOnUpdate;
            g_deleteOnUpdate = nullptr;
            g_core->SendMessage(g_tools, LS_DELETE_OBJECT, P(tool), 0);
        }
    }
    if (message == FX_WINDOWCOMPONENT_CHANGE_SHOW && w)
        seen.status = QByteArray(reinterpret_cast<const fxwcChangeShow*>(w)->status);
    // The range test relies on the alert ids lying between ALERT_ADD and ALERT_LAST. Inside it the
    // record type depends on the message, so the two recalculation messages are split off before
    // anything is copied.
    if (message >= ALERT_ADD && message <= ALERT_LAST && w) {
        if (message == ALERT_RECALC || message == ALERT_RECALC_END) {
            std::memcpy(&seen.on, reinterpret_cast<const void*>(w), sizeof(seen.on));
        } else {
            std::memcpy(&seen.head, reinterpret_cast<const void*>(w), sizeof(seen.head));
            // A null list or a count of zero or less copies nothing.
            for (int32_t i = 0; seen.head.items && i < seen.head.count; ++i)
                seen.items.push_back(seen.head.items[i]);
        }
    }
    // Appended last, so notices caused by the delete above stand in the list before the update
    // that triggered it.
    g_seen.push_back(seen);
}

// Picks the notices with this message in order of arrival; a null name accepts every receiver. The
// results point into g_seen, so clearing it or letting another notice arrive makes them invalid.
// Fetch them again after each step.
std::vector<const Seen*> seen(int message, const char* who = nullptr)
{
    std::vector<const Seen*> out;
    for (const Seen& s : g_seen)
        if (s.message == message && (!who || s.who == who))
            out.push_back(&s);
    return out;
}

// 1200000000 leaves 300 when divided by 900, so this is 1199999700. The candles of the 15-minute
// series lie at multiples of 900 seconds from here.
const int32_t kT0 = 1200000000 - 1200000000 % 900; // a 15-minute boundary
} // namespace

class TestDrawingToolsModule : public QObject, public fxtest::CoreDriver
{
    Q_OBJECT

    fxtest::XercesScope m_xerces;
    // Lasts as long as the test object, unlike the core, which start() replaces for each test.
    fxtest::TestEnvironment m_env;
    void* m_tools = nullptr;
    void* m_candle = nullptr;
    void* m_subA = nullptr;
    void* m_alerts = nullptr;
    // Only its address is used, as the object half of the subscriber that the registry tests pass
    // to the core.
    int m_subObject = 0;

    // The alerts service asks the drawing tools.
    int askAsService(int request, alertItem& record)
    {
        // The request id and the record's address go to the alerts fixture, so this needs a core
        // started with alerts.
        return sendTo(m_alerts, FIXTURE_ALERTS_REQUEST, request, P(&record));
    }

    // Builds a core with the fixtures, then the plug-in, and returns false when a module does not
    // load or an interface is not found. m_alerts is left out of that check, because a start
    // without the alerts fixture is a valid case.
    bool start(bool withAlerts)
    {
        m_core.reset(new CCore());
        // Set before any module runs, as record() sends through this pointer.
        g_core = m_core.get();
        m_core->SetPaths(m_env.Path() + "/root", m_env.Home());
        QCoreApplication::installTranslator(m_core->Translator());
        for (const char* name : {"fxfix_dtmain", "fxfix_alerts", "fxfix_dpaprovider", "fxfix_dpasuba"}) {
            if (!withAlerts && std::strcmp(name, "fxfix_alerts") == 0)
                continue;
            if (m_core->LoadModule(fixturePath(name), nullptr) != 0)
                return false;
        }
        if (m_core->LoadModule(QStringLiteral(DRAWINGTOOLS_MODULE_PATH), nullptr) != 0)
            return false;
        // The order matters: modules are initialized, then create their interfaces, then start.
        // The interface lookups below need all of that done.
        m_core->InitializeModules(&SendMessageCallback, &PostMessageCallback);
        m_core->BroadcastMessage(CORE_CREATE_INTERFACE, 0, 0);
        m_core->BroadcastMessage(CORE_START_MODULE, 0, 0);
        // Hands the fixtures the function that receives their messages. Whatever still arrives
        // during start-up is dropped by the clear below, so tests begin with an empty list.
        m_core->BroadcastMessage(FIXTURE_RESET, P(reinterpret_cast<void*>(&record)), 0);
        m_tools = findInterface(iface::LineStudies, iface::LineStudiesObject);
        g_tools = m_tools;
        m_candle = findInterface("CANDLE", "CANDLE");
        m_subA = findInterface("DPATEST", "SubA");
        m_alerts = findInterface(iface::Alerts, iface::AlertsObject);
        g_seen.clear();
        return m_tools && m_candle && m_subA;
    }

    // Asks the plug-in for a tool by name and returns its handle, or null if the name is refused.
    // The whole reply goes to out for tests that check the counts. A null series makes a tool
    // without data.
    void* create(const char* name, Series* series, lsCreateObject* out = nullptr)
    {
        lsCreateObject request;
        std::memset(&request, 0, sizeof(request));
        // One byte less than the field, which was zeroed, so the name stays terminated even when
        // it is cut.
        std::strncpy(request.name, name, sizeof(request.name) - 1);
        request.dpa = series ? &series->record : nullptr;
        sendTo(m_tools, LS_CREATE_OBJECT, P(&request));
        if (out)
            *out = request;
        return request.tool;
    }
    int shapes(void* tool, ShapeCall& call, int message = LS_GET_CP_SHAPE)
    {
        return sendTo(m_tools, message, P(tool), P(&call.record));
    }
    // The tool placed with a click at price on the last candle.
    void* placedLine(Series& series, float price)
    {
        // A new tool takes its point from the first shape request, and that request is what places
        // it. The series must hold at least one candle, because last() reads the final one.
        void* tool = create("Horizontal Line", &series);
        ShapeCall call(placed(series.last(), price, int32_t(series.candles.size()) - 1));
        shapes(tool, call);
        return tool;
    }
    float priceOf(void* tool)
    {
        // For a placed tool, a point with time 0 counts as no point, so the line answers with its
        // own and the zeros never show up in the result.
        ShapeCall call(placed(0, 0.0f));
        shapes(tool, call);
        return call.outCP[0].value;
    }
    int32_t countCP(void* tool)
    {
        // A value the plug-in would not give. It survives when the handle is unknown, so -5 in a
        // test means that the tool is gone.
        int32_t count = -5;
        sendTo(m_tools, LS_GET_COUNT_CP, P(tool), P(&count));
        return count;
    }
    PROPERTY_PAGE* pageOf(void* tool)
    {
        // The line announces every value it puts on its page.
        for (auto it = g_seen.rbegin(); it != g_seen.rend(); ++it)
            if (it->message == PROPERTY_RESHOW_ITEM) {
                // The search runs from the newest notice back and follows a pointer received
                // earlier, so the tool must still exist. After g_seen is cleared, this finds
                // nothing until the line announces a value again.
                auto* page = reinterpret_cast<PROPERTY_PAGE*>(it->wparam);
                if (page && page->owner.object == tool)
                    return page;
            }
        return nullptr;
    }
    void* document(const QString& path, bool fresh)
    {
        // Opens an XML document, as a new one when fresh is set and from the existing file
        // otherwise. The path is copied as UTF-16 units without a terminator, which the zeroed
        // record supplies; it must be shorter than the field.
        coreXmlFile file;
        std::memset(&file, 0, sizeof(file));
        std::memcpy(file.path, path.utf16(), size_t(path.size()) * 2);
        m_core->HandleMessage(CORE_OPEN_XML, P(&file), fresh ? 1 : 0);
        return file.document;
    }
    coreSzNode rootNode(void* doc, const char* name)
    {
        // The parent node stays null, which places the node at the top of the document. The
        // loading tests make the same call on a saved document to reach the node that is already
        // there.
        coreSzCreateNode request;
        std::memset(&request, 0, sizeof(request));
        request.node.document = doc;
        std::strcpy(request.name, name);
        m_core->HandleMessage(CORE_CREATE_NODE, P(&request), 0);
        return coreSzNode{doc, request.created};
    }
    QByteArray fileText(const QString& path)
    {
        QFile file(path);
        // An unreadable file gives an empty text, so the content checks that follow fail instead
        // of reading nothing as success.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void init() { QVERIFY(start(true)); }
    void cleanup()
    {
        // The core may be null here, when it was reset before. Otherwise the modules stop first,
        // then the translator is taken out of the application while its core still exists, and the
        // core is deleted last.
        if (m_core)
            m_core->BroadcastMessage(CORE_STOP_MODULE, 0, 0);
        if (m_core)
            QCoreApplication::removeTranslator(m_core->Translator());
        m_core.reset();
        g_core = nullptr;
        g_seen.clear();
    }

    void identityAndInterface()
    {
        // Reads the identity from the library's exported function directly, without the core in
        // between.
        QLibrary library(QStringLiteral(DRAWINGTOOLS_MODULE_PATH));
        auto info = reinterpret_cast<int (*)(MODULE_INFO*)>(library.resolve("GetModuleInfo"));
        QVERIFY(info);
        MODULE_INFO out;
        std::memset(&out, 0, sizeof(out));
        info(&out);
        QCOMPARE(QByteArray(out.name), QByteArray("Zerv.LineStudies module"));
        QCOMPARE(QByteArray(out.description), QByteArray("LineStudy Quarne module"));
        QCOMPARE(out.majorVersion, 1u);
        QCOMPARE(out.middleVersion, 1u);
        QCOMPARE(out.minorVersion, 22u);
        QCOMPARE(out.coreVersion, 7u);
        QCOMPARE(out.build, 51u);
        // Twelve is the length of the expected name, so only that many characters are compared.
        QCOMPARE(QByteArray(out.contextName, 12), QByteArray("CTranslateLS"));
        // The English texts reach the core's translation context.
        QCOMPARE(QCoreApplication::translate("CTranslateLS", "C0020HLine"), QStringLiteral("Horizontal line"));
        QCOMPARE(QCoreApplication::translate("CTranslateLS", "LS0200"),
                 QStringLiteral("You can't change properties of Line Study in create mode"));
        QCOMPARE(QCoreApplication::translate("CTranslateLS", "LS0193"), QStringLiteral("PolyLine"));
    }

    // Without an alerts service the notices go nowhere and nothing fails.
    void withoutAlertsService()
    {
        // Ends the core that init() started, since that one has the alerts fixture. The framework
        // calls cleanup() once more after the test, which is why it has to work on whatever core
        // is current.
        cleanup();
        QVERIFY(start(false));
        Series series('I', 15, 4, {kT0, kT0 + 900});
        void* tool = placedLine(series, 1.3f);
        QVERIFY(tool);
        alertItem request;
        std::memset(&request, 0, sizeof(request));
        request.tool = tool;
        sendTo(m_tools, ALERT_GET_COUNT, P(&request));
        QCOMPARE(request.count, 0);
        sendTo(m_tools, LS_DELETE_OBJECT, P(tool));
        QCOMPARE(seen(ALERT_DELETE).size(), size_t(0));
    }

    // Names must match exactly: a different case, another kind of tool and a name with one
    // character added are all refused.
    void createObject_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("made");
        QTest::newRow("exact") << QByteArray("Horizontal Line") << true;
        QTest::newRow("other case") << QByteArray("Horizontal line") << false;
        QTest::newRow("other kind") << QByteArray("PolyLine") << false;
        QTest::newRow("longer") << QByteArray("Horizontal Line2") << false;
    }
    void createObject()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, made);
        Series series('I', 15, 4, {kT0});
        lsCreateObject out;
        create(name.constData(), &series, &out);
        QCOMPARE(out.tool != nullptr, made);
        // A refused name must leave the counts at zero too, not just the handle.
        QCOMPARE(out.pointCount, made ? 1 : 0);
        QCOMPARE(out.shapeCount, made ? 1 : 0);
        if (made)
            QCOMPARE(countCP(out.tool), 1);
    }

    void listAndCountMessages()
    {
        Series series('I', 15, 5, {kT0});
        void* tool = create("Horizontal Line", &series);

        // Room for three sizes is offered and one is used. The count is corrected to 1, the first
        // size is the 4 bytes of the single float in ShapeCall::item, and the remaining slots keep
        // their -1.
        int32_t sizes[3] = {-1, -1, -1};
        lsSizeOutShape out{3, sizes};
        sendTo(m_tools, LS_GET_COUNT_OUT_SHAPE, P(tool), P(&out));
        QCOMPARE(out.count, 1);
        QCOMPARE(sizes[0], 4);
        QCOMPARE(sizes[1], -1);

        lsGetName names;
        std::memset(&names, 0, sizeof(names));
        sendTo(m_tools, LS_IS_ENABLED, P(&names));
        QCOMPARE(names.count, 1);
        // With a group name the line does not belong to, the reply must leave the caller's count
        // alone; 7 is a value the plug-in would not write here.
        std::strcpy(names.group, "Fibo");
        names.count = 7;
        sendTo(m_tools, LS_IS_ENABLED, P(&names));
        QCOMPARE(names.count, 7);

        std::unique_ptr<lsName> entry(new lsName);
        std::memset(entry.get(), 0, sizeof(lsName));
        lsGetName list;
        std::memset(&list, 0, sizeof(list));
        // The count is still zero, which offers no room: nothing may be written and the result is
        // 0. With room for one, the same request fills the entry and returns 1.
        list.names = entry.get();
        QCOMPARE(sendTo(m_tools, LS_GET_NAMES, P(&list)), 0);
        QCOMPARE(entry->name[0], '\0');
        list.count = 1;
        QCOMPARE(sendTo(m_tools, LS_GET_NAMES, P(&list)), 1);
        QCOMPARE(QByteArray(entry->name), QByteArray("Horizontal Line"));
        QCOMPARE(fromUnicodeField(entry->text, 255), QStringLiteral("Horizontal line"));
        QVERIFY(entry->pictureSize > 0 && entry->pictureSize <= 1000);
        QCOMPARE(entry->hasSubItems, 0);

        std::memset(entry.get(), 0, sizeof(lsName));
        sendTo(m_tools, LS_GET_NAME, P(tool), P(entry.get()));
        QCOMPARE(QByteArray(entry->name), QByteArray("Horizontal Line"));
        QVERIFY(entry->pictureSize > 0);

        int32_t precision = 0;
        sendTo(m_tools, LS_GET_PRECISION, P(tool), P(&precision));
        // The precision comes from the series the line was created on. The line without a series
        // answers 4 instead.
        QCOMPARE(precision, 5);
        void* bare = create("Horizontal Line", nullptr);
        sendTo(m_tools, LS_GET_PRECISION, P(bare), P(&precision));
        QCOMPARE(precision, 4);
        // A line without a series computes nothing.
        ShapeCall call(placed(kT0, 1.5f));
        QCOMPARE(shapes(bare, call), 0);
        QCOMPARE(call.record.countOutCP, 0);
        // The request leaves the output untouched: no point is counted and the shape gets no
        // owner.
        QVERIFY(call.shape.owner == nullptr);

        QCOMPARE(sendTo(m_tools, CORE_CHANGE_GLOBAL_PARAMETERS, 0), 1);
        // Cleared so that the last check proves that these two messages are accepted without a
        // word to any peer.
        g_seen.clear();
        QCOMPARE(sendTo(m_tools, LS_SHOW_PROPERTIES, P(tool)), 0);
        QCOMPARE(sendTo(m_tools, LS_ROLLBACK_PROPERTY_CHANGES, P(tool)), 0);
        QVERIFY(g_seen.empty());
    }

    void deletedHandleIsIgnored()
    {
        // Two lines on one series, so that deleting the first can be shown to leave the second
        // usable.
        Series series('I', 15, 4, {kT0});
        void* tool = create("Horizontal Line", &series);
        void* other = create("Horizontal Line", &series);
        sendTo(m_tools, LS_DELETE_OBJECT, P(tool));
        sendTo(m_tools, LS_DELETE_OBJECT, P(tool)); // a second time does nothing
        QCOMPARE(countCP(tool), -5);
        QCOMPARE(countCP(other), 1);
        // Stays null for the deleted line, because a request with an unknown handle writes
        // nothing.
        FX_LS_CALC_FUNCTION calc = nullptr;
        sendTo(m_tools, LS_GET_CALC_FUNCTION, P(tool), P(&calc));
        QVERIFY(!calc);
        ShapeCall call(placed(kT0, 1.5f));
        shapes(tool, call);
        QCOMPARE(call.record.countOutCP, 0);
        sendTo(m_tools, LS_GET_CALC_FUNCTION, P(other), P(&calc));
        QVERIFY(calc);
        // The core's copy of a handle the module no longer holds is never used.
        QCOMPARE(calc(tool, 1), 0);
    }

    void firstShapeAfterTheClick()
    {
        Series series('I', 15, 4, {kT0, kT0 + 900, kT0 + 1800});
        void* tool = create("Horizontal Line", &series);
        g_seen.clear();
        // Clicked one slot beyond the last candle.
        ShapeCall call(placed(series.last() + 900, 1.23456f, 1, LS_FROM_LAST));
        QCOMPARE(shapes(tool, call), 0);
        QCOMPARE(call.record.countOutCP, 1);
        QCOMPARE(call.outCP[0].indexKind, int32_t(LS_FROM_LAST));
        QCOMPARE(call.outCP[0].index, 1);
        QCOMPARE(call.outCP[0].value, 1.23456f);
        QCOMPARE(call.shape.owner, tool);
        QCOMPARE(call.shape.type, 3);
        QCOMPARE(QByteArray(call.shape.name), QByteArray("HLine"));
        // The item keeps the full price while the title is rounded to the precision of the series:
        // 1.23456 is drawn at that height and labelled "1.2346".
        QCOMPARE(call.item, 1.23456f);
        QCOMPARE(QByteArray(call.shape.title.text), QByteArray("1.2346"));
        QCOMPARE(call.shape.title.anchor, 1);
        QCOMPARE(call.shape.title.align, 17);
        // Blue sits in the low byte. The same colour is saved as 255, and red comes out as
        // 0xFF0000 in the page test.
        QCOMPARE(call.shape.penColor, 0x0000FFu);
        QCOMPARE(call.shape.color, 0x0000FFu);
        QCOMPARE(call.shape.penWidth, 1);
        QCOMPARE(call.shape.penStyle, 1);
        QCOMPARE(call.record.state, 0);
        QCOMPARE(seen(FX_WINDOWCOMPONENT_CHANGE_SHOW).back()->status, QByteArray("Change CP"));
        // Groups are enabled from creation: a ready line's shape requests
        // rebuild nothing on a shown page.
        QCOMPARE(seen(PROPERTY_RECREATE_GROUP).size(), size_t(0));
        PROPERTY_PAGE* page = pageOf(tool);
        QVERIFY(page);
        QCOMPARE(page->groupCount, 2);
        // Switches the group off on the line's own page. The next shape request must switch it on
        // again and announce that group exactly once.
        page->groups[1].enabled = 0;
        ShapeCall again(placed(series.last() + 900, 1.23456f, 1, LS_FROM_LAST));
        shapes(tool, again);
        const auto rebuilt = seen(PROPERTY_RECREATE_GROUP);
        QCOMPARE(rebuilt.size(), size_t(1));
        QCOMPARE(rebuilt[0]->lparam, P(&page->groups[1]));
        QCOMPARE(page->groups[1].enabled, 1);
    }

    // A line right of the last candle keeps its distance from it when new
    // candles arrive; focus notices change nothing it draws.
    void pointBeyondTheLastCandle()
    {
        // The last candle is at kT0 + 900 and the click 1800 seconds later, which is two slots of
        // 900 seconds.
        Series series('I', 15, 4, {kT0, kT0 + 900});
        void* tool = create("Horizontal Line", &series);
        ShapeCall click(placed(series.last() + 1800, 1.1f, 2, LS_FROM_LAST));
        shapes(tool, click);
        QCOMPARE(click.outCP[0].index, 2);
        QCOMPARE(click.outCP[0].indexKind, int32_t(LS_FROM_LAST));
        series.candles.push_back({kT0 + 1800, 1, 1, 1, 1});
        // Adding a candle can move the vector's storage, so the record's pointer and count have to
        // be refreshed before the plug-in reads them.
        series.sync();
        // The colour in the notice differs from the line's own, so the pen check below shows that
        // it is not taken over.
        lsFocus focus{tool, 1, 0x123456};
        sendTo(m_tools, LS_SET_FOCUS, P(&focus));
        ShapeCall later(click.outCP[0]);
        shapes(tool, later);
        // Still two slots from the last candle, although that candle is now one slot later. Had
        // the line kept its time instead, the index would have dropped to 1.
        QCOMPARE(later.outCP[0].index, 2);
        QCOMPARE(later.outCP[0].indexKind, int32_t(LS_FROM_LAST));
        QCOMPARE(later.shape.penColor, 0x0000FFu);
        QCOMPARE(later.item, 1.1f);
    }

    // Both points are unusable for a placed line, which answers with its own. The reported state
    // differs: 0 when the time is missing, 2 when the index is negative.
    void pointsTheLineReplaces_data()
    {
        QTest::addColumn<int>("time");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("state");
        QTest::newRow("time 0 after a paste reset") << 0 << 1 << 0;
        QTest::newRow("negative index") << kT0 + 900 << -1 << 2;
    }
    void pointsTheLineReplaces()
    {
        QFETCH(int, time);
        QFETCH(int, index);
        QFETCH(int, state);
        Series series('I', 15, 4, {kT0, kT0 + 900, kT0 + 1800});
        void* tool = placedLine(series, 1.25f);
        // The price 9.0 is far from the line's 1.25, so any use of the sent point would show in
        // the result.
        ShapeCall call(placed(time, 9.0f, index));
        shapes(tool, call, LS_UPDATE);
        QCOMPARE(call.outCP[0].value, 1.25f);
        QCOMPARE(call.outCP[0].time, series.last());
        QCOMPARE(call.outCP[0].index, 2);
        QCOMPARE(call.record.state, state);
    }

    // The line re-finds its slot when the series reloads, tells the
    // subscribers of the series, and a chart that deletes it meanwhile
    // deletes it only once the calculation has returned.
    void calculationThroughTheRegistry()
    {
        // Sets up what a chart has behind a series: a data array from the candle provider, a
        // subscriber to hear about changes, and the provider's output line to which the tool is
        // bound.
        coreDemandsIndicator demand;
        std::memset(&demand, 0, sizeof(demand));
        demand.provider = m_candle;
        std::memset(&demand.instrument, 0, sizeof(demand.instrument));
        demand.instrument.period.letter = 'I';
        demand.instrument.period.count = 15;
        std::strcpy(demand.instrument.symbol, "EURUSD");
        send(CORE_CREATE_DPA, &demand);
        void* dpa = demand.dpa;
        QVERIFY(dpa);
        const CORE_OBJECT_SYSTEM subscriber{m_subA, &m_subObject};
        send(CORE_SUBSCRIBE_DPA, dpa, &subscriber);
        fxDataPointArray* providerLine = nullptr;
        // Asks for one output line; the core writes its address into providerLine.
        coreOutDpaLine request = {1, &providerLine};
        send(CORE_GET_OUT_DPA_LINE, dpa, &request);
        QVERIFY(providerLine);

        Series series('I', 15, 4, {kT0, kT0 + 900, kT0 + 1800});
        // Ties the chart's series to the core's array. This has to be in place before the
        // calculation, as the subscribers notified below are those of this array.
        series.record.dpa = dpa;
        void* tool = placedLine(series, 1.3f);
        // Binds the tool to the provider's line, so that a calculation of the array also reaches
        // the tool through the core.
        coreLsBinding binding{providerLine, {m_tools, tool}};
        send(CORE_ADD_LS, dpa, &binding);

        // History prepended: the line's candle moves two slots on.
        series.candles.insert(series.candles.begin(), {{kT0 - 1800, 1, 1, 1, 1}, {kT0 - 900, 1, 1, 1, 1}});
        series.sync();
        g_seen.clear();
        send(CORE_CALC_DPA, dpa, reinterpret_cast<void*>(intptr_t(1)));
        auto notices = seen(CORE_UPDATE_LS, "SubA");
        QCOMPARE(notices.size(), size_t(1));
        QCOMPARE(notices[0]->notice.dataArray, &series.record);
        QCOMPARE(notices[0]->notice.object, tool);
        QCOMPARE(notices[0]->notice.countShapes, 1);
        QCOMPARE(notices[0]->notice.countCP, 1);
        // The chart still sends the old index 2. The reply must hold the 4 that the line found
        // during the calculation.
        ShapeCall call(placed(series.last(), 1.3f, 2));
        shapes(tool, call);
        QCOMPARE(call.outCP[0].index, 4);
        QCOMPARE(call.outCP[0].time, series.last());

        // Other kinds change nothing and tell nobody.
        g_seen.clear();
        send(CORE_CALC_DPA, dpa, reinterpret_cast<void*>(intptr_t(2)));
        QCOMPARE(seen(CORE_UPDATE_LS, "SubA").size(), size_t(0));

        // Armed now, so that the update notice deletes the tool from inside its own calculation.
        // The null check afterwards proves that the notice came, and the count of -5 that the tool
        // is gone.
        g_deleteOnUpdate = tool;
        send(CORE_CALC_DPA, dpa, reinterpret_cast<void*>(intptr_t(1)));
        QVERIFY(!g_deleteOnUpdate);
        QCOMPARE(countCP(tool), -5);
        send(CORE_UNSUBSCRIBE_DPA, dpa, &subscriber);
    }

    // A line clicked before the first candle has no slot of its own. When this kind of calculation
    // runs, it moves to the first candle and tells the subscriber once.
    void prependedDataMovesAnEarlyLine()
    {
        coreDemandsIndicator demand;
        std::memset(&demand, 0, sizeof(demand));
        demand.provider = m_candle;
        demand.instrument.period.letter = 'I';
        demand.instrument.period.count = 15;
        send(CORE_CREATE_DPA, &demand);
        const CORE_OBJECT_SYSTEM subscriber{m_subA, &m_subObject};
        send(CORE_SUBSCRIBE_DPA, demand.dpa, &subscriber);
        fxDataPointArray* providerLine = nullptr;
        coreOutDpaLine request = {1, &providerLine};
        send(CORE_GET_OUT_DPA_LINE, demand.dpa, &request);

        Series series('I', 15, 4, {kT0, kT0 + 900});
        series.record.dpa = demand.dpa;
        void* tool = create("Horizontal Line", &series);
        // 5000 seconds before the first candle, with index 0.
        ShapeCall click(placed(kT0 - 5000, 1.1f, 0));
        shapes(tool, click);
        coreLsBinding binding{providerLine, {m_tools, tool}};
        send(CORE_ADD_LS, demand.dpa, &binding);
        g_seen.clear();
        send(CORE_CALC_DPA, demand.dpa, reinterpret_cast<void*>(intptr_t(3)));
        QCOMPARE(seen(CORE_UPDATE_LS, "SubA").size(), size_t(1));
        ShapeCall call(placed(0, 0.0f));
        shapes(tool, call);
        // The time is now that of the first candle and no longer kT0 - 5000.
        QCOMPARE(call.outCP[0].time, kT0);
        QCOMPARE(call.outCP[0].index, 0);
        send(CORE_UNSUBSCRIBE_DPA, demand.dpa, &subscriber);
    }

    void saveAndLoad()
    {
        Series series('I', 15, 4, {kT0, kT0 + 900, kT0 + 1800});
        void* tool = placedLine(series, 1.23456f);
        const QString path = m_env.FilePath("line.vdd");
        void* doc = document(path, true);
        coreSzNode node = rootNode(doc, "Workspace");
        sendTo(m_tools, CORE_SAVE_REQUEST, P(tool), P(&node));
        // The document is closed before the file is read or changed, so the text checked below is
        // the finished file.
        m_core->HandleMessage(CORE_CLOSE_XML, P(doc), 0);
        const QByteArray text = fileText(path);
        QVERIFY2(text.contains("<LineStudies"), text.constData());
        // The colour is saved as a decimal number: 255 is the line's blue, 0x0000FF.
        for (const char* key : {"CountCP=\"1\"", "Color=\"255\"", "Width=\"1\"", "LineType=\"1\"", "<ControlPoint",
                                "Value=\"1.23456\""})
            QVERIFY2(text.contains(key), key);
        // The point is saved with the time of its candle, which is what lets a loaded line find
        // its place in a series.
        QVERIFY(text.contains(QByteArray("Time=\"") + QByteArray::number(series.last()) + "\""));

        void* loaded = create("Horizontal Line", &series);
        doc = document(path, false);
        node = rootNode(doc, "Workspace");
        sendTo(m_tools, CORE_LOAD_REQUEST, P(loaded), P(&node));
        m_core->HandleMessage(CORE_CLOSE_XML, P(doc), 0);
        // The new line was never clicked. It still answers a point without a time with the saved
        // price and candle, so loading also places it.
        ShapeCall call(placed(0, 0.0f));
        shapes(loaded, call);
        QCOMPARE(call.outCP[0].value, 1.23456f);
        QCOMPARE(call.outCP[0].time, series.last());
        QCOMPARE(call.outCP[0].index, 2);
    }

    // A saved line is a file: its width and pen style are taken only within
    // what the page offers; another value leaves the line's own (1, solid).
    void savedPenIsBounded_data()
    {
        QTest::addColumn<QByteArray>("width");
        QTest::addColumn<QByteArray>("style");
        QTest::addColumn<int>("expectedWidth");
        QTest::addColumn<int>("expectedStyle");
        // The rows mark out the accepted ranges. A width of 100 and a style of 5 are still taken,
        // while zero, negative and far larger values fall back to 1 for both.
        QTest::newRow("within") << QByteArray("7") << QByteArray("4") << 7 << 4;
        QTest::newRow("the widest, the last style") << QByteArray("100") << QByteArray("5") << 100 << 5;
        QTest::newRow("a million, style 9") << QByteArray("1000000") << QByteArray("9") << 1 << 1;
        QTest::newRow("zero") << QByteArray("0") << QByteArray("0") << 1 << 1;
        QTest::newRow("negative") << QByteArray("-5") << QByteArray("-1") << 1 << 1;
    }
    void savedPenIsBounded()
    {
        QFETCH(QByteArray, width);
        QFETCH(QByteArray, style);
        QFETCH(int, expectedWidth);
        QFETCH(int, expectedStyle);
        Series series('I', 15, 4, {kT0, kT0 + 900, kT0 + 1800});
        void* tool = placedLine(series, 1.25f);
        const QString path = m_env.FilePath("pen.vdd");
        void* doc = document(path, true);
        coreSzNode node = rootNode(doc, "Workspace");
        sendTo(m_tools, CORE_SAVE_REQUEST, P(tool), P(&node));
        m_core->HandleMessage(CORE_CLOSE_XML, P(doc), 0);
        QByteArray text = fileText(path);
        // Makes sure that both texts are there to be replaced. Otherwise the rows that expect the
        // defaults would pass on an unedited file.
        QVERIFY(text.contains("Width=\"1\"") && text.contains("LineType=\"1\""));
        text.replace("Width=\"1\"", "Width=\"" + width + "\"");
        text.replace("LineType=\"1\"", "LineType=\"" + style + "\"");
        {
            // The inner block closes the file, and so writes it out, before the core opens the
            // same path.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(text);
        }
        void* loaded = create("Horizontal Line", &series);
        doc = document(path, false);
        node = rootNode(doc, "Workspace");
        sendTo(m_tools, CORE_LOAD_REQUEST, P(loaded), P(&node));
        m_core->HandleMessage(CORE_CLOSE_XML, P(doc), 0);
        ShapeCall call(placed(0, 0.0f));
        shapes(loaded, call);
        QCOMPARE(int(call.shape.penWidth), expectedWidth);
        QCOMPARE(int(call.shape.penStyle), expectedStyle);
    }

    void copyAndPaste_data()
    {
        QTest::addColumn<int>("precision");
        QTest::addColumn<float>("copied");
        QTest::addColumn<float>("reference");
        QTest::addColumn<float>("expected");
        // Whole pips of a 4-digit price.
        QTest::newRow("4 digits") << 4 << 1.30237f << 1.3f << 1.5023f;
        // Whole points of a 5-digit price: the last digit survives.
        QTest::newRow("5 digits") << 5 << 1.302375f << 1.3f << 1.50237f;
    }
    void copyAndPaste()
    {
        QFETCH(int, precision);
        QFETCH(float, copied);
        QFETCH(float, reference);
        QFETCH(float, expected);
        Series series('I', 15, precision, {kT0, kT0 + 900, kT0 + 1800});
        void* source = placedLine(series, copied);
        const QString path = m_env.FilePath("copy.vdd");
        void* doc = document(path, true);
        const coreSzNode node = rootNode(doc, "Copy");
        // Copy and paste take the tool and the node as one record, tool first. The same record is
        // used again for each paste with another tool in it.
        struct
        {
            void* tool;
            coreSzNode node;
        } request{source, node};
        sendTo(m_tools, CORE_ST_COPY_OBJECT, P(&request));

        void* target = create("Horizontal Line", &series);
        // The first position is the reference for the copied line, the second the place to paste
        // at. The line moves by their difference in price and in slots, here one slot.
        lsPointShape points[2] = {placed(kT0, reference), placed(kT0 + 900, 1.5f)};
        lsListControlPoints positions{2, points};
        request.tool = target;
        g_seen.clear();
        sendTo(m_tools, CORE_ST_PASTE_OBJECT, P(&request), P(&positions));
        QCOMPARE(seen(CORE_UPDATE_LS).size(), size_t(0)); // no subscriber for this series
        ShapeCall call(placed(0, 0.0f));
        shapes(target, call);
        QCOMPARE(call.outCP[0].value, expected);
        // Moved by the distance of the two positions: one slot beyond the last candle.
        QCOMPARE(call.outCP[0].time, series.last() + 900);
        QCOMPARE(call.outCP[0].indexKind, int32_t(LS_FROM_LAST));

        // Positions other than two end the paste after the settings.
        void* third = create("Horizontal Line", &series);
        request.tool = third;
        lsListControlPoints one{1, points};
        sendTo(m_tools, CORE_ST_PASTE_OBJECT, P(&request), P(&one));
        // The line took no point from the refused paste, so it is still waiting for its first
        // click and accepts 1.7.
        ShapeCall untouched(placed(kT0, 1.7f));
        shapes(third, untouched);
        QCOMPARE(untouched.outCP[0].value, 1.7f);
        m_core->HandleMessage(CORE_CLOSE_XML, P(doc), 0);
    }

    void rebindKeepsTimeAndPrice()
    {
        Series series('I', 15, 4, {kT0, kT0 + 900, kT0 + 1800});
        void* tool = placedLine(series, 1.25f);
        // The new series starts one candle earlier and has two decimals. The line's candle
        // therefore goes from index 2 to 3, and its title reads "1.25".
        Series other('I', 15, 2, {kT0 - 900, kT0, kT0 + 900, kT0 + 1800});
        // Neither this time nor this price may come back: the line keeps its own point when it
        // changes series.
        ShapeCall call(placed(kT0, 99.0f, 0));
        lsReBined rebind{&other.record, &call.record};
        sendTo(m_tools, LS_REBIND, P(tool), P(&rebind));
        QCOMPARE(call.outCP[0].value, 1.25f);
        QCOMPARE(call.outCP[0].time, kT0 + 1800);
        QCOMPARE(call.outCP[0].index, 3);
        QCOMPARE(QByteArray(call.shape.title.text), QByteArray("1.25"));
    }

    void undoSteps()
    {
        Series series('I', 15, 4, {kT0, kT0 + 900, kT0 + 1800});
        void* tool = placedLine(series, 1.25f);
        const QString path = m_env.FilePath("undo.vdd");
        void* doc = document(path, true);
        // Names the module, the tool and the document that receives the tool's state.
        coreUndoEntry entry{m_tools, tool, doc};
        sendTo(m_tools, CORE_UNDO_COPY, P(&entry));

        void* other = placedLine(series, 1.75f);
        // The state saved from the first line is pasted into another one, whose price must change
        // from 1.75 to 1.25.
        entry.object = other;
        sendTo(m_tools, CORE_UNDO_PASTE, P(&entry));
        QCOMPARE(priceOf(other), 1.25f);

        void* third = placedLine(series, 1.5f);
        // The start of an undo names its object in a record of its own, and restores the state
        // from the same document.
        coreUndoStart start{nullptr, doc, m_tools, third, 0, nullptr};
        sendTo(m_tools, CORE_UNDO_START, P(&start));
        QCOMPARE(priceOf(third), 1.25f);
        m_core->HandleMessage(CORE_CLOSE_XML, P(doc), 0);
        // Read after the document is closed, to confirm that the state was written under its own
        // element.
        QVERIFY(fileText(path).contains("<UndoLS"));
    }

    // A page applied for a colour change keeps every digit of the price.
    void pageApplied()
    {
        Series series('I', 15, 4, {kT0, kT0 + 900, kT0 + 1800});
        void* tool = placedLine(series, 1.23456f);
        PROPERTY_PAGE* page = pageOf(tool);
        QVERIFY(page);
        CPropertyHead edited(*page);
        edited.SetProperty(0, 0, QVariant(QColor(Qt::red)));
        // The page hands back the price as it showed it, with four decimals.
        edited.SetProperty(1, 0, QVariant(1.2346));
        // The 1 marks an applied page; the create-mode test below sends 0 for a page that is
        // closed without applying.
        PROPERTY_CHANGE change{&edited.page(), tool, 1, 0};
        g_seen.clear();
        sendTo(m_tools, PROPERTY_CHANGE_DATA, P(&change));
        QCOMPARE(seen(FX_WINDOWCOMPONENT_CHANGE_SHOW).back()->status, QByteArray("Change Parameters"));
        ShapeCall call(placed(series.last(), 1.23456f, 2));
        shapes(tool, call);
        // The page returned 1.2346, which is just how it shows 1.23456. As the shown price did not
        // change, the line must keep its own digits.
        QCOMPARE(call.outCP[0].value, 1.23456f);
        QCOMPARE(call.shape.penColor, 0xFF0000u);
        coreUndoStepInfo last;
        std::memset(&last, 0, sizeof(last));
        send(CORE_GET_LAST_UNDO_STEP, &last);
        QCOMPARE(fromUnicodeField(last.name, 255), QStringLiteral("Properties changed Horizontal line"));
        QCOMPARE(last.object, tool);
        // A single step, although both the colour and the price were set on the page.
        int32_t steps = 0;
        send(CORE_GET_UNDO_STEP_COUNT, &steps);
        QCOMPARE(steps, 1);

        // Undoing the step through the core gives the line its blue back,
        // and the line hands the replayed step back to the core.
        send(CORE_DO_UNDO, nullptr);
        ShapeCall undone(placed(series.last(), 1.23456f, 2));
        shapes(tool, undone);
        QCOMPARE(undone.shape.penColor, 0x0000FFu);
        QCOMPARE(undone.outCP[0].value, 1.23456f);
        send(CORE_GET_UNDO_STEP_COUNT, &steps);
        // The replayed step must not remain as a new one, or undo would never run out.
        QCOMPARE(steps, 0);
        // The page shows the restored colour.
        QCOMPARE(pageOf(tool) ? CPropertyHead(*pageOf(tool)).GetPropertyItem(0, 0).value<QColor>() : QColor(),
                 QColor(Qt::blue));

        // A changed price reaches the line with the next shape request.
        CPropertyHead priced(*pageOf(tool));
        priced.SetProperty(1, 0, QVariant(1.4));
        change.page = &priced.page();
        sendTo(m_tools, PROPERTY_CHANGE_DATA, P(&change));
        // The chart still sends its old price. The new price from the page must win over it.
        ShapeCall next(placed(series.last(), 1.23456f, 2));
        shapes(tool, next);
        QCOMPARE(next.outCP[0].value, 1.4f);
    }

    void pageRefusedInCreateMode()
    {
        // Set up before any message that can open a box, so that the boxes are recorded and can be
        // checked.
        fxtest::CScriptedDialogs dialogs;
        Series series('I', 15, 4, {kT0});
        // Created but never clicked, so the line is still in create mode and refuses its page.
        void* tool = create("Horizontal Line", &series);
        CPropertyHead edited;
        PROPERTY_CHANGE change{&edited.page(), tool, 1, 0};
        g_seen.clear();
        sendTo(m_tools, PROPERTY_CHANGE_DATA, P(&change));
        QCOMPARE(dialogs.boxes().size(), 1);
        QCOMPARE(dialogs.boxes()[0].title, QStringLiteral("Warning"));
        QCOMPARE(dialogs.boxes()[0].text, QStringLiteral("You can't change properties of Line Study in create mode"));
        QVERIFY(dialogs.boxes()[0].hasParent);
        // The page shows the line's own values again.
        QVERIFY(!seen(PROPERTY_RESHOW_ITEM).empty());
        // A refused page is not a change, so the chart gets no status.
        QCOMPARE(seen(FX_WINDOWCOMPONENT_CHANGE_SHOW).size(), size_t(0));
        // The page's own Apply is refused the same way; once placed, it applies.
        sendTo(m_tools, PROPERTY_APPLY_PAGE, P(tool));
        QCOMPARE(dialogs.boxes().size(), 2);
        // The first point ends create mode. From here on the same Apply opens no further box and
        // reports the change.
        ShapeCall click(placed(kT0, 1.5f));
        shapes(tool, click);
        g_seen.clear();
        sendTo(m_tools, PROPERTY_APPLY_PAGE, P(tool));
        QCOMPARE(dialogs.boxes().size(), 2);
        QCOMPARE(seen(FX_WINDOWCOMPONENT_CHANGE_SHOW).back()->status, QByteArray("Change Parameters"));
        // Closing the page without applying changes nothing.
        PROPERTY_CHANGE closed{&edited.page(), tool, 0, 0};
        g_seen.clear();
        sendTo(m_tools, PROPERTY_CHANGE_DATA, P(&closed));
        QVERIFY(seen(FX_WINDOWCOMPONENT_CHANGE_SHOW).empty());
    }

    void alertRequests()
    {
        Series series('I', 15, 4, {kT0});
        void* tool = placedLine(series, 1.3f);
        alertItem request;
        std::memset(&request, 0, sizeof(request));
        request.tool = tool;
        // The count and the name hold leftovers that the reply must overwrite, as the line has no
        // alerts and no alert name.
        request.count = 9;
        request.name[0] = 'x';
        QCOMPARE(askAsService(ALERT_GET_COUNT, request), 0);
        QCOMPARE(request.count, 0);
        QCOMPARE(request.name[0], (unsigned short)0);

        // A list request for a tool without alerts copies nothing.
        alertItemData room;
        // A recognizable byte pattern, so that any write into the offered entry shows up.
        std::memset(&room, 0x5A, sizeof(room));
        request.count = 1;
        request.items = &room;
        askAsService(ALERT_GET_LIST, request);
        QCOMPARE(request.count, 0);
        QCOMPARE(room.alertId, int32_t(0x5A5A5A5A));

        // Naming an alert the tool lacks still echoes the request.
        alertItemData unknown;
        std::memset(&unknown, 0, sizeof(unknown));
        unknown.alertId = 42;
        request.count = 1;
        request.items = &unknown;
        g_seen.clear();
        askAsService(ALERT_DEL_LIST, request);
        const auto echoed = seen(ALERT_DELETE, "alerts");
        QCOMPARE(echoed.size(), size_t(1));
        QCOMPARE(echoed[0]->wparam, P(&request));
        // The echo carries the caller's own record by address and the number of entries named,
        // even though the line has no alert 42.
        QCOMPARE(echoed[0]->lparam, intptr_t(1));
        QCOMPARE(echoed[0]->items.size(), size_t(1));
        QCOMPARE(echoed[0]->items[0].alertId, 42);

        // A switch for a tool without alerts sends nothing; nor does a
        // request with a negative count or for a tool the module lacks.
        g_seen.clear();
        askAsService(ALERT_SWITCH, request);
        request.count = -3;
        askAsService(ALERT_DEL_LIST, request);
        request.count = 1;
        // The address of the request stands in for a handle the module has never given out.
        request.tool = &request;
        askAsService(ALERT_DEL_LIST, request);
        QVERIFY(seen(ALERT_ADD).empty() && seen(ALERT_CHANGE).empty() && seen(ALERT_DELETE).empty());

        // The tool's end announces its whole head.
        sendTo(m_tools, LS_DELETE_OBJECT, P(tool));
        const auto gone = seen(ALERT_DELETE, "alerts");
        QCOMPARE(gone.size(), size_t(1));
        // The announcement has no entries and no tool handle. Per the fixture's copy, the head
        // alone tells the service that the line is gone.
        QCOMPARE(gone[0]->head.count, 0);
        QCOMPARE(gone[0]->head.tool, nullptr);
    }
};

// The test class is declared in this source file, so the code that moc generates for it has to be
// included after it.
QTEST_MAIN(TestDrawingToolsModule)
#include "tst_dtmodule.moc"
