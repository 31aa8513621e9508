#include "modules/mainwindow/vormistyle.h"

#include <QStyleFactory>

CVormiStyle::CVormiStyle() : QProxyStyle(QStyleFactory::create("Windows"))
{
}

int CVormiStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    case PM_SplitterWidth:
    case PM_ToolBarSeparatorExtent:
        return 6;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}
