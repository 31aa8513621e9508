// One history request: what was asked, by whom, the candles received for it
// and the request text it goes out with. Finished jobs are copied to the GUI
// thread, where the copy answers every requester with 4021.
#pragma once

#include "modkit/records/quoterecords.h"
#include "modules/quotes/timeperiod.h"
#include "modules/quotes/transport/transportclient.h"

#include <vector>

namespace quotes {

class oneUnitHist : public fxBaseJob
{
public:
    enum { OpenEnd = -3, TextSize = 255, RequestSize = 1024, MaxHisnCount = 2000 };
    // A server that never ends an answer must not fill memory: a job stops
    // collecting here and ends with what it has.
    enum { MaxCandles = 300000 };

    oneUnitHist(const CORE_OBJECT_SYSTEM& requester, const char* name, const char* quoteType, const time_period& period,
                int32_t start, int32_t end, int32_t count, int32_t tag);
    oneUnitHist(const oneUnitHist& other) = default;
    oneUnitHist& operator=(const oneUnitHist& other) = default;

    bool isIdenticalName(const coreNameInstrument& identity) const override;
    void fillReportData(reportData* report) const override;

    int32_t getStopTime() const;
    // The request block, at most size - 1 bytes; 0 when no request can be
    // made (a name unfit for a command line, a period without a token).
    int createQuery(char* buffer, int size);
    int createQueryHist(char* buffer, int size);
    int createQueryHisn(char* buffer, int size, int count);
    // false when the job is full.
    bool addOneCandle(const fxtrCandle& candle);
    // The connection went away on purpose while the answer came in: the job
    // is sent again whole, and what arrived so far is dropped.
    void restart();
    // Runs on the GUI thread: 4021 to the requester and to every requester
    // attached since.
    int sendDataToDataStore();

    bool sameRequester(const CORE_OBJECT_SYSTEM& requester) const
    {
        return requester.handle == m_requester.handle && requester.object == m_requester.object;
    }
    // Another requester of the same ticks is answered with this job.
    void attachRequester(const CORE_OBJECT_SYSTEM& requester);

    const char* name() const { return m_name; }
    const char* quoteType() const { return m_quoteType; }
    const time_period& period() const { return m_period; }
    const CORE_OBJECT_SYSTEM& requester() const { return m_requester; }
    const std::vector<fxtrCandle>& candles() const { return m_candles; }
    const char* requestText() const { return m_requestText; }

    int32_t start;
    int32_t end;
    int32_t lastStart;
    int32_t lastTime = 0;
    int32_t requestedCount;

private:
    int finishQuery(char* buffer, int size, int written);
    // The rows by time, each bar's time once.
    void orderByTime();

    char m_name[TextSize] = {};
    char m_quoteType[TextSize] = {};
    time_period m_period;
    CORE_OBJECT_SYSTEM m_requester;
    std::vector<CORE_OBJECT_SYSTEM> m_alsoFor;
    fxtrAnswerDataRequest m_answer;
    std::vector<fxtrCandle> m_candles;
    char m_requestText[RequestSize] = {};
};

// Seconds now; tests replace it.
extern time_t (*historyClock)();

} // namespace quotes
