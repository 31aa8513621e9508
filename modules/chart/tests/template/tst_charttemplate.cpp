// Chart templates written from one window and applied to another through
// the real core's documents.
#include "core/app/core.h"
#include "modkit/module/module.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/corerecords.h"
#include "modkit/records/interfacenames.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/model/template.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/tests/common/corefixture.h"
#include "modules/chart/tests/fixtures/chartfixtures.h"
#include "modules/chart/window/graphwidget.h"

#include <QtTest>

#include "modkit/testing/processes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace {
// Writes chart templates from one window, applies them to another and checks what arrives, then
// feeds Apply odd, damaged and unreadable files to see what stays untouched. Most tests build a
// Rig, which starts the core fixture, finds the candle and indicator providers and offers a
// temporary folder for the files. Template::Create and Template::Apply are then called directly,
// without dialogs. GetModule() hands out this shared pointer, so it has to be set before chart
// code asks for the module and reset when the fixture goes.
CModule* g_module = nullptr;
} // namespace

// Answers chart code linked into this test; the result is null until a Rig or templatesFolder has
// set the pointer.
CModule* GetModule()
{
    return g_module;
}

namespace {

// Only one Rig may live at a time, because the constructor overwrites g_module and the destructor
// clears it for everyone.
struct Rig
{
    // Failures are not reported from here; a provider that was not found stays null, and each test
    // has to check ok() before using the Rig.
    Rig()
    {
        g_module = &fixture.module();
        candle = fixture.findInterface(iface::Candle, iface::CandleObject);
        indicators = fixture.findInterface(iface::Indicators, iface::Indicators);
        // Makes the fixture's indicators ask for one source line, so that the core chains them to
        // their instrument; roundTrip reads that chain back.
        ChartSeriesCommand command{CSC_SET_SOURCES, 1, 0, nullptr};
        if (indicators)
            fixture.core().SendMessage(indicators, CHARTFIX_INDICATORS_COMMAND, FX_WPARAM(&command), 0);
    }
    // This body runs before the members are destroyed, so GetModule() already returns null while
    // the fixture shuts down.
    ~Rig() { g_module = nullptr; }
    bool ok() const { return fixture.ok() && candle && indicators && folder.isValid(); }

    // Puts a daily "Middle" series on the first layer of the first area and returns its first
    // primitive, or null when the window gives no handle or no source for it.
    CVPrimitive* instrument(CVGraphWidget* window, const QString& name)
    {
        const namePeriod period{'D', 1, 0};
        void* handle =
            window->CreateInstrument(candle, window->GetArea(0)->LayerAt(0), name, "Middle", period, 0, nullptr, nullptr);
        CVIndicator* source = handle ? window->FindIndicator(handle) : nullptr;
        return source ? source->primitives().front() : nullptr;
    }
    // The name is fixed, so a second call in the same Rig replaces the first file. The XML
    // declaration is put in front, so the text must not bring its own. An empty path means the
    // file could not be opened.
    QString write(const QByteArray& text)
    {
        const QString path = folder.filePath("hand.tpl");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + text + "\n");
        return path;
    }
    // An unreadable file and an empty one give the same empty result, so callers that care check
    // the contents.
    QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Instruments are primary sources and are left out; sorting makes two windows comparable
    // whatever order their indicators were added in.
    QStringList indicatorNames(const CVGraphWidget* window) const
    {
        QStringList names;
        for (const CVIndicator* source : window->m_indicators)
            if (!source->primary())
                names << source->GetName();
        names.sort();
        return names;
    }

    // Declared first, so it is ready when the constructor body asks it for the module, and it is
    // destroyed after the folder.
    charttest::CoreFixture fixture{{"fxfix_chartcandle", "fxfix_indicators"}};
    QTemporaryDir folder;
    void* candle = nullptr;
    void* indicators = nullptr;
};

} // namespace

