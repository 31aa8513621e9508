/*
 * Checks font choice by language, from the tables themselves up to a module that uses them, then
 * font replacement and text widths against Qt's own figures. The table tests build managers
 * straight from a language name, while the module test gets its language through a fake core. That
 * core answers from one shared variable, which has to be set before the start message is sent,
 * since the module picks its table on that message.
 */
#include "modkit/records/coremessages.h"
#include "modkit/ui/fontmanager.h"
#include "modkit/module/module.h"
#include "modkit/text/unicodestring.h"

#include <QtTest>

#include <QTemporaryDir>

#include <cstring>
#include <memory>

namespace {
// The language the fake core names as current; empty: no languages listed.
QByteArray currentLanguage;

// Serves as both callbacks given to InitializeWrap. It returns 0 for the two language queries it
// can answer; any other message, a null request or a missing list gives 1.
int fakeCore(void*, int message, FX_WPARAM wparam, FX_LPARAM)
{
    auto* request = reinterpret_cast<coreLanguageList*>(wparam);
    if (message == CORE_GET_COUNT_LANGUAGE && request) {
        request->count = currentLanguage.isEmpty() ? 0 : 2;
        return 0;
    }
    if (message == CORE_GET_LIST_LANGUAGE && request && request->list) {
        // The current language is put second on purpose: code that took the first entry instead of
        // the one marked current would get English and fail the SimSun check.
        const char* names[2] = {"English", currentLanguage.constData()};
        for (int i = 0; i < 2 && i < request->count; ++i) {
            std::strncpy(request->list[i].name, names[i], 254);
            request->list[i].current = i == 1 ? 1 : 0;
        }
        request->count = 2;
        return 0;
    }
    return 1;
}

class CFontModule : public CModule
{
public:
    CFontModule() : CModule("FontTest", 1, 0, 0, "FontTest", "CTranslateFontTest") {}
};
} // namespace

