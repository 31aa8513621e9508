/*
 * Holds one history request from query text to delivered answer. createQuery writes either a HIST
 * command with a time range or a HISN command with a number of candles, addOneCandle collects the
 * rows, and sendDataToDataStore sorts them and sends one block to every attached requester. While
 * rows arrive, start moves forward with them and lastStart keeps the beginning of the query;
 * restart relies on that to ask for the same range again.
 */
#include "modules/quotes/clients/historyjob.h"

#include "modkit/text/unicodestring.h"
#include "modules/quotes/quotefeedmodule.h"
#include "modules/quotes/transport/linereaders.h"

#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace quotes {

namespace {
time_t systemClock()
{
    return std::time(nullptr);
}

// "hh:mm:ss dd/mm/yyyy" in UTC.
void stamp(time_t t, char* out, size_t size)
{
    tm fields = {};
    parserTime_t(t, &fields);
    // tm counts months from 0 and years from 1900, hence the two additions: 1267401600 is written
    // as 00:00:00 01/03/2010.
    std::snprintf(out, size, "%02d:%02d:%02d %02d/%02d/%04d", fields.tm_hour, fields.tm_min, fields.tm_sec,
                  fields.tm_mday, fields.tm_mon + 1, fields.tm_year + 1900);
}

// Clears the whole field and copies at most TextSize - 1 characters, so the text is ended even
// when it is cut. A null text gives an empty field; field must really be TextSize long.
void cut(char* field, const char* text)
{
    std::memset(field, 0, oneUnitHist::TextSize);
    if (text)
        std::strncpy(field, text, oneUnitHist::TextSize - 1);
}
} // namespace

// The clock is a replaceable pointer, so the end time of an open-ended request can be made to
// follow another time source.
time_t (*historyClock)() = systemClock;

oneUnitHist::oneUnitHist(const CORE_OBJECT_SYSTEM& requester, const char* name, const char* quoteType,
                         const time_period& period, int32_t start_, int32_t end_, int32_t count, int32_t tag)
    : fxBaseJob(HistoryJob), start(start_), end(end_), lastStart(start_), requestedCount(count), m_period(period),
      m_requester(requester)
{
    cut(m_name, name);
    cut(m_quoteType, quoteType);
    std::memset(&m_answer, 0, sizeof(m_answer));
    // The cast keeps characters above 127 positive: byte 0xE9 becomes 233 and not a negative
    // number. Stopping at 254 leaves the final zero that the memset put there.
    for (int i = 0; i < 254 && m_name[i]; ++i)
        m_answer.instrument.name[i] = static_cast<unsigned char>(m_name[i]);
    std::memcpy(m_answer.instrument.symbol, m_quoteType, sizeof(m_answer.instrument.symbol));
    m_answer.instrument.period = m_period.toNamePeriod();
    m_answer.tag = tag;
}

bool oneUnitHist::isIdenticalName(const coreNameInstrument& identity) const
{
    // Two 'I' periods must have the same count: a job for 1 does not match an identity with 5.
    if (m_period.unit() == 'I' && identity.period.letter == 'I' && m_period.count() != identity.period.count)
        return false;
    if (fromUnicodeField(identity.name, 255) != QString::fromLatin1(m_name))
        return false;
    // The comparison is bounded by the size of the field, so a symbol that fills it without a
    // final zero is not read past its end.
    return strncmp(identity.symbol, m_quoteType, sizeof(identity.symbol)) == 0;
}

void oneUnitHist::fillReportData(reportData* report) const
{
    if (!report)
        return;
    std::memcpy(report->requestText, m_requestText, sizeof(report->requestText));
    std::memset(report->instrumentName, 0, sizeof(report->instrumentName));
    for (int i = 0; i < 254 && m_name[i]; ++i)
        report->instrumentName[i] = static_cast<unsigned char>(m_name[i]);
    std::memcpy(report->quoteType, m_quoteType, sizeof(report->quoteType));
    report->periodLetter = m_period.unit();
    report->periodCount = m_period.count();
    report->periodExtra = m_period.extra();
    // start has already moved to the newest candle by the time rows arrive, so the report shows
    // lastStart, the beginning that was asked for.
    report->from = lastStart;
    report->to = getStopTime();
    report->requestedCount = requestedCount;
    report->received = int32_t(m_candles.size());
    report->lastTime = lastTime;
}

