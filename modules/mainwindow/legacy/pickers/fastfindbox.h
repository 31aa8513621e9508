// The quick-find line of the pickers: every change of its text is a new filter.
#pragma once

#include <QGroupBox>

class QLineEdit;

class fastFindBox : public QGroupBox
{
    Q_OBJECT

public:
    fastFindBox(QWidget* target, QWidget* parent = nullptr, const char* name = nullptr);

    QLineEdit* edit() const { return m_edit; }
    QWidget* target() const { return m_target; }
    void setTarget(QWidget* target) { m_target = target; }

signals:
    void changedFilter(const QString& text);

public slots:
    void setFilter(const QString& text);

private:
    QLineEdit* m_edit;
    QWidget* m_target;
};
