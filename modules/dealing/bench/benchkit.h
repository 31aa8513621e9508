// What the dealing benchmarks share: a host that answers without recording
// anything (recording would add the very allocations the benchmarks count),
// and framed packets for the session.
#pragma once

#include "modkit/records/mainwindowrecords.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/protocol/bytes.h"
#include "modules/dealing/protocol/idspacket.h"
#include "modules/dealing/window/standartids.h"

#include <QString>

#include <cstring>
#include <vector>

namespace benchkit {

inline int quietSend(void*, int, FX_WPARAM, FX_LPARAM)
{
    return 0;
}

class CBenchHost : public IDealingHost
{
public:
    void GetProxyData(mwiProxyState& state) override { std::memset(&state, 0, sizeof(state)); }
    void SendStateStr(const QString&) override {}
    FX_MESSAGE_CALLBACK SendCallback() const override { return &quietSend; }
    void* QuoteInterface() const override { return reinterpret_cast<void*>(0x10); }
    void* ComponentInterface() const override { return reinterpret_cast<void*>(0x20); }
    QString ReadDescSymbol(const QString&) override { return QString(); }
    int EmitEventOrder(void*, fxdOrder*, int) override { return 0; }
    int EmitEventPosition(void*, fxdPosition*, int) override { return 0; }
    AddressServer* GetAddressForName(const char*, int) override { return nullptr; }
    void* MainWindowInterface() const override { return nullptr; }
    void* CoreInterface() const override { return nullptr; }
    QString Text(const char*, const char* english) const override { return QString::fromUtf8(english); }
    int LanguageKind() const override { return 0; }
    int LanguageCode() const override { return 2; }
    int Mode() const override { return 0; }
};

// One packet of the given type as the session's reader hands it over.
inline CIdsStreamPacket packetOf(int type, const std::vector<unsigned char>& body)
{
    CIdsPacket out(type, body.data(), int(body.size()));
    std::vector<unsigned char> frame(size_t(out.OutSize()));
    int size = int(frame.size());
    out.CreateOutPacket(frame.data(), size);
    CIdsStreamPacket packet;
    int used = 0;
    packet.addDataInPacket(reinterpret_cast<const char*>(frame.data()), size, used);
    return packet;
}

// The dealer's execution ranges (185): one range for every instrument, in
// points (-1 for request-quote dealing).
inline CIdsStreamPacket rangesPacket(int16_t points)
{
    std::vector<unsigned char> b;
    dealproto::ByteWriter w(b);
    w.i32(-1);
    w.u16(1);
    w.i16(points);
    w.u16(0);
    w.u16(99);
    return packetOf(185, b);
}

// Leverage tiers (205) for instruments 0 to 19: 1:100 up to a million, 1:50 above.
inline CIdsStreamPacket leverageTiersPacket()
{
    std::vector<unsigned char> b;
    dealproto::ByteWriter w(b);
    w.u16(40);
    for (int i = 0; i < 20; ++i) {
        w.u8(uint8_t(i));
        w.i32(0);
        w.i32(100);
        w.u8(uint8_t(i));
        w.i32(1000000);
        w.i32(50);
    }
    return packetOf(205, b);
}

// The window component with its quote handler in reach (the module object,
// which only checks that it runs before calling it, is not made here).
class CBenchComponent : public CStandartIds
{
public:
    using CStandartIds::ChangeQuote;
};

} // namespace benchkit
