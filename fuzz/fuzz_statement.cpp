// Statement packets as a dealing server (or anything posing as one) sends
// them, one after the other into one statement: each input record is a type
// selector byte, a 16-bit little-endian length and that many body bytes.
// Every reader must stay inside its body, refuse what it cannot take with
// its own exceptions, and leave a statement whose tables can be written.
#include "fuzz/fuzzsupport.h"
#include "modkit/module/module.h"
#include "modules/dealing/model/instrument.h"
#include "modules/dealing/model/positions.h"
#include "modules/dealing/protocol/idsexception.h"
#include "modules/dealing/protocol/idspacket.h"
#include "modules/dealing/reports/reportdata.h"
#include "modules/dealing/session/idsobject.h"

#include <QByteArray>
#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

CModule* GetModule()
{
    return nullptr;
}

namespace {
const int Types[] = {158, 159, 181, 182, 198, 203, 202, 199};

wire::Instrum instrum(const char* name, int id)
{
    wire::Instrum r;
    std::strncpy(r.name, name, 7);
    r.pointScale = 10000;
    r.usdQuote = 1;
    r.digits = 4;
    r.id = uint8_t(id);
    return r;
}

const CListInstrument& instruments()
{
    static CListInstrument* list = [] {
        auto* l = new CListInstrument(nullptr);
        l->AddInstrument(instrum("EUR", 1));
        l->AddInstrument(instrum("GBP", 2));
        return l;
    }();
    return *list;
}

const CIdsObject& session()
{
    static int argc = 1;
    static char name[] = "fuzz_statement";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
    static const CIdsObject* s = new CIdsObject(nullptr, nullptr, nullptr);
    return *s;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The tables show every time in local time.
    fuzz::steadyTimeZone();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const CIdsObject& owner = session();
    CReportData report;
    report.setInstruments(&instruments());
    size_t offset = 0;
    while (offset + 3 <= size) {
        const int type = Types[data[offset] % 8];
        size_t length = size_t(data[offset + 1]) | (size_t(data[offset + 2]) << 8);
        offset += 3;
        if (length > size - offset)
            length = size - offset;
        // An exact copy, so the sanitizer sees a read past the body.
        const QByteArray body(reinterpret_cast<const char*>(data + offset), int(length));
        offset += length;
        CIdsStreamPacket packet;
        packet.assign(type, reinterpret_cast<const unsigned char*>(body.constData()), body.size());
        try {
            switch (type) {
            case 158:
                report.InitPacketTime(packet);
                break;
            case 159:
                report.InitPacketType(packet);
                break;
            case 181:
                report.InitPacketTime_W(packet);
                break;
            case 182:
                report.InitPacketType_W(packet);
                break;
            case 198:
                report.InitHeadPacket_TW(packet, owner);
                break;
            case 203:
                report.InitDataPacket_TW(packet);
                break;
            case 202:
                report.InitFio_TW(packet);
                break;
            default:
                report.InitEndPacket_TW(packet);
                break;
            }
        } catch (const IdsQuarneException&) {
            // Refused: the session clears the statement or logs it.
        }
        if (report.isReadyReport())
            report.clearData();
    }
    QString html;
    const CListPositionNlf positions;
    report.CreateTableHtml(html, instruments(), positions);
    if (!html.contains(QLatin1String("</table>")))
        std::abort();
    return 0;
}
