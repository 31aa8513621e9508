// The dealing plug-in's texts and links: every text registered once with the
// core's translator, 7-bit only; the links of the edition's data with their
// gates and defaults; the help request.
#include "core/app/core.h"
#include "core/i18n/translator.h"
#include "core/testing/fixturehost.h"
#include "modkit/records/configrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/corerecords.h"
#include "modkit/testing/fakecore.h"
#include "modkit/testing/testenvironment.h"
#include "modules/dealing/idsmodule.h"
#include "modules/dealing/texts/links.h"
#include "modules/dealing/texts/moduletexts.h"

#include <QCoreApplication>
#include <QSet>
#include <QtTest>

#include <cstring>
#include <functional>
#include <memory>

using dealing::CDealingLinks;

// The module the translation manager sends through (the plug-in build has
// its own; a test names the module it drives).
namespace {
// Not owned: everyTextRegisteredOnce points it at a module on its own stack and clears it at the
// end, because that module dies with the function. The other tests leave it null.
CModule* currentModule = nullptr;
}
CModule* GetModule()
{
    return currentModule;
}
using LinkOf = std::function<QString(const CDealingLinks&)>;
// QTest::addColumn and QFETCH carry row values through Qt's meta-type system, which has to know
// LinkOf before links_data and links use it.
Q_DECLARE_METATYPE(LinkOf)

namespace {
// The keys the module must register: three common ones and EX0001-EX0489
// without the numbers other modules own.
QSet<QString> expectedKeys()
{
    // The loop adds 489 numbers less 57 foreign ones (51 in 53-103, 3 in 341-343, then 411, 415
    // and 417), which is 432; with these three the set holds 435, the size everyTextRegisteredOnce
    // checks.
    QSet<QString> keys{"C0007Cancel", "C0071Warn", "C0049Ok"};
    for (int i = 1; i <= 489; ++i) {
        const bool foreign = (i >= 53 && i <= 103) || (i >= 341 && i <= 343) || i == 411 || i == 415 || i == 417;
        if (!foreign)
            keys.insert(QString::asprintf("EX%04d", i));
    }
    return keys;
}

// Which entries of the edition's data are filled for a row.
enum Fill {
    // Single bits, so a row joins them with |: SiteAddress | Forum is 3. An entry whose bit is
    // missing stays zeroed and so reads as empty; 0 fills nothing.
    SiteAddress = 1,
    Forum = 2,
    NewDemo = 4,
    NewLive = 8,
    Payment = 16,
    DealingRules = 32,
    Articles = 64,
    SiteName = 128,
    Product = 256,
    Support = 512,
};

// Builds both data blocks zeroed, writes the entries that fill names and hands the blocks to a
// fresh CDealingLinks. The blocks are freed on return, before the caller reads a link from the
// result.
CDealingLinks linksWith(int fill)
{
    auto site = std::make_unique<csmWWWData>();
    auto account = std::make_unique<csmAccountData>();
    std::memset(site.get(), 0, sizeof(csmWWWData));
    std::memset(account.get(), 0, sizeof(csmAccountData));
    // Offsets count bytes from the start of the block, and the text is copied as UTF-16 without
    // its terminator: "edition.test" is 12 units, so 24 bytes. The zeros from the memset above end
    // the string.
    auto setSite = [&](int flag, int offset, const QString& text) {
        if (fill & flag)
            std::memcpy(reinterpret_cast<char*>(site.get()) + offset, text.utf16(), size_t(text.size()) * 2);
    };
    auto setAccount = [&](int flag, int offset, const QString& text) {
        if (fill & flag)
            std::memcpy(reinterpret_cast<char*>(account.get()) + offset, text.utf16(), size_t(text.size()) * 2);
    };
    setSite(SiteAddress, 2048, "https://edition.test");
    setSite(Forum, 6144, "https://edition.test/forum");
    setSite(SiteName, 0, "edition.test");
    setSite(Product, 26106, "https://edition.test/product");
    setSite(Support, 8192, "help@edition.test");
    // One flag fills articles 100 and 1530. No flag fills article 200, and the row that expects it
    // empty rests on that.
    setSite(Articles, 11770, "https://edition.test/a100");
    setSite(Articles, 22010, "https://edition.test/a1530");
    setAccount(NewDemo, 2048, "https://edition.test/demo");
    setAccount(NewLive, 4096, "https://edition.test/live");
    setAccount(Payment, 12288, "https://edition.test/pay");
    setAccount(DealingRules, 8192, "https://edition.test/rules");
    CDealingLinks links;
    links.SetSiteData(site.get());
    links.SetAccountData(account.get());
    return links;
}
} // namespace

