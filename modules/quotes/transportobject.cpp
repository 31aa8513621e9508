/*
 * Ties the real-time and the history client to one worker thread and turns the module's messages
 * into calls on them. Servers come from the settings file with built-in defaults, or from the
 * configuration in force if there is one. A change of servers goes through ReInitConnection(),
 * which stops the worker, replaces the servers and starts again, because the worker uses the same
 * sessions. checkConnectionType() switches this way between normal and partner access, and
 * m_tariff records which applies and so which login is handed out. startWork() and stopWork() also
 * turn the delivery of worker results on and off.
 */
#include "modules/quotes/transportobject.h"

#include "modkit/module/interfacekey.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/dealingrecords.h"
#include "modkit/settings/inifiles.h"
#include "modkit/ui/desktophelpers.h"
#include "modules/dealing/protocol/options.h"
#include "modules/quotes/quotefeedmodule.h"
#include "modules/quotes/transport/quoteexceptions.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTextCodec>
#include <QThread>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <ctime>

namespace {
// Taken by the constructor that is given no options, so a change reaches objects built afterwards.
CTransportObject::Options g_defaults;

// Nothing answers outside this machine: every default server is local.
const char kRtFirst[] = "127.0.0.1";
const char kRtSecond[] = "localhost";
const char kHtFirst[] = "127.0.0.1";
const char kHtSecond[] = "localhost";
// The partner's servers have defaults of their own.
const char kPartnerRtFirst[] = "127.0.0.2";
const char kPartnerRtSecond[] = "127.0.0.3";
const char kPartnerHtFirst[] = "127.0.0.2";
const char kPartnerHtSecond[] = "127.0.0.3";
// A dealing module answering more accounts than this is not believed.
const int kMaxAccounts = 1024;
const char kDefaultLogin[] = "anonymous";
const char kCompetitionLogin[] = "wk";
const char kDefaultPassword[] = "957";

// A preset path is taken as it stands; otherwise the core is asked for its shared folder. An empty
// result leads the callers to pass a null file to the read helpers, which then return the built-in
// values.
QString configurationFile(CQuoteFeedModule* owner, const QString& preset)
{
    if (!preset.isEmpty())
        return preset;
    if (!owner || !owner->SendCallback())
        return QString();
    const QString folder = GetPathByFolderType(*owner, owner->CoreHandle(), FX_FOLDER_SHARED_SETTINGS);
    // Without a folder from the core there is no file: defaults only.
    if (folder.isEmpty() || !QDir(folder).exists())
        return QString();
    return folder + QStringLiteral("/transport.cfg");
}

QString cacheFile(const QString& preset)
{
    return preset.isEmpty() ? quotes::listNodes::getPathFortrNode("trNode.dat") : preset;
}

// Reads a key, writing its default into the file when it is missing.
int readInteger(inifiles* file, const char* section, const char* key, int fallback)
{
    if (!file)
        return fallback;
    if (!file->paramIsExist(section, key))
        file->WriteInteger(section, key, fallback);
    return file->ReadInteger(section, key, fallback);
}

QByteArray readText(inifiles* file, const char* section, const char* key, const char* fallback, bool writeDefault)
{
    if (!file)
        return QByteArray(fallback);
    if (!file->paramIsExist(section, key)) {
        // The file, opened for creation, writes every key it is asked for
        // that it lacks: a key whose default must stay out is not asked.
        if (!writeDefault)
            return QByteArray(fallback);
        file->WriteString(section, key, fallback);
    }
    char value[1024] = {};
    file->ReadString(section, key, fallback, value, sizeof(value));
    return QByteArray(value);
}

// The field must hold 1024 bytes. It is zeroed in full and at most 1023 bytes are copied, so it
// ends in a zero and a longer name is cut.
void copyHost(char* field, const QByteArray& text)
{
    std::memset(field, 0, 1024);
    std::strncpy(field, text.constData(), 1023);
}
} // namespace

void CTransportObject::setDefaultOptions(const Options& options)
{
    g_defaults = options;
}

