/*
 * Reads, merges and writes named lists of modules as XML files in the user's settings folder, and
 * keeps in a main file the name of the current one. CListConfigs owns the configurations and the
 * libraries opened while scanning the module folder; a CListConfigItem owns its module entries,
 * which merely point at a library. Load fills the list and picks the current configuration, or
 * builds a default one from a scan. The message handlers then address configurations by their
 * index in the list and pass fixed-width records, and file failures go to the text log and the
 * return value.
 */
#include "core/config/listconfigs.h"

#include "core/app/core.h"
#include "core/app/corecontext.h"
#include "core/host/modulelibrary.h"
#include "modkit/settings/safefile.h"
#include "modkit/text/unicodestring.h"
#include "core/xml/xmldocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstring>
#include <memory>
#include <new>

namespace {
// A configuration file has the root "ConfigDlls", in it "ListDlls" with the name, title, type and
// version as attributes, and below that one "ConfigItem" for each module written.
const char RootConfig[] = "ConfigDlls";
const char ListNode[] = "ListDlls";
const char ItemNode[] = "ConfigItem";
const char RootMain[] = "ConfigDefaults";
// The suffix keeps this file out of ReadConfigFiles, which takes "*.xml" from the same folder.
const char MainFile[] = "MainCfg.qxm";
const char DefaultTitle[] = "Dorrin";

void logFailure(const QString& text)
{
    CoreTextLog().addMessage(text, 0);
}

// A document of the core opened for one job. Closing it never writes: only
// Save does, so that reading a configuration leaves its file as it was.
class Document
{
public:
    Document(const QString& path, bool read) : m_document(new CCoreXmlDocument(path, !read)) {}
    ~Document()
    {
        m_document->DetachRoot(); // the document's own close would write it back
    }
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    CCoreXmlDocument* operator->() const { return m_document.get(); }
    CCoreXmlDocument* get() const { return m_document.get(); }

