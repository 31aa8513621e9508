// The help and real-money buttons as the trader sees them (offscreen grabs),
// and the dealing skin's common data and built-in pictures.
#include "modkit/gui/skinterminaldata.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/testing/fakecore.h"
#include "modkit/testing/loopbackpeer.h"
#include "modules/dealing/deal/helpbutton.h"
#include "modules/dealing/tests/dealbase/loggedsession.h"

#include <QBuffer>
#include <QImage>
#include <QtTest>

using namespace dealingtest;

namespace {
class CSkinModule : public CModule
{
public:
    CSkinModule() : CModule("DealBase", 1, 0, 0, "DealBase", "DealBase") {}
};
// Set only while a skin test runs and null otherwise. It points to a local of that test, so each
// one resets it at its end.
CModule* g_module = nullptr;

// An address that is only compared, never followed. It lets an answer tell whether a message went
// to the main window.
void* const kMainWindow = reinterpret_cast<void*>(0x6100);

bool isDark(QRgb pixel)
{
    // qGray weighs the channels 11, 16 and 5 out of 32, so strong colours can count as dark too:
    // (0, 120, 0) gives 60. Scans for text therefore start at column 40, to the right of the icon.
    return qGray(pixel) < 100;
}

// The columns holding dark (text) pixels inside the rows given.
QPair<int, int> darkColumns(const QImage& image, int fromX, int top, int bottom)
{
    // Both stay at -1 when no dark pixel is found, which the callers use as the sign for "no text
    // here".
    int left = -1, right = -1;
    // The last three columns are left out, so in a button 200 wide the scan ends at column 196.
    for (int x = fromX; x < image.width() - 3; ++x)
        for (int y = top; y <= bottom && y < image.height(); ++y)
            if (isDark(image.pixel(x, y))) {
                // Columns are visited from left to right, so the first hit is the left edge and
                // the latest hit the right one.
                if (left < 0)
                    left = x;
                right = x;
            }
    return {left, right};
}

void saveGrab(const QImage& image, const QString& name)
{
    // The picture is written beside the test program for a person to look at. Whether saving works
    // is not checked.
    image.save(QDir(QCoreApplication::applicationDirPath()).filePath(name));
}
} // namespace

// It stands outside the unnamed namespace so that code in other source files can link to it. It
// returns whatever module the running test has set, or null.
CModule* GetModule()
{
    return g_module;
}

// One login serves all the button tests, as it takes a whole exchange with the dealer. A test may
// change the account kind and the host's answer, and so must set what it relies on itself.
class TestDealButtons : public QObject
{
    Q_OBJECT
    SocketTestEnvironment env;
    std::unique_ptr<CLoggedSession> logged;

private slots:
    void initTestCase()
    {
        env.setUp();
        // A fixed locale keeps the format of numbers, and with it the width of drawn texts, the
        // same on every machine. It is set before the session exists.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        logged = std::make_unique<CLoggedSession>();
        QVERIFY(logged->logIn());
    }
    void cleanupTestCase() { logged.reset(); }

    void helpButtonPieces()
    {
        QWidget parent;
        CHelpButton button(&parent);
        button.resize(46, 44);
        QCOMPARE(button.cursor().shape(), Qt::PointingHandCursor);
        const QImage up = button.grab().toImage();
        // setDown() gives the pressed look without a click, so nothing is triggered.
        button.setDown(true);
        const QImage down = button.grab().toImage();
        saveGrab(up, QStringLiteral("helpbutton.png"));
        // The question mark's disc at (8, 7), pressed or not.
        for (const QImage& image : {up, down}) {
            // The point lies inside the disc, 5 columns and 15 rows from its corner, where a
            // mostly blue colour is expected.
            const QColor disc = image.pixelColor(13, 22);
            QVERIFY2(disc.blue() > 150 && disc.red() < 100, qPrintable(disc.name()));
        }
        // The background pieces differ between the two states; the left edge too.
        QVERIFY(up.pixel(42, 40) != down.pixel(42, 40));
        QVERIFY(up.pixel(1, 40) != down.pixel(1, 40));
    }

