// Line studies bound to data-point arrays, the save and load requests of an
// array (its provider's settings and its tools), the saved chain of source
// arrays and the chain texts.
#include "core/dpa/linestudies.h"

#include "core/app/core.h"
#include "core/app/corecontext.h"
#include "modkit/records/coremessages.h"
#include "core/dpa/dparegistry.h"
#include "modkit/text/unicodestring.h"
#include "modkit/settings/xmlworkdata.h"

#include <QString>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

namespace {
intptr_t P(const void* p)
{
    return reinterpret_cast<intptr_t>(p);
}

// Saved chains nest one "DPA_ITEM" per source level; a file nesting deeper
// than any chart builds is refused at this depth.
const int kMaxChainDepth = 64;

QString instrumentName(const coreNameInstrument& instrument)
{
    // The packed record puts the units at no particular alignment.
    unsigned short units[255];
    std::memcpy(units, instrument.name, sizeof(units));
    return fromUnicodeField(units, 255);
}

// Ends a walk over an array's line studies however the walk is left.
class LineStudyWalk
{
public:
    // A raised count keeps marked entries in the vector, so indexes and pointers taken during the
    // walk stay valid while tools answer messages.
    explicit LineStudyWalk(CFxCoreDataItem* item) : m_item(item) { ++m_item->lineStudyBusy; }
    ~LineStudyWalk() { m_item->EndLineStudyWalk(); }
    LineStudyWalk(const LineStudyWalk&) = delete;
    LineStudyWalk& operator=(const LineStudyWalk&) = delete;

private:
    CFxCoreDataItem* m_item;
};
} // namespace

CFxCoreSahpeItem::CFxCoreSahpeItem(CFxCoreDataList* list, fxDataPointArray* line_, const CORE_OBJECT_SYSTEM& tool_)
    : line(line_), tool(tool_), m_list(list)
{
    if (!m_list->Stopped()) {
        // The tool answers through this local, so one that gives no entry leaves a null callback.
        FX_LS_CALC_FUNCTION entry = nullptr;
        m_list->Send(tool.handle, LS_GET_CALC_FUNCTION, P(tool.object), P(&entry));
        callback = entry;
    }
}

CFxCoreSahpeItem::~CFxCoreSahpeItem()
{
    // The tool's object is told to go only when notify is set, so a binding can also be dropped
    // while the object lives on. After the stop nothing is sent.
    if (notify && !m_list->Stopped())
        m_list->Send(tool.handle, LS_DELETE_OBJECT, P(tool.object), 0);
}

// ---- messages -----------------------------------------------------------------------

