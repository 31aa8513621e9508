// The news model: shared UTF-16 texts, languages and decoders, headline lines,
// the store's order, limits and ranges, and its chart view.
#include "modules/news/model/languages.h"
#include "modules/news/model/news.h"
#include "modules/news/model/newscontainer.h"
#include "modules/news/model/rawunicodestr.h"

#include <QTest>
#include <QTextCodec>

#include <cstddef>
#include <cstring>
#include <vector>

using namespace fx_news;

namespace {

// Turns a null pointer into an empty text. Otherwise it reads up to the first zero unit, so a text
// with a zero inside comes back cut there.
QString fromUnits(const unsigned short* units)
{
    return units ? QString::fromUtf16(units) : QString();
}

// Builds a headline line as the server sends it: line(3, "10:00:00", "01/02/2011", "T") gives
// "0000000003 10:00:00 01/02/2011 0 1 T". The default flags mean not important and with a body.
QByteArray line(int id, const char* time, const char* date, const char* title, const char* flags = "0 1")
{
    return QByteArray::number(id).rightJustified(10, '0') + ' ' + time + ' ' + date + ' ' + flags + ' ' + title;
}

// The titles from front to back, which is newest first in a store, so an expected order can be
// written as a plain list.
QStringList titles(const NewsContainer& store)
{
    QStringList out;
    for (const NewsPtr& news : store.headlines())
        out << news->getTitle();
    return out;
}

} // namespace

// Each test builds its own stores and decoders and the class holds no data, so the tests do not
// depend on their order. A slot ending in _data supplies the rows for the test of the same name.
class TestNewsModel : public QObject
{
    Q_OBJECT

private slots:
    void rawUnicodeStr();
    void rawUnicodeStrSharing();
    void languageTable();
    void decoders_data();
    void decoders();
    void codecsAndFallback();
    void listLanguagesWritesEight();
    void headlineLines_data();
    void headlineLines();
    void hostileLinesParse_data();
    void hostileLinesParse();
    void bodyEscapes();
    void textsBounded_data();
    void textsBounded();
    void duplicateMerges();
    void fullTitle();
    void storeOrder_data();
    void storeOrder();
    void storeLimits();
    void rangesAsMended_data();
    void rangesAsMended();
    void viewHeader();
    void refreshRebuildsOnce();
    void bodyAfterViewFillsRecord();
};

void TestNewsModel::rawUnicodeStr()
{
    const RawUnicodeStr three(QStringLiteral("abc"));
    // The length counts bytes, not characters, and leaves out the closing zero: three characters
    // make 6.
    QCOMPARE(three.len, 6);
    QVERIFY(three.buffer());
    // The closing zero unit stands just past the counted length, so the buffer can be read as a
    // zero-ended text.
    QCOMPARE(three.buffer()[3], (unsigned short)0);
    QCOMPARE(fromUnits(three.buffer()), QStringLiteral("abc"));

    // An empty text has no buffer at all, whether the string is null or merely empty. Readers must
    // be ready for a null pointer.
    const RawUnicodeStr empty{QString()};
    QCOMPARE(empty.len, 0);
    QVERIFY(!empty.buffer());
    QVERIFY(!RawUnicodeStr(QStringLiteral("")).buffer());

    // A zero inside the text is kept and counted: five units make 10 bytes. A reader that stops at
    // the first zero still sees only "ab".
    QString withZero = QStringLiteral("ab");
    withZero += QChar(0);
    withZero += QStringLiteral("cd");
    const RawUnicodeStr inner(withZero);
    QCOMPARE(inner.len, 10);
    QCOMPARE(fromUnits(inner.buffer()), QStringLiteral("ab"));
}

// Copies share one buffer. Assigning a new text gives the assigned object another buffer and
// leaves the shared one untouched, so a pointer held through the copy stays valid with its old
// text.
void TestNewsModel::rawUnicodeStrSharing()
{
    RawUnicodeStr first(QStringLiteral("first"));
    const RawUnicodeStr copy = first;
    QCOMPARE(copy.buffer(), first.buffer());
    const unsigned short* held = copy.buffer();
    first = QStringLiteral("second");
    QCOMPARE(copy.buffer(), held);
    QCOMPARE(fromUnits(copy.buffer()), QStringLiteral("first"));
    QCOMPARE(fromUnits(first.buffer()), QStringLiteral("second"));
}

