/*
 * Keeps the state of one grid row and paints its cells. Prices go through setPriceText into the
 * row's own strings, which data() serves in place of the base item's text until setData replaces
 * them. Direction, arrow and illumination are kept per column in arrays that createShowItem sizes
 * from the headers, and paintCell picks colours and arrow from them. Changing this state does not
 * repaint by itself: updateItem repaints a marked row, and stopShowIllumination drops the marks
 * and repaints.
 */
#include "modules/quotetable/guilistviewitem.h"

#include "modules/quotetable/guilistview.h"
#include "modules/quotetable/listinterface.h"

#include <QPainter>
#include <QPixmap>
#include <QStyleOptionViewItem>
#include <QTreeWidget>

#include <cstdio>

namespace {
// The pictures are loaded on the first call, when the application object that QPixmap needs
// exists. A direction other than 1 gives the down arrow, so callers sort out 0 beforehand.
const QPixmap& arrowPicture(int direction)
{
    static const QPixmap up(QStringLiteral(":/tb_arrow_up.png"));
    static const QPixmap down(QStringLiteral(":/tb_arrow_down.png"));
    return direction == 1 ? up : down;
}

// Declared ahead because data() uses it before its definition.
const QIcon& arrowIcon(int direction);
} // namespace

CGUIListViewItem::CGUIListViewItem(const QStringList& headers, QTreeWidget* grid, QTreeWidgetItem* preceding,
                                   int rowNumber, const QColor& oddColour, const QColor& evenColour)
    : QTreeWidgetItem(), m_headers(headers), m_rowNumber(rowNumber), m_odd(oddColour), m_even(evenColour)
{
    if (grid) {
        // The row goes right below the preceding one: after index 4 it gets 5. Without a preceding
        // row, or with one that is not at top level, it goes to index 0.
        const int index = preceding ? grid->indexOfTopLevelItem(preceding) + 1 : 0;
        grid->insertTopLevelItem(index, this);
    }
    // Until this has run valid() is false for every column, so a data() call during the insertion
    // above falls back to the base item.
    createShowItem();
    for (int column = 0; column < m_headers.size(); ++column)
        setText(column, QStringLiteral(" "));
    m_postKey = QStringLiteral(" ");
    m_instrumentKey = QStringLiteral(" ");
}

CGUIListViewItem::~CGUIListViewItem() = default;

// Remembers which columns hold the provider and the instrument and takes the keys from their
// present text. Later changes must come through setCellText, as a plain setText leaves the keys as
// they were.
void CGUIListViewItem::setKeys(int postColumn, int instrumentColumn)
{
    m_postColumn = postColumn;
    m_instrumentColumn = instrumentColumn;
    m_postKey = text(postColumn);
    m_instrumentKey = text(instrumentColumn);
}

void CGUIListViewItem::setCellText(int column, const QString& value)
{
    // setText ends in setData, so this also ends an in-place price in the cell.
    setText(column, value);
    if (column == m_postColumn)
        m_postKey = value;
    if (column == m_instrumentColumn)
        m_instrumentKey = value;
}

void CGUIListViewItem::setColorsDefault(const QColor& background, const QColor& font)
{
    m_background = background;
    m_font = font;
}

void CGUIListViewItem::setColorsUp(const QColor& rise, const QColor& riseFont)
{
    m_rise = rise;
    m_riseFont = riseFont;
}

void CGUIListViewItem::setColorsDown(const QColor& fall, const QColor& fallFont)
{
    m_fall = fall;
    m_fallFont = fallFont;
}

void CGUIListViewItem::setArrowColumn(int column, bool on)
{
    if (valid(column))
        m_arrow[size_t(column)] = on ? 1 : 0;
}

void CGUIListViewItem::setIllumColumn(int column, bool on)
{
    // The row counts as marked even when the flag is switched off, so the next updateItem repaints
    // it and the old colour goes.
    m_marked = true;
    if (valid(column))
        m_illum[size_t(column)] = on ? 1 : 0;
}

