// Positions: parsing, profit and value on quotes, links across refreshes, and
// the "DealingEvent" records raised for every change of a position or one of
// its limit orders, as the core receives them.
#include "modkit/records/coremessages.h"
#include "modules/dealing/model/positions.h"
#include "modules/dealing/protocol/bytes.h"
#include "modules/dealing/tests/common/modeldouble.h"

#include <QtTest>

#include <cstring>
#include <memory>

using namespace dealingtest;

namespace {
// "EURUSD 1.0 13456 tp50" : instrument, lots, open points, limits.
struct PositionRow
{
    // Cast to the one-byte instrument id of the wire record, so it has to lie between 0 and 255.
    int id;
    // Signed: a negative number is a sale. One lot is 1,000,000 units, so -1.0 becomes an amount
    // of -1000000.
    double lots;
    // In points, not as a price: 13456 with the four digits set below means 1.3456.
    double rate;
    double takeProfit; // money, 0 = none
    double stopLoss;
};

// Turns a readable row into the record that goes over the wire. Limits change from money to
// hundredths, so a take-profit of 50 is stored as 5000, and the digits are fixed at 4 whatever the
// instrument.
wire::Position positionOf(const PositionRow& s)
{
    wire::Position p;
    p.instrumentId = uint8_t(s.id);
    p.amount = int64_t(s.lots * 1000000.0);
    p.openRate = s.rate;
    p.digits = 4;
    // The flag follows from the money: a row with 0 gets flag 0 and amount 0, which the tests use
    // for "no limit".
    p.takeProfitFlag = s.takeProfit != 0;
    p.takeProfit = int64_t(s.takeProfit * 100);
    p.stopLossFlag = s.stopLoss != 0;
    p.stopLoss = int64_t(s.stopLoss * 100);
    return p;
}

// Writes the records back to back with no count in front, so the reader has to work out their
// number from the length. No rows give an empty array.
QByteArray list209(const QList<PositionRow>& rows)
{
    std::vector<unsigned char> out;
    dealproto::ByteWriter w(out);
    for (const PositionRow& s : rows)
        wire::WritePosition(w, 209, positionOf(s));
    return QByteArray(reinterpret_cast<const char*>(out.data()), int(out.size()));
}

// Hands the list a private buffer that is freed on return, so anything the list keeps must have
// been copied out during fillArray. An empty body is passed as a null pointer with size 0, which
// is how a refresh without positions is played.
void feed(CListPositionNlf& list, const QByteArray& bytes, int type = 209)
{
    std::unique_ptr<unsigned char[]> copy(new unsigned char[size_t(bytes.size()) + 1]);
    std::memcpy(copy.get(), bytes.constData(), size_t(bytes.size()));
    list.fillArray(type, bytes.isEmpty() ? nullptr : copy.get(), bytes.size());
}

// Sets the close price and leaves the other candle fields at zero. The positions do not follow by
// themselves here: the tests call ChangeQuote afterwards to have the profit worked out.
void quote(CInstrument* instrument, float close)
{
    fxtrCandle candle{};
    candle.close = close;
    instrument->lastValue().SetQuote(candle);
}

// Keeps the order of the recorded events, so comparing with a list checks the sequence as well as
// the codes.
QList<int> codes(const CRecordingSend& core)
{
    QList<int> out;
    for (const SentRecord& r : core.Of(CORE_EMIT_EVENT))
        out << r.code;
    return out;
}

// Packed fields are read by value (a reference to them would be misaligned).
template <typename T> T value(T field)
{
    return field;
}

// Copies the bytes out because the payload has no guaranteed alignment for T. The payload must
// hold at least sizeof(T) bytes; the size is not checked here.
template <typename T> T recordOf(const SentRecord& sent)
{
    T record;
    std::memcpy(&record, sent.payload.constData(), sizeof(T));
    return record;
}
} // namespace

// Lets a QVariant hold the row type. Qt then handles QList<PositionRow> by itself, which the
// "before" and "after" columns of the events table need.
Q_DECLARE_METATYPE(PositionRow)

class TestPositions : public QObject
{
    Q_OBJECT
    std::unique_ptr<CModelDouble> session;
    // Declared after the session, whose address it gets as owner, so that even without cleanup()
    // it would be destroyed first.
    std::unique_ptr<CListPositionNlf> list;

private slots:
    // Runs before each test function and each data row, so no position, link or recorded event
    // carries over from one row to the next.
    void init()
    {
        session = std::make_unique<CModelDouble>();
        std::vector<unsigned char> out;
        dealproto::ByteWriter w(out);
        // The last argument is the id that the rows refer to: 1 for EUR, 0 for CHF, 2 for JPY and
        // 4 for EURJPY. Id 9 is left free for the test of an unlisted instrument.
        MakeInstrum("EUR", "", 4, 1, 1).write(w);
        MakeInstrum("CHF", "", 4, 0, 0).write(w);
        MakeInstrum("JPY", "", 2, 0, 2).write(w);
        MakeInstrum("EURJPY", "JPY", 2, 0, 4).write(w);
        session->instruments.fillArray(out.data(), int(out.size()));
        list = std::make_unique<CListPositionNlf>();
        list->setOwner(session.get());
    }
    void cleanup()
    {
        // The list goes first, since its positions point to instruments that belong to the
        // session.
        list.reset();
        session.reset();
    }

