/*
 * Edits a list of numbers, with or without a colour for each, in a table whose last row is the
 * empty entry row, so the number of levels is the row count less one. Typing goes from
 * textChangedSlot through TextChangedImpl to the table's ChangeTableRow, which adds or removes
 * that last row. Leaving a field goes to LostFocusImpl, which tidies the text. While
 * m_initialising is set, text put in by InitRows is not taken for typing. The get methods return
 * the number of levels and fill a buffer only when the count passed equals it.
 */
#include "modules/drawingtools/leveltables.h"

#include "modkit/gui/dialogprovider.h"
#include "modkit/module/module.h"
#include "modkit/ui/refusedkeys.h"
#include "modules/drawingtools/toolpictures.h"

#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QPointer>

namespace {
QString text(const char* key)
{
    CModule* module = GetModule();
    return module ? module->tr(key) : QString::fromLatin1(key);
}

// Rows count from 0 but labels from 1. Clearing ItemIsEditable keeps a double click from opening
// an editor on the label.
QTableWidgetItem* labelItem(int row)
{
    auto* item = new QTableWidgetItem(text("G0039") + QString::asprintf(" %d", row + 1));
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

QTableWidgetItem* markItem(bool mark)
{
    auto* item = new QTableWidgetItem();
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    if (mark) {
        QPixmap picture;
        picture.loadFromData(toolPicture(QStringLiteral("zm10.png")));
        item->setData(Qt::DecorationRole, picture);
    }
    return item;
}

// The column count set here later tells a value cell which table it sits in: three columns for the
// plain table, four for the colour one. It must be set before any row is filled.
void setUpTable(CFxTableWidget& table, const QStringList& headers, const QList<int>& widths)
{
    table.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    table.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table.setColumnCount(headers.size());
    table.setHorizontalHeaderLabels(headers);
    for (int c = 0; c < widths.size(); ++c)
        table.setColumnWidth(c, widths.at(c));
    table.horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table.setSelectionMode(QAbstractItemView::SingleSelection);
}

// Takes the embedded editors out of a row. It runs before the row itself is removed, while the row
// number still points at the right cells.
void releaseRow(QTableWidget& table, int row)
{
    for (int c = 0; c < table.columnCount(); ++c)
        table.removeCellWidget(row, c);
}

CDoubleTableItem* valueItem(const QTableWidget& table, int row)
{
    return dynamic_cast<CDoubleTableItem*>(table.item(row, 1));
}

// Labels hold the row number as text, so a removal makes those below it wrong. Removing row 1 of
// four leaves labels 1, 3, 4, and a pass from row 1 makes them 1, 2, 3. The entry row is
// renumbered too.
void relabel(QTableWidget& table, int from)
{
    for (int r = from; r < table.rowCount(); ++r)
        if (QTableWidgetItem* label = table.item(r, 0))
            label->setText(text("G0039") + QString::asprintf(" %d", r + 1));
}
} // namespace

// ---- value cells ------------------------------------------------------------------------

CFxPropDoubleTableItem::CFxPropDoubleTableItem(Qt::ItemFlags flags) : QObject(nullptr), QTableWidgetItem(0)
{
    setFlags(flags);
}

// The item must already be in a table, since the editor is placed by the item's row and column.
// Without a table no editor is made, and the two set-up calls that follow do nothing. The table
// owns the editor, and m_editor turns null once it is destroyed.
void CFxPropDoubleTableItem::CreateLineEdit()
{
    QTableWidget* table = tableWidget();
    if (!table)
        return;
    m_editor = new QLineEdit(table->viewport());
    m_editor->setFrame(false);
    table->setCellWidget(row(), column(), m_editor);
}

void CFxPropDoubleTableItem::CreateValidator()
{
    if (m_editor)
        m_editor->setValidator(new CNumberValidator(-99999, 99999, 4, m_editor));
}

void CFxPropDoubleTableItem::TuneupConnects()
{
    if (!m_editor)
        return;
    connect(m_editor, &QLineEdit::textChanged, this, &CFxPropDoubleTableItem::textChangedSlot);
    m_editor->installEventFilter(this);
    m_refused = new CRefusedKeys(m_editor);
}

bool CFxPropDoubleTableItem::eventFilter(QObject* watched, QEvent* event)
{
    // A focused editor being destroyed is sent a last focus-out while it is
    // no longer a line edit: that one is not a user leaving the field.
    if (event->type() == QEvent::FocusOut && qobject_cast<QLineEdit*>(watched) && watched == m_editor.data())
        lostFocusSlot();
    return QObject::eventFilter(watched, event);
}

// An exception must not pass back through Qt's signal and event code, so it is caught and reported
// here. lostFocusSlot, the click slots and paintEvent do the same.
void CFxPropDoubleTableItem::textChangedSlot(const QString& text)
{
    try {
        TextChangedImpl(text);
    } catch (...) {
        if (GetModule())
            GetModule()->ReportUnknownThrow("textChangedSlot");
    }
}

void CFxPropDoubleTableItem::lostFocusSlot()
{
    try {
        LostFocusImpl();
    } catch (...) {
        if (GetModule())
            GetModule()->ReportUnknownThrow("lostFocusSlot");
    }
}

float CFxPropDoubleTableItem::GetLevelValue() const
{
    // Only the head that reads counts: what follows it is never read as
    // more digits.
    double value = 0.0;
    return m_editor && refusedkeys::readHead(m_editor->text(), &value, nullptr) ? float(value) : 0.0f;
}

// The format must hold exactly one conversion for a double. With "%0.2f", 1.5 becomes 1.50, or
// 1,50 where the locale uses a comma. A changed text fires textChanged, just as typing does.
void CFxPropDoubleTableItem::SetLevelValue(float value, const QString& format)
{
    if (!m_editor)
        return;
    const QByteArray pattern = format.toLatin1();
    m_editor->setText(FixStringToLocale(QString::asprintf(pattern.constData(), double(value))));
}

void CFxPropDoubleTableItem::SetLevelValue(float value, int precision)
{
    SetLevelValue(value, QStringLiteral("%0.") + QString::number(precision) + QStringLiteral("f"));
}

QString CFxPropDoubleTableItem::FixStringToLocale(QString text)
{
    const QChar point = QLocale().decimalPoint();
    if (point != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), point);
    return text;
}

