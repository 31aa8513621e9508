// The news panel offscreen: made by the module on the main window's request
// inside a host frame, with a scripted news server as its peer where the
// connection matters; its skin, headline lists, body views, events, saved
// state and language.
#include "core/app/core.h"
#include "core/testing/xercesscope.h"
#include "modkit/gui/propertyhead.h"
#include "modkit/gui/toolbutton.h"
#include "modkit/net/nettimings.h"
#include "modkit/net/workingthread.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/corerecords.h"
#include "modkit/records/dealingrecords.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/records/newsrecords.h"
#include "modkit/records/propertyrecords.h"
#include "modkit/records/transportconfig.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/settings/xmlworkdata.h"
#include "modkit/testing/fakecore.h"
#include "modkit/testing/pipewatch.h"
#include "modkit/testing/testenvironment.h"
#include "modkit/testing/workerstarthold.h"
#include "modkit/ui/sound/soundplayer.h"
#include "modules/news/model/languages.h"
#include "modules/news/model/news.h"
#include "modules/news/model/newscontainer.h"
#include "modules/news/newsmodule.h"
#include "modules/news/newstimings.h"
#include "modules/news/panel/newsbodyedit.h"
#include "modules/news/panel/newslistview.h"
#include "modules/news/panel/newsskin.h"
#include "modules/news/panel/newstitlewidget.h"
#include "modules/news/panel/newswidget.h"

#include "../client/scriptednewsserver.h"

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QThread>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

using fx_news::CNewsBodyEdit;
using fx_news::CNewsListItem;
using fx_news::CNewsListView;
using fx_news::CNewsModule;
using fx_news::CNewsSkin;
using fx_news::CNewsWidget;
using fx_news::News;
using fx_news::NewsContainer;
using fx_news::NewsPtr;

namespace {
// Translator filled while the test runs: the answer to CORE_INSERT_TRANSLATE in start() stores
// each text under "context/key", and translate() looks it up under the same string. Both sides
// must build that string alike, or the lookup finds nothing.
class InsertedTexts : public QTranslator
{
public:
    QMap<QByteArray, QString> texts;
    // The map is still empty when start() installs the translator. A QTranslator that reports
    // itself empty makes installTranslator() return false and send no LanguageChange event, so the
    // class reports itself filled from the start.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* key, const char*, int) const override
    {
        // A pair that was not inserted gives a null QString, which Qt takes as "no translation
        // here" and answers with the source text. A test can therefore expect the English wording
        // wherever the module registered none.
        return texts.value(QByteArray(context) + '/' + key);
    }
};

// The module of the running test, handed out by GetModule(). start() sets it before the first
// message reaches the module, and cleanup() clears it once the module is destroyed.
CNewsModule* g_module = nullptr;
// The values of these three integers do not matter, only their addresses. &g_handle is the handle
// the module gets on registering, &g_mainWindow and &g_dealing are the targets it gets for the two
// interfaces, and the fake answers compare against them to tell who is speaking to whom.
int g_handle = 0;
int g_mainWindow = 0;
int g_dealing = 0;

// A headline line of 1 March 2011.
std::string line(int id, const char* time, bool important, bool hasBody, const char* title)
{
    // The fields are a ten-digit zero-padded number, time, date, important flag, body flag and
    // title: line(2, "11:00:00", true, true, "Second") gives "0000000002 11:00:00 01/03/2011 1 1
    // Second". The buffer holds 255 characters and its terminator; snprintf cuts a longer title
    // short.
    char text[256];
    std::snprintf(text, sizeof(text), "%010d %s 01/03/2011 %d %d %s", id, time, important ? 1 : 0, hasBody ? 1 : 0,
                  title);
    return text;
}

// Turns a running number into a time of day that grows with it, so a later headline is also a
// newer one. Minute 40 gives "08:40:00" and minute 100 gives 8 + 1 hours and 40 minutes,
// "09:40:00". Above 959 the hour would pass 23.
QString minuteTime(int minute)
{
    return QStringLiteral("%1:%2:00").arg(8 + minute / 60, 2, 10, QLatin1Char('0')).arg(minute % 60, 2, 10, QLatin1Char('0'));
}

// A job that only says it ran: the jobs queued before it have run too.
class MarkerJob : public fx_common::WorkingThread::Job
{
public:
    // The flag is owned by the test and the job together. If the test stops waiting and returns, a
    // job that runs later still writes to live memory.
    explicit MarkerJob(std::shared_ptr<std::atomic<bool>> passed) : m_passed(std::move(passed)) {}
    void doJob() override { m_passed->store(true); }

private:
    std::shared_ptr<std::atomic<bool>> m_passed;
};

// A null row, or a row without a headline, gives an empty string instead of a crash. The tests
// rely on this when they poll topLevelItem(0) of a list that may still be empty.
QString rowTitle(QTreeWidgetItem* row)
{
    auto* headline = dynamic_cast<CNewsListItem*>(row);
    return headline && headline->news() ? headline->news()->getTitle() : QString();
}
} // namespace

// Kept outside the unnamed namespace so that it has external linkage and can be linked against
// from other sources. It returns null between tests.
CModule* GetModule()
{
    return g_module;
}

// Each private slot is one test, and a slot named with _data supplies its rows. A test that needs
// the module calls start(), makes panels with makePanel(), and then drives them by sending the
// module messages or by calling the panel directly. cleanup() runs after each row, so rows share
// nothing but the fixture's defaults.
class TestNewsPanel : public QObject
{
    Q_OBJECT

    fxtest::XercesScope xerces;
    std::unique_ptr<fxtest::TestEnvironment> env;
    std::unique_ptr<fxtest::CFakeCore> core;
    std::unique_ptr<CNewsModule> module;
    std::unique_ptr<ScriptedNewsServer> server;
    std::unique_ptr<QWidget> host;
    std::unique_ptr<QWidget> toolHost;
    InsertedTexts translator;
    // Read each time the module asks for the language list, so a test that needs another language
    // sets it before start().
    QString interfaceLanguage = QStringLiteral("English");
    // What the replaced sound player was asked for, in order: the text "beep" for the beep
    // element, otherwise the path of the sound file.
    QStringList sounds;
    QList<QString> captions;
    // Status texts of the change notices the main window received, in order of arrival. The
    // settings page tests check both their content and their order.
    QStringList notices;
    QWidget pageFrame;
    // The hosts given to the widget items of the settings page, keyed by group index and item
    // index within the group, so qMakePair(1, 0) is the first item of the second group.
    QMap<QPair<int, int>, QWidget*> itemHosts;
    // What the main window answers when asked for the connection state. Sending
    // MWI_SET_STATE_CONNECT does not change it, so tests set this field first and then send the
    // message; otherwise the two would contradict each other.
    int online = 0;
    int accountKind = -2; // -2: no dealing module; -1: nobody logged in

    QString settingsFolder() const { return env->Path() + "/share/etc"; }

    // Builds the whole surrounding for one test. The order matters: the server must exist before
    // its port can be written to the configuration, and every answer must be registered before the
    // module gets its first message, since the module may ask for any of them while it starts.
    void start()
    {
        env = std::make_unique<fxtest::TestEnvironment>();
        // The timings are shared by the whole process. Resetting them here keeps the short
        // timeouts set by one test from reaching the next one; a test that needs its own values
        // must set them after start().
        fx_news::newsTimings() = fx_news::NewsTimings();
        fx_news::newsTimings().reconnectDelay = 1;
        fx_common::netTimings().clockSkew = 0;
        server = std::make_unique<ScriptedNewsServer>();
        QDir().mkpath(settingsFolder());
        QFile config(settingsFolder() + "/transport.cfg");
        QVERIFY(config.open(QIODevice::WriteOnly));
        const QByteArray port = QByteArray::number(server->port());
        // Both the first and the second server entry point to the same scripted server. Whichever
        // of the two the client picks, the connection is counted in the same place.
        config.write("[News Server]\r\nIP=127.0.0.1\r\nPort=" + port + "\r\nSecondary IP=127.0.0.1\r\nSecondary Port=" +
                     port + "\r\n");
        config.close();
        core = std::make_unique<fxtest::CFakeCore>();
        // Hands the module its own handle. The caption answer below compares against this address
        // to accept captions sent in the module's name.
        core->Answer(CORE_REGISTER_INTERFACE, [](void*, FX_WPARAM w, FX_LPARAM) {
            reinterpret_cast<coreNameInterface*>(w)->pointer = &g_handle;
            return 0;
        });
        // The main window is always found, the dealing interface only when accountKind is -1 or
        // more. For anything else word becomes 0, which tells the caller that nothing was found,
        // and the pointer is left alone.
        core->Answer(CORE_GET_INTERFACE, [this](void*, FX_WPARAM w, FX_LPARAM) {
            auto* key = reinterpret_cast<coreNameInterface*>(w);
            if (QByteArray(key->type) == iface::MainWindow && key->pointer) {
                *static_cast<void**>(key->pointer) = &g_mainWindow;
                key->word = 1;
            } else if (QByteArray(key->type) == iface::Dealing && key->pointer && accountKind >= -1) {
                *static_cast<void**>(key->pointer) = &g_dealing;
                key->word = 1;
            } else {
                key->word = 0;
            }
            return 0;
        });
        core->Answer(CORE_INSERT_TRANSLATE, [this](void*, FX_WPARAM w, FX_LPARAM) {
            const auto* record = reinterpret_cast<const coreInsertTranslate*>(w);
            // The key must be put together exactly as InsertedTexts::translate() does it, context
            // first, then a slash, then the source text.
            translator.texts.insert(QByteArray(record->context) + '/' + record->key, QString::fromLatin1(record->text));
            return 0;
        });
        QCoreApplication::installTranslator(&translator);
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
        core->Answer(MWI_GET_WORK_FOLDER, 1);
        // The dealing stand-in: one logged-in account of the test's kind.
        core->Answer(FXD_GET_COUNT_ACCOUNT, [this](void* target, FX_WPARAM w, FX_LPARAM) {
            auto* counts = reinterpret_cast<fxCountIds*>(w);
            // Reports one account for a kind of 0 or more, and none for -1, the case where the
            // dealing module is there but nobody is logged in. Requests to another target leave
            // the record as it was.
            if (target == &g_dealing && counts)
                counts->working = counts->total = accountKind < 0 ? 0 : 1;
            return 0;
        });
        core->Answer(FXD_GET_LIST_ACCOUNT, [this](void* target, FX_WPARAM w, FX_LPARAM) {
            auto* list = reinterpret_cast<fxdListDealAccount*>(w);
            if (target != &g_dealing || !list)
                return 0;
            // One account is written, so the caller must bring an array with room for at least
            // one. Without an account or without room, the count goes back as 0 and the array is
            // not touched.
            if (accountKind < 0 || list->count < 1 || !list->accounts) {
                list->count = 0;
                return 0;
            }
            // The record is cleared before the kind is set, so every other field of the account
            // reads as zero, whatever the caller's memory held.
            std::memset(list->accounts, 0, sizeof(fxdDealAccount));
            list->accounts[0].accountKind = accountKind;
            list->count = 1;
            return 0;
        });
        core->Answer(CORE_GET_COUNT_LANGUAGE, [](void*, FX_WPARAM w, FX_LPARAM) {
            // Must match the number of entries the answer to CORE_GET_LIST_LANGUAGE writes,
            // because that answer fills entries 0 and 1 without checking the array.
            reinterpret_cast<coreLanguageList*>(w)->count = 2;
            return 0;
        });
        core->Answer(CORE_GET_LIST_LANGUAGE, [this](void*, FX_WPARAM w, FX_LPARAM) {
            auto* list = reinterpret_cast<coreLanguageList*>(w);
            // German stands first on purpose of the check: the interface language is entry 1 and
            // carries the current mark. Code that took the first entry instead of the marked one
            // would get German and the language tests would fail.
            std::strcpy(list->list[0].name, "German");
            const QByteArray name = interfaceLanguage.toLatin1();
            std::strncpy(list->list[1].name, name.constData(), sizeof(list->list[1].name) - 1);
            list->list[1].current = 1;
            return 0;
        });
        core->Answer(FX_WINDOWCOMPONENT_CHANGE_CAPTION, [this](void* target, FX_WPARAM w, FX_LPARAM l) {
            const auto* who = reinterpret_cast<const CORE_OBJECT_SYSTEM*>(w);
            const auto* caption = reinterpret_cast<const fxwndCaption*>(l);
            // Keeps a caption only if it goes to the main window and names this module's handle as
            // sender. The text arrives as UTF-16 units.
            if (target == &g_mainWindow && who && who->handle == &g_handle && caption)
                captions << QString::fromUtf16(reinterpret_cast<const char16_t*>(caption->caption));
            return 0;
        });
        core->Answer(FX_WINDOWCOMPONENT_CHANGE_SHOW, [this](void* target, FX_WPARAM w, FX_LPARAM) {
            if (target == &g_mainWindow && w)
                notices << QString::fromLatin1(reinterpret_cast<const fxwcChangeShow*>(w)->status);
            return 0;
        });
        // The property service gives each Widget item a host, and keeps the
        // hosts while the page stays shown.
        core->Answer(PROPERTY_SHOW_PAGE, [this](void*, FX_WPARAM w, FX_LPARAM) {
            auto* page = reinterpret_cast<PROPERTY_PAGE*>(w);
            // Walks all groups of the page and gives each item of widget type a window to put its
            // controls in. Items of other types, and widget items without a value record, are
            // passed over.
            for (int g = 0; g < page->groupCount; ++g) {
                const LIST_PROPERTY& list = page->groups[g].properties;
                for (int i = 0; i < list.count; ++i) {
                    PROPERTY* item = list.items[i];
                    if (item->type != PROPERTY_WIDGET || !item->value)
                        continue;
                    auto* value = static_cast<PROPERTY_WIDGET_VALUE*>(item->value);
                    // The reference points into the map, so assigning a new widget stores it
                    // there. When the page is shown again the same widget is found and handed out
                    // once more, controls included; this is what lets settingsPage() notice
                    // controls added twice.
                    QWidget*& host = itemHosts[qMakePair(g, i)];
                    if (!host) {
                        host = new QWidget(&pageFrame);
                    }
                    value->window = reinterpret_cast<intptr_t>(host);
                }
            }
            return 0;
        });
        // Replaces the real player, so that no test makes a sound. The function holds this
        // fixture's pointer, which is why cleanup() takes it out again.
        fxsound::setSoundPlayer([this](int element, const QString& path) {
            sounds << (element == fxsound::BeepElement ? QStringLiteral("beep") : path);
        });
        module = std::make_unique<CNewsModule>();
        // GetModule() must already answer when the messages below are handled, hence the
        // assignment before Attach() and before the first message.
        g_module = module.get();
        core->Attach(*module);
        // The module is brought up in three steps, each expected to answer 0: creating its
        // interface, starting, and the notice that the main window is loading. cleanup() sends the
        // matching CORE_STOP_MODULE.
        QCOMPARE(module->ReceiveMessageWrap(nullptr, CORE_CREATE_INTERFACE, 0, 0), 0);
        QCOMPARE(module->ReceiveMessageWrap(nullptr, CORE_START_MODULE, 0, 0), 0);
        QCOMPARE(module->ReceiveMessageWrap(nullptr, CORE_MAINWINDOW_ISLOADING, 0, 0), 0);
    }

