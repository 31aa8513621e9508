// The configuration messages on their records, through the core's switch:
// CORE_GET_USER_FOLDER to CORE_ADD_CONFIG_MODULE and CORE_GET_CONFIG_PATH,
// the import of a configuration file and the adding of a module.
#include "core/testing/xercesscope.h"
#include "configfixture.h"


#include "modkit/records/configrecords.h"
#include "modkit/records/coremessages.h"
#include "core/config/listconfigs.h"
#include "modkit/text/unicodestring.h"
#include "modkit/testing/processes.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

namespace {
// Four configurations; "Third" is the current one.
// Library files exist so that the entries keep their versions on reading;
// "@" in expected texts stands for their folder.
QString opt(const ConfigFixture& f)
{
    return f.dir.path() + "/opt";
}

// Works on a copy and replaces each "@", so "@/a/libA.so" becomes the full path of the library
// that writeFour puts there.
QByteArray expand(const ConfigFixture& f, const QByteArray& text)
{
    QByteArray out = text;
    return out.replace('@', opt(f).toLocal8Bit());
}

void writeFour(ConfigFixture& f)
{
    // The two spellings of the shared library are separate files on a case-sensitive file system.
    // First lists one and Third the other, which lets the tests check matching that ignores case.
    for (const char* file : {"/a/libA.so", "/s/libShared.so", "/s/LIBSHARED.SO", "/c/libC.so", "/d/libD.so"})
        writeBytes(opt(f) + file, "library");
    const QString o = opt(f);
    writeBytes(f.etc + "/MainCfg.qxm", mainCfgXml("Third"));
    // The braces follow the field order of ConfigEntry: file, path, desc, three version numbers,
    // type. So libA.so is ModA 1.0.0 with type 0, and libShared.so is ModS 2.0.0 with type 1. The
    // type matters to the import test, where the type 0 entry is dropped and the other is merged.
    writeBytes(f.etc + "/1.xml",
               configXml("First", "Title one", 0, 1, 2, 3,
                         {{"libA.so", o + "/a", "ModA", 1, 0, 0, 0}, {"libShared.so", o + "/s", "ModS", 2, 0, 0, 1}}));
    writeBytes(f.etc + "/2.xml", configXml("Second", "Title two", 1, 0, 0, 0, {}));
    writeBytes(f.etc + "/3.xml",
               configXml("Third", "Title three", 5, 3, 0, 0,
                         {{"libC.so", o + "/c", "ModC", 3, 1, 4, 1}, {"LIBSHARED.SO", o + "/s", "ModS", 2, 0, 0, 0}}));
    writeBytes(f.etc + "/4.xml",
               configXml("Fourth", "Title four", 1, 0, 0, 0, {{"libD.so", o + "/d", "ModD", 1, 1, 1, 1}}));
}

// The record's address travels as the integer parameter and the second parameter is zero. The
// return value is the message's own result code, and its meaning differs between messages.
int send(ConfigFixture& f, int message, const void* wparam)
{
    return f.core->HandleMessage(message, reinterpret_cast<FX_WPARAM>(wparam), 0);
}

QStringList names(const CListConfigItem* item)
{
    QStringList out;
    // GetModuleItem returns null past the last entry, which ends the loop; an empty configuration
    // gives an empty list.
    for (int i = 0; CConfigModuleItem* entry = item->GetModuleItem(i); ++i)
        out << entry->fileName;
    return out;
}
} // namespace

// Each test builds its own ConfigFixture, writes the four files and loads them, so no
// configuration state passes from one test or row to the next. A slot ending in _data supplies the
// rows for the slot named without that ending, which runs once per row.
class TestConfigMessages : public QObject
{
    Q_OBJECT

    fxtest::XercesScope m_xerces; // first in, last out: every document lives inside it

private slots:

