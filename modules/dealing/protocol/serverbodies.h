// Bodies that the dealing server side writes and the client reads (login
// answer, version, deal type, user information, tariff), and the request
// bodies that the server side reads (price request, deal records, deal type
// switch, instant execution, statement head), each with a field-by-field
// little-endian reader and writer. The login body's text is read back here
// too, within the bounds the login writer keeps.
#pragma once

#include "modules/dealing/protocol/bytes.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace wire {
// 192: session id, type word, the connection's option bytes.
struct LoginAcceptEx
{
    int32_t sessionId = 0;
    uint16_t typeWord = 0;
    std::vector<unsigned char> options;
    void read(dealproto::ByteReader& in); // the options are the rest of the body
    void write(dealproto::ByteWriter& out) const;
};

// 172
struct VersionServer
{
    enum { Size = 10 };
    uint16_t major = 0;
    uint16_t minor = 0;
    uint16_t third = 0;
    uint32_t build = 0;
    void read(dealproto::ByteReader& in);
    void write(dealproto::ByteWriter& out) const;
};

// 185: the deal type of the dealer connection.
struct QuoteTypeInfo
{
    enum { Size = 12 };
    int32_t requestId = 0;
    int16_t dealType = 0; // 0 request quote, 1 instant execution
    int16_t range = 0; // -1 any
    int16_t minRange = 0;
    int16_t maxRange = 0;
    void read(dealproto::ByteReader& in);
    void write(dealproto::ByteWriter& out) const;
};

// 186: the client asks for another deal type.
struct ChangeQuoteTypeInfo
{
    enum { Size = 8 };
    int32_t requestId = 0;
    int16_t dealType = 0;
    int16_t range = 0;
    void read(dealproto::ByteReader& in);
    void write(dealproto::ByteWriter& out) const;
};

// 213: the 70-byte record, then the login as zero-terminated UTF-16.
struct UserInfoStep
{
    enum { Size = 70 };
    int64_t first = 0;
    int64_t second = 0;
    int64_t third = 0;
    double deposit = 0;
    double oneOffCommission = 0;
    double rate = 0;
    int32_t leverage = 0;
    double limit = 0;
    int32_t flagA = 0;
    int32_t flagB = 0;
    uint8_t demo = 0;
    uint8_t nameLength = 0; // UTF-16 units of the login
    QString login;
    void read(dealproto::ByteReader& in);
    void write(dealproto::ByteWriter& out) const;
};

// 212
struct TariffName
{
    int32_t id = 0;
    int32_t colour = 0;
    int16_t value = 0;
    QString name;
    void read(dealproto::ByteReader& in);
    void write(dealproto::ByteWriter& out) const;
};

// 146: a price request.
struct RequestNlfQuarne
{
    enum { Size = 21 };
    uint8_t instrumentId = 0;
    float amount = 0; // lots x 100
    double first = 0;
    double second = 0;
    void read(dealproto::ByteReader& in);
    void write(dealproto::ByteWriter& out) const;
};

// 174-177 from the client, 179 from the server.
struct PositionQNAddEx
{
    enum { Size = 43 };
    uint8_t instrumentId = 0;
    float lots = 0;
    float rate = 0; // points
    double profitLimit = 0; // money; -1 or 0: none
    double lossLimit = 0;
    double commission = 0;
    uint8_t reserved = 0;
    double time = 0; // day number
    uint8_t flag = 0;
    void read(dealproto::ByteReader& in);
    void write(dealproto::ByteWriter& out) const;
};

// 190: bytes 0-39 of the 48-byte request; the server side keeps no more.
struct InstantExecuteInfo
{
    enum { Size = 48, KeptSize = 40 };
    int32_t requestId = 0;
    uint8_t operation = 0; // 0 open, 1 change, 2 close
    uint8_t instrumentId = 0;
    int64_t amount = 0; // 1/10000 lot
    int32_t rate = 0; // points
    int16_t word18 = 0;
    uint8_t profitFlag = 0;
    int64_t profitLimit = 0; // hundredths
    uint8_t lossFlag = 0;
    int64_t lossLimit = 0;
    int16_t word38 = 0;
    void read(dealproto::ByteReader& in); // the kept bytes
    void write(dealproto::ByteWriter& out) const; // all 48, the tail zero
};

// 193
struct InstantExecuteProcessedInfo
{
    enum { Size = 5 };
    int32_t requestId = 0;
    uint8_t instrumentId = 0;
    void read(dealproto::ByteReader& in);
    void write(dealproto::ByteWriter& out) const;
};

// 200: a statement request.
struct OperatHeadReportFIO
{
    enum { Size = 22 };
    int32_t reportId = 0;
    double from = 0; // day numbers
    double to = 0;
    uint8_t operationType = 0;
    uint8_t sortOrder = 0;
    void read(dealproto::ByteReader& in);
    void write(dealproto::ByteWriter& out) const;
};

// The login body (141, 164) read back: marker, language, scrambled text.
struct LoginText
{
    uint8_t marker = 0;
    uint8_t language = 0;
    QByteArray login;
    QByteArray password; // the word after the first blank, up to the next
};
// False, and nothing read, when the scrambled text is not 1 to
// MaxScrambledText bytes (body length - 2).
bool ReadLoginBody(const unsigned char* body, int length, LoginText& out);
} // namespace wire
