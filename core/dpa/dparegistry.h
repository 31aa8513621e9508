// The core's registry of data-point arrays: who provides each array, what it
// is computed from, who subscribes to it; creation, update relay, recalculation
// down the dependency tree and release of arrays nobody uses.
#pragma once

#include "modkit/records/corerecords.h"
#include "modkit/records/dparecords.h"
#include "core/bus/elist.h"
#include "modkit/records/xmlrecords.h"

#include <QString>

#include <memory>
#include <unordered_set>
#include <vector>

class CCore;
class CFxCoreDataList;
class CFxCoreDataItem;
class CFxCoreSahpeItem;
class CXMLWorkData;

// The owner (provider) or a subscriber of an array.
class CSubscribeData : public baseItemElementForList
{
public:
    CSubscribeData(void* handle, void* object, FX_DPA_CALC_FUNCTION callback);
    ~CSubscribeData() override;
    CSubscribeData(const CSubscribeData&) = delete;
    CSubscribeData& operator=(const CSubscribeData&) = delete;

    bool Is(const CORE_OBJECT_SYSTEM& other) const
    {
        return identity->handle == other.handle && identity->object == other.object;
    }

    CORE_OBJECT_SYSTEM* identity;
    FX_DPA_CALC_FUNCTION callback;
    // The update record sent to this subscriber is built here, so that an
    // update allocates nothing per subscriber; its instrument is copied only
    // when the array's instrument stamp differs from the one it was filled at.
    coreCoreUpdateDpaData record;
    uint64_t instrumentStamp = 0;
    bool removed = false;
};

// An output line and the array it belongs to (also used for inputs).
class CFxInData : public baseItemElementForList
{
public:
    CFxInData(CFxCoreDataItem* dpa_, fxDataPointArray* line_);
    CFxCoreDataItem* dpa;
    fxDataPointArray* line;
};

class CFxCoreDataItem : public baseItemElementForList
{
public:
    enum Kind { Source = 0, View = 1, Standalone = 2 };
    enum { Unnumbered = -13 };

    CFxCoreDataItem(CFxCoreDataList* list, int32_t systemNumber);
    ~CFxCoreDataItem() override;
    CFxCoreDataItem(const CFxCoreDataItem&) = delete;
    CFxCoreDataItem& operator=(const CFxCoreDataItem&) = delete;

    int SendToOwner(int message, FX_LPARAM lparam);
    void Setup(const coreNameInstrument& instrument, int32_t kind);
    void AddInput(CFxCoreDataItem* source, fxDataPointArray* line);
    void Recalculate(int32_t kind, bool notify);
    void Update(const coreUpdateDpa* payload);
    void NotifyState(int message);
    void RequestLimits(int message);
    void Detach(CFxCoreDataItem* leaving);
    CFxCoreDataItem* GetRoot() const;
    CFxCoreDataItem* FirstInputBase();
    int ApplyPeriod(const namePeriod* period);
    void ApplyRules();
    void NotifyLineStudies(int32_t kind);
    bool HasDependant(const CFxCoreDataItem* item) const;
    bool DependsOn(const CFxCoreDataItem* item) const;
    void RemoveSubscriber(const CORE_OBJECT_SYSTEM& who);
    void EndSubscriberWalk();

    // line studies
    int32_t OutputPosition(const fxDataPointArray* line) const;
    void AddLineStudy(fxDataPointArray* line, const CORE_OBJECT_SYSTEM& tool);
    void RemoveLineStudy(const void* tool, bool deleteTool);
    void EndLineStudyWalk();

    // Every change of the instrument goes through here: it moves the stamp
    // that tells update records to copy the instrument again.
    void SetInstrument(const coreNameInstrument& name)
    {
        instrument = name;
        ++instrumentStamp;
    }

    CFxCoreDataList* list;
    int32_t kind = Standalone;
    coreNameInstrument instrument;
    uint64_t instrumentStamp = 1;
    std::unique_ptr<CSubscribeData> owner;
    int32_t sourcesNeeded = 0;
    std::vector<std::unique_ptr<CFxInData>> inputs;
    std::vector<std::unique_ptr<CFxInData>> outputs;
    std::vector<CFxCoreDataItem*> dependants;
    std::vector<std::unique_ptr<CSubscribeData>> subscribers;
    // Depth of walks over the subscribers; removals wait until it is 0.
    int subscriberBusy = 0;
    // Bound drawing tools, in binding order. While a walk over them runs
    // (lineStudyBusy > 0) removals only mark them; the outermost walk purges.
    std::vector<std::unique_ptr<CFxCoreSahpeItem>> lineStudies;
    int lineStudyBusy = 0;
    int32_t providerMark = -1;
    intptr_t anchor = -1;
    int32_t systemNumber;
    int32_t loadingKey = 0;
    int32_t savedNumber = 0;
    bool settingsLoaded = false;

private:
    namePeriod ComputedPeriod() const;
    void WriteChain();
};

class CFxCoreDataList
{
public:
    explicit CFxCoreDataList(CCore* core);
    ~CFxCoreDataList();
    CFxCoreDataList(const CFxCoreDataList&) = delete;
    CFxCoreDataList& operator=(const CFxCoreDataList&) = delete;

