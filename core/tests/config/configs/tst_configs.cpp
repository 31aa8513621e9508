// The list of module configurations: reading the etc folder, the default
// configuration built from the module folder, broken files, and the core's
// loading of exactly the active configuration's modules.
#include "core/testing/xercesscope.h"
#include "configfixture.h"


#include "core/host/connectedmodule.h"
#include "core/config/listconfigs.h"

namespace {
// Writes configuration files and copies fixture libraries into the folders of a ConfigFixture,
// lets the core's CListConfigs load them, and compares the entries, the saved files and the log.
// MainCfg.qxm names the current configuration, the XML files supply the CConfigModuleItem entries,
// and LoadModules turns the current configuration's entries into connected modules. Each test
// builds its own ConfigFixture, so one test's files do not reach the next. The input files must be
// in place before Load or LoadConfigurations, and LoadModules comes after LoadConfigurations. The
// fixture libraries are found through the FX_FIXTURE_DIR environment variable.
QString fixture(const QString& name)
{
    return QString::fromLocal8Bit(qgetenv("FX_FIXTURE_DIR")) + "/lib" + name + ".so";
}

// Asks for entries by rising index until GetModuleItem returns null, so the checks depend on an
// index past the end giving null. With three entries, indexes 0 to 2 add a name and index 3 ends
// the loop. A null item gives an empty list, so a failed lookup shows up as a differing
// comparison.
QStringList entryFiles(const CListConfigItem* item)
{
    QStringList files;
    for (int i = 0; CConfigModuleItem* entry = item ? item->GetModuleItem(i) : nullptr; ++i)
        files << entry->fileName;
    return files;
}

// Copies the name up to its terminating zero, so the comparison ignores whatever follows it in the
// record.
QByteArray moduleName(const CConfigModuleItem* entry)
{
    return QByteArray(entry->info.name);
}
} // namespace

// Qt Test runs the private slots one after another on a single object, so a member lives across
// all tests while a slot's fixture ends with the slot.
class TestConfigs : public QObject
{
    Q_OBJECT

    fxtest::XercesScope m_xerces; // first in, last out: every document lives inside it

private slots:

