// The module-side store of a data-point array: a time-ordered run of
// fixed-size points of one instrument, with the record through which the core
// and the charts read it. An array either owns its point memory or is a view
// of another array's record (its source), whose points it reads in place.
// Other modules link this class; it keeps no lock (its owner serialises).
#pragma once

#include "modkit/records/dparecords.h"

#include <cstdint>

// Where an array tells the core that its memory is about to change or has
// changed; null sends nothing.
class CDpaCommandSink
{
public:
    virtual ~CDpaCommandSink() = default;
    virtual int sendToCore(int message, FX_WPARAM wparam, FX_LPARAM lparam) = 0;
    // While a workspace loads, no stop or start notice goes out.
    virtual bool workspaceLoading() const = 0;
};

class CDataPointArray
{
public:
    enum { DefaultStep = 300, LimitFloor = 10, DropAtLimit = 10, FullLimit = 300000 };

    // Own memory of 300 zeroed points; throws std::bad_alloc ("Error Memo for List") when it cannot be had.
    CDataPointArray(void* handle, const coreNameInstrument& identity, const DATA_POINT_VIEW* columns, int count,
                    int limit, CDpaCommandSink* sink = nullptr);
    // A view of source's points.
    CDataPointArray(void* handle, const coreNameInstrument& identity, fxDataPointArray* source,
                    CDpaCommandSink* sink = nullptr);
    virtual ~CDataPointArray();
    CDataPointArray(const CDataPointArray&) = delete;
    CDataPointArray& operator=(const CDataPointArray&) = delete;

    static int getLenOneDpa(const DATA_POINT_VIEW* columns, int count);

    fxDataPointArray* record() { return &m_rec; }
    const fxDataPointArray* record() const { return &m_rec; }
    int count() const { return m_rec.pointCount; }
    int capacity() const { return m_capacity; }
    int limit() const { return m_limit; }
    int step() const { return m_step; }
    int pointSize() const { return m_pointSize; }
    bool isLinked() const { return m_source != nullptr; }
    fxDataPointArray* source() const { return m_source; }
    // Points kept at the front of the memory but not shown.
    int hidden() const { return m_hidden; }
    void setSink(CDpaCommandSink* sink) { m_sink = sink; }

    void countIncMemoData(int n);
    char* getDataForIndex(int i) const;
    char* getDataForIndex(char* buffer, int n, int i) const;
    int32_t timeAt(int i) const;
    int32_t getFirstDateTime() const;
    int32_t getLastDateTime(int k = 0) const;
    int findCandleForTime(int32_t t, int fromEnd) const;
    int findNearestCandle(int32_t t, int fromEnd, int32_t& distance) const;

    int addInEndList(const void* point, bool replaceLast);
    int insertDataPoints(const void* block, int n);
    int changeData(const void* points, int n);
    // Takes buffer (malloc'd, bytes long, n points) as the new memory.
    int replaceMemo(char* buffer, int bytes, int n);
    int changeSizeMaxMemo(int n);
    int ReInicMemoForData(int n, bool notify);
    int chekForData(int32_t from, int32_t to);
    int shiftMemoLeft(int k);
    char* getFirstFree();
    char* getFreePosAfter(char* after, const void* point);
    void* synchronize();
    void changeStateExData(fxDataPointArray* source);
    void ReinicNewData(void* handle, const coreNameInstrument& identity, fxDataPointArray* source);

    // The view hides the first k shown points (own memory or linked), or shows
    // n of the points from the first shown one on; both stay within the memory.
    void hideFront(int k);
    void setShownCount(int n);
    // All hidden points are shown again.
    void unhide();

    void getName(coreNameInstrument& out) const;
    void getBaseName(coreNameInstrument& out) const;
    void copyName(const coreNameInstrument& identity);
    int copyDataView(const DATA_POINT_VIEW* columns, int n);
    void freeMemoForObject();
    void setShowType();

    void setStopCommand(FX_LPARAM a);
    void setStartCommand(FX_LPARAM a);
    void setCalcCommand(FX_LPARAM a);

protected:
    // Points held by the memory: the hidden ones and the shown ones.
    int used() const { return m_hidden + m_rec.pointCount; }
    char* memoryStart() const;
    int totalInSource() const;
    void send(int message, FX_LPARAM a, bool gated);
    void refreshView();
    // Tick points: several may share one second.
    bool holdsTicks() const;

    fxDataPointArray m_rec;
    int m_step = DefaultStep;
    int m_capacity = DefaultStep;
    int m_limit = DefaultStep;
    int m_pointSize = 0;
    fxDataPointArray* m_source = nullptr;
    char* m_memory = nullptr;
    int m_hidden = 0;
    CDpaCommandSink* m_sink = nullptr;
};
