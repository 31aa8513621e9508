// Drawing of a chart area: the empty-area hint, the game-mode mark, its
// layers, the last-value marks on the scales, the series' titles and, on
// top, the trade overlay's marks.
#include "modkit/ui/fontmanager.h"
#include "modules/chart/model/indicator.h"
#include "modules/chart/model/primitive.h"
#include "modules/chart/module/graphmodule.h"
#include "modules/chart/render/grapharea.h"
#include "modules/chart/render/graphlayer.h"
#include "modules/chart/window/graphwidget.h"
#include "modules/chart/window/likewidget.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
QString text(const CVGraphModule* module, const char* key, const char* english)
{
    return module ? module->tr(key) : QString::fromLatin1(english);
}

// fromRgb ignores the alpha byte, so a stored 0x00RRGGBB value still paints opaque.
QColor rgb(uint32_t value)
{
    return QColor::fromRgb(QRgb(value));
}

// The last-value mark of a source whose quote feed is lost.
constexpr QRgb NotLiveGrey = 0xFF8C8C8C;
} // namespace

void CVGraphArea::Draw(QPainter& painter, bool lastBarOnly)
{
    if (m_window && m_window->m_bLoading)
        return;
    const CVGraphModule* module = GetModule();
    painter.save();
    const QRect whole = rect;
    painter.setClipRect(whole);
    painter.setPen(rgb(properties.GridColor));
    painter.setFont(QFont(QStringLiteral("Tahoma"), 7));

    int shown = 0;
    for (CVGraphLayer* layer : m_layers) {
        // Data is refreshed before counting, so the hint below is judged on the current series.
        // Without a window nothing is counted and the hint is shown.
        layer->UpdatePrimitivesData();
        layer->UpdatePrimitiveLinksData();
        if (m_window)
            shown += m_window->GetLayerPrimitivesCount(layer, false);
    }

    if (shown == 0) {
        const QString hint = text(module, "G0048Message", "Add data source");
        const QRect bounds = painter.boundingRect(rect, Qt::AlignLeft | Qt::AlignTop, hint);
        const int w = bounds.width(), h = bounds.height();
        // The edges are inclusive, hence the added 1: left 0 and right 399 give cx 200. A hint 100
        // wide then starts at 150, in a box from 135 to 254.
        const int cx = rect.left() + (rect.right() - rect.left() + 1) / 2;
        const int cy = rect.top() + (rect.bottom() - rect.top() + 1) / 2;
        painter.fillRect(QRect(cx - w / 2 - 15, cy - 15, w + 20, h + 10), rgb(properties.BackgroundColor));
        painter.setPen(rgb(properties.FontColor));
        painter.drawText(QRect(cx - w / 2, cy, w, h), Qt::AlignRight | Qt::AlignVCenter, hint);
    }

    // Taken before the scale strips come off, so the titles start 9 pixels from the edge of the
    // full area, not of the plot.
    const QPoint anchor(rect.left() + 9, rect.top());
    const int leftWidth = m_window ? m_window->m_nLeftScaleWidth : 0;
    const int rightWidth = m_window ? m_window->m_nRightScaleWidth : 0;
    // From here rect means the plot alone: 0 to 799 with a right strip of 60 becomes 0 to 739. The
    // layers and marks below rely on this, while whole keeps the full area.
    rect.setLeft(rect.left() + leftWidth);
    rect.setRight(rect.right() - rightWidth);

    if (module && module->gameMode()) {
        painter.save();
        QFont font(module->getFont(font::ChartDrawing), 36);
        font.setWeight(75);
        painter.setFont(font);
        const QString mark = "  " + text(module, "G0177", "Game Mode") + " ";
        const QRect bounds = painter.boundingRect(rect, Qt::AlignLeft | Qt::AlignTop, mark);
        const double W = rect.width(), H = rect.height();
        if (W > 0 && H > 0 && bounds.width() > 0 && bounds.height() > 0) {
            // The mark climbs to the right at the angle whose tangent is half the height over the
            // width: 800 by 400 gives atan(0.25), about 14 degrees, applied as 346 because
            // positive angles turn clockwise in Qt. A text 200 wide is then stretched by 4. The
            // size check above keeps these divisions from zero.
            painter.rotate(360 - std::atan((H - H / 2) / W) * 180 / 3.1415926535);
            painter.scale(W / bounds.width(), H / bounds.height());
            // Under a scaling a pen of width 1 would grow with it.
            QPen pen(QColor(240, 240, 240));
            pen.setCosmetic(true);
            painter.setPen(pen);
            // drawText takes coordinates in the turned and scaled system, so the wanted start
            // point, 10 pixels in at the bottom, is mapped back through the inverse.
            const QPointF at = painter.transform().inverted().map(QPointF(rect.left() + 10, rect.bottom()));
            painter.drawText(at, mark);
        }
        painter.restore();
    }

    for (CVGraphLayer* layer : m_layers)
        layer->Draw(painter, QRect(rect), lastBarOnly);

    if (module && module->pictureTitle() && shown > 0) {
        // Resource names only: a currency code from a series name never reaches the file system.
        QPixmap picture(QStringLiteral(":/") + currencyCode.toLower() + QStringLiteral(".png"));
        if (picture.isNull())
            picture = QPixmap(QStringLiteral(":/usd.png"));
        const QPoint corner(rect.left() + (rect.width() - picture.width()) / 2,
                            rect.top() + (rect.height() - picture.height()) / 2);
        painter.drawPixmap(corner, picture);
    }

    if (!m_window || m_window->m_bLastCandleIndicator) {
        // The value labels lie in the scale strips, outside rect, so the clip takes in both strips
        // again.
        painter.setClipRect(rect.adjusted(-leftWidth, 0, rightWidth, 0));
        painter.setFont(properties.Font);
        const QFontMetrics metrics(properties.Font);
        for (CVGraphLayer* layer : m_layers)
            for (CVPrimitive* primitive : layer->primitives()) {
                const int type = primitive->viewType;
                if (!primitive->array() || primitive->GetDataPointCount() <= 1 || primitive->IsPosEmpty() || type == 2
                    || type > 7 || layer->IsRangeEmpty())
                    continue;
                const auto& period = primitive->array()->instrument.period;
                const bool tick = period.letter == 'I' && period.count == 0;
                const int last = primitive->GetDataPointCount() - 1;
                const auto* record = static_cast<const unsigned char*>(primitive->GetDataPoint(last));
                // A type-0 line is read from its value, as it is drawn.
                const int offset = tick || type == 0 ? 4 : 16;
                float value = 0;
                if (record && offset + 4 <= primitive->array()->pointSize)
                    std::memcpy(&value, record + offset, 4);
                if (type == 0)
                    value = float(primitive->GetValue(last));
                const int y = layer->CalcY(value);
                // While the feed is lost the last value is no price: the line
                // goes grey and dashed and the label reads "n/a" on grey, as
                // the quote table reads, until the next quote.
                const bool live = !primitive->indicator || !primitive->indicator->feedLost();
                const QColor colour = live ? primitive->firstColor : QColor(NotLiveGrey);
                // The clamp stops at 5, DashDotDotLine, so a stored style cannot become custom
                // dashes or a value outside the enum.
                QPen pen(colour, 1, live ? Qt::PenStyle(std::clamp(primitive->penStyle, 0, 5)) : Qt::DashLine);
                painter.setPen(pen);
                painter.drawLine(rect.left(), y, rect.right(), y);
                // Decimals follow the price step: 0.0001 has the logarithm -4, giving 4 and the
                // format %0.4f. Rounding absorbs the logarithm's inexact result.
                const int decimals = int(std::lround(std::fabs(std::log10(double(primitive->pointSize)))));
                const QString label = live ? QString::asprintf((QStringLiteral("%0.") + QString::number(decimals) +
                                                                QStringLiteral("f")).toLatin1().constData(),
                                                               double(value))
                                           : QStringLiteral("n/a");
                const QRect bounds = metrics.boundingRect(label);
                const int th = bounds.height(), half = th / 2;
                // The box is two rows taller than the label: at height 12 it spans y-7 to y+6.
                // With no right strip its width is zero and the text at right()+4 is clipped away,
                // so the left strip takes the label instead.
                painter.fillRect(QRect(QPoint(rect.right(), y - half - 1), QPoint(rect.right() + rightWidth - 1, y - half + th)),
                                 colour);
                if (rightWidth == 0)
                    painter.fillRect(QRect(QPoint(rect.left() - leftWidth, y - half - 1), QPoint(rect.left() - 1, y - half + th)),
                                     colour);
                painter.setPen(rgb(properties.BackgroundColor));
                painter.drawText(QPoint(rect.right() + 4, y + half - 2), label);
                if (rightWidth == 0)
                    painter.drawText(QPoint(rect.left() - 5 - (bounds.width() - 1), y + half - 2), label);
            }
    }

    QFont titleFont(module ? module->getFont(font::ChartAreas) : QStringLiteral("Tahoma"), 13);
    titleFont.setWeight(63);
    painter.setFont(titleFont);
    // Both lists are walked backwards and the titles share one anchor, so the first series of the
    // first layer comes last: its title lies on top, and its width and loaded state decide where
    // the button ends up and whether it shows.
    for (auto layer = m_layers.rbegin(); layer != m_layers.rend(); ++layer) {
        const auto& list = (*layer)->primitives();
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            const CVPrimitive* primitive = *it;
            QString title = primitive->caption;
            const bool loaded = primitive->array() && primitive->GetDataPointCount() > 1;
            if (!loaded)
                title += QStringLiteral(" (loading) ");
            const QRect bounds = painter.boundingRect(QRect(anchor, QSize(10000, 1000)), Qt::AlignLeft | Qt::AlignTop, title);
            const QRect clip(anchor, QPoint(anchor.x() + bounds.width() + 3, anchor.y() + bounds.height() + 3));
            painter.setClipRect(clip);
            painter.setPen(Qt::black);
            painter.drawText(QPoint(anchor.x() + 3, anchor.y() + bounds.height() + 2), title);
            painter.setClipping(false);
            PlaceTimeFrameButton(painter, clip, titleFont, loaded);
        }
    }

    // The trade overlay's marks lie on top of everything the area drew, within the area.
    if (module) {
        // The title loop leaves clipping off and rect has been narrowed, so the saved full area is
        // set as the clip.
        painter.setClipRect(whole);
        module->trade().Draw(painter, this);
    }
    painter.restore();
}

