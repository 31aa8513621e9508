#include "modules/chart/kit/toolbar.h"

#include <QPainter>

#include <algorithm>

namespace {
constexpr int BarHeight = 24;
}

CToolBar::CToolBar(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(BarHeight);
    setMouseTracking(true);
}

void CToolBar::AddWidget(QWidget* widget, int position)
{
    if (!widget)
        return;
    if (position < 0 || size_t(position) > m_widgets.size())
        m_widgets.push_back(widget);
    else
        m_widgets.insert(m_widgets.begin() + position, widget);
    OnResize();
}

void CToolBar::SetBackgroundImage(const QImage& image)
{
    m_background = image;
    update();
}

void CToolBar::OnResize()
{
    if (parentWidget())
        setGeometry(0, 0, parentWidget()->width(), BarHeight);
    m_widgets.erase(std::remove(m_widgets.begin(), m_widgets.end(), nullptr), m_widgets.end());
    int x = 2;
    for (QWidget* widget : m_widgets) {
        const QSize hint = widget->sizeHint();
        widget->setGeometry(x, (BarHeight - qMin(hint.height(), BarHeight)) / 2, hint.width(),
                            qMin(hint.height(), BarHeight));
        x += hint.width() + 2;
    }
}

void CToolBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().brush(foregroundRole()));
    if (!m_background.isNull())
        painter.drawTiledPixmap(rect(), QPixmap::fromImage(m_background));
}
