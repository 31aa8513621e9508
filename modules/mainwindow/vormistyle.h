// The application style of the main window: the "Windows" style with wider
// splitter handles and tool-bar separators.
#pragma once

#include <QProxyStyle>

class CVormiStyle : public QProxyStyle
{
    Q_OBJECT

public:
    CVormiStyle();
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
};
