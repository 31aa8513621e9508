// The session's small parsers and calculators one by one: leverage tiers,
// user information, deal type, reports, service levels, deal options,
// rejects, platform information and the queries the dialogs ask.
#include "modkit/records/dealingrecords.h"
#include "modkit/text/helpers.h"
#include "modules/dealing/deal/reject.h"
#include "modules/dealing/idsproperty.h"
#include "modules/dealing/model/leverage.h"
#include "modules/dealing/model/platform.h"
#include "modules/dealing/model/userinfo.h"
#include "modules/dealing/protocol/bytes.h"
#include "modules/dealing/protocol/idspacket.h"
#include "modules/dealing/reports/reportdata.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/modalseam.h"
#include "modules/dealing/protocol/idsexception.h"
#include "modules/dealing/tests/common/fakedealer.h"
#include "modules/dealing/tests/common/recordingsession.h"

#include <QDialog>
#include "modules/dealing/tests/common/scripts.h"

#include <sys/utsname.h>

#include <QtTest>

#include <algorithm>
#include <cmath>

using namespace dealingtest;

namespace {
// Builds a packet the way the stream does: the body is framed under its type and the whole frame
// is fed through addDataInPacket. The parsers under test therefore see framed input rather than a
// hand-filled object. The consumed count is dropped because the frame is handed over in one call.
CIdsStreamPacket packetOf(int type, const QByteArray& body)
{
    CIdsStreamPacket packet;
    const QByteArray frame = FrameBytes(type, body);
    int used = 0;
    packet.addDataInPacket(frame.constData(), frame.size(), used);
    return packet;
}

// Writes the body of a type 205 packet: a 16-bit record count, then 9 bytes per record (instrument
// id, 32-bit start, 32-bit leverage). The default count of -1 writes the real number of records;
// another value makes the header promise more than the body holds, which the bounds tests need.
QByteArray leverage205(const QList<std::array<int, 3>>& records, int count = -1)
{
    std::vector<unsigned char> b;
    dealproto::ByteWriter w(b);
    w.u16(uint16_t(count < 0 ? records.size() : count));
    for (const auto& r : records) {
        w.u8(uint8_t(r[0]));
        w.i32(r[1]);
        w.i32(r[2]);
    }
    return bytesOf(b);
}

// Positions and prices for the leverage calculation, without a session.
class CInput : public Leverage::CLeverageInputInterface
{
public:
    bool IsLeverageEnable() const override { return enabled; }
    void Update() override { ++updates; }
    void Update(unsigned char) override { ++updates; }
    double GetBaseInstrumentPrice(unsigned) const override { return 1.0; }
    unsigned GetPositionCount() const override { return unsigned(positions.size()); }
    unsigned char GetPositionInstrumentIndicator(unsigned i) const override { return uint8_t(positions[int(i)].first); }
    double GetPositionLot(unsigned i) const override { return positions[int(i)].second; }
    // Returns the lot of the first position with this id and does not add up duplicates, so a test
    // should list an instrument once. Without a position the lot is 0.
    double GetInstrumentLot(unsigned char id) const override
    {
        for (const auto& p : positions)
            if (p.first == id)
                return p.second;
        return 0;
    }
    // Sums sizes regardless of direction and in millions: a lone position of -30000 contributes
    // 0.03, and opposite positions do not cancel out.
    double GetSummOfAllLot() const override
    {
        double sum = 0;
        for (const auto& p : positions)
            sum += std::fabs(p.second) / 1000000.0;
        return sum;
    }
    bool enabled = true;
    QList<QPair<int, double>> positions;
    mutable int updates = 0;
};
} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table for the
// slot of the same name, which then runs once per row. There is no shared setup or cleanup slot,
// so a test that replaces a process-wide hook, such as the modal runner or uname, has to put it
// back itself.
class TestSessionParts : public QObject
{
    Q_OBJECT

private slots:
    void leverageTiers()
    {
        auto input = std::make_unique<CInput>();
        // The manager takes ownership of the input, and this plain pointer is kept to change
        // positions between calculations. It may only be used while the manager lives.
        CInput* in = input.get();
        Leverage::CLeverageManager manager(std::move(input));
        // Three records give two instruments, because both records for 7 become tiers of one
        // instrument. A tier stops where the next one starts, so the first ends at 100000; the
        // last has no successor and runs to the largest 32-bit integer.
        manager.Initialize(Leverage::CIdsQuarneLeverageInitInterface(
            packetOf(205, leverage205({{7, 0, 100}, {7, 100000, 50}, {9, 0, 200}}))));
        QCOMPARE(manager.count(), 2);
        const auto& seven = manager.GetInstrument(7).tiers();
        QCOMPARE(int(seven.size()), 2);
        QCOMPARE(seven[0].GetStop(), 100000.0);
        QCOMPARE(seven[1].GetStop(), 2147483647.0);
        QCOMPARE(int(seven[1].GetLeverage()), 50);
        QCOMPARE(manager.GetInstrument(9).tiers()[0].GetStop(), 2147483647.0);
        // An unknown id throws instead of creating an empty instrument, which is why the bounds
        // test below asks IsInstrumentExist first.
        QVERIFY_EXCEPTION_THROWN(manager.GetInstrument(8), Leverage::CLeverageException);

        in->positions = {{7, 150000}};
        // The tiers are charged piecewise: the first 100000 at leverage 100 costs 1000 and the
        // remaining 50000 at leverage 50 costs another 1000, together 2000. The same size sold
        // must need the same deposit.
        QCOMPARE(manager.GetUsedDeposit(100000.0), 2000.0);
        in->positions = {{7, -150000}};
        QCOMPARE(manager.GetUsedDeposit(100000.0), 2000.0);

        // Against an open sale of 30000 a purchase may also reverse it.
        in->positions = {{7, -30000}};
        // The value -1 marks an output that was not written. The purchase opposes the sale of
        // 30000 and sets it to 60000: 30000 to close the sale and 30000 to open the reverse. The
        // further sale leaves its variable at -1, and the two maximum lots differ by exactly that
        // 60000.
        double reverse = -1;
        const double buy = manager.GetInstrumentMaxLot(7, 1000.0, Leverage::osBuy, reverse);
        QCOMPARE(reverse, 60000.0);
        double untouched = -1;
        const double sell = manager.GetInstrumentMaxLot(7, 1000.0, Leverage::osSell, untouched);
        QCOMPARE(untouched, -1.0);
        QCOMPARE(buy, sell + 60000.0);

        // Old rules without tiers, at the threshold.
        QCOMPARE(Leverage::CLeverageInstrument::GetOldLeverage(199999.99), 100.0);
        // The limit itself belongs to the lower leverage: 199999.99 still gets 100, while exactly
        // 200000 gets 20.
        QCOMPARE(Leverage::CLeverageInstrument::GetOldLeverage(200000.0), 20.0);
        // Initialising again replaces the table rather than adding to it, so an empty list leaves
        // no instruments behind.
        manager.Initialize(Leverage::CIdsQuarneLeverageInitInterface(packetOf(205, leverage205({}))));
        QCOMPARE(manager.count(), 0);
    }

