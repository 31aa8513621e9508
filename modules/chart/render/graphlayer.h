// One drawing layer of a chart area: the series drawn on it, in order.
// Least form; "Chart rendering A" draws and hit-tests.
#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

#include <cfloat>
#include <vector>

class CVGraphArea;
class CVGraphWidget;
class CVPrimitive;
class QPainter;

class CVGraphLayer
{
public:
    explicit CVGraphLayer(CVGraphArea* area = nullptr, const QString& name = QString());

    CVGraphArea* area() const { return m_area; }
    CVGraphWidget* GetWidget() const;
    std::vector<CVPrimitive*>& primitives() { return m_primitives; }
    const std::vector<CVPrimitive*>& primitives() const { return m_primitives; }
    int IndexOf(const CVPrimitive* primitive) const;
    // Index in its area; -1 without one.
    int GetIndex() const;
    int GetPrimitiveCount() const { return int(m_primitives.size()); }
    // The tolerance is accepted and not used.
    bool PtInRect(const QRect& rect, const QPoint& point, int tolerance) const;
    bool PtInLine(const QRect& rect, const QPoint& point, int tolerance) const;
    bool PtInLine(const QPoint& a, const QPoint& b, const QPoint& point, int tolerance) const;
    bool changed = true;

    // The screen row of a value, and the value of a row.
    int CalcY(float value) const;
    float CalcPrice(int y) const;
    // The value under a point inside the layer; 0 outside it.
    float GetValueByPoint(const QPoint& point) const;

    // Range control.
    bool IsRangeEmpty() const { return localMax == -FLT_MAX || localMin == FLT_MAX; }
    void SetDataScaleSelfTuning(bool on) { selfTuning = on; }
    void StoreMinMax();
    // Restores the stored range once; a second call finds nothing stored.
    void RestoreMinMax();
    // The window's property page was applied: the auto-adjust options decide
    // whether the area's first two layers follow the data.
    void ApplyPropertyPage();

    // Refills the list with the window's shown series on this layer, in drawing order.
    void UpdatePrimitivesData();
    // Reads the visible slots and the rectangle, and fits the range to the
    // data when self-tuning; runs before every drawing of the layer.
    void UpdatePaintProperties(const QRect& rect);

    QString name;
    int blinkPhase = 0;
    float localMax = -FLT_MAX;
    float localMin = FLT_MAX;
    float storedMax = -FLT_MAX;
    float storedMin = FLT_MAX;
    bool stored = false;
    float tunedMax = -FLT_MAX;
    float tunedMin = FLT_MAX;
    float slotWidth = 0;
    float pixelsPerUnit = 0;
    float point = 0.0001f;
    int visibleSlots = 60;
    int firstSlot = 0;
    QRect rcLayer;
    QRect rcAutoRight;
    QRect rcAutoLeft;
    QString toolTip;
    bool selfTuning = true;
    int scaleZone = 0;
    QPoint zonePress;
    bool savedTradeInSelfTuning = false;
    bool savedCandleInSelfTuning = false;
    bool autoAdjustSaved = false;

private:
    CVGraphArea* m_area;
    std::vector<CVPrimitive*> m_primitives;
};
