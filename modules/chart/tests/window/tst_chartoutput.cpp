// The chart window on other devices: a screenshot through the save dialog,
// a printed page, and the full-history picture of a static chart that the
// strategy tester asks for.
#include "core/app/core.h"
#include "modkit/records/chartrecords.h"
#include "modkit/records/componentrecords.h"
#include "modkit/testing/printtofile.h"
#include "modkit/testing/fxtestfiles.h"
#include "modkit/testing/scripteddialogs.h"
#include "modkit/ui/desktophelpers.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/tests/common/syntheticarray.h"
#include "modules/chart/tests/fixtures/chartfixtures.h"
#include "modules/chart/tests/window/windowfixture.h"
#include "modules/chart/window/graphwidget.h"
#include "modules/chart/window/linestudy.h"
#include "modkit/records/linestudyrecords.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <memory>

using chartwindowtest::ChartRig;

namespace {
// Remembers where each save dialog started.
class CStartRecordingDialogs : public fxtest::CScriptedDialogs
{
public:
    // Folder argument of each save question, in the order asked. Reading it with value(1) gives an
    // empty string when no second question came, so the test fails on a comparison instead of
    // reading past the end.
    QStringList starts;
    QString getSaveFileName(QWidget* parent, const QString& caption, const QString& folder,
                            const QString& filter) override
    {
        starts << folder;
        return CScriptedDialogs::getSaveFileName(parent, caption, folder, filter);
    }
};
} // namespace

// The rig and the shared folder last for the whole run, while each test creates its own chart
// window and destroys it at its end. Tests that list a folder or need a known file in it make a
// QTemporaryDir of their own.
class TestChartOutput : public QObject
{
    Q_OBJECT

    std::unique_ptr<ChartRig> rig;
    std::unique_ptr<QTemporaryDir> folder;

    // Returns fewer bytes when the file is shorter, and an empty array when it can't be opened, so
    // a missing file fails against any non-empty expectation.
    static QByteArray head(const QString& path, int bytes)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.read(bytes) : QByteArray();
    }
    // The buffer works both ways: the caller puts the target folder in as zero-terminated UTF-16,
    // and on success the full path of the picture comes back in it. The tests expect 0 for a
    // written picture and 1 for a refusal.
    int exportPicture(CVGraphWidget* window, unsigned short* buffer)
    {
        return rig->core().SendMessage(rig->chart(), FX_WINDOWCOMPONENT_GET_ST_TO_IMG_FILE, FX_WPARAM(window),
                                       FX_LPARAM(buffer));
    }

