// Every interval of the dealing plug-in in one place, so that the tests and
// the fixture build can shorten them. The first-generation socket timings
// stay in FxSockTimings.
#pragma once

struct DealingTimings
{
    int keepAliveMs = 60000; // packet 28 on each connection while the session works
};
DealingTimings& dealingTimings();
