// A chart's drawing tools against the drawing-tools plug-in itself, through
// the real core: the tool-bar button, a horizontal line made at a click,
// its painting, and what the core keeps of it.
#include "core/app/core.h"
#include "core/app/corelog.h"
#include "core/testing/fixturehost.h"
#include "core/testing/xercesscope.h"
#include "modkit/gui/interfacewidget.h"
#include "modkit/module/interfacekey.h"
#include "modkit/records/chartrecords.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/linestudyrecords.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/settings/xmlworkdata.h"
#include "modkit/testing/testenvironment.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/customevent.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/tests/fixtures/chartfixtures.h"
#include "modules/chart/window/graphwidget.h"
#include "modules/chart/window/linestudy.h"
#include "modules/chart/window/linestudydata.h"
#include "modules/chart/window/linestudywrap.h"
#include "modules/chart/model/commandfactory.h"
#include "modules/chart/window/likewidget.h"
#include "modules/chart/window/lsshape.h"

#include <QDateTime>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QWheelEvent>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's own count of the bytes the heap holds (GCC ships no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {
CVGraphModule* g_module = nullptr;

// The offscreen platform's notes on every context menu shown, kept out of a long run's log.
QtMessageHandler g_messages = nullptr;
void withoutPopupNotes(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (!text.startsWith(QLatin1String("This plugin does not support")) && g_messages)
        g_messages(type, context, text);
}
struct PopupNotesOff
{
    PopupNotesOff() { g_messages = qInstallMessageHandler(withoutPopupNotes); }
    ~PopupNotesOff() { qInstallMessageHandler(g_messages); }
};
} // namespace

CModule* GetModule()
{
    return g_module;
}

namespace {
// Keeps the records the modules' stream logs hand to the core.
class RecordingLog : public CoreLog
{
public:
    struct Record
    {
        int type;
        int level;
        QString text;
    };
    int SetLevel(unsigned) override { return 0; }
    int Write(const QString& text, const QString&, int type, int level) override
    {
        records.push_back({type, level, text});
        return 0;
    }
    int WriteRecord(const coreLogRecord* record) override
    {
        if (record && record->text)
            records.push_back({record->type, record->level, QString::fromUtf16(record->text)});
        return 0;
    }
    int GetColumns(coreLogColumns*) override { return 1; }
    int GetSettingsPage(PROPERTY_PAGE*) override { return 1; }
    int LoadSettings(PROPERTY_PAGE*) override { return 1; }
    int ApplySettings(PROPERTY_CHANGE*) override { return 1; }
    int RequestSend() override { return 1; }
    void RebuildSettings() override {}
    int count(int type, int level, const QString& text) const
    {
        return int(std::count_if(records.begin(), records.end(), [&](const Record& r) {
            return r.type == type && r.level == level && r.text == text;
        }));
    }
    std::vector<Record> records;
};
} // namespace

namespace {
// A host of a chart window as a workspace's sheet is: it saves (3021) and
// loads (3020) the window with a node of a core document.
class Host : public CInterfaceWidget
{
public:
    Host(QWidget* parent, void* chart) : CInterfaceWidget(parent, chart) { CreateInterfaceObj(); }
    CVGraphWidget* window() const
    {
        return static_cast<CVGraphWidget*>(static_cast<QWidget*>(componentHandle()));
    }
};
} // namespace

