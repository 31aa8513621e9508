// The quote module loaded into the real core: its description, the quote
// interface, its event subscriptions and the messages it answers itself.
#include "core/app/core.h"
#include "core/i18n/translator.h"
#include "modkit/module/interfacekey.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/quoterecords.h"
#include "modkit/testing/testenvironment.h"

#include <QLibrary>
#include <QtTest>

#include <cstring>

namespace {
// Clears the whole field first and then copies at most units - 1 characters, so the text is always
// followed by a zero unit. "EUR" in a field of 255 leaves 252 zero units behind it, and a longer
// text is cut without notice.
void writeUnits(unsigned short* field, int units, const QString& text)
{
    // units counts 16-bit elements, not bytes, hence the multiplication.
    std::memset(field, 0, sizeof(unsigned short) * units);
    for (int i = 0; i < text.size() && i < units - 1; ++i)
        field[i] = text.at(i).unicode();
}

// Stops at the first zero unit or after units elements, so a field that was never terminated gives
// a long wrong text instead of a read past its end.
QString readUnits(const unsigned short* field, int units)
{
    QString out;
    for (int i = 0; i < units && field[i]; ++i)
        out += QChar(field[i]);
    return out;
}
} // namespace

// All tests share one core and one loaded module, set up once in initTestCase. Most of them send a
// message to the candle interface and look at two things: the returned int, 0 for success and 1
// for refusal, and what was written into the record passed by pointer. The event tests ask the
// core itself who has subscribed.
class TestQuoteModule : public QObject
{
    Q_OBJECT

    fxtest::TestEnvironment* env = nullptr;
    CCore* core = nullptr;
    // Handle found in the core after start-up; it is not released here.
    void* candle = nullptr;

    // lparam defaults to 0 because most messages here carry a single record, in wparam.
    int sendToCandle(int message, FX_WPARAM wparam, FX_LPARAM lparam = 0)
    {
        return SendMessageCallback(candle, message, wparam, lparam);
    }

private slots:
    void initTestCase()
    {
        // The environment exists before the core and is deleted after it.
        env = new fxtest::TestEnvironment();
        QVERIFY(env->IsValid());
        core = new CCore();
        // As the program does: the texts the module registers are found through the core.
        QCoreApplication::installTranslator(core->Translator());
        QCOMPARE(core->LoadModule(QStringLiteral(QUOTE_MODULE_PATH), nullptr), 0);
        // The callbacks are handed over before the first broadcast, so they are in place when the
        // module handles it.
        core->InitializeModules(&SendMessageCallback, &PostMessageCallback);
        core->BroadcastMessage(CORE_CREATE_INTERFACE, 0, 0);
        core->BroadcastMessage(CORE_START_MODULE, 0, 0);
        // The lookup needs the create broadcast to have run. If it finds nothing, Qt Test runs
        // none of the tests, so they can use candle unchecked.
        candle = fx::FindInterface(&SendMessageCallback, core, iface::Candle, iface::OwnerTolmar, iface::CandleObject);
        QVERIFY(candle);
    }

    void cleanupTestCase()
    {
        // core is still null when the environment check made initTestCase return early, and this
        // function runs even then.
        if (core)
            core->BroadcastMessage(CORE_STOP_MODULE, 0, 0);
        delete core;
        delete env;
    }

    void describesItself()
    {
        // Resolves the exported function directly, without going through the core. A QLibrary
        // leaving scope does not unload the library, so the module the core uses stays in place.
        QLibrary library(QStringLiteral(QUOTE_MODULE_PATH));
        auto info = reinterpret_cast<FX_GET_MODULE_INFO>(library.resolve("GetModuleInfo"));
        QVERIFY(info);
        MODULE_INFO record;
        // A non-zero pattern makes a field the module forgets to set show up: an unset version
        // number would not pass for a small one, nor an unset text for an empty one.
        std::memset(&record, 0x5A, sizeof(record));
        info(&record);
        QCOMPARE(QByteArray(record.name), QByteArray("Zerv.Transport module"));
        QCOMPARE(QByteArray(record.description), QByteArray("Transport module"));
        QCOMPARE(record.majorVersion, 1u);
        QCOMPARE(record.middleVersion, 1u);
        QCOMPARE(record.minorVersion, 28u);
        QCOMPARE(record.coreVersion, 7u);
        // Exactly 20 bytes are compared, without relying on a terminator. The literal has 21
        // characters, so its last "t" takes no part on either side.
        QCOMPARE(QByteArray(record.contextName, 20), QByteArray("CTranslateFxTransport", 20));
        QCOMPARE(record.build, 92u);
    }

