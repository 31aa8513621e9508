// The main window's services and look in the real core with the real main
// window: a module's status fields sent before the window exists appear when
// it is built, later ones at once; menu entries are numbered and kept but
// never shown; the window is painted in the skin's colours.
#include "core/app/core.h"
#include "core/i18n/translator.h"
#include "core/testing/fixturehost.h"
#include "core/testing/xercesscope.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/testing/testenvironment.h"

#include <QApplication>
#include <QLabel>
#include <QLibrary>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QSplitter>
#include <QStyle>
#include <QStatusBar>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {
QMainWindow* findMainWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "Vormi main window" && widget->inherits("CMainWindow"))
            return qobject_cast<QMainWindow*>(widget);
    return nullptr;
}

template <class F> F fixture(const char* symbol)
{
    return reinterpret_cast<F>(QLibrary(fixturePath("fxfix_serviceclient")).resolve(symbol));
}

QWidget* widgetOf(intptr_t window)
{
    for (QWidget* widget : QApplication::allWidgets())
        if (reinterpret_cast<intptr_t>(widget) == window)
            return widget;
    return nullptr;
}

void setText(unsigned short* field, int units, const QString& text)
{
    std::memset(field, 0, size_t(units) * 2);
    std::memcpy(field, text.utf16(), size_t(qMin(text.size(), units - 1)) * 2);
}
} // namespace

class TestChrome : public QObject
{
    Q_OBJECT

    fxtest::XercesScope m_xerces;
    std::unique_ptr<fxtest::TestEnvironment> m_env;
    std::unique_ptr<CCore> m_core;
    QPointer<QMainWindow> m_window;

    void start()
    {
        m_env.reset(new fxtest::TestEnvironment());
        QVERIFY(m_env->IsValid());
        m_core.reset(new CCore());
        m_core->SetPaths(m_env->Path() + "/root", m_env->Home());
        QDir().mkpath(m_env->Path() + "/root/share/apps/quarneforex/etc");
        QCOMPARE(m_core->LoadModule(FX_MAINWINDOW_MODULE, nullptr), 0);
        QCOMPARE(m_core->LoadModule(fixturePath("fxfix_serviceclient"), nullptr), 0);
        QApplication::installTranslator(m_core->Translator());
        m_core->InitializeModules(&SendMessageCallback, &PostMessageCallback);
        m_core->CreateInterfaces(0, nullptr);
        m_core->StartModules(0, nullptr);
        QCOMPARE(m_core->RunMainWindow(0, nullptr), 0);
        m_window = findMainWindow();
        QVERIFY(m_window);
        QVERIFY(QTest::qWaitForWindowExposed(m_window.data()));
    }

    void stop()
    {
        if (m_window)
            m_window->close();
        QTRY_VERIFY(m_window.isNull());
        if (m_core) {
            m_core->StopModules();
            QApplication::removeTranslator(m_core->Translator());
        }
        m_core.reset();
        m_env.reset();
    }

private slots:
    void cleanup()
    {
        if (m_core)
            stop();
    }

    void statusFieldsThroughTheCore();
    void menuEntriesKeptNotShown();
    void paintedWithTheSkin();
};

