// The statement a trader asked for, collected from the server's answers:
// the single-packet-type forms (158, 159, 181, 182) and the framed form
// (198, 203, 202, 199) under its report id. The trading-reports work adds
// the statement's lines and tables.
#pragma once

#include "modules/dealing/model/userinfo.h"

#include <QString>

#include <cstdint>

class CIdsPacket;
class CIdsObject;
class CListInstrument;
class CListPositionNlf;

enum VersionReport { vrSingle = 1, vrFramed = 2 };

class CReportData
{
public:
    explicit CReportData(const CIdsObject* session = nullptr) : m_session(session) {}

    int getNewReportId(VersionReport version);
    bool isMyIdReport(int id) const { return id == reportId; }
    bool isReadyReport() const { return expectedCount == receivedNumber; }
    void InitHeadData(float start, float end, uint16_t number, uint16_t count);
    void InitHeadDataWide(double start, double end, uint16_t number, uint16_t count);
    void InitReport_TW(int32_t id, uint8_t sort, double start, double end);
    void closeReport() {}

    // Single-packet-type answers; IdsException "Error int <CReportData::InitPacket>"
    // for a packet without its head.
    void InitPacketTime(const CIdsPacket& packet) { initSingle(packet, false); }
    void InitPacketType(const CIdsPacket& packet) { initSingle(packet, false); }
    void InitPacketTime_W(const CIdsPacket& packet) { initSingle(packet, true); }
    void InitPacketType_W(const CIdsPacket& packet) { initSingle(packet, true); }
    // Framed answers; IdsReportException for a foreign id or a broken body.
    void InitHeadPacket_TW(const CIdsPacket& packet, const CIdsObject& session);
    void InitDataPacket_TW(const CIdsPacket& packet);
    void InitFio_TW(const CIdsPacket& packet);
    void InitEndPacket_TW(const CIdsPacket& packet);

    void clearData() {}
    void initHeadData();
    // The statement's tables; none yet.
    void CreateTableHtml(QString& html, const CListInstrument& instruments, const CListPositionNlf& positions) const;

    VersionReport version = vrSingle;
    int32_t reportId = 0;
    int32_t expectedCount = -1;
    int32_t receivedNumber = 0;
    double startBalance = 0;
    double endBalance = 0;
    uint16_t headWord1 = 0;
    uint16_t headWord2 = 0;
    int32_t tablesByType = 0;
    uint8_t sortByte = 0;
    fio::CFioReport fio;

private:
    void initSingle(const CIdsPacket& packet, bool wide);
    int32_t framedId(const CIdsPacket& packet, const char* where) const;

    const CIdsObject* m_session;
};