// The base starts with no flags, so with Never the cell ends up with ItemIsEditable alone. It is
// neither enabled nor selectable, and input goes to the embedded line edit. The table argument is
// not used; the item joins a table through setItem.
CDoubleTableItem::CDoubleTableItem(int precision, QTableWidget*, EditType editType, bool nonNegative)
    : CFxPropDoubleTableItem(Qt::ItemFlags()), m_nonNegative(nonNegative), m_precision(precision)
{
    setFlags(editType == Always ? flags() & ~Qt::ItemIsEditable : flags() | Qt::ItemIsEditable);
}

void CDoubleTableItem::CreateValidator()
{
    if (m_editor)
        m_editor->setValidator(new CNumberValidator(m_nonNegative ? 0 : -99999, 99999, m_precision, m_editor));
}

void CDoubleTableItem::TextChangedImpl(const QString& text)
{
    QTableWidget* table = tableWidget();
    if (!table)
        return;
    // Only two rows can change the row count: the last when it gets text, and the one above it
    // when it is emptied. With five rows these are rows 4 and 3, and edits in rows 0 to 2 stop
    // here.
    const int r = row();
    if (r != table->rowCount() - 1 && r != table->rowCount() - 2)
        return;
    if (table->columnCount() == 3) {
        if (auto* plain = qobject_cast<CPropertyTable*>(table))
            plain->ChangeTableRow(r, text);
    } else if (auto* coloured = qobject_cast<CPropertyTableColor*>(table)) {
        coloured->ChangeTableRow(r, text);
    }
}

// An unfinished entry becomes 0, and so does an emptied level in the middle of the list. The last
// row may stay empty because it holds no level. When the last level is emptied, ChangeTableRow has
// already made its row the last one, so it stays empty too.
void CDoubleTableItem::LostFocusImpl()
{
    QTableWidget* table = tableWidget();
    if (!m_editor || !table)
        return;
    QString text = m_editor->text();
    if (text == QLatin1String("-") || text == QLatin1String("e") || text == QLatin1String("."))
        text = QStringLiteral("0");
    else if (text.isEmpty() && row() != table->rowCount() - 1)
        text = QStringLiteral("0");
    if (text.isEmpty())
        return;
    // A text that does not read whole keeps the head that does; the cell
    // says what was not taken.
    double value = 0.0;
    QString rest;
    refusedkeys::readHead(text, &value, &rest);
    if (!rest.isEmpty() && m_refused)
        m_refused->tell(rest);
    SetLevelValue(float(value), m_precision);
}

