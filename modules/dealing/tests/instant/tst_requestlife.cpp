// A request lives as long as its login, and the dealer's lists settle it;
// an execution answers only the request whose id, pair and side it names.
// Against a dealer that restarts with a deal out, closes the market with a
// deal out, repeats an execution, and tells this window of another
// terminal's deals under the ids this window uses too. Every page and notice
// runs in its own nested event loop, as on screen.
#include "modkit/testing/loopbackpeer.h"
#include "modules/dealing/deal/baseclosedeal.h"
#include "modules/dealing/deal/basedeal.h"
#include "modules/dealing/deal/confirmclosepage.h"
#include "modules/dealing/deal/confirmdealpage.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/deal/qspinbox.h"
#include "modules/dealing/deal/tevoframe.h"
#include "modules/dealing/deal/wizarddlg.h"
#include "modules/dealing/dealingtimings.h"
#include "modules/dealing/soundplayer.h"
#include "modules/dealing/tests/common/nestedmodal.h"
#include "modules/dealing/tests/dealingwidget/widgetsession.h"
#include "modules/dealing/wizard/labelaction.h"
#include "modules/dealing/wizard/wizardstepfive.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <functional>

using namespace dealingtest;

namespace {
constexpr int Chf = 0;
constexpr int Eur = 1;

enum Dialog { InstantDeal, InstantClose };

struct Seen
{
    QString kind;
    QString text;
};

// The dialog under test, reached the way the trader reaches it.
struct Opened
{
    QWidget* window = nullptr;
    std::function<void()> press;
    std::function<void()> cancel;
    std::function<int()> state;
};

const char* const AskText = "Send this deal as well?";

wire::Position held(int instrument, qint64 amount)
{
    wire::Position p;
    p.instrumentId = uint8_t(instrument);
    p.amount = amount;
    p.openRate = 13456;
    p.digits = 4;
    p.openTime = 1;
    return p;
}
} // namespace

class TestRequestLife : public QObject
{
    Q_OBJECT
    SocketTestEnvironment env;

    static bool waitFor(const std::function<bool()>& condition, int ms = 5000)
    {
        return QTest::qWaitFor(condition, ms);
    }

    // Every frame the session sent before this point has reached the dealer.
    static bool settled(CWidgetSession& s)
    {
        const int before = s.dealer->Frames().size();
        s.session()->QuarneRequestNlf(99, 0, 0, 0);
        return waitFor([&] {
            const QList<Frame>& all = s.dealer->Frames();
            for (int i = before; i < all.size(); ++i)
                if (all[i].type == 146 && !all[i].body.isEmpty() && uchar(all[i].body[0]) == 99)
                    return true;
            return false;
        });
    }

    static void quote(CWidgetSession& s, int id, float close)
    {
        CInstrument* instrument = s.session()->Instruments()->getInstrumentForId(id);
        QVERIFY(instrument);
        fxtrCandle candle{};
        candle.open = candle.high = candle.low = candle.close = close;
        candle.time = 1262304000;
        instrument->lastValue().SetQuote(candle);
        s.widget->ChangeQuote(instrument);
    }

    static int acknowledgements(CWidgetSession& s, int requestId)
    {
        int n = 0;
        for (const QByteArray& body : s.bodiesOf(193))
            n += body.size() >= 4 && qFromLittleEndian<qint32>(body.constData()) == requestId;
        return n;
    }

    static void noteWhatIsShown(CNestedModalRunner& runner, QList<Seen>& seen)
    {
        runner.onShow = [&seen](QDialog& dialog) {
            Seen s{QString::fromLatin1(dialog.metaObject()->className()), QString()};
            if (auto* form = qobject_cast<CMyFormMessage*>(&dialog))
                s.text = form->text();
            else if (auto* box = qobject_cast<QMessageBox*>(&dialog))
                s.text = box->text() + QLatin1Char(' ') + box->informativeText();
            else if (auto* page = qobject_cast<CMyConfirmDealPage*>(&dialog))
                s.text = page->dealLabel()->text();
            else if (auto* page = qobject_cast<CMyConfirmClosePage*>(&dialog))
                s.text = page->closedLabel()->text();
            seen << s;
        };
    }

    static int count(const QList<Seen>& seen, const QString& kind, const QString& part = QString())
    {
        int n = 0;
        for (const Seen& s : seen)
            n += s.kind == kind && s.text.contains(part);
        return n;
    }

