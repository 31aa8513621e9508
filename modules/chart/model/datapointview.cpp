/*
 * Builds a name-to-place table once from the array's column list, then answers lookups from it
 * alone.
 */
#include "modules/chart/model/datapointview.h"

#include "modules/chart/model/vmdataline.h"

#include <cstring>

CDataPointView::CDataPointView(const fxDataPointArray* array)
{
    if (!array)
        return;
    m_pointSize = array->pointSize;
    m_count = array->pointCount;
    int offset = 0;
    const int count = array->columns ? array->columnCount : 0;
    for (int i = 0; i < count; ++i) {
        const DATA_POINT_VIEW& column = array->columns[i];
        const int width = CVMDataLine::GetFieldLen(column.type);
        // A name that fills its whole field has no closing zero, hence the bounded length.
        const QString name = QString::fromLatin1(column.name, int(strnlen(column.name, sizeof(column.name))));
        // A column reaching past the point is left out, but its width still counts below.
        if (offset + width <= m_pointSize)
            m_columns.insert(name, {int(column.type), offset});
        offset += width;
    }
}

int CDataPointView::TypeByName(const QString& name) const
{
    auto it = m_columns.constFind(name);
    return it == m_columns.constEnd() ? int(DPT_TEXT) : it->type;
}

long CDataPointView::Offset(const QString& name, int index) const
{
    auto it = m_columns.constFind(name);
    if (it == m_columns.constEnd() || index < 0 || index >= m_count)
        return -1;
    // With 20-byte points and a column at 8, point 3 gives 68.
    return long(index) * m_pointSize + it->offset;
}
