/*
 * Shows the proxy settings as editable widgets, turns them back into a record and starts a
 * connection test on what is typed. The constructor fills the widgets from a record and connects
 * the signals last. The switch then drives which fields can be used, and edits of host or port
 * decide about the Test button. A test first passes the port check, then reads the widgets into a
 * record and hands a copy to the modal test dialog. On destruction the owner, if there is one, is
 * told first.
 */
#include "modules/mainwindow/proxy/proxyform.h"

#include "modules/mainwindow/proxy/edittypelot.h"
#include "modules/mainwindow/proxy/proxytestdialog.h"

#include "modkit/gui/fxmessagebox.h"
#include "modkit/module/log.h"
#include "modkit/module/module.h"
#include "modkit/ui/refusedkeys.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSpinBox>

#include <cstring>

namespace {
// Falls back to the English text when there is no module, or when tr() gives back an empty text or
// the key itself.
QString text(const char* key, const char* english)
{
    CModule* module = GetModule();
    if (!module)
        return QString::fromLatin1(english);
    const QString translated = module->tr(key);
    return translated.isEmpty() || translated == QLatin1String(key) ? QString::fromLatin1(english) : translated;
}

// The length is bounded by the array, so a field filled to its last byte without a terminator is
// not read past its end.
QString field(const char* bytes, size_t size)
{
    return QString::fromLatin1(bytes, int(strnlen(bytes, size)));
}

void copyField(char* target, size_t size, const QString& value)
{
    // Latin-1 gives one byte per character, so the cut at 254 never splits one. The target is
    // zeroed first and at most size - 1 bytes are copied, so a terminator remains and no tail of a
    // longer old text survives.
    const QByteArray bytes = value.toLatin1().left(254);
    std::memset(target, 0, size);
    std::memcpy(target, bytes.constData(), std::min(size - 1, size_t(bytes.size())));
}

// Printable Latin-1, no control characters.
QRegularExpression printable()
{
    // Keeping input within Latin-1 means toLatin1() in copyField() replaces no character of a
    // login or password.
    return QRegularExpression(QStringLiteral("[\\x{20}-\\x{7E}\\x{A0}-\\x{FF}]*"));
}

QLabel* label(const QString& caption, QWidget* parent, const QRect& at)
{
    auto* result = new QLabel(caption, parent);
    result->setGeometry(at);
    return result;
}
} // namespace

CMyPropertyProxy::CMyPropertyProxy(CEditTypeLot* owner, const mwiProxyState& values, QWidget* parent)
    : QWidget(parent), m_owner(owner), m_openedPort(values.port)
{
    setObjectName("ProxyForm");
    m_enable = new QCheckBox(text("M0210", "Enable proxy server"), this);
    m_enable->setObjectName("EnableProxy");
    m_enable->setGeometry(4, 5, 189, 19);
    // The value 1 alone ticks the box; another non-zero value shows the proxy as off.
    m_enable->setChecked(values.enabled == 1);
    label(text("M0208", "Address"), this, QRect(4, 30, 61, 20));
    m_server = new QLineEdit(field(values.server, sizeof(values.server)), this);
    m_server->setObjectName("ServerProxy");
    m_server->setGeometry(81, 30, 115, 20);
    // A host name or an IPv4 address.
    m_server->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z0-9.\\-]*")), m_server));
    label(text("M0207", "Port"), this, QRect(4, 50, 61, 20));
    // The text is set before the validator exists, so a stored port of 0 appears as "0". HasPort()
    // refuses it, and GetData() then returns the opened port, the same 0.
    m_port = new QLineEdit(QString::number(values.port), this);
    m_port->setObjectName("PortProxy");
    m_port->setValidator(new QIntValidator(1, 65535, m_port));
    refusedkeys::guard(m_port);
    m_port->setGeometry(126, 51, 70, 20);
    label(text("M0209", "Login"), this, QRect(4, 80, 61, 20));
    m_login = new QLineEdit(field(values.login, sizeof(values.login)), this);
    m_login->setObjectName("LoginProxy");
    m_login->setGeometry(81, 80, 115, 20);
    // 189 characters are 189 Latin-1 bytes, and 189 / 3 * 4 = 252 Base64 characters. 190 would
    // need 256, over the limit of 254.
    m_login->setMaxLength(MostCredentialCharacters);
    m_login->setValidator(new QRegularExpressionValidator(printable(), m_login));
    label(text("Tr0092Pwd", "Password"), this, QRect(4, 100, 61, 20));
    m_password = new QLineEdit(field(values.password, sizeof(values.password)), this);
    m_password->setObjectName("PasswordProxy");
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setGeometry(81, 101, 115, 20);
    m_password->setMaxLength(MostCredentialCharacters);
    m_password->setValidator(new QRegularExpressionValidator(printable(), m_password));
    auto* group = new QGroupBox(text("M0211", "Test settings"), this);
    group->setFlat(true);
    group->setGeometry(4, 125, 186, 23);
    label(text("M0213", "Deadline for one try"), this, QRect(4, 147, 143, 16));
    m_deadline = new QSpinBox(this);
    m_deadline->setObjectName("Deadline");
    m_deadline->setRange(4, 12);
    m_deadline->setValue(4);
    refusedkeys::guardSpinBox(m_deadline);
    m_deadline->setGeometry(152, 144, 44, 20);
    m_test = new QPushButton(text("M0212", "Test"), this);
    m_test->setObjectName("Test");
    m_test->setGeometry(70, 174, 60, 20);
    resize(minimumSizeHint().expandedTo(QSize(199, 203)));

    // Connected after the fields are filled, so the opening values fire no slot; the call at the
    // end of the constructor sets the first enabled state instead.
    connect(m_enable, &QCheckBox::stateChanged, this, &CMyPropertyProxy::CheckEnableData);
    connect(m_test, &QPushButton::released, this, &CMyPropertyProxy::RunTest);
    connect(m_server, &QLineEdit::textChanged, this, &CMyPropertyProxy::TestString);
    connect(m_port, &QLineEdit::textChanged, this, &CMyPropertyProxy::TestString);
    setTabOrder(m_enable, m_server);
    setTabOrder(m_server, m_port);
    setTabOrder(m_port, m_login);
    setTabOrder(m_login, m_password);
    setTabOrder(m_password, m_deadline);
    setTabOrder(m_deadline, m_test);
    CheckEnableData(0);
}

