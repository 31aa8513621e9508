// The chart module object against a scripted core: its description, the
// interface and texts it registers, its start, the window component's life,
// the messages for windows it does not own, events, advice and the tick.
#include "modkit/records/chartrecords.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/linestudyrecords.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/records/propertyrecords.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/testing/fakecore.h"
#include "modkit/testing/scripteddialogs.h"
#include "modkit/testing/testenvironment.h"
#include "modules/chart/kit/charttimings.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/module/graphtexts.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/tests/common/syntheticarray.h"
#include "modules/chart/window/linestudy.h"
#include "modules/chart/skin/skin.h"
#include "modules/chart/window/graphwidget.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QToolButton>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {
// The module of the running test, for code that reaches it through GetModule() and not through the
// test class. init() sets it once the constructor has returned, so a call made during construction
// sees null. cleanup() clears it after the module is destroyed, so a call made during destruction
// still finds it.
CVGraphModule* g_module = nullptr;
}

// Answers the module as its CModule base, null when no test has one set.
CModule* GetModule()
{
    return g_module;
}

// Qt Test calls init() before and cleanup() after each test function and each data row, so no
// state carries over in the core, the module or the host widget. A test scripts the core's replies
// with core->Answer(), drives the module through send(), and then reads the core's log of sent
// messages, the module's getters and the call record that a window keeps. Most messages need
// CORE_CREATE_INTERFACE first only where the module's own handle matters; several tests leave it
// out.
class TestChartModule : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::TestEnvironment> env;
    std::unique_ptr<fxtest::CFakeCore> core;
    std::unique_ptr<CVGraphModule> module;
    std::unique_ptr<QWidget> host;
    int ownHandle = 0; // its address is the interface handle the fake core gives

    // Hands the module a message with both parameters turned from pointers into integers, as the
    // core's records travel. Left out, a parameter arrives as null, which many tests use to check
    // that a missing record is refused. In the answers checked here 0 means handled and 1 refused.
    int send(int message, const void* wparam = nullptr, const void* lparam = nullptr)
    {
        return module->ReceiveMessageWrap(nullptr, message, reinterpret_cast<FX_WPARAM>(wparam),
                                          reinterpret_cast<FX_LPARAM>(lparam));
    }
    // Asks the module for a window as a child of parent. The record is zeroed first, so when the
    // module refuses and writes no component the caller gets null. The answer of the message goes
    // to result only if the caller wants it.
    CVGraphWidget* create(QWidget* parent, int flag = 0, int* result = nullptr)
    {
        CREATEWINDOWCOMPONENT record;
        std::memset(&record, 0, sizeof(record));
        record.parentWindow = reinterpret_cast<intptr_t>(parent);
        record.flag = flag;
        const int answer = send(FX_WINDOWCOMPONENT_CREATE, &record);
        if (result)
            *result = answer;
        return static_cast<CVGraphWidget*>(record.component);
    }

