// The application style and the built-in skin: the fixed metrics and sizes,
// the message-box pictures, and the skin's colours where widgets painted
// with the style show them.
#include "modules/mainwindow/mainwindowmodule.h"
#include "modules/mainwindow/skinterminaldata.h"
#include "modules/mainwindow/vormistyle.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

#include <memory>

// Checks the application style and the built-in skin against fixed numbers, resource pictures and
// Qt's Windows style. Sizes, hints and icons are asked of the style directly, while colours are
// read from pixels of widgets that were shown and grabbed. Each test gets a new style, which its
// widgets use without owning it. The skin tests need no style and create their own skin object.
// Pixel positions are taken as widget positions, which holds for a device pixel ratio of 1.
FX_DECLARE_MODULE(CMainWindowModule)

using mw::CSkinTerminalData;

class TestStyle : public QObject
{
    Q_OBJECT

    std::unique_ptr<CVormiStyle> m_style;

    // A style set on a widget does not reach its existing children, so each child gets it too.
    // Call this after the children are added, since later ones are missed.
    template <class W> void styled(W& widget)
    {
        widget.setStyle(m_style.get());
        for (QWidget* child : widget.template findChildren<QWidget*>())
            child->setStyle(m_style.get());
    }

private slots:
    // setStyle does not take ownership, so the style must outlive the widgets using it. It does
    // here because the widgets are locals of the test and are gone before cleanup runs.
    void init() { m_style.reset(new CVormiStyle()); }
    void cleanup() { m_style.reset(); }

    void metrics_data();
    void metrics();
    void menuSizes_data();
    void menuSizes();
    void hintsAndPictures();
    void titleButtonIcons_data();
    void titleButtonIcons();
    void menuColours();
    void headerAndFrames();
    void tabs_data();
    void tabs();
    void scrollBarParts();

    void skinPictures_data();
    void skinPictures();
    void skinColours();
};

// The marker for "same as Windows" is -1 because 0 is a real expected value here, as for the tool
// bar's frame width. Those rows are compared with a live Windows style, so no number that depends
// on the screen is written down.
void TestStyle::metrics_data()
{
    QTest::addColumn<int>("metric");
    QTest::addColumn<int>("value"); // -1: the Windows style's own value

    const QList<QPair<QStyle::PixelMetric, int>> table = {
        {QStyle::PM_ButtonDefaultIndicator, 1},
        {QStyle::PM_DefaultFrameWidth, 1},
        {QStyle::PM_TabBarBaseOverlap, 1},
        {QStyle::PM_MenuHMargin, 1},
        {QStyle::PM_MenuVMargin, 1},
        {QStyle::PM_ScrollBarExtent, 13},
        {QStyle::PM_ScrollBarSliderMin, 20},
        {QStyle::PM_SmallIconSize, 20},
        {QStyle::PM_SliderLength, 9},
        {QStyle::PM_TabBarTabOverlap, 0},
        {QStyle::PM_TabBarBaseHeight, 0},
        {QStyle::PM_ToolBarFrameWidth, 0},
        {QStyle::PM_ToolBarItemSpacing, 0},
        {QStyle::PM_ToolBarItemMargin, 0},
        {QStyle::PM_TabBarTabVSpace, 3},
        {QStyle::PM_SplitterWidth, 6},
        {QStyle::PM_ToolBarSeparatorExtent, 6},
        {QStyle::PM_ToolBarHandleExtent, 10},
        {QStyle::PM_ToolBarExtensionExtent, -1},
        {QStyle::PM_MenuButtonIndicator, -1},
    };
    // The metric's number names the row. Each metric must therefore stand in the table once, or
    // two rows share a name.
    for (const auto& row : table)
        QTest::addRow("%d", int(row.first)) << int(row.first) << row.second;
}

