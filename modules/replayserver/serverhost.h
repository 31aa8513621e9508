// What the local servers need of the module that runs them.
#pragma once

namespace gms {

class ServerHost
{
public:
    virtual ~ServerHost() = default;
    // Socket thread: a server cannot listen on its port.
    virtual void ErrorStartServer(unsigned port) = 0;
    // Socket thread: a quote client connects; a replay that ended on an
    // error begins again.
    virtual void startIsNotRun() = 0;
    // Any thread: replayed data is served only while this holds.
    virtual bool serversRunning() const = 0;
};

} // namespace gms
