// A push button that looks like a label: a flat fill or a picture with the
// text drawn on top, no frame, bevel or focus mark. Link-like controls of
// the dealing dialogs and the wizard's Back control are made of it. Like a
// link, it is pressed by a click or Space: Enter, even with the focus on
// it, goes to the window's default button.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QPushButton>

class LabelAction : public QPushButton
{
    Q_OBJECT
public:
    // A flat fill of the colour; blue text centred both ways.
    LabelAction(QWidget* parent, const QColor& background);
    // The picture stretched over the button (white where it is null); blue
    // text in the top left corner.
    LabelAction(QWidget* parent, const QPixmap& picture);

    // Takes effect at the next repaint.
    void setAlignment(Qt::Alignment alignment) { m_alignment = alignment; }
    Qt::Alignment alignment() const { return m_alignment; }
    void SetForegroundColor(const QColor& color);
    QColor foregroundColor() const { return m_foregroundColor; }
    // Takes effect at the next repaint.
    void SetColorBackground(const QColor& color) { m_backgroundColor = color; }
    QColor backgroundColor() const { return m_backgroundColor; }
    // Takes effect at the next repaint.
    void setPicture(const QPixmap& picture) { m_picture = picture; }
    const QPixmap& picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_picture;
    QColor m_backgroundColor;
    QColor m_foregroundColor;
    Qt::Alignment m_alignment;
};