// The tests share no fields: each builds its own environment and core as locals. A fake core
// records or answers single messages, the real core is used only for the translator, and the links
// table needs no core because linksWith fills the blocks directly.
class TestDealingTexts : public QObject
{
    Q_OBJECT

private slots:
    // Every key once, none foreign, nothing beyond 7 bits (the core decodes
    // the texts as Latin-1, which has no ellipsis, quotation mark or dash).
    void everyTextRegisteredOnce()
    {
        fxtest::TestEnvironment env;
        fxtest::CFakeCore core;
        QSet<QString> seen;
        QStringList twice;
        QMap<QString, QByteArray> texts;
        // Installed before the module receives its first message, so that no registration goes by
        // unrecorded. The record's address travels in w; key and text are copied out of it, and
        // records of other contexts are ignored.
        core.Answer(CORE_INSERT_TRANSLATE, [&](void*, FX_WPARAM w, FX_LPARAM) {
            const auto* record = reinterpret_cast<const coreInsertTranslate*>(w);
            if (QByteArray(record->context) != "CTranslateHalvex")
                return 0;
            const QString key = QString::fromLatin1(record->key);
            // The set would swallow a repeated key silently, so the repeat has to be noted before
            // the insert below.
            if (seen.contains(key))
                twice << key;
            seen.insert(key);
            texts.insert(key, QByteArray(record->text));
            return 0;
        });
        CIdsModule module;
        currentModule = &module;
        core.Attach(module);
        module.ReceiveMessageWrap(nullptr, CORE_CREATE_INTERFACE, 0, 0);
        module.ReceiveMessageWrap(nullptr, CORE_START_MODULE, 0, 0);
        const QSet<QString> expected = expectedKeys();
        QCOMPARE(expected.size(), 435);
        QVERIFY2(twice.isEmpty(), qPrintable(twice.join(',')));
        // Two texts of the session's own messages come on top of the table.
        QVERIFY(seen.remove("Tr0174"));
        // QSet::remove returns true only for a key that was present, so this proves the text was
        // registered and also takes it out of the set, leaving exactly the table's keys for the
        // comparison that follows.
        QVERIFY(seen.remove("rrWrongPassword"));
        // Equality works both ways: a missing key fails it, and so does a key that belongs to
        // another module.
        QCOMPARE(seen, expected);
        // The cast matters where char is signed: a byte such as 0x85 would be negative there and
        // pass as less than 0x80.
        for (auto it = texts.cbegin(); it != texts.cend(); ++it)
            for (char c : it.value())
                QVERIFY2(static_cast<unsigned char>(c) < 0x80, qPrintable(it.key()));
        QCOMPARE(texts.value("EX0155"), QByteArray("Waiting for price..."));
        QCOMPARE(texts.value("EX0477"),
                 QByteArray("If you don't want to receive message about price changes, you could use "));
        QCOMPARE(texts.value("EX0014"), QByteArray("Please login to access trading tools"));
        // QMap::value also gives an empty array for an unknown key, but the set comparison above
        // has already shown EX0147 to be registered, so this means an empty text.
        QCOMPARE(texts.value("EX0147"), QByteArray());
        module.ReceiveMessageWrap(nullptr, CORE_STOP_MODULE, 0, 0);
        currentModule = nullptr;
    }

