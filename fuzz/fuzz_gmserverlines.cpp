// The command lines of the replay server's quote and news servers: a
// client's bytes, in pieces, read by an accepted connection of either
// server on a connection held in memory, through every state the commands
// reach.
#include "fuzz/fuzzsupport.h"
#include "fuzz/memorysocket.h"
#include "modkit/net/fxindatastream.h"
#include "modkit/net/workingthread.h"
#include "modules/replayserver/newscore.h"
#include "modules/replayserver/newsserver.h"
#include "modules/replayserver/rtcore.h"
#include "modules/replayserver/rtserver.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

using namespace fx_common;

namespace {

class NoOwner : public ServerConnectionBase::Owner
{
public:
    void onConnectionClosed(ServerConnectionBase&) override {}
};

WorkingThread& thread()
{
    static WorkingThread* worker = [] {
        auto* made = new WorkingThread("Th_fuzz", 20, 10, QThread::LowestPriority);
        // Its log lines go nowhere: the file is opened for every line, which
        // set the pace of inputs that have many lines refused.
        made->log().setNameFile(QString());
        return made;
    }();
    return *worker;
}

gms::RtCore& rtCore()
{
    static gms::RtCore* core = [] {
        auto* made = new gms::RtCore();
        made->createCoreInstrument("EUR", "FX", "EUR/USD", 4, "M", gms::FieldValues{{'M', 1.25}});
        made->createCoreInstrument("JPY", "FX", "USD/JPY", 2, "M", gms::FieldValues{{'M', 81.2}});
        return made;
    }();
    return *core;
}

gms::NewsCore& newsCore()
{
    static gms::NewsCore* core = [] {
        auto* made = new gms::NewsCore();
        made->createNewsContainer("eng");
        return made;
    }();
    return *core;
}

gms::RtServer& rtServer()
{
    static gms::RtServer* server = new gms::RtServer(thread(), rtCore(), 0);
    return *server;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::scratchFolder();
    rtServer();
    newsCore();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const bool news = input.ConsumeBool();
    auto socket = std::make_shared<fuzz::MemorySocket>();
    QByteArray answers;
    NoOwner owner;
    std::shared_ptr<StateBasedServerConnection> connection;
    if (news)
        connection = std::make_shared<gms::NewsConnection>(thread(), socket, owner, newsCore(), "eng", "utf8");
    else
        connection = std::make_shared<gms::RtConnection>(thread(), socket, owner, rtServer());
    try {
        connection->_start();
        while (input.remaining_bytes() > 0 && connection->isValid()) {
            const std::string piece = input.ConsumeRandomLengthString(512);
            socket->send(piece.data(), piece.size());
            // One pass reads one line; a piece may carry many. Once nothing
            // waits to be read and no whole line is buffered, a further pass
            // would only look for a line end again.
            for (int pass = 0; pass < 64 && connection->isValid(); ++pass) {
                connection->processResults(FxSelectFlags(true, false, false));
                const FxInDataStreamPtr stream = connection->stream();
                if (!stream || (socket->getInDataSize() == 0 && !stream->holdsWork()))
                    break;
            }
            // The client reads the answers as they come.
            socket->takeSent(answers);
            answers.clear();
        }
        // The client goes, whatever it left half sent.
        socket->closePeer();
        if (connection->isValid())
            connection->processResults(FxSelectFlags(true, false, false));
    } catch (const FxQuarneException&) {
        // The worker drops the connection on these.
    }
    connection->_stop();
    return 0;
}
