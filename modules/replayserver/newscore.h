// The served news of the local news server: one container of headlines per
// language, with their numbers, subscribers and a bounded history.
#pragma once

#include "modkit/net/fxexception.h"

#include <QDateTime>
#include <QRecursiveMutex>
#include <QString>

#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class QTextCodec;

namespace gms {

class BadLanguageException : public FxQuarneException
{
public:
    explicit BadLanguageException(const std::string& text) : FxQuarneException(text) {}
};

class NewsNotFoundException : public FxQuarneException
{
public:
    explicit NewsNotFoundException(const std::string& text) : FxQuarneException(text) {}
};

class BadCodecException : public FxQuarneException
{
public:
    explicit BadCodecException(const std::string& text) : FxQuarneException(text) {}
};

// A headline as the replay hands it over.
struct RawNews
{
    QString title;
    QString body;
    bool hasBody = false;
    bool important = false;
};

class NewsContainer;

class News
{
public:
    static const char* const STR_ID_FORMAT;
    static const char* const DATE_FORMAT;

    News(uint32_t number, const RawNews& raw, NewsContainer& container, const QDateTime& time);

    const std::string& getStrId() const { return m_strId; }
    const std::string& date() const { return m_date; }
    QString toString() const;
    const QString& title() const { return m_title; }
    // One line: carriage returns and line feeds are written as \r and \n.
    const QString& body() const { return m_body; }
    uint32_t number() const { return m_number; }
    const QDateTime& time() const { return m_time; }
    NewsContainer& container() const { return m_container; }

private:
    NewsContainer& m_container;
    QString m_title;
    QString m_body;
    bool m_hasBody;
    bool m_important;
    QDateTime m_time;
    uint32_t m_number;
    std::string m_strId;
    std::string m_date;
};

typedef std::shared_ptr<News> NewsPtr;

class NewsContainer
{
public:
    class Subscriber
    {
    public:
        virtual ~Subscriber() = default;
        virtual void onNewsPosted(const NewsPtr& news) = 0;
    };

    // The clock of the headline times and of the history clean-up; tests move it.
    typedef QDateTime (*Clock)();
    static Clock clock;

    NewsContainer(const std::string& language, unsigned days);

    NewsPtr postNews(const RawNews& raw);
    NewsPtr operator[](uint32_t number);
    void listHisn(std::vector<NewsPtr>& out, size_t count);
    void subscribe(Subscriber* subscriber);
    void unsubscribe(Subscriber* subscriber);
    void clearNews();
    const std::string& language() const { return m_language; }
    size_t size();

private:
    void cleanupHistory(const QDateTime& now);

    unsigned m_days;
    std::vector<NewsPtr> m_news;
    std::unordered_map<uint32_t, std::weak_ptr<News>> m_index;
    QRecursiveMutex m_newsMutex;
    QRecursiveMutex m_subscriberMutex;
    uint32_t m_next = 1;
    std::string m_language;
    std::unordered_set<Subscriber*> m_subscribers;
    QDateTime m_lastCleanup;
};

typedef std::shared_ptr<NewsContainer> NewsContainerPtr;

class NewsCore
{
public:
    NewsCore();

    void createNewsContainer(const QString& language);
    NewsContainerPtr getNewsContainer(const std::string& language);
    void postNews(const std::string& language, const RawNews& news);
    bool isValidLanguage(const std::string& language);
    bool isValidCharset(const std::string& charset) const;
    void clear();
    std::string defaultLanguage();
    std::string defaultCharset();
    // The container a client's language names: "default", and any code of
    // the language table that the data file lacks, stand for the file's first
    // language; a code outside the table stays as it is (and is refused).
    std::string resolveLanguage(const std::string& language);

private:
    QRecursiveMutex m_mutex;
    std::set<std::string> m_charsets;
    std::unordered_map<std::string, std::string> m_languageCharsets;
    std::unordered_map<std::string, NewsContainerPtr> m_containers;
    std::string m_defaultLanguage = "eng";
    std::string m_defaultCharset = "win1251";
    bool m_haveDefault = false;
};

class Encoder
{
public:
    explicit Encoder(const std::string& charset) { setCharset(charset); }
    void setCharset(const std::string& charset);
    // Raises BadCodecException when the charset cannot hold the text.
    std::string encodeText(const QString& text) const;
    // The encoded text, or its Latin-1 form (unknown letters as '?') when it cannot be encoded.
    std::string encodeOrLatin1(const QString& text) const;

private:
    std::string m_charset;
    QTextCodec* m_codec = nullptr;
};

} // namespace gms
