/*
 * Keeps the registry of served instruments, merges each posted price into the instrument's current
 * quote and passes the post on to the subscriptions. A post runs from RtCore through
 * RtCoreInstrument and RtInstrument to the listener in the caller's thread, with the registry lock
 * and then the instrument lock held, so locks must be taken in that order. A subscription owns a
 * share of its instrument, while the instrument knows it only by raw pointer, so it must take
 * itself out when destroyed.
 */
#include "modules/replayserver/rtcore.h"

#include <charconv>
#include <cstdio>
#include <cstring>

namespace gms {

const char* const RtFields::All = "ABMLP";
const char* const RtQuotes::DATE_FORMAT = "hh:mm:ss dd/MM/yyyy";
const char* const RtCoreInstrument::LAST_FORMAT = "%s %c %s %f";
// The day line of the quote transport has fourteen fields: the value stands
// for open, high, low, close and the unused fifth number.
const char* const RtCoreInstrument::ELST_FORMAT = "%s %c D %s %f %f %f %f %f %s %s";

// ---- RtFields

unsigned RtFields::bitOf(char letter)
{
    switch (letter) {
    case 'A':
        return A;
    case 'B':
        return B;
    case 'M':
        return M;
    case 'L':
        return L;
    case 'P':
        return P;
    default:
        return 0;
    }
}

// The bits are gathered in a local and stored after the loop, so a bad text leaves the set as it
// was. Repeated letters pass within the limit of five: "AAB" gives bits 3 and the text stays
// "AAB".
void RtFields::loadFromString(const std::string& text)
{
    unsigned bits = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i == 5)
            throw BadFieldException("loadFromString@2");
        const unsigned bit = bitOf(text[i]);
        if (!bit)
            throw BadFieldException("loadFromString@1");
        bits |= bit;
    }
    m_bits = bits;
    m_text = text;
    m_textValid = true;
}

void RtFields::addField(char letter)
{
    const unsigned bit = bitOf(letter);
    if (!bit)
        throw BadFieldException("loadFromString@1");
    m_bits |= bit;
    m_textValid = false;
}

// "BA" comes back as given, but after addField('M') the text is rebuilt as "ABM". begin() and
// end() both come through here and need iterators into one string, which the cached member
// provides.
const std::string& RtFields::toString() const
{
    if (!m_textValid) {
        m_text.clear();
        for (const char* letter = All; *letter; ++letter)
            if (m_bits & bitOf(*letter))
                m_text += *letter;
        m_textValid = true;
    }
    return m_text;
}

// ---- RtQuotes