// Codes are matched exactly, with regard to case, so "RUS" is not found although "rus" is in the
// table. The order of the entries matters as well, because listLanguages gives out ids that run
// from 0 in step with it.
void TestNewsModel::languageTable()
{
    const language_class& entry = Languages::all.findByCode("rus_eng");
    QCOMPARE(Languages::all.indexOf("rus_eng"), 2);
    QCOMPARE(QByteArray(entry.charset), QByteArray("win-1251"));
    QVERIFY_EXCEPTION_THROWN(Languages::all.findByCode("RUS"), LanguageNotFoundException);
    try {
        Languages::all.findByCode("xyz");
        QFAIL("no throw");
    } catch (const FxQuarneException& e) {
        // The exception is caught through its base class, and its text is the name of the method
        // that threw, not the code that was looked for.
        QCOMPARE(QByteArray(e.what()), QByteArray("findByCode"));
    }
    const char* codes[] = {"rus", "eng", "rus_eng", "cn_simp", "cn_trad", "pt", "eng_pt", "default"};
    int i = 0;
    for (const language_class& e : Languages::all.entries())
        QCOMPARE(QByteArray(e.code), QByteArray(codes[i++]));
    QCOMPARE(i, 8);
}

// The same bytes mean different texts under different languages. Byte C0 is the Cyrillic capital A
// in code page 1251, while C3 A7 is the single character U+00E7 in UTF-8 and would be two
// characters in code page 1251.
void TestNewsModel::decoders_data()
{
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    const QString cyrillicA(QChar(0x0410));
    const QByteArray utf8Han("\xe6\x96\xb0");
    const QString han(QChar(0x65b0));
    QTest::newRow("rus cp1251") << QByteArray("rus") << QByteArray("\xc0") << cyrillicA;
    QTest::newRow("eng cp1251") << QByteArray("eng") << QByteArray("\xc0") << cyrillicA;
    QTest::newRow("cn_simp utf8") << QByteArray("cn_simp") << utf8Han << han;
    QTest::newRow("cn_trad utf8") << QByteArray("cn_trad") << utf8Han << han;
    QTest::newRow("pt as utf8") << QByteArray("pt") << QByteArray("\xc3\xa7") << QString(QChar(0xe7));
    QTest::newRow("eng_pt as utf8") << QByteArray("eng_pt") << QByteArray("\xc3\xa7") << QString(QChar(0xe7));
}

void TestNewsModel::decoders()
{
    QFETCH(QByteArray, code);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const Decoder decoder(code.constData());
    QCOMPARE(QByteArray(decoder.language().code), code);
    QCOMPARE(decoder.decodeText(bytes.constData()), text);
}

void TestNewsModel::codecsAndFallback()
{
    // The decoder rows can only hold if Qt finds both codecs, so a Qt without one of them is
    // reported here by name.
    QVERIFY(QTextCodec::codecForName("CP1251"));
    QVERIFY(QTextCodec::codecForName("utf8"));

    // With no code given, the decoder takes English and its charset.
    const Decoder byDefault;
    QCOMPARE(QByteArray(byDefault.language().code), QByteArray("eng"));
    QCOMPARE(QByteArray(byDefault.language().charset), QByteArray("win-1251"));

    // A decoder whose only request named a code outside the table has no codec.
    const Decoder none("fr");
    QVERIFY(!none.codec());
    // Without a codec each byte becomes the character with the same number: C0 gives U+00C0, not
    // the Cyrillic letter that code page 1251 would give.
    QCOMPARE(none.decodeText("\xc0"), QString(QChar(0xc0)));

    // A later unknown code leaves the language as it was.
    Decoder kept("cn_simp");
    kept.setLanguage("fr");
    QCOMPARE(QByteArray(kept.language().code), QByteArray("cn_simp"));
}

