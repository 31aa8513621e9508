// The module's list of price series and the requests about them: which
// messages are about price series, which series a request is for, what the
// series does with it and what the module answers.
#pragma once

#include "modkit/records/corerecords.h"
#include "modules/quotes/series/baseindicator.h"

#include <memory>
#include <vector>

class CSeriesHost;

class CListIndicator
{
public:
    CListIndicator() = default;
    virtual ~CListIndicator();
    CListIndicator(const CListIndicator&) = delete;
    CListIndicator& operator=(const CListIndicator&) = delete;

    // The data-point-array, undo, property and delivery messages that are
    // about the module's own price series.
    static bool isPriceSeriesMessage(int message);

    void setHost(CSeriesHost* host) { m_host = host; }
    virtual int request(void* object, int message, FX_WPARAM wparam, FX_LPARAM lparam);
    // The history store stops, or the module does: the series keep what they have.
    virtual void CombineData();

    int addItem(CBaseIndicator* series);
    void deleteItem(CBaseIndicator* series);
    bool isMyIndicator(const void* series) const;
    CBaseIndicator* isMyOwner(const void* dpa) const;
    void ResetConnectState();
    void clear();
    int count() const { return int(m_items.size()); }
    CBaseIndicator* at(int i) const { return m_items[size_t(i)].get(); }

    int requests() const { return m_requests; }
    int lastRequest() const { return m_lastRequest; }
    int combined() const { return m_combined; }

private:
    CBaseIndicator* own(FX_WPARAM wparam) const;
    int createIndicator(coreCreateIndicator* record);
    int deleteIndicator(CBaseIndicator* series);
    int saveLoadRequest(CBaseIndicator* series, int message, const coreSzNode* node);
    int updateForHistData(CBaseIndicator* series, const fxtrAnswerDataRequest* answer);
    int upDateDpa(CBaseIndicator* series, const fxtrUpdateQuote* quote);
    void writeGoneData(const fxtrAnswerDataRequest* answer);
    int showProperty(CBaseIndicator* series);
    int showUserDlg(CBaseIndicator* series, int32_t* result);
    int undoStart(const coreUndoStart* record);
    int undoCopyPaste(int message, const coreUndoEntry* item);
    int copyObject(coreCopyObject* record);
    int applyProperty(const PROPERTY_CHANGE* change);
    int initUserDlg(PROPERTY_PAGE* page);

    CSeriesHost* m_host = nullptr;
    std::vector<std::unique_ptr<CBaseIndicator>> m_items;
    int m_requests = 0;
    int m_lastRequest = 0;
    int m_combined = 0;
};
