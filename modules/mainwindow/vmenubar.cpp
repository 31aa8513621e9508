/*
 * Fills a menu bar with actions, submenus and separators and finds them again by an integer id
 * kept in the action's data. Adding goes through place for the position and, when the id is given
 * as -1, through getNewId for an unused one; lookups go through findIn, which also walks the
 * menus.
 */
#include "modules/mainwindow/vmenubar.h"

#include <QIcon>
#include <QKeySequence>
#include <QMenu>

#include <cstdlib>
#include <ctime>

namespace {
int idOf(const QAction* action)
{
    if (!action || !action->data().isValid())
        return -1;
    return action->data().toInt();
}

QAction* findIn(const QList<QAction*>& actions, int id)
{
    // This level is searched completely before the menus below it, so an action here wins over one
    // with the same id further down.
    for (QAction* action : actions)
        if (idOf(action) == id)
            return action;
    for (QAction* action : actions)
        if (action && action->menu())
            if (QAction* found = findIn(action->menu()->actions(), id))
                return found;
    return nullptr;
}
} // namespace

CVMenuBar::CVMenuBar(QWidget* parent) : QMenuBar(parent)
{
    // Seeds the generator getNewId draws from. The seed belongs to the whole process, so creating
    // a bar restarts std::rand for its other users too.
    std::srand(unsigned(std::time(nullptr)));
}

int CVMenuBar::findIdForAction(const QAction* action) const
{
    return idOf(action);
}

QAction* CVMenuBar::findActionForId(int id) const
{
    return findIn(actions(), id);
}

int CVMenuBar::getNewId() const
{
    int id;
    do
        id = std::rand();
    while (findActionForId(id));
    return id;
}

void CVMenuBar::place(QAction* action, int position)
{
    // With three actions, position 1 inserts before the second one, while 3 or -1 appends.
    const QList<QAction*> present = actions();
    if (position < 0 || position >= present.size())
        addAction(action);
    else
        insertAction(present.at(position), action);
}

int CVMenuBar::insertAny(const QIcon* icon, const QString* text, const QObject* receiver, const char* slot,
                         const QKeySequence* shortcut, const QMenu* menu, int id, int position)
{
    QAction* action = menu ? menu->menuAction() : new QAction(this);
    action->setData(id == -1 ? getNewId() : id);
    if (icon)
        action->setIcon(*icon);
    if (text)
        action->setText(*text);
    if (shortcut)
        action->setShortcut(*shortcut);
    if (receiver && slot)
        connect(action, SIGNAL(triggered()), receiver, slot);
    place(action, position);
    return findIdForAction(action);
}

int CVMenuBar::insertItem(QAction* action, int id, int position)
{
    if (!action)
        return -1;
    place(action, position);
    action->setData(id == -1 ? getNewId() : id);
    return findIdForAction(action);
}

int CVMenuBar::insertSeparator(int position)
{
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    place(separator, position);
    return -1;
}