// The caller provides the array and listLanguages fills eight items without being told the size.
// Nine are allocated here so that a write past the eighth shows.
void TestNewsModel::listLanguagesWritesEight()
{
    std::vector<niNewsTypeItem> items(9);
    // The pattern makes untouched memory recognisable: an id that was not written still reads as
    // ABABABAB.
    std::memset(items.data(), 0xAB, items.size() * sizeof(niNewsTypeItem));
    niNewsPropertyQuarne record;
    std::memset(&record, 0, sizeof(record));
    record.items = items.data();
    Languages::all.listLanguages(record);
    for (int i = 0; i < 8; ++i) {
        QCOMPARE(items[i].id, i);
        QVERIFY(!fromUnits(items[i].name).isEmpty());
    }
    // The ninth item is not the callee's.
    QCOMPARE(items[8].id, int32_t(0xABABABAB));
}

// A line holds an id, a time, a date as day/month/year, two flags and a title. In the invalid rows
// the expected values show how far the reading got: fields before the bad token keep what was
// read, later ones stay at their defaults.
void TestNewsModel::headlineLines_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("id");
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<bool>("important");
    QTest::addColumn<bool>("hasBody");
    QTest::addColumn<QString>("title");
    const QDateTime march5(QDate(2010, 3, 5), QTime(12, 30, 0), Qt::LocalTime);
    QTest::newRow("plain") << QByteArray("0000000042 12:30:00 05/03/2010 1 0 Rates unchanged") << true << 42
                           << march5 << true << false << QStringLiteral("Rates unchanged");
    // A single character before the id is skipped, and the rest reads as in the plain row.
    QTest::newRow("leading one-character token")
        << QByteArray("N 0000000042 12:30:00 05/03/2010 1 0 Rates unchanged") << true << 42 << march5 << true
        << false << QStringLiteral("Rates unchanged");
    QTest::newRow("one-digit day and month") << QByteArray("0000000007 9:05:01 5/3/2010 0 1 x") << true << 7
                                             << QDateTime(QDate(2010, 3, 5), QTime(9, 5, 1), Qt::LocalTime)
                                             << false << true << QStringLiteral("x");
    // A slash separates only the parts of the date. In the title it is kept, while spaces around
    // the title are trimmed.
    QTest::newRow("title keeps slash, loses spaces")
        << QByteArray("0000000001 12:30:00 05/03/2010 0 1   EUR/USD up  ") << true << 1 << march5 << false << true
        << QStringLiteral("EUR/USD up");
    QTest::newRow("ends after flags") << QByteArray("0000000005 12:30:00 05/03/2010 0 0") << true << 5 << march5
                                      << false << false << QString();
    // A date or time that cannot be read does not make the line invalid. The headline keeps its
    // id, flags and title and has a null date.
    QTest::newRow("unreadable date") << QByteArray("0000000006 12:30:00 45/13/2010 1 1 T") << true << 6
                                     << QDateTime() << true << true << QStringLiteral("T");
    QTest::newRow("unreadable time") << QByteArray("0000000006 1230 05/03/2010 1 1 T") << true << 6 << QDateTime()
                                     << true << true << QStringLiteral("T");
    // A flag must be 0 or 1. With a bad first flag the id and date are already set but importance
    // is not. In the next row the first flag was read, so importance is true although the line is
    // invalid.
    QTest::newRow("flag 2") << QByteArray("0000000042 12:30:00 05/03/2010 2 0 T") << false << 42 << march5 << false
                            << false << QString();
    QTest::newRow("second flag x") << QByteArray("0000000042 12:30:00 05/03/2010 1 x T") << false << 42 << march5
                                   << true << false << QString();
    QTest::newRow("id not a number") << QByteArray("00000000zz 12:30:00 05/03/2010 1 0 T") << false << 0
                                     << QDateTime() << false << false << QString();
    // The number has eleven digits and does not fit into 32 bits. It is refused rather than cut,
    // and the id stays 0.
    QTest::newRow("id beyond 32 bits") << QByteArray("99999999999 12:30:00 05/03/2010 1 0 T") << false << 0
                                       << QDateTime() << false << false << QString();
    QTest::newRow("empty") << QByteArray("") << false << 0 << QDateTime() << false << false << QString();
    QTest::newRow("only id and time") << QByteArray("0000000042 12:30:00") << false << 42 << QDateTime() << false
                                      << false << QString();
}

