#include "modules/replayserver/gamemodefile.h"

#include "modkit/settings/safefile.h"

#include <QDataStream>
#include <QFile>
#include <QSaveFile>

namespace FileProcess {

double RtBody::GetValue() const
{
    switch (state) {
    case 0:
        return candle.open;
    case 1:
        return candle.high;
    case 3:
        return candle.low;
    default:
        return candle.close;
    }
}

void RtBody::SetNewState()
{
    if (state != Finished)
        state = (state << 1) | 1;
}

namespace {

// Bytes each element takes at least on the stream: a count that more
// elements than the rest of the file could hold is refused before anything
// is reserved.
const qint64 kStringMin = 4;
const qint64 kNewsHeadMin = kStringMin;
const qint64 kInstrumentHeadMin = 4 * kStringMin + 4;
const qint64 kStepMin = 3 * 4;
const qint64 kHeadlineMin = 3 * kStringMin + 4 + 4;
const qint64 kCandleMin = 4 + 5 * 4 + kStringMin + 4;

const char kFailure[] = "Cannot open GameMode data file";

// How a text of the file is put on the wire: a word sits between blanks in a
// protocol line, a line runs to the line end, free text is escaped before it
// leaves. A file is outside input, so a text that would end a protocol line
// early or shift its fields refuses the whole file.
enum class Text { Free, Line, Word };

bool fitsLine(const QString& text, Text kind)
{
    if (kind == Text::Free)
        return true;
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control || (kind == Text::Word && c == QLatin1Char(' ')))
            return false;
    }
    return true;
}

class Reader
{
public:
    // The size is taken once: asking a file for it is a system call, and a
    // whole day of data asks for it at every text.
    Reader(QDataStream& stream, QIODevice& file) : m_stream(stream), m_file(file), m_size(file.size()) {}

    void check()
    {
        if (m_stream.status() != QDataStream::Ok)
            throw GameModeFileException(kFailure);
    }
    qint64 left() const { return m_size - m_file.pos(); }

    int32_t int32()
    {
        qint32 value = 0;
        m_stream >> value;
        check();
        return value;
    }
    float real()
    {
        float value = 0;
        m_stream >> value;
        check();
        return value;
    }
    char letter()
    {
        qint8 value = 0;
        m_stream >> value;
        check();
        return char(value);
    }
    // Big-endian UTF-16 after a byte count; the count is checked against
    // the bytes left before anything is allocated.
    QString string(Text kind = Text::Free)
    {
        quint32 bytes = 0;
        m_stream >> bytes;
        check();
        if (bytes == 0xffffffffu)
            return QString();
        if ((bytes & 1) || qint64(bytes) > left())
            throw GameModeFileException(kFailure);
        QByteArray raw(int(bytes), Qt::Uninitialized);
        if (bytes && m_stream.readRawData(raw.data(), int(bytes)) != int(bytes))
            throw GameModeFileException(kFailure);
        QString text(int(bytes / 2), Qt::Uninitialized);
        for (int i = 0; i < text.size(); ++i)
            text[i] = QChar(ushort((uchar(raw[2 * i]) << 8) | uchar(raw[2 * i + 1])));
        if (!fitsLine(text, kind))
            throw GameModeFileException(kFailure);
        return text;
    }
    // A count of elements of at least minBytes each that the rest of the file can hold.
    size_t count(qint64 minBytes)
    {
        const int32_t n = int32();
        if (n < 0 || qint64(n) * minBytes > left())
            throw GameModeFileException(kFailure);
        return size_t(n);
    }

private:
    QDataStream& m_stream;
    QIODevice& m_file;
    const qint64 m_size;
};

} // namespace

void GameMode::Read(MainHeader& header, HeaderList& heads, std::vector<TimeObject>& steps) const
{
    // Only a file holds data: a folder, a pipe or a device would be read as
    // nothing, or waited on without end. The look and the open are one step,
    // so nothing put at the path in between is waited on either.
    QFile file;
    if (fx::OpenFileSafely(m_path, fx::LinkRule::FollowToPlainFile, fx::CutSaves::Leave, file).outcome !=
        fx::ReadOutcome::Read)
        throw GameModeFileException(kFailure);
    Read(file, header, heads, steps);
}

