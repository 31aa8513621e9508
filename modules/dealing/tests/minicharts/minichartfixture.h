// Control messages of the mini-chart tests' plug-ins: a chart module's window
// component (fxfix_minichart) that records what its hosts ask of it and makes
// a plain widget in the host it is given, a quote provider (fxfix_miniquotes)
// that answers the pair names and descriptions, and the fixture build of the
// dealing plug-in (fxfix_ministrip) that makes a strip or finds the one of a
// dealing widget and reports its state.
#pragma once

#include "modkit/records/mainwindowrecords.h"
#include "modkit/testing/fixturecontrol.h"

#include <cstdint>

enum MiniChartControl : int {
    // fxfix_minichart. wparam: the index of a received window-component
    // message in arrival order, lparam: a MiniChartCall* to fill; answers 0,
    // or 1 past the end. wparam -1: answers the count.
    MINICHART_CALL = 9914,
    // fxfix_minichart. wparam: a component it made; answers 1 while the
    // component's widget is alive, 0 otherwise.
    MINICHART_ALIVE = 9915,
    // fxfix_miniquotes. wparam: 4023 or 4025; answers how many arrived.
    MINIQUOTES_CALLS = 9916,
    // fxfix_miniquotes. wparam: a MiniQuotesMode.
    MINIQUOTES_SET_MODE = 9917,
    // fxfix_ministrip. wparam: a MiniStripCommand*; answers per command, -1 when refused.
    MINISTRIP_COMMAND = 9918,
};

enum MiniQuotesMode : int32_t {
    MQM_PAIRS = 0, // every table name has its pair and both descriptions
    MQM_NO_PAIRS = 1, // 4023 leaves the record as it came
    MQM_UNENDED = 2, // "EUR": both parts fill their 255 units without an end
};

struct MiniChartCall
{
    int32_t message;
    // 5003: the component written back; otherwise the wparam.
    void* component;
    // 5003: the record as it arrived.
    intptr_t parentWindow;
    intptr_t clientWindow;
    int32_t flag;
    // 5007: the list's count and a copy of its first entry.
    int32_t count;
    INDICATOR_DESCRIPTION entry;
};

enum MiniStripCommandKind : int32_t {
    // widget: a frame of the test; strip out: a new strip in it (no session).
    MSC_MAKE = 1,
    // widget: a dealing widget as the component made it; strip out: its
    // strip, null when it has none.
    MSC_FIND = 2,
    // strip, number: a button index. Out: widget the button, chart its
    // chart host, main its host's main widget, up, text the caption, tip
    // the tool tip (UTF-8); count the number of buttons. -1 past the end.
    MSC_BUTTON = 3,
    // strip, text: ButtonPushForName.
    MSC_PUSH_NAME = 4,
    // strip; chart out: the chart that fills the area under the buttons.
    MSC_SHOWN = 5,
    // strip, widget (may be null): setResizeWidget.
    MSC_SET_RESIZE = 6,
    // strip: deletes it.
    MSC_DESTROY = 7,
};

struct MiniStripCommand
{
    int32_t kind;
    void* widget;
    void* strip;
    void* chart;
    void* main;
    int32_t number;
    int32_t up;
    int32_t count;
    char text[1024];
    char tip[512];
};
