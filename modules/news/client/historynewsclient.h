// The news client of the chart news: the same connection, login, options and
// bodies as the news client, but no stream; it asks for the headlines of one
// past range at a time and gives each line a made-up hourly time.
#pragma once

#include "modules/news/client/newsclient.h"
#include "modules/news/model/daterange.h"

#include <QDateTime>

namespace fx_news {

class HistoryNewsClient : public NewsClient
{
public:
    static const unsigned MIN_COUNT = 10;
    static const unsigned MAX_COUNT = 1000;

    class Owner : public NewsClient::Owner
    {
    public:
        virtual void onHistoryReceived() = 0;
        virtual void cron() = 0;
        virtual bool isAllowedToStart() const = 0;
        virtual void addFakeNews(const std::string& line, const QDateTime& time) = 0;
    };

    class StateHist : public BlockReadState
    {
    public:
        explicit StateHist(HistoryNewsClient& client);
        void setup(const DateRange& range);
        void onEnter(State* previous) override;
        void onLineReceived(Tokens& tokens, TokenIterator& cursor, const std::string& line) override;
        void onBlockReceived(std::list<std::string>& lines) override;
        QDateTime m_from;
        QDateTime m_to;
        unsigned m_count = 0;
    };

    // Whole hours of the range, at least 10 and at most 1000 (a range that
    // ends before it starts asks for 1000).
    static unsigned countFor(const DateRange& range);

    HistoryNewsClient(fx_common::WorkingThread& thread, const fx_common::ProxyConnector& connector, Owner& owner);

    void _start() override;
    bool _cron() override;
    void addInitialJobs() override;
    void addHistJob(const DateRange& range);
    void sendHist(unsigned count);
    Owner& historyOwner() const { return m_historyOwner; }

    StateHist m_hist;

private:
    Owner& m_historyOwner;
};

} // namespace fx_news