CTransportObject::Options CTransportObject::defaultOptions()
{
    return g_defaults;
}

CTransportObject::CTransportObject(CQuoteFeedModule* owner) : CTransportObject(owner, g_defaults)
{
}

CTransportObject::CTransportObject(CQuoteFeedModule* owner, const Options& options)
    : m_owner(owner), m_options(options), m_rtSession(options.realTime), m_histSession(options.history),
      m_thread(QStringLiteral("Th_transp"), options.thread, QThread::LowestPriority)
{
    // Needed before setupServers(), which reads addresses, login and password through this path.
    m_configPath = configurationFile(owner, options.configFile);
    m_realTime.reset(new quotes::RealTimeClient(owner, m_rtSession, cacheFile(options.cacheFile), &m_rules));
    m_history.reset(new quotes::HistoryClient(owner, m_histSession));
    // A failure in here is logged and the object still comes into being, possibly with clients the
    // worker does not know.
    try {
        setupServers();
        quotes::HistoryClient* history = m_history.get();
        quotes::RealTimeClient* realTime = m_realTime.get();
        // Each client calls the other through a captured raw pointer, so both must live as long as
        // either can be called.
        m_realTime->setHistObj([history] { return history->statusText(); });
        m_history->attachRealTimeClient([realTime] { realTime->updateStatusBarInfo(); });
        // Registered once servers and callbacks are in place. The worker visits its clients in
        // this order, history before real time.
        m_thread.registerClient(m_history.get());
        m_thread.registerClient(m_realTime.get());
    } catch (const std::exception& e) {
        if (m_owner)
            m_owner->ShowLogInfo(1, 4, QStringLiteral("CTransportObject: ") + QString::fromLocal8Bit(e.what()));
    }
}

CTransportObject::~CTransportObject()
{
    try {
        if (m_thread.isRunning())
            stopWork();
    } catch (const std::exception&) {
        // The connections are going away with the object.
    }
    // Done after the worker has stopped and before the clients are destroyed, as the worker's list
    // does not own them. A client that was not registered is simply not found.
    m_thread.unregisterClient(m_realTime.get());
    m_thread.unregisterClient(m_history.get());
}

// Fills the ports and addresses and leaves the other fields alone, which is why callers zero the
// structure first. Missing keys are written to the file with their defaults, so one call leaves a
// complete section behind. The partner flag changes the default addresses but not the default
// ports.
bool CTransportObject::loadAddress(const char* section, TransportConfig& config, bool partner)
{
    std::unique_ptr<inifiles> file;
    if (!m_configPath.isEmpty())
        file.reset(new inifiles(m_configPath.toLocal8Bit().constData(), true));
    config.portRtFirst = readInteger(file.get(), section, "Port RT First", 2020);
    config.portRtSecond = readInteger(file.get(), section, "Port RT Second", 2020);
    config.portHtFirst = readInteger(file.get(), section, "Port HT First", 2022);
    config.portHtSecond = readInteger(file.get(), section, "Port HT Second", 2022);
    copyHost(config.addressRtFirst,
             readText(file.get(), section, "Address RT First", partner ? kPartnerRtFirst : kRtFirst, true));
    copyHost(config.addressRtSecond,
             readText(file.get(), section, "Address RT Second", partner ? kPartnerRtSecond : kRtSecond, true));
    copyHost(config.addressHtFirst,
             readText(file.get(), section, "Address HT First", partner ? kPartnerHtFirst : kHtFirst, true));
    copyHost(config.addressHtSecond,
             readText(file.get(), section, "Address HT Second", partner ? kPartnerHtSecond : kHtSecond, true));
    return true;
}

void CTransportObject::addRemoteServers(const TransportConfig& config)
{
    m_rtSession.addRemoteServer(RemoteAddress(config.addressRtFirst, unsigned(config.portRtFirst)));
    m_rtSession.addRemoteServer(RemoteAddress(config.addressRtSecond, unsigned(config.portRtSecond)));
    m_histSession.addRemoteServer(RemoteAddress(config.addressHtFirst, unsigned(config.portHtFirst)));
    m_histSession.addRemoteServer(RemoteAddress(config.addressHtSecond, unsigned(config.portHtSecond)));
}

