/*
 * Builds the instrument list from packet records, keeps one quote subscription per instrument and
 * answers name and price lookups from the list. A packet goes through fillArray, which adds or
 * updates instruments, sorts them, reads their descriptions and then subscribes. Each subscription
 * hands out the address of its CLastValueForInstr; SetQuote stores a candle there and GetLastValue
 * turns its close into a price. The list owns its instruments, so pointers from the lookups end
 * with freeData. CIDSTime is independent of all this and turns day and minute counts into calendar
 * fields.
 */
#include "modules/dealing/model/instrument.h"

#include "modkit/text/helpers.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/protocol/bytes.h"
#include "modules/dealing/protocol/idspacket.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cstring>

CLastValueForInstr::CLastValueForInstr(const CInstrument* instrument, int kind) : m_instrument(instrument), m_kind(kind)
{
}

// Both messages take their key from here, so an unsubscribe carries the same fields as the
// subscribe before it. The subscriber is identified by this object's address, so the object must
// stay in place while subscribed.
void CLastValueForInstr::identity(coreNameInstrument& name, CORE_OBJECT_SYSTEM& subscriber) const
{
    // The loop below copies no terminator; the zeros set here end the name.
    std::memset(&name, 0, sizeof(name));
    if (m_instrument) {
        const QString text = m_instrument->name();
        const int n = std::min(text.size(), 254);
        for (int i = 0; i < n; ++i)
            name.name[i] = text.at(i).unicode();
    }
    std::strcpy(name.symbol, GetTypeInstr());
    name.period.letter = 'I';
    name.period.count = 0;
    name.period.second = 0;
    IDealingHost* host = dealing::Host();
    subscriber.handle = host ? host->ComponentInterface() : nullptr;
    subscriber.object = const_cast<CLastValueForInstr*>(this);
}

// Counts users but sends only one message: a further call just raises the count, and each call
// needs its own unforced UnSubscribeInstrument.
void CLastValueForInstr::SubscribeInstrument()
{
    ++m_refCount;
    if (m_subscribed == 1)
        return;
    IDealingHost* host = dealing::Host();
    if (host && host->SendCallback()) {
        coreNameInstrument name;
        CORE_OBJECT_SYSTEM subscriber;
        identity(name, subscriber);
        host->SendCallback()(host->QuoteInterface(), FXTR_SUBSCRIBE, reinterpret_cast<FX_WPARAM>(&subscriber),
                             reinterpret_cast<FX_LPARAM>(&name));
    }
    m_subscribed = 1;
}

// After two subscribes the first unforced call takes the count from 2 to 1 and returns; the second
// reaches 0 and sends the message. With force the count drops to 0 at once, however many users
// were left.
void CLastValueForInstr::UnSubscribeInstrument(bool force)
{
    if (m_refCount > 0)
        --m_refCount;
    if (force)
        m_refCount = 0;
    if (!force && m_refCount > 0)
        return;
    if (m_subscribed == 0)
        return;
    IDealingHost* host = dealing::Host();
    if (host && host->SendCallback()) {
        coreNameInstrument name;
        CORE_OBJECT_SYSTEM subscriber;
        identity(name, subscriber);
        // The name goes first and the subscriber second, the other way round from FXTR_SUBSCRIBE.
        host->SendCallback()(host->QuoteInterface(), FXTR_UNSUBSCRIBE, reinterpret_cast<FX_WPARAM>(&name),
                             reinterpret_cast<FX_LPARAM>(&subscriber));
    }
    // A later subscription starts without a price: until the next SetQuote, hasValue is false and
    // GetLastValue ignores the candle.
    m_candle = fxtrCandle{};
    m_hasValue = false;
    m_live = false;
    m_subscribed = 0;
}

void* CLastValueForInstr::GetParentWidget() const
{
    return m_instrument ? m_instrument->owner() : nullptr;
}

void CLastValueForInstr::SetQuote(const fxtrCandle& candle)
{
    m_candle = candle;
    m_hasValue = true;
    m_live = true;
}

CInstrument::CInstrument(void* owner, const wire::Instrum& record)
    : m_record(record), m_owner(owner), m_lastValue(this, 0)
{
    // The sort key is computed from the full name, so the name has to be built first.
    GetFullName(m_fullName);
    m_sortKey = getWidthForName(m_fullName);
}

CInstrument::~CInstrument()
{
    // Must run in the destructor body, while m_record still exists: the unsubscribe message reads
    // the instrument's name from it.
    m_lastValue.UnSubscribeInstrument(true);
}

