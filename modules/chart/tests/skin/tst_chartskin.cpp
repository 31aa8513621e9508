// The chart skin read from skin documents through the real core.
#include "core/app/core.h"
#include "modkit/module/module.h"
#include "modules/chart/model/visitors.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/skin/skin.h"
#include "modules/chart/tests/common/corefixture.h"

#include <QtTest>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace {
// Set by Rig for as long as its skin lives, null otherwise. Two Rigs alive at once would overwrite
// each other's module here.
CModule* g_module = nullptr;
} // namespace

CModule* GetModule()
{
    return g_module;
}

namespace {

// Holds what a test needs to load a skin: the core fixture, a temporary folder for documents and
// pictures, and the skin itself. Check ok() first, since neither the core nor the folder is
// certain to have come up.
struct Rig
{
    Rig()
    {
        g_module = &fixture.module();
        skin = std::make_unique<CSkin>(&fixture.module());
    }
    ~Rig()
    {
        // The skin has to go while g_module is still set. Left to member destruction, it would go
        // after this body, with the pointer already null.
        skin.reset();
        g_module = nullptr;
    }
    bool ok() const { return fixture.ok() && folder.isValid(); }
    // Gives the full path, or an empty string when the file cannot be opened. An existing file of
    // that name is replaced, and the content is on disk by the time the caller has the path,
    // because the local QFile closes on return.
    QString write(const QString& name, const QByteArray& text)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write(text);
        return path;
    }
    // PNG is lossless, so a test can compare a pixel with the exact colour passed in. RGB32 is
    // opaque, hence the ff on top of the colours used below.
    QString picture(const QString& name, QRgb colour)
    {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = folder.filePath(name);
        return image.save(path, "PNG") ? path : QString();
    }
    // pict is the attribute text of PICT, while chartExtra is whole elements placed before it. The
    // name is fixed, so a second call in a test overwrites the first document.
    QString document(const QByteArray& pict, const QByteArray& chartExtra = QByteArray())
    {
        return write("skin.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MainWindow><CHARTQUARNE>" + chartExtra +
                                     "<PICT " + pict + "/></CHARTQUARNE></MainWindow>\n");
    }

    charttest::CoreFixture fixture{{"fxfix_chartcandle"}};
    QTemporaryDir folder;
    std::unique_ptr<CSkin> skin;
};

// Compares pixels, not pixmap identity. The null check comes first because two null images compare
// equal, and a picture missing on both sides would pass.
bool samePicture(const QPixmap& a, const QString& builtIn)
{
    return !a.isNull() && a.toImage() == Pixmap::fromMimeSource(builtIn).toImage();
}

} // namespace

class TestChartSkin : public QObject
{
    Q_OBJECT

private slots:
    void documentWithoutChartSection()
    {
        Rig rig;
        QVERIFY(rig.ok());
        const QString path =
            rig.write("empty.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MainWindow><TERMINALQUARNE/></MainWindow>\n");
        QCOMPARE(rig.skin->Load(path), 1);
        QCOMPARE(rig.skin->backColor, 0xFFFFFFu);
        QCOMPARE(rig.skin->corridorFillColor, 0xF0F0D7u);
        QCOMPARE(rig.skin->toolBarFrontColor, 0x000000u);
        // The button background takes the time scale's text colour when the skin names none.
        QCOMPARE(rig.skin->toolBarBackColor, rig.skin->timeFontColor);
        QVERIFY(rig.skin->autoScroll);
        QVERIFY(samePicture(rig.skin->propertyIcon, "prop.png"));
        QVERIFY(samePicture(rig.skin->addIcon, "addgraph.png"));
        QCOMPARE(rig.skin->toolBarImage, Image::fromMimeSource("down_limit.png"));
        QVERIFY(rig.skin->backImage.isNull());
        QCOMPARE(rig.skin->folder, QFileInfo(path).absolutePath());
        // Closing the document wrote the sections it gained.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.contains("CHARTQUARNE"));
        QVERIFY(text.contains("COMMON"));
        // Counts opening tags only, as a closing tag has a slash after the bracket.
        QCOMPARE(text.count("<PICT"), 2);
    }

