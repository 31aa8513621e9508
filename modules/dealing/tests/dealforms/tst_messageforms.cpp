// The message forms and the wait animation: the event-code line, icon and
// sound by status, the game-mode title, a server's text shown as text with
// no link in it, the support and product links through the desktop seam,
// the not-working-time notice and its switch to game mode.
#include "modkit/records/coremessages.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/testing/fakecore.h"
#include "modkit/testing/loopbackpeer.h"
#include "modkit/testing/testenvironment.h"
#include "modkit/ui/desktophelpers.h"
#include "modules/dealing/deal/confirmpagekit.h"
#include "modules/dealing/deal/dealerline.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/deal/waitelement.h"
#include "modules/dealing/gamemode/gamemode.h"
#include "modules/dealing/idsmodule.h"
#include "modules/dealing/idsproperty.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/soundplayer.h"
#include "modules/dealing/tests/common/recordingsession.h"
#include "modules/dealing/window/widgetidsstandart.h"
#include "modules/dealing/wizard/labelaction.h"
#include "modules/dealing/tests/common/testframe.h"
#include "modules/dealing/tests/common/enterpages.h"
#include "modules/dealing/tests/common/nestedmodal.h"

#include <QApplication>
#include <QDialog>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextBrowser>
#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <QtTest>

#include <cstring>
#include <memory>

using namespace dealingtest;

namespace {
// Both pictures are brought to one pixel format first, because QImage can report a difference for
// equal pixels stored in different formats. The null check on the first keeps two missing pictures
// from counting as a match; a null second one already differs from a picture that exists.
bool sameImage(const QPixmap& a, const QPixmap& b)
{
    return !a.isNull() &&
        a.toImage().convertToFormat(QImage::Format_ARGB32) == b.toImage().convertToFormat(QImage::Format_ARGB32);
}

// QIcon has no equality operator, so the icon and the resource are both rendered at 32 by 32 and
// their pixels compared. A form with no icon fails here rather than matching a missing resource.
bool sameIcon(const QIcon& icon, const QString& resource)
{
    return !icon.isNull() && sameImage(icon.pixmap(32, 32), QIcon(resource).pixmap(32, 32));
}

// Every link the document holds.
QStringList anchorsOf(const QTextDocument* document)
{
    // A link is a property of a fragment's character format, so the walk goes block by block and
    // fragment by fragment. A link whose text is split by a change of format would be listed once
    // for each of its fragments.
    QStringList out;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor())
                out << it.fragment().charFormat().anchorHref();
    return out;
}

// A click on the first place the browser shows the text.
bool clickOn(QTextBrowser* browser, const QString& text)
{
    // A null cursor means the text is not in the document, and the false result keeps a caller
    // from taking a click that was not made for one that had no effect.
    QTextCursor cursor = browser->document()->find(text);
    if (cursor.isNull())
        return false;
    // One position past the start puts the cursor inside the match, so the click does not land on
    // the edge shared with the character before it.
    cursor.setPosition(cursor.selectionStart() + 1);
    // cursorRect answers in viewport coordinates, which is why the click goes to the viewport and
    // not to the browser. Nothing is scrolled, so the text has to be in view and the window laid
    // out already.
    const QPoint point = browser->cursorRect(cursor).center();
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    return true;
}
} // namespace

