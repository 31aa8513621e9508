/*
 * Draws open positions, position corridors and orders as horizontal price lines on a chart layer,
 * with their titles and edge pictures, and answers mouse hits on them. An Update copies the
 * dealing record into the line and derives its price, texts and a plain shape from it; SetAttr
 * then lays a window's settings over that. Drawing and visibility checks go through ApplySettings
 * first, because the same line is shared by several windows and may still carry another window's
 * colours. DrawLine stores the layer and whether the price lies above or below it, and the title,
 * picture and hit code read that state, so they depend on a preceding DrawLine for the same price.
 */
#include "modules/chart/trade/tradeprimitive.h"

#include "modkit/records/mainwindowrecords.h"
#include "modkit/text/helpers.h"
#include "modules/chart/kit/moneystring.h"
#include "modules/chart/model/visitors.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/skin/skin.h"
#include "modules/chart/trade/trademodule.h"
#include "modules/chart/trade/tradeprop.h"
#include "modules/chart/window/graphwidget.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <QTransform>

#include <cmath>
#include <cstring>

namespace {
// A function-local static, so the pointer ApplySettings hands out for a line without a module
// stays valid.
const TradeProp& defaultSettings()
{
    static const TradeProp settings;
    return settings;
}

QPen linePen(uint32_t colour, int width, Qt::PenStyle style)
{
    QPen pen(QColor(QRgb(colour | 0xFF000000u)), width, style, Qt::SquareCap, Qt::BevelJoin);
    return pen;
}

// The symbol within its field, terminated or not.
QByteArray symbol(const char* field, size_t size)
{
    return QByteArray(field, int(strnlen(field, size)));
}

// Copies the bytes rather than casting the pointer, since a float inside a packed record need not
// be aligned.
float floatAt(const unsigned char* bytes)
{
    float value;
    std::memcpy(&value, bytes, sizeof(value));
    return value;
}

// The decimal sign is a point whatever the locale: 1.5 with 4 decimals gives "1.5000".
QString fixed(float value, int decimals)
{
    return QString::asprintf("%.*f", decimals, double(value));
}
} // namespace

// The pen is touched only when its look differs from the last call, because each setter may detach
// the pen's shared data. The four show flags are simply taken over every time.
void sTradeShape::SetAttr(uint32_t colour, int lineWidth, int style, bool account, bool instrument, bool lot,
                          bool price)
{
    if (colour != color || lineWidth != width || style != penStyle || pen.capStyle() != Qt::SquareCap ||
        pen.joinStyle() != Qt::BevelJoin) {
        pen.setColor(QColor(QRgb(colour | 0xFF000000u)));
        pen.setWidth(lineWidth);
        // Values 1 to 5 are Qt's solid to dash-dot-dot styles. Anything else, including 0 (no pen
        // at all), becomes solid, so a bad setting cannot make the line vanish.
        pen.setStyle(style >= 1 && style <= 5 ? Qt::PenStyle(style) : Qt::SolidLine);
        pen.setCapStyle(Qt::SquareCap);
        pen.setJoinStyle(Qt::BevelJoin);
    }
    color = colour;
    width = lineWidth;
    // Keeps the style as given, not the fallback: after a call with 9, the next call with 9
    // compares equal and leaves the pen alone.
    penStyle = style;
    showAccount = account;
    showInstrument = instrument;
    showLot = lot;
    showPrice = price;
}

// Makes a line that knows only its instrument; no account is taken over and no pictures are
// loaded.
CTradePrimitive::CTradePrimitive(const QByteArray& instrument) : m_instrument(instrument)
{
}

CTradePrimitive::CTradePrimitive(CVGraphModule* module, const fxdDealAccount* account, void* dealing)
    : m_module(module), m_dealing(dealing)
{
    if (account)
        m_account = *account;
    LoadPictures();
}

