/*
 * Runs game mode: a recorded data file is replayed through a local quote server and a local news
 * server. Events from the core start and stop everything; a start fills the stores, opens the
 * ports on a worker thread and then starts the emitter. Quotes and headlines come back as Qt
 * events, which handleEvent puts into the stores on the GUI thread. Port failures and restart
 * requests take the same road, so dialogs and the stop sequence stay on one thread.
 * m_serversRunning and m_replayRunning tell late events whether they still count.
 */
#include "modules/replayserver/replayservermodule.h"

#include "modkit/module/interfacekey.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/settings/brokenfile.h"
#include "modkit/settings/inifiles.h"
#include "modkit/text/unicodestring.h"
#include "modules/replayserver/mainwidget.h"

#include <QApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <cstring>

// The compiled-in icon; the resource lives in a static library, so it is
// registered by name before its first use.
static void initReplayerResource()
{
    // Q_INIT_RESOURCE must not be used inside a namespace, so this function stands at global
    // scope.
    Q_INIT_RESOURCE(replayserver);
}

namespace gms {

namespace {
const char kContext[] = "CTranslateReplayer";
const char kLogName[] = "CReplayServerModule";

struct Text
{
    const char* key;
    const char* english;
};
const Text kTexts[] = {
    {"GMS001", "Game Mode"},
    {"GMS002", "GameMode data file is over. Restart quotes?"},
    {"GMS003", "Restart"},
    {"GMS004", "Log off GameMode"},
    {"GMS005",
     "Port %1 is occupied by some other application. Maybe one more instance of trading platform is "
     "running in GameMode."},
    {"GMS006", "Error"},
    {"GMS007", "OK"},
    {"GMS008", "Cannot open GameMode data file"},
};

// Names of the socket worker and its timing: it idles 250 ms, waits 10 ms in select.
const char kWorkerName[] = "Th_servsocket";
const unsigned kWorkerIdleMs = 250;
const unsigned kWorkerSelectMs = 10;
const unsigned kStartWaitMs = 5000;

class BoxPrompt : public UserPrompt
{
public:
    bool askRestart(QWidget* parent, const QString& title, const QString& text, const QString& restart,
                    const QString& logOff) override
    {
        QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
        // Neither button is a reject: a box with one would make it the escape
        // button, and Escape would end game mode with the dealer's accounts.
        QPushButton* again = box.addButton(restart, QMessageBox::ActionRole);
        box.addButton(logOff, QMessageBox::ActionRole);
        box.setDefaultButton(again);
        box.exec();
        // Only a click on the restart button gives true; every other outcome means logging off.
        return box.clickedButton() == again;
    }
    void showError(QWidget* parent, const QString& title, const QString& text, const QString& ok) override
    {
        QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::NoButton, parent);
        box.setDefaultButton(box.addButton(ok, QMessageBox::AcceptRole));
        box.exec();
    }
};

// Not owned: whoever sets it must keep it alive until it is replaced. Null selects the message
// boxes.
UserPrompt* g_prompt = nullptr;

// A text by its key; the English default where no translation answers, so
// the user never reads a bare key.
QString text(const CModule& module, const char* key)
{
    const QString translated = module.tr(key);
    // A missing translation shows either as an empty text or as the key itself, so both fall
    // through to the table.
    if (!translated.isEmpty() && translated != QLatin1String(key))
        return translated;
    for (const Text& entry : kTexts)
        if (std::strcmp(entry.key, key) == 0)
            return QString::fromLatin1(entry.english);
    return QString::fromLatin1(key);
}

bool isPlainFileName(const QString& name)
{
    // A name with a separator could reach outside the gm folder it is appended to: GMData.vgm
    // passes, while ../GMData.vgm, an empty name and .. are refused.
    return !name.isEmpty() && !name.contains('/') && !name.contains('\\') && name != "." && name != "..";
}

// The open price of the instrument's first recorded candle, 0 without one.
double getFirstValue(const QString& name, const std::vector<FileProcess::TimeObject>& steps)
{
    // Steps are searched in their stored order and the first match ends the search: if an
    // instrument's candles open at 1.10 and then 1.12, the result is 1.10.
    for (const FileProcess::TimeObject& step : steps)
        for (const FileProcess::RtBody& candle : step.candles)
            if (candle.name == name)
                return candle.candle.open;
    return 0;
}
} // namespace

