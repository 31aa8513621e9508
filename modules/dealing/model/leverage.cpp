/*
 * Computes the margin that positions bind and the largest amount a new deal may have, from volume
 * tiers or, where none apply, from fixed rules. Packet records become tiers in Initialize, which
 * replaces the earlier set. GetMinDeposit then turns an amount into margin and GetMaxLot turns
 * money back into an amount, both walking the tiers from a starting volume. The manager feeds them
 * with positions and prices from its input object, which is updated before its positions are read.
 */
#include "modules/dealing/model/leverage.h"

#include "modkit/text/helpers.h"
#include "modules/dealing/protocol/bytes.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/protocol/idspacket.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace Leverage {
namespace {
// Stop of an instrument's last tier: the largest signed 32-bit value, so no start in a packet can
// lie above it.
constexpr double OpenEnd = 2147483647.0;
// One id byte and two 32-bit integers: 1 + 4 + 4.
constexpr int RecordSize = 9;
} // namespace

CLeverageException::CLeverageException(const QString& text) : m_text(text.toLatin1().constData())
{
}

void CLeverageItem::Swap(CLeverageItem& other)
{
    std::swap(m_start, other.m_start);
    std::swap(m_stop, other.m_stop);
    std::swap(m_leverage, other.m_leverage);
}

int LeverageItemCompare(const CLeverageItem& a, const CLeverageItem& b)
{
    // Starts come from the server and span the whole 32-bit range: their
    // difference does not fit an int, and a wrapped sign would sort the
    // tiers wrongly (or break the sort's ordering altogether).
    if (a.GetStart() < b.GetStart())
        return -1;
    return b.GetStart() < a.GetStart() ? 1 : 0;
}

// Sorts after every insertion, so the tiers stay in ascending order of start; GetMaxLot spends its
// money in that order.
void CLeverageInstrument::AddLeverage(const CLeverageItem& item)
{
    m_tiers.push_back(item);
    LeverageSort();
}

void CLeverageInstrument::LeverageSort()
{
    std::sort(m_tiers.begin(), m_tiers.end(),
              [](const CLeverageItem& a, const CLeverageItem& b) { return LeverageItemCompare(a, b) < 0; });
}

double CLeverageInstrument::GetOldLeverage(double deposit)
{
    return deposit < 200000.0 ? 100.0 : 20.0;
}

// The whole deposit picks the leverage, but only the free part is multiplied: deposit 10000 with
// 4000 used gives 100 * 6000 = 600000.
double CLeverageInstrument::GetOldMaxLot(double deposit, double used)
{
    return GetOldLeverage(deposit) * (deposit - used);
}

double CLeverageInstrument::GetOldTypeMinDeposit(double amount, double deposit)
{
    return amount / GetOldLeverage(deposit);
}

// Margins only the stretch from volume to volume + amount, each part at its tier's leverage, then
// moves volume to the end of it for the next call. With tiers 0 to 1000000 at 100 and from there
// at 50, volume 800000 and amount 400000 give 200000 / 100 + 200000 / 50 = 6000, and volume
// becomes 1200000.
double CLeverageInstrument::GetMinDeposit(double amount, double deposit, double& volume) const
{
    double result = 0;
    if (m_tiers.empty()) {
        result = GetOldTypeMinDeposit(amount, deposit);
    } else {
        const double top = amount + volume;
        for (const CLeverageItem& tier : m_tiers) {
            if (top < tier.GetStart() || tier.GetStop() <= volume)
                continue;
            const double upper = std::min(tier.GetStop(), top);
            const double lower = std::max(tier.GetStart(), volume);
            result += (upper - lower) / double(tier.GetLeverage());
        }
    }
    volume += amount;
    return result;
}

