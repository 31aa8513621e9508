// The chart module of this process against a real core: the fixture
// plug-ins the test names serve data sources through that core, and an
// empty XML document of the core holds saved states. The test program's
// GetModule() answers module().
#pragma once

#include <QString>

#include <initializer_list>
#include <memory>

class CCore;
class CVGraphModule;
class CVGraphWidget;
class CXMLWorkData;
class QWidget;

namespace fxtest {
class TestEnvironment;
class XercesScope;
} // namespace fxtest

namespace charttest {

class CoreFixture
{
public:
    explicit CoreFixture(std::initializer_list<const char*> plugins);
    ~CoreFixture();
    CoreFixture(const CoreFixture&) = delete;
    CoreFixture& operator=(const CoreFixture&) = delete;

    // False when a plug-in did not load or the document could not be made.
    bool ok() const { return m_ok; }
    CCore& core() { return *m_core; }
    CVGraphModule& module() { return *m_module; }
    // The first interface of that type and name, of any owner.
    void* findInterface(const char* type, const char* name) const;
    // A message to the core itself.
    int send(int message, const void* wparam, const void* lparam = nullptr);
    // A new chart window of the module; the fixture's host owns it.
    CVGraphWidget* newWindow();
    // The node of that name at the top of the fixture's document, read afresh.
    std::unique_ptr<CXMLWorkData> node(const char* name);

private:
    std::unique_ptr<fxtest::TestEnvironment> m_env;
    std::unique_ptr<fxtest::XercesScope> m_xerces;
    std::unique_ptr<CCore> m_core;
    std::unique_ptr<CVGraphModule> m_module;
    std::unique_ptr<QWidget> m_host;
    void* m_document = nullptr;
    bool m_ok = false;
};

} // namespace charttest
