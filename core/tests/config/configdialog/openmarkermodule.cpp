// Test module whose mere opening leaves a marker file: its static
// initialiser runs when the library is opened, before any entry point is
// called. A test that must prove a library was never opened checks that the
// marker never appears.
#include "modkit/module/module.h"

#include <QFile>

namespace {
struct OpenMarker
{
    OpenMarker()
    {
        const QByteArray marker = qgetenv("FX_OPEN_MARKER");
        if (marker.isEmpty())
            return;
        QFile file(QString::fromLocal8Bit(marker));
        if (file.open(QIODevice::WriteOnly))
            file.write("opened");
    }
};
const OpenMarker openMarker;
} // namespace

class COpenMarkerModule : public CModule
{
public:
    COpenMarkerModule() : CModule("OpenMarker", 1, 0, 0, "OpenMarker", "CTranslateOpenMarker") {}
};

FX_DECLARE_MODULE(COpenMarkerModule)
