// The edit menu shared by the line and text edits: seven entries whose ids
// the edit's clickMenuItem performs, enabled from the edit's state.
#pragma once

#include <QString>

class QMenu;
class QWidget;

namespace editmenu {
enum Id { Undo = 0, Redo = 1, Cut = 2, Copy = 3, Paste = 4, Clear = 5, SelectAll = 6, Count = 7 };

// What the menu needs to know of an edit at the moment it is built.
struct EditState
{
    bool readOnly = false;
    bool canUndo = false;
    bool canRedo = false;
    bool hasSelection = false;
    QString text;
    QString selected;
};

// The translation key and English text of an entry (registered by every
// module that links the edits).
const char* Key(int id);
const char* English(int id);

// A new menu with parent as its parent; each triggered entry calls
// receiver's clickMenuItem(int) with the entry's id.
QMenu* Build(QWidget* parent, const EditState& state);

// Runs the entry id on an edit; the line and text edits share the names.
template <typename Edit> void Run(Edit& edit, int id)
{
    switch (id) {
    case Undo:
        edit.undo();
        break;
    case Redo:
        edit.redo();
        break;
    case Cut:
        edit.cut();
        break;
    case Copy:
        edit.copy();
        break;
    case Paste:
        edit.paste();
        break;
    case Clear:
        edit.clear();
        break;
    case SelectAll:
        edit.selectAll();
        break;
    default:
        break;
    }
}
} // namespace editmenu
