// Control messages of the dealing window's whole-terminal tests' peers: a
// main window that keeps the remembered logins and the trader's choice of
// deal dialog or order wizard (fxfix_windowmain), and a quote-table
// component that puts a marked widget into the host's area and counts the
// host's requests (fxfix_windowtable). Numbers 9957-9959 of the fixtures'
// control range.
#pragma once

#include "modkit/testing/fixturecontrol.h"

enum WindowTerminalControl : int {
    // fxfix_windowmain. wparam: a UTF-16 login; lparam: its length. Adds a
    // remembered login as 3533 would. Answers the count.
    WINDOW_FIXTURE_ADD_LOGIN = 9957,
    // fxfix_windowmain. wparam: int index; lparam: a char[256] that
    // receives the remembered login in UTF-8. Answers the count, -1 past it.
    WINDOW_FIXTURE_LOGIN_AT = 9958,
    // fxfix_windowtable. wparam: 5003, 5004 or 5005; answers how many
    // arrived; with lparam a QWidget** receives the widget made at the last 5003.
    WINDOW_FIXTURE_TABLE_COUNT = 9959,
};
