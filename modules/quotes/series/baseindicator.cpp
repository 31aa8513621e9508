/*
 * Keeps one instrument's candles or ticks in memory and fills them from three sources: the local
 * store, history requests and live candles. The limits record decides the reach; applyLimitDate
 * reads it, loads what the store has and requests the rest through the host. A request with tag 1
 * starts accumulation: live candles still update the memory but are held back from the store until
 * the answer with tag 1 arrives and CombineData writes them. Methods that return int codes mostly
 * use 0 for success and 1 for missing data or arguments.
 */
#include "modules/quotes/series/baseindicator.h"

#include "modkit/records/coremessages.h"

#include <cstdlib>
#include <cstring>

namespace {
// Both parts must match: letter 'I' with count 0 is ticks, while 'I' with count 5 is handled as
// candles.
bool isTicks(const namePeriod& period)
{
    return period.letter == 'I' && period.count == 0;
}

// Frees a store buffer however the read ends.
struct StoreBuffer
{
    char* points = nullptr;
    int count = 0;
    // Released with free, so the store has to allocate with malloc or its kin. The points are
    // valid only until the reading method returns.
    ~StoreBuffer() { std::free(points); }
};
} // namespace

// Static entry for a C-style callback. The pointer must have been stored as a CBaseIndicator*,
// because a cast from void* cannot adjust a derived class address.
int CBaseIndicator::CalcFunction(void* object, int32_t kind)
{
    if (auto* series = static_cast<CBaseIndicator*>(object))
        series->calculat(unsigned(kind));
    return 0;
}

// Builds a series backed by a store. Without limits it falls back to kind 1 with a zero start.
CBaseIndicator::CBaseIndicator(CSeriesHost* host, void* dpa, const coreNameInstrument& identity,
                               const coreLimitTimeForData* limits, FX_DPA_CORE_CALLBACK callback, void* store,
                               int precision)
    : m_host(host), m_dpa(dpa), m_callback(callback)
{
    std::memset(&m_limits, 0, sizeof(m_limits));
    m_limits.kind = 1;
    if (limits)
        m_limits = *limits;
    const bool ticks = isTicks(identity.period);
    // The data comes first because the store needs its point size. A failure in either becomes one
    // runtime_error, and the members already built are released though the destructor does not
    // run.
    try {
        m_data =
            std::make_unique<CCandleDpa>(dpa, identity, ticks ? CCandleDpa::tickView() : CCandleDpa::candleView(),
                                         ticks ? int(CCandleDpa::TickColumns) : int(CCandleDpa::CandleColumns), host);
        m_data->record()->precision = precision;
        m_store = std::make_unique<CDataStoreSymbol>(host, host ? host->ownInterface() : nullptr, store, identity,
                                                     m_data->pointSize());
    } catch (...) {
        throw std::runtime_error("Error in <CBaseIndicator::CBaseIndicator>");
    }
    m_store->OpenSymbol();
    createAccumulationData();
}

// Builds a series over an existing array, with no store and no accumulation holder. Store reads
// then return 1, and setFirstData and setLastData do nothing.
CBaseIndicator::CBaseIndicator(CSeriesHost* host, void* dpa, const coreNameInstrument& identity,
                               const coreLimitTimeForData* limits, fxDataPointArray* source)
    : m_host(host), m_dpa(dpa)
{
    std::memset(&m_limits, 0, sizeof(m_limits));
    m_limits.kind = 1;
    if (limits)
        m_limits = *limits;
    m_data = std::make_unique<CCandleDpa>(dpa, identity, source, host);
    m_accumulate = 0;
}

CBaseIndicator::~CBaseIndicator()
{
    // Candles still held for the store are written out here. Nothing may escape, since an
    // exception leaving a destructor ends the program.
    try {
        CombineData();
    } catch (...) {
        if (m_host)
            m_host->log(1, 5, QStringLiteral("Unknown throw in <CBaseIndicator::~CBaseIndicator>"));
    }
}

