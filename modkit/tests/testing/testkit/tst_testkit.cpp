// The test kit itself: the fake core a module's tests stand on, and the
// environment that keeps tests out of the real home and source tree.
#include "modkit/records/coremessages.h"
#include "modkit/testing/fakecore.h"
#include "modkit/testing/testenvironment.h"

#include <QtTest>

namespace {
// Adds nothing to CModule beyond its constructor arguments, so what the test sees comes from the
// base class and the fake core.
class CPlainModule : public CModule
{
public:
    CPlainModule() : CModule("plain", 1, 0, 0, "PlainModule", "CTranslatePlain") {}
};
} // namespace

class TestKit : public QObject
{
    Q_OBJECT

private slots:
    void fakeCoreRecordsAndAnswers()
    {
        fxtest::CFakeCore core;
        CPlainModule module;
        core.Attach(module);
        QCOMPARE(module.CoreHandle(), core.Handle());

        int object = 0;
        int handle = 0;
        // The handler plays the core's part: it writes the address of handle into the record
        // behind w, and RegisterInterface must hand that same pointer back.
        core.Answer(CORE_REGISTER_INTERFACE, [&](void*, FX_WPARAM w, FX_LPARAM) {
            reinterpret_cast<coreNameInterface*>(w)->pointer = &handle;
            return 0;
        });
        core.Answer(CORE_GET_COUNT_MODULE, 5);
        QCOMPARE(module.RegisterInterface("T", "O", "N", &object), static_cast<void*>(&handle));
        QCOMPARE(module.SendCallback()(core.Handle(), CORE_GET_COUNT_MODULE, 0, 0), 5);
        // No answer was set for this message, so it yields 0, yet it is still recorded: with the
        // registration and the count request that makes three sent messages.
        QCOMPARE(module.SendCallback()(core.Handle(), CORE_GET_LIST_MODULE, 0, 0), 0);
        QCOMPARE(core.Count(CORE_REGISTER_INTERFACE), 1);
        QCOMPARE(core.Sent().size(), size_t(3));
        QVERIFY(core.Last(CORE_GET_LIST_MODULE));
        QVERIFY(!core.Last(CORE_STOP_MODULE));
        core.Clear();
        QVERIFY(core.Sent().empty());

        // The newest fake is current; the previous one comes back after it.
        {
            // inner has to end with its block, because its end is what makes core current again.
            fxtest::CFakeCore inner;
            QCOMPARE(fxtest::CFakeCore::Current(), &inner);
        }
        QCOMPARE(fxtest::CFakeCore::Current(), &core);
    }

    void environmentIsPrivateAndRestored()
    {
        const QByteArray home = qgetenv("HOME");
        const QString folder = QDir::currentPath();
        QString root;
        {
            fxtest::TestEnvironment env;
            QVERIFY(env.IsValid());
            // Copied out because env is gone by the time the folder's removal is checked.
            root = env.Path();
            QCOMPARE(qgetenv("HOME"), env.Home().toLocal8Bit());
            // The current folder can be reported with links resolved, so the expected path is made
            // canonical before comparing.
            QCOMPARE(QDir::currentPath(), QDir(env.WorkFolder()).canonicalPath());
            QVERIFY(QDir("temp").exists());
            QCOMPARE(qgetenv("TZ"), QByteArray("GST0"));
        }
        QCOMPARE(qgetenv("HOME"), home);
        QCOMPARE(QDir::currentPath(), folder);
        QVERIFY(!QDir(root).exists());
    }
};

QTEST_GUILESS_MAIN(TestKit)
#include "tst_testkit.moc"
