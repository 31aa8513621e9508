// Statements of a simulated account: the start, row and end frames byte
// for byte, the date range with both ends included, rows packed greedily
// into as few row frames as they fit and never split, the grouped form
// (instruments in list order, then the balance rows), the rows of closes
// by margin call and of paybacks, and texts cut so their length byte holds.
#include "modules/replaydealing/tests/common/bookfixture.h"

#include <QtTest>

#include <cmath>

using namespace gmdealer;
using namespace dealertest;
using main_client::CMainClient;

namespace {
struct ParsedRow
{
    int category = 0;
    double time = 0;
    int operation = 0;
    double amount = 0;
    QByteArray symbol;
    double price = 0;
    double profitLimit = 0;
    double lossLimit = 0;
    double commission = 0;
    double profit = 0;
    double balance = 0;
    double extra = 0;
    int textBytes = 0;
    QString text;
};

// The rows of one row frame, read independently of the dealer's writer;
// fails the test on a row cut short.
QVector<ParsedRow> readRows(const QByteArray& frame, qint32& reportId)
{
    QVector<ParsedRow> rows;
    const QByteArray body = bodyOf(frame);
    QDataStream in(body);
    in.setByteOrder(QDataStream::LittleEndian);
    in.setFloatingPointPrecision(QDataStream::DoublePrecision);
    in >> reportId;
    while (!in.atEnd()) {
        ParsedRow row;
        quint8 u8;
        qint32 i32;
        char symbol[6];
        in >> u8;
        row.category = u8;
        in >> row.time >> i32 >> row.amount;
        row.operation = i32;
        in.readRawData(symbol, 6);
        row.symbol = QByteArray(symbol, 6);
        in >> row.price >> u8 >> row.profitLimit >> row.lossLimit >> row.commission >> row.profit >> row.balance >>
            row.extra >> u8;
        row.textBytes = u8;
        for (int i = 0; i + 2 < row.textBytes; i += 2) {
            quint16 unit;
            in >> unit;
            row.text.append(QChar(unit));
        }
        quint16 zero = 1;
        in >> zero;
        if (in.status() != QDataStream::Ok || zero != 0) {
            qWarning("row cut short");
            return {};
        }
        rows.append(row);
    }
    return rows;
}

wire::OperatHeadReportFIO request(double from, double to, int operationType = 0, int sortOrder = 0)
{
    wire::OperatHeadReportFIO r;
    r.reportId = 77;
    r.from = from;
    r.to = to;
    r.operationType = uint8_t(operationType);
    r.sortOrder = uint8_t(sortOrder);
    return r;
}

QByteArray startFrame(int operationType, int sortOrder, double balance)
{
    return frameOf(198, Bytes().i32(77).u8(operationType).u8(sortOrder).f64(5000.0).f64(balance).data());
}

QByteArray endFrame()
{
    return frameOf(199, Bytes().i32(77).data());
}

// The opening and closing balances of a start frame.
QPair<double, double> balancesOf(const QByteArray& start)
{
    QDataStream in(bodyOf(start));
    in.setByteOrder(QDataStream::LittleEndian);
    in.setFloatingPointPrecision(QDataStream::DoublePrecision);
    qint32 id = 0;
    quint8 type = 0, order = 0;
    double opening = -1, closing = -1;
    in >> id >> type >> order >> opening >> closing;
    return {opening, closing};
}

QVector<ParsedRow> allRows(const std::vector<QByteArray>& frames)
{
    QVector<ParsedRow> rows;
    for (size_t i = 1; i + 1 < frames.size(); ++i) {
        qint32 id = 0;
        rows += readRows(frames[i], id);
        if (id != 77)
            return {};
    }
    return rows;
}
} // namespace

class tst_Reports : public QObject
{
    Q_OBJECT

private slots:
    void nothingSelectedGivesStartAndEnd_data();
    void nothingSelectedGivesStartAndEnd();
    void balanceRowBytes();
    void positionRowBytes();
    void rangeIncludesBothEnds();
    void rowsPackGreedilyAndWhole();
    void groupedByInstrumentThenBalance();
    void marginCallAndPaybackRows();
    void longTextsAreCut();
    void periodBalances_data();
    void periodBalances();
};

void tst_Reports::nothingSelectedGivesStartAndEnd_data()
{
    QTest::addColumn<bool>("withRows");
    QTest::addColumn<int>("operationType");
    QTest::newRow("empty history") << false << 0;
    QTest::newRow("range before every row") << true << 0;
    QTest::newRow("grouped, range before every row") << true << 2;
}

