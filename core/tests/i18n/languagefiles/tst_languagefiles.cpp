// Language files in UTF-8, in CP1251 and with a codec nobody knows; the
// language messages CORE_GET_COUNT_LANGUAGE, CORE_GET_LIST_LANGUAGE and
// CORE_SET_LANGUAGE; module texts after a full selection; the
// language files shown among the modules of the current configuration.
#include "core/testing/xercesscope.h"
#include "core/tests/config/configs/configfixture.h"

#include "modkit/records/configrecords.h"
#include "modkit/records/coremessages.h"
#include "core/i18n/languagelist.h"
#include "core/config/listconfigs.h"
#include "core/i18n/translator.h"
#include "modkit/text/unicodestring.h"

#include <QCoreApplication>
#include <QTextCodec>


#include <cstring>
#include <vector>

namespace {
const char Russian[] = "\xd0\xa0\xd1\x83\xd1\x81\xd1\x81\xd0\xba\xd0\xb8\xd0\xb9"; // UTF-8
const char Start[] = "\xd0\x9f\xd1\x83\xd1\x81\xd0\xba";

// Gives the bytes a windows-1251 file would hold. Qt must know that codec, since codecForName
// returns null for an unknown name.
QByteArray cp1251(const char* utf8)
{
    return QTextCodec::codecForName("windows-1251")->fromUnicode(QString::fromUtf8(utf8));
}

// Writes a main file and a probe file for each of three languages and saves German as the choice.
// The prefixes a_ to f_ fix the order by name, and the tests rely on it when they index languages
// and records.
void writeLanguages(ConfigFixture& f)
{
    const QString l10n = f.root + "/share/apps/quarneforex/l10n";
    writeBytes(l10n + "/a_main_ru.lng",
               "[Set]\r\nLanguage=Russian\r\nZONE=CTranslateMainGui\r\nVersion=2.1\r\n"
               "CODEC=windows-1251\r\nLanguageName=" +
                   cp1251(Russian) + "\r\n[Translate]\r\n");
    // The blanks around P1 and its text must be trimmed, or the lookups of "P1" would fail. P3 is
    // longer than the limit on a text, for the check that long lines are cut.
    writeBytes(l10n + "/b_probe_ru.lng",
               "[Set]\r\nLanguage=Russian\r\nZONE=CTranslateProbe\r\nCODEC=CP1251\r\n"
               "Version=1.2.3\r\n[Translate]\r\n  P1  =  " +
                   cp1251(Start) +
                   " \r\n"
                   "P3=" +
                   QByteArray(1500, 'x') + "\r\n");
    // Has no CODEC line, and its bytes are expected to be read as UTF-8.
    writeBytes(l10n + "/c_main_de.lng",
               "[Set]\r\nLanguage=German\r\nZONE=CTranslateMainGui\r\n"
               "LanguageName=Deutsch \xc3\xa4\r\n[Translate]\r\n");
    writeBytes(l10n + "/d_probe_de.lng",
               "[Set]\r\nLanguage=German\r\nZONE=CTranslateProbe\r\n[Translate]\r\n"
               "P1=Start \xc3\xbc\r\n");
    writeBytes(l10n + "/e_main_kl.lng",
               "[Set]\r\nLanguage=Klingon\r\nZONE=CTranslateMainGui\r\nCODEC=no-such-codec\r\n"
               "LanguageName=tlhIngan \xc3\xa9\r\n[Translate]\r\n");
    writeBytes(l10n + "/f_probe_kl.lng",
               "[Set]\r\nLanguage=Klingon\r\nZONE=CTranslateProbe\r\nCODEC=no-such-codec\r\n"
               "[Translate]\r\nP1=Qapla\xc3\xa9\r\n");
    // InitLanguage picks this saved choice up, so the tests that use these files begin in German.
    writeBytes(f.etc + "/localize.cfg", "[LANGUAGE]\r\nCurrentLang=German\r\n");
}

// Asks through the application, so it finds the core's texts only while the core's translator is
// installed. Otherwise, or for a missing text, the key itself comes back.
QString probe(const char* key)
{
    return QCoreApplication::translate("CTranslateProbe", key);
}

// Sends one text the way a module would. The strings must fit the fixed fields of the record,
// because strcpy does not check. A failed QCOMPARE leaves only this helper, and the calling test
// goes on.
void registerEnglish(ConfigFixture& f, const char* key, const char* text)
{
    coreInsertTranslate record;
    std::memset(&record, 0, sizeof(record));
    std::strcpy(record.context, "CTranslateProbe");
    std::strcpy(record.key, key);
    std::strcpy(record.text, text);
    QCOMPARE(f.core->HandleMessage(CORE_INSERT_TRANSLATE, reinterpret_cast<FX_WPARAM>(&record), 0), 0);
}
} // namespace