// The handle and object pair identifies this series to the host, and subscribing and unsubscribing
// must use the same pair.
CORE_OBJECT_SYSTEM CBaseIndicator::requester() const
{
    CORE_OBJECT_SYSTEM who;
    who.handle = m_host ? m_host->ownInterface() : nullptr;
    who.object = const_cast<CBaseIndicator*>(this);
    return who;
}

void CBaseIndicator::sendUpdate(int kind)
{
    if (!m_host)
        return;
    // The record lives on the stack, so the receiver may use it only during the call.
    coreUpdateDpa update;
    std::memset(&update, 0, sizeof(update));
    update.kind = kind;
    m_host->sendToCore(CORE_UPDATE_DPA, reinterpret_cast<FX_WPARAM>(m_dpa), reinterpret_cast<FX_LPARAM>(&update));
}

void CBaseIndicator::sendCalc(int kind)
{
    if (m_host)
        m_host->sendToCore(CORE_CALC_DPA, reinterpret_cast<FX_WPARAM>(m_dpa), FX_LPARAM(kind));
}

int CBaseIndicator::getInfoAboutDpa(coreListCreateData* out)
{
    if (!out || !m_data)
        return 1;
    // A caller may pass count 0 or no lines to learn the size first; count comes back as 1 either
    // way.
    if (out->lines && out->count >= 1)
        out->lines[0] = m_data->record();
    out->count = 1;
    return 0;
}

int CBaseIndicator::calculat(unsigned)
{
    if (m_data)
        m_data->synchronize();
    return 0;
}

int CBaseIndicator::getName(coreNameInstrument& out) const
{
    if (!m_data)
        return 1;
    m_data->getName(out);
    return 0;
}

int32_t CBaseIndicator::getLastDateTime() const
{
    return m_data ? m_data->getLastDateTime() : -1;
}

int32_t CBaseIndicator::getFirstDateTime() const
{
    return m_data ? m_data->getFirstDateTime() : -1;
}

void CBaseIndicator::getLimitDate(coreLimitTimeForData* out) const
{
    if (out)
        std::memset(out, 0, sizeof(*out));
}

void* CBaseIndicator::getCoreHandle() const
{
    return m_data ? m_data->record()->dpa : nullptr;
}

bool CBaseIndicator::isIdenticalName(const coreNameInstrument& identity) const
{
    // The leading :: picks the free function, which this method's own name would otherwise hide.
    return m_data && ::isIdenticalName(m_data->record()->instrument, identity);
}

int CBaseIndicator::updateBaseCandle(const fxtrCandle* candle)
{
    if (!m_data || !candle)
        return 1;
    // Kind 3 keeps just the newest point: with 3 points held, the data is shifted left by 2.
    const bool lastOnly = m_limits.kind == 3;
    m_data->updateCandle(candle, lastOnly);
    if (lastOnly && m_data->count() > 1)
        m_data->shiftMemoLeft(m_data->count() - 1);
    if (m_store && !m_data->isTickArray()) {
        // While history is pending the candle goes to the holder instead of the store. Tick arrays
        // skip both.
        if (m_accumulate == 1) {
            if (m_accum)
                m_accum->updateCandle(candle, false);
        } else {
            m_store->InsertSymbolData(candle, 1);
        }
    }
    return 0;
}

// The points go in before accumulation ends, so held live candles are merged on top of the
// history. An empty answer with tag 1 still ends accumulation; otherwise live candles would stay
// out of the store.
int CBaseIndicator::updateForHistData(const fxtrAnswerDataRequest* answer)
{
    if (!answer)
        return 1;
    if (answer->points && answer->count >= 0)
        insertDataPoints(answer->points, answer->count, !isTicks(answer->instrument.period));
    if (answer->tag == 1)
        changeWorkForReciveRt(0);
    return 0;
}

// Pass store as false for points that were just read from the store, so they are not written back
// to it.
int CBaseIndicator::insertDataPoints(const void* points, int count, bool store)
{
    if (!points || count <= 0 || !m_data)
        return 1;
    if (m_limits.kind == 4)
        m_data->changeData(points, count);
    else
        m_data->insertDataPoints(points, count);
    if (store && m_store)
        m_store->InsertSymbolData(points, count);
    return 0;
}

