/*
 * Writes the core's log through log4cplus and runs the settings page that controls it. A record
 * goes through WriteRecord, where password values are masked, to one named logger shared by the
 * whole process; its appenders write a rolling file and raise a core event. The page holds the
 * chosen level, sizes and message type, and apply replaces the appenders according to them.
 * LoadSettings and ApplySettings need a page built earlier by GetSettingsPage or RebuildSettings.
 * Default settings are kept in an XML document that is read and written through the core's
 * messages.
 */
#include "core/app/corelog4cplus.h"

#include "core/app/core.h"
#include "modkit/gui/propertywork.h"
#include "modkit/module/messlog.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/settings/safefile.h"
#include "modkit/settings/xmlworkdata.h"

#include <log4cplus/configurator.h>
#include <log4cplus/fileappender.h>
#include <log4cplus/helpers/loglog.h>
#include <log4cplus/initializer.h>
#include <log4cplus/layout.h>
#include <log4cplus/spi/loggingevent.h>

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <zlib.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace {
const char* const kLoggerName = "CoreLog";
const char* const kFileAppender = "Core log file appender";
const char* const kEventAppender = "Core log event appender";
const char* const kFileLayout = "%D{%d-%m-%Y|%H:%M:%S}|%m%n";
const char* const kEventLayout = "%D{%d-%m-%Y|%H:%M:%S}|%m";
const char* const kDefaultsNode = "LogModuleDefaultParameters";
const int kEventCode = 2999;

// Indexed by the level number used in records and on the settings page, from 0 for trace to 5 for
// fatal. SetLevel and WriteRecord check the range before they index.
const log4cplus::LogLevel kLevels[6] = {log4cplus::TRACE_LOG_LEVEL, log4cplus::DEBUG_LOG_LEVEL,
                                        log4cplus::INFO_LOG_LEVEL,  log4cplus::WARN_LOG_LEVEL,
                                        log4cplus::ERROR_LOG_LEVEL, log4cplus::FATAL_LOG_LEVEL};

#pragma pack(push, 1)
// Payload of the "Log message" event.
struct coreLogEventData
{
    int32_t level;
    // Borrowed from the text that raiseEvent was given; it is valid only while the event is being
    // delivered.
    const unsigned short* text;
};
#pragma pack(pop)
static_assert(sizeof(coreLogEventData) == FX_RECORD_SIZE(8, 1), "coreLogEventData");

// log4cplus wants its own set-up before the first logger and keeps it for
// the life of the process.
void ensureLog4cplus()
{
    static log4cplus::Initializer initializer;
}

// The rolling log file opened as every text log of the program is: only a
// plain file (made where nothing stands), never through a link nor waiting on
// a pipe; anything else at the name is moved aside as itself, once, and a
// fresh file made. The stream then opens the very file the check let
// through, by its descriptor, whatever stands at the name by then. The base
// opens its file while it is built, before this class exists: it is given
// the null device there, and the log's own name afterwards.
class SafeRollingFileAppender : public log4cplus::RollingFileAppender
{
public:
    SafeRollingFileAppender(const QString& path, long maxBytes, int count)
        : log4cplus::RollingFileAppender(LOG4CPLUS_TEXT("/dev/null"), maxBytes, count, true, false), m_path(path)
    {
        // Closes the null device, gives the base the real name for its roll-over, and opens again.
        // This call reaches the override below, which a virtual call made inside the base
        // constructor could not.
        out.close();
        filename = log4cplus::tstring(QFile::encodeName(path).constData());
        open(std::ios_base::app);
    }

protected:
    // Serves the first open and the base's later ones at a roll-over. Once a name has been
    // refused, m_off makes each further call return without a file.
    void open(std::ios_base::openmode mode) override
    {
        if (out.is_open())
            out.close();
        if (m_off)
            return;
        QDir().mkpath(QFileInfo(m_path).absolutePath());
        QFile file;
        QString line;
        const fx::TextLogOpen opened = fx::OpenTextLog(m_path, file, !m_setAside, &line);
        if (!line.isEmpty())
            qWarning().noquote() << line;
        if (opened == fx::TextLogOpen::MovedAside)
            m_setAside = true;
        m_off = opened == fx::TextLogOpen::Refused;
        if (opened != fx::TextLogOpen::Opened && opened != fx::TextLogOpen::MovedAside)
            return;
        // A roll-over opens the file anew to truncate it: its own file.
        if (mode & std::ios_base::trunc)
            file.resize(0);
        // The stream gets its own descriptor by way of this one, for example /proc/self/fd/7 for
        // handle 7, so it stays open when the local QFile closes at the end of the method.
        const std::string own = "/proc/self/fd/" + std::to_string(file.handle());
        out.open(own.c_str(), std::ios_base::out | std::ios_base::app);
    }

private:
    QString m_path;
    bool m_setAside = false;
    bool m_off = false; // something stands at the name that stays: no file for this appender
};

log4cplus::Logger& coreLogger()
{
    ensureLog4cplus();
    // getInstance gives the same underlying logger for the same name, so its appenders and level
    // outlast any single CoreLog4CPlus object.
    static log4cplus::Logger logger = log4cplus::Logger::getInstance(kLoggerName);
    return logger;
}

// Copies a zero-terminated UTF-16 text, so the result does not depend on the caller's buffer. Null
// gives a null QString.
QString unitsText(const unsigned short* text)
{
    if (!text)
        return QString();
    int n = 0;
    while (text[n])
        ++n;
    return QString(reinterpret_cast<const QChar*>(text), n);
}

// The pointer belongs to the string and lasts only as long as it does. In a call such as
// units(tr("Level")) the temporary lives until the whole call has returned, which is enough for an
// argument but not for storing.
const unsigned short* units(const QString& text)
{
    return reinterpret_cast<const unsigned short*>(text.utf16());
}

// Opens a document through the core's message and returns its handle, or null. The capacity leaves
// one unit for the closing zero, and a longer path is refused, not cut. If the core sets no
// document, the null from the memset is the answer. A handle obtained here has to go back through
// closeDocument.
void* openDocument(CCore* core, const QString& path, bool empty)
{
    coreXmlFile record;
    std::memset(&record, 0, sizeof(record));
    const int capacity = int(sizeof(record.path) / sizeof(record.path[0])) - 1;
    if (path.size() > capacity)
        return nullptr;
    std::memcpy(record.path, path.utf16(), size_t(path.size()) * sizeof(record.path[0]));
    SendMessageCallback(core, CORE_OPEN_XML, reinterpret_cast<FX_WPARAM>(&record), empty ? 1 : 0);
    return record.document;
}

void closeDocument(CCore* core, void* document)
{
    SendMessageCallback(core, CORE_CLOSE_XML, reinterpret_cast<FX_WPARAM>(document), 0);
}
} // namespace

