/*
 * Frames packets as a type byte, a two-byte length with the low byte first, the body and, except
 * for types named by IsPacketWTEndByte, the type again as a check on reading. CIdsPacket owns a
 * head and a body and writes them out as one frame. CIdsStreamPacket rebuilds a packet from input
 * that arrives in pieces, remembering in m_state which part comes next. CAnswerPackets uses it to
 * split one buffer into a list of packets.
 */
#include "modules/dealing/protocol/idspacket.h"

#include "modules/dealing/protocol/idsexception.h"
#include "modules/dealing/protocol/idslog.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {
[[noreturn]] void memoryError(const char* logText, const char* text)
{
    dealproto::LogMessage(QString::fromLatin1(logText), 0);
    throw ProtocolException(text);
}
} // namespace

CHeadIdsPacket::CHeadIdsPacket(const unsigned char* data, int n)
{
    if (!data || n < 3) {
        dealproto::LogMessage(QStringLiteral("Error in <CHeadIdsPacket>"), 0);
        throw ProtocolException("Struct head packet - bad.<CHeadIdsPacket::CHeadIdsPacket>");
    }
    m_type = data[0];
    // Bytes 44 and 1 give 44 + 256 = 300.
    m_length = static_cast<uint16_t>(data[1] | (data[2] << 8));
}

CBodyIdsPacket::CBodyIdsPacket(int n)
{
    if (n > 0) {
        reserve(n);
        std::memset(m_data, 0, static_cast<size_t>(n));
    }
}

CBodyIdsPacket::CBodyIdsPacket(const void* data, int n)
{
    copyMemo(data, n);
}

CBodyIdsPacket::CBodyIdsPacket(const CBodyIdsPacket& other)
{
    copyMemo(other.m_data, other.m_length);
}

CBodyIdsPacket& CBodyIdsPacket::operator=(const CBodyIdsPacket& other)
{
    if (this != &other)
        copyMemo(other.m_data, other.m_length);
    return *this;
}

CBodyIdsPacket::~CBodyIdsPacket()
{
    std::free(m_data);
}

void CBodyIdsPacket::reserve(int capacity)
{
    if (capacity <= m_capacity)
        return;
    // When realloc fails the old block is still there and m_data still points to it, so the
    // callers can free it.
    void* grown = std::realloc(m_data, static_cast<size_t>(capacity));
    if (!grown)
        throw std::bad_alloc();
    m_data = static_cast<unsigned char*>(grown);
    m_capacity = capacity;
}

void CBodyIdsPacket::copyMemo(const void* data, int n)
{
    // The old block goes before the new bytes are copied, so data must not point into this body.
    // This is why the assignment operator tests for itself first.
    freeData();
    if (n <= 0)
        return;
    try {
        reserve(n);
    } catch (const std::bad_alloc&) {
        freeData();
        memoryError("Error in <copyMemo>", "Error memo in <CBodyIdsPacket::copyMemo>");
    }
    if (data) {
        std::memcpy(m_data, data, static_cast<size_t>(n));
        m_length = n;
    } else {
        // Only room is prepared here: m_length stays 0 and the body still counts as empty.
        std::memset(m_data, 0, static_cast<size_t>(n));
    }
}

void CBodyIdsPacket::CatData(const void* data, int n)
{
    if (n <= 0)
        return;
    if (m_length + n > m_capacity) {
        // Doubling keeps a body arriving in many small reads linear.
        int capacity = m_capacity > 0 ? m_capacity : 64;
        // From 64, a need of 150 bytes goes through 128 to 256.
        while (capacity < m_length + n)
            capacity *= 2;
        try {
            reserve(capacity);
        } catch (const std::bad_alloc&) {
            // The part received so far is dropped before the throw, leaving an empty body and not
            // a cut one.
            freeData();
            memoryError("Error in <CatData>", "Error memo in <CBodyIdsPacket::copyMemo>");
        }
    }
    if (data)
        std::memcpy(m_data + m_length, data, static_cast<size_t>(n));
    else
        std::memset(m_data + m_length, 0, static_cast<size_t>(n));
    m_length += n;
}

void CBodyIdsPacket::freeData()
{
    std::free(m_data);
    m_data = nullptr;
    m_length = 0;
    m_capacity = 0;
}

CIdsPacket::CIdsPacket(int type, const void* body, int n) : m_head(type)
{
    try {
        m_body = new CBodyIdsPacket(body, n > 0 ? n : 0);
    } catch (const std::bad_alloc& e) {
        dealproto::LogMessage(QStringLiteral("Error in <CIdsPacket::CIdsPacket>"), 0);
        memoryError(e.what(), "Error memo in <CIdsPacket::CIdsPacket>");
    }
    m_head.setLength(n > 0 ? n : 0);
}

CIdsPacket::CIdsPacket(int type, int n) : m_head(type)
{
    if (n > 0) {
        try {
            m_body = new CBodyIdsPacket(n);
        } catch (const std::bad_alloc& e) {
            dealproto::LogMessage(QStringLiteral("Error in <CIdsPacket::CIdsPacket1>"), 0);
            memoryError(e.what(), "Error memo in <CIdsPacket::CIdsPacket>");
        }
        m_head.setLength(n);
    }
}

