// A line edit that can build a four-entry edit menu with texts the form
// hands it; its own right click keeps the standard menu.
#pragma once

#include <QLineEdit>
#include <QString>

class QMenu;

class CFxMainLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    CFxMainLineEdit(QWidget* parent, const char* name);

    // Copy, paste, cut, select all; an empty text takes the English default.
    void setPopupMenuText(const QString& copy, const QString& paste, const QString& cut, const QString& selectAll);
    // Copy, paste, cut, select all, by index.
    QString popupMenuText(int id) const;
    // A new menu, child of this edit, owned by the caller.
    QMenu* createPopupMenu();

public slots:
    void clickMenuItem(int id);

private:
    QString m_texts[4];
};