private slots:
    // Builds the core before the module and attaches the module last, when the handler for its
    // registration is in place. cleanup() takes things down so that the module goes before the
    // core it talks to and the environment goes last.
    void init()
    {
        env = std::make_unique<fxtest::TestEnvironment>();
        core = std::make_unique<fxtest::CFakeCore>();
        // Any interface the module registers gets the address of ownHandle. The tests compare that
        // address with OwnInterface(), with the handle in subscriptions and with the receiver of
        // events.
        core->Answer(CORE_REGISTER_INTERFACE, [this](void*, FX_WPARAM w, FX_LPARAM) {
            reinterpret_cast<coreNameInterface*>(w)->pointer = &ownHandle;
            return 0;
        });
        module = std::make_unique<CVGraphModule>();
        g_module = module.get();
        host = std::make_unique<QWidget>();
        host->resize(300, 200);
        core->Attach(*module);
    }
    // The stop comes first, while host, core and environment still exist, because it is the stop
    // that deletes the remaining windows. If host went first, Qt would delete them as its
    // children, outside the module's own teardown.
    void cleanup()
    {
        if (module)
            send(CORE_STOP_MODULE);
        module.reset();
        g_module = nullptr;
        host.reset();
        core.reset();
        env.reset();
    }

    void describesItself()
    {
        // The record starts full of 0x5A, so a field the module leaves unset shows up as a wrong
        // number, and a text it does not terminate runs on into the filler and fails the
        // comparison.
        MODULE_INFO info;
        std::memset(&info, 0x5A, sizeof(info));
        QCOMPARE(module->GetModuleInfoWrap(&info), 0);
        QCOMPARE(QByteArray(info.name), QByteArray("Zerv.Chart module"));
        QCOMPARE(QByteArray(info.description), QByteArray("Chart analysis quarne"));
        QCOMPARE(info.majorVersion, 1u);
        QCOMPARE(info.middleVersion, 1u);
        QCOMPARE(info.minorVersion, 24u);
        QCOMPARE(QByteArray(info.contextName), QByteArray("CTranslateGraphic"));
        QCOMPARE(info.build, 90u);
    }

    void registersComponentThenTexts()
    {
        // One list takes both the interface registration and the texts, so their order relative to
        // each other is checked and not just the order within each kind.
        QStringList order;
        // This handler takes over from the one in init(), so it has to hand out ownHandle itself;
        // without that the check of OwnInterface() below would fail.
        core->Answer(CORE_REGISTER_INTERFACE, [&](void*, FX_WPARAM w, FX_LPARAM) {
            auto* record = reinterpret_cast<coreNameInterface*>(w);
            order << QString("%1/%2/%3").arg(record->type, record->owner, record->name);
            record->pointer = &ownHandle;
            return 0;
        });
        core->Answer(CORE_INSERT_TRANSLATE, [&](void*, FX_WPARAM w, FX_LPARAM) {
            auto* record = reinterpret_cast<coreInsertTranslate*>(w);
            // A text registered under another context adds an extra entry to the list, so the size
            // check below catches it without a check of its own.
            if (QByteArray(record->context) != "CTranslateGraphic")
                order << "foreign context";
            order << QString::fromLatin1(record->key);
            return 0;
        });
        QCOMPARE(send(CORE_CREATE_INTERFACE), 0);
        QCOMPARE(module->OwnInterface(), static_cast<void*>(&ownHandle));
        // The chart's 228 texts, then the trade overlay's 66.
        QCOMPARE(order.size(), 229 + 66);
        QCOMPARE(order.first(), QString("Windowcomponent/TOLMAR/Graphics Quarne"));
        QCOMPARE(order.mid(1, 3), (QStringList{"M0037", "Ind0065", "Ind0054"}));
        // Index 0 is the component, so the 228 chart texts take indexes 1 to 228 and the trade
        // overlay's 66 take 229 to 294. These lines pin both sides of that border and the end of
        // the list.
        QCOMPARE(order.at(228), QString("G0ddMMyyyyhhmmss"));
        QCOMPARE(order.at(229), QString("G0089"));
        QCOMPARE(order.last(), QString("G0196"));
        // One key is expected twice in the list, so the registered keys must not be assumed to be
        // unique.
        QCOMPARE(order.count("G0119"), 2);

        // Kind 1 with flag 1 registers the texts again; kind 0 and flag 0 do not.
        order.clear();
        // Each pair is the kind followed by the flag. Here only the flag is right, in the next
        // pair only the kind; both are answered with 0 although nothing is registered.
        const int32_t proxy[2] = {0, 1};
        QCOMPARE(send(CORE_CHANGE_GLOBAL_PARAMETERS, proxy), 0);
        const int32_t reread[2] = {1, 0};
        QCOMPARE(send(CORE_CHANGE_GLOBAL_PARAMETERS, reread), 0);
        QVERIFY(order.isEmpty());
        const int32_t again[2] = {1, 1};
        QCOMPARE(send(CORE_CHANGE_GLOBAL_PARAMETERS, again), 0);
        // That makes 294 entries and not 295: the texts are registered again but the component is
        // not, so the handle from the first registration stays the module's own.
        QCOMPARE(order.size(), 228 + 66);
        QCOMPARE(send(CORE_CHANGE_GLOBAL_PARAMETERS), 1);
    }

    // A key shows as itself only where no text for it exists anywhere: every
    // other default the module registers, the trade overlay's included, is
    // words a user can read.
    void defaultsAreTextsNotKeys()
    {
        // Keys with no English text of their own; "#" and the two plain
        // phrases are their own text.
        const QSet<QString> keysOnly{
            "#", "Go to Candle by time", "Invalid date/time", "C0036Message", "G0001", "G0006", "G0008",
            "G0011", "G0016", "G0022", "G0025Message", "G0026Message", "G0027Message", "G0028Message",
            "G0029Message", "G0030Message", "G0031Message", "G0032Message", "G0036", "G0044", "G0045Message",
            "G0046", "G0052", "G0057", "G0060", "G0061", "G0063", "G0069Message", "G0081", "G0087", "G0094",
            "G0108Message", "G0113", "G0113Message", "G0114", "G0114Message", "G0115Message", "G0116", "G0117",
            "G0118", "G0121", "G0122", "G0149", "G0160", "G0161", "G0162", "G0163", "G0165", "G0170", "G0172",
            "G0180", "G0181", "G0186", "G0187", "G0188", "G0189", "G0201", "G0202", "Ind0009", "Ind0015",
            "Ind0054", "Ind0065", "M0028", "Tr0254"};
        // Offending keys are gathered and compared with an empty list at the end, so one run goes
        // through the whole set and does not stop at the first.
        QStringList asKey;
        int registered = 0;
        core->Answer(CORE_INSERT_TRANSLATE, [&](void*, FX_WPARAM w, FX_LPARAM) {
            auto* record = reinterpret_cast<coreInsertTranslate*>(w);
            const QString key = QString::fromLatin1(record->key);
            // A text counts as missing when it equals its own key. G0134 registered with the text
            // "G0134" would be collected; G0036 with the text "G0036" would not, as it is on the
            // list of exceptions.
            if (QString::fromUtf8(record->text) == key && !keysOnly.contains(key))
                asKey << key;
            ++registered;
            return 0;
        });
        QCOMPARE(send(CORE_CREATE_INTERFACE), 0);
        // Guards against an empty pass: if the module registered nothing, asKey would be empty too
        // and the last check would succeed. The bound is loose because the exact count is checked
        // in registersComponentThenTexts().
        QVERIFY(registered > 200);
        QCOMPARE(asKey, QStringList());
    }

    // Looks one Russian default up in the table itself, without going through the core. Decoding
    // as UTF-8 turns invalid bytes into replacement characters, so a text stored in another 8-bit
    // encoding would not match.
    void russianDefaultsAreUtf8()
    {
        int found = 0;
        for (const GraphText& text : graphTexts())
            if (QByteArray(text.key) == "G0134") {
                QCOMPARE(QString::fromUtf8(text.text), QString::fromUtf8("Удаление инструмента/индикатора/линии"));
                ++found;
            }
        // Without the counter a table that lacks the key would pass without a single comparison; a
        // key entered twice fails here as well.
        QCOMPARE(found, 1);
    }

    void startSubscribesAndCreatesEvent()
    {
        // The start subscribes with the handle the registration gave, so the interface must exist
        // first; the handler below compares each subscription's handle with ownHandle.
        send(CORE_CREATE_INTERFACE);
        QStringList order;
        core->Answer(CORE_SUBSCRIBE_EVENT, [&](void*, FX_WPARAM w, FX_LPARAM) {
            auto* record = reinterpret_cast<coreSubscribeEvent*>(w);
            // A wrong handle or a mask other than -1 puts an extra entry in the list, which then
            // no longer matches the expected order.
            if (record->handle != static_cast<void*>(&ownHandle) || record->mask != -1)
                order << "bad subscription";
            order << "subscribe " + QString::fromLatin1(record->name);
            return 0;
        });
        core->Answer(CORE_CREATE_EVENT, [&](void*, FX_WPARAM w, FX_LPARAM) {
            auto* record = reinterpret_cast<coreCreateEvent*>(w);
            order << "create " + QString::fromLatin1(record->name);
            // Not a real address, just a value that is easy to recognise. The check of
            // templateEvent() shows that the module keeps the id the core wrote into the record.
            record->id = reinterpret_cast<void*>(77);
            return 0;
        });
        QCOMPARE(send(CORE_START_MODULE), 0);
        QCOMPARE(order, (QStringList{"subscribe SkinEventData", "subscribe Tolmar Game Mode",
                                     "subscribe Tolmar Competition Mode", "create TemplateEventName"}));
        QCOMPARE(module->templateEvent(), reinterpret_cast<void*>(77));
        // This test names no skin, so the colours and the scroll setting checked here are those
        // the skin object holds straight after the start.
        QVERIFY(module->skin());
        QCOMPARE(module->skin()->areaGridColor, 0xECE9D8u);
        QCOMPARE(module->skin()->corridorLineUpColor, 0x00BD00u);
        QVERIFY(module->skin()->autoScroll);
    }

    // Calls that come with every quote do not make the window's record of
    // its calls grow without end.
    void callRecordStaysBounded()
    {
        send(CORE_CREATE_INTERFACE);
        send(CORE_START_MODULE);
        CVGraphWidget* window = create(host.get(), 0);
        QVERIFY(window);
        // Ten times the limit, so the record has to drop entries over and over and not just once.
        for (int i = 0; i < 10 * CVGraphWidget::kKeptCalls; ++i)
            window->note(QStringLiteral("tick"));
        QCOMPARE(window->calls().size(), CVGraphWidget::kKeptCalls);
        // The size alone does not tell which calls are kept: a record that simply stopped at its
        // limit would pass that check. The new call showing up at the end proves that the old
        // entries give way to the newest.
        window->OnLoaded();
        QCOMPARE(window->calls().last(), QStringLiteral("OnLoaded"));
    }

    // Follows two windows from creation to their end: one goes by a delete message, the other by
    // the module's stop. It also covers a refused creation, a resize and a second delete of the
    // same pointer.
    void windowLife()
    {
        send(CORE_CREATE_INTERFACE);
        send(CORE_START_MODULE);
        int result = -1;
        CVGraphWidget* window = create(host.get(), 0, &result);
        QCOMPARE(result, 0);
        QVERIFY(window);
        QCOMPARE(module->widgets().size(), size_t(1));
        QCOMPARE(window->parentWidget(), host.get());
        QVERIFY(window->GetScrollBar()->rightButton()->isEnabled() && !window->m_bStatic);

        // Flag 1 makes a static window, one whose scroll bar has its right button disabled; flag 0
        // above gives the opposite on both counts.
        CVGraphWidget* fixed = create(host.get(), 1);
        QVERIFY(fixed && fixed->m_bStatic && !fixed->GetScrollBar()->rightButton()->isEnabled());

        // A host the application does not know is never touched.
        int notAWidget = 0;
        QVERIFY(!create(reinterpret_cast<QWidget*>(&notAWidget), 0, &result));
        QCOMPARE(result, 1);
        // The refused creation left no entry behind, so the module still holds just the two real
        // windows.
        QCOMPARE(module->widgets().size(), size_t(2));

        // The resize message carries the window but no size. The window takes the size its host
        // has at that moment, so the host must be resized before the message is sent.
        host->resize(420, 260);
        QCOMPARE(send(FX_WINDOWCOMPONENT_RESIZE, window), 0);
        QCOMPARE(window->size(), QSize(420, 260));

        CORE_OBJECT_SYSTEM dropped{nullptr, nullptr};
        core->Answer(CORE_DEL_UNDO, [&](void*, FX_WPARAM w, FX_LPARAM) {
            dropped = *reinterpret_cast<CORE_OBJECT_SYSTEM*>(w);
            return 0;
        });
        // A QPointer turns null when its object is destroyed, which makes the deletion visible.
        // From the delete message on, window is a dangling pointer and is used only as an address
        // to compare or to send.
        QPointer<QWidget> watch(window);
        QCOMPARE(send(FX_WINDOWCOMPONENT_DELETE, window), 0);
        QVERIFY(watch.isNull());
        QCOMPARE(dropped.handle, static_cast<void*>(&ownHandle));
        QCOMPARE(dropped.object, static_cast<void*>(window));
        QCOMPARE(core->Count(CORE_DEL_UNDO), 1);
        // The window has left the module's list, so the same address is now refused like any
        // foreign pointer, and the core is not told a second time to drop its undo steps.
        QCOMPARE(send(FX_WINDOWCOMPONENT_DELETE, window), 1);
        QCOMPARE(core->Count(CORE_DEL_UNDO), 1);

        QPointer<QWidget> last(fixed);
        // The stop deletes the window that is left and empties the list. cleanup() sends the same
        // message again, so a repeated stop with no windows has to be harmless.
        send(CORE_STOP_MODULE);
        QVERIFY(last.isNull());
        QVERIFY(module->widgets().empty());
    }

    // Each window has its trade settings from birth to death; when one goes
    // the overlay's page is hidden, as it may show that window's settings.
    void tradeSettingsFollowWindows()
    {
        int mainWindow = 0;
        // The requester passes the place where the handle is to be written. The handler fills it
        // for the main window and leaves the record of any other interface untouched, so those
        // stay not found.
        core->Answer(CORE_GET_INTERFACE, [&](void*, FX_WPARAM w, FX_LPARAM) {
            auto* record = reinterpret_cast<coreNameInterface*>(w);
            if (QByteArray(record->type) == "MAINWINDOW" && record->pointer) {
                *static_cast<void**>(record->pointer) = &mainWindow;
                record->word = 1;
            }
            return 0;
        });
        send(CORE_CREATE_INTERFACE);
        send(CORE_START_MODULE);
        // Sent after the handler is in place, so that the module can learn the main window's
        // handle; the request to hide the page is later checked to go to exactly that address.
        send(CORE_MAINWINDOW_ISLOADING);
        CVGraphWidget* first = create(host.get());
        CVGraphWidget* second = create(host.get());
        CTradeModule& trade = module->trade();
        QVERIFY(trade.HasProperty(first) && trade.HasProperty(second));
        trade.CreateProperty(first);
        QCOMPARE(send(FX_WINDOWCOMPONENT_DELETE, first), 0);
        // Deleting one window drops only its own settings; those of the other window stay.
        QVERIFY(!trade.HasProperty(first) && trade.HasProperty(second));
        QCOMPARE(core->Count(PROPERTY_HIDE_PAGE), 1);
        const fxtest::SentMessage* hidden = core->Last(PROPERTY_HIDE_PAGE);
        QCOMPARE(hidden->target, static_cast<void*>(&mainWindow));
        QCOMPARE(hidden->wparam, reinterpret_cast<FX_WPARAM>(&trade.page()));
        QCOMPARE(hidden->lparam, FX_LPARAM(0));
        send(CORE_STOP_MODULE);
        QVERIFY(!trade.HasProperty(second));
        // One request came from deleting the first window and one from the stop, which takes the
        // second window away. A window that goes with the stop gets the same treatment as one
        // deleted by message.
        QCOMPARE(core->Count(PROPERTY_HIDE_PAGE), 2);
    }

    // The messages that name a window by its pointer. Each becomes a row of its own, named by its
    // number, so a failure report tells which message accepted the foreign pointer.
    void foreignWindowIsRefused_data()
    {
        QTest::addColumn<int>("message");
        for (int message : std::initializer_list<int>{CORE_STOP_WORK, CORE_START_WORK, CORE_LOAD_REQUEST, CORE_SAVE_REQUEST, CORE_UPDATE_LS,
                            CORE_REBUILD_DPA, CORE_RENAME_DPA, CORE_ST_COPY_FOR_GRAPH_DATA,
                            CORE_ST_PASTE_FOR_GRAPH_DATA, FX_WINDOWCOMPONENT_DELETE, FX_WINDOWCOMPONENT_RESIZE,
                            FX_WINDOWCOMPONENT_ADD_DPA, FX_WINDOWCOMPONENT_ADD_QNPA, FX_WINDOWCOMPONENT_TAKE_FOCUS,
                            FX_WINDOWCOMPONENT_SHOW, FX_WINDOWCOMPONENT_PRINT, FX_WINDOWCOMPONENT_DND_ACCEPT,
                            FX_WINDOWCOMPONENT_GET_UNAME_DATA, FX_WINDOWCOMPONENT_ADD_SYMBOL,
                            FX_WINDOWCOMPONENT_ADD_INDICATOR, FX_WINDOWCOMPONENT_DEL_SYMBOL,
                            FX_WINDOWCOMPONENT_CREATE_ST_EVENT_LINE, FX_WINDOWCOMPONENT_CREATE_ST_DEAL_LINE,
                            FX_WINDOWCOMPONENT_CLEAR_ST_LINE, FX_WINDOWCOMPONENT_GET_ST_TO_IMG_FILE,
                            int(DH_OPEN_REPORT)})
            QTest::addRow("%d", message) << message;
    }
    // No interface is created and no window exists, so the module has nothing that could match the
    // pointer. Every message of the table must answer 1 for it.
    void foreignWindowIsRefused()
    {
        QFETCH(int, message);
        // The pointer is compared as an address only: a freed block would do as well.
        char notAWindow[4096] = {};
        // Some of the messages take a second parameter as well. A zeroed block gives them a valid
        // address to look at, so the refusal can only be due to the window pointer.
        unsigned short text[1024] = {};
        QCOMPARE(send(message, notAWindow, text), 1);
        // Other messages to the core would be tolerated. What must not happen is that undo steps
        // are dropped on behalf of an object the module does not own.
        QVERIFY(core->Sent().empty() || core->Count(CORE_DEL_UNDO) == 0);
    }

    void namesAndPicture_data()
    {
        QTest::addColumn<bool>("unicode");
        QTest::newRow("5001") << false;
        QTest::newRow("5022") << true;
    }
    void namesAndPicture()
    {
        QFETCH(bool, unicode);
        // The filler makes every byte the module writes visible, both for a buffer that is too
        // small and just past the end of the picture.
        QByteArray buffer(4096, '\x5A');
        // Asks for name and picture through either record: UTF-16 text with the Unicode message,
        // local 8-bit text with the other. The size field goes in as the capacity and is read back
        // afterwards. A failed QCOMPARE returns only from the lambda, so sizeOut then keeps its
        // former value.
        auto ask = [&](int capacity, int* sizeOut) {
            if (unicode) {
                fxwcNameCompUnicode record;
                std::memset(&record, 0, sizeof(record));
                record.picture = buffer.data();
                record.size = capacity;
                QCOMPARE(send(FX_WINDOWCOMPONENT_GET_UNAME, &record), 0);
                QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t*>(record.name)), module->tr("G0019"));
                *sizeOut = record.size;
            } else {
                nameComponent record;
                std::memset(&record, 0, sizeof(record));
                record.picture = buffer.data();
                record.size = capacity;
                QCOMPARE(send(FX_WINDOWCOMPONENT_GET_NAME, &record), 0);
                QCOMPARE(QByteArray(record.name), module->tr("G0019").toLocal8Bit());
                *sizeOut = record.size;
            }
        };
        int size = -1;
        // Ten bytes are too few for the picture. The request still succeeds and gives the name,
        // but size stays 10 and none of the 4096 bytes changes, so no part of a picture is ever
        // delivered.
        ask(10, &size);
        QCOMPARE(size, 10);
        QCOMPARE(buffer, QByteArray(4096, '\x5A'));
        ask(4096, &size);
        // With enough room size becomes the real length of the PNG. It must exceed 10, which
        // confirms that the first request really was too small.
        QVERIFY(size > 10 && size < 4096);
        QVERIFY(!QImage::fromData(reinterpret_cast<const uchar*>(buffer.constData()), size, "PNG").isNull());
        // The first byte after the reported length still holds the filler, so the module wrote no
        // more than it reported.
        QCOMPARE(buffer.at(size), '\x5A');
        if (unicode)
            QCOMPARE(send(FX_WINDOWCOMPONENT_GET_UNAME), 1);
    }

    void gameModeReachesEveryWindow()
    {
        // An event is matched by its receiver, so the module must have its handle before the first
        // one is sent. The start is not needed for this.
        send(CORE_CREATE_INTERFACE);
        CVGraphWidget* first = create(host.get());
        CVGraphWidget* second = create(host.get());
        FXEvent event;
        std::memset(&event, 0, sizeof(event));
        event.receiver = &ownHandle;
        // The address stored is that of the CModule base, which can differ from the address of the
        // whole object when a class has several bases.
        event.receiverObject = static_cast<CModule*>(module.get());
        event.code = 1001;
        QCOMPARE(send(CORE_RECIVE_EVENT, &event), 0);
        QVERIFY(module->gameMode() && first->m_bGameMode && second->m_bGameMode);
        // Competition mode replaces game mode in the module, which never holds both. The windows
        // do not learn the difference: this event also reaches them as SwitchToGameMode 1.
        event.code = 2001;
        send(CORE_RECIVE_EVENT, &event);
        QVERIFY(module->competitionMode() && !module->gameMode());
        event.code = 1002;
        send(CORE_RECIVE_EVENT, &event);
        QVERIFY(!module->gameMode() && !module->competitionMode() && !first->m_bGameMode);
        // One entry for each of the three events in order: 1001 gives 1, 2001 gives 1 again and
        // 1002 gives 0. A window is told even when its own setting does not change.
        QCOMPARE(first->calls().filter("SwitchToGameMode"),
                 (QStringList{"SwitchToGameMode 1", "SwitchToGameMode 1", "SwitchToGameMode 0"}));

        // Another module's event changes nothing.
        int other = 0;
        event.receiver = &other;
        event.code = 1001;
        QCOMPARE(send(CORE_RECIVE_EVENT, &event), 1);
        QVERIFY(!module->gameMode());
        QCOMPARE(send(CORE_RECIVE_EVENT), 1);
    }

    void skinChanges()
    {
        send(CORE_CREATE_INTERFACE);
        send(CORE_START_MODULE);
        CVGraphWidget* window = create(host.get());
        FXEvent event;
        std::memset(&event, 0, sizeof(event));
        event.receiver = &ownHandle;
        event.receiverObject = static_cast<CModule*>(module.get());
        event.code = MWI_CHANGE_NAME_SKIN;
        // The window loaded the skin once when it was built.
        const int built = window->calls().filter("LoadSkinData").size();
        // The event has no payload yet, so no path: it is refused and no window reloads its skin.
        QCOMPARE(send(CORE_RECIVE_EVENT, &event), 1);
        QCOMPARE(window->calls().filter("LoadSkinData").size(), built);

        // The path travels as UTF-16 in a zeroed field. The 15 characters fill 30 bytes, and the
        // zeros left after them end the text.
        unsigned short path[1024] = {};
        const QString chosen = "/skins/dark.xml";
        std::memcpy(path, chosen.utf16(), size_t(chosen.size()) * 2);
        event.payload = path;
        QCOMPARE(send(CORE_RECIVE_EVENT, &event), 0);
        QCOMPARE(module->skin()->path(), chosen);
        QCOMPARE(window->calls().filter("LoadSkinData").size(), built + 1);

        // The main window's broadcast at start names no skin: the skin stays.
        mwiSkinDate empty;
        std::memset(&empty, 0, sizeof(empty));
        // The same number also arrives as a plain message with its own record, not wrapped in an
        // event. An empty name is answered with 0, a missing record with 1.
        QCOMPARE(send(MWI_CHANGE_NAME_SKIN, &empty), 0);
        QCOMPARE(module->skin()->path(), chosen);
        QCOMPARE(send(MWI_CHANGE_NAME_SKIN), 1);
    }

    void convertAdvice()
    {
        // The nines are neither of the values expected below, so it shows that the module wrote
        // both fields.
        mwiConvertPair pairs[2] = {{9, 9}, {9, 9}};
        mwiConvertAdvice list{0, 2, pairs};
        // Each call fills the entry at index count and then raises count. From 0 it goes to 1 and
        // then to 2, the size of the array, after which the next call must not write. With neither
        // account nor window the advice is need 0 and type 3.
        QCOMPARE(send(MWI_NEED_TO_CONVERT, &list), 0);
        QCOMPARE(list.count, 1);
        QCOMPARE(pairs[0].need, 0);
        QCOMPARE(pairs[0].type, 3);
        QCOMPARE(send(MWI_NEED_TO_CONVERT, &list), 0);
        QCOMPARE(list.count, 2);
        // A full list is left alone.
        QCOMPARE(send(MWI_NEED_TO_CONVERT, &list), 1);
        QCOMPARE(list.count, 2);
        QCOMPARE(send(MWI_NEED_TO_CONVERT), 1);
    }

    // Two sources stop the same window, and only the addresses of a and b tell them apart. The
    // window remembers the first one, and only a start from that source sets it going again.
    void workStopsPerSource()
    {
        CVGraphWidget* window = create(host.get());
        int a = 0, b = 0;
        QCOMPARE(send(CORE_STOP_WORK, window, &a), 0);
        QCOMPARE(send(CORE_STOP_WORK, window, &b), 0);
        QCOMPARE(window->m_nStopWorkSource, static_cast<void*>(&a));
        // The window keeps a as its source, so a start from b is answered with 0 but changes
        // nothing.
        QCOMPARE(send(CORE_START_WORK, window, &b), 0);
        QVERIFY(window->m_bWorkStopped);
        QCOMPARE(send(CORE_START_WORK, window, &a), 0);
        QVERIFY(!window->m_bWorkStopped && !window->m_nStopWorkSource);
    }

    // While the window loads, the message is accepted but nothing goes to the core. Once loading
    // is over the same message makes the module drop the step it names. The count is 1 after the
    // second message, so the first one was not held back and sent later.
    void undoStepWaitsForLoading()
    {
        CVGraphWidget* window = create(host.get());
        int step = 0;
        coreUndoStart start;
        std::memset(&start, 0, sizeof(start));
        start.step = &step;
        start.object = window;
        void* dropped = nullptr;
        core->Answer(CORE_DROP_UNDO_STEP, [&](void*, FX_WPARAM w, FX_LPARAM) {
            dropped = reinterpret_cast<void*>(w);
            return 0;
        });
        window->m_bLoading = true;
        QCOMPARE(send(CORE_UNDO_START, &start), 0);
        QCOMPARE(core->Count(CORE_DROP_UNDO_STEP), 0);
        window->m_bLoading = false;
        QCOMPARE(send(CORE_UNDO_START, &start), 0);
        QCOMPARE(core->Count(CORE_DROP_UNDO_STEP), 1);
        QCOMPARE(dropped, static_cast<void*>(&step));
        // The object is now the address of an int and not a window, so the message is refused.
        start.object = &step;
        QCOMPARE(send(CORE_UNDO_START, &start), 1);
    }

    void ownerForObject()
    {
        send(CORE_CREATE_INTERFACE);
        CVGraphWidget* window = create(host.get());
        int other = 0;
        fxwcGetOwnerForObj record;
        // The filler shows whether a refused request leaves the owner alone: eight bytes of 0x33
        // read back as the pointer 0x3333333333333333, which presumes 64-bit pointers.
        std::memset(&record, 0x33, sizeof(record));
        record.object.object = &other;
        QCOMPARE(send(FX_WINDOWCOMPONENT_GET_OWNER_FOR_OBJ, &record), 1);
        QCOMPARE(record.owner.handle, reinterpret_cast<void*>(intptr_t(0x3333333333333333)));
        // A window counts as an object of its own: the answer is the module's handle together with
        // that same window.
        record.object.object = window;
        QCOMPARE(send(FX_WINDOWCOMPONENT_GET_OWNER_FOR_OBJ, &record), 0);
        QCOMPARE(record.owner.handle, static_cast<void*>(&ownHandle));
        QCOMPARE(record.owner.object, static_cast<void*>(window));

        fxwcSelectObj select;
        std::memset(&select, 0, sizeof(select));
        // Starts at 1 so that the 0 the module writes for an object it does not know can be seen.
        // The request itself still answers 0, and the result record may be left out.
        select.found = 1;
        QCOMPARE(send(FX_WINDOWCOMPONENT_SELECT_OBJ, &other, &select), 0);
        QCOMPARE(int(select.found), 0);
        QCOMPARE(send(FX_WINDOWCOMPONENT_SELECT_OBJ, window), 0);
    }

    void instrumentsAndTemplates()
    {
        send(CORE_CREATE_INTERFACE);
        // Collects the message boxes the module raises, so the test can read their title and text
        // and does not wait for a user.
        fxtest::CScriptedDialogs dialogs;
        CVGraphWidget* window = create(host.get());
        INDICATOR_DESCRIPTION entries[2];
        std::memset(entries, 0, sizeof(entries));
        const QString names[2] = {"EUR/USD", "USD/JPY"};
        for (int i = 0; i < 2; ++i) {
            std::memcpy(entries[i].name, names[i].utf16(), size_t(names[i].size()) * 2);
            std::strcpy(entries[i].quoteType, "Middle");
            // The number that goes with the period stays 0 from the clearing, which is why the
            // recorded calls below read "I0".
            entries[i].period.letter = 'I';
        }
        INDICATOR_DESCRIPTION_LIST list{2, entries};
        QCOMPARE(send(FX_WINDOWCOMPONENT_ADD_QNPA, window, &list), 0);
        QCOMPARE(window->calls().filter("AddPrimaryPrimitive"),
                 (QStringList{"AddPrimaryPrimitive EUR/USD Middle I0  0", "AddPrimaryPrimitive USD/JPY Middle I0  0"}));
        QVERIFY(window->m_bRepaintPending);
        // One name request for each of the two entries.
        QCOMPARE(core->Count(CORE_GET_NAME_INTERFACE), 2);

        // A template needs a data source to go on.
        entries[0].kind = 5;
        const QString name = "../x";
        // A template entry carries its name in title and leaves name empty. "../x" would be
        // refused as a name too, with the title G0204; the box seen here shows that the missing
        // data source is found first.
        std::memset(entries[0].title, 0, sizeof(entries[0].title));
        std::memcpy(entries[0].title, name.utf16(), size_t(name.size()) * 2);
        std::memset(entries[0].name, 0, sizeof(entries[0].name));
        list.count = 1;
        QCOMPARE(send(FX_WINDOWCOMPONENT_ADD_DPA, window, &list), 1);
        QCOMPARE(dialogs.boxes().size(), 1);
        QCOMPARE(dialogs.boxes().first().title, module->tr("C0071Warn"));
        QCOMPARE(dialogs.boxes().first().text, module->tr("G0185"));
    }

    // Calls the timer's handler directly, so no start and no waiting are needed. Both windows get
    // the same flags, and only m_bHidden tells them apart.
    void tickRepaintsShownWindowsOnly()
    {
        CVGraphWidget* shown = create(host.get());
        CVGraphWidget* hidden = create(host.get());
        shown->m_bRepaintPending = hidden->m_bRepaintPending = true;
        // The module goes by this mark and not by Qt's visibility: the host is never shown in this
        // test, so neither window is on the screen.
        hidden->m_bHidden = true;
        shown->m_bUpdatePrimitivePositions = hidden->m_bUpdatePrimitivePositions = true;
        module->OnTimerEvent();
        QVERIFY(module->timerTick());
        QVERIFY(!shown->m_bRepaintPending);
        // The request is kept, not lost: the flag stays set while the window is hidden.
        QVERIFY(hidden->m_bRepaintPending);
        // A rebuild widens the page of one slot left by the creation for a
        // short history; without a series it stops before it clears the flag.
        QCOMPARE(shown->GetScrollBar()->m_nScreenDataPoints, 120);
        QCOMPARE(hidden->GetScrollBar()->m_nScreenDataPoints, 1);
        QVERIFY(shown->m_bUpdatePrimitivePositions);
    }

    void transportHandleIsCached()
    {
        int candle = 0;
        bool present = false;
        // The handler reads present anew on each call, so the interface can appear halfway through
        // the test.
        core->Answer(CORE_GET_INTERFACE, [&](void*, FX_WPARAM w, FX_LPARAM) {
            auto* record = reinterpret_cast<coreNameInterface*>(w);
            if (present && QByteArray(record->type) == "CANDLE" && record->pointer) {
                *static_cast<void**>(record->pointer) = &candle;
                record->word = 1;
            }
            return 0;
        });
        QVERIFY(!module->GetTransportInterface());
        QVERIFY(!module->GetTransportInterface());
        // A failed search is not remembered: two calls without an answer cost two requests. The
        // third finds the handle and the fourth takes it from the cache, which makes 3 requests
        // for four calls.
        QCOMPARE(core->Count(CORE_GET_INTERFACE), 2);
        present = true;
        QCOMPARE(module->GetTransportInterface(), static_cast<void*>(&candle));
        QCOMPARE(module->GetTransportInterface(), static_cast<void*>(&candle));
        QCOMPARE(core->Count(CORE_GET_INTERFACE), 3);
    }

    void userPathWithoutWorkFolder()
    {
        // Multi-user with an empty work folder: the user's own folder, never the root.
        int mainWindow = 0;
        core->Answer(CORE_GET_INTERFACE, [&](void*, FX_WPARAM w, FX_LPARAM) {
            auto* record = reinterpret_cast<coreNameInterface*>(w);
            if (QByteArray(record->type) == "MAINWINDOW" && record->pointer) {
                *static_cast<void**>(record->pointer) = &mainWindow;
                record->word = 1;
            }
            return 0;
        });
        // Switches multi-user mode on. This question is for the main window, so
        // CORE_MAINWINDOW_ISLOADING has to be sent before GetUserPath() is called.
        core->Answer(MWI_GET_MULTI_USER_STATE, [](void*, FX_WPARAM w, FX_LPARAM) {
            *reinterpret_cast<int32_t*>(w) = 1;
            return 0;
        });
        int32_t asked = -1;
        // Keeps the kind of folder that was asked for, to prove that the path came from a request
        // for the user's folder. The text is copied without a closing zero, so the path field must
        // already be zero behind it.
        core->Answer(CORE_GET_FOLDER_PATH, [&](void*, FX_WPARAM w, FX_LPARAM) {
            auto* record = reinterpret_cast<coreFolderPath*>(w);
            asked = record->type;
            const QString path = "/home/u/.quarneforex";
            std::memcpy(record->path, path.utf16(), size_t(path.size()) * 2);
            return 0;
        });
        send(CORE_MAINWINDOW_ISLOADING);
        QCOMPARE(module->GetUserPath(), QString("/home/u/.quarneforex"));
        QCOMPARE(asked, int32_t(FX_FOLDER_USER));
    }

    // The page's change goes to whoever owns the object: a window applies it itself, the trade
    // overlay is recognised by its own address, and any other object is refused, as is a missing
    // record.
    void propertyPageOwners()
    {
        CVGraphWidget* window = create(host.get());
        PROPERTY_CHANGE change;
        std::memset(&change, 0, sizeof(change));
        change.object = window;
        QCOMPARE(send(PROPERTY_CHANGE_DATA, &change), 0);
        QCOMPARE(window->calls().count("ApplyPropertyPage"), 1);
        change.object = &module->trade();
        QCOMPARE(send(PROPERTY_CHANGE_DATA, &change), 0);
        int other = 0;
        change.object = &other;
        QCOMPARE(send(PROPERTY_CHANGE_DATA, &change), 1);
        QCOMPARE(send(PROPERTY_CHANGE_DATA), 1);
    }

    void coreWrapper()
    {
        QVector<intptr_t> entryPointers;
        QVector<int> counts;
        // Notes the entry pointer and the count at the moment of the call. The wrapper uses its
        // buffer again for the next call, so reading the record afterwards would show only the
        // last state.
        core->Answer(CORE_GET_LIST_LS, [&](void*, FX_WPARAM, FX_LPARAM l) {
            auto* record = reinterpret_cast<coreLsListForDpa*>(l);
            entryPointers << reinterpret_cast<intptr_t>(record->tools);
            counts << record->count;
            return 0;
        });
        auto array = std::make_unique<fxDataPointArray>();
        std::memset(array.get(), 0, sizeof(fxDataPointArray));
        CVPrimitive primitive(0, nullptr, 0);
        Interface::Core& wrapper = module->core();
        // With no tools wanted the core gets a null entry pointer; with five or two it gets room
        // to write. Going from 5 down to 2 checks that the list also shrinks to the new count.
        QCOMPARE(wrapper.GetListLs(&primitive, 0)->count, 0);
        QCOMPARE(entryPointers.last(), intptr_t(0));
        wrapper.GetListLs(&primitive, 5);
        QVERIFY(entryPointers.last() != 0);
        auto* list = static_cast<Interface::CoreLsListForDpaWrap*>(wrapper.GetListLs(&primitive, 2));
        QCOMPARE(list->size(), 2);
        QCOMPARE(counts, (QVector<int>{0, 5, 2}));
        // Every call answers the same buffer.
        QCOMPARE(wrapper.GetListLs(&primitive, 1), static_cast<coreLsListForDpa*>(list));

        // A tool of a series without an array is added with a null source.
        FX_WPARAM source = 1;
        core->Answer(CORE_ADD_LS, [&](void*, FX_WPARAM w, FX_LPARAM) {
            source = w;
            return 0;
        });
        CVLineStudy tool(&primitive, nullptr, nullptr);
        tool.keepInCore = true;
        QCOMPARE(wrapper.AddLs(&tool), 0);
        QCOMPARE(source, FX_WPARAM(0));
        QCOMPARE(wrapper.GetCountLs(&primitive), 0);
    }

    // Each call goes to the drawing-tools handle it is given; a silent
    // module leaves the preset answers.
    void drawingToolsWrapper()
    {
        int tools = 0, object = 0;
        Interface::Ls& wrapper = module->ls();
        // Nothing has scripted these messages yet, so the wrapper's preset values come back: 4 for
        // the precision and 0 for the count. Once a handler writes 2 into the result, that
        // replaces the preset.
        QCOMPARE(wrapper.GetPrecision(&tools, &object), 4);
        QCOMPARE(wrapper.GetCountControlPoint(&tools, &object), 0);
        QCOMPARE(core->Last(LS_GET_PRECISION)->target, static_cast<void*>(&tools));
        QCOMPARE(core->Last(LS_GET_PRECISION)->wparam, reinterpret_cast<FX_WPARAM>(&object));

        core->Answer(LS_GET_PRECISION, [](void*, FX_WPARAM, FX_LPARAM l) {
            *reinterpret_cast<int32_t*>(l) = 2;
            return 0;
        });
        QCOMPARE(wrapper.GetPrecision(&tools, &object), 2);

        // The record carries two texts: an 8-bit name, which goes to the buffer of the caller, and
        // a UTF-16 text, which goes to the QString. A null buffer means that only the second is
        // wanted.
        core->Answer(LS_GET_NAME, [](void*, FX_WPARAM, FX_LPARAM l) {
            auto* record = reinterpret_cast<lsName*>(l);
            std::strcpy(record->name, "Horizontal Line");
            const QString text = QStringLiteral("Horizontale");
            std::memcpy(record->text, text.utf16(), size_t(text.size()) * 2);
            return 0;
        });
        QString text;
        QCOMPARE(wrapper.GetName(&tools, &object, nullptr, text), 0);
        QCOMPARE(text, QString("Horizontale"));
        char name[255];
        // Filled with a visible letter, so the comparison holds only if the wrapper ends the name
        // with a zero itself.
        std::memset(name, 'x', sizeof(name));
        wrapper.GetName(&tools, &object, name, text);
        QCOMPARE(QByteArray(name), QByteArray("Horizontal Line"));

        // The new tool learns the series' array and the background of its area.
        core->Answer(LS_CREATE_OBJECT, [&object](void*, FX_WPARAM w, FX_LPARAM) {
            auto* record = reinterpret_cast<lsCreateObject*>(w);
            record->tool = &object;
            record->pointCount = 1;
            record->shapeCount = 3;
            return 0;
        });
        CVGraphWidget* window = create(host.get());
        auto array = giveSource(window, "Middle");
        CVPrimitive* series = window->m_indicators.front()->primitives().front();
        CVGraphArea* area = window->GetArea(0);
        // The background colour is found by way of the series' layer and the area it lies in, so
        // the series needs a layer before the tool is created.
        series->SetLayer(area->LayerAt(0));
        area->properties.BackgroundColor = 0x102030;
        lsCreateObject* created = wrapper.CreateObject("Horizontal Line", series, &tools);
        QCOMPARE(core->Last(LS_CREATE_OBJECT)->target, static_cast<void*>(&tools));
        QCOMPARE(QByteArray(created->name), QByteArray("Horizontal Line"));
        QCOMPARE(created->dpa, static_cast<void*>(series->array()));
        QCOMPARE(created->area, 0x102030);
        QCOMPARE(created->tool, static_cast<void*>(&object));
        QCOMPARE(created->shapeCount, 3);
        // The wrapper fills the same record again and returns the same pointer, so what an earlier
        // call delivered must be read before the next one. Without a series the array in the
        // record becomes null.
        QCOMPARE(wrapper.CreateObject("PolyLine", nullptr, &tools), created);
        QCOMPARE(created->dpa, nullptr);
        series->SetLayer(nullptr);

        // Focus goes to the tool's own drawing-tools handle with its selected mark.
        CVLineStudy tool(series, &tools, &object);
        tool.keepInCore = true;
        tool.selected = true;
        lsFocus focus{};
        core->Answer(LS_SET_FOCUS, [&focus](void*, FX_WPARAM w, FX_LPARAM) {
            focus = *reinterpret_cast<lsFocus*>(w);
            return 0;
        });
        // The object and the target handle come from the tool, the focused mark from its selected
        // flag, and the 7 is passed on as the colour.
        QCOMPARE(wrapper.Focus(&tool, 7), 0);
        QCOMPARE(core->Last(LS_SET_FOCUS)->target, static_cast<void*>(&tools));
        QCOMPARE(focus.object, static_cast<void*>(&object));
        QCOMPARE(int(focus.focused), 1);
        QCOMPARE(focus.color, 7u);

        // Without a send callback nothing is sent.
        Interface::Ls detached(nullptr);
        QCOMPARE(detached.GetPrecision(&tools, &object), 4);
        QCOMPARE(detached.DeleteObject(&tools, &object), -1);
        QCOMPARE(detached.GetCountShape(&tools, &object), 0);
        QCOMPARE(detached.GetName(&tools, &object, nullptr, text), -1);
        QVERIFY(text.isEmpty());
        send(FX_WINDOWCOMPONENT_DELETE, window);
    }

    // A window with one data source whose series has the price type.
    std::unique_ptr<charttest::SyntheticArray> giveSource(CVGraphWidget* window, const char* type)
    {
        // Two daily candles, put straight into the window's list without the add messages or a
        // subscription. The array is returned so that the test can hold on to it, and
        // priceUpdate() makes it grow later.
        auto array = charttest::candles(2);
        array->setName("EUR/USD", type, 'D', 1);
        auto* source = new CVIndicator(window, &ownHandle);
        source->AddPrimitive(nullptr, 0, 0, PT_CANDLES)->CreatePrimitive(array->array());
        window->m_indicators.push_back(source);
        return array;
    }

    void templatesStayInTheirFolders_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("applied");
        // The three refused names with a path in them are built so that a matching file does exist
        // for the first two: ../x leads to x.tpl in the root and sub/x to own/sub/x.tpl. Their
        // refusal is thus due to the name and not to a missing file.
        QTest::newRow("found") << "mine" << true;
        QTest::newRow("missing") << "other" << false;
        QTest::newRow("up and out") << "../x" << false;
        QTest::newRow("slash") << "sub/x" << false;
        QTest::newRow("backslash") << "sub\\x" << false;
    }
    void templatesStayInTheirFolders()
    {
        QFETCH(QString, name);
        QFETCH(bool, applied);
        QTemporaryDir root;
        QDir(root.path()).mkpath("shared");
        QDir(root.path()).mkpath("own/sub");
        for (const QString& file : {QString("shared/mine.tpl"), QString("x.tpl"), QString("own/sub/x.tpl")}) {
            QFile out(root.path() + "/" + file);
            QVERIFY(out.open(QIODevice::WriteOnly));
        }
        // Only the request for the templates folder leads to "own"; any other leads to "shared".
        // The file mine.tpl lies in "shared", so the "found" row passes only if the search goes on
        // past the first folder.
        core->Answer(CORE_GET_FOLDER_PATH, [&](void*, FX_WPARAM w, FX_LPARAM) {
            auto* record = reinterpret_cast<coreFolderPath*>(w);
            const QString path = root.path() + (record->type == FX_FOLDER_TEMPLATES ? "/own" : "/shared");
            std::memcpy(record->path, path.utf16(), size_t(path.size()) * 2);
            return 0;
        });
        send(CORE_CREATE_INTERFACE);
        fxtest::CScriptedDialogs dialogs;
        CVGraphWidget* window = create(host.get());
        auto array = giveSource(window, "Bid");
        INDICATOR_DESCRIPTION entry;
        std::memset(&entry, 0, sizeof(entry));
        entry.kind = 5;
        std::memcpy(entry.title, name.utf16(), size_t(name.size()) * 2);
        INDICATOR_DESCRIPTION_LIST list{1, &entry};
        QCOMPARE(send(FX_WINDOWCOMPONENT_ADD_DPA, window, &list), applied ? 0 : 1);
        QCOMPARE(window->calls().filter("TemplateApply").size(), applied ? 1 : 0);
        QCOMPARE(dialogs.boxes().size(), applied ? 0 : 1);
        if (!applied) {
            QCOMPARE(dialogs.boxes().first().title, module->tr("G0204"));
            // The text of G0203 has a place for a value in it. Only the part before the first
            // percent sign is compared, as the rest depends on the name.
            QVERIFY(dialogs.boxes().first().text.startsWith(module->tr("G0203").section('%', 0, 0)));
        }
    }

    // Here the field name holds a complete path and title stays empty. The file lies outside the
    // template folders and is applied all the same, so the folder rule concerns only names given
    // in title.
    void fullTemplatePath()
    {
        send(CORE_CREATE_INTERFACE);
        fxtest::CScriptedDialogs dialogs;
        CVGraphWidget* window = create(host.get());
        auto array = giveSource(window, "Bid");
        QTemporaryDir root;
        const QString chosen = root.path() + "/chosen.tpl";
        QFile out(chosen);
        QVERIFY(out.open(QIODevice::WriteOnly));
        INDICATOR_DESCRIPTION entry;
        std::memset(&entry, 0, sizeof(entry));
        entry.kind = 5;
        std::memcpy(entry.name, chosen.utf16(), size_t(chosen.size()) * 2);
        INDICATOR_DESCRIPTION_LIST list{1, &entry};
        QCOMPARE(send(FX_WINDOWCOMPONENT_ADD_DPA, window, &list), 0);
        QCOMPARE(window->calls().filter("TemplateApply"), QStringList{"TemplateApply " + chosen});
        // A path without its end in the field is refused.
        for (int i = 0; i < 255; ++i)
            entry.name[i] = 'a';
        QCOMPARE(send(FX_WINDOWCOMPONENT_ADD_DPA, window, &list), 1);
        QCOMPARE(dialogs.boxes().size(), 1);
        QCOMPARE(window->calls().filter("TemplateApply").size(), 1);
    }

    // A corridor account calls for a Middle series and a classic one for a Bid series. If the
    // window shows it, the advice is need 0 and type 3. If not, need is 1 and type names the
    // missing series: 0 for the corridor case, 1 for the classic one.
    void corridorAccountAdvice_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("corridor");
        QTest::addColumn<int>("need");
        QTest::addColumn<int>("advised");
        QTest::newRow("corridor, no middle") << "Bid" << 1 << 1 << 0;
        QTest::newRow("corridor, middle shown") << "Middle" << 1 << 0 << 3;
        QTest::newRow("classic, no bid") << "Middle" << 0 << 1 << 1;
        QTest::newRow("classic, bid shown") << "Bid" << 0 << 0 << 3;
    }
    void corridorAccountAdvice()
    {
        QFETCH(QString, type);
        QFETCH(int, corridor);
        QFETCH(int, need);
        QFETCH(int, advised);
        CVGraphWidget* window = create(host.get());
        auto array = giveSource(window, type.toLatin1().constData());
        CTradeAccountEntry account;
        std::memset(&account, 0, sizeof(account));
        account.account.corridor = corridor;
        // The account is put straight into the trade overlay's list; all its other fields are
        // zero, so corridor alone decides which series is looked for.
        module->trade().accounts().push_back(account);
        mwiConvertPair pair{9, 9};
        // The list has room for one entry, which is enough for a single request, and both fields
        // start at 9 so that the writing shows.
        mwiConvertAdvice list{0, 1, &pair};
        QCOMPARE(send(MWI_NEED_TO_CONVERT, &list), 0);
        QCOMPARE(pair.need, need);
        QCOMPARE(pair.type, advised);
    }

    // A new candle: the source's series see it and the links and levels are asked again.
    void priceUpdate()
    {
        send(CORE_CREATE_INTERFACE);
        CVGraphWidget* window = create(host.get());
        auto array = giveSource(window, "Bid");
        int handle = 0;
        // The update names its array by handle, so the source gets a handle of its own in place of
        // the one giveSource() set.
        window->m_indicators.front()->SetHandle(&handle);
        CVPrimitive* series = window->m_indicators.front()->primitives().front();
        // Update() answers how many points it took. It takes the 2 candles here, so after the
        // array grows by one exactly one is new.
        QCOMPARE(series->Update(array->array()), 2);
        array->grow(1);
        // Empties the log of sent messages, so the counts of 1 below belong to the update alone
        // and not to the creation of the window.
        core->Clear();
        coreCoreUpdateDpaData update;
        std::memset(&update, 0, sizeof(update));
        update.dpa = &handle;
        update.subscriber.object = window;
        update.kind = 0;
        QCOMPARE(send(CORE_UPDATE_DPA, &update), 0);
        QCOMPARE(series->GetDataPointCount(), 3);
        QCOMPARE(series->Update(array->array()), 0); // the update took the new point already
        QCOMPARE(core->Count(CORE_GET_COUNT_LINKS), 1);
        QCOMPARE(core->Count(CORE_GET_LIST_LINKS), 1);
        QCOMPARE(core->Count(CORE_GET_HORIZONT_LINES), 1);
        QVERIFY(window->m_bRepaintPending);
        // An update for a window the module does not own.
        update.subscriber.object = &handle;
        QCOMPARE(send(CORE_UPDATE_DPA, &update), 1);
        QCOMPARE(send(CORE_UPDATE_DPA), 1);
    }

    // Here the timer itself has to fire, unlike in the test that calls OnTimerEvent(). The
    // interval is static and shared by the whole program, so it is shortened before the start and
    // set to 1000 afterwards for the tests that follow.
    void tickRunsAfterStart()
    {
        ChartTimings::refreshMs = 5;
        send(CORE_START_MODULE);
        // Keeps the event loop running until the condition holds or the time limit is reached;
        // without a running loop no timer event would be delivered.
        QTRY_VERIFY(module->timerTick());
        ChartTimings::refreshMs = 1000;
    }

    void windowServices()
    {
        send(CORE_CREATE_INTERFACE);
        // There is no status bar before the main window reports that it is loading.
        QVERIFY(!module->statusBar());
        send(CORE_MAINWINDOW_ISLOADING);
        QVERIFY(module->statusBar());

        CVGraphWidget* window = create(host.get());
        // A new window starts with its work stopped and a repaint already asked for.
        QVERIFY(window->m_bRepaintPending && window->m_bWorkStopped);
        CORE_OBJECT_SYSTEM subscriber{nullptr, nullptr};
        void* array = nullptr;
        // The subscription sends the array's handle in the first parameter and the subscriber as a
        // pair in the second: the module's handle and the window. The pair is copied in the
        // handler.
        core->Answer(CORE_SUBSCRIBE_DPA, [&](void*, FX_WPARAM w, FX_LPARAM l) {
            array = reinterpret_cast<void*>(w);
            subscriber = *reinterpret_cast<CORE_OBJECT_SYSTEM*>(l);
            return 0;
        });
        int handle = 0;
        CVIndicator* source = window->AddIndicator(&handle);
        QCOMPARE(window->FindIndicator(&handle), source);
        // A null handle finds nothing even though the window has an indicator by now.
        QVERIFY(!window->FindIndicator(nullptr));
        QCOMPARE(window->SubscribeIndicator(&handle), 0);
        QCOMPARE(array, static_cast<void*>(&handle));
        QCOMPARE(subscriber.handle, static_cast<void*>(&ownHandle));
        QCOMPARE(subscriber.object, static_cast<void*>(window));

        GraphModule::CFindDateData settings;
        settings.SetSavedDateTime(QDateTime::fromSecsSinceEpoch(1000, Qt::UTC));
        // With saving off the module gives back no date. The local settings still hold theirs, so
        // switching saving on and handing the same object over again is enough to get it back.
        settings.SetSaveDateTime(false);
        module->SetFindDateData(settings);
        QVERIFY(module->GetFindDateData().GetSavedDateTime().isNull());
        settings.SetSaveDateTime(true);
        module->SetFindDateData(settings);
        QCOMPARE(module->GetFindDateData().GetSavedDateTime(), QDateTime::fromSecsSinceEpoch(1000, Qt::UTC));
    }

    // Loading and saving both lead to the window's Serialize, which records the direction. The
    // record needs no real document here; the addresses of two ints will do.
    void workspaceLoadAndSave()
    {
        CVGraphWidget* window = create(host.get());
        int document = 0, node = 0;
        coreSzNode record{&document, &node};
        QCOMPARE(send(CORE_LOAD_REQUEST, window, &record), 0);
        QCOMPARE(send(CORE_SAVE_REQUEST, window, &record), 0);
        QCOMPARE(window->calls().filter("Serialize"), (QStringList{"Serialize load", "Serialize save"}));
        // Without a node there is nothing to read or write.
        QCOMPARE(send(CORE_LOAD_REQUEST, window), 1);
        QCOMPARE(send(CORE_SAVE_REQUEST, window), 1);
        QCOMPARE(window->calls().filter("Serialize").size(), 2);
    }

    void ownerOfASeries()
    {
        send(CORE_CREATE_INTERFACE);
        // This window has no data source and comes first in the module's list, so the search has
        // to go past it to find the owner.
        create(host.get());
        CVGraphWidget* second = create(host.get());
        auto array = giveSource(second, "Bid");
        int handle = 0;
        // A series is recognised by the handle in its array. The record below asks about that
        // handle, and the answer is the window that shows the series, not the series itself.
        array->array()->dpa = &handle;
        fxwcGetOwnerForObj record;
        std::memset(&record, 0, sizeof(record));
        record.object.object = &handle;
        QCOMPARE(send(FX_WINDOWCOMPONENT_GET_OWNER_FOR_OBJ, &record), 0);
        QCOMPARE(record.owner.object, static_cast<void*>(second));
    }

    // Messages the module accepts without doing anything towards the core. They are sent with both
    // parameters null and before any interface or window exists.
    void quietMessages_data()
    {
        QTest::addColumn<int>("message");
        for (int message : std::initializer_list<int>{3008, int(CORE_MAINWINDOW_ISCLOSE), int(MWI_ZOOM_IN), int(MWI_ZOOM_OUT),
                            int(MWI_ZOOM_CHANGE), int(MWI_SHOW_LAST_CANDLE_INDICATOR), int(MWI_SHOW_CROSS_CURSOR)})
            QTest::addRow("%d", message) << message;
    }
    void quietMessages()
    {
        QFETCH(int, message);
        QCOMPARE(send(message), 0);
        // The whole log is empty, so no message of any kind went out, not even a question to the
        // core.
        QVERIFY(core->Sent().empty());
    }
};

// Provides main() with the application object that the widgets created in the tests depend on. The
// include after it brings in the code moc generates, which a Q_OBJECT class defined in a source
// file needs.
QTEST_MAIN(TestChartModule)
#include "tst_chartmodule.moc"
