// The sheet layout under load: one resize of a sheet of 16 hosted frames
// (with the size notices it sends its components and the workspace-changed
// notices), a move of a component dragged from the components page over that
// sheet, and saving and loading 11 sheets of 4 frames through the core's
// node service beside the same document written and read without the layout.
// Each is reported beside like work without the layout, from the same run: a
// plain splitter tree of the same frames resized, the frame under a point
// found in that tree, and the document alone. One empty pass of the event
// loop is shown beside them, as the floor under each resize's pass.
#include "modules/mainwindow/legacy/layout/componentmirror.h"
#include "modules/mainwindow/legacy/layout/legacyhost.h"
#include "modules/mainwindow/legacy/layout/newsplitter.h"
#include "modules/mainwindow/legacy/layout/newtabwidget.h"
#include "modules/mainwindow/legacy/layout/splitframe.h"

#include "core/app/core.h"
#include "core/bench/common/ratioreporter.h"
#include "modkit/module/module.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/settings/xmlworkdata.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <QSplitter>
#include <QTemporaryDir>
#include <QWidget>

#include <xercesc/util/PlatformUtils.hpp>

#include <cstring>
#include <memory>

namespace {
char chartHandle = 0;
char tableHandle = 0;
long resizeNotices = 0;

CCore& xmlCore()
{
    static CCore* core = [] {
        xercesc::XMLPlatformUtils::Initialize();
        static QTemporaryDir dir;
        auto* made = new CCore();
        made->SetPaths(dir.path() + "/root", dir.path());
        return made;
    }();
    return *core;
}

int send(void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    if (target == &chartHandle || target == &tableHandle) {
        switch (message) {
        case FX_WINDOWCOMPONENT_CREATE: {
            auto* record = reinterpret_cast<CREATEWINDOWCOMPONENT*>(wparam);
            if (auto* host = reinterpret_cast<QWidget*>(record->parentWindow)) {
                auto* widget = new QWidget(host);
                widget->show();
                record->component = widget;
            }
            return 0;
        }
        case FX_WINDOWCOMPONENT_DELETE:
            delete reinterpret_cast<QWidget*>(wparam);
            return 0;
        case FX_WINDOWCOMPONENT_RESIZE:
            ++resizeNotices;
            return 0;
        case FX_WINDOWCOMPONENT_GET_UNAME: {
            auto* record = reinterpret_cast<fxwcNameCompUnicode*>(wparam);
            const QString name = target == &chartHandle ? QStringLiteral("Chart") : QStringLiteral("Table");
            std::memcpy(record->name, name.utf16(), size_t(name.size()) * 2);
            record->size = 0;
            return 0;
        }
        default:
            return 0;
        }
    }
    if (message == CORE_GET_INTERFACE || message == CORE_GET_COUNT_INTERFACE) {
        auto* query = reinterpret_cast<coreNameInterface*>(wparam);
        void* handles[2] = {&chartHandle, &tableHandle};
        const char* names[2] = {"Graphics Quarne", "Table"};
        int32_t found = 0;
        for (int i = 0; i < 2; ++i) {
            if ((query->type[0] && std::strcmp(query->type, "Windowcomponent") != 0)
                || (query->name[0] && std::strcmp(query->name, names[i]) != 0))
                continue;
            if (message == CORE_GET_INTERFACE && query->pointer && found < query->word)
                static_cast<void**>(query->pointer)[found] = handles[i];
            ++found;
        }
        if (message == CORE_GET_INTERFACE)
            query->word = found;
        else if (lparam)
            *reinterpret_cast<int32_t*>(lparam) = found;
        return 0;
    }
    if (message == CORE_GET_NAME_INTERFACE) {
        auto* names = reinterpret_cast<coreNameInterface*>(lparam);
        const bool chart = reinterpret_cast<void*>(wparam) == &chartHandle;
        if (!chart && reinterpret_cast<void*>(wparam) != &tableHandle)
            return 1;
        std::strcpy(names->type, "Windowcomponent");
        std::strcpy(names->owner, "TOLMAR");
        std::strcpy(names->name, chart ? "Graphics Quarne" : "Table");
        return 0;
    }
    return SendMessageCallback(&xmlCore(), message, wparam, lparam);
}

CModule& module()
{
    static CModule* made = [] {
        auto* m = new CModule("MainWindow", 1, 0, 0, "MainWindow", "MainWindow");
        m->InitializeWrap(&send, &send, &xmlCore(), nullptr);
        return m;
    }();
    return *made;
}

// A main window stands behind the layout: the workspace-changed notices go out.
class Host : public CLegacyHost
{
public:
    bool hasMainWindow() const override { return true; }
    void changeShowStatus(const char*) override { ++notices; }
    void* chartComponentHandle() const override { return &chartHandle; }
    long notices = 0;
};
Host host;

// The current sheet split into the given number of hosted frames.
void fillSheet(CNewTabWidget& sheets, int frames)
{
    sheets.root(sheets.currentIndex())->getFirstFrame()->showSimpleGUIModule(&chartHandle);
    for (int n = 1; n < frames; ++n) {
        CNewSplitter* root = sheets.root(sheets.currentIndex());
        // Split the largest-index frame in turn, alternating directions.
        CSplitFrame* target = root->getFocusFrame() ? root->getFocusFrame() : root->getFirstFrame();
        sheets.SplitInnerWindow(target, n % 2, 1, n % 3 ? &tableHandle : &chartHandle);
    }
}

void* newDocument()
{
    coreXmlText text{0, nullptr, nullptr};
    send(&xmlCore(), CORE_XML_FROM_BYTES, reinterpret_cast<FX_WPARAM>(&text), 0);
    return text.document;
}

QByteArray takeText(void* document)
{
    coreXmlText text{0, nullptr, document};
    send(&xmlCore(), CORE_GET_TEXT_SIZE, reinterpret_cast<FX_WPARAM>(&text), 0);
    QByteArray bytes(text.length, 0);
    text.bytes = reinterpret_cast<unsigned char*>(bytes.data());
    send(&xmlCore(), CORE_TAKE_XML_TEXT, reinterpret_cast<FX_WPARAM>(&text), 0);
    return bytes;
}

void* documentFromText(const QByteArray& bytes)
{
    coreXmlText text{int32_t(bytes.size()), reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.constData())),
                     nullptr};
    send(&xmlCore(), CORE_XML_FROM_BYTES, reinterpret_cast<FX_WPARAM>(&text), 0);
    return text.document;
}