int CFxCoreDataList::LineStudyMessage(CFxCoreDataItem* item, int message, FX_WPARAM, FX_LPARAM lparam)
{
    // The item may be null here, so each case tests it: the binding, count, list, removal and
    // update messages then answer 0, the save, load, chain and text messages -1.
    switch (message) {
    case CORE_ADD_LS: {
        const coreLsBinding* record = reinterpret_cast<const coreLsBinding*>(lparam);
        if (!item || !record || !record->line)
            return 0;
        // Copied out of the sender's record, so that the binding does not depend on that record
        // while the tool is being asked for its calculation entry.
        const CORE_OBJECT_SYSTEM tool = record->tool;
        WalkGuard guard(this);
        item->AddLineStudy(record->line, tool);
        return 0;
    }
    case CORE_GET_COUNT_LS: {
        coreLsListForDpa* record = reinterpret_cast<coreLsListForDpa*>(lparam);
        if (!item || !record)
            return 0;
        // Cleared before the line is resolved, so an array without a usable first output reports 0
        // and not what the caller left there.
        record->count = 0;
        fxDataPointArray* line = record->line;
        // A null line stands for the array's first output.
        if (!line) {
            if (item->outputs.empty() || !item->outputs.front()->line)
                return 0;
            line = item->outputs.front()->line;
        }
        int32_t count = 0;
        for (const auto& study : item->lineStudies)
            if (!study->removed && study->line == line)
                ++count;
        record->count = count;
        return 0;
    }
    case CORE_GET_LIST_LS: {
        coreLsListForDpa* record = reinterpret_cast<coreLsListForDpa*>(lparam);
        if (!item || !record)
            return 0;
        // The count is read as the capacity of the tool array and later overwritten with the
        // number of tools written.
        const int32_t capacity = record->count;
        fxDataPointArray* line = record->line;
        // With a null line and a count of 2, the third output is chosen and at most two tools are
        // returned; a count equal to the number of outputs is already out of range.
        if (!line) {
            // The word is the position of the output line as well.
            if (capacity < 0 || size_t(capacity) >= item->outputs.size()) {
                record->count = 0;
                return 0;
            }
            line = item->outputs[size_t(capacity)]->line;
        }
        CORE_OBJECT_SYSTEM* tools = record->tools;
        if (!tools)
            return 0;
        int32_t written = 0;
        for (const auto& study : item->lineStudies) {
            if (study->removed || study->line != line)
                continue;
            // Tools beyond the capacity are dropped without notice; CORE_GET_COUNT_LS gives the
            // full number for a line.
            if (written >= capacity)
                break;
            tools[written++] = study->tool;
        }
        record->count = written;
        return 0;
    }
    case CORE_DEL_LS:
    case CORE_DEL_SAFE_LS:
        if (item) {
            WalkGuard guard(this);
            // CORE_DEL_LS asks for the tool's object to be deleted with the binding,
            // CORE_DEL_SAFE_LS for the binding alone to go.
            item->RemoveLineStudy(reinterpret_cast<const void*>(lparam), message == CORE_DEL_LS);
        }
        return 0;
    case CORE_UPDATE_LS: {
        if (!item || !lparam)
            return 0;
        WalkGuard guard(this);
        // Holds back the removal of subscribers, which may unsubscribe while they handle the
        // message, so that the indexes below stay valid until EndSubscriberWalk.
        ++item->subscriberBusy;
        // Taken once, so subscribers added by a receiver during the walk are not sent this update.
        const size_t count = item->subscribers.size();
        for (size_t i = 0; i < count; ++i) {
            CSubscribeData* subscriber = item->subscribers[i].get();
            if (subscriber->removed || !subscriber->identity->handle)
                continue;
            Send(subscriber->identity->handle, CORE_UPDATE_LS, P(subscriber->identity->object), lparam);
        }
        item->EndSubscriberWalk();
        return 0;
    }
    case CORE_SAVE_REQUEST:
        if (!item)
            return -1;
        SaveRequest(item, reinterpret_cast<const coreSzNode*>(lparam));
        return 0;
    case CORE_LOAD_REQUEST:
        if (!item)
            return -1;
        LoadRequest(item, reinterpret_cast<const coreSzNode*>(lparam));
        return 0;
    case CORE_SET_DPA_DATA:
        if (!item)
            return -1;
        return SaveChain(item, reinterpret_cast<const coreSzNode*>(lparam));
    case CORE_GET_DPA_DATA:
        if (!item || !lparam)
            return -1;
        return ReadChain(item, reinterpret_cast<coreGetDpaData*>(lparam));
    case CORE_SET_DPA_NAME:
    case CORE_SET_NAME_DPA:
        if (!item || !lparam)
            return -1;
        return ChainText(item, reinterpret_cast<coreDpaChainText*>(lparam), message == CORE_SET_NAME_DPA);
    default:
        return 0;
    }
}

// ---- save and load requests -------------------------------------------------------------

