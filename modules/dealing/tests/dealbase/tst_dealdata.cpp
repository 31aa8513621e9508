// A deal request's record and its 48-byte instant form, and the senders
// through a session logged in to the scripted dealer.
#include "modkit/module/messlog.h"
#include "modkit/testing/loopbackpeer.h"
#include "modkit/text/helpers.h"
#include "modules/dealing/deal/dealdata.h"
#include "modules/dealing/deal/workdeal.h"
#include "modules/dealing/protocol/bytes.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/tests/common/modeldouble.h"
#include "modules/dealing/tests/dealbase/loggedsession.h"

#include <QtTest>

#include <cstring>

using namespace dealingtest;
using deal_data::CDealData;

namespace {
// The bytes come out lowest first, and bits above the width are dropped. The cast to unsigned
// keeps a negative value's two's complement pattern, so le(-250, 8) is 06 followed by seven FF
// bytes, and le(0x01020304, 4) is 04 03 02 01.
QByteArray le(int64_t value, int width)
{
    QByteArray out;
    for (int i = 0; i < width; ++i)
        out.append(char((uint64_t(value) >> (8 * i)) & 0xFF));
    return out;
}
// Copies the bit pattern of the double. Passing the value straight to le() would convert it to a
// whole number and lose the fraction.
QByteArray leDouble(double value)
{
    int64_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return le(bits, 8);
}
// memcpy is used because the fields sit at odd offsets such as 1 and 5, where reading through a
// float pointer would be misaligned. There is no bounds check, so compare the body size before
// calling.
float f32At(const QByteArray& body, int offset)
{
    float value;
    std::memcpy(&value, body.constData() + offset, 4);
    return value;
}
double f64At(const QByteArray& body, int offset)
{
    double value;
    std::memcpy(&value, body.constData() + offset, 8);
    return value;
}
} // namespace

// The session is logged in once and shared by all the tests, so frames pile up at the dealer from
// one test to the next. Tests that send must look only at the frames sentUpToMarker() returns, not
// at the whole list.
class TestDealData : public QObject
{
    Q_OBJECT
    SocketTestEnvironment env;
    std::unique_ptr<CLoggedSession> logged;
    std::unique_ptr<messLog> log;

    CInstrument* eurusd() const { return logged->session->Instruments()->getInstrumentForId(1); }

