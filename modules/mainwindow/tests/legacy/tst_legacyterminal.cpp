// The sheet layout through the real core: the fixture build of the main-window
// plug-in loads and saves sheets in the core's documents while window
// components of a fixture plug-in record what they are asked; the default
// chart sheets hand each chart its instrument; and the terminal as it runs
// builds none of the layout, its own host answering as before.
#include "core/app/core.h"
#include "core/i18n/translator.h"
#include "core/testing/fixturehost.h"
#include "core/testing/xercesscope.h"
#include "modkit/gui/dialogprovider.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/testing/scripteddialogs.h"
#include "modkit/testing/testenvironment.h"
#include "modules/mainwindow/tests/legacy/legacyfixture.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QPointer>
#include <QtTest>

#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

namespace {
QMainWindow* findMainWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "Vormi main window" && widget->inherits("CMainWindow"))
            return qobject_cast<QMainWindow*>(widget);
    return nullptr;
}

QString units(const unsigned short* text, int capacity)
{
    int length = 0;
    while (length < capacity && text[length])
        ++length;
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length);
}
} // namespace

class TestLegacyTerminal : public QObject
{
    Q_OBJECT

    fxtest::XercesScope m_xerces;
    std::unique_ptr<fxtest::TestEnvironment> m_env;
    std::unique_ptr<CCore> m_core;
    std::unique_ptr<fxtest::CScriptedDialogs> m_dialogs;
    QPointer<QMainWindow> m_window;
    void* m_main = nullptr;
    void* m_components = nullptr;
    QList<QByteArray> m_args;
    QVector<char*> m_argv;

    // The core with the two fixtures; with the main window running when asked.
    void start(bool runWindow)
    {
        m_env.reset(new fxtest::TestEnvironment());
        QVERIFY(m_env->IsValid());
        m_dialogs.reset(new fxtest::CScriptedDialogs());
        m_core.reset(new CCore());
        m_core->SetPaths(m_env->Path() + "/root", m_env->Home());
        QDir().mkpath(m_env->Path() + "/root/share/apps/quarneforex/etc");
        QCOMPARE(m_core->LoadModule(fixturePath("fxfix_legacymain"), nullptr), 0);
        QCOMPARE(m_core->LoadModule(fixturePath("fxfix_components"), nullptr), 0);
        QCOMPARE(m_core->LoadModule(fixturePath("fxfix_legacycandle"), nullptr), 0);
        if (runWindow)
            QCOMPARE(m_core->LoadModule(fixturePath("fxfix_stubdealing"), nullptr), 0);
        m_args = {"tradeterm"};
        m_argv.clear();
        for (QByteArray& argument : m_args)
            m_argv << argument.data();
        m_argv << nullptr;
        QApplication::installTranslator(m_core->Translator());
        m_core->InitializeModules(&SendMessageCallback, &PostMessageCallback);
        m_core->CreateInterfaces(1, m_argv.data());
        m_core->StartModules(1, m_argv.data());
        if (runWindow) {
            QCOMPARE(m_core->RunMainWindow(1, m_argv.data()), 0);
            m_window = findMainWindow();
            QVERIFY(m_window);
        }
        m_main = m_core->FirstInterface(iface::MainWindow, iface::OwnerTolmar, iface::MainWindowObject);
        m_components = m_core->FirstInterface(iface::WindowComponent, iface::OwnerTolmar, iface::ChartComponent);
        QVERIFY(m_main);
        QVERIFY(m_components);
        m_core->SendMessage(m_components, FIXTURE_RESET, 0, 0);
    }

    void stop()
    {
        if (m_core && m_main) {
            LegacyMainCommand command = newCommand(LMC_DESTROY);
            m_core->SendMessage(m_main, LEGACY_MAIN_COMMAND, reinterpret_cast<FX_WPARAM>(&command), 0);
        }
        if (m_window) {
            m_dialogs->queueBox(fxtest::CScriptedDialogs::click(0));
            m_window->close();
            QTRY_VERIFY(m_window.isNull());
        }
        if (m_core) {
            m_core->StopModules();
            QApplication::removeTranslator(m_core->Translator());
        }
        m_core.reset();
        m_dialogs.reset();
        m_env.reset();
    }

