// A menu whose entries carry integer ids in their action data, so that code
// building menus from message records or fixed command numbers addresses
// entries by id. Generated ids come from one set per module (each module
// links its own copy of this library), so no two generated ids of a module
// are equal.
#pragma once

#include <QMenu>

class QIcon;
class QKeySequence;

class CVMenu : public QMenu
{
public:
    explicit CVMenu(QWidget* parent = nullptr);
    ~CVMenu() override;

    // A non-negative id no other menu of this module was given.
    int getNewId() const;
    // One entry; every pointer may be null. Id -1 takes a new id; any other id
    // is stored as given. Index -1 or one outside the entries appends, else the
    // entry goes before the one at the index. Answers the stored id.
    int insertAny(const QIcon* icon, const QString* text, const QObject* receiver, const char* member,
                  const QKeySequence* shortcut, const QMenu* subMenu, int id, int index);
    // Places an existing action and gives it a new id (the middle argument is
    // not used).
    int insertItem(QAction* action, int unused, int index);
    // A separator carries no id: always -1.
    int insertSeparator(int index);
    // -1 for a null action or one without data.
    int findIdForAction(QAction* action) const;
    // This menu's entries first, then their sub-menus; an entry without data
    // counts as id 0.
    QAction* findActionForId(int id) const;

    // Ids generated so far in this module (for checking uniqueness).
    static int generatedIdCount();

private:
    void place(QAction* action, int index);
};