// Each slot builds its own ConfigFixture, so the files, the saved choice and the core of one test
// do not reach the next.
class TestLanguageFiles : public QObject
{
    Q_OBJECT

    fxtest::XercesScope m_xerces; // first in, last out: every document lives inside it

private slots:

    void languageMessages()
    {
        ConfigFixture f;
        writeLanguages(f);
        QCoreApplication::installTranslator(f.core->Translator());
        f.core->InitLanguage(false);
        QCOMPARE(f.core->CurrentLanguage(), QString("German"));

        int32_t count = -1;
        QCOMPARE(f.core->HandleMessage(CORE_GET_COUNT_LANGUAGE, reinterpret_cast<FX_WPARAM>(&count), 0), 0);
        // Six files but three distinct languages: the count goes by language, not by file.
        QCOMPARE(count, 3);

        std::vector<coreLanguageItem> items(4);
        // The fill pattern makes a record that the core did not write recognisable afterwards.
        std::memset(items.data(), 0x5A, items.size() * sizeof(coreLanguageItem));
        // The count works both ways: it goes in as the room in the array, here 4, and comes back
        // as the number of records filled, here 3.
        coreLanguageList request{4, items.data()};
        QCOMPARE(f.core->HandleMessage(CORE_GET_LIST_LANGUAGE, reinterpret_cast<FX_WPARAM>(&request), 0), 0);
        QCOMPARE(request.count, 3);
        // The order follows the main files a, c and e, not the alphabet.
        const QStringList languages = {"Russian", "German", "Klingon"};
        const QStringList display = {QString::fromUtf8(Russian), QString::fromUtf8("Deutsch \xc3\xa4"),
                                     QString::fromUtf8("tlhIngan \xc3\xa9")};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(QString::fromLatin1(items[i].name), languages[i]);
            unsigned short name[255];
            std::memcpy(name, items[i].displayName, sizeof(name)); // the field sits at an odd offset
            QCOMPARE(fromUnicodeField(name, 255), display[i]);
            // Only German, at index 1, is marked as current.
            QCOMPARE(items[i].current, i == 1 ? 1 : 0);
        }
        // The fourth record was offered but not needed, so it still holds the fill pattern.
        QCOMPARE(items[3].name[0], char(0x5A));