class TestChartLineStudy : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::TestEnvironment> env;
    std::unique_ptr<fxtest::XercesScope> xerces; // the core's undo steps are documents
    std::unique_ptr<CCore> core;
    std::unique_ptr<QWidget> host;
    void* chart = nullptr;
    void* candle = nullptr;
    void* tools = nullptr;

    int send(int message, const void* wparam, const void* lparam = nullptr)
    {
        return core->SendMessage(core.get(), message, FX_WPARAM(wparam), FX_LPARAM(lparam));
    }

    CVGraphWidget* create()
    {
        CREATEWINDOWCOMPONENT record;
        std::memset(&record, 0, sizeof(record));
        record.parentWindow = reinterpret_cast<intptr_t>(host.get());
        if (core->SendMessage(chart, FX_WINDOWCOMPONENT_CREATE, FX_WPARAM(&record), 0) != 0)
            return nullptr;
        auto* window = static_cast<CVGraphWidget*>(static_cast<QWidget*>(record.component));
        g_module = window->module();
        return window;
    }
    void destroy(CVGraphWidget* window) { core->SendMessage(chart, FX_WINDOWCOMPONENT_DELETE, FX_WPARAM(window), 0); }

    // A 100-candle daily series of the candle fixture on the window's first layer, laid out and painted once.
    CVPrimitive* candles(CVGraphWidget* window, QImage& image, char period = 'D')
    {
        coreDemandsIndicator request;
        std::memset(&request, 0, sizeof(request));
        request.provider = candle;
        const QString name("EUR/USD");
        std::memcpy(request.instrument.name, name.utf16(), size_t(name.size()) * 2);
        std::strcpy(request.instrument.symbol, "Middle");
        request.instrument.period.letter = period;
        request.instrument.period.count = 1;
        send(CORE_CREATE_DPA, &request);
        fxDataPointArray* line = nullptr;
        coreOutDpaLine out{1, &line};
        if (!request.dpa || send(CORE_GET_OUT_DPA_LINE, request.dpa, &out) != 0 || !line)
            return nullptr;
        CVIndicator* source = window->AddIndicator(request.dpa);
        window->SubscribeIndicator(request.dpa);
        CVPrimitive* series = source->AddPrimitive(window->GetArea(0)->LayerAt(0), 0, 0, PT_CANDLES);
        series->CreatePrimitive(line);
        const QSize old = window->size();
        window->resize(800, 500);
        QResizeEvent resized(window->size(), old);
        QCoreApplication::sendEvent(window, &resized);
        window->UpdatePrimitivePositions();
        paint(window, image);
        return series;
    }

    static void paint(CVGraphWidget* window, QImage& image)
    {
        image = QImage(window->size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        window->DrawAll(painter, true);
    }

    // A node at the top of a fresh document of the core.
    std::unique_ptr<CXMLWorkData> documentNode()
    {
        coreXmlText text{0, nullptr, nullptr};
        send(CORE_XML_FROM_BYTES, &text);
        void* document = text.document; // the record is packed
        if (!document)
            return nullptr;
        documents.push_back(document);
        return std::make_unique<CXMLWorkData>(core.get(), document, "CHART", &SendMessageCallback);
    }
    std::vector<void*> documents;

    // Every node below a read node, as paths of names.
    QStringList nodePaths(const CXMLWorkData& node, const QString& prefix)
    {
        QStringList paths;
        for (const CCoreSzItem& child : node.children()) {
            if (!child.node)
                continue;
            const QString path = prefix.isEmpty() ? child.name : prefix + "/" + child.name;
            paths << path;
            CXMLWorkData below(core.get(), node.document(), child.node, &SendMessageCallback);
            below.readParameters();
            paths << nodePaths(below, path);
        }
        return paths;
    }

    // A horizontal line placed at a click on the window's candles, listed with its series.
    CVLineStudy* placeLine(CVGraphWidget* window, CVPrimitive* series, const QPoint& at)
    {
        auto* tool = new CVLineStudy(series, tools, "Horizontal Line", at);
        if (tool->createFailed) {
            delete tool;
            return nullptr;
        }
        series->AddLineStudy(tool, -1);
        window->MarkLineStudiesChanged();
        return tool;
    }

    static void press(CVLineStudy* tool, const QPoint& at, Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        QMouseEvent event(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, keys);
        tool->mousePressEvent(&event);
    }
    static void move(CVLineStudy* tool, const QPoint& at)
    {
        QMouseEvent event(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        tool->mouseMoveEvent(&event);
    }
    // The game-mode switch as the core's event brings it.
    void gameMode(bool on)
    {
        FXEvent event;
        std::memset(&event, 0, sizeof(event));
        event.receiver = g_module->OwnInterface();
        event.receiverObject = static_cast<CModule*>(g_module);
        event.code = on ? 1001 : 1002;
        core->SendMessage(chart, CORE_RECIVE_EVENT, FX_WPARAM(&event), 0);
    }
    static void sendMouse(CVGraphWidget* window, QEvent::Type type, const QPoint& at, Qt::MouseButton button,
                          Qt::MouseButtons held, Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        QMouseEvent event(type, at, window->mapToGlobal(at), button, held, keys);
        QCoreApplication::sendEvent(window, &event);
    }
    // Empty when the window takes keys and opens its context menu, else what failed.
    static QString answersInput(CVGraphWidget* window)
    {
        if (window->m_bMovingLS)
            return "the window still moves a tool";
        // Escape lets go of the pressed drawing-tool button.
        if (!window->m_pLSButton)
            return "no drawing-tool button";
        if (!window->m_bLSButtonState)
            window->m_pLSButton->click();
        if (!window->m_bLSButtonState)
            return "the drawing-tool button is not pressed";
        QTest::keyClick(window, Qt::Key_Escape);
        if (window->m_bLSButtonState)
            return "Escape did not reach the window";
        const QMenu* before = window->contextMenu();
        const QPoint at(window->width() / 2, window->height() / 3);
        sendMouse(window, QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
        sendMouse(window, QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
        QMenu* menu = window->contextMenu();
        if (!menu || menu == before)
            return "no context menu";
        menu->hide();
        return QString();
    }

    // The value of the module's horizontal line, as it draws it.
    static float drawnValue(const CVLineStudy* tool) { return *static_cast<const float*>(tool->Items(0)); }

    // A tool no module holds, with two points and one shape of the type
    // whose items the test fills: the kinds this system never makes.
    static CVLineStudy* bareTool(CVPrimitive* series, int type, const char* kind = "Line")
    {
        auto* tool = new CVLineStudy(series, nullptr, nullptr);
        series->AddLineStudy(tool, -1);
        std::strncpy(tool->kindName, kind, sizeof(tool->kindName) - 1);
        tool->UpdateCPCount(2);
        const int size = CVLineStudy::ItemSize(type);
        tool->outSizes.count = 1;
        tool->outSizes.sizes = static_cast<int32_t*>(std::calloc(1, sizeof(int32_t)));
        tool->outSizes.sizes[0] = size;
        tool->cpShapes.countShapes = 1;
        tool->cpShapes.shapes = static_cast<lsShape*>(std::calloc(1, sizeof(lsShape)));
        lsShape& shape = tool->cpShapes.shapes[0];
        shape.owner = tool;
        shape.type = type;
        shape.penColor = 0x0000ff;
        shape.penStyle = 1;
        shape.penWidth = 1;
        shape.countItems = 1;
        shape.items = std::calloc(1, size_t(size));
        tool->shapeCount = 1;
        tool->isComplete = true;
        return tool;
    }
    // A point at a candle of the series.
    static lsPointShape at(const CVPrimitive* series, int slot, float value, int kind = 1)
    {
        return lsPointShape{kind, series->GetTime(slot), slot, value, 0};
    }

    // A point inside the layer, a fifth of the way down and right of its middle.
    static QPoint inside(const CVGraphLayer* layer)
    {
        const QRect& r = layer->rcLayer;
        return QPoint(r.left() + r.width() / 2, r.top() + r.height() / 5);
    }

private slots:
    void initTestCase()
    {
        env = std::make_unique<fxtest::TestEnvironment>();
        QVERIFY(env->IsValid());
        xerces = std::make_unique<fxtest::XercesScope>();
        host = std::make_unique<QWidget>();
        host->resize(800, 500);
        core = std::make_unique<CCore>();
        QVERIFY(startFixtures(*core, {"fxfix_chartmain", "fxfix_chartcandle"}));
        QCOMPARE(core->LoadModule(QString::fromUtf8(FX_DRAWINGTOOLS_MODULE), nullptr), 0);
        QCOMPARE(core->LoadModule(QString::fromUtf8(FX_CHART_MODULE), nullptr), 0);
        core->InitializeModules(&SendMessageCallback, &PostMessageCallback);
        core->BroadcastMessage(CORE_CREATE_INTERFACE, 0, 0);
        core->BroadcastMessage(CORE_START_MODULE, 0, 0);
        core->BroadcastMessage(CORE_MAINWINDOW_ISLOADING, 0, 0);
        chart = core->FirstInterface(iface::WindowComponent, iface::OwnerTolmar, iface::ChartComponent);
        candle = core->FirstInterface(iface::Candle, iface::OwnerTolmar, iface::CandleObject);
        tools = core->FirstInterface(iface::LineStudies, iface::OwnerTolmar, iface::LineStudiesObject);
        QVERIFY(chart && candle && tools);
    }

    void init() { core->BroadcastMessage(FIXTURE_RESET, 0, 0); }

    void cleanup()
    {
        for (void* document : documents) {
            coreXmlText text{0, nullptr, document};
            send(CORE_GET_TEXT_SIZE, &text);
            std::unique_ptr<unsigned char[]> bytes(new unsigned char[size_t(text.length) + 1]);
            text.bytes = bytes.get();
            send(CORE_TAKE_XML_TEXT, &text);
        }
        documents.clear();
    }

    void cleanupTestCase()
    {
        if (core)
            core->BroadcastMessage(CORE_STOP_MODULE, 0, 0);
        g_module = nullptr;
        core.reset();
        host.reset();
        xerces.reset();
        env.reset();
    }

    // The tool bar's third button arms the horizontal line; its state is what the areas read.
    void drawingToolButton()
    {
        CVGraphWidget* window = create();
        QVERIFY(window);
        QToolButton* button = window->m_pLSButton;
        QVERIFY(button);
        QVERIFY(button->text().isEmpty());
        // The module's own display name of the kind.
        QString display;
        char kind[255];
        lsCreateObject* made = g_module->ls().CreateObject("Horizontal Line", nullptr, tools);
        QVERIFY(made->tool);
        g_module->ls().GetName(tools, made->tool, kind, display);
        g_module->ls().DeleteObject(tools, made->tool);
        QVERIFY(!display.isEmpty());
        QCOMPARE(button->toolTip(), display);
        // The module has a picture of its own for the kind: the button shows the chart's "horizontal_ine.png".
        lsName names[1];
        std::memset(names, 0, sizeof(names));
        lsGetName list;
        std::memset(&list, 0, sizeof(list));
        list.count = 1;
        list.names = names;
        core->SendMessage(tools, LS_GET_NAMES, FX_WPARAM(&list), 0);
        QVERIFY(names[0].pictureSize > 0);
        const QImage shown = button->grab().toImage();
        QVERIFY(shown.pixelColor(shown.width() / 2, shown.height() / 2 - 1) == QColor(0, 0, 160)
                || shown.pixelColor(shown.width() / 2, shown.height() / 2) == QColor(0, 0, 160));
        QVERIFY(button->isCheckable());
        QVERIFY(!button->isChecked());

        mwiStateLsButton state;
        std::memset(&state, 0x5a, sizeof(state));
        window->getStateLSButton(state);
        QCOMPARE(int(state.state), 0);
        void* const handle = state.lsInterface; // the record is packed
        QCOMPARE(handle, tools);
        QCOMPARE(QByteArray(state.name), QByteArray("Horizontal Line"));

        button->click();
        window->getStateLSButton(state);
        QCOMPARE(int(state.state), 1);
        const int resets = window->calls().count("ResetCursor");
        button->click();
        window->getStateLSButton(state);
        QCOMPARE(int(state.state), 0);
        QCOMPARE(window->calls().count("ResetCursor"), resets + 1);

        button->click();
        window->clearStateLSButton();
        QVERIFY(!button->isChecked());
        window->getStateLSButton(state);
        QCOMPARE(int(state.state), 0);
        destroy(window);
    }

    // A click with the button down makes a complete, selected horizontal line at the clicked price.
    void horizontalLineAtAClick()
    {
        CVGraphWidget* window = create();
        QImage image;
        CVPrimitive* series = candles(window, image);
        QVERIFY(series);
        CVGraphLayer* layer = series->GetLayer();
        QVERIFY(layer->visibleSlots > 0 && layer->pixelsPerUnit > 0);
        window->m_pLSButton->click();
        const QPoint at = inside(layer);
        auto* tool = new CVLineStudy(series, tools, "Horizontal Line", at);
        QVERIFY(!tool->createFailed);
        series->AddLineStudy(tool, -1);
        QVERIFY(tool->isComplete);
        QVERIFY(tool->selected);
        QCOMPARE(tool->cpCount, 1);
        QCOMPARE(tool->shapeCount, 1);
        QCOMPARE(tool->cpShapes.complete, 1);
        QCOMPARE(tool->cpShapes.cp[0].value, layer->CalcPrice(at.y()));
        QCOMPARE(tool->cpShapes.cp[0].kind, 1);
        QVERIFY(!window->m_pCreatingLS);
        QVERIFY(!window->m_bCreatingLS);
        QVERIFY(!window->m_pLSButton->isChecked());
        QVERIFY(window->calls().contains("ResetCursor"));
        QCOMPARE(g_module->core().GetCountLs(series), 1);
        QCOMPARE(tool->displayName, window->m_pLSButton->toolTip());
        // The module computed the shape: a horizontal line at the price, its title at the right edge.
        const lsShape& shape = tool->cpShapes.shapes[0];
        QCOMPARE(shape.type, 3);
        QCOMPARE(shape.title.anchor, 1);
        QCOMPARE(shape.title.align, 17);
        QVERIFY(tool->Items(0));
        QCOMPARE(*static_cast<const float*>(tool->Items(0)), tool->cpShapes.cp[0].value);

        // Painted: the line's row across the layer, the title ending at the right
        // edge above it, the selected line's control point in the inverse colour.
        paint(window, image);
        const int y = layer->CalcY(tool->cpShapes.cp[0].value);
        const QRgb pen = QColor(QRgb(shape.penColor)).rgb();
        const QRect& r = layer->rcLayer;
        int onRow = 0;
        for (int x = r.left(); x <= r.right(); x += 7)
            onRow += image.pixel(x, y) == pen;
        QVERIFY2(onRow > (r.width() / 7) * 8 / 10, qPrintable(QString::number(onRow)));
        const QPoint centre = tool->ControlPointCentre(0, false);
        QCOMPARE(centre.y(), y);
        const QRgb inverse = QColor(QRgb(~shape.penColor & 0xffffffu)).rgb();
        QCOMPARE(image.pixel(centre), inverse);
        QCOMPARE(image.pixel(centre + QPoint(1, 1)), inverse);
        QCOMPARE(image.pixel(centre + QPoint(2, 2)), pen);
        bool titleAbove = false;
        for (int x = r.right() - 40; x <= r.right() && !titleAbove; ++x)
            for (int dy = 2; dy < 10 && !titleAbove; ++dy)
                titleAbove = image.pixel(x, y - dy) != image.pixel(r.left() + 3, y - dy);
        QVERIFY(titleAbove);

        series->DeleteLineStudy(tool);
        QCOMPARE(g_module->core().GetCountLs(series), 0);
        destroy(window);
    }

    // A kind the module does not know: the proxy says so and holds nothing.
    void unknownKind()
    {
        CVGraphWidget* window = create();
        QImage image;
        CVPrimitive* series = candles(window, image);
        QVERIFY(series);
        std::unique_ptr<CVLineStudy> tool(new CVLineStudy(series, tools, "Spiral", inside(series->GetLayer())));
        QVERIFY(tool->createFailed);
        QVERIFY(!tool->lsObject);
        QCOMPARE(tool->cpCount, 0);
        QCOMPARE(tool->shapeCount, 0);
        QVERIFY(!tool->cpShapes.cp);
        QCOMPARE(g_module->core().GetCountLs(series), 0);
        tool.reset();
        destroy(window);
    }

    // The saved form names the tool, its series and its points; handles read
    // back equal to the live addresses, and a form makes at most one tool.
    void savedFormRoundTrip()
    {
        CVGraphWidget* window = create();
        QImage image;
        CVPrimitive* series = candles(window, image);
        QVERIFY(series);
        CVLineStudy* tool = placeLine(window, series, inside(series->GetLayer()));
        QVERIFY(tool);
        auto root = documentNode();
        QVERIFY(root);
        std::unique_ptr<CXMLWorkData> form(tool->ToXml(root.get()));
        QVERIFY(form);
        form->readParameters();
        QCOMPARE(form->attributes().size(), size_t(18));
        QCOMPARE(form->readInt64("ObjHandle", 0), qint64(reinterpret_cast<intptr_t>(tool->lsObject)));
        QCOMPARE(form->readInt64("SourceArea", 0), qint64(reinterpret_cast<intptr_t>(series->GetArea())));
        QCOMPARE(form->readInt64("ObjectInternalPointer", 0), qint64(reinterpret_cast<intptr_t>(tool)));
        QCOMPARE(form->readInteger("ObjectType", 0), 2);
        QString text;
        QCOMPARE(form->readString("ObjectName", QString(), text), QString("Horizontal Line"));
        QCOMPARE(form->readString("InterfaceName", QString(), text), QString(iface::LineStudies));
        QCOMPARE(form->readInteger("nArea", -1), 0);
        QCOMPARE(form->readInteger("nLayer", -1), 0);
        QCOMPARE(form->readInteger("nPrimitive", -1), 0);
        QCOMPARE(form->readInteger("ctrlPointCount", -1), 1);
        // The only selected tool gives the base point: its time and value.
        QCOMPARE(form->readInteger("BasePointTime", 0), tool->cpShapes.outCP[0].time);
        QCOMPARE(form->readFloat("BasePointValue", 0), tool->cpShapes.outCP[0].value);
        std::unique_ptr<CXMLWorkData> point(form->getFirstNode("Node"));
        QVERIFY(point);
        point->readParameters();
        QCOMPARE(point->attributes().size(), size_t(3));
        QCOMPARE(point->readInteger("m_typePoint", 0), 1);
        QCOMPARE(point->readInteger("m_xTime", 0), tool->cpShapes.cp[0].time);
        QCOMPARE(point->readFloat("m_y", 0), tool->cpShapes.cp[0].value);
        QVERIFY(!form->getNextNode());

        coreUndoRefresh refresh;
        std::memset(&refresh, 0, sizeof(refresh));
        CVLineStudy* again = CVLineStudy::FromXml(window, form.get(), nullptr, &refresh);
        QVERIFY(again);
        QVERIFY(again != tool && again->lsObject && again->lsObject != tool->lsObject);
        QCOMPARE(again->primitive, series);
        void* const oldInterface = refresh.oldInterface; // the record is packed
        void* const oldObject = refresh.oldHandle;
        void* const newObject = refresh.newHandle;
        QCOMPARE(oldInterface, tools);
        QCOMPARE(oldObject, tool->lsObject);
        QCOMPARE(newObject, again->lsObject);
        QCOMPARE(again->cpShapes.cp[0].time, tool->cpShapes.cp[0].time);
        QCOMPARE(again->cpShapes.cp[0].value, tool->cpShapes.cp[0].value);
        QCOMPARE(g_module->core().GetCountLs(series), 2);
        form->readParameters();
        QVERIFY(form->readBool("ObjectCreated", false));
        // A used node makes nothing more.
        QVERIFY(!CVLineStudy::FromXml(window, form.get(), nullptr, nullptr));
        QCOMPARE(series->lineStudies().size(), size_t(2));
        destroy(window);
    }

    // A workspace keeps the line with its series: saved through the host
    // (3021) and loaded into a new window (3020), the line comes back at the
    // same time and price.
    void savedWithItsSeriesThroughTheCore()
    {
        auto saving = std::make_unique<Host>(host.get(), chart);
        CVGraphWidget* window = saving->window();
        QVERIFY(window);
        g_module = window->module();
        QImage image;
        CVPrimitive* series = candles(window, image);
        QVERIFY(series);
        CVLineStudy* tool = placeLine(window, series, inside(series->GetLayer()));
        QVERIFY(tool);
        const int time = tool->cpShapes.cp[0].time;
        const float price = tool->cpShapes.cp[0].value;
        auto root = documentNode();
        QVERIFY(root);
        coreSzNode where{root->document(), root->node()};
        saving->SerializeSave(&where);
        root->readParameters();
        const QStringList saved = nodePaths(*root, QString());
        // One tool node with its one point, kept under the series.
        const QString tools = "Graphic/GraphArea/GraphLayer/Primitive/ListLsForDPA/LsForDataPointArray/LineStudies";
        QCOMPARE(saved.filter(QRegularExpression("/LineStudies$")), QStringList{tools});
        QCOMPARE(saved.filter(QRegularExpression("/ControlPoint$")), QStringList{tools + "/ControlPoint"});

        Host loading(host.get(), chart);
        CVGraphWidget* copy = loading.window();
        QVERIFY(copy);
        copy->resize(800, 500);
        loading.SerializeLoad(&where);
        const int32_t done = 0;
        core->SendMessage(chart, CORE_SYSTEM_IS_LOADING, FX_WPARAM(&done), 0);
        saving.reset();
        QCOMPARE(copy->GetIndicatorCount(), 1);
        CVGraphLayer* layer = copy->GetArea(0) ? copy->GetArea(0)->LayerAt(0) : nullptr;
        QVERIFY(layer && !layer->primitives().empty());
        CVPrimitive* again = layer->primitives().front();
        QCOMPARE(again->lineStudies().size(), size_t(1));
        const CVLineStudy* back = again->lineStudies().front();
        QVERIFY(back->lsObject && back->isComplete);
        QCOMPARE(back->cpShapes.cp[0].time, time);
        QVERIFY2(std::fabs(double(back->cpShapes.cp[0].value) - double(price)) <= 1e-8 * std::fabs(double(price)),
                 qPrintable(QString::number(double(back->cpShapes.cp[0].value), 'g', 10)));
    }

    // A form with more "Node" children than points makes its tool and keeps
    // nothing of the child past the last point: the heap grows no more than
    // with a form whose extra child has another name.
    void formWithMoreNodesThanPoints()
    {
#if !defined(__SANITIZE_ADDRESS__)
        QSKIP("the heap figures come from the address sanitizer");
#else
        CVGraphWidget* window = create();
        QImage image;
        CVPrimitive* series = candles(window, image);
        QVERIFY(series);
        CVLineStudy* tool = placeLine(window, series, inside(series->GetLayer()));
        QVERIFY(tool);
        auto root = documentNode();
        QVERIFY(root);
        auto form = [&](const char* extraName) {
            std::unique_ptr<CXMLWorkData> made(tool->ToXml(root.get()));
            std::unique_ptr<CXMLWorkData> extra(made->createNode(extraName, 1));
            extra->writeInteger("m_typePoint", 1);
            extra->writeParameters();
            made->writeParameters();
            made->readParameters();
            return made;
        };
        const std::unique_ptr<CXMLWorkData> extraNode = form("Node");
        const std::unique_ptr<CXMLWorkData> extraOther = form("Other");
        // The heap's growth over runs of loading the form, each tool deleted again.
        auto growth = [&](CXMLWorkData* made, int runs) -> qint64 {
            const qint64 before = qint64(__sanitizer_get_current_allocated_bytes());
            for (int i = 0; i < runs; ++i) {
                made->writeBool("ObjectCreated", false);
                made->writeParameters();
                CVLineStudy* again = CVLineStudy::FromXml(window, made, nullptr, nullptr);
                if (!again)
                    return -1;
                again->Delete();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
            return qint64(__sanitizer_get_current_allocated_bytes()) - before;
        };
        QVERIFY(growth(extraNode.get(), 5) >= 0 && growth(extraOther.get(), 5) >= 0);
        const int runs = 200;
        const qint64 withNode = growth(extraNode.get(), runs);
        const qint64 withOther = growth(extraOther.get(), runs);
        QVERIFY(withNode >= 0 && withOther >= 0);
        QVERIFY2(withNode - withOther < qint64(runs * sizeof(CXMLWorkData) / 2),
                 qPrintable(QString("%1 bytes kept against %2").arg(withNode).arg(withOther)));
        QCOMPARE(series->lineStudies().size(), size_t(1));
        destroy(window);
#endif
    }

    // Forms that cannot make a tool make none and stay unmarked.
    void savedFormRefused_data()
    {
        QTest::addColumn<QString>("count");
        QTest::addColumn<int>("area");
        QTest::addColumn<int>("layer");
        QTest::addColumn<int>("primitive");
        QTest::newRow("no ctrlPointCount") << QString() << 0 << 0 << 0;
        QTest::newRow("count -1") << QString("-1") << 0 << 0 << 0;
        QTest::newRow("count 1000001") << QString("1000001") << 0 << 0 << 0;
        QTest::newRow("area gone") << QString("1") << 1 << 0 << 0;
        QTest::newRow("layer gone") << QString("1") << 0 << 3 << 0;
        QTest::newRow("series gone") << QString("1") << 0 << 0 << 1;
        QTest::newRow("no area") << QString("1") << -1 << 0 << 0;
    }
    void savedFormRefused()
    {
        QFETCH(QString, count);
        QFETCH(int, area);
        QFETCH(int, layer);
        QFETCH(int, primitive);
        CVGraphWidget* window = create();
        QImage image;
        CVPrimitive* series = candles(window, image);
        QVERIFY(series);
        auto root = documentNode();
        std::unique_ptr<CXMLWorkData> form(root->createNode("Node", 0));
        form->writeString("ObjectName", "Horizontal Line");
        form->writeString("InterfaceName", iface::LineStudies);
        form->writeString("ProviderName", iface::OwnerTolmar);
        form->writeString("InterfaceObjectName", iface::LineStudiesObject);
        form->writeInteger("nArea", area);
        form->writeInteger("nLayer", layer);
        form->writeInteger("nPrimitive", primitive);
        if (!count.isNull())
            form->writeInteger("ctrlPointCount", count.toInt());
        form->writeParameters();
        QVERIFY(!CVLineStudy::FromXml(window, form.get(), nullptr, nullptr));
        QVERIFY(series->lineStudies().empty());
        QCOMPARE(g_module->core().GetCountLs(series), 0);
        form->readParameters();
        QVERIFY(!form->readBool("ObjectCreated", false));
        destroy(window);
    }

    // Dragged through its handlers as the areas and layers call them: the line
    // follows the pointer, and one release after a move leaves one move command.
    void dragHorizontalLine()
    {
        CVGraphWidget* window = create();
        QImage image;
        CVPrimitive* series = candles(window, image);
        QVERIFY(series);
        CVGraphLayer* layer = series->GetLayer();
        CVGraphArea* area = series->GetArea();
        const QPoint at = inside(layer);
        CVLineStudy* tool = placeLine(window, series, at);
        QVERIFY(tool);
        const int y = layer->CalcY(tool->cpShapes.cp[0].value);
        // On the line, away from its control point: the whole line is dragged.
        const QPoint grip(layer->rcLayer.left() + 20, y);
        press(tool, grip);
        QVERIFY(tool->moving);
        QCOMPARE(tool->draggedPoint, -1);
        QVERIFY(window->m_bMovingLS);
        QVERIFY(tool->savedForm);
        QVERIFY(tool->ghost);
        QVERIFY(!tool->ghost->lsInterface && !tool->ghost->lsObject);
        const float before = tool->cpShapes.cp[0].value;
        move(tool, grip + QPoint(0, 30));
        QVERIFY(window->m_bMovedLS);
        const float expected = before - 30 / layer->pixelsPerUnit;
        QVERIFY(std::fabs(tool->cpShapes.cp[0].value - expected) < 1e-4f);
        QCOMPARE(drawnValue(tool), tool->cpShapes.cp[0].value);
        // The dragged line and its copy are drawn by the window's paint.
        paint(window, image);
        QCOMPARE(image.pixel(layer->rcLayer.left() + 40, layer->CalcY(tool->cpShapes.cp[0].value)),
                 QColor(QRgb(tool->cpShapes.shapes[0].penColor)).rgb());
        QCOMPARE(image.pixel(layer->rcLayer.left() + 40, y), QColor(QRgb(tool->cpShapes.shapes[0].penColor)).rgb());
        QVERIFY(!area->HasPendingCommand());
        tool->mouseReleaseEvent();
        QVERIFY(!tool->moving);
        QVERIFY(!tool->ghost);
        QVERIFY(!window->m_bMovingLS);
        QCOMPARE(area->PendingCommandKind(), 3);
        area->TakePendingCommand();

        // Pressed and released without a move: no undo step.
        const int row = layer->CalcY(tool->cpShapes.cp[0].value);
        press(tool, QPoint(layer->rcLayer.left() + 20, row));
        QVERIFY(tool->moving);
        tool->mouseReleaseEvent();
        QVERIFY(!area->HasPendingCommand());
        destroy(window);
    }

    // A drag that cannot end by its own release ends all the same: its tool
    // went (game mode clears the chart, the module dropped it) or the release
    // went elsewhere (a dialog took it). The window takes keys, opens its
    // menu and shows tool tips again.
    void dragEndsWithoutItsRelease_data()
    {
        QTest::addColumn<int>("how"); // 0 game mode, 1 the module drops the tool, 2 the release is lost
        QTest::newRow("game mode during the drag") << 0;
        QTest::newRow("the tool deleted during the drag") << 1;
        QTest::newRow("the release never came") << 2;
    }
    void dragEndsWithoutItsRelease()
    {
        QFETCH(int, how);
        CVGraphWidget* window = create();
        QImage image;
        CVPrimitive* series = candles(window, image);
        QVERIFY(series);
        CVGraphLayer* layer = series->GetLayer();
        CVGraphArea* area = series->GetArea();
        CVLineStudy* tool = placeLine(window, series, inside(layer));
        QVERIFY(tool);
        const QPoint grip(layer->rcLayer.left() + 20, layer->CalcY(tool->cpShapes.cp[0].value));
        sendMouse(window, QEvent::MouseButtonPress, grip, Qt::LeftButton, Qt::LeftButton);
        QVERIFY(tool->moving);
        QVERIFY(window->m_bMovingLS);
        sendMouse(window, QEvent::MouseMove, grip + QPoint(0, 30), Qt::NoButton, Qt::LeftButton);
        QVERIFY(window->m_bMovedLS);
        const float dragged = tool->cpShapes.cp[0].value;
        if (how == 0) {
            gameMode(true);
            QVERIFY(series->lineStudies().empty());
        } else if (how == 1) {
            tool->Delete();
            QVERIFY(series->lineStudies().empty());
        }
        // The pointer comes back without the button.
        sendMouse(window, QEvent::MouseMove, grip + QPoint(0, 60), Qt::NoButton, Qt::NoButton);
        QVERIFY(!window->m_bMovingLS);
        QVERIFY(!window->m_bMovedLS);
        if (how == 2) {
            // The line stays where the drag left it and takes the missed release: one undo step.
            QVERIFY(!tool->moving);
            QCOMPARE(tool->cpShapes.cp[0].value, dragged);
            QVERIFY(!area->HasPendingCommand());
            QVERIFY(!tool->savedForm);
            sendMouse(window, QEvent::MouseMove, grip + QPoint(0, 90), Qt::NoButton, Qt::NoButton);
            QCOMPARE(tool->cpShapes.cp[0].value, dragged);
            QVERIFY(!window->GetToolTipInfo(QPoint(grip.x(), layer->CalcY(dragged))).isEmpty());
        }
        // A release that comes late changes nothing.
        sendMouse(window, QEvent::MouseButtonRelease, grip, Qt::LeftButton, Qt::NoButton);
        const QString failed = answersInput(window);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        if (how == 0)
            gameMode(false);
        destroy(window);
    }

    // In game mode the "View Quotes" button beside the title is not shown: a
    // line lying where it would stand is dragged like anywhere else.
    void dragWhereTheHiddenButtonStands()
    {
        CVGraphWidget* window = create();
        QImage image;
        CVPrimitive* series = candles(window, image);
        QVERIFY(series);
        gameMode(true);
        window->UpdatePrimitivePositions();
        window->grab();
        CPicButton* button = window->m_pViewQuotesButton;
        QVERIFY(button);
        QVERIFY(!button->rect().isEmpty());
        QVERIFY(!button->isVisible());
        CVGraphLayer* layer = series->GetLayer();
        // Where the button's rectangle overlaps the plot.
        const QRect dead = button->rect() & layer->rcLayer;
        QVERIFY(dead.height() >= 3);
        const QPoint at = dead.center();
        CVLineStudy* tool = placeLine(window, series, at);
        QVERIFY(tool);
        window->grab();
        QVERIFY(!button->isVisible());
        const QPoint grip(at.x(), layer->CalcY(tool->cpShapes.cp[0].value));
        QVERIFY(button->rect().contains(grip));
        const float before = tool->cpShapes.cp[0].value;
        sendMouse(window, QEvent::MouseButtonPress, grip, Qt::LeftButton, Qt::LeftButton);
        QVERIFY(tool->moving);
        QVERIFY(window->m_bMovingLS);
        sendMouse(window, QEvent::MouseMove, grip + QPoint(0, 30), Qt::NoButton, Qt::LeftButton);
        QVERIFY(window->m_bMovedLS);
        const float expected = before - 30 / layer->pixelsPerUnit;
        QVERIFY2(std::fabs(tool->cpShapes.cp[0].value - expected) < 1e-4f,
                 qPrintable(QString("%1 -> %2, expected %3").arg(before).arg(tool->cpShapes.cp[0].value).arg(expected)));
        sendMouse(window, QEvent::MouseButtonRelease, grip + QPoint(0, 30), Qt::LeftButton, Qt::NoButton);
        QVERIFY(!window->m_bMovingLS);
        QVERIFY(std::fabs(tool->cpShapes.cp[0].value - expected) < 1e-4f);
        destroy(window);
        gameMode(false);
    }

    // A press with a kind armed that the module refuses to make leaves no
    // tool on the series and nothing under construction.
    void refusedCreationLeavesNoTool()
    {
        CVGraphWidget* window = create();
        QImage image;
        CVPrimitive* series = candles(window, image);
        QVERIFY(series);
        window->m_strCurrentLS = QStringLiteral("Spiral");
        window->m_pLSButton->click();
        QVERIFY(window->m_bLSButtonState);
        const QPoint at = inside(series->GetLayer());
        sendMouse(window, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        sendMouse(window, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        QVERIFY(series->lineStudies().empty());
        QVERIFY(!window->m_pCreatingLS);
        QVERIFY(!window->m_bCreatingLS);
        QCOMPARE(g_module->core().GetCountLs(series), 0);
        paint(window, image);
        destroy(window);
    }

    // Random input on a window with lines of the real drawing-tools module:
    // the mouse (with releases that get lost), the wheel, keys, the tool
    // button, new candles and ticks, game-mode switches and paints. Whatever
    // came, the window ends taking keys and opening its context menu.
    void randomInput_data()
    {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed : {4u, 5u, 6u, 11u, 13u})
            QTest::newRow(qPrintable(QString("seed %1").arg(seed))) << seed;
    }
    void randomInput()
    {
        QFETCH(quint32, seed);
        const int steps = 1200;
        const PopupNotesOff quiet;
        QRandomGenerator random(seed);
        CVGraphWidget* window = create();
        QImage image;
        CVPrimitive* series = candles(window, image);
        QVERIFY(series);
        CVGraphLayer* layer = series->GetLayer();
        for (int i = 1; i <= 3; ++i)
            QVERIFY(placeLine(window, series, QPoint(layer->rcLayer.center().x(), layer->rcLayer.top() + i * layer->rcLayer.height() / 4)));
        void* const source = series->indicator->GetHandle();
        const int keys[] = {Qt::Key_Delete, Qt::Key_Escape, Qt::Key_Plus, Qt::Key_Minus, Qt::Key_Home,
                            Qt::Key_End, Qt::Key_Left, Qt::Key_Right, Qt::Key_PageUp, Qt::Key_PageDown,
                            Qt::Key_A, Qt::Key_BraceLeft};
        const Qt::KeyboardModifiers mods[] = {Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier,
                                              Qt::AltModifier};
        Qt::MouseButtons held = Qt::NoButton;
        bool game = false;
        // Points on the lines are likelier than anywhere: that is where drags start.
        auto somewhere = [&]() {
            const std::vector<CVLineStudy*>& lines = series->lineStudies();
            if (!lines.empty() && random.bounded(2) == 0) {
                const CVLineStudy* line = lines[size_t(random.bounded(int(lines.size())))];
                if (line->cpShapes.countCP > 0 && line->cpShapes.cp)
                    return QPoint(layer->rcLayer.left() + random.bounded(qMax(1, layer->rcLayer.width())),
                                  layer->CalcY(line->cpShapes.cp[0].value) + random.bounded(-2, 3));
            }
            return QPoint(random.bounded(window->width() + 1), random.bounded(window->height() + 1));
        };
        for (int step = 0; step < steps; ++step) {
            const int what = random.bounded(100);
            if (what < 14) {
                const Qt::MouseButton button = random.bounded(4) == 0 ? Qt::RightButton : Qt::LeftButton;
                held |= button;
                sendMouse(window, QEvent::MouseButtonPress, somewhere(), button, held,
                          mods[random.bounded(4)] & Qt::ShiftModifier);
            } else if (what < 26) {
                const Qt::MouseButton button = held & Qt::RightButton ? Qt::RightButton : Qt::LeftButton;
                held &= ~Qt::MouseButtons(button);
                sendMouse(window, QEvent::MouseButtonRelease, somewhere(), button, held);
                if (QMenu* menu = window->contextMenu())
                    menu->hide();
            } else if (what < 55) {
                sendMouse(window, QEvent::MouseMove, somewhere(), Qt::NoButton, held);
            } else if (what < 58) {
                sendMouse(window, QEvent::MouseButtonDblClick, somewhere(), Qt::LeftButton, held | Qt::LeftButton);
            } else if (what < 62) {
                // The release goes elsewhere: a dialog opened during the drag.
                held = Qt::NoButton;
            } else if (what < 66) {
                const QPoint at = somewhere();
                QWheelEvent wheel(at, window->mapToGlobal(at), QPoint(), QPoint(0, random.bounded(2) ? 120 : -120),
                                  held, Qt::NoModifier, Qt::NoScrollPhase, false);
                QCoreApplication::sendEvent(window, &wheel);
            } else if (what < 78) {
                QTest::keyClick(window, Qt::Key(keys[random.bounded(int(sizeof(keys) / sizeof(keys[0])))]),
                                mods[random.bounded(4)]);
            } else if (what < 81) {
                if (window->m_pLSButton)
                    window->m_pLSButton->click();
            } else if (what < 87) {
                ChartSeriesCommand append{CSC_APPEND, 1, 1.2f + float(random.bounded(100)) / 500.f, source};
                core->SendMessage(candle, CHARTFIX_CANDLE_COMMAND, FX_WPARAM(&append), 0);
            } else if (what < 91) {
                ChartSeriesCommand update{CSC_UPDATE, 1, 0, source};
                core->SendMessage(candle, CHARTFIX_CANDLE_COMMAND, FX_WPARAM(&update), 0);
            } else if (what < 94) {
                game = !game;
                gameMode(game);
            } else if (what < 96) {
                const QPoint at = somewhere();
                QHelpEvent help(QEvent::ToolTip, at, window->mapToGlobal(at));
                QCoreApplication::sendEvent(window, &help);
            } else {
                paint(window, image);
            }
            if (step % 50 == 0)
                QCoreApplication::sendPostedEvents();
        }
        // The user lets the buttons go, leaves a tool being made and moves on.
        if (held & Qt::LeftButton)
            sendMouse(window, QEvent::MouseButtonRelease, somewhere(), Qt::LeftButton, held & ~Qt::MouseButtons(Qt::LeftButton));
        if (held & Qt::RightButton)
            sendMouse(window, QEvent::MouseButtonRelease, somewhere(), Qt::RightButton, Qt::NoButton);
        if (QMenu* menu = window->contextMenu())
            menu->hide();
        QTest::keyClick(window, Qt::Key_Escape);
        sendMouse(window, QEvent::MouseMove, somewhere(), Qt::NoButton, Qt::NoButton);
        const QString failed = answersInput(window);
        QVERIFY2(failed.isEmpty(), qPrintable(QString("seed %1: %2").arg(seed).arg(failed)));
        if (game)
            gameMode(false);
        destroy(window);
    }

    // A source taken away takes its series out of the layer's list at once:
    // the mouse and keys that come before the next paint walk only live ones.
    void removedSourceLeavesItsLayerAtOnce()
    {
        CVGraphWidget* window = create();
        QImage image;
        CVPrimitive* kept = candles(window, image);
        QVERIFY(kept);
        CVPrimitive* removed = candles(window, image, 'H');
        QVERIFY(removed && removed != kept);
        CVGraphLayer* layer = kept->GetLayer();
        QCOMPARE(removed->GetLayer(), layer);
        QVERIFY(placeLine(window, removed, inside(layer)));
        QVERIFY(placeLine(window, kept, inside(layer) + QPoint(0, 40)));
        paint(window, image);
        const auto& list = layer->primitives();
        QVERIFY(std::find(list.begin(), list.end(), removed) != list.end());
        const void* const gone = removed;
        window->RemoveIndicator(removed->indicator);
        QVERIFY(std::find(list.begin(), list.end(), gone) == list.end());
        QVERIFY(std::find(list.begin(), list.end(), kept) != list.end());
        // Input before any paint.
        const QPoint at = inside(layer);
        sendMouse(window, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
        sendMouse(window, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        sendMouse(window, QEvent::MouseMove, at + QPoint(0, 10), Qt::NoButton, Qt::LeftButton);
        sendMouse(window, QEvent::MouseButtonRelease, at + QPoint(0, 10), Qt::LeftButton, Qt::NoButton);
        sendMouse(window, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
        QTest::keyClick(window, Qt::Key_Right);
        window->GetToolTipInfo(at);
        QCOMPARE(kept->lineStudies().size(), size_t(1));
        destroy(window);
    }

    // A press that grabs a control point takes the tool out of a multiple
    // selection; a press on the line itself keeps the others selected.
    void pressOnAPointDropsTheOthers_data()
    {
        QTest::addColumn<bool>("onPoint");
        QTest::newRow("on the control point") << true;
        QTest::newRow("on the line") << false;
    }
    void pressOnAPointDropsTheOthers()
    {
        QFETCH(bool, onPoint);
        CVGraphWidget* window = create();
        QImage image;
        CVPrimitive* series = candles(window, image);
        QVERIFY(series);
        CVGraphLayer* layer = series->GetLayer();
        CVLineStudy* first = placeLine(window, series, inside(layer));
        CVLineStudy* second = placeLine(window, series, inside(layer) + QPoint(0, 60));
        QVERIFY(first && second);
        first->SetSelected(true);
        second->SetSelected(true);
        QVERIFY(first->FetchShapes() == 0);
        const QPoint point = first->ControlPointCentre(0, true);
        const QPoint grip = onPoint ? point : QPoint(layer->rcLayer.left() + 20, point.y());
        press(first, grip);
        QVERIFY(first->moving);
        QCOMPARE(first->draggedPoint, onPoint ? 0 : -1);
        QVERIFY(first->selected);
        QCOMPARE(second->selected, !onPoint);
        first->mouseReleaseEvent();
        destroy(window);
    }

    // Several selected lines moved in one drag leave one command; a line moved
    // from -0.5 to 0.5 (equal magnitudes) counts as moved.
    void releaseRecordsOneStep_data()
    {
        QTest::addColumn<float>("from");
        QTest::addColumn<float>("to");
        QTest::addColumn<bool>("recorded");
        QTest::newRow("-0.5 to 0.5") << -0.5f << 0.5f << true;
        QTest::newRow("0.5 to -0.5") << 0.5f << -0.5f << true;
        QTest::newRow("within 0.00001") << 1.2f << 1.200004f << false;
        QTest::newRow("unmoved") << 1.2f << 1.2f << false;
        QTest::newRow("moved") << 1.2f << 1.3f << true;
    }
    void releaseRecordsOneStep()
    {
        QFETCH(float, from);
        QFETCH(float, to);
        QFETCH(bool, recorded);
        CVGraphWidget* window = create();
        QImage image;
        CVPrimitive* series = candles(window, image);
        QVERIFY(series);
        CVGraphLayer* layer = series->GetLayer();
        const QPoint at = inside(layer);
        CVLineStudy* first = placeLine(window, series, at);
        CVLineStudy* second = placeLine(window, series, at + QPoint(0, 60));
        QVERIFY(first && second);
        second->SetSelected(true);
        // Both are pressed (the second with Shift, outside it) and so both drag.
        press(first, QPoint(layer->rcLayer.left() + 20, layer->CalcY(first->cpShapes.cp[0].value)));
        press(second, QPoint(layer->rcLayer.left() + 20, layer->rcLayer.top() + 2), Qt::ShiftModifier);
        QVERIFY(first->moving && second->moving);
        // The saved forms hold the values the drag starts from.
        first->savedForm->points->cp[0].value = from;
        second->savedForm->points->cp[0].value = from;
        first->cpShapes.cp[0].value = to;
        second->cpShapes.cp[0].value = to;
        first->mouseReleaseEvent();
        second->mouseReleaseEvent();
        QCOMPARE(series->GetArea()->HasPendingCommand(), recorded);
        if (recorded)
            QCOMPARE(series->GetArea()->PendingCommandKind(), 3);
        series->GetArea()->TakePendingCommand();
        destroy(window);
    }

    // The trader's undo of a drag and of a delete, with the real drawing
    // tools: the line comes back at its price, and is drawn there.
    void dragAndDeleteUndoneThroughTheCore()
    {
        send(CORE_CLEAR_UNDO, nullptr);
        CVGraphWidget* window = create();
        QImage image;
        CVPrimitive* series = candles(window, image);
        QVERIFY(series);
        CVGraphLayer* layer = series->GetLayer();
        CVGraphArea* area = series->GetArea();
        CVLineStudy* tool = placeLine(window, series, inside(layer));
        QVERIFY(tool);
        const float price = tool->cpShapes.cp[0].value;
        const QPoint grip(layer->rcLayer.left() + 20, layer->CalcY(price));
        press(tool, grip);
        move(tool, grip + QPoint(0, 40));
        tool->mouseReleaseEvent();
        QVERIFY(std::fabs(tool->cpShapes.cp[0].value - price) > 1e-4f);
        std::unique_ptr<Command> pending = area->TakePendingCommand();
        QVERIFY(pending);
        QCOMPARE(pending->Execute(0, area, nullptr, nullptr, nullptr), 1);
        int32_t steps = 0;
        send(CORE_GET_UNDO_STEP_COUNT, &steps);
        QCOMPARE(steps, 1);

        send(CORE_DO_UNDO, nullptr);
        QCOMPARE(tool->cpShapes.cp[0].value, price);
        QVERIFY(!tool->savedForm);
        // The line is drawn at the price it came back to.
        QCOMPARE(drawnValue(tool), price);
        send(CORE_GET_UNDO_STEP_COUNT, &steps);
        QCOMPARE(steps, 0);

        // Deleted and brought back: a new tool of the drawing tools at the same price.
        tool->selected = true;
        QCOMPARE(CommandFactory::Instance().Create(0)->Execute(0, window, nullptr, nullptr, nullptr), 1);
        tool->Delete();
        QVERIFY(series->lineStudies().empty());
        QCOMPARE(g_module->core().GetCountLs(series), 0);
        send(CORE_DO_UNDO, nullptr);
        QCOMPARE(series->lineStudies().size(), size_t(1));
        CVLineStudy* back = series->lineStudies().front();
        QCOMPARE(back->cpShapes.cp[0].value, price);
        QCOMPARE(g_module->core().GetCountLs(series), 1);
        QVERIFY(back->FetchShapes() == 0);
        QCOMPARE(drawnValue(back), price);
        destroy(window);
    }

    // A tool of two points writes two point elements of its own, each with
    // its point's kind, time and value.
    void savedFormOfTwoPoints()
    {
        CVGraphWidget* window = create();
        QImage image;
        CVPrimitive* series = candles(window, image);
        QVERIFY(series);
        CVLineStudy* tool = placeLine(window, series, inside(series->GetLayer()));
        QVERIFY(tool);
        tool->UpdateCPCount(2);
        tool->cpShapes.cp[0] = at(series, 10, 1.25f, 1);
        tool->cpShapes.cp[1] = at(series, 20, 1.35f, 0);
        auto root = documentNode();
        std::unique_ptr<CXMLWorkData> form(tool->ToXml(root.get()));
        QVERIFY(form);
        form->readParameters();
        QCOMPARE(form->readInteger("ctrlPointCount", -1), 2);
        std::unique_ptr<CXMLWorkData> first(form->getFirstNode("Node"));
        QVERIFY(first);
        std::unique_ptr<CXMLWorkData> second(form->getNextNode());
        QVERIFY(second);
        QVERIFY(!std::unique_ptr<CXMLWorkData>(form->getNextNode()));
        first->readParameters();
        second->readParameters();
        QCOMPARE(first->readInteger("m_typePoint", -1), 1);
        QCOMPARE(first->readInteger("m_xTime", 0), series->GetTime(10));
        QCOMPARE(first->readFloat("m_y", 0), 1.25f);
        QCOMPARE(second->readInteger("m_typePoint", -1), 0);
        QCOMPARE(second->readInteger("m_xTime", 0), series->GetTime(20));
        QCOMPARE(second->readFloat("m_y", 0), 1.35f);
        // A second tool written under the same node is an element of its own.
        CVLineStudy* other = placeLine(window, series, inside(series->GetLayer()) + QPoint(0, 40));
        QVERIFY(other);
        std::unique_ptr<CXMLWorkData> otherForm(other->ToXml(root.get()));
        QVERIFY(otherForm);
        otherForm->readParameters();
        QCOMPARE(otherForm->readInt64("ObjHandle", 0), qint64(reinterpret_cast<intptr_t>(other->lsObject)));
        form->readParameters();
        QCOMPARE(form->readInt64("ObjHandle", 0), qint64(reinterpret_cast<intptr_t>(tool->lsObject)));
        destroy(window);
    }

    // Selected tools in two areas write one base point: the least time and
    // the least of their highest values.
    void selectedToolsShareOneBasePoint()
    {
        CVGraphWidget* window = create();
        QImage image;
        CVPrimitive* series = candles(window, image);
        QVERIFY(series);
        CVGraphArea* second = window->GetArea(window->CreateArea(-1));
        QVERIFY(second);
        CVPrimitive* other = series->indicator->AddPrimitive(second->LayerAt(0), 1, 0, PT_CANDLES);
        other->CreatePrimitive(series->array());
        window->UpdatePrimitivePositions();
        paint(window, image);
        CVLineStudy* a = placeLine(window, series, inside(series->GetLayer()));
        CVLineStudy* b = placeLine(window, series, inside(series->GetLayer()) + QPoint(0, 20));
        CVLineStudy* c = placeLine(window, other, inside(other->GetLayer()));
        QVERIFY(a && b && c);
        a->cpShapes.outCP[0] = at(series, 30, 1.40f);
        b->cpShapes.outCP[0] = at(series, 12, 1.50f);
        c->cpShapes.outCP[0] = at(other, 25, 1.35f);
        for (CVLineStudy* tool : {a, b, c})
            tool->selected = true;
        auto root = documentNode();
        QList<QPair<int, float>> bases;
        for (CVLineStudy* tool : {a, b, c}) {
            std::unique_ptr<CXMLWorkData> form(tool->ToXml(root.get()));
            QVERIFY(form);
            form->readParameters();
            bases << qMakePair(form->readInteger("BasePointTime", 0), form->readFloat("BasePointValue", 0));
        }
        QCOMPARE(bases[0], qMakePair(series->GetTime(12), 1.35f));
        QCOMPARE(bases[1], bases[0]);
        QCOMPARE(bases[2], bases[0]);
        destroy(window);
    }

    // A control point dragged to a candle keeps that candle's time, also for
    // candles stamped at the day's last second. Daily candles keep it either
    // way (the step's floor stays after the day before); the 30-day step of
    // a monthly series floors February 2010's last second to before the end
    // of January, so only the kept last second finds February again.
    void draggedPointKeepsTheCandlesTime_data()
    {
        QTest::addColumn<int>("shape");
        QTest::addColumn<char>("period");
        QTest::addColumn<int>("target"); // a slot; -1: five candles left of the point
        QTest::addColumn<int>("points"); // all of them on the screen for a target slot
        QTest::newRow("daily candles at midnight") << 0 << 'D' << -1 << 100;
        QTest::newRow("daily candles at 23:59:59") << 2 << 'D' << -1 << 100;
        QTest::newRow("monthly candles at the month's last second") << 3 << 'M' << 1 << 40;
    }
    void draggedPointKeepsTheCandlesTime()
    {
        QFETCH(int, shape);
        QFETCH(char, period);
        QFETCH(int, target);
        QFETCH(int, points);
        ChartSeriesCommand command{CSC_SET_SHAPE, shape, 0, nullptr};
        core->SendMessage(candle, CHARTFIX_CANDLE_COMMAND, FX_WPARAM(&command), 0);
        ChartSeriesCommand count{CSC_SET_POINTS, points, 0, nullptr};
        core->SendMessage(candle, CHARTFIX_CANDLE_COMMAND, FX_WPARAM(&count), 0);
        CVGraphWidget* window = create();
        QImage image;
        CVPrimitive* series = candles(window, image, period);
        QVERIFY(series);
        QCOMPARE(series->GetTime(0) % 86400, shape == 0 ? 0 : 86399);
        CVGraphLayer* layer = series->GetLayer();
        CVLineStudy* tool = placeLine(window, series, inside(layer));
        QVERIFY(tool);
        QVERIFY(tool->FetchShapes() == 0);
        const QPoint point = tool->ControlPointCentre(0, true);
        press(tool, point);
        QVERIFY(tool->moving);
        QCOMPARE(tool->draggedPoint, 0);
        // At the middle of the target candle's slot.
        const int slot = target >= 0 ? target : series->GetTimeVirtualIndex(tool->cpShapes.cp[0].time) - 5;
        const QPoint to(Screen::GetScreenX(tool, series->GetIndexVirtualTime(slot), slot, 0), point.y() + 10);
        QVERIFY(series->GetLayer()->rcLayer.contains(to));
        move(tool, to);
        QCOMPARE(tool->cpShapes.cp[0].time, series->GetIndexVirtualTime(slot));
        tool->mouseReleaseEvent();
        series->GetArea()->TakePendingCommand();
        destroy(window);
    }

    // A horizontal line's title: at the left edge, the middle or (ending
    // there) the right edge for anchors 2, 5 and 1; none with pen style 0.
    void horizontalLineTitles_data()
    {
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("align");
        QTest::addColumn<int>("penStyle");
        QTest::addColumn<int>("place"); // 0 left edge, 1 middle, 2 ends at the right edge, -1 none
        QTest::newRow("anchor 2") << 2 << 0 << 1 << 0;
        QTest::newRow("anchor 5") << 5 << 0 << 1 << 1;
        QTest::newRow("anchor 1, align 17") << 1 << 17 << 1 << 2;
        QTest::newRow("pen style 0") << 1 << 17 << 0 << -1;
        QTest::newRow("anchor 3 draws none") << 3 << 0 << 1 << -1;
    }
    void horizontalLineTitles()
    {
        QFETCH(int, anchor);
        QFETCH(int, align);
        QFETCH(int, penStyle);
        QFETCH(int, place);
        CVGraphWidget* window = create();
        QImage image;
        CVPrimitive* series = candles(window, image);
        QVERIFY(series);
        CVGraphLayer* layer = series->GetLayer();
        const QRect r = layer->rcLayer;
        CVLineStudy* tool = bareTool(series, 3, "Horizontal Line");
        lsShape& shape = tool->cpShapes.shapes[0];
        const float value = layer->CalcPrice(r.center().y());
        *static_cast<float*>(shape.items) = value;
        std::strcpy(shape.title.text, "WWWW");
        shape.title.anchor = anchor;
        shape.title.align = align;
        shape.penStyle = penStyle;
        tool->selected = false;
        QImage canvas(window->size(), QImage::Format_RGB32);
        canvas.fill(Qt::white);
        {
            QPainter painter(&canvas);
            tool->Draw(painter);
        }
        // The title's pixels: the rows just above the line.
        const int y = layer->CalcY(value);
        int left = INT_MAX, right = INT_MIN;
        for (int row = std::max(0, y - 20); row <= y - 2; ++row)
            for (int x = 0; x < canvas.width(); ++x)
                if (canvas.pixel(x, row) != qRgb(255, 255, 255)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        const int middle = r.left() + (r.right() - r.left() + 1) / 2;
        switch (place) {
        case -1: QCOMPARE(left, INT_MAX); break;
        case 0: QVERIFY2(left >= r.left() + 4 && left <= r.left() + 7, qPrintable(QString::number(left))); break;
        case 1: QVERIFY2(left >= middle + 4 && left <= middle + 7, qPrintable(QString::number(left))); break;
        default: QVERIFY2(right <= r.right() && right >= r.right() - 4, qPrintable(QString::number(right))); break;
        }
        destroy(window);
    }

    // A half circle is drawn through its second point; one wider than
    // 2,999 pixels is not drawn at all.
    void halfCircleWidth_data()
    {
        QTest::addColumn<float>("percent");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("half the distance") << 50.0f << true;
        QTest::newRow("wider than 2999 pixels") << 4000.0f << false;
    }
    void halfCircleWidth()
    {
        QFETCH(float, percent);
        QFETCH(bool, drawn);
        CVGraphWidget* window = create();
        QImage image;
        CVPrimitive* series = candles(window, image);
        QVERIFY(series);
        CVGraphLayer* layer = series->GetLayer();
        const float value = layer->CalcPrice(layer->rcLayer.center().y());
        CVLineStudy* tool = bareTool(series, 5, "Line");
        const int last = series->GetTimeVirtualIndex(series->GetTime(99));
        tool->cpShapes.outCP[0] = at(series, last - 40, value);
        tool->cpShapes.outCP[1] = at(series, last - 20, value);
        std::memcpy(tool->cpShapes.cp, tool->cpShapes.outCP, 2 * sizeof(lsPointShape));
        const int32_t direction = 0;
        std::memcpy(tool->cpShapes.shapes[0].items, &percent, 4);
        std::memcpy(static_cast<char*>(tool->cpShapes.shapes[0].items) + 4, &direction, 4);
        tool->selected = false;
        QImage canvas(window->size(), QImage::Format_RGB32);
        canvas.fill(Qt::white);
        {
            QPainter painter(&canvas);
            tool->Draw(painter);
        }
        bool any = false;
        for (int y = 0; y < canvas.height() && !any; ++y)
            for (int x = 0; x < canvas.width() && !any; ++x)
                any = canvas.pixel(x, y) != qRgb(255, 255, 255);
        QCOMPARE(any, drawn);
        destroy(window);
    }

    // The main title of a segment and of a vertical line keeps its measure
    // between paints, and a changed text is measured again.
    void titleMeasureIsKept_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("anchor");
        QTest::newRow("segment") << 0 << 9;
        QTest::newRow("vertical line") << 4 << 6;
    }
    void titleMeasureIsKept()
    {
        QFETCH(int, type);
        QFETCH(int, anchor);
        CVGraphWidget* window = create();
        QImage image;
        CVPrimitive* series = candles(window, image);
        QVERIFY(series);
        CVGraphLayer* layer = series->GetLayer();
        const float value = layer->CalcPrice(layer->rcLayer.center().y());
        CVLineStudy* tool = bareTool(series, type, type == 4 ? "Vertical Line" : "Line");
        const int last = series->GetTimeVirtualIndex(series->GetTime(99));
        lsShape& shape = tool->cpShapes.shapes[0];
        if (type == 0) {
            auto* line = static_cast<lsShapeLine*>(shape.items);
            line->first = at(series, last - 30, value);
            line->second = at(series, last - 10, value + 0.01f);
        } else {
            auto* item = static_cast<unsigned char*>(shape.items);
            const lsPointShape point = at(series, last - 20, value);
            std::memcpy(item, &point.time, 4);
            std::memcpy(item + 4, &point.index, 4);
        }
        tool->cpShapes.outCP[0] = at(series, last - 30, value);
        tool->cpShapes.outCP[1] = at(series, last - 10, value + 0.01f);
        std::strcpy(shape.title.text, "first");
        shape.title.anchor = anchor;
        tool->selected = false;
        QImage canvas(window->size(), QImage::Format_RGB32);
        auto draw = [&] {
            canvas.fill(Qt::white);
            QPainter painter(&canvas);
            tool->Draw(painter);
        };
        draw();
        const QImage once = canvas;
        QCOMPARE(tool->TitleBox(0)->raw, QByteArray("first"));
        QVERIFY(tool->TitleBox(0)->box.width() > 0);
        draw();
        QCOMPARE(canvas, once);
        std::strcpy(shape.title.text, "second, longer");
        draw();
        QCOMPARE(tool->TitleBox(0)->raw, QByteArray("second, longer"));
        QVERIFY(canvas != once);
        destroy(window);
    }

    // A text is centred on its point, a text in a "vormiSymbols" family on its
    // first character; a notice shows its picture above the point instead.
    void textShapes_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("notice");
        QTest::newRow("plain family") << "DejaVu Sans" << 0;
        QTest::newRow("vormiSymbols") << "vormiSymbols" << 0;
        QTest::newRow("notice") << "DejaVu Sans" << 1;
    }
    void textShapes()
    {
        QFETCH(QString, family);
        QFETCH(int, notice);
        CVGraphWidget* window = create();
        QImage image;
        CVPrimitive* series = candles(window, image);
        QVERIFY(series);
        CVGraphLayer* layer = series->GetLayer();
        CVLineStudy* tool = bareTool(series, 2, "Text");
        auto* item = static_cast<char*>(tool->cpShapes.shapes[0].items);
        const int last = series->GetTimeVirtualIndex(series->GetTime(99));
        const lsPointShape point = at(series, last - 30, layer->CalcPrice(layer->rcLayer.center().y()));
        std::memcpy(item, &point, sizeof(point));
        const QString text = "WWWWWW";
        std::memcpy(item + 20, text.utf16(), size_t(text.size()) * 2);
        const QByteArray name = family.toLocal8Bit();
        std::memcpy(item + 2068, name.constData(), size_t(name.size()));
        std::memcpy(item + 3100, &notice, 4);
        tool->selected = false;
        QImage canvas(window->size(), QImage::Format_RGB32);
        canvas.fill(Qt::white);
        {
            QPainter painter(&canvas);
            tool->Draw(painter);
        }
        const int x = Screen::GetScreenX(tool, point), y = Screen::GetScreenY(tool, point);
        int left = INT_MAX, right = INT_MIN, bottom = INT_MIN;
        for (int row = 0; row < canvas.height(); ++row)
            for (int column = 0; column < canvas.width(); ++column)
                if (canvas.pixel(column, row) != qRgb(255, 255, 255)) {
                    left = std::min(left, column);
                    right = std::max(right, column);
                    bottom = std::max(bottom, row);
                }
        QVERIFY(left != INT_MAX);
        QVERIFY(bottom < y);
        const QFontMetrics metrics{QFont(family)};
        if (notice) {
            const QPixmap& picture = CVLineStudy::NoticePixmap();
            QVERIFY(right - left < picture.width());
            QVERIFY(qAbs((left + right) / 2 - x) <= 2);
        } else if (family == "vormiSymbols") {
            // The first character straddles the point; the rest runs to the right.
            QVERIFY(qAbs(left - (x - metrics.horizontalAdvance(text.at(0)) / 2)) <= 3);
            QVERIFY(right > x + metrics.horizontalAdvance(text) / 2);
        } else {
            QVERIFY(qAbs((left + right) / 2 - x) <= 3);
        }
        destroy(window);
    }

    // A press outside a selected line deselects it, unless Shift is held, which drags it.
    void pressOutside_data()
    {
        QTest::addColumn<bool>("shift");
        QTest::newRow("plain") << false;
        QTest::newRow("shift") << true;
    }
    void pressOutside()
    {
        QFETCH(bool, shift);
        CVGraphWidget* window = create();
        QImage image;
        CVPrimitive* series = candles(window, image);
        QVERIFY(series);
        CVGraphLayer* layer = series->GetLayer();
        CVLineStudy* tool = placeLine(window, series, inside(layer));
        QVERIFY(tool && tool->selected);
        press(tool, QPoint(layer->rcLayer.left() + 20, layer->rcLayer.bottom() - 2),
              shift ? Qt::ShiftModifier : Qt::NoModifier);
        QCOMPARE(tool->selected, shift);
        QCOMPARE(tool->moving, shift);
        QCOMPARE(bool(tool->ghost), shift);
        destroy(window);
    }

    // A horizontal line is hit within its pen width + 2 of its row; a control point within 3 pixels.
    void hitTable_data()
    {
        QTest::addColumn<int>("penWidth");
        QTest::addColumn<int>("dy");
        QTest::addColumn<bool>("hit");
        QTest::newRow("width 1, 3 below") << 1 << 3 << true;
        QTest::newRow("width 1, 4 below") << 1 << 4 << false;
        QTest::newRow("width 1, 3 above") << 1 << -3 << true;
        QTest::newRow("width 1, 4 above") << 1 << -4 << false;
        QTest::newRow("width 3, 5 below") << 3 << 5 << true;
        QTest::newRow("width 3, 6 below") << 3 << 6 << false;
        QTest::newRow("width 3, 5 above") << 3 << -5 << true;
        QTest::newRow("width 3, 6 above") << 3 << -6 << false;
    }
    void hitTable()
    {
        QFETCH(int, penWidth);
        QFETCH(int, dy);
        QFETCH(bool, hit);
        CVGraphWidget* window = create();
        QImage image;
        CVPrimitive* series = candles(window, image);
        QVERIFY(series);
        CVGraphLayer* layer = series->GetLayer();
        CVLineStudy* tool = placeLine(window, series, inside(layer));
        QVERIFY(tool);
        tool->cpShapes.shapes[0].penWidth = penWidth;
        const int y = layer->CalcY(drawnValue(tool));
        // Far from the control point: only the line decides.
        QCOMPARE(tool->PtInLS(QPoint(layer->rcLayer.left() + 10, y + dy)), hit);
        // The control point: within 3 pixels of its centre, no widening.
        const QPoint c = tool->ControlPointCentre(0, true);
        QVERIFY(tool->PtInCP(c + QPoint(3, 3)));
        QVERIFY(tool->PtInCP(c + QPoint(-3, -3)));
        QVERIFY(!tool->PtInCP(c + QPoint(4, 0)));
        QVERIFY(!tool->PtInCP(c + QPoint(0, -4)));
        // An item count beyond the announced buffer is not read: the shape is skipped.
        tool->cpShapes.shapes[0].countItems = 2;
        QVERIFY(!tool->Items(0));
        QVERIFY(!tool->PtInLS(QPoint(layer->rcLayer.left() + 10, y)));
        destroy(window);
    }

    // Values move from the old layer's range to the new one's; an empty old range keeps them.
    void rebindConvertsValues_data()
    {
        QTest::addColumn<float>("oldMin");
        QTest::addColumn<float>("oldMax");
        QTest::addColumn<float>("expected");
        QTest::newRow("scaled") << 0.0f << 2.0f << 17.5f;
        QTest::newRow("empty old range") << 1.0f << 1.0f << 1.5f;
    }
    void rebindConvertsValues()
    {
        QFETCH(float, oldMin);
        QFETCH(float, oldMax);
        QFETCH(float, expected);
        CVGraphWidget* window = create();
        QImage image;
        CVPrimitive* series = candles(window, image);
        QVERIFY(series);
        const int second = window->CreateLayer(0);
        CVGraphLayer* other = window->GetArea(0)->LayerAt(second);
        QVERIFY(other && other != series->GetLayer());
        CVPrimitive* target = series->indicator->AddPrimitive(other, 1, 0, PT_LINE);
        target->CreatePrimitive(series->array());
        // A proxy no module holds: the chart's conversion alone decides its value.
        auto* tool = new CVLineStudy(series, nullptr, nullptr);
        series->AddLineStudy(tool, -1);
        tool->UpdateCPCount(1);
        tool->cpShapes.cp[0].value = 1.5f;
        series->GetLayer()->localMin = oldMin;
        series->GetLayer()->localMax = oldMax;
        other->localMin = 10;
        other->localMax = 20;
        tool->ReBind(target);
        QCOMPARE(tool->primitive, target);
        QCOMPARE(tool->cpShapes.cp[0].value, expected);
        QVERIFY(series->lineStudies().empty());
        QCOMPARE(target->lineStudies().size(), size_t(1));
        destroy(window);
    }

    // The tool tip names the tool and its point with the module's precision; off the tool it is
    // empty. The window shows it over the tool.
    void toolTip()
    {
        CVGraphWidget* window = create();
        QImage image;
        CVPrimitive* series = candles(window, image);
        QVERIFY(series);
        CVGraphLayer* layer = series->GetLayer();
        CVLineStudy* tool = placeLine(window, series, inside(layer));
        QVERIFY(tool);
        const int y = layer->CalcY(drawnValue(tool));
        QVERIFY(tool->GetToolTipInfo(QPoint(layer->rcLayer.left() + 10, y + 20)).isEmpty());
        const int precision = g_module->ls().GetPrecision(tools, tool->lsObject);
        const lsPointShape point = tool->cpShapes.outCP[0];
        const QDateTime at = QDateTime::fromSecsSinceEpoch(point.time, Qt::UTC);
        const QString expected = tool->displayName + "\n" + QLocale::c().toString(at, "M/d/yyyy") + "\n"
                                 + QLocale::c().toString(at, "h:mm:ss") + "\n"
                                 + QString::number(double(point.value), 'f', precision) + "\n";
        QCOMPARE(tool->GetToolTipInfo(QPoint(layer->rcLayer.left() + 10, y)), expected);
        // The window's tool tip asks its areas, whose layers ask their tools first.
        QVERIFY2(window->GetToolTipInfo(QPoint(layer->rcLayer.left() + 10, y)).startsWith(expected),
                 qPrintable(window->GetToolTipInfo(QPoint(layer->rcLayer.left() + 10, y))));
        QVERIFY(!window->GetToolTipInfo(QPoint(layer->rcLayer.left() + 10, y + 20)).contains(tool->displayName));
        destroy(window);
    }

    // The submenu lists the similar series with the tool's own ticked; choosing it
    // keeps the tool in place; a number past the series does nothing; "Delete" posts one event.
    void contextSubmenu()
    {
        CVGraphWidget* window = create();
        QImage image;
        CVPrimitive* series = candles(window, image);
        QVERIFY(series);
        CVLineStudy* first = placeLine(window, series, inside(series->GetLayer()));
        CVLineStudy* tool = placeLine(window, series, inside(series->GetLayer()) + QPoint(0, 40));
        QVERIFY(first && tool);
        QMenu menu;
        tool->RightMouseMenu(&menu, QPoint());
        QCOMPARE(menu.actions().size(), 1);
        QMenu* sub = menu.actions().front()->menu();
        QVERIFY(sub);
        QCOMPARE(sub->title(), tool->displayName);
        const QList<QAction*> entries = sub->actions();
        QCOMPARE(entries.size(), 4);
        QCOMPARE(entries[0]->data().toInt(), 0);
        QVERIFY(entries[0]->isChecked());
        QVERIFY(entries[1]->isSeparator());
        QVERIFY(!entries[2]->data().isValid());
        QVERIFY(!entries[3]->data().isValid());

        QCOMPARE(tool->GetIndex(), 1);
        entries[0]->trigger();
        QCOMPARE(tool->primitive, series);
        QCOMPARE(tool->GetIndex(), 1);
        QCOMPARE(g_module->core().GetCountLs(series), 2);
        QAction beyond;
        beyond.setData(5);
        tool->OnReBind(&beyond);
        QCOMPARE(tool->primitive, series);
        QCOMPARE(tool->GetIndex(), 1);

        // "Properties": the tool alone selected, and the main window's task panel turns to its property tab.
        QCOMPARE(entries[2]->text(), g_module->tr("C0030Propes"));
        first->SetSelected(true);
        entries[2]->trigger();
        QVERIFY(tool->selected && !first->selected);
        ChartMainCommand count;
        std::memset(&count, 0, sizeof(count));
        count.kind = CMC_COUNT;
        count.number = PROPERTY_SHOW_TASKBAR_TAB;
        void* main = core->FirstInterface(iface::MainWindow, iface::OwnerTolmar, "");
        QCOMPARE(core->SendMessage(main, CHARTFIX_MAIN_COMMAND, FX_WPARAM(&count), 0), 1);

        struct Catcher : QObject
        {
            int deletes = 0;
            void* carried = nullptr;
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (int(event->type()) == 1004) {
                    ++deletes;
                    carried = static_cast<CustomEvent*>(event)->object;
                    return true;
                }
                return false;
            }
        } catcher;
        series->GetArea()->installEventFilter(&catcher);
        entries[3]->trigger();
        QCoreApplication::sendPostedEvents(series->GetArea(), 1004);
        QCOMPARE(catcher.deletes, 1);
        QCOMPARE(catcher.carried, static_cast<void*>(tool));
        series->GetArea()->removeEventFilter(&catcher);
        destroy(window);
    }

    // A segment clipped to a 100 x 50 rectangle: ends outside the left or
    // right edge move along the line onto it, or onto the top or bottom edge
    // where the line passes that first; a segment wholly beyond one side is refused.
    void clipping_data()
    {
        QTest::addColumn<QList<int>>("segment");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QList<int>>("clipped");
        QTest::newRow("inside") << QList<int>{10, 10, 20, 20} << true << QList<int>{10, 10, 20, 20};
        QTest::newRow("both left") << QList<int>{-5, 10, -1, 20} << false << QList<int>{-5, 10, -1, 20};
        QTest::newRow("both right") << QList<int>{100, 10, 150, 20} << false << QList<int>{100, 10, 150, 20};
        QTest::newRow("both above") << QList<int>{10, -1, 20, -5} << false << QList<int>{10, -1, 20, -5};
        QTest::newRow("both below") << QList<int>{10, 50, 20, 60} << false << QList<int>{10, 50, 20, 60};
        QTest::newRow("across the left edge") << QList<int>{-10, 0, 10, 20} << true << QList<int>{0, 10, 10, 20};
        QTest::newRow("across the right edge") << QList<int>{90, 10, 110, 30} << true << QList<int>{90, 10, 99, 19};
        QTest::newRow("in through the bottom") << QList<int>{-10, 100, 40, 0} << true << QList<int>{16, 49, 40, 0};
        QTest::newRow("vertical, inside") << QList<int>{5, 10, 5, 60} << true << QList<int>{5, 10, 5, 60};
    }
    void clipping()
    {
        QFETCH(QList<int>, segment);
        QFETCH(bool, kept);
        QFETCH(QList<int>, clipped);
        int x1 = segment[0], y1 = segment[1], x2 = segment[2], y2 = segment[3];
        QCOMPARE(CVLineStudy::Clipping(QRect(0, 0, 100, 50), x1, y1, x2, y2), kept);
        QCOMPARE((QList<int>{x1, y1, x2, y2}), clipped);
    }

    // A change notice of the drawing tools rebuilds a tool the window holds and ignores others.
    void changeNoticeRebuildsTheTool()
    {
        CVGraphWidget* window = create();
        QImage image;
        CVPrimitive* series = candles(window, image);
        QVERIFY(series);
        CVLineStudy* tool = placeLine(window, series, inside(series->GetLayer()));
        QVERIFY(tool);
        const float value = drawnValue(tool);
        std::memset(tool->cpShapes.outCP, 0, sizeof(lsPointShape));
        lsUpdateNotice notice{series->array(), tool->lsObject, 1, 1};
        window->UpdateLS(reinterpret_cast<const int32_t*>(&notice));
        QCOMPARE(tool->shapeCount, 1);
        QCOMPARE(drawnValue(tool), value);
        QCOMPARE(tool->cpShapes.outCP[0].value, value);
        int stranger = 0;
        lsUpdateNotice other{series->array(), &stranger, 1, 1};
        window->UpdateLS(reinterpret_cast<const int32_t*>(&other));
        QCOMPARE(series->lineStudies().size(), size_t(1));
        destroy(window);
    }

    // A line placed right of the last candle keeps its distance from it when candles arrive.
    void pointBeyondTheLastCandle()
    {
        CVGraphWidget* window = create();
        QImage image;
        CVPrimitive* series = candles(window, image);
        QVERIFY(series);
        CVGraphLayer* layer = series->GetLayer();
        const QRect& r = layer->rcLayer;
        const int last = series->GetDataPointCount() - 1;
        // Three slots right of the last candle.
        QVERIFY(layer->visibleSlots > 0);
        const int x = int(r.left() + layer->slotWidth * 0.5f)
                      + (last + 3 - layer->firstSlot) * (r.right() - r.left() + 1) / layer->visibleSlots;
        QVERIFY2(x > r.left() && x < r.right(), qPrintable(QString::number(x)));
        CVLineStudy* tool = placeLine(window, series, QPoint(x, r.top() + r.height() / 3));
        QVERIFY(tool);
        QCOMPARE(tool->cpShapes.cp[0].indexKind, 1);
        const int distance = tool->cpShapes.cp[0].index;
        QVERIFY(distance > 0);
        QCOMPARE(tool->GetUncorrectedIndexByPosition(tool->cpShapes.cp[0]), last + distance);
        for (int i = 0; i < 10; ++i) {
            ChartSeriesCommand append{CSC_APPEND, 1, 1.5f, series->indicator->GetHandle()};
            core->SendMessage(candle, CHARTFIX_CANDLE_COMMAND, FX_WPARAM(&append), 0);
        }
        QCOMPARE(series->GetDataPointCount(), last + 11);
        window->UpdatePrimitivePositions();
        QCOMPARE(tool->FetchShapes(), 0);
        QCOMPARE(tool->cpShapes.cp[0].indexKind, 1);
        QCOMPARE(tool->cpShapes.cp[0].index, distance);
        QCOMPARE(tool->GetUncorrectedIndexByPosition(tool->cpShapes.cp[0]), last + 10 + distance);
        destroy(window);
    }

    // The stored index of a point: a point beyond the last candle keeps its
    // distance, another one answers the time scale's slot of its time; the
    // free space starts after the screen positions.
    void storedIndices()
    {
        CVGraphWidget* window = create();
        QImage image;
        CVPrimitive* series = candles(window, image);
        QVERIFY(series);
        CVGraphLayer* layer = series->GetLayer();
        const QRect& r = layer->rcLayer;
        const int last = series->GetDataPointCount() - 1;
        const int x = int(r.left() + layer->slotWidth * 0.5f)
                      + (last + 3 - layer->firstSlot) * (r.right() - r.left() + 1) / layer->visibleSlots;
        CVLineStudy* tool = placeLine(window, series, QPoint(x, r.top() + r.height() / 3));
        QVERIFY(tool);
        const lsPointShape beyond = tool->cpShapes.cp[0];
        QCOMPARE(beyond.indexKind, 1);
        QCOMPARE(tool->GetNotCorrectedIndexByPosition(beyond), beyond.index);
        QCOMPARE(tool->GetNotCorrectedIndexByPosition(beyond.time, beyond.index, 1), beyond.index);
        QVERIFY(tool->GetUncorrectedIndexByPosition(beyond) != beyond.index);
        // A point on a candle: the slot of its time, whatever its stored index says.
        const lsPointShape onCandle = at(series, 40, 1.0f);
        QCOMPARE(tool->GetNotCorrectedIndexByPosition(onCandle.time, 999, 0), 40);
        QCOMPARE(tool->GetNotCorrectedIndexByPosition(lsPointShape{1, series->GetTime(40), 999, 1.0f, 0}), 40);
        QCOMPARE(tool->GetFirstFreeSapceIndex(), series->GetPosSize());
        QVERIFY(tool->GetFirstFreeSapceIndex() > last);
        QCOMPARE(CVLineStudy::GetMouseIndexDifference(3, 10), 7);
        QCOMPARE(CVLineStudy::GetMouseIndexDifference(10, 3), -7);
        destroy(window);
    }

    // A change of a tool's selection and a move while a tool is made leave
    // their trace records in the chart module's stream log.
    void traceRecords()
    {
        CVGraphWidget* window = create();
        QImage image;
        CVPrimitive* series = candles(window, image);
        QVERIFY(series);
        auto recorder = std::make_shared<RecordingLog>();
        const std::shared_ptr<CoreLog> previous = core->Logger();
        core->ReplaceLogger(recorder);
        CVLineStudy* line = placeLine(window, series, inside(series->GetLayer()));
        QVERIFY(line);
        line->OnChangeSelected();
        QCOMPARE(recorder->count(1, 0, "update|LineStudy|1897"), 1);
        // A two-point tool whose second point follows the mouse.
        CVLineStudy* made = bareTool(series, 0, "Line");
        made->isComplete = false;
        made->placedCount = 1;
        move(made, inside(series->GetLayer()) + QPoint(30, 10));
        core->ReplaceLogger(previous);
        QCOMPARE(recorder->count(1, 0, "repaint|LineStudy|961"), 1);
        made->isComplete = true;
        destroy(window);
    }

    // Segments: their extensions, a vertical one's extensions, and a negative time that hides everything.
    void segmentHits_data()
    {
        QTest::addColumn<int>("from"); // slots
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<int>("extend"); // 1 right, 2 left
        QTest::addColumn<int>("probeSlot");
        QTest::addColumn<int>("probeRow"); // -1: on the line; else the row
        QTest::addColumn<bool>("hit");
        QTest::newRow("on the segment") << 40 << 60 << false << 0 << 50 << -1 << true;
        QTest::newRow("beyond its end, no extension") << 40 << 60 << false << 0 << 75 << -1 << false;
        QTest::newRow("beyond its end, extended right") << 40 << 60 << false << 1 << 75 << -1 << true;
        QTest::newRow("left of its start, extended right") << 40 << 60 << false << 1 << 25 << -1 << false;
        QTest::newRow("left of its start, extended left") << 40 << 60 << false << 2 << 25 << -1 << true;
        QTest::newRow("vertical, above, extended right") << 50 << 50 << true << 1 << 50 << 5 << true;
        QTest::newRow("vertical, below, extended right") << 50 << 50 << true << 1 << 50 << 10000 << false;
        QTest::newRow("vertical, below, extended left") << 50 << 50 << true << 2 << 50 << 10000 << true;
        QTest::newRow("vertical, above, extended left") << 50 << 50 << true << 2 << 50 << 5 << false;
    }
    void segmentHits()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, vertical);
        QFETCH(int, extend);
        QFETCH(int, probeSlot);
        QFETCH(int, probeRow);
        QFETCH(bool, hit);
        CVGraphWidget* window = create();
        QImage image;
        CVPrimitive* series = candles(window, image);
        QVERIFY(series);
        CVGraphLayer* layer = series->GetLayer();
        const float low = layer->CalcPrice(layer->rcLayer.bottom() - 40);
        const float high = layer->CalcPrice(layer->rcLayer.top() + 40);
        CVLineStudy* tool = bareTool(series, 0);
        auto* line = static_cast<lsShapeLine*>(tool->cpShapes.shapes[0].items);
        line->first = at(series, from, vertical ? (low + high) / 2 + (high - low) / 8 : low);
        line->second = at(series, to, vertical ? (low + high) / 2 - (high - low) / 8 : high);
        line->extendRight = extend == 1;
        line->extendLeft = extend == 2;
        tool->cpShapes.outCP[0] = line->first;
        tool->cpShapes.outCP[1] = line->second;
        tool->cpShapes.countOutCP = 2;
        const int x = Screen::GetScreenX(tool, at(series, probeSlot, 0));
        int y = probeRow;
        if (probeRow == -1) {
            const int x1 = Screen::GetScreenX(tool, line->first), y1 = Screen::GetScreenY(tool, line->first);
            const int x2 = Screen::GetScreenX(tool, line->second), y2 = Screen::GetScreenY(tool, line->second);
            y = y1 + (y2 - y1) * (x - x1) / (x2 - x1);
        } else if (probeRow == 10000) {
            y = layer->rcLayer.bottom() - layer->rcLayer.top() - 2;
        }
        QCOMPARE(tool->PtInLS(QPoint(x, y)), hit);
        // A point with a negative time: never hit, not even on a control point.
        const QPoint cp = tool->ControlPointCentre(0, true);
        QVERIFY(tool->PtInLS(cp));
        line->second.time = -1;
        QVERIFY(!tool->PtInLS(cp));
        QVERIFY(!tool->PtInLS(QPoint(x, y)));
        destroy(window);
    }

    // A half circle of direction 0 is hit on its upper half only; the centre line hits both.
    void halfCircleHits_data()
    {
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("where"); // 0 top, 1 bottom, 2 on the centre line
        QTest::addColumn<bool>("hit");
        QTest::newRow("up, top") << 0 << 0 << true;
        QTest::newRow("up, bottom") << 0 << 1 << false;
        QTest::newRow("up, centre line") << 0 << 2 << true;
        QTest::newRow("down, top") << 1 << 0 << false;
        QTest::newRow("down, bottom") << 1 << 1 << true;
        QTest::newRow("down, centre line") << 1 << 2 << true;
    }
    void halfCircleHits()
    {
        QFETCH(int, direction);
        QFETCH(int, where);
        QFETCH(bool, hit);
        CVGraphWidget* window = create();
        QImage image;
        CVPrimitive* series = candles(window, image);
        QVERIFY(series);
        CVGraphLayer* layer = series->GetLayer();
        const float middle = layer->CalcPrice(layer->rcLayer.center().y());
        CVLineStudy* tool = bareTool(series, 5, "Arc");
        tool->cpShapes.outCP[0] = at(series, 40, middle);
        tool->cpShapes.outCP[1] = at(series, 50, middle);
        tool->cpShapes.countOutCP = 2;
        float percent = 100;
        std::memcpy(tool->cpShapes.shapes[0].items, &percent, 4);
        std::memcpy(static_cast<char*>(tool->cpShapes.shapes[0].items) + 4, &direction, 4);
        const QPoint c(Screen::GetScreenX(tool, tool->cpShapes.outCP[1]), Screen::GetScreenY(tool, tool->cpShapes.outCP[1]));
        const int r = Screen::GetScreenX(tool, tool->cpShapes.outCP[1]) - Screen::GetScreenX(tool, tool->cpShapes.outCP[0]);
        QVERIFY(r > 10);
        const int d = 2 * r, left = c.x() - r, top = c.y() - r;
        const int my = top + d / 2;
        const QPoint probes[] = {QPoint(left + d / 2, top + 1), QPoint(left + d / 2, top + d - 2), QPoint(left + 1, my)};
        // Away from the control points: only the arc decides.
        QCOMPARE(tool->PtInLS(probes[where]), hit);
        destroy(window);
    }

    // The control point after a polyline's last point is never hit; the last one is.
    void polylineLastPoint()
    {
        CVGraphWidget* window = create();
        QImage image;
        CVPrimitive* series = candles(window, image);
        QVERIFY(series);
        CVGraphLayer* layer = series->GetLayer();
        const float value = layer->CalcPrice(layer->rcLayer.center().y());
        CVLineStudy* tool = bareTool(series, 0, "PolyLine");
        tool->UpdateCPCount(3);
        tool->cpShapes.outCP[0] = at(series, 30, value);
        tool->cpShapes.outCP[1] = at(series, 40, value, 2);
        tool->cpShapes.outCP[2] = at(series, 60, value);
        tool->cpShapes.countOutCP = 3;
        tool->cpShapes.shapes[0].owner = nullptr; // no segments: the points alone
        QVERIFY(tool->PtInCP(tool->ControlPointCentre(1, true)));
        QVERIFY(!tool->PtInCP(tool->ControlPointCentre(2, true)));
        destroy(window);
    }

    // Painting: a segment wholly left of x 0 is not drawn while its right
    // extension is; a half circle wider than 2999 pixels is not drawn.
    void paintEdges()
    {
        CVGraphWidget* window = create();
        QImage image;
        CVPrimitive* series = candles(window, image);
        QVERIFY(series);
        CVGraphLayer* layer = series->GetLayer();
        const QRect r = layer->rcLayer;
        const float value = layer->CalcPrice(r.center().y());
        CVLineStudy* tool = bareTool(series, 0);
        auto* line = static_cast<lsShapeLine*>(tool->cpShapes.shapes[0].items);
        line->first = lsPointShape{1, series->GetTime(0), 0, value, 0};
        line->second = lsPointShape{1, series->GetTime(1), 1, value, 0};
        line->extendRight = 1;
        tool->selected = false;
        // The window shows the last slots only: both points lie left of the layer.
        QVERIFY(Screen::GetScreenX(tool, line->second) < 0);
        QImage canvas(window->size(), QImage::Format_RGB32);
        canvas.fill(Qt::white);
        {
            QPainter painter(&canvas);
            tool->Draw(painter);
        }
        const int y = layer->CalcY(value);
        QCOMPARE(canvas.pixel(r.center().x(), y), qRgb(0, 0, 255));
        line->extendRight = 0;
        canvas.fill(Qt::white);
        {
            QPainter painter(&canvas);
            tool->Draw(painter);
        }
        QCOMPARE(canvas.pixel(r.center().x(), y), qRgb(255, 255, 255));
        destroy(window);
    }

    // Small helpers of the painters.
    void helpers()
    {
        QCOMPARE(FxRound(2.5), 3);
        QCOMPARE(FxRound(-2.5), -3);
        QCOMPARE(FxRound(0.4), 0);
        QCOMPARE(FxRound(-0.4), 0);
        QCOMPARE(FxRound(0.0), 0);
        QCOMPARE(sign(-7), -1);
        QCOMPARE(sign(0), 0);
        QCOMPARE(sign(3), 1);
        // A falling segment (on screen) leaves the title where it is; a thick pen moves it up and right.
        int x = 100, y = 100;
        CLsLineShape::GetTitlePosition(0, 0, 10, 10, QRect(0, 0, 20, 10), x, y, 1);
        QCOMPARE(QPoint(x, y), QPoint(100, 100));
        CLsLineShape::GetTitlePosition(0, 0, 10, 0, QRect(0, 0, 20, 10), x, y, 3);
        QCOMPARE(QPoint(x, y), QPoint(102, 98));
    }

    // A polyline's vertices by double clicks: removing the tenth makes the ninth
    // the last; a polyline of ten takes no more; other kinds ignore double clicks.
    void polylineDoubleClicks()
    {
        CVGraphWidget* window = create();
        QImage image;
        CVPrimitive* series = candles(window, image);
        QVERIFY(series);
        CVGraphLayer* layer = series->GetLayer();
        const float value = layer->CalcPrice(layer->rcLayer.center().y());
        auto make = [&](const char* kind) {
            CVLineStudy* tool = bareTool(series, 0, kind);
            tool->UpdateCPCount(10);
            for (int i = 0; i < 10; ++i)
                tool->cpShapes.cp[i] = at(series, 50 + 4 * i, value + (i % 2 ? 0.01f : -0.01f), i == 9 ? 2 : 1);
            std::memcpy(tool->cpShapes.outCP, tool->cpShapes.cp, 10 * sizeof(lsPointShape));
            tool->cpShapes.countOutCP = 10;
            tool->selected = true;
            return tool;
        };
        auto doubleClick = [](CVLineStudy* tool, const QPoint& where) {
            QMouseEvent event(QEvent::MouseButtonDblClick, where, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            tool->mouseDblClickEvent(&event);
        };
        CVLineStudy* poly = make("PolyLine");
        const QPoint tenth(Screen::GetScreenX(poly, poly->cpShapes.cp[9]), Screen::GetScreenY(poly, poly->cpShapes.cp[9]));
        doubleClick(poly, tenth);
        QCOMPARE(poly->cpShapes.cp[8].kind, 2);

        // Ten vertices: a double click off the vertices adds none.
        CVLineStudy* full = make("PolyLine");
        const QPoint between((Screen::GetScreenX(full, full->cpShapes.cp[2]) + Screen::GetScreenX(full, full->cpShapes.cp[3])) / 2,
                             layer->rcLayer.top() + 3);
        std::vector<lsPointShape> before(full->cpShapes.cp, full->cpShapes.cp + 10);
        doubleClick(full, between);
        QVERIFY(std::memcmp(before.data(), full->cpShapes.cp, 10 * sizeof(lsPointShape)) == 0);

        CVLineStudy* other = make("Line");
        before.assign(other->cpShapes.cp, other->cpShapes.cp + 10);
        doubleClick(other, tenth);
        QVERIFY(std::memcmp(before.data(), other->cpShapes.cp, 10 * sizeof(lsPointShape)) == 0);
        QVERIFY(other->selected);
        destroy(window);
    }

    // A changed point count: a channel loses its chart-side points, a pitchfork's last index becomes -1.
    void pointCountChanges()
    {
        CVGraphWidget* window = create();
        QImage image;
        CVPrimitive* series = candles(window, image);
        QVERIFY(series);
        CVLineStudy* channel = bareTool(series, 0, "Chanel");
        channel->cpShapes.cp[0] = at(series, 10, 1.0f);
        channel->UpdateCPCount(2);
        QCOMPARE(channel->cpShapes.cp[0].time, series->GetTime(10)); // same count: kept
        channel->UpdateCPCount(4);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(channel->cpShapes.cp[i].time, 0);
        CVLineStudy* fork = bareTool(series, 0, "Andrews Pitchfork");
        fork->UpdateCPCount(3);
        QCOMPARE(fork->cpShapes.cp[2].index, -1);
        destroy(window);
    }

    // Cancelling the tool under construction drops it and releases the button;
    // another window sees it under construction until then.
    void cancelCreating()
    {
        CVGraphWidget* window = create();
        CVGraphWidget* second = create();
        QImage image;
        CVPrimitive* series = candles(window, image);
        QVERIFY(series);
        CVLineStudy* tool = bareTool(series, 0, "Line");
        tool->isComplete = false;
        window->m_pCreatingLS = tool;
        window->m_bCreatingLS = true;
        window->m_pLSButton->click();
        QVERIFY(second->IsOtherWidgetCreatingLineStudy());
        QVERIFY(!window->IsOtherWidgetCreatingLineStudy());
        window->CancelCreatingLS();
        QVERIFY(!window->m_pCreatingLS);
        QVERIFY(!window->m_bCreatingLS);
        QVERIFY(!window->m_pLSButton->isChecked());
        QVERIFY(series->lineStudies().empty());
        QVERIFY(!second->IsOtherWidgetCreatingLineStudy());
        destroy(second);
        destroy(window);
    }
};

QTEST_MAIN(TestChartLineStudy)
#include "tst_chartlinestudy.moc"
