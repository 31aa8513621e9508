// A wide auto-raised tool button with a picture and a text; its own painting
// (the picture stretched, the text over its right part, shifted when down)
// is offered to callers that paint it themselves.
#pragma once

#include <QPixmap>
#include <QString>
#include <QToolButton>

class QPainter;

class CRmToolButton : public QToolButton
{
public:
    CRmToolButton(const QPixmap& picture, const QString& text, QWidget* parent);
    ~CRmToolButton() override;

    void drawButton(QPainter* painter);
    void drawButtonLabel(QPainter* painter);

private:
    QPixmap m_picture;
    QString m_text;
};
