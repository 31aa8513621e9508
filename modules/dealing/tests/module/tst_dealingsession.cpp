// A dealing widget's session through the real core: logged in against the
// scripted dealer by the fixture build's control message, its account and
// position notices at a "DealingEvent" subscriber, quotes from the stand-in
// quote provider, the dealing-interface answers about it, and its stop.
#include "core/app/core.h"
#include "core/testing/fixturehost.h"
#include "modkit/module/interfacekey.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/dealingrecords.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/records/quoterecords.h"
#include "modkit/testing/loopbackpeer.h"
#include "modkit/testing/testenvironment.h"
#include "modules/dealing/tests/common/dealingfixture.h"
#include "modules/dealing/tests/common/fakedealer.h"
#include "modules/dealing/tests/common/scripts.h"
#include "modules/dealing/tests/common/testframe.h"

#include <QSignalSpy>
#include <QtTest>

#include <cstring>

using namespace dealingtest;

// The slots form one scenario and depend on their order: the first logs in and fills widget,
// session and dealer, the middle ones use the working session, and the last one ends it. Those
// after the login check session first, so a login that never got a session makes them fail at once
// instead of using a null pointer.
class TestDealingSession : public QObject
{
    Q_OBJECT

    fxtest::TestEnvironment* env = nullptr;
    SocketTestEnvironment sockets;
    CCore* core = nullptr;
    void* dealing = nullptr;
    void* component = nullptr;
    dealingtest::CTestFrame frame;
    void* subscriber = nullptr;
    void* candle = nullptr;
    void* widget = nullptr;
    // The session and the widget belong to the module and are only borrowed here. After the widget
    // is deleted the session pointer is good only as a handle value, not for access.
    QObject* session = nullptr;
    std::unique_ptr<CFakeDealer> dealer;

    int toDealing(int message, FX_WPARAM wparam = 0, FX_LPARAM lparam = 0)
    {
        return SendMessageCallback(dealing, message, wparam, lparam);
    }
    // Code 0 counts the events of every kind, which makes it the upper bound for eventAt().
    // Another code counts only its own events.
    int events(int code) { return SendMessageCallback(subscriber, DEALING_FIXTURE_EVENTS, code, 0); }
    DealingEventCopy eventAt(int index)
    {
        DealingEventCopy copy;
        std::memset(&copy, 0, sizeof(copy));
        copy.code = -1;
        SendMessageCallback(subscriber, DEALING_FIXTURE_EVENT, index, FX_LPARAM(&copy));
        return copy;
    }
    // Lists the codes recorded since an earlier reading of events(0). If that reading was 5 and
    // the total is now 7, the events at 5 and 6 are returned; with nothing new the list is empty.
    QList<int> codesFrom(int first)
    {
        QList<int> out;
        for (int i = first; i < events(0); ++i)
            out << eventAt(i).code;
        return out;
    }
    // Reads one entry of the module's sound or dialog list. An index past the end gives an empty
    // string, so a missing entry shows up as a failed comparison.
    QString recorded(int kind, int index)
    {
        DealingFixtureCommand c;
        std::memset(&c, 0, sizeof(c));
        c.kind = kind;
        c.number = index;
        toDealing(DEALING_FIXTURE_COMMAND, FX_WPARAM(&c));
        return QString::fromUtf8(c.text);
    }
    // Adds up the frames of types 141 and 164 over all that the dealer received, and wants exactly
    // two. A repeated login would make it three and let the wait run out.
    bool loginsArrived()
    {
        int n = 0;
        for (const Frame& f : dealer->Frames())
            n += (f.type == 141 || f.type == 164);
        return n == 2;
    }

private slots:
    void initTestCase()
    {
        sockets.setUp();
        env = new fxtest::TestEnvironment();
        QVERIFY(env->IsValid());
        core = new CCore();
        QVERIFY(startFixtures(*core, {"fxfix_dealing", "fxfix_dealingsubscriber", "fxfix_dealingcandle"}));
        core->BroadcastMessage(CORE_START_MODULE, 0, 0);
        dealing =
            fx::FindInterface(&SendMessageCallback, core, iface::Dealing, iface::OwnerTolmar, iface::DealingObject);
        component = fx::FindInterface(&SendMessageCallback, core, iface::WindowComponent, iface::OwnerTolmar,
                                      iface::DealingComponent);
        subscriber = core->FirstInterface("DEALING_SUBSCRIBER", "", "DealingSubscriber");
        candle = fx::FindInterface(&SendMessageCallback, core, iface::Candle, iface::OwnerTolmar, iface::CandleObject);
        QVERIFY(dealing && component && subscriber && candle);
    }

