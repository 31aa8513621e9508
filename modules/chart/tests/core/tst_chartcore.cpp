// The chart plug-in through the real core beside a fixture main window:
// windows made in a host of the test, instruments given to them, the
// workspace notice, the owner question, the warning of a template without
// data, and windows destroyed.
#include "core/app/core.h"
#include "core/i18n/translator.h"
#include "core/testing/fixturehost.h"
#include "modkit/module/interfacekey.h"
#include "modkit/records/chartrecords.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/testing/scripteddialogs.h"
#include "modkit/testing/testenvironment.h"
#include "modules/chart/tests/fixtures/chartfixtures.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QtTest>

#include <cstring>
#include <memory>
#include <stdexcept>

// Throws from inside the chart's handler the first time the window is resized.
class ThrowOnResize : public QObject
{
public:
    // Expected to be exactly 1 after the failing message, so a handler that tried the resize again
    // after the throw would show up here.
    int thrown = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize) {
            // Counted before the throw, since nothing after it runs. While the filter is installed
            // each resize event throws, so the test removes it before the resize that has to
            // succeed.
            ++thrown;
            throw std::runtime_error("resize refused");
        }
        return false;
    }
};

// Loads the chart plug-in into a real core and talks to it by messages, as another module would.
// Set-up starts the fixture main window, loads the plug-in and looks up both interfaces; the tests
// then make windows under one shared host, send requests through toChart and read the fixture's
// tallies through mainCount. Core, host and fixture live through the whole run, so a test compares
// tallies with an earlier reading and deletes the window it made.
class TestChartCore : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::TestEnvironment> env;
    std::unique_ptr<CCore> core;
    // Both pointers are looked up in the core and not owned here; nothing may be sent to them once
    // the core is gone.
    void* chart = nullptr;
    void* mainWindow = nullptr;
    std::unique_ptr<QWidget> host;

    // Passes on the chart's own answer: in these tests 0 means done and 1 means refused or failed.
    int toChart(int message, const void* wparam = nullptr, const void* lparam = nullptr)
    {
        return SendMessageCallback(chart, message, FX_WPARAM(wparam), FX_LPARAM(lparam));
    }
    // Asks the fixture how often it has received the message. Nothing here resets that tally
    // between tests, so only a difference between two readings says anything.
    int mainCount(int message)
    {
        ChartMainCommand command;
        std::memset(&command, 0, sizeof(command));
        command.kind = CMC_COUNT;
        command.number = message;
        return SendMessageCallback(mainWindow, CHARTFIX_MAIN_COMMAND, FX_WPARAM(&command), 0);
    }
    // Sends the host's address as an integer and takes the new window out of the same record. Null
    // is returned when the chart answers anything but 0, so callers check before they use the
    // window.
    QWidget* create(int flag = 0)
    {
        CREATEWINDOWCOMPONENT record;
        std::memset(&record, 0, sizeof(record));
        record.parentWindow = reinterpret_cast<intptr_t>(host.get());
        record.flag = flag;
        if (toChart(FX_WINDOWCOMPONENT_CREATE, &record) != 0)
            return nullptr;
        return static_cast<QWidget*>(record.component);
    }

