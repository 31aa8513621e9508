// The module object of libQuoteFeedModule and its three entry points.
#include "modules/quotes/quotefeedmodule.h"

FX_DECLARE_MODULE(CQuoteFeedModule)