void CDoubleTableItem::setEnabled(bool enabled)
{
    if (m_editor)
        m_editor->setEnabled(enabled);
}

CPropertyTableColorItem::CPropertyTableColorItem(QTableWidget*, EditType editType, const QColor& colour)
    : QObject(nullptr), QTableWidgetItem(0), m_colour(colour)
{
    setFlags(editType == Always ? flags() & ~Qt::ItemIsEditable : flags() | Qt::ItemIsEditable);
}

// The table calls this after its own painting, so a colour set with changeColor shows only once
// the viewport is repainted.
void CPropertyTableColorItem::paint(QPainter* painter)
{
    QTableWidget* table = tableWidget();
    if (!painter || !table)
        return;
    painter->fillRect(table->visualItemRect(this), QBrush(m_colour, Qt::SolidPattern));
}

// ---- the plain table ------------------------------------------------------------------

CPropertyTable::CPropertyTable(int count, const float* values, QWidget* parent, bool fixedFirstLevels)
    : CFxTableWidget(parent, false, 2), m_fixedFirst(fixedFirstLevels)
{
    setUpTable(*this, {text("G0040"), QStringLiteral("%"), QString()}, {80, 80, 20});
    InitRows(count, values);
    verticalHeader()->hide();
    connect(this, &QTableWidget::itemClicked, this, &CPropertyTable::itemClickedSlot);
}

// The value cell has to be in the table before CreateLineEdit is called. The row starts with an
// empty editor and no mark, as the entry row needs; InitRows adds the value and mark for real
// levels.
void CPropertyTable::setUpRow(int row)
{
    setItem(row, 0, labelItem(row));
    auto* value = new CDoubleTableItem(2, this, CDoubleTableItem::Never, false);
    setItem(row, 1, value);
    value->CreateLineEdit();
    value->CreateValidator();
    value->TuneupConnects();
    setItem(row, 2, markItem(false));
    setRowHeight(row, 20);
}

// Rebuilds the table and returns its row count, one more than the levels. A negative count is
// taken as 0, and null values as zeros. For a count of 3, rows 0 to 2 hold levels and row 3 is the
// entry row.
int CPropertyTable::InitRows(int count, const float* values)
{
    m_initialising = true;
    for (int r = 0; r < rowCount(); ++r)
        releaseRow(*this, r);
    m_count = count < 0 ? 0 : count;
    m_values.assign(values ? values : nullptr, values ? values + m_count : nullptr);
    m_values.resize(size_t(m_count), 0.0f);
    setRowCount(0);
    setRowCount(m_count + 1);
    for (int r = 0; r <= m_count; ++r) {
        setUpRow(r);
        if (r == m_count)
            continue;
        CDoubleTableItem* value = valueItem(*this, r);
        value->SetLevelValue(m_values[size_t(r)], QStringLiteral("%0.2f"));
        // The first two levels are locked together: read-only and unmarked here, and refused by
        // deleteTableRow.
        if (m_fixedFirst && r < 2) {
            if (value->editor())
                value->editor()->setReadOnly(true);
        } else {
            setItem(r, 2, markItem(true));
        }
    }
    m_initialising = false;
    return m_count + 1;
}

// Call it once to learn the number of levels, then again with count equal to that number and room
// for as many floats. A lone minus sign is turned into 0 first, as the field may still have the
// focus. The result follows the live rows, not m_count, which stays as InitRows set it.
int CPropertyTable::getLevel(int& count, float* values)
{
    const int n = levels();
    for (int r = 0; r < n; ++r) {
        CDoubleTableItem* value = valueItem(*this, r);
        if (value && value->editor() && value->editor()->text() == QLatin1String("-"))
            value->editor()->setText(QStringLiteral("0"));
    }
    if (count == n && n > 0 && values)
        for (int r = 0; r < n; ++r)
            values[r] = valueItem(*this, r) ? valueItem(*this, r)->GetLevelValue() : 0.0f;
    return n;
}

void CPropertyTable::removeTableRow(int row)
{
    releaseRow(*this, row);
}

// The entry row and the locked rows are refused. The row's items are destroyed here, so a caller
// must not use a clicked item afterwards.
void CPropertyTable::deleteTableRow(int row)
{
    if (row < 0 || row >= levels() || (m_fixedFirst && row < 2))
        return;
    removeTableRow(row);
    removeRow(row);
    relabel(*this, row);
}

