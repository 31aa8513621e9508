/*
 * Keeps a registry of price series and serves open, count, read and insert requests on them, with
 * each series' CSymbol pointer doubling as the caller's handle. Startup settles the data folder,
 * loads the stored series and only then starts the worker and opens the way for answers. Messages
 * come in through route: the Send requests work directly under m_moduleMutex, while the Post
 * requests put a copy in a queue guarded by m_queueMutex. RequestsThread empties the queues, and
 * its answers travel through m_delivery's event loop to deliver. Stopping runs the other way:
 * answers are closed first, then the worker is joined.
 */
#include "modules/historystore/historystoremodule.h"

#include "modkit/records/coremessages.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/transportconfig.h"
#include "modkit/settings/inifiles.h"
#include "modkit/text/unicodestring.h"
#include "modkit/ui/desktophelpers.h"
#include "modkit/gui/editmenu.h"
#include "modules/historystore/convertor.h"
#include "modules/historystore/requeststhread.h"
#include "modules/historystore/sdtfile.h"
#include "modules/historystore/symbol.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>

#include <cstring>

namespace {
struct TextEntry
{
    const char* key;
    const char* english;
};
// addDateToTranslate walks this table by range, so a new text needs only a new row.
const TextEntry kTexts[] = {
    {"C0110", "Look in"},  {"C0111", "Invert selected"}, {"M0150", "Data Import"},       {"Tr0019Reject", "Reject"},
    {"C0028Name", "Name"}, {"M0176", "Period"},          {"Tra0010", "First Date"},      {"Tra0011", "Last Date"},
    {"C0075Type", "Type"}, {"M0177", "Select all"},      {"C0042SelectOff", "Deselect"}, {"C0049Ok", "OK"},
};
const char kContext[] = "CTransDataStore";
const char kGameModeEvent[] = "Tolmar Game Mode";
// "Data storage" in the edition's own language, windows-1251.
const unsigned char kLocalDescription[] = {0xD5, 0xF0, 0xE0, 0xED, 0xE5, 0xED, 0xE8, 0xE5,
                                           0x20, 0xE4, 0xE0, 0xED, 0xED, 0xFB, 0xF5, 0x00};

// Reads a fixed-size record field up to its first zero byte or its full size, whichever comes
// first, so a field filled to the last byte needs no terminator.
QByteArray field(const char* text, int size)
{
    return QByteArray(text, int(qstrnlen(text, uint(size))));
}

// Writes at most units - 1 characters and then a zero. With 255 units, a longer text is cut to 254
// characters and the zero lands at index 254.
void toField(const QString& text, unsigned short* out, int units)
{
    const int length = qMin(text.size(), units - 1);
    // Record fields are packed: a UTF-16 field may start at an odd offset.
    for (int i = 0; i <= length; ++i) {
        const unsigned short unit = i < length ? text.at(i).unicode() : 0;
        std::memcpy(out + i, &unit, sizeof(unit));
    }
}

// Compares cleaned absolute paths as text. With root "/data", "/data/x" is inside, "/data/../etc"
// becomes "/etc" and is outside, and "/database" is outside because the prefix must end in a
// slash.
bool insideFolder(const QString& path, const QString& root)
{
    const QString cleanRoot = QDir::cleanPath(QDir(root).absolutePath());
    const QString cleanPath = QDir::cleanPath(QDir(path).absolutePath());
    return cleanPath == cleanRoot || cleanPath.startsWith(cleanRoot + '/');
}
} // namespace

// Fills in the module's description only; the folders, the stored series and the thread wait for
// OnCreateInterfaces. The description set here is replaced in CreateFolders.
CHistoryStoreModule::CHistoryStoreModule()
    : CModule("Zerv.DataStore module", 1, 0, 32, "CHistoryStoreModule", kContext),
      m_log("DS", "./temp/dataStore.log", 3)
{
    std::strncpy(m_info.description, "Datastore module", sizeof(m_info.description) - 1);
    m_info.build = 38;
}

// The worker must be gone before anything it uses is released. Destroying m_delivery also discards
// answers still posted to it, whose calls hold this object's pointer. The registry and the handle
// set hold plain pointers; the series themselves are freed with m_symbols afterwards.
CHistoryStoreModule::~CHistoryStoreModule()
{
    stopThread();
    m_convertor.reset();
    m_delivery.reset();
    m_registry.clear();
    m_handles.clear();
}

