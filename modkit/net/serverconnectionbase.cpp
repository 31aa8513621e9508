/*
 * Carries an accepted connection through the select loop and turns readiness into calls on the
 * subclass. prepareSets() records what the subclass wants and adds writing while output is
 * pending; processSets() flushes that output first and passes on only the results the subclass
 * asked for. SimpleConnection then sorts these into error, data or close. The stream pointer is
 * shared with writers on other threads, so it is copied or dropped under its own mutex.
 */
#include "modkit/net/serverconnectionbase.h"

#include "modkit/net/simpleconnection.h"

namespace fx_common {

// ---- ServerConnectionBase

ServerConnectionBase::ServerConnectionBase(WorkingThread& thread, Owner& owner,
                                           const std::shared_ptr<FxServerSocket>& socket, FxInDataStream::Mode mode,
                                           unsigned initialSize, unsigned minimum, unsigned maximum, unsigned step)
    : ClientBase(thread), m_socket(socket),
      m_stream(std::make_shared<FxInDataStream>(*socket, mode, initialSize, minimum, maximum, step, false)),
      m_owner(owner)
{
}

ServerConnectionBase::~ServerConnectionBase()
{
    releaseStream();
}

// Returns a shared copy, so a caller's stream object outlives a releaseStream() on another thread.
FxInDataStreamPtr ServerConnectionBase::stream() const
{
    std::lock_guard<std::mutex> lock(m_streamMutex);
    return m_stream;
}

void ServerConnectionBase::releaseStream()
{
    // Declared outside the locked block, so that if this is the last reference the stream is
    // destroyed after the mutex is released.
    FxInDataStreamPtr released;
    {
        std::lock_guard<std::mutex> lock(m_streamMutex);
        released.swap(m_stream);
    }
    // The socket serialises the close with a send in progress on another thread.
    m_socket->close();
}

void ServerConnectionBase::prepareSets(FxSocketSet& set)
{
    FxSelectFlags flags = prepareSelectFlags();
    // Saved before writing is added for pending output, so processSets() can tell the subclass's
    // wishes from the connection's own.
    m_wanted = flags;
    if (!m_socket->isOpen())
        return;
    if (m_socket->pendingOutput() > 0)
        flags.write = true;
    if (flags.read || flags.write || flags.error)
        m_socket->putSelfToSet(set, flags);
}

void ServerConnectionBase::processSets(const FxSocketSet& set)
{
    // The socket may have been closed since prepareSets().
    if (!m_socket->isOpen())
        return;
    FxSelectFlags result = m_socket->getResultForSocket(set);
    if (result.write && m_socket->pendingOutput() > 0) {
        try {
            m_socket->flushOutput();
        } catch (const FxSocketException&) {
            onOutputFailure();
            return;
        }
    }
    // If the subclass wants only reading and select reports the socket writable for pending
    // output, the flush above is all that happens: write is masked out and processResults() is not
    // called.
    result.read = result.read && m_wanted.read;
    result.write = result.write && m_wanted.write;
    result.error = result.error && m_wanted.error;
    if (result.read || result.write || result.error)
        processResults(result);
}

// ---- SimpleConnection

namespace {
// Buffer sizes of a plain connection's stream.
const unsigned kSimpleInitial = 512;
const unsigned kSimpleMinimum = 512;
const unsigned kSimpleMaximum = 16384;
const unsigned kSimpleStep = 128;
} // namespace

SimpleConnection::SimpleConnection(WorkingThread& thread, Owner& owner, const std::shared_ptr<FxServerSocket>& socket,
                                   FxInDataStream::Mode mode)
    : ServerConnectionBase(thread, owner, socket, mode, kSimpleInitial, kSimpleMinimum, kSimpleMaximum, kSimpleStep)
{
}

void SimpleConnection::processResults(const FxSelectFlags& flags)
{
    // This copy keeps the stream alive through the handlers below, even if one of them releases
    // it.
    FxInDataStreamPtr current = stream();
    if (!current)
        return;
    const int code = current->socket().getLastError();
    if (flags.error) {
        onError(code);
        return;
    }
    if (!flags.read)
        return;
    // A socket that is readable with no bytes waiting means the peer has closed. The handlers run
    // inside the try, so a stream or session exception they raise also ends in onError().
    try {
        if (current->getInDataSize() > 0)
            onDataReceived(current);
        else
            onConnectionClosed();
    } catch (const FxDataStreamException&) {
        onError(current->socket().getLastError());
    } catch (const RemoteSessionException&) {
        onError(current->socket().getLastError());
    }
}

unsigned long SimpleConnection::writeData(const char* bytes, unsigned long length)
{
    FxInDataStreamPtr current = stream();
    if (!current)
        throw SimpleConnectionException("SimpleConnection::writeData");
    // Where unsigned long has 64 bits, a length of 5000000000 is cut to 4294967295 rather than
    // wrapped to a small number; the returned count tells the caller what is left.
    const unsigned count = length > 0xffffffffUL ? 0xffffffffu : unsigned(length);
    return current->writeSome(bytes, count);
}

} // namespace fx_common