void CReplayServerModule::setPrompt(UserPrompt* prompt)
{
    g_prompt = prompt;
}

UserPrompt& CReplayServerModule::boxPrompt()
{
    // Created at first use and kept until the program ends, so callers may hold on to the
    // reference.
    static BoxPrompt boxes;
    return boxes;
}

UserPrompt& CReplayServerModule::prompt()
{
    return g_prompt ? *g_prompt : boxPrompt();
}

CReplayServerModule::CReplayServerModule()
    : CModule("Zerv.GameModeServer", 1, 1, 17, kLogName, kContext),
      m_thread(kWorkerName, kWorkerIdleMs, kWorkerSelectMs, QThread::LowestPriority), m_eventer(*this),
      m_emitter(&m_eventer, m_serversRunning)
{
    std::strncpy(m_info.description, "Game mode server module", sizeof(m_info.description) - 1);
    m_info.build = 37;
    m_thread.m_ignoreCronActivity = true;
    // Both servers are made and registered once, with default ports; startServers sets the
    // configured ports before it starts the worker.
    m_rtServer = std::make_shared<RtServer>(m_thread, m_rtCore, kDefaultQuotePort, this);
    m_newsServer = std::make_shared<NewsServer>(m_newsCore, m_thread, kDefaultNewsPort, this);
    m_thread.registerClient(m_newsServer);
    m_thread.registerClient(m_rtServer);
}

CReplayServerModule::~CReplayServerModule()
{
    // An exception leaving a destructor would end the program, so none is let out.
    try {
        stopServers();
    } catch (...) {
        // Unloading: nothing can be reported any more.
    }
}

// ---- messages

int CReplayServerModule::OnCreateInterfaces(int, char**)
{
    // The game mode object is registered only when something stands at the data file's name.
    // Without an own interface OnStart does not subscribe and coreReceiveEvent turns events away.
    if (IsExistGmFile()) {
        void* handle = RegisterInterface(iface::WindowComponent, iface::OwnerTolmar, iface::GameModeServerObject, this);
        SetOwnInterface(handle);
    }
    for (const Text& text : kTexts)
        InsertTranslate(kContext, text.key, text.english);
    return 0;
}

int CReplayServerModule::OnStart(int, char**)
{
    m_mainWindow = getInterface(iface::MainWindow, "", iface::OwnerTolmar);
    if (OwnInterface())
        SubscribeEvent(QString::fromLatin1(kGameModeEventName));
    return 0;
}

int CReplayServerModule::OnStop()
{
    stopServers();
    return 0;
}

