// Process-wide state of the core program that exists before main runs.
#pragma once

#include "modkit/module/messlog.h"

// The core's own text log, "./temp/core.log", critical level 3.
messLog& CoreTextLog();
