/*
 * Runs a proxy test as a client whose standard states are its own members, so the outcome is
 * simply the state it comes to rest in. The settings under test go in through setTestSettings and
 * are read back by getSettings, both under the connector's lock. getStatus takes the state mutex
 * and translates the current state into a number.
 */
#include "modkit/net/fxproxytester.h"

#include "modkit/net/nettimings.h"

namespace fx_common {

ProxySettingsPtr FxProxyTester::StaticProxyConnector::getSettings() const
{
    QMutexLocker lock(&m_lock);
    // Without test settings the caller gets a fresh default object, not null.
    return m_testSettings ? m_testSettings : std::make_shared<ProxySettings>();
}

void FxProxyTester::StaticProxyConnector::setTestSettings(const ProxySettingsPtr& settings)
{
    QMutexLocker lock(&m_lock);
    m_testSettings = settings;
}

// The connector is built before the base class uses it: it is a member, but
// the session only reads it when it connects, after construction.
FxProxyTester::FxProxyTester(WorkingThread& thread, CModule* module, unsigned answerTimeoutSeconds)
    : FxClient(thread, m_connector, &m_disconnected), m_connector(module),
      m_connecting(*this, FxInDataStream::LineMode), m_disconnected(*this), m_proxy(*this, answerTimeoutSeconds, false),
      m_success(*this), m_failure(*this)
{
    m_connecting.setJobPolicy(JobKeep);
    m_connecting.m_timeout.setLength(netTimings().connectTimeout);
    m_connecting.m_checkFirstServer = true;
    m_disconnected.setJobPolicy(JobDiscard);
    m_disconnected.m_checkFirstServer = false;
    m_proxy.setJobPolicy(JobKeep);
    m_success.setJobPolicy(JobRunNow);
    m_failure.setJobPolicy(JobRunNow);
    setStandartStates(&m_disconnected, &m_connecting, &m_failure, &m_success, &m_proxy);
}

FxProxyTester::~FxProxyTester() = default;

unsigned FxProxyTester::getStatus()
{
    QMutexLocker lock(&stateMutex());
    State* current = currentState();
    if (current == &m_success)
        return 1;
    if (current == &m_failure)
        return 2;
    // Also the initial state given to the base class, so a tester not yet started reports 3.
    if (current == &m_disconnected)
        return 3;
    return 0;
}

} // namespace fx_common
