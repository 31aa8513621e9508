// The network library's input stream over one connection: bytes arrive in
// pieces and are read as CR LF lines or raw, with the buffer growing and
// shrinking within its bounds, and lines longer than it failing the stream
// or cut.
#include "fuzz/fuzzsupport.h"
#include "fuzz/memorysocket.h"
#include "modkit/net/fxindatastream.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace fx_common;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const unsigned initial = input.ConsumeIntegralInRange<unsigned>(16, 4096);
    const unsigned maximum = input.ConsumeIntegralInRange<unsigned>(initial, 16384);
    const unsigned minimum = input.ConsumeIntegralInRange<unsigned>(0, initial);
    const unsigned step = input.ConsumeIntegralInRange<unsigned>(1, 2048);
    const bool shrink = input.ConsumeBool();
    const FxInDataStream::Mode mode = input.ConsumeBool() ? FxInDataStream::LineMode : FxInDataStream::RawMode;

    fuzz::MemorySocket socket;
    FxInDataStream stream(socket, mode, initial, minimum, maximum, step, shrink);
    std::vector<char> raw(maximum + 16);
    try {
        while (input.remaining_bytes() > 0) {
            const std::string piece = input.ConsumeRandomLengthString(1024);
            socket.send(piece.data(), piece.size());
            switch (input.ConsumeIntegralInRange<int>(0, 5)) {
            case 0:
                // Raw mode hands out everything buffered; line mode one line,
                // a cut one no longer than the buffer.
                while (stream.isLineAvaliable()) {
                    const bool lines = stream.mode() == FxInDataStream::LineMode;
                    const std::string line = stream.read();
                    FUZZ_REQUIRE(!lines || line.find("\r\n") == std::string::npos);
                    FUZZ_REQUIRE(!lines || !stream.lastLineCut() || line.size() <= stream.capacity());
                }
                break;
            case 1:
                stream.readData(raw.data(), input.ConsumeIntegralInRange<unsigned long>(0, raw.size()));
                break;
            case 2:
                stream.getInDataSize();
                stream.find(".\r\n");
                break;
            case 3:
                stream.setMode(stream.mode() == FxInDataStream::LineMode ? FxInDataStream::RawMode
                                                                         : FxInDataStream::LineMode);
                break;
            case 4: {
                std::string all;
                stream.readTo(all);
                break;
            }
            case 5:
                stream.setCutLongLines(!stream.cutsLongLines());
                break;
            }
            FUZZ_REQUIRE(stream.bufferedSize() <= stream.capacity());
        }
        socket.closePeer();
        while (stream.isLineAvaliable())
            stream.read();
    } catch (const FxQuarneException&) {
        // A line longer than the buffer's bound, or the peer gone: the
        // connection is dropped.
    }
    return 0;
}
