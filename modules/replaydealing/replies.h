// The dealer's reply packets, each as the whole frame that goes out.
#pragma once

#include "modules/dealing/protocol/serverbodies.h"
#include "modules/dealing/protocol/wire.h"

#include <QByteArray>

#include <vector>

namespace main_client {
class CMainClient;
}
namespace subs {
class CListSubscruber;
}

namespace gmdealer {

// Packet types the dealer reads or writes.
enum PacketType {
    ptCancelOperation = 18,
    ptInstrList = 90,
    ptAuthorizeData = 141,
    ptRequestNlfQuarne = 146,
    ptStartDeal = 151,
    ptReject160 = 160,
    ptCloseDeadPosition = 155,
    ptChangeVirtualDepo = 162,
    ptConfirmChangeDepo = 163,
    ptAuthorizeDealer = 164,
    ptVersionData = 172,
    ptAddPositionQuarne = 174,
    ptUpdatePositionQuarne = 175,
    ptDeletePositionQuarne = 176,
    ptChangeOrderQuarne = 177,
    ptChangeOrderEx = 179,
    ptQuoteType = 185,
    ptSwitchDealType = 186,
    ptInstantExecute = 190,
    ptInstantExecuted = 191,
    ptLoginAcceptEx = 192,
    ptInstantExecuteProcessed = 193,
    ptRejectInstant = 194,
    ptGetReportFIO = 200,
    ptInitBegin = 206,
    ptInitEnd = 207,
    ptTraderOptions = 208,
    ptListPositionsDateLastChange = 209,
    ptTariffName = 212,
    ptUserInfoStep = 213,
    ptChangeDepoEx = 214,
};

// The dealer's version in the protocol's form: the module's 1.0.17 and build 44.
inline constexpr uint16_t kVersionMajor = 1;
inline constexpr uint16_t kVersionMinor = 17;
inline constexpr uint16_t kVersionThird = 0;
inline constexpr uint32_t kVersionBuild = 44;
// Option bits 2 and 8: the trader options of both connections.
inline constexpr unsigned char kTraderOptions = 10;
// Codes of a 160 refusal.
inline constexpr int16_t kRejectRefused = 102;
inline constexpr int16_t kRejectExpired = 106;
// Seconds the client has to accept a price offer.
inline constexpr uint8_t kOfferSeconds = 5;

namespace replies {
// The frame of any body; sized to the frame, so a full body goes out whole.
QByteArray frame(int type, const std::vector<unsigned char>& body);
QByteArray frame(int type);

QByteArray loginAccept(const main_client::CMainClient& account);
QByteArray versionData();
QByteArray initBegin();
QByteArray initEnd();
QByteArray traderOptions();
QByteArray quoteType(const wire::QuoteTypeInfo& info);
QByteArray instrList(const subs::CListSubscruber& instruments);
QByteArray userInfo(const main_client::CMainClient& account);
// Every position of the account, live and dead, in book order; as many as
// one frame carries.
QByteArray positionList(const main_client::CMainClient& account);
QByteArray tariffName(int32_t id, int32_t colour, int16_t value, const QString& name);
QByteArray changeDepo(const main_client::CMainClient& account);
QByteArray confirmChangeDepo();
// The price offer for a request: its code, offer id 0, the price in points.
QByteArray startDeal(uint8_t instrumentId, uint16_t points, double commission);
// A refusal: the refused request's type, its code and the text with its zero unit.
QByteArray reject(uint8_t kind, int16_t code, const QString& text);
// The refusal of an instant deal (code 0) or a deal-type switch (code 3100):
// the request's id, the code, the text's byte count and the text.
QByteArray rejectInstant(int32_t requestId, int32_t code, const QString& text);
// A deal's result.
QByteArray instantExecuted(const wire::Change& result);
// A limit change's confirmation.
QByteArray confirmLimit(const wire::PositionQNAddEx& position);
} // namespace replies

} // namespace gmdealer