private slots:
    void initTestCase()
    {
        env = std::make_unique<fxtest::TestEnvironment>();
        QVERIFY(env->IsValid());
        host = std::make_unique<QWidget>();
        host->resize(400, 300);
        core = std::make_unique<CCore>();
        // The translator belongs to the core, so it can be installed only once the core exists.
        QCoreApplication::installTranslator(core->Translator());
        QVERIFY(startFixtures(*core, {"fxfix_chartmain"}));
        QCOMPARE(core->LoadModule(QString::fromUtf8(FX_CHART_MODULE), nullptr), 0);
        core->InitializeModules(&SendMessageCallback, &PostMessageCallback);
        // Interfaces are created before modules start, and both lookups below come after the
        // broadcasts, because they find only what the modules have registered.
        core->BroadcastMessage(CORE_CREATE_INTERFACE, 0, 0);
        core->BroadcastMessage(CORE_START_MODULE, 0, 0);
        core->BroadcastMessage(CORE_MAINWINDOW_ISLOADING, 0, 0);
        chart = fx::FindInterface(&SendMessageCallback, core.get(), iface::WindowComponent, iface::OwnerTolmar,
                                  iface::ChartComponent);
        mainWindow = fx::FindInterface(&SendMessageCallback, core.get(), iface::MainWindow, iface::OwnerTolmar, "");
        // Qt Test runs no test function after a failed initTestCase, so no test sends to a null
        // interface.
        QVERIFY(chart && mainWindow);
    }
    void cleanupTestCase()
    {
        // The core is still null when set-up stopped early, for instance at an invalid
        // environment.
        if (core)
            core->BroadcastMessage(CORE_STOP_MODULE, 0, 0);
        // Exactly the reverse of the order of creation, so the environment outlasts all that was
        // built within it.
        core.reset();
        host.reset();
        env.reset();
    }

    void instrumentsAndTheWorkspaceNotice()
    {
        QWidget* window = create();
        QVERIFY(window);
        QCOMPARE(window->parentWidget(), host.get());
        const int notices = mainCount(FX_WINDOWCOMPONENT_CHANGE_SHOW);
        const auto milestones = [window] { return window->property("calls").toStringList().filter("UndoMilestone").size(); };
        const int milestonesBefore = milestones();
        INDICATOR_DESCRIPTION entries[2];
        std::memset(entries, 0, sizeof(entries));
        const QString names[2] = {"EUR/USD", "USD/JPY"};
        for (int i = 0; i < 2; ++i) {
            // Copies two bytes for each UTF-16 unit, 14 for "EUR/USD", without a terminator; the
            // zeroed record supplies it.
            std::memcpy(entries[i].name, names[i].utf16(), size_t(names[i].size()) * 2);
            std::strcpy(entries[i].quoteType, "Middle");
            entries[i].period.letter = 'I';
        }
        INDICATOR_DESCRIPTION_LIST list{2, entries};
        QCOMPARE(toChart(FX_WINDOWCOMPONENT_ADD_QNPA, window, &list), 0);
        QCOMPARE(window->property("calls").toStringList().filter("AddPrimaryPrimitive").size(), 2);
        // One notice for the whole request, and one with every milestone of the window.
        QCOMPARE(mainCount(FX_WINDOWCOMPONENT_CHANGE_SHOW), notices + 1 + milestones() - milestonesBefore);

        // Clears itself when the widget is destroyed, which shows that the deletion is finished
        // when the message returns and not left to the event loop.
        QPointer<QWidget> watch(window);
        QCOMPARE(toChart(FX_WINDOWCOMPONENT_DELETE, window), 0);
        QVERIFY(watch.isNull());
        // The address is stale by now and serves only as a value the chart no longer knows.
        QCOMPARE(toChart(FX_WINDOWCOMPONENT_DELETE, window), 1);
    }

    void ownerQuestion()
    {
        QWidget* window = create();
        int other = 0;
        fxwcGetOwnerForObj record;
        // A pattern in every byte tells an owner left untouched from one set to null: after the
        // refusal the pointer must still read 0x44 throughout.
        std::memset(&record, 0x44, sizeof(record));
        record.object.object = &other;
        QCOMPARE(toChart(FX_WINDOWCOMPONENT_GET_OWNER_FOR_OBJ, &record), 1);
        QCOMPARE(record.owner.object, reinterpret_cast<void*>(intptr_t(0x4444444444444444)));
        record.object.object = window;
        QCOMPARE(toChart(FX_WINDOWCOMPONENT_GET_OWNER_FOR_OBJ, &record), 0);
        QCOMPARE(record.owner.object, static_cast<void*>(window));
        QCOMPARE(record.owner.handle, chart);
        toChart(FX_WINDOWCOMPONENT_DELETE, window);
    }

    // The warning comes through the process's dialog seam, in the core's texts.
    void templateWithoutData()
    {
        // Stands before the request is sent, so the warning is recorded instead of waiting for a
        // user.
        fxtest::CScriptedDialogs dialogs;
        QWidget* window = create();
        INDICATOR_DESCRIPTION entry;
        std::memset(&entry, 0, sizeof(entry));
        entry.kind = 5;
        const QString name = "../x";
        std::memcpy(entry.title, name.utf16(), size_t(name.size()) * 2);
        INDICATOR_DESCRIPTION_LIST list{1, &entry};
        QCOMPARE(toChart(FX_WINDOWCOMPONENT_ADD_DPA, window, &list), 1);
        QCOMPARE(dialogs.boxes().size(), 1);
        QCOMPARE(dialogs.boxes().first().title, QString("Warning"));
        QCOMPARE(dialogs.boxes().first().text,
                 QString("There must be at least one instrument or indicator to apply template to it"));
        toChart(FX_WINDOWCOMPONENT_DELETE, window);
    }

    void fixedWindow()
    {
        QWidget* window = create(1);
        QVERIFY(window);
        // Only a fixed window answers the tester's picture request, and it has no picture yet.
        unsigned short path[1024] = {};
        QCOMPARE(toChart(FX_WINDOWCOMPONENT_GET_ST_TO_IMG_FILE, window, path), 1);
        toChart(FX_WINDOWCOMPONENT_DELETE, window);
    }

    // Whatever throws inside a handler stays in the plug-in: the message
    // is answered 1, the throw is logged, and the next message is served.
    void throwingHandlerAnswersOne()
    {
        // Qt holds back the resize event of a hidden widget until it is shown, so with a hidden
        // host the filter would not be reached inside the handler.
        host->show();
        QWidget* window = create();
        QVERIFY(window);
        ThrowOnResize thrower;
        window->installEventFilter(&thrower);
        // The size must really change, since Qt sends no resize event for an equal one.
        host->resize(host->width() + 20, host->height() + 10);
        QCOMPARE(toChart(FX_WINDOWCOMPONENT_RESIZE, window), 1);
        QCOMPARE(thrower.thrown, 1);
        QFile log(QDir::current().filePath("temp/chart.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromLocal8Bit(log.readAll());
        QVERIFY2(text.contains("Unknown throw in <CVGraphModule>"), qPrintable(text));

        window->removeEventFilter(&thrower);
        // Another new width forces a real resize, so answer 0 and equal sizes show that the window
        // survived the throw.
        host->resize(host->width() + 20, host->height());
        QCOMPARE(toChart(FX_WINDOWCOMPONENT_RESIZE, window), 0);
        QCOMPARE(window->size(), host->size());
        QCOMPARE(toChart(FX_WINDOWCOMPONENT_DELETE, window), 0);
        host->hide();
    }
};

QTEST_MAIN(TestChartCore)
#include "tst_chartcore.moc"
