/*
 * Gives a line edit its own context menu in place of Qt's. One number from 0 to 6 ties the parts
 * together: it indexes the default texts, the shortcuts, the texts held by the edit and the
 * enabled flags, and it travels through the menu action to clickMenuItem, which passes it to
 * editmenu::Run. A context menu event builds a fresh menu, runs it and deletes it, so changed
 * texts show at the next opening.
 */
#include "modules/mainwindow/shared/fxlineedit.h"

#include "modkit/gui/editmenu.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>

namespace {
const char* const kDefaults[7] = {"Undo", "Redo", "Cut", "Copy", "Paste", "Clear", "Select all"};
const char* const kShortcuts[7] = {"Ctrl+Z", "Ctrl+Y", "Ctrl+X", "Ctrl+C", "Ctrl+V", "", "Ctrl+A"};
} // namespace

CFxLineEdit::CFxLineEdit(QWidget* parent, const char* name) : QLineEdit(parent)
{
    setObjectName(QString::fromLatin1(name ? name : ""));
    setDefaultTexts();
}

CFxLineEdit::CFxLineEdit(const QString& contents, QWidget* parent, const char* name) : QLineEdit(contents, parent)
{
    setObjectName(QString::fromLatin1(name ? name : ""));
    setDefaultTexts();
}

CFxLineEdit::CFxLineEdit(const QString& contents, const QString& inputMask, QWidget* parent, const char* name)
    : QLineEdit(contents, parent)
{
    setObjectName(QString::fromLatin1(name ? name : ""));
    setInputMask(inputMask);
    setDefaultTexts();
}

CFxLineEdit::~CFxLineEdit() = default;

void CFxLineEdit::setDefaultTexts()
{
    for (int id = 0; id < 7; ++id)
        m_texts[id] = QString::fromLatin1(kDefaults[id]);
}

void CFxLineEdit::setPopupMenuText(const QString& undo, const QString& redo, const QString& cut, const QString& copy,
                                   const QString& paste, const QString& clear, const QString& selectAll)
{
    const QString* given[7] = {&undo, &redo, &cut, &copy, &paste, &clear, &selectAll};
    for (int id = 0; id < 7; ++id)
        m_texts[id] = given[id]->isNull() ? QString::fromLatin1(kDefaults[id]) : *given[id];
}

QString CFxLineEdit::popupMenuText(int id) const
{
    // An id outside 0 to 6 gives a null string.
    return id >= 0 && id < 7 ? m_texts[id] : QString();
}

// Reads the edit's state once and derives the entries from it. With "abc" wholly selected in a
// read-only edit, Copy is enabled and Select all is not, since the selection already equals the
// text.
QMenu* CFxLineEdit::createPopupMenu()
{
    auto* menu = new QMenu(this);
    const bool readOnly = isReadOnly();
    const bool selected = hasSelectedText();
    const QString all = text();
    const bool clipboard = !QApplication::clipboard()->text(QClipboard::Clipboard).isEmpty();
    const bool enabled[7] = {
        isUndoAvailable(),
        isRedoAvailable(),
        !readOnly && selected,
        selected,
        !readOnly && clipboard,
        !readOnly && !all.isEmpty(),
        !all.isEmpty() && selectedText() != all,
    };
    for (int id = 0; id < 7; ++id) {
        // A read-only edit gets no separators, as the entries they would divide are hidden.
        if ((id == editmenu::Cut || id == editmenu::SelectAll) && !readOnly)
            menu->addSeparator();
        QAction* action = menu->addAction(m_texts[id]);
        action->setData(id);
        if (kShortcuts[id][0])
            action->setShortcut(QKeySequence(QString::fromLatin1(kShortcuts[id])));
        action->setEnabled(enabled[id]);
        if (readOnly && id != editmenu::Copy && id != editmenu::SelectAll)
            action->setVisible(false);
        connect(action, &QAction::triggered, this, [this, id]() { clickMenuItem(id); });
    }
    return menu;
}

void CFxLineEdit::clickMenuItem(int id)
{
    editmenu::Run(*this, id);
}

void CFxLineEdit::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu is a child of the edit, so destroying the edit destroys it too; the QPointer then
    // turns null and the delete below does nothing.
    QPointer<QMenu> menu = createPopupMenu();
    menu->exec(event->globalPos());
    // The edit may have gone while the menu ran.
    delete menu.data();
}
