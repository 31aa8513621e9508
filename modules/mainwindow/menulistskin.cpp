/*
 * Lists "Default" and Qt's style keys as one exclusive group and installs the picked style on the
 * whole application.
 */
#include "modules/mainwindow/menulistskin.h"

#include "modules/mainwindow/vormistyle.h"

#include "modkit/module/module.h"

#include <QActionGroup>
#include <QApplication>
#include <QStyleFactory>

CMenuListSkin::CMenuListSkin(QWidget* parent, const char* name) : QMenu(parent)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    InitListMenu();
    connect(this, &QMenu::triggered, this, &CMenuListSkin::selectItem);
}

void CMenuListSkin::InitListMenu()
{
    // "Default" must stay first: the loop takes index 0 as the checked entry and as m_default,
    // which selectItem compares by pointer.
    m_names = QStringList{"Default"} + QStyleFactory::keys();
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    for (int i = 0; i < m_names.size(); ++i) {
        QAction* action = addAction(m_names.at(i));
        action->setCheckable(true);
        group->addAction(action);
        if (i == 0) {
            action->setChecked(true);
            m_default = action;
        }
    }
}

void CMenuListSkin::selectItem(QAction* action)
{
    try {
        if (!action)
            return;
        // QApplication takes ownership of the style it is given. When the factory cannot create
        // the named style it returns null and the present style stays.
        if (action == m_default)
            QApplication::setStyle(new CVormiStyle());
        else if (QStyle* style = QStyleFactory::create(action->text()))
            QApplication::setStyle(style);
    } catch (...) {
        if (GetModule())
            GetModule()->ReportUnknownThrow("CMenuListSkin");
    }
}