    // The look depends on both values: kind 21 has two lines in edition 0 but only the icon in
    // edition 2, while kind 20 looks the same in editions 0 and 1.
    void realMoneyButton_data()
    {
        QTest::addColumn<int>("kindByte");
        QTest::addColumn<int>("edition");
        QTest::addColumn<QString>("look");
        QTest::newRow("live: centred deposit text") << 20 << 0 << "centred";
        QTest::newRow("live in edition 1: the same") << 20 << 1 << "centred";
        QTest::newRow("demo in edition 0: two lines at 45") << 21 << 0 << "two lines";
        QTest::newRow("contest in edition 0: two lines at 45") << 22 << 0 << "two lines";
        QTest::newRow("incentive in edition 1: one line at 40") << 23 << 1 << "one line";
        QTest::newRow("demo in edition 2: the icon alone") << 21 << 2 << "icon";
        QTest::newRow("other kind: the icon alone") << 9 << 0 << "icon";
    }
    void realMoneyButton()
    {
        QFETCH(int, kindByte);
        QFETCH(int, edition);
        QFETCH(QString, look);
        logged->session->userInfo().accountKind = uint8_t(kindByte);
        // Static, so that the lambda below can use it without a capture and the pointer given to
        // the session stays valid after this row.
        static int32_t editionRecord[2];
        editionRecord[0] = edition;
        logged->host->answer = [](int message, FX_WPARAM wparam) {
            // The message hands over the address of a pointer, which is made to point at the
            // record, whose first number is the edition.
            if (message == CORE_GET_CUSTOMIZE_TYPE && wparam)
                *reinterpret_cast<void**>(wparam) = editionRecord;
            return 0;
        };
        QWidget parent;
        CRealMoneyButton button(logged->session.get(), &parent);
        button.resize(200, 44);
        QCOMPARE(button.cursor().shape(), Qt::PointingHandCursor);
        // The answer has to stay in place up to here, as the button may ask for the edition when
        // it is built or when it paints.
        const QImage image = button.grab().toImage();
        // Taken away before the first check on the picture: a failing check leaves the function at
        // once and would otherwise pass this answer on to the next test.
        logged->host->answer = nullptr;
        saveGrab(image, QStringLiteral("realmoney-%1-%2.png").arg(kindByte).arg(edition));
        const QColor icon = image.pixelColor(13, 22);
        QVERIFY2(icon.green() > 120 && icon.red() < 100, qPrintable(icon.name()));

        const QPair<int, int> all = darkColumns(image, 40, 3, 40);
        if (look == QLatin1String("icon")) {
            QCOMPARE(all.first, -1);
            return;
        }
        QVERIFY(all.first >= 0);
        if (look == QLatin1String("centred")) {
            const int leftGap = all.first;
            // The gap counts the columns right of the text. Text from 60 to 139 in a width of 200
            // leaves 60 on the left and 200 - 1 - 139 = 60 on the right.
            const int rightGap = image.width() - 1 - all.second;
            QVERIFY2(qAbs(leftGap - rightGap) <= 3, qPrintable(QStringLiteral("%1 %2").arg(leftGap).arg(rightGap)));
            // One line, its baseline at 25: nothing below it but descenders.
            QCOMPARE(darkColumns(image, 40, 29, 43).first, -1);
        } else if (look == QLatin1String("one line")) {
            // The scan begins at column 40, so in effect the text may start at 40, 41 or 42.
            QVERIFY2(qAbs(all.first - 40) <= 2, qPrintable(QString::number(all.first)));
            QCOMPARE(darkColumns(image, 40, 29, 43).first, -1);
        } else {
            // Here the start may be anywhere from 43 to 47, which keeps it apart from the one-line
            // look at 40.
            QVERIFY2(qAbs(all.first - 45) <= 2, qPrintable(QString::number(all.first)));
            // A line above 19 and a second one down to 34.
            QVERIFY(darkColumns(image, 40, 8, 18).first >= 0);
            QVERIFY(darkColumns(image, 40, 25, 34).first >= 0);
        }
    }

