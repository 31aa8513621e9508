// The answer states of the line protocol's client: login, options, block
// reads, keep-alive while streaming, streaming itself and the HTTP proxy's
// answer, each fed a server's bytes in pieces on a connection.
#include "fuzz/fuzzsupport.h"
#include "fuzz/memorysocket.h"
#include "modkit/net/fxclient.h"
#include "modkit/net/workingthread.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

using namespace fx_common;

namespace {

// A client whose states are those a module builds; the ends of a talk (an
// error, the idle state, the protocol after the proxy) are plain states
// that only stop the target.
class FuzzClient : public FxClient
{
public:
    class Stop : public State
    {
    public:
        explicit Stop(FuzzClient& client) : State(client) {}
        void onEnter(State*) override {}
        void onError() override {}
    };
    class Options : public StateOpt
    {
    public:
        Options(FuzzClient& client, bool okFirst) : StateOpt(client, 10, okFirst) {}
        void sendOption(const std::pair<std::string, std::string>& option) override
        {
            fxClient().stream() << (option.first + "=" + option.second);
        }
    };
    class Block : public BlockReadState
    {
    public:
        Block(FuzzClient& client, bool okFirst) : BlockReadState(client, 10, okFirst) {}
        void onBlockReceived(std::list<std::string>& lines) override
        {
            size_t total = 0;
            for (const std::string& line : lines)
                total += line.size();
            (void)total;
            m_owner.switchState(&static_cast<FuzzClient&>(m_owner).idle);
        }
    };
    class Active : public ActiveState
    {
    public:
        Active(FuzzClient& client, bool okFirst) : ActiveState(client, 0, okFirst) {}
        void onLineReceived(Tokens& tokens, TokenIterator& cursor, const std::string&) override
        {
            for (; cursor != tokens.end(); ++cursor)
                (void)cursor->size();
        }
    };

    FuzzClient(WorkingThread& thread, const ProxyConnector& connector, bool okFirst)
        : FxClient(thread, connector, &idle), idle(*this), failed(*this), tunnel(*this), login(*this, 10, okFirst),
          simple(*this, 10, okFirst), options(*this, okFirst), block(*this, okFirst), active(*this, okFirst),
          keepAlive(*this, 10, false), proxy(*this, 10, false)
    {
        login.m_nextState = &idle;
        simple.m_nextState = &idle;
        options.m_nextState = &idle;
        options.addOption("lang", "en");
        options.addOption("depth", "5");
        active.m_keepAliveState = &keepAlive;
        setStandartStates(&failed, &failed, &failed, &tunnel, &proxy);
    }
    ~FuzzClient() override { m_statePoint.setCurrent(&idle); }

    // Enters a state the way a job does, except the proxy answer's, whose
    // request needs a real tunnel: it is made current with its start values.
    void begin(int which, bool ignoreOthers)
    {
        simple.m_ignoreOtherLines = ignoreOthers;
        switch (which) {
        case 0:
            switchState(&login);
            break;
        case 1:
            switchState(&simple);
            break;
        case 2:
            switchState(&options);
            break;
        case 3:
            switchState(&block);
            break;
        case 4:
            m_statePoint.setCurrent(&active);
            switchState(&keepAlive);
            break;
        case 5:
            switchState(&active);
            break;
        default:
            proxy.m_firstOkSeen = false;
            proxy.m_answerAccepted = false;
            proxy.m_statusLineSeen = false;
            m_statePoint.setCurrent(&proxy);
            break;
        }
    }
    bool ended() const
    {
        State* current = currentState();
        return current == &failed || current == &tunnel || (current == &idle);
    }

    Stop idle;
    Stop failed;
    Stop tunnel;
    StateLogin login;
    StateSimpleSwitch simple;
    Options options;
    Block block;
    Active active;
    KeepAliveState keepAlive;
    StateCheckProxyAnswer proxy;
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

ProxyConnector& connector()
{
    static ProxyConnector* made = new ProxyConnector(nullptr);
    return *made;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::scratchFolder();
    thread();
    connector();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const int which = input.ConsumeIntegralInRange<int>(0, 6);
    const bool okFirst = input.ConsumeBool();
    const bool ignoreOthers = input.ConsumeBool();

    fuzz::MemorySocket socket;
    FuzzClient client(thread(), connector(), okFirst);
    // As a client's connection makes it: long lines cut.
    auto lines = std::make_shared<FxInDataStream>(socket, FxInDataStream::LineMode, 8192, 2048, 131072, 1024, false);
    lines->setCutLongLines(true);
    client.setStream(lines);
    try {
        client.begin(which, ignoreOthers);
        while (input.remaining_bytes() > 0 && !client.ended()) {
            const std::string piece = input.ConsumeRandomLengthString(512);
            socket.send(piece.data(), piece.size());
            // One select pass reads one line; a piece may carry many. Once
            // nothing waits to be read and no whole line is buffered, a
            // further pass would only look for a line end again.
            for (int pass = 0; pass < 64 && !client.ended(); ++pass) {
                client.currentState()->processResults(FxSelectFlags(true, false, false));
                const FxInDataStreamPtr stream = client.stream();
                if (!stream || (socket.getInDataSize() == 0 && !stream->holdsWork()))
                    break;
            }
        }
    } catch (const FxQuarneException&) {
        // The worker drops the connection on these.
    }
    client.setStream(FxInDataStreamPtr());
    return 0;
}
