// The menu of the main window's tool bars and its information-pages dock,
// each with a check mark that shows whether it is visible.
#pragma once

#include <QMenu>
#include <QPointer>

#include <vector>

class QAction;
class QKeySequence;

class CMenuToolBarData : public QMenu
{
    Q_OBJECT

public:
    CMenuToolBarData(QWidget* parent, const char* name);

    void InitPopupMenu();
    void SetChecked();
    QAction* AddShortcutAction(const QString& text, const QKeySequence& keys);
    bool IsLeftDockPanelMenuChecked() const { return false; }
    const std::vector<QPointer<QWidget>>& entries() const { return m_entries; }

public slots:
    // Choosing an entry only flips its check mark.
    void OnSetToolBarVisible(QAction*) {}

private:
    // Guarded: a tool bar may go while the menu keeps its entry.
    std::vector<QPointer<QWidget>> m_entries;
};
