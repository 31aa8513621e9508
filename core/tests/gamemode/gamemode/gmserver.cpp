// Stands in for the replay server: answers the data-file test by whether the
// file exists, and counts the tests it was asked.
#include "modkit/records/coremessages.h"
#include "modkit/module/module.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/transportconfig.h"
#include "modkit/text/unicodestring.h"

#include <QFileInfo>

#include <cstring>

namespace {
int g_tests = 0;
}

class CGameServerStub : public CModule
{
public:
    CGameServerStub() : CModule("gmserver", 1, 0, 0, "gmserver", "CTranslateReplayer") {}

    int OnCreateInterfaces(int, char**) override
    {
        RegisterInterface(iface::WindowComponent, iface::OwnerTolmar, iface::GameModeServerObject, this);
        return 0;
    }

    int OnMessage(void*, int message, FX_WPARAM wparam, FX_LPARAM) override
    {
        if (message == GM_TEST_FILE && wparam) {
            ++g_tests;
            auto* test = reinterpret_cast<gmTestFile*>(wparam);
            test->result = QFileInfo(fromUnicodeField(test->path, 255)).isFile() ? 1 : 0;
        }
        return 0;
    }
};

FX_DECLARE_MODULE(CGameServerStub)

FX_EXPORT int FixtureGameTests()
{
    return g_tests;
}