// Empties and refills the sessions' server lists, so it runs before the worker is first started or
// while it is stopped.
void CTransportObject::setupServers()
{
    m_rtSession.clearServers();
    m_histSession.clearServers();
    m_rules.mode.store(m_owner ? m_owner->mode() : 0);
    // With a configuration in force the file is not read: login, password and education keep the
    // values of the last reading.
    if (m_config) {
        addRemoteServers(*m_config);
        return;
    }
    auto address = std::make_unique<TransportConfig>();
    std::memset(address.get(), 0, sizeof(TransportConfig));
    loadAddress("Address FxV1", *address);
    std::unique_ptr<inifiles> file;
    if (!m_configPath.isEmpty())
        file.reset(new inifiles(m_configPath.toLocal8Bit().constData(), true));
    // Decides merely which login is written as the default; in this mode GetLogin() does not use
    // the name read from the file.
    const bool competition = m_owner && m_owner->mode() == CQuoteFeedModule::ModeCompetition;
    // Cut before decoding, so the limit is 254 bytes of the local encoding, not 254 characters.
    m_login = QString::fromLocal8Bit(
        readText(file.get(), "Login", "Name", competition ? kCompetitionLogin : kDefaultLogin, true).left(254));
    // The built-in password stays a default: it is not written to the file.
    m_password = QString::fromLocal8Bit(readText(file.get(), "Login", "Password", kDefaultPassword, false).left(254));
    const int education = readInteger(file.get(), "EDUCATION", "Enable", 0);
    m_rules.education.store(education);
    if (m_owner)
        m_owner->setEducation(education);
    addRemoteServers(*address);
}

// Tariff 1 takes the partner login from the generator and tariff 0 the normal one; any other value
// gives an empty text. Within tariff 0, competition mode replaces the name from the file.
QString CTransportObject::GetLogin() const
{
    if (m_tariff == 1)
        return m_generator.getLogin();
    if (m_tariff != 0)
        return QString();
    if (m_owner && m_owner->mode() == CQuoteFeedModule::ModeCompetition)
        return QString::fromLatin1(kCompetitionLogin);
    return m_login;
}

QString CTransportObject::GetPassword() const
{
    if (m_tariff == 1)
        return m_generator.getPassword();
    // Unlike the login, the password does not depend on competition mode.
    return m_tariff == 0 ? m_password : QString();
}

// Called by startWork() while the worker is down, so a new tariff or login takes effect through a
// restart.
void CTransportObject::handCredentials()
{
    // The clients read their own copies at each login.
    const QString login = GetLogin();
    const QString password = GetPassword();
    m_realTime->setCredentials(login, password);
    m_history->setCredentials(login, password);
}

void CTransportObject::setCurrentConfig(const TransportConfig* config)
{
    if (!config) {
        m_config.reset();
        return;
    }
    // The copy is complete before m_config is replaced, so the argument may even point into the
    // set now in force. A fresh object is used, leaving other holders of the old one with
    // unchanged data.
    auto copy = std::make_shared<TransportConfig>();
    std::memcpy(copy.get(), config, sizeof(TransportConfig));
    m_config = copy;
}

// The order matters: the worker has ended before the server lists change, waiting answers go out
// before the announcement, and the configuration is set before setupServers() reads it. A null
// configuration returns to the settings file.
void CTransportObject::ReInitConnection(const TransportConfig* config, bool notify)
{
    ++m_reinitCount;
    stopWork(true);
    if (notify && m_owner && m_owner->SendCallback())
        m_owner->SendCallback()(m_owner->CoreHandle(), CORE_REINIT_CONNECTION, 0, 0);
    setCurrentConfig(config);
    setupServers();
    startWork();
}