void CHistoryStoreModule::LogLine(const QString& text, int level)
{
    m_log.addMessage(text, level);
}

// ---- life cycle ---------------------------------------------------------------

int CHistoryStoreModule::OnCreateInterfaces(int, char**)
{
    // Registration comes before CreateFolders because ownerText asks the core for the name of this
    // very interface.
    SetOwnInterface(RegisterInterface(iface::DataStore, iface::OwnerTolmar, iface::DataStoreObject, this));
    // Must exist before CreateFolders starts the worker, which posts answers to it. It belongs to
    // the thread that runs this line, and that decides where deliver runs.
    if (!m_delivery)
        m_delivery = std::make_unique<QObject>();
    CreateFolders();
    addDateToTranslate();
    std::memset(&m_event, 0, sizeof(m_event));
    // The event is prepared once as a template; OnStop sends a copy of it.
    m_event.receiver = OwnInterface();
    m_event.id = CreateEvent(DataStoreEventName);
    return 0;
}

int CHistoryStoreModule::OnStart(int, char**)
{
    SubscribeEvent(kGameModeEvent);
    LogLine(QStringLiteral("Start datastore module"), 0);
    return 0;
}

int CHistoryStoreModule::OnMainWindowLoaded(FX_WPARAM, FX_LPARAM)
{
    // The importer is created once; a repeated call keeps it and only renews its menu and path.
    if (!m_convertor)
        m_convertor = std::make_unique<CConvertor>(this);
    m_convertor->CreateMenuConvertor();
    m_convertor->UpdatePath();
    return 0;
}

int CHistoryStoreModule::OnStop()
{
    // Answers stop before the thread does: a requester may be gone after this.
    m_answersOpen = false;
    // The notice goes out before stopThread, which can block while queued inserts are being
    // written.
    FXEvent event = m_event;
    event.code = 0;
    EmitEvent(DataStoreEventName, event);
    stopThread();
    return 0;
}

void CHistoryStoreModule::addDateToTranslate()
{
    for (const TextEntry& entry : kTexts)
        InsertTranslate(kContext, entry.key, entry.english);
    // The edit menu of the importer's folder field.
    for (int id = 0; id < editmenu::Count; ++id)
        InsertTranslate(kContext, editmenu::Key(id), editmenu::English(id));
}

// Asks the core for the owner name and falls back to the built-in one if there is no callback or
// interface, the call returns non-zero, or the name is empty. CreateFolders and OpenSymbol both
// build the registry's folder key from this text, so a different answer later would miss the
// series loaded at startup.
QString CHistoryStoreModule::ownerText()
{
    coreNameInterface names;
    std::memset(&names, 0, sizeof(names));
    if (SendCallback() && OwnInterface() &&
        SendCallback()(CoreHandle(), CORE_GET_NAME_INTERFACE, reinterpret_cast<FX_WPARAM>(OwnInterface()),
                       reinterpret_cast<FX_LPARAM>(&names)) == 0 &&
        names.owner[0])
        return QString::fromLocal8Bit(field(names.owner, sizeof(names.owner)));
    return QString::fromLatin1(iface::OwnerTolmar);
}

void CHistoryStoreModule::CreateFolders()
{
    // The default location, kept unless the settings name another one below.
    m_dataPath = GetPathByFolderType(*this, CoreHandle(), FX_FOLDER_DATA);
    const QString settings = GetPathByFolderType(*this, CoreHandle(), FX_FOLDER_SHARED_SETTINGS) + "/vormi.cfg";
    {
        inifiles ini(QFile::encodeName(settings).constData(), false);
        char path[1024] = {0};
        // A missing entry reads as "~", which keeps the default folder and creates it if needed. A
        // configured path is taken as it stands and is not created here.
        ini.ReadString("DATASTORE", "PathData", "~", path, sizeof(path));
        if (path[0] == '~')
            QDir().mkdir(m_dataPath);
        else
            m_dataPath = QFile::decodeName(path);
        // Writing counts as enabled when the entry is missing; only a stored 0 turns it off.
        m_writeEnabled = ini.ReadInteger("DATASTORE", "EnableWrite", 1) != 0;
    }
    std::memset(m_info.description, 0, sizeof(m_info.description));
    // The copied size includes the array's closing zero.
    std::memcpy(m_info.description, kLocalDescription, sizeof(kLocalDescription));

    // Must be put together exactly as in OpenSymbol: the result is the key under which the stored
    // series are registered and later looked up.
    const QString providerFolder = AddProvider(m_dataPath, ownerText());
    CheckMakeDir(providerFolder);
    CreateStoredSymbols(providerFolder);

    if (!m_thread) {
        {
            QMutexLocker lock(&m_queueMutex);
            // stopThread leaves the flag set, so without this reset a newly started worker would
            // leave its loop at once.
            m_stopRequested = false;
        }
        m_thread = std::make_unique<CHistoryStoreModuleRequestsThread>(this);
        m_thread->start(QThread::InheritPriority);
    }
    // Opened last, once the series are registered and the worker runs; deliver drops answers while
    // this is false.
    m_answersOpen = true;
}

