/*
 * Keeps undo steps in a newest-first list, each with XML snapshots that a module fills. CreateStep
 * opens blank documents and lends their pointers through the caller's record; StoreStep later
 * turns them into bytes and frees them. DoUndo parses the newest step's bytes into fresh documents
 * and sends them to the step's object, but leaves the step in the list until DropStep, Clear or
 * DropOwner removes it. A step's address serves as its handle.
 */
#include "core/undo/undosystem.h"

#include "core/app/core.h"
#include "core/app/corecontext.h"
#include "modkit/records/coremessages.h"
#include "core/xml/xmldocument.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {
bool sameIdentity(const CORE_OBJECT_SYSTEM& a, const CORE_OBJECT_SYSTEM& b)
{
    return a.handle == b.handle && a.object == b.object;
}

// Stops after 254 units so that the zero fits CUndoStep::name: of a 300-unit source, units 0 to
// 253 are copied and index 254 gets the zero. A null source gives an empty name.
void copyName(unsigned short* destination, const unsigned short* source)
{
    int n = 0;
    if (source)
        for (; n < 254 && source[n]; ++n)
            destination[n] = source[n];
    destination[n] = 0;
}

// The three handlers that build or change steps share their log texts.
template <typename Work> void guarded(Work work)
{
    // An exception from work ends in the log, so the caller gets no error back. bad_alloc has to
    // be caught before std::exception, its base class, to keep its own text.
    try {
        work();
    } catch (const std::bad_alloc& error) {
        CoreTextLog().addMessage("Bad alloc in <CCore::CreateUndoStart>", 0);
        CoreTextLog().addMessage(QString::fromLocal8Bit(error.what()), 0);
    } catch (const UndoException& error) {
        CoreTextLog().addMessage("Error in <CCore::CreateUndoStart>", 0);
        CoreTextLog().addMessage(QString::fromLocal8Bit(error.what()), 0);
    } catch (const std::exception& error) {
        CoreTextLog().addMessage("Unknown error in <CCore::CreateUndoStart>", 0);
        CoreTextLog().addMessage(QString::fromLocal8Bit(error.what()), 0);
    } catch (...) {
        CoreTextLog().addMessage("Unknown error in <CCore::CreateUndoStart>", 0);
        CoreTextLog().addMessage("unknown exception", 0);
    }
}
} // namespace

// ---- image ------------------------------------------------------------------------

CUndoMemoXml::CUndoMemoXml(const void* data, int size)
{
    CopyMemo(data, size);
}

CUndoMemoXml::CUndoMemoXml(const CUndoMemoXml& other)
{
    CopyMemo(other.m_data, other.m_size);
}

CUndoMemoXml& CUndoMemoXml::operator=(const CUndoMemoXml& other)
{
    if (this != &other)
        CopyMemo(other.m_data, other.m_size);
    return *this;
}

CUndoMemoXml::~CUndoMemoXml()
{
    clear();
}

void CUndoMemoXml::CopyMemo(const void* data, int size)
{
    if (!data || size <= 0)
        return;
    unsigned char* copy = static_cast<unsigned char*>(std::malloc(size_t(size)));
    if (!copy) {
        CoreTextLog().addMessage("std::bad_alloc", 0);
        throw UndoException("Undo error <CUndoMemoXml::CopyMemo>");
    }
    // The old buffer is freed only after this copy, so data may point into it, and a failed
    // allocation leaves the old contents whole.
    std::memcpy(copy, data, size_t(size));
    clear();
    m_data = copy;
    m_size = size;
}

// Despite the name no bytes are shifted: the old contents are dropped and the new buffer is
// uninitialised until the caller fills it, as storeUndo does.
void CUndoMemoXml::ShiftMemo(int size)
{
    if (size <= 0)
        return;
    unsigned char* buffer = static_cast<unsigned char*>(std::malloc(size_t(size)));
    if (!buffer) {
        CoreTextLog().addMessage("std::bad_alloc", 0);
        throw UndoException("Undo error <CUndoMemoXml::ShiftMemo>");
    }
    clear();
    m_data = buffer;
    m_size = size;
}

void CUndoMemoXml::clear()
{
    std::free(m_data);
    m_data = nullptr;
    m_size = 0;
}

// ---- snapshot -----------------------------------------------------------------------

CUndoXmlData::CUndoXmlData()
{
    std::memset(&object, 0, sizeof(object));
}

CUndoXmlData::~CUndoXmlData()
{
    discardUndo();
}

void CUndoXmlData::startCreateUndo()
{
    state = Writing;
    try {
        // With noRead true the constructor reads no file, so the module builds its tree from
        // nothing. If this throws, the caller finds a null document in its record.
        document = new CCoreXmlDocument(QString(), true);
    } catch (...) {
        document = nullptr;
    }
}

