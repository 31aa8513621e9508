#include "modules/quotetable/listinterface.h"

#include "modkit/records/coremessages.h"
#include "modkit/records/dealingrecords.h"
#include "modkit/records/quoterecords.h"
#include "modules/quotetable/tabletext.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {
const QString KeyAsdp = QStringLiteral("ASDP");
const QString KeyAsdpAsk = QStringLiteral("ASDP_ASK");
const QString KeyAsdpMiddle = QStringLiteral("ASDP_MDL");

void fillName(coreNameInstrument& record, const QString& name, const QString& quoteType, char letter)
{
    std::memset(&record, 0, sizeof(record));
    qtable::toUtf16Field(record.name, 255, name);
    qtable::toLatin1Field(record.symbol, sizeof(record.symbol), quoteType);
    record.period.letter = letter;
}

const QString* dayKeyFor(const QString& quoteType)
{
    if (quoteType == QLatin1String("Bid") || quoteType == QLatin1String("Last"))
        return &KeyAsdp;
    if (quoteType == QLatin1String("Ask") || quoteType == QLatin1String("Proc"))
        return &KeyAsdpAsk;
    if (quoteType == QLatin1String("Middle"))
        return &KeyAsdpMiddle;
    return nullptr;
}
} // namespace

// ---- COneInstrument ------------------------------------------------------------

COneInstrument::COneInstrument(const CRegistryLink& link, void* provider, CInstrunment* values)
    : m_link(link), m_provider(provider), m_values(values)
{
    fillName(m_subscribeName, values->name, values->quoteType, 'I');
    fillName(m_dayName, values->name, values->quoteType, 'D');
    m_dayKey = dayKeyFor(values->quoteType);
    m_windows.reserve(8);
}

COneInstrument::~COneInstrument()
{
    delete m_values;
}

void COneInstrument::subscribeWidget(void* window, const QString& key)
{
    if (!m_values)
        return;
    if (std::find(m_windows.begin(), m_windows.end(), window) != m_windows.end()) {
        if (m_link.sink)
            m_link.sink->writeData(window, m_values, key);
        return;
    }
    m_windows.push_back(window);
    if (m_count == 0) {
        CORE_OBJECT_SYSTEM identity{m_link.ownHandle, this};
        m_link.sendTo(m_provider, FXTR_SUBSCRIBE, reinterpret_cast<FX_WPARAM>(&identity),
                      reinterpret_cast<FX_LPARAM>(&m_subscribeName));
    }
    if (m_link.sink)
        m_link.sink->writeData(window, m_values, key);
    ++m_count;
}

void COneInstrument::unSubscribeWidget(void* window)
{
    if (!m_values)
        return;
    auto found = std::find(m_windows.begin(), m_windows.end(), window);
    if (found == m_windows.end())
        return;
    m_windows.erase(found);
    if (m_count == 1) {
        CORE_OBJECT_SYSTEM identity{m_link.ownHandle, this};
        m_link.sendTo(m_provider, FXTR_UNSUBSCRIBE, reinterpret_cast<FX_WPARAM>(&m_subscribeName),
                      reinterpret_cast<FX_LPARAM>(&identity));
    }
    --m_count;
}

void COneInstrument::releaseSubscription()
{
    // The provider names this object in every quote it sends: it hears that
    // the subscription ended before the object goes.
    if (m_count > 0) {
        CORE_OBJECT_SYSTEM identity{m_link.ownHandle, this};
        m_link.sendTo(m_provider, FXTR_UNSUBSCRIBE, reinterpret_cast<FX_WPARAM>(&m_subscribeName),
                      reinterpret_cast<FX_LPARAM>(&identity));
    }
    m_count = 0;
    m_windows.clear();
}

void COneInstrument::writeData(const QString& key)
{
    if (!m_link.sink)
        return;
    // A window may unsubscribe while it is pushed; walk by index.
    for (size_t i = 0; i < m_windows.size(); ++i)
        m_link.sink->writeData(m_windows[i], m_values, key);
}

void COneInstrument::updateDPACandel(const fxtrUpdateQuote& quote)
{
    CInstrunment& v = *m_values;
    v.time = quote.candle.time;
    v.prev3 = v.prev2;
    v.prev2 = v.prev1;
    v.prev1 = v.last;
    v.prevPercent = v.percent;
    v.last = quote.candle.close;
    if (v.last > v.high || v.last < v.low)
        getElstData();
    v.percent = v.open == 0.0f ? -1.0f : (v.last / v.open - 1.0f) * 100.0f;
    writeData(v.quoteType);
}

