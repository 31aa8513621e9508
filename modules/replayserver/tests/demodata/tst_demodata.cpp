// The demo data that `make run` ships, read back: the eleven pairs of the
// game-mode dealer and gold with their digits, eight hours of one-second
// candles that hold together and stay in their pair's range, crosses that
// agree with their legs, headlines spread over the day in the file's
// language, and the same bytes from a second run of the generator.
#include "modules/replayserver/gamemodefile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace FileProcess;

namespace {
const int kSteps = 8 * 3600;
}

class TestDemoData : public QObject
{
    Q_OBJECT

    MainHeader m_header;
    HeaderList m_heads;
    std::vector<TimeObject> m_steps;

    int indexOf(const char* name) const
    {
        for (size_t i = 0; i < m_heads.instruments.size(); ++i)
            if (m_heads.instruments[i].name == name)
                return int(i);
        return -1;
    }

private slots:
    void initTestCase()
    {
        QFile file(FX_GM_DATA);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.read(4), QByteArray("\0\0\0\3", 4));
        GameMode(FX_GM_DATA).Read(m_header, m_heads, m_steps);
    }

    void instruments()
    {
        const char* names[] = {"CHF", "EUR",    "GBP",    "JPY", "EURJPY", "EURCHF",
                               "CAD", "NZD",    "AUD",    "CHFJPY", "CADJPY", "XAU"};
        QCOMPARE(int(m_heads.instruments.size()), 12);
        for (const char* name : names) {
            const int at = indexOf(name);
            QVERIFY2(at >= 0, name);
            const RtHead& head = m_heads.instruments[size_t(at)];
            QCOMPARE(head.fields, QString("M"));
            QCOMPARE(head.integer, QString(name).endsWith("JPY") || QString(name) == "XAU" ? 2 : 4);
            QVERIFY(!head.firstWord.contains(' ') && !head.secondWord.contains(' '));
        }
        QCOMPARE(m_header.second - m_header.first, kSteps);
    }

    // Steps x instruments, one second apart; each candle holds together, sits
    // on its pair's tick and never leaves a plausible band around where its
    // pair opened the day.
    void candles()
    {
        QCOMPARE(int(m_steps.size()), kSteps);
        std::vector<double> first(m_heads.instruments.size());
        for (size_t s = 0; s < m_steps.size(); ++s) {
            const TimeObject& step = m_steps[s];
            QCOMPARE(int(step.candles.size()), 12);
            if (s > 0)
                QCOMPARE(step.time - m_steps[s - 1].time, 1);
            for (size_t i = 0; i < step.candles.size(); ++i) {
                const RtBody& body = step.candles[i];
                QCOMPARE(body.name, m_heads.instruments[i].name);
                const fxtrCandle& c = body.candle;
                QVERIFY(c.low > 0);
                QVERIFY(c.low <= c.open && c.open <= c.high);
                QVERIFY(c.low <= c.close && c.close <= c.high);
                const int digits = m_heads.instruments[i].integer;
                for (float price : {c.open, c.high, c.low, c.close}) {
                    const double scaled = double(price) * std::pow(10.0, digits);
                    QVERIFY(std::fabs(scaled - std::round(scaled)) < 0.05);
                }
                if (s == 0)
                    first[i] = c.open;
                const double move = double(c.close) / first[i];
                if (move < 0.8 || move > 1.25)
                    QFAIL(qPrintable(QString("%1 left its range at step %2").arg(body.name).arg(s)));
            }
        }
    }

    // Prices move on screen: most steps change the close of EUR/USD by at
    // least one tick somewhere in a minute of replay.
    void pricesMove()
    {
        const int eur = indexOf("EUR");
        int moved = 0;
        for (size_t s = 3; s < m_steps.size(); s += 3)
            if (m_steps[s].candles[size_t(eur)].candle.close != m_steps[s - 3].candles[size_t(eur)].candle.close)
                ++moved;
        QVERIFY2(moved > int(m_steps.size() / 3) / 2, qPrintable(QString::number(moved)));
    }

    // Every price the dealer converts through exists and agrees with its legs.
    void crossesAgreeWithTheirLegs()
    {
        auto close = [this](const TimeObject& step, const char* name) {
            return double(step.candles[size_t(indexOf(name))].candle.close);
        };
        for (const TimeObject& step : m_steps) {
            const double eurjpy = close(step, "EUR") * close(step, "JPY");
            const double eurchf = close(step, "EUR") * close(step, "CHF");
            const double chfjpy = close(step, "JPY") / close(step, "CHF");
            const double cadjpy = close(step, "JPY") / close(step, "CAD");
            QVERIFY(std::fabs(close(step, "EURJPY") - eurjpy) / eurjpy < 2e-4);
            QVERIFY(std::fabs(close(step, "EURCHF") - eurchf) / eurchf < 2e-4);
            QVERIFY(std::fabs(close(step, "CHFJPY") - chfjpy) / chfjpy < 2e-4);
            QVERIFY(std::fabs(close(step, "CADJPY") - cadjpy) / cadjpy < 2e-4);
        }
    }

    // Headlines in every language the file declares, spread over the whole
    // day: none more than an hour of data from the next, the first and the
    // last within an hour of the day's ends.
    void headlines()
    {
        QVERIFY(!m_heads.news.empty());
        for (const NewsHead& language : m_heads.news) {
            std::vector<size_t> at;
            for (size_t s = 0; s < m_steps.size(); ++s) {
                for (const NewsBody& news : m_steps[s].news) {
                    QVERIFY(!news.title.isEmpty() && news.title.size() < 150);
                    QVERIFY(!news.title.contains('\r') && !news.title.contains('\n'));
                    if (news.language == language.language)
                        at.push_back(s);
                }
            }
            QVERIFY2(at.size() >= 8, qPrintable(language.language));
            QVERIFY(at.front() < 3600 && at.back() > size_t(kSteps - 3600));
            for (size_t i = 1; i < at.size(); ++i)
                QVERIFY(at[i] - at[i - 1] <= 3600);
        }
    }

    void sameBytesFromTheSameGenerator()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString again = dir.filePath("again.vgm");
        QCOMPARE(QProcess::execute(QStringLiteral(FX_GM_DATA_GENERATOR), {again}), 0);
        QFile shipped(FX_GM_DATA), written(again);
        QVERIFY(shipped.open(QIODevice::ReadOnly) && written.open(QIODevice::ReadOnly));
        QCOMPARE(written.size(), shipped.size());
        QCOMPARE(QCryptographicHash::hash(written.readAll(), QCryptographicHash::Sha256),
                 QCryptographicHash::hash(shipped.readAll(), QCryptographicHash::Sha256));
    }
};

QTEST_GUILESS_MAIN(TestDemoData)
#include "tst_demodata.moc"