// Takes each picture from the skin, or the built-in one when there is no skin or its entry is
// null. The pixmaps are copied into the line, so a changed skin shows only after this runs again.
void CTradePrimitive::LoadPictures()
{
    const CSkin* skin = m_module ? m_module->skin() : nullptr;
    auto take = [skin](QPixmap& target, const QPixmap CSkin::*entry, const char* builtIn) {
        if (skin && !(skin->*entry).isNull())
            target = skin->*entry;
        else
            target = Pixmap::fromMimeSource(QLatin1String(builtIn));
    };
    take(m_upDeal, &CSkin::upDeal, "deal_overtop.png");
    take(m_downDeal, &CSkin::downDeal, "deal_below.png");
    take(m_upLimit, &CSkin::upLimit, "loss_overtop.png");
    take(m_downLimit, &CSkin::downLimit, "loss_below.png");
    take(m_upProfit, &CSkin::upProfit, "profit_overtop.png");
    take(m_downProfit, &CSkin::downProfit, "profit_below.png");
}

void CTradePrimitive::UseFont(QPainter& painter, const QFont& font) const
{
    if (m_module)
        m_module->trade().UseTitleFont(painter, font);
    else if (painter.font() != font)
        painter.setFont(font);
}

// A text that comes back equal to its key counts as untranslated: if "G0124" yields "G0124", the
// result is the English "at". Without a module the English text is used directly.
QString CTradePrimitive::Translate(const char* key, const char* english) const
{
    if (!m_module)
        return QString::fromLatin1(english);
    const QString text = m_module->tr(key);
    return text == QLatin1String(key) ? QString::fromLatin1(english) : text;
}

// More than a lookup: ApplyWindow may put this window's settings into every trade line, so call it
// before reading the shape or the show flags. The result is null for a window without settings,
// and callers then draw nothing.
const TradeProp* CTradePrimitive::ApplySettings(const CVGraphLayer* layer) const
{
    if (!m_module)
        return &defaultSettings();
    return m_module->trade().ApplyWindow(layer ? layer->GetWidget() : nullptr);
}

// Accepts four pixels either side of the line: for y = 100 the rows 96 to 104. The column is not
// tested, and no earlier draw is needed.
bool CTradePrimitive::IsUnderMouse(float at, const QPoint& point, const CVGraphLayer* layer) const
{
    if (!layer)
        return false;
    const int y = layer->CalcY(at);
    return point.y() > y - 5 && point.y() < y + 5;
}

// The width of the layer less the right scale: columns 0 to 799 with a scale of 60 give 799 + 1 -
// 60 - 0 = 740. The layer must not be null; callers check it first.
int CTradePrimitive::PictureColumn(const CVGraphLayer* layer)
{
    const CVGraphWidget* window = layer->GetWidget();
    const int scale = window ? window->m_nRightScaleWidth : 0;
    const QRect& r = layer->rcLayer;
    return r.right() + 1 - scale - r.left();
}

// Tests a square of 16 by 16 pixels, both ends included. For a layer from 0 to 799 it spans
// columns 780 to 795; the row comes from the caller and must match the row where the picture is
// drawn.
bool CTradePrimitive::InEdgeSquare(const QPoint& point, const CVGraphLayer* layer, int top) const
{
    const QRect& r = layer->rcLayer;
    const int left = r.right() - r.left() - 19;
    return point.x() >= left && point.x() <= left + 15 && point.y() >= top && point.y() <= top + 15;
}

