// The receive packet of a quote client: bytes not yet consumed as lines, and
// the bzip2 path that turns a compressed part of the stream back into text.
#pragma once

#include <QByteArray>

#include <bzlib.h>

namespace quotes {

class CZLibPacket
{
public:
    enum { OutputArea = 10000 };
    // Decompressed bytes allowed for one answer; more fails the answer.
    static constexpr int DefaultOutputCap = 64 * 1024 * 1024;

    CZLibPacket();
    ~CZLibPacket();
    CZLibPacket(const CZLibPacket&) = delete;
    CZLibPacket& operator=(const CZLibPacket&) = delete;

    int initPacketData();
    void DecompressEnd();
    void initData(int mode, bool drop);
    // Plain mode appends; decompress mode feeds the stream (ZipExcetion on a
    // corrupt stream or one that grows beyond the cap).
    void insertData(const char* data, int length);
    bool isPacketReady() const { return !m_buffer.isEmpty(); }
    void releaseData(int n);
    static bool CheckTrackZlib(const char* data, int length, int& offset);

    const char* data() const { return m_buffer.constData(); }
    int size() const { return m_buffer.size(); }
    void clear() { m_buffer.clear(); }
    int mode() const { return m_mode; }
    void setOutputCap(qint64 bytes) { m_outputCap = bytes; }

private:
    int32_t m_counters[2] = {0, 0};
    QByteArray m_buffer;
    bz_stream m_stream;
    char m_output[OutputArea];
    bool m_streamOpen = false;
    int m_mode = 0;
    qint64 m_fed = 0;
    qint64 m_produced = 0;
    qint64 m_outputCap = DefaultOutputCap;
};

} // namespace quotes
