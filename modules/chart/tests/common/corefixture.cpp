/*
 * Starts a core with the plug-ins a test names, connects a chart module to it and has the core
 * make an XML document. Windows from newWindow() are children of m_host, and node() reads from
 * m_document, so both depend on the fixture staying alive. Teardown runs against the order of
 * construction, since messages still go through the core while the document is handed back.
 */
#include "modules/chart/tests/common/corefixture.h"

#include "core/app/core.h"
#include "core/testing/fixturehost.h"
#include "core/testing/xercesscope.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/settings/xmlworkdata.h"
#include "modkit/testing/testenvironment.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/window/graphwidget.h"

#include <QWidget>

#include <cstring>

namespace charttest {

// The environment and the Xerces scope are declared before the core, so they are built before it
// and destroyed after it.
CoreFixture::CoreFixture(std::initializer_list<const char*> plugins)
    : m_env(std::make_unique<fxtest::TestEnvironment>()), m_xerces(std::make_unique<fxtest::XercesScope>()),
      m_core(std::make_unique<CCore>()), m_module(std::make_unique<CVGraphModule>()),
      m_host(std::make_unique<QWidget>())
{
    // Leaving here keeps m_ok false and m_document null, and the destructor then skips both the
    // document and the stop message.
    if (!m_env->IsValid() || !startFixtures(*m_core, plugins))
        return;
    m_core->BroadcastMessage(CORE_START_MODULE, 0, 0);
    m_module->InitializeWrap(&SendMessageCallback, &PostMessageCallback, m_core.get(), m_module.get());
    coreXmlText text{0, nullptr, nullptr};
    send(CORE_XML_FROM_BYTES, &text);
    m_document = text.document;
    m_ok = m_document != nullptr;
}

CoreFixture::~CoreFixture()
{
    // Windows go before the module and the module before the core it talks to.
    m_host.reset();
    if (m_document) {
        coreXmlText text{0, nullptr, m_document};
        // The first message supplies the length for the buffer of the second; the text itself is
        // dropped with the buffer.
        send(CORE_GET_TEXT_SIZE, &text);
        std::unique_ptr<unsigned char[]> bytes(new unsigned char[size_t(text.length) + 1]);
        text.bytes = bytes.get();
        send(CORE_TAKE_XML_TEXT, &text);
    }
    m_module.reset();
    if (m_ok)
        m_core->BroadcastMessage(CORE_STOP_MODULE, 0, 0);
    m_core.reset();
}

void* CoreFixture::findInterface(const char* type, const char* name) const
{
    return m_core->FirstInterface(type, "", name);
}

int CoreFixture::send(int message, const void* wparam, const void* lparam)
{
    return m_core->SendMessage(m_core.get(), message, reinterpret_cast<FX_WPARAM>(wparam),
                               reinterpret_cast<FX_LPARAM>(lparam));
}

CVGraphWidget* CoreFixture::newWindow()
{
    return new CVGraphWidget(m_module.get(), nullptr, m_host.get(), nullptr);
}

std::unique_ptr<CXMLWorkData> CoreFixture::node(const char* name)
{
    return std::make_unique<CXMLWorkData>(m_core.get(), m_document, name, &SendMessageCallback);
}

} // namespace charttest
