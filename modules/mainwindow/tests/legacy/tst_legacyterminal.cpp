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
#include "modkit/records/linestudyrecords.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/records/chartrecords.h"
#include "modkit/records/corerecords.h"
#include "modkit/records/dparecords.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/testing/scripteddialogs.h"
#include "modkit/testing/testenvironment.h"
#include "modules/chart/tests/fixtures/chartfixtures.h"
#include "modules/drawingtools/tests/module/fixtures/dtpeers.h"
#include "core/tests/dpa/registry/fixtures/dpafixture.h"
#include "modules/mainwindow/tests/legacy/legacyfixture.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QCheckBox>
#include <QDateEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <cstddef>
#include <algorithm>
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

// One alert of an owner: Enable, State (on), its offset and name.
struct Alert
{
    int32_t enable;
    int32_t state;
    int32_t id;
    const char* name;
};

// An alertItem with its own array, alive as long as this object.
struct AlertRecord
{
    alertItem record;
    std::vector<alertItemData> items;

    AlertRecord(intptr_t owner, int32_t kind, const char* name, const std::vector<Alert>& alerts)
    {
        std::memset(&record, 0, sizeof(record));
        record.ownerHandle = reinterpret_cast<void*>(owner);
        record.tool = reinterpret_cast<void*>(owner + 1);
        record.ownerType = kind;
        const QString text = QString::fromLatin1(name);
        std::memcpy(record.name, text.utf16(), size_t(text.size()) * 2);
        // A service hands its array also with a count of 0.
        items.resize(std::max<size_t>(alerts.size(), 1));
        std::memset(items.data(), 0, items.size() * sizeof(alertItemData));
        for (size_t i = 0; i < alerts.size(); ++i) {
            items[i].enable = alerts[i].enable;
            items[i].state = alerts[i].state;
            items[i].alertId = alerts[i].id;
            const QString alertName = QString::fromLatin1(alerts[i].name);
            std::memcpy(items[i].name, alertName.utf16(), size_t(alertName.size()) * 2);
        }
        record.count = int32_t(alerts.size());
        record.items = items.data();
    }
};

// What the alerts service received: the message, the owner and the alerts'
// offsets and states, copied during the delivery.
struct ServiceRequest
{
    int message;
    void* owner;
    QList<int> ids;
    QList<int> states;
};
std::vector<ServiceRequest> serviceRequests;

void recordService(const char*, int message, intptr_t wparam, intptr_t, intptr_t)
{
    if (message < ALERT_ADD || message > ALERT_LAST)
        return;
    ServiceRequest request{message, nullptr, {}, {}};
    if (const auto* record = reinterpret_cast<const alertItem*>(wparam)) {
        request.owner = record->ownerHandle;
        for (int i = 0; record->items && i < record->count; ++i) {
            request.ids << record->items[i].alertId;
            request.states << record->items[i].state;
        }
    }
    serviceRequests.push_back(request);
}

// What the array provider received for a history reload: the array and the
// request, copied during the delivery.
struct HistoryRequest
{
    void* dpa;
    coreDataRequest request;
};
std::vector<HistoryRequest> historyRequests;

void recordHistory(const char*, int message, intptr_t dpa, intptr_t request, intptr_t)
{
    if (message == CORE_UPDATE_HIST_DATA && request)
        historyRequests.push_back({reinterpret_cast<void*>(dpa), *reinterpret_cast<const coreDataRequest*>(request)});
}

