// Trade lines drawn on a value layer: the positions and orders of one
// instrument. The overlay owns them and shares them between every chart
// window; each draw and hit test first takes the settings of the layer's
// window.
#pragma once

#include "modkit/records/dealingrecords.h"

#include <QByteArray>
#include <QFont>
#include <QPen>
#include <QPixmap>
#include <QSize>
#include <QStaticText>
#include <QString>

#include <cstdint>

class CVGraphLayer;
class CVGraphModule;
class QPainter;
class QPoint;
struct TradeProp;
struct mwiSeparators;

// The look of one line.
struct sTradeShape
{
    uint32_t color = 0; // 24-bit RGB
    int penStyle = 1; // 1 Solid, 2 Dash, 3 Dot, 4 Dash-dot, 5 Dash Dot Dot
    int width = 0;
    bool showAccount = false;
    bool showInstrument = false;
    bool showLot = false;
    bool showPrice = false;
    // The pen of the line, changed in place only when the look changes, so
    // that drawing allocates nothing.
    QPen pen;
    void SetAttr(uint32_t colour, int lineWidth, int style, bool account, bool instrument, bool lot, bool price);
};

class CTradePrimitive
{
public:
    // A line of that instrument that belongs to no account.
    explicit CTradePrimitive(const QByteArray& instrument);
    CTradePrimitive(CVGraphModule* module, const fxdDealAccount* account, void* dealing);
    virtual ~CTradePrimitive() = default;
    CTradePrimitive(const CTradePrimitive&) = delete;
    CTradePrimitive& operator=(const CTradePrimitive&) = delete;

    // The instrument's name in local 8-bit text.
    bool NameIs(const char* instrument) const { return m_instrument == instrument; }
    virtual bool IsDrawn(const CVGraphLayer* layer) const = 0;
    virtual bool IsDrawnTunnel(const CVGraphLayer*) const { return false; }
    // Whether the point lies within five rows of the line, wherever the line was last drawn.
    bool IsUnderMouse(const QPoint& point, CVGraphLayer* layer) const { return IsUnderMouse(price, point, layer); }
    virtual bool IsUnderMouse(float at, const QPoint& point, const CVGraphLayer* layer) const;

    void* dealing() const { return m_dealing; }
    const fxdDealAccount& account() const { return m_account; }
    const CVGraphLayer* lastLayer() const { return m_lastLayer; }
    // The layer goes: nothing may compare with its address any more.
    void ForgetLayer(const CVGraphLayer* layer)
    {
        if (m_lastLayer == layer)
            m_lastLayer = nullptr;
    }
    // Takes the pictures of the chart skin, or the built-in ones.
    void LoadPictures();
    // Asks the account's dealing interface for its number separators (0 when unanswered).
    bool GetAccountProperty(fxdAccountProperty& property, mwiSeparators& separators) const;
    // Rebuilds the texts in the current language.
    virtual void InitTexts() = 0;

    bool selected = false;
    bool linkSelected = false;
    // 0 while the line's row lies within the layer, 1 below it, 2 above it.
    int32_t offscreen = 0;
    float price = 0;
    // Whether the line is drawn at all; the window's settings decide besides.
    bool shown = true;
    sTradeShape shape;

protected:
    // The window's settings, applied to every trade line; none when the
    // window has none (then nothing is drawn). A line of no account counts
    // as shown by default settings.
    const TradeProp* ApplySettings(const CVGraphLayer* layer) const;
    // Draws the line at the price, with the selection marks; sets the
    // out-of-view state and the last layer, and clips to the layer.
    void DrawLine(float at, const sTradeShape& look, QPainter& painter, CVGraphLayer* layer);
    // The rectangle of the edge square of a line out of view at that top row.
    bool InEdgeSquare(const QPoint& point, const CVGraphLayer* layer, int top) const;
    // x0: the column of the edge pictures.
    static int PictureColumn(const CVGraphLayer* layer);
    void DrawTitleText(QPainter& painter, CVGraphLayer* layer, const QString& title, int baseline, int y) const;
    // The title laid out once for its text and the painter's font: a plain
    // text is measured and laid out again, with allocations, at every repaint.
    struct TitleLayout
    {
        QString text;
        QFont font;
        QStaticText laidOut;
        QSize box; // the painter's bounding rectangle of the text
        qreal baseline = 0; // below the laid-out text's top
    };
    const TitleLayout& LayOutTitle(QPainter& painter, const QRect& area, const QString& title) const;
    QString Translate(const char* key, const char* english) const;
    // The titles' font, set only when the painter does not hold it yet.
    void UseFont(QPainter& painter, const QFont& font) const;

