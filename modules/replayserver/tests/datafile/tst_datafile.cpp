// The game-mode data file reader: the three versions, empty sections, and
// hostile or damaged files, which are refused whole.
#include "modules/replayserver/gamemodefile.h"

#include "modkit/testing/testenvironment.h"

#include <QDataStream>
#include <QFile>
#include <QtTest>

#include <functional>

using namespace FileProcess;

namespace {

// Two languages and two instruments, so a reader that mixes up entries or stops after the first is
// noticed. None of these texts has a blank or a control character: textsThatBreakLines changes one
// of them at a time and needs the rest to be acceptable.
HeaderList sampleHeads()
{
    HeaderList heads;
    heads.news = {NewsHead{"eng"}, NewsHead{"rus"}};
    heads.instruments = {RtHead{"EUR", "EUR/USD", "Euro", "M", 4}, RtHead{"JPY", "USD/JPY", "Yen", "BM", 2}};
    return heads;
}

// One step with a headline and two candles, then one with neither. The second lies 600 seconds
// after the first and checks that an empty step is kept, not skipped.
std::vector<TimeObject> sampleSteps()
{
    std::vector<TimeObject> steps(2);
    steps[0].time = 1267435800;
    steps[0].news = {NewsBody{"Rates held", "Body\nline two", "eng", 7, true, false}};
    RtBody euro;
    euro.name = "EUR";
    euro.value = 3;
    euro.candle = fxtrCandle{1267435800, 1.3625f, 1.3650f, 1.3600f, 1.3640f, 120.0f};
    RtBody yen;
    yen.name = "JPY";
    yen.candle = fxtrCandle{1267435800, 88.91f, 89.10f, 88.70f, 89.00f, 90.0f};
    steps[0].candles = {euro, yen};
    steps[1].time = 1267436400; // headlines and candles both empty
    return steps;
}

// The bytes of a file written by the hand of the test, for damaged variants.
QByteArray bytesOf(const std::function<void(QDataStream&)>& write)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Pins the stream encoding, whatever Qt the test is built with. Integers are big-endian, and a
    // QString is a 32-bit byte count followed by UTF-16 units, which the string rows of
    // hostileFiles_data imitate by hand.
    out.setVersion(QDataStream::Qt_3_3);
    write(out);
    return bytes;
}

} // namespace

class TestDataFile : public QObject
{
    Q_OBJECT

    fxtest::TestEnvironment m_env;

    QString path(const char* name) const { return m_env.FilePath(name); }
    // Replaces the file's former content, so tests can reuse one name. An empty array succeeds
    // too, since write returns 0 and the size is 0; the empty file row depends on that.
    bool writeBytes(const QString& file, const QByteArray& bytes)
    {
        QFile out(file);
        return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
    }
    // Returns the bytes of a well-formed file, or an empty array if writing fails. It also leaves
    // valid.vgm on disk, and versions() reads that file afterwards, so the call there does more
    // than check a result.
    QByteArray validBytes(int version)
    {
        const QString file = path("valid.vgm");
        MainHeader header;
        header.first = 11;
        header.second = 22;
        // Differs from the ten-minute period expected of versions 1 and 2, so the test can tell a
        // period read from the file from one filled in by the reader.
        header.period = namePeriod{'D', 1, 0};
        if (!GameMode::Write(file, version, header, sampleHeads(), sampleSteps()))
            return QByteArray();
        QFile in(file);
        in.open(QIODevice::ReadOnly);
        return in.readAll();
    }

private slots:
    void initTestCase() { QVERIFY(m_env.IsValid()); }