    // The saved next-load name picks the configuration; of two files with one
    // internal name the first in case-insensitive file order is listed; and
    // reading writes nothing back.
    void namedConfigurationIsCurrent()
    {
        ConfigFixture f;
        QVERIFY(QFile::copy(fixture("fxfix_cfgalpha"), f.modules + "/libCfgAlpha.so"));
        writeBytes(f.etc + "/MainCfg.qxm", mainCfgXml("Second"));
        writeBytes(f.etc + "/a_first.xml",
                   configXml("First", "One", 0, 1, 0, 0, {{"libX.so", "/opt", "X", 1, 1, 1, 0}}));
        // After name and title come the type and then the major, middle and minor version: 1, 3,
        // 2, 1 here means type 1 and version 3.2.1. In an entry the last number is typeInConfig,
        // so memory.so carries 2.
        writeBytes(f.etc + "/B_second.xml",
                   configXml("Second", "Two", 1, 3, 2, 1,
                             {{"libCfgAlpha.so", QString(), "CfgAlpha", 1, 2, 3, 0},
                              {"libGone.so", f.modules, "Gone", 4, 5, 6, 1},
                              {"noSuffix", f.modules, "N", 0, 0, 0, 1},
                              {"texts.LNG", f.modules, "L", 0, 0, 0, 1},
                              {"memory.so", f.modules, "M", 7, 7, 7, 2}}));
        // This file repeats the internal name "Second" and sorts after B_second.xml. If it won,
        // the title would read "Shadow" and the major version 9.
        writeBytes(f.etc + "/c_second.xml", configXml("Second", "Shadow", 1, 9, 9, 9, {{"libY.so", "/opt", "Y"}}));
        writeBytes(f.etc + "/notes.txt", "not a configuration");
        // The bytes are kept from before Load, because the later comparison has to show that
        // reading left both files untouched.
        const QByteArray mainBefore = readBytes(f.etc + "/MainCfg.qxm");
        const QByteArray secondBefore = readBytes(f.etc + "/B_second.xml");

        CListConfigs& list = f.core->Configurations();
        list.Load();
        // Three XML files give two configurations, since c_second.xml is the duplicate. Neither
        // notes.txt nor MainCfg.qxm adds one.
        QCOMPARE(list.Count(), 2);
        // In plain byte order "B_second.xml" would come before "a_first.xml", so "First" at index
        // 0 shows that case is ignored when sorting.
        QCOMPARE(list.GetConfigItem(0)->name, QString("First"));
        QCOMPARE(list.GetConfigItem(0)->type, 0);
        CListConfigItem* second = list.GetConfigItem(1);
        QCOMPARE(second->name, QString("Second"));
        QCOMPARE(second->title, QString("Two"));
        QCOMPARE(second->filePath, f.etc + "/B_second.xml");
        QCOMPARE(second->majorVersion, 3);
        QCOMPARE(second->minorVersion, 1);
        // The pointers are compared, not the names: Current hands out the listed item itself.
        QCOMPARE(list.Current(), second);
        QVERIFY(!list.GetConfigItem(2));
        QVERIFY(!list.GetConfigItem(-1));

        // No suffix and ".lng" are no module files; an entry without a
        // folder lies in the module folder; a missing library reads 0.0.0.
        QCOMPARE(entryFiles(second), (QStringList{"libCfgAlpha.so", "libGone.so", "memory.so"}));
        const CConfigModuleItem* alpha = second->GetModuleItem(0);
        QCOMPARE(alpha->folder, f.modules);
        QCOMPARE(alpha->typeInConfig, 0);
        QCOMPARE(moduleName(alpha), QByteArray("CfgAlpha"));
        QCOMPARE(alpha->info.majorVersion, 1u);
        QCOMPARE(alpha->info.minorVersion, 3u);
        // The file says 4.5.6 for libGone.so. The saved numbers do not survive when the library
        // cannot be found.
        QCOMPARE(second->GetModuleItem(1)->info.majorVersion, 0u);
        QVERIFY(!second->GetModuleItem(3));
        QVERIFY(!second->GetModuleItem(-1));

        QCOMPARE(readBytes(f.etc + "/MainCfg.qxm"), mainBefore);
        QCOMPARE(readBytes(f.etc + "/B_second.xml"), secondBefore);
        QCOMPARE(f.backups(), QStringList());

        // A save writes the folder of every entry and drops memory-only ones.
        QVERIFY(second->Save());
        CListConfigItem again(f.etc + "/B_second.xml");
        again.ReadFromXML(false);
        // libGone.so stays although its library is missing, because only the entry's kind decides
        // what is saved: typeInConfig 1 is written and 2 is not.
        QCOMPARE(entryFiles(&again), (QStringList{"libCfgAlpha.so", "libGone.so"}));
        QCOMPARE(again.GetModuleItem(1)->info.majorVersion, 0u);
        QVERIFY(readBytes(f.etc + "/B_second.xml").contains("Path=\"" + f.modules.toUtf8() + "\""));
        QCOMPARE(f.backups(), QStringList());
    }

    // The fallback goes by internal name, not by file name: qf.xml is found because it calls
    // itself "QuarneForex". Unlike a load whose saved name is found, this one writes the name it
    // settled on back to MainCfg.qxm.
    void unknownNextNameFallsBackToDefaultName()
    {
        ConfigFixture f;
        writeBytes(f.etc + "/MainCfg.qxm", mainCfgXml("Gone"));
        // This file comes first in file order, so a fallback that simply took the first
        // configuration would pick "Other" and fail the check.
        writeBytes(f.etc + "/other.xml", configXml("Other", "O", 1, 0, 0, 0, {}));
        writeBytes(f.etc + "/qf.xml",
                   configXml("QuarneForex", "Q", 1, 2, 0, 0, {{"libA.so", "/opt", "A", 1, 0, 0, 0}}));
        CListConfigs& list = f.core->Configurations();
        list.Load();
        QCOMPARE(list.Count(), 2);
        QCOMPARE(list.Current()->name, QString("QuarneForex"));
        QCOMPARE(list.NameConfig(), QString("QuarneForex"));
        QVERIFY(readBytes(f.etc + "/MainCfg.qxm").contains("NameConfig=\"QuarneForex\""));
        // The entry is still there, so the existing file was used and no newly built default
        // configuration was written over it.
        QVERIFY(readBytes(f.etc + "/qf.xml").contains("NameFile=\"libA.so\""));
        QCOMPARE(f.backups(), QStringList());
    }

