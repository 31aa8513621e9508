// The list of the executed-limit and margin-call summaries: a plain tree
// whose selection a press on its empty part lets go, so that nothing stays
// marked once the trader clicks beside the rows. Its rows paint their own
// texts, so that a selected row keeps the colours of profit and loss.
#pragma once

#include "modules/dealing/model/positions.h"

#include <QPointer>
#include <QRect>
#include <QTreeWidget>
#include <QTreeWidgetItem>

class CIdsObject;
class QPainter;
class QStyleOptionViewItem;

class CDeadPositionTree : public QTreeWidget
{
public:
    explicit CDeadPositionTree(QWidget* parent);

    // The cell of the row in that column, in viewport coordinates.
    QRect itemRect(const QTreeWidgetItem* row, int column) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    // The tree draws background, selection and focus; a summary row then
    // writes its texts over them.
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// A row of a summary: a closed position of the session, or its commission
// payback.
class COneTreePosition : public QTreeWidgetItem
{
public:
    COneTreePosition(CIdsObject* session, const CPositionNlf& position);

    const CPositionNlf& position() const { return m_position; }
    // Writes the column's text in the row's cell, in the row's colours.
    virtual void paintCell(QPainter* painter, const QStyleOptionViewItem& option, int column) = 0;

protected:
    // The row is shown in a summary's tree.
    CDeadPositionTree* shownTree() const;
    // The text colour of a plain cell: the selection's text on a selected row.
    QColor plainColour(const QStyleOptionViewItem& option) const;
    // The session's profit or loss colour; the plain one once the session
    // is gone.
    QColor resultColour(bool profit, const QStyleOptionViewItem& option) const;
    void writeCell(CDeadPositionTree* tree, QPainter* painter, const QStyleOptionViewItem& option, int column,
                   const QColor& colour) const;

    QPointer<CIdsObject> m_session;
    CPositionNlf m_position;
};

// A closed position: side, amount, pair, price, result. Its result is in the
// profit or loss colour. A position without an instrument has no row
// (QFormException).
class COneDeadPosition : public COneTreePosition
{
public:
    COneDeadPosition(CIdsObject* session, const CPositionNlf& position);
    void paintCell(QPainter* painter, const QStyleOptionViewItem& option, int column) override;
};

// The commission paid back on a closed position, all in the profit colour.
class CRetComission : public COneTreePosition
{
public:
    CRetComission(CIdsObject* session, const CPositionNlf& position);
    void paintCell(QPainter* painter, const QStyleOptionViewItem& option, int column) override;
};
