/*
 * Keeps dealing accounts, each with a deposit, a book of positions and a history of operations,
 * and revalues them on quotes. An order enters through InstantExecute and goes to an opening, a
 * change or a close; money and limit distances are checked first, then the book prices the deal,
 * then the deposit and history take the result. A quote enters through the list, which passes it
 * to its accounts in turn and may end in closed positions and messages to the owner. Clock, texts,
 * instruments and output come from an environment that accounts can share. Account methods call
 * each other while holding the account mutex, so it has to be recursive.
 */
#include "modules/replaydealing/accounts.h"

#include "modkit/text/helpers.h"
#include "modules/replaydealing/dealerexceptions.h"
#include "modules/replaydealing/dealertexts.h"
#include "modules/replaydealing/instruments.h"
#include "modules/replaydealing/output.h"
#include "modules/replaydealing/replies.h"

#include <QMutexLocker>

#include <cmath>
#include <ctime>

namespace gmdealer {

DealerEnvironment::DealerEnvironment() = default;

// An installed clock takes precedence; without one the system time is converted to the same
// floating-point date format, so callers need not know which source was used.
double DealerEnvironment::now() const
{
    return m_clock ? m_clock() : UnixToDateTime(long(std::time(nullptr)));
}

// Texts installed in m_texts override the built-in English ones key by key, so a partial
// translation still yields a text for the rest.
QString DealerEnvironment::text(const char* key) const
{
    const auto found = m_texts.constFind(QString::fromLatin1(key));
    return found != m_texts.constEnd() ? found.value() : englishText(key);
}

void DealerEnvironment::send(main_client::CMainClient* account, int role, const QByteArray& frame) const
{
    // With no output installed, or with an empty frame, the message is dropped silently; callers
    // get no sign of it.
    if (m_output && !frame.isEmpty())
        m_output(account, role, frame);
}

} // namespace gmdealer

namespace Database {

CClientServer::CClientServer(const QString& login, const QString& password,
                             const gmdealer::DealingParameters& parameters, gmdealer::BookEnvironment& environment)
    : m_login(login), m_password(password), m_book(environment)
{
    InitDefUserInfo(parameters);
}

// Adds a signed amount to the deposit, so charges are passed as negatives, and returns the new
// deposit rather than a profit. The deposit never goes below zero here: with 50 left, a charge of
// -80 stores and returns 0, and the remaining 30 is not carried as a debt.
float CClientServer::CalcProfit(float x)
{
    const double sum = m_info.deposit + double(x);
    if (sum < 0) {
        m_info.deposit = 0;
        return 0;
    }
    m_info.deposit = sum;
    return float(sum);
}

void CClientServer::InitDefUserInfo(const gmdealer::DealingParameters& parameters)
{
    // Starting from a fresh record puts the fields not assigned below back to their defaults.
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
    // The length has to fit one byte: without the cap, a login of 256 characters would be stored
    // as length 0.
    m_info.nameLength = static_cast<uint8_t>(qMin(m_login.size(), 255));
    m_info.login = m_login;
}

} // namespace Database

