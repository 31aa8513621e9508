/*
 * Connects the news feed with the host core: registers the module, answers the core's messages and
 * events, and starts, stops and redirects the network clients. OnMessage is the way in for
 * requests and receiveEvent for subscribed events; both pass work to the panels, to the history
 * owner behind the chart markers, or to the worker thread that runs the clients. Whether news flow
 * depends on state these paths share: the online switch, competition mode, game mode and the
 * server set. OnCreateInterfaces builds the helpers, OnStart starts them, and OnStop takes them
 * down in a fixed order.
 */
#include "modules/news/newsmodule.h"

#include "modkit/module/interfacekey.h"
#include "modkit/net/deliveryobject.h"
#include "modkit/net/fxproxytester.h"
#include "modkit/net/nettimings.h"
#include "modkit/net/remotesession.h"
#include "modkit/net/workingthread.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/dealingrecords.h"
#include "modkit/records/dparecords.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/newsrecords.h"
#include "modkit/records/propertyrecords.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/settings/inifiles.h"
#include "modkit/settings/xmlworkdata.h"
#include "modkit/sock/testsocketproxyconnect.h"
#include "modkit/text/unicodestring.h"
#include "modkit/ui/desktophelpers.h"
#include "modules/news/client/historynewsowner.h"
#include "modules/news/model/languages.h"
#include "modules/news/newstimings.h"
#include "modules/news/panel/newswidget.h"

#include <QApplication>
#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <vector>

// Q_INIT_RESOURCE must be used outside a namespace, so it has a function of its own before fx_news
// opens.
static void initNewsResources()
{
    Q_INIT_RESOURCE(news);
}

namespace fx_news {

const char* const CNewsModule::REAL = "real";
const char* const CNewsModule::ANONYMOUS = "anonymous";
const char* const CNewsModule::FAKE_PASSWORD = "957";

namespace {

// The constructor gives this context to the base class and addDateToTranslate files the texts
// under it, so both have to use the same constant.
const char kContext[] = "CTranslateNews";
const char kSection[] = "News Server";
const char kDefaultHost[] = "127.0.0.1";
const int kDefaultPort = 2000;
// A dealing module answering more windows than this is not believed.
const int kMaxAccounts = 1024;

struct TextEntry
{
    const char* key;
    const char* english;
};

// English texts by key. Some keys are reached from other places: N0032 is the name key of the
// "rus" entry in the language table. The text of G0ddMM is not a label but the date format
// News::getFullTitle uses, so it must remain a valid date pattern.
const TextEntry kTexts[] = {
    {"C0030Propes", "Properties"},
    {"C0032Right", "Right"},
    {"C0035SetAsDef", "Save as default"},
    {"C0050Close", "Close"},
    {"C0073General", "General"},
    {"C0075Type", "Type"},
    {"C0076", "News"},
    {"C0079", "Dow Jones (Russian+English)"},
    {"C0080", "Bottom"},
    {"C0083", "Refresh"},
    {"C0085", "Sound"},
    {"C0087", "Word wrap"},
    {"C0090", "Default parameters"},
    {"M0177", "Select all"},
    {"N0002", "News streaming"},
    {"N0004", "Type of news"},
    {"N0005", "Provider"},
    {"N0006", "Open headline"},
    {"N0007", "Preview panel position"},
    {"N0009", "News panel"},
    {"N0011", "Preview window"},
    {"N0012", "Preview panel"},
    // The core reads these texts as Latin-1, where 0x85 is no ellipsis.
    {"N0015", "Wait, loading..."},
    {"N0018", "Audio alert for incoming news"},
    {"N0019", "Just for important news"},
    {"N0022Message", "News module properties"},
    {"N0023Message", "Provider of news"},
    {"N0024Message", "Number of headlines received and shown in stream"},
    {"N0026Message", "Audio alert for incoming news"},
    {"N0028Message", "Word wrap relative to window size"},
    {"N0030", "Real news"},
    {"N0031", "Demo news"},
    {"N0032", "Dow Jones (Russian)"},
    {"N0033", "Dow Jones (English)"},
    {"N0035Message", "News stream delivered only after authorization in trade terminal"},
    {"N0036Message",
     "Select news:in preview panel - Enter or click in preview window - Ctrl+Enter or Ctrl+click"},
    {"N0037", "Open in Preview window"},
    {"N0042Message", "Status: processing"},
    {"N0043Message", "Status: waiting for authorization"},
    {"N0044Message", "Status: link error"},
    {"N0045", "Dow Jones (Chinese simp)"},
    {"N0046", "Window"},
    {"N0047", "Color window"},
    {"N0048", "Font"},
    {"N0049", "Color title"},
    {"N0050", "Color Impotant title"},
    {"N0051", "Dow Jones (Chinese trad)"},
    {"M0053", "Undo"},
    {"M0054", "Redo"},
    {"C0109", "Cut"},
    {"C0107", "Copy"},
    {"C0108", "Paste"},
    {"M0264", "Clear"},
    {"N0052", "News preview"},
    {"N0053", "News font"},
    {"C0018FontColor", "Font color"},
    {"N0054", "Background color (main)"},
    {"N0055", "Background color (extra)"},
    {"N0056", "Dow Jones (default language)"},
    {"N0057", "Dow Jones (Portuguese)"},
    {"N0058", "Dow Jones (Portuguese+English)"},
    {"N0059", "Mark all news as read"},
    {"N0060", "The text of this news item could not be loaded. Open the headline again to retry."},
    {"G0ddMM", "MM/dd"},
};

// Copies at most width - 1 bytes into a zeroed field, so the result always ends with a zero: a
// field of 8 bytes takes "News server" as "News se". The width has to be at least 1.
void copyField(char* field, size_t width, const char* text)
{
    std::memset(field, 0, width);
    std::strncpy(field, text, width - 1);
}

// A host text of a fixed-width field, read up to its first NUL or its end.
QByteArray boundedText(const char* field, size_t width)
{
    return QByteArray(field, int(qstrnlen(field, uint(width))));
}

// The capacity counts the closing zero, and all of it is overwritten, so the target must really
// have that many units. With 500, up to 499 units of text are copied.
void writeUnits(unsigned short* target, int capacity, const QString& text)
{
    const int units = std::min(text.size(), capacity - 1);
    std::memset(target, 0, size_t(capacity) * sizeof(unsigned short));
    std::memcpy(target, text.utf16(), size_t(units) * sizeof(unsigned short));
}

// Encodes the picture afresh on each call. An image that cannot be loaded leaves the array empty,
// and the callers then copy nothing.
QByteArray iconBytes()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImage(QStringLiteral(":/newslogo.png")).save(&buffer, "PNG");
    return bytes;
}

// Waits in a local event loop, polled by a timer, until the condition holds
// or the deadline passes; the GUI thread goes on handling events meanwhile.
bool waitPolled(const std::function<bool()>& done, const QDeadlineTimer& deadline)
{
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(int(newsTimings().proxyTestPollMs));
    // The deadline is looked at on each tick of the timer, so a wait may run past it by about one
    // interval.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired())
            loop.quit();
    });
    // A condition that holds already needs no loop, and no events are handled in that case.
    if (done())
        return true;
    poll.start();
    loop.exec();
    // Asked once more after the loop, so the answer tells whether the condition holds now, not why
    // the loop ended.
    return done();
}

} // namespace

