// The quote table plug-in's one module object and its entry points.
#include "modules/quotetable/tablemodule.h"

FX_DECLARE_MODULE(CTableModule)
