// The data-source picker as the user meets it, through the real core with
// the chart plug-in: a grab shows the yellow message band above the white
// band of the source list and the buttons below, and "?" opens the picker's
// help page through the core, by the mouse or by Space on the focused button,
// never by Return.
#include "core/app/core.h"
#include "core/testing/fixturehost.h"
#include "core/testing/xercesscope.h"
#include "modkit/records/corerecords.h"
#include "modkit/ui/desktophelpers.h"
#include "modules/chart/dialogs/selectprimitivewidget.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/tests/window/windowfixture.h"
#include "modules/chart/window/graphwidget.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QtTest>

#include <memory>

using chartwindowtest::ChartRig;

namespace {
// The share of the pixels of the rectangle that have the colour.
double shareOf(const QImage& image, const QRect& rect, QRgb colour)
{
    int hits = 0;
    int all = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x, ++all)
            hits += (image.pixel(x, y) & 0xffffff) == (colour & 0xffffff) ? 1 : 0;
    return all ? double(hits) / all : 0;
}
} // namespace

class TestChartPickerLook : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::XercesScope> xerces;
    std::unique_ptr<ChartRig> rig;
    QList<QUrl> opened;

    // A window of two instruments with the picker open for "MA".
    CVGraphWidget* withPicker()
    {
        CVGraphWidget* window = rig->create();
        if (!window || rig->addInstrument(window, "EUR/USD") != 0)
            return nullptr;
        if (!window->CreateInstrument(rig->candle(), window->GetArea(0)->LayerAt(0), "USD/JPY", "Middle",
                                      namePeriod{'D', 1, 0}, 0, nullptr, nullptr))
            return nullptr;
        window->CreateIndicatorFromMenu("MA", rig->indicators());
        return window->m_pSelectPrimitive ? window : nullptr;
    }

private slots:
    void initTestCase()
    {
        xerces = std::make_unique<fxtest::XercesScope>();
        rig = std::make_unique<ChartRig>();
        QVERIFY(rig->valid());
        DesktopLauncher::desktopOpener() = [this](const QUrl& url) {
            opened << url;
            return true;
        };
        DesktopLauncher::programStarter() = [](const QString&, const QStringList&) { return false; };
    }
    void cleanupTestCase()
    {
        rig.reset();
        xerces.reset();
    }

    // The message band on top in the note colour, the white band with the
    // caption and the list under it, the three buttons in a row below.
    void grab()
    {
        CVGraphWidget* window = withPicker();
        QVERIFY(window);
        CSelectPrimitiveWidget* picker = window->m_pSelectPrimitive;
        QCOMPARE(picker->size(), QSize(400, 128));
        const QImage image = picker->grab().toImage();
        QCOMPARE(image.size(), picker->size() * image.devicePixelRatio());
        const QRgb yellow = qRgb(255, 255, 153);
        const QRgb white = qRgb(255, 255, 255);
        // The message's text takes part of its band; the rest is the note colour.
        QVERIFY(shareOf(image, QRect(1, 1, 398, 52), yellow) > 0.6);
        QVERIFY(shareOf(image, QRect(1, 1, 398, 52), white) < 0.05);
        // Between the message and the buttons: white, around the caption and the list.
        QVERIFY(shareOf(image, QRect(0, 57, 400, 6), white) > 0.95);
        QVERIFY(shareOf(image, QRect(0, 87, 400, 6), white) > 0.95);
        QVERIFY(shareOf(image, QRect(0, 57, 400, 36), yellow) < 0.01);
        // The buttons' row is neither band.
        QVERIFY(shareOf(image, QRect(0, 97, 400, 31), yellow) < 0.01);
        QVERIFY(shareOf(image, QRect(0, 97, 400, 31), white) < 0.5);
        QCOMPARE(picker->messageLabel()->geometry().bottom(), 54);
        QVERIFY(picker->sourceList()->geometry().top() > picker->messageLabel()->geometry().bottom());
        QVERIFY(picker->helpButton()->geometry().left() < picker->selectButton()->geometry().left());
        QVERIFY(picker->selectButton()->geometry().right() < picker->cancelButton()->geometry().left());
        QCOMPARE(picker->helpButton()->geometry().top(), picker->cancelButton()->geometry().top());
        QVERIFY(picker->helpButton()->geometry().top() > picker->sourceList()->geometry().bottom());
        window->OnCancelSelectPrimitive();
        rig->destroy(window);
    }

    // "?" asks the core for the page "gr_win1.htm" of the help folder, by a
    // click or Space; the picker stays open. Return on it is the picker's
    // own, the selection: no page opens.
    void help()
    {
        const QString folder = GetPathByFolderType(&SendMessageCallback, &rig->core(), FX_FOLDER_HELP);
        QVERIFY(QDir().mkpath(folder));
        QFile page(folder + "/gr_win1.htm");
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write("<html>picker</html>");
        page.close();
        CVGraphWidget* window = withPicker();
        QVERIFY(window);
        CSelectPrimitiveWidget* picker = window->m_pSelectPrimitive;
        opened.clear();
        QTest::mouseClick(picker->helpButton(), Qt::LeftButton);
        QTest::keyClick(picker->helpButton(), Qt::Key_Space);
        QCOMPARE(opened, (QList<QUrl>{QUrl::fromLocalFile(page.fileName()), QUrl::fromLocalFile(page.fileName())}));
        QCOMPARE(window->m_pSelectPrimitive, picker);
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            if (!window->m_pSelectPrimitive) {
                window->CreateIndicatorFromMenu("MA", rig->indicators());
                QVERIFY(window->m_pSelectPrimitive);
            }
            picker = window->m_pSelectPrimitive;
            QTest::keyClick(picker->helpButton(), key);
            QCOMPARE(opened.size(), 2);
            QVERIFY(!window->m_pSelectPrimitive);
        }
        rig->destroy(window);
    }
};

QTEST_MAIN(TestChartPickerLook)
#include "tst_chartpickerlook.moc"