void tst_Reports::nothingSelectedGivesStartAndEnd()
{
    QFETCH(bool, withRows);
    QFETCH(int, operationType);
    BookFixture fixture;
    auto account = fixture.account();
    if (withRows)
        QVERIFY(account->ChangeDepo(6000.0f));
    const std::vector<QByteArray> frames =
        account->GetReport(request(fixture.clock - 2, fixture.clock - 1, operationType, 0));
    QCOMPARE(int(frames.size()), 2);
    // Nothing booked up to the period's end: it opens and closes on the
    // start deposit.
    QCOMPARE(frames[0], startFrame(operationType, 0, 5000.0));
    QCOMPARE(frames[1], endFrame());
}

void tst_Reports::balanceRowBytes()
{
    BookFixture fixture;
    auto account = fixture.account();
    QVERIFY(account->ChangeDepo(6000.0f));
    const std::vector<QByteArray> frames = account->GetReport(request(fixture.clock, fixture.clock));
    QCOMPARE(int(frames.size()), 3);
    QCOMPARE(frames[0], startFrame(0, 0, 6000.0));
    const QString text = QStringLiteral("Change balance");
    const QByteArray row = Bytes()
                               .u8(1)
                               .f64(fixture.clock)
                               .i32(8)
                               .f64(1000.0)
                               .raw("\0\0\0\0\0\0", 6)
                               .f64(0)
                               .u8(0)
                               .f64(0)
                               .f64(0)
                               .f64(0)
                               .f64(0)
                               .f64(6000.0)
                               .f64(0)
                               .u8(2 * text.size() + 2)
                               .utf16z(text)
                               .data();
    QCOMPARE(frames[1], frameOf(203, Bytes().i32(77).data() + row));
    QCOMPARE(frames[2], endFrame());
}

void tst_Reports::positionRowBytes()
{
    BookFixture fixture(7.5f);
    auto account = fixture.account();
    CPositionNlf open = fixture.position(EURUSD, 1.5, 13000.0f, 25.0, -1.0);
    ntPositionConfirmComm comm;
    account->AddPosition(open, comm);
    const std::vector<QByteArray> frames = account->GetReport(request(fixture.clock, fixture.clock));
    QCOMPARE(int(frames.size()), 3);
    const QString text = QStringLiteral("New trade");
    // The loss limit kept as -1.00 (none) goes out as 0.
    const QByteArray row = Bytes()
                               .u8(0)
                               .f64(fixture.clock)
                               .i32(1)
                               .f64(15000.0)
                               .raw("EURUSD", 6)
                               .f64(13000.0 * std::pow(10.0, -4))
                               .u8(0)
                               .f64(25.0)
                               .f64(0.0)
                               .f64(112.5)
                               .f64(0.0)
                               .f64(5000.0 - 112.5)
                               .f64(0.0)
                               .u8(2 * text.size() + 2)
                               .utf16z(text)
                               .data();
    QCOMPARE(frames[1], frameOf(203, Bytes().i32(77).data() + row));
}

void tst_Reports::rangeIncludesBothEnds()
{
    BookFixture fixture;
    auto account = fixture.account();
    const double first = fixture.clock;
    QVERIFY(account->ChangeDepo(6000.0f));
    fixture.clock = first + 0.5;
    QVERIFY(account->ChangeDepo(7000.0f));
    fixture.clock = first + 1.0;
    QVERIFY(account->ChangeDepo(8000.0f));
    fixture.clock = first + 1.5;
    QVERIFY(account->ChangeDepo(9000.0f));

    const QVector<ParsedRow> rows = allRows(account->GetReport(request(first + 0.5, first + 1.0)));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].time, first + 0.5);
    QCOMPARE(rows[0].balance, 7000.0);
    QCOMPARE(rows[1].time, first + 1.0);
    QCOMPARE(rows[1].balance, 8000.0);
}

void tst_Reports::rowsPackGreedilyAndWhole()
{
    BookFixture fixture;
    fixture.environment.setText(QStringLiteral("DDM006"), QString(126, QChar(0x4E2D)));
    auto account = fixture.account();
    // Rows of two sizes, so some packets end with room for a short row only.
    for (int i = 0; i < 700; ++i) {
        fixture.environment.setText(QStringLiteral("DDM006"), i % 3 ? QString(126, QChar(0x4E2D)) : QString("x"));
        QVERIFY(account->ChangeDepo(float(1000 + i)));
    }
    const std::vector<QByteArray> frames = account->GetReport(request(0, fixture.clock));
    QVERIFY(frames.size() > 4);
    QCOMPARE(uchar(frames.front()[0]), uchar(198));
    QCOMPARE(uchar(frames.back()[0]), uchar(199));
    QVector<ParsedRow> rows;
    for (size_t i = 1; i + 1 < frames.size(); ++i) {
        QCOMPARE(uchar(frames[i][0]), uchar(203));
        const int body = bodyOf(frames[i]).size();
        QVERIFY(body <= 65000);
        qint32 id = 0;
        const QVector<ParsedRow> packet = readRows(frames[i], id);
        QVERIFY(!packet.isEmpty());
        QCOMPARE(id, 77);
        int bytes = 0;
        for (const ParsedRow& row : packet)
            bytes += 85 + row.textBytes;
        QCOMPARE(body, 4 + bytes);
        // Greedy: the first row of the next packet would not have fitted.
        if (i + 2 < frames.size()) {
            qint32 next = 0;
            const ParsedRow following = readRows(frames[i + 1], next).front();
            QVERIFY(bytes + 85 + following.textBytes > 64996);
        }
        rows += packet;
    }
    QCOMPARE(rows.size(), 700);
    for (int i = 0; i < rows.size(); ++i)
        QCOMPARE(rows[i].balance, double(1000 + i));
}

