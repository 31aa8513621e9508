// Small visitors over a chart's tree: each is applied by the caller to every
// primitive (areas, layers and primitives in the window's order) and read
// afterwards. Also the ordering of data sources and small helpers.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QMap>
#include <QSet>
#include <QString>

#include <vector>

class CVGraphArea;
class CVGraphWidget;
class CVIndicator;
class CVLineStudy;
class CVPrimitive;
class QAction;
class QImage;
class QMenu;
class QMimeData;
class QPixmap;
class QPoint;
class QWidget;
struct lsPointShape;
struct lsShape;

namespace Visitors {

bool IsCandleView(int viewType);
bool IsLineView(int viewType);

struct PrimitiveConsistencyChecker
{
    void Visit(CVPrimitive*) {}
};

struct CheckExistTimeFrame
{
    unsigned char found = 0;
    char letter = 0;
    int count = 0;
    void Visit(CVPrimitive* primitive);
};

struct FindPrimByHandleAndIndex
{
    CVPrimitive* result = nullptr;
    void* handle = nullptr;
    int lineIndex = 0;
    void Visit(CVPrimitive* primitive);
};

struct FindIndByHandle
{
    CVIndicator* result = nullptr;
    void* handle = nullptr;
    void Visit(CVPrimitive* primitive);
};

struct FindWidgetIndicators
{
    QSet<CVIndicator*> indicators;
    void Visit(CVPrimitive* primitive);
};

struct FindWidgetPrimitives
{
    std::vector<CVPrimitive*> list;
    void Visit(CVPrimitive* primitive) { list.push_back(primitive); }
};

struct FindCandles
{
    std::vector<CVPrimitive*> list;
    void Visit(CVPrimitive* primitive);
};

struct FindAllIndicators
{
    std::vector<CVPrimitive*> list;
    void Visit(CVPrimitive* primitive);
};

struct FindPrimByName
{
    QString name;
    std::vector<CVPrimitive*> list;
    void Visit(CVPrimitive* primitive);
};

struct FindSelectedObj
{
    std::vector<CVPrimitive*> primitives;
    std::vector<CVLineStudy*> tools;
    void Visit(CVPrimitive* primitive);
};

struct FindLineStudies
{
    std::vector<CVLineStudy*> list;
    void Visit(CVPrimitive* primitive);
};

struct FindObject
{
    bool found = false;
    void* handle = nullptr;
    void Visit(CVPrimitive* primitive);
};

struct FindEmptyAreas
{
    std::vector<CVGraphArea*> areas; // filled by the caller with every area
    void Visit(CVPrimitive* primitive);
};

// Bit 0: the primitive's mark; bit 4 (0x10): the marks of its tools.
struct SetSelected
{
    int flags = 0;
    bool value = false;
    void Visit(CVPrimitive* primitive);
};

struct SetIndPenStyle
{
    QMap<CVPrimitive*, int> oldStyles;
    bool includeTester = false;
    int style = 0;
    void Visit(CVPrimitive* primitive);
};

// Every shape of every drawing tool of the primitive takes the style; the
// first style seen of each shape is kept for putting back.
struct SetLsPenStyle
{
    QMap<lsShape*, int> oldStyles;
    int style = 0;
    void Visit(CVPrimitive* primitive);
    // The kept styles back on the shapes the primitive's tools still hold.
    void Restore(CVPrimitive* primitive) const;
};

// Instruments before indicators, empty data sources last.
bool InstrFirst(CVIndicator* left, CVIndicator* right);

// The module calls it after every data update; it has nothing to check.
inline void CheckPrimitiveConsistency(CVGraphWidget*) {}

} // namespace Visitors

// Whether a point lies on a drawing tool's line shape (within 5 pixels,
// its extensions included) or on one of its control points (within 2
// pixels), on the layer of the series the tool is drawn on.
bool PointInLine(const lsShape& shape, const CVPrimitive* primitive, const QPoint& point);
bool PointInCP(const lsPointShape& controlPoint, const CVPrimitive* primitive, const QPoint& point);

void SetBackgroundColor(QWidget* widget, const QColor& colour);
namespace Pixmap {
QPixmap fromMimeSource(const QString& name);
}
namespace Image {
QImage fromMimeSource(const QString& name);
}
namespace MimeData {
bool Provides(const QMimeData* data, const QString& format);
}
// A fresh name for a file the chart writes: no dot and no path separator.
QString GetRandFileName();
namespace Menu {
QAction* AddAction(QMenu* menu, const QString& text, int data);
}
// Black or white, whichever stands out on the packed RGB colour.
unsigned InverseColor(unsigned rgb);