// The program has no mail transport: nothing leaves the machine and the
// packed logs stay where they were made.
class CMailer
{
public:
    virtual ~CMailer() = default;
    virtual bool send(const QStringList&, const QString&, const QString&, const QStringList&) { return false; }
};

// ---- companion ------------------------------------------------------------------------------

CoreLog4CPlusHelper::CoreLog4CPlusHelper(CCore* core) : m_core(core)
{
}

CPropertyWork* CoreLog4CPlusHelper::makePage(void* identity) const
{
    void* target = m_core ? m_core->MainWindowHandle() : nullptr;
    // Without a main window there is no property service to tell.
    return new CPropertyWork(target, m_core, identity, target ? &SendMessageCallback : nullptr);
}

QString CoreLog4CPlusHelper::translate(const char* key) const
{
    return m_core ? m_core->Translate(key) : QString::fromLatin1(key);
}

// Empty without a core, which would turn defaultsPath into a file at the root; readDefaults and
// writeDefaults therefore test m_core before they use the path.
QString CoreLog4CPlusHelper::defaultFolder() const
{
    return m_core ? m_core->GetFolderPath(FX_FOLDER_USER) + "/temp" : QString();
}

QString CoreLog4CPlusHelper::defaultsPath() const
{
    return defaultFolder() + "/LogDefault.vdd";
}

