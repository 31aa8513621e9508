/*
 * Connects the quote transport and the module's price series to the core: it registers the
 * interface, subscribes to events, routes messages and starts and stops the work.
 * OnCreateInterfaces builds the transport, OnStart looks up the other interfaces,
 * OnMainWindowLoaded opens the connection and OnStop takes things down in dependency order.
 * Incoming messages pass from OnMessage to route, which answers some itself and hands the rest to
 * the price series or the transport. m_transport is null before creation and after OnStop, so its
 * users check it first, and m_stopped marks the time after the main window closed.
 */
#include "modules/quotes/quotefeedmodule.h"

#include "modkit/module/interfacekey.h"
#include "modkit/module/translatemanager.h"
#include "modkit/text/base64.h"
#include "modkit/text/unicodestring.h"
#include "modkit/net/deliveryobject.h"
#include "modkit/net/fxexception.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/interfacenames.h"
#include "modkit/settings/xmlworkdata.h"
#include "modkit/sock/testsocketproxyconnect.h"
#include "modkit/records/mainwindowrecords.h"
#include "modules/quotes/quoteserieshost.h"
#include "modules/quotes/symbolnames.h"
#include "modules/quotes/ui/reporttransport.h"
#include "modules/quotes/ui/showinfoinstatusbar.h"
#include "modules/quotes/transport/quoteexceptions.h"
#include "modules/quotes/transportobject.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

// Holds default-constructed periods until OnCreateInterfaces copies them from arrPeriod.
time_period CQuoteFeedModule::s_workTimePeriod[WORK_PERIOD_COUNT];

namespace {
const char kContext[] = "CTranslateFxTransport";

struct TextEntry
{
    const char* key;
    const char* english;
};

// The keys are what tr is asked for and the English texts are what addDateToTranslate registers
// for them, so a key changed here must change at its users too.
const TextEntry kSeriesTexts[] = {
    {"C0009Color", "Color"},
    {"C0030Propes", "Properties"},
    {"C0035SetAsDef", "Save as default"},
    {"C0098", "Solid"},
    {"G0042", "Line width"},
    {"LS0006", "Line"},
    {"LS0058", "Type of line"},
    {"LS0061", "Dash"},
    {"LS0063", "Dash Dot Dot"},
    {"LS0064", "Dot"},
    {"LS0163", "Dash-dot"},
    {"M0024", "Transparent"},
    {"M0145", "Candles"},
    {"M0146", "Bars"},
    {"M0148", "Shadows"},
    {"M0149", "Points"},
    {"Tab0021", "Color Up"},
    {"Tab0022", "Color Down"},
    {"C0090", "Default parameters"},
    {"C0071Warn", "Warning"},
};

const TextEntry kTransportTexts[] = {
    {"Tra0001", "Show all data"},
    {"Tra0002", "All data"},
    {"Tra0003", "Limitation parameters"},
    {"Tra0004", "Show parameters"},
    {"Tra0005", "History server connected"},
    {"Tra0006", "History server disconnected"},
    {"Tra0007", "RT server connected"},
    {"Tra0008", "RT server disconnect"},
    {"Tra0009", "Data transfer..."},
    {"Tra0010", "First Date"},
    {"Tra0011", "Last Date"},
    {"Tra0013", "Show type"},
    {"Tra0014", "Periodicty"},
    {"Tra0015Message", "Price chart. Price chart can be displayed in Candles, Bars, Lines."},
    {"Tra0016Message", "Clear items in queue?"},
    {"Tra0017Message", "Loading\xE2\x80\xA6(remaining time:"},
    {"Tra0018Message",
     "If all data is shown it can affect the processing speed of the system.\r\nAre you sure "
     "that you want to work with all data?"},
    {"Tra0019", "Limit data"},
    {"Tra0020", "RT data + history"},
    {"Tra0021", "Only history"},
    {"Tra0022", "Data history"},
    {"Tra0023", "Type"},
    {"Tra0024", "Euro"},
    {"Tra0025", "US Dollar"},
    {"Tra0026", "Swiss Franc"},
    {"Tra0027", "British Pound"},
    {"Tra0028", "Japanese Yen"},
    {"Tra0029", "Canadian Dollar"},
    {"Tra0030", "New Zealand Dollar"},
    {"Tra0031", "Australian Dollar"},
    {"Tra0032", "Candles properties changed"},
    {"Tra0057", "Change symbol"},
    {"Tra0058", "Enable change symbol"},
};

// Clearing the whole field and copying at most width - 1 characters leaves a terminator even when
// the text is cut. The width must be at least 1.
void copyField(char* field, size_t width, const char* text)
{
    std::memset(field, 0, width);
    std::strncpy(field, text, width - 1);
}

// A Base64 field of the proxy record decoded in place: the text is read up to
// its first NUL or the field's end, and the result must fit the field with
// its terminator, else the field comes back empty.
void decodeProxyField(char* field, size_t width)
{
    // The field is both source and target, so its text is copied out before the field is cleared.
    // At most 255 characters are taken, which leaves the last zero of the buffer as terminator.
    char text[256] = {};
    const size_t length = strnlen(field, width);
    std::memcpy(text, field, std::min(length, sizeof(text) - 1));
    std::memset(field, 0, width);
    // The limit of width - 1 keeps the field's last zero byte out of the decoder's reach. A
    // negative result may follow a partial write, hence the second clearing.
    const int n = base64_decode(text, field, unsigned(width - 1));
    if (n < 0)
        std::memset(field, 0, width);
}
} // namespace