// The headline is made directly and not through createNews, because the fields of invalid lines
// are checked too and the store does not take those in.
void TestNewsModel::headlineLines()
{
    QFETCH(QByteArray, text);
    NewsContainer store("eng", NewsContainer::PANEL);
    const News news(text.constData(), &store);
    QTEST(news.isValid(), "valid");
    QTEST(int(news.getId()), "id");
    QTEST(news.getDateTime(), "when");
    QTEST(news.isImportant(), "important");
    QTEST(news.hasBody(), "hasBody");
    QTEST(news.getTitle(), "title");
}

// Four awkward lines for each language in the table, so that both kinds of charset meet them. The
// bytes 80 to FF in a row are not valid UTF-8, and in the third kind of line they stand where the
// id and the time belong.
void TestNewsModel::hostileLinesParse_data()
{
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<QByteArray>("text");
    const QByteArray longTitle(10000, 'W');
    QByteArray high;
    for (int c = 0x80; c <= 0xff; ++c)
        high += char(c);
    for (const language_class& entry : Languages::all.entries()) {
        const QByteArray code(entry.code);
        QTest::newRow(code + " long title") << code << ("0000000001 12:00:00 01/01/2011 0 1 " + longTitle);
        QTest::newRow(code + " high bytes") << code << ("0000000001 12:00:00 01/01/2011 0 1 " + high);
        QTest::newRow(code + " high bytes everywhere") << code << (high + ' ' + high + ' ' + high);
        QTest::newRow(code + " separators only") << code << QByteArray(" / / ");
    }
}

// Nothing is expected of the texts, only that reading, setting a body and building the chart view
// come to an end. A line may be refused, in which case there is no headline to go on with.
void TestNewsModel::hostileLinesParse()
{
    QFETCH(QByteArray, code);
    QFETCH(QByteArray, text);
    NewsContainer store(code.constData(), NewsContainer::CHART);
    const NewsPtr news = store.createNews(text.constData());
    if (news) {
        // The whole line serves as the body too, so the same bytes also pass through the body's
        // decoding.
        news->setBody(text.constData());
        QVERIFY(news->asDpa());
        store.refreshDpa();
    }
}

// Line breaks come from the server as a backslash and a letter. The doubled backslashes here stand
// for one each, so the body holds no real line break until getBody gives it out.
void TestNewsModel::bodyEscapes()
{
    NewsContainer store("eng", NewsContainer::PANEL);
    const NewsPtr news = store.createNews(line(3, "10:00:00", "01/02/2011", "T").constData());
    QVERIFY(news);
    QVERIFY(!news->isBodyLoaded());
    news->setBody("first\\nsecond\\r\\nthird");
    QCOMPARE(news->getBody(), QStringLiteral("first\nsecond\r\nthird"));
    QVERIFY(news->isBodyLoaded());
}

// A title and a body keep what a headline needs, however long the line;
// a cut never leaves half a character behind.
void TestNewsModel::textsBounded_data()
{
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<int>("repeat");
    QTest::addColumn<int>("titleKept");
    QTest::addColumn<int>("bodyKept");
    const QString ascii = QStringLiteral("a");
    // A letter and a character of two UTF-16 units: the bounds fall on the
    // first unit of a pair.
    const QString pair = QStringLiteral("a") + QString::fromUtf8("\xF0\x9F\x98\x80");
    // The short row shows that the bounds do not touch a text that fits: all 100 characters stay
    // in both title and body.
    QTest::newRow("short texts stay") << QByteArray("eng") << ascii << 100 << 100 << 100;
    // The text is exactly as long as a body may be, so the body stays whole while the title is cut
    // to its own bound.
    QTest::newRow("at the bounds") << QByteArray("eng") << ascii << News::MAX_BODY << News::MAX_TITLE
                                   << News::MAX_BODY;
    QTest::newRow("near the line limit") << QByteArray("eng") << ascii << 120000 << News::MAX_TITLE
                                         << News::MAX_BODY;
    // Each unit of text takes three UTF-16 units: the letter and a pair. A bound that falls
    // between the two halves gives up the first half as well, so one unit less than the maximum is
    // kept. The language has to be one read as UTF-8, or the four bytes would become four separate
    // characters.
    QTest::newRow("never half a pair") << QByteArray("cn_simp") << pair << 30000 << News::MAX_TITLE - 1
                                       << News::MAX_BODY - 1;
}

