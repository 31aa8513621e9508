// The password and balance dialogs as the position form runs them: modally,
// in their own event loops, with the dealer's answers, reconnects and the
// trader's clicks arriving inside those loops, and their outcome forms run
// modally inside them in turn. Packets are checked at the scripted dealer.
#include "modkit/testing/testenvironment.h"
#include "modkit/ui/desktophelpers.h"
#include "modules/dealing/account/mychangedeposit.h"
#include "modules/dealing/account/mychangepassword.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/deal/moneyfield.h"
#include "modules/dealing/modalseam.h"
#include "modules/dealing/protocol/bodies.h"
#include "modules/dealing/protocol/scrambler.h"
#include "modules/dealing/soundplayer.h"
#include "modules/dealing/tests/dealbase/loggedsession.h"
#include "modules/dealing/window/mypositionform.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest>

#include <cstring>
#include <functional>
#include <memory>

using namespace dealingtest;

namespace {
struct Shown
{
    int status = 0;
    int code = 0;
    QString text;
    QString shownText;
};

CPositionNlf livePosition(double units, float profit)
{
    CPositionNlf position;
    position.instrumentId = 1;
    position.amount = int64_t(units * 10000.0);
    position.openRate = 1.3456;
    position.digits = 4;
    position.profit = profit;
    return position;
}
} // namespace

class TestAccountModal : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::TestEnvironment> env;
    std::unique_ptr<CLoggedSession> s;
    std::unique_ptr<CMyPositionForm> form;
    QList<Shown> shown;
    QList<QUrl> opened;
    // What the trader and the dealer do while the account dialog's own
    // loop runs; a step that fails closes the dialog so the test ends.
    std::function<bool(QDialog&)> inside;
    bool insideOk = false;

    QByteArray loginBody(const char* password) const
    {
        const CBodyLogin body("demo", password, s->host->LanguageCode());
        return QByteArray(reinterpret_cast<const char*>(body.data()), body.wireLength());
    }
    static QByteArray plain(const QByteArray& scrambled)
    {
        QByteArray out(scrambled.size() + 1, 0);
        Decrypt(scrambled.constData(), unsigned(scrambled.size()), out.data());
        out.truncate(scrambled.size());
        return out;
    }
    QList<float> balances() const
    {
        QList<float> out;
        for (const QByteArray& body : s->bodiesOf(162)) {
            float value = -1;
            if (body.size() == 4)
                std::memcpy(&value, body.constData(), 4);
            out << value;
        }
        return out;
    }
    // The dealer connection drops; the session logs in again, and the
    // dealer's login answer brings it back.
    bool dealerReconnects()
    {
        const int before = s->bodiesOf(164).size();
        s->dealer->Close(RoleDealer);
        if (!QTest::qWaitFor([&] { return s->bodiesOf(164).size() > before; }, 15000))
            return false;
        QSignalSpy dealerUp(s->session.get(), SIGNAL(DealerServerIsConnect()));
        s->dealer->Send(RoleDealer, 192, LoginAnswer(7, 2, 0x20));
        return dealerUp.wait(5000);
    }