    // Tiers are sorted by their start over the whole range a server can
    // send, where a difference of two starts does not fit an int.
    void leverageTiersSortOverTheWholeRange_data()
    {
        QTest::addColumn<QList<int>>("starts");
        QTest::newRow("far apart, in order") << QList<int>{-2000000000, 2000000000};
        QTest::newRow("far apart, reversed") << QList<int>{2000000000, -2000000000};
        // The smallest int is written as a subtraction because 2147483648 does not fit an int, so
        // negating that literal would not give an int. In the first two rows the starts lie
        // 4000000000 apart, beyond the int maximum of 2147483647, so a comparison by subtraction
        // could order them wrongly.
        QTest::newRow("extremes") << QList<int>{-2147483647 - 1, 0, 2147483647};
        QTest::newRow("near") << QList<int>{5, -5, 0};
    }
    void leverageTiersSortOverTheWholeRange()
    {
        QFETCH(QList<int>, starts);
        QList<std::array<int, 3>> records;
        for (int start : starts)
            records << std::array<int, 3>{7, start, 100};
        Leverage::CLeverageManager manager(std::make_unique<CInput>());
        manager.Initialize(Leverage::CIdsQuarneLeverageInitInterface(packetOf(205, leverage205(records))));
        const auto& tiers = manager.GetInstrument(7).tiers();
        // The sizes are compared first because QCOMPARE leaves the function on failure, which
        // keeps the index in the loop below within the tiers. Every record has the same id and
        // leverage, so only the start decides the order.
        QCOMPARE(int(tiers.size()), starts.size());
        QList<int> sorted = starts;
        std::sort(sorted.begin(), sorted.end());
        for (int i = 0; i < sorted.size(); ++i)
            QCOMPARE(tiers[size_t(i)].GetStart(), double(sorted[i]));
    }