void TestNewsModel::textsBounded()
{
    QFETCH(QByteArray, code);
    QFETCH(QString, unit);
    QFETCH(int, repeat);
    QFETCH(int, titleKept);
    QFETCH(int, bodyKept);
    NewsContainer store(code.constData(), NewsContainer::PANEL);
    const QByteArray text = unit.repeated(repeat).toUtf8();
    // The helper ends the line right after the flags and a space, and the long text is then joined
    // on as the title.
    const NewsPtr news = store.createNews(line(1, "10:00:00", "01/02/2011", "").constData() + text);
    QVERIFY(news);
    news->setBody(text.constData());
    const QString whole = unit.repeated(repeat);
    // left() returns the whole text when it is shorter than the bound, so one comparison serves
    // both the short and the cut rows.
    QCOMPARE(news->getTitle(), whole.left(titleKept));
    QCOMPARE(news->getBody(), whole.left(bodyKept));
    QVERIFY(news->getTitle().size() <= News::MAX_TITLE);
    QVERIFY(news->getBody().size() <= News::MAX_BODY);
}

// Two headlines with the same time and title count as one, even if their ids differ. The store
// keeps the object it already has, gives it the newer id and marks it as repeated, so pointers
// held elsewhere stay good and the size does not grow.
void TestNewsModel::duplicateMerges()
{
    NewsContainer store("eng", NewsContainer::CHART);
    // The headline to be repeated ends up in the middle, between Later at 11:00 and Earlier at
    // 09:00, so the duplicate has to be found inside the list and not at one of its ends.
    const NewsPtr held = store.createNews(line(1, "10:00:00", "01/02/2011", "Same").constData());
    store.createNews(line(2, "11:00:00", "01/02/2011", "Later").constData());
    store.createNews(line(3, "09:00:00", "01/02/2011", "Earlier").constData());
    const NewsPtr again = store.createNews(line(9, "10:00:00", "01/02/2011", "Same").constData());
    QCOMPARE(again.get(), held.get());
    QCOMPARE(held->getId(), 9);
    QVERIFY(held->isRepeated());
    QCOMPARE(store.size(), std::size_t(3));

    // A duplicate of the front headline is placed by the walk as well.
    const NewsPtr front = store.createNews(line(10, "11:00:00", "01/02/2011", "Later").constData());
    QCOMPARE(front->getId(), 10);
    QVERIFY(front->isRepeated());
    QCOMPARE(store.size(), std::size_t(3));
}

void TestNewsModel::fullTitle()
{
    NewsContainer store("eng", NewsContainer::PANEL);
    const NewsPtr news = store.createNews("0000000042 12:30:00 05/03/2010 1 0 Rates unchanged");
    QVERIFY(news);
    // The full title shows hours and minutes, then the month before the day: 05/03/2010 in the
    // line becomes 03/05. Seconds and year are left out, and two spaces stand before the title.
    QCOMPARE(news->getFullTitle(), QStringLiteral("12:30 03/05  Rates unchanged"));
}

