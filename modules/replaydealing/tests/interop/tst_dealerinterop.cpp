// The dealer's bytes read by the terminal's own dealing session: a trader
// deals through the dealer on loopback, and every answer is fed through the
// session's parsers, which must find the amounts, rates, limits, balance,
// codes and texts the dealer meant.
#include "modkit/testing/testenvironment.h"
#include "modules/dealing/deal/reject.h"
#include "modules/dealing/model/changes.h"
#include "modules/dealing/model/instrument.h"
#include "modules/dealing/model/positions.h"
#include "modules/dealing/model/userinfo.h"
#include "modules/dealing/protocol/idspacket.h"
#include "modules/dealing/reports/reportdata.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/replaydealing/dealertimings.h"
#include "modules/replaydealing/mainworker.h"

#include "dealerclient.h"
#include "deskbodies.h"
#include "recordingoperations.h"

#include <QtTest>

#include <memory>

using namespace dealertest;
using gmdealer::timings;

namespace {

// Rebuilds a received frame as the packet type the session's parsers take. The cast only changes
// char to unsigned char; the body bytes go through as they arrived.
CIdsPacket packetOf(const Frame& frame)
{
    return CIdsPacket(frame.type, reinterpret_cast<const unsigned char*>(frame.body.constData()), frame.body.size());
}

// Occurrence counts from zero among frames of the given type: the && stops at a different type, so
// only matches run the counter down. Returns null when there are too few matches. The pointer
// refers into the caller's list, so it is valid only while that list stays alive and unchanged.
const Frame* find(const QList<Frame>& frames, int type, int occurrence = 0)
{
    for (const Frame& frame : frames)
        if (frame.type == type && occurrence-- == 0)
            return &frame;
    return nullptr;
}

} // namespace

// Does all its dealing once in initTestCase, over one dealing and one data connection, then lets
// each case parse the recorded frames. The cases send nothing and don't build on each other, but
// they pick frames by type and occurrence, so adding or reordering a request in initTestCase can
// shift what they find.
class TestDealerInterop : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::TestEnvironment> m_env;
    std::unique_ptr<StubHost> m_host;
    std::unique_ptr<main_work::CMainWorker> m_worker;
    Client m_dealer;
    Client m_data;

