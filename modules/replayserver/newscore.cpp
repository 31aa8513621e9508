/*
 * Keeps the posted news by language and prepares it for sending. NewsCore::postNews() finds the
 * container of a language, which numbers the item, stores it as a News with its text fields
 * formatted once, trims old entries and then calls its subscribers. Readers go through
 * getNewsContainer() and fetch by number or newest first, while Encoder turns text into the bytes
 * of a charset. createNewsContainer() has to come before a post in that language, and its first
 * successful call fixes the default language.
 */
#include "modules/replayserver/newscore.h"

#include <QMutexLocker>
#include <QTextCodec>

#include <cstdio>

namespace gms {

const char* const News::STR_ID_FORMAT = "%010d";
const char* const News::DATE_FORMAT = "hh:mm:ss dd/MM/yyyy";

namespace {
QDateTime systemClock()
{
    return QDateTime::currentDateTimeUtc();
}
const char kDefaultLanguageWord[] = "default";
const unsigned kHistoryDays = 60;
const qint64 kCleanupSeconds = 3600;
} // namespace

NewsContainer::Clock NewsContainer::clock = &systemClock;

// ---- News

News::News(uint32_t number, const RawNews& raw, NewsContainer& container, const QDateTime& time)
    : m_container(container), m_title(raw.title), m_body(raw.body), m_hasBody(raw.hasBody), m_important(raw.important),
      m_time(time), m_number(number)
{
    // Line ends become two-character escapes, so the body stays on one line.
    m_body.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    m_body.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    char id[16];
    std::snprintf(id, sizeof(id), STR_ID_FORMAT, int(number));
    m_strId = id;
    m_date = m_time.toUTC().toString(QLatin1String(DATE_FORMAT)).toStdString();
}

QString News::toString() const
{
    return QString::fromStdString(m_strId) + ' ' + QString::fromStdString(m_date) + ' ' + (m_important ? '1' : '0') +
        ' ' + (m_hasBody ? '1' : '0') + ' ' + m_title;
}

// ---- NewsContainer

NewsContainer::NewsContainer(const std::string& language, unsigned days)
    : m_days(days ? days : kHistoryDays), m_language(language), m_lastCleanup(clock())
{
}

NewsPtr NewsContainer::postNews(const RawNews& raw)
{
    const QDateTime now = clock();
    NewsPtr news;
    {
        QMutexLocker lock(&m_newsMutex);
        // Number and place are taken under one lock, so m_news stays in number order.
        news = std::make_shared<News>(m_next++, raw, *this, now);
        m_news.push_back(news);
        m_index[news->number()] = news;
        cleanupHistory(now);
    }
    // m_newsMutex is released by now, so a callback can look news up in this container.
    // m_subscriberMutex stays held, so unsubscribe() on another thread returns only once this
    // round of calls is over.
    QMutexLocker lock(&m_subscriberMutex);
    for (Subscriber* subscriber : m_subscribers)
        subscriber->onNewsPosted(news);
    return news;
}

void NewsContainer::cleanupHistory(const QDateTime& now)
{
    // Trims at most once an hour: 3600 seconds since the last run is still too soon, 3601 is
    // enough.
    if (m_lastCleanup.secsTo(now) <= kCleanupSeconds)
        return;
    m_lastCleanup = now;
    const QDateTime bound = now.addDays(-qint64(m_days));
    size_t drop = 0;
    // Stops at the first item young enough, relying on m_news being in posting order.
    while (drop < m_news.size() && m_news[drop]->time() < bound)
        ++drop;
    m_news.erase(m_news.begin(), m_news.begin() + long(drop));
}

NewsPtr NewsContainer::operator[](uint32_t number)
{
    QMutexLocker lock(&m_newsMutex);
    auto found = m_index.find(number);
    // The index holds weak references: an item trimmed from m_news is still found while someone
    // else holds it, and otherwise fails like an unknown number.
    NewsPtr news = found == m_index.end() ? nullptr : found->second.lock();
    if (!news)
        throw NewsNotFoundException("NewsContainer::operator[]");
    return news;
}

void NewsContainer::listHisn(std::vector<NewsPtr>& out, size_t count)
{
    QMutexLocker lock(&m_newsMutex);
    // Appends newest first without clearing out: with five items and a count of 2 it adds those at
    // positions 4 and 3.
    const size_t n = std::min(count, m_news.size());
    for (size_t i = 0; i < n; ++i)
        out.push_back(m_news[m_news.size() - 1 - i]);
}

void NewsContainer::subscribe(Subscriber* subscriber)
{
    QMutexLocker lock(&m_subscriberMutex);
    m_subscribers.insert(subscriber);
}

void NewsContainer::unsubscribe(Subscriber* subscriber)
{
    QMutexLocker lock(&m_subscriberMutex);
    m_subscribers.erase(subscriber);
}

void NewsContainer::clearNews()
{
    QMutexLocker lock(&m_newsMutex);
    // The index and m_next stay, so later items do not reuse numbers.
    m_news.clear();
}

size_t NewsContainer::size()
{
    QMutexLocker lock(&m_newsMutex);
    return m_news.size();
}

// ---- NewsCore

NewsCore::NewsCore()
    : m_charsets{"utf-8", "win-1251", "win-1252"}, m_languageCharsets{{"rus", "win-1251"},     {"eng", "win-1251"},
                                                                      {"rus_eng", "win-1251"}, {"cn_simp", "utf-8"},
                                                                      {"cn_trad", "utf-8"},    {"pt", "win-1252"},
                                                                      {"eng_pt", "win-1252"}}
{
}

void NewsCore::createNewsContainer(const QString& language)
{
    const std::string code = language.toLatin1().toStdString();
    QMutexLocker lock(&m_mutex);
    auto charset = m_languageCharsets.find(code);
    if (charset == m_languageCharsets.end())
        throw BadLanguageException("NewsCore::createNewsContainer");
    if (!m_haveDefault) {
        m_defaultLanguage = code;
        m_defaultCharset = charset->second;
        m_haveDefault = true;
    }
    m_containers[code] = std::make_shared<NewsContainer>(code, kHistoryDays);
}

NewsContainerPtr NewsCore::getNewsContainer(const std::string& language)
{
    // resolveLanguage() locks m_mutex again while it is held here, so the mutex has to be
    // recursive.
    QMutexLocker lock(&m_mutex);
    auto found = m_containers.find(resolveLanguage(language));
    if (found == m_containers.end())
        throw BadLanguageException("NewsCore::getNews");
    return found->second;
}

void NewsCore::postNews(const std::string& language, const RawNews& news)
{
    QMutexLocker lock(&m_mutex);
    // Takes the code as it stands: unlike in getNewsContainer(), the default word or a language
    // without a container is not mapped to the default.
    auto found = m_containers.find(language);
    if (found == m_containers.end())
        throw BadLanguageException("NewsCore::createNewsContainer");
    found->second->postNews(news);
}

bool NewsCore::isValidLanguage(const std::string& language)
{
    QMutexLocker lock(&m_mutex);
    return m_containers.count(resolveLanguage(language)) != 0;
}

bool NewsCore::isValidCharset(const std::string& charset) const
{
    return m_charsets.count(charset) != 0;
}

void NewsCore::clear()
{
    QMutexLocker lock(&m_mutex);
    for (auto& entry : m_containers)
        entry.second->clearNews();
}

std::string NewsCore::defaultLanguage()
{
    QMutexLocker lock(&m_mutex);
    return m_defaultLanguage;
}

std::string NewsCore::defaultCharset()
{
    QMutexLocker lock(&m_mutex);
    return m_defaultCharset;
}

std::string NewsCore::resolveLanguage(const std::string& language)
{
    QMutexLocker lock(&m_mutex);
    if (!m_haveDefault)
        return language;
    if (language == kDefaultLanguageWord)
        return m_defaultLanguage;
    // A terminal asks for its interface language's news; a code of the table
    // that the data file lacks gets the file's first language instead of a
    // refusal the client would answer by reconnecting for ever.
    if (m_languageCharsets.count(language) != 0 && m_containers.count(language) == 0)
        return m_defaultLanguage;
    // A code that has a container comes back as is; so does one outside the table, which the
    // caller's lookup then refuses.
    return language;
}

// ---- Encoder

void Encoder::setCharset(const std::string& charset)
{
    m_charset = charset;
    m_codec = QTextCodec::codecForName(charset == "win-1251" ? "CP1251" : "utf8");
    if (!m_codec)
        m_codec = QTextCodec::codecForName("UTF-8");
}

std::string Encoder::encodeText(const QString& text) const
{
    if (!m_codec || !m_codec->canEncode(text))
        throw BadCodecException("getNewsBody");
    return m_codec->fromUnicode(text).toStdString();
}

std::string Encoder::encodeOrLatin1(const QString& text) const
{
    try {
        return encodeText(text);
    } catch (const BadCodecException&) {
        // Characters outside Latin-1 are lost here, but the caller gets a text instead of an
        // exception.
        return text.toLatin1().toStdString();
    }
}

} // namespace gms
