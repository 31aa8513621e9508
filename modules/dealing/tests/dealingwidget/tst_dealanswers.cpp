// Which request an execution answers, against a dealer that is not the
// practice dealer: it answers late or never, lets a requote lapse without a
// word, and books deals that this window did not ask for. A cancelled
// instant deal the dealer leaves unanswered is told as what it is, its late
// execution is shown as that deal's confirmation, and a second deal on its
// pair goes out only when the trader, told, chooses it; the request-quote
// dialogs take only their own deal's execution, and any other is told as a
// deal booked on the account; a lapsed requote cancelled by the trader ends
// the deal dialog's wait. Every page and notice runs in its own nested event
// loop, as on screen.
#include "modkit/testing/loopbackpeer.h"
#include "modules/dealing/connection/connectsession.h"
#include "modules/dealing/deal/baseclosedeal.h"
#include "modules/dealing/deal/basedeal.h"
#include "modules/dealing/deal/confirmclosepage.h"
#include "modules/dealing/deal/confirmdealpage.h"
#include "modules/dealing/deal/dealrequests.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/deal/instantclient.h"
#include "modules/dealing/deal/qspinbox.h"
#include "modules/dealing/deal/requotedialog.h"
#include "modules/dealing/deal/tevoframe.h"
#include "modules/dealing/deal/wizarddlg.h"
#include "modules/dealing/dealingtimings.h"
#include "modules/dealing/soundplayer.h"
#include "modules/dealing/tests/common/nestedmodal.h"
#include "modules/dealing/tests/dealingwidget/widgetsession.h"
#include "modules/dealing/window/mypositionform.h"
#include "modules/dealing/window/oneposition.h"
#include "modules/dealing/window/positiontree.h"
#include "modules/dealing/wizard/labelaction.h"
#include "modules/dealing/wizard/wizardstepfive.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QMap>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBrowser>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <functional>

using namespace dealingtest;

namespace {
constexpr int Chf = 0;
constexpr int Eur = 1;

enum Dialog { InstantDeal, InstantClose, InstantWizard, QuoteDeal, QuoteClose, QuoteWizard };
enum Stage { Idle, Offer, Sent };

// A page or notice as the trader saw it.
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
    std::function<QString()> buttonText;
    std::function<bool()> cancelEnabled;
};

QString fateUnknownText()
{
    return QStringLiteral("The dealer has answered neither your deal nor its cancel.");
}
} // namespace

class TestDealAnswers : public QObject
{
    Q_OBJECT
    SocketTestEnvironment env;

