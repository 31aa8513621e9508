// Bodies a dealing server sends, built field by field, for the session tests.
#pragma once

#include "modules/dealing/protocol/bytes.h"
#include "modules/dealing/protocol/scrambler.h"
#include "modules/dealing/protocol/wire.h"
#include "modules/dealing/tests/common/modeldouble.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace dealingtest {
// Builds the bodies of server packets as byte arrays for tests. Each builder puts its fields
// through a ByteWriter onto a local vector in the order the body carries them, then hands the
// vector to bytesOf, which copies it into a QByteArray that outlives it. Int parameters are cast
// to the width of their field, so a number too large for it wraps silently. The builders share no
// state and can be called in any order.
inline QByteArray bytesOf(const std::vector<unsigned char>& v)
{
    return QByteArray(reinterpret_cast<const char*>(v.data()), int(v.size()));
}

inline QByteArray LoginAnswer(int sessionId, int word, int options = -1)
{
    std::vector<unsigned char> b;
    dealproto::ByteWriter w(b);
    w.i32(sessionId);
    w.u16(uint16_t(word));
    // Zero is a real value and is still written; a negative one leaves the byte out, so the body
    // has six bytes or seven.
    if (options >= 0)
        w.u8(uint8_t(options));
    return bytesOf(b);
}

inline QByteArray Version(int major, int minor, int third, int build)
{
    std::vector<unsigned char> b;
    dealproto::ByteWriter w(b);
    w.u16(uint16_t(major));
    w.u16(uint16_t(minor));
    w.u16(uint16_t(third));
    // The build number takes 32 bits where the three before it take 16 each.
    w.u32(uint32_t(build));
    return bytesOf(b);
}

// A price offer (151) of the dealer: offer 77, valid for the seconds given.
inline QByteArray PriceOffer(int instrument, int rate, int seconds = 5, double commission = 0.5, int flag = 0)
{
    std::vector<unsigned char> b;
    dealproto::ByteWriter w(b);
    wire::Price p;
    p.instrumentId = uint8_t(instrument);
    p.offerId = 77;
    // The rate travels as a whole number of 16 bits, so it can be 65535 at most; 13456 fits.
    p.price = uint16_t(rate);
    p.seconds = uint8_t(seconds);
    p.commission = commission;
    p.flag = uint8_t(flag);
    p.write(w);
    return bytesOf(b);
}

// A position change of the given packet type (178 a confirmation), with a
// stop-loss when one above 0 is given.
inline QByteArray ChangeBody(int packetType, int instrument, qint64 amount, double rate, int operation,
                             double stopLoss = 0)
{
    std::vector<unsigned char> b;
    dealproto::ByteWriter w(b);
    wire::Change c;
    c.instrumentId = uint8_t(instrument);
    c.amount = amount;
    c.rate = rate;
    c.operation = uint8_t(operation);
    // With 0 or less, the flag and the value both keep the defaults of wire::Change.
    if (stopLoss > 0)
        wire::LimitFromFloat(stopLoss, c.stopLossFlag, c.stopLoss);
    wire::WriteChange(w, packetType, c);
    return bytesOf(b);
}

// EUR/USD id 1, USD/CHF id 0, EUR/JPY id 4.
inline QByteArray ThreeInstruments()
{
    std::vector<unsigned char> b;
    dealproto::ByteWriter w(b);
    // The last argument is the id. The records run 1, 0, 4, so no instrument's place in the body
    // equals its id.
    MakeInstrum("EUR", "", 4, 1, 1).write(w);
    MakeInstrum("CHF", "", 4, 0, 0).write(w);
    MakeInstrum("EURJPY", "JPY", 2, 0, 4).write(w);
    return bytesOf(b);
}

inline QByteArray Positions209(const QList<QPair<int, double>>& idAndLots, double rate = 13456,
                               double commission = 0)
{
    std::vector<unsigned char> b;
    dealproto::ByteWriter w(b);
    double time = 1;
    for (const auto& p : idAndLots) {
        wire::Position position;
        position.instrumentId = uint8_t(p.first);
        // Lots count in millions: 0.5 becomes 500000. The cast cuts what is left of a fraction
        // toward zero.
        position.amount = int64_t(p.second * 1000000.0);
        position.openRate = rate;
        position.digits = 4;
        // Open times run 1, 2, 3 in list order, so no two positions of a body share one.
        position.openTime = time++;
        position.commission = commission;
        wire::WritePosition(w, 209, position);
    }
    return bytesOf(b);
}

