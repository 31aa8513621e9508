/*
 * Keeps headlines in a list ordered from latest to earliest and mirrors that list into an array of
 * points for charts. Adding a headline marks the mirror as out of date, and refreshDpa rebuilds it
 * when asked. One non-recursive mutex guards the list and the rebuild: methods that take it must
 * not be called while it is held, whereas checkContainerSize and the view's update rely on the
 * caller to hold it. The date queries compare a range with the span between the last and the first
 * headline.
 */
#include "modules/news/model/newscontainer.h"

#include <QMutexLocker>

#include <cstring>

namespace fx_news {

namespace {

DATA_POINT_VIEW makeColumn(int32_t type, const char* name)
{
    DATA_POINT_VIEW column;
    std::memset(&column, 0, sizeof(column));
    column.type = type;
    std::strncpy(column.name, name, sizeof(column.name) - 1);
    return column;
}

} // namespace

// "DATA" holds a pointer, so charts read it pointer-wide.
DATA_POINT_VIEW NewsContainer::DpaContainer::DPA_VIEW[2] = {makeColumn(DPT_INT32, "TIME"),
                                                            makeColumn(DPT_INT64, "DATA")};

NewsContainer::DpaContainer::DpaContainer(const NewsContainer* store) : m_store(store)
{
    std::memset(&m_header, 0, sizeof(m_header));
    m_header.columns = DPA_VIEW;
    m_header.columnCount = 2;
    const char* code = store->languageCode();
    if (code) {
        const std::size_t capacity = sizeof(m_header.instrument.name) / sizeof(m_header.instrument.name[0]) - 1;
        // Each byte becomes one unit. The header was zeroed and one unit is held back, so the name
        // stays terminated even when it fills the field.
        for (std::size_t i = 0; i < capacity && code[i]; ++i)
            m_header.instrument.name[i] = static_cast<unsigned char>(code[i]);
    }
    update();
    m_current.store(true);
}

void NewsContainer::DpaContainer::update()
{
    const std::list<NewsPtr>& list = m_store->m_headlines;
    const std::size_t count = list.size();
    std::shared_ptr<niDpa[]> points;
    if (count > 0) {
        points.reset(new niDpa[count]);
        std::memset(points.get(), 0, count * sizeof(niDpa));
    }
    // This drops the former array, so a points address taken from the header before an update must
    // not be used after it.
    m_points = points;
    if (count == 0) {
        m_header.instrument.period.second = 0;
        m_header.points = nullptr;
        m_header.pointCount = 0;
        return;
    }
    m_header.pointSize = int32_t(sizeof(niDpa));
    // The front is the latest headline, so the period carries the latest time.
    m_header.instrument.period.second = int32_t(list.front()->getDateAsLong());
    m_header.pointCount = int32_t(count);
    std::size_t i = 0;
    for (const NewsPtr& news : list) {
        m_points[i].time = int32_t(news->getDateAsLong());
        m_points[i].data = news->asDpa();
        ++i;
    }
    m_header.points = m_points.get();
}

NewsContainer::NewsContainer(const std::string& code, Type type, void* dpaHandle, unsigned limit)
    : NewsContainer(code.c_str(), type, dpaHandle, limit)
{
}

NewsContainer::NewsContainer(const char* code, Type type, void* dpaHandle, unsigned limit)
    : m_decoder(code), m_dpaHandle(dpaHandle)
{
    Init(code, type, dpaHandle, limit);
}

void NewsContainer::Init(const char* code, Type type, void* dpaHandle, unsigned limit)
{
    QMutexLocker locker(&m_lock);
    m_type = type;
    m_limit = limit;
    // A panel given 0 keeps 30 headlines. For a chart 0 stays 0, which checkContainerSize reads as
    // no limit.
    if (m_type == PANEL && m_limit == 0)
        m_limit = DEFAULT_PANEL_LIMIT;
    m_headlines.clear();
    // The language is set before the view is built, because DpaContainer copies the language code
    // into its header.
    m_decoder.setLanguage(code);
    m_dpaHandle = dpaHandle;
    m_view = std::make_shared<DpaContainer>(this);
}

NewsPtr NewsContainer::createNews(const char* line)
{
    News* news = new News(line, this);
    if (!news->isValid()) {
        delete news;
        return NewsPtr();
    }
    // addNews wraps the raw pointer and owns the headline from here on.
    return addNews(news);
}

NewsPtr NewsContainer::addNews(News* raw)
{
    NewsPtr news(raw);
    QMutexLocker locker(&m_lock);
    m_view->setCurrent(false);
    if (m_headlines.empty()) {
        m_headlines.push_back(news);
        return news;
    }
    if (*m_headlines.front() < *news) {
        m_headlines.push_front(news);
    } else if (*m_headlines.back() > *news) {
        m_headlines.push_back(news);
    } else {
        auto it = m_headlines.begin();
        for (; it != m_headlines.end(); ++it) {
            // Headlines with the same time but other titles are passed over, so a duplicate among
            // them is still found and a new one lands behind them.
            if (**it < *news || **it == *news)
                break;
        }
        if (it != m_headlines.end() && **it == *news) {
            (*it)->updateBy(*news);
            return *it;
        }
        m_headlines.insert(it, news);
    }
    // Trimming takes the earliest. If the new headline is the earliest in a full store, it leaves
    // the list at once, and the returned pointer alone keeps it alive.
    checkContainerSize();
    return news;
}

void NewsContainer::checkContainerSize()
{
    if (m_limit == 0)
        return;
    while (m_headlines.size() > m_limit)
        m_headlines.pop_back();
}

std::size_t NewsContainer::size() const
{
    QMutexLocker locker(&m_lock);
    return m_headlines.size();
}

QDateTime NewsContainer::getFirstDate() const
{
    QMutexLocker locker(&m_lock);
    return m_headlines.empty() ? QDateTime() : m_headlines.front()->getDateTime();
}

QDateTime NewsContainer::getLastDate() const
{
    QMutexLocker locker(&m_lock);
    return m_headlines.empty() ? QDateTime() : m_headlines.back()->getDateTime();
}

// The front holds the latest headline and the back the earliest, so the span
// runs from the back time to the front time.
bool NewsContainer::includes(const DateRange& range) const
{
    QDateTime latest;
    QDateTime earliest;
    {
        QMutexLocker locker(&m_lock);
        if (m_headlines.empty())
            return false;
        latest = m_headlines.front()->getDateTime();
        earliest = m_headlines.back()->getDateTime();
    }
    return !(range.from < earliest) && !(latest < range.to);
}

DateRange NewsContainer::getAddition(const DateRange& range) const
{
    QDateTime latest;
    QDateTime earliest;
    {
        QMutexLocker locker(&m_lock);
        if (m_headlines.empty())
            return range;
        latest = m_headlines.front()->getDateTime();
        earliest = m_headlines.back()->getDateTime();
    }
    // Nothing is missing, so the answer is a range that ends one second before it starts.
    if (!(range.from < earliest) && !(latest < range.to))
        return DateRange(range.from, range.from.addSecs(-1));
    // With headlines from 10:00 to 12:00, a request for 09:00-11:00 gives 09:00-10:00, and
    // 09:00-13:00 is returned whole. A request for 07:00-08:00 gives 07:00-10:00, so no gap is
    // left before the earliest headline.
    if (range.from < earliest)
        return DateRange(range.from, range.to < latest ? earliest : range.to);
    // With the same span, 11:00-13:00 gives 12:00-13:00, and 14:00-15:00 gives 12:00-15:00.
    return DateRange(latest, range.to);
}

void NewsContainer::refreshDpa()
{
    QMutexLocker locker(&m_lock);
    if (m_view->isCurrent())
        return;
    m_view->update();
    m_view->setCurrent(true);
}

fxDataPointArray* NewsContainer::getDpa()
{
    QMutexLocker locker(&m_lock);
    return m_view->header();
}

void NewsContainer::markViewChanged()
{
    if (m_view)
        m_view->setCurrent(false);
}

} // namespace fx_news
