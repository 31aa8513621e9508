// The live candle of every instrument identity that was ever subscribed,
// built from the streamed ticks, and the subscribers every change goes to.
#pragma once

#include "modkit/records/quoterecords.h"
#include "modules/quotes/subscriberlist.h"
#include "modules/quotes/timeperiod.h"

#include <QByteArray>
#include <QList>

#include <atomic>

namespace quotes {

struct CCandleTransport
{
    fxtrCandle candle = {0, 0, 0, 0, 0, 0};
};

struct CTransportValue
{
    explicit CTransportValue(CListSubscribeObject* list);
    ~CTransportValue();
    CTransportValue(const CTransportValue&) = delete;
    CTransportValue& operator=(const CTransportValue&) = delete;

    CListSubscribeObject* subscribers;
    CCandleTransport live;
    bool merged = false;
    // The identity's keys, made once: the upper-cased 8-bit name, the letter and the period.
    QByteArray upperName;
    char letter;
    time_period period;
};

// The rules a tick follows besides the calendar: the module mode (game and
// competition mode skip the weekend checks) and the education switch (new
// candles at any time). Set on the GUI thread, read on the worker.
struct TickRules
{
    std::atomic<int> mode{0};
    std::atomic<int> education{0};
};

class listCurrency
{
public:
    explicit listCurrency(void* owner, const TickRules* rules = nullptr);
    ~listCurrency();
    listCurrency(const listCurrency&) = delete;
    listCurrency& operator=(const listCurrency&) = delete;

    // 1 for a null value or list; a value of an identity already present is not added.
    int addClient(CTransportValue* value);
    CTransportValue* findClient(const coreNameInstrument* identity);
    CTransportValue* findClient(const char* name, char letter, const namePeriod& period);
    int existClient(const char* name, char letter);
    void updateAll(const char* name, char letter, double price, double value, int32_t time);
    void updateOneSymbol(CTransportValue& value, const char* upperName, char letter, double price, double volume,
                         int32_t time);
    int sendDataAllUsers(CTransportValue& value);
    void Pe_SendMessageChangeConnect(const coreStateConnect& state);
    int getCountSubs();
    int count() const { return m_values.size(); }
    void* owner() const { return m_owner; }
    CTransportValue* at(int index) const { return m_values.value(index); }

    static bool isIdenticalSymbol(const CTransportValue* value, const char* name, char letter);
    static bool isIdenticalSymbol(const CTransportValue* value, const char* name, char letter,
                                  const namePeriod* period);

private:
    void delAllPointerFromList();

    void* m_owner;
    const TickRules* m_rules;
    QList<CTransportValue*> m_values;
};

} // namespace quotes
