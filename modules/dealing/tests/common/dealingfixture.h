// Control messages of the fixture build of the dealing plug-in (fxfix_dealing),
// sent through the core to its DEALING interface.
#pragma once

#include "modkit/testing/fixturecontrol.h"

enum DealingFixtureControl : int {
    // wparam: the keep-alive interval in milliseconds for connections made from now on.
    DEALING_FIXTURE_SET_KEEPALIVE = 9960,
    // wparam: a dealing widget (the component 5003 returned); answers how
    // often it was told that the system finished loading, -1 when unknown.
    DEALING_FIXTURE_SYSTEM_LOADED = 9961,
    // wparam: a dealing widget; answers the number of events posted to it, -1 when unknown.
    DEALING_FIXTURE_POSTED_EVENTS = 9962,
    // Answers the number of dealing widgets.
    DEALING_FIXTURE_WIDGETS = 9963,
};