    // No configuration file: the default configuration holds the known
    // modules of the module folder, then every other usable library, each in
    // file-name order; both files are written and read back alike.
    void defaultConfigurationFromModuleFolder()
    {
        ConfigFixture f;
        QVERIFY(QFile::copy(fixture("fxfix_cfgalpha"), f.modules + "/libChartModule.so"));
        QVERIFY(QFile::copy(fixture("fxfix_cfgbeta"), f.modules + "/libaaa.so"));
        QVERIFY(QFile::copy(fixture("fxfix_cfgalpha"), f.modules + "/libnewsfeedmodule.so"));
        // This library can be copied and named like the others, yet it must not appear in the
        // list: a file counts only if the core can use it as a module.
        QVERIFY(QFile::copy(fixture("fxfix_cfgold"), f.modules + "/libbbb.so"));
        writeBytes(f.modules + "/libbroken.so", "not a library");
        // The link sits in the module folder but its target does not. The real location decides,
        // so it is refused and logged.
        QVERIFY(QFile::link(fixture("fxfix_cfgbeta"), f.modules + "/liblinked.so"));
        writeBytes(f.modules + "/readme.txt", "text");

        CListConfigs& list = f.core->Configurations();
        list.Load();
        QCOMPARE(list.Count(), 1);
        CListConfigItem* current = list.Current();
        QVERIFY(current);
        QCOMPARE(current->name, QString("QuarneForex"));
        QCOMPARE(current->title, QString("Dorrin"));
        QCOMPARE(current->type, 1);
        QCOMPARE(current->filePath, f.etc + "/QuarneForex.xml");
        QCOMPARE(current->majorVersion, 1);
        QCOMPARE(current->middleVersion, 6);
        QCOMPARE(current->minorVersion, 5);
        // Only libChartModule.so is a known module here, so it leads even though "libaaa.so" sorts
        // before it. The other two follow in file order, and libbbb.so, libbroken.so, liblinked.so
        // and readme.txt are left out.
        QCOMPARE(entryFiles(current), (QStringList{"libChartModule.so", "libaaa.so", "libnewsfeedmodule.so"}));
        // Known modules get typeInConfig 0, and libraries merely found in the folder get 1.
        QCOMPARE(current->GetModuleItem(0)->typeInConfig, 0);
        QCOMPARE(current->GetModuleItem(1)->typeInConfig, 1);
        QCOMPARE(current->GetModuleItem(2)->typeInConfig, 1);
        QCOMPARE(moduleName(current->GetModuleItem(1)), QByteArray("CfgBeta"));
        QCOMPARE(current->GetModuleItem(1)->info.majorVersion, 2u);
        // Building the default configuration opens the libraries to read their descriptions, and
        // the entry keeps the library open for the loader. An entry read back from the file has
        // none, as the check on the second list shows.
        QVERIFY(current->GetModuleItem(0)->library);

        QVERIFY(f.log().contains("refused, not in the module folder: " + f.modules + "/liblinked.so"));
        QVERIFY(readBytes(f.etc + "/MainCfg.qxm").contains("NameConfig=\"QuarneForex\""));
        CListConfigs reread;
        reread.Load();
        QCOMPARE(reread.Count(), 1);
        QCOMPARE(reread.Current()->name, QString("QuarneForex"));
        QCOMPARE(reread.Current()->majorVersion, 1);
        QCOMPARE(entryFiles(reread.Current()), entryFiles(current));
        QCOMPARE(reread.Current()->GetModuleItem(0)->typeInConfig, 0);
        QVERIFY(!reread.Current()->GetModuleItem(0)->library);

        // Built alone, the default configuration has only the known modules
        // and no version.
        std::unique_ptr<CListConfigItem> alone(list.CreateDefaultConfig(f.etc + "/x.xml", "X"));
        QCOMPARE(entryFiles(alone.get()), QStringList{"libChartModule.so"});
        QCOMPARE(alone->majorVersion, 0);
    }

    // Even with no configuration and no library, a load ends with a current configuration, here
    // one without entries, and both files are written.
    void emptyFoldersGiveAnEmptyDefault()
    {
        ConfigFixture f;
        CListConfigs& list = f.core->Configurations();
        list.Load();
        QVERIFY(list.Current());
        QCOMPARE(list.Current()->ModuleCount(), 0);
        QVERIFY(QFile::exists(f.etc + "/QuarneForex.xml"));
        QVERIFY(QFile::exists(f.etc + "/MainCfg.qxm"));
    }