CQuoteFeedModule::CQuoteFeedModule() : CModule("Transport", 1, 1, 28, "CQuoteFeedModule", kContext)
{
    copyField(m_info.name, sizeof(m_info.name), "Zerv.Transport module");
    copyField(m_info.description, sizeof(m_info.description), "Transport module");
    m_info.coreVersion = 7;
    m_info.build = 92;
    m_seriesHost = std::make_unique<CQuoteSeriesHost>(this);
    m_priceSeries.setHost(m_seriesHost.get());
}

// The series are cleared while the host they were given still exists. The shared status indicator
// is withdrawn only if it is this module's own; otherwise it would point to a destroyed object or
// another module's indicator would be lost.
CQuoteFeedModule::~CQuoteFeedModule()
{
    m_priceSeries.clear();
    if (quotes::statusIndicator() == m_indicator.get())
        quotes::setStatusIndicator(nullptr);
}

// Gives 1 when there is no transport, otherwise the transport's own answer. The subscriber travels
// in wparam and the identity in lparam.
int CQuoteFeedModule::SubscribeSymbolData(const CORE_OBJECT_SYSTEM& who, const coreNameInstrument& identity)
{
    if (!m_transport)
        return 1;
    return m_transport->ReceiveInterfaceMessage(FXTR_SUBSCRIBE, reinterpret_cast<FX_WPARAM>(&who),
                                                reinterpret_cast<FX_LPARAM>(&identity));
}

int CQuoteFeedModule::UnSubscribeSymbolData(const CORE_OBJECT_SYSTEM& who, const coreNameInstrument& identity)
{
    if (!m_transport)
        return 1;
    // The order is the reverse of the subscribe message: here the identity is in wparam and the
    // subscriber in lparam.
    return m_transport->ReceiveInterfaceMessage(FXTR_UNSUBSCRIBE, reinterpret_cast<FX_WPARAM>(&identity),
                                                reinterpret_cast<FX_LPARAM>(&who));
}

// Goes straight to the transport's history object instead of through a message. The 0 says that
// the request was passed on, not that a job was found.
int CQuoteFeedModule::DeleteExistSubscribe(const CORE_OBJECT_SYSTEM& who, const coreNameInstrument& identity)
{
    if (!m_transport)
        return 1;
    m_transport->history().delJobFromList(&who, &identity);
    return 0;
}

