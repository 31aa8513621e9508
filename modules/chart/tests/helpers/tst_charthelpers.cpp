// The chart window's small helpers: the drawn picture button, the queued
// drop with its copied descriptions, the jump-to-date record, the UTC time
// text, the line-view test and the period dialog.
#include "modkit/gui/dropsource.h"
#include "modkit/records/dragformats.h"
#include "modkit/records/mainwindowrecords.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/finddatedata.h"
#include "modules/chart/render/customevent.h"
#include "modules/chart/window/autoscrollproperty.h"
#include "modules/chart/window/dropcustomevent.h"
#include "modules/chart/window/likewidget.h"
#include "modules/chart/window/timeframeform.h"
#include "modules/chart/window/vmtime.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QDropEvent>
#include <QImage>
#include <QLocale>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <cstring>
#include <memory>
#include <vector>

namespace {
// A host that counts the chart events it receives.
class Host : public QWidget
{
public:
    int presses = 0;
    // Starts at -2 so that it differs from the button's index 0 and from the -1 that a drop event
    // carries. A value of 0 therefore proves that an event arrived.
    int lastIndex = -2;

protected:
    void customEvent(QEvent* event) override
    {
        // The type is checked before the cast, since only an event of this type is known here to
        // be a CustomEvent. Other custom events are not counted.
        if (event->type() == QEvent::Type(CustomEvent::TimeFrameMenu)) {
            ++presses;
            lastIndex = static_cast<CustomEvent*>(event)->index;
        }
    }
};

// The left button is reported as held for every type, including moves. The tests hand these events
// straight to the button's handlers, so the point is in the host's coordinates.
QMouseEvent mouseAt(QEvent::Type type, const QPoint& point)
{
    return QMouseEvent(type, point, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
}

// Derives each field from kind so that a copy can be recognized: kind 2 gives word 20 and the name
// "C". The memset also supplies the terminator of the name.
INDICATOR_DESCRIPTION description(int kind)
{
    INDICATOR_DESCRIPTION d;
    std::memset(&d, 0, sizeof(d));
    d.kind = kind;
    d.word = kind * 10;
    d.name[0] = u'A' + char16_t(kind);
    return d;
}

// Packs only the header, that is the count and the pointer, and not the items themselves. The
// items must outlive any reader of the bytes, and count is not checked against them, so a test can
// pass a false one.
QByteArray listBytes(int32_t count, INDICATOR_DESCRIPTION* items)
{
    INDICATOR_DESCRIPTION_LIST list{count, items};
    return QByteArray(reinterpret_cast<const char*>(&list), int(sizeof(list)));
}
} // namespace

class tst_ChartHelpers : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test function and every data row, even one that stopped at a failed check,
    // so a replaced drop check never reaches the next test.
    void cleanup() { fx::inProcessDrop() = m_savedCheck; }

    void picButtonHitsItsPixmap_data();
    void picButtonHitsItsPixmap();
    void picButtonHandCursor();
    void picButtonWithCaptionGrowsByCaption();
    void dropKeepsDescriptionsAfterSourceGoes();
    void dropRefusesForgedDescriptions_data();
    void dropRefusesForgedDescriptions();
    void findDateDataCopies();
    void vmTimeFormatsUtc_data();
    void vmTimeFormatsUtc();
    void isType2_data();
    void isType2();
    void timeFrameFormLooksAndAccepts();
    void autoscrollEditor();
    void autoscrollTyped_data();
    void autoscrollTyped();

private:
    // Copied when the test object is constructed, before any test replaces the check.
    // inProcessDrop() returns a reference, which is why assigning to its result installs another
    // check.
    std::function<bool(const QDropEvent*)> m_savedCheck = fx::inProcessDrop();
};

void tst_ChartHelpers::picButtonHitsItsPixmap_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<int>("presses");
    // A 16 x 12 picture placed at (10, 20): columns 10..25, rows 20..31.
    QTest::newRow("top-left corner") << QPoint(10, 20) << true << 1;
    QTest::newRow("bottom-right corner") << QPoint(25, 31) << true << 1;
    QTest::newRow("one right of it") << QPoint(26, 25) << true << 0;
    QTest::newRow("one below it") << QPoint(15, 32) << true << 0;
    QTest::newRow("one left of it") << QPoint(9, 25) << true << 0;
    QTest::newRow("inside but hidden") << QPoint(15, 25) << false << 0;
}

