// The chart-pattern overlay: one pattern record of a pattern series drawn as
// its support and resistance lines (lengthened by a quarter of their span at
// both ends) with a disc on each defining point, hit-tested and described in
// the layer's tool tip.
#pragma once

#include <QByteArray>

#include <memory>

class CAutoChartistDataPoint;
class CDataPoint;
class CVGraphLayer;
class CVPrimitive;
class CVTimeScale;
class QPainter;
class QPoint;

class ChrtPattern
{
public:
    ChrtPattern(CVGraphLayer* layer, CVTimeScale* timeScale, CVPrimitive* primitive);
    virtual ~ChrtPattern() = default;
    ChrtPattern(const ChrtPattern&) = delete;
    ChrtPattern& operator=(const ChrtPattern&) = delete;

    // The overlay of a pattern series: a triangle's for "Triangle", the general one otherwise.
    static std::shared_ptr<ChrtPattern> Create(const QString& name, CVGraphLayer* layer, CVTimeScale* timeScale,
                                               CVPrimitive* primitive);

    // The last two arguments (the layer's shared column and row) are not used.
    virtual void Draw(QPainter& painter, CDataPoint* record, int& column, int row);
    // Whether the point lies on the pattern's lines in the slot under it;
    // writes the record's index when it finds one.
    virtual bool IsUnderMouse(const QPoint& point, int& index);

    // The unrounded row of a price.
    float CalcY(float value) const;
    // The price at time t on the line through (t1, p1) and (t2, p2).
    float CalcY(float t, float t1, float p1, float t2, float p2) const;
    // The centre of the slot of a time.
    float CalcX(int time) const;
    void CalcData(const CAutoChartistDataPoint* record, bool extended);
    // Appends the record's description to the layer's tool-tip text.
    void MakeHint(const CAutoChartistDataPoint* record);

    struct PointF
    {
        float x = 0;
        float y = 0;
    };
    PointF support[2];
    PointF resistance[2];

protected:
    CVGraphLayer* m_layer;
    CVTimeScale* m_timeScale;
    CVPrimitive* m_primitive;
};

// Drawn and tested as the general pattern.
class ChrtTriangle : public ChrtPattern
{
public:
    using ChrtPattern::ChrtPattern;
    void Draw(QPainter& painter, CDataPoint* record, int& column, int row) override;
    bool IsUnderMouse(const QPoint& point, int& index) override;
};

namespace PatternText {
// A time in local time as "hh:mm:ss dd.mm.yyyy" in the C locale; empty when it cannot be written.
QByteArray strftime(const long& time);
} // namespace PatternText
