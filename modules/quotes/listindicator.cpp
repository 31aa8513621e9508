/*
 * Owns the module's price series and carries out the core's requests on them. Everything enters
 * through request(): for many messages wparam is the address of a series, which own() looks up
 * before anything is called on it, while others pass a record or a data-point array that leads to
 * the series. createIndicator() makes a series and hands its address back in the record; the list
 * keeps it until deleteIndicator() or clear(). History and quotes go into the series first, and
 * the core is then told to calculate and update the array.
 */
#include "modules/quotes/listindicator.h"

#include "modkit/records/coremessages.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/records/quoterecords.h"
#include "modkit/settings/xmlworkdata.h"
#include "modules/quotes/series/dependentindicator.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/propertyrecords.h"

#include <algorithm>
#include <cstring>

// These are the messages that have a case in request(). A new one belongs in both places, because
// request() answers 0 to whatever has no case there.
bool CListIndicator::isPriceSeriesMessage(int message)
{
    switch (message) {
    case CORE_LOAD_REQUEST:
    case CORE_SAVE_REQUEST:
    case CORE_CREATE_INDICATOR:
    case CORE_GET_OUT_DPA_DATA:
    case CORE_GET_COUNT_OUT_DPA:
    case CORE_GET_COUNT_SOURCE_DPA:
    case CORE_GET_TYPE_SHOW:
    case CORE_CHANGE_LIMIT_DATE:
    case CORE_DELETE_INDICATOR:
    case CORE_GET_COUNT_LINKS:
    case CORE_GET_LIST_LINKS:
    case CORE_UPDATE_HIST_DATA:
    case CORE_CHANGE_CONNECT:
    case CORE_GET_LIMIT_DATE:
    case CORE_CHANGE_LIMIT_START_DATA:
    case CORE_SHOW_PROPERTY:
    case CORE_ST_COPY_OBJECT:
    case CORE_RENAME_DPA:
    case CORE_CHANGE_VIEW_TYPE:
    case CORE_CHANGE_LEN_DPA:
    case CORE_UNDO_START:
    case CORE_UNDO_COPY:
    case CORE_UNDO_PASTE:
    case CORE_SHOW_USER_DLG:
    case CORE_CHANGE_LIMIT_DATE_END:
    case CORE_CHANGE_OWNER_TIMEFRAME:
    case CORE_CHANGE_SHOW_CANDLE_COUNT:
    case CORE_CHANGE_LIMIT_RT:
    case CORE_REINIT_CONNECTION:
    case FXTR_ANSWER_DATA_REQUEST:
    case FXTR_UPDATE_QUOTE:
    case PROPERTY_CHANGE_DATA:
    case PROPERTY_INIT_USER_DLG:
        return true;
    default:
        return false;
    }
}

CListIndicator::~CListIndicator()
{
    clear();
}

void CListIndicator::clear()
{
    // A series may still combine its data into the store as it goes.
    while (!m_items.empty()) {
        // The series leaves the list before it is destroyed, so a lookup made while it goes finds
        // only the remaining ones. They go from the last to the first.
        std::unique_ptr<CBaseIndicator> last = std::move(m_items.back());
        m_items.pop_back();
        last.reset();
    }
}

// Takes ownership of series, which must come from new and have no other owner; null is refused
// with 1.
int CListIndicator::addItem(CBaseIndicator* series)
{
    if (!series)
        return 1;
    m_items.emplace_back(series);
    return 0;
}

void CListIndicator::deleteItem(CBaseIndicator* series)
{
    auto it = std::find_if(m_items.begin(), m_items.end(), [series](const auto& item) { return item.get() == series; });
    if (it == m_items.end())
        return;
    // The slot is erased first and the series destroyed at the end of the function, when the list
    // no longer shows it. An unknown address changes nothing.
    std::unique_ptr<CBaseIndicator> gone = std::move(*it);
    m_items.erase(it);
}

// Compares addresses without looking into the object, so a value that is no series at all may be
// passed and gives false.
bool CListIndicator::isMyIndicator(const void* series) const
{
    if (!series)
        return false;
    for (const auto& item : m_items)
        if (item.get() == series)
            return true;
    return false;
}