// Registers the "cjd" files lying directly in the folder; subfolders and symbolic links are passed
// over. A file whose properties do not load is logged and left out, and the rest still load.
void CHistoryStoreModule::CreateStoredSymbols(const QString& folder)
{
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir() || entry.suffix() != QLatin1String("cjd"))
            continue;
        auto symbol = std::make_unique<CSymbol>(entry.filePath(), !m_writeEnabled);
        if (!symbol->LoadProperties()) {
            LogLine(QStringLiteral("Skipped history file ") + entry.fileName(), 1);
            continue;
        }
        UpdateSourceNames(symbol->Provider());
        // AppendSymbol takes over ownership, so the provider has to be read before this.
        AppendSymbol(folder, symbol.release());
    }
}

// Does nothing when no worker exists, so the destructor may call it again after OnStop.
// RequestsThread writes the inserts still queued before it returns, so the wait lasts as long as
// those writes do.
void CHistoryStoreModule::stopThread()
{
    if (!m_thread)
        return;
    {
        // Setting the flag under the queue's mutex keeps the worker from testing it, finding it
        // false and then going to sleep just after the wake-up below.
        QMutexLocker lock(&m_queueMutex);
        m_stopRequested = true;
    }
    m_wake.wakeAll();
    // The thread ends after the file operation in hand; it is never cut off
    // in the middle of a write.
    m_thread->wait();
    m_thread.reset();
    // Reads the worker did not get to are freed here without an answer.
    QMutexLocker lock(&m_queueMutex);
    m_gets.clear();
    m_inserts.clear();
}

// ---- registry -----------------------------------------------------------------

QString CHistoryStoreModule::AddProvider(const QString& folder, const QString& provider)
{
    // The folder always ends in "/" and the provider's name is encoded as
    // file names are, so a provider name cannot reach outside the folder.
    QString result = folder;
    if (!result.endsWith('/'))
        result += '/';
    const QString own = CSymbol::EncodeFileName(provider.toLocal8Bit()) + '/';
    // A folder that already ends in the provider's part comes back unchanged. For a name the
    // encoding leaves alone, "data" and "Abc" give "data/Abc/", and passing that in again gives
    // the same. OpenSymbol relies on this when the folder it receives already carries the
    // provider.
    if (!result.endsWith(own))
        result += own;
    return result;
}

// Acts only the first time a provider is seen. mkdir creates a single level, so the data folder
// itself must already exist; with writing off the name is noted but no folder is made.
void CHistoryStoreModule::UpdateSourceNames(const QString& provider)
{
    if (m_providers.contains(provider))
        return;
    m_providers << provider;
    if (m_writeEnabled)
        QDir().mkdir(AddProvider(m_dataPath, provider));
}

// With writing off this only reports whether the folder is there; otherwise it creates all missing
// levels and also succeeds when the folder already exists.
bool CHistoryStoreModule::CheckMakeDir(const QString& folder)
{
    if (!m_writeEnabled)
        return QFileInfo(folder).isDir();
    return QDir().mkpath(folder);
}

// Takes ownership through m_symbols; the registry and the handle set keep plain pointers to the
// same object. Nothing removes a series while the module lives, which is why a handle waiting in a
// queue can still be used when its turn comes.
void CHistoryStoreModule::AppendSymbol(const QString& folder, CSymbol* symbol)
{
    m_symbols.emplace_back(symbol);
    m_registry[folder].append(symbol);
    m_handles.insert(symbol);
    ++m_symbolCount;
}

