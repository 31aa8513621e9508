// The main-window classes against a scripted core: the module's message
// entry when something throws, the splitter's handles, and the two panels'
// exchanges with their owners (news-type counts from the news module are
// bounded before use).
#include "modules/mainwindow/aboutdlg.h"
#include "modules/mainwindow/fxqsplitter.h"
#include "modules/mainwindow/idsdata.h"
#include "modules/mainwindow/mainwindow.h"
#include "modules/mainwindow/mainwindowmodule.h"
#include "modules/mainwindow/newsdata.h"
#include "modules/mainwindow/newstatusbar.h"
#include "modules/mainwindow/nresizeevent.h"

#include "modkit/records/coremessages.h"
#include "modkit/testing/fakecore.h"
#include "modkit/testing/testenvironment.h"
#include "modkit/ui/desktophelpers.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QtTest>

#include <cstring>
#include <memory>
#include <stdexcept>

FX_DECLARE_MODULE(CMainWindowModule)

namespace {
int g_newsOwner = 0;
int g_dealingOwner = 0;

int countTo(const fxtest::CFakeCore& core, int message)
{
    return core.Count(message);
}

QString readLog()
{
    QFile file("./temp/maingui.log");
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

// Answers the news-type requests as a news module would: `count` types, and
// after the fetch `rewritten` in the count word.
void answerNews(fxtest::CFakeCore& core, int count, int rewritten)
{
    core.Answer(NI_GET_TYPES_NEWS_COUNT, [count](void*, FX_WPARAM wparam, FX_LPARAM) {
        reinterpret_cast<niNewsPropertyQuarne*>(wparam)->count = count;
        return 0;
    });
    core.Answer(NI_GET_TYPES_NEWS, [count, rewritten](void*, FX_WPARAM wparam, FX_LPARAM) {
        auto* record = reinterpret_cast<niNewsPropertyQuarne*>(wparam);
        for (int i = 0; i < count && record->items; ++i) {
            record->items[i].id = i;
            record->items[i].name[0] = 'A' + (i % 26);
        }
        record->count = rewritten;
        return 0;
    });
}
} // namespace

class TestMainWindowClasses : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::TestEnvironment> m_env;
    std::unique_ptr<fxtest::CFakeCore> m_core;

private slots:
    void init()
    {
        m_env.reset(new fxtest::TestEnvironment());
        m_core.reset(new fxtest::CFakeCore());
        m_core->Attach(module);
    }
    void cleanup()
    {
        m_core.reset();
        m_env.reset();
    }

    // A failure while the window is built ends the start in order (result 2)
    // instead of leaving a process without a window.
    void failedBuildEndsInOrder()
    {
        m_core->Answer(CORE_CREATE_STYLE,
                       [](void*, FX_WPARAM, FX_LPARAM) -> int { throw std::runtime_error("no style"); });
        coreCreateMainWindow record;
        std::memset(&record, 0, sizeof(record));
        QCOMPARE(ReceiveMessage(nullptr, CORE_CREATE_MAINWINDOW, reinterpret_cast<FX_WPARAM>(&record), 0), 0);
        QCOMPARE(record.result, 2);
        QVERIFY(!module.GetMainWindow());
        intptr_t window = 0;
        ReceiveMessage(nullptr, MWI_GET_MAINWINDOW_HANDLE, reinterpret_cast<FX_WPARAM>(&window), 0);
        QCOMPARE(window, intptr_t(0));
        QVERIFY(readLog().contains("Unknown throw in <CMainWindowModule>"));
        ReceiveMessage(nullptr, CORE_STOP_MODULE, 0, 0);
    }

    // The skin event is there for its subscribers once the interfaces exist.
    void skinEventCreatedWithTheInterfaces()
    {
        QStringList created;
        m_core->Answer(CORE_CREATE_EVENT, [&created](void*, FX_WPARAM wparam, FX_LPARAM) {
            created << QString::fromLatin1(reinterpret_cast<const coreCreateEvent*>(wparam)->name);
            return 0;
        });
        ReceiveMessage(nullptr, CORE_CREATE_INTERFACE, 0, 0);
        QVERIFY2(created.contains("SkinEventData"), qPrintable(created.join(',')));
        ReceiveMessage(nullptr, CORE_STOP_MODULE, 0, 0);
    }

