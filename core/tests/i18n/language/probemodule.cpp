// Test module: counts the language-change notices it receives.
#include "modkit/records/coremessages.h"
#include "modkit/module/module.h"

namespace {
// Counts run on while the library stays loaded, so callers compare with an earlier reading.
int notices = 0;
int lastMissing = -1;
} // namespace

class CProbeModule : public CModule
{
public:
    CProbeModule() : CModule("LanguageProbe", 1, 0, 0, "LanguageProbe", "CTranslateProbe") {}

    int OnMessage(void*, int message, FX_WPARAM wparam, FX_LPARAM) override
    {
        // The parameter is read as a record pointer, so zero is ruled out first.
        if (message == CORE_CHANGE_GLOBAL_PARAMETERS && wparam) {
            const auto* change = reinterpret_cast<const coreChangeGlobalParameters*>(wparam);
            if (change->kind == 1) {
                ++notices;
                lastMissing = change->missing;
            }
        }
        return 0;
    }
};

FX_DECLARE_MODULE(CProbeModule)

FX_EXPORT int ProbeLanguageNotices(int* missing)
{
    // Callers that want just the count may pass null.
    if (missing)
        *missing = lastMissing;
    return notices;
}
