// The data-source box: the quote providers of the system, the chosen one
// handed to the interval grid.
#pragma once

#include <QGroupBox>

class QComboBox;
class listSourceData;

class sourceComboBox : public QGroupBox
{
    Q_OBJECT

public:
    // The grid receives a chosen provider through its invokable
    // `setSourceStr(void*, bool)`.
    sourceComboBox(QWidget* mainWindow, QWidget* grid, QWidget* parent = nullptr, const char* name = nullptr);
    ~sourceComboBox() override;

    void createListSource();
    void createList(int index);
    void* getStrSource() const;
    void* getSourceForOffset(int i) const;
    void setTarget(QWidget* grid) { m_grid = grid; }

    QComboBox* combo() const { return m_combo; }
    listSourceData* list() const { return m_list; }

public slots:
    void changeActiveSource(int i);

private:
    QComboBox* m_combo;
    listSourceData* m_list;
    QWidget* m_mainWindow;
    QWidget* m_grid;
};