void mouse(QWidget* widget, QEvent::Type type, const QPoint& global)
{
    const QPoint local = widget->mapFromGlobal(global);
    QMouseEvent event(type, local, local, global, Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}
} // namespace

CModule* GetModule()
{
    return &module();
}

static void BM_EmptyEventLoopPass(benchmark::State& state)
{
    for (auto _ : state)
        QApplication::processEvents();
}
BENCHMARK(BM_EmptyEventLoopPass)->Unit(benchmark::kMicrosecond);

namespace {
// Like work without the layout: a plain tree of splitters, alternating
// directions, with the same 16 frames as leaves.
void plainSplit(QSplitter* splitter, int leaves, int depth)
{
    if (leaves <= 1) {
        new QWidget(splitter);
        return;
    }
    auto* inner = new QSplitter(depth % 2 ? Qt::Vertical : Qt::Horizontal, splitter);
    plainSplit(inner, leaves / 2, depth + 1);
    plainSplit(inner, leaves - leaves / 2, depth + 1);
}
} // namespace

static void BM_PlainSplitterResize(benchmark::State& state)
{
    QSplitter root(Qt::Horizontal);
    plainSplit(&root, 8, 1);
    plainSplit(&root, 8, 1);
    root.resize(1200, 900);
    root.show();
    QApplication::processEvents();
    bool wide = false;
    for (auto _ : state) {
        wide = !wide;
        root.resize(wide ? 1201 : 1200, wide ? 901 : 900);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_PlainSplitterResize)->Unit(benchmark::kMicrosecond);

// The plain tree's answer to "which frame is under this point", over the
// points the drag move below visits.
static void BM_PlainSplitterHit(benchmark::State& state)
{
    QSplitter root(Qt::Horizontal);
    plainSplit(&root, 8, 1);
    plainSplit(&root, 8, 1);
    root.resize(1200, 900);
    root.show();
    QApplication::processEvents();
    QList<QPoint> points;
    for (int y = 30; y < 880; y += 97)
        for (int x = 15; x < 1190; x += 113)
            points << QPoint(x, y);
    int at = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(root.childAt(points[at]));
        at = (at + 1) % points.size();
    }
}
BENCHMARK(BM_PlainSplitterHit)->Unit(benchmark::kMicrosecond);

