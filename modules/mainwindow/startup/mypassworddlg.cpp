/*
 * Asks for a profile's password and is accepted when the entry matches the stored text or passes
 * the root check. Typing flows through getDataFromEdit() into m_entered, which ExitControl() has
 * isValidPassword() judge; a wrong entry is cleared and the dialog stays open for another. However
 * the dialog ends, done() removes the entry, while m_upgraded outlives it so that the caller can
 * still fetch a replacement for a password stored in the clear.
 */
#include "modules/mainwindow/startup/mypassworddlg.h"

#include "modules/mainwindow/mainwindowmodule.h"
#include "modules/mainwindow/startup/profilepassword.h"
#include "modules/mainwindow/startup/secrettext.h"
#include "modules/mainwindow/shared/fxlineedit.h"

#include "modkit/gui/dialogprovider.h"
#include "modkit/module/log.h"
#include "modkit/ui/desktophelpers.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

CMyPasswordDlg::CMyPasswordDlg(CMainWindowModule& module, const QString& stored, RootCheck root, QWidget* parent,
                               const char*, bool, Qt::WindowFlags)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint), m_root(std::move(root)),
      m_stored(stored), m_module(module)
{
    InitForms();
    languageChange();
}

CMyPasswordDlg::~CMyPasswordDlg()
{
    // Covers a dialog destroyed without ever passing through done().
    wipeText(m_entered);
}

void CMyPasswordDlg::InitForms()
{
    setSizeGripEnabled(true);
    QFont small = font();
    small.setPixelSize(12);
    m_caption = new QLabel(this);
    m_caption->setGeometry(5, 10, 105, 16);
    m_caption->setFont(small);
    m_frame = new QFrame(this);
    m_frame->setFrameShape(QFrame::StyledPanel);
    m_frame->setFrameShadow(QFrame::Sunken);
    m_frame->setGeometry(115, 10, 180, 20);
    // The edit is a child of the frame and fills it, so its position is relative to the frame, not
    // to the dialog.
    m_edit = new CFxLineEdit(m_frame, nullptr);
    m_edit->setGeometry(0, 0, 180, 20);
    m_edit->setEchoMode(QLineEdit::Password);
    m_edit->setFont(small);

    auto* row = new QWidget(this);
    row->setGeometry(5, 45, 290, 33);
    m_layout = new QHBoxLayout(row);
    auto button = [&] {
        auto* result = new QPushButton(row);
        result->setAutoDefault(true);
        result->setFont(small);
        return result;
    };
    m_help = button();
    // Help opens a page in the browser: a click or Space, never Enter.
    KeepOffEnter(m_help);
    m_ok = button();
    m_cancel = button();
    m_spacer = new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    m_layout->addWidget(m_help);
    m_layout->addItem(m_spacer);
    m_layout->addWidget(m_ok);
    m_layout->addWidget(m_cancel);
    m_ok->setDefault(true);

    resize(minimumSizeHint().expandedTo(QSize(300, 84)));
    setFixedSize(300, 84);

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_help, &QPushButton::clicked, this, &CMyPasswordDlg::clickedHelp);
    connect(m_ok, &QPushButton::clicked, this, &CMyPasswordDlg::ExitControl);
    // From here on m_entered follows the edit; isValidPassword() never reads the edit itself.
    connect(m_edit, &QLineEdit::textChanged, this, &CMyPasswordDlg::getDataFromEdit);
    setTabOrder(m_edit, m_ok);
    setTabOrder(m_ok, m_cancel);
    setTabOrder(m_cancel, m_help);
}

void CMyPasswordDlg::languageChange()
{
    setWindowTitle(m_module.tr("Tr0092Pwd"));
    m_caption->setText(m_module.tr("M0359"));
    m_help->setText(m_module.tr("C0081"));
    m_ok->setText(m_module.tr("C0049Ok"));
    m_cancel->setText(m_module.tr("C0007Cancel"));
    const QString undo = m_module.tr("M0053"), redo = m_module.tr("M0054"), cut = m_module.tr("C0109"),
                  copy = m_module.tr("C0107"), paste = m_module.tr("C0108"), clear = m_module.tr("M0301"),
                  selectAll = m_module.tr("M0177");
    m_edit->setPopupMenuText(undo, redo, cut, copy, paste, clear, selectAll);
}

void CMyPasswordDlg::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        languageChange();
    QDialog::changeEvent(event);
}

// QDialog's accept() and reject() both end in done(), so this one override covers OK, Cancel and
// Escape. Anything that needs m_entered must run before it.
void CMyPasswordDlg::done(int result)
{
    // The entry is not kept past the question, however it ends.
    {
        // Blocked so that clear() does not run getDataFromEdit(), which would replace m_entered
        // before wipeText() gets it.
        const QSignalBlocker quiet(m_edit);
        m_edit->clear();
    }
    wipeText(m_entered);
    QDialog::done(result);
}

void CMyPasswordDlg::getDataFromEdit(const QString& text)
{
    m_entered = text;
    // Cutting the edit emits textChanged and re-enters this method with the short text, where no
    // further cut happens. A paste of 30 characters thus leaves 20 in both the edit and m_entered.
    if (m_edit->text().size() > kMaxLength) {
        m_edit->setText(m_edit->text().left(kMaxLength));
        m_entered = text.left(kMaxLength);
    }
}

bool CMyPasswordDlg::isValidPassword()
{
    // Dropped first, so a hash is offered only if this very check produces one.
    m_upgraded.clear();
    const ProfilePassword::Stored stored = ProfilePassword::parse(m_stored);
    if (stored.kind == ProfilePassword::Stored::Unusable)
        LogHelper::ShowLogInfo(LOG_SYSTEM, LOG_WARNING, "Profile password unusable: only the root password opens it");
    if (ProfilePassword::matches(m_stored, m_entered)) {
        // A password kept in the clear by an older file is kept as a hash
        // from now on.
        if (stored.kind == ProfilePassword::Stored::Plain)
            m_upgraded = ProfilePassword::hash(m_entered);
        return true;
    }
    // Tried only after the profile's own password failed, and leaves m_upgraded empty, since the
    // root password must not replace the profile's. An empty m_root counts as a refusal instead of
    // throwing when called.
    return m_root && m_root(m_entered);
}

void CMyPasswordDlg::clickedHelp()
{
    m_module.OnBnClickedHelp(QStringLiteral("index.htm"));
}

void CMyPasswordDlg::ExitControl()
{
    try {
        // The check, with any hash it makes, has to finish before accept(), because that leads to
        // done() and the entry is gone.
        if (isValidPassword()) {
            accept();
            return;
        }
        const QString text = m_module.tr("M0370");
        QMessageBox box(QMessageBox::Information, m_module.tr("M0369"), text, QMessageBox::NoButton, this);
        QPushButton* ok = box.addButton(m_module.tr("C0049Ok"), QMessageBox::AcceptRole);
        box.setDefaultButton(ok);
        box.setEscapeButton(ok);
        fx::Dialogs().execMessageBox(box);
        LogHelper::ShowLogInfo(LOG_USER, LOG_INFO, text);
        // Wiped before the edit is cleared: clear() runs getDataFromEdit(), which assigns an empty
        // text to m_entered and would leave wipeText() nothing to work on.
        wipeText(m_entered);
        m_edit->clear();
    } catch (...) {
        m_module.ReportUnknownThrow("CMyPasswordDlg::ExitControl");
    }
}