    // Through the real core: its translator answers the registered text and,
    // for a key of another module, the key itself.
    void coreTranslatorAnswers()
    {
        fxtest::TestEnvironment env;
        QVERIFY(env.IsValid());
        CCore core;
        QVERIFY(startFixtures(core, {"fxfix_dealing"}));
        QCoreApplication::installTranslator(core.Translator());
        QCOMPARE(QCoreApplication::translate("CTranslateHalvex", "EX0155"), QStringLiteral("Waiting for price..."));
        QCOMPARE(QCoreApplication::translate("CTranslateHalvex", "EX0432"), QStringLiteral("Versions info"));
        // 53 is the first number of the foreign range 53-103 in expectedKeys, so the plug-in
        // registers nothing for it.
        QCOMPARE(QCoreApplication::translate("CTranslateHalvex", "EX0053"), QStringLiteral("EX0053"));
        // The application object outlives this function while the core is a local, so the
        // translator is taken out before the core goes.
        QCoreApplication::removeTranslator(core.Translator());
    }

    // Each row pairs a fill mask with the getter to call and the link it must give. Every lambda
    // has a type of its own, so they are wrapped in LinkOf to fit one column.
    void links_data()
    {
        QTest::addColumn<int>("fill");
        QTest::addColumn<LinkOf>("link");
        QTest::addColumn<QString>("expected");
        // The getter wants a caller's string as a buffer. The lambda returns by value, so the
        // result outlives that local.
        auto forum = LinkOf([](const CDealingLinks& l) {
            QString s;
            return l.GetSiteForumAddress(s);
        });
        auto live = LinkOf([](const CDealingLinks& l) {
            QString s;
            return l.GetAccountNewReal(s);
        });
        auto pay = LinkOf([](const CDealingLinks& l) {
            QString s;
            return l.GetPayWwwSite(s);
        });
        auto a100 = LinkOf([](const CDealingLinks& l) {
            QString s;
            return l.GetArticle100(s);
        });
        auto a200 = LinkOf([](const CDealingLinks& l) {
            QString s;
            return l.GetArticle200(s);
        });
        auto a1530 = LinkOf([](const CDealingLinks& l) {
            QString s;
            return l.GetArticle1530(s);
        });
        auto product = LinkOf([](const CDealingLinks& l) {
            QString s;
            return l.GetVormiRef(s);
        });
        auto icq = LinkOf([](const CDealingLinks& l) {
            QString s;
            return l.GetIcqSupport(s);
        });
        auto support = LinkOf([](const CDealingLinks& l) {
            QString s;
            return l.GetSiteSupport(s);
        });
        auto banner = LinkOf([](const CDealingLinks& l) {
            QString s;
            return l.GetBaner1Address(s);
        });
        auto click = LinkOf([](const CDealingLinks& l) {
            QString s;
            return l.GetBaner2Address(s);
        });
        auto requote = LinkOf([](const CDealingLinks& l) { return l.GetRulQuoteRequest(); });
        const QString site = "https://www.example.com";
        // These three rows show the gate: the forum link depends on the site address too. With
        // fill 1 the gate is open and the empty entry comes back as it is, with 3 the entry
        // itself, and with 2 the gate is closed and the default wins over a filled entry. The
        // plain enumerator is cast because the column holds int; values joined with | are int
        // already.
        QTest::newRow("site address set, forum empty: empty forum link") << int(SiteAddress) << forum << QString();
        QTest::newRow("site address and forum set") << (SiteAddress | Forum) << forum << "https://edition.test/forum";
        QTest::newRow("forum set without site address: default") << int(Forum) << forum << site;
        // 8 | 16 fills both pages but not bit 4, the demo page that gates them, so this row and
        // the next get the default.
        QTest::newRow("no demo page: live page default") << (NewLive | Payment) << live << site;
        QTest::newRow("no demo page: payment default") << (NewLive | Payment) << pay << site;
        QTest::newRow("demo page set: live page") << (NewDemo | NewLive) << live << "https://edition.test/live";
        QTest::newRow("demo page set, payment empty") << int(NewDemo) << pay << QString();
        QTest::newRow("no dealing rules: article 100 default")
            << int(Articles) << a100 << "https://www.example.com/quarne_rule100";
        QTest::newRow("no dealing rules: article 200 default") << 0 << a200 << "https://www.example.com/quarne_rule200";
        QTest::newRow("no dealing rules: article 1530 default")
            << int(Articles) << a1530 << "https://www.example.com/quarne_rule1530";
        QTest::newRow("dealing rules set: article 100 of the site block")
            << (DealingRules | Articles) << a100 << "https://edition.test/a100";
        QTest::newRow("dealing rules set, article 200 empty") << (DealingRules | Articles) << a200 << QString();
        QTest::newRow("product page gated by the site name")
            << (SiteName | Product) << product << "https://edition.test/product";
        QTest::newRow("product page without site name") << int(Product) << product << "www.example.com";
        // 0xffff includes all ten flags, yet linksWith writes no contact number, so the default
        // remains.
        QTest::newRow("support contact number never filled") << 0xffff << icq << "+1 555 0100";
        // No gate here: the support bit alone is enough for the address to be used.
        QTest::newRow("support address") << int(Support) << support << "help@edition.test";
        QTest::newRow("support default") << 0 << support << "support@example.com";
        QTest::newRow("banner view default") << 0 << banner << "http://127.0.0.1/adview.php";
        QTest::newRow("banner click default") << 0 << click << "http://127.0.0.1/adclick.php";
        QTest::newRow("request-quote rules default: host name") << 0 << requote << "www.example.com";
    }
    void links()
    {
        QFETCH(int, fill);
        QFETCH(LinkOf, link);
        QFETCH(QString, expected);
        QCOMPARE(link(linksWith(fill)), expected);
    }

