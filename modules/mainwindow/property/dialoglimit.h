// The form of the chart history limit dialog: the choice of how many
// intervals every chart keeps on display, with Help, Yes and Cancel. The
// texts here are placeholders; the dialog built on the form sets its own.
#pragma once

#include <QDialog>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

class DialogLimit : public QDialog
{
    Q_OBJECT

public:
    DialogLimit(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                Qt::WindowFlags flags = {});
    ~DialogLimit() override;

    QLabel* textLabel1;
    QComboBox* comboLimit;
    QLabel* textLabel2;
    QLabel* textLabel3;
    QLabel* textLabel4;
    QPushButton* buttonHelp;
    QPushButton* buttonOk;
    QPushButton* buttonCancel;

public slots:
    virtual void showHelp();

protected slots:
    virtual void languageChange();

protected:
    void changeEvent(QEvent* event) override;

    QVBoxLayout* m_layout;
    QHBoxLayout* Layout1;
};
