// The trade overlay through the real core with the chart plug-in and a
// scripted dealing module: loading, the dealing events, the layers' lists
// across reloads and layer deletion, the requests to the dealing module,
// selection and tool tips.
#include "core/app/core.h"
#include "core/testing/fixturehost.h"
#include "core/testing/xercesscope.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/corerecords.h"
#include "modkit/records/dealingrecords.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/records/propertyrecords.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/settings/xmlworkdata.h"
#include "modkit/testing/testenvironment.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/tests/fixtures/chartfixtures.h"
#include "modules/chart/trade/trademodule.h"
#include "modules/chart/trade/tradepropwidget.h"
#include "modules/chart/window/graphwidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {
// Stays null until create() has made a window and taken the module from it. trade(), cleanup() and
// others dereference it without a check, so a window must have been created before they run;
// initTestCase() does this first, and cleanup() keeps one window alive between tests.
CVGraphModule* g_module = nullptr;

// The record is zeroed and at most size minus one bytes are copied, so login ends with a null byte
// even when the name is too long. corridor() passes 1 here and expects its position to load as a
// CTradePosCorr; the other tests leave it at 0.
fxdDealAccount account(const char* login, int corridor = 0)
{
    fxdDealAccount record;
    std::memset(&record, 0, sizeof(record));
    std::strncpy(record.login, login, sizeof(record.login) - 1);
    record.corridor = corridor;
    return record;
}

// The name is copied up to the size of the field, without a terminator of its own; the zeroed
// record supplies one only for names shorter than the field. The sign of lots gives the side, and
// the titles count a million units a lot: 0.1 is expected as "Bought 100000" and -0.2 as "Sold
// 200000". digits sets the decimals of the rate, so 110.25 with 2 digits stays "110.25".
fxdPosition position(const char* symbol, float lots, float rate, int digits = 4)
{
    fxdPosition record;
    std::memset(&record, 0, sizeof(record));
    std::memcpy(record.name, symbol, std::min(std::strlen(symbol), sizeof(record.name)));
    record.lots = lots;
    record.openPrice = rate;
    record.digits = uint8_t(digits);
    return record;
}

// Kind 0 is titled "Take-Profit" and other values "Stop-loss". The amount is the money shown in
// the title, so the default 12.5 gives the "12.50 $" that several tests expect. id is what a later
// change or remove event is matched by.
fxdOrder order(const char* symbol, uint32_t id, float price, int kind = 0, float amount = 12.5f)
{
    fxdOrder record;
    std::memset(&record, 0, sizeof(record));
    std::memcpy(record.name, symbol, std::min(std::strlen(symbol), sizeof(record.name)));
    record.orderNumber = id;
    record.price = price;
    record.kind = uint8_t(kind);
    record.amount = amount;
    record.digits = 4;
    return record;
}
} // namespace

// The 300 bytes of a reload event; byte 299 decides.
struct ReloadRecord
{
    // Index 299 is the last element. events() leaves the record zeroed and so expects no reload,
    // while reloadConditions() puts 0 or 1 there to see both outcomes.
    unsigned char bytes[300];
};
// command() copies a payload into TradeDealingCommand::bytes without comparing the sizes, so the
// fit of this record is settled at compile time. A larger record added to these tests needs the
// same check.
static_assert(sizeof(ReloadRecord) <= sizeof(TradeDealingCommand::bytes), "payload");

// Unlike the helpers above, this function has external linkage, so code in other translation units
// can call it. It returns null before the first create() and again after cleanupTestCase().
CModule* GetModule()
{
    return g_module;
}