CNewsModule::CNewsModule() : CModule("News", 1, 1, 25, "CNewsModule", kContext)
{
    copyField(m_info.name, sizeof(m_info.name), "Zerv.News module");
    copyField(m_info.description, sizeof(m_info.description), "News module");
    m_info.coreVersion = 7;
    m_info.build = 54;
}

// The static module object outlives QApplication: nothing Qt is left here.
CNewsModule::~CNewsModule() = default;

CNewsModule* CNewsModule::instance()
{
    // Null when no module is set or when the current one is of another class.
    return dynamic_cast<CNewsModule*>(GetModule());
}

int CNewsModule::send(void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    FX_MESSAGE_CALLBACK callback = SendCallback();
    // Without a callback the answer is 0, which is also an ordinary answer. Callers that must tell
    // the two apart preset their record and judge by what it holds afterwards.
    return callback ? callback(target, message, wparam, lparam) : 0;
}

void CNewsModule::ShowLogInfo(int type, int level, const QString& text)
{
    // The core's log, when there is one, gets converted type and level codes. The text log gets
    // the message in any case, with the level as given.
    if (Log* log = GetLog())
        log->ShowLogInfo(coreLogMsgType(type), coreLogMsgLevel(level), text);
    TextLog().addMessage(text, level);
}

// ---- settings and servers ---------------------------------------------------

QString CNewsModule::transportConfigPath()
{
    // An empty result means there is no place to look for the file, and the callers then use
    // built-in defaults. The folder is checked here, but not whether the file itself exists.
    if (!SendCallback())
        return QString();
    const QString folder = GetPathByFolderType(*this, CoreHandle(), FX_FOLDER_SHARED_SETTINGS);
    if (folder.isEmpty() || !QDir(folder).exists())
        return QString();
    return folder + QStringLiteral("/transport.cfg");
}

std::shared_ptr<CNewsModule::ServerList> CNewsModule::listNewsServers()
{
    auto list = std::make_shared<ServerList>();
    // A server set stored by setCurrentConfig replaces the settings file completely. Without one
    // the list has exactly two entries, primary and secondary, and the default host and port stand
    // in for what the file does not give.
    if (m_serverSet) {
        for (const TransportServer& server : m_serverSet->news) {
            const QByteArray host = boundedText(server.host, sizeof(server.host));
            list->push_back(RemoteAddress(host.constData(), unsigned(server.port)));
        }
    } else {
        QByteArray first(kDefaultHost);
        QByteArray second(kDefaultHost);
        int firstPort = kDefaultPort;
        int secondPort = kDefaultPort;
        const QString path = transportConfigPath();
        if (!path.isEmpty()) {
            inifiles file(path.toLocal8Bit().constData(), true);
            char text[1024] = {};
            file.ReadString(kSection, "IP", kDefaultHost, text, sizeof(text));
            first = boundedText(text, sizeof(text));
            firstPort = file.ReadInteger(kSection, "Port", kDefaultPort);
            // Cleared so that nothing of the first host is left in the buffer for the second read.
            std::memset(text, 0, sizeof(text));
            file.ReadString(kSection, "Secondary IP", kDefaultHost, text, sizeof(text));
            second = boundedText(text, sizeof(text));
            secondPort = file.ReadInteger(kSection, "Secondary Port", kDefaultPort);
        }
        // A negative port becomes 0, since the cast alone would turn -1 into 4294967295.
        list->push_back(RemoteAddress(first.constData(), unsigned(std::max(firstPort, 0))));
        list->push_back(RemoteAddress(second.constData(), unsigned(std::max(secondPort, 0))));
    }
    ShowLogInfo(0, 2, QStringLiteral("CNewsModule::listNewsServers"));
    return list;
}

std::string CNewsModule::getPassword()
{
    // The built-in value is returned both when there is no settings folder and when the file has
    // no such entry.
    const QString path = transportConfigPath();
    if (path.isEmpty())
        return FAKE_PASSWORD;
    // Opened without the create switch: the setting is read, never written.
    inifiles file(path.toLocal8Bit().constData(), false);
    if (!file.paramIsExist(kSection, "FakePassword"))
        return FAKE_PASSWORD;
    char text[256] = {};
    file.ReadString(kSection, "FakePassword", FAKE_PASSWORD, text, sizeof(text));
    // The length is bounded by the buffer, so the text need not end with a zero.
    return std::string(text, qstrnlen(text, sizeof(text)));
}

void CNewsModule::refreshLogin()
{
    // Worked out in a local and stored once at the end, so another thread reading m_realLogin does
    // not see a passing false while the dealing module is being asked.
    bool real = false;
    if (m_dealing) {
        fxCountIds counts;
        // Cleared first: if nobody answers, both counts stay 0 and the login is taken as not real.
        std::memset(&counts, 0, sizeof(counts));
        send(m_dealing, FXD_GET_COUNT_ACCOUNT, reinterpret_cast<FX_WPARAM>(&counts), 0);
        if (counts.working > 0 && counts.total > 0) {
            // An announced total of 5 gives room for 5 rows, one of 5000 gives room for 1024.
            const int capacity = std::min(counts.total, kMaxAccounts);
            std::vector<fxdDealAccount> accounts(static_cast<size_t>(capacity));
            std::memset(accounts.data(), 0, accounts.size() * sizeof(fxdDealAccount));
            fxdListDealAccount list;
            list.count = capacity;
            list.accounts = accounts.data();
            send(m_dealing, FXD_GET_LIST_ACCOUNT, reinterpret_cast<FX_WPARAM>(&list), 0);
            // The count comes back from the other module and may exceed the room offered, so it is
            // capped again before rows are read. One matching row is enough and ends the loop.
            const int filled = std::min(list.count, capacity);
            for (int i = 0; i < filled && !real; ++i)
                real = accounts[size_t(i)].accountKind == 0 || accounts[size_t(i)].accountKind == 3;
        }
    }
    m_realLogin.store(real);
}