// False leaves the settings as they were, so the caller fills in its own defaults first, as
// buildPage does with the folder.
bool CoreLog4CPlusHelper::readDefaults(LogDefaultParameters& settings) const
{
    if (!m_core || !QFileInfo(defaultsPath()).isFile())
        return false;
    void* document = openDocument(m_core, defaultsPath(), false);
    if (!document)
        return false;
    {
        // The inner block ends the node's life before the document it works on is closed.
        CXMLWorkData node(m_core, document, kDefaultsNode, &SendMessageCallback);
        settings.level = node.readInteger("Level", settings.level);
        settings.fileSize = node.readInteger("FileSize", settings.fileSize);
        settings.countOfFiles = node.readInteger("CountOfFiles", settings.countOfFiles);
        QString folder;
        settings.folder = node.readString("LogFilesDir", settings.folder, folder);
        settings.messageType = node.readInteger("MessageType", settings.messageType);
    }
    closeDocument(m_core, document);
    return true;
}

bool CoreLog4CPlusHelper::writeDefaults(const LogDefaultParameters& settings) const
{
    if (!m_core)
        return false;
    // The folder need not exist when defaults are saved for the first time; mkpath does nothing if
    // it is already there.
    QDir().mkpath(defaultFolder());
    void* document = openDocument(m_core, defaultsPath(), false);
    if (!document)
        return false;
    {
        CXMLWorkData node(m_core, document, kDefaultsNode, &SendMessageCallback);
        node.clearNode();
        node.writeInteger("Level", settings.level);
        node.writeInteger("FileSize", settings.fileSize);
        node.writeInteger("CountOfFiles", settings.countOfFiles);
        node.writeString("LogFilesDir", settings.folder);
        node.writeInteger("MessageType", settings.messageType);
        node.writeParameters();
    }
    closeDocument(m_core, document);
    return true;
}

// Raises the core's event for one log line. It answers 0 when the event was emitted, and 1 when
// there is no core or no event id. The id is asked for again with each line, so the helper keeps
// no state between calls.
int CoreLog4CPlusHelper::raiseEvent(int level, const QString& text) const
{
    if (!m_core)
        return 1;
    coreCreateEvent create;
    std::memset(&create, 0, sizeof(create));
    std::strncpy(create.name, "Log message", sizeof(create.name) - 1);
    m_core->CreateEvent(&create);
    if (!create.id)
        return 1;
    // The payload and the event live in this stack frame, so a subscriber that needs the text
    // later has to copy it during the delivery.
    coreLogEventData data = {level, units(text)};
    FXEvent event;
    std::memset(&event, 0, sizeof(event));
    event.receiver = m_core;
    event.id = create.id;
    event.kind = 0;
    std::strncpy(event.name, "Log message", sizeof(event.name) - 1);
    event.code = kEventCode;
    event.payloadSize = int32_t(sizeof(data));
    event.payload = &data;
    m_core->EmitEvent(create.id, &event);
    return 0;
}

// ---- filter and event appender --------------------------------------------------------------

CoreLogFilter::CoreLogFilter() : m_acceptOnMatch(true), m_match("USER")
{
}

// The flag arrives as text: anything other than exactly "true" makes a filter that denies every
// event.
CoreLogFilter::CoreLogFilter(const log4cplus::tstring& acceptOnMatch, const log4cplus::tstring& match)
    : m_acceptOnMatch(acceptOnMatch == "true"), m_match(match)
{
}

