// The registry of quote providers and their instruments: one subscription
// per instrument with its provider however many table windows show it, the
// last prices and day values, and the pushes to the subscribed windows.
#pragma once

#include "modkit/records/corerecords.h"
#include "modkit/records/dparecords.h"

#include <QString>
#include <QStringList>

#include <vector>

struct fxtrUpdateQuote;
struct fxdListCorrInstrInfo;

namespace qtable {
// A price that has not arrived yet.
inline constexpr float NoValue = -999999.0f;
inline constexpr int NoCorridor = -999999;
} // namespace qtable

// The values of one instrument; the grid reads them directly.
class CInstrunment
{
public:
    QString quoteType;
    QString name; // the provider's symbol
    QString exName; // display name
    QString post; // provider name
    qint64 time = 0; // seconds since 1970 of the last quote
    float last = qtable::NoValue;
    float spare = qtable::NoValue;
    float percent = qtable::NoValue;
    float prevPercent = qtable::NoValue;
    float prev1 = qtable::NoValue; // the price before the last
    float prev2 = qtable::NoValue;
    float prev3 = qtable::NoValue;
    qint64 timeHigh = 0;
    float high = qtable::NoValue;
    float prevHigh = qtable::NoValue;
    float low = qtable::NoValue;
    float prevLow = qtable::NoValue;
    qint64 timeLow = 0;
    float open = qtable::NoValue;
    int digits = 0;
    int corridor1 = qtable::NoCorridor;
    int corridor2 = qtable::NoCorridor;
};

// Where the registry pushes new values: the module, which hands them to the
// windows it still lists.
class CQuoteSink
{
public:
    virtual ~CQuoteSink() = default;
    virtual void writeData(void* window, CInstrunment* instrument, const QString& key) = 0;
};

// How the registry reaches the core and the providers.
struct CRegistryLink
{
    FX_MESSAGE_CALLBACK send = nullptr;
    void* core = nullptr;
    void* ownHandle = nullptr; // the table module's interface handle: the subscriber identity
    CQuoteSink* sink = nullptr;

    int sendTo(void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam) const
    {
        return send ? send(target, message, wparam, lparam) : 0;
    }
};

class COneInstrument
{
public:
    COneInstrument(const CRegistryLink& link, void* provider, CInstrunment* values);
    ~COneInstrument();
    COneInstrument(const COneInstrument&) = delete;
    COneInstrument& operator=(const COneInstrument&) = delete;

    void subscribeWidget(void* window, const QString& key);
    void unSubscribeWidget(void* window);
    // Ends the provider subscription of a live instrument before it is released.
    void releaseSubscription();
    void writeData(const QString& key);
    void updateDPACandel(const fxtrUpdateQuote& quote);
    void getElstData();
    // Forgets the prices and day values, as before the first quote, and shows
    // that in the windows.
    void clearPrices();

    CInstrunment* values() const { return m_values; }
    void* provider() const { return m_provider; }
    int count() const { return m_count; }
    const std::vector<void*>& windows() const { return m_windows; }

private:
    const CRegistryLink& m_link;
    void* m_provider;
    CInstrunment* m_values;
    int m_count = 0;
    std::vector<void*> m_windows;
    // The two identities sent to the provider, built once.
    coreNameInstrument m_subscribeName;
    coreNameInstrument m_dayName;
    const QString* m_dayKey = nullptr;
};

class COneInterface
{
public:
    explicit COneInterface(void* handle) : handle(handle) {}
    ~COneInterface();
    COneInterface(const COneInterface&) = delete;
    COneInterface& operator=(const COneInterface&) = delete;

    QString name;
    void* handle;
    std::vector<COneInstrument*> instruments;
};

class CListInterface
{
public:
    explicit CListInterface(const CRegistryLink& link) : m_link(link) {}
    ~CListInterface();
    CListInterface(const CListInterface&) = delete;
    CListInterface& operator=(const CListInterface&) = delete;

    void updateListInterface(void* provider);
    void getListPost(QStringList& list) const;
    void* getPostInterface(const QString& post) const;
    void getListInstruments(const QString& post, QStringList& list) const;
    QString getExNameFromNamePost(const QString& name, const QString& post) const;
    QString getNameFromExNamePost(const QString& exName, const QString& post) const;
    float getValueBid(const QString& post, const QString& name) const;
    // True while some provider of that name lists that display name.
    bool hasInstrument(const QString& post, const QString& exName) const;
    void subscribeWidget(void* window, const QString& exName, const QString& post);
    void unSubscribeWidget(void* window, const QString& exName, const QString& post);
    static void updateDPACandel(void* object, const fxtrUpdateQuote* quote);
    void updateCorridorInfo(const fxdListCorrInstrInfo* list);
    // The quote servers changed: no price of the old ones stays shown.
    void clearPrices();
    // The provider's feed of the instrument behind this subscriber object
    // stopped (lost, silent or offline): its row shows no price as current
    // until the instrument's next quote. An object the registry did not
    // hand out is ignored.
    void feedLost(const void* object);
    void clearListInterface();

    const std::vector<COneInterface*>& providers() const { return m_providers; }

private:
    COneInterface* findInterface(void* handle) const;

    const CRegistryLink& m_link;
    std::vector<COneInterface*> m_providers;
};