private slots:
    // One session's worth of dealing; the frames stay for the cases below.
    void initTestCase()
    {
        // The timings are shared by the whole process, so they are set to defaults before one is
        // shortened, and cleanupTestCase puts the defaults back.
        timings() = gmdealer::Timings();
        timings().followUpMs = 50;
        m_env = std::make_unique<fxtest::TestEnvironment>();
        QVERIFY(m_env->IsValid());
        m_host = std::make_unique<StubHost>(m_env->WorkFolder() + "/temp/gmDealing.log");
        m_worker = std::make_unique<main_work::CMainWorker>(0, 0, *m_host);
        m_worker->StartWork();
        // Quotes go in before any client deals, for the two instruments traded below. The cases
        // later see them as whole numbers in the instrument's last digit: 1.3050 becomes 13050 and
        // 81.23 becomes 8123.
        pushQuote(*m_worker, 1, 1.3050f);
        pushQuote(*m_worker, 3, 81.23f);
        QVERIFY(m_dealer.connectTo(quint16(m_worker->dealerPort())));
        QVERIFY(m_data.connectTo(quint16(m_worker->dataPort())));
        m_dealer.login(164, "Interop");
        m_data.login(141, "Interop");
        // The wait counts are running totals per connection, not new frames per step. Each later
        // wait therefore builds on the one before: 7 grows to 9 after the next two requests. An
        // extra answer early on means raising every later count on that connection.
        QVERIFY(m_dealer.waitFrames(7) && m_data.waitFrames(10));

        // deal type 0, an offer and a 1.5-lot open with a 30.00 take-profit
        wire::ChangeQuoteTypeInfo type;
        type.requestId = 21;
        type.dealType = 0;
        type.range = -1;
        m_dealer.send(186, bodyOf(type));
        m_dealer.send(146, priceRequest(1, 150));
        QVERIFY(m_dealer.waitFrames(9));
        wire::PositionQNAddEx open;
        open.instrumentId = 1;
        open.lots = 1.5f;
        open.rate = 13050;
        // Limits are sent in whole money and come back in hundredths: 30 here is read as 3000 in
        // dealResults.
        open.profitLimit = 30;
        open.lossLimit = -1;
        m_dealer.send(174, bodyOf(open));
        QVERIFY(m_dealer.waitFrames(10));
        QVERIFY(m_data.waitFrames(12));
        // an instant sell of USD/JPY, a limit change, refusals of both forms
        wire::InstantExecuteInfo instant;
        instant.requestId = 901;
        instant.instrumentId = 3;
        // Instant deals give a signed amount instead of lots, negative for a sell. At 10000 to the
        // lot, as 1.5 lots read back as 15000, this is 2 lots. No rate is sent; the answer carries
        // the pushed quote.
        instant.amount = -20000;
        instant.lossLimit = -100;
        m_dealer.send(190, bodyOf(instant));
        QVERIFY(m_dealer.waitFrames(11));
        QVERIFY(m_data.waitFrames(15));
        // Copying the open request keeps instrument 1 and its 1.5 lots, so the new limits reach
        // the position already open. Frame 177 carries the same body layout as 174, and the flag
        // repeats the frame type, which comes back as the operation.
        wire::PositionQNAddEx limit = open;
        limit.profitLimit = 45;
        limit.lossLimit = 25;
        limit.flag = 177;
        m_dealer.send(177, bodyOf(limit));
        QVERIFY(m_dealer.waitFrames(12));
        QVERIFY(m_data.waitFrames(17));
        // a deal at another rate than offered, and a range for instant execution
        m_dealer.send(146, priceRequest(1, 150));
        wire::PositionQNAddEx other = open;
        // One point below the offered 13050, which is enough to have the deal refused with the
        // expired-price text checked in rejects.
        other.rate = 13049;
        m_dealer.send(174, bodyOf(other));
        // The request id stays 21 from the first use of this struct, and the refusal is expected
        // to quote it.
        type.dealType = 1;
        type.range = 10;
        m_dealer.send(186, bodyOf(type));
        QVERIFY(m_dealer.waitFrames(15));
        // a statement
        wire::OperatHeadReportFIO head;
        head.reportId = 5;
        head.from = 0;
        head.to = 1e9;
        head.sortOrder = 1;
        m_data.send(200, bodyOf(head));
        QVERIFY(m_data.waitFrames(20));
    }
    void cleanupTestCase()
    {
        // Torn down in reverse order of creation: the worker was built on the host, and the host's
        // log path lies in the environment's work folder.
        m_worker.reset();
        m_host.reset();
        m_env.reset();
        timings() = gmdealer::Timings();
    }

    void instrumentsAndRanges()
    {
        CListInstrument instruments(nullptr);
        instruments.InitPacket(packetOf(*find(m_data.frames(), 90)));
        QCOMPARE(instruments.count(), 11);
        QCOMPARE(instruments.getInstrumentForId(3)->digits(), 2);
        QCOMPARE(instruments.getInstrumentForId(1)->name(), QStringLiteral("EUR"));
        market_ranges::CMarketRanges ranges;
        // Takes the second 185 frame, since an earlier one precedes the answer to request 21.
        QVERIFY(ranges.InitPacket(packetOf(*find(m_dealer.frames(), 185, 1))));
        QCOMPARE(ranges.processId, 21);
        QCOMPARE(int(ranges.dealType), 0);
        QCOMPARE(int(ranges.marketRange), -1);
    }

    void dealResults()
    {
        CListChangePosNlf quoted(nullptr);
        quoted.InitPacketInstant(packetOf(*find(m_dealer.frames(), 191, 0)));
        QCOMPARE(quoted.count(), 1);
        // A deal on an offered price was sent without a request id and reads back as -1, while the
        // instant deal below returns its own 901. Both arrive as type 191 and go through the same
        // parser.
        QCOMPARE(quoted[0].requestId, -1);
        QCOMPARE(int(quoted[0].instrumentId), 1);
        QCOMPARE(quoted[0].amount, qint64(15000));
        QCOMPARE(quoted[0].rate, 13050.0);
        QCOMPARE(int(quoted[0].takeProfitFlag), 1);
        QCOMPARE(quoted[0].takeProfit, qint64(3000));
        CListChangePosNlf instant(nullptr);
        instant.InitPacketInstant(packetOf(*find(m_dealer.frames(), 191, 1)));
        QCOMPARE(instant[0].requestId, 901);
        QCOMPARE(instant[0].amount, qint64(-20000));
        QCOMPARE(instant[0].rate, 8123.0);
        CListChangePosNlf limit(nullptr);
        limit.InitPacketEx(packetOf(*find(m_dealer.frames(), 179)));
        QCOMPARE(limit.count(), 1);
        QCOMPARE(int(limit[0].operation), 177);
        QCOMPARE(limit[0].amount, qint64(15000));
        QCOMPARE(limit[0].takeProfit, qint64(4500));
        QCOMPARE(limit[0].stopLoss, qint64(2500));
    }

    void positionsAndAccount()
    {
        // the last list: both positions, the limits changed
        const Frame* last = nullptr;
        // There is no break, so the last match wins; earlier lists show the account before the
        // limit change.
        for (const Frame& frame : m_data.frames())
            if (frame.type == 209)
                last = &frame;
        CListPositionNlf positions;
        positions.InitPacket(packetOf(*last));
        QCOMPARE(int(positions.live().size()), 2);
        // The order of the two positions is not assumed. The size check above makes index 1 valid.
        const CPositionNlf& euro = positions.live()[0].instrumentId == 1 ? positions.live()[0] : positions.live()[1];
        QCOMPARE(euro.amount, qint64(15000));
        QCOMPARE(euro.openRate, 13050.0);
        QCOMPARE(euro.takeProfit, qint64(4500));
        QCOMPARE(euro.stopLoss, qint64(2500));
        CUserInfoEx info;
        const Frame* user = nullptr;
        for (const Frame& frame : m_data.frames())
            if (frame.type == 213)
                user = &frame;
        QVERIFY(info.InitUserInfoWithStep(packetOf(*user)));
        QCOMPARE(info.name, QStringLiteral("Interop"));
        main_client::CMainClient* account = m_worker->accounts().findClient("Interop", "x");
        // The account belongs to the running worker, so its balance is read under its mutex, held
        // until the case ends.
        QMutexLocker lock(&account->mutex());
        QCOMPARE(info.balance, account->getDepo());
        // 1.5 lots and 2 lots at 0.4 per tenth of a lot
        QCOMPARE(info.balance, 5000.0 - 6.0 - 8.0);
    }

    void rejects()
    {
        CListReject expired;
        expired.InitPacket(packetOf(*find(m_dealer.frames(), 160)));
        CReject reject;
        QVERIFY(expired.GetTopReject(reject));
        QCOMPARE(int(reject.kind), 146);
        QCOMPARE(int(reject.code), 106);
        QCOMPARE(reject.text, QStringLiteral("Price expired. Request new price!"));
        CListReject range;
        // Refusals of instant requests have their own frame type and parser, filling the request
        // id and instantCode where the other form gives kind and code.
        range.InitPacketInstant(packetOf(*find(m_dealer.frames(), 194)));
        QVERIFY(range.GetTopReject(reject));
        QCOMPARE(reject.requestId, 21);
        QCOMPARE(reject.instantCode, 3100);
        QCOMPARE(reject.text, QStringLiteral("Market range is not supported in game mode."));
    }

    void statement()
    {
        CReportData report;
        CListInstrument instruments(nullptr);
        instruments.InitPacket(packetOf(*find(m_data.frames(), 90)));
        report.setInstruments(&instruments);
        CIdsObject session(nullptr, nullptr, nullptr);
        // Head, data and end are fed in turn to the same report, with the instrument list set
        // beforehand.
        report.InitHeadPacket_TW(packetOf(*find(m_data.frames(), 198)), session);
        QCOMPARE(report.reportId, 5);
        QCOMPARE(int(report.sortByte), 1);
        QCOMPARE(report.startBalance, 5000.0);
        QCOMPARE(report.endBalance, 5000.0 - 6.0 - 8.0);
        report.InitDataPacket_TW(packetOf(*find(m_data.frames(), 203)));
        report.InitEndPacket_TW(packetOf(*find(m_data.frames(), 199)));
        // The dealer's trades are on pairs the client knows, and its balance
        // changes are the statement's financial section.
        QVERIFY(!report.pairLists.empty());
        QVERIFY(report.tablesByType == 1);
    }
};

QTEST_MAIN(TestDealerInterop)
#include "tst_dealerinterop.moc"
