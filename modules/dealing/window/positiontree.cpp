#include "modules/dealing/window/positiontree.h"

#include "modkit/ui/desktophelpers.h"
#include "modules/dealing/idsmodule.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/texts/links.h"
#include "modules/dealing/window/guarded.h"
#include "modules/dealing/window/oneposition.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>
#include <QToolTip>

namespace {
void openDealingRules()
{
    static const dealing::CDealingLinks builtIn;
    CIdsModule* module = CIdsModule::instance();
    QString link;
    OpenBrowser((module ? module->links() : builtIn).GetRulDealing(link));
}
} // namespace

CPositionTree::CPositionTree(const CIdsObject* session, QWidget* parent) : QTreeWidget(parent), m_session(session)
{
    setMouseTracking(true);
}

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
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            clear.palette.setColor(group, QPalette::Text, Qt::transparent);
            clear.palette.setColor(group, QPalette::HighlightedText, Qt::transparent);
        }
        QTreeView::drawRow(painter, clear, index);
        if (auto* row = dynamic_cast<COnePosition*>(itemFromIndex(index)))
            for (int column = 0; column < columnCount(); ++column)
                row->paintCell(painter, option, column);
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CPositionTree::drawRow>"), 0);
    }
}

void CPositionTree::showEvent(QShowEvent* event)
{
    if (!event->spontaneous())
        viewport()->setCursor(Qt::ArrowCursor);
    QTreeWidget::showEvent(event);
}

void CPositionTree::mouseMoveEvent(QMouseEvent* event)
{
    QTreeWidget::mouseMoveEvent(event);
    dealing::Guarded("CPositionTree::mouseMoveEvent", [&] {
        if (m_session && m_session->HaveReturnComission())
            return;
        QTreeWidgetItem* item = itemAt(event->pos());
        const int column = header()->logicalIndexAt(event->pos().x());
        if (commissionIsLink(item, column)) {
            if (GetTextRect(item, column).contains(event->globalPos())) {
                viewport()->setCursor(Qt::PointingHandCursor);
                return;
            }
        }
        QToolTip::hideText();
        viewport()->setCursor(Qt::ArrowCursor);
    });
}

void CPositionTree::mousePressEvent(QMouseEvent* event)
{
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
            handled = true;
            return;
        }
        clearFirst = false;
    });
    if (handled)
        return;
    if (clearFirst)
        clearSelection();
    QTreeWidget::mousePressEvent(event);
}
