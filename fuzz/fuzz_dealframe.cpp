// Dealing frames as a server (or anything posing as one) sends them: any
// bytes, cut into reads at places the input chooses. Every completed packet
// goes through the record readers of its type, which must stay inside the body.
#include "fuzz/fuzzsupport.h"
#include "modkit/module/module.h"
#include "modules/dealing/protocol/idsexception.h"
#include "modules/dealing/protocol/idspacket.h"
#include "modules/dealing/protocol/wire.h"

#include <cstddef>
#include <algorithm>
#include <cstdint>

CModule* GetModule()
{
    return nullptr;
}

namespace {
void readRecords(const CIdsStreamPacket& packet)
{
    const unsigned char* body = packet.bodyData();
    const int length = packet.bodyLength();
    FUZZ_REQUIRE(length >= 0 && length <= 65535);
    const int positionSize = wire::PositionRecordSize(packet.type());
    if (positionSize > 0) {
        const std::vector<wire::Position> list = wire::ReadPositions(body, length, packet.type());
        FUZZ_REQUIRE(int(list.size()) == length / positionSize);
    }
    const int changeSize = wire::ChangeRecordSize(packet.type());
    if (changeSize > 0) {
        dealproto::ByteReader in(body, length);
        for (int i = 0; i < length / changeSize; ++i) {
            wire::Change change;
            wire::ReadChange(in, packet.type(), change);
        }
        FUZZ_REQUIRE(in.ok());
    }
    if (packet.type() == 90) {
        dealproto::ByteReader in(body, length);
        for (int i = 0; i < length / wire::Instrum::Size; ++i) {
            wire::Instrum instrument;
            instrument.read(in);
            FUZZ_REQUIRE(instrument.nameText().size() <= 7 && instrument.symbolText().size() <= 6);
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte chooses the read size, the rest is the stream.
    const int chunk = 1 + data[0] % 64;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const int total = int(size - 1);

    // As the connection reads: bytes the reader did not take stay at the
    // front of the receive buffer for the next read.
    CFrameReader reader;
    QByteArray buffer;
    int frames = 0;
    try {
        for (int offset = 0; offset < total;) {
            const int n = std::min(chunk, total - offset);
            buffer.append(bytes + offset, n);
            offset += n;
            const int used = reader.feed(buffer.constData(), buffer.size(), [&](const CIdsStreamPacket& packet) {
                ++frames;
                readRecords(packet);
            });
            FUZZ_REQUIRE(used >= 0 && used <= buffer.size());
            FUZZ_REQUIRE(buffer.size() - used < 3);
            buffer.remove(0, used);
        }
    } catch (const ProtocolException&) {
        // A broken frame: the connection would be reopened.
    }
    FUZZ_REQUIRE(frames <= total / 3 + 1);

    // The same bytes as one buffer of whole frames.
    try {
        CAnswerPackets answer;
        const int used = answer.addDataInPacket(bytes, total);
        FUZZ_REQUIRE(used >= 0 && used <= total);
        for (int i = 0; i < answer.count(); ++i)
            readRecords(*answer[i]);
    } catch (const ProtocolException&) {
    }
    return 0;
}
