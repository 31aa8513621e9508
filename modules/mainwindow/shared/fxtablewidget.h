// A table that shows selected cells in their normal colours with a black
// frame inside the cell, in place of the coloured selection band.
#pragma once

#include <QStyledItemDelegate>
#include <QTableWidget>

class SelectedTableItemDelegate : public QStyledItemDelegate
{
public:
    SelectedTableItemDelegate(QObject* parent, int frameWidth);
    ~SelectedTableItemDelegate() override = default;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    int frameWidth() const { return m_frameWidth; }

private:
    const int m_frameWidth;
};

class CFxTableWidget : public QTableWidget
{
public:
    // standardSelection true keeps the usual highlight; false frames the
    // selected cells with a line of frameWidth pixels (none for 0).
    CFxTableWidget(int rows, int columns, QWidget* parent, bool standardSelection, int frameWidth);
    CFxTableWidget(QWidget* parent, bool standardSelection, int frameWidth);
    ~CFxTableWidget() override = default;

    void Initialize(bool standardSelection, int frameWidth);
};
