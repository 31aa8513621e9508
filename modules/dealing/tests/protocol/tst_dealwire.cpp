// The wire records read and written field by field: sizes, the offsets the
// dealer and the client agree on, limits given as money amounts, and bodies
// that are short or whose texts fill their fields.
#include "modules/dealing/protocol/wire.h"

#include <QtTest>

#include <cmath>
#include <cstdint>
#include <cstring>

using dealproto::ByteReader;
using dealproto::ByteWriter;

namespace {
// Pins the binary layout of the position, change, instrument and price records. Most tests fill a
// record, write it through a ByteWriter into a vector, compare size and fixed offsets, then read
// it back through a ByteReader and compare the fields. The offsets matter because a writer and
// reader that were wrong in the same way would still agree with each other. Other tests feed short
// bodies, unterminated names and floats that have no integer value, where the readers must stay
// inside the body and give bounded results. This helper copies eight bytes because the doubles lie
// at unaligned offsets.
double f64At(const std::vector<unsigned char>& bytes, int offset)
{
    double value;
    std::memcpy(&value, bytes.data() + offset, sizeof(value));
    return value;
}

// The non-zero values differ from field to field, apart from the flags, so swapped fields show up.
// The fractions are exact in binary and the amount is a whole -150 lots, so the types that carry
// floats return them unchanged.
wire::Position samplePosition()
{
    wire::Position p;
    p.instrumentId = 7;
    p.amount = -1500000;
    p.openRate = 13456;
    p.digits = 4;
    p.takeProfitFlag = 1;
    p.takeProfit = 5000;
    p.stopLossFlag = 1;
    p.stopLoss = 3000;
    p.closedByStopLoss = 1;
    p.commission = 1.25;
    p.deadNumber = 0;
    p.closeRate = 0;
    p.closeResult = -2.5;
    p.closeTime = 40000.5;
    p.paybackLimit = 9.75;
    p.sumValue = -123456789;
    p.openTime = 40001.25;
    return p;
}
} // namespace

