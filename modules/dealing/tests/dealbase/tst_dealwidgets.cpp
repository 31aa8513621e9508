// The deal dialogs' widgets: the blinking deal button and its price label,
// the key catcher, the amount box and the limit editor, driven with QTest.
#include "modkit/testing/fieldnote.h"
#include "modules/dealing/deal/keycatcher.h"
#include "modules/dealing/deal/limitwidget.h"
#include "modules/dealing/deal/qspinbox.h"
#include "modules/dealing/deal/tevoframe.h"
#include "modules/dealing/tests/common/typedlimits.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QLocale>
#include <QListWidget>
#include <QSignalSpy>

#include <QtTest>

#include <limits>

namespace {
// Filled by recordWarnings and read by starCaptionDrawsWithoutAPainterWarning. It outlives a
// single test, so a test that uses it clears it before putting the handler in.
QStringList g_warnings;
// The handler that was in place before recordWarnings. It serves twice: recordWarnings passes
// messages on to it, and the test hands it back to qInstallMessageHandler at the end.
QtMessageHandler g_previous = nullptr;
void recordWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // Debug and info messages are not kept, so a chatty widget does not fail the test. Warnings,
    // critical and fatal messages are.
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_warnings << text;
    // Recording does not swallow the message: it still reaches the earlier handler, so the test
    // log shows what was collected.
    if (g_previous)
        g_previous(type, context, text);
}

// Counts strongly red pixels in the rows from top up to, but not including, bottom. A bottom past
// the image's end is cut to its height, so callers may pass a nominal widget height.
int redPixels(const QImage& image, int top, int bottom)
{
    int count = 0;
    for (int y = top; y < bottom && y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The comparison adds 0 or 1. Red must stand well clear of green and blue, so white
            // (255, 255, 255) is not counted although its red is above 200.
            count += c.red() > 200 && c.green() < 80 && c.blue() < 80;
        }
    return count;
}

// The leftmost and rightmost columns with text-black pixels in the rows given
// (the deal picture's frame is lighter).
QPair<int, int> inkColumns(const QImage& image, int top, int bottom)
{
    // Both stay -1 when no dark pixel is found. Callers test first against -1 for "nothing drawn"
    // and against 0 or more for "something drawn".
    int left = -1, right = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = top; y < bottom && y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 50) {
                if (left < 0)
                    left = x;
                // Columns run from left to right, so left keeps the first hit while right is
                // overwritten by each later one and ends as the last.
                right = x;
                // One dark pixel settles a column; the rest of its rows cannot change the result.
                break;
            }
    return {left, right};
}

// Stands in for the dialog around a limit widget, as parent widget and as ILimitOwner at once,
// which is why the tests pass &owner twice. It notes the checks it is asked for and answers with
// fixed least distances, so the expected texts can be worked out by hand.
class COwner : public QWidget, public ILimitOwner
{
public:
    bool testLimitValue(ProfitOrLossType kind, bool adjust) override
    {
        // The entry is the kind and the adjust flag as numbers: kind 2 without adjusting gives "2
        // 0", the text typingIsClamped looks for.
        checks << QStringLiteral("%1 %2").arg(int(kind)).arg(adjust);
        return true;
    }
    // Two different answers show which kind was asked about: leastDistanceComesFromTheOwner
    // expects 7.50, which can only come from kind 0.
    float getMinLimits(int kind) override { return kind == 0 ? 7.5f : 2.0f; }
    QStringList checks;
};

// Receives what CKeyCatcher posts. Qt hands events of user-defined types to customEvent, so
// overriding it is enough and no signal or event filter is needed. The keys are kept in the order
// of delivery.
class CKeyReceiver : public QWidget
{
public:
    QList<int> keys;

protected:
    void customEvent(QEvent* event) override
    {
        // The cast below is valid only for this event type, so the type is compared before the
        // event is touched.
        if (event->type() == QEvent::Type(events::EVENT_PRESS_KEY))
            keys << static_cast<events::EventPressKey*>(event)->key;
    }
};

// Puts the picture beside the test program, for looking at by eye. The result of save is not
// looked at, so a folder that cannot be written does not fail a test.
void saveGrab(const QImage& image, const QString& name)
{
    image.save(QDir(QCoreApplication::applicationDirPath()).filePath(name));
}
} // namespace

