// Every interval and cap of the game-mode dealer, in one place. The server
// reads them when it is built, so a test shortens a value before it builds
// one. A listener that cannot listen tries again after the network
// library's retry delay (5 s).
#pragma once

#include <cstddef>
#include <cstdint>

namespace gmdealer {

struct Timings
{
    unsigned passMs = 10; // longest wait of the request, output and operation threads between passes
    unsigned socketIdleMs = 250; // the socket thread's pause when nothing happened
    unsigned socketSelectMs = 100; // the socket thread's longest wait in select
    unsigned loginTimeoutMs = 30000; // a connection that has not logged in by then is closed
    // At the limit, one that has not logged in may be closed for a newcomer
    // once this old: a peer about to log in sends its login as soon as it is
    // connected, and one accepted a moment ago has not been read yet.
    unsigned loginGraceMs = 1000;
    unsigned startWaitMs = 5000; // how long a start waits for both listeners to have tried
    size_t outputCap = 16u * 1024u * 1024u; // pending output of one destination; beyond it the connection closes
    unsigned connectionLimit = 16; // open connections per listener
    // A logged-in connection that has sent no whole frame for this long is
    // closed, and only then may it make room for a newcomer: the terminal's
    // keep-alive comes once a minute, so a shorter silence is no sign of a
    // dead peer. A minute and a half leaves a margin for a late one.
    unsigned idleTimeoutMs = 90000;
    unsigned accountLimit = 256; // accounts per server
    // Deal operations.
    unsigned priceValidityMs = 5000; // an offer is valid this long from its send
    unsigned followUpMs = 1000; // pause between a deal's result and the balance and position refresh
    unsigned openOperationsPerClient = 32; // requests of one client still waiting; a further one refuses the oldest
};

Timings& timings();

// Milliseconds on a clock that never steps back; deadlines are kept on it.
int64_t monotonicMs();

} // namespace gmdealer