void CNewsModule::setCurrentConfig(const TransportConfig* servers)
{
    // The set is copied, so the caller's record may go away afterwards. Null makes the next
    // listNewsServers call read the settings file again.
    if (servers)
        m_serverSet = std::make_shared<TransportConfig>(*servers);
    else
        m_serverSet.reset();
}

// ---- start, stop, restart ----------------------------------------------------

void CNewsModule::setDelivery(bool on, bool dropQueued)
{
    DeliveryObject* delivery = DeliveryObject::getInstance();
    // Results still queued are removed before the switch changes. Without dropQueued they stay in
    // the queue.
    if (dropQueued)
        delivery->removePostedEvents();
    delivery->m_enabled = on;
}

void CNewsModule::startClients()
{
    if (m_thread)
        m_thread->startWork();
}

void CNewsModule::stopClients()
{
    if (m_thread)
        m_thread->stopWork(0);
}

void CNewsModule::restartClients()
{
    // Offline, no client connects again, whatever asks for the restart.
    if (m_thread && !offlineChosen())
        m_thread->restartClients();
}

void CNewsModule::startModule()
{
    startClients();
}

void CNewsModule::stopModule()
{
    setDelivery(false, false);
    stopClients();
}

// Moves the panels and the history to another server set. Delivery is shut off and its queue
// emptied first, so that no queued result of the old servers arrives while the stores are being
// set up anew. Then the worker stops, the set is swapped, and after that the clients get the new
// list and delivery opens again.
void CNewsModule::hardRestart(const TransportConfig* servers, AfterRestart after)
{
    setDelivery(false, true);
    if (m_thread)
        m_thread->stopWork(newsTimings().hardRestartStop);
    setCurrentConfig(servers);
    // Read after setCurrentConfig, because listNewsServers answers from the set stored there.
    const std::shared_ptr<ServerList> list = listNewsServers();
    for (const PanelPtr& panel : m_panels) {
        panel->setServers(list);
        panel->reinitNewsContainer();
    }
    if (m_history)
        m_history->setServers(*list);
    setDelivery(true, false);
    // Offline the worker stays stopped; going online starts it (setOffLineState).
    if (!m_thread || after == AfterRestart::StayStopped)
        return;
    // StartEvenOffline skips the online check. Otherwise the worker starts only if nobody chose to
    // work offline.
    if (after == AfterRestart::StartEvenOffline || !offlineChosen())
        m_thread->startWork();
}

bool CNewsModule::GetStateConnect()
{
    mwiSetStateConnect state;
    // Preset to offline, so a missing main window or an unanswered message counts as not
    // connected.
    state.online = 0;
    if (m_mainWindow)
        send(m_mainWindow, MWI_GET_STATE_CONNECT, reinterpret_cast<FX_WPARAM>(&state), 0);
    return state.online == 1;
}

bool CNewsModule::offlineChosen()
{
    // Without a main window nobody chose to work offline.
    return m_mainWindow && !GetStateConnect();
}

// Brings the worker in line with the online state after a settings change. The record's contents
// are not read; it only has to be there. With no main window the state counts as offline here and
// the clients stop, unlike in restartClients, where a missing window is not taken as a choice to
// be offline.
int CNewsModule::ChangeGlobalParameters(const void* record)
{
    if (!record)
        return 1;
    // Competition mode keeps the news off whatever else changes; its end
    // starts them again.
    if (GetStateConnect() && !m_competition)
        startClients();
    else
        stopClients();
    return 0;
}

void CNewsModule::setOffLineState(bool online)
{
    // A worker stopped while offline (a proxy or language change, a server
    // change) serves no client that is started: online, it starts again and
    // with it every client. In competition mode the news stay off.
    if (online && m_thread && !m_thread->isWorking()) {
        if (!m_competition)
            startClients();
        return;
    }
    // Reached when the worker runs, when there is none, or when the module goes offline. Each
    // panel passes the mode on to its client, and the worker itself is left as it is.
    for (const PanelPtr& panel : m_panels)
        panel->applyOnlineModeToClient(online);
}

// Game mode uses this and the next two methods together: BackupLang and then SetDefLang on the way
// in, RestorLang on the way out or when the main window closes during game mode.
void CNewsModule::BackupLang()
{
    for (const PanelPtr& panel : m_panels)
        panel->BackupLang();
}

void CNewsModule::SetDefLang()
{
    for (const PanelPtr& panel : m_panels)
        panel->SetDefLang();
}

void CNewsModule::RestorLang()
{
    for (const PanelPtr& panel : m_panels)
        panel->RestoreLang();
}

void CNewsModule::DoAccountAction()
{
    // The login is worked out first, so that the panels and clients starting over below begin with
    // the new value. Offline, restartClients does nothing, but the panels are reinitialised all
    // the same.
    refreshLogin();
    for (const PanelPtr& panel : m_panels)
        panel->reinitNewsContainer();
    restartClients();
    for (const PanelPtr& panel : m_panels)
        panel->updateProps();
}

// ---- proxy test --------------------------------------------------------------

