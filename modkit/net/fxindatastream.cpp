#include "modkit/net/fxindatastream.h"

#include "modkit/net/remotesession.h"

#include <algorithm>
#include <cstring>

namespace fx_common {

const char* const LINE_END = "\r\n";
const char* const FxInDataStream::LINE_END = "\r\n";

FxInDataStream::FxInDataStream(FxSocket& socket, Mode mode, unsigned initialCapacity, unsigned minimum,
                               unsigned maximum, unsigned step, bool shrink)
    : m_socket(socket), m_buffer(initialCapacity), m_mode(mode), m_maximum(maximum), m_minimum(minimum), m_step(step),
      m_shrink(shrink)
{
}

FxInDataStream::FxInDataStream(const std::shared_ptr<RemoteSession>& session, Mode mode, unsigned initialCapacity,
                               unsigned minimum, unsigned maximum, unsigned step, bool shrink)
    : FxInDataStream(session->getSocket(), mode, initialCapacity, minimum, maximum, step, shrink)
{
}

unsigned FxInDataStream::getDataSizeToRead()
{
    const unsigned readable = m_socket.getInDataSize();
    const unsigned buffered = unsigned(m_buffer.size());
    const unsigned long long total = (unsigned long long)readable + buffered;
    const unsigned capacity = unsigned(m_buffer.capacity());
    if (total > capacity) {
        if (capacity >= m_maximum)
            return capacity - buffered;
        const unsigned long long wanted = total + m_step;
        if (wanted > m_maximum) {
            m_buffer.set_capacity(m_maximum);
            return m_maximum - buffered;
        }
        m_buffer.set_capacity(size_t(wanted));
        return readable;
    }
    if (m_shrink && total + m_step < capacity && capacity > m_minimum) {
        const unsigned long long target = std::max<unsigned long long>(total + m_step, m_minimum);
        m_buffer.set_capacity(size_t(target));
    }
    return readable;
}

void FxInDataStream::readDataToBufer()
{
    char block[kReadBlock];
    for (;;) {
        const unsigned room = getDataSizeToRead();
        if (room == 0)
            return;
        const unsigned n = m_socket.read(block, std::min(room, kReadBlock));
        m_buffer.insert(m_buffer.end(), block, block + n);
    }
}

bool FxInDataStream::lineEndBuffered() const
{
    return find(LINE_END) != m_buffer.size();
}

void FxInDataStream::checkLineLimit(const char* operation) const
{
    if (m_mode == LineMode && m_buffer.size() >= m_maximum && !lineEndBuffered())
        throw FxDataStreamException(std::string(operation) + ": line too long");
}

bool FxInDataStream::cutLineReady() const
{
    return m_cutLongLines && !m_skipping && m_mode == LineMode && !m_buffer.empty() && m_buffer.size() >= m_maximum &&
        !lineEndBuffered();
}

void FxInDataStream::skipRestOfCutLine()
{
    while (m_skipping) {
        const size_t end = find(LINE_END);
        if (end != m_buffer.size()) {
            m_buffer.erase_begin(end + 2);
            m_skipping = false;
            // The room freed may take the next line whole.
            readDataToBufer();
            return;
        }
        // A CR last may be the first half of the line end.
        const size_t keep = !m_buffer.empty() && m_buffer.back() == '\r' ? 1 : 0;
        m_buffer.erase_begin(m_buffer.size() - keep);
        const size_t before = m_buffer.size();
        readDataToBufer();
        if (m_buffer.size() == before)
            return;
    }
}

bool FxInDataStream::lineReadyWithoutFill() const
{
    // With a whole line buffered and less than one read block free, topping
    // the buffer up would cost system calls for every short line and change
    // nothing about the line handed out next.
    const size_t room = m_buffer.capacity() - m_buffer.size();
    return m_mode == LineMode && room < kReadBlock && lineEndBuffered();
}

bool FxInDataStream::isLineAvaliable()
{
    // While the rest of a cut line is dropped, a buffered line end may be
    // its own: only the skip tells.
    if (!m_skipping && lineReadyWithoutFill())
        return true;
    try {
        readDataToBufer();
        if (m_mode == LineMode)
            skipRestOfCutLine();
    } catch (const FxSocketException&) {
        throw FxDataStreamException("isLineAvaliable");
    }
    if (lineEndBuffered() || cutLineReady())
        return true;
    checkLineLimit("isLineAvaliable");
    return false;
}

unsigned FxInDataStream::getInDataSize()
{
    try {
        return unsigned(m_buffer.size()) + getDataSizeToRead();
    } catch (const FxSocketException&) {
        throw FxDataStreamException("getInDataSize");
    }
}

unsigned long FxInDataStream::readData(char* buffer, unsigned long n)
{
    try {
        readDataToBufer();
    } catch (const FxSocketException&) {
        throw FxDataStreamException("read");
    }
    const unsigned long count = std::min<unsigned long>(n, m_buffer.size());
    copyBuffered(buffer, count);
    m_buffer.erase_begin(count);
    return count;
}

unsigned FxInDataStream::readTo(std::string& out)
{
    try {
        if (m_skipping || !lineReadyWithoutFill())
            readDataToBufer();
        if (m_mode == LineMode)
            skipRestOfCutLine();
    } catch (const FxSocketException&) {
        throw FxDataStreamException("read");
    }
    if (m_mode != LineMode) {
        // Raw streams are read with readData; here everything buffered goes out.
        const unsigned count = unsigned(m_buffer.size());
        appendBuffered(out, count);
        m_buffer.clear();
        return count;
    }
    const size_t position = find(LINE_END);
    if (position == m_buffer.size()) {
        if (cutLineReady()) {
            // The head goes out as the line; a CR last stays, as it may
            // begin the line end.
            size_t count = m_buffer.size();
            if (m_buffer.back() == '\r' && count > 1)
                --count;
            appendBuffered(out, count);
            m_buffer.erase_begin(count);
            m_skipping = true;
            m_lastLineCut = true;
            return unsigned(count);
        }
        checkLineLimit("read");
        return 0;
    }
    m_lastLineCut = false;
    appendBuffered(out, position);
    m_buffer.erase_begin(position + 2);
    return unsigned(position + 2);
}

// Copied byte by byte through the ring's iterators, a long line cost
// several times its memcpy.
void FxInDataStream::copyBuffered(char* to, size_t count) const
{
    const boost::circular_buffer<char>::const_array_range one = m_buffer.array_one();
    const size_t first = std::min(count, one.second);
    if (first > 0)
        std::memcpy(to, one.first, first);
    if (count > first)
        std::memcpy(to + first, m_buffer.array_two().first, count - first);
}

void FxInDataStream::appendBuffered(std::string& out, size_t count) const
{
    const boost::circular_buffer<char>::const_array_range one = m_buffer.array_one();
    const size_t first = std::min(count, one.second);
    if (first > 0)
        out.append(one.first, first);
    if (count > first)
        out.append(m_buffer.array_two().first, count - first);
}

std::string FxInDataStream::read()
{
    std::string line;
    readTo(line);
    return line;
}

size_t FxInDataStream::find(const std::string& text) const
{
    // Every pass of a reader looks for the line end again, over all that
    // waits: the ring's two runs of memory are scanned with memchr for the
    // first byte, and only its places are compared in full.
    const size_t size = m_buffer.size();
    if (text.empty())
        return 0;
    if (text.size() > size)
        return size;
    const size_t lastStart = size - text.size();
    const auto matchesAt = [&](size_t at) {
        for (size_t i = 1; i < text.size(); ++i)
            if (m_buffer[at + i] != text[i])
                return false;
        return true;
    };
    const boost::circular_buffer<char>::const_array_range runs[2] = {m_buffer.array_one(), m_buffer.array_two()};
    size_t runStart = 0;
    for (const auto& run : runs) {
        const char* const begin = run.first;
        size_t offset = 0;
        while (offset < run.second) {
            const void* hit = std::memchr(begin + offset, text[0], run.second - offset);
            if (!hit)
                break;
            offset = size_t(static_cast<const char*>(hit) - begin);
            const size_t at = runStart + offset;
            if (at > lastStart)
                return size;
            if (matchesAt(at))
                return at;
            ++offset;
        }
        runStart += run.second;
    }
    return size;
}

void FxInDataStream::clear()
{
    try {
        readDataToBufer();
    } catch (const FxSocketException&) {
        // Draining a closed socket fails; what matters is that nothing stays buffered.
    }
    m_buffer.clear();
}

int FxInDataStream::write(const char* bytes, unsigned length)
{
    // Text and line end leave in one buffer, so they cannot be split by a failure in between.
    std::string data;
    if (bytes && length)
        data.assign(bytes, length);
    if (m_mode == LineMode)
        data += LINE_END;
    try {
        return m_socket.write(data.data(), unsigned(data.size()));
    } catch (const FxSocketException&) {
        return 0;
    }
}

unsigned FxInDataStream::writeSome(const char* bytes, unsigned length)
{
    if (m_mode != LineMode)
        return m_socket.writeSome(bytes, length);
    std::string data;
    if (bytes && length)
        data.assign(bytes, length);
    data += LINE_END;
    return m_socket.writeSome(data.data(), unsigned(data.size()));
}

int FxInDataStream::writeCStr(const char* text)
{
    return write(text, text ? unsigned(std::strlen(text)) : 0u);
}

bool FxInDataStream::peerClosed() const
{
    try {
        if (m_socket.getInDataSize() > 0)
            return false;
    } catch (const FxSocketException&) {
        return true;
    }
    return m_socket.isPeerClosed();
}

const FxInDataStreamPtr& operator<<(const FxInDataStreamPtr& stream, const char* text)
{
    stream->writeCStr(text);
    return stream;
}

const FxInDataStreamPtr& operator<<(const FxInDataStreamPtr& stream, const std::string& text)
{
    stream->write(text);
    return stream;
}

const FxInDataStreamPtr& operator<<(const FxInDataStreamPtr& stream, const boost::format& text)
{
    stream->write(text.str());
    return stream;
}

} // namespace fx_common
