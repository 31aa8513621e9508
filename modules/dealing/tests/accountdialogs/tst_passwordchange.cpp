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
