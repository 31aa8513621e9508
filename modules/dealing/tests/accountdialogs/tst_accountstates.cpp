// The account states the dealer reports with packet 170, through the dealing
// window on a session logged in to the scripted dealer: a temporary password
// runs the forced change in its own event loop, with the trader's entries
// and the dealer's answer arriving inside it; a blocked account shows one
// window whose server text shows its markup and opens only web links.
#include "modkit/testing/scripteddialogs.h"
#include "modkit/testing/testenvironment.h"
#include "modkit/ui/desktophelpers.h"
#include "modules/dealing/account/nfadialogs.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/modalseam.h"
#include "modules/dealing/protocol/bytes.h"
#include "modules/dealing/protocol/scrambler.h"
#include "modules/dealing/soundplayer.h"
#include "modules/dealing/tests/common/textclicks.h"
#include "modules/dealing/tests/dealingwidget/widgetsession.h"
#include "modules/dealing/widgets/fxtextbrowser.h"
#include "modules/dealing/wizard/labelaction.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using namespace dealingtest;

namespace {
QByteArray userState(int state, const QString& text)
{
    std::vector<unsigned char> b;
    dealproto::ByteWriter w(b);
    w.u16(0);
    w.i32(0);
    w.u8(uint8_t(state));
    w.u16(text.isEmpty() ? 0 : 1);
    for (const QChar c : text)
        w.u16(c.unicode());
    w.u16(0);
    return QByteArray(reinterpret_cast<const char*>(b.data()), int(b.size()));
}

QByteArray plain(const QByteArray& scrambled)
{
    QByteArray out(scrambled.size() + 1, 0);
    Decrypt(scrambled.constData(), unsigned(scrambled.size()), out.data());
    out.truncate(scrambled.size());
    return out;
}
} // namespace

class TestAccountStates : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::TestEnvironment> env;
    std::unique_ptr<CWidgetSession> w;
    QStringList forms;
    QList<QUrl> opened;
    std::function<bool(QDialog&)> inside;
    bool insideOk = false;