int CReplayServerModule::OnMessage(void*, int message, FX_WPARAM wparam, FX_LPARAM)
{
    try {
        switch (message) {
        case CORE_MAINWINDOW_ISCLOSE:
            stopServers();
            return 0;
        case CORE_RECIVE_EVENT:
            return coreReceiveEvent(reinterpret_cast<FXEvent*>(wparam));
        case GM_TEST_FILE:
            return TestGmFile(reinterpret_cast<gmTestFile*>(wparam));
        case FX_WINDOWCOMPONENT_GET_NAME: {
            auto* record = reinterpret_cast<nameComponent*>(wparam);
            if (!record)
                return 0;
            std::memset(record->name, 0, sizeof(record->name));
            // Copying one byte less than the cleared field keeps the terminating zero; a longer
            // name is cut.
            std::strncpy(record->name, componentName(), sizeof(record->name) - 1);
            record->word = 0;
            const QByteArray icon = iconPng();
            // The picture is copied only if the caller's buffer holds all of it. The size goes in
            // as the capacity and comes out as the bytes written; a buffer that is too small
            // leaves both untouched.
            if (record->picture && record->size >= icon.size()) {
                std::memcpy(record->picture, icon.constData(), size_t(icon.size()));
                record->size = icon.size();
            }
            return 0;
        }
        case FX_WINDOWCOMPONENT_GET_UNAME: {
            auto* record = reinterpret_cast<fxwcNameCompUnicode*>(wparam);
            if (!record)
                return 1;
            record->word = 0;
            const QByteArray icon = iconPng();
            if (record->picture && record->size >= icon.size()) {
                std::memcpy(record->picture, icon.constData(), size_t(icon.size()));
                record->size = icon.size();
            }
            const QString name = QString::fromLatin1(componentName());
            for (size_t i = 0; i < sizeof(record->name) / sizeof(record->name[0]); ++i)
                record->name[i] = i < size_t(name.size()) ? name[int(i)].unicode() : 0;
            return 0;
        }
        case FX_WINDOWCOMPONENT_SHOW: {
            QWidget* widget = reinterpret_cast<QWidget*>(wparam);
            if (!widget)
                return 1;
            // Another component's widget is left alone and still answered with 0, whereas delete
            // and resize answer 1 for it.
            if (widget == m_widget.data())
                widget->setVisible(true);
            return 0;
        }
        case FX_WINDOWCOMPONENT_CREATE:
            return createComponent(wparam);
        case FX_WINDOWCOMPONENT_DELETE: {
            QWidget* widget = reinterpret_cast<QWidget*>(wparam);
            // The pointer is compared before it is used: only the widget that createComponent made
            // last may be deleted here.
            if (!widget || widget != m_widget.data())
                return 1;
            delete widget;
            return 0;
        }
        case FX_WINDOWCOMPONENT_RESIZE: {
            QWidget* widget = reinterpret_cast<QWidget*>(wparam);
            if (!widget || widget != m_widget.data())
                return 1;
            if (widget->parentWidget())
                widget->resize(widget->parentWidget()->size());
            return 0;
        }
        default:
            return 0;
        }
    } catch (const std::exception& error) {
        TextLog().addMessage(QString("Error in <CReplayServerModule::OnMessage> ") + error.what(), 0);
    } catch (...) {
        ReportUnknownThrow("OnMessage");
    }
    return 1;
}

int CReplayServerModule::coreReceiveEvent(FXEvent* event)
{
    // An event for another interface is refused with 1; one for this interface but another object
    // is passed over with 0.
    if (!event || !OwnInterface() || event->receiver != OwnInterface())
        return 1;
    if (event->receiverObject != this)
        return 0;
    switch (event->code) {
    case GAME_MODE_ON:
        if (!event->payload)
            return 1;
        startServers(*static_cast<const TransportConfig*>(event->payload));
        // The button's label follows game mode whoever switched it, not only its own clicks.
        if (m_widget)
            m_widget->setGameMode(true);
        break;
    case GAME_MODE_OFF:
        stopServers();
        if (m_widget)
            m_widget->setGameMode(false);
        break;
    default:
        break;
    }
    return 0;
}

QByteArray CReplayServerModule::iconPng()
{
    // The lambda runs once and later calls reuse its bytes. If the image does not load they stay
    // empty, and a caller that offers a picture buffer gets size 0.
    static const QByteArray png = [] {
        initReplayerResource();
        QByteArray bytes;
        const QImage image(QStringLiteral(":/replayer.png"));
        if (image.isNull())
            return bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }();
    return png;
}

int CReplayServerModule::createComponent(FX_WPARAM wparam)
{
    CREATEWINDOWCOMPONENT* record = reinterpret_cast<CREATEWINDOWCOMPONENT*>(wparam);
    if (!record)
        return 1;
    QWidget* host = reinterpret_cast<QWidget*>(record->parentWindow);
    // The address is looked up among the living widgets without being dereferenced, so one that
    // names none of them is refused. A null host is accepted and gives a widget without a parent.
    if (host && !QApplication::allWidgets().contains(host))
        return 1;
    // This only asks the core to switch; the servers start or stop when the core's event reaches
    // coreReceiveEvent. The widget makes the call, so exceptions end here.
    auto switcher = [this](bool on) {
        if (!SendCallback())
            return;
        try {
            if (on) {
                // The core starts game mode only for a request that carries a status word.
                int32_t status = 1;
                // The status lives on the stack, so its address is good only during this call.
                SendCallback()(CoreHandle(), CORE_INIT_GAME_MODE, reinterpret_cast<FX_WPARAM>(&status), 0);
            } else {
                SendCallback()(CoreHandle(), CORE_SWITCH_GAME_OFF, 0, 0);
            }
        } catch (...) {
            ReportUnknownThrow("OnSwitchGM");
        }
    };
    CMainWidget* widget = new CMainWidget(host, switcher);
    // Game mode may already be on when the widget is made, so its label is set from the running
    // state.
    widget->setGameMode(m_serversRunning.load());
    widget->setVisible(true);
    m_widget = widget;
    record->component = widget;
    return 0;
}

