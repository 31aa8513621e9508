// The instant-execution close dialog against a session logged in to the
// scripted dealer in instant mode, with the dealing widget's controller: the
// close request byte for byte at the dealer for both range choices, the
// price on the button, the controller's confirmation, refusal and requote,
// Cancel with a silent dealer, a request the busy controller refused, a
// dealer reconnect and a lost data connection while the close waits, and
// what the trader sees.
#include "modkit/testing/loopbackpeer.h"
#include "modules/dealing/deal/closeinst.h"
#include "modkit/text/helpers.h"
#include "modules/dealing/deal/instantclient.h"
#include "modules/dealing/deal/requotedialog.h"
#include "modules/dealing/deal/tevoframe.h"
#include "modules/dealing/dealingtimings.h"
#include "modules/dealing/model/instrument.h"
#include "modules/dealing/tests/common/clickedrefusal.h"
#include "modules/dealing/tests/common/fieldedits.h"
#include "modules/dealing/tests/common/focusafternotice.h"
#include "modules/dealing/tests/common/nestedmodal.h"
#include "modules/dealing/tests/common/typedmoney.h"
#include "modules/dealing/tests/instant/instantsession.h"
#include "modules/dealing/window/widgetidsstandart.h"
#include "modules/dealing/wizard/fxbuttongroup.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyleFactory>
#include <QTimer>
#include <QMessageBox>
#include <QScopeGuard>
#include <QtTest>

#include <memory>

using namespace dealingtest;

namespace {
const int Eur = 1;
const int QuoteTime = 1700000000;

void keep(const QImage& image, const QString& name)
{
    image.save(QDir(QCoreApplication::applicationDirPath()).filePath(name));
}

int drawnIn(const QImage& image, const QRect& rect, QRgb background)
{
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (image.rect().contains(x, y) && (image.pixel(x, y) & 0xFFFFFF) != (background & 0xFFFFFF))
                ++n;
    return n;
}

const QString LostConnection = QStringLiteral("While processing the transaction the connection with the server was "
                                              "lost. Check the result of this transaction in the trading report.");
} // namespace

class TestCloseInst : public QObject
{
    Q_OBJECT
    SocketTestEnvironment env;
    std::unique_ptr<CLoggedSession> s;
    std::unique_ptr<CWidgetIdsStandart> owner;
    std::unique_ptr<ExInstantClient> client;
    std::unique_ptr<CModalRecorder> modals;

    CIdsObject* session() const { return s->session.get(); }
    CFakeDealer& dealer() const { return *s->dealer; }

    // Logged in, instant mode with that range, holding these lots of EUR/USD.
    void logIn(int range, double lots, int cancelDelayMs = -1)
    {
        LoginScript script;
        script.dealType = 1;
        script.range = range;
        script.cancelDelayMs = cancelDelayMs;
        script.positions = {{Eur, lots}};
        QVERIFY(LogInWith(*s, script));
        QTRY_COMPARE(int(session()->getDataPos().live().size()), 1);
        QCOMPARE(client->GetState(), ExInstantClient::WS_FREE);
    }

    void quote(float close)
    {
        CInstrument* i = session()->Instruments()->getInstrumentForId(Eur);
        QVERIFY(i);
        fxtrCandle candle{};
        candle.time = QuoteTime;
        candle.close = close;
        i->lastValue().SetQuote(candle);
        session()->ChangeQuote(i);
    }

    // Shown, priced at 1.3460 and clicked: the 190 has arrived.
    void sendClose(QuarneCloseInst& dialog)
    {
        dialog.ShowDialog();
        QVERIFY(dialog.isVisible());
        quote(1.3460f);
        const int before = s->bodiesOf(190).size();
        QTest::mouseClick(dialog.operationButton(), Qt::LeftButton);
        QCOMPARE(dialog.dealState(), int(DS_WAIT_PRICE));
        QTRY_COMPARE(s->bodiesOf(190).size(), before + 1);
    }

