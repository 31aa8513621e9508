// The undo history through the real core with a fixture module that keeps
// its state in the step's documents and restores it on replay.
#include "core/testing/xercesscope.h"
#include "core/app/core.h"
#include "modkit/records/coremessages.h"
#include "fixture_protocol.h"
#include "modkit/records/xmlrecords.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>


#include <cstring>

namespace {
FX_WPARAM w(void* p)
{
    return reinterpret_cast<FX_WPARAM>(p);
}
} // namespace

// Each test works on a core of its own, made in init and destroyed in cleanup. Undo messages go
// straight to the core through HandleMessage, while the fixture is reached through SendMessage;
// the checks then compare the core's history, read by count, with what the fixture saw, read by
// state.
class UndoTest : public QObject
{
    Q_OBJECT

    fxtest::XercesScope m_xerces; // first in, last out: every document lives inside it

    // The handle comes back through query.pointer and stays null when no such interface is
    // registered, which init checks.
    void* fixtureHandle()
    {
        coreNameInterface query;
        std::memset(&query, 0, sizeof(query));
        std::strcpy(query.type, "UNDOFIXTURE");
        void* handle = nullptr;
        query.word = 1;
        query.pointer = &handle;
        m_core->GetInterfaces(&query);
        return handle;
    }

    // The record lives on the stack and its step is read right after the call, so the message has
    // to be handled before SendMessage returns.
    void* change(int value, int extras = 0, const char16_t* name = u"step")
    {
        FixtureChange record = {value, extras, name, nullptr};
        m_core->SendMessage(m_fixture, FIXTURE_CHANGE, w(&record), 0);
        return record.step;
    }

    // The value travels in the record but is not applied: the fixture only makes the step, and the
    // caller has to store or drop it.
    void* openStep(int value)
    {
        FixtureChange record = {value, 0, u"open", nullptr};
        m_core->SendMessage(m_fixture, FIXTURE_OPEN_STEP, w(&record), 0);
        return record.step;
    }

    FixtureState state()
    {
        FixtureState record{};
        m_core->SendMessage(m_fixture, FIXTURE_STATE, w(&record), 0);
        return record;
    }

    int32_t count()
    {
        // Starting at -1 keeps a query that wrote nothing from passing for an empty history.
        int32_t n = -1;
        m_core->HandleMessage(CORE_GET_UNDO_STEP_COUNT, w(&n), 0);
        return n;
    }

    // A step made straight at the core, for an object nobody replays.
    void* directStep(const QString& name, void* object = nullptr)
    {
        coreCreateUndo record;
        std::memset(&record, 0, sizeof(record));
        // Up to 255 units are passed, one more than the core gives back, so that listAndNames can
        // see a long name cut to 254.
        std::memcpy(record.name, name.utf16(), size_t(std::min(255, int(name.size()))) * 2);
        record.object = object;
        m_core->HandleMessage(CORE_CREATE_UNDO, w(&record), 0);
        m_core->HandleMessage(CORE_WRITE_UNDO, w(record.step), 0);
        return record.step;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // Whatever is looked up from HOME or the working directory now lands in the temporary
        // folder. This has to come before the first core is made.
        qputenv("HOME", m_home.path().toLocal8Bit());
        QVERIFY(QDir::setCurrent(m_home.path()));
    }
    void init()
    {
        m_core.reset(new CCore());
        const QString path = QDir(qEnvironmentVariable("FX_FIXTURE_DIR")).filePath("libfxfix_undo.so");
        QCOMPARE(m_core->LoadModule(path, nullptr), 0);
        m_core->InitializeModules(&SendMessageCallback, &PostMessageCallback);
        m_core->CreateInterfaces(0, nullptr);
        // The fixture registers its interface in OnCreateInterfaces, so the handle can be looked
        // up only after CreateInterfaces.
        m_fixture = fixtureHandle();
        QVERIFY(m_fixture);
        QVERIFY(m_core->MainWindowHandle());
        m_core->SendMessage(m_fixture, FIXTURE_RESET, 0, 0);
    }
    void cleanup() { m_core.reset(); }

