// A pale yellow help box: a title row with a plus or minus icon that shows or
// hides a longer text, after which the box fits its parent's width and tells
// its owner that its size changed.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QVBoxLayout;

class CHelpLabel_old : public QWidget
{
    Q_OBJECT

public:
    explicit CHelpLabel_old(QWidget* parent);

    void setHelpText(const QString& title, const QString& text);
    void Extend(bool extend);
    // Relays the box out; it also asks for a repaint.
    void update();

    bool extended() const { return m_extended; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* bodyLabel() const { return m_body; }
    const QString& iconName() const { return m_iconName; }

signals:
    void changeGeometry();

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QLabel* m_title;
    QLabel* m_icon;
    QLabel* m_body;
    QVBoxLayout* m_layout;
    bool m_extended = false;
    int m_timer = 0;
    QString m_iconName;
};