// Compares the pointer as a value and never follows it, so it can be asked about a stale or
// foreign handle.
bool CHistoryStoreModule::isExistSymbol(const void* handle) const
{
    return handle && m_handles.contains(handle);
}

// The request handlers turn a caller's handle into a series through this check. The cast is valid
// because AppendSymbol enters only CSymbol pointers in the set.
CSymbol* CHistoryStoreModule::knownSymbol(const void* handle, const char* request)
{
    if (isExistSymbol(handle))
        return static_cast<CSymbol*>(const_cast<void*>(handle));
    LogLine(QStringLiteral("Unknown history handle in ") + QLatin1String(request), 0);
    return nullptr;
}

// Searches the folder's list in order and returns the first match. The period's count matters only
// for letter 'I': 'I' with 5 and 'I' with 15 are two series, while 'D' matches whatever count the
// request carries.
CSymbol* CHistoryStoreModule::GetSymbol(const QString& folder, const SYMBOL_NAME_PERIOD& request) const
{
    const auto it = m_registry.constFind(folder);
    if (it == m_registry.constEnd())
        return nullptr;
    const QString name = fromUnicodeField(request.instrument.name, 255);
    const QByteArray quoteType = field(request.instrument.symbol, sizeof(request.instrument.symbol));
    const QString provider = QString::fromLocal8Bit(field(request.owner, sizeof(request.owner)));
    const char letter = request.instrument.period.letter;
    for (CSymbol* symbol : it.value()) {
        if (symbol->Name() == name && symbol->QuoteType() == quoteType && symbol->Provider() == provider &&
            symbol->Period().letter == letter &&
            (letter != 'I' || symbol->Period().count == request.instrument.period.count))
            return symbol;
    }
    return nullptr;
}

// ---- requests -----------------------------------------------------------------

int CHistoryStoreModule::OpenSymbol(const SYMBOL_NAME_PERIOD* request, void** handle)
{
    // Fills in the store's own provider folder and passes the request on to the overload that
    // takes a path.
    if (!request || !handle)
        return 1;
    SYMBOL_NAME_PERIOD_PATH withPath;
    std::memset(&withPath, 0, sizeof(withPath));
    withPath.symbol = *request;
    const QString folder = AddProvider(m_dataPath, ownerText());
    // toField would cut a longer path and so name a different folder. 254 characters still fit
    // beside the closing zero; 255 are refused.
    if (folder.size() >= 255) {
        LogLine(QStringLiteral("History folder too long: ") + folder, 0);
        return 1;
    }
    toField(folder, withPath.folder, 255);
    return OpenSymbol(&withPath, handle);
}

int CHistoryStoreModule::OpenSymbol(const SYMBOL_NAME_PERIOD_PATH* request, void** handle)
{
    if (!request || !handle)
        return 1;
    const SYMBOL_NAME_PERIOD& s = request->symbol;
    const QString name = fromUnicodeField(s.instrument.name, 255);
    const QString provider = QString::fromLocal8Bit(field(s.owner, sizeof(s.owner)));
    const QByteArray quoteType = field(s.instrument.symbol, sizeof(s.instrument.symbol));
    const QString folder = fromUnicodeField(request->folder, 255);
    // Names from a server or a file become file and folder names: they must
    // fit their header fields, and the folder must lie in the data folder.
    if (!CSymbol::FitsField(name) || !CSymbol::FitsField(provider) || quoteType.isEmpty() || folder.isEmpty() ||
        !insideFolder(folder, m_dataPath)) {
        LogLine(QStringLiteral("Refused history series \"") + name + QStringLiteral("\" of \"") + provider +
                    QStringLiteral("\" in ") + folder,
                0);
        return 1;
    }
    UpdateSourceNames(provider);
    // The key is the folder as it came in the request, without the provider part that is added for
    // the file's location below.
    CSymbol* symbol = GetSymbol(folder, s);
    if (!symbol) {
        namePeriod period = s.instrument.period;
        // Letters other than 'I' are stored with count 0, in line with GetSymbol, which ignores
        // their count.
        if (period.letter != 'I')
            period.count = 0;
        auto created = std::make_unique<CSymbol>(name, period, name, quoteType, provider, !m_writeEnabled);
        created->InsertStoreViews();
        const QString target = AddProvider(folder, provider);
        CheckMakeDir(target);
        // A failed write is only logged: the series is registered all the same and the caller gets
        // its handle.
        if (!created->Create(target))
            LogLine(QStringLiteral("History file not written: ") + created->FilePath(target), 0);
        // The plain pointer is taken before release hands the object to AppendSymbol.
        symbol = created.get();
        AppendSymbol(folder, created.release());
    }
    // Runs for series already registered as well as for new ones.
    symbol->OpenFile();
    *handle = symbol;
    return 0;
}

