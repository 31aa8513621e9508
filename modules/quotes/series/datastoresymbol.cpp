/*
 * Talks to the history store by filling request records and sending them through the host. The
 * constructor fetches the provider's names, OpenSymbol turns them into a series handle, and
 * counting, reading and inserting depend on that handle. A read runs in two steps: the store is
 * asked for a count, then a buffer of that size is allocated and filled. Refusals come back as an
 * error, a zero count or a null buffer.
 */
#include "modules/quotes/series/datastoresymbol.h"

#include "modkit/records/coremessages.h"
#include "modules/quotes/series/serieshost.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

CDataStoreSymbol::CDataStoreSymbol(CSeriesHost* host, void* owner, void* store, const coreNameInstrument& identity,
                                   int pointSize)
    : m_host(host), m_owner(owner), m_store(store), m_identity(identity), m_pointSize(pointSize)
{
    // Clearing first means that without an owner or a host the names stay empty.
    std::memset(&m_provider, 0, sizeof(m_provider));
    if (m_owner && m_host)
        m_host->sendToCore(CORE_GET_NAME_INTERFACE, reinterpret_cast<FX_WPARAM>(m_owner),
                           reinterpret_cast<FX_LPARAM>(&m_provider));
}

CDataStoreSymbol::~CDataStoreSymbol()
{
    CloseSymbol();
}

// Returns 1 without sending when the host, its callback or the store is absent, so callers handle
// that just as they handle a refusal by the store.
int CDataStoreSymbol::send(int message, void* record, FX_LPARAM lparam)
{
    if (!m_host || !m_host->sendCallback() || !m_store)
        return 1;
    return m_host->sendTo(m_store, message, reinterpret_cast<FX_WPARAM>(record), lparam);
}

int CDataStoreSymbol::OpenSymbol()
{
    SYMBOL_NAME_PERIOD request;
    std::memset(&request, 0, sizeof(request));
    std::memcpy(request.type, m_provider.type, sizeof(request.type));
    std::memcpy(request.owner, m_provider.owner, sizeof(request.owner));
    std::memcpy(request.name, m_provider.name, sizeof(request.name));
    // Forces an end onto each text, since the copies above take the fields whole; at most 254
    // characters of a name survive.
    request.type[254] = request.owner[254] = request.name[254] = 0;
    request.instrument = m_identity;
    void* handle = nullptr;
    const int result = send(DS_OPEN_SYMBOL, &request, reinterpret_cast<FX_LPARAM>(&handle));
    // The handle is taken over on success alone, so after a failed open isOpen is false and later
    // reads find nothing.
    m_symbol = result == 0 ? handle : nullptr;
    return result;
}

void CDataStoreSymbol::CloseSymbol()
{
    // Makes a repeated close harmless, including the one from the destructor after an explicit
    // CloseSymbol.
    if (!m_symbol)
        return;
    send(DS_CLOSE_SYMBOL, m_symbol);
    m_symbol = nullptr;
}

int CDataStoreSymbol::count(GET_SYMBOL_DATA_REQUEST& request)
{
    // Without an open series, or when the store refuses, there is nothing:
    // a count it did not give is never taken for one.
    if (!m_symbol)
        return 0;
    request.symbol = m_symbol;
    if (send(DS_GET_SYMBOL_DATA_COUNT_SEND, &request) != 0)
        return 0;
    // Holds the answer between 0 and MaxPoints, as it goes on to size an allocation: 350000
    // becomes 300000 and -5 becomes 0.
    return std::max(0, std::min<int32_t>(int(request.count), MaxPoints));
}

int CDataStoreSymbol::GetCountData(int32_t from, int32_t to)
{
    GET_SYMBOL_DATA_REQUEST request;
    std::memset(&request, 0, sizeof(request));
    request.mode = DS_READ_RANGE;
    request.from = from;
    request.to = to;
    return count(request);
}

int CDataStoreSymbol::GetCountData()
{
    GET_SYMBOL_DATA_REQUEST request;
    std::memset(&request, 0, sizeof(request));
    request.mode = DS_READ_OLDEST;
    // The field works both ways: it carries the largest wanted number in and the store's answer
    // out.
    request.count = MaxPoints;
    return count(request);
}