private slots:
    void init()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        env = std::make_unique<fxtest::TestEnvironment>();
        QVERIFY(env->IsValid());
        dealing::setSoundPlayer([](int, const QString&) {});
        shown.clear();
        opened.clear();
        insideOk = false;
        inside = nullptr;
        DesktopLauncher::desktopOpener() = [this](const QUrl& url) {
            opened << url;
            return true;
        };
        DesktopLauncher::programStarter() = [](const QString&, const QStringList&) { return false; };
        // Every page runs its real nested loop: the outcome forms are noted
        // and closed from inside theirs, the account dialog is worked by
        // the test's steps from inside its own.
        dealing::setModalRunner([this](QDialog& dialog) {
            if (auto* message = qobject_cast<CMyFormMessage*>(&dialog)) {
                shown << Shown{message->status(), message->code(), message->text(), message->browser()->toPlainText()};
                QTimer::singleShot(0, message, [message] { message->accept(); });
                return message->exec();
            }
            QTimer::singleShot(0, &dialog, [this, &dialog] {
                insideOk = inside && inside(dialog);
                if (!insideOk && dialog.isVisible())
                    dialog.done(-5);
            });
            return dialog.exec();
        });
        s = std::make_unique<CLoggedSession>();
        QVERIFY(s->logIn());
        form = std::make_unique<CMyPositionForm>(s->session.get());
    }
    void cleanup()
    {
        form.reset();
        s.reset();
        dealing::setModalRunner(nullptr);
        dealing::setSoundPlayer(nullptr);
        DesktopLauncher::desktopOpener() = nullptr;
        DesktopLauncher::programStarter() = nullptr;
        env.reset();
    }

    // The password change from the form: 161 carries the old and the new
    // password joined by CR, and each answer arriving inside the dialog's
    // loop ends it its way; only a confirmation makes the new password the
    // one the next login sends.
    void passwordChange_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("cancels");
        QTest::addColumn<int>("formCode");
        QTest::addColumn<QString>("formText");
        QTest::addColumn<QString>("nextLogin");
        QTest::newRow("confirmed") << "43" << 0 << 0 << "Password has been changed"
                                   << "n3w";
        QTest::newRow("refused, code 12") << "reject" << 0 << 12 << "<b>too weak</b>"
                                          << "secret";
        QTest::newRow("dealer reconnects") << "reconnect" << 0 << 400
                                           << "While processing the transaction the connection with the server was "
                                              "lost. Check the result of this transaction in the report."
                                           << "secret";
        QTest::newRow("cancel while waiting") << "cancel" << 1 << -1 << ""
                                              << "secret";
    }
    void passwordChange()
    {
        QFETCH(QString, answer);
        QFETCH(int, cancels);
        QFETCH(int, formCode);
        QFETCH(QString, formText);
        QFETCH(QString, nextLogin);
        inside = [&](QDialog& dialog) {
            auto& d = static_cast<CMyChangePassword&>(dialog);
            QTest::keyClicks(d.currentEdit(), QStringLiteral("secret"));
            QTest::keyClicks(d.newEdit(), QStringLiteral("n3w"));
            QTest::keyClicks(d.confirmEdit(), QStringLiteral("n3w"));
            QTest::mouseClick(d.changeButton(), Qt::LeftButton);
            if (!QTest::qWaitFor([&] { return s->bodiesOf(161).size() == 1; }, 5000))
                return false;
            if (d.state() != CMyChangePassword::spWaiting)
                return false;
            if (answer == QLatin1String("43")) {
                s->dealer->Send(RoleDealer, 43);
            } else if (answer == QLatin1String("reject")) {
                // Another request's refusal leaves the dialog waiting.
                QSignalSpy rejected(s->session.get(), SIGNAL(ServerReject(int, QString, int)));
                s->dealer->Send(RoleDealer, 160, Reject(146, 9, QStringLiteral("not yours")));
                if (!rejected.wait(5000))
                    return false;
                if (!d.isVisible() || d.state() != CMyChangePassword::spWaiting)
                    return false;
                s->dealer->Send(RoleDealer, 160, Reject(161, 12, QStringLiteral("<b>too weak</b>")));
            } else if (answer == QLatin1String("reconnect")) {
                if (!dealerReconnects())
                    return false;
            } else {
                QTest::mouseClick(d.cancelButton(), Qt::LeftButton);
            }
            return QTest::qWaitFor([&] { return !d.isVisible(); }, 5000);
        };
        form->ChangePasswordDlg();
        QVERIFY(insideOk);
        QCOMPARE(s->bodiesOf(161).size(), 1);
        QCOMPARE(plain(s->bodiesOf(161).first()), QByteArray("secret\rn3w"));
        QTRY_COMPARE(s->bodiesOf(18).size(), cancels);
        if (formCode < 0) {
            QVERIFY(shown.isEmpty());
        } else {
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown.first().code, formCode);
            QCOMPARE(shown.first().text, formText);
            // The server's text shows as it came, with its event code under it.
            if (formCode > 0)
                QVERIFY2(shown.first().shownText.contains(QStringLiteral("(Event code %1)").arg(formCode)),
                         qPrintable(shown.first().shownText));
        }
        QVERIFY(s->session->IsLoginPassword(nextLogin));
        // The next automatic login sends what the server holds now.
        if (answer != QLatin1String("reconnect"))
            QVERIFY(dealerReconnects());
        QCOMPARE(s->bodiesOf(164).last(), loginBody(nextLogin.toLatin1().constData()));
    }

    // The dealer line logs in again while the change waits, and again and
    // again while the "connection lost" box stands unanswered in its own
    // loop: one box, and the dialog waits no more.
    void passwordChangeBoxOnceAcrossLogins()
    {
        int boxes = 0;
        bool loggedInAgain = false;
        dealing::setModalRunner([&](QDialog& dialog) {
            if (auto* message = qobject_cast<CMyFormMessage*>(&dialog)) {
                shown << Shown{message->status(), message->code(), message->text(), message->browser()->toPlainText()};
                const bool first = boxes++ == 0;
                QPointer<CMyFormMessage> box(message);
                QTimer::singleShot(0, message, [&, box, first] {
                    if (first)
                        loggedInAgain = dealerReconnects() && dealerReconnects();
                    if (box)
                        box->accept();
                });
                return message->exec();
            }
            QTimer::singleShot(0, &dialog, [this, &dialog] {
                insideOk = inside && inside(dialog);
                if (!insideOk && dialog.isVisible())
                    dialog.done(-5);
            });
            return dialog.exec();
        });
        inside = [&](QDialog& dialog) {
            auto& d = static_cast<CMyChangePassword&>(dialog);
            QTest::keyClicks(d.currentEdit(), QStringLiteral("secret"));
            QTest::keyClicks(d.newEdit(), QStringLiteral("n3w"));
            QTest::keyClicks(d.confirmEdit(), QStringLiteral("n3w"));
            QTest::mouseClick(d.changeButton(), Qt::LeftButton);
            if (!QTest::qWaitFor([&] { return s->bodiesOf(161).size() == 1; }, 5000))
                return false;
            if (!dealerReconnects())
                return false;
            return QTest::qWaitFor([&] { return !d.isVisible(); }, 30000);
        };
        form->ChangePasswordDlg();
        QVERIFY(insideOk);
        QVERIFY(loggedInAgain);
        QCOMPARE(boxes, 1);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().code, 400);
        QCOMPARE(s->bodiesOf(161).size(), 1);
        QVERIFY(s->session->IsLoginPassword(QStringLiteral("secret")));
    }

    // The typed or pasted password is trimmed and cut to 20 characters.
    void passwordLength()
    {
        CMyChangePassword dialog(s->session.get(), nullptr);
        QApplication::clipboard()->setText(QStringLiteral("  abcdefghij0123456789ABCDE  "));
        dialog.newEdit()->setFocus();
        dialog.newEdit()->paste();
        QCOMPARE(dialog.newEdit()->text(), QStringLiteral("abcdefghij0123456789"));
        QTest::keyClicks(dialog.confirmEdit(), QStringLiteral("   "));
        QTest::keyClicks(dialog.currentEdit(), QStringLiteral("secret"));
        QVERIFY(!dialog.changeButton()->isEnabled());
    }

    // The balance change from the form: 162 carries the amount, and each
    // answer arriving inside the dialog's loop ends it its way; a position
    // list while waiting sends the same request again.
    void depositChange_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("cancels");
        QTest::addColumn<int>("formStatus");
        QTest::addColumn<QString>("formText");
        QTest::newRow("confirmed") << "163" << 1 << 0 << int(FMS_SUCCESS) << "The account balance has been changed.";
        QTest::newRow("refused") << "reject" << 1 << 0 << int(FMS_ERROR) << "<i>not now</i>";
        QTest::newRow("position list, then confirmed")
            << "209" << 2 << 0 << int(FMS_SUCCESS) << "The account balance has been changed.";
        QTest::newRow("cancel while waiting") << "cancel" << 1 << 1 << -1 << "";
    }
    void depositChange()
    {
        QFETCH(QString, answer);
        QFETCH(int, requests);
        QFETCH(int, cancels);
        QFETCH(int, formStatus);
        QFETCH(QString, formText);
        s->session->userInfo().accountKind = 1;
        inside = [&](QDialog& dialog) {
            auto& d = static_cast<CMyChangeDeposit&>(dialog);
            // The proposal is selected: typing replaces it.
            if (d.amountEdit()->selectedText() != QLatin1String("1000"))
                return false;
            QTest::keyClicks(d.amountEdit(), QStringLiteral("70000000"));
            QTest::mouseClick(d.changeButton(), Qt::LeftButton);
            if (!QTest::qWaitFor([&] { return s->bodiesOf(162).size() == 1; }, 5000))
                return false;
            if (answer == QLatin1String("209")) {
                s->dealer->Send(RoleData, 209, Positions209({}));
                if (!QTest::qWaitFor([&] { return s->bodiesOf(162).size() == 2; }, 5000))
                    return false;
                s->dealer->Send(RoleData, 163);
            } else if (answer == QLatin1String("163")) {
                s->dealer->Send(RoleData, 163);
            } else if (answer == QLatin1String("reject")) {
                // The refusal's box closes; the dialog stays for another amount.
                s->dealer->Send(RoleData, 160, Reject(162, 7, QStringLiteral("<i>not now</i>")));
                if (!QTest::qWaitFor([&] { return shown.size() == 1 && QApplication::activeModalWidget() == &d; },
                                     5000))
                    return false;
                if (!d.isVisible() || d.state() != CMyChangeDeposit::sdReady || !d.amountEdit()->isEnabled())
                    return false;
                QTest::mouseClick(d.cancelButton(), Qt::LeftButton);
            } else {
                QTest::mouseClick(d.cancelButton(), Qt::LeftButton);
            }
            return QTest::qWaitFor([&] { return !d.isVisible(); }, 5000);
        };
        form->ChangeDepoForVirt();
        QVERIFY(insideOk);
        QVERIFY(opened.isEmpty());
        QList<float> expected;
        for (int i = 0; i < requests; ++i)
            expected << 70000000.0f;
        QCOMPARE(balances(), expected);
        QTRY_COMPARE(s->bodiesOf(18).size(), cancels);
        if (formStatus < 0) {
            QVERIFY(shown.isEmpty());
            return;
        }
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().status, formStatus);
        QCOMPARE(shown.first().text, formText);
        // The refusal's text without an event code.
        QVERIFY(!shown.first().shownText.contains(QStringLiteral("Event code")));
    }

    // The dealer gone (both connections dropped, the logins on the new ones
    // unanswered): a change pressed is told that nothing was sent, the
    // dialog stays for a later try, and nothing reaches the dealer.
    void changeWhileTheDealerIsAway_data()
    {
        QTest::addColumn<int>("packet");
        QTest::newRow("password") << 161;
        QTest::newRow("balance") << 162;
    }
    void changeWhileTheDealerIsAway()
    {
        QFETCH(int, packet);
        s->session->userInfo().accountKind = 1;
        QSignalSpy dataLost(&s->session->connection(), SIGNAL(DataDisconnect()));
        QSignalSpy dealerLost(&s->session->connection(), SIGNAL(DealerDisconnect()));
        s->dealer->Close(RoleData);
        s->dealer->Close(RoleDealer);
        QVERIFY(QTest::qWaitFor([&] { return !dataLost.isEmpty() && !dealerLost.isEmpty(); }, 5000));
        inside = [&](QDialog& dialog) {
            if (packet == 161) {
                auto& d = static_cast<CMyChangePassword&>(dialog);
                QTest::keyClicks(d.currentEdit(), QStringLiteral("secret"));
                QTest::keyClicks(d.newEdit(), QStringLiteral("n3w"));
                QTest::keyClicks(d.confirmEdit(), QStringLiteral("n3w"));
                QTest::mouseClick(d.changeButton(), Qt::LeftButton);
            } else {
                auto& d = static_cast<CMyChangeDeposit&>(dialog);
                QTest::keyClicks(d.amountEdit(), QStringLiteral("70000000"));
                QTest::mouseClick(d.changeButton(), Qt::LeftButton);
            }
            if (!QTest::qWaitFor([&] { return shown.size() == 1; }, 5000))
                return false;
            const bool stays = dialog.isVisible();
            dialog.reject();
            return stays;
        };
        if (packet == 161)
            form->ChangePasswordDlg();
        else
            form->ChangeDepoForVirt();
        QVERIFY(insideOk);
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().text.startsWith(QStringLiteral("No connection with the dealer: nothing was sent.")),
                 qPrintable(shown.first().text));
        // The session dials again and sends its logins: nothing else.
        QVERIFY(QTest::qWaitFor([&] { return s->bodiesOf(141).size() >= 2 && s->bodiesOf(164).size() >= 2; },
                                15000));
        QCoreApplication::processEvents();
        QVERIFY(s->bodiesOf(packet).isEmpty());
    }

    // The proposed balance: 100 per trading unit plus the current losses,
    // at least 1000, with the money sign placed by the language.
    void depositProposal_data()
    {
        QTest::addColumn<QList<double>>("units");
        QTest::addColumn<QList<float>>("profits");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("recommended");
        QTest::newRow("no positions") << QList<double>{} << QList<float>{} << 0 << "1000"
                                      << "$1000";
        QTest::newRow("small positions") << QList<double>{1.5, -2.25} << QList<float>{40, -120} << 0 << "1000"
                                         << "$1000";
        QTest::newRow("twelve units at a loss") << QList<double>{12} << QList<float>{-350} << 0 << "1550"
                                                << "$1550";
        QTest::newRow("another language") << QList<double>{} << QList<float>{} << 1 << "1000"
                                          << "1000$";
    }
    void depositProposal()
    {
        QFETCH(QList<double>, units);
        QFETCH(QList<float>, profits);
        QFETCH(int, language);
        QFETCH(QString, amount);
        QFETCH(QString, recommended);
        s->host->languageKind = language;
        auto& live = s->session->getDataPos().live();
        live.clear();
        for (int i = 0; i < units.size(); ++i)
            live.push_back(livePosition(units.at(i), profits.at(i)));
        CMyChangeDeposit dialog(s->session.get(), nullptr);
        QCOMPARE(dialog.amountEdit()->text(), amount);
        QVERIFY(dialog.recommendedLabel()->text().endsWith(QLatin1Char(' ') + recommended));
        live.clear();
    }
};

QTEST_MAIN(TestAccountModal)
#include "tst_accountmodal.moc"
