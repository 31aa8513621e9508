// The lower half of the instrument picker: every instrument of one quote
// provider against its periods, on three pages of minutes, hours and days.
#pragma once

#include "modules/mainwindow/legacy/pickers/intervalvalues.h"

#include <QTabWidget>

// Forward declarations are enough because the class only holds or passes pointers to these three
// types; code that calls into them needs their own headers.
class intervalOwner;
class selectTypeBox;
class tableInterval;

class fxInterval : public QTabWidget
{
    Q_OBJECT

public:
    fxInterval(QWidget* mainWindow, intervalOwner* owner, QWidget* parent = nullptr, const char* name = nullptr);
    ~fxInterval() override;

    void setFiltrStr(const QString& filter, bool rebuild);
    void setTypeDialog(selectTypeBox* box);
    void reBuildList();
    void refreshListSymbol();
    void createListInterval(void* source, const QString& filter);
    bool addInTable(tableInterval* grid, const namePeriod& period, const QString& instrument, const QString& label,
                    const char* quoteType);
    void insertIntervalInTable(tableInterval* grid, const oneInterval& interval, const nameSymbol& row,
                               const char* quoteType);
    void insertPage(tableInterval* grid);
    void AddPage(const QString& title, tableInterval* grid);
    int getPositionInLisTable(const tableInterval* grid) const;
    void eraseTable();
    static bool isStrInFiltr(const QString& text, const QString& filter);
    int getMinHeight() const;

    void* sourceHandle() const { return m_source; }
    // Returns a reference to the member, so a caller that needs the old filter after a change has
    // to copy it first.
    const QString& filter() const { return m_filter; }
    // Position 0 minutes, 1 hours, 2 days and longer.
    tableInterval* grid(int position) const;

    QSize sizeHint() const override;

public slots:
    void setSourceStr(void* source, bool rebuild);
    void setFiltrSignal(const QString& filter);
    void doubleClickForItem();
    void currentChangedTable(int index);
    void setSourceInterface(void* handle);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int tabHeight() const;
    void fill(void* source, const QString& filter);

    QWidget* m_mainWindow;
    // Indexed by the same position as grid(). Unlike m_shown and m_source, the pointers have no
    // initializer here, so the constructor has to set all three before anything reads them.
    tableInterval* m_grids[3];
    // Runs parallel to m_grids and m_titles. A tab index equals this position only while all three
    // pages are in the widget in order, because QTabWidget renumbers the tabs behind a removed
    // one.
    bool m_shown[3] = {false, false, false};
    QString m_titles[3];
    void* m_source = nullptr;
    QString m_filter;
};
