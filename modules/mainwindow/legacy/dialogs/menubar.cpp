/*
 * Applies the object name, the single docking area and the window flags while the bar is
 * constructed.
 */
#include "modules/mainwindow/legacy/dialogs/menubar.h"

#include <QMainWindow>

CMenuBar::CMenuBar(QMainWindow* mainWindow, Qt::ToolBarArea area, const char* name, Qt::WindowFlags flags)
    : QToolBar(mainWindow)
{
    setObjectName(QString::fromLatin1(name ? name : ""));
    setAllowedAreas(Qt::ToolBarAreas(area));
    setWindowFlags(flags);
}
