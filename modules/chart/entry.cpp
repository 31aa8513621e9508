// The chart plug-in's one module object and its entry points.
#include "modules/chart/module/graphmodule.h"

FX_DECLARE_MODULE(CVGraphModule)
