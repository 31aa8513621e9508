// The news module through a scripted core: its description and registration,
// the component and news-interface messages, the chart store messages, the
// servers of transport.cfg and of game mode, the login that follows the
// dealing accounts, and the restarts of the worker.
#include "modkit/net/workingthread.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/dealingrecords.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/newsrecords.h"
#include "modkit/records/transportconfig.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/testing/fakecore.h"
#include "modkit/testing/loopbackpeer.h"
#include "modkit/sock/testsocketproxyconnect.h"
#include "modkit/testing/testenvironment.h"
#include "modules/news/client/historynewsowner.h"
#include "modules/news/model/newscontainer.h"
#include "modules/news/newsmodule.h"
#include "modules/news/panel/newswidget.h"

#include <QFile>
#include <QDir>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QMap>
#include <QTest>
#include <QTranslator>
#include <QThread>
#include <QWidget>

#include <cstring>
#include <memory>
#include <vector>

using fx_news::CNewsModule;

namespace {
// Serves the texts the module registers with the core, as the core's translator does.
class InsertedTexts : public QTranslator
{
public:
    // Keyed by context, a slash and the key. The CORE_INSERT_TRANSLATE answer in start() builds
    // the same form, so both places have to change together.
    QMap<QByteArray, QString> texts;
    // QTranslator counts itself empty while no translation file is loaded. The texts here sit in a
    // map, so the override tells Qt that there is something to look up.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* key, const char*, int) const override
    {
        // An unknown key gives a null QString, which Qt takes as no translation: it goes on to
        // other translators and then to the source text.
        return texts.value(QByteArray(context) + '/' + key);
    }
};

// Does not own the module; the test's unique_ptr does. It is set in start() and goes back to null
// in cleanup(), so GetModule() answers null between tests.
CNewsModule* g_module = nullptr;
// The three integers serve by their addresses alone, as opaque handles for the component, the main
// window and the dealing object. Their values are never read.
int g_handle = 0;
int g_mainWindow = 0;
int g_dealing = 0;
} // namespace

CModule* GetModule()
{
    return g_module;
}

// Qt Test runs each private slot as a test. A test calls start(), then plays the core with send()
// and event(). The scripted answers capture this and read the fields when a message arrives, so a
// changed field counts from the module's next question on.
class TestNewsModule : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::TestEnvironment> env;
    std::unique_ptr<fxtest::CFakeCore> core;
    std::unique_ptr<CNewsModule> module;
    // Names of the events subscribed to under the module's own handle and object with the full
    // mask. A subscription made in another way is answered with 0 but is not listed here.
    QStringList subscriptions;
    QString registered;
    // The connection state that the main window reports. Changing it alone does nothing: the
    // module has to be led to ask again, as CORE_CHANGE_GLOBAL_PARAMETERS does.
    int online = 1;
    // The kinds of the dealing accounts, one entry for each account. Both account answers in
    // start() draw on it, so the count and the list agree.
    std::vector<int32_t> accountKinds;
    // Set when an account question comes from a thread other than the GUI thread. It stays set
    // until cleanup().
    bool offGuiThread = false;
    InsertedTexts translator;

    // Follows env, so it may be called only after start() has made the environment.
    QString settingsFolder() const { return env->Path() + "/share/etc"; }

    // Brings the module up in a fixed order: the environment and its folder, the fake core with
    // its answers, then the module, which is attached and sent its start messages. The answers
    // must stand before Attach(), because the module asks for them while it starts. A failed
    // QCOMPARE in here leaves only this helper; the calling test runs on, though it is marked as
    // failed.
    void start(bool mainWindowLoaded = true)
    {
        env = std::make_unique<fxtest::TestEnvironment>();
        QDir().mkpath(settingsFolder());
        core = std::make_unique<fxtest::CFakeCore>();
        core->Answer(CORE_REGISTER_INTERFACE, [this](void*, FX_WPARAM w, FX_LPARAM) {
            auto* key = reinterpret_cast<coreNameInterface*>(w);
            registered = QString("%1/%2/%3").arg(key->type, key->owner, key->name);
            // The module gets this address as its component handle. event() and the subscription
            // filter use the same address to name the receiver.
            key->pointer = &g_handle;
            return 0;
        });
        // Knows two interfaces, the main window and the dealing object. For another name it sets
        // word to 0 and still returns 0, so the module has to look at word and not at the return
        // value.
        core->Answer(CORE_GET_INTERFACE, [](void*, FX_WPARAM w, FX_LPARAM) {
            auto* key = reinterpret_cast<coreNameInterface*>(w);
            void* found = nullptr;
            if (QByteArray(key->type) == iface::MainWindow)
                found = &g_mainWindow;
            else if (QByteArray(key->type) == iface::Dealing && QByteArray(key->name) == iface::DealingObject)
                found = &g_dealing;
            // Here key->pointer holds the address of the caller's variable, and the object is
            // written through it. In CORE_REGISTER_INTERFACE the field itself receives the handle.
            if (found && key->pointer) {
                *static_cast<void**>(key->pointer) = found;
                key->word = 1;
            } else {
                key->word = 0;
            }
            return 0;
        });
        core->Answer(CORE_INSERT_TRANSLATE, [this](void*, FX_WPARAM w, FX_LPARAM) {
            const auto* record = reinterpret_cast<const coreInsertTranslate*>(w);
            translator.texts.insert(QByteArray(record->context) + '/' + record->key, QString::fromLatin1(record->text));
            return 0;
        });
        QCoreApplication::installTranslator(&translator);
        core->Answer(CORE_SUBSCRIBE_EVENT, [this](void*, FX_WPARAM w, FX_LPARAM) {
            const auto* record = reinterpret_cast<const coreSubscribeEvent*>(w);
            // The three conditions prove who subscribed: the component handle, the module object
            // itself and a mask of -1. An event that a panel took in its own name would not pass.
            if (record->handle == &g_handle && record->object == module.get() && record->mask == -1)
                subscriptions << QString::fromLatin1(record->name);
            return 0;
        });
        core->Answer(CORE_GET_FOLDER_PATH, [this](void*, FX_WPARAM w, FX_LPARAM) {
            auto* record = reinterpret_cast<coreFolderPath*>(w);
            const QString folder = settingsFolder();
            for (int i = 0; i < folder.size(); ++i)
                record->path[i] = folder.at(i).unicode();
            return 0;
        });
        core->Answer(MWI_GET_STATE_CONNECT, [this](void*, FX_WPARAM w, FX_LPARAM) {
            reinterpret_cast<mwiSetStateConnect*>(w)->online = online;
            return 0;
        });
        core->Answer(FXD_GET_COUNT_ACCOUNT, [this](void* target, FX_WPARAM w, FX_LPARAM) {
            // Questions about accounts belong on the GUI thread. The answer only notes a breach,
            // since a failed check inside it could not end the test; loginFollowsAccounts() looks
            // at the flag.
            if (QThread::currentThread() != qApp->thread())
                offGuiThread = true;
            // Refuses a question that is not addressed to the object handed out by
            // CORE_GET_INTERFACE.
            if (target != &g_dealing)
                return 1;
            auto* counts = reinterpret_cast<fxCountIds*>(w);
            counts->working = int32_t(accountKinds.size());
            counts->total = int32_t(accountKinds.size());
            return 0;
        });
        core->Answer(FXD_GET_LIST_ACCOUNT, [this](void*, FX_WPARAM w, FX_LPARAM) {
            if (QThread::currentThread() != qApp->thread())
                offGuiThread = true;
            auto* list = reinterpret_cast<fxdListDealAccount*>(w);
            // The caller's count is the room in its array, so no more than that is filled. With
            // kinds {1, 3} and room for 2 both are written; with room for 1 only the first is, and
            // count comes back as 1.
            const int n = std::min(list->count, int(accountKinds.size()));
            for (int i = 0; i < n; ++i)
                list->accounts[i].accountKind = accountKinds[size_t(i)];
            list->count = n;
            return 0;
        });
        module = std::make_unique<CNewsModule>();
        // Set before the first message, so that GetModule() already answers with this module while
        // it is being attached and started.
        g_module = module.get();
        core->Attach(*module);
        // Creation registers the interface and start comes after it. These messages carry no
        // target, while send() names the module as the target.
        QCOMPARE(module->ReceiveMessageWrap(nullptr, CORE_CREATE_INTERFACE, 0, 0), 0);
        QCOMPARE(module->ReceiveMessageWrap(nullptr, CORE_START_MODULE, 0, 0), 0);
        if (mainWindowLoaded)
            QCOMPARE(module->ReceiveMessageWrap(nullptr, CORE_MAINWINDOW_ISLOADING, 0, 0), 0);
    }

    // Delivers a message directly and returns the module's own result. The const parameters only
    // spare the callers a cast: many messages write their answer into the record, so the object
    // passed must be writable.
    int send(int message, const void* w = nullptr, const void* l = nullptr)
    {
        return module->ReceiveMessageWrap(module.get(), message, reinterpret_cast<FX_WPARAM>(w),
                                          reinterpret_cast<FX_LPARAM>(l));
    }

    // Wraps a code and its payload in an event record, as the core does when it delivers a
    // subscribed event. The receiver pair is the one the subscriptions were made with. The record
    // lives on the stack and is valid only during the call. The result is the module's: in these
    // tests 0 for handled, 1 for a missing payload and -1 after the main window has closed.
    int event(int code, void* payload)
    {
        FXEvent record;
        std::memset(&record, 0, sizeof(record));
        record.receiver = &g_handle;
        record.receiverObject = module.get();
        record.code = code;
        record.payload = payload;
        return send(CORE_RECIVE_EVENT, &record);
    }

    // Gives an empty string when the file cannot be opened. A check that some text is absent would
    // then pass too, so it needs a check for present text beside it.
    QString config() const
    {
        QFile file(settingsFolder() + "/transport.cfg");
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    }

    // Builds the record that the game mode events carry: entry 0 is the primary news server, entry
    // 1 the secondary. The strings are copied without a bound, so a host must fit its field
    // together with the closing zero.
    static TransportConfig servers(const char* first, int firstPort, const char* second, int secondPort)
    {
        TransportConfig record;
        std::memset(&record, 0, sizeof(record));
        std::strcpy(record.news[0].host, first);
        record.news[0].port = firstPort;
        std::strcpy(record.news[1].host, second);
        record.news[1].port = secondPort;
        return record;
    }

    // Turns the list into "host:port" strings, in server order, so that a failed comparison prints
    // readable values. The list must not be null.
    static QStringList hosts(const std::shared_ptr<CNewsModule::ServerList>& list)
    {
        QStringList out;
        for (const RemoteAddress& address : *list)
            out << QString("%1:%2").arg(address.host()).arg(address.port());
        return out;
    }

