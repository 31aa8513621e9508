// The source side of a finished drag of the window's series (the dragged
// series leaves the window with its drawing tools), and a drop on the window.
#include "modkit/records/dparecords.h"
#include "modkit/records/dragformats.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/window/dropcustomevent.h"
#include "modules/chart/window/graphwidget.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>

#include <cstring>

void CVGraphWidget::AcceptDND(void* record)
{
    note("AcceptDND");
    const auto* entry = static_cast<const dragPrimitiveEntry*>(record);
    if (entry && std::memcmp(entry->kind, DragFormatPrimitive, sizeof(DragFormatPrimitive)) == 0) {
        // The record may come from anywhere: its pointer is read only when it is one of this window's own headers.
        CVPrimitive* dragged = nullptr;
        for (CVIndicator* indicator : m_indicators)
            for (CVPrimitive* primitive : indicator->primitives())
                if (!dragged && primitive->array() && primitive->array() == entry->description)
                    dragged = primitive;
        if (dragged) {
            void* handle = dragged->array()->dpa;
            for (CVIndicator* indicator : m_indicators) {
                if (indicator->GetHandle() != handle)
                    continue;
                for (CVPrimitive* primitive : indicator->primitives())
                    if (primitive->array() == dragged->array()) {
                        primitive->SafeDeleteLS();
                        break;
                    }
            }
            MarkLineStudiesChanged();
            RemovePrimitive(dragged);
        }
    }
    DeleteUnusedLayers();
}

void CVGraphWidget::dropEvent(QDropEvent* event)
{
    try {
        if (!event || !event->mimeData())
            return;
        event->acceptProposedAction();
        // The data are copied now: the drag's own data go when the drag ends.
        QCoreApplication::postEvent(this, new DropCustomEvent(event));
    } catch (...) {
        if (m_module)
            m_module->logText("Unknown throw in <CVGraphWidget::dropEvent");
    }
}
