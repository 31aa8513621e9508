// The chart window's trade paths through the real core with the chart plug-in
// and a scripted dealing module: the press on an edge marker, the double
// click, the context menu's trading block, the cut's trade deletion, and the
// area's press and Delete key on real trade lines.
#include "core/app/core.h"
#include "core/testing/fixturehost.h"
#include "core/testing/xercesscope.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/dealingrecords.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/testing/scripteddialogs.h"
#include "modkit/testing/testenvironment.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/tests/fixtures/chartfixtures.h"
#include "modules/chart/trade/trademodule.h"
#include "modules/chart/window/graphwidget.h"
#include "modules/chart/window/linestudy.h"

#include <QAction>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {
// Runs trade actions on chart windows and checks them by what arrives at the dealing side. A test
// first fills the scripted dealing module with accounts, positions and orders through command
// records, then opens a window, which loads those lines and paints them once. It acts on the
// window with events, menu entries or direct calls, and reads back the requests the dealing module
// has recorded. The core, the plug-ins and the module pointer below are shared by the whole run,
// so init() and cleanup() empty the dealing module and reload the trade data around each test.
// Nothing may use the pointer before create() has set it.
CVGraphModule* g_module = nullptr;

// The record is zeroed first and the copy stops one byte short of the field, so the login ends in
// a zero even when it is too long and gets cut.
fxdDealAccount account(const char* login)
{
    fxdDealAccount record;
    std::memset(&record, 0, sizeof(record));
    std::strncpy(record.login, login, sizeof(record.login) - 1);
    return record;
}

// The symbol is copied without its terminator and cut at the field's size; the zeroed record
// supplies the end for shorter names. "EUR/USD" fills 7 bytes and the zeros follow. Lots are not
// units: the tool tip test below expects 0.1 to read as 100000.
fxdPosition position(const char* symbol, float lots, float rate)
{
    fxdPosition record;
    std::memset(&record, 0, sizeof(record));
    std::memcpy(record.name, symbol, std::min(std::strlen(symbol), sizeof(record.name)));
    record.lots = lots;
    record.openPrice = rate;
    record.digits = 4;
    return record;
}

// Built like position(), with the id stored as the order number. The amount is a fixed filler,
// since no test here checks it.
fxdOrder order(const char* symbol, uint32_t id, float price)
{
    fxdOrder record;
    std::memset(&record, 0, sizeof(record));
    std::memcpy(record.name, symbol, std::min(std::strlen(symbol), sizeof(record.name)));
    record.orderNumber = id;
    record.price = price;
    record.amount = 12.5f;
    record.digits = 4;
    return record;
}

// One request as the dealing module recorded it: the message number and the raw bytes of its
// record. The bytes carry no type, so a test compares the message first and then picks the
// matching decoder: position() for FXD_SET_POS_WORK, order() for FXD_SET_ORDER_WORK.
struct Request
{
    int message = 0;
    QByteArray bytes;
    fxdChangePos position() const
    {
        // Copied into a zeroed record rather than cast in place: the byte array promises no
        // alignment, and a recording shorter than the struct leaves the remaining fields zero
        // instead of reading past its end.
        fxdChangePos record;
        std::memset(&record, 0, sizeof(record));
        std::memcpy(&record, bytes.constData(), std::min(size_t(bytes.size()), sizeof(record)));
        return record;
    }
    fxdChangeOrder order() const
    {
        // Bounded in the same way as position(); called on a position request it would yield
        // fields read from the wrong layout, without any error.
        fxdChangeOrder record;
        std::memset(&record, 0, sizeof(record));
        std::memcpy(&record, bytes.constData(), std::min(size_t(bytes.size()), sizeof(record)));
        return record;
    }
};
} // namespace

// Hands out the plug-in's own module, which create() takes from a chart window. Null before the
// first window exists and again once cleanupTestCase() has let go of it.
CModule* GetModule()
{
    return g_module;
}