private slots:
    void cleanup();
    void description();
    void registration();
    void componentNames();
    void newsInterfaceWithoutPanel();
    void panelsAndNewsInterface();
    void typeRecordCounts_data();
    void typeRecordCounts();
    void languageList();
    void chartStores();
    void transportConfig();
    void transportConfigValues_data();
    void transportConfigValues();
    void overlongHostIsBounded();
    void gameAndCompetitionModes();
    void gameModeLeftDuringCompetition_data();
    void gameModeLeftDuringCompetition();
    void loginFollowsAccounts_data();
    void loginFollowsAccounts();
    void onlineSwitchAndGlobalParameters();
    void eventsAfterClose();
    void hostDeletedFirst();
    void defaultsDocument_data();
    void defaultsDocument();
    void proxyTest_data();
    void proxyTest();
    void proxyTestWhileOff();
    void proxyTestClosedMidTry();
};

// Qt Test calls this after each test function, and after each row of a test with data. The module
// is stopped and destroyed while the core and the environment still exist, because its stop may
// still send messages and write to its log.
void TestNewsModule::cleanup()
{
    // The module is null after description(), which never calls start().
    if (module)
        module->ReceiveMessageWrap(nullptr, CORE_STOP_MODULE, 0, 0);
    module.reset();
    g_module = nullptr;
    core.reset();
    // The translator is a member and outlives the single test, while start() installs it each
    // time. Without the removal the application would hold the same pointer several times.
    QCoreApplication::removeTranslator(&translator);
    env.reset();
    subscriptions.clear();
    accountKinds.clear();
    // Back to the starting value, so that a test that went offline does not leave the next module
    // without its worker.
    online = 1;
    offGuiThread = false;
}

// Asks a module that has neither a core nor any start message behind it. The description therefore
// has to come from the module alone.
void TestNewsModule::description()
{
    CNewsModule fresh;
    MODULE_INFO info;
    std::memset(&info, 0, sizeof(info));
    fresh.GetModuleInfoWrap(&info);
    QCOMPARE(QByteArray(info.name), QByteArray("Zerv.News module"));
    QCOMPARE(QByteArray(info.description), QByteArray("News module"));
    QCOMPARE(info.majorVersion, 1u);
    QCOMPARE(info.middleVersion, 1u);
    QCOMPARE(info.minorVersion, 25u);
    QCOMPARE(info.coreVersion, 7u);
    // The field may be filled to its end without a closing zero, so the length is bounded by its
    // size.
    QCOMPARE(QByteArray(info.contextName, int(qstrnlen(info.contextName, sizeof(info.contextName)))),
             QByteArray("CTranslateNews"));
    QCOMPARE(info.build, 54u);
}