// Runs the message forms against a fresh host, settings and session for each test, with the sound
// player and the desktop replaced by hooks that only write down what they were asked. A test
// builds a form, drives it by clicks or events, then compares its widgets and the lists sounds,
// opened and started.
class TestMessageForms : public QObject
{
    Q_OBJECT
    SocketTestEnvironment env;
    std::unique_ptr<CRecordingHost> host;
    std::unique_ptr<CIdsProperty> settings;
    std::unique_ptr<CIdsObject> session;
    // Element numbers handed to the sound hook, in the order played.
    QList<int> sounds;
    QList<QUrl> opened;
    // Programs the code asked to start. It stands beside the opened addresses because the launcher
    // has two ways out, and a test that nothing was launched has to look at both.
    QStringList started;

private slots:
    void initTestCase()
    {
        env.setUp();
        // Set once for the whole run, and both hooks answer true, so the forms see a successful
        // launch while no browser or mail program starts.
        DesktopLauncher::desktopOpener() = [this](const QUrl& url) {
            opened << url;
            return true;
        };
        DesktopLauncher::programStarter() = [this](const QString& program, const QStringList&) {
            started << program;
            return true;
        };
    }
    void init()
    {
        // The session is given a bare pointer to the settings, so the settings are built before it
        // and the fixture keeps ownership of both.
        host = std::make_unique<CRecordingHost>();
        settings = std::make_unique<CIdsProperty>(QStringLiteral("/sounds"));
        session = std::make_unique<CIdsObject>(nullptr, nullptr, settings.get());
        // The lists outlive a single test and data row, so they are emptied here; otherwise the
        // exact comparisons would count what an earlier row recorded.
        sounds.clear();
        opened.clear();
        started.clear();
        dealing::setSoundPlayer([this](int element, const QString&) { sounds << element; });
    }
    void cleanup()
    {
        // The hook goes first, then the objects in the reverse of the order they were built, so
        // the session is gone before the settings it points to.
        dealing::setSoundPlayer(nullptr);
        session.reset();
        settings.reset();
        host.reset();
    }

    void eventCodeLine_data()
    {
        // The codes 106, 0 and -1 print no event-code line; 400 and 7 stand for those that do.
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("line");
        QTest::newRow("not-working time") << 106 << false;
        QTest::newRow("no code") << 0 << false;
        QTest::newRow("none") << -1 << false;
        QTest::newRow("lost connection") << 400 << true;
        QTest::newRow("a reject code") << 7 << true;
    }
    void eventCodeLine()
    {
        QFETCH(int, code);
        QFETCH(bool, line);
        // The empty last argument is the caption, and the form then falls back to "Server
        // message".
        CMyFormMessage form(session.get(), FMS_ERROR, code, QStringLiteral("Rejected"), QString());
        const QString shown = form.browser()->toPlainText();
        QVERIFY(shown.startsWith(QStringLiteral("Rejected")));
        // The same flag is expected of the shown text and of the markup: for code 7 the text holds
        // "(Event code 7)" and the body its grey colour, for code 0 neither is there.
        QCOMPARE(shown.contains(QStringLiteral("(Event code %1)").arg(code)), line);
        QCOMPARE(form.body().contains(QStringLiteral("color=\"#9a9a9a\"")), line);
        QCOMPARE(form.windowTitle(), QStringLiteral("Server message"));
    }

    void statusIconAndSound_data()
    {
        // Statuses 3 and -1 lie outside the three known ones and must give no icon and no sound,
        // rather than fall into one of the known cases.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QList<int>>("played");
        QTest::newRow("notice") << 0 << ":/correct.png" << QList<int>{};
        QTest::newRow("success") << 1 << ":/correct.png" << QList<int>{7};
        QTest::newRow("error") << 2 << ":/incorrect.png" << QList<int>{8};
        QTest::newRow("3") << 3 << QString() << QList<int>{};
        QTest::newRow("-1") << -1 << QString() << QList<int>{};
    }
    void statusIconAndSound()
    {
        QFETCH(int, status);
        QFETCH(QString, icon);
        QFETCH(QList<int>, played);
        // The cast lets a row pass a status outside the known ones. The form is not shown before
        // the sounds are compared, so the sound has to come from building it.
        CMyFormMessage form(session.get(), FormMessageStatus(status), -1, QStringLiteral("Text"), QStringLiteral("T"));
        if (icon.isEmpty())
            QVERIFY(form.windowIcon().isNull());
        else
            QVERIFY(sameIcon(form.windowIcon(), icon));
        QCOMPARE(sounds, played);
        // Without a session the same form is silent.
        sounds.clear();
        CMyFormMessage silent(nullptr, FormMessageStatus(status), -1, QStringLiteral("Text"), QStringLiteral("T"));
        QVERIFY(sounds.isEmpty());
    }