    // A panel as the main window's news frame makes it.
    CNewsWidget* makePanel(const QSize& size = QSize(400, 300))
    {
        // The hosts are made once per test, so the size counts for the first panel only. A second
        // call puts another panel into the same hosts, as languageSwitchKeepsQueuedResults() does.
        if (!host) {
            host = std::make_unique<QWidget>();
            host->resize(size);
            toolHost = std::make_unique<QWidget>();
            toolHost->resize(size.width(), 24);
        }
        CREATEWINDOWCOMPONENT create;
        // Clearing the record means that a module that makes no component leaves a null pointer in
        // it, which the callers catch with QVERIFY(panel).
        std::memset(&create, 0, sizeof(create));
        create.parentWindow = reinterpret_cast<intptr_t>(host.get());
        create.clientWindow = reinterpret_cast<intptr_t>(toolHost.get());
        module->ReceiveMessageWrap(module.get(), FX_WINDOWCOMPONENT_CREATE, reinterpret_cast<FX_WPARAM>(&create), 0);
        // The module returns the new panel in the same record it got the hosts in. The cast holds
        // because the news module answers this request with its news panel.
        return static_cast<CNewsWidget*>(create.component);
    }

    // The panel shows its newest headline alone in the top list and all older ones below in the
    // main list. Many tests therefore add up both lists when they count rows.
    static CNewsListView* topList(CNewsWidget* panel) { return panel->titleWidget()->topList(); }
    static CNewsListView* mainList(CNewsWidget* panel) { return panel->titleWidget()->mainList(); }

    // The worker's report carried out, as an event does on the GUI thread.
    static void live(CNewsWidget* panel, const std::string& text) { panel->addNews_PE("eng", text, false); }

    // Where the pictures are kept with the test output.
    QString outputFolder;

private slots:
    // Taken once before any test runs, so a later change of the working directory does not move
    // the pictures grab() saves.
    void initTestCase() { outputFolder = QDir::currentPath(); }
    // Takes the surroundings down in reverse. Tests that never called start() come through here
    // too, so each step must work with null pointers and empty lists.
    void cleanup()
    {
        // The hosts go first, while module, core and server still exist, because what lives inside
        // them may still speak to all three as it is destroyed.
        host.reset();
        toolHost.reset();
        if (module)
            module->ReceiveMessageWrap(nullptr, CORE_STOP_MODULE, 0, 0);
        // The module is destroyed before the core it is attached to, and the global pointer is
        // cleared right after, so GetModule() does not hand out a dead object.
        module.reset();
        g_module = nullptr;
        core.reset();
        server.reset();
        QCoreApplication::removeTranslator(&translator);
        fxsound::setSoundPlayer(nullptr);
        sounds.clear();
        captions.clear();
        notices.clear();
        // Deleting a widget takes it out of its parent, so pageFrame does not delete the hosts a
        // second time. The map is cleared afterwards, as it still holds the old pointers.
        qDeleteAll(itemHosts);
        itemHosts.clear();
        // The fixture object lives through all tests, so the fields a test may change go back to
        // their defaults here: English, offline, no dealing module.
        interfaceLanguage = QStringLiteral("English");
        online = 0;
        accountKind = -2;
        env.reset();
    }

    // ---- skin ----------------------------------------------------------------

    void skinCounts_data()
    {
        // The setter holds the count between 30 and 1000, so 5 becomes 30 and 5000 becomes 1000. A
        // count read from a stored skin has a lower limit of its own, shown in skinSettings(),
        // where 10 stays 10.
        QTest::addColumn<unsigned>("asked");
        QTest::addColumn<unsigned>("kept");
        QTest::newRow("5 is raised") << 5u << 30u;
        QTest::newRow("1000 stays") << 1000u << 1000u;
        QTest::newRow("5000 is lowered") << 5000u << 1000u;
    }
    void skinCounts()
    {
        QFETCH(unsigned, asked);
        CNewsSkin skin;
        skin.setNewsToDisplayCount(asked);
        QTEST(skin.getNewsToDisplayCount(), "kept");
    }

    void skinColourTexts_data()
    {
        // Empty parts are dropped before the parts are counted, so ",,7,8,9" has three. With fewer
        // than three the colour is black, a fourth part is ignored, and a part that is no number
        // counts as 0: "x,2,3" gives (0, 2, 3).
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("two parts") << "10,20" << QColor(0, 0, 0);
        QTest::newRow("four parts") << "1,2,3,4" << QColor(1, 2, 3);
        QTest::newRow("empty parts dropped") << ",,7,8,9" << QColor(7, 8, 9);
        QTest::newRow("not a number") << "x,2,3" << QColor(0, 2, 3);
    }
    void skinColourTexts()
    {
        QFETCH(QString, text);
        QTEST(CNewsSkin::extractColor(text), "colour");
    }

    // The stored form of the colours and the bounds on a stored count, in a
    // node of the real core's XML document.
    void skinSettings_data()
    {
        // A stored count is held between 1 and 1000: 10 stays, 1000000 becomes 1000 and -5 becomes
        // 1. The last row changes the interface language alone, which turns the stored size 12
        // into a shown size of 14 and the family into SimSun.
        QTest::addColumn<int>("storedCount");
        QTest::addColumn<unsigned>("count");
        QTest::addColumn<QString>("interface");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("size");
        const QString english = QStringLiteral("English");
        const QString tahoma = QStringLiteral("Tahoma");
        QTest::newRow("10 as stored") << 10 << 10u << english << tahoma << 12;
        QTest::newRow("1,000,000 bounded") << 1000000 << 1000u << english << tahoma << 12;
        QTest::newRow("negative bounded") << -5 << 1u << english << tahoma << 12;
        QTest::newRow("Chinese interface") << 10 << 10u << QStringLiteral("Chinese (Simplified)")
                                           << QStringLiteral("SimSun") << 14;
    }
    void skinSettings()
    {
        QFETCH(int, storedCount);
        QFETCH(QString, interface);
        // Must come before start() and before the skin is read, because font family and size
        // depend on the language the core reports as current.
        interfaceLanguage = interface;
        start();
        CCore xmlCore;
        xmlCore.SetPaths(env->Path() + "/root", env->Home());
        const QString path = env->Path() + "/skin.xml";
        coreXmlFile file;
        // The cleared record also ends the path: only the UTF-16 units of the text are copied, and
        // the zero after them comes from this memset. The file and skin records in the other tests
        // are filled the same way.
        std::memset(&file, 0, sizeof(file));
        std::memcpy(file.path, path.utf16(), size_t(path.size()) * 2);
        SendMessageCallback(&xmlCore, CORE_OPEN_XML, reinterpret_cast<FX_WPARAM>(&file), 1);
        void* const document = file.document;
        QVERIFY(document);
        {
            // The nodes live in a scope of their own, so they are gone before CORE_CLOSE_XML
            // closes the document they belong to.
            CNewsSkin skin;
            CXMLWorkData node(&xmlCore, document, "NEWS", &SendMessageCallback);
            skin.serialize(node);
            // Colours are stored as signed 32-bit numbers of the form 0xAARRGGBB. White is
            // 0xFFFFFFFF, which reads as -1; -394765 is 0xFFF9F9F3, -16777216 is 0xFF000000,
            // black, and -16776961 is 0xFF0000FF, blue. The missing title colours would show up
            // here as a changed number.
            QCOMPARE(node.readInteger("Background", 0), -1);
            QCOMPARE(node.readInteger("Background2", 0), -394765);
            QCOMPARE(node.readInteger("CommonTitle", 0), -16777216);
            QCOMPARE(node.readInteger("ImportantTitle", 0), -16776961);
            QCOMPARE(node.readInteger("BackgroundBody", 0), -1);
            QCOMPARE(node.readInteger("ColorBody", 0), -16777216);
            QCOMPARE(node.readInteger("CountNews", 0), 30);

            // createNode() hands over a wrapper the caller has to delete, here through the
            // unique_ptr. The family written below is Courier New, and the expected results show
            // that reading ignores it.
            std::unique_ptr<CXMLWorkData> font(node.createNode("Font", 0));
            QVERIFY(font);
            font->writeString("Family", "Courier New");
            font->writeInteger("Size", 12);
            font->writeParameters();
            // Overwrites the 30 that serialize() has just written, so the second skin reads the
            // count of the test row.
            node.writeInteger("CountNews", storedCount);
            CNewsSkin read;
            read.deSerialize(node);
            QTEST(read.getNewsToDisplayCount(), "count");
            // The family follows the module's font table, the size the node
            // as that table scales it.
            QTEST(read.titleFont().font().family(), "family");
            QTEST(read.titleFont().font().pointSize(), "size");
            // Shows that a colour survives the way through the document: serialize() wrote
            // -16776961, and the reading skin makes blue of it again.
            QCOMPARE(read.importantColor(), QColor(0, 0, 255));
        }
        SendMessageCallback(&xmlCore, CORE_CLOSE_XML, reinterpret_cast<FX_WPARAM>(document), 0);
    }

    void skinPictures()
    {
        // The order of the calls matters here: each one replaces the source of the same state, an
        // unread headline with a body, and the next check sees the effect. A missing file leaves
        // the built-in picture, and a built-in name gives that other picture.
        CNewsSkin skin;
        const QImage builtIn = QPixmap(QString::fromLatin1(CNewsSkin::HAS_BODY)).toImage();
        QVERIFY(!builtIn.isNull());
        skin.setPixmapSource(true, false, QStringLiteral("/nowhere/missing.png"));
        QCOMPARE(skin.getPixmapIcon(true, false).toImage(), builtIn);
        skin.setPixmapSource(true, false, QString::fromLatin1(CNewsSkin::HAS_NO_BODY_READ));
        QCOMPARE(skin.getPixmapIcon(true, false).toImage(), QPixmap(CNewsSkin::HAS_NO_BODY_READ).toImage());
        // A folder from an empty skin value keeps the built-in picture.
        skin.setPixmapSource(true, false, QDir::tempPath() + "/");
        QCOMPARE(skin.getPixmapIcon(true, false).toImage(), builtIn);
        // The four states have pictures of their own.
        QVERIFY(skin.getPixmapIcon(true, false).toImage() != skin.getPixmapIcon(true, true).toImage());
        QVERIFY(skin.getPixmapIcon(false, false).toImage() != skin.getPixmapIcon(false, true).toImage());
    }

