// A module that answers every message at once, so the benchmark measures the
// core's side of a delivery.
#include "modkit/module/module.h"

class CSinkModule : public CModule
{
public:
    CSinkModule() : CModule("sink", 1, 0, 0, "sink", "CTranslateSink") {}
    int OnMessage(void*, int message, FX_WPARAM, FX_LPARAM) override { return message == 4000 ? 0 : 1; }
};

FX_DECLARE_MODULE(CSinkModule)
