// The leverage calculation's view of a session: its positions (a private
// copy, ordered by opening time), prices and options.
#pragma once

#include "modules/dealing/model/leverage.h"
#include "modules/dealing/model/positions.h"

class CIdsObject;

namespace Leverage {
class CIdsQuarneLeverageInputInterface : public CLeverageInputInterface
{
public:
    explicit CIdsQuarneLeverageInputInterface(const CIdsObject& session) : m_session(session) {}
    bool IsLeverageEnable() const override;
    void Update() override;
    void Update(unsigned char instrument) override;
    double GetBaseInstrumentPrice(unsigned instrument) const override;
    unsigned GetPositionCount() const override { return unsigned(m_copy.live().size()); }
    unsigned char GetPositionInstrumentIndicator(unsigned i) const override;
    double GetPositionLot(unsigned i) const override;
    double GetInstrumentLot(unsigned char instrument) const override;
    double GetSummOfAllLot() const override;

private:
    const CIdsObject& m_session;
    CListPositionNlf m_copy;
};
} // namespace Leverage
