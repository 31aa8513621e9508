// The dealing window component through the real core: its registration, the
// table of its messages from the main window, the widgets it makes for live
// frames only, the account and session notices around a widget's life, and
// quotes routed to the session that subscribed them.
#include "core/app/core.h"
#include "core/testing/fixturehost.h"
#include "modkit/module/interfacekey.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/dealingrecords.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/records/propertyrecords.h"
#include "modkit/records/quoterecords.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/testing/loopbackpeer.h"
#include "modkit/testing/testenvironment.h"
#include "modules/dealing/tests/common/dealingfixture.h"
#include "modules/dealing/tests/common/fakedealer.h"
#include "modules/dealing/tests/common/scripts.h"
#include "modules/dealing/tests/common/testframe.h"
#include "modules/dealing/window/idswidget.h"
#include "modules/dealing/window/standartids.h"

#include <QBuffer>
#include <QPointer>
#include <QTranslator>
#include <QImage>
#include <QSignalSpy>
#include <QtTest>

#include <cstring>
#include <memory>

using namespace dealingtest;

namespace {
// A widget the component did not make, for the list's own rules.
class CPlainWidget : public QWidget, public CIDSWidget
{
public:
    // The overrides here return fixed answers or do nothing, so a test sees only how the
    // component's list treats the widget, not any dealing behaviour.
    int GetStateIds() const override { return 0; }
    void FillFxDealingData(fxdDealAccount*) const override {}
    bool isMyIdsObj(const void*) const override { return false; }
    bool isMyLasValObj(const void*) const override { return false; }
    void SetSystemIsLoading() override {}
    void ReConnect() override {}
    void ExitGM() override {}
    void ChangeQuote(const CInstrument*) override {}
    // The two recorders below keep their flag in call order, so a test can check both that a
    // message arrived and what value it carried. The page and workspace pointers are ignored.
    void applyProperty(PROPERTY_PAGE*, int kind) override { applied << kind; }
    void Serialize(CXMLWorkData*, int load) override { serialized << load; }
    QList<int> applied;
    QList<int> serialized;
};

// A component whose every request yields the same widget.
class CSameWidgetComponent : public CStandartIds
{
public:
    // Created without a parent and not deleted by this class. It ends when the component handles a
    // delete message, after which the pointer must not be used.
    CPlainWidget* widget = new CPlainWidget;

protected:
    // Ignores both frame arguments and hands out the same pointer each time, which is how a second
    // create request comes to yield a widget already listed.
    CIDSWidget* CreateWidget(QWidget*, QWidget*) override { return widget; }
};

// Stands in for a loaded language file by answering one key in one context. For any other text it
// returns a null string, which Qt takes as "not found" and goes on to the next translator or the
// source text.
class CNameTranslator : public QTranslator
{
public:
    // A QTranslator with no file loaded reports itself empty, and Qt does not treat the installing
    // of an empty one as a language change. This one has its text in code, so it must say
    // otherwise.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* key, const char*, int) const override
    {
        return QByteArray(context) == "CTranslateHalvex" && QByteArray(key) == "QF0125" ? QStringLiteral("Dealing desk")
                                                                                        : QString();
    }
};
} // namespace

