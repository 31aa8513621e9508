// The login page against the scripted dealer, typed with QTest: when Enter
// may be pressed, what the login sends, what is remembered (the login as
// typed, never the password), the server's refusals, a login of the other
// platform, cancelling a pending login, and the layout at 1000 x 400.
#include "modkit/records/mainwindowrecords.h"
#include "modkit/testing/loopbackpeer.h"
#include "modules/dealing/dealingtimings.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/modalseam.h"
#include "modules/dealing/protocol/scrambler.h"
#include "modkit/testing/enterkeys.h"
#include "modkit/testing/testenvironment.h"
#include "modules/dealing/soundplayer.h"
#include "modules/dealing/tests/dealbase/loggedsession.h"
#include "modules/dealing/window/mynowork.h"
#include "modules/dealing/wizard/labelaction.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

#include <cstring>
#include <memory>

using namespace dealingtest;

namespace {
// The main window's remembered logins, as 3533, 3537 and 3538 keep them.
struct CLoginList
{
    QStringList logins;
    int saves = 0;
    int answer(int message, FX_WPARAM wparam)
    {
        if (message == MWI_SAVE_LAST_LOGIN && wparam) {
            ++saves;
            const QString login = QString::fromUtf16(reinterpret_cast<const unsigned short*>(wparam));
            logins.removeAll(login);
            logins << login;
            return 0;
        }
        if (message == MWI_GET_COUNT_LIST_LAST_LOGIN && wparam) {
            reinterpret_cast<mwiListLastLogin*>(wparam)->count = logins.size();
            return 0;
        }
        if (message == MWI_GET_LIST_LAST_LOGIN && wparam) {
            auto* record = reinterpret_cast<mwiListLastLogin*>(wparam);
            for (int i = 0; i < logins.size() && i < record->count; ++i)
                std::memcpy(record->entries[i], logins.at(i).utf16(), size_t(logins.at(i).size()) * 2);
            return 0;
        }
        return 0;
    }
};

// What the modal seam was asked to show.
struct CShown
{
    QStringList classes;
    QStringList bodies;
    QStringList links;
    std::function<void()> whileOpen;
};
} // namespace

class TestLoginPage : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::TestEnvironment> env;
    std::unique_ptr<CLoggedSession> s;
    std::unique_ptr<CMyNoWork> page;
    CLoginList list;
    CShown shown;

    void makePage()
    {
        page = std::make_unique<CMyNoWork>(s->session.get());
        page->resize(1000, 400);
        page->ShowForConnect();
        page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(page.get()));
    }
    int framesOf(int type) const
    {
        int n = 0;
        for (const Frame& f : s->dealer->Frames())
            n += f.type == type;
        return n;
    }
    static QByteArray plainBody(const QByteArray& body)
    {
        QByteArray plain(body.size() - 2 + 1, 0);
        Decrypt(body.constData() + 2, unsigned(body.size() - 2), plain.data());
        plain.truncate(body.size() - 2);
        return plain;
    }

