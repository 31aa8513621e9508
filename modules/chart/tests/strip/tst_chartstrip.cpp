// The mini-chart strip of the dealing window with the real chart plug-in:
// one chart window per chart host, fitted and given its pair, and every
// window gone from the plug-in when the strip goes.
#include "core/app/core.h"
#include "core/i18n/translator.h"
#include "core/testing/fixturehost.h"
#include "modkit/module/interfacekey.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/interfacenames.h"
#include "modkit/testing/testenvironment.h"
#include "modules/dealing/tests/minicharts/minichartfixture.h"

#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QPointer>
#include <QtTest>

#include <cstring>
#include <memory>

// Runs the chart module in a live core beside the fixture modules and checks what it puts into
// each host of the strip. initTestCase brings the core up once, and the later slots share the
// interfaces it found. oneWindowPerChartHost steers the strip through command(), looks into each
// host with chartIn() and questions the plug-in with listed(). Since command() sends the stored
// strip along, that member must be set after MSC_MAKE and cleared after MSC_DESTROY.
class TestChartStrip : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::TestEnvironment> env;
    // Members are destroyed in reverse order, so the frame goes before the core and the core
    // before the environment; cleanupTestCase keeps the same order.
    std::unique_ptr<CCore> core;
    void* dealing = nullptr;
    void* chart = nullptr;
    void* strip = nullptr;
    std::unique_ptr<QWidget> frame;

    // The record travels by address and the answers (strip, main, count) are written into it, so
    // callers read them from the returned copy.
    MiniStripCommand command(int kind, int number = 0, void* widget = nullptr)
    {
        MiniStripCommand c;
        std::memset(&c, 0, sizeof(c));
        c.kind = kind;
        c.widget = widget;
        c.strip = strip;
        c.number = number;
        SendMessageCallback(dealing, MINISTRIP_COMMAND, FX_WPARAM(&c), 0);
        return c;
    }
    // The chart window the plug-in put into a host, or null.
    static QWidget* chartIn(QWidget* host)
    {
        // A second match sets the result back to null, so a host with two chart windows fails the
        // caller's check just as an empty one does.
        QWidget* found = nullptr;
        for (QObject* child : host->children())
            if (child->isWidgetType() && QByteArray(child->metaObject()->className()) == "CVGraphWidget")
                found = found ? nullptr : static_cast<QWidget*>(child);
        return found;
    }
    // 0 while the plug-in lists the window (the name question only answers for its own windows).
    int listed(void* window)
    {
        // The text is not looked at; the buffer only gives the plug-in room to write, and the
        // return code is the answer.
        unsigned short name[500] = {};
        return SendMessageCallback(chart, FX_WINDOWCOMPONENT_GET_UNAME_DATA, FX_WPARAM(window), FX_LPARAM(name));
    }

