// The chart module's intervals in one place, so tests can shorten them.
#pragma once

struct ChartTimings
{
    static int refreshMs; // the module's look at its windows
    static int toolBarHideMs; // an auto-hiding tool bar goes after the mouse left it
    static int toolBarShowMs; // and comes back after the mouse rests on its strip
};
