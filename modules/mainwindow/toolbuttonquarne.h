// The large command button of the main window's top tool bar: painted from
// compiled-in pictures (a plain background at rest, a three-part frame under
// the mouse), with its picture and caption centred, and an optional
// drop-down part at its right end. The dealing window has a button of the
// same name; this one lives in its own namespace.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QToolButton>

namespace mw {

class CToolButtonQuarne : public QToolButton
{
    Q_OBJECT

public:
    // The width of the drop-down part at the right end.
    static constexpr int DropDownWidth = 25;

    CToolButtonQuarne(const QPixmap& picture, const QString& caption, QWidget* parent, bool dropDown);
    CToolButtonQuarne(const QString& caption, QWidget* parent, bool dropDown);
    ~CToolButtonQuarne() override = default;

    void resizeToolButton(int width, int height);
    QSize sizeHint() const override;
    // The button's own text; the painted caption stays the one it was made with.
    void setTextButton(const QString& text);

    // The skin's picture in place of the one the button was made with.
    void setPicture(const QPixmap& picture)
    {
        m_picture = picture;
        update();
    }
    const QPixmap& picture() const { return m_picture; }

    bool hovered() const { return m_hovered; }
    bool isPressedDown() const { return m_pressed; }

signals:
    void pressed(int);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void init(QWidget* parent);
    void updateToolButton(QPainter& painter);

    QColor m_colour;
    QPixmap m_picture;
    bool m_hasIcon;
    QString m_caption;
    bool m_dropDown;
    bool m_hovered = false;
    bool m_pressed = false;
    int m_hintWidth = -1;
    int m_hintHeight = -1;
};

} // namespace mw
