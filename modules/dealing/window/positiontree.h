// The tree of the position form: one row per open position, each row
// painting its own cells; for accounts without commission payback the
// commission text is a link to the dealing rules.
#pragma once

#include <QRect>
#include <QTreeWidget>

class CIdsObject;

class CPositionTree : public QTreeWidget
{
    Q_OBJECT
public:
    enum { CommissionColumn = 7 };

    CPositionTree(const CIdsObject* session, QWidget* parent = nullptr);

    // The cell in viewport coordinates, in screen coordinates, and where its
    // text lies on the screen (aligned as the column's header asks).
    QRect itemRect(const QTreeWidgetItem* item, int column) const;
    QRect itemGlobalRect(const QTreeWidgetItem* item, int column) const;
    QRect GetTextRect(const QTreeWidgetItem* item, int column) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    bool commissionIsLink(const QTreeWidgetItem* item, int column) const;

    const CIdsObject* m_session;
};
