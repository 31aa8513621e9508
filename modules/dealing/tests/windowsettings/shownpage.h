// The property service's part in these tests: it shows a page by making an
// area for each Widget item and writing the area into the item's first word.
#pragma once

#include "modkit/records/propertyrecords.h"

#include <QList>
#include <QWidget>

namespace settingstest {
inline QList<QWidget*> MakeItemAreas(PROPERTY_PAGE& record, QWidget* frame)
{
    QList<QWidget*> areas;
    for (int g = 0; g < record.groupCount && record.groups; ++g) {
        const LIST_PROPERTY& list = record.groups[g].properties;
        for (int i = 0; i < list.count && list.items; ++i) {
            PROPERTY* item = list.items[i];
            if (!item || item->type != PROPERTY_WIDGET || !item->value)
                continue;
            auto* value = static_cast<PROPERTY_WIDGET_VALUE*>(item->value);
            auto* area = new QWidget(frame);
            area->setFixedSize(value->width, value->height);
            value->window = reinterpret_cast<intptr_t>(area);
            areas << area;
        }
    }
    return areas;
}
} // namespace settingstest