void tst_Reports::groupedByInstrumentThenBalance()
{
    BookFixture fixture;
    auto account = fixture.account();
    ntPositionConfirmComm comm;
    CPositionNlf euro = fixture.position(EURUSD, 1.0, 13000.0f);
    account->AddPosition(euro, comm);
    CPositionNlf franc = fixture.position(USDCHF, -1.0, 12000.0f);
    account->AddPosition(franc, comm);
    QVERIFY(account->ChangeDepo(6000.0f));
    CPositionNlf euroClose = fixture.position(EURUSD, 1.0, 13010.0f);
    account->DeletePosition(euroClose, comm);
    CPositionNlf francClose = fixture.position(USDCHF, -1.0, 12000.0f);
    account->DeletePosition(francClose, comm);

    const QVector<ParsedRow> booked = allRows(account->GetReport(request(0, fixture.clock)));
    QCOMPARE(booked.size(), 5);
    QCOMPARE(booked[2].category, 1);

    for (int setting : {1, 256}) {
        const std::vector<QByteArray> frames =
            account->GetReport(request(0, fixture.clock, setting & 0xFF, setting >> 8));
        QCOMPARE(frames[0], startFrame(setting & 0xFF, setting >> 8, account->getDepo()));
        const QVector<ParsedRow> rows = allRows(frames);
        QCOMPARE(rows.size(), 5);
        // USD/CHF leads the instrument list, EUR/USD follows.
        QCOMPARE(rows[0].symbol, QByteArray("USDCHF"));
        QCOMPARE(rows[0].operation, 1);
        QCOMPARE(rows[1].symbol, QByteArray("USDCHF"));
        QCOMPARE(rows[1].operation, 2);
        QCOMPARE(rows[2].symbol, QByteArray("EURUSD"));
        QCOMPARE(rows[2].operation, 1);
        QCOMPARE(rows[3].symbol, QByteArray("EURUSD"));
        QCOMPARE(rows[3].operation, 2);
        QCOMPARE(rows[3].profit, 10.0);
        QCOMPARE(rows[4].category, 1);
        QCOMPARE(rows[4].operation, 8);
    }
}

void tst_Reports::marginCallAndPaybackRows()
{
    BookFixture fixture(0.25f);
    auto account = fixture.account();
    ntPositionConfirmComm comm;
    CPositionNlf open = fixture.position(GBPUSD, 1.0, 15000.0f);
    account->AddPosition(open, comm);
    QVERIFY(account->ChangeDepo(200.0f));
    fixture.quote(GBPUSD, 1.4750f);
    QCOMPARE(account->CheckForQuote(fixture.item(GBPUSD)).marginCall, uint8_t(1));

    const QVector<ParsedRow> rows = allRows(account->GetReport(request(0, fixture.clock)));
    QCOMPARE(rows.size(), 4);
    const ParsedRow& call = rows[2];
    QCOMPARE(call.operation, 14);
    QCOMPARE(call.text, QStringLiteral("Total losses have exceeded the size of the account"));
    QCOMPARE(call.amount, -10000.0);
    QCOMPARE(call.commission, 0.0);
    QCOMPARE(call.profit, -200.0);
    QCOMPARE(call.extra, -250.0);
    QCOMPARE(call.price, 1.475);
    QCOMPARE(call.balance, 0.0);
    const ParsedRow& payback = rows[3];
    QCOMPARE(payback.operation, 26);
    QCOMPARE(payback.commission, -2.5);
    QCOMPARE(payback.profit, 0.0);
    QCOMPARE(payback.balance, 2.5);
}

void tst_Reports::longTextsAreCut()
{
    BookFixture fixture;
    fixture.environment.setText(QStringLiteral("DDM006"), QString(200, QChar('w')));
    auto account = fixture.account();
    QVERIFY(account->ChangeDepo(6000.0f));
    const QVector<ParsedRow> rows = allRows(account->GetReport(request(0, fixture.clock)));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].textBytes, 254);
    QCOMPARE(rows[0].text, QString(126, QChar('w')));
}