    void gameModeTitle_data()
    {
        // Only mode 1 brings the prefix; competition, mode 2, is titled like the normal mode.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("notice");
        QTest::newRow("normal") << 0 << "Rejected"
                                << "Server message";
        QTest::newRow("game mode") << 1 << "GAME MODE! Rejected"
                                   << "GAME MODE! Server message";
        QTest::newRow("competition") << 2 << "Rejected"
                                     << "Server message";
    }
    void gameModeTitle()
    {
        QFETCH(int, mode);
        QFETCH(QString, title);
        QFETCH(QString, notice);
        // The mode is set before either form is built, since their titles are read straight after
        // construction.
        host->mode = mode;
        CMyFormMessage form(session.get(), FMS_ERROR, 5, QStringLiteral("x"), QStringLiteral("Rejected"));
        QCOMPARE(form.windowTitle(), title);
        // With no caption given the default one is used, and it takes the prefix just as a given
        // caption does.
        CNotWorkTimeMessage closed(session.get(), FMS_NOTICE, 106, QStringLiteral("Closed"), QString());
        QCOMPARE(closed.windowTitle(), notice);
        // A language change keeps the prefix and the caption.
        QEvent change(QEvent::LanguageChange);
        // sendEvent delivers at once, so the checks can follow directly. Setting the texts anew
        // must not drop the prefix, add it a second time or put the default caption in place of
        // "Rejected".
        QApplication::sendEvent(&form, &change);
        QCOMPARE(form.windowTitle(), title);
        QCOMPARE(form.closeButton()->text(), QStringLiteral("Close window"));
        QCOMPARE(form.link()->text(), QStringLiteral("Contact Client Support"));
    }

    // The terminal's own refusals over a dialog in game mode, each in the
    // notice's own loop: the title is the dialog's (or the field's) with the
    // game-mode mark once, and the picture is a refusal's, never the tick
    // of a success.
    void ownRefusalsOverAGameModeDialog_data()
    {
        // The kind selects the call made in the test's switch; the first two take their title from
        // the dialog, the third from the field it names.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::newRow("no connection with the dealer") << 0 << "GAME MODE! Make a trade";
        QTest::newRow("a deal still under way") << 1 << "GAME MODE! Make a trade";
        QTest::newRow("a field's notice") << 2 << "GAME MODE! Trade size";
    }
    void ownRefusalsOverAGameModeDialog()
    {
        QFETCH(int, kind);
        QFETCH(QString, title);
        host->mode = 1;
        QDialog window;
        // The dialog's title already carries the mark, so a notice that took this title over and
        // marked it again would show "GAME MODE!" twice.
        window.setWindowTitle(dealing::pages::Caption(QStringLiteral("Make a trade")));
        QCOMPARE(window.windowTitle(), QStringLiteral("GAME MODE! Make a trade"));
        dealingtest::CNestedModalRunner runner;
        QString shownTitle;
        QIcon shownIcon;
        dealingtest::CNestedModalRunner::Script script;
        script.pageClass = QStringLiteral("CMyFormMessage");
        // The call under test returns only when the notice's own loop ends, so the title and icon
        // are copied from inside that loop, while the notice is the active modal widget.
        script.trigger = [&shownTitle, &shownIcon] {
            if (QWidget* notice = QApplication::activeModalWidget()) {
                shownTitle = notice->windowTitle();
                shownIcon = notice->windowIcon();
            }
        };
        // The script has to be in place before the switch, because each call there blocks until
        // its notice is closed.
        runner.setScript(script);
        switch (kind) {
        case 0:
            // The fixture's session was never connected to a dealer, so the refusal must be made,
            // and true reports it.
            QVERIFY(dealing::RefuseUnreachable(session.get(), &window));
            break;
        case 1:
            dealing::TellDealUnderWay(session.get(), &window);
            break;
        default:
            dealing::TellOwnNotice(session.get(), &window, QStringLiteral("Trade size"),
                                   QStringLiteral("Trade size: \"15e3\" cannot be read. Nothing was sent."));
            break;
        }
        // The list is compared whole: no notice at all, or a second one after the first, fails
        // here.
        QCOMPARE(runner.shown, QStringList{QStringLiteral("CMyFormMessage")});
        QCOMPARE(runner.timedOut, 0);
        QCOMPARE(shownTitle, title);
        QVERIFY(sameIcon(shownIcon, QStringLiteral(":/incorrect.png")));
        // Checked apart from the line above so that the test would also fail if both resources
        // held the same picture.
        QVERIFY(!sameIcon(shownIcon, QStringLiteral(":/correct.png")));
    }