void tst_ChartHelpers::picButtonHitsItsPixmap()
{
    QFETCH(QPoint, point);
    QFETCH(bool, visible);
    QFETCH(int, presses);
    Host host;
    QPixmap pixmap(16, 12);
    pixmap.fill(Qt::red);
    CPicButton button(&host, pixmap, QString(), QStringLiteral("tip"), 0);
    button.moveTo(QPoint(10, 20));
    QImage image(64, 64, QImage::Format_ARGB32);
    {
        // The block ends the painter before the button is examined. With no caption, the rectangle
        // must be exactly the picture's 16 by 12 at the position given to moveTo().
        QPainter painter(&image);
        button.UpdateStyle(painter);
    }
    QCOMPARE(button.rect(), QRect(10, 20, 16, 12));
    button.setVisible(visible);
    QMouseEvent press = mouseAt(QEvent::MouseButtonPress, point);
    button.mousePressEvent(&press);
    QCOMPARE(host.presses, presses);
    // When no press is expected, lastIndex still has its starting value, so it is compared only
    // for a hit.
    if (presses)
        QCOMPARE(host.lastIndex, 0);
    // A second press reuses the shared event and still arrives.
    button.mousePressEvent(&press);
    // Holds for hits and misses alike: 1 becomes 2, and 0 stays 0.
    QCOMPARE(host.presses, presses * 2);
}

void tst_ChartHelpers::picButtonHandCursor()
{
    Host host;
    // A cursor other than the default arrow, so that restoring the host's own cursor can be told
    // apart from merely resetting it.
    host.setCursor(Qt::CrossCursor);
    QPixmap pixmap(16, 12);
    pixmap.fill(Qt::blue);
    CPicButton button(&host, pixmap, QString(), QString(), 0);
    QImage image(64, 64, QImage::Format_ARGB32);
    QPainter painter(&image);
    button.UpdateStyle(painter);

    QMouseEvent over = mouseAt(QEvent::MouseMove, QPoint(5, 5));
    QMouseEvent away = mouseAt(QEvent::MouseMove, QPoint(40, 40));
    button.mouseMoveEvent(&over);
    QCOMPARE(host.cursor().shape(), Qt::PointingHandCursor);
    // A second move inside must not save the hand as the cursor to restore. If it did, moving away
    // would leave the hand in place of the cross.
    button.mouseMoveEvent(&over);
    QCOMPARE(host.cursor().shape(), Qt::PointingHandCursor);
    button.mouseMoveEvent(&away);
    QCOMPARE(host.cursor().shape(), Qt::CrossCursor);
    // Hidden, it leaves the cursor alone.
    button.setVisible(false);
    button.mouseMoveEvent(&over);
    QCOMPARE(host.cursor().shape(), Qt::CrossCursor);
}

void tst_ChartHelpers::picButtonWithCaptionGrowsByCaption()
{
    Host host;
    QPixmap pixmap(16, 12);
    pixmap.fill(Qt::green);
    // The two flags are combined with a bitwise or. Index 0 is not passed here, as the style flags
    // take that last place.
    CPicButton button(&host, pixmap, QStringLiteral("View Quotes"), QStringLiteral("View Quotes"),
                      CPicButton::ShowCaption | CPicButton::Underline);
    QImage image(200, 60, QImage::Format_ARGB32);
    // The white ground ensures that a green pixel found later can only come from the picture.
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        button.Draw(painter);
    }
    // Wider than the picture by the caption and its margins; fonts differ by machine.
    QVERIFY(button.rect().width() > pixmap.width() + 8);
    QVERIFY(button.rect().height() >= pixmap.height());
    // The picture stands at the right end of the button.
    QCOMPARE(image.pixel(button.rect().right() - 1, button.rect().top() + button.rect().height() / 2) & 0xffffff,
             QColor(Qt::green).rgb() & 0xffffff);
}

