// The order wizard's last page while the position list changes under it:
// the wizard offers only a free pair, but another terminal on the account
// or the dealer may open a position in it meanwhile. The page says whether
// the deal now opens, adds to, reduces, closes or reverses the position and
// shows the commission line only for a deal that is charged; the first
// press after the change refuses, naming the position as it was and as it
// is, and sends nothing; the next sends; the confirmation says what the
// deal did. Every notice and page runs in its own nested loop.
#include "modkit/testing/loopbackpeer.h"
#include "modules/dealing/deal/confirmclosepage.h"
#include "modules/dealing/deal/confirmdealpage.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/deal/instantclient.h"
#include "modules/dealing/deal/limitwidget.h"
#include "modules/dealing/deal/qspinbox.h"
#include "modules/dealing/deal/tevoframe.h"
#include "modules/dealing/deal/wizarddlg.h"
#include "modules/dealing/dealingtimings.h"
#include "modules/dealing/model/instrument.h"
#include "modules/dealing/soundplayer.h"
#include "modules/dealing/tests/common/nestedmodal.h"
#include "modules/dealing/tests/dealbase/loggedsession.h"
#include "modules/dealing/window/widgetidsstandart.h"
#include "modules/dealing/wizard/wizardlimitstep.h"
#include "modules/dealing/wizard/wizardstepfive.h"
#include "modules/dealing/wizard/wizardstepone.h"
#include "modules/dealing/wizard/wizardsteptwo.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QtTest>

#include <cstring>
#include <memory>

using namespace dealingtest;

namespace {
// The instrument id shared by the fake position list, the offers and the confirmations, so they
// all refer to the pair the wizard is opened on.
constexpr int Eur = 1;

// Reads a T out of a message body by copying its bytes, because fields sit at odd offsets such as
// 1 and 6, where a cast pointer could be misaligned. T must be trivially copyable, and the body
// must hold sizeof(T) bytes from the offset on.
template <class T> T at(const QByteArray& body, int offset)
{
    T value;
    std::memcpy(&value, body.constData() + offset, sizeof(T));
    return value;
}

// Builds the whole position list for a signed holding: positive is bought, negative is sold. Zero
// gives an empty list rather than a position of amount 0.
std::vector<wire::Position> book(int64_t held)
{
    std::vector<wire::Position> out;
    if (held == 0)
        return out;
    wire::Position p;
    p.instrumentId = Eur;
    p.amount = held;
    p.openRate = 13456;
    p.digits = 4;
    p.openTime = 1;
    out.push_back(p);
    return out;
}

// What a dialog showed, copied while it was up so the tests can check it after its nested loop has
// ended. The commission flag is filled in only for the deal confirmation page and stays false for
// the others.
struct Said
{
    QString kind;
    QString text;
    bool commission = false;
};
} // namespace

// Each test logs a real session in to a fake dealer, walks the wizard to its last page, changes
// the position list from the dealer's side, then checks the page's labels, the frames the dealer
// received and the dialogs that ran. start() must come first, then openOnTheLastPage(); the
// helpers dereference objects that exist only after start().
class TestWizardFollowsList : public QObject
{
    Q_OBJECT
    SocketTestEnvironment env;
    std::unique_ptr<CLoggedSession> logged;
    std::unique_ptr<CWidgetIdsStandart> owner;
    std::unique_ptr<ExInstantClient> client;
    std::unique_ptr<CMyWizardDlg> frame;
    std::unique_ptr<CNestedModalRunner> runner;
    QList<Said> said;

    CIdsObject* session() const { return logged->session.get(); }
    CFakeDealer* dealer() const { return logged->dealer.get(); }
    CInstrument* eurusd() const { return session()->Instruments()->getInstrumentForId(Eur); }
    gui::WizardStepFive* five() const { return frame->stepFive(); }