    // The main window refuses the picture: colours and picture stay as they
    // were, and the built-in pictures give the button background for 15.
    void refusedCommonDataChangesNothing()
    {
        fxtest::CFakeCore core;
        CSkinModule module;
        core.Attach(module);
        // The module must be in place before the skin is built, since its constructor already
        // sends a request.
        g_module = &module;
        // When asked for the main window's interface, the core writes the made-up address into the
        // caller's pointer and marks it as found with word 1.
        core.Answer(CORE_GET_INTERFACE, [](void*, FX_WPARAM wparam, FX_LPARAM) {
            auto* key = reinterpret_cast<coreNameInterface*>(wparam);
            if (QByteArray(key->type) == iface::MainWindow && key->pointer) {
                *static_cast<void**>(key->pointer) = kMainWindow;
                key->word = 1;
            }
            return 0;
        });
        // A fixed answer of 1 is a refusal.
        core.Answer(MWI_GET_SKIN_IMG_DATA, 1);
        CSkinTerminalData skin;
        const QColor text = skin.m_textColour;
        const QColor background = skin.m_backgroundColour;
        QPixmap before;
        skin.getIconForType(before, SE_BACKGROUND);
        skin.ReadCommonData();
        QCOMPARE(core.Count(MWI_GET_SKIN_IMG_DATA), 2); // at construction and now
        // Once the size of the picture is refused, the second request is not sent at all, so no
        // colours can arrive either.
        QCOMPARE(core.Count(MWI_GET_SKIN_COMMON_DATA), 0);
        QCOMPARE(skin.m_textColour, text);
        QCOMPARE(skin.m_backgroundColour, background);
        QPixmap after;
        skin.getIconForType(after, SE_BACKGROUND);
        QCOMPARE(after.isNull(), before.isNull());

        // The built-in pictures are loaded only now, so the checks before this show the skin
        // without them.
        skin.InitPixmap();
        QPixmap common;
        skin.getIconForType(common, SE_BACKGROUND);
        QCOMPARE(common.toImage(), QPixmap(QStringLiteral(":/btn_back.png")).toImage());
        // Every code from 1 to 20 must have a built-in picture; the message names the code that
        // lacks one.
        for (int code = 1; code <= 20; ++code) {
            QPixmap picture;
            skin.getIconForType(picture, SkinElement(code));
            QVERIFY2(!picture.isNull(), qPrintable(QString::number(code)));
        }
        // The module is a local of this test, so the pointer must not outlive it.
        g_module = nullptr;
    }

    // Both requests answered: the first, second and fourth colours and the
    // picture, read from its bytes whatever its format.
    void commonDataFromTheMainWindow()
    {
        fxtest::CFakeCore core;
        CSkinModule module;
        core.Attach(module);
        g_module = &module;
        QImage red(4, 4, QImage::Format_RGB32);
        red.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        red.save(&buffer, "BMP");
        core.Answer(CORE_GET_INTERFACE, [](void*, FX_WPARAM wparam, FX_LPARAM) {
            auto* key = reinterpret_cast<coreNameInterface*>(wparam);
            if (QByteArray(key->type) == iface::MainWindow && key->pointer) {
                *static_cast<void**>(key->pointer) = kMainWindow;
                key->word = 1;
            }
            return 0;
        });
        // The data come in two steps. This answer tells only how many bytes the picture has, so
        // that the skin can provide a buffer for the second request.
        core.Answer(MWI_GET_SKIN_IMG_DATA, [bytes](void* target, FX_WPARAM wparam, FX_LPARAM) {
            if (target != kMainWindow)
                return 1;
            reinterpret_cast<mwiSkinImgData*>(wparam)->size = bytes.size();
            return 0;
        });
        core.Answer(MWI_GET_SKIN_COMMON_DATA, [bytes](void* target, FX_WPARAM wparam, FX_LPARAM) {
            auto* common = reinterpret_cast<mwiSkinCommonData*>(wparam);
            // Refuses a buffer smaller than the size announced before, so the copy below always
            // fits.
            if (target != kMainWindow || common->image.size < bytes.size())
                return 1;
            common->colors[0] = qRgb(1, 2, 3);
            common->colors[1] = qRgb(10, 20, 30);
            // No colour of the skin may take this third value; it is set to a different grey so
            // that a shifted index would show.
            common->colors[2] = qRgb(99, 99, 99);
            common->colors[3] = qRgb(40, 50, 60);
            std::memcpy(common->image.buffer, bytes.constData(), size_t(bytes.size()));
            return 0;
        });
        CSkinTerminalData skin;
        // The built-in pictures are loaded first, so that the red one has to replace the
        // background already there.
        skin.InitPixmap();
        skin.ReadCommonData();
        QCOMPARE(skin.m_backgroundColour, QColor(1, 2, 3));
        QCOMPARE(skin.m_textColour, QColor(10, 20, 30));
        QCOMPARE(skin.m_fourthColour, QColor(40, 50, 60));
        QPixmap common;
        skin.getIconForType(common, SE_BACKGROUND);
        // The size of 4 by 4 is that of the sent picture, so it cannot be mistaken for the
        // built-in one with a similar colour.
        QCOMPARE(common.size(), QSize(4, 4));
        // BMP stores colours without loss, so the red can be compared exactly.
        QCOMPARE(common.toImage().pixelColor(1, 1), QColor(Qt::red));
        g_module = nullptr;
    }
};

QTEST_MAIN(TestDealButtons)
#include "tst_dealbuttons.moc"
