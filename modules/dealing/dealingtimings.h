// Every interval of the dealing plug-in in one place, so that the tests and
// the fixture build can shorten them. The first-generation socket timings
// stay in FxSockTimings.
#pragma once

#include <cstdint>

struct DealingTimings
{
    int keepAliveMs = 60000; // packet 28 on each connection while the session works
    int flashMs = 300; // one blink of the deal button's upper text
    int waitAnimationMs = 200; // one frame of the wait animation
    int cancelWaitMs = 30000; // the wait for the server's end of a cancelled or requoted deal
    int switchWaitMs = 60000; // the wait for the dealer's answer to an execution-mode switch
    int offerTickMs = 500; // one tick of the order wizard's timer while a price offer stands
    // The part of an offer's seconds to accept that the terminal keeps back:
    // the dealer counts them from its send, the offer reaches the screen
    // later, and a click must reach the dealer before its time is up.
    int offerMarginMs = 1000;
    // After an offer leaves the screen its button holds still this long: a
    // click meant for the offer that comes just too late must not ask for a
    // new price under the pointer.
    int offerWithdrawnHoldMs = 1000;
    // A login still waiting after this long tells the trader why: the server
    // cannot be reached (without both connections), or it does not answer
    // (both up, no answer); the terminal keeps trying either way.
    int unreachableNoticeMs = 10000;
    // The game-statistics session's dealer not reached: the next try waits
    // this long, twice as long after each failure, up to the most.
    int statisticsRetryMs = 30000;
    int statisticsRetryMostMs = 600000;
    int bannerTickMs = 60000; // the banner asks the advertising server for a picture
    int downloadRetryMs = 1000; // a failed download starts again, resuming
    int downloadTimeoutMs = 30000; // a download request without progress for this long fails
    int64_t downloadBodyLimit = 1024 * 1024; // a longer answer body fails the download
};
DealingTimings& dealingTimings();
