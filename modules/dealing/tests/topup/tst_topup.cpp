// The demo top-up against the scripted dealer: what may be typed, the
// balance asked for in packet 162, the dealer's confirmation or refusal,
// cancelling, and the request sent again after a reconnection.
#include "modkit/testing/fieldnote.h"
#include "modkit/text/helpers.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/deal/moneyfield.h"
#include "modules/dealing/modalseam.h"
#include "modules/dealing/soundplayer.h"
#include "modules/dealing/tests/common/fieldedits.h"
#include "modules/dealing/tests/common/focusafternotice.h"
#include "modules/dealing/tests/common/nestedmodal.h"
#include "modules/dealing/tests/common/noteoverthemainwindow.h"
#include "modules/dealing/tests/common/typedmoney.h"
#include "modules/dealing/tests/dealbase/loggedsession.h"
#include "modules/dealing/window/addmoneydlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <cstring>

using namespace dealingtest;

namespace {
struct Shown
{
    int status;
    int code;
    QString text;
};

float floatOf(const QByteArray& body)
{
    float value = 0;
    if (body.size() == 4)
        std::memcpy(&value, body.constData(), 4);
    return value;
}
} // namespace

class TestTopUp : public QObject
{
    Q_OBJECT

    std::unique_ptr<CLoggedSession> logged;
    QList<Shown> forms;

    void setBalance(double balance)
    {
        logged->dealer->Send(RoleData, 214, Balance214(balance));
        QTRY_COMPARE(logged->session->userInfo().balance, balance);
    }
    // Waits until the dealer has this many frames of the type.
    bool arrived(int type, int count)
    {
        return QTest::qWaitFor([&] { return logged->bodiesOf(type).size() >= count; }, 5000) &&
            logged->bodiesOf(type).size() == count;
    }
    // A request on the dealer connection that the dealer sees after
    // everything sent before it there.
    bool dealerConnectionFlushed()
    {
        const int before = logged->bodiesOf(146).size();
        logged->session->QuarneRequestNlf(1, 100000, 0, 0);
        return arrived(146, before + 1);
    }
    static QString zeroNotice() { return QStringLiteral("A top-up of 0 changes nothing. Nothing was sent."); }
    void type(gui::AddMoneyDlg& dialog, const QString& text)
    {
        dialog.amountField()->clear();
        QTest::keyClicks(dialog.amountField(), text);
    }

private slots:
    void init()
    {
        forms.clear();
        dealing::setSoundPlayer([](int, const QString&) {});
        dealing::setModalRunner([this](QDialog& dialog) {
            if (auto* form = dynamic_cast<CMyFormMessage*>(&dialog))
                forms << Shown{form->status(), form->code(), form->text()};
            return int(QDialog::Accepted);
        });
        logged = std::make_unique<CLoggedSession>();
        QVERIFY(logged->logIn("demo"));
    }
    void cleanup()
    {
        logged.reset();
        dealing::setModalRunner(nullptr);
        dealing::setSoundPlayer(nullptr);
    }