// The store runs from newest to oldest, whatever order the lines arrive in. Headlines with equal
// times keep their order of arrival.
void TestNewsModel::storeOrder_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("newer to the front") << QStringList{"0000000001 10:00:00 01/02/2011 0 0 a", "0000000002 11:00:00 01/02/2011 0 0 b"}
                                        << QStringList{"b", "a"};
    QTest::newRow("older to the back") << QStringList{"0000000001 10:00:00 01/02/2011 0 0 a", "0000000002 09:00:00 01/02/2011 0 0 b"}
                                       << QStringList{"a", "b"};
    QTest::newRow("in between") << QStringList{"0000000001 10:00:00 01/02/2011 0 0 a", "0000000002 08:00:00 01/02/2011 0 0 b",
                                               "0000000003 09:00:00 01/02/2011 0 0 c"}
                                << QStringList{"a", "c", "b"};
    // The line c arrives last, when the older line bottom is already stored. It has to go behind a
    // and b, which share its time, but still before bottom.
    QTest::newRow("equal times after their peers")
        << QStringList{"0000000001 11:00:00 01/02/2011 0 0 top", "0000000002 10:00:00 01/02/2011 0 0 a",
                       "0000000003 10:00:00 01/02/2011 0 0 b", "0000000004 09:00:00 01/02/2011 0 0 bottom",
                       "0000000005 10:00:00 01/02/2011 0 0 c"}
        << QStringList{"top", "a", "b", "c", "bottom"};
    // The id cannot be read, so the line is refused. Its later time would otherwise have put it at
    // the front.
    QTest::newRow("invalid line leaves the store")
        << QStringList{"0000000001 10:00:00 01/02/2011 0 0 a", "x 11:00:00 01/02/2011 0 0 bad"} << QStringList{"a"};
}

void TestNewsModel::storeOrder()
{
    QFETCH(QStringList, lines);
    NewsContainer store("eng", NewsContainer::CHART);
    for (const QString& text : lines)
        store.createNews(text.toStdString());
    QTEST(titles(store), "order");
}

// A limit of 0 means something different for each kind of store: a panel falls back to 30
// headlines, while a chart keeps everything it is given.
void TestNewsModel::storeLimits()
{
    NewsContainer panel("eng", NewsContainer::PANEL, nullptr, 0);
    NewsContainer chart("eng", NewsContainer::CHART, nullptr, 0);
    QCOMPARE(panel.limit(), 30u);
    QCOMPARE(chart.limit(), 0u);
    // The times run from 10:00 to 10:39 and the titles from "0" to "39", so no two lines count as
    // duplicates and the title tells which headline is left.
    for (int i = 0; i < 40; ++i) {
        const QByteArray text =
            line(i + 1, QTime(10, 0).addSecs(60 * i).toString("hh:mm:ss").toLatin1().constData(), "01/02/2011",
                 QByteArray::number(i).constData());
        panel.createNews(text.constData());
        chart.createNews(text.constData());
    }
    QCOMPARE(panel.size(), std::size_t(30));
    QCOMPARE(chart.size(), std::size_t(40));
    // The earliest went.
    QCOMPARE(panel.headlines().back()->getTitle(), QStringLiteral("10"));
    QCOMPARE(panel.headlines().front()->getTitle(), QStringLiteral("39"));

    // Re-initialised for another language, the store is empty and keeps the limit rule.
    panel.Init("rus", NewsContainer::PANEL, nullptr, 5);
    QCOMPARE(panel.size(), std::size_t(0));
    QCOMPARE(panel.limit(), 5u);
    QCOMPARE(QByteArray(panel.languageCode()), QByteArray("rus"));
    // An unknown code leaves the store with the language it had before.
    panel.Init("fr", NewsContainer::PANEL, nullptr, 0);
    QCOMPARE(QByteArray(panel.languageCode()), QByteArray("rus"));
}

// The addition is the part of a range that still has to be fetched. With 10:00 to 14:00 stored,
// asking for 08:00 to 12:00 leaves 08:00 to 10:00. A range that sticks out on both sides is
// returned whole, since one range cannot leave out the middle.
void TestNewsModel::rangesAsMended_data()
{
    QTest::addColumn<bool>("filled");
    QTest::addColumn<int>("fromHour");
    QTest::addColumn<int>("toHour");
    QTest::addColumn<bool>("included");
    QTest::addColumn<int>("additionFrom"); // -1: an empty addition
    QTest::addColumn<int>("additionTo");
    // Stored span: 10:00 (back, earliest) to 14:00 (front, latest).
    QTest::newRow("empty store: the range") << false << 8 << 12 << false << 8 << 12;
    QTest::newRow("within the span") << true << 11 << 13 << true << -1 << -1;
    // The bounds belong to the span, so a range equal to it is covered and nothing is left to
    // fetch.
    QTest::newRow("exactly the span") << true << 10 << 14 << true << -1 << -1;
    QTest::newRow("extending before") << true << 8 << 12 << false << 8 << 10;
    QTest::newRow("extending after") << true << 12 << 16 << false << 14 << 16;
    QTest::newRow("around the span") << true << 8 << 16 << false << 8 << 16;
}

