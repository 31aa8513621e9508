// What the dealing window, the dialogs and the module object ask of a
// session, and the dealing-interface requests other modules send.
#include "modkit/records/dealingrecords.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/text/helpers.h"
#include "modules/dealing/deal/accounttexts.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/idsproperty.h"
#include "modules/dealing/session/dealingwindow.h"
#include "modules/dealing/session/idsevents.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/session/sessionwarning.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

// Maps an operation to its protocol number: 0, 2 and 3 share 1, operation 1 becomes 2, and an
// unknown operation gives 0, which no known one uses.
int getProtocolOperation(int operation)
{
    switch (operation) {
    case 0:
    case 2:
    case 3:
        return 1;
    case 1:
        return 2;
    default:
        return 0;
    }
}

// Busy while a dialog of the owner's registry waits for the server: the
// main window then keeps the dealing settings and the mode switch shut.
int CIdsObject::IsIdsBusy() const
{
    // Without an owner there is no registry to ask, and the cautious answer is busy. An owner that
    // yields no dealing window counts as free instead.
    if (!m_owner)
        return 1;
    const IDealingWindow* window = dealing::WindowOf(m_owner);
    return window && window->RegisteredDialogBusy() ? 1 : 0;
}

// Account kinds come in two ranges with the same meaning here: 0 to 3 and 20 to 23. Kind 22, for
// example, gives type 2 just as kind 2 does. Everything outside them is type 4, so callers that
// test for type 0 treat an unknown kind as not being that type.
int CIdsObject::GetTypeAccount() const
{
    switch (m_userInfo.accountKind) {
    case 0:
    case 20:
        return 0;
    case 1:
    case 21:
        return 1;
    case 2:
    case 22:
        return 2;
    case 3:
    case 23:
        return 3;
    default:
        return 4;
    }
}

bool CIdsObject::isShowBanner() const
{
    // Only an account of type 0 can have the banner switched off; for the other types the setting
    // is not even read.
    if (GetTypeAccount() != 0)
        return true;
    return m_settings ? m_settings->showBanner : true;
}

QString CIdsObject::GetTypeDefaultNeedService() const
{
    return m_userInfo.serviceKind == 19 ? QStringLiteral("Gold") : QStringLiteral("Silver");
}

// The amount as a percentage of the balance after leverage; an amount of 0 stands for the total of
// the open positions. For example, 0.5 is 500000 units; with a divisor of 100 and a balance of
// 10000 that is 5000 of 10000, or 50 percent. The half added before WholeOf is there for rounding.
int CIdsObject::GetRiskAll(float amount) const
{
    const double lots = amount == 0.0f ? double(m_positions.lotTotal) : double(amount);
    const double units = lots * 1000000.0;
    // Narrowed before the test for zero, so that a balance too small for a float is caught there
    // and does not become a division by zero below.
    const float balance = float(m_userInfo.balance);
    if (units == 0 || m_userInfo.leverageDivisor == 0 || balance == 0.0f)
        return 0;
    const int64_t risk =
        wire::WholeOf(std::fabs(units / double(m_userInfo.leverageDivisor) / double(balance) * 100.0 + 0.5));
    // A tiny balance can push the percentage beyond an int, so it is capped before the narrowing
    // instead of wrapping to a meaningless number.
    return int(std::min<int64_t>(risk, INT32_MAX));
}

float CIdsObject::GetMaxFreeAmmountProf(unsigned char instrument, Leverage::OperationSignum sign, double& reverse) const
{
    double free = m_userInfo.balance;
    // The floating result of the open positions counts towards the free money unless the dealer's
    // trader option 4 is set; then the balance alone decides. A negative profitTotal lowers the
    // sum.
    if (!m_trader.GetOption(tcDealer, 4))
        free += double(m_positions.profitTotal);
    return float(m_leverage->GetInstrumentMaxLot(instrument, free, sign, reverse));
}

int64_t CIdsObject::GetMaxFreeAmmountProf(const CInstrument* instrument, Leverage::OperationSignum sign,
                                          double& reverse) const
{
    // The id is narrowed to the unsigned char that the other overload takes, and that overload
    // applies the leverage and fills reverse.
    if (instrument)
        return wire::WholeOf(GetMaxFreeAmmountProf(uint8_t(instrument->id()), sign, reverse));
    // With no instrument there is no leverage to ask for, so a fixed factor of 100 is used and the
    // open lots are taken off. A balance of 10000 with no profit and 0.5 lots open gives 1000000 -
    // 500000 = 500000. reverse is not written on this path, so the caller must give it a value
    // beforehand.
    const float money = float((double(m_positions.profitTotal) + m_userInfo.balance) * 100.0);
    const float lots = float(double(m_positions.lotTotal) * 1000000.0);
    return wire::WholeOf(double(money) - double(lots));
}

