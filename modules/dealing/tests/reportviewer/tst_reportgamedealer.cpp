// The statement window over a statement of the real game-mode dealer (its
// 198, 203 and 199 after a request), in game mode.
#include "modules/dealing/soundplayer.h"
#include "modules/dealing/tests/reportviewer/viewerfixture.h"
#include "modules/dealing/tests/topup/gamedealersession.h"

#include <QTextEdit>
#include <QtTest>

using namespace dealingtest;

class TestReportGameDealer : public QObject
{
    Q_OBJECT

    std::unique_ptr<CGameDealerSession> game;

private slots:
    void initTestCase()
    {
        dealing::setSoundPlayer([](int, const QString&) {});
        game = std::make_unique<CGameDealerSession>();
        QVERIFY(game->env->IsValid());
        QVERIFY(game->logIn("StatementTrader"));
        game->host->mode = 1;
    }
    void cleanupTestCase()
    {
        game.reset();
        dealing::setSoundPlayer(nullptr);
    }

    void statementOfTheDealer()
    {
        // A balance change, then the statement.
        QSignalSpy confirmed(game->session.get(), SIGNAL(ChangeDepoConfirm()));
        game->session->ChangeVirtualDepo(5250.5f);
        QVERIFY(confirmed.wait(10000));
        QTRY_COMPARE(game->session->userInfo().balance, 5250.5);
        QSignalSpy caught(game->session.get(), SIGNAL(ReportCatch(int)));
        game->session->MakeReport(0, 1e9, 0, 1);
        QVERIFY(caught.wait(10000));

        COpener opener;
        CTestViewer viewer(game->session.get(), &opener, game->env->Path());
        QCOMPARE(viewer.windowTitle(), QStringLiteral("GAME MODE! Transaction report"));
        viewer.InitData();
        QVERIFY(viewer.page().startsWith(QStringLiteral(
            "<html><head><META http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"><style "
            "type=\"text/css\">td.corrData {mso-number-format:\"@\"}</style></head><body>")));
        const QString shown = viewer.pageView()->toPlainText();
        QVERIFY2(shown.contains(QStringLiteral("StatementTrader")), qPrintable(shown));
        QVERIFY(shown.contains(QStringLiteral("Account balance at the beginning of period")));
        QVERIFY(shown.contains(QStringLiteral("5,000.00")));
        QVERIFY(shown.contains(QStringLiteral("5,250.50")));
        // A demo account's head has no name and e-mail rows.
        QCOMPARE(game->session->GetTypeAccount(), 1);
        QVERIFY(!shown.contains(QStringLiteral("Email")));
    }
};

QTEST_MAIN(TestReportGameDealer)
#include "tst_reportgamedealer.moc"