int CNewsModule::DoProxyConnect(mwiTesProxy* record)
{
    // The news servers are tried one after another through the proxy in the record, and each gets
    // a result row. The waits below run nested event loops, so other messages can be handled
    // before this method returns.
    if (!record)
        return 0;
    ShowLogInfo(0, 2, QStringLiteral("CNewsModule::DoProxyConnect"));
    const std::shared_ptr<ServerList> servers = listNewsServers();
    record->count = 0;
    const bool working = m_thread && m_thread->isWorking();
    if (!working)
        ShowLogInfo(0, 2, QStringLiteral("CNewsModule::DoProxyConnect: the news connections are off"));
    std::shared_ptr<fx_common::FxProxyTester> tester;
    // Without a running worker nothing can be tried. No tester is made then, and the servers still
    // get their rows, with the result left at failed.
    if (working) {
        tester = std::make_shared<fx_common::FxProxyTester>(*m_thread, this, unsigned(std::max(record->timeoutSeconds, 0)));
        // One tester serves the whole list: it is registered here, pointed at each server in turn,
        // and unregistered after the last one.
        m_thread->registerClient(tester);
        auto settings = std::make_shared<fx_common::ProxySettings>();
        const QByteArray host = boundedText(record->proxy.server, sizeof(record->proxy.server));
        settings->proxy = RemoteAddress(host.constData(), unsigned(std::max(record->proxy.port, 0)));
        settings->user = boundedText(record->proxy.login, sizeof(record->proxy.login)).toStdString();
        settings->password = boundedText(record->proxy.password, sizeof(record->proxy.password)).toStdString();
        settings->enabled = record->proxy.enabled != 0;
        tester->connector().setTestSettings(settings);
    }
    for (const RemoteAddress& server : *servers) {
        // The count is the index of the next row, so it is checked before that row is touched. At
        // most ten rows are filled.
        if (record->count < 0 || record->count >= 10)
            break;
        // The trader closed the test: no further server is tried.
        if (CTestSocketProxyConnect::stopRequested())
            break;
        mwiOneTestConnections& row = record->rows[record->count];
        std::memset(&row, 0, sizeof(row));
        copyField(row.name, sizeof(row.name), "News server");
        copyField(row.host, sizeof(row.host), server.hostAscii());
        row.port = int32_t(server.port());
        // 1 stands for failure and is the starting value; 0 is set below when the tester reports
        // status 1.
        row.result = 1;
        if (tester) {
            tester->session()->setServers(fx_common::RemoteSession::AddressList{server});
            tester->start();
            // With timeouts of 10 and 20 seconds and a margin of 5, the deadline lies 35 seconds
            // ahead. The sum is widened to 64 bits before it is multiplied, so the milliseconds do
            // not overflow.
            const unsigned seconds = fx_common::netTimings().connectTimeout +
                unsigned(std::max(record->timeoutSeconds, 0)) + newsTimings().proxyTestMarginSeconds;
            const QDeadlineTimer deadline(qint64(seconds) * 1000);
            // Status 3 is seen both before the attempt begins and after it has ended, and this
            // flag tells the two apart: a 3 at the outset goes on waiting, a 3 after some other
            // value ends the wait.
            bool started = false;
            unsigned status = 3;
            waitPolled(
                [&] {
                    status = tester->getStatus();
                    if (status != 3)
                        started = true;
                    // Back at rest after it began: the attempt ended without an answer.
                    // Closed by the trader: the try under way ends now.
                    return status == 1 || status == 2 || (started && status == 3) ||
                        CTestSocketProxyConnect::stopRequested();
                },
                deadline);
            // Judged by the last status polled, so an attempt that failed, was stopped or ran out
            // of time stays at 1.
            row.result = status == 1 ? 0 : 1;
            tester->stop();
            // The next server reuses the same tester, so the old connection is given time to
            // close, for as long as the margin allows.
            waitPolled([&] { return !tester->isConnected(); },
                       QDeadlineTimer(qint64(newsTimings().proxyTestMarginSeconds) * 1000));
        }
        // Raised only after the waits, so the count covers rows whose result stands.
        ++record->count;
    }
    if (tester)
        m_thread->unregisterClient(tester);
    return 0;
}

// ---- documents ---------------------------------------------------------------

namespace {
// Has the core open an XML file and wraps the document at the given node. The caller owns the
// object returned and gives it back through saveDefaultXml or saveSkinsXml, which also close the
// document. Null means that no usable document was obtained.
CXMLWorkData* openDocument(CNewsModule& module, const QString& path, const char* node, const QString& error)
{
    if (path.isEmpty())
        return nullptr;
    coreXmlFile file;
    std::memset(&file, 0, sizeof(file));
    const int capacity = int(sizeof(file.path) / sizeof(file.path[0]));
    // One unit of the field is needed for the closing zero, so a path exactly as long as the field
    // is refused already.
    if (path.size() > capacity - 1) {
        // Never a cut path: it would name another file.
        module.ShowLogInfo(1, 4, error + QStringLiteral(": path too long"));
        return nullptr;
    }
    // The record was zeroed above, so the path needs no terminator of its own.
    for (int i = 0; i < path.size(); ++i)
        file.path[i] = path.at(i).unicode();
    FX_MESSAGE_CALLBACK send = module.SendCallback();
    if (!send)
        return nullptr;
    send(module.CoreHandle(), CORE_OPEN_XML, reinterpret_cast<FX_WPARAM>(&file), 0);
    // Copied out of the packed record: a reference to it would be misaligned.
    void* const document = file.document;
    // Still null from the clearing above when the core supplied no document.
    if (!document)
        return nullptr;
    try {
        auto access = std::make_unique<CXMLWorkData>(module.CoreHandle(), document, node, send);
        // Without the wanted node the document is closed at once, because the caller gets null and
        // so has nothing to close it with.
        if (!access->node()) {
            send(module.CoreHandle(), CORE_CLOSE_XML, reinterpret_cast<FX_WPARAM>(document), 0);
            module.ShowLogInfo(1, 5, error);
            return nullptr;
        }
        // Ownership passes to the caller here; until this point the smart pointer would have
        // deleted the wrapper.
        return access.release();
    } catch (...) {
        module.ShowLogInfo(1, 5, error);
        return nullptr;
    }
}
} // namespace

CXMLWorkData* CNewsModule::getDefaultXml()
{
    if (!m_mainWindow)
        return nullptr;
    auto folders = std::make_unique<mwiGetWorkFolder>();
    std::memset(folders.get(), 0, sizeof(*folders));
    // A non-zero answer counts as failure. A message nobody answers gives 0 but leaves the path
    // empty, which the check below catches.
    if (send(m_mainWindow, MWI_GET_WORK_FOLDER, reinterpret_cast<FX_WPARAM>(folders.get()), 0) != 0)
        return nullptr;
    const QString folder = fromUnicodeField(folders->paths[0], 1024);
    if (folder.isEmpty())
        return nullptr;
    return openDocument(*this, folder + QStringLiteral("/etc/news.vdd"), "DefaultParameterNews",
                        QStringLiteral("CNewsModule::getDefaultXml Error"));
}

