// Subscriber lists and the live candles: who receives which quote, with
// which identity, and that a subscriber that left receives nothing more.
#include "modkit/net/deliveryobject.h"
#include "modkit/records/coremessages.h"
#include "modkit/testing/fakecore.h"
#include "modkit/testing/testenvironment.h"
#include "modules/quotes/livevalues.h"
#include "modules/quotes/quotefeedmodule.h"

#include <QtTest>

#include <cstring>

using namespace quotes;

namespace {
// Set in init() once the module exists and cleared in cleanup() before the module is deleted, so
// GetModule() returns the running test's module or null.
CQuoteFeedModule* g_module = nullptr;

// Clearing the whole record first ends the name with a zero and leaves the fields not set here at
// zero, so two calls with the same arguments give equal records. The name is widened one character
// at a time because the record holds 16-bit units. Both strings must fit the record's arrays, as
// no length is checked.
coreNameInstrument identity(const char* name, const char* type, char letter, int count)
{
    coreNameInstrument out;
    std::memset(&out, 0, sizeof(out));
    for (int i = 0; name[i]; ++i)
        out.name[i] = static_cast<unsigned short>(name[i]);
    std::strcpy(out.symbol, type);
    out.period.letter = letter;
    out.period.count = count;
    return out;
}

// The default day, 15 December 2026, is a Tuesday, and day 19 is the Saturday that the weekend
// cases use. Building the time in UTC keeps the candle boundaries the same in whatever time zone
// the test runs.
int32_t at(int hour, int minute, int second, int day = 15)
{
    return int32_t(QDateTime(QDate(2026, 12, day), QTime(hour, minute, second), Qt::UTC).toSecsSinceEpoch());
}
} // namespace

CModule* GetModule()
{
    return g_module;
}

// Each test gets its own environment, core and module. Quotes that a subscriber list sends wait as
// posted work until deliver() runs. The fake core's answer to FXTR_UPDATE_QUOTE then copies them
// into the quotes list, so a test must call deliver() before it looks there.
class TestDelivery : public QObject
{
    Q_OBJECT

    fxtest::TestEnvironment* env = nullptr;
    fxtest::CFakeCore* core = nullptr;
    CQuoteFeedModule* module = nullptr;
    // For this and the two members below the address matters, not the value: handle is the half of
    // a subscriber's identity that they share, and first and second tell subscribers apart.
    int handle = 0;
    int first = 0;
    int second = 0;
    // Pairs the subscriber's object pointer with a copy of the quote it was sent, in order of
    // arrival.
    QList<QPair<void*, fxtrUpdateQuote>> quotes;

    // Sends the posted work events at once on the calling thread, so the tests need no running
    // event loop and choose themselves when delivery happens.
    void deliver() { QCoreApplication::sendPostedEvents(DeliveryObject::getInstance(), WorkEvent::Type); }
    CORE_OBJECT_SYSTEM subscriber(int* object) { return CORE_OBJECT_SYSTEM{&handle, object}; }

    // Subscribes object to the value with this identity, creating the value on first use. The
    // value is returned so that a test can read its live candle or its subscriber list directly.
    CTransportValue* add(listCurrency& values, const coreNameInstrument& id, int* object)
    {
        CTransportValue* value = values.findClient(&id);
        if (!value) {
            value = new CTransportValue(new CListSubscribeObject(nullptr, id));
            values.addClient(value);
        }
        const CORE_OBJECT_SYSTEM s = subscriber(object);
        value->subscribers->AddSubscriber(&s);
        return value;
    }

private slots:
    void init()
    {
        env = new fxtest::TestEnvironment();
        core = new fxtest::CFakeCore();
        module = new CQuoteFeedModule();
        g_module = module;
        core->Attach(*module);
        quotes.clear();
        // A test that gives its own answer for this message takes the place of this one, and must
        // then keep its own record of what arrived.
        core->Answer(FXTR_UPDATE_QUOTE, [this](void*, FX_WPARAM wparam, FX_LPARAM lparam) {
            // The quote is copied here so that it can be compared after the delivery that lparam
            // belongs to has ended.
            quotes << qMakePair(reinterpret_cast<void*>(wparam), *reinterpret_cast<const fxtrUpdateQuote*>(lparam));
            return 0;
        });
        // The delivery object is shared by the tests, so its switch is set again for each one.
        DeliveryObject::getInstance()->m_enabled = true;
    }

