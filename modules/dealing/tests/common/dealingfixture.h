// Control messages of the dealing test plug-ins, sent through the core to
// their interfaces: the fixture build of the dealing plug-in (fxfix_dealing),
// the "DealingEvent" subscriber (fxfix_dealingsubscriber) and the quote
// provider standing for "CANDLE" (fxfix_dealingcandle).
#pragma once

#include "modkit/testing/fixturecontrol.h"

#include <cstdint>

enum DealingFixtureControl : int {
    // fxfix_dealing. wparam: the keep-alive interval in milliseconds for connections made from now on.
    DEALING_FIXTURE_SET_KEEPALIVE = 9960,
    // fxfix_dealing. wparam: a dealing widget (the component 5003 returned); answers how
    // often it was told that the system finished loading, -1 when unknown.
    DEALING_FIXTURE_SYSTEM_LOADED = 9961,
    // fxfix_dealing. wparam: a dealing widget; answers the number of events posted to it, -1 when unknown.
    DEALING_FIXTURE_POSTED_EVENTS = 9962,
    // fxfix_dealing. Answers the number of dealing widgets.
    DEALING_FIXTURE_WIDGETS = 9963,
    // fxfix_dealingsubscriber. wparam: an event code, 0 for any; answers how
    // many "DealingEvent" notices of that code arrived.
    DEALING_FIXTURE_EVENTS = 9964,
    // fxfix_dealingsubscriber. wparam: the index of a notice in arrival order,
    // lparam: a DealingEventCopy* to fill; answers 0, or 1 past the end.
    DEALING_FIXTURE_EVENT = 9965,
    // fxfix_dealingcandle. wparam: a DealingFixtureQuote*; sends 4022 to every
    // live subscription of that display name; answers how many got it.
    DEALING_FIXTURE_QUOTE = 9966,
    // fxfix_dealingcandle. wparam: 4006 or 4007; answers how many of those arrived.
    DEALING_FIXTURE_SUBSCRIPTIONS = 9967,
    // fxfix_dealing. wparam: a dealing widget, lparam: QObject** that
    // receives its session (null when it has none); answers 0 or -1.
    DEALING_FIXTURE_SESSION = 9968,
    // fxfix_dealing. wparam: a DealingFixtureCommand*; answers per command.
    DEALING_FIXTURE_COMMAND = 9969,
};

struct DealingEventCopy
{
    int32_t code;
    int32_t size;
    unsigned char payload[512]; // the first 512 bytes
};

struct DealingFixtureQuote
{
    char name[32]; // display name, as the dealing session subscribed it ("EUR")
    float close;
    int32_t withoutRecord; // non-zero: 4022 goes out with a null quote record
};

enum DealingFixtureCommandKind : int32_t {
    // Logs the widget's session in on 127.0.0.1 with the given ports;
    // answers the session's login result.
    DFC_LOGIN = 1,
    // Installs the recording sound player and modal runner; answers 0.
    DFC_RECORD = 2,
    // text out: the n-th recorded sound "element path" (index in number).
    DFC_SOUND = 3,
    // text out: the n-th modal form "title|text" (index in number).
    DFC_MODAL = 4,
};

struct DealingFixtureCommand
{
    int32_t kind;
    void* widget;
    int32_t dataPort;
    int32_t dealerPort;
    char login[64];
    char password[64];
    int32_t number; // index in; count out
    char text[512];
};
