/*
 * Asks for a profile name and a password typed twice, and ends as accepted only when the entries
 * pass ExitControl(). Both constructors build the same fixed form; the name is locked in the
 * change form, and typed and tested through m_isNewUser in the new-user form. Typing reaches
 * changeText() through the edits' textChanged signals, which copies the text into a member and
 * keeps the OK button in step. ExitControl() judges those members, not the edits, and the caller
 * reads them after acceptance and then calls wipeTexts().
 */
#include "modules/mainwindow/startup/mynameuser.h"

#include "modules/mainwindow/mainwindowmodule.h"
#include "modules/mainwindow/startup/secrettext.h"
#include "modules/mainwindow/shared/fxlineedit.h"

#include "modkit/gui/dialogprovider.h"
#include "modkit/module/log.h"
#include "modkit/ui/desktophelpers.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

namespace {
const Qt::WindowFlags kHints = Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
}

// The change form leaves m_isNewUser empty; with m_newUser false, ExitControl() skips the test for
// a name already in use, which would otherwise refuse the profile's own name.
CMyNameUser::CMyNameUser(CMainWindowModule& module, const QString& userName, QWidget* parent, const char* name,
                         bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags | Qt::Dialog | kHints), m_nameUser(userName), m_newUser(false), m_module(module)
{
    if (name)
        setObjectName(name);
    setModal(modal);
    InitForms();
    languageChange();
    // Set only after InitForms() has connected the edits, so changeName() runs here as it does for
    // typed text. OK stays disabled, because both password edits are still empty.
    m_editName->setText(m_nameUser);
    m_editName->setEnabled(false);
}

// The new-user form starts with all three edits empty. An empty isNewUser function is allowed:
// ExitControl() then makes no test for a name in use.
CMyNameUser::CMyNameUser(CMainWindowModule& module, IsNewUser isNewUser, QWidget* parent, const char* name, bool modal,
                         Qt::WindowFlags flags)
    : QDialog(parent, flags | Qt::Dialog | kHints), m_newUser(true), m_module(module), m_isNewUser(std::move(isNewUser))
{
    if (name)
        setObjectName(name);
    setModal(modal);
    InitForms();
    languageChange();
}

CMyNameUser::~CMyNameUser()
{
    // The edits are child widgets, which Qt deletes only after this body, so they can still be
    // cleared here. This covers a cancelled dialog and a caller that did not wipe the texts
    // itself.
    wipeTexts();
}

void CMyNameUser::wipeTexts()
{
    // The edits go first: clearing one runs its handler into the member.
    for (QLineEdit* edit : {m_editPass1, m_editPass2}) {
        // With signals blocked, clear() does not reach changePass1() or changePass2(): the members
        // keep their text until wipeText() below gets it, and the OK button stays as it was.
        // m_nameUser is not touched.
        const QSignalBlocker quiet(edit);
        edit->clear();
    }
    wipeText(m_pass1);
    wipeText(m_pass2);
}

void CMyNameUser::InitForms()
{
    setObjectName("dNameUser");
    setSizeGripEnabled(true);
    QFont small = font();
    small.setPixelSize(12);
    auto label = [&](const char* objectName, const QRect& geometry) {
        auto* result = new QLabel(this);
        result->setObjectName(objectName);
        result->setGeometry(geometry);
        result->setFont(small);
        return result;
    };
    auto edit = [&](const char* objectName, const QRect& geometry, bool password) {
        auto* result = new CFxLineEdit(this, objectName);
        result->setGeometry(geometry);
        result->setFont(small);
        if (password)
            result->setEchoMode(QLineEdit::Password);
        return result;
    };
    m_labelName = label("sNameUser", QRect(10, 10, 140, 16));
    m_labelPass1 = label("sPass2", QRect(10, 35, 140, 16));
    m_labelPass2 = label("sPass2_2", QRect(10, 60, 140, 16));
    m_editName = edit("EditNameUser", QRect(160, 5, 155, 20), false);
    m_editPass1 = edit("EditPass1", QRect(160, 30, 155, 20), true);
    m_editPass2 = edit("EditPass2", QRect(160, 55, 155, 20), true);

    auto* row = new QWidget(this);
    row->setObjectName("Layout1");
    row->setGeometry(5, 100, 310, 33);
    m_layout = new QHBoxLayout(row);
    m_layout->setSpacing(6);
    m_layout->setContentsMargins(0, 0, 0, 0);
    auto button = [&](const char* objectName) {
        auto* result = new QPushButton(row);
        result->setObjectName(objectName);
        result->setAutoDefault(true);
        result->setFont(small);
        return result;
    };
    m_help = button("buttonHelp");
    // Help opens a page in the browser: a click or Space, never Enter.
    KeepOffEnter(m_help);
    m_ok = button("buttonOk");
    m_cancel = button("buttonCancel");
    m_spacer = new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    m_layout->addWidget(m_help);
    m_layout->addItem(m_spacer);
    m_layout->addWidget(m_ok);
    m_layout->addWidget(m_cancel);
    m_ok->setDefault(true);
    // OK starts disabled and is switched only by changeText(), once the three edits hold text.
    m_ok->setEnabled(false);

    resize(minimumSizeHint().expandedTo(QSize(321, 138)));
    setFixedSize(321, 138);

    // The connections come last because the text handlers use m_ok and all three edits, whose
    // pointers have no initial value until they are created above.
    connect(m_ok, &QPushButton::clicked, this, &CMyNameUser::ExitControl);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_help, &QPushButton::clicked, this, &CMyNameUser::clickedHelp);
    connect(m_editName, &QLineEdit::textChanged, this, &CMyNameUser::changeName);
    connect(m_editPass1, &QLineEdit::textChanged, this, &CMyNameUser::changePass1);
    connect(m_editPass2, &QLineEdit::textChanged, this, &CMyNameUser::changePass2);
    setTabOrder(m_editName, m_editPass1);
    setTabOrder(m_editPass1, m_editPass2);
    setTabOrder(m_editPass2, m_ok);
    setTabOrder(m_ok, m_cancel);
    setTabOrder(m_cancel, m_help);
}

