// Test module: leaves a marker file when the core initialises it, so a test
// can tell whether any module was loaded.
#include "modkit/module/module.h"

#include <QFile>

class CMarkerModule : public CModule
{
public:
    CMarkerModule() : CModule("MarkerModule", 1, 0, 0, "MarkerModule", "CTranslateMarker") {}

    intptr_t InitializeWrap(FX_MESSAGE_CALLBACK send, FX_MESSAGE_CALLBACK post, void* core, void* identity) override
    {
        const QByteArray marker = qgetenv("FX_MARKER_FILE");
        if (!marker.isEmpty()) {
            QFile file(QString::fromLocal8Bit(marker));
            if (file.open(QIODevice::WriteOnly))
                file.write("loaded");
        }
        return CModule::InitializeWrap(send, post, core, identity);
    }
};

FX_DECLARE_MODULE(CMarkerModule)