// The inverse of GetMinDeposit: spends money tier by tier, starting at volume. With tiers 0 to
// 1000000 at 100 and from there at 50, money 6000 and volume 800000 buy 200000 for 2000 in the
// first tier and 200000 for the remaining 4000 in the second, so the result is 400000.
double CLeverageInstrument::GetMaxLot(double money, double volume) const
{
    if (m_tiers.empty())
        return 0;
    double result = 0;
    for (const CLeverageItem& tier : m_tiers) {
        const double leverage = double(tier.GetLeverage());
        // The total volume the remaining money could reach if all of it were spent at this tier's
        // leverage.
        const double reach = leverage * money + result + volume;
        if (reach < tier.GetStart() || tier.GetStop() <= result + volume)
            continue;
        const double top = std::min(tier.GetStop(), reach);
        const double bottom = std::max(tier.GetStart(), volume);
        const double part = top - bottom;
        money -= part / leverage;
        result += part;
    }
    return result;
}

CIdsQuarneLeverageInitInterface::CIdsQuarneLeverageInitInterface(const CIdsPacket& packet)
{
    dealproto::ByteReader in(packet.bodyData(), packet.bodyLength());
    m_announced = in.u16();
    if (!in.ok())
        return;
    // Caps the count by the whole records after the two count bytes: a 20-byte body holds (20 - 2)
    // / 9 = 2, whatever count is announced.
    const unsigned fits = unsigned(std::max(0, packet.bodyLength() - 2) / RecordSize);
    const unsigned n = std::min(m_announced, fits);
    if (n < m_announced)
        dealproto::LogMessage(
            QStringLiteral("Leverage count %1 beyond the body, %2 read in <CIdsQuarneLeverageInitInterface>")
                .arg(m_announced)
                .arg(n));
    m_records.reserve(n);
    for (unsigned i = 0; i < n; ++i) {
        Record r;
        r.id = in.u8();
        r.start = in.i32();
        r.leverage = in.i32();
        m_records.push_back(r);
    }
}

// An index past the records read gives 0, as in the two getters below.
unsigned char CIdsQuarneLeverageInitInterface::GetLeverageInstrumentIndicator(unsigned i) const
{
    return i < m_records.size() ? m_records[i].id : 0;
}

int CIdsQuarneLeverageInitInterface::GetLeverageStart(unsigned i) const
{
    return i < m_records.size() ? m_records[i].start : 0;
}

int CIdsQuarneLeverageInitInterface::GetLeverageLeverage(unsigned i) const
{
    return i < m_records.size() ? m_records[i].leverage : 0;
}

CLeverageManager::CLeverageManager(std::unique_ptr<CLeverageInputInterface> input) : m_input(std::move(input))
{
}

CLeverageManager::~CLeverageManager() = default;

void CLeverageManager::ClearData()
{
    m_instruments.clear();
}

// Throws for an id without tiers, so callers test IsInstrumentExist first, as the calculations
// below do.
CLeverageInstrument& CLeverageManager::GetInstrument(unsigned char id)
{
    auto it = m_instruments.find(id);
    if (it == m_instruments.end())
        throw CLeverageException("Can not found instrument.");
    return *it->second;
}

const CLeverageInstrument& CLeverageManager::GetInstrument(unsigned char id) const
{
    auto it = m_instruments.find(id);
    if (it == m_instruments.end())
        throw CLeverageException("Can not found instrument.");
    return *it->second;
}

// Records of one instrument must stand together with rising starts, because a tier stops where the
// next record of the same id starts. Starts 0 and 1000000 for one id give the tiers 0 to 1000000
// and 1000000 to OpenEnd.
void CLeverageManager::Initialize(const CLeverageInitInterface& init)
{
    ClearData();
    const unsigned n = init.GetLeverageCount();
    for (unsigned i = 0; i < n; ++i) {
        const unsigned char id = init.GetLeverageInstrumentIndicator(i);
        const int leverage = init.GetLeverageLeverage(i);
        if (leverage == 0) {
            // A margin divided by 0 has no meaning: the tier is left out.
            dealproto::LogMessage(QStringLiteral("Leverage 0 skipped in <CLeverageManager::Initialize>"));
            continue;
        }
        // The entry is made only after the leverage test, so an instrument whose records were all
        // skipped does not exist here and is margined by the old rule.
        auto& slot = m_instruments[id];
        if (!slot)
            slot = std::make_unique<CLeverageInstrument>(id);
        const double start = double(init.GetLeverageStart(i));
        const double stop = (i + 1 < n && init.GetLeverageInstrumentIndicator(i + 1) == id)
            ? double(init.GetLeverageStart(i + 1))
            : OpenEnd;
        slot->AddLeverage(CLeverageItem(start, stop, leverage));
    }
}

