// The simulated accounts: one per login and password pair, with the two
// connections of its client, its user information and deal-type setting,
// its money, its position book and its history. Every account operation
// holds the account's own lock; the lock order is the server's (request
// queue, operation list, account list, account, output queue), so an
// operation may send but never takes the account list.
#pragma once

#include "modules/dealing/protocol/options.h"
#include "modules/dealing/protocol/serverbodies.h"
#include "modules/replaydealing/positionbook.h"
#include "modules/replaydealing/reports.h"

#include <QByteArray>
#include <QHash>
#include <QRecursiveMutex>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace dealingClient {
class CDealingClientOnSocket;
}
namespace main_client {
class CMainClient;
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
// The highest balance a client may set.
inline constexpr double kMaxDeposit = 100000.0;
// Deposit units one lot binds, either direction.
inline constexpr float kMarginPerLot = 100.0f;

// What the accounts of one server share: the instruments, the module's
// parameters, the dead-position counter, the clock, the history texts and
// the way out for the packets an account sends by itself. Set up before
// the server's threads run and only read afterwards.
class DealerEnvironment : public BookEnvironment
{
public:
    using Output = std::function<void(main_client::CMainClient* account, int role, const QByteArray& frame)>;
    using Clock = std::function<double()>;

    DealerEnvironment();

    void setInstruments(const subs::CListSubscruber* instruments) { m_instruments = instruments; }
    void setParameters(const DealingParameters& parameters) { m_parameters = parameters; }
    void setOutput(Output output) { m_output = std::move(output); }
    void setClock(Clock clock) { m_clock = std::move(clock); }
    // The translated text of a key (its English default until set).
    void setText(const QString& key, const QString& text) { m_texts.insert(key, text); }

    const subs::CListSubscruber* instruments() const override { return m_instruments; }
    float defCommission() const override { return m_parameters.commission; }
    float defLimit() const override { return m_parameters.limit; }
    int32_t nextDeadNumber() override { return ++m_deadCounter; }
    double now() const override;
    QString text(const char* key) const override;
    const DealingParameters& parameters() const { return m_parameters; }
    // Drops the frame when no output is set.
    void send(main_client::CMainClient* account, int role, const QByteArray& frame) const;

private:
    const subs::CListSubscruber* m_instruments = nullptr;
    DealingParameters m_parameters;
    std::atomic<int32_t> m_deadCounter{0};
    Output m_output;
    Clock m_clock;
    QHash<QString, QString> m_texts;
};

// The quote check's outcome.
struct CStateChangeQuote
{
    int32_t changed = 0;
    uint8_t marginCall = 0;
    uint8_t limitReached = 0;
};
} // namespace gmdealer

namespace Database {

class CClientServer
{
public:
    CClientServer(const QString& login, const QString& password, const gmdealer::DealingParameters& parameters,
                  gmdealer::BookEnvironment& environment);

    void InitDefUserInfo(const gmdealer::DealingParameters& parameters);
    void ChangeDepo(float balance) { m_info.deposit = balance; }
    void setDeposit(double balance) { m_info.deposit = balance; }
    double deposit() const { return m_info.deposit; }
    // Adds x; a balance that would fall below 0 becomes 0. The new balance.
    float CalcProfit(float x);
    // The 70-byte record and the login, as packet 213 carries them.
    const wire::UserInfoStep& userInfo() const { return m_info; }
    const QString& login() const { return m_login; }
    const QString& password() const { return m_password; }
    int getCountPosition() const { return m_book.count(); }
    gmdealer::CListPositionNlf& book() { return m_book; }
    const gmdealer::CListPositionNlf& book() const { return m_book; }

private:
    wire::UserInfoStep m_info;
    QString m_login;
    QString m_password;
    int32_t m_kind = 2;
    gmdealer::CListPositionNlf m_book;
};

} // namespace Database

namespace main_client {

enum TypeForSocket { tsData = 0, tsDealer = 1, tsAny = 2 };

class CMainClient : public gmdealer::BookAccount
{
public:
    // Without an environment the account uses one of its own (no
    // instruments, nothing sent); the account list gives its own to every
    // account it takes.
    CMainClient(const QString& login, const QString& password, int32_t sessionId,
                const gmdealer::DealingParameters& parameters, gmdealer::DealerEnvironment* environment = nullptr);
    ~CMainClient() override;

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
    const Database::CClientServer* store() const { return m_store.get(); }
    gmdealer::DealerEnvironment& environment() const { return *m_environment; }

    // Held by every operation below; the caller may hold it around several.
    QRecursiveMutex& mutex() const { return m_mutex; }

    // Money.
    double getDepo() const override;
    float GetProfit() const;
    // 100 per lot of every position, dead ones included until acknowledged.
    float GetUsedMargin() const;
    // Balance less used margin, never below 0.
    float GetFreeMoney() const;
    float CalcProfit(float x) override;
    report::CListOperation& history() override;
    const report::CListOperation& history() const { return m_history; }
    void getUserInfo(wire::UserInfoStep& out) const;

