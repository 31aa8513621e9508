// The "Show as..." box: how the price lines added from the grid are drawn.
#pragma once

#include "modules/mainwindow/legacy/pickers/listtypeshowdata.h"

#include <QGroupBox>

class QComboBox;

class typeShowComboBox : public QGroupBox
{
public:
    typeShowComboBox(QWidget* mainWindow, QWidget* parent = nullptr, const char* name = nullptr);

    void createListSource();
    void createList(int index);
    // Leaves `out` alone when no entry is current.
    void getCurrentDescription(INDICATOR_DESCRIPTION& out) const;
    void UpdateCandleType(int viewType);

    QComboBox* combo() const { return m_combo; }
    const listTypeShowData& list() const { return m_list; }

private:
    QComboBox* m_combo;
    QWidget* m_mainWindow;
    listTypeShowData m_list;
};