// Asks the core twice, first for the number of dealing interfaces and then for their handles, and
// keeps the handles for ExistPelmor().
void CTransportObject::Init()
{
    if (!m_owner || !m_owner->SendCallback())
        return;
    FX_MESSAGE_CALLBACK send = m_owner->SendCallback();
    coreNameInterface key = fx::MakeInterfaceKey("DEALING", "TOLMAR", "");
    send(m_owner->CoreHandle(), CORE_GET_COUNT_INTERFACE, reinterpret_cast<FX_WPARAM>(&key), 0);
    const int count = int(key.word);
    if (count <= 0 || count > kMaxAccounts)
        return;
    std::vector<void*> handles(size_t(count), nullptr);
    // Built anew, because the first call has put its answer into the key.
    key = fx::MakeInterfaceKey("DEALING", "TOLMAR", "");
    key.word = count;
    key.pointer = handles.data();
    send(m_owner->CoreHandle(), CORE_GET_INTERFACE, reinterpret_cast<FX_WPARAM>(&key), 0);
    // Trusts the second answer no further than the room given: with two slots and an answer of
    // three, two are read. Slots left null are skipped.
    const int found = std::min(int(key.word), count);
    for (int i = 0; i < found; ++i)
        if (handles[size_t(i)])
            m_dealing.push_back(handles[size_t(i)]);
}

// Returns the login of the first account that has option 1 set, going through the dealing modules
// in the order Init() found them. If there is none, the argument is left as it was.
bool CTransportObject::ExistPelmor(QString& login)
{
    if (!m_owner || !m_owner->SendCallback())
        return false;
    FX_MESSAGE_CALLBACK send = m_owner->SendCallback();
    for (void* dealing : m_dealing) {
        fxCountIds ids = {0, 0};
        send(dealing, FXD_GET_COUNT_ACCOUNT, reinterpret_cast<FX_WPARAM>(&ids), 0);
        // The count sizes the array below, so a module answering nothing, a negative number or too
        // many accounts is passed over.
        if (ids.total <= 0 || ids.total > kMaxAccounts)
            continue;
        std::vector<fxdDealAccount> accounts(size_t(ids.total));
        std::memset(accounts.data(), 0, accounts.size() * sizeof(fxdDealAccount));
        fxdListDealAccount list = {ids.total, accounts.data()};
        send(dealing, FXD_GET_LIST_ACCOUNT, reinterpret_cast<FX_WPARAM>(&list), 0);
        // The list may have changed between the two calls. For room of 5, an answer of 7 is read
        // as 5 and one of -1 as 0.
        const int answered = std::max(0, std::min(list.count, ids.total));
        for (int i = 0; i < answered; ++i) {
            const fxdDealAccount& account = accounts[size_t(i)];
            // Kept between 0 and the size of the field, so that the option reader stays inside the
            // record.
            const int optionBytes = std::max(0, std::min(int(account.optionCount), int(sizeof(account.options))));
            if (!options::Client(account.options, optionBytes).GetOption(1))
                continue;
            const QString name =
                QString::fromLocal8Bit(account.login, int(strnlen(account.login, sizeof(account.login)))).toUpper();
            // Each KOI8-R byte becomes one character of the text, so a later conversion to Latin-1
            // gives back exactly those bytes. Without the codec the upper-case name is passed on
            // as it is.
            if (QTextCodec* koi8 = QTextCodec::codecForName("KOI8-R"))
                login = QString::fromLatin1(koi8->fromUnicode(name));
            else
                login = name;
            return true;
        }
    }
    return false;
}