// Checks what start() has left behind: the registered name, the subscriptions, the running worker
// and the trace in the log.
void TestNewsModule::registration()
{
    start();
    QCOMPARE(registered, QStringLiteral("Windowcomponent/TOLMAR/fxNewsQuarne"));
    QCOMPARE(module->componentHandle(), static_cast<void*>(&g_handle));
    QCOMPARE(core->Count(CORE_CREATE_EVENT), 1);
    QVERIFY(subscriptions.contains("SkinEventData"));
    QVERIFY(subscriptions.contains("Tolmar Game Mode"));
    QVERIFY(subscriptions.contains("Tolmar Competition Mode"));
    // In the module's own name, so the login follows the accounts with no panel open.
    QVERIFY(subscriptions.contains("DealingEvent"));
    // The worker runs because online is 1; onlineSwitchAndGlobalParameters() shows the other case.
    QVERIFY(module->workingThread()->isWorking());
    QCOMPARE(module->mainWindow(), static_cast<void*>(&g_mainWindow));
    QFile log(env->WorkFolder() + "/temp/CNewsModule.log");
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(log.readAll().contains("CNewsModule::ReceiveMessageWrap CORE_START_MODULE out"));
}

void TestNewsModule::componentNames()
{
    start();
    std::vector<char> picture(4096, 'x');
    nameComponent small;
    std::memset(&small, 0, sizeof(small));
    small.picture = picture.data();
    // Eight bytes are too few for the picture. The name is still given, but size and buffer stay
    // as they were: the first byte is still 'x' afterwards.
    small.size = 8;
    QCOMPARE(send(FX_WINDOWCOMPONENT_GET_NAME, &small), 0);
    QCOMPARE(QByteArray(small.name), QByteArray("News"));
    QCOMPARE(small.size, 8);
    QCOMPARE(picture[0], 'x');

    fxwcNameCompUnicode wide;
    std::memset(&wide, 0, sizeof(wide));
    wide.picture = picture.data();
    // With 4096 bytes of room the picture is copied and size becomes its real length. Bytes 1 to 3
    // of a PNG file spell its name, which shows that the data starts at the beginning of the
    // buffer.
    wide.size = int32_t(picture.size());
    QCOMPARE(send(FX_WINDOWCOMPONENT_GET_UNAME, &wide), 0);
    QCOMPARE(QString::fromUtf16(wide.name), QStringLiteral("News"));
    QVERIFY(wide.size > 8 && wide.size < 4096);
    QCOMPARE(QByteArray(picture.data() + 1, 3), QByteArray("PNG"));
    QCOMPARE(send(FX_WINDOWCOMPONENT_GET_NAME, nullptr), 0);
    QCOMPARE(send(FX_WINDOWCOMPONENT_GET_UNAME, nullptr), 0);

    // Has 100 units more than the module may fill, all preset to 0xffff. Unit 499 must turn to 0
    // and unit 500 must keep the mark, so a write past the limit is seen.
    std::vector<unsigned short> buffer(600, 0xffff);
    QCOMPARE(send(FX_WINDOWCOMPONENT_GET_UNAME_DATA, nullptr, buffer.data()), 0);
    QCOMPARE(QString::fromUtf16(buffer.data()), QStringLiteral("News"));
    // Within the 500 units of the buffer.
    QCOMPARE(buffer[499], (unsigned short)0);
    QCOMPARE(buffer[500], (unsigned short)0xffff);

    // Starts at 5 so that the 0 that comes back can only have been written by the module.
    int32_t state = 5;
    QCOMPARE(send(FX_WINDOWCOMPONENT_GET_STATE, &state), 0);
    QCOMPARE(state, 0);
    QCOMPARE(send(FX_WINDOWCOMPONENT_GET_STATE, nullptr), 0);
}

// The news interface has to answer before any panel is open. Types and names come from the
// module's table; what belongs to a panel is left alone, and setting is accepted without effect.
void TestNewsModule::newsInterfaceWithoutPanel()
{
    start();
    std::vector<niNewsTypeItem> items(8);
    // Fill patterns tell written fields from untouched ones: a flag still at 0x5A, or a caption
    // unit of two 0x33 bytes that reads 0x3333, was never written.
    std::memset(items.data(), 0x5A, items.size() * sizeof(niNewsTypeItem));
    niNewsPropertyQuarne record;
    std::memset(&record, 0x33, sizeof(record));
    QCOMPARE(send(NI_GET_TYPES_NEWS_COUNT, &record), 0);
    QCOMPARE(record.count, 8);
    // The record keeps the count of 8 from the call before, which matches the eight items behind
    // the pointer.
    record.items = items.data();
    QCOMPARE(send(NI_GET_TYPES_NEWS, &record), 0);
    QCOMPARE(items[0].id, 0);
    QCOMPARE(QString::fromUtf16(items[0].name), QStringLiteral("Dow Jones (Russian)"));
    QCOMPARE(QString::fromUtf16(items[7].name), QStringLiteral("Dow Jones (default language)"));
    // Without a panel the caption, selection and sound stay as the caller left them.
    QCOMPARE(items[1].selected, uint8_t(0x5A));
    QCOMPARE(record.caption[0], (unsigned short)0x3333);
    QCOMPARE(record.sound, uint8_t(0x33));
    record.items = nullptr;
    QCOMPARE(send(NI_SET_TYPES_NEWS, &record), 0);
    QCOMPARE(send(NI_SET_TYPES_NEWS, nullptr), 0);
    // Stays at 77 without a panel. In panelsAndNewsInterface() the same message turns it to 0, so
    // an open panel is what makes the module write here.
    int32_t height = 77;
    QCOMPARE(send(NI_GET_HIGH_NEWS, &height), 0);
    QCOMPARE(height, 77);
}

