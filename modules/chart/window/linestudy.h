// The chart's proxy of a drawing tool that the drawing-tools module holds:
// the tool's points as the chart places them, the shapes the module computes
// from them, and their painting, selection, tool tip and context submenu.
#pragma once

#include "modkit/records/linestudyrecords.h"

#include <QByteArray>
#include <QObject>
#include <QPoint>
#include <QString>

#include <memory>
#include <vector>

class CVGraphLayer;
class CXMLWorkData;
struct CRITICAL_POINT;
struct coreUndoRefresh;
class CVGraphModule;
class CVGraphWidget;
class CVLineStudyData;
class CVPrimitive;
class QAction;
class QMenu;
class QMouseEvent;
class QPainter;
class QPixmap;
class lsControlPointsShapesWrap;
struct LsTitleBox;

class CVLineStudy : public QObject
{
    Q_OBJECT

public:
    // A tool the module already holds (handed out by the core, or a copied
    // series): its names and counts are asked, its shapes fetched, and it
    // joins the series' list and the core's registry.
    CVLineStudy(CVPrimitive* primitive, void* lsInterface, void* lsObject);
    // A new tool of that kind at a click; complete at once with one point.
    CVLineStudy(CVPrimitive* primitive, void* lsInterface, const char* kind, const QPoint& point);
    // A new tool of that kind whose points the caller fills (paste, saved forms).
    CVLineStudy(CVPrimitive* primitive, void* lsInterface, const QByteArray& kind);
    // A copy drawn while its tool is dragged: it owns deep copies of the
    // arrays and never reaches the module or the core.
    explicit CVLineStudy(const CVLineStudy& other);
    ~CVLineStudy() override;
    CVLineStudy& operator=(const CVLineStudy&) = delete;

    bool selected = false;
    CVPrimitive* primitive;
    void* lsInterface;
    void* lsObject;
    char kindName[256] = {};
    QString displayName;
    lsSizeOutShape outSizes{0, nullptr};
    lsControlPointsShapes cpShapes{};
    int cpCount = 0;
    int shapeCount = 0;
    int anchorSlot = 0;
    int anchorY = 0;
    bool moving = false;
    int draggedPoint = -1;
    bool isComplete = false;
    int placedCount = 0;
    bool keepInCore = false;
    bool createFailed = false;
    CVLineStudyData* savedForm = nullptr;
    lsControlPointsShapesWrap* ownedArrays = nullptr;
    std::shared_ptr<CVLineStudy> ghost;

    // 1 when the mark changed; the drawing tools are told the new focus.
    int SetSelected(bool on);
    // Moves the tool to another series: out of the old one's list and
    // source, into the new one's, and the drawing tools learn its array.
    void ReBind(CVPrimitive* to);
    CVGraphModule* GetModule() const;
    CVGraphWidget* GetWidget() const;
    CVGraphLayer* GetLayer() const;
    int GetIndex() const;
    bool IsExtendToAllAreas() const;

    void UpdateCPCount(int count);
    // 1 when the module asked for the tool's deletion, which has happened.
    int UpdateShapeCount(int count);
    int Update(int shapes, int points);
    // Deletes the tool in the module and the core, then the proxy itself.
    void Delete();
    // Asks the module for the points and shapes; 1 when it asked for deletion, which has happened.
    int FetchShapes();

    QString GetToolTipInfo(const QPoint& point);
    void RightMouseMenu(QMenu* menu, const QPoint& point);
    void Draw(QPainter& painter);
    void paintControlPoint(QPainter& painter, unsigned fill, unsigned frame);

    // Hit tests.
    bool PtInLS(const QPoint& point);
    bool PtInCP(const QPoint& point);
    // Clips the segment to the rectangle, rounding the ends to whole pixels;
    // false when both ends lie beyond one side. Nothing calls it.
    static bool Clipping(const QRect& rect, int& x1, int& y1, int& x2, int& y2);
    // The centre of control point i on screen (a channel's edge points in the middle of their edge).
    QPoint ControlPointCentre(int i, bool forHit) const;

