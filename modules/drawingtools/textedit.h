// The multi-line twin of CLineEdit, with the same edit menu.
#pragma once

#include <QTextEdit>

class QMenu;

class CTextEdit : public QTextEdit
{
    Q_OBJECT

public:
    CTextEdit(QWidget* parent, const char* name);
    // text is shown as the toolkit's text constructor shows it; context is not used.
    CTextEdit(const QString& text, const QString& context, QWidget* parent, const char* name);
    ~CTextEdit() override;

    QMenu* createPopupMenu(const QPoint& position);

public slots:
    void clickMenuItem(int id);
};