void tst_ChartHelpers::dropKeepsDescriptionsAfterSourceGoes()
{
    // Accepts every drop as coming from this process, so the list pointer in the payload will be
    // followed.
    fx::inProcessDrop() = [](const QDropEvent*) { return true; };
    auto source = std::make_unique<std::vector<INDICATOR_DESCRIPTION>>();
    source->push_back(description(1));
    source->push_back(description(2));
    QMimeData mime;
    mime.setData(QLatin1String(DragFormatSymbolIndicator), listBytes(2, source->data()));
    mime.setData(QStringLiteral("text/plain"), QByteArray("EUR/USD"));
    QDropEvent drop(QPointF(12, 34), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);

    // The event must copy the descriptions during construction. The source is then overwritten and
    // freed, so a pointer kept into it would not give the values expected below.
    DropCustomEvent event(&drop);
    std::memset(source->data(), 0xcd, source->size() * sizeof(INDICATOR_DESCRIPTION));
    source.reset();

    QCOMPARE(int(event.type()), int(CustomEvent::Drop));
    QCOMPARE(event.index, -1);
    QCOMPARE(event.object, nullptr);
    QCOMPARE(event.x(), 12);
    QCOMPARE(event.y(), 34);
    QVERIFY(event.provides(QStringLiteral("text/plain")));
    // Format names are compared with their case, so the same name in capitals is not found.
    QVERIFY(!event.provides(QStringLiteral("TEXT/PLAIN")));
    QCOMPARE(event.encodedData(QStringLiteral("text/plain")), QByteArray("EUR/USD"));
    const QByteArray bytes = event.encodedData(QLatin1String(DragFormatSymbolIndicator));
    QCOMPARE(bytes.size(), int(sizeof(INDICATOR_DESCRIPTION_LIST)));
    INDICATOR_DESCRIPTION_LIST list;
    // The returned bytes are again just a header, copied into a proper struct before use. Its
    // items pointer leads to descriptions held outside the byte array.
    std::memcpy(&list, bytes.constData(), sizeof(list));
    QCOMPARE(list.count, 2);
    QCOMPARE(list.items[0].kind, 1);
    // The second item was made from kind 2, so its word is 2 * 10 = 20 and its name starts with
    // the letter two after A.
    QCOMPARE(list.items[1].word, 20);
    QCOMPARE(list.items[1].name[0], ushort(u'C'));
}

void tst_ChartHelpers::dropRefusesForgedDescriptions_data()
{
    QTest::addColumn<bool>("fromHere");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("extraBytes");
    QTest::addColumn<bool>("kept");
    QTest::newRow("from this process") << true << 1 << 0 << true;
    // An empty list is valid and is kept, unlike a negative count.
    QTest::newRow("none, from this process") << true << 0 << 0 << true;
    QTest::newRow("from another process") << false << 1 << 0 << false;
    QTest::newRow("negative count") << true << -1 << 0 << false;
    // One more than the largest count allowed. Only a single item really exists behind the
    // pointer, so the count has to be refused before any items are copied.
    QTest::newRow("count over the bound") << true << DropCustomEvent::kMaxDescriptions + 1 << 0 << false;
    QTest::newRow("longer than the header") << true << 1 << 4 << false;
    QTest::newRow("shorter than the header") << true << 1 << -4 << false;
}

