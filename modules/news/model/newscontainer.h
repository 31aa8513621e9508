// The headline store of one news language, newest first with duplicates
// merged, and its view: a data-point array with the columns "TIME" and
// "DATA" that charts read as news markers.
#pragma once

#include "modkit/records/dparecords.h"
#include "modkit/records/newsrecords.h"
#include "modules/news/model/daterange.h"
#include "modules/news/model/languages.h"
#include "modules/news/model/news.h"

#include <QMutex>

#include <atomic>
#include <list>
#include <memory>
#include <string>

namespace fx_news {

class NewsContainer
{
public:
    enum Type : int { PANEL = 0, CHART = 1 };
    enum { DEFAULT_PANEL_LIMIT = 30 };

    class DpaContainer
    {
    public:
        static DATA_POINT_VIEW DPA_VIEW[2];

        explicit DpaContainer(const NewsContainer* store);
        DpaContainer(const DpaContainer&) = delete;
        DpaContainer& operator=(const DpaContainer&) = delete;

        // Rebuilds the points from the store's list; the caller holds the lock.
        void update();
        fxDataPointArray* header() { return &m_header; }
        bool isCurrent() const { return m_current.load(); }
        void setCurrent(bool value) { m_current.store(value); }

    private:
        fxDataPointArray m_header;
        std::atomic<bool> m_current{true};
        std::shared_ptr<niDpa[]> m_points;
        const NewsContainer* m_store;
    };

    NewsContainer(const std::string& code, Type type, void* dpaHandle = nullptr, unsigned limit = 0);
    NewsContainer(const char* code, Type type, void* dpaHandle = nullptr, unsigned limit = 0);
    NewsContainer(const NewsContainer&) = delete;
    NewsContainer& operator=(const NewsContainer&) = delete;

    // Empties the store and takes another language, type, handle and limit.
    void Init(const char* code, Type type, void* dpaHandle, unsigned limit);

    // The stored headline (the one already held for a duplicate), or null for
    // a line that gives no valid headline.
    NewsPtr createNews(const char* line);
    NewsPtr createNews(const std::string& line) { return createNews(line.c_str()); }
    NewsPtr addNews(News* news);
    void checkContainerSize();

    QDateTime getFirstDate() const;
    QDateTime getLastDate() const;
    bool includes(const DateRange& range) const;
    DateRange getAddition(const DateRange& range) const;

    void refreshDpa();
    fxDataPointArray* getDpa();
    void markViewChanged();

    const Decoder& decoder() const { return m_decoder; }
    const char* languageCode() const { return m_decoder.language().code; }
    Type type() const { return m_type; }
    unsigned limit() const { return m_limit; }
    void* dpaHandle() const { return m_dpaHandle; }
    void setDpaHandle(void* handle) { m_dpaHandle = handle; }
    // The store's lock: the list is read under it by other threads.
    QMutex& lock() const { return m_lock; }
    // The list itself: the caller holds the lock when another thread may add.
    const std::list<NewsPtr>& headlines() const { return m_headlines; }
    std::size_t size() const;

private:
    std::shared_ptr<DpaContainer> m_view;
    std::list<NewsPtr> m_headlines;
    unsigned m_limit = 0;
    Type m_type = PANEL;
    Decoder m_decoder;
    mutable QMutex m_lock;
    void* m_dpaHandle = nullptr;
};

} // namespace fx_news