// One core, one chart plug-in and two scripted dealing modules serve the whole run. A test first
// fills the dealing modules through command() and its wrappers, then has the overlay read them,
// either by GetTradeData() or by opening a window, and finally compares lines, pixels or recorded
// requests. Since the core is shared, init() and cleanup() bring it back to an empty state, and
// the test that loads language files has to stay last.
class TestTradeOverlay : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::TestEnvironment> env;
    std::unique_ptr<fxtest::XercesScope> xerces;
    std::unique_ptr<QWidget> host;
    std::unique_ptr<CCore> core;
    // chart and candle are interface addresses handed out by the core and are not owned here. They
    // are looked up once in initTestCase(), after the modules have started.
    void* chart = nullptr;
    void* candle = nullptr;
    // Filled from the overlay's own list of dealing interfaces, so the argument "which" of the
    // helpers below follows the order in which the overlay reads them: index 0 is loaded before
    // index 1.
    void* dealing[2] = {nullptr, nullptr};
    // The rows of the language test share the core, so the first row writes and loads the language
    // files and sets this flag, and the later rows skip that step.
    bool languagesLoaded = false;

    // The record goes by address and also carries the answer back: session() and sentRequests()
    // read what the dealing module has written into it after this call returns. The return value
    // is the module's own answer to the command.
    int command(int which, TradeDealingCommand& record)
    {
        return core->SendMessage(dealing[which], CHARTFIX_DEALING_COMMAND, FX_WPARAM(&record), 0);
    }
    // Builds a zeroed record and forwards it to the overload above. The size is passed on as
    // given, even when negative, but bytes are copied only for a non-null pointer and a positive
    // size; emitNone() relies on that. The record is local, so anything the module writes into it
    // is lost: use the other overload when the answer lies in the record.
    int command(int which, int kind, int number = 0, int value = 0, const void* bytes = nullptr, int size = 0)
    {
        TradeDealingCommand record;
        std::memset(&record, 0, sizeof(record));
        record.kind = kind;
        record.number = number;
        record.value = value;
        record.size = size;
        if (bytes && size > 0)
            std::memcpy(record.bytes, bytes, size_t(size));
        return command(which, record);
    }
    int addAccount(int which, const fxdDealAccount& record)
    {
        return command(which, TDC_ADD_ACCOUNT, 0, 0, &record, int(sizeof(record)));
    }
    // The handle comes back as raw pointer bytes in the record and is copied out with memcpy,
    // because a byte array promises neither the type nor the alignment of a pointer. The index
    // counts the accounts of that module; events() asks for index 5 with only one account present
    // to get an owner the overlay does not know.
    void* session(int which, int index)
    {
        TradeDealingCommand record;
        std::memset(&record, 0, sizeof(record));
        record.kind = TDC_SESSION;
        record.number = index;
        command(which, record);
        void* out = nullptr;
        std::memcpy(&out, record.bytes, sizeof(out));
        return out;
    }
    // Repeating an index adds a further position instead of replacing the earlier one: events()
    // adds two under index 0 and expects both. The overlay sees nothing of it until its next load,
    // which reloadConditions() uses to detect a reload.
    void addPosition(int which, int index, const fxdPosition& record)
    {
        command(which, TDC_ADD_POSITION, index, 0, &record, int(sizeof(record)));
    }
    void addOrder(int which, int index, const fxdOrder& record)
    {
        command(which, TDC_ADD_ORDER, index, 0, &record, int(sizeof(record)));
    }
    // The record is taken by value so that a temporary can be passed and still has an address
    // while command() copies it. Its bytes are copied raw, so Record has to be a plain structure.
    // The result is the dealing module's answer to the emit command, which the tests expect to be
    // 0 even for events that change nothing.
    template <class Record> int emitEvent(int code, Record record, int which = 0)
    {
        return command(which, TDC_EMIT, code, 0, &record, int(sizeof(record)));
    }
    // The size of -1 marks an event that comes without a record, as distinct from one with an
    // empty record. The null pointer keeps command() from copying anything.
    int emitNone(int code) { return command(0, TDC_EMIT, code, 0, nullptr, -1); }
    // The requests recorded by that dealing module: message and record bytes.
    QList<QPair<int, QByteArray>> sentRequests(int which = 0)
    {
        QList<QPair<int, QByteArray>> out;
        const int count = command(which, TDC_REQUEST_COUNT);
        for (int i = 0; i < count; ++i) {
            TradeDealingCommand record;
            std::memset(&record, 0, sizeof(record));
            record.kind = TDC_REQUEST;
            record.number = i;
            command(which, record);
            // In the answer, value holds the message code and size the length of the recorded
            // bytes. QByteArray makes its own copy, so the list stays valid after the local record
            // is gone.
            out.append({record.value, QByteArray(reinterpret_cast<const char*>(record.bytes), record.size)});
        }
        return out;
    }
    // Opens a window through the same message the main window would send, with the host widget as
    // its parent, and returns null when the answer is not 0. A new window also makes the overlay
    // reload, which replaces its line objects: pointers to lines have to be taken after this call,
    // not before.
    CVGraphWidget* create()
    {
        CREATEWINDOWCOMPONENT record;
        std::memset(&record, 0, sizeof(record));
        record.parentWindow = reinterpret_cast<intptr_t>(host.get());
        if (core->SendMessage(chart, FX_WINDOWCOMPONENT_CREATE, FX_WPARAM(&record), 0) != 0)
            return nullptr;
        // The component arrives as an untyped pointer to a QWidget, so it is first cast back to
        // that type and only then down to the chart window. A direct cast from the untyped pointer
        // would skip any address adjustment between the two classes.
        auto* window = static_cast<CVGraphWidget*>(static_cast<QWidget*>(record.component));
        g_module = window->module();
        return window;
    }
    // Gives the window one daily candle instrument. The name is copied as UTF-16, two bytes a
    // unit, into a zeroed field, so it has to be short enough to leave a terminating zero. Entry
    // and list live on the stack, which is enough for the duration of the synchronous message.
    int addInstrument(CVGraphWidget* window, const QString& name)
    {
        INDICATOR_DESCRIPTION entry;
        std::memset(&entry, 0, sizeof(entry));
        entry.provider = candle;
        std::memcpy(entry.name, name.utf16(), size_t(name.size()) * 2);
        std::strcpy(entry.quoteType, "Middle");
        entry.period.letter = 'D';
        entry.period.count = 1;
        INDICATOR_DESCRIPTION_LIST list{1, &entry};
        return core->SendMessage(chart, FX_WINDOWCOMPONENT_ADD_QNPA, FX_WPARAM(window), FX_LPARAM(&list));
    }
    CTradeModule& trade() { return g_module->trade(); }
    // Lists the positions of all accounts and after them all orders, each group in the overlay's
    // own order. The expected lists in loadsInterfacesInOrder() and events_data() are written in
    // that sequence.
    QStringList titles()
    {
        QStringList out;
        for (auto& line : trade().positions())
            out << line->GetToolTipInfo();
        for (auto& line : trade().orders())
            out << line->GetToolTipInfo();
        return out;
    }
    // Every trade line a layer or window holds is one the overlay owns.
    bool layersHoldLiveLines()
    {
        // Compares addresses only and never follows the pointer under test, so it gives an answer
        // even for a line that has already been destroyed. A line that fails here must not be
        // dereferenced by the caller.
        auto live = [this](const CTradePrimitive* line) {
            for (auto& p : trade().positions())
                if (p.get() == line)
                    return true;
            for (auto& o : trade().orders())
                if (o.get() == line)
                    return true;
            return false;
        };
        // Goes through every window of the module, not just the one under test, and covers the
        // three places that keep raw line pointers: the window's order set and the two lists of
        // each layer. One dead pointer is enough for false.
        for (CVGraphWidget* window : g_module->widgets()) {
            for (CTradeOrder* o : window->m_setTradeOrders)
                if (!live(o))
                    return false;
            for (int i = 0; i < window->GetAreaCount(); ++i)
                for (CVGraphLayer* layer : window->GetArea(i)->layers()) {
                    for (CTradePosition* p : layer->positions())
                        if (!live(p))
                            return false;
                    for (CTradeOrder* o : layer->orders())
                        if (!live(o))
                            return false;
                }
        }
        return true;
    }

    // A layer of a new window laid out by hand: 1.2 at its bottom row, 1000 rows a unit.
    CVGraphLayer* handLayer(const QRect& rect)
    {
        CVGraphWidget* window = create();
        // The right 50 columns are kept for the scale. With a layer 400 wide this puts the edge at
        // column 350, which positionLines() computes again as x0 to check where titles end.
        window->m_nRightScaleWidth = 50;
        CVGraphLayer* layer = window->GetArea(0)->LayerAt(0);
        layer->rcLayer = rect;
        layer->localMin = 1.2f;
        // With a height of 200 the visible range is 1.2 to 1.4, so a price of 1.25 lies about 50
        // rows above the bottom, while 1.9 and 1.1 fall above and below the layer. The tests pick
        // their prices from this scale.
        layer->localMax = 1.2f + float(rect.height()) / 1000.f;
        layer->pixelsPerUnit = 1000.f;
        return layer;
    }
    // The size matches the layers laid out by handLayer(), and the white ground serves as "nothing
    // drawn" for lastColumn() and for the single-pixel checks.
    static QImage canvas()
    {
        QImage image(400, 200, QImage::Format_RGB32);
        image.fill(Qt::white);
        return image;
    }
    // Collects the rows of one column that have exactly this colour. The alpha bits are masked off
    // on both sides, because settings colours may lack them while the image reports opaque pixels.
    // Blended pixels do not match, so an empty list means only that the pure colour is absent.
    static QList<int> rowsOf(const QImage& image, int x, QRgb colour)
    {
        QList<int> rows;
        for (int y = 0; y < image.height(); ++y)
            if ((image.pixel(x, y) & 0xFFFFFFu) == (colour & 0xFFFFFFu))
                rows << y;
        return rows;
    }
    // The last column with anything drawn in the rows, -1 when none.
    static int lastColumn(const QImage& image, int top, int bottom, int before = 400)
    {
        int last = -1;
        // Rows outside the picture are cut off, so callers may pass values such as y - 5 without
        // checking them. Columns from "before" onwards are left out, which lets positionLines()
        // measure the title without the picture at the layer's edge.
        for (int y = std::max(0, top); y <= std::min(image.height() - 1, bottom); ++y)
            for (int x = 0; x < std::min(before, image.width()); ++x)
                if ((image.pixel(x, y) & 0xFFFFFFu) != 0xFFFFFFu)
                    last = std::max(last, x);
        return last;
    }

    // Talks to the scripted main window. Up to 1023 bytes of UTF-8 text go into a zeroed record.
    // With CMC_COUNT the result is how often the message given as number has arrived; tests take
    // it before and after a step and compare the difference, since earlier steps may already have
    // raised it.
    int mainCommand(int kind, int number = 0, const QString& text = QString())
    {
        ChartMainCommand record;
        std::memset(&record, 0, sizeof(record));
        record.kind = kind;
        record.number = number;
        const QByteArray bytes = text.toUtf8();
        std::memcpy(record.text, bytes.constData(), size_t(std::min(bytes.size(), 1023)));
        void* main = core->FirstInterface(iface::MainWindow, iface::OwnerTolmar, iface::MainWindowObject);
        return core->SendMessage(main, CHARTFIX_MAIN_COMMAND, FX_WPARAM(&record), 0);
    }
    // An empty document of the core, for a node of saved parameters.
    void* document()
    {
        coreXmlText text{0, nullptr, nullptr};
        core->SendMessage(core.get(), CORE_XML_FROM_BYTES, FX_WPARAM(&text), 0);
        return text.document;
    }
    // Writes only the given integers into the defaults document at path.
    void writeDefaults(const QString& path, const QList<QPair<const char*, int>>& values)
    {
        coreXmlFile open;
        std::memset(&open, 0, sizeof(open));
        std::memcpy(open.path, path.utf16(), size_t(path.size()) * 2);
        core->SendMessage(core.get(), CORE_OPEN_XML, FX_WPARAM(&open), 0);
        QVERIFY(open.document);
        {
            // The inner block ends the node's life before CORE_CLOSE_XML, so it never outlives the
            // document it was built on. The values are set first and then written out together by
            // writeParameters().
            CXMLWorkData node(core.get(), open.document, "GraphTradeModuleDefaultParameters", &SendMessageCallback);
            for (const auto& value : values)
                node.writeInteger(value.first, value.second);
            node.writeParameters();
        }
        core->SendMessage(core.get(), CORE_CLOSE_XML, FX_WPARAM(open.document), 0);
    }
    // The plug-in's widgets carry the plug-in's own meta-object: counted by class name.
    static int settingsWidgets(const QWidget& area)
    {
        int count = 0;
        // children() lists direct children only, so a settings widget nested deeper in the area
        // would not be counted.
        for (const QObject* child : area.children())
            count += qstrcmp(child->metaObject()->className(), "CTradePropWidget") == 0 ? 1 : 0;
        return count;
    }
    // The page's Widget item gets a host area, as the main window gives it when it shows the page.
    void giveHost(QWidget* area)
    {
        // Searches both groups for the widget item instead of assuming its place, and skips
        // missing records and items without a value. The host is stored as a plain number, which
        // does not keep it alive, so the area must exist for as long as the page may use it. Call
        // this before ShowPropertyPage(), and again once the page has been dropped.
        for (int group = 0; group < 2; ++group)
            for (int item = 0; item < trade().getCountPropertyInGroup(group); ++item)
                if (PROPERTY* record = trade().getPropertyItem(group, item);
                    record && record->type == PROPERTY_WIDGET && record->value)
                    static_cast<PROPERTY_WIDGET_VALUE*>(record->value)->window = reinterpret_cast<intptr_t>(area);
    }

