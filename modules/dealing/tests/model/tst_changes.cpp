// Change confirmations: every record form read field by field into the
// session's change list, whole records only, and the price digits the
// confirmation pages ask for.
#include "modules/dealing/model/changes.h"
#include "modules/dealing/protocol/bytes.h"
#include "modules/dealing/protocol/idspacket.h"
#include "modules/dealing/tests/common/modeldouble.h"

#include <QtTest>

using namespace dealingtest;

namespace {
// Writes the changes back to back in the record form of the given type, then appends filler bytes
// that stand for a record cut short. The returned QByteArray holds its own copy, so it stays valid
// after the local vector is gone.
QByteArray recordsOf(int type, const QList<wire::Change>& changes, int extra = 0)
{
    std::vector<unsigned char> out;
    dealproto::ByteWriter w(out);
    for (const wire::Change& c : changes)
        wire::WriteChange(w, type, c);
    for (int i = 0; i < extra; ++i)
        w.u8(0xEE);
    return QByteArray(reinterpret_cast<const char*>(out.data()), int(out.size()));
}

// Each group of record forms has its own Init method on the list, and the packet type picks it. A
// type without a case, such as 191, goes to InitPacketInstant, so a new form needs its own case
// here or it is read as that one.
void initFrom(CListChangePosNlf& list, int type, const QByteArray& body)
{
    const CIdsPacket packet(type, body.constData(), body.size());
    switch (type) {
    case 148:
    case 149:
        list.InitPacket(packet);
        break;
    case 178:
    case 179:
        list.InitPacketEx(packet);
        break;
    case 180:
        list.InitPacketExComm(packet);
        break;
    default:
        list.InitPacketInstant(packet);
    }
}
} // namespace