// The second name is cut off the end by its length: "EURJPY" with "JPY" gives EUR and JPY. Without
// a second name the dollar fills the other side: "EUR" with usdQuote 1 gives EUR and USD, "JPY"
// with usdQuote 0 gives USD and JPY.
void CInstrument::GetFullTwoName(QString& first, QString& second) const
{
    const QString name = m_record.nameText();
    const QString secondName = m_record.secondNameText();
    if (!secondName.isEmpty()) {
        // A second name longer than the name leaves the whole name first.
        first = secondName.size() > name.size() ? name : name.left(name.size() - secondName.size());
        second = secondName;
    } else if (m_record.usdQuote == 1) {
        first = name;
        second = QStringLiteral("USD");
    } else {
        first = QStringLiteral("USD");
        second = name;
    }
}

QString& CInstrument::GetFullName(QString& out) const
{
    QString first;
    QString second;
    GetFullTwoName(first, second);
    out = first + '/' + second;
    return out;
}

// With usdQuote 1 the result is the rounded close. Otherwise the dollar is the first currency and
// is worth 1.0, unless asBase asks for the instrument's own currency: a close of 125.00 then gives
// 1 / 125 = 0.008. A needed but missing quote gives 0.0; a stale one is still used.
double CInstrument::GetLastValue(int, bool asBase) const
{
    const bool has = m_lastValue.hasValue();
    const double rounded = roundFloat(m_lastValue.candle().close, m_record.digits);
    if (m_record.usdQuote == 1)
        return has ? rounded : 0.0;
    if (!asBase)
        return 1.0;
    // Tests the rounded close, because a very small price can round to 0 and would then be the
    // divisor.
    if (!has || rounded == 0.0)
        return 0.0;
    return 1.0 / rounded;
}

void CInstrument::ReadDescSymbol()
{
    if (IDealingHost* host = dealing::Host())
        m_description = host->ReadDescSymbol(name());
}

bool compareInstr(const CInstrument* a, const CInstrument* b)
{
    // CInstrument's operator> is true when the left sort key is the smaller one, so sorting with
    // this puts the keys in ascending order.
    return a && b && *a > *b;
}

CListInstrument::CListInstrument(void* owner) : m_owner(owner)
{
}

CListInstrument::CListInstrument(void* owner, const CIdsPacket& packet) : m_owner(owner)
{
    InitPacket(packet);
}

CListInstrument::~CListInstrument()
{
    freeData();
}

void CListInstrument::InitPacket(const CIdsPacket& packet)
{
    fillArray(packet.bodyData(), packet.bodyLength());
}

void CListInstrument::fillArray(const unsigned char* data, int length)
{
    if (!data || length <= 0)
        return;
    // A trailing piece shorter than one record is ignored.
    const int n = length / wire::Instrum::Size;
    for (int i = 0; i < n; ++i) {
        dealproto::ByteReader in(data + i * wire::Instrum::Size, wire::Instrum::Size);
        wire::Instrum record;
        record.read(in);
        AddInstrument(record);
    }
    sortInstr();
    for (CInstrument* instrument : m_list)
        instrument->ReadDescSymbol();
    // A repeated packet counts known instruments once more. freeData takes back one count, and the
    // instrument's destructor clears what remains.
    Subsribe();
}

void CListInstrument::AddInstrument(const wire::Instrum& record)
{
    // An update keeps the existing object, so pointers to it, its subscription and its last quote
    // survive.
    if (CInstrument* known = getInstrumentForId(record.id)) {
        known->setRecord(record);
        return;
    }
    m_list.push_back(new CInstrument(m_owner, record));
}

void CListInstrument::sortInstr()
{
    std::sort(m_list.begin(), m_list.end(),
              [](const CInstrument* a, const CInstrument* b) { return compareInstr(a, b); });
}

void CListInstrument::Subsribe()
{
    for (CInstrument* instrument : m_list)
        instrument->lastValue().SubscribeInstrument();
}

void CListInstrument::Unsubsribe()
{
    for (CInstrument* instrument : m_list)
        instrument->lastValue().UnSubscribeInstrument(false);
}

void CListInstrument::freeData()
{
    Unsubsribe();
    for (CInstrument* instrument : m_list)
        delete instrument;
    m_list.clear();
}

CInstrument* CListInstrument::operator[](int index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    return m_list[static_cast<size_t>(index)];
}

CInstrument* CListInstrument::getInstrumentForId(int id) const
{
    for (CInstrument* instrument : m_list)
        if (instrument && instrument->id() == id)
            return instrument;
    return nullptr;
}

