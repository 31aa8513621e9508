// The auto-scroll editor of the chart window's property page: a check box
// and, under it, a label and a count that only the checked box enables.
#pragma once

#include <QWidget>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QSpinBox;
class QVBoxLayout;

class CFxAutoscrollProperty : public QWidget
{
    Q_OBJECT

public:
    CFxAutoscrollProperty(const QString& checkText, const QString& checkTip, const QString& labelText,
                          const QString& labelTip, int minimum, int maximum, int value, QWidget* parent);

    void SetChecked(bool on);
    bool IsChecked() const;
    void SetValue(int value);
    int Value() const;

    QCheckBox* checkBox() const { return m_check; }
    QSpinBox* spinBox() const { return m_spin; }

public slots:
    void OnStateChanged(int state);

private:
    QVBoxLayout* m_column;
    QCheckBox* m_check;
    QHBoxLayout* m_row;
    QLabel* m_label;
    QSpinBox* m_spin;
};
