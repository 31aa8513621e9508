/*
 * Adds to QLineEdit an edit menu that editmenu::Build makes from the field's current state, and
 * runs a chosen menu id on the field through editmenu::Run. The constructors differ only in
 * whether they preset the text and an input mask.
 */
#include "modules/drawingtools/lineedit.h"

#include "modkit/gui/editmenu.h"

#include <QMenu>

namespace {
void applyName(QObject* object, const char* name)
{
    // A null name leaves the object name unset.
    if (name)
        object->setObjectName(QString::fromLatin1(name));
}
} // namespace

CLineEdit::CLineEdit(QWidget* parent, const char* name) : QLineEdit(parent)
{
    applyName(this, name);
}

CLineEdit::CLineEdit(const QString& contents, QWidget* parent, const char* name) : QLineEdit(contents, parent)
{
    applyName(this, name);
}

CLineEdit::CLineEdit(const QString& contents, const QString& inputMask, QWidget* parent, const char* name)
    : QLineEdit(contents, parent)
{
    applyName(this, name);
    setInputMask(inputMask);
}

CLineEdit::~CLineEdit() = default;

QMenu* CLineEdit::createPopupMenu()
{
    // The state is copied now, so a menu kept for later would not follow changes in the field.
    editmenu::EditState state;
    state.readOnly = isReadOnly();
    state.canUndo = isUndoAvailable();
    state.canRedo = isRedoAvailable();
    state.hasSelection = hasSelectedText();
    state.text = text();
    state.selected = selectedText();
    return editmenu::Build(this, state);
}

void CLineEdit::clickMenuItem(int id)
{
    editmenu::Run(*this, id);
}
