// An error text of the chart's data views.
#pragma once

#include <QByteArray>

class CVMExeption
{
public:
    explicit CVMExeption(const QByteArray& text = QByteArray()) : m_text(text) {}
    CVMExeption& operator=(const CVMExeption& other) = default;
    const QByteArray& text() const { return m_text; }

private:
    QByteArray m_text;
};
