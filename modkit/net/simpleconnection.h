// A server connection that hands the raw bytes it receives to its subclass.
#pragma once

#include "modkit/net/serverconnectionbase.h"

namespace fx_common {

class SimpleConnection : public ServerConnectionBase
{
public:
    SimpleConnection(WorkingThread& thread, Owner& owner, const std::shared_ptr<FxServerSocket>& socket,
                     FxInDataStream::Mode mode);

    void processResults(const FxSelectFlags& flags) override;
    FxSelectFlags prepareSelectFlags() override { return FxSelectFlags(true, false, true); }

    // Any thread. Sends what the socket takes now and returns that count; a
    // short count leaves the rest to the caller's own queue, so answers from
    // several threads keep their order there. Raises SimpleConnectionException
    // once the connection has closed, FxSocketException on a failed send.
    unsigned long writeData(const char* bytes, unsigned long length);

    virtual void onError(int code) = 0;
    virtual void onDataReceived(const FxInDataStreamPtr& stream) = 0;
    virtual void onConnectionClosed() = 0;
};

} // namespace fx_common
