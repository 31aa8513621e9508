// The information box: for the point under the mouse, a row per series
// with its values, as rows for a host or drawn by the area into a box.
#include "modkit/records/mainwindowrecords.h"
#include "modules/chart/model/pricedigits.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/render/cursorposition.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/render/timescale.h"
#include "modules/chart/window/graphwidget.h"

#include <QColor>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace {
QString columnName(const CVPrimitive* primitive, int column)
{
    const fxDataPointArray* array = primitive->array();
    if (!array || !array->columns || column >= array->columnCount)
        return QString();
    const char* name = array->columns[column].name;
    return QString::fromLocal8Bit(name, int(strnlen(name, sizeof(array->columns[column].name))));
}

float floatAt(const CVPrimitive* primitive, const unsigned char* record, int offset)
{
    // The offset counts bytes, so offset 16 needs a point size of at least 20. The primitive must
    // have an array; it is not checked here.
    if (offset + 4 > primitive->array()->pointSize)
        return 0;
    float value;
    std::memcpy(&value, record + offset, 4);
    return value;
}
} // namespace

// Fetches the cursor position and says whether this area should give rows: when the cursor is
// inside it, or when the information box is open, wherever the cursor is.
bool CVGraphArea::locatorActs(QPoint& point) const
{
    if (!m_window)
        return false;
    point = ChartCursor::PositionIn(m_window);
    return rect.contains(point) || m_window->m_bInformationBox;
}

QString CVGraphArea::locatorRow(CVGraphLayer* layer, CVPrimitive* primitive, const QPoint& point) const
{
    if (primitive->IsPosEmpty())
        return QString();
    // Called for the index it leaves in m_nIndexUnderMouse. The result is ignored, since a row is
    // wanted for the point in the mouse's slot even if the mouse misses the shape. A hit also adds
    // to the layer's toolTip.
    layer->IsPrimitiveUnderMouse(primitive, point);
    const int index = primitive->m_nIndexUnderMouse;
    const unsigned char* record = index >= 0 && index <= primitive->GetPosSize() - 1 ? primitive->GetDataPoint(index)
                                                                                    : nullptr;
    if (!record)
        return QString();
    const int decimals = PriceDecimals(primitive->pointSize);
    QString values;
    auto pair = [&](int column, int offset) {
        // The first value opens with a colon and later ones only with a line break, so a row reads
        // as the name, a colon, then one indented "column=value" per line.
        values += (values.isEmpty() ? QStringLiteral(":\n ") : QStringLiteral("\n ")) + columnName(primitive, column)
                  + QLatin1Char('=') + QString::number(double(floatAt(primitive, record, offset)), 'f', decimals);
    };
    switch (primitive->viewType) {
    case 0:
    case 2:
    case 4:
    case 9:
        pair(1, 4);
        break;
    case 1:
    case 3:
        pair(4, 16);
        break;
    case 5:
    case 6:
    case 7:
        pair(1, 4);
        pair(2, 8);
        pair(3, 12);
        pair(4, 16);
        break;
    case 8:
        pair(0, 4);
        pair(1, 8);
        break;
    default:
        break;
    }
    // View types not listed above, such as 10, give a row with the name alone.
    return primitive->name + values;
}

// Appends to rows without clearing them, so the areas of a window can share one list. The count
// returned covers this area only, with its blank leading row.
int CVGraphArea::FormLocatorMessage(std::vector<mwiLocatorMessageItem>& rows) const
{
    QPoint point;
    if (!locatorActs(point))
        return 0;
    const int pointSize = properties.Font.pointSize();
    auto append = [&](const QString& text, QRgb colour) {
        mwiLocatorMessageItem row;
        // Zeroing the whole row also supplies the terminating zero, since the copy below fills at
        // most 1,023 units of two bytes.
        std::memset(&row, 0, sizeof(row));
        // At most 1,023 units and the terminating zero.
        const int units = std::min(int(text.size()), 1023);
        std::memcpy(row.text, text.utf16(), size_t(units) * 2);
        row.colour = colour;
        row.pointSize = pointSize;
        rows.push_back(row);
    };
    // A blank row comes first even if no series has a value, so an acting area adds at least one
    // row.
    append(QStringLiteral(" "), QColor().rgb());
    int count = 1;
    for (CVGraphLayer* layer : m_layers)
        for (CVPrimitive* primitive : layer->primitives()) {
            const QString text = locatorRow(layer, primitive, point);
            if (text.isEmpty())
                continue;
            append(text, primitive->firstColor.rgb());
            ++count;
        }
    return count;
}

// y runs through the calls: 0 means nothing is drawn yet and starts 3 pixels below the box's top,
// and each text moves y down, so the next area continues where this one stopped.
void CVGraphArea::DrawLocator(QPainter& painter, const QRect& box, int& y) const
{
    QPoint point;
    if (!locatorActs(point))
        return;
    painter.setFont(properties.Font);
    if (y == 0)
        y = box.top() + 3;
    const QFontMetrics metrics(properties.Font);
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    for (CVGraphLayer* layer : m_layers)
        for (CVPrimitive* primitive : layer->primitives()) {
            const QString text = locatorRow(layer, primitive, point);
            if (text.isEmpty())
                continue;
            // The wrapped size is measured first with the same flags as the drawing, so the
            // rectangle fits the text and y advances by its true height.
            const QRect measured = metrics.boundingRect(QRect(0, 0, box.width(), box.height()), flags, text);
            painter.setPen(primitive->firstColor);
            painter.drawText(QRect(box.left() + 2, y, measured.width(), measured.height()), flags, text);
            y += measured.height();
        }
}

int CVGraphWidget::FormLocatorMessage(std::vector<mwiLocatorMessageItem>& rows) const
{
    // Cleared once here, because the time scale and the areas only add. The time scale's rows come
    // first, then the areas in window order.
    rows.clear();
    m_timeScale.FormLocatorMessage(rows);
    for (const CVGraphArea* area : m_vAreas)
        area->FormLocatorMessage(rows);
    return int(rows.size());
}