void CTradePrimitive::DrawLine(float at, const sTradeShape& look, QPainter& painter, CVGraphLayer* layer)
{
    // Cleared before the check, so that a draw without a layer leaves no old address for the hit
    // tests to match.
    m_lastLayer = nullptr;
    if (!layer)
        return;
    m_lastLayer = layer;
    const QRect& r = layer->rcLayer;
    // Every line of a layer clips the same way: setting it again would only
    // grow the painter's clip history.
    if (!painter.hasClipping() || painter.clipBoundingRect() != QRectF(r))
        painter.setClipRect(r);
    const int y = layer->CalcY(at);
    // 2 means above the layer, 1 below it, 0 visible. With a bottom of 299, y = -1 gives 2, y =
    // 300 gives 1 and y = 299 gives 0. The value is stored before returning because the callers
    // choose the edge picture and the title's place by it.
    offscreen = y < 0 ? 2 : (y > r.bottom() ? 1 : 0);
    if (offscreen != 0)
        return;
    if (selected) {
        // One pen serves all selected lines, so its width is adjusted to the line being drawn. The
        // marks run one line width above and below the price; selection takes precedence over the
        // linked mark.
        static QPen marks = linePen(0xFF998F, 2, Qt::SolidLine);
        if (marks.width() != look.width)
            marks.setWidth(look.width);
        painter.setPen(marks);
        painter.drawLine(r.left(), y - look.width, r.right(), y - look.width);
        painter.drawLine(r.left(), y + look.width, r.right(), y + look.width);
    } else if (linkSelected) {
        static const QPen linked = linePen(0xFFC78F, 1, Qt::SolidLine);
        painter.setPen(linked);
        painter.drawLine(r.left(), y - 1, r.right(), y - 1);
        painter.drawLine(r.left(), y + 1, r.right(), y + 1);
    }
    // The line itself comes last, so it lies over the marks where they touch.
    painter.setPen(look.pen);
    painter.drawLine(r.left(), y, r.right(), y);
}

// Places a title so that it ends at the picture column. It relies on DrawLine having just run for
// this layer, as it reads offscreen and dereferences m_lastLayer.
void CTradePrimitive::DrawTitleText(QPainter& painter, CVGraphLayer* layer, const QString& title, int baseline,
                                    int y) const
{
    if (title.isEmpty())
        return;
    const QRect& r = layer->rcLayer;
    const int x0 = PictureColumn(layer);
    const TitleLayout& laid = LayOutTitle(painter, r, title);
    const QRect b(r.topLeft(), laid.box);
    const CVGraphWidget* window = layer->GetWidget();
    int x;
    int t = baseline;
    if (window && window->m_bTradeInSelftuning) {
        x = b.left() + (m_lastLayer->rcLayer.right() - 33 - b.right());
        const int height = b.bottom() + 1 - b.top();
        // A baseline nearer to the top than the text is high would push the text out of the layer:
        // with a height of 16, a baseline of 14 becomes 30.
        if (t < height)
            t += height;
    } else if (offscreen == 1 || offscreen == 2) {
        // Works out as column - width - 10, leaving ten pixels before the edge picture: column 740
        // and width 120 give 610.
        x = b.left() - b.right() + x0 - 11;
    } else {
        // Works out as column - width, so 620 for column 740 and width 120. The baseline passed in
        // is replaced here by one just above the line.
        x = b.left() - b.right() - 1 + x0;
        t = y - 2 - shape.width / 2;
    }
    painter.drawStaticText(QPointF(x, t - laid.baseline), laid.laidOut);
}

// Keeps one laid-out title per line, redone only when the text or the painter's font changes. The
// painter must already have the title font, since it is both measured and compared. The reference
// is good until the next call with another title.
const CTradePrimitive::TitleLayout& CTradePrimitive::LayOutTitle(QPainter& painter, const QRect& area,
                                                                 const QString& title) const
{
    TitleLayout& laid = m_titleLayout;
    if (laid.text == title && laid.font == painter.font())
        return laid;
    laid.text = title;
    laid.font = painter.font();
    // Measured as a plain text is, so that the title keeps its place.
    laid.box = painter.boundingRect(QRect(QPoint(0, 0), area.size()), Qt::AlignLeft | Qt::AlignTop, title).size();
    // Without this QStaticText guesses the format, and a title that looks like markup would be
    // laid out as rich text.
    laid.laidOut.setTextFormat(Qt::PlainText);
    laid.laidOut.setText(title);
    laid.laidOut.prepare(QTransform(), laid.font);
    // A plain text is drawn from its baseline, a laid-out one from its top.
    const QFontMetricsF metrics(laid.font);
    laid.baseline = metrics.ascent() + qMax(qreal(0), metrics.leading());
    return laid;
}

// ---- positions ---------------------------------------------------------------------------

