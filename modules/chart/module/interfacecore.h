// The chart's calls to the core about data sources and their drawing tools:
// each builds one record, sends it and turns the answer into a value. The
// answer buffers are kept and reused, so listing tools and following paths
// allocate nothing per call beyond growing the tool list.
#pragma once

#include "modkit/records/dparecords.h"

#include <vector>

class CModule;
class CVLineStudy;
class CVPrimitive;
struct coreNameInterface;

namespace Interface {

// A tool list for CORE_GET_LIST_LS with the storage of its entries.
class CoreLsListForDpaWrap : public coreLsListForDpa
{
public:
    CoreLsListForDpaWrap();
    virtual ~CoreLsListForDpaWrap() = default;
    // Exactly count entries, each {0, null}; the entry pointer is null for 0.
    CoreLsListForDpaWrap& resize(int count);
    int size() const { return int(m_entries.size()); }

private:
    std::vector<CORE_OBJECT_SYSTEM> m_entries;
};

class Core
{
public:
    explicit Core(CModule* module) : m_module(module) {}

    int InsertTranslate(const char* context, const char* key, const char* text);
    void* GetInterface(const char* type, const char* owner, const char* name);
    void* GetInterface(const coreNameInterface& key);
    // The sources the given one depends on (at most 1024), valid until the next call.
    coreDpaPath* GetFullPathHandleDpa(void* source);
    int GetNumberOwnerLine(void* source);
    int GetNumberPointArray(fxDataPointArray* array);
    int AddLs(CVLineStudy* tool);
    int DelLs(void* first, void* second);
    int DelSafeLs(void* first, void* second);
    int GetCountLs(CVPrimitive* primitive);
    // Up to count tools of the primitive's source, valid until the next call.
    coreLsListForDpa* GetListLs(CVPrimitive* primitive, int count);

private:
    int send(int message, const void* wparam, const void* lparam);

    CModule* m_module;
    CoreLsListForDpaWrap m_list;
    std::vector<void*> m_path = std::vector<void*>(1024);
    coreDpaPath m_pathRecord{nullptr, 0};
};

} // namespace Interface