    // The blocks come from the core; a null answer keeps every default.
    void blocksFromTheCore()
    {
        fxtest::TestEnvironment env;
        fxtest::CFakeCore core;
        auto site = std::make_unique<csmWWWData>();
        std::memset(site.get(), 0, sizeof(csmWWWData));
        const QString name = "edition.test";
        std::memcpy(site->siteName, name.utf16(), size_t(name.size()) * 2);
        // The caller passes in w the address of a pointer, and the answer stores the block's
        // address there. No answer is set for the account data, so its links must keep their
        // defaults.
        core.Answer(CORE_GET_SITE_DATA, [&site](void*, FX_WPARAM w, FX_LPARAM) {
            *reinterpret_cast<void**>(w) = site.get();
            return 0;
        });
        CDealingLinks links;
        links.ReadSiteData(&fxtest::CFakeCore::Send, core.Handle());
        links.ReadAccountData(&fxtest::CFakeCore::Send, core.Handle());
        QString text;
        QCOMPARE(links.GetSiteName(text), name);
        QCOMPARE(links.GetAccountNew(text), QStringLiteral("https://www.example.com"));
        auto copy = std::make_unique<csmWWWData>();
        QVERIFY(links.GetSiteData(copy.get()));
        // Compares the whole block, not just the name, so the zeroed remainder has to come through
        // unchanged as well.
        QCOMPARE(std::memcmp(copy.get(), site.get(), sizeof(csmWWWData)), 0);
        QVERIFY(!links.GetSiteData(nullptr));
    }

    void help_data()
    {
        // An empty QByteArray still gives a non-null constData(), so a null page needs the
        // separate flag.
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<bool>("null");
        QTest::newRow("null page: the index") << QByteArray() << true;
        QTest::newRow("a page") << QByteArray("dealing.html") << false;
    }
    void help()
    {
        QFETCH(QByteArray, page);
        QFETCH(bool, null);
        fxtest::TestEnvironment env;
        fxtest::CFakeCore core;
        QString asked;
        bool wasNull = false;
        // The page arrives as a zero-terminated UTF-16 string in w, although OnBnClickedHelp was
        // given 8-bit characters; w is 0 for the index.
        core.Answer(CORE_SHOW_HELP, [&](void*, FX_WPARAM w, FX_LPARAM) {
            wasNull = w == 0;
            if (w)
                asked = QString::fromUtf16(reinterpret_cast<const ushort*>(w));
            return 0;
        });
        CIdsModule module;
        core.Attach(module);
        module.OnBnClickedHelp(null ? nullptr : page.constData());
        QCOMPARE(core.Count(CORE_SHOW_HELP), 1);
        QCOMPARE(wasNull, null);
        if (!null)
            QCOMPARE(asked, QString::fromLatin1(page));
    }
};

// Supplies main() with an application object, which installTranslator and translate work through.
QTEST_MAIN(TestDealingTexts)
#include "tst_dealingtexts.moc"