    void subscribesItsFourEvents_data()
    {
        QTest::addColumn<QString>("event");
        QTest::newRow("history store") << "DataStoreEvent";
        QTest::newRow("game mode") << "Tolmar Game Mode";
        QTest::newRow("competition mode") << "Tolmar Competition Mode";
        QTest::newRow("dealing") << "DealingEvent";
    }

    // Nothing here subscribes; the test asks the core for the event by name and expects to find
    // the subscription the module made at start-up.
    void subscribesItsFourEvents()
    {
        QFETCH(QString, event);
        coreCreateEvent record;
        std::memset(&record, 0, sizeof(record));
        // One byte less than the field is copied into a zeroed record, so the name stays
        // terminated.
        std::strncpy(record.name, event.toLatin1().constData(), sizeof(record.name) - 1);
        core->CreateEvent(&record);
        auto* registered = static_cast<CCoreEvent*>(record.id);
        QVERIFY(registered);
        // The size is checked first because front() on an empty list is undefined.
        QCOMPARE(int(registered->subscribers.size()), 1);
        QCOMPARE(registered->subscribers.front()->handle, candle);
        QCOMPARE(registered->subscribers.front()->mask, -1);
    }

    // The four subscriptions share one handle, so the object pointer is what tells their events
    // apart. The set drops duplicates: two events with the same object would leave 3 entries
    // instead of 4.
    void eventObjectsDiffer()
    {
        QSet<void*> objects;
        for (const char* name : {"DataStoreEvent", "Tolmar Game Mode", "Tolmar Competition Mode", "DealingEvent"}) {
            coreCreateEvent record;
            std::memset(&record, 0, sizeof(record));
            std::strncpy(record.name, name, sizeof(record.name) - 1);
            core->CreateEvent(&record);
            objects.insert(static_cast<CCoreEvent*>(record.id)->subscribers.front()->object);
        }
        QCOMPARE(objects.size(), 4);
    }

    void periodTest_data()
    {
        QTest::addColumn<char>("letter");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("expected");
        QTest::newRow("I 60") << 'I' << 60 << 1;
        QTest::newRow("I 1") << 'I' << 1 << 1;
        QTest::newRow("I 5") << 'I' << 5 << 1;
        QTest::newRow("I 10") << 'I' << 10 << 1;
        QTest::newRow("I 180") << 'I' << 180 << 1;
        QTest::newRow("D 0") << 'D' << 0 << 1;
        QTest::newRow("W 3 (any count)") << 'W' << 3 << 1;
        QTest::newRow("M 0") << 'M' << 0 << 1;
        QTest::newRow("Y 0") << 'Y' << 0 << 1;
        QTest::newRow("ticks") << 'I' << 0 << 0;
        QTest::newRow("I 15") << 'I' << 15 << 0;
        QTest::newRow("I 240") << 'I' << 240 << 0;
        QTest::newRow("unknown letter") << 'Q' << 1 << 0;
    }

    void periodTest()
    {
        QFETCH(char, letter);
        QFETCH(int, count);
        QFETCH(int, expected);
        namePeriod period = {letter, count, 0};
        // Neither 0 nor 1, so an answer that was never written cannot pass for a real one.
        int answer = -7;
        QCOMPARE(sendToCandle(CORE_IS_REAL_NAME_PERIOD, reinterpret_cast<FX_WPARAM>(&period),
                              reinterpret_cast<FX_LPARAM>(&answer)),
                 0);
        QCOMPARE(answer, expected);
    }

    // Each pointer is left out in turn. The period D 0 would be answered with 1, so the -7 at the
    // end shows that the refused calls wrote nothing.
    void periodTestNullRecords()
    {
        namePeriod period = {'D', 0, 0};
        int answer = -7;
        QCOMPARE(sendToCandle(CORE_IS_REAL_NAME_PERIOD, 0, reinterpret_cast<FX_LPARAM>(&answer)), 1);
        QCOMPARE(sendToCandle(CORE_IS_REAL_NAME_PERIOD, reinterpret_cast<FX_WPARAM>(&period), 0), 1);
        QCOMPARE(answer, -7);
    }