int32_t oneUnitHist::getStopTime() const
{
    // An open end becomes one day after the current time, so that the newest candles fall inside
    // the range: at 1267401600 it is 1267488000. It is worked out at each call, so a query sent
    // later reaches further.
    return end == OpenEnd ? int32_t(historyClock() + 86400) : end;
}

int oneUnitHist::finishQuery(char* buffer, int size, int written)
{
    // snprintf returns the length the text would have had. In a buffer of 1000, 999 fits with its
    // final zero and 1000 does not; a command cut short is emptied and reported as 0, not sent in
    // part.
    if (written <= 0 || written >= size) {
        buffer[0] = 0;
        return 0;
    }
    std::strncpy(m_requestText, buffer, RequestSize - 1);
    return 1;
}

int oneUnitHist::createQuery(char* buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    buffer[0] = 0;
    // The name goes into a command line: one that could end the line or add
    // a field is never sent.
    if (!isSafeCommandText(m_name, true) || !m_quoteType[0])
        return 0;
    // A range needs a positive start and stop. Otherwise the newest candles are asked for by
    // number, kept between 1 and MaxHisnCount: start 0 with count 0 asks for one candle.
    if (start > 0 && getStopTime() > 0)
        return createQueryHist(buffer, size);
    int count = requestedCount;
    if (count < 1)
        count = 1;
    if (count > MaxHisnCount)
        count = MaxHisnCount;
    return createQueryHisn(buffer, size, count);
}

int oneUnitHist::createQueryHist(char* buffer, int size)
{
    const int32_t stop = getStopTime();
    if (start < 0 || stop < 0)
        return 0;
    char from[64];
    char to[64];
    stamp(start, from, sizeof(from));
    stamp(stop, to, sizeof(to));
    int written = 0;
    if (m_period.isTicks()) {
        // Ticks have no interval field. For name E, type Middle and the first day of March 2010
        // the middle line reads: E M 00:00:00 01/03/2010 00:00:00 02/03/2010. Only the first
        // letter of the type is sent, and a line with a single dot ends the command.
        written = std::snprintf(buffer, size_t(size), "%s%s%s %c %s %s%s%s", "HIST", "\r\n", m_name, m_quoteType[0],
                                from, to, "\r\n", ".\r\n");
    } else {
        const char* token = convertInterval(m_period);
        // A period without a protocol token cannot be asked for; 0 makes the caller end the job
        // with no data.
        if (!token)
            return 0;
        written = std::snprintf(buffer, size_t(size), "%s%s%s %c %s %s %s%s%s", "HIST", "\r\n", m_name, m_quoteType[0],
                                token, from, to, "\r\n", ".\r\n");
    }
    // Kept before the first row arrives, because addOneCandle overwrites start.
    lastStart = start;
    return finishQuery(buffer, size, written);
}

int oneUnitHist::createQueryHisn(char* buffer, int size, int count)
{
    int written = 0;
    if (m_period.isTicks()) {
        written = std::snprintf(buffer, size_t(size), "%s%s%s %c %d%s%s", "HISN", "\r\n", m_name, m_quoteType[0], count,
                                "\r\n", ".\r\n");
    } else {
        const char* token = convertInterval(m_period);
        if (!token)
            return 0;
        written = std::snprintf(buffer, size_t(size), "%s%s%s %c %s %d%s%s", "HISN", "\r\n", m_name, m_quoteType[0],
                                token, count, "\r\n", ".\r\n");
    }
    return finishQuery(buffer, size, written);
}

bool oneUnitHist::addOneCandle(const fxtrCandle& candle)
{
    // The limit bounds the memory of one job; rows beyond it are refused and leave start and
    // lastTime unchanged.
    if (m_candles.size() >= MaxCandles)
        return false;
    // A row older than one already here does not move the job's reach back.
    if (m_candles.empty() || candle.time >= lastTime) {
        lastTime = candle.time;
        start = candle.time;
    }
    // Late rows are stored too, and orderByTime puts them in place: after times 100, 160 and 130
    // the job holds three candles and lastTime is still 160.
    m_candles.push_back(candle);
    return true;
}

