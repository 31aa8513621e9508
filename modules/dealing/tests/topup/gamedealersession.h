// A dealing session logged in to the real game-mode dealer, which runs in
// this process on ports the system picked: the peer the terminal meets in
// game mode, with its own balances, refusals and statements.
#pragma once

#include "modkit/testing/testenvironment.h"
#include "modules/dealing/idsproperty.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/tests/dealbase/loggedsession.h"
#include "modules/replaydealing/dealertimings.h"
#include "modules/replaydealing/mainworker.h"

#include <QSignalSpy>

#include <memory>

namespace dealingtest {
// Serves the dealer as both its host and its quote subscriber. Subscribing does nothing, so no
// quotes reach the dealer through this object, and its parameters are the defaults.
class CGameDealerHost : public gmdealer::WorkerHost, public gmdealer::QuoteSubscriber
{
public:
    explicit CGameDealerHost(const QString& logPath) : m_log("GmDealing", logPath.toLocal8Bit().constData(), 3) {}
    void ErrorStartServer(unsigned) override {}
    gmdealer::QuoteSubscriber* quoteSubscriber() override { return this; }
    gmdealer::DealingParameters parameters() const override { return gmdealer::DealingParameters(); }
    messLog& log() override { return m_log; }
    void subscribe(void*, coreNameInstrument&) override {}
    void unsubscribe(void*, coreNameInstrument&) override {}

private:
    messLog m_log;
};

// Construct it, call logIn, then use session; the destructor tears the two sides down in order.
class CGameDealerSession
{
public:
    CGameDealerSession()
    {
        // The timings are shared by the whole process, so they start from the defaults and only
        // the follow-up delay is changed, to 50 ms.
        gmdealer::timings() = gmdealer::Timings();
        gmdealer::timings().followUpMs = 50;
        env = std::make_unique<fxtest::TestEnvironment>();
        dealerHost = std::make_unique<CGameDealerHost>(env->WorkFolder() + "/temp/gmDealing.log");
        dealer = std::make_unique<main_work::CMainWorker>(0, 0, *dealerHost);
        host = std::make_unique<CTestHost>();
        owner = std::make_unique<QObject>();
        settings = std::make_unique<CIdsProperty>(QStringLiteral("/sounds"));
        session = std::make_unique<CIdsObject>(nullptr, owner.get(), settings.get());
    }
    // The session goes first, while the dealer it is connected to still exists. The default
    // timings are then put back for whatever runs next in this process.
    ~CGameDealerSession()
    {
        session.reset();
        dealer.reset();
        gmdealer::timings() = gmdealer::Timings();
    }

    // Every account of the dealer starts with 5000.
    bool logIn(const char* login)
    {
        dealer->StartWork();
        if (!dealer->dataPort() || !dealer->dealerPort())
            return false;
        // The ports are known only after StartWork, and the session must find them in the host
        // before it authorizes.
        host->SetServers(quint16(dealer->dataPort()), quint16(dealer->dealerPort()));
        // The spy is set up before authorization so that an early signal is not lost.
        QSignalSpy working(session.get(), SIGNAL(StartInterfaceIds()));
        if (session->authorization(login, "secret", tioDealing) != 0)
            return false;
        // The signal must come within 15 seconds and the state must also be working; either one
        // alone fails the login.
        return working.wait(15000) && session->GetStateIds() == CIdsObject::StateWorking;
    }

    // Declared first and so destroyed last, after the log and the objects built on it.
    std::unique_ptr<fxtest::TestEnvironment> env;
    std::unique_ptr<CGameDealerHost> dealerHost;
    std::unique_ptr<main_work::CMainWorker> dealer;
    std::unique_ptr<CTestHost> host;
    std::unique_ptr<QObject> owner;
    std::unique_ptr<CIdsProperty> settings;
    std::unique_ptr<CIdsObject> session;
};
} // namespace dealingtest
