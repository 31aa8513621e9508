// The price series through the real core, beside the real history store,
// stand-ins of the main window with its status bar, and scripted quote
// servers on the loopback: a chart's array makes a head and a dependent
// series, history is asked, stored and shown, live quotes reach a 5-minute
// view, the time frame changes, the workspace and undo restore the series,
// and the connection icon follows the quote server.
#include "core/app/core.h"
#include "core/testing/fixturehost.h"
#include "core/testing/xercesscope.h"
#include "modkit/gui/propertyhead.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/historystorerecords.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/propertyrecords.h"
#include "modkit/records/dparecords.h"
#include "modkit/records/quoterecords.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/settings/xmlworkdata.h"
#include "modkit/testing/testenvironment.h"
#include "modules/quotes/tests/realtime/linescriptserver.h"
#include "modules/quotes/tests/series/fixtures/seriespeers_protocol.h"

#include <QLabel>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {
const int kWait = 20000;

coreNameInstrument euro(char letter, int count)
{
    coreNameInstrument out;
    std::memset(&out, 0, sizeof(out));
    out.name[0] = 'E';
    out.name[1] = 'U';
    out.name[2] = 'R';
    std::strcpy(out.symbol, "Middle");
    out.period = {letter, count, 0};
    return out;
}

// A trading day within the views' default five days: two days back, moved
// off the weekend, at 10:00 UTC.
QDateTime tradingDay()
{
    QDateTime day = QDateTime::currentDateTimeUtc().addDays(-2);
    if (day.date().dayOfWeek() == 6)
        day = day.addDays(-1);
    if (day.date().dayOfWeek() == 7)
        day = day.addDays(-2);
    return QDateTime(day.date(), QTime(10, 0, 0), Qt::UTC);
}

QByteArray stamp(const QDateTime& moment)
{
    return moment.toString(QStringLiteral("hh:mm:ss dd/MM/yyyy")).toLatin1();
}

fxtrCandle lastCandle(const fxDataPointArray* line)
{
    fxtrCandle out;
    std::memset(&out, 0, sizeof(out));
    if (line && line->pointCount > 0)
        std::memcpy(&out, static_cast<const char*>(line->points) + size_t(line->pointCount - 1) * 24, 24);
    return out;
}
} // namespace

class TestSeriesCore : public QObject, public fxtest::CoreDriver
{
    Q_OBJECT

    fxtest::XercesScope m_xerces;
    fxtest::TestEnvironment m_env;
    LineScriptServer m_rt;
    LineScriptServer m_ht;
    void* m_candle = nullptr;
    void* m_peers = nullptr;
    void* m_store = nullptr;
    void* m_view = nullptr;
    void* m_head = nullptr;
    QDateTime m_day;

    int peers(int message, FX_WPARAM wparam = 0) { return sendTo(m_peers, message, wparam, 0); }
    fxDataPointArray* viewLine()
    {
        fxDataPointArray* line = nullptr;
        coreOutDpaLine request{1, &line};
        send(CORE_GET_OUT_DPA_LINE, m_view, &request);
        return line;
    }
    int storedMinutes()
    {
        SYMBOL_NAME_PERIOD name;
        std::memset(&name, 0, sizeof(name));
        std::strcpy(name.owner, iface::OwnerTolmar);
        name.instrument = euro('I', 1);
        void* symbol = nullptr;
        if (sendTo(m_store, DS_OPEN_SYMBOL, reinterpret_cast<FX_WPARAM>(&name), reinterpret_cast<FX_LPARAM>(&symbol)) !=
            0)
            return -1;
        GET_SYMBOL_DATA_REQUEST request;
        std::memset(&request, 0, sizeof(request));
        request.symbol = symbol;
        request.mode = DS_READ_OLDEST;
        request.count = 300000;
        sendTo(m_store, DS_GET_SYMBOL_DATA_COUNT_SEND, reinterpret_cast<FX_WPARAM>(&request), 0);
        return request.count;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_env.IsValid());
        m_day = tradingDay();
        QVERIFY(m_rt.listen());
        QVERIFY(m_ht.listen());
        m_rt.listLines = "EUR M Euro Middle 5\r\n";
        m_ht.listLines = "EUR M Euro Middle 5\r\n";
        for (int m = 1; m <= 3; ++m)
            m_ht.historyLines += "EUR M M1 " + stamp(m_day.addSecs(60 * m)) + " 1.1 1.3 1.0 1.2 10\r\n";