    // Mode 0 runs the wizard on request quote, mode 1 on instant execution. The session is logged
    // in and given its balance, limits and a quote before the frame is built on it.
    void start(int mode)
    {
        dealing::setSoundPlayer([](int, const QString&) {});
        logged = std::make_unique<CLoggedSession>();
        owner = std::make_unique<CWidgetIdsStandart>();
        client = std::make_unique<ExInstantClient>(owner.get(), session());
        QVERIFY(logged->logIn());
        if (mode == 1) {
            // Instant mode waits until the session has taken in the market ranges, since the
            // message arrives through the event loop and the wizard must not be built before it.
            dealer()->Send(RoleDealer, 185, MarketRanges(-1, 1, 5, 0, 99));
            QTRY_COMPARE(int(session()->marketRanges().dealType), 1);
        }
        session()->userInfo().balance = 5000.0;
        session()->userInfo().minimumLimitDistance = 0.5;
        session()->userInfo().commission = 0.3;
        fxtrCandle quote{};
        quote.time = 1700000000;
        quote.close = 1.345f;
        eurusd()->lastValue().SetQuote(quote);
        frame = std::make_unique<CMyWizardDlg>(mode, session(), mode == 1 ? client.get() : nullptr, nullptr);
        runner = std::make_unique<CNestedModalRunner>();
        // Runs for each dialog the runner meets, in order, so said.last() is the latest one. The
        // text is read here because the dialog may be gone once its loop returns.
        runner->onShow = [this](QDialog& dialog) {
            Said s;
            s.kind = QString::fromLatin1(dialog.metaObject()->className());
            if (auto* form = qobject_cast<CMyFormMessage*>(&dialog)) {
                s.text = form->text();
            } else if (auto* page = qobject_cast<CMyConfirmDealPage*>(&dialog)) {
                s.text = page->dealLabel()->text();
                // isHidden() asks whether the label itself was hidden, so the answer does not
                // depend on the page being on screen yet, as isVisible() would.
                s.commission = !page->commissionLabel()->isHidden();
            } else if (auto* page = qobject_cast<CMyConfirmClosePage*>(&dialog)) {
                s.text = page->closedLabel()->text();
            }
            said << s;
        };
    }