// ---- data file

bool CReplayServerModule::IsExistGmFile()
{
    if (!SendCallback())
        return false;
    coreFolderPath folder;
    // Zeroed so that a core that fills in nothing leaves an empty path, which ends the check
    // below.
    std::memset(&folder, 0, sizeof(folder));
    folder.type = FX_FOLDER_SHARED_SETTINGS;
    SendCallback()(CoreHandle(), CORE_GET_FOLDER_PATH, reinterpret_cast<FX_WPARAM>(&folder), 0);
    const QString path = fromUnicodeField(folder.path, 1024);
    if (path.isEmpty())
        return false;
    // Without a gm.cfg (none shipped, or a damaged one kept aside) game mode
    // runs on the built-in defaults, as the core's start of it does.
    inifiles ini((path + "/gm.cfg").toLocal8Bit().constData(), false);
    char name[1025];
    ini.ReadString("GMFile", "FileName", "GMData.vgm", name, sizeof(name));
    const QString file = QString::fromLocal8Bit(name);
    // Whatever stands at the name (a folder, a device, a link that leads
    // nowhere) makes game mode available, so that switching it on says why
    // the data cannot be read rather than doing nothing.
    return isPlainFileName(file) && fx::PathIsTaken(path + "/gm/" + file);
}

int CReplayServerModule::TestGmFile(gmTestFile* record)
{
    if (!record)
        return -1;
    // Starts at 1 and falls to 0 if reading fails with a standard exception. The return value is 0
    // in both cases, so the caller has to look at the result; -1 stands for a null record.
    record->result = 1;
    const QString path = fromUnicodeField(record->path, 255);
    try {
        FileProcess::MainHeader header;
        FileProcess::HeaderList heads;
        std::vector<FileProcess::TimeObject> steps;
        // The whole file is read just to see whether it can be; the data is dropped afterwards.
        FileProcess::GameMode(path).Read(header, heads, steps);
    } catch (const std::exception& error) {
        TextLog().addMessage(QString("Error in <CReplayServerModule::TestGmFile> ") + error.what(), 0);
        record->result = 0;
        prompt().showError(mainWindow(), text(*this, "GMS006"), text(*this, "GMS008"), text(*this, "GMS007"));
    }
    return 0;
}

void CReplayServerModule::createData(const FileProcess::HeaderList& heads,
                                     const std::vector<FileProcess::TimeObject>& steps)
{
    for (const FileProcess::RtHead& head : heads.instruments) {
        // The store gets the open of the instrument's first candle under 'M', or 0 if the steps
        // hold none.
        const FieldValues values{{'M', getFirstValue(head.name, steps)}};
        try {
            m_rtCore.createCoreInstrument(head.name, head.firstWord, head.secondWord, uint32_t(head.integer),
                                          head.fields, values);
        } catch (const FxQuarneException& error) {
            // An instrument the quote store refuses is not served; the rest is.
            TextLog().addMessage("Error in <CReplayServerModule::createData> " + head.name + " " + error.what(), 0);
            continue;
        }
        // createRtData later rebuilds the quote store from the kept instruments without the file.
        // A name listed twice is kept once, with its first data, and a refused instrument never
        // gets this far.
        const bool known =
            std::any_of(m_kept.begin(), m_kept.end(), [&head](const CreateRt& kept) { return kept.name == head.name; });
        if (!known)
            m_kept.push_back(CreateRt{head.name, head.firstWord, head.secondWord, head.integer, head.fields, values});
    }
    for (const FileProcess::NewsHead& head : heads.news) {
        try {
            m_newsCore.createNewsContainer(head.language);
        } catch (const FxQuarneException& error) {
            TextLog().addMessage("Error in <CReplayServerModule::createData> " + head.language + " " + error.what(), 0);
        }
    }
}