CTradePosition::CTradePosition(CVGraphModule* module, const fxdDealAccount* account, void* dealing,
                               const fxdPosition* record)
    : CTradePrimitive(module, account, dealing)
{
    CTradePosition::Update(record);
}

// Takes over a new record and derives everything shown from it; a null record counts as all zeros.
// The order matters, as InitTexts reads the copied record.
void CTradePosition::Update(const fxdPosition* record)
{
    if (record)
        m_record = *record;
    else
        std::memset(&m_record, 0, sizeof(m_record));
    m_instrument = symbol(m_record.name, sizeof(m_record.name));
    price = m_record.openPrice;
    // Whether a position has a corridor is a matter of its account, not of the record.
    tunnelKind = m_account.corridor == 1 ? 1 : 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(&m_record);
    // The three floats that open the record's tail, after its zero float.
    tunnelLevel = floatAt(bytes + offsetof(fxdPosition, tail));
    tunnelPositive = floatAt(bytes + offsetof(fxdPosition, tail) + 4);
    tunnelNegative = floatAt(bytes + offsetof(fxdPosition, tail) + 8);
    shape = sTradeShape();
    // Only a starting look, blue (0x0000FF), solid and 2 wide. The window's colours are gone after
    // an Update until SetAttr runs again.
    shape.SetAttr(255, 2, 1, false, false, false, false);
    InitTexts();
}

QString CTradePosition::PriceText(float value) const
{
    return fixed(value, m_record.digits);
}

void CTradePosition::InitTexts()
{
    const bool bought = m_record.lots > 0;
    QString text = bought ? Translate("Tr0015Bought", "Bought") : Translate("Tr0135Sold", "Sold");
    if (!text.isEmpty())
        text += QLatin1Char(' ');
    // A whole number of units, in 64 bits: 2,148 lots already pass what an int holds.
    const double units = std::floor(std::fabs(double(m_record.lots)) * 1000000.0 + 0.5);
    // Converting a double beyond the 64-bit range, an infinity or a NaN to an integer is
    // undefined, so such values are formatted as a double instead.
    text += std::isfinite(units) && units < 9.0e18 ? QString::number(qint64(units)) : QString::number(units, 'f', 0);
    text += QLatin1Char(' ') + Translate("G0124", "at") + QLatin1Char(' ') + PriceText(m_record.openPrice);
    m_title = text;
}

// Uses the same test on the lots as the title, so colour and wording agree, also for zero lots.
// Width and style are fixed; only the colour follows the settings.
void CTradePosition::SetAttr(const TradeProp& settings)
{
    shape.SetAttr(m_record.lots > 0 ? settings.BuyColor : settings.SellColor, 2, 1, settings.ShowAccount,
                  settings.ShowInstr, settings.ShowLot, settings.ShowPrice);
}

bool CTradePosition::IsDrawn(const CVGraphLayer* layer) const
{
    const TradeProp* settings = ApplySettings(layer);
    return shown && settings && settings->ShowPositionsOnChart;
}

// Without a module the line's own flags decide. With one, the account must be of the corridor kind
// and the window must show corridors.
bool CTradePosition::IsDrawnTunnel(const CVGraphLayer* layer) const
{
    if (!m_module)
        return shown && tunnelShown;
    const TradeProp* settings = ApplySettings(layer);
    return shown && settings && tunnelKind == 1 && settings->ShowCorridorOnChart;
}

// Hits count only on the layer drawn last, because offscreen describes that draw alone. For a
// price off the layer the edge picture's square is the target, at the rows DrawPosition uses: 36,
// or height - 35.
bool CTradePosition::Contains(float at, const QPoint& point, const CVGraphLayer* layer) const
{
    if (!layer || layer != m_lastLayer)
        return false;
    const int height = layer->rcLayer.bottom() - layer->rcLayer.top();
    if (offscreen == 2)
        return InEdgeSquare(point, layer, 36);
    if (offscreen == 1)
        return InEdgeSquare(point, layer, height - 35);
    const int y = layer->CalcY(at);
    return point.y() > y - 5 && point.y() < y + 5;
}