    // A server's text is text: its markup shows as written and makes no
    // link, so a click where it shows opens nothing; a link the module
    // wrote itself opens through the desktop.
    void serverTextIsShownAsText()
    {
        // Holds a formatting tag and a link to a local file. Read as markup it would show as "xy"
        // with one anchor.
        const QString hostile = QStringLiteral("<b>x</b><a href=\"file:/etc/passwd\">y</a>");
        // The ServerText wrapper is what marks a string to be shown literally. A bare QString is
        // taken as the module's own text, and its links work, as the second form below shows.
        CMyFormMessage form(session.get(), FMS_ERROR, 400, dealing::ServerText{hostile}, QString());
        form.show();
        // The clicks are aimed at places in the laid-out text, so the window has to be on screen
        // first.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(form.browser()->toPlainText().startsWith(hostile));
        QVERIFY(form.browser()->toPlainText().contains(QStringLiteral("(Event code 400)")));
        QVERIFY(anchorsOf(form.browser()->document()).isEmpty());
        QSignalSpy anchors(form.browser(), &QTextBrowser::anchorClicked);
        // The clicks fall inside the written-out address and on the link's own label, the two
        // places where a live link would be expected. Checking clickOn's result makes sure that
        // the text was found, so a count of zero means something.
        QVERIFY(clickOn(form.browser(), QStringLiteral("passwd")));
        QVERIFY(clickOn(form.browser(), QStringLiteral(">y<")));
        QCOMPARE(anchors.count(), 0);
        // Even handed the address directly, the form opens no file.
        form.MyLinkClicked(QUrl(QStringLiteral("file:/etc/passwd")));
        QVERIFY(opened.isEmpty());
        QVERIFY(started.isEmpty());
        QVERIFY(form.isVisible());

        CMyFormMessage own(session.get(), FMS_NOTICE, -1,
                           QStringLiteral("See the <a href=\"https://www.example.com/rules\">rules</a>."), QString());
        own.show();
        QVERIFY(QTest::qWaitForWindowExposed(&own));
        QCOMPARE(anchorsOf(own.browser()->document()), QStringList{QStringLiteral("https://www.example.com/rules")});
        QVERIFY(clickOn(own.browser(), QStringLiteral("rules")));
        // Exactly one address, and the form stays open: following a link neither closes the form
        // nor loads the page into its browser.
        QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://www.example.com/rules"))});
        QVERIFY(own.isVisible());
    }

    // A server's text keeps its line breaks and entities as written.
    void serverTextKeepsItsLines()
    {
        // Read as markup, the entity would turn into a bare ampersand and the line break into a
        // space. The form's own text() must hand back the same unchanged string.
        CMyFormMessage form(session.get(), FMS_ERROR, -1, dealing::ServerText{QStringLiteral("a &amp; b\nc")},
                            QString());
        QCOMPARE(form.browser()->toPlainText(), QStringLiteral("a &amp; b\nc"));
        QCOMPARE(form.text(), QStringLiteral("a &amp; b\nc"));
    }

