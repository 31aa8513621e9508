/*
 * Lets the trader edit seven folders in one dialog and hands them back as a fixed record. Each row
 * starts from the path the module holds for its code, and nothing is written back to the module
 * here. Apply tests the rows in order and accepts the dialog only when every folder can be used;
 * result() and IsCopy() then give the choice. Rows keep the text as typed, so both the test and
 * the result pass it through safeFolder().
 */
#include "modules/mainwindow/startup/userpath.h"

#include "modules/mainwindow/mainwindowmodule.h"
#include "modules/mainwindow/userfolders.h"

#include "modkit/gui/dialogprovider.h"
#include "modkit/module/log.h"
#include "modkit/text/unicodestring.h"
#include "modkit/ui/desktophelpers.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryFile>

#include <cstring>

namespace {
struct Row
{
    const char* caption;
    // Handed to folderPath() for the row's first text. The position in the table, not this code,
    // decides the slot in the result.
    int code;
};
// In slot order.
const Row kRowsOf[gui::UserPath::kRows] = {
    {"M0383", 51}, {"M0384", 3}, {"M0385", 155}, {"M0386", 156}, {"M0387", 100}, {"M0388", 158}, {"M0389", 159},
};
} // namespace

namespace gui {

EditorPath::EditorPath(CMainWindowModule& module, QWidget* parent, const QString& caption)
    : QWidget(parent), m_module(module)
{
    m_caption = new QLabel(caption, this);
    m_caption->setObjectName("caption");
    m_caption->setGeometry(5, 5, 236, 20);
    m_caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_path = new QLineEdit(this);
    m_path->setObjectName("path");
    m_path->setGeometry(251, 5, 354, 20);
    m_browse = new QPushButton("...", this);
    m_browse->setObjectName("browse");
    m_browse->setGeometry(620, 5, 20, 20);
    m_browse->setAutoDefault(false);
    connect(m_browse, &QPushButton::released, this, &EditorPath::SelectDir);
}

void EditorPath::SetPath(const QString& path)
{
    m_path->setText(path);
}

QString EditorPath::GetPath() const
{
    return m_path->text();
}

// The picker opens at the path in the row, or at the first work folder while the row is empty.
void EditorPath::SelectDir()
{
    try {
        QString start = m_path->text();
        if (start.isEmpty())
            start = fromUnicodeField(m_module.workFolders().paths[0], 1024);
        const QString chosen = fx::Dialogs().getExistingDirectory(this, m_module.tr("M0070"), start);
        // A cancelled picker gives an empty string, and the row keeps its text.
        if (!chosen.isEmpty())
            m_path->setText(chosen);
    } catch (...) {
        m_module.ReportUnknownThrow("EditorPath::SelectDir");
    }
}

UserPath::UserPath(CMainWindowModule& module, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_module(module)
{
    setObjectName("UserPath");
    setWindowTitle(module.tr("M0382"));
    setMinimumSize(650, 310);
    setMaximumSize(650, 310);
    resize(650, 310);
    m_warning = new QLabel(module.tr("M0398"), this);
    m_warning->setObjectName("warning");
    m_warning->setGeometry(5, 0, 640, 30);
    m_warning->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_warning->setWordWrap(true);
    for (int i = 0; i < kRows; ++i) {
        m_rows[i] = new EditorPath(module, this, module.tr(kRowsOf[i].caption));
        m_rows[i]->setObjectName(QString("row%1").arg(i + 1));
        // Rows are 30 high below the 30 of the warning: the last one, i = 6, starts at 210 and
        // ends at 240, where the check box begins.
        m_rows[i]->setGeometry(0, 30 + 30 * i, 650, 30);
        m_rows[i]->SetPath(GetPathByType(kRowsOf[i].code));
    }
    m_copy = new QCheckBox(module.tr("M0399"), this);
    m_copy->setObjectName("copyFiles");
    m_copy->setGeometry(135, 240, 515, 25);
    m_copy->setChecked(true);
    m_apply = new QPushButton(module.tr("M0039"), this);
    m_apply->setObjectName("apply");
    m_apply->setGeometry(225, 275, 90, 25);
    m_apply->setAutoDefault(true);
    m_apply->setDefault(true);
    m_cancel = new QPushButton(module.tr("C0007Cancel"), this);
    m_cancel->setObjectName("cancel");
    m_cancel->setGeometry(335, 275, 90, 25);
    connect(m_apply, &QPushButton::clicked, this, &UserPath::OnBtnApplyPressed);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString UserPath::GetPathByType(int code) const
{
    return m_module.folderPath(code);
}

// Two ways lead to true: the folder exists and a file can be made in it, or nothing of that name
// exists and the folder can be made. A plain file of that name, a refused path and a failed probe
// all end in the message.
bool UserPath::TestPath(const QString& path)
{
    // A folder too long for its slot is refused, not cut into another one;
    // so is one that would be read against the program's own folder.
    const QString folder = path.size() > kMaxPathUnits ? QString() : CUserFolderChange::safeFolder(path);
    if (!folder.isEmpty()) {
        const QFileInfo info(folder);
        if (info.isDir()) {
            // Tried, not read from the permission bits: only a file made
            // there shows that the files will fit in.
            QTemporaryFile probe(folder + "/.vormi-probe-XXXXXX");
            // The probe deletes its file when it goes out of scope, so the test leaves no file
            // behind.
            if (probe.open())
                return true;
        } else if (!info.exists() && MakePath(folder) && QFileInfo(folder).isDir()) {
            return true;
        }
    }
    const QString text = m_module.tr("M0401");
    LogHelper::ShowLogInfo(LOG_USER, LOG_INFO, text);
    QMessageBox box(QMessageBox::Information, m_module.tr("M0369"), text + " " + path + "!", QMessageBox::Ok, this);
    fx::Dialogs().execMessageBox(box);
    return false;
}

void UserPath::OnBtnApplyPressed()
{
    try {
        // The first refused row ends the check with the dialog still open, so the trader sees one
        // message at a time. Folders made for earlier rows stay.
        for (EditorPath* row : m_rows)
            if (!TestPath(row->GetPath()))
                return;
        accept();
    } catch (...) {
        m_module.ReportUnknownThrow("UserPath::OnBtnApplyPressed");
    }
}

coreUserDirs UserPath::result() const
{
    coreUserDirs folders;
    // Only the text's units are copied below, so the zeros set here end each path.
    std::memset(&folders, 0, sizeof(folders));
    for (int i = 0; i < kRows; ++i) {
        const QString folder = CUserFolderChange::safeFolder(m_rows[i]->GetPath()).left(kMaxPathUnits);
        std::memcpy(folders.slot[i], folder.utf16(), size_t(folder.size()) * 2);
    }
    return folders;
}

bool UserPath::IsCopy() const
{
    return m_copy->isChecked();
}

} // namespace gui
