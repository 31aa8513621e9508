// The statement window opens within the screen it opens on: the page's own
// 1000 x 540 where the screen holds it, bounded on a smaller screen (a
// laptop's 1024 x 768 shown at 125 %: 819 x 614 logical pixels). The program
// runs once on each screen (the scale factor of its run makes it).
#include "modkit/testing/testenvironment.h"
#include "modkit/ui/windowplacement.h"
#include "modules/dealing/soundplayer.h"
#include "modules/dealing/tests/dealingwidget/widgetsession.h"
#include "modules/dealing/window/viewreportqn.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTextEdit>
#include <QtTest>

using namespace dealingtest;

class TestReportViewerScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { dealing::setSoundPlayer([](int, const QString&) {}); }
    void cleanupTestCase() { dealing::setSoundPlayer(nullptr); }

    // Opened as the trader opens it, by the dealing window: its frame and the
    // frame a window manager adds (a title bar and borders) lie on the
    // screen's available area, so that every column, the scroll bar and the
    // title bar's buttons can be reached.
    void opensWithinTheScreen()
    {
        fxtest::TestEnvironment env;
        QVERIFY(env.IsValid());
        QScreen* screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        const QRect area = screen->availableGeometry();
        const QByteArray expected = qgetenv("FX_EXPECTED_SCREEN");
        if (!expected.isEmpty())
            QCOMPARE(QStringLiteral("%1x%2").arg(area.width()).arg(area.height()), QString::fromLatin1(expected));
        CWidgetSession s;
        QVERIFY(s.logIn(0));
        s.session()->reports().startBalance = 5000;
        s.session()->reports().endBalance = 4986.5;
        s.widget->ShowReportMessage(0);
        CViewReportQN* viewer = s.widget->reportViewer();
        QVERIFY(viewer);
        QVERIFY(viewer->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(viewer));
        const QRect frame = viewer->frameGeometry();
        const QString where = QStringLiteral("frame %1,%2 %3x%4 on %5x%6")
                                  .arg(frame.x())
                                  .arg(frame.y())
                                  .arg(frame.width())
                                  .arg(frame.height())
                                  .arg(area.width())
                                  .arg(area.height());
        QVERIFY2(area.contains(frame), qPrintable(where));
        // A window manager's frame is larger than the test platform's.
        const QSize framed = viewer->size() + QSize(2 * windowplacement::kAssumedBorder,
                                                    windowplacement::kAssumedTitleHeight + windowplacement::kAssumedBorder);
        QVERIFY2(framed.width() <= area.width() && framed.height() <= area.height(), qPrintable(where));
        QVERIFY(viewer->minimumWidth() <= viewer->width() && viewer->minimumHeight() <= viewer->height());
        // Where the screen holds the page's own size, the window has it.
        const QSize own(1000, 540);
        const bool holds = own.width() + 2 * windowplacement::kAssumedBorder <= area.width() &&
            own.height() + windowplacement::kAssumedTitleHeight + windowplacement::kAssumedBorder <= area.height();
        if (holds) {
            QCOMPARE(viewer->size(), own);
            QCOMPARE(viewer->minimumSize(), QSize(800, 300));
        } else {
            // Smaller only where the screen is: a height it holds is kept.
            if (own.height() + windowplacement::kAssumedTitleHeight + windowplacement::kAssumedBorder <= area.height())
                QCOMPARE(viewer->height(), own.height());
            QVERIFY(viewer->width() < own.width());
        }
        // The page shows in the smaller window as in the larger one.
        QVERIFY(viewer->pageView()->toPlainText().contains(QStringLiteral("4,986.50")));
        viewer->close();
    }
};

QTEST_MAIN(TestReportViewerScreen)
#include "tst_reportviewerscreen.moc"
