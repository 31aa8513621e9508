// The order wizard's own widgets: the amount slider's mapping between
// places and values (a table of the track's edge cases), its mouse handling,
// the label button's fill, the rules message's link zone and what a press
// there opens, and the header band as the trader sees it.
#include "modkit/ui/desktophelpers.h"
#include "modules/dealing/texts/links.h"
#include "modules/dealing/wizard/labelaction.h"
#include "modules/dealing/wizard/wizardwidgets.h"

#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

namespace {
void keep(const QImage& image, const QString& name)
{
    image.save(QDir(QCoreApplication::applicationDirPath()).filePath(name));
}
} // namespace

class TestWizardWidgets : public QObject
{
    Q_OBJECT

private slots:
    // 360 pixels, 0 to 100,000 in steps of 1000: the track runs from 10 to 350.
    void sliderPlaceToValue_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("value");
        QTest::newRow("left end") << 10 << 0;
        QTest::newRow("middle") << 180 << 50000;
        QTest::newRow("right end") << 350 << 100000;
        QTest::newRow("12,352 snaps down to 12,000") << 52 << 12000;
        QTest::newRow("left of the track, not clamped here") << 0 << -2000;
    }
    void sliderPlaceToValue()
    {
        QFETCH(int, x);
        QFETCH(int, value);
        CMySlider slider(nullptr);
        QCOMPARE(slider.size(), QSize(360, 104));
        slider.setMinMaxValue(0, 100000, 1000);
        QCOMPARE(slider.convertXToValue(x), value);
    }

    void sliderValueToPlace_data()
    {
        QTest::addColumn<qlonglong>("minimum");
        QTest::addColumn<qlonglong>("maximum");
        QTest::addColumn<qlonglong>("step");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("x");
        // 12,345 lies at 51.97: x0 = 51 gives 12,000, as does 52; x0 is kept.
        QTest::newRow("the first of equals is x0") << 0LL << 100000LL << 1000LL << 12345 << 51;
        // Step 1: 50,150 at x0 = 180 reads 50,000, 181 reads 50,294, 179
        // reads 49,705; the right neighbour is nearer.
        QTest::newRow("the nearer neighbour wins") << 0LL << 100000LL << 1LL << 50150 << 181;
        // Equal distance to both neighbours: the right one is tried first.
        QTest::newRow("right before left at equal distance") << 0LL << 340LL << 2LL << 101 << 111;
        QTest::newRow("above the maximum, right of the track") << 0LL << 100000LL << 1000LL << 200000 << 350;
        QTest::newRow("minimum equal to maximum: the left end") << 5000LL << 5000LL << 1000LL << 5000 << 10;
    }
    void sliderValueToPlace()
    {
        QFETCH(qlonglong, minimum);
        QFETCH(qlonglong, maximum);
        QFETCH(qlonglong, step);
        QFETCH(int, value);
        QFETCH(int, x);
        CMySlider slider(nullptr);
        slider.setMinMaxValue(minimum, maximum, step);
        QCOMPARE(slider.convertValueToX(value), x);
    }

    // A step of 0 or below snaps to 1, and too narrow a slider has no track.
    void sliderDegenerateRanges()
    {
        CMySlider slider(nullptr);
        slider.setMinMaxValue(0, 340, 0);
        QCOMPARE(slider.convertXToValue(111), 101);
        slider.setStep(-5);
        QCOMPARE(slider.convertXToValue(111), 101);
        slider.resize(20, 104);
        QCOMPARE(slider.convertXToValue(15), 0);
        QCOMPARE(slider.convertXToValue(0), 0);
    }

    // setValue moves the handle silently, and only inside the range.
    void sliderSetValue()
    {
        CMySlider slider(nullptr);
        slider.setMinMaxValue(0, 100000, 1000);
        QSignalSpy changed(&slider, &CMySlider::valueChanged);
        slider.setValue(25000);
        QCOMPARE(slider.handlePos(), 95);
        slider.setValue(200000);
        QCOMPARE(slider.handlePos(), 95);
        slider.setValue(-1);
        QCOMPARE(slider.handlePos(), 95);
        QCOMPARE(changed.count(), 0);
        slider.setCentral();
        QCOMPARE(slider.handlePos(), 180);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toInt(), 50000);
        QCOMPARE(slider.minLabel()->text(), QStringLiteral("0"));
        QCOMPARE(slider.centralLabel()->text(), QStringLiteral("50000"));
        QCOMPARE(slider.maxLabel()->text(), QStringLiteral("100000"));
        QVERIFY(slider.isInt());
        QCOMPARE(slider.maxValue(), 100000);

        CMySlider empty(nullptr);
        empty.setMinMaxValue(5000, 5000, 1000);
        empty.setValue(5000);
        QCOMPARE(empty.handlePos(), 10);
    }

    // A move without a left press does nothing; any release snaps and tells.
    void sliderMouse()
    {
        CMySlider slider(nullptr);
        slider.setMinMaxValue(0, 100000, 1000);
        slider.show();
        QVERIFY(QTest::qWaitForWindowExposed(&slider));
        QSignalSpy changed(&slider, &CMySlider::valueChanged);
        QTest::mouseMove(&slider, QPoint(60, 30));
        QCOMPARE(slider.handlePos(), 180);
        QCOMPARE(changed.count(), 0);

        QTest::mousePress(&slider, Qt::RightButton, Qt::NoModifier, QPoint(52, 30));
        QVERIFY(!slider.dragging());
        QTest::mouseRelease(&slider, Qt::RightButton, Qt::NoModifier, QPoint(52, 30));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.last().at(0).toInt(), 12000);
        QCOMPARE(slider.handlePos(), slider.convertValueToX(12000));

        QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(100, 30));
        QVERIFY(slider.dragging());
        QMouseEvent move(QEvent::MouseMove, QPointF(300, 30), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&slider, &move);
        QCOMPARE(slider.handlePos(), 300);
        QCOMPARE(changed.last().at(0).toInt(), 85000);
        QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(300, 30));
        QVERIFY(!slider.dragging());
        QCOMPARE(changed.last().at(0).toInt(), 85000);
    }

    // The handle lies on the track, inside its ends.
    void sliderPicture()
    {
        CMySlider slider(nullptr);
        slider.setMinMaxValue(0, 100000, 1000);
        slider.setCaption(QStringLiteral("Low"), QStringLiteral("High"));
        slider.setValue(75000);
        const QImage image = slider.grab().toImage();
        keep(image, QStringLiteral("wizard_slider.png"));
        const QRect handle = slider.handleRect();
        QCOMPARE(handle.size(), QSize(10, 24));
        QVERIFY(handle.left() >= 10 - 4 && handle.right() <= slider.width() - 10 + 5);
        // Shifted 10 down as painted: the handle's fill differs from the white under the track.
        const QColor inside = image.pixelColor(handle.center() + QPoint(0, 10));
        QVERIFY(inside != QColor(Qt::white));
        QCOMPARE(slider.leftCaption()->text(), QStringLiteral("Low"));
        QCOMPARE(slider.rightCaption()->text(), QStringLiteral("High"));
    }

    void labelActionWithoutPictureIsWhite()
    {
        LabelAction label(nullptr, QPixmap());
        label.resize(60, 20);
        const QImage image = label.grab().toImage();
        QCOMPARE(image.pixelColor(3, 3), QColor(Qt::white));
        QCOMPARE(image.pixelColor(56, 16), QColor(Qt::white));
    }

    // The link zone follows the text, 5 pixels even without a link text; a
    // left press there opens the trading rules, a right press nothing.
    void messageLinkZone()
    {
        QList<QUrl> opened;
        auto& opener = DesktopLauncher::desktopOpener();
        const auto previous = opener;
        opener = [&opened](const QUrl& url) {
            opened << url;
            return true;
        };
        CMyLabelMessage message(nullptr);
        QCOMPARE(message.geometry(), QRect(55, 245, 470, 16));
        message.messageText = QStringLiteral("Profit can be set from $15.00");
        message.grab();
        QCOMPARE(message.linkRect.width(), 5);
        const int left = message.linkRect.left();
        QVERIFY(left > 5);
        message.linkText = QStringLiteral("(See Trading Rules)");
        const QImage image = message.grab().toImage();
        keep(image, QStringLiteral("wizard_message.png"));
        QVERIFY(message.linkRect.width() > 5);
        QCOMPARE(image.pixelColor(2, 2), QColor(254, 254, 214));

        QTest::mouseClick(&message, Qt::RightButton, Qt::NoModifier, QPoint(left + 2, 8));
        QVERIFY(opened.isEmpty());
        QTest::mouseClick(&message, Qt::LeftButton, Qt::NoModifier, QPoint(2, 8));
        QVERIFY(opened.isEmpty());
        QTest::mouseClick(&message, Qt::LeftButton, Qt::NoModifier, QPoint(left + 2, 8));
        opener = previous;
        QString rules;
        dealing::CDealingLinks().GetRulDealing(rules);
        QCOMPARE(opened, QList<QUrl>{QUrl::fromUserInput(rules)});
    }

    // The band: its size, its picture on the right and its texts.
    void headerBand()
    {
        WizardUppComponent header(nullptr);
        header.setText(QStringLiteral("Title"), QStringLiteral("Text"));
        header.setLogo(QStringLiteral(":/eur_usd.png"));
        QCOMPARE(header.geometry(), QRect(0, 0, 535, 125));
        QCOMPARE(header.logoLabel()->geometry(), QRect(445, 20, 75, 90));
        QCOMPARE(header.logoLabel()->pixmap(Qt::ReturnByValue).size(), QSize(75, 90));
        const QImage image = header.grab().toImage();
        keep(image, QStringLiteral("wizard_header.png"));
        QCOMPARE(image.size(), QSize(535, 125));
        // The pair's picture: the first currency's colour on its left half.
        QCOMPARE(image.pixelColor(445 + 20, 20 + 45), QColor(0, 60, 160));
        QVERIFY(image.pixelColor(5, 120) != QColor(Qt::black));
    }
};

QTEST_MAIN(TestWizardWidgets)
#include "tst_wizardwidgets.moc"
