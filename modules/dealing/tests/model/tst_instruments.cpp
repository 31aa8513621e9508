// The instrument list of packet 90: order, refresh, quote subscriptions,
// names, last values and base prices, hostile bodies, and protocol dates.
#include "modkit/records/coremessages.h"
#include "modkit/testing/testenvironment.h"
#include "modules/dealing/model/instrument.h"
#include "modules/dealing/protocol/bytes.h"
#include "modules/dealing/tests/common/modeldouble.h"

#include <QtTest>

#include <memory>

using namespace dealingtest;

namespace {
// Lays the records end to end without a count or header, so the list has to derive their number
// from the length. A record takes 25 bytes, as the 24 and 26 byte rows of hostileBodies show.
QByteArray body(const QList<wire::Instrum>& records)
{
    std::vector<unsigned char> out;
    dealproto::ByteWriter w(out);
    for (const wire::Instrum& r : records)
        r.write(w);
    return QByteArray(reinterpret_cast<const char*>(out.data()), int(out.size()));
}

void fill(CListInstrument& list, const QByteArray& bytes)
{
    // A heap copy of exactly the body, so any overread is seen.
    std::unique_ptr<unsigned char[]> copy(new unsigned char[size_t(bytes.size()) + 1]);
    std::memcpy(copy.get(), bytes.constData(), size_t(bytes.size()));
    // The copy is freed on return, so the list must take what it needs from the bytes during this
    // call.
    list.fillArray(copy.get(), bytes.size());
}

// Reads the subscription records while they exist (on the sender's stack).
struct Probe
{
    int subscribes = 0;
    int unsubscribes = 0;
    void* target = nullptr;
    void* subscribeHandle = nullptr;
    void* subscribeObject = nullptr;
    void* unsubscribeObject = nullptr;
    QString name;
    QByteArray type;
    QByteArray period;
};
// Global because the send callback is a plain function pointer and has no object to write to. Its
// values outlast a test, so a test that reads it has to reset it first.
Probe g_probe;

// Copies the fields out during the call, since the records may be gone once it returns. The
// subscriber comes in the first argument when subscribing but in the second when unsubscribing.
int probeSend(void* target, int message, FX_WPARAM w, FX_LPARAM l)
{
    if (message == FXTR_SUBSCRIBE) {
        const auto* who = reinterpret_cast<const CORE_OBJECT_SYSTEM*>(w);
        const auto* what = reinterpret_cast<const coreNameInstrument*>(l);
        ++g_probe.subscribes;
        g_probe.target = target;
        g_probe.subscribeHandle = who->handle;
        g_probe.subscribeObject = who->object;
        g_probe.name = QString::fromUtf16(what->name);
        g_probe.type = what->symbol;
        // Joins the letter and both numbers into one text, so a single comparison with "I 0 0"
        // covers the whole period.
        g_probe.period = QByteArray(1, what->period.letter) + " " + QByteArray::number(what->period.count) + " " +
            QByteArray::number(what->period.second);
    } else if (message == FXTR_UNSUBSCRIBE) {
        ++g_probe.unsubscribes;
        g_probe.unsubscribeObject = reinterpret_cast<const CORE_OBJECT_SYSTEM*>(l)->object;
    }
    return 0;
}

// Puts probeSend in place of the base class's callback, so the messages land in g_probe and the
// test reads them there.
class ProbeHost : public CRecordingHost
{
public:
    FX_MESSAGE_CALLBACK SendCallback() const override { return &probeSend; }
};

// Only the close is set and the rest of the candle stays zero, which is enough for the base price
// checks.
void quote(CInstrument* instrument, float close)
{
    fxtrCandle candle{};
    candle.close = close;
    instrument->lastValue().SetQuote(candle);
}
} // namespace

class TestInstruments : public QObject
{
    Q_OBJECT

private slots:
    void sortedByMajorPairs()
    {
        // Declared before the list so that it is destroyed after it; the list sends its
        // subscriptions through the host.
        CRecordingHost host;
        CListInstrument list(nullptr);
        fill(list,
             body({MakeInstrum("SEK", "", 4, 0, 7), MakeInstrum("JPY", "", 2, 0, 2), MakeInstrum("GBP", "", 4, 1, 3)}));
        QCOMPARE(list.count(), 3);
        QCOMPARE(list[0]->fullName(), QString("GBP/USD"));
        QCOMPARE(list[1]->fullName(), QString("USD/JPY"));
        QCOMPARE(list[2]->fullName(), QString("USD/SEK"));
        // The key is a rank of its own and not the index: USD/SEK stands third in this list, yet
        // its key is 11.
        QCOMPARE(list[2]->sortKey(), 11);
        QCOMPARE(list[0]->description(), QString("Description of GBP"));
    }

