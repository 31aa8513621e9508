// The dealing interface as other modules use it, through the real core: a
// caller plug-in sends 16000-16045 to the "DEALING" handle while one of two
// dealing widgets is logged in, through "transport.cfg", to a scripted dealer
// playing the game-mode dealer's sequence; forms and boxes go to the
// plug-in's modal recorder, position events are read where they arrive.
#include "modules/dealing/protocol/bytes.h"
#include "modules/dealing/protocol/wire.h"
#include "modules/dealing/tests/terminal/terminalharness.h"

#include "modkit/ui/desktophelpers.h"

#include <QCoreApplication>
#include <QTreeWidget>
#include <QUrl>

using namespace dealingtest;
using namespace terminaltest;

namespace {
// One EUR/USD position with both limits set, one USD/CHF sale without.
QByteArray TwoPositions()
{
    // Body of one 209 frame: both positions are written back to back into the same buffer. Their
    // order matters, since positionsAndOrders() expects EUR/USD as the first record of either
    // list.
    std::vector<unsigned char> bytes;
    dealproto::ByteWriter w(bytes);
    wire::Position eur;
    eur.instrumentId = 1;
    // Later read back through the interface as 1.0 lot. The rates are whole numbers scaled by
    // digits, so 13456 with 4 digits is 1.3456.
    eur.amount = 1000000;
    eur.openRate = 13456;
    eur.digits = 4;
    // Each limit of a position counts as an order of its own, so these two flags are what make the
    // order count 2. The USD/CHF position leaves its flags alone and adds none.
    eur.takeProfitFlag = 1;
    eur.takeProfit = 5000;
    eur.stopLossFlag = 1;
    eur.stopLoss = 2500;
    eur.openTime = 1;
    wire::WritePosition(w, 209, eur);
    wire::Position chf;
    chf.instrumentId = 0;
    // The sign carries the direction: a negative amount is a sale.
    chf.amount = -2000000;
    chf.openRate = 9123;
    chf.digits = 4;
    chf.openTime = 2;
    wire::WritePosition(w, 209, chf);
    // QByteArray copies the bytes here, so the result outlives the local vector.
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
}
} // namespace

// The tests share one login and one pair of widgets, and Qt Test runs the slots in the order they
// are declared. A test that needs the logged-in account must therefore stand before
// deletedWidgetLeavesAnUnownedHandle(), which deletes the working widget and leaves nobody logged
// in.
class TestDealingInterface : public QObject
{
    Q_OBJECT

    Terminal terminal;
    // Created first and destroyed last, so that the terminal has a server to talk to for its whole
    // life.
    std::unique_ptr<CFakeDealer> dealer;
    void* caller = nullptr;
    void* working = nullptr; // the logged-in widget
    void* idle = nullptr; // the other one
    // Sessions, not widgets, are what the requests take as their handle. This value is kept after
    // its widget is deleted, because the last test needs a handle that has gone stale.
    void* session = nullptr;
    void* idleSession = nullptr;