    void skinPictureThatIsNoPlainFile_data()
    {
        QTest::addColumn<bool>("link"); // a link to the pipe, else the pipe itself
        QTest::newRow("pipe") << false;
        QTest::newRow("link to a pipe") << true;
    }
    // A skin naming a pipe where a picture should be never holds the window:
    // the built-in picture stands in.
    void skinPictureThatIsNoPlainFile()
    {
        // Opening a named pipe for reading blocks until somebody opens it for writing. Nobody does
        // here, so a skin that opened the path without first looking at the kind of file would
        // hang the GUI thread. The linked row gives the pipe a usual picture name, so neither the
        // name nor the link itself gives it away.
        QFETCH(bool, link);
        QTemporaryDir folder;
        const QString pipe = folder.filePath("pipe");
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        const QString named = link ? folder.filePath("has.png") : pipe;
        if (link)
            QVERIFY(QFile::link(pipe, named));
        CNewsSkin skin;
        const QImage builtIn = skin.getPixmapIcon(true, false).toImage();
        {
            // The watch covers just the call that sets the source. stop() reports whether
            // something had been waiting on the pipe meanwhile, and that must be false.
            PipeWatch watch(pipe);
            skin.setPixmapSource(true, false, named);
            QVERIFY2(!watch.stop(), "the skin waited on a pipe");
        }
        QCOMPARE(skin.getPixmapIcon(true, false).toImage(), builtIn);
    }

    // A skin document read through the module: colours as text, a missing
    // picture keeps the built-in one.
    void skinDocument()
    {
        start();
        CCore xmlCore;
        xmlCore.SetPaths(env->Path() + "/root", env->Home());
        // Passes the whole run of XML messages on to a real core, so what the module reads below
        // comes from a real document. The loop relies on the numbers from CORE_OPEN_XML to
        // CORE_TAKE_XML_TEXT lying next to each other.
        for (int message = CORE_OPEN_XML; message <= CORE_TAKE_XML_TEXT; ++message)
            core->Answer(message, [&xmlCore, message](void*, FX_WPARAM w, FX_LPARAM l) {
                return SendMessageCallback(&xmlCore, message, w, l);
            });
        const QString path = env->Path() + "/skins/blue/skin.xml";
        QDir().mkpath(env->Path() + "/skins/blue");
        // Opens the document at the path and returns its handle, null when that failed. The
        // argument asks for a new document instead of the stored one.
        auto open = [&](int fresh) {
            coreXmlFile file;
            std::memset(&file, 0, sizeof(file));
            std::memcpy(file.path, path.utf16(), size_t(path.size()) * 2);
            SendMessageCallback(&xmlCore, CORE_OPEN_XML, reinterpret_cast<FX_WPARAM>(&file), fresh);
            void* const document = file.document;
            return document;
        };
        {
            void* document = open(1);
            QVERIFY(document);
            {
                // The nodes are nested as the module looks for them, and the inner scope ends them
                // before the document is closed. Closing must answer 0, since the module
                // afterwards reads the skin by its path and not through this handle.
                CXMLWorkData root(&xmlCore, document, "MainWindow", &SendMessageCallback);
                std::unique_ptr<CXMLWorkData> news(root.createNode("NEWSQUARNE", 0));
                std::unique_ptr<CXMLWorkData> pictures(news->createNode("PICT", 0));
                pictures->writeString("NEWS_COLOR_BACKGROUND", "1,2,3,4");
                pictures->writeString("NEWS_COLOR_FONT_IMPORTANT", "10,20");
                pictures->writeString("NEWS_ICON_HAS", "missing.png");
                pictures->writeParameters();
            }
            QCOMPARE(SendMessageCallback(&xmlCore, CORE_CLOSE_XML, reinterpret_cast<FX_WPARAM>(document), 0), 0);
        }
        CNewsWidget* panel = makePanel();
        mwiSkinDate skin;
        std::memset(&skin, 0, sizeof(skin));
        std::memcpy(skin.path, path.utf16(), size_t(path.size()) * 2);
        const QString name = QStringLiteral("Blue");
        std::memcpy(skin.name, name.utf16(), size_t(name.size()) * 2);
        // The record names the document by path. The expected values follow from the three texts
        // written above: "1,2,3,4" gives (1, 2, 3), "10,20" has too few parts and gives black, and
        // the missing picture leaves the built-in one. The title colour was not written and keeps
        // its default.
        panel->changeSkinData(skin);
        QCOMPARE(panel->skin()->getBackgroundColor(true), QColor(1, 2, 3));
        QCOMPARE(panel->skin()->importantColor(), QColor(0, 0, 0));
        QCOMPARE(panel->skin()->titleColor(), QColor(0, 0, 0));
        QCOMPARE(panel->skin()->getPixmapIcon(true, false).toImage(), QPixmap(CNewsSkin::HAS_BODY).toImage());
    }

    void emptySkinRecordResets()
    {
        start();
        CNewsWidget* panel = makePanel();
        QVERIFY(panel);
        // Moves a colour and a picture away from their defaults first, as otherwise the checks at
        // the end would pass without any reset.
        panel->skin()->setTitleColor(Qt::red);
        panel->skin()->setPixmapSource(true, false, QString::fromLatin1(CNewsSkin::HAS_NO_BODY));
        mwiSkinDate skin;
        std::memset(&skin, 0, sizeof(skin));
        const QString path = QStringLiteral("/somewhere/skin.xml");
        std::memcpy(skin.path, path.utf16(), size_t(path.size()) * 2);
        // The record has a path but its name was left empty by the memset. The panel then goes
        // back to the built-in colours and pictures.
        panel->changeSkinData(skin);
        QCOMPARE(panel->skin()->titleColor(), QColor(0, 0, 0));
        QCOMPARE(panel->skin()->getPixmapIcon(true, false).toImage(), QPixmap(CNewsSkin::HAS_BODY).toImage());
    }

    // ---- lists ---------------------------------------------------------------

    void fortyHeadlinesWithCountThirty()
    {
        start();
        CNewsWidget* panel = makePanel();
        QVERIFY(panel);
        for (int i = 1; i <= 40; ++i)
            live(panel, line(i, minuteTime(i).toLatin1().constData(), false, false,
                             QByteArray("Headline " + QByteArray::number(i)).constData()));
        // Of 40 headlines the newest 30 stay: number 40 on top and 39 down to 11 below, which
        // makes 1 + 29 rows. Numbers 1 to 10 have been dropped from the end.
        QCOMPARE(topList(panel)->topLevelItemCount(), 1);
        QCOMPARE(rowTitle(topList(panel)->topLevelItem(0)), QStringLiteral("Headline 40"));
        QCOMPARE(mainList(panel)->topLevelItemCount(), 29);
        QCOMPARE(rowTitle(mainList(panel)->topLevelItem(0)), QStringLiteral("Headline 39"));
        QCOMPARE(rowTitle(mainList(panel)->topLevelItem(28)), QStringLiteral("Headline 11"));
        // The caption names the newest headline.
        QVERIFY(!captions.isEmpty());
        QVERIFY(captions.last().endsWith(QStringLiteral("Headline 40")));
        // minuteTime(40) is 08:40:00, and the caption shows it without the seconds, before the
        // title.
        QVERIFY(captions.last().startsWith(QStringLiteral(", 08:40 ")));
    }

    void placingByTime()
    {
        start();
        CNewsWidget* panel = makePanel();
        // Traced: Ten is on top first; Twelve is newer and pushes it down; Eleven is older than
        // Twelve and goes into the main list above Ten; Nine goes below Ten.
        live(panel, line(1, "10:00:00", false, false, "Ten"));
        live(panel, line(2, "12:00:00", false, false, "Twelve"));
        // Older than the top row: straight into the main list at its time.
        live(panel, line(3, "11:00:00", false, false, "Eleven"));
        live(panel, line(4, "09:00:00", false, false, "Nine"));
        QCOMPARE(rowTitle(topList(panel)->topLevelItem(0)), QStringLiteral("Twelve"));
        QStringList main;
        for (int i = 0; i < mainList(panel)->topLevelItemCount(); ++i)
            main << rowTitle(mainList(panel)->topLevelItem(i));
        QCOMPARE(main, (QStringList{"Eleven", "Ten", "Nine"}));

        // The top row selected, then one of its time arrives: the old top row
        // goes down and stays the current row there.
        topList(panel)->topLevelItem(0)->setSelected(true);
        // An equal time counts as newer for the top row. Selection and current row must move with
        // the headline, so that a reader who was on it does not suddenly stand on another one.
        live(panel, line(5, "12:00:00", false, false, "Also twelve"));
        QCOMPARE(rowTitle(topList(panel)->topLevelItem(0)), QStringLiteral("Also twelve"));
        QCOMPARE(rowTitle(mainList(panel)->currentItem()), QStringLiteral("Twelve"));
        QVERIFY(!topList(panel)->currentItem());
        // The same title and body again is not listed twice.
        QVERIFY(!mainList(panel)->addNewsSmart(mainList(panel)->getSelectedNews()));
    }

    void keysCrossLists_data()
    {
        // The column "crosses" tells whether the key moves the current row to the other list. Down
        // on the main list's last row wraps to the top list, and from the main list Home and End
        // both lead there as well. Left and Right stay where they are.
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("fromTop");
        QTest::addColumn<bool>("onLastRow");
        QTest::addColumn<bool>("crosses");
        QTest::newRow("Down on the top row") << int(Qt::Key_Down) << true << true << true;
        QTest::newRow("Up on the main list's first row") << int(Qt::Key_Up) << false << false << true;
        QTest::newRow("Down on the main list's last row") << int(Qt::Key_Down) << false << true << true;
        QTest::newRow("Down inside the main list") << int(Qt::Key_Down) << false << false << false;
        QTest::newRow("Home") << int(Qt::Key_Home) << false << true << true;
        QTest::newRow("End") << int(Qt::Key_End) << false << false << true;
        QTest::newRow("Left") << int(Qt::Key_Left) << false << false << false;
        QTest::newRow("Right") << int(Qt::Key_Right) << true << true << false;
    }
    void keysCrossLists()
    {
        QFETCH(int, key);
        QFETCH(bool, fromTop);
        QFETCH(bool, onLastRow);
        QFETCH(bool, crosses);
        start();
        CNewsWidget* panel = makePanel();
        // Leaves Row 4 on top and Rows 3, 2, 1 in the main list, so the main list has a first, an
        // inner and a last row to press keys on.
        for (int i = 1; i <= 4; ++i)
            live(panel, line(i, minuteTime(i).toLatin1().constData(), false, false,
                             QByteArray("Row " + QByteArray::number(i)).constData()));
        CNewsListView* from = fromTop ? topList(panel) : mainList(panel);
        CNewsListView* other = fromTop ? mainList(panel) : topList(panel);
        QTreeWidgetItem* row = from->topLevelItem(onLastRow ? from->topLevelItemCount() - 1 : 0);
        // Selection and current row are separate in a tree widget, so both are set in the one list
        // and both are cleared in the other. Without clearing, the check after the key press could
        // find a current row that was there before.
        from->setCurrentItem(row);
        row->setSelected(true);
        other->clearSelection();
        other->setCurrentItem(nullptr);
        QTest::keyClick(from, Qt::Key(key));
        // After a crossing the other list has a current row and the first list has no selection
        // left; without a crossing it is the other way round. At no time may both lists show a
        // selected row.
        QCOMPARE(other->currentItem() != nullptr, crosses);
        QCOMPARE(from->selectedItems().isEmpty(), crosses);
    }

    void openingMarksRead()
    {
        start();
        CNewsWidget* panel = makePanel();
        live(panel, line(1, "10:00:00", false, true, "With body"));
        live(panel, line(2, "11:00:00", false, false, "Without body"));
        // The later headline, the one without a body, is in the top list and the earlier one in
        // the main list, so both lists and both pairs of pictures are covered.
        for (QTreeWidgetItem* row : {mainList(panel)->topLevelItem(0), topList(panel)->topLevelItem(0)}) {
            auto* headline = dynamic_cast<CNewsListItem*>(row);
            QVERIFY(headline);
            const bool hasBody = headline->news()->hasBody();
            const QImage unread = panel->skin()->getPixmapIcon(hasBody, false).toImage();
            const QImage read = panel->skin()->getPixmapIcon(hasBody, true).toImage();
            // An icon may hand back its pixmap in another image format than the skin's picture,
            // and QImage compares formats that differ by their converted pixels at best.
            // Converting first makes it a comparison of the same kind.
            QCOMPARE(row->icon(0).pixmap(unread.size()).toImage().convertToFormat(unread.format()), unread);
            // The second argument chooses between the preview window, true, and the preview panel,
            // false. The headline counts as read on opening, before any body has come.
            static_cast<CNewsListView*>(row->treeWidget())->onItemOpened(row, false);
            QVERIFY(headline->news()->isRead());
            QCOMPARE(row->icon(0).pixmap(read.size()).toImage().convertToFormat(read.format()), read);
        }
    }

