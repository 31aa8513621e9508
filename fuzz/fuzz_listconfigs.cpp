// A module configuration file of the user's etc folder as every start reads
// it: the module file names and the folders the modules are loaded from.
// The bytes go through the real document reader and the entries read must
// hold what a later load and save of the configuration rely on.
#include "core/config/listconfigs.h"
#include "core/xml/xmldocument.h"
#include "core/xml/xmlreader.h"
#include "fuzz/fuzzsupport.h"

#include <xercesc/util/PlatformUtils.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
void writeSeeds()
{
    const QString path = fuzz::scratchFile("seed.xml");
    MODULE_INFO info;
    std::memset(&info, 0, sizeof(info));
    std::strcpy(info.name, "Quotes");
    info.majorVersion = 1;
    info.middleVersion = 6;
    info.minorVersion = 5;
    {
        CListConfigItem item(path, "QuarneForex", "Standard", 1);
        item.AddModuleItem(new CConfigModuleItem("/opt/tradeterm/modules", "libQuoteFeedModule.so", 0, &info, nullptr));
        std::strcpy(info.name, "Chart");
        item.AddModuleItem(new CConfigModuleItem("/opt/tradeterm/modules", "libChartModule.so", 1, &info, nullptr));
        std::strcpy(info.name, "Deutsch");
        item.AddModuleItem(new CConfigModuleItem("/opt/tradeterm/lang", "de.lng", 3, &info, nullptr));
        if (!item.Save())
            std::abort();
        fuzz::writeSeed("standard.xml", fuzz::readFile(path));
    }
    {
        CListConfigItem item(path, "Empty", "Nothing loaded", 2);
        if (!item.Save())
            std::abort();
        fuzz::writeSeed("empty.xml", fuzz::readFile(path));
    }
    std::exit(0);
}
} // namespace

// The document writer writes control characters as they are, which no XML
// reader takes; the next read repairs the file, blanking them (and the
// attribute reader blanks tabs and line ends). A configuration read back is
// compared with these blanked.
static QString blanked(QString text)
{
    for (QChar& c : text)
        if (c.unicode() <= 31)
            c = QChar(' ');
    return text;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    xercesc::XMLPlatformUtils::Initialize();
    new xml::ParserReuse();
    // The file reader takes a buffer of the whole size limit for every file,
    // which under the sanitizer costs far more than the parse; no input of a
    // fuzz run comes near this lower limit.
    CCoreXmlDocument::SetMaxInputBytes(64 * 1024);
    fuzz::scratchFolder();
    if (!fuzz::seedFolder().isEmpty())
        writeSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz::scratchFile("config.xml");
    fuzz::writeFile(path, QByteArray(reinterpret_cast<const char*>(data), int(size)));
    CListConfigItem item(path);
    QString error;
    if (!item.ReadFromXML(true, &error)) {
        FUZZ_REQUIRE(!error.isEmpty());
        FUZZ_REQUIRE(item.ModuleCount() == 0);
        return 0;
    }
    for (int i = 0; i < item.ModuleCount(); ++i) {
        const CConfigModuleItem* module = item.GetModuleItem(i);
        FUZZ_REQUIRE(module);
        // Only module files are kept, never a language file, and each has a folder.
        FUZZ_REQUIRE(module->IsModuleFile());
        FUZZ_REQUIRE(!module->folder.isEmpty() || CListConfigs::ModuleFolder().isEmpty());
        FUZZ_REQUIRE(std::memchr(module->info.name, '\0', sizeof(module->info.name)));
        coreConfigModule record;
        std::memset(&record, 0, sizeof(record));
        module->FillModuleRecord(&record);
    }
    // A copy (what the configuration dialog edits) holds the same entries,
    // and what it saves reads back as the same configuration.
    CListConfigItem copy(item);
    FUZZ_REQUIRE(copy.ModuleCount() == item.ModuleCount());
    copy.filePath = fuzz::scratchFile("saved.xml");
    QFile::remove(copy.filePath);
    if (!copy.Save())
        return 0;
    CListConfigItem again(copy.filePath);
    FUZZ_REQUIRE(again.ReadFromXML(false));
    FUZZ_REQUIRE(blanked(again.name) == blanked(item.name));
    FUZZ_REQUIRE(blanked(again.title) == blanked(item.title));
    FUZZ_REQUIRE(again.type == item.type);
    // Entries held in memory only and language entries are not saved.
    QList<const CConfigModuleItem*> saved;
    for (int i = 0; i < item.ModuleCount(); ++i) {
        const CConfigModuleItem* module = item.GetModuleItem(i);
        if (module->typeInConfig != 2 && module->typeInConfig != 3)
            saved.append(module);
    }
    FUZZ_REQUIRE(again.ModuleCount() == saved.size());
    for (int i = 0; i < saved.size(); ++i) {
        FUZZ_REQUIRE(blanked(again.GetModuleItem(i)->fileName) == blanked(saved[i]->fileName));
        FUZZ_REQUIRE(blanked(again.GetModuleItem(i)->folder) == blanked(saved[i]->folder));
        FUZZ_REQUIRE(again.GetModuleItem(i)->typeInConfig == saved[i]->typeInConfig);
    }
    return 0;
}
