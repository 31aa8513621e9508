// Chart templates as the window makes and applies them, through the real
// core with the chart plug-in: the file dialogs and warnings go through the
// scripted dialog seam, and the module's template event is heard by the
// fixture main window.
#include "core/app/core.h"
#include "core/testing/xercesscope.h"
#include "modkit/records/corerecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/interfacenames.h"
#include "modkit/settings/brokenfile.h"
#include "modkit/testing/scripteddialogs.h"
#include "modkit/ui/desktophelpers.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/model/template.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/tests/fixtures/chartfixtures.h"
#include "modules/chart/tests/window/windowfixture.h"
#include "modules/chart/window/graphwidget.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <cstring>
#include <functional>
#include <memory>
#include <utility>

using chartwindowtest::ChartRig;

namespace {
// Message boxes answered from the queue, then kept open in a real nested
// loop in which the action runs (it may delete the window the box belongs to).
class CBoxLoopDialogs : public fxtest::CScriptedDialogs
{
public:
    std::function<void()> during;
    int execMessageBox(QMessageBox& box) override
    {
        const int answer = CScriptedDialogs::execMessageBox(box);
        if (const std::function<void()> action = std::exchange(during, nullptr)) {
            QEventLoop loop;
            QTimer::singleShot(0, &loop, [&loop, &action] {
                action();
                loop.quit();
            });
            loop.exec();
        }
        return answer;
    }
};
} // namespace

class TestChartTemplateWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::XercesScope> xerces;
    std::unique_ptr<ChartRig> rig;
    std::unique_ptr<fxtest::CScriptedDialogs> dialogs;
    void* mainWindow = nullptr;

    QString folder() const { return Template::GetDirectory(rig->module()); }
    CVPrimitive* instrumentOf(CVGraphWidget* window, int source) const
    {
        return window->m_indicators[size_t(source)]->primitives().front();
    }
    // A second instrument beside the window's first, on its first layer.
    bool secondInstrument(CVGraphWidget* window, const QString& name)
    {
        return window->CreateInstrument(rig->candle(), window->GetArea(0)->LayerAt(0), name, "Middle",
                                        namePeriod{'D', 1, 0}, 0, nullptr, nullptr) != nullptr;
    }
    bool indicatorOn(CVGraphWidget* window, const char* name, CVPrimitive* base)
    {
        return window->CreateIndicator(rig->indicators(), name, base, 0, nullptr, nullptr, false) != nullptr;
    }
    int templateEvents()
    {
        ChartMainCommand command;
        std::memset(&command, 0, sizeof(command));
        command.kind = CMC_COUNT;
        command.number = CORE_RECIVE_EVENT;
        return rig->core().SendMessage(mainWindow, CHARTFIX_MAIN_COMMAND, FX_WPARAM(&command), 0);
    }
    QStringList indicatorNames(const CVGraphWidget* window) const
    {
        QStringList names;
        for (const CVIndicator* source : window->m_indicators)
            if (!source->primary())
                names << source->GetName();
        names.sort();
        return names;
    }
    const fxtest::CScriptedDialogs::Box* lastBox() const
    {
        return dialogs->boxes().isEmpty() ? nullptr : &dialogs->boxes().back();
    }

