/*
 * Shows the open positions as rows, finds a row by its instrument, and makes the commission column
 * act as a link to the dealing rules. Painting is split: the base class draws backgrounds,
 * selection and focus with texts suppressed, then each COnePosition draws its own cells. The
 * instrument index is built lazily and m_indexed says whether it may be read; model signals clear
 * that flag. Painting and mouse handling share itemRect, and the mouse handlers compare the text's
 * screen rectangle with the pointer.
 */
#include "modules/dealing/window/positiontree.h"

#include "modkit/ui/desktophelpers.h"
#include "modules/dealing/idsmodule.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/texts/links.h"
#include "modules/dealing/widgets/guarded.h"
#include "modules/dealing/window/oneposition.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace {
// The rows draw their own texts (drawRow): the cells under them need their
// background, selection and focus only, and laying out texts that are
// never seen costs most of a repaint. A row's height still comes from its
// texts.
class CTextlessDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The base sizeHint calls initStyleOption, so the flag lets the text through for this one
    // call; without it rows would be measured as if empty.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        m_measuring = true;
        const QSize size = QStyledItemDelegate::sizeHint(option, index);
        m_measuring = false;
        return size;
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (m_measuring)
            return;
        option->text.clear();
        // Clearing the string alone would still leave the item marked as having text to lay out.
        option->features &= ~QStyleOptionViewItem::HasDisplay;
    }

private:
    // Mutable because both overrides are const; it is true only while sizeHint runs.
    mutable bool m_measuring = false;
};

void openDealingRules()
{
    // Supplies the links when no module instance exists.
    static const dealing::CDealingLinks builtIn;
    CIdsModule* module = CIdsModule::instance();
    QString link;
    OpenBrowser((module ? module->links() : builtIn).GetRulDealing(link));
}
} // namespace

CPositionTree::CPositionTree(const CIdsObject* session, QWidget* parent) : QTreeWidget(parent), m_session(session)
{
    // Move events are needed with no button held, or the hand cursor could not follow the pointer.
    setMouseTracking(true);
    // A view does not own its delegate; the parent given here frees it.
    setItemDelegate(new CTextlessDelegate(this));
    // Every row is one line of the same font: a changed text never changes
    // a row's height, so the tree need not lay the row out again to know it.
    setUniformRowHeights(true);
    // Rows may go by any path (deleted, taken, cleared): the index is
    // dropped before a row is freed.
    QAbstractItemModel* rows = model();
    // Only the flag is cleared. The pointers in m_rows may then dangle, so they must not be
    // followed until indexRows has refilled the table.
    const auto drop = [this] { m_indexed = false; };
    connect(rows, &QAbstractItemModel::rowsAboutToBeRemoved, this, drop);
    connect(rows, &QAbstractItemModel::rowsAboutToBeMoved, this, drop);
    connect(rows, &QAbstractItemModel::rowsInserted, this, drop);
    connect(rows, &QAbstractItemModel::modelAboutToBeReset, this, drop);
    connect(rows, &QAbstractItemModel::layoutAboutToBeChanged, this, drop);
}

// The base class frees the rows after this part of the tree is gone: the
// index must not hear of it.
CPositionTree::~CPositionTree()
{
    disconnect(model(), nullptr, this, nullptr);
}

// Where several rows share an instrument, the topmost one keeps the slot. Items that are not
// COnePosition are passed over.
void CPositionTree::indexRows() const
{
    m_rows.fill(nullptr);
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (auto* row = dynamic_cast<COnePosition*>(topLevelItem(i))) {
            COnePosition*& slot = m_rows[row->position().instrumentId];
            if (!slot)
                slot = row;
        }
    m_indexed = true;
}

// Gives the topmost row of the instrument, or null when the id is out of range or not listed. The
// first call after a change to the rows pays for a full scan.
COnePosition* CPositionTree::rowOf(int instrumentId) const
{
    if (instrumentId < 0 || instrumentId >= int(m_rows.size()))
        return nullptr;
    if (!m_indexed)
        indexRows();
    return m_rows[size_t(instrumentId)];
}

void CPositionTree::insertRow(int index, COnePosition* row)
{
    if (!row)
        return;
    // Must be read before the insertion, whose rowsInserted signal clears the flag.
    const bool indexed = m_indexed;
    insertTopLevelItem(index, row);
    // A row of an instrument already listed may come first: index anew then.
    COnePosition*& slot = m_rows[row->position().instrumentId];
    // The index can be patched instead of rebuilt only if it was valid, the slot was empty and the
    // tree really took the row at top level. Slots hold pointers, not positions, so the other
    // entries survive the shift. If instrument 12 already has a row, the flag stays down and the
    // next rowOf scans again.
    if (indexed && !slot && row->treeWidget() == this && !row->parent()) {
        slot = row;
        m_indexed = true;
    }
}

// Viewport coordinates: the horizontal side comes from the header, so scrolled or moved columns
// are followed, and the vertical side from the row. A section at 120, 80 wide, with a row top of
// 36 and height 18 gives (120, 36, 80, 18).
QRect CPositionTree::itemRect(const QTreeWidgetItem* item, int column) const
{
    const QModelIndex index = indexFromItem(const_cast<QTreeWidgetItem*>(item), column);
    return QRect(header()->sectionViewportPosition(column), visualItemRect(item).top(), columnWidth(column),
                 rowHeight(index));
}

