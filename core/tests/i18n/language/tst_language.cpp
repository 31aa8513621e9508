/*
 * Checks how the core lists language files, picks a language at start, switches it later and
 * records it in localize.cfg. The language files are written once in initTestCase; each test then
 * begins without localize.cfg and with a new core. Tests that watch notices replace that core with
 * one that has loaded the probe module, and read the probe's counters through a function resolved
 * from its library. Texts are checked through the core or through the application's translator,
 * which are expected to agree.
 */
#include "core/app/core.h"
#include "modkit/records/coremessages.h"
#include "core/i18n/languagelist.h"
#include "core/i18n/translator.h"
#include "modkit/text/unicodestring.h"

#include <QtTest>

#include "modkit/testing/fxtestfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QTemporaryDir>

#include <cstring>
#include <memory>
#include <vector>

namespace {
// Builds a language file with one zone. extra goes in unchanged right before the [Translate] line,
// so it must be empty or consist of whole lines with their line ends.
QByteArray lng(const QByteArray& language, const QByteArray& zone, const QByteArray& extra, const QByteArray& translate)
{
    return "[Set]\r\nLanguage=" + language + "\r\nZONE=" + zone + "\r\n" + extra + "[Translate]\r\n" + translate;
}

// Must match ProbeLanguageNotices in the probe module: it returns the count and stores the last
// missing flag through the pointer.
typedef int (*ProbeFunction)(int*);

// A whole second, so a file system that keeps no fractions still gives back the same time.
const QDateTime longAgo(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);

// Dates the file back, so that any later write shows in its time.
void age(const QString& path)
{
    // Opened for reading only, so the content stays as it is while the time is set.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.setFileTime(longAgo, QFileDevice::FileModificationTime));
}

// A new QFileInfo for each call reads the time from disk; one kept from before could return a
// cached value.
QDateTime modified(const QString& path)
{
    return QFileInfo(path).fileTime(QFileDevice::FileModificationTime).toUTC();
}
} // namespace

