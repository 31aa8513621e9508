// Signs and lines the strategy tester puts on a chart: the name tests of its
// data sources, the sign pictures and their placement, and the tester's
// operations on a chart window.
#pragma once

#include <QPixmap>

#include <vector>

class CVGraphWidget;
class CVPrimitive;
class QColor;
class QPainter;
class QPoint;
class QRect;

class CVSign
{
public:
    // Loads the eleven pictures.
    CVSign();

    static bool IsStName(const unsigned short* name);
    static bool IsStDealName(const unsigned short* name);
    static bool IsSignName(const unsigned short* name);
    static bool IsSignDealName(const unsigned short* name);
    static bool IsSt(const CVPrimitive* primitive);
    static bool IsStDeal(const CVPrimitive* primitive);
    static bool IsSign(const CVPrimitive* primitive);
    // False only for a tester series of a static chart.
    static bool MayBeDeleted(const CVPrimitive* primitive);
    // The line at value 0 across the rectangle, when 0 lies within [low, high].
    static void DrawZeroLine(QPainter& painter, const CVPrimitive* primitive, const QRect& rect, float pixelsPerUnit,
                             float min, float high, float low, const QColor& colour);
    // The first data index in [from, to) whose value equals the value; -1 when none.
    static int GetIndexOnIntervalByValue(const CVPrimitive* primitive, int from, int to, float value);

    // The sign of the data point at index for the slot centred at x; answers
    // the row of the point's value.
    int Draw(QPainter& painter, const CVPrimitive* primitive, const QRect& rect, int x, int index,
             float pixelsPerUnit, float min) const;
    // Whether the point lies on the picture placed as Draw places it for the
    // slot centre x and the value row y.
    bool PtInSign(const CVPrimitive* primitive, int index, int x, int y, const QPoint& point) const;
    bool IsSignDown(const CVPrimitive* primitive, int index) const;
    int GetSignHeight() const;
    // The picture of a sign code; null for a code without one.
    const QPixmap* PictureOf(int code) const;
    // Where the picture of a code goes for a slot centre and a value row; null without a picture.
    bool Place(int code, int x, int y, QRect& out) const;

    // 1 for a window the module does not list; otherwise 0, nothing made yet.
    static int CreateSymbol(CVGraphWidget* window, void* array);
    static int CreateIndicator(CVGraphWidget* window, void* array);
    static int Destroy(CVGraphWidget* window, void* array);

private:
    std::vector<QPixmap> m_vPixmaps;
    std::vector<int> m_vSignToPixmap;
    std::vector<int> m_vPixmapIsDown;
};