void TestNewsModule::panelsAndNewsInterface()
{
    start();
    QWidget host;
    host.resize(300, 200);
    CREATEWINDOWCOMPONENT bogus;
    std::memset(&bogus, 0, sizeof(bogus));
    // A number that is no window known to Qt. The module has to turn it down without following it:
    // the message still returns 0, and the caller learns of the refusal from the null component.
    bogus.parentWindow = intptr_t(0x1234);
    QCOMPARE(send(FX_WINDOWCOMPONENT_CREATE, &bogus), 0);
    QVERIFY(!bogus.component);
    QVERIFY(module->panels().empty());

    CREATEWINDOWCOMPONENT create;
    std::memset(&create, 0, sizeof(create));
    create.parentWindow = reinterpret_cast<intptr_t>(&host);
    QCOMPARE(send(FX_WINDOWCOMPONENT_CREATE, &create), 0);
    QVERIFY(create.component);
    QCOMPARE(module->panels().size(), std::size_t(1));
    auto* panel = static_cast<fx_news::CNewsWidget*>(create.component);
    QCOMPARE(panel->parentWidget(), &host);
    QVERIFY(module->isMyNewsWidget(panel));
    QCOMPARE(panel->size(), host.size());

    std::vector<niNewsTypeItem> items(8);
    niNewsPropertyQuarne record;
    // The zeroed count stands for the whole table, as typeRecordCounts() shows, so the eight items
    // are filled.
    std::memset(&record, 0, sizeof(record));
    record.items = items.data();
    QCOMPARE(send(NI_GET_TYPES_NEWS, &record), 0);
    QCOMPARE(QString::fromUtf16(record.caption), QStringLiteral("News"));
    QCOMPARE(items[1].selected, uint8_t(1));
    QCOMPARE(items[0].selected, uint8_t(0));

    // Exactly one flag is left set, because the panel has a single language: its number is the
    // index of the selected item, here 5.
    for (auto& item : items)
        item.selected = 0;
    items[5].selected = 1;
    record.sound = 1;
    QCOMPARE(send(NI_SET_TYPES_NEWS, &record), 0);
    QCOMPARE(panel->languageNumber(), 5);
    QVERIFY(panel->sound());
    std::memset(&record, 0, sizeof(record));
    record.items = items.data();
    QCOMPARE(send(NI_GET_TYPES_NEWS, &record), 0);
    QCOMPARE(items[5].selected, uint8_t(1));
    QCOMPARE(record.sound, uint8_t(1));
    int32_t height = 77;
    QCOMPARE(send(NI_GET_HIGH_NEWS, &height), 0);
    QCOMPARE(height, 0);

    fxwndCaption caption;
    // The fill makes the later 0 in the first unit a proof that an empty caption was written, not
    // that nothing happened.
    std::memset(&caption, 0x11, sizeof(caption));
    // A question about one panel names it by the component handle together with the panel object.
    CORE_OBJECT_SYSTEM who{&g_handle, panel};
    QCOMPARE(send(FX_WINDOWCOMPONENT_GET_CAPTION, &who, &caption), 0);
    QCOMPARE(caption.caption[0], (unsigned short)0);

    // Game mode keeps each panel's language and takes it back.
    const TransportConfig local = servers("127.0.0.1", 2001, "127.0.0.1", 2001);
    QCOMPARE(event(GAME_MODE_ON, const_cast<TransportConfig*>(&local)), 0);
    QCOMPARE(panel->languageNumber(), 7);
    QCOMPARE(event(GAME_MODE_OFF, const_cast<TransportConfig*>(&local)), 0);
    QCOMPARE(panel->languageNumber(), 5);

    // The address of something that is no panel. Deleting it returns 0 and removes nothing, so the
    // module must look it up in its list before it treats it as a widget.
    int other = 0;
    QCOMPARE(send(FX_WINDOWCOMPONENT_DELETE, &other), 0);
    QCOMPARE(module->panels().size(), std::size_t(1));
    QCOMPARE(send(FX_WINDOWCOMPONENT_DELETE, panel), 0);
    QVERIFY(module->panels().empty());
}

// Both calls hand out the same address, so the table belongs to the module and the caller must
// neither free nor change it. A null place for the answer is refused with 1.
void TestNewsModule::languageList()
{
    start();
    niLanguageList* first = nullptr;
    niLanguageList* second = nullptr;
    QCOMPARE(send(NI_GET_LANGUAGE_LIST, &first), 0);
    QCOMPARE(send(NI_GET_LANGUAGE_LIST, &second), 0);
    QVERIFY(first);
    QCOMPARE(first, second);
    QCOMPARE(first->count, 8);
    QCOMPARE(QByteArray(first->languages[2].code), QByteArray("rus_eng"));
    QCOMPARE(QString::fromUtf16(first->languages[2].name), QStringLiteral("Dow Jones (Russian+English)"));
    QCOMPARE(second->languages[2].name, first->languages[2].name);
    QCOMPARE(send(NI_GET_LANGUAGE_LIST, nullptr), 1);
}

// Follows a chart store through its life: created by language code, shared by a second request,
// read through its line and freed with the last user.
void TestNewsModule::chartStores()
{
    start();
    // Makes a zeroed request and copies the code into the instrument name one UTF-16 unit at a
    // time. The closing zero comes from the memset, so the code must be shorter than the field.
    auto request = [](const char* code, void* dpa) {
        auto record = std::make_unique<coreCreateIndicator>();
        std::memset(record.get(), 0, sizeof(coreCreateIndicator));
        for (int i = 0; code[i]; ++i)
            record->instrument.name[i] = (unsigned short)code[i];
        record->dpa = dpa;
        return record;
    };
    int dpa = 0;
    // A code outside the language table gets no store: the result is 1 and object stays null.
    auto unknown = request("xyz", &dpa);
    QCOMPARE(send(CORE_CREATE_INDICATOR, unknown.get()), 1);
    QVERIFY(!unknown->object);
    QCOMPARE(send(CORE_CREATE_INDICATOR, nullptr), 1);

    auto first = request("rus_eng", &dpa);
    QCOMPARE(send(CORE_CREATE_INDICATOR, first.get()), 0);
    QVERIFY(first->object);
    int otherDpa = 0;
    // The same code with another handle leads to the existing store. The module now counts two
    // users, which is why the deletes further down come in twos.
    auto again = request("rus_eng", &otherDpa);
    QCOMPARE(send(CORE_CREATE_INDICATOR, again.get()), 0);
    QCOMPARE(again->object, first->object);
    auto* store = static_cast<fx_news::NewsContainer*>(first->object);
    // The store keeps the handle it was made with.
    QCOMPARE(store->dpaHandle(), static_cast<void*>(&dpa));
    QCOMPARE(store->type(), fx_news::NewsContainer::CHART);

    int32_t mode = 0;
    QCOMPARE(send(CORE_GET_DPA_MODE, &mode), 0);
    QCOMPARE(mode, 1);
    int32_t count = 0;
    QCOMPARE(send(CORE_GET_COUNT_OUT_DPA, store, &count), 0);
    QCOMPARE(count, 1);
    QCOMPARE(send(CORE_GET_COUNT_OUT_DPA, store, nullptr), 1);
    fxDataPointArray* line = nullptr;
    // The record carries the address of a pointer variable: the module puts its line there and
    // sets count from 0 to 1. The line stays the property of the store.
    coreListCreateData lines{0, &line};
    QCOMPARE(send(CORE_GET_OUT_DPA_DATA, store, &lines), 0);
    QCOMPARE(lines.count, 1);
    QCOMPARE(line, store->getDpa());
    QCOMPARE(line->columnCount, 2);
    QCOMPARE(send(CORE_GET_OUT_DPA_DATA, nullptr, &lines), 1);

    // Limits ask for the range's history.
    coreLimitTimeForData limits{0, 1300000000, 1300000000 + 5 * 3600, 0};
    // The limits span 5 * 3600 = 18000 seconds and travel as an address inside an integer
    // argument. The history request starts on its own time, so the check after it waits for the
    // state instead of reading it once.
    auto withRange = request("eng", &dpa);
    withRange->argument1 = reinterpret_cast<intptr_t>(&limits);
    QCOMPARE(send(CORE_CREATE_INDICATOR, withRange.get()), 0);
    // Nothing listens at the transport.cfg servers: the request stays in its history step.
    QTRY_COMPARE(module->getHistoryNews()->mode(), fx_news::HistoryNewsOwner::HIST);

    // Has a valid code but was not made by the module. The refusal shows that stores are
    // recognised by address and not by language code.
    fx_news::NewsContainer foreign("rus_eng", fx_news::NewsContainer::CHART);
    QCOMPARE(send(CORE_DELETE_INDICATOR, &foreign), 1);
    QCOMPARE(send(CORE_DELETE_INDICATOR, nullptr), 1);
    // Two arrays share the store: the first that goes leaves it to the other,
    // which still reads its line.
    QCOMPARE(send(CORE_DELETE_INDICATOR, store), 0);
    // Cleared, so that the next check proves a new answer and not the one left from before.
    line = nullptr;
    QCOMPARE(send(CORE_GET_OUT_DPA_DATA, store, &lines), 0);
    QCOMPARE(line, store->getDpa());
    QCOMPARE(line->columnCount, 2);
    QCOMPARE(send(CORE_GET_COUNT_OUT_DPA, store, &count), 0);
    QCOMPARE(count, 1);
    // The last one frees it; the core's pointer is then never followed.
    QCOMPARE(send(CORE_DELETE_INDICATOR, store), 0);
    // The address is stale from here on. The module may only compare it with the stores it still
    // holds, and answers 1.
    QCOMPARE(send(CORE_DELETE_INDICATOR, store), 1);
    QCOMPARE(send(CORE_GET_OUT_DPA_DATA, store, &lines), 1);
    QCOMPARE(send(CORE_GET_COUNT_OUT_DPA, store, &count), 1);
    // The variable held 1 from the last good answer. A refused question still sets it to 0, so a
    // caller that ignores the result does not go on with an old count.
    QCOMPARE(count, 0);
}

