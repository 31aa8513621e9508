// A one-line text field with the terminal's translated edit menu.
#pragma once

#include <QLineEdit>

class QMenu;

class CLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    CLineEdit(QWidget* parent, const char* name);
    CLineEdit(const QString& contents, QWidget* parent, const char* name);
    CLineEdit(const QString& contents, const QString& inputMask, QWidget* parent, const char* name);
    ~CLineEdit() override;

    // A new edit menu for the current state; the caller owns and shows it.
    QMenu* createPopupMenu();

public slots:
    void clickMenuItem(int id);
};
