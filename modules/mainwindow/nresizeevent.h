// The size notice the main window posts to its dealing panel once the
// splitter has taken new sizes, so the panel resizes itself afterwards.
#pragma once

#include <QEvent>

// The custom event type, asked for once; Qt may hand out another number
// when the wanted one is taken, so callers compare with this value.
inline QEvent::Type nresizeEventType()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType(65059));
    return type;
}

class CNResizeEvent : public QEvent
{
public:
    CNResizeEvent(int width, int height) : QEvent(nresizeEventType()), m_width(width), m_height(height) {}
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    int32_t m_width;
    int32_t m_height;
};
