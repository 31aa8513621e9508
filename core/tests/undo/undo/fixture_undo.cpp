// A module that keeps one integer as its state and uses the core's undo
// history for it; it also stands in for the main window, which the core
// needs before it makes the undo event and which names the owner of a step.
#include "modkit/records/coremessages.h"
#include "fixture_protocol.h"
#include "modkit/module/module.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/settings/xmlworkdata.h"

#include <cstring>
#include <memory>

namespace {
// Only the addresses of these two integers count: they are the identities of the main window and
// of the object whose steps are kept. Their values are never read.
int mainWindowObject;
int stateObject;
} // namespace

// The value and the counters live in m_state, which the test gets as a copy. A change goes through
// openStep, which writes the old value into the new step's document, and a replay goes through
// restore, which reads it back.
class CUndoFixtureModule : public CModule
{
public:
    CUndoFixtureModule() : CModule("UndoFixture", 1, 0, 0, "UndoFixture", "UndoFixture") {}

protected:
    int OnCreateInterfaces(int, char**) override
    {
        m_mainHandle = RegisterInterface(iface::MainWindow, iface::OwnerTolmar, iface::MainWindow, &mainWindowObject);
        m_stateHandle = RegisterInterface("UNDOFIXTURE", iface::OwnerTolmar, "UNDOFIXTURE", &stateObject);
        SetOwnInterface(m_stateHandle);
        SubscribeEvent("Tolmar Undo system");
        return 0;
    }

    int OnMessage(void* object, int message, FX_WPARAM wparam, FX_LPARAM) override
    {
        switch (message) {
        case CORE_RECIVE_EVENT:
            ++m_state.events;
            return 0;
        case FX_WINDOWCOMPONENT_GET_OWNER_FOR_OBJ:
            if (object == &mainWindowObject) {
                auto* request = reinterpret_cast<fxwcGetOwnerForObj*>(wparam);
                // The owner is told apart by the object: odd ones live in a second window.
                request->owner.handle = m_mainHandle;
                // The owner objects 1 and 2 are tags, not addresses, and must not be dereferenced.
                // ownersAndRebinding deletes steps by the pair {main window, 1}, so it depends on
                // these numbers.
                request->owner.object =
                    reinterpret_cast<void*>(intptr_t(request->object.object == &stateObject ? 1 : 2));
            }
            return 0;
        case FIXTURE_CHANGE:
        case FIXTURE_OPEN_STEP: {
            auto* change = reinterpret_cast<FixtureChange*>(wparam);
            // The snapshot has to be taken before the value moves on: with the value at 1, a
            // change to 2 stores 1. FIXTURE_OPEN_STEP ends after this call, so its step stays
            // unstored and the value unchanged.
            change->step = openStep(*change);
            if (message == FIXTURE_CHANGE) {
                SendCallback()(CoreHandle(), CORE_WRITE_UNDO, reinterpret_cast<FX_WPARAM>(change->step), 0);
                m_state.value = change->value;
            }
            return 0;
        }
        case FIXTURE_STATE:
            *reinterpret_cast<FixtureState*>(wparam) = m_state;
            return 0;
        case FIXTURE_RESET:
            m_state = FixtureState{};
            // A test may have turned answering off, so the reset turns it on again along with
            // clearing the counters.
            m_answer = true;
            return 0;
        case FIXTURE_SET_ANSWER:
            m_answer = wparam != 0;
            return 0;
        case CORE_UNDO_START:
            restore(*reinterpret_cast<const coreUndoStart*>(wparam));
            return 0;
        default:
            return 0;
        }
    }

private:
    // The node name and the key must stay the same as in readValue, or a replay would not find
    // what was stored.
    void writeValue(void* document, int value)
    {
        CXMLWorkData node(CoreHandle(), document, "State", SendCallback());
        node.writeInteger("value", value);
        node.writeParameters();
    }

    int readValue(void* document)
    {
        CXMLWorkData node(CoreHandle(), document, "State", SendCallback());
        return node.readInteger("value", -1);
    }

    void* openStep(const FixtureChange& change)
    {
        coreCreateUndo record;
        std::memset(&record, 0, sizeof(record));
        int n = 0;
        if (change.name)
            for (; n < 254 + 60 && change.name[n]; ++n)
                ;
        // A name longer than the field is the core's to cut: pass the first 254 units.
        std::memcpy(record.name, change.name, size_t(std::min(n, 254)) * 2);
        record.objectHandle = m_stateHandle;
        record.object = &stateObject;
        SendCallback()(CoreHandle(), CORE_CREATE_UNDO, reinterpret_cast<FX_WPARAM>(&record), change.extras);
        if (!record.step)
            return nullptr;
        writeValue(record.document, m_state.value);
        // The entries are filled only when the core made as many as were asked for; otherwise just
        // the main document holds a snapshot.
        if (change.extras > 0 && record.count == change.extras) {
            for (int i = 0; i < record.count; ++i) {
                coreUndoEntry& entry = record.entries[i];
                entry.handle = m_stateHandle;
                entry.object = reinterpret_cast<void*>(intptr_t(0x1000 + i));
                // The base is the value before the change, not change.value: with 5 in place and
                // two extras, the entries hold 1005 and 2005 under the objects 0x1000 and 0x1001.
                writeValue(entry.document, m_state.value + 1000 * (i + 1));
            }
        }
        return record.step;
    }

    void restore(const coreUndoStart& start)
    {
        ++m_state.replays;
        m_state.value = readValue(start.document);
        m_state.extraCount = start.count;
        // extraCount keeps the full count, but extraValues has room for four. A replay without
        // entries leaves the values of an earlier one standing, so read them only up to
        // extraCount.
        for (int i = 0; i < start.count && i < 4; ++i) {
            m_state.extraValues[i] = readValue(start.entries[i].document);
            // Despite the field's name this is the entry's object, not its handle; after two
            // extras it is 0x1001.
            m_state.lastEntryHandle = start.entries[i].object;
        }
        // Dropping the step is what takes it out of the history. Without this answer it stays
        // there and blocks the older ones.
        if (m_answer)
            SendCallback()(CoreHandle(), CORE_DROP_UNDO_STEP, reinterpret_cast<FX_WPARAM>(start.step), 0);
    }

    void* m_mainHandle = nullptr;
    void* m_stateHandle = nullptr;
    bool m_answer = true;
    FixtureState m_state{};
};

FX_DECLARE_MODULE(CUndoFixtureModule)
