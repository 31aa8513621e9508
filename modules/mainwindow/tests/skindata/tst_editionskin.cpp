// What the main window answers from the edition, the locale and its skin:
// the addresses and company name with their defaults, the separator codes of
// a locale, the common skin colours and picture within the caller's buffer,
// and the dealing skin's colours taken from those answers.
#include "modules/mainwindow/editiondata.h"
#include "modules/mainwindow/mainwindowmodule.h"

#include "modkit/gui/skinterminaldata.h"
#include "modkit/records/configrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/testing/fakecore.h"
#include "modkit/testing/testenvironment.h"

#include <QImage>
#include <QLocale>
#include <QtTest>

#include <cstring>
#include <memory>

// Checks the module's own data calls against a scripted core rather than a running terminal. Each
// test runs between init() and cleanup(), which build and drop a fresh environment and core, so
// answers installed by one data row never reach the next. Answers are installed first, because the
// readers ask the core as they run; the tests then compare what came back. The address tests hand
// out pointers to records shared as globals, while the skin tests call the module directly or
// route the core's messages back into it.
FX_DECLARE_MODULE(CMainWindowModule)

namespace {
// Clears all units of the field, then copies at most units - 1 of them, so a terminating zero
// always remains. With 255 units that is 510 bytes cleared and up to 254 characters copied; longer
// text is cut.
void setText(unsigned short* field, int units, const QString& text)
{
    std::memset(field, 0, size_t(units) * 2);
    std::memcpy(field, text.utf16(), size_t(qMin(text.size(), units - 1)) * 2);
}

// Globals because the core's answers hand out their addresses: the records must still exist when
// the reader follows the pointer.
csmWWWData g_site;
csmAccountData g_account;
csmCustomizeType g_type;
csmNameCompany g_company;
// Only its address is used, as the target that stands for the main window; the number itself is
// never read.
int g_mainWindowHandle = 0;

// Builds an answer for messages whose wparam is the address of a pointer variable. The answer
// stores the record's address there and returns 0, so the asker sees the test's own record and not
// a copy of it.
fxtest::CFakeCore::Reply pointTo(void* record)
{
    return [record](void*, FX_WPARAM wparam, FX_LPARAM) {
        *reinterpret_cast<void**>(wparam) = record;
        return 0;
    };
}

// The getters fill the caller's string and also return a reference. Comparing addresses proves the
// reference is to that same string; otherwise a marker text comes back that equals no expected
// value, and the comparison fails.
QString address(const CEditionData& data, QString& (CEditionData::*getter)(QString&) const)
{
    QString out;
    QString& same = (data.*getter)(out);
    return &same == &out ? out : QString("<not the caller's text>");
}
} // namespace

class TestEdition : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::TestEnvironment> m_env;
    std::unique_ptr<fxtest::CFakeCore> m_core;

private slots:
    // Qt Test runs this before every data row, not just once per test function.
    void init()
    {
        m_env.reset(new fxtest::TestEnvironment());
        m_core.reset(new fxtest::CFakeCore());
        m_core->Attach(module);
    }
    void cleanup()
    {
        // The default locale is process-wide and localeSeparators() changes it, so it is put back
        // before the next row runs.
        QLocale::setDefault(QLocale::c());
        m_core.reset();
        m_env.reset();
    }

    void addresses_data();
    void addresses();
    void missingRecordsLogged();
    void localeSeparators_data();
    void localeSeparators();
    void skinPicture_data();
    void skinPicture();
    void skinCommonColours();
    void dealingSkinTakesTheCommonData();
};

// The expected list is read by position: site, support, rules, account, payment, company name. In
// the built-in row the site address also serves for account and payment, and the company name
// stays empty.
void TestEdition::addresses_data()
{
    QTest::addColumn<bool>("edition");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("built-in") << false << QStringList{CEditionData::kSiteAddress, CEditionData::kSupportAddress,
                                                      CEditionData::kSiteHost,    CEditionData::kSiteAddress,
                                                      CEditionData::kSiteAddress, QString()};
    QTest::newRow("edition") << true << QStringList{"http://site.example/",    "help@site.example",
                                                    "site.example/rules",      "http://site.example/account",
                                                    "http://site.example/pay", "Edition"};
}