    // A lone currency is paired with the dollar: EUR gives EUR and USD, CHF gives USD and CHF with
    // usdBase set. A pair without the dollar sets cross. A name not known as a pair sets notPair
    // and comes back unchanged in both halves, while a known one comes back in upper case.
    void currencies_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("usdBase");
        QTest::addColumn<int>("cross");
        QTest::addColumn<int>("notPair");
        QTest::newRow("EUR") << "EUR"
                             << "EUR"
                             << "USD" << 0 << 0 << 0;
        QTest::newRow("CHF: dollar first") << "CHF"
                                           << "USD"
                                           << "CHF" << 1 << 0 << 0;
        QTest::newRow("cross") << "GBPJPY"
                               << "GBP"
                               << "JPY" << 0 << 1 << 0;
        QTest::newRow("lower case finds the pair") << "eurjpy"
                                                   << "EUR"
                                                   << "JPY" << 0 << 1 << 0;
        QTest::newRow("last entry") << "NZDJPY"
                                    << "NZD"
                                    << "JPY" << 0 << 1 << 0;
        QTest::newRow("not a pair") << "XAUUSD"
                                    << "XAUUSD"
                                    << "XAUUSD" << 0 << 0 << 1;
        QTest::newRow("not a pair keeps its case") << "xauusd"
                                                   << "xauusd"
                                                   << "xauusd" << 0 << 0 << 1;
    }

    void currencies()
    {
        QFETCH(QString, name);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(int, usdBase);
        QFETCH(int, cross);
        QFETCH(int, notPair);
        coreQuestExData record;
        // The pattern leaves names unterminated and flags non-zero, so even an expected 0 must
        // have been written by the module.
        std::memset(&record, 0x33, sizeof(record));
        writeUnits(record.name, 255, name);
        QCOMPARE(SendMessageCallback(candle, FXTR_GET_EX_NAME_SYMBOL, reinterpret_cast<FX_WPARAM>(&record), 0), 0);
        QCOMPARE(readUnits(record.names.first, 255), first);
        QCOMPARE(readUnits(record.names.second, 255), second);
        QCOMPARE(int(record.names.usdBase), usdBase);
        QCOMPARE(int(record.names.cross), cross);
        QCOMPARE(int(record.names.notPair), notPair);
    }

    void currenciesNullRecord() { QCOMPARE(sendToCandle(FXTR_GET_EX_NAME_SYMBOL, 0), 1); }

    // Unlike the pair lookup above, this one is case-sensitive: "eur" is refused where "EUR" is
    // found.
    void descriptions_data()
    {
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("description");
        QTest::newRow("EUR") << "EUR" << 0 << "Euro";
        QTest::newRow("USD") << "USD" << 0 << "US Dollar";
        QTest::newRow("AUD, last row") << "AUD" << 0 << "Australian Dollar";
        QTest::newRow("lower case is another code") << "eur" << 1 << "untouched";
        QTest::newRow("outside the table") << "XAU" << 1 << "untouched";
        QTest::newRow("empty") << "" << 1 << "untouched";
    }

    void descriptions()
    {
        QFETCH(QString, symbol);
        QFETCH(int, result);
        QFETCH(QString, description);
        fxtrDescSymbol record;
        std::memset(&record, 0, sizeof(record));
        writeUnits(record.symbol, 255, symbol);
        // The marker text shows that a failed lookup leaves the description alone; a found one has
        // to replace it.
        writeUnits(record.description, 1024, QStringLiteral("untouched"));
        QCOMPARE(sendToCandle(FXTR_FIND_DESC_SYMBOL, reinterpret_cast<FX_WPARAM>(&record)), result);
        QCOMPARE(readUnits(record.description, 1024), description);
    }

    void descriptionsNullRecord() { QCOMPARE(sendToCandle(FXTR_FIND_DESC_SYMBOL, 0), 1); }

    void defaultCandleType()
    {
        // Starts at a value other than the expected 1, so the module must have written it.
        int32_t type = -1;
        QCOMPARE(sendToCandle(FXTR_GET_DEFAULT_CANDLE_TYPE, reinterpret_cast<FX_WPARAM>(&type)), 0);
        QCOMPARE(type, 1);
        QCOMPARE(sendToCandle(FXTR_GET_DEFAULT_CANDLE_TYPE, 0), 1);
    }

    void dpaMode()
    {
        int32_t mode = 0;
        QCOMPARE(sendToCandle(CORE_GET_DPA_MODE, reinterpret_cast<FX_WPARAM>(&mode)), 0);
        QCOMPARE(mode, 1);
    }
};

// The class is declared in a source file, so its generated moc code is included below, where the
// class is already known.
QTEST_MAIN(TestQuoteModule)
#include "tst_quotemodule.moc"
