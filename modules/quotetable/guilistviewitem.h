// One row of the quote grid: per column the direction of the last price,
// whether the column shows an arrow and whether its cells are coloured while
// a change is fresh; the grid paints every cell through paintCell.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QTreeWidgetItem>

#include <vector>

class QPainter;
class QStyleOptionViewItem;
class CGUIListView;

class CGUIListViewItem : public QTreeWidgetItem
{
public:
    CGUIListViewItem(const QStringList& headers, QTreeWidget* grid, QTreeWidgetItem* preceding, int rowNumber,
                     const QColor& oddColour, const QColor& evenColour);
    ~CGUIListViewItem() override;

    void setColorsDefault(const QColor& background, const QColor& font);
    void setColorsUp(const QColor& rise, const QColor& riseFont);
    void setColorsDown(const QColor& fall, const QColor& fallFont);
    void setArrowColumn(int column, bool on);
    void setIllumColumn(int column, bool on);
    void setDirectionColumn(int column, int direction);
    void setPixmap(int column, const QPixmap& pixmap);
    void clearIlluminationItem();
    void stopShowIllumination();
    void updateItem();
    void repaint();
    void createShowItem();
    void clearShowItem();
    void setHeight(int height);
    QTreeWidgetItem* nextSibling() const;
    void paintCell(QPainter* painter, const QStyleOptionViewItem& option, int column);

    int direction(int column) const { return valid(column) ? m_direction[size_t(column)] : 0; }
    bool arrow(int column) const { return valid(column) && m_arrow[size_t(column)]; }
    bool illumination(int column) const { return valid(column) && m_illum[size_t(column)]; }
    bool marked() const { return m_marked; }
    int rowNumber() const { return m_rowNumber; }

    // The row's instrument and provider as kept keys, so that a price is
    // matched to its rows without converting each row's text.
    void setKeys(int postColumn, int instrumentColumn);
    const QString& postKey() const { return m_postKey; }
    const QString& instrumentKey() const { return m_instrumentKey; }
    // Sets a cell's text and keeps the keys in step.
    void setCellText(int column, const QString& text);
    // Shows a price in a cell, written into the cell's own text in place so
    // that a quote costs no allocation once the row exists; false when the
    // cell showed that text already.
    bool setPriceText(int column, float value, int digits);

    // Price cells and arrows come from the row's own state; everything else
    // from the item.
    QVariant data(int column, int role) const override;
    void setData(int column, int role, const QVariant& value) override;

private:
    bool valid(int column) const { return column >= 0 && size_t(column) < m_direction.size(); }

    QStringList m_headers;
    std::vector<int> m_direction;
    std::vector<unsigned char> m_arrow;
    std::vector<unsigned char> m_illum;
    std::vector<QString> m_price; // a price cell's text while m_priced says so
    std::vector<unsigned char> m_priced;
    bool m_marked = false;
    int m_rowNumber;
    QColor m_background, m_font, m_rise, m_riseFont, m_fall, m_fallFont;
    QColor m_odd, m_even;
    int m_postColumn = 0;
    int m_instrumentColumn = 1;
    QString m_postKey;
    QString m_instrumentKey;
};
