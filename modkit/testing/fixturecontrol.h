// How a test steers a fixture plug-in: control messages, sent through the
// core to the fixture's interface object, numbered in one range that no
// message of the system uses. Each fixture's protocol header lists its own
// messages in that range (what wparam and lparam carry), so a reader finds
// every knob of a fixture in one place.
//
// Taken: 9901-9912 data-point-array fixtures, 9913 the drawing tools' alerts service
// (modules/drawingtools/tests/module/fixtures/dtpeers.h), 9914-9918 mini-chart fixtures
// (modules/dealing/tests/minicharts), 9920-9929 line-study tools,
// 9930-9939 undo fixture, 9940-9944 quote-module peers, 9945-9949 price-series
// peers, 9950-9951 held history store, 9952-9953 whole-terminal dealing
// fixtures (modules/dealing/tests/terminal), 9957-9959 the dealing window's
// whole-terminal fixtures (modules/dealing/tests/windowterminal), 9960-9969
// dealing plug-in and its peers, 9970-9989 history-queue answers, 9990-9996
// quote-table peers (modules/quotetable/tests/module/qtfixtures.h), 9997-9998
// the game-mode dealer's quote provider.
#pragma once

enum FxFixtureControl : int {
    FIXTURE_CONTROL_FIRST = 9900,
    // Every fixture: forget every setting and count, as if just loaded (the
    // library stays loaded between test functions). wparam: the recorder
    // callback of fixtures that report what they receive, or null.
    FIXTURE_RESET = 9900,
    FIXTURE_CONTROL_LAST = 9999,
};

// The first range is nearly used up (free: 9919, 9954-9956, 9999): fixtures
// still to come take their numbers here, in a second range that no message
// of the system uses either.
//
// Taken: 29900-29905 the chart's fixtures: main window, quote transport, indicator
// provider, drawing tools, trade dealing, dealing history (modules/chart/tests/fixtures/chartfixtures.h); 29930 the
// legacy pickers' quote provider (modules/mainwindow/tests/legacy/legacyfixture.h);
// 29931 the drawing tools' alerts service, its notices (dtpeers.h).
enum FxFixtureControlSecond : int {
    FIXTURE_CONTROL_SECOND_FIRST = 29900,
    FIXTURE_CONTROL_SECOND_LAST = 29999,
};
