// The tools' reading of their price series (slots for times, candle values,
// period lengths), the base class's page and text helpers, and the price
// alerts of a tool: requests, notices, the trigger check, the saved form and
// the alert button.
#include "core/app/core.h"
#include "core/testing/xercesscope.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/propertyrecords.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/settings/xmlworkdata.h"
#include "modkit/testing/fakecore.h"
#include "modkit/testing/testenvironment.h"
#include "modkit/text/unicodestring.h"
#include "modules/drawingtools/baseclassls.h"
#include "modules/drawingtools/datadpa.h"
#include "modules/drawingtools/drawingtoolsmodule.h"
#include "modules/drawingtools/lshline.h"
#include "modules/drawingtools/propertyframe.h"
#include "modules/drawingtools/toolwidgets.h"
#include "modkit/testing/scripteddialogs.h"

#include <QComboBox>
#include <algorithm>
#include <QMouseEvent>
#include "modules/drawingtools/tests/module/chartside.h"

#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include <cstring>
#include <ctime>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

using charttest::Series;

namespace {
// What GetModule hands out: null until initTestCase has built the module, and null again before
// cleanupTestCase destroys it.
CDrawingToolsModule* g_module = nullptr;

// Seconds since 1970 for a UTC date and time. The month counts from 1, and timegm reads the fields
// as UTC, so the expected numbers are the same in any time zone of the machine.
long utc(int year, int month, int day, int hour = 0, int minute = 0)
{
    // The zeroing leaves the seconds and the daylight saving flag at 0, the fields not set below.
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    return long(timegm(&tm));
}

// A notice as the alerts service received it.
struct Notice
{
    // Decides which of the other fields hold data: the two recalc messages fill on, the other
    // alert messages fill head and items.
    int message;
    // A plain copy of the request's head. Its items pointer still refers to the sender's array, so
    // tests compare the copies in items instead.
    alertItem head;
    std::vector<alertItemData> items;
    alertOn on;
};

// Builds a record whose unnamed fields, such as hit, border and runApp, are zero, with state set
// to 1. Tests change single fields afterwards.
alertItemData alert(int id, int enable, int condition = 1, int direct = 0, int abrasion = 0)
{
    alertItemData a;
    std::memset(&a, 0, sizeof(a));
    a.alertId = id;
    a.enable = enable;
    a.state = 1;
    a.condition = condition;
    a.direct = direct;
    a.abrasion = abrasion;
    return a;
}

// Stands in as the alerts service. Its address alone matters: pGlobalAlert points here and
// answerAlerts compares the target of each message with it.
int dummyAlerts = 0;

// A tool that tells what its page widgets handed to it.
class CWatchedTool : public CBaseClassLS
{
public:
    // Null and 0 for the remaining arguments, the same as for the plain tools built in these
    // tests.
    explicit CWatchedTool(CDrawingToolsModule* module) : CBaseClassLS(module, nullptr, 0) {}
    // Keeps the colours in the order they arrive, so a test sees both how often the tool was told
    // and with what.
    void changeColor(QColor colour) override { colours << colour; }
    void deleteWidgetProperty() override { ++widgetsGone; }
    QList<QColor> colours;
    int widgetsGone = 0;
};
} // namespace

// The global lookup of the module, defined here for the test program. It follows g_module, so it
// must not be relied on outside the span between initTestCase and cleanupTestCase.
CModule* GetModule()
{
    return g_module;
}

// QtTest runs initTestCase once, then the test slots in their declared order with init before each
// run, and cleanupTestCase last. The core, the scripted core, the module and the notice list are
// shared by the tests, while tools and series are built anew inside them.
class TestDrawingTools : public QObject
{
    Q_OBJECT

    fxtest::XercesScope m_xerces;
    fxtest::TestEnvironment m_env;
    std::unique_ptr<CCore> m_core; // its translator and its XML documents
    // The module is attached to this scripted core, not to m_core. Messages reach m_core where an
    // answer forwards them or where a test calls it directly.
    std::unique_ptr<fxtest::CFakeCore> m_fake;
    std::unique_ptr<CDrawingToolsModule> m_module;
    // Filled by the handlers that answerAlerts registers. It is emptied by init before a run and
    // by toolWith after a tool is set up, so counts cover just the steps under test.
    std::vector<Notice> m_notices;

