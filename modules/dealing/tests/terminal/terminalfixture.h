// Control messages of the whole-terminal dealing tests' plug-ins: the
// dealing plug-in's terminal build (fxfix_dealingterminal), a module that
// calls the dealing interface as the quote table or a chart would
// (fxfix_dealingcaller) and the game-mode dealer's interface holder
// (fxfix_gamedealingstub, no controls).
#pragma once

#include "modkit/testing/fixturecontrol.h"

#include <cstdint>

enum DealingTerminalControl : int {
    // fxfix_dealingterminal. wparam: a TerminalCommand*; answers per command, -1 when refused.
    TERMINAL_FIXTURE_COMMAND = 9952,
    // fxfix_dealingcaller. wparam: a TerminalCall*; sends the call to the
    // "DEALING" handle the caller found at its start and answers its result
    // (-2 when it found none).
    TERMINAL_FIXTURE_CALL = 9953,
};

struct TerminalCall
{
    int32_t message;
    intptr_t wparam;
    intptr_t lparam;
};

enum TerminalCommandKind : int32_t {
    // Logs the widget's session in as the module chooses the servers
    // ("transport.cfg", or the game-mode set); answers the login's result.
    TC_LOGIN = 1,
    // Records every modal form (title|text), every game-mode splash and the
    // position events posted to every dealing widget; answers 0.
    TC_RECORD = 2,
    // text out: the n-th modal form "title|text" (index in number; count out in number).
    TC_MODAL = 3,
    // The n-th splash: text "message", number its alignment, value its
    // colour (0xAARRGGBB); image (a QImage* of the test) receives the grab.
    TC_SPLASH = 4,
    // The n-th position event posted to a dealing widget: number its kind,
    // text the instrument's name ("" without one); count out in value.
    TC_POSITION_EVENT = 5,
    // The widget's session: session out, number the session state, value
    // its game-mode flag, text its login.
    TC_SESSION = 6,
    // The widget's statistics session: number its login state (-1 without
    // one), value the jobs waiting plus the one under way, text its login.
    TC_STATISTICS = 7,
    // InitGameMode with the widget's session; answers the module's mode.
    TC_INIT_GAME = 8,
    // ExitGameMode; answers the module's mode.
    TC_EXIT_GAME = 9,
    // Answers the module's mode (0 normal, 1 game, 2 competition).
    TC_MODE = 10,
    // The help button: text the page, "" for none (a null page); answers 0.
    TC_HELP = 11,
    // A web link of the windows: text in the link's name ("forum",
    // "support", "live account", "payment", "product", "banner view",
    // "site name", "article 1530"), text out the link; -1 for another name.
    TC_LINK = 12,
    // Posts the dealing window's dialog request (64010) to the widget: number
    // the kind, value the instrument's id; the request carries the live
    // position on that instrument when there is one. Answers 0, -1 for an
    // unknown instrument.
    TC_POST_POSITION = 13,
    // text out: the class names of the widget's registered dialogs that are
    // visible, comma-separated; image out: the visible deal dialog's main
    // button (a QWidget*), null when none; number the dialog set's deal type
    // (-1 without a set), value the count of live positions.
    TC_DIALOGS = 14,
    // image out: a part of the widget's position form (number: 0 the form,
    // 1 the login page, 2 its login field, 3 its password field, 4 its
    // "Remember me" box, 5 its Enter button, 6 the position tree, 7 the
    // add-position strip, 8 the quote table's host area); answers 1 for
    // another number. text out: the band's figure as the form paints it;
    // value out: the x where the band's figure starts.
    TC_WINDOW_PART = 15,
    // Opens the dealing widget's main popup menu at (number, value) of the
    // form; image out: the menu (a QMenu*).
    TC_MAIN_MENU = 16,
    // widget out: the first dealing widget the component made (the main
    // window's, when the main window asked for it); answers 1 without one.
    TC_FIRST_WIDGET = 17,
    // text out: "balance|account|figure" as the band writes them.
    TC_BAND = 18,
    // The n-th modal form since TC_RECORD (index in number; count out in
    // value): text out "class|link caption|body" (link and body empty for
    // a dialog that is no message form).
    TC_FORM = 19,
    // Stops the widget's session for the reason in number; answers 0.
    TC_STOP_SESSION = 20,
    // The stop reasons of the widget's session since the first TC_STOPS for
    // it (which starts the watch): text out comma-separated, value the count.
    TC_STOPS = 21,
    // The settings page's "Remember me" box of the widget, its editor made
    // when there was none (image out, a QCheckBox*); number out the
    // widget's remember-login setting.
    TC_SETTINGS_REMEMBER = 22,
    // number 1: the recorder runs every page in its own nested event loop
    // and answers it from inside that loop (a dialog that ends itself, as
    // the deal-type switch does, runs until it does); 0: answered at once.
    TC_NESTED = 23,
    // The trader's choice of deal type (number) and range (value, as int16)
    // on the settings page, applied: the widget runs its switch. Answers 0.
    TC_SWITCH_DEAL_TYPE = 24,
};

struct TerminalCommand
{
    int32_t kind;
    void* widget; // a dealing widget, as FX_WINDOWCOMPONENT_CREATE returned it
    void* session;
    void* image;
    char login[64];
    char password[64];
    int32_t number;
    uint32_t value;
    char text[512];
};