void CBaseIndicator::createAccumulationData()
{
    // Any candles still held are dropped here, so combine them first if the store needs them. The
    // new holder copies the instrument and column layout of the main data so that the two can be
    // merged.
    m_accum.reset();
    if (!m_data)
        return;
    try {
        const fxDataPointArray* rec = m_data->record();
        const DATA_POINT_VIEW* columns = rec->columns;
        const int count = rec->columnCount;
        m_accum = std::make_unique<CCandleDpa>(m_dpa, rec->instrument, columns, count);
    } catch (...) {
        if (m_host)
            m_host->log(1, 5, QStringLiteral("CBaseIndicator::createAccumulationData"));
        m_accum.reset();
    }
}

// Mode 1 starts accumulation with an empty holder, and mode 0 ends it by flushing what was held.
void CBaseIndicator::changeWorkForReciveRt(int mode)
{
    if (mode == 0 && m_accumulate == 1)
        CombineData();
    if (mode == 1)
        createAccumulationData();
    m_accumulate = mode;
}

void CBaseIndicator::CombineData()
{
    if (!m_store || !m_accum || m_accum->count() <= 0 || !m_data)
        return;
    // Memory first, then the store, and the holder is released last because the store reads its
    // points.
    m_data->combineCandleData(m_accum.get());
    m_store->InsertSymbolData(m_accum->record()->points, m_accum->count());
    m_accum.reset();
}

void CBaseIndicator::ClearData()
{
    if (!m_data)
        return;
    m_data->ReInicMemoForData(CDataPointArray::DefaultStep, true);
    // The head series keeps its full reach after the memory is renewed.
    m_data->changeSizeMaxMemo(CDataPointArray::FullLimit);
}

int CBaseIndicator::GetHistData(coreDataRequest* request)
{
    if (!m_data || !request)
        return 1;
    changeLimitData(request->from, request->to, true, false);
    if (m_rows)
        m_rows->setParameters();
    // Accumulation must start before the request leaves. If the answer came back within the call,
    // starting afterwards would leave it switched on with nothing to end it.
    if (request->tag == 1)
        changeWorkForReciveRt(1);
    if (m_host)
        m_host->requestHistory(requester(), *request);
    return 0;
}

// Asks by number of points, leaving both times at zero.
int CBaseIndicator::GetHistData(int count, int tag)
{
    if (!m_data)
        return 1;
    coreDataRequest request;
    std::memset(&request, 0, sizeof(request));
    m_data->getBaseName(request.instrument);
    request.count = count;
    request.tag = tag;
    return GetHistData(&request);
}

int CBaseIndicator::GetHistData(int32_t from, int32_t to, int tag)
{
    if (!m_data)
        return 1;
    coreDataRequest request;
    std::memset(&request, 0, sizeof(request));
    m_data->getBaseName(request.instrument);
    request.from = from;
    request.to = to;
    request.tag = tag;
    return GetHistData(&request);
}

int CBaseIndicator::GetSymbolData(int32_t from, int32_t to)
{
    if (!m_store)
        return 1;
    StoreBuffer buffer;
    if (m_store->GetSymbolData(buffer.points, buffer.count, from, to) != 0)
        return 1;
    return insertDataPoints(buffer.points, buffer.count, false);
}

int CBaseIndicator::GetSymbolData()
{
    if (!m_store)
        return 1;
    StoreBuffer buffer;
    if (m_store->GetSymbolData(buffer.points, buffer.count) != 0)
        return 1;
    return insertDataPoints(buffer.points, buffer.count, false);
}

// Loads the range from the store alone. Kind 1 ends one day past now, so the newest candle is not
// cut off: at 1000000 the end is 1086400. Kinds 3 and 4 have no store range and return 1.
int CBaseIndicator::GetSymbolForLimitData(const coreLimitTimeForData& limits)
{
    const time_t now = m_host ? m_host->now() : time(nullptr);
    switch (limits.kind) {
    case 1:
        return GetSymbolData(limits.first, int32_t(now + 86400));
    case 2:
        return GetSymbolData();
    case 0:
        return GetSymbolData(limits.first, limits.second);
    default:
        return 1;
    }
}