    // The first change stores 0 and the second stores 1, so the undos bring back 1 and then 0. The
    // third finds an empty history and must not reach the fixture, which leaves the replays at 2.
    void undoRestoresNewestFirst()
    {
        change(1);
        change(2);
        QCOMPARE(state().value, 2);
        QCOMPARE(count(), 2);
        m_core->HandleMessage(CORE_DO_UNDO, 0, 0);
        QCOMPARE(state().value, 1);
        QCOMPARE(count(), 1);
        m_core->HandleMessage(CORE_DO_UNDO, 0, 0);
        QCOMPARE(state().value, 0);
        QCOMPARE(count(), 0);
        m_core->HandleMessage(CORE_DO_UNDO, 0, 0);
        QCOMPARE(state().replays, 2);
    }

    void extraSnapshotsComeBackWithTheirIdentity()
    {
        change(5);
        // This step is made while the value is 5, so its snapshots are 5, 1005 and 2005; the new
        // value 7 appears in none of them.
        change(7, 2);
        m_core->HandleMessage(CORE_DO_UNDO, 0, 0);
        const FixtureState s = state();
        QCOMPARE(s.value, 5);
        QCOMPARE(s.extraCount, 2);
        QCOMPARE(s.extraValues[0], 1005);
        QCOMPARE(s.extraValues[1], 2005);
        QCOMPARE(s.lastEntryHandle, reinterpret_cast<void*>(0x1001));
        m_core->HandleMessage(CORE_DO_UNDO, 0, 0);
        QCOMPARE(state().extraCount, 0);
        QCOMPARE(state().value, 0);
    }

    // The running total shows which messages announce: making a step does not, while storing,
    // dropping, clearing and deleting by owner each add one.
    void changesAreAnnounced()
    {
        coreCreateUndo record;
        std::memset(&record, 0, sizeof(record));
        m_core->HandleMessage(CORE_CREATE_UNDO, w(&record), 0);
        QCOMPARE(state().events, 0);
        m_core->HandleMessage(CORE_WRITE_UNDO, w(record.step), 0);
        QCOMPARE(state().events, 1);
        // A second store finds nothing to store and announces again.
        m_core->HandleMessage(CORE_WRITE_UNDO, w(record.step), 0);
        QCOMPARE(state().events, 2);
        change(3);
        QCOMPARE(state().events, 3);
        m_core->HandleMessage(CORE_DO_UNDO, 0, 0); // the fixture drops the step: one event
        QCOMPARE(state().events, 4);
        m_core->HandleMessage(CORE_CLEAR_UNDO, 0, 0);
        QCOMPARE(state().events, 5);
        QCOMPARE(count(), 0);
        // The history is already empty and no step had this owner, yet the delete still announces.
        CORE_OBJECT_SYSTEM nobody = {reinterpret_cast<void*>(0x5), nullptr};
        m_core->HandleMessage(CORE_DEL_UNDO, w(&nobody), 0);
        QCOMPARE(state().events, 6);
        // Unknown handles are ignored without an event.
        m_core->HandleMessage(CORE_WRITE_UNDO, 0x1234, 0);
        m_core->HandleMessage(CORE_DROP_UNDO_STEP, 0x1234, 0);
        QCOMPARE(state().events, 6);
    }