void CReplayServerModule::createRtData()
{
    // Puts the kept instruments back with the values they started with. One that is refused is
    // logged and the rest go on.
    for (const CreateRt& kept : m_kept) {
        try {
            m_rtCore.createCoreInstrument(kept.name, kept.firstWord, kept.secondWord, uint32_t(kept.integer),
                                          kept.fields, kept.values);
        } catch (const FxQuarneException& error) {
            TextLog().addMessage("Error in <CReplayServerModule::createRtData> " + kept.name + " " + error.what(), 0);
        }
    }
}

// ---- start and stop

void CReplayServerModule::startServers(const TransportConfig& config)
{
    m_rtServer->setPort(unsigned(config.portRtFirst));
    m_newsServer->setPort(unsigned(config.news[0].port));
    m_portError = false;
    // The instruments and news languages exist before the ports open: a
    // client that connects at once would otherwise be given empty lists and
    // subscribe to nothing.
    if (m_emitter.isEmptyData()) {
        const QString path = fromUnicodeField(config.gameModeFile, 1030);
        FileProcess::MainHeader header;
        FileProcess::HeaderList heads;
        std::vector<FileProcess::TimeObject> steps;
        try {
            FileProcess::GameMode(path).Read(header, heads, steps);
        } catch (const FxQuarneException& error) {
            // The file changed since it was tested: leave game mode once this event is over.
            TextLog().addMessage(QString("Error in <CReplayServerModule::startServers> ") + error.what(), 0);
            QCoreApplication::postEvent(&m_eventer, new QEvent(QEvent::Type(kDataErrorEvent)));
        }
        createData(heads, steps);
        // The steps are moved away here, so createData, which looks up first prices in them, has
        // to come before.
        m_emitter.timeline().load(std::move(steps));
    } else {
        createRtData();
        m_emitter.timeline().rewind();
    }
    m_thread.startWork();
    // The quote transport and the news module connect as soon as the event
    // reaches them: the ports are open (or have failed) before it goes on.
    m_rtServer->waitStarted(kStartWaitMs);
    m_newsServer->waitStarted(kStartWaitMs);
    // The emitter starts before the replay flag is set, because startIsNotRun takes a set flag
    // with an idle emitter for a replay that needs a restart.
    m_emitter.start();
    m_replayRunning = true;
    m_serversRunning = true;
}

void CReplayServerModule::stopServers()
{
    // The order matters. The flags fall first, so that neither late events nor startIsNotRun
    // revive the replay. The emitter stops before its queued events are removed, or it could add
    // more, and the worker stops before the stores that its connections read are cleared. Two
    // calls in a row are normal, as switchToGameOff shows.
    m_serversRunning = false;
    m_replayRunning = false;
    m_emitter.stop();
    QCoreApplication::removePostedEvents(&m_eventer);
    m_thread.stopWork(0);
    m_rtCore.clear();
    m_newsCore.clear();
    m_portError = false;
}

// ---- worker-side requests, carried out on the GUI thread

void CReplayServerModule::ErrorStartServer(unsigned port)
{
    // The exchange sets and tests the flag in one step, so if both ports fail only the first
    // failure posts an event. Starting or stopping the servers resets it.
    if (m_portError.exchange(true))
        return;
    QCoreApplication::postEvent(&m_eventer, new PortErrorEvent(port));
}

void CReplayServerModule::startIsNotRun()
{
    // The stop sequence runs on the GUI thread; the restart goes there too,
    // so the two can never interleave.
    if (m_replayRunning.load() && !m_emitter.isRunning())
        QCoreApplication::postEvent(&m_eventer, new QEvent(QEvent::Type(kRestartEvent)));
}