QString CQuoteFeedModule::defaultsPath()
{
    if (!m_mainWindow)
        return QString();
    // The record is cleared before the request, so a main window that fills in nothing yields an
    // empty folder, which is handled below.
    auto folders = std::make_unique<mwiGetWorkFolder>();
    std::memset(folders.get(), 0, sizeof(*folders));
    send(m_mainWindow, MWI_GET_WORK_FOLDER, reinterpret_cast<FX_WPARAM>(folders.get()), 0);
    const QString folder = fromUnicodeField(folders->paths[0], 1024);
    // Without a work folder there is no defaults document: never one at the
    // root of the file system.
    if (folder.isEmpty())
        return QString();
    return QDir(folder).filePath(QStringLiteral("etc/trnpModule.vdd"));
}

// Opens the defaults document and returns its ParameterDpa node, or null. The caller owns the node
// and must give it to saveDefaultXml, which also closes the document; a plain delete would leave
// the document open.
CXMLWorkData* CQuoteFeedModule::getDefaultXml()
{
    try {
        const QString path = defaultsPath();
        // A path of 255 or more UTF-16 units is refused and logged, while a missing work folder
        // gives null without a log entry.
        if (path.isEmpty() || path.size() >= 255) {
            if (!path.isEmpty())
                ShowLogInfo(1, 5, QStringLiteral("CQuoteFeedModule::getDefaultXml: path too long"));
            return nullptr;
        }
        QDir().mkpath(QFileInfo(path).absolutePath());
        coreXmlFile file;
        std::memset(&file, 0, sizeof(file));
        // Only the characters are copied; the terminator comes from the cleared record.
        for (int i = 0; i < path.size(); ++i)
            file.path[i] = path.at(i).unicode();
        // Success is judged by file.document and not by the result of send. The second request,
        // with lparam 1, is made only if the first left the document null.
        send(CoreHandle(), CORE_OPEN_XML, reinterpret_cast<FX_WPARAM>(&file), 0);
        if (!file.document)
            send(CoreHandle(), CORE_OPEN_XML, reinterpret_cast<FX_WPARAM>(&file), 1);
        if (!file.document)
            return nullptr;
        void* document = file.document;
        auto node = std::make_unique<CXMLWorkData>(CoreHandle(), document, "ParameterDpa", SendCallback());
        if (!node->node()) {
            // The caller gets only null and could not close the document, so it is closed here.
            send(CoreHandle(), CORE_CLOSE_XML, reinterpret_cast<FX_WPARAM>(document), 0);
            ShowLogInfo(1, 5, QStringLiteral("CQuoteFeedModule::getDefaultXml"));
            return nullptr;
        }
        return node.release();
    } catch (...) {
        ShowLogInfo(1, 5, QStringLiteral("CQuoteFeedModule::getDefaultXml"));
        return nullptr;
    }
}

void CQuoteFeedModule::saveDefaultXml(CXMLWorkData* node)
{
    if (!node)
        return;
    // The document pointer is read before the node is deleted, because it is needed afterwards for
    // the closing request. The node goes first, while its document is still open.
    void* document = node->document();
    delete node;
    if (document)
        send(CoreHandle(), CORE_CLOSE_XML, reinterpret_cast<FX_WPARAM>(document), 0);
}