private slots:
    // One core for the whole run: the chart plug-in's module lives as long
    // as its library and finds the dealing interfaces once.
    void initTestCase()
    {
        // The environment and the Xerces scope come before the core, because the modules loaded
        // afterwards work with both. cleanupTestCase() takes everything down in the opposite
        // order.
        env = std::make_unique<fxtest::TestEnvironment>();
        QVERIFY(env->IsValid());
        xerces = std::make_unique<fxtest::XercesScope>();
        host = std::make_unique<QWidget>();
        host->resize(600, 300);
        core = std::make_unique<CCore>();
        // The chart first: every module then registers its interfaces once.
        QCOMPARE(core->LoadModule(QString::fromUtf8(FX_CHART_MODULE), nullptr), 0);
        QVERIFY(startFixtures(*core,
                              {"fxfix_chartmain", "fxfix_chartcandle", "fxfix_tradedealing", "fxfix_tradedealing2"}));
        // The fixtures are reset before the modules are started and told that the main window is
        // loading. The interfaces are looked up only after these broadcasts, when the modules have
        // had the chance to register them.
        core->BroadcastMessage(FIXTURE_RESET, 0, 0);
        core->BroadcastMessage(CORE_START_MODULE, 0, 0);
        core->BroadcastMessage(CORE_MAINWINDOW_ISLOADING, 0, 0);
        chart = core->FirstInterface(iface::WindowComponent, iface::OwnerTolmar, iface::ChartComponent);
        candle = core->FirstInterface(iface::Candle, iface::OwnerTolmar, iface::CandleObject);
        QVERIFY(chart && candle);
        // The overlay finds the dealing interfaces when the first window comes.
        QVERIFY(create());
        // create() on the line above has also set g_module, without which trade() could not be
        // called. Exactly two interfaces are required, as the helpers address them by index 0 and
        // 1.
        QCOMPARE(int(trade().dealingInterfaces().size()), 2);
        dealing[0] = trade().dealingInterfaces()[0];
        dealing[1] = trade().dealingInterfaces()[1];
    }
    void init()
    {
        // The dealing modules are emptied first and the overlay is reloaded after that, so the
        // load finds nothing and drops the lines of the previous test. In the opposite order the
        // old lines would be read again.
        core->BroadcastMessage(FIXTURE_RESET, 0, 0);
        trade().GetTradeData(false);
        trade().SelectAll(false);
    }
    void cleanup()
    {
        // Each test works on the first window; the others go.
        while (g_module->widgets().size() > 1)
            core->SendMessage(chart, FX_WINDOWCOMPONENT_DELETE, FX_WPARAM(g_module->widgets().back()), 0);
        core->BroadcastMessage(FIXTURE_RESET, 0, 0);
        trade().GetTradeData(false);
    }
    void cleanupTestCase()
    {
        // Works on a copy of the window list, since each delete message changes the list the
        // module keeps and would upset a loop running over it.
        for (CVGraphWidget* window : std::vector<CVGraphWidget*>(g_module->widgets()))
            core->SendMessage(chart, FX_WINDOWCOMPONENT_DELETE, FX_WPARAM(window), 0);
        core->BroadcastMessage(CORE_STOP_MODULE, 0, 0);
        // Cleared while the core is still there, so that GetModule() hands out null, and not a
        // dangling address, while the core and its modules go down.
        g_module = nullptr;
        // The objects go in the reverse order of their creation: the core with its modules first,
        // then the host widget that was the windows' parent, then Xerces and the environment.
        core.reset();
        host.reset();
        xerces.reset();
        env.reset();
    }

    void loadsInterfacesInOrder()
    {
        // The second interface is filled before the first, so the expected order can come only
        // from the order of the interfaces and not from the order of filling. The resulting
        // account indexes are 0 for "first", 1 for the account without a name and 2 for "second".
        addAccount(1, account("second"));
        addPosition(1, 0, position("USD/JPY", -0.2f, 110.25f, 2));
        addAccount(0, account("first"));
        addAccount(0, account(""));
        addOrder(0, 0, order("EUR/USD", 7, 1.25f));
        addPosition(0, 0, position("EUR/USD", 0.1f, 1.2345f));
        addPosition(0, 1, position("GBP/USD", 0.3f, 1.5f));
        QVERIFY(trade().GetTradeData(false));
        QCOMPARE(trade().GetAccName(0), QStringLiteral("first"));
        QCOMPARE(trade().GetAccName(1), QString());
        QCOMPARE(trade().GetAccName(2), QStringLiteral("second"));
        QCOMPARE(trade().GetAccName(-1), QString());
        // Indexes outside 0 to 2 give an empty name, just as the nameless account 1 does. An empty
        // result therefore does not tell a wrong index from an account without a name.
        QCOMPARE(trade().GetAccName(3), QString());
        // Each interface's positions come before its orders.
        QCOMPARE(titles(),
                 (QStringList{"Bought 100000 at 1.2345", "Bought 300000 at 1.5000", "Sold 200000 at 110.25",
                              "Take-Profit 12.50 $"}));
        // The first interface supplies positions 0 and 1, so index 2 is the one from the second
        // interface. Each line remembers the interface it came from.
        QCOMPARE(trade().positions()[2]->dealing(), dealing[1]);
        QCOMPARE(trade().GetAccountByName("first"), session(0, 0));
        QCOMPARE(trade().GetInterfaceByAccountName("second"), dealing[1]);
        // An empty name matches nothing, not even the account without one.
        QCOMPARE(trade().GetAccountByName(""), nullptr);
        QCOMPARE(trade().GetInterfaceByAccountName(""), nullptr);
        fxdDealAccount copy;
        // A copy needs both a handle and a place to put it; with either one null the call answers
        // false. A valid handle fills the caller's record, whose login is then compared.
        QVERIFY(!trade().GetAccountByHandle(nullptr, &copy));
        QVERIFY(!trade().GetAccountByHandle(session(0, 0), nullptr));
        QVERIFY(trade().GetAccountByHandle(session(1, 0), &copy));
        QCOMPARE(QByteArray(copy.login), QByteArray("second"));
    }

    void refusedCountStopsTheLoad()
    {
        addAccount(0, account("first"));
        addAccount(1, account("second"));
        // The first dealing module is told to answer 1, not 0, when asked for its number of
        // accounts. That counts as a refusal and fails the whole load: the account of the second
        // module is not listed either, although that module would have answered.
        command(0, TDC_SET_ANSWER, FXD_GET_COUNT_ACCOUNT, 1);
        QVERIFY(!trade().GetTradeData(false));
        QCOMPARE(int(trade().accounts().size()), 0);
    }

    // A dealing module that reports more than was asked for is held to the capacity.
    void countsAreBounded()
    {
        addAccount(0, account("first"));
        addPosition(0, 0, position("EUR/USD", 0.1f, 1.2345f));
        addOrder(0, 0, order("EUR/USD", 3, 1.3f));
        command(0, TDC_SET_EXTRA, 0, 0);
        TradeDealingCommand extra;
        std::memset(&extra, 0, sizeof(extra));
        extra.kind = TDC_SET_EXTRA;
        extra.value = 0;
        command(0, extra);
        QVERIFY(trade().GetTradeData(false));
        // Lists answer counts beyond their capacity: only what fits is read.
        extra.value = 3;
        command(0, extra);
        trade().GetTradeData(false);
        // The accounts are expected exactly, the lines only up to an upper limit of four. The
        // load's own result is deliberately left open here, as the point is that the sizes stay
        // bounded.
        QCOMPARE(int(trade().accounts().size()), 1);
        QVERIFY(int(trade().positions().size()) <= 4);
        QVERIFY(int(trade().orders().size()) <= 4);
    }

    void events_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("kind"); // 0 position, 1 order, 2 state record, 3 300 bytes
        QTest::addColumn<bool>("known"); // the payload names the known account
        QTest::addColumn<QStringList>("expected");
        // Both positions share instrument and rate and differ only in lots, so the rows for change
        // and remove show that the first match alone is touched. The event record has 0.5 lots at
        // 1.1, unlike either, so neither amount nor rate can be what the match goes by.
        const QStringList start{"Bought 100000 at 1.2345", "Bought 300000 at 1.2345", "Take-Profit 12.50 $"};
        QTest::newRow("add position") << int(FXD_ADD_POSITION) << 0 << true
                                      << QStringList{start[0], start[1], "Bought 500000 at 1.1000", start[2]};
        QTest::newRow("add position, unknown account") << int(FXD_ADD_POSITION) << 0 << false << start;
        QTest::newRow("change first position only")
            << int(FXD_CHANGE_POSITION) << 0 << true << QStringList{"Bought 500000 at 1.1000", start[1], start[2]};
        QTest::newRow("remove first position only")
            << int(FXD_DEL_POSITION) << 0 << true << QStringList{start[1], start[2]};
        QTest::newRow("add order") << int(FXD_ADD_ORDER) << 1 << true
                                   << QStringList{start[0], start[1], start[2], "Stop-loss 40.00 $"};
        QTest::newRow("change order") << int(FXD_CHANGE_ORDER) << 1 << true
                                      << QStringList{start[0], start[1], "Stop-loss 40.00 $"};
        QTest::newRow("remove order") << int(FXD_DEL_ORDER) << 1 << true << QStringList{start[0], start[1]};
        QTest::newRow("state change without 2 and 1") << int(FXD_CHANGE_STATE_IDS_OBJECT) << 2 << true << start;
        QTest::newRow("reload ignored") << int(FXD_RELOAD) << 3 << true << start;
    }
    void events()
    {
        QFETCH(int, code);
        QFETCH(int, kind);
        QFETCH(bool, known);
        QFETCH(QStringList, expected);
        addAccount(0, account("first"));
        addPosition(0, 0, position("EUR/USD", 0.1f, 1.2345f));
        addPosition(0, 0, position("EUR/USD", 0.3f, 1.2345f));
        addOrder(0, 0, order("EUR/USD", 5, 1.3f));
        QVERIFY(trade().GetTradeData(false));
        // With the unknown owner the event's session belongs to no loaded account, and the add
        // event must leave the list as it was.
        void* owner = known ? session(0, 0) : session(0, 5);
        int result = 0;
        if (kind == 0) {
            fxdPosition record = position("EUR/USD", 0.5f, 1.1f);
            record.session = owner;
            result = emitEvent(code, record);
        } else if (kind == 1) {
            // Number 6 is new for the add event; change and remove use 5, the number of the loaded
            // order. Kind 1 with an amount of 40 turns "Take-Profit 12.50 $" into "Stop-loss 40.00
            // $", so a change is visible in the title.
            fxdOrder record = order("EUR/USD", code == FXD_ADD_ORDER ? 6 : 5, 1.2f, 1, 40.f);
            record.session = owner;
            result = emitEvent(code, record);
        } else if (kind == 2) {
            // The last two values are 1 and 2, the reverse of the pair that causes a reload, which
            // shows that their order counts.
            fxdChangeStateIdsObject record{dealing[0], owner, 1, 2};
            result = emitEvent(code, record);
        } else {
            ReloadRecord record{};
            result = emitEvent(code, record);
        }
        QCOMPARE(result, 0);
        QCOMPARE(titles(), expected);
        // tradeData() tells whether the event was handled, not whether anything changed: it is
        // true for the ignored reload and for the unknown account too.
        QVERIFY(g_module->tradeData());
    }

    // Which events reload: a line added to the dealing module since the last
    // load shows only after a reload.
    void reloadConditions_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("payload"); // -1 none, else the value of the record's marker
        QTest::addColumn<bool>("reloads");
        QTest::newRow("account added") << int(FXD_ADD_ACCOUNT) << 0 << true;
        QTest::newRow("account gone") << int(FXD_DEL_ACCOUNT) << 0 << true;
        // The payload packs two values into decimal digits: 21 is taken apart below as 21 / 10 = 2
        // and 21 % 10 = 1, and 0 gives the pair 0 and 0.
        QTest::newRow("state 2 and 1") << int(FXD_CHANGE_STATE_IDS_OBJECT) << 21 << true;
        QTest::newRow("state 0 and 0") << int(FXD_CHANGE_STATE_IDS_OBJECT) << 0 << false;
        QTest::newRow("state without record") << int(FXD_CHANGE_STATE_IDS_OBJECT) << -1 << false;
        QTest::newRow("reload without record") << int(FXD_RELOAD) << -1 << true;
        QTest::newRow("reload, last byte set") << int(FXD_RELOAD) << 1 << true;
        QTest::newRow("reload, last byte 0") << int(FXD_RELOAD) << 0 << false;
        QTest::newRow("another code") << int(FXD_SHOW_REPORT) << 0 << false;
    }
    void reloadConditions()
    {
        QFETCH(int, code);
        QFETCH(int, payload);
        QFETCH(bool, reloads);
        addAccount(0, account("first"));
        addPosition(0, 0, position("EUR/USD", 0.1f, 1.2345f));
        QVERIFY(trade().GetTradeData(false));
        // Added behind the overlay's back, after its load and without an event of its own. The
        // overlay goes on showing one position until something makes it reload, and then shows
        // two, so the count at the end reveals which events do.
        addPosition(0, 0, position("USD/JPY", 0.2f, 110.5f, 2));
        if (payload < 0) {
            emitNone(code);
        } else if (code == FXD_CHANGE_STATE_IDS_OBJECT) {
            fxdChangeStateIdsObject record{dealing[0], session(0, 0), payload / 10, payload % 10};
            emitEvent(code, record);
        } else if (code == FXD_RELOAD) {
            ReloadRecord record{};
            record.bytes[299] = uint8_t(payload);
            emitEvent(code, record);
        } else {
            emitEvent(code, account("first"));
        }
        QCOMPARE(int(trade().positions().size()), reloads ? 2 : 1);
        // A state change without its record is not handled at all: the answer is false.
        QCOMPARE(g_module->tradeData(), !(code == FXD_CHANGE_STATE_IDS_OBJECT && payload < 0));
    }

    // Account events reload; the layers then list only live lines.
    void reloadReleasesEveryHeldLine_data()
    {
        QTest::addColumn<int>("code");
        // Selects the record sent with the event: 0 an account, 1 a position, 2 an order, and -1
        // no record at all.
        QTest::addColumn<int>("kind");
        QTest::newRow("account added") << int(FXD_ADD_ACCOUNT) << 0;
        QTest::newRow("account gone") << int(FXD_DEL_ACCOUNT) << 0;
        QTest::newRow("reload") << int(FXD_RELOAD) << -1;
        QTest::newRow("position removed") << int(FXD_DEL_POSITION) << 1;
        QTest::newRow("order removed") << int(FXD_DEL_ORDER) << 2;
    }
    void reloadReleasesEveryHeldLine()
    {
        QFETCH(int, code);
        QFETCH(int, kind);
        addAccount(0, account("first"));
        addPosition(0, 0, position("EUR/USD", 0.1f, 1.2345f));
        addOrder(0, 0, order("EUR/USD", 5, 1.3f));
        CVGraphWidget* window = create();
        QCOMPARE(addInstrument(window, QStringLiteral("EUR/USD")), 0);
        QVERIFY(trade().GetTradeData(false));
        // Painting the window first means the event meets layers whose lists have already been
        // used for drawing, which is the state in which stale pointers could be left behind.
        window->grab();
        CVGraphLayer* layer = window->GetArea(0)->LayerAt(0);
        QCOMPARE(int(layer->positions().size()), 1);
        QCOMPARE(int(layer->orders().size()), 1);
        // Puts the same raw pointer into the window's own set as well. The set must be empty after
        // the event in every row, even when only a position was removed, because the set does not
        // own the lines in it.
        window->m_setTradeOrders.insert(layer->orders().front());
        if (kind == 0) {
            emitEvent(code, account("first"));
        } else if (kind == 1) {
            fxdPosition record = position("EUR/USD", 0.1f, 1.2345f);
            record.session = session(0, 0);
            emitEvent(code, record);
        } else if (kind == 2) {
            fxdOrder record = order("EUR/USD", 5, 1.3f);
            record.session = session(0, 0);
            emitEvent(code, record);
        } else {
            emitNone(code);
        }
        // Before any paint: a hit test and a Delete key over what the layer holds.
        QVERIFY(layersHoldLiveLines());
        QVERIFY(window->m_setTradeOrders.empty());
        for (CTradePosition* line : layer->positions())
            line->IsUnderMouse(QPoint(10, 10), layer);
        for (CTradeOrder* line : layer->orders())
            line->IsUnderMouse(QPoint(10, 10), layer);
        // A full reload finds both lines again, since the dealing module still reports them, even
        // in the row where an account is said to be gone. The single remove events act on the
        // overlay's list alone: the removed line disappears from the layer and the other kind
        // stays.
        QCOMPARE(int(layer->positions().size()), kind == 1 ? 0 : 1);
        QCOMPARE(int(layer->orders().size()), kind == 2 ? 0 : 1);
    }

    // A deleted layer leaves no address behind in the lines drawn on it last.
    void deletedLayerIsForgotten()
    {
        addAccount(0, account("first"));
        addPosition(0, 0, position("EUR/USD", 0.1f, 1.2345f));
        CVGraphWidget* window = create();
        QCOMPARE(addInstrument(window, QStringLiteral("EUR/USD")), 0);
        QVERIFY(trade().GetTradeData(false));
        window->grab();
        CTradePosition* line = trade().positions().front().get();
        CVGraphArea* area = window->GetArea(0);
        QVERIFY(line->lastLayer() == area->LayerAt(0));
        // The new layer goes in at index 0 and pushes the drawn one to index 1, where the next
        // line deletes it. The area thus keeps a layer, and only the address the line remembers
        // becomes invalid.
        area->InsertGraphLayer(0, new CVGraphLayer(area));
        area->DeleteGraphLayer(1, true);
        QCOMPARE(line->lastLayer(), nullptr);
        QImage image(200, 200, QImage::Format_ARGB32);
        QPainter painter(&image);
        // The picture is not looked at. Drawing and the hit test below just have to run through
        // without using the deleted layer, and the new layer must not count as the one the line
        // was drawn on.
        trade().Draw(painter, area);
        QVERIFY(!line->Contains(QPoint(5, 5), area->LayerAt(0)));
    }

    void requests_data()
    {
        QTest::addColumn<bool>("positionSelected");
        QTest::addColumn<bool>("orderSelected");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<int>("message");
        QTest::addColumn<int>("operation");
        // When a position and an order are both selected, only the position's request goes out.
        // The operation numbers differ by kind: a position uses 0 to change and 1 to delete, an
        // order 1 to change and 2 to delete, since 0 is a new order in newDealAndOrder().
        QTest::newRow("both, delete") << true << true << true << int(FXD_SET_POS_WORK) << 1;
        QTest::newRow("position, change") << true << false << false << int(FXD_SET_POS_WORK) << 0;
        QTest::newRow("order, delete") << false << true << true << int(FXD_SET_ORDER_WORK) << 2;
        QTest::newRow("order, change") << false << true << false << int(FXD_SET_ORDER_WORK) << 1;
        QTest::newRow("nothing") << false << false << true << 0 << 0;
    }
    void requests()
    {
        QFETCH(bool, positionSelected);
        QFETCH(bool, orderSelected);
        QFETCH(bool, remove);
        QFETCH(int, message);
        QFETCH(int, operation);
        addAccount(0, account("first"));
        addPosition(0, 0, position("EUR/USD", 0.1f, 1.2345f));
        // The order number 0x20001 needs more than 16 bits. Cut down to 16 it would become 1, so
        // the comparison further down proves that the full number reaches the request.
        addOrder(0, 0, order("EUR/USD", 0x20001, 1.3f));
        QVERIFY(trade().GetTradeData(false));
        // The two requests get different answers, 7 and 9, so the value returned by the overlay
        // shows which of them it passed back.
        command(0, TDC_SET_ANSWER, FXD_SET_POS_WORK, 7);
        command(0, TDC_SET_ANSWER, FXD_SET_ORDER_WORK, 9);
        trade().positions().front()->selected = positionSelected;
        trade().orders().front()->selected = orderSelected;
        const int answer = remove ? trade().GraphEventDelete() : trade().GraphEventChange();
        const auto sent = sentRequests();
        // A message of 0 in the data row stands for "no request": the answer is then 0 and the
        // dealing module has recorded nothing.
        if (!message) {
            QCOMPARE(answer, 0);
            QVERIFY(sent.isEmpty());
            return;
        }
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].first, message);
        QCOMPARE(answer, message == FXD_SET_POS_WORK ? 7 : 9);
        if (message == FXD_SET_POS_WORK) {
            fxdChangePos record;
            QCOMPARE(sent[0].second.size(), int(sizeof(record)));
            std::memcpy(&record, sent[0].second.constData(), sizeof(record));
            QCOMPARE(record.session, session(0, 0));
            QCOMPARE(QByteArray(record.instrument), QByteArray("EUR/USD"));
            QCOMPARE(record.operation, operation);
        } else {
            fxdChangeOrder record;
            QCOMPARE(sent[0].second.size(), int(sizeof(record)));
            std::memcpy(&record, sent[0].second.constData(), sizeof(record));
            uint32_t id;
            // The order number is expected 20 bytes after the start of the instrument field. It is
            // copied out bytewise because nothing guarantees that this place is aligned for a
            // 32-bit number.
            std::memcpy(&id, sent[0].second.constData() + offsetof(fxdChangeOrder, instrument) + 20, 4);
            QCOMPARE(record.session, session(0, 0));
            QCOMPARE(id, 0x20001u);
            QCOMPARE(record.operation, operation);
            QCOMPARE(record.price, 1.3f);
        }
    }

    void newDealAndOrder()
    {
        addAccount(0, account("first"));
        QVERIFY(trade().GetTradeData(false));
        fxdChangePos deal;
        // With false as the third argument the call only fills in the record with session and
        // instrument; nothing is sent, as the empty request list shows. The order below passes
        // true and is sent at once.
        QCOMPARE(trade().AddPosition("first", "EUR/USD", false, deal), 0);
        QCOMPARE(deal.session, session(0, 0));
        QCOMPARE(QByteArray(deal.instrument), QByteArray("EUR/USD"));
        QVERIFY(sentRequests().isEmpty());
        fxdChangeOrder record;
        trade().AddOrder("first", "USD/JPY", 110.5f, true, record);
        const auto sent = sentRequests();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].first, int(FXD_SET_ORDER_WORK));
        QCOMPARE(record.operation, 0);
        QCOMPARE(record.price, 110.5f);
        QCOMPARE(QByteArray(record.instrument), QByteArray("USD/JPY"));
        // An account nobody logged in: nothing goes anywhere.
        QCOMPARE(trade().AddPosition("nobody", "EUR/USD", true, deal), 0);
        // The session is cleared for an unknown account, although the same record still held a
        // valid one from the earlier call. The request count at the end stays at the one order
        // sent before.
        QCOMPARE(deal.session, nullptr);
        QCOMPARE(trade().AddOrder("nobody", "EUR/USD", 1.1f, true, record), 0);
        QCOMPARE(sentRequests().size(), 1);
    }

    void selection()
    {
        addAccount(0, account("first"));
        fxdOrder linked = order("EUR/USD", 1, 1.3f);
        uint32_t link = 2;
        // The number of the linked order lies 6 bytes into this field and is written with memcpy,
        // as that place need not be aligned. It makes order 1 point to order 2.
        std::memcpy(linked.zero + 6, &link, 4);
        addOrder(0, 0, linked);
        addOrder(0, 0, order("EUR/USD", 2, 1.2f, 1));
        addPosition(0, 0, position("EUR/USD", 0.1f, 1.2345f));
        QVERIFY(trade().GetTradeData(false));
        auto& orders = trade().orders();
        trade().SelectOne(orders[0].get());
        QVERIFY(orders[0]->selected);
        // Selecting order 1 marks order 2 as linked-selected through the stored number, without
        // selecting it itself. The mark follows the selection and is gone after SelectAll(false).
        QVERIFY(orders[1]->linkSelected);
        QCOMPARE(trade().GetSelected(), orders[0].get());
        trade().SelectAll(true);
        QVERIFY(orders[1]->linkSelected);
        // With everything selected, GetSelected() returns the position and not the first order, so
        // positions take precedence. This matches requests(), where the position's request wins.
        QCOMPARE(trade().GetSelected(), static_cast<CTradePrimitive*>(trade().positions()[0].get()));
        trade().SelectAll(false);
        QVERIFY(!orders[1]->linkSelected);
        QVERIFY(!trade().IsSomeSelected());
    }

    void positionLines_data()
    {
        QTest::addColumn<float>("lots");
        QTest::addColumn<float>("rate");
        QTest::addColumn<int>("mark"); // 0 none, 1 selected, 2 linked-selected
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("state");
        QTest::newRow("bought in view") << 0.1f << 1.2345f << 0 << "Bought 100000 at 1.2345" << 0;
        QTest::newRow("selected") << 0.1f << 1.2345f << 1 << "Bought 100000 at 1.2345" << 0;
        QTest::newRow("linked-selected") << 0.1f << 1.2345f << 2 << "Bought 100000 at 1.2345" << 0;
        // Only an amount above zero counts as bought, so zero lots fall on the sold side, in the
        // title as well as in the line's colour.
        QTest::newRow("nothing is sold") << 0.0f << 1.2345f << 0 << "Sold 0 at 1.2345" << 0;
        // The hand-made layer ends at 1.4, so 1.9 leaves it at the top and gives state 2. The next
        // row, 1.1, lies under the lower end of 1.2 and gives state 1; a line in view has state 0.
        QTest::newRow("above") << 0.1f << 1.9f << 1 << "Bought 100000 at 1.9000" << 2;
        QTest::newRow("below") << -0.25f << 1.1f << 0 << "Sold 250000 at 1.1000" << 1;
        // Amounts past what a 32-bit number holds.
        QTest::newRow("5,000 lots bought") << 5000.0f << 1.2345f << 0 << "Bought 5000000000 at 1.2345" << 0;
        // 2,148 lots are 2,148,000,000 units, just above the signed limit of 2,147,483,647. The
        // 5,000 lots of the row before give 5,000,000,000, which is also more than an unsigned
        // 32-bit number can hold.
        QTest::newRow("2,148 lots sold") << -2148.0f << 1.2345f << 0 << "Sold 2148000000 at 1.2345" << 0;
    }
    void positionLines()
    {
        QFETCH(float, lots);
        QFETCH(float, rate);
        QFETCH(int, mark);
        QFETCH(QString, title);
        QFETCH(int, state);
        addAccount(0, account("first"));
        addPosition(0, 0, position("EUR/USD", lots, rate));
        QVERIFY(trade().GetTradeData(false));
        CVGraphLayer* layer = handLayer(QRect(0, 0, 400, 200));
        CTradePosition* line = trade().positions().front().get();
        QCOMPARE(line->title(), title);
        line->selected = mark == 1;
        line->linkSelected = mark == 2;
        QImage image = canvas();
        {
            // The painter lives in its own block so that it has finished with the image before the
            // pixels are read.
            QPainter painter(&image);
            line->Draw(painter, layer);
        }
        QCOMPARE(line->offscreen, state);
        const TradeProp& settings = *trade().FindProperty(layer->GetWidget());
        const QRgb colour = lots > 0 ? settings.BuyColor : settings.SellColor;
        // The layer's width less the 50 columns of the right scale gives 350. Titles end shortly
        // before this column, and the picture for a line out of view is expected to reach it or go
        // beyond.
        const int x0 = 400 - 50;
        const int y = layer->CalcY(rate);
        // Column 10 is far to the left of the right-aligned titles, so the rows found there belong
        // to the line and its selection marks only.
        const QList<int> rows = rowsOf(image, 10, colour);
        const QList<int> selected = rowsOf(image, 10, qRgb(255, 153, 143));
        const QList<int> linked = rowsOf(image, 10, qRgb(255, 199, 143));
        if (state != 0) {
            // No line and no marks: the picture at the edge and the title before it.
            QVERIFY(rows.isEmpty() && selected.isEmpty());
            // The picture stands 36 rows down from the top for a line above the layer. For one
            // below it starts at 199 - 35 = 164. It is 16 rows high in both cases, hence top + 15.
            const int top = state == 2 ? 36 : 200 - 1 - 35;
            QVERIFY(lastColumn(image, top, top + 15) >= x0);
            const int last = lastColumn(image, 0, 199, x0);
            QVERIFY2(last <= x0 - 11 && last >= x0 - 14, qPrintable(QString::number(last)));
            return;
        }
        QVERIFY(!rows.isEmpty() && rows.contains(y));
        QVERIFY(rows.first() >= y - 1 && rows.last() <= y + 1);
        // The selection marks lie two rows to either side of the line and leave the line's own row
        // in its normal colour. The linked marks are closer, one row away.
        if (mark == 1)
            QVERIFY(selected.contains(y - 2) && selected.contains(y + 2) && !selected.contains(y));
        else
            QVERIFY(selected.isEmpty());
        // The line itself covers one of the two thin marks.
        if (mark == 2)
            QVERIFY(!linked.isEmpty() && linked.size() <= 2 && (linked.contains(y - 1) || linked.contains(y + 1)));
        // Reading stops five rows above the line, which leaves out the line and its marks, so the
        // last column found belongs to the title. It has to end one to four columns before the
        // scale.
        const int last = lastColumn(image, 0, y - 5);
        QVERIFY2(last <= x0 - 1 && last >= x0 - 4, qPrintable(QString::number(last)));
    }

    // A line that a dealing event adds is drawn in the window's look at once,
    // with one window painting (the strip's case), never in the defaults.
    void addedLinesTakeTheWindowsLook_data()
    {
        QTest::addColumn<int>("kind"); // 0 position, 1 order
        QTest::addColumn<float>("lots");
        QTest::newRow("sold position") << 0 << -0.2f;
        QTest::newRow("bought position") << 0 << 0.2f;
        QTest::newRow("order") << 1 << 0.0f;
    }
    void addedLinesTakeTheWindowsLook()
    {
        QFETCH(int, kind);
        QFETCH(float, lots);
        addAccount(0, account("first"));
        addPosition(0, 0, position("EUR/USD", 0.1f, 1.2345f));
        QVERIFY(trade().GetTradeData(false));
        CVGraphLayer* layer = handLayer(QRect(0, 0, 400, 200));
        const TradeProp& settings = *trade().FindProperty(layer->GetWidget());
        // A generic lambda, because positions and orders have different types. The painter is
        // ended explicitly before the image is handed back, so no painter is active on a picture
        // the caller is reading.
        auto paint = [&](auto* line) {
            QImage image = canvas();
            QPainter painter(&image);
            line->Draw(painter, layer);
            painter.end();
            return image;
        };
        // Draws the loaded line first, so the window's look has been applied once before the event
        // arrives. A line added afterwards must not depend on the look being applied a second
        // time.
        QVERIFY(rowsOf(paint(trade().positions().front().get()), 10, settings.BuyColor)
                    .contains(layer->CalcY(1.2345f)));
        if (kind == 0) {
            fxdPosition record = position("EUR/USD", lots, 1.28f);
            record.session = session(0, 0);
            QCOMPARE(emitEvent(FXD_ADD_POSITION, record), 0);
            QCOMPARE(int(trade().positions().size()), 2);
            CTradePosition* added = trade().positions().back().get();
            const QRgb colour = lots > 0 ? settings.BuyColor : settings.SellColor;
            QVERIFY(rowsOf(paint(added), 10, colour).contains(layer->CalcY(1.28f)));
            QVERIFY(rowsOf(paint(added), 10, qRgb(0, 0, 255)).isEmpty());
        } else {
            fxdOrder record = order("EUR/USD", 6, 1.28f);
            record.session = session(0, 0);
            QCOMPARE(emitEvent(FXD_ADD_ORDER, record), 0);
            QCOMPARE(int(trade().orders().size()), 1);
            CTradeOrder* added = trade().orders().back().get();
            // Painting is what fills in the order's shape. Its colour and pen style are then
            // compared directly, not through pixels, and the colours without their alpha bits.
            paint(added);
            QCOMPARE(added->shape.color & 0xFFFFFFu, settings.ActiveColor & 0xFFFFFFu);
            QCOMPARE(added->shape.penStyle, settings.StandbyLineType);
        }
    }

    // A title is laid out once, and again when its text or font changes:
    // drawn right-aligned, a longer text starts further left.
    void titleFollowsItsTextAndFont()
    {
        addAccount(0, account("first"));
        addPosition(0, 0, position("EUR/USD", 0.1f, 1.25f));
        QVERIFY(trade().GetTradeData(false));
        CVGraphLayer* layer = handLayer(QRect(0, 0, 400, 200));
        CTradePosition* line = trade().positions().front().get();
        const int y = layer->CalcY(1.25f);
        // The first and last columns of the title above the line.
        auto title = [&] {
            QImage image = canvas();
            {
                QPainter painter(&image);
                line->Draw(painter, layer);
            }
            int first = image.width();
            // Both limits are taken from the rows that end five above the line, so neither the
            // line nor its marks count as part of the title.
            const int last = lastColumn(image, 0, y - 5);
            for (int row = 0; row <= y - 5; ++row)
                for (int x = 0; x < 400; ++x)
                    if ((image.pixel(x, row) & 0xFFFFFFu) != 0xFFFFFFu)
                        first = std::min(first, x);
            return qMakePair(first, last);
        };
        const auto shortTitle = title();
        QVERIFY(shortTitle.first < shortTitle.second);
        // Drawing an unchanged line again must give the same extent, so the stored layout is
        // reused without shifting the text.
        QCOMPARE(title(), shortTitle);
        fxdPosition bigger = position("EUR/USD", 1.0f, 1.25f);
        // Ten times the lots turn 100000 into 1000000, one digit more. The right end must stay
        // where it was, and only the left end may move.
        line->Update(&bigger);
        QCOMPARE(line->title(), QStringLiteral("Bought 1000000 at 1.2500"));
        const auto longTitle = title();
        QCOMPARE(longTitle.second, shortTitle.second);
        QVERIFY2(longTitle.first < shortTitle.first, qPrintable(QString::number(longTitle.first)));
        QFont& font = layer->area()->properties.Font;
        const QFont kept = font;
        font.setPointSize(font.pointSize() + 6);
        const auto largeFont = title();
        // The font is a reference into the area's properties. It is put back before the
        // comparisons, since a failing one would leave the function at once.
        font = kept;
        QCOMPARE(largeFont.second, shortTitle.second);
        QVERIFY2(largeFont.first < longTitle.first, qPrintable(QString::number(largeFont.first)));
    }

    // Corridors: the level and both borders with their titles, the band
    // between the borders filled within the layer only.
    void corridor_data()
    {
        QTest::addColumn<bool>("positions");
        QTest::addColumn<bool>("swapped");
        QTest::newRow("shown") << true << false;
        QTest::newRow("positions hidden") << false << false;
        QTest::newRow("borders the other way round") << true << true;
    }
    void corridor()
    {
        QFETCH(bool, positions);
        QFETCH(bool, swapped);
        addAccount(0, account("tunnel", 1));
        fxdPosition record = position("EUR/USD", 0.1f, 1.28f);
        // The order is level, positive border, negative border. In the swapped row the positive
        // border of 1.24 lies below the negative one of 1.31, and the band between them must still
        // be filled.
        const float levels[3] = {1.27f, swapped ? 1.24f : 1.31f, swapped ? 1.31f : 1.24f};
        // Level, positive and negative border: floats at bytes 59, 63 and 67
        // of the record (after the session pointer), past the zero float at 55.
        auto* bytes = reinterpret_cast<unsigned char*>(&record);
        const float zero = -9.f; // never read as a price
        std::memcpy(bytes + FX_RECORD_SIZE(55, 1), &zero, 4);
        std::memcpy(bytes + FX_RECORD_SIZE(59, 1), &levels[0], 4);
        std::memcpy(bytes + FX_RECORD_SIZE(63, 1), &levels[1], 4);
        std::memcpy(bytes + FX_RECORD_SIZE(67, 1), &levels[2], 4);
        addPosition(0, 0, record);
        // The layer starts at column 100: the band must not run past its right edge.
        // A new window reloads: the lines are taken afterwards.
        CVGraphLayer* layer = handLayer(QRect(100, 0, 200, 200));
        auto* line = dynamic_cast<CTradePosCorr*>(trade().positions().front().get());
        QVERIFY(line);
        QCOMPARE(line->tunnelLevel, levels[0]);
        QCOMPARE(line->tunnelPositive, levels[1]);
        QCOMPARE(line->tunnelNegative, levels[2]);
        TradeProp& settings = *trade().FindProperty(layer->GetWidget());
        settings.ShowPositionsOnChart = positions;
        settings.ShowPrice = true;
        // The settings are edited in place here, without going through the overlay, so the test
        // raises the revision itself before anything is drawn with them.
        ++settings.revision;
        QVERIFY(line->IsDrawnTunnel(layer));
        QImage image = canvas();
        {
            QPainter painter(&image);
            // The background comes first: the filled band would otherwise be painted over the
            // lines and titles.
            line->Draw_Bg(painter, layer);
            line->Draw(painter, layer);
        }
        const QRgb fill = settings.CorridorFillColor;
        // 1.29 lies between the borders 1.24 and 1.31 and away from the lines themselves, so the
        // row shows plain fill. The layer covers columns 100 to 299: column 150 must be filled,
        // while 99 and 320 stay white.
        const int inside = layer->CalcY(1.29f);
        QCOMPARE(image.pixel(150, inside) & 0xFFFFFFu, fill & 0xFFFFFFu);
        QCOMPARE(image.pixel(320, inside) & 0xFFFFFFu, 0xFFFFFFu);
        QCOMPARE(image.pixel(99, inside) & 0xFFFFFFu, 0xFFFFFFu);
        QVERIFY(rowsOf(image, 200, settings.CorridorLineColor).contains(layer->CalcY(1.27f)));
        QVERIFY(rowsOf(image, 200, settings.CorridorLineUpColor).contains(layer->CalcY(levels[1])));
        QVERIFY(rowsOf(image, 200, settings.CorridorLineDownColor).contains(layer->CalcY(levels[2])));
        // Hiding the positions removes only the line at the opening price. The corridor's three
        // lines are drawn in both cases, as checked above.
        QCOMPARE(rowsOf(image, 200, settings.BuyColor).isEmpty(), !positions);
        // A point on any of the four prices is on the corridor.
        for (float price : {1.28f, levels[0], levels[1], levels[2]})
            QVERIFY(line->Contains(QPoint(150, layer->CalcY(price) + 4), layer));
        // 1.295 is inside the filled band but 15 rows from both 1.28 and 1.31, well past the 4
        // rows allowed. The band itself is therefore not part of the hit area, only the four lines
        // are.
        QVERIFY(!line->Contains(QPoint(150, layer->CalcY(1.295f)), layer));
        // Without an account answer the numbers take a point and no group separator.
        QVERIFY(line->GetToolTipInfo().endsWith(swapped ? QStringLiteral("Negative border: 1.3100")
                                                        : QStringLiteral("Negative border: 1.2400")));
    }

    void orderTitles_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("digits");
        QTest::addColumn<QString>("name");
        QTest::newRow("take-profit") << 0 << 4 << "Take-Profit";
        QTest::newRow("stop-loss") << 1 << 4 << "Stop-loss";
        // Only index 0 is a take-profit; an index of 7 with no meaning of its own is still titled
        // "Stop-loss".
        QTest::newRow("any other index") << 7 << 0 << "Stop-loss";
    }
    void orderTitles()
    {
        QFETCH(int, kind);
        QFETCH(int, digits);
        QFETCH(QString, name);
        addAccount(0, account("first"));
        fxdOrder record = order("EUR/USD", 1, 1.25f, kind, 1234.5f);
        record.digits = uint8_t(digits);
        addOrder(0, 0, record);
        // No explicit load is needed, since opening the window reloads the overlay. The order
        // therefore has to be added before this call and the line taken after it.
        CVGraphLayer* layer = handLayer(QRect(0, 0, 400, 200));
        CTradeOrder* line = trade().orders().front().get();
        QVERIFY2(line->GetToolTipInfo().startsWith(name + QLatin1Char(' ')), qPrintable(line->GetToolTipInfo()));
        // The sign goes first only in English.
        QCOMPARE(line->GetToolTipInfo().endsWith(QStringLiteral(" $")), !trade().EnglishMoney());
        // Status 0 is drawn whenever orders are.
        QVERIFY(line->IsDrawn(layer));
        // The flag belongs to this one window, so the line stops being drawn on its layers while
        // the order itself stays loaded. The revision is raised along with the flag, as in
        // corridor().
        trade().FindProperty(layer->GetWidget())->ShowOrdersOnChart = false;
        ++trade().FindProperty(layer->GetWidget())->revision;
        QVERIFY(!line->IsDrawn(layer));
    }

    void hitTests_data()
    {
        QTest::addColumn<float>("price");
        QTest::addColumn<int>("dy"); // rows from the line (in view)
        QTest::addColumn<QPoint>("point"); // absolute, when the line is out of view
        QTest::addColumn<bool>("sameLayer");
        QTest::addColumn<bool>("expected");
        QTest::newRow("4 rows above") << 1.25f << -4 << QPoint() << true << true;
        QTest::newRow("4 rows below") << 1.25f << 4 << QPoint() << true << true;
        QTest::newRow("5 rows below") << 1.25f << 5 << QPoint() << true << false;
        QTest::newRow("5 rows above") << 1.25f << -5 << QPoint() << true << false;
        QTest::newRow("another layer") << 1.25f << 0 << QPoint() << false << false;
        // The squares: columns 380 to 395 of a layer 400 wide, rows 36 to 51 above, 164 to 179 below.
        QTest::newRow("above: square corner") << 1.9f << 0 << QPoint(380, 36) << true << true;
        QTest::newRow("above: square far corner") << 1.9f << 0 << QPoint(395, 51) << true << true;
        QTest::newRow("above: under the square") << 1.9f << 0 << QPoint(395, 52) << true << false;
        QTest::newRow("above: right of it") << 1.9f << 0 << QPoint(396, 40) << true << false;
        QTest::newRow("below: square") << 1.0f << 0 << QPoint(390, 199 - 35) << true << true;
        QTest::newRow("below: left of it") << 1.0f << 0 << QPoint(379, 199 - 30) << true << false;
    }
    void hitTests()
    {
        QFETCH(float, price);
        QFETCH(int, dy);
        QFETCH(QPoint, point);
        QFETCH(bool, sameLayer);
        QFETCH(bool, expected);
        addAccount(0, account("first"));
        addPosition(0, 0, position("EUR/USD", 0.1f, price));
        QVERIFY(trade().GetTradeData(false));
        CVGraphLayer* layer = handLayer(QRect(0, 0, 400, 200));
        CTradePosition* line = trade().positions().front().get();
        QImage image = canvas();
        {
            QPainter painter(&image);
            // The hit test depends on the last drawing: it needs the layer the line was drawn on
            // and whether the line was in view. Without this step there would be nothing to test
            // against.
            line->Draw(painter, layer);
        }
        CVGraphLayer* tested = layer;
        if (!sameLayer) {
            // The second layer gets the same rectangle and scale, so the point would hit there
            // too. Only the layer's identity differs, and that alone has to make the test fail.
            tested = new CVGraphLayer(layer->area());
            layer->area()->AddGraphLayer(tested);
            tested->rcLayer = layer->rcLayer;
            tested->localMin = layer->localMin;
            tested->pixelsPerUnit = layer->pixelsPerUnit;
        }
        // A default QPoint means "use the distance from the line". isNull() is also true for the
        // point 0, 0, so a data row cannot name that corner as an absolute position.
        const QPoint at = point.isNull() ? QPoint(30, layer->CalcY(price) + dy) : point;
        QCOMPARE(line->Contains(at, tested), expected);
    }

    void settingsDefaults()
    {
        CVGraphWidget* window = create();
        const TradeProp* settings = trade().FindProperty(window);
        QVERIFY(settings);
        QVERIFY(settings->ShowPositionsOnChart && settings->ShowOrdersOnChart && settings->ShowOrderActive &&
                settings->ShowOrderStandby);
        QVERIFY(!settings->ShowOrderCancelled && !settings->ShowOrderDone);
        QVERIFY(!settings->ShowAccount && !settings->ShowInstr && !settings->ShowLot && !settings->ShowPrice);
        QVERIFY(settings->ShowCorridorOnChart && settings->ShowCor && settings->FillCor);
        QCOMPARE(settings->texts.styles.size(), 5);
        // The corridor's texts, by their keys (this test's module has no translations):
        // its group, its two flags and its four colours, each with its tool tip.
        const TradeTexts& texts = settings->texts;
        QCOMPARE(texts.corridorGroup, QStringLiteral("Tr0245"));
        QCOMPARE(texts.showCor, QStringLiteral("Tr0141"));
        QCOMPARE(texts.showCorTip, QStringLiteral("G0191"));
        QCOMPARE(texts.fillCor, QStringLiteral("Tr0142"));
        QCOMPARE(texts.fillCorTip, QStringLiteral("G0192"));
        QCOMPARE(texts.corridorLineColor, QStringLiteral("Tr0249"));
        QCOMPARE(texts.corridorUpColor, QStringLiteral("Tr0250"));
        QCOMPARE(texts.corridorDownColor, QStringLiteral("Tr0251"));
        QCOMPARE(texts.corridorLineColorTip, QStringLiteral("G0193"));
        QCOMPARE(texts.corridorUpColorTip, QStringLiteral("G0194"));
        QCOMPARE(texts.corridorDownColorTip, QStringLiteral("G0195"));
        QCOMPARE(texts.corridorFillColor, QStringLiteral("Tr0143"));
        QCOMPARE(texts.corridorFillColorTip, QStringLiteral("G0196"));
        // A second call keeps what the window has.
        trade().FindProperty(window)->DoneLineType = 5;
        // 5 differs from the initial value of 3, so a call that set up the window's properties
        // anew would be noticed. The language change below is held to the same rule.
        trade().CreateProperty(window);
        QCOMPARE(trade().FindProperty(window)->DoneLineType, 5);
        // A language change re-translates and keeps every setting.
        coreChangeGlobalParameters change{1, 0};
        QCOMPARE(core->SendMessage(chart, CORE_CHANGE_GLOBAL_PARAMETERS, FX_WPARAM(&change), 0), 0);
        QCOMPARE(trade().FindProperty(window)->DoneLineType, 5);
        QCOMPARE(trade().FindProperty(window)->texts.styles.size(), 5);
    }

    void savedStateRoundTrip()
    {
        CVGraphWidget* window = create();
        TradeProp& settings = *trade().FindProperty(window);
        void* doc = document();
        QVERIFY(doc);
        CXMLWorkData node(core.get(), doc, "TradeData", &SendMessageCallback);
        trade().SaveToXml(&node, window);
        // Colours are opaque ARGB words written as signed numbers.
        QCOMPARE(node.readInteger("BuyColor", 0), int32_t(0xFF84B9E7u));
        QCOMPARE(node.readInteger("DoneLineType", 0), 3);
        // A copy, while settings is a reference to the window's live object. The fields are then
        // changed one by one to other values, so that a field LoadFromXml() failed to restore
        // would show up as different.
        const TradeProp saved = settings;
        settings.ShowPositionsOnChart = false;
        settings.ShowOrderDone = true;
        settings.StandbyLineType = 1;
        settings.PendingColor = 0x010203;
        settings.ShowPrice = true;
        settings.FillCor = false;
        settings.CorridorFillColor = 0;
        trade().LoadFromXml(&node, window);
        QCOMPARE(settings.ShowPositionsOnChart, saved.ShowPositionsOnChart);
        QCOMPARE(settings.ShowOrderDone, saved.ShowOrderDone);
        QCOMPARE(settings.StandbyLineType, saved.StandbyLineType);
        QCOMPARE(settings.PendingColor, saved.PendingColor);
        QCOMPARE(settings.ShowPrice, saved.ShowPrice);
        QCOMPARE(settings.FillCor, saved.FillCor);
        QCOMPARE(settings.CorridorFillColor, saved.CorridorFillColor);
        // A stored colour without alpha bits comes back opaque.
        node.writeInteger("BuyColor", 0x00112233);
        trade().LoadFromXml(&node, window);
        // The field keeps just the 24 colour bits: 0x00112233 comes back as 0x112233, while saving
        // writes them with the alpha bits set, as the 0xFF word above shows.
        QCOMPARE(settings.BuyColor, 0x112233u);
        node.writeInteger("BuyColor", 0);
        trade().LoadFromXml(&node, window);
        // A stored 0 is a real colour, black, and is not replaced by a default as if the value
        // were absent.
        QCOMPARE(settings.BuyColor, 0u);
    }

    void defaultsDocument()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QVERIFY(QDir(folder.path()).mkpath("etc"));
        const QString path = folder.path() + "/etc/graph_ids.vdd";
        mainCommand(CMC_SET_FOLDER, 0, folder.path());
        // Without the document no window makes one.
        create();
        // Opened twice, because neither the first window nor one that finds settings already in
        // use may write the document.
        create();
        QVERIFY(!QFile::exists(path));
        // A document with one setting changes that setting alone.
        writeDefaults(path, {{"DoneLineType", 5}});
        QVERIFY(QFile::exists(path));
        CVGraphWidget* window = create();
        // A fresh TradeProp supplies the built-in values. Only DoneLineType is set to the stored
        // 5, so the comparisons show that keys missing from the document fall back to these
        // values.
        TradeProp expected;
        expected.DoneLineType = 5;
        const TradeProp& settings = *trade().FindProperty(window);
        QCOMPARE(settings.DoneLineType, 5);
        QCOMPARE(settings.StandbyLineType, expected.StandbyLineType);
        QCOMPARE(settings.BuyColor, expected.BuyColor);
        QCOMPARE(settings.ShowOrderDone, expected.ShowOrderDone);
        // Without a work folder, or with a path the request cannot hold, nothing is opened.
        mainCommand(CMC_SET_FOLDER, 0, QString());
        QVERIFY(!trade().LoadDefaultProperties(window));
        QVERIFY(!trade().SaveDefaultProperties(window));
        // The folder name of 250 letters is still allowed as one path component on usual file
        // systems. With its separator and the 18 characters of "/etc/graph_ids.vdd" it adds 269
        // characters to the temporary folder's path, which is more than the request can hold.
        const QString deep = folder.path() + "/" + QString(250, QLatin1Char('d'));
        QVERIFY(QDir().mkpath(deep + "/etc"));
        mainCommand(CMC_SET_FOLDER, 0, deep);
        QVERIFY(!trade().SaveDefaultProperties(window));
        QVERIFY(!QFile::exists(deep + "/etc/graph_ids.vdd"));
    }

    // The page shown for one window and then another: one widget, bound to the second.
    // The overlay's page head: "Chart trading" ("G0089" here), no description, owned by the
    // chart module's interface and the overlay; a reset takes the new texts.
    void pageHead()
    {
        const auto text = [](const unsigned short* units) {
            return QString::fromUtf16(reinterpret_cast<const char16_t*>(units));
        };
        create();
        const PROPERTY_PAGE& page = trade().page();
        QCOMPARE(text(page.name), QStringLiteral("G0089"));
        QCOMPARE(text(page.caption), QStringLiteral("G0089"));
        QCOMPARE(text(page.description), QString());
        QCOMPARE(page.owner.object, static_cast<void*>(&trade()));
        QVERIFY(page.owner.handle);
        trade().CreatePropertyPage(QStringLiteral("Other"), QStringLiteral("About it"));
        QCOMPARE(text(trade().page().name), QStringLiteral("Other"));
        QCOMPARE(text(trade().page().description), QStringLiteral("About it"));
        // Setting the properties up again replaces the title given by hand, so texts passed to
        // CreatePropertyPage() last only until the next reset.
        trade().InitProperties();
        QCOMPARE(text(trade().page().name), QStringLiteral("G0089"));
    }

    void pageForTwoWindows()
    {
        CVGraphWidget* first = create();
        CVGraphWidget* second = create();
        QWidget area;
        giveHost(&area);
        const int hidden = mainCommand(CMC_COUNT, PROPERTY_HIDE_PAGE);
        trade().ShowPropertyPage(first);
        QVERIFY(trade().shownWidget());
        QCOMPARE(trade().shownWidget()->window(), static_cast<void*>(first));
        trade().ShowPropertyPage(first);
        // Showing the page again for the same window must not hide it first, so the count stays
        // the same.
        QCOMPARE(mainCommand(CMC_COUNT, PROPERTY_HIDE_PAGE), hidden);
        // The main window would drop its host area with the page.
        delete trade().shownWidget();
        // The widget has been deleted as if its host had gone, so the page needs a host again.
        // With no widget left, showing the page for the second window sends no hide message.
        giveHost(&area);
        trade().ShowPropertyPage(second);
        QCOMPARE(mainCommand(CMC_COUNT, PROPERTY_HIDE_PAGE), hidden);
        QVERIFY(trade().shownWidget());
        QCOMPARE(trade().shownWidget()->window(), static_cast<void*>(second));
        QCOMPARE(settingsWidgets(area), 1);
        core->SendMessage(chart, FX_WINDOWCOMPONENT_DELETE, FX_WPARAM(first), 0);
        // Deleting a window leaves no shown widget, although the page was bound to the other
        // window at that moment.
        QVERIFY(!trade().shownWidget());
    }

    void pageShownForAThenB()
    {
        CVGraphWidget* first = create();
        CVGraphWidget* second = create();
        QWidget area;
        giveHost(&area);
        trade().ShowPropertyPage(first);
        QVERIFY(trade().shownWidget());
        const int hidden = mainCommand(CMC_COUNT, PROPERTY_HIDE_PAGE);
        trade().ShowPropertyPage(second);
        // Here the first window's widget still exists when the page is asked for another window.
        // The page is therefore hidden exactly once and then shown with a widget bound to the
        // second window.
        QCOMPARE(mainCommand(CMC_COUNT, PROPERTY_HIDE_PAGE), hidden + 1);
        QVERIFY(trade().shownWidget());
        QCOMPARE(trade().shownWidget()->window(), static_cast<void*>(second));
    }

    void applyWithSaveAsDefault()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QVERIFY(QDir(folder.path()).mkpath("etc"));
        mainCommand(CMC_SET_FOLDER, 0, folder.path());
        CVGraphWidget* window = create();
        QWidget area;
        giveHost(&area);
        trade().ShowPropertyPage(window);
        CTradePropWidget* widget = trade().shownWidget();
        QVERIFY(widget);
        widget->doneCheckBox->setChecked(true);
        // The combo box counts from 0 and the line types from 1, so index 4 is stored as
        // DoneLineType 5, as checked further down.
        widget->doneStyleComboBox->setCurrentIndex(4);
        CPropertyHead applied(trade().page());
        int group = -1;
        // Finds the group by its shape, a single item that is not the widget, so the test does not
        // depend on which of the two groups holds the "save as default" flag.
        for (int g = 0; g < 2; ++g)
            if (trade().getCountPropertyInGroup(g) == 1 && trade().getPropertyItem(g, 0)->type != PROPERTY_WIDGET)
                group = g;
        QVERIFY(group >= 0);
        // The flag is set in a separate copy of the page, as a main window would hand back edited
        // values. The overlay's own page stays untouched until ApplyPropertyPage().
        applied.SetProperty(group, 0, QVariant(true));
        const int reshown = mainCommand(CMC_COUNT, PROPERTY_RESHOW_ITEM);
        PROPERTY_CHANGE change{&applied.page(), &trade(), 1, 0};
        trade().ApplyPropertyPage(&change);
        QVERIFY(trade().FindProperty(window)->ShowOrderDone);
        QCOMPARE(trade().FindProperty(window)->DoneLineType, 5);
        QVERIFY(QFile::exists(folder.path() + "/etc/graph_ids.vdd"));
        // The flag works once: after saving it is false again in the overlay's page, and one
        // reshow request brings the display in line with it.
        QCOMPARE(trade().GetPropertyItem(group, 0).toBool(), false);
        QCOMPARE(mainCommand(CMC_COUNT, PROPERTY_RESHOW_ITEM), reshown + 1);
        // A new window reads the document.
        CVGraphWidget* next = create();
        QCOMPARE(trade().FindProperty(next)->DoneLineType, 5);
        // Left (kind 0): the widget is forgotten.
        PROPERTY_CHANGE left{&applied.page(), &trade(), 0, 0};
        trade().ApplyPropertyPage(&left);
        QVERIFY(!trade().shownWidget());
        // Clears the work folder, which is removed together with this test's temporary directory.
        mainCommand(CMC_SET_FOLDER, 0, QString());
    }

    // After the last account is gone a shown page is hidden.
    void lastAccountGoneHidesThePage()
    {
        addAccount(0, account("first"));
        CVGraphWidget* window = create();
        QWidget area;
        giveHost(&area);
        trade().ShowPropertyPage(window);
        QVERIFY(trade().shownWidget());
        const int hidden = mainCommand(CMC_COUNT, PROPERTY_HIDE_PAGE);
        // The event makes the overlay reload, and the reload reads the dealing module's list. The
        // accounts must be gone from there first, otherwise the account would be found again and
        // the page would have no reason to close.
        command(0, TDC_CLEAR_ACCOUNTS);
        emitEvent(FXD_DEL_ACCOUNT, account("first"));
        QCOMPARE(mainCommand(CMC_COUNT, PROPERTY_HIDE_PAGE), hidden + 1);
        QVERIFY(!trade().shownWidget());
    }

    void toolTips()
    {
        addAccount(0, account("first"));
        addPosition(0, 0, position("EUR/USD", 0.1f, 1.2345f));
        addPosition(0, 0, position("EUR/USD", -0.2f, 1.2345f));
        addOrder(0, 0, order("EUR/USD", 1, 1.2345f));
        CVGraphWidget* window = create();
        QCOMPARE(addInstrument(window, QStringLiteral("EUR/USD")), 0);
        QVERIFY(trade().GetTradeData(false));
        CVGraphLayer* layer = window->GetArea(0)->LayerAt(0);
        // Set before painting, because the checks need the price 1.2345 to lie within the rows of
        // the layer, whose scale is laid out by the paint.
        window->m_bTradeInSelftuning = true;
        window->grab();
        const int y = layer->CalcY(1.2345f);
        QVERIFY(y >= layer->rcLayer.top() && y <= layer->rcLayer.bottom());
        // Two rows off the line is within the reach of the hit test. Both positions at this price
        // are listed, separated by an empty line, and the order at the same price adds nothing to
        // the text. Twenty rows off, nothing is found.
        QCOMPARE(trade().GetToolTipInfo(QPoint(50, y + 2), layer),
                 QStringLiteral("Bought 100000 at 1.2345\r\n\r\nSold 200000 at 1.2345"));
        QCOMPARE(trade().GetToolTipInfo(QPoint(50, y + 20), layer), QString());
    }

    // The money sign of an order's title leads only while the core's current
    // interface language is "English"; with no language files (as the other
    // tests run) it follows. Last: the core keeps its languages.
    void orderSignFollowsTheLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("title");
        QTest::newRow("English") << "English" << "Take-Profit $ 1234.50";
        QTest::newRow("German") << "German" << "Take-Profit 1234.50 $";
        QTest::newRow("English again") << "English" << "Take-Profit $ 1234.50";
    }
    void orderSignFollowsTheLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, title);
        addAccount(0, account("first"));
        addOrder(0, 0, order("EUR/USD", 1, 1.25f, 0, 1234.5f));
        QVERIFY(trade().GetTradeData(false));
        if (!languagesLoaded) {
            // Checked before any language file exists, so it covers the state in which the other
            // tests run: the sign comes last.
            QCOMPARE(trade().orders().front()->GetToolTipInfo(), QStringLiteral("Take-Profit 1234.50 $"));
            const QString folder = core->GetFolderPath(FX_FOLDER_LANGUAGES);
            QVERIFY(QDir().mkpath(folder));
            for (const char* name : {"English", "German"}) {
                // The file is chosen by the first letter of the language. The header names the
                // language and the translation zone; the list of translations stays empty, as only
                // the current language matters here.
                QFile file(folder + (name[0] == 'E' ? "/chart_en.lng" : "/chart_de.lng"));
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write(QByteArray("[Set]\r\nLanguage=") + name + "\r\nZONE=CTranslateMainGui\r\n[Translate]\r\n");
            }
            core->InitLanguage(false);
            languagesLoaded = true;
        }
        const QByteArray name = language.toLatin1();
        // The name is passed as a plain character pointer, so the byte array holding it has to
        // live until the call returns.
        QCOMPARE(core->HandleMessage(CORE_SET_LANGUAGE, FX_WPARAM(name.constData()), 1), 0);
        // There is no reload after the language change, so the title must be put together from the
        // current language when it is asked for. The third row returns to English to show that the
        // switch works both ways.
        QCOMPARE(trade().orders().front()->GetToolTipInfo(), title);
    }
};

// Supplies main() with the application object that the widgets need. The class is declared in a
// source file, so its generated meta-object code has to be included below it.
QTEST_MAIN(TestTradeOverlay)
#include "tst_tradeoverlay.moc"
