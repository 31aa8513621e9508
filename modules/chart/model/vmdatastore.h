// The output lines of one data source as a set of typed views.
#pragma once

#include "modules/chart/model/vmdataline.h"

#include <vector>

class CVMDataStore
{
public:
    CVMDataStore() = default;
    CVMDataStore(const CVMDataStore&) = delete;
    CVMDataStore& operator=(const CVMDataStore&) = delete;
    virtual ~CVMDataStore();

    // Binds one line per array of the record (the record's list is borrowed).
    void Create(const coreListCreateData* list);
    void Update(const coreListCreateData* list);
    CVMDataLine* operator[](unsigned index);
    CVMDataLine* FindLineByName(const QString& name);
    int ClearData();
    void Clear();
    CVMDataLine* AddLine();
    int count() const { return m_count; }

private:
    int m_count = 0;
    fxDataPointArray** m_arrays = nullptr;
    bool m_ownArrays = false;
    std::vector<CVMDataLine> m_lines;
    int32_t m_word = 0;
};