    void cleanup()
    {
        // Work still queued is drained while the module and the core exist. The objects are then
        // deleted in the reverse order of init().
        deliver();
        g_module = nullptr;
        delete module;
        delete core;
        delete env;
    }

    // A subscriber is known by its handle and object together, so adding it twice counts once and
    // one removal is enough. Adding a, a, b and null gives 2, and removing a twice gives 1. The
    // null entry and the second removal change nothing.
    void subscribersCountOnce()
    {
        CListSubscribeObject list(nullptr, identity("EUR", "Middle", 'I', 5));
        const CORE_OBJECT_SYSTEM a = subscriber(&first);
        const CORE_OBJECT_SYSTEM b = subscriber(&second);
        list.AddSubscriber(&a);
        list.AddSubscriber(&a);
        list.AddSubscriber(&b);
        list.AddSubscriber(nullptr);
        QCOMPARE(list.getCountList(), 2);
        list.DeleteSubscriber(&a);
        list.DeleteSubscriber(&a);
        QCOMPARE(list.getCountList(), 1);
    }

    void leftSubscriberHearsNothingQueued()
    {
        CListSubscribeObject list(nullptr, identity("EUR", "Middle", 'I', 5));
        const CORE_OBJECT_SYSTEM a = subscriber(&first);
        const CORE_OBJECT_SYSTEM b = subscriber(&second);
        list.AddSubscriber(&a);
        list.AddSubscriber(&b);
        const fxtrCandle candle = {at(12, 5, 0), 1, 1, 1, 1, 1};
        list.Pe_SendQuote(&candle);
        // The quote was sent while both subscribers were in the list, so leaving now must also
        // cancel the copy still queued for the first one.
        list.DeleteSubscriber(&a);
        deliver();
        QCOMPARE(quotes.size(), 1);
        QCOMPARE(quotes.first().first, static_cast<void*>(&second));
    }

    // A subscriber that runs a nested event loop drains the hand-over again
    // from inside a drain: every quote still arrives exactly once.
    void nestedDeliveryDeliversEachQuoteOnce()
    {
        CListSubscribeObject list(nullptr, identity("EUR", "Middle", 'I', 5));
        const CORE_OBJECT_SYSTEM a = subscriber(&first);
        list.AddSubscriber(&a);
        // The four prices carry the id, so the receiver can tell from candle.open which quote has
        // arrived.
        auto send = [&list](float id) {
            const fxtrCandle candle = {at(12, 5, 0), id, id, id, id, 1};
            list.Pe_SendQuote(&candle);
        };
        QList<float> seen;
        core->Answer(FXTR_UPDATE_QUOTE, [&](void*, FX_WPARAM, FX_LPARAM lparam) {
            const float id = reinterpret_cast<const fxtrUpdateQuote*>(lparam)->candle.open;
            seen << id;
            if (id == 1) {
                // These 197 quotes are queued in the middle of a delivery, and the nested event
                // loop below then drains the queue again before this handler returns.
                for (int i = 3; i < 200; ++i)
                    send(float(i));
                QCoreApplication::processEvents();
            } else if (id == 2) {
                // The queue grows while the outer drain still walks its batch.
                for (int i = 200; i < 300; ++i)
                    send(float(i));
            }
            return 0;
        });
        send(1);
        send(2);
        deliver();
        // One more quote after the nested drains shows that the queue still accepts and delivers
        // work.
        send(1000);
        deliver();
        // Quotes 1 and 2, the 197 from 3 to 199, the 100 from 200 to 299 and the last one make
        // 300. The ids checked below take one from each of these groups, since the total alone
        // could hide one quote lost and another doubled.
        QCOMPARE(seen.size(), 300);
        for (float id : {1.f, 2.f, 150.f, 250.f, 1000.f})
            QCOMPARE(seen.count(id), 1);
    }