// Either answer is final, so no filter further down the chain is asked. The type word can be found
// in the message because WriteRecord puts it there, as in "Core|USER|started".
log4cplus::spi::FilterResult CoreLogFilter::decide(const log4cplus::spi::InternalLoggingEvent& event) const
{
    if (m_acceptOnMatch && event.getMessage().find(m_match) != log4cplus::tstring::npos)
        return log4cplus::spi::ACCEPT;
    return log4cplus::spi::DENY;
}

CoreLogAppender::CoreLogAppender(const std::weak_ptr<CoreLog4CPlusHelper>& helper) : m_helper(helper)
{
}

CoreLogAppender::~CoreLogAppender()
{
    // log4cplus requires this call in the destructor of the derived appender: it closes the
    // appender through virtual methods, which no longer reach this class once the base destructor
    // runs.
    destructorImpl();
}

void CoreLogAppender::append(const log4cplus::spi::InternalLoggingEvent& event)
{
    // The strong pointer keeps the helper alive for the length of this call. If the helper has
    // already gone, the line is dropped and only the appender's error handler hears of it.
    std::shared_ptr<CoreLog4CPlusHelper> helper = m_helper.lock();
    if (!helper) {
        getErrorHandler()->error("Object of type 'CoreLog4CPlusHelper' does not exists");
        return;
    }
    // Turns the log4cplus level back into the number used by kLevels, so a warning becomes 3.
    // Debug, and any level not listed, stays at 1.
    int level = 1;
    switch (event.getLogLevel()) {
    case log4cplus::TRACE_LOG_LEVEL:
        level = 0;
        break;
    case log4cplus::INFO_LOG_LEVEL:
        level = 2;
        break;
    case log4cplus::WARN_LOG_LEVEL:
        level = 3;
        break;
    case log4cplus::ERROR_LOG_LEVEL:
        level = 4;
        break;
    case log4cplus::FATAL_LOG_LEVEL:
        level = 5;
        break;
    default:
        break;
    }
    const log4cplus::tstring& formatted = formatEvent(event);
    const QString text = QString::fromLatin1(formatted.c_str(), int(formatted.size()));
    QCoreApplication* application = QCoreApplication::instance();
    // Without an application object there is no event loop to queue to, so the event is raised
    // directly on the calling thread.
    if (!application || QThread::currentThread() == application->thread()) {
        helper->raiseEvent(level, text);
        return;
    }
    // Any thread may log; the core's events are raised on the GUI thread.
    const std::weak_ptr<CoreLog4CPlusHelper> later = m_helper;
    // The lambda owns a copy of the text but holds the helper weakly, so a line still queued at
    // shutdown neither prolongs the helper's life nor uses it after its end. With the application
    // as context object the call runs on that object's thread, and it is dropped if the
    // application is destroyed first.
    QMetaObject::invokeMethod(
        application,
        [later, level, text]() {
            if (std::shared_ptr<CoreLog4CPlusHelper> alive = later.lock())
                alive->raiseEvent(level, text);
        },
        Qt::QueuedConnection);
}

// ---- logger ---------------------------------------------------------------------------------

CoreLog4CPlus::CoreLog4CPlus(CCore* core)
    : m_logger(coreLogger()), m_helper(std::make_shared<CoreLog4CPlusHelper>(core))
{
    // The shared logger may already have been set up through an earlier object, and the named file
    // appender shows it. If not, log4cplus's basic console configuration serves until apply
    // attaches the real appenders.
    if (!m_logger.getAppender(kFileAppender)) {
        log4cplus::BasicConfigurator configurator;
        configurator.configure();
        m_logger.setLogLevel(log4cplus::INFO_LOG_LEVEL);
    }
}

CoreLog4CPlus::~CoreLog4CPlus()
{
    m_page.reset();
}