    // Sends one request from the caller plug-in rather than from the test itself, and returns the
    // plug-in's answer. The TerminalCall lives on this stack frame and is passed by address, so it
    // is valid only until SendMessageCallback returns. Output records travel as const pointers
    // too, although the receiver may write through them.
    int call(int message, const void* wparam, const void* lparam = nullptr)
    {
        TerminalCall c{message, intptr_t(wparam), intptr_t(lparam)};
        return SendMessageCallback(caller, TERMINAL_FIXTURE_CALL, FX_WPARAM(&c), 0);
    }
    int positionEvents()
    {
        // Posted events reach the widget once the loop runs.
        QCoreApplication::sendPostedEvents();
        // Index -1 asks for the number of events recorded so far; an index from 0 up asks for that
        // event, as dialogRequests() does.
        return int(terminal.Ask(TC_POSITION_EVENT, nullptr, -1).value);
    }

private slots:
    void initTestCase()
    {
        // The order counts: the dealer has to listen before ServerSection() can describe it, and
        // transport.cfg has to be in the prepared folder before the core starts. If a check in
        // this slot fails, Qt Test runs none of the tests.
        dealer = std::make_unique<CFakeDealer>();
        QVERIFY(dealer->Listen());
        dealer->UseGameModeLogin();
        QVERIFY(terminal.Prepare());
        QVERIFY(terminal.Write("transport.cfg", ServerSection(*dealer)));
        // The edition's links come from the core's built-in English edition.
        QVERIFY(terminal.Start({"fxfix_dealingterminal", "fxfix_dealingsubscriber", "fxfix_dealingcaller"},
                               [](CCore& core) { core.LoadCustomization(QStringLiteral("English")); }));
        caller = terminal.core->FirstInterface("DEALING_CALLER", "", "DealingCaller");
        QVERIFY(caller);
        // Ask() returns the command record, while the result code of the request is left in
        // terminal.last, hence the two checks.
        QCOMPARE(terminal.Ask(TC_RECORD).kind, int(TC_RECORD));
        QCOMPARE(terminal.last, 0);

        // Two widgets, of which one logs in: the account counts can then differ (1 working, 2 in
        // total), and the idle session serves the requests that need an account without a login.
        working = terminal.CreateWidget();
        idle = terminal.CreateWidget();
        QVERIFY(working && idle);
        session = terminal.Session(working);
        idleSession = terminal.Session(idle);
        QVERIFY(session && idleSession);
        // A result of 0 means that the login has begun. The connections complete while the event
        // loop runs, so the state is polled until it reaches 2, the value these tests take for
        // logged in.
        QCOMPARE(terminal.Login(working, "demo", "secret"), 0);
        QTRY_COMPARE_WITH_TIMEOUT(terminal.State(working), 2, 10000);
        // Both connections went to the "QFReal" entry of transport.cfg.
        QCOMPARE(dealer->Connections(RoleData), 1);
        // One login opens two connections, one for each role, and the name typed into the form has
        // to arrive on them.
        QCOMPARE(dealer->Connections(RoleDealer), 1);
        for (const Frame& f : LoginsAt(*dealer))
            QCOMPARE(LoginOf(f.body), QStringLiteral("demo"));
        dealer->Send(RoleData, 209, TwoPositions());
        int32_t positions = 0;
        // The frame arrives some time after Send(), and QTRY_VERIFY evaluates its expression again
        // on each poll. The comma expression repeats the request every time and then tests the
        // fresh count; a single call before the macro would be compared with its old result for
        // ever.
        QTRY_VERIFY((call(FXD_GET_COUNT_POSITION, session, &positions), positions == 2));
    }

    void cleanupTestCase()
    {
        // The terminal goes first, so that its connections are closed from its own side while the
        // dealer still exists.
        terminal.Stop();
        dealer.reset();
    }