namespace main_client {

// An account created without an environment builds and owns one. The initialisers depend on each
// other: m_environment may point into m_ownEnvironment, and the store's book is bound to
// *m_environment. Members are initialised in the order the class declares them, so that
// declaration order must be kept.
CMainClient::CMainClient(const QString& login, const QString& password, int32_t sessionId,
                         const gmdealer::DealingParameters& parameters, gmdealer::DealerEnvironment* environment)
    : m_ownEnvironment(environment ? nullptr : std::make_unique<gmdealer::DealerEnvironment>()),
      m_environment(environment ? environment : m_ownEnvironment.get()),
      m_store(std::make_unique<Database::CClientServer>(login, password, parameters, *m_environment)),
      m_sessionId(sessionId)
{
    // Only a private environment takes the parameters; one passed in may serve other accounts and
    // is left as it is.
    if (m_ownEnvironment)
        m_ownEnvironment->setParameters(parameters);
    m_options.SetOption(1, false);
    m_options.SetOption(2, true);
    m_options.SetOption(4, true);
    m_options.SetOption(8, false);
    m_options.SetOption(16, true);
}

// Throws instead of returning null, for callers that cannot go on without the connection. Searches
// use dealerSocket(), which may be null.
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

// Takes no lock; ChangeQuoteType calls it with the account mutex held. The minimum and maximum
// range are left alone.
void CMainClient::setQuoteType(int32_t requestId, int16_t dealType, int16_t range)
{
    m_lastRequestId = requestId;
    m_dealType = dealType;
    m_range = range;
}

CMainClient::~CMainClient() = default;

// Moves the account to another environment, which must outlive it. Null is ignored, so
// m_environment never becomes null here.
void CMainClient::setEnvironment(gmdealer::DealerEnvironment* environment)
{
    if (!environment)
        return;
    QMutexLocker lock(&m_mutex);
    m_environment = environment;
    // The book has to be repointed before the private environment is destroyed below, or it would
    // keep referring to a dead object.
    if (m_store)
        m_store->book().setEnvironment(*environment);
    // Passing the account's own environment back in must not delete it.
    if (environment != m_ownEnvironment.get())
        m_ownEnvironment.reset();
}

// Several callers hold the account mutex at this point, so the installed output runs under that
// lock and should not wait for another thread that needs this account.
void CMainClient::send(int role, const QByteArray& frame)
{
    m_environment->send(this, role, frame);
}

QString CMainClient::text(const char* key) const
{
    return m_environment->text(key);
}

double CMainClient::getDepo() const
{
    QMutexLocker lock(&m_mutex);
    return m_store ? m_store->deposit() : 0;
}

float CMainClient::GetProfit() const
{
    QMutexLocker lock(&m_mutex);
    return m_store ? m_store->book().totalProfit() : 0.0f;
}

// Long and short positions both tie up margin: lots of 2 and -3 count as 5, not as -1.
float CMainClient::GetUsedMargin() const
{
    QMutexLocker lock(&m_mutex);
    if (!m_store)
        return 0;
    float lots = 0;
    for (const gmdealer::CPositionNlf& position : m_store->book().positions())
        lots += std::fabs(position.lots());
    return gmdealer::kMarginPerLot * lots;
}

// Deposit less used margin, floored at zero. Open profit is not included; the margin checks add
// GetProfit() themselves, after the floor. With a deposit of 100, margin of 150 and profit of 80
// they see 80 available.
float CMainClient::GetFreeMoney() const
{
    QMutexLocker lock(&m_mutex);
    if (!m_store)
        return 0;
    const float free = float(m_store->deposit() - double(GetUsedMargin()));
    return free < 0 ? 0.0f : free;
}

float CMainClient::CalcProfit(float x)
{
    QMutexLocker lock(&m_mutex);
    return m_store ? m_store->CalcProfit(x) : 0.0f;
}

report::CListOperation& CMainClient::history()
{
    // Set on each access, so the history follows the environment after setEnvironment. Rows are
    // added through this accessor for that reason, not through m_history directly.
    m_history.setInstruments(m_environment->instruments());
    return m_history;
}

void CMainClient::getUserInfo(wire::UserInfoStep& out) const
{
    QMutexLocker lock(&m_mutex);
    if (m_store)
        out = m_store->userInfo();
}

int CMainClient::getCountPosition() const
{
    QMutexLocker lock(&m_mutex);
    return m_store ? m_store->getCountPosition() : 0;
}

std::vector<gmdealer::CPositionNlf> CMainClient::FillListPosition() const
{
    QMutexLocker lock(&m_mutex);
    return m_store ? m_store->book().FillListPosition() : std::vector<gmdealer::CPositionNlf>();
}

// Works on the list returned by FillListPosition, so the entries are built after the account mutex
// has been released.
std::vector<wire::Position> CMainClient::positionEntries() const
{
    std::vector<wire::Position> entries;
    for (const gmdealer::CPositionNlf& position : FillListPosition())
        entries.push_back(position.toListEntry());
    return entries;
}

// Leaves out untouched when it returns false. The sums are refreshed on the caller's copy, not on
// the position in the book.
bool CMainClient::GetPosition(int code, gmdealer::CPositionNlf& out) const
{
    QMutexLocker lock(&m_mutex);
    const gmdealer::CPositionNlf* live = m_store ? m_store->book().livePosition(code) : nullptr;
    if (!live)
        return false;
    out = *live;
    out.UpdateSummVal();
    return true;
}

int CMainClient::GetTypeOperation(const gmdealer::CPositionNlf& request, gmdealer::CPositionNlf& current) const
{
    QMutexLocker lock(&m_mutex);
    return m_store ? m_store->book().GetTypeOperation(request, current) : 3;
}

gmdealer::CPositionNlf CMainClient::makePosition(const wire::PositionQNAddEx& record) const
{
    gmdealer::CPositionNlf position;
    position.openTime = m_environment->now();
    position.assign(record, *m_environment);
    return position;
}

// Throws when the margin for this amount exceeds the available money. The sign does not matter:
// 25000 and -25000 both need margin for 2.5 lots.
void CMainClient::CheckDepoForAddPosition(const gmdealer::CPositionNlf& position) const
{
    QMutexLocker lock(&m_mutex);
    const float need =
        float(roundFloat(std::fabs(roundFloat(double(position.amount) / 10000.0, 1)) * gmdealer::kMarginPerLot, 2));
    // GetProfit() may be negative, so open losses reduce what can be spent: a deposit of 1000 with
    // margin 300 and a loss of 200 leaves 500. A need equal to that within tolerance is accepted.
    const float available = GetFreeMoney() + GetProfit();
    if (!(gmdealer::equalWithTolerance(need, available) || available > need))
        throw gmdealer::ShortageDepoException("Add position");
}

// Asks the book how the change relates to the live position. Only an increase or a reversal can
// need more margin, so other kinds pass without a check.
void CMainClient::CheckDepoForUpdPosition(const gmdealer::CPositionNlf& change) const
{
    QMutexLocker lock(&m_mutex);
    gmdealer::CPositionNlf existing;
    switch (GetTypeOperation(change, existing)) {
    case gmdealer::tuIncrease:
        CheckDepoForAddPosition(change);
        break;
    case gmdealer::tuReverse:
        CheckDepoForOverPosition(change, existing);
        break;
    default:
        break;
    }
}

void CMainClient::CheckDepoForOverPosition(const gmdealer::CPositionNlf& request,
                                           const gmdealer::CPositionNlf& existing) const
{
    QMutexLocker lock(&m_mutex);
    const int64_t requested = request.amount < 0 ? -request.amount : request.amount;
    const int64_t open = existing.amount < 0 ? -existing.amount : existing.amount;
    // What remains after the reversal needs no more margin than is already tied up. With 30000
    // open, a request of 50000 leaves 20000 and passes; a request of 80000 leaves 50000 and goes
    // on to the money check.
    if (requested - open <= open)
        return;
    // Negative here, since the request is the larger of the two; the comparison below takes its
    // absolute value.
    const float rest = std::fabs(existing.lots()) - std::fabs(request.lots());
    // Closing the open position frees its margin for the rest.
    const float available = GetFreeMoney() + GetProfit() + std::fabs(existing.lots()) * gmdealer::kMarginPerLot;
    if (std::fabs(rest) * gmdealer::kMarginPerLot > available)
        throw gmdealer::ShortageDepoException("Add position");
}

// Checks that the profit and loss limits lie far enough from the current result, and throws if
// either is too close. A limit that is not in force is not checked. A position with no live
// counterpart is judged as if its profit were zero.
void CMainClient::CheckTermForAdd(const gmdealer::CPositionNlf& position) const
{
    if (!position.profitLimitInForce() && !position.lossLimitInForce())
        return;
    QMutexLocker lock(&m_mutex);
    const gmdealer::CPositionNlf* live = m_store ? m_store->book().livePosition(position.code) : nullptr;
    const float p = live ? live->profit : 0.0f;
    // The smallest distance grows with size in whole thousands, because the division drops the
    // remainder: an amount of 25500 with a default limit of 5 gives 25 * 5 = 125.
    const float w = float(roundFloat(std::fabs(double(position.amount / 1000) * double(m_environment->defLimit())), 2));
    const bool noDistance = gmdealer::zeroWithTolerance(w);
    float profitThreshold = w;
    float lossThreshold = w;
    // The side the position is already moving towards needs the distance on top of the current
    // result. With w = 20 and a profit of 15 the profit limit must be at least 35 and the loss
    // limit 20; with a loss of 15 it is 20 and 35. When w is zero, that side's threshold is zero
    // too.
    if (live && p > 0)
        profitThreshold = noDistance ? 0.0f : w + p;
    else
        lossThreshold = noDistance ? 0.0f : w + std::fabs(p);
    bool refused = false;
    const auto check = [&refused](int64_t hundredths, float threshold) {
        // Limits are held in hundredths, so 3500 is compared as 35.00. A value equal to the
        // threshold within tolerance is accepted.
        const float value = float(roundFloat(double(hundredths) / 100.0, 2));
        if (threshold > value && !gmdealer::equalWithTolerance(threshold, value))
            refused = true;
    };
    if (position.profitLimitInForce())
        check(position.profitLimit, profitThreshold);
    if (position.lossLimitInForce())
        check(position.lossLimit, lossThreshold);
    if (refused)
        throw gmdealer::LimitException("Set incorrect limit");
}

void CMainClient::CheckTermForUpdate(const gmdealer::CPositionNlf& change) const
{
    QMutexLocker lock(&m_mutex);
    // The limits are judged against the size the position will have: 30000 live plus a change of
    // 20000 is checked as 50000. Working on a copy leaves the caller's change as requested.
    gmdealer::CPositionNlf combined = change;
    if (const gmdealer::CPositionNlf* live = m_store ? m_store->book().livePosition(change.code) : nullptr)
        combined.amount += live->amount;
    combined.changeTime = m_environment->now();
    combined.UpdateSummVal();
    CheckTermForAdd(combined);
}

void CMainClient::AddPosition(gmdealer::CPositionNlf& position, gmdealer::ntPositionConfirmComm& comm)
{
    QMutexLocker lock(&m_mutex);
    if (!m_store)
        return;
    // One live position per instrument: a second opening adds to the first.
    if (m_store->book().livePosition(position.code)) {
        ChangePosition(position, comm);
        return;
    }
    // Both checks throw, so they must come before the book and deposit are touched; a refused
    // opening then leaves the account as it was.
    CheckDepoForAddPosition(position);
    CheckTermForAdd(position);
    m_store->book().AddPosition(position, comm);
    // Charged before the history row is written, because the row records the deposit through
    // getDepo().
    m_store->CalcProfit(-float(roundFloat(position.commission, 2)));
    history().addOperation(report::catPosition, report::roTrade, text("DDM001"), position, m_environment->now(), 0.0,
                           position.commission, getDepo(), comm.profit);
}

// Applies a signed amount to the live position. With none it becomes an opening, and with a total
// of zero, such as 30000 and -30000, a close. AddPosition and this method hand over to each other,
// but cannot loop: both look for the same live position under the lock already held.
void CMainClient::ChangePosition(gmdealer::CPositionNlf& change, gmdealer::ntPositionConfirmComm& comm)
{
    QMutexLocker lock(&m_mutex);
    if (!m_store)
        return;
    gmdealer::CListPositionNlf& book = m_store->book();
    const gmdealer::CPositionNlf* live = book.livePosition(change.code);
    if (!live) {
        AddPosition(change, comm);
        return;
    }
    // Both amounts lie within the largest, so their sum fits. A position
    // grown past the largest is refused like any other beyond its margin:
    // money from a quote far out of range could pay that margin, and the
    // next sum would wrap.
    const int64_t total = live->amount + change.amount;
    if (total > gmdealer::kLargestAmount || total < -gmdealer::kLargestAmount)
        throw gmdealer::ShortageDepoException("Add position");
    // Nothing would be left to average: the change is a close.
    if (total == 0) {
        DeletePosition(change, comm);
        return;
    }
    // Both checks come before the book is changed, so an exception from them leaves position,
    // deposit and history untouched.
    CheckDepoForUpdPosition(change);
    CheckTermForUpdate(change);
    int kind = gmdealer::tuIncrease;
    double markBefore = 0;
    double markAfter = 0;
    book.ChangePosition(change, kind, comm, markBefore, markAfter);
    // The absolute value makes this a charge whatever the sign of the commission; it is negated
    // when it reaches the deposit.
    double charged = std::fabs(roundFloat(change.commission, 2));
    const char* key = "DDM007";
    if (kind == gmdealer::tuReverse) {
        key = "DDM009";
        m_store->CalcProfit(-float(charged));
    } else if (kind == gmdealer::tuDecrease) {
        key = "DDM008";
        // A decrease costs no commission, so the deposit is not charged and the history row shows
        // zero.
        charged = 0;
    } else {
        m_store->CalcProfit(-float(charged));
    }
    const double now = m_environment->now();
    history().addOperation(report::catPosition, report::roTrade, text(key), change, now, 0.0, charged, getDepo(),
                           comm.profit);
    // Looked up again, so nothing rests on the pointer taken before the book changed. The second
    // row shows the resulting position as a whole, with its own rate standing in as the close
    // rate.
    if (const gmdealer::CPositionNlf* after = book.livePosition(change.code)) {
        gmdealer::CPositionNlf total = *after;
        total.closeRate = total.rate;
        history().addOperation(report::catPosition, report::roTotalTrade, text("DDM002"), total, now, getDepo(), 0.0);
    }
    // The book decided the payback when it priced the change, and the
    // trader's confirmation carries that figure: the account books it as it
    // stands, never a second judgement of its own.
    if (kind != gmdealer::tuIncrease)
        bookConfirmedPayback(change, comm);
}

void CMainClient::bookConfirmedPayback(const gmdealer::CPositionNlf& position,
                                       const gmdealer::ntPositionConfirmComm& comm)
{
    // A payback that is zero within tolerance produces neither a deposit change nor an empty
    // history row.
    if (!gmdealer::zeroWithTolerance(float(comm.payback)))
        bookPayback(position, comm.payback);
}

// Takes no lock and does not test m_store; the callers have done both. The row shows the payback
// as a negative commission: a payback of 5 raises the deposit by 5 and is listed as -5.
void CMainClient::bookPayback(const gmdealer::CPositionNlf& position, double payback)
{
    m_store->CalcProfit(float(roundFloat(payback, 2)));
    history().addOperation(report::catPosition, report::roPayback, text("DDM004"), position, m_environment->now(), 0.0,
                           -payback, getDepo(), 0.0);
}

void CMainClient::DeletePosition(gmdealer::CPositionNlf& position, gmdealer::ntPositionConfirmComm& comm)
{
    QMutexLocker lock(&m_mutex);
    if (!m_store)
        return;
    float realised = 0;
    m_store->book().DeletePosition(position, realised, comm);
    // The result is booked before the row is written, and the payback after it, so each row
    // carries the balance at its own step: 1000 with a loss of 40 gives 960, then a payback of 5
    // gives 965.
    m_store->CalcProfit(float(roundFloat(double(realised), 2)));
    gmdealer::CPositionNlf row = position;
    // Cleared only in the copy for the history, so the close row shows no commission while
    // position keeps its figure for the payback row.
    row.commission = 0;
    history().addOperation(report::catPosition, report::roClose, text("DDM003"), row, m_environment->now(),
                           double(realised), 0.0, getDepo(), comm.profit);
    // Whether the commission comes back follows from the result at the
    // close rate, as the confirmation shows it: the profit at the last quote
    // before the close may lie on the other side of the opening price (a
    // request-quote close is dealt at the offered price, seconds later).
    bookConfirmedPayback(position, comm);
}

// Moves no money, so only the limit distances are checked and the history row carries zero amounts
// with the unchanged deposit.
void CMainClient::ChangeLimit(gmdealer::CPositionNlf& position, gmdealer::ntPositionConfirmComm& comm)
{
    QMutexLocker lock(&m_mutex);
    if (!m_store)
        return;
    CheckTermForAdd(position);
    m_store->book().ChangeLimit(position, comm);
    history().addOperation(report::catPosition, report::roLimits, text("DDM005"), position, m_environment->now(), 0.0,
                           0.0, getDepo(), 0.0);
}

// Deals at ratePoints, which replaces the rate in the request, and returns the position as the
// booking left it. Refusals from the checks pass through to the caller as exceptions. An operation
// other than 0, 1 or 2 books nothing and returns the priced position with an empty confirmation.
gmdealer::CPositionNlf CMainClient::InstantExecute(const wire::InstantExecuteInfo& deal, int32_t ratePoints,
                                                   gmdealer::ntPositionConfirmComm& comm)
{
    const subs::CListSubscruber* instruments = m_environment->instruments();
    if (!instruments)
        throw gmdealer::InstrException("Error instr in <CListSubscruber::getPrecis>");
    wire::InstantExecuteInfo priced = deal;
    priced.rate = ratePoints;
    gmdealer::CPositionNlf position(priced, instruments->getPrecis(deal.instrumentId), *m_environment);
    position.ConnectPosInstrumrnt(instruments);
    QMutexLocker lock(&m_mutex);
    // Cleared first, so no figures from an earlier deal of the caller's remain in the
    // confirmation.
    comm = gmdealer::ntPositionConfirmComm();
    switch (deal.operation) {
    case 0:
        AddPosition(position, comm);
        break;
    case 1:
        ChangePosition(position, comm);
        break;
    case 2:
        DeletePosition(position, comm);
        break;
    default:
        break;
    }
    return position;
}

void CMainClient::CloseDeadPosition(int32_t deadNumber)
{
    QMutexLocker lock(&m_mutex);
    if (!m_store)
        return;
    m_store->book().DeleteDeadPosition(deadNumber);
    send(owner_out::roleData, gmdealer::replies::changeDepo(*this));
}

bool CMainClient::ChangeDepo(float balance)
{
    QMutexLocker lock(&m_mutex);
    if (!m_store)
        return false;
    // No number is no balance: refused like one too large.
    if (!std::isfinite(balance) || double(balance) > gmdealer::kMaxDeposit) {
        SendChangeDepoReject();
        return false;
    }
    // Taken before the deposit is overwritten, since the history records the movement: going from
    // 1000 to 1500 is listed as 500.
    const double delta = double(balance) - m_store->deposit();
    m_store->setDeposit(double(balance));
    send(owner_out::roleData, gmdealer::replies::confirmChangeDepo());
    send(owner_out::roleData, gmdealer::replies::changeDepo(*this));
    history().addOperation(report::catBalance, report::roBalance, text("DDM006"), m_environment->now(), delta,
                           getDepo(), 0.0);
    return true;
}

void CMainClient::SendChangeDepoReject()
{
    send(owner_out::roleData,
         gmdealer::replies::reject(gmdealer::ptChangeVirtualDepo, gmdealer::kRejectRefused, text("DDM020")));
}

void CMainClient::ChangeQuoteType(const wire::ChangeQuoteTypeInfo& request, wire::QuoteTypeInfo& answer)
{
    QMutexLocker lock(&m_mutex);
    // Deal type 1 accepts no range other than -1. The exception comes before anything is stored,
    // so the previous quote settings stay in force.
    if (request.dealType == 1 && request.range != -1)
        throw gmdealer::MarketRangeException("Can't change actual price");
    setQuoteType(request.requestId, request.dealType, request.range);
    answer = quoteType();
}

// Revalues the book at the new quote, closes positions whose limits are reached, and then tests
// for a margin call. The order matters: the total is read after the limits have been handled, so
// the call is judged on the book they leave behind.
gmdealer::CStateChangeQuote CMainClient::CheckForQuote(const subs::CSubscriberItem* item)
{
    gmdealer::CStateChangeQuote state;
    QMutexLocker lock(&m_mutex);
    if (!m_store)
        return state;
    gmdealer::CListPositionNlf& book = m_store->book();
    book.ChangeQuote(item);
    bool closed = false;
    book.CheckLimitPosition(item, *this, closed);
    const float total = book.totalProfit();
    // A margin call closes every position at its price: while one of them has
    // no live price, the call waits for the quote that brings it back.
    if (total < 0 && double(std::fabs(total)) > m_store->deposit() && book.pricesLive()) {
        state.changed = 1;
        state.marginCall = 1;
        book.SetStateMarginCall(*this);
    } else if (closed) {
        state.changed = 1;
        state.limitReached = 1;
    }
    // A quote that merely moves the profit sends nothing from here; the owner gets new lists only
    // after positions were closed.
    if (state.changed) {
        send(owner_out::roleData, gmdealer::replies::positionList(*this));
        send(owner_out::roleData, gmdealer::replies::userInfo(*this));
    }
    return state;
}

std::vector<QByteArray> CMainClient::CreateReportEx(const wire::OperatHeadReportFIO& request) const
{
    QMutexLocker lock(&m_mutex);
    const report::PeriodBalances balances =
        report::BalancesOfPeriod(m_history, request.from, request.to, gmdealer::kStartDeposit);
    return report::CreateReport(m_history, request, balances.opening, balances.closing, false);
}

std::vector<QByteArray> CMainClient::CreateReportForTypeEx(const wire::OperatHeadReportFIO& request) const
{
    QMutexLocker lock(&m_mutex);
    // A copy is used because this method is const and the grouped report needs the current
    // instruments set on the history; the account's own history stays unchanged.
    report::CListOperation history(m_history);
    history.setInstruments(m_environment->instruments());
    // The balances follow the booking, not the grouped order of the rows.
    const report::PeriodBalances balances =
        report::BalancesOfPeriod(m_history, request.from, request.to, gmdealer::kStartDeposit);
    return report::CreateReport(history, request, balances.opening, balances.closing, true);
}

// Any operation type or sort order other than zero selects the grouped report; with both zero the
// rows are reported as booked.
std::vector<QByteArray> CMainClient::GetReport(const wire::OperatHeadReportFIO& request) const
{
    return request.operationType != 0 || request.sortOrder != 0 ? CreateReportForTypeEx(request)
                                                                : CreateReportEx(request);
}

// Takes ownership of the account, which must not be null. One that built its own environment is
// moved to the list's shared one; an account created with an environment keeps it.
void CListMainclient::addClient(std::unique_ptr<CMainClient> account)
{
    QMutexLocker lock(&m_mutex);
    if (account->hasOwnEnvironment())
        account->setEnvironment(&m_environment);
    m_accounts.push_back(std::move(account));
}

// Returns null for an index out of range. The list still owns the account; the pointer stays valid
// when the list grows, since only the owning pointers are moved.
CMainClient* CListMainclient::at(int index) const
{
    QMutexLocker lock(&m_mutex);
    return index >= 0 && index < int(m_accounts.size()) ? m_accounts[size_t(index)].get() : nullptr;
}

// The pointer is only compared by address until it matches an account in the list, so one that is
// no longer listed gives false and is not dereferenced.
bool CListMainclient::GetPosition(const CMainClient* account, int code, gmdealer::CPositionNlf& out) const
{
    QMutexLocker lock(&m_mutex);
    for (const std::unique_ptr<CMainClient>& candidate : m_accounts)
        if (candidate.get() == account)
            return candidate->GetPosition(code, out);
    return false;
}

void CListMainclient::CheckForQuote(const subs::CSubscriberItem* item)
{
    // The list mutex is held while each account takes its own. Code that holds an account mutex
    // should therefore not call into the list, or two threads could block each other.
    QMutexLocker lock(&m_mutex);
    for (const std::unique_ptr<CMainClient>& account : m_accounts) {
        // One account's failure leaves the others revalued.
        try {
            account->CheckForQuote(item);
        } catch (const gmdealer::ServDealingException&) {
        }
    }
}

CMainClient* CListMainclient::findClientForDealing(const dealingClient::CDealingClientOnSocket* connection,
                                                   TypeForSocket type) const
{
    // An account without a connection has a null socket, so a null argument would otherwise match
    // it.
    if (!connection)
        return nullptr;
    QMutexLocker lock(&m_mutex);
    for (const std::unique_ptr<CMainClient>& account : m_accounts) {
        // tsData looks only at data sockets and tsDealer only at dealer sockets; any other type
        // matches either one.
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

// Detaches a closed connection but keeps the account in the list, so its positions go on being
// revalued. The search does not stop at the first match: each account holding the connection is
// cleared, and the last one found is returned, or null if there was none.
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