// Each metric is asked for twice, once without option and widget and once with both, because a
// style may answer differently when it has a widget to look at.
void TestStyle::metrics()
{
    QFETCH(int, metric);
    QFETCH(int, value);
    const auto which = QStyle::PixelMetric(metric);
    std::unique_ptr<QStyle> windows(QStyleFactory::create("Windows"));
    const int expected = value == -1 ? windows->pixelMetric(which) : value;
    QCOMPARE(m_style->pixelMetric(which), expected);
    QLineEdit any;
    QStyleOption option;
    option.initFrom(&any);
    QCOMPARE(m_style->pixelMetric(which, &option, &any),
             value == -1 ? windows->pixelMetric(which, &option, &any) : value);
}

// Expected sizes come in two kinds: a width of 0 or more is a literal result, and a width of -1
// has the test work the size out from the font, which differs between machines.
void TestStyle::menuSizes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("kind"); // QStyleOptionMenuItem::MenuItemType, -1 for no menu option
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSize>("contents");
    QTest::addColumn<QSize>("expected"); // (-1, h): width from the text rule below

    // A separator ignores its contents: 300 by 40 goes in and 22 by 7 comes out.
    QTest::newRow("separator") << int(QStyle::CT_MenuItem) << int(QStyleOptionMenuItem::Separator) << QString()
                               << QSize(300, 40) << QSize(22, 7);
    QTest::newRow("command with shortcut") << int(QStyle::CT_MenuItem) << int(QStyleOptionMenuItem::Normal)
                                           << QString("Open\tCtrl+O") << QSize(10, 10) << QSize(-1, -1);
    // The contents win over the text here: the width is 900, plus 20 for the tab and 12 at the
    // end, which makes 932.
    QTest::newRow("wide contents") << int(QStyle::CT_MenuItem) << int(QStyleOptionMenuItem::Normal)
                                   << QString("Open\tCtrl+O") << QSize(900, 10) << QSize(-1, -1);
    QTest::newRow("sub-menu") << int(QStyle::CT_MenuItem) << int(QStyleOptionMenuItem::SubMenu) << QString("More")
                              << QSize(0, 0) << QSize(-1, -1);
    // Without a menu option the style has no text to measure and hands the contents size back
    // unchanged.
    QTest::newRow("no menu option") << int(QStyle::CT_MenuItem) << -1 << QString() << QSize(33, 44) << QSize(33, 44);
    QTest::newRow("empty bar item") << int(QStyle::CT_MenuBarItem) << -1 << QString() << QSize(0, 0) << QSize(0, 0);
    // A bar item grows by 16 in width and 5 in height, from 30 by 14 to 46 by 19, but the empty
    // one above stays at 0 by 0.
    QTest::newRow("bar item") << int(QStyle::CT_MenuBarItem) << -1 << QString() << QSize(30, 14) << QSize(46, 19);
}

void TestStyle::menuSizes()
{
    QFETCH(int, type);
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(QSize, contents);
    QFETCH(QSize, expected);

    QStyleOptionMenuItem item;
    // The kind -1 is no valid item type, so 0 stands in; the item is not passed to the style in
    // that case.
    item.menuItemType = QStyleOptionMenuItem::MenuItemType(kind < 0 ? 0 : kind);
    item.text = text;
    item.maxIconWidth = 0;
    QStyleOption plain;
    // A plain QStyleOption fails the style's cast to a menu item, which is the case the -1 rows
    // are after.
    const QStyleOption* option = kind < 0 ? &plain : &item;
    const QSize size = m_style->sizeFromContents(QStyle::ContentsType(type), option, contents);
    if (expected.width() >= 0) {
        QCOMPARE(size, expected);
        return;
    }
    QString bare = text;
    // The tab is taken out before measuring, so "Open\tCtrl+O" counts as "OpenCtrl+O"; the gap
    // between the two parts is added as a fixed 20 below.
    bare.remove('\t');
    // The fixed 24 and 10 belong to the text's side of the comparison only, so wide contents do
    // not get them on top.
    int w = qMax(contents.width(), 24 + 10 + item.fontMetrics.horizontalAdvance(bare));
    if (text.contains('\t'))
        w += 20;
    if (kind == QStyleOptionMenuItem::SubMenu)
        w += 12;
    // The last 12 is added to every computed width. The height has a floor of 22: a font height of
    // 16 gives 20 and is raised to 22, while 20 gives 24.
    QCOMPARE(size, QSize(w + 12, qMax(22, item.fontMetrics.height() + 4)));
}

