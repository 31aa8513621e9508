// Messages between the undo test and its fixture module.
#pragma once

#include "modkit/testing/fixturecontrol.h"

#include <cstdint>

enum FixtureMessage : int {
    FIXTURE_CHANGE = 9930, // wparam: FixtureChange*; keeps an undo step, then applies the change
    FIXTURE_STATE = 9931, // wparam: FixtureState* out
    FIXTURE_SET_ANSWER = 9932, // wparam: 1 answers a replay with CORE_DROP_UNDO_STEP, 0 leaves the step open
    FIXTURE_OPEN_STEP = 9933, // wparam: FixtureChange*; makes a step and does not store it
};

struct FixtureChange
{
    int32_t value;
    int32_t extras; // extra snapshots, each holding value + 1000 * (index + 1)
    const char16_t* name;
    void* step; // out
};

struct FixtureState
{
    int32_t value;
    int32_t events; // "Tolmar Undo system" notifications received
    int32_t replays; // CORE_UNDO_START received
    int32_t extraValues[4];
    int32_t extraCount;
    void* lastEntryHandle;
};
