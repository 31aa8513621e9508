// The core's logger messages: the logger in service answers and keeps
// nothing; a logger that records sees what the messages carry.
#include "core/app/core.h"
#include "modkit/records/coremessages.h"
#include "core/app/corelog.h"
#include "modkit/records/xmlrecords.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

namespace {
// Flat copy of one line the recording logger received, by either Write or WriteRecord, so tests
// compare both paths the same way. The fields are filled by position, so their order here must
// match the brace lists below.
struct Written
{
    QString text;
    QString source;
    int type;
    int level;
};

// Each override but Write and SetLevel answers its own number, 7 to 12, so the result of a core
// message tells which logger method it reached.
class RecordingLog : public CoreLog
{
public:
    int SetLevel(unsigned) override { return 0; }
    int Write(const QString& text, const QString& source, int type, int level) override
    {
        written.push_back({text, source, type, level});
        return 0;
    }
    int WriteRecord(const coreLogRecord* record) override
    {
        // The pointer is kept as it came, null included, so a test can check that the caller's own
        // record arrived. It is not owned and is good only while that record lives.
        records.push_back(record);
        if (record)
            written.push_back(
                {QString::fromUtf16(record->text), QString::fromUtf16(record->source), record->type, record->level});
        return 7;
    }
    int GetColumns(coreLogColumns*) override { return 8; }
    int GetSettingsPage(PROPERTY_PAGE*) override { return 9; }
    int LoadSettings(PROPERTY_PAGE*) override { return 10; }
    int ApplySettings(PROPERTY_CHANGE*) override { return 11; }
    int RequestSend() override { return 12; }
    void RebuildSettings() override {}

    std::vector<Written> written;
    std::vector<const coreLogRecord*> records;
};

// Core messages carry pointers as integer parameters; this keeps the calls below short.
FX_WPARAM w(const void* p)
{
    return reinterpret_cast<FX_WPARAM>(p);
}
} // namespace

class CoreLogTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // HOME is moved before the first core is made, so the tests do not work in the real home
        // folder.
        QVERIFY(m_home.isValid());
        qputenv("HOME", m_home.path().toLocal8Bit());
    }

    // The same function is called before, during and after a core's life and must answer 0, 1 and
    // 0: it finds the core at each call.
    void functionWithoutCoreAnswersZero()
    {
        QVERIFY(!CCore::Instance());
        // The record takes the source first and the text last, the reverse of Written. The casts
        // are needed because u"" literals are char16_t while the record holds unsigned short.
        coreLogRecord record = {reinterpret_cast<const unsigned short*>(u"src"), 1, 3,
                                reinterpret_cast<const unsigned short*>(u"text")};
        QCOMPARE(CoreLogWriteCallback(&record), 0);
        {
            CCore core;
            QCOMPARE(CoreLogWriteCallback(&record), 1);
        }
        QVERIFY(!CCore::Instance());
        QCOMPARE(CoreLogWriteCallback(&record), 0);
    }

    void loggerInServiceKeepsNothing()
    {
        CCore core;
        QCOMPARE(core.GetLog().lock(), CQuarneCoreLog4CPlus::Instance());
        QCOMPARE(core.Logger(), CQuarneCoreLog4CPlus::Instance());

        FX_LOG_FUNCTION first = nullptr;
        FX_LOG_FUNCTION second = nullptr;
        // The function comes back through the address in the first parameter; the 0 compared here
        // is only the message's own answer.
        QCOMPARE(core.HandleMessage(CORE_GET_LOG_FUNCTION, w(&first), 0), 0);
        QCOMPARE(core.HandleMessage(CORE_GET_LOG_FUNCTION, w(&second), 0), 0);
        QVERIFY(first == &CoreLogWriteCallback);
        QVERIFY(second == first);

        coreLogRecord record = {reinterpret_cast<const unsigned short*>(u"src"), 0, 5,
                                reinterpret_cast<const unsigned short*>(u"text")};
        QCOMPARE(core.HandleMessage(CORE_LOG_WRITE, w(&record), 0), 1);
        QCOMPARE(first(&record), 1);

        coreLogColumn columnArray[2];
        // A known byte pattern shows afterwards whether the logger wrote into the column array.
        std::memset(columnArray, 0x3C, sizeof(columnArray));
        coreLogColumns columns = {2, columnArray};
        QCOMPARE(core.HandleMessage(CORE_LOG_GET_COLUMNS, w(&columns), 0), 1);
        QCOMPARE(columns.count, 2);
        QCOMPARE(reinterpret_cast<unsigned char*>(columnArray)[0], (unsigned char)0x3C);

        QByteArray page(4626, '\x11');
        // The copy shares its bytes with page until data() is called on page, which detaches it.
        // Anything written through the pointers below would thus show up as a difference from
        // before.
        const QByteArray before = page;
        QCOMPARE(core.HandleMessage(CORE_SHOW_LOG_PAGE, w(page.data()), 0), 1);
        QCOMPARE(core.HandleMessage(CORE_LOG_SET_PARAMETERS, w(page.data()), 0), 1);
        QCOMPARE(core.HandleMessage(PROPERTY_CHANGE_DATA, w(page.data()), 0), 1);
        QCOMPARE(page, before);
        QCOMPARE(core.HandleMessage(CORE_LOG_SEND, 0, 0), 1);
        coreSysLogText sys = {"CIdsModule", "text"};
        QCOMPARE(core.HandleMessage(CORE_OUT_SYS_LOG, w(&sys), 0), 1);
    }

    void messagesReachTheLogger()
    {
        CCore core;
        auto recorder = std::make_shared<RecordingLog>();
        core.ReplaceLogger(recorder);

        // The single byte 0xE9 is not valid UTF-8 here. The test expects é, so the core has to
        // read system log text in a one-byte character set.
        coreSysLogText sys = {"CIdsModule", "caf\xe9 closed"};
        QCOMPARE(core.HandleMessage(CORE_OUT_SYS_LOG, w(&sys), 0), 0);
        QCOMPARE(recorder->written.size(), size_t(1));
        QCOMPARE(recorder->written[0].source, QString("CIdsModule"));
        QCOMPARE(recorder->written[0].text, QString::fromUtf8("café closed"));
        QCOMPARE(recorder->written[0].type, 1);
        QCOMPARE(recorder->written[0].level, 3);
        // The recorder's Write answers 0, so this 1 comes from the core, which refuses a null text
        // itself.
        QCOMPARE(core.HandleMessage(CORE_OUT_SYS_LOG, 0, 0), 1);

        coreLogRecord record = {reinterpret_cast<const unsigned short*>(u"Chart"), 0, 4,
                                reinterpret_cast<const unsigned short*>(u"failed|chart.cpp|12")};
        QCOMPARE(core.HandleMessage(CORE_LOG_WRITE, w(&record), 0), 7);
        // Comparing addresses proves that the record is handed on as it is, not as a copy.
        QCOMPARE(recorder->records.back(), &record);
        FX_LOG_FUNCTION function = nullptr;
        core.HandleMessage(CORE_GET_LOG_FUNCTION, w(&function), 0);
        QCOMPARE(function(&record), 7);
        QCOMPARE(recorder->written.back().text, QString("failed|chart.cpp|12"));
        QCOMPARE(recorder->written.back().source, QString("Chart"));

        // The recorder ignores its arguments, so null parameters do here; its own numbers coming
        // back show that the core passes them on rather than refusing them.
        QCOMPARE(core.HandleMessage(CORE_LOG_GET_COLUMNS, 0, 0), 8);
        QCOMPARE(core.HandleMessage(CORE_SHOW_LOG_PAGE, 0, 0), 9);
        QCOMPARE(core.HandleMessage(CORE_LOG_SET_PARAMETERS, 0, 0), 10);
        QCOMPARE(core.HandleMessage(PROPERTY_CHANGE_DATA, 0, 0), 11);
        QCOMPARE(core.HandleMessage(CORE_LOG_SEND, 0, 0), 12);
    }

    // The core's own lines carry the source "Core" and the type and level
    // given.
    void coreLinesReachTheLogger()
    {
        CCore core;
        auto recorder = std::make_shared<RecordingLog>();
        core.ReplaceLogger(recorder);
        core.WriteCoreLog("Modules loaded", 2, 4);
        QCOMPARE(recorder->written.size(), size_t(1));
        QCOMPARE(recorder->written[0].text, QString("Modules loaded"));
        QCOMPARE(recorder->written[0].source, QString("Core"));
        QCOMPARE(recorder->written[0].type, 2);
        QCOMPARE(recorder->written[0].level, 4);
        // With no logger set, writing a core line must simply return. Nothing is compared: the
        // test passes if the call comes back.
        core.ReplaceLogger(nullptr);
        core.WriteCoreLog("nowhere", 1, 1);
    }

private:
    QTemporaryDir m_home;
};

QTEST_MAIN(CoreLogTest)
#include "tst_corelog.moc"