    static LegacyMainCommand newCommand(int32_t kind)
    {
        LegacyMainCommand command;
        std::memset(&command, 0, sizeof(command));
        command.kind = kind;
        return command;
    }

    int command(LegacyMainCommand& command)
    {
        return m_core->SendMessage(m_main, LEGACY_MAIN_COMMAND, reinterpret_cast<FX_WPARAM>(&command), 0);
    }

    std::vector<ComponentCall> calls(int message)
    {
        std::vector<ComponentCall> found;
        const int count = m_core->SendMessage(m_components, LEGACY_COMPONENTS_CALL, FX_WPARAM(-1), 0);
        for (int i = 0; i < count; ++i) {
            ComponentCall call;
            if (m_core->SendMessage(m_components, LEGACY_COMPONENTS_CALL, FX_WPARAM(i),
                                    reinterpret_cast<FX_LPARAM>(&call))
                    == 0
                && call.message == message)
                found.push_back(call);
        }
        return found;
    }

    void* document(const QByteArray& text = QByteArray())
    {
        coreXmlText record{int32_t(text.size()), reinterpret_cast<unsigned char*>(const_cast<char*>(text.constData())),
                           nullptr};
        m_core->SendMessage(m_core.get(), CORE_XML_FROM_BYTES, reinterpret_cast<FX_WPARAM>(&record), 0);
        return record.document;
    }

    QString takeText(void* document)
    {
        coreXmlText record{0, nullptr, document};
        m_core->SendMessage(m_core.get(), CORE_GET_TEXT_SIZE, reinterpret_cast<FX_WPARAM>(&record), 0);
        QByteArray bytes(record.length, 0);
        record.bytes = reinterpret_cast<unsigned char*>(bytes.data());
        m_core->SendMessage(m_core.get(), CORE_TAKE_XML_TEXT, reinterpret_cast<FX_WPARAM>(&record), 0);
        QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
        while (text.endsWith(QChar(0)))
            text.chop(1);
        return text;
    }

private slots:
    void initTestCase() { QVERIFY2(!qEnvironmentVariableIsEmpty("FX_FIXTURE_DIR"), "run through ctest"); }
    void init() { fx::SetDialogProvider(nullptr); }
    void cleanup()
    {
        stop();
        fx::SetDialogProvider(nullptr);
    }