void CFxCoreDataList::SaveRequest(CFxCoreDataItem* item, const coreSzNode* node)
{
    WalkGuard guard(this);
    // The provider gets the request even with a null node; the tools are saved only when there is
    // a node to write under.
    item->SendToOwner(CORE_SAVE_REQUEST, P(node));
    if (!node)
        return;
    // Entries marked as removed do not count, so an array with nothing else bound gets no list
    // element.
    const bool anyBound = std::any_of(item->lineStudies.begin(), item->lineStudies.end(),
                                      [](const std::unique_ptr<CFxCoreSahpeItem>& s) { return !s->removed; });
    if (!anyBound)
        return;
    try {
        CXMLWorkData data(m_core, node->document, node->node, &SendToCore);
        std::unique_ptr<CXMLWorkData> list(data.createNode("ListLsForDPA", 0));
        if (!list)
            return;
        // Emptied before writing, so that tools unbound since an earlier save do not come back on
        // load.
        list->clearNode();
        // The tools answer messages meanwhile and may unbind themselves.
        LineStudyWalk walk(item);
        // Tools bound during the walk are left out of this save. Should the vector grow meanwhile,
        // the study pointer stays good, because the vector holds owning pointers and not the
        // entries themselves.
        const size_t count = item->lineStudies.size();
        for (size_t i = 0; i < count; ++i) {
            CFxCoreSahpeItem* study = item->lineStudies[i].get();
            if (study->removed)
                continue;
            char name[LS_NAME_BUFFER_BYTES];
            std::memset(name, 0, sizeof(name));
            Send(study->tool.handle, LS_GET_NAME, P(study->tool.object), P(name));
            // The tool has written into the buffer, so the end is forced before the name is read
            // as a string.
            name[sizeof(name) - 1] = 0;
            std::unique_ptr<CXMLWorkData> entry(list->createNode("LsForDataPointArray", 1));
            if (!entry)
                throw std::runtime_error("no element for a line study");
            // LoadRequest reads this head back to find the module that can recreate the tool.
            entry->writeHeadNode(study->tool.handle);
            entry->writeString("NameLs", static_cast<const char*>(name));
            // LoadRequest treats this number as a position counted from 1 and rejects anything
            // below that.
            entry->writeInteger("NumDataForLs", item->OutputPosition(study->line));
            coreSzNode entryNode;
            entry->fillNodeData(entryNode);
            // The tool gets the node of its own entry, the same place LoadRequest hands back to
            // it, so the settings of several tools stay apart.
            Send(study->tool.handle, CORE_SAVE_REQUEST, P(study->tool.object), P(&entryNode));
            entry->writeParameters();
        }
        list->writeParameters();
    } catch (...) {
        // A failure ends the save of this array's tools; what was written stays.
    }
}

