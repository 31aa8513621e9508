/*
 * Keeps four menu texts in one fixed order, copy, paste, cut, select all, and uses that index all
 * the way through: defaults, shortcuts, enabled flags and the command run on a click. A menu is
 * built from the texts, selection and clipboard of that moment, so a later change shows only in
 * the next menu.
 */
#include "modules/mainwindow/legacy/dialogs/fxmainlineedit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeySequence>
#include <QMenu>

namespace {
const char* const kDefaults[4] = {"Copy", "Paste", "Cut", "Select all"};
const char* const kShortcuts[4] = {"Ctrl+C", "Ctrl+V", "Ctrl+X", "Ctrl+A"};
} // namespace

CFxMainLineEdit::CFxMainLineEdit(QWidget* parent, const char* name) : QLineEdit(parent)
{
    setObjectName(QString::fromLatin1(name ? name : ""));
    for (int id = 0; id < 4; ++id)
        m_texts[id] = QString::fromLatin1(kDefaults[id]);
}

void CFxMainLineEdit::setPopupMenuText(const QString& copy, const QString& paste, const QString& cut,
                                       const QString& selectAll)
{
    const QString* given[4] = {&copy, &paste, &cut, &selectAll};
    for (int id = 0; id < 4; ++id)
        m_texts[id] = given[id]->isEmpty() ? QString::fromLatin1(kDefaults[id]) : *given[id];
}

QString CFxMainLineEdit::popupMenuText(int id) const
{
    return id >= 0 && id < 4 ? m_texts[id] : QString();
}

QMenu* CFxMainLineEdit::createPopupMenu()
{
    auto* menu = new QMenu(this);
    const bool selected = hasSelectedText();
    const QString all = text();
    const bool clipboard = !QApplication::clipboard()->text(QClipboard::Clipboard).isEmpty();
    // Paste and cut also need a writable edit. Select all is grey when the edit is empty or its
    // whole text is already selected.
    const bool enabled[4] = {
        selected,
        !isReadOnly() && clipboard,
        !isReadOnly() && selected,
        !all.isEmpty() && selectedText() != all,
    };
    for (int id = 0; id < 4; ++id) {
        QAction* action = menu->addAction(m_texts[id]);
        action->setShortcut(QKeySequence(QString::fromLatin1(kShortcuts[id])));
        action->setEnabled(enabled[id]);
        // The index is captured by value because the loop variable is gone when the action fires.
        connect(action, &QAction::triggered, this, [this, id] { clickMenuItem(id); });
    }
    return menu;
}

void CFxMainLineEdit::clickMenuItem(int id)
{
    switch (id) {
    case 0:
        copy();
        break;
    case 1:
        paste();
        break;
    case 2:
        cut();
        break;
    case 3:
        selectAll();
        break;
    default:
        break;
    }
}
