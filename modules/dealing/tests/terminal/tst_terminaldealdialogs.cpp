// The deal dialogs as the trader reaches them in a whole terminal: the real
// core, the plug-in's terminal build logged in, through "transport.cfg", to a
// scripted dealer in request-quote mode, and the dialogs opened by the
// dealing window's request (64010) posted to the stand-in widget. A deal goes
// out as price request and deal at the offered rate, the dealer's change
// brings the confirmation page, and a dialog waiting for the dealer keeps the
// others shut.
#include "modules/dealing/protocol/bytes.h"
#include "modules/dealing/protocol/wire.h"
#include "modules/dealing/tests/common/scripts.h"
#include "modules/dealing/tests/terminal/terminalharness.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>

using namespace dealingtest;
using namespace terminaltest;

namespace {
const int Eur = 1;
const int Chf = 0;

float f32At(const QByteArray& body, int offset)
{
    float value;
    std::memcpy(&value, body.constData() + offset, 4);
    return value;
}

QByteArray DealDone(int instrument, int64_t amount, double rate)
{
    std::vector<unsigned char> b;
    dealproto::ByteWriter w(b);
    wire::Change c;
    c.instrumentId = uint8_t(instrument);
    c.amount = amount;
    c.rate = rate;
    c.operation = 174;
    wire::WriteChange(w, 178, c);
    return bytesOf(b);
}

// The game-mode login sequence, with the dealer's deal type set to request quote.
void ServeRequestQuote(CFakeDealer& dealer)
{
    dealer.SetReaction([](CFakeDealer& d, const Frame& frame) {
        if (frame.type != 141 && frame.type != 164)
            return;
        QList<QByteArray> frames = CFakeDealer::GameModeLoginSequence(frame.role, LoginOf(frame.body));
        // The dealer's sequence: 192, 172, 206, 172, then its market ranges.
        if (frame.role == RoleDealer && frames.size() > 4)
            frames[4] = FrameBytes(185, MarketRanges(-1, 0, -1, 0, 99));
        QByteArray all;
        for (const QByteArray& bytes : frames)
            all += bytes;
        d.SendRaw(frame.role, all);
    });
}
} // namespace

class TestTerminalDealDialogs : public QObject
{
    Q_OBJECT

    Terminal terminal;
    std::unique_ptr<CFakeDealer> dealer;
    void* widget = nullptr;

    // Posts 64010 and lets the widget handle it.
    void request(int kind, int instrument)
    {
        TerminalCommand c;
        std::memset(&c, 0, sizeof(c));
        c.kind = TC_POST_POSITION;
        c.widget = widget;
        c.number = kind;
        c.value = uint32_t(instrument);
        QCOMPARE(terminal.Command(c), 0);
        QCoreApplication::sendPostedEvents();
    }
    QString visible() { return QString::fromUtf8(terminal.Ask(TC_DIALOGS, widget).text); }
    QWidget* mainButton() { return static_cast<QWidget*>(terminal.Ask(TC_DIALOGS, widget).image); }
    QList<QByteArray> bodiesOf(int type) const
    {
        QList<QByteArray> out;
        for (const Frame& f : dealer->FramesOf(RoleDealer))
            if (f.type == type)
                out << f.body;
        return out;
    }

private slots:
    void initTestCase()
    {
        dealer = std::make_unique<CFakeDealer>();
        QVERIFY(dealer->Listen());
        ServeRequestQuote(*dealer);
        QVERIFY(terminal.Prepare());
        QVERIFY(terminal.Write("transport.cfg", ServerSection(*dealer)));
        QVERIFY(terminal.Start({"fxfix_dealingterminal", "fxfix_dealingsubscriber"},
                               [](CCore& core) { core.LoadCustomization(QStringLiteral("English")); }));
        QCOMPARE(terminal.Ask(TC_RECORD).kind, int(TC_RECORD));
        widget = terminal.CreateWidget();
        QVERIFY(widget);
        QCOMPARE(terminal.Login(widget, "demo", "secret"), 0);
        QTRY_COMPARE_WITH_TIMEOUT(terminal.State(widget), 2, 10000);
        // A live position makes the request open the deal dialog, not the
        // wizard, and gives the close and limit dialogs something to show.
        dealer->Send(RoleData, 209, Positions209({{Chf, 0.1}}, 9123));
        QTRY_COMPARE_WITH_TIMEOUT(terminal.Ask(TC_DIALOGS, widget).value, 1u, 10000);
        QCOMPARE(terminal.Ask(TC_DIALOGS, widget).number, 0);
        request(0, Chf);
        QTRY_COMPARE(visible(), QStringLiteral("CMyQuarneDeal"));
    }

