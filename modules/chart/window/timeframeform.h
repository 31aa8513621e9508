// The period dialog of the dealing-history chart: a period list, OK and Cancel.
#pragma once

#include <QDialog>

class QComboBox;
class QEvent;
class QFrame;
class QLabel;
class QPushButton;

class TimeFrameForm : public QDialog
{
    Q_OBJECT

public:
    explicit TimeFrameForm(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                           Qt::WindowFlags flags = Qt::WindowFlags());

    QFrame* frame;
    QPushButton* cancelButton;
    QPushButton* okButton;
    QLabel* label;
    QComboBox* comboBox;

public slots:
    virtual void languageChange();

protected:
    void changeEvent(QEvent* event) override;
};