// Compares the accounts found with m_tariff and reconnects just when they disagree: a partner
// account with another tariff switches over, none with tariff 1 switches back. The result is 0 in
// every case, so it tells the caller nothing.
int CTransportObject::checkConnectionType()
{
    QString login;
    if (!ExistPelmor(login)) {
        if (m_tariff == 1) {
            // Changed before ReInitConnection(), whose startWork() chooses the login by it.
            m_tariff = 0;
            // Moved to a local, so the saved set outlives the reconnection and m_saved is empty
            // for the next switch.
            std::unique_ptr<TransportConfig> saved = std::move(m_saved);
            ReInitConnection(saved.get(), false);
        }
        return 0;
    }
    if (m_tariff == 1)
        return 0;
    {
        // The partner's fixed texts, settings with the built-in defaults;
        // like the password they stay out of the file unless set there.
        std::unique_ptr<inifiles> file;
        // The enclosing block closes this file before loadAddress() opens the same path again.
        if (!m_configPath.isEmpty())
            file.reset(new inifiles(m_configPath.toLocal8Bit().constData(), true));
        m_generator.setFixedTexts(readText(file.get(), "Partner", "Prefix", transport::kPartnerPrefix, false),
                                  readText(file.get(), "Partner", "Suffix", transport::kPartnerSuffix, false));
    }
    m_generator.setLogin(login);
    m_tariff = 1;
    auto partner = std::make_unique<TransportConfig>();
    std::memset(partner.get(), 0, sizeof(TransportConfig));
    loadAddress("Address PelmorFxV1", *partner, true);
    // No set in force means the addresses came from the file. They are loaded into one here,
    // because the way back needs something to restore.
    if (!m_config) {
        auto current = std::make_unique<TransportConfig>();
        std::memset(current.get(), 0, sizeof(TransportConfig));
        loadAddress("Address FxV1", *current);
        setCurrentConfig(current.get());
    }
    m_saved = std::make_unique<TransportConfig>(*m_config);
    // The partner's servers replace those of whatever set is in force.
    auto mixed = std::make_unique<TransportConfig>(*m_config);
    // Copies the bytes in front of the news member, so news and what follows keep their current
    // values. A server field placed behind it would not be switched.
    std::memcpy(mixed.get(), partner.get(), offsetof(TransportConfig, news));
    ReInitConnection(mixed.get(), false);
    return 0;
}

void CTransportObject::setProxyParams(const mwiProxyState& proxy)
{
    m_proxy = proxy;
    ++m_proxyChanges;
    if (proxy.enabled) {
        // The fixed fields may be filled to their last byte without a closing zero, so each length
        // is bounded by the field's size.
        const QByteArray server(proxy.server, int(strnlen(proxy.server, sizeof(proxy.server))));
        const RemoteAddress address(server.constData(), unsigned(proxy.port));
        const QString user = QString::fromLatin1(proxy.login, int(strnlen(proxy.login, sizeof(proxy.login))));
        const QString password =
            QString::fromLatin1(proxy.password, int(strnlen(proxy.password, sizeof(proxy.password))));
        m_history->setProxy(address, user, password);
        m_realTime->setProxy(address, user, password);
    } else {
        m_history->setNoProxy();
        m_realTime->setNoProxy();
    }
}

void CTransportObject::StartSocketConnect()
{
    if (m_owner) {
        // Fetched before the start requests below, so the first attempt already uses it. If there
        // is no owner or no answer, the earlier proxy setting stays.
        mwiProxyState proxy;
        if (m_owner->GetProxyData(&proxy))
            setProxyParams(proxy);
    }
    m_connectRequested = true;
    m_history->prepareStartConnection();
    m_realTime->prepareStartConnection();
}

// Requests the stop and then waits for both sessions to report it. If the time runs out while the
// worker still runs, it returns and leaves the sessions to the worker.
void CTransportObject::StopSocketConnect()
{
    m_connectRequested = false;
    m_history->prepareStopConnection();
    m_realTime->prepareStopConnection();
    auto stopped = [this] {
        return m_rtSession.state() == quotes::RemoteSession::Stopped &&
            m_histSession.state() == quotes::RemoteSession::Stopped;
    };
    if (!m_thread.isRunning()) {
        // No worker to act on the requests: stop both here.
        m_history->stopConnection();
        m_realTime->stopConnection();
        return;
    }
    // The worker stops them on its next pass; a worker that hangs must not
    // hang the GUI with it.
    QDeadlineTimer deadline(m_options.stopWaitMs);
    // Looks every 5 ms and gives up early when the thread ends, since nobody would then act on the
    // requests.
    while (!stopped() && !deadline.hasExpired() && m_thread.isRunning())
        QThread::msleep(5);
    // The worker can end between the request and its next pass. With it gone, this thread may stop
    // the sessions itself without two threads using them.
    if (!m_thread.isRunning() && !stopped()) {
        m_history->stopConnection();
        m_realTime->stopConnection();
    }
}

