// The edition block the core hands out (CORE_GET_NAME_COMPANY, CORE_GET_CUSTOM_ICON,
// CORE_GET_ACCOUNT_DATA, CORE_GET_SITE_DATA, CORE_GET_CUSTOMIZE_TYPE,
// CORE_GET_GM_DEALING_PARAM) and the help pages (CORE_SHOW_HELP).
#include "configfixture.h"

#include "modkit/records/configrecords.h"
#include "modkit/records/coremessages.h"
#include "core/config/customizevormi.h"
#include "modkit/ui/desktophelpers.h"
#include "modkit/text/unicodestring.h"

#include <QImage>
#include <QUrl>

#include <cstring>

namespace {
// Requests the edition records and help pages through HandleMessage, as a module would. record()
// passes the address of a pointer and gets back a pointer into the block that the core's
// customization object fills. InitCustomizeDll or InitLanguage has to run first, otherwise that
// pointer is null. A later fill reuses the same block, so records fetched earlier show the new
// language. Help requests end in the DesktopLauncher hooks, which initTestCase replaces so that
// addresses are collected in m_opened and nothing opens on the desktop.
void* record(ConfigFixture& f, int message)
{
    // The pointer starts as 1, so a handler that reports success without writing anything is told
    // apart from one that writes null.
    void* out = reinterpret_cast<void*>(1);
    if (f.core->HandleMessage(message, reinterpret_cast<FX_WPARAM>(&out), 0) != 0)
        return reinterpret_cast<void*>(2);
    return out;
}

// The width counts 16-bit units, not bytes, and has to match the field's array in the record.
QString text(const unsigned short* field, int width)
{
    return fromUnicodeField(field, width);
}

// The messages answered with a record pointer. One added here is also tested for its answer before
// the block is filled.
const int EditionMessages[] = {CORE_GET_NAME_COMPANY, CORE_GET_ACCOUNT_DATA,   CORE_GET_SITE_DATA,
                               CORE_GET_CUSTOM_ICON,  CORE_GET_CUSTOMIZE_TYPE, CORE_GET_GM_DEALING_PARAM};
} // namespace

class TestEdition : public QObject
{
    Q_OBJECT

private:
    // Shared by all slots, so a test clears it before sending its own help request.
    QList<QUrl> m_opened;

private slots:
    void initTestCase()
    {
        // desktopOpener returns a reference to the hook, and the assignment replaces it for the
        // whole run. The function captures this test object, and its true tells the caller that
        // the address was opened.
        DesktopLauncher::desktopOpener() = [this](const QUrl& url) {
            m_opened << url;
            return true;
        };
        // No program is started and failure is reported, so an address can reach the test only
        // through the opener above.
        DesktopLauncher::programStarter() = [](const QString&, const QStringList&) { return false; };
    }

    // Before the first fill a request still succeeds, but the pointer it writes is null, so
    // modules must check it. Without an address to write to, the message returns 1.
    void nullBeforeTheFill()
    {
        ConfigFixture f;
        for (int message : EditionMessages) {
            QCOMPARE(record(f, message), nullptr);
            QCOMPARE(f.core->HandleMessage(message, 0, 0), 1);
        }
    }

