/*
 * Checks period ordering, instrument equality and version-text parsing with tables of expected
 * results. Qt Test runs a slot once for each row that its partner with the _data suffix adds. Rows
 * give periods as short text such as "I15", which the slots split into letter and count and turn
 * into records through the two helpers. The comparisons are then called directly on those records,
 * so no core object is started and the slots share no state.
 */
#include "core/dpa/instrumentcompare.h"

#include <QtTest>

#include <cstring>

namespace {
namePeriod period(char letter, int32_t count, int32_t second = 0)
{
    namePeriod p;
    p.letter = letter;
    p.count = count;
    p.second = second;
    return p;
}

// Clearing the whole record first matters: the name loop copies up to 254 units without a
// terminator, and strncpy leaves the last byte of the symbol alone, so both texts end in zeros
// from the memset.
coreNameInstrument instrument(const char* symbol, namePeriod p, const char16_t* name = u"EUR/USD")
{
    coreNameInstrument n;
    std::memset(&n, 0, sizeof(n));
    for (int i = 0; name[i] && i < 254; ++i)
        n.name[i] = name[i];
    std::strncpy(n.symbol, symbol, sizeof(n.symbol) - 1);
    n.period = p;
    return n;
}
} // namespace

class TestInstrumentCompare : public QObject
{
    Q_OBJECT
private slots:
    void periods_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::addColumn<bool>("less");
        QTest::addColumn<bool>("greater");
        // Only the letter decides for D periods. Equal periods must be neither less nor greater.
        QTest::newRow("D1 D5 same, count ignored") << "D1"
                                                   << "D5" << true << false << false;
        QTest::newRow("I1 I5") << "I1"
                               << "I5" << false << true << false;
        QTest::newRow("I5 I15") << "I5"
                                << "I15" << false << true << false;
        QTest::newRow("I15 I5") << "I15"
                                << "I5" << false << false << true;
        QTest::newRow("I5 I5") << "I5"
                               << "I5" << true << false << false;
        // Counts compare as signed numbers: read as unsigned, -1 would become the largest count
        // and sort after 1.
        QTest::newRow("I-1 I1 signed") << "I-1"
                                       << "I1" << false << true << false;
        // The letter ranks before the count, so 600 against 1 plays no part here.
        QTest::newRow("I600 D1") << "I600"
                                 << "D1" << false << true << false;
        QTest::newRow("D1 W1") << "D1"
                               << "W1" << false << true << false;
        QTest::newRow("W1 M1") << "W1"
                               << "M1" << false << true << false;
        QTest::newRow("M1 Y1") << "M1"
                               << "Y1" << false << true << false;
        // The expected rank is I, D, W, M, Y, then other letters. By character code X (88) would
        // come before Y (89), so this row fails if letters are compared plainly.
        QTest::newRow("Y1 X1 unknown last") << "Y1"
                                            << "X1" << false << true << false;
        // Two letters outside the known set fall back to their character codes, 65 against 88.
        QTest::newRow("A1 X1 by code") << "A1"
                                       << "X1" << false << true << false;
    }
    void periods()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QFETCH(bool, less);
        QFETCH(bool, greater);
        const namePeriod pa = period(a.at(0).toLatin1(), a.mid(1).toInt());
        const namePeriod pb = period(b.at(0).toLatin1(), b.mid(1).toInt());
        QCOMPARE(IsSamePeriod(pa, pb), same);
        // The overload that takes letter and count apart must agree with the one that takes a
        // record.
        QCOMPARE(IsSamePeriod(pa, pb.letter, pb.count), same);
        QCOMPARE(IsPeriodLess(pa, pb), less);
        // "Greater" is asked by swapping the arguments, which also catches an ordering that
        // answers true both ways.
        QCOMPARE(IsPeriodLess(pb, pa), greater);
    }

    void samePeriodIgnoresSecondValue() { QVERIFY(IsSamePeriod(period('I', 5, 1), period('I', 5, 2))); }

    void instruments_data()
    {
        QTest::addColumn<QString>("symbolB");
        QTest::addColumn<QString>("periodA");
        QTest::addColumn<QString>("periodB");
        QTest::addColumn<int>("secondB");
        QTest::addColumn<bool>("nameDiffers");
        QTest::addColumn<bool>("same");
        QTest::addColumn<bool>("sameDpa");
        QTest::newRow("equal") << "EURUSD"
                               << "D1"
                               << "D1" << 0 << false << true << true;
        QTest::newRow("D count differs") << "EURUSD"
                                         << "D1"
                                         << "D7" << 0 << false << true << true;
        // The second value (0 against 9) separates the two comparisons: IsSameInstrument sees a
        // difference, IsSameDpaInstrument does not.
        QTest::newRow("I second differs") << "EURUSD"
                                          << "I5"
                                          << "I5" << 9 << false << false << true;
        QTest::newRow("I count differs") << "EURUSD"
                                         << "I5"
                                         << "I1" << 0 << false << false << false;
        QTest::newRow("letter differs") << "EURUSD"
                                        << "D1"
                                        << "W1" << 0 << false << false << false;
        // Symbols are compared with regard to case in both functions.
        QTest::newRow("symbol case differs") << "eurusd"
                                             << "D1"
                                             << "D1" << 0 << false << false << false;
        QTest::newRow("name differs") << "EURUSD"
                                      << "D1"
                                      << "D1" << 0 << true << false << false;
    }
    void instruments()
    {
        QFETCH(QString, symbolB);
        QFETCH(QString, periodA);
        QFETCH(QString, periodB);
        QFETCH(int, secondB);
        QFETCH(bool, nameDiffers);
        QFETCH(bool, same);
        QFETCH(bool, sameDpa);
        const coreNameInstrument a = instrument("EURUSD", period(periodA.at(0).toLatin1(), periodA.mid(1).toInt()));
        const QByteArray symbol = symbolB.toLatin1();
        const coreNameInstrument b =
            instrument(symbol.constData(), period(periodB.at(0).toLatin1(), periodB.mid(1).toInt(), secondB),
                       nameDiffers ? u"GBP/USD" : u"EUR/USD");
        QCOMPARE(IsSameInstrument(&a, &b), same);
        QCOMPARE(IsSameInstrument(&b, &a), same);
        QCOMPARE(IsSameDpaInstrument(a, b), sameDpa);
    }

    void nullInstruments()
    {
        const coreNameInstrument a = instrument("EURUSD", period('D', 1));
        QVERIFY(!IsSameInstrument(&a, nullptr));
        QVERIFY(!IsSameInstrument(nullptr, &a));
    }

    // An expected 77 is the value versions() presets, so it means the parser left that output
    // untouched. A 0 means a piece was there but had no digits.
    void versions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isNull");
        QTest::addColumn<uint>("first");
        QTest::addColumn<uint>("second");
        QTest::addColumn<uint>("third");
        QTest::newRow("full") << "2.10.3" << false << 2u << 10u << 3u;
        QTest::newRow("only first") << "3" << false << 3u << 77u << 77u;
        // Empty pieces between dots are skipped and use up no output, so 2 becomes the second
        // number.
        QTest::newRow("double dot") << "1..2" << false << 1u << 2u << 77u;
        // Unlike an empty piece, "x" does take its place: it gives 0, and 7 stays the third
        // number.
        QTest::newRow("no digits") << "1.x.7" << false << 1u << 0u << 7u;
        QTest::newRow("leading dots") << "..4.5" << false << 4u << 5u << 77u;
        // A leading blank and plus sign are accepted, letters after the digits are dropped, and a
        // fourth piece is ignored.
        QTest::newRow("blank and sign") << " +6.7abc.8.9" << false << 6u << 7u << 8u;
        QTest::newRow("empty") << "" << false << 77u << 77u << 77u;
        QTest::newRow("null") << "" << true << 77u << 77u << 77u;
    }
    void versions()
    {
        QFETCH(QString, text);
        QFETCH(bool, isNull);
        QFETCH(uint, first);
        QFETCH(uint, second);
        QFETCH(uint, third);
        unsigned a = 77, b = 77, c = 77;
        const QByteArray bytes = text.toLatin1();
        // The "null" and "empty" rows carry the same text; the flag alone decides whether a null
        // pointer is passed.
        ParseVersionString(isNull ? nullptr : bytes.constData(), &a, &b, &c);
        QCOMPARE(a, first);
        QCOMPARE(b, second);
        QCOMPARE(c, third);
    }

    void longVersionTextIsCut()
    {
        // The third piece is 3000 nines, far beyond the range of unsigned, so just the two numbers
        // before it are compared.
        QByteArray text(3000, '9');
        text.prepend("1.2.");
        unsigned a = 0, b = 0, c = 0;
        ParseVersionString(text.constData(), &a, &b, &c);
        QCOMPARE(a, 1u);
        QCOMPARE(b, 2u);
    }
};

QTEST_APPLESS_MAIN(TestInstrumentCompare)
#include "tst_instrumentcompare.moc"