void TestNewsModule::transportConfig()
{
    start();
    // With nothing configured both servers are the local default, and the file then holds these
    // same values under the keys that are read.
    QCOMPARE(hosts(module->listNewsServers()), QStringList({"127.0.0.1:2000", "127.0.0.1:2000"}));
    QVERIFY(config().contains(QStringLiteral("[News Server]\r\nIP=127.0.0.1\r\nPort=2000\r\nSecondary IP=127.0.0.1\r\n"
                                      "Secondary Port=2000\r\n")));
    // The built-in password is a setting that is read and never written.
    QCOMPARE(module->getPassword(), std::string("957"));
    QVERIFY(!config().contains("FakePassword"));
}

void TestNewsModule::transportConfigValues_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("servers");
    QTest::addColumn<QByteArray>("password");
    // Text that is no number gives port 0, not the default 2000. The host beside it is kept, and
    // the second server is read as usual.
    QTest::newRow("port not a number")
        << QByteArray("[News Server]\r\nIP=news.example\r\nPort=abc\r\nSecondary IP=10.0.0.2\r\nSecondary Port=2100\r\n")
        << QStringList({"news.example:0", "10.0.0.2:2100"}) << QByteArray("957");
    // Only one key is present. The servers fall back to their defaults one by one, while the
    // password comes from the file.
    QTest::newRow("password setting") << QByteArray("[News Server]\r\nFakePassword=4242\r\n")
                                      << QStringList({"127.0.0.1:2000", "127.0.0.1:2000"}) << QByteArray("4242");
}

void TestNewsModule::transportConfigValues()
{
    QFETCH(QByteArray, file);
    start();
    // Written after start(), so the values can only be found if the module reads the file when it
    // is asked. Opening for writing also empties what was there before.
    QFile out(settingsFolder() + "/transport.cfg");
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(file);
    // Closed before the module reads, since the data may otherwise still be in the write buffer.
    out.close();
    QTEST(hosts(module->listNewsServers()), "servers");
    QTEST(QByteArray::fromStdString(module->getPassword()), "password");
}

void TestNewsModule::overlongHostIsBounded()
{
    start();
    QFile out(settingsFolder() + "/transport.cfg");
    QVERIFY(out.open(QIODevice::WriteOnly));
    // Five thousand characters are far beyond any host buffer. The module has to cut the value,
    // and the port on the next line must still be found.
    out.write("[News Server]\r\nIP=" + QByteArray(5000, 'h') + "\r\nPort=2100\r\n");
    out.close();
    const std::shared_ptr<CNewsModule::ServerList> list = module->listNewsServers();
    const QString host = list->front().host();
    QVERIFY(!host.isEmpty());
    QVERIFY(host.size() < 1024);
    // What is left consists of nothing but the letter written, so no byte from beyond the copied
    // part has slipped in.
    QCOMPARE(host, QString(host.size(), 'h'));
    QCOMPARE(list->front().port(), 2100u);
}

void TestNewsModule::gameAndCompetitionModes()
{
    start();
    // The same pointer is used across the stops and starts below. The module therefore has to
    // restart its worker object and must not replace it.
    fx_common::WorkingThread* thread = module->workingThread();
    // Without a server record there is nothing to switch to: the event is refused with 1, and
    // neither the mode nor the panels' news change.
    QCOMPARE(event(GAME_MODE_ON, nullptr), 1);
    QCOMPARE(module->gameMode(), 0);
    QCOMPARE(core->Count(NI_UPDATE_NEWS_DATA), 0);

    TransportConfig local = servers("127.0.0.1", 2101, "127.0.0.2", 2102);
    QCOMPARE(event(GAME_MODE_ON, &local), 0);
    QCOMPARE(module->gameMode(), 1);
    QCOMPARE(hosts(module->listNewsServers()), QStringList({"127.0.0.1:2101", "127.0.0.2:2102"}));
    QCOMPARE(core->Count(NI_UPDATE_NEWS_DATA), 1);
    QCOMPARE(core->Last(NI_UPDATE_NEWS_DATA)->target, static_cast<void*>(&g_mainWindow));
    QVERIFY(thread->isWorking());

    // A host that fills its field keeps within it.
    TransportConfig full = servers("", 2201, "127.0.0.1", 2202);
    // Overwrites the whole field, closing zero included. The module has to stop at the field's
    // end, and 255 characters come back.
    std::memset(full.news[0].host, 'a', sizeof(full.news[0].host));
    QCOMPARE(event(GAME_MODE_ON, &full), 0);
    QCOMPARE(hosts(module->listNewsServers()).first(), QString(255, 'a') + ":2201");

    TransportConfig real = servers("10.1.1.1", 2000, "10.1.1.2", 2000);
    QCOMPARE(event(GAME_MODE_OFF, &real), 0);
    QCOMPARE(module->gameMode(), 0);
    QCOMPARE(hosts(module->listNewsServers()), QStringList({"10.1.1.1:2000", "10.1.1.2:2000"}));
    // One update for each accepted switch: on with the first servers, on again with the long host,
    // and off. The refused event at the start is not counted.
    QCOMPARE(core->Count(NI_UPDATE_NEWS_DATA), 3);

    QCOMPARE(event(GAME_MODE_ON, &local), 0);
    // Competition mode needs no payload. It stops the worker and its end starts it again.
    QCOMPARE(event(COMPETITION_MODE_ON, nullptr), 0);
    QVERIFY(!thread->isWorking());
    QCOMPARE(event(COMPETITION_MODE_OFF, nullptr), 0);
    QVERIFY(thread->isWorking());
    // Back on transport.cfg while the game-mode flag stays.
    QVERIFY(!module->hasServerSet());
    QCOMPARE(module->gameMode(), 1);
    QCOMPARE(hosts(module->listNewsServers()), QStringList({"127.0.0.1:2000", "127.0.0.1:2000"}));
}