private slots:
    void initTestCase()
    {
        xerces = std::make_unique<fxtest::XercesScope>();
        rig = std::make_unique<ChartRig>();
        QVERIFY(rig->valid());
        // The module is known once it made a window.
        rig->destroy(rig->create());
        mainWindow = rig->module()->GetInterfaceByName(iface::MainWindow, iface::OwnerTolmar, iface::MainWindowObject);
        QVERIFY(mainWindow);
        QVERIFY(rig->module()->templateEvent());
        // The fixture main window hears every template event.
        coreSubscribeEvent subscription;
        std::memset(&subscription, 0, sizeof(subscription));
        std::strcpy(subscription.name, "TemplateEventName");
        subscription.handle = mainWindow;
        subscription.mask = -1;
        rig->core().SendMessage(&rig->core(), CORE_SUBSCRIBE_EVENT, FX_WPARAM(&subscription), 0);
        QVERIFY(QDir().mkpath(folder()));
    }
    void init()
    {
        rig->reset();
        // Indicators ask for a source line, so the core chains them to their instrument.
        ChartSeriesCommand sources{CSC_SET_SOURCES, 1, 0, nullptr};
        rig->core().SendMessage(rig->indicators(), CHARTFIX_INDICATORS_COMMAND, FX_WPARAM(&sources), 0);
        // Instruments are views on a shared source, as the quote transport makes them.
        rig->candleCommand(CSC_SET_DPA_MODE, 1);
        dialogs = std::make_unique<fxtest::CScriptedDialogs>();
    }
    void cleanup() { dialogs.reset(); }
    void cleanupTestCase()
    {
        rig.reset();
        xerces.reset();
    }

    // The name the user typed and the file written for it.
    void fileName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("no suffix") << "a" << "a.tpl";
        QTest::newRow("a dot") << "b." << "b.tpl";
        QTest::newRow("suffix") << "c.tpl" << "c.tpl";
        QTest::newRow("suffix in capitals") << "d.TPL" << "d.TPL.tpl";
    }
    void fileName()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        CVGraphWidget* window = rig->create();
        QCOMPARE(rig->addInstrument(window, "EUR/USD"), 0);
        QVERIFY(indicatorOn(window, "Average", instrumentOf(window, 0)));
        QFile::remove(folder() + "/" + written);
        dialogs->queueFileName(folder() + "/" + typed);
        window->OnTemplateCreate(nullptr);
        QVERIFY2(dialogs->boxes().isEmpty(), qPrintable(dialogs->boxes().value(0).text));
        QVERIFY2(QFile::exists(folder() + "/" + written), qPrintable(folder()));
        QVERIFY(dialogs->boxes().isEmpty());
        QFile::remove(folder() + "/" + written);
        rig->destroy(window);
    }

    // A bare name over a template of that name with ".tpl": the trader is
    // asked about that file before it is written; No keeps it.
    void replaceAsked_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("No") << int(QMessageBox::No) << false;
        QTest::newRow("Yes") << int(QMessageBox::Yes) << true;
    }
    void replaceAsked()
    {
        QFETCH(int, answer);
        QFETCH(bool, replaced);
        CVGraphWidget* window = rig->create();
        QCOMPARE(rig->addInstrument(window, "EUR/USD"), 0);
        QVERIFY(indicatorOn(window, "Average", instrumentOf(window, 0)));
        const QString path = folder() + "/keep.tpl";
        const QByteArray before("<?xml version=\"1.0\"?><IndicatorTemplates/>");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(before) == before.size());
        }
        dialogs->queueFileName(folder() + "/keep");
        dialogs->queueBox(fxtest::CScriptedDialogs::press(QMessageBox::StandardButton(answer)));
        const int events = templateEvents();
        window->OnTemplateCreate(nullptr);
        QCOMPARE(dialogs->boxes().size(), 1);
        QVERIFY2(lastBox()->text.startsWith("keep.tpl already exists."), qPrintable(lastBox()->text));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray now = file.readAll();
        file.close();
        if (replaced) {
            QVERIFY(now.contains("Average"));
            QCOMPARE(templateEvents(), events + 1);
        } else {
            QCOMPARE(now, before);
            QCOMPARE(templateEvents(), events);
        }
        QVERIFY(!QFile::exists(folder() + "/keep"));
        QFile::remove(path);
        rig->destroy(window);
    }

    // Only the indicators built on the chosen instrument go into the file;
    // the event is raised once; applied to another window's instrument,
    // both indicators come back on it.
    void createThenApplyElsewhere()
    {
        CVGraphWidget* window = rig->create();
        QCOMPARE(rig->addInstrument(window, "EUR/USD"), 0);
        QVERIFY(secondInstrument(window, "USD/JPY"));
        CVPrimitive* euro = instrumentOf(window, 0);
        CVPrimitive* yen = instrumentOf(window, 1);
        QVERIFY(indicatorOn(window, "Average", euro));
        QVERIFY(indicatorOn(window, "Bands", euro));
        QVERIFY(indicatorOn(window, "Oscillator", yen));
        // Two instruments: the selected one is the template's.
        euro->selected = true;
        const QString path = folder() + "/two.tpl";
        QFile::remove(path);
        dialogs->queueFileName(path);
        const int before = templateEvents();
        window->OnTemplateCreate(nullptr);
        QVERIFY(dialogs->boxes().isEmpty());
        QCOMPARE(templateEvents(), before + 1);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.contains("Average"));
        QVERIFY(text.contains("Bands"));
        QVERIFY(!text.contains("Oscillator"));

        CVGraphWidget* other = rig->create();
        QCOMPARE(rig->addInstrument(other, "GBP/USD"), 0);
        other->CreateArea(-1);
        QCOMPARE(other->GetAreaCount(), 2);
        // One series in the window: applied to it at once.
        QVERIFY(other->TemplateApply(path));
        QCOMPARE(indicatorNames(other), QStringList({"Average", "Bands"}));
        // The area left empty is gone.
        for (int a = 0; a < other->GetAreaCount(); ++a) {
            std::vector<CVPrimitive*> on;
            QVERIFY(other->GetAreaPrimitives(other->GetArea(a), on, true) > 0);
        }
        QFile::remove(path);
        rig->destroy(window);
        rig->destroy(other);
    }

    // Creation refused: the warning said and nothing written, no event.
    void createRefused_data()
    {
        QTest::addColumn<QString>("typed"); // empty: no file question expected
        QTest::addColumn<bool>("indicator");
        QTest::addColumn<QString>("key");
        QTest::newRow("no indicator on the instrument") << QString() << false << "G0167";
        QTest::newRow("forbidden character") << "x:y" << true << "G0175";
        // The old file was made read-only by the user (no write permission
        // for anyone, which holds for every user), so the core writes nothing.
        QTest::newRow("file cannot be written") << "blocked.tpl" << true << "G0152";
        // The folder removed while the file dialog stood open: no fault of
        // the name.
        QTest::newRow("folder gone") << "gone/new.tpl" << true << "G0152";
    }
    void createRefused()
    {
        QFETCH(QString, typed);
        QFETCH(bool, indicator);
        QFETCH(QString, key);
        CVGraphWidget* window = rig->create();
        QCOMPARE(rig->addInstrument(window, "EUR/USD"), 0);
        if (indicator)
            QVERIFY(indicatorOn(window, "Average", instrumentOf(window, 0)));
        const QString blocked = folder() + "/blocked.tpl";
        fx::SetBrokenFileNoticeHook([](const QString&, const QString&, const QString&) {});
        // A template that reads, made read-only by the user: none is written.
        const QByteArray readable =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?tolmar subst=\"1.0\"?>\n<IndicatorTemplates a=\"1\"/>\n";
        {
            QFile old(blocked);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write(readable);
        }
        QVERIFY(QFile::setPermissions(blocked, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        if (!typed.isEmpty())
            dialogs->queueFileName(folder() + "/" + typed);
        const int before = templateEvents();
        window->OnTemplateCreate(nullptr);
        fx::SetBrokenFileNoticeHook(nullptr);
        QCOMPARE(dialogs->boxes().size(), 1);
        QCOMPARE(lastBox()->title, rig->module()->tr("C0071Warn"));
        QVERIFY2(lastBox()->text.startsWith(rig->module()->tr(key.toLatin1().constData())),
                 qPrintable(lastBox()->text));
        if (key == "G0175")
            QVERIFY(lastBox()->text.endsWith(GetForbiddenFileNameSymbols()));
        QCOMPARE(templateEvents(), before);
        QVERIFY(!QFile::exists(folder() + "/x:y.tpl"));
        QFile old(blocked);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), readable);
        old.close();
        QVERIFY(QFile::setPermissions(blocked, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        old.remove();
        rig->destroy(window);
    }

    // The window goes while a warning is open: nothing of it is touched
    // afterwards (no file question for the template of a gone window).
    void windowGoesDuringAWarning()
    {
        dialogs.reset();
        auto looping = std::make_unique<CBoxLoopDialogs>();
        CBoxLoopDialogs* boxes = looping.get();
        dialogs = std::move(looping);
        CVGraphWidget* window = rig->create();
        QCOMPARE(rig->addInstrument(window, "EUR/USD"), 0);
        QVERIFY(secondInstrument(window, "USD/JPY"));
        // Two instruments selected: the warning that the first is taken.
        instrumentOf(window, 0)->selected = true;
        instrumentOf(window, 1)->selected = true;
        const QPointer<CVGraphWidget> alive(window);
        boxes->during = [this, window] { rig->destroy(window); };
        window->OnTemplateCreate(nullptr);
        QVERIFY(!alive);
        QCOMPARE(dialogs->boxes().size(), 1);
        QVERIFY(dialogs->boxes().front().text.startsWith(rig->module()->tr("G0174")));
        QCOMPARE(dialogs->fileQuestions(), 0);
    }

    // Application refused: a tick series or a missing file changes nothing.
    void applyRefused_data()
    {
        QTest::addColumn<bool>("ticks");
        QTest::addColumn<QString>("titleKey");
        QTest::addColumn<QString>("key");
        QTest::newRow("tick series") << true << "C0071Warn" << "G0212";
        QTest::newRow("missing file") << false << "G0204" << "G0203";
    }
    void applyRefused()
    {
        QFETCH(bool, ticks);
        QFETCH(QString, titleKey);
        QFETCH(QString, key);
        CVGraphWidget* window = rig->create();
        QCOMPARE(rig->addInstrument(window, "EUR/USD"), 0);
        QVERIFY(secondInstrument(window, "USD/JPY"));
        CVGraphWidget* writer = rig->create();
        QCOMPARE(rig->addInstrument(writer, "EUR/USD"), 0);
        QVERIFY(indicatorOn(writer, "Average", instrumentOf(writer, 0)));
        const QString path = folder() + "/refused.tpl";
        dialogs->queueFileName(path);
        writer->OnTemplateCreate(nullptr);
        QVERIFY(QFile::exists(path));
        CVPrimitive* target = instrumentOf(window, 0);
        if (ticks)
            target->array()->instrument.period = namePeriod{'I', 0, 0};
        const QString applied = ticks ? path : folder() + "/none.tpl";
        QVERIFY(!window->TemplateApply(applied, target));
        QCOMPARE(dialogs->boxes().size(), 1);
        QCOMPARE(lastBox()->title, rig->module()->tr(titleKey.toLatin1().constData()));
        QVERIFY(lastBox()->text.startsWith(rig->module()->tr(key.toLatin1().constData()).section('%', 0, 0)));
        QCOMPARE(window->GetIndicatorCount(), 2);
        QFile::remove(path);
        rig->destroy(window);
        rig->destroy(writer);
    }

    // A template naming a provider that is not loaded: what can be made is
    // made, then the warning "G0211" says a module is missing.
    void providerNotLoaded()
    {
        CVGraphWidget* writer = rig->create();
        QCOMPARE(rig->addInstrument(writer, "EUR/USD"), 0);
        QVERIFY(indicatorOn(writer, "Average", instrumentOf(writer, 0)));
        QVERIFY(indicatorOn(writer, "Bands", instrumentOf(writer, 0)));
        const QString path = folder() + "/missing.tpl";
        QFile::remove(path);
        dialogs->queueFileName(path);
        writer->OnTemplateCreate(nullptr);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray text = file.readAll();
        file.close();
        // The first indicator's provider becomes the script-language one, which no module here offers.
        const int at = text.indexOf(iface::Indicators);
        QVERIFY(at >= 0);
        text.replace(at, int(std::strlen(iface::Indicators)), iface::IndicatorLanguage);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();

        CVGraphWidget* window = rig->create();
        QCOMPARE(rig->addInstrument(window, "GBP/USD"), 0);
        window->TemplateApply(path, instrumentOf(window, 0));
        QCOMPARE(indicatorNames(window).size(), 1);
        QCOMPARE(dialogs->boxes().size(), 1);
        QCOMPARE(lastBox()->title, rig->module()->tr("C0071Warn"));
        QCOMPARE(lastBox()->text, rig->module()->tr("G0211"));
        QVERIFY(!window->m_bProviderMissing);
        QFile::remove(path);
        rig->destroy(window);
        rig->destroy(writer);
    }
};

QTEST_MAIN(TestChartTemplateWindow)
#include "tst_charttemplatewindow.moc"
