// Failures of the quote transport's sessions, sockets and clients. They share
// the network library's base but are classes of their own: the quote
// transport reports different texts and is caught apart from the library.
#pragma once

#include "modkit/net/fxexception.h"

namespace quotes {

#define QUOTES_DECLARE_EXCEPTION(Name)                                      \
    class Name : public FxQuarneException                                   \
    {                                                                       \
    public:                                                                 \
        explicit Name(const std::string& text) : FxQuarneException(text) {} \
    };

QUOTES_DECLARE_EXCEPTION(FxSocketException)
QUOTES_DECLARE_EXCEPTION(RemoteSessionException)
QUOTES_DECLARE_EXCEPTION(IpShufflerException)
QUOTES_DECLARE_EXCEPTION(ClientBaseException)
QUOTES_DECLARE_EXCEPTION(ZipExcetion)
// Not an error: the addresses of one server are used up.
QUOTES_DECLARE_EXCEPTION(CIpBottomList)

#undef QUOTES_DECLARE_EXCEPTION

} // namespace quotes