    // A second body updates the instruments it names by id and leaves the others in the list. Here
    // id 1 goes from 4 digits to 2, while id 0 is missing from the second body and must still be
    // found.
    void refreshKeepsNameAndSubscribesOnce()
    {
        CRecordingHost host;
        CListInstrument list(nullptr);
        fill(list, body({MakeInstrum("EUR", "", 4, 1, 1), MakeInstrum("CHF", "", 4, 0, 0)}));
        QCOMPARE(host.core.Of(FXTR_SUBSCRIBE).size(), 2);
        // Same id, another record: digits and scale change, name and key stay.
        fill(list, body({MakeInstrum("XAU", "", 2, 1, 1)}));
        CInstrument* eur = list.getInstrumentForId(1);
        QCOMPARE(eur->digits(), 2);
        QCOMPARE(eur->pointScale(), 100);
        QCOMPARE(eur->fullName(), QString("EUR/USD"));
        QCOMPARE(eur->sortKey(), 0);
        QCOMPARE(eur->lastValue().refCount(), 2);
        // One fill leaves a count of 1, so the second fill added a reference even to the
        // instrument its body does not carry. Only the first reference sends a message, which is
        // why the host still holds two.
        QCOMPARE(list.getInstrumentForId(0)->lastValue().refCount(), 2);
        QCOMPARE(host.core.Of(FXTR_SUBSCRIBE).size(), 2);
    }

    void subscriptionRecords()
    {
        ProbeHost host;
        CListInstrument list(nullptr);
        // Must come before the fill, because filling the list is what sends the first
        // subscription.
        g_probe = Probe();
        fill(list, body({MakeInstrum("EUR", "", 4, 1, 1)}));
        CLastValueForInstr& value = list[0]->lastValue();
        QCOMPARE(g_probe.subscribeObject, static_cast<void*>(&value));
        QCOMPARE(g_probe.subscribeHandle, host.componentInterface);
        QCOMPARE(g_probe.target, host.quoteInterface);
        QCOMPARE(g_probe.name, QString("EUR"));
        QCOMPARE(g_probe.type, QByteArray("Mid"));
        QCOMPARE(g_probe.period, QByteArray("I 0 0"));
        QCOMPARE(g_probe.subscribes, 1);
        value.SubscribeInstrument();
        value.SubscribeInstrument();
        QCOMPARE(value.refCount(), 3);
        value.UnSubscribeInstrument(false); // 3 -> 2, nothing sent
        QCOMPARE(g_probe.unsubscribes, 0);
        QCOMPARE(value.refCount(), 2);
        // With true the remaining count does not matter: it falls from 2 straight to 0 and the
        // message goes out at once.
        value.UnSubscribeInstrument(true);
        QCOMPARE(g_probe.unsubscribes, 1);
        QCOMPARE(g_probe.unsubscribeObject, static_cast<void*>(&value)); // arguments reversed
        QCOMPARE(value.refCount(), 0);
        QVERIFY(!value.subscribed());
    }

    void names()
    {
        CRecordingHost host;
        CListInstrument list(nullptr);
        fill(list, body({MakeInstrum("EUR", "", 4, 1, 1), MakeInstrum("EURJPY", "JPY", 2, 0, 4)}));
        // The flag selects which name is compared: false takes the short name "EUR", true the full
        // "EUR/USD". The full name with false finds nothing.
        QCOMPARE(list.getInstrumentForName("EUR", false), list.getInstrumentForId(1));
        QCOMPARE(list.getInstrumentForName("EUR/USD", true), list.getInstrumentForId(1));
        QCOMPARE(list.getInstrumentForName("EUR/USD", false), nullptr);
        QString first, second;
        list.getInstrumentForId(4)->GetFullTwoName(first, second);
        QCOMPARE(first, QString("EUR"));
        QCOMPARE(second, QString("JPY"));
        QCOMPARE(list.getInstrForTwoName("EUR", "JPY"), list.getInstrumentForId(4));
        // A statement may name the pair either way round.
        QCOMPARE(list.getInstrForTwoName("JPY", "EUR"), list.getInstrumentForId(4));
        // An index below zero or equal to the count gives null, so callers can test the result
        // instead of the range.
        QCOMPARE(list[-1], nullptr);
        QCOMPARE(list[2], nullptr);
    }

