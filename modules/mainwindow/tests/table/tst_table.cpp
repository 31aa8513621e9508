// The framed selection: selected cells keep their colours and get a black
// frame of the given width inside the cell; the standard look stays when
// asked for.
#include "modules/mainwindow/shared/fxtablewidget.h"

#include <QtTest>

namespace {

bool isBlack(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y) == QColor(Qt::black);
}

// How many pixels from the left edge inwards, along the middle row, are black.
int blackFromLeft(const QImage& image, const QRect& cell)
{
    int n = 0;
    while (n < cell.width() && isBlack(image, cell.left() + n, cell.center().y()))
        ++n;
    return n;
}

int blackFromRight(const QImage& image, const QRect& cell)
{
    int n = 0;
    while (n < cell.width() && isBlack(image, cell.right() - n, cell.center().y()))
        ++n;
    return n;
}

int blackFromTop(const QImage& image, const QRect& cell)
{
    int n = 0;
    while (n < cell.height() && isBlack(image, cell.center().x(), cell.top() + n))
        ++n;
    return n;
}

int blackFromBottom(const QImage& image, const QRect& cell)
{
    int n = 0;
    while (n < cell.height() && isBlack(image, cell.center().x(), cell.bottom() - n))
        ++n;
    return n;
}

} // namespace

class TestTable : public QObject
{
    Q_OBJECT

private slots:
    void selection_data();
    void selection();
    void ownsDelegate();
};

void TestTable::selection_data()
{
    QTest::addColumn<bool>("standard");
    QTest::addColumn<int>("frameWidth");
    QTest::addColumn<int>("leftTop"); // black pixels in from the left and top edge
    QTest::addColumn<int>("rightBottom"); // and from the right and bottom edge

    QTest::newRow("standard look") << true << 2 << 0 << 0;
    QTest::newRow("no frame") << false << 0 << 0 << 0;
    // A one-pixel pen on the cell's own outline: its right and bottom line
    // fall on the next cell's first pixels.
    QTest::newRow("one pixel") << false << 1 << 1 << 0;
    QTest::newRow("two pixels") << false << 2 << 2 << 2;
    QTest::newRow("four pixels") << false << 4 << 4 << 4;
}

void TestTable::selection()
{
    QFETCH(bool, standard);
    QFETCH(int, frameWidth);
    QFETCH(int, leftTop);
    QFETCH(int, rightBottom);

    CFxTableWidget table(3, 3, nullptr, standard, frameWidth);
    table.setShowGrid(false);
    table.setFocusPolicy(Qt::NoFocus);
    table.resize(400, 300);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            table.setItem(row, column, new QTableWidgetItem);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));

    const QModelIndex selected = table.model()->index(1, 1);
    table.selectionModel()->select(selected, QItemSelectionModel::Select);
    const QImage image = table.viewport()->grab().toImage();
    const QRect cell = table.visualRect(selected);
    const QRect plainCell = table.visualRect(table.model()->index(1, 0));

    QCOMPARE(blackFromLeft(image, cell), leftTop);
    QCOMPARE(blackFromTop(image, cell), leftTop);
    QCOMPARE(blackFromRight(image, cell), rightBottom);
    QCOMPARE(blackFromBottom(image, cell), rightBottom);
    QCOMPARE(blackFromLeft(image, plainCell), 0);
    QCOMPARE(blackFromTop(image, plainCell), 0);

    const QRgb inside = image.pixel(cell.center());
    const QRgb plainInside = image.pixel(plainCell.center());
    if (standard) {
        QVERIFY(inside != plainInside);
        QVERIFY(!dynamic_cast<SelectedTableItemDelegate*>(table.itemDelegate()));
    } else {
        QCOMPARE(inside, plainInside);
        auto* delegate = dynamic_cast<SelectedTableItemDelegate*>(table.itemDelegate());
        QVERIFY(delegate);
        QCOMPARE(delegate->frameWidth(), frameWidth);
    }
    if (!standard && frameWidth == 0) {
        const QRect inner(0, 0, cell.width(), cell.height());
        QCOMPARE(image.copy(cell.translated(0, 0)), image.copy(plainCell).copy(inner));
    }
}

void TestTable::ownsDelegate()
{
    auto* table = new CFxTableWidget(nullptr, false, 2);
    QPointer<QAbstractItemDelegate> delegate = table->itemDelegate();
    QVERIFY(delegate);
    QCOMPARE(delegate->parent(), table);
    delete table;
    QVERIFY(delegate.isNull());
}

QTEST_MAIN(TestTable)
#include "tst_table.moc"