CXMLWorkData* CNewsModule::getSkinsXml(const QString& path)
{
    return openDocument(*this, path, "MainWindow", QStringLiteral("CNewsModule::getSkinsXml Error"));
}

void CNewsModule::saveDefaultXml(CXMLWorkData* access)
{
    if (!access)
        return;
    // The document address is taken out before the wrapper is deleted, and the document is closed
    // after that, so the wrapper does not outlive it. No writeParameters call is made here,
    // whatever the method's name suggests.
    void* document = access->document();
    delete access;
    if (document)
        send(CoreHandle(), CORE_CLOSE_XML, reinterpret_cast<FX_WPARAM>(document), 0);
}

void CNewsModule::saveSkinsXml(CXMLWorkData* access)
{
    saveDefaultXml(access);
}

void CNewsModule::getCurrentSkin(mwiSkinDate& out) const
{
    // Before the first skin message the caller gets a record of zeros.
    if (m_skin)
        out = *m_skin;
    else
        std::memset(&out, 0, sizeof(out));
}

// ---- panels and chart stores -------------------------------------------------

bool CNewsModule::isMyNewsWidget(const CNewsWidget* panel) const
{
    return findPanel(panel) != nullptr;
}

CNewsWidget* CNewsModule::findPanel(const void* pointer) const
{
    // The address is compared and not followed, so one that belongs to no panel in the list gives
    // null. Message handlers that use a panel address from the core get their panel through here.
    if (!pointer)
        return nullptr;
    for (const PanelPtr& panel : m_panels)
        if (panel.get() == pointer)
            return panel.get();
    return nullptr;
}

std::shared_ptr<HistoryNewsOwner> CNewsModule::getHistoryNews()
{
    // Made on first need, and only possible while the thread and the proxy connector exist, that
    // is between OnCreateInterfaces and OnStop. Otherwise the result is null, and callers have to
    // check it. The owner also gets a callback into this module, through which it has a store
    // announced to the charts.
    if (!m_history && m_thread && m_proxy)
        m_history = std::make_shared<HistoryNewsOwner>(*m_thread, *m_proxy, *listNewsServers(),
                                                       [this](const std::shared_ptr<NewsContainer>& store) {
                                                           announceContainer(store);
                                                       });
    return m_history;
}

void CNewsModule::sendUpdateForContainer(NewsContainer* store, bool whole)
{
    if (!store)
        return;
    coreUpdateDpa update;
    std::memset(&update, 0, sizeof(update));
    update.kind = whole ? 1 : 0;
    send(CoreHandle(), CORE_UPDATE_DPA, reinterpret_cast<FX_WPARAM>(store->dpaHandle()),
         reinterpret_cast<FX_LPARAM>(&update));
}

void CNewsModule::sendStartWorkForContainer(NewsContainer* store)
{
    if (store)
        send(CoreHandle(), CORE_START_WORK, reinterpret_cast<FX_WPARAM>(store->dpaHandle()), 0);
}

void CNewsModule::sendStopWorkForContainer(NewsContainer* store)
{
    if (store)
        send(CoreHandle(), CORE_STOP_WORK, reinterpret_cast<FX_WPARAM>(store->dpaHandle()), 0);
}

void CNewsModule::announceContainer(const std::shared_ptr<NewsContainer>& store)
{
    // The context is gone after OnStop, and from then on nothing is announced.
    QObject* context = m_guiContext.get();
    if (!context || !store)
        return;
    // Queued, so the body runs later in the thread of the context, whichever thread called. The
    // lambda holds the store by shared pointer, which keeps it alive until then. If the context is
    // destroyed first, Qt drops the call.
    QMetaObject::invokeMethod(
        context,
        [this, store] {
            // refreshDpa replaces the array of points behind the header, so it runs between the
            // stop and start messages. The update message follows once the new points are in
            // place.
            sendStopWorkForContainer(store.get());
            store->refreshDpa();
            sendStartWorkForContainer(store.get());
            sendUpdateForContainer(store.get(), true);
        },
        Qt::QueuedConnection);
}

int CNewsModule::createIndicator(coreCreateIndicator* record)
{
    if (!record)
        return 1;
    QByteArray code;
    const int capacity = int(sizeof(record->instrument.name) / sizeof(record->instrument.name[0]));
    // The code arrives in wide units and is narrowed to bytes. The loop ends at a zero or at the
    // end of the field, so a field filled to the last unit needs no terminator.
    for (int i = 0; i < capacity && record->instrument.name[i]; ++i)
        code += char(record->instrument.name[i]);
    // A name outside the language table is turned down before a store is made for it.
    if (Languages::all.indexOf(code.constData()) < 0)
        return 1;
    const std::shared_ptr<HistoryNewsOwner> history = getHistoryNews();
    if (!history)
        return 1;
    const std::shared_ptr<NewsContainer> store = history->createContainer(code.toStdString(), record->dpa);
    // The core gets the raw address as its handle. When it comes back in a later message, the
    // history owner is asked about it before the store is used.
    record->object = store.get();
    // The time limits are optional. Without them the store is created but no history is requested.
    // Both are read as seconds since 1970.
    if (record->argument1) {
        const auto* limits = reinterpret_cast<const coreLimitTimeForData*>(record->argument1);
        const DateRange range(QDateTime::fromSecsSinceEpoch(limits->first),
                              QDateTime::fromSecsSinceEpoch(limits->second));
        history->requestHistory(code.toStdString(), range);
    }
    return 0;
}

int CNewsModule::deleteIndicator(NewsContainer* store)
{
    if (!store)
        return 1;
    const std::shared_ptr<HistoryNewsOwner> history = getHistoryNews();
    if (!history)
        return 1;
    try {
        // A store the owner does not know ends in the exception and is answered with 1.
        history->freeContainer(store);
    } catch (const NewsContainerNotFoundException&) {
        return 1;
    }
    return 0;
}

