// A menu bar whose actions carry integer ids in their data; an action
// without data has no id (-1).
#pragma once

#include <QMenuBar>

class QIcon;
class QKeySequence;

class CVMenuBar : public QMenuBar
{
public:
    explicit CVMenuBar(QWidget* parent = nullptr);
    ~CVMenuBar() override = default;

    int findIdForAction(const QAction* action) const;
    // Among the bar's actions first, then in the menus below them.
    QAction* findActionForId(int id) const;
    // A random id no action of the bar or its menus carries.
    int getNewId() const;

    // Null arguments are not set; id -1 draws a new id; position -1, any
    // negative one or one past the last action appends.
    int insertAny(const QIcon* icon, const QString* text, const QObject* receiver, const char* slot,
                  const QKeySequence* shortcut, const QMenu* menu, int id, int position);
    int insertItem(QAction* action, int id, int position);
    int insertSeparator(int position);

private:
    void place(QAction* action, int position);
};