QColor CIdsObject::GetColorProfitLoss(bool profit) const
{
    const int32_t value = m_settings ? (profit ? m_settings->colorProfit : m_settings->colorLoss)
                                     : (profit ? CIdsProperty::DefaultProfit : CIdsProperty::DefaultLoss);
    // The settings hold the colour as a signed number, hence the cast through uint32_t. fromRgba
    // keeps the top byte as alpha, so a stored colour with a zero top byte would come out fully
    // transparent.
    return QColor::fromRgba(QRgb(uint32_t(value)));
}

void CIdsObject::GetResultStr(QString& text) const
{
    // The text is replaced only when there is a window and it hides trade results. In the other
    // cases the caller's text stays as it was, so it must be filled before the call.
    if (const IDealingWindow* window = dealing::WindowOf(m_owner))
        if (!window->ShowsTradeResults())
            text = QStringLiteral("$$$$");
}

void CIdsObject::GetLastLogin(QString& login) const
{
    // Without an owner or settings the argument keeps its old value; it is not cleared.
    if (m_owner && m_settings)
        login = m_settings->lastLogin;
}

void CIdsObject::SetLastLogin(const QString& login)
{
    // The login goes to two places that do not depend on each other: the main window, if there is
    // a host with a callback, and the session's settings. Either may be missing without stopping
    // the other.
    IDealingHost* host = dealing::Host();
    FX_MESSAGE_CALLBACK send = host ? host->SendCallback() : nullptr;
    if (send) {
        // The buffer is zero-filled and at most 255 characters are copied in, so the text is
        // always terminated. It is freed when this block ends, so the receiver has to copy the
        // text during the call.
        std::vector<unsigned short> buffer(1024, 0);
        const QString cut = login.left(255);
        for (int i = 0; i < cut.size(); ++i)
            buffer[size_t(i)] = cut.at(i).unicode();
        send(host->MainWindowInterface(), MWI_SAVE_LAST_LOGIN, reinterpret_cast<FX_WPARAM>(buffer.data()), 0);
    }
    if (m_owner && m_settings) {
        m_settings->lastLogin = login;
        // The time is renewed on each call, also when the login is the same as before.
        m_settings->lastLoginAt = QDateTime::currentMSecsSinceEpoch();
    }
}

void CIdsObject::GetNameUserDepo(QString& text) const
{
    ShowNameAccount(*this, text, QStringLiteral("*****"));
}

void CIdsObject::ShowPageGraph(const QString& button) const
{
    if (IDealingWindow* window = dealing::WindowOf(m_owner))
        window->ShowPageGraph(button);
}

void CIdsObject::CreateHeadInfo(QString& html, bool noHead) const
{
    if (!noHead)
        CreateHeadInfoForTime(html);
}

