// A dealing widget whose own session is logged in to the scripted dealer:
// EUR/USD (id 1), USD/CHF (id 0) and EUR/JPY (id 4) unless a test names other
// pairs, the user information of a new game-mode account, and the deal type
// a test chooses.
#pragma once

#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/tests/dealbase/loggedsession.h"
#include "modules/dealing/window/widgetidsstandart.h"

#include <memory>

namespace dealingtest {
class CWidgetSession
{
public:
    CWidgetSession()
    {
        host = std::make_unique<CTestHost>();
        dealer = std::make_unique<CFakeDealer>();
        widget = std::make_unique<CWidgetIdsStandart>();
    }
    ~CWidgetSession()
    {
        widget.reset();
        dealer.reset();
    }
    CIdsObject* session() const { return widget->session(); }

    bool logIn(int dealType, int range = -1)
    {
        if (!dealer->Listen())
            return false;
        host->SetServers(dealer->Port(RoleData), dealer->Port(RoleDealer));
        if (session()->authorization("demo", "secret", tioDealing) != 0)
            return false;
        auto arrived = [this]() {
            int data = 0, deal = 0;
            for (const Frame& f : dealer->Frames()) {
                data += f.role == RoleData && f.type == 141;
                deal += f.role == RoleDealer && f.type == 164;
            }
            return data == 1 && deal == 1;
        };
        if (!QTest::qWaitFor(arrived, 10000))
            return false;
        QSignalSpy dealerUp(session(), SIGNAL(DealerServerIsConnect()));
        dealer->Send(RoleDealer, 192, LoginAnswer(7, 2, 0x20));
        if (!dealerUp.wait(5000))
            return false;
        QSignalSpy working(session(), SIGNAL(StartInterfaceIds()));
        if (!phases)
            return logInByPositions(dealType, range, working);
        const QList<QPair<int, QByteArray>> data = {{192, LoginAnswer(7, dataWord, 0x20)},
                                                    {172, Version(1, 2, 3, 45)},
                                                    {206, {}},
                                                    {90, instruments},
                                                    {209, loginPositions.isNull() ? Positions209({}) : loginPositions},
                                                    {213, UserInfoStepRecord(QStringLiteral("demo"))},
                                                    {208, QByteArray(1, char(2))},
                                                    {212, Tariff(204, QStringLiteral("Platinum"))},
                                                    {207, {}}};
        for (const auto& f : data)
            dealer->Send(RoleData, f.first, f.second);
        const QList<QPair<int, QByteArray>> deal = {{172, Version(1, 2, 3, 46)},
                                                    {206, {}},
                                                    {185, MarketRanges(-1, dealType, range, 2, 99)},
                                                    {208, QByteArray(1, char(8))},
                                                    {207, {}}};
        for (const auto& f : deal)
            dealer->Send(RoleDealer, f.first, f.second);
        return working.wait(5000) && session()->GetStateIds() == CIdsObject::StateWorking &&
            session()->marketRanges().dealType == dealType;
    }

    // A server without the begin and end marks whose data position list
    // arrives last, after the dealer connection is done: that list completes
    // the initialisation.
    bool logInByPositions(int dealType, int range, QSignalSpy& working)
    {
        const QList<QPair<int, QByteArray>> deal = {{172, Version(1, 2, 3, 46)},
                                                    {185, MarketRanges(-1, dealType, range, 2, 99)},
                                                    {208, QByteArray(1, char(8))}};
        for (const auto& f : deal)
            dealer->Send(RoleDealer, f.first, f.second);
        if (!QTest::qWaitFor([this] { return session()->initState().dealer().IsInit(); }, 5000))
            return false;
        const QList<QPair<int, QByteArray>> data = {{192, LoginAnswer(7, dataWord, 0x20)},
                                                    {172, Version(1, 2, 3, 45)},
                                                    {90, instruments},
                                                    {213, UserInfoStepRecord(QStringLiteral("demo"))},
                                                    {208, QByteArray(1, char(2))},
                                                    {212, Tariff(204, QStringLiteral("Platinum"))},
                                                    {209, loginPositions.isNull() ? Positions209({}) : loginPositions}};
        for (const auto& f : data)
            dealer->Send(RoleData, f.first, f.second);
        return working.wait(5000) && session()->GetStateIds() == CIdsObject::StateWorking &&
            session()->marketRanges().dealType == dealType;
    }

    QList<QByteArray> bodiesOf(int type) const
    {
        QList<QByteArray> out;
        for (const Frame& f : dealer->Frames())
            if (f.type == type)
                out << f.body;
        return out;
    }

    // The protocol word of the data server's login answer.
    int dataWord = 2;
    // The pairs the dealer lists at the login (a closed market lists none).
    QByteArray instruments = ThreeInstruments();
    // The position list of the login; none when null.
    QByteArray loginPositions;
    // Whether the server marks the begin and end of each connection's
    // initialisation (206, 207).
    bool phases = true;
    std::unique_ptr<CTestHost> host;
    std::unique_ptr<CFakeDealer> dealer;
    std::unique_ptr<CWidgetIdsStandart> widget;
};
} // namespace dealingtest