    // Quotes and the module's other hand-overs (answers, list and status
    // events) reach the GUI thread in the order they were posted.
    void deliveryKeepsThePostingOrderAcrossKinds()
    {
        CListSubscribeObject list(nullptr, identity("EUR", "Middle", 'I', 5));
        const CORE_OBJECT_SYSTEM a = subscriber(&first);
        list.AddSubscriber(&a);
        // The three handlers write into one list, so the order between kinds shows. Separate
        // queues for each kind could keep their own order and still mix up this one.
        QStringList order;
        core->Answer(FXTR_UPDATE_QUOTE, [&](void*, FX_WPARAM, FX_LPARAM lparam) {
            order << QString::number(reinterpret_cast<const fxtrUpdateQuote*>(lparam)->candle.open);
            return 0;
        });
        core->Answer(FXTR_CHANGE_LIST_INSTRUMENT, [&](void*, FX_WPARAM, FX_LPARAM) {
            order << QStringLiteral("list");
            return 0;
        });
        core->Answer(CORE_CHANGE_CONNECT, [&](void*, FX_WPARAM, FX_LPARAM) {
            order << QStringLiteral("state");
            return 0;
        });
        auto send = [&list](float id) {
            const fxtrCandle candle = {at(12, 5, 0), id, id, id, id, 1};
            list.Pe_SendQuote(&candle);
        };
        send(1);
        DeliveryQueue::spostInOrder(new CSendMessge(FXTR_CHANGE_LIST_INSTRUMENT, &handle, 0));
        send(2);
        // A connection change goes through the subscriber list, while the list notices are posted
        // straight to the queue. The two routes must share one order.
        list.Pe_SendMessageChangeConnect(coreStateConnect{nullptr, 1});
        DeliveryQueue::spostInOrder(new CSendMessge(FXTR_CHANGE_LIST_INSTRUMENT, &handle, 0));
        send(3);
        deliver();
        QCOMPARE(order, QStringList({"1", "list", "2", "state", "list", "3"}));
    }

    void disabledDeliveryDropsUpdates()
    {
        CListSubscribeObject list(nullptr, identity("EUR", "Middle", 'I', 5));
        const CORE_OBJECT_SYSTEM a = subscriber(&first);
        list.AddSubscriber(&a);
        const fxtrCandle candle = {at(12, 5, 0), 1, 1, 1, 1, 1};
        DeliveryObject::getInstance()->m_enabled = false;
        list.Pe_SendQuote(&candle);
        deliver();
        // Switched on again before the check, because a failing QVERIFY leaves the function at
        // once and the shared object would stay off.
        DeliveryObject::getInstance()->m_enabled = true;
        QVERIFY(quotes.isEmpty());
    }

    // Each list sends the identity it was made with; one tick reaches every
    // period of its name and letter, whatever the case of the name.
    void oneTickEveryPeriod()
    {
        listCurrency values(nullptr);
        add(values, identity("EUR", "Middle", 'I', 5), &first);
        add(values, identity("EUR", "Middle", 'D', 0), &second);
        int bid = 0;
        // The tick below carries 'M', which matches "Middle" but not "Bid", so this subscriber
        // receives nothing and two quotes arrive instead of three.
        add(values, identity("EUR", "Bid", 'I', 5), &bid);
        values.updateAll("eur", 'M', 1.25, 2.7, at(12, 3, 20));
        deliver();
        QCOMPARE(quotes.size(), 2);
        QCOMPARE(quotes[0].first, static_cast<void*>(&first));
        QCOMPARE(quotes[0].second.instrument.period.count, 5);
        // A 5-minute candle is labelled by its end, so 12:03:20 falls in 12:05. The 'D' candle
        // below is labelled by the start of its day, midnight.
        QCOMPARE(quotes[0].second.candle.time, at(12, 5, 0));
        QCOMPARE(quotes[0].second.candle.volume, 2.7f);
        QCOMPARE(quotes[1].second.instrument.period.letter, 'D');
        QCOMPARE(quotes[1].second.candle.time, at(0, 0, 0));
    }