// Asks each series in turn whether the array is its own and returns the first that says yes, or
// null.
CBaseIndicator* CListIndicator::isMyOwner(const void* dpa) const
{
    for (const auto& item : m_items)
        if (item->isMyOwner(dpa))
            return item.get();
    return nullptr;
}

CBaseIndicator* CListIndicator::own(FX_WPARAM wparam) const
{
    void* object = reinterpret_cast<void*>(wparam);
    // The cast holds because the list stores CBaseIndicator pointers and only an address found
    // there gets this far.
    return isMyIndicator(object) ? static_cast<CBaseIndicator*>(object) : nullptr;
}

void CListIndicator::CombineData()
{
    ++m_combined;
    for (const auto& item : m_items)
        item->CombineData();
}

void CListIndicator::ResetConnectState()
{
    for (const auto& item : m_items)
        item->resetConnectState();
}

namespace {
template <typename T> T* as(FX_LPARAM value)
{
    return reinterpret_cast<T*>(value);
}

void writeInt(FX_LPARAM target, int32_t value)
{
    // A null target is allowed; the answer is then dropped.
    if (auto* out = reinterpret_cast<int32_t*>(target))
        *out = value;
}
} // namespace

int CListIndicator::request(void*, int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    ++m_requests;
    m_lastRequest = message;
    // Looked up for every message, although for some, such as CORE_CREATE_INDICATOR, wparam is a
    // record. The lookup then finds nothing, and those cases do not use series.
    CBaseIndicator* series = own(wparam);
    // The answer for an unknown series depends on the message: from CORE_SHOW_USER_DLG to
    // CORE_REINIT_CONNECTION it is 1, while the cases before them that need a series answer 0.
    switch (message) {
    case CORE_LOAD_REQUEST:
    case CORE_SAVE_REQUEST:
        return saveLoadRequest(series, message, as<const coreSzNode>(lparam));
    case CORE_CREATE_INDICATOR:
        return createIndicator(reinterpret_cast<coreCreateIndicator*>(wparam));
    case CORE_GET_OUT_DPA_DATA:
        return series ? series->getInfoAboutDpa(as<coreListCreateData>(lparam)) : 0;
    case CORE_GET_COUNT_OUT_DPA:
        // A series has one output array; an address that is not in the list counts as zero.
        writeInt(lparam, series ? 1 : 0);
        return 0;
    case CORE_GET_COUNT_SOURCE_DPA:
    case CORE_GET_TYPE_SHOW:
    case CORE_GET_COUNT_LINKS:
        writeInt(lparam, 0);
        return 0;
    case CORE_GET_LIST_LINKS:
        if (series && lparam)
            std::memset(reinterpret_cast<void*>(lparam), 0, 8);
        return 0;
    // Both limit messages go to one handler, and the flag is what tells it which of them came.
    case CORE_CHANGE_LIMIT_DATE:
        return series ? series->changeLimitDate(as<const coreLimitTimeForData>(lparam), true) : 0;
    case CORE_CHANGE_LIMIT_DATE_END:
        return series ? series->changeLimitDate(as<const coreLimitTimeForData>(lparam), false) : 0;
    case CORE_CHANGE_LIMIT_RT:
        return series ? series->changeLimitDateForRt(as<const coreLimitTimeForData>(lparam)) : 0;
    case CORE_DELETE_INDICATOR:
        return deleteIndicator(series);
    case CORE_UPDATE_HIST_DATA:
        if (series) {
            // The calculation follows the request so that it works on the state GetHistData()
            // leaves behind.
            series->GetHistData(as<coreDataRequest>(lparam));
            series->calculat(1);
        }
        return 0;
    case CORE_CHANGE_CONNECT:
        return series ? series->changeConnect(as<coreStateConnect>(lparam)) : 0;
    case CORE_GET_LIMIT_DATE:
        if (series)
            series->getLimitDate(as<coreLimitTimeForData>(lparam));
        return 0;
    case CORE_CHANGE_LIMIT_START_DATA:
        // Here wparam is the data-point array, not the series, so its owner is searched for;
        // lparam is the value itself, not a pointer.
        if (CBaseIndicator* owner = isMyOwner(reinterpret_cast<void*>(wparam)))
            return owner->changeLimitStartData(int32_t(lparam));
        return 0;
    case CORE_SHOW_PROPERTY:
        return showProperty(series);
    case CORE_SHOW_USER_DLG:
        return series ? showUserDlg(series, as<int32_t>(lparam)) : 1;
    case CORE_ST_COPY_OBJECT:
        return copyObject(reinterpret_cast<coreCopyObject*>(wparam));
    case CORE_RENAME_DPA: {
        auto* record = as<coreCreateIndicator>(lparam);
        // The first source line is read below, so a record without at least one line is refused.
        if (!series || !record || !record->sources || !record->sources->lines || record->sources->count < 1)
            return 1;
        return series->ChangeNameDateType(record->dpa, record->instrument, record->sources->lines[0]);
    }
    case CORE_CHANGE_VIEW_TYPE: {
        auto* type = as<const int32_t>(lparam);
        if (!series || !type)
            return 1;
        series->changeViewType(*type);
        return 0;
    }
    case CORE_CHANGE_LEN_DPA:
        // The number travels in lparam itself, unlike the view type above, which comes through a
        // pointer that may be null.
        return series ? series->ChangeEnableLenCount(int(lparam)) : 1;
    case CORE_CHANGE_SHOW_CANDLE_COUNT:
        if (!series)
            return 1;
        series->setShowCandleEnabled(int(lparam));
        return 0;
    case CORE_CHANGE_OWNER_TIMEFRAME: {
        auto* record = as<const coreOwnerChangeTimeFrame>(lparam);
        if (!series || !record)
            return 1;
        series->ChangeNameTimeFrameForOwner(record->instrument.period);
        return 0;
    }
    case CORE_REINIT_CONNECTION:
        if (!series)
            return 1;
        series->ClearData();
        return 0;
    case CORE_UNDO_START:
        return undoStart(reinterpret_cast<const coreUndoStart*>(wparam));
    case CORE_UNDO_COPY:
    case CORE_UNDO_PASTE:
        return undoCopyPaste(message, reinterpret_cast<const coreUndoEntry*>(wparam));
    case FXTR_ANSWER_DATA_REQUEST:
        return updateForHistData(series, as<const fxtrAnswerDataRequest>(lparam));
    case FXTR_UPDATE_QUOTE:
        return upDateDpa(series, as<const fxtrUpdateQuote>(lparam));
    case PROPERTY_CHANGE_DATA:
        return applyProperty(reinterpret_cast<const PROPERTY_CHANGE*>(wparam));
    case PROPERTY_INIT_USER_DLG:
        return initUserDlg(reinterpret_cast<PROPERTY_PAGE*>(wparam));
    default:
        return 0;
    }
}