void CMyNameUser::languageChange()
{
    setWindowTitle(m_module.tr("M0354"));
    m_labelName->setText(m_module.tr("M0355"));
    m_labelPass1->setText(m_module.tr("M0356"));
    m_labelPass2->setText(m_module.tr("M0357"));
    m_help->setText(m_module.tr("C0081"));
    m_ok->setText(m_module.tr("C0049Ok"));
    m_cancel->setText(m_module.tr("C0007Cancel"));
    const QString undo = m_module.tr("M0053"), redo = m_module.tr("M0054"), cut = m_module.tr("C0109"),
                  copy = m_module.tr("C0107"), paste = m_module.tr("C0108"), clear = m_module.tr("M0301"),
                  selectAll = m_module.tr("M0177");
    for (CFxLineEdit* edit : {m_editName, m_editPass1, m_editPass2})
        edit->setPopupMenuText(undo, redo, cut, copy, paste, clear, selectAll);
}

void CMyNameUser::changeEvent(QEvent* event)
{
    // Texts are fetched again when the language changes while the form is open; what was typed is
    // left alone.
    if (event->type() == QEvent::LanguageChange)
        languageChange();
    QDialog::changeEvent(event);
}

void CMyNameUser::changeText(QLineEdit* edit, QString& member, const QString& text)
{
    member = text;
    // The limit counts UTF-16 units. Pasting 25 characters cuts the edit to 20; setText() emits
    // textChanged again, so this method runs a second time with the 20, finds nothing to cut and
    // returns. The line after it then gives the member the same 20 characters, so edit and member
    // agree.
    if (edit->text().size() > kMaxLength) {
        edit->setText(edit->text().left(kMaxLength));
        member = text.left(kMaxLength);
    }
    // Looks at the edits rather than the members, so one call for any field judges all three.
    m_ok->setEnabled(!m_editName->text().isEmpty() && !m_editPass1->text().isEmpty() && !m_editPass2->text().isEmpty());
}

void CMyNameUser::changeName(const QString& text)
{
    changeText(m_editName, m_nameUser, text);
}

void CMyNameUser::changePass1(const QString& text)
{
    changeText(m_editPass1, m_pass1, text);
}

void CMyNameUser::changePass2(const QString& text)
{
    changeText(m_editPass2, m_pass2, text);
}

void CMyNameUser::clickedHelp()
{
    m_module.OnBnClickedHelp(QStringLiteral("index.htm"));
}

void CMyNameUser::refuse(const QString& text)
{
    QMessageBox box(QMessageBox::Information, m_module.tr("M0369") + "!", text, QMessageBox::NoButton, this);
    QPushButton* ok = box.addButton(m_module.tr("C0049Ok"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    // Escape then closes the box just as OK does, so the caller goes on to its clearing steps
    // either way.
    box.setEscapeButton(ok);
    fx::Dialogs().execMessageBox(box);
    LogHelper::ShowLogInfo(LOG_USER, LOG_INFO, text);
}

void CMyNameUser::ExitControl()
{
    try {
        // A new-user form without any password stays open silently. The change form goes on, and
        // gets the message for passwords that are empty or differ.
        if (m_pass1.isEmpty() && m_pass2.isEmpty() && m_newUser)
            return;
        if (m_nameUser.isEmpty()) {
            refuse(m_module.tr("M0361"));
            // Unlike wipeTexts(), these clears let the signals through: the handlers empty the
            // members and disable OK until the user has typed again.
            m_editPass1->clear();
            m_editPass2->clear();
            return;
        }
        // The name as the profile would take it: blanks around it do not make
        // another profile.
        if (m_newUser && m_isNewUser && !m_isNewUser(m_nameUser.trimmed())) {
            // Trimming serves this test only; m_nameUser keeps its blanks, so a caller needing the
            // trimmed name has to trim it.
            refuse(m_module.tr("M0360"));
            m_editName->clear();
            m_editPass1->clear();
            m_editPass2->clear();
            return;
        }
        // Compared as texts: an 8-bit form would make characters it cannot
        // hold alike.
        if ((m_pass1.isEmpty() && m_pass2.isEmpty()) || m_pass1 != m_pass2) {
            // Two empty entries equal each other, so the condition names that case separately. The
            // name is kept here, and only the passwords have to be typed again.
            refuse(m_module.tr("M0362"));
            m_editPass1->clear();
            m_editPass2->clear();
            return;
        }
        accept();
    } catch (...) {
        // Qt does not support exceptions leaving a slot, so they end here and the dialog stays
        // open unless it had already been accepted.
        m_module.ReportUnknownThrow("CMyNameUser::ExitControl");
    }
}
