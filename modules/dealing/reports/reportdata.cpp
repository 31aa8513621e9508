#include "modules/dealing/reports/reportdata.h"

#include "modules/dealing/protocol/bytes.h"
#include "modules/dealing/protocol/idsexception.h"
#include "modules/dealing/protocol/idspacket.h"

int CReportData::getNewReportId(VersionReport v)
{
    version = v;
    if (v == vrSingle) {
        reportId = 0;
        return reportId;
    }
    reportId = reportId >= 2147483647 || reportId < 0 ? 1 : reportId + 1;
    return reportId;
}

void CReportData::InitHeadData(float start, float end, uint16_t number, uint16_t count)
{
    InitHeadDataWide(double(start), double(end), number, count);
}

void CReportData::InitHeadDataWide(double start, double end, uint16_t number, uint16_t count)
{
    startBalance = start;
    endBalance = end;
    headWord1 = number;
    headWord2 = count;
}

void CReportData::InitReport_TW(int32_t id, uint8_t sort, double start, double end)
{
    reportId = id;
    sortByte = sort;
    tablesByType = sort != 0 ? 1 : 0;
    startBalance = start;
    endBalance = end;
}

void CReportData::initHeadData()
{
    reportId = 0;
    expectedCount = -1;
    receivedNumber = 0;
    fio.InitData();
}

void CReportData::initSingle(const CIdsPacket& packet, bool wide)
{
    const int head = wide ? 20 : 12;
    if (packet.bodyLength() < head)
        throw IdsException("Error int <CReportData::InitPacket>");
    dealproto::ByteReader in(packet.bodyData(), packet.bodyLength());
    double start, end;
    if (wide) {
        start = in.f64();
        end = in.f64();
    } else {
        start = in.f32();
        end = in.f32();
    }
    const uint16_t number = in.u16();
    const uint16_t count = in.u16();
    if (expectedCount == -1) {
        clearData();
        expectedCount = count;
        InitHeadDataWide(start, end, number, count);
    }
    receivedNumber = number;
}

int32_t CReportData::framedId(const CIdsPacket& packet, const char* where) const
{
    if (packet.bodyLength() < 4)
        throw IdsReportException(std::string("Short body ") + where);
    dealproto::ByteReader in(packet.bodyData(), packet.bodyLength());
    const int32_t id = in.i32();
    if (!isMyIdReport(id))
        throw IdsReportException(std::string("Mismatch Id ") + where);
    return id;
}

void CReportData::InitHeadPacket_TW(const CIdsPacket& packet, const CIdsObject&)
{
    if (packet.bodyLength() < 22)
        throw IdsReportException("Short body CReportData::InitHeadPacket_TW");
    dealproto::ByteReader in(packet.bodyData(), packet.bodyLength());
    const int32_t id = in.i32();
    in.u8();
    const uint8_t sort = in.u8();
    const double start = in.f64();
    const double end = in.f64();
    clearData();
    InitReport_TW(id, sort, start, end);
}

void CReportData::InitDataPacket_TW(const CIdsPacket& packet)
{
    framedId(packet, "CReportData::InitDataPacket_TW");
}

void CReportData::InitFio_TW(const CIdsPacket& packet)
{
    framedId(packet, "CReportData::InitFio_TW");
    if (!fio.InitPacket(packet))
        throw IdsReportException("Error lengths CReportData::InitFio_TW");
}

void CReportData::InitEndPacket_TW(const CIdsPacket& packet)
{
    framedId(packet, "CReportData::InitEndPacket_TW");
    closeReport();
}

void CReportData::CreateTableHtml(QString&, const CListInstrument&, const CListPositionNlf&) const
{
}