// Only the tier branch advances volume; the old rule leaves it unchanged.
double CLeverageManager::GetInstrumentMinDeposit(unsigned char instrument, double amount, double deposit,
                                                 double& volume) const
{
    if (m_input && m_input->IsLeverageEnable() && IsInstrumentExist(instrument))
        return GetInstrument(instrument).GetMinDeposit(amount, deposit, volume);
    return CLeverageInstrument::GetOldTypeMinDeposit(amount, deposit);
}

// One volume runs through the positions of all instruments, so a position enters its tiers above
// the volume counted before it, and the order of positions can change the sum. Each margin is
// multiplied by its instrument's base price. Expects m_input to be set; both callers test it.
double CLeverageManager::usedOverCopy(double deposit) const
{
    double volume = 0;
    double used = 0;
    const unsigned n = m_input->GetPositionCount();
    for (unsigned i = 0; i < n; ++i) {
        const unsigned char id = m_input->GetPositionInstrumentIndicator(i);
        const double price = m_input->GetBaseInstrumentPrice(id);
        const double amount = std::fabs(m_input->GetPositionLot(i));
        used += GetInstrumentMinDeposit(id, amount, deposit, volume) * price;
    }
    return used;
}

double CLeverageManager::GetUsedDeposit(double deposit, unsigned char instrument) const
{
    if (!m_input)
        return 0;
    m_input->Update(instrument);
    return usedOverCopy(deposit);
}

double CLeverageManager::GetUsedDeposit(double deposit) const
{
    if (!m_input)
        return 0;
    m_input->Update();
    return usedOverCopy(deposit);
}

// Never negative: when positions bind more than the deposit, the free part is 0.
double CLeverageManager::GetFreeDeposit(double deposit) const
{
    const double used = GetUsedDeposit(deposit);
    return used > deposit ? 0 : deposit - used;
}

// Sets reverse only when the deal does not add to the holding, so the caller must give it a
// starting value.
double CLeverageManager::GetInstrumentMaxLot(unsigned char instrument, double deposit, OperationSignum sign,
                                             double& reverse) const
{
    if (!m_input)
        return 0;
    const double used = GetUsedDeposit(deposit, instrument);
    double result;
    if (m_input->IsLeverageEnable() && IsInstrumentExist(instrument)) {
        const double price = m_input->GetBaseInstrumentPrice(instrument);
        // The sum is rounded to three decimals and scaled by a million: 0.8 becomes 800000, the
        // unit of the tier bounds.
        const double volume = roundFloat(m_input->GetSummOfAllLot(), 3) * 1000000.0;
        // Free money is divided by the price to match the tiers, whose margins are multiplied by
        // it in usedOverCopy. A price of 0 gives no money instead of a division by zero.
        result = GetInstrument(instrument).GetMaxLot(price != 0 ? (deposit - used) / price : 0, volume);
    } else {
        result = CLeverageInstrument::GetOldMaxLot(deposit, used);
    }
    const double m = m_input->GetInstrumentLot(instrument);
    if ((sign == osBuy && m > 0) || (sign == osSell && m < 0))
        return result;
    const double held = std::fabs(m);
    reverse = 2 * held;
    // A deal against the holding first releases it and may then build the opposite one. Held
    // 100000 and result 300000 give 500000, with reverse 200000. The lower bound keeps at least
    // the held amount available, so a position can be closed even when the deposit is overdrawn:
    // result -150000 gives -100000 + 200000 = 100000.
    return std::max(result, -held) + 2 * held;
}
} // namespace Leverage
