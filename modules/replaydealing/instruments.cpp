/*
 * Keeps the dealer's instruments with the last candle of each and turns prices into whole points.
 * AddSubscribe fills the list, subscribeAll then sends out each item's address and identity, and
 * updates are matched to their item by that address. GetValueForId gives a price only when it is
 * present, not stale and within the range of an int. Each item's mutex guards its candle and the
 * two quote flags; the list itself has no lock, so it must be filled before other threads use it.
 */
#include "modules/replaydealing/instruments.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace gmdealer {

namespace {
// The name fields are padded with zeros by strncpy but have no terminator when full, so readers
// must limit themselves to the field's width. The symbol is copied at its full field width, so the
// literal must be at least that long.
wire::Instrum row(const char* name, const char* cross, uint16_t scale, uint8_t usdQuote, uint8_t digits, uint8_t code,
                  const char* symbol)
{
    wire::Instrum record;
    std::strncpy(record.name, name, sizeof(record.name));
    std::strncpy(record.secondName, cross, sizeof(record.secondName));
    record.pointScale = scale;
    record.usdQuote = usdQuote;
    record.digits = digits;
    record.id = code;
    std::memcpy(record.symbol, symbol, sizeof(record.symbol));
    return record;
}

// The text of a fixed field, up to its width.
QByteArray field(const char* text, size_t width)
{
    return QByteArray(text, int(strnlen(text, width)));
}
} // namespace

const std::vector<wire::Instrum>& instrumentTable()
{
    // Built once, on the first call. Scale and digits must agree: 10000 goes with 4, 100 with 2.
    // The cross column is empty for pairs against the dollar and otherwise repeats the end of the
    // name, as JPY does in EURJPY. The codes have gaps, so a code is not an index into this table.
    static const std::vector<wire::Instrum> table = {
        row("CHF", "", 10000, 0, 4, 0, "USDCHF"),      row("EUR", "", 10000, 1, 4, 1, "EURUSD"),
        row("GBP", "", 10000, 1, 4, 2, "GBPUSD"),      row("JPY", "", 100, 0, 2, 3, "USDJPY"),
        row("EURJPY", "JPY", 100, 0, 2, 4, "EURJPY"),  row("EURCHF", "CHF", 10000, 0, 4, 5, "EURCHF"),
        row("CAD", "", 10000, 0, 4, 8, "USDCAD"),      row("NZD", "", 10000, 1, 4, 9, "NZDUSD"),
        row("AUD", "", 10000, 1, 4, 11, "AUDUSD"),     row("CHFJPY", "JPY", 100, 0, 2, 14, "CHFJPY"),
        row("CADJPY", "JPY", 100, 0, 2, 15, "CADJPY"),
    };
    return table;
}

coreNameInstrument subscriptionIdentity(const wire::Instrum& record)
{
    coreNameInstrument identity;
    // The zeros also end the name, as the loop below writes no terminator.
    std::memset(&identity, 0, sizeof(identity));
    const QByteArray name = field(record.name, sizeof(record.name));
    // Each byte widens to one 16-bit unit; the unsigned cast keeps a byte above 127 from turning
    // into a sign-extended value.
    for (int i = 0; i < name.size() && i < 254; ++i)
        identity.name[i] = static_cast<unsigned char>(name[i]);
    std::strcpy(identity.symbol, "Mid");
    identity.period.letter = 'I';
    identity.period.count = 0;
    return identity;
}

int64_t pricePoints(float price, int digits)
{
    // For example, 1.2345 with 4 digits gives about 12345.0005, which rounds to 12345 points.
    const double scaled = double(price) * std::pow(10.0, digits);
    // No number, or more points than the count holds: a value no caller
    // takes for a price, never a conversion out of range.
    constexpr double kBeyond = 9.0e18;
    // The negated test also catches NaN, for which every comparison is false; NaN then gives
    // INT64_MAX, and minus infinity gives INT64_MIN. The bound lies below the int64_t maximum of
    // about 9.22e18, so the cast that follows stays in range.
    if (!(std::fabs(scaled) < kBeyond))
        return scaled < 0 ? INT64_MIN : INT64_MAX;
    // Halves round away from zero on both sides: 2.5 gives 3 and -2.5 gives -3. A plain floor(x +
    // 0.5) would turn -2.5 into -2.
    return static_cast<int64_t>(scaled < 0 ? -std::floor(-scaled + 0.5) : std::floor(scaled + 0.5));
}

} // namespace gmdealer