    bool Save()
    {
        // The mark is cleared before the save, because the document itself tracks whether it has
        // changed.
        m_document->SetUnchanged(false);
        return m_document->Save(QString());
    }

private:
    std::unique_ptr<CCoreXmlDocument> m_document;
};

// The fallback stands for a missing node or attribute only; an attribute that is present but empty
// gives its empty value.
QString attribute(const CCoreXmlNode* node, const char* name, const QString& fallback)
{
    const CCoreXmlAttribute* found = node ? node->FindAttribute(QString::fromLatin1(name)) : nullptr;
    return found ? found->value : fallback;
}

// A missing attribute gives the fallback, but one that is no decimal number, or too large for an
// int, gives 0. With a fallback of 1, no "Type" reads as 1, " 2 " as 2 and "abc" as 0.
int attributeNumber(const CCoreXmlNode* node, const char* name, int fallback)
{
    const CCoreXmlAttribute* found = node ? node->FindAttribute(QString::fromLatin1(name)) : nullptr;
    if (!found)
        return fallback;
    bool ok = false;
    const int value = found->value.trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

// False when the attribute could not be made (out of memory).
bool setAttribute(CCoreXmlDocument* document, CCoreXmlNode* node, const char* name, const QString& value)
{
    const QString key = QString::fromLatin1(name);
    if (CCoreXmlAttribute* found = node->FindAttribute(key)) {
        found->value = value;
        return true;
    }
    // The document makes the attribute, and the node gets it only once it exists, so a failure
    // leaves the node as it was.
    CCoreXmlAttribute* created = document->NewAttribute(key, value);
    if (!created)
        return false;
    node->AddAttribute(created);
    return true;
}

// The document's root under that name; null when it could not be made.
CCoreXmlNode* bindRoot(CCoreXmlDocument* document, const char* name)
{
    return document->CreateElement(nullptr, QString::fromLatin1(name), 0);
}

// Full paths of the plain files that match, sorted by name without regard to case. The fixed order
// matters to ReadConfigFiles, where the first of two configurations with the same name wins.
QStringList listFolder(const QString& folder, const QStringList& filters)
{
    QDir dir(folder);
    const QStringList names = dir.entryList(filters, QDir::Files, QDir::Name | QDir::IgnoreCase);
    QStringList paths;
    for (const QString& name : names)
        paths << dir.filePath(name);
    return paths;
}

// The text after the last dot: "a.b.so" gives "so"; "name." and "name" both give an empty result.
QString suffixOf(const QString& fileName)
{
    const int dot = fileName.lastIndexOf('.');
    return dot < 0 ? QString() : fileName.mid(dot + 1);
}

// The module name of a record: at most 254 bytes before the terminator.
QByteArray moduleName(const MODULE_INFO& info)
{
    return QByteArray(info.name, int(strnlen(info.name, sizeof(info.name) - 1)));
}

} // namespace

// Fills a fixed-width record field. The whole field is zeroed first, so no old bytes remain behind
// a shorter text and the last byte stays a terminator.
void CopyConfigText(char* field, int width, const QByteArray& text)
{
    if (!field || width <= 0)
        return;
    std::memset(field, 0, size_t(width));
    // One byte is kept for the terminator: a text of 10 bytes in a field of 8 is cut to 7. The cut
    // counts bytes, not characters.
    const int n = std::min(int(text.size()), width - 1);
    if (n > 0)
        std::memcpy(field, text.constData(), size_t(n));
}

// ---- CConfigModuleItem ------------------------------------------------------

CConfigModuleItem::CConfigModuleItem()
{
    std::memset(&info, 0, sizeof(info));
}

// A null record leaves name and versions zero. The library is only referred to here; the list that
// opened it owns it.
CConfigModuleItem::CConfigModuleItem(const QString& folder_, const QString& fileName_, int type,
                                     const MODULE_INFO* info_, CModuleLibrary* library_)
    : fileName(fileName_), folder(folder_), library(library_), typeInConfig(type)
{
    if (info_)
        std::memcpy(&info, info_, sizeof(info));
    else
        std::memset(&info, 0, sizeof(info));
}

// The copy shares the library pointer, so whoever frees the library must first clear it in each
// entry, as TakeLibrary does.
CConfigModuleItem::CConfigModuleItem(const CConfigModuleItem& other)
    : fileName(other.fileName), folder(other.folder), library(other.library), typeInConfig(other.typeInConfig)
{
    std::memcpy(&info, &other.info, sizeof(info));
}

CConfigModuleItem& CConfigModuleItem::operator=(const CConfigModuleItem& other)
{
    if (this != &other) {
        fileName = other.fileName;
        folder = other.folder;
        library = other.library;
        typeInConfig = other.typeInConfig;
        std::memcpy(&info, &other.info, sizeof(info));
    }
    return *this;
}

bool CConfigModuleItem::FileExists() const
{
    return !fileName.isEmpty() && QFileInfo(QDir(folder).filePath(fileName)).isFile();
}

// File names are compared without regard to case, and this is what decides whether two entries
// mean the same module file.
bool CConfigModuleItem::IsFileName(const QString& name) const
{
    return fileName.toUpper() == name.toUpper();
}

// Compares the bytes exactly, case included. Both sides are cut to the length the record field can
// hold, so a longer name still matches its stored form.
bool CConfigModuleItem::IsModuleName(const char* name) const
{
    if (!name)
        return false;
    return moduleName(info) == QByteArray(name, int(strnlen(name, sizeof(info.name) - 1)));
}

bool CConfigModuleItem::IsModule(const MODULE_INFO* other) const
{
    if (!other)
        return false;
    // The name field of a foreign record may be full to its last byte, so it is copied and
    // terminated before it is used as a string.
    char name[sizeof(other->name)];
    std::memcpy(name, other->name, sizeof(name));
    name[sizeof(name) - 1] = 0;
    // All three version numbers must be equal too: 1.6.5 and 1.6.4 of one module are different
    // modules here.
    return IsModuleName(name) && info.minorVersion == other->minorVersion &&
        info.middleVersion == other->middleVersion && info.majorVersion == other->majorVersion;
}

// Tells modules from language files among the entries: "x.so" passes, while "x.LNG" and a name
// without a suffix do not.
bool CConfigModuleItem::IsModuleFile() const
{
    const QString suffix = suffixOf(fileName);
    return !suffix.isEmpty() && suffix.toLower() != "lng";
}

// Texts go out in the local 8-bit encoding, cut to their fields. The record's configuration index
// is not set here; CListConfigs::FindModule adds it.
void CConfigModuleItem::FillModuleRecord(coreConfigModule* record) const
{
    if (!record)
        return;
    CopyConfigText(record->fileName, sizeof(record->fileName), fileName.toLocal8Bit());
    CopyConfigText(record->path, sizeof(record->path), FullPath().toLocal8Bit());
    std::memcpy(&record->info, &info, sizeof(info));
    record->reserved = 0;
}

// ---- CListConfigItem ----------------------------------------------------------

CListConfigItem::CListConfigItem(const QString& filePath_, const QString& name_, const QString& title_, int type_)
    : filePath(filePath_), name(name_), title(title_), type(type_)
{
}

// The texts are placeholders until ReadFromXML replaces them with those of the file.
CListConfigItem::CListConfigItem(const QString& filePath_)
    : filePath(filePath_), name("No name config"), title("No title config"), type(1)
{
}

CListConfigItem::CListConfigItem(const CListConfigItem& other)
    : filePath(other.filePath), name(other.name), title(other.title), type(other.type),
      minorVersion(other.minorVersion), middleVersion(other.middleVersion), majorVersion(other.majorVersion)
{
    // The destructor does not run for an object whose constructor throws, so the entries copied so
    // far are freed here.
    try {
        for (const CConfigModuleItem* item : other.m_modules)
            m_modules.append(new CConfigModuleItem(*item));
    } catch (...) {
        clearModules();
        throw;
    }
}

CListConfigItem& CListConfigItem::operator=(const CListConfigItem& other)
{
    if (this == &other)
        return *this;
    // The new entries are complete before the old ones are freed, so running out of memory while
    // copying leaves this configuration unchanged.
    QList<CConfigModuleItem*> copies;
    try {
        for (const CConfigModuleItem* item : other.m_modules)
            copies.append(new CConfigModuleItem(*item));
    } catch (...) {
        qDeleteAll(copies);
        throw;
    }
    clearModules();
    m_modules = copies;
    filePath = other.filePath;
    name = other.name;
    title = other.title;
    type = other.type;
    minorVersion = other.minorVersion;
    middleVersion = other.middleVersion;
    majorVersion = other.majorVersion;
    return *this;
}

CListConfigItem::~CListConfigItem()
{
    clearModules();
}

void CListConfigItem::clearModules()
{
    // Frees the entries but not the libraries they point at.
    qDeleteAll(m_modules);
    m_modules.clear();
}

// Fills this object from the file; filePath stays as it is, which lets an import read a scratch
// copy under its future path. Entries are appended to those already held, so the callers read into
// a fresh object. False means that the file is missing, could not be opened or is no
// configuration, with the reason in error if that is given.
bool CListConfigItem::ReadFromXML(const QString& file, bool zeroMissingVersions, QString* error)
{
    const auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    const QString failure = "Error in <CListConfigItem::ReadFromXML> XML not creating.";
    if (!QFileInfo(file).isFile())
        return fail(failure);
    std::unique_ptr<Document> document;
    try {
        document.reset(new Document(file, true));
    } catch (...) {
        return fail(failure);
    }
    // A file that does not parse, or whose root is another document's, is no
    // configuration file.
    CCoreXmlNode* root = (*document)->Root();
    if (!root)
        return fail(failure);
    if (root->Name() != RootConfig)
        return fail("Error in <CListConfigItem::ReadFromXML> not a configuration file: " + file);
    // Without "ListDlls" every value takes its default.
    CCoreXmlNode* list = (*document)->FindElement(root, ListNode);
    name = attribute(list, "InternalName", QString());
    title = attribute(list, "Title", DefaultTitle);
    type = attributeNumber(list, "Type", 1);
    minorVersion = attributeNumber(list, "MinorVersion", 0);
    // The attribute is spelled "MidleVersion" in files, here and in Save. Changing one side alone
    // would make the middle version read as 0.
    middleVersion = attributeNumber(list, "MidleVersion", 0);
    majorVersion = attributeNumber(list, "MajorVersion", 0);

    const QString moduleFolder = CListConfigs::ModuleFolder();
    QList<CCoreXmlNode*> nodes;
    // NextChild is asked of the list, which therefore holds the position of the walk. The nodes
    // are gathered first, so the work on the entries cannot disturb it.
    for (CCoreXmlNode* node = list ? list->FirstChild(ItemNode) : nullptr; node; node = list->NextChild())
        nodes.append(node);
    for (CCoreXmlNode* node : nodes) {
        try {
            std::unique_ptr<CConfigModuleItem> item(new CConfigModuleItem());
            item->fileName = attribute(node, "NameFile", QString());
            // The "Desc" attribute carries the module's name, the one IsModule compares, cut to
            // the record field.
            CopyConfigText(item->info.name, sizeof(item->info.name), attribute(node, "Desc", QString()).toLocal8Bit());
            item->info.minorVersion = uint32_t(attributeNumber(node, "MinorVersion", 0));
            item->info.middleVersion = uint32_t(attributeNumber(node, "MidleVersion", 0));
            item->info.majorVersion = uint32_t(attributeNumber(node, "MajorVersion", 0));
            item->typeInConfig = attributeNumber(node, "TypeInConfig", 1);
            item->folder = attribute(node, "Path", QString());
            // An entry without a folder lies in the module folder; it is
            // written with its folder at the next save of the configuration.
            if (item->folder.isEmpty())
                item->folder = moduleFolder;
            // Language files and names without a suffix are dropped; the smart pointer frees the
            // entry.
            if (!item->IsModuleFile())
                continue;
            // An entry whose file is gone stays listed as version 0.0.0. An import passes false,
            // because the folders in its file may belong to another machine and are replaced only
            // after reading.
            if (zeroMissingVersions && !item->FileExists()) {
                item->info.minorVersion = 0;
                item->info.middleVersion = 0;
                item->info.majorVersion = 0;
            }
            m_modules.append(item.release());
        } catch (const std::bad_alloc&) {
            // Only this entry is lost; the reading goes on and still ends in success.
            logFailure("Error in <CListConfigItem::ReadFromXML> out of memory");
        }
    }
    return true;
}

// Rebuilds the "ListDlls" part from this object and writes the file. The existing document is
// opened first and only that node is emptied, so the root is reused. Failures are logged and give
// false; no exception leaves the method.
bool CListConfigItem::Save() const
{
    const QString outOfMemory = "Error in <CListConfigItem::Save> out of memory";
    try {
        Document document(filePath, true);
        CCoreXmlNode* root = bindRoot(document.get(), RootConfig);
        CCoreXmlNode* list = root ? document->FindElement(root, ListNode) : nullptr;
        if (root && !list)
            list = document->CreateElement(root, ListNode, 0);
        if (!list) {
            logFailure(outOfMemory);
            return false;
        }
        // Without this the entries of the previous save would stay beside the new ones.
        list->Clear();
        // The chain stops at the first attribute that cannot be made, and made then keeps the loop
        // below from adding entries.
        bool made = setAttribute(document.get(), list, "InternalName", name) &&
                    setAttribute(document.get(), list, "Title", title) &&
                    setAttribute(document.get(), list, "Type", QString::number(type)) &&
                    setAttribute(document.get(), list, "MinorVersion", QString::number(minorVersion)) &&
                    setAttribute(document.get(), list, "MidleVersion", QString::number(middleVersion)) &&
                    setAttribute(document.get(), list, "MajorVersion", QString::number(majorVersion));
        for (const CConfigModuleItem* item : m_modules) {
            if (!made)
                break;
            // Entries of types 2 and 3 live in memory only: they are not written, so they are
            // absent after the next read.
            if (item->typeInConfig == 2 || item->typeInConfig == 3)
                continue;
            CCoreXmlNode* node = document->CreateElement(list, ItemNode, 1);
            made = node && setAttribute(document.get(), node, "NameFile", item->fileName) &&
                   setAttribute(document.get(), node, "Path", item->folder) &&
                   setAttribute(document.get(), node, "Desc", QString::fromLocal8Bit(moduleName(item->info))) &&
                   setAttribute(document.get(), node, "MinorVersion", QString::number(item->info.minorVersion)) &&
                   setAttribute(document.get(), node, "MidleVersion", QString::number(item->info.middleVersion)) &&
                   setAttribute(document.get(), node, "MajorVersion", QString::number(item->info.majorVersion)) &&
                   setAttribute(document.get(), node, "TypeInConfig", QString::number(item->typeInConfig));
        }
        if (!made) {
            // A half-built document is never written over the file.
            logFailure(outOfMemory);
            return false;
        }
        return document.Save();
    } catch (...) {
        logFailure("Error in <CListConfigItem::Save> " + filePath);
    }
    return false;
}

// Takes ownership. Null is refused, which keeps the list free of null entries; loops that call
// GetModuleItem until it returns null rely on that.
void CListConfigItem::AddModuleItem(CConfigModuleItem* item)
{
    if (item)
        m_modules.append(item);
}

CConfigModuleItem* CListConfigItem::GetModuleItem(int index) const
{
    return (index < 0 || index >= m_modules.size()) ? nullptr : m_modules.at(index);
}

CConfigModuleItem* CListConfigItem::GetModuleItem(const CListConfigItem* configuration, int index)
{
    return configuration ? configuration->GetModuleItem(index) : nullptr;
}

bool CListConfigItem::HasModule(const QString& file) const
{
    return FindModuleFile(file) != nullptr;
}

CConfigModuleItem* CListConfigItem::FindModuleFile(const QString& file) const
{
    for (CConfigModuleItem* item : m_modules)
        if (item->IsFileName(file))
            return item;
    return nullptr;
}

// Removes the first entry with that file name and frees it, so pointers to it from GetModuleItem
// or FindModuleFile are dead afterwards.
void CListConfigItem::DeleteModule(const QString& file)
{
    for (int i = 0; i < m_modules.size(); ++i) {
        if (m_modules[i]->IsFileName(file)) {
            delete m_modules.takeAt(i);
            return;
        }
    }
}

void CListConfigItem::SetModulesFolder(const QString& folder)
{
    for (CConfigModuleItem* item : m_modules)
        item->SetFolder(folder);
}

// Brings this configuration to the state of another with the same name. With own entries A and C
// of type 0 and B of type 1, and A and D in the other, C goes, A is overwritten, B stays and D is
// appended. Name, title, type and file path remain this one's.
void CListConfigItem::Merge(const CListConfigItem& other)
{
    // The index moves on only when nothing was removed, since takeAt shifts the next entry into
    // the same place.
    for (int i = 0; i < m_modules.size();) {
        if (m_modules[i]->typeInConfig == 0 && !other.HasModule(m_modules[i]->fileName))
            delete m_modules.takeAt(i);
        else
            ++i;
    }
    // New entries wait here until the pass is over, so each lookup sees only the entries this
    // configuration had before.
    QList<const CConfigModuleItem*> aside;
    for (const CConfigModuleItem* item : other.m_modules) {
        // Assigns into the existing object, so pointers to the entry stay valid. Folder, type,
        // versions and library pointer all come from the other.
        if (CConfigModuleItem* own = FindModuleFile(item->fileName))
            *own = *item;
        else
            aside.append(item);
    }
    for (const CConfigModuleItem* item : aside) {
        try {
            m_modules.append(new CConfigModuleItem(*item));
        } catch (...) {
            logFailure("Error in <CListConfigItem::Merge> " + item->fileName);
        }
    }
    minorVersion = other.minorVersion;
    middleVersion = other.middleVersion;
    majorVersion = other.majorVersion;
    Save();
}

void CListConfigItem::FillConfigInfo(coreConfigInfo* info) const
{
    if (!info)
        return;
    CopyConfigText(info->name, sizeof(info->name), name.toLocal8Bit());
    info->minorVersion = minorVersion;
    info->middleVersion = middleVersion;
    info->majorVersion = majorVersion;
    // Tells a caller how many records to provide for FillModuleRecords.
    info->moduleCount = m_modules.size();
    info->type = type;
    CopyConfigText(info->title, sizeof(info->title), title.toLocal8Bit());
}

// On entry count is the room in the caller's array, on return the number written: 5 modules with
// room for 3 give 3, with room for 8 give 5. A null list or a count of 0 leaves the request
// untouched.
void CListConfigItem::FillModuleRecords(coreConfigModulesRequest* request) const
{
    if (!request || !request->list || request->count == 0)
        return;
    int filled = 0;
    for (const CConfigModuleItem* item : m_modules) {
        if (filled >= request->count)
            break;
        item->FillModuleRecord(&request->list[filled++]);
    }
    request->count = filled;
}

// The record is both question and answer: its name and version select the module, and on a match
// the file name, path and information are filled in. Without a match it stays as it was.
bool CListConfigItem::FindModule(coreConfigModule* record) const
{
    if (!record)
        return false;
    for (const CConfigModuleItem* item : m_modules) {
        if (item->IsModule(&record->info)) {
            item->FillModuleRecord(record);
            return true;
        }
    }
    return false;
}

// ---- CListConfigs -------------------------------------------------------------

CListConfigs::CListConfigs() = default;

CListConfigs::CListConfigs(const CListConfigs& other)
{
    *this = other;
}

// Copies the configurations deeply but takes over no library. The current one is this list's own
// choice, found again by name among the copies, and not the other list's.
CListConfigs& CListConfigs::operator=(const CListConfigs& other)
{
    if (this == &other)
        return *this;
    // Must be read before Clear, which frees the item that holds the name.
    const QString current = m_current ? m_current->name : QString();
    Clear();
    m_nameConfig = other.m_nameConfig;
    m_modified = other.m_modified;
    for (const CListConfigItem* item : other.m_items) {
        try {
            std::unique_ptr<CListConfigItem> copy(new CListConfigItem(*item));
            // AddConfig takes the item only if it returns that same pointer. If a configuration of
            // that name is already listed, the copy stays with the smart pointer and is freed.
            if (AddConfig(copy.get()) == copy.get())
                copy.release();
        } catch (...) {
            CoreTextLog().addMessage("Error in <CListConfigs::operator=> configuration not copied: " + item->name, 0);
        }
    }
    m_current = FindByName(current);
    // A library belongs to the list whose scan opened it; a copy never refers
    // to another list's library, which may be freed before the copy.
    for (CListConfigItem* item : m_items)
        for (int i = 0; CConfigModuleItem* entry = item->GetModuleItem(i); ++i)
            if (entry->library && !m_libraries.contains(entry->library))
                entry->library = nullptr;
    return *this;
}

CListConfigs::~CListConfigs()
{
    Clear();
    // Code of a library stays mapped: a module may still be running from it.
    qDeleteAll(m_libraries);
}

// Drops the configurations and the pointer into them. The libraries stay open and remain with this
// list.
void CListConfigs::Clear()
{
    qDeleteAll(m_items);
    m_items.clear();
    m_current = nullptr;
}

QString CListConfigs::ModuleFolder()
{
    CCore* core = CCore::Instance();
    return core ? core->GetFolderPath(FX_FOLDER_MODULES) : QString();
}

QString CListConfigs::SettingsFolder()
{
    CCore* core = CCore::Instance();
    return core ? core->GetFolderPath(FX_FOLDER_USER_SETTINGS) : QString();
}

// File names that AddKnownModules enters as type 0, the type that Merge removes when the other
// configuration lacks the file. AddOtherModules enters further files as type 1.
QStringList CListConfigs::KnownModules()
{
    return {"libHistoryStoreModule.so", "libReplayServerModule.so", "libChartModule.so",    "libDealingClientModule.so",
            "libDrawingToolsModule.so", "libMainWindowModule.so",   "libNewsFeedModule.so", "libQuoteTableModule.so",
            "libQuoteFeedModule.so",    "libReplayDealingModule.so"};
}

// Reads the name of the current configuration and then all configuration files. The named one
// becomes current if it is there; otherwise the default one is looked up and, if missing, created
// from the modules found. Only this second way writes files.
void CListConfigs::Load()
{
    const QString etc = SettingsFolder();
    try {
        Document document(etc + "/" + MainFile, true);
        CCoreXmlNode* root = document->Root();
        if (root && root->Name() == RootMain)
            m_nameConfig = attribute(root, "NameConfig", QString(""));
        else
            m_nameConfig = QString("");
    } catch (...) {
        logFailure(QString("Error in <CListConfigs::Load> ") + MainFile);
    }

    ReadConfigFiles();

    // A name whose configuration no longer exists falls through to the default one below.
    if (!m_items.isEmpty() && !m_nameConfig.isEmpty()) {
        if (CListConfigItem* named = FindByName(m_nameConfig)) {
            m_current = named;
            return;
        }
    }

    try {
        m_current = FindByName(DefaultName());
        if (!m_current) {
            CListConfigItem* created = CreateDefaultConfig(etc + "/" + DefaultName() + ".xml", DefaultName());
            if (created) {
                CListConfigItem* listed = AddConfig(created);
                // The list already had one of that name, so the new object was not taken and is
                // freed here.
                if (listed != created)
                    delete created;
                m_current = listed;
                AddOtherModules(m_current, ModuleFolder());
                // Together with the next two lines this gives the new configuration version 1.6.5.
                m_current->majorVersion = 1;
                m_current->middleVersion = 6;
                m_current->minorVersion = 5;
                m_nameConfig = m_current->name;
            }
        }
    } catch (...) {
        logFailure("Error in <CListConfigs::Load> default configuration");
    }

    if (m_current) {
        m_nameConfig = m_current->name;
        SaveMainCfg();
        // Written whatever m_modified says, unlike the main file, whose save checks that flag.
        m_current->Save();
    }
}

void CListConfigs::ReadConfigFiles()
{
    // A file that cannot be read is logged and passed over, so one bad file does not hide the
    // rest.
    for (const QString& file : listFolder(SettingsFolder(), QStringList() << "*.xml")) {
        try {
            std::unique_ptr<CListConfigItem> item(new CListConfigItem(file));
            QString error;
            if (!item->ReadFromXML(true, &error)) {
                logFailure(error);
                continue;
            }
            // Two files may carry the same configuration name: the first in sorted order is kept,
            // and the second is freed by the smart pointer without its file being touched.
            if (AddConfig(item.get()) == item.get())
                item.release();
        } catch (...) {
            logFailure("Error in <CListConfigs::ReadConfigFiles> " + file);
        }
    }
}

// True means that nothing failed, which includes the case where nothing was marked as modified and
// nothing was written. The paths that failed are appended to the list, if one is given.
bool CListConfigs::Save(bool withConfigurations, QStringList* failed)
{
    if (!m_modified)
        return true;
    bool saved = SaveMainCfg(failed);
    // The call stands before saved, so the configurations are written even if the main file was
    // not; the other order would skip them.
    if (withConfigurations)
        saved = SaveAllConfigs(failed) && saved;
    return saved;
}

bool CListConfigs::SaveMainCfg(QStringList* failed)
{
    if (!m_modified)
        return true;
    const QString path = SettingsFolder() + "/" + MainFile;
    try {
        Document document(path, true);
        CCoreXmlNode* root = bindRoot(document.get(), RootMain);
        // The main file is rebuilt from an empty root, so that the name of the current
        // configuration is all this method puts there.
        if (root)
            root->Clear();
        if (!root || !setAttribute(document.get(), root, "NameConfig", m_nameConfig)) {
            logFailure("Error in <CListConfigs::SaveMainCfg> out of memory");
        } else if (document.Save()) {
            return true;
        } else {
            logFailure("Error in <CListConfigs::SaveMainCfg> not written: " + path);
        }
    } catch (...) {
        logFailure(QString("Error in <CListConfigs::SaveMainCfg> ") + MainFile);
    }
    // Reached by each kind of failure above, since only a completed save returns earlier.
    if (failed)
        failed->append(path);
    return false;
}

void CListConfigs::SetNameConfig(const QString& name)
{
    m_nameConfig = name;
    SaveMainCfg();
}

// Goes on after a failure, so that one file that cannot be written does not keep the others from
// being saved.
bool CListConfigs::SaveAllConfigs(QStringList* failed)
{
    bool saved = true;
    for (const CListConfigItem* item : m_items) {
        if (item->Save())
            continue;
        logFailure("Error in <CListConfigs::SaveAllConfigs> not written: " + item->filePath);
        if (failed)
            failed->append(item->filePath);
        saved = false;
    }
    return saved;
}

// The comparison respects case, and a null name counts as an empty one. The first match is
// returned; AddConfig keeps names unique by asking here first.
CListConfigItem* CListConfigs::FindByName(const QString& name) const
{
    const QString wanted = name.isNull() ? QString("") : name;
    for (CListConfigItem* item : m_items)
        if ((item->name.isNull() ? QString("") : item->name) == wanted)
            return item;
    return nullptr;
}

CListConfigItem* CListConfigs::GetConfigItem(int index) const
{
    return (index < 0 || index >= m_items.size()) ? nullptr : m_items.at(index);
}

// Ownership passes only if the returned pointer is the one given. A different pointer is the
// listed configuration of that name, and the caller still has to free its own.
CListConfigItem* CListConfigs::AddConfig(CListConfigItem* item)
{
    if (!item)
        return nullptr;
    if (CListConfigItem* listed = FindByName(item->name))
        return listed;
    m_items.append(item);
    return item;
}

// The result tells whether such a configuration was listed, not whether its file could be removed.
bool CListConfigs::DeleteConfig(const QString& name, bool removeFile)
{
    CListConfigItem* item = FindByName(name);
    if (!item)
        return false;
    if (removeFile) {
        const QFileInfo info(item->filePath);
        QFile::remove(info.absoluteDir().filePath(info.fileName()));
    }
    // Cleared before the item is freed, as m_current would otherwise point at freed memory.
    if (m_current == item)
        m_current = nullptr;
    m_items.removeOne(item);
    delete item;
    return true;
}

// The caller owns the result and has to list it with AddConfig. The scan enters only known
// modules; Load adds the others once the configuration is listed.
CListConfigItem* CListConfigs::CreateDefaultConfig(const QString& filePath, const QString& name)
{
    std::unique_ptr<CListConfigItem> item;
    try {
        const QStringList known = KnownModules();
        item.reset(new CListConfigItem(filePath, name, DefaultTitle, 1));
        AddKnownModules(item.get(), ModuleFolder(), known);
        return item.release();
    } catch (...) {
        logFailure("Error in <CListConfigs::CreateDefaultConfig> " + filePath);
    }
    return nullptr;
}

// Opens a module and lets it describe itself in the record. It is accepted only if it has the
// three entry points and was built for this core's interface version. The list keeps ownership of
// the library it returns, and null means that the file is not usable as a module.
CModuleLibrary* CListConfigs::OpenModuleLibrary(const QString& path, MODULE_INFO* record)
{
    if (!record)
        return nullptr;
    // Opening a library runs its code: only files that really lie in the
    // module folder are opened.
    CCore* core = CCore::Instance();
    if (!core || !core->IsInModuleFolder(path)) {
        logFailure("Error in <CListConfigs::OpenModuleLibrary> refused, not in the module folder: " + path);
        return nullptr;
    }
    std::unique_ptr<CModuleLibrary> library;
    try {
        library.reset(new CModuleLibrary(path));
        if (!library->Load())
            return nullptr;
        FX_GET_MODULE_INFO getInfo = library->ResolveEntry<FX_GET_MODULE_INFO>("GetModuleInfo");
        if (getInfo) {
            static const char unknown[] = "<Unknown module>";
            // Stands as the name if the module's own function does not set one. The size includes
            // the terminator.
            std::memcpy(record->name, unknown, sizeof(unknown));
            getInfo(record);
            const bool entries = library->ResolveEntry<FX_INITIALIZE>("Initialize") &&
                library->ResolveEntry<FX_RECEIVE_MESSAGE>("ReceiveMessage");
            if (entries && record->coreVersion == FX_CORE_INTERFACE_VERSION) {
                // Listed before the smart pointer lets go: if the append throws, the library is
                // still held and the handler below unloads it.
                m_libraries.append(library.get());
                return library.release();
            }
        }
        // A library that was loaded but refused is unloaded explicitly, because destroying the
        // object leaves its code mapped.
        library->Unload();
    } catch (...) {
        logFailure("Error in <CListConfigs::OpenModuleLibrary> " + path);
        if (library)
            library->Unload();
    }
    return nullptr;
}

void CListConfigs::AddKnownModules(CListConfigItem* configuration, const QString& folder, const QStringList& known)
{
    if (!configuration)
        return;
    for (const QString& path : listFolder(folder, QDir::nameFiltersFromString("*.dll *.so *.dylib"))) {
        const QFileInfo info(path);
        // This comparison respects case, unlike HasModule. The check comes before the opening, so
        // the code of unknown files does not run in this pass.
        if (!known.contains(info.fileName()))
            continue;
        MODULE_INFO record;
        std::memset(&record, 0, sizeof(record));
        if (CModuleLibrary* library = OpenModuleLibrary(path, &record))
            configuration->AddModuleItem(
                new CConfigModuleItem(info.absolutePath(), info.fileName(), 0, &record, library));
    }
}

void CListConfigs::AddOtherModules(CListConfigItem* configuration, const QString& folder)
{
    if (!configuration)
        return;
    for (const QString& path : listFolder(folder, QDir::nameFiltersFromString("*.dll *.so *.dylib"))) {
        const QFileInfo info(path);
        // Skipping listed files before opening them keeps a module from being loaded and entered a
        // second time.
        if (configuration->HasModule(info.fileName()))
            continue;
        MODULE_INFO record;
        std::memset(&record, 0, sizeof(record));
        if (CModuleLibrary* library = OpenModuleLibrary(path, &record))
            configuration->AddModuleItem(
                new CConfigModuleItem(info.absolutePath(), info.fileName(), 1, &record, library));
    }
}

// On 0 the current configuration owns the item. On 1 there is no current configuration, and the
// item is still the caller's to free.
int CListConfigs::AddToCurrentConfig(CConfigModuleItem* item)
{
    if (!m_current)
        return 1;
    m_current->AddModuleItem(item);
    return 0;
}

// Hands a library over to the caller, who must free it from then on. Null means that this list
// does not own it, for example because it was already taken.
CModuleLibrary* CListConfigs::TakeLibrary(CModuleLibrary* library)
{
    if (!library || !m_libraries.removeOne(library))
        return nullptr;
    // The entries outlive the library, so their pointers are cleared in every configuration, not
    // just the current one.
    for (CListConfigItem* item : m_items)
        for (int i = 0; CConfigModuleItem* entry = item->GetModuleItem(i); ++i)
            if (entry->library == library)
                entry->library = nullptr;
    return library;
}

// ---- configuration messages ----------------------------------------------------

int CListConfigs::FillConfigList(coreConfigListRequest* request) const
{
    // A request without a list or without room is answered with 1. Otherwise count goes in as the
    // room and comes back as the number filled: 3 configurations with room for 2 give positions 0
    // and 1.
    if (!request || !request->list || request->count < 1)
        return 1;
    int filled = 0;
    for (int position = 0; position < m_items.size() && filled < request->count; ++position) {
        coreConfigInfo& info = request->list[filled++];
        const CListConfigItem* item = m_items.at(position);
        item->FillConfigInfo(&info);
        // This index is what GetConfigModules expects as its position. It shifts when an earlier
        // configuration is deleted, so a caller should not keep it.
        info.position = position;
        info.current = item == m_current ? 1 : 0;
    }
    request->count = filled;
    return 0;
}

int CListConfigs::GetConfigModules(coreConfigModulesRequest* request) const
{
    // The answer is 0 in every case, so a caller reads the outcome from count. A position out of
    // range leaves the request untouched.
    if (!request || request->position < 0 || request->position >= m_items.size())
        return 0;
    if (request->count < 0) {
        if (request->list)
            request->count = 0;
        return 0;
    }
    m_items.at(request->position)->FillModuleRecords(request);
    return 0;
}

// Searches the configurations in list order and stops at the first match. Since 0 is also the
// index of the first configuration, a caller tells a miss by the record's configuration field,
// which is then -1.
int CListConfigs::FindModule(coreConfigModule* record) const
{
    if (!record)
        return 0;
    for (int position = 0; position < m_items.size(); ++position) {
        if (m_items.at(position)->FindModule(record)) {
            record->configuration = position;
            return position;
        }
    }
    record->configuration = -1;
    return 0;
}

// Returns the wanted path if it is free, otherwise the first free numbered one: with "a.xml" and
// "a_1.xml" taken it gives "a_2.xml". An empty result means that no number up to 99999 was free.
QString CListConfigs::freeImportPath(const QString& wanted, const QString& name) const
{
    auto taken = [&](const QString& path) {
        const QString clean = QDir::cleanPath(path);
        // A listed configuration may not have its file on disk yet, so the list is searched as
        // well as the folder.
        for (const CListConfigItem* item : m_items)
            if (QDir::cleanPath(item->filePath) == clean && item->name != name)
                return true;
        return QFileInfo::exists(path);
    };
    if (!taken(wanted))
        return wanted;
    const QFileInfo info(wanted);
    // Only the last suffix is split off: "my.set.xml" becomes "my.set_1.xml".
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : "." + info.suffix();
    for (int n = 1; n < 100000; ++n) {
        const QString candidate = info.absoluteDir().filePath(QString("%1_%2%3").arg(base).arg(n).arg(suffix));
        if (!taken(candidate))
            return candidate;
    }
    return QString();
}

// Brings a file picked by the user into the list: it is read through a scratch copy, then merged
// into the configuration of the same name or added as a new one, and everything is saved. Returns
// 0 on success and 1 on failure, with the reason in the log.
int CListConfigs::ImportConfig(const QString& path)
{
    const QString target = SettingsFolder() + "/" + QFileInfo(path).fileName();
    std::unique_ptr<CListConfigItem> imported;
    try {
        // The reader repairs a damaged file in place: it reads a private copy,
        // so that the user's file is never changed by an import.
        QTemporaryDir scratch;
        const QString copy = scratch.filePath("import.xml");
        QString error = "Error in <CListConfigItem::ReadFromXML> XML not creating.";
        // The item bears its future path in the settings folder from the start, although it is
        // read from the scratch copy.
        imported.reset(new CListConfigItem(target));
        // The file the user picked is read as a settings file is: only a
        // plain file or a link to one, never waiting on what stands there.
        const fx::FileRead source = fx::ReadFileSafely(path, CCoreXmlDocument::MaxInputBytes(),
                                                       fx::LinkRule::FollowToPlainFile, fx::CutSaves::Leave);
        // The order counts: each step needs the one before it, and the first failure ends the
        // chain. Until the reader sets its own text, error holds the general one.
        if (!scratch.isValid() || source.outcome != fx::ReadOutcome::Read ||
            fx::SaveFile(copy, source.bytes, fx::LinkRule::Refuse).outcome != fx::SaveOutcome::Saved ||
            !imported->ReadFromXML(copy, false, &error)) {
            logFailure(error);
            return 1;
        }
    } catch (...) {
        logFailure("Error in <CListConfigs::ImportConfig> " + path);
        return 1;
    }
    // The folders in the file come from wherever it was written, so the modules are looked for in
    // this installation's folder instead.
    imported->SetModulesFolder(ModuleFolder());
    if (CListConfigItem* listed = FindByName(imported->name)) {
        // The listed configuration keeps its own file; the imported object is freed at the end.
        listed->Merge(*imported);
    } else {
        // Another configuration's file is never taken over: the imported one
        // gets a file name of its own.
        const QString free = freeImportPath(target, imported->name);
        if (free.isEmpty()) {
            logFailure("Error in <CListConfigs::ImportConfig> no free file name for " + target);
            return 1;
        }
        imported->filePath = free;
        // The lookup above found no configuration of this name, so AddConfig takes the item and
        // nothing is left to free.
        AddConfig(imported.release());
    }
    QStringList failed;
    if (!Save(true, &failed)) {
        logFailure("Error in <CListConfigs::ImportConfig> not written: " + failed.join(", "));
        return 1;
    }
    return 0;
}

// Records a module in the named configuration and carries its new name and version to every other
// configuration that lists the same file. An unknown configuration name changes nothing and still
// gives 0; 1 stands for a missing record, a failed entry or a failed write.
int CListConfigs::AddModule(const coreAddConfigModule* record)
{
    if (!record)
        return 1;
    // The length is bounded by the field, so a path that fills it without a terminator is not read
    // past its end.
    const QString path = QString::fromLocal8Bit(record->path, int(strnlen(record->path, sizeof(record->path))));
    const QFileInfo info(path);
    const QString folder = info.path();
    const QString file = info.fileName();
    CListConfigItem* named =
        FindByName(QString::fromLocal8Bit(record->name, int(strnlen(record->name, sizeof(record->name)))));
    if (!named)
        return 0;
    if (CConfigModuleItem* own = named->FindModuleFile(file)) {
        // An entry already there gets only the new information; its folder, type and library stay.
        std::memcpy(&own->info, &record->info, sizeof(MODULE_INFO));
    } else {
        try {
            // The entry has no library, since the module is only recorded here and not opened.
            named->AddModuleItem(new CConfigModuleItem(folder, file, record->type, &record->info, nullptr));
        } catch (...) {
            logFailure("Error in <CListConfigs::AddModule> " + path);
            return 1;
        }
    }
    bool written = named->Save();
    for (CListConfigItem* item : m_items) {
        if (item == named)
            continue;
        if (CConfigModuleItem* entry = item->FindModuleFile(file)) {
            std::memcpy(&entry->info, &record->info, sizeof(MODULE_INFO));
            // The save comes first in the expression, so an earlier failure does not keep this
            // file from being written.
            written = item->Save() && written;
        }
    }
    if (!written) {
        logFailure("Error in <CListConfigs::AddModule> a configuration was not written for " + path);
        return 1;
    }
    return 0;
}
