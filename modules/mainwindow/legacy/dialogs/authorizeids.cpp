/*
 * Builds the login dialog in code and keeps what was typed until its opener has read it. The
 * constructor creates the controls, then fills them from the account names the host remembers. A
 * change in either field rechecks that both are filled and enables the button to match. Return and
 * the button meet in ReturnPressed, which copies the fields into the members and accepts. A
 * rejected dialog passes through done, which clears those members and the password field.
 */
#include "modules/mainwindow/legacy/dialogs/authorizeids.h"

#include "modules/mainwindow/legacy/dialogs/fxcombobox.h"
#include "modules/mainwindow/legacy/dialogs/labelaction.h"
#include "modules/mainwindow/legacy/layout/legacyhost.h"
#include "modules/mainwindow/legacy/layout/legacyseams.h"
#include "modules/mainwindow/shared/fxlineedit.h"

#include "modkit/module/module.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/ui/desktophelpers.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include <cstring>
#include <new>
#include <vector>

namespace {
// A copy of the control's font in the module's family and size for a screen element.
QFont moduleFont(const QWidget* control, int element)
{
    QFont font = control->font();
    // The element picks only the family; the size comes from the same entry, 9, for every control.
    // Without a module the control's own font is returned unchanged.
    if (const CModule* module = GetModule()) {
        font.setFamily(module->getFont(font::elementCode(element)));
        font.setPointSize(module->getFontSize(9));
    }
    return font;
}

// Overwrites the characters before the text is released, so the secret is
// not left behind in freed memory.
void wipeText(QString& text)
{
    text.fill(QChar(0));
    text.clear();
}
} // namespace

