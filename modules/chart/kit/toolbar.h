// The strip above a module window that holds its buttons: widgets side by
// side from the left over a tiled background picture.
#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <vector>

class CToolBar : public QWidget
{
    Q_OBJECT

public:
    explicit CToolBar(QWidget* parent);

    void AddWidget(QWidget* widget, int position);
    void SetBackgroundImage(const QImage& image);
    const QImage& backgroundImage() const { return m_background; }
    void OnResize();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // A widget deleted elsewhere drops out of the row.
    std::vector<QPointer<QWidget>> m_widgets;
    QImage m_background;
};
