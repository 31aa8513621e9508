// The plug-in's module object and entry points.
#include "modules/drawingtools/drawingtoolsmodule.h"

FX_DECLARE_MODULE(CDrawingToolsModule)