namespace {
// Tests one server and appends the result at record.count. The count is part of the caller's
// record, so both of its bounds are checked; with ten rows filled, a further call does nothing.
void testRow(mwiTesProxy& record, const char* name, const char* host, int port)
{
    if (record.count < 0 || record.count >= 10)
        return;
    mwiOneTestConnections& row = record.rows[record.count];
    std::memset(&row, 0, sizeof(row));
    std::strncpy(row.name, name, sizeof(row.name) - 1);
    std::strncpy(row.host, host, sizeof(row.host) - 1);
    row.port = port;
    // The record's texts need not be terminated within their fields.
    char server[256] = {};
    // The zeroed buffers supply the terminators for the raw copies below, which holds only while
    // each proxy field is shorter than 256 bytes.
    char user[256] = {};
    char password[256] = {};
    std::memcpy(server, record.proxy.server, sizeof(record.proxy.server));
    std::memcpy(user, record.proxy.login, sizeof(record.proxy.login));
    std::memcpy(password, record.proxy.password, sizeof(record.proxy.password));
    {
        // A disabled proxy is expressed by an empty server name alone; port, user and password are
        // passed in either case. The inner block ends the test object before the password it was
        // given is wiped.
        CTestSocketProxyConnect test(record.timeoutSeconds, host, port, record.proxy.enabled ? server : "",
                                     record.proxy.port, user, password);
        // The row turns the meaning round: an answer of 1 from DoTest is stored as 0, and
        // everything else as 1.
        row.result = test.DoTest() == 1 ? 0 : 1;
    }
    std::memset(password, 0, sizeof(password));
    ++record.count;
}
} // namespace

// Tests the first real-time server and then the first history server, so the rows come in that
// order. The 0 returned says nothing about the outcome, which is in the rows.
int CQuoteFeedModule::DoProxyConnect(mwiTesProxy* record)
{
    if (!record || !m_transport)
        return 0;
    TransportConfig servers;
    std::memset(&servers, 0, sizeof(servers));
    m_transport->readConfiguredServers(servers);
    // testRow appends at this count, so results from an earlier test must be dropped first.
    record->count = 0;
    // One byte longer than the address field, so that an address filling the whole field still
    // ends in a zero.
    char host[sizeof(servers.addressRtFirst) + 1] = {};
    std::memcpy(host, servers.addressRtFirst, sizeof(servers.addressRtFirst));
    testRow(*record, "Real data server", host, servers.portRtFirst);
    std::memset(host, 0, sizeof(host));
    std::memcpy(host, servers.addressHtFirst, sizeof(servers.addressHtFirst));
    testRow(*record, "Hist data server", host, servers.portHtFirst);
    return 0;
}

// Accepts 1 to 7; any other value leaves the current type as it is and tells the main window
// nothing.
void CQuoteFeedModule::SetDefaultCandleShowType(int type)
{
    if (type < 1 || type > 7)
        return;
    m_defaultCandleShowType = type;
    int32_t value = type;
    if (m_mainWindow)
        send(m_mainWindow, FX_WINDOWCOMPONENT_CHANGE_SHOW_CANDLE_TYPE, reinterpret_cast<FX_WPARAM>(&value), 0);
}

void CQuoteFeedModule::ReadDefaultCandleShowType()
{
    CXMLWorkData* node = getDefaultXml();
    if (!node)
        return;
    // A missing document leaves the current type alone, while a missing node or value within it
    // counts as type 1. A stored 9 is read but then refused by SetDefaultCandleShowType, so the
    // earlier type stays.
    std::unique_ptr<CXMLWorkData> candle(node->createNode("DepDpaCandle", 1));
    std::unique_ptr<CXMLWorkData> look(candle ? candle->createNode("DPA1", 1) : nullptr);
    const int type = look ? look->readInteger("TypeShowDataPoint", 1) : 1;
    // The child nodes must go before saveDefaultXml closes the document they were made from, the
    // inner one first.
    look.reset();
    candle.reset();
    saveDefaultXml(node);
    SetDefaultCandleShowType(type);
}

// Serves both as the receiver object of the DealingEvent subscription and as the value
// coreReceiveEvent compares with. It is null without a transport.
void* CQuoteFeedModule::dealingEventObject() const
{
    return m_transport ? m_transport->dealingFinder() : nullptr;
}

QString CQuoteFeedModule::GetLogin() const
{
    return m_transport ? m_transport->GetLogin() : QString();
}