    // Mouse editing, called as the areas and layers pass their events on.
    void mousePressEvent(QMouseEvent* event);
    void mouseMoveEvent(QMouseEvent* event);
    void mouseReleaseEvent();
    void mouseDblClickEvent(QMouseEvent* event);
    // Asks the drawing tools to show the tool's property page (4511).
    void ShowProperty();
    // Shifts every point by slots and by value; the flags tell what moved.
    void MoveLineStudy(int slots, float value, bool& movedX, bool& movedY);
    void MoveLineStudyWrap(int slots, float value, bool& movedX, bool& movedY);

    // Saved form: written as a new child of the node (the caller deletes it).
    CXMLWorkData* ToXml(CXMLWorkData* node);
    // A tool made again from a written form; null when nothing was made.
    static CVLineStudy* FromXml(CVGraphWidget* window, CXMLWorkData* node, void* undoData, coreUndoRefresh* refresh);
    void GetCriticalPoints(CRITICAL_POINT* record) const;
    // The base point of the window's selected tools; the least time, 0 without a selection.
    int CalcSerializeParameters(float& xOffset, int& time, float& value, float& yOffset) const;

    // Slots and indices.
    int GetLastCandleIndex() const;
    int GetLastScreenCandleIndex() const;
    int GetCPIndexType(int slot) const { return slot > GetLastCandleIndex() ? 1 : 0; }
    int CorrectCPIndex(int slot) const { return CorrectCPIndex(slot, GetCPIndexType(slot)); }
    int CorrectCPIndex(int slot, int kind) const { return kind == 1 ? slot - GetLastCandleIndex() : slot; }
    int UncorrectCPIndex(int index, int kind) const { return kind == 1 ? index + GetLastCandleIndex() : index; }
    int GetUncorrectedIndexByPosition(const lsPointShape& point) const;
    int GetUncorrectedIndexByPosition(int time, int index, int kind) const;
    // The stored index of a point beyond the last candle, else the slot of its time.
    int GetNotCorrectedIndexByPosition(const lsPointShape& point) const;
    int GetNotCorrectedIndexByPosition(int time, int index, int kind) const;
    // The first slot right of the series' screen positions.
    int GetFirstFreeSapceIndex() const;
    static int GetMouseIndexDifference(int from, int to) { return to - from; }
    void RecomputePositionByTime(lsPointShape& point, int time) const;
    // A diagnostic hook for one shape line of an event; it records nothing.
    void logShapeLine(const QString& name, const QMouseEvent* event, const lsControlPointsShapes& shapes,
                      const QString& text) const;

    // The byte size of one item of a shape type; 0 for a type without items.
    static int ItemSize(int type);
    // The shape's items when the announced buffer holds them all; null otherwise.
    const void* Items(int shape) const;

    static const QPixmap& NoticePixmap();
    // The kept measure of shape i's main title; null beyond the shapes.
    LsTitleBox* TitleBox(int shape);
    // Changes whenever any tool is made, deleted, rebound or gets new shapes:
    // lists of tools kept between events compare it to know they are stale.
    static unsigned Generation();

public slots:
    void OnChangeSelected();
    void OnDeleteLineStudy();
    void OnReBind(QAction* action);
    void OnShowProperties();

private:
    // A trace record of this class in the module's stream log, tagged with its place.
    void trace(const char* text, int line) const;
    std::vector<LsTitleBox> m_titleBoxes;
    void clearCreating();
    void freeArrays();
    void finishNewTool();
    int focusColour() const;
    int backgroundOfWidget() const;
};

// Conversions between a tool's (time, value) points and its layer's screen.
namespace Screen {
int GetScreenX(const CVLineStudy* tool, const lsPointShape& point);
int GetScreenX(const CVLineStudy* tool, int time, int index, int kind);
int GetScreenY(const CVLineStudy* tool, float value);
inline int GetScreenY(const CVLineStudy* tool, const lsPointShape& point) { return GetScreenY(tool, point.value); }
long GetLsTime(const CVLineStudy* tool, const QPoint& mouse);
float GetLsVal(const CVLineStudy* tool, const QPoint& mouse);
float GetLsPos(const CVLineStudy* tool, const QPoint& mouse);
} // namespace Screen