    // Positions.
    int getCountPosition() const;
    std::vector<gmdealer::CPositionNlf> FillListPosition() const;
    // The 209 entries of every position, live and dead, in book order.
    std::vector<wire::Position> positionEntries() const;
    bool GetPosition(int code, gmdealer::CPositionNlf& out) const;
    // 0 same direction, 1 opposite and not larger, 2 opposite and larger
    // (also without a live position).
    int GetTypeOperation(const gmdealer::CPositionNlf& request, gmdealer::CPositionNlf& current) const;
    // A deal record as a position of this account, opened now;
    // InstrException or IdsException for a code no instrument has.
    gmdealer::CPositionNlf makePosition(const wire::PositionQNAddEx& record) const;

    // Checks: return, or throw ShortageDepoException / LimitException.
    void CheckDepoForAddPosition(const gmdealer::CPositionNlf& position) const;
    void CheckDepoForUpdPosition(const gmdealer::CPositionNlf& change) const;
    void CheckDepoForOverPosition(const gmdealer::CPositionNlf& request, const gmdealer::CPositionNlf& existing) const;
    void CheckTermForAdd(const gmdealer::CPositionNlf& position) const;
    void CheckTermForUpdate(const gmdealer::CPositionNlf& change) const;

    // Deals. Each checks first and changes nothing when a check throws. An
    // opening on an instrument with a live position changes it; a change
    // without one opens; a change to no amount closes. A close is priced at
    // the position's rate field (the caller puts the offered price there).
    // A commission comes back exactly when the confirmation carries a payback.
    void AddPosition(gmdealer::CPositionNlf& position, gmdealer::ntPositionConfirmComm& comm);
    void ChangePosition(gmdealer::CPositionNlf& change, gmdealer::ntPositionConfirmComm& comm);
    void DeletePosition(gmdealer::CPositionNlf& position, gmdealer::ntPositionConfirmComm& comm);
    void ChangeLimit(gmdealer::CPositionNlf& position, gmdealer::ntPositionConfirmComm& comm);
    // An instant deal at ratePoints: by its operation byte 0 open, 1 change,
    // 2 close, anything else nothing. The deal as a position.
    gmdealer::CPositionNlf InstantExecute(const wire::InstantExecuteInfo& deal, int32_t ratePoints,
                                          gmdealer::ntPositionConfirmComm& comm);
    // Acknowledged dead position; then 214.
    void CloseDeadPosition(int32_t deadNumber);
    // 163, 214 and a balance row; false, with the 160 refusal sent, for a
    // balance above the highest or one that is no number.
    bool ChangeDepo(float balance);
    void SendChangeDepoReject();
    // MarketRangeException for instant execution with a price range.
    void ChangeQuoteType(const wire::ChangeQuoteTypeInfo& request, wire::QuoteTypeInfo& answer);
    // GUI thread: revalue, close by limits or margin call; 209 and 213 when
    // anything closed.
    gmdealer::CStateChangeQuote CheckForQuote(const subs::CSubscriberItem* item);

    // Statements, as frames: 198, 203 ..., 199.
    std::vector<QByteArray> CreateReportEx(const wire::OperatHeadReportFIO& request) const;
    std::vector<QByteArray> CreateReportForTypeEx(const wire::OperatHeadReportFIO& request) const;
    // Grouped when the request's two setting bytes are not both 0.
    std::vector<QByteArray> GetReport(const wire::OperatHeadReportFIO& request) const;

    // The list's environment, for an account made without one.
    void setEnvironment(gmdealer::DealerEnvironment* environment);
    bool hasOwnEnvironment() const { return m_ownEnvironment != nullptr; }
    int32_t sessionId() const { return m_sessionId; }
    int16_t typeWord() const { return 2; }
    const options::Server& traderOptions() const { return m_options; }
    // The deal-type members in the order of packet 185.
    wire::QuoteTypeInfo quoteType() const;
    void setQuoteType(int32_t requestId, int16_t dealType, int16_t range);

private:
    void send(int role, const QByteArray& frame);
    QString text(const char* key) const;
    void bookPayback(const gmdealer::CPositionNlf& position, double payback);
    // The payback of a deal's confirmation, when it carries one.
    void bookConfirmedPayback(const gmdealer::CPositionNlf& position, const gmdealer::ntPositionConfirmComm& comm);

    mutable QRecursiveMutex m_mutex;
    std::unique_ptr<gmdealer::DealerEnvironment> m_ownEnvironment;
    gmdealer::DealerEnvironment* m_environment;
    dealingClient::CDealingClientOnSocket* m_dealer = nullptr;
    dealingClient::CDealingClientOnSocket* m_data = nullptr;
    std::unique_ptr<Database::CClientServer> m_store;
    report::CListOperation m_history;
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
    CMainClient* at(int index) const;
    bool GetPosition(const CMainClient* account, int code, gmdealer::CPositionNlf& out) const;
    // GUI thread: every account's quote check, in list order.
    void CheckForQuote(const subs::CSubscriberItem* item);

    // Shared by every account of the list; set up before the server runs.
    gmdealer::DealerEnvironment& environment() { return m_environment; }

    // Held around whatever reads or changes an account's connections.
    QRecursiveMutex& mutex() const { return m_mutex; }

private:
    gmdealer::DealerEnvironment m_environment;
    std::vector<std::unique_ptr<CMainClient>> m_accounts;
    mutable QRecursiveMutex m_mutex;
};

} // namespace main_client
