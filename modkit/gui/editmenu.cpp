/*
 * Builds the context menu of an edit from a snapshot of the edit's state and sends the chosen
 * entry back to that edit. One table supplies key, English text and shortcut for each entry, and
 * the entry's id is both its row in the table and the number carried by its action. The state is
 * read only while the menu is built, so a menu kept for later would show old states.
 */
#include "modkit/gui/editmenu.h"

#include "modkit/gui/vmenu.h"
#include "modkit/module/module.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeySequence>
#include <QMenu>
#include <QMetaObject>

namespace editmenu {
namespace {
struct Entry
{
    const char* key;
    const char* english;
    const char* shortcut;
};
// Indexed by Id, so the rows must stay in the order of the enum. An empty shortcut text means the
// entry gets none.
const Entry kEntries[Count] = {
    {"M0053", "Undo", "Ctrl+Z"},       {"M0054", "Redo", "Ctrl+Y"},  {"C0109", "Cut", "Ctrl+X"},
    {"C0107", "Copy", "Ctrl+C"},       {"C0108", "Paste", "Ctrl+V"}, {"M0264", "Clear", ""},
    {"M0177", "Select all", "Ctrl+A"},
};

QString text(int id)
{
    if (const CModule* module = GetModule())
        return module->tr(kEntries[id].key);
    // Without a current module there is no translator, so the English text is shown.
    return QString::fromLatin1(kEntries[id].english);
}

bool enabled(int id, const EditState& state)
{
    switch (id) {
    case Undo:
        return state.canUndo;
    case Redo:
        return state.canRedo;
    case Cut:
        return !state.readOnly && state.hasSelection;
    case Copy:
        return state.hasSelection;
    // Only text counts: a clipboard that holds just a picture leaves Paste disabled.
    case Paste: {
        const QClipboard* clipboard = QApplication::clipboard();
        return !state.readOnly && clipboard && !clipboard->text().isEmpty();
    }
    case Clear:
        return !state.readOnly && !state.text.isEmpty();
    // Offered only while it would change something; with the whole text selected already it is
    // disabled.
    case SelectAll:
        return !state.text.isEmpty() && state.selected != state.text;
    default:
        return false;
    }
}
} // namespace

const char* Key(int id)
{
    return id >= 0 && id < Count ? kEntries[id].key : "";
}

const char* English(int id)
{
    return id >= 0 && id < Count ? kEntries[id].english : "";
}

QMenu* Build(QWidget* parent, const EditState& state)
{
    auto* menu = new CVMenu(parent);
    for (int id = 0; id < Count; ++id) {
        QAction* action = menu->addAction(text(id));
        action->setData(id);
        if (*kEntries[id].shortcut)
            action->setShortcut(QKeySequence(QString::fromLatin1(kEntries[id].shortcut)));
        action->setEnabled(enabled(id, state));
        // A read-only edit offers only what does not change the text.
        if (state.readOnly && id != Copy && id != SelectAll)
            action->setVisible(false);
        // The lines fall after Redo and after Clear, giving three sections. A read-only menu shows
        // only Copy and Select all and needs none.
        if (!state.readOnly && (id == Redo || id == Clear))
            menu->addSeparator();
    }
    // The menu's entries carry their id; the edit's slot takes it as an int.
    QObject::connect(menu, &QMenu::triggered, parent, [parent](QAction* action) {
        // The method is looked up by name at run time, so the edit must expose clickMenuItem(int)
        // to Qt's meta-object system. The direct connection runs it before the triggered signal
        // returns.
        QMetaObject::invokeMethod(parent, "clickMenuItem", Qt::DirectConnection, Q_ARG(int, action->data().toInt()));
    });
    return menu;
}
} // namespace editmenu