    static int pages(const QList<Seen>& seen)
    {
        return count(seen, QStringLiteral("CMyConfirmDealPage")) + count(seen, QStringLiteral("CMyConfirmClosePage"));
    }

    static QString seenTexts(const QList<Seen>& seen)
    {
        QStringList out;
        for (const Seen& s : seen)
            out << s.kind + QStringLiteral(": ") + s.text;
        return out.join(QStringLiteral(" | "));
    }

    static Opened open(CWidgetSession& s, Dialog dialog, int instrument = Eur)
    {
        Opened o;
        if (dialog == InstantClose) {
            CPositionNlf position;
            for (const CPositionNlf& p : s.session()->getDataPos().live())
                if (p.instrumentId == instrument)
                    position = p;
            if (position.instrumentId != instrument || position.amount == 0 || !s.widget->ShowCloseDialog(&position))
                return o;
            BaseCloseDeal* c = s.widget->closeDialog();
            o.window = c;
            o.press = [c] { c->StartOperation(); };
            o.cancel = [c] { c->cancelButton()->click(); };
            o.state = [c] { return c->dealState(); };
        } else {
            CInstrument* pair = s.session()->Instruments()->getInstrumentForId(instrument);
            if (!s.widget->ShowPositionDialog(nullptr, pair, false))
                return o;
            // A pair the account holds nothing in is dealt through the order
            // wizard, whose last page deals on Next.
            CMyWizardDlg* w = s.widget->wizardDialog();
            if (w && w->isVisible()) {
                while (w->currentPage() < CMyWizardDlg::LastPage)
                    QTest::mouseClick(w->GetNext(), Qt::LeftButton);
                o.window = w;
                o.press = [w] { QTest::mouseClick(w->GetNext(), Qt::LeftButton); };
                o.cancel = [w] { QTest::mouseClick(w->GetBack(), Qt::LeftButton); };
                o.state = [w] { return w->stepFive()->dealState(); };
                return o;
            }
            BaseDeal* d = s.widget->dealDialog();
            d->amountBox()->setData(100000);
            o.window = d;
            o.press = [d] { d->StartOperation(); };
            o.cancel = [d] { QTest::mouseClick(d->cancelButton(), Qt::LeftButton); };
            o.state = [d] { return d->dealState(); };
        }
        return o;
    }

    // Logged in with instant execution and the positions given (amounts as
    // the lists carry them), EUR/USD and USD/CHF quoted, and a deposit that
    // takes any deal of the tests. The dealer answers a request for its
    // lists with the book the test keeps.
    static bool start(CWidgetSession& s, std::vector<wire::Position>& book)
    {
        if (!s.logIn(1))
            return false;
        s.dealer->SetReaction([&book](CFakeDealer& dealer, const Frame& frame) {
            if (frame.role == RoleData && frame.type == 33)
                dealer.SendPositions(book, 209, RoleData);
        });
        s.dealer->SendPositions(book, 209, RoleData);
        if (!waitFor([&] { return s.session()->getDataPos().live().size() == book.size(); }))
            return false;
        s.session()->userInfo().balance = 1000000.0;
        quote(s, Eur, 1.3456f);
        quote(s, Chf, 1.2000f);
        return true;
    }

    // Sets the pair's amount in the book (none when 0).
    static void book(std::vector<wire::Position>& book, int instrument, qint64 amount)
    {
        book.erase(std::remove_if(book.begin(), book.end(),
                                  [instrument](const wire::Position& p) { return p.instrumentId == instrument; }),
                   book.end());
        if (amount != 0)
            book.push_back(held(instrument, amount));
    }

    static qint64 bookOn(const std::vector<wire::Position>& book, int instrument)
    {
        for (const wire::Position& p : book)
            if (p.instrumentId == instrument)
                return p.amount;
        return 0;
    }