        // With room for one record the core fills one and reports 1, not the full number of
        // languages.
        request.count = 1;
        QCOMPARE(f.core->HandleMessage(CORE_GET_LIST_LANGUAGE, reinterpret_cast<FX_WPARAM>(&request), 0), 0);
        QCOMPARE(request.count, 1);
        // A null request is refused with 1, where 0 means success.
        QCOMPARE(f.core->HandleMessage(CORE_GET_LIST_LANGUAGE, 0, 0), 1);
        QCOMPARE(f.core->HandleMessage(CORE_GET_COUNT_LANGUAGE, 0, 0), 1);
        // Taken out while the fixture still lives, so the next test starts without this
        // translator.
        QCoreApplication::removeTranslator(f.core->Translator());
    }

    // A module's registered English text gives way to the language's text
    // after a full selection only; a record-only selection keeps the texts.
    void moduleTextsFollowFullSelection()
    {
        ConfigFixture f;
        writeLanguages(f);
        QCoreApplication::installTranslator(f.core->Translator());
        registerEnglish(f, "P1", "Start");
        registerEnglish(f, "P2", "Only English");
        f.core->InitLanguage(false);
        // P1 was registered as "Start" before InitLanguage, which has already replaced it with the
        // German text, as a full selection does.
        QCOMPARE(probe("P1"), QString::fromUtf8("Start \xc3\xbc"));

        // With 0 as the last argument only the record changes: the current language and
        // localize.cfg say Russian while P1 still reads German. The same call with 1 below also
        // loads the texts.
        QCOMPARE(f.core->HandleMessage(CORE_SET_LANGUAGE, reinterpret_cast<FX_WPARAM>("Russian"), 0), 0);
        QCOMPARE(f.core->CurrentLanguage(), QString("Russian"));
        QCOMPARE(probe("P1"), QString::fromUtf8("Start \xc3\xbc"));
        QVERIFY(readBytes(f.etc + "/localize.cfg").contains("CurrentLang=Russian"));

        QCOMPARE(f.core->HandleMessage(CORE_SET_LANGUAGE, reinterpret_cast<FX_WPARAM>("Russian"), 1), 0);
        QCOMPARE(probe("P1"), QString::fromUtf8(Start));
        // The Russian file has no P2, so the registered English text stays.
        QCOMPARE(probe("P2"), QString("Only English"));
        // Long lines are cut: never more than 1023 bytes of a text arrive.
        const QString cut = probe("P3");
        // The exact length is left open: of the 1500 characters in the file, 1001 to 1023 must
        // arrive, and all of them must be x.
        QVERIFY2(cut.size() > 1000 && cut.size() <= 1023 && cut == QString(cut.size(), 'x'),
                 qPrintable(QString::number(cut.size())));

        // An unknown codec reads the texts as UTF-8.
        QCOMPARE(f.core->HandleMessage(CORE_SET_LANGUAGE, reinterpret_cast<FX_WPARAM>("Klingon"), 1), 0);
        QCOMPARE(probe("P1"), QString::fromUtf8("Qapla\xc3\xa9"));
        // A null language name is refused with 1, even for a full selection.
        QCOMPARE(f.core->HandleMessage(CORE_SET_LANGUAGE, 0, 1), 1);
        QCoreApplication::removeTranslator(f.core->Translator());
    }

    // The files of the selected languages appear as language items of the
    // current configuration, and are never written to its file.
    void languageItemsInCurrentConfiguration()
    {
        ConfigFixture f;
        writeLanguages(f);
        f.core->LoadConfigurations();
        f.core->InitLanguage(false);
        CListConfigItem* current = f.core->Configurations().Current();
        QVERIFY(current);
        // All six files become items, not just the two of the current language, German.
        QCOMPARE(current->ModuleCount(), 6);

        // Eight records are offered and six come back, one for each file.
        std::vector<coreConfigModule> records(8);
        coreConfigModulesRequest request{0, 8, records.data()};
        QCOMPARE(f.core->HandleMessage(CORE_GET_CONFIG, reinterpret_cast<FX_WPARAM>(&request), 0), 0);
        QCOMPARE(request.count, 6);
        // Index 1 is the second file by name, b_probe_ru.lng; its item carries the file name
        // without the extension.
        const coreConfigModule& probeRu = records[1];
        QCOMPARE(QByteArray(probeRu.fileName), QByteArray("b_probe_ru"));
        // The item name joins Language and ZONE of the file with a hyphen.
        QCOMPARE(QByteArray(probeRu.info.name), QByteArray("Russian-CTranslateProbe"));
        QCOMPARE(QByteArray(probeRu.info.description), QByteArray("Language item"));
        // "Version=1.2.3" in the file is split at the dots into 1, 2 and 3.
        QCOMPARE(probeRu.info.majorVersion, 1u);
        QCOMPARE(probeRu.info.middleVersion, 2u);
        QCOMPARE(probeRu.info.minorVersion, 3u);
        QCOMPARE(probeRu.info.coreVersion, 7u);
        QCOMPARE(current->GetModuleItem(0)->typeInConfig, 3);
        // "Version=2.1" of the first file gives major 2 and middle 1.
        QCOMPARE(current->GetModuleItem(0)->info.majorVersion, 2u);
        QCOMPARE(current->GetModuleItem(0)->info.middleVersion, 1u);

        QVERIFY(current->Save());
        // The six items exist in memory only, so the saved file must not name a single ConfigItem.
        QVERIFY(!readBytes(current->filePath).contains("ConfigItem"));
    }

    // No language files are written here. English is still offered as the one language, and it is
    // the current one.
    void emptyFolderGivesEnglish()
    {
        ConfigFixture f;
        writeBytes(f.etc + "/localize.cfg", "[LANGUAGE]\r\nCurrentLang=English\r\n");
        f.core->InitLanguage(false);
        int32_t count = 0;
        f.core->HandleMessage(CORE_GET_COUNT_LANGUAGE, reinterpret_cast<FX_WPARAM>(&count), 0);
        QCOMPARE(count, 1);
        std::vector<coreLanguageItem> items(1);
        coreLanguageList request{1, items.data()};
        f.core->HandleMessage(CORE_GET_LIST_LANGUAGE, reinterpret_cast<FX_WPARAM>(&request), 0);
        QCOMPARE(QByteArray(items[0].name), QByteArray("English"));
        QCOMPARE(items[0].current, 1);
    }
};

QTEST_GUILESS_MAIN(TestLanguageFiles)
#include "tst_languagefiles.moc"
