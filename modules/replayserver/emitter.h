// The replay thread: once a cycle it takes the prices and headlines due from
// the timeline and posts them to the module's receiver on the GUI thread.
#pragma once

#include "modules/replayserver/gamemodefile.h"
#include "modules/replayserver/newscore.h"

#include <QEvent>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <exception>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace gms {

class RtEndDataExc : public std::exception
{
public:
    const char* what() const noexcept override { return "End Data"; }
};

struct PointTime
{
    QString name;
    double value;
};

typedef std::vector<std::pair<std::string, RawNews>> NewsList;

class EndDataEvent : public QEvent
{
public:
    static const QEvent::Type kType = QEvent::Type(64567);
    EndDataEvent() : QEvent(kType) {}
};

class PostQuoteEvent : public QEvent
{
public:
    static const QEvent::Type kType = QEvent::Type(64568);
    PostQuoteEvent(const QString& name, std::vector<std::pair<char, double>> values)
        : QEvent(kType), name(name), values(std::move(values))
    {
    }
    QString name;
    std::vector<std::pair<char, double>> values;
};

class PostNewsEvent : public QEvent
{
public:
    static const QEvent::Type kType = QEvent::Type(64569);
    PostNewsEvent(const std::string& language, const RawNews& news) : QEvent(kType), language(language), news(news) {}
    std::string language;
    RawNews news;
};

class TimeProcess
{
public:
    // One cycle; raises RtEndDataExc when no step is left.
    void emitProcess(std::vector<PointTime>& prices, NewsList& news, std::mt19937& random);
    bool empty();
    // Step 0, every candle and headline unreplayed.
    void rewind();
    void load(std::vector<FileProcess::TimeObject>&& steps);

    QMutex mutex;
    std::vector<FileProcess::TimeObject> steps;
    int32_t index = 0;

private:
    void fillNews(FileProcess::NewsBody& body, NewsList& news);
    void fillPrices(FileProcess::TimeObject& step, std::vector<PointTime>& prices, std::mt19937& random);
};

// The replay's clock: the cycles keep to a grid laid from the first one, so
// that neither a cycle's own work nor the lateness of each wake-up adds up
// over the hours of a game. A cycle due while the previous one still ran
// follows at once; one more than a whole cycle behind (the machine stalled)
// lays the grid anew rather than replaying the missed cycles in a burst.
class CyclePace
{
public:
    // After a cycle's work, at now (steady milliseconds): how long to wait
    // for the next cycle.
    int64_t waitAfterCycle(int64_t now, unsigned cycle);
    // The replay stopped running; the next cycle starts a new grid.
    void reset() { m_started = false; }

private:
    bool m_started = false;
    int64_t m_next = 0;
};

class Emitter : public QThread
{
public:
    // receiver gets the events; running is the servers-running flag.
    Emitter(QObject* receiver, const std::atomic<bool>& running);
    ~Emitter() override;

    // Clears the stop request and starts the thread (nothing while it runs).
    void start();
    // Ends the thread and drops the events it left queued for the receiver.
    void stop();
    void ReturnToEmit();
    bool isEmptyData() { return m_timeline.empty(); }
    TimeProcess& timeline() { return m_timeline; }

    // The length of a cycle (one second); tests shorten it.
    static std::atomic<unsigned> cycleMilliseconds;
    // A fixed seed for the candle draw (tests); 0 seeds from the clock.
    static std::atomic<unsigned> seed;

protected:
    void run() override;

private:
    // Waits up to the given time or until stop() is called.
    void pause(int64_t milliseconds);

    QObject* m_receiver;
    const std::atomic<bool>& m_running;
    std::atomic<bool> m_stop{false};
    QMutex m_pauseMutex;
    QWaitCondition m_pauseCondition;
    TimeProcess m_timeline;
    CyclePace m_pace;
};

} // namespace gms