void CTradePosition::Draw(QPainter& painter, CVGraphLayer* layer)
{
    const TradeProp* settings = ApplySettings(layer);
    if (!settings || !settings->ShowPositionsOnChart || !shown)
        return;
    DrawPosition(painter, layer);
}

// Does not check visibility; both Draw methods do so before calling. DrawLine has to come first,
// as the choice of picture and title place follows its offscreen result.
void CTradePosition::DrawPosition(QPainter& painter, CVGraphLayer* layer)
{
    DrawLine(price, shape, painter, layer);
    if (!layer)
        return;
    if (layer->area())
        UseFont(painter, layer->area()->properties.Font);
    const QRect& r = layer->rcLayer;
    const int x0 = PictureColumn(layer);
    const int height = r.bottom() - r.top();
    const int y = layer->CalcY(price);
    int t;
    if (offscreen == 2) {
        painter.drawPixmap(x0, 36, m_upDeal);
        t = 52;
    } else if (offscreen == 1) {
        // For rows 0 to 299 the picture starts at 264 and the title's baseline is 280. Orders use
        // 16 and height - 15 instead, so the two kinds of 16-pixel squares do not cover each
        // other.
        const int v = height - 35;
        painter.drawPixmap(x0, v, m_downDeal);
        t = v + 16;
    } else {
        t = y - shape.width / 2 - 2;
    }
    // DrawLine returns before setting its pen when the price is off the layer, so the title's
    // colour is set here.
    painter.setPen(shape.pen);
    DrawTitleText(painter, layer, m_title, t, y);
}

// A plain position has no background; only the corridor fills one.
void CTradePosition::Draw_Bg(QPainter&, CVGraphLayer*)
{
}

// ---- corridors ---------------------------------------------------------------------------

CTradePosCorr::CTradePosCorr(CVGraphModule* module, const fxdDealAccount* account, void* dealing,
                             const fxdPosition* record)
    : CTradePosition(module, account, dealing, record)
{
    // While the base constructor runs, only the position's own Update and texts are reached, so
    // the corridor's titles need this second call.
    CTradePosCorr::Update(record);
}

void CTradePosCorr::Update(const fxdPosition* record)
{
    CTradePosition::Update(record);
    InitTexts();
}

void CTradePosCorr::InitTexts()
{
    CTradePosition::InitTexts();
    m_levelText = Translate("Tr0238", "Tunnel level");
    m_positiveText = Translate("Tr0239", "Positive border");
    m_negativeText = Translate("Tr0240", "Negative border");
    m_tunnelText = Translate("Tr0245", "Tunnel");
    RebuildTitles();
}

// Titles are kept ready so that drawing formats no numbers. Run this after any change to the
// texts, the levels, the digits or m_titlesWithPrice. A level of 1.1 with 4 digits reads "Tunnel
// level (1.1000)", or just "Tunnel level" without prices.
void CTradePosCorr::RebuildTitles()
{
    auto title = [this](const QString& text, float at) {
        return m_titlesWithPrice ? text + QStringLiteral(" (") + PriceText(at) + QLatin1Char(')') : text;
    };
    m_levelTitle = title(m_levelText, tunnelLevel);
    m_positiveTitle = title(m_positiveText, tunnelPositive);
    m_negativeTitle = title(m_negativeText, tunnelNegative);
}

void CTradePosCorr::SetAttr(const TradeProp& settings)
{
    CTradePosition::SetAttr(settings);
    showCorridor = settings.ShowCorridorOnChart;
    showLevel = settings.ShowCor;
    fill = settings.FillCor;
    fillColor = settings.CorridorFillColor;
    levelShape.SetAttr(settings.CorridorLineColor, 2, 1, false, false, false, settings.ShowPrice);
    positiveShape.SetAttr(settings.CorridorLineUpColor, 2, 1, false, false, false, settings.ShowPrice);
    negativeShape.SetAttr(settings.CorridorLineDownColor, 2, 1, false, false, false, settings.ShowPrice);
    if (m_titlesWithPrice != settings.ShowPrice) {
        // Set before the rebuild, which reads it.
        m_titlesWithPrice = settings.ShowPrice;
        RebuildTitles();
    }
}