std::shared_ptr<CoreLog4CPlus> CoreLog4CPlus::Instance(CCore* core)
{
    // The core passed on the first call is the one that stays; the argument of later calls is
    // ignored.
    static std::shared_ptr<CoreLog4CPlus> instance;
    if (!instance)
        instance = std::make_shared<CoreLog4CPlus>(core);
    return instance;
}

void* CoreLog4CPlus::identity() const
{
    // The static logger object keeps one address for the whole process, so that address can mark
    // the settings page as this logger's own. ApplySettings compares against it.
    return &coreLogger();
}

int CoreLog4CPlus::SetLevel(unsigned level)
{
    // As the parameter is unsigned, a negative number cast on the way in becomes very large and is
    // refused here too; -1 arrives as 4294967295.
    if (level > 5)
        return 1;
    m_logger.setLogLevel(kLevels[level]);
    return 0;
}

// The record only borrows the two texts. Both are references that outlive the call, so nothing
// needs to be copied here.
int CoreLog4CPlus::Write(const QString& text, const QString& source, int type, int level)
{
    coreLogRecord record;
    record.source = units(source);
    record.type = type;
    record.level = level;
    record.text = units(text);
    return WriteRecord(&record);
}

QString CoreLog4CPlus::withoutSecrets(const QString& text)
{
    // key=value or key: value, where the key names a password; the value runs
    // to the next blank or separator.
    static const QRegularExpression secret(
        QStringLiteral("((?:password|passwd|pwd)\\w*\\s*[=:]\\s*)(\"[^\"]*\"|'[^']*'|[^\\s;,&|]+)"),
        QRegularExpression::CaseInsensitiveOption);
    QString result = text;
    // Group 1 keeps the key and its separator, and only the value is replaced: "passwd=abc;x"
    // becomes "passwd=***;x". The quoted forms are tried first, so a quoted value with blanks in
    // it goes as a whole.
    result.replace(secret, QStringLiteral("\\1***"));
    return result;
}

// Answers 1 for a null record or a level outside 0 to 5. A record below the current threshold is
// not written but still answers 0, because it was handled as the settings ask.
int CoreLog4CPlus::WriteRecord(const coreLogRecord* record)
{
    if (!record)
        return 1;
    if (record->level < 0 || record->level > 5)
        return 1;
    // The event filter searches for these words, so they have to match the ones chosen in
    // configure. An unlisted type is logged as UNKNOWN and not refused.
    const char* typeWord = record->type == 0 ? "USER" : record->type == 1 ? "SYSTEM" : "UNKNOWN";
    const QString source = unitsText(record->source);
    const QString text = withoutSecrets(unitsText(record->text));
    const log4cplus::LogLevel level = kLevels[record->level];
    if (m_logger.isEnabledFor(level)) {
        // Source "Core", type 0 and text "started" give "Core|USER|started"; the layouts put the
        // date and time in front with the same separator. forcedLog skips a second level test,
        // since it was made just above.
        const QByteArray message = source.toUtf8() + '|' + typeWord + '|' + text.toUtf8();
        m_logger.forcedLog(level, log4cplus::tstring(message.constData(), size_t(message.size())));
    }
    return 0;
}

// Works in two calls. With a count of 0 the caller learns that there are 7 columns; it then
// provides an array of 7 and calls again to have it filled. Any other count, or a missing array,
// answers 1.
int CoreLog4CPlus::GetColumns(coreLogColumns* columns)
{
    static const struct
    {
        const char* key;
        int width;
    } table[7] = {{"CO0013", 80},  {"CO0014", 80},  {"CO0015", 80}, {"CO0016", 60},
                  {"CO0017", 300}, {"CO0018", 100}, {"CO0019", 80}};
    if (!columns)
        return 1;
    if (columns->count == 0) {
        columns->count = 7;
        return 0;
    }
    if (!columns->columns || columns->count != 7)
        return 1;
    for (int i = 0; i < 7; ++i) {
        coreLogColumn& column = columns->columns[i];
        std::memset(column.title, 0, sizeof(column.title));
        // The cut at 254 units bounds the copy, and the memset before it supplies the closing
        // zero.
        const QString title = m_helper->translate(table[i].key).left(254);
        std::memcpy(column.title, title.utf16(), size_t(title.size()) * sizeof(column.title[0]));
        column.width = table[i].width;
    }
    return 0;
}