CAuthorizeIds::CAuthorizeIds(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
{
    initFormData();
    QString last;
    // GetLastLogin returns the string it was given, so one call fills last and tests it. With no
    // remembered login the box stays empty and keeps the focus initFormData gave it.
    if (!GetLastLogin(last).isEmpty()) {
        QStringList logins;
        GetListLastLogin(logins);
        m_comboListLogin->insertItems(0, logins);
        // Must follow the insertion: a combo box that was empty selects its first new item, which
        // would replace the last login in the edit.
        m_comboListLogin->setEditText(last);
        m_editPassword->setFocus(Qt::OtherFocusReason);
    }
    languageChange();
}

// The child controls are still alive while this body runs, so wipe can reach the password field.
CAuthorizeIds::~CAuthorizeIds()
{
    wipe();
}

void CAuthorizeIds::initFormData()
{
    m_textLogin = new QLabel(this);
    m_textLogin->setObjectName(QStringLiteral("textLogin"));
    m_textLogin->setGeometry(14, 7, 94, 20);
    m_textLogin->setFont(moduleFont(m_textLogin, 6));

    m_comboListLogin = new CFxComboBox(this, "comboListLogin");
    m_comboListLogin->setGeometry(117, 7, 119, 22);
    // The box got its own line edit in its constructor, and QComboBox ignores a request for the
    // state it already has, so that edit stays in place.
    m_comboListLogin->setEditable(true);
    m_comboListLogin->setFont(moduleFont(m_comboListLogin, 7));

    m_textPassword = new QLabel(this);
    m_textPassword->setObjectName(QStringLiteral("textPassword"));
    m_textPassword->setGeometry(14, 31, 94, 20);
    m_textPassword->setFont(moduleFont(m_textPassword, 6));

    m_editPassword = new CFxLineEdit(this, nullptr);
    m_editPassword->setGeometry(117, 31, 119, 20);
    m_editPassword->setEchoMode(QLineEdit::Password);
    m_editPassword->setFont(moduleFont(m_editPassword, 7));

    m_buttonLogin = new QPushButton(this);
    m_buttonLogin->setObjectName(QStringLiteral("ButtonLogin"));
    m_buttonLogin->setGeometry(247, 6, 100, 46);
    // Agrees with TestText, which is false while the password is empty.
    m_buttonLogin->setEnabled(false);
    // Return in a field is the login action already; a default button would
    // run it a second time.
    m_buttonLogin->setAutoDefault(false);
    m_buttonLogin->setDefault(false);

    m_line = new QFrame(this);
    m_line->setObjectName(QStringLiteral("line1"));
    m_line->setGeometry(1, 56, 352, 16);
    m_line->setFrameShape(QFrame::HLine);
    m_line->setFrameShadow(QFrame::Sunken);

    m_newAccount = new gui::LabelAction(this, palette().color(QPalette::Window));
    m_newAccount->setGeometry(4, 73, 350, 16);
    m_newAccount->setFocusPolicy(Qt::NoFocus);
    m_newAccount->setCursor(Qt::PointingHandCursor);
    QFont underlined = m_newAccount->font();
    underlined.setUnderline(true);
    m_newAccount->setFont(underlined);

    languageChange();
    // At least 360 by 100: the controls reach x = 354 (4 + 350) and y = 89 (73 + 16).
    resize(minimumSizeHint().expandedTo(QSize(360, 100)));

    connect(m_comboListLogin, &QComboBox::editTextChanged, this, &CAuthorizeIds::LoginTextChanged);
    connect(m_editPassword, &QLineEdit::textChanged, this, &CAuthorizeIds::PasswordTextChanged);
    // Relies on the box being editable, since lineEdit() is null otherwise.
    connect(m_comboListLogin->lineEdit(), &QLineEdit::returnPressed, this, &CAuthorizeIds::ReturnPressed);
    connect(m_editPassword, &QLineEdit::returnPressed, this, &CAuthorizeIds::ReturnPressed);
    connect(m_buttonLogin, &QPushButton::released, this, &CAuthorizeIds::ReturnPressed);
    connect(m_newAccount, &QPushButton::clicked, this, &CAuthorizeIds::GetNewAccountClicked);

    m_comboListLogin->setFocus(Qt::OtherFocusReason);
    setTabOrder(m_comboListLogin, m_editPassword);
    setTabOrder(m_editPassword, m_buttonLogin);
    // Closes the Tab cycle over the three controls; the new-account label takes no focus and stays
    // out of it.
    setTabOrder(m_buttonLogin, m_comboListLogin);
}

void CAuthorizeIds::languageChange()
{
    setWindowTitle(legacy::text("M0336"));
    m_textLogin->setText(legacy::text("M0333"));
    m_textPassword->setText(legacy::text("M0334"));
    m_newAccount->setText(legacy::text("M0335"));
    m_buttonLogin->setText(tr("Ok"));
    // The order is fixed by setPopupMenuText: undo, redo, cut, copy, paste, clear, select all. The
    // box and the password field take the same seven.
    const QString texts[7] = {legacy::text("M0053"), legacy::text("M0054"), legacy::text("C0109"),
                              legacy::text("C0107"), legacy::text("C0108"), legacy::text("M0301"),
                              legacy::text("M0177")};
    m_comboListLogin->setPopupMenuText(texts[0], texts[1], texts[2], texts[3], texts[4], texts[5], texts[6]);
    m_editPassword->setPopupMenuText(texts[0], texts[1], texts[2], texts[3], texts[4], texts[5], texts[6]);
}

void CAuthorizeIds::changeEvent(QEvent* event)
{
    // A null m_textLogin means the controls are not built yet, and languageChange would write
    // through null pointers.
    if (event->type() == QEvent::LanguageChange && m_textLogin)
        languageChange();
    QDialog::changeEvent(event);
}

void CAuthorizeIds::showEvent(QShowEvent* event)
{
    // Rearms the login action, so a dialog shown again after an accepted login can accept once
    // more.
    m_loginTaken = false;
    QDialog::showEvent(event);
}

QString& CAuthorizeIds::GetLastLogin(QString& login)
{
    mwiLoginItem item;
    std::memset(&item, 0, sizeof(item));
    legacy::Host().GetLastLogin(&item);
    login = legacy::boundedUtf16(item.login, 255);
    return login;
}

// Asks the host twice: first for the count, then for the names, written into a buffer sized from
// that count. Names are appended, so whatever the list already holds stays.
void CAuthorizeIds::GetListLastLogin(QStringList& list)
{
    mwiListLastLogin record;
    std::memset(&record, 0, sizeof(record));
    legacy::Host().getCountListLastLogin(&record);
    if (record.count <= 0)
        return;
    std::vector<unsigned short> units;
    try {
        // One entry is 1024 UTF-16 units, so 3 names need 3072 units and the last begins at 2048.
        // Widening to size_t first keeps the product from overflowing int. If memory runs out the
        // list is left as it was.
        units.assign(size_t(record.count) * 1024, 0);
    } catch (const std::bad_alloc&) {
        return;
    }
    record.entries = reinterpret_cast<unsigned short(*)[1024]>(units.data());
    legacy::Host().getListLastLogin(&record);
    for (int i = 0; i < record.count; ++i)
        list.append(legacy::boundedUtf16(units.data() + size_t(i) * 1024, 1024));
}

bool CAuthorizeIds::TestText() const
{
    return !m_editPassword->text().isEmpty() && !m_comboListLogin->currentText().isEmpty();
}

void CAuthorizeIds::LoginTextChanged(const QString&)
{
    m_buttonLogin->setEnabled(TestText());
}

void CAuthorizeIds::PasswordTextChanged(const QString&)
{
    m_buttonLogin->setEnabled(TestText());
}

void CAuthorizeIds::ReturnPressed()
{
    // Return in a field arrives even while the button is disabled, so the text is tested again
    // here.
    if (m_loginTaken || !TestText())
        return;
    // Set before accept(), so a second signal from the same key press finds it and stops.
    m_loginTaken = true;
    m_account = m_comboListLogin->currentText();
    m_password = m_editPassword->text();
    accept();
}

void CAuthorizeIds::GetNewAccountClicked()
{
    OpenBrowser(legacy::Host().GetAccountNew());
}

// Both accept() and reject() end here, so Escape and the close box are covered too. After
// acceptance the values stay for the opener until a later rejection or the destructor.
void CAuthorizeIds::done(int result)
{
    // A rejected form hands nothing on: the typed password goes at once.
    if (result != QDialog::Accepted)
        wipe();
    QDialog::done(result);
}

void CAuthorizeIds::wipe()
{
    wipeText(m_password);
    m_account.clear();
    if (m_editPassword) {
        QString typed = m_editPassword->text();
        wipeText(typed);
        // Emits textChanged when there was text, which also disables the login button through
        // PasswordTextChanged.
        m_editPassword->clear();
    }
}
