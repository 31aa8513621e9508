// Tests whether a connection to one server can be opened through given proxy settings.
#pragma once

#include "modkit/net/fxclient.h"

class CModule;

namespace fx_common {

class FxProxyTester : public FxClient
{
public:
    // Hands out the settings under test, never the module's own.
    class StaticProxyConnector : public ProxyConnector
    {
    public:
        explicit StaticProxyConnector(CModule* module) : ProxyConnector(module) {}
        ProxySettingsPtr getSettings() const override;
        void setTestSettings(const ProxySettingsPtr& settings);

    private:
        ProxySettingsPtr m_testSettings;
    };

    FxProxyTester(WorkingThread& thread, CModule* module, unsigned answerTimeoutSeconds);
    ~FxProxyTester() override;

    // 0 running, 1 connected, 2 failed, 3 not started or stopped.
    unsigned getStatus();
    StaticProxyConnector& connector() { return m_connector; }

private:
    // A failed test rests here without watching its socket.
    class FailureState : public StateIdle
    {
    public:
        explicit FailureState(FxClient& client) : StateIdle(client) {}
        FxSelectFlags prepareSelectFlags() override { return FxSelectFlags(); }
        void onError() override {}
    };

    StaticProxyConnector m_connector;
    StateConnected m_connecting;
    StateDisconnected m_disconnected;
    StateCheckProxyAnswer m_proxy;
    StateIdle m_success;
    FailureState m_failure;
};

} // namespace fx_common