    // The close dialog open with its range box at 7 on the trader's own
    // price, the quote there.
    void openWithARange(QuarneCloseInst& dialog)
    {
        dialog.ShowDialog();
        dialog.rangeRadio()->setChecked(true);
        dialog.rangeSpin()->setValue(7);
        quote(1.3460f);
    }
    static QByteArray rangeBytes(int points)
    {
        QByteArray bytes(2, '\0');
        bytes[0] = char(points & 0xFF);
        bytes[1] = char(points >> 8);
        return bytes;
    }

private slots:
    void initTestCase()
    {
        env.setUp();
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Windows")));
    }
    void init()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        dealingTimings() = DealingTimings();
        modals = std::make_unique<CModalRecorder>();
        s = std::make_unique<CLoggedSession>();
        owner = std::make_unique<CWidgetIdsStandart>();
    }
    void cleanup()
    {
        client.reset();
        owner.reset();
        s.reset();
        modals.reset();
        dealingTimings() = DealingTimings();
    }

    // ---- the close, byte for byte

    void closeAtTheShownPrice_data()
    {
        QTest::addColumn<int>("range");
        QTest::addColumn<double>("lots");
        QTest::addColumn<int>("sentRange");
        QTest::addColumn<QString>("upper");
        QTest::newRow("bought, any price") << -1 << 0.1 << 0xFFFF << QStringLiteral("Click to SELL.");
        QTest::newRow("sold, within 5 points") << 5 << -0.25 << 5 << QStringLiteral("Click to BUY.");
    }
    void closeAtTheShownPrice()
    {
        QFETCH(int, range);
        QFETCH(double, lots);
        QFETCH(int, sentRange);
        QFETCH(QString, upper);
        client = std::make_unique<ExInstantClient>(owner.get(), session());
        logIn(range, lots);
        QuarneCloseInst dialog(session(), nullptr, client.get(), nullptr);
        dialog.ShowDialog();
        // No quote yet: nothing to deal at.
        QCOMPARE(dialog.operationButton()->text(), QStringLiteral("****"));
        QVERIFY(!dialog.operationButton()->isEnabled());
        QCOMPARE(dialog.operationButton()->textAgree, upper);
        QCOMPARE(dialog.anyPriceRadio()->isChecked(), range == -1);
        QCOMPARE(dialog.rangeRadio()->isChecked(), range != -1);
        QCOMPARE(dialog.rangeSpin()->isVisible(), range != -1);
        QCOMPARE(dialog.rangeSpin()->minimum(), 0);
        QCOMPARE(dialog.rangeSpin()->maximum(), 99);

        quote(1.3460f);
        QCOMPARE(dialog.operationButton()->text(), QStringLiteral("Current price 1.3460"));
        QVERIFY(dialog.operationButton()->isEnabled());
        const int id = session()->GetNextProcessId() + 1;
        QTest::mouseClick(dialog.operationButton(), Qt::LeftButton);
        QTRY_COMPARE(s->bodiesOf(190).size(), 1);
        InstantRequest expected;
        expected.requestId = id;
        expected.operation = 2;
        expected.instrument = Eur;
        expected.amount = -int64_t(lots * 1000000);
        expected.rate = 13460;
        expected.range = uint16_t(sentRange);
        expected.quoteTime = UnixToDateTime(QuoteTime);
        QCOMPARE(s->bodiesOf(190).first().toHex(' '), expected.bytes().toHex(' '));
        QCOMPARE(client->operation(), WDO_CLOSE);
        QVERIFY(client->requoteFlag());

        QCOMPARE(dialog.dealState(), int(DS_WAIT_PRICE));
        QVERIFY(dialog.noModalEntry().isBusy());
        QVERIFY(dialog.sentPriceLabel()->isVisible());
        QCOMPARE(dialog.sentPriceLabel()->text(), QStringLiteral("1.3460"));
        QVERIFY(!dialog.rangeRadio()->isEnabled());
        QVERIFY(!dialog.anyPriceRadio()->isEnabled());
        QVERIFY(!dialog.operationButton()->isVisible());

        dealer().Send(RoleDealer, 191, InstantResultBody(id, Eur, expected.amount, 13460));
        QTRY_COMPARE(modals->shown.size(), 1);
        QCOMPARE(modals->shown[0].kind, QStringLiteral("close"));
        QCOMPARE(modals->shown[0].requestPrice, QStringLiteral("Price at request 1.3460"));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.dealState(), int(DS_IDLE));
        QVERIFY(!dialog.noModalEntry().isBusy());
        QCOMPARE(client->GetState(), ExInstantClient::WS_FREE);
    }

    // The choice made in the dialog goes out, not the account's setting.
    void rangeChosenInTheDialog()
    {
        client = std::make_unique<ExInstantClient>(owner.get(), session());
        logIn(-1, 0.1);
        QuarneCloseInst dialog(session(), nullptr, client.get(), nullptr);
        dialog.ShowDialog();
        dialog.rangeRadio()->setChecked(true);
        QVERIFY(dialog.rangeSpin()->isVisible());
        dialog.rangeSpin()->setValue(7);
        quote(1.3460f);
        QTest::mouseClick(dialog.operationButton(), Qt::LeftButton);
        QTRY_COMPARE(s->bodiesOf(190).size(), 1);
        // Range at offset 18 of the request.
        QCOMPARE(s->bodiesOf(190).first().mid(18, 2).toHex(), QByteArray("0700"));
    }

    // The close dialog hidden by Escape with a range not taken whole (told
    // at a press or not) and shown again with the session's range as it
    // was: the first press sends the range shown, without a word.
    void rangeRefusalsGoWithTheirDialog_data()
    {
        QTest::addColumn<bool>("toldFirst");
        QTest::newRow("left untold") << false;
        QTest::newRow("told at a press") << true;
    }
    void rangeRefusalsGoWithTheirDialog()
    {
        QFETCH(bool, toldFirst);
        client = std::make_unique<ExInstantClient>(owner.get(), session());
        logIn(7, 0.1);
        QuarneCloseInst dialog(session(), nullptr, client.get(), nullptr);
        dialog.ShowDialog();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(dialog.rangeRadio()->isChecked());
        quote(1.3460f);
        enterMoney(dialog.rangeSpin(), QStringLiteral("7.5"), false);
        QCOMPARE(dialog.rangeSpin()->value(), 7);
        if (toldFirst) {
            CNestedModalRunner runner;
            QStringList told;
            watchFieldNotices(runner, told);
            QTest::mouseClick(dialog.operationButton(), Qt::LeftButton);
            QVERIFY2(told.size() == 2 && namesNotTaken(told[1], QStringLiteral(".5")), qPrintable(told.join('|')));
            QVERIFY(s->bodiesOf(190).isEmpty());
        }
        QTest::keyClick(dialog.rangeSpin(), Qt::Key_Escape);
        QTRY_VERIFY(!dialog.isVisible());
        dialog.ShowDialog();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.rangeSpin()->value(), 7);
        quote(1.3460f);
        CNestedModalRunner runner;
        QStringList told;
        watchFieldNotices(runner, told);
        QTest::mouseClick(dialog.operationButton(), Qt::LeftButton);
        QTRY_COMPARE(s->bodiesOf(190).size(), 1);
        QCOMPARE(s->bodiesOf(190).first().mid(18, 2).toHex(), QByteArray("0700"));
        QVERIFY2(told.isEmpty(), qPrintable(told.join(QLatin1Char('|'))));
    }

    void rangeTyped_data() { addTypedRangeRows(7); }
    // The range sent is the whole points the trader typed, never a larger
    // one made of a refused key; what the box did not take is told first,
    // in a notice answered in its own loop, and that press sends nothing.
    void rangeTyped()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, typed);
        QFETCH(bool, pasted);
        QFETCH(int, meant);
        QFETCH(int, then);
        QFETCH(int, changed);
        QFETCH(QString, notTaken);
        client = std::make_unique<ExInstantClient>(owner.get(), session());
        logIn(-1, 0.1);
        QuarneCloseInst dialog(session(), nullptr, client.get(), nullptr);
        dialog.setLocale(locale);
        dialog.ShowDialog();
        dialog.rangeRadio()->setChecked(true);
        dialog.rangeSpin()->setValue(7);
        quote(1.3460f);
        CNestedModalRunner runner;
        QStringList told;
        enterMoney(dialog.rangeSpin(), typed, pasted);
        const auto range = [](int points) {
            QByteArray bytes(2, '\0');
            bytes[0] = char(points & 0xFF);
            bytes[1] = char(points >> 8);
            return bytes;
        };

        watchFieldNotices(runner, told);
        QTest::mouseClick(dialog.operationButton(), Qt::LeftButton);
        if (meant >= 0) {
            QTRY_COMPARE(s->bodiesOf(190).size(), 1);
            QCOMPARE(s->bodiesOf(190).first().mid(18, 2), range(meant));
            QVERIFY2(told.isEmpty(), qPrintable(told.join(QLatin1Char('|'))));
            return;
        }
        QCOMPARE(told.size(), 2);
        QCOMPARE(told[0], QStringLiteral("Market range"));
        QVERIFY2(namesNotTaken(told[1], notTaken), qPrintable(told[1]));
        QVERIFY2(told[1].contains(QStringLiteral("Nothing was sent.")), qPrintable(told[1]));
        // The box shows what a press sends once the trader has changed it.
        QCOMPARE(dialog.rangeSpin()->cleanText(), locale.toString(changed));
        QCOMPARE(dialog.dealState(), int(DS_IDLE));

        // Every bare press after the notice tells again and sends nothing.
        for (const char* press : {"second press", "third press"}) {
            told.clear();
            watchFieldNotices(runner, told);
            QTest::mouseClick(dialog.operationButton(), Qt::LeftButton);
            if (then >= 0)
                break;
            QVERIFY2(told.size() == 2,
                     qPrintable(QString::fromLatin1(press) + QLatin1Char(' ') + told.join(QLatin1Char('|'))));
            QVERIFY2(told[1].endsWith(changeTheRange()), qPrintable(told[1]));
            QVERIFY(s->bodiesOf(190).isEmpty());
            QCOMPARE(dialog.dealState(), int(DS_IDLE));
        }
        if (then < 0) {
            changeText(dialog.rangeSpin());
            told.clear();
            watchFieldNotices(runner, told);
            QTest::mouseClick(dialog.operationButton(), Qt::LeftButton);
        }
        QTRY_COMPARE(s->bodiesOf(190).size(), 1);
        QCOMPARE(s->bodiesOf(190).first().mid(18, 2), range(then >= 0 ? then : changed));
        QVERIFY2(told.isEmpty(), qPrintable(told.join(QLatin1Char('|'))));
        QCOMPARE(runner.timedOut, 0);
    }

    // After a notice of keys not taken, a range the trader steps to is his
    // change: the press sends what the box shows.
    void steppedRangeIsSent_data()
    {
        addStepColumns();
        addStepRows(QString());
    }
    void steppedRangeIsSent()
    {
        QFETCH(int, how);
        QFETCH(int, steps);
        client = std::make_unique<ExInstantClient>(owner.get(), session());
        logIn(-1, 0.1);
        QuarneCloseInst dialog(session(), nullptr, client.get(), nullptr);
        openWithARange(dialog);
        CNestedModalRunner runner;
        QStringList told;
        enterMoney(dialog.rangeSpin(), QStringLiteral("12e3"), false);
        watchFieldNotices(runner, told);
        QTest::mouseClick(dialog.operationButton(), Qt::LeftButton);
        QCOMPARE(told.size(), 2);
        QVERIFY2(namesNotTaken(told[1], QStringLiteral("e3")), qPrintable(told[1]));
        QCOMPARE(dialog.rangeSpin()->value(), 12);
        stepAsTrader(dialog.rangeSpin(), how);
        const int shown = 12 + steps;
        QCOMPARE(dialog.rangeSpin()->value(), shown);
        told.clear();
        watchFieldNotices(runner, told);
        QTest::mouseClick(dialog.operationButton(), Qt::LeftButton);
        QTRY_COMPARE(s->bodiesOf(190).size(), 1);
        QCOMPARE(s->bodiesOf(190).first().mid(18, 2), rangeBytes(shown));
        QVERIFY2(told.isEmpty(), qPrintable(told.join(QLatin1Char('|'))));
        QCOMPARE(runner.timedOut, 0);
    }

    // Undo (or redo) that brings back a range left with keys not taken
    // brings them back too: the press tells them (again, when they had
    // been told), and nothing is sent.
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
        client = std::make_unique<ExInstantClient>(owner.get(), session());
        logIn(-1, 0.1);
        QuarneCloseInst dialog(session(), nullptr, client.get(), nullptr);
        openWithARange(dialog);
        CNestedModalRunner runner;
        QStringList told;
        enterMoney(dialog.rangeSpin(), QStringLiteral("12e3"), false);
        if (toldFirst) {
            watchFieldNotices(runner, told);
            QTest::mouseClick(dialog.operationButton(), Qt::LeftButton);
            QCOMPARE(told.size(), 2);
            told.clear();
        }
        leaveAndBringBack(this, dialog.rangeSpin(), leftBy, backBy);
        QCOMPARE(dialog.rangeSpin()->cleanText(), QStringLiteral("12"));
        watchFieldNotices(runner, told);
        QTest::mouseClick(dialog.operationButton(), Qt::LeftButton);
        QCOMPARE(told.size(), 2);
        QCOMPARE(told[0], QStringLiteral("Market range"));
        QVERIFY2(namesNotTaken(told[1], QStringLiteral("e3")), qPrintable(told[1]));
        if (toldFirst)
            QVERIFY2(told[1].endsWith(changeTheRange()), qPrintable(told[1]));
        QVERIFY(s->bodiesOf(190).isEmpty());
        QCOMPARE(dialog.dealState(), int(DS_IDLE));
        QCOMPARE(runner.timedOut, 0);
    }

    // A range left empty and brought back: by undo, or as the trader leaves
    // the box (Tab, or Enter, which presses the dialog's default button too)
    // or steps it (and deletes a digit after): the box puts the text of its
    // value back. That text comes back with
    // what it held, or with what the emptied range held: the press tells
    // what was not taken (again, when it had been told), and nothing is sent.
    void rangeLeftEmptyComesBackWithWhatItHeld_data() { addEmptiedBoxRows(); }
    void rangeLeftEmptyComesBackWithWhatItHeld()
    {
        QFETCH(int, leftBy);
        QFETCH(int, backBy);
        QFETCH(bool, toldFirst);
        client = std::make_unique<ExInstantClient>(owner.get(), session());
        logIn(-1, 0.1);
        QuarneCloseInst dialog(session(), nullptr, client.get(), nullptr);
        openWithARange(dialog);
        CNestedModalRunner runner;
        QStringList told;
        enterMoney(dialog.rangeSpin(), QStringLiteral("12e3"), false);
        if (toldFirst) {
            watchFieldNotices(runner, told);
            QTest::mouseClick(dialog.operationButton(), Qt::LeftButton);
            QCOMPARE(told.size(), 2);
            told.clear();
        }
        // The trader's keys go to the window he works in.
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        leaveTheText(this, dialog.rangeSpin(), leftBy);
        QCOMPARE(dialog.rangeSpin()->cleanText(), QString());
        watchFieldNotices(runner, told);
        bringBackTheEmptied(
            dialog.rangeSpin(), backBy, [&told] { return told.size(); },
            [&dialog] { QTest::mouseClick(dialog.operationButton(), Qt::LeftButton); }, toldFirst);
        // Its value's text: the figure it held last, which deletions key by
        // key made smaller.
        QCOMPARE(dialog.rangeSpin()->cleanText(), dialog.rangeSpin()->locale().toString(dialog.rangeSpin()->value()));
        QCOMPARE(told.size(), 2);
        QCOMPARE(told[0], QStringLiteral("Market range"));
        QVERIFY2(namesNotTaken(told[1], QStringLiteral("e3")), qPrintable(told[1]));
        QVERIFY2(told[1].contains(QStringLiteral("Nothing was sent.")) || told[1].endsWith(changeTheRange()),
                 qPrintable(told[1]));
        QVERIFY(s->bodiesOf(190).isEmpty());
        QCOMPARE(dialog.dealState(), int(DS_IDLE));
        QCOMPARE(runner.timedOut, 0);
    }

    // Selecting all and typing the range anew forgets what the first
    // typing did not take: a clean range is sent at the first press, and
    // only what the new typing did not take is told.
    void rangeRetyped_data()
    {
        addRetypedColumns();
        QTest::newRow("decimals, retyped clean") << "1.5" << "12" << false << 12.0 << "";
        QTest::newRow("exponent, retyped from the same digit") << "1e2" << "15" << false << 15.0 << "";
        QTest::newRow("decimals, pasted over") << "1.5" << "10" << true << 10.0 << "";
        QTest::newRow("exponent, retyped with decimals") << "1e2" << "2.5" << false << -1.0 << ".5";
        // A decimal mark refused over all the box held is the new typing's
        // first, and its decimals are never whole points.
        QTest::newRow("exponent, retyped after a decimal mark") << "1e2" << ".25" << false << -1.0 << ".25";
    }
    void rangeRetyped()
    {
        QFETCH(QString, first);
        QFETCH(QString, retyped);
        QFETCH(bool, pasted);
        QFETCH(double, sent);
        QFETCH(QString, notTaken);
        client = std::make_unique<ExInstantClient>(owner.get(), session());
        logIn(-1, 0.1);
        QuarneCloseInst dialog(session(), nullptr, client.get(), nullptr);
        dialog.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        dialog.ShowDialog();
        dialog.rangeRadio()->setChecked(true);
        dialog.rangeSpin()->setValue(7);
        quote(1.3460f);
        CNestedModalRunner runner;
        QStringList told;
        retypeOver(dialog.rangeSpin(), first, retyped, pasted);
        watchFieldNotices(runner, told);
        QTest::mouseClick(dialog.operationButton(), Qt::LeftButton);
        if (sent >= 0) {
            QTRY_COMPARE(s->bodiesOf(190).size(), 1);
            QByteArray range(2, '\0');
            range[0] = char(int(sent));
            QCOMPARE(s->bodiesOf(190).first().mid(18, 2), range);
            QVERIFY2(told.isEmpty(), qPrintable(told.join(QLatin1Char('|'))));
            return;
        }
        QCOMPARE(told.size(), 2);
        QVERIFY2(namesOnlyTheRetyping(told[1], first, notTaken), qPrintable(told[1]));
        QCOMPARE(dialog.dealState(), int(DS_IDLE));
        QCOMPARE(runner.timedOut, 0);
    }

    // ---- the controller's answers

    void refusedByTheDealer()
    {
        client = std::make_unique<ExInstantClient>(owner.get(), session());
        logIn(5, 0.1);
        QuarneCloseInst dialog(session(), nullptr, client.get(), nullptr);
        sendClose(dialog);
        const int id = client->deal().requestId();
        dealer().Send(RoleDealer, 194, InstantReject(id, 9, QStringLiteral("No liquidity")));
        QTRY_COMPARE(modals->shown.size(), 1);
        QCOMPARE(modals->shown[0].kind, QStringLiteral("form"));
        QCOMPARE(modals->shown[0].code, 9);
        QTRY_COMPARE(dialog.dealState(), int(DS_IDLE));
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.operationButton()->isVisible());
        QCOMPARE(dialog.operationButton()->text(), QStringLiteral("Current price 1.3460"));
        QVERIFY(dialog.rangeRadio()->isEnabled());
        QVERIFY(!dialog.sentPriceLabel()->isVisible());
    }

    // A requote hands cancelling to the requote dialog.
    void requoteHoldsCancelBack()
    {
        client = std::make_unique<ExInstantClient>(owner.get(), session());
        logIn(5, 0.1);
        QuarneCloseInst dialog(session(), nullptr, client.get(), nullptr);
        sendClose(dialog);
        QVERIFY(dialog.cancelButton()->isEnabled());
        QSignalSpy requoted(client.get(), SIGNAL(RequoteDialog()));
        dealer().Send(RoleDealer, 195, RequoteBody(client->deal().requestId(), 3000, 13470));
        QVERIFY(requoted.wait(5000));
        QVERIFY(!dialog.cancelButton()->isEnabled());
        QVERIFY(client->requoteDialog());
        QCOMPARE(dialog.dealState(), int(DS_WAIT_PRICE));
    }

    // Cancel with a silent dealer: 197, then the controller ends its wait:
    // the dialog is idle, the trader is told that the dealer answered
    // neither the close nor its cancel, and the session keeps its
    // connections.
    void cancelWithASilentDealer()
    {
        dealingTimings().cancelWaitMs = 200;
        client = std::make_unique<ExInstantClient>(owner.get(), session());
        logIn(5, 0.1, 1000);
        QuarneCloseInst dialog(session(), nullptr, client.get(), nullptr);
        sendClose(dialog);
        QVERIFY(!dialog.cancelButton()->isEnabled());
        QTRY_VERIFY(dialog.cancelButton()->isEnabled());
        const int id = client->deal().requestId();
        QSignalSpy stopped(client.get(), SIGNAL(DealStopped()));
        QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
        QVERIFY(!dialog.cancelButton()->isEnabled());
        QTRY_COMPARE(s->bodiesOf(197).size(), 1);
        QCOMPARE(s->bodiesOf(197).first(), InstantRequest{id}.bytes().left(4));
        QVERIFY(stopped.wait(5000));
        QTRY_COMPARE(dialog.dealState(), int(DS_IDLE));
        QVERIFY(dialog.cancelButton()->isEnabled());
        QTRY_COMPARE(modals->shown.size(), 1);
        QCOMPARE(modals->shown[0].kind, QStringLiteral("form"));
        QVERIFY(modals->shown[0].text.startsWith(
            QStringLiteral("The dealer has answered neither your deal nor its cancel.")));
        // A marker request on the same connections: nothing reconnected.
        session()->QuarneRequestNlf(99, 0, 0, 0);
        QTRY_COMPARE(s->bodiesOf(146).size(), 1);
        QCOMPARE(dealer().Connections(RoleDealer), 1);
        QCOMPARE(dealer().Connections(RoleData), 1);
    }

    // Hidden while the close waits: the dealer is told, and the
    // controller's wait runs, so that a silent dealer leaves the request's
    // fate unknown rather than the controller busy for ever.
    void hiddenWhileWaiting()
    {
        client = std::make_unique<ExInstantClient>(owner.get(), session());
        logIn(5, 0.1);
        QuarneCloseInst dialog(session(), nullptr, client.get(), nullptr);
        sendClose(dialog);
        const int id = client->deal().requestId();
        dialog.hide();
        QTRY_COMPARE(s->bodiesOf(197).size(), 1);
        QCOMPARE(s->bodiesOf(197).first(), InstantRequest{id}.bytes().left(4));
        QVERIFY(client->cancelWaitActive());
        QCOMPARE(dialog.dealState(), int(DS_IDLE));
        QVERIFY(!dialog.noModalEntry().isBusy());
    }

    // ---- mended: nothing is sent twice, nothing waits for a request never sent

    // The controller refused (it is busy): no request, no wait, nothing to
    // cancel; the dialog stays idle and usable.
    void refusedByTheController()
    {
        client = std::make_unique<ExInstantClient>(owner.get(), session());
        logIn(5, 0.1);
        QuarneCloseInst dialog(session(), nullptr, client.get(), nullptr);
        dialog.ShowDialog();
        quote(1.3460f);
        client->SetState(ExInstantClient::WS_BUSY);
        QTest::mouseClick(dialog.operationButton(), Qt::LeftButton);
        QCOMPARE(dialog.dealState(), int(DS_IDLE));
        QVERIFY(!dialog.noModalEntry().isBusy());
        QVERIFY(!dialog.waitPicture()->isVisible());
        QVERIFY(dialog.operationButton()->isVisible());
        QCOMPARE(dialog.operationButton()->text(), QStringLiteral("Current price 1.3460"));
        QVERIFY(dialog.rangeRadio()->isEnabled());
        // Cancel now closes the dialog; no 197 for a request never sent.
        QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCoreApplication::processEvents();
        QVERIFY(s->bodiesOf(190).isEmpty());
        QVERIFY(s->bodiesOf(197).isEmpty());
        QVERIFY(!client->cancelWaitActive());
    }

    // A dealer reconnect while the close waits must not send it again: the
    // server may have executed it. The trader is sent to the report.
    void dealerReconnectSendsNothingTwice()
    {
        client = std::make_unique<ExInstantClient>(owner.get(), session());
        logIn(5, 0.1);
        QuarneCloseInst dialog(session(), nullptr, client.get(), nullptr);
        sendClose(dialog);
        QSignalSpy dealerUp(session(), SIGNAL(DealerServerIsConnect()));
        dealer().Close(RoleDealer);
        QTRY_VERIFY_WITH_TIMEOUT(
            dealer().Connections(RoleDealer) == 2 && dealer().FramesOf(RoleDealer).last().type == 164, 15000);
        dealer().Send(RoleDealer, 192, LoginAnswer(7, 2, 0x20));
        QVERIFY(dealerUp.wait(5000));
        QTRY_COMPARE(modals->shown.size(), 1);
        QCOMPARE(modals->shown[0].kind, QStringLiteral("form"));
        QCOMPARE(modals->shown[0].code, 400);
        QCOMPARE(modals->shown[0].text, LostConnection);
        QCOMPARE(dialog.dealState(), int(DS_IDLE));
        QVERIFY(dialog.isVisible());
        QCoreApplication::processEvents();
        QCOMPARE(s->bodiesOf(190).size(), 1);
        QCOMPARE(client->GetState(), ExInstantClient::WS_FREE);
    }

    // A lost data connection while the close waits: the close may still
    // execute, so the dialog and the controller stay busy through the data
    // connection's return; the dealer's new login ends the wait with the
    // form. The close's fate is unknown: a new close on the pair asks first,
    // and goes out when the trader chooses to send it.
    void dataDropWhileWaiting()
    {
        client = std::make_unique<ExInstantClient>(owner.get(), session());
        logIn(5, 0.1);
        QuarneCloseInst dialog(session(), nullptr, client.get(), nullptr);
        sendClose(dialog);
        QVERIFY(ReconnectDataOnly(*s));
        QVERIFY(modals->shown.isEmpty());
        QCOMPARE(dialog.dealState(), int(DS_WAIT_PRICE));
        QVERIFY(dialog.answerAwaited());
        QCOMPARE(client->GetState(), ExInstantClient::WS_DEAL);
        // The position list comes while the close still waits: no list of
        // the dealer's new login settles the close's fate.
        dealer().Send(RoleData, 209, Positions209({{Eur, 0.1}}));
        QTRY_COMPARE(int(session()->getDataPos().live().size()), 1);
        emit session()->DealerServerIsConnect();
        // Idle at once; the box after the login's signal has returned.
        QCOMPARE(dialog.dealState(), int(DS_IDLE));
        QVERIFY(modals->shown.isEmpty());
        QTRY_COMPARE(modals->shown.size(), 1);
        QCOMPARE(modals->shown[0].code, 400);
        QCOMPARE(modals->shown[0].text, LostConnection);
        QCOMPARE(client->GetState(), ExInstantClient::WS_FREE);
        modals->step = [](QDialog& asked) {
            if (auto* box = qobject_cast<QMessageBox*>(&asked))
                for (QAbstractButton* b : box->buttons())
                    if (b->text() == QStringLiteral("Send"))
                        b->click();
        };
        sendClose(dialog);
        QCOMPARE(s->bodiesOf(190).size(), 2);
        QCOMPARE(modals->shown.size(), 2);
        QCOMPARE(modals->shown[1].kind, QStringLiteral("QMessageBox"));
    }

    // The close sent by Enter on the price button, where the dialog opens
    // its focus; the dealer logs in anew while it waits, and the box that
    // says the connection was lost is closed: the price button has the
    // focus again, the control the trader's keys were on, not another one
    // the dialog handed it to while the button was hidden.
    void focusIsBackAfterANotice()
    {
        client = std::make_unique<ExInstantClient>(owner.get(), session());
        logIn(5, 0.1);
        QuarneCloseInst dialog(session(), nullptr, client.get(), nullptr);
        dialog.ShowDialog();
        quote(1.3460f);
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QVERIFY(dialog.operationButton()->isEnabled());
        dialog.operationButton()->setFocus();
        QTRY_VERIFY(dialog.operationButton()->hasFocus());
        const int before = s->bodiesOf(190).size();
        QTest::keyClick(dialog.operationButton(), Qt::Key_Return);
        QCOMPARE(dialog.dealState(), int(DS_WAIT_PRICE));
        QTRY_COMPARE(s->bodiesOf(190).size(), before + 1);
        QVERIFY(!dialog.operationButton()->isVisible());
        CNestedModalRunner runner;
        emit session()->DealerServerIsConnect();
        QTRY_COMPARE(runner.shown, QStringList{QStringLiteral("CMyFormMessage")});
        QCOMPARE(dialog.dealState(), int(DS_IDLE));
        focusIsBackIn(dialog.operationButton());
        QCOMPARE(runner.timedOut, 0);
    }

    // A range the box did not take whole, refused by a click on the price
    // button as the trader's mouse gives it (the pointer left on it): once
    // the notice is closed, the caret is at the end of the range's figure
    // and the keys typed at once land there; a blank never presses the
    // button.
    void caretBackAfterAClickedRefusal_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("keys");
        QTest::newRow("C, \"5\"") << QLocale::c() << "5";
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
        client = std::make_unique<ExInstantClient>(owner.get(), session());
        logIn(7, 0.1);
        QuarneCloseInst dialog(session(), nullptr, client.get(), nullptr);
        dialog.ShowDialog();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        quote(1.3460f);
        QWidget* field = dialog.rangeSpin();
        QLineEdit* edit = lineEditOf(field);
        enterMoney(field, QStringLiteral("7.5"), false);
        edit->setCursorPosition(0);
        CNestedModalRunner runner;
        QSignalSpy pressed(dialog.operationButton(), &QAbstractButton::clicked);
        clickHeldAsTrader(dialog.operationButton());
        QTRY_VERIFY(!runner.shown.isEmpty());
        QTRY_VERIFY(dealing::runningModals().isEmpty());
        QVERIFY(s->bodiesOf(190).isEmpty());
        // The window below holds its focus in the field, and gives it there
        // when the window system makes it active again.
        QVERIFY(focusHeldIn(field));
        QVERIFY(activeAgain(&dialog));
        QVERIFY2(field->hasFocus(), qPrintable(focusNow()));
        QVERIFY(!edit->hasSelectedText());
        QCOMPARE(edit->cursorPosition(), figureEndOf(field));
        const QString shown = edit->text();
        const int notices = runner.shown.size();
        const int clicks = pressed.count();
        CKeysReaching reaching(field);
        typeAtOnce(&dialog, keys);
        QCOMPARE(reaching.presses(), keys.size());
        QCOMPARE(pressed.count(), clicks);
        if (!keys.contains(QLatin1Char(' ')))
            QCOMPARE(edit->text(), withTypedAtTheEnd(field, shown, keys));
        QCoreApplication::processEvents();
        QVERIFY(s->bodiesOf(190).isEmpty());
        QCOMPARE(runner.shown.size(), notices);
        QCOMPARE(runner.timedOut, 0);
    }

    // ---- the range controls follow the account

    void dealTypeWhileOpen()
    {
        client = std::make_unique<ExInstantClient>(owner.get(), session());
        logIn(5, 0.1);
        QuarneCloseInst dialog(session(), nullptr, client.get(), nullptr);
        dialog.ShowDialog();
        market_ranges::CMarketRanges ranges;
        ranges.dealType = 1;
        ranges.marketRange = -1;
        ranges.minimumRange = 2;
        ranges.maximumRange = 40;
        dialog.ChangeDealType(ranges);
        QVERIFY(dialog.anyPriceRadio()->isChecked());
        QVERIFY(!dialog.rangeSpin()->isVisible());
        QCOMPARE(dialog.rangeSpin()->minimum(), 2);
        QCOMPARE(dialog.rangeSpin()->maximum(), 40);
        ranges.marketRange = 12;
        dialog.ChangeDealType(ranges);
        QVERIFY(dialog.rangeRadio()->isChecked());
        QVERIFY(dialog.rangeSpin()->isVisible());
        QCOMPARE(dialog.rangeSpin()->value(), 12);
    }

    // ---- what the trader sees

    void looks()
    {
        client = std::make_unique<ExInstantClient>(owner.get(), session());
        logIn(5, 0.1);
        QuarneCloseInst dialog(session(), nullptr, client.get(), nullptr);
        dialog.ShowDialog();
        quote(1.3460f);
        QCOMPARE(dialog.size(), QSize(390, 270));
        QCOMPARE(dialog.minimumSize(), QSize(390, 270));
        QCOMPARE(dialog.maximumSize(), QSize(390, 270));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Closing position"));
        const QImage idle = dialog.grab().toImage();
        keep(idle, QStringLiteral("closeinst-idle.png"));
        const QRgb white = QColor(Qt::white).rgb();
        QVERIFY(drawnIn(idle, dialog.operationButton()->geometry(), white) > 500);
        QVERIFY(drawnIn(idle, dialog.rangeBox()->geometry(), white) > 50);
        QTest::mouseClick(dialog.operationButton(), Qt::LeftButton);
        QTRY_COMPARE(s->bodiesOf(190).size(), 1);
        const QImage waiting = dialog.grab().toImage();
        keep(waiting, QStringLiteral("closeinst-waiting.png"));
        QVERIFY(drawnIn(waiting, dialog.sentPriceLabel()->geometry(), white) > 20);
    }
};

QTEST_MAIN(TestCloseInst)
#include "tst_closeinst.moc"
