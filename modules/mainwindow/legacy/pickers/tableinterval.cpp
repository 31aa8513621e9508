/*
 * Crosses instruments (rows) with intervals (columns) and turns the selected cells into series
 * descriptions. A press sends them off as a drag, a double click hands them to the table's owner;
 * both go through the cell, which finds the bounds of the selection and calls describe. m_rows and
 * m_columns must stay in step with the table's rows and columns, because describe uses one index
 * for both. The source handle, the quote type and the view type are read at that moment, not
 * stored in the cells. The derived tables differ only in which intervals they accept.
 */
#include "modules/mainwindow/legacy/pickers/tableinterval.h"

#include "modules/mainwindow/legacy/layout/legacyseams.h"
#include "modules/mainwindow/legacy/pickers/doublepress.h"
#include "modules/mainwindow/legacy/pickers/pickerlook.h"
#include "modules/mainwindow/legacy/pickers/selecttypebox.h"
#include "modules/mainwindow/legacy/pickers/typeshowcombobox.h"

#include "modkit/module/module.h"
#include "modkit/records/dragformats.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/ui/desktophelpers.h"

#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

#include <cstring>
#include <new>

namespace {
// Event handlers and slots catch everything and report it here, because an exception must not
// travel through Qt's event loop.
void reportThrow(const char* where)
{
    if (CModule* module = GetModule())
        module->ReportUnknownThrow(where);
}

constexpr int VerticalHeaderWidth = 65;
constexpr int RowHeight = 20;
// Holds only until setWidthTimeColunn spreads the columns.
constexpr int NewColumnWidth = 40;
// Written for a period of letter 'I' and count 0, whatever the view-type box says. That box offers
// 1, 2, 3, 5 and 7, so this value cannot come from it.
constexpr int TickViewType = 4;

// Null for a cell that is in no table yet, or in one that is not a tableInterval; callers have to
// check.
tableInterval* tableOf(const QTableWidgetItem* item)
{
    return item ? qobject_cast<tableInterval*>(item->tableWidget()) : nullptr;
}
} // namespace

intervalOwner::~intervalOwner() = default;

itemTable::itemTable(Qt::ItemFlags flags)
    : QTableWidgetItem(0)
{
    setFlags(flags);
}

QList<QTableWidgetSelectionRange> itemTable::selectedSTDRanges() const
{
    const tableInterval* table = tableOf(this);
    return table ? table->selectedSTDRanges() : QList<QTableWidgetSelectionRange>();
}

// Starts at this cell and widens to the box around all selected ranges. A cell at row 2, column 1
// with rows 4 to 5 of column 3 selected gives top 2, left 1, bottom 5, right 3. The box can cover
// cells that are not selected; describe sorts those out.
void itemTable::getSelectPosition(int& top, int& left, int& bottom, int& right) const
{
    top = bottom = row();
    left = right = column();
    for (const QTableWidgetSelectionRange& range : selectedSTDRanges()) {
        if (range.topRow() >= 0)
            top = qMin(top, range.topRow());
        if (range.leftColumn() >= 0)
            left = qMin(left, range.leftColumn());
        if (range.bottomRow() >= 0)
            bottom = qMax(bottom, range.bottomRow());
        if (range.rightColumn() >= 0)
            right = qMax(right, range.rightColumn());
    }
}

void itemTable::prepareDoubleClick() const
{
    int top, left, bottom, right;
    getSelectPosition(top, left, bottom, right);
    createDataForItem(top, left, bottom, right);
}

void itemTable::prepareDragData() const
{
    int top, left, bottom, right;
    getSelectPosition(top, left, bottom, right);
    startDrag(top, left, bottom, right);
}

