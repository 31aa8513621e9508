// Trade lines drawn on a value layer: positions and orders of an
// instrument. Least form: prices, the tunnel and the shown marks that a
// layer's range reads; "Chart trade overlay" fills, draws and hit-tests them.
#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>

#include <cstdint>

class CVGraphLayer;
class QPainter;
class QPoint;

class CTradePrimitive
{
public:
    explicit CTradePrimitive(const QByteArray& instrument) : m_instrument(instrument) {}
    virtual ~CTradePrimitive() = default;
    CTradePrimitive(const CTradePrimitive&) = delete;
    CTradePrimitive& operator=(const CTradePrimitive&) = delete;

    // The instrument's name in local 8-bit text.
    bool NameIs(const char* instrument) const { return m_instrument == instrument; }
    virtual bool IsUnderMouse(const QPoint& point, CVGraphLayer* layer) const;

    bool selected = false;
    // 0 while the line's row lies within the layer, 1 below it, 2 above it.
    int32_t offscreen = 0;
    float price = 0;
    // Whether the overlay's settings show the line.
    bool shown = true;
    // Where the line answers the mouse and what its tool tip says; the
    // overlay sets them when it draws the line.
    QRect hitArea;
    QString toolTip;

private:
    QByteArray m_instrument;
};

class CTradePosition : public CTradePrimitive
{
public:
    using CTradePrimitive::CTradePrimitive;

    bool IsDrawn(const CVGraphLayer*) const { return shown; }
    bool IsDrawnTunnel(const CVGraphLayer*) const { return shown && tunnelShown; }
    void Draw_Bg(QPainter& painter, CVGraphLayer* layer);
    void Draw(QPainter& painter, CVGraphLayer* layer);

    // 1 when the account shows a corridor around the position.
    unsigned char tunnelKind = 0;
    bool tunnelShown = true;
    float tunnelPositive = 0;
    float tunnelNegative = 0;
};

class CTradeOrder : public CTradePrimitive
{
public:
    using CTradePrimitive::CTradePrimitive;

    bool IsDrawn(const CVGraphLayer*) const { return shown; }
    void Draw(QPainter& painter, CVGraphLayer* layer);
};
