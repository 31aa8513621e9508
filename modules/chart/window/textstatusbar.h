// The chart's two fields in the main window's status bar: the time of the
// slot under the pointer and the price at its height.
#pragma once

#include "modkit/records/mainwindowrecords.h"

#include <QObject>

class CModule;
class CVGraphLayer;
class CVGraphWidget;
class QLabel;
class QPoint;

class CTextStatusBar : public QObject
{
public:
    // Registers the fields with the main window's status bar at once.
    CTextStatusBar(CModule* module, void* core);

    // The value label, or null when the status bar gave none.
    QLabel* initTextStatusBar();
    // The texts for the point over the layer; nothing once the main window closed.
    void setTextStatusBar(const CVGraphWidget* window, CVGraphLayer* layer, const QPoint& point);
    // The last texts stay.
    void clearTextStatusBar() {}
    // The quote servers changed: a time and price of the old ones is not
    // left standing.
    void forgetTexts();
    void SetMainWindowUp(bool up) { m_bMainWindowUp = up; }

    QLabel* timeLabel() const { return m_pTimeLabel; }
    QLabel* valueLabel() const { return m_pValueLabel; }
    const msb_text& timeField() const { return m_timeField; }
    const msb_text& valueField() const { return m_valueField; }

private:
    QLabel* Register(msb_text& field, void* statusBar, int orderKey, int width);

    CModule* m_module;
    void* m_core;
    msb_text m_timeField;
    msb_text m_valueField;
    QLabel* m_pTimeLabel = nullptr;
    QLabel* m_pValueLabel = nullptr;
    bool m_bMainWindowUp = true;
};