    void accounts()
    {
        // Starts at -1, a value no count can have, so a field left unwritten shows.
        fxCountIds count{-1, -1};
        QCOMPARE(call(FXD_GET_COUNT_ACCOUNT, &count), 0);
        QCOMPARE(count.working, 1);
        QCOMPARE(count.total, 2);

        fxdDealAccount entries[2];
        std::memset(entries, 0x5A, sizeof(entries));
        // The count field works both ways: the caller puts in the room it has, and the plug-in
        // puts back how many entries it filled. With room for 0, the array must keep its 0x5A
        // pattern even though the pointer is valid.
        fxdListDealAccount list{0, entries};
        QCOMPARE(call(FXD_GET_LIST_ACCOUNT, &list), 0);
        QCOMPARE(list.count, 0);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(entries), int(sizeof(entries))),
                 QByteArray(int(sizeof(entries)), 0x5A));
        list.count = 2;
        QCOMPARE(call(FXD_GET_LIST_ACCOUNT, &list), 0);
        // Room for two, yet one entry comes back: the list holds the logged-in account and leaves
        // out the idle widget that the total above includes. The second entry must stay as it was.
        QCOMPARE(list.count, 1);
        // Copied to locals because QCOMPARE takes its arguments by reference, which a field of a
        // packed record may not allow.
        void* const entryDealing = entries[0].dealing;
        void* const entrySession = entries[0].session;
        QCOMPARE(entryDealing, terminal.dealing);
        QCOMPARE(entrySession, session);
        QCOMPARE(QByteArray(entries[0].login), QByteArray("demo"));
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(&entries[1]), int(sizeof(entries[1]))),
                 QByteArray(int(sizeof(entries[1])), 0x5A));
    }

    void positionsAndOrders_data()
    {
        QTest::addColumn<int>("message");
        QTest::addColumn<int>("capacity");
        QTest::addColumn<int>("filled");
        // Two records exist for either message, so the expected number is the smaller of the
        // capacity and 2: room for 1 gives 1, for 3 gives 2, for 0 gives 0.
        QTest::newRow("positions, room for one") << int(FXD_GET_LIST_POSITION) << 1 << 1;
        QTest::newRow("positions, room for three") << int(FXD_GET_LIST_POSITION) << 3 << 2;
        QTest::newRow("positions, no room") << int(FXD_GET_LIST_POSITION) << 0 << 0;
        QTest::newRow("orders, room for one") << int(FXD_GET_LIST_ORDERS) << 1 << 1;
        QTest::newRow("orders, room for three") << int(FXD_GET_LIST_ORDERS) << 3 << 2;
        QTest::newRow("orders, no room") << int(FXD_GET_LIST_ORDERS) << 0 << 0;
    }
    // Counts, and lists filled with whole records up to the capacity.
    void positionsAndOrders()
    {
        QFETCH(int, message);
        QFETCH(int, capacity);
        QFETCH(int, filled);
        int32_t n = -1;
        QCOMPARE(call(FXD_GET_COUNT_POSITION, session, &n), 0);
        QCOMPARE(n, 2);
        QCOMPARE(call(FXD_GET_COUNT_ORDERS, session, &n), 0);
        QCOMPARE(n, 2); // both limits of the EUR/USD position
        const bool orders = message == FXD_GET_LIST_ORDERS;
        const int record = orders ? int(sizeof(fxdOrder)) : int(sizeof(fxdPosition));
        // The size is part of the interface between modules, and it is also the stride used for
        // the offsets below, so it is checked before the buffer is laid out.
        QCOMPARE(record, orders ? int(FX_RECORD_SIZE(78, 1)) : int(FX_RECORD_SIZE(79, 1)));
        // Three records long whatever the capacity, so that writing past the stated room lands in
        // pattern bytes and not outside the buffer.
        QByteArray buffer(3 * record, char(0x5A));
        int32_t count = capacity;
        if (orders) {
            fxdListOrder list{capacity, reinterpret_cast<fxdOrder*>(buffer.data())};
            QCOMPARE(call(message, session, &list), 0);
            count = list.count;
        } else {
            fxdListPositions list{capacity, reinterpret_cast<fxdPosition*>(buffer.data())};
            QCOMPARE(call(message, session, &list), 0);
            count = list.count;
        }
        QCOMPARE(count, filled);
        // With a capacity of 1, records two and three must still be all 0x5A; with 3, the third
        // must be, since two were filled. This catches a partly written record as well.
        QCOMPARE(buffer.mid(filled * record), QByteArray((3 - filled) * record, char(0x5A)));
        if (filled > 0 && orders) {
            // Copied out with memcpy because the byte buffer promises no alignment for the record
            // type.
            fxdOrder first;
            std::memcpy(&first, buffer.constData(), sizeof(first));
            QCOMPARE(QByteArray(first.fullName), QByteArray("EUR/USD"));
            QCOMPARE(int(first.kind), 0);
            QCOMPARE(first.orderNumber, 65536u);
        }
        if (filled > 0 && !orders) {
            fxdPosition first;
            std::memcpy(&first, buffer.constData(), sizeof(first));
            QCOMPARE(QByteArray(first.fullName), QByteArray("EUR/USD"));
            // 1.0 lot is the amount of 1000000 that TwoPositions() sent.
            const float lots = first.lots;
            QCOMPARE(lots, 1.0f);
        }
    }

    // Requests that open a dealing dialog post one position event to the
    // widget, or nothing.
    void dialogRequests_data()
    {
        QTest::addColumn<int>("message");
        QTest::addColumn<int>("operation");
        QTest::addColumn<QByteArray>("instrument");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("kind"); // -1: nothing posted
        QTest::addColumn<QString>("posted");
        // The result is 0 in each of these rows, including those that post nothing, so it does not
        // tell whether a dialog was asked for. The number of posted events and their kind do: 0
        // for deal, 1 for order, 2 for close, 3 for the wizard.
        QTest::newRow("deal: open dialog") << int(FXD_SET_POS_WORK) << 0 << QByteArray("EUR") << 0 << 0 << "EUR";
        // The main window's Trade button names no instrument: the row selected
        // in the position form (the USD/CHF position here) is taken.
        QTest::newRow("deal: the selected row") << int(FXD_SET_POS_WORK) << 0 << QByteArray() << 0 << 0 << "CHF";
        QTest::newRow("deal: close dialog") << int(FXD_SET_POS_WORK) << 1 << QByteArray("CHF") << 0 << 2 << "CHF";
        QTest::newRow("deal: unknown operation") << int(FXD_SET_POS_WORK) << 2 << QByteArray("EUR") << 0 << -1 << "";
        QTest::newRow("wizard: operation 0") << int(FXD_SET_POS_WORK_WIZARD) << 0 << QByteArray("EUR") << 0 << -1 << "";
        QTest::newRow("wizard: operation 3") << int(FXD_SET_POS_WORK_WIZARD) << 3 << QByteArray() << 0 << 3 << "";
        // EURJPY is not among the two positions, so there is no order to edit and nothing is
        // posted. Operation numbers depend on the message: 1 is edit here but close for
        // FXD_SET_POS_WORK.
        QTest::newRow("order: edit without a position")
            << int(FXD_SET_ORDER_WORK) << 1 << QByteArray("EURJPY") << 0 << -1 << "";
        QTest::newRow("order: add to a position")
            << int(FXD_SET_ORDER_WORK) << 0 << QByteArray("EUR") << 0 << 1 << "EUR";
    }
    void dialogRequests()
    {
        QFETCH(int, message);
        QFETCH(int, operation);
        QFETCH(QByteArray, instrument);
        QFETCH(int, result);
        QFETCH(int, kind);
        QFETCH(QString, posted);
        // The count before the request is also the index of the event it will post, as indexes
        // start at 0: with 3 events recorded, the new one is number 3.
        const int before = positionEvents();
        if (message == FXD_SET_ORDER_WORK) {
            fxdChangeOrder record;
            // Clears the fields a row does not set, so that none of them reaches the plug-in with
            // a stray value. The same is done for the other record below.
            std::memset(&record, 0, sizeof(record));
            record.session = session;
            record.operation = operation;
            std::strcpy(record.instrument, instrument.constData());
            // The ids have to agree with the names: 1 is the EUR/USD instrument sent by
            // TwoPositions(), 4 goes with EURJPY.
            record.instrumentId = instrument == "EURJPY" ? 4 : 1;
            QCOMPARE(call(message, &record), result);
        } else {
            if (message == FXD_SET_POS_WORK && instrument.isEmpty()) {
                auto* tree =
                    qobject_cast<QTreeWidget*>(static_cast<QWidget*>(terminal.Ask(TC_WINDOW_PART, working, 6).image));
                QVERIFY(tree);
                QTreeWidgetItem* chosen = nullptr;
                // The row is looked up by its text in column 2, so the test does not depend on how
                // the form sorts its positions.
                for (int i = 0; i < tree->topLevelItemCount(); ++i)
                    if (tree->topLevelItem(i)->text(2).startsWith(QStringLiteral("CHF")) ||
                        tree->topLevelItem(i)->text(2).contains(QStringLiteral("for CHF")))
                        chosen = tree->topLevelItem(i);
                QVERIFY(chosen);
                // Must come before the request, which carries an empty instrument here and takes
                // the pair from the current row.
                tree->setCurrentItem(chosen);
            }
            fxdChangePos record;
            std::memset(&record, 0, sizeof(record));
            record.session = session;
            record.operation = operation;
            std::strcpy(record.instrument, instrument.constData());
            QCOMPARE(call(message, &record), result);
        }
        // An exact count, so a request that posts its event twice fails as well as one that posts
        // none.
        QCOMPARE(positionEvents(), before + (kind < 0 ? 0 : 1));
        if (kind >= 0) {
            const TerminalCommand event = terminal.Ask(TC_POSITION_EVENT, nullptr, before);
            QCOMPARE(event.number, kind);
            QCOMPARE(QString::fromUtf8(event.text), posted);
        }
    }

    // "Deal" on a pair the account's dealer does not list (a closed market
    // lists none, and the quote table still names its pairs): the trader is
    // told, and no dialog opens on another pair or on none.
    void dealOnAPairTheDealerDoesNotList()
    {
        const int events = positionEvents();
        const int modals = terminal.Modals();
        fxdChangePos record;
        std::memset(&record, 0, sizeof(record));
        record.session = session;
        record.operation = 0;
        std::strcpy(record.instrument, "XAU");
        // Unlike the rows of dialogRequests(), a refused pair is reported with 1.
        QCOMPARE(call(FXD_SET_POS_WORK, &record), 1);
        QCOMPARE(positionEvents(), events);
        QCOMPARE(terminal.Modals(), modals + 1);
        QCOMPARE(terminal.Modal(modals),
                 QStringLiteral("Attention!|This currency pair cannot be traded on this account now."));
    }

    // Forms through the plug-in's modal seam: the login-first form for an
    // account that does not work, the protocol box and the demo top-up for
    // one that does.
    void formsAndBoxes_data()
    {
        QTest::addColumn<int>("message");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("shown");
        // The recorder joins title and text with a bar, so this is the title "Attention!" followed
        // by the message.
        const QString loginFirst = "Attention!|Please login to access trading tools";
        QTest::newRow("report, not logged in") << int(FXD_SHOW_REPORT) << false << 1 << loginFirst;
        QTest::newRow("settings, not logged in") << int(FXD_SHOW_PROPERTY) << false << 1 << loginFirst;
        QTest::newRow("log out, not logged in") << int(FXD_LOG_OUT) << false << 1 << loginFirst;
        QTest::newRow("demo top-up, not logged in") << int(FXD_REPLENISH_DEMO_ACCOUNT) << false << 1 << loginFirst;
        QTest::newRow("demo top-up") << int(FXD_REPLENISH_DEMO_ACCOUNT) << true << 0 << "Replenish Demo Account|";
        // The result is 1 although the box is shown, so 1 does not mean failure for this request.
        QTest::newRow("versions")
            << int(FXD_SHOW_DEALING_PROTOCOL) << true << 1
            << "Versions info|Version Protocol: 156 \r\nData Server: 1.17.0 (44)\r\nDealer Server: 1.17.0 (44)";
    }
    void formsAndBoxes()
    {
        QFETCH(int, message);
        QFETCH(bool, loggedIn);
        QFETCH(int, result);
        QFETCH(QString, shown);
        // As with position events, the old count is the index of the form about to be recorded.
        const int before = terminal.Modals();
        QCOMPARE(call(message, loggedIn ? session : idleSession), result);
        QCOMPARE(terminal.Modals(), before + 1);
        QCOMPARE(terminal.Modal(before), shown);
        // Whatever was asked, the working account must stay logged in. This matters most for the
        // log-out row, which names the idle session and must not end the other one.
        QCOMPARE(terminal.State(working), 2);
    }

    // Busy flag, the requests the plug-in does not serve, and handles no
    // widget owns: nothing is read or written through them.
    void busyAndUnserved_data()
    {
        QTest::addColumn<int>("message");
        QTest::addColumn<bool>("owned");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("written");
        QTest::newRow("busy") << int(FXD_IS_DEALING_BUSY) << true << 0 << true;
        // The answer for an unknown handle depends on the request: -1 for the busy flag, 1 for the
        // position count.
        QTest::newRow("busy, unowned handle") << int(FXD_IS_DEALING_BUSY) << false << -1 << false;
        QTest::newRow("count positions, unowned handle") << int(FXD_GET_COUNT_POSITION) << false << 1 << false;
        // Unserved requests answer 0 and leave the output alone, so a caller cannot take 0 as
        // proof that its record was filled.
        QTest::newRow("find object") << int(FXD_FIND_OBJECT) << true << 0 << false;
        QTest::newRow("corridor count") << int(FXD_GET_COUNT_CORR_INSTR) << true << 0 << false;
        QTest::newRow("corridor list") << int(FXD_GET_LIST_CORR_INSTR) << true << 0 << false;
        QTest::newRow("account property") << int(FXD_GET_ACCOUNT_PROPERTY) << true << 0 << false;
    }
    void busyAndUnserved()
    {
        QFETCH(int, message);
        QFETCH(bool, owned);
        QFETCH(int, result);
        QFETCH(bool, written);
        unsigned char out[64];
        std::memset(out, 0x77, sizeof(out));
        // An invented address that belongs to no session. The handle has to be compared with the
        // known sessions before it is used, since reading through it would most likely crash.
        void* handle = owned ? session : reinterpret_cast<void*>(0x1234);
        QCOMPARE(call(message, handle, out), result);
        // The busy flag is a single byte, 0 when idle. The 63 bytes after it must keep their
        // pattern, which would fail if the plug-in wrote a wider integer.
        QCOMPARE(int(out[0]), written ? 0 : 0x77);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(out) + 1, 63), QByteArray(63, 0x77));
    }

    // The links the windows open, from the edition's data the core hands
    // over at the start (its English edition).
    void links_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("link");
        QTest::newRow("forum") << QByteArray("forum") << "https://forum.example.com/eng/";
        QTest::newRow("support") << QByteArray("support") << "https://www.example.com/eng/feedback?service=terminal";
        QTest::newRow("live account (demo page set)")
            << QByteArray("live account") << "https://secure.example.com/account/open?plugin=terminal&lang=eng";
        QTest::newRow("payment (demo page set)")
            << QByteArray("payment") << "https://secure.example.com/account/login?plugin=terminal&lang=eng";
        QTest::newRow("product page (site name set)")
            << QByteArray("product") << "https://www.example.com/eng/downloads";
        QTest::newRow("banner view") << QByteArray("banner view") << "http://127.0.0.1/adview.php";
        QTest::newRow("site name") << QByteArray("site name") << "www.example.com";
        QTest::newRow("article (dealing rules set)")
            << QByteArray("article 1530") << "https://www.example.com/eng/rules/article-1530";
    }
    void links()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, link);
        // The text field carries the name in and the link out, so the name is gone after the
        // command.
        TerminalCommand c;
        std::memset(&c, 0, sizeof(c));
        c.kind = TC_LINK;
        // The record was zeroed and the copy stops one byte short, so the text is terminated even
        // if a name fills the field.
        std::strncpy(c.text, name.constData(), sizeof(c.text) - 1);
        QCOMPARE(terminal.Command(c), 0);
        QCOMPARE(QString::fromUtf8(c.text), link);
    }

    // The help button through the core: a null page opens the help index.
    void help_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QString>("opened");
        QTest::newRow("no page: the index") << QByteArray() << "index.htm";
        QTest::newRow("a page of the help folder") << QByteArray("dealing.htm") << "dealing.htm";
    }
    void help()
    {
        QFETCH(QByteArray, page);
        QFETCH(QString, opened);
        const QString folder = terminal.core->GetFolderPath(FX_FOLDER_HELP);
        QVERIFY(QDir().mkpath(folder));
        // Both pages exist in either row, so the choice between them comes from the request and
        // not from which file happens to be there. Each file is closed at the end of its pass,
        // before help is asked for.
        for (const char* name : {"index.htm", "dealing.htm"}) {
            QFile file(folder + "/" + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("<html></html>");
        }
        QList<QUrl> urls;
        // Kept so that it can be put back: the replacement holds a reference to the local list and
        // must not outlive this function. It records the address instead of starting a browser,
        // and returns true as if the page had opened.
        const auto desktop = DesktopLauncher::desktopOpener();
        DesktopLauncher::desktopOpener() = [&urls](const QUrl& url) {
            urls << url;
            return true;
        };
        TerminalCommand c;
        std::memset(&c, 0, sizeof(c));
        c.kind = TC_HELP;
        std::strncpy(c.text, page.constData(), sizeof(c.text) - 1);
        QCOMPARE(terminal.Command(c), 0);
        DesktopLauncher::desktopOpener() = desktop;
        QCOMPARE(urls.size(), 1);
        // Comparing the local path shows that a file address was opened and that it points into
        // the core's own help folder.
        QCOMPARE(urls.at(0).toLocalFile(), folder + "/" + opened);
    }

    // Once the core deletes the widget, its session's handle is nobody's.
    void deletedWidgetLeavesAnUnownedHandle()
    {
        // The delete request goes to the core's window component, which owns the widget, and not
        // to the widget itself. The pointer is cleared afterwards because it no longer refers to
        // anything.
        QCOMPARE(SendMessageCallback(terminal.component, FX_WINDOWCOMPONENT_DELETE, FX_WPARAM(working), 0), 0);
        working = nullptr;
        unsigned char busy = 0x77;
        // The stale session must get the same answers as the invented handle in busyAndUnserved():
        // -1 and 1, with the outputs untouched.
        QCOMPARE(call(FXD_IS_DEALING_BUSY, session, &busy), -1);
        QCOMPARE(int(busy), 0x77);
        int32_t n = -1;
        QCOMPARE(call(FXD_GET_COUNT_POSITION, session, &n), 1);
        QCOMPARE(n, -1);
        const int before = terminal.Modals();
        // The result is 1 for a live session too, so the unchanged number of forms is what shows
        // that the request was turned down.
        QCOMPARE(call(FXD_SHOW_DEALING_PROTOCOL, session), 1);
        QCOMPARE(terminal.Modals(), before);
        fxCountIds count{-1, -1};
        QCOMPARE(call(FXD_GET_COUNT_ACCOUNT, &count), 0);
        // The idle widget is the one that remains, and it has never logged in.
        QCOMPARE(count.working, 0);
        QCOMPARE(count.total, 1);
        // The account went down for its subscribers.
        QCOMPARE(terminal.Events(FXD_DEL_ACCOUNT), 1);
    }
};

// Supplies main() with the application object whose event loop the posted events and the timed
// waits need. The .moc file is included below because a Q_OBJECT class defined in a source file
// needs its generated code in the same unit.
QTEST_MAIN(TestDealingInterface)
#include "tst_dealinginterface.moc"