    void popupMenu()
    {
        start();
        CNewsWidget* panel = makePanel();
        // The list needs a real size: the clicks below are given as points, one in a row's
        // rectangle and one at y = 200, which must lie under the single row.
        panel->titleWidget()->resize(400, 250);
        live(panel, line(1, "10:00:00", false, true, "Only"));
        // Made while the terminal is offline, the panel does not connect.
        auto passed = std::make_shared<std::atomic<bool>>(false);
        // A connection would have been queued while the panel was made, so once the marker has run
        // it would be visible. Checking the server right away would prove nothing.
        module->workingThread()->addJob(new MarkerJob(passed));
        QTRY_VERIFY_WITH_TIMEOUT(passed->load(), 10000);
        QVERIFY(!panel->isOnLine());
        QCOMPARE(server->connections, 0);
        CNewsListView* list = topList(panel);
        // Empty space: no menu.
        list->customContextMenuRequestedSlot(QPoint(5, 200));
        QVERIFY(list->findChildren<fx_news::NewsPopupMenu*>().isEmpty());
        list->customContextMenuRequestedSlot(list->visualItemRect(list->topLevelItem(0)).center());
        const QList<fx_news::NewsPopupMenu*> menus = list->findChildren<fx_news::NewsPopupMenu*>();
        // The menu is made for a click on a row and belongs to the list as a child, which is how
        // the test finds it and how it can tell that the first click made none.
        QCOMPARE(menus.size(), 1);
        // Offline: open and refresh are disabled, marking all read is not.
        QVERIFY(!menus[0]->openAction()->isEnabled());
        QVERIFY(!menus[0]->refreshAction()->isEnabled());
        QVERIFY(menus[0]->markAllAction()->isEnabled());
        QCOMPARE(menus[0]->openAction()->text(), QStringLiteral("Open in Preview window"));
        menus[0]->close();
    }

    // A panel made while the news worker is still getting to its first pass
    // connects only as the terminal's state says: not at all while offline,
    // once while online.
    void madeBeforeTheWorkersFirstPass_data()
    {
        QTest::addColumn<int>("state");
        QTest::newRow("offline") << 0;
        QTest::newRow("online") << 1;
    }
    void madeBeforeTheWorkersFirstPass()
    {
        QFETCH(int, state);
        // The hold must exist before start(), because it works on the worker thread by name and
        // the thread may be started in there. It is released only after the panel has been made.
        WorkerStartHold hold(QStringLiteral("Th_newssocket"));
        start();
        // Set after start() but before the panel is made, so the panel meets the state under test
        // while the worker is still held.
        online = state;
        CNewsWidget* panel = makePanel();
        QVERIFY(panel);
        hold.release();
        auto passed = std::make_shared<std::atomic<bool>>(false);
        module->workingThread()->addJob(new MarkerJob(passed));
        QTRY_VERIFY_WITH_TIMEOUT(passed->load(), 10000);
        // Offline there is nothing to wait for: the marker has run, so all earlier jobs have too,
        // and the server must not have seen a single connection.
        if (!online) {
            QVERIFY(!panel->isOnLine());
            QCOMPARE(server->connections, 0);
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(panel->isOnLine() && server->count("STAR") == 1, 15000);
        // Connections are accepted in the order they were made: one made
        // before this one would be counted by now.
        QCOMPARE(server->connections, 1);
    }

    // The menu does not block: while it is open, newer headlines and account
    // changes delete rows. Choosing "Open in Preview window" afterwards opens
    // the menu's headline and marks read only a row that still shows it.
    void popupRowGoneWhileOpen_data()
    {
        // "way" chooses what happens while the menu is open, "fromTop" in which list the menu is
        // opened, and "rowLeft" whether a row for the headline is still in the main list
        // afterwards.
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("fromTop");
        QTest::addColumn<bool>("rowLeft");
        QTest::newRow("a newer headline trims the row") << "newer" << false << false;
        QTest::newRow("an account change clears the lists") << "account" << false << false;
        QTest::newRow("a newer headline moves the top row down") << "newer" << true << true;
    }
    void popupRowGoneWhileOpen()
    {
        QFETCH(QString, way);
        QFETCH(bool, fromTop);
        QFETCH(bool, rowLeft);
        start();
        online = 1;
        CNewsWidget* panel = makePanel();
        QVERIFY(panel);
        mwiSetStateConnect state{1};
        module->ReceiveMessageWrap(module.get(), MWI_SET_STATE_CONNECT, reinterpret_cast<FX_WPARAM>(&state), 0);
        // The "Open" entry is disabled offline, so the panel has to be connected and streaming
        // before the menu is made.
        QTRY_VERIFY_WITH_TIMEOUT(panel->isOnLine() && server->count("STAR") >= 1, 15000);
        panel->titleWidget()->resize(400, 250);
        // As many as the panel keeps: one on top, 29 below.
        for (int i = 1; i <= 30; ++i)
            live(panel, line(i, minuteTime(i).toLatin1().constData(), false, true,
                             QByteArray("Headline " + QByteArray::number(i)).constData()));
        QCOMPARE(mainList(panel)->topLevelItemCount(), 29);
        CNewsListView* list = fromTop ? topList(panel) : mainList(panel);
        // In the main list the target is the last row, Headline 1, which a 31st headline pushes
        // out of the 30 kept. In the top list it is Headline 30, which the same headline moves
        // down into the main list.
        QTreeWidgetItem* target = list->topLevelItem(fromTop ? 0 : list->topLevelItemCount() - 1);
        const QString title = rowTitle(target);
        list->scrollToItem(target);
        list->customContextMenuRequestedSlot(list->visualItemRect(target).center());
        // A guarded pointer, since the menu deletes itself after it closes; it turns null then,
        // which the checks below wait for.
        QPointer<fx_news::NewsPopupMenu> menu = list->findChild<fx_news::NewsPopupMenu*>();
        QVERIFY(menu);
        QVERIFY(menu->isVisible());
        QVERIFY(menu->openAction()->isEnabled());
        QCOMPARE(rowTitle(list->popupRow()), title);

        // What happens while the menu is open runs inside a nested loop, as
        // the worker's reports and the user's click reach the program then.
        QEventLoop loop;
        // The click is put into a second timer so that it runs in a later turn of the loop than
        // the change. By then rows have been deleted and the menu has to manage without its old
        // row.
        QTimer::singleShot(0, &loop, [&] {
            if (way == "newer") {
                live(panel, line(31, minuteTime(31).toLatin1().constData(), false, false, "Newer"));
            } else {
                // The account event clears the lists even though the record is all zeros; the row
                // expects the headline to be gone from them afterwards.
                fxdDealAccount account;
                std::memset(&account, 0, sizeof(account));
                FXEvent event;
                std::memset(&event, 0, sizeof(event));
                event.code = FXD_ADD_ACCOUNT;
                event.payload = &account;
                module->ReceiveMessageWrap(module.get(), CORE_RECIVE_EVENT, reinterpret_cast<FX_WPARAM>(&event), 0);
            }
            QTimer::singleShot(0, &loop, [&] {
                // The menu could be gone already. Then the click is left out, the loop still ends,
                // and the check for the preview window reports the failure.
                if (menu)
                    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                                      menu->actionGeometry(menu->openAction()).center());
                loop.quit();
            });
        });
        loop.exec();
        QTRY_VERIFY(!menu);
        QVERIFY(!list->popupRow());
        QTRY_VERIFY_WITH_TIMEOUT(panel->previewWindow() && panel->previewWindow()->isVisible(), 10000);
        QVERIFY(panel->previewWindow()->m_lpEdit->toPlainText().contains(title));
        // The row that still shows the headline, wherever it went, is read.
        const NewsPtr opened = panel->previewWindow()->m_lpEdit->news();
        QVERIFY(opened);
        QCOMPARE(opened->getTitle(), title);
        // rowOf() finds the row by headline, not by position. Where the row is left it must be
        // marked read, and where it is gone the answer must be null instead of some other
        // headline's row.
        CNewsListItem* shown = mainList(panel)->rowOf(*opened);
        QCOMPARE(shown != nullptr, rowLeft);
        if (shown)
            QVERIFY(shown->news()->isRead());
    }

    // ---- body views ----------------------------------------------------------------

    void bodyView()
    {
        start();
        auto skin = std::make_shared<CNewsSkin>();
        // The headlines come straight from a store of their own, so this test needs no panel and
        // no server and sets the bodies by hand.
        NewsContainer store("eng", NewsContainer::PANEL);
        CNewsBodyEdit view(skin, nullptr);
        const QString minus(30, QLatin1Char('-'));

        const NewsPtr plain = store.createNews(line(1, "10:00:00", false, false, "No body"));
        view.setNews(plain);
        // A headline without a body ends with the title and a line of thirty dashes. One whose
        // body is still to come has the waiting text below the dashes.
        QCOMPARE(view.toPlainText(), plain->getFullTitle() + "\n" + minus);

        const NewsPtr pending = store.createNews(line(2, "11:00:00", false, true, "Pending"));
        view.setNews(pending);
        QCOMPARE(view.toPlainText(), pending->getFullTitle() + "\n" + minus + "\nWait, loading...");
        // Another object with the same identifier changes nothing.
        NewsContainer other("eng", NewsContainer::PANEL);
        // The twin has the same number and the same text but comes from another store. The view
        // compares the object and not the number, so a body stored in the twin does not reach it.
        const NewsPtr twin = other.createNews(line(2, "11:00:00", false, true, "Pending"));
        twin->setBody("elsewhere");
        view.updateBody(twin);
        QVERIFY(view.toPlainText().endsWith("Wait, loading..."));
        // The body holds the four characters \r\n written out, not a line break; the view turns
        // them into one. The tags must come out as plain text, so that a body from the server
        // cannot make the view load a file or change its look.
        pending->setBody("first line\\r\\nsecond line <img src=\"file:///etc/passwd\"><b>x</b>");
        view.updateBody(pending);
        QCOMPARE(view.toPlainText(), pending->getFullTitle() +
                                         "\n\nfirst line\nsecond line <img src=\"file:///etc/passwd\"><b>x</b>");
        // Showing the body leaves the view at its top, so the reader starts with the title.
        QCOMPARE(view.verticalScrollBar()->value(), 0);
        // Unknown commands do nothing.
        view.clickMenuItem(7);
        view.clickMenuItem(-1);
        QVERIFY(!view.textCursor().hasSelection());
        view.clickMenuItem(CFxTextEdit::SELECT_ALL);
        QVERIFY(view.textCursor().hasSelection());
    }

    // A body that did not come: the view showing that headline stops
    // waiting and says so; opened again it waits again; a body stored after
    // all is shown.
    void bodyViewMissed()
    {
        start();
        auto skin = std::make_shared<CNewsSkin>();
        NewsContainer store("eng", NewsContainer::PANEL);
        CNewsBodyEdit view(skin, nullptr);
        const QString minus(30, QLatin1Char('-'));
        const QString notice = QString::fromLatin1(CNewsBodyEdit::BODY_MISSED_TEXT);
        const NewsPtr pending = store.createNews(line(2, "11:00:00", false, true, "Pending"));
        // The states follow each other in one view: waiting, missed, waiting again after a new
        // setNews(), missed, and at last the body. Each step starts from what the one before left
        // behind.
        view.setNews(pending);
        QCOMPARE(view.toPlainText(), pending->getFullTitle() + "\n" + minus + "\nWait, loading...");
        // Another object with the same identifier changes nothing.
        NewsContainer other("eng", NewsContainer::PANEL);
        const NewsPtr twin = other.createNews(line(2, "11:00:00", false, true, "Pending"));
        view.showBodyMissed(twin);
        QVERIFY(view.toPlainText().endsWith("Wait, loading..."));
        QVERIFY(!view.bodyMissed());
        view.showBodyMissed(pending);
        QCOMPARE(view.toPlainText(), pending->getFullTitle() + "\n" + minus + "\n" + notice);
        QVERIFY(view.bodyMissed());
        view.setNews(pending);
        QVERIFY(view.toPlainText().endsWith("Wait, loading..."));
        view.showBodyMissed(pending);
        // Storing the body does not change the view by itself; updateBody() does, and it also
        // replaces the notice of a missed body.
        pending->setBody("came after all");
        view.updateBody(pending);
        QCOMPARE(view.toPlainText(), pending->getFullTitle() + "\n\ncame after all");
        // Missed with its body stored meanwhile by another request: the body shows.
        const NewsPtr second = store.createNews(line(3, "12:00:00", false, true, "Second"));
        view.setNews(second);
        // The body is stored but the view is not told, so it still waits when the notice comes.
        // The view must look at the headline first and show the body it finds there.
        second->setBody("stored meanwhile");
        view.showBodyMissed(second);
        QCOMPARE(view.toPlainText(), second->getFullTitle() + "\n\nstored meanwhile");
        const NewsPtr plain = store.createNews(line(4, "13:00:00", false, false, "No body"));
        view.setNews(plain);
        // A headline that has no body waits for nothing, so the notice must not change its text.
        view.showBodyMissed(plain);
        QCOMPARE(view.toPlainText(), plain->getFullTitle() + "\n" + minus);
    }

