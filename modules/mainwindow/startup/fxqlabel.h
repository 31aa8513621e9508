// A label that reports a mouse press (the start window's areas choose their
// start mode on it); otherwise a plain label.
#pragma once

#include <QLabel>

class fxQLabel : public QLabel
{
    Q_OBJECT

public:
    fxQLabel(const QString& text, QWidget* parent, const char* name, Qt::WindowFlags flags = Qt::WindowFlags());

signals:
    void mousePressSignal();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
