#include "modules/mainwindow/proxy/proxydata.h"

#include "modules/mainwindow/mainwindow.h"
#include "modules/mainwindow/mainwindowmodule.h"
#include "modules/mainwindow/mainwindowservices.h"
#include "modules/mainwindow/proxy/edittypelot.h"
#include "modules/mainwindow/proxy/proxyform.h"
#include "modules/mainwindow/proxy/secretstore.h"

#include "modkit/gui/fxmessagebox.h"
#include "modkit/module/log.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/propertyrecords.h"
#include "modkit/settings/brokenfile.h"
#include "modkit/settings/inifiles.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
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
    // The list's editors go before the page they edit.
    m_list.reset();
    m_page.reset();
    m_password.fill(0);
}

CMyPropertyProxy* CProxyData::form() const
{
    return m_item ? m_item->form() : nullptr;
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
        // Out of the file even when the keyring refuses it: the trader is
        // told once the main window shows.
        m_untoldLossAtStart = !m_secrets->write(kPasswordKey, m_password);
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

void CProxyData::storedInfo(mwiProxyState& record) const
{
    std::memset(&record, 0, sizeof(record));
    record.enabled = m_enabled ? 1 : 0;
    copyText(record.server, sizeof(record.server), m_server);
    record.port = m_port;
    copyText(record.login, sizeof(record.login), m_login);
    copyText(record.password, sizeof(record.password), m_password);
}

void CProxyData::WriteProxyInfo(const mwiProxyState& record)
{
    m_enabled = record.enabled != 0;
    m_server = textOf(record.server, sizeof(record.server)).left(254);
    m_port = record.port;
    m_login = textOf(record.login, sizeof(record.login)).left(254);
    m_password = textOf(record.password, sizeof(record.password)).left(254);
}

bool CProxyData::SaveProxyData(bool* passwordKept)
{
    if (passwordKept)
        *passwordKept = true;
    inifiles transport(filePath().toLocal8Bit().constData(), true);
    int failed = transport.WriteInteger(kSection, "EnableProxy", m_enabled ? 1 : 0);
    failed |= transport.WriteInteger(kSection, "PortProxy", m_port);
    failed |= transport.WriteString(kSection, "ServerProxy", m_server.constData());
    failed |= transport.WriteString(kSection, "LoginProxy", m_login.isEmpty() ? "" : m_login.toBase64().constData());
    // The password goes to the secret store only, and only a new one.
    failed |= transport.WriteString(kSection, "PasswordProxy", "");
    if (m_password != m_secrets->read(kPasswordKey)) {
        const bool kept = m_secrets->write(kPasswordKey, m_password);
        if (passwordKept)
            *passwordKept = kept;
    }
    return failed == 0;
}

QString CProxyData::PasswordNotKeptText()
{
    return QStringLiteral("The proxy password could not be stored in the desktop keyring (no keyring answered, or it "
                          "refused the password). It is used until the program ends; after the next start, type it "
                          "again on the Proxy page.");
}

void CProxyData::TellPasswordNotKept(QWidget* parent)
{
    const QString text = PasswordNotKeptText();
    LogHelper::ShowLogInfo(LOG_SYSTEM, LOG_ERROR, text);
    CFxMessageBox::warning(parent, m_module->tr("C0071Warn"), text, QMessageBox::Ok, QMessageBox::Ok);
}

void CProxyData::TellPasswordNotKeptAtStart(QWidget* parent)
{
    if (!m_untoldLossAtStart || !parent)
        return;
    m_untoldLossAtStart = false;
    // Once the start has run to its end, not inside it.
    QTimer::singleShot(0, parent, [this, parent] { TellPasswordNotKept(parent); });
}

void CProxyData::InitInterfaceData()
{
    const QString title = m_module->tr("M0206");
    CORE_OBJECT_SYSTEM owner{m_module->OwnInterface(), this};
    // A new page replaces the old one; its editors go first.
    m_list.reset();
    m_item = nullptr;
    m_page = std::make_shared<CPropertyWork>(m_module->OwnInterface(), m_module->OwnInterface(), this,
                                             m_module->SendCallback());
    m_list = std::make_shared<CListOnePropery>(m_page.get());
    m_page->ReInicDatePage(title, title, title, owner);
    const int group = m_page->CreatePropertyGroup(m_module->tr("M0205"));
    auto* item = new CEditTypeLot(m_page.get(), this, group, 0, title, title);
    if (m_list->addProperty(item))
        m_item = item;
}

void CProxyData::ReleasePage()
{
    m_list.reset();
    m_item = nullptr;
    m_page.reset();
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
    // The hosts write the area of the page's one item into the page.
    send(m_module->OwnInterface(), shown ? int(PROPERTY_RESHOW_PAGE) : int(PROPERTY_SHOW_PAGE),
         reinterpret_cast<FX_WPARAM>(&page), 0);
    if (m_list)
        m_list->inicWidget();
}

int CProxyData::applyProperty(PROPERTY_PAGE* page, int32_t& apply)
{
    if (!page || !m_page || !m_list)
        return 1;
    // A page left without applying takes nothing of the form.
    if (apply == 0)
        return 0;
    if (CMyPropertyProxy* shown = form(); shown && shown->RefusePort()) {
        apply = 0;
        return 0;
    }
    // The stored setting, not the game mode's empty answer: a change made in
    // game mode is a change all the same.
    mwiProxyState before;
    storedInfo(before);
    m_page->CopyPage(*page);
    stateChangeProperty state;
    m_list->checkParameters(state);
    mwiProxyState after;
    storedInfo(after);
    bool saved = true;
    bool passwordKept = true;
    if (before != after) {
        saved = SaveProxyData(&passwordKept);
        // The new values are in force either way: the modules take them now.
        coreChangeGlobalParameters change{0, 0};
        if (FX_MESSAGE_CALLBACK send = m_module->SendCallback())
            send(m_module->CoreHandle(), CORE_CHANGE_GLOBAL_PARAMETERS, reinterpret_cast<FX_WPARAM>(&change), 0);
    }
    std::memset(&before, 0, sizeof(before));
    std::memset(&after, 0, sizeof(after));
    // A new password the keyring did not take is told at this Apply; the
    // same password applied again is not handed over again, so not told
    // again either.
    if (!passwordKept)
        TellPasswordNotKept(m_module->GetMainWindow());
    if (saved)
        return 0;
    // Only this run has the new setting: the next start reads the old file.
    const QString text = "Proxy setting not written: " + filePath() + ". It applies until the program ends.";
    LogHelper::ShowLogInfo(LOG_SYSTEM, LOG_ERROR, text);
    // The user hears of a file once a run: the save's own notice may have
    // told this one already.
    if (!fx::FirstNoticeOfFile(filePath()))
        return 1;
    CFxMessageBox::warning(m_module->GetMainWindow(), m_module->tr("C0071Warn"), text, QMessageBox::Ok,
                           QMessageBox::Ok);
    return 1;
}