// Holds one core with its plug-ins for all tests. The members are built in initTestCase() and
// released by hand in the opposite order in cleanupTestCase(), so a new member that others depend
// on needs its place in both.
class TestTradeWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::TestEnvironment> env;
    std::unique_ptr<fxtest::XercesScope> xerces;
    std::unique_ptr<fxtest::CScriptedDialogs> dialogs;
    // Parent handed to every chart window made here, so it has to stay until the last of them is
    // deleted.
    std::unique_ptr<QWidget> host;
    std::unique_ptr<CCore> core;
    // Interfaces found in the core once its modules are started. They are plain handles, not owned
    // here, and mean nothing after the core is reset.
    void* chart = nullptr;
    void* candle = nullptr;
    void* tools = nullptr;
    // The two scripted dealing modules, in the order in which the trade module lists them. The
    // "which" argument of the helpers below is an index into this array.
    void* dealing[2] = {nullptr, nullptr};

    // The record travels both ways: the dealing module reads the command from it and writes its
    // answer into it, which session() and sent() then read. The return value is the module's own
    // result, used as the count for TDC_REQUEST_COUNT.
    int command(int which, TradeDealingCommand& record)
    {
        return core->SendMessage(dealing[which], CHARTFIX_DEALING_COMMAND, FX_WPARAM(&record), 0);
    }
    // For commands whose answer is the return value alone, since the record is local and lost on
    // return. The caller must keep the size within the record's byte field.
    int command(int which, int kind, int number = 0, const void* bytes = nullptr, int size = 0)
    {
        TradeDealingCommand record;
        std::memset(&record, 0, sizeof(record));
        record.kind = kind;
        record.number = number;
        record.size = size;
        // Without bytes, or with size 0, the payload stays zeroed, as for a plain query like
        // TDC_REQUEST_COUNT.
        if (bytes && size > 0)
            std::memcpy(record.bytes, bytes, size_t(size));
        return command(which, record);
    }
    // Changes the dealing module only. The tests let the chart see it through the next
    // GetTradeData(), which chartWithLines() calls; an account, position or order added after that
    // needs its own call.
    void addAccount(int which, const char* login)
    {
        const fxdDealAccount record = account(login);
        command(which, TDC_ADD_ACCOUNT, 0, &record, int(sizeof(record)));
    }
    void addPosition(int which, int index, const fxdPosition& record)
    {
        command(which, TDC_ADD_POSITION, index, &record, int(sizeof(record)));
    }
    void addOrder(int which, int index, const fxdOrder& record)
    {
        command(which, TDC_ADD_ORDER, index, &record, int(sizeof(record)));
    }
    // Fetches the session pointer that a request is expected to carry. It is only compared with
    // the record's session field and never followed.
    void* session(int which, int index)
    {
        TradeDealingCommand record;
        std::memset(&record, 0, sizeof(record));
        record.kind = TDC_SESSION;
        record.number = index;
        command(which, record);
        void* out = nullptr;
        // The pointer arrives as the first bytes of a byte field, so it is copied out rather than
        // read through a cast that would assume alignment.
        std::memcpy(&out, record.bytes, sizeof(out));
        return out;
    }
    // Reads the recorded requests one at a time: first the count, then one query per index. An
    // empty list means that nothing was asked, which several tests rely on, and looking at one
    // dealing module says nothing about the other.
    QList<Request> sent(int which = 0)
    {
        QList<Request> out;
        const int count = command(which, TDC_REQUEST_COUNT);
        for (int i = 0; i < count; ++i) {
            TradeDealingCommand record;
            std::memset(&record, 0, sizeof(record));
            record.kind = TDC_REQUEST;
            record.number = i;
            command(which, record);
            // In the answer, value holds the message number and size the length of the recorded
            // bytes; QByteArray takes its own copy, so the local record may go.
            out.append({record.value, QByteArray(reinterpret_cast<const char*>(record.bytes), record.size)});
        }
        return out;
    }
    // Asks the plug-in for a window by message, as a host program would, and gives null if it
    // refuses. It also sets g_module, so the first successful call is what makes trade() usable.
    CVGraphWidget* create()
    {
        CREATEWINDOWCOMPONENT record;
        std::memset(&record, 0, sizeof(record));
        record.parentWindow = reinterpret_cast<intptr_t>(host.get());
        if (core->SendMessage(chart, FX_WINDOWCOMPONENT_CREATE, FX_WPARAM(&record), 0) != 0)
            return nullptr;
        // The component comes back as an untyped pointer to a QWidget. Going through QWidget first
        // keeps the downcast right should the base not lie at the start of the class.
        auto* window = static_cast<CVGraphWidget*>(static_cast<QWidget*>(record.component));
        g_module = window->module();
        return window;
    }
    // Puts an instrument on the window with the scripted candle object as its provider. Returns
    // the message's result, where 0 means success. The description lives on this stack frame,
    // which is enough for the synchronous call.
    int addInstrument(CVGraphWidget* window, const QString& name)
    {
        INDICATOR_DESCRIPTION entry;
        std::memset(&entry, 0, sizeof(entry));
        entry.provider = candle;
        // The name is stored as UTF-16, hence two bytes a character: "EUR/USD" copies 14 bytes,
        // and the zeroed rest of the field ends it.
        std::memcpy(entry.name, name.utf16(), size_t(name.size()) * 2);
        std::strcpy(entry.quoteType, "Middle");
        entry.period.letter = 'D';
        entry.period.count = 1;
        INDICATOR_DESCRIPTION_LIST list{1, &entry};
        return core->SendMessage(chart, FX_WINDOWCOMPONENT_ADD_QNPA, FX_WPARAM(window), FX_LPARAM(&list));
    }
    // Needs g_module, so it may be called only after create() has succeeded once.
    CTradeModule& trade() { return g_module->trade(); }
    // A window showing EUR/USD, its trade lines loaded and drawn once.
    CVGraphWidget* chartWithLines(bool tradeInScale = true)
    {
        CVGraphWidget* window = create();
        if (!window || addInstrument(window, QStringLiteral("EUR/USD")) != 0)
            return nullptr;
        // The order matters: the lines are loaded and the scale flag is set before the grab,
        // because painting is what puts the lines into the layers' lists and settles whether a
        // line is off screen. The grab paints at once, with no event loop, so tests can read both
        // right after.
        trade().GetTradeData(false);
        // With the flag on, the automatic scale stretches to take in the trade lines; with it off,
        // the scale follows the series alone and a far line stays outside.
        window->m_bTradeInSelftuning = tradeInScale;
        window->resize(500, 300);
        window->grab();
        return window;
    }
    static CVGraphLayer* firstLayer(CVGraphWidget* window) { return window->GetArea(0)->LayerAt(0); }
    // Delivered synchronously, so its effects are complete on return and the event can live on the
    // stack. The button serves both as the cause of the event and as the state of the held
    // buttons.
    static void press(QWidget* window, const QPoint& at, Qt::MouseButton button = Qt::LeftButton)
    {
        QMouseEvent event(QEvent::MouseButtonPress, at, button, button, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &event);
    }
    // Sends the double click alone, without the press and release that precede it with a real
    // mouse, so whatever happens comes from the double click's own path. Being no slot, this
    // overload is not run as a test.
    static void doubleClick(QWidget* window, const QPoint& at)
    {
        QMouseEvent event(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &event);
    }
    // The context menu of the window's first area at the point.
    std::unique_ptr<QMenu> contextMenu(CVGraphWidget* window, const QPoint& at)
    {
        // The caller owns the menu and must keep it alive while it triggers entries. The current
        // area is set by hand because no mouse movement has told the window where the pointer is,
        // and the menu is hidden so that the test works on its actions only.
        auto menu = std::make_unique<QMenu>();
        window->m_nCurrentArea = 0;
        window->RightMouseMenu(menu.get(), at);
        menu->hide();
        return menu;
    }
    // Looks at this menu's own entries and not inside its submenus. That is what lets a test
    // prove, by a null result, that the trading entries have moved down into submenus.
    static QAction* entry(QMenu* menu, const QString& text)
    {
        for (QAction* action : menu->actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }
    // Matches only an action that holds a menu, so a plain entry with the same text is passed
    // over. Null if there is none.
    static QMenu* submenu(QMenu* menu, const QString& title)
    {
        for (QAction* action : menu->actions())
            if (action->menu() && action->text() == title)
                return action->menu();
        return nullptr;
    }
    // A second layer of the first area that shows the instrument too: a
    // second series of the instrument's data source lies there, so both
    // layers list its trade lines.
    static bool instrumentOnTwoLayers(CVGraphWidget* window)
    {
        // Expects an area with a single layer and a trade line already loaded: the new layer is
        // then number 1, and the result is true only if both layers list at least one line.
        CVGraphArea* area = window->GetArea(0);
        area->AddGraphLayer(new CVGraphLayer(area, "second"));
        CVIndicator* source = window->m_indicators.front();
        auto* extra = new CVPrimitive(1, area->LayerAt(1), 1);
        // The extra series draws from the same data array as the first one, and both belong to one
        // data source, so the instrument is the same on both layers rather than a second one with
        // an equal name.
        extra->CreatePrimitive(source->primitives().front()->array());
        extra->indicator = source;
        source->primitives().push_back(extra);
        // Painting again fills the lists of the new layer; without it the check below would still
        // find them empty.
        window->grab();
        return area->LayerAt(0)->orders().size() + area->LayerAt(0)->positions().size() > 0 &&
            area->LayerAt(1)->orders().size() + area->LayerAt(1)->positions().size() > 0;
    }
    // A second instrument in the first area: a data source over a copy of
    // the first one's array under another name.
    fxDataPointArray secondArray;
    void addSecondInstrument(CVGraphWidget* window, const QString& name)
    {
        // Kept in a member and not in a local, because the series below is given its address and
        // the window is still used after this method returns. The copy belongs to the latest call
        // only.
        secondArray = *window->m_indicators.front()->primitives().front()->array();
        // Cleared before the new name goes in, so a shorter name does not keep the tail of the old
        // one.
        std::memset(secondArray.instrument.name, 0, sizeof(secondArray.instrument.name));
        std::memcpy(secondArray.instrument.name, name.utf16(), size_t(name.size()) * 2);
        CVIndicator* source = window->AddIndicator(nullptr);
        source->SetPrimary(true);
        auto* series = new CVPrimitive(0, window->GetArea(0)->LayerAt(0), 0);
        series->CreatePrimitive(&secondArray);
        // The link is needed both ways: the series names its source here, and the source lists the
        // series on the next line.
        series->indicator = source;
        source->primitives().push_back(series);
    }
    // Taken through the module's own translation, so the tests find the menu entries under
    // whichever language is current.
    QString deal() { return g_module->tr("Tr0038Deal"); }
    QString placeOrder() { return g_module->tr("Tr0178"); }

private slots:
    // Builds the environment from the bottom up, then loads the chart plug-in and the fixtures
    // before the start message goes out, so that all of them receive it. The interfaces are looked
    // up only after that.
    void initTestCase()
    {
        env = std::make_unique<fxtest::TestEnvironment>();
        QVERIFY(env->IsValid());
        xerces = std::make_unique<fxtest::XercesScope>();
        dialogs = std::make_unique<fxtest::CScriptedDialogs>();
        host = std::make_unique<QWidget>();
        host->resize(600, 400);
        core = std::make_unique<CCore>();
        QCOMPARE(core->LoadModule(QString::fromUtf8(FX_CHART_MODULE), nullptr), 0);
        QVERIFY(startFixtures(*core, {"fxfix_chartmain", "fxfix_chartcandle", "fxfix_tradedealing",
                                      "fxfix_tradedealing2", "fxfix_chartls"}));
        core->BroadcastMessage(FIXTURE_RESET, 0, 0);
        core->BroadcastMessage(CORE_START_MODULE, 0, 0);
        core->BroadcastMessage(CORE_MAINWINDOW_ISLOADING, 0, 0);
        chart = core->FirstInterface(iface::WindowComponent, iface::OwnerTolmar, iface::ChartComponent);
        candle = core->FirstInterface(iface::Candle, iface::OwnerTolmar, iface::CandleObject);
        tools = core->FirstInterface(iface::LineStudies, iface::OwnerTolmar, iface::LineStudiesObject);
        QVERIFY(chart && candle && tools);
        // This first window sets g_module and is left open between tests, as cleanup() stops at
        // one window. The two dealing interfaces expected next are those of the two trade dealing
        // fixtures.
        QVERIFY(create());
        QCOMPARE(int(trade().dealingInterfaces().size()), 2);
        dealing[0] = trade().dealingInterfaces()[0];
        dealing[1] = trade().dealingInterfaces()[1];
    }
    void init()
    {
        // The reset comes before the reload: the trade module then reads an empty dealing side and
        // drops its lines, and no selection is carried over from an earlier test.
        core->BroadcastMessage(FIXTURE_RESET, 0, 0);
        trade().GetTradeData(false);
        trade().SelectAll(false);
    }
    void cleanup()
    {
        // The loop relies on each delete message shortening the module's list. Windows opened by
        // the test go, and one stays for the next test.
        while (g_module->widgets().size() > 1)
            core->SendMessage(chart, FX_WINDOWCOMPONENT_DELETE, FX_WPARAM(g_module->widgets().back()), 0);
        core->BroadcastMessage(FIXTURE_RESET, 0, 0);
        trade().GetTradeData(false);
    }
    void cleanupTestCase()
    {
        // Walks over a copy, because each deletion changes the module's own list.
        for (CVGraphWidget* window : std::vector<CVGraphWidget*>(g_module->widgets()))
            core->SendMessage(chart, FX_WINDOWCOMPONENT_DELETE, FX_WPARAM(window), 0);
        core->BroadcastMessage(CORE_STOP_MODULE, 0, 0);
        // Cleared before the core goes, since the module belongs to a plug-in that the core loaded
        // and GetModule() must not hand out a dead pointer.
        g_module = nullptr;
        core.reset();
        host.reset();
        dialogs.reset();
        xerces.reset();
        env.reset();
    }

    // A press on the marker of a line beyond the layer's range stretches the scale once.
    void edgeMarker_data()
    {
        QTest::addColumn<bool>("isOrder");
        QTest::addColumn<bool>("onMarker");
        QTest::addColumn<bool>("toggles");
        QTest::newRow("position's marker") << false << true << true;
        QTest::newRow("order's marker") << true << true << true;
        QTest::newRow("beside the marker") << false << false << false;
    }
    void edgeMarker()
    {
        QFETCH(bool, isOrder);
        QFETCH(bool, onMarker);
        QFETCH(bool, toggles);
        addAccount(0, "first");
        // Far above what the series shows.
        if (isOrder)
            addOrder(0, 0, order("EUR/USD", 3, 50.f));
        else
            addPosition(0, 0, position("EUR/USD", 0.1f, 50.f));
        // The flag starts as false, so finding it true after the press can only come from the
        // marker.
        CVGraphWidget* window = chartWithLines(false);
        QVERIFY(window);
        CVGraphLayer* layer = firstLayer(window);
        // The cast on one branch gives the two line types a common base, without which the
        // conditional expression would not compile.
        const CTradePrimitive* line = isOrder ? static_cast<const CTradePrimitive*>(trade().orders().front().get())
                                              : trade().positions().front().get();
        // 2 stands for a line above the range: at 50 the line is far over the prices shown, so its
        // marker is in the upper corner.
        QCOMPARE(line->offscreen, 2);
        const QRect& r = layer->rcLayer;
        // A point 4 pixels inside the marker, whose column starts 19 pixels before the right edge.
        // In a layer from 0 to 499 that is x = 484, with y = 20 for an order and y = 40 for a
        // position, as the two kinds have their own rows. The miss is 40 pixels further left.
        const QPoint marker(r.right() - r.left() - 19 + 4, (isOrder ? 16 : 36) + 4);
        const QPoint at = onMarker ? marker : marker + QPoint(-40, 0);
        press(window, at);
        QCOMPARE(window->m_bTradeInSelftuning, toggles);
    }

    // The overlay's marks in the corners of the area are painted after
    // everything else of the area: the series' last-value line, laid across
    // the rows of the upper mark, lies under the mark in the window's picture.
    void tradeMarksLieOnTop()
    {
        addAccount(0, "first");
        addPosition(0, 0, position("EUR/USD", 0.1f, 50.f));
        CVGraphWidget* window = chartWithLines(false);
        QVERIFY(window);
        // The marks' pictures come with the skin: the main window names one (here none, the built-in look).
        mwiSkinDate skin;
        std::memset(&skin, 0, sizeof(skin));
        core->SendMessage(chart, MWI_CHANGE_NAME_SKIN, FX_WPARAM(&skin), 0);
        CVGraphArea* area = window->GetArea(0);
        CVGraphLayer* layer = firstLayer(window);
        CVPrimitive* series = window->m_indicators.front()->primitives().front();
        // Without the last-value line there would be nothing to lie under the mark, and the test
        // would prove nothing.
        QVERIFY(window->m_bLastCandleIndicator);
        // The marks alone, as the overlay paints them for this area.
        auto marksAlone = [&] {
            // On a transparent image just the marks leave opaque pixels, so the alpha value later
            // tells which pixels of the window's picture to compare.
            QImage marks(window->size(), QImage::Format_ARGB32);
            marks.fill(Qt::transparent);
            QPainter painter(&marks);
            trade().Draw(painter, area);
            return marks;
        };
        QImage marks = marksAlone();
        int top = -1, bottom = -1;
        // Finds the first and last rows with a fully opaque pixel in the upper half;
        // half-transparent edges are left out. The row between them is where the line is to run.
        for (int y = 0; y < marks.height() / 2; ++y)
            for (int x = 0; x < marks.width(); ++x)
                if (qAlpha(marks.pixel(x, y)) == 255) {
                    top = top < 0 ? y : top;
                    bottom = y;
                }
        QVERIFY2(top >= 0, "no upper mark");
        const int row = (top + bottom) / 2;
        // A fixed scale that puts the last close on that row.
        const float close = float(series->GetClose(series->GetDataPointCount() - 1));
        const QRect r = layer->rcLayer;
        // Self-tuning is switched off first, or the next painting would work out its own range and
        // undo the values set here.
        layer->selfTuning = false;
        layer->pixelsPerUnit = float(r.bottom() + 1 - r.top());
        // One unit of price spans the full height, and a value's row is counted up from the
        // bottom. With a height of 200, a bottom edge at 200 and the row at 25, the minimum is the
        // close less 175 / 200 = 0.875 and the maximum is the close plus 0.125. The position at 50
        // remains far above, so its mark stays.
        layer->localMin = close - float(r.bottom() + 1 - row) / layer->pixelsPerUnit;
        layer->localMax = layer->localMin + 1.0f;
        // A colour of its own, so the line can be recognised by a single pixel.
        series->firstColor = QColor(0, 190, 0);
        const QImage picture = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Confirms that the fixed scale has outlasted the painting and that the line really lies
        // on the chosen row.
        QCOMPARE(layer->CalcY(close), row);
        // The line is there, left of the mark.
        QCOMPARE(QColor(picture.pixel(layer->rcLayer.left() + 5, row)), QColor(0, 190, 0));
        // Painted anew, because the scale has changed since the first image and the marks must be
        // those of the picture they are compared with.
        marks = marksAlone();
        int covered = 0, onRow = 0;
        for (int y = 0; y < marks.height(); ++y)
            for (int x = 0; x < marks.width(); ++x) {
                const QRgb mark = marks.pixel(x, y);
                if (qAlpha(mark) != 255)
                    continue;
                onRow += y == row ? 1 : 0;
                // Alpha is masked off on both sides, so colour alone decides. A differing pixel
                // means that something was painted over the mark.
                if ((picture.pixel(x, y) & 0xFFFFFFu) != (mark & 0xFFFFFFu))
                    ++covered;
            }
        // Guards against an empty success: with no mark left on the line's row, a count of 0
        // covered pixels would say nothing.
        QVERIFY(onRow > 0);
        QCOMPARE(covered, 0);
    }

    // A double click on an order asks for a new order, elsewhere for a new deal; nothing without an account.
    void doubleClick_data()
    {
        QTest::addColumn<bool>("withAccount");
        QTest::addColumn<bool>("onOrder");
        QTest::addColumn<int>("message");
        QTest::newRow("on the order line") << true << true << int(FXD_SET_ORDER_WORK);
        QTest::newRow("elsewhere") << true << false << int(FXD_SET_POS_WORK);
        QTest::newRow("no account") << false << false << 0;
    }
    void doubleClick()
    {
        QFETCH(bool, withAccount);
        QFETCH(bool, onOrder);
        QFETCH(int, message);
        if (withAccount) {
            addAccount(0, "first");
            // Two accounts with one dealing module, so the session check below also shows that the
            // request goes to the first of them.
            addAccount(0, "second");
            addOrder(0, 0, order("EUR/USD", 4, 1.3456f));
        }
        CVGraphWidget* window = chartWithLines();
        QVERIFY(window);
        CVGraphLayer* layer = firstLayer(window);
        const int y = layer->CalcY(1.3456f);
        // The hit is one pixel below the order's line. The miss is 40 pixels away on the side of
        // the layer's centre, so it stays inside: with the centre at 130, a line at 200 is missed
        // at 160 and one at 60 at 100. Without an account no line exists, and the centre will do.
        const QPoint at = !withAccount
            ? layer->rcLayer.center()
            : QPoint(layer->rcLayer.left() + 60, onOrder ? y + 1 : (y > layer->rcLayer.center().y() ? y - 40 : y + 40));
        QVERIFY(layer->rcLayer.contains(at));
        window->m_nCurrentArea = 0;
        doubleClick(window, at);
        const QList<Request> requests = sent();
        // A message of 0 in the data stands for no request at all.
        if (!message) {
            QVERIFY(requests.isEmpty());
            return;
        }
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].message, message);
        if (message == FXD_SET_ORDER_WORK) {
            const fxdChangeOrder record = requests[0].order();
            // Operation 0 asks for something new, both here and for positions; the tests further
            // down expect 1 for closing a position and 2 for deleting an order.
            QCOMPARE(record.operation, 0);
            QCOMPARE(record.session, session(0, 0));
            QCOMPARE(QByteArray(record.instrument), QByteArray("EUR/USD"));
        } else {
            const fxdChangePos record = requests[0].position();
            QCOMPARE(record.operation, 0);
            QCOMPARE(record.session, session(0, 0));
            QCOMPARE(QByteArray(record.instrument), QByteArray("EUR/USD"));
        }
    }

    // The trading block's shape: entries directly with one account, a submenu for each of two.
    void tradingBlock_data()
    {
        QTest::addColumn<int>("accounts");
        QTest::addColumn<bool>("isStatic");
        QTest::newRow("one account") << 1 << false;
        QTest::newRow("two accounts") << 2 << false;
        QTest::newRow("static chart") << 1 << true;
    }
    void tradingBlock()
    {
        QFETCH(int, accounts);
        QFETCH(bool, isStatic);
        addAccount(0, "first");
        // The second account sits with the other dealing module, so a request sent to the wrong
        // one would show.
        if (accounts > 1)
            addAccount(1, "second");
        CVGraphWidget* window = chartWithLines();
        QVERIFY(window);
        window->m_bStatic = isStatic;
        const auto menu = contextMenu(window, firstLayer(window)->rcLayer.center());
        if (isStatic) {
            QVERIFY(!entry(menu.get(), deal()));
            QVERIFY(!submenu(menu.get(), QStringLiteral("first")));
            window->m_bStatic = false;
            return;
        }
        QList<QMenu*> holders;
        if (accounts == 1) {
            // With one account the entries lie in the context menu itself; with two, each login
            // has a submenu, and the menu's top level must not hold the entry as well.
            holders << menu.get();
        } else {
            holders << submenu(menu.get(), QStringLiteral("first")) << submenu(menu.get(), QStringLiteral("second"));
            QVERIFY(!entry(menu.get(), deal()));
        }
        for (QMenu* holder : holders) {
            QVERIFY(holder);
            QVERIFY(entry(holder, deal()));
            QVERIFY(entry(holder, placeOrder()));
        }
        // One trigger, one request, from the account whose menu holds the entry.
        entry(holders.back(), deal())->trigger();
        // The last holder belongs to the account added last: index 0 with one account, index 1
        // with two, which is also the number of its dealing module.
        const int which = accounts - 1;
        const QList<Request> requests = sent(which);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].message, int(FXD_SET_POS_WORK));
        QCOMPARE(requests[0].position().operation, 0);
        QCOMPARE(requests[0].position().session, session(which, 0));
        QCOMPARE(QByteArray(requests[0].position().instrument), QByteArray("EUR/USD"));
        if (accounts > 1)
            QVERIFY(sent(0).isEmpty());
    }

    // Two instruments in the area: one submenu for each, each entry for its own instrument.
    void tradingBlockTwoInstruments()
    {
        addAccount(0, "first");
        CVGraphWidget* window = chartWithLines();
        QVERIFY(window);
        // Nothing is painted after this; the menu has to find the second instrument from the
        // series in the area.
        addSecondInstrument(window, QStringLiteral("GBP/USD"));
        const auto menu = contextMenu(window, firstLayer(window)->rcLayer.center());
        QVERIFY(!entry(menu.get(), deal()));
        QMenu* first = submenu(menu.get(), QStringLiteral("EUR/USD"));
        QMenu* second = submenu(menu.get(), QStringLiteral("GBP/USD"));
        QVERIFY(first && second);
        QVERIFY(entry(first, placeOrder()));
        // Triggered on the second instrument on purpose: a request that always took the window's
        // first one would carry EUR/USD and fail below.
        entry(second, deal())->trigger();
        const QList<Request> requests = sent();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(QByteArray(requests[0].position().instrument), QByteArray("GBP/USD"));
    }

    // "Place order" is open only with a position on the window's first instrument.
    void placeOrderEnabled_data()
    {
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("position on the instrument") << QStringLiteral("EUR/USD") << true;
        QTest::newRow("position on another") << QStringLiteral("USD/JPY") << false;
        QTest::newRow("no position") << QString() << false;
    }
    void placeOrderEnabled()
    {
        QFETCH(QString, symbol);
        QFETCH(bool, enabled);
        addAccount(0, "first");
        // A position on USD/JPY is loaded like any other, so the disabled entry in that row comes
        // from the comparison of instruments and not from a lack of positions.
        if (!symbol.isEmpty())
            addPosition(0, 0, position(symbol.toLatin1().constData(), 0.1f, 1.3f));
        CVGraphWidget* window = chartWithLines();
        QVERIFY(window);
        const auto menu = contextMenu(window, firstLayer(window)->rcLayer.center());
        QAction* action = entry(menu.get(), placeOrder());
        QVERIFY(action);
        QCOMPARE(action->isEnabled(), enabled);
        // Both trading entries show their pictures, whether open or not.
        QVERIFY(!action->icon().pixmap(16, 16).isNull());
        QVERIFY(!entry(menu.get(), deal())->icon().pixmap(16, 16).isNull());
    }

    // The order's price is the value at the menu's point, 0 over no layer of the instrument.
    void orderPrice_data()
    {
        QTest::addColumn<bool>("overLayer");
        QTest::newRow("over the layer") << true;
        QTest::newRow("over no layer") << false;
    }
    void orderPrice()
    {
        QFETCH(bool, overLayer);
        addAccount(0, "first");
        // The position is needed to enable the entry; triggering a disabled action does nothing,
        // and no request would follow.
        addPosition(0, 0, position("EUR/USD", 0.1f, 1.3f));
        CVGraphWidget* window = chartWithLines();
        QVERIFY(window);
        CVGraphLayer* layer = firstLayer(window);
        // The second point lies in the window's top right corner, outside the layer, while
        // contextMenu() still names the first area. The 7 pixels off the centre make the price
        // depend on the point that was passed.
        const QPoint at = overLayer ? layer->rcLayer.center() + QPoint(0, 7) : QPoint(window->width() - 2, 2);
        const auto menu = contextMenu(window, at);
        entry(menu.get(), placeOrder())->trigger();
        const QList<Request> requests = sent();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].message, int(FXD_SET_ORDER_WORK));
        const fxdChangeOrder record = requests[0].order();
        QCOMPARE(record.operation, 0);
        // Exact comparison of floats is sound here, as the same layer works out both values from
        // the same point.
        QCOMPARE(record.price, overLayer ? layer->GetValueByPoint(at) : 0.f);
        if (overLayer)
            QVERIFY(record.price != 0.f);
    }

    // Dealing interfaces but no account: the entries ask for authorization and send nothing.
    void noAccountAsksForAuthorization()
    {
        CVGraphWidget* window = chartWithLines();
        QVERIFY(window);
        QVERIFY(trade().accounts().empty());
        const auto menu = contextMenu(window, firstLayer(window)->rcLayer.center());
        QAction* action = entry(menu.get(), deal());
        QVERIFY(action);
        const int before = dialogs->boxes().size();
        // The answer is queued before the trigger, because the message box runs inside trigger()
        // and has to be closed from there for the call to return.
        dialogs->queueBox(fxtest::CScriptedDialogs::press(QMessageBox::Ok));
        action->trigger();
        QCOMPARE(dialogs->boxes().size(), before + 1);
        QCOMPARE(dialogs->boxes().back().text, g_module->tr("Tr0177"));
        QVERIFY(sent(0).isEmpty());
        QVERIFY(sent(1).isEmpty());
    }

    // The cut asks once for an order that two layers show.
    void cutAsksOncePerOrder()
    {
        addAccount(0, "first");
        addOrder(0, 0, order("EUR/USD", 6, 1.3f));
        CVGraphWidget* window = chartWithLines();
        QVERIFY(window);
        QVERIFY(instrumentOnTwoLayers(window));
        // The order is one object listed by two layers, so going through the layers meets it twice
        // while only one request may go out.
        trade().SelectOne(trade().orders().front().get());
        window->DeleteObjects();
        const QList<Request> requests = sent();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].message, int(FXD_SET_ORDER_WORK));
        QCOMPARE(requests[0].order().operation, 2);
    }

    // A position that two layers show is asked to close once by the cut (mended).
    void cutAsksOncePerPosition()
    {
        addAccount(0, "first");
        addPosition(0, 0, position("EUR/USD", 0.1f, 1.3f));
        CVGraphWidget* window = chartWithLines();
        QVERIFY(window);
        QVERIFY(instrumentOnTwoLayers(window));
        trade().SelectOne(trade().positions().front().get());
        // Operation 1 is expected, as a position is closed where an order is deleted with 2.
        window->DeleteObjects();
        const QList<Request> requests = sent();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].message, int(FXD_SET_POS_WORK));
        QCOMPARE(requests[0].position().operation, 1);
    }

    // An area's press on a trade line selects it, deselects the series of
    // every window and ends there: no layer sees it. Beside the line the
    // layers do.
    void pressSelectsTradeLine_data()
    {
        QTest::addColumn<int>("rows"); // from the line
        QTest::addColumn<bool>("onLine");
        QTest::newRow("on the line") << 2 << true;
        QTest::newRow("beside the line") << 40 << false;
    }
    void pressSelectsTradeLine()
    {
        QFETCH(int, rows);
        QFETCH(bool, onLine);
        addAccount(0, "first");
        addPosition(0, 0, position("EUR/USD", 0.1f, 1.3f));
        // The second window shows that a press in one window also clears the selection of series
        // in another.
        CVGraphWidget* other = chartWithLines();
        CVGraphWidget* window = chartWithLines();
        QVERIFY(window && other);
        QVERIFY(instrumentOnTwoLayers(window));
        // All series start out selected, so a cleared flag afterwards is the work of the press.
        for (CVGraphWidget* w : {window, other})
            for (CVIndicator* indicator : w->m_indicators)
                for (CVPrimitive* primitive : indicator->primitives())
                    primitive->selected = true;
        CVGraphArea* area = window->GetArea(0);
        CVGraphLayer* layer = firstLayer(window);
        const int y = layer->CalcY(1.3f);
        // The point goes below the line, or above it by the same distance if it would leave the
        // layer. A distance of 2 rows still hits the line, 40 does not.
        const QPoint at(layer->rcLayer.left() + 30, y + (y + rows <= layer->rcLayer.bottom() ? rows : -rows));
        QVERIFY(layer->rcLayer.contains(at));
        const QPoint untouched(-1, -1);
        // A value that no press can leave behind. A layer that still holds it afterwards never saw
        // the press; one that did holds the press's point.
        for (int i = 0; i < area->GetLayerCount(); ++i)
            area->LayerAt(i)->zonePress = untouched;
        QMouseEvent event(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        // Goes straight to the area's handler, so the outcome does not depend on how the window
        // chooses the area.
        area->mousePressEvent(&event);
        QCOMPARE(trade().positions().front()->selected, onLine);
        for (int i = 0; i < area->GetLayerCount(); ++i)
            QCOMPARE(area->LayerAt(i)->zonePress, onLine ? untouched : at);
        if (!onLine)
            return;
        for (CVGraphWidget* w : {window, other})
            for (CVIndicator* indicator : w->m_indicators)
                for (CVPrimitive* primitive : indicator->primitives())
                    QVERIFY(!primitive->selected);
    }

    // A drawn line lying on a position line. The position line is drawn over
    // the drawings and takes the press before them: a press there selects the
    // position, shows its marks and leaves the drawing unselected, so Delete
    // asks to close the position and keeps the drawing. A drawing dragged
    // onto the position line stays the selected one, and Delete removes it
    // without a word to the dealing module.
    void deleteActsOnWhatIsShownSelected_data()
    {
        QTest::addColumn<bool>("dragged");
        QTest::newRow("pressed where both lie") << false;
        QTest::newRow("dragged onto the position line") << true;
    }
    void deleteActsOnWhatIsShownSelected()
    {
        QFETCH(bool, dragged);
        addAccount(0, "first");
        addPosition(0, 0, position("EUR/USD", 0.1f, 1.3f));
        CVGraphWidget* window = chartWithLines();
        QVERIFY(window);
        CVGraphLayer* layer = firstLayer(window);
        QCOMPARE(int(layer->positions().size()), 1);
        CTradePosition* line = layer->positions().front();
        const int y = layer->CalcY(1.3f);
        const QPoint on(layer->rcLayer.left() + layer->rcLayer.width() / 3, y);
        // 40 rows from the position line, below it if there is room and above it otherwise, so
        // that the press which starts the drag hits the drawing and not the position.
        const QPoint away(on.x(), y + 40 < layer->rcLayer.bottom() ? y + 40 : y - 40);
        QVERIFY(layer->rcLayer.contains(on) && layer->rcLayer.contains(away));
        CVPrimitive* series = window->m_indicators.front()->primitives().front();
        // In the dragged case the drawing starts away from the position line and is moved there;
        // otherwise it is created right on it.
        auto* tool = new CVLineStudy(series, tools, "Horizontal Line", dragged ? away : on);
        QVERIFY(!tool->createFailed);
        series->AddLineStudy(tool, -1);
        window->MarkLineStudiesChanged();
        window->grab();
        // The last argument is the state of the buttons that the event reports: left while
        // pressing and dragging, none on release. A drag needs it, since a move with no button
        // held is only hovering.
        auto sendMouse = [window](QEvent::Type type, const QPoint& at, Qt::MouseButtons held) {
            QMouseEvent event(type, at, window->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
            QCoreApplication::sendEvent(window, &event);
        };
        if (dragged) {
            sendMouse(QEvent::MouseButtonPress, away, Qt::LeftButton);
            QVERIFY(tool->moving);
            sendMouse(QEvent::MouseMove, on, Qt::LeftButton);
            sendMouse(QEvent::MouseButtonRelease, on, Qt::NoButton);
            // One pixel of slack, because the drop point is turned into a price and back into a
            // row.
            QVERIFY(std::abs(layer->CalcY(tool->cpShapes.cp[0].value) - y) <= 1);
        } else {
            sendMouse(QEvent::MouseButtonPress, on, Qt::LeftButton);
            sendMouse(QEvent::MouseButtonRelease, on, Qt::NoButton);
        }
        QCOMPARE(line->selected, !dragged);
        QCOMPARE(tool->selected, dragged);
        // The position's marks above and below its line show only when it is the selected one.
        const QImage shown = window->grab().toImage();
        const QRgb marks = qRgb(255, 153, 143);
        int marked = 0;
        // Samples every tenth column in the nine rows around the line. A single pixel of the
        // marks' colour is enough; alpha is forced to full because the grabbed image need not
        // carry it.
        for (int x = layer->rcLayer.left() + 10; x < layer->rcLayer.right() - 60; x += 10)
            for (int dy = -4; dy <= 4; ++dy)
                marked += (shown.pixel(x, y + dy) | 0xff000000u) == marks;
        QCOMPARE(marked > 0, !dragged);

        // The key goes to the window with no further click, so what gets deleted depends only on
        // the selection checked above.
        QTest::keyClick(window, Qt::Key_Delete);
        const QList<Request> requests = sent();
        if (dragged) {
            QVERIFY(requests.isEmpty());
            QVERIFY(series->lineStudies().empty());
        } else {
            QCOMPARE(requests.size(), 1);
            QCOMPARE(requests[0].message, int(FXD_SET_POS_WORK));
            QCOMPARE(requests[0].position().operation, 1);
            QCOMPARE(series->lineStudies().size(), size_t(1));
        }
        QCOMPARE(dialogs->dialogCount(), 0);
    }

    // A layer's tool tip over a series and a trade line: the series' text,
    // then the line's after a blank line in CR LF.
    void layerToolTipJoinsTradeText()
    {
        addAccount(0, "first");
        // The scale leaves trade lines out, so the position added later does not shift the series
        // away from the point found here. The account alone has no line, and the tip found is the
        // series' own.
        CVGraphWidget* window = chartWithLines(false);
        QVERIFY(window);
        CVGraphLayer* layer = firstLayer(window);
        // A point on the series, found by its own tool tip.
        QPoint at;
        QString series;
        const int x = layer->SlotCentre(layer->visibleSlots / 2);
        // Goes down the middle slot row by row until the layer answers with a text. The point is
        // stored in the same pass, so it belongs to the text that ended the loop.
        for (int y = layer->rcLayer.top(); y <= layer->rcLayer.bottom() && series.isEmpty(); ++y) {
            series = layer->GetToolTipInfo(QPoint(x, y));
            at = QPoint(x, y);
        }
        QVERIFY(!series.isEmpty());
        // With no CR LF in the series' own text, the one in the joined tip must come from the
        // joining.
        QVERIFY(!series.contains(QStringLiteral("\r\n")));
        // The price is taken from the row that was found, which puts the position's line under the
        // same point. As the window is already open, the data is loaded and painted again by hand.
        addPosition(0, 0, position("EUR/USD", 0.1f, layer->CalcPrice(at.y())));
        trade().GetTradeData(false);
        window->grab();
        QCOMPARE(int(layer->positions().size()), 1);
        const QString line = trade().positions().front()->title();
        QVERIFY2(line.startsWith(QStringLiteral("Bought 100000 at ")), qPrintable(line));
        QCOMPARE(layer->GetToolTipInfo(at), series + QStringLiteral("\r\n\r\n") + line);
    }

    // The Delete key asks once to close a position that two layers show (mended):
    // every area and layer takes the key.
    void deleteKeyAsksOncePerPosition()
    {
        addAccount(0, "first");
        addPosition(0, 0, position("EUR/USD", 0.1f, 1.3f));
        CVGraphWidget* window = chartWithLines();
        QVERIFY(window);
        QVERIFY(instrumentOnTwoLayers(window));
        trade().SelectOne(trade().positions().front().get());
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        // Each area is given the key directly, and the two layers of the first one both list the
        // position; still only one request may result.
        for (int i = 0; i < window->GetAreaCount(); ++i)
            window->GetArea(i)->keyPressEvent(&key);
        const QList<Request> requests = sent();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].message, int(FXD_SET_POS_WORK));
        QCOMPARE(requests[0].position().operation, 1);
    }

    // Delete on an area asks once for the selected order however often it is pressed.
    void deleteKeyAsksOncePerOrder()
    {
        addAccount(0, "first");
        addOrder(0, 0, order("EUR/USD", 8, 1.3f));
        CVGraphWidget* window = chartWithLines();
        QVERIFY(window);
        trade().SelectOne(trade().orders().front().get());
        // Emptied so that nothing noted earlier can hold back the first press. Of the three
        // presses below, only one may lead to a request.
        window->m_setTradeOrders.clear();
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        for (int i = 0; i < 3; ++i)
            window->GetArea(0)->keyPressEvent(&key);
        const QList<Request> requests = sent();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].message, int(FXD_SET_ORDER_WORK));
        QCOMPARE(requests[0].order().operation, 2);
    }

    // The Delete key and the cut ask the dealing module to close a trade
    // line, a double click on it to change its limits, and its dialog may close the chart window before the request
    // returns: nothing of the window, its areas or layers is touched after
    // that, though the line lies on a second layer the run would go on to.
    // The module goes on: a new window shows the line again.
    void windowClosedInsideTheRequest_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("onPosition");
        // Each way of asking is run for a position and for an order, six rows in all.
        for (const char* how : {"Delete key", "cut", "double click"}) {
            QTest::addRow("%s, position", how) << QString::fromLatin1(how) << true;
            QTest::addRow("%s, order", how) << QString::fromLatin1(how) << false;
        }
    }
    void windowClosedInsideTheRequest()
    {
        QFETCH(QString, how);
        QFETCH(bool, onPosition);
        addAccount(0, "first");
        if (onPosition)
            addPosition(0, 0, position("EUR/USD", 0.1f, 1.3f));
        else
            addOrder(0, 0, order("EUR/USD", 6, 1.3f));
        CVGraphWidget* window = chartWithLines();
        QVERIFY(window);
        QVERIFY(instrumentOnTwoLayers(window));
        if (onPosition)
            trade().SelectOne(trade().positions().front().get());
        else
            trade().SelectOne(trade().orders().front().get());
        // Context of the hook. It stays on this frame, which outlasts the request that calls the
        // hook, and counts the calls so that a second one would show.
        struct Closing
        {
            CCore* core;
            void* chart;
            CVGraphWidget* window;
            int runs;
        } closing{core.get(), chart, window, 0};
        // Captures nothing, so it can be stored as a plain function pointer; all it needs comes
        // through the context. It deletes the window while the window's own handler is still
        // running.
        const auto close = [](void* context) {
            auto* c = static_cast<Closing*>(context);
            ++c->runs;
            c->core->SendMessage(c->chart, FX_WINDOWCOMPONENT_DELETE, FX_WPARAM(c->window), 0);
        };
        const TradeDealingHook hook{close, &closing};
        // Set after the lines are loaded and one is selected, so the request under test is the one
        // that triggers it.
        command(0, TDC_ON_REQUEST, 0, &hook, int(sizeof(hook)));
        // Turns null by itself when the window is destroyed. The plain pointer must not be used
        // after the action below has returned.
        const QPointer<CVGraphWidget> alive(window);
        if (how == QLatin1String("Delete key")) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
            QCoreApplication::sendEvent(window, &key);
        } else if (how == QLatin1String("cut")) {
            window->CutObjects(false);
        } else {
            // On the selected line, through the area (the window keeps the
            // double click for itself today): its limits are to be changed.
            const CVGraphLayer* layer = firstLayer(window);
            QMouseEvent click(QEvent::MouseButtonDblClick, QPoint(layer->rcLayer.left() + 60, layer->CalcY(1.3f) + 1),
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            window->GetArea(0)->mouseDoubleClickEvent(&click);
        }
        // A second run would mean that the action went on to the other layer and asked again, with
        // the window already gone.
        QCOMPARE(closing.runs, 1);
        QVERIFY(!alive);
        const QList<Request> requests = sent();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].message, int(onPosition ? FXD_SET_POS_WORK : FXD_SET_ORDER_WORK));

        // Opened through the same module, which has outlived the window; the hook's deletion took
        // away the window only, so the line loads and shows as before.
        CVGraphWidget* next = chartWithLines();
        QVERIFY(next);
        const CVGraphLayer* layer = firstLayer(next);
        QCOMPARE(int(layer->positions().size() + layer->orders().size()), 1);
    }
};

// Supplies main() with a QApplication, which widgets need. The class is declared in this source
// file, so its generated meta-object code is included after it.
QTEST_MAIN(TestTradeWindow)
#include "tst_tradewindow.moc"
