// The editor of the seven folders that hold the trader's own files
// (workspaces, indicator scripts, strategies, templates, quote data, two
// kinds of reports). It refuses a folder that cannot be made or written and
// hands the seven back; moving the files happens when the program closes.
#pragma once

#include "modkit/records/corerecords.h"

#include <QDialog>
#include <QString>
#include <QWidget>

class CMainWindowModule;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace gui {

// One folder: its caption, the path and a browse button.
class EditorPath : public QWidget
{
    Q_OBJECT

public:
    EditorPath(CMainWindowModule& module, QWidget* parent, const QString& caption);

    void SetPath(const QString& path);
    QString GetPath() const;

protected slots:
    void SelectDir();

private:
    CMainWindowModule& m_module;
    QLabel* m_caption;
    QLineEdit* m_path;
    QPushButton* m_browse;
};

class UserPath : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kRows = 7;
    // Units a folder may hold in its slot of the result (a zero follows).
    static constexpr int kMaxPathUnits = 1023;

    UserPath(CMainWindowModule& module, QWidget* parent);

    QString GetPathByType(int code) const;
    // True when the folder can be used: it exists and is writable, or it
    // could be made. Otherwise the trader is told and false.
    bool TestPath(const QString& path);
    // The seven folders in slot order, as clean absolute paths.
    coreUserDirs result() const;
    bool IsCopy() const;

protected slots:
    void OnBtnApplyPressed();

private:
    CMainWindowModule& m_module;
    EditorPath* m_rows[kRows];
    QLabel* m_warning;
    QCheckBox* m_copy;
    QPushButton* m_apply;
    QPushButton* m_cancel;
};

} // namespace gui