// Leaving game mode takes the real servers, but while competition mode is
// on their news stay off, online as the terminal is; its end starts them.
void TestNewsModule::gameModeLeftDuringCompetition_data()
{
    QTest::addColumn<bool>("gameFirst");
    QTest::newRow("game mode entered before the competition") << true;
    QTest::newRow("game mode entered during the competition") << false;
}

void TestNewsModule::gameModeLeftDuringCompetition()
{
    QFETCH(bool, gameFirst);
    start();
    fx_common::WorkingThread* thread = module->workingThread();
    TransportConfig local = servers("127.0.0.1", 2101, "127.0.0.2", 2102);
    // The two rows send the same events and differ only in which mode comes first. The outcome
    // must not depend on that order.
    if (gameFirst)
        QCOMPARE(event(GAME_MODE_ON, &local), 0);
    QCOMPARE(event(COMPETITION_MODE_ON, nullptr), 0);
    if (!gameFirst)
        QCOMPARE(event(GAME_MODE_ON, &local), 0);
    // Taken as a base, so that the check below measures only what leaving game mode adds.
    const int updates = core->Count(NI_UPDATE_NEWS_DATA);

    TransportConfig real = servers("10.1.1.1", 2000, "10.1.1.2", 2000);
    QCOMPARE(event(GAME_MODE_OFF, &real), 0);
    QCOMPARE(module->gameMode(), 0);
    QCOMPARE(hosts(module->listNewsServers()), QStringList({"10.1.1.1:2000", "10.1.1.2:2000"}));
    QCOMPARE(core->Count(NI_UPDATE_NEWS_DATA), updates + 1);
    // The terminal is online all the time, so only the competition can be holding the worker back.
    // Leaving game mode must not start it by the way.
    QVERIFY(!thread->isWorking());

    QCOMPARE(event(COMPETITION_MODE_OFF, nullptr), 0);
    QVERIFY(thread->isWorking());
}

void TestNewsModule::loginFollowsAccounts_data()
{
    QTest::addColumn<QList<int>>("kinds");
    QTest::addColumn<QByteArray>("login");
    QTest::newRow("none") << QList<int>() << QByteArray("anonymous");
    QTest::newRow("demo only") << QList<int>({1}) << QByteArray("anonymous");
    // One account of kind 3 is enough, although a demo account stands before it. The last row
    // shows that kinds 2 and 4 do not count as real.
    QTest::newRow("demo then type 3") << QList<int>({1, 3}) << QByteArray("real");
    QTest::newRow("type 0") << QList<int>({0}) << QByteArray("real");
    QTest::newRow("type 2 and 4") << QList<int>({2, 4}) << QByteArray("anonymous");
}

void TestNewsModule::loginFollowsAccounts()
{
    QFETCH(QList<int>, kinds);
    start();
    QCOMPARE(QByteArray(module->getLogin()), QByteArray("anonymous"));
    for (int kind : kinds)
        accountKinds.push_back(kind);
    // The payload is the same zeroed record in each row. The different logins can therefore only
    // come from the count and list that the module asks the dealing object for.
    fxdDealAccount account;
    std::memset(&account, 0, sizeof(account));
    QCOMPARE(event(FXD_ADD_ACCOUNT, &account), 0);
    QTEST(QByteArray(module->getLogin()), "login");
    QVERIFY(!offGuiThread);

    // Emptied without telling the module. With reserved1 at 0 the state event does not make it ask
    // again, so the login of the row stays; with reserved1 at 1 it asks, finds no accounts and
    // turns to "anonymous".
    accountKinds.clear();
    fxdChangeStateIdsObject change;
    std::memset(&change, 0, sizeof(change));
    change.reserved1 = 0;
    QCOMPARE(event(FXD_CHANGE_STATE_IDS_OBJECT, &change), 0);
    QTEST(QByteArray(module->getLogin()), "login");
    change.reserved1 = 1;
    QCOMPARE(event(FXD_CHANGE_STATE_IDS_OBJECT, &change), 0);
    QCOMPARE(QByteArray(module->getLogin()), QByteArray("anonymous"));
}

void TestNewsModule::onlineSwitchAndGlobalParameters()
{
    start();
    fx_common::WorkingThread* thread = module->workingThread();
    QCOMPARE(send(CORE_CHANGE_GLOBAL_PARAMETERS, nullptr), 1);
    // Its content does not matter; it only gives the message a record that is not null.
    int record = 0;
    // The message does not carry the state. The module asks the main window for it, gets 0 and
    // stops the worker, and starts it again once the answer is 1.
    online = 0;
    QCOMPARE(send(CORE_CHANGE_GLOBAL_PARAMETERS, &record), 0);
    QVERIFY(!thread->isWorking());
    online = 1;
    QCOMPARE(send(CORE_CHANGE_GLOBAL_PARAMETERS, &record), 0);
    QVERIFY(thread->isWorking());
    QCOMPARE(send(MWI_SET_STATE_CONNECT, nullptr), 1);
    mwiSetStateConnect state{0};
    QCOMPARE(send(MWI_SET_STATE_CONNECT, &state), 0);
}

// The type record's count bounds the items that are written and read; a
// count of 0 is not stated and means the whole table.
void TestNewsModule::typeRecordCounts_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("touched");
    QTest::newRow("not stated") << 0 << 8;
    QTest::newRow("three") << 3 << 3;
    QTest::newRow("eight") << 8 << 8;
    // A count above the table is cut to the 8 rows that exist, and a negative one is treated like
    // 0.
    QTest::newRow("more than the table") << 50 << 8;
    QTest::newRow("negative") << -4 << 8;
}

