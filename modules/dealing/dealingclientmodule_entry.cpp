// The dealing plug-in's one module object and its entry points.
#include "modules/dealing/idsmodule.h"

FX_DECLARE_MODULE(CIdsModule)