    CVGraphModule* m_module = nullptr;
    void* m_dealing = nullptr;
    fxdDealAccount m_account{};
    QByteArray m_instrument;
    CVGraphLayer* m_lastLayer = nullptr;
    QPixmap m_upDeal, m_downDeal, m_upLimit, m_downLimit, m_upProfit, m_downProfit;
    mutable TitleLayout m_titleLayout;
};

class CTradePosition : public CTradePrimitive
{
public:
    explicit CTradePosition(const QByteArray& instrument) : CTradePrimitive(instrument) {}
    CTradePosition(CVGraphModule* module, const fxdDealAccount* account, void* dealing, const fxdPosition* record);

    bool IsDrawn(const CVGraphLayer* layer) const override;
    bool IsDrawnTunnel(const CVGraphLayer* layer) const override;
    virtual void SetAttr(const TradeProp& settings);
    virtual QString GetToolTipInfo() const { return m_title; }
    virtual void Update(const fxdPosition* record);
    virtual bool Contains(const QPoint& point, CVGraphLayer* layer) const { return Contains(price, point, layer); }
    virtual bool Contains(float at, const QPoint& point, const CVGraphLayer* layer) const;
    virtual void Draw(QPainter& painter, CVGraphLayer* layer);
    virtual void Draw_Bg(QPainter& painter, CVGraphLayer* layer);
    void InitTexts() override;

    const fxdPosition& record() const { return m_record; }
    float amount() const { return m_record.lots; }
    const QString& title() const { return m_title; }

    // 1 when the account shows a corridor around the position.
    unsigned char tunnelKind = 0;
    bool tunnelShown = true;
    float tunnelLevel = 0;
    float tunnelPositive = 0;
    float tunnelNegative = 0;

protected:
    void DrawPosition(QPainter& painter, CVGraphLayer* layer);
    QString PriceText(float value) const;

    fxdPosition m_record{};
    QString m_title;
};

// A position of an account that trades with a corridor: a level line and
// a positive and a negative border around it.
class CTradePosCorr : public CTradePosition
{
public:
    CTradePosCorr(CVGraphModule* module, const fxdDealAccount* account, void* dealing, const fxdPosition* record);

    bool IsUnderMouse(float at, const QPoint& point, const CVGraphLayer* layer) const override;
    void SetAttr(const TradeProp& settings) override;
    QString GetToolTipInfo() const override;
    void Update(const fxdPosition* record) override;
    bool Contains(const QPoint& point, CVGraphLayer* layer) const override;
    void Draw(QPainter& painter, CVGraphLayer* layer) override;
    void Draw_Bg(QPainter& painter, CVGraphLayer* layer) override;
    void InitTexts() override;

    sTradeShape levelShape, positiveShape, negativeShape;
    bool showCorridor = true;
    bool showLevel = true;
    bool fill = true;
    uint32_t fillColor = 255;

private:
    void DrawTitle(const QString& title, float at, const sTradeShape& look, QPainter& painter, CVGraphLayer* layer);
    // The line titles, with the price when the settings ask for it.
    void RebuildTitles();
    QString m_levelText, m_positiveText, m_negativeText, m_tunnelText;
    QString m_levelTitle, m_positiveTitle, m_negativeTitle;
    bool m_titlesWithPrice = false;
};

class CTradeOrder : public CTradePrimitive
{
public:
    explicit CTradeOrder(const QByteArray& instrument) : CTradePrimitive(instrument) {}
    CTradeOrder(CVGraphModule* module, const fxdDealAccount* account, void* dealing, const fxdOrder* record);

    bool IsDrawn(const CVGraphLayer* layer) const override;
    void SetAttr(const TradeProp& settings);
    QString GetToolTipInfo() const { return m_title; }
    void Update(const fxdOrder* record);
    bool Contains(const QPoint& point, CVGraphLayer* layer) const;
    bool IsAbovePicture(const QPoint& point, CVGraphLayer* layer) const;
    void Draw(QPainter& painter, CVGraphLayer* layer);
    void InitTexts() override;

    const fxdOrder& record() const { return m_record; }
    uint32_t id() const { return m_record.orderNumber; }
    int status() const { return m_record.zero[1]; }
    // The identifiers of the two linked orders; 0 for none.
    uint32_t link(int index) const;
    void setLink(int index, uint32_t id);
    bool takeProfit() const { return m_record.kind == 0; }

private:
    fxdOrder m_record{};
    QString m_title;
};
