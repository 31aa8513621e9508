// Control messages of the quote table's peer fixtures: a "CANDLE" provider
// (owner "TOLMAR"), a "DEALING" module and a main window.
#pragma once

#include "modkit/testing/fixturecontrol.h"

enum QtFixtureControl : int {
    // To the provider: w: a zero-terminated 8-bit instrument name; l: float* close. Sends the
    // quote as 4022 to every subscriber of that name.
    QTFIX_PUSH_QUOTE = 9990,
    // To the provider: w: int32_t[2] out: subscriptions (4006) and unsubscriptions (4007) so far.
    QTFIX_SUBSCRIPTIONS = 9991,
    // To the dealing module: w: the session; l: the event code (16002 or 16003). Emits
    // "DealingEvent" with a 64-bit fxdDealAccount of that session.
    QTFIX_EMIT_ACCOUNT = 9992,
    // To the dealing module: w: int32_t[2] out: 16032 and 16015 received so far.
    QTFIX_DEALING_COUNTS = 9993,
    // To the main window: w: the message number; answers how often it arrived.
    QTFIX_MAIN_COUNT = 9994,
    // To the main window: w: a zero-terminated UTF-16 work folder for 3503.
    QTFIX_MAIN_FOLDER = 9995,
    // To the main window: w: char* of 256 bytes out: the text of the last 5008.
    QTFIX_MAIN_LAST_NOTICE = 9996,
    // To the provider: w: a zero-terminated 8-bit instrument name, or null for none; l: float* close. At the
    // next game-mode or competition-mode event the provider first sends that quote to its subscribers, as the
    // quote transport hands on what the old servers sent before it switches. The provider also stands in for
    // the game-mode server: it takes every data file (18003).
    QTFIX_QUOTE_AT_SWITCH = 9997,
    // To the provider: w: a zero-terminated 8-bit instrument name; l: the disconnected flag (1 stopped, 0
    // started). Sends 3059 with that coreStateConnect to every subscriber of that name, as the quote transport
    // does when its feed is lost, falls silent or goes offline, and when the instrument is subscribed again.
    QTFIX_FEED_STATE = 9998,
};