    // Every data-point-array message the core's switch hands over.
    int HandleMessage(int message, FX_WPARAM wparam, FX_LPARAM lparam);
    // Called by the core for CORE_SYSTEM_IS_LOADING before it re-broadcasts the message.
    void SystemIsLoading(const coreStateLoading* state);
    // Frees every array; called by the core before its modules go.
    void FreeAll();

    CFxCoreDataItem* IsMember(const void* handle) const;
    CFxCoreDataItem* FindBySystemNumber(int32_t number) const;
    CFxCoreDataItem* CreateArray(void* provider, const coreNameInstrument& instrument, int32_t argument1,
                                 int32_t argument2, int32_t uniqueNumber, const coreDpaSettingsNode& node);
    CFxCoreDataItem* MakeArray(void* provider, const coreNameInstrument& instrument, CFxCoreDataItem* source,
                               coreListCreateData* sourceLines, int32_t argument1, int32_t kind, int32_t argument2,
                               int32_t systemNumber, const coreDpaSettingsNode& node);
    CFxCoreDataItem* FindSource(void* provider, const coreNameInstrument& instrument) const;
    void ReleaseUnused();
    void Append(CFxCoreDataItem* item);

    int Send(void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam);
    // The core itself as the target of settings nodes worked on here.
    void* CoreHandle() const { return m_core; }
    static int SendToCore(void* core, int message, FX_WPARAM wparam, FX_LPARAM lparam);
    bool Stopped() const;
    bool CoreLoading() const;
    bool UndoBusy() const;
    int32_t LoadingState() const { return m_loadingState; }
    int32_t Counter() const { return m_counter; }
    int Count() const { return int(m_items.size()); }
    CFxCoreDataItem* At(int index) const { return m_items[size_t(index)].get(); }

    // Walks that send messages keep every array alive until they end: a
    // release asked for meanwhile runs once the outermost walk is over.
    class WalkGuard
    {
    public:
        explicit WalkGuard(CFxCoreDataList* list, bool releaseAfter = true);
        ~WalkGuard();
        WalkGuard(const WalkGuard&) = delete;
        WalkGuard& operator=(const WalkGuard&) = delete;

    private:
        CFxCoreDataList* m_list;
        bool m_releaseAfter;
    };

    // Dependants are walked from a copy kept on a shared stack, so that a
    // receiver that attaches or detaches arrays cannot make the walk skip or
    // revisit anyone; the stack keeps its capacity, so walks allocate nothing
    // once it has grown.
    size_t PushDependants(const CFxCoreDataItem* item);
    CFxCoreDataItem* Stacked(size_t index) const { return m_stack[index]; }
    void PopTo(size_t size) { m_stack.resize(size); }

private:
    void DeleteItem(CFxCoreDataItem* item);
    void Rename(CFxCoreDataItem* item, const coreNameInstrument& name);
    void RefreshLimitsDown(CFxCoreDataItem* item, int depth);
    void ConnectWalk(CFxCoreDataItem* item, coreStateConnect* record, int depth);
    void RenameDependants(CFxCoreDataItem* item, fxDataPointArray* line, int depth);
    void NotifyDependantsLineStudies(CFxCoreDataItem* item, int32_t kind, int depth);
    void SourcePeriod(CFxCoreDataItem* item, namePeriod* out, int depth);
    std::vector<CFxCoreDataItem*> WatchedBases(const coreListObjectSystem* who, bool askLimits);
    int AddSources(CFxCoreDataItem* item, const coreListCreateData* lines);
    int DirectRegistration(coreCreateDpaItem* record);
    void Rebuild(CFxCoreDataItem* item, coreRebuildDpa* record);
    void HistoryRequest(const coreListObjectSystem* who, const coreDataRequest* request);

    // line studies and saved arrays
    int LineStudyMessage(CFxCoreDataItem* item, int message, FX_WPARAM wparam, FX_LPARAM lparam);
    void SaveRequest(CFxCoreDataItem* item, const coreSzNode* node);
    void LoadRequest(CFxCoreDataItem* item, const coreSzNode* node);
    int SaveChain(CFxCoreDataItem* item, const coreSzNode* node);
    void SaveChainItem(CFxCoreDataItem* item, CXMLWorkData& element, int depth);
    int ReadChain(CFxCoreDataItem* item, coreGetDpaData* record);
    fxDataPointArray* ReadChainItem(CFxCoreDataItem* target, CXMLWorkData& entry, int depth);
    int ChainText(CFxCoreDataItem* item, coreDpaChainText* record, bool secondForm);
    void AppendChainText(CFxCoreDataItem* item, QString& text, bool secondForm, int depth);

    CCore* m_core;
    std::vector<std::unique_ptr<CFxCoreDataItem>> m_items;
    // The handles of m_items, so that a handle a module passes in is checked
    // in constant time whatever the number of arrays.
    std::unordered_set<const void*> m_members;
    int32_t m_loadingState = 0;
    int32_t m_counter = 0;
    int m_walkDepth = 0;
    bool m_releasePending = false;
    bool m_releasing = false;
    std::vector<CFxCoreDataItem*> m_stack;
};
