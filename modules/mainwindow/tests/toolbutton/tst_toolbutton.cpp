// The picture tool button: where a press counts as the drop-down part, its
// size hint, and what it paints at rest and under the mouse.
#include "modules/mainwindow/mainwindowmodule.h"
#include "modules/mainwindow/toolbuttonquarne.h"

#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

// Drives the tool button as a user would, with real press, release, enter and leave events, and
// checks the signals it emits and the pixels it paints. Each test builds its own button, so no
// state passes from one to the next. The painting tests grab the widget and compare it with the
// pictures in the resources or with positions worked out from the size and font. Fixed sizes
// matter throughout, because the expected coordinates are derived from them.
FX_DECLARE_MODULE(CMainWindowModule)

using mw::CToolButtonQuarne;

namespace {
QImage expectedBackground(const QSize& size, const char* picture)
{
    // The same format that restingBackground() converts its grab to, since images of different
    // formats do not compare equal.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, so without this fill the transparent parts of the
    // picture would leave random pixels in the expected image.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.drawPixmap(QRect(QPoint(0, 0), size), QPixmap(picture));
    return image;
}

QPixmap redSquare()
{
    QPixmap picture(10, 10);
    picture.fill(Qt::red);
    return picture;
}
} // namespace

class TestToolButton : public QObject
{
    Q_OBJECT

private slots:
    void press_data();
    void press();
    void sizeHint();
    void restingBackground();
    void iconPlacement_data();
    void iconPlacement();
    void hoveredFrame();
};

void TestToolButton::press_data()
{
    QTest::addColumn<bool>("dropDown");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("mouseButton");
    QTest::addColumn<int>("dropDownPresses");
    QTest::addColumn<int>("clicks");

    // The button is 100 wide in press(), so the boundary lies 25 pixels from its right edge: 74 is
    // the last column before it and 75 the first one after. The plain button uses 74 too, to show
    // that without the drop-down flag the same spot gives an ordinary click.
    QTest::newRow("plain button") << false << 74 << int(Qt::LeftButton) << 0 << 1;
    QTest::newRow("left of the drop-down part") << true << 74 << int(Qt::LeftButton) << 1 << 0;
    QTest::newRow("on the drop-down part") << true << 75 << int(Qt::LeftButton) << 0 << 1;
    QTest::newRow("right button") << true << 10 << int(Qt::RightButton) << 0 << 0;
}

void TestToolButton::press()
{
    QFETCH(bool, dropDown);
    QFETCH(int, x);
    QFETCH(int, mouseButton);
    QFETCH(int, dropDownPresses);
    QFETCH(int, clicks);

    CToolButtonQuarne button("Deal", nullptr, dropDown);
    button.setFixedSize(100, 51);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    // The overload has to be named, because QAbstractButton has a pressed() of its own without an
    // argument.
    QSignalSpy dropped(&button, qOverload<int>(&CToolButtonQuarne::pressed));
    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    const QPoint at(x, 20);
    QTest::mousePress(&button, Qt::MouseButton(mouseButton), {}, at);
    QTest::mouseRelease(&button, Qt::MouseButton(mouseButton), {}, at);
    QCOMPARE(dropped.count(), dropDownPresses);
    // The argument can be read only when a signal was recorded; on an empty spy the index would be
    // out of range.
    if (dropDownPresses)
        QCOMPARE(dropped.at(0).at(0).toInt(), 0);
    QCOMPARE(clicked.count(), clicks);
    QVERIFY(!button.isPressedDown());
}

void TestToolButton::sizeHint()
{
    CToolButtonQuarne button(redSquare(), "Deal", nullptr, false);
    // Until resizeToolButton() is called the hint is an invalid size.
    QCOMPARE(button.sizeHint(), QSize(-1, -1));
    QCOMPARE(button.height(), 22);
    button.resizeToolButton(80, 51);
    QCOMPARE(button.sizeHint(), QSize(80, 51));
    button.setTextButton("Other");
    QCOMPARE(button.text(), QString("Other"));
}

void TestToolButton::restingBackground()
{
    // A text-only button with no caption paints the background picture only.
    CToolButtonQuarne button(QString(), nullptr, false);
    button.setFixedSize(90, 51);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    const QImage shot = button.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(shot, expectedBackground(QSize(90, 51), ":/qgm_btn_back.png"));
}

void TestToolButton::iconPlacement_data()
{
    QTest::addColumn<QString>("caption");
    QTest::newRow("icon alone") << QString();
    QTest::newRow("icon and caption") << QString("Limits");
}

void TestToolButton::iconPlacement()
{
    QFETCH(QString, caption);
    QWidget parent;
    CToolButtonQuarne button(redSquare(), caption, &parent, false);
    button.setFixedSize(120, 51);
    parent.resize(120, 51);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    const QImage shot = button.grab().toImage();
    // The caption is expected one point smaller than the button's font, so its width is measured
    // with that font.
    QFont smaller = button.font();
    smaller.setPointSize(smaller.pointSize() - 1);
    const int captionWidth = caption.isEmpty() ? 0 : QFontMetrics(smaller).horizontalAdvance(caption);
    // Picture and caption are centred together. For the icon alone x is (120 - 0 - 10) / 2 = 55
    // and y is 41 / 2 = 20, rounded down, so the red square covers columns 55 to 64 and rows 20 to
    // 29. The checks below take its two opposite corners and the pixels just outside them.
    const int x = (120 - captionWidth - 10) / 2;
    const int y = (51 - 10) / 2;
    QCOMPARE(shot.pixelColor(x, y), QColor(Qt::red));
    QCOMPARE(shot.pixelColor(x + 9, y + 9), QColor(Qt::red));
    QVERIFY(shot.pixelColor(x - 1, y) != QColor(Qt::red));
    QVERIFY(shot.pixelColor(x + 10, y + 9) != QColor(Qt::red));
    if (!caption.isEmpty()) {
        // The caption starts 4 pixels right of the picture, in the parent's text colour.
        bool text = false;
        // The 14 is the picture's 10 pixels plus the gap. One pixel in the exact text colour is
        // enough, as smoothed glyph edges are blended with the background.
        for (int cx = x + 14; cx < x + 14 + captionWidth && !text; ++cx)
            for (int cy = 10; cy < 45 && !text; ++cy)
                text = shot.pixelColor(cx, cy) == parent.palette().color(QPalette::WindowText);
        QVERIFY(text);
    }
}

void TestToolButton::hoveredFrame()
{
    CToolButtonQuarne button(QString(), nullptr, true);
    button.setFixedSize(100, 51);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QEvent enter(QEvent::Enter);
    // sendEvent() delivers at once, so the hover state can be checked on the next line without a
    // real mouse pointer.
    QApplication::sendEvent(&button, &enter);
    QVERIFY(button.hovered());
    const QImage shot = button.grab().toImage();
    const QImage left(":/qn_btn_left_part.png");
    QCOMPARE(shot.pixelColor(0, 25), left.pixelColor(0, 25));
    const QImage drop(":/qn_btn_dropdown_button.png");
    // The drop-down picture starts at column 75, so column 87 of the button must match its column
    // 12.
    QCOMPARE(shot.pixelColor(100 - 25 + 12, 22), drop.pixelColor(12, 22));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    QVERIFY(!button.hovered());
}

QTEST_MAIN(TestToolButton)
#include "tst_toolbutton.moc"
