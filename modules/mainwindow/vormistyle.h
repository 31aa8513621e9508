// The application style of the whole terminal: the "Windows" style with the
// skin's colours and pictures, flat menus with a blue selection band, flat
// tabs, picture scroll bars and tool buttons. It keeps no state and reads
// the main window's skin at every paint.
#pragma once

#include <QProxyStyle>

class QStyleOptionMenuItem;
class QStyleOptionTab;
class QStyleOptionSlider;

class CVormiStyle : public QProxyStyle
{
    Q_OBJECT

public:
    CVormiStyle();
    ~CVormiStyle() override = default;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    QRect subElementRect(SubElement element, const QStyleOption* option,
                         const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                           const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    QPixmap standardPixmap(StandardPixmap picture, const QStyleOption* option = nullptr,
                           const QWidget* widget = nullptr) const override;
    QIcon standardIcon(StandardPixmap picture, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;

    // Fixed colours of the menus.
    static QColor selectionBand() { return QColor(15, 99, 214); }
    static QColor selectionBorder() { return QColor(49, 106, 197); }
    static QColor lightSelection() { return QColor(193, 210, 238); }
    static QColor separatorLine() { return QColor(0xC5, 0xC2, 0xB8); }

    static QImage RotateImage(QImage& image);

private:
    void fxDrawShadeButton(QPainter* painter, const QRect& rect, const QStyleOption* option) const;
    void fxDrawButtonBevel(QPainter* painter, const QRect& rect) const;
    void fxDrawHeadButton(QPainter* painter, const QRect& rect) const;
    void fxDrawPopupMenuQuarne(QPainter* painter, const QWidget* widget, const QRect& rect,
                               const QStyleOptionMenuItem* item) const;
    void drawTab(QPainter* painter, const QWidget* widget, const QRect& rect, const QStyleOptionTab* tab) const;
    void DrawPEIndicatorTabClose(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;
    void drawScrollBarControl(const QStyleOptionSlider* option, QPainter* painter, const QWidget* widget,
                              SubControl part, ControlElement element) const;
    void drawPushButtonLabel(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;
    void drawHeaderLabel(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;
    void drawToolButton(const QStyleOptionComplex* option, QPainter* painter, const QWidget* widget) const;
    void drawScrollBarPart(ControlElement element, const QStyleOption* option, QPainter* painter,
                           const QWidget* widget) const;

    // A dock window's float and close buttons ask again at every change of
    // its title or features, and each answer reads every size of the picture
    // from Qt's resources: the icons are kept, for each direction.
    mutable QIcon m_titleButtonIcons[2][2];
};