// Reads a single point and takes its first four bytes, since the time is the first column. It
// gives 0 when the series is closed, the store refuses or there is no point, and 1 when the buffer
// cannot be allocated, so neither value should be taken for a candle time.
int32_t CDataStoreSymbol::oneTime(int32_t mode)
{
    if (!m_symbol || m_pointSize < int(sizeof(int32_t)))
        return 0;
    char* buffer = static_cast<char*>(std::calloc(1, size_t(m_pointSize)));
    if (!buffer)
        return 1;
    GET_SYMBOL_DATA_REQUEST request;
    std::memset(&request, 0, sizeof(request));
    request.symbol = m_symbol;
    request.mode = mode;
    request.count = 1;
    request.buffer = buffer;
    int32_t t = 0;
    if (send(DS_GET_SYMBOL_DATA_SEND, &request) == 0 && request.count >= 1)
        std::memcpy(&t, buffer, sizeof(t));
    std::free(buffer);
    return t;
}

int32_t CDataStoreSymbol::GetFirstTime()
{
    return oneTime(DS_READ_OLDEST);
}

int32_t CDataStoreSymbol::GetLastTime()
{
    return oneTime(DS_READ_NEWEST);
}

int CDataStoreSymbol::read(GET_SYMBOL_DATA_REQUEST& request, int wanted, char*& points, int& n)
{
    points = nullptr;
    // Clearing both outputs first gives every failure below the same result, a null buffer and a
    // count of 0.
    n = 0;
    if (wanted <= 0 || m_pointSize <= 0)
        return 1;
    // The block is zero-filled, and calloc returns null if the product of the two sizes overflows.
    char* buffer = static_cast<char*>(std::calloc(size_t(wanted), size_t(m_pointSize)));
    if (!buffer)
        return 1;
    request.symbol = m_symbol;
    request.count = wanted;
    request.buffer = buffer;
    const int result = send(DS_GET_SYMBOL_DATA_SEND, &request);
    // The store fills at most the buffer; a larger count is never believed.
    const int got = std::max(0, std::min<int32_t>(int(request.count), wanted));
    // A reply without points counts as a failure, so on 0 the caller has at least one point. If
    // 500 were wanted and 120 came, n is 120 although the buffer has room for 500.
    if (result != 0 || got == 0) {
        std::free(buffer);
        return 1;
    }
    // From here the buffer belongs to the caller.
    points = buffer;
    n = got;
    return 0;
}

int CDataStoreSymbol::GetSymbolData(char*& points, int& n, int32_t from, int32_t to)
{
    GET_SYMBOL_DATA_REQUEST request;
    std::memset(&request, 0, sizeof(request));
    request.mode = DS_READ_RANGE;
    request.from = from;
    request.to = to;
    // The count is asked for with the same bounds as the read, so the buffer fits the range. A
    // count of 0 makes read return 1 before anything is allocated.
    return read(request, GetCountData(from, to), points, n);
}

int CDataStoreSymbol::GetSymbolData(char*& points, int& n)
{
    GET_SYMBOL_DATA_REQUEST request;
    std::memset(&request, 0, sizeof(request));
    // Where the count has been capped at MaxPoints, reading from the newest end keeps the recent
    // points and leaves out the old ones.
    request.mode = DS_READ_NEWEST;
    return read(request, GetCountData(), points, n);
}

void CDataStoreSymbol::InsertSymbolData(const void* points, int n)
{
    // In host mode 1 nothing is written to the store.
    if (!points || n <= 0 || !m_symbol || !m_host || m_host->mode() == 1)
        return;
    INSERT_SYMBOL_DATA_REQUEST request;
    std::memset(&request, 0, sizeof(request));
    request.symbol = m_symbol;
    request.count = n;
    request.points = const_cast<void*>(points);
    // The result is dropped, so a caller does not learn of a refused insert.
    send(DS_INSERT_SYMBOL_DATA_POST, &request);
}