void CUndoXmlData::storeUndo()
{
    if (!document)
        return;
    const int length = document->SerializeToBuffer();
    // The stored text is the document's XML text; the two NUL characters
    // that end the copy-and-paste form are not part of it.
    int textLength = length;
    // The two NULs take two bytes each, so a length of 204 keeps 200. A refused text comes back as
    // terminators alone, and the clamp keeps that from going negative.
    if (document->Root())
        textLength = std::max(0, length - 4);
    else
        textLength = 0;
    if (textLength > 0) {
        image.ShiftMemo(textLength);
        std::memcpy(image.data(), document->TextBuffer().constData(), size_t(textLength));
    } else {
        image.clear();
    }
    // The document's destructor calls Save while there is a root, so the root is detached first.
    document->DetachRoot();
    delete document;
    document = nullptr;
    state = Stored;
}

void CUndoXmlData::startUndo()
{
    state = Replaying;
    delete document;
    document = nullptr;
    try {
        // The image is only read here and keeps its bytes while the parsed document is in use.
        document = new CCoreXmlDocument(reinterpret_cast<const char*>(image.data()), image.size());
    } catch (...) {
        document = nullptr;
    }
}

void CUndoXmlData::discardUndo()
{
    // Makes a second call harmless: DropStep discards first, and the destructor discards again
    // when the step is erased.
    if (!document)
        return;
    document->DetachRoot();
    delete document;
    document = nullptr;
    state = Stored;
}

CUndoStep::CUndoStep()
{
    std::memset(&owner, 0, sizeof(owner));
    std::memset(&object, 0, sizeof(object));
    std::memset(name, 0, sizeof(name));
}

// ---- history -------------------------------------------------------------------------

CUndoSystem::CUndoSystem(CCore* core) : m_core(core)
{
    std::memset(&m_event, 0, sizeof(m_event));
    // The memset and the size less one leave the last byte zero, so even a cut name is terminated.
    std::strncpy(m_event.name, "Tolmar Undo system", sizeof(m_event.name) - 1);
    m_event.code = 100;
}

CUndoSystem::~CUndoSystem() = default;

void CUndoSystem::Register()
{
    coreCreateEvent record;
    std::memset(&record, 0, sizeof(record));
    std::memcpy(record.name, m_event.name, strnlen(m_event.name, sizeof(record.name) - 1));
    m_core->CreateEvent(&record);
    // NotifyChanged is silent while this id is null, so changes before Register are not announced.
    m_eventId = record.id;
    m_event.id = m_eventId;
}

void CUndoSystem::NotifyChanged()
{
    if (m_eventId)
        m_core->EmitEvent(m_eventId, &m_event);
}

bool CUndoSystem::IsBusy() const
{
    if (m_history.empty())
        return false;
    // Only the newest step's main snapshot decides; older steps and extras are not looked at.
    const int32_t state = m_history.front()->main.state;
    return state == CUndoXmlData::Writing || state == CUndoXmlData::Replaying;
}

std::list<std::unique_ptr<CUndoStep>>::iterator CUndoSystem::find(void* handle)
{
    // The handle is compared as an address and not dereferenced, so a null or unknown one just
    // gives end().
    for (auto it = m_history.begin(); it != m_history.end(); ++it)
        if (it->get() == handle)
            return it;
    return m_history.end();
}

void CUndoSystem::CreateStep(coreCreateUndo* record, int extra)
{
    if (!record)
        return;
    guarded([&] {
        // Cleared first, so that a throw before the step is listed leaves the caller with a null
        // step.
        record->step = nullptr;
        std::unique_ptr<CUndoStep> step(new CUndoStep());
        copyName(step->name, record->name);
        step->object.handle = record->objectHandle;
        step->object.object = record->object;

        // Without a main window, or once the core has stopped, the owner stays all zero.
        if (!m_core->Stopped() && m_core->MainWindowHandle()) {
            fxwcGetOwnerForObj request;
            std::memset(&request, 0, sizeof(request));
            request.object = step->object;
            // The request lives on the stack and is read right after, so the answer must be in it
            // when SendMessage returns.
            m_core->SendMessage(m_core->MainWindowHandle(), FX_WINDOWCOMPONENT_GET_OWNER_FOR_OBJ,
                                reinterpret_cast<FX_WPARAM>(&request), 0);
            step->owner = request.owner;
        }

        step->main.startCreateUndo();
        if (extra > 0) {
            for (int i = 0; i < extra; ++i) {
                step->extras.emplace_back(new CUndoXmlData());
                step->extras.back()->startCreateUndo();
            }
            step->entries.resize(size_t(extra));
            for (int i = 0; i < extra; ++i) {
                coreUndoEntry& entry = step->entries[size_t(i)];
                std::memset(&entry, 0, sizeof(entry));
                entry.document = step->extras[size_t(i)]->document;
            }
        }
        // The move empties step, so the address is taken from the list. The step itself stays put
        // on the heap, and later insertions do not invalidate the pointers handed out.
        m_history.push_front(std::move(step));
        CUndoStep* added = m_history.front().get();
        record->document = added->main.document;
        record->step = added;
        if (extra > 0) {
            record->count = extra;
            // Lent, not given: the caller writes each extra's handle and object into this array,
            // and StoreStep reads them back. The pointer is dead after that.
            record->entries = added->entries.data();
        }
    });
}