void CFxCoreDataList::LoadRequest(CFxCoreDataItem* item, const coreSzNode* node)
{
    // A null node returns before the flag is set, so a later request with a node can still load
    // the array.
    if (!node || item->settingsLoaded)
        return;
    // Set before anything is sent: a load request for the same array from
    // inside the provider's or a tool's handling must not load it twice.
    item->settingsLoaded = true;
    WalkGuard guard(this);
    // The provider loads before the tools, so the saved line positions below are checked against
    // the outputs as they stand after its load.
    item->SendToOwner(CORE_LOAD_REQUEST, P(node));

    CXMLWorkData data(m_core, node->document, node->node, &SendToCore);
    std::unique_ptr<CXMLWorkData> list(data.createNode("ListLsForDPA", 0));
    if (!list)
        return;
    for (std::unique_ptr<CXMLWorkData> entry(list->getFirstNode("LsForDataPointArray")); entry;
         entry.reset(list->getNextNode())) {
        coreNameInterface query;
        std::memset(&query, 0, sizeof(query));
        entry->readHeadNode(query.type, query.owner, query.name);
        char name[255];
        entry->readString("NameLs", "", name, int(sizeof(name)));
        const int position = entry->readInteger("NumDataForLs", 0);
        // Positions count from 1: with three outputs 1 to 3 pass, while 4, or the 0 read when the
        // value is missing, is logged and only that tool is skipped.
        if (position < 1 || size_t(position) > item->outputs.size() || !item->outputs[size_t(position - 1)]->line) {
            CoreTextLog().addMessage(QString("Error in <CFxCoreDataList::LoadRequest> line study \"%1\" names "
                                             "output line %2 of %3; not loaded")
                                         .arg(QString::fromLocal8Bit(name))
                                         .arg(position)
                                         .arg(item->outputs.size()),
                                     0);
            continue;
        }
        fxDataPointArray* line = item->outputs[size_t(position - 1)]->line;

        // Stays null when the core finds no module for the saved head; the entry is then passed
        // over and the next one tried.
        void* handle = nullptr;
        query.word = 1;
        query.pointer = &handle;
        m_core->HandleMessage(CORE_GET_INTERFACE, P(&query), 0);
        if (!handle)
            continue;

        lsCreateObject request;
        // Zeroed so that the tool pointer stays null unless the module fills it in, which is how a
        // failed creation is noticed.
        std::memset(&request, 0, sizeof(request));
        // The copy takes the size of the target field, so the local name buffer must never be made
        // smaller than that field.
        std::memcpy(request.name, name, sizeof(request.name));
        Send(handle, LS_CREATE_OBJECT, P(&request), 0);
        void* tool = request.tool;
        if (!tool)
            continue;

        coreSzNode entryNode;
        entry->fillNodeData(entryNode);
        // An exception is logged and goes no further: the tool is still bound below with whatever
        // it managed to load, and the remaining entries are still read.
        try {
            Send(handle, CORE_LOAD_REQUEST, P(tool), P(&entryNode));
        } catch (const std::exception& e) {
            CoreTextLog().addMessage(QString::fromLocal8Bit(e.what()), 0);
        } catch (...) {
            CoreTextLog().addMessage("lpDataCore->SendMessage(sObjLs.m_if, CORE_LOAD_REQUEST, "
                                     "(FX_WPARAM)sObjLs.m_object, (FX_LPARAM)&sSzNode) ;",
                                     0);
        }
        CORE_OBJECT_SYSTEM identity;
        identity.handle = handle;
        identity.object = tool;
        // Bound last, so the tool has handled its load request before the new binding asks it for
        // its calculation entry.
        item->AddLineStudy(line, identity);
    }
}

// ---- saved source chains -------------------------------------------------------------------

int CFxCoreDataList::SaveChain(CFxCoreDataItem* item, const coreSzNode* node)
{
    // An array without inputs has no chain to save, which counts as success; 1 reports a failure.
    if (item->inputs.empty())
        return 0;
    if (!node)
        return 1;
    WalkGuard guard(this);
    try {
        CXMLWorkData data(m_core, node->document, node->node, &SendToCore);
        std::unique_ptr<CXMLWorkData> chain(data.createNode("DATA_DPA_ITEM", 0));
        if (!chain)
            return 1;
        chain->clearNode();
        for (size_t i = 0; i < item->inputs.size(); ++i) {
            CFxCoreDataItem* source = item->inputs[i]->dpa;
            // Only sources that have inputs of their own are written. If this array reads A and A
            // reads B, which has no inputs, the chain holds one element for A and none for B.
            if (!source || source->inputs.empty())
                continue;
            std::unique_ptr<CXMLWorkData> element(chain->createNode("DPA_ITEM", 1));
            if (!element)
                return 1;
            SaveChainItem(source, *element, 0);
        }
        return 0;
    } catch (...) {
        // Exceptions from any nesting level end here; elements already written stay in the
        // document.
        return 1;
    }
}

