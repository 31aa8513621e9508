/*
 * Replaces the selection band by a frame in two steps: the table's palette makes highlight colours
 * equal to the normal ones, and the delegate then draws a black outline over the selected cell.
 */
#include "modules/mainwindow/shared/fxtablewidget.h"

#include <QPainter>

SelectedTableItemDelegate::SelectedTableItemDelegate(QObject* parent, int frameWidth)
    : QStyledItemDelegate(parent), m_frameWidth(frameWidth)
{
}

void SelectedTableItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    if (!(option.state & QStyle::State_Selected) || m_frameWidth <= 0)
        return;
    // The pen is centred on the outline, so moving it in by half its width
    // keeps the whole frame inside the cell.
    const int half = m_frameWidth / 2;
    // The view uses the same painter for other cells, so pen and brush are put back afterwards.
    painter->save();
    painter->setPen(QPen(QBrush(Qt::black), m_frameWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter->setBrush(Qt::NoBrush);
    // With a width of 2, a 60 by 20 cell gets a 58 by 18 outline one pixel in, and the pen reaches
    // exactly to the cell's edge.
    painter->drawRect(option.rect.adjusted(half, half, -half, -half));
    painter->restore();
}

CFxTableWidget::CFxTableWidget(int rows, int columns, QWidget* parent, bool standardSelection, int frameWidth)
    : QTableWidget(rows, columns, parent)
{
    Initialize(standardSelection, frameWidth);
}

CFxTableWidget::CFxTableWidget(QWidget* parent, bool standardSelection, int frameWidth) : QTableWidget(parent)
{
    Initialize(standardSelection, frameWidth);
}

void CFxTableWidget::Initialize(bool standardSelection, int frameWidth)
{
    if (standardSelection)
        return;
    QPalette pal = palette();
    pal.setBrush(QPalette::All, QPalette::Highlight, QBrush(pal.color(QPalette::Base)));
    pal.setBrush(QPalette::All, QPalette::HighlightedText, QBrush(pal.color(QPalette::Text)));
    setPalette(pal);
    // The view does not own its delegate; the table as parent deletes it.
    setItemDelegate(new SelectedTableItemDelegate(this, frameWidth));
}
