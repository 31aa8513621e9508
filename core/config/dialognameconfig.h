// The form of the dialog that asks for a configuration's name and version.
#pragma once

#include <QDialog>

class QEvent;
class QFrame;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QWidget;

class DialogNameConfig : public QDialog
{
    Q_OBJECT
public:
    DialogNameConfig(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                     Qt::WindowFlags flags = Qt::WindowFlags());

    // Qt deletes these children with the dialog, so nobody else may own them.
    QGroupBox* buttonGroup2;
    QFrame* lineEditFrame;
    QLineEdit* lineEdit1;
    QSpinBox* spinMajor;
    QSpinBox* spinMidle;
    QSpinBox* spinMinor;
    QWidget* layout3;
    QPushButton* buttonHelp;
    QPushButton* buttonOk;
    QPushButton* buttonCancel;

public slots:
    // Does nothing here, so OK leaves the dialog open until an override closes it.
    virtual void OkExit() {}
    virtual void CancelEdit() {}
    virtual void showHelp() {}

protected slots:
    // The constructor's call reaches this class's version; an override first runs at a later
    // language change.
    virtual void languageChange();

protected:
    void changeEvent(QEvent* event) override;
};