QString CQuoteFeedModule::GetPassword() const
{
    return m_transport ? m_transport->GetPassword() : QString();
}

void CQuoteFeedModule::ShowLogInfo(int type, int level, const QString& text)
{
    if (Log* log = GetLog())
        log->ShowLogInfo(coreLogMsgType(type), coreLogMsgLevel(level), text);
}

// True means only that there was a main window to ask, not that a proxy is set. The record is
// cleared first, so it is defined in every case except a null pointer.
bool CQuoteFeedModule::GetProxyData(mwiProxyState* out)
{
    if (!out)
        return false;
    std::memset(out, 0, sizeof(*out));
    if (!m_mainWindow)
        return false;
    send(m_mainWindow, MWI_GET_PROXY_STATE, reinterpret_cast<FX_WPARAM>(out), 0);
    // A server name that fills its field would otherwise have no terminator; its last byte is
    // given up for one.
    out->server[sizeof(out->server) - 1] = 0;
    decodeProxyField(out->login, sizeof(out->login));
    decodeProxyField(out->password, sizeof(out->password));
    return true;
}

// Without a callback nothing is sent and 0 comes back, which looks like a target's own 0. Callers
// that need an answer therefore preset a record or variable and look at what was filled in.
int CQuoteFeedModule::send(void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    FX_MESSAGE_CALLBACK callback = SendCallback();
    return callback ? callback(target, message, wparam, lparam) : 0;
}

// The return value reports only whether the pointers were usable; the verdict goes to answer. For
// D, W, M and Y the count is ignored.
int CQuoteFeedModule::isRealNamePeriod(const namePeriod* period, int* answer)
{
    if (!period || !answer)
        return 1;
    switch (period->letter) {
    case 'D':
    case 'W':
    case 'M':
    case 'Y':
        *answer = 1;
        break;
    case 'I':
        *answer = (period->count == 1 || period->count == 5 || period->count == 10 || period->count == 60 ||
                   period->count == 180)
            ? 1
            : 0;
        break;
    default:
        *answer = 0;
    }
    return 0;
}

// ---- life cycle -------------------------------------------------------------

int CQuoteFeedModule::OnCreateInterfaces(int, char**)
{
    // The transport must exist before it is registered, since its pointer is handed over with the
    // interface. The handle stored afterwards is what subscribe uses as the subscriber, so no
    // event can be subscribed to before this step.
    m_transport.reset(new CTransportObject(this));
    void* handle = RegisterInterface(iface::Candle, iface::OwnerTolmar, iface::CandleObject, m_transport.get());
    SetOwnInterface(handle);
    for (int i = 0; i < WORK_PERIOD_COUNT; ++i)
        s_workTimePeriod[i] = time_period(arrPeriod[i].period);
    addDateToTranslate();
    return 0;
}

void CQuoteFeedModule::addDateToTranslate()
{
    for (const TextEntry& entry : kSeriesTexts)
        InsertTranslate(kContext, entry.key, entry.english);
    for (const TextEntry& entry : kTransportTexts)
        InsertTranslate(kContext, entry.key, entry.english);
    for (const workPeriodEntry& entry : arrPeriod)
        InsertTranslate(kContext, entry.key, entry.english);
}

// The object tells the module's subscriptions apart: they share one handle, and coreReceiveEvent
// compares the object with the event's receiverObject.
void CQuoteFeedModule::subscribe(const char* name, void* object)
{
    coreSubscribeEvent record;
    std::memset(&record, 0, sizeof(record));
    copyField(record.name, sizeof(record.name), name);
    record.handle = OwnInterface();
    record.object = object;
    record.mask = -1;
    send(CoreHandle(), CORE_SUBSCRIBE_EVENT, reinterpret_cast<FX_WPARAM>(&record), 0);
}