void oneUnitHist::orderByTime()
{
    // Servers answer in time order as a rule, but not always: a chart draws
    // its points in the order they are stored, so they are stored by time.
    // A bar the answer holds twice is one bar, its later row the newer word
    // on it; ticks of one second are each a price of their own and all stay,
    // in the order they came.
    std::stable_sort(m_candles.begin(), m_candles.end(),
                     [](const fxtrCandle& a, const fxtrCandle& b) { return a.time < b.time; });
    if (m_period.isTicks() || m_candles.size() < 2)
        return;
    // Closes the gaps in place: kept is the number of bars retained so far and cannot overtake i.
    // Times 60, 120, 120, 180 leave three bars, the second 120 replacing the first. This needs the
    // stable sort, which keeps rows of equal time in the order they came.
    size_t kept = 0;
    for (size_t i = 0; i < m_candles.size(); ++i) {
        if (kept > 0 && m_candles[kept - 1].time == m_candles[i].time)
            m_candles[kept - 1] = m_candles[i];
        else
            m_candles[kept++] = m_candles[i];
    }
    m_candles.resize(kept);
}

// Puts the job back to where its query began. Without resetting start, the repeated query would
// begin at the newest candle received, and the rows thrown away here would be missing from the
// answer.
void oneUnitHist::restart()
{
    state = New;
    start = lastStart;
    lastTime = 0;
    m_candles.clear();
}

void oneUnitHist::attachRequester(const CORE_OBJECT_SYSTEM& requester)
{
    if (sameRequester(requester))
        return;
    // A requester is recognised by handle and object together; one already present is not added
    // again, so it gets the answer only once.
    for (const CORE_OBJECT_SYSTEM& present : m_alsoFor)
        if (present.handle == requester.handle && present.object == requester.object)
            return;
    m_alsoFor.push_back(requester);
}

// An empty result is sent as well, with null points and a count of 0, so the requester learns that
// its request has ended. All requesters get the same m_answer, tag included.
int oneUnitHist::sendDataToDataStore()
{
    CModule* module = GetModule();
    FX_MESSAGE_CALLBACK send = module ? module->SendCallback() : nullptr;
    orderByTime();
    const size_t n = m_candles.size();
    std::vector<char> block;
    m_answer.points = nullptr;
    m_answer.count = 0;
    if (n > 0) {
        // A tick is smaller than a candle, so the block is sized for ticks and filled one by one
        // with time, close and volume. Candles already have the layout to be sent and are copied
        // in one go.
        if (m_period.isTicks()) {
            block.resize(n * sizeof(fxtrTick));
            auto* ticks = reinterpret_cast<fxtrTick*>(block.data());
            for (size_t i = 0; i < n; ++i)
                ticks[i] = {m_candles[i].time, m_candles[i].close, m_candles[i].volume};
        } else {
            block.resize(n * sizeof(fxtrCandle));
            std::memcpy(block.data(), m_candles.data(), block.size());
        }
        m_answer.points = block.data();
        m_answer.count = int32_t(n);
        if (auto* quotes = dynamic_cast<CQuoteFeedModule*>(module))
            quotes->ShowLogInfo(0, 2, QStringLiteral("Data from the history server is received"));
    }
    if (send) {
        send(m_requester.handle, FXTR_ANSWER_DATA_REQUEST, reinterpret_cast<FX_WPARAM>(m_requester.object),
             reinterpret_cast<FX_LPARAM>(&m_answer));
        for (const CORE_OBJECT_SYSTEM& other : m_alsoFor)
            send(other.handle, FXTR_ANSWER_DATA_REQUEST, reinterpret_cast<FX_WPARAM>(other.object),
                 reinterpret_cast<FX_LPARAM>(&m_answer));
    }
    // The points lie in the local block, which is freed on return. A receiver has to copy them
    // during the call, and the job must not keep the address.
    m_answer.points = nullptr;
    return 0;
}

} // namespace quotes
