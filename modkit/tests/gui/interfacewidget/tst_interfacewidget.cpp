// The window-component host, both builds, against a scripted core: what it
// sends to the owner for create, fit, load, save and destroy, and that a
// host without an owner reaches no module.
#include "modkit/gui/interfacewidget.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/testing/fakecore.h"

#include <QtTest>

#include <memory>

// Drives CInterfaceWidget against a fake core that records each message sent and answers the
// create request with a fixed address. Before each slot, init attaches a fresh core and resets
// what the create answer noted; the slot then builds a host, has it create its component, and
// reads the noted values and the message list. Hosts are deleted inside the slots, because the
// delete request must reach the core before cleanup destroys it.
class CHostTestModule : public CModule
{
public:
    CHostTestModule() : CModule("host test", 1, 0, 0, "HostTest", "CTranslateHostTest") {}
};
FX_DECLARE_MODULE(CHostTestModule)

namespace {
// This and g_component serve by their addresses alone, as owner and component handles; their
// values are not read.
int g_owner = 0;
int g_component = 0;
// What the create answer read from the latest request. init puts back null and -1, so values left
// by an earlier slot cannot pass for new ones.
QWidget* g_parent = nullptr;
intptr_t g_client = -1;
int32_t g_flag = -1;

// Counts a message only when the target matches too, so one sent elsewhere does not hide a missing
// one to the owner.
int countTo(const fxtest::CFakeCore& core, int message, void* target)
{
    int n = 0;
    for (const fxtest::SentMessage& sent : core.Sent())
        n += (sent.message == message && sent.target == target) ? 1 : 0;
    return n;
}

// A panel of the main-window build that chooses both windows itself.
class CPanel : public CInterfaceWidget
{
public:
    CPanel(void* owner) : CInterfaceWidget(nullptr, owner, Build::MainWindow)
    {
        host = new QWidget(this);
        strip = new QWidget(this);
        // Comes after both windows exist, because the create request carries their handles. Called
        // from this constructor body, the virtual getters already resolve to the overrides below;
        // from the base constructor they would not.
        CreateInterfaceObj();
    }
    intptr_t getHandleMainWidget() override { return reinterpret_cast<intptr_t>(host); }
    intptr_t getHandleToolBarWidget() override { return reinterpret_cast<intptr_t>(strip); }
    QWidget* host;
    QWidget* strip;
};
} // namespace

class TestInterfaceWidget : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::CFakeCore> m_core;

