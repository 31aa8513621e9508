/*
 * Implements the part of a module that talks to the core: it stores the callbacks given at
 * initialization, routes incoming messages to hooks, and wraps events, interfaces, fonts and
 * translations. Construction fills the module description and makes the log and translator without
 * calling the core. InitializeWrap must come next, since the later requests go through the
 * callback it stores; the start message then builds the fonts, date texts and log function. Event
 * ids live in a map from creation until the stop message, and emitting looks them up there by
 * name.
 */
#include "modkit/module/module.h"

#include "modkit/module/interfacekey.h"

#include "modkit/records/coremessages.h"
#include "modkit/module/datetime.h"
#include "modkit/ui/fontmanager.h"
#include "modkit/module/translatemanager.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <cstdlib>
#include <vector>

// Weak so that the core and the tests, which have no module object, link;
// FX_DECLARE_MODULE gives each module the real one.
__attribute__((weak)) CModule* GetModule()
{
    // CreateEvent checks for this null and falls back to its own object.
    return nullptr;
}

namespace {
// Copies at most width - 1 bytes and zeroes the rest, so the field ends in at least one zero byte.
// With a width of 8, a 10-byte name keeps 7 bytes and a 3-byte name is followed by 5 zeros. The
// width must be at least 1, or width - 1 wraps round.
void copyName(char* field, size_t width, const QString& text)
{
    // The core reads the field up to its zero byte: a longer name is cut.
    const QByteArray bytes = text.toLocal8Bit();
    const size_t n = std::min(width - 1, size_t(bytes.size()));
    std::memcpy(field, bytes.constData(), n);
    std::memset(field + n, 0, width - n);
}
} // namespace

CModule::CModule(const char* name, unsigned major, unsigned middle, unsigned minor, const std::string& logName,
                 const QString& translationContext)
    : m_logName(logName), m_random(std::random_device{}() ^ uint32_t(time(nullptr)))
{
    std::memset(&m_info, 0, sizeof(m_info));
    m_log = new Log();
    try {
        m_translate = new CTranslateManager(translationContext);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the log has to be
        // freed by hand here.
        delete m_log;
        throw;
    }
    m_info.name[0] = 0;
    if (name) {
        std::strncpy(m_info.name, name, sizeof(m_info.name));
        std::strncpy(m_info.description, "Noname module", 255);
        // strncpy writes no terminator when the name fills the field; this cuts it to 254 bytes.
        m_info.name[254] = 0;
    }
    m_info.minorVersion = minor;
    m_info.middleVersion = middle;
    m_info.majorVersion = major;
    // The context field has no room for a terminator when the name fills it.
    const QByteArray context = translationContext.toLocal8Bit();
    std::memcpy(m_info.contextName, context.constData(), std::min(size_t(context.size()), sizeof(m_info.contextName)));
    m_info.coreVersion = FX_CORE_INTERFACE_VERSION;
    m_info.build = 20;
    // False leaves the log's file name alone, because the next call sets the path explicitly.
    m_textLog.setParentName(QString::fromStdString(logName), false);
    m_textLog.setNameFile("./temp/" + QString::fromStdString(logName) + ".log");
}

CModule::~CModule()
{
    delete m_log;
    delete m_fonts;
    delete m_dateTime;
    delete m_translate;
}

// The identity doubles as the result; the exported entry point answers 0 when an exception was
// caught instead.
intptr_t CModule::InitializeWrap(FX_MESSAGE_CALLBACK send, FX_MESSAGE_CALLBACK post, void* core, void* identity)
{
    m_send = send;
    m_post = post;
    m_core = core;
    m_identity = identity;
    return reinterpret_cast<intptr_t>(identity);
}

int CModule::GetModuleInfoWrap(MODULE_INFO* out)
{
    if (out)
        std::memcpy(out, &m_info, sizeof(m_info));
    return 0;
}

namespace {
// Per module: the module library is linked into each module on its own.
std::vector<CModule::SettingsListener>& settingsListeners()
{
    // Built on the first call, so a static initializer in another source file can register a
    // listener before this file's own globals are set up.
    static std::vector<CModule::SettingsListener> listeners;
    return listeners;
}
} // namespace

