// The columns of a data-point array by name: type and place of a value,
// without touching the array.
#pragma once

#include "modkit/records/dparecords.h"

#include <QMap>
#include <QString>

class CDataPointView
{
public:
    explicit CDataPointView(const fxDataPointArray* array);

    int TypeByName(const QString& name) const;
    // Byte offset of the column at a point from the start of the point memory; -1 when absent or out of range.
    long Offset(const QString& name, int index) const;

private:
    struct Column
    {
        int type;
        int offset;
    };
    QMap<QString, Column> m_columns;
    int m_pointSize = 0;
    int m_count = 0;
};
