// One headline as the news servers send it, read from its protocol line:
// identifier, time, date, important flag, has-body flag, title. Held by shared
// pointers in the stores, the lists and the body requests; never copied.
#pragma once

#include "modkit/records/newsrecords.h"
#include "modules/news/model/rawunicodestr.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <memory>
#include <string>

namespace fx_news {

class NewsContainer;

class News
{
public:
    // What a headline keeps of the texts the server sends; a line may be
    // 128 KiB long, and a panel keeps up to 1,000 headlines. Characters
    // beyond are dropped.
    static constexpr int MAX_TITLE = 512;
    static constexpr int MAX_BODY = 32768;

    News(const char* line, NewsContainer* container);
    News(const std::string& line, NewsContainer* container) : News(line.c_str(), container) {}
    News(const News&) = delete;
    News& operator=(const News&) = delete;

    void loadSelfFromStr(const char* line);

    int32_t getId() const { return id; }
    const QString& getBody() const { return body; }
    const QString& getTitle() const { return title; }
    const QDateTime& getDateTime() const { return dateTime; }
    // Seconds since 1970; the coordinator gives history headlines made-up times.
    // Kept beside the time: a chart view reads it for every headline at each
    // rebuild, and a local time's conversion costs a time-zone lookup.
    qint64 getDateAsLong() const { return seconds; }
    void setDateTime(const QDateTime& moment);
    bool isImportant() const { return important; }
    bool hasBody() const { return hasBodyFlag.load(); }
    bool isBodyLoaded() const { return bodyLoaded.load(); }
    bool isValid() const { return valid; }
    bool isRepeated() const { return repeated; }
    bool isRead() const { return read; }
    void setRead(bool value) { read = value; }

    // Decodes and stores a body the server sent as one line with "\r" and
    // "\n" escapes.
    void setBody(const char* text);
    void setBody(const std::string& text) { setBody(text.c_str()); }
    // A later line repeated this headline: take its identifier.
    void updateBy(const News& other);

    bool operator<(const News& other) const { return dateTime < other.dateTime; }
    bool operator>(const News& other) const { return dateTime > other.dateTime; }
    // Same title and time; the identifier does not count.
    bool operator==(const News& other) const { return title == other.title && dateTime == other.dateTime; }
    bool operator<=(const News& other) const { return *this < other || *this == other; }

    // "hh:mm", the date in the module's "G0ddMM" format, then the title.
    QString getFullTitle() const;
    // The marker record, made on first use; valid while the headline lives.
    niDpaData* asDpa();

private:
    int32_t id = 0;
    QString body;
    QString title;
    QDateTime dateTime;
    qint64 seconds = 0;
    bool important = false;
    std::atomic<bool> hasBodyFlag{false};
    std::atomic<bool> bodyLoaded{false};
    bool valid = false;
    NewsContainer* container = nullptr;
    bool repeated = false;
    RawUnicodeStr titleUtf16;
    RawUnicodeStr bodyUtf16;
    std::shared_ptr<niDpaData> dpaData;
    bool dpaBuilt = false;
    bool read = false;
};

using NewsPtr = std::shared_ptr<News>;

} // namespace fx_news