// The class has no members to share: each slot builds its own fixture, and a data-driven slot does
// so again for each row.
class TestChartTemplate : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip()
    {
        Rig rig;
        QVERIFY(rig.ok());
        CVGraphWidget* from = rig.fixture.newWindow();
        CVPrimitive* base = rig.instrument(from, "EUR/USD");
        QVERIFY(base);
        QVERIFY(from->CreateIndicator(rig.indicators, "Average", base, 0, nullptr, nullptr, false));
        QVERIFY(from->CreateIndicator(rig.indicators, "Oscillator", base, 0, nullptr, nullptr, false));
        // The instrument takes one area and the two indicators bring a second, which gives the
        // height list below two entries.
        QCOMPARE(from->GetAreaCount(), 2);
        // These values are set on the source window only; the second window can get them through
        // the file.
        from->m_clrBackground = 0x102030;
        from->GetTimeScale()->gridColour = 0x405060;
        from->GetArea(0)->relativeHeight = 0.7f;
        from->GetArea(1)->relativeHeight = 0.3f;
        const QString path = rig.folder.filePath("two.tpl");
        QVERIFY(Template::Create(from, path, base));
        const QByteArray text = rig.read(path);
        // 0.7f is stored as about 0.699999988, so the writer may print it either way, and both
        // texts read back as the same float.
        QVERIFY(text.contains("a0=\"0.69999999\"") || text.contains("a0=\"0.7\""));
        QVERIFY(text.contains("PrimitiveTree"));

        CVGraphWidget* to = rig.fixture.newWindow();
        CVPrimitive* other = rig.instrument(to, "USD/JPY");
        QVERIFY(other);
        Template::Apply(to, path, other);
        QCOMPARE(rig.indicatorNames(to), rig.indicatorNames(from));
        QCOMPARE(to->m_clrBackground, 0x102030u);
        QCOMPARE(to->GetTimeScale()->gridColour, 0x405060u);
        QCOMPARE(to->GetAreaCount(), 2);
        QCOMPARE(to->GetArea(0)->relativeHeight, 0.7f);
        QCOMPARE(to->GetArea(1)->relativeHeight, 0.3f);
        // The indicators are computed on the new instrument: the core chains them to it.
        void* root = to->m_indicators.front()->GetHandle();
        for (CVIndicator* source : to->m_indicators) {
            if (source->primary())
                continue;
            // The count goes in as room for eight handles and comes back as the number filled in;
            // 1 means the indicator hangs directly on the instrument.
            void* chain[8] = {};
            coreDpaPath path{chain, 8};
            rig.fixture.send(CORE_GET_FULL_PATH_DPA, source->GetHandle(), &path);
            QCOMPARE(path.count, 1);
            QCOMPARE(chain[0], root);
        }
    }

    void savingReplacesTheWholeElement()
    {
        Rig rig;
        QVERIFY(rig.ok());
        // The old root carries an attribute and a child that no template has, so a save that
        // merged into the existing element would leave them behind.
        const QString path = rig.write("<IndicatorTemplates Junk=\"1\"><Stale/></IndicatorTemplates>");
        CVGraphWidget* window = rig.fixture.newWindow();
        CVPrimitive* base = rig.instrument(window, "EUR/USD");
        QVERIFY(Template::Create(window, path, base));
        const QByteArray text = rig.read(path);
        QVERIFY(!text.contains("Junk"));
        QVERIFY(!text.contains("Stale"));
        QVERIFY(text.contains("AreaCount"));
    }

    void layout_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("areasBefore");
        QTest::addColumn<int>("areasAfter");
        QTest::addColumn<int>("layersOfFirst");
        QTest::addColumn<bool>("heightsKept");
        QTest::newRow("AreaCount 3 on one area")
            << QByteArray("<IndicatorTemplates AreaCount=\"3\"/>") << 1 << 3 << 1 << true;
        // AreaCount is a minimum: a window with four areas keeps all four when the file asks for
        // one.
        QTest::newRow("extra areas stay") << QByteArray("<IndicatorTemplates AreaCount=\"1\"/>") << 4 << 4 << 1 << true;
        QTest::newRow("two more layers")
            << QByteArray("<IndicatorTemplates AreaCount=\"1\"><Area LayerCount=\"3\"/></IndicatorTemplates>") << 1 << 1
            << 3 << true;
        // The list speaks of two areas while the window has three, so none of its heights is
        // taken, not even the first two.
        QTest::newRow("height list of another count")
            << QByteArray("<IndicatorTemplates AreaCount=\"3\"><AreaHeightList Count=\"2\" a0=\"0.9\" a1=\"0.1\"/>"
                          "</IndicatorTemplates>")
            << 3 << 3 << 1 << true;
        // The list's Count of 1 does match the single area, yet without AreaCount the height is
        // not taken.
        QTest::newRow("no AreaCount: look only")
            << QByteArray("<IndicatorTemplates AreasBackgroundColor=\"255\"><AreaHeightList Count=\"1\" a0=\"0.5\"/>"
                          "</IndicatorTemplates>")
            << 1 << 1 << 1 << true;
        // 2000000000 still fits a 32-bit int, so it reaches the limit of 32 areas as a real number
        // and not as a failed conversion; the negative layer count leaves the first area with its
        // one layer.
        QTest::newRow("hostile counts")
            << QByteArray("<IndicatorTemplates AreaCount=\"2000000000\"><Area LayerCount=\"-5\"><Layer><Primitive/>"
                          "</Layer></Area><Area LayerCount=\"2000000000\"/></IndicatorTemplates>")
            << 1 << 32 << 1 << true;
    }
    void layout()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, areasBefore);
        QFETCH(int, areasAfter);
        QFETCH(int, layersOfFirst);
        QFETCH(bool, heightsKept);
        Rig rig;
        QVERIFY(rig.ok());
        CVGraphWidget* window = rig.fixture.newWindow();
        CVPrimitive* base = rig.instrument(window, "EUR/USD");
        while (window->GetAreaCount() < areasBefore)
            window->CreateArea(-1);
        // Recorded after the extra areas are made and before Apply, so the comparison sees only
        // what the template changed.
        std::vector<float> heights;
        for (int i = 0; i < window->GetAreaCount(); ++i)
            heights.push_back(window->GetArea(i)->relativeHeight);
        Template::Apply(window, rig.write(text), base);
        QCOMPARE(window->GetAreaCount(), areasAfter);
        QCOMPARE(window->GetArea(0)->GetLayerCount(), layersOfFirst);
        // Every layer a template adds has the same title.
        for (int l = 1; l < layersOfFirst; ++l)
            QCOMPARE(window->GetArea(0)->LayerAt(l)->name, rig.fixture.module().tr("G0034") + " 1");
        // Heights are compared only where the number of areas stayed the same; in a row such as 1
        // to 3 the areas may share the window anew.
        if (heightsKept)
            for (size_t i = 0; i < heights.size() && int(i) < areasAfter; ++i)
                if (areasBefore == areasAfter)
                    QCOMPARE(window->GetArea(int(i))->relativeHeight, heights[i]);
        // The instrument is still the only source: the empty Primitive element in the last row
        // makes nothing.
        QCOMPARE(window->GetIndicatorCount(), 1);
    }

    // An area's height is a share of the window: a template (a file anyone may
    // edit) gives one only in (0, 1]; anything else leaves the area as it was.
    void areaHeights_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<bool>("taken");
        QTest::newRow("a share") << QByteArray("0.75") << true;
        QTest::newRow("the whole") << QByteArray("1") << true;
        QTest::newRow("huge") << QByteArray("1e30") << false;
        QTest::newRow("fifty windows") << QByteArray("50") << false;
        QTest::newRow("zero") << QByteArray("0") << false;
        // Comparisons with NaN are false, so a check that only refuses values below or above the
        // limits would let this one through.
        QTest::newRow("not a number") << QByteArray("nan") << false;
        QTest::newRow("infinite") << QByteArray("inf") << false;
    }
    void areaHeights()
    {
        QFETCH(QByteArray, first);
        QFETCH(bool, taken);
        Rig rig;
        QVERIFY(rig.ok());
        CVGraphWidget* window = rig.fixture.newWindow();
        CVPrimitive* base = rig.instrument(window, "EUR/USD");
        // The height list in the file has two entries and is used only when that equals the number
        // of areas.
        window->CreateArea(-1);
        QCOMPARE(window->GetAreaCount(), 2);
        const float before = window->GetArea(0)->relativeHeight;
        Template::Apply(window,
                        rig.write("<IndicatorTemplates AreaCount=\"2\"><AreaHeightList Count=\"2\" a0=\"" + first
                                  + "\" a1=\"0.25\"/></IndicatorTemplates>"),
                        base);
        // Each entry is judged alone: with "50" the first area keeps its old height while the
        // second still takes 0.25.
        QCOMPARE(window->GetArea(0)->relativeHeight, taken ? first.toFloat() : before);
        QCOMPARE(window->GetArea(1)->relativeHeight, 0.25f);
        // The first area stays inside the window.
        const QRect frame(0, 0, 400, 300);
        // Turns the shares into pixel rectangles. QRect::bottom() is the last row inside, so for
        // this frame the limit is 299, not 300.
        window->SetAreasRects(frame);
        const QRect rect = window->GetArea(0)->rect;
        QVERIFY2(rect.top() >= frame.top() && rect.bottom() <= frame.bottom(),
                 qPrintable(QStringLiteral("%1..%2").arg(rect.top()).arg(rect.bottom())));
    }

    void providerThatIsNotAChartSource()
    {
        Rig rig;
        QVERIFY(rig.ok());
        CVGraphWidget* from = rig.fixture.newWindow();
        CVPrimitive* base = rig.instrument(from, "EUR/USD");
        QVERIFY(from->CreateIndicator(rig.indicators, "Average", base, 0, nullptr, nullptr, false));
        const QString path = rig.folder.filePath("dealing.tpl");
        QVERIFY(Template::Create(from, path, base));
        QByteArray text = rig.read(path);
        // The file names each indicator's provider in plain text; this makes sure there is
        // something to replace before the name of another interface goes in.
        QVERIFY(text.contains(iface::Indicators));
        text.replace(iface::Indicators, iface::Dealing);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        CVGraphWidget* to = rig.fixture.newWindow();
        CVPrimitive* other = rig.instrument(to, "USD/JPY");
        // Gives the target a colour of its own, so that the last comparison shows the look was
        // still applied although the indicator was not made.
        to->m_clrBackground = 1;
        Template::Apply(to, path, other);
        QCOMPARE(to->GetIndicatorCount(), 1);
        // Apply leaves the flag up for its caller; after the window's own TemplateApply has shown
        // its warning, the flag is down again.
        QVERIFY(to->m_bProviderMissing);
        QCOMPARE(to->m_clrBackground, from->m_clrBackground);
    }

    void loadingWindowIsLeftAlone()
    {
        Rig rig;
        QVERIFY(rig.ok());
        CVGraphWidget* window = rig.fixture.newWindow();
        CVPrimitive* base = rig.instrument(window, "EUR/USD");
        // Set by hand to stand for a window still loading. Create then returns false without
        // making a file, and Apply returns quietly with the area count unchanged.
        window->m_bLoading = true;
        const QString path = rig.folder.filePath("never.tpl");
        QVERIFY(!Template::Create(window, path, base));
        QVERIFY(!QFile::exists(path));
        Template::Apply(window, rig.write("<IndicatorTemplates AreaCount=\"3\"/>"), base);
        QCOMPARE(window->GetAreaCount(), 1);
        window->m_bLoading = false;
    }

    // Where templates live: a multi-user user's work folder, else the shared
    // templates folder (never the root of the file system); a single user's
    // in the installation's folder.
    void templatesFolder_data()
    {
        QTest::addColumn<int>("multiUser");
        QTest::addColumn<QString>("work");
        QTest::addColumn<int>("folder"); // the folder code expected, 0 for the work folder
        QTest::newRow("multi-user with a work folder") << 1 << "/data/w" << 0;
        QTest::newRow("multi-user without a work folder") << 1 << "" << int(FX_FOLDER_TEMPLATES);
        QTest::newRow("single user") << 0 << "/data/w" << int(FX_FOLDER_SINGLE_USER_TEMPLATES);
    }
    void templatesFolder()
    {
        QFETCH(int, multiUser);
        QFETCH(QString, work);
        QFETCH(int, folder);
        // This test needs the fixture main window and no providers, so it does without a Rig and
        // handles g_module itself.
        charttest::CoreFixture fixture{{"fxfix_chartmain"}};
        QVERIFY(fixture.ok());
        QTemporaryDir places;
        // Gives the core its own root and home, from which GetPathByFolderType below forms the
        // expected paths.
        fixture.core().SetPaths(places.filePath("root"), places.filePath("home"));
        g_module = &fixture.module();
        // The main window is found once it has loaded, as at start.
        fixture.module().ReceiveMessageWrap(nullptr, CORE_MAINWINDOW_ISLOADING, 0, 0);
        void* main = fixture.findInterface(iface::MainWindow, iface::MainWindowObject);
        QVERIFY(main);
        ChartMainCommand command;
        std::memset(&command, 0, sizeof(command));
        command.kind = CMC_SET_MULTI_USER;
        command.number = multiUser;
        fixture.core().SendMessage(main, CHARTFIX_MAIN_COMMAND, FX_WPARAM(&command), 0);
        command.kind = CMC_SET_FOLDER;
        // The record was zeroed and at most size - 1 bytes are copied, so the text stays
        // terminated even when it is cut.
        std::strncpy(command.text, work.toUtf8().constData(), sizeof(command.text) - 1);
        fixture.core().SendMessage(main, CHARTFIX_MAIN_COMMAND, FX_WPARAM(&command), 0);
        // Code 0 stands for the work folder, so "/data/w" gives "/data/w/templates". The
        // single-user row sets a work folder too and expects it to be ignored.
        const QString expected = folder == 0 ? work + "/templates" : fixture.module().GetPathByFolderType(folder);
        // Guards the expectation itself: an empty work folder joined with "/templates" would point
        // at the root of the file system.
        QVERIFY(!expected.isEmpty() && expected != "/templates");
        QCOMPARE(Template::GetDirectory(&fixture.module()), expected);
        g_module = nullptr;
    }

    void pickedTemplateIsReadAsItIs_data()
    {
        QTest::addColumn<QByteArray>("text"); // after the declaration; empty for one the program wrote
        QTest::addColumn<bool>("used");
        QTest::newRow("written by the program") << QByteArray() << true;
        // 1056816 is 0x102030 in decimal, the colour the test sets on the first window, so one
        // check serves both usable rows.
        QTest::newRow("of an earlier form")
            << QByteArray("<IndicatorTemplates AreasBackgroundColor=\"1056816\" AreaCount=\"1\"/>") << true;
        // The text breaks off inside a tag, so it is not well-formed XML and Apply has to throw.
        QTest::newRow("damaged") << QByteArray("<?tolmar subst=\"1.0\"?>\n<IndicatorTemplates AreaCount=\"2\"><Area")
                                 << false;
        QTest::newRow("no template at all") << QByteArray("just some words") << false;
    }
    // A template the trader picks may lie in any folder of his: what stands
    // beside it (names like those of a save the program cut short, old
    // copies) stays, and the file itself is read and never rewritten, moved
    // aside or repaired. One that cannot be read is not used, and said so.
    void pickedTemplateIsReadAsItIs()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, used);
        Rig rig;
        QVERIFY(rig.ok());
        CVGraphWidget* from = rig.fixture.newWindow();
        CVPrimitive* base = rig.instrument(from, "EUR/USD");
        QVERIFY(base);
        from->m_clrBackground = 0x102030;
        const QString path = rig.folder.filePath("hand.tpl");
        // Both branches must end at the same path, as the neighbouring files below are named after
        // hand.tpl; the comparison makes sure write() used it.
        if (text.isEmpty())
            QVERIFY(Template::Create(from, path, base));
        else
            QCOMPARE(rig.write(text), path);
        const QByteArray bytes = rig.read(path);
        // Two of the names carry this process number, so they look like leftovers of a save whose
        // process has ended.
        const QString dead = QString::number(fxtest::DeadProcessId());
        for (const QString& name :
             {"hand.tpl.tmp.held." + dead + ".k3x9q0", "hand.tpl.tmp." + dead + ".k3x9q0",
              QString("hand.tpl.tmp.k3x9q0"), QString("hand.tpl.bak"), QString("hand.tpl.broken")}) {
            QFile file(rig.folder.filePath(name));
            // "the trader's" is 12 bytes long, so a short write is caught here.
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("the trader's") == 12);
            file.close();
            // From long before this run.
            const struct timespec times[2] = {{978307200, 0}, {978307200, 0}};
            // Done after close(), because a later write would renew the time. Both access and
            // modification time are set, so the files look old by either.
            QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(file.fileName()).constData(), times, 0), 0);
        }
        // Hidden and system entries are listed too, so a dot file or other odd entry left by Apply
        // would show up as a difference.
        const QStringList before =
            QDir(rig.folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);

        CVGraphWidget* to = rig.fixture.newWindow();
        CVPrimitive* other = rig.instrument(to, "USD/JPY");
        QVERIFY(other);
        bool refused = false;
        try {
            Template::Apply(to, path, other);
        } catch (const Template::XMLWorkData::Exception&) {
            refused = true;
        }
        QCOMPARE(refused, !used);
        // Holds both ways: a refused template must not pass on even its colour, which relies on a
        // new window not starting with 0x102030.
        QCOMPARE(to->m_clrBackground == 0x102030u, used);
        QCOMPARE(
            QDir(rig.folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
            before);
        QCOMPARE(rig.read(path), bytes);
        // The equal listings prove only that the names are still there; this finds a neighbour
        // that was overwritten in place.
        for (const QString& name : before)
            if (name != "hand.tpl")
                QCOMPARE(rig.read(rig.folder.filePath(name)), QByteArray("the trader's"));
    }

    void unopenablePathThrows()
    {
        Rig rig;
        QVERIFY(rig.ok());
        CVGraphWidget* window = rig.fixture.newWindow();
        CVPrimitive* base = rig.instrument(window, "EUR/USD");
        // A name of 300 characters exceeds the 255 bytes that common file systems allow for one
        // entry, so the open fails whatever the current folder holds.
        QVERIFY_EXCEPTION_THROWN(Template::Apply(window, QString(300, QChar('a')), base),
                                 Template::XMLWorkData::Exception);
    }
};

QTEST_MAIN(TestChartTemplate)
#include "tst_charttemplate.moc"