class TestFonts : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Home and working directory are moved before the first test, so that files written
        // relative to either land in a directory that goes away with this object.
        qputenv("HOME", m_dir.path().toLocal8Bit());
        QDir::setCurrent(m_dir.path());
    }

    void tables_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("western");
        QTest::addColumn<QString>("chinese");
        const char* western[19] = {"Arial",  "Tahoma", "Arial",  "Courier New", "Tahoma", "Tahoma", "Tahoma",
                                   "Arial",  "Arial",  "Arial",  "Arial",       "Arial",  "Arial",  "Arial",
                                   "Tahoma", "Tahoma", "Tahoma", "Tahoma",      "Arial"};
        // Code 0 is Arial in both tables; codes 1 to 18 follow the western list or give SimSun.
        // Code 3, for example, expects Courier New and SimSun.
        for (int code = 0; code <= 18; ++code)
            QTest::newRow(qPrintable(QString::number(code)))
                << code << QString(western[code]) << QString(code == 0 ? "Arial" : "SimSun");
        // 19 and -1 lie just outside the table on either side. Both managers must answer Arial
        // there, the Chinese one too.
        QTest::newRow("19") << 19 << "Arial"
                            << "Arial";
        QTest::newRow("-1") << -1 << "Arial"
                            << "Arial";
    }
    void tables()
    {
        QFETCH(int, code);
        QFETCH(QString, western);
        QFETCH(QString, chinese);
        std::unique_ptr<font::Manager> defaults(font::CreateManager("English"));
        std::unique_ptr<font::Manager> china(font::CreateManager("Chinese (Simplified)"));
        QCOMPARE(defaults->GetFont(font::elementCode(code)), western);
        QCOMPARE(china->GetFont(font::elementCode(code)), chinese);
    }

    void sizesAndChoice_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("family");
        // The name must match in full and in case: only this row turns 9 into 11, and the near
        // misses below get the default table.
        QTest::newRow("chinese") << "Chinese (Simplified)" << 11 << "SimSun";
        QTest::newRow("lower case") << "chinese (simplified)" << 9 << "Tahoma";
        QTest::newRow("other chinese") << "Chinese" << 9 << "Tahoma";
        QTest::newRow("russian") << "Russian" << 9 << "Tahoma";
        QTest::newRow("empty") << "" << 9 << "Tahoma";
    }
    void sizesAndChoice()
    {
        QFETCH(QString, language);
        QFETCH(int, size);
        QFETCH(QString, family);
        std::unique_ptr<font::Manager> manager(font::CreateManager(language));
        QCOMPARE(manager->getFontSize(9), size);
        QCOMPARE(manager->GetFont(font::QuoteTableRows), family);
    }

    void moduleTableFollowsCoreLanguage()
    {
        CFontModule module;
        QVERIFY(module.getFontManager() == nullptr);
        module.InitializeWrap(&fakeCore, &fakeCore, nullptr, nullptr);

        // Set before the start message, because the table is made while that message is handled;
        // until then getFontManager gives null.
        currentLanguage = "Chinese (Simplified)";
        module.ReceiveMessageWrap(nullptr, CORE_START_MODULE, 0, 0);
        QCOMPARE(module.getFont(font::ChartAreas), QString("SimSun"));
        QCOMPARE(module.getFontSize(9), 11);

        // A font kept in settings stores the size asked for.
        CFxFont chosen(QFont("Arial", 8), &module);
        // The logical size is what was asked for, the applied size what the table makes of it: 10
        // becomes 12. The setters return the applied size, and with the table off 10 stays 10.
        QCOMPARE(chosen.logicalPointSize(), 8);
        QCOMPARE(chosen.setPointSize(10), 12);
        QCOMPARE(chosen.logicalPointSize(), 10);
        QCOMPARE(chosen.appliedPointSize(), 12);
        QCOMPARE(chosen.font().pointSize(), 12);
        QCOMPARE(chosen.setFamily("Tahoma"), 12);
        QCOMPARE(chosen.font().family(), QString("Tahoma"));
        chosen.setUseTable(false);
        QCOMPARE(chosen.setPointSize(10), 10);

        // The table is made again on the next start message.
        currentLanguage.clear();
        // With no language set the fake core reports a count of 0, and the module falls back to
        // the default table.
        module.ReceiveMessageWrap(nullptr, CORE_START_MODULE, 0, 0);
        QCOMPARE(module.getFont(font::ChartAreas), QString("Arial"));
        QCOMPARE(module.getFont(font::NewsFirst), QString("Courier New"));
        QCOMPARE(module.getFontSize(9), 9);
    }

    void operatingSystemFonts()
    {
        const QFont font("Tahoma", 9);
        QCOMPARE(font::GetOperationSystemFont(font), font);

        font::FontOperationSystemFactory factory;
        factory.Insert(QFont("Tahoma", 9), QFont("DejaVu Sans", 8));
        // A second entry for the same font doesn't replace the first: the lookup below still gives
        // DejaVu Sans at 8.
        factory.Insert(QFont("Tahoma", 9), QFont("Other", 7));
        QFont bold("Tahoma", 9);
        bold.setBold(true);
        // Bold plays no part in finding the entry, but is carried over to the font returned.
        const QFont mapped = factory.GetFont(bold);
        QCOMPARE(mapped.family(), QString("DejaVu Sans"));
        QCOMPARE(mapped.pointSize(), 8);
        QVERIFY(mapped.bold());
        QCOMPARE(factory.GetFont(QFont("Arial", 9)).family(), QString("Arial"));
        QFont pixels("Tahoma");
        // A font sized in pixels has a point size of -1, so it can't match the entry for 9 points
        // and comes back unchanged.
        pixels.setPixelSize(12);
        QCOMPARE(factory.GetFont(pixels), pixels);
    }

    void metrics()
    {
        const QFont font("Arial", 10);
        CFxFontMetrics metrics(font);
        const QFontMetrics plain(font);
        QCOMPARE(metrics.width(QChar('W')), plain.horizontalAdvance(QChar('W')));
        QCOMPARE(metrics.width("Hello", 3), plain.horizontalAdvance("Hello", 3));
        CFxFontMetrics copy(metrics);
        QCOMPARE(copy.width("Hello"), plain.horizontalAdvance("Hello"));
    }
};

QTEST_MAIN(TestFonts)
#include "tst_fonts.moc"