// With three levels newRow is 3. The first character typed in row 3 appends row 4 and marks row 3;
// further characters do nothing, because newRow is then 4. Emptying row 3 removes row 4 and makes
// row 3 the entry row again.
void CPropertyTable::ChangeTableRow(int row, const QString& text)
{
    if (m_initialising)
        return;
    const int newRow = rowCount() - 1;
    if (!text.isEmpty() && row == newRow) {
        insertRow(newRow + 1);
        setItem(row, 2, markItem(true));
        setUpRow(newRow + 1);
    } else if (text.isEmpty() && row == newRow - 1) {
        removeTableRow(newRow);
        removeRow(newRow);
        setItem(row, 2, markItem(false));
    }
}

void CPropertyTable::textChanged(const QString& text)
{
    ChangeTableRow(currentRow(), text);
}

void CPropertyTable::itemClickedSlot(QTableWidgetItem* item)
{
    try {
        if (!item || item->column() != columnCount() - 1 || item->row() >= levels())
            return;
        deleteTableRow(item->row());
    } catch (...) {
        if (GetModule())
            GetModule()->ReportUnknownThrow("itemClickedSlot");
    }
}

// ---- the colour table -----------------------------------------------------------------

CPropertyTableColor::CPropertyTableColor(int count, const float* values, const QColor* colours,
                                         const QColor& defaultColour, int precision, QWidget* parent,
                                         const char* name, bool keepOne, bool nonNegative)
    : CFxTableWidget(parent, false, 2), m_keepOne(keepOne), m_nonNegative(nonNegative),
      m_defaultColour(defaultColour), m_precision(precision)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setUpTable(*this, {text("G0040"), text("LS0077"), text("C0009Color"), QString()}, {75, 55, 35, 20});
    InitRows(count, values, colours);
    verticalHeader()->hide();
    connect(this, &QTableWidget::itemClicked, this, &CPropertyTableColor::itemClickedSlot);
    connect(this, &QTableWidget::itemDoubleClicked, this, &CPropertyTableColor::itemDoubleClickedSlot);
}

CPropertyTableColorItem* CPropertyTableColor::colourItem(int row) const
{
    return dynamic_cast<CPropertyTableColorItem*>(item(row, 2));
}

void CPropertyTableColor::setUpRow(int row, const QColor& colour)
{
    setItem(row, 0, labelItem(row));
    auto* value = new CDoubleTableItem(m_precision, this, CDoubleTableItem::Never, m_nonNegative);
    setItem(row, 1, value);
    value->CreateLineEdit();
    value->CreateValidator();
    value->TuneupConnects();
    setItem(row, 3, markItem(false));
    setItem(row, 2, new CPropertyTableColorItem(this, CPropertyTableColorItem::Always, colour));
    setRowHeight(row, 20);
}

// Unlike the plain table this keeps no copy of the values. The entry row is white, and so are the
// levels when no colours are passed.
int CPropertyTableColor::InitRows(int count, const float* values, const QColor* colours)
{
    m_initialising = true;
    for (int r = 0; r < rowCount(); ++r)
        releaseRow(*this, r);
    m_count = count < 0 ? 0 : count;
    setRowCount(0);
    setRowCount(m_count + 1);
    for (int r = 0; r <= m_count; ++r) {
        const bool level = r < m_count;
        setUpRow(r, level && colours ? colours[r] : QColor(Qt::white));
        if (!level)
            continue;
        valueItem(*this, r)->SetLevelValue(values ? values[r] : 0.0f, m_precision);
        setItem(r, 3, markItem(true));
    }
    viewport()->update();
    m_initialising = false;
    return m_count + 1;
}

// Replaces the numbers and leaves rows and colours alone. The first argument is not read, so
// values must hold at least as many floats as there are levels; null changes nothing.
int CPropertyTableColor::changeValue(int, const float* values)
{
    const int n = levels();
    for (int r = 0; values && r < n; ++r)
        valueItem(*this, r)->SetLevelValue(values[r], m_precision);
    return n;
}

int CPropertyTableColor::getLevel(int count, float* values)
{
    const int n = levels();
    if (count == n && n > 0 && values)
        for (int r = 0; r < n; ++r)
            values[r] = valueItem(*this, r)->GetLevelValue();
    return n;
}

int CPropertyTableColor::getLevelColor(int count, QColor* colours)
{
    const int n = levels();
    if (count == n && n > 0 && colours)
        for (int r = 0; r < n; ++r)
            colours[r] = colourItem(r) ? colourItem(r)->color() : QColor();
    return n;
}