int CListIndicator::createIndicator(coreCreateIndicator* record)
{
    if (!record || !m_host)
        return 1;
    auto* limits = reinterpret_cast<const coreLimitTimeForData*>(record->argument1);
    CBaseIndicator* series = nullptr;
    // A record with sources gives a dependent series built on them, marked 2; one without gives a
    // base series on the host's history store, marked 1.
    if (record->sources) {
        auto* dependent = new CDependetIndicator(m_host, record->dpa, record->instrument, limits, record->sources,
                                                 record->argument2);
        series = dependent;
        record->mark = 2;
        // Added before the saved parameters are read, so the list already owns the series if that
        // throws. The exception is only logged, and the creation still succeeds.
        addItem(series);
        if (record->node.document && record->node.node) {
            try {
                CXMLWorkData node(m_host->coreHandle(), record->node.document, record->node.node,
                                  m_host->sendCallback());
                dependent->WriteStartParam(&node, true);
                dependent->GetWorkTimePeriod(&record->instrument.period);
            } catch (...) {
                m_host->log(1, 5, QStringLiteral("CQuoteFeedModule::createIndicator"));
            }
        }
    } else {
        series = new CBaseIndicator(m_host, record->dpa, record->instrument, limits, record->core,
                                    m_host->historyStore(), m_host->precision(record->instrument));
        record->mark = 1;
        addItem(series);
    }
    // The core sends this address back as wparam. It has to be the CBaseIndicator pointer, the
    // type kept in the list, because own() compares plain addresses.
    record->object = series;
    record->calc = &CBaseIndicator::CalcFunction;
    return 0;
}