int CQuoteFeedModule::OnStart(int, char**)
{
    ShowLogInfo(1, 0, QStringLiteral("Starting Transport module"));
    m_historyStore = fx::FindInterface(SendCallback(), CoreHandle(), iface::DataStore, iface::OwnerTolmar, "");
    m_mainWindow = fx::FindInterface(SendCallback(), CoreHandle(), iface::MainWindow, iface::OwnerTolmar, "");
    m_statusBar =
        fx::FindInterface(SendCallback(), CoreHandle(), iface::StatusBar, iface::OwnerTolmar, iface::StatusBarObject);
    // The descriptions are built from translated texts, so the keys must have been registered by
    // addDateToTranslate before.
    fillDescSymbol([this](const char* key) { return tr(key); });
    int32_t multiUser = 0;
    if (m_mainWindow)
        send(m_mainWindow, MWI_GET_MULTI_USER_STATE, reinterpret_cast<FX_WPARAM>(&multiUser), 0);
    m_multiUser = multiUser == 1;
    subscribe("DataStoreEvent", OwnInterface());
    subscribe("Tolmar Game Mode", gameModeObject());
    subscribe("Tolmar Competition Mode", competitionModeObject());
    // The receiver object comes from the transport, which OnCreateInterfaces must have created by
    // now.
    subscribe("DealingEvent", dealingEventObject());
    FX_MESSAGE_CALLBACK callback = SendCallback();
    // The callback is captured by value, while the second function reads m_stopped through this at
    // each call, so the indicator sees the closing of the main window at once.
    m_indicator = std::make_unique<CShowInfoInStatusBar>(
        [callback](void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam) {
            return callback && target ? callback(target, message, wparam, lparam) : 0;
        },
        [this] { return m_stopped; });
    m_indicator->InitData(OwnInterface(), m_statusBar);
    quotes::setStatusIndicator(m_indicator.get());
    // The report is made only under a QApplication; with a plain QCoreApplication the cast gives
    // null and the module runs without it.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        m_report = std::make_unique<CReportTransport>();
        CReportTransport* report = m_report.get();
        // The listener holds a bare pointer to the report, so it must be removed before the report
        // is destroyed, as OnStop does.
        m_indicator->setConnectionListener(
            [report](bool connected, const QString& text) { report->addConnectionEvent(connected, text); });
    }
    return 0;
}

bool CQuoteFeedModule::askOnline()
{
    // Starts as offline, so a missing main window or one that does not answer counts as not
    // connected.
    int32_t state = 0;
    if (m_mainWindow)
        send(m_mainWindow, MWI_GET_STATE_CONNECT, reinterpret_cast<FX_WPARAM>(&state), 0);
    return state == 1;
}

int CQuoteFeedModule::OnMainWindowLoaded(FX_WPARAM, FX_LPARAM)
{
    m_mainWindowLoaded = true;
    // Undoes the mark set when a main window closed; otherwise quotes, history answers and mode
    // events would still be dropped.
    m_stopped = false;
    ReadDefaultCandleShowType();
    if (m_indicator && !m_indicator->iconLabel())
        m_indicator->createIconConnectData();
    if (!m_transport)
        return 0;
    m_transport->startMainWindow();
    // The sockets are started whatever the main window says. Its state is asked before startWork,
    // and if it is not online they are stopped again once the work has started.
    m_transport->StartSocketConnect();
    const bool online = askOnline();
    m_transport->startWork();
    if (!online)
        m_transport->StopSocketConnect();
    // The core keeps one subscription per handle and object: repeating them
    // changes nothing.
    subscribe("DataStoreEvent", OwnInterface());
    subscribe("Tolmar Game Mode", gameModeObject());
    m_transport->Init();
    return 0;
}

int CQuoteFeedModule::OnStop()
{
    // The series combine their data before they are cleared, and both happen while the transport
    // still exists.
    m_priceSeries.CombineData();
    m_priceSeries.clear();
    // Widgets go while the application still stands.
    if (m_indicator)
        m_indicator->setConnectionListener(nullptr);
    // The listener that points to the report was removed just above, so no connection event can
    // reach it after this.
    m_report.reset();
    if (m_transport)
        m_transport->stopWork();
    m_mainWindowLoaded = false;
    m_transport.reset();
    clearDescSymbol();
    return 0;
}

