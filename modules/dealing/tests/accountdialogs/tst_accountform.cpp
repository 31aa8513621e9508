// The position form's account commands and banner on a session logged in to
// the scripted dealer: the password and balance dialogs run modally, a live
// account's balance goes to the web page, the banner starts with the
// edition's place and stops with the session, its clicks and the account
// page open only through the browser helper, and the banner's figures.
#include "modkit/records/configrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/testing/testenvironment.h"
#include "modkit/ui/desktophelpers.h"
#include "modules/dealing/banner/banner.h"
#include "modules/dealing/account/mychangedeposit.h"
#include "modules/dealing/account/mychangepassword.h"
#include "modules/dealing/modalseam.h"
#include "modules/dealing/soundplayer.h"
#include "modules/dealing/tests/banner/httpfixture.h"
#include "modules/dealing/tests/dealbase/loggedsession.h"
#include "modules/dealing/window/mypositionform.h"
#include "modules/dealing/wizard/labelaction.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QtTest>

#include <cstring>
#include <memory>

using namespace dealingtest;

// Runs the position form against a scripted dealer session, with the outside world replaced by
// recording hooks. Qt Test calls init() before a test function or data row and cleanup() after it,
// so rows share no session, form or lists. Modal dialogs and opened addresses land in the modal
// and opened lists, which the tests compare afterwards. The form exists before login, so each test
// calls logIn() itself and can look at the state on either side of it.
class TestAccountForm : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::TestEnvironment> env;
    std::unique_ptr<CLoggedSession> s;
    // Holds a raw pointer to the session owned by s, so it is declared after s and must be
    // destroyed before it.
    std::unique_ptr<CMyPositionForm> form;
    QStringList modal;
    QList<QUrl> opened;
    // The host hands out this record's address, so it is a member and stays valid after the answer
    // returns.
    csmNameCompany company{};
    bool answerCompany = false;

