// The list of the executed-limit and margin-call summaries: a plain tree
// whose selection a press on its empty part lets go, so that nothing stays
// marked once the trader clicks beside the rows.
#pragma once

#include <QRect>
#include <QTreeWidget>

class CDeadPositionTree : public QTreeWidget
{
public:
    explicit CDeadPositionTree(QWidget* parent);

    // The cell of the row in that column, in viewport coordinates.
    QRect itemRect(const QTreeWidgetItem* row, int column) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
