/*
 * Names CNewsModule to the framework macro that declares the module.
 */
#include "modules/news/newsmodule.h"

using fx_news::CNewsModule;

FX_DECLARE_MODULE(CNewsModule)
