// The limit dialog against a session logged in to the scripted dealer: the
// position it shows, the limit change it sends (checked byte for byte at the
// dealer), the answers it takes and the ones it leaves alone, the minimum
// distances and their hints, and what the trader sees.
#include "modkit/testing/fieldnote.h"
#include "modkit/testing/loopbackpeer.h"
#include "modkit/ui/desktophelpers.h"
#include "modules/dealing/deal/confirmlimitpage.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/deal/limitdialog.h"
#include "modules/dealing/modalseam.h"
#include "modules/dealing/protocol/bytes.h"
#include "modules/dealing/session/idsevents.h"
#include "modules/dealing/tests/dealbase/loggedsession.h"
#include "modules/dealing/texts/links.h"
#include "modules/dealing/wizard/labelaction.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include "modules/dealing/tests/common/clickedrefusal.h"
#include "modules/dealing/tests/common/enterpages.h"
#include "modules/dealing/tests/common/markupnames.h"
#include "modules/dealing/tests/common/fieldedits.h"
#include "modules/dealing/tests/common/focusafternotice.h"
#include "modules/dealing/tests/common/nestedmodal.h"
#include "modules/dealing/tests/common/typedlimits.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPointer>

#include <QScopeGuard>
#include <QtTest>

#include <memory>

using namespace dealingtest;

namespace {
// A live position on the wire: lots signed, limits in money (0 for none).
struct PositionSpec
{
    int instrumentId;
    double lots;
    double rate; // in points
    double takeProfit;
    double stopLoss;
};

QByteArray positionsBody(const QList<PositionSpec>& specs)
{
    std::vector<unsigned char> b;
    dealproto::ByteWriter w(b);
    double time = 1;
    for (const PositionSpec& s : specs) {
        wire::Position p;
        p.instrumentId = uint8_t(s.instrumentId);
        p.amount = int64_t(s.lots * 1000000.0);
        p.openRate = s.rate;
        p.digits = s.instrumentId == 4 ? 2 : 4;
        p.takeProfitFlag = s.takeProfit > 0;
        p.takeProfit = int64_t(s.takeProfit * 100);
        p.stopLossFlag = s.stopLoss > 0;
        p.stopLoss = int64_t(s.stopLoss * 100);
        p.openTime = time++;
        wire::WritePosition(w, 209, p);
    }
    return bytesOf(b);
}

// The 43 bytes of a limit change as the dealer must read them.
QByteArray limitChangeBody(int instrument, float lot, float rate, double takeProfit, double stopLoss)
{
    std::vector<unsigned char> b;
    dealproto::ByteWriter w(b);
    w.u8(uint8_t(instrument));
    w.f32(lot * 100.0f);
    w.f32(rate);
    w.f64(takeProfit);
    w.f64(stopLoss);
    w.f64(0.0);
    w.u8(0);
    w.u64(0);
    w.u8(177);
    return bytesOf(b);
}

QByteArray orderChange(int instrument, double lots, double rate, int operation, double takeProfit, double stopLoss)
{
    std::vector<unsigned char> b;
    dealproto::ByteWriter w(b);
    wire::Change c;
    c.instrumentId = uint8_t(instrument);
    c.amount = int64_t(lots * 1000000.0);
    c.rate = rate;
    wire::LimitFromFloat(takeProfit, c.takeProfitFlag, c.takeProfit);
    wire::LimitFromFloat(stopLoss, c.stopLossFlag, c.stopLoss);
    c.operation = uint8_t(operation);
    wire::WriteChange(w, 179, c);
    return bytesOf(b);
}

QColor textColor(const QLabel* label)
{
    return label->palette().color(QPalette::Active, QPalette::WindowText);
}

// A radio button reacts to a click on its mark or text, not on the blank
// rest of its box.
void clickRadio(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(8, button->height() / 2));
}

void keep(const QImage& image, const QString& name)
{
    image.save(QDir(QCoreApplication::applicationDirPath()).filePath(name));
}

// What the dialog ran modally, in order.
struct Shown
{
    QString kind;
    QString text;
    int code = 0;
    QString body;
};

// Watches the session's event receiver: notes the types posted to it.
class CEventNotes : public QObject
{
public:
    QList<int> types;
    QString lastText;
    int lastCode = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() >= QEvent::User) {
            types << int(e->type());
            if (e->type() == QEvent::Type(events::NotWorkTime)) {
                lastText = static_cast<events::ErrorEvent*>(e)->text;
                lastCode = static_cast<events::ErrorEvent*>(e)->code;
            }
            return true;
        }
        return false;
    }
};
} // namespace

class TestLimitDialog : public QObject
{
    Q_OBJECT
    SocketTestEnvironment env;
    std::unique_ptr<CLoggedSession> logged;
    std::unique_ptr<CMyLimitDialog> dialog;
    QList<Shown> shown;

    CIdsObject* session() const { return logged->session.get(); }

    bool givePositions(const QList<PositionSpec>& specs)
    {
        logged->dealer->Send(RoleData, 209, positionsBody(specs));
        return QTest::qWaitFor([&] { return session()->getDataPos().live().size() == size_t(specs.size()); }, 5000);
    }

    // The body of the next limit change the dealer receives.
    QByteArray nextLimitChange(int before)
    {
        QByteArray body;
        (void)QTest::qWaitFor(
            [&] {
                const QList<QByteArray> all = logged->bodiesOf(177);
                if (all.size() <= before)
                    return false;
                body = all.at(before);
                return true;
            },
            5000);
        return body;
    }

    // Waits until the dialog is in its waiting state after a confirmation
    // the dealer has received.
    bool sendAndWait()
    {
        const int before = logged->bodiesOf(177).size();
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        return dialog->dealState() == CMyLimitDialog::DS_WAIT && !nextLimitChange(before).isEmpty();
    }

    // Nothing more reached the dealer: a marker request sent now is the
    // next frame after the limit changes counted before.
    bool settledWithNothingSent(int before)
    {
        const int frames = logged->dealer->Frames().size();
        session()->QuarneRequestNlf(99, 0, 0, 0);
        const bool arrived = QTest::qWaitFor(
            [&] {
                const QList<Frame>& all = logged->dealer->Frames();
                for (int i = frames; i < all.size(); ++i)
                    if (all[i].type == 146 && !all[i].body.isEmpty() && uchar(all[i].body[0]) == 99)
                        return true;
                return false;
            },
            5000);
        return arrived && logged->bodiesOf(177).size() == before;
    }

    void openOn(int instrumentId)
    {
        const CPositionNlf* chosen = nullptr;
        for (const CPositionNlf& p : session()->getDataPos().live())
            if (p.instrumentId == instrumentId)
                chosen = &p;
        dialog->SetPositionData(chosen);
        dialog->ShowDialog();
    }

private slots:
    void initTestCase()
    {
        env.setUp();
        qRegisterMetaType<CChangePosNlf>();
        logged = std::make_unique<CLoggedSession>();
        QVERIFY(logged->logIn());
        // The account's limit factor.
        session()->userInfo().minimumLimitDistance = 0.5;
    }
    void cleanupTestCase()
    {
        dialog.reset();
        logged.reset();
    }
    void init()
    {
        shown.clear();
        dealing::setModalRunner([this](QDialog& d) {
            Shown s;
            s.kind = QString::fromLatin1(d.metaObject()->className());
            if (auto* page = qobject_cast<CMyConfirmLimitPage*>(&d)) {
                s.text = page->titleLabel()->text();
            } else if (auto* form = qobject_cast<CMyFormMessage*>(&d)) {
                s.text = form->text();
                s.code = form->code();
                s.body = form->body();
            }
            shown << s;
            return int(QDialog::Accepted);
        });
        // EUR/USD bought 0.2 lot at 1.3456 with take-profit 50.00; USD/CHF
        // sold 0.15 lot at 0.9123 with stop-loss 40.00.
        QVERIFY(givePositions({{1, 0.2, 13456, 50.0, 0}, {0, -0.15, 9123, 0, 40.0}}));
        dialog = std::make_unique<CMyLimitDialog>(session(), nullptr, nullptr);
    }
    void cleanup()
    {
        dialog.reset();
        dealing::setModalRunner(nullptr);
        // Nothing left waiting for the next test.
        session()->SendFreeServer();
    }

