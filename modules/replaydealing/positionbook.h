// The position book of a simulated account: one live position per
// instrument, netted, priced against the instruments' last quotes, closed
// by its limits or by a margin call. The book owns no money: it books
// through the account it is given and leaves every check to the account.
// Its positions are the dealer's own records; they travel in the session's
// wire forms (209 entries, 191 and 179 records) but mean the dealer's things.
#pragma once

#include "modules/dealing/protocol/serverbodies.h"
#include "modules/dealing/protocol/wire.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace subs {
class CListSubscruber;
class CSubscriberItem;
} // namespace subs
namespace report {
class CListOperation;
}

namespace gmdealer {

// Tolerant comparisons of money and rates (float precision).
bool equalWithTolerance(float a, float b);
bool zeroWithTolerance(float a);
bool minusOneWithTolerance(float a);
// Half away from zero, truncated toward zero; 0 for NaN, the ends of the
// range beyond it.
int64_t DecimalToINT64(double x);

// The largest amount a deal or a position holds, either sign: far beyond any
// margin, and small enough that the sum of two such amounts still fits.
inline constexpr int64_t kLargestAmount = int64_t(1) << 60;

// What the book and the account need of their dealer: the instruments,
// the commission, the dead-position numbers and the clock.
class BookEnvironment
{
public:
    virtual ~BookEnvironment() = default;
    virtual const subs::CListSubscruber* instruments() const = 0;
    virtual float defCommission() const = 0;
    virtual float defLimit() const = 0;
    // The next number of a dead position, shared by every account.
    virtual int32_t nextDeadNumber() = 0;
    // Now as a day number.
    virtual double now() const = 0;
    // The translated text of a history key.
    virtual QString text(const char* key) const = 0;
};

// The account as the book books on it.
class BookAccount
{
public:
    virtual ~BookAccount() = default;
    virtual float CalcProfit(float x) = 0;
    virtual double getDepo() const = 0;
    virtual report::CListOperation& history() = 0;
};

enum TypeUpdatePosOperation { tuIncrease = 0, tuDecrease = 1, tuReverse = 2 };

// The answer of a book operation.
struct ntPositionConfirmComm
{
    uint8_t instrumentId = 0;
    int64_t amount = 0;
    double rate = 0; // points
    double profitLimit = 0; // money
    double lossLimit = 0;
    double commission = 0;
    uint8_t reserved = 0;
    double time = 0;
    double payback = 0;
    double profit = 0;
    uint8_t tail = 0;
};

class CPositionNlf
{
public:
    CPositionNlf() = default;
    // From an instant deal: open time now, the request's rate, limits as sent.
    CPositionNlf(const wire::InstantExecuteInfo& info, int digits, const BookEnvironment& environment);
    // From a request-quote deal record; InstrException or IdsException for
    // a dealing code no instrument has.
    void assign(const wire::PositionQNAddEx& record, const BookEnvironment& environment);

    // Answer forms.
    void FillPositionQNAddEx(wire::PositionQNAddEx& out) const;
    void FillPositionInst(wire::Change& out) const; // the 191 record; request id left to the caller
    wire::Position toListEntry() const; // the 209 entry

    void UpdateSummVal();
    void ConnectPosInstrumrnt(const subs::CListSubscruber* instruments);
    void CalculatProfitValue(float price, float& profit) const;
    void CalculatProfit();
    void CalculatProfitPrice(float ratePoints);
    void ChangeQuote(const subs::CSubscriberItem* item);
    bool GetSumPosition(float& value) const;
    int GetLastCalcValueToInt() const;
    bool isLinkedTo(const subs::CSubscriberItem* item) const;
    // Whether the profit stands on live prices: no loss of the feed of the
    // instrument, nor for a cross of its quote currency, since their last
    // quote.
    bool priceLive() const;

