// The plug-in's one module object and its entry points.
#include "modules/mainwindow/mainwindowmodule.h"

FX_DECLARE_MODULE(CMainWindowModule)
