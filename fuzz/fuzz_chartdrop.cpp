// A drop on a chart window: the dropped data copied into the window's own
// event. From outside the process the descriptions list is never read; from
// inside, its count decides how many records are copied from a list that
// really holds that many.
#include "modkit/module/module.h"
#include "modkit/records/dragformats.h"
#include "modkit/records/mainwindowrecords.h"
#include "modules/chart/window/dropcustomevent.h"

#include <QApplication>
#include <QMimeData>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

CModule* GetModule()
{
    return nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool fromHere = data[0] & 1;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), int(size - 1));
    QMimeData mime;
    mime.setData(QStringLiteral("text/plain"), bytes);
    static std::vector<INDICATOR_DESCRIPTION> list(DropCustomEvent::kMaxDescriptions + 8);
    if (fromHere) {
        // The header's count from the input, its address a list of this process.
        QByteArray header = bytes.left(int(sizeof(INDICATOR_DESCRIPTION_LIST)));
        if (header.size() == int(sizeof(INDICATOR_DESCRIPTION_LIST))) {
            INDICATOR_DESCRIPTION_LIST record;
            std::memcpy(&record, header.constData(), sizeof(record));
            if (record.count > int32_t(list.size()))
                record.count = int32_t(list.size());
            record.items = list.data();
            std::memcpy(header.data(), &record, sizeof(record));
        }
        // What follows the header is kept: a longer payload must be refused.
        header += bytes.mid(header.size(), data[0] & 2 ? 4 : 0);
        mime.setData(QLatin1String(DragFormatSymbolIndicator), header);
    } else {
        mime.setData(QLatin1String(DragFormatSymbolIndicator), bytes);
    }
    DropCustomEvent event(nullptr);
    event.InitMimeData(mime, fromHere);
    if (event.encodedData(QStringLiteral("text/plain")) != bytes)
        std::abort();
    if (!fromHere && event.provides(QLatin1String(DragFormatSymbolIndicator)))
        std::abort();
    return 0;
}
