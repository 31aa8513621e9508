// Leverage tiers (packet 205): per instrument, volume bands margined at their
// own leverage; from them the deposit open positions bind and the largest
// amount a new deal may have. Without tiers the old fixed rules apply.
#pragma once

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Keeps the margin arithmetic apart from its data sources. CLeverageManager reads tiers through
// CLeverageInitInterface and positions and prices through CLeverageInputInterface, so it depends
// on neither the packet format nor the session. Initialize copies the tiers, so its argument is
// needed only during the call, while the input object is owned for the manager's lifetime. Before
// tiers arrive, or for an instrument without them, the static old rules of CLeverageInstrument
// answer instead.
class CIdsPacket;
class QString;

namespace Leverage {
enum OperationSignum { osBuy = 0, osSell = 1 };

class CLeverageException : public std::exception
{
public:
    explicit CLeverageException(const char* text) : m_text(text) {}
    explicit CLeverageException(std::string text) : m_text(std::move(text)) {}
    explicit CLeverageException(const QString& text);
    const char* what() const noexcept override { return m_text.c_str(); }

private:
    std::string m_text;
};

// One volume band with its leverage. Neighbouring bands share a bound: the stop of one is the
// start of the next, and a volume exactly on it adds nothing to the lower band.
class CLeverageItem
{
public:
    CLeverageItem(double start, double stop, int leverage)
        : m_start(start), m_stop(stop), m_leverage(uint32_t(leverage))
    {
    }
    double GetStart() const { return m_start; }
    double GetStop() const { return m_stop; }
    uint32_t GetLeverage() const { return m_leverage; }
    void Swap(CLeverageItem& other);

private:
    double m_start;
    double m_stop;
    uint32_t m_leverage; // never 0: such tiers are not taken
};

// Orders by start alone: -1, 0 or 1. Two tiers with equal starts compare as equal even if stop or
// leverage differ.
int LeverageItemCompare(const CLeverageItem& a, const CLeverageItem& b);

class CLeverageInstrument
{
public:
    explicit CLeverageInstrument(const unsigned char& id) : m_id(id) {}
    void AddLeverage(const CLeverageItem& item);
    void LeverageSort();
    // volume is both input and output: the volume already margined before the call, and that plus
    // amount after it.
    double GetMinDeposit(double amount, double deposit, double& volume) const;
    // money is in the currency of the amount, so the manager divides by the base price before
    // calling.
    double GetMaxLot(double money, double volume) const;
    const std::vector<CLeverageItem>& tiers() const { return m_tiers; }
    unsigned char id() const { return m_id; }

    static double GetOldLeverage(double deposit);
    static double GetOldMaxLot(double deposit, double used);
    static double GetOldTypeMinDeposit(double amount, double deposit);

private:
    std::vector<CLeverageItem> m_tiers;
    unsigned char m_id;
};

// Source of tier records, read by index from 0 to GetLeverageCount() - 1. Their order matters,
// since Initialize takes each tier's stop from the record after it.
class CLeverageInitInterface
{
public:
    virtual ~CLeverageInitInterface() = default;
    virtual unsigned GetLeverageCount() const = 0;
    virtual unsigned char GetLeverageInstrumentIndicator(unsigned i) const = 0;
    virtual int GetLeverageStart(unsigned i) const = 0;
    virtual int GetLeverageLeverage(unsigned i) const = 0;
};

// What the manager reads about the account. It calls one of the Update methods before going
// through the positions, so an implementation can refresh its data there once per calculation.
class CLeverageInputInterface
{
public:
    virtual ~CLeverageInputInterface() = default;
    virtual bool IsLeverageEnable() const = 0;
    virtual void Update() = 0;
    virtual void Update(unsigned char instrument) = 0;
    virtual double GetBaseInstrumentPrice(unsigned instrument) const = 0;
    virtual unsigned GetPositionCount() const = 0;
    virtual unsigned char GetPositionInstrumentIndicator(unsigned i) const = 0;
    // May be signed; the used deposit takes its absolute value.
    virtual double GetPositionLot(unsigned i) const = 0;
    // Signed holding in one instrument: positive counts as bought and negative as sold when
    // GetInstrumentMaxLot compares it with the deal's direction.
    virtual double GetInstrumentLot(unsigned char instrument) const = 0;
    // In millions, unlike the two amounts above: GetInstrumentMaxLot multiplies it by 1000000.
    virtual double GetSummOfAllLot() const = 0;
};

// One received 205. The record count is bounded by the body: a count that
// promises more records than the body holds gives the whole records only.
class CIdsQuarneLeverageInitInterface : public CLeverageInitInterface
{
public:
    explicit CIdsQuarneLeverageInitInterface(const CIdsPacket& packet);
    unsigned GetLeverageCount() const override { return unsigned(m_records.size()); }
    unsigned char GetLeverageInstrumentIndicator(unsigned i) const override;
    int GetLeverageStart(unsigned i) const override;
    int GetLeverageLeverage(unsigned i) const override;
    // The count the packet announced (for the log).
    unsigned announced() const { return m_announced; }

private:
    struct Record
    {
        unsigned char id;
        int32_t start;
        int32_t leverage;
    };
    std::vector<Record> m_records;
    unsigned m_announced = 0;
};

class CLeverageManager
{
public:
    // Takes ownership of the input. It may be null: used deposit and largest lot are then 0, and
    // the margin of an amount follows the old rule.
    explicit CLeverageManager(std::unique_ptr<CLeverageInputInterface> input);
    ~CLeverageManager();
    CLeverageManager(const CLeverageManager&) = delete;
    CLeverageManager& operator=(const CLeverageManager&) = delete;

    void Initialize(const CLeverageInitInterface& init);
    // Drops the tiers only; the input stays. References from GetInstrument are invalid afterwards,
    // and Initialize calls this too.
    void ClearData();
    bool IsInstrumentExist(unsigned char id) const { return m_instruments.count(id) != 0; }
    bool FindInstrument(unsigned char id) const { return IsInstrumentExist(id); }
    CLeverageInstrument& GetInstrument(unsigned char id);
    const CLeverageInstrument& GetInstrument(unsigned char id) const;

    double GetInstrumentMinDeposit(unsigned char instrument, double amount, double deposit, double& volume) const;
    double GetUsedDeposit(double deposit, unsigned char instrument) const;
    double GetUsedDeposit(double deposit) const;
    double GetFreeDeposit(double deposit) const;
    double GetInstrumentMaxLot(unsigned char instrument, double deposit, OperationSignum sign, double& reverse) const;
    int count() const { return int(m_instruments.size()); }

private:
    // Works on the input as it stands, without updating it; the GetUsedDeposit overloads do that
    // first.
    double usedOverCopy(double deposit) const;

    // Holds only instruments with at least one accepted tier, so an entry's existence is enough to
    // choose the tier calculation over the old rule.
    std::map<unsigned char, std::unique_ptr<CLeverageInstrument>> m_instruments;
    std::unique_ptr<CLeverageInputInterface> m_input;
};
} // namespace Leverage
