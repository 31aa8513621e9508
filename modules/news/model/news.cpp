/*
 * Parses a headline from its protocol line, later takes the body, and lends both to charts as a
 * record of raw pointers. Reading goes strictly from left to right: identifier, time, day, month,
 * year and two flags are cut off as tokens, and what is left becomes the title. The object counts
 * as valid only when the reading got to the end. Texts are decoded with the container's decoder,
 * or as Latin-1 without one, and a new body either fills the record already made or has it
 * rebuilt.
 */
#include "modules/news/model/news.h"

#include "modkit/module/datetime.h"
#include "modkit/module/module.h"
#include "modules/news/model/newscontainer.h"

#include <QByteArray>

#include <cstring>

namespace fx_news {

namespace {

// Cuts a line at spaces and "/" (the date gives three tokens, ":" stays in
// the time) and remembers where each token ends, for the title behind them.
class LineTokens
{
public:
    explicit LineTokens(const char* line) : m_line(line), m_length(std::strlen(line)) {}

    // The next token, empty when the line has none left.
    QByteArray next()
    {
        while (m_pos < m_length && isSeparator(m_line[m_pos]))
            ++m_pos;
        const std::size_t start = m_pos;
        while (m_pos < m_length && !isSeparator(m_line[m_pos]))
            ++m_pos;
        return QByteArray(m_line + start, int(m_pos - start));
    }
    const char* rest() const { return m_line + m_pos; }

private:
    static bool isSeparator(char c) { return c == ' ' || c == '/'; }

    const char* m_line;
    std::size_t m_length;
    std::size_t m_pos = 0;
};

bool allDigits(const QByteArray& token, int minDigits, int maxDigits)
{
    // toInt would also accept a sign, as in "+5", so the characters are checked here first.
    if (token.size() < minDigits || token.size() > maxDigits)
        return false;
    for (char c : token)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool readFlag(const QByteArray& token, bool& out)
{
    if (token == "0" || token == "1") {
        out = token == "1";
        return true;
    }
    return false;
}

// "hh:mm:ss" and day, month, year, one- or two-digit day and month; an
// unreadable part gives an invalid date and time.
QDateTime readDateTime(const QByteArray& time, const QByteArray& day, const QByteArray& month,
                       const QByteArray& year)
{
    const QList<QByteArray> parts = time.split(':');
    if (parts.size() != 3 || !allDigits(parts[0], 1, 2) || !allDigits(parts[1], 1, 2) || !allDigits(parts[2], 1, 2))
        return QDateTime();
    if (!allDigits(day, 1, 2) || !allDigits(month, 1, 2) || !allDigits(year, 4, 4))
        return QDateTime();
    const QDate date(year.toInt(), month.toInt(), day.toInt());
    const QTime clock(parts[0].toInt(), parts[1].toInt(), parts[2].toInt());
    // Digits alone do not make a date: 31/02 passes the checks above and is stopped here.
    if (!date.isValid() || !clock.isValid())
        return QDateTime();
    return QDateTime(date, clock, Qt::LocalTime);
}

// The first characters of a text, never half of a surrogate pair.
QString cutText(QString text, int characters)
{
    if (text.size() <= characters)
        return text;
    // With a limit of 512, a high surrogate at index 511 would lose its partner, so 511 units are
    // kept.
    if (characters > 0 && text.at(characters - 1).isHighSurrogate())
        --characters;
    text.truncate(characters);
    return text;
}

} // namespace

// The container is kept as a plain pointer and used again by setBody, so it must still exist then.
News::News(const char* line, NewsContainer* container_) : container(container_)
{
    loadSelfFromStr(line ? line : "");
}

void News::loadSelfFromStr(const char* line)
{
    LineTokens tokens(line);
    QByteArray token = tokens.next();
    // A one-character token in front is skipped, so "N 1234 ..." and "1234 ..." both give the
    // identifier 1234.
    if (token.size() == 1)
        token = tokens.next();
    if (!allDigits(token, 1, 10))
        return;
    bool ok = false;
    const uint number = token.toUInt(&ok);
    if (!ok)
        return;
    // Numbers above 2147483647 turn negative in the signed field: 4294967295 is stored as -1.
    id = int32_t(number);

    const QByteArray time = tokens.next();
    const QByteArray day = tokens.next();
    const QByteArray month = tokens.next();
    const QByteArray year = tokens.next();
    // An unreadable date does not end the reading; the headline can still become valid, with an
    // invalid date and time.
    setDateTime(readDateTime(time, day, month, year));

    if (!readFlag(tokens.next(), important))
        return;
    bool bodyFlag = false;
    if (!readFlag(tokens.next(), bodyFlag))
        return;
    hasBodyFlag.store(bodyFlag);

    const char* rest = tokens.rest();
    // The title is the raw line behind the last token, so spaces and slashes inside it survive.
    title = cutText((container ? container->decoder().decodeText(rest) : QString::fromLatin1(rest)).trimmed(),
                    MAX_TITLE);
    valid = true;
}

void News::setDateTime(const QDateTime& moment)
{
    dateTime = moment;
    seconds = dateTime.toSecsSinceEpoch();
}

void News::setBody(const char* text)
{
    // The cut comes before the escapes are replaced below. Replacing two characters by one can
    // only shorten the text, so the limit still holds.
    body = cutText(container ? container->decoder().decodeText(text) : QString::fromLatin1(text ? text : ""), MAX_BODY);
    if (dpaData && !dpaData->body) {
        // The record a chart already holds shows the body without a rebuild.
        bodyUtf16 = body;
        dpaData->body = bodyUtf16.buffer();
        dpaData->bodyLoaded = 1;
    } else {
        dpaBuilt = false;
        if (container)
            container->markViewChanged();
    }
    body.replace(QLatin1String("\\r"), QLatin1String("\r"));
    body.replace(QLatin1String("\\n"), QLatin1String("\n"));
    // Set last, so a thread that sees the flag go up finds the finished text in body.
    bodyLoaded.store(true);
}

void News::updateBy(const News& other)
{
    // addNews calls this when title and time are equal already, so the headline can keep its place
    // in the list.
    id = other.id;
    repeated = true;
    valid = true;
}

QString News::getFullTitle() const
{
    QString format = QStringLiteral("MM/dd");
    QString date;
    const CModule* module = GetModule();
    if (module) {
        const QString translated = module->tr("G0ddMM");
        if (!translated.isEmpty())
            format = translated;
        if (module->GetDateTime() && module->GetDateTime()->bound())
            date = module->GetDateTime()->toString(dateTime, format);
    }
    if (date.isEmpty())
        date = dateTime.toString(format);
    // With the default format, 12:30 on 7 March gives "12:30 03/07  Title".
    return dateTime.toString(QStringLiteral("hh:mm")) + QLatin1Char(' ') + date + QLatin1String("  ") + title;
}

niDpaData* News::asDpa()
{
    if (dpaBuilt && dpaData)
        return dpaData.get();
    // The record points into these two members, so they are filled before it is made.
    titleUtf16 = title;
    bodyUtf16 = body;
    dpaBuilt = true;
    auto record = std::make_shared<niDpaData>();
    record->title = titleUtf16.buffer();
    record->bodyLoaded = bodyLoaded.load() ? 1 : 0;
    record->body = bodyUtf16.buffer();
    record->id = id;
    record->hasBody = hasBodyFlag.load() ? 1 : 0;
    record->important = important ? 1 : 0;
    dpaData = record;
    return dpaData.get();
}

} // namespace fx_news
