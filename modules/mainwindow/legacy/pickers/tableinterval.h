// One page of the interval grid picker: instruments of one quote provider in
// rows, periods in columns. Selected cells are opened into the focused chart
// or dragged onto a frame as indicator descriptions.
#pragma once

#include "modules/mainwindow/legacy/pickers/intervalvalues.h"
#include "modules/mainwindow/shared/fxtablewidget.h"

#include <QTableWidgetItem>
#include <QWidget>

#include <vector>

struct INDICATOR_DESCRIPTION;
struct INDICATOR_DESCRIPTION_LIST;
class selectTypeBox;
class selectWidgetItem;
class typeShowComboBox;

// Who receives the opened cells: the instrument picker.
class intervalOwner
{
public:
    virtual ~intervalOwner();
    virtual void createDataForSplithFrame(INDICATOR_DESCRIPTION_LIST& list) = 0;
    // The view-type box whose current entry gives the view type; may be null.
    virtual typeShowComboBox* viewTypeBox() const = 0;
};

class itemTable : public QTableWidgetItem
{
public:
    explicit itemTable(Qt::ItemFlags flags);

    QList<QTableWidgetSelectionRange> selectedSTDRanges() const;
    void getSelectPosition(int& top, int& left, int& bottom, int& right) const;
    void prepareDoubleClick() const;
    void prepareDragData() const;
    void createDataForItem(int top, int left, int bottom, int right) const;
    void startDrag(int top, int left, int bottom, int right) const;
    void paint(QPainter* painter, const QPalette& palette) const;
    void setText(const QString& text);
    selectWidgetItem* createEditor() const;
    void setContentFromEditor(QWidget* editor);

private:
    // The selected cells within the bounds, one description each; empty when
    // nothing can be described.
    std::vector<INDICATOR_DESCRIPTION> describe(int top, int left, int bottom, int right) const;

    mutable selectWidgetItem* m_editor = nullptr;
};

class selectWidgetItem : public QWidget
{
public:
    selectWidgetItem(const itemTable* cell, QWidget* parent, const char* name = nullptr,
                     Qt::WindowFlags flags = Qt::WindowFlags());

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    const itemTable* m_cell;
};

class tableInterval : public CFxTableWidget
{
    Q_OBJECT

public:
    explicit tableInterval(QWidget* parent = nullptr, const char* name = nullptr);
    ~tableInterval() override;

    nameSymbol* addSymbol(const QString& instrument, const QString& label);
    void addInterval(const oneInterval& interval);
    void addInterval(const QString& name);
    void eraseTable();
    virtual bool isMyInterval(const oneInterval& interval) const;
    void setWidthTimeColunn();
    // While set, added columns leave the widths alone: a rebuild spreads
    // them once at its end instead of after every column.
    void setDeferWidths(bool defer) { m_deferWidths = defer; }

    QString getActiveTypeText() const;
    int getActiveIndexText() const;
    void setTypeText(const QString& first, const QString& second, const QString& third);
    QList<QTableWidgetSelectionRange> selectedSTDRanges() const;
    void getSelectPosition(int& top, int& left, int& bottom, int& right) const;
    void setFocus();

    intervalOwner* owner() const { return m_owner; }
    void setOwner(intervalOwner* owner) { m_owner = owner; }
    void* sourceHandle() const { return m_source; }
    void setSourceHandle(void* handle) { m_source = handle; }
    selectTypeBox* typeBox() const { return m_typeBox; }
    void setTypeBox(selectTypeBox* box) { m_typeBox = box; }
    const listNameSymbol& rows() const { return m_rows; }
    const listNameInterval& columns() const { return m_columns; }

    QSize sizeHint() const override;
    // The picker asks for it after resizing its grids.
    using CFxTableWidget::updateGeometries;

public slots:
    void takeCurrentChanged(int row, int column, int previousRow = -1, int previousColumn = -1);
    void pressedInTable(int row, int column);
    void myDoubleClicked(int row, int column);
    void doubleClickForItem();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    intervalOwner* m_owner = nullptr;
    listNameSymbol m_rows;
    listNameInterval m_columns;
    void* m_source = nullptr;
    bool m_shift = false;
    bool m_ctrl = false;
    selectTypeBox* m_typeBox = nullptr;
    bool m_deferWidths = false;
};

class tableMinuteInterval : public tableInterval
{
public:
    using tableInterval::tableInterval;
    bool isMyInterval(const oneInterval& interval) const override;
};

class tableHourInterval : public tableInterval
{
public:
    using tableInterval::tableInterval;
    bool isMyInterval(const oneInterval& interval) const override;
};

class tableDaysYarsInterval : public tableInterval
{
public:
    using tableInterval::tableInterval;
    bool isMyInterval(const oneInterval& interval) const override;
};
