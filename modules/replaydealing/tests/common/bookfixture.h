// A dealer's surroundings for the account, book and statement tests: the
// eleven instruments with quotes set by hand, a fixed clock, chosen
// parameters, and an output that keeps every frame an account sends.
#pragma once

#include "modkit/records/quoterecords.h"
#include "modules/replaydealing/accounts.h"
#include "modules/replaydealing/instruments.h"

#include <QByteArray>
#include <QDataStream>
#include <QPair>
#include <QVector>

#include <cstring>
#include <memory>

namespace dealertest {

// Dealing codes of the table.
enum Code { USDCHF = 0, EURUSD = 1, GBPUSD = 2, USDJPY = 3, EURJPY = 4, AUDUSD = 11 };

// Wires one instrument table, one parameter set and one clock into an environment that accounts
// from account() share. The environment gets the address of instruments and lambdas that capture
// this, so a fixture has to stay where it was built and outlive its accounts.
class BookFixture
{
public:
    explicit BookFixture(float commission = 0.0f, float limit = 1.2f)
    {
        // The table goes in before a test can call quote() or item(), since both look an
        // instrument up by its code.
        for (const wire::Instrum& record : gmdealer::instrumentTable())
            instruments.AddSubscribe(gmdealer::subscriptionIdentity(record), record);
        parameters.commission = commission;
        parameters.limit = limit;
        environment.setInstruments(&instruments);
        environment.setParameters(parameters);
        // The lambda reads the member at each call, so a test moves time by assigning clock; no
        // new setClock() is needed.
        environment.setClock([this] { return clock; });
        // The account pointer is dropped: frames from several accounts land in one list, told
        // apart only by role and content.
        environment.setOutput([this](main_client::CMainClient*, int role, const QByteArray& frame) {
            sent.append(qMakePair(role, frame));
        });
    }

    std::unique_ptr<main_client::CMainClient> account(const QString& login = QStringLiteral("trader"))
    {
        return std::make_unique<main_client::CMainClient>(login, QStringLiteral("p"), 1, parameters, &environment);
    }

    void quote(int code, float close)
    {
        fxtrUpdateQuote update;
        // Zeroing the whole update leaves close as the only value set, so no stray stack bytes
        // reach the table.
        std::memset(&update, 0, sizeof(update));
        update.candle.close = close;
        instruments.ChangeQuote(instruments.getSubsForId(code), &update);
    }
    const subs::CSubscriberItem* item(int code) const { return instruments.getSubsForId(code); }

    // A deal record as the session sends it: lots as amount / 10000, rate in points.
    wire::PositionQNAddEx record(int code, double lots, float rate, double profitLimit = 0, double lossLimit = 0) const
    {
        // The time is taken from clock at the moment of the call, so a test that needs another
        // time sets clock first.
        wire::PositionQNAddEx r;
        r.instrumentId = uint8_t(code);
        r.lots = float(lots);
        r.rate = rate;
        r.profitLimit = profitLimit;
        r.lossLimit = lossLimit;
        r.time = clock;
        return r;
    }
    gmdealer::CPositionNlf position(int code, double lots, float rate, double profitLimit = 0,
                                    double lossLimit = 0) const
    {
        gmdealer::CPositionNlf p;
        p.openTime = clock;
        // The fields come from a deal record passed through assign() with this environment, the
        // same way for each test position.
        p.assign(record(code, lots, rate, profitLimit, lossLimit), environment);
        return p;
    }

    // Frames of one type the accounts sent, in order.
    QVector<QByteArray> framesOf(int type) const
    {
        // Types are compared as uchar because those above 127, such as 191, would be negative
        // where char is signed. Empty frames are skipped before their first byte is read.
        QVector<QByteArray> out;
        for (const auto& entry : sent)
            if (!entry.second.isEmpty() && uchar(entry.second[0]) == type)
                out.append(entry.second);
        return out;
    }
    QVector<int> typesSent() const
    {
        QVector<int> out;
        for (const auto& entry : sent)
            out.append(uchar(entry.second[0]));
        return out;
    }

    subs::CListSubscruber instruments;
    gmdealer::DealingParameters parameters;
    gmdealer::DealerEnvironment environment;
    QVector<QPair<int, QByteArray>> sent;
    // The fraction .25 is exact in a double, so a time copied unchanged compares equal.
    double clock = 46000.25;
};

// A little-endian writer independent of the dealer's own.
class Bytes
{
public:
    // The stream is opened on the address of m_data, so m_data has to stay declared before
    // m_stream.
    Bytes() : m_stream(&m_data, QIODevice::WriteOnly)
    {
        // QDataStream writes big-endian unless told otherwise.
        m_stream.setByteOrder(QDataStream::LittleEndian);
        m_stream.setFloatingPointPrecision(QDataStream::DoublePrecision);
    }
    Bytes& u8(int v)
    {
        m_stream << quint8(v);
        return *this;
    }
    Bytes& i16(int v)
    {
        m_stream << qint16(v);
        return *this;
    }
    Bytes& i32(qint32 v)
    {
        m_stream << v;
        return *this;
    }
    Bytes& i64(qint64 v)
    {
        m_stream << v;
        return *this;
    }
    Bytes& f64(double v)
    {
        m_stream << v;
        return *this;
    }
    // writeRawData() adds no length prefix, unlike streaming a QByteArray.
    Bytes& raw(const char* text, int n)
    {
        m_stream.writeRawData(text, n);
        return *this;
    }
    // Writes two bytes for each UTF-16 unit and a two-byte zero at the end: "A" becomes 41 00 00
    // 00.
    Bytes& utf16z(const QString& text)
    {
        for (const QChar c : text)
            m_stream << quint16(c.unicode());
        m_stream << quint16(0);
        return *this;
    }
    const QByteArray& data() const { return m_data; }

private:
    QByteArray m_data;
    QDataStream m_stream;
};

// Lays a frame out as type, body length in two bytes with the low one first, body, and the type
// again. A body of 300 bytes gets the length bytes 2C 01; the field holds at most 65535.
inline QByteArray frameOf(int type, const QByteArray& body)
{
    QByteArray frame;
    frame.append(char(type));
    frame.append(char(body.size() & 0xFF));
    frame.append(char((body.size() >> 8) & 0xFF));
    frame.append(body);
    frame.append(char(type));
    return frame;
}

// Cuts three bytes from the front and one from the back, so a frame of 10 bytes yields 6. It
// expects a whole frame and compares neither the length nor the two type bytes.
inline QByteArray bodyOf(const QByteArray& frame)
{
    return frame.mid(3, frame.size() - 4);
}

} // namespace dealertest