// The price passed in is ignored: the position's own line and its three tunnel lines all count as
// this object.
bool CTradePosCorr::IsUnderMouse(float, const QPoint& point, const CVGraphLayer* layer) const
{
    return CTradePrimitive::IsUnderMouse(price, point, layer) ||
        CTradePrimitive::IsUnderMouse(tunnelLevel, point, layer) ||
        CTradePrimitive::IsUnderMouse(tunnelPositive, point, layer) ||
        CTradePrimitive::IsUnderMouse(tunnelNegative, point, layer);
}

bool CTradePosCorr::Contains(const QPoint& point, CVGraphLayer* layer) const
{
    return CTradePosition::Contains(price, point, layer) || CTradePosition::Contains(tunnelLevel, point, layer) ||
        CTradePosition::Contains(tunnelPositive, point, layer) ||
        CTradePosition::Contains(tunnelNegative, point, layer);
}

// Fails when there is no callback or no dealing interface for the account's login. True means only
// that the request was sent; its answer is not checked, so the separators may still be 0.
bool CTradePrimitive::GetAccountProperty(fxdAccountProperty& property, mwiSeparators& separators) const
{
    // Cleared first, so every failing path, and a request nobody fills in, leaves zeros that the
    // caller can recognise.
    std::memset(&property, 0, sizeof(property));
    separators = mwiSeparators{0, 0};
    if (!m_module || !m_module->SendCallback())
        return false;
    void* dealing = m_module->trade().GetInterfaceByAccountName(m_account.login);
    if (!dealing)
        return false;
    m_module->SendCallback()(dealing, FXD_GET_ACCOUNT_PROPERTY, reinterpret_cast<FX_WPARAM>(m_account.session),
                             reinterpret_cast<FX_LPARAM>(&property));
    separators.decimalPoint = property.decimalPoint;
    separators.groupSeparator = property.groupSeparator;
    return true;
}

QString CTradePosCorr::GetToolTipInfo() const
{
    // The result of the call is not needed, as two zero separators already tell that no format is
    // known.
    fxdAccountProperty property;
    mwiSeparators separators;
    GetAccountProperty(property, separators);
    const int decimals = m_record.digits;
    // No dealing module answers the separators: left 0, the numbers take a
    // point and no group separator rather than a blank between groups.
    auto number = [&separators, decimals](float value) {
        if (separators.decimalPoint == 0 && separators.groupSeparator == 0)
            return fixed(value, decimals);
        return MoneyString(separators, value, decimals).m_string;
    };
    QString text = m_title + QStringLiteral("\n\n") + m_tunnelText;
    text += QLatin1Char('\n') + m_levelText + QStringLiteral(": ") + number(tunnelLevel);
    text += QLatin1Char('\n') + m_positiveText + QStringLiteral(": ") + number(tunnelPositive);
    text += QLatin1Char('\n') + m_negativeText + QStringLiteral(": ") + number(tunnelNegative);
    return text;
}

// Writes a tunnel line's title at the left border. It must directly follow the DrawLine of the
// same price, whose offscreen result picks the picture.
void CTradePosCorr::DrawTitle(const QString& title, float at, const sTradeShape& look, QPainter& painter,
                              CVGraphLayer* layer)
{
    if (!layer)
        return;
    const QRect& r = layer->rcLayer;
    const int y = layer->CalcY(at);
    if (layer->area())
        UseFont(painter, layer->area()->properties.Font);
    const int x0 = PictureColumn(layer);
    if (offscreen == 2)
        painter.drawPixmap(x0, 36, m_upDeal);
    else if (offscreen == 1)
        painter.drawPixmap(x0, r.bottom() - r.top() - 35, m_downDeal);
    const QPoint anchor(r.left() + 2, y - (look.width / 2 + 2));
    // The position's own title keeps its place.
    const QSize own = LayOutTitle(painter, r, m_title).box;
    const int top = layer->CalcY(price) - (shape.width / 2 + 2);
    const QRect titleRect(QPoint(r.left() + 2, top), QPoint(r.left() + 2 + own.width() - 1, top + own.height() - 1));
    // The title is dropped when its start falls into the reserved box. A line at 100 with width 2
    // starts at row 97; a position at 95 with a title 16 high reserves rows 92 to 107, so nothing
    // is written, while one at 120 reserves 117 to 132 and the text appears.
    if (!titleRect.contains(anchor))
        painter.drawText(anchor, title);
}