private slots:
    void init()
    {
        env = std::make_unique<fxtest::TestEnvironment>();
        QVERIFY(env->IsValid());
        dealing::setSoundPlayer([](int, const QString&) {});
        forms.clear();
        opened.clear();
        insideOk = false;
        inside = nullptr;
        DesktopLauncher::desktopOpener() = [this](const QUrl& url) {
            opened << url;
            return true;
        };
        DesktopLauncher::programStarter() = [](const QString&, const QStringList&) { return false; };
        dealing::setModalRunner([this](QDialog& dialog) {
            if (auto* message = qobject_cast<CMyFormMessage*>(&dialog)) {
                forms << message->text();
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
        w = std::make_unique<CWidgetSession>();
        QVERIFY(w->logIn(0));
    }
    void cleanup()
    {
        w.reset();
        dealing::setModalRunner(nullptr);
        dealing::setSoundPlayer(nullptr);
        DesktopLauncher::desktopOpener() = nullptr;
        DesktopLauncher::programStarter() = nullptr;
        env.reset();
    }

    // A temporary password: unequal entries are cleared and send nothing;
    // equal ones send 171 with the old and new password; the confirmation
    // shows "EX0427", the new password is the session's, and it goes on.
    // Blanks around the new password are dropped, as the login page drops
    // them from what the trader types there next time.
    void temporaryPassword_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("plain") << QStringLiteral("fresh1");
        QTest::newRow("blanks around") << QStringLiteral(" fresh1  ");
    }
    void temporaryPassword()
    {
        QFETCH(QString, typed);
        inside = [this, typed](QDialog& dialog) {
            auto* forced = qobject_cast<CNFAChagePassword*>(&dialog);
            if (!forced)
                return false;
            QTest::keyClicks(forced->passwordEdit(), QStringLiteral("fresh1"));
            QTest::keyClicks(forced->repeatEdit(), QStringLiteral("fresh2"));
            QTest::mouseClick(forced->confirmButton(), Qt::LeftButton);
            if (!forced->passwordEdit()->text().isEmpty() || !forced->repeatEdit()->text().isEmpty() ||
                !w->bodiesOf(171).isEmpty())
                return false;
            QTest::keyClicks(forced->passwordEdit(), typed);
            QTest::keyClicks(forced->repeatEdit(), typed);
            QTest::mouseClick(forced->confirmButton(), Qt::LeftButton);
            if (!QTest::qWaitFor([this] { return w->bodiesOf(171).size() == 1; }, 5000))
                return false;
            w->dealer->Send(RoleData, 43);
            return QTest::qWaitFor([forced] { return !forced->isVisible(); }, 5000);
        };
        QSignalSpy stopped(w->session(), SIGNAL(StopSession(int)));
        w->dealer->Send(RoleData, 170, userState(1, QString()));
        QTRY_VERIFY_WITH_TIMEOUT(insideOk, 10000);
        QCOMPARE(plain(w->bodiesOf(171).first()), QByteArray("secret\rfresh1"));
        QCOMPARE(forms, QStringList{QStringLiteral("Old password has been changed successfully")});
        QVERIFY(w->session()->IsLoginPassword(QStringLiteral("fresh1")));
        QCOMPARE(stopped.count(), 0);
        QCOMPARE(w->session()->GetStateIds(), int(CIdsObject::StateWorking));
    }

    // "Close session" asks first. With the broker the positions stay active;
    // in game mode the question says that the practice account is not kept
    // instead of promising that its positions stay.
    void closeSessionQuestion_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("note");
        QTest::newRow("dealing") << 0 << QStringLiteral("remain active even after you exit the platform.");
        QTest::newRow("game mode") << 1
                                   << QStringLiteral("GAME MODE: the practice account lasts only while the platform "
                                                     "runs.\nIts open positions, orders and balance are not kept after "
                                                     "you exit the platform.");
    }
    void closeSessionQuestion()
    {
        QFETCH(int, mode);
        QFETCH(QString, note);
        w->host->mode = mode;
        fxtest::CScriptedDialogs dialogs;
        dialogs.queueBox(fxtest::CScriptedDialogs::click(0));
        w->widget->LogOut();
        QCOMPARE(dialogs.boxes().size(), 1);
        const QString text = dialogs.boxes().first().text;
        QVERIFY2(text.contains(note), qPrintable(text));
        QCOMPARE(text.contains(QStringLiteral("remain active")), mode == 0);
        QVERIFY(text.endsWith(QStringLiteral("\n\nExit the program?")));
        // NO: the session goes on.
        QCOMPARE(w->session()->GetStateIds(), int(CIdsObject::StateWorking));
    }

    // A blocked account: one window however often it is reported; its
    // server text shows its markup, and of its links only the web's open.
    void blockedAccount()
    {
        const QString text =
            QStringLiteral("<a href=\"file:/etc/passwd\">local</a> <a href=\"https://127.0.0.1/help\">help</a>");
        w->dealer->Send(RoleData, 170, userState(2, text));
        QTRY_VERIFY(w->widget->blockedDialog());
        QPointer<CNFABlocked> blocked = w->widget->blockedDialog();
        QCOMPARE(blocked->size(), QSize(380, 150));
        // A packet sent after the second report tells when that was handled.
        QSignalSpy after(w->session(), SIGNAL(ChangePasswordOk()));
        w->dealer->Send(RoleData, 170, userState(2, QStringLiteral("again")));
        w->dealer->Send(RoleData, 43);
        QVERIFY(after.wait(5000));
        QCOMPARE(w->widget->findChildren<CNFABlocked*>().size(), 1);
        QCOMPARE(blocked->text(), text);
        QTest::mouseClick(blocked->linkButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowExposed(blocked.data()));
        QCOMPARE(blocked->view()->toPlainText(), QStringLiteral("local help"));
        QTest::mouseClick(blocked->view()->viewport(), Qt::LeftButton, {}, wordPoint(blocked->view(), "local"));
        QVERIFY(opened.isEmpty());
        QTest::mouseClick(blocked->view()->viewport(), Qt::LeftButton, {}, wordPoint(blocked->view(), "help"));
        QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://127.0.0.1/help"))});
        QCOMPARE(blocked->view()->toPlainText(), QStringLiteral("local help"));
        QTest::keyClick(blocked.data(), Qt::Key_Escape);
        QTRY_VERIFY(!blocked);
    }
};

QTEST_MAIN(TestAccountStates)
#include "tst_accountstates.moc"