void tst_ChartHelpers::dropRefusesForgedDescriptions()
{
    QFETCH(bool, fromHere);
    QFETCH(int, count);
    QFETCH(int, extraBytes);
    QFETCH(bool, kept);
    fx::inProcessDrop() = [fromHere](const QDropEvent*) { return fromHere; };
    INDICATOR_DESCRIPTION one = description(3);
    QByteArray bytes = listBytes(count, &one);
    // A positive number appends zero bytes and a negative one cuts bytes off the end: -4 becomes
    // chop(4). For 0 the else branch runs and chop(0) changes nothing.
    if (extraBytes > 0)
        bytes.append(QByteArray(extraBytes, '\0'));
    else
        bytes.chop(-extraBytes);
    QMimeData mime;
    mime.setData(QLatin1String(DragFormatSymbolIndicator), bytes);
    mime.setData(QStringLiteral("text/plain"), QByteArray("x"));
    QDropEvent drop(QPointF(1, 1), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);

    DropCustomEvent event(&drop);
    QCOMPARE(event.provides(QLatin1String(DragFormatSymbolIndicator)), kept);
    // Other formats come across whatever happens to this one.
    QCOMPARE(event.encodedData(QStringLiteral("text/plain")), QByteArray("x"));
    // An empty list is kept too but has no item to read, so the copy is examined only when there
    // is at least one.
    if (kept && count > 0) {
        INDICATOR_DESCRIPTION_LIST list;
        std::memcpy(&list, event.encodedData(QLatin1String(DragFormatSymbolIndicator)).constData(), sizeof(list));
        // A different address shows that the items were copied and not just pointed to; the kind
        // of 3 shows that the content came along.
        QVERIFY(list.items != &one);
        QCOMPARE(list.items[0].kind, 3);
    }
}

void tst_ChartHelpers::findDateDataCopies()
{
    // A fresh record has no date and has saving switched on. The original below is given the
    // opposite of both, so a copy that only kept the defaults would fail.
    GraphModule::CFindDateData fresh;
    QVERIFY(fresh.GetSavedDateTime().isNull());
    QVERIFY(fresh.IsSaveDateTime());

    GraphModule::CFindDateData original;
    const QDateTime when(QDate(2026, 3, 9), QTime(14, 30), Qt::UTC);
    original.SetSavedDateTime(when);
    original.SetSaveDateTime(false);
    GraphModule::CFindDateData copied(original);
    QCOMPARE(copied.GetSavedDateTime(), when);
    QVERIFY(!copied.IsSaveDateTime());
    GraphModule::CFindDateData assigned;
    assigned = original;
    QCOMPARE(assigned.GetSavedDateTime(), when);
    QVERIFY(!assigned.IsSaveDateTime());
    // Assigning a record to itself must leave the date as it was, which an assignment that cleared
    // its target first would not.
    assigned = assigned;
    QCOMPARE(assigned.GetSavedDateTime(), when);
    // The source is untouched by being copied.
    QCOMPARE(original.GetSavedDateTime(), when);
    QVERIFY(!original.IsSaveDateTime());
}

void tst_ChartHelpers::vmTimeFormatsUtc_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("epoch") << 0 << QStringLiteral("1970-01-01 00:00:00");
    // Worked through: 1781439000 is 20618 whole days of 86400 seconds plus 43800 seconds, and
    // 43800 seconds is 12 hours and 10 minutes.
    QTest::newRow("2026") << 1781439000 << QStringLiteral("2026-06-14 12:10:00");
    QTest::newRow("latest 32-bit second") << 2147483647 << QStringLiteral("2038-01-19 03:14:07");
    // A time before the epoch gives empty text, not a date in 1969.
    QTest::newRow("before 1970") << -1 << QString();
}

void tst_ChartHelpers::vmTimeFormatsUtc()
{
    QFETCH(int, seconds);
    QFETCH(QString, text);
    CVMTime time(seconds);
    QCOMPARE(QString::fromLatin1(time.Format("%Y-%m-%d %H:%M:%S")), text);
}

void tst_ChartHelpers::isType2_data()
{
    QTest::addColumn<int>("viewType");
    QTest::addColumn<bool>("line");
    // Indexed by view type, so 0, 2, 4, 8, 9 and 10 count as lines. The array has 11 entries to
    // match the loop's 0 to 10; extending one means extending the other.
    const bool expected[] = {true, false, true, false, true, false, false, false, true, true, true};
    for (int type = 0; type <= 10; ++type)
        QTest::addRow("view type %d", type) << type << expected[type];
}

void tst_ChartHelpers::isType2()
{
    QFETCH(int, viewType);
    QFETCH(bool, line);
    // Built without an owner or data, since only viewType is set for this check.
    CVPrimitive primitive(0, nullptr, 0);
    primitive.viewType = viewType;
    QCOMPARE(primitive.IsType2(), line);
}

