// The instrument picker: data source, filter, the interval grid, quote type,
// view type and "Add", in one narrow column; the chosen cells go to the chart
// of the frame that has the focus.
#pragma once

#include "modules/mainwindow/legacy/pickers/tableinterval.h"

#include <QFrame>
#include <QScrollArea>

class QPushButton;
class QVBoxLayout;
class fastFindBox;
class fxInterval;
class selectTypeBox;
class sourceComboBox;
class typeShowComboBox;

class CScrollInstrument : public QScrollArea
{
public:
    explicit CScrollInstrument(QWidget* parent = nullptr, const char* name = nullptr,
                               Qt::WindowFlags flags = Qt::WindowFlags());
};

class instrumentWidget : public QFrame, public intervalOwner
{
    Q_OBJECT

public:
    instrumentWidget(QWidget* mainWindow, QWidget* parent = nullptr, const char* name = nullptr,
                     Qt::WindowFlags flags = Qt::WindowFlags());

    void createDataForSplithFrame(INDICATOR_DESCRIPTION_LIST& list) override;
    typeShowComboBox* viewTypeBox() const override { return m_viewType; }
    // The record's first 32-bit word is the view type the active chart shows.
    void UpdateCandleType(const void* candle);
    void changeListData(void* provider);
    void refreshListSymbol();
    int getHeightWOInterval() const;

    CScrollInstrument* scrollArea() const { return m_scroll; }
    QWidget* column() const { return m_column; }
    sourceComboBox* sourceBox() const { return m_source; }
    fastFindBox* filterBox() const { return m_filter; }
    fxInterval* intervals() const { return m_grid; }
    selectTypeBox* quoteTypeBox() const { return m_quoteType; }
    QPushButton* addButton() const { return m_add; }
    int boxesHeight() const { return m_boxesHeight; }

public slots:
    void clickedAdd();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_mainWindow;
    CScrollInstrument* m_scroll = nullptr;
    QWidget* m_column = nullptr;
    QVBoxLayout* m_layout = nullptr;
    sourceComboBox* m_source = nullptr;
    fastFindBox* m_filter = nullptr;
    fxInterval* m_grid = nullptr;
    selectTypeBox* m_quoteType = nullptr;
    typeShowComboBox* m_viewType = nullptr;
    QPushButton* m_add = nullptr;
    int m_boxesHeight = 0;
};
