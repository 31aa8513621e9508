// The readers of the quote line protocol: lines, answers, fields, numbers,
// versions, the expected answers and the texts allowed into command lines.
#include "modules/quotes/transport/linereaders.h"

#include <QtTest>

#include <clocale>
#include <cstring>

using namespace quotes;

// The functions tested here report in different ways. The line, field and copy readers return 0
// for success and 1 otherwise, prepareStr returns -1 on refusal, and the classifiers return a
// bool, so their results cannot be tested alike.
class TestLineReaders : public QObject
{
    Q_OBJECT

private slots:
    void lineLength_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("size");
        // The size counts the line end too: O, K, CR and LF make 4, which is also the offset where
        // the next line begins.
        QTest::newRow("one line") << QByteArray("OK\r\nrest") << 0 << 4;
        // Without an LF the line is incomplete. Result 1 with size 0 means that nothing may be
        // consumed until more bytes arrive.
        QTest::newRow("no LF stays") << QByteArray("EUR M 12:00") << 1 << 0;
        QTest::newRow("LF alone") << QByteArray("\n") << 0 << 1;
        QTest::newRow("empty") << QByteArray() << 1 << 0;
    }

    void lineLength()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, result);
        QFETCH(int, size);
        // Starts at -1, so the size has to be written in the failing cases as well.
        int got = -1;
        QCOMPARE(getLenOneString(data.constData(), data.size(), got, '\n'), result);
        QCOMPARE(got, size);
    }

    void classification_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("bad");
        QTest::addColumn<bool>("end");
        QTest::newRow("OK") << QByteArray("OK\r\n") << true << false << false;
        // Only the first letters are compared, so a data line whose name begins with OK also
        // passes as an answer. The text alone does not settle which of the two it is.
        QTest::newRow("data line beginning OK") << QByteArray("OKX 1 2\r\n") << true << false << false;
        QTest::newRow("BAD") << QByteArray("BAD no\r\n") << false << true << false;
        QTest::newRow("data line beginning BAD") << QByteArray("BADUSD M\r\n") << false << true << false;
        QTest::newRow("end") << QByteArray(".\r\n") << false << false << true;
        // The end mark is the exact line of dot, CR and LF; anything between them makes it data.
        QTest::newRow("end with a blank is data") << QByteArray(". \r\n") << false << false << false;
        QTest::newRow("O alone") << QByteArray("O") << false << false << false;
        // Shorter than the word looked for, so the length must be checked before the third byte is
        // read.
        QTest::newRow("BA only") << QByteArray("BA") << false << false << false;
    }

    void classification()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, ok);
        QFETCH(bool, bad);
        QFETCH(bool, end);
        QCOMPARE(testOkRecive(line.constData(), line.size()), ok);
        QCOMPARE(testBADRecive(line.constData(), line.size()), bad);
        QCOMPARE(testEndCommand(line.constData(), line.size()), end);
    }

    void quoteTypes()
    {
        QCOMPARE(QByteArray(getStrData('A')), QByteArray("Ask"));
        QCOMPARE(QByteArray(getStrData('L')), QByteArray("Last"));
        QCOMPARE(QByteArray(getStrData('M')), QByteArray("Middle"));
        QCOMPARE(QByteArray(getStrData('P')), QByteArray("Proc"));
        QCOMPARE(QByteArray(getStrData('B')), QByteArray("Bid"));
        // An unknown letter falls back to Bid without any sign, the same answer as for B.
        QCOMPARE(QByteArray(getStrData('x')), QByteArray("Bid"));
    }

    void fields_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("outSize");
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<int>("next");
        QTest::addColumn<bool>("found");
        // The output size includes the terminator, so four characters need five bytes. The
        // position moves past the separator, to 5.
        QTest::newRow("four fit in five") << QByteArray("abcd efg") << 0 << 5 << 0 << QByteArray("abcd") << 5 << true;
        // A field that does not fit is refused, not cut, and the position stays at its start.
        QTest::newRow("five do not") << QByteArray("abcde fg") << 0 << 5 << 1 << QByteArray() << 0 << false;
        // The field ends with the text, so the position stops at its length, 8, and the flag is
        // false because no separator was met.
        QTest::newRow("last field") << QByteArray("abcd efg") << 5 << 5 << 0 << QByteArray("efg") << 8 << false;
        // Position 2 is the second blank, so the field is empty and the position still moves on by
        // one. Runs of blanks are not skipped here.
        QTest::newRow("two separators give empty") << QByteArray("a  b") << 2 << 5 << 0 << QByteArray("") << 3 << true;
        QTest::newRow("beyond the text") << QByteArray("ab") << 3 << 5 << 1 << QByteArray() << 3 << false;
        QTest::newRow("no room") << QByteArray("ab") << 0 << 0 << 1 << QByteArray() << 0 << false;
    }

    void fields()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, position);
        QFETCH(int, outSize);
        QFETCH(int, result);
        QFETCH(QByteArray, field);
        QFETCH(int, next);
        QFETCH(bool, found);
        char out[16];
        std::memset(out, 0, sizeof(out));
        // Set to the opposite of the expected value, so the flag must be written by the call.
        bool stopped = !found;
        QCOMPARE(getCharForStr(line.constData(), position, out, outSize, ' ', stopped), result);
        QCOMPARE(position, next);
        // After a refusal only the result and the position are fixed; the buffer and the flag are
        // left unchecked.
        if (result == 0) {
            QCOMPARE(QByteArray(out), field);
            QCOMPARE(stopped, found);
        }
    }

    void fieldCount_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("count");
        // The CR LF at the end belongs to the last field and does not count as a seventh.
        QTest::newRow("quote line") << QByteArray("EUR M 12:00:00 27/05/2009 1.3950 1.3952\r\n") << 6;
        // Counts runs of blanks as one separator, unlike getCharForStr, which would deliver empty
        // fields between them. The count and the number of reads can differ for such a line.
        QTest::newRow("runs of blanks") << QByteArray("a   b  c") << 3;
        QTest::newRow("leading blank") << QByteArray(" a b") << 2;
        QTest::newRow("empty") << QByteArray("") << 0;
        // The 252 letters, a blank and the a fill exactly 254 bytes. The b and c lie beyond and
        // are not counted, which leaves 2.
        QTest::newRow("only the first 254 count") << (QByteArray(252, 'x') + " a b c") << 2;
    }

    void fieldCount()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, count);
        QCOMPARE(getCountFieldInCommand(line.constData(), line.size()), count);
    }

    // The same texts run under several locales, because the C library's number functions take
    // their decimal separator from LC_NUMERIC while the result here must not depend on it.
    void numbers_data()
    {
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<double>("value");
        const QList<QByteArray> locales = {"C", "C.UTF-8", "POSIX", ""};
        for (const QByteArray& locale : locales) {
            const QByteArray tag = locale.isEmpty() ? QByteArray("environment") : locale;
            QTest::newRow(tag + ": point") << locale << QByteArray("1.3952") << 1.3952;
            QTest::newRow(tag + ": comma") << locale << QByteArray("1,3952") << 1.3952;
            QTest::newRow(tag + ": integer") << locale << QByteArray("120") << 120.0;
            QTest::newRow(tag + ": negative") << locale << QByteArray("-0,5") << -0.5;
            QTest::newRow(tag + ": with CR LF") << locale << QByteArray("98.25\r\n") << 98.25;
            // Reading stops at the second separator, so 1.5,2 gives 1.5.
            QTest::newRow(tag + ": only the first separator") << locale << QByteArray("1.5,2") << 1.5;
            // Text that is no number gives 0.0, which cannot be told from a real zero.
            QTest::newRow(tag + ": not a number") << locale << QByteArray("abc") << 0.0;
        }
    }

    void numbers()
    {
        QFETCH(QByteArray, locale);
        QFETCH(QByteArray, text);
        QFETCH(double, value);
        // setlocale returns a pointer to storage that a later call may overwrite, so the name is
        // copied into a QByteArray before the locale changes.
        const QByteArray previous = std::setlocale(LC_NUMERIC, nullptr);
        // A locale the system does not have fails the row here. The old one is then still in
        // force, so leaving early needs no restoring.
        QVERIFY(std::setlocale(LC_NUMERIC, locale.constData()));
        const double got = ConvertStringToDouble(text.constData());
        // Restored before the comparison, because a failed QCOMPARE returns at once and would
        // leave the changed locale to the following rows.
        std::setlocale(LC_NUMERIC, previous.constData());
        QCOMPARE(got, value);
    }

    void copies()
    {
        char out[4];
        QCOMPARE(SBcopyStrToBuf("ab", 2, out, 4), 0);
        QCOMPARE(QByteArray(out), QByteArray("ab"));
        // Four bytes hold three characters and the terminator, so abcdef is cut to abc and the 1
        // reports the cut.
        QCOMPARE(SBcopyStrToBuf("abcdef", 6, out, 4), 1);
        QCOMPARE(QByteArray(out), QByteArray("abc"));
        // A null source returns 0, the same as a complete copy.
        QCOMPARE(SBcopyStrToBuf(nullptr, 2, out, 4), 0);
    }

    void versions_data()
    {
        QTest::addColumn<QByteArray>("mine");
        QTest::addColumn<QByteArray>("other");
        QTest::addColumn<bool>("atLeast");
        QTest::addColumn<bool>("atMost");
        QTest::newRow("0.6 >= 0.6") << QByteArray("0.6") << QByteArray("0.6") << true << true;
        QTest::newRow("0.5 >= 0.6") << QByteArray("0.5") << QByteArray("0.6") << false << true;
        QTest::newRow("1.0 >= 0.12") << QByteArray("1.0") << QByteArray("0.12") << true << false;
        // The parts are whole numbers, not decimals: minor 10 is greater than minor 9, though 0.10
        // as a number is less than 0.9.
        QTest::newRow("0.10 >= 0.9") << QByteArray("0.10") << QByteArray("0.9") << true << false;
        // If the other text cannot be read, both comparisons are false. A false >= therefore does
        // not mean that the version is older.
        QTest::newRow("too short") << QByteArray("0.6") << QByteArray("1.") << false << false;
        QTest::newRow("major beyond 16 bits") << QByteArray("0.6") << QByteArray("111111110.0") << false << false;
    }

    void versions()
    {
        QFETCH(QByteArray, mine);
        QFETCH(QByteArray, other);
        QFETCH(bool, atLeast);
        QFETCH(bool, atMost);
        const version value(mine.constData());
        QCOMPARE(value >= other.constData(), atLeast);
        QCOMPARE(value <= other.constData(), atMost);
    }

    void versionTexts()
    {
        int32_t out = 99;
        QCOMPARE(version::prepareStr(out, "0.6", 3), 0);
        // The packed form is major * 65536 + minor, so 0.6 gives 6 and 1.2 gives 65538.
        QCOMPARE(out, 6);
        QCOMPARE(version::prepareStr(out, "1.2", 3), 0);
        QCOMPARE(out, 65536 + 2);
        // Digits missing before the point are no error: the call returns 0 and the value becomes
        // 0, not 56. A return of 0 does not prove that the text was a version.
        QCOMPARE(version::prepareStr(out, ".56", 3), 0);
        QCOMPARE(out, 0);
        QCOMPARE(version::prepareStr(out, "abc", 3), 0);
        QCOMPARE(out, 0);
        // a server's version text is outside input: a major number the
        // packed form cannot hold is refused, whatever its size
        out = 99;
        QCOMPARE(version::prepareStr(out, "40000.1", 7), -1);
        QCOMPARE(version::prepareStr(out, "-40000.1", 8), -1);
        QCOMPARE(out, 99);
        // packing itself never overflows
        QCOMPARE(version::packTwoDigit(40000, 1), int32_t(uint32_t(40000) * 65536u + 1u));
        // Fewer than three characters cannot hold a major, a point and a minor.
        QCOMPARE(version::prepareStr(out, "06", 2), -1);
        QCOMPARE(version::prepareStr(out, nullptr, 3), -1);
        // A major number from the wire too large to pack is refused and
        // leaves the value alone.
        out = 99;
        QCOMPARE(version::prepareStr(out, "111111110.1", 11), -1);
        QCOMPARE(out, 99);
        // The largest major that fits: 32767 * 65536 + 1 = 2147418113, while 32768 * 65536 would
        // already pass the int32_t maximum of 2147483647.
        QCOMPARE(version::prepareStr(out, "32767.1", 7), 0);
        QCOMPARE(out, version::packTwoDigit(32767, 1));
    }

    void expectedAnswers()
    {
        controlAnswer answers;
        // An empty queue answers 0, which stands for no expected answer.
        QCOMPARE(answers.removeFirst(), 0);
        for (int i = 0; i < controlAnswer::Capacity; ++i)
            answers.addWaitEvent(controlAnswer::Line);
        answers.addWaitEvent(controlAnswer::History); // the 1001st is dropped
        QCOMPARE(answers.count(), 1000);
        // Removes 999 of the 1000 entries. The one left must be a Line; a History here would mean
        // that the extra entry had pushed its way in.
        answers.shiftDataLeft(999);
        QCOMPARE(answers.removeFirst(), int(controlAnswer::Line));
        QCOMPARE(answers.count(), 0);

        answers.addWaitEvent(controlAnswer::Last);
        answers.addWaitEvent(controlAnswer::Line);
        // The point state follows the entry at the front, so it ends as soon as Last is removed,
        // although Line still waits.
        QVERIFY(answers.isPointState());
        QCOMPARE(answers.removeFirst(), int(controlAnswer::Last));
        QVERIFY(!answers.isPointState());
        QCOMPARE(answers.removeFirst(), int(controlAnswer::Line));
        // An answer line followed by a block: both go at once.
        answers.addWaitEvent(controlAnswer::Line);
        answers.addWaitEvent(controlAnswer::History);
        // Pair removes two entries in one call but returns only the first.
        QCOMPARE(answers.removeFirst(controlAnswer::Pair), int(controlAnswer::Line));
        QCOMPARE(answers.count(), 0);
        answers.addWaitEvent(controlAnswer::Line);
        answers.addWaitEvent(controlAnswer::Line);
        answers.addWaitEvent(controlAnswer::Elst);
        // Shifting by more than the three entries held must stop at an empty queue and not take
        // the count below zero.
        answers.shiftDataLeft(5);
        QCOMPARE(answers.count(), 0);
    }

    void commandTexts_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("isName");
        QTest::addColumn<bool>("safe");
        QTest::newRow("name") << QByteArray("EURJPY") << true << true;
        QTest::newRow("name with punctuation") << QByteArray("XAU/USD.m_1-2") << true << true;
        QTest::newRow("name with blank") << QByteArray("EUR JPY") << true << false;
        // A line end inside a name would finish the command early and turn the rest into a line of
        // its own.
        QTest::newRow("name with CR LF") << QByteArray("EUR\r\nDROP") << true << false;
        // A colon is refused in names but accepted in the password row below, so the second
        // argument chooses between a narrow set of characters and a wider one.
        QTest::newRow("name with colon") << QByteArray("EUR:") << true << false;
        // The accented letter is two bytes in UTF-8, both above 127, where a signed char is
        // negative.
        QTest::newRow("name with 8-bit byte") << QByteArray("EUR\xC3\xA9") << true << false;
        // For names, an empty text is refused as well.
        QTest::newRow("empty name") << QByteArray("") << true << false;
        QTest::newRow("password with symbols") << QByteArray("p@ss:w0rd!") << false << true;
        QTest::newRow("password with blank") << QByteArray("pass word") << false << false;
        QTest::newRow("login with LF") << QByteArray("user\nLIST") << false << false;
        QTest::newRow("login with tab") << QByteArray("user\tx") << false << false;
    }

    void commandTexts()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, isName);
        QFETCH(bool, safe);
        QCOMPARE(isSafeCommandText(text.constData(), isName), safe);
    }
};

// Defines a main of its own, so this test has to be linked as a separate program from the other
// one.
QTEST_MAIN(TestLineReaders)
#include "tst_linereaders.moc"
