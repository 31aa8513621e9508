/*
 * Keeps one dealing account record and turns menu and tool bar commands into messages for the
 * dealing module. Messages go out through the module's callback, with the dealing interface as
 * their address. The account arrives by event: ReciveMessage passes an added or deleted account on
 * to SetAuthorizeAccount or DelAuthorizeAccount, which refresh the record, its kind and the
 * no-account flag together. Commands first pass IsEnableAction, which looks at the session in that
 * record, so SubscribeEvents has to run before they can succeed.
 */
#include "modules/mainwindow/tradeevents.h"

#include "modkit/gui/fxmessagebox.h"
#include "modkit/module/module.h"
#include "modkit/records/coremessages.h"

#include <cstring>

CTradeEvents::CTradeEvents(CModule* module, void* dealingInterface)
    : m_module(module), m_dealingInterface(dealingInterface)
{
    // The zeroed record has session 0, which IsEnableAction reads as nobody logged in.
    std::memset(&m_account, 0, sizeof(m_account));
}

int CTradeEvents::kindOfType(int32_t accountType)
{
    // The incoming codes are not the enum's values: 0 becomes Real, which is 1, and 1 becomes
    // Demo, which is 0. A plain cast would swap the two.
    switch (accountType) {
    case 0:
        return Real;
    case 1:
        return Demo;
    case 2:
        return Contest;
    case 3:
        return Prize;
    default:
        return NoAccount;
    }
}

int CTradeEvents::send(int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    // Without a callback the result is -1, while a command refused for want of an account gives 0.
    if (!m_module || !m_module->SendCallback())
        return -1;
    return m_module->SendCallback()(m_dealingInterface, message, wparam, lparam);
}

void CTradeEvents::SubscribeEvents()
{
    if (!m_module || !m_module->SendCallback())
        return;
    coreSubscribeEvent record;
    // Zeroing first and copying one character less than the field holds keeps the name terminated
    // at any length.
    std::memset(&record, 0, sizeof(record));
    std::strncpy(record.name, DealingEventName, sizeof(record.name) - 1);
    record.handle = m_module->OwnInterface();
    record.object = this;
    record.mask = -1;
    // The subscription is addressed to the core, so it cannot go through send(), which addresses
    // the dealing interface.
    m_module->SendCallback()(m_module->CoreHandle(), CORE_SUBSCRIBE_EVENT, reinterpret_cast<FX_WPARAM>(&record), 0);
    GetListAccount();
}

void CTradeEvents::GetListAccount()
{
    if (!m_dealingInterface)
        return;
    // Room for one record is offered, and it is m_account itself, so no copy step follows the
    // call.
    fxdListDealAccount list;
    list.count = 1;
    list.accounts = &m_account;
    send(FXD_GET_LIST_ACCOUNT, reinterpret_cast<FX_WPARAM>(&list), 0);
}

int CTradeEvents::ReciveMessage(int code, const void* payload)
{
    if (code == FXD_ADD_ACCOUNT)
        SetAuthorizeAccount(static_cast<const fxdDealAccount*>(payload));
    else if (code == FXD_DEL_ACCOUNT)
        DelAuthorizeAccount(static_cast<const fxdDealAccount*>(payload));
    // Other event codes are ignored, and the answer is 0 for them as well.
    return 0;
}

void CTradeEvents::SetAuthorizeAccount(const fxdDealAccount* account)
{
    if (!m_dealingInterface || !account)
        return;
    std::memcpy(&m_account, account, sizeof(m_account));
    m_accountKind = kindOfType(m_account.accountKind);
    m_noAccount = 0;
}

void CTradeEvents::DelAuthorizeAccount(const fxdDealAccount* account)
{
    if (!m_dealingInterface || !account)
        return;
    // Whichever account went, the kept one is no longer trusted.
    std::memset(&m_account, 0, sizeof(m_account));
    m_accountKind = NoAccount;
    m_noAccount = 1;
    // Called last, so a handler that asks for the account already finds it cleared.
    if (m_accountGone)
        m_accountGone();
}

bool CTradeEvents::IsEnableAction()
{
    if (m_account.session)
        return true;
    // The notice is logged and shown at each refused command; without a module its texts are
    // empty.
    const QString text = m_module ? m_module->tr("EX0083") : QString();
    LogHelper::ShowLogInfo(LOG_USER, LOG_INFO, text);
    CFxMessageBox::information(m_noticeParent ? m_noticeParent() : nullptr,
                               m_module ? m_module->tr("C0071Warn") : QString(), text, QMessageBox::Ok,
                               QMessageBox::Ok);
    return false;
}

int CTradeEvents::sendChangePos(int message, int operation)
{
    if (!IsEnableAction())
        return 0;
    fxdChangePos record;
    std::memset(&record, 0, sizeof(record));
    // The session is filled in here, so callers choose only the message and the operation.
    record.session = m_account.session;
    record.operation = operation;
    return send(message, reinterpret_cast<FX_WPARAM>(&record), 0);
}

int CTradeEvents::sendForSession(int message)
{
    if (!IsEnableAction())
        return 0;
    // The session itself travels as the parameter, not the address of a record as in
    // sendChangePos.
    return send(message, reinterpret_cast<FX_WPARAM>(m_account.session), 0);
}

int CTradeEvents::SetPosition()
{
    return sendChangePos(FXD_SET_POS_WORK, 0);
}

int CTradeEvents::SetClosePosition()
{
    // Same message as SetPosition; only the operation, 1 instead of 0, tells them apart.
    return sendChangePos(FXD_SET_POS_WORK, 1);
}

int CTradeEvents::SetPositionWizard()
{
    return sendChangePos(FXD_SET_POS_WORK_WIZARD, 3);
}

int CTradeEvents::SetLimit()
{
    if (!IsEnableAction())
        return 0;
    fxdChangeOrder record;
    std::memset(&record, 0, sizeof(record));
    record.session = m_account.session;
    record.operation = 0;
    return send(FXD_SET_ORDER_WORK, reinterpret_cast<FX_WPARAM>(&record), 0);
}

int CTradeEvents::ShowTerminalReport()
{
    return sendForSession(FXD_SHOW_REPORT);
}

int CTradeEvents::ShowTerminalProperty()
{
    return sendForSession(FXD_SHOW_PROPERTY);
}

int CTradeEvents::ShowChahgePassword()
{
    return sendForSession(FXD_CHANGE_PASSWORD);
}

int CTradeEvents::ShowChahgeDepo()
{
    return sendForSession(FXD_CHANGE_DEPO);
}

int CTradeEvents::ShowLogout()
{
    return sendForSession(FXD_LOG_OUT);
}

int CTradeEvents::ShowTerminalVersion()
{
    return sendForSession(FXD_SHOW_DEALING_PROTOCOL);
}

int CTradeEvents::ShowAddDepo()
{
    return sendForSession(FXD_REPLENISH_DEMO_ACCOUNT);
}

int CTradeEvents::IsDealingBusy()
{
    // Starts at 0 so that a call that goes unanswered reads as not busy. IsEnableAction is left
    // out here, so asking never raises the notice.
    unsigned char busy = 0;
    if (m_dealingInterface)
        send(FXD_IS_DEALING_BUSY, reinterpret_cast<FX_WPARAM>(m_account.session), reinterpret_cast<FX_LPARAM>(&busy));
    return busy ? 1 : 0;
}
