// The dealer's eleven instruments: the records of packet 90, their quote
// subscriptions and the last quote of each.
#pragma once

#include "modkit/records/dparecords.h"
#include "modkit/records/quoterecords.h"
#include "modules/replaydealing/dealerexceptions.h"
#include "modules/dealing/protocol/wire.h"

#include <QString>

#include <memory>
#include <mutex>
#include <vector>

namespace gmdealer {

// Where the subscriptions go: the quote provider, through the core.
class QuoteSubscriber
{
public:
    virtual ~QuoteSubscriber() = default;
    virtual void subscribe(void* item, coreNameInstrument& identity) = 0;
    virtual void unsubscribe(void* item, coreNameInstrument& identity) = 0;
};

} // namespace gmdealer

namespace subs {

class CSubscriberItem
{
public:
    CSubscriberItem(const coreNameInstrument& identity, const wire::Instrum& record);

    void Subscribe(gmdealer::QuoteSubscriber* subscriber);
    void UnSubscribe(gmdealer::QuoteSubscriber* subscriber);
    // GUI thread; the request and operation threads read the price meanwhile.
    // A quote makes the price live again.
    void UpdateQuote(const fxtrCandle& candle);
    // The quote feed of the instrument was lost: its last quote still values
    // the positions, but nothing is dealt at it until the next quote.
    void FeedLost();
    // False until the first quote.
    bool lastQuote(fxtrCandle& out) const;
    // The last quote came before the feed was lost, and none since.
    bool isStale() const;

    bool isMyName(const char* text) const;
    bool isMyName(const char* text, const char* type) const;
    void GetFullTwoName(QString& first, QString& second) const;

    const wire::Instrum& record() const { return m_record; }
    void setCode(int code) { m_record.id = static_cast<uint8_t>(code); }
    const coreNameInstrument& identity() const { return m_identity; }
    bool isSubscribed() const { return m_subscribed != 0; }

private:
    wire::Instrum m_record;
    coreNameInstrument m_identity;
    mutable std::mutex m_quoteMutex;
    fxtrCandle m_last{};
    int32_t m_subscribed = 0;
    int32_t m_hasQuote = 0;
    int32_t m_live = 0;
};

class CListSubscruber
{
public:
    CListSubscruber() = default;
    CListSubscruber(const CListSubscruber&) = delete;
    CListSubscruber& operator=(const CListSubscruber&) = delete;

    void AddSubscribe(const coreNameInstrument& identity, const wire::Instrum& record);
    // 0 taken, 1 ignored (no record, or an object that is none of the items).
    int ChangeQuote(void* object, const void* record, CSubscriberItem** item = nullptr);
    // The data state of an item's feed (a coreStateConnect): a lost feed
    // leaves the item's price dead until its next quote. 0 taken, 1 ignored.
    int ChangeConnect(void* object, const void* record);
    // Whether a deal on the code may be priced now: no loss of the feed of
    // the instrument, nor for a cross of its quote currency, since their
    // last quote.
    bool isLivePrice(int code) const;
    CSubscriberItem* getSubsForId(int code) const;
    CSubscriberItem* getSubsForOffset(int index) const;
    // price = close of the last quote, points = the close in points; false
    // while the price is not live, as when there is none.
    bool GetValueForId(int code, float& price, int& points) const;
    int getPrecis(int code) const;
    bool GetNameForId(int code, wire::Instrum& out) const;
    bool GetFullTwoName(int code, QString& first, QString& second) const;
    void GetListInstrum(wire::Instrum* out, int& count) const;
    CSubscriberItem* getInstrumentForName(const QString& text) const;
    void SetCodeDealing(const char* name, const char* type, int code);

    void subscribeAll(gmdealer::QuoteSubscriber* subscriber);
    void unsubscribeAll(gmdealer::QuoteSubscriber* subscriber);
    int count() const { return static_cast<int>(m_items.size()); }

private:
    std::vector<std::unique_ptr<CSubscriberItem>> m_items;
};

} // namespace subs

namespace gmdealer {
// The instrument table, in the order the dealer subscribes and lists it.
const std::vector<wire::Instrum>& instrumentTable();
// The subscription key of a table row: its name, "Mid", ticks.
coreNameInstrument subscriptionIdentity(const wire::Instrum& record);
// Rounded half away from zero; the points of a price with these digits.
int64_t pricePoints(float price, int digits);
} // namespace gmdealer
