// The time scroll bar of a chart window: how many slots a page shows, the
// value one past the last slot shown, and the value the layers last read.
// Least form; the chart-window issues give it its widget and rules.
#pragma once

class CTimeScrollBar
{
public:
    int value() const { return m_value; }
    void setValue(int value) { m_value = value; }

    // Rows the bar takes under the time axis.
    int height() const { return m_height; }
    void setHeight(int height) { m_height = height; }

    int m_nScreenDataPoints = 100;
    // The value as the layers last read it while painting.
    int m_nValue = 0;

private:
    int m_value = 0;
    int m_height = 0;
};
