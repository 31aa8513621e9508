// A line edit whose context menu carries texts the form hands it, so that
// the menu speaks the user's language in forms built before any module text
// is known.
#pragma once

#include <QLineEdit>
#include <QString>

class QMenu;

class CFxLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    CFxLineEdit(QWidget* parent, const char* name);
    CFxLineEdit(const QString& contents, QWidget* parent, const char* name);
    CFxLineEdit(const QString& contents, const QString& inputMask, QWidget* parent, const char* name);
    ~CFxLineEdit() override;

    // In the order Undo, Redo, Cut, Copy, Paste, Clear, Select all; a null
    // text puts the entry's default back, any other text (empty too) is kept.
    void setPopupMenuText(const QString& undo, const QString& redo, const QString& cut, const QString& copy,
                          const QString& paste, const QString& clear, const QString& selectAll);
    QString popupMenuText(int id) const;

    // A new menu, child of this edit, owned by the caller, built from the
    // edit's state at this moment.
    QMenu* createPopupMenu();

public slots:
    void clickMenuItem(int id);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void setDefaultTexts();

    QString m_texts[7];
};