    void withoutPositionsNothingOpens()
    {
        QVERIFY(givePositions({}));
        dialog->SetPositionData(nullptr);
        dialog->ShowDialog();
        QVERIFY(!dialog->isVisible());
    }

    void showsTheChosenOrTheFirstPosition_data()
    {
        QTest::addColumn<int>("chosen");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::newRow("none: the first") << -1 << 0 << "Bought 200,000 EUR vs. USD at the price 1.3456";
        QTest::newRow("the second instrument") << 0 << 1 << "Sold 150,000 USD vs. CHF at the price 0.9123";
    }
    void showsTheChosenOrTheFirstPosition()
    {
        QFETCH(int, chosen);
        QFETCH(int, index);
        QFETCH(QString, text);
        openOn(chosen);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->selectedIndex(), index);
        QCOMPARE(dialog->positionLabel()->text(), text);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Change trade limits"));
    }

    // The position's line names the instrument: a name that looks like
    // markup is shown as it stands.
    void positionLineShowsTheNameAsItStands()
    {
        CInstrument* eur = session()->Instruments()->getInstrumentForId(1);
        const wire::Instrum record = eur->record();
        GiveMarkupName(eur);
        openOn(1);
        const QString text = dialog->positionLabel()->text();
        const bool asItStands = ShownAsItStands(dialog->positionLabel());
        // The session serves the tests after this one.
        eur->setRecord(record);
        QCOMPARE(text, QStringLiteral("Bought 200,000 <b>EUR vs. USD at the price 1.3456"));
        QVERIFY(asItStands);
    }

    // The request carries the position's rate in points and its lot, and
    // for each limit the amount, 0 for none or -1 to remove the one it has.
    void sendsTheLimitChange_data()
    {
        QTest::addColumn<int>("instrument");
        QTest::addColumn<bool>("takeProfitOn");
        QTest::addColumn<QString>("takeProfit");
        QTest::addColumn<bool>("stopLossOn");
        QTest::addColumn<QString>("stopLoss");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("take-profit removed, stop-loss 30.00")
            << 1 << false << "" << true << "30.00" << limitChangeBody(1, 0.2f, 13456.0f, -1.0, 30.0);
        QTest::newRow("take-profit moved to 75.50, no stop-loss")
            << 1 << true << "75.50" << false << "" << limitChangeBody(1, 0.2f, 13456.0f, 75.5, 0.0);
        QTest::newRow("sold position: no take-profit, stop-loss removed")
            << 0 << false << "" << false << "" << limitChangeBody(0, -0.15f, 9123.0f, 0.0, -1.0);
    }
    void sendsTheLimitChange()
    {
        QFETCH(int, instrument);
        QFETCH(bool, takeProfitOn);
        QFETCH(QString, takeProfit);
        QFETCH(bool, stopLossOn);
        QFETCH(QString, stopLoss);
        QFETCH(QByteArray, expected);
        openOn(instrument);
        clickRadio(takeProfitOn ? dialog->takeProfitOn() : dialog->takeProfitOff());
        clickRadio(stopLossOn ? dialog->stopLossOn() : dialog->stopLossOff());
        QCOMPARE(dialog->takeProfitEditor()->isEnabled(), takeProfitOn);
        QCOMPARE(dialog->stopLossEditor()->isEnabled(), stopLossOn);
        if (takeProfitOn) {
            dialog->takeProfitEditor()->limitEdit()->clear();
            QTest::keyClicks(dialog->takeProfitEditor()->limitEdit(), takeProfit);
        }
        if (stopLossOn) {
            dialog->stopLossEditor()->limitEdit()->clear();
            QTest::keyClicks(dialog->stopLossEditor()->limitEdit(), stopLoss);
        }
        QSignalSpy busy(session(), SIGNAL(BusyServerForOperation()));
        const int before = logged->bodiesOf(177).size();
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QCOMPARE(nextLimitChange(before), expected);
        QCOMPARE(busy.count(), 1);
        QCOMPARE(dialog->dealState(), int(CMyLimitDialog::DS_WAIT));
        QVERIFY(dialog->registryEntry().isBusy());
        QVERIFY(!dialog->confirmButton()->isVisible());
        QVERIFY(dialog->processingLabel()->isVisible());
        QVERIFY(!dialog->takeProfitOn()->isEnabled());
        QVERIFY(dialog->cancelButton()->isEnabled());

        // The window's close button is refused while the server works.
        dialog->close();
        QVERIFY(dialog->isVisible());
    }

    // A limit typed key by key into "Change trade limits" (the dialog the
    // chart's trade lines open too): the change sent carries the amount
    // typed, or nothing is sent and the trader is told in a notice that
    // names the field. Text that cannot be read is never sent as 0, which
    // would remove the limit the position has.
    void typedLimitIsSentOrTold_data()
    {
        addTypedLimitColumns();
        addTypedLimitRows(QStringLiteral("take-profit"));
        addTypedLimitRows(QStringLiteral("stop-loss"));
    }
    void typedLimitIsSentOrTold()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, typed);
        QFETCH(double, meant);
        QFETCH(double, then);
        QFETCH(double, changed);
        QFETCH(bool, pasted);
        QFETCH(QString, notTaken);
        const bool stopLoss = QByteArray(QTest::currentDataTag()).startsWith("stop-loss");
        // The sold USD/CHF position has a stop-loss of 40.00, the bought
        // EUR/USD one a take-profit of 50.00: the field edits the limit the
        // position has.
        const int instrument = stopLoss ? 0 : 1;
        dialog->setLocale(locale);
        openOn(instrument);
        CMyLimitWidget* editor = stopLoss ? dialog->stopLossEditor() : dialog->takeProfitEditor();
        QVERIFY(editor->isEnabled());
        CNestedModalRunner runner;
        QStringList told;
        const auto watch = [&] { watchFieldNotices(runner, told); };
        watch();
        enterLimit(editor->limitEdit(), typed, pasted);
        const QString shown = editor->limitEdit()->text();
        const auto sent = [&](double amount) {
            return stopLoss ? limitChangeBody(0, -0.15f, 9123.0f, 0.0, amount)
                            : limitChangeBody(1, 0.2f, 13456.0f, amount, 0.0);
        };
        const QString field = stopLoss ? QStringLiteral("Stop-loss") : QStringLiteral("Take-profit");
        int before = logged->bodiesOf(177).size();
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        if (meant >= 0) {
            QCOMPARE(nextLimitChange(before), sent(meant));
            QCOMPARE(runner.shown, QStringList());
            // What was typed stands as typed.
            QCOMPARE(shown, asShown(typed, locale));
            return;
        }
        QCOMPARE(runner.shown, QStringList{QStringLiteral("CMyFormMessage")});
        QCOMPARE(runner.timedOut, 0);
        QCOMPARE(told.size(), 2);
        QCOMPARE(told[0], field);
        QVERIFY2(told[1].startsWith(field + QLatin1Char(':')), qPrintable(told[1]));
        QVERIFY2(namesNotTaken(told[1], notTaken), qPrintable(told[1]));
        QCOMPARE(dialog->dealState(), int(CMyLimitDialog::DS_IDLE));
        QCOMPARE(editor->limitEdit()->text(), shown);
        if (!shown.isEmpty())
            QVERIFY2(told[1].contains(QLatin1Char('"') + shown + QLatin1Char('"')), qPrintable(told[1]));
        // The presses after it: told while the field reads what the notice
        // named; once the trader has changed the text, what it reads goes.
        for (const LaterPress& press : laterPresses(then, changed)) {
            if (press.changeFirst)
                changeText(editor->limitEdit());
            const int notices = runner.shown.size();
            told.clear();
            watch();
            QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
            if (press.sends >= 0) {
                QCOMPARE(nextLimitChange(before), sent(press.sends));
                QVERIFY2(runner.shown.size() == notices, press.name);
                return;
            }
            QVERIFY2(runner.shown.size() == notices + 1, press.name);
            QVERIFY2(told.size() == 2 && told[1].startsWith(field + QLatin1Char(':')), qPrintable(told.join('|')));
            if (!notTaken.isEmpty() && !press.changeFirst)
                QVERIFY2(told[1].endsWith(changeTheAmount()), qPrintable(told[1]));
            QVERIFY(settledWithNothingSent(before));
        }
    }

    // Undo (or redo) that brings back a limit left with keys not taken
    // brings them back too: Confirm tells them (again, when they had been
    // told) and changes nothing.
    void undoBringsBackWhatWasNotTaken_data()
    {
        addUndoColumns();
        for (const bool stopLoss : {false, true})
            addUndoRows(QLatin1String(stopLoss ? "stop-loss, " : "take-profit, "));
    }
    void undoBringsBackWhatWasNotTaken()
    {
        QFETCH(int, leftBy);
        QFETCH(int, backBy);
        QFETCH(bool, toldFirst);
        const bool stopLoss = QByteArray(QTest::currentDataTag()).startsWith("stop-loss");
        dialog->setLocale(QLocale::c());
        openOn(stopLoss ? 0 : 1);
        CMyLimitWidget* editor = stopLoss ? dialog->stopLossEditor() : dialog->takeProfitEditor();
        CNestedModalRunner runner;
        QStringList told;
        typeLimit(editor->limitEdit(), QStringLiteral("15e3"));
        QCOMPARE(editor->limitEdit()->text(), QStringLiteral("15"));
        const int before = logged->bodiesOf(177).size();
        if (toldFirst) {
            watchFieldNotices(runner, told);
            QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
            QCOMPARE(runner.shown.size(), 1);
            told.clear();
        }
        leaveAndBringBack(this, editor->limitEdit(), leftBy, backBy);
        watchFieldNotices(runner, told);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QCOMPARE(runner.shown.size(), toldFirst ? 2 : 1);
        QCOMPARE(told.size(), 2);
        QVERIFY2(namesNotTaken(told[1], QStringLiteral("e3")), qPrintable(told[1]));
        if (toldFirst)
            QVERIFY2(told[1].endsWith(changeTheAmount()), qPrintable(told[1]));
        QVERIFY(settledWithNothingSent(before));
        QCOMPARE(dialog->dealState(), int(CMyLimitDialog::DS_IDLE));
        QCOMPARE(runner.timedOut, 0);
    }

    // The dialog closed by Escape with keys not taken in a field (told at a
    // press or not) and opened again as the dealing window opens it: the
    // first press tells nothing of the earlier typing and sends what the
    // field shows.
    void refusalsGoWithTheirDialog_data()
    {
        QTest::addColumn<bool>("stopLoss");
        QTest::addColumn<bool>("toldFirst");
        for (const bool stopLoss : {false, true})
            for (const bool toldFirst : {false, true})
                QTest::addRow("%s, %s", stopLoss ? "stop-loss" : "take-profit",
                              toldFirst ? "told at a press" : "left untold")
                    << stopLoss << toldFirst;
    }
    void refusalsGoWithTheirDialog()
    {
        QFETCH(bool, stopLoss);
        QFETCH(bool, toldFirst);
        const int instrument = stopLoss ? 0 : 1;
        openOn(instrument);
        CMyLimitWidget* editor = stopLoss ? dialog->stopLossEditor() : dialog->takeProfitEditor();
        QVERIFY(editor->isEnabled());
        typeLimit(editor->limitEdit(), QStringLiteral("15e3"));
        QCOMPARE(editor->limitEdit()->text(), QStringLiteral("15"));
        const int before = logged->bodiesOf(177).size();
        if (toldFirst) {
            CNestedModalRunner runner;
            QStringList told;
            watchFieldNotices(runner, told);
            QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
            QCOMPARE(runner.shown, QStringList{QStringLiteral("CMyFormMessage")});
            QVERIFY2(told.size() == 2 && namesNotTaken(told[1], QStringLiteral("e3")), qPrintable(told.join('|')));
            QVERIFY(settledWithNothingSent(before));
        }
        QTest::keyClick(editor->limitEdit(), Qt::Key_Escape);
        QTRY_VERIFY(!dialog->isVisible());
        openOn(instrument);
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        double shown = 0;
        QVERIFY(editor->readValue(&shown));
        CNestedModalRunner runner;
        QStringList told;
        watchFieldNotices(runner, told);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QVERIFY2(runner.shown.isEmpty(), qPrintable(told.join(QLatin1Char('|'))));
        QCOMPARE(nextLimitChange(before),
                 stopLoss ? limitChangeBody(0, -0.15f, 9123.0f, 0.0, shown)
                          : limitChangeBody(1, 0.2f, 13456.0f, shown, 0.0));
    }

    // The trader selects all the field holds and types (or pastes) the
    // amount anew: what was not taken of the first typing is past, as when
    // he clears the field. A clean retype is sent at the first press; keys
    // refused in the new typing are told, never the old ones.
    void retypedLimitForgetsWhatWasRefused_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("retyped");
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<double>("sent");
        QTest::addColumn<QString>("notTaken");
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        const QLocale german(QLocale::German, QLocale::Germany);
        QTest::newRow("exponent, retyped clean") << english << "15e3" << "250" << false << 250.0 << "";
        QTest::newRow("exponent, retyped from the same digit") << english << "15e3" << "150" << false << 150.0 << "";
        QTest::newRow("exponent, retyped over its one digit") << english << "1e5" << "12" << false << 12.0 << "";
        QTest::newRow("exponent, pasted over") << english << "15e3" << "1500" << true << 1500.0 << "";
        QTest::newRow("other convention's decimals, retyped clean")
            << english << "5.000,00" << "12.5" << false << 12.5 << "";
        QTest::newRow("German, retyped clean") << german << "10,000" << "12,5" << false << 12.5 << "";
        QTest::newRow("exponent, retyped with another") << english << "15e3" << "2e5" << false << -1.0 << "e5";
        QTest::newRow("decimals, retyped with an exponent") << english << "5.000,00" << "7e2" << false << -1.0 << "e2";
        // A key refused over all the field held is the new typing's first.
        QTest::newRow("exponent, retyped after a sign") << english << "15e3" << "-250" << false << -1.0 << "-";
    }
    void retypedLimitForgetsWhatWasRefused()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, first);
        QFETCH(QString, retyped);
        QFETCH(bool, pasted);
        QFETCH(double, sent);
        QFETCH(QString, notTaken);
        dialog->setLocale(locale);
        openOn(0);
        CMyLimitWidget* editor = dialog->stopLossEditor();
        QLineEdit* edit = editor->limitEdit();
        typeLimit(edit, first);
        QVERIFY(editor->hasUntold());
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        if (pasted) {
            QApplication::clipboard()->setText(retyped);
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        } else {
            QTest::keyClicks(edit, retyped);
        }
        CNestedModalRunner runner;
        QStringList told;
        watchFieldNotices(runner, told);
        const int before = logged->bodiesOf(177).size();
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        if (sent >= 0) {
            QVERIFY2(told.isEmpty(), qPrintable(told.join(QLatin1Char('|'))));
            QCOMPARE(nextLimitChange(before), limitChangeBody(0, -0.15f, 9123.0f, 0.0, sent));
            return;
        }
        QCOMPARE(runner.shown, QStringList{QStringLiteral("CMyFormMessage")});
        QCOMPARE(told.size(), 2);
        QVERIFY2(namesNotTaken(told[1], notTaken), qPrintable(told[1]));
        QVERIFY2(!told[1].contains(QLatin1Char('"') + first + QLatin1Char('"')), qPrintable(told[1]));
        QVERIFY2(told[1].contains(QStringLiteral("It reads \"%1\".").arg(edit->text())), qPrintable(told[1]));
        QVERIFY(settledWithNothingSent(before));
    }

    // Leaving a field with Tab after a refused key tells at once.
    void refusedKeyIsToldOnLeaving()
    {
        dialog->setLocale(QLocale(QLocale::German, QLocale::Germany));
        openOn(0);
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        CNestedModalRunner runner;
        QStringList told;
        CNestedModalRunner::Script script;
        script.pageClass = QStringLiteral("CMyFormMessage");
        script.trigger = [&told] {
            if (auto* form = qobject_cast<CMyFormMessage*>(QApplication::activeModalWidget()))
                told << form->text();
        };
        runner.setScript(script);
        QLineEdit* edit = dialog->stopLossEditor()->limitEdit();
        typeLimit(edit, QStringLiteral("10,000"));
        QTRY_VERIFY(edit->hasFocus());
        QTest::keyClick(edit, Qt::Key_Tab);
        QTRY_COMPARE(runner.shown, QStringList{QStringLiteral("CMyFormMessage")});
        QCOMPARE(told.size(), 1);
        QVERIFY2(told[0].startsWith(
                     QStringLiteral("Stop-loss: of \"10,000\" as typed, \"0\" was not taken. It reads \"10,00\".")),
                 qPrintable(told[0]));
        // The field reads part of what the trader typed: the press that
        // follows tells again and sends nothing, until he changes the text.
        const int before = logged->bodiesOf(177).size();
        runner.setScript(script);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QCOMPARE(runner.shown.size(), 2);
        QCOMPARE(told.size(), 2);
        QVERIFY2(told[1].startsWith(told[0]) && told[1].endsWith(changeTheAmount()), qPrintable(told[1]));
        QVERIFY(settledWithNothingSent(before));
        changeText(edit);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QCOMPARE(nextLimitChange(before), limitChangeBody(0, -0.15f, 9123.0f, 0.0, 10.0));
        QCOMPARE(runner.shown.size(), 2);
    }

    // What the trader sees after a refused key typed between digits: the
    // amount as it stood, never the digits on either side joined.
    void refusedBetweenDigitsShowsTheAmountAsItStood()
    {
        const QLocale french(QLocale::French, QLocale::France);
        dialog->setLocale(french);
        openOn(0);
        QLineEdit* edit = dialog->stopLossEditor()->limitEdit();
        typeLimit(edit, QStringLiteral("250[,]00>."));
        QCOMPARE(edit->text(), QStringLiteral("250,00"));
        QTest::keyClick(edit, Qt::Key_End);
        edit->clearFocus();
        const QImage typed = edit->grab().toImage();
        const auto shown = [edit](const QString& text) {
            edit->setText(text);
            edit->clearFocus();
            return edit->grab().toImage();
        };
        QVERIFY(typed == shown(QStringLiteral("250,00")));
        QVERIFY(typed != shown(QStringLiteral("25000")));
    }

    // The note that names a refused key at a limit field hides neither the
    // line under the field that says what it takes, nor a button, a choice
    // or the other field: on the screen, the hint and the confirmation are
    // seen as the dialog draws them.
    void noteLeavesTheHintAndButtonsFree_data()
    {
        QTest::addColumn<bool>("stopLoss");
        QTest::newRow("take-profit") << false;
        QTest::newRow("stop-loss") << true;
    }
    void noteLeavesTheHintAndButtonsFree()
    {
        QFETCH(bool, stopLoss);
        openOn(1);
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        clickRadio(stopLoss ? dialog->stopLossOn() : dialog->takeProfitOn());
        CMyLimitWidget* editor = stopLoss ? dialog->stopLossEditor() : dialog->takeProfitEditor();
        QLabel* hint = stopLoss ? dialog->stopLossHint() : dialog->takeProfitHint();
        QLineEdit* edit = editor->limitEdit();
        // Below the least, so that the hint says so in red.
        edit->setText(QStringLiteral("10.00"));
        QVERIFY(hint->isVisible());
        QTest::keyClicks(edit, QStringLiteral("x"));
        QCOMPARE(edit->text(), QStringLiteral("10.00"));
        QTRY_VERIFY(fxtest::shownNote());
        QList<QWidget*> kept{hint, dialog->takeProfitEditor()->limitEdit(), dialog->stopLossEditor()->limitEdit()};
        for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
            kept << button;
        const QString hidden = fxtest::hiddenByTheNote(kept);
        // Within the dialog, its lines wrapped to its width: over no other
        // window, where a click on it reaches no other window.
        const QString outside = fxtest::noteOutside(dialog.get());
        fxtest::closeNote();
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden));
        QVERIFY2(outside.isEmpty(), qPrintable(outside));
    }

    // Opening the field's menu is not leaving the field: what it refused is
    // not told under the open menu (the notice would close it), but when
    // the trader leaves.
    void fieldsMenuIsNotLeavingTheField()
    {
        dialog->setLocale(QLocale(QLocale::German, QLocale::Germany));
        openOn(0);
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        CNestedModalRunner runner;
        QStringList told;
        watchFieldNotices(runner, told);
        QLineEdit* edit = dialog->stopLossEditor()->limitEdit();
        typeLimit(edit, QStringLiteral("10,000"));
        QTRY_VERIFY(edit->hasFocus());
        fxtest::openTheFieldsMenu(edit);
        QPointer<QWidget> menu = QApplication::activePopupWidget();
        QVERIFY(menu);
        // What a leaving would have queued runs at this turn.
        QCoreApplication::processEvents();
        QCOMPARE(runner.shown, QStringList());
        QVERIFY(menu && menu->isVisible());
        menu->close();
        QTRY_VERIFY(edit->hasFocus());
        QTest::keyClick(edit, Qt::Key_Tab);
        QTRY_COMPARE(runner.shown, QStringList{QStringLiteral("CMyFormMessage")});
        QCOMPARE(told.size(), 2);
        QVERIFY2(told[1].contains(QStringLiteral("\"0\" was not taken")), qPrintable(told[1]));
        QCOMPARE(runner.timedOut, 0);
    }

    // A digit refused for making the limit larger than the largest a limit
    // may be is told with that reason at the press, not with the form: the
    // trader sees why "50000000" reads a tenth of it.
    void digitPastTheTopIsToldWithTheTop_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("reads");
        QTest::newRow("C 99999999") << QLocale::c() << "99999999"
                                    << "9999999";
        QTest::newRow("fr_FR 50000000") << QLocale(QLocale::French, QLocale::France) << "50000000"
                                        << "5000000";
        QTest::newRow("de_CH 20000000.5") << QLocale(QLocale::German, QLocale::Switzerland) << "20000000.5"
                                          << "2000000";
    }
    void digitPastTheTopIsToldWithTheTop()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, typed);
        QFETCH(QString, reads);
        dialog->setLocale(locale);
        openOn(0);
        CNestedModalRunner runner;
        QStringList told;
        watchFieldNotices(runner, told);
        QLineEdit* edit = dialog->stopLossEditor()->limitEdit();
        typeLimit(edit, typed);
        QCOMPARE(edit->text(), reads);
        const int before = logged->bodiesOf(177).size();
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QCOMPARE(runner.shown, QStringList{QStringLiteral("CMyFormMessage")});
        QCOMPARE(told.size(), 2);
        const QString top = QStringLiteral("A limit is at most %1.").arg(locale.toString(10000000.0, 'f', 2));
        QVERIFY2(told[1].contains(top), qPrintable(told[1]));
        QVERIFY2(!told[1].contains(QStringLiteral("A limit is an amount of money")), qPrintable(told[1]));
        QVERIFY2(told[1].contains(QStringLiteral("It reads \"%1\".").arg(reads)), qPrintable(told[1]));
        QVERIFY(settledWithNothingSent(before));
    }

    // Both fields hold refused keys and the first notice is open when the
    // session stops or the dialog is closed: the second field's notice
    // does not open over a dialog that is gone.
    void noNoticeAfterTheDialogWent_data()
    {
        QTest::addColumn<bool>("sessionStops");
        QTest::newRow("the session stops") << true;
        QTest::newRow("the dialog is closed") << false;
    }
    void noNoticeAfterTheDialogWent()
    {
        QFETCH(bool, sessionStops);
        openOn(1);
        clickRadio(dialog->stopLossOn());
        QVERIFY(dialog->takeProfitOn()->isChecked() && dialog->stopLossOn()->isChecked());
        typeLimit(dialog->takeProfitEditor()->limitEdit(), QStringLiteral("15e3"));
        typeLimit(dialog->stopLossEditor()->limitEdit(), QStringLiteral("12x5"));
        QVERIFY(dialog->takeProfitEditor()->hasUntold());
        QVERIFY(dialog->stopLossEditor()->hasUntold());
        CNestedModalRunner runner;
        CMyLimitDialog* shownDialog = dialog.get();
        CNestedModalRunner::Script script;
        script.pageClass = QStringLiteral("CMyFormMessage");
        script.trigger = [shownDialog, sessionStops] {
            if (sessionStops)
                QMetaObject::invokeMethod(shownDialog, "CloseSession", Qt::DirectConnection, Q_ARG(int, 0));
            else
                shownDialog->CancelOperation();
        };
        script.done = [shownDialog] { return !shownDialog->isVisible(); };
        runner.setScript(script);
        const int before = logged->bodiesOf(177).size();
        // The trader leaves the take-profit field.
        emit dialog->takeProfitEditor()->changeToTell();
        QTRY_VERIFY(!dialog->isVisible() && dealing::runningModals().isEmpty());
        QCOMPARE(runner.timedOut, 0);
        QCOMPARE(runner.shown, QStringList{QStringLiteral("CMyFormMessage")});
        QVERIFY(settledWithNothingSent(before));
    }

    // A hide event while the dialog is still on screen (a window manager's
    // unmap, a minimise) neither cancels the running change nor leaves the
    // dialog deaf: the dealer's answer brings the page, in its own loop.
    void hideEventWhileShownKeepsTheChange()
    {
        openOn(1);
        clickRadio(dialog->takeProfitOff());
        clickRadio(dialog->stopLossOn());
        dialog->stopLossEditor()->limitEdit()->clear();
        QTest::keyClicks(dialog->stopLossEditor()->limitEdit(), QStringLiteral("30.00"));
        const int before = logged->bodiesOf(177).size();
        const int cancels = logged->bodiesOf(18).size();
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QVERIFY(!nextLimitChange(before).isEmpty());
        QHideEvent hide;
        QCoreApplication::sendEvent(dialog.get(), &hide);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->dealState(), int(CMyLimitDialog::DS_WAIT));
        CNestedModalRunner runner;
        logged->dealer->Send(RoleDealer, 179, orderChange(1, 0.2, 13456, 177, -1.0, 30.0));
        QTRY_COMPARE(runner.shown, QStringList{QStringLiteral("CMyConfirmLimitPage")});
        QTRY_VERIFY(!dialog->isVisible());
        QCOMPARE(dialog->dealState(), int(CMyLimitDialog::DS_IDLE));
        QCOMPARE(logged->bodiesOf(18).size(), cancels);
    }

    // A change answering the limit request brings the page and closes the
    // dialog; other changes leave it as it is: a deal's, a limit change of
    // another pair, or one made elsewhere while the dialog sent nothing.
    void takesOnlyLimitChanges_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<int>("instrument");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<bool>("taken");
        QTest::newRow("177") << 177 << 1 << true << true;
        QTest::newRow("145") << 145 << 1 << true << true;
        QTest::newRow("a deal's change (175)") << 175 << 1 << true << false;
        QTest::newRow("the position's request flag (0)") << 0 << 1 << true << false;
        QTest::newRow("177 of another pair") << 177 << 0 << true << false;
        QTest::newRow("177 while the dialog sent nothing") << 177 << 1 << false << false;
    }
    void takesOnlyLimitChanges()
    {
        QFETCH(int, operation);
        QFETCH(int, instrument);
        QFETCH(bool, sent);
        QFETCH(bool, taken);
        openOn(1);
        clickRadio(dialog->takeProfitOff());
        if (sent)
            QVERIFY(sendAndWait());
        QSignalSpy free(session(), SIGNAL(FreeServerForOperation()));
        QSignalSpy changed(session(), SIGNAL(OrderChange(CChangePosNlf)));
        const int refreshes = logged->bodiesOf(33).size();
        logged->dealer->Send(RoleDealer, 179, orderChange(instrument, 0.2, 13456, operation, -1.0, 30.0));
        QVERIFY(changed.wait(5000));
        if (!taken) {
            QVERIFY(shown.isEmpty());
            QVERIFY(dialog->isVisible());
            QCOMPARE(dialog->dealState(), int(sent ? CMyLimitDialog::DS_WAIT : CMyLimitDialog::DS_IDLE));
            return;
        }
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, QStringLiteral("CMyConfirmLimitPage"));
        QCOMPARE(shown[0].text, QStringLiteral("Orders have been updated!"));
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->dealState(), int(CMyLimitDialog::DS_IDLE));
        QVERIFY(!dialog->registryEntry().isBusy());
        QVERIFY(free.count() >= 1);
        QTRY_COMPARE(logged->bodiesOf(33).size(), refreshes + 1);
    }

    // A refusal of the limit change comes as a form and the dialog edits
    // again; refusals of other requests are not its own.
    void refusalShowsAFormAndEditsAgain_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("taken");
        QTest::newRow("limit change refused") << 177 << true;
        QTest::newRow("price request refused") << 146 << false;
    }
    void refusalShowsAFormAndEditsAgain()
    {
        QFETCH(int, kind);
        QFETCH(bool, taken);
        openOn(1);
        dialog->takeProfitEditor()->limitEdit()->setText(QStringLiteral("150.00"));
        QVERIFY(sendAndWait());
        QSignalSpy rejected(session(), SIGNAL(ServerReject(int, QString, int)));
        logged->dealer->Send(RoleDealer, 160, Reject(kind, 21, QStringLiteral("Stop-loss <b>too close</b>")));
        QVERIFY(rejected.wait(5000));
        QVERIFY(dialog->isVisible());
        if (!taken) {
            QVERIFY(shown.isEmpty());
            QCOMPARE(dialog->dealState(), int(CMyLimitDialog::DS_WAIT));
            return;
        }
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, QStringLiteral("CMyFormMessage"));
        QCOMPARE(shown[0].code, 21);
        QCOMPARE(shown[0].text, QStringLiteral("Stop-loss <b>too close</b>"));
        // The server's text is shown as it is, never read as markup.
        QVERIFY(shown[0].body.contains(QStringLiteral("&lt;b&gt;too close&lt;/b&gt;")));
        QCOMPARE(dialog->dealState(), int(CMyLimitDialog::DS_IDLE));
        QVERIFY(dialog->confirmButton()->isVisible());
        QVERIFY(!dialog->processingLabel()->isVisible());
        QVERIFY(dialog->stopLossOn()->isEnabled());
        QVERIFY(!dialog->registryEntry().isBusy());
    }

    // A refusal while a limit lies below its minimum (the price moved, or
    // the limit was kept as it was) names that limit, its value and what is
    // allowed below the server's text; a limit that reaches its minimum is
    // not named.
    void refusalNamesTheLimitBelowItsMinimum_data()
    {
        QTest::addColumn<bool>("stopLossBelow");
        QTest::addColumn<QString>("told");
        QTest::newRow("take-profit") << false
                                     << QStringLiteral("Limit is bad\nTake-profit $50.00: Profit can be set from "
                                                       "$100.00");
        QTest::newRow("stop-loss") << true
                                   << QStringLiteral("Limit is bad\nStop-loss $15.00: Loss can be set from $100.00");
    }
    void refusalNamesTheLimitBelowItsMinimum()
    {
        QFETCH(bool, stopLossBelow);
        QFETCH(QString, told);
        openOn(1);
        if (stopLossBelow)
            clickRadio(dialog->takeProfitOff());
        clickRadio(dialog->stopLossOn());
        dialog->stopLossEditor()->limitEdit()->setText(QStringLiteral("120.00"));
        QVERIFY(sendAndWait());
        if (stopLossBelow) // as when the price moved after the send
            dialog->stopLossEditor()->limitEdit()->setText(QStringLiteral("15.00"));
        QSignalSpy rejected(session(), SIGNAL(ServerReject(int, QString, int)));
        logged->dealer->Send(RoleDealer, 160, Reject(177, 102, QStringLiteral("Limit is bad")));
        QVERIFY(rejected.wait(5000));
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].code, 102);
        QCOMPARE(shown[0].text, told);
        if (!stopLossBelow)
            QCOMPARE(dialog->takeProfitEditor()->limitEdit()->text(), QStringLiteral("50.00"));
    }


    // The page after a change says in words what became of a limit taken
    // off, as the deal's own page does, never a bare name: the dealer's
    // answer brings it, in its own loop.
    void removedLimitIsConfirmedInWords_data()
    {
        QTest::addColumn<bool>("stopLossOff");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("stop-loss off") << true
                                       << QStringList{QStringLiteral("Take-profit $50.00"),
                                                      QStringLiteral("Stop-loss limited by the account size")};
        QTest::newRow("take-profit off") << false
                                         << QStringList{QStringLiteral("Take-profit not set"),
                                                        QStringLiteral("Stop-loss $30.00")};
    }
    void removedLimitIsConfirmedInWords()
    {
        QFETCH(bool, stopLossOff);
        QFETCH(QStringList, rows);
        openOn(1);
        if (stopLossOff) {
            clickRadio(dialog->stopLossOff());
        } else {
            clickRadio(dialog->takeProfitOff());
            clickRadio(dialog->stopLossOn());
            dialog->stopLossEditor()->limitEdit()->setText(QStringLiteral("30.00"));
        }
        QVERIFY(sendAndWait());
        QStringList shownRows;
        dealing::setModalRunner([&shownRows](QDialog& d) {
            if (auto* page = qobject_cast<CMyConfirmLimitPage*>(&d))
                shownRows << page->takeProfitLabel()->text() << page->stopLossLabel()->text();
            QPointer<QDialog> open(&d);
            QTimer::singleShot(0, &d, [open] {
                if (open)
                    open->done(QDialog::Accepted);
            });
            return d.exec();
        });
        logged->dealer->Send(RoleDealer, 179,
                             stopLossOff ? orderChange(1, 0.2, 13456, 177, 50.0, -1.0)
                                         : orderChange(1, 0.2, 13456, 177, -1.0, 30.0));
        QTRY_VERIFY(!dialog->isVisible());
        QCOMPARE(shownRows, rows);
    }

    // Enter in the server's refusal ends the form wherever Tab put the
    // focus, its support link included, and opens no page; the dialog edits
    // again. The form runs in its own loop, as in the program.
    void enterEndsTheRefusal()
    {
        fxtest::CLaunchWatch launches;
        openOn(1);
        dialog->takeProfitEditor()->limitEdit()->setText(QStringLiteral("12.00"));
        auto refuse = [&] {
            if (!sendAndWait())
                return false;
            QSignalSpy rejected(session(), SIGNAL(ServerReject(int, QString, int)));
            logged->dealer->Send(RoleDealer, 160, Reject(177, 102, QStringLiteral("Limit is bad")));
            return rejected.wait(5000);
        };
        int places = 0;
        {
            CReturnPresser counter(-1);
            QVERIFY(refuse());
            QCOMPARE(counter.shown, QStringList{QStringLiteral("CMyFormMessage")});
            QCOMPARE(counter.inactive, 0);
            places = counter.places;
        }
        QVERIFY2(places >= 3, qPrintable(QString::number(places)));
        for (int tabs = 0; tabs < places; ++tabs) {
            CReturnPresser presser(tabs);
            QVERIFY(refuse());
            QCOMPARE(presser.shown, QStringList{QStringLiteral("CMyFormMessage")});
            QCOMPARE(presser.inactive, 0);
            QVERIFY2(presser.leftOpen == 0, qPrintable(QStringLiteral("open after %1 Tab").arg(tabs)));
            QCOMPARE(presser.results, QList<int>{int(QDialog::Accepted)});
            QVERIFY2(launches.nothing(), qPrintable(QStringLiteral("after %1 Tab: ").arg(tabs) + launches.told()));
            QCOMPARE(dialog->dealState(), int(CMyLimitDialog::DS_IDLE));
            QVERIFY(dialog->isVisible());
        }
    }

    // Enter in the dialog itself, wherever Tab put the focus (the rules
    // links among the places), sends the change or cancels as its buttons
    // say; the rules open on a click only.
    void enterInTheDialogOpensNoPage()
    {
        fxtest::CLaunchWatch launches;
        openOn(1);
        clickRadio(dialog->stopLossOn());
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        const int places = fxtest::tabPlaces(dialog.get());
        QVERIFY2(places >= 4, qPrintable(QString::number(places)));
        for (int tabs = 0; tabs < places; ++tabs) {
            dialog = std::make_unique<CMyLimitDialog>(session(), nullptr, nullptr);
            openOn(1);
            clickRadio(dialog->stopLossOn());
            dialog->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
            const int before = logged->bodiesOf(177).size();
            fxtest::returnAfterTabs(dialog.get(), tabs);
            QVERIFY2(launches.nothing(), qPrintable(QStringLiteral("after %1 Tab: ").arg(tabs) + launches.told()));
            // It did what one of its buttons does.
            QVERIFY2(dialog->dealState() == CMyLimitDialog::DS_WAIT || !dialog->isVisible(),
                     qPrintable(QStringLiteral("nothing done after %1 Tab").arg(tabs)));
            if (dialog->dealState() == CMyLimitDialog::DS_WAIT) {
                QVERIFY(!nextLimitChange(before).isEmpty());
                QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
            }
            dialog.reset();
            session()->SendFreeServer();
        }
    }

    // Cancel while waiting asks the server to drop the request (18) and
    // keeps the dialog open, waiting for the dealer's word on the change
    // (which may still be made) until it comes; hiding while waiting asks
    // the same and frees the dialog at once.
    void cancelWhileWaiting_data()
    {
        QTest::addColumn<bool>("byHiding");
        QTest::newRow("cancel button") << false;
        QTest::newRow("hidden by the dealing window") << true;
    }
    void cancelWhileWaiting()
    {
        QFETCH(bool, byHiding);
        openOn(1);
        QVERIFY(sendAndWait());
        const int cancels = logged->bodiesOf(18).size();
        if (byHiding)
            dialog->hide();
        else
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QTRY_COMPARE(logged->bodiesOf(18).size(), cancels + 1);
        if (!byHiding) {
            QCOMPARE(dialog->dealState(), int(CMyLimitDialog::DS_WAIT));
            QVERIFY(!dialog->cancelButton()->isEnabled());
            QVERIFY(dialog->registryEntry().isBusy());
            // The dealer drops the change as asked.
            logged->dealer->Send(RoleDealer, 160, Reject(177, 1, QStringLiteral("Request cancelled")));
            QTRY_COMPARE(dialog->dealState(), int(CMyLimitDialog::DS_IDLE));
            QVERIFY(dialog->cancelButton()->isEnabled());
        }
        QCOMPARE(dialog->dealState(), int(CMyLimitDialog::DS_IDLE));
        QCOMPARE(dialog->isVisible(), !byHiding);
        QVERIFY(!dialog->registryEntry().isBusy());
    }

    // A notice over the dialog while the trader types a stop-loss: his keys
    // not taken, told at the press (Enter in the field), or the dealer lost
    // while the change he sent from the field waits. Closed, his next keys
    // land in the stop-loss field, with the text it held.
    void focusIsBackAfterANotice_data()
    {
        QTest::addColumn<bool>("lost");
        QTest::addColumn<bool>("clicked"); // "YES, change limits" clicked, not Enter in the field
        QTest::newRow("keys not taken, Enter") << false << false;
        QTest::newRow("keys not taken, YES clicked") << false << true;
        QTest::newRow("the dealer lost while the change waits") << true << false;
    }
    void focusIsBackAfterANotice()
    {
        QFETCH(bool, lost);
        QFETCH(bool, clicked);
        CNestedModalRunner runner;
        openOn(1);
        clickRadio(dialog->stopLossOn());
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        QLineEdit* field = dialog->stopLossEditor()->limitEdit();
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        field->selectAll();
        QTest::keyClicks(field, lost ? QStringLiteral("120") : QStringLiteral("12e"));
        QString under;
        CNestedModalRunner::Script script;
        script.pageClass = QStringLiteral("CMyFormMessage");
        script.trigger = [&under, field] { under = field->text(); };
        runner.setScript(script);
        const int before = logged->bodiesOf(177).size();
        if (clicked)
            QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        else
            QTest::keyClick(field, Qt::Key_Return);
        if (lost) {
            QVERIFY(!nextLimitChange(before).isEmpty());
            QCOMPARE(dialog->dealState(), int(CMyLimitDialog::DS_WAIT));
            emit session()->connection().DataDisconnect();
        }
        QTRY_COMPARE(runner.shown, QStringList{QStringLiteral("CMyFormMessage")});
        QCOMPARE(dialog->dealState(), int(CMyLimitDialog::DS_IDLE));
        QVERIFY(!under.isEmpty());
        focusIsBackIn(field, under);
        QCOMPARE(runner.timedOut, 0);
    }

    // The same refusal brought by a click on "YES, change limits" as the
    // trader's mouse gives it, in the freshly opened dialog: the press
    // takes the focus, the stop-loss field tells as it is left, before the
    // release. Closed, the caret is at the end of the field's figure and
    // the keys typed at once land there; a blank never presses YES.
    void caretBackAfterAClickedRefusal_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("keys");
        QTest::newRow("C, \"5\"") << QLocale::c() << "5";
        QTest::newRow("C, \"10 000\"") << QLocale::c() << "10 000";
        QTest::newRow("fr_FR, \"5\"") << QLocale(QLocale::French, QLocale::France) << "5";
        QTest::newRow("fr_FR, \"10 000\"") << QLocale(QLocale::French, QLocale::France) << "10 000";
    }
    void caretBackAfterAClickedRefusal()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, keys);
        const QLocale was;
        QLocale::setDefault(locale);
        const auto restore = qScopeGuard([was] { QLocale::setDefault(was); });
        CNestedModalRunner runner;
        openOn(1);
        clickRadio(dialog->stopLossOn());
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        QLineEdit* field = dialog->stopLossEditor()->limitEdit();
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("12e"));
        field->setCursorPosition(0);
        const int before = logged->bodiesOf(177).size();
        QSignalSpy pressed(dialog->confirmButton(), &QAbstractButton::clicked);
        clickHeldAsTrader(dialog->confirmButton());
        QTRY_COMPARE(runner.shown, QStringList{QStringLiteral("CMyFormMessage")});
        QTRY_VERIFY(dealing::runningModals().isEmpty());
        QCOMPARE(logged->bodiesOf(177).size(), before);
        // The window below holds its focus in the field, and gives it there
        // when the window system makes it active again.
        QVERIFY(focusHeldIn(field));
        QVERIFY(activeAgain(dialog.get()));
        QVERIFY2(field->hasFocus(), qPrintable(focusNow()));
        QVERIFY(!field->hasSelectedText());
        QCOMPARE(field->cursorPosition(), field->text().size());
        const QString shown = field->text();
        const int clicks = pressed.count();
        CKeysReaching reaching(field);
        typeAtOnce(dialog.get(), keys);
        QCOMPARE(reaching.presses(), keys.size());
        QCOMPARE(pressed.count(), clicks);
        if (!keys.contains(QLatin1Char(' ')))
            QCOMPARE(field->text(), shown + keys);
        QCoreApplication::processEvents();
        QCOMPARE(logged->bodiesOf(177).size(), before);
        QCOMPARE(dialog->dealState(), int(CMyLimitDialog::DS_IDLE));
        QCOMPARE(runner.shown.size(), 1);
        QCOMPARE(runner.timedOut, 0);
    }

    void lostConnectionWhileWaiting()
    {
        openOn(1);
        QVERIFY(sendAndWait());
        emit session()->connection().DataDisconnect();
        // Idle at once; the box after the signal has returned, so that the
        // connection's restart is never held by it.
        QCOMPARE(dialog->dealState(), int(CMyLimitDialog::DS_IDLE));
        QVERIFY(shown.isEmpty());
        QTRY_COMPARE(shown.size(), 1);
        QCOMPARE(shown[0].code, 400);
        QVERIFY(shown[0].text.startsWith(QStringLiteral("While processing the transaction the connection")));
    }

    void notWorkingTimeReachesTheWindowOnlyWhileWaiting()
    {
        CEventNotes notes;
        logged->owner->installEventFilter(&notes);
        openOn(1);
        emit session()->NotWorkingTime(QStringLiteral("closed"), 106);
        QCoreApplication::processEvents();
        QVERIFY(notes.types.isEmpty());
        QVERIFY(sendAndWait());
        emit session()->NotWorkingTime(QStringLiteral("closed"), 106);
        QTRY_COMPARE(notes.types, QList<int>{events::NotWorkTime});
        QCOMPARE(notes.lastText, QStringLiteral("closed"));
        QCOMPARE(notes.lastCode, 106);
        QCOMPARE(dialog->dealState(), int(CMyLimitDialog::DS_IDLE));
        QVERIFY(shown.isEmpty());
        logged->owner->removeEventFilter(&notes);
    }

    // The minimum is the volume (at least 1000) times the limit factor over
    // 1000, raised by a profit for the take-profit and by a loss for the
    // stop-loss.
    void minimumLimits_data()
    {
        QTest::addColumn<double>("lots");
        QTest::addColumn<double>("profit");
        QTest::addColumn<double>("takeProfit");
        QTest::addColumn<double>("stopLoss");
        QTest::newRow("0.2 lot") << 0.2 << 0.0 << 100.0 << 100.0;
        QTest::newRow("500 units count as 1000") << 0.0005 << 0.0 << 0.5 << 0.5;
        QTest::newRow("in profit by 25") << 0.2 << 25.0 << 125.0 << 100.0;
        QTest::newRow("in loss by 25") << 0.2 << -25.0 << 100.0 << 125.0;
        QTest::newRow("sold 0.2 lot") << -0.2 << 0.0 << 100.0 << 100.0;
    }
    void minimumLimits()
    {
        QFETCH(double, lots);
        QFETCH(double, profit);
        QFETCH(double, takeProfit);
        QFETCH(double, stopLoss);
        QVERIFY(givePositions({{1, lots, 13456, 0, 0}}));
        session()->getDataPos().live()[0].profit = float(profit);
        openOn(1);
        QCOMPARE(dialog->getMinLimits(0), float(takeProfit));
        QCOMPARE(dialog->getMinLimits(1), float(stopLoss));
    }

    // A stop-loss at the minimum is accepted in grey, a cent below it is
    // shown in red; a new check never moves the value the trader sees.
    void stopLossAgainstTheMinimum_data()
    {
        QTest::addColumn<QString>("entered");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("equal") << "100.00" << true << QColor(136, 136, 136);
        QTest::newRow("a cent below") << "99.99" << false << QColor(170, 0, 0);
        QTest::newRow("above") << "100.01" << true << QColor(136, 136, 136);
    }
    void stopLossAgainstTheMinimum()
    {
        QFETCH(QString, entered);
        QFETCH(bool, accepted);
        QFETCH(QColor, colour);
        openOn(1);
        clickRadio(dialog->stopLossOn());
        dialog->stopLossEditor()->limitEdit()->setText(entered);
        QCOMPARE(dialog->testEnabledLimitValue(false), accepted);
        QCOMPARE(textColor(dialog->stopLossHint()), colour);
        QCOMPARE(dialog->stopLossHint()->text(), QStringLiteral("Loss can be set from $100.00"));
        QVERIFY(dialog->stopLossHint()->isVisible());

        QCOMPARE(dialog->testEnabledLimitValue(true), accepted);
        QCOMPARE(dialog->stopLossEditor()->limitEdit()->text(), entered);
    }

    // A limit switched off hides its hint and editor; opening presets such an
    // editor to three times the minimum. A limit in force below the minimum
    // (the take-profit of 50.00 against 100.00) keeps its value with the
    // hint in red, and a confirmation sends it as it was: only the stop-loss
    // the trader set changes.
    void openingKeepsTheLimitsAsTheyAre()
    {
        openOn(1);
        QVERIFY(dialog->stopLossOff()->isChecked());
        QVERIFY(!dialog->stopLossEditor()->isVisible());
        QVERIFY(!dialog->stopLossHint()->isVisible());
        QCOMPARE(dialog->stopLossEditor()->limitEdit()->text(), QStringLiteral("300.00"));
        QVERIFY(dialog->takeProfitOn()->isChecked());
        QCOMPARE(dialog->takeProfitEditor()->limitEdit()->text(), QStringLiteral("50.00"));
        QCOMPARE(textColor(dialog->takeProfitHint()), QColor(170, 0, 0));
        QCOMPARE(dialog->takeProfitHint()->text(), QStringLiteral("Profit can be set from $100.00"));
        clickRadio(dialog->stopLossOn());
        QCOMPARE(dialog->takeProfitEditor()->limitEdit()->text(), QStringLiteral("50.00"));
        const int before = logged->bodiesOf(177).size();
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QCOMPARE(nextLimitChange(before), limitChangeBody(1, 0.2f, 13456.0f, 50.0, 300.0));
    }

    void resultLabel_data()
    {
        QTest::addColumn<double>("profit");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("profitColour");
        QTest::newRow("profit") << 12.5 << "+$12.50" << true;
        QTest::newRow("loss") << -7.25 << "-$7.25" << false;
        QTest::newRow("nothing") << 0.0 << "$0.00" << false;
    }
    void resultLabel()
    {
        QFETCH(double, profit);
        QFETCH(QString, text);
        QFETCH(bool, profitColour);
        session()->getDataPos().live()[0].profit = float(profit);
        openOn(1);
        QCOMPARE(dialog->resultLabel()->text(), text);
        QCOMPARE(textColor(dialog->resultLabel()), session()->GetColorProfitLoss(profitColour));
    }

    // Both rules links open the dealing rules in the browser.
    void rulesLinksOpenTheDealingRules()
    {
        QList<QUrl> opened;
        auto& opener = DesktopLauncher::desktopOpener();
        const auto previous = opener;
        opener = [&opened](const QUrl& url) {
            opened << url;
            return true;
        };
        openOn(1);
        clickRadio(dialog->stopLossOn());
        const QList<LabelAction*> links = dialog->findChildren<LabelAction*>();
        QCOMPARE(links.size(), 2);
        for (LabelAction* link : links)
            QTest::mouseClick(link, Qt::LeftButton, Qt::NoModifier, QPoint(5, link->height() / 2));
        opener = previous;
        QString rules;
        dealing::CDealingLinks().GetRulDealing(rules);
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened[0], QUrl::fromUserInput(rules));
        QCOMPARE(opened[1], opened[0]);
    }

    void gameModeCaption()
    {
        logged->host->mode = 1;
        openOn(1);
        logged->host->mode = 0;
        QCOMPARE(dialog->windowTitle(), QStringLiteral("GAME MODE! Change trade limits"));
    }

    // What the trader sees: the white dialog at its fixed size with the
    // result in the profit colour, the hint in red under the take-profit of
    // 50.00 kept below its minimum, and the confirm button; while waiting
    // the processing text stands where the button was.
    void picture()
    {
        session()->getDataPos().live()[0].profit = 12.5f;
        openOn(1);
        QCOMPARE(dialog->size(), dialog->minimumSize());
        QVERIFY(dialog->width() >= 425 && dialog->height() >= 356);
        const QImage idle = dialog->grab().toImage();
        keep(idle, QStringLiteral("limitdialog.png"));
        QCOMPARE(idle.pixelColor(5, 5), QColor(Qt::white));
        auto hasColour = [](const QImage& image, const QRect& r, const QColor& c) {
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    if (image.pixelColor(x, y) == c)
                        return true;
            return false;
        };
        QVERIFY(hasColour(idle, dialog->resultLabel()->geometry(), session()->GetColorProfitLoss(true)));
        QVERIFY(hasColour(idle, dialog->takeProfitHint()->geometry(), QColor(170, 0, 0)));
        // Inside the confirm button, above where the processing text goes.
        const QPoint face = dialog->confirmButton()->geometry().topLeft() + QPoint(85, 8);
        QVERIFY(idle.pixelColor(face) != QColor(Qt::white));

        QVERIFY(sendAndWait());
        const QImage waiting = dialog->grab().toImage();
        keep(waiting, QStringLiteral("limitdialog_waiting.png"));
        QCOMPARE(waiting.pixelColor(face), QColor(Qt::white));
        QVERIFY(dialog->processingLabel()->isVisible());
    }
};

QTEST_MAIN(TestLimitDialog)
#include "tst_limitdialog.moc"