int CBaseIndicator::GetHistForLimitData(const coreLimitTimeForData& limits, int tag)
{
    if (!m_store)
        return 1;
    // For kind 1 just the part before the stored data is requested: a start of 1000 and a store
    // beginning at 5000 ask for 1000 to 5000. A first time of 0 counts as an empty store, so the
    // range then runs to one day past now.
    int32_t first = m_store->GetFirstTime();
    if (first == 0)
        first = int32_t((m_host ? m_host->now() : time(nullptr)) + 86400);
    switch (limits.kind) {
    case 1:
        return GetHistData(limits.first, first, tag);
    case 2:
        return GetHistData(int(CDataPointArray::FullLimit), tag);
    case 0:
        return GetHistData(limits.first, limits.second, tag);
    default:
        return 1;
    }
}

// Seconds by which setFirstData widens a request at its start: a day for 'D', three hours for 'I',
// nothing for other letters.
int32_t CBaseIndicator::getMinStepData(const namePeriod& period)
{
    switch (period.letter) {
    case 'D':
        return 86400;
    case 'I':
        return 10800;
    default:
        return 0;
    }
}

// Brings the data in line with m_limits. The argument picks the end to extend: 0 both, 1 the
// start, 2 the newest end.
void CBaseIndicator::applyLimitDate(int kind)
{
    if (!m_data)
        return;
    switch (m_limits.kind) {
    case 3:
        if (m_data->count() > 1)
            m_data->shiftMemoLeft(m_data->count() - 1);
        return;
    case 4:
        GetHistData(m_limits.first, m_limits.second, 0);
        return;
    case 0:
    case 1:
    case 2:
        break;
    default:
        return;
    }
    if (m_data->count() == 0) {
        // With nothing in memory or store, one request covers the whole range, and extending the
        // ends would only repeat it.
        if (!m_store || m_store->GetCountData() == 0) {
            GetHistForLimitData(m_limits, 1);
            return;
        }
        GetSymbolForLimitData(m_limits);
    }
    // The start is not extended while the workspace loads; the newest end still is.
    if ((kind == 0 || kind == 1) && !(m_host && m_host->workspaceLoading()))
        setFirstData();
    if (kind == 0 || kind == 2)
        setLastData();
}

void CBaseIndicator::setFirstData()
{
    if (!m_data || !m_store)
        return;
    const bool multiUser = m_host && m_host->multiUser();
    int32_t first = m_data->getFirstDateTime();
    const int32_t storeFirst = m_store->GetFirstTime();
    if (m_limits.kind == 0 || m_limits.kind == 1) {
        const int32_t start = m_limits.first;
        if (start >= first)
            return;
        // The store is tried first, and the start is read again because the load may have closed
        // the gap and made a request needless.
        if (storeFirst > 0 && storeFirst < first) {
            GetSymbolData(start, first);
            first = m_data->getFirstDateTime();
            if (start >= first)
                return;
        }
        // In multi-user mode the older part comes from the store alone.
        if (multiUser)
            return;
        const int32_t step = getMinStepData(m_data->record()->instrument.period);
        // Keeps the start above zero: for 'D', a limit of 864000 gives 777600, while a limit of 0
        // would go negative and 86400 is used.
        GetHistData(step < start ? start - step : 86400, first, 0);
    } else if (m_limits.kind == 2) {
        if (storeFirst > 0 && storeFirst < first)
            GetSymbolData(storeFirst, first);
        if (!multiUser)
            GetHistData(86400, m_data->getFirstDateTime(), 0);
    }
}