    void cleanupTestCase()
    {
        // The scripted dealer goes first, while the core is still there. Resetting is harmless if
        // the login slot never got as far as creating it.
        dealer.reset();
        if (core)
            core->BroadcastMessage(CORE_STOP_MODULE, 0, 0);
        delete core;
        delete env;
    }

    void logsInThroughTheCore()
    {
        CREATEWINDOWCOMPONENT record = frame.Record();
        SendMessageCallback(component, FX_WINDOWCOMPONENT_CREATE, FX_WPARAM(&record), 0);
        widget = record.component;
        QVERIFY(widget);
        QCOMPARE(toDealing(DEALING_FIXTURE_SESSION, FX_WPARAM(widget), FX_LPARAM(&session)), 0);
        QVERIFY(session);
        // Clears the events that creating the widget has caused, so what is counted from here on
        // belongs to the login.
        SendMessageCallback(subscriber, FIXTURE_RESET, 0, 0);

        // Not working yet: a dialog request gets the login-first form.
        DealingFixtureCommand c;
        std::memset(&c, 0, sizeof(c));
        // Recording has to be on before the request below: the form is then noted and accepted at
        // once instead of waiting for a user.
        c.kind = DFC_RECORD;
        QCOMPARE(toDealing(DEALING_FIXTURE_COMMAND, FX_WPARAM(&c)), 0);
        QCOMPARE(toDealing(FXD_SHOW_REPORT, FX_WPARAM(session)), 1);
        QCOMPARE(recorded(DFC_MODAL, 0), QStringLiteral("Attention!|Please login to access trading tools"));

        dealer = std::make_unique<CFakeDealer>();
        QVERIFY(dealer->Listen());
        // The same record is used again for the login. The ports are read after Listen() has
        // succeeded, because they are those the dealer is really listening on.
        c.kind = DFC_LOGIN;
        c.widget = widget;
        c.dataPort = dealer->Port(RoleData);
        c.dealerPort = dealer->Port(RoleDealer);
        std::strcpy(c.login, "demo");
        std::strcpy(c.password, "secret");
        QCOMPARE(toDealing(DEALING_FIXTURE_COMMAND, FX_WPARAM(&c)), 0);
        // The answers are held back until the login frames have come in, so the script does not
        // run ahead of the client.
        QTRY_VERIFY_WITH_TIMEOUT(loginsArrived(), 10000);
        // Each spy is set up before the frames that trigger its signal, otherwise a quick signal
        // would be missed. The signals are given as text because the session is known here only as
        // a QObject.
        QSignalSpy dealerUp(session, SIGNAL(DealerServerIsConnect()));
        // The dealer connection is answered first, and the data script is sent only once the
        // session reports that connection as up.
        dealer->Send(RoleDealer, 192, LoginAnswer(3, 2, 0x20));
        QVERIFY(dealerUp.wait(5000));
        QSignalSpy working(session, SIGNAL(StartInterfaceIds()));
        // The data server's script. The order of the frames matters: it opens with the login
        // answer and closes with 207, as the dealer's script below does too. The instruments come
        // before the positions, which refer to them by index: {1, 1.0} turns up later as one lot
        // of EUR/USD.
        for (const auto& f : QList<QPair<int, QByteArray>>{{192, LoginAnswer(3, 2, 0x20)},
                                                           {172, Version(1, 0, 0, 1)},
                                                           {206, {}},
                                                           {90, ThreeInstruments()},
                                                           {209, Positions209({{1, 1.0}})},
                                                           {213, UserInfoStepRecord(QStringLiteral("demo"))},
                                                           {208, QByteArray(1, 0)},
                                                           {212, Tariff(204, QStringLiteral("Platinum"))},
                                                           {207, {}}})
            dealer->Send(RoleData, f.first, f.second);
        for (const auto& f : QList<QPair<int, QByteArray>>{{172, Version(1, 0, 0, 2)},
                                                           {206, {}},
                                                           {185, MarketRanges(-1, 1, -1, 0, 99)},
                                                           {215, DealOptions("<P BtnCancelInstant=\"2000\"/>")},
                                                           {208, QByteArray(1, 0)},
                                                           {207, {}}})
            dealer->Send(RoleDealer, f.first, f.second);
        // The session counts as started only after both scripts; neither is checked on its own.
        QVERIFY(working.wait(10000));

        // The account went up, once, with its record.
        QTRY_COMPARE(events(FXD_ADD_ACCOUNT), 1);
        DealingEventCopy account;
        // Other events may surround the account notice, so it is searched for by code. The count
        // was just found to be 1, so the match is unique.
        for (int i = 0; i < events(0); ++i)
            if (eventAt(i).code == FXD_ADD_ACCOUNT)
                account = eventAt(i);
        QCOMPARE(account.size, int(FX_RECORD_SIZE(300, 2)));
        fxdDealAccount up;
        std::memcpy(&up, account.payload, sizeof(up));
        // The fields are copied into locals first, because QCOMPARE takes its arguments by
        // reference and a field inside such a byte-exact record may not be aligned for that.
        void* const upDealing = up.dealing;
        void* const upSession = up.session;
        const int32_t upKind = up.accountKind;
        QCOMPARE(upDealing, dealing);
        QCOMPARE(upSession, static_cast<void*>(session));
        QCOMPARE(QByteArray(up.login), QByteArray("demo"));
        QCOMPARE(upKind, 1);
        // Everything from byte 275 to the end of the record has to be zero. It is compared as raw
        // bytes, so leftovers that no named field would show are caught as well.
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(account.payload) + 275, int(sizeof(up)) - 275),
                 QByteArray(int(sizeof(up)) - 275, 0));
        // The log-in sound of the default list, in the core's sound folder.
        coreFolderPath folder;
        std::memset(&folder, 0, sizeof(folder));
        folder.type = FX_FOLDER_SOUNDS;
        QCOMPARE(core->SendMessage(core, CORE_GET_FOLDER_PATH, FX_WPARAM(&folder), 0), 0);
        const QString sounds = QString::fromUtf16(folder.path);
        QVERIFY(!sounds.isEmpty());
        // A recorded sound is the element number, a space and the path, hence the "1 " in front of
        // the folder.
        QCOMPARE(recorded(DFC_SOUND, 0), QStringLiteral("1 ") + sounds + QStringLiteral("/startQuarne.wav"));
        fxCountIds count{};
        QCOMPARE(toDealing(FXD_GET_COUNT_ACCOUNT, FX_WPARAM(&count)), 0);
        QCOMPARE(count.working, 1);
        // Every instrument asked for its quotes once.
        QCOMPARE(SendMessageCallback(candle, DEALING_FIXTURE_SUBSCRIPTIONS, FXTR_SUBSCRIBE, 0), 3);
    }

    void answersAboutTheSession()
    {
        QVERIFY(session);
        // The -1 cannot be a valid count, so the 1 below must come from the module. The next query
        // reuses the variable and has to overwrite that 1 with 0.
        int32_t n = -1;
        QCOMPARE(toDealing(FXD_GET_COUNT_POSITION, FX_WPARAM(session), FX_LPARAM(&n)), 0);
        QCOMPARE(n, 1);
        QCOMPARE(toDealing(FXD_GET_COUNT_ORDERS, FX_WPARAM(session), FX_LPARAM(&n)), 0);
        QCOMPARE(n, 0);
        fxdPosition positions[3];
        std::memset(positions, 0, sizeof(positions));
        // The count works both ways: going in it gives the room in the array, here 3, and coming
        // back it gives the number of entries filled, here 1.
        fxdListPositions list{3, positions};
        QCOMPARE(toDealing(FXD_GET_LIST_POSITION, FX_WPARAM(session), FX_LPARAM(&list)), 0);
        QCOMPARE(list.count, 1);
        QCOMPARE(QByteArray(positions[0].fullName), QByteArray("EUR/USD"));
        const float lots = positions[0].lots;
        QCOMPARE(lots, 1.0f);
        unsigned char busy = 9;
        QCOMPARE(toDealing(FXD_IS_DEALING_BUSY, FX_WPARAM(session), FX_LPARAM(&busy)), 0);
        QCOMPARE(int(busy), 0);
        fxdChangePos change;
        std::memset(&change, 0, sizeof(change));
        change.session = session;
        change.operation = 2;
        QCOMPARE(toDealing(FXD_SET_POS_WORK, FX_WPARAM(&change)), 0);
        change.operation = 0;
        QCOMPARE(toDealing(FXD_SET_POS_WORK_WIZARD, FX_WPARAM(&change)), 0);
        // The record is reused, so operation is still 0 from the wizard call; only the instrument
        // is new.
        std::strcpy(change.instrument, "EUR");
        QCOMPARE(toDealing(FXD_SET_POS_WORK, FX_WPARAM(&change)), 0);
        // The request reaches the widget as a posted event, after the call has returned. Only a
        // lower bound is tested, since other events may be counted too.
        QTRY_VERIFY(toDealing(DEALING_FIXTURE_POSTED_EVENTS, FX_WPARAM(widget)) >= 1);
        QCOMPARE(toDealing(FXD_SHOW_DEALING_PROTOCOL, FX_WPARAM(session)), 1);
        // Index 1, because the login form from the first slot is still entry 0: the list has not
        // been cleared since.
        QCOMPARE(recorded(DFC_MODAL, 1),
                 QStringLiteral("Versions info|")); // the box is no message form: its title is what the recorder reads
    }

    void quotesRepriceThePositions()
    {
        QVERIFY(session);
        QSignalSpy repriced(session, SIGNAL(ChangeIdsQuote(const CInstrument*)));
        DealingFixtureQuote quote;
        std::memset(&quote, 0, sizeof(quote));
        std::strcpy(quote.name, "EUR");
        quote.close = 1.3466f;
        QCOMPARE(SendMessageCallback(candle, DEALING_FIXTURE_QUOTE, FX_WPARAM(&quote), 0), 1);
        // The count is read without waiting, so the quote has to travel from the provider to the
        // session's signal within the send call itself.
        QCOMPARE(repriced.count(), 1);
    }

    void positionChangesReachTheSubscriber()
    {
        QVERIFY(session);
        // Marks where the login's events end, so that only what the next frame causes is looked
        // at.
        const int first = events(0);
        // EUR/USD grows, USD/CHF opens.
        dealer->Send(RoleData, 209, Positions209({{1, 2.0}, {0, -1.0}}));
        // Only the addition is waited for; the change from the same frame must have been told by
        // then as well.
        QTRY_VERIFY(events(FXD_ADD_POSITION) >= 1);
        const QList<int> codes = codesFrom(first);
        QVERIFY(codes.contains(FXD_CHANGE_POSITION));
        QVERIFY(codes.contains(FXD_ADD_POSITION));
        for (int i = first; i < events(0); ++i) {
            const DealingEventCopy e = eventAt(i);
            // Events of other kinds may lie in between and have other sizes, so just the two
            // position notices are measured.
            if (e.code == FXD_ADD_POSITION || e.code == FXD_CHANGE_POSITION)
                QCOMPARE(e.size, int(FX_RECORD_SIZE(79, 1)));
        }
    }

    void theServerClosesTheSession()
    {
        QVERIFY(session);
        QSignalSpy stopped(session, SIGNAL(StopSession(int)));
        dealer->Send(RoleData, 59);
        QVERIFY(stopped.wait(5000));
        // Read at once after the wait, so the account's removal has to be told by the time the
        // stop signal has been handled.
        QCOMPARE(events(FXD_DEL_ACCOUNT), 1);
        // The third dialog of the scenario, after the login form and the versions box. A further
        // dialog in an earlier slot would shift this index.
        QCOMPARE(recorded(DFC_MODAL, 2), QStringLiteral("Attention!|The dealing server has closed the session."));
        fxCountIds count{};
        toDealing(FXD_GET_COUNT_ACCOUNT, FX_WPARAM(&count));
        QCOMPARE(count.working, 0);
        SendMessageCallback(component, FX_WINDOWCOMPONENT_DELETE, FX_WPARAM(widget), 0);
        int32_t n = -1;
        // The widget is gone and its session is no longer known: the query answers 1 and leaves
        // the -1 untouched.
        QCOMPARE(toDealing(FXD_GET_COUNT_POSITION, FX_WPARAM(session), FX_LPARAM(&n)), 1);
        QCOMPARE(n, -1);
        // Takes the recording handlers out of the module before cleanup stops it.
        toDealing(FIXTURE_RESET);
    }
};

QTEST_MAIN(TestDealingSession)
#include "tst_dealingsession.moc"