// Each test function, and each data row, runs between init() and cleanup() with a newly built
// core, so no component or session carries over. Only the sockets and the frame live as long as
// the test object.
class TestWindowComponent : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::TestEnvironment> env;
    SocketTestEnvironment sockets;
    // Shared by the test functions that need no frame of their own. Those that count widgets rely
    // on earlier ones having been deleted or ended with their core.
    CTestFrame frame;
    // Declared after env, so it is also destroyed before it if the test object goes without
    // stopCore().
    std::unique_ptr<CCore> core;
    // These four are borrowed from the running core. They are valid from the end of startCore()
    // until stopCore(), which sets them back to null.
    void* dealing = nullptr;
    void* component = nullptr;
    void* subscriber = nullptr;
    void* candle = nullptr;

    int toComponent(int message, FX_WPARAM wparam = 0, FX_LPARAM lparam = 0)
    {
        return SendMessageCallback(component, message, wparam, lparam);
    }
    // The count comes from the dealing object, not from the window component, so it checks the
    // component's work from the other side.
    int widgets() { return SendMessageCallback(dealing, DEALING_FIXTURE_WIDGETS, 0, 0); }
    // Code 0 gives the total of recorded events, which codes() uses as its loop bound.
    int events(int code) { return SendMessageCallback(subscriber, DEALING_FIXTURE_EVENTS, code, 0); }
    // Reads the subscriber's record one event at a time and keeps the order, so a comparison
    // checks the sequence as well as the content. Send FIXTURE_RESET first, or events from the
    // start or an earlier step are included.
    QList<int> codes()
    {
        QList<int> out;
        for (int i = 0; i < events(0); ++i) {
            DealingEventCopy copy;
            std::memset(&copy, 0, sizeof(copy));
            SendMessageCallback(subscriber, DEALING_FIXTURE_EVENT, i, FX_LPARAM(&copy));
            out << copy.code;
        }
        return out;
    }
    // Runs the create message as the main window would and returns what the handler wrote into the
    // record. The result is the address of a QWidget, which callers pass back unchanged in later
    // messages.
    void* createIn(CTestFrame& host)
    {
        CREATEWINDOWCOMPONENT record = host.Record();
        record.component = reinterpret_cast<void*>(0x77);
        if (toComponent(FX_WINDOWCOMPONENT_CREATE, FX_WPARAM(&record)) != 0)
            return reinterpret_cast<void*>(0x1);
        return record.component;
    }
    // Builds the expected icon bytes by encoding the resource picture again as PNG. If the picture
    // can't be loaded or written the array stays empty, which names() checks before it compares
    // anything.
    static QByteArray iconPng()
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        // The buffer must be open for writing before the save, otherwise nothing reaches the byte
        // array.
        buffer.open(QIODevice::WriteOnly);
        QPixmap(QStringLiteral(":/zezedev.png")).save(&buffer, "PNG");
        return bytes;
    }
    // The order matters: the environment comes before the core, the fixtures are loaded before the
    // start message that they must receive, and the objects are looked up last. A failed check
    // returns at once and leaves the later pointers null.
    void startCore()
    {
        env = std::make_unique<fxtest::TestEnvironment>();
        QVERIFY(env->IsValid());
        core = std::make_unique<CCore>();
        QVERIFY(startFixtures(*core, {"fxfix_dealing", "fxfix_dealingsubscriber", "fxfix_dealingcandle"}));
        core->BroadcastMessage(CORE_START_MODULE, 0, 0);
        dealing = fx::FindInterface(&SendMessageCallback, core.get(), iface::Dealing, iface::OwnerTolmar,
                                    iface::DealingObject);
        component = fx::FindInterface(&SendMessageCallback, core.get(), iface::WindowComponent, iface::OwnerTolmar,
                                      iface::DealingComponent);
        subscriber = core->FirstInterface("DEALING_SUBSCRIBER", "", "DealingSubscriber");
        candle =
            fx::FindInterface(&SendMessageCallback, core.get(), iface::Candle, iface::OwnerTolmar, iface::CandleObject);
        QVERIFY(dealing && component && subscriber && candle);
    }
    // Undoes startCore() in reverse: modules are told to stop while the core still exists, then
    // the core goes, then its environment. A test may have broadcast the stop already, so modules
    // here can receive it twice.
    void stopCore()
    {
        // The core is null if the start failed before building it.
        if (core)
            core->BroadcastMessage(CORE_STOP_MODULE, 0, 0);
        core.reset();
        env.reset();
        dealing = component = subscriber = candle = nullptr;
    }

