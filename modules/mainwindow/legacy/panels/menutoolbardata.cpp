/*
 * Builds a menu of check marks from the dock widgets and tool bars found under the main window and
 * refreshes the marks later. InitPopupMenu fills the menu and m_entries in the same order, and
 * SetChecked relies on that shared index to copy each window's visibility to its action. The bars
 * must exist and have titles before InitPopupMenu runs; calling it again builds the menu anew.
 */
#include "modules/mainwindow/legacy/panels/menutoolbardata.h"

#include "modules/mainwindow/legacy/layout/legacyhost.h"

#include "modkit/ui/desktophelpers.h"

#include <QAction>
#include <QDockWidget>
#include <QKeySequence>
#include <QToolBar>

CMenuToolBarData::CMenuToolBarData(QWidget* parent, const char* name) : QMenu(parent)
{
    setObjectName(QString::fromLatin1(name ? name : ""));
}

QAction* CMenuToolBarData::AddShortcutAction(const QString& text, const QKeySequence& keys)
{
    QAction* action = addAction(text);
    action->setShortcut(keys);
    return action;
}

void CMenuToolBarData::InitPopupMenu()
{
    QWidget* window = legacy::Host().messageParent();
    if (!window)
        return;
    QList<QWidget*> candidates;
    for (QDockWidget* dock : window->findChildren<QDockWidget*>())
        candidates << dock;
    for (QToolBar* bar : window->findChildren<QToolBar*>())
        if (bar->windowTitle() != QLatin1String("SymbolsMenu"))
            candidates << bar;
    // With nothing found, the earlier menu and its entries stay as they were.
    if (candidates.isEmpty())
        return;
    clear();
    m_entries.clear();
    // Without this, the connect at the end would add one more connection on each rebuild.
    disconnect(this, &QMenu::triggered, this, nullptr);
    QDockWidget* pages = legacy::Host().informationPagesDock();
    for (QWidget* candidate : candidates) {
        const bool isDock = qobject_cast<QDockWidget*>(candidate) != nullptr;
        // Of the docks only the information pages are listed. Skipped candidates take no index, so
        // the numbers run without gaps.
        if (isDock && candidate != pages)
            continue;
        const QString title = candidate->windowTitle();
        if (title.isEmpty())
            continue;
        QAction* action = isDock ? AddShortcutAction(title, QKeySequence(QStringLiteral("Ctrl+I"))) : addAction(title);
        action->setCheckable(true);
        action->setChecked(candidate->isVisible());
        action->setData(int(m_entries.size()));
        m_entries.push_back(candidate);
    }
    connect(this, &QMenu::triggered, this, &CMenuToolBarData::OnSetToolBarVisible);
}

void CMenuToolBarData::SetChecked()
{
    const QList<QAction*> list = actions();
    for (size_t i = 0; i < m_entries.size(); ++i) {
        // A window destroyed since the menu was built reads as null and is shown unchecked; its
        // entry stays, so later indexes do not shift.
        const QPointer<QWidget>& window = m_entries[i];
        SetActionChecked(list, int(i), window && window->isVisible());
    }
}
