/*
 * Declares the history store's class as a module through FX_DECLARE_MODULE.
 */
#include "modules/historystore/historystoremodule.h"

FX_DECLARE_MODULE(CHistoryStoreModule)