private slots:
    void init()
    {
        env = std::make_unique<fxtest::TestEnvironment>();
        QVERIFY(env->IsValid());
        s = std::make_unique<CLoggedSession>();
        list = CLoginList();
        s->host->answer = [this](int message, FX_WPARAM wparam) { return list.answer(message, wparam); };
        QVERIFY(s->dealer->Listen());
        s->host->SetServers(s->dealer->Port(RoleData), s->dealer->Port(RoleDealer));
        shown = CShown();
        // The session's sounds stay off the desktop's sound service.
        dealing::setSoundPlayer([](int, const QString&) {});
        dealing::setModalRunner([this](QDialog& dialog) {
            shown.classes << QString::fromLatin1(dialog.metaObject()->className());
            if (auto* form = qobject_cast<CMyFormMessage*>(&dialog)) {
                shown.bodies << form->body();
                shown.links << (form->link() ? form->link()->text() : QString());
            }
            if (shown.whileOpen) {
                auto again = std::move(shown.whileOpen);
                again();
            }
            return int(QDialog::Accepted);
        });
        makePage();
    }
    void cleanup()
    {
        dealingTimings().unreachableNoticeMs = DealingTimings().unreachableNoticeMs;
        dealing::setSoundPlayer(nullptr);
        dealing::setModalRunner(nullptr);
        page.reset();
        s.reset();
        env.reset();
    }

    void enterNeedsBothTexts_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("both empty") << ""
                                    << "" << false;
        QTest::newRow("login only") << "trader7"
                                    << "" << false;
        QTest::newRow("password only") << ""
                                       << "x" << false;
        QTest::newRow("both") << "trader7"
                              << "x" << true;
        QTest::newRow("a blank counts as a login") << " "
                                                   << "x" << true;
        QTest::newRow("a blank counts as a password") << "trader7"
                                                      << " " << true;
    }
    void enterNeedsBothTexts()
    {
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(bool, enabled);
        QVERIFY(!page->enterButton()->isEnabled());
        QTest::keyClicks(page->loginField(), login);
        QTest::keyClicks(page->passwordField(), password);
        QCOMPARE(page->enterButton()->isEnabled(), enabled);
        // Return in the password field starts nothing without both texts.
        QTest::keyClick(page->passwordField(), Qt::Key_Return);
        if (!enabled) {
            QCOMPARE(page->inputState(), int(msanwInput));
            QCOMPARE(s->dealer->Connections(RoleData), 0);
        }
    }

    void passwordKeepsItsLimit()
    {
        QTest::keyClicks(page->passwordField(), QString(30, QLatin1Char('p')));
        QCOMPARE(page->passwordField()->text().size(), 20);
        QCOMPARE(page->passwordField()->echoMode(), QLineEdit::Password);
    }

    // The texts go out trimmed; the login is remembered exactly as typed and
    // the password nowhere.
    void logsInAndRemembersTheLoginOnly()
    {
        s->dealer->UseGameModeLogin();
        QVERIFY(page->rememberBox()->isChecked());
        QSignalSpy ok(s->session.get(), SIGNAL(authorizationOk()));
        QTest::keyClicks(page->loginField(), QStringLiteral("  trader7 "));
        QTest::keyClicks(page->passwordField(), QStringLiteral("x"));
        QTest::keyClick(page->passwordField(), Qt::Key_Return);
        QCOMPARE(page->inputState(), int(msanwWaiting));
        QVERIFY(!page->loginField()->isEnabled());
        QCOMPARE(page->enterButton()->text(), QStringLiteral("Cancel"));
        QVERIFY(page->waitPicture()->isVisible());
        QVERIFY(ok.wait(10000));
        QCOMPARE(page->inputState(), int(msanwInput));
        QCOMPARE(page->enterButton()->text(), QStringLiteral("Enter"));
        QCOMPARE(framesOf(141), 1);
        QCOMPARE(framesOf(164), 1);
        for (const QByteArray& body : s->bodiesOf(141) + s->bodiesOf(164))
            QCOMPARE(plainBody(body).left(9), QByteArray("trader7 x"));

        QCOMPARE(list.logins, QStringList{QStringLiteral("  trader7 ")});
        QCOMPARE(s->settings->lastLogin, QStringLiteral("  trader7 "));
        // A fresh page of the next login preselects it and waits for the password.
        page->HideForDisconnect();
        page.reset();
        makePage();
        QCOMPARE(page->loginField()->currentText(), QStringLiteral("  trader7 "));
        QVERIFY(page->passwordField()->text().isEmpty());
        QVERIFY(page->passwordField()->hasFocus());
    }

    // A start with accounts remembered: the box shows the account last used
    // and the password box has the focus, whether the last run ended by
    // Exit (the last login written) or otherwise (a crash, a killed
    // session: only the list written, at the login). What the trader types
    // at once goes into the password box, hidden, never after the account.
    void rememberedAccountWaitsForThePassword_data()
    {
        QTest::addColumn<QStringList>("remembered"); // oldest first, as the main window keeps them
        QTest::addColumn<QString>("last"); // written at Exit
        QTest::addColumn<QString>("shown");
        const QStringList two{QStringLiteral("700111"), QStringLiteral("DB123456")};
        QTest::newRow("run ended by Exit") << two << "700111"
                                           << "700111";
        QTest::newRow("run ended otherwise, no last login") << two << ""
                                                            << "DB123456";
        QTest::newRow("one account, no last login") << QStringList{QStringLiteral("DB123456")} << ""
                                                    << "DB123456";
        QTest::newRow("last login no longer listed") << two << "700999"
                                                     << "DB123456";
    }
    void rememberedAccountWaitsForThePassword()
    {
        QFETCH(QStringList, remembered);
        QFETCH(QString, last);
        QFETCH(QString, shown);
        page->HideForDisconnect();
        page.reset();
        list.logins = remembered;
        s->settings->memNumAccount = true;
        s->settings->lastLogin = last;
        makePage();
        QComboBox* account = page->loginField();
        QCOMPARE(account->currentText(), shown);
        QTRY_VERIFY(page->passwordField()->hasFocus());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Secr3t"));
        QCOMPARE(account->currentText(), shown);
        QCOMPARE(page->passwordField()->text(), QStringLiteral("Secr3t"));
        QCOMPARE(page->passwordField()->echoMode(), QLineEdit::Password);
        QVERIFY(page->enterButton()->isEnabled());
    }

    void notTickedRemembersNothing()
    {
        s->dealer->UseGameModeLogin();
        QTest::mouseClick(page->rememberBox(), Qt::LeftButton);
        QVERIFY(!page->rememberBox()->isChecked());
        QCOMPARE(page->loginField()->insertPolicy(), QComboBox::NoInsert);
        QSignalSpy ok(s->session.get(), SIGNAL(authorizationOk()));
        QTest::keyClicks(page->loginField(), QStringLiteral("trader7"));
        QTest::keyClicks(page->passwordField(), QStringLiteral("x"));
        QTest::mouseClick(page->enterButton(), Qt::LeftButton);
        QVERIFY(ok.wait(10000));
        QCOMPARE(list.saves, 0);
        QVERIFY(s->settings->lastLogin.isEmpty());
        // The session's owner is no dealing widget: the setting stays.
        QVERIFY(s->settings->memNumAccount);
    }

    void refusals_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("codeShown");
        QTest::newRow("code 7 shown") << 7 << true;
        QTest::newRow("code 106 not shown") << 106 << false;
        QTest::newRow("code 0 not shown") << 0 << false;
    }
    void refusals()
    {
        QFETCH(int, code);
        QFETCH(bool, codeShown);
        QSignalSpy stopped(s->session.get(), SIGNAL(StopSession(int)));
        QSignalSpy refused(s->session.get(), SIGNAL(ServerReject(int, QString, int)));
        // A second refusal while the first form is open shows none.
        shown.whileOpen = [this, code] { emit s->session->ServerReject(code, QStringLiteral("Again"), 141); };
        QTest::keyClicks(page->loginField(), QStringLiteral("trader7"));
        QTest::keyClicks(page->passwordField(), QStringLiteral("x"));
        QTest::keyClick(page->passwordField(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(framesOf(141), 1, 10000);
        s->dealer->Send(RoleData, 160, Reject(141, code, QStringLiteral("Wrong <b>password</b>")));
        QTRY_COMPARE_WITH_TIMEOUT(shown.classes.size(), 1, 5000);
        QCOMPARE(shown.classes, QStringList{QStringLiteral("CMyFormMessage")});
        QVERIFY(shown.bodies.first().contains(QStringLiteral("Wrong &lt;b&gt;password&lt;/b&gt;")));
        QCOMPARE(shown.bodies.first().contains(QStringLiteral("Event code")), codeShown);
        if (codeShown)
            QVERIFY(shown.bodies.first().contains(QString::number(code)));
        QCOMPARE(refused.count(), 2);
        QCOMPARE(stopped.count(), 1);
        QCOMPARE(stopped.first().first().toInt(), int(tctRefused));
        QCOMPARE(page->inputState(), int(msanwInput));
        QVERIFY(page->loginField()->isEnabled());
    }

    // The refusal of another request, or one while the page is hidden, is
    // not the page's.
    void refusalsThatAreNotThePages()
    {
        emit s->session->ServerReject(5, QStringLiteral("Deal refused"), 146);
        page->HideForDisconnect();
        emit s->session->ServerReject(5, QStringLiteral("Wrong"), 141);
        QVERIFY(shown.classes.isEmpty());
    }

    // A login too long for the login record is refused by the session at
    // once; the page shows it and stays editable.
    void tooLongIsRefused()
    {
        QTest::keyClicks(page->loginField(), QString(190, QLatin1Char('a')));
        QTest::keyClicks(page->passwordField(), QStringLiteral("0123456789"));
        QTest::keyClick(page->passwordField(), Qt::Key_Return);
        QCOMPARE(shown.classes, QStringList{QStringLiteral("CMyFormMessage")});
        QCOMPARE(page->inputState(), int(msanwInput));
        QVERIFY(page->passwordField()->isEnabled());
        QCOMPARE(framesOf(141), 0);
    }

    void otherPlatform()
    {
        QTest::keyClicks(page->loginField(), QStringLiteral("lx1"));
        QTest::keyClicks(page->passwordField(), QStringLiteral("x"));
        QTest::mouseClick(page->enterButton(), Qt::LeftButton);
        QCOMPARE(shown.classes, QStringList{QStringLiteral("CCustomErrorMessage")});
        QCOMPARE(shown.links, QStringList{QStringLiteral("About Vormi...")});
        QCOMPARE(page->inputState(), int(msanwInput));
        QCOMPARE(s->dealer->Connections(RoleData), 0);
        QCOMPARE(s->dealer->Connections(RoleDealer), 0);
    }

    // The dealer takes the connection and never answers: Enter cancels.
    void enterCancelsAPendingLogin()
    {
        QSignalSpy stopped(s->session.get(), SIGNAL(StopSession(int)));
        QTest::keyClicks(page->loginField(), QStringLiteral("trader7"));
        QTest::keyClicks(page->passwordField(), QStringLiteral("x"));
        QTest::mouseClick(page->enterButton(), Qt::LeftButton);
        QCOMPARE(page->inputState(), int(msanwWaiting));
        QTRY_COMPARE_WITH_TIMEOUT(framesOf(141), 1, 10000);
        QTest::mouseClick(page->enterButton(), Qt::LeftButton);
        QCOMPARE(stopped.count(), 1);
        QCOMPARE(stopped.first().first().toInt(), int(tctCancelled));
        QCOMPARE(page->inputState(), int(msanwInput));
        QVERIFY(page->loginField()->isEnabled());
        QVERIFY(page->passwordField()->isEnabled());
        QVERIFY(!page->waitPicture()->isVisible());
        QCOMPARE(s->session->GetStateIds(), int(CIdsObject::StateIdle));
    }

    // The broker's server cannot be reached: once the login has waited the
    // notice's delay the page says so, whole, beside its Cancel, and keeps
    // trying; when the server comes back on its ports the login goes
    // through by itself and the notice goes.
    void unreachableServerIsToldUntilItReturns()
    {
        RefusedPort data;
        RefusedPort dealer;
        const quint16 dataPort = data.port();
        const quint16 dealerPort = dealer.port();
        s->host->SetServers(dataPort, dealerPort);
        dealingTimings().unreachableNoticeMs = 300;
        QSignalSpy ok(s->session.get(), SIGNAL(authorizationOk()));
        QTest::keyClicks(page->loginField(), QStringLiteral("trader7"));
        QTest::keyClicks(page->passwordField(), QStringLiteral("x"));
        QTest::keyClick(page->passwordField(), Qt::Key_Return);
        QCOMPARE(page->inputState(), int(msanwWaiting));
        QLabel* notice = page->unreachableNotice();
        QVERIFY(!notice->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible(), 10000);
        QCOMPARE(notice->text(), QStringLiteral("The server cannot be reached. The terminal keeps trying."));
        QVERIFY(!page->silentServerNotice()->isVisible());
        // The whole sentence within the page.
        QVERIFY(notice->fontMetrics().horizontalAdvance(notice->text()) <= notice->width());
        QVERIFY(page->loginArea()->rect().contains(notice->geometry()));
        QCOMPARE(page->inputState(), int(msanwWaiting));
        QCOMPARE(page->enterButton()->text(), QStringLiteral("Cancel"));
        QVERIFY(page->waitPicture()->isVisible());

        // The server comes back where it was.
        data.release();
        dealer.release();
        CFakeDealer back;
        back.UseGameModeLogin();
        QVERIFY(back.Listen(dataPort, dealerPort));
        QVERIFY(ok.wait(20000));
        QCOMPARE(page->inputState(), int(msanwInput));
        QVERIFY(!notice->isVisible());
        QCOMPARE(s->session->GetStateIds(), int(CIdsObject::StateWorking));
        s->session->StopIdsSession(tctServer);
    }

    // Through a proxy that cannot be reached, the notice names the proxy
    // the connections go through, whole within the page; without one it
    // says only that the server cannot be reached.
    void unreachableThroughAProxyNamesIt()
    {
        RefusedPort data;
        RefusedPort dealer;
        RefusedPort proxyPort;
        s->host->SetServers(data.port(), dealer.port());
        std::memset(&s->host->proxy, 0, sizeof(s->host->proxy));
        s->host->proxy.enabled = 1;
        std::strcpy(s->host->proxy.server, "127.0.0.1");
        s->host->proxy.port = proxyPort.port();
        const auto noProxy = qScopeGuard([this] { std::memset(&s->host->proxy, 0, sizeof(s->host->proxy)); });
        dealingTimings().unreachableNoticeMs = 300;
        QTest::keyClicks(page->loginField(), QStringLiteral("trader7"));
        QTest::keyClicks(page->passwordField(), QStringLiteral("x"));
        QTest::keyClick(page->passwordField(), Qt::Key_Return);
        QLabel* notice = page->unreachableNotice();
        QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible(), 10000);
        QCOMPARE(notice->text(), QStringLiteral("The server cannot be reached through the proxy 127.0.0.1:%1. "
                                                "The terminal keeps trying.")
                                     .arg(proxyPort.port()));
        // The whole sentence within the page, clear of Enter.
        QVERIFY(notice->heightForWidth(notice->width()) <= notice->height());
        const QString where = QStringLiteral("notice %1,%2 %3x%4 in an area of %5x%6")
                                  .arg(notice->x())
                                  .arg(notice->y())
                                  .arg(notice->width())
                                  .arg(notice->height())
                                  .arg(page->loginArea()->width())
                                  .arg(page->loginArea()->height());
        QVERIFY2(page->loginArea()->rect().contains(notice->geometry()), qPrintable(where));
        QVERIFY2(!notice->geometry().intersects(page->enterButton()->geometry()), qPrintable(where));
        QTest::mouseClick(page->enterButton(), Qt::LeftButton);
        QCOMPARE(page->inputState(), int(msanwInput));
    }

    // Cancel after the notice ends the login: no more dialling, no notice.
    void cancelEndsTheWaitForAnUnreachableServer()
    {
        RefusedPort data;
        RefusedPort dealer;
        s->host->SetServers(data.port(), dealer.port());
        dealingTimings().unreachableNoticeMs = 300;
        QSignalSpy stopped(s->session.get(), SIGNAL(StopSession(int)));
        QTest::keyClicks(page->loginField(), QStringLiteral("trader7"));
        QTest::keyClicks(page->passwordField(), QStringLiteral("x"));
        QTest::mouseClick(page->enterButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(page->unreachableNotice()->isVisible(), 10000);
        QTest::mouseClick(page->enterButton(), Qt::LeftButton);
        QCOMPARE(stopped.count(), 1);
        QCOMPARE(stopped.first().first().toInt(), int(tctCancelled));
        QCOMPARE(page->inputState(), int(msanwInput));
        QVERIFY(!page->unreachableNotice()->isVisible());
        QVERIFY(page->loginField()->isEnabled());
        QCOMPARE(s->session->connection().dataPair().state(), int(CDoubleSocket::StateOff));
        QCOMPARE(s->session->connection().dealerPair().state(), int(CDoubleSocket::StateOff));
    }

    // A server that takes both connections is reached, however long its
    // answer takes: with the notice due at once, it goes as soon as both
    // connections are up, and the page says that the server is silent.
    void reachedServerIsNotCalledUnreachable()
    {
        dealingTimings().unreachableNoticeMs = 0;
        QTest::keyClicks(page->loginField(), QStringLiteral("trader7"));
        QTest::keyClicks(page->passwordField(), QStringLiteral("x"));
        QTest::mouseClick(page->enterButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(framesOf(141) == 1 && framesOf(164) == 1, 10000);
        QVERIFY(s->session->connection().ServerIsConnect(tcData));
        QVERIFY(s->session->connection().ServerIsConnect(tcDealer));
        QTRY_VERIFY(!page->unreachableNotice()->isVisible());
        QTRY_VERIFY(page->silentServerNotice()->isVisible());
        QCOMPARE(page->inputState(), int(msanwWaiting));
    }

    // A server that takes the connections and never answers the login (a
    // stalled or overloaded server, a proxy accepting for it): once the
    // login has waited the notice's delay the page says that the server
    // does not answer, whole, beside its Cancel; when the answer comes at
    // last the login goes through and the sentence goes.
    void silentServerIsToldUntilItAnswers()
    {
        dealingTimings().unreachableNoticeMs = 300;
        QSignalSpy ok(s->session.get(), SIGNAL(authorizationOk()));
        QTest::keyClicks(page->loginField(), QStringLiteral("trader7"));
        QTest::keyClicks(page->passwordField(), QStringLiteral("x"));
        QTest::keyClick(page->passwordField(), Qt::Key_Return);
        QCOMPARE(page->inputState(), int(msanwWaiting));
        QLabel* notice = page->silentServerNotice();
        QVERIFY(!notice->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(framesOf(141) == 1 && framesOf(164) == 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible(), 10000);
        QCOMPARE(notice->text(), QStringLiteral("The server does not answer. The terminal keeps trying."));
        QVERIFY(!page->unreachableNotice()->isVisible());
        QVERIFY(notice->fontMetrics().horizontalAdvance(notice->text()) <= notice->width());
        QVERIFY(page->loginArea()->rect().contains(notice->geometry()));
        QCOMPARE(page->enterButton()->text(), QStringLiteral("Cancel"));
        QVERIFY(page->waitPicture()->isVisible());
        // What the trader sees: the sentence in its red on the page.
        const QImage picture = page->grab().toImage();
        const QRect place(notice->mapTo(page.get(), QPoint(0, 0)), notice->size());
        bool red = false;
        for (int y = place.top(); y <= place.bottom() && !red; ++y)
            for (int x = place.left(); x <= place.right() && !red; ++x) {
                const QColor c = picture.pixelColor(x, y);
                red = c.red() > 120 && c.green() < 80 && c.blue() < 80;
            }
        QVERIFY(red);

        // The server answers at last.
        for (int role : {int(RoleData), int(RoleDealer)}) {
            QByteArray all;
            for (const QByteArray& bytes : CFakeDealer::GameModeLoginSequence(role, QStringLiteral("trader7")))
                all += bytes;
            s->dealer->SendRaw(role, all);
        }
        QVERIFY(ok.wait(10000));
        QCOMPARE(page->inputState(), int(msanwInput));
        QVERIFY(!notice->isVisible());
        QVERIFY(!page->unreachableNotice()->isVisible());
        s->session->StopIdsSession(tctServer);
    }

    // Keys on the focused buttons: Return logs in on either, Tab moves on,
    // the rest is swallowed; the new account's web page opens on Space, never
    // on Return.
    void buttonKeys()
    {
        fxtest::CLaunchWatch launches;
        QTest::keyClicks(page->loginField(), QStringLiteral("lx1"));
        QTest::keyClicks(page->passwordField(), QStringLiteral("x"));
        page->enterButton()->setFocus();
        QTest::keyClick(page->enterButton(), Qt::Key_Enter);
        QTest::keyClick(page->enterButton(), Qt::Key_Space);
        QVERIFY(shown.classes.isEmpty());
        QTest::keyClick(page->enterButton(), Qt::Key_Return);
        QCOMPARE(shown.classes.size(), 1);
        page->enterButton()->setFocus();
        QTest::keyClick(page->enterButton(), Qt::Key_Tab);
        QVERIFY(page->demoButton()->hasFocus());
        QTest::keyClick(page->demoButton(), Qt::Key_Return);
        QVERIFY2(launches.nothing(), qPrintable(launches.told()));
        QCOMPARE(shown.classes.size(), 2);
        QTest::keyClick(page->demoButton(), Qt::Key_Enter);
        QVERIFY(launches.nothing());
        QTest::keyClick(page->demoButton(), Qt::Key_Space);
        QCOMPARE(launches.opened.size(), 1);
        QCOMPARE(shown.classes.size(), 2);
        QTest::keyClick(page->demoButton(), Qt::Key_Tab);
        QVERIFY(page->loginField()->hasFocus());
    }

    void layoutAt1000x400()
    {
        page->resize(1000, 400);
        QCOMPARE(page->loginBox()->geometry(), QRect(300, 0, 400, 400));
        QCOMPARE(page->leftBox()->geometry(), QRect(0, 0, 299, 400));
        QCOMPARE(page->rightBox()->geometry(), QRect(701, 0, 299, 400));
        QCOMPARE(page->loginArea()->y(), 200 - 100);
        QCOMPARE(page->rightArea()->width(), 279);
        QCOMPARE(page->demoText()->width(), 279);
        const QImage picture = page->grab().toImage();
        QVERIFY(picture.save(QCoreApplication::applicationDirPath() + "/loginpage.png"));
        // The frame around the page.
        QCOMPARE(picture.pixelColor(0, 200), QColor(127, 157, 185));
    }
};

QTEST_MAIN(TestLoginPage)
#include "tst_loginpage.moc"