// The icon and the pixmap for a message-box picture come from two separate calls of the style and
// must agree pixel by pixel. Both are converted to one format first, since QImage equality also
// depends on the format.
void TestStyle::hintsAndPictures()
{
    QCOMPARE(m_style->styleHint(QStyle::SH_Menu_Scrollable), 1);
    for (auto picture :
         {QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxQuestion}) {
        const QIcon icon = m_style->standardIcon(picture);
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32),
                 m_style->standardPixmap(picture).toImage().convertToFormat(QImage::Format_ARGB32));
    }
    QCOMPARE(m_style->standardPixmap(QStyle::SP_MessageBoxInformation).toImage().convertToFormat(QImage::Format_ARGB32),
             QImage(":/mb_info.png").convertToFormat(QImage::Format_ARGB32));
    // The critical picture is not replaced by the style, so it must equal the one from the Windows
    // style.
    std::unique_ptr<QStyle> windows(QStyleFactory::create("Windows"));
    QCOMPARE(m_style->standardPixmap(QStyle::SP_MessageBoxCritical).toImage(),
             windows->standardPixmap(QStyle::SP_MessageBoxCritical).toImage());
}

// The dock windows' float and close icons are kept after the first
// request: still Qt's own pictures, for either direction.
void TestStyle::titleButtonIcons_data()
{
    QTest::addColumn<int>("picture");
    QTest::addColumn<int>("direction");
    QTest::newRow("float") << int(QStyle::SP_TitleBarNormalButton) << int(Qt::LeftToRight);
    QTest::newRow("close") << int(QStyle::SP_TitleBarCloseButton) << int(Qt::LeftToRight);
    QTest::newRow("float, right to left") << int(QStyle::SP_TitleBarNormalButton) << int(Qt::RightToLeft);
    QTest::newRow("close, right to left") << int(QStyle::SP_TitleBarCloseButton) << int(Qt::RightToLeft);
}

void TestStyle::titleButtonIcons()
{
    QFETCH(int, picture);
    QFETCH(int, direction);
    QStyleOption option;
    // The style reads the layout direction from the option, so no widget is needed for the
    // right-to-left rows.
    option.direction = Qt::LayoutDirection(direction);
    std::unique_ptr<QStyle> windows(QStyleFactory::create("Windows"));
    const auto which = QStyle::StandardPixmap(picture);
    const QIcon expected = windows->standardIcon(which, &option);
    const QIcon first = m_style->standardIcon(which, &option);
    const QIcon second = m_style->standardIcon(which, &option);
    QVERIFY(!first.isNull());
    // Equal cache keys mean that both icons share the same data, so the second request returned
    // the kept icon and did not build a new one.
    QCOMPARE(second.cacheKey(), first.cacheKey());
    // An icon may hold different pictures for different sizes, so several are compared with Qt's
    // own.
    for (int side : {10, 16, 32})
        QCOMPARE(first.pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32),
                 expected.pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32));
    // The other picture is never handed out for this one.
    const auto other = which == QStyle::SP_TitleBarCloseButton ? QStyle::SP_TitleBarNormalButton
                                                               : QStyle::SP_TitleBarCloseButton;
    QVERIFY(m_style->standardIcon(other, &option).cacheKey() != first.cacheKey());
}

