// Buffered stream over one connected socket: lines ended by CR LF, or raw bytes.
#pragma once

#include "modkit/net/fxsocket.h"

#include <boost/circular_buffer.hpp>
#include <boost/format.hpp>

#include <memory>
#include <string>

namespace fx_common {

class RemoteSession;

extern const char* const LINE_END;

class FxInDataStream
{
public:
    enum Mode { RawMode = 0, LineMode = 1 };
    static const char* const LINE_END;

    FxInDataStream(FxSocket& socket, Mode mode, unsigned initialCapacity, unsigned minimum, unsigned maximum,
                   unsigned step, bool shrink);
    FxInDataStream(const std::shared_ptr<RemoteSession>& session, Mode mode, unsigned initialCapacity, unsigned minimum,
                   unsigned maximum, unsigned step, bool shrink);
    FxInDataStream(const FxInDataStream&) = delete;
    FxInDataStream& operator=(const FxInDataStream&) = delete;

    unsigned getDataSizeToRead();
    void readDataToBufer();
    // In line mode a buffer filled to its maximum without a line end raises:
    // such a line can never be delivered, so the connection is dropped;
    // unless long lines are cut (setCutLongLines), when that much of the
    // line is ready to be read.
    bool isLineAvaliable();
    unsigned getInDataSize();
    unsigned long readData(char* buffer, unsigned long n);
    unsigned readTo(std::string& out);
    std::string read();
    size_t find(const std::string& text) const;
    void clear();
    void setMode(Mode mode) { m_mode = mode; }
    Mode mode() const { return m_mode; }
    // Line mode: a line longer than the buffer's maximum is handed out cut to
    // that length (without a line end) and the rest of it, up to its line
    // end, is dropped as it arrives; the lines after it are read as ever.
    // Memory stays within the maximum. Off, such a line fails the stream.
    void setCutLongLines(bool on) { m_cutLongLines = on; }
    bool cutsLongLines() const { return m_cutLongLines; }
    // Whether the line read last was cut.
    bool lastLineCut() const { return m_lastLineCut; }

    int write(const char* bytes, unsigned length);
    int write(const std::string& text) { return write(text.data(), unsigned(text.size())); }
    int writeCStr(const char* text);
    // Sends what the socket takes now (with the line end in line mode) and
    // keeps nothing: a short count tells the caller to queue the rest.
    unsigned writeSome(const char* bytes, unsigned length);

    // The socket was reported readable but holds nothing: true when the peer
    // closed the connection (or it failed).
    bool peerClosed() const;

    unsigned bufferedSize() const { return unsigned(m_buffer.size()); }
    // Buffered input a reader can still take: a whole line (or the head of
    // one to be cut) in line mode, any byte in raw mode.
    bool holdsWork() const { return m_mode == LineMode ? lineEndBuffered() || cutLineReady() : !m_buffer.empty(); }
    unsigned capacity() const { return unsigned(m_buffer.capacity()); }
    unsigned maximumCapacity() const { return m_maximum; }
    FxSocket& socket() const { return m_socket; }

private:
    // Reads go to the socket in blocks of at most this size.
    static constexpr unsigned kReadBlock = 1024;

    bool lineEndBuffered() const;
    bool lineReadyWithoutFill() const;
    // A line without its end fills the whole buffer and is to be cut.
    bool cutLineReady() const;
    // Drops what is buffered of the rest of a cut line, reading on while the
    // socket has more, until its line end is gone.
    void skipRestOfCutLine();
    void checkLineLimit(const char* operation) const;
    // The first count buffered bytes, a run of the ring's memory at a time.
    void copyBuffered(char* to, size_t count) const;
    void appendBuffered(std::string& out, size_t count) const;

    FxSocket& m_socket;
    boost::circular_buffer<char> m_buffer;
    Mode m_mode;
    unsigned m_maximum;
    unsigned m_minimum;
    unsigned m_step;
    bool m_shrink;
    bool m_cutLongLines = false;
    // The head of an overlong line was handed out; its rest is still to drop.
    bool m_skipping = false;
    bool m_lastLineCut = false;
};

typedef std::shared_ptr<FxInDataStream> FxInDataStreamPtr;

const FxInDataStreamPtr& operator<<(const FxInDataStreamPtr& stream, const char* text);
const FxInDataStreamPtr& operator<<(const FxInDataStreamPtr& stream, const std::string& text);
const FxInDataStreamPtr& operator<<(const FxInDataStreamPtr& stream, const boost::format& text);

} // namespace fx_common
