// A session logged in to the scripted dealer in the execution mode a test
// chooses, the instant request as the dealer must receive it, and a modal
// runner that notes every page and form instead of showing it.
#pragma once

#include "modules/dealing/deal/confirmclosepage.h"
#include "modules/dealing/deal/confirmdealpage.h"
#include "modules/dealing/deal/dealdata.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/modalseam.h"
#include "modules/dealing/soundplayer.h"
#include "modules/dealing/tests/dealbase/loggedsession.h"

#include <QDialog>
#include <QLabel>

namespace dealingtest {
// What LogInWith has the scripted dealer answer. The defaults give a login with no open positions
// and no packet 215; a test changes just the fields it depends on before passing the script in.
struct LoginScript
{
    // Goes out in packet 185 and is compared with the session's own market ranges at the end of
    // LogInWith, so a mode the session did not take over fails the login.
    int dealType = 1;
    int range = 5;
    int cancelDelayMs = -1; // no 215 when below zero
    int traderOptions = 8; // the dealer's 208; 8 offers the commission payback
    QList<QPair<int, double>> positions; // instrument id and lots, opened at 1.3456
};

// Both connections logged in as a dealing server answers them.
inline bool LogInWith(CLoggedSession& s, const LoginScript& script)
{
    CFakeDealer& dealer = *s.dealer;
    CIdsObject& session = *s.session;
    if (!dealer.Listen())
        return false;
    // The ports must be set before authorization, or the session would not dial the scripted
    // dealer.
    s.host->SetServers(dealer.Port(RoleData), dealer.Port(RoleDealer));
    if (session.authorization("demo", "secret", tioDealing) != 0)
        return false;
    // Exactly one login frame must be in on each connection, 141 on data and 164 on dealer. A
    // repeated login makes a count 2, so the wait runs out and the helper returns false.
    auto arrived = [&dealer]() {
        int data = 0, deal = 0;
        for (const Frame& f : dealer.Frames()) {
            data += f.role == RoleData && f.type == 141;
            deal += f.role == RoleDealer && f.type == 164;
        }
        return data == 1 && deal == 1;
    };
    if (!QTest::qWaitFor(arrived, 10000))
        return false;
    // The dealer connection is answered first, and the data answers are held back until the
    // session reports it as up. The spy exists before the send so that the signal cannot be
    // missed.
    QSignalSpy dealerUp(&session, SIGNAL(DealerServerIsConnect()));
    dealer.Send(RoleDealer, 192, LoginAnswer(7, 2, 0x20));
    if (!dealerUp.wait(5000))
        return false;
    QSignalSpy working(&session, SIGNAL(StartInterfaceIds()));
    // 192 answers the login and must come first; 207 closes the list. The dealer list below ends
    // with 207 too.
    const QList<QPair<int, QByteArray>> data = {{192, LoginAnswer(7, 2, 0x20)},
                                                {172, Version(1, 2, 3, 45)},
                                                {206, {}},
                                                {90, ThreeInstruments()},
                                                {209, Positions209(script.positions)},
                                                {213, UserInfoStepRecord(QStringLiteral("demo"))},
                                                {208, QByteArray(1, char(2))},
                                                {212, Tariff(204, QStringLiteral("Platinum"))},
                                                {207, {}}};
    for (const auto& f : data)
        dealer.Send(RoleData, f.first, f.second);
    QList<QPair<int, QByteArray>> deal = {
        {172, Version(1, 2, 3, 46)}, {206, {}}, {185, MarketRanges(-1, script.dealType, script.range, 0, 99)}};
    // Zero still sends the packet: 0 gives BtnCancelInstant="0", while -1 leaves 215 out
    // altogether.
    if (script.cancelDelayMs >= 0)
        deal << qMakePair(215,
                          DealOptions("<P BtnCancelInstant=\"" + QByteArray::number(script.cancelDelayMs) + "\"/>"));
    deal << qMakePair(208, QByteArray(1, char(script.traderOptions))) << qMakePair(207, QByteArray());
    for (const auto& f : deal)
        dealer.Send(RoleDealer, f.first, f.second);
    // The wait counts only a signal emitted while it runs, so nothing that spins the event loop
    // may be put between the sends and this line.
    return working.wait(5000) && session.GetStateIds() == CIdsObject::StateWorking &&
        session.marketRanges().dealType == script.dealType;
}

// The data connection dropped by the dealer and logged in again by the
// session; the dealer connection stays up.
inline bool ReconnectDataOnly(CLoggedSession& s)
{
    CFakeDealer& dealer = *s.dealer;
    QSignalSpy working(s.session.get(), SIGNAL(StartInterfaceIds()));
    // Taken before the close, so that the new connection can be told from the dropped one: with 1
    // before, the login must arrive on connection 2.
    const int before = dealer.Connections(RoleData);
    dealer.Close(RoleData);
    auto loggedIn = [&dealer, before]() {
        // The last data frame must be a 141 from the new connection; the 141 of the earlier login
        // has the old number and does not count.
        return dealer.Connections(RoleData) == before + 1 && !dealer.FramesOf(RoleData).isEmpty() &&
            dealer.FramesOf(RoleData).last().type == 141 && dealer.FramesOf(RoleData).last().connection == before + 1;
    };
    if (!QTest::qWaitFor(loggedIn, 15000))
        return false;
    // Shorter than the first login: no 172, 208 or 212. The position list is empty whatever
    // LoginScript held, so a test that needs positions after the reconnect must send them itself.
    const QList<QPair<int, QByteArray>> data = {{192, LoginAnswer(7, 2, 0x20)},
                                                {206, {}},
                                                {90, ThreeInstruments()},
                                                {209, Positions209({})},
                                                {213, UserInfoStepRecord(QStringLiteral("demo"))},
                                                {207, {}}};
    for (const auto& f : data)
        dealer.Send(RoleData, f.first, f.second);
    return working.wait(5000);
}

// The 48 bytes of an instant request, written here field by field.
struct InstantRequest
{
    int32_t requestId = 0;
    uint8_t operation = 0;
    uint8_t instrument = 1;
    int64_t amount = 0;
    int32_t rate = 0;
    uint16_t range = 0;
    uint16_t requoteCount = 0;
    double quoteTime = 0;
    QByteArray bytes() const
    {
        // Offsets: request id 0, operation 4, instrument 5, amount 6, rate 14, range 18, zeros 20
        // to 37, requote count 38, quote time 40, which ends at 48. The order of the writes is the
        // layout.
        std::vector<unsigned char> b;
        dealproto::ByteWriter w(b);
        w.i32(requestId);
        w.u8(operation);
        w.u8(instrument);
        w.i64(amount);
        w.i32(rate);
        w.u16(range);
        // These 18 bytes are fixed at zero and have no field, so a request carrying anything else
        // there does not compare equal.
        w.u8(0);
        w.i64(0);
        w.u8(0);
        w.i64(0);
        w.u16(requoteCount);
        w.f64(quoteTime);
        return bytesOf(b);
    }
};

// What a modal page or form showed; the recorder also keeps the sounds.
struct Shown
{
    QString kind; // "deal", "close", "form" or the class name
    QString title;
    QString text; // the form's message, the page's deal line
    QString requestPrice;
    int code = 0;
    QString body;
};

// Takes over the modal runner and the sound player for its lifetime. Both hooks capture this, so
// the recorder must stay at one address, and it must outlive whatever opens dialogs in the test.
// Use one at a time: the destructor clears the hooks without checking who set them.
class CModalRecorder
{
public:
    CModalRecorder()
    {
        // Keeps the element number alone, in playing order; the string argument is dropped.
        dealing::setSoundPlayer([this](int element, const QString&) { sounds << element; });
        dealing::setModalRunner([this](QDialog& dialog) {
            Shown s;
            s.title = dialog.windowTitle();
            if (auto* form = qobject_cast<CMyFormMessage*>(&dialog)) {
                s.kind = QStringLiteral("form");
                s.text = form->text();
                s.code = form->code();
                s.body = form->body();
            } else if (auto* page = qobject_cast<CMyConfirmDealPage*>(&dialog)) {
                s.kind = QStringLiteral("deal");
                s.text = page->dealLabel()->text();
                // A page may have no request price label; the text is then empty, which looks the
                // same as a label with no text.
                s.requestPrice = page->requestPriceLabel() ? page->requestPriceLabel()->text() : QString();
            } else if (auto* page = qobject_cast<CMyConfirmClosePage*>(&dialog)) {
                s.kind = QStringLiteral("close");
                s.text = page->closedLabel()->text();
                s.requestPrice = page->requestPriceLabel() ? page->requestPriceLabel()->text() : QString();
            } else {
                // Any other dialog is noted by class name and title, with text, price, code and
                // body left at their defaults.
                s.kind = QString::fromLatin1(dialog.metaObject()->className());
            }
            // Noted before step runs, so the entry holds what the dialog showed on opening, and a
            // dialog opened from within step is listed after its parent.
            shown << s;
            if (step)
                step(dialog);
            // Every dialog counts as accepted, even if step calls reject() on it, because the
            // dialog's own result is not read.
            return int(QDialog::Accepted);
        });
    }
    ~CModalRecorder()
    {
        dealing::setModalRunner(nullptr);
        dealing::setSoundPlayer(nullptr);
    }
    QList<Shown> shown;
    QList<int> sounds;
    // Optional; acts on the open dialog as the user would. Set it before the action that opens the
    // dialog, since it is called synchronously from the runner.
    std::function<void(QDialog&)> step;
};

// Call it after LogInWith, which delivers the instrument list that id 1 is looked up in. Each call
// takes a new process id from the session, so two deals built here do not share one.
inline deal_data::CDealData BuyEurUsd(CIdsObject& session, int64_t amount, int rate, int range)
{
    deal_data::CDealData d;
    d.SetInstr(session.Instruments()->getInstrumentForId(1));
    d.StartDeal(session.GetNextProcessId());
    d.amount = amount;
    // Narrowed to 16 bits: 5 stays 5, but -1 becomes 65535 and 65541 becomes 5.
    d.range = uint16_t(range);
    d.setRate(rate);
    return d;
}
} // namespace dealingtest
