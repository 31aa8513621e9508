// The recorded game-mode data file (".vgm"): instruments, news languages and
// time steps of candles and headlines, read whole into memory.
#pragma once

#include "modkit/net/fxexception.h"
#include "modkit/records/dparecords.h"
#include "modkit/records/quoterecords.h"

#include <QString>

#include <vector>

class QDataStream;
class QIODevice;

namespace FileProcess {

// A file that cannot be read whole; nothing of it is kept.
class GameModeFileException : public FxQuarneException
{
public:
    explicit GameModeFileException(const std::string& text) : FxQuarneException(text) {}
};

struct MainHeader
{
    int32_t first = 0;
    int32_t second = 0;
    namePeriod period{'I', 10, 0};
};

struct RtHead
{
    QString name;
    QString firstWord;
    QString secondWord;
    QString fields;
    int32_t integer = 0;
};

struct NewsHead
{
    QString language;
};

struct HeaderList
{
    std::vector<RtHead> instruments;
    std::vector<NewsHead> news;
};

struct RtBody
{
    QString name;
    int32_t value = 0;
    fxtrCandle candle{0, 0, 0, 0, 0, 0};
    // One bit per price already replayed: open, high, low, close.
    int32_t state = 0;

    enum { Finished = 15 };
    // The price due in the current state: open, high, low, then close.
    double GetValue() const;
    void SetNewState();
};

struct NewsBody
{
    QString title;
    QString body;
    QString language;
    int32_t value = 0;
    bool flag = false;
    bool posted = false;
};

struct TimeObject
{
    std::vector<RtBody> candles;
    std::vector<NewsBody> news;
    int32_t time = 0;
};

class GameMode
{
public:
    explicit GameMode(const QString& path) : m_path(path) {}
    // Fills the three outputs from the file, or raises GameModeFileException
    // and leaves them untouched: a missing file, a version other than 1, 2
    // or 3, a count larger than the rest of the file could hold, or a file
    // that ends early.
    void Read(MainHeader& header, HeaderList& heads, std::vector<TimeObject>& steps) const;
    // The same from an open device (a file or bytes in memory).
    static void Read(QIODevice& device, MainHeader& header, HeaderList& heads, std::vector<TimeObject>& steps);

    // Writes a file of the given version (1, 2 or 3); false when it cannot be written.
    static bool Write(const QString& path, int32_t version, const MainHeader& header, const HeaderList& heads,
                      const std::vector<TimeObject>& steps);

private:
    QString m_path;
};

} // namespace FileProcess
