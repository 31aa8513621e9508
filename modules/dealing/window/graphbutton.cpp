/*
 * Draws one captioned button and hands presses to the strip that holds it. A press does not alter
 * the button here: it goes to ButtonPush, and m_up changes through setUp, which also asks for a
 * repaint. The button creates the chart host of its instrument, hidden at first, and takes its
 * caption and tooltip from it.
 */
#include "modules/dealing/window/graphbutton.h"

#include "modkit/ui/desktophelpers.h"
#include "modules/dealing/deal/fxidsfont.h"
#include "modules/dealing/idsmodule.h"
#include "modules/dealing/window/graphdata.h"
#include "modules/dealing/widgets/guarded.h"
#include "modules/dealing/window/listgrapharea.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

CGraphButton::CGraphButton(CListGraphArea* strip, const coreNameInstrument& instrument) : QWidget(strip), m_strip(strip)
{
    CIdsModule* module = CIdsModule::instance();
    // Without a module the owner is null, and CGraphData then adds no data source for the chart.
    m_data = new CGraphData(strip, module ? module->chartHandle() : nullptr, instrument);
    m_data->hide();
    setToolTip(m_data->toolTipText());
}

CGraphButton::~CGraphButton() = default;

void CGraphButton::setUp(int up)
{
    m_up = up;
    update();
}

void CGraphButton::mousePressEvent(QMouseEvent* event)
{
    dealing::Guarded("CGraphButton::mousePressEvent", [&] {
        if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
            m_strip->ButtonPush(this);
    });
}

void CGraphButton::paintEvent(QPaintEvent*)
{
    dealing::Guarded("CGraphButton::paintEvent", [&] {
        QPainter painter(this);
        QFont face = CFxIdsFont::sized(font(), 10);
        if (!m_up)
            face.setWeight(75);
        painter.setFont(face);
        const QRect whole(0, 0, width(), height());
        painter.drawPixmap(whole, QPixmap(QStringLiteral(":/ids_wizard_bg.png")));
        painter.drawPixmap(whole, QPixmap(m_up ? QStringLiteral(":/iwb_off.png") : QStringLiteral(":/iwb_on.png")));
        const QString caption = m_data ? m_data->caption() : QString();
        // Measured with the face chosen above, since the bold caption of a pressed button is
        // wider.
        const QFontMetrics metrics(face);
        QRect box(0, 0, metrics.horizontalAdvance(caption), metrics.height());
        setCenterCoord(whole, box, true, true);
        // Only the left edge of the centred box is used; the baseline stays at 17 whatever the
        // font's height.
        painter.drawText(box.left(), 17, caption);
    });
}
