// The kit's tool buttons: content-driven widths, the label picture, and the
// press edge between the main part and the drop-down part.
#include "modkit/gui/toolbutton.h"

#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

namespace {
// A new QPixmap holds undefined pixels, so the fill is what makes later colour comparisons
// meaningful.
QPixmap solid(int w, int h, const QColor& colour)
{
    QPixmap picture(w, h);
    picture.fill(colour);
    return picture;
}

// Because QRect::right() is left + width - 1, the span is one less than the width of the bounding
// rectangle. Empty text gives a null rectangle and so a span of -1.
int textSpan(const QWidget& widget, const QString& text)
{
    const QRect bounds = widget.fontMetrics().boundingRect(text);
    return bounds.right() - bounds.left();
}
} // namespace

class TestToolButton : public QObject
{
    Q_OBJECT

private slots:
    void widthFollowsContent_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pictureWidth"); // 0: text-only constructor
        QTest::addColumn<bool>("arrow");
        QTest::addColumn<int>("extra"); // width beyond the text span

        // The margin beyond the text is 8 without an arrow and 22 with one. A picture adds its own
        // width plus a gap of 2, so the last row expects 16 + 2 + 22 = 40.
        QTest::newRow("text") << "Report" << 0 << false << 8;
        QTest::newRow("text with arrow") << "Report" << 0 << true << 22;
        QTest::newRow("picture and text") << "Print" << 16 << false << 16 + 2 + 8;
        QTest::newRow("picture, text and arrow") << "Print" << 16 << true << 16 + 2 + 22;
    }
    void widthFollowsContent()
    {
        QFETCH(QString, text);
        QFETCH(int, pictureWidth);
        QFETCH(bool, arrow);
        QFETCH(int, extra);

        QWidget parent;
        // The button is a child of the stack-allocated parent, which deletes it when the test
        // returns, so no delete is needed here.
        CToolButton* button = pictureWidth ? new CToolButton(solid(pictureWidth, 16, Qt::red), text, &parent, arrow)
                                           : new CToolButton(text, &parent, arrow);
        const int expected = textSpan(*button, text) + extra;
        QCOMPARE(button->GetWidthByContent(), expected);
        // Minimum and maximum must both equal the content width: the constructor fixes the width
        // and does not merely suggest it.
        QCOMPARE(button->width(), expected);
        QCOMPARE(button->minimumWidth(), expected);
        QCOMPARE(button->maximumWidth(), expected);
        QVERIFY(button->autoRaise());
        QVERIFY(button->testAttribute(Qt::WA_MouseTracking));
    }

    void widthFollowsNewText()
    {
        QWidget parent;
        // The button is declared after its parent and is therefore destroyed first. In the reverse
        // order the parent would try to delete an object that lives on the stack.
        CToolButton button("A", &parent);
        button.setTextButton("A much longer label");
        QCOMPARE(button.width(), textSpan(button, "A much longer label") + 8);
        button.setTextButton(QString());
        // Empty text has a span of -1, so the usual margin of 8 leaves 7.
        QCOMPARE(button.width(), 7);
    }

    void resizeNeverNarrowerThanContent_data()
    {
        QTest::addColumn<int>("minimum");
        QTest::newRow("below content") << 3;
        QTest::newRow("above content") << 400;
    }
    void resizeNeverNarrowerThanContent()
    {
        QFETCH(int, minimum);
        QWidget parent;
        CToolButton button("Quotes", &parent, true);
        const int content = button.GetWidthByContent();
        // The requested width is a lower bound: 3 gives way to the content width, while 400
        // replaces it. The height is taken as given.
        button.resizeWidthButton(minimum, 30);
        QCOMPARE(button.width(), qMax(content, minimum));
        QCOMPARE(button.height(), 30);
        QCOMPARE(button.maximumWidth(), qMax(content, minimum));
    }

    void pictureOnlyIsCentred()
    {
        QWidget parent;
        CToolButton button(solid(10, 10, Qt::red), QString(), &parent);
        button.resizeWidthButton(40, 30);
        const QImage image = button.grab().toImage();
        // The picture sits two pixels left of the true centre: x = 15 - 2 = 13 and y = 10. It
        // covers columns 13 to 22, so columns 12 and 23, sampled below, must show something other
        // than red.
        const int x = (40 - 10) / 2 - 2;
        const int y = (30 - 10) / 2;
        QCOMPARE(image.pixelColor(x, y), QColor(Qt::red));
        QCOMPARE(image.pixelColor(x + 9, y + 9), QColor(Qt::red));
        QVERIFY(image.pixelColor(x - 1, y + 5) != QColor(Qt::red));
        QVERIFY(image.pixelColor(x + 10, y + 5) != QColor(Qt::red));
    }

    void arrowIsDrawn()
    {
        QWidget parent;
        CToolButton button("Menu", &parent, true);
        const QImage image = button.grab().toImage();
        const int w = button.width();
        // The arrow is placed from the right edge, so these samples hold for any font. The second
        // point lies three pixels left of and above the first, and the third, two pixels below the
        // first, must already be clear of it.
        QCOMPARE(image.pixelColor(w - 10, 13), QColor(Qt::black));
        QCOMPARE(image.pixelColor(w - 13, 10), QColor(Qt::black));
        QVERIFY(image.pixelColor(w - 10, 15) != QColor(Qt::black));
    }

    void quarneIs22High()
    {
        QWidget parent;
        CToolButtonQuarne button("Print", &parent);
        QCOMPARE(button.height(), 22);
        // The initial height of 22 is only a default, which an explicit resize replaces along with
        // the width.
        button.resizeToolButton(90, 30);
        QCOMPARE(button.size(), QSize(90, 30));
    }

    // Left of the drop-down part the press is reported by pressed(0) and is
    // no click; on it (or on a button without one) it is an ordinary press.
    void dropDownPressEdge_data()
    {
        QTest::addColumn<bool>("dropDown");
        QTest::addColumn<int>("fromRight"); // press at x = w - fromRight
        QTest::addColumn<int>("pressedSignals");
        QTest::addColumn<int>("clicks");

        // With the width at 100 this presses x = 74, and the row for the drop-down part's first
        // pixel presses x = 75. The drop-down part therefore covers the last 25 columns, 75 to 99.
        QTest::newRow("main part, last pixel") << true << 26 << 1 << 0;
        QTest::newRow("main part, left edge") << true << 80 << 1 << 0;
        QTest::newRow("drop-down part, first pixel") << true << 25 << 0 << 1;
        QTest::newRow("drop-down part, last pixel") << true << 1 << 0 << 1;
        QTest::newRow("no drop-down part, left") << false << 80 << 0 << 1;
        QTest::newRow("no drop-down part, right") << false << 10 << 0 << 1;
    }
    void dropDownPressEdge()
    {
        QFETCH(bool, dropDown);
        QFETCH(int, fromRight);
        QFETCH(int, pressedSignals);
        QFETCH(int, clicks);

        QWidget parent;
        CToolButtonQuarne button("Export", &parent, dropDown);
        button.resizeToolButton(100, 22);
        // QAbstractButton has a pressed() signal without arguments, so QOverload is needed to pick
        // the one that carries an int.
        QSignalSpy pressedSpy(&button, QOverload<int>::of(&CToolButtonQuarne::pressed));
        QSignalSpy clickedSpy(&button, &QAbstractButton::clicked);
        const QPoint at(100 - fromRight, 10);
        QTest::mousePress(&button, Qt::LeftButton, Qt::NoModifier, at);
        // This must be checked before the release, since both kinds of press end with the pressed
        // state false.
        if (pressedSignals) {
            QVERIFY(!button.isPressedState());
            QCOMPARE(pressedSpy.at(0).at(0).toInt(), 0);
        } else {
            QVERIFY(button.isPressedState());
        }
        // The release uses the same point because a button reports a click only when the mouse is
        // let go inside it.
        QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(pressedSpy.count(), pressedSignals);
        QCOMPARE(clickedSpy.count(), clicks);
        QVERIFY(!button.isPressedState());
    }

    void leavingClearsBothFlags()
    {
        QWidget parent;
        CToolButtonQuarne button("Save", &parent, true);
        button.resizeToolButton(100, 22);
        // Sending the event directly runs the handler before sendEvent returns, with no need for a
        // visible window or a real pointer. The event stays owned by the caller, so it may live on
        // the stack.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(&button, &enter);
        QVERIFY(button.isHovered());
        // x = 90 lies in the drop-down part; a press on the main part would leave the pressed
        // state false, and there would be no flag to clear.
        QTest::mousePress(&button, Qt::LeftButton, Qt::NoModifier, QPoint(90, 10));
        QVERIFY(button.isPressedState());
        const QImage hovered = button.grab().toImage();
        QVERIFY(hovered.pixelColor(50, 2) != QColor(243, 243, 247));

        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&button, &leave);
        QVERIFY(!button.isHovered());
        QVERIFY(!button.isPressedState());
        const QImage plain = button.grab().toImage();
        // The same pixel is sampled before and after leaving, so the change of colour shows that
        // the highlight is really repainted away and not just that the flags were reset.
        QCOMPARE(plain.pixelColor(50, 2), QColor(243, 243, 247));
        // The small drop-down arrow shows on the plain background.
        QCOMPARE(plain.pixelColor(100 - 16 + 3, 18), QColor(Qt::black));
    }
};

QTEST_MAIN(TestToolButton)
#include "tst_kit_toolbutton.moc"
