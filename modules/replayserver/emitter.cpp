/*
 * Replays the loaded steps on a thread of its own. Each round of Emitter::run() has
 * TimeProcess::emitProcess() pick what is due, posts it to the receiver as events, then sleeps for
 * the time CyclePace works out. The timeline's mutex lets other threads load or rewind it between
 * rounds, and stop() can cut a sleep short. Running past the last step raises RtEndDataExc, which
 * ends the loop and becomes an EndDataEvent; ReturnToEmit() then plays the same data again.
 */
#include "modules/replayserver/emitter.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QtGlobal>

#include <algorithm>
#include <ctime>

namespace gms {

namespace {
// While the servers are not running the thread looks again this often
// instead of spinning.
const unsigned kIdleCheckMs = 50;
} // namespace

namespace {
// One second; FX_GM_REPLAY_CYCLE_MS shortens it for tests that drive the
// plug-in through the core.
unsigned initialCycle()
{
    const int fromEnvironment = qEnvironmentVariableIntValue("FX_GM_REPLAY_CYCLE_MS");
    return fromEnvironment > 0 ? unsigned(fromEnvironment) : 1000u;
}
} // namespace

std::atomic<unsigned> Emitter::cycleMilliseconds{initialCycle()};
std::atomic<unsigned> Emitter::seed{0};

// ---- TimeProcess

bool TimeProcess::empty()
{
    QMutexLocker lock(&mutex);
    for (const FileProcess::TimeObject& step : steps)
        if (!step.candles.empty())
            return false;
    return true;
}

void TimeProcess::rewind()
{
    QMutexLocker lock(&mutex);
    index = 0;
    for (FileProcess::TimeObject& step : steps) {
        for (FileProcess::RtBody& candle : step.candles)
            candle.state = 0;
        for (FileProcess::NewsBody& news : step.news)
            news.posted = false;
    }
}

void TimeProcess::load(std::vector<FileProcess::TimeObject>&& loaded)
{
    QMutexLocker lock(&mutex);
    steps = std::move(loaded);
    index = 0;
}

void TimeProcess::fillNews(FileProcess::NewsBody& body, NewsList& news)
{
    RawNews raw;
    raw.title = body.title;
    raw.body = body.body;
    raw.hasBody = !body.body.isEmpty();
    raw.important = body.flag;
    news.emplace_back(body.language.toLatin1().toStdString(), raw);
    body.posted = true;
}

void TimeProcess::fillPrices(FileProcess::TimeObject& step, std::vector<PointTime>& prices, std::mt19937& random)
{
    const size_t n = step.candles.size();
    std::vector<size_t> chosen;
    std::vector<size_t> finished;
    // Needs n > 0, or n - 1 would wrap around; emitProcess() calls this only while a candle is
    // unfinished.
    std::uniform_int_distribution<size_t> draw(0, n - 1);
    // Draws up to two different unfinished candles. Finished ones are remembered too, so the loop
    // ends once every candle is accounted for: with three candles of which two are finished, it
    // stops at one chosen and two finished.
    while (chosen.size() < 2 && finished.size() < n && chosen.size() + finished.size() < n) {
        const size_t index = draw(random);
        if (std::find(chosen.begin(), chosen.end(), index) != chosen.end())
            continue;
        if (step.candles[index].state == FileProcess::RtBody::Finished) {
            if (std::find(finished.begin(), finished.end(), index) == finished.end())
                finished.push_back(index);
            continue;
        }
        chosen.push_back(index);
    }
    for (size_t index : chosen) {
        FileProcess::RtBody& candle = step.candles[index];
        prices.push_back(PointTime{candle.name, candle.GetValue()});
        // State runs 0, 1, 3, 7, 15, so a candle gives its open, high, low and close over four
        // draws. The price is read first because this call moves the state on.
        candle.SetNewState();
    }
}

void TimeProcess::emitProcess(std::vector<PointTime>& prices, NewsList& news, std::mt19937& random)
{
    QMutexLocker lock(&mutex);
    if (steps.empty() || index < 0 || size_t(index) >= steps.size())
        throw RtEndDataExc();
    FileProcess::TimeObject& step = steps[size_t(index)];
    const bool running = std::any_of(step.candles.begin(), step.candles.end(), [](const FileProcess::RtBody& candle) {
        return candle.state != FileProcess::RtBody::Finished;
    });
    if (running) {
        for (FileProcess::NewsBody& body : step.news) {
            if (!body.posted) {
                fillNews(body, news);
                break;
            }
        }
        fillPrices(step, prices, random);
        return;
    }
    // A round that finds all candles finished sends no price: it flushes the headlines left over
    // and moves to the next step. A step without candles therefore takes one round.
    for (FileProcess::NewsBody& body : step.news)
        if (!body.posted)
            fillNews(body, news);
    ++index;
}

// ---- CyclePace

int64_t CyclePace::waitAfterCycle(int64_t now, unsigned cycle)
{
    const int64_t step = int64_t(cycle);
    if (m_started) {
        // With a cycle of 1000 and a first call at 20, m_next is 1020. A call at 1050 moves it to
        // 2020 and waits 970; one at 3500 moves it to 3020 and waits 0. A call at 5100 gives 4020,
        // which is 1080 behind, so the grid restarts at 6100.
        m_next += step;
        if (now - m_next < step)
            return std::max<int64_t>(0, m_next - now);
    }
    m_started = true;
    m_next = now + step;
    return step;
}

// ---- Emitter

Emitter::Emitter(QObject* receiver, const std::atomic<bool>& running) : m_receiver(receiver), m_running(running)
{
}

Emitter::~Emitter()
{
    stop();
}

void Emitter::start()
{
    if (isRunning())
        return;
    m_stop = false;
    QThread::start(QThread::LowestPriority);
}

void Emitter::stop()
{
    {
        // Set under the mutex that pause() holds while it tests m_stop, so the wake-up cannot fall
        // between that test and the wait.
        QMutexLocker lock(&m_pauseMutex);
        m_stop = true;
        m_pauseCondition.wakeAll();
    }
    wait();
    // With the thread joined, it can post nothing more behind these removals.
    QCoreApplication::removePostedEvents(m_receiver, EndDataEvent::kType);
    QCoreApplication::removePostedEvents(m_receiver, PostQuoteEvent::kType);
    QCoreApplication::removePostedEvents(m_receiver, PostNewsEvent::kType);
}

void Emitter::ReturnToEmit()
{
    // If the thread still runs, start() does nothing and the replay goes on from step 0.
    m_timeline.rewind();
    start();
}

void Emitter::pause(int64_t milliseconds)
{
    QMutexLocker lock(&m_pauseMutex);
    if (!m_stop.load() && milliseconds > 0)
        m_pauseCondition.wait(&m_pauseMutex, QDeadlineTimer(milliseconds, Qt::PreciseTimer));
}

void Emitter::run()
{
    const unsigned fixed = seed.load();
    std::mt19937 random(fixed ? fixed : unsigned(std::time(nullptr)));
    QElapsedTimer clock;
    clock.start();
    m_pace.reset();
    try {
        while (!m_stop.load()) {
            if (!m_running.load()) {
                // Drops the grid so that time spent idle does not count as lag.
                m_pace.reset();
                pause(kIdleCheckMs);
                continue;
            }
            std::vector<PointTime> prices;
            NewsList news;
            m_timeline.emitProcess(prices, news, random);
            for (const PointTime& price : prices)
                QCoreApplication::postEvent(m_receiver,
                                            new PostQuoteEvent(price.name, {std::make_pair('M', price.value)}));
            for (const auto& item : news)
                QCoreApplication::postEvent(m_receiver, new PostNewsEvent(item.first, item.second));
            pause(m_pace.waitAfterCycle(clock.elapsed(), cycleMilliseconds.load()));
        }
    } catch (const RtEndDataExc&) {
        QCoreApplication::postEvent(m_receiver, new EndDataEvent());
    } catch (...) {
        // A failure mid-data ends the replay without an event; the next quote
        // connection starts it again.
    }
}

} // namespace gms
