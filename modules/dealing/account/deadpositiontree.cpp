/*
 * Shows closed positions and commission paybacks as tree rows that paint their own texts. Each row
 * fills its column texts once, in its constructor, and keeps a copy of the position. To paint a
 * row, the tree first draws it with transparent text, then calls the row's paintCell for each
 * column, which picks a colour and has writeCell draw the stored text over the background. The
 * result colours are asked of the session at each paint, so they follow it for as long as it
 * exists.
 */
#include "modules/dealing/account/deadpositiontree.h"

#include "modkit/text/helpers.h"
#include "modules/dealing/account/mydeaddeal.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/model/instrument.h"
#include "modules/dealing/protocol/idsexception.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/widgets/guarded.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTextOption>

namespace {
enum { ResultColumn = 5 };

// The alignments of the columns: side, amount, pair, price, result word, money.
const Qt::Alignment ColumnAlignment[CMyDeadDeal::ColumnCount] = {
    Qt::AlignLeft | Qt::AlignVCenter,  Qt::AlignLeft | Qt::AlignVCenter,
    Qt::AlignLeft | Qt::AlignVCenter,  Qt::AlignCenter,
    Qt::AlignRight | Qt::AlignVCenter, Qt::AlignCenter};

// Stores the alignment in the item itself, because writeCell reads it back through textAlignment
// when it draws the cell.
void alignRow(QTreeWidgetItem* row)
{
    for (int column = 0; column < CMyDeadDeal::ColumnCount; ++column)
        row->setTextAlignment(column, int(ColumnAlignment[column]));
}

// Called from the constructors of both row kinds. Throwing there means that no row comes into
// being, and in COneDeadPosition it also guards the use of the instrument further down.
void needInstrument(const CPositionNlf& position)
{
    if (!position.instrument)
        throw QFormException("Error code in <COnePosition::COnePosition>");
}
} // namespace

CDeadPositionTree::CDeadPositionTree(QWidget* parent) : QTreeWidget(parent) {}

QRect CDeadPositionTree::itemRect(const QTreeWidgetItem* row, int column) const
{
    // Left edge and width come from the header, so the cell follows horizontal scrolling and moved
    // or resized columns; top and height come from the row.
    const QModelIndex index = indexFromItem(row, column);
    return QRect(header()->sectionViewportPosition(column), visualItemRect(row).top(), columnWidth(column),
                 rowHeight(index));
}

void CDeadPositionTree::mousePressEvent(QMouseEvent* event)
{
    dealing::Guarded("CDeadPositionTree::mousePressEvent", [&] {
        // itemAt gives null below the last row and beside the items, and only then is the
        // selection dropped.
        if (!itemAt(event->pos()))
            clearSelection();
    });
    QTreeWidget::mousePressEvent(event);
}

void CDeadPositionTree::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // A copy, because paintCell below still needs the real palette: with the transparent one,
    // plainColour would return an invisible colour.
    QStyleOptionViewItem withoutText(option);
    // The style picks the group by whether the window is active and the widget enabled. A group
    // left out would show the tree's own text under the row's.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        withoutText.palette.setBrush(group, QPalette::Text, Qt::transparent);
        withoutText.palette.setBrush(group, QPalette::HighlightedText, Qt::transparent);
    }
    QTreeWidget::drawRow(painter, withoutText, index);
    dealing::Guarded("CDeadPositionTree::drawRow", [&] {
        auto* row = dynamic_cast<COneTreePosition*>(itemFromIndex(index));
        if (!row)
            return;
        for (int column = 0; column < columnCount(); ++column)
            row->paintCell(painter, option, column);
    });
}

// The 0 is the item type, not a parent: the row belongs to no tree until one takes it in.
COneTreePosition::COneTreePosition(CIdsObject* session, const CPositionNlf& position)
    : QTreeWidgetItem(0), m_session(session), m_position(position)
{
}

// Null for a hidden row, for one not yet in a tree and for one in a tree of another class;
// paintCell then draws nothing.
CDeadPositionTree* COneTreePosition::shownTree() const
{
    if (isHidden())
        return nullptr;
    return dynamic_cast<CDeadPositionTree*>(treeWidget());
}

QColor COneTreePosition::plainColour(const QStyleOptionViewItem& option) const
{
    return option.palette.color(isSelected() ? QPalette::HighlightedText : QPalette::Text);
}

QColor COneTreePosition::resultColour(bool profit, const QStyleOptionViewItem& option) const
{
    return m_session ? m_session->GetColorProfitLoss(profit) : plainColour(option);
}

// In the cell, inside the margins the tree's own items keep.
void COneTreePosition::writeCell(CDeadPositionTree* tree, QPainter* painter, const QStyleOptionViewItem& option,
                                 int column, const QColor& colour) const
{
    // Qt's item views indent their text by this same sum. With a style margin of 2 it is 3, so a
    // cell 60 pixels wide leaves 54 for the text.
    const int margin = tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1;
    const QRect cell = tree->itemRect(this, column).adjusted(margin, 0, -margin, 0);
    // The same painter goes on to the next cells and rows, so the font and pen set here must not
    // stay on it.
    painter->save();
    painter->setFont(option.font);
    painter->setPen(colour);
    painter->drawText(QRectF(cell), text(column), QTextOption(Qt::Alignment(textAlignment(column))));
    painter->restore();
}

COneDeadPosition::COneDeadPosition(CIdsObject* session, const CPositionNlf& position)
    : COneTreePosition(session, position)
{
    needInstrument(position);
    setText(0, dealing::IsBought(position) ? dealing::Text("EX0363", "Bought") : dealing::Text("EX0364", "Sold"));
    setText(1, dealing::AmountText(position));
    QString first, second;
    position.instrument->GetFullTwoName(first, second);
    setText(2, first + QLatin1Char(' ') + dealing::Text("EX0365", "vs.") + QLatin1Char(' ') + second);
    setText(3, QLatin1Char(' ') + dealing::ClosedAtPriceText(position));
    // A result of exactly 0 reads as a loss; the colour test in paintCell is also "above 0", so
    // the word and the colour of the money agree.
    setText(4, position.closeResult > 0 ? dealing::Text("EX0367", "Profit") : dealing::Text("EX0368", "Loss"));
    setText(ResultColumn, dealing::ClosedResultText(position.closeResult));
    alignRow(this);
}

void COneDeadPosition::paintCell(QPainter* painter, const QStyleOptionViewItem& option, int column)
{
    CDeadPositionTree* tree = shownTree();
    if (!tree)
        return;
    // Only the money takes the profit or loss colour, also on a selected row. The word beside it
    // stays plain.
    const QColor colour =
        column == ResultColumn ? resultColour(float(m_position.closeResult) > 0, option) : plainColour(option);
    writeCell(tree, painter, option, column, colour);
}

CRetComission::CRetComission(CIdsObject* session, const CPositionNlf& position) : COneTreePosition(session, position)
{
    needInstrument(position);
    // Just the pair and money columns get a text; the others stay empty.
    setText(2, dealing::Text("EX0369", "Commission payback"));
    setText(ResultColumn, dealing::PaybackText(position.commission));
    alignRow(this);
}

void CRetComission::paintCell(QPainter* painter, const QStyleOptionViewItem& option, int column)
{
    // The flag is fixed to profit, so the sign of the commission plays no part in the colour.
    if (CDeadPositionTree* tree = shownTree())
        writeCell(tree, painter, option, column, resultColour(true, option));
}