void TestNewsModule::typeRecordCounts()
{
    QFETCH(int, count);
    QFETCH(int, touched);
    start();
    QWidget host;
    CREATEWINDOWCOMPONENT create;
    std::memset(&create, 0, sizeof(create));
    create.parentWindow = reinterpret_cast<intptr_t>(&host);
    QCOMPARE(send(FX_WINDOWCOMPONENT_CREATE, &create), 0);
    auto* panel = static_cast<fx_news::CNewsWidget*>(create.component);
    QVERIFY(panel);

    // Sixteen items in memory, so that a write past the stated ones shows.
    std::vector<niNewsTypeItem> items(16);
    std::memset(items.data(), 0x5A, items.size() * sizeof(niNewsTypeItem));
    niNewsPropertyQuarne record;
    std::memset(&record, 0, sizeof(record));
    record.items = items.data();
    record.count = count;
    QCOMPARE(send(NI_GET_TYPES_NEWS, &record), 0);
    for (int i = 0; i < int(items.size()); ++i) {
        // The module writes 0 or 1 as the flag, so a flag still at 0x5A was left alone. For a
        // count of 3 items 0 to 2 change and 3 to 15 do not.
        const bool written = items[size_t(i)].selected != 0x5A;
        QCOMPARE(written, i < touched);
    }

    // An item past the stated ones is never read.
    for (auto& item : items)
        item.selected = 0;
    // Item 5 is the sixth. With a count of 3 it lies outside, so the panel keeps its language;
    // with 8 or more it is read and the language becomes 5.
    items[5].selected = 1;
    const int before = panel->languageNumber();
    QCOMPARE(send(NI_SET_TYPES_NEWS, &record), 0);
    QCOMPARE(panel->languageNumber(), touched > 5 ? 5 : before);
}

// Once the main window has closed, late events must no longer reach the panels or the worker. The
// module answers them with -1 and leaves its state as it is.
void TestNewsModule::eventsAfterClose()
{
    start();
    QWidget host;
    CREATEWINDOWCOMPONENT create;
    std::memset(&create, 0, sizeof(create));
    create.parentWindow = reinterpret_cast<intptr_t>(&host);
    QCOMPARE(send(FX_WINDOWCOMPONENT_CREATE, &create), 0);
    auto* panel = static_cast<fx_news::CNewsWidget*>(create.component);
    TransportConfig local = servers("127.0.0.1", 2001, "127.0.0.1", 2001);
    QCOMPARE(event(GAME_MODE_ON, &local), 0);
    QCOMPARE(panel->languageNumber(), 7);
    QCOMPARE(send(CORE_MAINWINDOW_ISCLOSE), 0);
    // Closing in game mode gives the panels their languages back: a panel
    // that followed the interface language follows it again.
    QVERIFY(panel->isDefaultLanguage());
    // The number is 7 in game mode and after it, so it proves nothing alone. The default-language
    // flag and the store's code "eng" show that the panel follows the interface language.
    QCOMPARE(panel->languageNumber(), 7);
    QCOMPARE(QByteArray(panel->store()->languageCode()), QByteArray("eng"));
    QCOMPARE(event(GAME_MODE_OFF, &local), -1);
    fxdDealAccount account;
    std::memset(&account, 0, sizeof(account));
    QCOMPARE(event(FXD_ADD_ACCOUNT, &account), -1);
    QCOMPARE(event(MWI_CHANGE_NAME_SKIN, nullptr), -1);
    // Still 1, because the GAME_MODE_OFF above was turned away and not carried out.
    QCOMPARE(module->gameMode(), 1);
}

void TestNewsModule::hostDeletedFirst()
{
    start();
    auto host = std::make_unique<QWidget>();
    CREATEWINDOWCOMPONENT create;
    std::memset(&create, 0, sizeof(create));
    create.parentWindow = reinterpret_cast<intptr_t>(host.get());
    QCOMPARE(send(FX_WINDOWCOMPONENT_CREATE, &create), 0);
    QCOMPARE(module->panels().size(), std::size_t(1));
    // Qt deletes the panel together with its parent window, with no delete message to the module.
    // The module has to notice this and drop the panel from its list.
    host.reset();
    QVERIFY(module->panels().empty());
    TransportConfig local = servers("127.0.0.1", 2001, "127.0.0.1", 2001);
    // Entering game mode sets the language of the listed panels, so a pointer left in the list
    // would be followed here.
    QCOMPARE(event(GAME_MODE_ON, &local), 0);
    // The component address is stale now. The module can only look for it among its panels, finds
    // none and still returns 0.
    QCOMPARE(send(FX_WINDOWCOMPONENT_DELETE, create.component), 0);
}

void TestNewsModule::defaultsDocument_data()
{
    QTest::addColumn<int>("extra"); // characters added to the work folder
    QTest::addColumn<bool>("opened");
    // "/etc/news.vdd" is 13 characters; the request holds 254 and the zero.
    QTest::newRow("fits") << 0 << true;
    QTest::newRow("one unit too long") << 1 << false;
}

void TestNewsModule::defaultsDocument()
{
    QFETCH(int, extra);
    QFETCH(bool, opened);
    start();
    // One slash and 254 - 13 - 1 = 240 letters make 241 characters, and with the 13 of the file
    // name exactly 254. One letter more gives 255, which no longer leaves room for the closing
    // zero.
    const QString folder = "/" + QString(254 - 13 - 1 + extra, 'w');
    core->Answer(MWI_GET_WORK_FOLDER, [folder](void*, FX_WPARAM w, FX_LPARAM) {
        auto* record = reinterpret_cast<mwiGetWorkFolder*>(w);
        for (int i = 0; i < folder.size(); ++i)
            record->paths[0][i] = folder.at(i).unicode();
        return 0;
    });
    QString asked;
    // Notes the path and hands no document back. getDefaultXml() is null in both rows, so only the
    // path tells whether the core was asked at all.
    core->Answer(CORE_OPEN_XML, [&asked](void*, FX_WPARAM w, FX_LPARAM) {
        asked = QString::fromUtf16(reinterpret_cast<coreXmlFile*>(w)->path);
        return 0;
    });
    QVERIFY(!module->getDefaultXml());
    // Refused, never cut to another file's name.
    QCOMPARE(asked, opened ? folder + "/etc/news.vdd" : QString());
}

