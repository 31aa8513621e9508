#include "modules/dealing/account/deadpositiontree.h"

#include "modules/dealing/widgets/guarded.h"

#include <QHeaderView>
#include <QMouseEvent>

CDeadPositionTree::CDeadPositionTree(QWidget* parent) : QTreeWidget(parent) {}

QRect CDeadPositionTree::itemRect(const QTreeWidgetItem* row, int column) const
{
    const QModelIndex index = indexFromItem(row, column);
    return QRect(header()->sectionViewportPosition(column), visualItemRect(row).top(), columnWidth(column),
                 rowHeight(index));
}

void CDeadPositionTree::mousePressEvent(QMouseEvent* event)
{
    dealing::Guarded("CDeadPositionTree::mousePressEvent", [&] {
        if (!itemAt(event->pos()))
            clearSelection();
    });
    QTreeWidget::mousePressEvent(event);
}