    void recordsPerLanguage_data()
    {
        QTest::addColumn<QByteArray>("language");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("servicePackages");
        QTest::newRow("English") << QByteArray("English") << "eng" << true;
        QTest::newRow("Russian") << QByteArray("Russian") << "rus" << true;
        QTest::newRow("Chinese") << QByteArray("Chinese (Simplified)") << "chs" << true;
        QTest::newRow("Portugues") << QByteArray("Portugues") << "por" << true;
        // Names must match exactly: the edition is called "Portugues", so "Portuguese" is unknown
        // and falls back to English, as the empty name does.
        QTest::newRow("Portuguese is no edition") << QByteArray("Portuguese") << "eng" << true;
        QTest::newRow("empty name") << QByteArray("") << "eng" << true;
        // Spanish is the one row that expects no service packages address.
        QTest::newRow("Spanish") << QByteArray("Spanish") << "spa" << false;
    }
    void recordsPerLanguage()
    {
        QFETCH(QByteArray, language);
        QFETCH(QString, code);
        QFETCH(bool, servicePackages);
        ConfigFixture f;
        f.core->Customization().InitCustomizeDll(language.constData());

        auto* company = static_cast<csmNameCompany*>(record(f, CORE_GET_NAME_COMPANY));
        // The company record lies at the very start of the block, so its address and the block's
        // are the same.
        QVERIFY(company == static_cast<void*>(&f.core->Customization().Block()));
        QCOMPARE(company->number2048, 2);
        QCOMPARE(company->number2052, 0);
        QCOMPARE(company->number2056, 1);
        QVERIFY(text(company->contact, 1024).startsWith("<b>"));
        QVERIFY(text(company->heading, 1024).startsWith("<b>"));
        QVERIFY(!text(company->productTitle, 255).isEmpty());
        QCOMPARE(text(company->shortName, 255), QString("Example Trading"));

        auto* account = static_cast<csmAccountData*>(record(f, CORE_GET_ACCOUNT_DATA));
        const QString login = text(account->accountLogin, 1024);
        QVERIFY(login.contains("plugin="));
        QVERIFY(login.contains("lang=" + code));
        QVERIFY(text(account->accountNewReal, 1024).contains("lang=" + code));
        // The payment page is the login page, so both fields must carry the same plugin and
        // language values.
        QCOMPARE(text(account->paymentSite, 1024), login);
        QCOMPARE(text(account->empty13, 1024), QString());
        QCOMPARE(text(account->empty14, 1024), QString());
        QCOMPARE(text(account->empty17, 1024), QString());

        auto* site = static_cast<csmWWWData*>(record(f, CORE_GET_SITE_DATA));
        QVERIFY(text(site->support, 1024).contains("service="));
        QCOMPARE(text(site->messengerSupport, 255), QString());
        QCOMPARE(text(site->empty18, 1024), QString());
        QCOMPARE(text(site->empty28, 1024), QString());
        QVERIFY(text(site->article1530, 1024).contains("1530"));
        // Asked without the user: they stay on this machine, and the query
        // the banner appends is the only one (a second "?" spoilt it).
        for (const QString& address : {text(site->bannerView, 255), text(site->bannerClick, 255)}) {
            const QUrl url(address);
            QCOMPARE(url.host(), QString("127.0.0.1"));
            QVERIFY2(!url.hasQuery(), qPrintable(address));
        }
        // Both sides are truth values: for Spanish the field must be empty, and for the other rows
        // it must hold text.
        QCOMPARE(text(site->servicePackages, 1024).isEmpty(), !servicePackages);

        auto* type = static_cast<csmCustomizeType*>(record(f, CORE_GET_CUSTOMIZE_TYPE));
        QCOMPARE(type->value[0], 0);
        QCOMPARE(type->value[1], 0);
        QCOMPARE(type->value[2], 1);
        // Modules copy the record: inside the packed block it is not aligned.
        csmGmDealingParam dealing;
        std::memcpy(&dealing, record(f, CORE_GET_GM_DEALING_PARAM), sizeof(dealing));
        QCOMPARE(dealing.oneOffCommission, 0.2f);
        QCOMPARE(dealing.commission, 0.4f);
        QCOMPARE(dealing.limit, 1.2f);
        QCOMPARE(dealing.reserved, 0);

        auto* icons = static_cast<csmCustomIcons*>(record(f, CORE_GET_CUSTOM_ICON));
        QImage small;
        QImage large;
        QVERIFY(icons->small.data && icons->small.size > 0);
        // Decoding the picture shows that the pointer and the size belong together; a wrong size
        // would cut the PNG data.
        QVERIFY(small.loadFromData(icons->small.data, icons->small.size, "PNG"));
        QVERIFY(large.loadFromData(icons->large.data, icons->large.size, "PNG"));
        QCOMPARE(small.size(), QSize(32, 32));
        QCOMPARE(large.size(), QSize(64, 64));
        QCOMPARE(icons->small.reserved, 0);
    }

