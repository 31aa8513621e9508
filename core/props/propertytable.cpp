#include "core/props/propertytable.h"

#include "core/props/oneproperty.h"

#include "modkit/ui/refusedkeys.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QHeaderView>
#include <QIcon>
#include <QLineEdit>

static void initCorePropPictures()
{
    Q_INIT_RESOURCE(corepictures);
}

namespace coreprop {

namespace {
// The user's locale first, then the C form; only the head that reads
// counts, so what follows it is never read as more digits.
double readNumber(const QString& text, QString* rest)
{
    double value = 0.0;
    return refusedkeys::readHead(text, &value, rest) ? value : 0.0;
}

QIcon deleteMark()
{
    return QIcon(":/sDelete.png");
}
} // namespace

// ---- CDoubleTableItem -----------------------------------------------------------

CDoubleTableItem::CDoubleTableItem(CPropertyTable* table, bool editable) : m_table(table)
{
    if (editable)
        setFlags(flags() | Qt::ItemIsEditable);
    else
        setFlags(flags() & ~Qt::ItemIsEditable);
}

void CDoubleTableItem::detach()
{
    if (m_editor) {
        m_editor->removeEventFilter(this);
        disconnect(m_editor, nullptr, this, nullptr);
    }
    m_table = nullptr;
}

void CDoubleTableItem::CreateEditor()
{
    if (!m_table)
        return;
    auto* edit = new QLineEdit(m_table->viewport());
    edit->setValidator(new CNumberValidator(-99999, 99999, 4, edit));
    m_refused = new CRefusedKeys(edit);
    edit->setFrame(false);
    m_editor = edit;
    m_table->setCellWidget(row(), column(), edit);
    connect(edit, &QLineEdit::textChanged, this, &CDoubleTableItem::textChanged);
    // Leaving the cell: Return, or the focus going elsewhere.
    connect(edit, &QLineEdit::returnPressed, this, &CDoubleTableItem::lostFocus);
    edit->installEventFilter(this);
}

bool CDoubleTableItem::eventFilter(QObject* watched, QEvent* event)
{
    // Acted on once the focus has moved: removing the row at once would take
    // the line edit away in the middle of the change, and the focus would land
    // in another cell instead of where the user put it. The item may go
    // before then; the queued call goes with it.
    if (watched != m_editor || event->type() != QEvent::FocusOut)
        return false;
    // The cell's own menu takes the focus while it is open: the trader is
    // still in the cell (an emptied one keeps its row), and the menu's paste
    // goes into the text as he left it.
    QWidget* popup = QApplication::activePopupWidget();
    if (static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason && popup &&
        popup->parentWidget() == m_editor)
        return false;
    QMetaObject::invokeMethod(this, &CDoubleTableItem::lostFocus, Qt::QueuedConnection);
    return false;
}

void CDoubleTableItem::textChanged(const QString& text)
{
    if (!m_table)
        return;
    const int last = m_table->rowCount() - 1;
    const int at = row();
    if (at == last || at == last - 1)
        m_table->ChangeTableRow(at, text);
}

void CDoubleTableItem::lostFocus()
{
    if (!m_editor || !m_table)
        return;
    QString text = m_editor->text();
    if (text == "-" || text == "e" || text == ".") {
        m_editor->setText(QString());
        text.clear();
    }
    if (!text.isEmpty()) {
        // A text that does not read whole keeps the head that does; the
        // cell says what was not taken.
        QString rest;
        const double value = readNumber(text, &rest);
        if (!rest.isEmpty() && m_refused)
            m_refused->tell(rest);
        m_editor->setText(QString::asprintf("%0.4f", float(value)));
        return;
    }
    if (row() != m_table->rowCount() - 1)
        m_table->removeTableRow(row());
}

// ---- CPropertyTable -------------------------------------------------------------

CPropertyTable::CPropertyTable(CControlLineProperty* owner, const CHorizLineList& levels, QWidget* parent,
                               const char* name)
    : QTableWidget(parent), m_levels(levels), m_owner(owner)
{
    initCorePropPictures();
    if (name)
        setObjectName(QString::fromLatin1(name));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setColumnCount(2);
    const QMargins margins = contentsMargins();
    setContentsMargins(0, 0, margins.right(), margins.bottom());
    setMouseTracking(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    InitRows();
    connect(this, &QTableWidget::itemPressed, this, &CPropertyTable::itemPressedSlot);
    verticalHeader()->hide();
    horizontalHeader()->hide();
}

CPropertyTable::~CPropertyTable()
{
    // The line edits go with the viewport before the cells: a focused one's
    // focus-out must find no table to change.
    for (int r = 0; r < rowCount(); ++r)
        if (auto* cell = dynamic_cast<CDoubleTableItem*>(item(r, 0)))
            cell->detach();
    if (m_owner)
        m_owner->tableGone();
}

void CPropertyTable::setLevels(const CHorizLineList& levels)
{
    m_levels = levels;
    InitRows();
}

CHorizLineList& CPropertyTable::getLevels()
{
    m_levels.clear();
    for (int r = 0; r + 1 < rowCount(); ++r) {
        auto* cell = dynamic_cast<CDoubleTableItem*>(item(r, 0));
        const QString text = cell && cell->editor() ? cell->editor()->text() : QString();
        m_levels.add(float(readNumber(text, nullptr)));
    }
    return m_levels;
}

void CPropertyTable::InitRows()
{
    m_filling = true;
    clearAllRowWidgets();
    const int count = m_levels.count();
    setRowCount(count + 1);
    // Split once: taken from the present widths at every rebuild, the
    // mark column would lose 10 pixels each time the list is shown again.
    if (!m_columnsSplit) {
        const int w = (columnWidth(0) + columnWidth(1)) / 2;
        setColumnWidth(0, w);
        setColumnWidth(1, w - 20);
        m_columnsSplit = true;
    }
    for (int i = 0; i <= count; ++i) {
        setRowHeight(i, 20);
        auto* cell = new CDoubleTableItem(this, true);
        setItem(i, 0, cell);
        cell->CreateEditor();
        auto* mark = new QTableWidgetItem();
        mark->setFlags(mark->flags() & ~Qt::ItemIsEditable);
        setItem(i, 1, mark);
        if (i < count) {
            cell->editor()->setText(QString::asprintf("%0.4f", m_levels.getValue(i)));
            mark->setData(Qt::DecorationRole, deleteMark());
        }
    }
    m_filling = false;
}

void CPropertyTable::addEmptyRow(bool withEditor)
{
    const int at = rowCount();
    insertRow(at);
    if (withEditor)
        setRowHeight(at, 20);
    if (QTableWidgetItem* mark = item(at - 1, 1))
        mark->setData(Qt::DecorationRole, deleteMark());
    auto* cell = new CDoubleTableItem(this, true);
    setItem(at, 0, cell);
    if (withEditor)
        cell->CreateEditor();
    auto* mark = new QTableWidgetItem();
    mark->setFlags(mark->flags() & ~Qt::ItemIsEditable);
    setItem(at, 1, mark);
}

void CPropertyTable::ChangeTableRow(int row, const QString& text)
{
    if (m_filling)
        return;
    const int last = rowCount() - 1;
    if (!text.isEmpty() && row == last) {
        addEmptyRow(true);
    } else if (text.isEmpty() && row == last - 1) {
        clearRowWidgets(last);
        if (QTableWidgetItem* mark = item(row, 1))
            mark->setData(Qt::DecorationRole, QVariant());
        removeRow(last);
    }
}

void CPropertyTable::textChanged(const QString& text)
{
    if (m_filling)
        return;
    const int row = currentRow();
    const int last = rowCount() - 1;
    if (!text.isEmpty() && row == last) {
        addEmptyRow(false);
    } else if (text.isEmpty() && row == last - 1) {
        clearRowWidgets(last);
        if (QTableWidgetItem* mark = item(row, 1))
            mark->setData(Qt::DecorationRole, QVariant());
        removeRow(last);
    }
}

void CPropertyTable::itemPressedSlot(QTableWidgetItem* pressed)
{
    if (pressed && pressed->column() == columnCount() - 1 && pressed->row() != rowCount() - 1)
        removeTableRow(pressed->row());
}

void CPropertyTable::removeTableRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    // A current row that goes would make its neighbour current, and the view
    // gives the focus to a current cell's line edit: the focus would jump
    // into the table from wherever the user put it.
    if (currentRow() == row)
        setCurrentIndex(QModelIndex());
    clearRowWidgets(row);
    removeRow(row);
}

void CPropertyTable::clearRowWidgets(int row)
{
    for (int c = 0; c < columnCount(); ++c)
        removeCellWidget(row, c);
}

void CPropertyTable::clearAllRowWidgets()
{
    for (int r = 0; r < rowCount(); ++r)
        clearRowWidgets(r);
}

} // namespace coreprop
