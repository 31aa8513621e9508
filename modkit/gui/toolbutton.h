// Tool buttons of the kit that paint their own label: CToolButton for the
// modules' tool bars (width follows content), CToolButtonQuarne for the
// dealing windows (drawn from part pictures, with a drop-down part).
#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QToolButton>

class CToolButton : public QToolButton
{
    Q_OBJECT
public:
    CToolButton(const QString& text, QWidget* parent, bool arrow = false);
    CToolButton(const QPixmap& picture, const QString& text, QWidget* parent, bool arrow = false);

    int GetWidthByContent() const;
    void resizeWidthButton(int minimumWidth, int height);
    void setTextButton(const QString& text);
    QString textButton() const { return m_text; }
    bool hasArrow() const { return m_arrow; }

protected:
    void drawButtonLabel(QPainter* painter);
    void paintEvent(QPaintEvent* event) override;

private:
    void init();

    QColor m_colour;
    QPixmap m_picture;
    bool m_hasPicture = false;
    QString m_text;
    bool m_arrow = false;
};

class CToolButtonQuarne : public QToolButton
{
    Q_OBJECT
public:
    CToolButtonQuarne(const QPixmap& picture, const QString& text, QWidget* parent, bool dropDown = false);
    CToolButtonQuarne(const QString& text, QWidget* parent, bool dropDown = false);

    void resizeToolButton(int width, int height);
    void setTextButton(const QString& text);

    bool isHovered() const { return m_hovered; }
    bool isPressedState() const { return m_pressed; }
    bool hasDropDown() const { return m_dropDown; }

signals:
    // The main part of a button with a drop-down part was pressed.
    void pressed(int btn);

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void init();

    QColor m_colour;
    QPixmap m_picture;
    bool m_hasPicture = false;
    QString m_text;
    bool m_dropDown = false;
    bool m_hovered = false;
    bool m_pressed = false;
};
