// Control messages of fxfix_settingsmainwindow: a main window that stands for
// the property service of the real one in the whole-terminal settings tests.
#pragma once

#include "modkit/testing/fixturecontrol.h"

#include <cstdint>

enum SettingsMainWindowControl : int {
    // lparam: a SettingsFixtureLog* that receives what the main window was sent.
    SETTINGS_FIXTURE_LOG = 9954,
    // lparam: void** that receives the page last shown (null when none).
    SETTINGS_FIXTURE_PAGE = 9955,
    // Forgets what was sent, but not the page shown.
    SETTINGS_FIXTURE_CLEAR = 9956,
};

struct SettingsFixtureLog
{
    int32_t count; // messages in order, at most 64 kept
    int32_t messages[64];
    int32_t statusCount; // FX_WINDOWCOMPONENT_CHANGE_SHOW texts, at most 8 kept
    char status[8][256];
};
