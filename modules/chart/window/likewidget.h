// Light objects that a host widget draws and feeds with mouse events: the
// host keeps them off the widget tree, so they cost no native window and no
// layout.
#pragma once

#include "modules/chart/module/graphfont.h"

#include <QColor>
#include <QCursor>
#include <QPixmap>
#include <QRect>
#include <QString>

class QMouseEvent;
class QPainter;
class QWidget;

class CLikeWidget
{
public:
    explicit CLikeWidget(QWidget* host) : m_host(host) {}
    virtual ~CLikeWidget() = default;

    const QRect& rect() const { return m_rect; }
    // The drawing sets the size; the owner places the corner.
    void moveTo(const QPoint& topLeft) { m_rect.moveTopLeft(topLeft); }
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }
    // A disabled one is drawn but takes no press.
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    QWidget* host() const { return m_host; }

protected:
    QRect m_rect;
    QWidget* m_host;
    bool m_visible = true;
    bool m_enabled = true;
};

class CPicButton : public CLikeWidget
{
public:
    enum Style : unsigned { ShowCaption = 1, Underline = 2 };

    CPicButton(QWidget* host, const QPixmap& pixmap, const QString& caption, const QString& tip, unsigned style);

    // The rectangle from the picture and, when shown, the caption in the button's font.
    void UpdateStyle(QPainter& painter);
    void Draw(QPainter& painter);
    // A press inside tells the host at once (event 1005, index 0).
    void mousePressEvent(QMouseEvent* event);
    // The hand cursor while over the button, the host's own again after.
    void mouseMoveEvent(QMouseEvent* event);

    const QString& caption() const { return m_caption; }
    void setCaption(const QString& caption) { m_caption = caption; }
    const QString& tip() const { return m_tip; }
    CFxGraphFont& font() { return m_font; }

private:
    QPixmap m_pixmap;
    QString m_caption;
    QString m_tip;
    unsigned m_style;
    QColor m_textColor{0, 51, 204};
    QColor m_hostBackground;
    CFxGraphFont m_font;
    QRect m_captionRect;
    QCursor m_handCursor{Qt::PointingHandCursor};
    QCursor m_savedCursor;
};
