/*
 * Builds an edit menu for a text browser and carries out what is picked in it. The item id ties
 * everything together: it indexes the built-in texts, the shortcuts, the current texts and the
 * menu's actions, and it is what a triggered action hands to clickMenuItem. Texts set later reach
 * only menus built after that, since createPopupMenu reads them while it builds.
 */
#include "modules/dealing/widgets/fxtextbrowser.h"

#include "modkit/gui/vmenu.h"
#include "modules/dealing/protocol/idslog.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeySequence>
#include <QTextCursor>
#include <QTextDocument>

namespace {
// In the order of MenuItem. An id added there without a text here would leave a null entry, and so
// an item without words.
const char* const kInitialTexts[CFxTextBrowser::MenuItemCount] = {"Undo",  "Redo",  "Cut",       "Copy",
                                                                  "Paste", "Clear", "Select all"};
// Same order again; the empty sequence belongs to Clear, which has no shortcut.
const QKeySequence kShortcuts[CFxTextBrowser::MenuItemCount] = {
    QKeySequence(Qt::CTRL + Qt::Key_Z), QKeySequence(Qt::CTRL + Qt::Key_Y), QKeySequence(Qt::CTRL + Qt::Key_X),
    QKeySequence(Qt::CTRL + Qt::Key_C), QKeySequence(Qt::CTRL + Qt::Key_V), QKeySequence(),
    QKeySequence(Qt::CTRL + Qt::Key_A)};
} // namespace

CFxTextBrowser::CFxTextBrowser(QWidget* parent, const char* name) : QTextBrowser(parent)
{
    for (int id = 0; id < MenuItemCount; ++id)
        m_texts[id] = QString::fromLatin1(kInitialTexts[id]);
    setObjectName(QString::fromLatin1(name));
}

void CFxTextBrowser::setPopupMenuText(const QString& undo, const QString& redo, const QString& cut, const QString& copy,
                                      const QString& paste, const QString& clear, const QString& selectAll)
{
    const QString* texts[MenuItemCount] = {&undo, &redo, &cut, &copy, &paste, &clear, &selectAll};
    // Only null falls back: QString() for undo gives "Undo" again, while an empty but non-null
    // text is kept as it is.
    for (int id = 0; id < MenuItemCount; ++id)
        m_texts[id] = texts[id]->isNull() ? QString::fromLatin1(kInitialTexts[id]) : *texts[id];
}

CVMenu* CFxTextBrowser::createPopupMenu(const QPoint&)
{
    auto* menu = new CVMenu(this);
    const bool editable = !isReadOnly();
    QAction* items[MenuItemCount] = {};
    for (int id = 0; id < MenuItemCount; ++id) {
        // The separators part Undo and Redo, Cut to Clear, and Select all; a read-only view shows
        // just Copy and Select all, so it gets none.
        if (editable && (id == Cut || id == SelectAll))
            menu->insertSeparator(-1);
        const QKeySequence* shortcut = kShortcuts[id].isEmpty() ? nullptr : &kShortcuts[id];
        menu->insertAny(nullptr, &m_texts[id], nullptr, nullptr, shortcut, nullptr, id, -1);
        items[id] = menu->findActionForId(id);
        // The kit's menu calls a slot without arguments; the id goes along here.
        connect(items[id], &QAction::triggered, this, [this, id]() { clickMenuItem(id); });
    }

    // The enabled states are a snapshot of document, selection and clipboard at this moment, so a
    // menu kept for later would show old ones.
    const QTextCursor cursor = textCursor();
    const QString plain = document()->toPlainText();
    // Left empty for a read-only view, which also keeps Paste disabled below.
    const QString pasted = editable ? QApplication::clipboard()->text() : QString();
    items[Undo]->setEnabled(document()->isUndoAvailable());
    items[Redo]->setEnabled(document()->isRedoAvailable());
    items[Cut]->setEnabled(editable && cursor.hasSelection());
    items[Copy]->setEnabled(cursor.hasSelection());
    items[Paste]->setEnabled(!pasted.isEmpty());
    items[Clear]->setEnabled(editable && !plain.isEmpty());
    items[SelectAll]->setEnabled(!plain.isEmpty() && plain != cursor.selectedText());

    if (!editable) {
        for (int id : {Undo, Redo, Cut, Paste, Clear})
            items[id]->setVisible(false);
    }
    return menu;
}

void CFxTextBrowser::clickMenuItem(int id)
{
    try {
        switch (id) {
        case Undo:
            undo();
            break;
        case Redo:
            redo();
            break;
        case Cut:
            cut();
            break;
        case Copy:
            copy();
            break;
        case Paste:
            paste();
            break;
        case Clear:
            // QTextEdit's clear also drops the undo history, so Undo cannot bring the text back.
            clear();
            break;
        case SelectAll:
            selectAll();
            break;
        default:
            break;
        }
    } catch (...) {
        // Runs from a menu action's signal, so a throw is logged and ends here rather than passing
        // into Qt's event loop.
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CFxTextBrowser::clickMenuItem>"), 0);
    }
}