namespace {
// A proxy test request for a proxy on this machine. The password is a word that proxyTest() can
// search for in the log.
mwiTesProxy proxyRecord(quint16 port)
{
    mwiTesProxy record;
    std::memset(&record, 0, sizeof(record));
    record.proxy.enabled = 1;
    std::strcpy(record.proxy.server, "127.0.0.1");
    record.proxy.port = port;
    std::strcpy(record.proxy.login, "bob");
    std::strcpy(record.proxy.password, "secret");
    record.timeoutSeconds = 2;
    // Rows of other modules before: the news rows start again at 0.
    record.count = 4;
    return record;
}
} // namespace

void TestNewsModule::proxyTest_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("result");
    QTest::newRow("tunnel") << QByteArray("HTTP/1.0 200 Connection established\r\n\r\n") << 0;
    // A proxy that asks for authorisation counts as a failed try: the row gets 1, where an opened
    // tunnel gives 0.
    QTest::newRow("407") << QByteArray("HTTP/1.0 407 Proxy Authentication Required\r\n\r\n") << 1;
}

void TestNewsModule::proxyTest()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, result);
    start();
    QFile out(settingsFolder() + "/transport.cfg");
    QVERIFY(out.open(QIODevice::WriteOnly));
    // These addresses are never contacted. They only appear in the CONNECT lines, which the local
    // proxy answers itself.
    out.write("[News Server]\r\nIP=10.1.2.3\r\nPort=4444\r\nSecondary IP=10.1.2.4\r\nSecondary Port=4445\r\n");
    out.close();
    LoopbackServer proxy;
    QVERIFY(proxy.listen());
    QList<QByteArray> requests;
    proxy.onPeer = [&](QTcpSocket* peer) {
        QObject::connect(peer, &QTcpSocket::readyRead, peer, [&, peer] {
            // TCP may deliver the request in pieces. They are gathered in a property of the
            // socket, so each connection has its own buffer and it goes away with the socket.
            QByteArray buffer = peer->property("buffer").toByteArray() + peer->readAll();
            peer->setProperty("buffer", buffer);
            // A blank line ends the request header. Answering sooner could cut the request short,
            // and only its first line is kept for the comparison.
            if (buffer.contains("\r\n\r\n")) {
                requests << buffer.left(buffer.indexOf("\r\n"));
                peer->write(answer);
            }
        });
    };
    mwiTesProxy record = proxyRecord(proxy.port());
    QCOMPARE(send(MWI_TEST_PROXY, &record), 0);
    QCOMPARE(record.count, 2);
    QCOMPARE(QByteArray(record.rows[0].name), QByteArray("News server"));
    QCOMPARE(QByteArray(record.rows[0].host), QByteArray("10.1.2.3"));
    QCOMPARE(record.rows[0].port, 4444);
    QCOMPARE(QByteArray(record.rows[1].name), QByteArray("News server"));
    QCOMPARE(QByteArray(record.rows[1].host), QByteArray("10.1.2.4"));
    QCOMPARE(record.rows[1].port, 4445);
    QCOMPARE(int(record.rows[0].result), result);
    QCOMPARE(int(record.rows[1].result), result);
    // One tunnel for each server, the primary first. The target in the request line is the news
    // server from the file, not the proxy.
    QCOMPARE(requests, (QList<QByteArray>{"CONNECT 10.1.2.3:4444 HTTP/1.0", "CONNECT 10.1.2.4:4445 HTTP/1.0"}));
    // No proxy credential reaches the module's log.
    QFile log(env->WorkFolder() + "/temp/CNewsModule.log");
    if (log.open(QIODevice::ReadOnly))
        QVERIFY(!log.readAll().contains("secret"));
}

// With the news switched off the test must not open connections. Both servers still get their
// rows, marked with 1, and the proxy counts no visitor.
void TestNewsModule::proxyTestWhileOff()
{
    start();
    online = 0;
    int parameters = 0;
    QCOMPARE(send(CORE_CHANGE_GLOBAL_PARAMETERS, &parameters), 0);
    QVERIFY(!module->workingThread()->isWorking());
    LoopbackServer proxy;
    QVERIFY(proxy.listen());
    mwiTesProxy record = proxyRecord(proxy.port());
    QCOMPARE(send(MWI_TEST_PROXY, &record), 0);
    QCOMPARE(record.count, 2);
    QCOMPARE(int(record.rows[0].result), 1);
    QCOMPARE(int(record.rows[1].result), 1);
    QCOMPARE(QByteArray(record.rows[1].name), QByteArray("News server"));
    QCOMPARE(proxy.count(), 0);
}

// The trader closes the proxy test while the first news server's tunnel
// waits on a proxy that never answers: that try ends on the close, long
// before its deadline, and the second server is not tried.
void TestNewsModule::proxyTestClosedMidTry()
{
    start();
    QFile out(settingsFolder() + "/transport.cfg");
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write("[News Server]\r\nIP=10.1.2.3\r\nPort=4444\r\nSecondary IP=10.1.2.4\r\nSecondary Port=4445\r\n");
    out.close();
    LoopbackServer proxy;
    QVERIFY(proxy.listen());
    int requests = 0;
    proxy.onPeer = [&](QTcpSocket* peer) {
        QObject::connect(peer, &QTcpSocket::readyRead, peer, [&, peer] {
            // The request is counted and deliberately left without an answer, so the try can only
            // go on waiting.
            if (peer->readAll().contains("CONNECT"))
                ++requests;
        });
    };
    QTimer closer;
    // Looks every 20 milliseconds whether the first request has arrived. A stop before that would
    // end the test without any try being under way.
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (requests > 0) {
            closer.stop();
            // Stands for the trader's close. The send below is still running at this moment, so
            // the proxy test has to let events run on this thread while it waits.
            CTestSocketProxyConnect::setStopRequested(true);
        }
    });
    closer.start();
    mwiTesProxy record = proxyRecord(proxy.port());
    // A minute instead of the usual 2 seconds, so that an end by timeout cannot be taken for an
    // end by the close.
    record.timeoutSeconds = 60;
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(send(MWI_TEST_PROXY, &record), 0);
    const qint64 elapsed = clock.elapsed();
    // The flag belongs to the class and not to one test, so it would stop later proxy tests as
    // well if it stayed set.
    CTestSocketProxyConnect::setStopRequested(false);
    // The timer stops only when it sets the flag, which shows that the close did happen.
    QVERIFY(!closer.isActive());
    // Half the try's deadline: only the close can end it this early.
    QVERIFY2(elapsed < 30000, qPrintable(QString::number(elapsed)));
    QCOMPARE(requests, 1);
    // The interrupted try still gets its row with result 1. The second server gets none, unlike in
    // proxyTestWhileOff(), where both are listed.
    QCOMPARE(record.count, 1);
    QCOMPARE(int(record.rows[0].result), 1);
}

// The panels are widgets and need the application object that this macro creates. The test class
// is declared in a .cpp file, so its moc output has to be included after it.
QTEST_MAIN(TestNewsModule)
#include "tst_newsmodule.moc"
