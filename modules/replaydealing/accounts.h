// The simulated accounts: one per login and password pair, with the two
// connections of its client, its user information and deal-type setting.
// The money, the position book and the account operations are the deal
// code's.
#pragma once

#include "modules/dealing/protocol/options.h"
#include "modules/dealing/protocol/serverbodies.h"

#include <QRecursiveMutex>
#include <QString>

#include <memory>
#include <vector>

namespace dealingClient {
class CDealingClientOnSocket;
}

namespace gmdealer {
// The edition's dealer parameters as the module copied them.
struct DealingParameters
{
    float oneOffCommission = 0.2f;
    float commission = 0.4f;
    float limit = 1.2f;
    int32_t fourth = 0;
};
// The starting balance of every account.
inline constexpr double kStartDeposit = 5000.0;
} // namespace gmdealer

namespace Database {

class CClientServer
{
public:
    CClientServer(const QString& login, const QString& password, const gmdealer::DealingParameters& parameters);

    void InitDefUserInfo(const gmdealer::DealingParameters& parameters);
    void ChangeDepo(float balance) { m_info.deposit = balance; }
    double deposit() const { return m_info.deposit; }
    // The 70-byte record and the login, as packet 213 carries them.
    const wire::UserInfoStep& userInfo() const { return m_info; }
    const QString& login() const { return m_login; }
    const QString& password() const { return m_password; }
    int getCountPosition() const { return 0; }

private:
    wire::UserInfoStep m_info;
    QString m_login;
    QString m_password;
    int32_t m_kind = 2;
};

} // namespace Database

namespace main_client {

enum TypeForSocket { tsData = 0, tsDealer = 1, tsAny = 2 };

class CMainClient
{
public:
    CMainClient(const QString& login, const QString& password, int32_t sessionId,
                const gmdealer::DealingParameters& parameters);

    // Under the account list's lock.
    void SetDealerSocket(dealingClient::CDealingClientOnSocket* connection) { m_dealer = connection; }
    void SetDataSocket(dealingClient::CDealingClientOnSocket* connection) { m_data = connection; }
    // The connection; SocketExistException while there is none.
    dealingClient::CDealingClientOnSocket* getDealingSocket() const;
    dealingClient::CDealingClientOnSocket* getDataSocket() const;
    dealingClient::CDealingClientOnSocket* dealerSocket() const { return m_dealer; }
    dealingClient::CDealingClientOnSocket* dataSocket() const { return m_data; }

    bool isMainClient(const QString& login, const QString& password) const;
    QString getName() const { return m_store ? m_store->login() : QString(); }
    double getDepo() const { return m_store ? m_store->deposit() : 0; }
    const Database::CClientServer* store() const { return m_store.get(); }
    int32_t sessionId() const { return m_sessionId; }
    int16_t typeWord() const { return 2; }
    const options::Server& traderOptions() const { return m_options; }
    // The deal-type members in the order of packet 185.
    wire::QuoteTypeInfo quoteType() const;
    void setQuoteType(int32_t requestId, int16_t dealType, int16_t range);

private:
    dealingClient::CDealingClientOnSocket* m_dealer = nullptr;
    dealingClient::CDealingClientOnSocket* m_data = nullptr;
    std::unique_ptr<Database::CClientServer> m_store;
    options::Server m_options;
    int32_t m_sessionId;
    int32_t m_lastRequestId = -1;
    int16_t m_dealType = 1;
    int16_t m_range = -1;
    int16_t m_minRange = 0;
    int16_t m_maxRange = 99;
};

class CListMainclient
{
public:
    CListMainclient() = default;
    CListMainclient(const CListMainclient&) = delete;
    CListMainclient& operator=(const CListMainclient&) = delete;

    void addClient(std::unique_ptr<CMainClient> account);
    // The first account that holds the connection in that role (tsAny: either).
    CMainClient* findClientForDealing(const dealingClient::CDealingClientOnSocket* connection,
                                      TypeForSocket type) const;
    CMainClient* findClient(const QString& login, const QString& password) const;
    // Clears the connection from every account that holds it; the last such account.
    CMainClient* CloseSocket(const dealingClient::CDealingClientOnSocket* connection);
    int count() const;

    // Held around whatever reads or changes an account's connections.
    QRecursiveMutex& mutex() const { return m_mutex; }

private:
    std::vector<std::unique_ptr<CMainClient>> m_accounts;
    mutable QRecursiveMutex m_mutex;
};

} // namespace main_client