private slots:
    void initTestCase()
    {
        env = std::make_unique<fxtest::TestEnvironment>();
        QVERIFY(env->IsValid());
        core = std::make_unique<CCore>();
        QVERIFY(startFixtures(*core, {"fxfix_ministrip", "fxfix_miniquotes"}));
        QCOMPARE(core->LoadModule(QString::fromUtf8(FX_CHART_MODULE), nullptr), 0);
        core->InitializeModules(&SendMessageCallback, &PostMessageCallback);
        // Interfaces have to be created before FindInterface below can return them.
        core->BroadcastMessage(CORE_CREATE_INTERFACE, 0, 0);
        core->BroadcastMessage(CORE_START_MODULE, 0, 0);
        core->BroadcastMessage(CORE_MAINWINDOW_ISLOADING, 0, 0);
        dealing = fx::FindInterface(&SendMessageCallback, core.get(), iface::Dealing, iface::OwnerTolmar,
                                    iface::DealingObject);
        chart = fx::FindInterface(&SendMessageCallback, core.get(), iface::WindowComponent, iface::OwnerTolmar,
                                  iface::ChartComponent);
        QVERIFY(dealing && chart);
    }
    void cleanupTestCase()
    {
        frame.reset();
        // The core is null when the environment check ended initTestCase early.
        if (core)
            core->BroadcastMessage(CORE_STOP_MODULE, 0, 0);
        core.reset();
        env.reset();
    }

    void describesItself()
    {
        QLibrary library(QString::fromUtf8(FX_CHART_MODULE));
        auto info = reinterpret_cast<FX_GET_MODULE_INFO>(library.resolve("GetModuleInfo"));
        QVERIFY(info);
        MODULE_INFO record;
        // The pattern fill shows that the module writes each checked field itself: a number left
        // untouched would read 0x5A5A5A5A instead of a harmless zero.
        std::memset(&record, 0x5A, sizeof(record));
        QCOMPARE(info(&record), 0);
        QCOMPARE(QByteArray(record.name), QByteArray("Zerv.Chart module"));
        QCOMPARE(QByteArray(record.description), QByteArray("Chart analysis quarne"));
        QCOMPARE(record.minorVersion, 24u);
        QCOMPARE(QByteArray(record.contextName), QByteArray("CTranslateGraphic"));
        QCOMPARE(record.build, 90u);
    }

    // The texts reach the core as the module wrote them, Cyrillic included.
    void textsThroughTheCore()
    {
        QCOMPARE(core->Translator()->translate("CTranslateGraphic", "G0019"), QString("Chart window"));
        QCOMPARE(core->Translator()->translate("CTranslateGraphic", "G0134"),
                 QString::fromUtf8("Удаление инструмента/индикатора/линии"));
        QCOMPARE(core->Translator()->translate("CTranslateGraphic", "G0119"), QString("Template"));
    }

    void oneWindowPerChartHost()
    {
        frame = std::make_unique<QWidget>();
        frame->resize(900, 250);
        strip = command(MSC_MAKE, 0, frame.get()).strip;
        QVERIFY(strip);
        static_cast<QWidget*>(strip)->setGeometry(0, 0, 900, 250);
        frame->show();
        // Only the count is read here, so the default index 0 serves.
        const int count = command(MSC_BUTTON).count;
        QCOMPARE(count, 11);
        // A QPointer turns null when its widget is deleted, which proves the deletion but loses
        // the address; the second list keeps that for listed().
        QList<QPointer<QWidget>> windows;
        QList<void*> addresses; // compared by address only, never used
        for (int i = 0; i < count; ++i) {
            const MiniStripCommand button = command(MSC_BUTTON, i);
            auto* host = static_cast<QWidget*>(button.main);
            QVERIFY(host);
            QWidget* window = chartIn(host);
            QVERIFY2(window, qPrintable(QString("no chart window in host %1").arg(i)));
            QCOMPARE(listed(window), 0);
            // Fitted to its host.
            QCOMPARE(window->geometry(), QRect(QPoint(0, 0), host->size()));
            // The window's "calls" property is a list of call texts; exactly one matching entry
            // means the pair was given once, not repeated.
            const QStringList adds = window->property("calls").toStringList().filter("AddPrimaryPrimitive");
            QCOMPARE(adds.size(), 1);
            // The spaces around the text keep it from matching inside a longer word such as "I05".
            QVERIFY2(adds.first().contains(" Middle I0 "), qPrintable(adds.first()));
            windows << window;
            addresses << window;
        }

        // The shown pair's chart in a grab of the strip: its tool bar at the
        // right edge; the fixture quotes give no series, so the scroll bar waits.
        QWidget* shown = nullptr;
        for (const QPointer<QWidget>& window : windows)
            if (window && window->isVisible())
                shown = window;
        QVERIFY(shown);
        const QImage picture = static_cast<QWidget*>(strip)->grab().toImage();
        QVERIFY(picture.save(QCoreApplication::applicationDirPath() + "/chartstrip.png"));
        const QPoint origin = shown->mapTo(static_cast<QWidget*>(strip), QPoint(0, 0));
        // The rightmost 26 columns of the chart: with an origin at x = 0 and a width of 100 they
        // are x = 74 to 99.
        const QRect bar = QRect(origin + QPoint(shown->width() - 26, 0), QSize(26, shown->height()));
        int toolBarInk = 0;
        // Counts the pixels that differ from the plain background in rows top + 1 to top + 87 (22
        // * 4 = 88, exclusive), stopping at the picture's edge.
        for (int x = bar.left(); x <= bar.right() && x < picture.width(); ++x)
            for (int y = bar.top() + 1; y < bar.top() + 22 * 4 && y < picture.height(); ++y)
                toolBarInk += QColor(picture.pixel(x, y)) != QColor(212, 223, 224);
        QVERIFY2(toolBarInk > 20, "the tool bar's button pictures");
        QCOMPARE(QColor(picture.pixel(bar.left() + 1, bar.bottom() - 2)), QColor(212, 223, 224));
        // Until its instrument has data the chart shows no "View Quotes" button.
        int blue = 0;
        for (int x = origin.x(); x < origin.x() + 120; ++x)
            for (int y = origin.y(); y < origin.y() + 25; ++y)
                blue += QColor(picture.pixel(x, y)) == QColor(0, 51, 204);
        QCOMPARE(blue, 0);

        // What a user finds in the chart's log.
        QFile log(QDir::current().filePath("temp/chart.log"));
        QVERIFY2(log.open(QIODevice::ReadOnly), qPrintable(log.fileName()));
        const QString text = QString::fromUtf8(log.readAll());
        QVERIFY(text.contains("Starting Graph module"));
        // The match is exact, so another slot that makes chart windows before this one would add
        // lines and break it.
        QCOMPARE(text.count("creating window component"), count);

        command(MSC_DESTROY);
        strip = nullptr;
        for (int i = 0; i < windows.size(); ++i) {
            QVERIFY(windows[i].isNull());
            // listed() gives 0 for a window the plug-in knows; 1 shows that it dropped its entry
            // as well as the widget.
            QCOMPARE(listed(addresses[i]), 1);
        }
    }
};

QTEST_MAIN(TestChartStrip)
#include "tst_chartstrip.moc"