CInstrument* CListInstrument::getInstrumentForName(const char* name, bool byFullName) const
{
    if (!name)
        return nullptr;
    char copy[255] = {};
    // A longer name is cut to 254 bytes; strncpy adds no zero then, and the zeroed last byte of
    // the buffer ends the text.
    std::strncpy(copy, name, 254);
    const QString text = QString::fromLocal8Bit(copy);
    for (CInstrument* instrument : m_list) {
        if (!instrument)
            continue;
        if (byFullName ? instrument->fullName() == text : instrument->name() == text)
            return instrument;
    }
    return nullptr;
}

CInstrument* CListInstrument::getInstrForTwoName(const QString& first, const QString& second) const
{
    for (CInstrument* instrument : m_list) {
        QString a;
        QString b;
        instrument->GetFullTwoName(a, b);
        // A statement may write a pair either way round.
        if ((a == first && b == second) || (a == second && b == first))
            return instrument;
    }
    return nullptr;
}

// Prices the pair's first currency in dollars. The cross EUR/JPY looks up "EUR" and, with that at
// 1.10, returns 1.10; USD/JPY returns 1.0 even without a quote. An unknown id also gives 1.0, so
// callers cannot tell it from a dollar pair.
double CListInstrument::getBasePriceInstrument(int id, int kind) const
{
    const CInstrument* instrument = getInstrumentForId(id);
    if (!instrument)
        return 1.0;
    if (instrument->isCross()) {
        QString first;
        QString second;
        instrument->GetFullTwoName(first, second);
        const CInstrument* base = getInstrumentForName(first.toLocal8Bit().constData(), false);
        // A cross without the instrument of its first currency prices as an unknown id.
        return base ? base->GetLastValue(kind, true) : 1.0;
    }
    return instrument->GetLastValue(kind, false);
}

// Compares addresses only and never reads through the pointer, so a pointer to an already deleted
// object may be passed.
bool CListInstrument::isMyLasValObj(const void* lastValue) const
{
    for (const CInstrument* instrument : m_list)
        if (&instrument->lastValue() == lastValue)
            return true;
    return false;
}

CIDSTime::CIDSTime(uint16_t d, uint16_t m) : days(d), minutes(m)
{
    ConvertDateTime();
}

// The calendar fields are derived from days and minutes; after changing either, call this again or
// they keep the old date.
void CIDSTime::ConvertDateTime()
{
    ConvertTime(minutes, hour, minute, second);
    ConvertDate(days, year, month, day);
}

void CIDSTime::ConvertTime(int m, int& h, int& mi, int& s)
{
    s = 0;
    if (m <= 0) {
        h = 0;
        mi = 0;
        return;
    }
    h = m / 60;
    mi = m % 60;
}

// Day 0 is 1 January 2000. Day 366 falls exactly on a year boundary and gives 1 January 2001. Day
// 400 leaves 34 after the 366 days of 2000, which ConvertMonth turns into 4 February 2001.
void CIDSTime::ConvertDate(int d, int& y, int& mo, int& da)
{
    int total = 0;
    y = 2000;
    for (;;) {
        const int next = total + (IsLeapYear(y) ? 366 : 365);
        if (next > d)
            break;
        total = next;
        ++y;
        if (next == d) {
            mo = 1;
            da = 1;
            return;
        }
    }
    ConvertMonth(d - total, y, mo, da);
}

// Expects a zero-based day below the year's length, as ConvertDate passes it. Day 34 of 2001
// passes January's 31 days and is 3 days into February; the + 1 makes that the 4th.
void CIDSTime::ConvertMonth(int d, int y, int& mo, int& da)
{
    int total = 0;
    for (int m = 1; m <= 12; ++m) {
        const int next = total + DayPerMonth(y, m);
        if (next > d) {
            mo = m;
            da = d - total + 1;
            return;
        }
        if (next == d) {
            mo = m + 1;
            da = 1;
            return;
        }
        total = next;
    }
    mo = 12;
    da = 31;
}

int CIDSTime::ConvertToIDSDate(int y)
{
    int total = 0;
    for (int i = 2000; i < y; ++i)
        total += IsLeapYear(i) ? 366 : 365;
    return total;
}

// Takes the leap rule from this object's year. The day is added as given, so 4 February yields 31
// + 4 = 35, one more than the zero-based 34 that ConvertMonth takes.
int CIDSTime::ConvertToIDSMonthDay(int m, int d) const
{
    int total = d;
    for (int i = 1; i < m; ++i)
        total += DayPerMonth(year, i);
    return total;
}

// Takes the fields as local time without converting between zones.
QString& CIDSTime::GetLocalFormat(QString& out) const
{
    const QDateTime dt(QDate(year, month, day), QTime(hour, minute, 0), Qt::LocalTime);
    out = QLocale::system().toString(dt, QLocale::ShortFormat);
    return out;
}