void CFxCoreDataList::SaveChainItem(CFxCoreDataItem* item, CXMLWorkData& element, int depth)
{
    // A chain without a loop cannot be deeper than the number of arrays, so this bound ends the
    // recursion if the links ever form a circle.
    if (item->inputs.empty() || depth > Count())
        return;
    if (!item->outputs.empty()) {
        // ReadChainItem looks for this element first and gives up on an entry that lacks it.
        std::unique_ptr<CXMLWorkData> base(element.createNode("CoreBaseData", 0));
        if (!base)
            throw std::runtime_error("no element for the array's identity");
        base->writeDpaInfo(item->outputs.front()->line);
        base->writeParameters();
    }
    coreSzNode node;
    element.fillNodeData(node);
    // Puts the source's provider settings and tools into the same element that will hold its
    // nested sources. A source reached along two paths is written once under each.
    SaveRequest(item, &node);
    for (size_t i = 0; i < item->inputs.size(); ++i) {
        CFxCoreDataItem* source = item->inputs[i]->dpa;
        if (!source || source->inputs.empty())
            continue;
        std::unique_ptr<CXMLWorkData> child(element.createNode("DPA_ITEM", 1));
        if (!child)
            throw std::runtime_error("no element for a source array");
        SaveChainItem(source, *child, depth + 1);
    }
}

int CFxCoreDataList::ReadChain(CFxCoreDataItem* item, coreGetDpaData* record)
{
    // The flag is shared with LoadRequest: once either has completed for an array, neither loads
    // it again.
    if (item->settingsLoaded)
        return 0;
    WalkGuard guard(this);
    CXMLWorkData data(m_core, record->document, record->node, &SendToCore);
    std::unique_ptr<CXMLWorkData> chain(data.createNode("DATA_DPA_ITEM", 0));
    // Returning here leaves the flag clear, so an array without a saved chain can still take a
    // load request.
    if (!chain)
        return 1;
    fxDataPointArray** lines = record->lines;
    // Without a line array, or with a negative capacity, the chain is still rebuilt but no lines
    // are reported.
    const int32_t capacity = lines ? std::max(record->capacity, 0) : 0;
    int32_t slot = 0;
    for (std::unique_ptr<CXMLWorkData> entry(chain->getFirstNode("DPA_ITEM")); entry;
         entry.reset(chain->getNextNode()), ++slot) {
        // The slot advances for failed entries too, so each line keeps the position of its entry:
        // if the second of three is refused, the caller sees line, null, line. Entries beyond the
        // capacity are attached all the same.
        fxDataPointArray* line = ReadChainItem(item, *entry, 0);
        if (slot < capacity)
            lines[slot] = line;
    }
    item->settingsLoaded = true;
    return 0;
}

fxDataPointArray* CFxCoreDataList::ReadChainItem(CFxCoreDataItem* target, CXMLWorkData& entry, int depth)
{
    if (depth > kMaxChainDepth) {
        CoreTextLog().addMessage("Error in <CFxCoreDataList::ReadChainItem> saved chain nests too deep", 0);
        return nullptr;
    }
    std::unique_ptr<CXMLWorkData> base(entry.getFirstNode("CoreBaseData"));
    if (!base)
        return nullptr;
    coreDemandsIndicator demand;
    int32_t number = -1;
    if (base->readDpaInfo(&demand, &number) != 0) {
        CoreTextLog().addMessage("Error in <CFxCoreDataList::ReadChainItem> incomplete saved array", 0);
        return nullptr;
    }
    m_core->HandleMessage(CORE_CREATE_DPA, P(&demand), 0);
    // The handle that comes back is looked up in the registry before use, so a failed creation
    // ends this entry and everything nested in it.
    CFxCoreDataItem* made = IsMember(demand.dpa);
    if (!made)
        return nullptr;
    // The saved line number counts from 1, as in LoadRequest.
    if (number < 1 || size_t(number) > made->outputs.size() || !made->outputs[size_t(number - 1)]->line) {
        CoreTextLog().addMessage(QString("Error in <CFxCoreDataList::ReadChainItem> saved line %1 of %2")
                                     .arg(number)
                                     .arg(made->outputs.size()),
                                 0);
        return nullptr;
    }
    fxDataPointArray* line = made->outputs[size_t(number - 1)]->line;
    // Linking an array that already depends on the target would close a circle, and walks along
    // the dependants or inputs would come round to the same array again.
    if (made->DependsOn(target)) {
        CoreTextLog().addMessage("Error in <CFxCoreDataList::ReadChainItem> refused source line", 0);
        return nullptr;
    }
    // Both directions are recorded together: dependants lead down from the source, inputs lead up
    // from the target, and a link present on one side only would be missed by walks from the
    // other.
    made->dependants.push_back(target);
    target->AddInput(made, line);
    // The entry holds the recreated array's own settings and tools, and its
    // nested entries are that array's sources.
    coreSzNode node;
    entry.fillNodeData(node);
    // Does nothing if the array was loaded before, for instance when two chains share it.
    LoadRequest(made, &node);
    // The walk position is kept by the entry and not by the child, so the recursion, which works
    // on the child, does not disturb it. The returned lines are not needed, since each call has
    // already attached its own.
    for (std::unique_ptr<CXMLWorkData> child(entry.getFirstNode("DPA_ITEM")); child; child.reset(entry.getNextNode()))
        ReadChainItem(made, *child, depth + 1);
    return line;
}