int CHistoryStoreModule::CloseSymbol(void* handle)
{
    // The series stays registered and its file open for the next requester.
    return knownSymbol(handle, "close") ? 0 : 1;
}

int CHistoryStoreModule::GetSymbolDataSend(GET_SYMBOL_DATA_REQUEST* request)
{
    if (!request)
        return 1;
    CSymbol* symbol = knownSymbol(request->symbol, "read");
    if (!symbol)
        return 1;
    // Waits for a file operation the worker has in hand, so the caller's thread can pause here.
    // The result goes into the caller's own request.
    QMutexLocker lock(&m_moduleMutex);
    return symbol->GetData(request) ? 0 : 1;
}

int CHistoryStoreModule::GetSymbolDataCountSend(GET_SYMBOL_DATA_REQUEST* request)
{
    if (!request)
        return 1;
    CSymbol* symbol = knownSymbol(request->symbol, "count");
    if (!symbol)
        return 1;
    QMutexLocker lock(&m_moduleMutex);
    return symbol->GetDataCount(request) ? 0 : 1;
}

int CHistoryStoreModule::InsertSymbolDataSend(const INSERT_SYMBOL_DATA_REQUEST* request)
{
    if (!request)
        return 1;
    CSymbol* symbol = knownSymbol(request->symbol, "insert");
    if (!symbol)
        return 1;
    // The same lock as for reads, so an insert does not overlap a read or a queued insert.
    QMutexLocker lock(&m_moduleMutex);
    return symbol->InsertData(request->count, static_cast<const char*>(request->points)) ? 0 : 1;
}

int CHistoryStoreModule::GetSymbolDataPost(const GET_SYMBOL_DATA_REQUEST* request)
{
    if (!request)
        return 1;
    // The worker is gone after OnStop, and a request queued then would never be served.
    if (!knownSymbol(request->symbol, "queued read") || !m_thread)
        return 1;
    auto copy = std::make_unique<QueuedRead>();
    copy->request = *request;
    // Only the request record is copied, so the caller may discard its own on return. Its buffer
    // is not used: serveRead supplies one that belongs to the copy, and the answer points there. A
    // return of 0 means queued, not read.
    copy->request.buffer = nullptr;
    {
        QMutexLocker lock(&m_queueMutex);
        m_gets.push_back(std::move(copy));
    }
    m_wake.wakeAll();
    return 0;
}

int CHistoryStoreModule::InsertSymbolDataPost(const INSERT_SYMBOL_DATA_REQUEST* request)
{
    if (!request)
        return 1;
    if (!isExistSymbol(request->symbol)) {
        LogLine(QStringLiteral("Error in CHistoryStoreModule::InsertSymbolDataPost CP2"), 0);
        return 1;
    }
    if (!m_thread)
        return 1;
    const auto* symbol = static_cast<const CSymbol*>(request->symbol);
    auto copy = std::make_unique<QueuedInsert>();
    copy->request = *request;
    // The points are copied too, so the caller's array is free again once this returns. It must
    // hold count points of the series' own point size.
    if (request->points && request->count > 0) {
        const char* points = static_cast<const char*>(request->points);
        // Both factors are widened before multiplying. If a point took 48 bytes, 50 million of
        // them would make 2,400,000,000 bytes, more than a 32-bit int can hold.
        copy->points.assign(points, points + size_t(request->count) * size_t(symbol->GetDataPointSize()));
        // Points into the copy's own vector; moving the unique_ptr through the queue does not move
        // that data.
        copy->request.points = copy->points.data();
    } else {
        // Missing points or a count of 0 or less become an empty insert, which is still queued and
        // still answered.
        copy->request.points = nullptr;
        copy->request.count = 0;
    }
    {
        QMutexLocker lock(&m_queueMutex);
        m_inserts.push_back(std::move(copy));
    }
    m_wake.wakeAll();
    return 0;
}

