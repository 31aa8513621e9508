#include "modules/quotes/listindicator.h"

#include "modkit/records/coremessages.h"
#include "modkit/records/quoterecords.h"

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

int CListIndicator::request(void*, int message, FX_WPARAM, FX_LPARAM)
{
    ++m_requests;
    m_lastRequest = message;
    return 0;
}
