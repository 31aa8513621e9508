/*
 * Collects received bytes in one buffer, as they come in plain mode or unpacked through a bzip2
 * stream in decompress mode, so a reader consumes text the same way in both. initData() changes
 * the mode and opens or ends the stream; after a failed or finished stream, initPacketData() must
 * open a new one before more input is fed.
 */
#include "modules/quotes/transport/zlibpacket.h"

#include "modules/quotes/transport/quoteexceptions.h"

#include <cstring>

namespace quotes {

namespace {
const char kUnpackError[] =
    "Packets : \xD0\xBE\xD1\x88\xD0\xB8\xD0\xB1\xD0\xBA\xD0\xB0 "
    "\xD1\x80\xD0\xB0\xD0\xB7\xD0\xB0\xD1\x80\xD1\x85\xD0\xB8\xD0\xB2\xD0\xB0\xD1\x86\xD0\xB8\xD0\xB8";
}

CZLibPacket::CZLibPacket()
{
    m_buffer.reserve(512);
    std::memset(&m_stream, 0, sizeof(m_stream));
    initPacketData();
}

CZLibPacket::~CZLibPacket()
{
    DecompressEnd();
}

int CZLibPacket::initPacketData()
{
    // An open stream is ended before its state is zeroed, or bzip2's memory would be lost.
    DecompressEnd();
    m_counters[0] = m_counters[1] = 0;
    std::memset(&m_stream, 0, sizeof(m_stream));
    const int result = BZ2_bzDecompressInit(&m_stream, 0, 0);
    m_streamOpen = result == BZ_OK;
    m_fed = 0;
    m_produced = 0;
    return result;
}

void CZLibPacket::DecompressEnd()
{
    if (!m_streamOpen)
        return;
    BZ2_bzDecompressEnd(&m_stream);
    m_streamOpen = false;
}

void CZLibPacket::initData(int mode, bool drop)
{
    // Repeating the current mode does nothing: the buffer is not dropped and the stream not
    // restarted.
    if (mode == m_mode)
        return;
    m_mode = mode;
    m_counters[0] = m_counters[1] = 0;
    if (mode == 1) {
        if (drop)
            m_buffer.clear();
        initPacketData();
    } else {
        DecompressEnd();
        if (drop)
            m_buffer.clear();
    }
}

void CZLibPacket::insertData(const char* data, int length)
{
    if (!data || length <= 0)
        return;
    if (m_mode == 0) {
        m_buffer.append(data, length);
        return;
    }
    if (!m_streamOpen)
        throw ZipExcetion(kUnpackError);
    m_stream.next_in = const_cast<char*>(data);
    m_stream.avail_in = unsigned(length);
    m_fed += length;
    bool full;
    do {
        m_stream.next_out = m_output;
        m_stream.avail_out = OutputArea;
        const int result = BZ2_bzDecompress(&m_stream);
        const int produced = OutputArea - int(m_stream.avail_out);
        if (result < 0) {
            DecompressEnd();
            throw ZipExcetion(kUnpackError);
        }
        m_produced += produced;
        if (m_produced > m_outputCap) {
            // A small answer that unpacks without end fails the answer only.
            DecompressEnd();
            throw ZipExcetion(kUnpackError);
        }
        m_buffer.append(m_output, produced);
        if (result == BZ_STREAM_END) {
            DecompressEnd();
            return;
        }
        // A full output area may mean more is waiting: 25000 bytes come out as 10000, 10000 and
        // 5000, and the short round ends the loop.
        full = produced == OutputArea;
    } while (full);
}

void CZLibPacket::releaseData(int n)
{
    if (n >= m_buffer.size())
        m_buffer.clear();
    else if (n > 0)
        m_buffer.remove(0, n);
}

bool CZLibPacket::CheckTrackZlib(const char* data, int length, int& offset)
{
    if (!data)
        return false;
    // Fewer than three bytes skip the loop. The offset is written on a match alone.
    for (int i = 0; i + 3 <= length; ++i) {
        if (data[i] == 'B' && data[i + 1] == 'Z' && data[i + 2] == 'h') {
            offset = i;
            return true;
        }
    }
    return false;
}

} // namespace quotes
