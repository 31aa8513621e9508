// The row of quote-type buttons under the interval grids: shows the types in
// which the instrument of the current cell is offered and lets the user pick one.
#pragma once

#include <QGroupBox>

class QRadioButton;

class selectTypeBox : public QGroupBox
{
public:
    explicit selectTypeBox(QWidget* parent = nullptr, const char* name = nullptr);

    void setText(const QString& first, const QString& second, const QString& third);
    QString getActiveText() const;
    int getActiveIndexText() const;

    QRadioButton* button(int index) const;

private:
    QRadioButton* m_first;
    QRadioButton* m_second;
    QRadioButton* m_third;
};
