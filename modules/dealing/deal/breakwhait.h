// Single-shot waits that report their time-out as a text and a code: the
// wait after an instant deal was cancelled and the life of a requote.
#pragma once

#include <QObject>
#include <QString>

class QTimer;

namespace break_whait {
class CBreakWhait : public QObject
{
    Q_OBJECT
public:
    CBreakWhait(int intervalMs, int code, const QString& text, QObject* parent = nullptr);
    // A running wait starts again from the full interval.
    void Start();
    void Stop();
    bool isActive() const;

signals:
    void IsTime(const QString& text, int code);

private slots:
    void timerShot();

private:
    QString m_text;
    int m_code;
    int m_interval;
    QTimer* m_timer;
};

class CBreakWhaitDeal : public QObject
{
    Q_OBJECT
public:
    CBreakWhaitDeal(int intervalMs, int code, QObject* parent = nullptr);
    void StartCancel();
    void Stop();
    bool isActive() const { return m_wait.isActive(); }

signals:
    void IsTimeCancel(const QString& text, int code);

private slots:
    void catchCancel(const QString& text, int code);

private:
    CBreakWhait m_wait;
};
} // namespace break_whait