void CIdsObject::CreateHeadInfoForTime(QString& html) const
{
    // Turns plain text into text fit for HTML. The lambda's auto return type gives a value, so the
    // result is copied out even if the helper returns a reference to the local out; a return type
    // of auto& here would leave it dangling. The same holds for money below.
    auto H = [](const QString& text) {
        QString out;
        return ToUnicodeHtlStr(text, out);
    };
    IDealingHost* host = dealing::Host();
    // Without a host, language kind 0 decides where the currency sign stands.
    const VormiMoneyPosition position = VormiMoneyPosition(host ? host->LanguageKind() : 0);
    auto money = [position](double value) {
        QString out;
        return GetDecimalValueMoney(out, value, 2, position, dealing::glDollar());
    };
    // These stay empty when there is no dealing window. The heading is still built then, with
    // blanks in place of the dates, period and sort order.
    QString period, second, sort, dates;
    // The texts of the request come from the report dialog of the window.
    if (const IDealingWindow* window = dealing::WindowOf(m_owner))
        window->ReportRequestTexts(period, second, sort, dates);
    QString caption;
    GetNameUserDepo(caption);

    // Everything is appended, so what the caller has already put into html stays in front of the
    // heading.
    html += QStringLiteral("<p align=\"center\"><b><font size=\"+2\">") +
        // The dialog's dates come as markup already (their "to" as
        // character references): escaped again they would show raw.
        H(dealing::Text("EX0313", "Transaction report starting from")) + QStringLiteral(" ") + dates +
        QStringLiteral("</font></b></p>");
    html += QStringLiteral("<table width=\"100%\"  border=\"0\">");
    html += QStringLiteral("<tr><td width=\"33%\" ><div align=\"right\"><b>") +
        H(dealing::Text("EX0315", "Account number")) + QStringLiteral(" : </b></div></td><td width=\"67%\" >") +
        H(caption) + QStringLiteral("</td></tr>");
    // The name and email rows appear only for an account of type 0, which includes kind 20. Other
    // types go straight on to the report type.
    if (GetTypeAccount() == 0) {
        html += QStringLiteral("<tr><td ><div align=\"right\"><b>") + H(dealing::Text("EX0482", "Full name")) +
            QStringLiteral(" : </b></div></td><td>") + H(m_reports.fio.third) + QStringLiteral("</td></tr>");
        html += QStringLiteral("<tr><td ><div align=\"right\"><b>") + H(dealing::Text("EX0483", "Email")) +
            QStringLiteral(" : </b></div></td><td>") + H(m_reports.fio.second) + QStringLiteral("</td></tr>");
    }
    html += QStringLiteral("<tr><td ><div align=\"right\"><b>") + H(dealing::Text("EX0316", "Type of Report")) +
        QStringLiteral(" : </b></div></td><td>") + H(period) + QStringLiteral(" , ") + H(sort) +
        QStringLiteral("</td></tr>");
    // The opening td is left without its closing bracket on purpose: the number attributes are put
    // inside the tag first, and the bracket follows them. They carry the raw value, while the cell
    // shows the formatted money.
    html += QStringLiteral("<tr><td width=\"33%\"><div align=\"right\"><b>") +
        H(dealing::Text("EX0317", "Account balance at the beginning of period")) +
        QStringLiteral(":</b></div></td><td width=\"67%\"") + SpreadsheetNumberAttributes(m_reports.startBalance, 2) +
        QLatin1Char('>') + money(m_reports.startBalance) + QStringLiteral("</td></tr>");
    html += QStringLiteral("<tr><td><div align=\"right\"><b>") +
        H(dealing::Text("EX0318", "Account balance at the end of period")) + QStringLiteral(":</b></div></td><td") +
        SpreadsheetNumberAttributes(m_reports.endBalance, 2) + QLatin1Char('>') + money(m_reports.endBalance) +
        QStringLiteral("</td></tr>");
    html += QStringLiteral("</table></font>");
}

// ---- dealing-interface entry points ----------------------------------------------------

int CIdsObject::entryOwnerCheck(const void* record)
{
    // A missing record or owner is refused silently, while a session that is not working also
    // tells the user to log in. The entry points return the 1 as their own result, and they must
    // call this before they touch the record.
    if (!record || !m_owner)
        return 1;
    if (m_state != StateWorking) {
        dealing::ShowSessionWarning(dealing::Text("EX0014", "Please login to access trading tools"));
        return 1;
    }
    return 0;
}

namespace {
QByteArray nameOf(const char* field, size_t size)
{
    // The search for the terminator stops at the field's size, since a name that fills the field
    // may have none. The QByteArray adds its own, so constData can be passed on as an ordinary C
    // string.
    return QByteArray(field, int(strnlen(field, size)));
}
} // namespace

void CIdsObject::positionCopyFor(const CInstrument* instrument, const CPositionNlf*& position) const
{
    position = nullptr;
    if (!instrument)
        return;
    // The first live position of the instrument is taken. Entries that are not live are skipped,
    // so a null result means nothing is open on the instrument.
    for (const CPositionNlf& p : m_positions.live())
        if (p.instrumentId == instrument->id() && p.isLive()) {
            position = &p;
            return;
        }
}

int CIdsObject::SetPosition(fxdChangePos* record)
{
    if (const int refused = entryOwnerCheck(record))
        return refused;
    const QByteArray name = nameOf(record->instrument, sizeof(record->instrument));
    const CInstrument* instrument = nullptr;
    const CPositionNlf* position = nullptr;
    // An empty name and an unknown name are different cases: the first falls back to the selection
    // in the window, the second ends the request with a message.
    if (!name.isEmpty()) {
        instrument = getInstrumentForName(name.constData(), false);
        if (!instrument) {
            // The dealer lists no such pair (a closed market lists none): a
            // dialog would offer another pair, or none at all.
            dealing::ShowPairNotTraded();
            return 1;
        }
        positionCopyFor(instrument, position);
    } else if (const IDealingWindow* window = dealing::WindowOf(m_owner)) {
        // No name (the main window's Trade button): the row the trader
        // selected in the position form.
        window->SelectedPosition(instrument, position);
    }
    // The receiver has to accept nulls: an instrument without a position is a pair with nothing
    // open, and both are null when no name came and nothing was selected or no window exists.
    post(new events::EventPosition(0, position, instrument));
    return 0;
}

