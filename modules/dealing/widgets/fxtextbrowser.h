// A text browser that carries its own edit-menu texts (so a dialog can show
// them in its language) and builds an edit popup menu from them; the blocked
// account dialog shows its text in it.
#pragma once

#include <QString>
#include <QTextBrowser>

class CVMenu;
class QPoint;

class CFxTextBrowser : public QTextBrowser
{
    Q_OBJECT
public:
    // Menu item ids, in menu order.
    enum MenuItem { Undo = 0, Redo, Cut, Copy, Paste, Clear, SelectAll, MenuItemCount };

    CFxTextBrowser(QWidget* parent, const char* name);

    // A null text puts back that item's own text.
    void setPopupMenuText(const QString& undo, const QString& redo, const QString& cut, const QString& copy,
                          const QString& paste, const QString& clear, const QString& selectAll);
    const QString& menuText(int id) const { return m_texts[id]; }
    // The caller owns the menu.
    CVMenu* createPopupMenu(const QPoint& position);

public slots:
    void clickMenuItem(int id);

private:
    QString m_texts[MenuItemCount];
};