// Reads single pixels from a menu with a highlighted command, a separator and a checked command.
void TestStyle::menuColours()
{
    QMenu menu;
    styled(menu);
    QAction* first = menu.addAction("First");
    QAction* separator = menu.addSeparator();
    QAction* checked = menu.addAction("Checked");
    // Must come before setChecked, which has no effect on an action that is not checkable.
    checked->setCheckable(true);
    checked->setChecked(true);
    // popup returns at once, whereas exec would block the test until the menu closes.
    menu.popup(QPoint(10, 10));
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    // Highlights the first command without the mouse; it has to happen before the grab.
    menu.setActiveAction(first);
    const QImage image = menu.grab().toImage();

    // The band starts one pixel inside the item. Its left column is the darker border, and two
    // pixels further in lies the fill.
    const QRect band = menu.actionGeometry(first).adjusted(1, 1, -2, -2);
    QCOMPARE(image.pixelColor(band.left(), band.center().y()), QColor(49, 106, 197));
    QCOMPARE(image.pixelColor(band.left() + 2, band.center().y()), QColor(15, 99, 214));
    const QRect line = menu.actionGeometry(separator);
    // The separator's line lies in the item's top row and starts beyond the column at the left: 31
    // pixels in it is grey, 10 pixels in it is still white, and three rows lower it is white
    // again.
    QCOMPARE(image.pixelColor(line.left() + 31, line.top()), QColor(197, 194, 184));
    QCOMPARE(image.pixelColor(line.left() + 10, line.top()), QColor(Qt::white));
    QCOMPARE(image.pixelColor(line.left() + 31, line.top() + 3), QColor(Qt::white));
    // The check mark's square: light selection inside its border.
    const QRect mark = menu.actionGeometry(checked);
    // The point 2 by 2 from the item's corner is on the square's border, and 4 by 3 is already
    // inside it.
    QCOMPARE(image.pixelColor(mark.left() + 2, mark.top() + 2), QColor(49, 106, 197));
    QCOMPARE(image.pixelColor(mark.left() + 4, mark.top() + 3), QColor(193, 210, 238));
    // The menu's own border in the palette's dark colour, white inside.
    QCOMPARE(image.pixelColor(0, image.height() / 2).rgb(), menu.palette().color(QPalette::Dark).rgb());
}

void TestStyle::headerAndFrames()
{
    QTableWidget table(3, 3);
    table.setStyle(m_style.get());
    // The header needs the style set on it directly, because the table's style is not passed on to
    // its children.
    table.horizontalHeader()->setStyle(m_style.get());
    table.setHorizontalHeaderLabels({"A", "B", "C"});
    table.resize(300, 200);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    const QImage image = table.grab().toImage();
    // The frame: a grey outline, the skin's Base inside.
    QCOMPARE(image.pixelColor(0, 100), QColor(Qt::gray));
    QCOMPARE(image.pixelColor(table.width() - 1, 100), QColor(Qt::gray));
    // A header section is the section picture stretched over it.
    const QHeaderView* header = table.horizontalHeader();
    // The section's position is relative to the header, so it is mapped to the table, which is
    // what was grabbed. Section 1 is used, two pixels in from its left edge.
    const QPoint sectionTop = header->mapTo(&table, QPoint(header->sectionViewportPosition(1) + 2, 0));
    QCOMPARE(image.pixelColor(sectionTop), QImage(":/qz_hSection.png").pixelColor(0, 0));
    const QPoint sectionBottom =
        header->mapTo(&table, QPoint(header->sectionViewportPosition(1) + 2, header->height() - 1));
    // The picture is stretched to the header's height, so its row 0 shows in the header's first
    // row and its row 19 in the last.
    QCOMPARE(image.pixelColor(sectionBottom), QImage(":/qz_hSection.png").pixelColor(0, 19));
}