int CIdsObject::ClosePosition(fxdChangePos* record)
{
    if (const int refused = entryOwnerCheck(record))
        return refused;
    const QByteArray name = nameOf(record->instrument, sizeof(record->instrument));
    const CInstrument* instrument = getInstrumentForName(name.constData(), false);
    const CPositionNlf* position = nullptr;
    positionCopyFor(instrument, position);
    // Unlike SetPosition, a name that finds no instrument is not refused: the event still goes
    // out, with both pointers null.
    post(new events::EventPosition(2, position, instrument));
    return 0;
}

int CIdsObject::SetPositionWizard(fxdChangePos* record)
{
    if (const int refused = entryOwnerCheck(record))
        return refused;
    post(new events::EventPosition(3, nullptr, nullptr));
    return 0;
}

int CIdsObject::AddOrder(fxdChangeOrder* record)
{
    if (const int refused = entryOwnerCheck(record))
        return refused;
    const QByteArray name = nameOf(record->instrument, sizeof(record->instrument));
    const CInstrument* instrument = getInstrumentForName(name.constData(), false);
    const CPositionNlf* position = nullptr;
    positionCopyFor(instrument, position);
    // An order is attached to an open position, so event 1 carries both when they exist. A known
    // pair with nothing open gets event 0 instead, the one SetPosition posts, and an unknown pair
    // gets event 1 with nulls, which leaves the choice to the receiver.
    if (!instrument)
        post(new events::EventPosition(1, nullptr, nullptr));
    else if (position)
        post(new events::EventPosition(1, position, instrument));
    else
        post(new events::EventPosition(0, nullptr, instrument));
    return 0;
}

int CIdsObject::EditOrderItem(fxdChangeOrder* record)
{
    if (const int refused = entryOwnerCheck(record))
        return refused;
    // This record names its instrument by id, not by text as in AddOrder.
    const CInstrument* instrument = m_instruments.getInstrumentForId(record->instrumentId);
    const CPositionNlf* position = nullptr;
    positionCopyFor(instrument, position);
    // Without an open position there is no order to edit, so nothing is posted, yet the caller
    // still gets 0.
    if (instrument && position)
        post(new events::EventPosition(1, position, instrument));
    return 0;
}

int CIdsObject::DelOrder(fxdChangeOrder* record)
{
    // Deleting takes the same path and posts the same event as editing, so the receiver cannot
    // tell the two requests apart.
    return EditOrderItem(record);
}

int CIdsObject::FillInfoAboutPos(fxdListPositions* list) const
{
    if (!list || !list->positions)
        return 1;
    const int capacity = list->count;
    int visited = 0;
    int filled = 0;
    for (const CPositionNlf& p : m_positions.live()) {
        // The limit counts positions visited, not records filled. With room for 3 and the second
        // position failing to fill, three are visited and two records end up at places 0 and 1
        // without a gap. Since filled never exceeds visited, the array is not overrun, and a count
        // of 0 or less fills nothing.
        if (visited >= capacity)
            break;
        ++visited;
        const CPositionNlf copy = p;
        if (copy.FillDataFromInteface(this, &list->positions[filled]) == 0)
            ++filled;
    }
    list->count = filled;
    return 0;
}

int CIdsObject::FillInfoAboutOrders(fxdListOrder* list) const
{
    if (!list || !list->orders)
        return 1;
    // The index runs on across the positions, so the orders of one follow those of the one before.
    // It is also the final count, so FillDataOrder has to advance it for each order it writes.
    int index = 0;
    for (const CPositionNlf& p : m_positions.live()) {
        const CPositionNlf copy = p;
        copy.FillDataOrder(this, list, index);
    }
    list->count = index;
    return 0;
}

void CIdsObject::ChangeQuote(const CInstrument* instrument)
{
    // The positions take the new quote before the signal goes out; the other way round, directly
    // connected slots would still read the old values.
    m_positions.ChangeQuote(instrument);
    emit ChangeIdsQuote(instrument);
}

void CIdsObject::startTradoviaAccount()
{
    // The flag is set before the host is looked up, so it is right even when no main window can be
    // told. The message goes out for both outcomes, 1 or 0, which lets an ordinary account undo
    // the group set for an earlier game account.
    m_gameAccount = m_userInfo.gameAccount == 3;
    IDealingHost* host = dealing::Host();
    FX_MESSAGE_CALLBACK send = host ? host->SendCallback() : nullptr;
    if (send)
        send(host->MainWindowInterface(), MWI_SET_GAME_ACCOUNT_GROUP, m_gameAccount ? 1 : 0, 0);
}