void CTradePosCorr::Draw(QPainter& painter, CVGraphLayer* layer)
{
    const TradeProp* settings = ApplySettings(layer);
    if (!settings)
        return;
    if (showLevel) {
        DrawLine(tunnelLevel, levelShape, painter, layer);
        DrawTitle(m_levelTitle, tunnelLevel, levelShape, painter, layer);
    }
    if (showCorridor) {
        DrawLine(tunnelPositive, positiveShape, painter, layer);
        DrawTitle(m_positiveTitle, tunnelPositive, positiveShape, painter, layer);
        DrawLine(tunnelNegative, negativeShape, painter, layer);
        DrawTitle(m_negativeTitle, tunnelNegative, negativeShape, painter, layer);
    }
    // The shown flag hides only the position's own line, not the tunnel lines. Drawn last, the
    // position leaves its own offscreen state behind for the hit tests.
    if (settings->ShowPositionsOnChart && shown)
        DrawPosition(painter, layer);
}

// Fills the band from the positive border down to the row above the negative one: borders at y =
// 80 and y = 120 fill rows 80 to 119.
void CTradePosCorr::Draw_Bg(QPainter& painter, CVGraphLayer* layer)
{
    const TradeProp* settings = ApplySettings(layer);
    if (!settings || !layer || !fill || !showCorridor)
        return;
    const QRect& r = layer->rcLayer;
    int top = layer->CalcY(tunnelPositive);
    int bottom = layer->CalcY(tunnelNegative) - 1;
    // Borders given the other way round still fill the band between them.
    if (top > bottom + 1) {
        // With the positive border at 120 and the negative at 80, the first try gives 120 to 79;
        // swapping gives 80 to 119 again.
        top = layer->CalcY(tunnelNegative);
        bottom = layer->CalcY(tunnelPositive) - 1;
    }
    // Borders on the same row, say 100, give top 100 and bottom 99: there is no band to fill.
    if (bottom < top)
        return;
    // The band stays within the layer's columns, wherever the layer starts.
    const QRect band(QPoint(r.left(), top), QPoint(r.right(), bottom));
    painter.fillRect(band.intersected(r), QColor(QRgb(fillColor | 0xFF000000u)));
}

// ---- orders ------------------------------------------------------------------------------

CTradeOrder::CTradeOrder(CVGraphModule* module, const fxdDealAccount* account, void* dealing, const fxdOrder* record)
    : CTradePrimitive(module, account, dealing)
{
    Update(record);
}

// The ids of linked orders are kept inside the record's zero bytes: index 0 in bytes 6 to 9, index
// 1 in bytes 10 to 13. The index is not checked, so the caller keeps it in range.
uint32_t CTradeOrder::link(int index) const
{
    uint32_t value;
    std::memcpy(&value, m_record.zero + 6 + 4 * index, sizeof(value));
    return value;
}

// The id is written into the line's own copy of the record. Update replaces that copy, and with it
// the links, so they have to be set again afterwards.
void CTradeOrder::setLink(int index, uint32_t id)
{
    std::memcpy(m_record.zero + 6 + 4 * index, &id, sizeof(id));
}

void CTradeOrder::Update(const fxdOrder* record)
{
    if (record)
        m_record = *record;
    else
        std::memset(&m_record, 0, sizeof(m_record));
    m_instrument = symbol(m_record.name, sizeof(m_record.name));
    price = m_record.price;
    shape = sTradeShape();
    shape.SetAttr(255, 2, 1, false, false, false, false);
    InitTexts();
}

