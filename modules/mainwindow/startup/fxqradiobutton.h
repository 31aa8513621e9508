// A radio button that reports a double click (the start window accepts on
// it); otherwise a plain radio button.
#pragma once

#include <QRadioButton>

class fxQRadioButton : public QRadioButton
{
    Q_OBJECT

public:
    fxQRadioButton(const QString& text, QWidget* parent, const char* name);

signals:
    void mouseDdlClickSignal();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