inline QByteArray Tariff(int id, const QString& name)
{
    std::vector<unsigned char> b;
    dealproto::ByteWriter w(b);
    w.i32(id);
    w.u32(0xFFD4AF37);
    w.u16(0);
    for (const QChar c : name)
        w.u16(c.unicode());
    // No length is written for the name; this zero marks its end.
    w.u16(0);
    return bytesOf(b);
}

inline QByteArray MarketRanges(int id, int dealType, int range, int minimum, int maximum)
{
    std::vector<unsigned char> b;
    dealproto::ByteWriter w(b);
    w.i32(id);
    w.u16(uint16_t(dealType));
    // The range is the one signed field here and may be negative.
    w.i16(int16_t(range));
    w.u16(uint16_t(minimum));
    w.u16(uint16_t(maximum));
    return bytesOf(b);
}

inline QByteArray DealOptions(const QByteArray& xml, bool scrambled = true)
{
    std::vector<unsigned char> b;
    dealproto::ByteWriter w(b);
    w.u8(scrambled ? 1 : 0);
    // The length is that of the text in both forms and has 16 bits, so the text must stay within
    // 65535 bytes.
    w.u16(uint16_t(xml.size()));
    if (scrambled) {
        // The buffer has one byte more than the text; that byte is not written, so the body agrees
        // with its length field.
        QByteArray out(xml.size() + 1, 0);
        Encrypt(xml.constData(), xml.size(), out.data());
        w.bytes(out.constData(), xml.size());
    } else {
        w.bytes(xml.constData(), xml.size());
    }
    return bytesOf(b);
}

// Plain reject record: refused packet type, code, text.
inline QByteArray Reject(int kind, int code, const QString& text)
{
    std::vector<unsigned char> b;
    dealproto::ByteWriter w(b);
    w.u8(uint8_t(kind));
    w.u16(uint16_t(code));
    // The text runs to the end of the body, with neither a length nor a closing zero.
    for (const QChar c : text)
        w.u16(c.unicode());
    return bytesOf(b);
}

inline QByteArray InstantReject(int requestId, int code, const QString& text)
{
    std::vector<unsigned char> b;
    dealproto::ByteWriter w(b);
    w.i32(requestId);
    w.i32(code);
    // The length counts bytes, two for each UTF-16 unit: a text of three units gives 6.
    w.u16(uint16_t(text.size() * 2));
    for (const QChar c : text)
        w.u16(c.unicode());
    return bytesOf(b);
}

inline QByteArray Utf16(const QString& text)
{
    std::vector<unsigned char> b;
    dealproto::ByteWriter w(b);
    // Bare units, with no length and no closing zero; an empty text gives an empty body.
    for (const QChar c : text)
        w.u16(c.unicode());
    return bytesOf(b);
}

// A requote (195): request id, validity, new rate, commission per unit, price time.
inline QByteArray RequoteBody(int requestId, int validityMs, int rate, double commission = 0, double time = 0)
{
    std::vector<unsigned char> b;
    dealproto::ByteWriter w(b);
    w.i32(requestId);
    w.i32(validityMs);
    // The rate is a whole number here, while InstantResultBody takes a floating one.
    w.i32(rate);
    w.f64(commission);
    w.f64(time);
    return bytesOf(b);
}

// An instant execution (191) of one change answering that request.
inline QByteArray InstantResultBody(int requestId, int instrument, int64_t amount, double rate)
{
    std::vector<unsigned char> b;
    dealproto::ByteWriter w(b);
    // Fields not set below, the operation and stop-loss among them, keep the defaults of
    // wire::Change.
    wire::Change change;
    change.instrumentId = uint8_t(instrument);
    change.amount = amount;
    change.rate = rate;
    change.requestId = requestId;
    wire::WriteChange(w, 191, change);
    return bytesOf(b);
}

// Balance change (body of 214): the new balance as a 64-bit float.
inline QByteArray Balance214(double balance)
{
    std::vector<unsigned char> b;
    dealproto::ByteWriter(b).f64(balance);
    return bytesOf(b);
}
} // namespace dealingtest
