// The main-window module in the real core, with stand-in owners of the
// dealing and news components: the window's build, its picture, the
// component exchanges, the splitter lock and the close sequence.
#include "core/app/core.h"
#include "core/i18n/translator.h"
#include "core/testing/fixturehost.h"
#include "core/testing/xercesscope.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/testing/testenvironment.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLibrary>
#include <QMainWindow>
#include <QPointer>
#include <QSplitter>
#include <QStatusBar>
#include <QtTest>

#include <memory>

namespace {
struct Seen
{
    QString who;
    int message;
    intptr_t wparam;
};
QList<Seen> g_seen;

void hook(const char* who, int message, intptr_t wparam, intptr_t)
{
    g_seen.append({QString::fromLatin1(who), message, wparam});
}

const char kDealing[] = "DealingQuarne";
const char kNews[] = "fxNewsQuarne";

int countOf(const QString& who, int message)
{
    int n = 0;
    for (const Seen& seen : g_seen)
        n += (seen.who == who && seen.message == message) ? 1 : 0;
    return n;
}

int firstIndex(const QString& who, int message)
{
    for (int i = 0; i < g_seen.size(); ++i)
        if (g_seen[i].who == who && g_seen[i].message == message)
            return i;
    return -1;
}

int lastIndex(const QString& who, int message)
{
    for (int i = g_seen.size() - 1; i >= 0; --i)
        if (g_seen[i].who == who && g_seen[i].message == message)
            return i;
    return -1;
}

QMainWindow* findMainWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "Vormi main window" && widget->inherits("CMainWindow"))
            return qobject_cast<QMainWindow*>(widget);
    return nullptr;
}
} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

    fxtest::XercesScope m_xerces;
    std::unique_ptr<fxtest::TestEnvironment> m_env;
    std::unique_ptr<CCore> m_core;
    QPointer<QMainWindow> m_window;

    // Loads the main-window module and the stubs into a fresh core and runs
    // the start sequence up to the shown main window.
    void start(bool withStubs)
    {
        g_seen.clear();
        m_env.reset(new fxtest::TestEnvironment());
        QVERIFY(m_env->IsValid());
        m_core.reset(new CCore());
        m_core->SetPaths(m_env->Path() + "/root", m_env->Home());
        QDir().mkpath(m_env->Path() + "/root/share/apps/quarneforex/etc");
        QCOMPARE(m_core->LoadModule(FX_MAINWINDOW_MODULE, nullptr), 0);
        if (withStubs) {
            for (const char* stub : {"fxfix_dealingstub", "fxfix_newsstub"}) {
                QCOMPARE(m_core->LoadModule(fixturePath(stub), nullptr), 0);
                auto set = reinterpret_cast<void (*)(void (*)(const char*, int, intptr_t, intptr_t))>(
                    QLibrary(fixturePath(stub)).resolve("FixtureSetHook"));
                QVERIFY(set);
                set(&hook);
            }
        }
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

    QSplitter* splitter() const { return m_window ? m_window->findChild<QSplitter*>() : nullptr; }

    static QWidget* stubParent(const char* stub)
    {
        auto parent = reinterpret_cast<QWidget* (*)()>(QLibrary(fixturePath(stub)).resolve("FixtureLastParent"));
        return parent ? parent() : nullptr;
    }

private slots:
    void cleanup()
    {
        if (m_core)
            stop();
    }

    // Dealing above news, both with area, the status bar at the bottom with
    // its grey top line and the clock text; the components fill their hosts.
    void picture()
    {
        start(true);
        QSplitter* split = splitter();
        QVERIFY(split);
        QCOMPARE(split->count(), 2);
        QWidget* dealing = split->widget(0);
        QWidget* news = split->widget(1);
        QCOMPARE(dealing->metaObject()->className(), "CIdsData");
        QCOMPARE(news->metaObject()->className(), "CNewsData");

        const QRect dealingArea(dealing->mapTo(m_window.data(), QPoint(0, 0)), dealing->size());
        const QRect newsArea(news->mapTo(m_window.data(), QPoint(0, 0)), news->size());
        const QRect barArea = m_window->statusBar()->geometry();
        QVERIFY(!dealingArea.isEmpty());
        QVERIFY(!newsArea.isEmpty());
        QVERIFY(dealingArea.bottom() < newsArea.top());
        QVERIFY(newsArea.bottom() < barArea.top());
        QCOMPARE(barArea.bottom(), m_window->height() - 1);
        QVERIFY(dealingArea.height() >= split->handleWidth() + 415);
        QVERIFY(newsArea.height() >= 54);

        const QImage shot = m_window->grab().toImage();
        QCOMPARE(shot.size(), m_window->size() * m_window->devicePixelRatioF());
        // The dealing stub paints blue, the news stub red below the 34-pixel header.
        QCOMPARE(shot.pixelColor(dealingArea.center()), QColor(30, 30, 200));
        QCOMPARE(shot.pixelColor(newsArea.left() + 5, newsArea.top() + 34 + (newsArea.height() - 34) / 2),
                 QColor(200, 30, 30));
        // The header strip itself is white, the bar's top row grey.
        QCOMPARE(shot.pixelColor(newsArea.left() + 95, newsArea.top() + 2), QColor(Qt::white));
        QCOMPARE(shot.pixelColor(barArea.left() + 5, barArea.top()), QColor(149, 147, 133));

        QLabel* clock = nullptr;
        for (QLabel* label : m_window->statusBar()->findChildren<QLabel*>())
            if (label->text().startsWith("   GMT:  "))
                clock = label;
        QVERIFY(clock);
        QVERIFY(clock->text().endsWith("  "));
        QVERIFY(clock->isVisible());
    }

    // Each stub is asked once to create its component in a widget the
    // application knows (the panel's host), then told of every resize.
    void componentsCreatedAndFitted()
    {
        start(true);
        QSplitter* split = splitter();
        for (const char* who : {kDealing, kNews}) {
            QCOMPARE(countOf(who, FX_WINDOWCOMPONENT_CREATE), 1);
            QVERIFY(firstIndex(who, FX_WINDOWCOMPONENT_RESIZE) > firstIndex(who, FX_WINDOWCOMPONENT_CREATE));
        }
        QWidget* dealingHost = stubParent("fxfix_dealingstub");
        QWidget* newsHost = stubParent("fxfix_newsstub");
        QVERIFY(dealingHost);
        QVERIFY(newsHost);
        QCOMPARE(dealingHost->parentWidget(), split->widget(0));
        QCOMPARE(newsHost->parentWidget(), split->widget(1));
        QCOMPARE(dealingHost->geometry(), split->widget(0)->rect());
        QCOMPARE(newsHost->geometry(), QRect(0, 34, split->widget(1)->width(), split->widget(1)->height() - 34));

        // A move of the handle resizes both panels; each owner hears of it.
        const int dealingBefore = countOf(kDealing, FX_WINDOWCOMPONENT_RESIZE);
        const int newsBefore = countOf(kNews, FX_WINDOWCOMPONENT_RESIZE);
        const QList<int> sizes = split->sizes();
        split->setSizes({sizes[0] + 40, sizes[1] - 40});
        QTRY_VERIFY(countOf(kDealing, FX_WINDOWCOMPONENT_RESIZE) > dealingBefore);
        QTRY_VERIFY(countOf(kNews, FX_WINDOWCOMPONENT_RESIZE) > newsBefore);
        QCOMPARE(dealingHost->geometry(), split->widget(0)->rect());

        // The news panel fetched the stub's types and shows the selected one.
        QLabel* type = split->widget(1)->findChild<QLabel*>("LabelNewsType");
        QVERIFY(type);
        QCOMPARE(type->text(), QString("Deutsch"));
        // Once when the panel is built, once more after the saved state is read.
        QCOMPARE(countOf(kNews, NI_GET_TYPES_NEWS_COUNT), 2);
        QCOMPARE(countOf(kNews, NI_GET_TYPES_NEWS), 2);
    }

    // The hide control collapses the news panel to its strip and locks the
    // handle; a drag of the locked handle changes nothing; expanding unlocks.
    void collapseAndLockedHandle()
    {
        start(true);
        QSplitter* split = splitter();
        QWidget* news = split->widget(1);
        QLabel* hide = nullptr;
        for (QLabel* label : news->findChildren<QLabel*>())
            if (label->text() == "Hide")
                hide = label;
        QVERIFY(hide);

        QTest::mouseClick(news, Qt::LeftButton, Qt::NoModifier, QPoint(hide->x() + 2, 15));
        QTRY_COMPARE(news->height(), 34);
        QCOMPARE(hide->text(), QString("Expand"));

        QSplitterHandle* handle = split->handle(1);
        const QList<int> locked = split->sizes();
        const QPoint start(handle->width() / 2, handle->height() / 2);
        QMouseEvent press(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(handle, &press);
        QMouseEvent move(QEvent::MouseMove, start - QPoint(0, 80), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(handle, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, start - QPoint(0, 80), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(handle, &release);
        QCOMPARE(split->sizes(), locked);

        // Collapsed, only the expand zone at the right answers.
        QTest::mouseClick(news, Qt::LeftButton, Qt::NoModifier, QPoint(hide->x() + 2, 15));
        QTRY_VERIFY(news->height() > 34);
        QCOMPARE(hide->text(), QString("Hide"));

        const QList<int> unlocked = split->sizes();
        QApplication::sendEvent(handle, &press);
        QApplication::sendEvent(handle, &move);
        QApplication::sendEvent(handle, &release);
        QVERIFY(split->sizes() != unlocked);
    }

    // Closing asks every module (3081) first, saves the settings file with
    // the components' own nodes, and only then destroys the components.
    void closeInOrder()
    {
        start(true);
        const QString settings = m_env->Home() + "/.quarneforex/etc/mainWindow.vsd";
        g_seen.clear();
        m_window->close();
        QTRY_VERIFY(m_window.isNull());
        for (const char* who : {kDealing, kNews}) {
            QCOMPARE(countOf(who, CORE_MAINWINDOW_ISCLOSE), 1);
            QCOMPARE(countOf(who, CORE_SAVE_REQUEST), 1);
            QCOMPARE(countOf(who, FX_WINDOWCOMPONENT_DELETE), 1);
            QVERIFY(lastIndex(who, FX_WINDOWCOMPONENT_DELETE) > lastIndex(kDealing, CORE_MAINWINDOW_ISCLOSE));
            QVERIFY(lastIndex(who, FX_WINDOWCOMPONENT_DELETE) > lastIndex(kNews, CORE_MAINWINDOW_ISCLOSE));
            QVERIFY(lastIndex(who, CORE_SAVE_REQUEST) > lastIndex(who, CORE_MAINWINDOW_ISCLOSE));
        }
        // The news component is saved before the dealing component.
        QVERIFY(lastIndex(kNews, CORE_SAVE_REQUEST) < lastIndex(kDealing, CORE_SAVE_REQUEST));
        QFile file(settings);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY2(text.contains("QUARNEWIDGET"), text.constData());
        QVERIFY(text.contains("Window1"));
        QVERIFY(text.contains("StubDealingQuarne"));
        QVERIFY(text.contains("StubfxNewsQuarne"));
        stop();
    }

    // Without the dealing and news modules the window opens with two empty
    // panels and closes cleanly.
    void withoutComponents()
    {
        start(false);
        QSplitter* split = splitter();
        QVERIFY(split);
        QCOMPARE(split->count(), 2);
        QVERIFY(split->widget(0)->height() > 0);
        QVERIFY(split->widget(1)->height() > 0);
        QLabel* type = split->widget(1)->findChild<QLabel*>("LabelNewsType");
        QVERIFY(type);
        QCOMPARE(type->text(), QString(" "));
        QVERIFY(g_seen.isEmpty());
        const QString settings = m_env->Home() + "/.quarneforex/etc/mainWindow.vsd";
        m_window->close();
        QTRY_VERIFY(m_window.isNull());
        QVERIFY(QFile::exists(settings));
        stop();
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
