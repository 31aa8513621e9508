// The served instruments of the local quote server: the registry, each
// instrument's current quote and the subscriptions of the connections.
#pragma once

#include "modkit/net/fxexception.h"

#include <QMutex>
#include <QRecursiveMutex>
#include <QString>

#include <atomic>
#include <ctime>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace gms {

class BadFieldException : public FxQuarneException
{
public:
    explicit BadFieldException(const std::string& text) : FxQuarneException(text) {}
};

class BadInstrumentException : public FxQuarneException
{
public:
    explicit BadInstrumentException(const std::string& text) : FxQuarneException(text) {}
};

typedef std::pair<char, double> FieldValue;
typedef std::vector<FieldValue> FieldValues;

// A set of the quote letters A (ask), B (bid), M (middle), L (last), P.
class RtFields
{
public:
    static const char* const All;
    enum : unsigned { A = 1, B = 2, M = 4, L = 8, P = 16 };

    RtFields() = default;
    explicit RtFields(unsigned bits) : m_bits(bits & 31u) {}
    // The text is kept as given; raises BadFieldException for a bad one.
    explicit RtFields(const std::string& text) { loadFromString(text); }

    void loadFromString(const std::string& text);
    void addField(char letter);
    static unsigned bitOf(char letter);
    unsigned bits() const { return m_bits; }
    bool has(char letter) const { return (m_bits & bitOf(letter)) != 0; }
    bool empty() const { return m_bits == 0; }
    // The text as given, or the letters in the order A, B, M, L, P.
    const std::string& toString() const;
    std::string::const_iterator begin() const { return toString().begin(); }
    std::string::const_iterator end() const { return toString().end(); }

private:
    unsigned m_bits = 0;
    mutable std::string m_text;
    mutable bool m_textValid = false;
};

class RtQuotes
{
public:
    static const char* const DATE_FORMAT;

    RtQuotes() : m_time(std::time(nullptr)) {}
    RtQuotes(time_t time, const FieldValues& values);

    double operator[](char letter) const;
    void setQuote(const FieldValue& value);
    void update(const RtFields& offered, const RtQuotes& posted);
    const RtFields& fields() const { return m_fields; }
    time_t time() const { return m_time; }
    // "hh:mm:ss dd/MM/yyyy" of the quote time (the process runs at zero offset).
    const std::string& date() const;

private:
    static int indexOf(char letter);

    double m_values[5] = {0, 0, 0, 0, 0};
    time_t m_time;
    RtFields m_fields;
    mutable std::string m_date;
};

// Six decimals with a point, whatever the process locale.
std::string formatValue(double value);

class RtCoreInstrument;

// One connection's subscription to one served instrument.
class RtInstrument
{
public:
    class Listner
    {
    public:
        virtual ~Listner() = default;
        virtual void onQuotesUpdated(const RtInstrument& instrument, const RtQuotes& quote, const RtFields& fields) = 0;
    };

    explicit RtInstrument(const std::shared_ptr<RtCoreInstrument>& instrument) : m_instrument(instrument) {}
    ~RtInstrument();

    // Worker thread: all letters offered, or BadFieldException and no change.
    void subscribe(const RtFields& fields);
    // All letters subscribed, or BadFieldException and no change.
    void unsubscribe(const RtFields& fields);
    RtFields fields() const { return RtFields(m_bits.load()); }
    void setListener(Listner* listener) { m_listener.store(listener); }
    // Posting thread, under the instrument lock.
    void onQuotesUpdated(const RtQuotes& quote);
    void listLast(std::list<std::string>& lines) const;
    void listElst(std::list<std::string>& lines) const;
    RtCoreInstrument& instrument() const { return *m_instrument; }

private:
    std::shared_ptr<RtCoreInstrument> m_instrument;
    std::atomic<unsigned> m_bits{0};
    std::atomic<Listner*> m_listener{nullptr};
};

class RtCoreInstrument : public std::enable_shared_from_this<RtCoreInstrument>
{
public:
    static const char* const LAST_FORMAT;
    static const char* const ELST_FORMAT;

    RtCoreInstrument(const std::string& name, const std::string& firstWord, const std::string& secondWord,
                     uint32_t integer, const RtFields& offered, const RtQuotes& initial);

    void updateQuotes(const RtQuotes& quote);
    std::shared_ptr<RtInstrument> createInstrument();
    void removeInstrument(RtInstrument* subscription);
    void listLast(const RtFields& fields, std::list<std::string>& lines);
    void listElst(const RtFields& fields, std::list<std::string>& lines);
    std::string getFullDescription() const;
    const std::string& name() const { return m_name; }
    const RtFields& offered() const { return m_offered; }
    // A restart of the replay begins again from the first price.
    void reset(const RtQuotes& initial);
    size_t subscriptionCount();

private:
    std::string m_name;
    std::string m_firstWord;
    std::string m_secondWord;
    uint32_t m_integer;
    RtFields m_offered;
    RtQuotes m_current;
    std::unordered_set<RtInstrument*> m_subscriptions;
    QMutex m_mutex;
};

class RtCore
{
public:
    // Creates a served instrument; an instrument of the same name is reset
    // to the new first price and keeps its subscriptions.
    void createCoreInstrument(const QString& name, const QString& firstWord, const QString& secondWord,
                              uint32_t integer, const QString& fields, const FieldValues& values);
    void postQuotes(const std::string& name, const FieldValues& values);
    std::shared_ptr<RtInstrument> getBlankInstrument(const std::string& name);
    void removeInstrument(const std::shared_ptr<RtInstrument>& subscription);
    void listInstruments(std::list<std::string>& lines);
    void clear();
    size_t size();
    std::shared_ptr<RtCoreInstrument> find(const std::string& name);

private:
    std::unordered_map<std::string, std::shared_ptr<RtCoreInstrument>> m_byName;
    std::set<std::shared_ptr<RtCoreInstrument>> m_instruments;
    QRecursiveMutex m_mutex;
};

} // namespace gms