static void BM_ResizeSheetOf16(benchmark::State& state)
{
    CNewTabWidget sheets(nullptr, nullptr);
    sheets.resize(1200, 900);
    sheets.show();
    fillSheet(sheets, 16);
    QApplication::processEvents();
    resizeNotices = 0;
    host.notices = 0;
    bool wide = false;
    for (auto _ : state) {
        wide = !wide;
        sheets.resize(wide ? 1201 : 1200, wide ? 901 : 900);
        QApplication::processEvents();
    }
    state.counters["5005/resize"] = double(resizeNotices) / double(state.iterations());
    state.counters["notices/resize"] = double(host.notices) / double(state.iterations());
}
BENCHMARK(BM_ResizeSheetOf16)->Unit(benchmark::kMicrosecond);

static void BM_MirrorDragMove(benchmark::State& state)
{
    QWidget window;
    window.resize(1450, 900);
    auto* sheets = new CNewTabWidget(nullptr, &window);
    sheets->setGeometry(0, 0, 1200, 900);
    auto* page = new fxComponent(sheets, &window);
    page->setGeometry(1220, 0, 210, 400);
    window.show();
    fillSheet(*sheets, 16);
    QApplication::processEvents();
    mirrorWidget* mirror = page->mirror();
    ItemMirror* item = mirror->items().value(1);
    if (!item) {
        state.SkipWithError("no component listed");
        return;
    }
    mouse(mirror, QEvent::MouseButtonPress, item->mapToGlobal(item->rect().center()));
    // Points over every frame in turn, none on an indicator.
    QList<QPoint> points;
    CNewSplitter* root = sheets->root(0);
    for (int y = 30; y < 880; y += 97)
        for (int x = 15; x < 1190; x += 113) {
            const QPoint global = sheets->mapToGlobal(QPoint(x, y));
            if (root->findFrameForPoint(global))
                points << global;
        }
    int at = 0;
    for (auto _ : state) {
        mouse(mirror, QEvent::MouseMove, points[at]);
        at = (at + 1) % points.size();
    }
    mouse(mirror, QEvent::MouseButtonRelease, QPoint(-1000, -1000));
}
BENCHMARK(BM_MirrorDragMove)->Unit(benchmark::kMicrosecond);

namespace {
QByteArray savedSheets()
{
    static const QByteArray text = [] {
        CNewTabWidget sheets(nullptr, nullptr);
        sheets.resize(1200, 900);
        for (int s = 0; s < 11; ++s) {
            if (s > 0)
                sheets.OnAddTab(false);
            fillSheet(sheets, 4);
        }
        void* document = newDocument();
        {
            CXMLWorkData node(&xmlCore(), document, "Sheets", &send);
            sheets.Serialize(&node, "Sheets", 0);
        }
        return takeText(document);
    }();
    return text;
}
} // namespace

static void BM_DocumentOnly(benchmark::State& state)
{
    const QByteArray text = savedSheets();
    for (auto _ : state) {
        void* document = documentFromText(text);
        benchmark::DoNotOptimize(takeText(document));
    }
}
BENCHMARK(BM_DocumentOnly)->Unit(benchmark::kMillisecond);

static void BM_SaveAndLoad11Sheets(benchmark::State& state)
{
    const QByteArray text = savedSheets();
    CNewTabWidget sheets(nullptr, nullptr);
    sheets.resize(1200, 900);
    for (auto _ : state) {
        void* document = documentFromText(text);
        {
            CXMLWorkData node(&xmlCore(), document, "Sheets", &send);
            sheets.Serialize(&node, "Sheets", 1);
            sheets.Serialize(&node, "Sheets", 0);
        }
        benchmark::DoNotOptimize(takeText(document));
    }
    state.counters["sheets"] = sheets.count();
}
BENCHMARK(BM_SaveAndLoad11Sheets)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    module();
    legacy::SetHost(&host);
    fxbench::InterleavedRepetitions(argc, argv, 5);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Each beside like work without the layout: a plain splitter tree of the
    // same frames resized, the frame under a point found in it, and the
    // document written and read alone.
    // The goals are about twice the ratios measured on a loaded 8-core
    // machine (load 13-16): the resize 4.8 times the plain tree's (the
    // sheet's own frames, tab page and the notices to 16 components), and the
    // drag move about 480 times one child look-up in the plain tree (the move
    // event itself, the sheet's tab bar and frame under the point found and
    // the drop's shadow placed); twice leaves room for the noise of a shared
    // machine, and a layout that did its work twice over would miss it.
    fxbench::RatioReporter reporter({{"BM_ResizeSheetOf16", "BM_PlainSplitterResize", 10.0},
                                     {"BM_MirrorDragMove", "BM_PlainSplitterHit", 1000.0},
                                     {"BM_SaveAndLoad11Sheets", "BM_DocumentOnly", 50.0}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    legacy::SetHost(nullptr);
    return 0;
}
