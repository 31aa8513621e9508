/*
 * Finds the interface languages in a folder of "*.lng" files and moves their texts into the core's
 * translation table. CLanguageList::Load looks for main files, makes one CLanguageItem for each
 * new language, and lets that item collect the files of its language, one per zone, entering each
 * in the current configuration. Load reads only the "Set" section of the files. The texts follow
 * separately through LoadTranslateFile, which uses a collected file's path and zone and passes the
 * "Translate" section to the core pair by pair.
 */
#include "core/i18n/languagelist.h"

#include "core/app/corecontext.h"

#include "core/app/core.h"
#include "modkit/settings/inifiles.h"
#include "modkit/text/unicodestring.h"

#include <QDir>
#include <QFileInfo>
#include <QTextCodec>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {
// What a missing key of a language file reads as.
const char MissingKey[] = "~!~";

// Reads one value of the "Set" section as local 8-bit text. Without an explicit fallback an absent
// key comes back as MissingKey, which callers can tell apart from an empty value.
QString readSet(inifiles& ini, const char* key, const char* fallback = MissingKey)
{
    char value[1024];
    ini.ReadString("Set", key, fallback, value, sizeof(value));
    return QString::fromLocal8Bit(value);
}

// Returns the paths sorted by name without regard to case. The order matters: where two files
// claim the same language or zone, the callers keep the first.
QStringList languageFiles(const QString& folder)
{
    QDir dir(folder);
    const QStringList names = dir.entryList(QStringList() << "*.lng", QDir::Files | QDir::Hidden | QDir::System,
                                            QDir::Name | QDir::IgnoreCase);
    QStringList paths;
    for (const QString& name : names)
        paths << dir.filePath(name);
    return paths;
}

QTextCodec* codecFor(const QByteArray& name)
{
    // An unknown codec reads the texts as UTF-8, the files' default.
    QTextCodec* codec = QTextCodec::codecForName(name);
    return codec ? codec : QTextCodec::codecForName("UTF-8");
}
} // namespace

CLanguageFile::CLanguageFile(const QString& file) : path(file)
{
    ReadHeader();
}

// Fills zone, version and module from the file. A file that does not exist leaves the defaults:
// empty zone, version 0.0.0 and null module.
void CLanguageFile::ReadHeader()
{
    if (!QFileInfo::exists(path))
        return;
    inifiles ini(path.toLocal8Bit().constData(), false);
    zone = readSet(ini, "ZONE");
    const QStringList parts = readSet(ini, "Version").split('.', Qt::SkipEmptyParts);
    uint32_t* numbers[3] = {&majorVersion, &middleVersion, &minorVersion};
    // "1.2.3" gives major 1, middle 2, minor 3, and "2.5" leaves minor at 0. Parts after the third
    // are ignored. A missing version reads as MissingKey, which strtoul turns into 0.
    for (int i = 0; i < 3 && i < parts.size(); ++i)
        *numbers[i] = uint32_t(std::strtoul(parts[i].toLatin1().constData(), nullptr, 10));
    module = nullptr;
    if (CCore* core = CCore::Instance()) {
        const QByteArray context = zone.toLatin1();
        // A connected module that claims the context comes first; the core is tried only when none
        // does.
        if (CConnectedModule* owner = core->FindModuleByContext(context.constData()))
            module = owner;
        else if (zone == "CoreTranslate")
            module = core;
    }
}

CLanguageItem::CLanguageItem(const QString& language, const QString& displayName)
    : m_language(language), m_displayName(displayName)
{
}

// Accepts a file only if it names both language and zone, the language equals this item's exactly,
// and no collected file has that zone yet.
bool CLanguageItem::IsNewFile(const QString& file) const
{
    inifiles ini(file.toLocal8Bit().constData(), false);
    const QString language = readSet(ini, "Language");
    const QString zone = readSet(ini, "ZONE");
    if (language == MissingKey || zone == MissingKey || language != m_language)
        return false;
    for (const CLanguageFile& known : m_files)
        if (known.zone == zone)
            return false;
    return true;
}

void CLanguageItem::CollectFiles(const QString& folder)
{
    for (const QString& file : languageFiles(folder)) {
        if (!IsNewFile(file))
            continue;
        const CLanguageFile recorded(file);
        // Must happen before the next file is tested, since IsNewFile compares against the files
        // already added. Of a.lng and b.lng with the same language and zone, a.lng stays and b.lng
        // is passed over.
        AddFile(recorded);
        AddConfigEntry(recorded);
    }
}

void CLanguageItem::AddConfigEntry(const CLanguageFile& file) const
{
    CCore* core = CCore::Instance();
    if (!core)
        return;
    const QFileInfo info(file.path);
    std::unique_ptr<CConfigModuleItem> item(new CConfigModuleItem());
    item->folder = info.absolutePath();
    item->fileName = info.completeBaseName();
    item->typeInConfig = 3;
    CopyConfigText(item->info.name, sizeof(item->info.name), (m_language + "-" + file.zone).toLocal8Bit());
    CopyConfigText(item->info.description, sizeof(item->info.description), "Language item");
    item->info.minorVersion = file.minorVersion;
    item->info.middleVersion = file.middleVersion;
    item->info.majorVersion = file.majorVersion;
    item->info.coreVersion = FX_CORE_INTERFACE_VERSION;
    // A result of 0 means the configuration has taken the item over, so the pointer lets go of it.
    // With any other result the item is deleted here.
    if (core->Configurations().AddToCurrentConfig(item.get()) == 0)
        item.release();
}