void GameMode::Read(QIODevice& file, MainHeader& header, HeaderList& heads, std::vector<TimeObject>& steps)
{
    QDataStream stream(&file);
    stream.setVersion(QDataStream::Qt_3_3);
    Reader reader(stream, file);

    const int32_t version = reader.int32();
    if (version < 1 || version > 3)
        throw GameModeFileException(kFailure);

    MainHeader readHeader;
    readHeader.first = reader.int32();
    readHeader.second = reader.int32();
    if (version == 3) {
        readHeader.period.letter = reader.letter();
        readHeader.period.count = reader.int32();
        readHeader.period.second = reader.int32();
    }

    HeaderList readHeads;
    size_t n = reader.count(kNewsHeadMin);
    readHeads.news.reserve(n);
    for (size_t i = 0; i < n; ++i)
        readHeads.news.push_back(NewsHead{reader.string(Text::Word)});

    n = reader.count(kInstrumentHeadMin);
    readHeads.instruments.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        RtHead head;
        head.name = reader.string(Text::Word);
        head.firstWord = reader.string(Text::Word);
        head.secondWord = reader.string(Text::Word);
        head.fields = reader.string(Text::Word);
        head.integer = reader.int32();
        readHeads.instruments.push_back(head);
    }

    std::vector<TimeObject> readSteps;
    n = reader.count(kStepMin);
    readSteps.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        TimeObject step;
        step.time = reader.int32();
        size_t k = reader.count(kHeadlineMin);
        step.news.reserve(k);
        for (size_t j = 0; j < k; ++j) {
            NewsBody news;
            news.title = reader.string(Text::Line);
            news.body = reader.string();
            news.language = reader.string(Text::Word);
            news.value = reader.int32();
            news.flag = reader.int32() != 0;
            step.news.push_back(news);
        }
        k = reader.count(kCandleMin);
        step.candles.reserve(k);
        for (size_t j = 0; j < k; ++j) {
            RtBody candle;
            candle.candle.time = reader.int32();
            candle.candle.open = reader.real();
            candle.candle.high = reader.real();
            candle.candle.low = reader.real();
            candle.candle.close = reader.real();
            candle.candle.volume = reader.real();
            candle.name = reader.string(Text::Word);
            candle.value = reader.int32();
            step.candles.push_back(candle);
        }
        readSteps.push_back(std::move(step));
    }

    header = readHeader;
    heads = std::move(readHeads);
    steps = std::move(readSteps);
}

bool GameMode::Write(const QString& path, int32_t version, const MainHeader& header, const HeaderList& heads,
                     const std::vector<TimeObject>& steps)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&file);
    out.setVersion(QDataStream::Qt_3_3);
    out << qint32(version) << qint32(header.first) << qint32(header.second);
    if (version == 3)
        out << qint8(header.period.letter) << qint32(header.period.count) << qint32(header.period.second);
    out << qint32(heads.news.size());
    for (const NewsHead& head : heads.news)
        out << head.language;
    out << qint32(heads.instruments.size());
    for (const RtHead& head : heads.instruments)
        out << head.name << head.firstWord << head.secondWord << head.fields << qint32(head.integer);
    out << qint32(steps.size());
    for (const TimeObject& step : steps) {
        out << qint32(step.time) << qint32(step.news.size());
        for (const NewsBody& news : step.news)
            out << news.title << news.body << news.language << qint32(news.value) << qint32(news.flag ? 1 : 0);
        out << qint32(step.candles.size());
        for (const RtBody& candle : step.candles)
            out << qint32(candle.candle.time) << candle.candle.open << candle.candle.high << candle.candle.low
                << candle.candle.close << candle.candle.volume << candle.name << qint32(candle.value);
    }
    // commit renames even when its own last flush failed: flushed first.
    return out.status() == QDataStream::Ok && file.flush() && file.commit();
}

} // namespace FileProcess