    void keysOfTheDocument()
    {
        Rig rig;
        QVERIFY(rig.ok());
        QVERIFY(!rig.picture("zin.png", 0xff102030).isEmpty());
        const QString path = rig.document("BACK_COLOR=\"1,2,3\" TIME_FONT_COLOR=\"10,20,30\" AUTOSCROLL=\"0\" "
                                          "BACK_POS=\"1\" ZOOM_IN_ICN=\"zin.png\" PROP_ICN=\"missing.png\" ADD_ICN=\"\"",
                                          "<FONT Family=\"Sans\" Size=\"12\"/>");
        QCOMPARE(rig.skin->Load(path), 1);
        // The decimal parts fill one byte each, the first one highest: 1,2,3 gives 0x010203, and
        // 10,20,30 below gives 0x0A141E.
        QCOMPARE(rig.skin->backColor, 0x010203u);
        QCOMPARE(rig.skin->timeFontColor, 0x0A141Eu);
        QCOMPARE(rig.skin->toolBarBackColor, 0x0A141Eu);
        QVERIFY(!rig.skin->autoScroll);
        QCOMPARE(rig.skin->backPlacement, 1);
        QCOMPARE(rig.skin->zoomInIcon.toImage().pixel(0, 0), 0xff102030u);
        // A missing file and an empty name take the fallback pictures, not the defaults.
        QVERIFY(samePicture(rig.skin->propertyIcon, "prop.png"));
        QVERIFY(!samePicture(rig.skin->propertyIcon, "chart_properties.png"));
        QVERIFY(samePicture(rig.skin->addIcon, "addgraph.png"));
        // This key is absent from the document altogether and still ends at a fallback picture.
        QVERIFY(samePicture(rig.skin->zoomOutIcon, "zm2.png"));
        // Kept as the skin says, not rescaled.
        QCOMPARE(rig.skin->chartFont.logicalPointSize(), 12);
        QCOMPARE(rig.skin->chartFont.appliedPointSize(), 12);
    }

    void backImageOutlivesASkinWithoutOne()
    {
        Rig rig;
        QVERIFY(rig.ok());
        QVERIFY(!rig.picture("back.png", 0xff405060).isEmpty());
        QCOMPARE(rig.skin->Load(rig.document("BACK_IMG=\"back.png\"")), 1);
        QCOMPARE(rig.skin->backImage.pixel(0, 0), 0xff405060u);
        // Same skin object, second document. The new colour proves that this document was read, so
        // the kept image is not just the result of a load that failed.
        QCOMPARE(rig.skin->Load(rig.document("BACK_IMG=\"gone.png\" BACK_COLOR=\"1,1,1\"")), 1);
        QCOMPARE(rig.skin->backColor, 0x010101u);
        QCOMPARE(rig.skin->backImage.pixel(0, 0), 0xff405060u);
    }

    void refusedPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("missing file") << "nowhere/skin.xml";
        QTest::newRow("empty") << QString();
        QTest::newRow("300 units") << QString(300, QChar('a'));
    }
    void refusedPaths()
    {
        QFETCH(QString, path);
        Rig rig;
        QVERIFY(rig.ok());
        // Loads a good document first, so that the colour and the folder differ from a fresh
        // skin's and the reset after the refusal can be seen.
        QCOMPARE(rig.skin->Load(rig.document("BACK_COLOR=\"1,2,3\"")), 1);
        const QString folder = rig.skin->folder;
        QString asked = path;
        if (path.startsWith("nowhere"))
            asked = rig.folder.filePath(path);
        // The "nowhere" row is completed here because the temporary folder does not exist yet when
        // the rows are built.
        QCOMPARE(rig.skin->Load(asked), 0);
        // Back to the built-in values; the folder stays that of the last skin found.
        QCOMPARE(rig.skin->backColor, 0xFFFFFFu);
        QVERIFY(samePicture(rig.skin->zoomInIcon, "zoom_in.png"));
        QCOMPARE(rig.skin->folder, folder);
    }

    void longPathIsRefusedNotCut()
    {
        Rig rig;
        QVERIFY(rig.ok());
        // A real document whose path is too long: a cut path would open something else.
        QString deep = rig.folder.path();
        // Each step adds 11 characters in a short folder name, so the file system accepts every
        // part and only the total is long. From 20 characters, 22 steps give 262, and the file
        // name makes it 271.
        while (deep.size() < 260)
            deep += "/abcdefghij";
        QVERIFY(QDir().mkpath(deep));
        const QString path = deep + "/skin.xml";
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<MainWindow><CHARTQUARNE><PICT BACK_COLOR=\"1,2,3\"/></CHARTQUARNE></MainWindow>");
        // Closed before loading so that the content is on disk, which leaves the path's length as
        // the reason for the refusal.
        file.close();
        QCOMPARE(rig.skin->Load(path), 0);
        QCOMPARE(rig.skin->backColor, 0xFFFFFFu);
    }
};

QTEST_MAIN(TestChartSkin)
#include "tst_chartskin.moc"
