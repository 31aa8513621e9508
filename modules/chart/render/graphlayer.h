// One value axis of a chart area: the series drawn on it, in order, its
// value range and the conversion between values and rows.
#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

#include <cfloat>
#include <map>
#include <vector>

class CPrimitiveLink;
class CXMLWorkData;
class CVGraphArea;
class CVGraphWidget;
class CVIndicator;
class CVLineStudy;
class CVPrimitive;
class CTradeOrder;
class CTradePosition;
class QColor;
class QKeyEvent;
class QMenu;
class QMouseEvent;
class QPainter;

class CVGraphLayer
{
public:
    explicit CVGraphLayer(CVGraphArea* area = nullptr, const QString& name = QString());
    ~CVGraphLayer();
    CVGraphLayer(const CVGraphLayer&) = delete;
    CVGraphLayer& operator=(const CVGraphLayer&) = delete;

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

    // Whether the point lies on what the series draws. Notes in the series
    // the data index of the slot under the point and, on a hit, appends a
    // description of that data point to the tool-tip text.
    bool IsPrimitiveUnderMouse(CVPrimitive* primitive, QPoint point);
    // Clears the tool-tip text and fills it with what lies under the point.
    QString GetToolTipInfo(const QPoint& point);
    // Appends the description of a data point to the tool-tip text.
    void AppendHitText(const CVPrimitive* primitive, int index);
    // The visible slot under a point (relative to the first visible slot), the
    // first slot whose centre lies right of it, and the centre of a slot.
    int SlotAt(int x) const;
    int SlotRightOf(int x) const;
    int SlotCentre(int j) const { return centreX(j); }

    // Input the area hands on, positions in window coordinates.
    void mousePressEvent(QMouseEvent* event);
    void mouseMoveEvent(QMouseEvent* event);
    void mouseDoubleClickEvent(QMouseEvent* event);
    void keyPressEvent(QKeyEvent* event);
    // The left button went up: a pending scale stretch sets the range; 1.
    int OnLMouseRelease();
    // The layer's submenu, added to the menu when it has entries.
    void RightMouseMenu(QMenu* menu, const QPoint& point) const;
    void OnBringToFront();
    void OnSendToBack();
    // Asks the area to delete the layer.
    void OnDelete();
    void OnSetAutoScalling();
    // A drawing tool asked to be deleted: it goes with an undo step.
    void DeleteLineStudyWithUndo(CVLineStudy* tool);
    // The value-scale zone of a point: 1 upper right, 2 lower right, 3 upper left, 4 lower left, 0 none.
    int ZoneAt(const QPoint& point) const;
    // Self-tuning back on for the owner of the right or the left scale; restores the saved auto-adjust options.
    void SwitchSelfTuningOn(bool rightScale);

    // The screen row of a value, and the value of a row.
    int CalcY(float value) const;
    float CalcPrice(int y) const;
    // The value under a point inside the layer; 0 outside it.
    float GetValueByPoint(const QPoint& point) const;

    // Range control.
    bool IsRangeEmpty() const { return localMax == -FLT_MAX || localMin == FLT_MAX; }
    void SetDataScaleSelfTuning(bool on) { selfTuning = on; }
    // The quote servers changed: the range fitted to their prices goes, and
    // the scale shows nothing until the series hold prices again. A range
    // the trader fixed stays.
    void ForgetFittedRange();
    void StoreMinMax();
    // Restores the stored range once; a second call finds nothing stored.
    void RestoreMinMax();
    // The window's property page was applied: the auto-adjust options decide
    // whether the area's first two layers follow the data.
    void ApplyPropertyPage();

    // Refills the list with the window's shown series on this layer, in drawing order.
    void UpdatePrimitivesData();
    // Refills the copies of the filled areas between two series of this layer.
    void UpdatePrimitiveLinksData();
    const std::vector<CPrimitiveLink>& links() const { return m_links; }
    // Refills the trade positions and orders of the instruments drawn on this layer.
    void UpdateTradeData();
    // Lets go of the trade lines, which the overlay is about to destroy.
    void ClearTradeData()
    {
        m_positions.clear();
        m_orders.clear();
    }
    const std::vector<CTradePosition*>& positions() const { return m_positions; }
    const std::vector<CTradeOrder*>& orders() const { return m_orders; }
    // Reads the visible slots and the rectangle, and fits the range to the
    // data when self-tuning; runs before every drawing of the layer.
    void UpdatePaintProperties(const QRect& rect);

    // Drops the drawing tool from the series of the layer that holds it; the
    // window's title and workspace mark follow.
    void DeleteLS(const CVLineStudy* tool);
    // Moves the drawing tools of a series to the series of the same output
    // line of the first data source drawn on this layer that has one, which
    // is shown again; false when none has.
    bool RebindLineStudies(const std::vector<CVIndicator*>& sources, CVPrimitive* primitive);
    // The same over the data sources whose list of handles holds the handle.
    using SourceHandles = std::map<CVIndicator*, std::vector<void*>>;
    bool RebindLineStudies(const SourceHandles& sources, CVPrimitive* primitive, void* handle);
    // For each selected series of the layer with drawing tools: by the last
    // source its data come from (its own when none), then by any source.
    void RebindLineStudies(const SourceHandles& byHandle, const std::vector<CVIndicator*>& sources);