    void versions_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<char>("letter");
        QTest::addColumn<int>("count");
        // The period passed to Write is 'D' 1 in each row. Versions 1 and 2 still come back as 'I'
        // 10, while version 3 returns what was written.
        QTest::newRow("version 1: ten minutes") << 1 << 'I' << 10;
        QTest::newRow("version 2 reads as 1") << 2 << 'I' << 10;
        QTest::newRow("version 3 keeps its period") << 3 << 'D' << 1;
    }
    void versions()
    {
        QFETCH(int, version);
        QFETCH(char, letter);
        QFETCH(int, count);
        // Writes the valid.vgm that is read below, so it has to come first.
        QVERIFY(!validBytes(version).isEmpty());
        MainHeader header;
        HeaderList heads;
        std::vector<TimeObject> steps;
        GameMode(path("valid.vgm")).Read(header, heads, steps);
        QCOMPARE(header.first, 11);
        QCOMPARE(header.second, 22);
        QCOMPARE(header.period.letter, letter);
        QCOMPARE(header.period.count, count);
        QCOMPARE(int(heads.news.size()), 2);
        QCOMPARE(heads.news[1].language, QString("rus"));
        QCOMPARE(int(heads.instruments.size()), 2);
        QCOMPARE(heads.instruments[1].fields, QString("BM"));
        QCOMPARE(heads.instruments[1].integer, 2);
        QCOMPARE(int(steps.size()), 2);
        QCOMPARE(steps[0].time, 1267435800);
        QCOMPARE(steps[0].news[0].title, QString("Rates held"));
        QCOMPARE(steps[0].news[0].body, QString("Body\nline two"));
        QCOMPARE(steps[0].news[0].value, 7);
        QVERIFY(steps[0].news[0].flag);
        QVERIFY(!steps[0].news[0].posted);
        QCOMPARE(steps[0].candles[0].name, QString("EUR"));
        QCOMPARE(steps[0].candles[0].value, 3);
        QCOMPARE(steps[0].candles[0].candle.open, 1.3625f);
        QCOMPARE(steps[0].candles[1].candle.close, 89.00f);
        // The replay state of a candle that has just been read is 0, its starting point.
        QCOMPARE(steps[0].candles[1].state, 0);
        QVERIFY(steps[1].candles.empty() && steps[1].news.empty());
    }

    // Zero counts in each section make a valid file, not a damaged one. The 'I' comes from the
    // default MainHeader that was written.
    void emptySections()
    {
        QVERIFY(GameMode::Write(path("empty.vgm"), 3, MainHeader(), HeaderList(), {}));
        MainHeader header;
        HeaderList heads;
        std::vector<TimeObject> steps;
        GameMode(path("empty.vgm")).Read(header, heads, steps);
        QVERIFY(heads.news.empty() && heads.instruments.empty() && steps.empty());
        QCOMPARE(header.period.letter, 'I');
    }

    // Follows one candle through its replay: the price goes open 1.0, high 2.0, low 0.5, close
    // 1.5, one state at a time. The fifth reading repeats the close, and a further SetNewState
    // leaves the state at Finished, so advancing past the end does no harm. These prices are exact
    // in binary, so float to double loses nothing.
    void candleReplayStates()
    {
        RtBody body;
        body.candle = fxtrCandle{0, 1.0f, 2.0f, 0.5f, 1.5f, 0};
        QList<double> prices;
        for (int i = 0; i < 5; ++i) {
            prices << body.GetValue();
            body.SetNewState();
        }
        QCOMPARE(prices, (QList<double>{1.0, 2.0, 0.5, 1.5, 1.5}));
        QCOMPARE(body.state, int(RtBody::Finished));
    }

    void hostileFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The 12 bytes that open a file: version, then the header's first and second values. The
        // rows below append sections in file order: news, instruments, steps, and within a step
        // its time, headline count and candle count.
        auto head = [](QDataStream& out, qint32 version) { out << version << qint32(0) << qint32(0); };
        QTest::newRow("version 0") << bytesOf([&](QDataStream& out) { head(out, 0); });
        QTest::newRow("version 4") << bytesOf([&](QDataStream& out) { head(out, 4); });
        QTest::newRow("empty file") << QByteArray();
        // Announces 2147483647 entries with no bytes behind them. The count has to be refused as a
        // file error, not turned into a huge allocation.
        QTest::newRow("huge news count") << bytesOf([&](QDataStream& out) {
            head(out, 1);
            out << qint32(0x7fffffff);
        });
        QTest::newRow("negative news count") << bytesOf([&](QDataStream& out) {
            head(out, 1);
            out << qint32(-1);
        });
        // One complete instrument follows a count of 100000000, so the first entry reads well and
        // the shortage shows only after it.
        QTest::newRow("huge instrument count") << bytesOf([&](QDataStream& out) {
            head(out, 1);
            out << qint32(0) << qint32(100000000) << QString("EUR") << QString("a") << QString("b") << QString("M")
                << qint32(4);
        });
        // No news, no instruments, then 2147483632 steps backed by a single empty one of 12 bytes.
        QTest::newRow("huge step count") << bytesOf([&](QDataStream& out) {
            head(out, 1);
            out << qint32(0) << qint32(0) << qint32(0x7ffffff0) << qint32(1) << qint32(0) << qint32(0);
        });
        // The count that is too large sits one level deeper: a single step with no headlines
        // claims 1073741824 candles.
        QTest::newRow("huge candle count") << bytesOf([&](QDataStream& out) {
            head(out, 1);
            out << qint32(0) << qint32(0) << qint32(1) << qint32(1) << qint32(0) << qint32(0x40000000);
        });
        QTest::newRow("negative headline count") << bytesOf([&](QDataStream& out) {
            head(out, 1);
            out << qint32(0) << qint32(0) << qint32(1) << qint32(1) << qint32(-5) << qint32(0);
        });
        // The byte count 2147483646 is even, so this row is about length and not about the odd
        // count tested next.
        QTest::newRow("string longer than the file") << bytesOf([&](QDataStream& out) {
            head(out, 1);
            out << qint32(1) << quint32(0x7ffffffe);
        });
        // The three announced bytes are present and zero counts for instruments and steps follow,
        // so the odd length is what is wrong: UTF-16 text takes two bytes a unit.
        QTest::newRow("string of an odd byte count") << bytesOf([&](QDataStream& out) {
            head(out, 1);
            out << qint32(1) << quint32(3) << qint8(0) << qint8(65) << qint8(0) << qint32(0) << qint32(0);
        });
        // Version 3 has a period after the common header, and this file ends just before it.
        QTest::newRow("version 3 without its period") << bytesOf([&](QDataStream& out) { head(out, 3); });
    }
    void hostileFiles()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(writeBytes(path("hostile.vgm"), bytes));
        MainHeader header;
        // Marker values for the three outputs. Read must fill them only after the whole file has
        // passed; one that stored sections as it went would change the 99, the one language or the
        // one step before throwing.
        header.first = 99;
        HeaderList heads;
        heads.news = {NewsHead{"kept"}};
        std::vector<TimeObject> steps(1);
        QVERIFY_EXCEPTION_THROWN(GameMode(path("hostile.vgm")).Read(header, heads, steps), GameModeFileException);
        // nothing of a refused file is kept
        QCOMPARE(header.first, 99);
        QCOMPARE(int(heads.news.size()), 1);
        QCOMPARE(int(steps.size()), 1);
    }

    // A file cut anywhere, in any section, is refused.
    void truncatedAnywhere_data()
    {
        QTest::addColumn<int>("version");
        QTest::newRow("version 1") << 1;
        QTest::newRow("version 3") << 3;
    }
    void truncatedAnywhere()
    {
        QFETCH(int, version);
        const QByteArray whole = validBytes(version);
        // validBytes returns an empty array on failure, and the loop below would then pass without
        // a single cut.
        QVERIFY(whole.size() > 100);
        // Tries each length from 0 to one byte short of the whole. The full length is left out
        // because that file is valid. The longest cut falls inside the last step's candle count,
        // so even a final zero count must be complete.
        for (int size = 0; size < whole.size(); ++size) {
            QVERIFY(writeBytes(path("cut.vgm"), whole.left(size)));
            MainHeader header;
            HeaderList heads;
            std::vector<TimeObject> steps;
            bool refused = false;
            try {
                GameMode(path("cut.vgm")).Read(header, heads, steps);
            } catch (const GameModeFileException& error) {
                // The text is compared as well as the type, so a cut in any section must give the
                // same message.
                refused = QByteArray(error.what()) == "Cannot open GameMode data file";
            }
            QVERIFY2(refused, qPrintable(QString("cut at %1 of %2").arg(size).arg(whole.size())));
        }
    }

    // A text that would end a protocol line early or shift its blank-separated
    // fields refuses the file; blanks in a title and line ends in a body are
    // the file's own and stay.
    void textsThatBreakLines_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("refused");
        // Sent as it stands, this name would become three protocol lines: EUR, a lone dot that
        // ends the block, and USER as if it were a new command.
        const QString forged = QStringLiteral("EUR\r\n.\r\nUSER");
        QTest::newRow("instrument name with a forged line") << "name" << forged << true;
        QTest::newRow("instrument name with a blank") << "name" << "EUR USD" << true;
        QTest::newRow("first word with a line feed") << "firstWord" << "EUR\nUSD" << true;
        QTest::newRow("second word with a blank") << "secondWord" << "Euro Dollar" << true;
        QTest::newRow("field letters with a carriage return") << "fields" << "M\r" << true;
        QTest::newRow("news language with a blank") << "language" << "en g" << true;
        QTest::newRow("headline title with a forged headline") << "title" << "Rates\r\n.\r\n00000001 x" << true;
        QTest::newRow("headline title with a tab") << "title" << "Rates\theld" << true;
        // The NUL is appended as a QChar because a C string literal would end at it, leaving plain
        // "Rates".
        QTest::newRow("headline title with a NUL") << "title" << QString("Rates") + QChar(0) << true;
        QTest::newRow("headline title with a C1 control") << "title" << QString("Rates") + QChar(0x85) << true;
        QTest::newRow("headline language with a line feed") << "newsLanguage" << "eng\n" << true;
        QTest::newRow("candle name with a blank") << "candleName" << "EUR " << true;
        // From here the rows must be accepted. They mark the limits of the rule: a title may hold
        // blanks, a body may hold line ends and tabs, and letters outside Latin-1 are no reason to
        // refuse.
        QTest::newRow("headline title with blanks") << "title" << "Rates held again" << false;
        QTest::newRow("headline body with line ends") << "body" << "one\r\ntwo\tthree" << false;
        QTest::newRow("instrument words not in Latin-1") << "secondWord" << QString::fromUtf8("\u0415\u0432\u0440\u043e")
                                                         << false;
    }
    void textsThatBreakLines()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(bool, refused);
        HeaderList heads = sampleHeads();
        std::vector<TimeObject> steps = sampleSteps();
        // Puts the text into the one member the row names and leaves the rest of the sample valid,
        // so a refusal can be traced to that member. A new row with a field name not listed here
        // would change nothing.
        if (field == "name")
            heads.instruments[0].name = text;
        else if (field == "firstWord")
            heads.instruments[0].firstWord = text;
        else if (field == "secondWord")
            heads.instruments[1].secondWord = text;
        else if (field == "fields")
            heads.instruments[1].fields = text;
        else if (field == "language")
            heads.news[1].language = text;
        else if (field == "title")
            steps[0].news[0].title = text;
        else if (field == "body")
            steps[0].news[0].body = text;
        else if (field == "newsLanguage")
            steps[0].news[0].language = text;
        else if (field == "candleName")
            steps[0].candles[1].name = text;
        // Write accepts these texts, so the refusal under test comes from Read.
        QVERIFY(GameMode::Write(path("texts.vgm"), 3, MainHeader(), heads, steps));
        MainHeader header;
        HeaderList read;
        std::vector<TimeObject> readSteps;
        bool wasRefused = false;
        try {
            GameMode(path("texts.vgm")).Read(header, read, readSteps);
        } catch (const GameModeFileException& error) {
            wasRefused = QByteArray(error.what()) == "Cannot open GameMode data file";
        }
        QCOMPARE(wasRefused, refused);
        // The list starts empty, so a refused file must leave it so, while an accepted one must
        // fill it. One comparison covers both cases.
        QCOMPARE(read.instruments.empty(), refused);
    }

    // A file that cannot be opened gives the same exception type as a damaged one, so callers need
    // a single handler.
    void missingFileIsRefused()
    {
        MainHeader header;
        HeaderList heads;
        std::vector<TimeObject> steps;
        QVERIFY_EXCEPTION_THROWN(GameMode(path("absent.vgm")).Read(header, heads, steps), GameModeFileException);
    }
};

QTEST_GUILESS_MAIN(TestDataFile)
#include "tst_datafile.moc"
