// The tree of the position form: one row per open position, each row
// painting its own cells; for accounts without commission payback the
// commission text is a link to the dealing rules.
#pragma once

#include <QRect>
#include <QTreeWidget>

#include <array>

class CIdsObject;
class COnePosition;

class CPositionTree : public QTreeWidget
{
    Q_OBJECT
public:
    enum { CommissionColumn = 7 };

    CPositionTree(const CIdsObject* session, QWidget* parent = nullptr);
    ~CPositionTree() override;

    // The cell in viewport coordinates, in screen coordinates, and where its
    // text lies on the screen (aligned as the column's header asks).
    QRect itemRect(const QTreeWidgetItem* item, int column) const;
    QRect itemGlobalRect(const QTreeWidgetItem* item, int column) const;
    QRect GetTextRect(const QTreeWidgetItem* item, int column) const;

    // The first row (in the tree's order) of the instrument, or null.
    COnePosition* rowOf(int instrumentId) const;
    // Inserts the row at that place and keeps the instrument index.
    void insertRow(int index, COnePosition* row);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    bool commissionIsLink(const QTreeWidgetItem* item, int column) const;
    void indexRows() const;

    const CIdsObject* m_session;
    // Rows by instrument id (8 bits), rebuilt after any change of the rows
    // but the inserts that keep it.
    mutable std::array<COnePosition*, 256> m_rows{};
    mutable bool m_indexed = false;
};