    void brokenFilesAreLoggedAndSkipped()
    {
        ConfigFixture f;
        writeBytes(f.etc + "/MainCfg.qxm", mainCfgXml("Good"));
        // The text stops in the middle of a tag, so the parser itself fails on it.
        writeBytes(f.etc + "/a.xml", "<?xml version=\"1.0\"?>\n<?tolmar subst=\"1.0\"?>\n<ConfigDlls><ListDlls");
        // This one is well-formed, but its root element is not ConfigDlls, so it has to be refused
        // after parsing.
        writeBytes(f.etc + "/b.xml", "<?xml version=\"1.0\"?>\n<?tolmar subst=\"1.0\"?>\n<Other Name=\"x\"/>\n");
        writeBytes(f.etc + "/c.xml", configXml("Good", "G", 1, 1, 0, 0, {{"libA.so", f.modules, "A"}}));
        writeBytes(f.etc + "/d.xml",
                   "<?xml version=\"1.0\"?>\n<?tolmar subst=\"1.0\"?>\n<ConfigDlls><ListDlls InternalName=\"Odd\" "
                   "Type=\"abc\"><ConfigItem NameFile=\"libQ.so\" MajorVersion=\"x1\"/></ListDlls></ConfigDlls>\n");
        CListConfigs& list = f.core->Configurations();
        list.Load();
        QCOMPARE(list.Count(), 2);
        QCOMPARE(list.Current()->name, QString("Good"));
        // Numbers that are not decimal text read as 0; a missing title as "Dorrin".
        CListConfigItem* odd = list.FindByName("Odd");
        QVERIFY(odd);
        QCOMPARE(odd->type, 0);
        QCOMPARE(odd->title, QString("Dorrin"));
        QCOMPARE(odd->GetModuleItem(0)->info.majorVersion, 0u);
        const QString log = f.log();
        // One error is due for the cut file and one for the wrong root element. The count is a
        // lower bound, so additional lines with this prefix do not fail the test.
        QVERIFY2(log.count("Error in <CListConfigItem::ReadFromXML>") >= 2, qPrintable(log));
        QVERIFY(log.contains("b.xml"));
    }

    // The core loads the active configuration's libraries in its order, and
    // only those that really lie in the module folder.
    void coreLoadsExactlyTheActiveModules()
    {
        ConfigFixture f;
        QVERIFY(QFile::copy(fixture("fxfix_cfgalpha"), f.modules + "/libCfgAlpha.so"));
        QVERIFY(QFile::copy(fixture("fxfix_cfgbeta"), f.modules + "/libCfgBeta.so"));
        // Only the inactive configuration "Other" lists this library, so it must not be loaded
        // although it lies in the module folder.
        QVERIFY(QFile::copy(fixture("fxfix_cfgold"), f.modules + "/libunused.so"));
        QVERIFY(QFile::link(fixture("fxfix_cfgalpha"), f.modules + "/liblinked.so"));
        const QString outside = QFileInfo(fixture("fxfix_cfgalpha")).absolutePath();
        writeBytes(f.etc + "/MainCfg.qxm", mainCfgXml("Mine"));
        writeBytes(f.etc + "/mine.xml",
                   configXml("Mine", "M", 1, 1, 0, 0,
                             {{"libCfgBeta.so", f.modules, "CfgBeta"},
                              {"libCfgAlpha.so", outside, "CfgAlpha"},
                              {"liblinked.so", f.modules, "CfgAlpha"},
                              {"libCfgAlpha.so", f.modules + "/../quarneforex", "CfgAlpha"},
                              {"libmissing.so", f.modules, "Missing"}}));
        writeBytes(f.etc + "/other.xml", configXml("Other", "O", 1, 1, 0, 0, {{"libunused.so", f.modules, "CfgOld"}}));

        // The order matters: LoadModules works through the entries of the current configuration,
        // which LoadConfigurations chooses.
        f.core->LoadConfigurations();
        f.core->LoadModules();
        QStringList loaded;
        for (CConnectedModule* module : f.core->Modules())
            loaded << QString::fromLatin1(module->Info().name);
        // Five entries give two modules. libCfgBeta.so loads, and the libCfgAlpha.so of the
        // outside folder is taken from the module folder. The entry with ".." in its path names
        // that library again and is not loaded twice. liblinked.so and libmissing.so are the two
        // refusals counted below.
        QCOMPARE(loaded, (QStringList{"CfgBeta", "CfgAlpha"}));
        // The loaded module's own description goes into its entry.
        const CConfigModuleItem* beta = f.core->Configurations().Current()->GetModuleItem(0);
        // The configuration file gave no core version for this entry, so the 7 can only come from
        // the loaded library.
        QCOMPARE(beta->info.coreVersion, 7u);
        // The length is given because "CTranslateCfgBeta" has 17 characters; bytes after them are
        // not compared.
        QCOMPARE(QByteArray(beta->info.contextName, 17), QByteArray("CTranslateCfgBeta"));
        const QString log = f.log();
        QCOMPARE(log.count("Error in <CCore::LoadModules> refused"), 2);
        QVERIFY(log.contains("liblinked.so"));
        QVERIFY(log.contains("libmissing.so"));
        // An entry of another installation's folder is taken from this
        // one's module folder (a moved or updated terminal), once.
        QVERIFY(log.contains("configured " + outside + "/libCfgAlpha.so, taken from the module folder: " + f.modules +
                             "/libCfgAlpha.so"));
    }

