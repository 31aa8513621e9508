// Received frames handed from the connection to the session in bursts: the
// frames of one read go into one reused buffer and one event tells the
// session to take them, instead of an event and a copy per frame.
#pragma once

#include "modules/dealing/protocol/idspacket.h"

#include <QEvent>

#include <cstdint>
#include <memory>
#include <vector>

class CFrameInbox
{
public:
    // Appends a complete frame to the open burst.
    void add(TypeConnect connection, const CIdsStreamPacket& packet);
    // Closes the open burst; its number, or 0 when it holds no frame.
    uint64_t closeBurst();
    // Moves the oldest frame into packet when it belongs to a burst up to
    // burst. A session that runs a nested event loop while it handles a
    // frame takes the following frames in there, so their order holds.
    bool takeUpTo(uint64_t burst, CIdsStreamPacket& packet, TypeConnect& connection);
    bool empty() const { return m_next == m_frames.size(); }

private:
    struct Frame
    {
        uint64_t burst;
        TypeConnect connection;
        int type;
        size_t offset;
        int length;
    };
    void compact();

    std::vector<Frame> m_frames;
    std::vector<unsigned char> m_bytes;
    size_t m_next = 0;
    uint64_t m_burst = 1;
    bool m_open = false;
};

// Tells the session that the frames of bursts up to burst wait in the inbox.
class ReceiveIdsBatchEvent : public QEvent
{
public:
    enum { EventType = 1002 };
    ReceiveIdsBatchEvent(std::shared_ptr<CFrameInbox> inbox, uint64_t burst)
        : QEvent(static_cast<QEvent::Type>(EventType)), m_inbox(std::move(inbox)), m_burst(burst)
    {
    }
    CFrameInbox& inbox() const { return *m_inbox; }
    uint64_t burst() const { return m_burst; }

private:
    std::shared_ptr<CFrameInbox> m_inbox;
    uint64_t m_burst;
};

// Takes the frames a batch event announces and hands each to a handler, in
// a packet of its own per nested event loop level, so that a frame handled
// further out stays intact. alive() tells whether the owner still exists
// after a handler returned (a nested loop may have deleted it); once it
// does not, nothing of the owner or of this object is touched.
class CFrameTaker
{
public:
    template <typename Handle, typename Alive>
    void take(const ReceiveIdsBatchEvent& batch, Handle&& handle, Alive&& alive)
    {
        if (m_depth == m_packets.size())
            m_packets.push_back(std::make_unique<CIdsStreamPacket>());
        CIdsStreamPacket& packet = *m_packets[m_depth];
        ++m_depth;
        TypeConnect connection = tcData;
        try {
            while (batch.inbox().takeUpTo(batch.burst(), packet, connection)) {
                handle(packet, connection);
                if (!alive())
                    return;
            }
        } catch (...) {
            --m_depth;
            throw;
        }
        --m_depth;
    }

private:
    std::vector<std::unique_ptr<CIdsStreamPacket>> m_packets;
    size_t m_depth = 0;
};