    // BUY 10,000 EUR/USD, a take-profit of 150.00, no stop-loss, on the
    // last page.
    void openOnTheLastPage()
    {
        frame->SetPositionData(eurusd());
        frame->ShowDialog();
        QVERIFY(frame->isVisible());
        QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
        frame->stepTwo()->amountBox()->clearTyping();
        frame->stepTwo()->amountBox()->setData(10000);
        frame->stepTwo()->ChangeData(10000, true, true);
        frame->stepTwo()->ShowRiskAll();
        QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
        frame->stepThree()->editor()->limitEdit()->setText(QStringLiteral("150.00"));
        QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
        // Clicks near the left edge, at half height, instead of QTest's default centre, which on a
        // wide radio button can fall outside the clickable part.
        QTest::mouseClick(frame->stepFour()->offButton(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(8, frame->stepFour()->offButton()->height() / 2));
        QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
        QCOMPARE(frame->currentPage(), int(CMyWizardDlg::LastPage));
        QCOMPARE(frame->params().amount, 10000);
    }

    // Replaces the position list and returns once the session has announced it. The spy is created
    // before the send so the signal cannot slip past it.
    void bookChanges(int64_t now)
    {
        QSignalSpy list(session(), SIGNAL(RebindInstrument()));
        dealer()->SendPositions(book(now));
        QVERIFY(list.wait(5000));
    }

    // Makes "nothing was sent" checkable. It sends a marker request, type 146 with first byte 99,
    // through the same session and waits for the dealer to get it; anything sent earlier has
    // arrived by then. The search starts at the old frame count, so a marker from an earlier call
    // does not match.
    bool settled()
    {
        const int before = dealer()->Frames().size();
        session()->QuarneRequestNlf(99, 0, 0, 0);
        return QTest::qWaitFor(
            [&] {
                const QList<Frame>& all = dealer()->Frames();
                for (int i = before; i < all.size(); ++i)
                    if (all[i].type == 146 && !all[i].body.isEmpty() && uchar(all[i].body[0]) == 99)
                        return true;
                return false;
            },
            5000);
    }
    // Counts the frames of a type the dealer has received, leaving out the markers of settled(),
    // which share type 146 with real quote requests.
    int sent(int type) const
    {
        int n = 0;
        for (const QByteArray& body : logged->bodiesOf(type))
            n += !(type == 146 && !body.isEmpty() && uchar(body[0]) == 99);
        return n;
    }
    // Sums all three deal requests, so a deal sent under the wrong type is counted too.
    int dealt() const { return sent(174) + sent(175) + sent(176); }
    QStringList notices() const
    {
        QStringList out;
        for (const Said& s : said)
            if (s.kind == QLatin1String("CMyFormMessage"))
                out << s.text;
        return out;
    }

    // isVisible() is true only if the parents are visible as well, so this also requires the last
    // page to be on screen.
    void checkKind(const QString& kind, bool charged)
    {
        QCOMPARE(five()->kindLabel()->text(), kind);
        QVERIFY(five()->kindLabel()->isVisible());
        QCOMPARE(five()->commissionLabel()->isVisible(), charged);
    }

    // Expects exactly one notice since the test began. The "was" part is fixed because each test
    // starts with no position.
    void checkRefusal(const QString& now)
    {
        QCOMPARE(notices().size(), 1);
        const QString text = notices().first();
        QVERIFY2(text.contains(QLatin1String("EUR/USD")) &&
                     text.contains(QLatin1String("it was no open position")) &&
                     text.contains(QLatin1String("it is now ") + now) &&
                     text.contains(QLatin1String("Nothing was sent")),
                 qPrintable(text));
    }

    // The deal is always a buy of 10,000, so the row follows from the sum: 10,000 held becomes
    // 20,000 (adds), -10,000 becomes 0 (closes), -20,000 becomes -10,000 (reduces), -5,000 becomes
    // 5,000 (reverses). Commission is expected where the deal adds or reverses, and request 176
    // only where the position ends at zero.
    static void addRows()
    {
        QTest::addColumn<qint64>("after");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("now");
        QTest::addColumn<bool>("charged");
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("request");
        QTest::newRow("another terminal bought: adds")
            << qint64(10000) << "This trade will add to your open position: Bought 10,000 EUR." << "Bought 10,000 EUR"
            << true << "CMyConfirmDealPage" << 175;
        QTest::newRow("another terminal sold as much: closes")
            << qint64(-10000) << "This trade will close your open position: Sold 10,000 EUR." << "Sold 10,000 EUR"
            << false << "CMyConfirmClosePage" << 176;
        QTest::newRow("another terminal sold more: reduces")
            << qint64(-20000) << "This trade will reduce your open position: Sold 20,000 EUR." << "Sold 20,000 EUR"
            << false << "CMyConfirmDealPage" << 175;
        QTest::newRow("another terminal sold less: reverses")
            << qint64(-5000) << "This trade will reverse your open position: Sold 5,000 EUR." << "Sold 5,000 EUR"
            << true << "CMyConfirmDealPage" << 175;
    }

private slots:
    void initTestCase()
    {
        env.setUp();
        // Qt must know the type by name before it can carry it in queued signals or record it in a
        // signal spy.
        qRegisterMetaType<CChangePosNlf>();
    }
    void init() { dealingTimings() = DealingTimings(); }
    void cleanup()
    {
        // The frame goes first because it was given the client and the session; the client goes
        // before the owner and session it was built on. The records are cleared after the runner
        // whose callback fills them.
        frame.reset();
        runner.reset();
        client.reset();
        owner.reset();
        logged.reset();
        said.clear();
        dealing::setSoundPlayer(nullptr);
        dealingTimings() = DealingTimings();
    }

    void requestQuote_data() { addRows(); }
    // Request quote: the position appears while the dealer's offer stands.
    void requestQuote()
    {
        QFETCH(qint64, after);
        QFETCH(QString, kind);
        QFETCH(QString, now);
        QFETCH(bool, charged);
        QFETCH(QString, page);
        QFETCH(int, request);
        start(0);
        openOnTheLastPage();
        checkKind(QStringLiteral("This trade will open a new position."), true);
        QTest::mouseClick(five()->actionButton(), Qt::LeftButton);
        QTRY_COMPARE(sent(146), 1);
        QSignalSpy offered(session(), SIGNAL(price(CPrice)));
        dealer()->Send(RoleDealer, 151, PriceOffer(Eur, 13456, 30, 0.5, 0));
        QVERIFY(offered.wait(5000));
        QCOMPARE(five()->dealState(), 2);

        bookChanges(after);
        checkKind(kind, charged);
        // The new position must not cancel the offer: the state stays 2, and it is still 2 after
        // the refusal, so the second press can deal on the same offer.
        QCOMPARE(five()->dealState(), 2);

        QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
        // Without this wait the zero below could pass merely because a request was still on its
        // way.
        QVERIFY(settled());
        QCOMPARE(dealt(), 0);
        checkRefusal(now);
        QCOMPARE(five()->dealState(), 2);

        QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
        QTRY_COMPARE(dealt(), 1);
        // The request of what the page says the deal does.
        QCOMPARE(sent(request), 1);
        const QByteArray deal = logged->bodiesOf(request).last();
        QCOMPARE(at<float>(deal, 1), 1.0f);
        // Still one: the second press was not refused again.
        QCOMPARE(notices().size(), 1);

        QSignalSpy accepted(frame.get(), &QDialog::accepted);
        dealer()->Send(RoleDealer, 178, ChangeBody(178, Eur, 10000, 1.3456, request));
        QVERIFY(accepted.wait(5000));
        QCOMPARE(runner->shown.last(), page);
        if (page == QLatin1String("CMyConfirmDealPage"))
            QCOMPARE(said.last().commission, charged);
        QCOMPARE(runner->timedOut, 0);
    }

    void instant_data() { addRows(); }
    // Instant execution: the position appears while the page stands idle.
    void instant()
    {
        QFETCH(qint64, after);
        QFETCH(QString, kind);
        QFETCH(QString, now);
        QFETCH(bool, charged);
        QFETCH(QString, page);
        QFETCH(int, request);
        start(1);
        openOnTheLastPage();
        checkKind(QStringLiteral("This trade will open a new position."), true);

        bookChanges(after);
        checkKind(kind, charged);

        QTest::mouseClick(five()->actionButton(), Qt::LeftButton);
        QVERIFY(settled());
        QCOMPARE(sent(190), 0);
        checkRefusal(now);
        // The refusal leaves the page idle, ready for the next press.
        QCOMPARE(five()->dealState(), 0);

        QTest::mouseClick(five()->actionButton(), Qt::LeftButton);
        QTRY_COMPARE(sent(190), 1);
        const QByteArray body = logged->bodiesOf(190).last();
        // Instant execution uses one message for each kind of deal and tells them apart by this
        // byte: 175 gives 1, 176 gives 2.
        QCOMPARE(int(uchar(body[4])), request - 174);
        QCOMPARE(at<int64_t>(body, 6), int64_t(10000));
        QCOMPARE(notices().size(), 1);

        QSignalSpy finished(frame.get(), &QDialog::finished);
        // The number at the start of the request is sent back in the result, so that the result
        // answers this very deal.
        dealer()->Send(RoleDealer, 191, InstantResultBody(at<int32_t>(body, 0), Eur, 10000, 13450));
        QVERIFY(finished.wait(5000));
        // Two dialogs in all: the refusal, then the confirmation, which may still be due when the
        // wizard reports that it has finished.
        QTRY_COMPARE(runner->shown.size(), 2);
        QCOMPARE(runner->shown.last(), page);
        if (page == QLatin1String("CMyConfirmDealPage"))
            QCOMPARE(said.last().commission, charged);
        QCOMPARE(runner->timedOut, 0);
    }

    // The position appears while the instant deal is out: the execution
    // that follows is confirmed as what it did to the position it met.
    void instantConfirmationSaysWhatWasDone()
    {
        start(1);
        openOnTheLastPage();
        QTest::mouseClick(five()->actionButton(), Qt::LeftButton);
        QTRY_COMPARE(sent(190), 1);
        const QByteArray body = logged->bodiesOf(190).last();
        // Must follow the arrival of the request above. Had the list changed before the press, the
        // press would have been refused instead.
        bookChanges(-10000);
        QSignalSpy finished(frame.get(), &QDialog::finished);
        dealer()->Send(RoleDealer, 191, InstantResultBody(at<int32_t>(body, 0), Eur, 10000, 13450));
        QVERIFY(finished.wait(5000));
        // The sold 10,000 and the bought 10,000 cancel out, so the close page is due although the
        // deal was sent as an opening one. Comparing the whole list also shows that no notice came
        // up.
        QTRY_COMPARE(runner->shown, QStringList{QStringLiteral("CMyConfirmClosePage")});
        QCOMPARE(runner->timedOut, 0);
    }
};

// The class is declared in a source file, so its moc output has to be included below for Q_OBJECT
// to link.
QTEST_MAIN(TestWizardFollowsList)
#include "tst_wizardfollowslist.moc"
