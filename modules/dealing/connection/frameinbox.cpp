#include "modules/dealing/connection/frameinbox.h"

void CFrameInbox::add(TypeConnect connection, const CIdsStreamPacket& packet)
{
    const int length = packet.bodyLength();
    const size_t offset = m_bytes.size();
    if (length > 0)
        m_bytes.insert(m_bytes.end(), packet.bodyData(), packet.bodyData() + length);
    m_frames.push_back({m_burst, connection, packet.type(), offset, length});
    m_open = true;
}

uint64_t CFrameInbox::closeBurst()
{
    if (!m_open)
        return 0;
    m_open = false;
    return m_burst++;
}

bool CFrameInbox::takeUpTo(uint64_t burst, CIdsStreamPacket& packet, TypeConnect& connection)
{
    if (m_next == m_frames.size() || m_frames[m_next].burst > burst)
        return false;
    const Frame& frame = m_frames[m_next++];
    packet.assign(frame.type, frame.length > 0 ? m_bytes.data() + frame.offset : nullptr, frame.length);
    connection = frame.connection;
    compact();
    return true;
}

// The buffers keep their capacity: once they have grown to a burst's size,
// frames cost no allocation.
void CFrameInbox::compact()
{
    if (m_next == m_frames.size()) {
        m_frames.clear();
        m_bytes.clear();
        m_next = 0;
        return;
    }
    // A session that never catches up drops what it has taken now and then.
    if (m_next < 4096 || m_next * 2 < m_frames.size())
        return;
    const size_t from = m_frames[m_next].offset;
    m_bytes.erase(m_bytes.begin(), m_bytes.begin() + std::ptrdiff_t(from));
    m_frames.erase(m_frames.begin(), m_frames.begin() + std::ptrdiff_t(m_next));
    for (Frame& frame : m_frames)
        frame.offset -= from;
    m_next = 0;
}
