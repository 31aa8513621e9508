// Writes the game-mode demo data: the eleven currency pairs the game-mode
// dealer trades and gold, as one-second candles of a seeded random walk
// over an eight-hour practice day, with English headlines spread over it.
// The same generator writes the same bytes every time.
//
//     gmdatagen <output.vgm>
#include "modules/replayserver/gamemodefile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <random>

using namespace FileProcess;

namespace {

// The legs against the US dollar, as the market quotes them.
enum Leg { EURUSD, GBPUSD, AUDUSD, NZDUSD, USDCHF, USDJPY, USDCAD, XAUUSD, LegCount };
const double kStart[LegCount] = {1.3625, 1.5020, 0.8890, 0.6960, 1.0745, 88.95, 1.0525, 1118.25};
// Yearly volatility of each leg.
const double kVolatility[LegCount] = {0.10, 0.11, 0.13, 0.14, 0.10, 0.11, 0.09, 0.20};

struct Pair
{
    const char* name; // as the dealer subscribes it
    const char* text; // the pair as a trader writes it
    int digits;
};
const Pair kPairs[] = {
    {"CHF", "USD/CHF", 4},    {"EUR", "EUR/USD", 4},    {"GBP", "GBP/USD", 4},    {"JPY", "USD/JPY", 2},
    {"EURJPY", "EUR/JPY", 2}, {"EURCHF", "EUR/CHF", 4}, {"CAD", "USD/CAD", 4},    {"NZD", "NZD/USD", 4},
    {"AUD", "AUD/USD", 4},    {"CHFJPY", "CHF/JPY", 2}, {"CADJPY", "CAD/JPY", 2}, {"XAU", "XAU/USD", 2},
};
const int kPairCount = int(sizeof(kPairs) / sizeof(kPairs[0]));

// The price of each pair from the legs; crosses are products of their legs.
void pairPrices(const double* legs, double* out)
{
    out[0] = legs[USDCHF];
    out[1] = legs[EURUSD];
    out[2] = legs[GBPUSD];
    out[3] = legs[USDJPY];
    out[4] = legs[EURUSD] * legs[USDJPY];
    out[5] = legs[EURUSD] * legs[USDCHF];
    out[6] = legs[USDCAD];
    out[7] = legs[NZDUSD];
    out[8] = legs[AUDUSD];
    out[9] = legs[USDJPY] / legs[USDCHF];
    out[10] = legs[USDJPY] / legs[USDCAD];
    out[11] = legs[XAUUSD];
}

double rounded(double value, int digits)
{
    const double scale = std::pow(10.0, digits);
    return std::round(value * scale) / scale;
}

const char* const kHeadlines[] = {
    "ECB keeps main refinancing rate unchanged, signals patience",
    "US jobless claims fall more than forecast",
    "Bank of Japan leaves policy steady; yen little changed",
    "UK manufacturing PMI rises to a two-year high",
    "Swiss National Bank says it will act against excessive franc strength",
    "Canadian dollar firms as crude oil climbs",
    "Australian retail sales beat expectations",
    "New Zealand dairy prices lift the kiwi",
    "Euro slips on renewed worries over euro-zone debt",
    "Fed minutes show policymakers split on timing of tightening",
    "US durable goods orders edge higher",
    "German business confidence improves for a third month",
    "Dollar steady ahead of payrolls report",
    "Risk appetite returns; commodity currencies advance",
    "Yen weakens as Japanese exporters sell",
    "Sterling under pressure before election polls",
    "Euro-zone inflation holds below target",
    "US consumer confidence slips in latest survey",
    "Loonie eases after Bank of Canada comments",
    "Traders cut long dollar positions before the weekend",
    "Gold holds near record as investors seek safety",
    "Oil-linked currencies track crude higher in afternoon trade",
    "Euro-zone finance ministers meet on Greek funding",
    "US retail sales rise for a second month",
};
const int kHeadlineCount = int(sizeof(kHeadlines) / sizeof(kHeadlines[0]));

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: gmdatagen <output.vgm>\n";
        return 2;
    }

    // Eight hours of one-second steps.
    const int steps = 8 * 3600;
    // The replay shows a step as four prices of each candle, two candles a
    // cycle, and one cycle more to go on: a step stays on screen that many
    // one-second cycles. Each step moves by what the pair moves in that
    // time, so the prices on screen keep the pair's own pace.
    const double screenSeconds = double(kPairCount) * 4.0 / 2.0 + 1.0;
    const double stepShare = screenSeconds / (252.0 * 24.0 * 3600.0);
    const int subSteps = 4; // inside one candle, for its high and low
    // A headline every hundred steps, about forty minutes of replay.
    const int headlineEvery = 100;
    std::mt19937 random(20100301u);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::uniform_int_distribution<int> ticks(1, 12);

    HeaderList heads;
    heads.news.push_back(NewsHead{"eng"});
    for (const Pair& pair : kPairs)
        heads.instruments.push_back(RtHead{pair.name, "FX", pair.text, "M", pair.digits});

    double legs[LegCount];
    std::copy(kStart, kStart + LegCount, legs);
    // Monday 1 March 2010, 08:00 at zero offset: the London morning.
    const qint64 start = QDateTime(QDate(2010, 3, 1), QTime(8, 0), Qt::UTC).toSecsSinceEpoch();
    std::vector<TimeObject> timeline(static_cast<size_t>(steps));
    int headline = 0;
    for (int index = 0; index < steps; ++index) {
        TimeObject& step = timeline[size_t(index)];
        step.time = int32_t(start + index);
        double open[kPairCount], high[kPairCount], low[kPairCount], close[kPairCount];
        pairPrices(legs, open);
        std::copy(open, open + kPairCount, high);
        std::copy(open, open + kPairCount, low);
        for (int sub = 0; sub < subSteps; ++sub) {
            // A multiplicative walk never reaches zero.
            for (int leg = 0; leg < LegCount; ++leg)
                legs[leg] *= std::exp(kVolatility[leg] * std::sqrt(stepShare / subSteps) * normal(random));
            double now[kPairCount];
            pairPrices(legs, now);
            for (int i = 0; i < kPairCount; ++i) {
                high[i] = std::max(high[i], now[i]);
                low[i] = std::min(low[i], now[i]);
            }
        }
        pairPrices(legs, close);
        step.candles.reserve(size_t(kPairCount));
        for (int i = 0; i < kPairCount; ++i) {
            RtBody candle;
            candle.name = kPairs[i].name;
            const int digits = kPairs[i].digits;
            candle.candle = fxtrCandle{step.time,
                                       float(rounded(open[i], digits)),
                                       float(rounded(high[i], digits)),
                                       float(rounded(low[i], digits)),
                                       float(rounded(close[i], digits)),
                                       float(ticks(random))};
            step.candles.push_back(candle);
        }
        if (index % headlineEvery == headlineEvery / 2) {
            NewsBody news;
            news.title = kHeadlines[headline % kHeadlineCount];
            news.body = QString("%1\nRecorded for practice in game mode; prices in this file are simulated.")
                            .arg(news.title);
            news.language = "eng";
            news.flag = headline % 4 == 1;
            step.news.push_back(news);
            ++headline;
        }
    }

    MainHeader header;
    header.first = int32_t(start);
    header.second = int32_t(start + steps);
    // Ticks (minutes count 0), one second apart.
    header.period = namePeriod{'I', 0, 1};
    if (!GameMode::Write(QString::fromLocal8Bit(argv[1]), 3, header, heads, timeline)) {
        QTextStream(stderr) << "gmdatagen: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
