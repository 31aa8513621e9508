// The module's list of price series, as far as the module object needs it:
// which messages are requests about price series, and the place they are
// answered. The series themselves are not built yet: every request is
// counted and answered 0, as a request about an unknown series is.
#pragma once

#include "modkit/records/corerecords.h"

class CListIndicator
{
public:
    virtual ~CListIndicator() = default;

    // The data-point-array, undo, property and delivery messages that are
    // about the module's own price series.
    static bool isPriceSeriesMessage(int message);

    virtual int request(void* object, int message, FX_WPARAM wparam, FX_LPARAM lparam);
    // The history store stops, or the module does: the series keep what they have.
    virtual void CombineData() { ++m_combined; }

    int requests() const { return m_requests; }
    int lastRequest() const { return m_lastRequest; }
    int combined() const { return m_combined; }

private:
    int m_requests = 0;
    int m_lastRequest = 0;
    int m_combined = 0;
};