void CoreLog4CPlus::buildPage()
{
    // A page that exists is kept with the values in it, so GetSettingsPage may be called
    // repeatedly. RebuildSettings drops the page first to get a new one.
    if (m_page)
        return;
    LogDefaultParameters settings;
    // Set before the stored defaults are read, so it remains in force when there are none.
    settings.folder = m_helper->defaultFolder();
    m_helper->readDefaults(settings);

    m_page.reset(m_helper->makePage(identity()));
    CORE_OBJECT_SYSTEM owner = {m_helper->core(), identity()};
    const QString text = m_helper->translate("M0500");
    m_page->ReInicDatePage("Log", text, text, owner);

    auto tr = [this](const char* key) { return m_helper->translate(key); };
    m_groupLogging = m_page->CreatePropertyGroup(tr("Logging"));
    // The position in this list is the level itself: "Warning" is entry 3, as in kLevels. A change
    // of order here has to be made there as well.
    const QStringList levels = {tr("Trace"), tr("Debug"), tr("Info"), tr("Warning"), tr("Error"), tr("Fatal")};
    m_itemLevel =
        m_page->AddPropertyListItem(m_groupLogging, units(tr("Level")), units(tr("Log level")), levels, settings.level);
    // The size is in KB with bounds of 200 and 10000; apply turns it into bytes.
    m_itemFileSize =
        m_page->AddPropertyIntItem(m_groupLogging, units(tr("File size (in KB)")),
                                   units(tr("Max size of log file (in KB)")), settings.fileSize, 200, 10000, false);
    m_itemCount = m_page->AddPropertyIntItem(m_groupLogging, units(tr("Count of files")),
                                             units(tr("Max count of log files")), settings.countOfFiles, 1, 10, false);
    m_itemFolder =
        m_page->AddPropertyWidget(m_groupLogging, units(tr("Directory")), units(tr("Log file directory")), 40, 30);
    const QStringList types = {tr("User"), tr("System"), tr("All")};
    // Entry 0 stands for user messages, 1 for system messages and 2 for all of them; configure
    // picks the event filter by this number.
    m_itemMessageType = m_page->AddPropertyListItem(m_groupLogging, units(tr("Message type")),
                                                    units(tr("Message type")), types, settings.messageType);
    // The folder item has no value to read back, so apply takes the folder from this member.
    m_folder = settings.folder;

    m_groupDefault = m_page->CreatePropertyGroup(tr("Default parameters"));
    m_itemDefault = m_page->AddPropertyBoolItem(m_groupDefault, units(tr("Default parameters")),
                                                units(tr("Default parameters")), false);
}

// Attaches a new file appender and a new event appender. The old ones have to be removed first, as
// apply does, or each line would be written more than once.
void CoreLog4CPlus::configure(const QString& path, long maxBytes, int count, int messageType)
{
    log4cplus::SharedAppenderPtr fileAppender(new SafeRollingFileAppender(path, maxBytes, count));
    if (!fileAppender)
        throw std::runtime_error("NullPointer");
    // The constructor and apply look the appender up by this name.
    fileAppender->setName(kFileAppender);
    fileAppender->setLayout(std::unique_ptr<log4cplus::Layout>(new log4cplus::PatternLayout(kFileLayout)));
    m_logger.addAppender(fileAppender);

    // Only the event appender is filtered. Message type 2 gives an empty match, so no filter is
    // set and all messages raise events; the file receives every type in any case.
    const char* match = messageType == 0 ? "USER" : messageType == 1 ? "SYSTEM" : "";
    // The appender takes the helper as a weak pointer, because the logger that owns the appender
    // can outlive this object.
    log4cplus::SharedAppenderPtr eventAppender(new CoreLogAppender(m_helper));
    if (!eventAppender)
        throw std::runtime_error("NullPointer");
    eventAppender->setName(kEventAppender);
    eventAppender->setLayout(std::unique_ptr<log4cplus::Layout>(new log4cplus::PatternLayout(kEventLayout)));
    if (*match)
        eventAppender->setFilter(log4cplus::spi::FilterPtr(new CoreLogFilter("true", match)));
    m_logger.addAppender(eventAppender);
}