// ---- messages ---------------------------------------------------------------

int CQuoteFeedModule::OnMessage(void* object, int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    // No exception passes from here to the core: each is logged and the message answered with 0,
    // which the sender cannot tell from a normal 0. The first matching handler wins, so the
    // specific types must stay ahead of std::exception.
    try {
        return route(object, message, wparam, lparam);
    } catch (const quotes::FxSocketException& e) {
        ShowLogInfo(1, 4, QStringLiteral("Exception: ") + QString::fromLocal8Bit(e.what()));
    } catch (const quotes::RemoteSessionException& e) {
        ShowLogInfo(1, 4, QStringLiteral("Exception: ") + QString::fromLocal8Bit(e.what()));
    } catch (const quotes::IpShufflerException& e) {
        ShowLogInfo(1, 4, QStringLiteral("Exception: ") + QString::fromLocal8Bit(e.what()));
    } catch (const std::exception& e) {
        ShowLogInfo(1, 4,
                    QStringLiteral("Unknown exception<") + QString::fromLocal8Bit(e.what()) +
                        QStringLiteral("> after command -") + QString::number(message));
    } catch (...) {
        ShowLogInfo(1, 5, QStringLiteral("CQuoteFeedModule::ReceiveMessageWrap"));
    }
    return 0;
}

// The switch has the first say, then the price series, and the transport gets only what neither
// took. A message that none of them knows gives 0.
int CQuoteFeedModule::route(void* object, int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    switch (message) {
    case CORE_GET_DPA_MODE:
        if (wparam)
            *reinterpret_cast<int32_t*>(wparam) = 1;
        return 0;
    case CORE_SYSTEM_IS_LOADING: {
        const auto* record = reinterpret_cast<const coreStateLoading*>(wparam);
        if (record) {
            m_loadingState = record->state;
            if (m_transport)
                m_transport->changeDesktop(record->state);
        }
        return 0;
    }
    case CORE_MAINWINDOW_ISCLOSE:
        if (m_indicator)
            m_indicator->stopUpdate();
        // From here on the mode events are ignored, and so are quotes and history answers for the
        // price series, until OnMainWindowLoaded clears the mark.
        m_stopped = true;
        m_mainWindowLoaded = false;
        DeliveryObject::getInstance()->m_enabled = false;
        return 0;
    case CORE_RECIVE_EVENT:
        return coreReceiveEvent(reinterpret_cast<FXEvent*>(wparam));
    case CORE_CHANGE_GLOBAL_PARAMETERS:
        return changeGlobalParameters(reinterpret_cast<const coreChangeGlobalParameters*>(wparam));
    case MWI_TEST_PROXY:
        return DoProxyConnect(reinterpret_cast<mwiTesProxy*>(wparam));
    case CORE_IS_REAL_NAME_PERIOD:
        return isRealNamePeriod(reinterpret_cast<const namePeriod*>(wparam), reinterpret_cast<int*>(lparam));
    case MWI_SET_STATE_CONNECT: {
        const auto* state = reinterpret_cast<const int32_t*>(wparam);
        if (!state)
            return 1;
        if (!m_transport)
            return 0;
        // Values other than 0 and 1 change nothing and still give 0.
        if (*state == 0)
            m_transport->StopSocketConnect();
        else if (*state == 1)
            m_transport->StartSocketConnect();
        return 0;
    }
    case FXTR_GET_EX_NAME_SYMBOL: {
        auto* record = reinterpret_cast<coreQuestExData*>(wparam);
        if (!record)
            return 1;
        // Kept in a variable because FindExName gets a pointer into it, which must stay valid
        // during the call.
        const QByteArray name = fromUnicodeField(record->name, 255).toLocal8Bit();
        return FindExName(name.constData(), &record->names);
    }
    case FXTR_FIND_DESC_SYMBOL:
        return FindDescSymbol(reinterpret_cast<fxtrDescSymbol*>(wparam));
    case FXTR_GET_DEFAULT_CANDLE_TYPE: {
        auto* out = reinterpret_cast<int32_t*>(wparam);
        if (!out)
            return 1;
        *out = m_defaultCandleShowType;
        return 0;
    }
    default:
        break;
    }
    if (CListIndicator::isPriceSeriesMessage(message)) {
        // After the main window closed, quotes and history for the module's
        // own series are dropped.
        if (m_stopped && (message == FXTR_ANSWER_DATA_REQUEST || message == FXTR_UPDATE_QUOTE))
            return 0;
        return m_priceSeries.request(object, message, wparam, lparam);
    }
    // The range test depends on the numeric order of the message constants: a message added
    // between the two ends goes to the transport without further change here.
    if ((message >= FXTR_GET_COUNT_INSTRUMENT && message <= FXTR_DATA_REQUEST) ||
        message == FXTR_GET_EX_LIST_INSTRUMENT)
        return m_transport ? m_transport->ReceiveInterfaceMessage(message, wparam, lparam) : 0;
    return 0;
}