private slots:
    void init()
    {
        env = std::make_unique<fxtest::TestEnvironment>();
        QVERIFY(env->IsValid());
        dealing::setSoundPlayer([](int, const QString&) {});
        modal.clear();
        // Notes the dialog's class and returns Rejected without entering its event loop; a real
        // exec() would block the test waiting for a user.
        dealing::setModalRunner([this](QDialog& dialog) {
            modal << QString::fromLatin1(dialog.metaObject()->className());
            return int(QDialog::Rejected);
        });
        opened.clear();
        DesktopLauncher::desktopOpener() = [this](const QUrl& url) {
            opened << url;
            return true;
        };
        DesktopLauncher::programStarter() = [](const QString&, const QStringList&) { return false; };
        s = std::make_unique<CLoggedSession>();
        answerCompany = false;
        // The zeros also end the name: bannerPlace() copies its characters without a terminator.
        std::memset(&company, 0, sizeof company);
        // wparam carries the address of the caller's pointer, which receives the record. While
        // answerCompany is false that pointer stays untouched, which is the "no record" case.
        s->host->answer = [this](int message, FX_WPARAM wparam) {
            if (message == CORE_GET_NAME_COMPANY && wparam && answerCompany)
                *reinterpret_cast<void**>(wparam) = &company;
            return 0;
        };
        form = std::make_unique<CMyPositionForm>(s->session.get());
        form->resize(1000, 400);
    }
    void cleanup()
    {
        // The hooks are global and two of them capture this, so they are cleared here and not left
        // to outlive the test.
        dealing::setModalRunner(nullptr);
        dealing::setSoundPlayer(nullptr);
        DesktopLauncher::desktopOpener() = nullptr;
        DesktopLauncher::programStarter() = nullptr;
        // Teardown runs against the order of creation: the form uses the session, so it goes
        // first.
        form.reset();
        s.reset();
        env.reset();
    }

    void changePasswordRunsModally()
    {
        QVERIFY(s->logIn());
        form->ChangePasswordDlg();
        QCOMPARE(modal, QStringList{QStringLiteral("CMyChangePassword")});
        QVERIFY(opened.isEmpty());
    }

    // Account kind 0 (live) changes its balance on the account page; the
    // other kinds in the dialog.
    void changeDepositByKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("dialogs");
        QTest::addColumn<int>("pages");
        QTest::newRow("live") << 0 << QStringList() << 1;
        QTest::newRow("demo") << 1 << QStringList{QStringLiteral("CMyChangeDeposit")} << 0;
    }
    void changeDepositByKind()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, dialogs);
        QFETCH(int, pages);
        QVERIFY(s->logIn());
        s->session->userInfo().accountKind = kind;
        // Confirms that the kind just set is the one the session reports, so the row really
        // exercises its own branch.
        QCOMPARE(s->session->GetTypeAccount(), kind);
        form->ChangeDepoForVirt();
        QCOMPARE(modal, dialogs);
        QCOMPARE(opened.size(), pages);
        // The demo row leaves opened empty, and first() needs at least one entry.
        if (pages)
            QVERIFY(opened.first().scheme().startsWith(QStringLiteral("http")));
    }

    // The place comes from the edition's record, within its field; none
    // keeps the default. The session's end shows the built-in picture again.
    void bannerPlace_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("place");
        QTest::newRow("no record") << false << QString() << "/Tolmar";
        QTest::newRow("edition's place") << true << "Vormi"
                                         << "/Vormi";
        // 255 characters give a path of 256 with the slash; reading past the field or cutting it
        // short would change the result.
        QTest::newRow("field filled to its end")
            << true << QString(255, QLatin1Char('x')) << QLatin1Char('/') + QString(255, QLatin1Char('x'));
    }
    void bannerPlace()
    {
        QFETCH(bool, answer);
        QFETCH(QString, text);
        QFETCH(QString, place);
        // Filled in after the form was built but before login, so the expected place appears only
        // if the banner asks for the record after construction.
        answerCompany = answer;
        // UTF-16 takes two bytes a character: "Vormi" copies 10 bytes, the empty text none.
        std::memcpy(company.shortName, text.utf16(), size_t(text.size()) * 2);
        QVERIFY(form->banner());
        QVERIFY(form->banner()->isStopped());
        QVERIFY(s->logIn());
        QVERIFY(!form->banner()->isStopped());
        QCOMPARE(form->banner()->placePath(), place);
        s->session->StopIdsSession(tctServer);
        // Polls while events are processed, so a stop delivered later through the event loop still
        // counts.
        QTRY_VERIFY(form->banner()->isStopped());
    }

    // A click on the banner opens what it reports through the browser
    // helper, which refuses anything but web and mail addresses.
    void bannerClickOpensBrowser()
    {
        QVERIFY(s->logIn());
        form->show();
        form->ChangeShowState(pfssWork);
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QVERIFY(form->banner()->pictureButton()->isVisible());
        QTest::mouseClick(form->banner()->pictureButton(), Qt::LeftButton);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().toString(), form->banner()->clickAddress());
        // Calls the slot by name with addresses the banner did not report. The earlier click left
        // one entry in opened, and the count staying at 1 shows that both were refused.
        QMetaObject::invokeMethod(form.get(), "banerClicked", Q_ARG(QString, QStringLiteral("file:///etc/passwd")));
        QMetaObject::invokeMethod(form.get(), "banerClicked", Q_ARG(QString, QStringLiteral("javascript:alert(1)")));
        QCOMPARE(opened.size(), 1);
    }

    // With an advertising server answering, the session's start brings a
    // picture into the user folder's banner folder and over the whole
    // banner area, and a click opens the advertised page in the browser.
    void bannerPictureOnTheForm()
    {
        bannertest::CHttpFixture http;
        QVERIFY(http.Listen());
        const QByteArray advertised("https://advertised.example/offer?id=7");
        // The view address redirects to a picture on this same server and the click address to the
        // advertised page; any other request gets the red picture. Prefix matching lets a query
        // string follow the path.
        http.SetHandler([&](const bannertest::HttpRequest& request) {
            bannertest::HttpAnswer answer;
            if (request.target.startsWith("/adview.php")) {
                answer.status = 302;
                answer.headers << qMakePair(QByteArray("Location"),
                                            http.Url(QStringLiteral("/pics/offer.png")).toLatin1());
            } else if (request.target.startsWith("/adclick.php")) {
                answer.status = 302;
                answer.headers << qMakePair(QByteArray("Location"), advertised);
            } else {
                answer.body = bannertest::Picture(117, 30, 0xff0000);
            }
            return answer;
        });
        const CTestHost::CoreAnswer folders = FolderAnswer(env->Path());
        // Replaces the answer set in init(). The folder answer is captured by copy because the
        // host keeps this function until cleanup(), after the test's locals are gone.
        s->host->answer = [folders](int message, FX_WPARAM wparam) {
            return message == CORE_GET_FOLDER_PATH ? folders(message, wparam) : 0;
        };
        // A second form, built once the folder answer is in place; the one from init() was
        // constructed before it. Being declared after http, it is destroyed while the server still
        // exists.
        CMyPositionForm shown(s->session.get());
        shown.resize(1000, 400);
        QVERIFY(shown.banner()->folder().startsWith(env->Path()));
        QVERIFY(shown.banner()->folder().endsWith(QLatin1String("/Temp/Action")));
        // Must precede logIn(), since the session's start sets off the picture request.
        shown.banner()->setBaseAddresses(http.Url(QStringLiteral("/adview.php")),
                                         http.Url(QStringLiteral("/adclick.php")));
        QVERIFY(s->logIn());
        shown.show();
        shown.ChangeShowState(pfssWork);
        QVERIFY(QTest::qWaitForWindowExposed(&shown));
        // Expects the redirect's target, not the /adclick.php address itself.
        QTRY_COMPARE_WITH_TIMEOUT(shown.banner()->clickAddress(), QString::fromLatin1(advertised), 10000);
        QVERIFY(QFileInfo::exists(shown.banner()->folder() + QStringLiteral("/offer.png")));
        const QImage area = shown.bannerLabel()->grab().toImage();
        area.save(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("position-form-banner.png")));
        // Steps in from the edges to leave the outermost pixels out: an area of 117 by 30 is
        // sampled from (1, 1) to (114, 27).
        const QRect inside = area.rect().adjusted(1, 1, -2, -2);
        for (const QPoint& at :
             {inside.topLeft(), inside.topRight(), inside.bottomLeft(), inside.bottomRight(), inside.center()})
            QCOMPARE(area.pixelColor(at), QColor(Qt::red));
        QTest::mouseClick(shown.banner()->pictureButton(), Qt::LeftButton);
        QCOMPARE(opened.last(), QUrl(QString::fromLatin1(advertised)));
    }

    // The banner's figures: the band's total, 0, the number of positions.
    void bannerFigures()
    {
        QVERIFY(s->logIn());
        CPositionNlf a, b;
        a.instrumentId = 1;
        b.instrumentId = 4;
        s->session->getDataPos().live() = {a, b};
        // Set directly, with no profit given to either position, so the expected figure can come
        // only from this total.
        s->session->getDataPos().profitTotal = -12.25f;
        events::IdsParamEvent event;
        // A non-zero start value proves that the form writes the 0 itself.
        event.param.reserved = 7;
        // sendEvent() delivers before it returns, so the form's figures can be read back from this
        // local event.
        QCoreApplication::sendEvent(form.get(), &event);
        QCOMPARE(event.param.profitLoss, -12.25f);
        QCOMPARE(event.param.reserved, 0);
        QCOMPARE(event.param.positions, 2);
    }
};

QTEST_MAIN(TestAccountForm)
#include "tst_accountform.moc"