    // Sheets without usable nodes get the default chart sheets, each chart
    // handed one description: the quote provider's handle, its instrument,
    // "Middle", ticks.
    void defaultSheets_data()
    {
        QTest::addColumn<QByteArray>("node");
        QTest::addColumn<int>("sheets");
        QTest::addColumn<int>("current");
        QTest::addColumn<QStringList>("charts");
        const QStringList all = {"EUR", "GBP", "JPY", "CHF", "AUD", "NZD", "CAD", "CADJPY", "CHFJPY", "EURCHF",
                                 "EURJPY"};
        QTest::newRow("version 0") << QByteArray("<Sheet VersionPage=\"0\" PageCountQuarne=\"2\"/>") << 11 << 0
                                   << all;
        QTest::newRow("second sheet empty")
            << QByteArray("<Sheet VersionPage=\"1\" PageCountQuarne=\"3\" CurrentPageQuarne=\"0\">"
                          "<PageNumberQuarne1 PageNumberQuarne1=\"a\"><RootWindow IsNode=\"0\"/></PageNumberQuarne1>"
                          "<PageNumberQuarne2/>"
                          "<PageNumberQuarne3 PageNumberQuarne3=\"c\"><RootWindow IsNode=\"0\"/></PageNumberQuarne3>"
                          "</Sheet>")
            << 3 << 0 << QStringList{"GBP"};
        QTest::newRow("13 sheets, 12 and 13 empty")
            << QByteArray("<Sheet VersionPage=\"1\" PageCountQuarne=\"13\" CurrentPageQuarne=\"0\"/>") << 11 << 0
            << all;
        QTest::newRow("100 sheets") << QByteArray("<Sheet VersionPage=\"1\" PageCountQuarne=\"100\"/>") << 11 << 0
                                    << all;
        QTest::newRow("no current sheet")
            << QByteArray("<Sheet VersionPage=\"1\" PageCountQuarne=\"2\"/>") << 2 << 1 << QStringList{"EUR", "GBP"};
    }
    void defaultSheets()
    {
        QFETCH(QByteArray, node);
        QFETCH(int, sheets);
        QFETCH(int, current);
        QFETCH(QStringList, charts);
        start(false);
        void* provider = m_core->FirstInterface("CANDLE", iface::OwnerTolmar, "CANDLE_TOLMAR");
        QVERIFY(provider);
        LegacyMainCommand build = newCommand(LMC_BUILD);
        QCOMPARE(command(build), 0);
        m_core->SendMessage(m_components, FIXTURE_RESET, 0, 0);
        void* held = document("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + node);
        QVERIFY(held);
        LegacyMainCommand load = newCommand(LMC_LOAD);
        load.document = held;
        QCOMPARE(command(load), 0);
        takeText(held);
        QCOMPARE(load.sheets, sheets);
        QCOMPARE(load.current, current);
        QStringList instruments;
        for (const ComponentCall& call : calls(FX_WINDOWCOMPONENT_ADD_QNPA)) {
            QCOMPARE(call.component, int32_t(CI_CHART));
            QCOMPARE(call.count, 1);
            const auto* bytes = reinterpret_cast<const char*>(&call.entry);
            void* named = nullptr;
            std::memcpy(&named, bytes + offsetof(INDICATOR_DESCRIPTION, provider), sizeof(named));
            QCOMPARE(named, provider);
            QCOMPARE(QByteArray(bytes + offsetof(INDICATOR_DESCRIPTION, quoteType)), QByteArray("Middle"));
            QCOMPARE(*(bytes + offsetof(INDICATOR_DESCRIPTION, period)), 'I');
            int32_t count = -1;
            std::memcpy(&count, bytes + offsetof(INDICATOR_DESCRIPTION, period) + 1, sizeof(count));
            QCOMPARE(count, 0);
            instruments << units(reinterpret_cast<const unsigned short*>(bytes + offsetof(INDICATOR_DESCRIPTION, name)),
                                 255);
        }
        QCOMPARE(instruments, charts);
    }

    // Saved into a core-held document, the known sheets give the golden text;
    // loaded into a fresh sheet widget they come back, every component asked
    // for its values on save and handed them on load.
    void workspaceRoundTrip()
    {
        start(false);
        LegacyMainCommand build = newCommand(LMC_BUILD);
        build.number = 1;
        QCOMPARE(command(build), 0);
        m_core->SendMessage(m_components, FIXTURE_RESET, 0, 0);
        void* held = document();
        LegacyMainCommand save = newCommand(LMC_SAVE);
        save.document = held;
        QCOMPARE(command(save), 0);
        QCOMPARE(int(calls(CORE_SAVE_REQUEST).size()), 6);
        const QString written = takeText(held);
        QFile golden(QFINDTESTDATA("golden/sheets.xml"));
        QVERIFY(golden.open(QIODevice::ReadOnly));
        QCOMPARE(written, QString::fromUtf8(golden.readAll()));

        LegacyMainCommand fresh = newCommand(LMC_BUILD);
        QCOMPARE(command(fresh), 0);
        m_core->SendMessage(m_components, FIXTURE_RESET, 0, 0);
        held = document(written.toUtf8().replace("UTF-16", "UTF-8"));
        QVERIFY(held);
        LegacyMainCommand load = newCommand(LMC_LOAD);
        load.document = held;
        QCOMPARE(command(load), 0);
        takeText(held);
        QCOMPARE(load.sheets, 2);
        QCOMPARE(load.frames[0], 3);
        QCOMPARE(load.frames[1], 1);
        QCOMPARE(load.floating, 2);
        QCOMPARE(int(calls(CORE_LOAD_REQUEST).size()), 6);
        QCOMPARE(int(calls(FX_WINDOWCOMPONENT_CREATE).size()), 6);
    }

    // The instrument picker through the core: a provider's instruments by
    // period, "Add" into the focused frame's chart, and a provider's notice
    // of a changed list rebuilding the grid.
    void instrumentPickerThroughCore()
    {
        start(false);
        LegacyMainCommand build = newCommand(LMC_BUILD);
        build.number = 1;
        QCOMPARE(command(build), 0);
        LegacyMainCommand picker = newCommand(LMC_INSTRUMENT_PICKER);
        std::strcpy(picker.text, "LEGACY");
        QCOMPARE(command(picker), 0);
        QCOMPARE(picker.current, 2); // the components' provider and this one, each once
        QCOMPARE(picker.floating, 3);
        QCOMPARE(picker.frames[0], 2); // EUR/USD (Ask and Bid), GBP/USD
        QCOMPARE(picker.frames[1], 1);
        QCOMPARE(picker.frames[2], 1);

        m_core->SendMessage(m_components, FIXTURE_RESET, 0, 0);
        LegacyMainCommand add = newCommand(LMC_INSTRUMENT_ADD);
        add.number = 2;
        QCOMPARE(command(add), 0);
        const std::vector<ComponentCall> added = calls(FX_WINDOWCOMPONENT_ADD_QNPA);
        QCOMPARE(int(added.size()), 1);
        QCOMPARE(added[0].count, 2);
        QCOMPARE(units(added[0].entry.name, 255), QStringLiteral("EUR/USD"));
        QCOMPARE(QByteArray(added[0].entry.quoteType), QByteArray("Ask"));
        QCOMPARE(added[0].entry.period.letter, 'I');
        QCOMPARE(added[0].entry.period.count, 5);
        void* provider = m_core->FirstInterface("CANDLE", "LEGACY", "CANDLE_LEGACY");
        QVERIFY(provider);
        QCOMPARE(added[0].entry.provider, provider);

        QCOMPARE(m_core->SendMessage(provider, LEGACY_CANDLE_CHANGE, 0, 0), 1);
        LegacyMainCommand after = newCommand(LMC_INSTRUMENT_PICKER);
        std::strcpy(after.text, "LEGACY");
        QCOMPARE(command(after), 0);
        QCOMPARE(after.frames[0], 3);
        QCOMPARE(after.current, 2);
    }

    // The terminal as it runs: its own host knows no focused frame and one
    // user, no class of the layout is built, and a workspace opened through
    // the host comes back as the window's own open request brings it.
    void terminalUnchanged()
    {
        start(true);
        LegacyMainCommand state = newCommand(LMC_HOST_STATE);
        QCOMPARE(command(state), 0);
        QCOMPARE(state.focusNull, 1);
        QCOMPARE(state.multiUser, 0);
        QCOMPARE(state.mainWindow, 1);
        QCOMPARE(state.legacy, 0);

        m_window->showNormal();
        m_window->setGeometry(40, 50, 900, 640);
        const QRect saved = m_window->geometry();
        QCOMPARE(m_core->SendMessage(m_main, MWI_SAVE_DESKTOP, 0, 0), 0);
        coreFolderPath folder;
        std::memset(&folder, 0, sizeof(folder));
        folder.type = 51;
        m_core->SendMessage(m_core.get(), CORE_GET_FOLDER_PATH, reinterpret_cast<FX_WPARAM>(&folder), 0);
        const QString path = units(folder.path, 1024) + "/quarneDesk.vqd";
        QVERIFY2(QFile::exists(path), qPrintable(path));
        m_window->setGeometry(10, 10, 820, 610);
        LegacyMainCommand open = newCommand(LMC_OPEN_DESKTOP);
        std::strncpy(open.text, path.toUtf8().constData(), sizeof(open.text) - 1);
        QCOMPARE(command(open), 0);
        QCOMPARE(m_window->geometry(), saved);
    }
};

QTEST_MAIN(TestLegacyTerminal)
#include "tst_legacyterminal.moc"
