// The question asked while user files are copied to a new folder and a file
// of the same name is there already: skip, replace, cancel, or the same for
// every further file of this copy.
#pragma once

#include "modules/mainwindow/userfolders.h"

#include <QDialog>
#include <QString>

class CModule;
class QLabel;
class QPushButton;

class CopyFilesDlg : public QDialog
{
    Q_OBJECT

public:
    CopyFilesDlg(CModule& module, QWidget* parent, const QString& fileName, const char* name = nullptr,
                 bool modal = true, Qt::WindowFlags flags = Qt::WindowFlags());

    // Cancel until a button says otherwise: closing the window cancels.
    ActionIfFileExist answer = ActionCancel;

protected slots:
    void skipAll();
    void skip();
    void replace();
    void replaceAll();

private:
    QString m_fileName;
    QLabel* m_question;
    QPushButton* m_skip;
    QPushButton* m_replace;
    QPushButton* m_cancel;
    QPushButton* m_skipAll;
    QPushButton* m_replaceAll;
};