// ---- chain texts ---------------------------------------------------------------------------

int CFxCoreDataList::ChainText(CFxCoreDataItem* item, coreDpaChainText* record, bool secondForm)
{
    // Appends to the text already in the buffer. The result is -1 without a usable buffer, 1 when
    // the text is cut or finds no terminator, and 0 when it fits.
    unsigned short* buffer = record->text;
    const int32_t capacity = record->capacity;
    if (!buffer || capacity <= 0)
        return -1;
    int32_t used = 0;
    while (used < capacity && buffer[used] != 0)
        ++used;
    // A buffer without a terminator inside its capacity takes nothing more.
    if (used >= capacity)
        return 1;
    QString text;
    AppendChainText(item, text, secondForm, 0);
    // One unit is kept for the terminator: with capacity 10 and 4 used the room is 5, so a text of
    // 7 units is cut to 5, the terminator lands at index 9 and the result is 1.
    const int32_t room = capacity - 1 - used;
    const int32_t n = std::min(room, int32_t(text.size()));
    std::memcpy(buffer + used, text.utf16(), size_t(n) * 2);
    buffer[used + n] = 0;
    return n < int32_t(text.size()) ? 1 : 0;
}

void CFxCoreDataList::AppendChainText(CFxCoreDataItem* item, QString& text, bool secondForm, int depth)
{
    // Arrays without inputs add nothing to the text; the depth bound works as in SaveChainItem.
    if (item->inputs.empty() || depth > Count())
        return;
    // The second form names the instrument of the first output line and falls back to the array's
    // own when there is no such line.
    const coreNameInstrument* names = &item->instrument;
    if (secondForm && !item->outputs.empty() && item->outputs.front()->line)
        names = &item->outputs.front()->line->instrument;
    text += instrumentName(*names);
    // A standalone array contributes its name and a comma, with no symbol or period.
    if (item->kind == CFxCoreDataItem::Standalone) {
        text += ",";
    } else {
        const char letter = names->period.letter;
        const int32_t count = names->period.count;
        text += " ";
        text += QString::fromLocal8Bit(item->instrument.symbol, int(strnlen(item->instrument.symbol, 255)));
        text += " ";
        if (letter)
            text += QChar::fromLatin1(letter);
        text += " ";
        // Only 'I' prints its count: name ABC with symbol X gives "ABC X I 5" for a count of 5,
        // but "ABC X D " with a trailing space for 'D'.
        if (letter == 'I')
            text += secondForm ? QString("%1").arg(count) : QString::asprintf("%d", count);
    }
    // Sources follow their array directly, depth first and in input order, with no separator added
    // between them.
    for (size_t i = 0; i < item->inputs.size(); ++i)
        if (CFxCoreDataItem* source = item->inputs[i]->dpa)
            AppendChainText(source, text, secondForm, depth + 1);
}