void TestStyle::tabs_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QColor>("selectedTop"); // centre of the selected tab's top row
    QTest::addColumn<bool>("shapes");

    QTest::newRow("north") << int(QTabWidget::North) << QColor(255, 200, 60) << true;
    QTest::newRow("south") << int(QTabWidget::South) << QColor(255, 255, 255) << true;
    // The colour is left invalid because the test returns before using it when a tab has no shape.
    QTest::newRow("west") << int(QTabWidget::West) << QColor() << false;
}

void TestStyle::tabs()
{
    QFETCH(int, position);
    QFETCH(QColor, selectedTop);
    QFETCH(bool, shapes);

    // Both pages are added before styled is called, so that it reaches them and the tab bar.
    QTabWidget tabs;
    tabs.setTabPosition(QTabWidget::TabPosition(position));
    tabs.addTab(new QWidget, "One");
    tabs.addTab(new QWidget, "Two");
    styled(tabs);
    tabs.resize(300, 200);
    tabs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabs));
    QTabBar* bar = tabs.findChild<QTabBar*>();
    const QImage image = bar->grab().toImage();
    // The first tab added becomes the current one, so index 0 is the selected tab and index 1 the
    // unselected one.
    const QRect selected = bar->tabRect(0);
    const QRect other = bar->tabRect(1);
    const QColor inactive(215, 215, 229);
    if (!shapes) {
        // No shape: nothing of the inactive fill anywhere in the unselected tab.
        for (int x = other.left() + 3; x < other.right() - 3; ++x)
            QVERIFY(image.pixelColor(x, other.center().y()) != inactive);
        // West tabs have no drawn shape, so the two colour checks below do not apply to them.
        return;
    }
    QCOMPARE(image.pixelColor(selected.center().x(), selected.top()), selectedTop);
    // The point lies three quarters of the way down the tab, 4 pixels in from its left edge.
    QCOMPARE(image.pixelColor(other.left() + 4, other.center().y() + other.height() / 4), inactive);
}

void TestStyle::scrollBarParts()
{
    QScrollBar bar(Qt::Horizontal);
    bar.setStyle(m_style.get());
    bar.setRange(0, 100);
    // 13 is the scroll-bar extent that the metrics test expects of the style.
    bar.resize(200, 13);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QCOMPARE(bar.height(), 13);
    const QImage image = bar.grab().toImage();
    // The scroll bar's own initStyleOption is protected, so the option is filled by hand. Range,
    // position and page step must match the bar, or the rectangles would not fit the grabbed
    // picture.
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.orientation = Qt::Horizontal;
    option.state |= QStyle::State_Horizontal;
    option.minimum = 0;
    option.maximum = 100;
    // With the slider at the start, the page area after it is large, so its centre is clear of
    // slider and buttons.
    option.sliderPosition = option.sliderValue = 0;
    option.pageStep = 10;
    option.subControls = QStyle::SC_All;
    const QRect page = m_style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarAddPage, &bar);
    QCOMPARE(image.pixelColor(page.center()), QColor(243, 243, 247));
    const QRect slider = m_style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar);
    // Keeps the two points below at least 8 pixels apart: the slider's left edge and its middle.
    QVERIFY(slider.width() > 16);
    QCOMPARE(image.pixelColor(slider.left(), slider.center().y()), QColor(145, 155, 156));
    QCOMPARE(image.pixelColor(slider.left() + slider.width() / 2, slider.center().y()), QColor(Qt::black));
}

// A code may have an icon, an image, both or neither: 9 has both, 10 only the image and 13
// nothing. An empty name means that the caller's picture must come back untouched.
void TestStyle::skinPictures_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("icon"); // empty: the caller's picture stays
    QTest::addColumn<QString>("image");

    QTest::newRow("deal") << 1 << ":/qz_maindeal.png" << QString();
    QTest::newRow("report") << 4 << ":/qzm-report.png" << QString();
    QTest::newRow("deposit") << 12 << ":/qrn_real_money_icon.png" << QString();
    QTest::newRow("tool-bar back") << 9 << ":/qgm_btn_back.png"
                                   << ":/qgm_btn_back.png";
    QTest::newRow("combo back") << 10 << QString() << ":/qgm_btn_back.png";
    QTest::newRow("unknown") << 13 << QString() << QString();
}

