// A chart's tool bar and skin through the plug-in and the real core: without
// drawing tools there is no drawing-tools button; a skin chosen in the main
// window reaches the open charts, which take its colours, and the module's
// own broadcast loads the document for the trade overlay.
#include "core/app/core.h"
#include "core/testing/xercesscope.h"
#include "modkit/records/corerecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/mainwindowrecords.h"
#include "modules/chart/kit/toolbar.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/skin/skin.h"
#include "modules/chart/tests/window/windowfixture.h"
#include "modules/chart/window/graphwidget.h"
#include "modkit/testing/pipewatch.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <cstring>
#include <memory>

#include <sys/stat.h>

using chartwindowtest::ChartRig;

namespace {
// The share of the picture's pixels in that colour.
double share(const QImage& image, QRgb colour)
{
    // Counted in 64 bits and compared with the top byte masked off both values, so alpha never
    // decides a match: 0xFFC82828 and 0x00C82828 count as the same colour.
    qint64 hits = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            hits += (image.pixel(x, y) & 0xffffff) == (colour & 0xffffff) ? 1 : 0;
    // The divisor is at least 1, so an empty image gives 0 instead of a division by zero. In a 600
    // by 300 picture, 54000 matching pixels give 0.3.
    return double(hits) / double(qMax(1, image.width() * image.height()));
}
} // namespace

