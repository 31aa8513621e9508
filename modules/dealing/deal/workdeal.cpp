/*
 * Turns a deal record into calls on the session, converting the amount to millions and the
 * take-profit and stop-loss from hundredths. StartDeal asks for a price, or in the instant variant
 * hands over the record's own bytes unconverted; BuyDeal sends the deal itself, with the operation
 * and rate the record holds by then. The senders keep no state besides the session pointer, and
 * without a session they send nothing.
 */
#include "modules/dealing/deal/workdeal.h"

#include "modkit/text/helpers.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/session/idsobject.h"

namespace work_deal {
namespace {
// The value counts hundredths, so 1250 goes out as 12.5.
double levelOf(const idsLimit& limit)
{
    return roundFloat(double(limit.value) / 100.0, 2);
}
} // namespace

CWorkDeal::CWorkDeal(CIdsObject* session, QObject* parent) : QObject(parent), m_session(session)
{
}

void CWorkDeal::StartDeal(const deal_data::CDealData& data)
{
    if (!m_session)
        return;
    m_session->QuarneRequestNlf(data.instrumentId(), double(data.amount) / 1000000.0, levelOf(data.takeProfit),
                                levelOf(data.stopLoss));
}

bool CWorkDeal::BuyDeal(const deal_data::CDealData& data)
{
    if (!m_session)
        return false;
    const int operation = data.operation();
    // Checked before the switch, whose default branch would otherwise send any unknown operation
    // as a close.
    if (operation < 0 || operation > 2)
        return false;
    // The packets carry the rate in 16 bits: a larger one would ask for
    // another price.
    const int32_t rate = data.getRate();
    if (rate < 0 || rate > 0xFFFF) {
        dealproto::LogMessage(QStringLiteral("Error in <CWorkDeal::BuyDeal> rate %1").arg(rate));
        return false;
    }
    // The range check above keeps this cast lossless; without it 65537 would wrap to 1.
    const auto rate16 = static_cast<unsigned short>(rate);
    // The record counts single units and the session takes millions: 2500000 becomes 2.5.
    const float lots = float(double(data.amount) / 1000000.0);
    const double takeProfit = levelOf(data.takeProfit);
    const double stopLoss = levelOf(data.stopLoss);
    switch (operation) {
    case 0:
        m_session->QuarneAddPosition(data.instrumentId(), rate16, lots, takeProfit, stopLoss, data.commission,
                                     data.flag);
        break;
    case 1:
        m_session->QuarneUpdatePosition(data.instrumentId(), rate16, lots, takeProfit, stopLoss, data.commission,
                                        data.flag);
        break;
    default:
        m_session->QuarneDeletePosition(data.instrumentId(), rate16, lots, takeProfit, stopLoss, data.commission,
                                        data.flag);
        break;
    }
    return true;
}

CWorkDealInstant::CWorkDealInstant(CIdsObject* session, QObject* parent) : CWorkDeal(session, parent)
{
}

void CWorkDealInstant::StartDeal(const deal_data::CDealData& data)
{
    if (m_session)
        m_session->StartInstantExecuton(data.protocolBytes());
}
} // namespace work_deal
