// The demo data that `make run` ships, read back: the eleven pairs of the
// game-mode dealer with their digits, candles that hold together, crosses
// that agree with their legs, and English headlines every day.
#include "modules/replayserver/gamemodefile.h"

#include <QFile>
#include <QtTest>

#include <cmath>

using namespace FileProcess;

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
        const char* names[] = {"CHF", "EUR", "GBP", "JPY", "EURJPY", "EURCHF", "CAD", "NZD", "AUD", "CHFJPY", "CADJPY"};
        QCOMPARE(int(m_heads.instruments.size()), 11);
        for (const char* name : names) {
            const int at = indexOf(name);
            QVERIFY2(at >= 0, name);
            const RtHead& head = m_heads.instruments[size_t(at)];
            QCOMPARE(head.fields, QString("M"));
            QCOMPARE(head.integer, QString(name).endsWith("JPY") ? 2 : 4);
            QVERIFY(!head.firstWord.contains(' ') && !head.secondWord.contains(' '));
        }
        QCOMPARE(m_header.period.letter, 'I');
        QCOMPARE(m_header.period.count, 10);
    }

    void candles()
    {
        QCOMPARE(int(m_steps.size()), 5 * 24 * 6);
        for (size_t s = 0; s < m_steps.size(); ++s) {
            const TimeObject& step = m_steps[s];
            QCOMPARE(int(step.candles.size()), 11);
            if (s > 0)
                QCOMPARE(step.time - m_steps[s - 1].time, 600);
            for (const RtBody& body : step.candles) {
                const fxtrCandle& c = body.candle;
                QVERIFY(c.low > 0);
                QVERIFY(c.low <= c.open && c.open <= c.high);
                QVERIFY(c.low <= c.close && c.close <= c.high);
                const int digits = body.name.endsWith("JPY") ? 2 : 4;
                const double scaled = double(c.close) * std::pow(10.0, digits);
                QVERIFY(std::fabs(scaled - std::round(scaled)) < 0.05);
            }
        }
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

    void headlines()
    {
        QCOMPARE(int(m_heads.news.size()), 1);
        QCOMPARE(m_heads.news[0].language, QString("eng"));
        int count = 0;
        for (const TimeObject& step : m_steps) {
            for (const NewsBody& news : step.news) {
                QCOMPARE(news.language, QString("eng"));
                QVERIFY(!news.title.isEmpty() && news.title.size() < 150);
                ++count;
            }
        }
        QCOMPARE(count, 5 * 4);
    }
};

QTEST_GUILESS_MAIN(TestDemoData)
#include "tst_demodata.moc"
