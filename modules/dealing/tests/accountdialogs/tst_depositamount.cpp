// The virtual deposit dialog's amount on a session logged in to the scripted
// dealer: only an amount the dialog reads whole is ever sent, exactly as
// typed (what the field did not take is told first, and that press sends
// nothing), and a position list arriving while it waits sends it again.
#include "modkit/testing/fieldnote.h"
#include "modkit/testing/testenvironment.h"
#include "modules/dealing/account/mychangedeposit.h"
#include "modules/dealing/deal/moneyfield.h"
#include "modules/dealing/modalseam.h"
#include "modules/dealing/soundplayer.h"
#include "modules/dealing/tests/common/fieldedits.h"
#include "modules/dealing/tests/common/nestedmodal.h"
#include "modules/dealing/tests/common/typedmoney.h"
#include "modules/dealing/tests/dealbase/loggedsession.h"

#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <cstring>
#include <memory>

using namespace dealingtest;

class TestDepositAmount : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::TestEnvironment> env;
    std::unique_ptr<CLoggedSession> s;

    QList<float> sent() const
    {
        QList<float> out;
        for (const QByteArray& body : s->bodiesOf(162)) {
            float value = 0;
            if (body.size() == 4)
                std::memcpy(&value, body.constData(), 4);
            out << value;
        }
        return out;
    }

