/*
 * Keeps the registry of calculated data arrays and the dependency graph between them, and answers
 * the core messages that create, recalculate, rename, watch and delete them. An array's owner is
 * the provider object that calculates it; inputs name the arrays it reads, dependants are the
 * reverse edges, and subscribers hear of updates. HandleMessage looks a handle up in the member
 * set before it uses it as an array, then calls the array or the list. Callbacks may change the
 * graph at any moment, so the recalculation and update walks go over a copied list of dependants,
 * and a WalkGuard puts off the freeing of unused arrays until the outermost walk has ended.
 */
#include "core/dpa/dparegistry.h"

#include "core/app/core.h"
#include "core/app/corecontext.h"
#include "modkit/records/coremessages.h"
#include "core/dpa/instrumentcompare.h"
#include "core/dpa/linestudies.h"
#include "core/undo/undosystem.h"

#include <QString>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <stdexcept>

namespace {
// Calculates nothing: MakeArray passes its address to the provider in the record's core field, and
// a call returns 0.
int coreCalcCallback()
{
    return 0;
}

// One shared empty settings node for Rename, which has no node of its own to hand to MakeArray.
const coreDpaSettingsNode& noNode()
{
    static const coreDpaSettingsNode node = {nullptr, nullptr, 0};
    return node;
}

// Compares at most 255 characters: "eurusd" equals "EURUSD", while "EUR" and "EURUSD" differ at
// the closing zero of the shorter one. The casts to unsigned char are needed because toupper is
// undefined for negative char values.
bool sameSymbolIgnoringCase(const char* a, const char* b)
{
    for (size_t i = 0; i < 255; ++i) {
        const int ca = std::toupper(static_cast<unsigned char>(a[i]));
        const int cb = std::toupper(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return false;
        if (ca == 0)
            return true;
    }
    return true;
}

// Folds the answer a into m. Where both hold a span, the smaller first and the larger second win:
// 100 to 200 merged with 50 to 150 gives 50 to 200. An answer of kind 3 or of an unlisted kind can
// change only the flag.
void mergeLimits(coreLimitTimeForData& m, const coreLimitTimeForData& a)
{
    const bool spanKind = m.kind == 0 || m.kind == 1 || m.kind == 2 || m.kind == 4;
    switch (a.kind) {
    case 0:
        if (m.kind == 3) {
            m.kind = 0;
        } else if (spanKind) {
            m.second = std::max(m.second, a.second);
            m.first = std::min(m.first, a.first);
        }
        break;
    case 1:
        // Kind 1 moves only the lower end. It replaces kinds 0 and 3 in m, while a kind 2 or 4
        // already there stays as it is.
        if (m.kind == 1) {
            m.first = std::min(m.first, a.first);
        } else if (m.kind == 0) {
            m.kind = 1;
            m.first = std::min(m.first, a.first);
        } else if (m.kind == 3) {
            // The assignment below overwrites the flag together with the rest, so a flag that was
            // already set is saved and put back.
            const bool flagged = m.flag == 1;
            m = a;
            if (flagged)
                m.flag = 1;
        }
        break;
    case 2:
        // Kind 2 wins over whatever m held, and it sticks: no later answer changes the kind again,
        // though kinds 0 and 4 may still widen the span.
        m.kind = 2;
        break;
    case 4:
        if (m.kind == 3) {
            m.kind = 4;
            m.flag = 1;
            m.second = std::max(m.second, a.second);
            // A first of 0 counts as not set. With m.first 0 and a.first 500 the result is 500,
            // where a plain minimum would keep 0.
            if (a.first < m.first || m.first == 0)
                m.first = a.first;
        } else if (spanKind) {
            m.second = std::max(m.second, a.second);
            m.first = std::min(m.first, a.first);
        }
        break;
    default:
        break;
    }
    // The flag only ever goes on: one answer with flag 1 is enough, whatever its kind.
    if (a.flag == 1)
        m.flag = 1;
}
} // namespace

// ---- records ------------------------------------------------------------------

CSubscribeData::CSubscribeData(void* handle, void* object, FX_DPA_CALC_FUNCTION callback_)
    : identity(new CORE_OBJECT_SYSTEM()), callback(callback_)
{
    // The identity belongs to this object and is freed in the destructor. Update and NotifyState
    // pass over a subscriber whose handle is null.
    identity->handle = handle;
    identity->object = object;
    std::memset(&record, 0, sizeof(record));
}

CSubscribeData::~CSubscribeData()
{
    delete identity;
}

CFxInData::CFxInData(CFxCoreDataItem* dpa_, fxDataPointArray* line_) : dpa(dpa_), line(line_)
{
    // Re-points only a line that already names an array. A line with a null dpa keeps it, and
    // AddSources passes over such lines.
    if (line && line->dpa)
        line->dpa = dpa;
}

// ---- one array ----------------------------------------------------------------

CFxCoreDataItem::CFxCoreDataItem(CFxCoreDataList* list_, int32_t systemNumber_)
    : list(list_), systemNumber(systemNumber_)
{
    std::memset(&instrument, 0, sizeof(instrument));
}

CFxCoreDataItem::~CFxCoreDataItem() = default;

int CFxCoreDataItem::SendToOwner(int message, FX_LPARAM lparam)
{
    // With no owner, or once the core has stopped, nothing is sent and 0 comes back. Callers
    // therefore preset the records they pass: Setup's count stays 0 and the limits stay zeroed.
    if (!owner || list->Stopped())
        return 0;
    return list->Send(owner->identity->handle, message, reinterpret_cast<FX_WPARAM>(owner->identity->object), lparam);
}

// Asks the provider for the number of output lines, then for the lines, then for the number of
// sources. Outputs are appended, not replaced, so Rebuild clears them before it calls this.
void CFxCoreDataItem::Setup(const coreNameInstrument& name, int32_t kind_)
{
    SetInstrument(name);
    kind = kind_;
    if (owner && owner->identity->handle) {
        int32_t count = 0;
        SendToOwner(CORE_GET_COUNT_OUT_DPA, reinterpret_cast<FX_LPARAM>(&count));
        if (count > 0) {
            std::vector<fxDataPointArray*> lines;
            try {
                lines.assign(size_t(count), nullptr);
            } catch (const std::bad_alloc&) {
                // Thrown on with a text, which the std::exception handlers in MakeArray,
                // DirectRegistration and Rebuild write to the log.
                throw std::runtime_error("Error memo int CFxCoreDataItem");
            }
            coreListCreateData request;
            request.count = count;
            request.lines = lines.data();
            SendToOwner(CORE_GET_OUT_DPA_DATA, reinterpret_cast<FX_LPARAM>(&request));
            // The provider may rewrite the count; never read past the array
            // handed to it.
            const int32_t filled = std::min(request.count, count);
            // A slot the provider left null still becomes an output, so that output i matches slot
            // i. That is why the loops over outputs test the line before they use it.
            for (int32_t i = 0; i < filled; ++i)
                outputs.emplace_back(new CFxInData(this, lines[size_t(i)]));
        }
        SendToOwner(CORE_GET_COUNT_SOURCE_DPA, reinterpret_cast<FX_LPARAM>(&sourcesNeeded));
    }
    // Comes last, because it writes the period, anchor and chain into the output lines collected
    // just above.
    ApplyRules();
}

// Adds only the edge from this array to its source. The caller must enter this array in the
// source's dependants itself, as CreateArray, Rename and AddSources do; otherwise the source's
// walks would not reach it.
void CFxCoreDataItem::AddInput(CFxCoreDataItem* source, fxDataPointArray* line)
{
    inputs.emplace_back(new CFxInData(source, line));
    ApplyRules();
}

// The smallest period among the input lines, not counting inputs that are Source arrays or have no
// line. The array's own period serves only when no input qualifies: the first candidate replaces
// it even if it is larger, and later ones only if they are smaller.
namePeriod CFxCoreDataItem::ComputedPeriod() const
{
    namePeriod period = instrument.period;
    bool first = true;
    for (const auto& in : inputs) {
        if (!in->dpa || in->dpa->kind == Source || !in->line)
            continue;
        const namePeriod& candidate = in->line->instrument.period;
        if (first || IsPeriodLess(candidate, period))
            period = candidate;
        first = false;
    }
    return period;
}

// Writes into each output line how far the array is from its base along the first inputs. If A
// reads the view V and V reads the source S, then A's lines get depth 2 and root V. An array
// without inputs is its own root at depth 0.
void CFxCoreDataItem::WriteChain()
{
    CFxCoreDataItem* root = this;
    int32_t depth = 0;
    const CFxCoreDataItem* current = this;
    // The registry refuses cycles; the bound only guards against a broken one.
    for (int steps = 0; steps <= list->Count(); ++steps) {
        if (current->inputs.empty() || !current->inputs.front()->dpa)
            break;
        CFxCoreDataItem* next = current->inputs.front()->dpa;
        // An array without inputs ends the path and is not taken as root, so the root is the last
        // array on the path that still reads another.
        if (!next->inputs.empty())
            root = next;
        ++depth;
        current = next;
    }
    for (const auto& out : outputs) {
        if (!out->line)
            continue;
        out->line->coord.root = root;
        out->line->coord.depth = depth;
    }
}

void CFxCoreDataItem::ApplyRules()
{
    WriteChain();
    const namePeriod period = ComputedPeriod();
    // Mark -1 makes the array its own anchor, by its address. Mark 0 takes over the anchor the
    // first input has at this moment; a later change there arrives only when the rules are applied
    // again. With other marks the anchor set at creation stays.
    if (providerMark == -1)
        anchor = reinterpret_cast<intptr_t>(this);
    else if (providerMark == 0 && !inputs.empty() && inputs.front()->dpa)
        anchor = inputs.front()->dpa->anchor;
    for (const auto& out : outputs) {
        if (!out->line)
            continue;
        out->line->instrument.period = period;
        out->line->coord.anchor = anchor;
    }
}

// Follows the same path as WriteChain. A view that reads a source directly is its own root, as the
// source has no inputs. The const_cast is there because the result may be this array, and callers
// send messages through it.
CFxCoreDataItem* CFxCoreDataItem::GetRoot() const
{
    CFxCoreDataItem* root = const_cast<CFxCoreDataItem*>(this);
    const CFxCoreDataItem* current = this;
    for (int steps = 0; steps <= list->Count(); ++steps) {
        if (current->inputs.empty() || !current->inputs.front()->dpa)
            break;
        CFxCoreDataItem* next = current->inputs.front()->dpa;
        if (!next->inputs.empty())
            root = next;
        current = next;
    }
    return root;
}

// Goes one step further than GetRoot, to the array where the first inputs end: for A reading V
// reading S it returns S, while GetRoot returns V. An array without inputs returns itself.
CFxCoreDataItem* CFxCoreDataItem::FirstInputBase()
{
    CFxCoreDataItem* current = this;
    for (int steps = 0; steps <= list->Count(); ++steps) {
        if (current->inputs.empty() || !current->inputs.front()->dpa)
            break;
        current = current->inputs.front()->dpa;
    }
    return current;
}

int CFxCoreDataItem::ApplyPeriod(const namePeriod* period)
{
    if (!period)
        return 1;
    // A view takes the given period as it is, a standalone array works its own out from its
    // inputs, and a source keeps its lines unchanged. The dependants get the same period argument
    // in every case.
    if (kind == View) {
        for (const auto& out : outputs)
            if (out->line)
                out->line->instrument.period = *period;
    } else if (kind == Standalone) {
        const namePeriod computed = ComputedPeriod();
        for (const auto& out : outputs)
            if (out->line)
                out->line->instrument.period = computed;
    }
    CFxCoreDataList::WalkGuard guard(list);
    const size_t base = list->PushDependants(this);
    // The end is fixed before any callback runs. The loop uses indexes, since nested walks push
    // onto the same stack and may move its storage.
    const size_t end = base + dependants.size();
    for (size_t i = base; i < end; ++i) {
        CFxCoreDataItem* dependant = list->Stacked(i);
        // An earlier step may have cut this edge since the copy was made, so it is checked again
        // before the call.
        if (HasDependant(dependant))
            dependant->ApplyPeriod(period);
    }
    list->PopTo(base);
    return 0;
}

void CFxCoreDataItem::NotifyLineStudies(int32_t updateKind)
{
    if (lineStudies.empty())
        return;
    // A tool may unbind itself or another tool (CORE_DEL_LS, CORE_DEL_SAFE_LS) or
    // bind one (CORE_ADD_LS) from its callback. Removals meanwhile only mark the binding and
    // the outermost walk purges the marked ones, so the walk never follows a
    // freed binding nor skips one that is still bound; tools bound during
    // the walk are called from the next notification on.
    CFxCoreDataList::WalkGuard guard(list);
    ++lineStudyBusy;
    const size_t count = lineStudies.size();
    for (size_t i = 0; i < count; ++i) {
        // The plain pointer stays valid even if a callback binds another tool and the vector
        // moves: the binding itself lives on the heap, and removals wait until the walk ends.
        CFxCoreSahpeItem* study = lineStudies[i].get();
        if (study->removed || !study->callback)
            continue;
        // An exception must not leave the loop: EndLineStudyWalk would be skipped, the busy
        // counter would stay raised, and marked bindings would no longer be purged.
        try {
            study->callback(study->tool.object, updateKind);
        } catch (...) {
            CoreTextLog().addMessage("Unknown throw in <CFxCoreDataItem::NotifyLineStudies>", 0);
        }
    }
    EndLineStudyWalk();
}

void CFxCoreDataItem::EndLineStudyWalk()
{
    if (--lineStudyBusy > 0)
        return;
    std::vector<std::unique_ptr<CFxCoreSahpeItem>> gone;
    for (auto it = lineStudies.begin(); it != lineStudies.end();) {
        if ((*it)->removed) {
            gone.push_back(std::move(*it));
            it = lineStudies.erase(it);
        } else {
            ++it;
        }
    }
    // Destroyed once the list is whole again: their LS_DELETE_OBJECT may come back here.
    gone.clear();
}

// Positions count from 1, so the third output gives 3; -1 means that the line is null or belongs
// to another array.
int32_t CFxCoreDataItem::OutputPosition(const fxDataPointArray* line) const
{
    if (!line)
        return -1;
    for (size_t i = 0; i < outputs.size(); ++i)
        if (outputs[i]->line == line)
            return int32_t(i + 1);
    return -1;
}

void CFxCoreDataItem::AddLineStudy(fxDataPointArray* line, const CORE_OBJECT_SYSTEM& tool)
{
    if (OutputPosition(line) < 1)
        return;
    // A tool is bound at most once per array, whichever line it names. A binding already marked as
    // removed does not count, so a tool can unbind and bind itself again within one walk.
    for (const auto& study : lineStudies)
        if (!study->removed && study->tool.object == tool.object)
            return;
    try {
        lineStudies.emplace_back(new CFxCoreSahpeItem(list, line, tool));
    } catch (const std::bad_alloc&) {
        CoreTextLog().addMessage("Error in <CFxCoreDataItem::AddLineStudy> out of memory", 0);
    }
}

void CFxCoreDataItem::RemoveLineStudy(const void* tool, bool deleteTool)
{
    for (auto it = lineStudies.begin(); it != lineStudies.end(); ++it) {
        CFxCoreSahpeItem* study = it->get();
        if (study->removed || study->tool.object != tool)
            continue;
        // Has to be cleared before the binding is marked or taken out, because the binding may be
        // destroyed much later, in EndLineStudyWalk.
        if (!deleteTool)
            study->notify = false;
        // While the bindings are walked, the removal waits for the walk's end
        // (a safe removal as well: it keeps the walk valid).
        if (lineStudyBusy > 0) {
            study->removed = true;
            return;
        }
        // Taken out of the list first and destroyed on return, so that a call coming back from the
        // destruction finds a whole list without this binding.
        std::unique_ptr<CFxCoreSahpeItem> taken = std::move(*it);
        lineStudies.erase(it);
        return;
    }
}

// Compares addresses only and never reads through item, so it can be asked about an entry of an
// older stack copy.
bool CFxCoreDataItem::HasDependant(const CFxCoreDataItem* item) const
{
    return std::find(dependants.begin(), dependants.end(), item) != dependants.end();
}

// An array counts as depending on itself, which lets AddSources refuse a self-reference as well.
// If B reads A, then offering B as a source to A makes B->DependsOn(A) true, and the line is
// refused. The recursion ends only because the graph has no cycles, which that refusal preserves.
bool CFxCoreDataItem::DependsOn(const CFxCoreDataItem* item) const
{
    if (this == item)
        return true;
    for (const auto& in : inputs)
        if (in->dpa && in->dpa->DependsOn(item))
            return true;
    return false;
}

// Calculates this array first, then calls its tools, then goes down, so that each level reads
// finished values. If D reads B and C, and both read A, one call on A calculates D twice, the
// second time after C is up to date.
void CFxCoreDataItem::Recalculate(int32_t updateKind, bool notify)
{
    if (owner && owner->callback)
        owner->callback(owner->identity->object, updateKind);
    // The tools are left out while the workspace loads, but the calculation still goes on down the
    // graph.
    if (notify && !list->CoreLoading())
        NotifyLineStudies(updateKind);
    // The core runs its parallel loops on one thread, so the dependants are
    // recalculated in list order on the calling thread whatever the kind.
    CFxCoreDataList::WalkGuard guard(list);
    const size_t base = list->PushDependants(this);
    const size_t end = base + dependants.size();
    for (size_t i = base; i < end; ++i) {
        CFxCoreDataItem* dependant = list->Stacked(i);
        if (HasDependant(dependant))
            dependant->Recalculate(updateKind, notify);
    }
    list->PopTo(base);
}

// Tells this array's subscribers first, then recalculates and updates each dependant. The array's
// own calculation function is not called here, so the caller must have brought its values up to
// date before.
void CFxCoreDataItem::Update(const coreUpdateDpa* payload)
{
    if (!payload)
        return;
    CFxCoreDataList::WalkGuard guard(list);
    // A subscriber may unsubscribe (itself or another) or subscribe while it
    // handles the update: removals are deferred until the walk ends, and
    // subscribers added meanwhile hear from the next update on.
    ++subscriberBusy;
    const size_t count = subscribers.size();
    for (size_t i = 0; i < count; ++i) {
        CSubscribeData* subscriber = subscribers[i].get();
        if (subscriber->removed || !subscriber->identity->handle)
            continue;
        coreCoreUpdateDpaData& record = subscriber->record;
        // The record is kept between updates, and the instrument is copied again only when the
        // stamps differ. A change of the instrument must therefore come with a new stamp, or
        // subscribers would go on receiving the old name.
        if (subscriber->instrumentStamp != instrumentStamp) {
            record.instrument = instrument;
            subscriber->instrumentStamp = instrumentStamp;
        }
        record.dpa = this;
        record.subscriber = *subscriber->identity;
        record.kind = payload->kind;
        record.data = payload->data;
        list->Send(subscriber->identity->handle, CORE_UPDATE_DPA, reinterpret_cast<FX_WPARAM>(&record), 0);
    }
    EndSubscriberWalk();

    const size_t base = list->PushDependants(this);
    const size_t end = base + dependants.size();
    for (size_t i = base; i < end; ++i) {
        CFxCoreDataItem* dependant = list->Stacked(i);
        if (!HasDependant(dependant))
            continue;
        // Recalculated before its own Update, so that its subscribers find new values when they
        // are told.
        dependant->Recalculate(payload->kind, true);
        dependant->Update(payload);
    }
    list->PopTo(base);
}

// Passes a start or stop message down the graph. Unlike Update it calculates nothing, and it names
// the array by its handle in lparam.
void CFxCoreDataItem::NotifyState(int message)
{
    CFxCoreDataList::WalkGuard guard(list);
    ++subscriberBusy;
    const size_t count = subscribers.size();
    for (size_t i = 0; i < count; ++i) {
        CSubscribeData* subscriber = subscribers[i].get();
        if (subscriber->removed || !subscriber->identity->handle)
            continue;
        list->Send(subscriber->identity->handle, message, reinterpret_cast<FX_WPARAM>(subscriber->identity->object),
                   reinterpret_cast<FX_LPARAM>(this));
    }
    EndSubscriberWalk();

    const size_t base = list->PushDependants(this);
    const size_t end = base + dependants.size();
    for (size_t i = base; i < end; ++i) {
        CFxCoreDataItem* dependant = list->Stacked(i);
        if (HasDependant(dependant))
            dependant->NotifyState(message);
    }
    list->PopTo(base);
}

void CFxCoreDataItem::EndSubscriberWalk()
{
    // Walks can nest, for a subscriber may trigger another update from its handler. Only the
    // outermost one purges, since the outer loops still use their indexes.
    if (--subscriberBusy > 0)
        return;
    const auto removed = std::remove_if(subscribers.begin(), subscribers.end(),
                                        [](const std::unique_ptr<CSubscribeData>& s) { return s->removed; });
    if (removed == subscribers.end())
        return;
    subscribers.erase(removed, subscribers.end());
}

void CFxCoreDataItem::RemoveSubscriber(const CORE_OBJECT_SYSTEM& who)
{
    // During a walk the subscriber is only marked, as erasing it would shift the entries under the
    // running index. A new CORE_SUBSCRIBE_DPA within the same walk takes the mark back.
    if (subscriberBusy > 0) {
        for (const auto& subscriber : subscribers)
            if (subscriber->Is(who))
                subscriber->removed = true;
        return;
    }
    subscribers.erase(std::remove_if(subscribers.begin(), subscribers.end(),
                                     [&who](const std::unique_ptr<CSubscribeData>& s) { return s->Is(who); }),
                      subscribers.end());
}

// Collects the limits the direct dependants need and sends the merged result to this array's
// provider under the given message. Without dependants the provider gets a zeroed record.
void CFxCoreDataItem::RequestLimits(int message)
{
    coreLimitTimeForData merged;
    std::memset(&merged, 0, sizeof(merged));
    CFxCoreDataList::WalkGuard guard(list);
    const size_t base = list->PushDependants(this);
    const size_t end = base + dependants.size();
    bool first = true;
    for (size_t i = base; i < end; ++i) {
        CFxCoreDataItem* dependant = list->Stacked(i);
        coreLimitTimeForData answer;
        std::memset(&answer, 0, sizeof(answer));
        dependant->SendToOwner(CORE_GET_LIMIT_DATE, reinterpret_cast<FX_LPARAM>(&answer));
        // The first answer is taken whole. Merged into the zeroed record instead, a first of 100
        // would lose to the 0 and the result would start at 0.
        if (first)
            merged = answer;
        else
            mergeLimits(merged, answer);
        first = false;
    }
    list->PopTo(base);
    SendToOwner(message, reinterpret_cast<FX_LPARAM>(&merged));
}

// Removes the edge to a leaving dependant, then lets go of the array's own sources if nobody uses
// it any more, and so on up the graph. With null only the second part runs. Nothing is freed here;
// that is left to ReleaseUnused.
void CFxCoreDataItem::Detach(CFxCoreDataItem* leaving)
{
    if (leaving)
        dependants.erase(std::remove(dependants.begin(), dependants.end(), leaving), dependants.end());
    // A subscriber that is only marked as removed still counts, so during a walk the array keeps
    // its sources. ReleaseUnused calls Detach again later.
    if (!dependants.empty() || !subscribers.empty())
        return;
    // Take the inputs first: a source detaching in turn must not reach back
    // into a list that is being cleared.
    std::vector<std::unique_ptr<CFxInData>> old;
    old.swap(inputs);
    for (const auto& in : old)
        if (in->dpa)
            in->dpa->Detach(this);
}

// ---- the registry -------------------------------------------------------------

CFxCoreDataList::WalkGuard::WalkGuard(CFxCoreDataList* list, bool releaseAfter)
    : m_list(list), m_releaseAfter(releaseAfter)
{
    // Guards nest through a counter: while it is above 0, ReleaseUnused only notes the request.
    ++m_list->m_walkDepth;
}

CFxCoreDataList::WalkGuard::~WalkGuard()
{
    // The counter must drop before ReleaseUnused is called, or that call would put itself off
    // again. A guard made with releaseAfter false leaves the noted request for a later guard or
    // release.
    if (--m_list->m_walkDepth == 0 && m_releaseAfter && m_list->m_releasePending) {
        m_list->m_releasePending = false;
        m_list->ReleaseUnused();
    }
}

CFxCoreDataList::CFxCoreDataList(CCore* core) : m_core(core)
{
}

CFxCoreDataList::~CFxCoreDataList()
{
    // Still talks to the core, for the stopped flag and to the providers, so the core must outlive
    // this list.
    FreeAll();
}

// Copies the dependants onto the one stack all walks share and returns where the copy starts. The
// caller reads from there by index and calls PopTo with the same value, so nested walks stack up
// and come down in order.
size_t CFxCoreDataList::PushDependants(const CFxCoreDataItem* item)
{
    const size_t base = m_stack.size();
    m_stack.insert(m_stack.end(), item->dependants.begin(), item->dependants.end());
    return base;
}

int CFxCoreDataList::Send(void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    // After the stop no message leaves the registry, so shutting down does not call into providers
    // or subscribers.
    if (Stopped())
        return 0;
    return m_core->SendMessage(target, message, wparam, lparam);
}

bool CFxCoreDataList::Stopped() const
{
    return m_core->Stopped();
}

bool CFxCoreDataList::CoreLoading() const
{
    return m_core->WorkspaceLoading();
}

bool CFxCoreDataList::UndoBusy() const
{
    const CUndoSystem* undo = m_core->UndoSystem();
    return undo && undo->IsBusy();
}

int CFxCoreDataList::SendToCore(void* core, int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    CCore* self = static_cast<CCore*>(core);
    return self ? self->SendMessage(self, message, wparam, lparam) : -1;
}

// Looks the address up without reading through it, so a handle whose array has been deleted can be
// tested too. The cast back is valid because only CFxCoreDataItem pointers enter the set.
CFxCoreDataItem* CFxCoreDataList::IsMember(const void* handle) const
{
    if (!handle || m_members.find(handle) == m_members.end())
        return nullptr;
    return static_cast<CFxCoreDataItem*>(const_cast<void*>(handle));
}

// Returns the first match in list order. Sources carry number 0 and directly registered arrays -1,
// so these two values do not single out one array.
CFxCoreDataItem* CFxCoreDataList::FindBySystemNumber(int32_t number) const
{
    for (const auto& item : m_items)
        if (item->systemNumber == number)
            return item.get();
    return nullptr;
}

// One source serves all views of the same provider and instrument, which is why CreateArray and
// Rename look here before they make a new one.
CFxCoreDataItem* CFxCoreDataList::FindSource(void* provider, const coreNameInstrument& instrument) const
{
    for (const auto& item : m_items)
        if (item->kind == CFxCoreDataItem::Source && item->owner && item->owner->identity->handle == provider &&
            IsSameInstrument(&item->instrument, &instrument))
            return item.get();
    return nullptr;
}

// Takes ownership of the item. The set and the list must name the same arrays, so a failed append
// takes the handle out of the set again.
void CFxCoreDataList::Append(CFxCoreDataItem* item)
{
    m_members.insert(item);
    try {
        m_items.emplace_back(item);
    } catch (...) {
        m_members.erase(item);
        throw;
    }
}

// Has the provider create its object and builds an array around it, or returns null if the
// provider gave no object. The caller takes ownership, appends the result to the registry and
// enters the reverse edge in the source.
CFxCoreDataItem* CFxCoreDataList::MakeArray(void* provider, const coreNameInstrument& instrument,
                                            CFxCoreDataItem* source, coreListCreateData* sourceLines, int32_t argument1,
                                            int32_t kind, int32_t argument2, int32_t systemNumber,
                                            const coreDpaSettingsNode& node)
{
    coreCreateIndicator record;
    std::memset(&record, 0, sizeof(record));
    record.instrument = instrument;
    record.kind = kind;
    record.sources = sourceLines;
    record.core = &coreCalcCallback;
    record.argument2 = argument2;
    record.argument1 = argument1;
    record.node = node;

    std::unique_ptr<CFxCoreDataItem> item;
    std::unique_ptr<CORE_OBJECT_SYSTEM> identity;
    try {
        item.reset(new CFxCoreDataItem(this, systemNumber));
        identity.reset(new CORE_OBJECT_SYSTEM());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // The provider learns the handle here, but IsMember accepts it only after Append.
    // CORE_DPA_CREATED is therefore sent after that, once messages about the array can be
    // answered.
    record.dpa = item.get();
    Send(provider, CORE_CREATE_INDICATOR, reinterpret_cast<FX_WPARAM>(&record), 0);
    if (!record.object)
        return nullptr;

    // Set before the inputs and outputs are added, because each AddInput and the Setup below run
    // ApplyRules, which reads the mark.
    item->providerMark = record.mark;
    item->anchor = record.mark;
    // Sources have number 0 and keep mark 1. Other arrays have it turned into -1, and ApplyRules
    // then makes them their own anchor.
    if (systemNumber != 0 && record.mark == 1) {
        item->providerMark = -1;
        item->anchor = -1;
    }
    try {
        item->owner.reset(new CSubscribeData(provider, record.object, record.calc));
    } catch (const std::bad_alloc&) {
        // The provider made its object already: let it go again.
        Send(provider, CORE_DELETE_INDICATOR, reinterpret_cast<FX_WPARAM>(record.object), 0);
        return nullptr;
    }
    try {
        // The inputs go in before Setup, so that the chain, anchor and period written to the new
        // output lines already take the source into account.
        if (source && sourceLines) {
            for (int32_t i = 0; i < sourceLines->count; ++i)
                item->AddInput(source, sourceLines->lines[i]);
        }
        item->Setup(instrument, kind);
        // Uses the period from the record, which the provider may have changed while it answered,
        // and not the one asked for.
        item->ApplyPeriod(&record.instrument.period);
    } catch (const std::exception& e) {
        CoreTextLog().addMessage(QString("Error in <CFxCoreDataList::MakeArray> %1").arg(e.what()), 0);
    } catch (...) {
        CoreTextLog().addMessage("Error in <CFxCoreDataList::MakeArray>", 0);
    }
    return item.release();
}

// Creates an array for one instrument, either standalone or as a view on a shared source,
// depending on the mode the provider reports. During loading it returns the array already made for
// the same saved number.
CFxCoreDataItem* CFxCoreDataList::CreateArray(void* provider, const coreNameInstrument& instrument, int32_t argument1,
                                              int32_t argument2, int32_t uniqueNumber, const coreDpaSettingsNode& node)
{
    if (!provider)
        return nullptr;
    const bool loading = m_loadingState == 1;
    int32_t number;
    if ((loading || UndoBusy()) && uniqueNumber > 0) {
        if (loading) {
            // Several places of a saved workspace can name the same array by its number. The first
            // request creates it, and later ones get the same array back.
            for (const auto& item : m_items)
                if (item->loadingKey == 1 && item->savedNumber == uniqueNumber)
                    return item.get();
        }
        // Lifts the counter past the saved number, so that numbers given out later cannot meet it:
        // counter 5 and saved number 9 give 10, counter 12 and saved number 9 give 13.
        if (m_counter < uniqueNumber)
            m_counter = uniqueNumber;
        number = ++m_counter;
    } else {
        // An array without a saved number stays unnumbered while loading goes on, since the
        // highest saved number is not known yet. SystemIsLoading numbers it later.
        number = loading ? int32_t(CFxCoreDataItem::Unnumbered) : ++m_counter;
    }

    // A release asked for while the provider answers waits for the next pass:
    // the array made here has no subscriber yet.
    WalkGuard guard(this, false);
    // Stays 0 if the provider does not answer, which leads to a standalone array.
    int32_t mode = 0;
    Send(provider, CORE_GET_DPA_MODE, reinterpret_cast<FX_WPARAM>(&mode), 0);

    CFxCoreDataItem* made = nullptr;
    if (mode == 1 || mode == 2) {
        CFxCoreDataItem* source = FindSource(provider, instrument);
        if (!source) {
            source = MakeArray(provider, instrument, nullptr, nullptr, 0, CFxCoreDataItem::Source, 0, 0, node);
            if (!source)
                return nullptr;
            Append(source);
            source->SendToOwner(CORE_DPA_CREATED, 0);
        }
        std::vector<fxDataPointArray*> lines;
        try {
            lines.reserve(source->outputs.size());
            for (const auto& out : source->outputs)
                lines.push_back(out->line);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        coreListCreateData sourceLines;
        sourceLines.count = int32_t(lines.size());
        sourceLines.lines = lines.data();
        made = MakeArray(provider, instrument, source, &sourceLines, argument1, CFxCoreDataItem::View, argument2,
                         number, node);
        if (!made)
            return nullptr;
        // The edge must exist before RequestLimits, which asks only the dependants: without it the
        // new view's needs would be missing from the merged limits.
        source->dependants.push_back(made);
        // During loading the request is left out for each view; SystemIsLoading makes it for the
        // arrays without inputs at the end.
        if (!loading)
            source->RequestLimits(CORE_CHANGE_LIMIT_DATE);
    } else {
        made = MakeArray(provider, instrument, nullptr, nullptr, 0, CFxCoreDataItem::Standalone, 0, number, node);
        if (!made)
            return nullptr;
    }
    Append(made);
    // Marks the array for the lookup at the top of this method. Both values are reset when loading
    // ends, so saved numbers of a later load cannot match old arrays.
    made->loadingKey = loading ? 1 : 0;
    made->savedNumber = loading ? uniqueNumber : 0;
    made->SendToOwner(CORE_DPA_CREATED, 0);
    return made;
}

// Tells the provider to delete its object, then frees the array. Callers must have taken the array
// out of the list and the member set before, so that a message the provider sends meanwhile no
// longer finds it.
void CFxCoreDataList::DeleteItem(CFxCoreDataItem* item)
{
    if (item->owner && item->owner->identity->handle && !Stopped())
        Send(item->owner->identity->handle, CORE_DELETE_INDICATOR,
             reinterpret_cast<FX_WPARAM>(item->owner->identity->object), 0);
    delete item;
}

void CFxCoreDataList::ReleaseUnused()
{
    // Arrays stay alive while a walk may still reach them, and a provider
    // that releases from inside its CORE_DELETE_INDICATOR handling must not restart this pass.
    if (m_walkDepth > 0 || m_releasing) {
        m_releasePending = true;
        return;
    }
    m_releasing = true;
    // After an erase the next array moves into position i, so i advances only when an array is
    // kept.
    for (size_t i = 0; i < m_items.size();) {
        CFxCoreDataItem* item = m_items[i].get();
        if (!item->dependants.empty() || !item->subscribers.empty()) {
            ++i;
            continue;
        }
        // Takes the array out of its sources' dependants, which would otherwise keep a pointer to
        // freed memory.
        item->Detach(nullptr);
        // The list gives up ownership and the set forgets the handle before the provider hears of
        // the deletion.
        m_items[i].release();
        m_items.erase(m_items.begin() + std::ptrdiff_t(i));
        m_members.erase(item);
        DeleteItem(item);
    }
    m_releasing = false;
    // Requests that came in while the providers were answering start one more pass, until none is
    // left.
    if (m_releasePending) {
        m_releasePending = false;
        ReleaseUnused();
    }
}

void CFxCoreDataList::FreeAll()
{
    std::vector<std::unique_ptr<CFxCoreDataItem>> items;
    // The list is emptied before the first provider is called, so calls coming back find no
    // arrays. The edges are not taken apart, as all arrays go together.
    items.swap(m_items);
    m_members.clear();
    for (auto& item : items)
        DeleteItem(item.release());
    m_stack.clear();
}

void CFxCoreDataList::SystemIsLoading(const coreStateLoading* state)
{
    if (!state)
        return;
    WalkGuard guard(this);
    // Only the change from 1 to 0 ends a load. Other calls just store the new state.
    if (m_loadingState == 1 && state->state == 0) {
        for (const auto& item : m_items)
            if (item->loadingKey == 1) {
                item->loadingKey = 0;
                item->savedNumber = 0;
            }
        m_loadingState = 0;
        if (state->skip == 0) {
            // Makes up for the limit requests CreateArray left out. It goes by index, because a
            // provider may have arrays added while it answers.
            for (size_t i = 0; i < m_items.size(); ++i)
                if (m_items[i]->inputs.empty())
                    m_items[i]->RequestLimits(CORE_CHANGE_LIMIT_DATE);
        }
    } else {
        m_loadingState = state->state;
    }
    // Runs on each call. At the end of a load the counter already lies above the saved numbers it
    // met: after a counter of 10 the first unnumbered array gets 11.
    for (const auto& item : m_items)
        if (item->systemNumber == CFxCoreDataItem::Unnumbered)
            item->systemNumber = ++m_counter;
}

// ---- walks of the messages ------------------------------------------------------

void CFxCoreDataList::RefreshLimitsDown(CFxCoreDataItem* item, int depth)
{
    // A path without repeats cannot be longer than the number of arrays, so this limit does not
    // cut a graph without cycles.
    if (depth > Count())
        return;
    // Only arrays at the end of the input paths ask for limits; the others pass the request on to
    // each of their sources.
    if (item->inputs.empty()) {
        item->RequestLimits(CORE_CHANGE_LIMIT_DATE);
        return;
    }
    for (size_t i = 0; i < item->inputs.size(); ++i)
        if (CFxCoreDataItem* source = item->inputs[i]->dpa)
            RefreshLimitsDown(source, depth + 1);
}

void CFxCoreDataList::ConnectWalk(CFxCoreDataItem* item, coreStateConnect* record, int depth)
{
    if (depth > Count())
        return;
    // One record serves the whole walk, so the array is entered anew at each level before its
    // subscribers see it.
    record->dpa = item;
    ++item->subscriberBusy;
    const size_t count = item->subscribers.size();
    for (size_t i = 0; i < count; ++i) {
        CSubscribeData* subscriber = item->subscribers[i].get();
        if (subscriber->removed || !subscriber->identity->handle)
            continue;
        Send(subscriber->identity->handle, CORE_CHANGE_CONNECT,
             reinterpret_cast<FX_WPARAM>(subscriber->identity->object), reinterpret_cast<FX_LPARAM>(record));
    }
    item->EndSubscriberWalk();
    const size_t base = PushDependants(item);
    const size_t end = base + item->dependants.size();
    for (size_t i = base; i < end; ++i) {
        CFxCoreDataItem* dependant = m_stack[i];
        if (item->HasDependant(dependant))
            ConnectWalk(dependant, record, depth + 1);
    }
    PopTo(base);
}

// Works level by level under each array: all direct dependants hear of the new name before any
// that lies deeper below them. The same line, the renamed array's first output, is passed at every
// depth.
void CFxCoreDataList::RenameDependants(CFxCoreDataItem* item, fxDataPointArray* line, int depth)
{
    if (depth > Count())
        return;
    const size_t base = PushDependants(item);
    const size_t end = base + item->dependants.size();
    for (size_t i = base; i < end; ++i)
        if (item->HasDependant(m_stack[i]))
            m_stack[i]->SendToOwner(CORE_RENAME_DPA, reinterpret_cast<FX_LPARAM>(line));
    for (size_t i = base; i < end; ++i)
        if (item->HasDependant(m_stack[i]))
            RenameDependants(m_stack[i], line, depth + 1);
    PopTo(base);
}

void CFxCoreDataList::NotifyDependantsLineStudies(CFxCoreDataItem* item, int32_t kind, int depth)
{
    if (depth > Count())
        return;
    for (CFxCoreDataItem* dependant : item->dependants)
        dependant->NotifyLineStudies(kind);
    for (CFxCoreDataItem* dependant : item->dependants)
        NotifyDependantsLineStudies(dependant, kind, depth + 1);
}

// Finds the period of the data an array is built on. A source gives its own, a view gives that of
// the array it reads, and a standalone array follows its first inputs. If the path ends early,
// *out keeps the caller's value.
void CFxCoreDataList::SourcePeriod(CFxCoreDataItem* item, namePeriod* out, int depth)
{
    if (depth > Count())
        return;
    if (item->kind == CFxCoreDataItem::Source) {
        *out = item->instrument.period;
        return;
    }
    if (item->inputs.empty() || !item->inputs.front()->dpa)
        return;
    CFxCoreDataItem* first = item->inputs.front()->dpa;
    if (item->kind == CFxCoreDataItem::View)
        *out = first->instrument.period;
    else
        SourcePeriod(first, out, depth + 1);
}

// Moves a view to another instrument: it leaves its old sources, joins or creates the source for
// the new name, then tells the provider, the dependants and the subscribers. Other kinds, and a
// name equal to the present one, are left alone.
void CFxCoreDataList::Rename(CFxCoreDataItem* item, const coreNameInstrument& name)
{
    if (item->kind != CFxCoreDataItem::View || IsSameDpaInstrument(name, item->instrument))
        return;
    coreNameInstrument renamed = name;
    // A change of symbol keeps the view's present period. From EURUSD with period P, the name
    // GBPUSD with period Q gives GBPUSD with P, while "eurusd" with Q counts as the same symbol
    // and gives Q.
    if (!sameSymbolIgnoringCase(name.symbol, item->instrument.symbol))
        renamed.period = item->instrument.period;
    item->SetInstrument(renamed);
    // Cuts the edges on both sides. The old source may now be without users; it is freed by the
    // ReleaseUnused that the message cases call after this method.
    for (const auto& in : item->inputs)
        if (in->dpa)
            in->dpa->dependants.erase(std::remove(in->dpa->dependants.begin(), in->dpa->dependants.end(), item),
                                      in->dpa->dependants.end());
    item->inputs.clear();
    if (!item->owner)
        return;

    WalkGuard guard(this);
    void* provider = item->owner->identity->handle;
    CFxCoreDataItem* source = FindSource(provider, renamed);
    if (!source) {
        source = MakeArray(provider, renamed, nullptr, nullptr, 0, CFxCoreDataItem::Source, 0, 0, noNode());
        if (!source)
            return;
        Append(source);
        source->SendToOwner(CORE_DPA_CREATED, 0);
    }
    std::vector<fxDataPointArray*> lines;
    try {
        for (const auto& out : source->outputs)
            lines.push_back(out->line);
    } catch (const std::bad_alloc&) {
        return;
    }
    coreListCreateData sourceLines;
    sourceLines.count = int32_t(lines.size());
    sourceLines.lines = lines.data();
    coreCreateIndicator record;
    std::memset(&record, 0, sizeof(record));
    record.instrument = name;
    record.sources = &sourceLines;
    item->SendToOwner(CORE_RENAME_DPA, reinterpret_cast<FX_LPARAM>(&record));

    // Both edges are set before the limits are requested, so that the new source's provider learns
    // what this view needs.
    source->dependants.push_back(item);
    item->AddInput(source, source->outputs.empty() ? nullptr : source->outputs.front()->line);
    source->RequestLimits(CORE_CHANGE_LIMIT_DATE);

    // The new period and name go out before anything is recalculated, so dependants and
    // subscribers know the instrument by the time the update below reaches them.
    if (!item->outputs.empty() && item->outputs.front()->line) {
        fxDataPointArray* line = item->outputs.front()->line;
        item->ApplyPeriod(&line->instrument.period);
        RenameDependants(item, line, 0);
        ++item->subscriberBusy;
        const size_t count = item->subscribers.size();
        for (size_t i = 0; i < count; ++i) {
            CSubscribeData* subscriber = item->subscribers[i].get();
            if (subscriber->removed)
                continue;
            Send(subscriber->identity->handle, CORE_RENAME_DPA,
                 reinterpret_cast<FX_WPARAM>(subscriber->identity->object), reinterpret_cast<FX_LPARAM>(item));
        }
        item->EndSubscriberWalk();
    }
    item->Recalculate(1, true);
    const coreUpdateDpa payload = {1, nullptr};
    item->Update(&payload);
}

// Collects the base arrays behind everything the given objects subscribe to, each base once: two
// views on one source yield that source a single time. A null or empty list gives an empty result.
std::vector<CFxCoreDataItem*> CFxCoreDataList::WatchedBases(const coreListObjectSystem* who, bool askLimits)
{
    std::vector<CFxCoreDataItem*> bases;
    if (!who || !who->list || who->count <= 0)
        return bases;
    WalkGuard guard(this);
    for (int32_t w = 0; w < who->count; ++w) {
        const CORE_OBJECT_SYSTEM& identity = who->list[w];
        for (size_t i = 0; i < m_items.size(); ++i) {
            CFxCoreDataItem* item = m_items[i].get();
            bool watched = false;
            for (const auto& subscriber : item->subscribers)
                if (subscriber->Is(identity)) {
                    watched = true;
                    break;
                }
            if (!watched)
                continue;
            CFxCoreDataItem* base = item->FirstInputBase();
            // Tested before the limits are asked for, so a base already found costs no further
            // message.
            if (std::find(bases.begin(), bases.end(), base) != bases.end())
                continue;
            // Leaves out a base whose view's root answers with kind 3. Another watched array on
            // the same base may still bring it in.
            if (askLimits) {
                coreLimitTimeForData limits;
                std::memset(&limits, 0, sizeof(limits));
                item->GetRoot()->SendToOwner(CORE_GET_LIMIT_DATE, reinterpret_cast<FX_LPARAM>(&limits));
                if (limits.kind == 3)
                    continue;
            }
            bases.push_back(base);
        }
    }
    return bases;
}

// Sends a history request to the arrays at the end of the input paths of each watched base, with
// the base's instrument filled in.
void CFxCoreDataList::HistoryRequest(const coreListObjectSystem* who, const coreDataRequest* request)
{
    if (!request)
        return;
    WalkGuard guard(this);
    const std::vector<CFxCoreDataItem*> bases = WatchedBases(who, true);
    // A copy, so that the caller's request keeps its own instrument.
    coreDataRequest work = *request;
    for (CFxCoreDataItem* base : bases) {
        work.instrument = base->instrument;
        std::vector<CFxCoreDataItem*> pending{base};
        std::vector<CFxCoreDataItem*> leaves;
        // The size bound ends the search if the two lists together grow past four times the number
        // of arrays.
        while (!pending.empty() && pending.size() + leaves.size() <= size_t(Count()) * 4) {
            CFxCoreDataItem* item = pending.back();
            pending.pop_back();
            if (item->inputs.empty()) {
                if (std::find(leaves.begin(), leaves.end(), item) == leaves.end())
                    leaves.push_back(item);
                continue;
            }
            // Pushed in reverse, because the last entry is taken first: with inputs 1, 2, 3 the
            // array behind input 1 is visited first.
            for (auto it = item->inputs.rbegin(); it != item->inputs.rend(); ++it)
                if ((*it)->dpa)
                    pending.push_back((*it)->dpa);
        }
        for (CFxCoreDataItem* leaf : leaves)
            leaf->SendToOwner(CORE_UPDATE_HIST_DATA, reinterpret_cast<FX_LPARAM>(&work));
    }
}

int CFxCoreDataList::AddSources(CFxCoreDataItem* item, const coreListCreateData* lines)
{
    if (lines && lines->lines) {
        try {
            for (int32_t i = 0; i < lines->count; ++i) {
                fxDataPointArray* line = lines->lines[i];
                if (!line || !line->dpa)
                    continue;
                // A line whose array is gone, or one that would make the array
                // depend on itself, is left out: walks would follow a freed
                // array or never end.
                CFxCoreDataItem* source = IsMember(line->dpa);
                if (!source || source->DependsOn(item)) {
                    CoreTextLog().addMessage("Error in <CFxCoreDataList::AddSources> refused source line", 0);
                    continue;
                }
                // The reverse edge is set along with the input. An array that reads two lines of
                // one source stands twice among its dependants, and Detach removes both entries at
                // once.
                source->dependants.push_back(item);
                item->AddInput(source, line);
            }
        } catch (...) {
            CoreTextLog().addMessage("Error Memo in CFxCoreDataItem::addOwnerDpa", 0);
        }
    }
    if (item->owner)
        item->SendToOwner(CORE_ADD_SOURCE_DPA, reinterpret_cast<FX_LPARAM>(lines));
    return 0;
}

// Registers an array whose provider object exists already, so no CORE_CREATE_INDICATOR is sent.
// Only a null record returns 1; a missing object or a lack of memory returns 0 with a null dpa, so
// callers must look at dpa.
int CFxCoreDataList::DirectRegistration(coreCreateDpaItem* record)
{
    if (!record)
        return 1;
    if (!record->create.object) {
        record->dpa = nullptr;
        return 0;
    }
    std::unique_ptr<CFxCoreDataItem> item;
    try {
        item.reset(new CFxCoreDataItem(this, -1));
        item->providerMark = record->create.mark;
        item->anchor = record->create.mark;
        item->owner.reset(new CSubscribeData(record->provider, record->create.object, record->create.calc));
    } catch (const std::bad_alloc&) {
        record->dpa = nullptr;
        return 0;
    }
    try {
        item->Setup(record->create.instrument, CFxCoreDataItem::Standalone);
        item->ApplyPeriod(&record->create.instrument.period);
    } catch (const std::exception& e) {
        CoreTextLog().addMessage(QString("Error in <CFxCoreDataList::DirectRegistration> %1").arg(e.what()), 0);
    }
    record->dpa = item.get();
    Append(item.release());
    return 0;
}

void CFxCoreDataList::Rebuild(CFxCoreDataItem* item, coreRebuildDpa* record)
{
    WalkGuard guard(this);
    // Setup appends, so the old outputs have to go first. The inputs and dependants stay as they
    // are.
    item->outputs.clear();
    try {
        item->Setup(item->instrument, item->kind);
    } catch (const std::exception& e) {
        CoreTextLog().addMessage(QString("Error in <CFxCoreDataList::Rebuild> %1").arg(e.what()), 0);
    }
    if (!record)
        return;
    // The first subscriber that is really sent the message sees 1, the rest see 0: three live
    // subscribers get 1, 0, 0.
    record->firstReceiver = 1;
    ++item->subscriberBusy;
    const size_t count = item->subscribers.size();
    for (size_t i = 0; i < count; ++i) {
        CSubscribeData* subscriber = item->subscribers[i].get();
        if (subscriber->removed || !subscriber->identity->handle)
            continue;
        Send(subscriber->identity->handle, CORE_REBUILD_DPA, reinterpret_cast<FX_WPARAM>(subscriber->identity->object),
             reinterpret_cast<FX_LPARAM>(record));
        record->firstReceiver = 0;
    }
    item->EndSubscriberWalk();
    // Subscribers may have left while they handled the message. If none remain and nothing depends
    // on the array, it lets go of its sources now.
    item->Detach(nullptr);
}

// ---- the message switch ---------------------------------------------------------

int CFxCoreDataList::HandleMessage(int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    CFxCoreDataItem* item = nullptr;
    // Sorts out the messages whose wparam is not an array handle. For the others wparam is looked
    // up, and an unknown handle leaves item null; each case below then chooses its own answer, so
    // a new case must test item.
    switch (message) {
    case CORE_CREATE_DPA:
    case CORE_GET_NUMBER_DPA:
    case CORE_GET_HIST_DATA:
    case CORE_GET_COUNT_DPA:
    case CORE_GET_LIST_DPA:
    case CORE_COPY_DPA:
    case CORE_ST_COPY_OBJECT:
    case CORE_ST_PASTE_OBJECT:
    case CORE_CHANGE_LEN_DPA:
    case CORE_GET_DPA_BY_SYSTEM_NUMBER:
    case CORE_CREATE_DPA_ITEM:
    case CORE_REINIT_CONNECTION:
    case CORE_RELEASE_DPA:
        break;
    default:
        item = IsMember(reinterpret_cast<void*>(wparam));
        break;
    }

    switch (message) {
    case CORE_CREATE_DPA: {
        coreDemandsIndicator* demand = reinterpret_cast<coreDemandsIndicator*>(wparam);
        if (!demand)
            return 1;
        // The result goes into the demand. The message returns 0 even when no array could be made,
        // so callers test demand->dpa.
        demand->dpa = CreateArray(demand->provider, demand->instrument, demand->argument1, demand->argument2,
                                  demand->uniqueNumber, demand->node);
        if (!demand->dpa)
            CoreTextLog().addMessage("Core Error create DPA", 0);
        return 0;
    }
    case CORE_UPDATE_DPA:
        if (item)
            item->Update(reinterpret_cast<const coreUpdateDpa*>(lparam));
        return 0;
    case CORE_STOP_WORK:
    case CORE_START_WORK:
        if (item)
            item->NotifyState(message);
        return 0;
    case CORE_SUBSCRIBE_DPA: {
        const CORE_OBJECT_SYSTEM* who = reinterpret_cast<const CORE_OBJECT_SYSTEM*>(lparam);
        if (!item || !who)
            return 0;
        for (const auto& subscriber : item->subscribers)
            if (subscriber->Is(*who)) {
                // Unsubscribed and subscribed again inside one walk.
                subscriber->removed = false;
                return 0;
            }
        try {
            // No calculation function is given: subscribers are reached by messages, and only an
            // owner has one.
            item->subscribers.emplace_back(new CSubscribeData(who->handle, who->object, nullptr));
        } catch (const std::bad_alloc&) {
            CoreTextLog().addMessage("Error in <CFxCoreDataList::Subscribe> out of memory, not subscribed", 0);
        }
        return 0;
    }
    case CORE_UNSUBSCRIBE_DPA: {
        const CORE_OBJECT_SYSTEM* who = reinterpret_cast<const CORE_OBJECT_SYSTEM*>(lparam);
        if (!item || !who)
            return 0;
        // Keeps the arrays alive until the return. ReleaseUnused below therefore only notes the
        // request, and the guard's end carries it out.
        WalkGuard guard(this);
        // Has to be found before Detach, which may drop the inputs; after that the array would be
        // its own base.
        CFxCoreDataItem* base = item->FirstInputBase();
        item->RemoveSubscriber(*who);
        // An array left without users leaves its sources before the base is
        // asked for limits: the provider must not keep loading data for a
        // view that is going away.
        item->Detach(nullptr);
        base->RequestLimits(CORE_CHANGE_LIMIT_RT);
        ReleaseUnused();
        return 0;
    }
    case CORE_CALC_DPA:
        if (item)
            item->Recalculate(int32_t(lparam), true);
        return 0;
    case CORE_RELEASE_DPA:
        ReleaseUnused();
        return 0;

    case CORE_GET_DPA_SYSTEM_NUMBER:
        if (int32_t* out = reinterpret_cast<int32_t*>(lparam))
            *out = item ? item->systemNumber : -1;
        return 0;
    case CORE_GET_OUT_DPA_DATA: {
        coreListCreateData* out = reinterpret_cast<coreListCreateData*>(lparam);
        if (!item || !out || !out->lines)
            return 0;
        // Copies no more than the caller has room for: five outputs and a count of 3 give three
        // lines, and a negative count gives none. The count is not rewritten, so the caller gets
        // the full number from CORE_GET_COUNT_OUT_DPA.
        const size_t n = std::min(item->outputs.size(), size_t(std::max(out->count, 0)));
        for (size_t i = 0; i < n; ++i)
            out->lines[i] = item->outputs[i]->line;
        return 0;
    }
    case CORE_GET_COUNT_OUT_DPA:
        if (int32_t* out = reinterpret_cast<int32_t*>(lparam))
            *out = item ? int32_t(item->outputs.size()) : 0;
        return 0;
    case CORE_GET_COUNT_SOURCE_DPA:
        if (int32_t* out = reinterpret_cast<int32_t*>(lparam))
            *out = item ? item->sourcesNeeded : 0;
        return 0;
    case CORE_ADD_SOURCE_DPA:
        if (item) {
            WalkGuard guard(this);
            AddSources(item, reinterpret_cast<const coreListCreateData*>(lparam));
        }
        return 0;
    case CORE_GET_INTERFACE_BY_DPA:
        if (!item)
            return 1;
        if (void** out = reinterpret_cast<void**>(lparam))
            *out = item->owner ? item->owner->identity->handle : nullptr;
        return 0;
    case CORE_CHANGE_LIMIT_DATE:
        if (item) {
            WalkGuard guard(this);
            RefreshLimitsDown(item, 0);
        }
        return 0;
    case CORE_GET_COUNT_LINKS:
    case CORE_GET_LIST_LINKS:
        if (!item)
            return 1;
        item->SendToOwner(message, lparam);
        return 0;
    case CORE_GET_NUMBER_DPA: {
        int32_t* out = reinterpret_cast<int32_t*>(lparam);
        if (!out)
            return 0;
        *out = -1;
        const fxDataPointArray* line = reinterpret_cast<const fxDataPointArray*>(wparam);
        if (!line)
            return 0;
        // The line is found through the array it names, but only if that array is registered. The
        // answer counts from 1, and -1 stays for a line that is not found.
        if (CFxCoreDataItem* owner = IsMember(line->dpa))
            for (size_t i = 0; i < owner->outputs.size(); ++i)
                if (owner->outputs[i]->line == line) {
                    *out = int32_t(i + 1);
                    break;
                }
        return 0;
    }
    case CORE_GET_NAME_DPA: {
        coreNameDpa* out = reinterpret_cast<coreNameDpa*>(lparam);
        if (!item || !out)
            return 0;
        out->instrument = item->instrument;
        if (item->owner) {
            out->owner = *item->owner->identity;
            coreNameInterface names;
            std::memset(&names, 0, sizeof(names));
            // The three names are filled in only when the lookup succeeds; otherwise those fields
            // keep what the caller had in them.
            if (m_core->GetInterfaceName(item->owner->identity->handle, &names) == 0) {
                std::memcpy(out->type, names.type, sizeof(out->type));
                std::memcpy(out->provider, names.owner, sizeof(out->provider));
                std::memcpy(out->object, names.name, sizeof(out->object));
            }
        } else {
            out->owner.handle = nullptr;
            out->owner.object = nullptr;
        }
        out->systemNumber = item->systemNumber;
        out->notView = item->kind == CFxCoreDataItem::View ? 0 : 1;
        return 0;
    }
    // These go straight to the provider. SendToOwner replaces the array handle by the provider's
    // own object, and lparam passes through unchanged.
    case CORE_UPDATE_HIST_DATA:
    case CORE_GET_HORIZONT_LINES:
    case CORE_SHOW_PROPERTY:
    case CORE_SHOW_USER_DLG:
    case CORE_CHANGE_SHOW_CANDLE_COUNT:
    case CORE_GET_MENU_NAME_DPA:
        if (item)
            item->SendToOwner(message, lparam);
        return 0;
    case CORE_GET_OUT_DPA_LINE: {
        coreOutDpaLine* request = reinterpret_cast<coreOutDpaLine*>(lparam);
        if (!item || !request || !request->line)
            return 0;
        *request->line = nullptr;
        // Positions count from 1. One that is out of range gives a null line and is set to 0, so
        // the caller can tell it from an output whose line is null.
        if (request->position >= 1 && size_t(request->position) <= item->outputs.size())
            *request->line = item->outputs[size_t(request->position - 1)]->line;
        else
            request->position = 0;
        return 0;
    }
    case CORE_CHANGE_CONNECT: {
        if (!item)
            return -1;
        coreStateConnect* record = reinterpret_cast<coreStateConnect*>(lparam);
        if (record) {
            WalkGuard guard(this);
            ConnectWalk(item, record, 0);
        }
        return 0;
    }
    case CORE_CREATE_UNDO_READ:
        // Here lparam carries a period, which is applied to this array and handed on to its
        // dependants; null changes nothing.
        if (item)
            item->ApplyPeriod(reinterpret_cast<const namePeriod*>(lparam));
        return 0;
    case CORE_REBUILD_DPA:
        if (item)
            Rebuild(item, reinterpret_cast<coreRebuildDpa*>(lparam));
        return 0;
    case CORE_GET_HIST_DATA:
        HistoryRequest(reinterpret_cast<const coreListObjectSystem*>(wparam),
                       reinterpret_cast<const coreDataRequest*>(lparam));
        return 0;
    case CORE_GET_COUNT_DPA:
        // Counts distinct base arrays, not subscriptions. CORE_GET_LIST_DPA uses the same search,
        // so this number is the capacity it needs as long as nothing changes in between.
        if (int32_t* out = reinterpret_cast<int32_t*>(lparam))
            *out = int32_t(WatchedBases(reinterpret_cast<const coreListObjectSystem*>(wparam), false).size());
        return 0;
    case CORE_GET_LIST_DPA: {
        coreListDpa* out = reinterpret_cast<coreListDpa*>(lparam);
        if (!out)
            return 0;
        const std::vector<CFxCoreDataItem*> bases =
            WatchedBases(reinterpret_cast<const coreListObjectSystem*>(wparam), false);
        // The capacity limits both arrays. Either of them may be null if the caller wants only
        // instruments or only handles.
        const size_t n = std::min(bases.size(), size_t(std::max(out->capacity, 0)));
        for (size_t i = 0; i < n; ++i) {
            if (out->instruments)
                out->instruments[i] = bases[i]->instrument;
            if (out->handles)
                out->handles[i] = bases[i];
        }
        return 0;
    }
    case CORE_CHANGE_DPA:
        // Unlike CORE_CALC_DPA this does not call the array's own calculation function: its data
        // counts as already changed, and only the tools and the dependants follow.
        if (item) {
            WalkGuard guard(this);
            if (!CoreLoading())
                item->NotifyLineStudies(int32_t(lparam));
            const size_t base = PushDependants(item);
            const size_t end = base + item->dependants.size();
            for (size_t i = base; i < end; ++i)
                if (item->HasDependant(m_stack[i]))
                    m_stack[i]->Recalculate(int32_t(lparam), true);
            PopTo(base);
        }
        return 0;
    case CORE_GET_FULL_PATH_DPA: {
        coreDpaPath* path = reinterpret_cast<coreDpaPath*>(lparam);
        if (!path)
            return -1;
        // On entry count is the capacity, on return the number of entries written. The return
        // value is -1 in each case, so callers go by count.
        const int32_t capacity = path->count;
        path->count = 0;
        if (item && path->list && capacity > 0) {
            // The walk stops once the caller's capacity is reached.
            struct Walker
            {
                // Lists each input before going into it, and goes no deeper at sources and views.
                // If A reads the view V and the standalone array B, and B reads the view W, the
                // list for A is V, B, W.
                static void visit(CFxCoreDataItem* at, coreDpaPath* p, int32_t cap, int depth, int limit)
                {
                    if (at->kind == CFxCoreDataItem::Source || at->kind == CFxCoreDataItem::View || depth > limit)
                        return;
                    for (const auto& in : at->inputs) {
                        if (p->count >= cap)
                            return;
                        if (!in->dpa)
                            continue;
                        p->list[p->count++] = in->dpa;
                        if (p->count >= cap)
                            return;
                        visit(in->dpa, p, cap, depth + 1, limit);
                    }
                }
            };
            Walker::visit(item, path, capacity, 0, Count());
        }
        return -1;
    }
    case CORE_GET_INTERFACE_NAME_DPA: {
        coreNameInterface* out = reinterpret_cast<coreNameInterface*>(lparam);
        if (!item || !out || !item->owner)
            return 1;
        void* handle = item->owner->identity->handle;
        coreNameInterface names;
        std::memset(&names, 0, sizeof(names));
        if (m_core->GetInterfaceName(handle, &names) == 0) {
            std::memcpy(out->type, names.type, sizeof(out->type));
            std::memcpy(out->owner, names.owner, sizeof(out->owner));
            std::memcpy(out->name, names.name, sizeof(out->name));
        }
        // The handle is handed over only if the caller set word above 0 and gave a place for it.
        // Only then is the result 0; with the names alone it is 1.
        if (int32_t(out->word) > 0 && out->pointer) {
            out->word = 1;
            static_cast<void**>(out->pointer)[0] = handle;
            return 0;
        }
        return 1;
    }
    case CORE_GET_NAME_INSTRUMENT_DPA: {
        coreNameInstrument* out = reinterpret_cast<coreNameInstrument*>(lparam);
        if (!item || !out)
            return 1;
        *out = item->instrument;
        return 0;
    }
    case CORE_COPY_DPA: {
        const coreCopyDpa* pair = reinterpret_cast<const coreCopyDpa*>(wparam);
        if (!pair)
            return 0;
        CFxCoreDataItem* a = IsMember(pair->first);
        CFxCoreDataItem* b = IsMember(pair->second);
        // Both arrays must belong to the same provider, since only that one can copy between its
        // own objects.
        if (!a || !b || !a->owner || !b->owner || a->owner->identity->handle != b->owner->identity->handle)
            return 0;
        coreCopyDpa objects;
        objects.first = b->owner->identity->object;
        objects.second = a->owner->identity->object;
        Send(a->owner->identity->handle, CORE_COPY_DPA, reinterpret_cast<FX_WPARAM>(&objects), 0);
        return 0;
    }
    case CORE_GET_SOURCE_INSTRUMENT_DPA:
        if (item && lparam)
            SourcePeriod(item, reinterpret_cast<namePeriod*>(lparam), 0);
        return 0;
    case CORE_ST_COPY_OBJECT:
    case CORE_ST_PASTE_OBJECT: {
        const coreCopyObject* record = reinterpret_cast<const coreCopyObject*>(wparam);
        if (!record)
            return 1;
        CFxCoreDataItem* target = IsMember(record->dpa);
        if (!target)
            return 1;
        if (target->owner) {
            // Works on a copy, so the caller's record keeps the array handle while the provider
            // receives its own object in that place.
            coreCopyObject copy = *record;
            copy.dpa = target->owner->identity->object;
            Send(target->owner->identity->handle, message, reinterpret_cast<FX_WPARAM>(&copy), 0);
        }
        return 0;
    }
    case CORE_RENAME_DPA:
        if (item && lparam) {
            {
                // The guard sits in a block of its own, so that this walk is over when
                // ReleaseUnused runs and the old source can go at once, unless an outer walk is
                // still open.
                WalkGuard guard(this);
                Rename(item, *reinterpret_cast<const coreNameInstrument*>(lparam));
            }
            ReleaseUnused();
        }
        return 0;
    case CORE_CHANGE_VIEW_TYPE: {
        if (!item || !lparam || item->kind != CFxCoreDataItem::View)
            return 1;
        WalkGuard guard(this);
        // The provider changes its view first; the update with kind 2 then tells subscribers and
        // recalculates the dependants from the new state.
        item->SendToOwner(message, lparam);
        const coreUpdateDpa payload = {2, nullptr};
        item->Update(&payload);
        return 0;
    }
    case CORE_CHANGE_LEN_DPA: {
        WalkGuard guard(this);
        // Goes source by source: the dependants' providers hear the new length first, then the
        // limits are asked for, and only then are the arrays recalculated and updated.
        for (size_t s = 0; s < m_items.size(); ++s) {
            CFxCoreDataItem* source = m_items[s].get();
            if (source->kind != CFxCoreDataItem::Source)
                continue;
            const size_t base = PushDependants(source);
            const size_t end = base + source->dependants.size();
            for (size_t i = base; i < end; ++i)
                if (source->HasDependant(m_stack[i]))
                    m_stack[i]->SendToOwner(message, lparam);
            PopTo(base);
            RefreshLimitsDown(source, 0);
            // The tools are left out of this pass; the call below notifies them with kind 3
            // instead.
            source->Recalculate(1, false);
            if (!CoreLoading())
                NotifyDependantsLineStudies(source, 3, 0);
            const coreUpdateDpa payload = {1, nullptr};
            source->Update(&payload);
        }
        return 0;
    }
    case CORE_GET_EX_NAME_DPA:
        if (!item || !item->owner)
            return 1;
        // The caller's lparam travels as wparam here, and the provider's answer is returned as it
        // is.
        return Send(item->owner->identity->handle, FXTR_GET_EX_NAME_SYMBOL, lparam, 0);
    case CORE_GET_DPA_BY_SYSTEM_NUMBER:
        if (void** out = reinterpret_cast<void**>(lparam))
            *out = FindBySystemNumber(int32_t(wparam));
        return 0;
    case CORE_CHANGE_LIMIT_DATE_END: {
        if (!item)
            return 0;
        CFxCoreDataItem* current = item;
        // Goes up, taking the first input that has an array at each level, until it meets a view;
        // a view handed in is used directly. If the path ends without one, no message is sent.
        for (int steps = 0; current && current->kind != CFxCoreDataItem::View; ++steps) {
            CFxCoreDataItem* next = nullptr;
            for (const auto& in : current->inputs)
                if (in->dpa) {
                    next = in->dpa;
                    break;
                }
            current = steps <= Count() ? next : nullptr;
        }
        if (current)
            current->SendToOwner(message, lparam);
        return 0;
    }
    case CORE_CHANGE_OWNER_TIMEFRAME: {
        const coreOwnerChangeTimeFrame* record = reinterpret_cast<const coreOwnerChangeTimeFrame*>(lparam);
        if (!item || !record)
            return 0;
        {
            WalkGuard guard(this);
            item->GetRoot()->SendToOwner(message, lparam);
            // The provider has run in between, so the handle is looked up again before the array
            // is used.
            if (record->rename && IsMember(item))
                Rename(item, record->instrument);
        }
        if (record->rename)
            ReleaseUnused();
        return 0;
    }
    case CORE_GET_ROOT_DPA:
        if (item && lparam)
            *reinterpret_cast<void**>(lparam) = item->GetRoot();
        return 0;
    case CORE_CREATE_DPA_ITEM:
        return DirectRegistration(reinterpret_cast<coreCreateDpaItem*>(wparam));
    case CORE_GET_NUMBER_OWNER_LINE: {
        int32_t* out = reinterpret_cast<int32_t*>(lparam);
        if (!out)
            return 0;
        *out = -1;
        // Tells which output of the first source this array reads, counted from 1. The -1 set
        // above stays if there is no source or the line is no longer among its outputs.
        if (!item || item->inputs.empty())
            return 0;
        const CFxInData* first = item->inputs.front().get();
        if (!first->dpa)
            return 0;
        for (size_t i = 0; i < first->dpa->outputs.size(); ++i)
            if (first->dpa->outputs[i]->line == first->line) {
                *out = int32_t(i + 1);
                break;
            }
        return 0;
    }
    case CORE_LOAD_REQUEST:
    case CORE_SAVE_REQUEST:
    case CORE_SET_DPA_DATA:
    case CORE_SET_DPA_NAME:
    case CORE_GET_DPA_DATA:
    case CORE_ADD_LS:
    case CORE_GET_COUNT_LS:
    case CORE_GET_LIST_LS:
    case CORE_DEL_LS:
    case CORE_DEL_SAFE_LS:
    case CORE_UPDATE_LS:
    case CORE_SET_NAME_DPA:
        return LineStudyMessage(item, message, wparam, lparam);
    case CORE_REINIT_CONNECTION: {
        WalkGuard guard(this);
        const coreUpdateDpa payload = {1, nullptr};
        // Goes by index, since a provider may add arrays while it reconnects; these are then
        // reached as well. An array can be updated more than once, in its own turn and through the
        // arrays it reads.
        for (size_t i = 0; i < m_items.size(); ++i) {
            CFxCoreDataItem* each = m_items[i].get();
            each->SendToOwner(message, 0);
            each->Update(&payload);
        }
        return 0;
    }
    default:
        return 0;
    }
}