// 1 is a rise and 2 a fall, as data() and paintCell read it; 0 shows no arrow.
void CGUIListViewItem::setDirectionColumn(int column, int direction)
{
    if (!valid(column))
        return;
    m_direction[size_t(column)] = direction;
    // The decoration follows the direction (data()); the grid marks the row
    // next and asks for its one repaint (updateItem).
}

bool CGUIListViewItem::setPriceText(int column, float value, int digits)
{
    if (!valid(column))
        return false;
    // Even the largest float fits: a sign, 39 digits, a point and 16 decimals make 57 characters.
    char text[64];
    int length = 0;
    if (value == qtable::NoValue)
        length = std::snprintf(text, sizeof(text), "n/a");
    else
        length = std::snprintf(text, sizeof(text), "%.*f", qBound(0, digits, 16), double(value));
    // snprintf returns a negative number on failure and the full wanted length on a cut, so the
    // length is held to 0..63 before it is used as an index limit.
    length = qBound(0, length, int(sizeof(text)) - 1);
    QString& cell = m_price[size_t(column)];
    const bool shown = m_priced[size_t(column)] != 0;
    // Before the first price the comparison is with the base item's text. If that text is equal
    // the cell still switches to the in-place string, but the call returns false.
    const bool same = (shown ? cell : QTreeWidgetItem::data(column, Qt::DisplayRole).toString()) ==
                      QLatin1String(text, length);
    if (shown && same)
        return false;
    // Rewritten in place: the buffer grows only for a longer text.
    cell.resize(length);
    // The non-const data() detaches the string, so a copy handed out earlier by data() keeps its
    // old text.
    QChar* out = cell.data();
    for (int i = 0; i < length; ++i)
        out[i] = QLatin1Char(text[i]);
    m_priced[size_t(column)] = 1;
    return !same;
}

// text() also comes through here, so setKeys and paintCell see the in-place price without knowing
// of it.
QVariant CGUIListViewItem::data(int column, int role) const
{
    if (valid(column)) {
        if ((role == Qt::DisplayRole || role == Qt::EditRole) && m_priced[size_t(column)])
            return m_price[size_t(column)];
        if (role == Qt::DecorationRole && m_arrow[size_t(column)])
            return arrowIcon(m_direction[size_t(column)]);
    }
    return QTreeWidgetItem::data(column, role);
}

void CGUIListViewItem::setData(int column, int role, const QVariant& value)
{
    // Text set from outside replaces a price shown in place.
    if ((role == Qt::DisplayRole || role == Qt::EditRole) && valid(column) && m_priced[size_t(column)]) {
        // The flag has to drop before the base call, since the change announced there can make a
        // view read data(), which would still return the old price.
        m_priced[size_t(column)] = 0;
        m_price[size_t(column)].clear();
    }
    QTreeWidgetItem::setData(column, role, value);
}

void CGUIListViewItem::setPixmap(int column, const QPixmap& pixmap)
{
    setIcon(column, QIcon(pixmap));
}

namespace {
// The three decorations a price cell takes, made once.
const QIcon& arrowIcon(int direction)
{
    static const QIcon none;
    static const QIcon up(arrowPicture(1));
    static const QIcon down(arrowPicture(2));
    return direction == 1 ? up : (direction == 2 ? down : none);
}
} // namespace

void CGUIListViewItem::clearIlluminationItem()
{
    m_marked = false;
    std::fill(m_illum.begin(), m_illum.end(), 0);
}

// Unmarked rows leave at once, so calling this for many rows repaints just those that were lit.
void CGUIListViewItem::stopShowIllumination()
{
    if (!m_marked)
        return;
    clearIlluminationItem();
    repaint();
}

void CGUIListViewItem::updateItem()
{
    if (m_marked)
        repaint();
}

