// The module base: its description record, the start work it does for every
// module, and its event helpers, against a scripted core callback.
#include "modkit/records/coremessages.h"
#include "modkit/module/datetime.h"
#include "modkit/ui/fontmanager.h"
#include "modkit/module/module.h"

#include <QtTest>

#include <cstring>
#include <functional>

namespace {
// A message of the module's own family: only OnMessage sees it.
constexpr int kOwnMessage = 4242;

// Holds the core's script for one test. While it is empty, the core answers 0 to every message and
// writes nothing into the caller's records.
std::function<int(void*, int, FX_WPARAM, FX_LPARAM)> g_core;
// InitializeWrap gets a plain function pointer, and a lambda with captures cannot become one, so
// this function forwards to whatever g_core holds at the time of the call. A test can therefore
// swap the script without initializing the module again.
int coreCallback(void* target, int message, FX_WPARAM w, FX_LPARAM l)
{
    return g_core ? g_core(target, message, w, l) : 0;
}

QStringList g_logTexts;
// Copies the UTF-16 text into a QString of its own, so a test can compare it after the record is
// gone.
int logFunction(const coreLogRecord* record)
{
    g_logTexts << QString::fromUtf16(record->text);
    return 0;
}

// Records which hooks the base calls and answers with fixed values. The versions 3, 2 and 1 all
// differ, so description() would notice two of them swapped.
class CTestModule : public CModule
{
public:
    CTestModule(const char* name, const QString& context) : CModule(name, 3, 2, 1, "TestModule", context) {}

    QList<int> hooks; // the life-cycle hooks and messages that reached the module, in order
    // Sampled inside OnStart, because a check after the start message returned could not tell
    // whether the fonts and the date-time object were there before the hook ran.
    bool fontsReadyAtStart = false;

protected:
    int OnCreateInterfaces(int argc, char**) override
    {
        // Adds two entries, the message and then argc, so a create message sent with w = 3 leaves
        // CORE_CREATE_INTERFACE, 3 in the list.
        hooks << CORE_CREATE_INTERFACE << argc;
        return 0;
    }
    int OnStart(int, char**) override
    {
        fontsReadyAtStart = getFontManager() && GetDateTime();
        hooks << CORE_START_MODULE;
        return 0;
    }
    int OnMainWindowLoaded(FX_WPARAM, FX_LPARAM) override
    {
        hooks << CORE_MAINWINDOW_ISLOADING;
        return 0;
    }
    int OnStop() override
    {
        hooks << CORE_STOP_MODULE;
        return 0;
    }
    int OnMessage(void*, int message, FX_WPARAM, FX_LPARAM) override
    {
        hooks << message;
        // The 7 differs from the 0 of the other hooks, so a caller that gets 7 back knows the
        // answer came from here.
        return message == kOwnMessage ? 7 : 0;
    }
};

CTestModule* g_module = nullptr;

// The listener is a plain function with no context argument, so it finds the list to write to
// through this pointer. Null turns recording off, which matters because the test does not
// unregister the listener and the list dies with its module.
QList<int>* g_listenerSeen = nullptr;
void settingsListener()
{
    // The -1 goes into the same list as the module's own messages, so one comparison shows both
    // the order and the number of calls.
    if (g_listenerSeen)
        *g_listenerSeen << -1;
}
} // namespace

// Stands outside the unnamed namespace so that other translation units can link to it. It answers
// null unless a test has set g_module.
CModule* GetModule()
{
    return g_module;
}