namespace subs {

CSubscriberItem::CSubscriberItem(const coreNameInstrument& identity, const wire::Instrum& record)
    : m_record(record), m_identity(identity)
{
}

void CSubscriberItem::Subscribe(gmdealer::QuoteSubscriber* subscriber)
{
    // A second call sends nothing, so the provider is asked once per item until UnSubscribe. The
    // item counts as subscribed even when the subscriber is null.
    if (m_subscribed)
        return;
    if (subscriber)
        subscriber->subscribe(this, m_identity);
    m_subscribed = 1;
}

void CSubscriberItem::UnSubscribe(gmdealer::QuoteSubscriber* subscriber)
{
    if (!m_subscribed)
        return;
    if (subscriber)
        subscriber->unsubscribe(this, m_identity);
    m_subscribed = 0;
    // Cleared after the provider has been told, so a quote that slipped in before that is
    // forgotten too and lastQuote answers false.
    std::lock_guard<std::mutex> lock(m_quoteMutex);
    m_hasQuote = 0;
    m_live = 0;
}

void CSubscriberItem::UpdateQuote(const fxtrCandle& candle)
{
    std::lock_guard<std::mutex> lock(m_quoteMutex);
    m_last = candle;
    m_hasQuote = 1;
    m_live = 1;
}

void CSubscriberItem::FeedLost()
{
    std::lock_guard<std::mutex> lock(m_quoteMutex);
    // The candle and m_hasQuote stay, which is how isStale tells a lost feed from an item that
    // never had a quote.
    m_live = 0;
}

bool CSubscriberItem::isStale() const
{
    std::lock_guard<std::mutex> lock(m_quoteMutex);
    // An item without a quote is not stale, so a caller that needs a price must check lastQuote as
    // well.
    return m_hasQuote && !m_live;
}

bool CSubscriberItem::lastQuote(fxtrCandle& out) const
{
    std::lock_guard<std::mutex> lock(m_quoteMutex);
    if (!m_hasQuote)
        return false;
    // Copied out under the lock, so a reader never gets a candle that UpdateQuote has half
    // written.
    out = m_last;
    return true;
}

bool CSubscriberItem::isMyName(const char* text) const
{
    if (!text)
        return false;
    QString name;
    // The size is halved because the name holds 16-bit units; the bound ends the loop when no zero
    // unit does.
    for (size_t i = 0; i < sizeof(m_identity.name) / 2; ++i) {
        const unsigned short unit = m_identity.name[i];
        if (unit == 0)
            break;
        name.append(QChar(unit));
    }
    return name == QString::fromLatin1(text);
}

bool CSubscriberItem::isMyName(const char* text, const char* type) const
{
    return isMyName(text) && type && std::strncmp(m_identity.symbol, type, sizeof(m_identity.symbol)) == 0;
}

void CSubscriberItem::GetFullTwoName(QString& first, QString& second) const
{
    const QString name = QString::fromLocal8Bit(m_record.name, int(strnlen(m_record.name, sizeof(m_record.name))));
    const QString cross =
        QString::fromLocal8Bit(m_record.secondName, int(strnlen(m_record.secondName, sizeof(m_record.secondName))));
    // Three cases: EURJPY with cross JPY splits into EUR and JPY; EUR with usdQuote 1 gives EUR
    // and USD; CHF with usdQuote 0 gives USD and CHF.
    if (!cross.isEmpty()) {
        first = name.left(qMax(0, name.size() - cross.size()));
        second = cross;
    } else if (m_record.usdQuote == 1) {
        first = name;
        second = QStringLiteral("USD");
    } else {
        first = QStringLiteral("USD");
        second = name;
    }
}

void CListSubscruber::AddSubscribe(const coreNameInstrument& identity, const wire::Instrum& record)
{
    // Items are held by pointer, so when the vector grows they stay where they are and the
    // addresses given to the provider remain valid.
    m_items.push_back(std::make_unique<CSubscriberItem>(identity, record));
}

int CListSubscruber::ChangeQuote(void* object, const void* record, CSubscriberItem** item)
{
    if (!record)
        return 1;
    for (const std::unique_ptr<CSubscriberItem>& candidate : m_items) {
        // The object is only compared, never dereferenced, so an update for an unknown object ends
        // in the return of 1.
        if (candidate.get() != object)
            continue;
        // The candle leads the update record.
        fxtrCandle candle;
        // Copied bytewise, so the record needs no particular alignment, but it must hold at least
        // a whole candle.
        std::memcpy(&candle, record, sizeof(candle));
        candidate->UpdateQuote(candle);
        if (item)
            *item = candidate.get();
        return 0;
    }
    return 1;
}

int CListSubscruber::ChangeConnect(void* object, const void* record)
{
    if (!record)
        return 1;
    for (const std::unique_ptr<CSubscriberItem>& candidate : m_items) {
        if (candidate.get() != object)
            continue;
        coreStateConnect state;
        std::memcpy(&state, record, sizeof(state));
        // Data that flows again brings no price: the next quote does.
        if (state.lost != 0)
            candidate->FeedLost();
        return 0;
    }
    return 1;
}

bool CListSubscruber::isLivePrice(int code) const
{
    const CSubscriberItem* item = getSubsForId(code);
    if (!item || item->isStale())
        return false;
    // A cross is booked in dollars through its quote currency's price.
    const QString cross = item->record().secondNameText();
    if (cross.isEmpty())
        return true;
    // For EURJPY this finds the item named JPY. A list without such an item, or one that has had
    // no quote yet, does not hold the price back; only a stale one does.
    const CSubscriberItem* quote = getInstrumentForName(cross);
    return !quote || !quote->isStale();
}

CSubscriberItem* CListSubscruber::getSubsForId(int code) const
{
    for (const std::unique_ptr<CSubscriberItem>& item : m_items)
        if (item->record().id == code)
            return item.get();
    return nullptr;
}

CSubscriberItem* CListSubscruber::getSubsForOffset(int index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    return m_items[size_t(index)].get();
}

bool CListSubscruber::GetValueForId(int code, float& price, int& points) const
{
    const CSubscriberItem* item = getSubsForId(code);
    fxtrCandle candle;
    // lastQuote is asked separately because isLivePrice also accepts an item that has had no
    // quote. On a false return, price and points keep their old values.
    if (!item || !isLivePrice(code) || !item->lastQuote(candle))
        return false;
    const int64_t value = gmdealer::pricePoints(candle.close, item->record().digits);
    // Checked before the narrowing to int. It also refuses NaN and infinite prices, which
    // pricePoints returns as the int64_t limits.
    if (value > INT32_MAX || value < INT32_MIN)
        return false;
    price = candle.close;
    points = int(value);
    return true;
}

int CListSubscruber::getPrecis(int code) const
{
    const CSubscriberItem* item = getSubsForId(code);
    // Throws where the other lookups by code return false or null, so callers must be ready for
    // InstrException.
    if (!item)
        throw gmdealer::InstrException("Error instr in <CListSubscruber::getPrecis>");
    return item->record().digits;
}

bool CListSubscruber::GetNameForId(int code, wire::Instrum& out) const
{
    const CSubscriberItem* item = getSubsForId(code);
    if (!item)
        return false;
    out = item->record();
    return true;
}

bool CListSubscruber::GetFullTwoName(int code, QString& first, QString& second) const
{
    const CSubscriberItem* item = getSubsForId(code);
    if (!item)
        return false;
    item->GetFullTwoName(first, second);
    return true;
}

void CListSubscruber::GetListInstrum(wire::Instrum* out, int& count) const
{
    // The count is the room in the array on entry and the number of records written on return:
    // with room for 5 and 11 items, the first 5 are copied and count stays 5.
    if (!out || count <= 0) {
        count = 0;
        return;
    }
    int copied = 0;
    for (const std::unique_ptr<CSubscriberItem>& item : m_items) {
        if (copied >= count)
            break;
        out[copied++] = item->record();
    }
    count = copied;
}

CSubscriberItem* CListSubscruber::getInstrumentForName(const QString& text) const
{
    // The cut at 254 matches the longest name that subscriptionIdentity stores.
    const QByteArray name = text.toLatin1().left(254);
    for (const std::unique_ptr<CSubscriberItem>& item : m_items)
        if (item->isMyName(name.constData()))
            return item.get();
    return nullptr;
}

void CListSubscruber::SetCodeDealing(const char* name, const char* type, int code)
{
    if (!name || !type)
        return;
    const QByteArray shortName = QByteArray(name).left(254);
    const QByteArray shortType = QByteArray(type).left(254);
    for (const std::unique_ptr<CSubscriberItem>& item : m_items) {
        // Both name and type must match, and only the first such item gets the code; when none
        // matches, nothing changes.
        if (item->isMyName(shortName.constData(), shortType.constData())) {
            item->setCode(code);
            return;
        }
    }
}

void CListSubscruber::subscribeAll(gmdealer::QuoteSubscriber* subscriber)
{
    for (const std::unique_ptr<CSubscriberItem>& item : m_items)
        item->Subscribe(subscriber);
}

void CListSubscruber::unsubscribeAll(gmdealer::QuoteSubscriber* subscriber)
{
    for (const std::unique_ptr<CSubscriberItem>& item : m_items)
        item->UnSubscribe(subscriber);
}

} // namespace subs
