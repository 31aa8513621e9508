// The dealing frame: type byte, 16-bit little-endian body length, body, and
// the type byte again as check byte (a frame of type 38 has no check byte).
// The client and the game-mode dealer read and write frames with these same
// classes.
#pragma once

#include <QEvent>

#include <cstdint>
#include <vector>

// The two connections of a dealing session.
enum TypeConnect : int32_t { tcData = 0, tcDealer = 1 };

#pragma pack(push, 1)
class CHeadIdsPacket
{
public:
    CHeadIdsPacket() = default;
    explicit CHeadIdsPacket(int type) : m_type(static_cast<uint8_t>(type)) {}
    // Copies the first three bytes of a frame.
    CHeadIdsPacket(const unsigned char* data, int n);

    int type() const { return m_type; }
    int length() const { return m_length; }
    void setType(int type) { m_type = static_cast<uint8_t>(type); }
    void setLength(int length) { m_length = static_cast<uint16_t>(length); }

private:
    uint8_t m_type = 0;
    uint16_t m_length = 0;
};
#pragma pack(pop)
static_assert(sizeof(CHeadIdsPacket) == 3, "CHeadIdsPacket");

// A body held in C-allocated memory. Its capacity may exceed its length, so a
// reassembly packet reuses one buffer for frame after frame.
class CBodyIdsPacket
{
public:
    CBodyIdsPacket() = default;
    // Reserves n zero bytes that are not part of the body (length 0).
    explicit CBodyIdsPacket(int n);
    CBodyIdsPacket(const void* data, int n);
    CBodyIdsPacket(const CBodyIdsPacket& other);
    CBodyIdsPacket& operator=(const CBodyIdsPacket& other);
    ~CBodyIdsPacket();

    void copyMemo(const void* data, int n);
    void CatData(const void* data, int n);
    void freeData();
    // Length 0, the buffer kept for the next body.
    void clear() { m_length = 0; }

    int length() const { return m_length; }
    const unsigned char* data() const { return m_data; }
    unsigned char* data() { return m_data; }

private:
    void reserve(int capacity);

    int32_t m_length = 0;
    int32_t m_capacity = 0;
    unsigned char* m_data = nullptr;
};

class CIdsPacket
{
public:
    CIdsPacket() = default;
    // The form every request builder uses: a copy of n body bytes.
    CIdsPacket(int type, const void* body, int n);
    // n reserved zero bytes; the packet goes out with an empty body.
    CIdsPacket(int type, int n);
    CIdsPacket(const CIdsPacket& other);
    CIdsPacket& operator=(const CIdsPacket& other);
    virtual ~CIdsPacket();

    // 1: null buffer, size <= 0; 2: buffer too small (size kept);
    // 0: written, size = the frame length.
    int CreateOutPacket(unsigned char* out, int& size);
    int OutSize() const { return 4 + (m_body ? m_body->length() : 0); }
    void InicData();

    int type() const { return m_head.type(); }
    const CHeadIdsPacket& head() const { return m_head; }
    const CBodyIdsPacket* body() const { return m_body; }
    const unsigned char* bodyData() const { return m_body ? m_body->data() : nullptr; }
    int bodyLength() const { return m_body ? m_body->length() : 0; }

protected:
    CHeadIdsPacket m_head;
    CBodyIdsPacket* m_body = nullptr;
};

// Reassembles one frame from bytes arriving in pieces.
class CIdsStreamPacket : public CIdsPacket
{
public:
    enum { StateType = 0, StateLength = 1, StateBody = 2, StateCheck = 3, StateComplete = 4 };

    CIdsStreamPacket() = default;
    CIdsStreamPacket(const CIdsStreamPacket& other);
    CIdsStreamPacket& operator=(const CIdsStreamPacket& other);
    ~CIdsStreamPacket() override;

    // 0 complete, 1 more bytes needed, -1 error; used = bytes taken by this call.
    int addDataInPacket(const char* data, int len, int& used);
    int ReadTypePacket(const char* data, int len, int& taken);
    int ReadSizePacket(const char* data, int len, int& taken);
    int ReadBodyPacket(const char* data, int len, int& taken);
    int ReadCheckBytePacket(const char* data, int len, int& taken);
    static bool IsPacketWTEndByte(int type) { return type == 38; }

    int state() const { return m_state; }
    void setState(int state) { m_state = state; }
    bool isComplete() const { return m_state == StateComplete; }
    // Ready for the next frame: head cleared, state 0; the body's buffer is
    // kept for reuse, so steady reassembly allocates nothing.
    void Reset();
    // A complete frame of this type and body, the body's buffer reused.
    void assign(int type, const unsigned char* body, int length);
    // The server side keeps its log free of the client's malformed-frame line.
    void setQuiet(bool quiet) { m_quiet = quiet; }

private:
    int32_t m_state = StateType;
    bool m_quiet = false;
    CBodyIdsPacket* m_spare = nullptr;
};

// Cuts one buffer of whole frames into packets.
class CAnswerPackets
{
public:
    CAnswerPackets() = default;
    CAnswerPackets(const CAnswerPackets&) = delete;
    CAnswerPackets& operator=(const CAnswerPackets&) = delete;
    ~CAnswerPackets() { freeData(); }

    int addDataInPacket(const char* data, int len);
    void freeData();
    int count() const { return static_cast<int>(m_packets.size()); }
    CIdsStreamPacket* operator[](int i) const { return m_packets[static_cast<size_t>(i)]; }

private:
    std::vector<CIdsStreamPacket*> m_packets;
    CIdsStreamPacket* m_current = nullptr;
};

class CJobForDealing
{
public:
    explicit CJobForDealing(const CIdsPacket& request) : m_request(request) {}
    int reciveData(const char* data, int len) { return m_answer.addDataInPacket(data, len); }
    const CIdsPacket& request() const { return m_request; }
    const CAnswerPackets& answer() const { return m_answer; }

private:
    CIdsPacket m_request;
    CAnswerPackets m_answer;
};

// Carries one received packet to the session, handled later in order.
class ReceiveIdsMessageEvent : public QEvent
{
public:
    enum { EventType = 1001 };
    ReceiveIdsMessageEvent(TypeConnect connection, const CIdsStreamPacket& packet)
        : QEvent(static_cast<QEvent::Type>(EventType)), m_connection(connection), m_packet(packet)
    {
    }
    TypeConnect connection() const { return m_connection; }
    const CIdsStreamPacket& packet() const { return m_packet; }

private:
    TypeConnect m_connection;
    CIdsStreamPacket m_packet;
};

// Reassembly over a receive buffer: frames are taken by offset and each
// completed one handed to onPacket; the bytes used are returned so the
// caller drops them from its buffer once. A broken frame or a check byte
// that differs raises ProtocolException; the stream is then left as it was.
class CFrameReader
{
public:
    template <typename OnPacket> int feed(const char* data, int len, OnPacket&& onPacket)
    {
        int offset = 0;
        while (offset < len) {
            int used = 0;
            const int result = m_stream.addDataInPacket(data + offset, len - offset, used);
            offset += used;
            if (result < 0)
                throwBroken();
            if (result == 1)
                break;
            if (!m_stream.isComplete())
                throwBroken();
            onPacket(m_stream);
            m_stream.Reset();
        }
        return offset;
    }
    CIdsStreamPacket& stream() { return m_stream; }
    void reset() { m_stream.Reset(); }

private:
    [[noreturn]] static void throwBroken();
    CIdsStreamPacket m_stream;
};