    // The frames of the request packets that arrive after a marker frame:
    // the marker (a price request for instrument 99) shows that everything
    // sent before it has arrived.
    QList<Frame> sentUpToMarker()
    {
        // Frames before this count belong to earlier tests. The callers send their request and
        // come here directly, with no wait of their own between, so that the request arrives after
        // the count is taken.
        const int before = logged->dealer->Frames().size();
        logged->session->QuarneRequestNlf(99, 0, 0, 0);
        // Type 146 is also the type of an ordinary price request, so the first body byte, the
        // instrument id, tells the marker apart. The search starts at the earlier count because
        // each call sends the same marker, and an old one would end the wait too soon.
        auto markerArrived = [&]() {
            const QList<Frame>& all = logged->dealer->Frames();
            for (int i = before; i < all.size(); ++i)
                if (all[i].type == 146 && all[i].body.size() > 0 && uchar(all[i].body[0]) == 99)
                    return true;
            return false;
        };
        if (!QTest::qWaitFor(markerArrived, 10000))
            return {};
        QList<Frame> out;
        const QList<Frame>& all = logged->dealer->Frames();
        for (int i = before; i < all.size(); ++i) {
            if (all[i].type == 146 && uchar(all[i].body[0]) == 99)
                break;
            // Frames of other roles and of type 28 may come in between. They are left out so that
            // the tests can compare exact frame counts.
            if (all[i].role == RoleDealer && all[i].type != 28)
                out << all[i];
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        env.setUp();
        // The log is registered before the session exists, and only as a raw pointer, so this
        // object keeps ownership. dealsThroughTheDealer() later reads the same file back to find
        // the refusal messages.
        log = std::make_unique<messLog>("Vur", "dealbase.log", 3);
        log->setNameFile(QDir::current().filePath("dealbase.log"));
        dealproto::SetLog(log.get());
        logged = std::make_unique<CLoggedSession>();
        // When a check fails in initTestCase(), Qt Test runs none of the test functions. The tests
        // can therefore use the session and eurusd() without checking them again.
        QVERIFY(logged->logIn());
        QVERIFY(eurusd());
    }
    void cleanupTestCase()
    {
        // The session goes first, while the log it may write to is still registered. The
        // registered pointer is then cleared before the log itself is destroyed along with this
        // object.
        logged.reset();
        dealproto::SetLog(nullptr);
    }

    // The record must stay trivially copyable: a member that owns memory, such as a QString, would
    // make this bytewise copy invalid. The instrument is held as a plain pointer, so both records
    // refer to the same one.
    void trivialCopyKeepsEverything()
    {
        CDealData data;
        data.SetInstr(eurusd());
        QVERIFY(data.StartDeal(42));
        data.amount = -150000;
        CDealData copy;
        std::memcpy(static_cast<void*>(&copy), &data, sizeof(CDealData));
        QCOMPARE(copy.instrument(), eurusd());
        QCOMPARE(copy.protocolBytes(), data.protocolBytes());
    }

    void protocolBytes_data()
    {
        QTest::addColumn<qlonglong>("amount");
        QTest::addColumn<int>("range");
        QTest::addColumn<int>("takeProfitSet");
        QTest::addColumn<qlonglong>("takeProfit");
        QTest::addColumn<int>("stopLossSet");
        QTest::addColumn<qlonglong>("stopLoss");
        QTest::addColumn<int>("requotes");
        // The rows cover negative amounts and levels, and values beyond 32 bits: 3,000,000,000 and
        // 99,999,999,999 come out right only if their fields are eight bytes wide from end to end.
        QTest::newRow("sale of 150,000, any price, take-profit 12.34, no stop-loss")
            << -150000LL << 0xFFFF << 1 << 1234LL << 0 << 0LL << 1;
        QTest::newRow("purchase of 3,000,000,000, range 5, both levels")
            << 3000000000LL << 5 << 1 << 99999999999LL << 1 << -250LL << 0;
    }
    void protocolBytes()
    {
        QFETCH(qlonglong, amount);
        QFETCH(int, range);
        QFETCH(int, takeProfitSet);
        QFETCH(qlonglong, takeProfit);
        QFETCH(int, stopLossSet);
        QFETCH(qlonglong, stopLoss);
        QFETCH(int, requotes);

        // The instrument has 4 digits and id 7. The close of 1.23456 becomes 12345.6 points, which
        // is rounded to the 12346 expected below. The quote has to be in place before the record
        // is given the instrument and started.
        CInstrument instrument(nullptr, MakeInstrum("EUR", "", 4, 1, 7));
        fxtrCandle quote{};
        quote.time = 1700000000;
        quote.close = 1.23456f;
        instrument.lastValue().SetQuote(quote);

        CDealData data;
        data.SetInstr(&instrument);
        // StartDeal() needs an instrument and clears the request fields, so SetInstr() comes
        // before it and the amount, range, levels and requote count after it.
        QVERIFY(data.StartDeal(0x01020304));
        data.setWdOperation(3);
        data.amount = amount;
        data.range = uint16_t(range);
        data.takeProfit = {uint8_t(takeProfitSet), takeProfit};
        data.stopLoss = {uint8_t(stopLossSet), stopLoss};
        data.requoteCount = uint16_t(requotes);
        data.commission = 7.5; // not part of the body
        data.flag = 1; // nor this

        // The offsets are request id 0, operation 4, instrument id 5, amount 6, rate 14, range 18,
        // take-profit flag 20 and value 21, stop-loss flag 29 and value 30, requotes 38, and quote
        // time 40 as a double. Kind 3 was set above, and it is stored as operation 1.
        const QByteArray expected = le(0x01020304, 4) + le(1, 1) + le(7, 1) + le(amount, 8) + le(12346, 4) +
            le(range, 2) + le(takeProfitSet, 1) + le(takeProfit, 8) + le(stopLossSet, 1) + le(stopLoss, 8) +
            le(requotes, 2) + leDouble(UnixToDateTime(1700000000));
        QCOMPARE(expected.size(), 48);
        QCOMPARE(data.protocolBytes().toHex(' '), expected.toHex(' '));
        // The record can give its body in two ways, as bytes and through the packet structure.
        // Both must agree byte for byte.
        idsInstantExec body;
        data.getProtocolData(body);
        QCOMPARE(body.bytes(), expected);
    }

    // Several kinds share one operation: 0, 2 and 3 all change an existing position and give 1,
    // while 1 closes it and gives 2. Kinds outside the range, here 5 and -1, fall back to 0, the
    // same as opening.
    void operationByDealKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("operation");
        QTest::newRow("open") << 4 << 0;
        QTest::newRow("increase") << 0 << 1;
        QTest::newRow("decrease") << 2 << 1;
        QTest::newRow("reverse") << 3 << 1;
        QTest::newRow("close") << 1 << 2;
        QTest::newRow("none") << 5 << 0;
        QTest::newRow("negative") << -1 << 0;
    }
    void operationByDealKind()
    {
        QFETCH(int, kind);
        QFETCH(int, operation);
        CDealData data;
        // Kind 1 first makes the operation 2. Without it, the rows that expect 0 would also pass
        // if the second call did nothing.
        data.setWdOperation(1);
        data.setWdOperation(kind);
        QCOMPARE(data.operation(), operation);
        QCOMPARE(uchar(data.protocolBytes().at(4)), uchar(operation));
    }

