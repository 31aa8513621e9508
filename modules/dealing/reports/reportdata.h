// The statement a trader asked for, collected from the server's answers:
// the single-packet-type forms (158, 159, 181, 182) and the framed form
// (198, 203, 202, 199) under its report id, kept as the trades per run of one
// currency pair, the financial transactions and the other transactions, with
// their sums, and written out as the statement's HTML tables.
//
// Every body is checked whole before anything is taken from it: a body
// shorter than its head, an item or description running past the body, a
// start record of another length than 22 bytes or client texts running past
// the body refuse the packet, logged with its type and length.
#pragma once

#include "modules/dealing/model/userinfo.h"
#include "modules/dealing/reports/operationreport.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

class CIdsPacket;
class CIdsObject;
class CListInstrument;
class CListPositionNlf;

enum VersionReport { vrSingle = 1, vrFramed = 2 };

class CReportData
{
public:
    explicit CReportData(const CIdsObject* session = nullptr);
    ~CReportData();
    CReportData(const CReportData&) = delete;
    CReportData& operator=(const CReportData&) = delete;

    // The instruments trades are matched against; the session's unless a
    // list is set here (a statement kept without a session).
    void setInstruments(const CListInstrument* instruments) { m_instruments = instruments; }

    int getNewReportId(VersionReport version);
    bool isMyIdReport(int id) const { return id == reportId; }
    bool isReadyReport() const { return expectedCount == receivedNumber; }
    void InitHeadData(float start, float end, uint16_t number, uint16_t count);
    void InitHeadDataWide(double start, double end, uint16_t number, uint16_t count);
    void InitReport_TW(int32_t id, uint8_t sort, double start, double end);
    void closeReport() {}

    // Single-packet-type answers; IdsException for a refused body or an
    // operation that cannot be placed.
    void InitPacketTime(const CIdsPacket& packet) { initSingle(packet, 158, false, false); }
    void InitPacketType(const CIdsPacket& packet) { initSingle(packet, 159, false, true); }
    void InitPacketTime_W(const CIdsPacket& packet) { initSingle(packet, 181, true, false); }
    void InitPacketType_W(const CIdsPacket& packet) { initSingle(packet, 182, true, true); }
    // Framed answers; IdsReportException for a foreign id or a refused body.
    // A 203 read by type raises IdsException for an operation that cannot
    // be placed, as the single forms do.
    void InitHeadPacket_TW(const CIdsPacket& packet, const CIdsObject& session);
    void InitDataPacket_TW(const CIdsPacket& packet);
    void InitPacketTime_TW(const CIdsPacket& packet);
    void InitPacketType_TW(const CIdsPacket& packet);
    void InitFio_TW(const CIdsPacket& packet);
    void InitEndPacket_TW(const CIdsPacket& packet);

    void clearData();
    void initHeadData();

    // The statement's tables, appended to the text.
    QString& CreateTableHtml(QString& html, const CListInstrument& instruments,
                             const CListPositionNlf& positions) const;
    QString& CreateTableHtmlType(QString& html, const CListInstrument& instruments,
                                 const CListPositionNlf& positions) const;
    QString& CreateTableHtmlSimple(QString& html, const CListOperationReport& operations,
                                   const CListInstrument& instruments, const CListPositionNlf& positions) const;
    static QString& CreateHeadTypeTableOperation(QString& html);
    static QString& CreateHeadTimeTableOperation(QString& html);
    static QString& CreateHeadFinanceTableOperation(QString& html);
    static QString& CreateHeadOtherTableOperation(QString& html);
    static QString& CreateFooterTableOperation(QString& html);

    VersionReport version = vrSingle;
    int32_t reportId = 0;
    std::vector<CListOperationReport*> pairLists;
    double commissionTotal = 0;
    double resultTotal = 0;
    CListOperationReport finance;
    CListOperationReport other;
    int32_t expectedCount = -1;
    int32_t receivedNumber = 0;
    double startBalance = 0;
    double endBalance = 0;
    uint16_t headWord1 = 0;
    uint16_t headWord2 = 0;
    // 1 by type, 0 by time, 2 built or cleared (shown as by type).
    int32_t tablesByType = 2;
    CListOperationReport* current = nullptr;
    fio::CFioReport fio;
    uint8_t sortByte = 0;

private:
    void initSingle(const CIdsPacket& packet, int type, bool wide, bool byType);
    // The instruments of the codes met while one packet is read: a packet
    // names the same few pairs hundreds of times.
    using CPairFinder = CInstrumentLookup;
    void route(COperationReport&& operation, bool checkCodes, CPairFinder& pairs);
    void sumByType();
    const CListInstrument* instruments() const;
    int32_t framedId(const CIdsPacket& packet, const char* where) const;

    const CIdsObject* m_session;
    const CListInstrument* m_instruments = nullptr;
    // The pair lists whose sums are final, and their part of the totals.
    struct Settled
    {
        size_t count = 0;
        const CListOperationReport* last = nullptr;
        double commission = 0;
        double result = 0;
    } m_settled;
};