// ---- the request thread ---------------------------------------------------------

void CHistoryStoreModule::RequestsThread()
{
    for (;;) {
        {
            QMutexLocker lock(&m_queueMutex);
            // The wait gives up the mutex while sleeping, and the conditions are tested again
            // after each wake-up because a wake-up alone does not prove there is work.
            while (!m_stopRequested && m_gets.empty() && m_inserts.empty())
                m_wake.wait(&m_queueMutex);
            // Leaves the outer loop and goes on to the final writing of inserts.
            if (m_stopRequested)
                break;
        }
        // Reads first; once on inserts, the insert queue is drained before
        // reads are looked at again.
        for (;;) {
            std::unique_ptr<QueuedRead> read;
            {
                QMutexLocker lock(&m_queueMutex);
                if (m_stopRequested || m_gets.empty())
                    break;
                // One request is taken at a time and served with the queue unlocked, so posting
                // new requests does not wait for file work.
                read = std::move(m_gets.front());
                m_gets.pop_front();
            }
            serveRead(std::move(read));
        }
        for (;;) {
            std::unique_ptr<QueuedInsert> insert;
            {
                QMutexLocker lock(&m_queueMutex);
                // A stop ends only this inner loop; the outer one then sees the flag.
                if (m_stopRequested || m_inserts.empty())
                    break;
                insert = std::move(m_inserts.front());
                m_inserts.pop_front();
            }
            serveInsert(std::move(insert));
        }
    }
    // History already handed over is written before the thread ends; reads
    // and answers are dropped.
    for (;;) {
        std::unique_ptr<QueuedInsert> insert;
        {
            QMutexLocker lock(&m_queueMutex);
            // The stop flag is deliberately not tested here, since it is already set and the queue
            // must run empty.
            if (m_inserts.empty())
                break;
            insert = std::move(m_inserts.front());
            m_inserts.pop_front();
        }
        // Without a target, serveInsert writes the points and sends no answer.
        insert->request.target = nullptr;
        serveInsert(std::move(insert));
    }
}

void CHistoryStoreModule::serveRead(std::unique_ptr<QueuedRead> read)
{
    try {
        auto* symbol = static_cast<CSymbol*>(read->request.symbol);
        {
            // One lock covers both the count and the read, so an insert cannot change the series
            // between sizing the buffer and filling it.
            QMutexLocker lock(&m_moduleMutex);
            // The store's buffer holds what can be read now, at most the capacity asked for.
            const qint64 available = qMin<qint64>(qMax<int32_t>(read->request.count, 0), symbol->GetDataPointCount());
            // A request for 500 points from a series holding 120 gets room for 120; a negative
            // count gets none.
            read->buffer.assign(size_t(available) * size_t(symbol->GetDataPointSize()), 0);
            read->request.count = int32_t(available);
            read->request.buffer = read->buffer.data();
            // A failed read is logged, and the answer below is still sent.
            if (!symbol->GetData(&read->request))
                LogLine(QStringLiteral("Queued history read failed: ") + symbol->Name(), 0);
        }
        if (!read->request.target || !read->request.message)
            return;
        // The posted call shares ownership of the request and its buffer, so both stay alive until
        // deliver has returned and are then freed.
        std::shared_ptr<QueuedRead> copy(read.release());
        QMetaObject::invokeMethod(
            m_delivery.get(), [this, copy] { deliver(copy->request.target, copy->request.message, &copy->request); },
            Qt::QueuedConnection);
    } catch (...) {
        LogLine(QStringLiteral("Unknown throw in <CHistoryStoreModuleRequestsThread>"), 0);
    }
}

// The counterpart of serveRead for writing. An exception is caught here because it must not leave
// the thread's loop, which would lose the requests still queued.
void CHistoryStoreModule::serveInsert(std::unique_ptr<QueuedInsert> insert)
{
    try {
        auto* symbol = static_cast<CSymbol*>(insert->request.symbol);
        {
            QMutexLocker lock(&m_moduleMutex);
            if (!symbol->InsertData(insert->request.count, static_cast<const char*>(insert->request.points)))
                LogLine(QStringLiteral("History not written: ") + symbol->Name(), 0);
        }
        // An answer goes out after a failed write as well; without a target or message there is
        // nobody to tell.
        if (!insert->request.target || !insert->request.message)
            return;
        std::shared_ptr<QueuedInsert> copy(insert.release());
        QMetaObject::invokeMethod(
            m_delivery.get(), [this, copy] { deliver(copy->request.target, copy->request.message, &copy->request); },
            Qt::QueuedConnection);
    } catch (...) {
        LogLine(QStringLiteral("Unknown throw in <CHistoryStoreModuleRequestsThread>"), 0);
    }
}