void TestEdition::addresses()
{
    QFETCH(bool, edition);
    QFETCH(QStringList, expected);
    // The records outlive a row, so they are cleared before each one; text from an earlier row
    // cannot leak in.
    std::memset(&g_site, 0, sizeof(g_site));
    std::memset(&g_account, 0, sizeof(g_account));
    std::memset(&g_type, 0, sizeof(g_type));
    std::memset(&g_company, 0, sizeof(g_company));
    // The built-in row installs no answers for the four requests, which is what makes the defaults
    // appear.
    if (edition) {
        setText(g_site.siteAddress, 1024, expected[0]);
        setText(g_site.support, 1024, expected[1]);
        setText(g_account.rulesDealing, 1024, expected[2]);
        setText(g_account.accountLogin, 1024, expected[3]);
        setText(g_account.paymentSite, 1024, expected[4]);
        g_type.value[0] = 3;
        // The name the title shows is the text at byte 4108, not the one after it.
        setText(g_company.productTitle, 255, expected[5]);
        setText(g_company.shortName, 255, "Not this one");
        m_core->Answer(CORE_GET_SITE_DATA, pointTo(&g_site));
        m_core->Answer(CORE_GET_ACCOUNT_DATA, pointTo(&g_account));
        m_core->Answer(CORE_GET_CUSTOMIZE_TYPE, pointTo(&g_type));
        m_core->Answer(CORE_GET_NAME_COMPANY, pointTo(&g_company));
    }
    CEditionData data;
    data.ReadAll(module);
    // Copied: the core's record may change later without changing the answers.
    std::memset(&g_site, 0, sizeof(g_site));
    QCOMPARE(address(data, &CEditionData::GetSiteAddress), expected[0]);
    QCOMPARE(address(data, &CEditionData::GetSiteSupport), expected[1]);
    QCOMPARE(address(data, &CEditionData::GetRulDealing), expected[2]);
    QCOMPARE(address(data, &CEditionData::GetAccountUTC), expected[3]);
    QCOMPARE(address(data, &CEditionData::GetPayWwwSite), expected[4]);
    QCOMPARE(data.GetShortNameCompany(), expected[5]);
    QCOMPARE(data.editionType(), edition ? 3 : 0);
    // Asked in this order.
    QList<int> asked;
    // Other messages may have been sent too, so only the four record requests are kept, in sending
    // order. Comparing the whole list also catches a request sent twice.
    for (const auto& sent : m_core->Sent())
        if (sent.message == CORE_GET_SITE_DATA || sent.message == CORE_GET_ACCOUNT_DATA ||
            sent.message == CORE_GET_CUSTOMIZE_TYPE || sent.message == CORE_GET_NAME_COMPANY)
            asked.append(sent.message);
    QCOMPARE(asked,
             (QList<int>{CORE_GET_SITE_DATA, CORE_GET_ACCOUNT_DATA, CORE_GET_CUSTOMIZE_TYPE, CORE_GET_NAME_COMPANY}));
}

// Nothing answers the record requests here, so ReadAll() has to get through without records and
// leave a line in the log.
void TestEdition::missingRecordsLogged()
{
    CEditionData data;
    data.ReadAll(module);
    QFile log(m_env->WorkFolder() + "/temp/maingui.log");
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    QVERIFY(text.contains("Error in CMainWindowModule::ReadCustomizeType"));
}

// The group code is 1 just for comma grouping; point, blank and no grouping all give 0. The
// decimal code is 1 for a comma and 0 for a point.
void TestEdition::localeSeparators_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("decimal");
    QTest::newRow("comma groups, point decimals") << "en_US" << 1 << 0;
    QTest::newRow("point groups, comma decimals") << "de_DE" << 0 << 1;
    QTest::newRow("blank groups, comma decimals") << "ru_RU" << 0 << 1;
    QTest::newRow("C, which does not group") << "C" << 0 << 0;
}

void TestEdition::localeSeparators()
{
    QFETCH(QString, locale);
    QFETCH(int, group);
    QFETCH(int, decimal);
    QLocale::setDefault(QLocale(locale));
    // Starts at -1, which no row expects, so an output that is not written fails the comparison.
    int g = -1;
    int d = -1;
    GetDefaultSeparators(g, d);
    QCOMPARE(g, group);
    QCOMPARE(d, decimal);
}

// The picture's length is not known when the rows are built, so negative values of "given" stand
// for lengths worked out later in skinPicture().
void TestEdition::skinPicture_data()
{
    QTest::addColumn<int>("element");
    QTest::addColumn<int>("given"); // -1: the PNG's size, -2: one byte less
    QTest::addColumn<bool>("withBuffer");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("copied");
    QTest::newRow("size asked") << 0 << 0 << false << 0 << false;
    QTest::newRow("size given, no buffer") << 0 << 50 << false << 0 << false;
    QTest::newRow("buffer of the size") << 0 << -1 << true << 0 << true;
    QTest::newRow("buffer one byte short") << 0 << -2 << true << 1 << false;
    QTest::newRow("other code") << 5 << 0 << true << 1 << false;
}