int CQuoteFeedModule::coreReceiveEvent(FXEvent* event)
{
    if (!event)
        return 0;
    void* object = event->receiverObject;
    // The null check matters: without it an event with no receiver would match while no own
    // interface is set.
    if (object && object == OwnInterface()) {
        // The history store stops: the price series keep what they have.
        if (event->code == 0)
            m_priceSeries.CombineData();
        return 0;
    }
    if (object == gameModeObject())
        return modeEvent(event, GAME_MODE_ON, GAME_MODE_OFF, ModeGame);
    if (object == competitionModeObject())
        return modeEvent(event, COMPETITION_MODE_ON, COMPETITION_MODE_OFF, ModeCompetition);
    // Without a transport dealingEventObject gives null, so a match with a non-null object also
    // proves that m_transport can be used below.
    if (object && object == dealingEventObject()) {
        if (event->code == 16002 || event->code == 16003)
            return m_transport->checkConnectionType();
        return 0;
    }
    return 0;
}

// The two mode events share this code and differ in their codes and in the mode they switch on.
// Events with other codes, or after the main window closed, give 0; a missing configuration or
// transport gives 1 and leaves the mode unchanged.
int CQuoteFeedModule::modeEvent(FXEvent* event, int onCode, int offCode, int onMode)
{
    if (m_stopped || (event->code != onCode && event->code != offCode))
        return 0;
    // The payload is cast without a check of its type, so the sender of these codes must supply a
    // TransportConfig.
    const auto* config = static_cast<const TransportConfig*>(event->payload);
    if (!config || !m_transport)
        return 1;
    // The mode goes first so that the new servers and the next logins see it.
    m_mode = event->code == onCode ? onMode : ModeNormal;
    m_transport->ReInitConnection(config, true);
    return 0;
}

int CQuoteFeedModule::changeGlobalParameters(const coreChangeGlobalParameters* record)
{
    if (!record)
        return 1;
    // Only kind 1 rebuilds the symbol descriptions with the current translations. The proxy and
    // connection steps below run for every kind.
    if (record->kind == 1)
        fillDescSymbol([this](const char* key) { return tr(key); });
    if (m_transport) {
        mwiProxyState proxy;
        // The proxy is set before the connection is started, so that a new connection can use it.
        // If there is no main window, the transport keeps the parameters it has, and askOnline
        // then leads to a stop.
        if (GetProxyData(&proxy))
            m_transport->setProxyParams(proxy);
        if (askOnline())
            m_transport->StartSocketConnect();
        else
            m_transport->StopSocketConnect();
    }
    return 0;
}
