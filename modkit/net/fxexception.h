// Failures of the network library: one text naming the failing operation.
#pragma once

#include <exception>
#include <string>

// Declared outside the namespace; one handler for this type catches each of the exceptions made by
// the macro below.
class FxQuarneException : public std::exception
{
public:
    explicit FxQuarneException(const std::string& text) : m_text(text) {}
    ~FxQuarneException() override = default;
    // The pointer leads into m_text, so it is good only while the exception object lives.
    const char* what() const noexcept override { return m_text.c_str(); }

private:
    std::string m_text;
};

namespace fx_common {

// The generated classes are siblings: a handler for FxSocketException lets FxDataStreamException
// pass, so FxInDataStream::readTo catches the first and throws the second.
#define FX_DECLARE_NET_EXCEPTION(Name)                                      \
    class Name : public FxQuarneException                                   \
    {                                                                       \
    public:                                                                 \
        explicit Name(const std::string& text) : FxQuarneException(text) {} \
    };

FX_DECLARE_NET_EXCEPTION(FxSocketException)
FX_DECLARE_NET_EXCEPTION(FxDataStreamException)
FX_DECLARE_NET_EXCEPTION(IpShufflerException)
FX_DECLARE_NET_EXCEPTION(RemoteSessionException)
FX_DECLARE_NET_EXCEPTION(ClientBaseException)

#undef FX_DECLARE_NET_EXCEPTION

} // namespace fx_common