void tst_ChartHelpers::timeFrameFormLooksAndAccepts()
{
    TimeFrameForm form(nullptr, "frame", true);
    QCOMPARE(form.objectName(), QStringLiteral("frame"));
    QCOMPARE(form.size(), QSize(351, 110));
    QCOMPARE(form.windowTitle(), QStringLiteral("Time Frame"));
    QCOMPARE(form.okButton->text(), QStringLiteral("OK"));
    QCOMPARE(form.cancelButton->text(), QStringLiteral("Cancel"));
    QCOMPARE(form.label->text(), QStringLiteral("Choose time frame for report graph:"));
    QVERIFY(form.okButton->isDefault());
    QCOMPARE(form.comboBox->geometry(), QRect(270, 30, 76, 20));
    form.comboBox->addItems({QStringLiteral("M1"), QStringLiteral("H1")});

    // Run modally, as its opener does, and answer from inside the loop.
    QTimer::singleShot(0, &form, [&form] {
        QVERIFY(form.isVisible());
        form.comboBox->setCurrentIndex(1);
        form.okButton->click();
    });
    // OK ends the loop with 1, and the item chosen inside it can still be read after the form has
    // closed.
    QCOMPARE(form.exec(), 1);
    QCOMPARE(form.comboBox->currentIndex(), 1);

    // The same form is run a second time, so an earlier OK must not affect the result: Cancel
    // gives 0.
    QTimer::singleShot(0, &form, [&form] { form.cancelButton->click(); });
    QCOMPARE(form.exec(), 0);
}

void tst_ChartHelpers::autoscrollEditor()
{
    // The range is 0 to 1000 and the starting value 3. The editor starts unchecked, and its spin
    // box is enabled only while the box is checked.
    CFxAutoscrollProperty editor("Auto scroll", "tip", "Positions", "label tip", 0, 1000, 3, nullptr);
    QCOMPARE(editor.Value(), 3);
    QVERIFY(!editor.IsChecked());
    QVERIFY(!editor.spinBox()->isEnabled());
    editor.SetChecked(true);
    QVERIFY(editor.spinBox()->isEnabled());
    // A value above the range is cut to its upper end, so 2000 becomes 1000.
    editor.SetValue(2000);
    QCOMPARE(editor.Value(), 1000);
    // Goes through the check box itself, as a user's click would, where the earlier change used
    // SetChecked(). Both ways must switch the spin box.
    editor.checkBox()->click();
    QVERIFY(!editor.IsChecked());
    QVERIFY(!editor.spinBox()->isEnabled());
}

void tst_ChartHelpers::autoscrollTyped_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("value");
    // The same texts are tried under each locale because the group mark differs: a comma in en_US,
    // a point in de_DE. If the point in "1.5" were simply dropped there, the value would become
    // 15; 1 is expected.
    for (const char* locale : {"C", "en_US", "de_DE", "fr_FR"}) {
        QTest::addRow("%s: 15", locale) << QString(locale) << "15" << 15;
        QTest::addRow("%s: 1.5", locale) << QString(locale) << "1.5" << 1;
        QTest::addRow("%s: 1,5", locale) << QString(locale) << "1,5" << 1;
        QTest::addRow("%s: 1 5", locale) << QString(locale) << "1 5" << 1;
    }
}

// A refused key (or a group mark) never makes the count of positions
// larger: what is typed on after it is not taken.
void tst_ChartHelpers::autoscrollTyped()
{
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    // A widget takes the default locale when it is constructed, so the default is set just before
    // and put back right after. Restoring it before any check keeps a failing row from changing
    // later ones.
    QLocale::setDefault(QLocale(locale));
    CFxAutoscrollProperty editor("Auto scroll", "tip", "Positions", "label tip", 0, 1000, 3, nullptr);
    QLocale::setDefault(QLocale::c());
    // A disabled spin box takes no keys, so the editor is checked first. Selecting the whole text
    // makes the first key replace the starting 3 instead of adding to it.
    editor.SetChecked(true);
    editor.spinBox()->selectAll();
    QTest::keyClicks(editor.spinBox(), typed);
    QTEST(editor.Value(), "value");
}

QTEST_MAIN(tst_ChartHelpers)
#include "tst_charthelpers.moc"
