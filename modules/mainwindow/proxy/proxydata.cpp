#include "modules/mainwindow/proxy/proxydata.h"

#include "modules/mainwindow/mainwindowmodule.h"
#include "modules/mainwindow/mainwindowservices.h"
#include "modules/mainwindow/proxy/proxyform.h"
#include "modules/mainwindow/proxy/secretstore.h"

#include "modkit/records/coremessages.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/propertyrecords.h"
#include "modkit/settings/inifiles.h"

#include <QApplication>
#include <QWidget>

#include <cstring>

namespace {
const char kSection[] = "CommonProxy";
const char kPasswordKey[] = "proxy";

QByteArray readText(inifiles& ini, const char* key, const char* fallback)
{
    char buffer[255];
    std::memset(buffer, 0, sizeof(buffer));
    ini.ReadString(kSection, key, fallback, buffer, sizeof(buffer));
    return QByteArray(buffer, int(strnlen(buffer, sizeof(buffer) - 1)));
}

void copyText(char* target, size_t size, const QByteArray& text)
{
    std::memset(target, 0, size);
    std::memcpy(target, text.constData(), std::min(size - 1, size_t(text.size())));
}

QByteArray textOf(const char* field, size_t size)
{
    return QByteArray(field, int(strnlen(field, size)));
}

QVector<unsigned short> units(const QString& text)
{
    QVector<unsigned short> result(text.size() + 1, 0);
    std::memcpy(result.data(), text.utf16(), size_t(text.size()) * 2);
    return result;
}
} // namespace

bool operator!=(const mwiProxyState& a, const mwiProxyState& b)
{
    return a.enabled != b.enabled || a.port != b.port ||
        textOf(a.server, sizeof(a.server)) != textOf(b.server, sizeof(b.server)) ||
        textOf(a.login, sizeof(a.login)) != textOf(b.login, sizeof(b.login)) ||
        textOf(a.password, sizeof(a.password)) != textOf(b.password, sizeof(b.password));
}

CProxyData::CProxyData(CMainWindowModule* module, CSecretStore* secrets) : m_module(module), m_secrets(secrets)
{
}

CProxyData::~CProxyData()
{
    delete m_form.data();
}

CMyPropertyProxy* CProxyData::form() const
{
    return m_form.data();
}

QString CProxyData::filePath() const
{
    return m_folder + "/transport.cfg";
}

void CProxyData::InitData()
{
    inifiles transport(filePath().toLocal8Bit().constData(), true);
    m_enabled = transport.ReadInteger(kSection, "EnableProxy", 0) == 1;
    m_port = transport.ReadInteger(kSection, "PortProxy", 3128);
    m_server = readText(transport, "ServerProxy", "");
    m_login = QByteArray::fromBase64(readText(transport, "LoginProxy", ""));
    // A password an older version left in the file moves into the secret
    // store, and the file keeps no trace of it.
    const QByteArray stored = readText(transport, "PasswordProxy", "");
    if (!stored.isEmpty()) {
        m_password = QByteArray::fromBase64(stored);
        m_secrets->write(kPasswordKey, m_password);
        transport.WriteString(kSection, "PasswordProxy", "");
    } else {
        // Asked now, before the event loop runs, so that no request waits on
        // the keyring later.
        m_password = m_secrets->read(kPasswordKey);
    }
}

void CProxyData::GiveProxyInfo(mwiProxyState& record, bool base64) const
{
    std::memset(&record, 0, sizeof(record));
    if (m_module->GetMainWindow() && m_module->services().gameMode())
        return;
    record.enabled = m_enabled ? 1 : 0;
    copyText(record.server, sizeof(record.server), m_server);
    record.port = m_port;
    copyText(record.login, sizeof(record.login), base64 ? m_login.toBase64() : m_login);
    copyText(record.password, sizeof(record.password), base64 ? m_password.toBase64() : m_password);
}

