// A push button painted as a flat coloured or picture label with blue text:
// the link of the legacy dialogs. Like a link, it is pressed by a click or
// Space, never by Enter.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QPushButton>

namespace gui {

class LabelAction : public QPushButton
{
    Q_OBJECT

public:
    LabelAction(QWidget* parent, const QColor& background);
    // On a white background.
    LabelAction(QWidget* parent, const QPixmap& picture);

    // Both take effect at the next repaint.
    void setAlignment(int alignment) { m_alignment = alignment; }
    void SetColorBackground(const QColor& colour) { m_background = colour; }
    int alignment() const { return m_alignment; }
    QColor background() const { return m_background; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_picture;
    QColor m_background;
    int m_alignment = Qt::AlignCenter;
};

} // namespace gui