    // In the first row the tick at 12:04:00 belongs to the live 12:05 candle: close and high rise
    // to 1.30 and the volume adds only its whole part, 2.7 + 2 = 4.7. In the rows with sent false
    // the last three columns repeat the values of the first tick, as a dropped tick must leave the
    // live candle untouched.
    void tickRule_data()
    {
        QTest::addColumn<int>("time");
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("volume");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<float>("close");
        QTest::addColumn<float>("high");
        QTest::addColumn<float>("totalVolume");
        // The live candle is 12:05 with open 1.25, volume 2.7.
        QTest::newRow("same candle, volume truncated") << at(12, 4, 0) << 1.30 << 2.7 << true << 1.30f << 1.30f << 4.7f;
        // 11:59:00 belongs to the candle labelled 12:00, which is older than the live one.
        QTest::newRow("earlier candle dropped") << at(11, 59, 0) << 1.30 << 1.0 << false << 1.25f << 1.25f << 2.7f;
        // 12:06:00 opens the 12:10 candle. Its first tick sets the volume as it is, so 1.5 keeps
        // its fraction, and the high starts again at 1.20.
        QTest::newRow("next candle") << at(12, 6, 0) << 1.20 << 1.5 << true << 1.20f << 1.20f << 1.5f;
        QTest::newRow("weekend tick") << at(12, 6, 0, 19) << 1.20 << 1.0 << false << 1.25f << 1.25f << 2.7f;
        // The time fits the live candle, so the infinite price alone is the reason for the
        // refusal.
        QTest::newRow("price from nowhere") << at(12, 4, 0) << qInf() << 1.0 << false << 1.25f << 1.25f << 2.7f;
    }

    void tickRule()
    {
        QFETCH(int, time);
        QFETCH(double, price);
        QFETCH(double, volume);
        QFETCH(bool, sent);
        QFETCH(float, close);
        QFETCH(float, high);
        QFETCH(float, totalVolume);
        listCurrency values(nullptr);
        CTransportValue* value = add(values, identity("EUR", "Middle", 'I', 5), &first);
        values.updateAll("EUR", 'M', 1.25, 2.7, at(12, 3, 20));
        deliver();
        // The first tick only sets up the live candle. Its quote is removed so that the count
        // below concerns the second tick alone.
        quotes.clear();
        values.updateAll("EUR", 'M', price, volume, time);
        deliver();
        QCOMPARE(quotes.size(), sent ? 1 : 0);
        QCOMPARE(value->live.candle.close, close);
        QCOMPARE(value->live.candle.high, high);
        QCOMPARE(value->live.candle.volume, totalVolume);
    }

    // A Saturday tick that would open a candle is dropped under the default rules, as the weekend
    // row of tickRule shows. With education set it opens one and is sent.
    void educationStartsWeekendCandles()
    {
        TickRules rules;
        rules.education = 1;
        listCurrency values(nullptr, &rules);
        add(values, identity("EUR", "Middle", 'I', 5), &first);
        values.updateAll("EUR", 'M', 1.25, 1, at(12, 3, 20, 19));
        deliver();
        QCOMPARE(quotes.size(), 1);
    }

    // A period of 'I' with count 0 means single ticks. The second tick is a second older than the
    // first and is still sent, and it starts afresh: the high is 1.20, not the 1.25 of the tick
    // before.
    void ticksAreFreshCandles()
    {
        listCurrency values(nullptr);
        CTransportValue* value = add(values, identity("EUR", "Middle", 'I', 0), &first);
        values.updateAll("EUR", 'M', 1.25, 1, at(12, 3, 20));
        values.updateAll("EUR", 'M', 1.20, 1, at(12, 3, 19));
        deliver();
        QCOMPARE(quotes.size(), 2);
        QCOMPARE(value->live.candle.open, 1.20f);
        QCOMPARE(value->live.candle.high, 1.20f);
    }

    void unsubscribedValueIsKept()
    {
        listCurrency values(nullptr);
        const coreNameInstrument id = identity("EUR", "Middle", 'I', 5);
        CTransportValue* value = add(values, id, &first);
        values.updateAll("EUR", 'M', 1.25, 1, at(12, 3, 20));
        const CORE_OBJECT_SYSTEM s = subscriber(&first);
        value->subscribers->DeleteSubscriber(&s);
        // With its last subscriber gone the value no longer counts as a client for this name and
        // letter, yet findClient() still returns the same object with its live candle intact.
        QCOMPARE(values.existClient("EUR", 'M'), 0);
        QCOMPARE(values.findClient(&id), value);
        QCOMPARE(value->live.candle.open, 1.25f);
    }
};

// The class is declared in a .cpp file, so the moc output has to be included below for its
// Q_OBJECT code to be built.
QTEST_MAIN(TestDelivery)
#include "tst_delivery.moc"
