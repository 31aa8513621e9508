// A recording stand-in of the core for data-point arrays: every stop, start
// and calculation notice in order, and a loading switch.
#pragma once

#include "modkit/records/coremessages.h"
#include "modules/quotes/dpa/datapointarray.h"

#include <vector>

struct RecordingSink : CDpaCommandSink
{
    struct Notice
    {
        int message;
        FX_WPARAM dpa;
        FX_LPARAM a;
    };
    std::vector<Notice> notices;
    bool loading = false;

    int sendToCore(int message, FX_WPARAM wparam, FX_LPARAM lparam) override
    {
        notices.push_back({message, wparam, lparam});
        return 0;
    }
    bool workspaceLoading() const override { return loading; }

    int count(int message) const
    {
        int n = 0;
        for (const Notice& notice : notices)
            n += notice.message == message ? 1 : 0;
        return n;
    }
    // Every stop is followed by its start before the next stop.
    bool paired() const
    {
        int open = 0;
        for (const Notice& notice : notices) {
            if (notice.message == CORE_STOP_WORK && ++open > 1)
                return false;
            if (notice.message == CORE_START_WORK && --open < 0)
                return false;
        }
        return open == 0;
    }
};