void CProxyData::WriteProxyInfo(const mwiProxyState& record)
{
    m_enabled = record.enabled != 0;
    m_server = textOf(record.server, sizeof(record.server)).left(254);
    m_port = record.port;
    m_login = textOf(record.login, sizeof(record.login)).left(254);
    m_password = textOf(record.password, sizeof(record.password)).left(254);
}

bool CProxyData::SaveProxyData()
{
    inifiles transport(filePath().toLocal8Bit().constData(), true);
    int failed = transport.WriteInteger(kSection, "EnableProxy", m_enabled ? 1 : 0);
    failed |= transport.WriteInteger(kSection, "PortProxy", m_port);
    failed |= transport.WriteString(kSection, "ServerProxy", m_server.constData());
    failed |= transport.WriteString(kSection, "LoginProxy", m_login.isEmpty() ? "" : m_login.toBase64().constData());
    // The password goes to the secret store only, and only a new one.
    failed |= transport.WriteString(kSection, "PasswordProxy", "");
    if (m_password != m_secrets->read(kPasswordKey))
        m_secrets->write(kPasswordKey, m_password);
    return failed == 0;
}

void CProxyData::InitInterfaceData()
{
    const QString title = m_module->tr("M0206");
    m_page.reset(new CPropertyHead());
    CORE_OBJECT_SYSTEM owner{m_module->OwnInterface(), this};
    m_page->ReInicDatePage(title, title, title, owner);
    const int group = m_page->CreatePropertyGroup(m_module->tr("M0205"));
    m_page->AddPropertyWidget(group, units(title).data(), units(title).data(), 205, 195);
}

void CProxyData::ShowPropertyProxy()
{
    FX_MESSAGE_CALLBACK send = m_module->SendCallback();
    if (!m_page || !send || !m_module->OwnInterface())
        return;
    PROPERTY_PAGE& page = m_page->page();
    int32_t shown = 0;
    send(m_module->OwnInterface(), PROPERTY_IS_SHOW, reinterpret_cast<FX_WPARAM>(&page),
         reinterpret_cast<FX_LPARAM>(&shown));
    send(m_module->OwnInterface(), shown ? int(PROPERTY_RESHOW_PAGE) : int(PROPERTY_SHOW_PAGE),
         reinterpret_cast<FX_WPARAM>(&page), 0);

    // The hosts wrote the area of the page's one item into the page.
    delete m_form.data();
    const PROPERTY* item = m_page->getPropertyItem(0, 0);
    if (!item || item->type != PROPERTY_WIDGET || !item->value)
        return;
    const auto* area = static_cast<const PROPERTY_WIDGET_VALUE*>(item->value);
    auto* container = reinterpret_cast<QWidget*>(area->window);
    if (!container || !QApplication::allWidgets().contains(container))
        return;
    try {
        mwiProxyState values;
        GiveProxyInfo(values, false);
        m_form = new CMyPropertyProxy(values, container);
        m_form->resize(area->width, area->height);
        m_form->show();
    } catch (...) {
        delete m_form.data();
        m_module->ReportUnknownThrow("CProxyData::ShowPropertyProxy");
    }
}

int CProxyData::applyProperty(PROPERTY_PAGE* page, int apply)
{
    if (!page || !m_page)
        return 1;
    mwiProxyState before;
    GiveProxyInfo(before, false);
    m_page->CopyPage(*page);
    if (m_form) {
        mwiProxyState edited;
        m_form->GetData(edited);
        WriteProxyInfo(edited);
    }
    if (apply == 0)
        return 0;
    mwiProxyState after;
    GiveProxyInfo(after, false);
    if (before != after) {
        SaveProxyData();
        coreChangeGlobalParameters change{0, 0};
        if (FX_MESSAGE_CALLBACK send = m_module->SendCallback())
            send(m_module->CoreHandle(), CORE_CHANGE_GLOBAL_PARAMETERS, reinterpret_cast<FX_WPARAM>(&change), 0);
    }
    std::memset(&before, 0, sizeof(before));
    std::memset(&after, 0, sizeof(after));
    return 0;
}