    // A deal pressed on the pair goes out at once, without a question, and
    // is executed and confirmed; the book follows it.
    static void dealsWithoutAQuestion(CWidgetSession& s, CNestedModalRunner& runner, QList<Seen>& seen,
                                      std::vector<wire::Position>& kept, Dialog dialog)
    {
        runner.setScript({});
        const int asksBefore = s.dealer->InstantAsks().size();
        const int pagesBefore = pages(seen);
        Opened o = open(s, dialog);
        QVERIFY2(o.window && o.window->isVisible(), dialog == InstantClose ? "close dialog" : "deal dialog");
        o.press();
        QVERIFY(settled(s));
        QCOMPARE(count(seen, QStringLiteral("QMessageBox"), QString::fromLatin1(AskText)), 0);
        QCOMPARE(s.dealer->InstantAsks().size(), asksBefore + 1);
        const InstantAsk ask = s.dealer->InstantAsks().last();
        book(kept, Eur, bookOn(kept, Eur) + ask.amount);
        QVERIFY(s.dealer->ExecuteLate(ask.requestId));
        QTRY_COMPARE_WITH_TIMEOUT(pages(seen), pagesBefore + 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!o.window->isVisible() || o.state() == 0, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(qint64(s.session()->getDataPos().live().empty()
                                             ? 0
                                             : s.session()->getDataPos().live().front().amount),
                                  bookOn(kept, Eur), 5000);
        if (o.window->isVisible())
            o.window->hide();
    }

private slots:
    void initTestCase()
    {
        env.setUp();
        dealing::setSoundPlayer([](int, const QString&) {});
        qRegisterMetaType<CChangePosNlf>();
    }
    void cleanup() { dealingTimings() = DealingTimings(); }

    // The dealer restarts with a deal out: both connections drop, the deal
    // is neither executed nor refused. Once the lists of the dealer's new
    // login have been read, the trader is told whether it was booked, and
    // the next deal and close on the pair go out without a question.
    void listsSettleTheUnknownRequest_data()
    {
        QTest::addColumn<int>("dialog");
        QTest::addColumn<bool>("booked");
        QTest::newRow("deal dialog, the dealer booked the deal") << int(InstantDeal) << true;
        QTest::newRow("deal dialog, the dealer did not book the deal") << int(InstantDeal) << false;
        QTest::newRow("close dialog, the dealer booked the close") << int(InstantClose) << true;
        QTest::newRow("close dialog, the dealer did not book the close") << int(InstantClose) << false;
    }
    void listsSettleTheUnknownRequest()
    {
        QFETCH(int, dialog);
        QFETCH(bool, booked);
        CWidgetSession s;
        std::vector<wire::Position> kept = {held(Eur, 200000)};
        QVERIFY(start(s, kept));
        CNestedModalRunner runner;
        QList<Seen> seen;
        noteWhatIsShown(runner, seen);
        Opened o = open(s, Dialog(dialog));
        QVERIFY(o.window && o.window->isVisible());
        o.press();
        QVERIFY(waitFor([&] { return s.dealer->InstantAsks().size() == 1; }));
        const InstantAsk ask = s.dealer->InstantAsks().first();

        s.dealer->DropBoth();
        if (booked)
            book(kept, Eur, 200000 + ask.amount);
        QVERIFY(s.dealer->AnswerLoginsAgain(kept, 1));
        const QString told = booked ? QStringLiteral("was booked") : QStringLiteral("was not booked");
        QTRY_VERIFY2_WITH_TIMEOUT(count(seen, QStringLiteral("CMyFormMessage"), told) == 1,
                                  qPrintable(seenTexts(seen)), 10000);
        const QString line = dialog == InstantClose ? QStringLiteral("SELL 200,000 EUR vs. USD")
                                                    : QStringLiteral("EUR vs. USD");
        QVERIFY2(count(seen, QStringLiteral("CMyFormMessage"), line) == 1, qPrintable(seenTexts(seen)));
        QCOMPARE(count(seen, QStringLiteral("CMyFormMessage"), QStringLiteral("do not show")), 0);
        if (o.window->isVisible())
            o.window->hide();

        // The next deal and the next close on the pair ask nothing.
        dealsWithoutAQuestion(s, runner, seen, kept, InstantDeal);
        dealsWithoutAQuestion(s, runner, seen, kept, InstantClose);
        QCOMPARE(runner.timedOut, 0);
    }

    // Another deal moved the pair while its request was out: the lists
    // cannot say what became of it, and the trader is sent to the report.
    void listsThatCannotTellSendToTheReport()
    {
        CWidgetSession s;
        std::vector<wire::Position> kept = {held(Eur, 200000)};
        QVERIFY(start(s, kept));
        CNestedModalRunner runner;
        QList<Seen> seen;
        noteWhatIsShown(runner, seen);
        Opened o = open(s, InstantDeal);
        o.press();
        QVERIFY(waitFor([&] { return s.dealer->InstantAsks().size() == 1; }));
        s.dealer->DropBoth();
        book(kept, Eur, 200000 + 70000);
        QVERIFY(s.dealer->AnswerLoginsAgain(kept, 1));
        QTRY_VERIFY2_WITH_TIMEOUT(count(seen, QStringLiteral("CMyFormMessage"), QStringLiteral("do not show")) == 1,
                                  qPrintable(seenTexts(seen)), 10000);
        QVERIFY(count(seen, QStringLiteral("CMyFormMessage"), QStringLiteral("do not show whether your earlier deal "
                                                                             "BUY 100,000 EUR vs. USD was booked. "
                                                                             "Check the result of this transaction "
                                                                             "in the trading report.")) == 1);
        QCOMPARE(count(seen, QStringLiteral("CMyFormMessage"), QStringLiteral("lists show that")), 0);
        if (o.window->isVisible())
            o.window->hide();
        dealsWithoutAQuestion(s, runner, seen, kept, InstantDeal);
    }

    // "Close session" forgets the requests of the login: the next login
    // counts its ids from 1 again, and the late execution of its request is
    // shown as that request's, with its own pair and figures.
    void closeSessionForgetsTheLoginsRequests()
    {
        dealingTimings().cancelWaitMs = 300;
        CWidgetSession s;
        std::vector<wire::Position> kept = {held(Eur, 200000), held(Chf, 100000)};
        QVERIFY(start(s, kept));
        CNestedModalRunner runner;
        QList<Seen> seen;
        noteWhatIsShown(runner, seen);

        // Request 1 of the first login, a close of EUR/USD, left unanswered.
        Opened o = open(s, InstantClose);
        QVERIFY(o.window);
        o.press();
        QVERIFY(waitFor([&] { return s.dealer->InstantAsks().size() == 1; }));
        const int first = s.dealer->InstantAsks().first().requestId;
        o.cancel();
        QTRY_VERIFY_WITH_TIMEOUT(count(seen, QStringLiteral("CMyFormMessage"), QStringLiteral("neither")) == 1, 5000);
        QTRY_VERIFY(!o.window->isVisible() || o.state() == 0);
        if (o.window->isVisible())
            o.window->hide();

        // "Close session", then the same account logs in again.
        s.session()->StopIdsSession(tctServer);
        QVERIFY(waitFor([&] { return !s.dealer->IsConnected(RoleData) && !s.dealer->IsConnected(RoleDealer); }));
        QCOMPARE(s.session()->authorization("demo", "secret", tioDealing), 0);
        QVERIFY(s.dealer->AnswerLoginsAgain(kept, 1));
        QVERIFY(waitFor([&] { return s.session()->GetStateIds() == CIdsObject::StateWorking; }));
        s.session()->userInfo().balance = 1000000.0;
        quote(s, Eur, 1.3456f);
        quote(s, Chf, 1.2000f);

        // Request 1 of the new login, a deal on USD/CHF, left unanswered.
        Opened d = open(s, InstantDeal, Chf);
        QVERIFY(d.window && d.window->isVisible());
        d.press();
        QVERIFY(waitFor([&] { return s.dealer->InstantAsks().size() == 2; }));
        const InstantAsk second = s.dealer->InstantAsks().last();
        QCOMPARE(second.requestId, first);
        QCOMPARE(second.instrument, Chf);
        d.cancel();
        QTRY_VERIFY_WITH_TIMEOUT(count(seen, QStringLiteral("CMyFormMessage"), QStringLiteral("neither")) == 2, 5000);

        // Its late execution: the new request's page, never the old one's.
        QVERIFY(s.dealer->ExecuteLate(second.requestId));
        QTRY_VERIFY_WITH_TIMEOUT(pages(seen) == 1, 5000);
        QVERIFY2(count(seen, QStringLiteral("CMyConfirmDealPage"), QStringLiteral("USD vs. CHF")) == 1,
                 qPrintable(seenTexts(seen)));
        QCOMPARE(count(seen, QStringLiteral("CMyConfirmClosePage")), 0);
        QCOMPARE(count(seen, QStringLiteral("CMyFormMessage"), QStringLiteral("booked")), 0);
        QCOMPARE(runner.timedOut, 0);
    }

    // The market closes (106) while a deal is out: its fate stays unknown,
    // the trader is told; the next deal on the pair asks first (the default
    // sends nothing), and the deal's late execution is its confirmation.
    void marketClosedWithADealOut()
    {
        CWidgetSession s;
        std::vector<wire::Position> kept = {held(Eur, 200000)};
        QVERIFY(start(s, kept));
        CNestedModalRunner runner;
        QList<Seen> seen;
        noteWhatIsShown(runner, seen);
        Opened o = open(s, InstantDeal);
        o.press();
        QVERIFY(waitFor([&] { return s.dealer->InstantAsks().size() == 1; }));
        const int first = s.dealer->InstantAsks().first().requestId;

        s.dealer->PushNotWorkingTime();
        QTRY_VERIFY2_WITH_TIMEOUT(count(seen, QStringLiteral("CMyFormMessage"), QStringLiteral("market closed")) == 1,
                                  qPrintable(seenTexts(seen)), 5000);
        QVERIFY(count(seen, QStringLiteral("CMyFormMessage"), QStringLiteral("trading report")) == 1);
        QTRY_COMPARE(o.state(), 0);

        // The next press on the pair asks; its default sends nothing.
        o.press();
        QCOMPARE(count(seen, QStringLiteral("QMessageBox"), QString::fromLatin1(AskText)), 1);
        QVERIFY(settled(s));
        QCOMPARE(s.dealer->InstantAsks().size(), 1);

        QVERIFY(s.dealer->ExecuteLate(first));
        QTRY_VERIFY_WITH_TIMEOUT(pages(seen) == 1, 5000);
        QVERIFY(count(seen, QStringLiteral("CMyConfirmDealPage"), QStringLiteral("EUR vs. USD")) == 1);
        QTRY_VERIFY(acknowledgements(s, first) == 1);
        QCOMPARE(runner.timedOut, 0);
    }

    // Executions that are not the dialog's own: one under the window's own
    // request id for another pair (another terminal on the account counts
    // its ids the same way), one the dealer sends again, and, during a
    // request-quote deal, one naming a positive request id. None is shown
    // as the dialog's, the other terminal's deal is told as booked on the
    // account, and the dialog's own execution is still shown.
    void executionsThatAreNotTheDialogsOwn_data()
    {
        QTest::addColumn<QString>("road");
        QTest::newRow("the window's id, another pair") << QStringLiteral("other pair");
        QTest::newRow("the window's id, the same pair, the other side") << QStringLiteral("other side");
        QTest::newRow("repeated while its page stands") << QStringLiteral("repeat on page");
        QTest::newRow("the window's id, the same pair and side, while its page stands")
            << QStringLiteral("same id on page");
        QTest::newRow("repeated later beside a deal dialog") << QStringLiteral("repeat later");
        QTest::newRow("positive id during a request-quote deal") << QStringLiteral("quote");
    }
    void executionsThatAreNotTheDialogsOwn()
    {
        QFETCH(QString, road);
        const bool quoteDeal = road == QLatin1String("quote");
        CWidgetSession s;
        std::vector<wire::Position> kept = {held(Eur, 200000)};
        if (quoteDeal) {
            QVERIFY(s.logIn(0));
            s.dealer->SendPositions(kept, 209, RoleData);
            QVERIFY(waitFor([&] { return !s.session()->getDataPos().live().empty(); }));
            s.session()->userInfo().balance = 1000000.0;
            quote(s, Eur, 1.3456f);
            quote(s, Chf, 1.2000f);
        } else {
            QVERIFY(start(s, kept));
        }
        CNestedModalRunner runner;
        QList<Seen> seen;
        noteWhatIsShown(runner, seen);
        Opened o = open(s, InstantDeal);
        QVERIFY(o.window && o.window->isVisible());

        if (quoteDeal) {
            o.press();
            QVERIFY(waitFor([&] { return s.bodiesOf(146).size() == 1; }));
            s.dealer->Send(RoleDealer, 151, PriceOffer(Eur, 13456, 60));
            QVERIFY(waitFor([&] { return o.state() == DS_PRICE_OFFERED; }));
            o.press();
            QVERIFY(waitFor([&] { return s.bodiesOf(174).size() + s.bodiesOf(175).size() == 1; }));
            const int packet = s.bodiesOf(174).isEmpty() ? 175 : 174;
            // Another terminal's instant deal of the pair, under its own id.
            s.dealer->ExecuteUnderId(7781, Eur, 3000, 13450);
            QTRY_VERIFY_WITH_TIMEOUT(count(seen, QStringLiteral("CMyFormMessage"), QStringLiteral("booked")) == 1,
                                     5000);
            QCOMPARE(pages(seen), 0);
            QVERIFY(o.window->isVisible());
            QCOMPARE(o.state(), int(DS_PROCESSING));
            // The dialog's own execution.
            s.dealer->Send(RoleDealer, 178, ChangeBody(178, Eur, 100000, 13456, packet));
            QTRY_VERIFY_WITH_TIMEOUT(pages(seen) == 1, 5000);
            QVERIFY2(count(seen, QStringLiteral("CMyConfirmDealPage"), QStringLiteral("3,000")) == 0,
                     qPrintable(seenTexts(seen)));
            QCOMPARE(runner.timedOut, 0);
            return;
        }

        o.press();
        QVERIFY(waitFor([&] { return s.dealer->InstantAsks().size() == 1; }));
        const InstantAsk own = s.dealer->InstantAsks().first();
        if (road == QLatin1String("other pair") || road == QLatin1String("other side")) {
            if (road == QLatin1String("other pair"))
                s.dealer->ExecuteUnderId(own.requestId, Chf, -3000, 12003);
            else
                s.dealer->ExecuteUnderId(own.requestId, Eur, -own.amount, 13450);
            QTRY_VERIFY2_WITH_TIMEOUT(count(seen, QStringLiteral("CMyFormMessage"), QStringLiteral("booked")) == 1,
                                      qPrintable(seenTexts(seen)), 5000);
            QCOMPARE(pages(seen), 0);
            QVERIFY(o.window->isVisible());
            QVERIFY(o.state() != 0);
            QVERIFY(s.dealer->ExecuteLate(own.requestId));
            QTRY_VERIFY_WITH_TIMEOUT(pages(seen) == 1, 5000);
            QVERIFY2(count(seen, QStringLiteral("CMyConfirmDealPage"), QStringLiteral("EUR vs. USD")) == 1,
                     qPrintable(seenTexts(seen)));
            QCOMPARE(count(seen, QStringLiteral("CMyFormMessage"), QStringLiteral("booked")), 1);
        } else if (road == QLatin1String("repeat on page") || road == QLatin1String("same id on page")) {
            // While its page stands, the dealer sends the execution again,
            // or tells of another terminal's deal of the pair under the same id.
            const bool repeat = road == QLatin1String("repeat on page");
            runner.setScript({QStringLiteral("CMyConfirmDealPage"),
                              [&s, &own, repeat] {
                                  if (repeat)
                                      QVERIFY(s.dealer->RepeatLastExecution());
                                  else
                                      s.dealer->ExecuteUnderId(own.requestId, Eur, own.amount / 4, 13450);
                              },
                              [&s, &own] { return acknowledgements(s, own.requestId) == 2; }});
            QVERIFY(s.dealer->ExecuteLate(own.requestId));
            QTRY_VERIFY_WITH_TIMEOUT(acknowledgements(s, own.requestId) == 2, 5000);
            QTRY_VERIFY_WITH_TIMEOUT(!o.window->isVisible() || o.state() == 0, 5000);
            QVERIFY(settled(s));
            QVERIFY2(pages(seen) == 1, qPrintable(seenTexts(seen)));
            if (repeat)
                QCOMPARE(count(seen, QStringLiteral("CMyFormMessage"), QStringLiteral("booked")), 0);
        } else {
            QVERIFY(s.dealer->ExecuteLate(own.requestId));
            QTRY_VERIFY_WITH_TIMEOUT(pages(seen) == 1, 5000);
            QTRY_VERIFY_WITH_TIMEOUT(!o.window->isVisible() || o.state() == 0, 5000);
            if (o.window->isVisible())
                o.window->hide();
            // Later, with a deal dialog open, the dealer sends it again.
            Opened again = open(s, InstantDeal);
            QVERIFY(again.window && again.window->isVisible());
            QVERIFY(s.dealer->RepeatLastExecution());
            QTRY_VERIFY_WITH_TIMEOUT(acknowledgements(s, own.requestId) == 2, 5000);
            QVERIFY(settled(s));
            QCoreApplication::processEvents();
            QVERIFY2(pages(seen) == 1, qPrintable(seenTexts(seen)));
            QCOMPARE(count(seen, QStringLiteral("CMyFormMessage"), QStringLiteral("booked")), 0);
        }
        QCOMPARE(runner.timedOut, 0);
    }
};

QTEST_MAIN(TestRequestLife)
#include "tst_requestlife.moc"