void CHistoryStoreModule::deliver(void* target, int message, void* copy)
{
    try {
        // Tested at delivery, not when posting, so an answer already waiting in the event loop
        // when OnStop runs is dropped. The receiver gets a pointer to the queued copy, which is
        // freed once this call ends.
        if (m_answersOpen && SendCallback())
            SendCallback()(target, message, reinterpret_cast<FX_WPARAM>(copy), 0);
    } catch (...) {
        LogLine(QStringLiteral("Unknown throw in <CHistoryStoreModule>"), 0);
    }
}

// ---- messages -------------------------------------------------------------------

int CHistoryStoreModule::coreReceiveEvent(const FXEvent* event)
{
    // An event for another receiver returns 1. One for this interface but another object returns 0
    // and changes nothing, as do codes other than the two game mode ones.
    if (!event || event->receiver != OwnInterface())
        return 1;
    if (event->receiverObject != this)
        return 0;
    if (event->code == GAME_MODE_ON)
        m_gameMode = true;
    else if (event->code == GAME_MODE_OFF)
        m_gameMode = false;
    return 0;
}

// Keeps exceptions from reaching the caller: they are logged and turned into 1, the value the
// request handlers return on failure.
int CHistoryStoreModule::OnMessage(void* object, int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    try {
        return route(object, message, wparam, lparam);
    } catch (...) {
        LogLine(QStringLiteral("Unknown throw in <CHistoryStoreModule>"), 0);
        return 1;
    }
}

int CHistoryStoreModule::route(void*, int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    // Game mode refuses only the opening messages; handles given out earlier can still be read,
    // counted and filled.
    if (message >= DS_OPEN_SYMBOL && message <= DS_OPEN_SYMBOL_PATH && m_gameMode)
        return DS_RESULT_REFUSED;
    switch (message) {
    case CORE_RECIVE_EVENT:
        return coreReceiveEvent(reinterpret_cast<const FXEvent*>(wparam));
    case MM_PRESS_MENU_ITEM:
        // The importer does not exist until OnMainWindowLoaded has run.
        if (m_convertor)
            m_convertor->pressMenuItem(reinterpret_cast<const mm_menu_item*>(wparam));
        return 0;
    case DS_OPEN_SYMBOL:
        return OpenSymbol(reinterpret_cast<const SYMBOL_NAME_PERIOD*>(wparam), reinterpret_cast<void**>(lparam));
    case DS_OPEN_SYMBOL_PATH:
        return OpenSymbol(reinterpret_cast<const SYMBOL_NAME_PERIOD_PATH*>(wparam), reinterpret_cast<void**>(lparam));
    case DS_CLOSE_SYMBOL:
        return CloseSymbol(reinterpret_cast<void*>(wparam));
    case DS_INSERT_SYMBOL_DATA_SEND:
        // With writing off, inserts return 0 before the handle is looked at, and nothing is
        // stored.
        if (!m_writeEnabled)
            return 0;
        return InsertSymbolDataSend(reinterpret_cast<const INSERT_SYMBOL_DATA_REQUEST*>(wparam));
    case DS_INSERT_SYMBOL_DATA_POST:
        // Nothing is queued in this case, so no answer message follows either.
        if (!m_writeEnabled)
            return 0;
        return InsertSymbolDataPost(reinterpret_cast<const INSERT_SYMBOL_DATA_REQUEST*>(wparam));
    case DS_GET_SYMBOL_DATA_SEND:
        return GetSymbolDataSend(reinterpret_cast<GET_SYMBOL_DATA_REQUEST*>(wparam));
    case DS_GET_SYMBOL_DATA_POST:
        return GetSymbolDataPost(reinterpret_cast<const GET_SYMBOL_DATA_REQUEST*>(wparam));
    case DS_GET_SYMBOL_DATA_COUNT_SEND:
        return GetSymbolDataCountSend(reinterpret_cast<GET_SYMBOL_DATA_REQUEST*>(wparam));
    default:
        return 0;
    }
}