void tst_Reports::periodBalances_data()
{
    // Periods against the bookings at first, +0.5, two at +1.0 and one at
    // +1.5 days (or at the stamp `lastStamp` when the clock was set back
    // before the last booking); the balances named by the index of the
    // booked row that carries them (-1: the start deposit).
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<int>("opening");
    QTest::addColumn<int>("closing");
    QTest::addColumn<int>("operationType");
    QTest::addColumn<double>("lastStamp");
    QTest::newRow("before the first deal") << -5.0 << -1.0 << -1 << -1 << 0 << 1.5;
    QTest::newRow("before the first deal, grouped") << -5.0 << -1.0 << -1 << -1 << 1 << 1.5;
    QTest::newRow("ending between deals") << -5.0 << 0.75 << -1 << 1 << 0 << 1.5;
    QTest::newRow("ending between deals, grouped") << -5.0 << 0.75 << -1 << 1 << 1 << 1.5;
    QTest::newRow("between deals on both ends") << 0.25 << 1.25 << 0 << 3 << 0 << 1.5;
    QTest::newRow("between deals, nothing within") << 0.6 << 0.9 << 1 << 1 << 0 << 1.5;
    QTest::newRow("ending at two deals' time, grouped") << 0.25 << 1.0 << 0 << 3 << 1 << 1.5;
    QTest::newRow("after the last deal") << 2.0 << 3.0 << 4 << 4 << 0 << 1.5;
    QTest::newRow("everything") << -5.0 << 2.0 << -1 << 4 << 0 << 1.5;
    // The clock set back between the fourth and the fifth booking: the last
    // booked row closes the period although an earlier one is stamped later.
    QTest::newRow("clock set back, everything") << -5.0 << 2.0 << -1 << 4 << 0 << 0.75;
    QTest::newRow("clock set back, everything, grouped") << -5.0 << 2.0 << -1 << 4 << 1 << 0.75;
    // Set back behind the first deal: the last booking is stamped before the
    // period although it came after every row within it. The statement opens
    // with the balance just before its first booked row, so that its rows'
    // balances follow from its opening, and the later booking is not in it.
    QTest::newRow("clock set back before the period") << 0.25 << 2.0 << 0 << 3 << 0 << -0.5;
    QTest::newRow("clock set back before the period, grouped") << 0.25 << 2.0 << 0 << 3 << 1 << -0.5;
    // The same with the period's first row the very first booking: it opens
    // with the start deposit.
    QTest::newRow("clock set back, period from the first deal") << -0.25 << 2.0 << -1 << 3 << 0 << -0.5;
}

// A statement for a period opens with the balance the last row before it
// carries and closes with that of its own last row, whatever the balance
// is today.
void tst_Reports::periodBalances()
{
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(int, opening);
    QFETCH(int, closing);
    QFETCH(int, operationType);
    QFETCH(double, lastStamp);
    BookFixture fixture(7.5f);
    auto account = fixture.account();
    const double first = fixture.clock;
    ntPositionConfirmComm comm;
    CPositionNlf euro = fixture.position(EURUSD, 1.0, 13000.0f);
    account->AddPosition(euro, comm);
    fixture.clock = first + 0.5;
    QVERIFY(account->ChangeDepo(6000.0f));
    fixture.clock = first + 1.0;
    CPositionNlf franc = fixture.position(USDCHF, -1.0, 12000.0f);
    account->AddPosition(franc, comm);
    QVERIFY(account->ChangeDepo(6500.0f));
    fixture.clock = first + lastStamp;
    QVERIFY(account->ChangeDepo(7000.0f));

    const QVector<ParsedRow> booked = allRows(account->GetReport(request(first - 10.0, first + 10.0)));
    QCOMPARE(booked.size(), 5);
    QVector<double> carried;
    for (const ParsedRow& row : booked)
        carried << row.balance;
    // Each booking moved the balance: a period's balances are told apart.
    for (int i = 0; i < carried.size(); ++i)
        QVERIFY(carried[i] != (i ? carried[i - 1] : 5000.0));
    const std::vector<QByteArray> frames = account->GetReport(request(first + from, first + to, operationType));
    QVERIFY(frames.size() >= 2);
    const QPair<double, double> balances = balancesOf(frames[0]);
    QCOMPARE(balances.first, opening < 0 ? 5000.0 : carried[opening]);
    QCOMPARE(balances.second, closing < 0 ? 5000.0 : carried[closing]);
    QCOMPARE(account->getDepo(), carried.last());
}

QTEST_MAIN(tst_Reports)
#include "tst_reports.moc"
