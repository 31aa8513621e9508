// Drops on a chart window. The first byte chooses what the rest is:
// bits 2-3 = 0: any drop's data copied into the window's own event, with a
// "vormi/symbol-indicator" list. From outside the process the descriptions
// list is never read; from inside, its count decides how many records are
// copied from a list that really holds that many.
// bits 2-3 = 1: a "vormi/primitive" drag record dropped on an area of a window
// with series in two areas.
// bits 2-3 = 2: the record a finished drag of the window's series hands back
// to the window (a dragPrimitiveEntry).
// The second byte of a drag record picks the area (bit 0) and answers the
// layer question a drop may ask (bit 1: accepted).
// Bit 0 says the drag started in this process; then bit 1 writes the window's
// address into the record's source and each entry's last kind byte picks one of
// the window's series whose address it gets, so that the checks of live
// objects are passed and what follows them is reached.
#include "fuzz/answeringdialogs.h"
#include "modkit/module/module.h"
#include "modkit/records/dragformats.h"
#include "modkit/records/mainwindowrecords.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/tests/common/syntheticarray.h"
#include "modules/chart/window/dropcustomevent.h"
#include "modules/chart/window/graphwidget.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

CModule* GetModule()
{
    return nullptr;
}

namespace {


void property(bool holds)
{
    if (!holds)
        std::abort();
}

void dropDescriptions(const uint8_t* data, size_t size)
{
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
    property(event.encodedData(QStringLiteral("text/plain")) == bytes);
    property(fromHere || !event.provides(QLatin1String(DragFormatSymbolIndicator)));
}

// A window without a module: two series of one source on the first area's
// layer, one of another source in a second area.
struct DropWindow
{
    DropWindow()
    {
        static const std::unique_ptr<charttest::SyntheticArray> arrays[] = {
            charttest::candles(20), charttest::candles(20, 1262304000, 86400, 1.2), charttest::candles(20)};
        window->resize(400, 300);
        window->CreateArea(-1);
        CVIndicator* first = window->AddIndicator(&handles[0]);
        CVIndicator* second = window->AddIndicator(&handles[1]);
        series.push_back(first->AddPrimitive(window->GetArea(0)->LayerAt(0), 0, 0, PT_CANDLES));
        series.push_back(first->AddPrimitive(window->GetArea(0)->LayerAt(0), 1, 1, PT_LINE));
        series.push_back(second->AddPrimitive(window->GetArea(1)->LayerAt(0), 2, 0, PT_LINE));
        for (size_t i = 0; i < series.size(); ++i)
            series[i]->CreatePrimitive(arrays[i]->array());
        refresh();
    }
    void refresh()
    {
        for (int a = 0; a < window->GetAreaCount(); ++a)
            for (CVGraphLayer* layer : window->GetArea(a)->layers())
                layer->UpdatePrimitivesData();
    }
    // Every shown series lies on a layer of one of the window's areas.
    bool consistent() const
    {
        std::vector<CVPrimitive*> all;
        window->GetAllPrimitives(all, false);
        for (const CVPrimitive* primitive : all) {
            const CVGraphLayer* layer = primitive->GetLayer();
            if (!layer || window->FindArea(layer->area()) < 0)
                return false;
        }
        return true;
    }
    const void* pick(unsigned char selector) const
    {
        const size_t k = selector % (series.size() + 1);
        return k < series.size() ? static_cast<const void*>(series[k]->array()) : nullptr;
    }

    int handles[2] = {};
    std::unique_ptr<CVGraphWidget> window{new CVGraphWidget(nullptr, nullptr, nullptr, nullptr)};
    std::vector<CVPrimitive*> series;
};

void dropPrimitives(const uint8_t* data, size_t size)
{
    DropWindow target;
    const bool fromHere = data[0] & 1;
    QByteArray bytes(reinterpret_cast<const char*>(data + 2), int(size - 2));
    if (fromHere && size_t(bytes.size()) >= sizeof(dragPrimitiveHeader)) {
        dragPrimitiveHeader head;
        std::memcpy(&head, bytes.constData(), sizeof(head));
        if (data[0] & 2)
            head.sourceWindow = target.window.get();
        std::memcpy(bytes.data(), &head, sizeof(head));
        for (size_t at = sizeof(head); at + sizeof(dragPrimitiveEntry) <= size_t(bytes.size());
             at += sizeof(dragPrimitiveEntry)) {
            dragPrimitiveEntry entry;
            std::memcpy(&entry, bytes.constData() + at, sizeof(entry));
            if (const void* array = target.pick(static_cast<unsigned char>(entry.kind[sizeof(entry.kind) - 1])))
                entry.description = const_cast<void*>(array);
            std::memcpy(bytes.data() + at, &entry, sizeof(entry));
        }
    }
    CVGraphArea::inProcessCheck() = [fromHere](const QDropEvent*) { return fromHere; };
    QMimeData mime;
    mime.setData(QLatin1String(DragFormatPrimitive), bytes);
    const QPoint point(10, 10);
    QDropEvent event(point, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    const int areaIndex = data[1] & 1;
    fuzz::AnsweringDialogs::installed().accept = data[1] & 2;
    target.window->m_nCurrentArea = areaIndex;
    std::vector<CVPrimitive*> before;
    target.window->GetAllPrimitives(before, true);
    target.window->GetArea(areaIndex)->DropEvent(&event, point);
    // A drop within the window moves series between layers; it makes and deletes none.
    std::vector<CVPrimitive*> after;
    target.window->GetAllPrimitives(after, true);
    property(after == before);
    property(target.consistent());
}

void acceptDrag(const uint8_t* data, size_t size)
{
    DropWindow target;
    std::vector<unsigned char> record(sizeof(dragPrimitiveEntry), 0);
    std::memcpy(record.data(), data + 1, std::min(size - 1, record.size()));
    dragPrimitiveEntry entry;
    std::memcpy(&entry, record.data(), sizeof(entry));
    if (data[0] & 1)
        if (const void* array = target.pick(static_cast<unsigned char>(data[0] >> 4)))
            entry.description = const_cast<void*>(array);
    std::vector<CVPrimitive*> before;
    target.window->GetAllPrimitives(before, true);
    target.window->AcceptDND(&entry);
    std::vector<CVPrimitive*> after;
    target.window->GetAllPrimitives(after, true);
    // At most the one series the record names leaves.
    property(after.size() + 1 >= before.size());
    property(target.consistent());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(*argc, *argv);
    fuzz::AnsweringDialogs::installed();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    switch ((data[0] >> 2) & 3) {
    case 1:
        dropPrimitives(data, size);
        break;
    case 2:
        acceptDrag(data, size);
        break;
    default:
        dropDescriptions(data, size);
        break;
    }
    return 0;
}