// Makes the page's values effective. They are read before anything is torn down, then the old
// appenders go and new ones are attached. With save set, the values are also stored as defaults if
// the page's switch is on.
void CoreLog4CPlus::apply(bool save)
{
    if (!m_page)
        return;
    const QString path = m_folder + "/vormi.log";
    LogDefaultParameters settings;
    settings.level = m_page->GetPropertyItem(m_groupLogging, m_itemLevel).toInt();
    settings.fileSize = m_page->GetPropertyItem(m_groupLogging, m_itemFileSize).toInt();
    settings.countOfFiles = m_page->GetPropertyItem(m_groupLogging, m_itemCount).toInt();
    settings.messageType = m_page->GetPropertyItem(m_groupLogging, m_itemMessageType).toInt();
    settings.folder = m_folder;
    const bool asDefault = m_page->GetPropertyItem(m_groupDefault, m_itemDefault).toBool();

    // Closing releases the log file before a new appender opens what may be the same path, even if
    // something else still holds a pointer to the old appender.
    for (const char* name : {kFileAppender, kEventAppender}) {
        log4cplus::SharedAppenderPtr appender = m_logger.getAppender(name);
        if (appender)
            appender->close();
    }
    m_logger.removeAllAppenders();
    // KB become bytes: 1000 on the page gives 1024000. The widening to long comes before the
    // multiplication.
    configure(path, long(settings.fileSize) * 1024, settings.countOfFiles, settings.messageType);
    SetLevel(unsigned(settings.level));
    if (save && asDefault)
        m_helper->writeDefaults(settings);
    // The switch works once: it goes off after each apply, so a later change does not overwrite
    // the defaults unless it is set again.
    m_page->SetProperty(m_groupDefault, m_itemDefault, false);
}

int CoreLog4CPlus::GetSettingsPage(PROPERTY_PAGE* page)
{
    if (!page)
        return 1;
    buildPage();
    // A shallow copy: any pointer in the record keeps leading to what the page itself points to.
    std::memcpy(page, &m_page->page(), sizeof(PROPERTY_PAGE));
    return 0;
}

int CoreLog4CPlus::LoadSettings(PROPERTY_PAGE* page)
{
    if (!m_page || !page)
        return 1;
    // The previous page is kept until the end of the call, because its values may be put back
    // below. The item numbers come from buildPage and are used for both pages, so the incoming
    // page must have the same layout.
    std::unique_ptr<CPropertyWork> old(std::move(m_page));
    m_page.reset(m_helper->makePage(identity()));
    m_page->CopyPage(*page);
    // Has to be read before apply, which turns the switch off.
    const bool asDefault = m_page->GetPropertyItem(m_groupDefault, m_itemDefault).toBool();
    apply(true);
    // Without the switch, the page shows its earlier values again, while the appenders already run
    // with the loaded ones.
    if (!asDefault) {
        // The folder item only reserves room for its widget: nothing to copy back.
        for (int item : {m_itemLevel, m_itemFileSize, m_itemCount, m_itemMessageType})
            m_page->SetProperty(m_groupLogging, item, old->GetPropertyItem(m_groupLogging, item));
    }
    m_page->SetProperty(m_groupDefault, m_itemDefault, false);
    return 0;
}