void TestNewsModel::rangesAsMended()
{
    QFETCH(bool, filled);
    QFETCH(int, fromHour);
    QFETCH(int, toHour);
    QFETCH(int, additionFrom);
    QFETCH(int, additionTo);
    const QDate day(2011, 2, 1);
    auto at = [&](int hour) { return QDateTime(day, QTime(hour, 0), Qt::LocalTime); };
    NewsContainer store("eng", NewsContainer::CHART);
    if (filled) {
        // The lines arrive out of order, so the span has to come from the sorted store and not
        // from the first and last line received.
        store.createNews("0000000001 12:00:00 01/02/2011 0 0 mid");
        store.createNews("0000000002 14:00:00 01/02/2011 0 0 late");
        store.createNews("0000000003 10:00:00 01/02/2011 0 0 early");
        // First and last follow the order of the list and not of time: the first date is the
        // latest one, at the front, and the last date is the earliest. Swapping them would turn
        // the stored span round.
        QCOMPARE(store.getFirstDate(), at(14));
        QCOMPARE(store.getLastDate(), at(10));
    } else {
        // An empty store has no dates, so callers get null ones and must not use them as bounds.
        QVERIFY(store.getFirstDate().isNull());
        QVERIFY(store.getLastDate().isNull());
    }
    const DateRange range(at(fromHour), at(toHour));
    QTEST(store.includes(range), "included");
    const DateRange addition = store.getAddition(range);
    if (additionFrom < 0) {
        QVERIFY(addition.isEmpty());
        // An empty addition ends before it starts, so the two dates alone also tell that there is
        // nothing to fetch.
        QVERIFY(addition.to < addition.from);
    } else {
        QCOMPARE(addition.from, at(additionFrom));
        QCOMPARE(addition.to, at(additionTo));
    }
}

// The chart view is read as a raw record, so the positions of its fields are part of what is
// tested. Moving a field would break readers that rely on these offsets even if this program still
// compiled.
void TestNewsModel::viewHeader()
{
    NewsContainer store("rus_eng", NewsContainer::CHART, reinterpret_cast<void*>(0x1234));
    // The handle is a made-up number that the store keeps and gives back. It must not be used as
    // an address.
    const fxDataPointArray* empty = store.getDpa();
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(empty);
    QCOMPARE(offsetof(fxDataPointArray, instrument.name), std::size_t(0));
    QCOMPARE(fromUnits(empty->instrument.name), QStringLiteral("rus_eng"));
    QCOMPARE(bytes[510], (unsigned char)0);
    QCOMPARE(offsetof(fxDataPointArray, instrument.period.second), std::size_t(770));
    QCOMPARE(empty->instrument.period.letter, char(0));
    QCOMPARE(empty->instrument.period.count, 0);
    QCOMPARE(empty->instrument.period.second, 0);
    // Before the first refresh the view already carries its language and its two columns, but it
    // has no points, and its point size is 0.
    QCOMPARE(empty->pointCount, 0);
    QVERIFY(!empty->points);
    QCOMPARE(empty->pointSize, 0);
    QCOMPARE(empty->columnCount, 2);
    QCOMPARE(empty->columns[0].type, int32_t(DPT_INT32));
    QCOMPARE(QByteArray(empty->columns[0].name), QByteArray("TIME"));
    QCOMPARE(empty->columns[1].type, int32_t(DPT_INT64));
    QCOMPARE(QByteArray(empty->columns[1].name), QByteArray("DATA"));
    QCOMPARE(store.dpaHandle(), reinterpret_cast<void*>(0x1234));

    // The view needs a refresh after headlines are added. Only then do the points, the point size
    // and the period in the header follow the store.
    store.createNews("0000000007 10:00:00 01/02/2011 0 1 older");
    store.createNews("0000000008 11:00:00 01/02/2011 1 0 newer");
    store.refreshDpa();
    const fxDataPointArray* header = store.getDpa();
    QCOMPARE(header->pointSize, int32_t(FX_RECORD_SIZE(8, 1)));
    QCOMPARE(header->pointCount, 2);
    const QDateTime newer(QDate(2011, 2, 1), QTime(11, 0), Qt::LocalTime);
    // The period takes the time of the newest headline, 11:00, which is also the first point. The
    // second point lies 3600 seconds earlier.
    QCOMPARE(qint64(header->instrument.period.second), newer.toSecsSinceEpoch());
    const niDpa* points = static_cast<const niDpa*>(header->points);
    QVERIFY(points);
    QCOMPARE(qint64(points[0].time), newer.toSecsSinceEpoch());
    QCOMPARE(qint64(points[1].time), newer.toSecsSinceEpoch() - 3600);
    QCOMPARE(points[0].data->id, 8);
    QCOMPARE(points[0].data->important, uint8_t(1));
    QCOMPARE(points[0].data->hasBody, uint8_t(0));
    QCOMPARE(fromUnits(points[0].data->title), QStringLiteral("newer"));
    QCOMPARE(points[1].data->id, 7);
    QCOMPARE(points[1].data->hasBody, uint8_t(1));
    // A headline that has a body on the server is marked so from the start, but its text stays
    // null and unloaded until setBody brings it.
    QVERIFY(!points[1].data->body);
    QCOMPARE(points[1].data->bodyLoaded, uint8_t(0));
}