class TestChanges : public QObject
{
    Q_OBJECT

private slots:
    void recordsAreReadPerForm_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("longForm");
        QTest::addColumn<int>("requestId");
        QTest::addColumn<int>("instant");
        QTest::addRow("148") << 148 << 0 << 0 << 0;
        QTest::addRow("179") << 179 << 0 << 0 << 0;
        QTest::addRow("180 carries -1 as request") << 180 << 1 << -1 << 0;
        QTest::addRow("191 carries its request") << 191 << 1 << 17 << 1;
    }
    // The same source record goes through four forms, and the checks show what each form hands on.
    // Amount, rate, take profit and commission must arrive in all four, while the request, sum,
    // payback and operation depend on the type.
    void recordsAreReadPerForm()
    {
        QFETCH(int, type);
        QFETCH(int, longForm);
        QFETCH(int, requestId);
        QFETCH(int, instant);
        wire::Change c;
        c.instrumentId = 4;
        c.amount = 150000;
        c.rate = 13456;
        c.takeProfitFlag = 1;
        c.takeProfit = 5000;
        c.commission = 2.5;
        c.commissionKind = 1;
        c.commissionPayback = 1.25;
        c.result = -3.5;
        // Request 17 is set for every row, but only 191 gives it back: 148 and 179 end with 0, and
        // 180 with -1.
        c.requestId = 17;
        // Too large for 32 bits, so a read cut down to an int would not compare equal.
        c.sumValue = 123456789012LL;
        c.operation = 3;
        CModelDouble session;
        CListChangePosNlf list(&session);
        // Two whole records and a remainder that is ignored.
        initFrom(list, type, recordsOf(type, {c, c}, wire::ChangeRecordSize(type) - 1));
        QCOMPARE(list.count(), 2);
        const CChangePosNlf& r = list[0];
        QCOMPARE(r.confirmState, 1);
        QCOMPARE(r.longForm, longForm);
        QCOMPARE(r.instrumentId, uint8_t(4));
        QCOMPARE(r.amount, int64_t(150000));
        QCOMPARE(r.rate, 13456.0);
        QCOMPARE(r.takeProfitFlag, uint8_t(1));
        QCOMPARE(r.takeProfit, int64_t(5000));
        QCOMPARE(r.commission, 2.5);
        QCOMPARE(r.requestId, requestId);
        QCOMPARE(r.instantMarker, instant);
        QCOMPARE(r.sumValue, type == 191 ? int64_t(123456789012LL) : int64_t(0));
        // The payback arrives with 180 and 191, while 148 and 179 leave it at 0.0. The operation
        // goes the other way: 191 alone yields 0 instead of 3.
        QCOMPARE(r.commissionPayback, type >= 180 ? 1.25 : 0.0);
        QCOMPARE(r.operation, uint8_t(type == 191 ? 0 : 3));
        QCOMPARE(r.session, static_cast<const IModelOwner*>(&session));
    }

    // 148, 149, 178 and 179 carry the amount as float lots: the change
    // holds the whole units the dealer meant (13,000, not 12,999).
    void floatLotsAreWholeUnits_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<qint64>("units");
        for (const int type : {148, 149, 178, 179})
            for (const qint64 units : {13000LL, 7000LL, 23000LL, 1000000LL, 1LL, -13000LL, -7000LL})
                QTest::addRow("%d of %lld", type, units) << type << units;
    }
    // Many decimal fractions have no exact float value, so cutting off the scaled product can end
    // one unit short. Negative amounts are included because rounding has to work away from zero on
    // that side too.
    void floatLotsAreWholeUnits()
    {
        QFETCH(int, type);
        QFETCH(qint64, units);
        wire::Change c;
        c.instrumentId = 1;
        c.amount = units;
        c.rate = 13456;
        CModelDouble session;
        CListChangePosNlf list(&session);
        initFrom(list, type, recordsOf(type, {c}));
        QCOMPARE(list.count(), 1);
        // The casts give QCOMPARE the same type on both sides, since int64_t and qint64 are
        // distinct types on some platforms.
        QCOMPARE(qint64(list[0].amount), units);
        QCOMPARE(list[0].longForm, 0);
    }

    void anEmptyOrShortBodyGivesAnEmptyList_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("length");
        QTest::addRow("148 empty") << 148 << 0;
        QTest::addRow("148 of 40") << 148 << 40;
        QTest::addRow("191 of 75") << 191 << 75;
    }
    void anEmptyOrShortBodyGivesAnEmptyList()
    {
        QFETCH(int, type);
        QFETCH(int, length);
        CModelDouble session;
        CListChangePosNlf list(&session);
        // A whole record goes in first, so the zero count below proves that the second call
        // dropped the old content. Starting from an empty list, a reader that kept earlier records
        // would go unnoticed.
        initFrom(list, type, recordsOf(type, {wire::Change()}));
        QCOMPARE(list.count(), 1);
        initFrom(list, type, QByteArray(length, char(1)));
        QCOMPARE(list.count(), 0);
    }

    void precisionComesFromTheSessionsInstruments_data()
    {
        QTest::addColumn<bool>("withSession");
        QTest::addColumn<int>("instrument");
        QTest::addColumn<int>("digits");
        QTest::addRow("listed JPY cross") << true << 4 << 2;
        QTest::addRow("listed") << true << 1 << 4;
        QTest::addRow("not listed") << true << 9 << 0;
        QTest::addRow("no session") << false << 1 << 0;
    }
    // The digits are found through the session's list by instrument id: id 4 gives 2 and id 1
    // gives 4. An id that is not listed, or a null session, gives 0.
    void precisionComesFromTheSessionsInstruments()
    {
        QFETCH(bool, withSession);
        QFETCH(int, instrument);
        QFETCH(int, digits);
        CModelDouble session;
        session.instruments.AddInstrument(MakeInstrum("EUR", "", 4, 1, 1));
        session.instruments.AddInstrument(MakeInstrum("EURJPY", "JPY", 2, 0, 4));
        wire::Change c;
        c.instrumentId = uint8_t(instrument);
        CChangePosNlf change(c, 148, withSession ? &session : nullptr);
        QCOMPARE(change.getPrecision(), digits);
        // A default record (the one an empty confirmation hands on) has no session.
        QCOMPARE(CChangePosNlf().getPrecision(), 0);
    }
};

QTEST_MAIN(TestChanges)
#include "tst_changes.moc"
