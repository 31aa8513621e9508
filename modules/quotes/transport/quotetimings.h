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

    static SessionTimings realTime() { return {180000, 20000, 900000, 20000, 40000, 5000}; }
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