// Checks the chart's tool bar and skin handling through one core and module shared by all the
// tests. Each test creates its own windows, writes skin documents and pictures to a temporary
// folder, sends the path to the chart as a wrapped event or a direct broadcast, then reads back
// the module's skin or the windows' colours, icons and font. Qt Test runs the slots in declaration
// order and the module keeps its skin between them, so a test that relies on a starting colour
// must check or set it first.
class TestChartSkinWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::XercesScope> xerces;
    // Declared after the Xerces scope, so that even implicit destruction, which runs in reverse
    // order, takes the rig down first.
    std::unique_ptr<ChartRig> rig;
    QTemporaryDir folder;

    // Writes a document that sets just the back colour, given as decimal "r,g,b", and returns its
    // path, or an empty string when the file cannot be opened. Opening for writing truncates, so a
    // second call with the same name replaces the colour; broadcastLoadsTheDocument relies on
    // this.
    QString skinDocument(const QByteArray& colour, const QString& name = QStringLiteral("skin.xml"))
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MainWindow><CHARTQUARNE><PICT BACK_COLOR=\"" + colour +
                   "\"/></CHARTQUARNE></MainWindow>\n");
        // The file object closes on return, which flushes the text before the caller hands the
        // path to the module.
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(folder.isValid());
        xerces = std::make_unique<fxtest::XercesScope>();
        // Built once the XML library is up, since the rig's module parses skin documents;
        // cleanupTestCase releases the two in the opposite order.
        rig = std::make_unique<ChartRig>();
        QVERIFY(rig->valid());
    }
    void cleanupTestCase()
    {
        rig.reset();
        xerces.reset();
    }

    // Without the drawing tools the tool bar has no drawing-tools button and
    // its state record is left as it was.
    void noDrawingToolsButtonWithoutTheTools()
    {
        CVGraphWidget* window = rig->create();
        QVERIFY(window);
        QVERIFY(!window->m_pLSButton);
        // The search is recursive, so buttons nested inside the tool bar are covered as well as
        // direct children.
        const QList<QToolButton*> buttons = window->findChildren<QToolButton*>();
        for (const QToolButton* button : buttons)
            QVERIFY(button->toolTip() != "Horizontal line");
        mwiStateLsButton state;
        // A non-zero pattern shows up any write, even one that merely clears the record: four
        // bytes of 0x5a read back as 0x5a5a5a5a.
        std::memset(&state, 0x5a, sizeof(state));
        window->getStateLSButton(state);
        QCOMPARE(int(state.state), 0x5a5a5a5a);
        // Nothing is compared afterwards; the call just has to cope with m_pLSButton being null.
        window->clearStateLSButton();
        rig->destroy(window);
    }

    // The main window's skin event: the module reads the document and every
    // window repaints in its colours.
    void windowsTakeTheSkinsColours()
    {
        CVGraphWidget* first = rig->create();
        CVGraphWidget* second = rig->create();
        QVERIFY(first && second);
        QCOMPARE(rig->addInstrument(first, "EUR/USD"), 0);
        first->resize(600, 300);
        second->resize(600, 300);
        const QRgb skinColour = qRgb(200, 40, 40);
        // Baseline: the skin's red must be practically absent beforehand, or the 0.3 threshold
        // below would prove nothing.
        QVERIFY(share(first->grab().toImage(), skinColour) < 0.01);
        const QString path = skinDocument("200,40,40");
        QVERIFY(!path.isEmpty());
        unsigned short units[1024] = {};
        // Copies UTF-16 units, two bytes each. The array starts zeroed, so the path stays
        // terminated as long as it is shorter than 1024 units.
        std::memcpy(units, path.utf16(), size_t(path.size()) * 2);
        FXEvent event;
        std::memset(&event, 0, sizeof(event));
        event.receiver = rig->module()->OwnInterface();
        // The cast stores the address of the CModule base, which need not equal that of the
        // derived object if the field is an untyped pointer.
        event.receiverObject = static_cast<CModule*>(rig->module());
        event.code = MWI_CHANGE_NAME_SKIN;
        // The event points at the local array and does not own it, so the array has to outlive the
        // SendMessage call.
        event.payload = units;
        QCOMPARE(rig->core().SendMessage(rig->chart(), CORE_RECIVE_EVENT, FX_WPARAM(&event), 0), 0);
        // Red sits in the high byte: 200, 40, 40 is 0xC8, 0x28, 0x28.
        QCOMPARE(rig->module()->skin()->backColor, 0xC82828u);
        // Most of each window is its areas' background, now in the skin's colour.
        QVERIFY(share(first->grab().toImage(), skinColour) > 0.3);
        // The second window has no instrument, so the recolouring must not depend on a chart being
        // shown.
        QVERIFY(share(second->grab().toImage(), skinColour) > 0.3);
        rig->destroy(first);
        rig->destroy(second);
    }

    // A window takes the skin's colours, button pictures and font; the time
    // scale is twice the font's nominal point size plus 10 high.
    void windowTakesTheSkinsData()
    {
        const auto solid = [this](const QString& name, const QColor& colour) {
            QImage picture(16, 16, QImage::Format_RGB32);
            picture.fill(colour);
            return picture.save(folder.filePath(name), "PNG");
        };
        QVERIFY(solid("zin.png", QColor(250, 0, 0)));
        QVERIFY(solid("zout.png", QColor(0, 0, 250)));
        const QString path = folder.filePath("full.xml");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The pictures are named without a folder, so they have to be found beside the document.
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MainWindow><CHARTQUARNE>"
                   "<FONT Family=\"DejaVu Sans\" Size=\"12\" Bold=\"1\"/>"
                   "<PICT BACK_COLOR=\"10,20,30\" AREA_GRID_COLOR=\"40,50,60\" FONT_COLOR=\"70,80,90\" "
                   "TB_BACK_COLOR=\"100,110,120\" ZOOM_IN_ICN=\"zin.png\" ZOOM_OUT_ICN=\"zout.png\"/>"
                   "</CHARTQUARNE></MainWindow>\n");
        // Closed explicitly because the file object lives until the end of the test, while the
        // module reads the document before that.
        file.close();
        CVGraphWidget* window = rig->create();
        QVERIFY(window);
        QVERIFY(window->m_pZoomInButton && window->m_pZoomOutButton);
        unsigned short units[1024] = {};
        std::memcpy(units, path.utf16(), size_t(path.size()) * 2);
        FXEvent event;
        std::memset(&event, 0, sizeof(event));
        event.receiver = rig->module()->OwnInterface();
        event.receiverObject = static_cast<CModule*>(rig->module());
        event.code = MWI_CHANGE_NAME_SKIN;
        event.payload = units;
        QCOMPARE(rig->core().SendMessage(rig->chart(), CORE_RECIVE_EVENT, FX_WPARAM(&event), 0), 0);

        // Each decimal triple becomes one 0xRRGGBB value: 10,20,30 gives 0x0A141E, 40,50,60 gives
        // 0x28323C and 70,80,90 gives 0x46505A.
        QCOMPARE(window->m_clrBackground, 0x0A141Eu);
        QCOMPARE(window->m_clrGrid, 0x28323Cu);
        QCOMPARE(window->m_clrFont, 0x46505Au);
        // The document has no TIME_BACK_COLOR, yet the time scale's background follows BACK_COLOR.
        QCOMPARE(window->GetTimeScale()->backgroundColour, 0x0A141Eu);
        QCOMPARE(window->GetTimeScale()->gridColour, 0x28323Cu);
        QCOMPARE(window->GetTimeScale()->fontColour, 0x46505Au);
        QCOMPARE(window->m_pZoomInButton->palette().color(QPalette::Button), QColor(100, 110, 120));
        // Samples the middle of the icon at 16 by 16, the size the pictures were saved in, so
        // edges and scaling do not affect the colour.
        const auto centre = [](const QToolButton* button) {
            return button->icon().pixmap(16, 16).toImage().pixelColor(8, 8);
        };
        QCOMPARE(centre(window->m_pZoomInButton), QColor(250, 0, 0));
        QCOMPARE(centre(window->m_pZoomOutButton), QColor(0, 0, 250));
        QCOMPARE(window->m_fontChart.font().family(), QString("DejaVu Sans"));
        QVERIFY(window->m_fontChart.font().bold());
        QCOMPARE(window->m_fontChart.logicalPointSize(), 12);
        // With size 12 this is 34 pixels; the nominal size is used because a font's real metrics
        // vary between machines.
        QCOMPARE(window->GetTimeScale()->height(), 12 * 2 + 10);
        rig->destroy(window);
    }

    // A skin naming a pipe where a button picture should be (an unpacked
    // skin may hold one) never holds the window; the other pictures load.
    void skinPictureThatIsAPipe()
    {
        QImage picture(16, 16, QImage::Format_RGB32);
        picture.fill(QColor(0, 0, 250));
        QVERIFY(picture.save(folder.filePath("zout2.png"), "PNG"));
        const QString pipe = folder.filePath("zin2.png");
        // Opening a FIFO for reading normally blocks until a writer appears, and none does here.
        // The name differs from the earlier zin.png because mkfifo fails on an existing path.
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        const QString path = folder.filePath("pipe.xml");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MainWindow><CHARTQUARNE>"
                   "<PICT ZOOM_IN_ICN=\"zin2.png\" ZOOM_OUT_ICN=\"zout2.png\"/>"
                   "</CHARTQUARNE></MainWindow>\n");
        file.close();
        CVGraphWidget* window = rig->create();
        QVERIFY(window && window->m_pZoomInButton && window->m_pZoomOutButton);
        unsigned short units[1024] = {};
        std::memcpy(units, path.utf16(), size_t(path.size()) * 2);
        FXEvent event;
        std::memset(&event, 0, sizeof(event));
        event.receiver = rig->module()->OwnInterface();
        event.receiverObject = static_cast<CModule*>(rig->module());
        event.code = MWI_CHANGE_NAME_SKIN;
        event.payload = units;
        {
            // The watch must be running before the message goes out, since a blocked read would
            // keep SendMessage from returning.
            PipeWatch watch(pipe);
            QCOMPARE(rig->core().SendMessage(rig->chart(), CORE_RECIVE_EVENT, FX_WPARAM(&event), 0), 0);
            QVERIFY2(!watch.stop(), "the skin waited on a pipe");
        }
        // The zoom-out picture is an ordinary file, so it must load although the zoom-in entry is
        // unusable; the zoom-in button must still have some icon.
        QCOMPARE(window->m_pZoomOutButton->icon().pixmap(16, 16).toImage().pixelColor(8, 8), QColor(0, 0, 250));
        QVERIFY(!window->m_pZoomInButton->icon().isNull());
        rig->destroy(window);
    }

    // A skin change recolours the window's tool bar: its background in the
    // skin's time-axis back colour, its picture and its foreground colour.
    // A skin whose document cannot be read leaves the built-in colours and
    // the kit's tool-bar picture.
    void toolBarTakesTheSkin_data()
    {
        QTest::addColumn<bool>("readable");
        QTest::newRow("the skin's document") << true;
        QTest::newRow("no document") << false;
    }
    void toolBarTakesTheSkin()
    {
        QFETCH(bool, readable);
        QImage tile(8, 8, QImage::Format_RGB32);
        tile.fill(QColor(0, 200, 0));
        QVERIFY(tile.save(folder.filePath("tb.png"), "PNG"));
        // The "missing" name is never created, so the second row sends a path that cannot be
        // opened.
        const QString path = folder.filePath(readable ? "toolbar.xml" : "missing-toolbar.xml");
        if (readable) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MainWindow><CHARTQUARNE>"
                       "<PICT TIME_BACK_COLOR=\"1,2,3\"/></CHARTQUARNE>"
                       "<COMMON><PICT TB_PIXMAP=\"tb.png\" TB_FRONT_COLOR=\"4,5,6\"/></COMMON></MainWindow>\n");
        }
        CVGraphWidget* window = rig->create();
        QVERIFY(window && window->toolBar());
        window->resize(600, 300);
        CToolBar* bar = window->toolBar();
        // A new window's tool bar starts in this colour in both rows, even though by the second
        // one the module has already read toolbar.xml.
        QCOMPARE(bar->grab().toImage().pixelColor(1, 1), QColor(212, 223, 224));
        unsigned short units[1024] = {};
        std::memcpy(units, path.utf16(), size_t(path.size()) * 2);
        FXEvent event;
        std::memset(&event, 0, sizeof(event));
        event.receiver = rig->module()->OwnInterface();
        event.receiverObject = static_cast<CModule*>(rig->module());
        event.code = MWI_CHANGE_NAME_SKIN;
        event.payload = units;
        // The event is answered with 0 in both rows, so an unreadable document is not reported as
        // an error to the sender.
        QCOMPARE(rig->core().SendMessage(rig->chart(), CORE_RECIVE_EVENT, FX_WPARAM(&event), 0), 0);

        // The corner pixel shows the plain background, not the green of the tool-bar picture,
        // which is checked separately through backgroundImage().
        QCOMPARE(bar->grab().toImage().pixelColor(1, 1), readable ? QColor(1, 2, 3) : QColor(255, 255, 255));
        QCOMPARE(bar->palette().color(bar->foregroundRole()), readable ? QColor(4, 5, 6) : QColor(0, 0, 0));
        if (readable)
            QCOMPARE(bar->backgroundImage().pixelColor(4, 4), QColor(0, 200, 0));
        else
            QCOMPARE(bar->backgroundImage(), QImage(QStringLiteral(":/btn_back.png")));
        rig->destroy(window);
    }

    // The broadcast that names a document loads it into the module's skin;
    // a missing file or an overlong path leaves the built-in defaults, never
    // a cut path's document.
    void broadcastLoadsTheDocument_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<unsigned>("colour");
        QTest::newRow("the document") << QString("skin.xml") << 0x0A0B0Cu;
        QTest::newRow("a missing file") << QString("missing.xml") << 0xFFFFFFu;
        // "cut" is a marker, not a file name; the test builds the long path itself.
        QTest::newRow("300 units whose first 254 name a document") << QString("cut") << 0xFFFFFFu;
    }
    void broadcastLoadsTheDocument()
    {
        QFETCH(QString, path);
        QFETCH(unsigned, colour);
        skinDocument("200,40,40");
        mwiSkinDate record;
        std::memset(&record, 0, sizeof(record));
        // A zeroed record carries an empty path; only the result is checked here, and the
        // broadcast after it sets the known starting skin.
        QCOMPARE(rig->core().SendMessage(rig->chart(), MWI_CHANGE_NAME_SKIN, FX_WPARAM(&record), 0), 0);
        const QString start = folder.filePath("skin.xml");
        std::memcpy(record.path, start.utf16(), size_t(start.size()) * 2);
        QCOMPARE(rig->core().SendMessage(rig->chart(), MWI_CHANGE_NAME_SKIN, FX_WPARAM(&record), 0), 0);
        // The red start differs from both expected results, 0x0A0B0C and 0xFFFFFF, so a broadcast
        // that changes nothing cannot pass.
        QCOMPARE(rig->module()->skin()->backColor, 0xC82828u);
        // Same file, new colour: the first row sends the path already loaded, so the module has to
        // read the document again instead of skipping a known name.
        skinDocument("10,11,12");
        QString named = folder.filePath(path);
        if (path == "cut") {
            // A document at the first 254 units: a path cut there would load it.
            const QString head = folder.filePath(QString(254 - folder.path().size() - 1, QChar('s')));
            QVERIFY(!skinDocument("10,11,12", QFileInfo(head).fileName()).isEmpty());
            // 254 + 46 makes 300 units. Nothing exists under the full name, while its first 254
            // units name a readable document that would give 0x0A0B0C instead of the default
            // white.
            named = head + QString(46, QChar('t'));
        }
        std::memset(&record, 0, sizeof(record));
        // The record was cleared again, so no tail of the earlier path remains; the cap of 1023
        // units lets all 300 through.
        std::memcpy(record.path, named.utf16(), size_t(std::min(named.size(), 1023)) * 2);
        QCOMPARE(rig->core().SendMessage(rig->chart(), MWI_CHANGE_NAME_SKIN, FX_WPARAM(&record), 0), 0);
        QCOMPARE(rig->module()->skin()->backColor, colour);
    }
};

// Supplies main() with an application object, which the widgets need; the moc output is included
// below because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestChartSkinWindow)
#include "tst_chartskinwindow.moc"