class TestModule : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and each data row. The scripts capture locals of
    // the finished test by reference, so the old one must be dropped before another module can
    // call it.
    void init()
    {
        g_core = nullptr;
        g_logTexts.clear();
    }

    void description_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("nullName");
        QTest::addColumn<QString>("context");
        QTest::addColumn<QByteArray>("storedName");
        QTest::addColumn<QByteArray>("description");
        QTest::addColumn<QByteArray>("storedContext"); // all 20 bytes
        // The explicit length 20 keeps the zero bytes in the expected value: 15 characters of text
        // and 5 of padding.
        QTest::newRow("plain") << QByteArray("Quotes") << false << "CTranslateTable" << QByteArray("Quotes")
                               << QByteArray("Noname module") << QByteArray("CTranslateTable\0\0\0\0\0", 20);
        // Of the 300 characters 254 are kept, which leaves index 254 for the terminator.
        QTest::newRow("name of 300 characters")
            << QByteArray(300, 'n') << false << "C" << QByteArray(254, 'n') << QByteArray("Noname module")
            << QByteArray("C\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 20);
        // A null name also leaves the description empty, where the other rows get "Noname module".
        QTest::newRow("null name") << QByteArray() << true << "CTranslateLS" << QByteArray() << QByteArray()
                                   << QByteArray("CTranslateLS\0\0\0\0\0\0\0\0", 20);
        // A context of 20 or more characters fills the field with no terminator, so it must be
        // read by length and not as a C string.
        QTest::newRow("context of 25 characters") << QByteArray("m") << false << QString(25, 'c') << QByteArray("m")
                                                  << QByteArray("Noname module") << QByteArray(20, 'c');
    }

    void description()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, nullName);
        QFETCH(QString, context);
        QFETCH(QByteArray, storedName);
        QFETCH(QByteArray, description);
        QFETCH(QByteArray, storedContext);
        // The separate flag is needed because constData() of a null QByteArray points to an empty
        // string and is never a null pointer.
        CTestModule module(nullName ? nullptr : name.constData(), context);
        MODULE_INFO info;
        // Fills the record with a nonzero byte first, so the terminators and the zero padding
        // checked below must have been written by the call.
        std::memset(&info, 0x5a, sizeof(info));
        QCOMPARE(module.GetModuleInfoWrap(&info), 0);
        QCOMPARE(QByteArray(info.name, int(strnlen(info.name, 255))), storedName);
        QCOMPARE(info.name[254], char(0));
        QCOMPARE(QByteArray(info.description, int(strnlen(info.description, 1024))), description);
        QCOMPARE(QByteArray(info.contextName, 20), storedContext);
        QCOMPARE(info.majorVersion, 3u);
        QCOMPARE(info.middleVersion, 2u);
        QCOMPARE(info.minorVersion, 1u);
        QCOMPARE(info.coreVersion, 7u);
        QCOMPARE(info.build, 20u);
        QCOMPARE(module.GetModuleInfoWrap(nullptr), 0);
    }

    void startWork_data()
    {
        QTest::addColumn<QStringList>("languages"); // "name" or "*name" for the current one
        QTest::addColumn<QString>("fontLanguage");
        QTest::newRow("no languages") << QStringList() << "English";
        // Without a current mark the choice is English, not the first language of the list.
        QTest::newRow("none marked current") << QStringList{"Russian", "German"} << "English";
        QTest::newRow("second is current") << QStringList{"Russian", "*Chinese (Simplified)"} << "Chinese (Simplified)";
    }

    void startWork()
    {
        QFETCH(QStringList, languages);
        QFETCH(QString, fontLanguage);
        CTestModule module("m", "CTranslateTest");
        int core = 0;
        QStringList asked;
        g_core = [&](void* target, int message, FX_WPARAM w, FX_LPARAM) {
            // A message that does not carry the target given to InitializeWrap is refused and not
            // recorded in asked.
            if (target != &core)
                return -1;
            asked << QString::number(message);
            if (message == CORE_GET_COUNT_LANGUAGE)
                reinterpret_cast<coreLanguageList*>(w)->count = languages.size();
            if (message == CORE_GET_LIST_LANGUAGE) {
                auto* list = reinterpret_cast<coreLanguageList*>(w);
                // Bounded by the caller's count as well as the script's own list, so no entry is
                // written beyond what the caller announced.
                for (int i = 0; i < languages.size() && i < list->count; ++i) {
                    QByteArray name = languages[i].toLatin1();
                    // "*Chinese (Simplified)" becomes current = 1 with the name "Chinese
                    // (Simplified)"; the star itself never reaches the module.
                    list->list[i].current = name.startsWith('*') ? 1 : 0;
                    name.replace("*", "");
                    std::strcpy(list->list[i].name, name.constData());
                }
            }
            if (message == CORE_GET_LOG_FUNCTION)
                *reinterpret_cast<FX_LOG_FUNCTION*>(w) = &logFunction;
            return 0;
        };
        QVERIFY(module.getFontManager() == nullptr);
        QVERIFY(module.GetDateTime() == nullptr);
        module.InitializeWrap(&coreCallback, &coreCallback, &core, &module);
        QCOMPARE(module.ReceiveMessageWrap(nullptr, CORE_CREATE_INTERFACE, 0, 0), 0);
        // Creating the interfaces sends nothing to the core; the questions come with the start
        // message.
        QVERIFY(asked.isEmpty());
        QCOMPARE(module.ReceiveMessageWrap(nullptr, CORE_START_MODULE, 0, 0), 0);
        QVERIFY(module.getFontManager());
        // only the Chinese table enlarges fonts
        QCOMPARE(module.getFontSize(10), fontLanguage == "Chinese (Simplified)" ? 12 : 10);
        QVERIFY(module.GetDateTime());
        QVERIFY(module.GetLog()->logFunction() == &logFunction);
        QVERIFY(asked.contains(QString::number(CORE_GET_DATETIME_FUNCTIONS)));
        // Kept only to compare addresses; it is not dereferenced after the second start.
        Brixhaven::DateTime* first = module.GetDateTime();
        module.ReceiveMessageWrap(nullptr, CORE_START_MODULE, 0, 0);
        QVERIFY(module.GetDateTime() != first); // a second start replaces it
    }

    // The base routes each life-cycle message to its hook after its own work,
    // and everything else to OnMessage with the hook's answer.
    void lifeCycleHooks()
    {
        // InitializeWrap is not called here, so the hooks must be reached without a core.
        CTestModule module("m", "CTranslateTest");
        QCOMPARE(module.ReceiveMessageWrap(nullptr, CORE_CREATE_INTERFACE, 3, 0), 0);
        QCOMPARE(module.ReceiveMessageWrap(nullptr, CORE_START_MODULE, 0, 0), 0);
        QVERIFY(module.fontsReadyAtStart);
        QCOMPARE(module.ReceiveMessageWrap(nullptr, CORE_MAINWINDOW_ISLOADING, 0, 0), 0);
        QCOMPARE(module.ReceiveMessageWrap(nullptr, kOwnMessage, 0, 0), 7);
        QCOMPARE(module.ReceiveMessageWrap(nullptr, CORE_STOP_MODULE, 0, 0), 0);
        // The list stands in parentheses because the preprocessor would otherwise split the
        // macro's arguments at the commas inside the braces.
        QCOMPARE(module.hooks,
                 (QList<int>{CORE_CREATE_INTERFACE, 3, CORE_START_MODULE, CORE_MAINWINDOW_ISLOADING, kOwnMessage,
                             CORE_STOP_MODULE}));
    }

    // Library parts hear of changed common settings before the module does,
    // once each however often they registered.
    void settingsListenersFirst()
    {
        CTestModule module("m", "CTranslateTest");
        CModule::AddSettingsListener(&settingsListener);
        CModule::AddSettingsListener(&settingsListener);
        // Listener and module now write to one list. A second call of the listener would show as
        // another -1, and a late one would put the -1 after the message.
        g_listenerSeen = &module.hooks;
        module.ReceiveMessageWrap(nullptr, CORE_CHANGE_GLOBAL_PARAMETERS, 0, 0);
        g_listenerSeen = nullptr;
        QCOMPARE(module.hooks, (QList<int>{-1, CORE_CHANGE_GLOBAL_PARAMETERS}));
    }

    // The key the helpers build: getInterface takes (type, name, owner), the
    // registration (type, owner, name); distinct texts catch a swap.
    void interfaceKeys()
    {
        CTestModule module("m", "CTranslateTest");
        int core = 0;
        int object = 0;
        int handle = 0;
        coreNameInterface seen;
        std::memset(&seen, 0, sizeof(seen));
        int lastMessage = 0;
        g_core = [&](void*, int message, FX_WPARAM w, FX_LPARAM) {
            lastMessage = message;
            auto* key = reinterpret_cast<coreNameInterface*>(w);
            // The copy is taken before the answer overwrites pointer, so seen still holds what the
            // module sent.
            std::memcpy(&seen, key, sizeof(seen));
            if (message == CORE_REGISTER_INTERFACE)
                key->pointer = &handle;
            // For a search, pointer holds the address of the variable to fill, while a
            // registration is answered in the pointer field itself.
            if (message == CORE_GET_INTERFACE)
                *reinterpret_cast<void**>(key->pointer) = &handle;
            return 0;
        };
        module.InitializeWrap(&coreCallback, &coreCallback, &core, &module);

        QCOMPARE(module.getInterface("TypeT", "NameN", "OwnerO"), static_cast<void*>(&handle));
        QCOMPARE(lastMessage, int(CORE_GET_INTERFACE));
        QCOMPARE(QByteArray(seen.type), QByteArray("TypeT"));
        QCOMPARE(QByteArray(seen.owner), QByteArray("OwnerO"));
        QCOMPARE(QByteArray(seen.name), QByteArray("NameN"));
        const intptr_t searchWord = seen.word; // the record is packed: no references into it
        QCOMPARE(searchWord, intptr_t(1));

        // The result is the core's &handle and not the &object passed in, so the helper must
        // return what the core wrote back.
        QCOMPARE(module.RegisterInterface("TypeT", "OwnerO", "NameN", &object), static_cast<void*>(&handle));
        QCOMPARE(lastMessage, int(CORE_REGISTER_INTERFACE));
        QCOMPARE(QByteArray(seen.type), QByteArray("TypeT"));
        QCOMPARE(QByteArray(seen.owner), QByteArray("OwnerO"));
        QCOMPARE(QByteArray(seen.name), QByteArray("NameN"));
        const intptr_t identity = seen.word;
        void* const registered = seen.pointer;
        // A registration carries the module's own address in word, where the search above carried
        // 1.
        QCOMPARE(identity, reinterpret_cast<intptr_t>(&module));
        QCOMPARE(registered, static_cast<void*>(&object));

        // A refusal (the core clears the pointer) answers null.
        g_core = [&](void*, int, FX_WPARAM w, FX_LPARAM) {
            reinterpret_cast<coreNameInterface*>(w)->pointer = nullptr;
            return 0;
        };
        QVERIFY(module.RegisterInterface("TypeT", "OwnerO", "NameN", &object) == nullptr);
        // A text longer than its field is cut and stays terminated.
        g_core = [&](void*, int, FX_WPARAM w, FX_LPARAM) {
            std::memcpy(&seen, reinterpret_cast<coreNameInterface*>(w), sizeof(seen));
            return 0;
        };
        const QByteArray longName(400, 'x');
        module.RegisterInterface("TypeT", "OwnerO", longName.constData(), &object);
        QCOMPARE(QByteArray(seen.name, int(strnlen(seen.name, sizeof(seen.name)))), QByteArray(254, 'x'));
    }

    // With no InitializeWrap the start still succeeds, and the helpers answer null or 0 instead of
    // reaching for a core.
    void startWithoutCoreUsesEnglish()
    {
        CTestModule module("m", "CTranslateTest");
        QCOMPARE(module.ReceiveMessageWrap(nullptr, CORE_START_MODULE, 0, 0), 0);
        QCOMPARE(module.getFontSize(10), 10);
        QVERIFY(module.GetLog()->logFunction() == nullptr);
        QVERIFY(module.CreateEvent("X") == nullptr);
        QCOMPARE(module.SubscribeEvent("X"), 0);
        QVERIFY(module.getInterface("CANDLE", "", "") == nullptr);
    }

    void events()
    {
        CTestModule module("m", "CTranslateTest");
        g_module = &module;
        int core = 0;
        // Counts up with each create message, so the first event gets 100 and the second 101.
        intptr_t nextId = 100;
        QList<int> sent;
        g_core = [&](void*, int message, FX_WPARAM w, FX_LPARAM l) {
            sent << message;
            if (message == CORE_CREATE_EVENT)
                reinterpret_cast<coreCreateEvent*>(w)->id = reinterpret_cast<void*>(nextId++);
            if (message == CORE_GET_LOG_FUNCTION)
                *reinterpret_cast<FX_LOG_FUNCTION*>(w) = &logFunction;
            if (message == CORE_EMIT_EVENT) {
                auto* event = reinterpret_cast<FXEvent*>(l);
                // The id must arrive both in w and in the record. The 9 is neither success nor the
                // 1 for an unknown name, so a mismatch shows up in the result of EmitEvent.
                if (w != 100 || event->id != reinterpret_cast<void*>(100) || QByteArray(event->name) != "DealingEvent")
                    return 9;
            }
            return 0;
        };
        module.InitializeWrap(&coreCallback, &coreCallback, &core, &module);
        module.ReceiveMessageWrap(nullptr, CORE_START_MODULE, 0, 0);
        QCOMPARE(module.CreateEvent("DealingEvent"), reinterpret_cast<void*>(100));
        // The core may answer a new id; the first one stays in the map.
        QCOMPARE(module.CreateEvent("DealingEvent"), reinterpret_cast<void*>(101));
        FXEvent event;
        // The record starts zeroed, so the id and name the core sees must have been filled in by
        // EmitEvent.
        std::memset(&event, 0, sizeof(event));
        QCOMPARE(module.EmitEvent("DealingEvent", event), 0);
        QCOMPARE(event.id, reinterpret_cast<void*>(100));
        QCOMPARE(sent.last(), int(CORE_EMIT_EVENT));
        sent.clear();
        // An unknown name answers 1 and is logged without any message to the core, which is why
        // sent was cleared just before.
        QCOMPARE(module.EmitEvent("Unknown", event), 1);
        QVERIFY(sent.isEmpty());
        QCOMPARE(g_logTexts, QStringList{"Can't emit event with name \"Unknown\""});

        // The next core (tests start several per process) gives the name a new id.
        module.ReceiveMessageWrap(nullptr, CORE_STOP_MODULE, 0, 0);
        // Stopping empties the map of names, so the event known a moment ago is refused until it
        // is created again.
        QCOMPARE(module.EmitEvent("DealingEvent", event), 1);
        // Far from 100 and 101, so an id left over from before the stop could not pass for the new
        // one.
        nextId = 500;
        QCOMPARE(module.CreateEvent("DealingEvent"), reinterpret_cast<void*>(500));
        g_core = [&](void*, int message, FX_WPARAM w, FX_LPARAM l) {
            if (message == CORE_EMIT_EVENT)
                return (w == 500 && reinterpret_cast<FXEvent*>(l)->id == reinterpret_cast<void*>(500)) ? 0 : 9;
            return 0;
        };
        QCOMPARE(module.EmitEvent("DealingEvent", event), 0);
        QCOMPARE(event.id, reinterpret_cast<void*>(500));
        // The module is a local of this test, so GetModule must stop answering it before it is
        // destroyed.
        g_module = nullptr;
    }

    void unknownThrowIsLogged()
    {
        CTestModule module("m", "CTranslateTest");
        int core = 0;
        g_core = [&](void*, int message, FX_WPARAM w, FX_LPARAM) {
            if (message == CORE_GET_LOG_FUNCTION)
                *reinterpret_cast<FX_LOG_FUNCTION*>(w) = &logFunction;
            return 0;
        };
        module.InitializeWrap(&coreCallback, &coreCallback, &core, &module);
        // The start fetches the log function; without it the report below would not reach
        // g_logTexts.
        module.ReceiveMessageWrap(nullptr, CORE_START_MODULE, 0, 0);
        module.ReportUnknownThrow("ReceiveMessage");
        QCOMPARE(g_logTexts.size(), 1);
        // The name in the text is the constructor's "TestModule" argument, not the module name
        // "m". Only the beginning is compared, so the rest of the wording may change.
        QVERIFY(g_logTexts[0].startsWith("Unknown throw in <TestModule>"));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestModule)
#include "tst_module.moc"