    // The default configuration's libraries are handed to the loader, which
    // does not open them a second time.
    void defaultConfigurationLoadsInFileOrder()
    {
        ConfigFixture f;
        QVERIFY(QFile::copy(fixture("fxfix_cfgbeta"), f.modules + "/libB.so"));
        QVERIFY(QFile::copy(fixture("fxfix_cfgalpha"), f.modules + "/liba.so"));
        f.core->LoadConfigurations();
        f.core->LoadModules();
        QStringList loaded;
        for (CConnectedModule* module : f.core->Modules())
            loaded << QString::fromLatin1(module->Info().name);
        // liba.so holds CfgAlpha and libB.so holds CfgBeta. Byte order would put the capital B
        // first, so this also shows that case is ignored.
        QCOMPARE(loaded, (QStringList{"CfgAlpha", "CfgBeta"}));
        // After LoadModules the entry no longer holds the library, because ownership has passed to
        // the loader.
        QVERIFY(!f.core->Configurations().Current()->GetModuleItem(0)->library);
    }

    void copiesKeepEntriesAndCurrent()
    {
        ConfigFixture f;
        writeBytes(f.etc + "/MainCfg.qxm", mainCfgXml("Two"));
        writeBytes(f.etc + "/one.xml", configXml("One", "1", 0, 0, 0, 0, {{"libA.so", "/a", "A"}}));
        writeBytes(f.etc + "/two.xml",
                   configXml("Two", "2", 1, 0, 0, 0, {{"libB.so", "/b", "B"}, {"libC.so", "/c", "C"}}));
        CListConfigs& list = f.core->Configurations();
        list.Load();
        // A copy keeps its own current configuration (none here), by name.
        CListConfigs copy;
        copy = list;
        QCOMPARE(copy.Count(), 2);
        QVERIFY(!copy.Current());
        // The two lists hold separate items, so deleting or changing one in the copy leaves the
        // original alone.
        QVERIFY(copy.FindByName("Two") != list.FindByName("Two"));
        QCOMPARE(entryFiles(copy.FindByName("Two")), (QStringList{"libB.so", "libC.so"}));

        // With true the configuration's file is deleted along with the item. A second deletion of
        // the same name finds nothing and returns false.
        QVERIFY(copy.DeleteConfig("One", true));
        QVERIFY(!QFile::exists(f.etc + "/one.xml"));
        QVERIFY(!copy.DeleteConfig("One", false));
        QCOMPARE(list.Count(), 2);
        // The current configuration of this list was "Two". It is looked up by name among the
        // copied items, so it is still set after the assignment.
        list = copy;
        QCOMPARE(list.Count(), 1);
        QCOMPARE(list.Current()->name, QString("Two"));
        QVERIFY(list.DeleteConfig("Two", false));
        QVERIFY(!list.Current());
        list = copy;

        // The item is fetched again after the assignment, since the earlier "Two" was deleted from
        // this list.
        CListConfigItem* item = list.FindByName("Two");
        // Module file names are matched without regard to case, both here and in DeleteModule,
        // where "libb.SO" removes libB.so.
        QVERIFY(item->HasModule("LIBC.SO"));
        item->DeleteModule("libb.SO");
        QCOMPARE(entryFiles(item), QStringList{"libC.so"});
    }
};

QTEST_GUILESS_MAIN(TestConfigs)
#include "tst_configs.moc"
