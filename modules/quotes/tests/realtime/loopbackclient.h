// What the clients' tests set up around a client: a session that dials the
// test's loopback server alone, and a working thread that drives the client
// the way the module starts it.
#pragma once

#include "modkit/net/remoteaddress.h"
#include "modules/quotes/tests/realtime/linescriptserver.h"
#include "modules/quotes/transport/clientbase.h"
#include "modules/quotes/transport/quotetimings.h"
#include "modules/quotes/transport/remotesession.h"
#include "modules/quotes/transport/workingthread.h"

#include <QString>
#include <QThread>

// A session whose only server is the test's own.
class LoopbackSession : public quotes::RemoteSession
{
public:
    LoopbackSession(const LineScriptServer& server, const quotes::SessionTimings& timings) : RemoteSession(timings)
    {
        addRemoteServer(RemoteAddress("127.0.0.1", server.port()));
    }
};

// The client on its own working thread, registered, prepared and started
// at construction. stop() ends the thread first, then the connection.
class ClientWorker
{
public:
    ClientWorker(quotes::ClientBase& client, int idlePauseMs, int busyWaitMs = quotes::ThreadTimings().busyWaitMs)
        : m_client(client),
          m_worker(QStringLiteral("Th_transp"), pace(idlePauseMs, busyWaitMs), QThread::NormalPriority)
    {
        m_worker.registerClient(&m_client);
        m_client.prepareStartConnection();
        m_worker.startWork();
    }

    void stop()
    {
        m_worker.stopSignal();
        m_worker.join();
        m_client.stopConnection();
    }

private:
    static quotes::ThreadTimings pace(int idlePauseMs, int busyWaitMs)
    {
        quotes::ThreadTimings timings;
        timings.idlePauseMs = idlePauseMs;
        timings.busyWaitMs = busyWaitMs;
        return timings;
    }

    quotes::ClientBase& m_client;
    quotes::WorkingThread m_worker;
};