void TestStyle::skinPictures()
{
    QFETCH(int, code);
    QFETCH(QString, icon);
    QFETCH(QString, image);

    CSkinTerminalData skin;
    // The folder does not exist; the call still returns 0, and the pictures below come from the
    // built-in resources.
    QCOMPARE(skin.LoadSkin("/nowhere", "other"), 0);
    // A 3 by 3 magenta square goes in as the caller's picture, so both a replaced and a cleared
    // picture can be told from an untouched one.
    QPixmap marker(3, 3);
    marker.fill(Qt::magenta);
    QPixmap picture = marker;
    skin.getIconForType(picture, code);
    const QImage want = icon.isEmpty() ? marker.toImage() : QImage(icon);
    // If a resource were absent, both sides could be null images and compare as equal, so the
    // wanted picture is checked first.
    QVERIFY(!want.isNull());
    QCOMPARE(picture.toImage().convertToFormat(QImage::Format_ARGB32), want.convertToFormat(QImage::Format_ARGB32));

    // The same check for the image call, with a marker of another size and colour.
    QImage kept(2, 2, QImage::Format_ARGB32);
    kept.fill(Qt::cyan);
    QImage result = kept;
    skin.getImageByType(result, code);
    QCOMPARE(result.convertToFormat(QImage::Format_ARGB32),
             (image.isEmpty() ? kept : QImage(image)).convertToFormat(QImage::Format_ARGB32));
}

// Covers the skin's colour table, its palette and the parsing of colour text.
void TestStyle::skinColours()
{
    CSkinTerminalData skin;
    // A colour code the skin does not fill gives an invalid QColor, which callers can test for.
    QVERIFY(!skin.colour(mw::CB_ACTIVE_BORDER_COLOR).isValid());
    QCOMPARE(skin.colour(mw::CMN_BACKGROUND_COLOR), QColor(243, 243, 247));
    QCOMPARE(skin.colour(mw::TAB_INACTIVE_COLOR), QColor(215, 215, 229));
    QCOMPARE(skin.colour(mw::TB_ACTIVE_BORDER_COLOR), QColor(75, 75, 111));
    // The three groups must match, so that a widget keeps its colours when it is disabled or its
    // window loses focus.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        QCOMPARE(skin.palette().color(group, QPalette::Window), QColor(243, 243, 247));
        QCOMPARE(skin.palette().color(group, QPalette::Mid), QColor(157, 157, 161));
        QCOMPARE(skin.palette().color(group, QPalette::Midlight), QColor(245, 245, 245));
    }
    // Roles the skin leaves alone follow the application palette of the reset.
    QCOMPARE(skin.palette().color(QPalette::Highlight), QApplication::palette().color(QPalette::Highlight));
    // A known starting value shows that a failed parse leaves the colour alone: "1,2" has too few
    // parts and 300 is above 255.
    QColor colour(1, 2, 3);
    QVERIFY(!CSkinTerminalData::GetRgbValue("1,2", colour));
    QVERIFY(!CSkinTerminalData::GetRgbValue("1,2,300", colour));
    QCOMPARE(colour, QColor(1, 2, 3));
    // Spaces around the numbers are accepted, so " 10, 20 ,30" gives 10, 20, 30.
    QVERIFY(CSkinTerminalData::GetRgbValue(" 10, 20 ,30", colour));
    QCOMPARE(colour, QColor(10, 20, 30));
}

// Creates the QApplication that the widgets, pixmaps and application palette depend on before any
// test runs.
QTEST_MAIN(TestStyle)
#include "tst_style.moc"
