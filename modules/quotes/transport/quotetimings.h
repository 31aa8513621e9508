// Every interval of the quote transport in one place, so that tests can run
// the same rules with shortened times. Milliseconds throughout.
#pragma once

namespace quotes {

struct SessionTimings
{
    int dataTimeoutMs = 0; // a connected session that receives nothing this long is timed out; 0 = never
    int keepAliveMs = 0; // interval of the client's keep-alive call; 0 = none
    int returnToFirstMs = 15000; // back to the first server after this long elsewhere; 0 = never
    int connectTimeoutMs = 10000;
    int proxyConnectTimeoutMs = 20000; // tunnel answer included
    int retryDelayMs = 5000; // pause between a failure and the next attempt
    // First pause after a connect that this machine refused: a local server
    // (game mode) may be a moment from listening. It doubles with every
    // further refusal in a row, up to retryDelayMs.
    int localRefusedRetryMs = 50;
    // A connected session whose server has delivered not one complete line
    // for this many keep-alive intervals is stalled and is dropped like a
    // lost one: a live server answers every keep-alive, so only a dead or
    // frozen one, or one stuck inside a line however many bytes it sends,
    // stays silent that long. 0 = only the data time-out applies.
    int silentKeepAlives = 0;

    // How long a connected session may go without a complete line; 0 = no
    // such limit.
    int silentLineLimitMs() const
    {
        if (keepAliveMs <= 0 || silentKeepAlives <= 0)
            return 0;
        const long long silent = static_cast<long long>(keepAliveMs) * silentKeepAlives;
        return silent > 0x7fffffff ? 0x7fffffff : static_cast<int>(silent);
    }

    static SessionTimings realTime()
    {
        SessionTimings timings = {180000, 20000, 900000, 20000, 40000, 5000};
        timings.silentKeepAlives = 3;
        return timings;
    }
    static SessionTimings history() { return {60000, 0, 900000, 40000, 40000, 5000}; }
};

struct ThreadTimings
{
    // Longest waits for a socket, a wake-up or a due duty; every wait ends at
    // the first of them.
    int busyWaitMs = 100; // after a pass that did work
    int idlePauseMs = 1000; // after a pass that did nothing
};

} // namespace quotes
