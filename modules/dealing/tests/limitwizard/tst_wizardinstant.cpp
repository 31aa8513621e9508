// The order wizard in instant execution: the last page deals at the pair's
// last price through the dealing widget's instant controller (the request
// checked byte for byte at the scripted dealer), Back during the deal
// cancels it, the controller's outcome ends the deal or the wizard, and a
// busy controller sends nothing.
#include "modkit/testing/loopbackpeer.h"
#include "modules/dealing/deal/instantclient.h"
#include "modules/dealing/deal/requotedialog.h"
#include "modules/dealing/deal/wizarddlg.h"
#include "modules/dealing/dealingtimings.h"
#include "modules/dealing/modalseam.h"
#include "modules/dealing/model/instrument.h"
#include "modules/dealing/protocol/bytes.h"
#include "modules/dealing/tests/dealbase/loggedsession.h"
#include "modules/dealing/window/widgetidsstandart.h"
#include "modules/dealing/wizard/labelaction.h"
#include "modules/dealing/wizard/wizardstepfive.h"
#include "modules/dealing/deal/tevoframe.h"

#include <QLabel>
#include <QtTest>

#include <cstring>
#include <memory>

using namespace dealingtest;

namespace {
QByteArray instantResult(int requestId, int instrument, int64_t amount, double rate)
{
    std::vector<unsigned char> b;
    dealproto::ByteWriter w(b);
    wire::Change c;
    c.requestId = requestId;
    c.instrumentId = uint8_t(instrument);
    c.amount = amount;
    c.rate = rate;
    wire::WriteChange(w, 191, c);
    return bytesOf(b);
}

QByteArray positionChange(int instrument, int64_t amount, double rate, int operation)
{
    std::vector<unsigned char> b;
    dealproto::ByteWriter w(b);
    wire::Change c;
    c.instrumentId = uint8_t(instrument);
    c.amount = amount;
    c.rate = rate;
    c.operation = uint8_t(operation);
    wire::WriteChange(w, 178, c);
    return bytesOf(b);
}

template <class T> T at(const QByteArray& body, int offset)
{
    T value;
    std::memcpy(&value, body.constData() + offset, sizeof(T));
    return value;
}
} // namespace

class TestWizardInstant : public QObject
{
    Q_OBJECT
    SocketTestEnvironment env;
    std::unique_ptr<CLoggedSession> logged;
    std::unique_ptr<CWidgetIdsStandart> owner;
    std::unique_ptr<ExInstantClient> client;
    std::unique_ptr<CMyWizardDlg> frame;
    QStringList shown;

    CIdsObject* session() const { return logged->session.get(); }
    CInstrument* eurusd() const { return session()->Instruments()->getInstrumentForId(1); }

    bool dealerGot(int type, int n)
    {
        return QTest::qWaitFor([&] { return logged->bodiesOf(type).size() >= n; }, 5000);
    }

    // The wizard on its last page, EUR/USD last quoted at 1.3450.
    void openOnTheLastPage()
    {
        fxtrCandle quote{};
        quote.time = 1700000000;
        quote.close = 1.345f;
        eurusd()->lastValue().SetQuote(quote);
        frame->SetPositionData(eurusd());
        frame->ShowDialog();
        while (frame->currentPage() < CMyWizardDlg::LastPage)
            QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
    }

    // Next on the last page; the instant request as the dealer got it.
    QByteArray deal()
    {
        const int before = logged->bodiesOf(190).size();
        QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
        if (!dealerGot(190, before + 1))
            return {};
        return logged->bodiesOf(190).at(before);
    }

private slots:
    void initTestCase()
    {
        env.setUp();
        qRegisterMetaType<CChangePosNlf>();
    }
    void init()
    {
        dealingTimings() = DealingTimings();
        dealingTimings().cancelWaitMs = 200;
        shown.clear();
        dealing::setModalRunner([this](QDialog& d) {
            shown << QString::fromLatin1(d.metaObject()->className());
            return int(QDialog::Accepted);
        });
        logged = std::make_unique<CLoggedSession>();
        owner = std::make_unique<CWidgetIdsStandart>();
        client = std::make_unique<ExInstantClient>(owner.get(), session());
        QVERIFY(logged->logIn());
        logged->dealer->Send(RoleDealer, 185, MarketRanges(-1, 1, 5, 0, 99));
        QTRY_COMPARE(int(session()->marketRanges().dealType), 1);
        session()->userInfo().balance = 25.0;
        QCOMPARE(client->GetState(), ExInstantClient::WS_FREE);
        frame = std::make_unique<CMyWizardDlg>(1, session(), client.get(), nullptr);
    }
    void cleanup()
    {
        frame.reset();
        client.reset();
        owner.reset();
        logged.reset();
        dealing::setModalRunner(nullptr);
        dealingTimings() = DealingTimings();
    }