    // Reads (load) or writes the layer's keys in its node of the window's saved state.
    void Serialize(CXMLWorkData* node, bool load);
    // The short record of copy, paste and undo: the layer's identity, index and area.
    void WriteRecord(CXMLWorkData& node) const;
    void ToXml(CXMLWorkData* parent) const;
    // A new empty layer at the record's place; null when its area is not one of the window's.
    static CVGraphLayer* FromXml(CVGraphWidget* window, const CXMLWorkData* node);

    // Paints the layer's scales and series into the rectangle. The flag is
    // false in every call: the window repaints whole layers only.
    void Draw(QPainter& painter, const QRect& rect, bool lastBarOnly = false);
    // Type 0 the left scale, 1 the right one.
    void DrawDataScale(int type, QPainter& painter);
    // The spacing of scale labels for a raw spacing: 1 or 5 times a power of
    // ten, never below the price step.
    static float LabelStep(float raw, float priceStep);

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

    // A series' run of points that share one pixel column: drawn as one
    // vertical line when its next column starts or the pass ends.
    struct Column
    {
        bool open = false;
        int x = -1;
        int top = 0;
        int bottom = 0;
        // Bars hidden in the column are kept as values; their rows come once, when it is drawn.
        bool byValue = false;
        float high = 0;
        float low = 0;
        // Whether the series is a tester sign, or the tester's own line, found once a paint.
        bool sign = false;
        bool st = false;
        // Where a band series' last band ends: the last filled slot of the window's series of its name.
        int lastSigned = -1;
        void reset();
        void take(int row);
        void takeValues(float high, float low);
    };

private:
    // One "Primitive" child per series of the list, with what its data source's owner saves.
    void writePrimitives(CXMLWorkData& node);
    // The series of a "Primitive" child, its data source made again through the core; nothing when it cannot be.
    void readPrimitive(const CXMLWorkData& child);
    void drawLevels(QPainter& painter, bool zeroOnly);
    void drawBoxes(QPainter& painter, int count);
    void drawLinks(QPainter& painter, int count);
    int edgeX(int j, bool shifted) const;
    void drawPoint(QPainter& painter, CVPrimitive* primitive, Column& column, int j, int index);
    // The main pass by pixel columns when slots are at most a pixel wide;
    // false when a series needs the slot-by-slot pass.
    bool drawByColumns(QPainter& painter, int slotCount);
    bool summarised(const CVPrimitive* primitive) const;
    int centreX(int j) const;
    // The band (view type 7) under the point; sets the index as the hit test does.
    bool bandUnderMouse(CVPrimitive* primitive, const QPoint& point, int& index);

    CVGraphArea* m_area;
    std::vector<CVPrimitive*> m_primitives;
    // One per series of the list; the capacity stays between paints.
    std::vector<Column> m_columns;
    // Points drawn in the current pass, per series: the previous point of a line.
    struct LastPoint
    {
        bool valid = false;
        int x = 0;
        float value = 0;
    };
    std::vector<LastPoint> m_last;
    // Per series: its first and last visited slot in the current pixel column.
    std::vector<int> m_firstSlots;
    std::vector<int> m_lastSlots;
    std::vector<CPrimitiveLink> m_links;
    // The tester line's largest and smallest values drawn in the main pass, for its zero line.
    const CVPrimitive* m_stPrimitive = nullptr;
    float m_stHigh = -FLT_MAX;
    float m_stLow = FLT_MAX;
    void trackTester(const CVPrimitive* primitive, float value);
    // Owned by the trade overlay; the capacity stays between paints.
    std::vector<CTradePosition*> m_positions;
    std::vector<CTradeOrder*> m_orders;
    // The data's range as the last fit found it, and what it was found for.
    struct FitKey
    {
        unsigned paint = 0;
        int first = 0;
        int visible = 0;
        bool candlesOnly = false;
        size_t series = 0;
        long long points = 0;
        bool operator==(const FitKey& o) const
        {
            return paint == o.paint && first == o.first && visible == o.visible && candlesOnly == o.candlesOnly
                && series == o.series && points == o.points;
        }
    };
    FitKey m_fitKey;
    float m_fitMax = -FLT_MAX;
    float m_fitMin = FLT_MAX;
};

// One candle of a price record at x, for the grey candles under a line;
// answers the close row, or the last row while the bar shares a pixel column.
int DrawCandle(const unsigned char* record, CVGraphLayer* layer, CVPrimitive* primitive, CVGraphLayer::Column& column,
               int x, int lastY, QPainter& painter, const QColor& penColour, const QColor& fillColour);