int CNewsModule::createComponent(void* pointer)
{
    auto* record = static_cast<CREATEWINDOWCOMPONENT*>(pointer);
    if (!record)
        return 0;
    try {
        // The window addresses come from outside, so they are looked up among the living widgets
        // before use. An unknown host ends the creation with a null component, while an unknown
        // client is merely left out.
        const QWidgetList widgets = QApplication::allWidgets();
        QWidget* host = reinterpret_cast<QWidget*>(record->parentWindow);
        QWidget* client = reinterpret_cast<QWidget*>(record->clientWindow);
        if (!host || !widgets.contains(host)) {
            ShowLogInfo(1, 4, QStringLiteral("CNewsModule::ReceiveMessageWrap FX_WINDOWCOMPONENT_CREATE"));
            record->component = nullptr;
            return 0;
        }
        if (client && !widgets.contains(client))
            client = nullptr;
        // The host frame deletes its children: a panel it deleted leaves the
        // list, and the list never deletes a panel that is gone.
        auto* raw = new CNewsWidget(host, client);
        // Whichever side deletes the panel clears this shared flag first. If the list lets go, the
        // deleter clears it, and the destroyed handler then finds false and leaves the list alone.
        // If the frame deletes the panel, the handler clears it, and the deleter that remove_if
        // sets off skips its delete.
        auto alive = std::make_shared<bool>(true);
        PanelPtr panel(raw, [alive](CNewsWidget* gone) {
            if (*alive) {
                *alive = false;
                delete gone;
            }
        });
        // Only a deletion by the frame reaches the list here; the list's own
        // deletions have marked the panel gone already.
        QObject::connect(raw, &QObject::destroyed, m_guiContext.get(), [this, raw, alive] {
            if (!*alive)
                return;
            *alive = false;
            m_panels.remove_if([raw](const PanelPtr& p) { return p.get() == raw; });
        });
        record->component = raw;
        panel->setVisible(true);
        m_panels.push_back(panel);
    } catch (...) {
        ShowLogInfo(1, 5, QStringLiteral("CNewsModule::ReceiveMessageWrap FX_WINDOWCOMPONENT_CREATE"));
    }
    return 0;
}

void CNewsModule::subscribeInModuleName(const char* event)
{
    coreSubscribeEvent record;
    std::memset(&record, 0, sizeof(record));
    copyField(record.name, sizeof(record.name), event);
    // RegisterInterface has to have run before this, because the subscription carries the handle
    // it returned.
    record.handle = m_componentHandle;
    record.object = this;
    record.mask = -1;
    send(CoreHandle(), CORE_SUBSCRIBE_EVENT, reinterpret_cast<FX_WPARAM>(&record), 0);
}

void CNewsModule::GetInterface()
{
    // Called at start and again when the main window has loaded. A search without result leaves
    // the earlier pointer as it was, so an interface found once is not lost.
    if (void* found = fx::FindInterface(SendCallback(), CoreHandle(), iface::MainWindow, iface::OwnerTolmar, ""))
        m_mainWindow = found;
    if (void* found =
            fx::FindInterface(SendCallback(), CoreHandle(), iface::Dealing, iface::OwnerTolmar, iface::DealingObject))
        m_dealing = found;
    subscribeInModuleName("SkinEventData");
}

void CNewsModule::ReadNameCompanyData()
{
    void* answer = nullptr;
    send(CoreHandle(), CORE_GET_NAME_COMPANY, reinterpret_cast<FX_WPARAM>(&answer), 0);
    // The full size of m_company is copied, so the block behind the answered address must be at
    // least that long.
    if (answer)
        std::memcpy(m_company.data(), answer, m_company.size());
}

// ---- life cycle --------------------------------------------------------------

void CNewsModule::addDateToTranslate()
{
    for (const TextEntry& entry : kTexts)
        InsertTranslate(kContext, entry.key, entry.english);
}

int CNewsModule::OnCreateInterfaces(int, char**)
{
    initNewsResources();
    // The library may stay loaded from an earlier core: every run starts afresh.
    m_stopped = false;
    m_competition = false;
    m_gameMode = 0;
    m_serverSet.reset();
    m_realLogin.store(false);
    m_skin.reset();
    m_company.fill(0);
    // announceContainer posts its calls to this object and the panels' destroyed signals are tied
    // to it, so destroying it cuts off both.
    m_guiContext = std::make_unique<QObject>();
    // A pass only looks at the sockets; between passes the worker waits on
    // them and on its wake-up until the clients' next duty (they all tell
    // it), so an idle connection costs no wake-ups. The 250 ms pause is left
    // for a client that cannot tell (the proxy test).
    if (!m_thread)
        m_thread = std::make_unique<fx_common::WorkingThread>(QStringLiteral("Th_newssocket"), 250, 0,
                                                              QThread::LowestPriority);
    if (!m_proxy)
        m_proxy = std::make_unique<fx_common::ProxyConnector>(this);
    // The handle is the receiver in later subscriptions and is compared with the receiver of skin
    // events, so it is fetched here, before OnStart subscribes.
    m_componentHandle = RegisterInterface(iface::WindowComponent, iface::OwnerTolmar, iface::NewsComponent, this);
    SetOwnInterface(m_componentHandle);
    addDateToTranslate();
    coreCreateEvent event;
    std::memset(&event, 0, sizeof(event));
    copyField(event.name, sizeof(event.name), "NewsEvent");
    send(CoreHandle(), CORE_CREATE_EVENT, reinterpret_cast<FX_WPARAM>(&event), 0);
    return 0;
}

int CNewsModule::OnStart(int, char**)
{
    // Comes first because the steps below need what it finds: the proxy connector takes the main
    // window, and refreshLogin asks the dealing module.
    GetInterface();
    subscribeInModuleName(kGameModeEventName);
    subscribeInModuleName("Tolmar Competition Mode");
    // The login must follow the accounts also while no panel is open.
    subscribeInModuleName(DealingEventName);
    if (m_proxy)
        m_proxy->setMainWindowHandle(m_mainWindow);
    refreshLogin();
    startModule();
    ShowLogInfo(1, 0, QStringLiteral("CNewsModule::ReceiveMessageWrap CORE_START_MODULE out"));
    return 0;
}

int CNewsModule::OnMainWindowLoaded(FX_WPARAM, FX_LPARAM)
{
    // OnStart starts the clients without touching the delivery switch, and it is turned on here.
    // The interfaces are then looked up again, which picks up those not found at start, and the
    // login is worked out anew with them.
    setDelivery(true, false);
    GetInterface();
    if (m_proxy)
        m_proxy->setMainWindowHandle(m_mainWindow);
    refreshLogin();
    ReadNameCompanyData();
    return 0;
}

int CNewsModule::OnStop()
{
    // Taken down from the users to what they use: delivery and the worker stop, then the history
    // owner and the panels go, then the context. The thread and the proxy connector come last,
    // since the history owner was built with references to both.
    stopModule();
    // The coordinator unregisters its client from the thread it still finds.
    m_history.reset();
    m_panels.clear();
    m_guiContext.reset();
    m_thread.reset();
    m_proxy.reset();
    ShowLogInfo(1, 0, QStringLiteral("CNewsModule::ReceiveMessageWrap CORE_STOP_MODULE out"));
    return 0;
}