void CGUIListViewItem::repaint()
{
    QTreeWidget* grid = treeWidget();
    // A grid nobody sees has nothing to repaint.
    if (!grid || !grid->isVisible())
        return;
    const QRect area = grid->visualItemRect(this);
    // The strip runs over the full viewport width at the row's height, so every visible column is
    // refreshed wherever the grid is scrolled sideways.
    if (area.isValid())
        grid->viewport()->update(QRect(0, area.top(), grid->viewport()->width(), area.height()));
}

// The five arrays get the same length here. valid() checks only m_direction, so a change in the
// size of one has to be made in all.
void CGUIListViewItem::createShowItem()
{
    const size_t columns = size_t(m_headers.size());
    m_direction.assign(columns, 0);
    m_arrow.assign(columns, 0);
    m_illum.assign(columns, 0);
    m_price.assign(columns, QString());
    m_priced.assign(columns, 0);
    clearShowItem();
}

// Resets direction, arrow and illumination but keeps the prices and the row's mark.
void CGUIListViewItem::clearShowItem()
{
    std::fill(m_direction.begin(), m_direction.end(), 0);
    std::fill(m_arrow.begin(), m_arrow.end(), 0);
    std::fill(m_illum.begin(), m_illum.end(), 0);
}

void CGUIListViewItem::setHeight(int height)
{
    // Qt drops a size hint that is not valid, so a cell without a width of
    // its own takes its column's.
    QTreeWidget* grid = treeWidget();
    for (int column = 0; column < m_headers.size(); ++column) {
        const QSize previous = sizeHint(column);
        // An earlier width hint is kept; without one the column's present width is used, or 0 when
        // the row is in no grid.
        const int width = previous.isValid() ? previous.width() : (grid ? grid->columnWidth(column) : 0);
        setSizeHint(column, QSize(qMax(0, width), qMax(0, height)));
    }
}

// Works for top-level rows only. For the last row topLevelItem gets an index past the end and
// returns null.
QTreeWidgetItem* CGUIListViewItem::nextSibling() const
{
    QTreeWidget* grid = treeWidget();
    if (!grid || parent())
        return nullptr;
    const int index = grid->indexOfTopLevelItem(const_cast<CGUIListViewItem*>(this));
    if (index < 0)
        return nullptr;
    return grid->topLevelItem(index + 1);
}

void CGUIListViewItem::paintCell(QPainter* painter, const QStyleOptionViewItem&, int column)
{
    auto* grid = qobject_cast<CGUIListView*>(treeWidget());
    if (!grid || isHidden() || !valid(column))
        return;
    const QRect cell = grid->itemRect(this, column);
    if (cell.width() <= 0 || cell.height() <= 0)
        return;
    // The pen is put back at the end, while the font set below stays in the painter.
    const QPen pen = painter->pen();
    const bool lit = m_illum[size_t(column)] != 0;
    const int direction = m_direction[size_t(column)];
    // Rows alternate by number: 1 and 3 take the odd colour, 0 and 2 the even one. A lit cell with
    // direction 0 keeps this stripe.
    QColor background = m_rowNumber % 2 > 0 ? m_odd : m_even;
    if (lit && direction == 1)
        background = m_rise;
    else if (lit && direction == 2)
        background = m_fall;
    painter->fillRect(cell, background);

    QColor font = m_font;
    if (lit && direction == 1)
        font = m_riseFont;
    else if (lit && direction == 2)
        font = m_fallFont;
    painter->setFont(*grid->fontTable());
    painter->setPen(font);
    const int alignment = data(column, Qt::TextAlignmentRole).toInt();
    painter->drawText(QRect(cell.left() + 4, cell.top(), cell.width() - 8, cell.height()), alignment, text(column));

    // The arrow does not depend on the illumination, so it stays after the colour has gone. It is
    // drawn 9 pixels wide and centred in height: a 10-pixel picture in a 20-pixel cell starts 5
    // below the top.
    if (m_arrow[size_t(column)] && direction != 0) {
        const QPixmap& picture = arrowPicture(direction);
        painter->drawPixmap(
            QRect(cell.left() + 5, cell.top() + (cell.height() - picture.height()) / 2, 9, picture.height()), picture);
    }
    painter->setPen(pen);
}