void CTransportObject::startWork()
{
    if (!m_thread.isRunning()) {
        // Credentials and start requests are in place before the thread runs, so its first pass
        // finds both. When the worker is already running, none of this is repeated.
        handCredentials();
        StartSocketConnect();
        m_thread.startWork();
    }
    DeliveryObject::getInstance()->m_enabled = true;
}

// Ends in a fixed order: delivery off, connections stopped, worker joined, connections closed
// again from here, and last the queue cleared. Afterwards delivery stays off until startWork().
void CTransportObject::stopWork(bool answerWaiting)
{
    DeliveryObject::getInstance()->m_enabled = false;
    StopSocketConnect();
    try {
        m_thread.stopSignal();
        m_thread.join();
    } catch (const std::exception&) {
        if (m_owner)
            m_owner->ShowLogInfo(1, 5, QStringLiteral("CTransportObject::stopWork"));
    }
    // With the worker gone the connections are closed here.
    m_history->stopConnection();
    m_realTime->stopConnection();
    if (answerWaiting) {
        // Delivered here, before the switch is announced: nothing of the old
        // servers arrives after it.
        DeliveryObject::getInstance()->m_enabled = true;
        // Handles the queued work events of this one receiver at once, in the calling thread;
        // events of other types or receivers stay in the queue.
        QCoreApplication::sendPostedEvents(DeliveryObject::getInstance(), WorkEvent::Type);
        DeliveryObject::getInstance()->m_enabled = false;
    }
    // Whatever is still queued is discarded, so that no result of the stopped connections turns up
    // after a restart.
    DeliveryObject::getInstance()->removePostedEvents();
}

void CTransportObject::startMainWindow()
{
    m_realTime->updateStatusBarInfo();
    startWork();
}

void CTransportObject::changeDesktop(int state)
{
    if (state == 1)
        m_history->onChangeDesktop();
}

// Gives 21:05 UTC on the Friday of the current or the preceding days. For a Wednesday at 15:30 it
// goes back to 00:00, then 5 days to Friday 00:00, and adds 21 hours and 5 minutes; a Friday goes
// back 0 days.
time_t CTransportObject::CreateFriday(time_t t)
{
    tm fields = {};
    // A time that cannot be broken into fields is returned unchanged.
    if (!gmtime_r(&t, &fields))
        return t;
    static const int back[7] = {2, 3, 4, 5, 6, 0, 1}; // Sunday first
    const time_t dayStart = t - (fields.tm_hour * 3600 + fields.tm_min * 60 + fields.tm_sec);
    return dayStart - time_t(back[fields.tm_wday]) * 86400 + 21 * 3600 + 5 * 60;
}

int CTransportObject::GetPrecis(const coreNameInstrument* identity, int32_t* digits)
{
    // Returns 1 without writing when a pointer is missing, and 0 once the digits are stored.
    if (!identity || !digits)
        return 1;
    *digits = m_realTime->nodes().getPrices(quotes::instrumentName(*identity).constData(), identity->symbol[0]);
    return 0;
}

void CTransportObject::GetSymbolData(const CORE_OBJECT_SYSTEM* requester, coreDataRequest* request)
{
    if (!requester || !request)
        return;
    const coreNameInstrument& identity = request->instrument;
    if (m_owner)
        m_owner->ShowLogInfo(
            1, 2,
            QStringLiteral("CTransportObject::GetSymbolData from %1 to %2 %3 %4 %5 %6 tag %7")
                .arg(request->from)
                .arg(request->to)
                .arg(QString::fromLocal8Bit(quotes::instrumentName(identity)))
                .arg(QString::fromLatin1(identity.symbol, int(strnlen(identity.symbol, sizeof(identity.symbol)))))
                .arg(QChar::fromLatin1(identity.period.letter))
                .arg(identity.period.count)
                .arg(request->tag));
    if (identity.period.letter != 'I' || identity.period.count != 0) {
        m_history->addJobForHist(requester, request);
        return;
    }
    // Changes are made in the caller's own request: a count of 0 or less becomes 1000.
    if (request->count < 1)
        request->count = 1000;
    // Competition mode moves the start to the Friday computed from the history clock and keeps the
    // given end. In other modes both limits become 0.
    if (m_owner && m_owner->mode() == CQuoteFeedModule::ModeCompetition) {
        request->from = int32_t(CreateFriday(quotes::historyClock()));
    } else {
        request->from = 0;
        request->to = 0;
    }
    m_realTime->addJobForHist(requester, request);
    m_realTime->addElstInstrumentJob(&identity);
}