// Labels and positions the window's one button beside a title, or hides it while that series is
// loading. Draw calls this for title after title, so a later call overrides an earlier one.
void CVGraphArea::PlaceTimeFrameButton(QPainter& painter, const QRect& clip, const QFont& font, bool loaded)
{
    CPicButton* button = m_window ? m_window->m_pViewQuotesButton : nullptr;
    if (!button)
        return;
    CVGraphModule* module = GetModule();
    if (!loaded) {
        button->setVisible(false);
        return;
    }
    static const char* const keys[] = {"G0128", "G0129", "G0130", "G0131", "G0132", "G0133"};
    // A time frame outside 0 to 5 uses the first key, so 7 reads G0128.
    const int frame = timeFrame >= 0 && timeFrame <= 5 ? timeFrame : 0;
    button->setVisible(!module || module->showHistory());
    // The plain title font is assigned afresh before the correction, so repeated calls do not
    // correct an already corrected font.
    button->font().font() = font;
    button->font().OperationSystemFontInvertCorrection();
    const QString text = module ? module->tr(keys[frame]) : QString::fromLatin1(keys[frame]);
    if (button->caption() != text)
        button->setCaption(text);
    painter.save();
    button->UpdateStyle(painter);
    painter.restore();
    const QRect size = button->rect();
    // The button's last row lands 2 pixels below the title's clip: with a clip bottom of 20 and a
    // height of 16, y is 20 + 2 - 15 = 7. The size is read after caption, font and style are set,
    // as these may change it.
    button->moveTo(QPoint(clip.right(), clip.bottom() + 2 - (size.height() - 1)));
}