    void leverageInputIsBoundedByTheBody_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("instruments");
        // The header takes 2 bytes, so 3 are left of the promised 1000 records, less than the 9
        // that one record needs. The next row has room for exactly one whole record out of three.
        // Reading has to stop at the last complete record, whatever the count says.
        QTest::newRow("1000 promised in 5 bytes") << leverage205({}, 1000) + QByteArray(3, 1) << 0;
        QTest::newRow("3 promised, 1 present") << leverage205({{7, 0, 100}}, 3) << 1;
        // Leverage is a divisor, so a tier of 0 would make the deposit infinite. The tier is
        // dropped, and since instrument 7 has no other, only 9 remains.
        QTest::newRow("a tier of leverage 0 is left out") << leverage205({{7, 0, 0}, {9, 0, 200}}) << 1;
        QTest::newRow("no body") << QByteArray() << 0;
    }
    void leverageInputIsBoundedByTheBody()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, instruments);
        Leverage::CLeverageManager manager(std::make_unique<CInput>());
        manager.Initialize(Leverage::CIdsQuarneLeverageInitInterface(packetOf(205, body)));
        QCOMPARE(manager.count(), instruments);
        double volume = 0;
        // Whatever survived the parsing must also be usable: the minimum deposit has to come out
        // as a finite number for each instrument that exists.
        for (unsigned char id : {7, 9})
            if (manager.IsInstrumentExist(id))
                QVERIFY(std::isfinite(manager.GetInstrument(id).GetMinDeposit(1000, 1000, volume)));
    }

    void userInformation_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("minimum");
        QTest::addColumn<qint64>("step");
        // Type 5 body of exactly 70 bytes, with a fixed 21-byte name field and the amounts as
        // 32-bit floats. The order and widths of the writes are the wire layout, so reordering
        // them shifts every later field.
        auto simple = [](float minimum) {
            std::vector<unsigned char> b;
            dealproto::ByteWriter w(b);
            w.bytes("trader\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 21);
            w.f32(minimum);
            w.f32(50.0f);
            w.f32(1000.0f);
            w.f64(1.5);
            w.f64(2.5);
            w.i32(100);
            w.f64(0);
            w.i32(0);
            w.i32(19);
            w.u8(0);
            return bytesOf(b);
        };
        // Type 201 body: the amounts are doubles, and the name follows the 79 fixed bytes as
        // zero-terminated UTF-16 instead of standing at the front.
        auto extended = [](double minimum) {
            std::vector<unsigned char> b;
            dealproto::ByteWriter w(b);
            w.f64(minimum);
            w.f64(50);
            w.f64(1000);
            w.f64(1.5);
            w.f64(2.5);
            w.i32(100);
            w.f64(0);
            w.i32(0);
            w.i32(0);
            w.u8(22);
            w.u8(1);
            w.i64(0);
            w.i64(0);
            w.u8(0);
            return bytesOf(b) + Utf16(QStringLiteral("Ann")) + QByteArray(2, 0);
        };
        std::vector<unsigned char> b;
        dealproto::ByteWriter w(b);
        w.i64(500);
        w.i64(900);
        w.i64(0);
        // Three 64-bit integers take 24 bytes and zeros fill the body up to 70. The amounts are
        // already whole units here, so the 500 comes through without the factor of 10,000 that the
        // other two forms apply.
        QByteArray step = bytesOf(b) + QByteArray(70 - 24, 0);
        QTest::newRow("5 with 0.1") << 5 << simple(0.1f) << qint64(1000) << qint64(1000);
        // The same input gives different results by form. Type 5 first rounds 0.01234 to three
        // decimals, and 0.012 x 10,000 is 120. Type 201 scales directly to 123.4 and arrives at
        // 123. In both forms the expected step equals the minimum.
        QTest::newRow("5 with 0.01234 rounds first") << 5 << simple(0.01234f) << qint64(120) << qint64(120);
        QTest::newRow("201 with 0.01234") << 201 << extended(0.01234) << qint64(123) << qint64(123);
        // 0.043 x 10,000 is 429.99999999999994 in a double: the nearest
        // whole unit, not the integer part.
        QTest::newRow("5 with 0.043") << 5 << simple(0.043f) << qint64(430) << qint64(430);
        QTest::newRow("201 with 0.043") << 201 << extended(0.043) << qint64(430) << qint64(430);
        QTest::newRow("201 with 0.57") << 201 << extended(0.57) << qint64(5700) << qint64(5700);
        QTest::newRow("213 with step 0") << 213 << step << qint64(500) << qint64(0);
    }
    void userInformation()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, body);
        QFETCH(qint64, minimum);
        QFETCH(qint64, step);
        CUserInfoEx info;
        const CIdsStreamPacket packet = packetOf(type, body);
        const bool read = type == 5 ? info.InitSimplePacket(packet)
            : type == 201           ? info.InitExtendedPacket(packet)
                                    : info.InitUserInfoWithStep(packet);
        QVERIFY(read);
        QCOMPARE(qint64(info.minimumAmount), minimum);
        QCOMPARE(qint64(info.amountStep), step);
        // A refused (short) packet keeps what was read.
        QVERIFY(!info.InitSimplePacket(packetOf(5, body.left(69))));
        QCOMPARE(qint64(info.minimumAmount), minimum);
        if (type == 201)
            QCOMPARE(info.name, QStringLiteral("Ann"));
    }

    void accountKindsAndQueries_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("account");
        QTest::addColumn<bool>("banner");
        QTest::newRow("0") << 0 << 0 << false;
        QTest::newRow("20") << 20 << 0 << false;
        QTest::newRow("22") << 22 << 2 << true;
        QTest::newRow("19") << 19 << 4 << true;
        QTest::newRow("255") << 255 << 4 << true;
    }
    void accountKindsAndQueries()
    {
        QFETCH(int, kind);
        QFETCH(int, account);
        QFETCH(bool, banner);
        CRecordingHost host;
        CIdsProperty settings;
        // The setting is switched off on purpose: the rows that expect a banner show that kinds
        // 22, 19 and 255 display it regardless of this setting.
        settings.showBanner = false;
        QObject owner;
        CIdsObject session(nullptr, &owner, &settings);
        session.userInfo().accountKind = uint8_t(kind);
        QCOMPARE(session.GetTypeAccount(), account);
        QCOMPARE(session.isShowBanner(), banner);
        QCOMPARE(session.GetRiskAll(0), 0);
        QCOMPARE(session.GetNextProcessId(), 1);
        QCOMPARE(session.GetNextProcessId(), 2);
        // Stopping the session restarts the process ids, so the next one is 1 again and not 3. An
        // id is therefore unique only within one run of a session.
        session.StopIdsSession(tctServer);
        QCOMPARE(session.GetNextProcessId(), 1);
        QCOMPARE(getProtocolOperation(1), 2);
        QCOMPARE(getProtocolOperation(3), 1);
        QCOMPARE(getProtocolOperation(7), 0);
        QCOMPARE(session.GetColorProfitLoss(true).rgba(), QRgb(0xff07be14));
        QCOMPARE(session.GetColorProfitLoss(false).rgba(), QRgb(0xffff0000));
        // The service name comes from serviceKind, which is separate from the accountKind the row
        // has set, so the answer is the same for each row.
        session.userInfo().serviceKind = 19;
        QCOMPARE(session.GetTypeDefaultNeedService(), QStringLiteral("Gold"));
    }

    void entryPointsWhileNotWorking()
    {
        CRecordingHost host;
        CIdsProperty settings;
        QObject owner;
        CIdsObject session(nullptr, &owner, &settings);
        QStringList shown;
        // Replaces the modal loop so that a dialog is recorded by its title and answered with 1
        // instead of blocking the test while it waits for a user.
        dealing::setModalRunner([&shown](QDialog& dialog) {
            shown << dialog.windowTitle();
            return 1;
        });
        fxdChangePos record{};
        QCOMPARE(session.SetPosition(&record), 1);
        QCOMPARE(session.SetPosition(nullptr), 1);
        // The two SetPosition calls together raise exactly one dialog, although both return 1. The
        // orphan session, created without an owner, also returns 1 but adds no dialog, so the list
        // stays at one entry.
        QCOMPARE(shown, QStringList{QStringLiteral("Attention!")});
        CIdsObject orphan(nullptr, nullptr, &settings);
        QCOMPARE(orphan.SetPositionWizard(&record), 1);
        QCOMPARE(shown.size(), 1);
        fxdPosition positions[2];
        // The count works in both directions: it goes in as the size of the array, 2, and comes
        // back as the number of positions filled, 0 here. Without an array the call reports 1
        // instead of 0.
        fxdListPositions list{2, positions};
        QCOMPARE(session.FillInfoAboutPos(&list), 0);
        QCOMPARE(list.count, 0);
        fxdListPositions none{2, nullptr};
        QCOMPARE(session.FillInfoAboutPos(&none), 1);
        // The runner holds a reference to the local list, so it has to be removed before that list
        // goes out of scope; a later dialog would otherwise write to a dead object.
        dealing::setModalRunner(nullptr);
    }

    void reportIds()
    {
        CReportData report;
        // Starts at the largest int to show that the next framed id wraps to 1 instead of
        // overflowing.
        report.reportId = 2147483647;
        QCOMPARE(report.getNewReportId(vrFramed), 1);
        QCOMPARE(report.getNewReportId(vrFramed), 2);
        // A single report uses id 0 and resets the counter as well, which is why the framed
        // request further down gets 1 again and not 3.
        QCOMPARE(report.getNewReportId(vrSingle), 0);
        QVERIFY(!report.isReadyReport());
        // A framed packet of another id is refused.
        report.getNewReportId(vrFramed);
        QVERIFY_EXCEPTION_THROWN(report.InitEndPacket_TW(packetOf(199, QByteArray::fromHex("09000000"))),
                                 IdsReportException);
        // The id is little-endian, so these bytes are 1, the id just handed out. The refused
        // packet carrying 9 did not disturb the pending report, and this one is accepted.
        report.InitEndPacket_TW(packetOf(199, QByteArray::fromHex("01000000")));
    }

    void clientTextsAreBoundedByTheBody_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("third");
        const QByteArray a = Utf16("A") + QByteArray(2, 0);
        // After a 4-byte field each text has a length byte that counts bytes, terminator included:
        // "A" is 4, "Ann" is 8 and an empty text is 2.
        QTest::newRow("four texts") << QByteArray::fromHex("01000000") + char(4) + a + char(4) + a + char(8) +
                Utf16("Ann") + QByteArray(2, 0) + char(2) + QByteArray(2, 0)
                                    << true << QStringLiteral("Ann");
        // Lengths 255 and 127 are both tried because 0xff becomes -1 where char is signed, and a
        // plain "too long" check would miss it, whereas 0x7f stays positive either way.
        QTest::newRow("length 255 past the body") << QByteArray::fromHex("01000000ff41004100") << false << QString();
        QTest::newRow("length past the body") << QByteArray::fromHex("010000007f4100") << false << QString();
    }
    void clientTextsAreBoundedByTheBody()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, read);
        QFETCH(QString, third);
        fio::CFioReport fio;
        QCOMPARE(fio.InitPacket(packetOf(202, body)), read);
        QCOMPARE(fio.third, third);
    }

    void reportHead()
    {
        CRecordingHost host;
        CIdsProperty settings;
        QObject owner;
        CIdsObject session(nullptr, &owner, &settings);
        session.reports().startBalance = 1000;
        session.reports().endBalance = 1234.5;
        session.reports().fio.third = QString(QChar(1040)) + "B";
        session.reports().fio.second = QStringLiteral("a@b");
        session.userInfo().accountKind = 0;
        QString html;
        session.CreateHeadInfo(html, true);
        // With the flag set, nothing is written at all; the second call then builds the full head
        // into the same string.
        QCOMPARE(html, QString());
        session.CreateHeadInfo(html, false);
        // Encodes each UTF-16 unit as a decimal character reference, so "@" becomes &#64; and the
        // Cyrillic letter 1040 becomes &#1040;. Labels and user data are both expected in this
        // form, which keeps markup characters in a name from being read as HTML.
        auto H = [](const QString& t) {
            QString out;
            for (const QChar c : t)
                out += QStringLiteral("&#%1;").arg(c.unicode());
            return out;
        };
        QString start, end;
        // The visible amounts come from the shared formatter, so this test pins the surrounding
        // HTML and the plain sdval and x:num values, not the money format itself.
        GetDecimalValueMoney(start, 1000.0, 2, MoneySignBefore, QStringLiteral("$"));
        GetDecimalValueMoney(end, 1234.5, 2, MoneySignBefore, QStringLiteral("$"));
        const QString expected = QStringLiteral("<p align=\"center\"><b><font size=\"+2\">") +
            H("Transaction report starting from") + " " + "</font></b></p>" + "<table width=\"100%\"  border=\"0\">" +
            "<tr><td width=\"33%\" ><div align=\"right\"><b>" + H("Account number") +
            " : </b></div></td><td width=\"67%\" >" + H("*****") + "</td></tr>" + "<tr><td ><div align=\"right\"><b>" +
            H("Full name") + " : </b></div></td><td>&#1040;&#66;</td></tr>" + "<tr><td ><div align=\"right\"><b>" +
            H("Email") + " : </b></div></td><td>" + H("a@b") + "</td></tr>" + "<tr><td ><div align=\"right\"><b>" +
            H("Type of Report") + " : </b></div></td><td> , </td></tr>" +
            "<tr><td width=\"33%\"><div align=\"right\"><b>" + H("Account balance at the beginning of period") +
            ":</b></div></td><td width=\"67%\" sdval=\"1000.00\" sdnum=\"1033;1033;#,##0.00\" x:num=\"1000.00\">" +
            start + "</td></tr>" + "<tr><td><div align=\"right\"><b>" + H("Account balance at the end of period") +
            ":</b></div></td><td sdval=\"1234.50\" sdnum=\"1033;1033;#,##0.00\" x:num=\"1234.50\">" + end +
            "</td></tr>" + "</table></font>";
        QCOMPARE(html, expected);
        // Kind 1: no name and e-mail rows.
        session.userInfo().accountKind = 1;
        // A fresh string keeps the rows of the first head out of the search. The labels are
        // searched in encoded form, because the plain words would not be found even if the rows
        // were present.
        QString demo;
        session.CreateHeadInfo(demo, false);
        QVERIFY(!demo.contains(H("Full name")));
        QVERIFY(!demo.contains(H("Email")));
    }

    void serviceLevels_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("path");
        QTest::newRow("204 platinum") << 204 << QStringLiteral(":/platinumLevel.png");
        QTest::newRow("101 base") << 101 << QStringLiteral(":/baseLevel.png");
        QTest::newRow("999 none") << 999 << QString();
    }
    void serviceLevels()
    {
        QFETCH(int, id);
        QFETCH(QString, path);
        CRecordingHost host;
        QObject owner;
        CIdsObject session(nullptr, &owner, nullptr); // loads the pictures
        service::Levels levels;
        QVERIFY(levels.InitPacket(packetOf(212, Tariff(id, QStringLiteral("Name")))));
        QCOMPARE(levels.PicturePath(), path);
        // The picture pointer is set even for an unknown id such as 999; it then points to a null
        // picture. Callers have to test isNull, not just the pointer.
        QVERIFY(levels.ServicePicture());
        QCOMPARE(levels.ServicePicture()->isNull(), path.isEmpty());
        QCOMPARE(levels.GetTariffInfo().GetTafiffName(), QStringLiteral("Name"));
        service::Levels second;
        second.InitPacket(packetOf(212, Tariff(id, QStringLiteral("Other"))));
        QVERIFY(second == levels); // equal by id: the session keeps the first name
        QVERIFY(!levels.InitPacket(packetOf(212, QByteArray(9, 1))));
    }

    void dealOptions_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("delay");
        QTest::newRow("scrambled 2000") << DealOptions("<P BtnCancelInstant=\"2000\"/>") << 2000;
        QTest::newRow("plain 150") << DealOptions("<P BtnCancelInstant=\"150\"/>", false) << 150;
        QTest::newRow("without the attribute") << DealOptions("<P Other=\"1\"/>") << -1;
        // The body is one byte, a 16-bit little-endian length m, then m bytes of text. This row
        // has m = 0, and the next promises 10 bytes but holds 3. Neither yields a text, so the
        // earlier delay stands, unlike a readable text without the attribute, which resets it to
        // -1.
        QTest::newRow("m = 0 keeps the delay") << QByteArray::fromHex("010000") << 777;
        QTest::newRow("m past the body keeps it") << QByteArray::fromHex("010a00414243") << 777;
    }
    void dealOptions()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, delay);
        dealOptions::Packet options;
        QCOMPARE(options.delay(), -1);
        // Loads 777 first so that "left unchanged" can be told apart from -1, which means no delay
        // was given.
        options.InitPacket(packetOf(215, DealOptions("<P BtnCancelInstant=\"777\"/>")));
        QCOMPARE(options.delay(), 777);
        options.InitPacket(packetOf(215, body));
        QCOMPARE(options.delay(), delay);
    }

    void rejectForms_data()
    {
        QTest::addColumn<int>("form"); // 0 plain, 1 text, 2 instant
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("requestId");
        // The plain form is one byte, a 16-bit little-endian code (2a00 is 42) and optional UTF-16
        // text up to the end of the body. Three bytes are thus the minimum, and a trailing odd
        // byte is ignored, as the row giving "AB" shows.
        QTest::newRow("plain of 3 bytes") << 0 << QByteArray::fromHex("022a00") << 1 << 42 << QString() << 0;
        QTest::newRow("plain with text") << 0 << Reject(2, 42, "Nine lett") << 1 << 42 << "Nine lett" << 0;
        QTest::newRow("plain odd byte") << 0 << QByteArray::fromHex("022a004100420043") << 1 << 42 << "AB" << 0;
        QTest::newRow("plain of 2 bytes") << 0 << QByteArray::fromHex("022a") << 0 << 0 << QString() << 0;
        // This form carries text only; the code 106 is supplied by the caller through InitPacket.
        QTest::newRow("not working time") << 1 << Utf16("Closed") << 1 << 106 << "Closed" << 0;
        // The request id comes first and the code follows at offset 4. As 768 and 3100 differ, a
        // code read from the wrong offset would show up.
        QTest::newRow("instant, code at 4") << 2 << InstantReject(768, 3100, "No") << 1 << 3100 << "No" << 768;
        QTest::newRow("instant, length past the body")
            << 2 << InstantReject(5, 0, "Nope").left(12) << 1 << 0 << "N" << 5;
        QTest::newRow("instant of 9 bytes") << 2 << InstantReject(5, 0, "").left(9) << 0 << 0 << QString() << 0;
    }
    void rejectForms()
    {
        QFETCH(int, form);
        QFETCH(QByteArray, body);
        QFETCH(int, count);
        QFETCH(int, code);
        QFETCH(QString, text);
        QFETCH(int, requestId);
        CListReject list;
        const CIdsStreamPacket packet = packetOf(form == 2 ? 194 : form == 1 ? 106 : 160, body);
        if (form == 0)
            list.InitPacket(packet);
        else if (form == 1)
            list.InitPacket(packet, 0, 106);
        else
            list.InitPacketInstant(packet);
        QCOMPARE(list.count(), count);
        CReject top;
        // A marker value: on an empty list GetTopReject returns false and must leave the caller's
        // record as it was, so 99 has to survive.
        top.code = 99;
        QCOMPARE(list.GetTopReject(top), count > 0);
        if (count == 0) {
            QCOMPARE(int(top.code), 99);
            return;
        }
        // Instant rejects keep their code in a field of its own, so the field to compare depends
        // on the form.
        QCOMPARE(int(form == 2 ? top.instantCode : top.code), code);
        QCOMPARE(top.text, text);
        QCOMPARE(top.requestId, requestId);
    }

    void platformInformation()
    {
        // When uname fails, the version falls back to the bare system name instead of an empty or
        // half-filled string.
        Utils::SystemInfo::SetUname([](utsname*) { return -1; });
        QCOMPARE(QString::fromStdString(Utils::SystemInfo::GetOSVersion()), QStringLiteral("Linux"));
        Utils::SystemInfo::SetUname([](utsname* out) {
            std::memset(out, 0, sizeof(*out));
            std::strcpy(out->sysname, "Linux");
            std::strcpy(out->machine, "x86_64");
            std::strcpy(out->release, "6.1");
            return 0;
        });
        QCOMPARE(QString::fromStdString(Utils::SystemInfo::GetOSVersion()), QStringLiteral("Linux x86_64, 6.1"));
        // The object has to be created while the fake uname is still in place. Its text is checked
        // after the hook is removed and still shows release 6.1, so the system data is taken at
        // construction.
        const Information::Platform platform;
        Utils::SystemInfo::SetUname(nullptr);
        QVERIFY(platform.xml().contains(QStringLiteral("OSExtension=\"Linux x86_64, 6.1\"")));
        QVERIFY(platform.xml().contains(QStringLiteral("TerminalExtension=\"Vormi 1.6.0 (209)\"")));
        QVERIFY(platform.xml().contains(QStringLiteral("DesktopResolution=")));
        // The length is counted in encoded bytes, not in characters. The body is a byte of 1, this
        // length as 16-bit little-endian (300 would be 2c 01) and then the scrambled text, hence n
        // + 3.
        const int n = platform.xml().toLocal8Bit().size();
        QCOMPARE(platform.Length(), n + 3);
        QCOMPARE(int(platform.Body()[0]), 1);
        QCOMPARE(int(platform.Body()[1] | (platform.Body()[2] << 8)), n);
        // The buffer has one byte more than the text, and left(n) drops it before the round trip
        // is compared with the original XML.
        QByteArray plain(n + 1, 0);
        Decrypt(reinterpret_cast<const char*>(platform.Body() + 3), unsigned(n), plain.data());
        QCOMPARE(QString::fromLocal8Bit(plain.left(n)), platform.xml());
    }

    void marketRanges()
    {
        market_ranges::CMarketRanges ranges;
        QVERIFY(ranges.InitPacket(packetOf(185, MarketRanges(7, 1, -1, 0, 50))));
        market_ranges::idsChangeTypeDeal out{};
        // The process id comes from the caller, while deal type and range come from the packet.
        // The range of -1 checks that the sign survives the copy.
        ranges.fillProtocolData(out, 12);
        QCOMPARE(out.processId, 12);
        QCOMPARE(int(out.dealType), 1);
        QCOMPARE(int(out.marketRange), -1);
        // An 11-byte body is too short and is refused, and the maximum of 50 read before stays in
        // place.
        QVERIFY(!ranges.InitPacket(packetOf(185, QByteArray(11, 0))));
        QCOMPARE(int(ranges.maximumRange), 50);
    }
};

// Several tests create dialogs or pictures, which need the application object this macro sets up.
// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_MAIN(TestSessionParts)
#include "tst_sessionparts.moc"