    void supportAndProductLinks()
    {
        CMyFormMessage form(session.get(), FMS_ERROR, -1, QStringLiteral("x"), QString());
        form.show();
        QTest::mouseClick(form.link(), Qt::LeftButton);
        QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("mailto:support@example.com"))});
        QVERIFY(form.isVisible());

        // Emptied so that the next comparison sees the second form's address alone.
        opened.clear();
        // The fifth argument captions the link; the sixth must not reach the message text, which
        // is checked below.
        CCustomErrorMessage other(session.get(), FMS_ERROR, -1, dealing::ServerText{QStringLiteral("Wrong terminal")},
                                  QStringLiteral("Login"), QStringLiteral("Get the terminal"),
                                  QStringLiteral("never shown"));
        other.show();
        QCOMPARE(other.link()->text(), QStringLiteral("Get the terminal"));
        QEvent change(QEvent::LanguageChange);
        // The default caption, "Contact Client Support", must not replace the one given when the
        // texts are set again.
        QApplication::sendEvent(&other, &change);
        QCOMPARE(other.link()->text(), QStringLiteral("Get the terminal"));
        QTest::mouseClick(other.link(), Qt::LeftButton);
        QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("http://www.example.com"))});
        QVERIFY(!other.browser()->toPlainText().contains(QStringLiteral("never shown")));
        QVERIFY(other.isVisible());
    }

    void notWorkingTimeNotice()
    {
        // The angle brackets show that this form displays even a bare QString as written.
        const QString text = QStringLiteral("Dealing resumes at <09:00>");
        CNotWorkTimeMessage form(session.get(), FMS_NOTICE, 106, text, QString());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.size(), QSize(530, 200));
        // Equal minimum and maximum sizes make the form fixed, which the absolute positions below
        // rely on.
        QCOMPARE(form.minimumSize(), QSize(530, 200));
        QCOMPARE(form.maximumSize(), QSize(530, 200));
        // isVisible depends on the parent being shown too, so these two checks mean something only
        // after show(). The plain notice takes the place of the browser.
        QVERIFY(!form.browser()->isVisible());
        QVERIFY(form.notice()->isVisible());
        QCOMPARE(form.notice()->toPlainText(), text);
        QCOMPARE(form.notice()->font().family(), QStringLiteral("Courier New"));
        // The places add up to the fixed size: the notice ends at y 130, the link runs from 135 to
        // 151, and the buttons from 160 to 192 of 200. Across, 10 + 255 leaves a gap of 10 before
        // 275, and 275 + 245 leaves 10 at the right of 530.
        QCOMPARE(form.notice()->geometry(), QRect(5, 5, 520, 125));
        QCOMPARE(form.link()->geometry(), QRect(30, 135, 470, 16));
        QCOMPARE(form.closeButton()->geometry(), QRect(10, 160, 255, 32));
        QCOMPARE(form.switchButton()->geometry(), QRect(275, 160, 245, 32));
        QCOMPARE(form.closeButton()->text(), QStringLiteral("Proceed with current login"));
        QCOMPARE(form.switchButton()->text(), QStringLiteral("Switch to GameMode"));
        QVERIFY(sounds.isEmpty());
        // Its link still reaches support.
        QTest::mouseClick(form.link(), Qt::LeftButton);
        QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("mailto:support@example.com"))});
    }

    // The switch ends the form and asks the module for game mode with the
    // form's session; "Proceed" only ends the form.
    void switchToGameMode()
    {
        // Called by hand so that the fixture's host and session are gone while a whole module runs
        // here. init() at the end builds them again for the cleanup that Qt Test runs after the
        // test.
        cleanup();
        fxtest::TestEnvironment files;
        fxtest::CFakeCore core;
        CIdsModule module;
        core.Answer(CORE_GET_INTERFACE, [](void*, FX_WPARAM w, FX_LPARAM) {
            // The message's first parameter carries a pointer to the lookup record, which names
            // what is wanted and also takes the answer.
            auto* key = reinterpret_cast<coreNameInterface*>(w);
            void* handle = nullptr;
            // The handles are bare marks that this test does not follow as pointers. The first
            // lookup must match both type and name, the second the type alone.
            if (std::strcmp(key->type, iface::WindowComponent) == 0 &&
                std::strcmp(key->name, iface::GameModeServerObject) == 0)
                handle = reinterpret_cast<void*>(0x801);
            if (std::strcmp(key->type, iface::GameDealing) == 0)
                handle = reinterpret_cast<void*>(0x802);
            // The word says whether the interface was found. The caller's slot is written only
            // when it was, so a failed lookup leaves it as it stood.
            key->word = handle ? 1 : 0;
            if (handle)
                static_cast<void**>(key->pointer)[0] = handle;
            return 0;
        });
        // The core refuses the switch, which leaves the session where it was.
        core.Answer(CORE_INIT_GAME_MODE, [](void*, FX_WPARAM w, FX_LPARAM) {
            *reinterpret_cast<int32_t*>(w) = 1;
            return 0;
        });
        // The answers are registered before the module is attached, created and started, so its
        // lookups find them from the first message on.
        core.Attach(module);
        module.ReceiveMessageWrap(nullptr, CORE_CREATE_INTERFACE, 0, 0);
        module.ReceiveMessageWrap(nullptr, CORE_START_MODULE, 0, 0);
        QVERIFY(module.canStartGM());
        QList<QString> splashes;
        // The hook holds a reference to a local list, so it is taken out again before this
        // function ends.
        dealing::setSplashHook([&splashes](const dealing::SplashReport& report) { splashes << report.message; });
        dealingtest::CTestFrame frame;
        CREATEWINDOWCOMPONENT record = frame.Record();
        module.ReceiveMessageWrap(&module.component(), FX_WINDOWCOMPONENT_CREATE, FX_WPARAM(&record), 0);
        QVERIFY(!module.component().widgets().empty());
        // The newest widget is the last in the list. A widget of another class gives null, and the
        // next check stops the test before it is used.
        auto* widget = dynamic_cast<CWidgetIdsStandart*>(module.component().widgets().back());
        QVERIFY(widget && widget->session());

        {
            CNotWorkTimeMessage proceed(widget->session(), FMS_NOTICE, 106, QStringLiteral("Closed"), QString());
            proceed.show();
            QTest::mouseClick(proceed.closeButton(), Qt::LeftButton);
            QCOMPARE(proceed.result(), int(QDialog::Accepted));
            // Both buttons end the form as Accepted, so the result cannot tell them apart; the
            // count of game-mode requests does.
            QCOMPARE(core.Count(CORE_INIT_GAME_MODE), 0);
        }
        {
            CNotWorkTimeMessage form(widget->session(), FMS_NOTICE, 106, QStringLiteral("Closed"), QString());
            form.show();
            QTest::mouseClick(form.switchButton(), Qt::LeftButton);
            QCOMPARE(form.result(), int(QDialog::Accepted));
            QVERIFY(!form.isVisible());
            QCOMPARE(core.Count(CORE_INIT_GAME_MODE), 1);
            // The whole list is compared, so a refused switch leaves this one message and adds no
            // other.
            QCOMPARE(splashes, QList<QString>{QStringLiteral("Switching to GAME MODE. Please, wait...")});
        }
        dealing::setSplashHook(nullptr);
        module.ReceiveMessageWrap(nullptr, CORE_STOP_MODULE, 0, 0);
        init();
    }


    // Enter ends a form wherever the keyboard put the focus: where the form
    // opens it, on the support or product link, on a link of the module's
    // own text. The form runs in its own loop, as in the program; no page
    // opens and nothing starts.
    void enterEndsTheForm_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("server message") << 0;
        QTest::newRow("own text with a link") << 1;
        QTest::newRow("product link") << 2;
        QTest::newRow("not-working time") << 3;
    }
    void enterEndsTheForm()
    {
        QFETCH(int, kind);
        host->mode = 1;
        // Each call builds a new form, because a pressed Enter ends the one it was given. The
        // result of the form's own loop is handed back.
        auto run = [&] {
            switch (kind) {
            case 0: {
                CMyFormMessage form(session.get(), FMS_ERROR, 102, dealing::ServerText{QStringLiteral("Limit is bad")},
                                    QString());
                return dealing::runModal(form);
            }
            case 1: {
                CMyFormMessage form(session.get(), FMS_NOTICE, -1,
                                    QStringLiteral("See the <a href=\"https://www.example.com/rules\">rules</a>."),
                                    QString());
                return dealing::runModal(form);
            }
            case 2: {
                CCustomErrorMessage form(session.get(), FMS_ERROR, -1,
                                         dealing::ServerText{QStringLiteral("Wrong terminal")}, QStringLiteral("Login"),
                                         QStringLiteral("Get the terminal"), QString());
                return dealing::runModal(form);
            }
            default: {
                CNotWorkTimeMessage form(session.get(), FMS_NOTICE, 106, QStringLiteral("Closed"), QString());
                return dealing::runModal(form);
            }
            }
        };
        fxtest::CLaunchWatch launches;
        int places = 0;
        {
            // A first run with -1 finds out how many places the focus can take. The inner block
            // ends this presser before the ones that follow are made.
            CReturnPresser counter(-1);
            run();
            QCOMPARE(counter.inactive, 0);
            places = counter.places;
        }
        // The text, the close button and the link at least.
        QVERIFY2(places >= 3, qPrintable(QString::number(places)));
        // With three places the rounds use 0, 1 and 2 Tabs, so Enter is tried at the opening focus
        // and then at each place after it.
        for (int tabs = 0; tabs < places; ++tabs) {
            CReturnPresser presser(tabs);
            const int result = run();
            QCOMPARE(presser.inactive, 0);
            // Checked before the result, so that a failure names the number of Tabs at which Enter
            // did not end the form.
            QVERIFY2(presser.leftOpen == 0, qPrintable(QStringLiteral("open after %1 Tab").arg(tabs)));
            QCOMPARE(result, int(QDialog::Accepted));
            // The watch spans the rounds, so a launch is reported with the first Tab count after
            // which it is seen.
            QVERIFY2(launches.nothing(), qPrintable(QStringLiteral("after %1 Tab: ").arg(tabs) + launches.told()));
        }
        // The links still answer a click.
        CMyFormMessage form(session.get(), FMS_ERROR, -1, QStringLiteral("x"), QString());
        form.show();
        QTest::mouseClick(form.link(), Qt::LeftButton);
        // Also proves that the watch does record launches, without which the rounds above would
        // pass whatever the forms did.
        QCOMPARE(launches.opened.size(), 1);
    }

    // Stop keeps the place in the cycle: the next Start shows the frame
    // after the last one shown.
    void waitElementCycle()
    {
        // The label and the owner are declared before the wait element, so they outlive the object
        // that holds pointers to them.
        QLabel label;
        QObject owner;
        CWaitElement wait(&owner, &label, 200);
        QVERIFY(!wait.isActive());
        // A picture that failed to load is caught here, not later as a puzzling mismatch between
        // frames.
        for (int i = 0; i < CWaitElement::FrameCount; ++i)
            QVERIFY(!wait.frame(i).isNull());
        wait.Start();
        QVERIFY(label.isVisibleTo(nullptr) || !label.isHidden());
        QVERIFY(wait.isActive());
        QCOMPARE(wait.interval(), 200);
        // Start shows a frame at once instead of leaving the label empty until the first tick.
        QVERIFY(sameImage(label.pixmap(Qt::ReturnByValue), wait.frame(0)));
        // Shot is called directly to step without waiting. No events are processed between these
        // calls, so the timer cannot add a step: the frames go 0, 1, 2 and the next is 3.
        wait.Shot();
        wait.Shot();
        QVERIFY(sameImage(label.pixmap(Qt::ReturnByValue), wait.frame(2)));
        wait.Stop();
        QVERIFY(label.isHidden());
        QVERIFY(!wait.isActive());
        QCOMPARE(wait.nextFrame(), 3);
        wait.Start();
        QVERIFY(!label.isHidden());
        QVERIFY(sameImage(label.pixmap(Qt::ReturnByValue), wait.frame(3)));
        // The second Start showed frame 3, so three steps lead through 4 and 5 to 6. The next
        // frame is then 0, which makes 6 the last of the cycle.
        for (int i = 0; i < 3; ++i)
            wait.Shot();
        QVERIFY(sameImage(label.pixmap(Qt::ReturnByValue), wait.frame(6)));
        QCOMPARE(wait.nextFrame(), 0);
        // The timer drives it on by itself.
        QSignalSpy ticks(&wait, &QTimer::timeout);
        // Returns at the first tick; 5000 ms is only the limit for a slow machine, against an
        // interval of 200. That one tick also crosses the wrap from frame 6 to 0.
        QVERIFY(ticks.wait(5000));
        QVERIFY(sameImage(label.pixmap(Qt::ReturnByValue), wait.frame(0)));
        QVERIFY(wait.isActive());
    }

    // What the trader sees of an error form with a code.
    void errorFormPicture()
    {
        CMyFormMessage form(session.get(), FMS_ERROR, 400,
                            dealing::ServerText{QStringLiteral("The connection to the dealing server was lost.")},
                            QString());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QImage picture = form.grab().toImage();
        // Kept beside the test program for a person to look at; the checks below read the picture
        // in memory.
        picture.save(QCoreApplication::applicationDirPath() + "/tst_messageforms_errorform.png");
        // A grabbed picture is measured in device pixels, so this also requires a scale of 1, on
        // which reading pixels by widget coordinates below depends.
        QCOMPARE(picture.size(), QSize(360, 200));
        // White form; the close button and the link in their places.
        QCOMPARE(QColor(picture.pixel(2, 150)), QColor(Qt::white));
        QCOMPARE(form.closeButton()->geometry(), QRect(70, 160, 220, 32));
        QCOMPARE(form.link()->geometry(), QRect(30, 135, 300, 16));
        QCOMPARE(form.browser()->geometry(), QRect(5, 5, 350, 110));
        // The link's text is drawn in blue.
        bool blue = false;
        // The ranges are the link's rectangle, x 30 to 329 and y 135 to 150. One clearly blue
        // pixel is enough, as smoothed edges are paler than the text's own colour.
        for (int x = 30; x < 330 && !blue; ++x)
            for (int y = 135; y < 151 && !blue; ++y) {
                const QColor c(picture.pixel(x, y));
                blue = c.blue() > 150 && c.red() < 100 && c.green() < 100;
            }
        QVERIFY(blue);
        // The message in black, the event-code line under it in grey.
        QTextDocument* document = form.browser()->document();
        // Gives the grey value of the darkest pixel a block covers. Starting from 255, an area
        // with nothing drawn reads as white.
        auto darkest = [&](const QTextBlock& block) {
            const QRectF area = document->documentLayout()->blockBoundingRect(block);
            // A block's rectangle is in document coordinates, so it is carried over to the form's.
            // This holds while the text is not scrolled.
            const QPoint origin = form.browser()->viewport()->mapTo(&form, area.topLeft().toPoint());
            int value = 255;
            // The bounds 354 here and 114 below leave out the browser's last column and row, so
            // its edge is not taken for text.
            for (int x = origin.x(); x < origin.x() + int(area.width()) && x < 354; ++x)
                for (int y = origin.y(); y < origin.y() + int(area.height()) && y < 114; ++y)
                    value = qMin(value, qGray(picture.pixel(x, y)));
            return value;
        };
        // The event-code line must be a block of its own. With a single block the two checks below
        // would ask it to be both darker than 80 and lighter than 110.
        QVERIFY(document->blockCount() >= 2);
        QVERIFY(darkest(document->firstBlock()) < 80);
        const int line = darkest(document->lastBlock());
        // The line's grey, 9a in each channel, is 154, inside the band; black text would fall
        // below it and an empty line, at 255, above.
        QVERIFY2(line > 110 && line < 220, qPrintable(QString::number(line)));
    }
};

// Supplies main() with the QApplication that widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestMessageForms)
#include "tst_messageforms.moc"