    void SetDeadPositionForLimit(uint8_t byProfit, uint8_t byLoss, double commission, double closeRate,
                                 double closeProfit, double time, int32_t deadNumber);
    void SetDeadPositionForLimitProfit(double time, int32_t deadNumber);
    void SetDeadPositionForLimitLoss(double time, int32_t deadNumber);
    void SetDeadPositionFormMrginCall(float closeProfit, double time, int32_t deadNumber);

    // roundFloat(amount / 10000, 1).
    float lots() const;
    bool isLive() const { return deadNumber == 0; }
    bool profitLimitInForce() const;
    bool lossLimitInForce() const;

    subs::CSubscriberItem* instrument = nullptr;
    subs::CSubscriberItem* quoteLink = nullptr; // a cross's quote currency against USD
    subs::CSubscriberItem* baseLink = nullptr; // a cross's base currency against USD
    uint8_t code = 0;
    int64_t amount = 0; // 1/10000 lot, signed
    double rate = 0; // points
    uint8_t digits = 0;
    uint8_t profitFlag = 0;
    int64_t profitLimit = 0; // hundredths
    uint8_t lossFlag = 0;
    int64_t lossLimit = 0;
    uint8_t closedByProfit = 0;
    uint8_t closedByLoss = 0;
    double commission = 0;
    int32_t deadNumber = 0;
    double closeRate = 0;
    double closeProfit = 0;
    double changeTime = 0;
    double profitMark = 0;
    int64_t sumValue = 0;
    double openTime = 0;
    uint8_t requestFlag = 0;
    int32_t reserved = 0;
    float profit = 0;
    float limitPrices[2] = {0, 0};
    float lastPrice = 0;
};

class CListPositionNlf
{
public:
    explicit CListPositionNlf(BookEnvironment& environment) : m_environment(&environment) {}
    void setEnvironment(BookEnvironment& environment) { m_environment = &environment; }

    static int GetTypeOperationForUpdate(const CPositionNlf& request, const CPositionNlf& current);
    int GetTypeOperation(const CPositionNlf& request, CPositionNlf& current) const;
    double CalcPricePosition(const CPositionNlf& request, const CPositionNlf& current, int kind) const;

    void AddPosition(CPositionNlf& position, ntPositionConfirmComm& comm);
    void ChangePosition(CPositionNlf& request, int& kind, ntPositionConfirmComm& comm, double& markBefore,
                        double& markAfter);
    void DeletePosition(CPositionNlf& request, float& profit, ntPositionConfirmComm& comm);
    void ChangeLimit(const CPositionNlf& request, ntPositionConfirmComm& comm);
    void ChangeQuote(const subs::CSubscriberItem* item);
    void CheckLimitPosition(const subs::CSubscriberItem* item, BookAccount& account, bool& closed);
    void SetStateMarginCall(BookAccount& account);
    // Whether every live position's profit stands on live prices.
    bool pricesLive() const;
    void DeleteDeadPosition(int32_t deadNumber);
    int GetLastIndexNoDeadPos() const;
    // Every position, live and dead, in book order, with fresh sums.
    std::vector<CPositionNlf> FillListPosition() const;

    // The live position of the instrument; null when there is none.
    const CPositionNlf* livePosition(int code) const;
    CPositionNlf* livePosition(int code);
    int count() const { return int(m_positions.size()); }
    const std::vector<CPositionNlf>& positions() const { return m_positions; }

    float totalProfit() const { return m_totalProfit; }
    float totalValue() const { return m_totalValue; }

private:
    static void fillComm(const CPositionNlf& position, ntPositionConfirmComm& comm);
    // The totals from the positions' last profits, without pricing again.
    void recomputeTotals();

    BookEnvironment* m_environment;
    int32_t m_totalReserved = 0;
    float m_totalProfit = 0;
    float m_unused = 0;
    int32_t m_word = 0;
    float m_totalValue = 0;
    std::vector<CPositionNlf> m_positions;
};

} // namespace gmdealer