private slots:
    void init()
    {
        m_core.reset(new fxtest::CFakeCore());
        m_core->Attach(module);
        g_parent = nullptr;
        g_client = -1;
        g_flag = -1;
        m_core->Answer(FX_WINDOWCOMPONENT_CREATE, [](void*, FX_WPARAM wparam, FX_LPARAM) {
            auto* request = reinterpret_cast<CREATEWINDOWCOMPONENT*>(wparam);
            g_parent = reinterpret_cast<QWidget*>(request->parentWindow);
            g_client = request->clientWindow;
            g_flag = request->flag;
            // A handle left in the request turns the flag into -2, which the comparison with 0 in
            // kitBuild then reports.
            if (request->component) // the host must clear it before the call
                g_flag = -2;
            request->component = &g_component;
            return 0;
        });
    }
    void cleanup() { m_core.reset(); }

    void kitBuild()
    {
        auto* host = new CInterfaceWidget(nullptr, &g_owner);
        // The constructor sends nothing; the create request waits for CreateInterfaceObj.
        QCOMPARE(m_core->Sent().size(), size_t(0));
        host->CreateInterfaceObj();
        QCOMPARE(g_parent, static_cast<QWidget*>(host));
        QCOMPARE(g_client, reinterpret_cast<intptr_t>(host->innerWidget()));
        QVERIFY(host->innerWidget()->isHidden());
        QCOMPARE(g_flag, 0);
        QCOMPARE(host->componentHandle(), static_cast<void*>(&g_component));
        // Two messages, in this order: the create request at index 0, then a first resize that
        // already carries the new component.
        QCOMPARE(m_core->Sent().size(), size_t(2));
        QCOMPARE(m_core->Sent()[1].message, int(FX_WINDOWCOMPONENT_RESIZE));
        QCOMPARE(m_core->Sent()[1].wparam, reinterpret_cast<FX_WPARAM>(&g_component));

        m_core->Clear();
        host->resize(320, 200);
        host->show();
        // Showing the host may send resizes of its own. They are waited out here and cleared
        // below, so that the step from 320x200 to 330x210 accounts for exactly one.
        QVERIFY(QTest::qWaitForWindowExposed(host));
        m_core->Clear();
        host->resize(330, 210);
        // Retried, since the resize may arrive only once events are processed.
        QTRY_COMPARE(countTo(*m_core, FX_WINDOWCOMPONENT_RESIZE, &g_owner), 1);
        QCOMPARE(m_core->Last(FX_WINDOWCOMPONENT_RESIZE)->lparam, FX_LPARAM(0));

        // An empty node is enough: the checks compare its address, not its content.
        coreSzNode node = {nullptr, nullptr};
        host->SerializeLoad(&node);
        host->SerializeSave(&node);
        QCOMPARE(m_core->Last(CORE_LOAD_REQUEST)->lparam, reinterpret_cast<FX_LPARAM>(&node));
        QCOMPARE(m_core->Last(CORE_SAVE_REQUEST)->lparam, reinterpret_cast<FX_LPARAM>(&node));
        QCOMPARE(m_core->Count(CORE_LOAD_REQUEST), 1);
        QCOMPARE(m_core->Count(CORE_SAVE_REQUEST), 1);

        delete host;
        QCOMPARE(m_core->Last(FX_WINDOWCOMPONENT_DELETE)->wparam, reinterpret_cast<FX_WPARAM>(&g_component));
    }

    void mainWindowBuild()
    {
        auto* panel = new CPanel(&g_owner);
        // The parent is the window the panel chose, not the panel itself as in the kit build.
        QCOMPARE(g_parent, panel->host);
        QCOMPARE(g_client, reinterpret_cast<intptr_t>(panel->strip));
        QVERIFY(!panel->innerWidget());
        QCOMPARE(m_core->Count(FX_WINDOWCOMPONENT_CREATE), 1);
        QCOMPARE(m_core->Count(FX_WINDOWCOMPONENT_RESIZE), 1);
        delete panel;
        QCOMPARE(m_core->Count(FX_WINDOWCOMPONENT_DELETE), 1);
    }

    // Without an owner only the create request goes out (to the null target,
    // which the core refuses); nothing else reaches any module.
    void withoutOwner()
    {
        // Replaces the answer set in init, so no component is handed out.
        m_core->Answer(FX_WINDOWCOMPONENT_CREATE, 0);
        auto* host = new CInterfaceWidget(nullptr, nullptr, CInterfaceWidget::Build::MainWindow);
        host->CreateInterfaceObj();
        host->resize(100, 100);
        coreSzNode node = {nullptr, nullptr};
        host->SerializeLoad(&node);
        host->SerializeSave(&node);
        host->ResizeEventToChild();
        delete host;
        QCOMPARE(m_core->Sent().size(), size_t(1));
        QCOMPARE(m_core->Sent()[0].message, int(FX_WINDOWCOMPONENT_CREATE));
        QVERIFY(!m_core->Sent()[0].target);
    }

    // An owner that creates nothing still hears of the end, with a null handle.
    void ownerCreatesNothing()
    {
        // This answer leaves the request untouched, so the handle stays null and the delete
        // message below carries 0.
        m_core->Answer(FX_WINDOWCOMPONENT_CREATE, 1);
        auto* host = new CInterfaceWidget(nullptr, &g_owner);
        host->CreateInterfaceObj();
        QVERIFY(!host->componentHandle());
        delete host;
        QCOMPARE(m_core->Count(FX_WINDOWCOMPONENT_DELETE), 1);
        QCOMPARE(m_core->Last(FX_WINDOWCOMPONENT_DELETE)->wparam, FX_WPARAM(0));
    }
};

QTEST_MAIN(TestInterfaceWidget)
#include "tst_interfacewidget.moc"