// The title holds the finished money text, so a change of language needs this to run again.
void CTradeOrder::InitTexts()
{
    const bool english = m_module && m_module->trade().EnglishMoney();
    const QString money = ConvertToMoneyFormat(QString::asprintf("%.2f", double(m_record.amount)),
                                               english ? MoneySignBefore : MoneySignAfter, true, QStringLiteral("$"));
    m_title = (takeProfit() ? Translate("EX0410", "Take-Profit") : Translate("EX0411", "Stop-loss")) +
        QLatin1Char(' ') + money;
}

void CTradeOrder::SetAttr(const TradeProp& settings)
{
    // The starting values also serve an unknown status. Status 1 changes only the line type, 4
    // only the colour, 2 and 3 both.
    uint32_t colour = settings.ActiveColor;
    int type = settings.StandbyLineType;
    switch (status()) {
    case 1:
        type = settings.ActiveOrderLineType;
        break;
    case 2:
        colour = settings.DoneColor;
        type = settings.DoneLineType;
        break;
    case 3:
        colour = settings.RemovedColor;
        type = settings.CancelledLineType;
        break;
    case 4:
        colour = settings.PendingColor;
        break;
    default:
        break;
    }
    shape.SetAttr(colour, 2, type, settings.ShowAccount, settings.ShowInstr, settings.ShowLot, settings.ShowPrice);
}

// Each known status has its own switch in the settings; an unknown one is shown whenever orders
// are shown at all.
bool CTradeOrder::IsDrawn(const CVGraphLayer* layer) const
{
    const TradeProp* settings = ApplySettings(layer);
    if (!shown || !settings || !settings->ShowOrdersOnChart)
        return false;
    switch (status()) {
    case 1:
        return settings->ShowOrderActive;
    case 2:
        return settings->ShowOrderDone;
    case 3:
        return settings->ShowOrderCancelled;
    case 4:
        return settings->ShowOrderStandby;
    default:
        return true;
    }
}

bool CTradeOrder::Contains(const QPoint& point, CVGraphLayer* layer) const
{
    if (!layer || layer != m_lastLayer)
        return false;
    ApplySettings(layer);
    const int height = layer->rcLayer.bottom() - layer->rcLayer.top();
    if (offscreen == 2)
        return InEdgeSquare(point, layer, 16);
    if (offscreen == 1)
        return InEdgeSquare(point, layer, height - 15);
    const int y = layer->CalcY(price);
    return point.y() > y - 5 && point.y() < y + 5;
}

// Rebuilds the rectangle where Draw puts the edge picture. The size of m_upLimit stands for all
// four order pictures.
bool CTradeOrder::IsAbovePicture(const QPoint& point, CVGraphLayer* layer) const
{
    if (!layer)
        return false;
    const int height = layer->rcLayer.bottom() - layer->rcLayer.top();
    const int top = offscreen == 2 ? 16 : (offscreen == 1 ? height - 15 : 0);
    const int x0 = PictureColumn(layer);
    return QRect(x0, top, m_upLimit.width(), m_upLimit.height()).contains(point);
}

void CTradeOrder::Draw(QPainter& painter, CVGraphLayer* layer)
{
    // Besides deciding visibility, this brings in the window's settings, so the shape used below
    // has the right colour and line type.
    if (!IsDrawn(layer))
        return;
    DrawLine(price, shape, painter, layer);
    if (!layer)
        return;
    if (layer->area())
        UseFont(painter, layer->area()->properties.Font);
    const QRect& r = layer->rcLayer;
    const int x0 = PictureColumn(layer);
    const int y = layer->CalcY(price);
    int t;
    if (offscreen == 2) {
        painter.drawPixmap(x0, 16, takeProfit() ? m_upProfit : m_upLimit);
        // The picture's row plus 16, so the title's baseline sits just below its square.
        t = 32;
    } else if (offscreen == 1) {
        const int u = r.bottom() - r.top() - 15;
        painter.drawPixmap(x0, u, takeProfit() ? m_downProfit : m_downLimit);
        t = u + 16;
    } else {
        t = y - 2 - shape.width / 2;
    }
    DrawTitleText(painter, layer, m_title, t, y);
}
