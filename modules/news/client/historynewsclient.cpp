/*
 * Requests one block of past headlines at a time and passes its lines to the owner with invented
 * times. A job loads the range into m_hist and switches to that state; entering it sends the
 * request, and the finished block goes to the owner before the client turns idle. The owner also
 * decides whether the client may start, and its cron runs ahead of the base class's.
 */
#include "modules/news/client/historynewsclient.h"

#include "modules/news/newstimings.h"

#include <QMutexLocker>

namespace fx_news {

namespace {

class JobHist : public fx_common::FxClient::FxClientJob<HistoryNewsClient>
{
public:
    JobHist(HistoryNewsClient& client, const DateRange& range)
        : FxClientJob<HistoryNewsClient>(client), m_range(range)
    {
    }
    using FxClientJob<HistoryNewsClient>::doJob;
    void doJob(HistoryNewsClient& client) override
    {
        // The range goes in before the switch, because entering the state sends the count derived
        // from it.
        client.m_hist.setup(m_range);
        client.switchState(&client.m_hist);
    }

private:
    DateRange m_range;
};

} // namespace

unsigned HistoryNewsClient::countFor(const DateRange& range)
{
    // Integer division drops the part hour: 36 h 50 min asks for 36 headlines, 3 h is raised to
    // 10.
    const qint64 hours = range.from.secsTo(range.to) / 3600;
    if (hours < 0 || hours > qint64(MAX_COUNT))
        return MAX_COUNT;
    if (hours < qint64(MIN_COUNT))
        return MIN_COUNT;
    return unsigned(hours);
}

HistoryNewsClient::StateHist::StateHist(HistoryNewsClient& client)
    : BlockReadState(client, newsTimings().commandsTimeout, true)
{
}

void HistoryNewsClient::StateHist::setup(const DateRange& range)
{
    m_from = range.from;
    m_to = range.to;
    m_count = countFor(range);
}

void HistoryNewsClient::StateHist::onEnter(State* previous)
{
    BlockReadState::onEnter(previous);
    static_cast<HistoryNewsClient&>(m_owner).sendHist(m_count);
}

void HistoryNewsClient::StateHist::onLineReceived(Tokens& tokens, TokenIterator& cursor, const std::string& line)
{
    // The closing line is exempt from the limit, so a block of exactly m_count headlines still
    // ends normally; one headline more is an error.
    const bool closing = cursor != tokens.end() && (*cursor == POINT || *cursor == BAD);
    if (!closing && m_lines.size() >= m_count) {
        onError();
        return;
    }
    BlockReadState::onLineReceived(tokens, cursor, line);
}

void HistoryNewsClient::StateHist::onBlockReceived(std::list<std::string>& lines)
{
    HistoryNewsClient& client = static_cast<HistoryNewsClient&>(m_owner);
    QDateTime time = m_from;
    for (const std::string& line : lines) {
        // Times step by an hour but stay before m_to, then repeat: from 10:00 to 13:00 the lines
        // get 11:00, 12:00, 12:00 and so on.
        if (time.addSecs(3600) < m_to)
            time = time.addSecs(3600);
        client.historyOwner().addFakeNews(line, time);
    }
    client.historyOwner().onHistoryReceived();
    m_owner.switchState(&client.m_idle);
}

HistoryNewsClient::HistoryNewsClient(fx_common::WorkingThread& thread, const fx_common::ProxyConnector& connector,
                                     Owner& owner)
    : NewsClient(thread, connector, owner), m_hist(*this), m_historyOwner(owner)
{
}

void HistoryNewsClient::_start()
{
    if (m_historyOwner.isAllowedToStart())
        NewsClient::_start();
}

bool HistoryNewsClient::_cron()
{
    // An exception from the owner is logged and ends here, so the client's own cron below still
    // runs.
    try {
        m_historyOwner.cron();
    } catch (const std::exception& error) {
        logInfo(1, 5, (std::string("Unknown throw in <HistoryNewsOwner> ") + error.what()).c_str());
    } catch (...) {
        logInfo(1, 5, "Unknown throw in <HistoryNewsOwner>");
    }
    return NewsClient::_cron();
}

void HistoryNewsClient::addInitialJobs()
{
    addJobOpt();
}

void HistoryNewsClient::addHistJob(const DateRange& range)
{
    addJob(new JobHist(*this, range));
}

void HistoryNewsClient::sendHist(unsigned count)
{
    logInfo(0, 2, "HistoryNewsClient::sendHist in");
    sendHisn(count);
    logInfo(0, 2, "HistoryNewsClient::sendHist out");
}

} // namespace fx_news
