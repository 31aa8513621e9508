// An accepted connection of a listening server: its socket, its buffered
// stream and the server that is told when it closes.
#pragma once

#include "modkit/net/fxindatastream.h"
#include "modkit/net/fxsocket.h"
#include "modkit/net/workingthread.h"

#include <memory>
#include <mutex>

namespace fx_common {

class SimpleConnectionException : public ClientBaseException
{
public:
    explicit SimpleConnectionException(const std::string& text) : ClientBaseException(text) {}
};

class ServerConnectionBase : public ClientBase
{
public:
    class Owner
    {
    public:
        virtual ~Owner() = default;
        virtual void onConnectionClosed(ServerConnectionBase& connection) = 0;
    };

    ServerConnectionBase(WorkingThread& thread, Owner& owner, const std::shared_ptr<FxServerSocket>& socket,
                         FxInDataStream::Mode mode, unsigned initialSize, unsigned minimum, unsigned maximum,
                         unsigned step);
    ~ServerConnectionBase() override;

    void _start() override {}
    // Output the peer has not taken yet makes the socket wanted for writing;
    // it is sent when the socket becomes writable, before the subclass sees
    // the result.
    void prepareSets(FxSocketSet& set) override;
    void processSets(const FxSocketSet& set) override;

    virtual void processResults(const FxSelectFlags& flags) = 0;
    virtual FxSelectFlags prepareSelectFlags() = 0;
    virtual bool isValid() const = 0;

    const RemoteAddress& getClientAddress() const { return m_socket->peer(); }
    // The stream while the connection is open; empty after it closed.
    FxInDataStreamPtr stream() const;

protected:
    // Drops the stream and closes the socket; a writer on another thread
    // then finds no stream (or a closed socket) instead of a freed one.
    void releaseStream();
    // A flush that failed: the peer is gone.
    virtual void onOutputFailure() {}
    Owner& owner() const { return m_owner; }

private:
    std::shared_ptr<FxServerSocket> m_socket;
    mutable std::mutex m_streamMutex;
    FxInDataStreamPtr m_stream;
    Owner& m_owner;
    FxSelectFlags m_wanted;
};

} // namespace fx_common
