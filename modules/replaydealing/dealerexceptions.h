// The dealer's refusals. Each carries one fixed English text; the request
// and deal code turn them into reject packets or drop the answer.
#pragma once

#include <stdexcept>

namespace gmdealer {

class ServDealingException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

#define GMDEALER_EXCEPTION(Name)                          \
    class Name : public ServDealingException              \
    {                                                     \
    public:                                               \
        using ServDealingException::ServDealingException; \
    }

GMDEALER_EXCEPTION(ShortageDepoException);
GMDEALER_EXCEPTION(LimitException);
GMDEALER_EXCEPTION(SocketExistException);
GMDEALER_EXCEPTION(MarketRangeException);
GMDEALER_EXCEPTION(SocketOwnerException);
GMDEALER_EXCEPTION(ReportLenException);
GMDEALER_EXCEPTION(IdsException);
GMDEALER_EXCEPTION(InstrException);

#undef GMDEALER_EXCEPTION

} // namespace gmdealer