// The paths are fixed in initTestCase. The core is made anew by init() and released by cleanup(),
// so no test sees the language chosen by another.
class TestLanguage : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_root;
    QString m_home;
    QString m_languages;
    QString m_localize;
    std::unique_ptr<CCore> m_core;
    // Points into the probe's library and is set by makeCore(true), which each test that reads
    // notices calls first.
    ProbeFunction m_probe = nullptr;

    // Makes a core on the test folders, with the probe module loaded if asked for. No language is
    // chosen yet: tests write localize.cfg after this and then call InitLanguage.
    void makeCore(bool withProbe)
    {
        // Released on its own first; otherwise the new core would be built while the old one still
        // existed.
        m_core.reset();
        m_core.reset(new CCore());
        m_core->SetPaths(m_root, m_home);
        if (withProbe) {
            const QString probe = QString::fromLocal8Bit(qgetenv("FX_FIXTURE_DIR")) + "/libfxfix_languageprobe.so";
            QCOMPARE(m_core->LoadModule(probe, nullptr), 0);
            m_core->InitializeModules(&SendMessageCallback, &PostMessageCallback);
            // Opening the same path again gives the library already loaded, so the function sees
            // the counters the module changes. The destructor of QLibrary does not unload, so the
            // pointer outlives this object.
            QLibrary library(probe);
            m_probe = reinterpret_cast<ProbeFunction>(library.resolve("ProbeLanguageNotices"));
            QVERIFY(m_probe);
        }
        m_core->InsertCoreTranslations();
        // Each core has its own translator, so a new core must be installed again.
        QCoreApplication::installTranslator(m_core->Translator());
    }

    int notices(int* missing) { return m_probe ? m_probe(missing) : -1; }

    // Asks the application as Qt code would; a key without a translation comes back as itself.
    QString lookup(const char* context, const char* key) const { return QCoreApplication::translate(context, key); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_root = m_dir.path() + "/root";
        m_home = m_dir.path() + "/home";
        QDir().mkpath(m_home + "/.quarneforex/etc");
        // Set before the first core is made.
        qputenv("HOME", m_home.toLocal8Bit());
        QDir::setCurrent(m_dir.path());
        m_languages = m_root + "/share/apps/quarneforex/l10n";
        m_localize = m_home + "/.quarneforex/etc/localize.cfg";
        // The first file for this language and zone, and the only one with a version. Its
        // LanguageName becomes the display name.
        writeFile(m_languages + "/a_ru_main.lng",
                  lng("Russian", "CTranslateMainGui", "Version=2.1\r\nLanguageName=\xd0\xa0\xd1\x83\xd1\x81\r\n",
                      "M0001=Main\r\n"));
        writeFile(m_languages + "/b_ru_core.lng",
                  lng("Russian", "CoreTranslate", "",
                      "CO0001=\xd0\x9a\xd0\xbe\xd0\xbd\r\nCO00JAN=\xd1\x8f\xd0\xbd\xd0\xb2\r\n"));
        // The zone of the probe module. Without this file the probe would be told that its Russian
        // translation is missing.
        writeFile(m_languages + "/c_ru_probe.lng", lng("Russian", "CTranslateProbe", "", "P1=probe\r\n"));
        // Repeats the language and zone of the first file. The list must leave it out, and M0001
        // must stay "Main".
        writeFile(m_languages + "/d_ru_main_again.lng",
                  lng("Russian", "CTranslateMainGui", "LanguageName=Second\r\n", "M0001=Other\r\n"));
        // The capital E would sort before a_ in plain byte order, yet German is expected second in
        // the list. The byte \xe4 is a letter only under the CODEC named in the file.
        writeFile(
            m_languages + "/E_de_main.lng",
            lng("German", "CTranslateMainGui", "CODEC=ISO-8859-1\r\nLanguageName=Deutsch \xe4\r\n", "M0001=Haupt\r\n"));
        // Has no LanguageName, so the display name falls back to the language itself.
        writeFile(m_languages + "/f_zh_main.lng", lng("Chinese (Simplified)", "CTranslateMainGui", "", ""));
        // Without a ZONE the file must not be added to Russian, and the text file after it must
        // not bring in Italian.
        writeFile(m_languages + "/g_no_zone.lng", "[Set]\r\nLanguage=Russian\r\n[Translate]\r\nX=1\r\n");
        writeFile(m_languages + "/readme.txt", lng("Italian", "CTranslateMainGui", "", ""));
    }

    // Removing localize.cfg makes each test start with no recorded language.
    void init()
    {
        QFile::remove(m_localize);
        makeCore(false);
    }

    void cleanup() { m_core.reset(); }

    void coreTexts_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("configurations") << QByteArray("CO0001") << "Configurations";
        QTest::newRow("ok") << QByteArray("C0049Ok") << "Ok";
        QTest::newRow("long") << QByteArray("CO0012Message")
                              << "Below there is a list of all configurations. You can create your own "
                                 "configurations placing the modules you need into them.";
        QTest::newRow("line") << QByteArray("CO0019") << "Line";
        QTest::newRow("jan short") << QByteArray("CO00JAN") << "Jan";
        // May is the one month whose short and long names are equal; the two rows check that both
        // keys, CO00 and CO01, are registered.
        QTest::newRow("may short") << QByteArray("CO00MAY") << "May";
        QTest::newRow("may long") << QByteArray("CO01MAY") << "May";
        QTest::newRow("sep long") << QByteArray("CO01SEP") << "September";
        QTest::newRow("dec long") << QByteArray("CO01DEC") << "December";
        // An unknown key is returned as its own text.
        QTest::newRow("not registered") << QByteArray("XX0001") << "XX0001";
    }
    void coreTexts()
    {
        QFETCH(QByteArray, key);
        QFETCH(QString, text);
        QCOMPARE(m_core->Translate(key.constData()), text);
    }

    // Sends default texts to the core in the fixed-size record a module would use. The record is
    // reused between calls, and a later text replaces the earlier one under the same key.
    void insertTranslateRecord()
    {
        coreInsertTranslate record;
        std::memset(&record, 0, sizeof(record));
        std::strcpy(record.context, "CTranslateTable");
        std::strcpy(record.key, "T0001");
        // A lone \xe9 is not valid UTF-8, so it must be read as a single-byte letter; the UTF-8
        // text further down must not be.
        std::strcpy(record.text, "Caf\xe9");
        QCOMPARE(m_core->HandleMessage(CORE_INSERT_TRANSLATE, reinterpret_cast<FX_WPARAM>(&record), 0), 0);
        QCOMPARE(lookup("CTranslateTable", "T0001"), QString::fromUtf8("Caf\xc3\xa9"));
        // A default in UTF-8 (the chart's Russian undo names) keeps its letters.
        std::strcpy(record.text, "\xd0\x9f\xd0\xb5\xd1\x80\xd0\xb5\xd0\xbc\xd0\xb5\xd1\x89\xd0\xb5\xd0\xbd\xd0\xb8\xd0\xb5");
        m_core->HandleMessage(CORE_INSERT_TRANSLATE, reinterpret_cast<FX_WPARAM>(&record), 0);
        QCOMPARE(lookup("CTranslateTable", "T0001"), QString::fromUtf8("\xd0\x9f\xd0\xb5\xd1\x80\xd0\xb5\xd0\xbc\xd0\xb5\xd1\x89\xd0\xb5\xd0\xbd\xd0\xb8\xd0\xb5"));
        std::strcpy(record.text, "Second");
        m_core->HandleMessage(CORE_INSERT_TRANSLATE, reinterpret_cast<FX_WPARAM>(&record), 0);
        QCOMPARE(lookup("CTranslateTable", "T0001"), QString("Second"));
        // An empty text is kept as one space, so the lookup gives neither an empty string nor the
        // key.
        std::strcpy(record.text, "");
        m_core->HandleMessage(CORE_INSERT_TRANSLATE, reinterpret_cast<FX_WPARAM>(&record), 0);
        QCOMPARE(lookup("CTranslateTable", "T0001"), QString(" "));
        QCOMPARE(m_core->HandleMessage(CORE_INSERT_TRANSLATE, 0, 0), 0);
    }

    // The core's own way in: the same translator, the text in the local
    // 8-bit form (UTF-8 here); a null argument adds nothing.
    void addTranslation()
    {
        m_core->AddTranslation("CTranslateAdded", "A0001", "Caf\xc3\xa9");
        QCOMPARE(lookup("CTranslateAdded", "A0001"), QString::fromUtf8("Caf\xc3\xa9"));
        m_core->AddTranslation("CTranslateAdded", "A0001", "Again");
        QCOMPARE(lookup("CTranslateAdded", "A0001"), QString("Again"));
        m_core->AddTranslation("CTranslateAdded", "A0002", nullptr);
        m_core->AddTranslation(nullptr, "A0002", "x");
        m_core->AddTranslation("CTranslateAdded", nullptr, "x");
        // Getting the key back shows that the null text and the null context left nothing under
        // it.
        QCOMPARE(lookup("CTranslateAdded", "A0002"), QString("A0002"));
    }

    // Reads single files by message, outside the language list. Without a ZONE the texts go to
    // "GlobalZone"; spaces around key and text are trimmed, and a line without an equals sign is
    // skipped without ending the read.
    void readTranslationFile()
    {
        const QString plain = m_dir.path() + "/plain.lng";
        writeFile(plain, "[Translate]\r\nK1 = caf\xc3\xa9 \r\nno pair\r\nK2=two\r\n");
        // The temporary byte array lives until the end of this whole expression, so the pointer in
        // the message stays valid during the call.
        QCOMPARE(m_core->HandleMessage(CORE_READ_FILE, reinterpret_cast<FX_WPARAM>(plain.toLocal8Bit().constData()), 0),
                 0);
        QCOMPARE(lookup("GlobalZone", "K1"), QString::fromUtf8("caf\xc3\xa9"));
        QCOMPARE(lookup("GlobalZone", "K2"), QString("two"));

        const QString latin = m_dir.path() + "/latin.lng";
        // With CODEC set, the single byte \xe9 must give the same letter as the two UTF-8 bytes
        // above.
        writeFile(latin, "[Set]\r\nCODEC=ISO-8859-1\r\nZONE=CTranslateNews\r\n[Translate]\r\nN1=caf\xe9\r\n");
        m_core->HandleMessage(CORE_READ_FILE, reinterpret_cast<FX_WPARAM>(latin.toLocal8Bit().constData()), 0);
        QCOMPARE(lookup("CTranslateNews", "N1"), QString::fromUtf8("caf\xc3\xa9"));

        // Keys hold at most 254 bytes: a longer one is stored under its
        // first 254.
        const QString longKeys = m_dir.path() + "/longkeys.lng";
        writeFile(longKeys, "[Translate]\r\n" + QByteArray(254, 'a') + "=fits\r\n" + QByteArray(300, 'b') +
                                "=cut\r\n");
        m_core->HandleMessage(CORE_READ_FILE, reinterpret_cast<FX_WPARAM>(longKeys.toLocal8Bit().constData()), 0);
        QCOMPARE(lookup("GlobalZone", QByteArray(254, 'a').constData()), QString("fits"));
        QCOMPARE(lookup("GlobalZone", QByteArray(254, 'b').constData()), QString("cut"));
        // The lookup does not shorten keys: the full 300 letters find nothing and come back as
        // they are.
        QCOMPARE(lookup("GlobalZone", QByteArray(300, 'b').constData()), QString(300, 'b'));

        // A file that does not exist and a null name are both accepted with result 0.
        QCOMPARE(m_core->HandleMessage(CORE_READ_FILE, reinterpret_cast<FX_WPARAM>("/no/such.lng"), 0), 0);
        QCOMPARE(m_core->HandleMessage(CORE_READ_FILE, 0, 0), 0);
    }

    // Selecting the language that localize.cfg already names leaves the
    // file alone; another name is written.
    void sameLanguageIsNotWrittenAgain()
    {
        const QByteArray content = "[LANGUAGE]\r\nCurrentLang=Russian\r\n";
        writeFile(m_localize, content);
        // Must come after the write and before InitLanguage, so that a changed time can only come
        // from the core.
        age(m_localize);
        m_core->InitLanguage(false);
        QCOMPARE(m_core->CurrentLanguage(), QString("Russian"));
        QCOMPARE(modified(m_localize), longAgo);
        // Both forms of the message are tried, 1 for a full switch and 0 for recording the name
        // alone.
        QCOMPARE(m_core->HandleMessage(CORE_SET_LANGUAGE, reinterpret_cast<FX_WPARAM>("Russian"), 1), 0);
        QCOMPARE(m_core->HandleMessage(CORE_SET_LANGUAGE, reinterpret_cast<FX_WPARAM>("Russian"), 0), 0);
        QCOMPARE(modified(m_localize), longAgo);
        QCOMPARE(readFile(m_localize), content);

        QCOMPARE(m_core->HandleMessage(CORE_SET_LANGUAGE, reinterpret_cast<FX_WPARAM>("German"), 0), 0);
        QVERIFY(modified(m_localize) != longAgo);
        QCOMPARE(readFile(m_localize), QByteArray("[LANGUAGE]\r\nCurrentLang=German\r\n"));
    }

    void languageList()
    {
        CLanguageList list;
        list.Load(m_languages);
        // Russian, German and Chinese. Neither the file without a zone nor readme.txt counts.
        QCOMPARE(list.Count(), 3);
        QCOMPARE(list.At(0)->Language(), QString("Russian"));
        QCOMPARE(list.At(0)->DisplayName(), QString::fromUtf8("\xd0\xa0\xd1\x83\xd1\x81"));
        QCOMPARE(list.At(1)->Language(), QString("German"));
        QCOMPARE(list.At(1)->DisplayName(), QString::fromUtf8("Deutsch \xc3\xa4"));
        QCOMPARE(list.At(2)->Language(), QString("Chinese (Simplified)"));
        QCOMPARE(list.At(2)->DisplayName(), QString("Chinese (Simplified)"));

        const QList<CLanguageFile>& files = list.At(0)->Files();
        // Four Russian files have a zone, but d_ru_main_again.lng repeats one, which leaves three
        // in name order.
        QCOMPARE(files.size(), 3);
        QVERIFY(files[0].path.endsWith("a_ru_main.lng"));
        // "2.1" reads as 2, 1 and 0; a file without a version reads as zeros.
        QCOMPARE(files[0].majorVersion, 2u);
        QCOMPARE(files[0].middleVersion, 1u);
        QCOMPARE(files[0].minorVersion, 0u);
        QCOMPARE(files[1].zone, QString("CoreTranslate"));
        QCOMPARE(files[1].majorVersion, 0u);
        // A zone is tied to the module that owns it. The core owns CoreTranslate; the probe's zone
        // has no owner here because init() makes a core without the probe.
        QVERIFY(files[1].module == m_core.get());
        QCOMPARE(files[2].zone, QString("CTranslateProbe"));
        QVERIFY(files[2].module == nullptr);

        // No language files: English alone, with no files.
        CLanguageList empty;
        empty.Load(m_dir.path() + "/none");
        QCOMPARE(empty.Count(), 1);
        QCOMPARE(empty.At(0)->Language(), QString("English"));
        QCOMPARE(empty.At(0)->DisplayName(), QString("English"));
        QVERIFY(empty.At(0)->Files().isEmpty());
        // A null list leaves nothing to fill: the call succeeds and the 5 comes back as 0. A null
        // request is refused with 1.
        coreLanguageList request{5, nullptr};
        QCOMPARE(empty.FillLanguages(&request), 0);
        QCOMPARE(request.count, 0);
        QCOMPARE(empty.FillLanguages(nullptr), 1);
    }

    void startWithoutLocalize()
    {
        m_core->InitLanguage(false);
        // The system language is not Russian here: English, which no file lists.
        QCOMPARE(m_core->CurrentLanguage(), QString("English"));
        // Falling back to English does not create the file; it appears when a language is set by
        // message.
        QVERIFY(!QFile::exists(m_localize));
        QCOMPARE(m_core->Translate("CO0001"), QString("Configurations"));
        QVERIFY(m_core->Languages().Initialised());
    }

    // Starts in Russian from localize.cfg, then switches to German and checks texts, folders,
    // notices and the file after each step.
    void startWithLocalize()
    {
        makeCore(true);
        int missing = -2;
        // The probe's count carries over from earlier tests, so later checks are relative to this
        // one. The -2 is a value the probe does not store by itself.
        const int before = notices(&missing);
        writeFile(m_localize, "[LANGUAGE]\r\nCurrentLang=Russian\r\n");
        m_core->InitLanguage(false);
        QCOMPARE(m_core->CurrentLanguage(), QString("Russian"));
        QCOMPARE(m_core->Translate("CO0001"), QString::fromUtf8("\xd0\x9a\xd0\xbe\xd0\xbd"));
        // The Russian core file has no CO0002, so the built-in text remains for that key.
        QCOMPARE(m_core->Translate("CO0002"), QString("List of configurations"));
        QCOMPARE(lookup("CTranslateMainGui", "M0001"), QString("Main"));
        QCOMPARE(readFile(m_localize), QByteArray("[LANGUAGE]\r\nCurrentLang=Russian\r\n"));
        QCOMPARE(notices(&missing), before + 1);
        // 0 because c_ru_probe.lng covers the probe's zone; after the switch to German no file
        // does, and the flag is 1.
        QCOMPARE(missing, 0);
        QCOMPARE(m_core->GetFolderPath(FX_FOLDER_HELP), m_root + "/share/apps/quarneforex/help/Russian");

        // A full switch to a language without files for the probe or the core.
        QCOMPARE(m_core->HandleMessage(CORE_SET_LANGUAGE, reinterpret_cast<FX_WPARAM>("German"), 1), 0);
        QCOMPARE(m_core->CurrentLanguage(), QString("German"));
        QCOMPARE(notices(&missing), before + 2);
        QCOMPARE(missing, 1);
        // The Russian text must not linger: without a German core file the key returns to its
        // built-in text.
        QCOMPARE(m_core->Translate("CO0001"), QString("Configurations"));
        QCOMPARE(lookup("CTranslateMainGui", "M0001"), QString("Haupt"));
        QCOMPARE(m_core->GetFolderPath(FX_FOLDER_DOCUMENTS), m_root + "/share/apps/quarneforex/docs/German");
        QCOMPARE(readFile(m_localize), QByteArray("[LANGUAGE]\r\nCurrentLang=German\r\n"));
    }

    // At start a recorded name is taken even if no file lists it: it becomes current, the modules
    // are told that their translation is missing, and the file is left as it was.
    void startWithUnlistedLanguageTellsModules()
    {
        makeCore(true);
        int missing = -2;
        const int before = notices(&missing);
        writeFile(m_localize, "[LANGUAGE]\r\nCurrentLang=Klingon\r\n");
        m_core->InitLanguage(false);
        QCOMPARE(m_core->CurrentLanguage(), QString("Klingon"));
        QCOMPARE(notices(&missing), before + 1);
        QCOMPARE(missing, 1);
        QCOMPARE(readFile(m_localize), QByteArray("[LANGUAGE]\r\nCurrentLang=Klingon\r\n"));
        // After start an unlisted name changes nothing and tells nobody.
        QCOMPARE(m_core->HandleMessage(CORE_SET_LANGUAGE, reinterpret_cast<FX_WPARAM>("Elvish"), 1), 0);
        QCOMPARE(m_core->CurrentLanguage(), QString("Klingon"));
        QCOMPARE(notices(&missing), before + 1);
    }

    // With 0 as the last parameter the name is stored and becomes current, but no module is told
    // and the loaded texts stay English.
    void recordOnlySelection()
    {
        makeCore(true);
        int missing = -2;
        m_core->InitLanguage(false);
        const int before = notices(&missing);
        QCOMPARE(m_core->HandleMessage(CORE_SET_LANGUAGE, reinterpret_cast<FX_WPARAM>("Russian"), 0), 0);
        // The blank first line appears when the section is added to a new file; a file that
        // already has the section keeps its layout, as the other tests show.
        QCOMPARE(readFile(m_localize), QByteArray("\r\n[LANGUAGE]\r\nCurrentLang=Russian\r\n"));
        QCOMPARE(m_core->CurrentLanguage(), QString("Russian"));
        QCOMPARE(notices(&missing), before);
        QCOMPARE(m_core->Translate("CO0001"), QString("Configurations"));
        // A null name is an error here, unlike the null records of the translation messages, which
        // return 0.
        QCOMPARE(m_core->HandleMessage(CORE_SET_LANGUAGE, 0, 1), 1);
    }

    void languageMessages()
    {
        writeFile(m_localize, "[LANGUAGE]\r\nCurrentLang=German\r\n");
        m_core->InitLanguage(false);
        coreLanguageList request{-1, nullptr};
        QCOMPARE(m_core->HandleMessage(CORE_GET_COUNT_LANGUAGE, reinterpret_cast<FX_WPARAM>(&request), 0), 0);
        QCOMPARE(request.count, 3);
        QCOMPARE(m_core->HandleMessage(CORE_GET_COUNT_LANGUAGE, 0, 0), 1);

        std::vector<coreLanguageItem> items(2);
        // Filled with a non-zero pattern, so a field the core failed to write would show up as a
        // wrong name or flag.
        std::memset(items.data(), 0x5A, items.size() * sizeof(coreLanguageItem));
        // On entry count is the room in the list, on return the number filled. Three languages
        // exist, but only two fit, and the third must not be written past the end.
        request.count = 2;
        request.list = items.data();
        QCOMPARE(m_core->HandleMessage(CORE_GET_LIST_LANGUAGE, reinterpret_cast<FX_WPARAM>(&request), 0), 0);
        QCOMPARE(request.count, 2);
        QCOMPARE(QByteArray(items[0].name), QByteArray("Russian"));
        QCOMPARE(fromUnicodeField(items[0].displayName, 255), QString::fromUtf8("\xd0\xa0\xd1\x83\xd1\x81"));
        QCOMPARE(items[0].current, 0);
        QCOMPARE(QByteArray(items[1].name), QByteArray("German"));
        // Marks the current language, German from localize.cfg; every other filled item has 0.
        QCOMPARE(items[1].current, 1);
        QCOMPARE(m_core->HandleMessage(CORE_GET_LIST_LANGUAGE, 0, 0), 1);
    }
};

// The application object made here is what the translators are installed in and the lookups go
// through.
QTEST_GUILESS_MAIN(TestLanguage)
#include "tst_language.moc"