    void basePrice_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<double>("price");
        QTest::newRow("EUR/JPY with EUR/USD at 1.35") << 4 << 1.35;
        QTest::newRow("CHF/JPY with USD/CHF at 1.25") << 5 << 0.8;
        QTest::newRow("USD/CHF itself") << 0 << 1.0;
        QTest::newRow("cross without its first currency") << 6 << 1.0;
        QTest::newRow("unknown id") << 99 << 1.0;
    }
    // The price is that of the pair's first currency in USD. EUR/JPY takes EUR/USD as it is, 1.35,
    // while CHF/JPY inverts USD/CHF, 1 / 1.25 = 0.8. A USD base, a missing first currency and an
    // unknown id all give 1.0.
    void basePrice()
    {
        QFETCH(int, id);
        QFETCH(double, price);
        CRecordingHost host;
        CListInstrument list(nullptr);
        fill(list,
             body({MakeInstrum("EUR", "", 4, 1, 1), MakeInstrum("CHF", "", 4, 0, 0),
                   MakeInstrum("EURJPY", "JPY", 2, 0, 4), MakeInstrum("CHFJPY", "JPY", 2, 0, 5),
                   MakeInstrum("NZDJPY", "JPY", 2, 0, 6)}));
        quote(list.getInstrumentForId(1), 1.35f);
        quote(list.getInstrumentForId(0), 1.25f);
        QCOMPARE(list.getBasePriceInstrument(id, 0), price);
    }

    void hostileBodies_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("name");
        QTest::newRow("26 bytes: one instrument") << body({MakeInstrum("EUR", "", 4, 1, 1)}) + 'x' << 1 << "EUR/USD";
        // Both names fill their 7 bytes with no terminating zero, so a reader that looks for one
        // would run into the next field. The parts add up to exactly one record of 25 bytes.
        const QByteArray full =
            QByteArray("ABCDEFG") + "HIJKLMN" + QByteArray::fromHex("1027") + char(0) + char(4) + char(9) + "ABCDEF";
        QTest::newRow("names fill their fields") << full << 1 << "ABCDEFG/HIJKLMN";
        QTest::newRow("24 bytes: none") << body({MakeInstrum("EUR", "", 4, 1, 1)}).left(24) << 0 << "";
    }
    void hostileBodies()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, count);
        QFETCH(QString, name);
        CRecordingHost host;
        CListInstrument list(nullptr);
        fill(list, bytes);
        QCOMPARE(list.count(), count);
        if (count > 0) {
            QString first, second;
            list[0]->GetFullTwoName(first, second);
            // With full fields the first name of the pair comes back empty and the second as
            // HIJKLMN, while name() still holds all seven letters.
            QCOMPARE(first + "/" + second, name.contains("ABCDEFG") ? QString("/HIJKLMN") : name);
            QCOMPARE(list[0]->name().size(), name.contains("ABCDEFG") ? 7 : 3);
        }
        // A null pointer with a plausible length must leave the list as it was.
        list.fillArray(nullptr, 25);
        QCOMPARE(list.count(), count);
    }

    void lastValueWithoutQuote()
    {
        CRecordingHost host;
        CListInstrument list(nullptr);
        fill(list, body({MakeInstrum("EUR", "", 4, 1, 1), MakeInstrum("CHF", "", 4, 0, 0)}));
        QCOMPARE(list.getInstrumentForId(1)->GetLastValue(0, false), 0.0);
        // Without a quote USD/CHF answers 1.0 when the flag is false and 0.0 when it is true;
        // EUR/USD answers 0.0 even with false.
        QCOMPARE(list.getInstrumentForId(0)->GetLastValue(0, false), 1.0);
        QCOMPARE(list.getInstrumentForId(0)->GetLastValue(0, true), 0.0);
    }

    void protocolDates_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::newRow("day 0") << 0 << 0 << QDate(2000, 1, 1) << 0 << 0;
        QTest::newRow("day 59") << 59 << 0 << QDate(2000, 2, 29) << 0 << 0;
        QTest::newRow("day 366") << 366 << 0 << QDate(2001, 1, 1) << 0 << 0;
        QTest::newRow("day 31") << 31 << 0 << QDate(2000, 2, 1) << 0 << 0;
        // Day 400 lies 34 days after 1 January 2001, because the leap year 2000 takes 366, and
        // that is 4 February. 615 minutes are 10 hours and 15 minutes.
        QTest::newRow("minutes 615") << 400 << 615 << QDate(2001, 2, 4) << 10 << 15;
    }
    void protocolDates()
    {
        QFETCH(int, days);
        QFETCH(int, minutes);
        QFETCH(QDate, date);
        QFETCH(int, hour);
        QFETCH(int, minute);
        CIDSTime t{uint16_t(days), uint16_t(minutes)};
        QCOMPARE(QDate(t.year, t.month, t.day), date);
        QCOMPARE(t.hour, hour);
        QCOMPARE(t.minute, minute);
        QCOMPARE(t.second, 0);
        // Converts the date back to its day number. The two parts together count 1 January 2000 as
        // 1, while the protocol counts it as 0, hence the minus one.
        QCOMPARE(CIDSTime::ConvertToIDSDate(date.year()) + t.ConvertToIDSMonthDay(t.month, t.day) - 1, days);
        QString text;
        // Checked only for being non-empty, since a local format can differ between machines.
        QVERIFY(!t.GetLocalFormat(text).isEmpty());
    }
};

QTEST_MAIN(TestInstruments)
#include "tst_instruments.moc"