    // An exception at the message entry is logged and answered, never thrown
    // into the core.
    void throwAtEntryIsCaught()
    {
        m_core->Answer(CORE_GET_INTERFACE, [](void*, FX_WPARAM, FX_LPARAM) -> int { throw 42; });
        QCOMPARE(ReceiveMessage(nullptr, CORE_START_MODULE, 0, 0), 1);
        QVERIFY(readLog().contains("Unknown throw in <CMainWindowModule>"));
        QCOMPARE(ReceiveMessage(nullptr, MWI_READ_SEPARATORS, 0, 0), 1);
        ReceiveMessage(nullptr, CORE_STOP_MODULE, 0, 0);
    }

    // Every new handle can be dragged until it is locked; a lock is per handle.
    void splitterHandles()
    {
        CFxQSplitter splitter(Qt::Vertical);
        for (int i = 0; i < 3; ++i)
            splitter.addWidget(new QWidget());
        QVERIFY(splitter.getAllowMoveSplitter(1));
        QVERIFY(splitter.getAllowMoveSplitter(2));
        splitter.setAllowMoveSplitter(false, 1);
        QVERIFY(!splitter.getAllowMoveSplitter(1));
        QVERIFY(splitter.getAllowMoveSplitter(2));
        splitter.setAllowMoveSplitter(false, 9);
        QVERIFY(!splitter.getAllowMoveSplitter(9));
    }

