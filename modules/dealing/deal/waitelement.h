// The small animation a dialog shows beside its buttons while it waits for
// the server: seven pictures in turn on a label, one per interval.
#pragma once

#include <QPixmap>
#include <QTimer>

#include <array>

class QLabel;

class CWaitElement : public QTimer
{
    Q_OBJECT
public:
    enum { FrameCount = 7 };

    // The label is not owned; nothing runs until Start().
    CWaitElement(QObject* parent, QLabel* label, int intervalMs);
    ~CWaitElement() override;

    // Shows the label and goes on from the frame after the last one shown.
    void Start();
    // Hides the label; the place in the cycle is kept.
    void Stop();
    int nextFrame() const { return m_next; }
    const QPixmap& frame(int index) const { return m_frames[size_t(index)]; }

public slots:
    void Shot();

private:
    std::array<QPixmap, FrameCount> m_frames;
    QLabel* m_label;
    int32_t m_intervalMs;
    int m_next = 0;
};