    void openOrUnansweredStepBlocksOlderSteps()
    {
        change(1);
        void* open = openStep(2);
        QVERIFY(open);
        // The open step is the newest, so the undo stops at it and does not go on to the stored
        // step below.
        m_core->HandleMessage(CORE_DO_UNDO, 0, 0);
        QCOMPARE(state().replays, 0);
        m_core->HandleMessage(CORE_DROP_UNDO_STEP, w(open), 0);
        QCOMPARE(count(), 1);

        // Unanswered, the step is replayed once but stays in the history: the count remains 1, and
        // a second undo does not replay it again.
        m_core->SendMessage(m_fixture, FIXTURE_SET_ANSWER, 0, 0);
        m_core->HandleMessage(CORE_DO_UNDO, 0, 0);
        QCOMPARE(state().replays, 1);
        QCOMPARE(count(), 1);
        m_core->HandleMessage(CORE_DO_UNDO, 0, 0);
        QCOMPARE(state().replays, 1);
        // The leftover step is fetched from the core and dropped by hand, in place of the
        // fixture's answer.
        coreUndoStepInfo info;
        std::memset(&info, 0, sizeof(info));
        m_core->HandleMessage(CORE_GET_LAST_UNDO_STEP, w(&info), 0);
        m_core->HandleMessage(CORE_DROP_UNDO_STEP, w(info.step), 0);
        QCOMPARE(count(), 0);
    }

    void emptyHistory()
    {
        coreUndoStepInfo info;
        // The filler byte shows whether the core wrote to the record; with no step to report it
        // must leave it alone.
        std::memset(&info, 0x5A, sizeof(info));
        m_core->HandleMessage(CORE_GET_LAST_UNDO_STEP, w(&info), 0);
        QCOMPARE(reinterpret_cast<unsigned char*>(&info)[0], (unsigned char)0x5A);
        QCOMPARE(count(), 0);
        coreUndoStepInfo array[2];
        // The count goes in as the room in the array and comes back as the number of entries
        // filled, here 0.
        coreUndoStepList list = {2, array};
        m_core->HandleMessage(CORE_GET_NAME_UNDO, w(&list), 0);
        QCOMPARE(list.count, 0);
        QCOMPARE(m_core->HandleMessage(CORE_DO_UNDO, 0, 0), 0);
        QCOMPARE(m_core->HandleMessage(CORE_UNDO_COPY, 0, 0), 0);
        QCOMPARE(m_core->HandleMessage(CORE_UNDO_PASTE, 0, 0), 0);
        // Without a place for the result the query has to return 0 and do nothing more.
        QCOMPARE(m_core->HandleMessage(CORE_GET_UNDO_STEP_COUNT, 0, 0), 0);
        QCOMPARE(count(), 0);
    }

    void listAndNames()
    {
        for (int i = 0; i < 5; ++i)
            directStep(QString("step %1").arg(i));
        coreUndoStepInfo array[3];
        std::memset(array, 0, sizeof(array));
        // There is room for three of the five steps, and the newest come first: steps 4, 3 and 2
        // are listed, 1 and 0 are left out.
        coreUndoStepList list = {3, array};
        m_core->HandleMessage(CORE_GET_NAME_UNDO, w(&list), 0);
        QCOMPARE(list.count, 3);
        QCOMPARE(QString::fromUtf16(array[0].name), QString("step 4"));
        QCOMPARE(QString::fromUtf16(array[2].name), QString("step 2"));

        directStep(QString(300, 'N'));
        coreUndoStepInfo last;
        // The filler is not zero, so a name returned without its terminator would run on past the
        // 254 units and fail the comparison.
        std::memset(&last, 0x5A, sizeof(last));
        m_core->HandleMessage(CORE_GET_LAST_UNDO_STEP, w(&last), 0);
        QCOMPARE(QString::fromUtf16(last.name), QString(254, 'N'));
    }