coreNameInstrument instrumentNamed(const char* name, char letter, int32_t count)
{
    coreNameInstrument record;
    std::memset(&record, 0, sizeof(record));
    const QString text = QString::fromLatin1(name);
    std::memcpy(record.name, text.utf16(), size_t(text.size()) * 2);
    std::strncpy(record.symbol, "BID", sizeof(record.symbol) - 1);
    record.period.letter = letter;
    record.period.count = count;
    return record;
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
    // The peers most tests load beside the layout's two fixtures.
    static QStringList pickerPeers() { return {"fxfix_legacycandle", "fxfix_indicators", "fxfix_alerts"}; }

    void start(bool runWindow, const QStringList& peers = pickerPeers())
    {
        m_env.reset(new fxtest::TestEnvironment());
        QVERIFY(m_env->IsValid());
        m_dialogs.reset(new fxtest::CScriptedDialogs());
        m_core.reset(new CCore());
        m_core->SetPaths(m_env->Path() + "/root", m_env->Home());
        QDir().mkpath(m_env->Path() + "/root/share/apps/quarneforex/etc");
        QCOMPARE(m_core->LoadModule(fixturePath("fxfix_legacymain"), nullptr), 0);
        QCOMPARE(m_core->LoadModule(fixturePath("fxfix_components"), nullptr), 0);
        for (const QString& peer : peers)
            QCOMPARE(m_core->LoadModule(peer.startsWith('/') ? peer : fixturePath(peer.toLatin1().constData()),
                                        nullptr),
                     0);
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
        // The plug-ins stay loaded from one core to the next: counts and
        // scripts start afresh.
        if (indicatorsFixture())
            m_core->SendMessage(indicatorsFixture(), FIXTURE_RESET, 0, 0);
        serviceRequests.clear();
        if (alertsService())
            m_core->SendMessage(alertsService(), FIXTURE_RESET, reinterpret_cast<FX_WPARAM>(&recordService), 0);
        historyRequests.clear();
        if (void* provider = m_core->FirstInterface("CANDLE", iface::OwnerTolmar, "CANDLE"))
            m_core->SendMessage(provider, FIXTURE_RESET, reinterpret_cast<FX_WPARAM>(&recordHistory), 0);
    }

    void* alertsService() { return m_core->FirstInterface(iface::Alerts, iface::OwnerTolmar, iface::AlertsObject); }

    // The alerts service sends a notice as its event "Alert".
    void notify(int notice, void* record)
    {
        m_core->SendMessage(alertsService(), FIXTURE_ALERTS_NOTIFY, FX_WPARAM(notice),
                            reinterpret_cast<FX_LPARAM>(record));
    }

    QStringList alertRows()
    {
        LegacyMainCommand state = newCommand(LMC_ALERTS_STATE);
        if (command(state) != 0)
            return {QStringLiteral("no list")};
        return QString::fromUtf8(state.text).split('\n', Qt::SkipEmptyParts);
    }

    // The sheet layout's alerts list under the running main window.
    void startAlerts()
    {
        start(true);
        LegacyMainCommand build = newCommand(LMC_BUILD);
        QCOMPARE(command(build), 0);
        LegacyMainCommand alerts = newCommand(LMC_ALERTS);
        QCOMPARE(command(alerts), 0);
        QCOMPARE(alerts.current, 0);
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
        if (m_core && alertsService())
            m_core->SendMessage(alertsService(), FIXTURE_RESET, 0, 0);
        if (void* provider = m_core ? m_core->FirstInterface("CANDLE", iface::OwnerTolmar, "CANDLE") : nullptr)
            m_core->SendMessage(provider, FIXTURE_RESET, 0, 0);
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

    void* indicatorsFixture()
    {
        return m_core->FirstInterface(iface::Indicators, iface::OwnerTolmar, iface::Indicators);
    }

    // The indicator providers' fixture answers every 6500 (or 6506) with value.
    void scriptIndicators(int message, int value)
    {
        ChartSeriesCommand script{CSC_SCRIPT, message, float(value), nullptr};
        QCOMPARE(m_core->SendMessage(indicatorsFixture(), CHARTFIX_INDICATORS_COMMAND,
                                     reinterpret_cast<FX_WPARAM>(&script), 0),
                 0);
    }

    int indicatorsCount(int message)
    {
        ChartSeriesCommand count{CSC_COUNT, message, 0, nullptr};
        return m_core->SendMessage(indicatorsFixture(), CHARTFIX_INDICATORS_COMMAND,
                                   reinterpret_cast<FX_WPARAM>(&count), 0);
    }

    QString folder(int32_t type)
    {
        coreFolderPath folder;
        std::memset(&folder, 0, sizeof(folder));
        folder.type = type;
        m_core->SendMessage(m_core.get(), CORE_GET_FOLDER_PATH, reinterpret_cast<FX_WPARAM>(&folder), 0);
        return units(folder.path, 1024);
    }

    static QList<int> firstOf(const int32_t* values, int count)
    {
        QList<int> out;
        for (int i = 0; i < count && i < 16; ++i)
            out << values[i];
        return out;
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

    // The indicator picker through the core with the providers' fixture:
    // every provider of the picker's type listed in order, the
    // "DuzUravazurir" one first; pictures decoded only within their bound;
    // a provider claiming an unbounded count skipped.
    void indicatorPickerThroughCore_data()
    {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<int>("scriptedCount"); // 0: the table's own
        QTest::addColumn<int>("scriptedPicture"); // 0: the table's own
        QTest::addColumn<QString>("titles");
        QTest::addColumn<QList<int>>("kinds");
        QTest::addColumn<QList<int>>("pictures");
        QTest::addColumn<int>("myEntries");
        const int red = LP_PROVIDER_RED, zuv = LP_ZUV, none = LP_NONE;
        QTest::newRow("indicators") << QByteArray("FXINDICATORS") << 0 << 0
                                    << "Zigzag\nDuz Bands\nMoving Average\nRSI\nStochastic RSI\nMACD\n\t"
                                    << QList<int>{9, 3, 1, 2, 2, 2} << QList<int>{none, none, red, red, red, red} << 0;
        QTest::newRow("strategies") << QByteArray("FXSTRATEGY") << 0 << 0 << "Crossing\n\t" << QList<int>{6}
                                    << QList<int>{zuv} << -1;
        QTest::newRow("templates") << QByteArray("FXTEMPLATES") << 0 << 0 << "Gold\n\t" << QList<int>{5}
                                   << QList<int>{zuv} << -1;
        QTest::newRow("count beyond 10,000 skipped") << QByteArray("FXINDICATORS") << 20000 << 0 << "\t"
                                                     << QList<int>{} << QList<int>{} << 0;
        QTest::newRow("count below 0 skipped") << QByteArray("FXINDICATORS") << -3 << 0 << "\t" << QList<int>{}
                                               << QList<int>{} << 0;
        QTest::newRow("picture of 1025 bytes refused")
            << QByteArray("FXSTRATEGY") << 0 << 1025 << "Crossing\n\t" << QList<int>{6} << QList<int>{none} << -1;
    }
    void indicatorPickerThroughCore()
    {
        QFETCH(QByteArray, type);
        QFETCH(int, scriptedCount);
        QFETCH(int, scriptedPicture);
        QFETCH(QString, titles);
        QFETCH(QList<int>, kinds);
        QFETCH(QList<int>, pictures);
        QFETCH(int, myEntries);
        start(false);
        QVERIFY(indicatorsFixture());
        if (scriptedCount)
            scriptIndicators(IND_GET_COUNT_INDICATOR, scriptedCount);
        if (scriptedPicture)
            scriptIndicators(IND_GET_PROVIDER_PICTURE, scriptedPicture);
        LegacyMainCommand build = newCommand(LMC_BUILD);
        build.number = 1;
        QCOMPARE(command(build), 0);
        LegacyMainCommand picker = newCommand(LMC_INDICATOR_PICKER);
        std::strcpy(picker.text, type.constData());
        QCOMPARE(command(picker), 0);
        QCOMPARE(QString::fromUtf8(picker.text), titles);
        QCOMPARE(picker.current, kinds.size());
        QCOMPARE(firstOf(picker.frames, picker.current), kinds);
        QCOMPARE(firstOf(picker.pictures, picker.current), pictures);
        QCOMPARE(picker.floating, myEntries);
        // Each picker subscribes to both indicator providers once.
        QCOMPARE(indicatorsCount(IND_SUBSCRIBE_LIST), 2);
    }

    // Without any indicator provider the All page stays empty and the My
    // page lists the template files of the single-user templates folder.
    void indicatorPickerWithoutProvidersThroughCore()
    {
        start(false, {"fxfix_legacycandle"});
        const QString templates = folder(FX_FOLDER_SINGLE_USER_TEMPLATES);
        QVERIFY(QDir().mkpath(templates));
        for (const char* name : {"Gold.tpl", "Silver.tpl", "notes.txt"}) {
            QFile file(templates + '/' + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        LegacyMainCommand build = newCommand(LMC_BUILD);
        build.number = 1;
        QCOMPARE(command(build), 0);
        LegacyMainCommand picker = newCommand(LMC_INDICATOR_PICKER);
        std::strcpy(picker.text, "FXINDICATORS");
        QCOMPARE(command(picker), 0);
        QCOMPARE(picker.current, 0);
        QCOMPARE(QString::fromUtf8(picker.text), QStringLiteral("\tGold\nSilver\n"));
        QCOMPARE(picker.floating, 2);
    }

    // Return on a chosen entry hands its description to the focused frame's
    // chart (5006) and the host records it as the most recent; with nothing
    // chosen nothing is sent or recorded.
    void indicatorInsertThroughCore()
    {
        start(true);
        LegacyMainCommand build = newCommand(LMC_BUILD);
        build.number = 1;
        QCOMPARE(command(build), 0);
        LegacyMainCommand picker = newCommand(LMC_INDICATOR_PICKER);
        std::strcpy(picker.text, "FXINDICATORS");
        QCOMPARE(command(picker), 0);
        QCOMPARE(picker.current, 6);
        m_core->SendMessage(m_components, FIXTURE_RESET, 0, 0);

        LegacyMainCommand none = newCommand(LMC_INDICATOR_INSERT);
        none.number = -1;
        QCOMPARE(command(none), 0);
        QVERIFY(calls(FX_WINDOWCOMPONENT_ADD_DPA).empty());
        const QByteArray before(none.text);
        QVERIFY(before != "RSI");

        LegacyMainCommand insert = newCommand(LMC_INDICATOR_INSERT);
        insert.number = 3;
        QCOMPARE(command(insert), 0);
        const std::vector<ComponentCall> added = calls(FX_WINDOWCOMPONENT_ADD_DPA);
        QCOMPARE(int(added.size()), 1);
        QCOMPARE(added[0].component, int32_t(CI_CHART));
        QCOMPARE(added[0].count, 1);
        const auto* bytes = reinterpret_cast<const char*>(&added[0].entry);
        void* provider = nullptr;
        std::memcpy(&provider, bytes + offsetof(INDICATOR_DESCRIPTION, provider), sizeof(provider));
        QCOMPARE(provider, indicatorsFixture());
        QCOMPARE(units(reinterpret_cast<const unsigned short*>(bytes + offsetof(INDICATOR_DESCRIPTION, title)), 255),
                 QStringLiteral("RSI"));
        QCOMPARE(units(reinterpret_cast<const unsigned short*>(bytes + offsetof(INDICATOR_DESCRIPTION, name)), 255),
                 QStringLiteral("RSI"));
        int32_t kind = -1;
        std::memcpy(&kind, bytes + offsetof(INDICATOR_DESCRIPTION, kind), sizeof(kind));
        QCOMPARE(kind, 2);
        QCOMPARE(QByteArray(insert.text), QByteArray("RSI"));
    }

    // The view panel's menu through the core: the indicators used last that
    // the providers still offer come first, newest first, and an entry of a
    // type without a menu of its own is under "Other indicators"; choosing a
    // recent one hands it to the focused frame's chart.
    void viewPanelRecentThroughCore()
    {
        start(true);
        LegacyMainCommand build = newCommand(LMC_BUILD);
        build.number = 1;
        QCOMPARE(command(build), 0);
        LegacyMainCommand picker = newCommand(LMC_INDICATOR_PICKER);
        std::strcpy(picker.text, "FXINDICATORS");
        QCOMPARE(command(picker), 0);
        QCOMPARE(picker.current, 6);
        for (int entry : {2, 3, 5}) { // Moving Average, RSI, MACD
            LegacyMainCommand insert = newCommand(LMC_INDICATOR_INSERT);
            insert.number = entry;
            QCOMPARE(command(insert), 0);
        }
        m_core->SendMessage(m_components, FIXTURE_RESET, 0, 0);
        LegacyMainCommand view = newCommand(LMC_VIEW_PANEL);
        std::strcpy(view.text, "RSI");
        QCOMPARE(command(view), 0);
        const QString main = QString::fromUtf8(view.text).section('\t', 0, 0);
        QVERIFY2(main.startsWith("MACD\nRSI\nMoving Average\n-\nTemplates\n-\n"), qPrintable(main));
        QVERIFY2(main.contains("\nOther indicators\n"), qPrintable(main));
        QCOMPARE(QString::fromUtf8(view.text).section('\t', 1), QStringLiteral("Zigzag\n"));
        const std::vector<ComponentCall> added = calls(FX_WINDOWCOMPONENT_ADD_DPA);
        QCOMPARE(int(added.size()), 1);
        QCOMPARE(added[0].component, int32_t(CI_CHART));
        QCOMPARE(units(added[0].entry.title, 255), QStringLiteral("RSI"));
    }

    // The chart tool strips through the core: a period or view button sends
    // its command to the focused frame's chart.
    void panelButtonsThroughCore_data()
    {
        QTest::addColumn<int>("panel"); // 0 periods, 1 views
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("value");
        QTest::newRow("3 hours") << 0 << "3 hours" << 1 << 4;
        QTest::newRow("Year") << 0 << "Year" << 1 << 7;
        QTest::newRow("Shadows") << 1 << "Shadows" << 0 << 5;
        QTest::newRow("Line") << 1 << "Line" << 0 << 3;
    }
    void panelButtonsThroughCore()
    {
        QFETCH(int, panel);
        QFETCH(QString, button);
        QFETCH(int, kind);
        QFETCH(int, value);
        start(false);
        LegacyMainCommand build = newCommand(LMC_BUILD);
        build.number = 1;
        QCOMPARE(command(build), 0);
        m_core->SendMessage(m_components, FIXTURE_RESET, 0, 0);
        LegacyMainCommand click = newCommand(LMC_PANEL_BUTTON);
        click.number = panel;
        std::strcpy(click.text, button.toUtf8().constData());
        QCOMPARE(command(click), 0);
        const std::vector<ComponentCall> sent = calls(MWI_SET_PANEL_STATE);
        QCOMPARE(int(sent.size()), 1);
        QCOMPARE(sent[0].component, int32_t(CI_CHART));
        QCOMPARE(sent[0].panel[0], kind);
        QCOMPARE(sent[0].panel[1], value);
    }

    // The My list through the core's XML files: an entry put into My is
    // marked in All and written to the user's settings folder; a new picker
    // reads it back; a filter that hides it keeps it in the file.
    void indicatorMyListThroughCore()
    {
        start(false);
        // The user's folders, as the core makes them at a first start.
        QVERIFY(QDir().mkpath(folder(FX_FOLDER_USER_SETTINGS)));
        LegacyMainCommand build = newCommand(LMC_BUILD);
        build.number = 1;
        QCOMPARE(command(build), 0);
        LegacyMainCommand picker = newCommand(LMC_INDICATOR_PICKER);
        std::strcpy(picker.text, "FXINDICATORS");
        QCOMPARE(command(picker), 0);
        const QString file = folder(FX_FOLDER_USER_SETTINGS) + "/myIndicators.cfg";
        QCOMPARE(QString::fromUtf8(picker.path), file);

        LegacyMainCommand mine = newCommand(LMC_INDICATOR_MY);
        mine.number = 2;
        QCOMPARE(command(mine), 0);
        QCOMPARE(QString::fromUtf8(mine.text).section('\t', 1), QStringLiteral("Moving Average\n"));
        QCOMPARE(mine.marks[2], 1);
        QCOMPARE(mine.marks[3], 0);
        QFile saved(file);
        QVERIFY2(saved.open(QIODevice::ReadOnly), qPrintable(file));
        const QByteArray bytes = saved.readAll();
        QVERIFY2(bytes.contains("Name=\"MA\""), bytes.constData());
        saved.close();

        LegacyMainCommand again = newCommand(LMC_INDICATOR_PICKER);
        std::strcpy(again.text, "FXINDICATORS");
        QCOMPARE(command(again), 0);
        QCOMPARE(QString::fromUtf8(again.text).section('\t', 1), QStringLiteral("Moving Average\n"));
        QCOMPARE(again.marks[2], 1);

        LegacyMainCommand filtered = newCommand(LMC_INDICATOR_MY);
        filtered.number = 3;
        std::strcpy(filtered.text, "rsi");
        QCOMPARE(command(filtered), 0);
        QCOMPARE(QString::fromUtf8(filtered.text).section('\t', 0, 0), QStringLiteral("RSI\nStochastic RSI\n"));
        LegacyMainCommand reread = newCommand(LMC_INDICATOR_PICKER);
        std::strcpy(reread.text, "FXINDICATORS");
        QCOMPARE(command(reread), 0);
        QCOMPARE(QString::fromUtf8(reread.text).section('\t', 1), QStringLiteral("Moving Average\nRSI\n"));
    }

    // The alerts list fed by the alerts service's notices through the core:
    // an owner whose alerts are all removed stands alone; a change that
    // removes an alert drops its row; the first alarm sets both times and
    // later ones the last, opening the owner and making the row current; a
    // record of 20,000 alerts is ignored; a delete without alerts removes
    // the owner, one naming its last alert too.
    void alertsThroughCore()
    {
        startAlerts();
        AlertRecord line(0xA10, 1, "Line", {{1, 1, 1, "Up"}, {1, 0, 2, "Down"}});
        notify(ALERT_ADD, &line.record);
        AlertRecord vorlang(0xB10, 2, "Script", {{0, 1, 7, "Gone"}});
        notify(ALERT_ADD, &vorlang.record);
        QCOMPARE(alertRows(), (QStringList{"O Line 0 2", "A Up :/waitAlert.png -1 -1 0",
                                           "A Down :/defferedAlert.png -1 -1 0", "O Script 0 0"}));

        AlertRecord removed(0xA10, 1, "Line", {{0, 0, 2, "Down"}});
        notify(ALERT_CHANGE, &removed.record);
        QCOMPARE(alertRows(), (QStringList{"O Line 0 1", "A Up :/waitAlert.png -1 -1 0", "O Script 0 0"}));

        alertOn first{reinterpret_cast<void*>(0xA10), reinterpret_cast<void*>(0xA11), 1, 1000};
        notify(ALERT_RECALC, &first);
        alertOn later{reinterpret_cast<void*>(0xA10), reinterpret_cast<void*>(0xA11), 1, 2000};
        notify(ALERT_RECALC, &later);
        QCOMPARE(alertRows(), (QStringList{"O Line 1 1", "A Up :/hitAlert.png 1000 2000 1", "O Script 0 0"}));

        AlertRecord huge(0xC10, 1, "Huge", {{1, 1, 3, "One"}});
        huge.record.count = 20000;
        notify(ALERT_ADD, &huge.record);
        QCOMPARE(alertRows().size(), 3);

        AlertRecord script(0xB10, 2, "Script", {});
        notify(ALERT_DELETE, &script.record);
        AlertRecord last(0xA10, 1, "Line", {{1, 1, 1, "Up"}});
        notify(ALERT_DELETE, &last.record);
        QVERIFY2(alertRows().isEmpty(), qPrintable(alertRows().join(" / ")));
    }

    // The list's commands reach the alerts service through the core; a row
    // that the service deletes while its menu is open makes the command send
    // nothing.
    void alertCommandsThroughCore_data()
    {
        QTest::addColumn<int>("row"); // -1: empty space
        QTest::addColumn<int>("alert"); // -1: the owner row
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("deleteDuringMenu");
        QTest::addColumn<QList<int>>("messages");
        QTest::addColumn<QList<int>>("states"); // of the first request's alerts
        QTest::newRow("switch on all") << -1 << -1 << "Switch on all alerts" << false
                                       << QList<int>{ALERT_SWITCH, ALERT_SWITCH, ALERT_SWITCH} << QList<int>{1};
        QTest::newRow("new alert") << -1 << -1 << "New alert" << false << QList<int>{ALERT_ADD_NEW} << QList<int>{};
        QTest::newRow("switch off a row") << 0 << 0 << "Switch off alert" << false << QList<int>{ALERT_SWITCH}
                                          << QList<int>{0};
        QTest::newRow("delete an owner") << 1 << -1 << "Delete alert" << false << QList<int>{ALERT_DEL_LIST}
                                         << QList<int>{1};
        QTest::newRow("properties") << 2 << -1 << "Alert properties" << false << QList<int>{ALERT_SHOW_PROPERTY}
                                    << QList<int>{0};
        QTest::newRow("row deleted while the menu is open")
            << 0 << 0 << "Switch off alert" << true << QList<int>{} << QList<int>{};
    }
    void alertCommandsThroughCore()
    {
        QFETCH(int, row);
        QFETCH(int, alert);
        QFETCH(QString, entry);
        QFETCH(bool, deleteDuringMenu);
        QFETCH(QList<int>, messages);
        QFETCH(QList<int>, states);
        startAlerts();
        AlertRecord first(0xA10, 1, "First", {{1, 1, 1, "Up"}});
        AlertRecord second(0xB10, 1, "Second", {{1, 1, 2, "Up"}});
        AlertRecord third(0xC10, 1, "Third", {{1, 0, 3, "Up"}});
        for (AlertRecord* owner : {&first, &second, &third})
            notify(ALERT_ADD, &owner->record);
        QCOMPARE(alertRows().size(), 6);
        serviceRequests.clear();
        AlertRecord gone(0xA10, 1, "First", {});
        LegacyMainCommand menu = newCommand(LMC_ALERTS_MENU);
        menu.number = row;
        menu.frames[0] = alert;
        menu.document = deleteDuringMenu ? &gone.record : nullptr;
        std::strcpy(menu.text, entry.toUtf8().constData());
        QCOMPARE(command(menu), 0);
        QVERIFY2(QString::fromUtf8(menu.text).split('\n').contains(entry), menu.text);
        if (row < 0)
            QCOMPARE(QString::fromUtf8(menu.text),
                     QStringLiteral("New alert\n-\nSwitch on all alerts\nSwitch off all alerts\n-\n"
                                    "Delete all alerts\n-\nAlert properties\n"));
        QList<int> sent;
        for (const ServiceRequest& request : serviceRequests)
            sent << request.message;
        QCOMPARE(sent, messages);
        if (!states.isEmpty())
            QCOMPARE(serviceRequests.front().states, states);
        if (deleteDuringMenu)
            QCOMPARE(alertRows().size(), 4);
        if (entry == "Switch off alert" && !deleteDuringMenu) {
            QCOMPARE(serviceRequests.front().owner, reinterpret_cast<void*>(0xA10));
            QCOMPARE(serviceRequests.front().ids, QList<int>{1});
        }
    }

    // The history panel through the core: the array provider's two arrays,
    // both watched by a component; the reload dialog runs in a real nested
    // loop and the user works it from inside. Ticked, the core reloads every
    // watched array; cleared, each chosen row is reloaded with its own
    // instrument and the same times; closing it or choosing nothing reloads
    // nothing, and a component that watches nothing gets no dialog.
    void historyReloadThroughCore_data()
    {
        QTest::addColumn<bool>("watching");
        QTest::addColumn<bool>("untick");
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<bool>("update"); // false: Close
        QTest::addColumn<int>("dialogs");
        QTest::addColumn<QList<int>>("reloaded"); // the arrays' indexes, in order
        QTest::newRow("nothing watched: no dialog") << false << false << QList<int>{} << true << 0 << QList<int>{};
        QTest::newRow("all ticked") << true << false << QList<int>{1} << true << 1 << QList<int>{0, 1};
        QTest::newRow("two chosen") << true << true << QList<int>{0, 1} << true << 1 << QList<int>{0, 1};
        QTest::newRow("second chosen") << true << true << QList<int>{1} << true << 1 << QList<int>{1};
        QTest::newRow("none chosen") << true << true << QList<int>{} << true << 1 << QList<int>{};
        QTest::newRow("closed") << true << true << QList<int>{0} << false << 1 << QList<int>{};
    }
    void historyReloadThroughCore()
    {
        QFETCH(bool, watching);
        QFETCH(bool, untick);
        QFETCH(QList<int>, rows);
        QFETCH(bool, update);
        QFETCH(int, dialogs);
        QFETCH(QList<int>, reloaded);
        start(false, {"fxfix_dpaprovider"});
        void* provider = m_core->FirstInterface("CANDLE", iface::OwnerTolmar, "CANDLE");
        QVERIFY(provider);
        // Standalone arrays: each one is its own source.
        m_core->SendMessage(provider, FIXTURE_SET_MODE, 0, 0);
        const coreNameInstrument names[2] = {instrumentNamed("EURUSD", 'D', 1), instrumentNamed("GBPUSD", 'I', 15)};
        void* arrays[2] = {nullptr, nullptr};
        int watcher = 0;
        int other = 0;
        CORE_OBJECT_SYSTEM component{m_components, &watcher};
        for (int i = 0; i < 2; ++i) {
            coreDemandsIndicator demand;
            std::memset(&demand, 0, sizeof(demand));
            demand.provider = provider;
            demand.instrument = names[i];
            QCOMPARE(m_core->SendMessage(m_core.get(), CORE_CREATE_DPA, reinterpret_cast<FX_WPARAM>(&demand), 0), 0);
            QVERIFY(demand.dpa);
            arrays[i] = demand.dpa;
            m_core->SendMessage(m_core.get(), CORE_SUBSCRIBE_DPA, reinterpret_cast<FX_WPARAM>(arrays[i]),
                                reinterpret_cast<FX_LPARAM>(&component));
        }
        CORE_OBJECT_SYSTEM asked{m_components, watching ? &watcher : &other};
        coreListObjectSystem objects{&asked, 1};

        QStringList shown;
        m_dialogs->queueDialogAction([&](QDialog& dialog) {
            QTimer::singleShot(0, &dialog, [&] {
                // The form's fields in the order it makes them: start before
                // end for the times, end before start for the dates, then
                // the update and close buttons.
                const auto only = Qt::FindDirectChildrenOnly;
                auto* list = dialog.findChild<QTreeWidget*>(QString(), only);
                auto* all = dialog.findChild<QCheckBox*>(QString(), only);
                const QList<QTimeEdit*> times = dialog.findChildren<QTimeEdit*>(QString(), only);
                const QList<QDateEdit*> dates = dialog.findChildren<QDateEdit*>(QString(), only);
                const QList<QPushButton*> buttons = dialog.findChildren<QPushButton*>(QString(), only);
                QVERIFY(list && all && times.size() == 2 && dates.size() == 2 && buttons.size() == 2);
                for (int i = 0; i < list->topLevelItemCount(); ++i) {
                    QTreeWidgetItem* row = list->topLevelItem(i);
                    shown << QStringList{row->text(0), row->text(1), row->text(2), row->text(3)}.join('|');
                }
                if (untick)
                    all->click();
                for (int row : rows)
                    list->topLevelItem(row)->setSelected(true);
                dates[1]->setDate(QDate(2024, 3, 1));
                times[0]->setTime(QTime(10, 0, 0));
                dates[0]->setDate(QDate(2024, 3, 2));
                times[1]->setTime(QTime(12, 30, 0));
                buttons[update ? 0 : 1]->click();
            });
            return dialog.exec();
        });
        LegacyMainCommand history = newCommand(LMC_HISTORY);
        history.document = &objects;
        QCOMPARE(command(history), 0);
        QCOMPARE(m_dialogs->dialogCount(), dialogs);
        if (dialogs)
            QCOMPARE(shown, (QStringList{"EURUSD|BID|D|", "GBPUSD|BID|I|15"}));
        const int32_t from = int32_t(QDateTime(QDate(2024, 3, 1), QTime(10, 0), Qt::UTC).toSecsSinceEpoch());
        const int32_t to = int32_t(QDateTime(QDate(2024, 3, 2), QTime(12, 30), Qt::UTC).toSecsSinceEpoch());
        QList<int> got;
        for (const HistoryRequest& one : historyRequests) {
            const int index = one.dpa == arrays[0] ? 0 : one.dpa == arrays[1] ? 1 : -1;
            got << index;
            QVERIFY(index >= 0);
            QCOMPARE(one.request.from, from);
            QCOMPARE(one.request.to, to);
            QCOMPARE(one.request.count, 0);
            QCOMPARE(one.request.tag, 2);
            QCOMPARE(std::memcmp(&one.request.instrument, &names[index], sizeof(coreNameInstrument)), 0);
        }
        std::sort(got.begin(), got.end());
        QCOMPARE(got, reloaded);

        // The panel's own buttons do nothing.
        historyRequests.clear();
        LegacyMainCommand buttons = newCommand(LMC_HISTORY);
        buttons.number = 1;
        QCOMPARE(command(buttons), 0);
        QCOMPARE(m_dialogs->dialogCount(), dialogs);
        QVERIFY(historyRequests.empty());
    }

    // The drawing-tool panel against the drawing tools as they ship: the
    // arrow (checked), a separator and the one tool they offer, its tool tip
    // their own text; switching the tool on and off moves the check and the
    // state the chart asks for.
    void drawingToolPanelThroughCore()
    {
        start(false, {QStringLiteral(DRAWINGTOOLS_MODULE_PATH)});
        void* tools = m_core->FirstInterface(iface::LineStudies, iface::OwnerTolmar, iface::LineStudiesObject);
        QVERIFY(tools);
        LegacyMainCommand panel = newCommand(LMC_LS_PANEL);
        QCOMPARE(command(panel), 0);
        QCOMPARE(QString::fromUtf8(panel.text), QStringLiteral("Cursor|Cursor|1\n-\nHorizontal Line|Horizontal line|0\n"));
        QCOMPARE(panel.current, 0);
        QVERIFY(!panel.document);
        QCOMPARE(QByteArray(panel.path), QByteArray("Cursor"));

        LegacyMainCommand on = newCommand(LMC_LS_PANEL);
        on.number = 1;
        on.frames[0] = 1;
        QCOMPARE(command(on), 0);
        QCOMPARE(QString::fromUtf8(on.text), QStringLiteral("Cursor|Cursor|0\n-\nHorizontal Line|Horizontal line|1\n"));
        QCOMPARE(on.current, 1);
        QCOMPARE(on.document, tools);
        QCOMPARE(QByteArray(on.path), QByteArray("Horizontal Line"));

        LegacyMainCommand off = newCommand(LMC_LS_PANEL);
        off.number = 1;
        off.frames[0] = 1;
        QCOMPARE(command(off), 0);
        QCOMPARE(QString::fromUtf8(off.text), QString::fromUtf8(panel.text));
        QCOMPARE(off.current, 0);
        QVERIFY(!off.document);
        QCOMPARE(QByteArray(off.path), QByteArray("Cursor"));

        // Without a group button the panel has no toggle to keep.
        LegacyMainCommand save = newCommand(LMC_LS_PANEL);
        save.number = 2;
        save.document = document();
        void* saved = save.document;
        QCOMPARE(command(save), 0);
        QVERIFY(!takeText(saved).contains(QLatin1String("Toggled")));
    }

    // Drawing tools that offer a group: the group button's sub-panel opens
    // at the top of the main window and closes again; a picture of no size
    // and one larger than its field both give the stand-in icon; the group's
    // toggle is saved.
    void drawingToolPanelGroupThroughCore()
    {
        start(false, {QStringLiteral("fxfix_chartls")});
        void* tools = m_core->FirstInterface(iface::LineStudies, iface::OwnerTolmar, iface::LineStudiesObject);
        QVERIFY(tools);
        ChartSeriesCommand offer{CSC_OFFER_NAMES, 1, 0, nullptr};
        QCOMPARE(m_core->SendMessage(tools, CHARTFIX_LS_COMMAND, reinterpret_cast<FX_WPARAM>(&offer), 0), 0);

        LegacyMainCommand panel = newCommand(LMC_LS_PANEL);
        QCOMPARE(command(panel), 0);
        QCOMPARE(QString::fromUtf8(panel.text), QStringLiteral("Cursor|Cursor|1\n-\nFibo|Fibo|0\nLine|Line|0\n"));
        QCOMPARE(panel.pictures[1], int(LP_ZUV));
        QCOMPARE(panel.pictures[2], int(LP_ZUV));
        QCOMPARE(panel.marks[1], 1);
        QCOMPARE(panel.marks[2], 0);

        const auto toggled = [this]() {
            LegacyMainCommand save = newCommand(LMC_LS_PANEL);
            save.number = 2;
            save.document = document();
            void* saved = save.document;
            if (command(save) != 0)
                return QString();
            return takeText(saved);
        };
        QVERIFY2(toggled().contains(QLatin1String("Toggled=\"0\"")), qPrintable(toggled()));

        LegacyMainCommand on = newCommand(LMC_LS_PANEL);
        on.number = 1;
        on.frames[0] = 1;
        QCOMPARE(command(on), 0);
        QCOMPARE(QString::fromUtf8(on.text), QStringLiteral("Cursor|Cursor|0\n-\nFibo|Fibo|1\nLine|Line|0\n"));
        QCOMPARE(on.marks[1], 2);
        QVERIFY2(toggled().contains(QLatin1String("Toggled=\"1\"")), qPrintable(toggled()));

        LegacyMainCommand off = newCommand(LMC_LS_PANEL);
        off.number = 1;
        off.frames[0] = 1;
        QCOMPARE(command(off), 0);
        QCOMPARE(QString::fromUtf8(off.text), QString::fromUtf8(panel.text));
        QCOMPARE(off.marks[1], 1);
        QCOMPARE(off.pictures[1], int(LP_ZUV));
        QCOMPARE(off.pictures[2], int(LP_ZUV));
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
        // A place that fits the offscreen test screen, which the window's
        // own minimum with its frame does not: a restored window is kept on
        // the screen.
        m_window->setMinimumSize(200, 150);
        m_window->setGeometry(40, 50, 600, 400);
        const QRect saved = m_window->geometry();
        QCOMPARE(m_core->SendMessage(m_main, MWI_SAVE_DESKTOP, 0, 0), 0);
        coreFolderPath folder;
        std::memset(&folder, 0, sizeof(folder));
        folder.type = 51;
        m_core->SendMessage(m_core.get(), CORE_GET_FOLDER_PATH, reinterpret_cast<FX_WPARAM>(&folder), 0);
        const QString path = units(folder.path, 1024) + "/quarneDesk.vqd";
        QVERIFY2(QFile::exists(path), qPrintable(path));
        m_window->setGeometry(10, 10, 520, 380);
        LegacyMainCommand open = newCommand(LMC_OPEN_DESKTOP);
        std::strncpy(open.text, path.toUtf8().constData(), sizeof(open.text) - 1);
        QCOMPARE(command(open), 0);
        QCOMPARE(m_window->geometry(), saved);
    }
};

QTEST_MAIN(TestLegacyTerminal)
#include "tst_legacyterminal.moc"