private slots:
    void initTestCase()
    {
        rig = std::make_unique<ChartRig>(true);
        QVERIFY(rig->valid());
        rig->host()->show();
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(folder->isValid());
    }
    void cleanupTestCase()
    {
        // The rig goes before the folder. Left to the destructor the order would be the other way
        // round, since members are destroyed in reverse order of declaration.
        rig.reset();
        folder.reset();
    }
    // Qt Test runs this before every data row, not just once per test function.
    void init() { rig->reset(); }

    void screenshot_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QByteArray>("magic");
        // The hex escape ends at the P because P is no hex digit; a letter from A to F there would
        // be read as part of the number.
        QTest::newRow("no suffix: PNG") << "shot" << "shot.PNG" << QByteArray("\x89PNG");
        QTest::newRow("bmp") << "x.bmp" << "x.bmp" << QByteArray("BM");
        // An empty "written" marks a row that must fail. The colon in the name is also what
        // screenshot() uses to pick the expected message.
        QTest::newRow("illegal name") << "a:b.png" << QString() << QByteArray();
        // The folder removed while the file dialog stood open: the file could
        // not be saved, which is no fault of the name.
        QTest::newRow("folder gone") << "gone/shot.png" << QString() << QByteArray();
        QTest::newRow("folder gone, no suffix") << "gone/shot" << QString() << QByteArray();
        QTest::newRow("a format Qt cannot write") << "y.xyz" << QString() << QByteArray();
    }
    void screenshot()
    {
        QFETCH(QString, name);
        QFETCH(QString, written);
        QFETCH(QByteArray, magic);
        CVGraphWidget* window = rig->create();
        QCOMPARE(rig->addInstrument(window, "EUR/USD"), 0);
        fxtest::CScriptedDialogs dialogs;
        dialogs.queueFileName(folder->filePath(name));
        window->OnSaveImgToFile();
        // One question is enough even for the name without a suffix, because no shot.PNG exists
        // yet. With such a file present a second question would follow, as
        // screenshotAsksBeforeReplacing() shows.
        QCOMPARE(dialogs.fileQuestions(), 1);
        if (!written.isEmpty()) {
            QVERIFY(dialogs.boxes().isEmpty());
            QCOMPARE(head(folder->filePath(written), magic.size()), magic);
            // Decoding the file proves more than its first bytes do, and the size check asks for
            // one image pixel per unit of the widget's size.
            QVERIFY(!QImage(folder->filePath(written)).isNull());
            QCOMPARE(QImage(folder->filePath(written)).size(), window->size());
        } else {
            QCOMPARE(dialogs.boxes().size(), 1);
            const QString expected = rig->module()->tr(name.contains(':') ? "G0175" : "G0152");
            QVERIFY2(dialogs.boxes().first().text.startsWith(expected), qPrintable(dialogs.boxes().first().text));
            QVERIFY(!QFile::exists(folder->filePath(name)));
        }
        rig->destroy(window);
    }

    // A name typed without a suffix is saved with ".PNG": a file of that name
    // is replaced only after the dialog was shown on it (where it asks).
    void screenshotAsksBeforeReplacing_data()
    {
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("cancelled the second time") << QString() << false;
        QTest::newRow("confirmed in the dialog") << QString("old.PNG") << true;
        QTest::newRow("another name") << QString("new.png") << false;
    }
    void screenshotAsksBeforeReplacing()
    {
        QFETCH(QString, second);
        QFETCH(bool, replaced);
        QTemporaryDir here;
        QVERIFY(here.isValid());
        // The capitals matter: the suffix added to "old" is ".PNG", and where file names are
        // case-sensitive an old.png would not collide with it.
        const QString existing = here.filePath("old.PNG");
        {
            // The inner block closes the file, so "keep" is on disk before the window looks at it.
            QFile file(existing);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("keep");
        }
        CVGraphWidget* window = rig->create();
        QCOMPARE(rig->addInstrument(window, "EUR/USD"), 0);
        CStartRecordingDialogs dialogs;
        dialogs.queueFileName(here.filePath("old"));
        // The cancelled row queues nothing for the second question, which stands for the user
        // closing that dialog.
        if (!second.isEmpty())
            dialogs.queueFileName(here.filePath(second));
        window->OnSaveImgToFile();
        QCOMPARE(dialogs.fileQuestions(), 2);
        QCOMPARE(dialogs.starts.value(1), existing);
        // Just the row that confirms old.PNG may change this file; after a cancel or another name
        // its four bytes must still read "keep".
        QCOMPARE(head(existing, 4), replaced ? QByteArray("\x89PNG") : QByteArray("keep"));
        if (second == "new.png")
            QCOMPARE(head(here.filePath(second), 4), QByteArray("\x89PNG"));
        QVERIFY(dialogs.boxes().isEmpty());
        rig->destroy(window);
    }

    // "Save screenshot to file" on a full disk: told once, no cut picture
    // left under the name or beside it, and a picture being replaced keeps
    // its bytes. With room again the whole picture is written.
    void screenshotOnAFullDisk_data()
    {
        QTest::addColumn<bool>("older");
        QTest::newRow("a new file") << false;
        QTest::newRow("over an older file") << true;
    }
    void screenshotOnAFullDisk()
    {
        QFETCH(bool, older);
        QTemporaryDir here;
        QVERIFY(here.isValid());
        const QString path = here.filePath("shot.png");
        // Starts with the PNG signature on purpose, so checking four bytes could not tell the old
        // file from a new one. The test therefore compares up to 1000 bytes, more than this text
        // has.
        const QByteArray before("\x89PNG last week's picture");
        if (older) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(before) == before.size());
        }
        CVGraphWidget* window = rig->create();
        QCOMPARE(rig->addInstrument(window, "EUR/USD"), 0);
        fxtest::CScriptedDialogs dialogs;
        dialogs.queueFileName(path);
        dialogs.queueBox(fxtest::CScriptedDialogs::press(QMessageBox::Ok));
        {
            // Files are held to 512 bytes until the block ends, so the picture must need more than
            // that for the save to fail. The later save runs without the limit.
            FileSizeLimit fullDisk(512);
            window->OnSaveImgToFile();
        }
        QCOMPARE(dialogs.boxes().size(), 1);
        QVERIFY(dialogs.boxes().first().text.startsWith(rig->module()->tr("G0152")));
        // Hidden and system entries are asked for because entryList() leaves them out by default,
        // and a leftover temporary file could be one of them.
        const QStringList left = QDir(here.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        if (older) {
            QCOMPARE(head(path, 1000), before);
            QCOMPARE(left, QStringList{"shot.png"});
        } else {
            QCOMPARE(left, QStringList());
        }
        dialogs.queueFileName(path);
        window->OnSaveImgToFile();
        // The count covers both saves, so still one box means that the second save raised none.
        QCOMPARE(dialogs.boxes().size(), 1);
        QImage picture(path);
        QCOMPARE(picture.size(), window->size());
        QCOMPARE(QDir(here.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"shot.png"});
        rig->destroy(window);
    }

    // Printed to a PDF file on a full disk: told once, no cut file left
    // under the name or beside it, and a file being replaced keeps its
    // bytes. With room again the whole page is written.
    void printToFileOnAFullDisk_data()
    {
        QTest::addColumn<bool>("older");
        QTest::newRow("a new file") << false;
        QTest::newRow("over an older file") << true;
    }
    void printToFileOnAFullDisk()
    {
        QFETCH(bool, older);
        QTemporaryDir here;
        QVERIFY(here.isValid());
        CVGraphWidget* window = rig->create();
        QCOMPARE(rig->addInstrument(window, "EUR/USD"), 0);
        // Empty bytes stand for the row without an older file. The lambda holds a plain pointer,
        // so the window may be destroyed only after this call.
        fxtest::printToFileOnAFullDisk(here.filePath("chart.pdf"),
                                       older ? QByteArray("%PDF-1.4 last week's chart") : QByteArray(), 1024,
                                       [window] { window->Print(); });
        rig->destroy(window);
    }

    void printsLandscapeToPdf()
    {
        CVGraphWidget* window = rig->create();
        QCOMPARE(rig->addInstrument(window, "EUR/USD"), 0);
        const QString pdf = folder->filePath("chart.pdf");
        // The chooser is a shared function object. It is put back before the checks, because a
        // failing QCOMPARE returns at once and would leave the replacement in place for later
        // tests.
        auto saved = DesktopLauncher::printerChooser();
        DesktopLauncher::printerChooser() = [pdf](QPrinter& printer, QWidget*) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        };
        const QSize before = window->size();
        // Called here rather than through 5012: the plug-in keeps its own copy of the printer seam.
        window->Print();
        DesktopLauncher::printerChooser() = saved;
        QCOMPARE(window->size(), before);
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        QVERIFY(content.startsWith("%PDF"));
        // The page's box: wider than high.
        const int at = content.indexOf("/MediaBox [");
        QVERIFY(at >= 0);
        // 11 is the length of "/MediaBox [". For "/MediaBox [0 0 842 595]" at position 0 the
        // bracket closes at 22, so 22 - 0 - 11 = 11 characters are taken and split into four
        // numbers. There 842 > 595 means landscape.
        const QList<QByteArray> box =
            content.mid(at + 11, content.indexOf(']', at) - at - 11).simplified().split(' ');
        QCOMPARE(box.size(), 4);
        QVERIFY2(box[2].toDouble() > box[3].toDouble(), "landscape");
        // A cancelled printer dialog prints nothing.
        QFile::remove(pdf);
        DesktopLauncher::printerChooser() = [](QPrinter&, QWidget*) { return false; };
        window->Print();
        DesktopLauncher::printerChooser() = saved;
        QVERIFY(!QFile::exists(pdf));
        rig->destroy(window);
    }

    void fullHistoryPicture()
    {
        rig->candleCommand(CSC_SET_POINTS, 300);
        CVGraphWidget* window = rig->create(1);
        QCOMPARE(rig->addInstrument(window, "EUR/USD"), 0);
        CTimeScrollBar* bar = window->GetScrollBar();
        QCOMPARE(bar->m_nScreenDataPoints, 100);
        // Scrolled to a place inside the history, so a picture that left the bar at an end would
        // show up in the comparisons below.
        window->ApplyScrollValue(200);
        window->grab();
        // An indicator line: the picture leaves it out and gives its pen back.
        std::unique_ptr<charttest::SyntheticArray> line = charttest::candles(300);
        CVPrimitive* average = window->AddIndicator(nullptr)->AddPrimitive(window->GetArea(0)->LayerAt(0), 1, 0, PT_LINE);
        average->CreatePrimitive(line->array());
        average->penStyle = 3;
        const int value = bar->value(), minimum = bar->minimum(), maximum = bar->maximum();

        unsigned short buffer[1024] = {};
        const QString into = folder->path();
        // Copies the text without its terminator; the zeroed buffer supplies it.
        std::memcpy(buffer, into.utf16(), size_t(into.size()) * 2);
        QCOMPARE(exportPicture(window, buffer), 0);
        const QString path = QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer));
        QVERIFY2(path.startsWith(into + "/") && path.endsWith(".png"), qPrintable(path));
        QCOMPARE(head(path, 4), QByteArray("\x89PNG"));
        QCOMPARE(QImage(path).size(), window->size());
        // As it was: page, position, range and pen.
        QCOMPARE(bar->m_nScreenDataPoints, 100);
        QCOMPARE(bar->value(), value);
        QCOMPARE(bar->minimum(), minimum);
        QCOMPARE(bar->maximum(), maximum);
        QCOMPARE(average->penStyle, 3);
        // Paints again so the layer works out its first slot from the restored bar. A bar value of
        // 200 with 100 points on screen gives slot 100.
        window->grab();
        QCOMPARE(window->GetArea(0)->LayerAt(0)->firstSlot, value - 100);
        window->RemoveIndicator(window->GetIndicatorCount() - 1);

        // A window that is not static gets no picture.
        CVGraphWidget* live = rig->create(0);
        QCOMPARE(exportPicture(live, buffer), 1);
        rig->destroy(live);
        rig->destroy(window);
    }

    // The tester's picture leaves the drawing tools out too, and gives their pens back.
    void pictureWithoutDrawingTools()
    {
        CVGraphWidget* window = rig->create(1);
        QCOMPARE(rig->addInstrument(window, "EUR/USD"), 0);
        window->resize(600, 300);
        window->grab();
        CVPrimitive* series = window->m_indicators.front()->primitives().front();
        auto* tool = new CVLineStudy(series, rig->tools(), QByteArray("Horizontal Line"));
        QVERIFY(!tool->createFailed);
        series->AddLineStudy(tool, -1);
        tool->SetSelected(false);
        const int slot = series->GetPosSize() / 2;
        // The middle of the value range, halved before adding: a high of 1.2 and a low of 1.0 give
        // 0.6 + 0.5 = 1.1. With the middle slot this puts the line well inside the layer.
        const float value = series->GetMaxOnInterval(0, series->GetDataPointCount() - 1) * 0.5f +
                            series->GetMinOnInterval(0, series->GetDataPointCount() - 1) * 0.5f;
        tool->cpShapes.cp[0] = lsPointShape{1, series->GetIndexVirtualTime(slot), slot, value, 0};
        // The control point must be filled in before this call, and shapes[0] may be read only
        // once countShapes is at least 1.
        QCOMPARE(tool->UpdateShapeCount(1), 0);
        QVERIFY(tool->cpShapes.countShapes >= 1);
        QCOMPARE(tool->cpShapes.shapes[0].penStyle, 1);
        // Counts pixels of exactly pure blue, with the mask dropping alpha: 0xff0000ff becomes
        // 0x0000ff and counts. The test relies on nothing else in the chart having that colour.
        const auto toolPixels = [](const QImage& image) {
            int count = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    count += (image.pixel(x, y) & 0xffffff) == 0x0000ff ? 1 : 0;
            return count;
        };
        // On screen the tool is a line across the layer.
        QVERIFY(toolPixels(window->grab().toImage()) > 100);

        unsigned short buffer[1024] = {};
        const QString into = folder->path();
        std::memcpy(buffer, into.utf16(), size_t(into.size()) * 2);
        QCOMPARE(exportPicture(window, buffer), 0);
        const QString path = QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer));
        const QImage picture(path);
        // Must come before the pixel count: an image that failed to load is empty and would also
        // count 0 blue pixels.
        QCOMPARE(picture.size(), window->size());
        QCOMPARE(toolPixels(picture), 0);
        QCOMPARE(tool->cpShapes.shapes[0].penStyle, 1);
        QVERIFY(toolPixels(window->grab().toImage()) > 100);
        rig->destroy(window);
    }

    void noRoomForTheName()
    {
        // A folder so deep that its path, the name and ".png" pass 1023 units.
        QString deep = folder->path();
        // Each pass adds 121 units. From a length of 20, eight passes reach 988, and the last part
        // is then "/" plus 1015 - 988 - 1 = 26 letters, which makes 1015. Splitting the path keeps
        // each added name at 120 units or fewer.
        while (deep.size() + 121 < 1015)
            deep += "/" + QString(120, QChar('d'));
        deep += "/" + QString(1015 - deep.size() - 1, QChar('e'));
        QCOMPARE(deep.size(), 1015);
        QVERIFY(QDir().mkpath(deep));
        CVGraphWidget* window = rig->create(1);
        QCOMPARE(rig->addInstrument(window, "EUR/USD"), 0);
        unsigned short buffer[1024] = {};
        std::memcpy(buffer, deep.utf16(), size_t(deep.size()) * 2);
        // Of the 1023 usable units 8 are left; "/" and ".png" take 5, leaving 3 for the name. The
        // refusal must write no file and leave the folder in the buffer unchanged.
        QCOMPARE(exportPicture(window, buffer), 1);
        QVERIFY(QDir(deep).entryList(QDir::Files).isEmpty());
        QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer)), deep);
        rig->destroy(window);
    }
};

// The include after it is needed because a class with Q_OBJECT is declared in this .cpp, so its
// generated code has to be compiled here.
QTEST_MAIN(TestChartOutput)
#include "tst_chartoutput.moc"