// A refresh does work only when the store has changed. An unchanged store keeps its array at the
// same address, so a reader's pointer survives the extra call.
void TestNewsModel::refreshRebuildsOnce()
{
    NewsContainer store("eng", NewsContainer::CHART);
    store.createNews("0000000001 10:00:00 01/02/2011 0 0 a");
    const void* before = store.getDpa()->points;
    QVERIFY(!before);
    store.refreshDpa();
    const void* built = store.getDpa()->points;
    QVERIFY(built);
    store.refreshDpa();
    QCOMPARE(store.getDpa()->points, built);
    store.createNews("0000000002 11:00:00 01/02/2011 0 0 b");
    // Adding a headline does not touch the view: it still shows one point until the next refresh,
    // and then two.
    QCOMPARE(store.getDpa()->pointCount, 1);
    store.refreshDpa();
    QCOMPARE(store.getDpa()->pointCount, 2);
}

// A first body goes straight into the record the chart already sees, so the view need not be built
// again. That requires setBody to find the record made by the earlier refresh.
void TestNewsModel::bodyAfterViewFillsRecord()
{
    NewsContainer store("eng", NewsContainer::CHART);
    const NewsPtr news = store.createNews("0000000001 10:00:00 01/02/2011 0 1 a");
    store.refreshDpa();
    const void* built = store.getDpa()->points;
    // This pointer leads into the built view. It is used only while that view stands, and the
    // record is looked up again after the rebuild below.
    const niDpaData* record = static_cast<const niDpa*>(built)->data;
    QVERIFY(!record->body);
    news->setBody("line\\nnext");
    // Filled in place, with the text as it came, and no rebuild is due.
    QCOMPARE(fromUnits(record->body), QStringLiteral("line\\nnext"));
    QCOMPARE(record->bodyLoaded, uint8_t(1));
    store.refreshDpa();
    QCOMPARE(store.getDpa()->points, built);
    // The record and the headline differ on purpose here: the record keeps the backslash and the
    // letter, while getBody returns a real line break.
    QCOMPARE(news->getBody(), QStringLiteral("line\nnext"));

    // A second body cannot be absorbed: the record and the view are made again.
    news->setBody("other");
    store.refreshDpa();
    const niDpaData* remade = static_cast<const niDpa*>(store.getDpa()->points)->data;
    QCOMPARE(fromUnits(remade->body), QStringLiteral("other"));
}

// The model needs no window system, so the tests run with a core application only.
QTEST_GUILESS_MAIN(TestNewsModel)
#include "tst_newsmodel.moc"