CMyPropertyProxy::~CMyPropertyProxy()
{
    // The body runs before QWidget deletes the children, so m_password is still valid here.
    if (m_owner)
        m_owner->ReInicWidget();
    // The typed password leaves no copy in the widget's memory.
    m_password->clear();
}

// The argument is ignored and the state is read from the box itself, which is why the constructor
// can pass 0.
void CMyPropertyProxy::CheckEnableData(int)
{
    const bool on = m_enable->isChecked();
    for (QWidget* widget :
         {static_cast<QWidget*>(m_server), static_cast<QWidget*>(m_port), static_cast<QWidget*>(m_login),
          static_cast<QWidget*>(m_password), static_cast<QWidget*>(m_deadline), static_cast<QWidget*>(m_test)})
        widget->setEnabled(on);
    // The loop has just enabled Test along with the fields; this disables it again when host or
    // port is empty.
    if (on)
        TestString(QString());
}

void CMyPropertyProxy::TestString(const QString&)
{
    // Looks only for empty fields. A port such as "0" leaves the button enabled and is refused
    // later by RunTest().
    m_test->setEnabled(!m_server->text().isEmpty() && !m_port->text().isEmpty());
}

void CMyPropertyProxy::GetData(mwiProxyState& record) const
{
    std::memset(&record, 0, sizeof(record));
    record.enabled = m_enable->isChecked() ? 1 : 0;
    // With 8080 opened and 70000 typed, the record gets 8080, so a caller that must know about the
    // bad input has to ask HasPort() or RefusePort().
    record.port = HasPort() ? m_port->text().toInt() : m_openedPort;
    copyField(record.server, sizeof(record.server), m_server->text());
    copyField(record.login, sizeof(record.login), m_login->text());
    copyField(record.password, sizeof(record.password), m_password->text());
}

bool CMyPropertyProxy::HasPort() const
{
    // The validator leaves a number above its top as intermediate text.
    bool number = false;
    const int port = m_port->text().toInt(&number);
    return number && port >= 1 && port <= 65535 && m_port->hasAcceptableInput();
}

bool CMyPropertyProxy::RefusePort()
{
    // With the switch off a bad port is no obstacle: the form can still be applied, and GetData()
    // falls back to the opened port.
    if (!m_enable->isChecked() || HasPort())
        return false;
    const QString warning = text("M0207", "Port") + " \"" + m_port->text() +
                            "\": the proxy port must be a number from 1 to 65535.";
    LogHelper::ShowLogInfo(LOG_USER, LOG_WARNING, warning);
    CFxMessageBox::warning(this, text("C0071Warn", "Warning"), warning, QMessageBox::Ok, QMessageBox::Ok);
    m_port->setFocus();
    return true;
}

void CMyPropertyProxy::RunTest()
{
    try {
        if (RefusePort())
            return;
        mwiProxyState values;
        GetData(values);
        CMyProxyTest test(this, values, m_deadline->value());
        // The dialog has its own copy by now, so the password in this one is wiped before the
        // modal loop, which can last long.
        std::memset(&values, 0, sizeof(values));
        test.exec();
    } catch (...) {
        // The slot is called from Qt's event handling, so an exception is reported here and goes
        // no further.
        if (CModule* module = GetModule())
            module->ReportUnknownThrow("CMyPropertyProxy::RunTest");
    }
}
