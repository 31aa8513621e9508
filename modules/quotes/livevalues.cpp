/*
 * Turns streamed ticks into one live candle per instrument identity and passes each change to that
 * identity's subscribers. updateAll upper-cases the tick's name once and offers the tick to every
 * value; updateOneSymbol matches it, finds the candle's time label, then refreshes the current
 * candle, starts a new one or drops the tick. Values enter through addClient, which refuses one
 * without a subscriber list, so the other methods use subscribers without a null check. The list
 * deletes its values when it is destroyed, and each value deletes its subscriber list.
 */
#include "modules/quotes/livevalues.h"

#include "modules/quotes/instrumentcache.h"
#include "modules/quotes/quotefeedmodule.h"

#include <cctype>
#include <cmath>
#include <cstring>

namespace quotes {

namespace {
enum { MaxNameCompare = 499 };

// Cuts the name at 499 characters, as updateAll does with a tick's name, so that over-long names
// still compare alike. The name must not be null.
QByteArray upperKey(const char* name)
{
    QByteArray key(name, int(strnlen(name, MaxNameCompare)));
    for (char& c : key)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return key;
}

// A tick's name against a value's key, both upper-cased, without copying.
bool sameUpper(const QByteArray& key, const char* upperName)
{
    // Equal leading characters are not enough: the key EUR agrees with the first three of EURUSD,
    // but upperName[3] is U and not the terminator, so the two differ.
    const int n = key.size();
    return std::strncmp(key.constData(), upperName, size_t(n)) == 0 && (n == MaxNameCompare || upperName[n] == 0);
}
} // namespace

CTransportValue::CTransportValue(CListSubscribeObject* list) : subscribers(list), letter(0)
{
    if (list) {
        const coreNameInstrument& identity = list->identity();
        upperName = upperKey(instrumentName(identity).constData());
        letter = identity.symbol[0];
        period = time_period(identity.period);
    }
}

CTransportValue::~CTransportValue()
{
    delete subscribers;
}

listCurrency::listCurrency(void* owner, const TickRules* rules) : m_owner(owner), m_rules(rules)
{
}

listCurrency::~listCurrency()
{
    delAllPointerFromList();
}

// The deleted pointers stay in m_values, so this can only be a last step, as in the destructor.
void listCurrency::delAllPointerFromList()
{
    for (CTransportValue* value : m_values)
        delete value;
}

bool listCurrency::isIdenticalSymbol(const CTransportValue* value, const char* name, char letter)
{
    return value && name && value->letter == letter && sameUpper(value->upperName, upperKey(name).constData());
}

bool listCurrency::isIdenticalSymbol(const CTransportValue* value, const char* name, char letter,
                                     const namePeriod* period)
{
    return period && isIdenticalSymbol(value, name, letter) && value->period == time_period(*period);
}

int listCurrency::addClient(CTransportValue* value)
{
    if (!value || !value->subscribers)
        return 1;
    try {
        // Only an appended value belongs to the list. A duplicate also gives 0 but stays with the
        // caller.
        const coreNameInstrument& identity = value->subscribers->identity();
        if (!findClient(&identity))
            m_values.append(value);
    } catch (...) {
        if (auto* module = dynamic_cast<CQuoteFeedModule*>(GetModule()))
            module->ShowLogInfo(1, 5, QStringLiteral("listCurrency::addClient"));
    }
    return 0;
}

CTransportValue* listCurrency::findClient(const coreNameInstrument* identity)
{
    if (!identity)
        return nullptr;
    return findClient(instrumentName(*identity).constData(), identity->symbol[0], identity->period);
}

CTransportValue* listCurrency::findClient(const char* name, char letter, const namePeriod& period)
{
    for (CTransportValue* value : m_values)
        if (isIdenticalSymbol(value, name, letter, &period))
            return value;
    return nullptr;
}

// The period is not compared, and a value whose subscriber list is empty does not count.
int listCurrency::existClient(const char* name, char letter)
{
    for (CTransportValue* value : m_values)
        if (isIdenticalSymbol(value, name, letter) && value->subscribers->getCountList() > 0)
            return 1;
    return 0;
}

void listCurrency::updateAll(const char* name, char letter, double price, double volume, int32_t time)
{
    if (!name)
        return;
    char upper[MaxNameCompare + 1];
    int n = 0;
    for (; n < MaxNameCompare && name[n]; ++n)
        upper[n] = char(std::toupper(static_cast<unsigned char>(name[n])));
    upper[n] = 0;
    for (CTransportValue* value : m_values)
        updateOneSymbol(*value, upper, letter, price, volume, time);
}

void listCurrency::updateOneSymbol(CTransportValue& value, const char* upperName, char letter, double price,
                                   double volume, int32_t time)
{
    if (value.letter != letter || !sameUpper(value.upperName, upperName))
        return;
    // The numbers come from the wire: one that no candle can hold is dropped
    // (the volume is truncated to an integer, which must exist).
    if (!std::isfinite(price) || !(std::fabs(volume) < 9.0e18))
        return;
    const time_period& period = value.period;
    time_t label = 0;
    if (period.isTicks())
        label = time;
    else if (!isBorderTime(time, period, label) || label < 0)
        return;
    const int mode = m_rules ? m_rules->mode.load(std::memory_order_relaxed) : 0;
    const bool anyTime = mode == 1 || mode == 2;
    fxtrCandle& candle = value.live.candle;
    bool sunday = false;
    // A tick with the current candle's label may only refresh it. The return keeps it out of the
    // branch below, which would reset the open, high and low.
    if (candle.time == label && !period.isTicks()) {
        if (anyTime || updateCandle(time, period, sunday)) {
            refreshCandle(candle, price, volume);
            sendDataAllUsers(value);
        }
        return;
    }
    // Labels only move forward: with a candle labelled 600, a tick labelled 540 is dropped and one
    // labelled 660 may start the next candle. A time of 0 or less means there is no candle yet. A
    // tick period tries a new candle for every tick, even one with an equal or earlier time.
    if (candle.time <= 0 || candle.time < label || period.isTicks()) {
        const bool education = m_rules && m_rules->education.load(std::memory_order_relaxed) == 1;
        if (education || anyTime || createNewCandle(time, period, sunday)) {
            const float p = float(price);
            candle.open = candle.high = candle.low = candle.close = p;
            candle.volume = float(volume);
            candle.time = int32_t(label);
            sendDataAllUsers(value);
        }
    }
}

int listCurrency::sendDataAllUsers(CTransportValue& value)
{
    value.subscribers->Pe_SendQuote(&value.live.candle);
    return 0;
}

void listCurrency::Pe_SendMessageChangeConnect(const coreStateConnect& state)
{
    for (CTransportValue* value : m_values)
        value->subscribers->Pe_SendMessageChangeConnect(state);
}

int listCurrency::getCountSubs()
{
    int total = 0;
    for (CTransportValue* value : m_values)
        total += value->subscribers->getCountList();
    return total;
}

} // namespace quotes
