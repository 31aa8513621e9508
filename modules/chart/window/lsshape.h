// Painters of the shapes the drawing-tools module computes for a tool: one
// per shape type, made for one paint of the shape.
#pragma once

#include <QByteArray>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>

#include <memory>

class CVGraphLayer;
class CVLineStudy;
class QPainter;
struct lsShape;
struct lsTitle;

class CLSShape
{
public:
    CLSShape(CVLineStudy* tool, lsShape* shape, int index) : m_tool(tool), m_shape(shape), m_index(index) {}
    virtual ~CLSShape() = default;
    // Null for a type that draws nothing.
    static std::unique_ptr<CLSShape> Create(CVLineStudy* tool, lsShape* shape, int index);
    // Sets the shape's pen and draws.
    void Draw(QPainter& painter);
    virtual void DrawLineStudy(QPainter& painter) = 0;

protected:
    CVLineStudy* m_tool;
    lsShape* m_shape;
    int m_index;
    bool titleReady = false;
    // The shape's items when the buffer the module announced holds them all.
    const void* items() const;
};

class CLsLineShape : public CLSShape
{
public:
    using CLSShape::CLSShape;
    void DrawLineStudy(QPainter& painter) override;
    // Moves a title off its segment; always 1.
    static int GetTitlePosition(int x1, int y1, int x2, int y2, const QRect& box, QPoint& point);
    static int GetTitlePosition(int x1, int y1, int x2, int y2, const QRect& box, int& x, int& y, int penWidth);
};

class CLsTextShape : public CLSShape
{
public:
    using CLSShape::CLSShape;
    void DrawLineStudy(QPainter& painter) override;
};

class CLsHLineShape : public CLSShape
{
public:
    using CLSShape::CLSShape;
    void DrawLineStudy(QPainter& painter) override;
};

class CLsVLineShape : public CLSShape
{
public:
    using CLSShape::CLSShape;
    void DrawLineStudy(QPainter& painter) override;
};

class CLsArcherShape : public CLSShape
{
public:
    using CLSShape::CLSShape;
    void DrawLineStudy(QPainter& painter) override;
};

// A title's text and box as last measured, kept by its tool between paints:
// measuring text is the dearest part of painting many tools.
struct LsTitleBox
{
    QByteArray raw;
    QString text;
    QFont font;
    QRect within;
    QRect box;
};

// Title helpers of the tools' painters.
namespace LsTitle {
// The cache, when given, is used while text, font and layer stay the same.
void DrawTitle(QPainter& painter, const CVGraphLayer* layer, const lsTitle& title, int x, int y,
               LsTitleBox* cache = nullptr);
bool ComputeTitlePosition(const CVGraphLayer* layer, const void* line, const lsTitle& title, float x1, float y1,
                          float x2, float y2, int& outX, int& outY);
bool ComputeTitlePositionForFirstPoint(const lsTitle& title, float x1, float y1, float x2, float y2, int& outX,
                                       int& outY);
} // namespace LsTitle

int FxRound(double value);
int sign(int value);