    void creationWithoutExtrasKeepsTheCallersFields()
    {
        for (int extras : {0, -3}) {
            coreCreateUndo record;
            std::memset(&record, 0, sizeof(record));
            // These are marks to be found unchanged, and 0x99 is never dereferenced. A core that
            // cleared or filled the two fields for zero or negative extras would be caught.
            record.count = 77;
            record.entries = reinterpret_cast<coreUndoEntry*>(0x99);
            m_core->HandleMessage(CORE_CREATE_UNDO, w(&record), extras);
            QVERIFY(record.step);
            QVERIFY(record.document);
            QCOMPARE(record.count, 77);
            QCOMPARE(record.entries, reinterpret_cast<coreUndoEntry*>(0x99));
            m_core->HandleMessage(CORE_DROP_UNDO_STEP, w(record.step), 0);
        }
        QCOMPARE(m_core->HandleMessage(CORE_CREATE_UNDO, 0, 0), 0);
        QCOMPARE(count(), 0);
    }

    void ownersAndRebinding()
    {
        change(1);
        change(2);
        void* other = directStep("other", reinterpret_cast<void*>(0x42));
        QVERIFY(other);
        QCOMPARE(count(), 3);

        // Rebind the fixture's object: the stored steps follow it.
        coreUndoStepInfo info;
        std::memset(&info, 0, sizeof(info));
        coreUndoStepInfo array[3];
        coreUndoStepList list = {3, array};
        m_core->HandleMessage(CORE_GET_NAME_UNDO, w(&list), 0);
        coreUndoRebind rebind;
        std::memset(&rebind, 0, sizeof(rebind));
        // An identity is the pair of handle and object. Both fixture steps share it, so one
        // message has to move both, while the step at index 0 keeps 0x42.
        rebind.oldIdentity = {array[1].objectHandle, array[1].object};
        rebind.newIdentity = {array[1].objectHandle, reinterpret_cast<void*>(0x77)};
        m_core->HandleMessage(CORE_UNDO_ITEM, w(&rebind), 0);
        // The core overwrites the count with its result, so the room is set again before the list
        // is reused.
        list.count = 3;
        m_core->HandleMessage(CORE_GET_NAME_UNDO, w(&list), 0);
        QCOMPARE(array[1].object, reinterpret_cast<void*>(0x77));
        QCOMPARE(array[2].object, reinterpret_cast<void*>(0x77));
        QCOMPARE(array[0].object, reinterpret_cast<void*>(0x42));

        // The fixture's steps belong to owner {main window, 1}; the other to {main window, 2}.
        CORE_OBJECT_SYSTEM owner = {m_core->MainWindowHandle(), reinterpret_cast<void*>(1)};
        // The object matches but the handle does not, so nothing may be deleted: both parts of an
        // owner count.
        CORE_OBJECT_SYSTEM halfMatch = {nullptr, reinterpret_cast<void*>(1)};
        m_core->HandleMessage(CORE_DEL_UNDO, w(&halfMatch), 0);
        QCOMPARE(count(), 3);
        // The steps now carry the object 0x77, for which the fixture would name owner 2. That they
        // still go with owner 1 shows that rebinding leaves a step's owner as it was.
        m_core->HandleMessage(CORE_DEL_UNDO, w(&owner), 0);
        QCOMPARE(count(), 1);
        m_core->HandleMessage(CORE_GET_LAST_UNDO_STEP, w(&info), 0);
        QCOMPARE(info.step, other);
    }

    void nothingIsSentAfterStop()
    {
        change(1);
        // The total is taken before the stop, since the change itself has already announced once.
        // Afterwards the history can still be emptied, but no replay or event may reach the
        // fixture.
        const int events = state().events;
        m_core->StopModules();
        m_core->HandleMessage(CORE_DO_UNDO, 0, 0);
        m_core->HandleMessage(CORE_CLEAR_UNDO, 0, 0);
        QCOMPARE(count(), 0);
        const FixtureState s = state();
        QCOMPARE(s.replays, 0);
        QCOMPARE(s.events, events);
    }

private:
    QTemporaryDir m_home;
    std::unique_ptr<CCore> m_core;
    // The handle belongs to the current core and is looked up again in each init.
    void* m_fixture = nullptr;
};

QTEST_MAIN(UndoTest)
#include "tst_undo.moc"