    static bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 5000); }

    // Every frame the session sent before this point has reached the dealer
    // on the connection it went out on.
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

    static QList<QPair<int, qint64>> tableRows(CWidgetSession& s)
    {
        QList<QPair<int, qint64>> out;
        QTreeWidget* tree = s.widget->positionForm()->tree();
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (auto* row = dynamic_cast<COnePosition*>(tree->topLevelItem(i)))
                out << qMakePair(int(row->position().instrumentId), qint64(row->position().amount));
        std::sort(out.begin(), out.end());
        return out;
    }

    static bool acknowledged(CWidgetSession& s, int requestId)
    {
        for (const QByteArray& body : s.bodiesOf(193))
            if (body.size() >= 4 && qFromLittleEndian<qint32>(body.constData()) == requestId)
                return true;
        return false;
    }

    // Notes what each page and notice says as it opens.
    static void noteWhatIsShown(CNestedModalRunner& runner, QList<Seen>& seen)
    {
        runner.onShow = [&seen](QDialog& dialog) {
            Seen s{QString::fromLatin1(dialog.metaObject()->className()), QString()};
            if (auto* form = qobject_cast<CMyFormMessage*>(&dialog))
                s.text = form->text();
            else if (auto* box = qobject_cast<QMessageBox*>(&dialog))
                s.text = box->text();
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

    static bool anyText(const QList<Seen>& seen, const QString& part)
    {
        return std::any_of(seen.begin(), seen.end(), [&](const Seen& s) { return s.text.contains(part); });
    }

    static Opened open(CWidgetSession& s, Dialog dialog)
    {
        Opened o;
        CInstrument* eur = s.session()->Instruments()->getInstrumentForId(Eur);
        if (dialog == InstantWizard || dialog == QuoteWizard) {
            if (!s.widget->ShowWizardDialog(eur))
                return o;
            CMyWizardDlg* w = s.widget->wizardDialog();
            while (w->currentPage() < CMyWizardDlg::LastPage)
                QTest::mouseClick(w->GetNext(), Qt::LeftButton);
            o.window = w;
            // The instant page deals on Next; the request-quote page's price
            // button asks for the price, then takes the offer.
            if (dialog == InstantWizard)
                o.press = [w] { QTest::mouseClick(w->GetNext(), Qt::LeftButton); };
            else
                o.press = [w] { w->stepFive()->StartOperation(); };
            o.cancel = [w] { QTest::mouseClick(w->GetBack(), Qt::LeftButton); };
            o.state = [w] { return w->stepFive()->dealState(); };
            o.buttonText = [w] { return w->stepFive()->actionButton()->text(); };
            o.cancelEnabled = [w] { return w->GetBack()->isEnabled(); };
        } else if (dialog == InstantClose || dialog == QuoteClose) {
            CPositionNlf position;
            for (const CPositionNlf& p : s.session()->getDataPos().live())
                if (p.instrumentId == Eur)
                    position = p;
            if (position.instrumentId != Eur || !s.widget->ShowCloseDialog(&position))
                return o;
            BaseCloseDeal* c = s.widget->closeDialog();
            o.window = c;
            o.press = [c] { c->StartOperation(); };
            o.cancel = [c] { c->cancelButton()->click(); };
            o.state = [c] { return c->dealState(); };
            o.buttonText = [c] { return c->operationButton()->text(); };
            o.cancelEnabled = [c] { return c->cancelButton()->isEnabled(); };
        } else {
            if (!s.widget->ShowPositionDialog(nullptr, eur, false))
                return o;
            BaseDeal* d = s.widget->dealDialog();
            d->amountBox()->setData(100000);
            o.window = d;
            o.press = [d] { d->StartOperation(); };
            o.cancel = [d] { QTest::mouseClick(d->cancelButton(), Qt::LeftButton); };
            o.state = [d] { return d->dealState(); };
            o.buttonText = [d] { return d->mainButton()->text(); };
            o.cancelEnabled = [d] { return d->cancelButton()->isEnabled(); };
        }
        return o;
    }

    // Logged in with the deal type and the positions given, EUR/USD and
    // USD/CHF quoted, and a deposit that takes any deal of the tests.
    static bool start(CWidgetSession& s, int dealType, const QList<QPair<int, double>>& positions)
    {
        if (!s.logIn(dealType))
            return false;
        s.dealer->Send(RoleData, 209, Positions209(positions));
        if (!waitFor([&] { return int(s.session()->getDataPos().live().size()) == positions.size(); }))
            return false;
        s.session()->userInfo().balance = 1000000.0;
        return true;
    }

private slots:
    void initTestCase()
    {
        env.setUp();
        dealing::setSoundPlayer([](int, const QString&) {});
        qRegisterMetaType<CChangePosNlf>();
    }
    void cleanup() { dealingTimings() = DealingTimings(); }

    // The trader cancels an instant deal and the dealer answers neither the
    // deal nor the cancel within the wait: the trader is told exactly that,
    // the session is not restarted and no connection loss is claimed. A
    // second press on the pair asks first and sends only on the trader's
    // explicit choice; the dealer's late execution of the first request is
    // shown as that deal's confirmation and acknowledged with its id.
    void cancelledDealAnsweredLate_data()
    {
        QTest::addColumn<int>("dialog");
        QTest::addColumn<bool>("sendAnyway");
        QTest::newRow("deal dialog, second deal not sent") << int(InstantDeal) << false;
        QTest::newRow("deal dialog, second deal sent on the trader's choice") << int(InstantDeal) << true;
        QTest::newRow("close dialog, second close not sent") << int(InstantClose) << false;
        QTest::newRow("wizard's last page, second deal not sent") << int(InstantWizard) << false;
        QTest::newRow("wizard's last page, second deal sent on the trader's choice") << int(InstantWizard) << true;
    }
    void cancelledDealAnsweredLate()
    {
        QFETCH(int, dialog);
        QFETCH(bool, sendAnyway);
        dealingTimings().cancelWaitMs = 300;
        CWidgetSession s;
        // The wizard offers no pair the account holds a position in.
        QVERIFY(start(s, 1, dialog == InstantWizard ? QList<QPair<int, double>>{{Chf, 0.2}}
                                                    : QList<QPair<int, double>>{{Eur, 0.2}}));
        quote(s, Eur, 1.3456f);
        CNestedModalRunner runner;
        QList<Seen> seen;
        noteWhatIsShown(runner, seen);
        Opened o = open(s, Dialog(dialog));
        QVERIFY(o.window && o.window->isVisible());
        // The notice as it stands on screen: its whole text in view, down to
        // the report it sends the trader to.
        bool noticeInView = false;
        runner.setScript({QStringLiteral("CMyFormMessage"), [&noticeInView] {
                              auto* form = qobject_cast<CMyFormMessage*>(QApplication::activeModalWidget());
                              if (!form)
                                  return;
                              const QImage picture = form->grab().toImage();
                              QTextBrowser* browser = form->browser();
                              const QRect text(browser->mapTo(form, QPoint(0, 0)), browser->size());
                              bool drawn = false;
                              const QRgb background = picture.pixel(text.topLeft() + QPoint(2, 2));
                              for (int y = text.top(); y <= text.bottom() && !drawn; ++y)
                                  for (int x = text.left(); x <= text.right() && !drawn; ++x)
                                      drawn = picture.pixel(x, y) != background;
                              noticeInView = drawn && !browser->verticalScrollBar()->isVisible();
                          },
                          {}});

        o.press();
        QVERIFY(waitFor([&] { return s.dealer->InstantAsks().size() == 1; }));
        const int first = s.dealer->InstantAsks().first().requestId;
        QVERIFY(o.state() != 0);
        o.cancel();
        QVERIFY(waitFor([&] { return s.bodiesOf(197).size() == 1; }));

        // The dealer stays silent: the wait ends, and says why.
        QTRY_VERIFY_WITH_TIMEOUT(count(seen, QStringLiteral("CMyFormMessage"), fateUnknownText()) == 1, 5000);
        QVERIFY(anyText(seen, QStringLiteral("It may still be executed")));
        QVERIFY(anyText(seen, QStringLiteral("trading report")));
        QTRY_VERIFY(noticeInView);
        QTRY_COMPARE(o.state(), 0);
        QVERIFY(o.cancelEnabled());
        QVERIFY(o.window->isVisible());
        QVERIFY(settled(s));
        QCOMPARE(s.dealer->Connections(RoleData), 1);
        QCOMPARE(s.dealer->Connections(RoleDealer), 1);
        QVERIFY(!anyText(seen, QStringLiteral("connection with the server was lost")));

        // The second press on the same pair: told first.
        if (sendAnyway) {
            runner.setScript({QStringLiteral("QMessageBox"), [] {
                                  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                                  for (QAbstractButton* b : box ? box->buttons() : QList<QAbstractButton*>())
                                      if (b->text() == QStringLiteral("Send"))
                                          b->click();
                              },
                              {}});
        }
        o.press();
        QCOMPARE(count(seen, QStringLiteral("QMessageBox"), QStringLiteral("may still be executed")), 1);
        QVERIFY(settled(s));
        if (sendAnyway) {
            QCOMPARE(s.dealer->InstantAsks().size(), 2);
            QVERIFY(s.dealer->InstantAsks().last().requestId != first);
            QVERIFY(o.state() != 0);
        } else {
            QCOMPARE(s.dealer->InstantAsks().size(), 1);
            QCOMPARE(o.state(), 0);
        }

        // The dealer executes the first request after all.
        const int pagesBefore = count(seen, QStringLiteral("CMyConfirmDealPage")) +
            count(seen, QStringLiteral("CMyConfirmClosePage"));
        QVERIFY(s.dealer->ExecuteLate(first));
        const QString page =
            dialog == InstantClose ? QStringLiteral("CMyConfirmClosePage") : QStringLiteral("CMyConfirmDealPage");
        QTRY_VERIFY_WITH_TIMEOUT(count(seen, page) + (page.endsWith(QLatin1String("DealPage"))
                                                          ? count(seen, QStringLiteral("CMyConfirmClosePage"))
                                                          : count(seen, QStringLiteral("CMyConfirmDealPage"))) ==
                                     pagesBefore + 1,
                                 5000);
        QCOMPARE(count(seen, page), 1);
        QVERIFY(seen.last().text.contains(QStringLiteral("EUR vs. USD")));
        QTRY_VERIFY(acknowledged(s, first));
        QVERIFY(!s.session()->requests().FateUnknownOn(Eur));
        // The second deal, sent on the trader's choice, still waits for its
        // own answer.
        if (sendAnyway)
            QVERIFY(o.state() != 0);
        QCOMPARE(count(seen, QStringLiteral("CMyFormMessage"), QStringLiteral("booked")), 0);
        QCOMPARE(runner.timedOut, 0);
    }

    // A deal this window did not ask for, booked on the account while a
    // request-quote dialog is open, idle, with its offer on screen or with
    // its own deal out: the dialog stays as it was, the deal is told as
    // booked on the account, and the rows and the balance are the dealer's.
    // The dialog's own execution still closes it with its confirmation.
    void executionBookedElsewhere_data()
    {
        QTest::addColumn<int>("dialog");
        QTest::addColumn<int>("stage");
        QTest::addColumn<bool>("samePair");
        QTest::addColumn<int>("packet");
        for (int dialog : {QuoteDeal, QuoteClose, QuoteWizard}) {
            const char* name = dialog == QuoteDeal ? "deal dialog" : dialog == QuoteClose ? "close dialog" : "wizard";
            for (int packet : {191, 178}) {
                for (bool same : {true, false}) {
                    const char* pair = same ? "same pair" : "another pair";
                    QTest::addRow("%s idle, %d of %s", name, packet, pair) << dialog << int(Idle) << same << packet;
                    QTest::addRow("%s with an offer, %d of %s", name, packet, pair)
                        << dialog << int(Offer) << same << packet;
                }
                QTest::addRow("%s with its deal out, %d of another pair", name, packet)
                    << dialog << int(Sent) << false << packet;
            }
        }
    }
    void executionBookedElsewhere()
    {
        QFETCH(int, dialog);
        QFETCH(int, stage);
        QFETCH(bool, samePair);
        QFETCH(int, packet);
        CWidgetSession s;
        // The wizard offers no pair the account holds a position in.
        QMap<int, qint64> held = {{Chf, 100000}};
        if (dialog != QuoteWizard)
            held[Eur] = 200000;
        QList<QPair<int, double>> positions;
        for (auto p = held.cbegin(); p != held.cend(); ++p)
            positions << qMakePair(p.key(), double(p.value()) / 1000000.0);
        QVERIFY(start(s, 0, positions));
        quote(s, Eur, 1.3456f);
        quote(s, Chf, 1.2000f);
        CNestedModalRunner runner;
        QList<Seen> seen;
        noteWhatIsShown(runner, seen);
        Opened o = open(s, Dialog(dialog));
        QVERIFY(o.window && o.window->isVisible());
        // The deal's packet: 174 opens, 175 adds, 176 closes or reduces.
        auto dealsOut = [&] {
            return s.bodiesOf(174).size() + s.bodiesOf(175).size() + s.bodiesOf(176).size();
        };
        auto dealType = [&] {
            for (int type : {174, 175, 176})
                if (!s.bodiesOf(type).isEmpty())
                    return type;
            return 0;
        };
        auto offer = [&] {
            const int asked = s.bodiesOf(146).size();
            o.press();
            QVERIFY(waitFor([&] { return s.bodiesOf(146).size() == asked + 1; }));
            s.dealer->Send(RoleDealer, 151, PriceOffer(Eur, 13456, 60));
            QVERIFY(waitFor([&] { return o.state() == DS_PRICE_OFFERED; }));
        };
        if (stage != Idle)
            offer();
        if (stage == Sent) {
            o.press();
            QVERIFY(waitFor([&] { return dealsOut() == 1; }));
            QCOMPARE(o.state(), int(DS_PROCESSING));
        }
        const int state = o.state();
        const QString button = o.buttonText();
        const bool cancel = o.cancelEnabled();

        // Another terminal's deal of the kind the dialog makes: 5,000 more
        // of the pair beside the deal dialog, 5,000 less beside the close
        // dialog; then the dealer's lists after it.
        const int pair = samePair ? Eur : Chf;
        const bool closing = dialog == QuoteClose;
        const qint64 booked = closing ? -5000 : 5000;
        if (packet == 191)
            s.dealer->BookInstantElsewhere(pair, booked, samePair ? 13453 : 12003);
        else
            s.dealer->BookQuoteElsewhere(pair, booked, samePair ? 13453 : 12003, closing ? 176 : 174);
        held[pair] += booked;
        QList<QPair<int, double>> after;
        QList<QPair<int, qint64>> rows;
        for (auto p = held.cbegin(); p != held.cend(); ++p) {
            after << qMakePair(p.key(), double(p.value()) / 1000000.0);
            rows << qMakePair(p.key(), p.value());
        }
        s.dealer->Send(RoleData, 209, Positions209(after));
        s.dealer->Send(RoleData, 214, Balance214(999990.0));
        // With an offer on screen the notice stands beside the dialog and
        // takes none of its clicks: the trader reads it and closes it.
        auto noticesOnScreen = [&seen] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* form = qobject_cast<CMyFormMessage*>(w);
                if (form && form->isVisible()) {
                    seen << Seen{QStringLiteral("CMyFormMessage"), form->text()};
                    form->close();
                }
            }
            return true;
        };
        QTRY_VERIFY_WITH_TIMEOUT(
            noticesOnScreen() && count(seen, QStringLiteral("CMyFormMessage"), QStringLiteral("booked")) == 1, 5000);
        // The close of the pair the deal changed withdraws its offer when the
        // lists come: the notice may then take the screen, there being no
        // offer left to lose.
        if (!(closing && samePair))
            QCOMPARE(runner.shown.contains(QStringLiteral("CMyFormMessage")), stage != Offer);
        const QString line = QStringLiteral("%1 5,000 %2").arg(closing ? QStringLiteral("SELL") : QStringLiteral("BUY"),
                                                                samePair ? QStringLiteral("EUR vs. USD")
                                                                         : QStringLiteral("USD vs. CHF"));
        QVERIFY2(anyText(seen, line), qPrintable(line));
        QCOMPARE(count(seen, QStringLiteral("CMyConfirmDealPage")) + count(seen, QStringLiteral("CMyConfirmClosePage")),
                 0);
        QTRY_COMPARE(s.session()->userInfo().balance, 999990.0);
        QTRY_COMPARE(tableRows(s), rows);

        // The dialog as it was, unless it is the close of the position the
        // deal changed: that one shows the position as it is now, an offer
        // priced for the old one is withdrawn, and the first press says
        // what changed and sends nothing.
        QVERIFY(o.window->isVisible());
        const bool followed = closing && samePair;
        if (followed) {
            auto* close = qobject_cast<BaseCloseDeal*>(o.window);
            QVERIFY(close);
            QCOMPARE(close->positionLabel()->text(), QStringLiteral("Bought 195,000 EUR vs. USD at the price 1.3456"));
            QCOMPARE(o.state(), int(DS_IDLE));
            QVERIFY(waitFor([&] { return close->operationButton()->isEnabled(); }));
            // The settling marker is a price request of its own.
            const int asked = s.bodiesOf(146).size() + 1;
            o.press();
            QCOMPARE(count(seen, QStringLiteral("CMyFormMessage"), QStringLiteral("has changed")), 1);
            QVERIFY(settled(s));
            QCOMPARE(s.bodiesOf(146).size(), asked);
        } else {
            QCOMPARE(o.state(), state);
            QCOMPARE(o.buttonText(), button);
            QCOMPARE(o.cancelEnabled(), cancel);
        }

        // A deal booked on its own pair changed the position it shows: the
        // first press after it is refused, saying so, and sends nothing.
        if (samePair && dialog != QuoteClose && stage != Sent) {
            const int asked = s.bodiesOf(146).size();
            o.press();
            QTRY_COMPARE(count(seen, QStringLiteral("CMyFormMessage"), QStringLiteral("has changed")), 1);
            QCOMPARE(s.bodiesOf(146).size(), asked);
            QCOMPARE(dealsOut(), 0);
            QCOMPARE(o.state(), state);
        }
        // Its own deal still ends it with its confirmation.
        if (stage == Idle || followed)
            offer();
        if (stage != Sent) {
            o.press();
            QVERIFY(waitFor([&] { return dealsOut() == 1; }));
        }
        if (followed) {
            // The close of the position as now shown.
            const QByteArray sent = s.bodiesOf(176).last();
            float lots = 0;
            std::memcpy(&lots, sent.constData() + 1, sizeof lots);
            QCOMPARE(lots, -19.5f);
        }
        s.dealer->Send(RoleDealer, 178, ChangeBody(178, Eur, dialog == QuoteClose ? 0 : 100000, 13456, dealType()));
        QTRY_VERIFY_WITH_TIMEOUT(!o.window->isVisible(), 5000);
        QCOMPARE(count(seen, dialog == QuoteClose ? QStringLiteral("CMyConfirmClosePage")
                                                  : QStringLiteral("CMyConfirmDealPage")),
                 1);
        QCOMPARE(count(seen, QStringLiteral("CMyFormMessage"), QStringLiteral("booked")), 1);
        QCOMPARE(runner.timedOut, 0);
    }

    // A requote that lapses, the dealer saying nothing more, cancelled by
    // the trader (the requote's Cancel, Escape or its close button): the
    // request is cancelled at the dealer and the dialog waits no longer
    // than the cancel wait, then takes Cancel again and tells the trader.
    void lapsedRequoteCancelled_data()
    {
        QTest::addColumn<int>("dialog");
        QTest::addColumn<QString>("how");
        QTest::newRow("deal dialog, Cancel") << int(InstantDeal) << QStringLiteral("cancel");
        QTest::newRow("deal dialog, Escape") << int(InstantDeal) << QStringLiteral("escape");
        QTest::newRow("deal dialog, close button") << int(InstantDeal) << QStringLiteral("close");
        QTest::newRow("close dialog, Cancel") << int(InstantClose) << QStringLiteral("cancel");
        QTest::newRow("wizard's last page, Cancel") << int(InstantWizard) << QStringLiteral("cancel");
    }
    void lapsedRequoteCancelled()
    {
        QFETCH(int, dialog);
        QFETCH(QString, how);
        dealingTimings().cancelWaitMs = 300;
        CWidgetSession s;
        QVERIFY(start(s, 1, dialog == InstantWizard ? QList<QPair<int, double>>{{Chf, 0.2}}
                                                    : QList<QPair<int, double>>{{Eur, 0.2}}));
        quote(s, Eur, 1.3456f);
        CNestedModalRunner runner;
        QList<Seen> seen;
        noteWhatIsShown(runner, seen);
        Opened o = open(s, Dialog(dialog));
        QVERIFY(o.window && o.window->isVisible());
        o.press();
        QVERIFY(waitFor([&] { return s.dealer->InstantAsks().size() == 1; }));
        const int id = s.dealer->InstantAsks().first().requestId;
        ExInstantClient* client = s.widget->instantClient();
        s.dealer->Requote(id, 50, 13470);
        QTRY_VERIFY(client->requoteDialog() && client->requoteDialog()->isVisible());
        gui::RequoteDialog* requote = client->requoteDialog();
        QTRY_COMPARE(requote->state(), gui::RequoteDialog::WS_EXPIRED);
        QVERIFY(!o.cancelEnabled());

        if (how == QLatin1String("cancel"))
            QTest::mouseClick(requote->cancelButton(), Qt::LeftButton);
        else if (how == QLatin1String("escape"))
            QTest::keyClick(requote, Qt::Key_Escape);
        else
            requote->close();
        QVERIFY(waitFor([&] { return s.bodiesOf(197).size() == 1; }));
        QCOMPARE(qFromLittleEndian<qint32>(s.bodiesOf(197).first().constData()), id);
        QTRY_COMPARE_WITH_TIMEOUT(o.state(), 0, 5000);
        QVERIFY(o.cancelEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(count(seen, QStringLiteral("CMyFormMessage"), fateUnknownText()) == 1, 5000);
        QVERIFY(settled(s));
        QCOMPARE(s.dealer->Connections(RoleDealer), 1);
        QCOMPARE(s.dealer->InstantAsks().size(), 1);
        QCOMPARE(runner.timedOut, 0);
    }
};

QTEST_MAIN(TestDealAnswers)
#include "tst_dealanswers.moc"