int CListIndicator::deleteIndicator(CBaseIndicator* series)
{
    if (!series)
        return 0;
    // Unsubscribing needs the series' name and address, so it comes before the delete. It is left
    // out for a series that is not head data or whose name cannot be had.
    if (series->isHeadData() && m_host) {
        coreNameInstrument identity;
        if (series->getName(identity) == 0) {
            CORE_OBJECT_SYSTEM who{m_host->ownInterface(), series};
            m_host->unsubscribe(who, identity);
        }
    }
    deleteItem(series);
    return 0;
}

int CListIndicator::saveLoadRequest(CBaseIndicator* series, int message, const coreSzNode* record)
{
    if (!series || !record || !m_host)
        return 0;
    // A series is loaded once; a second load could overwrite what has changed since.
    if (message == CORE_LOAD_REQUEST && series->loaded())
        return 0;
    try {
        CXMLWorkData node(m_host->coreHandle(), record->document, record->node, m_host->sendCallback());
        series->Serialize(&node, message == CORE_LOAD_REQUEST ? 1 : 0, 0);
        // Set only after Serialize() has returned, so a load that threw can be asked for again.
        if (message == CORE_LOAD_REQUEST)
            series->setLoaded();
    } catch (...) {
        m_host->log(1, 5, QStringLiteral("CQuoteFeedModule::saveLoadReQuest"));
    }
    return 0;
}

int CListIndicator::updateForHistData(CBaseIndicator* series, const fxtrAnswerDataRequest* answer)
{
    if (!m_host)
        return 0;
    // History answers for the module's own series are not taken in game mode.
    if (m_host->mode() == 1)
        return 0;
    m_host->log(1, 2, QStringLiteral("CQuoteFeedModule::updateForHistData"));
    if (!answer)
        return 0;
    // The answer may name a series that is gone or has been renamed meanwhile. Its points then go
    // to the store under the answer's own identity instead of into an array.
    if (series && series->isIdenticalName(answer->instrument)) {
        series->updateForHistData(answer);
        void* dpa = series->dpa();
        // The array is calculated first and updated second. Both messages carry 1 here and 0 for a
        // live quote in upDateDpa(). The update record is on the stack, so its address is valid
        // only during the call.
        m_host->sendToCore(CORE_CALC_DPA, reinterpret_cast<FX_WPARAM>(dpa), 1);
        coreUpdateDpa update{1, nullptr};
        m_host->sendToCore(CORE_UPDATE_DPA, reinterpret_cast<FX_WPARAM>(dpa), reinterpret_cast<FX_LPARAM>(&update));
        return 0;
    }
    writeGoneData(answer);
    return 0;
}

void CListIndicator::writeGoneData(const fxtrAnswerDataRequest* answer)
{
    if (!answer || !answer->points || answer->count <= 0)
        return;
    // The period decides the point type: letter 'I' with count 0 means ticks, while 'I' with count
    // 5 means candles. The size must fit the points in the answer, since InsertSymbolData() gets
    // only a pointer and a count.
    const bool ticks = answer->instrument.period.letter == 'I' && answer->instrument.period.count == 0;
    CDataStoreSymbol store(m_host, m_host->ownInterface(), m_host->historyStore(), answer->instrument,
                           ticks ? int(sizeof(fxtrTick)) : int(sizeof(fxtrCandle)));
    store.OpenSymbol();
    store.InsertSymbolData(answer->points, answer->count);
}

int CListIndicator::upDateDpa(CBaseIndicator* series, const fxtrUpdateQuote* quote)
{
    // A quote under another name is dropped, not written to the store as a history answer is.
    if (!series || !quote || !m_host || !series->isIdenticalName(quote->instrument))
        return 0;
    // The candle goes in before the messages, so that the core calculates with the new values.
    series->updateBaseCandle(&quote->candle);
    void* dpa = series->dpa();
    m_host->sendToCore(CORE_CALC_DPA, reinterpret_cast<FX_WPARAM>(dpa), 0);
    coreUpdateDpa update{0, nullptr};
    m_host->sendToCore(CORE_UPDATE_DPA, reinterpret_cast<FX_WPARAM>(dpa), reinterpret_cast<FX_LPARAM>(&update));
    return 0;
}

