/*
 * Builds menu entries that are addressed by an integer kept in the action's data. New entries are
 * positioned by place(), and their ids are either given by the caller or drawn from a set that all
 * menus of the module share. Ids are never taken out of that set, so destroying a menu does not
 * free its ids.
 */
#include "modkit/gui/vmenu.h"

#include "modkit/ui/desktophelpers.h"

#include <QAction>
#include <QIcon>
#include <QKeySequence>

#include <cstdlib>
#include <set>

namespace {
// One per module: this library is linked into every module on its own.
std::set<int>& idSet()
{
    static std::set<int> ids;
    return ids;
}
} // namespace

CVMenu::CVMenu(QWidget* parent) : QMenu(parent)
{
}

CVMenu::~CVMenu() = default;

int CVMenu::getNewId() const
{
    std::set<int>& ids = idSet();
    int id = std::rand();
    // Draws again until the number is unused; the set knows generated ids only, not those passed
    // to insertAny.
    while (ids.count(id))
        id = std::rand();
    ids.insert(id);
    return id;
}

int CVMenu::generatedIdCount()
{
    return int(idSet().size());
}

void CVMenu::place(QAction* action, int index)
{
    const QList<QAction*> current = actions();
    if (index >= 0 && index < current.size())
        insertAction(current.at(index), action);
    else
        addAction(action);
}

int CVMenu::insertAny(const QIcon* icon, const QString* text, const QObject* receiver, const char* member,
                      const QKeySequence* shortcut, const QMenu* subMenu, int id, int index)
{
    // A sub-menu is entered through its own action, which stays the sub-menu's; a plain entry's
    // action is owned by this menu.
    QAction* action = subMenu ? subMenu->menuAction() : new QAction(this);
    action->setData(id == -1 ? getNewId() : id);
    if (icon)
        action->setIcon(*icon);
    if (text)
        action->setText(*text);
    if (shortcut)
        action->setShortcut(*shortcut);
    // The connection is made by string, so member has to come from the SLOT() or SIGNAL() macro.
    if (receiver && member)
        connect(action, SIGNAL(triggered()), receiver, member);
    place(action, index);
    return findIdForAction(action);
}

int CVMenu::insertItem(QAction* action, int, int index)
{
    if (!action)
        return -1;
    place(action, index);
    const int id = getNewId();
    action->setData(id);
    return id;
}

int CVMenu::insertSeparator(int index)
{
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    place(separator, index);
    return -1;
}

int CVMenu::findIdForAction(QAction* action) const
{
    // Tested before toInt(), which would turn missing data into 0, a value that can be a real id.
    if (!action || action->data().isNull())
        return -1;
    return action->data().toInt();
}

QAction* CVMenu::findActionForId(int id) const
{
    return FindAction(actions(), id);
}