std::string formatValue(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

RtQuotes::RtQuotes(time_t time, const FieldValues& values) : m_time(time)
{
    for (const FieldValue& value : values) {
        m_fields.addField(value.first);
        setQuote(value);
    }
}

int RtQuotes::indexOf(char letter)
{
    // strchr also matches the terminating zero, which would give index 5, past the values, so
    // letter 0 is turned away first.
    const char* at = letter ? std::strchr(RtFields::All, letter) : nullptr;
    if (!at)
        throw BadFieldException("RtQuotes::operator[]");
    return int(at - RtFields::All);
}

double RtQuotes::operator[](char letter) const
{
    return m_values[indexOf(letter)];
}

void RtQuotes::setQuote(const FieldValue& value)
{
    m_values[indexOf(value.first)] = value.second;
}

// Merges a post into the current quote, letting in only offered letters. With AB offered (3),
// nothing held yet and ABM posted (7), the held letters become 0 | (3 & 7) = 3, so A and B are
// copied and M is dropped. A letter missing from the post keeps its older value, yet the time
// moves on for the whole quote.
void RtQuotes::update(const RtFields& offered, const RtQuotes& posted)
{
    if ((m_fields.bits() & offered.bits()) != offered.bits())
        m_fields = RtFields(m_fields.bits() | (offered.bits() & posted.m_fields.bits()));
    const unsigned both = m_fields.bits() & posted.m_fields.bits();
    for (int i = 0; i < 5; ++i)
        if (both & (1u << i))
            m_values[i] = posted.m_values[i];
    m_time = posted.m_time;
    m_date = posted.date();
}

const std::string& RtQuotes::date() const
{
    if (m_date.empty()) {
        tm fields;
        const time_t time = m_time;
        gmtime_r(&time, &fields);
        char buffer[32];
        std::snprintf(buffer, sizeof(buffer), "%02d:%02d:%02d %02d/%02d/%04d", fields.tm_hour, fields.tm_min,
                      fields.tm_sec, fields.tm_mday, fields.tm_mon + 1, fields.tm_year + 1900);
        m_date = buffer;
    }
    return m_date;
}

// ---- RtInstrument

RtInstrument::~RtInstrument()
{
    // Taking the instrument lock makes the destructor wait for a running delivery; the members are
    // still alive until the raw pointer has left the set.
    m_instrument->removeInstrument(this);
}

void RtInstrument::subscribe(const RtFields& fields)
{
    if ((fields.bits() & m_instrument->offered().bits()) != fields.bits())
        throw BadFieldException("RtInstrument::subscribe()");
    m_bits.fetch_or(fields.bits());
}

void RtInstrument::unsubscribe(const RtFields& fields)
{
    const unsigned bits = m_bits.load();
    if ((fields.bits() & bits) != fields.bits())
        throw BadFieldException("RtInstrument::subscribe()");
    m_bits.store(bits & ~fields.bits());
}

void RtInstrument::onQuotesUpdated(const RtQuotes& quote)
{
    // Only letters both posted and subscribed go out: AB posted (3) and BL subscribed (10) deliver
    // B (2).
    const unsigned deliver = quote.fields().bits() & m_bits.load();
    Listner* listener = m_listener.load();
    if (deliver && listener)
        listener->onQuotesUpdated(*this, quote, RtFields(deliver));
}

void RtInstrument::listLast(std::list<std::string>& lines) const
{
    m_instrument->listLast(fields(), lines);
}

void RtInstrument::listElst(std::list<std::string>& lines) const
{
    m_instrument->listElst(fields(), lines);
}

// ---- RtCoreInstrument

RtCoreInstrument::RtCoreInstrument(const std::string& name, const std::string& firstWord, const std::string& secondWord,
                                   uint32_t integer, const RtFields& offered, const RtQuotes& initial)
    : m_name(name), m_firstWord(firstWord), m_secondWord(secondWord), m_integer(integer), m_offered(offered),
      m_current(initial.time(), FieldValues())
{
    m_current.update(m_offered, initial);
}

void RtCoreInstrument::reset(const RtQuotes& initial)
{
    QMutexLocker lock(&m_mutex);
    // Starting from a quote without letters drops the old values. Subscriptions are not told of
    // the reset; they hear of a price again with the next post.
    m_current = RtQuotes(initial.time(), FieldValues());
    m_current.update(m_offered, initial);
}

void RtCoreInstrument::updateQuotes(const RtQuotes& quote)
{
    QMutexLocker lock(&m_mutex);
    m_current.update(m_offered, quote);
    // The mutex is not recursive, so a listener must not list, create or destroy a subscription of
    // this instrument from its callback. It gets the quote as posted, not the merged one.
    for (RtInstrument* subscription : m_subscriptions)
        subscription->onQuotesUpdated(quote);
}

std::shared_ptr<RtInstrument> RtCoreInstrument::createInstrument()
{
    // shared_from_this() needs an instrument already owned by a shared pointer. The subscription
    // then keeps it alive even after the registry is cleared.
    auto subscription = std::make_shared<RtInstrument>(shared_from_this());
    QMutexLocker lock(&m_mutex);
    m_subscriptions.insert(subscription.get());
    return subscription;
}

void RtCoreInstrument::removeInstrument(RtInstrument* subscription)
{
    QMutexLocker lock(&m_mutex);
    m_subscriptions.erase(subscription);
}

size_t RtCoreInstrument::subscriptionCount()
{
    QMutexLocker lock(&m_mutex);
    return m_subscriptions.size();
}

void RtCoreInstrument::listLast(const RtFields& fields, std::list<std::string>& lines)
{
    QMutexLocker lock(&m_mutex);
    const unsigned bits = fields.bits() & m_current.fields().bits();
    for (const char* letter = RtFields::All; *letter; ++letter) {
        if (!(bits & RtFields::bitOf(*letter)))
            continue;
        lines.push_back(m_name + ' ' + *letter + ' ' + m_current.date() + ' ' + formatValue(m_current[*letter]));
    }
}

void RtCoreInstrument::listElst(const RtFields& fields, std::list<std::string>& lines)
{
    QMutexLocker lock(&m_mutex);
    const unsigned bits = fields.bits() & m_current.fields().bits();
    for (const char* letter = RtFields::All; *letter; ++letter) {
        if (!(bits & RtFields::bitOf(*letter)))
            continue;
        const std::string value = formatValue(m_current[*letter]);
        const std::string& date = m_current.date();
        std::string line = m_name + ' ' + *letter + " D " + date;
        // Three words, two of date, the value five times and four words for the two closing dates
        // make up the fourteen fields.
        for (int i = 0; i < 5; ++i)
            line += ' ' + value;
        line += ' ' + date + ' ' + date;
        lines.push_back(line);
    }
}

std::string RtCoreInstrument::getFullDescription() const
{
    // The number is stored unsigned but written signed: 4294967295 appears as -1.
    return m_name + ' ' + m_offered.toString() + ' ' + m_firstWord + ' ' + m_secondWord + ' ' +
        std::to_string(int32_t(m_integer));
}

// ---- RtCore

void RtCore::createCoreInstrument(const QString& name, const QString& firstWord, const QString& secondWord,
                                  uint32_t integer, const QString& fields, const FieldValues& values)
{
    const RtFields offered(fields.toLatin1().toStdString());
    const RtQuotes initial(std::time(nullptr), values);
    const std::string key = name.toLatin1().toStdString();
    QMutexLocker lock(&m_mutex);
    auto found = m_byName.find(key);
    // For a known name only the price starts anew; the words, the number and the offered letters
    // of the existing instrument stay, whatever was passed.
    if (found != m_byName.end()) {
        found->second->reset(initial);
        return;
    }
    auto instrument = std::make_shared<RtCoreInstrument>(
        key, firstWord.toLatin1().toStdString(), secondWord.toLatin1().toStdString(), integer, offered, initial);
    m_byName[key] = instrument;
    m_instruments.insert(instrument);
}

void RtCore::postQuotes(const std::string& name, const FieldValues& values)
{
    QMutexLocker lock(&m_mutex);
    auto found = m_byName.find(name);
    if (found == m_byName.end())
        throw BadInstrumentException("RtCore::postQuotes()");
    // The quote carries the clock time of the post, not a time from the caller.
    found->second->updateQuotes(RtQuotes(std::time(nullptr), values));
}

std::shared_ptr<RtInstrument> RtCore::getBlankInstrument(const std::string& name)
{
    QMutexLocker lock(&m_mutex);
    auto found = m_byName.find(name);
    if (found == m_byName.end())
        throw BadInstrumentException("getBlankInstrument");
    return found->second->createInstrument();
}

void RtCore::removeInstrument(const std::shared_ptr<RtInstrument>& subscription)
{
    QMutexLocker lock(&m_mutex);
    auto found = m_byName.find(subscription->instrument().name());
    // The name alone is not enough: after clear() a new instrument may bear the same name while an
    // old subscription still holds the former one, so the objects are compared as well.
    if (found == m_byName.end() || found->second.get() != &subscription->instrument())
        throw BadInstrumentException("getBlankInstrument");
    found->second->removeInstrument(subscription.get());
}

void RtCore::listInstruments(std::list<std::string>& lines)
{
    QMutexLocker lock(&m_mutex);
    // The set is ordered by pointer, so the lines follow neither name nor order of creation.
    for (const auto& instrument : m_instruments)
        lines.push_back(instrument->getFullDescription());
}

void RtCore::clear()
{
    QMutexLocker lock(&m_mutex);
    m_byName.clear();
    m_instruments.clear();
}

size_t RtCore::size()
{
    QMutexLocker lock(&m_mutex);
    return m_instruments.size();
}

std::shared_ptr<RtCoreInstrument> RtCore::find(const std::string& name)
{
    QMutexLocker lock(&m_mutex);
    auto found = m_byName.find(name);
    return found == m_byName.end() ? nullptr : found->second;
}

} // namespace gms