    // Registers a handler that records a message of the alerts service and answers 0. It has to be
    // called once for each message of interest, as initTestCase does in a loop.
    void answerAlerts(int message)
    {
        m_fake->Answer(message, [this, message](void* target, FX_WPARAM w, FX_LPARAM) {
            // A message to another target, or one without a payload, leaves no notice behind, so a
            // tool that sent to the wrong place shows up as a missing notice.
            if (target != &dummyAlerts || !w)
                return 0;
            Notice n{message, {}, {}, {}};
            // The payload type depends on the message: the two recalc messages point at an
            // alertOn, the others at an alertItem. Reading one as the other would copy the wrong
            // bytes.
            if (message == ALERT_RECALC || message == ALERT_RECALC_END) {
                std::memcpy(&n.on, reinterpret_cast<const void*>(w), sizeof(n.on));
            } else {
                std::memcpy(&n.head, reinterpret_cast<const void*>(w), sizeof(n.head));
                // The records are copied during the call, so later changes by the tool do not
                // alter what was noted. A head without an array yields no items even if its count
                // is above zero.
                for (int32_t i = 0; n.head.items && i < n.head.count; ++i)
                    n.items.push_back(n.head.items[i]);
            }
            m_notices.push_back(n);
            return 0;
        });
    }
    // Picks the notices of one message in the order they came, which lets a test ignore notices of
    // other kinds.
    std::vector<Notice> notices(int message) const
    {
        std::vector<Notice> out;
        for (const Notice& n : m_notices)
            if (n.message == message)
                out.push_back(n);
        return out;
    }
    // A tool holding the given alerts.
    std::unique_ptr<CBaseClassLS> toolWith(const std::vector<alertItemData>& items)
    {
        // The tool is built in two steps: createDefaultAlert gives it an array of the right
        // length, then the records are copied over that array. Fields such as enable and hit thus
        // hold exactly what the test asked for.
        auto tool = std::make_unique<CBaseClassLS>(m_module.get(), nullptr, 0);
        std::vector<defaultAlertEntry> entries(items.size());
        defaultAlertsList list{QStringLiteral("Alert"), QStringLiteral("C0020HLine"), QStringLiteral("EURUSD"),
                               int32_t(items.size()), entries.data()};
        // Has to come before the copy below, which writes items.size() records into the array made
        // here. The second text of the list, C0020HLine, is shown as "Horizontal line" in the
        // alert's name, as countAndList checks.
        tool->createDefaultAlert(&list);
        // The service's own state of each alert, as it would have switched them.
        if (!items.empty())
            std::memcpy(const_cast<alertItemData*>(tool->alertHead().items), items.data(),
                        items.size() * sizeof(alertItemData));
        // Drops whatever notices the setup caused, so that a test which expects a single notice
        // can count from zero.
        m_notices.clear();
        return tool;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_env.IsValid());
        m_core.reset(new CCore());
        // Installed before the module exists, so its tr calls find the texts that the module
        // registers through the answer below.
        QCoreApplication::installTranslator(reinterpret_cast<QTranslator*>(m_core->Translator()));
        m_fake.reset(new fxtest::CFakeCore());
        // Passes the module's texts on to the real core, whose translator then resolves them. The
        // answer is set before the module is attached, so no insert can arrive unanswered.
        m_fake->Answer(CORE_INSERT_TRANSLATE, [this](void*, FX_WPARAM w, FX_LPARAM) {
            return m_core->HandleMessage(CORE_INSERT_TRANSLATE, w, 0);
        });
        // Registered ahead of the module and the tools, so that their first alert messages already
        // find a handler.
        for (int message : {ALERT_ADD, ALERT_DELETE, ALERT_CHANGE, ALERT_SET, ALERT_RECALC, ALERT_RECALC_END})
            answerAlerts(message);
        m_module.reset(new CDrawingToolsModule());
        g_module = m_module.get();
        m_fake->Attach(*m_module);
        // Sent once the module is attached, so that whatever it asks of the core while creating
        // its interface reaches the scripted answers.
        m_module->ReceiveMessageWrap(nullptr, CORE_CREATE_INTERFACE, 0, 0);
        pGlobalAlert = &dummyAlerts;
    }
    void cleanupTestCase()
    {
        // Teardown runs against the order of setup. The globals go first so nothing can reach a
        // dead object, the module goes before the core it is attached to, and m_core goes last
        // because an answer of m_fake forwards to it.
        pGlobalAlert = nullptr;
        g_module = nullptr;
        m_module.reset();
        m_fake.reset();
        m_core.reset();
    }
    // Runs before each test and each data row, so rows of one table do not see each other's
    // notices.
    void init() { m_notices.clear(); }

    // The module's English texts: every key once, the page's texts first.
    void translations()
    {
        // Counts the inserts made since initTestCase. It relies on running before showingThePage,
        // which clears the scripted core's record.
        QCOMPARE(m_fake->Count(CORE_INSERT_TRANSLATE), 125);
        QCOMPARE(m_module->tr("LS0200"), QStringLiteral("You can't change properties of Line Study in create mode"));
        QCOMPARE(m_module->tr("M0177"), QStringLiteral("Select all"));
    }

    // A picture that is missing or too large arrives as none at all.
    void pictureRule()
    {
        std::unique_ptr<lsName> entry(new lsName);
        // Filling the record with 0x5A makes bytes that the call leaves alone visible. Zeros found
        // later must have been written by getPictureLS.
        std::memset(entry.get(), 0x5A, sizeof(lsName));
        m_module->getPictureLS(*entry, QStringLiteral("Text"), QStringLiteral("Kind"), QStringLiteral("none.png"),
                               true);
        QCOMPARE(entry->pictureSize, 0);
        // The whole picture buffer is zeroed for a missing file, not just the size, so no old
        // bytes stay behind.
        QCOMPARE(std::count(entry->picture, entry->picture + sizeof(entry->picture), 0), long(sizeof(entry->picture)));
        // The last argument of the call, true, arrives in the record as 1.
        QCOMPARE(entry->hasSubItems, 1);
        QCOMPARE(QByteArray(entry->name), QByteArray("Kind"));
        m_module->getPictureLS(*entry, QString(300, QChar('x')), QStringLiteral("Kind"), QStringLiteral("hLine.png"),
                               false);
        QVERIFY(entry->pictureSize > 0 && entry->pictureSize < 1000);
        // The 300 letters are cut to 254, which leaves the last of the 255 units for the closing
        // zero.
        QCOMPARE(fromUnicodeField(entry->text, 255).size(), 254);
        // Decoding the bytes proves that a complete picture arrived, which a size above zero alone
        // would not.
        QVERIFY(!QImage::fromData(reinterpret_cast<const uchar*>(entry->picture), entry->pictureSize).isNull());

        // Every chart asks again: the same picture each time, and a missing
        // one stays missing after a present one was given.
        std::unique_ptr<lsName> again(new lsName);
        std::memset(again.get(), 0x5A, sizeof(lsName));
        m_module->getPictureLS(*again, QStringLiteral("Text"), QStringLiteral("Kind"), QStringLiteral("hLine.png"),
                               false);
        QCOMPARE(again->pictureSize, entry->pictureSize);
        // Compares the full buffers, not just the picture. entry had been zeroed by the earlier
        // missing picture while again was full of 0x5A, so they can match only if the tail behind
        // the picture is cleared too.
        QVERIFY(std::equal(again->picture, again->picture + sizeof(again->picture), entry->picture));
        m_module->getPictureLS(*again, QStringLiteral("Text"), QStringLiteral("Kind"), QStringLiteral("none.png"),
                               false);
        QCOMPARE(again->pictureSize, 0);
    }

    // The defaults document lives in the work folder, never at the root.
    void defaultsDocument_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("opened");
        QTest::newRow("no work folder") << QString() << false;
        // The folder's 250 characters and the 17 of "/etc/LSModule.vdd" make 267, more than the
        // 255 units of the request's path.
        QTest::newRow("too long for the request") << QString(250, QChar('w')) << false;
        QTest::newRow("work folder") << QStringLiteral("/home/trader/work") << true;
    }
    // Follows getDefaultXml through its two messages: it asks the main window for the work folder,
    // then asks the core to open the document below that folder. Without a usable folder the
    // second message must not be sent.
    void defaultsDocument()
    {
        QFETCH(QString, folder);
        QFETCH(bool, opened);
        // Serves as an address to send to; its value does not matter.
        int mainWindow = 0;
        pGloabalMainWindow = &mainWindow;
        m_fake->Answer(MWI_GET_WORK_FOLDER, [folder](void*, FX_WPARAM w, FX_LPARAM) {
            // Writes the letters without a closing zero, so the end of the text depends on the
            // asking side having zeroed its buffer. For an empty folder nothing is written.
            std::memcpy(reinterpret_cast<unsigned short*>(w), folder.utf16(), size_t(folder.size()) * 2);
            return 0;
        });
        QString asked;
        m_fake->Answer(CORE_OPEN_XML, [&asked](void*, FX_WPARAM w, FX_LPARAM) {
            asked = fromUnicodeField(reinterpret_cast<coreXmlFile*>(w)->path, 255);
            return 0;
        });
        std::unique_ptr<CXMLWorkData> defaults(m_module->getDefaultXml());
        // Reset before the checks, because a failing QVERIFY returns at once and would leave the
        // global pointing at a local that is gone.
        pGloabalMainWindow = nullptr;
        QVERIFY(!defaults); // the scripted core hands out no document
        // asked stays empty unless the open request was really sent, so this tells a refused
        // folder from a request that merely gave no document.
        QCOMPARE(!asked.isEmpty(), opened);
        if (opened)
            QCOMPARE(asked, folder + "/etc/LSModule.vdd");
        QVERIFY(!m_module->getDefaultXml()); // without a main window
    }

    // ---- the reading of a series ----

    void findIndexForTime_data()
    {
        QTest::addColumn<char>("letter");
        QTest::addColumn<int>("count");
        QTest::addColumn<QVector<int>>("times");
        QTest::addColumn<int>("time");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("moved");
        // The quarter series has points at 10:00, 10:15 and 10:30, so indexes 0 to 2 are real and
        // higher ones are slots calculated past the end.
        const int t10 = int(utc(2008, 3, 3, 10));
        const QVector<int> quarter{t10, t10 + 900, t10 + 1800};
        // 10:20 lies between points 1 and 2. Minute periods go forward to the next point, so the
        // answer is index 2 and the time becomes 10:30.
        QTest::newRow("15m inside, next slot") << 'I' << 15 << quarter << t10 + 1200 << 2 << t10 + 1800;
        QTest::newRow("15m exact") << 'I' << 15 << quarter << t10 + 900 << 1 << t10 + 900;
        // A time before the series is held at the first point.
        QTest::newRow("15m before") << 'I' << 15 << quarter << t10 - 3600 << 0 << t10;
        // 10:31 is one minute past the last point, which already belongs to the next slot: index 3
        // at 10:45.
        QTest::newRow("15m just beyond") << 'I' << 15 << quarter << t10 + 1860 << 3 << t10 + 2700;
        // 11:01 is 1860 seconds past the last point. That is more than two periods of 900, so
        // three are added: index 2 + 3 = 5, and 1800 + 2700 = 4500 seconds after 10:00.
        QTest::newRow("15m far beyond") << 'I' << 15 << quarter << t10 + 3660 << 5 << t10 + 4500;
        const int d = int(utc(2008, 3, 5));
        const QVector<int> days{d - 2 * 86400, d - 86400, d};
        // Daily slots go back to the start of their day, unlike minutes, which go forward: noon of
        // the last day still belongs to index 2.
        QTest::newRow("daily same day") << 'D' << 1 << days << d + 12 * 3600 << 2 << d;
        QTest::newRow("daily next day") << 'D' << 1 << days << d + 86400 + 6 * 3600 << 3 << d + 86400;
        const QVector<int> months{int(utc(2008, 1, 1)), int(utc(2008, 2, 1)), int(utc(2008, 3, 1))};
        // A time inside the last month, after its point, moves on to the first of the next month:
        // 20 March gives index 3 and 1 April.
        QTest::newRow("monthly same month") << 'M' << 1 << months << int(utc(2008, 3, 20)) << 3
                                            << int(utc(2008, 4, 1));
        // Past the last month, the time goes back to the first of its own month. April is 3 and
        // May is 4, so 10 May becomes 1 May.
        QTest::newRow("monthly two on") << 'M' << 1 << months << int(utc(2008, 5, 10)) << 4 << int(utc(2008, 5, 1));
        // A count of 0 gives no period length to step with, so a time past the end is held at the
        // last point.
        QTest::newRow("ticks beyond") << 'I' << 0 << quarter << t10 + 7200 << 2 << t10 + 1800;
    }
    void findIndexForTime()
    {
        QFETCH(char, letter);
        QFETCH(int, count);
        QFETCH(QVector<int>, times);
        QFETCH(int, time);
        QFETCH(int, index);
        QFETCH(int, moved);
        Series series(letter, count, 4, std::vector<int32_t>(times.begin(), times.end()));
        lsdata::CDataDpa view(nullptr, &series.record);
        // findIndexForTime rewrites its argument with the time of the slot it found, so it needs a
        // variable, and both results are checked.
        long t = time;
        QCOMPARE(view.findIndexForTime(t), index);
        QCOMPARE(t, long(moved));
    }

    // However far ahead, the slot and its time agree.
    void monthlyFarAheadAgrees()
    {
        Series series('M', 1, 4, {int32_t(utc(2008, 1, 1)), int32_t(utc(2008, 2, 1)), int32_t(utc(2008, 3, 1))});
        lsdata::CDataDpa view(nullptr, &series.record);
        long t = utc(2058, 7, 15);
        const int index = view.findIndexForTime(t);
        QCOMPARE(t, utc(2058, 7, 1));
        // Index 3 is April 2008. Fifty years add 600 slots, giving April 2058 at 603, and three
        // more months lead to July at 606. Slots must be counted by the calendar, since an average
        // month length would drift over this span.
        QCOMPARE(index, 3 + (2058 - 2008) * 12 + 3);
        double slotTime = 0;
        // The way back: the time is calculated from the index alone and has to meet the time that
        // findIndexForTime set.
        QCOMPARE(view.getValueFromCandle(index, CF_TIME, &slotTime), 0);
        QCOMPARE(long(slotTime), t);
    }

    void candleValues()
    {
        const int t10 = int(utc(2008, 3, 3, 10));
        Series series('I', 15, 4, {t10, t10 + 900, t10 + 1800}, 1.25f);
        lsdata::CDataDpa view(nullptr, &series.record);
        // A start value other than zero, so the 0.0 found after the failed read must have been
        // written by the call.
        double out = 7;
        // The function returns 1 for failure and 0 for success. Index 3 is past the last point,
        // and a price cannot be extrapolated.
        QCOMPARE(view.getValueFromCandle(3, CF_CLOSE, &out), 1);
        QCOMPARE(out, 0.0);
        // Times, unlike prices, continue past the end: index 4 is two periods after the last point
        // at 1800, so 1800 + 2 * 900 seconds after the first.
        QCOMPARE(view.getValueFromCandle(4, CF_TIME, &out), 0);
        QCOMPARE(out, double(t10 + 1800 + 1800));
        // For a time, a negative index is answered with the first point.
        QCOMPARE(view.getValueFromCandle(-1, CF_TIME, &out), 0);
        QCOMPARE(out, double(t10));
        QCOMPARE(view.getValueFromCandle(1, CF_CLOSE, &out), 0);
        QCOMPARE(out, 1.25);
        // A candle series has no VALUE column.
        QCOMPARE(view.getValueFromCandle(1, CF_VALUE, &out), 1);
        // Equal bounds give -1 and no price, so callers have to expect that value. Bounds given in
        // reverse order are accepted, as the next check shows.
        QCOMPARE(view.getMaxHigh(1, 1), -1.0f);
        QCOMPARE(view.getMaxHigh(2, 0), view.getMaxHigh(0, 2));

        // A tick series of TIME and VALUE answers OPEN with its VALUE.
        DATA_POINT_VIEW columns[2];
        std::memset(columns, 0, sizeof(columns));
        columns[0].type = DPT_INT32;
        std::strcpy(columns[0].name, "TIME");
        columns[1].type = DPT_FLOAT;
        std::strcpy(columns[1].name, "VALUE");
        struct Tick
        {
            // A 32-bit integer followed by a float takes 8 bytes with no padding, which has to
            // agree with the pointSize and the column order given to the record.
            int32_t time;
            float value;
        } ticks[2] = {{t10, 1.5f}, {t10 + 5, 1.75f}};
        fxDataPointArray record;
        std::memset(&record, 0, sizeof(record));
        // The period's count stays 0 from the zeroing, which marks the series as ticks.
        record.instrument.period.letter = 'I';
        record.columns = columns;
        record.columnCount = 2;
        record.pointSize = 8;
        record.points = ticks;
        record.pointCount = 2;
        lsdata::CDataDpa tickView(nullptr, &record);
        QCOMPARE(tickView.getValueFromCandle(1, CF_OPEN, &out), 0);
        QCOMPARE(out, 1.75);
    }

    // An array of its own: time-and-value points appended up to its fixed
    // room, rewritten, deleted and read back; a linked array is never written.
    void ownMemoryArray()
    {
        const int t0 = int(utc(2008, 3, 3, 10));
        coreNameInstrument instrument;
        std::memset(&instrument, 0, sizeof(instrument));
        instrument.period.letter = 'I';
        instrument.period.count = 1;
        int owner = 0;
        // This constructor makes an array that owns its room and lays out TIME and VALUE itself.
        // The one taking a record pointer, used near the end of the test, merely links to points
        // held elsewhere.
        lsdata::CDataDpa own(&owner, instrument);
        QCOMPARE(own.count(), 0);
        QCOMPARE(own.record().dpa, static_cast<void*>(&owner));
        QCOMPARE(own.record().columnCount, 2);
        QCOMPARE(own.record().pointSize, 8);
        QCOMPARE(own.place(CF_TIME).offset, 0);
        QCOMPARE(own.place(CF_VALUE).offset, 4);
        // An offset of -1 means that the array has no such column.
        QCOMPARE(own.place(CF_CLOSE).offset, -1);

        const lsdata::indDataIndicator first{t0, 1.5f}, second{t0 + 60, 2.5f};
        // addData returns 1 when the point was stored and 0 when it was refused.
        QCOMPARE(own.addData(&first), 1);
        QCOMPARE(own.addData(&second), 1);
        QCOMPARE(own.count(), 2);
        double out = 0;
        QCOMPARE(own.getValueFromCandle(1, CF_VALUE, &out), 0);
        QCOMPARE(out, 2.5);
        QCOMPARE(own.findCandleForTime(t0 + 60, 0), 1);
        QCOMPARE(own.getLastDateTime(), long(t0 + 60));

        // Rewriting a point, appending past the last, and refusing a negative index.
        QVERIFY(own.addInicData(0, t0 - 60, 9.0f));
        QCOMPARE(own.getValueFromCandle(0, CF_VALUE, &out), 0);
        QCOMPARE(out, 9.0);
        QCOMPARE(own.getFirstDateTime(), long(t0 - 60));
        // An index past the end does not leave a gap: with two points held, index 7 appends the
        // point as the third.
        QVERIFY(own.addInicData(7, t0 + 120, 3.0f));
        QCOMPARE(own.count(), 3);
        QCOMPARE(own.getLastDateTime(), long(t0 + 120));
        QVERIFY(!own.addInicData(-1, t0, 1.0f));
        QCOMPARE(own.count(), 3);

        // The points behind the removed one move down, so the former second point is now the
        // first.
        own.deleteOne(0);
        QCOMPARE(own.count(), 2);
        QCOMPARE(own.getFirstDateTime(), long(t0 + 60));
        // Indexes outside the array, on either side, are ignored.
        own.deleteOne(5);
        own.deleteOne(-1);
        QCOMPARE(own.count(), 2);

        // The room is fixed: the point after the 300th is refused.
        for (int i = own.count(); i < 300; ++i) {
            // The loop starts at i = 3, so the first time added is t0 + 360, after the last point
            // at t0 + 120. The times stay in rising order while the array fills.
            const lsdata::indDataIndicator point{t0 + 180 + i * 60, float(i)};
            QCOMPARE(own.addData(&point), 1);
        }
        QCOMPARE(own.count(), 300);
        // A full array has no free place to offer, and addData then refuses without changing the
        // count.
        QVERIFY(!own.getFirstFree());
        QCOMPARE(own.addData(&first), 0);
        QCOMPARE(own.count(), 300);
        QCOMPARE(own.shiftMemo(), 0);

        // Releasing leaves a usable but empty object: points is null and additions are refused
        // until inicMemoForData provides room again. These two calls return 0 for success, the
        // reverse of addData.
        QCOMPARE(own.freeMemoForObject(), 0);
        QCOMPARE(own.count(), 0);
        QVERIFY(!own.record().points);
        QCOMPARE(own.addData(&first), 0);
        QCOMPARE(own.inicMemoForData(), 0);
        QCOMPARE(own.addData(&first), 1);

        // Points of a given size with no view.
        lsdata::CDataDpa sized(&owner, instrument, 12, 50);
        QCOMPARE(sized.record().pointSize, 12);
        const unsigned char twelve[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        // Takes exactly pointSize raw bytes from the pointer, so the caller's buffer must hold at
        // least 12 here.
        QCOMPARE(sized.addInEndList(twelve), 1);
        QCOMPARE(std::memcmp(sized.record().points, twelve, 12), 0);
        // A point size of 0 is rejected with an exception during construction, so no half-made
        // array exists.
        QVERIFY_EXCEPTION_THROWN(lsdata::CDataDpa(&owner, instrument, 0, 50), std::runtime_error);

        // A linked array reads the series and never writes it.
        Series series('I', 1, 4, {t0, t0 + 60}, 1.25f);
        lsdata::CDataDpa linked(&owner, &series.record);
        QCOMPARE(linked.addData(&first), 0);
        QVERIFY(!linked.addInicData(0, t0, 5.0f));
        linked.deleteOne(0);
        QCOMPARE(linked.count(), 2);
        // Checks the series itself and not just the view, since a linked array shares the points
        // it reads.
        QCOMPARE(series.record.pointCount, 2);
        QCOMPARE(linked.getFirstDateTime(), long(t0));
    }

    void periodLengths_data()
    {
        QTest::addColumn<char>("letter");
        QTest::addColumn<qint64>("time");
        QTest::addColumn<int>("seconds");
        // February 2008 has 29 days; the length follows the month that holds the given time.
        QTest::newRow("leap February") << 'M' << qint64(utc(2008, 2, 15)) << 29 * 86400;
        // 2100 divides by 100 but not by 400, so it has 365 days. Its time is also beyond 32 bits,
        // which is why the column is a qint64.
        QTest::newRow("2100 not leap") << 'Y' << qint64(utc(2100, 6, 1)) << 365 * 86400;
        QTest::newRow("15 minutes") << 'I' << qint64(utc(2008, 2, 15)) << 900;
        QTest::newRow("week") << 'W' << qint64(utc(2008, 2, 15)) << 604800;
        // A time before 1970 has no period length and is answered with -1.
        QTest::newRow("negative") << 'D' << qint64(-5) << -1;
    }
    void periodLengths()
    {
        QFETCH(char, letter);
        QFETCH(qint64, time);
        QFETCH(int, seconds);
        // The count is 15 in every row, yet only the minute row multiplies by it: 15 * 60 = 900.
        // The week row stays at 7 * 86400 = 604800.
        Series series(letter, 15, 4, {int32_t(utc(2008, 1, 1))});
        lsdata::CDataDpa view(nullptr, &series.record);
        QCOMPARE(view.getCountSecond(long(time)), seconds);
    }

    // ---- the base class's helpers ----

    void penStyleList()
    {
        CLSHLine line(m_module.get(), nullptr, 0);
        QCOMPARE(line.penStyleTexts, (QStringList{"Solid", "Dash", "Dash-dot", "Dash Dot Dot", "Dot"}));
        const int group = line.groupMainIndex();
        const int item = line.styleItem();
        QCOMPARE(line.GetPropertyItem(group, item).toInt(), 0);
        // Pairs of list row and pen type. The two orders differ: the Dot row 4 is type 3, while
        // Dash-dot row 2 is type 4. Row 7 does not exist and falls back to type 1, the same as the
        // first row.
        const QVector<QPair<int, int>> picks{{1, 2}, {4, 3}, {0, 1}, {2, 4}, {3, 5}, {7, 1}};
        for (const auto& pick : picks) {
            // Writes the selection straight into the stored value, so a row outside the list can
            // be tried as well.
            auto* list = static_cast<PROPERTY_LIST_VALUE*>(line.getPropertyItem(group, item)->value);
            list->selected = pick.first;
            QCOMPARE(int(line.GetPropertyTypeLine(group, item)), pick.second);
        }
        // The reverse mapping: the type is turned back into its row, 4 for Dot.
        line.SetPropertyTypeLine(group, item, LS_PEN_DOT);
        QCOMPARE(line.GetPropertyItem(group, item).toInt(), 4);
        line.SetPropertyTypeLine(group, item, LS_PEN_NONE); // keeps the previous choice
        QCOMPARE(line.GetPropertyItem(group, item).toInt(), 4);
    }

    void candleFieldList()
    {
        const char* names[] = {"TIME", "OPEN", "HIGH", "LOW", "CLOSE", "VOLUME"};
        DATA_POINT_VIEW columns[6];
        std::memset(columns, 0, sizeof(columns));
        for (int i = 0; i < 6; ++i)
            std::strcpy(columns[i].name, names[i]);
        fxDataPointArray record;
        std::memset(&record, 0, sizeof(record));
        record.columns = columns;
        record.columnCount = 6;
        CBaseClassLS tool(m_module.get(), nullptr, 0);
        const int group = tool.CreatePropertyGroup(QStringLiteral("G"));
        const int item = tool.AddPropertyBinding(group, "Field", "Hint", &record, CF_NONE, true);
        // TIME and VOLUME are left out of the choice although the record has them. The last
        // argument, true, puts "No" in front, so rows are shifted by one against the offered
        // columns.
        QCOMPARE(tool.bindingTexts, (QStringList{"No", "OPEN", "HIGH", "LOW", "CLOSE"}));
        QCOMPARE(tool.GetPropertyItem(group, item).toInt(), 0);
        tool.SetPropertyBinding(group, item, CF_LOW);
        QCOMPARE(tool.GetPropertyBinding(group, item), CF_LOW);
        // The record has no VALUE column. If "No" is allowed the answer is CF_NONE, otherwise the
        // first offered field, OPEN, takes its place.
        QCOMPARE(tool.GetCurrentBinding(&record, CF_VALUE, true), CF_NONE);
        QCOMPARE(tool.GetCurrentBinding(&record, CF_VALUE, false), CF_OPEN);
        record.columnCount = 1; // TIME only: nothing to offer
        QCOMPARE(tool.GetCurrentBinding(&record, CF_CLOSE, false), CF_NONE);
    }

    void textsAndTimes()
    {
        QCOMPARE(CBaseClassLS::getDateTimeToLong(QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC)), 0L);
        // One second before 1970 is a plain -1 and is not clamped to zero.
        QCOMPARE(CBaseClassLS::getDateTimeToLong(QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59), Qt::UTC)), -1L);
        // The digits come first and the value second. The text is rounded, not cut: 1.23456
        // becomes 1.2346.
        QCOMPARE(CBaseClassLS::floatToStr(4, 1.23456f), QStringLiteral("1.2346"));
        CBaseClassLS tool(m_module.get(), nullptr, 0);
        QString name;
        // A negative number means a control point without a number, while 0 is shown like any
        // other.
        QCOMPARE(tool.CreateNameForCP(name, -1), QStringLiteral("Control Point"));
        QCOMPARE(tool.CreateNameForCP(name, 0), QStringLiteral("Control Point 0"));
        int precision = 0;
        tool.getPrecLS(&precision);
        QCOMPARE(precision, 4);
    }

    // The first show request only marks the page as seen; later ones show it
    // unless the main window already does.
    void showingThePage()
    {
        int mainWindow = 0;
        // The asker passes the address of its own pointer inside the request; the answer fills
        // that pointer and sets word to 1.
        m_fake->Answer(CORE_GET_INTERFACE, [&mainWindow](void*, FX_WPARAM w, FX_LPARAM) {
            auto* request = reinterpret_cast<coreNameInterface*>(w);
            *static_cast<void**>(request->pointer) = &mainWindow;
            request->word = 1;
            return 0;
        });
        // Captured by reference in the answer below, so the test can change what the main window
        // reports between two calls.
        int32_t shown = 0;
        m_fake->Answer(PROPERTY_IS_SHOW, [&shown](void*, FX_WPARAM, FX_LPARAM l) {
            *reinterpret_cast<int32_t*>(l) = shown;
            return 0;
        });
        // Built while the answer above is in place, because the tool takes its main window during
        // construction and keeps it.
        CLSHLine line(m_module.get(), nullptr, 0);
        // Puts the plain answer back, so that no later tool receives the address of this test's
        // local.
        m_fake->Answer(CORE_GET_INTERFACE, 0);
        QCOMPARE(line.mainWindow, static_cast<void*>(&mainWindow));
        // Forgets the messages of the construction, so the counts below belong to ShowPropertyPage
        // alone.
        m_fake->Clear();
        line.ShowPropertyPage();
        QCOMPARE(m_fake->Count(PROPERTY_IS_SHOW), 0);
        QVERIFY(!line.pageShown);
        line.ShowPropertyPage();
        QCOMPARE(m_fake->Count(PROPERTY_SHOW_PAGE), 1);
        QCOMPARE(m_fake->Last(PROPERTY_SHOW_PAGE)->target, static_cast<void*>(&mainWindow));
        QVERIFY(line.pageShown);
        // The main window now says that the page is visible. The third request still asks, which
        // makes two questions, but does not send a second show message.
        shown = 1;
        line.ShowPropertyPage();
        QCOMPARE(m_fake->Count(PROPERTY_SHOW_PAGE), 1);
        QCOMPARE(m_fake->Count(PROPERTY_IS_SHOW), 2);
    }

    // ---- price alerts ----

    void countAndList()
    {
        auto tool = toolWith({alert(0, 1), alert(1, 1), alert(2, 0)});
        alertItem request;
        std::memset(&request, 0, sizeof(request));
        request.tool = tool.get();
        // The count includes alerts that are switched off: the third one has enable 0 and the
        // answer is still 3.
        tool->getCountAlerts(&request);
        QCOMPARE(request.count, 3);
        QCOMPARE(fromUnicodeField(request.name, 1024), QStringLiteral("Alert(Horizontal line,EURUSD)"));
        // A caller's array of two gets two, and the count says so.
        alertItemData room[3];
        // The 0xAB pattern marks the third record, which must stay untouched when the caller
        // announces room for two.
        std::memset(room, 0xAB, sizeof(room));
        request.count = 2;
        request.items = room;
        tool->getListAlerts(&request);
        QCOMPARE(request.count, 2);
        QCOMPARE(room[1].alertId, 1);
        QCOMPARE(room[2].alertId, int32_t(0xABABABAB));
        // A negative count is no room at all: the request comes back unchanged.
        request.count = -1;
        tool->getListAlerts(&request);
        QCOMPARE(request.count, -1);
    }

    void switchAlerts_data()
    {
        QTest::addColumn<int>("was");
        QTest::addColumn<int>("now");
        QTest::addColumn<int>("notice");
        // The notice follows from comparing the enable flag held by the tool with the one in the
        // request: 1 to 1 is a change, 1 to 0 a delete and 0 to 1 an add.
        QTest::newRow("unchanged") << 1 << 1 << int(ALERT_CHANGE);
        QTest::newRow("removed") << 1 << 0 << int(ALERT_DELETE);
        QTest::newRow("restored") << 0 << 1 << int(ALERT_ADD);
    }
    void switchAlerts()
    {
        QFETCH(int, was);
        QFETCH(int, now);
        QFETCH(int, notice);
        auto tool = toolWith({alert(5, was)});
        alertItemData given = alert(5, now);
        given.hit = 0;
        alertItem request;
        std::memset(&request, 0, sizeof(request));
        request.tool = tool.get();
        request.count = 1;
        request.items = &given;
        tool->changeAlertList(&request);
        // One notice in total, so a switch is not reported as a change on top of its add or
        // delete.
        QCOMPARE(m_notices.size(), size_t(1));
        QCOMPARE(m_notices[0].message, notice);
        QCOMPARE(m_notices[0].head.count, 1);
        QCOMPARE(m_notices[0].items[0].enable, now);
    }

    void sharedIdentity()
    {
        // Two alerts with the same id show how the requests search: a change reaches both matches,
        // while a delete switches off just the first.
        auto tool = toolWith({alert(3, 1), alert(3, 1)});
        alertItemData given = alert(3, 1);
        given.state = 0;
        alertItem request;
        std::memset(&request, 0, sizeof(request));
        request.tool = tool.get();
        request.count = 1;
        request.items = &given;
        tool->changeAlertList(&request);
        QCOMPARE(notices(ALERT_CHANGE).size(), size_t(2));
        tool->delListAlerts(&request);
        QCOMPARE(tool->alertHead().items[0].enable, 0);
        QCOMPARE(tool->alertHead().items[1].enable, 1);
        const auto echoed = notices(ALERT_DELETE);
        QCOMPARE(echoed.size(), size_t(1));
        QCOMPARE(echoed[0].items[0].state, 0); // the request's own record
        m_notices.clear();
        tool->setAlert();
        QCOMPARE(notices(ALERT_SET).size(), size_t(1));
        // Destroying the tool sends a single delete notice for its whole list. The count of 2
        // still includes the alert that was switched off before, and pGlobalAlert has to be valid
        // at this point.
        tool.reset();
        const auto gone = notices(ALERT_DELETE);
        QCOMPARE(gone.size(), size_t(1));
        QCOMPARE(gone[0].head.count, 2);
    }

    void triggerCheck_data()
    {
        QTest::addColumn<int>("condition");
        QTest::addColumn<int>("abrasion");
        QTest::addColumn<int>("hit");
        QTest::addColumn<float>("price");
        QTest::addColumn<double>("level");
        QTest::addColumn<int>("recalcs");
        QTest::addColumn<int>("ends");
        // The previous price is 1.2990 and the line lies at 1.3000. Arriving exactly on the line
        // counts as a crossing; 1.2999 in the next row does not.
        QTest::newRow("crosses up") << 1 << 0 << 0 << 1.3000f << 0.0 << 1 << 0;
        QTest::newRow("stays below") << 1 << 0 << 0 << 1.2999f << 0.0 << 0 << 0;
        // Once hit, an alert with abrasion 0 stays silent although the price crosses again.
        QTest::newRow("already hit") << 1 << 0 << 1 << 1.3000f << 0.0 << 0 << 0;
        // With abrasion 1 an alert already hit fires again and also sends one ALERT_RECALC_END.
        QTest::newRow("hit and kept active") << 1 << 1 << 1 << 1.3000f << 0.0 << 1 << 1;
        // Condition 2 ignores the price and compares lastTime, 5000, with the line's time. Equal
        // counts as reached; 5001 in the next row is still ahead.
        QTest::newRow("time reached") << 2 << 0 << 0 << 1.0f << 5000.0 << 1 << 0;
        QTest::newRow("time not yet") << 2 << 0 << 0 << 1.0f << 5001.0 << 0 << 0;
    }
    void triggerCheck()
    {
        QFETCH(int, condition);
        QFETCH(int, abrasion);
        QFETCH(int, hit);
        QFETCH(float, price);
        QFETCH(double, level);
        QFETCH(int, recalcs);
        QFETCH(int, ends);
        alertItemData a = alert(9, 1, condition, 0, abrasion);
        a.hit = hit;
        auto tool = toolWith({a});
        // The price of the line is fixed, so the price rows vary lastPrice, and the time rows vary
        // the last field.
        alertLine line{0.0f, 1.3000f, level};
        recalcAlertData data;
        std::memset(&data, 0, sizeof(data));
        data.index1 = 10;
        data.prevPrice = 1.2990f;
        data.lastPrice = price;
        data.lastTime = 5000;
        data.lines = &line;
        tool->recalcAlert(&data);
        const auto fired = notices(ALERT_RECALC);
        QCOMPARE(int(fired.size()), recalcs);
        QCOMPARE(int(notices(ALERT_RECALC_END).size()), ends);
        if (recalcs) {
            QCOMPARE(fired[0].on.alertId, 9);
            QCOMPARE(fired[0].on.time, 5000);
            // The hit mark is stored in the tool's own record, which is what keeps the next check
            // quiet for alerts with abrasion 0.
            QCOMPARE(tool->alertHead().items[0].hit, 1);
        }
        // In this notice the time field holds 1 and not the time of the price.
        if (ends)
            QCOMPARE(notices(ALERT_RECALC_END)[0].on.time, 1);
    }

    void savedAlerts()
    {
        const QString path = m_env.FilePath("alerts.vdd");
        coreXmlFile file;
        std::memset(&file, 0, sizeof(file));
        // Copies the letters without a closing zero; the zeroing just before supplies it. The same
        // pattern is used wherever a document is opened below.
        std::memcpy(file.path, path.utf16(), size_t(path.size()) * 2);
        // The last argument 1 is used where the file does not exist yet and is to be written, 0
        // where an existing one is read.
        m_core->HandleMessage(CORE_OPEN_XML, reinterpret_cast<FX_WPARAM>(&file), 1);
        QVERIFY(file.document);
        alertItemData a = alert(4, 1);
        a.border = 2.9f;
        a.runApp = 1;
        auto tool = toolWith({a});
        {
            // The node lives in its own block, so it is gone before another one is made on the
            // same document and before the document is closed.
            CXMLWorkData node(m_core.get(), file.document, "Alerts", &SendMessageCallback);
            tool->writeAlerts(&node);
        }
        auto other = std::make_unique<CBaseClassLS>(m_module.get(), nullptr, 0);
        {
            CXMLWorkData node(m_core.get(), file.document, "Alerts", &SendMessageCallback);
            // Reads from the document that is still open, so this part checks the node's content;
            // the file on disk is checked after closing.
            other->readAlerts(&node);
        }
        QCOMPARE(other->alertHead().count, 1);
        QCOMPARE(other->alertHead().items[0].alertId, 4);
        // The border is saved as a whole number, so 2.9 comes back as 2.
        QCOMPARE(other->alertHead().items[0].border, 2.0f);
        QCOMPARE(other->alertHead().items[0].runApp, 1);
        QCOMPARE(fromUnicodeField(other->alertHead().name, 1024), QStringLiteral("Alert(Horizontal line,EURUSD)"));
        m_core->HandleMessage(CORE_CLOSE_XML, reinterpret_cast<FX_WPARAM>(file.document), 0);
        QVERIFY(QFile(path).open(QIODevice::ReadOnly));
        QFile saved(path);
        saved.open(QIODevice::ReadOnly);
        // The attribute's spelling is part of the saved form. Changing it would make borders in
        // existing documents unreadable.
        QVERIFY(saved.readAll().contains("Boreder=\"2\""));

        // An older node: the head name from "Name", no program start unless asked.
        const QString old = m_env.FilePath("old.vdd");
        QFile out(old);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("<?xml version=\"1.0\"?>\n<Old Count=\"1\" Name=\"Plain name\"><AlertItem OffsetAlert=\"7\" "
                  "PathApp=\"/bin/x\"/></Old>\n");
        // Closing flushes the text to disk before the core opens the same file.
        out.close();
        std::memset(&file, 0, sizeof(file));
        std::memcpy(file.path, old.utf16(), size_t(old.size()) * 2);
        m_core->HandleMessage(CORE_OPEN_XML, reinterpret_cast<FX_WPARAM>(&file), 0);
        QVERIFY(file.document);
        {
            CXMLWorkData node(m_core.get(), file.document, "Old", &SendMessageCallback);
            other->readAlerts(&node);
        }
        m_core->HandleMessage(CORE_CLOSE_XML, reinterpret_cast<FX_WPARAM>(file.document), 0);
        QCOMPARE(fromUnicodeField(other->alertHead().name, 1024), QStringLiteral("Plain name"));
        QCOMPARE(other->alertHead().items[0].alertId, 7);
        // other still held 1 here from the first document, so the read has to reset the field. A
        // program path alone does not switch the start on.
        QCOMPARE(other->alertHead().items[0].runApp, 0);
        QCOMPARE(fromUnicodeField(other->alertHead().items[0].pathApp, 256), QStringLiteral("/bin/x"));
    }

    // An alert's border from a saved document: a value whose whole part the
    // saved integer cannot hold, and inf or nan, are refused for the default
    // 0; a fraction is kept until the next save, which keeps its whole part.
    void savedAlertBorder_data()
    {
        QTest::addColumn<QByteArray>("saved");
        QTest::addColumn<float>("read");
        QTest::addColumn<QByteArray>("written");
        // Ten times 2147483647, the largest value of a 32-bit integer.
        QTest::newRow("huge") << QByteArray("21474836470") << 0.0f << QByteArray("0");
        QTest::newRow("negative huge") << QByteArray("-21474836470") << 0.0f << QByteArray("0");
        QTest::newRow("inf") << QByteArray("inf") << 0.0f << QByteArray("0");
        QTest::newRow("nan") << QByteArray("nan") << 0.0f << QByteArray("0");
        // The fraction survives reading and is lost on writing, so the read and written columns
        // differ in this row alone among the accepted values.
        QTest::newRow("a fraction") << QByteArray("2.9") << 2.9f << QByteArray("2");
        QTest::newRow("normal") << QByteArray("15") << 15.0f << QByteArray("15");
        QTest::newRow("negative") << QByteArray("-40") << -40.0f << QByteArray("-40");
    }
    void savedAlertBorder()
    {
        QFETCH(QByteArray, saved);
        QFETCH(float, read);
        QFETCH(QByteArray, written);
        const QString in = m_env.FilePath("border-in.vdd");
        {
            QFile out(in);
            // Truncating matters because the rows of the table reuse one file. The block around it
            // closes the file before the core reads it.
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write("<?xml version=\"1.0\"?>\n<Alerts Count=\"1\" Name=\"n\"><AlertItem OffsetAlert=\"3\" "
                      "Boreder=\"" + saved + "\"/></Alerts>\n");
        }
        coreXmlFile file;
        std::memset(&file, 0, sizeof(file));
        std::memcpy(file.path, in.utf16(), size_t(in.size()) * 2);
        m_core->HandleMessage(CORE_OPEN_XML, reinterpret_cast<FX_WPARAM>(&file), 0);
        QVERIFY(file.document);
        auto tool = std::make_unique<CBaseClassLS>(m_module.get(), nullptr, 0);
        {
            CXMLWorkData node(m_core.get(), file.document, "Alerts", &SendMessageCallback);
            tool->readAlerts(&node);
        }
        m_core->HandleMessage(CORE_CLOSE_XML, reinterpret_cast<FX_WPARAM>(file.document), 0);
        QCOMPARE(tool->alertHead().count, 1);
        QCOMPARE(tool->alertHead().items[0].alertId, 3);
        QCOMPARE(tool->alertHead().items[0].border, read);

        const QString outPath = m_env.FilePath("border-out.vdd");
        // Removes the output of the previous row, so the check at the end cannot find an old
        // value.
        QFile::remove(outPath);
        std::memset(&file, 0, sizeof(file));
        std::memcpy(file.path, outPath.utf16(), size_t(outPath.size()) * 2);
        m_core->HandleMessage(CORE_OPEN_XML, reinterpret_cast<FX_WPARAM>(&file), 1);
        QVERIFY(file.document);
        {
            CXMLWorkData node(m_core.get(), file.document, "Alerts", &SendMessageCallback);
            tool->writeAlerts(&node);
        }
        m_core->HandleMessage(CORE_CLOSE_XML, reinterpret_cast<FX_WPARAM>(file.document), 0);
        QFile back(outPath);
        QVERIFY(back.open(QIODevice::ReadOnly));
        const QByteArray text = back.readAll();
        // Prints the whole document on failure, since the attribute alone would not show what was
        // written instead.
        QVERIFY2(text.contains("Boreder=\"" + written + "\""), text.constData());
    }

    // The alerts service hands alerts back whole: a border no save can hold is written as 0.
    void borderFromTheServiceIsSavedBounded_data()
    {
        QTest::addColumn<float>("border");
        QTest::addColumn<QByteArray>("written");
        // 3e10 is a valid float but exceeds the range of a 32-bit integer, about 2.1e9, so it must
        // be refused before any conversion.
        QTest::newRow("huge") << 3e10f << QByteArray("0");
        QTest::newRow("negative huge") << -3e10f << QByteArray("0");
        QTest::newRow("inf") << std::numeric_limits<float>::infinity() << QByteArray("0");
        QTest::newRow("nan") << std::numeric_limits<float>::quiet_NaN() << QByteArray("0");
        QTest::newRow("a fraction") << 2.9f << QByteArray("2");
    }
    void borderFromTheServiceIsSavedBounded()
    {
        QFETCH(float, border);
        QFETCH(QByteArray, written);
        alertItemData a = alert(5, 1);
        a.border = border;
        // toolWith copies the record over the tool's own, so the value does not pass through
        // readAlerts and its range check. writeAlerts has to bound it by itself.
        auto tool = toolWith({a});
        const QString path = m_env.FilePath("border-service.vdd");
        QFile::remove(path);
        coreXmlFile file;
        std::memset(&file, 0, sizeof(file));
        std::memcpy(file.path, path.utf16(), size_t(path.size()) * 2);
        m_core->HandleMessage(CORE_OPEN_XML, reinterpret_cast<FX_WPARAM>(&file), 1);
        QVERIFY(file.document);
        {
            CXMLWorkData node(m_core.get(), file.document, "Alerts", &SendMessageCallback);
            tool->writeAlerts(&node);
        }
        m_core->HandleMessage(CORE_CLOSE_XML, reinterpret_cast<FX_WPARAM>(file.document), 0);
        QFile back(path);
        QVERIFY(back.open(QIODevice::ReadOnly));
        const QByteArray text = back.readAll();
        QVERIFY2(text.contains("Boreder=\"" + written + "\""), text.constData());
    }

    void alertButton()
    {
        // Declared before the tool, so it is destroyed after it and the frame's parent outlives
        // the tool.
        QWidget host;
        CBaseClassLS tool(m_module.get(), nullptr, 0);
        const int group = tool.CreatePropertyGroup(QStringLiteral("Alerts"));
        tool.AddPropertyWidget(group, QStringLiteral("Button"), QStringLiteral("Hint"), 205, 30);
        // The property's window field carries the host widget as an integer. It must be set before
        // setPropertyAlertButton, which builds its frame inside that widget.
        static_cast<PROPERTY_WIDGET_VALUE*>(tool.getPropertyItem(0, 0)->value)->window =
            reinterpret_cast<intptr_t>(&host);
        tool.setPropertyAlertButton(0, 0);
        QVERIFY(tool.alertFrame);
        QCOMPARE(tool.alertFrame->parentWidget(), &host);
        QCOMPARE(tool.alertFrame->size(), QSize(205, 30));
        QCOMPARE(tool.alertLabel->text(), QStringLiteral("Alert management"));
        QCOMPARE(tool.alertButton->text(), QStringLiteral("..."));
        // The click travels through the tool, which sends the same ALERT_SET message as a direct
        // call of setAlert.
        tool.alertButton->click();
        QCOMPARE(notices(ALERT_SET).size(), size_t(1));
        // The page drops the frame: the tool forgets its controls.
        delete tool.alertFrame;
        QVERIFY(!tool.alertButton);

        // A host that is not a live widget is never touched.
        CBaseClassLS stray(m_module.get(), nullptr, 0);
        stray.CreatePropertyGroup(QStringLiteral("Alerts"));
        stray.AddPropertyWidget(0, QStringLiteral("Button"), QStringLiteral("Hint"), 205, 30);
        // A number that belongs to no widget. The tool has to look for it among the live widgets
        // instead of following it as a pointer.
        static_cast<PROPERTY_WIDGET_VALUE*>(stray.getPropertyItem(0, 0)->value)->window = 0x1234;
        stray.setPropertyAlertButton(0, 0);
        QVERIFY(!stray.alertFrame);
    }

    // ---- page widgets ----

    void colourSample()
    {
        // Takes the place of the modal colour dialog and answers from a queue, so the clicks
        // return without a user.
        fxtest::CScriptedDialogs dialogs;
        CWatchedTool tool(m_module.get());
        lswidgets::CColorPreviewFrame sample(nullptr, Qt::red, &tool);
        QCOMPARE(sample.palette().brush(sample.backgroundRole()).color(), QColor(Qt::red));
        // An invalid colour means cancel: the sample keeps its colour and the tool is not told.
        dialogs.queueColor(QColor()); // cancelled
        QTest::mouseClick(&sample, Qt::LeftButton);
        QCOMPARE(sample.color(), QColor(Qt::red));
        QVERIFY(tool.colours.isEmpty());
        dialogs.queueColor(Qt::green);
        // The right button opens the dialog as well as the left one.
        QTest::mouseClick(&sample, Qt::RightButton);
        QCOMPARE(sample.color(), QColor(Qt::green));
        QCOMPARE(tool.colours, QList<QColor>{QColor(Qt::green)});
        // Both dialogs started from red, because the first was cancelled and left the sample's
        // colour as it was.
        QCOMPARE(dialogs.colourStarts(), (QList<QColor>{QColor(Qt::red), QColor(Qt::red)}));
        sample.setNewColorFrame(Qt::blue);
        QCOMPARE(sample.palette().brush(sample.backgroundRole()).color(), QColor(Qt::blue));
        // Setting the colour from code also informs the tool, so it has now heard of green and
        // blue.
        QCOMPARE(tool.colours.size(), 2);
    }

    // The page goes while the sample's colour dialog is open: the sample is
    // not touched afterwards and the tool hears of no colour.
    void colourSampleGoesDuringItsDialog()
    {
        // Makes the protected release handler callable. A direct call returns straight to the
        // test, with no event delivery that would go on using the widget after it is deleted.
        struct Sample : lswidgets::CColorPreviewFrame
        {
            using CColorPreviewFrame::CColorPreviewFrame;
            using CColorPreviewFrame::mouseReleaseEvent;
        };
        fxtest::CScriptedDialogs dialogs;
        CWatchedTool tool(m_module.get());
        auto* host = new QWidget;
        auto* sample = new Sample(host, Qt::red, &tool);
        // Turns null when the host is deleted, which proves that the queued action really ran.
        const QPointer<QWidget> page(host);
        // Deletes the host, and the sample with it as its child, while the dialog runs. The green
        // that follows is a valid choice, so it is the lost sample and not a cancel that must stop
        // the report.
        dialogs.queueColorAction([host] { delete host; });
        dialogs.queueColor(Qt::green);
        // The event is null, so the handler must not read from it.
        sample->mouseReleaseEvent(nullptr);
        QVERIFY(!page);
        QVERIFY(tool.colours.isEmpty());
    }

    void propertyFrame()
    {
        CWatchedTool tool(m_module.get());
        // A frame without a tool must be destroyed quietly. The second frame reports its end to
        // its tool exactly once.
        delete new CMyPropertyFrame(nullptr, nullptr);
        delete new CMyPropertyFrame(&tool, nullptr);
        QCOMPARE(tool.widgetsGone, 1);
    }

    void candleFieldChooser()
    {
        DATA_POINT_VIEW columns[2];
        std::memset(columns, 0, sizeof(columns));
        columns[0].type = DPT_INT32;
        std::strcpy(columns[0].name, "TIME");
        columns[1].type = DPT_FLOAT;
        std::strcpy(columns[1].name, "VALUE");
        fxDataPointArray ticks;
        std::memset(&ticks, 0, sizeof(ticks));
        ticks.columns = columns;
        ticks.columnCount = 2;

        QWidget host;
        CWatchedTool tool(m_module.get());
        const int group = tool.CreatePropertyGroup(QStringLiteral("Binding"));
        eCandleField field = CF_CLOSE;
        // Built before the page has given it a window, so there is a property item but no combo
        // box yet, and getField answers CF_NONE.
        CComboField chooser(&tool, group, QStringLiteral("Field"), QStringLiteral("Hint"), &ticks, field, false);
        QCOMPARE(chooser.itemIndex(), 0);
        QCOMPARE(chooser.getField(), CF_NONE); // no widgets yet
        static_cast<PROPERTY_WIDGET_VALUE*>(tool.getPropertyItem(group, 0)->value)->window =
            reinterpret_cast<intptr_t>(&host);
        // getField answers with a field only while the tool takes its page for shown, so the flag
        // is set along with the window.
        tool.pageShown = true;
        chooser.initField(&ticks);
        QVERIFY(chooser.comboBox());
        QCOMPARE(chooser.frameWidget()->parentWidget(), &host);
        // The two entries are VALUE and "No". TIME is not offered, and CF_CLOSE, asked for at
        // construction, has no column here, so "No" is selected.
        QCOMPARE(chooser.comboBox()->count(), 2);
        QCOMPARE(chooser.comboBox()->itemText(0), QStringLiteral("VALUE"));
        QCOMPARE(chooser.comboBox()->currentText(), QStringLiteral("No"));
        QCOMPARE(chooser.getField(), CF_NONE);
        eCandleField wanted = CF_CLOSE;
        // setField changes its argument to the field really chosen: the series has no CLOSE, so
        // VALUE is taken and written back.
        chooser.setField(wanted);
        QCOMPARE(wanted, CF_VALUE);
        QCOMPARE(chooser.getField(), CF_VALUE);
        // The combo box still exists and shows VALUE, but with the page marked as hidden the
        // answer is CF_NONE.
        tool.pageShown = false;
        QCOMPARE(chooser.getField(), CF_NONE);
        // The page drops the frame: the tool and the chooser hear of it.
        delete chooser.frameWidget();
        QCOMPARE(tool.widgetsGone, 1);
        // Even with the tool still taking its page for shown, the chooser
        // holds no widget of the gone frame and answers as without widgets.
        tool.pageShown = true;
        QVERIFY(!chooser.frameWidget());
        QVERIFY(!chooser.comboBox());
        QCOMPARE(chooser.getField(), CF_NONE);
        eCandleField again = CF_VALUE;
        // These calls must do nothing harmful without widgets, and choosing an entry by its text
        // reports failure.
        chooser.setField(again);
        chooser.setComboList(&ticks, again, true);
        QVERIFY(!chooser.SetCurrentItem(QStringLiteral("VALUE")));
    }
};

// Creates the application object that the widget tests need and runs the slots. The moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestDrawingTools)
#include "tst_dttools.moc"