void COneInstrument::getElstData()
{
    // A provider without day data for the instrument leaves the answer
    // unwritten: a zero day start then means "no day data".
    fxtrElstData answer;
    std::memset(&answer, 0, sizeof(answer));
    m_link.sendTo(m_provider, FXTR_GET_ELST_DATA, reinterpret_cast<FX_WPARAM>(&m_dayName),
                  reinterpret_cast<FX_LPARAM>(&answer));
    if (answer.dayStart == 0)
        return;
    CInstrunment& v = *m_values;
    v.open = answer.open;
    v.prevHigh = v.high;
    v.high = answer.high;
    v.prevLow = v.low;
    v.low = answer.low;
    v.timeHigh = answer.timeHigh;
    v.timeLow = answer.timeLow;
    if (m_dayKey)
        writeData(*m_dayKey);
}

void COneInstrument::clearPrices()
{
    CInstrunment& v = *m_values;
    CInstrunment fresh;
    v.time = fresh.time;
    v.last = fresh.last;
    v.spare = fresh.spare;
    v.percent = fresh.percent;
    v.prevPercent = fresh.prevPercent;
    v.prev1 = fresh.prev1;
    v.prev2 = fresh.prev2;
    v.prev3 = fresh.prev3;
    v.timeHigh = fresh.timeHigh;
    v.high = fresh.high;
    v.prevHigh = fresh.prevHigh;
    v.low = fresh.low;
    v.prevLow = fresh.prevLow;
    v.timeLow = fresh.timeLow;
    v.open = fresh.open;
    writeData(v.quoteType);
}

// ---- COneInterface ---------------------------------------------------------------

COneInterface::~COneInterface()
{
    for (COneInstrument* instrument : instruments)
        delete instrument;
}

// ---- CListInterface --------------------------------------------------------------

CListInterface::~CListInterface()
{
    clearListInterface();
}

void CListInterface::clearListInterface()
{
    for (COneInterface* provider : m_providers)
        delete provider;
    m_providers.clear();
}

COneInterface* CListInterface::findInterface(void* handle) const
{
    for (COneInterface* provider : m_providers)
        if (provider->handle == handle)
            return provider;
    return nullptr;
}

void CListInterface::updateListInterface(void* handle)
{
    COneInterface* provider = findInterface(handle);
    if (!provider) {
        provider = new COneInterface(handle);
        m_providers.push_back(provider);
    }
    int32_t count = 0;
    m_link.sendTo(handle, FXTR_GET_COUNT_INSTRUMENT, reinterpret_cast<FX_WPARAM>(&count), 0);
    // A count no provider could fill is refused rather than allocated.
    if (count < 0 || count > 100000)
        return;
    std::unique_ptr<fxtrExNameInstr[]> items(new fxtrExNameInstr[size_t(count) + 1]);
    std::memset(items.get(), 0, sizeof(fxtrExNameInstr) * (size_t(count) + 1));
    fxtrExListInstrument list;
    list.count = count;
    list.entries = items.get();
    if (count > 0)
        m_link.sendTo(handle, FXTR_GET_EX_LIST_INSTRUMENT, reinterpret_cast<FX_WPARAM>(&list), 0);
    const int filled = qBound(0, int(list.count), int(count));

    coreNameInterface names;
    std::memset(&names, 0, sizeof(names));
    m_link.sendTo(m_link.core, CORE_GET_NAME_INTERFACE, reinterpret_cast<FX_WPARAM>(handle),
                  reinterpret_cast<FX_LPARAM>(&names));
    provider->name = qtable::fromLatin1Field(names.owner, sizeof(names.owner));

    std::vector<QString> itemNames;
    std::vector<QString> itemTypes;
    itemNames.reserve(size_t(filled));
    itemTypes.reserve(size_t(filled));
    for (int i = 0; i < filled; ++i) {
        itemNames.push_back(qtable::fromUtf16Field(items[i].instrument.name, 255));
        itemTypes.push_back(qtable::fromLatin1Field(items[i].instrument.symbol, sizeof(items[i].instrument.symbol)));
    }

    // Instruments the new list no longer names.
    for (auto it = provider->instruments.begin(); it != provider->instruments.end();) {
        const QByteArray own = (*it)->values()->name.toLatin1();
        bool listed = false;
        for (const QString& name : itemNames)
            if (name.toLatin1() == own) {
                listed = true;
                break;
            }
        if (listed) {
            ++it;
            continue;
        }
        COneInstrument* gone = *it;
        it = provider->instruments.erase(it);
        gone->releaseSubscription();
        delete gone;
    }

    for (int i = 0; i < filled; ++i) {
        const QString& name = itemNames[size_t(i)];
        const QString& type = itemTypes[size_t(i)];
        bool known = false;
        for (COneInstrument* instrument : provider->instruments)
            if (instrument->values()->name.toLatin1() == name.toLatin1() &&
                instrument->values()->quoteType.toLatin1() == type.toLatin1()) {
                known = true;
                break;
            }
        if (known || type != QLatin1String("Middle"))
            continue;
        auto* values = new CInstrunment();
        values->quoteType = type;
        values->name = name;
        const coreExNameInstr& parts = items[i].names;
        values->exName = parts.notPair
            ? name
            : qtable::fromUtf16Field(parts.first, 255) + "/" + qtable::fromUtf16Field(parts.second, 255);
        values->post = provider->name;
        values->digits = items[i].digits;
        provider->instruments.push_back(new COneInstrument(m_link, handle, values));
    }
}

