// The core's own texts, the translation messages and the choice of the
// interface language.
#include "core/app/core.h"

#include "core/app/corecontext.h"
#include "core/config/customizevormi.h"
#include "modkit/records/coremessages.h"
#include "modkit/settings/inifiles.h"
#include "core/i18n/languagelist.h"
#include "core/i18n/translator.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTextCodec>

#include <algorithm>
#include <cstring>

namespace {
// The context under which the core's own texts are both inserted and looked up; Translate finds
// nothing if the two differ.
const char CoreContext[] = "CoreTranslate";

struct CoreText
{
    const char* key;
    const char* text;
};

// Built-in English texts, inserted when the chosen language has no file for the core. Month names
// are added separately in InsertCoreTranslations.
const CoreText CoreTexts[] = {
    {"CO0001", "Configurations"},
    {"C0071Warn", "Warning"},
    {"M0047", "Edit"},
    {"M0102", "Add"},
    {"C0015Delete", "Delete"},
    {"C0028Name", "Name"},
    {"C0086", "Version"},
    {"C0081", "Help"},
    {"C0128", "Activate"},
    {"C0007Cancel", "Cancel"},
    {"C0049Ok", "Ok"},
    {"CO0002", "List of configurations"},
    {"CO0003", "List of modules"},
    {"CO0004", "Delete configuration"},
    {"CO0005", "Delete module"},
    {"CO0006", "Do you want to delete"},
    {"CO0007", "Library"},
    {"CO0008", "already exists in config"},
    {"CO0009", "cannot be loaded"},
    {"CO0010", "Add/Change the confuguration name"},
    {"CO0011", "Configuration name"},
    {"CO0012Message",
     "Below there is a list of all configurations. You can create your own configurations placing "
     "the modules you need into them."},
    {"CO0013", "Date"},
    {"CO0014", "Time"},
    {"CO0015", "Module"},
    {"CO0016", "Type"},
    {"CO0017", "Message"},
    {"CO0018", "File"},
    {"CO0019", "Line"},
    // The property editors and line-property widgets.
    {"C0035SetAsDef", "Save as default"},
    {"IndR0023", "Lines"},
    {"C0009Color", "Color"},
    {"LS0058", "Type of line"},
    {"G0042", "Line width"},
    {"C0098", "Solid"},
    {"LS0061", "Dash"},
    {"LS0064", "Dot"},
    {"LS0163", "Dash-dot"},
    {"LS0063", "Dash Dot Dot"},
};

const char* const MonthShort[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const MonthLong[12] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

// Record fields may fill their whole width without a terminator, so the length is bounded by the
// field.
QString textField(const char* field, size_t width)
{
    return QString::fromLatin1(field, int(strnlen(field, width)));
}

// Modules register their defaults in UTF-8 or in Latin-1: bytes that form
// valid UTF-8 are read as such, every other text as Latin-1.
QString defaultText(const char* field, size_t width)
{
    const int length = int(strnlen(field, width));
    // Nearly every default is plain ASCII, the same text in both; some two
    // thousand are registered at every start.
    if (std::all_of(field, field + length, [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return QString::fromLatin1(field, length);
    static QTextCodec* const utf8 = QTextCodec::codecForName("UTF-8");
    QTextCodec::ConverterState state;
    const QString text = utf8->toUnicode(field, length, &state);
    // Both counts matter: in "caf" followed by byte E9 the last byte only begins a UTF-8 sequence,
    // so it is remaining rather than invalid. The text is then read as Latin-1 and ends in é; the
    // bytes C3 A9 give the same letter as UTF-8.
    if (state.invalidChars == 0 && state.remainingChars == 0)
        return text;
    return QString::fromLatin1(field, length);
}
} // namespace

void CCore::InsertCoreTranslations()
{
    for (const CoreText& entry : CoreTexts)
        InsertTranslate(CoreContext, entry.key, entry.text);
    for (int month = 0; month < 12; ++month) {
        // "Sep" becomes "SEP", so the keys are "CO00SEP" for "Sep" and "CO01SEP" for "September",
        // as monthText builds them.
        const QString abbreviation = QString::fromLatin1(MonthShort[month]).toUpper();
        InsertTranslate(CoreContext, "CO00" + abbreviation, MonthShort[month]);
        InsertTranslate(CoreContext, "CO01" + abbreviation, MonthLong[month]);
    }
}

void CCore::InsertTranslate(const QString& context, const QString& key, const QString& text)
{
    m_translator->InsertTranslate(context, key, text);
}

int CCore::InsertTranslateRecord(const coreInsertTranslate* record)
{
    if (!record)
        return 0;
    InsertTranslate(textField(record->context, sizeof(record->context)), textField(record->key, sizeof(record->key)),
                    defaultText(record->text, sizeof(record->text)));
    return 0;
}

// Unlike the record form, the text here is taken in the system's local encoding; a null argument
// drops the call.
void CCore::AddTranslation(const char* context, const char* key, const char* text)
{
    if (!context || !key || !text)
        return;
    InsertTranslate(QString::fromLatin1(context), QString::fromLatin1(key), QString::fromLocal8Bit(text));
}

QString CCore::Translate(const char* key) const
{
    if (!key)
        return QString();
    const QString text = m_translator->translate(CoreContext, key);
    // An unknown key is shown as itself, so a missing translation is visible instead of blank.
    return text.isEmpty() ? QString::fromLocal8Bit(key) : text;
}

// Returns 0 in every case, also for a null path or a missing file, so a caller cannot tell whether
// anything was read. The file names its own encoding and zone in its "Set" section, with utf8 and
// GlobalZone as defaults.
int CCore::ReadTranslationFile(const char* path)
{
    if (!path)
        return 0;
    const QString file = QString::fromLocal8Bit(path);
    if (!QFileInfo::exists(file))
        return 0;
    inifiles ini(path, false);
    char codec[255];
    char zone[255];
    ini.ReadString("Set", "CODEC", "utf8", codec, sizeof(codec));
    ini.ReadString("Set", "ZONE", "GlobalZone", zone, sizeof(zone));
    // Keys of a file read on a module's request hold at most 254 bytes.
    InsertTranslateSection(file, QString::fromLatin1(zone), QByteArray(codec), 255);
    return 0;
}

int CCore::GetLanguageCount(coreLanguageList* request) const
{
    if (!request)
        return 1;
    request->count = m_languages->Count();
    return 0;
}

int CCore::GetLanguageList(coreLanguageList* request) const
{
    if (!request)
        return 1;
    m_languages->FillLanguages(request);
    const QByteArray current = m_language.toLocal8Bit();
    for (int i = 0; request->list && i < request->count; ++i) {
        coreLanguageItem& item = request->list[i];
        // Compared as bytes in the local encoding, with the name bounded by its field in case it
        // has no terminator.
        item.current = QByteArray(item.name, int(strnlen(item.name, sizeof(item.name)))) == current ? 1 : 0;
    }
    return 0;
}

int CCore::SetLanguage(const char* name, FX_LPARAM mode)
{
    if (!name)
        return 1;
    // Any mode other than 1 counts as 0: the choice is stored, but no translation is loaded and no
    // module is told.
    SelectLanguage(QString::fromLatin1(name), mode == 1 ? 1 : 0, true);
    return 0;
}

// Stores the choice and, in mode 1, applies it at once: translation files first, then the notice
// to the modules, then the customisation if asked for. In mode 0 m_language still changes, so the
// language list already marks the new one as current, while the texts follow when InitLanguage
// next reads the stored name.
void CCore::SelectLanguage(const QString& name, int mode, bool reloadCustomisation)
{
    const CLanguageItem* language = m_languages->Find(name);
    if (!language) {
        // An unknown name changes neither the file nor m_language. During start-up the modules are
        // still notified, with no language, and the core inserts its built-in texts; later the
        // request is simply dropped.
        if (!m_languages->Initialised() && mode == 1)
            NotifyLanguageChanged(nullptr);
        return;
    }
    const QString localize = GetFolderPath(FX_FOLDER_USER_SETTINGS) + "/localize.cfg";
    {
        // Every start selects the stored language again: the file (written
        // with a sync to disk) is rewritten only when the name differs.
        inifiles ini(localize.toLocal8Bit().constData(), false);
        const QByteArray wanted = name.toLocal8Bit();
        char stored[1024];
        const bool same = ini.ReadString("LANGUAGE", "CurrentLang", "", stored, sizeof(stored)) == 0 &&
                          wanted == QByteArray(stored);
        // A failed write is only logged; the language still changes for this run.
        if (!same && ini.WriteString("LANGUAGE", "CurrentLang", wanted.constData()) != 0)
            CoreTextLog().addMessage("Error in <CCore::SelectLanguage> cannot write " + localize, 0);
    }
    // Current before the modules hear of the change: a module that asks for
    // the current language on the notice (the chart's trade lines place the
    // money sign by it) would otherwise get the one left.
    m_language = name;
    if (mode == 1) {
        for (const CLanguageFile& file : language->Files())
            LoadTranslateFile(file);
        NotifyLanguageChanged(language);
        if (reloadCustomisation)
            LoadCustomization(name);
    }
}

// Tells each module whether the language has a file for it; a null language counts as missing for
// all. The core applies the same test to itself, with its own address as the handle, and falls
// back to its built-in texts.
void CCore::NotifyLanguageChanged(const CLanguageItem* language)
{
    for (CConnectedModule* module : m_modules) {
        coreChangeGlobalParameters change;
        change.kind = 1;
        change.missing = (language && language->HasFileFor(module)) ? 0 : 1;
        if (FX_RECEIVE_MESSAGE receive = module->ReceiveEntry())
            CallModule(module, receive, nullptr, CORE_CHANGE_GLOBAL_PARAMETERS, reinterpret_cast<FX_WPARAM>(&change),
                       0);
    }
    if (!language || !language->HasFileFor(this))
        InsertCoreTranslations();
}

// An exception from the customisation is logged and goes no further, so it cannot stop start-up or
// a language change.
void CCore::LoadCustomization(const QString& language)
{
    try {
        m_customize->InitCustomizeDll(language.toLatin1().constData());
    } catch (...) {
        CoreTextLog().addMessage("Error in <CCore::LoadCustomization> " + language, 0);
    }
}

void CCore::InitLanguage(bool reloadCustomisation)
{
    const QString folder = QDir(GetFolderPath(FX_FOLDER_LANGUAGES)).absolutePath();
    const QString localize = GetFolderPath(FX_FOLDER_USER_SETTINGS) + "/localize.cfg";
    // Used only when localize.cfg holds no language yet; every system language but Russian starts
    // in English.
    const char* fallback = QLocale::system().language() == QLocale::Russian ? "Russian" : "English";
    {
        inifiles ini(localize.toLocal8Bit().constData(), false);
        char name[255];
        ini.ReadString("LANGUAGE", "CurrentLang", fallback, name, sizeof(name));
        m_language = QString::fromLocal8Bit(name);
    }
    // The list must be loaded before SelectLanguage searches it. The customisation is loaded here
    // in any case, and a second time inside SelectLanguage when the flag is set and the language
    // is found.
    m_languages->Load(folder);
    LoadCustomization(m_language);
    SelectLanguage(m_language, 1, reloadCustomisation);
    // Set last, because SelectLanguage uses the unset state to recognise start-up and give the
    // modules their notice even when the stored language is unknown.
    m_languages->SetInitialised(true);
}
