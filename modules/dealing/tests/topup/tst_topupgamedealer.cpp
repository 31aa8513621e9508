// The demo top-up against the real game-mode dealer: it sets the balance
// and confirms, and refuses a balance above 100000 with its own text.
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/deal/moneyfield.h"
#include "modules/dealing/modalseam.h"
#include "modules/dealing/soundplayer.h"
#include "modules/dealing/tests/topup/gamedealersession.h"
#include "modules/dealing/window/addmoneydlg.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace dealingtest;

class TestTopUpGameDealer : public QObject
{
    Q_OBJECT

    std::unique_ptr<CGameDealerSession> game;
    QList<QPair<int, QString>> forms;

    // The amount typed and OK pressed; the dialog's end.
    int topUp(const QString& amount)
    {
        gui::AddMoneyDlg dialog(game->session.get());
        dialog.show();
        QSignalSpy finished(&dialog, &QDialog::finished);
        dialog.amountField()->clear();
        QTest::keyClicks(dialog.amountField(), amount);
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        if (!finished.wait(10000))
            return -1;
        return finished[0][0].toInt();
    }

private slots:
    void initTestCase()
    {
        dealing::setSoundPlayer([](int, const QString&) {});
        dealing::setModalRunner([this](QDialog& dialog) {
            if (auto* form = dynamic_cast<CMyFormMessage*>(&dialog))
                forms << qMakePair(form->status(), form->text());
            return int(QDialog::Accepted);
        });
        game = std::make_unique<CGameDealerSession>();
        QVERIFY(game->env->IsValid());
        QVERIFY(game->logIn("TopUpTrader"));
        QCOMPARE(game->session->userInfo().balance, 5000.0);
    }
    void cleanupTestCase()
    {
        game.reset();
        dealing::setModalRunner(nullptr);
        dealing::setSoundPlayer(nullptr);
    }
    void init() { forms.clear(); }

    // 100 on 5000: the dealer sets 5100, confirms (163) and sends the new
    // balance (214).
    void confirmed()
    {
        QSignalSpy balance(game->session.get(), SIGNAL(changeDepo()));
        QCOMPARE(topUp("100"), int(QDialog::Accepted));
        QCOMPARE(forms.size(), 1);
        QCOMPARE(forms[0].first, int(FMS_SUCCESS));
        QCOMPARE(forms[0].second, QStringLiteral("The account balance has been changed."));
        QTRY_COMPARE(game->session->userInfo().balance, 5100.0);
    }

    // A balance above 100000 is refused with the dealer's text; the balance
    // stays.
    void refusedAboveTheTop()
    {
        const double before = game->session->userInfo().balance;
        QCOMPARE(topUp("100000"), int(QDialog::Rejected));
        QCOMPARE(forms.size(), 1);
        QCOMPARE(forms[0].first, int(FMS_ERROR));
        QCOMPARE(forms[0].second, QStringLiteral("Unable to set deposit size more than 100000"));
        QCOMPARE(game->session->userInfo().balance, before);
    }
};

QTEST_MAIN(TestTopUpGameDealer)
#include "tst_topupgamedealer.moc"