void CListInterface::getListPost(QStringList& list) const
{
    for (COneInterface* provider : m_providers)
        list.append(provider->name);
}

void* CListInterface::getPostInterface(const QString& post) const
{
    for (COneInterface* provider : m_providers)
        if (provider->name == post)
            return provider->handle;
    return nullptr;
}

void CListInterface::getListInstruments(const QString& post, QStringList& list) const
{
    for (COneInterface* provider : m_providers) {
        if (provider->name != post)
            continue;
        for (COneInstrument* instrument : provider->instruments)
            if (!list.contains(instrument->values()->exName))
                list.append(instrument->values()->exName);
    }
}

QString CListInterface::getExNameFromNamePost(const QString& name, const QString& post) const
{
    COneInterface* provider = findInterface(getPostInterface(post));
    if (!provider)
        return QString();
    for (COneInstrument* instrument : provider->instruments)
        if (instrument->values()->name == name)
            return instrument->values()->exName;
    return QString();
}

QString CListInterface::getNameFromExNamePost(const QString& exName, const QString& post) const
{
    COneInterface* provider = findInterface(getPostInterface(post));
    if (!provider)
        return QString();
    const QByteArray wanted = exName.toLatin1();
    for (COneInstrument* instrument : provider->instruments)
        if (instrument->values()->exName.toLatin1() == wanted)
            return instrument->values()->name;
    return QString();
}

float CListInterface::getValueBid(const QString& post, const QString& name) const
{
    COneInterface* provider = findInterface(getPostInterface(post));
    if (!provider)
        return 0.0f;
    for (COneInstrument* instrument : provider->instruments)
        if (instrument->values()->name == name && instrument->values()->quoteType == QLatin1String("Bid"))
            return instrument->values()->last;
    return 0.0f;
}

bool CListInterface::hasInstrument(const QString& post, const QString& exName) const
{
    for (COneInterface* provider : m_providers) {
        if (provider->name != post)
            continue;
        for (COneInstrument* instrument : provider->instruments)
            if (instrument->values()->exName == exName)
                return true;
    }
    return false;
}

void CListInterface::subscribeWidget(void* window, const QString& exName, const QString& post)
{
    for (COneInterface* provider : m_providers) {
        if (provider->name != post)
            continue;
        for (size_t i = 0; i < provider->instruments.size(); ++i) {
            COneInstrument* instrument = provider->instruments[i];
            if (instrument->values()->exName == exName)
                instrument->subscribeWidget(window, instrument->values()->quoteType);
        }
    }
}

void CListInterface::unSubscribeWidget(void* window, const QString& exName, const QString& post)
{
    for (COneInterface* provider : m_providers) {
        if (provider->name != post)
            continue;
        for (COneInstrument* instrument : provider->instruments)
            if (instrument->values()->exName == exName)
                instrument->unSubscribeWidget(window);
    }
}

void CListInterface::updateDPACandel(void* object, const fxtrUpdateQuote* quote)
{
    if (!object || !quote)
        return;
    static_cast<COneInstrument*>(object)->updateDPACandel(*quote);
}

void CListInterface::clearPrices()
{
    for (COneInterface* provider : m_providers)
        for (size_t i = 0; i < provider->instruments.size(); ++i)
            provider->instruments[i]->clearPrices();
}

void CListInterface::feedLost(const void* object)
{
    if (!object)
        return;
    for (COneInterface* provider : m_providers)
        for (COneInstrument* instrument : provider->instruments)
            if (instrument == object) {
                instrument->clearPrices();
                return;
            }
}

void CListInterface::updateCorridorInfo(const fxdListCorrInstrInfo* list)
{
    if (!list || list->count <= 0 || !list->items)
        return;
    static const char* const types[] = {"Ask", "Bid", "Middle"};
    for (int i = 0; i < list->count; ++i) {
        const fxdCorrInstrInfo& item = list->items[i];
        const QString name = qtable::fromLatin1Field(item.instrument, sizeof(item.instrument));
        for (COneInterface* provider : m_providers)
            for (const char* type : types)
                for (COneInstrument* instrument : provider->instruments) {
                    CInstrunment* v = instrument->values();
                    if (v->name == name && v->quoteType == QLatin1String(type)) {
                        v->corridor1 = item.first;
                        v->corridor2 = item.second;
                        break;
                    }
                }
    }
}