    void profit_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<double>("lots");
        QTest::addColumn<double>("rate");
        QTest::addColumn<float>("price");
        QTest::addColumn<float>("profit");
        // 1,000,000 units times (1.3466 - 1.3456) is 1000 dollars; the sale in the next row is the
        // same move with the sign turned.
        QTest::newRow("EUR/USD buy") << 1 << 1.0 << 13456.0 << 1.3466f << 1000.00f;
        QTest::newRow("EUR/USD sale") << 1 << -1.0 << 13456.0 << 1.3466f << -1000.00f;
        // The gain arises in francs and is converted at the current price: 1,000,000 * (1.2100 -
        // 1.2000) = 10,000 francs, and 10,000 / 1.21 = 8264.46 dollars.
        QTest::newRow("USD/CHF buy") << 0 << 1.0 << 12000.0 << 1.2100f << 8264.46f;
    }
    void profit()
    {
        QFETCH(int, id);
        QFETCH(double, lots);
        QFETCH(double, rate);
        QFETCH(float, price);
        QFETCH(float, profit);
        feed(*list, list209({{id, lots, rate, 0, 0}}));
        // Linking comes before the quote, because ChangeQuote is given an instrument and has to
        // find the positions that belong to it.
        list->setInstrument(session->instruments);
        CInstrument* instrument = session->instruments.getInstrumentForId(id);
        quote(instrument, price);
        list->ChangeQuote(instrument);
        QCOMPARE(list->live().size(), size_t(1));
        // QCOMPARE on floats allows a small relative difference, so the expected value may be
        // rounded to cents.
        QCOMPARE(list->live()[0].profit, profit);
        // With a single position the total must equal that position's profit.
        QCOMPARE(list->profitTotal, profit);
    }

    void floatLimitsAndDigitsOfPacket150()
    {
        wire::Position p;
        p.instrumentId = 1;
        p.amount = 1000000;
        p.openRate = 13456;
        p.takeProfitFlag = 1;
        // Hundredths: 12.50 in money. The value must come back as exactly 1250 after its trip
        // through the packet's float field.
        p.takeProfit = 1250;
        p.stopLossFlag = 0;
        p.stopLoss = -100; // written as -1: not set
        std::vector<unsigned char> out;
        dealproto::ByteWriter w(out);
        wire::WritePosition(w, 150, p);
        feed(*list, QByteArray(reinterpret_cast<const char*>(out.data()), int(out.size())), 150);
        const CPositionNlf& r = list->live()[0];
        QCOMPARE(int(r.takeProfitFlag), 1);
        QCOMPARE(r.takeProfit, qint64(1250));
        QCOMPARE(int(r.stopLossFlag), 0);
        QCOMPARE(r.stopLoss, qint64(-100));
        // After reading a 150 the digits are 0, and getRate() returns the rate as it was written,
        // 13456, without scaling it to 1.3456.
        QCOMPARE(int(r.digits), 0);
        QCOMPARE(r.getRate(), 13456.0);
    }

    // The older lists carry the amount as float lots: the positions hold the
    // whole units the dealer meant (13,000, not 12,999).
    void floatLotsOfTheOlderListsAreWholeUnits_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<qint64>("units");
        // Both packet types are crossed with seven amounts, giving 14 rows. The single unit tests
        // the smallest amount, the negative ones that sales are rounded to whole units as well.
        for (const int type : {150, 173})
            for (const qint64 units : {13000LL, 7000LL, 23000LL, 1000000LL, 1LL, -13000LL, -7000LL})
                QTest::addRow("%d of %lld", type, units) << type << units;
    }
    void floatLotsOfTheOlderListsAreWholeUnits()
    {
        QFETCH(int, type);
        QFETCH(qint64, units);
        wire::Position p;
        p.instrumentId = 1;
        p.amount = units;
        p.openRate = 13456;
        std::vector<unsigned char> out;
        dealproto::ByteWriter w(out);
        wire::WritePosition(w, type, p);
        feed(*list, QByteArray(reinterpret_cast<const char*>(out.data()), int(out.size())), type);
        QCOMPARE(int(list->live().size()), 1);
        QCOMPARE(qint64(list->live()[0].amount), units);
    }

    void unlistedInstrumentIsSkipped()
    {
        // The unlisted id comes first on purpose: failing to link it must not stop the linking of
        // the position behind it.
        feed(*list, list209({{9, 1.0, 100, 0, 0}, {1, 1.0, 13456, 0, 0}}));
        list->setInstrument(session->instruments);
        QCOMPARE(list->live()[0].instrument, nullptr);
        QCOMPARE(list->live()[1].instrument, session->instruments.getInstrumentForId(1));
        CPositionNlf unknown;
        unknown.instrumentId = 9;
        fxdPosition record;
        // A fill pattern makes a write visible: the call must return 1 for the unlisted instrument
        // and leave the first byte at 0x55.
        std::memset(&record, 0x55, sizeof(record));
        QCOMPARE(unknown.FillDataFromInteface(session.get(), &record), 1);
        QCOMPARE(int(reinterpret_cast<unsigned char*>(&record)[0]), 0x55);
    }

    void linksSurviveARefresh()
    {
        feed(*list, list209({{1, 1.0, 13456, 0, 0}}));
        list->setInstrument(session->instruments);
        CInstrument* eur = session->instruments.getInstrumentForId(1);
        quote(eur, 1.3466f);
        list->ChangeQuote(eur);
        // Counted while the position is linked, so this number includes the reference held by it.
        const int references = eur->lastValue().refCount();
        feed(*list, list209({{1, 1.0, 13456, 0, 0}}));
        // setInstrument was not called after the second list, so the link must have been carried
        // over from the old position. The same goes for the profit, as no new quote came in
        // either.
        QCOMPARE(list->live()[0].instrument, eur);
        QCOMPARE(list->live()[0].profit, 1000.0f);
        feed(*list, list209({}));
        // Once the position is gone its reference to the last value must be released; a count that
        // stayed the same would mean a leaked reference.
        QCOMPARE(eur->lastValue().refCount(), references - 1);
    }

    void sortForTime()
    {
        feed(*list, list209({{1, 1, 1, 0, 0}, {2, 1, 1, 0, 0}, {0, 1, 1, 0, 0}}));
        // The rows carry no time, so it is set on the positions directly after reading.
        list->live()[0].openTime = 5.0;
        list->live()[1].openTime = 7.0;
        list->live()[2].openTime = 6.0;
        list->sortForTime(1);
        QCOMPARE(list->live()[0].instrumentId, uint8_t(0));
        QCOMPARE(list->live()[1].instrumentId, uint8_t(2));
        QCOMPARE(list->live()[2].instrumentId, uint8_t(1));
        QCOMPARE(list->live()[2].openTime, 5.0);
    }

    // As the rows show, 16011 stands for a position opened, 16012 closed and 16013 changed in
    // lots; 16008 stands for a limit set, 16009 removed and 16010 changed. The position's event
    // precedes those of its limits, except on closing, where the limit goes first.
    void events_data()
    {
        QTest::addColumn<QList<PositionRow>>("before");
        QTest::addColumn<QList<PositionRow>>("after");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("take-profit 50 to 60") << QList<PositionRow>{{1, 1.0, 13456, 50, 0}}
                                              << QList<PositionRow>{{1, 1.0, 13456, 60, 0}} << QList<int>{16010};
        QTest::newRow("lot 1 to 2 with a new stop-loss")
            << QList<PositionRow>{{1, 1.0, 13456, 0, 0}} << QList<PositionRow>{{1, 2.0, 13456, 0, 30}}
            << QList<int>{16013, 16008};
        QTest::newRow("position closed") << QList<PositionRow>{{1, 1.0, 13456, 50, 0}} << QList<PositionRow>{}
                                         << QList<int>{16009, 16012};
        // Two limits give two 16008 events, one for the take-profit and one for the stop-loss.
        QTest::newRow("position opened with both limits")
            << QList<PositionRow>{} << QList<PositionRow>{{2, 1.0, 11000, 40, 20}} << QList<int>{16011, 16008, 16008};
        QTest::newRow("lot 1 to 1.5, stop-loss gone")
            << QList<PositionRow>{{1, 1.0, 13456, 0, 30}} << QList<PositionRow>{{1, 1.5, 13456, 0, 0}}
            << QList<int>{16013, 16009};
        QTest::newRow("nothing changed") << QList<PositionRow>{{1, 1.0, 13456, 50, 0}}
                                         << QList<PositionRow>{{1, 1.0, 13456, 50, 0}} << QList<int>{};
    }
    void events()
    {
        QFETCH(QList<PositionRow>, before);
        QFETCH(QList<PositionRow>, after);
        QFETCH(QList<int>, expected);
        feed(*list, list209(before));
        list->setInstrument(session->instruments);
        // Reading the first list can raise events too. Clearing here leaves just those caused by
        // the step from "before" to "after".
        session->host.core.sent.clear();
        feed(*list, list209(after));
        QCOMPARE(codes(session->host.core), expected);
        for (const SentRecord& sent : session->host.core.Of(CORE_EMIT_EVENT)) {
            // Codes from 16011 up carry a position record, lower ones the record of a limit order;
            // the two differ in size.
            const bool position = sent.code >= 16011;
            QCOMPARE(sent.payload.size(), int(position ? FX_RECORD_SIZE(79, 1) : FX_RECORD_SIZE(78, 1)));
            QCOMPARE(sent.receiverObject, session->SessionHandle());
            void* inRecord = nullptr;
            // The session handle starts at byte 4, where a pointer may be misaligned, hence the
            // copy.
            std::memcpy(&inRecord, sent.payload.constData() + 4, sizeof(void*));
            QCOMPARE(inRecord, session->SessionHandle());
            QCOMPARE(sent.wparam, FX_WPARAM(0x2000));
        }
    }

    void eventRecords()
    {
        feed(*list, list209({{1, 1.0, 13456, 50, 0}}));
        list->setInstrument(session->instruments);
        session->host.core.sent.clear();
        // Lots and take-profit change together, so that one refresh yields both kinds of record.
        feed(*list, list209({{1, 2.0, 13456, 60, 0}}));
        const QList<SentRecord> sent = session->host.core.Of(CORE_EMIT_EVENT);
        QCOMPARE(codes(session->host.core), (QList<int>{16013, 16010}));
        const fxdPosition position = recordOf<fxdPosition>(sent[0]);
        QCOMPARE(value(position.lots), 2.0f);
        QCOMPARE(QByteArray(position.fullName), QByteArray("EUR/USD"));
        QCOMPARE(QByteArray(position.name), QByteArray("EUR"));
        QCOMPARE(int(position.instrumentId), 1);
        QCOMPARE(value(position.openPrice), 1.3456f);
        const fxdOrder order = recordOf<fxdOrder>(sent[1]);
        QCOMPARE(value(order.amount), 60.0f);
        QCOMPARE(value(order.lots), 2.0f);
        QCOMPARE(int(order.kind), 0);
        // The instrument id times 65536 plus the kind of limit: 1 * 65536 + 0 for this
        // take-profit. The stop-loss further down gives 4 * 65536 + 1 = 262145.
        QCOMPARE(value(order.orderNumber), 65536u);
        // The price at which the money is reached: 60 / 2,000,000 units = 0.00003 above the
        // opening price of 1.3456, so 1.34563. The new lots count, not the old ones.
        QCOMPARE(value(order.price), float(1.3456 + 60.0 / 2000000.0));

        CPositionNlf stop;
        stop.instrumentId = 4;
        stop.stopLossFlag = 1;
        stop.stopLoss = 2000;
        fxdOrder cross;
        QCOMPARE(stop.FillDataOrderItem(session.get(), 1, &cross), 0);
        QCOMPARE(value(cross.orderNumber), 262145u);
    }

    // Both conditions must hold before events are raised: state 2 and one completed
    // initialisation. The first two rows each miss one of them.
    void nothingBeforeTheFirstInitialisation_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("initialisedOnce");
        QTest::addColumn<bool>("raised");
        QTest::newRow("working, never initialised") << 2 << false << false;
        QTest::newRow("initialised, not working") << 1 << true << false;
        QTest::newRow("working and initialised") << 2 << true << true;
    }
    void nothingBeforeTheFirstInitialisation()
    {
        QFETCH(int, state);
        QFETCH(bool, initialisedOnce);
        QFETCH(bool, raised);
        session->state = state;
        session->initialisedOnce = initialisedOnce;
        feed(*list, list209({{1, 1.0, 13456, 50, 0}}));
        QCOMPARE(!session->host.core.Of(CORE_EMIT_EVENT).isEmpty(), raised);
    }

    void hostilePositionBodies_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("count");
        // A 209 record takes 98 bytes. The 40 bytes left over do not make a second position and
        // must be dropped.
        QTest::newRow("209 and a half") << 209 << 98 + 40 << 1;
        // Less than one whole record, so no position at all comes out of it.
        QTest::newRow("150 short") << 150 << 60 << 0;
    }
    void hostilePositionBodies()
    {
        QFETCH(int, type);
        QFETCH(int, length);
        QFETCH(int, count);
        const QByteArray bytes(length, char(1));
        feed(*list, bytes, type);
        // Live and dead positions are added up, so a partly read record would be noticed in
        // whichever of the two it landed.
        QCOMPARE(int(list->live().size() + list->dead().size()), count);
    }
};

// The moc include that follows is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestPositions)
#include "tst_positions.moc"