    void lookAndTitle_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("title");
        QTest::newRow("normal") << 0 << "Replenish Demo Account";
        QTest::newRow("game mode") << 1 << "GAME MODE! Changing account balance";
    }
    void lookAndTitle()
    {
        QFETCH(int, mode);
        QFETCH(QString, title);
        logged->host->mode = mode;
        gui::AddMoneyDlg dialog(logged->session.get());
        QCOMPARE(dialog.windowTitle(), title);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.size(), QSize(300, 105));
        QCOMPARE(dialog.state(), gui::AddMoneyDlg::sdReady);
        QCOMPARE(dialog.amountField()->text(), QStringLiteral("0"));
        QCOMPARE(dialog.amountField()->selectedText(), QStringLiteral("0"));
        QCOMPARE(dialog.captionLabel()->text(), QStringLiteral("Replenish Demo Account, $"));
        QCOMPARE(dialog.amountField()->geometry(), QRect(50, 40, 200, 20));
        QCOMPARE(dialog.okButton()->geometry(), QRect(40, 70, 100, 25));
        QCOMPARE(dialog.cancelButton()->geometry(), QRect(160, 70, 100, 25));
        QVERIFY(dialog.okButton()->isDefault());
        const QImage picture = dialog.grab().toImage();
        QCOMPARE(picture.pixelColor(5, 5), QColor(Qt::white));
        QCOMPARE(picture.pixelColor(295, 100), QColor(Qt::white));
    }

    // The box is 300 by 105: the note that names a refused key stands clear
    // of OK and Cancel, they are seen as the box draws them, and the first
    // click on OK presses it (the press tells what was not taken). In the
    // box's own loop, its notice in another.
    void noteLeavesTheButtonsFree()
    {
        gui::AddMoneyDlg dialog(logged->session.get());
        dialog.move(40, 60);
        CNestedModalRunner runner;
        QStringList told;
        QString hidden = QStringLiteral("no note shown");
        bool seen = false;
        QTimer::singleShot(0, &dialog, [&] {
            if (!QTest::qWaitForWindowExposed(&dialog))
                return dialog.done(2);
            enterMoney(dialog.amountField(), QStringLiteral("15.5"), false);
            if (!QTest::qWaitFor([] { return fxtest::shownNote() != nullptr; }, 5000))
                return dialog.done(2);
            hidden = fxtest::hiddenByTheNote({dialog.okButton(), dialog.cancelButton(), dialog.amountField()});
            seen =
                fxtest::seenAsDrawn(&dialog, dialog.okButton()) && fxtest::seenAsDrawn(&dialog, dialog.cancelButton());
            watchFieldNotices(runner, told);
            fxtest::clickAsOnScreen(dialog.okButton());
            dialog.done(3);
        });
        QCOMPARE(dialog.exec(), 3);
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden));
        QVERIFY(seen);
        QCOMPARE(runner.shown, QStringList{QStringLiteral("CMyFormMessage")});
        QCOMPARE(told.size(), 2);
        QVERIFY2(namesNotTaken(told[1], QStringLiteral(".5")), qPrintable(told[1]));
        QVERIFY(dealerConnectionFlushed());
        QVERIFY(logged->bodiesOf(162).isEmpty());
        QCOMPARE(runner.timedOut, 0);
    }

    // A notice over the amount the trader was typing (Enter pressed in it,
    // which presses OK): once it is closed, his next keys land in the
    // amount, with the text it held under the notice.
    void focusIsBackAfterANotice_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("keys not taken") << "15.5e3";
        QTest::newRow("a top-up of 0") << "0";
    }
    void focusIsBackAfterANotice()
    {
        QFETCH(QString, typed);
        setBalance(1000);
        gui::AddMoneyDlg dialog(logged->session.get());
        dialog.show();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QLineEdit* field = dialog.amountField();
        enterMoney(field, typed, false);
        QTRY_VERIFY(field->hasFocus());
        CNestedModalRunner runner;
        QString under;
        CNestedModalRunner::Script script;
        script.pageClass = QStringLiteral("CMyFormMessage");
        script.trigger = [&under, field] { under = field->text(); };
        runner.setScript(script);
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(runner.shown, QStringList{QStringLiteral("CMyFormMessage")});
        QVERIFY(dialog.isVisible());
        QVERIFY(!under.isEmpty());
        focusIsBackIn(field, under);
        QVERIFY(dealerConnectionFlushed());
        QVERIFY(logged->bodiesOf(162).isEmpty());
        QCOMPARE(runner.timedOut, 0);
    }

    // The box stands over the main window, maximised, at the ordinary
    // tool-tip font and at 12 pt: the note hides neither OK, nor Cancel, nor
    // the field (it stands beside the box, over the main window, as a tool
    // tip may), a click on it only closes it (nothing of the main window or
    // of the box is pressed, nothing is told), and the next click on OK
    // presses it (the press tells what was not taken). In the box's own
    // loop, its notice in another.
    void noteStaysClearOfTheButtonsOverTheMainWindow_data()
    {
        QTest::addColumn<int>("points");
        QTest::newRow("the ordinary tool-tip font") << 0;
        QTest::newRow("a 12 pt tool-tip font") << 12;
    }
    void noteStaysClearOfTheButtonsOverTheMainWindow()
    {
        QFETCH(int, points);
        gui::AddMoneyDlg dialog(logged->session.get());
        const dealingtest::NoteOverTheMainWindow seen =
            dealingtest::noteOverTheMainWindow(dialog, dialog.amountField(), dialog.okButton(),
                                             {dialog.okButton(), dialog.cancelButton(), dialog.amountField()},
                                             QStringLiteral("15.5"), points);
        QCOMPARE(seen.result, 3);
        QVERIFY2(seen.hidden.isEmpty(), qPrintable(seen.hidden));
        QVERIFY(!seen.through);
        QVERIFY2(seen.clicked.isEmpty(), qPrintable(seen.clicked));
        QCOMPARE(seen.toldAtTheNote, 0);
        QCOMPARE(seen.shown, QStringList{QStringLiteral("CMyFormMessage")});
        QCOMPARE(seen.told.size(), 2);
        QVERIFY2(namesNotTaken(seen.told[1], QStringLiteral(".5")), qPrintable(seen.told[1]));
        QCOMPARE(seen.pressedBehind, 0);
        QVERIFY(dealerConnectionFlushed());
        QVERIFY(logged->bodiesOf(162).isEmpty());
        QCOMPARE(seen.timedOut, 0);
    }

    // A refused key typed over the end of the amount takes that end with it
    // ("1500", "00" selected, "e3": the field reads 15); undoing that brings
    // back the amount as it was before the mistake, with nothing to tell:
    // OK asks for it.
    void undoingARefusedKeysDeletion_data()
    {
        QTest::addColumn<bool>("byMenu");
        QTest::newRow("Ctrl+Z") << false;
        QTest::newRow("the menu's Undo") << true;
    }
    void undoingARefusedKeysDeletion()
    {
        QFETCH(bool, byMenu);
        setBalance(1000);
        gui::AddMoneyDlg dialog(logged->session.get());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QLineEdit* field = dialog.amountField();
        enterMoney(field, QStringLiteral("1500"), false);
        QTest::keyClick(field, Qt::Key_End);
        QTest::keyClick(field, Qt::Key_Left, Qt::ShiftModifier);
        QTest::keyClick(field, Qt::Key_Left, Qt::ShiftModifier);
        QTest::keyClicks(field, QStringLiteral("e3"));
        QCOMPARE(field->text(), QStringLiteral("15"));
        undoOnce(this, field, byMenu);
        QCOMPARE(field->text(), QStringLiteral("1500"));
        CNestedModalRunner runner;
        QStringList told;
        watchFieldNotices(runner, told);
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        QVERIFY(arrived(162, 1));
        QVERIFY2(told.isEmpty(), qPrintable(told.join(QLatin1Char('|'))));
        QCOMPARE(floatOf(logged->bodiesOf(162)[0]), 2500.0f);
        QCOMPARE(runner.timedOut, 0);
    }

    // A clean amount typed over with keys not taken and brought back by
    // undo held nothing when it was left: it comes back clean, and OK asks
    // for it without a word. What the typing over did not take stays with
    // its own text.
    void cleanAmountTypedOverAndUndoneComesBackClean_data()
    {
        QTest::addColumn<bool>("byMenu");
        QTest::newRow("Ctrl+Z") << false;
        QTest::newRow("the menu's Undo") << true;
    }
    void cleanAmountTypedOverAndUndoneComesBackClean()
    {
        QFETCH(bool, byMenu);
        setBalance(1000);
        gui::AddMoneyDlg dialog(logged->session.get());
        dialog.setLocale(QLocale::c());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QLineEdit* field = dialog.amountField();
        enterMoney(field, QStringLiteral("1500"), false);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, QStringLiteral("15e3"));
        QCOMPARE(field->text(), QStringLiteral("15"));
        undoUntil(this, field, byMenu, QStringLiteral("1500"));
        CNestedModalRunner runner;
        QStringList told;
        watchFieldNotices(runner, told);
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        QVERIFY(arrived(162, 1));
        QVERIFY2(told.isEmpty(), qPrintable(told.join(QLatin1Char('|'))));
        QCOMPARE(floatOf(logged->bodiesOf(162)[0]), 2500.0f);
        QCOMPARE(runner.timedOut, 0);
    }

    // Typing replaces the "0"; an empty field disables OK.
    void emptyFieldDisablesOk()
    {
        gui::AddMoneyDlg dialog(logged->session.get());
        dialog.show();
        QTest::keyClick(dialog.amountField(), Qt::Key_Backspace);
        QCOMPARE(dialog.amountField()->text(), QString());
        QCOMPARE(dialog.state(), gui::AddMoneyDlg::sdEmpty);
        QVERIFY(!dialog.okButton()->isEnabled());
        QTest::keyClicks(dialog.amountField(), "7");
        QCOMPARE(dialog.state(), gui::AddMoneyDlg::sdReady);
        QVERIFY(dialog.okButton()->isEnabled());
        // OK on an empty field sends nothing.
        QTest::keyClick(dialog.amountField(), Qt::Key_Backspace);
        QMetaObject::invokeMethod(&dialog, "StartAddDepo");
        QCOMPARE(dialog.state(), gui::AddMoneyDlg::sdEmpty);
        QVERIFY(dealerConnectionFlushed());
        QVERIFY(logged->bodiesOf(162).isEmpty());
    }

    void zeroChangesNothing_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("typed"); // null: the field as the dialog opens
        QTest::addColumn<bool>("byEnter");
        QTest::addColumn<QString>("notTaken");
        const QLocale french(QLocale::French, QLocale::France);
        const QLocale german(QLocale::German, QLocale::Germany);
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("as it opens") << QLocale::c() << QString() << false << QString();
        QTest::newRow("as it opens, Enter") << QLocale::c() << QString() << true << QString();
        QTest::newRow("0") << QLocale::c() << "0" << false << QString();
        QTest::newRow("000, Enter") << QLocale::c() << "000" << true << QString();
        QTest::newRow("en_US 0.00") << english << "0.00" << false << ".00";
        QTest::newRow("fr_FR 0,00") << french << "0,00" << false << ",00";
        QTest::newRow("de_DE 0,00") << german << "0,00" << false << ",00";
    }
    // Nothing to add is no change: nothing goes to the dealer and nothing
    // says the balance has been changed, however the trader writes the 0.
    void zeroChangesNothing()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, typed);
        QFETCH(bool, byEnter);
        QFETCH(QString, notTaken);
        setBalance(1000);
        CNestedModalRunner runner;
        QStringList told;
        gui::AddMoneyDlg dialog(logged->session.get());
        dialog.setLocale(locale);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        if (!typed.isNull())
            enterMoney(dialog.amountField(), typed, false);
        const auto press = [&] {
            told.clear();
            watchFieldNotices(runner, told);
            if (byEnter)
                QTest::keyClick(dialog.amountField(), Qt::Key_Return);
            else
                QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        };
        if (!notTaken.isEmpty()) {
            // What the field did not take is told first; then the trader
            // makes the 0 his.
            press();
            QCOMPARE(told.size(), 2);
            QVERIFY2(namesNotTaken(told[1], notTaken), qPrintable(told[1]));
            changeText(dialog.amountField());
        }
        QCOMPARE(dialog.amountField()->text(), typed.isNull() || !notTaken.isEmpty() ? QStringLiteral("0") : typed);
        press();
        QCOMPARE(told, QStringList({QStringLiteral("Top-up amount"), zeroNotice()}));
        QVERIFY(dealerConnectionFlushed());
        QVERIFY(logged->bodiesOf(162).isEmpty());
        QCOMPARE(dialog.state(), gui::AddMoneyDlg::sdReady);
        QVERIFY(dialog.isVisible());
        QCOMPARE(runner.timedOut, 0);
        for (const Shown& form : forms)
            QVERIFY(form.text != QStringLiteral("The account balance has been changed."));

        // A real amount afterwards goes as ever.
        enterMoney(dialog.amountField(), QStringLiteral("5"), false);
        told.clear();
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        QVERIFY(arrived(162, 1));
        QCOMPARE(floatOf(logged->bodiesOf(162)[0]), 1005.0f);
    }

    void typing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("letters") << "abc"
                                 << "";
        QTest::newRow("letters after digits") << "12x"
                                              << "12";
        QTest::newRow("minus") << "-"
                               << "";
        QTest::newRow("minus before digits") << "-5"
                                             << "5";
        QTest::newRow("plus") << "+5"
                              << "5";
        QTest::newRow("above the top") << "1000001"
                                       << "100000";
        QTest::newRow("far above the top") << "9999999"
                                           << "999999";
        QTest::newRow("group separator") << "1,000"
                                         << "1,000";
        QTest::newRow("decimal point") << "10.5"
                                       << "10";
        QTest::newRow("the top") << "1000000"
                                 << "1000000";
    }
    // Whole dollars from 0 to 1000000, refused as they are typed.
    void typing()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        gui::AddMoneyDlg dialog(logged->session.get());
        type(dialog, typed);
        QCOMPARE(dialog.amountField()->text(), kept);
    }

    void typedAmounts_data()
    {
        addTypedMoneyColumns();
        addTypedMoneyRows(0, gui::AddMoneyDlg::MaximumAmount);
    }
    // What OK asks the dealer for is the balance plus the dollars the
    // trader typed, never a larger amount made of a refused key; what the
    // field did not take is told first, in a notice answered in its own
    // loop, and that press sends nothing.
    void typedAmounts()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, typed);
        QFETCH(bool, pasted);
        QFETCH(double, meant);
        QFETCH(double, then);
        QFETCH(double, changed);
        QFETCH(QString, notTaken);
        setBalance(1000);
        CNestedModalRunner runner;
        QStringList told;
        gui::AddMoneyDlg dialog(logged->session.get());
        dialog.setLocale(locale);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        enterMoney(dialog.amountField(), typed, pasted);
        const auto sent = [](double amount) { return float(roundFloat(amount + 1000.0, 2)); };

        watchFieldNotices(runner, told);
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        if (meant >= 0) {
            QVERIFY(arrived(162, 1));
            QCOMPARE(floatOf(logged->bodiesOf(162)[0]), sent(meant));
            QVERIFY2(told.isEmpty(), qPrintable(told.join(QLatin1Char('|'))));
            return;
        }
        QVERIFY(dealerConnectionFlushed());
        QVERIFY(logged->bodiesOf(162).isEmpty());
        QCOMPARE(told.size(), 2);
        QCOMPARE(told[0], QStringLiteral("Top-up amount"));
        QVERIFY2(namesNotTaken(told[1], notTaken), qPrintable(told[1]));
        QVERIFY2(told[1].contains(QStringLiteral("Nothing was sent.")), qPrintable(told[1]));
        QCOMPARE(dialog.state(), gui::AddMoneyDlg::sdReady);

        // A balance set smaller than typed is as costly as a larger one:
        // every bare press after the notice tells again and sends nothing.
        for (const char* press : {"second press", "third press"}) {
            told.clear();
            watchFieldNotices(runner, told);
            QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
            if (then >= 0) {
                QVERIFY(arrived(162, 1));
                QCOMPARE(floatOf(logged->bodiesOf(162)[0]), sent(then));
                return;
            }
            QVERIFY(dealerConnectionFlushed());
            QVERIFY(logged->bodiesOf(162).isEmpty());
            QVERIFY2(told.size() == 2, press);
            QVERIFY2(namesNotTaken(told[1], notTaken), qPrintable(told[1]));
            QVERIFY2(told[1].contains(QStringLiteral("Nothing was sent.")), qPrintable(told[1]));
            if (!notTaken.isEmpty())
                QVERIFY2(told[1].endsWith(changeTheAmount()), qPrintable(told[1]));
        }
        if (changed >= 0) {
            // Once the trader has changed the field's text, the amount it
            // reads is his to send.
            changeText(dialog.amountField());
            told.clear();
            watchFieldNotices(runner, told);
            QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
            if (changed == 0) {
                // A top-up of 0 is no change (zeroChangesNothing).
                QVERIFY(dealerConnectionFlushed());
                QVERIFY(logged->bodiesOf(162).isEmpty());
                QCOMPARE(told.value(1), zeroNotice());
                return;
            }
            QVERIFY(arrived(162, 1));
            QCOMPARE(floatOf(logged->bodiesOf(162)[0]), sent(changed));
            QVERIFY2(told.isEmpty(), qPrintable(told.join(QLatin1Char('|'))));
        }
        QCOMPARE(runner.timedOut, 0);
    }

    // Selecting all and typing the amount anew forgets what the first
    // typing did not take: a clean amount is sent at the first press, and
    // only what the new typing did not take is told.
    void retypedAmount_data()
    {
        addRetypedColumns();
        QTest::newRow("exponent, retyped clean") << "1e6" << "250" << false << 250.0 << "";
        QTest::newRow("cents, retyped from the same digit") << "12.5" << "1250" << false << 1250.0 << "";
        QTest::newRow("exponent, pasted over") << "1e6" << "1000" << true << 1000.0 << "";
        QTest::newRow("cents, retyped with an exponent") << "12.5" << "3e4" << false << -1.0 << "e4";
    }
    void retypedAmount()
    {
        QFETCH(QString, first);
        QFETCH(QString, retyped);
        QFETCH(bool, pasted);
        QFETCH(double, sent);
        QFETCH(QString, notTaken);
        setBalance(1000);
        CNestedModalRunner runner;
        QStringList told;
        gui::AddMoneyDlg dialog(logged->session.get());
        dialog.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        retypeOver(dialog.amountField(), first, retyped, pasted);
        watchFieldNotices(runner, told);
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        if (sent >= 0) {
            QVERIFY(arrived(162, 1));
            QCOMPARE(floatOf(logged->bodiesOf(162)[0]), float(sent + 1000.0));
            QVERIFY2(told.isEmpty(), qPrintable(told.join(QLatin1Char('|'))));
            return;
        }
        QVERIFY(dealerConnectionFlushed());
        QVERIFY(logged->bodiesOf(162).isEmpty());
        QCOMPARE(told.size(), 2);
        QVERIFY2(namesOnlyTheRetyping(told[1], first, notTaken), qPrintable(told[1]));
        QCOMPARE(runner.timedOut, 0);
    }

    // Undo (or redo) that brings back an amount left with keys not taken
    // brings them back too: OK tells them (again, when they had been told)
    // and adds nothing, never the part the field read.
    void undoBringsBackWhatWasNotTaken_data()
    {
        addUndoColumns();
        addUndoRows(QString());
    }
    void undoBringsBackWhatWasNotTaken()
    {
        QFETCH(int, leftBy);
        QFETCH(int, backBy);
        QFETCH(bool, toldFirst);
        setBalance(1000);
        CNestedModalRunner runner;
        QStringList told;
        gui::AddMoneyDlg dialog(logged->session.get());
        dialog.setLocale(QLocale::c());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        enterMoney(dialog.amountField(), QStringLiteral("15e3"), false);
        QCOMPARE(dialog.amountField()->text(), QStringLiteral("15"));
        if (toldFirst) {
            watchFieldNotices(runner, told);
            QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
            QCOMPARE(told.size(), 2);
            told.clear();
        }
        leaveAndBringBack(this, dialog.amountField(), leftBy, backBy);
        watchFieldNotices(runner, told);
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        QVERIFY(dealerConnectionFlushed());
        QVERIFY(logged->bodiesOf(162).isEmpty());
        QCOMPARE(told.size(), 2);
        QCOMPARE(told[0], QStringLiteral("Top-up amount"));
        QVERIFY2(namesNotTaken(told[1], QStringLiteral("e3")), qPrintable(told[1]));
        QVERIFY2(told[1].contains(QStringLiteral("Nothing was sent.")), qPrintable(told[1]));
        if (toldFirst)
            QVERIFY2(told[1].endsWith(changeTheAmount()), qPrintable(told[1]));
        QCOMPARE(dialog.state(), gui::AddMoneyDlg::sdReady);
        QCOMPARE(runner.timedOut, 0);
    }

    // A session that stops while the notice is up: the dialog ends, and
    // nothing is sent when the notice is answered.
    void sessionStopsDuringNotice()
    {
        CNestedModalRunner runner;
        gui::AddMoneyDlg dialog(logged->session.get());
        dialog.show();
        QSignalSpy finished(&dialog, &QDialog::finished);
        enterMoney(dialog.amountField(), QStringLiteral("12.5"), false);
        CNestedModalRunner::Script script;
        script.pageClass = QStringLiteral("CMyFormMessage");
        script.trigger = [this] { logged->session->StopIdsSession(tctServer); };
        script.done = [&finished] { return finished.size() == 1; };
        runner.setScript(script);
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        QCOMPARE(runner.shown, QStringList{QStringLiteral("CMyFormMessage")});
        QCOMPARE(runner.timedOut, 0);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished[0][0].toInt(), int(QDialog::Rejected));
        QVERIFY(logged->bodiesOf(162).isEmpty());
    }

    void request_data()
    {
        QTest::addColumn<double>("balance");
        QTest::addColumn<QString>("amount");
        QTest::newRow("1234.5 + 100") << 1234.5 << "100";
        QTest::newRow("5000 + 100") << 5000.0 << "100";
        QTest::newRow("rounded to cents") << 1234.567 << "1";
        QTest::newRow("the top") << 99.99 << "1000000";
    }
    // OK asks the data connection for the balance plus the amount, rounded
    // to cents, as a 32-bit float, and waits with the field and OK off.
    void request()
    {
        QFETCH(double, balance);
        QFETCH(QString, amount);
        setBalance(balance);
        gui::AddMoneyDlg dialog(logged->session.get());
        dialog.show();
        type(dialog, amount);
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        QVERIFY(arrived(162, 1));
        const float expected = float(roundFloat(double(amount.toFloat()) + double(float(balance)), 2));
        QCOMPARE(floatOf(logged->bodiesOf(162)[0]), expected);
        QCOMPARE(logged->dealer->Frames().last().role, int(RoleData));
        QCOMPARE(dialog.state(), gui::AddMoneyDlg::sdWaiting);
        QVERIFY(!dialog.amountField()->isEnabled());
        QVERIFY(!dialog.okButton()->isEnabled());
        QVERIFY(dialog.cancelButton()->isEnabled());
        QVERIFY(dialog.isVisible());
    }

    // The amount typed is added to the balance the dealer last sent, cents
    // and all.
    void typedAmountAddsToTheBalance()
    {
        setBalance(1234.5);
        gui::AddMoneyDlg dialog(logged->session.get());
        type(dialog, "100");
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        QVERIFY(arrived(162, 1));
        QCOMPARE(floatOf(logged->bodiesOf(162)[0]), 1334.5f);
    }

    // The dealer's 163: the success form, then the dialog is accepted.
    void confirmed()
    {
        setBalance(5000);
        gui::AddMoneyDlg dialog(logged->session.get());
        dialog.show();
        QSignalSpy finished(&dialog, &QDialog::finished);
        type(dialog, "100");
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        QVERIFY(arrived(162, 1));
        logged->dealer->Send(RoleData, 163);
        logged->dealer->Send(RoleData, 214, Balance214(5100));
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished[0][0].toInt(), int(QDialog::Accepted));
        QCOMPARE(forms.size(), 1);
        QCOMPARE(forms[0].status, int(FMS_SUCCESS));
        QCOMPARE(forms[0].code, -1);
        QCOMPARE(forms[0].text, QStringLiteral("The account balance has been changed."));
        QVERIFY(!dialog.isVisible());
        QTRY_COMPARE(logged->session->userInfo().balance, 5100.0);
    }

    void refused_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("ends");
        QTest::newRow("refusal of the top-up") << 162 << true;
        QTest::newRow("refusal of a deal") << 146 << false;
    }
    // A refusal of packet 162 shows the dealer's text (not its code) and
    // rejects the dialog; refusals of other requests are not its own.
    void refused()
    {
        QFETCH(int, kind);
        QFETCH(bool, ends);
        setBalance(99950);
        gui::AddMoneyDlg dialog(logged->session.get());
        dialog.show();
        QSignalSpy finished(&dialog, &QDialog::finished);
        QSignalSpy rejects(logged->session.get(), SIGNAL(ServerReject(int, QString, int)));
        type(dialog, "100");
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        QVERIFY(arrived(162, 1));
        const QString text = QStringLiteral("The balance may not exceed 100000.");
        logged->dealer->Send(RoleData, 160, Reject(kind, 102, text));
        QVERIFY(rejects.wait(5000));
        QCOMPARE(finished.size(), ends ? 1 : 0);
        if (ends) {
            QCOMPARE(finished[0][0].toInt(), int(QDialog::Rejected));
            QCOMPARE(forms.size(), 1);
            QCOMPARE(forms[0].status, int(FMS_ERROR));
            QCOMPARE(forms[0].code, -1);
            QCOMPARE(forms[0].text, text);
        } else {
            QVERIFY(forms.isEmpty());
            QCOMPARE(dialog.state(), gui::AddMoneyDlg::sdWaiting);
        }
        QCOMPARE(logged->session->userInfo().balance, 99950.0);
    }

    void cancel_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("request");
        QTest::addColumn<int>("cancels");
        QTest::newRow("state 0") << "" << false << 0;
        QTest::newRow("state 1") << "5" << false << 0;
        QTest::newRow("state 2") << "5" << true << 1;
    }
    // Cancel always closes the dialog; only a request under way is cancelled
    // at the dealer (18).
    void cancel()
    {
        QFETCH(QString, typed);
        QFETCH(bool, request);
        QFETCH(int, cancels);
        gui::AddMoneyDlg dialog(logged->session.get());
        dialog.show();
        QSignalSpy finished(&dialog, &QDialog::finished);
        type(dialog, typed);
        if (request) {
            QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
            QVERIFY(arrived(162, 1));
        }
        QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished[0][0].toInt(), int(QDialog::Rejected));
        QVERIFY(dealerConnectionFlushed());
        const QList<QByteArray> sent = logged->bodiesOf(18);
        QCOMPARE(sent.size(), cancels);
        for (const Frame& frame : logged->dealer->Frames())
            if (frame.type == 18)
                QCOMPARE(frame.role, int(RoleDealer));
        QVERIFY(forms.isEmpty());
    }

    // A session that stops closes the dialog.
    void sessionStopCloses()
    {
        gui::AddMoneyDlg dialog(logged->session.get());
        dialog.show();
        QSignalSpy finished(&dialog, &QDialog::finished);
        type(dialog, "5");
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        QVERIFY(arrived(162, 1));
        logged->session->StopIdsSession(tctServer);
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished[0][0].toInt(), int(QDialog::Rejected));
    }

    // After a reconnection the request goes again with the balance asked for
    // the first time: 162 sets the balance outright, and a first request the
    // server had applied would otherwise be added twice.
    void resentAfterReconnect()
    {
        setBalance(1000);
        gui::AddMoneyDlg dialog(logged->session.get());
        dialog.show();
        type(dialog, "100");
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        QVERIFY(arrived(162, 1));
        // The server applied it, then the connection came back with a new
        // position list.
        setBalance(1100);
        QSignalSpy rebound(logged->session.get(), SIGNAL(RebindInstrument()));
        logged->dealer->Send(RoleData, 209, Positions209({}));
        QVERIFY(rebound.wait(5000));
        QVERIFY(arrived(162, 2));
        QCOMPARE(floatOf(logged->bodiesOf(162)[1]), 1100.0f);
        QCOMPARE(dialog.state(), gui::AddMoneyDlg::sdWaiting);
    }

    // Outside a request a reconnection sends nothing.
    void noResendWhileIdle()
    {
        gui::AddMoneyDlg dialog(logged->session.get());
        dialog.show();
        QSignalSpy rebound(logged->session.get(), SIGNAL(RebindInstrument()));
        logged->dealer->Send(RoleData, 209, Positions209({}));
        QVERIFY(rebound.wait(5000));
        QVERIFY(dealerConnectionFlushed());
        QVERIFY(logged->bodiesOf(162).isEmpty());
    }
};

QTEST_MAIN(TestTopUp)
#include "tst_topup.moc"
