#include "modules/replaydealing/accounts.h"

#include "modules/replaydealing/dealerexceptions.h"

#include <QMutexLocker>

namespace Database {

CClientServer::CClientServer(const QString& login, const QString& password,
                             const gmdealer::DealingParameters& parameters)
    : m_login(login), m_password(password)
{
    InitDefUserInfo(parameters);
}

void CClientServer::InitDefUserInfo(const gmdealer::DealingParameters& parameters)
{
    m_info = wire::UserInfoStep();
    m_info.first = 1000;
    m_info.second = 50000000;
    m_info.third = 1000;
    m_info.deposit = gmdealer::kStartDeposit;
    m_info.oneOffCommission = double(parameters.oneOffCommission);
    m_info.rate = 0.15;
    m_info.leverage = 100;
    m_info.limit = double(parameters.limit);
    m_info.flagA = 1;
    m_info.flagB = 1;
    m_info.demo = 1;
    m_info.nameLength = static_cast<uint8_t>(qMin(m_login.size(), 255));
    m_info.login = m_login;
}

} // namespace Database

namespace main_client {

CMainClient::CMainClient(const QString& login, const QString& password, int32_t sessionId,
                         const gmdealer::DealingParameters& parameters)
    : m_store(std::make_unique<Database::CClientServer>(login, password, parameters)), m_sessionId(sessionId)
{
    m_options.SetOption(1, false);
    m_options.SetOption(2, true);
    m_options.SetOption(4, true);
    m_options.SetOption(8, false);
    m_options.SetOption(16, true);
}

dealingClient::CDealingClientOnSocket* CMainClient::getDealingSocket() const
{
    if (!m_dealer)
        throw gmdealer::SocketExistException("m_DealerSocket is null");
    return m_dealer;
}

dealingClient::CDealingClientOnSocket* CMainClient::getDataSocket() const
{
    if (!m_data)
        throw gmdealer::SocketExistException("m_DataSocket is null");
    return m_data;
}

bool CMainClient::isMainClient(const QString& login, const QString& password) const
{
    return m_store && m_store->login() == login && m_store->password() == password;
}

wire::QuoteTypeInfo CMainClient::quoteType() const
{
    wire::QuoteTypeInfo info;
    info.requestId = m_lastRequestId;
    info.dealType = m_dealType;
    info.range = m_range;
    info.minRange = m_minRange;
    info.maxRange = m_maxRange;
    return info;
}

void CMainClient::setQuoteType(int32_t requestId, int16_t dealType, int16_t range)
{
    m_lastRequestId = requestId;
    m_dealType = dealType;
    m_range = range;
}

void CListMainclient::addClient(std::unique_ptr<CMainClient> account)
{
    QMutexLocker lock(&m_mutex);
    m_accounts.push_back(std::move(account));
}

CMainClient* CListMainclient::findClientForDealing(const dealingClient::CDealingClientOnSocket* connection,
                                                   TypeForSocket type) const
{
    if (!connection)
        return nullptr;
    QMutexLocker lock(&m_mutex);
    for (const std::unique_ptr<CMainClient>& account : m_accounts) {
        if ((type != tsData && account->dealerSocket() == connection) ||
            (type != tsDealer && account->dataSocket() == connection))
            return account.get();
    }
    return nullptr;
}

CMainClient* CListMainclient::findClient(const QString& login, const QString& password) const
{
    QMutexLocker lock(&m_mutex);
    for (const std::unique_ptr<CMainClient>& account : m_accounts)
        if (account->isMainClient(login, password))
            return account.get();
    return nullptr;
}

CMainClient* CListMainclient::CloseSocket(const dealingClient::CDealingClientOnSocket* connection)
{
    if (!connection)
        return nullptr;
    QMutexLocker lock(&m_mutex);
    CMainClient* found = nullptr;
    for (const std::unique_ptr<CMainClient>& account : m_accounts) {
        if (account->dealerSocket() == connection) {
            account->SetDealerSocket(nullptr);
            found = account.get();
        } else if (account->dataSocket() == connection) {
            account->SetDataSocket(nullptr);
            found = account.get();
        }
    }
    return found;
}

int CListMainclient::count() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_accounts.size());
}

} // namespace main_client