    void newsCountBounded_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("rewritten");
        QTest::addColumn<int>("entries");
        QTest::newRow("three") << 3 << 3 << 3;
        QTest::newRow("none") << 0 << 0 << 0;
        QTest::newRow("negative") << -5 << -5 << 0;
        QTest::newRow("beyond any table") << (1 << 30) << (1 << 30) << 0;
        QTest::newRow("grown after the table was made") << 2 << 5000 << 2;
        QTest::newRow("negative after the fetch") << 2 << -1 << 2;
    }

    // Whatever count the news module reports, the header is built and the
    // menu holds only entries that exist.
    void newsCountBounded()
    {
        QFETCH(int, count);
        QFETCH(int, rewritten);
        QFETCH(int, entries);
        answerNews(*m_core, count, rewritten);
        CNewsData panel(nullptr, &g_newsOwner);
        QCOMPARE(panel.newsParameters().count, entries);
        QVERIFY(panel.typeMenu());
        QCOMPARE(panel.typeMenu()->actions().size(), entries);
        QVERIFY(panel.typeLabel());
        QVERIFY(panel.soundLabel());
        QVERIFY(panel.captionLabel());
        QCOMPARE(panel.typeLabel()->text(), QString(" "));
        panel.resize(1000, 300);
        panel.SetSizeWidget();
    }

    void newsLayoutAndSound()
    {
        answerNews(*m_core, 2, 2);
        CNewsData panel(nullptr, &g_newsOwner);
        QCOMPARE(countTo(*m_core, FX_WINDOWCOMPONENT_CREATE), 1);
        panel.resize(1000, 300);
        panel.SetSizeWidget();
        QCOMPARE(panel.componentHost()->geometry(), QRect(0, 34, 1000, 266));
        QCOMPARE(panel.soundLabel()->pos(), QPoint(979, 8));

        m_core->Clear();
        QTest::mousePress(&panel, Qt::LeftButton, Qt::NoModifier, QPoint(985, 35));
        QTest::mousePress(&panel, Qt::RightButton, Qt::NoModifier, QPoint(985, 10));
        QCOMPARE(m_core->Sent().size(), size_t(0));
        const uint8_t sound = panel.newsParameters().sound;
        QTest::mousePress(&panel, Qt::LeftButton, Qt::NoModifier, QPoint(985, 10));
        QCOMPARE(int(panel.newsParameters().sound), sound ? 0 : 1);
        QTest::mousePress(&panel, Qt::LeftButton, Qt::NoModifier, QPoint(985, 10));
        QCOMPARE(panel.newsParameters().sound, sound);
        QCOMPARE(countTo(*m_core, NI_SET_TYPES_NEWS), 2);

        // A menu choice selects exactly that type and is sent once.
        m_core->Clear();
        panel.activatedNewsMenu(panel.typeMenu()->actions().at(1));
        QCOMPARE(countTo(*m_core, NI_SET_TYPES_NEWS), 1);
        QCOMPARE(int(panel.newsParameters().items[0].selected), 0);
        QCOMPARE(int(panel.newsParameters().items[1].selected), 1);
        QCOMPARE(panel.typeLabel()->text(), QString("B"));
    }

    // The status bar: the text label left of the added labels, which show;
    // the text label as wide as its text; painted in the main window's colour
    // under a grey top line whatever the bar's own palette says.
    void statusBar()
    {
        QMainWindow window;
        QPalette colours = window.palette();
        colours.setColor(QPalette::Window, QColor(10, 200, 10));
        window.setPalette(colours);
        auto* bar = new CNewStatusBar(&window);
        QCOMPARE(window.statusBar(), static_cast<QStatusBar*>(bar));
        CFxLabel* clock = bar->AddLabel("clock");
        CFxLabel* second = bar->AddLabel("second");
        bar->Create();
        window.resize(400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(clock->isVisible() && second->isVisible());
        QVERIFY(bar->textLabel()->x() < clock->x());
        QVERIFY(clock->x() < second->x());

        const QString text = "A longer status text";
        const int height = bar->textLabel()->height();
        bar->SetStatusText(text);
        QCOMPARE(bar->textLabel()->width(), bar->textLabel()->fontMetrics().boundingRect(text).width());
        QCOMPARE(bar->textLabel()->height(), height);
        bar->SetStatusText(QString());
        QCOMPARE(bar->textLabel()->width(), 0);

        QPalette own = bar->palette();
        own.setColor(QPalette::Window, QColor(200, 0, 200));
        bar->setPalette(own);
        const QImage shot = bar->grab().toImage();
        QCOMPARE(shot.pixelColor(bar->width() / 2, 0), QColor(149, 147, 133));
        QCOMPARE(shot.pixelColor(bar->width() - 1, 0), QColor(149, 147, 133));
        QCOMPARE(shot.pixelColor(2, bar->height() / 2), QColor(10, 200, 10));
    }

    // The About box's links: a mail link opens the mail program with one
    // "mailto:", a site link the browser.
    void aboutLinks_data()
    {
        QTest::addColumn<QUrl>("link");
        QTest::addColumn<QString>("opened");
        QTest::newRow("mail") << QUrl("mailto:support@quarneforex.invalid") << "mailto:support@quarneforex.invalid";
        QTest::newRow("site") << QUrl("http://127.0.0.1/") << "http://127.0.0.1/";
    }

    void aboutLinks()
    {
        QFETCH(QUrl, link);
        QFETCH(QString, opened);
        QList<QUrl> seen;
        auto keep = DesktopLauncher::desktopOpener();
        DesktopLauncher::desktopOpener() = [&seen](const QUrl& url) {
            seen << url;
            return true;
        };
        CTextBrowser browser(nullptr, "links");
        browser.linkBrokerClicked(link);
        DesktopLauncher::desktopOpener() = keep;
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.first().toString(), opened);
    }

    void clockText() { QCOMPARE(CMainWindow::clockText("1/2/2010 3:04:05"), QString("   GMT:  1/2/2010 3:04:05  ")); }

    void folderNames_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("backslashes and a trailing one") << "C:\\Vormi\\bin\\"
                                                        << "C:/Vormi/bin";
        QTest::newRow("one slash") << "/"
                                   << "/";
        QTest::newRow("one character") << "a"
                                       << "a";
        QTest::newRow("two trailing slashes keep one") << "/home/u//"
                                                       << "/home/u/";
        QTest::newRow("empty") << ""
                               << "";
    }

    void folderNames()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(TestNameDirForChar(path), expected);
    }

    // The dealing panel takes the size notice and nothing else of its type.
    void dealingSizeNotice()
    {
        CIdsData panel(nullptr, &g_dealingOwner);
        QCOMPARE(m_core->Last(FX_WINDOWCOMPONENT_CREATE)->target, static_cast<void*>(&g_dealingOwner));
        panel.resize(300, 200);
        const QSize before = panel.size();
        m_core->Clear();
        QEvent plain(nresizeEventType());
        QApplication::sendEvent(&panel, &plain);
        QCOMPARE(panel.size(), before);
        QCOMPARE(m_core->Sent().size(), size_t(0));
        QCoreApplication::postEvent(&panel, new CNResizeEvent(1000, 500));
        QTRY_COMPARE(panel.size(), QSize(1000, 500));
        QVERIFY(countTo(*m_core, FX_WINDOWCOMPONENT_RESIZE) >= 1);
    }
};

QTEST_MAIN(TestMainWindowClasses)
#include "tst_mainwindowclasses.moc"