        const QString root = m_env.Path() + "/root";
        const QString etc = root + "/share/apps/quarneforex/etc";
        QVERIFY(QDir().mkpath(etc));
        QVERIFY(QDir().mkpath(m_env.Home() + "/.quarneforex"));
        QFile config(etc + "/transport.cfg");
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(QStringLiteral("[Address FxV1]\nPort RT First=%1\nPort RT Second=%1\nPort HT First=%2\n"
                                    "Port HT Second=%2\nAddress RT First=127.0.0.1\nAddress RT Second=127.0.0.1\n"
                                    "Address HT First=127.0.0.1\nAddress HT Second=127.0.0.1\n")
                         .arg(m_rt.port())
                         .arg(m_ht.port())
                         .toLatin1());
        config.close();

        m_core.reset(new CCore());
        m_core->SetPaths(root, m_env.Home());
        QCOMPARE(m_core->LoadModule(fixturePath("fxfix_seriespeers"), nullptr), 0);
        QCOMPARE(m_core->LoadModule(QStringLiteral(HISTORY_MODULE_PATH), nullptr), 0);
        QCOMPARE(m_core->LoadModule(QStringLiteral(QUOTE_MODULE_PATH), nullptr), 0);
        m_core->InitializeModules(&SendMessageCallback, &PostMessageCallback);
        m_core->BroadcastMessage(CORE_CREATE_INTERFACE, 0, 0);
        m_peers = m_core->FirstInterface(iface::MainWindow, iface::OwnerTolmar, "");
        QVERIFY(m_peers);
        const QByteArray work = m_env.WorkFolder().toUtf8();
        peers(SERIESPEERS_SET_WORK_FOLDER, reinterpret_cast<FX_WPARAM>(work.constData()));
        m_core->BroadcastMessage(CORE_START_MODULE, 0, 0);
        m_core->BroadcastMessage(CORE_MAINWINDOW_ISLOADING, 0, 0);
        m_candle = m_core->FirstInterface(iface::Candle, iface::OwnerTolmar, iface::CandleObject);
        m_store = m_core->FirstInterface(iface::DataStore, iface::OwnerTolmar, "");
        QVERIFY(m_candle);
        QVERIFY(m_store);
        QTRY_VERIFY_WITH_TIMEOUT(m_rt.received.value(0).contains("STAR\r\n"), kWait);
    }

    void cleanupTestCase()
    {
        if (m_core) {
            m_core->BroadcastMessage(CORE_MAINWINDOW_ISCLOSE, 0, 0);
            m_core->BroadcastMessage(CORE_STOP_MODULE, 0, 0);
        }
        m_core.reset();
    }

    // The chart's array makes a head series and a dependent series on it;
    // the limits the core gathers make the head read the store and ask the
    // history server with tag 1.
    void chartArrayMakesHeadAndDependent()
    {
        coreDemandsIndicator demand;
        std::memset(&demand, 0, sizeof(demand));
        demand.provider = m_candle;
        demand.instrument = euro('I', 1);
        send(CORE_CREATE_DPA, &demand);
        m_view = demand.dpa;
        QVERIFY(m_view);
        CORE_OBJECT_SYSTEM chart{m_peers, nullptr};
        send(CORE_SUBSCRIBE_DPA, m_view, &chart);
        coreNameDpa name;
        std::memset(&name, 0, sizeof(name));
        send(CORE_GET_NAME_DPA, m_view, &name);
        QCOMPARE(name.notView, 0);
        QCOMPARE(name.owner.handle, m_candle);
        fxDataPointArray* line = viewLine();
        QVERIFY(line);
        QCOMPARE(line->columnCount, 6);

        QTRY_VERIFY_WITH_TIMEOUT(m_ht.received.join().contains("HIST\r\nEUR M M1 "), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(m_rt.received.last().contains("REQU\r\nEUR M"), kWait);
    }

    // The answer to the request with tag 1 is shown and stored once.
    void historyIsShownAndStored()
    {
        QTRY_COMPARE_WITH_TIMEOUT(viewLine()->pointCount, 3, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(storedMinutes(), 3, kWait);
        QVERIFY(peers(SERIESPEERS_UPDATES, 1) >= 1);
    }

    // A time-frame change of the view's owner: the array takes the period,
    // and the chart hears of a recalculation.
    void timeFrameChangeRecalculates()
    {
        const int updates = peers(SERIESPEERS_UPDATES, 1);
        coreOwnerChangeTimeFrame change;
        std::memset(&change, 0, sizeof(change));
        change.instrument = euro('I', 5);
        send(CORE_CHANGE_OWNER_TIMEFRAME, m_view, &change);
        QCOMPARE(int(viewLine()->instrument.period.count), 5);
        QCOMPARE(peers(SERIESPEERS_UPDATES, 1), updates + 1);
        const fxDataPointArray* line = viewLine();
        QCOMPARE(line->pointCount, 1);
        QCOMPARE(QDateTime::fromSecsSinceEpoch(lastCandle(line).time, Qt::UTC), m_day.addSecs(300));
        QCOMPARE(lastCandle(line).volume, 30.f);
    }

    // A live quote of the head's last minute changes the 5-minute candle.
    void liveQuoteUpdatesTheFiveMinuteCandle()
    {
        const int updates = peers(SERIESPEERS_UPDATES, 0);
        m_rt.push("EUR M " + stamp(m_day.addSecs(150)) + " 1.4567 1\r\n");
        QTRY_VERIFY_WITH_TIMEOUT(peers(SERIESPEERS_UPDATES, 0) > updates, kWait);
        const fxtrCandle last = lastCandle(viewLine());
        QCOMPARE(QDateTime::fromSecsSinceEpoch(last.time, Qt::UTC), m_day.addSecs(300));
        QCOMPARE(last.close, 1.4567f);
        QCOMPARE(last.high, 1.4567f);
    }

    // The workspace keeps "fxCandle": a load after a change restores it.
    void workspaceRoundTrip()
    {
        coreXmlFile file;
        std::memset(&file, 0, sizeof(file));
        const QString path = m_env.WorkFolder() + "/workspace.xml";
        for (int i = 0; i < path.size(); ++i)
            file.path[i] = path.at(i).unicode();
        send(CORE_OPEN_XML, &file, reinterpret_cast<const void*>(1));
        QVERIFY(file.document);
        coreSzCreateNode create;
        std::memset(&create, 0, sizeof(create));
        create.node.document = file.document;
        create.force = 1;
        std::strcpy(create.name, "Chart");
        send(CORE_CREATE_NODE, &create);
        QVERIFY(create.created);
        coreSzNode node{file.document, create.created};
        QCOMPARE(send(CORE_SAVE_REQUEST, m_view, &node), 0);

        coreOwnerChangeTimeFrame back;
        std::memset(&back, 0, sizeof(back));
        back.instrument = euro('I', 1);
        send(CORE_CHANGE_OWNER_TIMEFRAME, m_view, &back);
        QCOMPARE(int(viewLine()->instrument.period.count), 1);

        QCOMPARE(send(CORE_LOAD_REQUEST, m_view, &node), 0);
        QCOMPARE(int(viewLine()->instrument.period.count), 5);
        send(CORE_CLOSE_XML, file.document);
    }

    // A copy of the chart's tree asks the series for its keys: they land in
    // the node the copy names, with the time frame the view has now.
    void copyWritesTheSeriesKeys()
    {
        coreXmlFile file;
        std::memset(&file, 0, sizeof(file));
        const QString path = m_env.WorkFolder() + "/copy.xml";
        for (int i = 0; i < path.size(); ++i)
            file.path[i] = path.at(i).unicode();
        send(CORE_OPEN_XML, &file, reinterpret_cast<const void*>(1));
        QVERIFY(file.document);
        CXMLWorkData root(m_core.get(), file.document, "Copy", &SendMessageCallback);
        coreCopyObject copy{m_view, file.document, root.node(), 0};
        QCOMPARE(send(CORE_ST_COPY_OBJECT, &copy), 0);
        CXMLWorkData again(m_core.get(), file.document, "Copy", &SendMessageCallback);
        std::unique_ptr<CXMLWorkData> keys(again.getFirstNode("DepDpaCandle"));
        QVERIFY(keys);
        keys->readParameters();
        QCOMPARE(keys->readInteger("IntrevalName", 0), int('I'));
        QCOMPARE(keys->readInteger("IntrevalLen", 0), int(viewLine()->instrument.period.count));
        QVERIFY(keys->readInteger("LIMIT_TIME_START", 0) >= 86400);
        std::unique_ptr<CXMLWorkData> look(keys->getFirstNode("DPA1"));
        QVERIFY(look);
        look->readParameters();
        QCOMPARE(look->readInteger("ColorDw", 0), int(viewLine()->show.colorDown));
        // An array the core does not know is refused before the series is asked.
        int other = 0;
        coreCopyObject unknown{&other, file.document, root.node(), 0};
        QCOMPARE(send(CORE_ST_COPY_OBJECT, &unknown), 1);
        send(CORE_CLOSE_XML, file.document);
    }

    // A changed page takes an undo snapshot first and tells the chart of a
    // change of look only; replaying the snapshot restores the look.
    void undoSnapshotAndReplay()
    {
        fxDataPointArray* line = viewLine();
        const int32_t colour = line->show.colorDown;
        const int shows = peers(SERIESPEERS_COUNT, 10051);
        send(CORE_SHOW_PROPERTY, m_view, nullptr);
        QCOMPARE(peers(SERIESPEERS_COUNT, 10051), shows + 1);
        PROPERTY_PAGE* shown = nullptr;
        peers(SERIESPEERS_LAST_PAGE, reinterpret_cast<FX_WPARAM>(&shown));
        QVERIFY(shown);

        CPropertyHead edited(*shown);
        edited.SetProperty(2, 0, QVariant(QColor(0x10, 0x20, 0x30)));
        int32_t steps = 0;
        send(CORE_GET_UNDO_STEP_COUNT, &steps);
        const int look = peers(SERIESPEERS_UPDATES, 2);
        const int recalculations = peers(SERIESPEERS_UPDATES, 1);
        PROPERTY_CHANGE change{&edited.page(), shown->owner.object, 1, 0};
        sendTo(m_candle, PROPERTY_CHANGE_DATA, reinterpret_cast<FX_WPARAM>(&change), 0);
        QCOMPARE(int(line->show.colorDown), 0x102030);
        QCOMPARE(peers(SERIESPEERS_UPDATES, 2), look + 1);
        QCOMPARE(peers(SERIESPEERS_UPDATES, 1), recalculations);
        int32_t after = 0;
        send(CORE_GET_UNDO_STEP_COUNT, &after);
        QCOMPARE(after, steps + 1);

        send(CORE_DO_UNDO, nullptr);
        QCOMPARE(int(line->show.colorDown), int(colour));
        // The replayed step is gone; the time frame stayed.
        send(CORE_GET_UNDO_STEP_COUNT, &after);
        QCOMPARE(after, steps);
        QCOMPARE(int(viewLine()->instrument.period.count), 5);
    }

    // The connection icon follows the quote server: a picture while it is
    // up, another while it is down, the client's status as its tool tip.
    void connectionIconFollowsTheServer()
    {
        QLabel* icon = nullptr;
        peers(SERIESPEERS_ICON_LABEL, reinterpret_cast<FX_WPARAM>(&icon));
        QVERIFY(icon);
        QTRY_VERIFY_WITH_TIMEOUT(!icon->pixmap(Qt::ReturnByValue).isNull(), kWait);
        const QImage up = icon->grab().toImage();
        QCOMPARE(QColor(up.pixel(up.width() / 2, up.height() / 2)).green() > 150, true);
        QVERIFY(!icon->toolTip().isEmpty());

        m_rt.server.close();
        m_rt.dropLast();
        QTRY_VERIFY_WITH_TIMEOUT(
            QColor(icon->grab().toImage().pixel(icon->width() / 2, icon->height() / 2)).red() > 150, kWait);
    }
};

QTEST_MAIN(TestSeriesCore)
#include "tst_seriescore.moc"