bool CLanguageItem::HasFileFor(const void* module) const
{
    // Files whose zone found no module hold a null pointer, so a null argument would match them
    // without this test.
    if (!module)
        return false;
    for (const CLanguageFile& file : m_files)
        if (file.module == module)
            return true;
    return false;
}

CLanguageList::~CLanguageList()
{
    // The list owns its items; pointers from Find and At end with it.
    qDeleteAll(m_languages);
}

// True only for a language's main file, the one with the zone "CTranslateMainGui". The language is
// already written when another zone makes the result false, but displayName is not.
bool CLanguageList::ReadMainFile(const QString& file, QString& language, QString& displayName)
{
    if (!QFileInfo::exists(file))
        return false;
    inifiles ini(file.toLocal8Bit().constData(), false);
    const QString zone = readSet(ini, "ZONE");
    language = readSet(ini, "Language");
    if (zone != "CTranslateMainGui")
        return false;
    // Stands as the display name when the section has no "LanguageName" key.
    displayName = language;
    QTextCodec* codec = codecFor(readSet(ini, "CODEC", "utf8").toLatin1());
    char key[256];
    char value[1024];
    // Walking the section yields the raw bytes of the name for the file's own codec; readSet would
    // already have decoded them as local 8-bit text.
    for (int more = ini.findFirstSection("Set", key, sizeof(key), value, sizeof(value)); more;
         more = ini.findNextSection(key, sizeof(key), value, sizeof(value))) {
        if (std::strcmp(key, "LanguageName") == 0) {
            displayName = codec->toUnicode(value);
            break;
        }
    }
    return true;
}

void CLanguageList::Load(const QString& folder)
{
    for (const QString& file : languageFiles(folder)) {
        QString language;
        QString displayName;
        // A second main file for a known language is skipped, so each language has one item and
        // the first file gives its display name.
        if (!ReadMainFile(file, language, displayName) || Find(language))
            continue;
        try {
            std::unique_ptr<CLanguageItem> item(new CLanguageItem(language, displayName));
            // Lists the whole folder again for each language: three languages mean four listings
            // in one Load.
            item->CollectFiles(folder);
            m_languages.append(item.release());
        } catch (const std::bad_alloc&) {
            CoreTextLog().addMessage("Error in <CLanguageList::Load> out of memory, language left out: " + language, 0);
        }
    }
    if (m_languages.isEmpty())
        m_languages.append(new CLanguageItem("English", "English"));
}

const CLanguageItem* CLanguageList::Find(const QString& language) const
{
    for (const CLanguageItem* item : m_languages)
        if (item->Language() == language)
            return item;
    return nullptr;
}

// On entry count is the room in the caller's array, on return the number of records filled. With
// three languages and room for two, the first two are written and count stays 2. Only a null
// request returns 1; a missing array or no room gives count 0 and result 0.
int CLanguageList::FillLanguages(coreLanguageList* request) const
{
    if (!request)
        return 1;
    if (m_languages.isEmpty() || !request->list || request->count <= 0) {
        request->count = 0;
        return 0;
    }
    int filled = 0;
    for (const CLanguageItem* item : m_languages) {
        if (filled >= request->count)
            break;
        coreLanguageItem& out = request->list[filled++];
        std::memset(out.name, 0, sizeof(out.name));
        std::memset(out.displayName, 0, sizeof(out.displayName));
        eStrCpyP(out.name, sizeof(out.name), item->Language().toLocal8Bit().constData());
        // The field sits at an odd offset of the packed record: fill an
        // aligned copy and move it in with memcpy.
        unsigned short display[255];
        std::memset(display, 0, sizeof(display));
        // At most 254 of the 255 units are taken, so the zeroed last one ends the text. A name of
        // 300 units is cut to 254, which is 508 bytes.
        const int n = std::min(int(item->DisplayName().size()), 254);
        std::memcpy(display, item->DisplayName().utf16(), size_t(n) * 2);
        std::memcpy(out.displayName, display, sizeof(display));
    }
    request->count = filled;
    return 0;
}

void InsertTranslateSection(const QString& path, const QString& context, const QByteArray& codecName, int keyBytes)
{
    CCore* core = CCore::Instance();
    if (!core)
        return;
    inifiles ini(path.toLocal8Bit().constData(), false);
    QTextCodec* codec = codecFor(codecName);
    // Keys and texts longer than their room are cut.
    char key[1024];
    char value[1024];
    // Keeps the size within the buffer and at least one byte for the closing zero: 0 becomes 1,
    // and 5000 becomes 1024.
    const int keySize = std::max(1, std::min(keyBytes, int(sizeof(key))));
    key[0] = 0;
    for (int more = ini.findFirstSection("Translate", key, keySize, value, sizeof(value)); more;
         more = ini.findNextSection(key, keySize, value, sizeof(value))) {
        // A line without a pair leaves the outputs as they were: skip it.
        if (key[0])
            core->InsertTranslate(context, QString::fromLatin1(key), codec->toUnicode(value));
        key[0] = 0;
    }
}

// The file's zone becomes the context of its texts. A file without a CODEC key is decoded as
// UTF-8, and one that has vanished since it was collected is passed over.
void LoadTranslateFile(const CLanguageFile& file)
{
    if (!QFileInfo::exists(file.path))
        return;
    inifiles ini(file.path.toLocal8Bit().constData(), false);
    char codec[255];
    ini.ReadString("Set", "CODEC", "utf8", codec, sizeof(codec));
    InsertTranslateSection(file.path, file.zone, QByteArray(codec));
}
