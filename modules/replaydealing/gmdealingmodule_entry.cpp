/*
 * Hands CGmDealingModule to the macro that declares the plug-in's module.
 */
#include "modules/replaydealing/gmdealingmodule.h"

FX_DECLARE_MODULE(CGmDealingModule)
