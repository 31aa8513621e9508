// Turns presses of chosen keys on a watched widget into events posted to a
// receiver (the position list's Delete, Enter and Return reach the dealing
// window); the key still reaches the watched widget.
#pragma once

#include <QEvent>
#include <QList>
#include <QObject>

class QWidget;

namespace events {
enum { EVENT_PRESS_KEY = 64005 };

class EventPressKey : public QEvent
{
public:
    explicit EventPressKey(int key) : QEvent(QEvent::Type(EVENT_PRESS_KEY)), key(key) {}
    int key;
};
} // namespace events

class CKeyCatcher : public QObject
{
    Q_OBJECT
public:
    // The receiver owns the catcher.
    explicit CKeyCatcher(QWidget* receiver);
    void addControlKey(int key) { m_controlKeys.append(key); }
    const QList<int>& controlKeys() const { return m_controlKeys; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<int> m_controlKeys;
    QWidget* m_receiver;
};
