// The fixture build of the quote table plug-in: the same library and module.
#include "modules/quotetable/tablemodule.h"

FX_DECLARE_MODULE(CTableModule)
