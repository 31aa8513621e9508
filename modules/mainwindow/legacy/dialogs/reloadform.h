// The fixed form of the history reload dialog: a choice of series and a time
// range. The dialog built on it gives the two actions their meaning.
#pragma once

#include <QDialog>

class QCheckBox;
class QDateEdit;
class QEvent;
class QLabel;
class QPushButton;
class QTimeEdit;
class QTreeWidget;

class ReloadForm : public QDialog
{
    Q_OBJECT

public:
    ReloadForm(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags);

    QLabel* textStart = nullptr;
    QLabel* textEnd = nullptr;
    QCheckBox* checkAll = nullptr;
    QTimeEdit* timeStart = nullptr;
    QTimeEdit* timeEnd = nullptr;
    QDateEdit* dateEnd = nullptr;
    QDateEdit* dateStart = nullptr;
    QTreeWidget* listInstruments = nullptr;
    QLabel* textHint = nullptr;
    QPushButton* buttonUpdate = nullptr;
    QPushButton* buttonCancel = nullptr;

public slots:
    virtual void startUpdate();
    virtual void changeStateList(int state);

protected slots:
    virtual void languageChange();

protected:
    void changeEvent(QEvent* event) override;
};