// QTest runs the private slots in the order they are declared, and a slot named with _data
// supplies the rows of the slot it is named after. Widgets made with new belong to a parent on the
// stack and go with it, also when a failed check returns early.
class TestDealWidgets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // Runs before every row, so a row that switches the default locale to German or French does
    // not leak into the next one. A _data slot runs before init, however, so its rows must name
    // their locales themselves rather than rely on the default.
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // ---- the deal button ----------------------------------------------------

    void captionShrinksEveryThirdTick()
    {
        QWidget parent;
        parent.resize(200, 100);
        auto* button = new CTevoFrame(FS_NORMAL, &parent);
        button->setGeometry(10, 10, 150, 60);
        button->setText(QStringLiteral("1.2345"));
        button->textAgree = QStringLiteral("BUY");
        button->setStateShow(SSB_FLASHING);
        QVERIFY(button->flashing());
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        QList<int> sizes;
        for (int tick = 0; tick < 16; ++tick) {
            // The tick is called directly, so the number of ticks is known. No events are handled
            // inside this loop, so the button's own timer cannot slip one in between.
            button->onFlashTick();
            sizes << button->captionSize;
        }
        // The size drops by one on ticks 3, 6, 9 and 12, giving 11, 10, 9 and 8. Tick 15 would
        // make it 7, but 8 is the smallest, so the last five entries are equal.
        QCOMPARE(sizes, (QList<int>{12, 12, 11, 11, 11, 10, 10, 10, 9, 9, 9, 8, 8, 8, 8, 8}));
        button->setStateShow(SSB_STANDARD);
        QVERIFY(!button->flashing());
    }

    void upperTextBlinksRed()
    {
        QWidget parent;
        parent.resize(200, 100);
        auto* button = new CTevoFrame(FS_NORMAL, &parent);
        button->setGeometry(0, 0, 150, 60);
        button->setText(QStringLiteral("1.2345"));
        button->textAgree = QStringLiteral("SELL NOW");
        button->setStateShow(SSB_FLASHING);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        // The button is 60 high: rows 0 to 19 hold the upper text and rows 20 to 59 the caption.
        // Before the first tick the status is still FS_NORMAL and nothing is red.
        QCOMPARE(redPixels(button->grab().toImage(), 0, 20), 0);
        button->onFlashTick();
        QCOMPARE(button->flashStatus, FS_ALERT);
        const QImage alert = button->grab().toImage();
        saveGrab(alert, QStringLiteral("tevoframe-alert.png"));
        // A lower bound instead of an exact count, since the number of red pixels depends on the
        // font and its smoothing.
        QVERIFY(redPixels(alert, 0, 20) > 10);
        // Only the upper text: the caption stays in the caption colour.
        QCOMPARE(redPixels(alert, 20, 60), 0);
        // The second tick takes the status back, so one full blink is two ticks: normal, alert,
        // normal.
        button->onFlashTick();
        QCOMPARE(button->flashStatus, FS_NORMAL);
        QCOMPARE(redPixels(button->grab().toImage(), 0, 20), 0);
    }

    void steadyNeverTurnsRed()
    {
        QWidget parent;
        auto* button = new CTevoFrame(FS_NORMAL, &parent);
        button->resize(150, 60);
        button->setText(QStringLiteral("1.2345"));
        button->textAgree = QStringLiteral("SELL NOW");
        button->setStateShow(SSB_FLASHING);
        // Steady is written straight into a button that is already flashing, so ticks still reach
        // it. They must leave both the status and the caption size as they are.
        button->flashStatus = FS_STEADY;
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        for (int tick = 0; tick < 5; ++tick) {
            button->onFlashTick();
            QCOMPARE(button->flashStatus, FS_STEADY);
            QCOMPARE(redPixels(button->grab().toImage(), 0, 60), 0);
        }
        // Five ticks would have brought a blinking button's caption to 11, on the third tick. A
        // steady one keeps the 12 it started with.
        QCOMPARE(button->captionSize, 12);
    }

    // Blinks come from the timer too, at the interval of the timings.
    void timerDrivesTheBlink()
    {
        QWidget parent;
        auto* button = new CTevoFrame(FS_NORMAL, &parent);
        button->setStateShow(SSB_FLASHING);
        // The 5000 is a ceiling, not the blink's interval: the macro lets events run and returns
        // as soon as the status fits. The parent is never shown, so the blink does not depend on
        // the button being visible.
        QTRY_COMPARE_WITH_TIMEOUT(button->flashStatus, FS_ALERT, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(button->flashStatus, FS_NORMAL, 5000);
    }

    // The rows vary what the flashing look would draw: the status, the upper text and the caption
    // size. In the standard look none of them may leave a trace.
    void standardLookIsAPlainButton_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("upper");
        QTest::addColumn<int>("captionSize");
        QTest::newRow("normal") << int(FS_NORMAL) << QString() << 12;
        QTest::newRow("alert with an upper text") << int(FS_ALERT) << "BUY" << 9;
        QTest::newRow("steady") << int(FS_STEADY) << "x" << 15;
    }
    void standardLookIsAPlainButton()
    {
        QFETCH(int, status);
        QFETCH(QString, upper);
        QFETCH(int, captionSize);
        QWidget parent;
        parent.resize(400, 100);
        // setStateShow is not called, so what is compared is the look a new button starts with,
        // whatever flash status it was given.
        auto* button = new CTevoFrame(FlashStatus(status), &parent);
        button->textAgree = upper;
        button->captionSize = captionSize;
        button->setGeometry(0, 0, 150, 40);
        button->setText(QStringLiteral("1.2345"));
        // The yardstick: same parent, size and text, so style, font and palette agree as well.
        // Only the position differs, and a grab shows the widget alone.
        auto* plain = new QPushButton(&parent);
        plain->setGeometry(200, 0, 150, 40);
        plain->setText(QStringLiteral("1.2345"));
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        // An exact comparison of images: a single differing pixel, from a leftover upper text or
        // another caption size, fails the row.
        QCOMPARE(button->grab().toImage(), plain->grab().toImage());
    }

    void starCaptionDrawsWithoutAPainterWarning()
    {
        g_warnings.clear();
        // Put in before the widgets are made, so warnings from building, painting and ticking them
        // are all caught.
        g_previous = qInstallMessageHandler(recordWarnings);
        QWidget parent;
        auto* button = new CTevoFrame(FS_NORMAL, &parent);
        button->resize(150, 60);
        button->setText(QStringLiteral("****"));
        button->textAgree = QStringLiteral("BUY");
        button->setStateShow(SSB_FLASHING);
        auto* label = new CTevoFrameLabel(&parent);
        label->setGeometry(0, 70, 150, 40);
        // The label goes through the same stars as the button, because it is a class of its own
        // and has to draw them as well.
        label->setText(QStringLiteral("****"));
        parent.resize(160, 120);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        const QImage image = button->grab().toImage();
        const QImage labelImage = label->grab().toImage();
        button->onFlashTick();
        // Taken out before the checks, so the list holds just what was printed while the widgets
        // were at work.
        qInstallMessageHandler(g_previous);
        QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join('\n')));
        // The stars are drawn, in one piece.
        QVERIFY(inkColumns(image, 20, 60).first >= 0);
        QVERIFY(inkColumns(labelImage, 0, 40).first >= 0);
    }

    void priceTailIsLarge()
    {
        QWidget parent;
        parent.resize(300, 200);
        // Steady keeps the picture still: a timer tick during the wait for the window neither
        // shrinks the caption nor turns a text red.
        auto* button = new CTevoFrame(FS_STEADY, &parent);
        button->setGeometry(0, 0, 200, 60);
        button->setText(QStringLiteral("1.2345"));
        button->setStateShow(SSB_FLASHING);
        // A price of one character leaves nothing to split into a stem and a tail. It must still
        // be drawn.
        auto* single = new CTevoFrame(FS_STEADY, &parent);
        single->setGeometry(0, 70, 200, 60);
        single->setText(QStringLiteral("5"));
        single->setStateShow(SSB_FLASHING);
        // No text is set at all: the button must paint without ink, checked at the end by the -1
        // of inkColumns.
        auto* empty = new CTevoFrame(FS_STEADY, &parent);
        empty->setGeometry(0, 140, 200, 60);
        empty->setStateShow(SSB_FLASHING);
        // The texts are measured: no focus frame among them.
        for (CTevoFrame* b : parent.findChildren<CTevoFrame*>())
            b->setFocusPolicy(Qt::NoFocus);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        const QImage price = button->grab().toImage();
        saveGrab(price, QStringLiteral("tevoframe-price.png"));
        // The pair is centred.
        const QPair<int, int> ink = inkColumns(price, 0, 60);
        QVERIFY(ink.first > 0);
        // Columns run from 0 to 199, so the right margin is 199 minus the last inked column. Ink
        // from 60 to 140 leaves margins of 60 and 59, a difference of 1; up to 4 is allowed
        // because glyphs carry uneven side bearings.
        QVERIFY2(qAbs(ink.first - (199 - ink.second)) <= 4,
                 qPrintable(QStringLiteral("%1 %2").arg(ink.first).arg(ink.second)));
        // The tail's glyphs reach higher than the stem's.
        auto topOf = [&](int fromX, int toX) {
            for (int y = 0; y < 60; ++y)
                for (int x = fromX; x < toX; ++x)
                    if (qGray(price.pixel(x, y)) < 50)
                        return y;
            return 60;
        };
        const int mid = ink.first + (ink.second - ink.first) / 2;
        // Rows count downwards, so higher means a smaller number. The five pixels on either side
        // of the middle are left out to keep the joint between stem and tail from counting: for
        // ink from 60 to 140 the stem is columns 60 to 94 and the tail 105 to 140.
        QVERIFY(topOf(mid + 5, ink.second + 1) < topOf(ink.first, mid - 5));
        QVERIFY(inkColumns(single->grab().toImage(), 0, 60).first >= 0);
        QCOMPARE(inkColumns(empty->grab().toImage(), 0, 60).first, -1);
    }

    // Held down, the texts move 2 pixels right and the caption 2 down; the
    // picture stays.
    void pressedButtonShiftsItsTexts()
    {
        QWidget parent;
        parent.resize(220, 80);
        auto* button = new CTevoFrame(FS_STEADY, &parent);
        button->setGeometry(0, 0, 200, 60);
        button->setText(QStringLiteral("1.2345"));
        button->textAgree = QStringLiteral("BUY");
        button->setStateShow(SSB_FLASHING);
        // The texts are measured: no focus frame among them.
        button->setFocusPolicy(Qt::NoFocus);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        const QImage up = button->grab().toImage();
        // setDown changes the look without sending pressed or clicked, so the two grabs differ by
        // the pressed state alone.
        button->setDown(true);
        const QImage down = button->grab().toImage();
        // The caption in black, below the upper text.
        const QPair<int, int> captionUp = inkColumns(up, 20, 60);
        const QPair<int, int> captionDown = inkColumns(down, 20, 60);
        // Both edges are checked: a move by 2 keeps the width, while a redraw at another size
        // would shift them unequally. If nothing were drawn both would be -1, and -1 is not -1 +
        // 2, so a blank caption fails too.
        QCOMPARE(captionDown.first, captionUp.first + 2);
        QCOMPARE(captionDown.second, captionUp.second + 2);
        // Starts at row 20 to leave out the upper text. -1 means no ink and cannot satisfy the
        // shift by 2 either.
        auto captionTop = [](const QImage& image) {
            for (int y = 20; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qGray(image.pixel(x, y)) < 50)
                        return y;
            return -1;
        };
        QCOMPARE(captionTop(down), captionTop(up) + 2);
        // The upper text in the skin's blue.
        auto blueLeft = [](const QImage& image) {
            for (int x = 0; x < image.width(); ++x)
                for (int y = 2; y < 18; ++y) {
                    const QColor c = image.pixelColor(x, y);
                    if (c.blue() > 120 && c.red() < 90 && c.green() < 100 && x > 2 && x < image.width() - 3)
                        return x;
                }
            return -1;
        };
        QVERIFY(blueLeft(up) > 0);
        QCOMPARE(blueLeft(down), blueLeft(up) + 2);
        // The picture's frame is where it was.
        QCOMPARE(down.pixel(0, 30), up.pixel(0, 30));
        QCOMPARE(down.pixel(199, 59), up.pixel(199, 59));
    }

    void labelAlignment()
    {
        QWidget parent;
        parent.resize(200, 100);
        auto* right = new CTevoFrameLabel(&parent);
        right->setGeometry(0, 0, 200, 40);
        right->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        right->setText(QStringLiteral("1.2345"));
        // No alignment is set here, so this also pins the default: a new label centres its text.
        auto* centred = new CTevoFrameLabel(&parent);
        centred->setGeometry(0, 50, 200, 40);
        centred->setText(QStringLiteral("1.2345"));
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        const QPair<int, int> r = inkColumns(right->grab().toImage(), 0, 40);
        // Column 199 is the last, so at most four blank columns are allowed right of the text.
        QVERIFY2(r.second >= 195, qPrintable(QString::number(r.second)));
        const QPair<int, int> c = inkColumns(centred->grab().toImage(), 0, 40);
        QVERIFY(qAbs(c.first - (199 - c.second)) <= 4);
        // The same label is emptied after having shown a price, so the -1 also proves that the old
        // text is gone from the picture.
        centred->setText(QString());
        QCOMPARE(inkColumns(centred->grab().toImage(), 0, 40).first, -1);
    }

    // ---- the key catcher ------------------------------------------------------

    void keyCatcherPostsAndLetsTheKeyThrough()
    {
        CKeyReceiver receiver;
        // The receiver is both the catcher's parent and the target of its events; the watched
        // field is a third object that knows nothing of either.
        auto* catcher = new CKeyCatcher(&receiver);
        QCOMPARE(catcher->parent(), &receiver);
        catcher->addControlKey(Qt::Key_Delete);
        catcher->addControlKey(Qt::Key_Return);
        catcher->addControlKey(Qt::Key_Enter);
        QLineEdit watched;
        watched.installEventFilter(catcher);
        watched.setText(QStringLiteral("ab"));
        watched.setCursorPosition(0);
        // A click is a press and a release, yet Delete is expected once in the list: the release
        // adds no entry.
        QTest::keyClick(&watched, Qt::Key_Delete);
        // A was not registered, so it reaches the field and is missing from the receiver's list.
        QTest::keyClick(&watched, Qt::Key_A);
        // Two presses without a release between them, as when a key is held down: each gives an
        // entry of its own.
        QTest::keyPress(&watched, Qt::Key_Return);
        QTest::keyPress(&watched, Qt::Key_Return);
        QCOMPARE(watched.text(), QStringLiteral("ab")); // Delete removed "a", then "a" typed
        QCOMPARE(receiver.keys, QList<int>()); // posted, not yet delivered
        // Letting events run delivers what was posted, in the order of the key presses.
        QTRY_COMPARE(receiver.keys, (QList<int>{Qt::Key_Delete, Qt::Key_Return, Qt::Key_Return}));
        // Deleting a QObject takes it off its parent's list of children and out of the filters of
        // the watched field, so the receiver does not delete it a second time.
        delete catcher;
    }

    // ---- the amount box -------------------------------------------------------

    // An amount is read only as the locale writes a whole number: group
    // separators between groups of three from the right, or none at all.
    void amountReading_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("read");
        QTest::addColumn<int>("amount");
        // The C locale groups with a comma and has a decimal point, so it serves for the English
        // rows.
        const QLocale c = QLocale::c();
        const QLocale german(QLocale::German, QLocale::Germany);
        const QLocale french(QLocale::French, QLocale::France);
        QTest::newRow("plain") << c << "15000" << true << 15000;
        QTest::newRow("grouped") << c << "1,500,000" << true << 1500000;
        QTest::newRow("blanks around") << c << " 15,000 " << true << 15000;
        // Reading this leniently would turn 5,000.00 with its point lost into 500000, a hundred
        // times the amount. The group of five digits gives it away.
        QTest::newRow("decimals dropped") << c << "5,00000" << false << 0;
        QTest::newRow("group too long") << c << "1,0000" << false << 0;
        QTest::newRow("first group too long") << c << "1000,000" << false << 0;
        QTest::newRow("group too short") << c << "10,00" << false << 0;
        QTest::newRow("separator at the end") << c << "10," << false << 0;
        // A separator needs one to three digits before it, so three digits alone after it do not
        // make a group.
        QTest::newRow("separator first") << c << ",000" << false << 0;
        QTest::newRow("decimal point") << c << "5000.00" << false << 0;
        QTest::newRow("exponent") << c << "1e3" << false << 0;
        QTest::newRow("sign") << c << "-5000" << false << 0;
        // Eleven digits are refused outright, unlike the ten digits of the last row, which are
        // read and cut to the largest int.
        QTest::newRow("too large") << c << "99,999,999,999" << false << 0;
        QTest::newRow("German grouped") << german << "10.000" << true << 10000;
        // The same text is ten thousand in English. In German the comma starts decimals, which a
        // whole amount does not have, so it is refused rather than cut to 10.
        QTest::newRow("German decimal comma") << german << "10,000" << false << 0;
        QTest::newRow("French blank") << french << "10 000" << true << 10000;
        // The separator is asked of the locale because it depends on Qt's locale data and is not
        // the plain blank of the row above. The outer QString gives the cell exactly the column's
        // type, which QTest insists on.
        QTest::newRow("French own separator") << french << QString(QStringLiteral("10") + french.groupSeparator() +
                                                                   QStringLiteral("000"))
                                              << true << 10000;
        // A blank groups in every locale; a plain apostrophe where the
        // locale groups with the typographic one.
        QTest::newRow("blank in English") << c << "10 000" << true << 10000;
        QTest::newRow("blank, group too long") << c << "10 0000" << false << 0;
        const QLocale swiss(QLocale::German, QLocale::Switzerland);
        QTest::newRow("Swiss apostrophe") << swiss << "1'000'000" << true << 1000000;
        QTest::newRow("Swiss own separator")
            << swiss << QString(QStringLiteral("10") + swiss.groupSeparator() + QStringLiteral("000")) << true << 10000;
        QTest::newRow("apostrophe in English") << c << "1'000" << false << 0;
        // Past an int is above every box's range: the largest int.
        QTest::newRow("above an int") << c << "9,999,999,999" << true << std::numeric_limits<int>::max();
    }
    void amountReading()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, text);
        QFETCH(bool, read);
        QFETCH(int, amount);
        // Starts as the opposite of what is expected, so a readAmount that never wrote its result
        // flag would fail in either case.
        bool ok = !read;
        QCOMPARE(CQspinbox::readAmount(text, locale, &ok), amount);
        QCOMPARE(ok, read);
    }

    void typingReportsRoundedValues()
    {
        CQspinbox box;
        box.setRange(1000, 100000);
        box.setSingleStep(1000);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // Made after the range and the step are set, so the list starts with the first typed
        // digit.
        QSignalSpy spy(&box, &CQspinbox::changeSpinText);
        box.setFocus();
        QLineEdit* edit = box.findChild<QLineEdit*>();
        QVERIFY(edit);
        // With everything selected, the first key replaces the shown value instead of adding to
        // it.
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("12345"));
        QList<int> emitted;
        for (const QList<QVariant>& args : spy)
            emitted << args.at(0).toInt();
        // Each key reports the text so far, rounded down to the step of 1000: 1, 12 and 123 give
        // 0, 1234 gives 1000 and 12345 gives 12000. The zeros are below the minimum: while typing
        // goes on, a value is not yet raised to the range.
        QCOMPARE(emitted, (QList<int>{0, 0, 0, 1000, 12000}));
        QVERIFY(box.isEdited());
        // The program's value waits while the user types.
        box.setData(5000);
        QCOMPARE(edit->text(), QStringLiteral("12345"));
        spy.clear();
        // Return ends the editing: the text is rounded to 12000 and the edited mark goes. The 5000
        // set meanwhile does not come back in its place.
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(box.value(), 12000);
        QVERIFY(!spy.isEmpty());
        QCOMPARE(spy.last().at(0).toInt(), 12000);
        QVERIFY(!box.isEdited());
        // The same call that was held off before now takes effect, because nothing is being
        // edited.
        box.setData(5000);
        QCOMPARE(box.value(), 5000);
    }

    // What the trader is told when he leaves the box names what he typed
    // and what the box keeps: decimals dropped from a refused separator on,
    // never read as more whole digits; text that cannot be read is not said
    // to read 0; and Enter keeps what Tab keeps.
    void leavingTellsWhatWasTypedAndWhatIsKept_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("byEnter");
        QTest::addColumn<int>("kept");
        QTest::addColumn<QString>("told");
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        const QLocale german(QLocale::German, QLocale::Germany);
        // Each of these rows is run twice, once left by Tab and once by Enter, with the same
        // outcome expected.
        for (const bool byEnter : {false, true}) {
            const char* how = byEnter ? ", Enter" : ", Tab";
            // The point is refused after the digit 5, and from there on nothing is taken, so the
            // box holds 5. That is below 1,000 and is raised, which gives the notice its second
            // sentence. Reading on would have made it 500,000.
            QTest::addRow("5.000,00 en_US%s", how)
                << english << "5.000,00" << byEnter << 1000
                << "A trade size is a whole number: of \"5.000,00\" as typed, \".000,00\" was not taken: it reads 5. "
                   "The trade size 5 is below the smallest allowed, 1,000: it was set to 1,000.";
            QTest::addRow("5,000.00 de_DE%s", how)
                << german << "5,000.00" << byEnter << 1000
                << "A trade size is a whole number: of \"5,000.00\" as typed, \",000.00\" was not taken: it reads 5. "
                   "The trade size 5 is below the smallest allowed, 1.000: it was set to 1.000.";
            // The point groups in German, so 25.000 is read before the comma is refused. It is in
            // range and a multiple of the step, so nothing is said about a changed value.
            QTest::addRow("25.000,50 de_DE%s", how) << german << "25.000,50" << byEnter << 25000
                                                    << "A trade size is a whole number: of \"25.000,50\" as typed, "
                                                       "\",50\" was not taken: it reads 25.000.";
            // No key was refused here, so the notice has just the sentence about the range.
            QTest::addRow("99999999%s", how) << english << "99999999" << byEnter << 50000000
                                             << "The trade size 99,999,999 is above the largest allowed, 50,000,000: "
                                                "it was set to 50,000,000.";
        }
        // The minus comes before any digit, so it alone is refused and typing goes on. What is
        // left, 1,5, has a group of one digit and no reading, so the box falls back to the minimum
        // of 1000.
        QTest::newRow("-1,5: unreadable, a key refused before any digit")
            << english << "-1,5" << false << 1000
            << "A trade size is a whole number, and \"-\" could not be taken. The trade size \"1,5\" cannot be read as "
               "a whole number: it was set to 1,000.";
        QTest::newRow("1,5e: unreadable, a key refused after digits")
            << english << "1,5e" << false << 1000
            << "A trade size is a whole number: of \"1,5e\" as typed, \"e\" was not taken. The trade size \"1,5\" "
               "cannot be read as a whole number: it was set to 1,000.";
        // An exponent's digits are no more whole digits: "15e3" never reads
        // 153.
        QTest::newRow("15e3")
            << english << "15e3" << false << 1000
            << "A trade size is a whole number: of \"15e3\" as typed, \"e3\" was not taken: it "
               "reads 15. The trade size 15 is below the smallest allowed, 1,000: it was set to 1,000.";
        // An empty notice means no changeToTell at all, as the test derives its expected count
        // from it.
        QTest::newRow("5 000: a blank groups") << english << "5 000" << false << 5000 << "";
        // Above what an int holds is above the largest allowed, never
        // unreadable (and never the smallest).
        QTest::newRow("9999999999") << english << "9999999999" << false << 50000000
                                    << "The trade size 9,999,999,999 is above the largest allowed, 50,000,000: it was "
                                       "set to 50,000,000.";
        // The box takes ten digits, so the eleventh is refused and named. The ten that remain are
        // still above the range, which adds the second sentence.
        QTest::newRow("99999999999") << english << "99999999999" << true << 50000000
                                     << "A trade size is a whole number: of \"99999999999\" as typed, \"9\" was not "
                                        "taken: it reads 9,999,999,999. The trade size 9,999,999,999 is above the "
                                        "largest allowed, 50,000,000: it was set to 50,000,000.";
        const QLocale swiss(QLocale::German, QLocale::Switzerland);
        QTest::newRow("1'000'000 de_CH") << swiss << "1'000'000" << false << 1000000 << "";
        // In Swiss German the comma is no group separator, so 10 remains. The typed text is quoted
        // as it was, while the box's own numbers carry the locale's typographic apostrophe.
        QTest::newRow("10,000 de_CH") << swiss << "10,000" << false << 1000
                                      << "A trade size is a whole number: of \"10,000\" as typed, \",000\" was not "
                                         "taken: it reads 10. The trade size 10 is below the smallest allowed, "
                                         "1’000: it was set to 1’000.";
        QTest::newRow("1,5.3: unreadable, decimals dropped")
            << english << "1,5.3" << true << 1000
            << "A trade size is a whole number: of \"1,5.3\" as typed, \".3\" was not taken. The trade size \"1,5\" "
               "cannot be read as a whole number: it was set to 1,000.";
    }
    void leavingTellsWhatWasTypedAndWhatIsKept()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, typed);
        QFETCH(bool, byEnter);
        QFETCH(int, kept);
        QFETCH(QString, told);
        QWidget window;
        auto* box = new CQspinbox(&window);
        // Gives Tab somewhere to go: without a second field, the focus would have nowhere else to
        // settle.
        auto* next = new QLineEdit(&window);
        next->move(0, 40);
        // Set before the range and the value, so everything the box writes from then on follows
        // this locale.
        box->setLocale(locale);
        box->setRange(1000, 50000000);
        box->setSingleStep(1000);
        // No row expects 100000 to be kept, so a box that ignored the typing cannot pass by
        // chance.
        box->setData(100000);
        window.show();
        window.activateWindow();
        // Focus is given only within an active window, so this wait must come before setFocus.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        box->selectAll();
        QTest::keyClicks(box, typed);
        // Made after the typing, so it counts what leaving the box sends and nothing from the keys
        // themselves.
        QSignalSpy toTell(box, &CQspinbox::changeToTell);
        QTest::keyClick(box, byEnter ? Qt::Key_Return : Qt::Key_Tab);
        // Return settles the amount but stays in the box; Tab moves on to the next field.
        QCOMPARE(box->hasFocus(), byEnter);
        // One signal, even where the notice joins a refused key and a changed value.
        QCOMPARE(toTell.count(), told.isEmpty() ? 0 : 1);
        QCOMPARE(box->value(), kept);
        // Taking the notice also clears it, which the line below relies on.
        QCOMPARE(box->takeUntoldChange(), told);
        QVERIFY(!box->hasUntoldChange());
    }

    // The box emptied, then an amount pasted from its own menu: it goes
    // into the text as the trader left it. Opening the menu is not leaving
    // the box: nothing is settled under it (the least amount, told, with
    // the paste put in after it), and nothing is told.
    void menuPasteIntoTheEmptiedBox()
    {
        QWidget window;
        auto* box = new CQspinbox(&window);
        box->setRange(1000, 50000000);
        box->setSingleStep(1000);
        box->setData(100000);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        // The starting point of the case: the box is empty, and must not have put a value back by
        // itself.
        QCOMPARE(box->cleanText(), QString());
        QSignalSpy toTell(box, &CQspinbox::changeToTell);
        QApplication::clipboard()->setText(QStringLiteral("20,000"));
        bool answered = false;
        // The answer is prepared before the menu opens, and answered turning true is the sign to
        // go on. Events must run for that, hence the QTRY below.
        fxtest::answerTheFieldsMenu(this, &answered);
        fxtest::openTheFieldsMenu(box->findChild<QLineEdit*>());
        QTRY_VERIFY(answered);
        QCOMPARE(box->cleanText(), QStringLiteral("20,000"));
        QCOMPARE(toTell.count(), 0);
        // The menu takes the focus while it is open, so the test waits for it to come back before
        // Return is sent.
        QTRY_VERIFY(box->hasFocus());
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(box->value(), 20000);
        // 20,000 is within the range and a multiple of 1000, so settling it changes nothing and
        // there is nothing to tell.
        QCOMPARE(toTell.count(), 0);
        QCOMPARE(box->takeUntoldChange(), QString());
    }

    void typedValueBelowTheMinimumIsRaised()
    {
        CQspinbox box;
        box.setRange(1000, 100000);
        box.setSingleStep(1000);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QLineEdit* edit = box.findChild<QLineEdit*>();
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("500"));
        QSignalSpy spy(&box, &CQspinbox::changeSpinText);
        // Rounding 500 down to the step gives 0, which the range then raises to 1000. Both the
        // value and the last signal must carry the raised figure, not the 0 reported during
        // typing.
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(box.value(), 1000);
        QCOMPARE(spy.last().at(0).toInt(), 1000);
    }

    // 1750 and 99999 are rounded down to the step, 500 is raised to the minimum and 250000 is cut
    // to the maximum.
    void programValues_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("shown");
        QTest::newRow("1750") << 1750 << 1000;
        QTest::newRow("500") << 500 << 1000;
        QTest::newRow("250000") << 250000 << 100000;
        QTest::newRow("99999") << 99999 << 99000;
    }
    void programValues()
    {
        QFETCH(int, value);
        QFETCH(int, shown);
        CQspinbox box;
        box.setRange(1000, 100000);
        box.setSingleStep(1000);
        QSignalSpy spy(&box, &CQspinbox::changeSpinText);
        box.setData(value);
        QCOMPARE(box.value(), shown);
        // A value set by the program sends no changeSpinText, unlike typing and the arrows, so a
        // listener that calls setData is not called back for it.
        QCOMPARE(spy.count(), 0);
    }

    void validity_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("valid");
        QTest::newRow("0") << 0 << false;
        QTest::newRow("1500") << 1500 << false;
        QTest::newRow("2000") << 2000 << true;
    }
    void validity()
    {
        QFETCH(int, value);
        QFETCH(bool, valid);
        CQspinbox box;
        // The range begins at 0 here, so 0 is within it and is still expected to be invalid: an
        // amount of nothing is no trade size.
        box.setRange(0, 100000);
        box.setSingleStep(1000);
        box.show();
        QLineEdit* edit = box.findChild<QLineEdit*>();
        edit->selectAll();
        QTest::keyClicks(edit, QString::number(value));
        // Asked before Return, while the typed text stands. 1500 counts as invalid although it
        // would round to 1000, so it is the typed number that is judged.
        QCOMPARE(box.IsValueValid(), valid);
    }

    void arrowsStepAndFinish()
    {
        CQspinbox box;
        box.setRange(1000, 100000);
        box.setSingleStep(1000);
        box.setData(3000);
        QSignalSpy spy(&box, &CQspinbox::changeSpinText);
        // Two steps of 1000 from 3000. An arrow step is complete in itself: the value is reported
        // and the box is not left marked as edited.
        box.stepBy(2);
        QCOMPARE(box.value(), 5000);
        QCOMPARE(spy.last().at(0).toInt(), 5000);
        QVERIFY(!box.isEdited());
    }

    void roundByStep_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("rounded");
        QTest::newRow("1750") << 1750 << 1000 << 1000;
        // Rounding goes towards zero, so -1750 becomes -1000; rounding down would have given
        // -2000.
        QTest::newRow("-1750") << -1750 << 1000 << -1000;
        QTest::newRow("1234 by 100") << 1234 << 100 << 1200;
        QTest::newRow("exact") << 2000 << 1000 << 2000;
    }
    void roundByStep()
    {
        QFETCH(int, value);
        QFETCH(int, step);
        QFETCH(int, rounded);
        QCOMPARE(RoundByStep(value, step), rounded);
    }

    // ---- the limit editor ------------------------------------------------------

    void limitTexts_data()
    {
        QTest::addColumn<bool>("german");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        // 0.125 is held exactly in binary, so it is a true tie between 0.12 and 0.13. Rounding
        // ties to the even digit would show 0.12.
        QTest::newRow("0.125 rounds up") << false << 0.125 << "0.13";
        QTest::newRow("0.125 in German") << true << 0.125 << "0,13";
        // Amounts the program writes carry no group separators, although typed ones may have them.
        QTest::newRow("no group separator") << false << 12345.5 << "12345.50";
        QTest::newRow("no group separator in German") << true << 12345.5 << "12345,50";
    }
    void limitTexts()
    {
        QFETCH(bool, german);
        QFETCH(double, value);
        QFETCH(QString, shown);
        // Done before the widget is made, so it is built under the German locale. init puts the
        // English one back for the next row.
        if (german)
            QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // Declared before the widget, here and in the tests below, so it is destroyed after it:
        // the widget never outlives the owner it calls.
        COwner owner;
        CMyLimitWidget widget(LW_DEAL, PL_PROFIT, &owner, &owner);
        widget.setMinMaxValue(0.1, 100000);
        widget.setLimitValue(value);
        QCOMPARE(widget.limitEdit()->text(), shown);
        QCOMPARE(widget.geometry(), QRect(11, 18, 160, 20));
        QCOMPARE(widget.limitEdit()->geometry(), QRect(1, 1, 92, 18));
        // The two buttons are 10 high each and fill the widget's height of 20 one above the other.
        // They start at column 92, the edit field's last one, so they overlap it by one pixel.
        QCOMPARE(widget.upButton()->geometry(), QRect(92, 0, 15, 10));
        QCOMPARE(widget.downButton()->geometry(), QRect(92, 10, 15, 10));
    }

    void typingIsClamped_data()
    {
        QTest::addColumn<bool>("german");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // 2 and 25 pass; the third digit makes 250, above 100, and the text becomes the maximum
        // with its two decimals.
        QTest::newRow("250 stops at the maximum") << false << "250"
                                                  << "100.00";
        QTest::newRow("a leading 0 becomes the minimum") << false << "0"
                                                         << "0.50";
        // An amount within the bounds is left as typed: it is not filled up to 12.50 under the
        // cursor.
        QTest::newRow("in range stays") << false << "12.5"
                                        << "12.5";
        QTest::newRow("German: 250") << true << "250"
                                     << "100,00";
        QTest::newRow("German: 0") << true << "0"
                                   << "0,50";
        QTest::newRow("German: 12,5 stays") << true << "12,5"
                                            << "12,5";
    }
    void typingIsClamped()
    {
        QFETCH(bool, german);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        if (german)
            QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        COwner owner;
        CMyLimitWidget widget(LW_LIMIT_DIALOG, PL_LOSS, &owner, &owner);
        widget.setMinMaxValue(0.5, 100);
        widget.setLimitValue(5);
        // Setting the value may have asked the owner already; only the checks caused by typing are
        // of interest here.
        owner.checks.clear();
        widget.limitEdit()->selectAll();
        QTest::keyClicks(widget.limitEdit(), typed);
        QCOMPARE(widget.limitEdit()->text(), shown);
        // A typed amount put at a bound is kept to be told.
        QCOMPARE(widget.hasUntold(), shown != typed);
        // The owner re-checked the stop-loss after every change, never adjusting.
        QVERIFY(!owner.checks.isEmpty());
        for (const QString& check : owner.checks)
            QCOMPARE(check, QStringLiteral("2 0"));
    }

    void threeDigitsAreClampedAsSoonAsTyped()
    {
        COwner owner;
        CMyLimitWidget widget(LW_DEAL, PL_PROFIT, &owner, &owner);
        widget.setMinMaxValue(0.5, 100);
        widget.setLimitValue(1);
        widget.limitEdit()->selectAll();
        QTest::keyClicks(widget.limitEdit(), QStringLiteral("25"));
        // Two digits are still within the bounds. This pins down that the correction comes with
        // the third key and not later, on leaving the field.
        QCOMPARE(widget.limitEdit()->text(), QStringLiteral("25"));
        QTest::keyClicks(widget.limitEdit(), QStringLiteral("0"));
        QCOMPARE(widget.limitEdit()->text(), QStringLiteral("100.00"));
    }

    void arrowsStepByOne()
    {
        COwner owner;
        CMyLimitWidget widget(LW_WIZARD, PL_PROFIT, &owner, &owner);
        widget.setMinMaxValue(0.5, 100);
        widget.setLimitValue(99.5);
        QTest::keyClick(widget.limitEdit(), Qt::Key_Up);
        // 99.5 plus 1 is 100.5, cut to 100. The half is lost for good: one step down gives 99.00,
        // not 98.50.
        QCOMPARE(widget.limitEdit()->text(), QStringLiteral("100.00"));
        QTest::keyClick(widget.limitEdit(), Qt::Key_Up);
        QCOMPARE(widget.limitEdit()->text(), QStringLiteral("100.00"));
        QTest::keyClick(widget.limitEdit(), Qt::Key_Down);
        QCOMPARE(widget.limitEdit()->text(), QStringLiteral("99.00"));
        widget.upButton()->click();
        QCOMPARE(widget.limitEdit()->text(), QStringLiteral("100.00"));
        widget.downButton()->click();
        widget.downButton()->click();
        QCOMPARE(widget.limitEdit()->text(), QStringLiteral("98.00"));
    }

    // Text that is no amount yet ("10,00" in English) is the trader's to
    // mend: the arrows never step it from 0 as if it were empty.
    void arrowsLeaveTextThatIsNoAmount()
    {
        COwner owner;
        CMyLimitWidget widget(LW_DEAL, PL_LOSS, &owner, &owner);
        widget.setMinMaxValue(0, 1000);
        widget.setLimitValue(5);
        dealingtest::typeLimit(widget.limitEdit(), QStringLiteral("10,00"));
        QCOMPARE(widget.limitEdit()->text(), QStringLiteral("10,00"));
        double value = 0;
        // readValue must say no here. A caller taking the text for 10 or for 1000 would act on an
        // amount the trader did not mean.
        QVERIFY(!widget.readValue(&value));
        // Stepping from 0 would have replaced the text with 1.00. Both the key and the button have
        // to leave it alone.
        QTest::keyClick(widget.limitEdit(), Qt::Key_Up);
        QCOMPARE(widget.limitEdit()->text(), QStringLiteral("10,00"));
        widget.downButton()->click();
        QCOMPARE(widget.limitEdit()->text(), QStringLiteral("10,00"));
    }

    // Once the field holds digits, a refused key takes with it what is
    // typed on: decimals of the other convention, an exponent's digits, a
    // third decimal never become more of the amount. The notice names what
    // was not taken of the amount as typed, and what the field reads.
    void limitKeysAfterARefusedKeyAreNotTaken_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("told");
        const QLocale c = QLocale::c();
        const QLocale french(QLocale::French, QLocale::France);
        const QLocale swiss(QLocale::German, QLocale::Switzerland);
        // The rule closing each notice names the separators of the locale in force, so there is
        // one wording for each locale in the table.
        const QString english = QStringLiteral(
            "A limit is an amount of money, with \",\" or a blank only between groups of three digits and \".\" before "
            "at most two decimals.");
        const QString inFrench = QStringLiteral(
            "A limit is an amount of money, with a blank only between groups of three digits and \",\" before at most "
            "two decimals.");
        const QString inSwiss = QStringLiteral(
            "A limit is an amount of money, with \"'\" or a blank only between groups of three digits and \".\" before "
            "at most two decimals.");
        QTest::newRow("C 15e3") << c << "15e3"
                                << "15"
                                << "Stop-loss: of \"15e3\" as typed, \"e3\" was not taken. It reads \"15\". " + english;
        // The point is the decimal sign here, so 5.00 is taken. The next 0 would be a third
        // decimal: it is refused, and the comma and zeros after it go the same way.
        QTest::newRow("C 5.000,00")
            << c << "5.000,00"
            << "5.00"
            << "Stop-loss: of \"5.000,00\" as typed, \"0,00\" was not taken. It reads \"5.00\". " + english;
        // The first point is good and stays in the field as "12."; the second is refused and takes
        // the 5 with it.
        QTest::newRow("C 12..5") << c << "12..5"
                                 << "12."
                                 << "Stop-loss: of \"12..5\" as typed, \".5\" was not taken. It reads \"12.\". " +
                english;
        QTest::newRow("fr_FR 12.5") << french << "12.5"
                                    << "12"
                                    << "Stop-loss: of \"12.5\" as typed, \".5\" was not taken. It reads \"12\". " +
                inFrench;
        QTest::newRow("fr_FR 1 000.50")
            << french << "1 000.50"
            << "1 000"
            << "Stop-loss: of \"1 000.50\" as typed, \".50\" was not taken. It reads \"1 000\". " + inFrench;
        QTest::newRow("de_CH 10,00") << swiss << "10,00"
                                     << "10"
                                     << "Stop-loss: of \"10,00\" as typed, \",00\" was not taken. It reads \"10\". " +
                inSwiss;
        // Before any digit a refused key is only itself: the sign of "-5000".
        QTest::newRow("C -5000") << c << "-5000"
                                 << "5000"
                                 << "Stop-loss: \"-\" could not be taken. It reads \"5000\". " + english;
        // Both kinds of refusal in one amount: the minus before any digit is named alone, then e3
        // is named as the part lost from 5e3.
        QTest::newRow("C -5e3") << c << "-5e3"
                                << "5"
                                << "Stop-loss: \"-\" could not be taken. Of \"5e3\" as typed, \"e3\" was not taken. It "
                                   "reads \"5\". " +
                english;
        // Blanks: one after digits may group the next three.
        QTest::newRow("C 5 000") << c << "5 000"
                                 << "5 000"
                                 << "";
        // A blank at the end groups nothing. It does not stay in the text, and it is not worth a
        // notice.
        QTest::newRow("C 5000 and a blank") << c << "5000 "
                                            << "5000"
                                            << "";
        QTest::newRow("de_CH 1'000.50") << swiss << "1'000.50"
                                        << "1'000.50"
                                        << "";
    }
    void limitKeysAfterARefusedKeyAreNotTaken()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, told);
        QLocale::setDefault(locale);
        COwner owner;
        CMyLimitWidget widget(LW_LIMIT_DIALOG, PL_LOSS, &owner, &owner);
        // The bounds are wide enough for every typed amount, so any change in the text comes from
        // refused keys and not from a bound.
        widget.setMinMaxValue(0, 100000000);
        widget.setLimitValue(40);
        dealingtest::typeLimit(widget.limitEdit(), typed);
        QCOMPARE(widget.limitEdit()->text(), shown);
        QCOMPARE(widget.hasUntold(), !told.isEmpty());
        // The notice is modal and would hold up the test, so the runner and its watcher must be in
        // place before tellRefusal is called.
        dealingtest::CNestedModalRunner runner;
        QStringList notices;
        dealingtest::watchFieldNotices(runner, notices);
        // The return value says whether there was anything to tell, which is the same as a notice
        // having been shown.
        QCOMPARE(widget.tellRefusal(nullptr, &owner, QStringLiteral("Stop-loss")), !told.isEmpty());
        if (told.isEmpty())
            return;
        QCOMPARE(notices.size(), 2);
        QCOMPARE(notices[1], told);
        // Telling clears the refusal, so the trader is not told the same thing twice.
        QVERIFY(!widget.hasUntold());
    }

    // The keys not taken end where the trader shows he means what he types
    // next: a cursor key, a click, a deletion or leaving the field. A
    // paste while they run is not taken either; the program's own amount
    // forgets them.
    void limitKeysNotTakenEnd_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("told");
        QTest::newRow("typing on") << ""
                                   << "12"
                                   << "Stop-loss: of \"12.53\" as typed, \".53\" was not taken. It reads \"12\".";
        // After Left the cursor stands between 1 and 2, so the 3 lands there and is taken: 132.
        // The notice still names the .5 lost earlier, with what the field reads now.
        QTest::newRow("Left") << "left"
                              << "132"
                              << "Stop-loss: of \"12.5\" as typed, \".5\" was not taken. It reads \"132\".";
        QTest::newRow("a click") << "click"
                                 << "123"
                                 << "Stop-loss: of \"12.5\" as typed, \".5\" was not taken. It reads \"123\".";
        QTest::newRow("Backspace") << "backspace"
                                   << "13"
                                   << "Stop-loss: of \"12.5\" as typed, \".5\" was not taken. It reads \"13\".";
        // The pasted 300 and the 3 typed after it both join the refused part: .5, then 300, then 3
        // gives .53003.
        QTest::newRow("a paste") << "paste"
                                 << "12"
                                 << "Stop-loss: of \"12.53003\" as typed, \".53003\" was not taken. It reads \"12\".";
        QTest::newRow("the program's amount") << "program"
                                              << "7,00"
                                              << "";
    }
    void limitKeysNotTakenEnd()
    {
        QFETCH(QString, how);
        QFETCH(QString, shown);
        QFETCH(QString, told);
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        COwner owner;
        CMyLimitWidget widget(LW_LIMIT_DIALOG, PL_LOSS, &owner, &owner);
        widget.setMinMaxValue(0, 100000000);
        widget.setLimitValue(40);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        QLineEdit* edit = widget.limitEdit();
        dealingtest::typeLimit(edit, QStringLiteral("12.5"));
        QCOMPARE(edit->text(), QStringLiteral("12"));
        if (how == QLatin1String("left")) {
            QTest::keyClick(edit, Qt::Key_Left);
        } else if (how == QLatin1String("click")) {
            // Four pixels from the right edge is past the short text, so the click leaves the
            // cursor at its end, and the 3 makes 123.
            QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(edit->width() - 4, edit->height() / 2));
        } else if (how == QLatin1String("backspace")) {
            QTest::keyClick(edit, Qt::Key_Backspace);
        } else if (how == QLatin1String("paste")) {
            QApplication::clipboard()->setText(QStringLiteral("300"));
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
            QCOMPARE(edit->text(), QStringLiteral("12"));
        } else if (how == QLatin1String("program")) {
            widget.setLimitValue(7);
        }
        // The program's amount is checked as it was set; a further key would change the text that
        // the row expects.
        if (how != QLatin1String("program"))
            QTest::keyClicks(edit, QStringLiteral("3"));
        QCOMPARE(edit->text(), shown);
        dealingtest::CNestedModalRunner runner;
        QStringList notices;
        dealingtest::watchFieldNotices(runner, notices);
        QCOMPARE(widget.tellRefusal(nullptr, &owner, QStringLiteral("Stop-loss")), !told.isEmpty());
        if (told.isEmpty())
            return;
        QCOMPARE(notices.size(), 2);
        // Only the beginning is compared: the rule about separators follows it and is checked in
        // full by the test above.
        QVERIFY2(notices[1].startsWith(told), qPrintable(notices[1]));
    }

    void leastDistanceComesFromTheOwner()
    {
        COwner owner;
        CMyLimitWidget profit(LW_DEAL, PL_PROFIT, &owner, &owner);
        profit.setMinMaxValue(0, 1000);
        profit.setLimitValue(3);
        // The field's own minimum is 0, so the rise from 3 to 7.50 can come only from the owner.
        // An amount already above it, the 9 below, is left alone.
        profit.checkMinVal();
        QCOMPARE(profit.limitEdit()->text(), QStringLiteral("7.50"));
        profit.setLimitValue(9);
        profit.checkMinVal();
        QCOMPARE(profit.limitEdit()->text(), QStringLiteral("9.00"));
        // Validity goes by the bounds set with setMinMaxValue: 0 is valid although the owner's
        // least distance is 7.5.
        QVERIFY(profit.valueIsValid(QStringLiteral("0")));
        profit.setMinMaxValue(1, 1000);
        QVERIFY(!profit.valueIsValid(QStringLiteral("0.99")));

        // An owner kind outside the table is never asked.
        CMyLimitWidget stray(WidgetType(7), PL_LOSS, &owner, &owner);
        stray.setMinMaxValue(0, 1000);
        owner.checks.clear();
        stray.setLimitValue(1);
        stray.checkMinVal();
        // The 1 stays, although the owner would have answered 2.0 or 7.5 had it been asked.
        QCOMPARE(stray.limitEdit()->text(), QStringLiteral("1.00"));
        QVERIFY(owner.checks.isEmpty());
    }

    void validator_data()
    {
        QTest::addColumn<bool>("german");
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("refused");
        QTest::newRow("1e5") << false << "1e5" << true;
        QTest::newRow("1E+") << false << "1E+" << true;
        // Three digits after the decimal point are one too many for a validator made with two
        // decimals.
        QTest::newRow("1.234") << false << "1.234" << true;
        // In English "," groups thousands: 1,234 is an amount, never 1.23.
        QTest::newRow("1,234") << false << "1,234" << false;
        QTest::newRow("1,2345") << false << "1,2345" << true;
        QTest::newRow("-5") << false << "-5" << true;
        QTest::newRow("1,23.4: a short group before the point") << false << "1,23.4" << true;
        QTest::newRow("1.23") << false << "1.23" << false;
        QTest::newRow("German 1,23") << true << "1,23" << false;
        // The same text as the accepted English row: here the comma starts decimals, and three of
        // them are too many.
        QTest::newRow("German 1,234") << true << "1,234" << true;
        QTest::newRow("German 1e5") << true << "1e5" << true;
    }
    void validator()
    {
        QFETCH(bool, german);
        QFETCH(QString, input);
        QFETCH(bool, refused);
        if (german)
            QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QObject parent;
        MyDoubleValidator validator(0.0, 10000000.0, 2, &parent);
        QCOMPARE(validator.notation(), QDoubleValidator::StandardNotation);
        // validate takes the text and the position by reference and may change them, so it is
        // given local copies rather than the row's own data.
        int pos = input.size();
        QString text = input;
        // Only Invalid counts as refused. Intermediate, text that may still become an amount, is
        // let through like Acceptable.
        QCOMPARE(validator.validate(text, pos) == QValidator::Invalid, refused);
    }
};

// Makes the QApplication that the widgets need and runs the slots. The moc file included below is
// needed because a class with Q_OBJECT is defined in this .cpp and not in a header.
QTEST_MAIN(TestDealWidgets)
#include "tst_dealwidgets.moc"
