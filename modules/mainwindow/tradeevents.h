// The dealing account the main window follows and the commands its tool bar
// and menus send to the dealing module. The account comes from the dealing
// module's "DealingEvent"; without one, commands are refused with a notice.
#pragma once

#include "modkit/records/dealingrecords.h"
#include "modkit/records/corerecords.h"

#include <functional>

class CModule;
class QWidget;

class CTradeEvents
{
public:
    enum AccountKind { Demo = 0, Real = 1, Contest = 2, Prize = 3, NoAccount = 4 };

    explicit CTradeEvents(CModule* module, void* dealingInterface = nullptr);

    void setDealingInterface(void* handle) { m_dealingInterface = handle; }
    void* dealingInterface() const { return m_dealingInterface; }
    // The parent of the notice shown when no account is logged in.
    void setNoticeParent(std::function<QWidget*()> parent) { m_noticeParent = std::move(parent); }
    // Called when an account goes away: the module's business-game flag.
    void setAccountGoneHandler(std::function<void()> handler) { m_accountGone = std::move(handler); }

    const fxdDealAccount& account() const { return m_account; }
    int accountKind() const { return m_accountKind; }
    int noAccount() const { return m_noAccount; }
    static int kindOfType(int32_t accountType);

    // Subscribes to the dealing module's event and asks for the account
    // already logged in.
    void SubscribeEvents();
    void GetListAccount();
    // An event of "DealingEvent".
    int ReciveMessage(int code, const void* payload);
    void SetAuthorizeAccount(const fxdDealAccount* account);
    void DelAuthorizeAccount(const fxdDealAccount* account);

    bool IsEnableAction();
    int SetPosition();
    int SetClosePosition();
    int SetPositionWizard();
    int SetLimit();
    int ShowTerminalReport();
    int ShowTerminalProperty();
    int ShowChahgePassword();
    int ShowChahgeDepo();
    int ShowLogout();
    int ShowTerminalVersion();
    int ShowAddDepo();
    // 1 while the dealing module is busy; 0 also when it did not answer.
    int IsDealingBusy();

private:
    int sendChangePos(int message, int operation);
    int sendForSession(int message);
    int send(int message, FX_WPARAM wparam, FX_LPARAM lparam);

    CModule* m_module;
    void* m_dealingInterface;
    fxdDealAccount m_account;
    int32_t m_accountKind = NoAccount;
    int32_t m_noAccount = 1;
    std::function<QWidget*()> m_noticeParent;
    std::function<void()> m_accountGone;
};
