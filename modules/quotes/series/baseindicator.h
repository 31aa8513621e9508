// The price series the quote module provides for the charts' data-point
// arrays. The head series is the root of the core's chain for one
// instrument identity: it is filled from the history store, the history
// server and live quotes. The dependent series (dependentindicator.h) is
// derived from a head series for the chart that shows it.
#pragma once

#include "modkit/gui/propertywork.h"
#include "modkit/records/dparecords.h"
#include "modkit/records/xmlrecords.h"
#include "modules/quotes/series/candledpa.h"
#include "modules/quotes/series/datastoresymbol.h"
#include "modules/quotes/series/serieshost.h"

#include <memory>
#include <stdexcept>

// A forward declaration is enough here, because the class is used in this header through pointers
// alone.
class CXMLWorkData;

// Ties one core array handle to the price array behind it and to the host through which messages
// go out. The virtual methods let the core side treat a head and a dependent series alike: the
// bodies given here are the head's answers, and CDependetIndicator replaces those that concern a
// chart's own window, look and time frame.
class CBaseIndicator
{
public:
    // The head series.
    CBaseIndicator(CSeriesHost* host, void* dpa, const coreNameInstrument& identity, const coreLimitTimeForData* limits,
                   FX_DPA_CORE_CALLBACK callback, void* store, int precision);
    // Virtual, so that deleting a dependent series through a base pointer also runs its own
    // destructor, which drops the property rows before the arrays they point into.
    virtual ~CBaseIndicator();
    // A copy would answer for the same core handle and would need a second owner for the arrays
    // and the store client, so copying is ruled out.
    CBaseIndicator(const CBaseIndicator&) = delete;
    CBaseIndicator& operator=(const CBaseIndicator&) = delete;

    // Calculation entry handed to the core: object, update kind.
    static int CalcFunction(void* object, int32_t kind);

    virtual int isHeadData() const { return 1; }
    virtual int getInfoAboutDpa(coreListCreateData* out);
    virtual int calculat(unsigned kind);
    virtual int updateBaseCandle(const fxtrCandle* candle);
    virtual void RenameDpaForSystem(const QString&) {}
    virtual int getName(coreNameInstrument& out) const;
    virtual int GetHistData(coreDataRequest* request);
    virtual int applyProperty(const PROPERTY_PAGE*, int) { return 0; }
    virtual int Serialize(CXMLWorkData*, int, int) { return 0; }
    virtual int32_t getLastDateTime() const;
    virtual int32_t getFirstDateTime() const;
    virtual void getLimitDate(coreLimitTimeForData* out) const;
    // A head has no chart window to move, so the limit, view and length requests do nothing here
    // and return 0. CDependetIndicator gives them their effect.
    virtual int changeLimitData(int32_t, int32_t, bool, bool) { return 0; }
    virtual int changeLimitStartData(int32_t) { return 0; }
    virtual void saveStartParam() {}
    virtual void WriteStartParam(CXMLWorkData*, bool) {}
    virtual void SaveStartParam(CXMLWorkData*) {}
    // Leaves the output as it was, so a caller that may be talking to a head has to initialise the
    // period first.
    virtual void GetWorkTimePeriod(namePeriod*) const {}
    virtual void changeViewType(int) {}
    virtual int ChangeNameDateType(void* dpa, const coreNameInstrument& identity, fxDataPointArray* source);
    virtual int ChangeEnableLenCount(int) { return 0; }
    virtual void coreCreateUndoStart() {}
    virtual void coreCreateUndoRead(const coreUndoStart*) {}
    virtual void* getCoreHandle() const;
    // A result of 0 means that no time frame was switched; a dependent series returns 1 after a
    // switch.
    virtual int ChangeNameTimeFrameForOwner(const namePeriod&) { return 0; }
    virtual void setShowCandleEnabled(int) {}
    virtual void ClearData();
    virtual void CombineData();

    // A null handle matches no series, not even one whose own handle is null.
    bool isMyOwner(const void* dpa) const { return dpa && dpa == m_dpa; }
    bool isIdenticalName(const coreNameInstrument& identity) const;
    int SubscribeRtData(int stop);
    int changeLimitDate(const coreLimitTimeForData* limits, bool apply);
    int changeLimitDateForRt(const coreLimitTimeForData* limits);
    int changeConnect(coreStateConnect* state);
    int updateForHistData(const fxtrAnswerDataRequest* answer);
    int insertDataPoints(const void* points, int count, bool store);
    int GetHistData(int count, int tag);
    int GetHistData(int32_t from, int32_t to, int tag);
    int GetHistForLimitData(const coreLimitTimeForData& limits, int tag);
    int GetSymbolData(int32_t from, int32_t to);
    int GetSymbolData();
    int GetSymbolForLimitData(const coreLimitTimeForData& limits);
    void applyLimitDate(int kind);
    void setFirstData();
    void setLastData();
    void changeWorkForReciveRt(int mode);
    void createAccumulationData();
    static int32_t getMinStepData(const namePeriod& period);

    // This is the core's handle for the array, the value sent along in messages; the points are
    // reached through data().
    void* dpa() const { return m_dpa; }
    // The series keeps ownership of what these getters return, so the pointers must not be deleted
    // or kept beyond its lifetime.
    CCandleDpa* data() const { return m_data.get(); }
    CCandleDpa* accumulation() const { return m_accum.get(); }
    CDataStoreSymbol* store() const { return m_store.get(); }
    const coreLimitTimeForData& limits() const { return m_limits; }
    int accumulateMode() const { return m_accumulate; }
    bool subscribed() const { return m_subscribed; }
    bool historyRequested() const { return m_histRequested; }
    int connectionState() const { return m_connectState; }
    void resetConnectState() { m_connectState = 0; }
    bool loaded() const { return m_loaded; }
    void setLoaded() { m_loaded = true; }
    CPropertyWork* page() const { return m_page.get(); }
    CListOnePropery* rows() const { return m_rows.get(); }

protected:
    // The base part of a dependent series: a view of source.
    CBaseIndicator(CSeriesHost* host, void* dpa, const coreNameInstrument& identity, const coreLimitTimeForData* limits,
                   fxDataPointArray* source);
    // Names this series as a subscriber; a dependent series passes it to the host to drop the
    // subscription under its old name.
    CORE_OBJECT_SYSTEM requester() const;
    void sendUpdate(int kind);
    void sendCalc(int kind);

    CSeriesHost* m_host;
    void* m_dpa;
    // Members are destroyed in reverse order of declaration, so the rows and the page below go
    // before the arrays. Keep that order when adding fields.
    std::unique_ptr<CCandleDpa> m_data;
    std::unique_ptr<CCandleDpa> m_accum;
    FX_DPA_CORE_CALLBACK m_callback = nullptr;
    std::unique_ptr<CDataStoreSymbol> m_store;
    int32_t m_lastPointTime = -1;
    int32_t m_systemNumberMark = -1;
    // In a dependent series kind 0 bounds both ends and kind 1 the start alone, while flag 0 makes
    // it ignore live updates.
    coreLimitTimeForData m_limits;
    bool m_histRequested = false;
    int m_rowTag = -1;
    std::unique_ptr<CPropertyWork> m_page;
    std::unique_ptr<CListOnePropery> m_rows;
    int m_connectState = 0;
    bool m_loaded = false;
    int m_accumulate = 1;
    bool m_subscribed = false;
};