class TestDealWire : public QObject
{
    Q_OBJECT

private slots:
    void positionRecords_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("commissionAt");
        // In 183 the payback limit is the last field, 72 + 8 = 80. In 196 it ends at 82, which
        // leaves 8 bytes for sumValue, and the 8 more bytes of 209 hold openTime.
        QTest::addColumn<int>("paybackLimitAt"); // -1: not carried
        QTest::newRow("150") << 150 << 61 << 25 << -1;
        QTest::newRow("173") << 173 << 63 << 27 << -1;
        QTest::newRow("183") << 183 << 80 << 36 << 72;
        QTest::newRow("196") << 196 << 90 << 38 << 74;
        QTest::newRow("209") << 209 << 98 << 38 << 74;
    }
    void positionRecords()
    {
        QFETCH(int, type);
        QFETCH(int, size);
        QFETCH(int, commissionAt);
        QFETCH(int, paybackLimitAt);
        QCOMPARE(wire::PositionRecordSize(type), size);
        const wire::Position p = samplePosition();
        std::vector<unsigned char> bytes;
        ByteWriter out(bytes);
        wire::WritePosition(out, type, p);
        // The size is checked before f64At, which has no bounds check of its own.
        QCOMPARE(int(bytes.size()), size);
        QCOMPARE(f64At(bytes, commissionAt), 1.25);
        if (paybackLimitAt >= 0)
            QCOMPARE(f64At(bytes, paybackLimitAt), 9.75);

        const std::vector<wire::Position> back = wire::ReadPositions(bytes.data(), int(bytes.size()), type);
        QCOMPARE(int(back.size()), 1);
        const wire::Position& r = back[0];
        QCOMPARE(int(r.instrumentId), 7);
        QCOMPARE(r.amount, qint64(-1500000));
        QCOMPARE(r.openRate, 13456.0);
        // Types 150 and 173 do not carry the digits, so the reader leaves 0 there. The payback
        // limit, sumValue and openTime below follow the same pattern for the types without them.
        QCOMPARE(int(r.digits), type == 150 || type == 173 ? 0 : 4);
        QCOMPARE(int(r.takeProfitFlag), 1);
        QCOMPARE(r.takeProfit, qint64(5000));
        QCOMPARE(r.stopLoss, qint64(3000));
        QCOMPARE(int(r.closedByStopLoss), 1);
        QCOMPARE(r.commission, 1.25);
        QCOMPARE(r.closeTime, 40000.5);
        QCOMPARE(r.paybackLimit, paybackLimitAt >= 0 ? 9.75 : 0.0);
        QCOMPARE(r.sumValue, type == 196 || type == 209 ? qint64(-123456789) : qint64(0));
        QCOMPARE(r.openTime, type == 209 ? 40001.25 : 0.0);
    }

    void recordCountIsBoundedByTheBody_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("records");
        // The sum binds tighter than the stream operator, so the length is 147. At 98 bytes a
        // record that gives one record, and the remaining 49 bytes are ignored.
        QTest::newRow("209 one and a half") << 209 << 98 + 49 << 1;
        QTest::newRow("209 short of one") << 209 << 97 << 0;
        QTest::newRow("150 two") << 150 << 122 << 2;
        // 90 is not a position type, so 200 bytes must give no records rather than a division by
        // an unknown size.
        QTest::newRow("unknown type") << 90 << 200 << 0;
    }
    void recordCountIsBoundedByTheBody()
    {
        QFETCH(int, type);
        QFETCH(int, length);
        QFETCH(int, records);
        // Exactly the body, on the heap, so the sanitizer sees any overread.
        std::unique_ptr<unsigned char[]> body(new unsigned char[size_t(length)]);
        std::memset(body.get(), 1, size_t(length));
        QCOMPARE(int(wire::ReadPositions(body.get(), length, type).size()), records);
        // A null body gives no records, whatever length is claimed for it.
        QCOMPARE(int(wire::ReadPositions(nullptr, length, type).size()), 0);
    }

    void floatLimits_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("flag");
        QTest::addColumn<qint64>("hundredths");
        // -1 and 0 both mean that no limit is set. Only the flag says so: the amount is still
        // converted, here to -100.
        QTest::newRow("-1 not set") << -1.0 << 0 << qint64(-100);
        QTest::newRow("0 not set") << 0.0 << 0 << qint64(0);
        QTest::newRow("12.5") << 12.5 << 1 << qint64(1250);
        // Rounded to float32 this value is exactly -1, so it counts as not set.
        QTest::newRow("-1 within float precision") << -1.00000001 << 0 << qint64(-100);
        // Other negative values are real limits; testing for "below zero" would lose them.
        QTest::newRow("-2") << -2.0 << 1 << qint64(-200);
        // Found by the frame fuzz target: values without an integer.
        QTest::newRow("NaN not set") << std::nan("") << 0 << qint64(0);
        QTest::newRow("infinity not set") << HUGE_VAL << 0 << qint64(0);
        // 1e300 is finite, so the flag is set and the amount stops at the largest 64-bit value
        // instead of overflowing in the conversion.
        QTest::newRow("1e300 stops at the range") << 1e300 << 1 << qint64(INT64_MAX);
    }

    void floatAmountsWithoutAnIntegerAreBounded_data()
    {
        QTest::addColumn<float>("amount");
        QTest::addColumn<qint64>("units");
        QTest::newRow("NaN") << std::nanf("") << qint64(0);
        // Unlike a limit, which becomes 0 for infinity, an infinite amount goes to the end of the
        // 64-bit range that matches its sign. NaN gives 0 in both cases.
        QTest::newRow("+infinity") << HUGE_VALF << qint64(INT64_MAX);
        QTest::newRow("-infinity") << -HUGE_VALF << qint64(INT64_MIN);
        // The factor is 10,000, so 150.0 on the wire reads as 1,500,000 units.
        QTest::newRow("1.5 lots") << 150.0f << qint64(1500000);
    }
    void floatAmountsWithoutAnIntegerAreBounded()
    {
        QFETCH(float, amount);
        QFETCH(qint64, units);
        for (int type : {148, 178}) {
            // The record is built by hand, so that NaN and infinity reach the reader; Change holds
            // its amount as an integer and could not supply them. The float follows one leading
            // byte.
            std::vector<unsigned char> body;
            dealproto::ByteWriter w(body);
            w.u8(1);
            w.f32(amount);
            // Fills the rest with zeros up to the full record size, so that the reader does not
            // run short after the amount.
            body.resize(size_t(wire::ChangeRecordSize(type)), 0);
            dealproto::ByteReader in(body.data(), int(body.size()));
            wire::Change change;
            wire::ReadChange(in, type, change);
            QCOMPARE(qint64(change.amount), units);
        }
    }
    // The dealer writes whole units as float lots (units / 10,000 in a
    // float32); every record that carries them reads the same whole units
    // back, although float32 holds 1.3 as 1.29999995.
    void floatLotsReadAsWholeUnits_data()
    {
        QTest::addColumn<qint64>("units");
        // 13,000 units travel as 1.29999995, which gives about 12999.9995 when multiplied back in
        // double precision. Cutting off the fraction would yield 12,999, so the reader has to
        // round to nearest, and the 12,999 row shows that it does not round too far. The negative
        // rows check the same on the other side of zero.
        for (const qint64 units : {13000LL, 7000LL, 23000LL, 1000000LL, 1LL, 100LL, 12999LL, 5000LL, 130000LL,
                                   -13000LL, -7000LL, -1LL, 0LL})
            QTest::addRow("%lld", units) << units;
    }
    void floatLotsReadAsWholeUnits()
    {
        QFETCH(qint64, units);
        for (const int type : {148, 149, 178, 179}) {
            wire::Change c;
            c.instrumentId = 4;
            c.amount = units;
            c.rate = 13456;
            std::vector<unsigned char> bytes;
            ByteWriter out(bytes);
            wire::WriteChange(out, type, c);
            ByteReader in(bytes.data(), int(bytes.size()));
            wire::Change r;
            wire::ReadChange(in, type, r);
            QVERIFY(in.ok());
            // The message names the type and the value read, because the row name gives only the
            // units and the loop runs through four types.
            QVERIFY2(r.amount == units, qPrintable(QStringLiteral("%1: %2").arg(type).arg(r.amount)));
        }
        for (const int type : {150, 173}) {
            wire::Position p = samplePosition();
            // Only the amount is replaced; the other sample fields stay so that the record is
            // complete.
            p.amount = units;
            std::vector<unsigned char> bytes;
            ByteWriter out(bytes);
            wire::WritePosition(out, type, p);
            const std::vector<wire::Position> read = wire::ReadPositions(bytes.data(), int(bytes.size()), type);
            QCOMPARE(int(read.size()), 1);
            QVERIFY2(read[0].amount == units, qPrintable(QStringLiteral("%1: %2").arg(type).arg(read[0].amount)));
        }
    }

    void floatLimits()
    {
        QFETCH(double, value);
        QFETCH(int, flag);
        QFETCH(qint64, hundredths);
        // The outputs start at 9, a value no row expects, so a function that left them alone for
        // an unset limit would fail.
        uint8_t f = 9;
        int64_t h = 9;
        wire::LimitFromFloat(value, f, h);
        QCOMPARE(int(f), flag);
        QCOMPARE(qint64(h), hundredths);
    }

    void changeRecords_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("commissionAt");
        QTest::addColumn<int>("commissionKindAt");
        QTest::addColumn<int>("paybackAt"); // -1 when not carried
        QTest::addColumn<int>("resultAt");
        // The request id expected after reading: only 191 returns the 77 that was written, 180
        // gives -1 and the other two give 0.
        QTest::addColumn<int>("requestId");
        QTest::newRow("148") << 148 << 41 << 23 << 31 << -1 << -1 << 0;
        QTest::newRow("179") << 179 << 43 << 25 << 33 << -1 << -1 << 0;
        // In each row the commission kind follows the eight bytes of the commission, and the
        // result follows the payback: 33 + 8 = 41 and 50 + 8 = 58.
        QTest::newRow("180") << 180 << 67 << 33 << 41 << 50 << 58 << -1;
        QTest::newRow("191") << 191 << 76 << 35 << 43 << 52 << 60 << 77;
    }
    void changeRecords()
    {
        QFETCH(int, type);
        QFETCH(int, size);
        QFETCH(int, commissionAt);
        QFETCH(int, commissionKindAt);
        QFETCH(int, paybackAt);
        QFETCH(int, resultAt);
        QFETCH(int, requestId);
        wire::Change c;
        c.instrumentId = 4;
        c.amount = 1000000;
        c.rate = 13456;
        c.takeProfitFlag = 1;
        c.takeProfit = 2500;
        c.commission = 3.5;
        c.commissionKind = 2;
        c.commissionPayback = 0.75;
        c.result = -12.25;
        c.requestId = 77;
        // The value read back is compared with this one, so 191 is expected to return 0 and the
        // other types 1.
        c.operation = type == 191 ? 0 : 1;
        std::vector<unsigned char> bytes;
        ByteWriter out(bytes);
        wire::WriteChange(out, type, c);
        QCOMPARE(int(bytes.size()), size);
        QCOMPARE(wire::ChangeRecordSize(type), size);
        QCOMPARE(f64At(bytes, commissionAt), 3.5);
        QCOMPARE(int(bytes[size_t(commissionKindAt)]), 2);
        if (paybackAt >= 0) {
            QCOMPARE(f64At(bytes, paybackAt), 0.75);
            QCOMPARE(f64At(bytes, resultAt), -12.25);
        }
        ByteReader in(bytes.data(), int(bytes.size()));
        wire::Change r;
        wire::ReadChange(in, type, r);
        QVERIFY(in.ok());
        // Nothing may be left over: together with ok() this shows that the reader consumes exactly
        // the bytes the writer produced.
        QCOMPARE(in.remaining(), 0);
        QCOMPARE(int(r.instrumentId), 4);
        QCOMPARE(r.amount, qint64(1000000));
        QCOMPARE(r.rate, 13456.0);
        QCOMPARE(r.takeProfit, qint64(2500));
        QCOMPARE(int(r.operation), int(c.operation));
        QCOMPARE(r.requestId, requestId);
    }

    void instrumNamesAreBounded()
    {
        // Both names fill their 7 bytes without a zero; the symbol is never terminated.
        const QByteArray raw =
            QByteArray("ABCDEFG") + "HIJKLMN" + QByteArray::fromHex("1027") + char(1) + char(4) + char(9) + "EURUSD";
        QCOMPARE(raw.size(), 25);
        // The block is exactly as long as the record, so a text read past its field at the end
        // leaves the allocation.
        std::unique_ptr<unsigned char[]> body(new unsigned char[25]);
        std::memcpy(body.get(), raw.constData(), 25);
        ByteReader in(body.get(), 25);
        wire::Instrum instrument;
        instrument.read(in);
        QVERIFY(in.ok());
        QCOMPARE(instrument.nameText(), QString("ABCDEFG"));
        QCOMPARE(instrument.secondNameText(), QString("HIJKLMN"));
        QCOMPARE(instrument.symbolText(), QString("EURUSD"));
        QCOMPARE(int(instrument.pointScale), 10000);
        QCOMPARE(int(instrument.id), 9);
        std::vector<unsigned char> back;
        ByteWriter out(back);
        instrument.write(out);
        // Comparing all 25 bytes also covers the fields that have no check of their own above.
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(back.data()), int(back.size())), raw);
    }

    void priceAndInfoRecords()
    {
        wire::Price price;
        price.instrumentId = 3;
        // A negative id shows that the sign survives the round trip.
        price.offerId = -5;
        price.price = 13460;
        price.seconds = 8;
        price.commission = 1.5;
        price.flag = 1;
        std::vector<unsigned char> bytes;
        ByteWriter out(bytes);
        price.write(out);
        // The cast gives both sides the same type, which QCOMPARE requires.
        QCOMPARE(int(bytes.size()), int(wire::Price::Size));
        ByteReader in(bytes.data(), int(bytes.size()));
        wire::Price back;
        back.read(in);
        QCOMPARE(back.offerId, -5);
        QCOMPARE(int(back.price), 13460);
        QCOMPARE(back.commission, 1.5);

        std::vector<unsigned char> info;
        ByteWriter infoOut(info);
        wire::InstrInfo().write(infoOut);
        QCOMPARE(int(info.size()), int(wire::InstrInfo::Size));
    }

    void readerNeverPassesTheEnd()
    {
        const unsigned char three[] = {1, 2, 3};
        ByteReader in(three, 3);
        QCOMPARE(int(in.u16()), 0x0201);
        // One byte is left and four are needed. The read returns 0, marks the reader as failed and
        // drops the remaining byte, so the next u8() gives 0 and not 3.
        QCOMPARE(in.u32(), 0u);
        QVERIFY(!in.ok());
        QCOMPARE(in.remaining(), 0);
        QCOMPARE(int(in.u8()), 0);
    }
};

QTEST_MAIN(TestDealWire)
#include "tst_dealwire.moc"
