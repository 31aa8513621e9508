// The time stamps and interval tokens of the quote line protocol, as the
// server sends them: two fields "hh:mm:ss" and "dd/mm/yyyy" of any length,
// and the period tokens of the history list. A stamp that is accepted must
// come back as the same calendar fields, and its bar labels must not lie
// after the stamp's own period end.
#include "fuzz/fuzzsupport.h"
#include "modkit/module/module.h"
#include "modules/quotes/timeperiod.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

CModule* GetModule()
{
    return nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    // The readers take terminated texts: a NUL inside ends the field.
    const std::string clock = input.ConsumeRandomLengthString(16).c_str();
    const std::string date = input.ConsumeRandomLengthString(16).c_str();
    const std::string token = input.ConsumeRandomLengthString(16);

    time_period period;
    if (convertServerInterval(token.c_str(), period) == 0)
        FUZZ_REQUIRE(convertInterval(period) != nullptr);

    const time_t stamp = getTimeFromStr(clock.c_str(), date.c_str());
    if (stamp < 0)
        return 0;
    tm fields = {};
    parserTime_t(stamp, &fields);
    char again[32];
    std::snprintf(again, sizeof(again), "%02d:%02d:%02d %02d/%02d/%04d", fields.tm_hour, fields.tm_min, fields.tm_sec,
                  fields.tm_mday, fields.tm_mon + 1, fields.tm_year + 1900);
    // A leap second is carried into the next minute; every other stamp reads back unchanged.
    if (clock.compare(6, 2, "60") != 0)
        FUZZ_REQUIRE(std::string(again) == clock + " " + date);

    const time_period bars(arrPeriod[input.ConsumeIntegralInRange<int>(0, WORK_PERIOD_COUNT - 1)].period);
    time_t label = stamp;
    cutOffTimeInStep(label, bars, bars.getCountSecond());
    if (bars.unit() == 'I')
        FUZZ_REQUIRE(label >= stamp && label - stamp <= bars.getCountSecond());
    bool sunday = false;
    checkDisableDayInterval(stamp, sunday);
    createNewCandle(stamp, bars, sunday);
    return 0;
}
