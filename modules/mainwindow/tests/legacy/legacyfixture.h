// Control messages of the sheet layout's whole-core tests: the fixture build
// of the main-window plug-in (fxfix_legacymain) builds a sheet widget in a
// test window under a test host, loads and saves it through the core's
// documents and reports the production host's answers; fxfix_components
// registers window components (the chart's name, a table, a name of the
// test's choosing) and the quote provider, makes a plain widget in the host
// it is given and records every call.
#pragma once

#include "modkit/records/mainwindowrecords.h"
#include "modkit/testing/fixturecontrol.h"

#include <cstdint>

enum LegacyFixtureControl : int {
    // fxfix_legacymain, to the main window's interface: wparam a
    // LegacyMainCommand*; answers 0, or -1 when refused.
    LEGACY_MAIN_COMMAND = 9954,
    // fxfix_components, to any of its interfaces: wparam the index of a
    // recorded call, lparam a ComponentCall* to fill; answers 0, or 1 past
    // the end. wparam -1: answers the count.
    LEGACY_COMPONENTS_CALL = 9955,
    // fxfix_legacycandle, to its interface: lists "USD/CHF" (Ask, I5) more and
    // sends 4020 to every subscriber; answers the number of subscribers.
    LEGACY_CANDLE_CHANGE = 29930,
};

enum LegacyMainCommandKind : int32_t {
    // A sheet widget 600 x 425 in a new test window (the last one goes);
    // number 1 fills it with the known sheets: three frames on the first
    // (chart, table, the third component), one (table) on the second and two
    // floating frames (chart, table).
    LMC_BUILD = 1,
    // document: loads the node "Sheet" of that core document; out: sheets,
    // current, floating and the frames of the first 16 sheets.
    LMC_LOAD = 2,
    // document: saves into its node "Sheet".
    LMC_SAVE = 3,
    // The main window's own host: out focusNull, multiUser, mainWindow and
    // legacy, the number of the layout's widgets in the application.
    LMC_HOST_STATE = 4,
    // text: a workspace file, opened through the main window's own host.
    LMC_OPEN_DESKTOP = 5,
    // The test window goes and the main window's own host is back.
    LMC_DESTROY = 6,
    // An instrument picker in the test window (made once; the sheets of
    // LMC_BUILD give the focused frame); text: the provider to choose by
    // its name in the data-source box. out: frames[0..2] the rows of the
    // minute, hour and day grids, floating the pages, current the providers
    // listed. A 4020 for the chosen provider rebuilds it.
    LMC_INSTRUMENT_PICKER = 7,
    // The minute grid's cells (row i, column 1) for i below number are
    // selected, the first quote type checked and "Add" pressed.
    LMC_INSTRUMENT_ADD = 8,
    // An indicator picker of the type in text ("FXINDICATORS", "FXSTRATEGY",
    // "FXTEMPLATES") in the test window, made anew. out (as every indicator
    // command): current the All entries, floating the My entries (-1 without
    // a My page), frames the kinds, pictures and marks of the first 16 All
    // entries, text the All titles then a tab and the My titles, each ended
    // by a line feed, path the My-list file.
    LMC_INDICATOR_PICKER = 9,
    // The All entry number selected and Return pressed on the picker; text
    // out: the title of the host's most recent indicator after it (the last
    // of its list).
    LMC_INDICATOR_INSERT = 10,
    // The All entry number put into My as its menu does, then the filter
    // text set (which writes the My-list file).
    LMC_INDICATOR_MY = 11,
    // An alerts list in the test window (made anew) whose entry subscribes to
    // the event "Alert" and takes what the core delivers of it. out: as
    // LMC_ALERTS_STATE.
    LMC_ALERTS = 12,
    // text out: one line per row, "O <name> <expanded> <alert rows>" for an
    // owner followed by "A <name> <picture> <first> <last> <current>" for each
    // of its alerts; current the owners.
    LMC_ALERTS_STATE = 13,
    // The list's menu opened over the owner row number (its alert row
    // frames[0] when that is 0 or more; empty space for a number below 0) and
    // the entry text chosen; while the menu is open, document (an
    // alertItem*, or null) goes to the alerts service to be sent back as
    // ALERT_DELETE. text out: the menu's entries, "-" for a separator and
    // "!" before a disabled one, each ended by a line feed.
    LMC_ALERTS_MENU = 14,
    // A history panel in a main window of its own (made once): number 0
    // asks it to reload the history of the identities in document (a
    // coreListObjectSystem*) under the title "Reload", 1 clicks both of its
    // buttons.
    LMC_HISTORY = 15,
    // A drawing-tool panel in a main window of its own (made once); number
    // 1 first clicks its button frames[0]. text out: one line per entry, "-"
    // for a separator, else "<name>|<tool tip>|<checked>"; current, document
    // and path the state query's answer (state, interface, name); per
    // button (in order, the arrow first) pictures its icon and marks its
    // group's sub-panel: 0 none, 1 hidden, 2 shown at the top of the main
    // window, 3 shown elsewhere. Number 2 saves the panel into a node
    // "Desk" of document.
    LMC_LS_PANEL = 16,
    // A view panel in a main window of its own (made once) builds its menus;
    // the entry of the main menu whose text is text is chosen. text out: the
    // main menu's entries ("-" for a separator), a tab, the entries of
    // "Other indicators", each ended by a line feed.
    LMC_VIEW_PANEL = 17,
    // The button whose tool tip is text is clicked on the time-frame panel
    // (number 0; made once in a main window of its own, with its buttons) or
    // on the view panel (number 1; made as LMC_VIEW_PANEL makes it). Answers
    // -1 when no button has that tool tip.
    LMC_PANEL_BUTTON = 18,
};

// The picture an indicator entry shows.
enum LegacyPicture : int32_t { LP_NONE = 0, LP_PROVIDER_RED = 1, LP_ZUV = 2, LP_TEMPLATES = 3, LP_OTHER = 4 };

struct LegacyMainCommand
{
    int32_t kind;
    int32_t number;
    void* document;
    char text[1024];
    // out
    int32_t sheets;
    int32_t current;
    int32_t floating;
    int32_t frames[16];
    int32_t focusNull;
    int32_t multiUser;
    int32_t mainWindow;
    int32_t legacy;
    int32_t pictures[16]; // LegacyPicture
    int32_t marks[16];
    char path[1024];
};

// Which of the components a call reached.
enum ComponentIndex : int32_t { CI_CHART = 0, CI_TABLE = 1, CI_NAMED = 2, CI_PROVIDER = 3 };

struct ComponentCall
{
    int32_t message;
    int32_t component; // a ComponentIndex
    void* object; // the wparam, or the component 5003 made
    // 5006 and 5007: the list's count and a copy of its first entry.
    int32_t count;
    INDICATOR_DESCRIPTION entry;
    // 3518: the panel and the value of its command.
    int32_t panel[2];
};