void CModule::AddSettingsListener(SettingsListener listener)
{
    auto& listeners = settingsListeners();
    if (listener && std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back(listener);
}

int CModule::ReceiveMessageWrap(void* object, int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    switch (message) {
    case CORE_CHANGE_GLOBAL_PARAMETERS:
        // A listener must not add a new listener from inside its call: push_back may reallocate
        // the vector this loop is walking.
        for (SettingsListener listener : settingsListeners())
            listener();
        return OnMessage(object, message, wparam, lparam);
    case CORE_CREATE_INTERFACE:
        return OnCreateInterfaces(int(wparam), reinterpret_cast<char**>(lparam));
    case CORE_START_MODULE:
        // If this throws, OnStart is skipped and the entry point answers 1.
        startBase();
        return OnStart(int(wparam), reinterpret_cast<char**>(lparam));
    case CORE_MAINWINDOW_ISLOADING:
        return OnMainWindowLoaded(wparam, lparam);
    case CORE_STOP_MODULE:
        // A core started after this one hands out ids of its own: an id kept
        // from the core that stops would be emitted into the next one.
        m_events.clear();
        // The ids are already gone here, so emitting an event from OnStop logs an error and
        // returns 1 unless the event is created again first.
        return OnStop();
    default:
        return OnMessage(object, message, wparam, lparam);
    }
}

int CModule::OnCreateInterfaces(int, char**)
{
    return 0;
}

int CModule::OnStart(int, char**)
{
    return 0;
}

int CModule::OnMainWindowLoaded(FX_WPARAM, FX_LPARAM)
{
    return 0;
}

int CModule::OnStop()
{
    return 0;
}

int CModule::OnMessage(void*, int, FX_WPARAM, FX_LPARAM)
{
    return 0;
}

void CModule::startBase()
{
    try {
        initFonts();
        // The new object is complete before the old one is deleted, so a throwing constructor
        // leaves m_dateTime pointing at a live object on a repeated start.
        Brixhaven::DateTime* dateTime = new Brixhaven::DateTime(*this, m_core);
        delete m_dateTime;
        m_dateTime = dateTime;
        m_log->Create(QString::fromLocal8Bit(m_logName.c_str()), m_send, m_core);
    } catch (...) {
        *m_log << LOG_SYSTEM << LOG_FATAL << "Unknown throw in <" + QString::fromStdString(m_logName) + ">" << "|"
               << __FILE__ << "|" << __LINE__ << LOG_END;
        // The entry point's guard catches this again and adds a second report, naming the entry
        // point rather than the source line.
        throw;
    }
}

void CModule::initFonts()
{
    QString language = "English";
    if (m_send) {
        coreLanguageList request;
        request.count = 0;
        request.list = nullptr;
        m_send(m_core, CORE_GET_COUNT_LANGUAGE, reinterpret_cast<FX_WPARAM>(&request), 0);
        // A count outside 1 to 99999 skips the list request and keeps English, which also bounds
        // the allocation below.
        if (request.count >= 1 && request.count < 100000) {
            std::vector<coreLanguageItem> items(size_t(request.count));
            // Zeroed so that an entry the core leaves untouched has current at 0 and is not
            // chosen.
            std::memset(items.data(), 0, items.size() * sizeof(coreLanguageItem));
            request.list = items.data();
            // The second request may overwrite request.count, so the allocated size is kept apart.
            // With 5 items allocated, an answer of 7 reads 5, an answer of 3 reads 3, and a
            // negative answer reads none.
            const int32_t capacity = request.count;
            m_send(m_core, CORE_GET_LIST_LANGUAGE, reinterpret_cast<FX_WPARAM>(&request), 0);
            const int32_t filled = request.count < capacity ? request.count : capacity;
            for (int32_t i = 0; i < filled; ++i) {
                if (items[size_t(i)].current == 1) {
                    items[size_t(i)].name[254] = 0;
                    language = QString::fromLocal8Bit(items[size_t(i)].name);
                    break;
                }
            }
        }
    }
    // A new table on every start message, so a changed language applies.
    font::Manager* fonts = font::CreateManager(language);
    // Pointers obtained earlier from getFontManager dangle from here on; fetch the manager again
    // after each start message or language change.
    delete m_fonts;
    m_fonts = fonts;
}

QString CModule::getFont(font::elementCode element) const
{
    return m_fonts ? m_fonts->GetFont(element) : QString();
}

// Before the font table exists the size comes back unchanged, so 12 stays 12.
int CModule::getFontSize(int size) const
{
    return m_fonts ? m_fonts->getFontSize(size) : size;
}

QString CModule::tr(const char* key, const char* comment) const
{
    return m_translate->Translate(key, comment);
}

QString CModule::tr(const QString& key, const QString& comment) const
{
    const QByteArray k = key.toLocal8Bit();
    const QByteArray c = comment.toLocal8Bit();
    // A null comment is passed on as a null pointer, while an empty but non-null one becomes a
    // pointer to an empty string. The byte arrays above keep both pointers valid during the call.
    return m_translate->Translate(k.constData(), comment.isNull() ? nullptr : c.constData());
}

int CModule::InsertTranslate(const char* context, const char* key, const char* text)
{
    return m_translate->InsertTranslate(context, key, text);
}

// Changes the time zone of the whole process to zero offset, replacing any TZ already set. Local
// times follow it too, including the prefixes messLog makes with localtime_r.
void CModule::SetTimeTz()
{
    setenv("TZ", "GST0", 1);
    tzset();
}

void* CModule::CreateEvent(const QString& name)
{
    coreCreateEvent record;
    std::memset(&record, 0, sizeof(record));
    copyName(record.name, sizeof(record.name), name);
    // The request goes through the global module object when there is one, but the id is stored in
    // this object's map, so emit from the object that created the event.
    CModule* self = GetModule() ? GetModule() : this;
    if (self->m_send)
        self->m_send(self->m_core, CORE_CREATE_EVENT, reinterpret_cast<FX_WPARAM>(&record), 0);
    void* const id = record.id; // the record is packed: no references into it
    // The first id for a name is kept: creating it again returns the newer answer, yet EmitEvent
    // goes on using the stored one.
    if (!m_events.contains(name))
        m_events.insert(name, id);
    return id;
}

int CModule::SubscribeEvent(const QString& name)
{
    coreSubscribeEvent record;
    std::memset(&record, 0, sizeof(record));
    copyName(record.name, sizeof(record.name), name);
    // Taken as it stands, so SetOwnInterface has to be called before subscribing if the record is
    // to carry the module's handle.
    record.handle = m_ownInterface;
    record.object = this;
    record.mask = -1;
    if (!m_send)
        return 0;
    return m_send(m_core, CORE_SUBSCRIBE_EVENT, reinterpret_cast<FX_WPARAM>(&record), 0);
}

void CModule::UnSubscribeEvent()
{
    // The record names no event, so the core removes nothing; kept as the
    // documented request.
    coreUnsubscribeEvent record;
    record.handle = m_ownInterface;
    record.object = this;
    if (m_send)
        m_send(m_core, CORE_UNSUBSCRIBE_EVENT, reinterpret_cast<FX_WPARAM>(&record), 0);
}

// Overwrites the name and id in the caller's event before sending it. The result tells only
// whether the name was in the map: 1 when it was not, 0 otherwise, even without a callback or
// whatever the core answers.
int CModule::EmitEvent(const QString& name, FXEvent& event) const
{
    auto it = m_events.constFind(name);
    if (it == m_events.constEnd()) {
        LogHelper::ShowLogInfo(LOG_SYSTEM, LOG_ERROR,
                               QString::asprintf("Can't emit event with name \"%s\"", name.toLocal8Bit().constData()));
        return 1;
    }
    copyName(event.name, sizeof(event.name), name);
    event.id = it.value();
    if (m_send)
        m_send(m_core, CORE_EMIT_EVENT, reinterpret_cast<FX_WPARAM>(it.value()), reinterpret_cast<FX_LPARAM>(&event));
    return 0;
}

void* CModule::getInterface(const QString& type, const QString& name, const QString& owner) const
{
    // The order changes here: this method takes name before owner, FindInterface takes owner
    // before name.
    return fx::FindInterface(m_send, m_core, type.toLocal8Bit().constData(), owner.toLocal8Bit().constData(),
                             name.toLocal8Bit().constData());
}

void* CModule::RegisterInterface(const char* type, const char* owner, const char* name, void* object)
{
    return fx::RegisterInterface(m_send, m_core, m_identity, type, owner, name, object);
}

void CModule::ReportUnknownThrow(const char* where)
{
    const QString text = "Unknown throw in <" + QString::fromStdString(m_logName) + ">";
    try {
        *m_log << LOG_SYSTEM << LOG_FATAL << text << "|" << where << LOG_END;
        // Level 0 passes the text log's default threshold of 3, since only higher numbers are
        // dropped.
        m_textLog.addMessage(text + " " + where, 0);
    } catch (...) {
        // Reporting runs inside the entry point's own catch: a failing log
        // must not throw out of the module.
    }
}