void CReplayServerModule::restartReplay()
{
    // Checked again because the event was queued: the replay may have been stopped or restarted
    // since. With two restart events waiting, the second finds the emitter running and returns.
    if (!m_replayRunning.load() || !m_serversRunning.load() || m_emitter.isRunning())
        return;
    createRtData();
    m_emitter.ReturnToEmit();
}

void CReplayServerModule::switchToGameOff()
{
    if (SendCallback())
        SendCallback()(CoreHandle(), CORE_SWITCH_GAME_OFF, 0, 0);
    // The core's GAME_MODE_OFF runs the stop sequence before this returns;
    // without a core it runs here.
    stopServers();
    if (m_widget)
        m_widget->setGameMode(false);
}

QWidget* CReplayServerModule::mainWindow()
{
    if (!m_mainWindow || !SendCallback())
        return nullptr;
    intptr_t window = 0;
    SendCallback()(m_mainWindow, MWI_GET_MAINWINDOW_HANDLE, reinterpret_cast<FX_WPARAM>(&window), 0);
    QWidget* widget = reinterpret_cast<QWidget*>(window);
    // A handle that names no living widget gives null, and the prompts then open without a parent.
    return widget && QApplication::allWidgets().contains(widget) ? widget : nullptr;
}

void CReplayServerModule::Eventer::customEvent(QEvent* event)
{
    // Qt does not support exceptions passing through its event loop, so they are caught and logged
    // here.
    try {
        m_module.handleEvent(event);
    } catch (const std::exception& error) {
        m_module.TextLog().addMessage(QString("Error in <CReplayServerModule::customEvent> ") + error.what(), 0);
    } catch (...) {
        m_module.ReportUnknownThrow("customEvent");
    }
}

void CReplayServerModule::handleEvent(QEvent* event)
{
    switch (int(event->type())) {
    case kPortErrorEvent: {
        const unsigned port = static_cast<PortErrorEvent*>(event)->port;
        // Game mode ends before the box opens, so the servers are already down while the message
        // is read.
        switchToGameOff();
        prompt().showError(mainWindow(), text(*this, "GMS006"), text(*this, "GMS005").arg(port), text(*this, "GMS007"));
        break;
    }
    case kDataErrorEvent:
        switchToGameOff();
        prompt().showError(mainWindow(), text(*this, "GMS006"), text(*this, "GMS008"), text(*this, "GMS007"));
        break;
    case kRestartEvent:
        restartReplay();
        break;
    case EndDataEvent::kType:
        // The message box runs an event loop of its own. With the flag down, startIsNotRun does
        // not ask for a restart while the question is open.
        m_replayRunning = false;
        if (prompt().askRestart(mainWindow(), text(*this, "GMS001"), text(*this, "GMS002"), text(*this, "GMS003"),
                                text(*this, "GMS004"))) {
            // Game mode may have been switched off while the box was open, and the emitter must
            // not run for stopped servers.
            if (!m_serversRunning.load())
                break;
            // As in startServers, the emitter comes first and the flag second.
            m_emitter.ReturnToEmit();
            m_replayRunning = true;
        } else {
            switchToGameOff();
        }
        break;
    case PostQuoteEvent::kType: {
        // A quote still queued when the servers went down is dropped, so that it does not reach
        // the cleared store.
        if (!m_serversRunning.load())
            break;
        const PostQuoteEvent* quote = static_cast<PostQuoteEvent*>(event);
        try {
            m_rtCore.postQuotes(quote->name.toLatin1().toStdString(), quote->values);
        } catch (const BadInstrumentException&) {
            // A candle of an instrument the file does not list is not served.
        }
        break;
    }
    case PostNewsEvent::kType: {
        if (!m_serversRunning.load())
            break;
        const PostNewsEvent* news = static_cast<PostNewsEvent*>(event);
        try {
            m_newsCore.postNews(news->language, news->news);
        } catch (const BadLanguageException&) {
            // A headline of a language the file does not list is not served.
        }
        break;
    }
    default:
        break;
    }
}

} // namespace gms