QRect CPositionTree::itemGlobalRect(const QTreeWidgetItem* item, int column) const
{
    const QRect cell = itemRect(item, column);
    return QRect(viewport()->mapToGlobal(cell.topLeft()), cell.size());
}

// Screen rectangle of the text alone, placed by the header's alignment for that column.
// QRect::right() is the last pixel inside, hence the + 1: in a cell from 100 to 179, a text 30
// wide starts at 150 when right-aligned and at 125 when centred. With no alignment set it sits at
// the top left.
QRect CPositionTree::GetTextRect(const QTreeWidgetItem* item, int column) const
{
    const int a = headerItem() ? headerItem()->data(column, Qt::TextAlignmentRole).toInt() : 0;
    const QString text = item ? item->text(column) : QString();
    const QRect c = itemGlobalRect(item, column);
    const QFontMetrics metrics(font());
    const int w = metrics.horizontalAdvance(text);
    const int h = metrics.height();
    int x = c.left();
    if (a & Qt::AlignLeft)
        x = c.left();
    else if (a & Qt::AlignRight)
        x = c.right() - w + 1;
    else if (a & Qt::AlignHCenter)
        x = c.left() + (c.right() - c.left() - w + 1) / 2;
    int y = c.top();
    if (a & Qt::AlignTop)
        y = c.top();
    else if (a & Qt::AlignBottom)
        y = c.bottom() - h + 1;
    else if (a & Qt::AlignVCenter)
        y = c.top() + (c.bottom() - c.top() - h + 1) / 2;
    return QRect(x, y, w, h);
}

// The text is a link only while the session reports no commission return and the cell has
// something in it. A null item is allowed and gives false.
bool CPositionTree::commissionIsLink(const QTreeWidgetItem* item, int column) const
{
    return item && column == CommissionColumn && !item->text(CommissionColumn).isEmpty() && m_session &&
        !m_session->HaveReturnComission();
}

void CPositionTree::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    try {
        // The tree draws backgrounds, selection and focus; the row draws its
        // own texts in its own colours.
        QStyleOptionViewItem clear = option;
        // All three groups are cleared because the row may be drawn as active, inactive or
        // disabled.
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            clear.palette.setColor(group, QPalette::Text, Qt::transparent);
            clear.palette.setColor(group, QPalette::HighlightedText, Qt::transparent);
        }
        QTreeView::drawRow(painter, clear, index);
        // Runs after the base class so that the texts lie over the background, and passes the
        // untouched option, since the cleared palette would make them invisible.
        if (auto* row = dynamic_cast<COnePosition*>(itemFromIndex(index)))
            for (int column = 0; column < columnCount(); ++column)
                row->paintCell(painter, option, column);
    } catch (...) {
        // An exception must not escape into Qt's paint handling, so it ends here as a log entry.
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CPositionTree::drawRow>"), 0);
    }
}

void CPositionTree::showEvent(QShowEvent* event)
{
    // A show that comes from the window system, such as restoring a minimised window, keeps the
    // present cursor.
    if (!event->spontaneous())
        viewport()->setCursor(Qt::ArrowCursor);
    QTreeWidget::showEvent(event);
}

void CPositionTree::mouseMoveEvent(QMouseEvent* event)
{
    QTreeWidget::mouseMoveEvent(event);
    dealing::Guarded("CPositionTree::mouseMoveEvent", [&] {
        // No cell can be a link in this state, so cursor and tooltip are left alone.
        if (m_session && m_session->HaveReturnComission())
            return;
        QTreeWidgetItem* item = itemAt(event->pos());
        const int column = header()->logicalIndexAt(event->pos().x());
        if (commissionIsLink(item, column)) {
            if (GetTextRect(item, column).contains(event->globalPos())) {
                viewport()->setCursor(Qt::PointingHandCursor);
                // Leaves before the reset below; any other place, including the blank part of a
                // link cell, gets the arrow back.
                return;
            }
        }
        QToolTip::hideText();
        viewport()->setCursor(Qt::ArrowCursor);
    });
}

void CPositionTree::mousePressEvent(QMouseEvent* event)
{
    // A return inside the lambda leaves only the lambda, so these two carry the outcome. Their
    // starting values mean an ordinary press.
    bool handled = false;
    bool clearFirst = true;
    dealing::Guarded("CPositionTree::mousePressEvent", [&] {
        QTreeWidgetItem* item = itemAt(event->pos());
        const int column = header()->orientation() == Qt::Horizontal ? header()->logicalIndexAt(event->pos().x())
                                                                     : header()->logicalIndexAt(event->pos().y());
        if (!item || event->button() != Qt::LeftButton || column != CommissionColumn)
            return;
        if (!commissionIsLink(item, column))
            return;
        if (GetTextRect(item, column).contains(event->globalPos())) {
            openDealingRules();
            // A press on the link is consumed: the selection stays and the base class never sees
            // it.
            handled = true;
            return;
        }
        // A press in a link cell but beside its text goes to the base class without clearing the
        // selection first.
        clearFirst = false;
    });
    if (handled)
        return;
    // Clearing before the base class selects the pressed row means that a press on empty space
    // leaves nothing selected.
    if (clearFirst)
        clearSelection();
    QTreeWidget::mousePressEvent(event);
}