private slots:
    void initTestCase()
    {
        sockets.setUp();
        // Resources linked in from a library may need this explicit registration. Without it the
        // ":/" path read by iconPng() could find nothing.
        Q_INIT_RESOURCE(dealing);
    }
    void init() { startCore(); }
    void cleanup() { stopCore(); }

    void registeredUnderItsName()
    {
        QVERIFY(component);
        // The dealing object and its window component are registered separately, and the lookups
        // must not return one object for both names.
        QVERIFY(component != dealing);
    }

    // Both addresses must belong to live widgets; one good address out of two is not enough.
    void framesMustBeOurs_data()
    {
        QTest::addColumn<bool>("hostLive");
        QTest::addColumn<bool>("clientLive");
        QTest::addColumn<bool>("made");
        QTest::newRow("frame and client area of this application") << true << true << true;
        QTest::newRow("host no widget of ours") << false << true << false;
        QTest::newRow("client no widget of ours") << true << false << false;
        QTest::newRow("neither") << false << false << false;
    }
    void framesMustBeOurs()
    {
        // A refused frame is not an error for the sender: the message still returns 0, and the
        // refusal shows only as a null component in the record.
        QFETCH(bool, hostLive);
        QFETCH(bool, clientLive);
        QFETCH(bool, made);
        CTestFrame host(1000, 400);
        CREATEWINDOWCOMPONENT record = host.Record();
        // An address no widget of this application has.
        char foreign[64] = {};
        // The address is readable memory but holds no widget, so the component has to look it up
        // among the application's widgets rather than use it as one.
        if (!hostLive)
            record.parentWindow = reinterpret_cast<intptr_t>(foreign);
        // The offset keeps the two foreign addresses different when neither frame is live.
        if (!clientLive)
            record.clientWindow = reinterpret_cast<intptr_t>(foreign + 8);
        // A non-null mark set beforehand, so that a null afterwards proves the handler wrote the
        // field and did not merely leave it alone.
        record.component = reinterpret_cast<void*>(0x77);
        QCOMPARE(toComponent(FX_WINDOWCOMPONENT_CREATE, FX_WPARAM(&record)), 0);
        QCOMPARE(record.component != nullptr, made);
        QCOMPARE(widgets(), made ? 1 : 0);
        if (!made)
            return;
        auto* widget = static_cast<QWidget*>(record.component);
        QCOMPARE(widget->parentWidget(), &host.frame);
        QVERIFY(widget->isVisibleTo(&host.frame));
        // The resize message carries only the widget, no size. The new geometry must therefore
        // come from the frame: after 900 by 350 the widget covers (0, 0, 900, 350).
        host.frame.resize(900, 350);
        QCOMPARE(toComponent(FX_WINDOWCOMPONENT_RESIZE, FX_WPARAM(widget)), 0);
        QCOMPARE(widget->geometry(), QRect(0, 0, 900, 350));
        widget->hide();
        QCOMPARE(toComponent(FX_WINDOWCOMPONENT_SHOW, FX_WPARAM(widget)), 0);
        // Visibility is asked relative to the frame, so the check holds even if the frame itself
        // is not on screen.
        QVERIFY(widget->isVisibleTo(&host.frame));
        QCOMPARE(toComponent(FX_WINDOWCOMPONENT_DELETE, FX_WPARAM(widget)), 0);
        QCOMPARE(widgets(), 0);
    }

    // The main window may drop a frame before it asks for the widget's end.
    void aFrameThatGoesTakesItsWidget()
    {
        auto host = std::make_unique<CTestFrame>();
        void* widget = createIn(*host);
        QVERIFY(widget);
        QCOMPARE(widgets(), 1);
        // The widget is a child of the frame, so Qt destroys it along with the frame and no delete
        // message is sent. The count must drop from 1 to 0 by that alone.
        host.reset();
        QCOMPARE(widgets(), 0);
        // The pointer is now stale and serves only as a number to compare with the list. Delete
        // and resize ignore an unknown address and return 0, while a save request reports it with
        // 1.
        QCOMPARE(toComponent(FX_WINDOWCOMPONENT_DELETE, FX_WPARAM(widget)), 0);
        QCOMPARE(toComponent(FX_WINDOWCOMPONENT_RESIZE, FX_WPARAM(widget)), 0);
        QCOMPARE(toComponent(CORE_SAVE_REQUEST, FX_WPARAM(widget)), 1);
    }

    void messageTable_data()
    {
        // A result of 1 marks a request that could not be served: a null create or property
        // record, or a load or save for a widget not in the list. The remaining rows return 0 even
        // when there was nothing to act on.
        QTest::addColumn<int>("message");
        QTest::addColumn<int>("target"); // 0 null, 1 a listed widget, 2 a widget of no list
        QTest::addColumn<int>("result");
        QTest::newRow("5003 null record") << int(FX_WINDOWCOMPONENT_CREATE) << 0 << 1;
        QTest::newRow("3020 listed widget") << int(CORE_LOAD_REQUEST) << 1 << 0;
        QTest::newRow("3021 listed widget") << int(CORE_SAVE_REQUEST) << 1 << 0;
        QTest::newRow("3020 widget of no list") << int(CORE_LOAD_REQUEST) << 2 << 1;
        QTest::newRow("3021 widget of no list") << int(CORE_SAVE_REQUEST) << 2 << 1;
        QTest::newRow("3021 null widget") << int(CORE_SAVE_REQUEST) << 0 << 1;
        QTest::newRow("5004 widget of no list") << int(FX_WINDOWCOMPONENT_DELETE) << 2 << 0;
        QTest::newRow("5005 widget of no list") << int(FX_WINDOWCOMPONENT_RESIZE) << 2 << 0;
        QTest::newRow("5011 widget of no list") << int(FX_WINDOWCOMPONENT_SHOW) << 2 << 0;
        QTest::newRow("5005 null") << int(FX_WINDOWCOMPONENT_RESIZE) << 0 << 0;
        QTest::newRow("5020 null pointer") << int(FX_WINDOWCOMPONENT_GET_STATE) << 0 << 0;
        QTest::newRow("5001 null record") << int(FX_WINDOWCOMPONENT_GET_NAME) << 0 << 0;
        QTest::newRow("5022 null record") << int(FX_WINDOWCOMPONENT_GET_UNAME) << 0 << 0;
        QTest::newRow("10054 null record") << int(PROPERTY_CHANGE_DATA) << 0 << 1;
        QTest::newRow("unknown message") << 5999 << 1 << 0;
    }
    void messageTable()
    {
        QFETCH(int, message);
        QFETCH(int, target);
        QFETCH(int, result);
        void* widget = createIn(frame);
        QVERIFY(widget);
        // A real widget of this application, yet one the component never made, so being alive is
        // not enough to be accepted.
        QWidget foreign;
        coreSzNode node{nullptr, nullptr};
        // The node goes along as the second parameter with each message, though only the load and
        // save rows are about workspace data.
        const FX_WPARAM w = target == 0 ? 0 : target == 1 ? FX_WPARAM(widget) : FX_WPARAM(&foreign);
        QCOMPARE(toComponent(message, w, FX_LPARAM(&node)), result);
        // The listed widget is still there and still the only one.
        QCOMPARE(widgets(), 1);
        QCOMPARE(static_cast<QWidget*>(widget)->parentWidget(), &frame.frame);
        QCOMPARE(toComponent(FX_WINDOWCOMPONENT_DELETE, FX_WPARAM(widget)), 0);
        QCOMPARE(widgets(), 0);
    }

    void stateWord()
    {
        // Starts at 55 so that the 0 read back must have been written by the handler.
        int32_t state = 55;
        QCOMPARE(toComponent(FX_WINDOWCOMPONENT_GET_STATE, FX_WPARAM(&state)), 0);
        QCOMPARE(state, 0);
    }

    void propertyOfAForeignWidget()
    {
        void* widget = createIn(frame);
        QWidget foreign;
        PROPERTY_CHANGE change;
        std::memset(&change, 0, sizeof(change));
        // A valid record returns 0 whether its object is foreign, null or listed. Only a missing
        // record gives 1, as the message table shows.
        change.object = &foreign;
        change.apply = 1;
        QCOMPARE(toComponent(PROPERTY_CHANGE_DATA, FX_WPARAM(&change)), 0);
        change.object = nullptr;
        QCOMPARE(toComponent(PROPERTY_CHANGE_DATA, FX_WPARAM(&change)), 0);
        change.object = widget;
        QCOMPARE(toComponent(PROPERTY_CHANGE_DATA, FX_WPARAM(&change)), 0);
        QCOMPARE(widgets(), 1);
        toComponent(FX_WINDOWCOMPONENT_DELETE, FX_WPARAM(widget));
    }

    void names_data()
    {
        QTest::addColumn<bool>("unicode");
        // The icon's size is known only at run time, so -1 and -2 are codes that names() turns
        // into the exact size and one byte less. The five cases run once for each of the two name
        // messages.
        QTest::addColumn<int>("capacity"); // -1: exactly the icon's size
        QTest::addColumn<bool>("buffer");
        QTest::addColumn<bool>("icon");
        for (bool unicode : {false, true}) {
            const char* which = unicode ? "5022" : "5001";
            QTest::addRow("%s, room for the icon", which) << unicode << 4096 << true << true;
            QTest::addRow("%s, exactly the icon", which) << unicode << -1 << true << true;
            QTest::addRow("%s, capacity 0", which) << unicode << 0 << true << false;
            QTest::addRow("%s, one byte short", which) << unicode << -2 << true << false;
            QTest::addRow("%s, no buffer", which) << unicode << 4096 << false << false;
        }
    }
    void names()
    {
        QFETCH(bool, unicode);
        QFETCH(int, capacity);
        QFETCH(bool, buffer);
        QFETCH(bool, icon);
        const QByteArray png = iconPng();
        QVERIFY(!png.isEmpty());
        QVERIFY(!QImage::fromData(png, "PNG").isNull());
        // For an icon of 700 bytes, -1 would become 700 and the icon is copied; -2 would become
        // 699 and nothing is.
        if (capacity == -1)
            capacity = png.size();
        if (capacity == -2)
            capacity = png.size() - 1;
        // The fill byte shows whether the handler wrote into the buffer at all, even partly.
        QByteArray out(4096, char(0x5A));
        // The language file's text of the component's name.
        CNameTranslator translator;
        // The translator is a local object; its destructor takes it out of the application, also
        // when a failed comparison returns early.
        QCoreApplication::installTranslator(&translator);
        int32_t size = 0;
        if (unicode) {
            fxwcNameCompUnicode name;
            // Filling the record with non-zero bytes first means that the zeros checked below, in
            // the last name element and in word, were set by the handler.
            std::memset(&name, 0x5A, sizeof(name));
            name.picture = buffer ? out.data() : nullptr;
            name.size = capacity;
            QCOMPARE(toComponent(FX_WINDOWCOMPONENT_GET_UNAME, FX_WPARAM(&name)), 0);
            QCOMPARE(QString::fromUtf16(name.name), QStringLiteral("Dealing desk"));
            QCOMPARE(name.name[499], 0);
            QCOMPARE(name.word, 0);
            size = name.size;
        } else {
            nameComponent name;
            std::memset(&name, 0x5A, sizeof(name));
            name.picture = buffer ? out.data() : nullptr;
            name.size = capacity;
            QCOMPARE(toComponent(FX_WINDOWCOMPONENT_GET_NAME, FX_WPARAM(&name)), 0);
            // The narrow message gives this fixed text even with the translator installed; only
            // the Unicode message gives the translated name.
            QCOMPARE(QByteArray(name.name), QByteArray("Ids quarne"));
            QCOMPARE(name.word, 0);
            size = name.size;
        }
        if (icon) {
            QCOMPARE(size, png.size());
            QCOMPARE(out.left(png.size()), png);
        } else {
            // Without room or without a buffer, the size field keeps the capacity passed in and no
            // byte is copied. A caller can't learn the needed size from it.
            QCOMPARE(size, capacity);
            QCOMPARE(out, QByteArray(4096, char(0x5A)));
        }
    }

    // The account and the session come and go with the widget; the module's
    // stop is no session's end for the other modules.
    void noticesAroundAWidget()
    {
        // Clears the events recorded so far, so the next list holds only what the create request
        // causes.
        SendMessageCallback(subscriber, FIXTURE_RESET, 0, 0);
        void* idle = createIn(frame);
        QVERIFY(idle);
        QCOMPARE(codes(), QList<int>{FXD_CHANGE_STATE_IDS_OBJECT});
        SendMessageCallback(subscriber, FIXTURE_RESET, 0, 0);
        QCOMPARE(toComponent(FX_WINDOWCOMPONENT_DELETE, FX_WPARAM(idle)), 0);
        QCOMPARE(codes(), QList<int>{FXD_CHANGE_STATE_IDS_OBJECT});

        void* working = createIn(frame);
        QObject* session = nullptr;
        // The session is written through the second parameter. It is known here only as a QObject,
        // hence the string form of the signals below.
        QCOMPARE(SendMessageCallback(dealing, DEALING_FIXTURE_SESSION, FX_WPARAM(working), FX_LPARAM(&session)), 0);
        // Sounds and forms go to the fixture's recorders, not to the desktop.
        DealingFixtureCommand record;
        std::memset(&record, 0, sizeof(record));
        record.kind = DFC_RECORD;
        QCOMPARE(SendMessageCallback(dealing, DEALING_FIXTURE_COMMAND, FX_WPARAM(&record), 0), 0);
        CFakeDealer dealer;
        QVERIFY(dealer.Listen());
        dealer.UseGameModeLogin();
        // The spy must be connected before the login command, or an early signal would go unseen.
        QSignalSpy up(session, SIGNAL(StartInterfaceIds()));
        DealingFixtureCommand c;
        std::memset(&c, 0, sizeof(c));
        c.kind = DFC_LOGIN;
        c.widget = working;
        c.dataPort = dealer.Port(RoleData);
        c.dealerPort = dealer.Port(RoleDealer);
        std::strcpy(c.login, "demo");
        std::strcpy(c.password, "secret");
        QCOMPARE(SendMessageCallback(dealing, DEALING_FIXTURE_COMMAND, FX_WPARAM(&c), 0), 0);
        // The command returning 0 does not mean that the session is up. The wait runs the event
        // loop, so the exchange with the fake dealer can proceed, for at most ten seconds.
        QVERIFY(up.wait(10000));

        // A quote with no record reaches the component but changes nothing;
        // a real one reprices the session.
        QSignalSpy repriced(session, SIGNAL(ChangeIdsQuote(const CInstrument*)));
        DealingFixtureQuote quote;
        std::memset(&quote, 0, sizeof(quote));
        std::strcpy(quote.name, "EUR");
        quote.close = 1.35f;
        quote.withoutRecord = 1;
        // At least one receiver shows that the quote was delivered, so the unchanged signal count
        // is the component's doing and not a lost message.
        QVERIFY(SendMessageCallback(candle, DEALING_FIXTURE_QUOTE, FX_WPARAM(&quote), 0) >= 1);
        QCOMPARE(repriced.count(), 0);
        quote.withoutRecord = 0;
        QVERIFY(SendMessageCallback(candle, DEALING_FIXTURE_QUOTE, FX_WPARAM(&quote), 0) >= 1);
        QCOMPARE(repriced.count(), 1);
        // A quote for no object at all.
        fxtrUpdateQuote update;
        std::memset(&update, 0, sizeof(update));
        QCOMPARE(toComponent(FXTR_UPDATE_QUOTE, 0, FX_LPARAM(&update)), 0);
        QCOMPARE(repriced.count(), 1);

        SendMessageCallback(subscriber, FIXTURE_RESET, 0, 0);
        QCOMPARE(toComponent(FX_WINDOWCOMPONENT_DELETE, FX_WPARAM(working)), 0);
        // A logged-in widget gives up its account first and then reports the state change. The
        // idle widget above, which had no account, reported only the state change.
        QCOMPARE(codes(), (QList<int>{FXD_DEL_ACCOUNT, FXD_CHANGE_STATE_IDS_OBJECT}));

        // A third widget, never logged in, is left in place so that the module's stop has
        // something to remove.
        QVERIFY(createIn(frame));
        SendMessageCallback(subscriber, FIXTURE_RESET, 0, 0);
        core->BroadcastMessage(CORE_STOP_MODULE, 0, 0);
        QCOMPARE(widgets(), 0);
        QVERIFY(!codes().contains(FXD_CHANGE_STATE_IDS_OBJECT));
    }

    // Requests that yield a widget already listed keep one entry; a request
    // with no frame of ours leaves an empty entry that no walk sees.
    void oneEntryPerWidget()
    {
        // These components are built directly and called through their message entry, apart from
        // the one in the running core, which gives access to their lists.
        CSameWidgetComponent list;
        CTestFrame host;
        CREATEWINDOWCOMPONENT record = host.Record();
        QCOMPARE(list.ReceiveMessageWrap(&list, FX_WINDOWCOMPONENT_CREATE, FX_WPARAM(&record), 0), 0);
        // CPlainWidget has two bases, so the cast goes through QWidget first: that is the address
        // the record carries.
        QCOMPARE(record.component, static_cast<void*>(static_cast<QWidget*>(list.widget)));
        QCOMPARE(list.ReceiveMessageWrap(&list, FX_WINDOWCOMPONENT_CREATE, FX_WPARAM(&record), 0), 0);
        QCOMPARE(int(list.widgets().size()), 1);
        QCOMPARE(list.entryCount(), 1);

        CStandartIds plain;
        CREATEWINDOWCOMPONENT none;
        std::memset(&none, 0, sizeof(none));
        none.component = reinterpret_cast<void*>(0x77);
        QCOMPARE(plain.ReceiveMessageWrap(&plain, FX_WINDOWCOMPONENT_CREATE, FX_WPARAM(&none), 0), 0);
        QCOMPARE(none.component, nullptr);
        // entryCount() includes the empty entry and widgets() leaves it out, so the same list
        // shows 1 and nothing.
        QCOMPARE(plain.entryCount(), 1);
        QVERIFY(plain.widgets().empty());
        // Both calls walk the list, whose only entry is empty. Returning without touching a null
        // widget is the whole check.
        plain.ReConnect();
        plain.ExitGM();

        // The list's widget takes the workspace and the settings page.
        coreSzNode node{nullptr, nullptr};
        const FX_WPARAM w = FX_WPARAM(static_cast<QWidget*>(list.widget));
        QCOMPARE(list.ReceiveMessageWrap(&list, CORE_LOAD_REQUEST, w, FX_LPARAM(&node)), 0);
        QCOMPARE(list.ReceiveMessageWrap(&list, CORE_SAVE_REQUEST, w, FX_LPARAM(&node)), 0);
        // The load request arrives as 1 and the save request as 0, in the order sent.
        QCOMPARE(list.widget->serialized, (QList<int>{1, 0}));
        PROPERTY_CHANGE change;
        std::memset(&change, 0, sizeof(change));
        change.object = list.widget;
        change.apply = 1;
        QCOMPARE(list.ReceiveMessageWrap(&list, PROPERTY_CHANGE_DATA, FX_WPARAM(&change), 0), 0);
        change.apply = 0;
        QCOMPARE(list.ReceiveMessageWrap(&list, PROPERTY_CHANGE_DATA, FX_WPARAM(&change), 0), 0);
        QCOMPARE(list.widget->applied, (QList<int>{1, 0}));
        // QPointer turns null when its object is destroyed. This shows that the delete message
        // ends the widget before it returns, rather than just dropping it from the list.
        QPointer<QWidget> gone(list.widget);
        QCOMPARE(list.ReceiveMessageWrap(&list, FX_WINDOWCOMPONENT_DELETE, w, 0), 0);
        QVERIFY(list.widgets().empty());
        QVERIFY(gone.isNull());
    }
};

// Supplies main() with the application object that widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestWindowComponent)
#include "tst_windowcomponent.moc"