void CBaseIndicator::setLastData()
{
    if (!m_data || !m_store)
        return;
    const time_t now = m_host ? m_host->now() : time(nullptr);
    const int32_t last = m_data->getLastDateTime();
    const int32_t storeLast = m_store->GetLastTime();
    if (m_limits.kind == 1 || m_limits.kind == 2) {
        // Newer stored points are loaded first, so the request below starts from a later time.
        if (last < storeLast)
            GetSymbolData(last, int32_t(now + 86400));
        if (m_data->count() > 0) {
            const time_period period(m_data->record()->instrument.period);
            // Starts one period early to overlap data already held: with a 60 second period, 6000
            // becomes 5940. Tag 1 holds live candles back from the store until the answer.
            GetHistData(m_data->getLastDateTime(1) - period.getCountSecond(), -3, 1);
        } else {
            GetHistForLimitData(m_limits, 1);
        }
        m_histRequested = true;
    } else if (m_limits.kind == 0) {
        const int32_t stop = m_limits.second;
        if (last >= stop) {
            m_data->chekForData(0, stop);
            return;
        }
        GetSymbolData(last, stop);
        // Only what the store could not supply is requested: with a stop of 5000 and a store
        // reaching 4000, the range is 4000 to 5000.
        const int32_t now_last = m_data->getLastDateTime();
        if (now_last < stop) {
            m_histRequested = true;
            GetHistData(now_last, stop, 1);
        }
    }
}

// With apply false the limits are just recorded, and neither subscription nor data changes.
int CBaseIndicator::changeLimitDate(const coreLimitTimeForData* limits, bool apply)
{
    if (!m_data || !limits)
        return 1;
    m_limits = *limits;
    if (!apply)
        return 0;
    // The argument means stop, so flag 1 gives 0 and subscribes. This precedes the history
    // request, so live candles can arrive while it is pending. Kinds 0 and 4 leave the
    // subscription as it is.
    if (m_limits.kind != 0 && m_limits.kind != 4)
        SubscribeRtData(m_limits.flag != 1);
    applyLimitDate(0);
    sendCalc(1);
    return 0;
}

// Records the limits without loading data, and drops the live subscription for kinds 0 and 4.
int CBaseIndicator::changeLimitDateForRt(const coreLimitTimeForData* limits)
{
    if (!m_data || !limits)
        return 1;
    m_limits = *limits;
    if (m_limits.kind == 0 || m_limits.kind == 4)
        SubscribeRtData(1);
    return 0;
}

// Zero subscribes and any other value unsubscribes. m_subscribed keeps repeated calls from
// reaching the host; such a call returns its own argument.
int CBaseIndicator::SubscribeRtData(int stop)
{
    if (!m_data || !m_host)
        return 1;
    const CORE_OBJECT_SYSTEM who = requester();
    const coreNameInstrument& identity = m_data->record()->instrument;
    if (stop == 0 && !m_subscribed) {
        m_subscribed = true;
        return m_host->subscribe(who, identity);
    }
    if (stop != 0 && m_subscribed) {
        m_subscribed = false;
        return m_host->unsubscribe(who, identity);
    }
    return stop;
}

int CBaseIndicator::changeConnect(coreStateConnect* state)
{
    if (!state)
        return 1;
    if (state->lost != 0) {
        m_histRequested = false;
        m_connectState = 2;
    } else {
        // In state 0 no data is fetched. From any other state, such as 2 after a loss, the newest
        // end is extended to cover the gap.
        if (m_connectState != 0)
            applyLimitDate(2);
        m_connectState = 1;
    }
    state->dpa = nullptr;
    if (m_host)
        m_host->sendToCore(CORE_CHANGE_CONNECT, reinterpret_cast<FX_WPARAM>(m_dpa), reinterpret_cast<FX_LPARAM>(state));
    return 0;
}

int CBaseIndicator::ChangeNameDateType(void* dpa, const coreNameInstrument& identity, fxDataPointArray* source)
{
    if (!m_data)
        return 1;
    // A renaming record without a handle keeps the series' own.
    if (dpa)
        m_dpa = dpa;
    // The data is switched first because the new store takes its point size from it. The old store
    // is released before the new one is built, so the two never exist together.
    m_data->ReinicNewData(m_dpa, identity, source);
    m_store.reset();
    m_store =
        std::make_unique<CDataStoreSymbol>(m_host, m_host ? m_host->ownInterface() : nullptr,
                                           m_host ? m_host->historyStore() : nullptr, identity, m_data->pointSize());
    m_store->OpenSymbol();
    return 0;
}