int CListIndicator::showProperty(CBaseIndicator* series)
{
    if (!series || !series->page() || !m_host)
        return 0;
    // Starts at 0, so the page counts as hidden, and is shown, when the window gives no answer.
    int32_t shown = 0;
    m_host->sendTo(m_host->mainWindow(), PROPERTY_IS_SHOW, reinterpret_cast<FX_WPARAM>(&series->page()->page()),
                   reinterpret_cast<FX_LPARAM>(&shown));
    if (shown != 0)
        return 0;
    m_host->sendTo(m_host->mainWindow(), PROPERTY_SHOW_PAGE, reinterpret_cast<FX_WPARAM>(&series->page()->page()),
                   0);
    // A page that was already open has returned above, so its rows are not set up again while the
    // user works in it.
    if (series->rows())
        series->rows()->inicWidget();
    return 0;
}

// The caller has to rule out a null series, as request() does; a series without a page gives 1.
int CListIndicator::showUserDlg(CBaseIndicator* series, int32_t* result)
{
    if (!series->page() || !m_host)
        return 1;
    fxwcShowDlg record;
    // Zeroed so that the result reads 0 if the window leaves the record alone.
    std::memset(&record, 0, sizeof(record));
    record.page = &series->page()->page();
    m_host->sendTo(m_host->mainWindow(), PROPERTY_SHOW_DLG, reinterpret_cast<FX_WPARAM>(&record), 0);
    if (result)
        *result = record.result;
    return 0;
}

int CListIndicator::copyObject(coreCopyObject* record)
{
    if (!record || !m_host)
        return 1;
    // The field is matched against the addresses of the series, as wparam is elsewhere, not
    // against their arrays.
    CBaseIndicator* series = own(reinterpret_cast<FX_WPARAM>(record->dpa));
    if (!series)
        return 1;
    try {
        CXMLWorkData node(m_host->coreHandle(), record->document, record->node, m_host->sendCallback());
        series->SaveStartParam(&node);
        // Comes after SaveStartParam(), which hands the node its parameters. An exception in
        // either makes the copy fail with 1, where saveLoadRequest() logs it and answers 0.
        node.writeParameters();
    } catch (...) {
        m_host->log(1, 5, QStringLiteral("CQuoteFeedModule::copyCPObject"));
        return 1;
    }
    return 0;
}

int CListIndicator::undoStart(const coreUndoStart* record)
{
    if (!record || !m_host)
        return 1;
    CBaseIndicator* series = isMyOwner(record->object);
    if (!series) {
        // No series here owns the object, so nothing would fill the undo step, and the core is
        // told to drop it.
        m_host->sendToCore(CORE_DROP_UNDO_STEP, reinterpret_cast<FX_WPARAM>(record->step), 0);
        return 1;
    }
    series->coreCreateUndoRead(record);
    return 0;
}

// Answers 0 only when no series in the list owns the object. An exception is logged and still
// answered with 1.
int CListIndicator::undoCopyPaste(int message, const coreUndoEntry* item)
{
    if (!item || !m_host)
        return 1;
    CBaseIndicator* series = isMyOwner(item->object);
    if (!series)
        return 0;
    try {
        CXMLWorkData node(m_host->coreHandle(), item->document, "UndoCandle", m_host->sendCallback());
        // Copy passes 0 to save the state and paste passes 1 to load it, as in saveLoadRequest().
        // The last argument is 1 for undo, where a normal save or load passes 0.
        series->Serialize(&node, message == CORE_UNDO_COPY ? 0 : 1, 1);
    } catch (...) {
        m_host->log(1, 5, QStringLiteral("CQuoteFeedModule::UndoCopyPasteData"));
    }
    return 1;
}

int CListIndicator::applyProperty(const PROPERTY_CHANGE* change)
{
    if (!change || !change->object)
        return 0;
    CBaseIndicator* series = own(reinterpret_cast<FX_WPARAM>(change->object));
    if (!series)
        return 0;
    // The undo step is started before the property is applied, while the series still has its old
    // values. Any other value of apply makes no step.
    if (change->apply == 1)
        series->coreCreateUndoStart();
    return series->applyProperty(change->page, change->apply);
}

int CListIndicator::initUserDlg(PROPERTY_PAGE* page)
{
    if (!page)
        return 0;
    CBaseIndicator* series = own(reinterpret_cast<FX_WPARAM>(page->owner.object));
    if (!series || !series->page())
        return 0;
    // The caller's page record is filled first, and the rows set up their widgets after that.
    series->page()->CopyWidgetParam(*page);
    if (series->rows())
        series->rows()->inicWidget();
    return 0;
}
