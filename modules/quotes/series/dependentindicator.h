// The price series a chart shows: derived from a head series' array, with its
// own candle array, a time frame built from the head's candles, time limits,
// a maximum number of shown candles, the look the chart reads from the
// array's record, a property page, and its saved forms (workspace, defaults
// document, clipboard, undo).
#pragma once

#include "modules/quotes/series/baseindicator.h"
#include "modules/quotes/timeperiod.h"

#include <QStringList>

#include <vector>

class CTimeFrameListProperty;
class CListOwnerProperty;
class CDateTimeProperty;

class CDependetIndicator : public CBaseIndicator
{
public:
    enum { DefaultShown = 1000, PageNameUnits = 255 };

    CDependetIndicator(CSeriesHost* host, void* dpa, const coreNameInstrument& identity,
                       const coreLimitTimeForData* limits, const coreListCreateData* sources, int viewType);
    ~CDependetIndicator() override;

    int isHeadData() const override { return 0; }
    int getInfoAboutDpa(coreListCreateData* out) override;
    int calculat(unsigned kind) override;
    void RenameDpaForSystem(const QString& name) override;
    int getName(coreNameInstrument& out) const override;
    int applyProperty(const PROPERTY_PAGE* page, int flag) override;
    int Serialize(CXMLWorkData* node, int mode, int undo) override;
    int32_t getLastDateTime() const override;
    int32_t getFirstDateTime() const override;
    void getLimitDate(coreLimitTimeForData* out) const override;
    int changeLimitData(int32_t start, int32_t stop, bool setStart, bool setStop) override;
    int changeLimitStartData(int32_t seconds) override;
    void saveStartParam() override;
    void WriteStartParam(CXMLWorkData* node, bool applyLimits) override;
    void SaveStartParam(CXMLWorkData* node) override;
    void GetWorkTimePeriod(namePeriod* out) const override;
    void changeViewType(int type) override;
    int ChangeNameDateType(void* dpa, const coreNameInstrument& identity, fxDataPointArray* source) override;
    int ChangeEnableLenCount(int count) override;
    void coreCreateUndoStart() override;
    void coreCreateUndoRead(const coreUndoStart* record) override;
    void* getCoreHandle() const override;
    int ChangeNameTimeFrameForOwner(const namePeriod& period) override;
    void setShowCandleEnabled(int count) override { m_shown = count; }
    void ClearData() override {}
    void CombineData() override {}

    void inicLimitData();
    void CheckLenData(bool notify);
    int getCurrentIndexForListPeriod() const;
    void createMyListPeriod(QStringList& names);
    int GetCurrentNameIndexTimeFrame(QString* name) const;
    void ChangeNameIndexTimeFrame(int index, bool notify);
    void recalcAllData();
    int recalcAllDataSimple();
    int recalcAllForTimeFrame();
    void updateLastValue();
    void updateLastValueSimple();
    int updateLastForTimeFrame();
    int ChangeNameDateTypeDirect(void* dpa, const coreNameInstrument& identity, fxDataPointArray* source);
    QString getFullNameIndicator(int length = PageNameUnits) const;
    // The tick-data choice: type 1 keeps history only, the hour either side
    // of time; any other type takes real-time data with history.
    void ChangeLimitDataForTick(int type, int32_t time);
    void inicProperty(const QString& name);
    void setStartParam(bool applyLimits);
    int SerializeSaveFxDataPointArray(CXMLWorkData* node, fxDataPointArray* record, int number);
    int SerializeLoadFxDataPointArray(CXMLWorkData* node, fxDataPointArray* record, int number);

    CCandleDpa* own() const { return m_own.get(); }
    const time_period& timeFrame() const { return m_timeFrame; }
    const time_period& sourcePeriod() const { return m_sourcePeriod; }
    int timeFrameIndex() const { return m_tfIndex; }
    int shownCandles() const { return m_shown; }
    int hiddenCount() const { return m_own ? m_own->hidden() : 0; }
    const std::vector<time_period>& periods() const { return m_periods; }
    CListOwnerProperty* symbolRow() const { return m_symbolRow; }
    void forgetRows();

private:
    bool isSimple() const;
    bool isTickSource() const { return m_sourcePeriod.isTicks(); }
    const char* startParamName() const { return isTickSource() ? "DepDpaTick" : "DepDpaCandle"; }
    void unlinkOwn();
    void linkOwn();
    void refreshRows();
    void readLimits(CXMLWorkData* node);
    time_period readTimeFrame(CXMLWorkData* node) const;
    void applyTimeFrameToOwnRecord();
    fxDataPointArray* baseRecord() const { return m_data ? m_data->record() : nullptr; }
    int headCount() const { return m_data ? m_data->count() : 0; }

    std::unique_ptr<CCandleDpa> m_own;
    void* m_lastMemory = nullptr;
    int m_lastCount = 0;
    time_period m_sourcePeriod;
    time_period m_timeFrame;
    int m_tfIndex = 0;
    CTimeFrameListProperty* m_tfRow = nullptr;
    CListOwnerProperty* m_symbolRow = nullptr;
    CDateTimeProperty* m_dateRow = nullptr;
    std::vector<time_period> m_periods;
    QStringList m_periodKeys;
    int m_shown = DefaultShown;
    // The look as the page rows edit it: aligned copies of the packed record's
    // words, taken before the rows read and written back after they changed.
    void lookFromRecord();
    void lookToRecord();
    int32_t m_viewType = 1;
    int32_t m_colour = 0;
    int m_weight = 1;
};