    void dealsAtTheLastPrice()
    {
        openOnTheLastPage();
        QCOMPARE(frame->windowTitle(), QStringLiteral("STEP 5 of 5 : Placing trade"));
        QVERIFY(frame->GetNext()->isEnabled());
        QCOMPARE(frame->stepFive()->actionButton()->text(), QStringLiteral("Current price 1.3450"));
        QCOMPARE(frame->stepFive()->actionButton()->textAgree, QStringLiteral("Click to BUY."));
        const QByteArray body = deal();
        QCOMPARE(body.size(), 48);
        QCOMPARE(body, client->deal().protocolBytes());
        QCOMPARE(at<int32_t>(body, 0), client->deal().requestId());
        QCOMPARE(int(uchar(body[4])), 0); // open
        QCOMPARE(int(uchar(body[5])), 1); // EUR/USD
        const int64_t amount = frame->params().amount;
        QCOMPARE(at<int64_t>(body, 6), amount);
        QCOMPARE(at<int32_t>(body, 14), 13450);
        QCOMPARE(at<uint16_t>(body, 18), uint16_t(5));
        QCOMPARE(frame->stepFive()->dealState(), 1);
        QCOMPARE(client->GetState(), ExInstantClient::WS_DEAL);
        QVERIFY(!frame->GetNext()->isEnabled());

        // A position change of the session is not the wizard's in instant
        // execution: the controller's confirmation is.
        QSignalSpy changed(session(), SIGNAL(PositionChange(CChangePosNlf)));
        logged->dealer->Send(RoleDealer, 178, positionChange(1, amount, 1.345, 174));
        QVERIFY(changed.wait(5000));
        QVERIFY(frame->isVisible());
        QCOMPARE(frame->stepFive()->dealState(), 1);

        logged->dealer->Send(RoleDealer, 191, instantResult(client->deal().requestId(), 1, amount, 13450));
        QTRY_VERIFY(!frame->isVisible());
        QCOMPARE(frame->stepFive()->dealState(), 0);
        QVERIFY(!frame->registryEntry().isBusy());
        QCOMPARE(shown, QStringList{QStringLiteral("CMyConfirmDealPage")});
    }

    // Back while the deal runs asks the dealer to drop it and waits with
    // both buttons off; the controller's own end frees the page.
    void backCancelsAndTheWaitEndsIt()
    {
        openOnTheLastPage();
        QVERIFY(!deal().isEmpty());
        const int cancels = logged->bodiesOf(197).size();
        QSignalSpy stopped(client.get(), SIGNAL(DealStopped()));
        QTest::mouseClick(frame->GetBack(), Qt::LeftButton);
        QVERIFY(dealerGot(197, cancels + 1));
        QCOMPARE(at<int32_t>(logged->bodiesOf(197).at(cancels), 0), client->deal().requestId());
        QCOMPARE(frame->currentPage(), int(CMyWizardDlg::LastPage));
        QVERIFY(!frame->GetNext()->isEnabled());
        QVERIFY(!frame->GetBack()->isEnabled());
        QCOMPARE(frame->stepFive()->dealState(), 1);

        QVERIFY(stopped.wait(5000));
        QCOMPARE(frame->stepFive()->dealState(), 0);
        QVERIFY(frame->GetNext()->isEnabled());
        QVERIFY(frame->GetBack()->isEnabled());
        QVERIFY(frame->isVisible());
    }

    // A refusal ends the deal; the wizard stays for another try.
    void refusalEndsTheDeal()
    {
        openOnTheLastPage();
        QVERIFY(!deal().isEmpty());
        logged->dealer->Send(RoleDealer, 194, InstantReject(client->deal().requestId(), 9, QStringLiteral("No")));
        QTRY_COMPARE(frame->stepFive()->dealState(), 0);
        QVERIFY(frame->isVisible());
        QVERIFY(frame->GetNext()->isEnabled());
        QCOMPARE(shown, QStringList{QStringLiteral("CMyFormMessage")});
    }

    // A controller that is busy takes no request: nothing is sent and the
    // page stays idle.
    void busyControllerSendsNothing()
    {
        openOnTheLastPage();
        client->SetState(ExInstantClient::WS_BUSY);
        const int before = logged->bodiesOf(190).size();
        QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
        QCOMPARE(frame->stepFive()->dealState(), 0);
        QVERIFY(frame->GetNext()->isEnabled());
        // A marker request shows that no instant request went out before it.
        session()->QuarneRequestNlf(99, 0, 0, 0);
        QVERIFY(QTest::qWaitFor([&] { return !logged->bodiesOf(146).isEmpty(); }, 5000));
        QCOMPARE(logged->bodiesOf(190).size(), before);
    }

    // Without a price there is nothing to deal at.
    void noQuoteNoDeal()
    {
        frame->SetPositionData(eurusd());
        frame->ShowDialog();
        while (frame->currentPage() < CMyWizardDlg::LastPage)
            QTest::mouseClick(frame->GetNext(), Qt::LeftButton);
        QVERIFY(!frame->GetNext()->isEnabled());
    }
};

QTEST_MAIN(TestWizardInstant)
#include "tst_wizardinstant.moc"