// Hands each message to the client that serves it. The result is 0 for handled and unknown
// messages and for missing pointers alike, so callers must look at their output records instead.
int CTransportObject::ReceiveInterfaceMessage(int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    // The cast is made for all messages, but wparam is a requester in some of them only; the other
    // cases cast it to their own type.
    auto* requester = reinterpret_cast<const CORE_OBJECT_SYSTEM*>(wparam);
    switch (message) {
    case FXTR_GET_COUNT_INSTRUMENT:
        if (wparam)
            *reinterpret_cast<int32_t*>(wparam) = m_realTime->nodes().count();
        return 0;
    case FXTR_GET_LIST_INSTRUMENT:
        m_realTime->getListInstrument(reinterpret_cast<fxtrListInstrument*>(wparam));
        return 0;
    case FXTR_GET_COUNT_INTERVAL:
        m_realTime->getListCountInterval(reinterpret_cast<const coreNameInstrument*>(wparam),
                                         reinterpret_cast<int32_t*>(lparam));
        return 0;
    case FXTR_GET_LIST_INTERVAL:
        m_realTime->getListInterval(reinterpret_cast<const coreNameInstrument*>(wparam),
                                    reinterpret_cast<fxtrInterval*>(lparam));
        return 0;
    case FXTR_SUBSCRIBE_SYMBOL_LIST:
        m_realTime->SubscribeSymbolList(requester);
        return 0;
    case FXTR_UNSUBSCRIBE_SYMBOL_LIST:
        m_realTime->UnSubscribeSymbolList(requester);
        return 0;
    case FXTR_SUBSCRIBE:
        if (requester)
            m_realTime->SubscribeSymbolData(requester, reinterpret_cast<const coreNameInstrument*>(lparam));
        return 0;
    // The parameters are swapped compared with FXTR_SUBSCRIBE: here wparam holds the instrument
    // and lparam the subscriber.
    case FXTR_UNSUBSCRIBE: {
        auto* identity = reinterpret_cast<const coreNameInstrument*>(wparam);
        auto* subscriber = reinterpret_cast<const CORE_OBJECT_SYSTEM*>(lparam);
        if (!identity || !subscriber)
            return 0;
        m_realTime->UnSubscribeSymbolData(subscriber, identity);
        // The history client is told as well, so a subscriber that leaves does not keep jobs
        // waiting there.
        m_history->delJobFromList(subscriber, identity);
        return 0;
    }
    case FXTR_GET_ELST_DATA: {
        auto* identity = reinterpret_cast<const coreNameInstrument*>(wparam);
        auto* out = reinterpret_cast<fxtrElstData*>(lparam);
        if (identity && out) {
            // Filled aside and copied on a result of 0, so a failed lookup leaves the caller's
            // record untouched.
            fxtrElstData data;
            if (m_realTime->nodes().getElstData(quotes::instrumentName(*identity).constData(), identity->symbol[0],
                                                data) == 0)
                *out = data;
        }
        return 0;
    }
    case FXTR_DATA_REQUEST:
        GetSymbolData(requester, reinterpret_cast<coreDataRequest*>(lparam));
        return 0;
    case FXTR_GET_EX_LIST_INSTRUMENT:
        m_realTime->getExListInstrument(reinterpret_cast<fxtrExListInstrument*>(wparam));
        return 0;
    default:
        return 0;
    }
}