// Builds one description per counting cell, row by row from the left. The result is empty without
// a source, with bounds that are negative or reversed, when memory for the whole box cannot be
// reserved, or when no quote type is active.
std::vector<INDICATOR_DESCRIPTION> itemTable::describe(int top, int left, int bottom, int right) const
{
    std::vector<INDICATOR_DESCRIPTION> out;
    tableInterval* table = tableOf(this);
    if (!table || !table->sourceHandle() || top < 0 || left < 0 || bottom < top || right < left)
        return out;
    const QString typeText = table->getActiveTypeText();
    // Zeroed first because the box may be absent or without a choice; the view type is then 0.
    INDICATOR_DESCRIPTION pattern;
    std::memset(&pattern, 0, sizeof(pattern));
    if (table->owner() && table->owner()->viewTypeBox())
        table->owner()->viewTypeBox()->getCurrentDescription(pattern);
    try {
        out.reserve(size_t(bottom - top + 1) * size_t(right - left + 1));
    } catch (const std::bad_alloc&) {
        return out;
    }
    if (typeText.isEmpty())
        return out;
    // The copy below brings no terminator; the zeroed record supplies it. This holds only while
    // quoteType has more room than the 254 bytes kept here.
    const QByteArray typeBytes = typeText.toLatin1().left(254);
    for (int r = top; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c) {
            const QTableWidgetItem* cell = table->item(r, c);
            // The cell that started the action counts even when it is not selected, since a press
            // may already have cleared the selection. With only (1,1) and (3,2) selected and the
            // action started on one of them, the box spans six cells but two descriptions come
            // out.
            const bool counts = cell == this || (cell && cell->tableWidget() && cell->isSelected());
            const nameSymbol* symbol = table->rows()[r];
            const oneInterval* interval = table->columns()[c];
            if (!counts || !symbol || !interval)
                continue;
            INDICATOR_DESCRIPTION d;
            std::memset(&d, 0, sizeof(d));
            d.provider = table->sourceHandle();
            symbol->getUnicodeData(d.name, int(sizeof(d.name) / sizeof(d.name[0])));
            std::memcpy(d.quoteType, typeBytes.constData(), size_t(typeBytes.size()));
            d.period = interval->period;
            const bool tick = interval->period.letter == 'I' && interval->period.count == 0;
            d.word = tick ? TickViewType : pattern.word;
            out.push_back(d);
        }
    }
    return out;
}

// The list points into a local vector, so the owner must copy what it wants to keep before its
// method returns. Without a source the owner is not called at all.
void itemTable::createDataForItem(int top, int left, int bottom, int right) const
{
    tableInterval* table = tableOf(this);
    if (!table || !table->sourceHandle())
        return;
    std::vector<INDICATOR_DESCRIPTION> items = describe(top, left, bottom, right);
    INDICATOR_DESCRIPTION_LIST list{int32_t(items.size()), items.data()};
    // The owner hears of an empty choice too.
    if (table->owner())
        table->owner()->createDataForSplithFrame(list);
}

// The drag starts even when no cell counts; its list then has a count of 0, which the receiver has
// to expect. As the payload is an address, it means something only inside this process.
void itemTable::startDrag(int top, int left, int bottom, int right) const
{
    tableInterval* table = tableOf(this);
    if (!table || !table->sourceHandle())
        return;
    // The descriptions stay alive until the drag has ended: the payload
    // carries their address.
    std::vector<INDICATOR_DESCRIPTION> items = describe(top, left, bottom, right);
    INDICATOR_DESCRIPTION_LIST list{int32_t(items.size()), items.data()};
    auto* data = new QMimeData();
    data->setData(QString::fromLatin1(DragFormatSymbolIndicator),
                  QByteArray(reinterpret_cast<const char*>(&list), int(sizeof(list))));
    QDrag* drag = new QDrag(table);
    // From here on the mime data belongs to the drag and is freed with it.
    drag->setMimeData(data);
    legacy::dragRunner()(drag, Qt::MoveAction);
    delete drag;
}

// Covers the whole cell, including any text the table has already drawn there.
void itemTable::paint(QPainter* painter, const QPalette&) const
{
    QTableWidget* table = tableWidget();
    if (!painter || !table)
        return;
    const QRect rect = table->visualItemRect(this);
    painter->save();
    painter->setClipRect(rect);
    painter->fillRect(rect, legacy::selectedCellFill());
    painter->restore();
}

void itemTable::setText(const QString& text)
{
    QTableWidgetItem::setText(text);
}