private slots:
    void init()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        env = std::make_unique<fxtest::TestEnvironment>();
        dealing::setSoundPlayer([](int, const QString&) {});
        dealing::setModalRunner([](QDialog&) { return int(QDialog::Accepted); });
        s = std::make_unique<CLoggedSession>();
        QVERIFY(s->logIn());
    }
    void cleanup()
    {
        s.reset();
        dealing::setModalRunner(nullptr);
        dealing::setSoundPlayer(nullptr);
        env.reset();
    }

    void amounts_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<float>("amount");
        QTest::newRow("the largest") << "70000000" << true << 70000000.0f;
        QTest::newRow("zero") << "0" << true << 0.0f;
        QTest::newRow("grouped") << "1,500" << true << 1500.0f;
        QTest::newRow("nothing") << "" << false << 0.0f;
    }
    void amounts()
    {
        QFETCH(QString, typed);
        QFETCH(bool, enabled);
        QFETCH(float, amount);
        CMyChangeDeposit dialog(s->session.get(), nullptr);
        dialog.amountEdit()->clear();
        QTest::keyClicks(dialog.amountEdit(), typed);
        QCOMPARE(dialog.changeButton()->isEnabled(), enabled);
        if (!enabled) {
            // Not even a request that bypasses the button goes out.
            QVERIFY(QMetaObject::invokeMethod(&dialog, "StartChangeDepo"));
            QVERIFY(dialog.state() != CMyChangeDeposit::sdWaiting);
            QCoreApplication::processEvents();
            QCOMPARE(sent().size(), 0);
            return;
        }
        QTest::mouseClick(dialog.changeButton(), Qt::LeftButton);
        QTRY_COMPARE(sent().size(), 1);
        QCOMPARE(sent().first(), amount);
    }

    void typedAmounts_data()
    {
        addTypedMoneyColumns();
        addTypedMoneyRows(1000, CMyChangeDeposit::MaxDeposit);
    }
    // The balance sent is the dollars the trader typed, never a larger
    // amount made of a refused key; what the field did not take is told
    // first, in a notice answered in its own loop, and that press sends
    // nothing.
    void typedAmounts()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, typed);
        QFETCH(bool, pasted);
        QFETCH(double, meant);
        QFETCH(double, then);
        QFETCH(double, changed);
        QFETCH(QString, notTaken);
        CNestedModalRunner runner;
        QStringList told;
        CMyChangeDeposit dialog(s->session.get(), nullptr);
        dialog.setLocale(locale);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.amountEdit()->text(), QStringLiteral("1000"));
        enterMoney(dialog.amountEdit(), typed, pasted);

        watchFieldNotices(runner, told);
        QTest::mouseClick(dialog.changeButton(), Qt::LeftButton);
        if (meant >= 0) {
            QTRY_COMPARE(sent().size(), 1);
            QCOMPARE(sent().first(), float(meant));
            QVERIFY2(told.isEmpty(), qPrintable(told.join(QLatin1Char('|'))));
            return;
        }
        // That press tells; so does every bare press after the notice, as
        // a balance set smaller than typed closes positions.
        for (int press = 0; press < 3; ++press) {
            if (press > 0) {
                told.clear();
                watchFieldNotices(runner, told);
                QTest::mouseClick(dialog.changeButton(), Qt::LeftButton);
                if (then >= 0) {
                    QTRY_COMPARE(sent().size(), 1);
                    QCOMPARE(sent().first(), float(then));
                    return;
                }
            }
            QCoreApplication::processEvents();
            QCOMPARE(sent().size(), 0);
            QCOMPARE(told.size(), 2);
            QVERIFY2(namesNotTaken(told[1], notTaken), qPrintable(told[1]));
            QVERIFY2(told[1].contains(QStringLiteral("Nothing was sent.")), qPrintable(told[1]));
            if (press > 0 && !notTaken.isEmpty())
                QVERIFY2(told[1].endsWith(changeTheAmount()), qPrintable(told[1]));
            QCOMPARE(dialog.state(), CMyChangeDeposit::sdReady);
        }
        if (changed >= 0) {
            // Once the trader has changed the field's text, the amount it
            // reads is his to send.
            changeText(dialog.amountEdit());
            told.clear();
            watchFieldNotices(runner, told);
            QTest::mouseClick(dialog.changeButton(), Qt::LeftButton);
            QTRY_COMPARE(sent().size(), 1);
            QCOMPARE(sent().first(), float(changed));
            QVERIFY2(told.isEmpty(), qPrintable(told.join(QLatin1Char('|'))));
        }
        QCOMPARE(runner.timedOut, 0);
    }

    // Undo (or redo) that brings back a balance left with keys not taken
    // brings them back too: the press tells them (again, when they had been
    // told) and sends nothing, never a practice balance of the part the
    // field read.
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
        CNestedModalRunner runner;
        QStringList told;
        CMyChangeDeposit dialog(s->session.get(), nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        enterMoney(dialog.amountEdit(), QStringLiteral("15e3"), false);
        QCOMPARE(dialog.amountEdit()->text(), QStringLiteral("15"));
        if (toldFirst) {
            watchFieldNotices(runner, told);
            QTest::mouseClick(dialog.changeButton(), Qt::LeftButton);
            QCOMPARE(told.size(), 2);
            told.clear();
        }
        leaveAndBringBack(this, dialog.amountEdit(), leftBy, backBy);
        watchFieldNotices(runner, told);
        QTest::mouseClick(dialog.changeButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(sent().size(), 0);
        QCOMPARE(told.size(), 2);
        QVERIFY2(namesNotTaken(told[1], QStringLiteral("e3")), qPrintable(told[1]));
        QVERIFY2(told[1].contains(QStringLiteral("Nothing was sent.")), qPrintable(told[1]));
        if (toldFirst)
            QVERIFY2(told[1].endsWith(changeTheAmount()), qPrintable(told[1]));
        QCOMPARE(dialog.state(), CMyChangeDeposit::sdReady);
        QCOMPARE(runner.timedOut, 0);
    }

    // After a notice of keys not taken, keys and clicks that leave the
    // field's text as it was do not make its amount the trader's: the press
    // after them tells again and sends nothing. Only a change of the text
    // does.
    void keysThatChangeNothingKeepTheNotice_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("sends");
        QTest::newRow("Ctrl+C, End and a click") << "copy end click" << false;
        QTest::newRow("Up, F1 and Insert") << "up f1 insert" << false;
        QTest::newRow("Ctrl+A, Home and Super") << "all home super" << false;
        QTest::newRow("Backspace and the digit again") << "backspace digit" << true;
    }
    void keysThatChangeNothingKeepTheNotice()
    {
        QFETCH(QString, keys);
        QFETCH(bool, sends);
        CNestedModalRunner runner;
        QStringList told;
        CMyChangeDeposit dialog(s->session.get(), nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        CMoneyField* field = dialog.amountEdit();
        enterMoney(field, QStringLiteral("15e3"), false);
        QCOMPARE(field->text(), QStringLiteral("15"));
        watchFieldNotices(runner, told);
        QTest::mouseClick(dialog.changeButton(), Qt::LeftButton);
        QCOMPARE(told.size(), 2);
        field->setFocus();
        for (const QString& key : keys.split(QLatin1Char(' '))) {
            if (key == "copy")
                QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
            else if (key == "end")
                QTest::keyClick(field, Qt::Key_End);
            else if (key == "click")
                QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, QPoint(2, field->height() / 2));
            else if (key == "up")
                QTest::keyClick(field, Qt::Key_Up);
            else if (key == "f1")
                QTest::keyClick(field, Qt::Key_F1);
            else if (key == "insert")
                QTest::keyClick(field, Qt::Key_Insert);
            else if (key == "all")
                QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            else if (key == "home")
                QTest::keyClick(field, Qt::Key_Home);
            else if (key == "super")
                QTest::keyClick(field, Qt::Key_Super_L);
            else if (key == "backspace")
                QTest::keyClick(field, Qt::Key_Backspace);
            else if (key == "digit")
                QTest::keyClicks(field, QStringLiteral("5"));
        }
        QCOMPARE(field->text(), QStringLiteral("15"));
        told.clear();
        watchFieldNotices(runner, told);
        QTest::mouseClick(dialog.changeButton(), Qt::LeftButton);
        if (sends) {
            QTRY_COMPARE(sent().size(), 1);
            QCOMPARE(sent().first(), 15.0f);
            QVERIFY2(told.isEmpty(), qPrintable(told.join(QLatin1Char('|'))));
            return;
        }
        QCoreApplication::processEvents();
        QCOMPARE(sent().size(), 0);
        QCOMPARE(told.size(), 2);
        QVERIFY2(told[1].contains(QStringLiteral("\"e3\"")), qPrintable(told[1]));
        QVERIFY2(told[1].endsWith(changeTheAmount()), qPrintable(told[1]));
        QCOMPARE(dialog.state(), CMyChangeDeposit::sdReady);
        QCOMPARE(runner.timedOut, 0);
    }

    // The note that names a refused key stands clear of the dialog's
    // buttons and field, and the first click on "Change" presses it (the
    // press tells what was not taken). In the dialog's own loop, its notice
    // in another.
    void noteLeavesTheButtonsFree()
    {
        CMyChangeDeposit dialog(s->session.get(), nullptr);
        dialog.move(40, 60);
        CNestedModalRunner runner;
        QStringList told;
        QString hidden = QStringLiteral("no note shown");
        QTimer::singleShot(0, &dialog, [&] {
            if (!QTest::qWaitForWindowExposed(&dialog))
                return dialog.done(2);
            enterMoney(dialog.amountEdit(), QStringLiteral("15e3"), false);
            if (!QTest::qWaitFor([] { return fxtest::shownNote() != nullptr; }, 5000))
                return dialog.done(2);
            hidden = fxtest::hiddenByTheNote({dialog.changeButton(), dialog.cancelButton(), dialog.amountEdit()});
            watchFieldNotices(runner, told);
            fxtest::clickAsOnScreen(dialog.changeButton());
            dialog.done(3);
        });
        QCOMPARE(dialog.exec(), 3);
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden));
        QCOMPARE(runner.shown, QStringList{QStringLiteral("CMyFormMessage")});
        QCOMPARE(told.size(), 2);
        QVERIFY2(namesNotTaken(told[1], QStringLiteral("e3")), qPrintable(told[1]));
        QVERIFY(sent().isEmpty());
        QCOMPARE(runner.timedOut, 0);
    }

    void positionListWhileWaitingResends()
    {
        CMyChangeDeposit dialog(s->session.get(), nullptr);
        dialog.amountEdit()->setAmountText(QStringLiteral("2500"));
        QTest::mouseClick(dialog.changeButton(), Qt::LeftButton);
        QTRY_COMPARE(sent(), QList<float>{2500.0f});
        QSignalSpy rebound(s->session.get(), SIGNAL(RebindInstrument()));
        s->dealer->Send(RoleData, 209, Positions209({}));
        QVERIFY(rebound.wait(5000));
        QTRY_COMPARE(sent(), (QList<float>{2500.0f, 2500.0f}));
        // Answered: a later list sends nothing more.
        QSignalSpy answered(s->session.get(), SIGNAL(ChangeDepoConfirm()));
        s->dealer->Send(RoleData, 163);
        QVERIFY(answered.wait(5000));
        s->dealer->Send(RoleData, 209, Positions209({}));
        QVERIFY(rebound.wait(5000));
        QCOMPARE(sent().size(), 2);
    }
};

QTEST_MAIN(TestDepositAmount)
#include "tst_depositamount.moc"
