// The statement window over a statement of the real game-mode dealer (its
// 198, 203 and 199 after a request), in game mode.
#include "modkit/testing/scripteddialogs.h"
#include "modules/dealing/reports/reportdata.h"
#include "modules/dealing/soundplayer.h"
#include "modules/dealing/tests/reportviewer/viewerfixture.h"
#include "modules/dealing/tests/topup/gamedealersession.h"

#include <QDir>
#include <QFile>
#include <QTextEdit>
#include <QtTest>

using namespace dealingtest;

// Logs one trader into a game-mode dealer, changes the account balance, asks for a statement and
// checks it as the viewer shows it and as it is saved to disk. The session is made once before the
// test and dropped after it, so the test works on the state that login left. Inside the test the
// order matters: the balance must have settled before the statement is requested, and the
// statement must have arrived before the viewer is built on the session.
class TestReportGameDealer : public QObject
{
    Q_OBJECT

    std::unique_ptr<CGameDealerSession> game;

private slots:
    void initTestCase()
    {
        // Set before the session exists, so any sound asked for during login already goes to the
        // empty function.
        dealing::setSoundPlayer([](int, const QString&) {});
        game = std::make_unique<CGameDealerSession>();
        QVERIFY(game->env->IsValid());
        QVERIFY(game->logIn("StatementTrader"));
        game->host->mode = 1;
    }
    void cleanupTestCase()
    {
        // The session goes first, while the silent player is still in place.
        game.reset();
        dealing::setSoundPlayer(nullptr);
    }

    void statementOfTheDealer()
    {
        // A balance change, then the statement.
        QSignalSpy confirmed(game->session.get(), SIGNAL(ChangeDepoConfirm()));
        // 5250.5 is exact in binary, so the float equals the double compared below; 5250.1f would
        // not.
        game->session->ChangeVirtualDepo(5250.5f);
        // Only a signal emitted after the wait begins counts, so the confirmation has to come
        // through the event loop.
        QVERIFY(confirmed.wait(10000));
        // Polled, as the new balance need not be in place when the confirmation arrives.
        QTRY_COMPARE(game->session->userInfo().balance, 5250.5);
        QSignalSpy caught(game->session.get(), SIGNAL(ReportCatch(int)));
        game->session->MakeReport(0, 1e9, 0, 1);
        QVERIFY(caught.wait(10000));

        // Declared ahead of the viewer that takes its address, so it is destroyed after it.
        COpener opener;
        CTestViewer viewer(game->session.get(), &opener, game->env->Path());
        QCOMPARE(viewer.windowTitle(), QStringLiteral("GAME MODE! Transaction report"));
        viewer.InitData();
        QVERIFY(viewer.page().startsWith(
            QStringLiteral("<html xmlns:x=\"urn:schemas-microsoft-com:office:excel\"><head><META "
                           "http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"><style "
                           "type=\"text/css\">td.corrData {mso-number-format:\"@\"}</style></head><body>")));
        const QString shown = viewer.pageView()->toPlainText();
        QVERIFY2(shown.contains(QStringLiteral("StatementTrader")), qPrintable(shown));
        QVERIFY(shown.contains(QStringLiteral("Account balance at the beginning of period")));
        QVERIFY(shown.contains(QStringLiteral("5,000.00")));
        QVERIFY(shown.contains(QStringLiteral("5,250.50")));
        // A demo account's head has no name and e-mail rows.
        QCOMPARE(game->session->GetTypeAccount(), 1);
        QVERIFY(!shown.contains(QStringLiteral("Email")));

        // Asked by currency, the statement's sections are all there.
        const CReportData& report = game->session->reports();
        QCOMPARE(report.tablesByType, 1);
        QVERIFY2(shown.contains(QStringLiteral("Financial transactions:")), qPrintable(shown));
        QVERIFY(shown.contains(QStringLiteral("Total for the period:")));
        QVERIFY(shown.contains(QStringLiteral("Other transactions:")));
        QVERIFY(viewer.page().endsWith(QStringLiteral("</tr>\r\n</table>\r\n</html>")));

        // Saved as HTML through the viewer: the whole page, its last table
        // the other transactions.
        fxtest::CScriptedDialogs dialogs;
        const QString path = game->env->Path() + QStringLiteral("/statement.html");
        // Queued before SaveAs, which takes its file name from this script instead of a real
        // dialog.
        dialogs.queueFileName(path);
        QVERIFY(QMetaObject::invokeMethod(&viewer, "SaveAs"));
        QVERIFY(dialogs.boxes().isEmpty());
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(saved.readAll());
        const int other = html.lastIndexOf(QStringLiteral("Other transactions"));
        // A missing heading gives -1 and fails here too.
        QVERIFY2(other > html.lastIndexOf(QStringLiteral("Total for the period")), qPrintable(html.right(400)));
        QVERIFY(html.indexOf(QStringLiteral("</table>"), other) > other);
        QVERIFY(html.trimmed().endsWith(QStringLiteral("</html>")));

        // A save that cannot be written says so and leaves the file there.
        QVERIFY(QDir(game->env->Path()).mkdir(QStringLiteral("taken.html")));
        // The name belongs to a folder, so it cannot be opened for writing.
        dialogs.queueFileName(game->env->Path() + QStringLiteral("/taken.html"));
        QVERIFY(QMetaObject::invokeMethod(&viewer, "SaveAs"));
        QCOMPARE(dialogs.boxes().size(), 1);
        QVERIFY(dialogs.boxes()[0].text.contains(QStringLiteral("taken.html")));
        // The first readAll left the position at the end; without the seek the second would return
        // nothing.
        QVERIFY(saved.seek(0));
        QCOMPARE(QString::fromUtf8(saved.readAll()), html);
    }
};

QTEST_MAIN(TestReportGameDealer)
#include "tst_reportgamedealer.moc"