    // A late "not loaded" notice about a headline whose body the view
    // already shows (a switch, a duplicate request) leaves the reader where
    // he is: same text, same scroll position, same selection.
    void bodyViewMissedKeepsTheReader()
    {
        start();
        auto skin = std::make_shared<CNewsSkin>();
        NewsContainer store("eng", NewsContainer::PANEL);
        CNewsBodyEdit view(skin, nullptr);
        // The view is kept small and shown, and the body below has 200 lines, because scroll
        // positions mean something only when the text is longer than the window.
        view.resize(300, 120);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const NewsPtr news = store.createNews(line(2, "11:00:00", false, true, "Long"));
        std::string body;
        for (int i = 0; i < 200; ++i)
            body += "line " + std::to_string(i) + "\r\n";
        news->setBody(body);
        view.setNews(news);
        QScrollBar* bar = view.verticalScrollBar();
        // The scroll range is worked out when the text is laid out, which may take some turns of
        // the event loop.
        QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() > 0, 10000);
        const QString text = view.toPlainText();
        const int middle = bar->maximum() / 2;
        bar->setValue(middle);
        QTextCursor cursor = view.textCursor();
        cursor.setPosition(text.indexOf(QStringLiteral("line 100")));
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        view.setTextCursor(cursor);
        // setTextCursor() scrolls to bring the cursor into view, so the position is set once more.
        // Otherwise the later comparison with the middle could fail without any fault of the
        // notice.
        bar->setValue(middle);
        view.showBodyMissed(news);
        QCOMPARE(view.toPlainText(), text);
        QVERIFY(!view.bodyMissed());
        QCOMPARE(bar->value(), middle);
        QCOMPARE(view.textCursor().selectedText(), QStringLiteral("line 100"));
    }

    void menuTexts()
    {
        CFxTextEdit edit(nullptr);
        // The fifth text is a null string, the others are empty but not null. Null leaves the
        // default in place, so PASTE still reads "Paste", while COPY takes the empty text.
        edit.setPopupMenuText(QString(""), QString(""), QString(""), QString(""), QString(), QString(""), QString(""));
        QCOMPARE(edit.commandText(CFxTextEdit::PASTE), QStringLiteral("Paste"));
        QCOMPARE(edit.commandText(CFxTextEdit::COPY), QString(""));
        edit.setReadOnly(true);
        edit.setPlainText("text");
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu(QPoint()));
        QStringList visible;
        // The texts are empty here, so the actions are told apart by the command number in their
        // data. In a read-only edit two of them stay visible.
        for (QAction* action : menu->actions())
            if (action->isVisible() && !action->isSeparator())
                visible << action->data().toString();
        QCOMPARE(visible, (QStringList{"3", "6"}));
    }

    void previewWindowLayout()
    {
        start();
        auto skin = std::make_shared<CNewsSkin>();
        NewsContainer store("eng", NewsContainer::PANEL);
        const NewsPtr news = store.createNews(line(1, "10:00:00", false, true, "Body"));
        fx_news::CNewsBodyWidget window(skin, news, nullptr, QStringLiteral("News"), true);
        window.resize(300, 200);
        window.show();
        // A window system may apply the size later, so the layout is checked only after the window
        // has it.
        QTRY_COMPARE(window.size(), QSize(300, 200));
        // The lower 30 pixels belong to the controls: 200 - 30 = 170 for the text. The controls
        // stand 25 above the bottom edge, at y = 175, and the button starts 120 from the right
        // edge, at x = 180.
        QCOMPARE(window.m_lpEdit->size(), QSize(300, 170));
        QCOMPARE(window.m_lpButtonClose->pos(), QPoint(180, 175));
        QCOMPARE(window.m_lpCheckWrap->pos(), QPoint(20, 175));
        window.setChecked(true);
        QCOMPARE(window.m_lpEdit->lineWrapMode(), QTextEdit::WidgetWidth);
    }

    // ---- events ---------------------------------------------------------------------

    void soundsAndDuplicates_data()
    {
        QTest::addColumn<bool>("important");
        QTest::addColumn<bool>("history");
        QTest::addColumn<bool>("soundFile");
        QTest::addColumn<QStringList>("heard");
        // A sound needs a headline that is important and not from the history. With the sound file
        // present its path is played, without it the beep.
        QTest::newRow("important live") << true << false << true << QStringList{"Localization/Sound/news.wav"};
        QTest::newRow("important live, no file") << true << false << false << QStringList{"beep"};
        QTest::newRow("history") << true << true << true << QStringList{};
        QTest::newRow("unimportant") << false << false << true << QStringList{};
    }
    void soundsAndDuplicates()
    {
        QFETCH(bool, important);
        QFETCH(bool, history);
        QFETCH(bool, soundFile);
        start();
        if (soundFile) {
            // The path is relative to the working directory, as is the one the module looks for.
            // Four bytes are enough as content, because the replaced player just writes the path
            // down.
            QDir().mkpath("Localization/Sound");
            QFile wav("Localization/Sound/news.wav");
            QVERIFY(wav.open(QIODevice::WriteOnly));
            wav.write("RIFF");
        }
        CNewsWidget* panel = makePanel();
        const std::string text = line(1, "10:00:00", important, false, "Rates");
        // Called directly on the GUI thread, so rows, captions and sounds can be compared right
        // after it without waiting.
        panel->addNews_PE("eng", text, history);
        QTEST(sounds, "heard");
        const int rows = topList(panel)->topLevelItemCount() + mainList(panel)->topLevelItemCount();
        const int sent = captions.size();
        // The same line again: no row, no caption, no sound.
        panel->addNews_PE("eng", text, history);
        QTEST(sounds, "heard");
        QCOMPARE(topList(panel)->topLevelItemCount() + mainList(panel)->topLevelItemCount(), rows);
        QCOMPARE(captions.size(), sent);
        // Another language than the store's is ignored.
        panel->addNews_PE("rus", line(2, "11:00:00", important, false, "Other"), false);
        QCOMPARE(topList(panel)->topLevelItemCount() + mainList(panel)->topLevelItemCount(), rows);
    }

    // Against the scripted server: the history reaches the lists through the
    // events, the tooltip names the server, and opening a headline whose body
    // is missing asks for it once per open.
    void connectedPanel()
    {
        start();
        server->headlines << QByteArray(line(2, "11:00:00", true, true, "Second").c_str())
                          << QByteArray(line(1, "10:00:00", false, false, "First").c_str());
        // The scripted answer starts with the headline's number, then an empty line, then the body
        // with its line breaks written out as characters. The view shows it as two lines, "the"
        // and "body".
        server->bodies.insert("2", "0000000002\r\n\r\nthe\\r\\nbody\r\n");
        online = 1;
        mwiSetStateConnect state{1};
        CNewsWidget* panel = makePanel();
        QVERIFY(panel);
        // Checked before the state message goes out, while the label still shows its starting
        // status.
        QCOMPARE(panel->serverStateLabel()->toolTip(), QStringLiteral("Status: link error"));
        module->ReceiveMessageWrap(module.get(), MWI_SET_STATE_CONNECT, reinterpret_cast<FX_WPARAM>(&state), 0);
        QTRY_COMPARE_WITH_TIMEOUT(topList(panel)->topLevelItemCount() + mainList(panel)->topLevelItemCount(), 2, 15000);
        // The number in the request is the skin's count of headlines to display, 30 unless the
        // skin says otherwise.
        QVERIFY(server->lines.contains("HISN 30"));
        QTRY_VERIFY_WITH_TIMEOUT(panel->serverStateLabel()->toolTip().startsWith("Status: processing"), 15000);
        QCOMPARE(panel->serverStateLabel()->toolTip(),
                 QStringLiteral("Status: processing\r\n----------------------------\r\nIP : 127.0.0.1\r\nPORT=:") +
                     QString::number(server->port()));
        // History headlines never sound.
        QVERIFY(sounds.isEmpty());

        QTreeWidgetItem* second = topList(panel)->topLevelItem(0);
        QCOMPARE(rowTitle(second), QStringLiteral("Second"));
        // The headline came with its body flag set but without a body, so opening it has to send
        // "GET 2". The window appears at once and the body follows, hence the two separate waits.
        topList(panel)->onItemOpened(second, true);
        QTRY_VERIFY_WITH_TIMEOUT(panel->previewWindow(), 10000);
        QCOMPARE(panel->previewWindow()->size(), QSize(550, 420));
        QTRY_VERIFY_WITH_TIMEOUT(panel->previewWindow()->m_lpEdit->toPlainText().endsWith("the\nbody"), 15000);
        QCOMPARE(server->count("GET 2"), 1);
        // Loaded now: a second open asks nothing.
        topList(panel)->onItemOpened(second, true);
        // Lets the events of the second open run, so a repeated request would have had its chance
        // to go out before the count is compared.
        QTest::qWait(0);
        QCOMPARE(server->count("GET 2"), 1);
    }

    // Opening a headline whose body does not come ends in the view saying
    // so, whatever way the request failed; opened again once the server
    // answers, the body shows.
    void bodyNotLoadedIsTold_data()
    {
        // "fault" names the way the body fails to come, "window" whether the headline is opened in
        // the preview window or in the preview panel.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("window");
        QTest::newRow("answer for another headline, preview window") << "another" << true;
        QTest::newRow("answer for another headline, preview panel") << "another" << false;
        QTest::newRow("connection closed before the answer") << "closed" << true;
        QTest::newRow("game mode switched before the answer") << "restart" << true;
        QTest::newRow("opened offline") << "offline" << true;
    }
    void bodyNotLoadedIsTold()
    {
        QFETCH(QString, fault);
        QFETCH(bool, window);
        start();
        // Set after start(), which resets the timings, and before the panel connects. The waits
        // for the two rows with a wrong answer end by such a timeout, so short values keep the
        // test fast.
        fx_news::newsTimings().commandsTimeout = 60;
        fx_news::newsTimings().bodyTimeout = 60;
        server->headlines << QByteArray(line(2, "11:00:00", true, true, "Second").c_str());
        // The answer carries number 77 where 2 was asked for, so it must not be taken as the body.
        // For the other faults the server stays silent on "GET 2", which leaves the request open
        // until the test interrupts it.
        if (fault == "another")
            server->bodies.insert("2", "0000000077\r\n\r\nnot this one\r\n");
        else
            server->unanswered << "GET 2";
        CNewsWidget* panel = makePanel();
        QVERIFY(panel);
        mwiSetStateConnect state{1};
        if (fault == "offline") {
            // Without a connection the headline cannot come from the server, so it is put into the
            // panel by hand.
            live(panel, line(2, "11:00:00", true, true, "Second"));
        } else {
            online = 1;
            module->ReceiveMessageWrap(module.get(), MWI_SET_STATE_CONNECT, reinterpret_cast<FX_WPARAM>(&state), 0);
            // Seeing "STAR" at the server is not enough: the client must have taken the answer as
            // well, or opening the headline could meet a connection that is not ready.
            QTRY_VERIFY_WITH_TIMEOUT(server->count("STAR") == 1 && panel->client()->isStreaming(), 15000);
        }
        QTRY_COMPARE_WITH_TIMEOUT(topList(panel)->topLevelItemCount(), 1, 15000);
        QTreeWidgetItem* row = topList(panel)->topLevelItem(0);
        // Looks the view up afresh at each call. The preview window does not exist before the
        // first open, so a pointer taken once would be null.
        const auto view = [&]() -> CNewsBodyEdit* {
            if (!window)
                return panel->previewPanel();
            return panel->previewWindow() ? panel->previewWindow()->m_lpEdit : nullptr;
        };
        topList(panel)->onItemOpened(row, window);
        QTRY_VERIFY_WITH_TIMEOUT(view() && view()->news(), 10000);
        // The request has to be at the server before the connection is closed or restarted;
        // otherwise the test would cover a request that was never sent.
        if (fault == "closed" || fault == "restart")
            QTRY_COMPARE_WITH_TIMEOUT(server->count("GET 2"), 1, 10000);
        if (fault == "closed")
            server->closeAll();
        if (fault == "restart") {
            TransportConfig servers;
            std::memset(&servers, 0, sizeof(servers));
            // Every server entry is pointed at the scripted server, so the panel finds the same
            // peer again when the end of game mode makes it connect anew.
            for (TransportServer& news : servers.news) {
                std::strcpy(news.host, "127.0.0.1");
                news.port = server->port();
            }
            FXEvent event;
            std::memset(&event, 0, sizeof(event));
            event.code = GAME_MODE_OFF;
            event.payload = &servers;
            module->ReceiveMessageWrap(module.get(), CORE_RECIVE_EVENT, reinterpret_cast<FX_WPARAM>(&event), 0);
        }
        const QString notice = QString::fromLatin1(CNewsBodyEdit::BODY_MISSED_TEXT);
        QTRY_VERIFY_WITH_TIMEOUT(view()->toPlainText().endsWith(notice), 15000);
        QVERIFY(view()->toPlainText().startsWith(view()->news()->getFullTitle()));
        QVERIFY(view()->bodyMissed());

        // From here on the server answers properly. The old entry for number 2 is overwritten in
        // the map, and the silence on "GET 2" is lifted.
        server->unanswered.clear();
        server->bodies.insert("2", "0000000002\r\n\r\nthe body\r\n");
        if (fault == "offline") {
            online = 1;
            module->ReceiveMessageWrap(module.get(), MWI_SET_STATE_CONNECT, reinterpret_cast<FX_WPARAM>(&state), 0);
        }
        QTRY_VERIFY_WITH_TIMEOUT(panel->client()->isStreaming(), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(topList(panel)->topLevelItemCount(), 1, 15000);
        // The row is fetched again instead of using the pointer from above, as a new connection
        // may have emptied and refilled the list since.
        topList(panel)->onItemOpened(topList(panel)->topLevelItem(0), window);
        QTRY_VERIFY_WITH_TIMEOUT(view()->toPlainText().endsWith("the body"), 15000);
        QVERIFY(!view()->bodyMissed());
    }

    // The lists emptied (a language switch, a refresh, a restart), a body that
    // arrives late for the headline the preview panel showed stays out of it.
    void previewClearedStaysClear()
    {
        start();
        CNewsWidget* panel = makePanel();
        QVERIFY(panel);
        live(panel, line(1, "10:00:00", false, true, "Shown"));
        auto* row = dynamic_cast<CNewsListItem*>(topList(panel)->topLevelItem(0));
        QVERIFY(row);
        // Keeps the headline alive beyond the clearing of the lists, so that a body can still
        // arrive for it, as from a request that was under way.
        const NewsPtr shown = row->news();
        panel->onNewsOpened_PE(shown, false);
        QVERIFY(panel->previewPanel()->toPlainText().contains("Shown"));
        panel->reinitNewsContainer();
        QVERIFY(panel->previewPanel()->toPlainText().isEmpty());
        shown->setBody("late body");
        panel->onNewsBodyReceived_PE(shown);
        QVERIFY(panel->previewPanel()->toPlainText().isEmpty());
        // Clearing the text alone would not do: a view that still held the headline would show the
        // late body.
        QVERIFY(!panel->previewPanel()->news());
    }

    // ---- state and language ------------------------------------------------------------

    void savedLanguage_data()
    {
        // The columns hold the interface language, the three stored values, and the code, choice
        // number and default flag expected after reading.
        QTest::addColumn<QString>("interfaceName");
        QTest::addColumn<int>("language"); // "Language", -1 for none
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("isDefault");
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("defaultAfter");
        // An old number beats the stored code: 3 gives cn_simp although "rus" is stored too. With
        // the default flag the interface language decides, and Spanish leads to English news. A
        // known code is taken as it is, and an unknown one falls back to the default. The default
        // has the choice number 7.
        QTest::newRow("old number 3") << "English" << 3 << "rus" << false << QByteArray("cn_simp") << 3 << false;
        QTest::newRow("default under Spanish") << "Spanish" << -1 << "rus" << true << QByteArray("eng") << 7 << true;
        QTest::newRow("saved code") << "English" << -1 << "pt" << false << QByteArray("pt") << 5 << false;
        QTest::newRow("unknown code") << "Russian" << -1 << "xx" << false << QByteArray("rus") << 7 << true;
    }
    void savedLanguage()
    {
        QFETCH(QString, interfaceName);
        QFETCH(int, language);
        QFETCH(QString, lang);
        QFETCH(bool, isDefault);
        interfaceLanguage = interfaceName;
        start();
        CNewsWidget* panel = makePanel();
        QVERIFY(panel);
        CCore xmlCore;
        xmlCore.SetPaths(env->Path() + "/root", env->Home());
        const QString path = env->Path() + "/workspace.xml";
        coreXmlFile file;
        std::memset(&file, 0, sizeof(file));
        std::memcpy(file.path, path.utf16(), size_t(path.size()) * 2);
        SendMessageCallback(&xmlCore, CORE_OPEN_XML, reinterpret_cast<FX_WPARAM>(&file), 1);
        void* const document = file.document;
        QVERIFY(document);
        {
            CXMLWorkData node(&xmlCore, document, "News", &SendMessageCallback);
            // Leaving the value out altogether is the case of a workspace that has no number;
            // writing -1 would be something else.
            if (language != -1)
                node.writeInteger("Language", language);
            node.writeString("Lang", lang.toLatin1().constData());
            node.writeBool("IsDefault", isDefault);
            node.writeInteger("Position", 0);
            node.writeBool("Sound", false);
            node.writeParameters();
            panel->deSerialize(node);
            QTEST(QByteArray(panel->store()->languageCode()), "code");
            QTEST(panel->languageNumber(), "number");
            QTEST(panel->isDefaultLanguage(), "defaultAfter");
            QVERIFY(!panel->sound());
            QCOMPARE(panel->previewPosition(), 0);

            CXMLWorkData saved(&xmlCore, document, "Saved", &SendMessageCallback);
            panel->serialize(saved);
            QString savedLang;
            saved.readString("Lang", QString(), savedLang);
            QTEST(savedLang.toLatin1(), "code");
            // The fallback value comes back, so saving wrote no number, just the code. A number
            // written here would win over the code at the next reading.
            QCOMPARE(saved.readInteger("Language", -1), -1);
            QCOMPARE(saved.readBool("Sound", true), false);
        }
        SendMessageCallback(&xmlCore, CORE_CLOSE_XML, reinterpret_cast<FX_WPARAM>(document), 0);
    }

    void typesAndGameMode()
    {
        // With a Russian interface the default language is Russian, which makes the default,
        // "rus", differ from the later choice, "eng".
        interfaceLanguage = QStringLiteral("Russian");
        start();
        CNewsWidget* panel = makePanel();
        QVERIFY(panel->isDefaultLanguage());
        QCOMPARE(QByteArray(panel->store()->languageCode()), QByteArray("rus"));
        panel->addNews_PE("rus", line(1, "10:00:00", false, false, "Kept?"), false);
        panel->skin()->setNewsToDisplayCount(30);

        // No item selected: the number stays, the default flag clears, the sound follows.
        std::vector<niNewsTypeItem> items(8);
        std::memset(items.data(), 0, items.size() * sizeof(niNewsTypeItem));
        niNewsPropertyQuarne record;
        std::memset(&record, 0, sizeof(record));
        record.items = items.data();
        record.sound = 0;
        const int before = panel->languageNumber();
        panel->setTypesNews(record);
        QCOMPARE(panel->languageNumber(), before);
        QVERIFY(!panel->isDefaultLanguage());
        QVERIFY(!panel->sound());
        // Same code as the store's: nothing is cleared.
        QCOMPARE(topList(panel)->topLevelItemCount(), 1);

        // Now the code differs from the store's. The store takes the new one, the lists are
        // emptied, and the client's owner must report it too, since the worker asks there for the
        // language.
        items[1].selected = 1;
        record.sound = 1;
        panel->setTypesNews(record);
        QCOMPARE(QByteArray(panel->store()->languageCode()), QByteArray("eng"));
        QCOMPARE(topList(panel)->topLevelItemCount(), 0);
        QCOMPARE(panel->client()->owner().getLanguage(), std::string("eng"));

        // Game mode follows the interface language and gives the choice back.
        panel->BackupLang();
        panel->SetDefLang();
        QCOMPARE(QByteArray(panel->store()->languageCode()), QByteArray("rus"));
        QCOMPARE(panel->languageNumber(), 7);
        panel->RestoreLang();
        QCOMPARE(QByteArray(panel->store()->languageCode()), QByteArray("eng"));
        QCOMPARE(panel->languageNumber(), 1);
        QVERIFY(!panel->isDefaultLanguage());
    }

    // A language switch through the news interface keeps the results already
    // queued for other panels; the switching panel's old-language lines go.
    void languageSwitchKeepsQueuedResults()
    {
        start();
        CNewsWidget* first = makePanel();
        CNewsWidget* second = makePanel();
        QVERIFY(first && second && first != second);
        // Goes in through the client's owner, as the worker does, so both lines wait as posted
        // events. Nothing reaches the lists before sendPostedEvents() below.
        second->client()->owner().addNews("eng", line(1, "10:00:00", false, false, "For the second panel"));
        first->client()->owner().addNews("eng", line(2, "11:00:00", false, false, "Old language"));
        std::vector<niNewsTypeItem> items(8);
        std::memset(items.data(), 0, items.size() * sizeof(niNewsTypeItem));
        // Switches the first panel to Russian while its English line is still queued. When that
        // line is delivered its language no longer fits and it is dropped; the second panel's line
        // must come through untouched.
        items[0].selected = 1;
        niNewsPropertyQuarne record;
        std::memset(&record, 0, sizeof(record));
        record.items = items.data();
        QCOMPARE(module->ReceiveMessageWrap(module.get(), NI_SET_TYPES_NEWS, reinterpret_cast<FX_WPARAM>(&record), 0), 0);
        QCOMPARE(QByteArray(first->store()->languageCode()), QByteArray("rus"));
        QCoreApplication::sendPostedEvents();
        QCOMPARE(rowTitle(topList(second)->topLevelItem(0)), QStringLiteral("For the second panel"));
        QCOMPARE(topList(first)->topLevelItemCount() + mainList(first)->topLevelItemCount(), 0);
    }

    // ---- settings page ----------------------------------------------------------------------

    // The type line names the news the server gives this login: real news
    // for a real account of the dealing module, demo news otherwise.
    void settingsPageTypeLine_data()
    {
        // Kinds 0 and 3 count as real accounts and kind 1 as a demo. Without the dealing module,
        // or with nobody logged in, the page says demo news too.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("line");
        QTest::newRow("no dealing module") << -2 << QStringLiteral("Type     Demo news");
        QTest::newRow("nobody logged in") << -1 << QStringLiteral("Type     Demo news");
        QTest::newRow("type-3 account") << 3 << QStringLiteral("Type     Real news");
        QTest::newRow("type-0 account") << 0 << QStringLiteral("Type     Real news");
        QTest::newRow("type-1 account") << 1 << QStringLiteral("Type     Demo news");
    }

    void settingsPageTypeLine()
    {
        QFETCH(int, kind);
        // Within this test the name hides the helper line() of the same name, so no headline can
        // be made here.
        QFETCH(QString, line);
        accountKind = kind;
        start();
        CNewsWidget* panel = makePanel();
        QVERIFY(panel);
        panel->ShowPropertyPage();
        QVERIFY(panel->typeLabel());
        QCOMPARE(panel->typeLabel()->text(), line);
    }

    void settingsPage()
    {
        start();
        CNewsWidget* panel = makePanel();
        QVERIFY(panel);
        QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t*>(panel->page().name)),
                 QStringLiteral("News streaming"));
        QCOMPARE(panel->page().groupCount, 2);
        QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t*>(panel->page().groups[0].name)),
                 QStringLiteral("Window"));
        QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t*>(panel->page().groups[1].name)),
                 QStringLiteral("General"));
        // Collects the types of both groups in one list: five items in the first group, then
        // widget, list and widget in the second. The index pairs used below and in
        // fontSizeKeptByApply() depend on this order.
        QList<uint32_t> kinds;
        for (int g = 0; g < 2; ++g)
            for (int i = 0; i < panel->page().groups[g].properties.count; ++i)
                kinds << panel->page().groups[g].properties.items[i]->type;
        QCOMPARE(kinds, (QList<uint32_t>{PROPERTY_COLOR, PROPERTY_COLOR, PROPERTY_FONT, PROPERTY_COLOR, PROPERTY_COLOR,
                                         PROPERTY_WIDGET, PROPERTY_LIST, PROPERTY_WIDGET}));

        panel->ShowPropertyPage();
        QVERIFY(panel->isPageShown());
        QVERIFY(panel->typeLabel());
        QCOMPARE(panel->typeLabel()->text(), QStringLiteral("Type     Demo news"));
        QVERIFY(panel->soundBox()->isChecked());
        QVERIFY(panel->importantBox()->isEnabled());
        // The box for important news is usable only while sound is on, and it must follow the
        // sound box in both directions.
        panel->soundBox()->setChecked(false);
        QVERIFY(!panel->importantBox()->isEnabled());
        panel->soundBox()->setChecked(true);
        QVERIFY(panel->importantBox()->isEnabled());
        // Shown again while the service keeps its hosts: one label, not two.
        panel->ShowPropertyPage();
        QCOMPARE(itemHosts.value(qMakePair(1, 0))->findChildren<QLabel*>().size(), 1);
        QCOMPARE(itemHosts.value(qMakePair(1, 2))->findChildren<QCheckBox*>().size(), 2);

        // Applying with the same provider keeps the headlines.
        live(panel, line(1, "10:00:00", false, false, "Kept"));
        // Works on a copy of the page, so edits made to it reach the panel only when the change
        // message is applied. The check boxes are different: they are live widgets, and applying
        // reads their state directly.
        CPropertyHead edited(panel->page());
        PROPERTY_CHANGE change{&edited.page(), panel, 1, 0};
        panel->soundBox()->setChecked(false);
        module->ReceiveMessageWrap(module.get(), PROPERTY_CHANGE_DATA, reinterpret_cast<FX_WPARAM>(&change), 0);
        QCOMPARE(notices, (QStringList{"ApplyPropertyPage", "ChangeParameters"}));
        QCOMPARE(topList(panel)->topLevelItemCount(), 1);
        QVERIFY(!panel->sound());
        QVERIFY(!panel->isDefaultLanguage());

        // Another provider: the store takes its language, the lists empty.
        edited.SetProperty(1, 1, 3);
        edited.SetProperty(0, 3, QColor(10, 20, 30));
        module->ReceiveMessageWrap(module.get(), PROPERTY_CHANGE_DATA, reinterpret_cast<FX_WPARAM>(&change), 0);
        QCOMPARE(QByteArray(panel->store()->languageCode()), QByteArray("cn_simp"));
        QCOMPARE(panel->languageNumber(), 3);
        QCOMPARE(topList(panel)->topLevelItemCount(), 0);
        QCOMPARE(panel->skin()->titleColor(), QColor(10, 20, 30));

        // A page of another owner changes nothing but the first notice.
        notices.clear();
        CPropertyHead foreign;
        // Another page number is what marks the page as foreign. The first notice still goes out,
        // but the panel must neither take the values nor send the second one.
        foreign.page().pageId = panel->page().pageId + 1;
        PROPERTY_CHANGE other{&foreign.page(), panel, 1, 0};
        panel->ApplyPropertyPage(other);
        QCOMPARE(notices, QStringList{"ApplyPropertyPage"});
        QCOMPARE(QByteArray(panel->store()->languageCode()), QByteArray("cn_simp"));
    }

    // ---- offline and online --------------------------------------------------------------

    // Offline, nothing connects the news, whatever happens meanwhile; going
    // online brings them back, also after a proxy or language change (3115)
    // stopped the whole worker while offline.
    void offlineHeldAndOnlineBack_data()
    {
        // Each row lists the steps to carry out while offline. The last one mixes them all and
        // repeats the change of global parameters, so that it also meets a worker that is already
        // stopped.
        QTest::addColumn<QStringList>("whileOffline");
        QTest::newRow("proxy or language change") << QStringList{"3115"};
        QTest::newRow("game mode off") << QStringList{"gameOff"};
        QTest::newRow("competition mode on and off") << QStringList{"competitionOn", "competitionOff"};
        QTest::newRow("account change") << QStringList{"account"};
        QTest::newRow("dealing state change") << QStringList{"dealingState"};
        QTest::newRow("all of them") << QStringList{"account", "3115", "gameOff", "competitionOn",
                                                    "competitionOff", "dealingState", "3115"};
    }
    void offlineHeldAndOnlineBack()
    {
        QFETCH(QStringList, whileOffline);
        start();
        online = 1;
        CNewsWidget* panel = makePanel();
        QVERIFY(panel);
        mwiSetStateConnect state{1};
        module->ReceiveMessageWrap(module.get(), MWI_SET_STATE_CONNECT, reinterpret_cast<FX_WPARAM>(&state), 0);
        QTRY_VERIFY_WITH_TIMEOUT(panel->isOnLine() && server->count("STAR") >= 1, 15000);

        // The field and the message are changed together, field first: the module may ask for the
        // state while it handles the message.
        online = 0;
        state.online = 0;
        module->ReceiveMessageWrap(module.get(), MWI_SET_STATE_CONNECT, reinterpret_cast<FX_WPARAM>(&state), 0);
        // Waiting until every connection is also closed at the server makes the number taken below
        // a firm starting point.
        QTRY_VERIFY_WITH_TIMEOUT(!panel->isOnLine() && server->closed == server->connections, 15000);
        // The working status shown at the end is the new connection's.
        QTRY_VERIFY_WITH_TIMEOUT(!panel->serverStateLabel()->toolTip().startsWith("Status: processing"), 15000);
        const int connections = server->connections;

        TransportConfig servers;
        std::memset(&servers, 0, sizeof(servers));
        // Gives the mode change a usable server. If the panel did connect while offline, it would
        // reach the scripted server and be counted, instead of failing unseen.
        for (TransportServer& news : servers.news) {
            std::strcpy(news.host, "127.0.0.1");
            news.port = server->port();
        }
        fxdDealAccount account;
        std::memset(&account, 0, sizeof(account));
        fxdChangeStateIdsObject dealing;
        std::memset(&dealing, 0, sizeof(dealing));
        dealing.reserved1 = 1;
        for (const QString& step : whileOffline) {
            FXEvent event;
            std::memset(&event, 0, sizeof(event));
            if (step == "3115") {
                int record = 0;
                module->ReceiveMessageWrap(module.get(), CORE_CHANGE_GLOBAL_PARAMETERS,
                                           reinterpret_cast<FX_WPARAM>(&record), 0);
                continue;
            }
            if (step == "gameOff") {
                event.code = GAME_MODE_OFF;
                event.payload = &servers;
            } else if (step == "competitionOn") {
                event.code = COMPETITION_MODE_ON;
            } else if (step == "competitionOff") {
                event.code = COMPETITION_MODE_OFF;
            } else if (step == "account") {
                event.code = FXD_ADD_ACCOUNT;
                event.payload = &account;
            } else {
                event.code = FXD_CHANGE_STATE_IDS_OBJECT;
                event.payload = &dealing;
            }
            module->ReceiveMessageWrap(module.get(), CORE_RECIVE_EVENT, reinterpret_cast<FX_WPARAM>(&event), 0);
            // What the step queued on a working worker has run once a job
            // queued after it has.
            fx_common::WorkingThread* worker = module->workingThread();
            // A stopped worker would not run the marker, and waiting for it would end in a
            // timeout. It also has nothing to carry out then, so the state can be checked at once.
            if (worker->isWorking()) {
                auto passed = std::make_shared<std::atomic<bool>>(false);
                worker->addJob(new MarkerJob(passed));
                QTRY_VERIFY_WITH_TIMEOUT(passed->load(), 10000);
            }
            QVERIFY2(!panel->isOnLine(), qPrintable(step));
        }
        // Checked against the count from before the steps, which also catches a connection that
        // was made and dropped again between two checks.
        QCOMPARE(server->connections, connections);

        online = 1;
        state.online = 1;
        module->ReceiveMessageWrap(module.get(), MWI_SET_STATE_CONNECT, reinterpret_cast<FX_WPARAM>(&state), 0);
        QTRY_VERIFY_WITH_TIMEOUT(panel->isOnLine() && server->connections > connections, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(panel->serverStateLabel()->toolTip().startsWith("Status: processing"), 15000);
    }

    // Every connection the panel makes, the first server's and the second's,
    // shows as working, with the server it is on.
    void statusAcrossReconnections()
    {
        start();
        online = 1;
        CNewsWidget* panel = makePanel();
        QVERIFY(panel);
        mwiSetStateConnect state{1};
        const QString expected = QStringLiteral("Status: processing\r\n----------------------------\r\nIP : 127.0.0.1\r\nPORT=:") +
                                 QString::number(server->port());
        // Round 0 expects one connection and round 3 expects four. The counts must match exactly,
        // so a second connection made within a round fails the test as well.
        for (int round = 0; round < 4; ++round) {
            online = 1;
            state.online = 1;
            module->ReceiveMessageWrap(module.get(), MWI_SET_STATE_CONNECT, reinterpret_cast<FX_WPARAM>(&state), 0);
            QTRY_VERIFY_WITH_TIMEOUT(panel->isOnLine() && server->connections == round + 1 &&
                                         server->count("STAR") == round + 1,
                                     15000);
            QTRY_COMPARE_WITH_TIMEOUT(panel->serverStateLabel()->toolTip(), expected, 15000);
            online = 0;
            state.online = 0;
            module->ReceiveMessageWrap(module.get(), MWI_SET_STATE_CONNECT, reinterpret_cast<FX_WPARAM>(&state), 0);
            QTRY_VERIFY_WITH_TIMEOUT(!panel->isOnLine() && server->closed == server->connections, 15000);
            // The old status must be gone before the next round starts, otherwise the next wait
            // could be satisfied by the text of the connection just closed.
            QTRY_VERIFY_WITH_TIMEOUT(!panel->serverStateLabel()->toolTip().startsWith("Status: processing"), 15000);
        }
    }

    // Competition mode keeps the news off: a proxy or interface-language
    // change, a news language switch, and going offline and online again do
    // not bring them back; the end of the mode does.
    void competitionKeepsNewsOff_data()
    {
        // "offline" and "online" send the state message, "newsLanguage" switches the news
        // language, and "3115" reports changed global parameters.
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("proxy or language change") << QStringList{"3115"};
        QTest::newRow("news language, then proxy or language change") << QStringList{"newsLanguage", "3115"};
        QTest::newRow("offline and online, then a change") << QStringList{"offline", "online", "3115", "3115"};
    }
    void competitionKeepsNewsOff()
    {
        QFETCH(QStringList, steps);
        start();
        online = 1;
        CNewsWidget* panel = makePanel();
        QVERIFY(panel);
        mwiSetStateConnect state{1};
        module->ReceiveMessageWrap(module.get(), MWI_SET_STATE_CONNECT, reinterpret_cast<FX_WPARAM>(&state), 0);
        QTRY_VERIFY_WITH_TIMEOUT(panel->isOnLine() && server->count("STAR") >= 1, 15000);

        FXEvent event;
        std::memset(&event, 0, sizeof(event));
        event.code = COMPETITION_MODE_ON;
        module->ReceiveMessageWrap(module.get(), CORE_RECIVE_EVENT, reinterpret_cast<FX_WPARAM>(&event), 0);
        // Competition mode closes the running connection. The count is taken after that, so that
        // any later one shows up as a difference.
        QTRY_VERIFY_WITH_TIMEOUT(!panel->isOnLine() && server->closed == server->connections, 15000);
        const int connections = server->connections;

        std::vector<niNewsTypeItem> items(8);
        std::memset(items.data(), 0, items.size() * sizeof(niNewsTypeItem));
        items[0].selected = 1;
        niNewsPropertyQuarne languages;
        std::memset(&languages, 0, sizeof(languages));
        languages.items = items.data();
        for (const QString& step : steps) {
            if (step == "3115") {
                int record = 0;
                QCOMPARE(module->ReceiveMessageWrap(module.get(), CORE_CHANGE_GLOBAL_PARAMETERS,
                                                    reinterpret_cast<FX_WPARAM>(&record), 0),
                         0);
            } else if (step == "newsLanguage") {
                module->ReceiveMessageWrap(module.get(), NI_SET_TYPES_NEWS, reinterpret_cast<FX_WPARAM>(&languages), 0);
            } else {
                online = step == "online" ? 1 : 0;
                state.online = online;
                module->ReceiveMessageWrap(module.get(), MWI_SET_STATE_CONNECT, reinterpret_cast<FX_WPARAM>(&state), 0);
            }
            // Checked straight after the message, without waiting: during competition mode the
            // worker must not even be started, let alone connect.
            QVERIFY2(!module->workingThread()->isWorking(), qPrintable(step));
            QVERIFY2(!panel->isOnLine(), qPrintable(step));
        }
        QCOMPARE(server->connections, connections);

        // The end of the mode brings the news back only for a terminal that is online, so the
        // state is set before the event is sent.
        online = 1;
        event.code = COMPETITION_MODE_OFF;
        module->ReceiveMessageWrap(module.get(), CORE_RECIVE_EVENT, reinterpret_cast<FX_WPARAM>(&event), 0);
        QTRY_VERIFY_WITH_TIMEOUT(panel->isOnLine() && server->connections > connections, 15000);
    }

    // The page shows the headline font at the size the interface's font table
    // gives it; applying the page, untouched, keeps the stored size.
    void fontSizeKeptByApply_data()
    {
        // "shownOver" is how much larger the font is shown than it is stored: nothing for English,
        // 2 for simplified Chinese.
        QTest::addColumn<QString>("interface");
        QTest::addColumn<int>("shownOver");
        QTest::newRow("English") << QStringLiteral("English") << 0;
        QTest::newRow("Chinese (Simplified)") << QStringLiteral("Chinese (Simplified)") << 2;
    }
    void fontSizeKeptByApply()
    {
        QFETCH(QString, interface);
        QFETCH(int, shownOver);
        interfaceLanguage = interface;
        start();
        CNewsWidget* panel = makePanel();
        QVERIFY(panel);
        // logicalPointSize() is the stored size, font().pointSize() the one shown. The page works
        // with the shown size, so applying it has to take the difference off again.
        const int stored = panel->skin()->titleFont().logicalPointSize();
        QVERIFY(stored > 0);
        // Several rounds, because an error would add up: if the shown size were stored, a Chinese
        // interface would go from 12 to 14 to 16.
        for (int round = 0; round < 3; ++round) {
            // Refilled from the skin, as at every workspace load and skin change.
            panel->loadSkinProperties();
            CPropertyHead edited(panel->page());
            PROPERTY_CHANGE change{&edited.page(), panel, 1, 0};
            module->ReceiveMessageWrap(module.get(), PROPERTY_CHANGE_DATA, reinterpret_cast<FX_WPARAM>(&change), 0);
            QCOMPARE(panel->skin()->titleFont().logicalPointSize(), stored);
            QCOMPARE(panel->skin()->titleFont().font().pointSize(), stored + shownOver);
        }
        // A size chosen on the page is the size shown.
        CPropertyHead edited(panel->page());
        QFont bigger = panel->skin()->titleFont().font();
        // With a stored size of 12 under Chinese, the page shows 14 and the test chooses 17. The
        // panel must then show 17 and store 15.
        bigger.setPointSize(stored + shownOver + 3);
        edited.SetProperty(0, 2, bigger);
        PROPERTY_CHANGE change{&edited.page(), panel, 1, 0};
        module->ReceiveMessageWrap(module.get(), PROPERTY_CHANGE_DATA, reinterpret_cast<FX_WPARAM>(&change), 0);
        QCOMPARE(panel->skin()->titleFont().font().pointSize(), stored + shownOver + 3);
        QCOMPARE(panel->skin()->titleFont().logicalPointSize(), stored + 3);
    }

    // A server that streams faster than the GUI thread carries the lines out
    // fills the queue only up to the bound; the connection waits there, and
    // nothing is lost: state notices pass, the lines follow once the GUI
    // thread catches up.
    void queueTowardTheGuiBounded()
    {
        start();
        online = 1;
        int next = 1;
        // Three times the bound, so that two thirds of the lines have to wait when the queue is
        // full and a queue without a bound would be seen to grow past it.
        const int burst = 3 * CNewsWidget::MAX_LINES_IN_FLIGHT;
        server->custom = [&next, burst](const QByteArray& asked) -> QByteArray {
            if (asked != "STAR")
                return QByteArray();
            QByteArray lines = "OK\r\n";
            // All lines carry the same time. As a headline of equal time takes the top row, the
            // last one sent ends up on top, which the check at the end uses.
            for (int i = 0; i < burst; ++i, ++next)
                lines += QByteArray(line(next, "12:00:00", false, false,
                                         QByteArray("Live " + QByteArray::number(next)).constData()).c_str()) + "\r\n";
            return lines;
        };
        CNewsWidget* panel = makePanel();
        QVERIFY(panel);
        mwiSetStateConnect state{1};
        module->ReceiveMessageWrap(module.get(), MWI_SET_STATE_CONNECT, reinterpret_cast<FX_WPARAM>(&state), 0);
        QTRY_VERIFY_WITH_TIMEOUT(server->count("STAR") == 1, 15000);
        // From here the GUI thread carries nothing out: the worker alone runs.
        QDeadlineTimer bound(20000);
        while (panel->linesInFlight() < CNewsWidget::MAX_LINES_IN_FLIGHT && !bound.hasExpired())
            QThread::yieldCurrentThread();
        QCOMPARE(panel->linesInFlight(), CNewsWidget::MAX_LINES_IN_FLIGHT);
        // Passes of the worker with the rest of the burst waiting on the socket.
        fx_common::WorkingThread* worker = module->workingThread();
        // Each marker that runs proves that the worker is not stuck on the full queue. After five
        // of them the number in flight must still be exactly the bound.
        for (int pass = 0; pass < 5; ++pass) {
            auto passed = std::make_shared<std::atomic<bool>>(false);
            worker->addJob(new MarkerJob(passed));
            while (!passed->load() && !bound.hasExpired())
                QThread::yieldCurrentThread();
            QVERIFY(passed->load());
        }
        QCOMPARE(panel->linesInFlight(), CNewsWidget::MAX_LINES_IN_FLIGHT);
        // The GUI thread catches up: every line arrives, the newest on top,
        // on the same connection; the connection state reached the panel.
        QTRY_COMPARE_WITH_TIMEOUT(rowTitle(topList(panel)->topLevelItem(0)),
                                  QStringLiteral("Live %1").arg(burst), 30000);
        // The counter must return to 0 as well; a line that was carried out but not counted down
        // would narrow the queue for good.
        QTRY_COMPARE_WITH_TIMEOUT(panel->linesInFlight(), 0, 10000);
        // Still the first connection: the client has waited with the lines unread and has not
        // dropped the link and started over.
        QCOMPARE(server->connections, 1);
        QVERIFY(panel->serverStateLabel()->toolTip().startsWith("Status: processing"));
    }

    // ---- the panel going away while its connection reports -------------------------------

    void destroyedWhileStreaming()
    {
        start();
        // Number 100 at 09:40 comes first and number 71 at 09:11 last, so the history is sent
        // newest first and is older than all the live lines at 12:00.
        for (int i = 0; i < 30; ++i)
            server->headlines << QByteArray(
                line(100 - i, minuteTime(100 - i).toLatin1().constData(), true, false, "Streamed").c_str());
        online = 1;
        mwiSetStateConnect state{1};
        module->ReceiveMessageWrap(module.get(), MWI_SET_STATE_CONNECT, reinterpret_cast<FX_WPARAM>(&state), 0);
        // Runs on through all rounds, so each burst has new numbers and its headlines are not
        // taken for known ones.
        int next = 1000;
        // Each STAR is answered with a long burst: the worker reads lines and
        // calls the panel all along, also while the panel goes away.
        server->custom = [&next](const QByteArray& asked) -> QByteArray {
            if (asked != "STAR")
                return QByteArray();
            QByteArray burst = "OK\r\n";
            for (int i = 0; i < 3000; ++i, ++next)
                burst += QByteArray(line(next, "12:00:00", false, false, QByteArray("Live " + QByteArray::number(next)).constData()).c_str()) + "\r\n";
            return burst;
        };
        for (int round = 0; round < 8; ++round) {
            // Taken before the panel is made, so the wait below needs a "STAR" sent for this panel
            // and not for one of the earlier rounds.
            const int stars = server->count("STAR");
            CNewsWidget* panel = makePanel();
            QVERIFY(panel);
            // Streaming: the worker calls the panel for every line it reads.
            QTRY_VERIFY_WITH_TIMEOUT(server->count("STAR") > stars, 15000);
            // Once the first live line is shown, the worker is in the middle of the burst. The
            // panel is deleted at that moment, without stopping the worker first.
            QTRY_VERIFY_WITH_TIMEOUT(rowTitle(topList(panel)->topLevelItem(0)).startsWith("Live"), 15000);
            // The frame removes its component as the main window does.
            module->ReceiveMessageWrap(module.get(), FX_WINDOWCOMPONENT_DELETE, reinterpret_cast<FX_WPARAM>(panel), 0);
        }
        QVERIFY(server->connections >= 1);
        QVERIFY(module->panels().empty());
    }

    // A worker pass that still holds the client when the panel goes reaches
    // no panel through it: the owner answers with neutral values.
    void clientOutlivesPanel()
    {
        start();
        CNewsWidget* panel = makePanel();
        QVERIFY(panel);
        // The count is moved away from the usual 30, and the store is rebuilt with it, so that the
        // 40 read below must come from this panel.
        panel->skin()->setNewsToDisplayCount(40);
        panel->reinitNewsContainer();
        // A copy of the shared pointer plays the part of the worker pass: it keeps the client
        // alive after the panel is gone.
        const std::shared_ptr<fx_news::NewsClient> client = panel->client();
        QCOMPARE(client->owner().getNewsCount(), 40u);
        QCOMPARE(client->owner().getLanguage(), std::string("eng"));
        module->ReceiveMessageWrap(module.get(), FX_WINDOWCOMPONENT_DELETE, reinterpret_cast<FX_WPARAM>(panel), 0);
        QVERIFY(module->panels().empty());
        // With no panel behind it, the owner answers with a count of 0 and the charset win-1251.
        QCOMPARE(client->owner().getNewsCount(), 0u);
        QCOMPARE(client->owner().getCharset(), std::string("win-1251"));
        // An important live headline would sound if it reached a panel. The posted events are
        // delivered before the check, so a late one would be noticed too.
        client->owner().addNews("eng", line(1, "10:00:00", true, false, "After"));
        client->owner().onConnected();
        QCoreApplication::sendPostedEvents();
        QVERIFY(sounds.isEmpty());
    }

    // ---- what the trader sees --------------------------------------------------------------

    void grab()
    {
        start();
        CNewsWidget* panel = makePanel(QSize(420, 320));
        host->show();
        // Every third headline is important and every second one has a body, so the picture holds
        // all four combinations. The row checks below use this rule: 9 and 12 are important, 10
        // and 11 are not.
        for (int i = 1; i <= 12; ++i)
            live(panel, line(i, minuteTime(i).toLatin1().constData(), i % 3 == 0, i % 2 == 0,
                             "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"));
        panel->resize(420, 320);
        QTRY_VERIFY(panel->isVisible());
        const QImage picture = host->grab().toImage();
        picture.save(outputFolder + "/newspanel.png");
        QCOMPARE(topList(panel)->topLevelItemCount(), 1);
        QVERIFY(topList(panel)->height() < mainList(panel)->height());
        QVERIFY(mainList(panel)->y() >= topList(panel)->height());

        // Rows of important headlines are written in the important colour,
        // the others in the title colour.
        auto rowHas = [&](CNewsListView* list, int index, const QColor& colour) {
            // The row's rectangle is given in the list's viewport, the picture in the host's
            // coordinates, so it is mapped first. The search starts 40 pixels in, past the
            // headline's picture, and stops at the picture's edge. It asks for the exact colour,
            // so softened letter edges do not count.
            const QRect rect = list->visualItemRect(list->topLevelItem(index));
            const QPoint origin = list->viewport()->mapTo(host.get(), rect.topLeft());
            for (int y = origin.y(); y < origin.y() + rect.height(); ++y)
                for (int x = origin.x() + 40; x < origin.x() + rect.width() && x < picture.width(); ++x)
                    if (QColor(picture.pixel(x, y)) == colour)
                        return true;
            return false;
        };
        // Main list row 0 is headline 11 (not important), row 1 headline 10
        // (not important), row 2 headline 9 (important).
        QVERIFY(rowHas(mainList(panel), 2, QColor(0, 0, 255)));
        QVERIFY(!rowHas(mainList(panel), 1, QColor(0, 0, 255)));
        QVERIFY(rowHas(mainList(panel), 1, QColor(0, 0, 0)));
        // The top row, headline 12, is important.
        QVERIFY(rowHas(topList(panel), 0, QColor(0, 0, 255)));
        // Read and unread pictures differ.
        auto* row = dynamic_cast<CNewsListItem*>(mainList(panel)->topLevelItem(0));
        // The image is taken before markRead(), which changes the row's icon in place.
        const QImage unread = row->icon(0).pixmap(14, 14).toImage();
        row->markRead();
        QVERIFY(row->icon(0).pixmap(14, 14).toImage() != unread);

        const QImage tools = toolHost->grab().toImage();
        tools.save(outputFolder + "/newspanel_toolbar.png");
        // The tool bar host is never shown, so isVisible() would be false for everything in it.
        // isVisibleTo() asks whether the button would be visible if the host were.
        QVERIFY(panel->propertiesButton()->isVisibleTo(toolHost.get()));
        QVERIFY(!panel->serverStateLabel()->pixmap(Qt::ReturnByValue).isNull());
    }
};

// Makes the application object and runs the slots in the order they are declared. The include
// after it is needed because a class with Q_OBJECT is defined in a source file, so its generated
// code has to be compiled in here.
QTEST_MAIN(TestNewsPanel)
#include "tst_newspanel.moc"