CIdsPacket::CIdsPacket(const CIdsPacket& other) : m_head(other.m_head)
{
    if (other.m_body) {
        // Two kinds of exception can arrive: new throws bad_alloc, while copyMemo turns its own
        // failure into a ProtocolException. The handler therefore takes their common base.
        try {
            m_body = new CBodyIdsPacket(*other.m_body);
        } catch (const std::exception&) {
            // A copy that cannot get memory goes on without a body.
            m_body = nullptr;
        }
    }
}

CIdsPacket& CIdsPacket::operator=(const CIdsPacket& other)
{
    // Without this test the delete below would free the very body that is to be copied.
    if (this == &other)
        return *this;
    delete m_body;
    m_body = nullptr;
    m_head = other.m_head;
    if (other.m_body) {
        try {
            m_body = new CBodyIdsPacket(*other.m_body);
        } catch (const std::exception&) {
            m_body = nullptr; // as in the copy constructor
        }
    }
    return *this;
}

CIdsPacket::~CIdsPacket()
{
    delete m_body;
}

void CIdsPacket::InicData()
{
    m_head = CHeadIdsPacket();
    delete m_body;
    m_body = nullptr;
}

// Answers 0 when written, 1 for an unusable buffer and 2 for one too small. size holds the room on
// entry and the bytes written on success; on failure it is unchanged.
int CIdsPacket::CreateOutPacket(unsigned char* out, int& size)
{
    const int bodyLength = m_body ? m_body->length() : 0;
    // The body's own length counts, not the one in the head, which is brought into line below. The
    // 4 are type, two length bytes and check byte: a body of 300 needs 304.
    const int needed = bodyLength + 4;
    if (!out || size <= 0 || needed < 0)
        return 1;
    if (size < needed)
        return 2;
    size = needed;
    m_head.setLength(bodyLength);
    out[0] = static_cast<unsigned char>(m_head.type());
    out[1] = static_cast<unsigned char>(bodyLength & 0xFF);
    out[2] = static_cast<unsigned char>((bodyLength >> 8) & 0xFF);
    if (bodyLength > 0)
        std::memcpy(out + 3, m_body->data(), static_cast<size_t>(bodyLength));
    out[3 + bodyLength] = static_cast<unsigned char>(m_head.type());
    return 0;
}

// The spare body is not copied: it has one owner, and two would delete it twice.
CIdsStreamPacket::CIdsStreamPacket(const CIdsStreamPacket& other) : CIdsPacket(other), m_state(other.m_state)
{
}

CIdsStreamPacket& CIdsStreamPacket::operator=(const CIdsStreamPacket& other)
{
    CIdsPacket::operator=(other);
    m_state = other.m_state;
    return *this;
}

CIdsStreamPacket::~CIdsStreamPacket()
{
    delete m_spare;
}

// Sets the body aside as the spare instead of deleting it, so the next packet can take it over. At
// most one spare is kept.
void CIdsStreamPacket::Reset()
{
    m_head = CHeadIdsPacket();
    if (m_body) {
        m_body->clear();
        if (m_spare)
            delete m_body;
        else
            m_spare = m_body;
        m_body = nullptr;
    }
    m_state = StateType;
}

void CIdsStreamPacket::assign(int type, const unsigned char* body, int length)
{
    Reset();
    m_head.setType(type);
    m_head.setLength(length);
    // Reset has left m_body null, so it can be set here without losing a body.
    if (m_spare) {
        m_body = m_spare;
        m_spare = nullptr;
    } else {
        m_body = new CBodyIdsPacket();
    }
    m_body->clear();
    if (length > 0)
        m_body->CatData(body, length);
    m_state = StateComplete;
}

// The Read methods share one contract: 0 when their part is done, 1 when more input is needed,
// below 0 when the packet cannot go on. taken is the number of bytes used up.
int CIdsStreamPacket::ReadTypePacket(const char* data, int len, int& taken)
{
    taken = 0;
    if (len <= 0)
        return 1;
    m_head.setType(static_cast<unsigned char>(data[0]));
    taken = 1;
    return 0;
}

int CIdsStreamPacket::ReadSizePacket(const char* data, int len, int& taken)
{
    taken = 0;
    // A lone length byte is not taken, so the caller has to offer it again together with the next
    // one.
    if (len < 2)
        return 1;
    m_head.setLength(static_cast<unsigned char>(data[0]) | (static_cast<unsigned char>(data[1]) << 8));
    taken = 2;
    // A body object is made even for length 0, because the check byte step refuses a packet
    // without one.
    delete m_body;
    m_body = nullptr;
    if (m_spare) {
        m_body = m_spare;
        m_spare = nullptr;
        m_body->clear();
    } else {
        try {
            m_body = new CBodyIdsPacket();
        } catch (const std::bad_alloc& e) {
            dealproto::LogMessage(QStringLiteral("Error in <CIdsStreamPacket::ReadSizePacket>"), 0);
            memoryError(e.what(), "Error memo in <CIdsPacket::ReadSizePacket>");
        }
    }
    return 0;
}

