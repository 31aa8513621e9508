/*
 * Paints one underlined sentence over a tiled background and lets it act as a link. paintEvent
 * stores the width of the drawn text in m_textWidth, and both mouse handlers use it to decide
 * whether the pointer is on the text. They test x alone, so the full height of the strip counts.
 */
#include "modules/dealing/window/addpositiondialog.h"

#include "modkit/module/module.h"
#include "modkit/ui/desktophelpers.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/widgets/guarded.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

static void initStripResources()
{
    Q_INIT_RESOURCE(dealing);
}

namespace gui {
namespace {
QFont stripFont(const QFont& base)
{
    QFont font = base;
    font.setUnderline(true);
    font.setWeight(75);
    CModule* module = GetModule();
    font.setPointSize(module ? module->getFontSize(8) : 8);
    return font;
}
} // namespace

AddPositionDialog::AddPositionDialog(QWidget* parent) : QWidget(parent)
{
    initStripResources();
    // Without tracking, moves arrive only while a button is held, and the cursor would not change
    // on hovering.
    setMouseTracking(true);
}

void AddPositionDialog::paintEvent(QPaintEvent*)
{
    dealing::Guarded("gui::AddPositionDialog::paintEvent", [this] {
        QPainter painter(this);
        TileBackData(painter, QRect(0, 0, width(), height()), QPixmap(QStringLiteral(":/imt_gellow.png")));
        const QFont font = stripFont(this->font());
        painter.setFont(font);
        const QString text = dealing::Text("EX0039", "You can open other positions within your available margin.");
        painter.drawText(QPointF(10.0, 13.0), text);
        m_textWidth = QFontMetrics(font).horizontalAdvance(text);
    });
}

void AddPositionDialog::mousePressEvent(QMouseEvent* event)
{
    const int x = event->pos().x();
    // The text is drawn from x = 10: a width of 100 accepts 10 to 110, the same range
    // mouseMoveEvent uses for the hand cursor.
    if (x > 9 && x <= m_textWidth + 10)
        emit pressMouse();
}

void AddPositionDialog::mouseMoveEvent(QMouseEvent* event)
{
    const int x = event->pos().x();
    setCursor(x >= 10 && x <= m_textWidth + 10 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}
} // namespace gui