// The colour is also kept for levels typed in later. The entry row keeps its own colour until it
// becomes a level.
void CPropertyTableColor::setColorToAllLevels(const QColor& colour)
{
    m_defaultColour = colour;
    for (int r = 0; r < levels(); ++r)
        if (CPropertyTableColorItem* cell = colourItem(r))
            cell->changeColor(colour);
    viewport()->update();
}

void CPropertyTableColor::removeTableRow(int row)
{
    releaseRow(*this, row);
}

void CPropertyTableColor::deleteTableRow(int row)
{
    if (row < 0 || row >= levels())
        return;
    removeTableRow(row);
    removeRow(row);
    relabel(*this, row);
    viewport()->update();
}

// Turns the entry row into a level and appends a new entry row. ChangeTableRow asks for the
// default colour, while the textChanged slot leaves the cell's colour as it was.
void CPropertyTableColor::grow(int row, bool giveDefaultColour)
{
    const int newRow = rowCount() - 1;
    insertRow(newRow + 1);
    setItem(row, 3, markItem(true));
    if (giveDefaultColour)
        if (CPropertyTableColorItem* cell = colourItem(row))
            cell->changeColor(m_defaultColour);
    setUpRow(newRow + 1, Qt::white);
    viewport()->update();
}

// Undoes grow: the old entry row goes, and the emptied row, now the last, loses its mark and
// colour.
void CPropertyTableColor::shrink(int row)
{
    const int newRow = rowCount() - 1;
    removeTableRow(newRow);
    removeRow(newRow);
    setItem(row, 3, markItem(false));
    if (CPropertyTableColorItem* cell = colourItem(row))
        cell->changeColor(Qt::white);
    viewport()->update();
}

void CPropertyTableColor::ChangeTableRow(int row, const QString& text)
{
    if (m_initialising)
        return;
    const int newRow = rowCount() - 1;
    if (!text.isEmpty() && row == newRow)
        grow(row, true);
    else if (text.isEmpty() && row == newRow - 1)
        shrink(row);
}

void CPropertyTableColor::textChanged(const QString& text)
{
    if (m_initialising)
        return;
    const int row = currentRow();
    const int newRow = rowCount() - 1;
    if (!text.isEmpty() && row == newRow)
        grow(row, false);
    else if (text.isEmpty() && row == newRow - 1)
        shrink(row);
}

void CPropertyTableColor::itemDoubleClickedSlot(QTableWidgetItem* cell)
{
    try {
        if (!cell || cell->column() != 2 || cell->row() >= levels())
            return;
        const int row = cell->row();
        CPropertyTableColorItem* colour = colourItem(row);
        if (!colour)
            return;
        // The table (and its cells) may go while the dialog's loop runs: the
        // cell is looked up again afterwards, never kept across it.
        const QPointer<CPropertyTableColor> table(this);
        const QColor picked = fx::Dialogs().getColor(colour->color(), nullptr, QStringLiteral("Select Color"));
        if (!table || !picked.isValid())
            return;
        // The list may have become shorter while the dialog was open, so the row is checked
        // against the current number of levels.
        colour = row < levels() ? colourItem(row) : nullptr;
        if (colour) {
            colour->changeColor(picked);
            viewport()->update();
        }
    } catch (...) {
        if (GetModule())
            GetModule()->ReportUnknownThrow("itemDoubleClickedSlot");
    }
}

void CPropertyTableColor::itemClickedSlot(QTableWidgetItem* cell)
{
    try {
        if (!cell || cell->column() != columnCount() - 1 || cell->row() >= levels())
            return;
        // This guard is not in deleteTableRow, so it holds for clicks only.
        if (m_keepOne && levels() == 1)
            return;
        deleteTableRow(cell->row());
    } catch (...) {
        if (GetModule())
            GetModule()->ReportUnknownThrow("itemClickedSlot");
    }
}

// The base paints first, since it would otherwise draw over the colour cells.
void CPropertyTableColor::paintEvent(QPaintEvent* event)
{
    try {
        CFxTableWidget::paintEvent(event);
        QPainter painter(viewport());
        for (int r = 0; r < rowCount(); ++r)
            if (CPropertyTableColorItem* cell = colourItem(r))
                cell->paint(&painter);
    } catch (...) {
        if (GetModule())
            GetModule()->ReportUnknownThrow("paintEvent");
    }
}
