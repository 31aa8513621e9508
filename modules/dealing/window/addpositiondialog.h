// The thin strip under the positions that invites the trader to open more:
// a press on its text emits pressMouse().
#pragma once

#include <QWidget>

namespace gui {
class AddPositionDialog : public QWidget
{
    Q_OBJECT
public:
    explicit AddPositionDialog(QWidget* parent = nullptr);
    // The width of the text as last drawn; 100 until the first paint.
    int textWidth() const { return m_textWidth; }

signals:
    void pressMouse();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int m_textWidth = 100;
};
} // namespace gui
