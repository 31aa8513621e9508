/*
 * Paints list rows by handing the delegate's calls to the item itself. The delegate looks the item
 * up by row and moves the painter's origin to the row's corner, so the item draws from 0,0 in its
 * own width and height. Rows of another item type get the standard painting and size.
 */
#include "modules/mainwindow/legacy/dialogs/itemdesktops.h"

#include <QListWidget>
#include <QPainter>
#include <QPen>
#include <QPixmap>

itemDesktops::itemDesktops(QString& name, stateItemDesktop state, QListWidget* list)
    : QListWidgetItem(list, QListWidgetItem::Type), m_name(name), m_state(state)
{
}

QString itemDesktops::starPicture(stateItemDesktop state)
{
    // The plain and the other state share the grey star.
    return state == DESKTOP_MARKED ? QStringLiteral(":/star.png") : QStringLiteral(":/stargray.png");
}

void itemDesktops::paint(QPainter* painter)
{
    if (!painter)
        return;
    QListWidget* list = listWidget();
    const QRect area(0, 0, width(list), height(list));
    painter->fillRect(area, Qt::white);
    painter->setPen(QPen(QColor(Qt::gray), 1));
    painter->drawRect(area);
    // The selection frame appears only when painting on the list's own viewport, not on another
    // device such as a pixmap.
    if (list && painter->device() == list->viewport() && isSelected()) {
        painter->setPen(QPen(QBrush(QColor(255, 200, 60)), 4, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter->drawRect(area);
    }
    painter->setPen(QColor(Qt::black));
    painter->drawText(QRect(5, 0, area.width(), area.height()), Qt::AlignLeft | Qt::AlignVCenter, m_name);
    const QPixmap star(starPicture(m_state));
    painter->drawPixmap(area.width() - star.width() - 4, (area.height() - star.height()) / 2, star);
}

CDesktopItemDelegate::CDesktopItemDelegate(QListWidget* list) : QStyledItemDelegate(list), m_list(list) {}

void CDesktopItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    auto* item = m_list ? dynamic_cast<itemDesktops*>(m_list->item(index.row())) : nullptr;
    if (!item) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // Restoring afterwards keeps the moved origin and the pens out of the next row.
    painter->save();
    painter->translate(option.rect.topLeft());
    item->paint(painter);
    painter->restore();
}

QSize CDesktopItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    auto* item = m_list ? dynamic_cast<itemDesktops*>(m_list->item(index.row())) : nullptr;
    return item ? QSize(item->width(m_list), item->height(m_list)) : QStyledItemDelegate::sizeHint(option, index);
}