// ---- messages ----------------------------------------------------------------

int CNewsModule::receiveEvent(void* pointer)
{
    auto* event = static_cast<FXEvent*>(pointer);
    // Set when the main window closes and cleared in OnCreateInterfaces, so events in between are
    // refused with -1.
    if (m_stopped)
        return -1;
    if (!event)
        return 0;
    switch (event->code) {
    case GAME_MODE_ON: {
        const auto* servers = static_cast<const TransportConfig*>(event->payload);
        // Without a server set the mode does not change and the answer is 1.
        if (!servers)
            return 1;
        m_gameMode = 1;
        // The local replay servers: game mode has its news also offline.
        hardRestart(servers, AfterRestart::StartEvenOffline);
        BackupLang();
        SetDefLang();
        if (m_mainWindow)
            send(m_mainWindow, NI_UPDATE_NEWS_DATA, 0, 0);
        return 0;
    }
    case GAME_MODE_OFF: {
        const auto* servers = static_cast<const TransportConfig*>(event->payload);
        if (!servers)
            return 1;
        m_gameMode = 0;
        // The panels get their language back before hardRestart calls reinitNewsContainer on them.
        RestorLang();
        // The real servers are taken, but competition mode keeps their news
        // off until it ends, as a change of settings does.
        if (m_competition) {
            hardRestart(servers, AfterRestart::StayStopped);
        } else {
            hardRestart(servers);
            restartClients();
        }
        if (m_mainWindow)
            send(m_mainWindow, NI_UPDATE_NEWS_DATA, 0, 0);
        return 0;
    }
    case COMPETITION_MODE_ON:
        // Set before anything is stopped, so that a settings or online message arriving from now
        // on does not start the clients again.
        m_competition = true;
        for (const PanelPtr& panel : m_panels)
            panel->clearNews();
        stopModule();
        return 0;
    case COMPETITION_MODE_OFF:
        m_competition = false;
        if (!offlineChosen())
            startModule();
        // stopModule switched delivery off and startModule does not switch it on again;
        // hardRestart does. The null also drops a server set given earlier, so the settings file
        // counts again.
        hardRestart(nullptr);
        return 0;
    case MWI_CHANGE_NAME_SKIN:
        // A skin event for another component is ignored. For this one the module enters itself as
        // the receiving object.
        if (event->receiver != m_componentHandle)
            return 0;
        event->receiverObject = this;
        if (event->payload)
            for (const PanelPtr& panel : m_panels)
                panel->changeSkinData(*static_cast<const mwiSkinDate*>(event->payload));
        return 0;
    case FXD_ADD_ACCOUNT:
    case FXD_DEL_ACCOUNT:
        if (event->payload)
            DoAccountAction();
        return 0;
    case FXD_CHANGE_STATE_IDS_OBJECT: {
        const auto* state = static_cast<const fxdChangeStateIdsObject*>(event->payload);
        if (state && state->reserved1 == 1) {
            refreshLogin();
            restartClients();
        }
        return 0;
    }
    default:
        return 0;
    }
}