void TestChrome::statusFieldsThroughTheCore()
{
    start();
    QStatusBar* bar = m_window->statusBar();
    const msb_text* early = fixture<msb_text* (*)()>("FixtureEarlyText")();
    const msb_progress* earlyProgress = fixture<msb_progress* (*)()>("FixtureEarlyProgress")();
    auto sendStatus = fixture<int (*)(int, void*)>("FixtureSendStatus");
    QVERIFY(early && earlyProgress && sendStatus);

    // Sent before the window existed: numbered, no widget handed back, shown now.
    QCOMPARE(early->id, 0);
    QCOMPARE(early->window, intptr_t(0));
    QCOMPARE(earlyProgress->id, 0);
    QLabel* earlyLabel = nullptr;
    for (QLabel* label : bar->findChildren<QLabel*>())
        if (label->text() == "fixture text")
            earlyLabel = label;
    QVERIFY(earlyLabel);
    QVERIFY(earlyLabel->isVisible());
    QCOMPARE(earlyLabel->width(), 90);
    const auto bars = bar->findChildren<QProgressBar*>();
    QCOMPARE(bars.size(), 1);
    QCOMPARE(bars.at(0)->value(), 4);
    QCOMPARE(bars.at(0)->maximum(), 8);

    // After binding the sender gets its widget and changes it itself.
    msb_text later;
    std::memset(&later, 0, sizeof(later));
    setText(later.text, 256, "later");
    later.placement = 2;
    later.orderKey = 1000;
    later.width = 50;
    QCOMPARE(sendStatus(MSB_ADD_TEXT, &later), 0);
    QCOMPARE(later.id, 1);
    auto* laterLabel = qobject_cast<QLabel*>(widgetOf(later.window));
    QVERIFY(laterLabel);
    QCOMPARE(laterLabel->text(), QString("later"));
    QVERIFY(earlyLabel->x() < laterLabel->x());

    // The early field can be changed by its id although its sender never got the widget.
    msb_text change = *early;
    setText(change.text, 256, "changed");
    sendStatus(MSB_CHANGE_TEXT, &change);
    QCOMPARE(earlyLabel->text(), QString("changed"));

    msb_message message;
    std::memset(&message, 0, sizeof(message));
    setText(message.text, 256, "Downloading");
    message.timeout = 40;
    sendStatus(MSB_ADD_MESSAGE, &message);
    QCOMPARE(bar->currentMessage(), QString("Downloading"));
    QTRY_COMPARE_WITH_TIMEOUT(bar->currentMessage(), QString(), 5000);

    QPointer<QProgressBar> progress = bars.at(0);
    msb_progress gone = *earlyProgress;
    sendStatus(MSB_DELETE_PROGRESS, &gone);
    QCOMPARE(gone.id, -1);
    QCOMPARE(gone.window, intptr_t(0));
    QVERIFY(progress.isNull());
    sendStatus(MSB_DELETE_TEXT, &later);
    QCOMPARE(later.id, -1);
    QVERIFY(!widgetOf(reinterpret_cast<intptr_t>(laterLabel)));
}

void TestChrome::menuEntriesKeptNotShown()
{
    start();
    const mm_menu_item* item = fixture<mm_menu_item* (*)()>("FixtureMenuItem")();
    QVERIFY(item);
    // The module's menu and entry came first (while the window was loading),
    // then the core's: look-ups answer nothing, so each made a menu of its
    // own, and no id is given twice.
    QCOMPARE(item->parentId, 1000);
    QCOMPARE(item->id, 1001);
    void* service = m_core->FirstInterface(iface::MainMenu, iface::OwnerTolmar, iface::MainMenuObject);
    QVERIFY(service);
    mm_menu_item next;
    std::memset(&next, 0, sizeof(next));
    next.parentId = 1000;
    setText(next.text, 256, "Next");
    QCOMPARE(m_core->SendMessage(service, MM_ADD_MENU_ITEM, reinterpret_cast<FX_WPARAM>(&next), 0), 0);
    QCOMPARE(next.id, 1004);
    for (QMenuBar* menuBar : m_window->findChildren<QMenuBar*>())
        for (QAction* action : menuBar->actions())
            QVERIFY(action->text() != "Import");
}

void TestChrome::paintedWithTheSkin()
{
    start();
    QVERIFY(QApplication::style()->inherits("CVormiStyle"));
    const QImage shot = m_window->grab().toImage();
    // The status bar in the skin's window colour under its grey top line.
    const QRect bar = m_window->statusBar()->geometry();
    QCOMPARE(shot.pixelColor(bar.left() + 2, bar.top() + 3), QColor(243, 243, 247));
    QCOMPARE(shot.pixelColor(bar.left() + 2, bar.top()), QColor(149, 147, 133));
    // The handle between the panels is the style's splitter: light fill
    // between a grey, a white and a dark line.
    auto* split = m_window->findChild<QSplitter*>();
    QVERIFY(split);
    QSplitterHandle* handle = split->handle(1);
    QVERIFY(handle);
    const QRect area(handle->mapTo(m_window.data(), QPoint(0, 0)), handle->size());
    QCOMPARE(handle->height(), 6);
    const int x = area.left() + 3;
    QCOMPARE(shot.pixelColor(x, area.top()), QColor(143, 143, 143));
    QCOMPARE(shot.pixelColor(x, area.top() + 1), QColor(255, 255, 255));
    QCOMPARE(shot.pixelColor(x, area.top() + 3), QColor(236, 236, 236));
    QCOMPARE(shot.pixelColor(x, area.bottom()), QColor(86, 86, 86));
}

QTEST_MAIN(TestChrome)
#include "tst_chrome.moc"