void CUndoSystem::StoreStep(void* handle)
{
    guarded([&] {
        auto it = find(handle);
        if (it == m_history.end())
            return;
        CUndoStep& step = **it;
        step.main.storeUndo();
        size_t index = 0;
        for (auto& snapshot : step.extras) {
            // On a repeated call the entries are already empty, so the extras keep the identities
            // saved the first time.
            if (index >= step.entries.size())
                break;
            snapshot->object.handle = step.entries[index].handle;
            snapshot->object.object = step.entries[index].object;
            snapshot->storeUndo();
            ++index;
        }
        step.entries.clear();
        step.entries.shrink_to_fit();
        NotifyChanged();
    });
}

void CUndoSystem::DoUndo()
{
    if (m_history.empty())
        return;
    CUndoStep& step = *m_history.front();
    // A step still being written or already replaying is not started, so a second call during a
    // replay does nothing.
    if (step.main.state != CUndoXmlData::Stored)
        return;
    coreUndoStart start;
    std::memset(&start, 0, sizeof(start));
    start.step = &step;
    start.objectHandle = step.object.handle;
    start.object = step.object.object;
    step.main.startUndo();
    start.document = step.main.document;
    if (!step.extras.empty()) {
        // StoreStep emptied the entries, so they are rebuilt in the order of the extras. This
        // comes before data() is taken, since assign can move the storage.
        step.entries.assign(step.extras.size(), coreUndoEntry());
        for (size_t i = 0; i < step.extras.size(); ++i) {
            step.extras[i]->startUndo();
            step.entries[i].handle = step.extras[i]->object.handle;
            step.entries[i].object = step.extras[i]->object.object;
            step.entries[i].document = step.extras[i]->document;
        }
        start.count = int32_t(step.entries.size());
        start.entries = step.entries.data();
    }
    // The start record is valid only during this call, while the documents and entries belong to
    // the step. Do not touch step afterwards: the handler may have dropped it.
    if (start.objectHandle && !m_core->Stopped())
        m_core->SendMessage(start.objectHandle, CORE_UNDO_START, reinterpret_cast<FX_WPARAM>(&start), 0);
}

void CUndoSystem::DropStep(void* handle)
{
    guarded([&] {
        auto it = find(handle);
        if (it == m_history.end())
            return;
        (*it)->main.discardUndo();
        for (auto& snapshot : (*it)->extras)
            snapshot->discardUndo();
        m_history.erase(it);
        NotifyChanged();
    });
}

void CUndoSystem::Rebind(const coreUndoRebind* record)
{
    if (!record)
        return;
    for (auto& step : m_history) {
        // The main snapshot's state decides for the whole step: while it is open, the extras keep
        // their old identity too.
        if (step->main.state == CUndoXmlData::Writing || step->main.state == CUndoXmlData::Replaying)
            continue;
        if (sameIdentity(step->object, record->oldIdentity))
            step->object = record->newIdentity;
        if (sameIdentity(step->main.object, record->oldIdentity))
            step->main.object = record->newIdentity;
        for (auto& snapshot : step->extras)
            if (sameIdentity(snapshot->object, record->oldIdentity))
                snapshot->object = record->newIdentity;
    }
}

void CUndoSystem::fillStepInfo(const CUndoStep& step, coreUndoStepInfo& info)
{
    copyName(info.name, step.name);
    // The address goes out as the handle that StoreStep and DropStep take back, hence the cast.
    info.step = const_cast<CUndoStep*>(&step);
    info.objectHandle = step.object.handle;
    info.object = step.object.object;
}

void CUndoSystem::LastStep(coreUndoStepInfo* info) const
{
    if (!info || m_history.empty())
        return;
    fillStepInfo(*m_history.front(), *info);
}

void CUndoSystem::List(coreUndoStepList* list) const
{
    if (!list || list->count <= 0 || !list->steps)
        return;
    // The count comes in as room and goes out as steps filled: room for 10 gives 3 with 3 steps,
    // and the newest 10 with 12.
    const int32_t capacity = list->count;
    int32_t filled = 0;
    for (const auto& step : m_history) {
        if (filled >= capacity)
            break;
        fillStepInfo(*step, list->steps[filled++]);
    }
    list->count = filled;
}

void CUndoSystem::Clear()
{
    m_history.clear();
    NotifyChanged();
}

void CUndoSystem::DropOwner(const CORE_OBJECT_SYSTEM* owner)
{
    if (!owner)
        return;
    for (auto it = m_history.begin(); it != m_history.end();) {
        // Both handle and object must match. erase returns the next position, so only the other
        // branch advances.
        if (sameIdentity((*it)->owner, *owner))
            it = m_history.erase(it);
        else
            ++it;
    }
    // Sent once after the loop, even if no step matched.
    NotifyChanged();
}