    // StartDeal() must refuse before it clears anything, so the body is compared as a whole.
    // getFltRate() also fails without an instrument, and it leaves the caller's variable at 1.
    void startWithoutInstrumentChangesNothing()
    {
        CDealData data;
        data.amount = 5;
        data.range = 3;
        data.requoteCount = 2;
        data.setRate(777);
        const QByteArray before = data.protocolBytes();
        QVERIFY(!data.StartDeal(9));
        QCOMPARE(data.protocolBytes(), before);
        QCOMPARE(data.requestId(), 0);
        float price = 1;
        QVERIFY(!data.getFltRate(price));
        QCOMPARE(price, 1.0f);
    }

    // Without a quote there is nothing to take over, so only the instrument id changes. The
    // instrument's 4 digits then turn the stored 13456 points into 1.3456.
    void instrumentWithoutQuoteKeepsRateAndTime()
    {
        CInstrument quiet(nullptr, MakeInstrum("CHF", "", 4, 0, 3));
        CDealData data;
        data.setRate(13456);
        data.quoteTime = 45000.5;
        data.SetInstr(&quiet);
        QCOMPARE(data.getRate(), 13456);
        QCOMPARE(data.quoteTime, 45000.5);
        QCOMPARE(int(data.instrumentId()), 3);
        float price = 0;
        QVERIFY(data.getFltRate(price));
        QCOMPARE(price, 1.3456f);

        // A null instrument keeps the id it had.
        data.SetInstr(nullptr);
        QCOMPARE(int(data.instrumentId()), 3);
        QCOMPARE(data.instrument(), nullptr);
    }

    void startClearsTheRequestButKeepsRateAndTime()
    {
        CDealData data;
        data.SetInstr(eurusd());
        // Rate and time are set after SetInstr(), so the values expected below are known whether
        // or not the instrument has a quote.
        data.setRate(12000);
        data.quoteTime = 3.5;
        data.commission = 2;
        data.amount = 10;
        data.range = 4;
        data.takeProfit = {1, 100};
        data.requoteCount = 3;
        data.setWdOperation(1);
        QVERIFY(data.StartDeal(17));
        QCOMPARE(data.requestId(), 17);
        QCOMPARE(data.operation(), 0);
        QCOMPARE(data.amount, 0);
        QCOMPARE(int(data.range), 0);
        QCOMPARE(int(data.takeProfit.set), 0);
        QCOMPARE(int(data.requoteCount), 0);
        QCOMPARE(data.getRate(), 12000);
        QCOMPARE(data.quoteTime, 3.5);
        QCOMPARE(data.commission, 2.0);
    }

    // A sale of 0.15 lot asks its price with -15 in the float field, the
    // take-profit as money and an unset stop-loss as 0.
    void priceRequestThroughTheDealer()
    {
        CDealData data;
        data.SetInstr(eurusd());
        QVERIFY(data.StartDeal(logged->session->GetNextProcessId()));
        data.amount = -150000;
        data.takeProfit = {1, 1234};
        data.stopLoss = {0, 0};
        work_deal::CWorkDeal sender(logged->session.get());
        sender.StartDeal(data);
        const QList<Frame> frames = sentUpToMarker();
        QCOMPARE(frames.size(), 1);
        const QByteArray body = frames[0].body;
        QCOMPARE(frames[0].type, 146);
        // The body is the instrument id in one byte, the amount as a float at 1, and two doubles
        // at 5 and 13, 21 bytes in all. The amount is divided by 10,000, and the levels, held in
        // hundredths, by 100: 1234 becomes 12.34.
        QCOMPARE(body.size(), 21);
        QCOMPARE(uchar(body[0]), uchar(1));
        QCOMPARE(f32At(body, 1), -15.0f);
        QCOMPARE(f64At(body, 5), 12.34);
        QCOMPARE(f64At(body, 13), 0.0);
    }

