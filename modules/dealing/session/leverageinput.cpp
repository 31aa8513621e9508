/*
 * Answers the leverage calculation's questions from a session's options, prices and positions.
 * Update copies the session's position list and sorts the copy, and the getters that take an index
 * read that copy, so an index keeps its meaning until the next Update. The lot of one instrument
 * and the total of lots come straight from the session's list and can therefore be newer than the
 * copy.
 */
#include "modules/dealing/session/leverageinput.h"

#include "modules/dealing/session/idsobject.h"

namespace Leverage {
bool CIdsQuarneLeverageInputInterface::IsLeverageEnable() const
{
    return m_session.IsLeverageEnabled();
}

void CIdsQuarneLeverageInputInterface::Update()
{
    m_copy = m_session.getDataPos();
    m_copy.sortForTime();
}

void CIdsQuarneLeverageInputInterface::Update(unsigned char instrument)
{
    m_copy = m_session.getDataPos();
    m_copy.sortForTime(instrument);
}

double CIdsQuarneLeverageInputInterface::GetBaseInstrumentPrice(unsigned instrument) const
{
    // With the option off the price is the neutral factor 1, so multiplying or dividing by it
    // changes nothing.
    if (!m_session.IsUseBaseInstrumentForCalcPL())
        return 1.0;
    return m_session.GetBasePriceByIdInstrument(int(instrument), 0);
}

unsigned char CIdsQuarneLeverageInputInterface::GetPositionInstrumentIndicator(unsigned i) const
{
    // An index past the end, or a call before the first Update, gives instrument 0 instead of
    // reading outside the copy.
    return i < m_copy.live().size() ? m_copy.live()[i].instrumentId : 0;
}

double CIdsQuarneLeverageInputInterface::GetPositionLot(unsigned i) const
{
    return i < m_copy.live().size() ? double(m_copy.live()[i].amount) : 0;
}

double CIdsQuarneLeverageInputInterface::GetInstrumentLot(unsigned char instrument) const
{
    // The first live position of the instrument decides; amounts are not added up.
    for (const CPositionNlf& p : m_session.getDataPos().live())
        if (p.instrumentId == instrument && p.isLive())
            return double(p.amount);
    return 0;
}

double CIdsQuarneLeverageInputInterface::GetSummOfAllLot() const
{
    return double(m_session.getDataPos().lotTotal);
}
} // namespace Leverage
