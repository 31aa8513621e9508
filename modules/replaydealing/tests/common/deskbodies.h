// Request bodies, expected refusals and quote pushes that the dealer's
// loopback tests share, so every test builds them the one same way.
#pragma once

#include "modules/dealing/protocol/bytes.h"
#include "modules/dealing/protocol/wire.h"
#include "modules/replaydealing/mainworker.h"

#include "dealerclient.h"

#include <QByteArray>
#include <QString>

#include <cstring>

namespace dealertest {

inline QByteArray priceRequest(uint8_t code, float amount = 100)
{
    wire::RequestNlfQuarne request;
    request.instrumentId = code;
    request.amount = amount;
    return bodyOf(request);
}

// A quote as the quote transport hands it to the dealer on the GUI thread.
inline void pushQuote(main_work::CMainWorker& worker, int code, float close)
{
    fxtrUpdateQuote update;
    std::memset(&update, 0, sizeof(update));
    update.candle.close = close;
    worker.ChangeQuote(worker.instruments().getSubsForId(code), &update);
}

// The quote transport's word that the instrument's feed is lost (3059, lost 1).
inline void loseFeed(main_work::CMainWorker& worker, int code)
{
    coreStateConnect state{nullptr, 1};
    worker.ChangeConnect(worker.instruments().getSubsForId(code), &state);
}

inline QByteArray utf16z(const QString& text)
{
    QByteArray bytes;
    for (const QChar unit : text) {
        bytes.append(char(unit.unicode() & 0xFF));
        bytes.append(char(unit.unicode() >> 8));
    }
    return bytes + QByteArray(2, '\0');
}

inline QByteArray reject160(uint8_t kind, int16_t code, const QString& text)
{
    QByteArray body;
    body.append(char(kind));
    body.append(char(code & 0xFF));
    body.append(char((code >> 8) & 0xFF));
    return body + utf16z(text);
}

inline QByteArray reject194(int32_t id, int32_t code, const QString& text)
{
    std::vector<unsigned char> head;
    dealproto::ByteWriter out(head);
    out.i32(id);
    out.i32(code);
    out.u16(uint16_t(2 * text.size() + 2));
    return QByteArray(reinterpret_cast<const char*>(head.data()), int(head.size())) + utf16z(text);
}

inline dealproto::ByteReader readerOf(const Frame& frame)
{
    return dealproto::ByteReader(reinterpret_cast<const unsigned char*>(frame.body.constData()), frame.body.size());
}

inline wire::Change resultOf(const Frame& frame)
{
    dealproto::ByteReader in = readerOf(frame);
    wire::Change change;
    wire::ReadChange(in, wire::clInstant, change);
    return change;
}

const QString kExpired = QStringLiteral("Price expired. Request new price!");
const QString kLimitBad = QStringLiteral("Limit is bad");
const QString kNoMargin = QStringLiteral("The deposit suffices");

} // namespace dealertest