    void dealsThroughTheDealer_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("packet"); // 0: nothing sent
        QTest::addColumn<bool>("sent");
        // The three packets follow the operations 0, 1 and 2 that the kinds map to. A rate of
        // 65535 is still sent, while 70000 and -1 are refused before any packet goes out.
        QTest::newRow("open") << 4 << 13456 << 174 << true;
        QTest::newRow("change") << 0 << 13456 << 175 << true;
        QTest::newRow("close") << 1 << 65535 << 176 << true;
        QTest::newRow("rate of 70000 is refused") << 4 << 70000 << 0 << false;
        QTest::newRow("negative rate is refused") << 1 << -1 << 0 << false;
    }
    void dealsThroughTheDealer()
    {
        QFETCH(int, operation);
        QFETCH(int, rate);
        QFETCH(int, packet);
        QFETCH(bool, sent);
        CDealData data;
        data.SetInstr(eurusd());
        QVERIFY(data.StartDeal(logged->session->GetNextProcessId()));
        data.setWdOperation(operation);
        data.setRate(rate);
        data.amount = 250000;
        data.takeProfit = {1, 1234};
        data.stopLoss = {1, -999};
        data.commission = 0.75;
        work_deal::CWorkDeal sender(logged->session.get());
        // The log is shared by all the rows, and an earlier refusal leaves the same words in it.
        // Reading from this size onwards finds only what this deal added.
        const qint64 logBefore = QFileInfo(log->fileName()).size();
        QCOMPARE(sender.BuyDeal(data), sent);
        const QList<Frame> frames = sentUpToMarker();
        if (!packet) {
            QCOMPARE(frames.size(), 0);
            QFile file(log->fileName());
            QVERIFY(file.open(QIODevice::ReadOnly));
            file.seek(logBefore);
            const QString added = QString::fromUtf8(file.readAll());
            QVERIFY2(added.contains(QStringLiteral("Error in <CWorkDeal::BuyDeal>")), qPrintable(added));
            QVERIFY(added.contains(QString::number(rate)));
            return;
        }
        QCOMPARE(frames.size(), 1);
        QCOMPARE(frames[0].type, packet);
        const QByteArray body = frames[0].body;
        // The fields are instrument id 0, amount 1 and rate 5 as floats, then take-profit 9,
        // stop-loss 17 and commission 25 as doubles. 250,000 units become 25, and the last byte
        // repeats the packet type. The rate travels in points, not as a price.
        QCOMPARE(body.size(), 43);
        QCOMPARE(uchar(body[0]), uchar(1));
        QCOMPARE(f32At(body, 1), 25.0f);
        QCOMPARE(f32At(body, 5), float(rate));
        QCOMPARE(f64At(body, 9), 12.34);
        QCOMPARE(f64At(body, 17), -9.99);
        QCOMPARE(f64At(body, 25), 0.75);
        QCOMPARE(uchar(body[33]), uchar(0));
        QCOMPARE(uchar(body[42]), uchar(packet));
    }

    void operationOutsideTheDealsSendsNothing()
    {
        CDealData data;
        data.SetInstr(eurusd());
        QVERIFY(data.StartDeal(1));
        data.setRate(100);
        // setOperation() stores the number as it is, whereas setWdOperation() gives only 0, 1 or 2
        // for the kinds tested above. The rate is a valid one, so only the operation can cause the
        // refusal.
        data.setOperation(3);
        work_deal::CWorkDeal sender(logged->session.get());
        QVERIFY(!sender.BuyDeal(data));
        QCOMPARE(sentUpToMarker().size(), 0);
    }

    void instantRequestCarriesTheRecord()
    {
        CDealData data;
        data.SetInstr(eurusd());
        QVERIFY(data.StartDeal(logged->session->GetNextProcessId()));
        data.amount = -150000;
        data.range = 0xFFFF;
        data.setRate(12345);
        work_deal::CWorkDealInstant sender(logged->session.get());
        sender.StartDeal(data);
        const QList<Frame> frames = sentUpToMarker();
        QCOMPARE(frames.size(), 1);
        QCOMPARE(frames[0].type, 190);
        QCOMPARE(frames[0].body, data.protocolBytes());
        dealproto::ByteReader in(reinterpret_cast<const unsigned char*>(frames[0].body.constData()), 48);
        // Skips the four-byte request id, the operation and the instrument id. The amount behind
        // them is in full units, unlike the float of the price request, which is divided by
        // 10,000.
        in.skip(6);
        QCOMPARE(in.i64(), -150000);
    }
};

QTEST_MAIN(TestDealData)
#include "tst_dealdata.moc"