int CoreLog4CPlus::ApplySettings(PROPERTY_CHANGE* change)
{
    if (!m_page || !change || !change->page)
        return 1;
    // A page of another owner is no error: it is left alone and answered with 0.
    if (change->page->owner.object != identity())
        return 0;
    m_page->CopyPage(*change->page);
    // Without the apply flag the values only wait in the page, and logging goes on as before.
    if (change->apply)
        apply(true);
    return 0;
}

void CoreLog4CPlus::RebuildSettings()
{
    // Dropped first, since buildPage returns at once while a page exists. The new values come from
    // the defaults, so apply is told not to save them back.
    m_page.reset();
    buildPage();
    apply(false);
}

namespace {
// A log file is at most 10000 KB (the page's bound) when it rolls; a little
// more may stand there when the size was changed.
constexpr qint64 kLargestSentLog = 32 * 1024 * 1024;

// The bytes in the gzip format, the best compression; empty on a failure.
QByteArray gzipped(const QByteArray& bytes)
{
    z_stream stream;
    std::memset(&stream, 0, sizeof(stream));
    // 15 bits of window, and 16 more for the gzip header and trailer.
    if (deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return QByteArray();
    // deflateBound gives the largest size the result can have, so a single deflate call with
    // Z_FINISH is enough and no loop is needed.
    QByteArray out(int(deflateBound(&stream, uLong(bytes.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_FINISH);
    const uLong written = stream.total_out;
    // Runs before the result is tested, so zlib's memory is released on failure as well. The byte
    // count has been read from the stream by then.
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        return QByteArray();
    out.resize(int(written));
    return out;
}
} // namespace

// Packs each log file in ./Temp beside the original and passes the list to the mailer. A file that
// cannot be read, packed or saved is left out, and the rest go on.
int CoreLog4CPlus::SendLogs()
{
    QDir temp(QStringLiteral("./Temp"));
    const QStringList names = temp.entryList({"vormi.log", "vormi.log.?", "vormi.log.??", "vormi.log.???"}, QDir::Files,
                                             QDir::Name | QDir::IgnoreCase);
    QStringList attachments;
    for (const QString& name : names) {
        const QFileInfo info(temp.filePath(name));
        bool numbered = false;
        // The three-character pattern also matches "vormi.log.zip", the packed form of "vormi.log"
        // from an earlier run. Its suffix is neither "log" nor a number, so it is not packed
        // again, while "vormi.log.12" passes as number 12.
        info.suffix().toInt(&numbered);
        if (info.suffix() != "log" && !numbered)
            continue;
        // The program's own files of the working folder, which others may
        // write: a link there is neither read (it could lead to any file of
        // the user's, then sent away) nor written through.
        const fx::FileRead source =
            fx::ReadFileSafely(info.filePath(), kLargestSentLog, fx::LinkRule::Refuse, fx::CutSaves::Leave);
        if (source.outcome != fx::ReadOutcome::Read)
            continue;
        // baseName ends at the first dot and completeSuffix is all that follows it, so
        // "vormi.log.1" becomes "vormi.log.1.zip" and each source keeps a packed file of its own.
        const QString packed = temp.filePath(QString("%1.%2.zip").arg(info.baseName(), info.completeSuffix()));
        const QByteArray bytes = gzipped(source.bytes);
        if (bytes.isEmpty() || fx::SaveFile(packed, bytes, fx::LinkRule::Refuse).outcome != fx::SaveOutcome::Saved)
            continue;
        attachments << QFileInfo(packed).absoluteFilePath().replace('/', '\\');
    }
    CMailer mailer;
    // 0 would mean sent. The mailer above returns false, so the method answers 1 however many
    // files were packed.
    return mailer.send({"logs@quarneforex.invalid", "support@quarneforex.invalid"}, "Vormi log", QString(), attachments)
        ? 0
        : 1;
}