    void cleanupTestCase()
    {
        terminal.Stop();
        dealer.reset();
    }

    // An idle deal dialog gives way to the close dialog, and back.
    void idleDialogsGiveWay()
    {
        request(2, Chf);
        QTRY_COMPARE(visible(), QStringLiteral("MyClosePos"));
        request(0, Chf);
        QTRY_COMPARE(visible(), QStringLiteral("CMyQuarneDeal"));
    }

    // While the price request waits for the dealer, a request for the close
    // or the limit dialog opens nothing; the offer and the deal then go on
    // to the confirmation page, and the dialog closes.
    void dealThroughTheCore()
    {
        QCOMPARE(visible(), QStringLiteral("CMyQuarneDeal"));
        QWidget* button = mainButton();
        QVERIFY(button);
        // Opened on the USD/CHF position, the dialog offers to close it; the
        // trader picks EUR/USD, where nothing is open, for a new position.
        QComboBox* pair = nullptr;
        for (QComboBox* box : button->window()->findChildren<QComboBox*>())
            if (box->currentText().contains(QStringLiteral("CHF")))
                pair = box;
        QVERIFY(pair);
        const int eurUsd = pair->findText(QStringLiteral("EUR vs. USD"));
        QVERIFY2(eurUsd >= 0, qPrintable(pair->itemText(0)));
        while (pair->currentIndex() != eurUsd) {
            const int before = pair->currentIndex();
            QTest::keyClick(pair, before < eurUsd ? Qt::Key_Down : Qt::Key_Up);
            QVERIFY(pair->currentIndex() != before);
        }
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(bodiesOf(146).size(), 1, 5000);
        const QByteArray ask = bodiesOf(146).last();
        QCOMPARE(ask.size(), 21);
        QCOMPARE(uchar(ask[0]), uchar(Eur));

        for (int kind : {2, 1}) {
            request(kind, Chf);
            QCoreApplication::processEvents();
            QCOMPARE(visible(), QStringLiteral("CMyQuarneDeal"));
        }

        const int modals = terminal.Modals();
        dealer->Send(RoleDealer, 151, PriceOffer(Eur, 13456));
        auto* offer = qobject_cast<QAbstractButton*>(mainButton());
        QVERIFY(offer);
        QTRY_COMPARE_WITH_TIMEOUT(offer->text(), QStringLiteral("1.3456"), 5000);
        QTest::mouseClick(offer, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(bodiesOf(174).size(), 1, 5000);
        const QByteArray deal = bodiesOf(174).last();
        QCOMPARE(deal.size(), 43);
        QCOMPARE(uchar(deal[0]), uchar(Eur));
        QCOMPARE(f32At(deal, 1), f32At(ask, 1));
        QCOMPARE(f32At(deal, 5), 13456.0f);
        QCOMPARE(uchar(deal[42]), uchar(174));

        dealer->Send(RoleDealer, 178, DealDone(Eur, int64_t(f32At(deal, 1)) * 10000, 13456));
        QTRY_COMPARE_WITH_TIMEOUT(terminal.Modals(), modals + 1, 5000);
        QTRY_COMPARE(visible(), QString());
        QCOMPARE(bodiesOf(146).size(), 1);
        QCOMPARE(bodiesOf(174).size(), 1);
    }
};

QTEST_MAIN(TestTerminalDealDialogs)
#include "tst_terminaldealdialogs.moc"
