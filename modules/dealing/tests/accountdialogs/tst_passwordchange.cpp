// A password changed through the dealing window is the one the session logs
// in with afterwards, and only the answer to a change this dialog asked for
// changes it.
#include "modkit/testing/testenvironment.h"
#include "modules/dealing/account/mychangepassword.h"
#include "modules/dealing/account/nfadialogs.h"
#include "modules/dealing/modalseam.h"
#include "modules/dealing/protocol/bodies.h"
#include "modules/dealing/soundplayer.h"
#include "modules/dealing/tests/dealbase/loggedsession.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace dealingtest;

class TestPasswordChange : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::TestEnvironment> env;
    std::unique_ptr<CLoggedSession> s;
    QStringList forms;

    // What the session sends when it logs in again on the dealer connection.
    QByteArray loginBody(const char* password) const
    {
        const CBodyLogin body("demo", password, s->host->LanguageCode());
        return QByteArray(reinterpret_cast<const char*>(body.data()), body.wireLength());
    }
    QByteArray relogin()
    {
        const int before = s->bodiesOf(164).size();
        s->session->RepeatAuthorization(tcDealer, true);
        if (!QTest::qWaitFor([&] { return s->bodiesOf(164).size() > before; }, 5000))
            return QByteArray();
        return s->bodiesOf(164).last();
    }
    // The dealer answers that login as a dealing server does: the session
    // can send to it again.
    bool dealerAnswersTheLogin()
    {
        s->dealer->Send(RoleDealer, 192, LoginAnswer(7, 2, 0x20));
        const QList<QPair<int, QByteArray>> deal = {{172, Version(1, 2, 3, 46)},
                                                    {206, {}},
                                                    {185, MarketRanges(-1, 0, -1, 0, 99)},
                                                    {208, QByteArray(1, char(8))},
                                                    {207, {}}};
        for (const auto& f : deal)
            s->dealer->Send(RoleDealer, f.first, f.second);
        return QTest::qWaitFor([&] { return s->session->initState().IsInit(); }, 5000);
    }

private slots:
    void init()
    {
        env = std::make_unique<fxtest::TestEnvironment>();
        forms.clear();
        dealing::setSoundPlayer([](int, const QString&) {});
        dealing::setModalRunner([this](QDialog& dialog) {
            forms << QString::fromLatin1(dialog.metaObject()->className());
            return int(QDialog::Accepted);
        });
        s = std::make_unique<CLoggedSession>();
        QVERIFY(s->logIn("demo"));
    }
    void cleanup()
    {
        s.reset();
        dealing::setModalRunner(nullptr);
        dealing::setSoundPlayer(nullptr);
        env.reset();
    }

    void confirmedChangeIsTheNextLogin()
    {
        QCOMPARE(relogin(), loginBody("secret"));
        QVERIFY(dealerAnswersTheLogin());
        CMyChangePassword dialog(s->session.get(), nullptr);
        dialog.currentEdit()->setText(QStringLiteral("secret"));
        dialog.newEdit()->setText(QStringLiteral("n3w"));
        dialog.confirmEdit()->setText(QStringLiteral("n3w"));
        QTest::mouseClick(dialog.changeButton(), Qt::LeftButton);
        QTRY_COMPARE(s->bodiesOf(161).size(), 1);
        QSignalSpy answered(s->session.get(), SIGNAL(ChangePasswordOk()));
        s->dealer->Send(RoleDealer, 43);
        QVERIFY(answered.wait(5000));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(s->session->IsLoginPassword(QStringLiteral("n3w")));
        QCOMPARE(relogin(), loginBody("n3w"));
    }

    // A 43 while no change of this dialog is on its way: nothing changes.
    void answerWithoutRequest()
    {
        CMyChangePassword dialog(s->session.get(), nullptr);
        dialog.currentEdit()->setText(QStringLiteral("secret"));
        QSignalSpy answered(s->session.get(), SIGNAL(ChangePasswordOk()));
        s->dealer->Send(RoleDealer, 43);
        QVERIFY(answered.wait(5000));
        QVERIFY(s->session->IsLoginPassword(QStringLiteral("secret")));
        QVERIFY(forms.isEmpty());
        QVERIFY(dialog.result() != int(QDialog::Accepted));
        QCOMPARE(relogin(), loginBody("secret"));
    }

    // Labels wider in another language move the edits right, ending 10
    // pixels before the right border; later dialogs keep that room, also
    // back in a language with short labels.
    void widerLabelsMoveTheEdits()
    {
        CMyChangePassword before(nullptr, nullptr);
        const int defaultLeft = before.currentEdit()->x();
        s->host->texts.insert(QStringLiteral("EX0235"), QStringLiteral("Das neue Kennwort, zweimal bitte:"));
        int wide = 0;
        {
            CMyChangePassword dialog(nullptr, nullptr);
            const QLabel* label = dialog.findChildren<QLabel*>().value(1);
            QVERIFY(label);
            QCOMPARE(label->text(), QStringLiteral("Das neue Kennwort, zweimal bitte:"));
            wide = label->fontMetrics().horizontalAdvance(label->text());
            QVERIFY(wide + 20 > defaultLeft);
            QVERIFY(label->width() >= wide);
            for (const QLineEdit* edit : {dialog.currentEdit(), dialog.newEdit(), dialog.confirmEdit()}) {
                QCOMPARE(edit->x(), wide + 20);
                QCOMPARE(edit->geometry().right(), dialog.width() - 1 - 10);
            }
            QVERIFY(!dialog.grab().isNull());
        }
        s->host->texts.clear();
        CMyChangePassword later(nullptr, nullptr);
        QCOMPARE(later.newEdit()->x(), wide + 20);
    }

    // The temporary password replaced: the new one is the next login's.
    void temporaryPasswordReplaced()
    {
        CNFAChagePassword dialog(s->session.get(), nullptr);
        QSignalSpy answered(s->session.get(), SIGNAL(ChangePasswordOk()));
        // An answer before the trader asked changes nothing.
        s->dealer->Send(RoleDealer, 43);
        QVERIFY(answered.wait(5000));
        QVERIFY(s->session->IsLoginPassword(QStringLiteral("secret")));
        dialog.passwordEdit()->setText(QStringLiteral("fresh1"));
        dialog.repeatEdit()->setText(QStringLiteral("fresh1"));
        QVERIFY(QMetaObject::invokeMethod(&dialog, "clickedBtnOk"));
        QTRY_COMPARE(s->bodiesOf(171).size(), 1);
        s->dealer->Send(RoleDealer, 43);
        QVERIFY(answered.wait(5000));
        QVERIFY(s->session->IsLoginPassword(QStringLiteral("fresh1")));
        QCOMPARE(relogin(), loginBody("fresh1"));
    }
};

QTEST_MAIN(TestPasswordChange)
#include "tst_passwordchange.moc"
