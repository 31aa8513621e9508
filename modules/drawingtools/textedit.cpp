/*
 * Gathers the editor's undo, redo, selection and text state into an EditState from which editmenu
 * builds the context menu, and passes a chosen item's id back to editmenu to run on this widget.
 */
#include "modules/drawingtools/textedit.h"

#include "modkit/gui/editmenu.h"

#include <QMenu>
#include <QTextCursor>
#include <QTextDocument>

CTextEdit::CTextEdit(QWidget* parent, const char* name) : QTextEdit(parent)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
}

CTextEdit::CTextEdit(const QString& text, const QString&, QWidget* parent, const char* name) : QTextEdit(text, parent)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
}

CTextEdit::~CTextEdit() = default;

QMenu* CTextEdit::createPopupMenu(const QPoint&)
{
    editmenu::EditState state;
    state.readOnly = isReadOnly();
    state.canUndo = document()->isUndoAvailable();
    state.canRedo = document()->isRedoAvailable();
    state.hasSelection = textCursor().hasSelection();
    state.text = toPlainText();
    // Qt separates paragraphs with U+2029 here, whereas toPlainText() uses newlines.
    state.selected = textCursor().selectedText();
    return editmenu::Build(this, state);
}

void CTextEdit::clickMenuItem(int id)
{
    editmenu::Run(*this, id);
}