    // A text longer than its field arrives cut and terminated.
    void textsAreCut()
    {
        // The array has eight units but CopyText is told five. Four letters fit before the
        // terminator at index 4. Index 5 must keep its fill pattern, 0x5A in both bytes, which
        // shows that nothing is written past the given width.
        unsigned short field[8];
        std::memset(field, 0x5A, sizeof(field));
        CCustomizeLoader::CopyText(field, 5, "abcdefgh");
        QCOMPARE(text(field, 5), QString("abcd"));
        QCOMPARE(field[4], (unsigned short)0);
        QCOMPARE(field[5], (unsigned short)0x5A5A);
    }

    // A reload fills the block in place; pictures handed out earlier stay
    // readable, since modules may still hold their pointers.
    void reloadKeepsOldPictures()
    {
        ConfigFixture f;
        f.core->Customization().InitCustomizeDll("English");
        auto* icons = static_cast<csmCustomIcons*>(record(f, CORE_GET_CUSTOM_ICON));
        // The data pointer is saved separately because the reload may put a new one into the same
        // icon record.
        const unsigned char* oldData = icons->large.data;
        // This constructor copies the bytes, so the later comparison sets the old memory against
        // an independent copy.
        const QByteArray oldBytes(reinterpret_cast<const char*>(oldData), icons->large.size);
        f.core->Customization().InitCustomizeDll("Russian");
        // The record itself stays at the same address after the reload.
        QCOMPARE(record(f, CORE_GET_CUSTOM_ICON), static_cast<void*>(icons));
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(oldData), oldBytes.size()), oldBytes);
        auto* account = static_cast<csmAccountData*>(record(f, CORE_GET_ACCOUNT_DATA));
        QVERIFY(text(account->accountLogin, 1024).contains("lang=rus"));
    }

    // The start-up fills the block for the current language; a full language
    // selection with CORE_SET_LANGUAGE fills it again for the new one.
    void startAndSwitchFillTheBlock()
    {
        ConfigFixture f;
        const QString l10n = f.root + "/share/apps/quarneforex/l10n";
        writeBytes(l10n + "/es.lng", "[Set]\r\nLanguage=Spanish\r\nZONE=CTranslateMainGui\r\n");
        writeBytes(l10n + "/pt.lng", "[Set]\r\nLanguage=Portugues\r\nZONE=CTranslateMainGui\r\n");
        // The current language is written before InitLanguage, which picks the edition from it.
        writeBytes(f.etc + "/localize.cfg", "[LANGUAGE]\r\nCurrentLang=Spanish\r\n");
        f.core->InitLanguage(false);
        // The pointer is fetched once and read again after each switch, which works only because
        // the block is filled in place.
        auto* site = static_cast<csmWWWData*>(record(f, CORE_GET_SITE_DATA));
        QVERIFY(site);
        QVERIFY(text(site->siteAddress, 1024).contains("/spa/"));
        QCOMPARE(f.core->HandleMessage(CORE_SET_LANGUAGE, reinterpret_cast<FX_WPARAM>("Portugues"), 1), 0);
        QVERIFY(text(site->siteAddress, 1024).contains("/por/"));
        // With 0 as the last argument the language message still succeeds but leaves the block
        // alone, so the address stays Portuguese. Only 1 makes it a full selection.
        QCOMPARE(f.core->HandleMessage(CORE_SET_LANGUAGE, reinterpret_cast<FX_WPARAM>("Spanish"), 0), 0);
        QVERIFY(text(site->siteAddress, 1024).contains("/por/"));
    }

    // Only the plain name of a page that really lies in the language's folder is opened. Every
    // other request ends at that language's index page, so the user still gets help.
    void help_data()
    {
        QTest::addColumn<bool>("null");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("opened");
        QTest::newRow("existing page") << false << "conf_new.htm"
                                       << "English/conf_new.htm";
        QTest::newRow("missing page") << false << "nothing.htm"
                                      << "English/index.htm";
        QTest::newRow("no page") << true << ""
                                 << "English/index.htm";
        QTest::newRow("empty page") << false << ""
                                    << "English/index.htm";
        // The files behind this row, the sub folder row and the link row all exist, so it is their
        // location that turns them away and not a missing page.
        QTest::newRow("parent folder") << false << "../secret.htm"
                                       << "English/index.htm";
        QTest::newRow("sub folder") << false << "sub/page.htm"
                                    << "English/index.htm";
        QTest::newRow("absolute") << false << "/etc/passwd"
                                  << "English/index.htm";
        QTest::newRow("link out of the folder") << false << "linked.htm"
                                                << "English/index.htm";
        QTest::newRow("dot dot") << false << ".."
                                 << "English/index.htm";
    }
    void help()
    {
        QFETCH(bool, null);
        QFETCH(QString, page);
        QFETCH(QString, opened);
        ConfigFixture f;
        const QString help = f.root + "/share/apps/quarneforex/help";
        writeBytes(help + "/English/index.htm", "<html>index</html>");
        writeBytes(help + "/English/conf_new.htm", "<html>conf</html>");
        writeBytes(help + "/English/sub/page.htm", "<html>sub</html>");
        writeBytes(help + "/secret.htm", "<html>secret</html>");
        // The name of the link is an ordinary page name, so only resolving its target reveals that
        // the page lies outside the language folder.
        QVERIFY(QFile::link(help + "/secret.htm", help + "/English/linked.htm"));

        m_opened.clear();
        CUnicodeString name;
        name = page;
        // A null pointer and an empty text are separate cases: the first passes no name at all,
        // the second a name without characters.
        const unsigned short* wparam = null ? nullptr : name.toUnicodeC();
        QCOMPARE(f.core->HandleMessage(CORE_SHOW_HELP, reinterpret_cast<FX_WPARAM>(wparam), 0), 0);
        // Exactly one address is expected, so a missing page must not be tried on the desktop
        // before the index page.
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first(), QUrl::fromLocalFile(help + "/" + opened));
    }

    // The help folder follows the language.
    void helpAfterLanguageSwitch()
    {
        ConfigFixture f;
        const QString share = f.root + "/share/apps/quarneforex";
        writeBytes(share + "/l10n/de.lng", "[Set]\r\nLanguage=German\r\nZONE=CTranslateMainGui\r\n");
        writeBytes(share + "/l10n/en.lng", "[Set]\r\nLanguage=English\r\nZONE=CTranslateMainGui\r\n");
        // The help folders carry the language names from the Language lines, "German" and
        // "English", not the short file names de and en.
        writeBytes(share + "/help/German/index.htm", "<html>de</html>");
        writeBytes(share + "/help/English/index.htm", "<html>en</html>");
        writeBytes(f.etc + "/localize.cfg", "[LANGUAGE]\r\nCurrentLang=English\r\n");
        f.core->InitLanguage(false);
        m_opened.clear();
        // Without a page name the index is opened, so the two requests differ only in the language
        // selected between them.
        f.core->HandleMessage(CORE_SHOW_HELP, 0, 0);
        f.core->HandleMessage(CORE_SET_LANGUAGE, reinterpret_cast<FX_WPARAM>("German"), 1);
        f.core->HandleMessage(CORE_SHOW_HELP, 0, 0);
        QCOMPARE(m_opened,
                 (QList<QUrl>{QUrl::fromLocalFile(share + "/help/English/index.htm"),
                              QUrl::fromLocalFile(share + "/help/German/index.htm")}));
    }
};

QTEST_MAIN(TestEdition)
#include "tst_edition.moc"