selectWidgetItem* itemTable::createEditor() const
{
    QTableWidget* table = tableWidget();
    if (!table)
        return nullptr;
    // Being a child of the viewport, the editor is placed in its coordinates and deleted with it.
    m_editor = new selectWidgetItem(this, table->viewport());
    return m_editor;
}

// The editor has no value to give back; closing it just empties the cell's text.
void itemTable::setContentFromEditor(QWidget* editor)
{
    if (editor)
        setText(QString());
}

selectWidgetItem::selectWidgetItem(const itemTable* cell, QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QWidget(parent, flags)
    , m_cell(cell)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
}

void selectWidgetItem::mousePressEvent(QMouseEvent*)
{
    try {
        if (m_cell)
            m_cell->prepareDragData();
    } catch (...) {
        reportThrow("selectWidgetItem::mousePressEvent");
    }
}

void selectWidgetItem::mouseDoubleClickEvent(QMouseEvent*)
{
    try {
        if (m_cell)
            m_cell->prepareDoubleClick();
    } catch (...) {
        reportThrow("selectWidgetItem::mouseDoubleClickEvent");
    }
}

void selectWidgetItem::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(236, 233, 216));
    painter.setPen(QPen(legacy::selectedCellFill(), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    // The inset of one pixel keeps the outer half of the two-pixel pen inside the widget.
    painter.drawRect(QRect(QPoint(1, 1), QPoint(width() - 2, height() - 2)));
}

tableInterval::tableInterval(QWidget* parent, const char* name)
    : CFxTableWidget(parent, false, 0)
{
    setObjectName(QString::fromLatin1(name));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setCornerButtonEnabled(false);
    setDragEnabled(true);
    connect(this, &QTableWidget::currentCellChanged, this, &tableInterval::takeCurrentChanged);
    connect(this, &QTableWidget::cellPressed, this, &tableInterval::pressedInTable);
    connect(this, &QTableWidget::cellDoubleClicked, this, &tableInterval::myDoubleClicked);
    for (QHeaderView* header : {horizontalHeader(), verticalHeader()}) {
        header->setSectionsClickable(false);
        header->setEnabled(false);
        // Qt draws a disabled header in the palette's Disabled colours, hence the call with the
        // Active group.
        MakeAllColorsLikeColorGroup(header, QPalette::Active);
    }
    verticalHeader()->setFixedWidth(VerticalHeaderWidth);
}

tableInterval::~tableInterval() = default;

// Takes the new symbol to be the last row, so addNameSymbol has to append exactly one. Cells are
// made here for the columns that exist, and addInterval makes them for the rows that exist, so the
// two can be called in any order. After eraseTable the first symbol reuses the blank row 0.
nameSymbol* tableInterval::addSymbol(const QString& instrument, const QString& label)
{
    nameSymbol* symbol = m_rows.addNameSymbol(instrument, label);
    const int row = m_rows.count() - 1;
    setRowCount(m_rows.count());
    setRowHeight(row, RowHeight);
    setVerticalHeaderItem(row, new QTableWidgetItem(label));
    for (int c = 0; c < m_columns.count(); ++c)
        setItem(row, c, new itemTable(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
    return symbol;
}

void tableInterval::addInterval(const oneInterval& interval)
{
    // A rejected interval leaves no column behind, so the same full list can be offered to each
    // kind of table.
    if (!isMyInterval(interval))
        return;
    m_columns.addNameSymbol(new oneInterval(interval));
    const int column = m_columns.count() - 1;
    setColumnCount(m_columns.count());
    setHorizontalHeaderItem(column, new QTableWidgetItem(interval.name));
    setColumnWidth(column, NewColumnWidth);
    for (int r = 0; r < m_rows.count(); ++r)
        setItem(r, column, new itemTable(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
    // While widths are deferred, the new column keeps its starting width until setWidthTimeColunn
    // is called or the table is resized.
    if (!m_deferWidths)
        setWidthTimeColunn();
}

// Adds the column without asking isMyInterval, as there is no period to judge by.
void tableInterval::addInterval(const QString& name)
{
    m_columns.addNameSymbol(name);
    const int column = m_columns.count() - 1;
    setColumnCount(m_columns.count());
    setHorizontalHeaderItem(column, new QTableWidgetItem(name));
    setColumnWidth(column, NewColumnWidth);
    for (int r = 0; r < m_rows.count(); ++r)
        setItem(r, column, new itemTable(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
    if (!m_deferWidths)
        setWidthTimeColunn();
}

// Leaves one blank row and the old number of columns; the next addInterval sets the column count
// from the emptied list, which drops the leftovers.
void tableInterval::eraseTable()
{
    m_rows.clear();
    m_columns.clear();
    setRowCount(1);
    clearContents();
    setVerticalHeaderItem(0, new QTableWidgetItem(QString(17, QLatin1Char(' '))));
    for (int c = 0; c < columnCount(); ++c) {
        // A plain item, not an itemTable: the casts in the press and double-click handlers skip
        // it, and without flags it cannot be selected.
        auto* blank = new QTableWidgetItem();
        blank->setFlags(Qt::NoItemFlags);
        setItem(0, c, blank);
    }
}

bool tableInterval::isMyInterval(const oneInterval&) const
{
    return true;
}

// Shares the free width equally. At a width of 400, with a header of 65 and margins of 1 on both
// sides, 320 pixels remain, so five columns get 64 each. The division rounds down, so up to n - 1
// pixels stay unused.
void tableInterval::setWidthTimeColunn()
{
    const int n = columnCount();
    if (n == 0)
        return;
    const QMargins margins = contentsMargins();
    const int width = (this->width() - verticalHeader()->width() - margins.left() - margins.right() - 13) / n;
    for (int c = 0; c < n; ++c)
        setColumnWidth(c, width);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
}

// Without a type box the text is empty, and describe then yields nothing.
QString tableInterval::getActiveTypeText() const
{
    return m_typeBox ? m_typeBox->getActiveText() : QString();
}

int tableInterval::getActiveIndexText() const
{
    return m_typeBox ? m_typeBox->getActiveIndexText() : 0;
}

void tableInterval::setTypeText(const QString& first, const QString& second, const QString& third)
{
    if (m_typeBox)
        m_typeBox->setText(first, second, third);
}

QList<QTableWidgetSelectionRange> tableInterval::selectedSTDRanges() const
{
    return selectedRanges();
}

// Like the cell's version, but starts from the current cell. With no current cell the start is -1,
// and top and left stay there.
void tableInterval::getSelectPosition(int& top, int& left, int& bottom, int& right) const
{
    top = bottom = currentRow();
    left = right = currentColumn();
    for (const QTableWidgetSelectionRange& range : selectedSTDRanges()) {
        top = qMin(top, range.topRow());
        left = qMin(left, range.leftColumn());
        bottom = qMax(bottom, range.bottomRow());
        right = qMax(right, range.rightColumn());
    }
}

void tableInterval::setFocus()
{
    QWidget::setFocus(Qt::OtherFocusReason);
}

// Asks for the height of ten rows plus the header: with rows of 20 pixels, 200 and the header.
QSize tableInterval::sizeHint() const
{
    return QSize(QWidget::sizeHint().width(), horizontalHeader()->height() + 10 * rowHeight(0));
}

void tableInterval::takeCurrentChanged(int row, int, int, int)
{
    try {
        // A row without a symbol, such as the blank one after eraseTable, leaves the type box as
        // it was.
        const nameSymbol* symbol = m_rows[row];
        if (symbol && m_typeBox)
            m_typeBox->setText(symbol->types.first, symbol->types.second, symbol->types.third);
    } catch (...) {
        reportThrow("tableInterval::takeCurrentChanged");
    }
}

// Called from within the base class's mousePressEvent, so the modifier flags are already set. The
// drag must come before clearSelection, or it would carry only the pressed cell. A double click
// that follows the clearing still works because the cell always counts itself.
void tableInterval::pressedInTable(int row, int column)
{
    try {
        if (const auto* cell = dynamic_cast<const itemTable*>(item(row, column)))
            cell->prepareDragData();
        if (!m_shift && !m_ctrl)
            clearSelection();
        if (legacy::takePressIsDouble())
            doubleClickForItem();
    } catch (...) {
        reportThrow("tableInterval::pressedInTable");
    }
}

void tableInterval::myDoubleClicked(int, int)
{
    doubleClickForItem();
}

// Acts on the current cell, which lets the keyboard use it too. With no current cell, item() gives
// null and nothing happens.
void tableInterval::doubleClickForItem()
{
    try {
        if (const auto* cell = dynamic_cast<const itemTable*>(item(currentRow(), currentColumn())))
            cell->prepareDoubleClick();
    } catch (...) {
        reportThrow("tableInterval::doubleClickForItem");
    }
}

void tableInterval::mousePressEvent(QMouseEvent* event)
{
    try {
        if (!viewport()->rect().contains(event->pos()))
            return;
        // Set before the base class is called, because pressedInTable reads both flags during that
        // call. The test is for equality: Ctrl and Shift together set neither and count as a plain
        // press.
        m_ctrl = event->modifiers() == Qt::ControlModifier;
        m_shift = event->modifiers() == Qt::ShiftModifier;
        CFxTableWidget::mousePressEvent(event);
        QTableWidgetItem* current = currentItem();
        if (!m_shift && !m_ctrl) {
            clearSelection();
            if (current)
                current->setSelected(true);
        } else if (m_ctrl && current) {
            // Keeps the cell selected after a Ctrl press even if the base class has just toggled
            // it off.
            current->setSelected(true);
        }
    } catch (...) {
        reportThrow("tableInterval::mousePressEvent");
    }
}

void tableInterval::keyPressEvent(QKeyEvent* event)
{
    try {
        if (event->key() == Qt::Key_Enter)
            doubleClickForItem();
        if (event->modifiers() == Qt::ShiftModifier)
            m_shift = true;
        // These flags last only until the next press inside the viewport, which sets both anew
        // from its own modifiers.
        if (event->modifiers() == Qt::ControlModifier) {
            m_ctrl = true;
            if (event->key() == Qt::Key_A)
                selectAll();
        }
        CFxTableWidget::keyPressEvent(event);
    } catch (...) {
        reportThrow("tableInterval::keyPressEvent");
    }
}

void tableInterval::keyReleaseEvent(QKeyEvent* event)
{
    try {
        if (event->modifiers() == Qt::ControlModifier || event->modifiers() == Qt::ShiftModifier)
            m_shift = m_ctrl = false;
        QWidget::keyReleaseEvent(event);
    } catch (...) {
        reportThrow("tableInterval::keyReleaseEvent");
    }
}

void tableInterval::paintEvent(QPaintEvent* event)
{
    try {
        CFxTableWidget::paintEvent(event);
        // The base class must have finished first, or its cells would be drawn over the highlight.
        QPainter painter(viewport());
        for (QTableWidgetItem* cell : selectedItems())
            if (const auto* mine = dynamic_cast<const itemTable*>(cell))
                mine->paint(&painter, palette());
    } catch (...) {
        reportThrow("tableInterval::paintEvent");
    }
}

void tableInterval::resizeEvent(QResizeEvent* event)
{
    try {
        QWidget::resizeEvent(event);
        // The column widths derive from the table's width, so they are spread again on each
        // resize.
        setWidthTimeColunn();
    } catch (...) {
        reportThrow("tableInterval::resizeEvent");
    }
}

// Together the three filters split the intervals without overlap: 'I' with 15 belongs here, 'I'
// with 240 to the hour table, any other letter to the last one. A count of 0, the tick case in
// describe, also lands here.
bool tableMinuteInterval::isMyInterval(const oneInterval& interval) const
{
    return interval.period.letter == 'I' && interval.period.count >= 0 && interval.period.count <= 59;
}

bool tableHourInterval::isMyInterval(const oneInterval& interval) const
{
    return interval.period.letter == 'I' && interval.period.count >= 60;
}

bool tableDaysYarsInterval::isMyInterval(const oneInterval& interval) const
{
    return interval.period.letter != 'I';
}