int CNewsModule::OnMessage(void*, int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    switch (message) {
    case CORE_LOAD_REQUEST:
    case CORE_SAVE_REQUEST: {
        CNewsWidget* panel = findPanel(reinterpret_cast<void*>(wparam));
        const auto* where = reinterpret_cast<const coreSzNode*>(lparam);
        if (!panel || !where)
            return 0;
        try {
            // The document stays with the core here: the wrapper lives on the stack, and no close
            // message is sent for it.
            CXMLWorkData access(CoreHandle(), where->document, where->node, SendCallback());
            // Loading reads the node before the panel takes its values. Saving goes the other way
            // round: the panel hands over its values before they are written.
            if (message == CORE_LOAD_REQUEST) {
                access.readParameters();
                panel->Serialize(access, true);
            } else {
                panel->Serialize(access, false);
                access.writeParameters();
            }
        } catch (...) {
            ShowLogInfo(1, 5, QStringLiteral("CNewsModule::ReceiveMessageWrap CORE_SAVE_REQUEST"));
        }
        return 0;
    }
    case CORE_CREATE_INDICATOR:
        return createIndicator(reinterpret_cast<coreCreateIndicator*>(wparam));
    case CORE_GET_DPA_MODE:
        if (!wparam)
            return 1;
        *reinterpret_cast<int32_t*>(wparam) = 1;
        return 0;
    case CORE_GET_OUT_DPA_DATA: {
        auto* store = reinterpret_cast<NewsContainer*>(wparam);
        auto* lines = reinterpret_cast<coreListCreateData*>(lparam);
        // Only a store still held is followed: the pointer comes from the core.
        if (!store || !lines || !m_history || !m_history->holds(store))
            return 1;
        // The count is answered in any case, the header's address only when an array was supplied,
        // so a caller may ask for the number first.
        lines->count = 1;
        if (lines->lines)
            lines->lines[0] = store->getDpa();
        return 0;
    }
    case CORE_GET_COUNT_OUT_DPA: {
        if (!wparam || !lparam)
            return 1;
        // The address is handed to holds() and not followed. The count and the answer are
        // opposites: a held store gives count 1 and answer 0.
        const bool held = m_history && m_history->holds(reinterpret_cast<const NewsContainer*>(wparam));
        *reinterpret_cast<int32_t*>(lparam) = held ? 1 : 0;
        return held ? 0 : 1;
    }
    case CORE_DELETE_INDICATOR:
        return deleteIndicator(reinterpret_cast<NewsContainer*>(wparam));
    case CORE_MAINWINDOW_ISCLOSE:
        // Once m_stopped is set, GAME_MODE_OFF is refused like other events, so the panels get
        // their language back here.
        if (m_gameMode == 1)
            RestorLang();
        m_stopped = true;
        setDelivery(false, false);
        return 0;
    case CORE_RECIVE_EVENT:
        return receiveEvent(reinterpret_cast<void*>(wparam));
    case CORE_CHANGE_GLOBAL_PARAMETERS:
        return ChangeGlobalParameters(reinterpret_cast<const void*>(wparam));
    case MWI_TEST_PROXY:
        return DoProxyConnect(reinterpret_cast<mwiTesProxy*>(wparam));
    case MWI_CHANGE_NAME_SKIN:
        if (!wparam)
            return 1;
        // The record is copied whole and kept for getCurrentSkin. The panels are not told here but
        // by the event of the same code in receiveEvent.
        if (!m_skin)
            m_skin = std::make_unique<mwiSkinDate>();
        std::memcpy(m_skin.get(), reinterpret_cast<const void*>(wparam), sizeof(mwiSkinDate));
        return 0;
    case MWI_SET_STATE_CONNECT: {
        const auto* state = reinterpret_cast<const mwiSetStateConnect*>(wparam);
        if (!state)
            return 1;
        setOffLineState(state->online == 1);
        return 0;
    }
    case FX_WINDOWCOMPONENT_GET_NAME: {
        auto* record = reinterpret_cast<nameComponent*>(wparam);
        if (!record)
            return 0;
        copyField(record->name, sizeof(record->name), tr("C0076").toLocal8Bit().constData());
        record->word = 0;
        const QByteArray icon = iconBytes();
        // The size is the room on the way in and the picture's length on the way out. With room
        // for 4096 bytes and an icon of 3000, the caller gets 3000 back. When the room is too
        // small, neither the picture nor the size changes.
        if (record->picture && record->size >= icon.size()) {
            std::memcpy(record->picture, icon.constData(), size_t(icon.size()));
            record->size = icon.size();
        }
        return 0;
    }
    case FX_WINDOWCOMPONENT_GET_UNAME: {
        auto* record = reinterpret_cast<fxwcNameCompUnicode*>(wparam);
        if (!record)
            return 0;
        writeUnits(record->name, int(sizeof(record->name) / sizeof(record->name[0])), tr("C0076"));
        record->word = 0;
        const QByteArray icon = iconBytes();
        if (record->picture && record->size >= icon.size()) {
            std::memcpy(record->picture, icon.constData(), size_t(icon.size()));
            record->size = icon.size();
        }
        return 0;
    }
    case FX_WINDOWCOMPONENT_GET_UNAME_DATA:
        if (lparam)
            writeUnits(reinterpret_cast<unsigned short*>(lparam), 500, tr("C0076"));
        return 0;
    case FX_WINDOWCOMPONENT_CREATE:
        return createComponent(reinterpret_cast<void*>(wparam));
    case FX_WINDOWCOMPONENT_DELETE: {
        const void* target = reinterpret_cast<const void*>(wparam);
        // Leaving the list runs the panel's deleter, which deletes the widget once no other shared
        // pointer holds it. An address not in the list removes nothing.
        m_panels.remove_if([target](const PanelPtr& panel) { return panel.get() == target; });
        return 0;
    }
    case FX_WINDOWCOMPONENT_RESIZE:
        // The new size is taken from the parent widget, not from the message. A panel without a
        // parent keeps its size.
        if (CNewsWidget* panel = findPanel(reinterpret_cast<void*>(wparam)))
            if (panel->parentWidget())
                panel->resize(panel->parentWidget()->size());
        return 0;
    case FX_WINDOWCOMPONENT_TAKE_FOCUS:
        if (CNewsWidget* panel = findPanel(reinterpret_cast<void*>(wparam)))
            panel->setWidgetFocus();
        return 0;
    case FX_WINDOWCOMPONENT_SHOW:
        if (CNewsWidget* panel = findPanel(reinterpret_cast<void*>(wparam)))
            panel->setVisible(true);
        return 0;
    case FX_WINDOWCOMPONENT_GET_STATE:
        if (wparam)
            *reinterpret_cast<int32_t*>(wparam) = 0;
        return 0;
    case FX_WINDOWCOMPONENT_GET_CAPTION: {
        const auto* who = reinterpret_cast<const CORE_OBJECT_SYSTEM*>(wparam);
        auto* caption = reinterpret_cast<fxwndCaption*>(lparam);
        if (!who || !caption)
            return 0;
        if (CNewsWidget* panel = findPanel(who->object))
            panel->SetTitle(*caption);
        return 0;
    }
    case PROPERTY_CHANGE_DATA: {
        const auto* change = reinterpret_cast<const PROPERTY_CHANGE*>(wparam);
        if (!change)
            return 0;
        if (CNewsWidget* panel = findPanel(change->object)) {
            // A value other than 1 hides the property page without applying it.
            if (change->apply == 1)
                panel->ApplyPropertyPage(*change);
            else
                panel->hidePropertyPage();
        }
        return 0;
    }
    case NI_GET_TYPES_NEWS_COUNT: {
        auto* record = reinterpret_cast<niNewsPropertyQuarne*>(wparam);
        if (!record)
            return 1;
        // A caller can size its item array by this number before it sends NI_GET_TYPES_NEWS.
        record->count = Languages::COUNT;
        return 0;
    }
    case NI_GET_TYPES_NEWS: {
        auto* record = reinterpret_cast<niNewsPropertyQuarne*>(wparam);
        if (!record)
            return 1;
        // The table fills in ids and names first. The front panel, if there is one, gets the same
        // record afterwards, so whatever it writes there stays.
        Languages::all.listLanguages(*record);
        if (!m_panels.empty())
            m_panels.front()->getTypeNews(*record);
        return 0;
    }
    case NI_SET_TYPES_NEWS: {
        const auto* record = reinterpret_cast<const niNewsPropertyQuarne*>(wparam);
        if (m_panels.empty() || !record || !record->items)
            return 0;
        // Nothing queued is dropped: the panel's lines of the old language no
        // longer match its store, and every other result (other panels'
        // headlines, connection states, bodies) still holds.
        m_panels.front()->setTypesNews(*record);
        return 0;
    }
    case NI_GET_HIGH_NEWS:
        if (!wparam)
            return 1;
        // With no panel the caller's value is left as it was, and the answer is still 0.
        if (!m_panels.empty())
            *reinterpret_cast<int32_t*>(wparam) = m_panels.front()->getRowHeight();
        return 0;
    case NI_GET_LANGUAGE_LIST:
        // The list handed out below stays owned by the language table, and later calls give the
        // same address, so the receiver must not free it.
        if (!wparam)
            return 1;
        *reinterpret_cast<niLanguageList**>(wparam) = Languages::all.exportToCore();
        return 0;
    default:
        return 0;
    }
}

} // namespace fx_news
