// A tool bar of the main window that docks in one tool-bar area only.
#pragma once

#include <QToolBar>

class QMainWindow;

class CMenuBar : public QToolBar
{
public:
    CMenuBar(QMainWindow* mainWindow, Qt::ToolBarArea area, const char* name, Qt::WindowFlags flags);
};
