// The switch into game mode in one process against the real game-mode
// dealer plug-in: the real core, its stub replay server, the dealer's
// fixture quote provider, the dealer and the dealing plug-in. gm.cfg names
// ports the system picked a moment before and no host, so the data
// connection goes to "localhost" while the dealer listens on 127.0.0.1.
#include "modkit/testing/freeport.h"
#include "modkit/records/transportconfig.h"
#include "modules/dealing/tests/terminal/terminalharness.h"

#include <QDirIterator>
#include <QMap>
#include <QTcpServer>

using namespace dealingtest;
using namespace terminaltest;

namespace {
// The threads of this process by their system ids, with the names they
// gave their system threads.
QMap<QString, QString> threads()
{
    QMap<QString, QString> names;
    QDirIterator tasks(QStringLiteral("/proc/self/task"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (tasks.hasNext()) {
        QFile comm(tasks.next() + "/comm");
        if (comm.open(QIODevice::ReadOnly))
            names.insert(tasks.fileName(), QString::fromLocal8Bit(comm.readAll()).trimmed());
    }
    return names;
}

// Threads of the dealer among those started since: its socket, request,
// output and operation threads.
QMap<QString, QString> dealerThreadsSince(const QMap<QString, QString>& before)
{
    QMap<QString, QString> out;
    const QMap<QString, QString> now = threads();
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (!before.contains(it.key()) &&
            it.value().startsWith(QLatin1String("Th_gmd")))
            out.insert(it.key(), it.value());
    return out;
}

bool anyAlive(const QMap<QString, QString>& wanted)
{
    const QMap<QString, QString> now = threads();
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
        if (now.value(it.key()) == it.value())
            return true;
    return false;
}
} // namespace

class TestTerminalGameDealer : public QObject
{
    Q_OBJECT

    Terminal terminal;
    std::unique_ptr<CFakeDealer> real;

private slots:
    void init()
    {
        if (!QFile::exists(QStringLiteral(FX_DEALER_MODULE)))
            QSKIP("The game-mode dealer plug-in is not built.");
        real = std::make_unique<CFakeDealer>();
        QVERIFY(real->Listen());
        ServeAsRealServer(*real);
        QVERIFY(terminal.Prepare());
        QVERIFY(terminal.Write("transport.cfg", ServerSection(*real)));
        QVERIFY(terminal.Write("gm.cfg",
                               QString("\r\n[QFReal]\r\nPortDealer=%1\r\nPortData=%2\r\n")
                                   .arg(fxtest::unusedLoopbackPort())
                                   .arg(fxtest::unusedLoopbackPort())
                                   .toLatin1()));
        QVERIFY(terminal.Write("gm/GMData.vgm", QByteArray("\0\0\0\3", 4)));
        QVERIFY(terminal.Start({"fxfix_gmserver", "fxfix_dealerquotes", FX_DEALER_MODULE, "fxfix_dealingterminal",
                                "fxfix_dealingsubscriber"}));
        QVERIFY(terminal.subscriber);
        QVERIFY(terminal.core->FirstInterface(iface::GameDealing, iface::OwnerTolmar, iface::GameDealingObject));
        terminal.Ask(TC_RECORD);
        QCOMPARE(terminal.last, 0);
    }
    void cleanup()
    {
        terminal.Stop();
        real.reset();
    }

    // Twice in a row: the dealer serves again after it was stopped.
    void sessionTradesAgainstTheDealer()
    {
        void* widget = terminal.CreateWidget();
        QVERIFY(widget);
        for (int round = 1; round <= 2; ++round) {
            QCOMPARE(terminal.Login(widget, "demo5", "secret"), 0);
            QTRY_COMPARE_WITH_TIMEOUT(terminal.State(widget), 2, 10000);
            SendMessageCallback(terminal.subscriber, FIXTURE_RESET, 0, 0);
            const QMap<QString, QString> before = threads();

            terminal.Ask(TC_INIT_GAME, widget);
            QCOMPARE(terminal.last, 1);
            // Both connections of the session completed their sequences.
            QTRY_COMPARE_WITH_TIMEOUT(terminal.State(widget), 2, 15000);
            QCOMPARE(QString::fromUtf8(terminal.Ask(TC_SESSION, widget).text), QStringLiteral("GameMode"));
            QTRY_COMPARE_WITH_TIMEOUT(terminal.Events(FXD_ADD_ACCOUNT), 1, 5000);
            QByteArray login;
            for (int i = 0; i < terminal.Events(0); ++i) {
                const DealingEventCopy event = terminal.EventAt(i);
                if (event.code == FXD_ADD_ACCOUNT) {
                    fxdDealAccount account;
                    std::memcpy(&account, event.payload, sizeof(account));
                    account.login[sizeof(account.login) - 1] = 0;
                    login = account.login;
                    const int32_t kind = account.accountKind;
                    QCOMPARE(kind, 1); // the dealer's practice account
                }
            }
            QCOMPARE(login, QByteArray("GameMode"));
            const QMap<QString, QString> dealer = dealerThreadsSince(before);
            QStringList names = dealer.values();
            names.sort();
            QCOMPARE(names, QStringList({"Th_gmdOp", "Th_gmdOut", "Th_gmdQuery1", "Th_gmdSocket"}));

            // Back: the dealer stops with all four of its threads.
            terminal.Ask(TC_EXIT_GAME);
            QCOMPARE(terminal.last, 0);
            QCOMPARE(terminal.State(widget), 0);
            QTRY_VERIFY_WITH_TIMEOUT(!anyAlive(dealer), 5000);
            // Down went the trader's account at the switch, and the practice
            // account now.
            QCOMPARE(terminal.Events(FXD_DEL_ACCOUNT), 2);
            const DealingEventCopy last = terminal.EventAt(terminal.Events(0) - 1);
            QCOMPARE(last.code, int(FXD_DEL_ACCOUNT));
            QCOMPARE(QByteArray(reinterpret_cast<const char*>(last.payload) + 16), QByteArray("GameMode"));
        }
    }
};

QTEST_MAIN(TestTerminalGameDealer)
#include "tst_terminalgamedealer.moc"