int CIdsStreamPacket::ReadBodyPacket(const char* data, int len, int& taken)
{
    taken = 0;
    if (len <= 0) {
        dealproto::LogMessage(QStringLiteral("Error in <CIdsStreamPacket::ReadBodyPacket1>"), 0);
        return 1;
    }
    if (!m_body) {
        dealproto::LogMessage(QStringLiteral("Error in <CIdsStreamPacket::ReadBodyPacket2>"), 0);
        return -1;
    }
    const int missing = m_head.length() - m_body->length();
    if (missing <= 0)
        return 1;
    // Takes no more than this packet lacks: with length 10, 7 bytes present and 8 offered, 3 are
    // taken and 5 are left for what follows.
    const int n = missing < len ? missing : len;
    m_body->CatData(data, n);
    taken = n;
    return m_body->length() < m_head.length() ? 1 : 0;
}

int CIdsStreamPacket::ReadCheckBytePacket(const char* data, int len, int& taken)
{
    taken = 0;
    if (len <= 0) {
        dealproto::LogMessage(QStringLiteral("Error in <CIdsStreamPacket::ReadCheckBytePacket1>"), 0);
        return 1;
    }
    if (!m_body) {
        dealproto::LogMessage(QStringLiteral("Error in <CIdsStreamPacket::ReadCheckBytePacket2>"), 0);
        return -1;
    }
    taken = 1;
    if (static_cast<unsigned char>(data[0]) == m_head.type())
        return 0;
    dealproto::LogMessage(QStringLiteral("Error in <CIdsStreamPacket::ReadCheckBytePacket3>"), 0);
    throw ProtocolException("Error check byte in <ReadCheckBytePacket()>");
}

// Goes through as many parts as the input allows. Answers 0 for a complete packet, 1 when more
// input is needed and -1 for a refusal; the caller must offer the bytes beyond used again. A wrong
// check byte throws.
int CIdsStreamPacket::addDataInPacket(const char* data, int len, int& used)
{
    used = 0;
    if (!data || len <= 0)
        return -1;
    for (;;) {
        int taken = 0;
        int result = 0;
        switch (m_state) {
        case StateType:
            result = ReadTypePacket(data, len, taken);
            break;
        case StateLength:
            result = ReadSizePacket(data, len, taken);
            break;
        case StateBody:
            // An empty body has to bypass ReadBodyPacket, which answers 1 when nothing is missing,
            // so the packet would never get past this state.
            result = m_head.length() == 0 ? 0 : ReadBodyPacket(data, len, taken);
            break;
        case StateCheck:
            result = ReadCheckBytePacket(data, len, taken);
            break;
        case StateComplete:
            return 0;
        default:
            throw ProtocolException("Critical Error in <CIdsStreamPacket::addDataInPacket>");
        }
        if (result < 0)
            return result;
        used += taken;
        // Waiting is normal if this call used something: a type byte and one length byte give used
        // 1, and the second byte stays with the caller. Input of which nothing could be used is an
        // error, but for the case below.
        if (result == 1) {
            if (used > 0)
                return 1;
            // The first length byte alone waits for its partner.
            if (m_state == StateLength && len == 1)
                return 1;
            if (!m_quiet)
                dealproto::LogMessage(QStringLiteral("Error <bad struct packet!>"), 4);
            return -1;
        }
        data += taken;
        len -= taken;
        // Relies on the state values following each other in wire order.
        ++m_state;
        if (m_state == StateComplete)
            return 0;
        // Tested before the remaining length, so a packet without check byte is complete even when
        // the input ends exactly with its body.
        if (m_state == StateCheck && IsPacketWTEndByte(m_head.type())) {
            m_state = StateComplete;
            return 0;
        }
        if (m_state > StateComplete)
            throw ProtocolException("Critical Error in <CIdsStreamPacket::addDataInPacket>");
        if (len <= 0)
            return 1;
    }
}

// Expects whole packets: unlike in a stream, input that ends inside a packet throws, as the answer
// 1 counts as a failure here.
int CAnswerPackets::addDataInPacket(const char* data, int len)
{
    int total = 0;
    while (total < len) {
        if (!m_current || m_current->isComplete()) {
            m_current = new CIdsStreamPacket();
            // Listed before it is filled, so freeData also finds a packet whose filling threw.
            m_packets.push_back(m_current);
        }
        int used = 0;
        const int result = m_current->addDataInPacket(data + total, len - total, used);
        total += used;
        if (result != 0) {
            dealproto::LogMessage(QStringLiteral("Error in <CAnswerPackets::addDataInPacket>"), 0);
            throw ProtocolException("Error filled packet");
        }
    }
    return total;
}

void CAnswerPackets::freeData()
{
    for (CIdsStreamPacket* packet : m_packets)
        delete packet;
    m_packets.clear();
    // Otherwise the next addDataInPacket would ask a deleted packet whether it is complete.
    m_current = nullptr;
}

void CFrameReader::throwBroken()
{
    throw ProtocolException("Error read packet");
}
