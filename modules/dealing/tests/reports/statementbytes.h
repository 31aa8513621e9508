// Writes the statement packets and their item records byte for byte, as a
// dealing server sends them, for the statement tests, the fuzz seeds and the
// benchmark.
#pragma once

#include "modules/dealing/protocol/bytes.h"
#include "modules/dealing/protocol/idspacket.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstring>
#include <vector>

namespace statementbytes {
// Builds statement bodies from a plain description of each operation. An Op is encoded either as a
// fixed common item or as a commission record followed by a description of variable length; the
// body functions put a head or an id in front and append the items in the order given. Counts and
// lengths are written as passed or computed, without checks, so a caller can also claim a count
// that differs from the items present. The fields hold everything any of the layouts needs, and
// each encoder picks its own. The last step wraps a body in a packet.
struct Op
{
    int category = 0;
    double time = 40000.5;
    int kind = 1;
    QString description;
    double amount = 0;
    // A plain pointer, so the text must outlive the Op, as a string literal does. It must not be
    // null, because the encoder takes its length.
    const char* first = "EUR";
    const char* second = "USD";
    double price = 0;
    double takeProfit = 0;
    double stopLoss = 0;
    double commission = 0;
    double tradeResult = 0;
    double balance = 0;
    // Written only into the commission record; the common item has no place for it.
    double currentResult = 0;
};

inline Op Trade(const char* first, const char* second, double amount, double result = 0, double commission = 0)
{
    Op op;
    op.first = first;
    op.second = second;
    op.amount = amount;
    op.tradeResult = result;
    op.commission = commission;
    op.price = 1.23456;
    return op;
}

inline Op Money(double amount, int category = 1, const QString& text = QString())
{
    Op op;
    op.category = category;
    // Category 1 gets kind 8, and each other category gets kind 3.
    op.kind = category == 1 ? 8 : 3;
    op.amount = amount;
    // Empty codes replace the EUR and USD defaults and are written as three zero bytes each.
    op.first = "";
    op.second = "";
    op.description = text;
    return op;
}

inline QByteArray toBytes(const std::vector<unsigned char>& v)
{
    return QByteArray(reinterpret_cast<const char*>(v.data()), int(v.size()));
}

inline void code(dealproto::ByteWriter& w, const char* text)
{
    char field[3] = {};
    // Copies at most three characters and leaves the rest zero: "EUR" fills the field without a
    // terminator, and a longer text is cut.
    std::memcpy(field, text, std::min(sizeof(field), std::strlen(text)));
    for (char c : field)
        w.u8(uint8_t(c));
}

// A description field of 100 units, zero-padded.
inline void units100(dealproto::ByteWriter& w, const QString& text)
{
    // A text of 100 units or more is cut and leaves no zero unit; the field takes 200 bytes in
    // either case.
    for (int i = 0; i < 100; ++i)
        w.u16(i < text.size() ? text.at(i).unicode() : 0);
}

// OperationsReportCommonItem, 275 bytes.
inline QByteArray CommonItem(const Op& op)
{
    std::vector<unsigned char> b;
    dealproto::ByteWriter w(b);
    w.u8(uint8_t(op.category));
    w.f64(op.time);
    w.i32(op.kind);
    units100(w, op.description);
    w.f64(op.amount);
    code(w, op.first);
    code(w, op.second);
    w.f64(op.price);
    w.f64(op.takeProfit);
    w.f64(op.stopLoss);
    w.f64(op.commission);
    w.f64(op.tradeResult);
    w.f64(op.balance);
    return toBytes(b);
}

// OperationReportItemTypeQn, 259 bytes: the common item without result and balance.
inline QByteArray TypeQnItem(const Op& op)
{
    // Drops the last 16 bytes, which are the two doubles written last.
    return CommonItem(op).left(259);
}

// OperationReportItemTimeQn, 274 bytes: the common item without its category.
inline QByteArray TimeQnItem(const Op& op)
{
    return CommonItem(op).mid(1);
}

// OperationCommReportCommission, 85 bytes, with descriptionLength as byte 84.
inline QByteArray CommissionRecord(const Op& op, int descriptionLength)
{
    std::vector<unsigned char> b;
    dealproto::ByteWriter w(b);
    w.u8(uint8_t(op.category));
    w.f64(op.time);
    w.i32(op.kind);
    w.f64(op.amount);
    code(w, op.first);
    code(w, op.second);
    w.f64(op.price);
    w.u8(0);
    w.f64(op.takeProfit);
    w.f64(op.stopLoss);
    w.f64(op.commission);
    w.f64(op.tradeResult);
    w.f64(op.balance);
    w.f64(op.currentResult);
    w.u8(uint8_t(descriptionLength));
    return toBytes(b);
}

// A record and its description with its zero unit (L = 2 * units + 2); an
// empty description has L = 0.
inline QByteArray WideItem(const Op& op)
{
    QByteArray description;
    if (!op.description.isEmpty()) {
        // Each unit goes out low byte first. "AB" becomes 41 00 42 00 and then 00 00, which makes
        // a length of 6.
        for (QChar c : op.description) {
            description += char(c.unicode() & 0xff);
            description += char(c.unicode() >> 8);
        }
        description += QByteArray(2, 0);
    }
    return CommissionRecord(op, description.size()) + description;
}

// Takes 4 + 4 + 2 + 2 = 12 bytes; the wide head holds the same fields with double times and takes
// 20.
inline QByteArray NarrowHead(float start, float end, int number, int count)
{
    std::vector<unsigned char> b;
    dealproto::ByteWriter w(b);
    w.f32(start);
    w.f32(end);
    w.u16(uint16_t(number));
    w.u16(uint16_t(count));
    return toBytes(b);
}

inline QByteArray WideHead(double start, double end, int number, int count)
{
    std::vector<unsigned char> b;
    dealproto::ByteWriter w(b);
    w.f64(start);
    w.f64(end);
    w.u16(uint16_t(number));
    w.u16(uint16_t(count));
    return toBytes(b);
}

// 158 or 159.
inline QByteArray NarrowBody(int number, int count, const std::vector<Op>& ops, float start = 1000, float end = 1100)
{
    // The count comes from the caller and not from the number of operations.
    QByteArray body = NarrowHead(start, end, number, count);
    for (const Op& op : ops)
        body += CommonItem(op);
    return body;
}

// 181 or 182.
inline QByteArray WideBody(int number, int count, const std::vector<Op>& ops, double start = 1000, double end = 1100)
{
    QByteArray body = WideHead(start, end, number, count);
    for (const Op& op : ops)
        body += WideItem(op);
    return body;
}

inline QByteArray Id(int id)
{
    std::vector<unsigned char> b;
    dealproto::ByteWriter(b).i32(id);
    return toBytes(b);
}

// 198, 22 bytes.
inline QByteArray Start198(int id, int sort, double start, double end)
{
    std::vector<unsigned char> b;
    dealproto::ByteWriter w(b);
    w.i32(id);
    w.u8(0);
    w.u8(uint8_t(sort));
    w.f64(start);
    w.f64(end);
    return toBytes(b);
}

// 203.
inline QByteArray Data203(int id, const std::vector<Op>& ops)
{
    // No count is written; the items simply run to the end of the body.
    QByteArray body = Id(id);
    for (const Op& op : ops)
        body += WideItem(op);
    return body;
}

// 202: each text as a length byte and its UTF-16LE bytes, the zero unit
// among them when the length leaves room for it.
inline QByteArray Fio202(int id, const QList<QByteArray>& texts)
{
    QByteArray body = Id(id);
    for (const QByteArray& text : texts)
        body += char(uint8_t(text.size())) + text;
    return body;
}

// Gives a field of exactly the requested size. "AB" in 4 bytes loses its zero unit, in 6 it keeps
// it, and in 8 two more zero bytes follow. An odd size would split a unit.
inline QByteArray Utf16Z(const QString& text, int bytes)
{
    QByteArray out;
    for (QChar c : text) {
        out += char(c.unicode() & 0xff);
        out += char(c.unicode() >> 8);
    }
    out += QByteArray(2, 0);
    out = out.left(bytes);
    if (out.size() < bytes)
        out += QByteArray(bytes - out.size(), 0);
    return out;
}

// Sets type and body directly, so no length or check byte is involved and the body must be passed
// without its frame.
inline CIdsStreamPacket Packet(int type, const QByteArray& body)
{
    CIdsStreamPacket packet;
    packet.assign(type, reinterpret_cast<const unsigned char*>(body.constData()), body.size());
    return packet;
}
} // namespace statementbytes
