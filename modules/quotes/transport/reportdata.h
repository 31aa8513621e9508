// The state of the running history job that a client reports to the
// status-bar indicator. A plain record: it is copied into every event.
#pragma once

#include <cstdint>
#include <cstring>

namespace quotes {

struct reportData
{
    int32_t connected;
    char requestText[1024];
    char serverAddress[255];
    uint16_t instrumentName[255];
    char quoteType[255];
    char periodLetter;
    int32_t periodCount;
    int32_t periodExtra;
    int32_t from;
    int32_t to;
    int32_t requestedCount;
    int32_t received;
    int32_t lastTime;
    int32_t jobs;
};

inline void inicReportData(reportData* report)
{
    if (report)
        std::memset(report, 0, sizeof(*report));
}

} // namespace quotes