    void configList_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("array");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("countOut");
        QTest::addColumn<QStringList>("filled");
        // The count field is room on the way in and records written on the way out: 2 stays 2,
        // while 6 comes back as 4. A rejected request returns 1 and leaves the count as it was, so
        // -1 stays -1.
        QTest::newRow("two of four") << 2 << true << 0 << 2 << QStringList{"First", "Second"};
        QTest::newRow("exactly four") << 4 << true << 0 << 4 << QStringList{"First", "Second", "Third", "Fourth"};
        QTest::newRow("room for more") << 6 << true << 0 << 4 << QStringList{"First", "Second", "Third", "Fourth"};
        QTest::newRow("count 0") << 0 << true << 1 << 0 << QStringList();
        QTest::newRow("count -1") << -1 << true << 1 << -1 << QStringList();
        QTest::newRow("null array") << 3 << false << 1 << 3 << QStringList();
    }
    void configList()
    {
        QFETCH(int, count);
        QFETCH(bool, array);
        QFETCH(int, result);
        QFETCH(int, countOut);
        QFETCH(QStringList, filled);
        ConfigFixture f;
        writeFour(f);
        f.core->LoadConfigurations();

        // Starts at a value no count can have, so the 4 must come from the handler. A null pointer
        // is still answered with 0 here, unlike the list request at the end of this test, which
        // answers null with 1.
        int32_t total = -5;
        QCOMPARE(send(f, CORE_GET_COUNT_CONFIG, &total), 0);
        QCOMPARE(total, 4);
        QCOMPARE(send(f, CORE_GET_COUNT_CONFIG, nullptr), 0);

        std::vector<coreConfigInfo> infos(8);
        // The fill pattern makes untouched records recognisable. Eight records exceed the largest
        // count asked for, 6, so the record after the last filled one can be inspected within
        // bounds.
        std::memset(infos.data(), 0x5A, infos.size() * sizeof(coreConfigInfo));
        coreConfigListRequest request{count, array ? infos.data() : nullptr};
        QCOMPARE(send(f, CORE_GET_CONFIG_LIST, &request), result);
        QCOMPARE(request.count, countOut);
        for (int i = 0; i < filled.size(); ++i) {
            QCOMPARE(QByteArray(infos[i].name), filled[i].toLatin1());
            QCOMPARE(infos[i].position, i);
            QCOMPARE(infos[i].current, filled[i] == "Third" ? 1 : 0);
        }
        // Only rows that reach the third record can check it. First has version 1.2.3, three
        // different digits, so swapped version fields would show.
        if (filled.size() > 2) {
            QCOMPARE(QByteArray(infos[2].title), QByteArray("Title three"));
            QCOMPARE(infos[2].majorVersion, 3);
            QCOMPARE(infos[2].moduleCount, 2);
            QCOMPARE(infos[2].type, 5);
            QCOMPARE(infos[0].middleVersion, 2);
            QCOMPARE(infos[0].minorVersion, 3);
        }
        // The record just past the filled ones must still hold the pattern. With room for 2, that
        // is infos[2], which proves the handler stopped at the caller's limit.
        if (filled.size() < 8 && array && result == 0)
            QCOMPARE(infos[filled.size()].name[0], char(0x5A));
        QCOMPARE(send(f, CORE_GET_CONFIG_LIST, nullptr), 1);
    }

    void configModules_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("array");
        QTest::addColumn<int>("countOut");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("all of the first") << 0 << 5 << true << 2 << QStringList{"libA.so", "libShared.so"};
        QTest::newRow("one of two") << 2 << 1 << true << 1 << QStringList{"libC.so"};
        QTest::newRow("empty configuration") << 1 << 3 << true << 0 << QStringList();
        // Valid positions run from 0 to 3, so 4 is the first one out of range. Both it and -1
        // leave the count at 3, whereas a valid but empty configuration sets it to 0 and a
        // negative count is also turned into 0.
        QTest::newRow("position = number of configurations") << 4 << 3 << true << 3 << QStringList();
        QTest::newRow("negative position") << -1 << 3 << true << 3 << QStringList();
        QTest::newRow("count 0") << 0 << 0 << true << 0 << QStringList();
        QTest::newRow("negative count") << 0 << -2 << true << 0 << QStringList();
        QTest::newRow("null array") << 0 << 2 << false << 2 << QStringList();
    }
    void configModules()
    {
        QFETCH(int, position);
        QFETCH(int, count);
        QFETCH(bool, array);
        QFETCH(int, countOut);
        QFETCH(QStringList, files);
        ConfigFixture f;
        writeFour(f);
        f.core->LoadConfigurations();
        std::vector<coreConfigModule> records(4);
        std::memset(records.data(), 0x5A, records.size() * sizeof(coreConfigModule));
        coreConfigModulesRequest request{position, count, array ? records.data() : nullptr};
        // The result is 0 for every row, even for a bad position or a null array, so the outcome
        // has to be read from the count and the records.
        QCOMPARE(send(f, CORE_GET_CONFIG, &request), 0);
        QCOMPARE(request.count, countOut);
        for (int i = 0; i < files.size(); ++i) {
            QCOMPARE(QByteArray(records[i].fileName), files[i].toLatin1());
            QCOMPARE(records[i].reserved, 0);
        }
        if (!files.isEmpty()) {
            // The record carries the entry's folder and file name joined into one path. Rows that
            // expect files use only positions 0 and 2, which is why two alternatives are enough.
            QCOMPARE(QByteArray(records[0].path), expand(f, position == 0 ? "@/a/libA.so" : "@/c/libC.so"));
            QCOMPARE(QByteArray(records[0].info.name), QByteArray(position == 0 ? "ModA" : "ModC"));
            // This message leaves the configuration field alone, so all four bytes still hold the
            // pattern. CORE_GET_LIST_CONFIG is the one that fills it.
            QCOMPARE(records[0].configuration, 0x5A5A5A5A);
        }
        QCOMPARE(send(f, CORE_GET_CONFIG, nullptr), 0);
    }

    void findModule_data()
    {
        QTest::addColumn<QByteArray>("module");
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("middle");
        QTest::addColumn<int>("minor");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("word");
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("only in the first") << QByteArray("ModA") << 1 << 0 << 0 << 0 << 0 << QByteArray("@/a/libA.so");
        // ModS 2.0.0 is listed in both First and Third. The search reports position 0 and First's
        // spelling of the file, not the later entry.
        QTest::newRow("first match wins")
            << QByteArray("ModS") << 2 << 0 << 0 << 0 << 0 << QByteArray("@/s/libShared.so");
        QTest::newRow("in the third") << QByteArray("ModC") << 3 << 1 << 4 << 2 << 2 << QByteArray("@/c/libC.so");
        // The minor version alone differs from the entry in Third, and that is enough for a miss.
        // A miss returns 0, just as a match at position 0 does; only the configuration field
        // separates them, with -1 for a miss.
        QTest::newRow("other version") << QByteArray("ModC") << 3 << 1 << 5 << 0 << -1 << QByteArray();
        QTest::newRow("unknown") << QByteArray("Nobody") << 1 << 0 << 0 << 0 << -1 << QByteArray();
    }
    void findModule()
    {
        QFETCH(QByteArray, module);
        QFETCH(int, major);
        QFETCH(int, middle);
        QFETCH(int, minor);
        QFETCH(int, result);
        QFETCH(int, word);
        QFETCH(QByteArray, path);
        ConfigFixture f;
        writeFour(f);
        f.core->LoadConfigurations();
        coreConfigModule record;
        std::memset(&record, 0, sizeof(record));
        // 77 is neither a position in the list nor -1, so the check below shows that the handler
        // writes the field on a match and on a miss. The path starts zeroed and stays empty on a
        // miss.
        record.configuration = 77;
        std::strcpy(record.info.name, module.constData());
        record.info.majorVersion = uint32_t(major);
        record.info.middleVersion = uint32_t(middle);
        record.info.minorVersion = uint32_t(minor);
        QCOMPARE(send(f, CORE_GET_LIST_CONFIG, &record), result);
        QCOMPARE(record.configuration, word);
        QCOMPARE(QByteArray(record.path), expand(f, path));
        QCOMPARE(send(f, CORE_GET_LIST_CONFIG, nullptr), 0);
    }

    void configPathAndUserFolder()
    {
        ConfigFixture f;
        writeFour(f);
        f.core->LoadConfigurations();
        coreConfigPath record;
        std::memset(&record, 0, sizeof(record));
        std::strcpy(record.name, "Second");
        QCOMPARE(send(f, CORE_GET_CONFIG_PATH, &record), 0);
        // The path field sits at an odd offset: copy it out before reading.
        unsigned short path[1024];
        std::memcpy(path, record.path, sizeof(path));
        QCOMPARE(fromUnicodeField(path, 1024), f.etc + "/2.xml");
        std::memset(&record, 0, sizeof(record));
        // Differs from the listed name only in case and must not be found, so this lookup is
        // case-sensitive. The marker in the first two bytes of the path shows that a failed lookup
        // leaves the field alone.
        std::strcpy(record.name, "second");
        const unsigned short marker = 'x';
        std::memcpy(record.path, &marker, 2);
        QCOMPARE(send(f, CORE_GET_CONFIG_PATH, &record), 1);
        std::memcpy(path, record.path, sizeof(path));
        QCOMPARE(path[0], marker);
        QCOMPARE(send(f, CORE_GET_CONFIG_PATH, nullptr), 1);

        char folder[1024];
        std::memset(folder, 0x5A, sizeof(folder));
        QCOMPARE(send(f, CORE_GET_USER_FOLDER, folder), 0);
        QCOMPARE(QByteArray(folder), (f.home + "/.quarneforex").toLocal8Bit());
        // The buffer was filled with a non-zero pattern, so a zero in its last byte shows that the
        // handler wrote the end of the field even for a short path.
        QCOMPARE(folder[1023], char(0));
        QCOMPARE(send(f, CORE_GET_USER_FOLDER, nullptr), 1);

        // A per-user folder longer than the field is cut to 1023 bytes.
        const QString longHome = "/" + QString(1100, 'h');
        // The home is 1101 characters and the appended folder adds 13, giving 1114. The cut leaves
        // 1023 bytes plus the terminator, all of them from the home part.
        f.core->SetPaths(f.root, longHome);
        std::memset(folder, 0x5A, sizeof(folder));
        QCOMPARE(send(f, CORE_GET_USER_FOLDER, folder), 0);
        QCOMPARE(int(strlen(folder)), 1023);
        QCOMPARE(QByteArray(folder), (longHome + "/.quarneforex").left(1023).toLocal8Bit());
    }

    // Importing a file of a listed name merges into that configuration: its
    // file, name, title and type stay, system entries the import lacks go, the
    // versions come from the import. The source file is only read.
    void importMerges()
    {
        ConfigFixture f;
        writeFour(f);
        f.core->LoadConfigurations();
        const QString source = f.dir.path() + "/elsewhere/import.xml";
        writeBytes(source,
                   configXml("First", "Imported title", 9, 7, 8, 9,
                             {{"libNew.so", "/somewhere", "ModN", 1, 0, 0, 1},
                              {"LIBSHARED.so", "/somewhere", "ModS2", 5, 0, 0, 1}}));
        const QByteArray sourceBefore = readBytes(source);
        // Names beside it that look like cut saves of this program's are
        // not its to remove: the folder is the user's.
        const QStringList besides = {QString("import.xml.tmp.%1.k3x9q0").arg(fxtest::DeadProcessId()),
                                     "import.xml.tmp.abc123"};
        for (const QString& name : besides) {
            writeBytes(f.dir.path() + "/elsewhere/" + name, "someone's");
            // Sets access and modification times far in the past, so the files also look like old
            // leftovers and not like saves in progress.
            const struct timespec times[2] = {{978307200, 0}, {978307200, 0}};
            QCOMPARE(
                ::utimensat(AT_FDCWD, QFile::encodeName(f.dir.path() + "/elsewhere/" + name).constData(), times, 0), 0);
        }
        QCOMPARE(send(f, CORE_IMPORT_CONFIG_FILE, source.toLocal8Bit().constData()), 0);

        CListConfigItem* first = f.core->Configurations().FindByName("First");
        QCOMPARE(f.core->Configurations().Count(), 4);
        QCOMPARE(first->filePath, f.etc + "/1.xml");
        QCOMPARE(first->title, QString("Title one"));
        QCOMPARE(first->type, 0);
        QCOMPARE(first->majorVersion, 7);
        QCOMPARE(first->minorVersion, 9);
        // libA.so has type 0 and is not in the import, so it is gone. libShared.so matches the
        // import's LIBSHARED.so regardless of case and now shows that spelling, and libNew.so
        // comes after it.
        QCOMPARE(names(first), (QStringList{"LIBSHARED.so", "libNew.so"}));
        // The entry points to the core's module folder, not to the "/somewhere" written in the
        // imported file, while its module name does come from the import.
        QCOMPARE(first->GetModuleItem(0)->folder, f.modules);
        QCOMPARE(QByteArray(first->GetModuleItem(0)->info.name), QByteArray("ModS2"));
        QVERIFY(readBytes(f.etc + "/1.xml").contains("libNew.so"));

        QCOMPARE(readBytes(source), sourceBefore);
        // Sorting by name puts digits before letters, so the name with the process number precedes
        // the one ending in abc123, matching the order in besides.
        QCOMPARE(QDir(f.dir.path() + "/elsewhere").entryList(QDir::Files, QDir::Name),
                 QStringList{"import.xml"} + besides);
        QVERIFY(!QFile::exists(f.etc + "/import.xml"));
        QCOMPARE(f.backups(), QStringList());
    }

    // A new configuration whose file name is another configuration's gets a
    // file of its own; both survive the next start.
    void importNeverSharesAFile()
    {
        ConfigFixture f;
        writeFour(f);
        f.core->LoadConfigurations();
        const QString source = f.dir.path() + "/elsewhere/2.xml";
        writeBytes(source, configXml("Fifth", "Imported", 1, 1, 0, 0, {{"libE.so", "/x", "ModE"}}));
        const QByteArray secondBefore = readBytes(f.etc + "/2.xml");
        QCOMPARE(send(f, CORE_IMPORT_CONFIG_FILE, source.toLocal8Bit().constData()), 0);
        CListConfigItem* fifth = f.core->Configurations().FindByName("Fifth");
        QVERIFY(fifth);
        // The etc folder already has a 2.xml belonging to Second, so the base name gets a numbered
        // suffix. The checks that follow confirm that each file holds its own configuration.
        QCOMPARE(fifth->filePath, f.etc + "/2_1.xml");
        QVERIFY(readBytes(f.etc + "/2.xml").contains("InternalName=\"Second\""));
        QVERIFY(readBytes(f.etc + "/2_1.xml").contains("InternalName=\"Fifth\""));
        QVERIFY(readBytes(f.etc + "/2_1.xml").contains("Path=\"" + f.modules.toUtf8() + "\""));
        Q_UNUSED(secondBefore);

        // A separate list read back from disk plays the part of the next start: the four original
        // configurations plus Fifth make five.
        CListConfigs next;
        next.Load();
        QCOMPARE(next.Count(), 5);
        QVERIFY(next.FindByName("Second"));
        QVERIFY(next.FindByName("Fifth"));
    }

    void importFailures()
    {
        ConfigFixture f;
        writeFour(f);
        f.core->LoadConfigurations();
        QCOMPARE(send(f, CORE_IMPORT_CONFIG_FILE, nullptr), 1);
        // Only a null pointer returns 1. A missing file and unparsable text both return 0, so
        // failure shows in the log or in the unchanged list, not in the result.
        QCOMPARE(send(f, CORE_IMPORT_CONFIG_FILE, (f.dir.path() + "/none.xml").toLocal8Bit().constData()), 0);
        QVERIFY(f.log().contains("Error in <CListConfigItem::ReadFromXML> XML not creating."));
        const QString garbage = f.dir.path() + "/garbage.xml";
        writeBytes(garbage, "no xml at all");
        QCOMPARE(send(f, CORE_IMPORT_CONFIG_FILE, garbage.toLocal8Bit().constData()), 0);
        QCOMPARE(f.core->Configurations().Count(), 4);
        QVERIFY(!QFile::exists(f.etc + "/garbage.xml"));
        QCOMPARE(readBytes(garbage), QByteArray("no xml at all"));
    }

    void addModule_data()
    {
        QTest::addColumn<QByteArray>("configuration");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("third");
        QTest::addColumn<QByteArray>("thirdFolder");
        QTest::addColumn<int>("thirdType");
        QTest::addColumn<bool>("firstRefreshed");
        // No entry in Third has this file name, so one is appended with the folder taken from the
        // record's path and the record's type, 4. First has no such file and stays unchanged.
        QTest::newRow("new entry") << QByteArray("Third") << QByteArray("/new/place/libNew.so") << 0
                                   << QStringList{"libC.so", "LIBSHARED.SO", "libNew.so"} << QByteArray("/new/place")
                                   << 4 << false;
        // libshared.so matches LIBSHARED.SO when case is ignored, so no entry is added, and the
        // existing one keeps its folder and type 0. Its module information is replaced, and so is
        // that of libShared.so in First.
        QTest::newRow("known under another case")
            << QByteArray("Third") << QByteArray("/other/libshared.so") << 0 << QStringList{"libC.so", "LIBSHARED.SO"}
            << QByteArray("@/s") << 0 << true;
        // Even with a file name that is known elsewhere, an unlisted configuration changes
        // nothing, and the result is still 0.
        QTest::newRow("unknown configuration")
            << QByteArray("Nobody") << QByteArray("/x/libShared.so") << 0 << QStringList{"libC.so", "LIBSHARED.SO"}
            << QByteArray("@/s") << 0 << false;
    }
    void addModule()
    {
        QFETCH(QByteArray, configuration);
        QFETCH(QByteArray, path);
        QFETCH(int, result);
        QFETCH(QStringList, third);
        QFETCH(QByteArray, thirdFolder);
        QFETCH(int, thirdType);
        QFETCH(bool, firstRefreshed);
        ConfigFixture f;
        writeFour(f);
        f.core->LoadConfigurations();
        // Both files are kept as they were before the message, so the comparisons below can tell
        // whether each was rewritten on disk, not just changed in memory.
        const QByteArray firstBefore = readBytes(f.etc + "/1.xml");
        const QByteArray thirdBefore = readBytes(f.etc + "/3.xml");

        coreAddConfigModule record;
        std::memset(&record, 0, sizeof(record));
        std::strcpy(record.name, configuration.constData());
        std::strcpy(record.path, path.constData());
        record.type = 4;
        std::strcpy(record.info.name, "Refreshed");
        // Major version 42 occurs nowhere in the four files, so finding it in an entry proves that
        // the information came from this record.
        record.info.majorVersion = 42;
        QCOMPARE(send(f, CORE_ADD_CONFIG_MODULE, &record), result);

        CListConfigItem* item = f.core->Configurations().FindByName("Third");
        QCOMPARE(names(item), third);
        // The last entry is libNew.so in the first row and LIBSHARED.SO in the other two. In the
        // unknown-configuration row it therefore still has major version 2 from its file.
        const CConfigModuleItem* last = item->GetModuleItem(item->ModuleCount() - 1);
        QCOMPARE(last->folder.toLocal8Bit(), expand(f, thirdFolder));
        QCOMPARE(last->typeInConfig, thirdType);
        const bool changed = configuration == "Third";
        QCOMPARE(last->info.majorVersion, changed ? 42u : (thirdType == 0 ? 2u : 0u));
        QCOMPARE(readBytes(f.etc + "/3.xml") != thirdBefore, changed);
        const CConfigModuleItem* shared = f.core->Configurations().FindByName("First")->GetModuleItem(1);
        QCOMPARE(shared->info.majorVersion, firstRefreshed ? 42u : 2u);
        QCOMPARE(readBytes(f.etc + "/1.xml") != firstBefore, firstRefreshed);
        // The current configuration and the loaded modules stay as they are.
        QCOMPARE(f.core->Configurations().Current(), item);
        QCOMPARE(send(f, CORE_ADD_CONFIG_MODULE, nullptr), 1);
    }
};

QTEST_GUILESS_MAIN(TestConfigMessages)
#include "tst_configmessages.moc"
