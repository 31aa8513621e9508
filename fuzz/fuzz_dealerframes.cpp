// The game-mode dealer's read path: a client's bytes reassembled into
// frames, each checked and queued as a request, and the queued requests
// served (logins read their scrambled text back).
#include "fuzz/fuzzsupport.h"
#include "modkit/module/messlog.h"
#include "modules/dealing/protocol/idsexception.h"
#include "modules/dealing/protocol/idspacket.h"
#include "modules/replaydealing/mainworker.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

class FuzzHost : public gmdealer::WorkerHost
{
public:
    void ErrorStartServer(unsigned) override {}
    gmdealer::QuoteSubscriber* quoteSubscriber() override { return nullptr; }
    gmdealer::DealingParameters parameters() const override { return gmdealer::DealingParameters(); }
    messLog& log() override { return m_log; }

private:
    messLog m_log{"GmDealing", "", 3};
};

main_work::CMainWorker& worker()
{
    static FuzzHost* host = new FuzzHost();
    static main_work::CMainWorker* made = new main_work::CMainWorker(0, 0, *host);
    return *made;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::scratchFolder();
    worker();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const int role = input.ConsumeBool() ? 1 : 0;
    CFrameReader reader;
    reader.stream().setQuiet(true);
    try {
        while (input.remaining_bytes() > 0) {
            const std::string piece = input.ConsumeRandomLengthString(512);
            reader.feed(piece.data(), int(piece.size()),
                        [&](CIdsStreamPacket& packet) { worker().PreparePacket(nullptr, role, packet); });
        }
    } catch (const ProtocolException&) {
        // The connection closes on a broken frame.
    }
    worker().serveRequests();
    return 0;
}
