// The module object of libReplayServerModule and its three entry points.
#include "modules/replayserver/replayservermodule.h"

FX_DECLARE_MODULE(gms::CReplayServerModule)