void TestEdition::skinPicture()
{
    QFETCH(int, element);
    QFETCH(int, given);
    QFETCH(bool, withBuffer);
    QFETCH(int, result);
    QFETCH(bool, copied);

    // A null buffer asks for the size alone. The answer is the base for the lengths used below.
    mwiSkinImgData probe{0, 0, nullptr};
    QCOMPARE(module.GetSkinCommonImgData(&probe), 0);
    const int n = probe.size;
    // A PNG's signature alone takes eight bytes, so a real picture must be longer.
    QVERIFY(n > 8);

    const int size = given == -1 ? n : given == -2 ? n - 1 : given;
    // A guard byte past the stated size shows any write beyond it.
    QByteArray buffer(qMax(size, 0) + 1, char(0x5a));
    // The record states size, while the buffer holds one byte more. For the short row that is n -
    // 1 stated and n allocated.
    mwiSkinImgData record{element, size, withBuffer ? buffer.data() : nullptr};
    QCOMPARE(module.GetSkinCommonImgData(&record), result);
    QCOMPARE(buffer.at(buffer.size() - 1), char(0x5a));
    // An unknown element reports size 0. A known one reports the full length n even when the
    // buffer was refused as too short, so the caller can learn what to allocate.
    if (element != 0)
        QCOMPARE(record.size, 0);
    else if (copied)
        QCOMPARE(record.size, size);
    else
        QCOMPARE(record.size, n);
    if (copied) {
        QImage picture;
        QVERIFY(picture.loadFromData(reinterpret_cast<const uchar*>(buffer.constData()), n, "PNG"));
        QVERIFY(!picture.isNull());
    } else if (withBuffer) {
        // A refused call must leave the buffer wholly untouched, with no partial picture in it.
        QCOMPARE(buffer, QByteArray(buffer.size(), char(0x5a)));
    }
    QCOMPARE(module.GetSkinCommonImgData(nullptr), 1);
}

void TestEdition::skinCommonColours()
{
    mwiSkinCommonData record;
    // Fills the record with a pattern first, so a colour the call does not write cannot pass by
    // chance.
    std::memset(&record, 0xee, sizeof(record));
    // These must be set after the fill: otherwise the pattern would be taken for an element code
    // and a buffer address. A null buffer makes the call report the picture's size only.
    record.image.element = 0;
    record.image.size = 0;
    record.image.buffer = nullptr;
    QCOMPARE(module.GetSkinCommonData(&record), 0);
    // Colours are 0xAARRGGBB: f3, f3, f7 is 243, 243, 247, the background
    // dealingSkinTakesTheCommonData() expects.
    QCOMPARE(record.colors[0], 0xfff3f3f7u);
    QCOMPARE(record.colors[1], 0xff000000u);
    QCOMPARE(record.colors[2], 0xffd7d7e5u);
    QCOMPARE(record.colors[3], 0xff000000u);
    QVERIFY(record.image.size > 0);
    QCOMPARE(module.GetSkinCommonData(nullptr), 1);
}

void TestEdition::dealingSkinTakesTheCommonData()
{
    // The dealing skin's own defaults first, with no main window to ask.
    {
        CSkinTerminalData skin;
        QCOMPARE(skin.m_backgroundColour, QColor(246, 246, 246));
    }
    // Hands out the handle only for the main window's interface name with word 1; for other names
    // the pointer is left alone.
    m_core->Answer(CORE_GET_INTERFACE, [](void*, FX_WPARAM wparam, FX_LPARAM) {
        auto* key = reinterpret_cast<coreNameInterface*>(wparam);
        if (QByteArray(key->type) == iface::MainWindow && key->word == 1)
            *static_cast<void**>(key->pointer) = &g_mainWindowHandle;
        return 0;
    });
    // Both skin answers forward to the module's real methods, but only when the message is sent to
    // the handle given out above. A skin that addressed anything else would get 1.
    m_core->Answer(MWI_GET_SKIN_IMG_DATA, [](void* target, FX_WPARAM wparam, FX_LPARAM) {
        return target == &g_mainWindowHandle ? module.GetSkinCommonImgData(reinterpret_cast<mwiSkinImgData*>(wparam))
                                             : 1;
    });
    m_core->Answer(MWI_GET_SKIN_COMMON_DATA, [](void* target, FX_WPARAM wparam, FX_LPARAM) {
        return target == &g_mainWindowHandle ? module.GetSkinCommonData(reinterpret_cast<mwiSkinCommonData*>(wparam))
                                             : 1;
    });
    // Built after the answers are in place, since the colours are read from it straight after
    // construction. The background changes from 246, 246, 246 to 243, 243, 247, which shows it
    // came from the main window.
    CSkinTerminalData skin;
    QCOMPARE(skin.m_backgroundColour, QColor(243, 243, 247));
    QCOMPARE(skin.m_textColour, QColor(Qt::black));
    QCOMPARE(skin.m_fourthColour, QColor(Qt::black));
    const fxtest::SentMessage* common = m_core->Last(MWI_GET_SKIN_COMMON_DATA);
    QVERIFY(common);
    QVERIFY(m_core->Count(MWI_GET_SKIN_IMG_DATA) >= 1);
}

QTEST_MAIN(TestEdition)
#include "tst_editionskin.moc"
