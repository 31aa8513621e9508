/*
 * Writable defaults in milliseconds, in force until other code assigns new values.
 */
#include "modules/chart/kit/charttimings.h"

int ChartTimings::refreshMs = 1000;
int ChartTimings::toolBarHideMs = 1500;
int ChartTimings::toolBarShowMs = 300;
