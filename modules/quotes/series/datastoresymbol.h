// The quote module's client of the local history store for one instrument
// and period of one provider: opens the stored series, reads its points and
// counts, and hands new points to the store. A store that refuses (game
// mode) or answers without data gives no points.
#pragma once

#include "modkit/records/historystorerecords.h"

class CSeriesHost;

class CDataStoreSymbol
{
public:
    enum { MaxPoints = 300000 };

    CDataStoreSymbol(CSeriesHost* host, void* owner, void* store, const coreNameInstrument& identity, int pointSize);
    ~CDataStoreSymbol();
    CDataStoreSymbol(const CDataStoreSymbol&) = delete;
    CDataStoreSymbol& operator=(const CDataStoreSymbol&) = delete;

    int OpenSymbol();
    void CloseSymbol();
    bool isOpen() const { return m_symbol != nullptr; }
    int GetCountData(int32_t from, int32_t to);
    int GetCountData();
    int32_t GetFirstTime();
    int32_t GetLastTime();
    // 0 with a buffer (the caller frees it with std::free) and its count; 1
    // with null and 0 when there is nothing.
    int GetSymbolData(char*& points, int& count, int32_t from, int32_t to);
    int GetSymbolData(char*& points, int& count);
    void InsertSymbolData(const void* points, int count);
    int pointSize() const { return m_pointSize; }

private:
    int send(int message, void* record, FX_LPARAM lparam = 0);
    int count(GET_SYMBOL_DATA_REQUEST& request);
    int32_t oneTime(int32_t mode);
    int read(GET_SYMBOL_DATA_REQUEST& request, int wanted, char*& points, int& count);

    CSeriesHost* m_host;
    void* m_owner;
    void* m_store;
    void* m_symbol = nullptr;
    coreNameInterface m_provider;
    coreNameInstrument m_identity;
    int m_pointSize;
};
