/*
 * Builds the window's splitter, panels, status bar and clock, and carries its layout to and from
 * the settings file. Requests to the core go through send, which passes a message and often the
 * address of a record to the module's callback; answers come back in that record. A change of
 * language or of user folders only notes a reason and closes the window; closeEvent then asks for
 * consent, saves the layout and acts on the reason. The news panel is switched between its two
 * heights by setStateVisibleNews, which also remembers the height to return to.
 */
#include "modules/mainwindow/mainwindow.h"

#include "modules/mainwindow/fxqsplitter.h"
#include "modules/mainwindow/idsdata.h"
#include "modules/mainwindow/mainwindowmodule.h"
#include "modules/mainwindow/mainwindowservices.h"
#include "modules/mainwindow/menulistskin.h"
#include "modules/mainwindow/newsdata.h"
#include "modules/mainwindow/newstatusbar.h"
#include "modules/mainwindow/nresizeevent.h"
#include "modules/mainwindow/property/mylimitdialog.h"
#include "modules/mainwindow/restart.h"
#include "modules/mainwindow/taskbar.h"
#include "modules/mainwindow/startup/userpath.h"
#include "modules/mainwindow/userfolders.h"

#include "modkit/gui/dialogprovider.h"
#include "modkit/module/datetime.h"
#include "modkit/records/configrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/settings/brokenfile.h"
#include "modkit/settings/xmlworkdata.h"
#include "modkit/text/unicodestring.h"
#include "modkit/ui/fontmanager.h"
#include "modkit/ui/windowplacement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QResizeEvent>
#include <QScreen>
#include <QVBoxLayout>

#include <cstring>
#include <ctime>
#include <memory>
#include <stdexcept>

namespace {
// Set early in build, so whatever is constructed after that point already finds the window through
// MainWindowInstance. It is not an owning pointer.
CMainWindow* g_mainWindow = nullptr;
} // namespace

CMainWindow* MainWindowInstance()
{
    return g_mainWindow;
}

// Any exception from build is logged and replaced by one runtime_error carrying a fixed text, so
// the caller sees a single exception type and not the first cause.
CMainWindow::CMainWindow(CMainWindowModule* module, QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QMainWindow(parent, flags), m_module(module)
{
    try {
        build(name);
    } catch (...) {
        const QString text = "Error in <CMainWindow::CMainWindow>";
        if (m_module) {
            m_module->TextLog().addMessage(text, 0);
            LogHelper::ShowLogInfo(LOG_SYSTEM, LOG_FATAL, text);
        }
        // The destructor does not run for an object whose constructor throws, so the pointer is
        // cleared here; otherwise MainWindowInstance would hand out a dead window.
        if (g_mainWindow == this)
            g_mainWindow = nullptr;
        throw std::runtime_error(text.toStdString());
    }
}

CMainWindow::~CMainWindow()
{
    // The panels go after this body, and their components send to the
    // module while they go (the dealing window announces its session's end).
    if (m_module)
        m_module->windowGoing(this);
    // The language menu tells its host when it goes; the host is this
    // window, so the menu goes while the window is still whole.
    delete m_languageMenu;
    m_languageMenu = nullptr;
    // The comparison leaves the pointer alone if another window has taken it over in the meantime.
    if (g_mainWindow == this)
        g_mainWindow = nullptr;
}

void CMainWindow::OnSetLimitationData()
{
    try {
        int limit = 0;
        {
            // The inner block destroys the dialog before the core is told of the limit, so only
            // the number outlives it.
            CMyLimitDialog dialog(this, nullptr, false, {});
            if (fx::Dialogs().execDialog(dialog) != QDialog::Accepted)
                return;
            limit = dialog.getLimitData();
        }
        if (m_module)
            send(m_module->CoreHandle(), CORE_CHANGE_LEN_DPA, 0, FX_LPARAM(limit));
    } catch (...) {
        if (m_module)
            m_module->ReportUnknownThrow("CMainWindow::OnSetLimitationData");
    }
}

void CMainWindow::OnShowPropertyStart()
{
    try {
        // Nothing ahead of this return can throw, so the handler below is reached only with a
        // module and uses the pointer unchecked.
        if (!m_module)
            return;
        m_module->services().startData().ShowPropertyProxy();
        if (m_taskBar)
            m_taskBar->ShowTaskBarTab(0);
    } catch (...) {
        m_module->ReportUnknownThrow("CMainWindow::OnShowPropertyStart");
    }
}

void CMainWindow::ShowLogPage()
{
    try {
        if (!m_module)
            return;
        m_module->services().ShowLogPage(this);
    } catch (...) {
        m_module->ReportUnknownThrow("CMainWindow::ShowLogPage");
    }
}

void CMainWindow::ChangeWorkFolder()
{
    if (m_module)
        m_module->createUserWorkFolders();
}

// Passes on the callback's own result, or -1 when there is no module or no callback. In that case
// an answer record stays as the caller prepared it, which is why callers clear their records and
// pointers first.
int CMainWindow::send(void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam) const
{
    if (!m_module || !m_module->SendCallback())
        return -1;
    return m_module->SendCallback()(target, message, wparam, lparam);
}

void CMainWindow::build(const char* name)
{
    // Qt deletes the window after an accepted close, so a pointer to it must not be kept beyond
    // that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowState(Qt::WindowMaximized);
    setObjectName(QString::fromLatin1(name));
    setContextMenuPolicy(Qt::NoContextMenu);
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    // A snapshot taken at construction, 1 only for the state value 1. The restarts in closeEvent
    // ask the module again instead of using it.
    m_offline = (m_module && m_module->offlineState() == 1) ? 1 : 0;
    g_mainWindow = this;
    if (m_module)
        m_module->createUserWorkFolders();
    setAnimated(false);
    setWindowState(windowState() | Qt::WindowMaximized);

    SetCustomIcon();
    setCaption(QString());

    // Made with the window and shown nowhere yet: the window has no menu
    // bar of its own so far.
    m_languageMenu = new CMenuListLang(this, nullptr, this);
    m_languageMenu->setTitle("Select language");
    m_styleMenu = new CMenuListSkin(this, nullptr);

    // Starts from the current font, so an empty family name from the module keeps the present
    // family. Qt refuses a point size of zero or less, and 8 takes its place.
    QFont windowFont(font());
    if (m_module) {
        const QString family = m_module->getFont(font::elementCode(5));
        if (!family.isEmpty())
            windowFont.setFamily(family);
        const int size = m_module->getFontSize(8);
        windowFont.setPointSize(size > 0 ? size : 8);
    }
    windowFont.setStyleHint(QFont::AnyStyle);
    windowFont.setStretch(100);
    setFont(windowFont);
    // Set for the whole application as well, so that windows and dialogs outside this one get the
    // same font.
    QApplication::setFont(windowFont);

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // On an available area of 1920 by 1080 this asks for 1905 by 1040. On a small screen the
        // minimum size set above still holds.
        resize(area.width() - 15, area.height() - 40);
    }
    move(3, 3);
    // The place the window is restored to from its maximised start: under
    // the same rule as a saved place, so that its title bar stays on the
    // screen whichever way the window manager reads the place.
    windowplacement::keepWindowOnScreen(this);
    setAttribute(Qt::WA_MouseTracking);

    // Kept for the end of build. A null array means the variable was not set, an empty one that it
    // was set to nothing, and the restore treats the two differently.
    const QByteArray timeZone = qgetenv("TZ");
    m_statusBar = new CNewStatusBar(this);
    m_clockLabel = m_statusBar->AddLabel(QString());
    m_secondLabel = m_statusBar->AddLabel(QString());
    m_statusBar->Create();
    // timerEvent compares against this id, so only this timer moves the clock.
    m_clockTimer = startTimer(kClockPeriodMs);

    m_central = new QWidget(this);
    m_central->setContentsMargins(0, 0, 0, 0);
    m_centralLayout = new QVBoxLayout(m_central);
    m_centralLayout->setContentsMargins(0, 0, 0, 0);
    m_centralLayout->setSpacing(0);
    setCentralWidget(m_central);

    m_splitter = new CFxQSplitter(Qt::Vertical, m_central);
    m_centralLayout->addWidget(m_splitter, kSplitterStretch);
    m_splitter->setOpaqueResize(true);

    m_newsPanel = new CNewsData(m_splitter, m_module ? m_module->newsComponent() : nullptr);
    m_splitter->addWidget(m_newsPanel);
    m_newsPanel->show();
    m_dealingPanel = new CIdsData(m_splitter, m_module ? m_module->dealingComponent() : nullptr);
    m_dealingPanel->show();

    // The handle's width is added to the fixed part: a handle of 5 pixels gives a minimum height
    // of 420.
    m_dealingPanel->setMinimumSize(kMinimumWidth, m_splitter->handleWidth() + kDealingExtraHeight);
    m_newsPanel->setMinimumSize(kMinimumWidth, kNewsExpandedHeight);
    m_splitter->setStretchFactor(m_splitter->indexOf(m_newsPanel), 0);
    // Places the dealing panel at index 0, which leaves the news panel at index 1. The setSizes
    // calls in the methods below rely on this order: dealing height first, news height second.
    m_splitter->insertWidget(0, m_dealingPanel);

    QPalette splitterPalette = m_splitter->palette();
    splitterPalette.setBrush(m_splitter->backgroundRole(),
                             QBrush(palette().color(QPalette::Current, QPalette::Window)));
    m_splitter->setPalette(splitterPalette);

    // A drag of the handle stops at the panels' minimum sizes instead of folding a panel away to
    // nothing.
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setAllowMoveSplitter(true, 1);
    m_splitter->show();

    setTabPosition(Qt::LeftDockWidgetArea, QTabWidget::South);
    // Fills the clock at once; the timer's first tick comes a full period later.
    updateClock();
    createTaskPanel();
    SerializeCommonParameters(1);

    // Building the window must not leave the process in another time zone.
    if (timeZone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", timeZone);
    // The C library keeps the zone it last read, so it has to be made to read TZ again after the
    // variable is put back.
    tzset();
}

// The argument is not used: each call builds the title afresh from the core's company name and the
// game mode, so callers pass an empty string just to refresh it. Without a module the title
// becomes empty.
void CMainWindow::setCaption(const QString&)
{
    QString title;
    if (m_module) {
        // The address of this pointer goes out as wparam for the core to store a record's address
        // in. If it stays null, the title simply lacks the company name.
        void* record = nullptr;
        send(m_module->CoreHandle(), CORE_GET_NAME_COMPANY, reinterpret_cast<FX_WPARAM>(&record), 0);
        if (record)
            title = fromUnicodeField(static_cast<const csmNameCompany*>(record)->shortName, 255);
        if (m_gameMode)
            title += " " + m_module->tr("M0372");
    }
    setWindowTitle(title);
}

void CMainWindow::SetCustomIcon()
{
    if (!m_module)
        return;
    void* record = nullptr;
    // A negative answer, a missing record or an empty picture leaves the window's present icon in
    // place.
    if (send(m_module->CoreHandle(), CORE_GET_CUSTOM_ICON, reinterpret_cast<FX_WPARAM>(&record), 0) < 0 || !record)
        return;
    const csmCustomIcon& icon = static_cast<const csmCustomIcons*>(record)->small;
    if (!icon.data || icon.size <= 0)
        return;
    QPixmap picture;
    picture.loadFromData(icon.data, uint(icon.size), "PNG");
    setWindowIcon(QIcon(picture));
}

QString CMainWindow::clockText(const QString& formatted)
{
    return "   GMT:  " + formatted + "  ";
}

void CMainWindow::updateClock()
{
    if (!m_clockLabel)
        return;
    const time_t now = time(nullptr);
    struct tm broken;
    gmtime_r(&now, &broken);
    // timegm is the inverse of gmtime_r and ignores TZ, so the count of seconds comes back
    // unchanged and the clock shows GMT whatever the local zone is.
    const long seconds = long(timegm(&broken));
    QString formatted;
    if (m_module && m_module->GetDateTime())
        formatted = m_module->GetDateTime()->toString(seconds, m_module->tr("G0ddMMyyyyhhmmss"), true);
    else
        formatted = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString("M/d/yyyy h:mm:ss");
    m_clockLabel->setText(clockText(formatted));
    if (m_secondLabel)
        m_secondLabel->setText(QString());
}

void CMainWindow::timerEvent(QTimerEvent* event)
{
    // Exceptions are stopped here because Qt does not support throwing through its event dispatch.
    try {
        if (event->timerId() == m_clockTimer)
            updateClock();
    } catch (...) {
        if (m_module)
            m_module->ReportUnknownThrow("CMainWindow::timerEvent");
    }
}

void CMainWindow::childEvent(QChildEvent*)
{
}

void CMainWindow::customEvent(QEvent* event)
{
    if (event->type() != nresizeEventType())
        return;
    // The cast guards against an event of another class that carries the same type number; such an
    // event is ignored.
    if (auto* notice = dynamic_cast<CNResizeEvent*>(event))
        resize(notice->width(), notice->height());
}

void CMainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
}

// Each call flips the state. In this class isAllScreen true goes with the collapsed news panel.
// With a window height of 900 and a news height of 120, the first call stores 120 and sets 866 and
// 34; the next sets 780 and 120 again. The argument matters only when collapsing: true remembers
// the height read from the settings, false the panel's present one.
void CMainWindow::setStateVisibleNews(bool useWorkspaceHeight)
{
    if (!m_newsPanel || !m_dealingPanel || !m_splitter)
        return;
    const int h = height();
    const int w = width();
    if (m_newsPanel->isAllScreen()) {
        m_newsPanel->setMinimumSize(kMinimumWidth, kNewsExpandedHeight);
        m_newsPanel->setAllScreen(false);
        m_splitter->setAllowMoveSplitter(true, 1);
        m_splitter->setSizes({h - m_newsHeight, m_newsHeight});
        if (m_newsHeight == kNewsExpandedHeight)
            m_newsPanel->resize(w, h);
    } else {
        // Lowered before the sizes are set: with the expanded minimum of 54 still in force, the
        // splitter would not let the panel go down to 34.
        m_newsPanel->setMinimumSize(kMinimumWidth, kNewsCollapsedHeight);
        m_newsPanel->setAllScreen(true);
        m_splitter->setAllowMoveSplitter(false, 1);
        // Taken before setSizes; read afterwards, the remembered height would be the collapsed one
        // and expanding would have nothing to return to.
        m_newsHeight = useWorkspaceHeight ? m_workspaceNewsHeight : m_newsPanel->height();
        m_splitter->setSizes({h - kNewsCollapsedHeight, kNewsCollapsedHeight});
    }
}

void CMainWindow::HideNews()
{
    if (!m_newsPanel)
        return;
    // Clearing the flag first sends the toggle into its collapsing branch whatever the state was,
    // so this never expands the panel.
    m_newsPanel->setAllScreen(false);
    setStateVisibleNews(false);
}

// Works only while the news panel is collapsed, and holds it at the collapsed height. The argument
// is not used.
void CMainWindow::changeSizeAllScreen(int)
{
    if (!m_newsPanel || !m_dealingPanel || !m_newsPanel->isAllScreen())
        return;
    const QList<int> sizes = m_splitter->sizes();
    const int first = sizes.isEmpty() ? 0 : sizes.first();
    m_splitter->setSizes({first, kNewsCollapsedHeight});
    m_splitter->refresh();
    // Posted, not sent: the dealing panel gets it from the event loop after this method has
    // returned. Qt then owns the event and deletes it.
    QCoreApplication::postEvent(m_dealingPanel, new CNResizeEvent(width(), first));
}

void CMainWindow::UpdateNewsData()
{
    if (!m_newsPanel)
        return;
    m_newsPanel->updateNewsType();
    m_newsPanel->SetSizeWidget();
}

// A null record answers 1 and nothing is written; otherwise the group separator is both stored and
// returned.
int CMainWindow::ReadSeparators(mwiSeparators* separators) const
{
    if (!separators)
        return 1;
    separators->groupSeparator = m_groupSeparator;
    separators->decimalPoint = m_decimalPoint;
    return m_groupSeparator;
}

void CMainWindow::changeShowStatus()
{
    // In any other tracking state neither the modified flag nor the title changes.
    if (m_trackingState != 2)
        return;
    m_modified = true;
    setCaption(QString());
}

void CMainWindow::changeShowStatus(const char*)
{
    changeShowStatus();
}

int CMainWindow::SendBroadcastMessage(int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    if (!m_module || !m_module->SendCallback())
        return -1;
    // The record lives on the stack, so its address is good only until send returns. Clearing it
    // first leaves no stray values in fields not set here.
    coreBroadcastMessage record;
    std::memset(&record, 0, sizeof(record));
    record.sender = m_module->OwnInterface();
    record.message = message;
    record.wparam = wparam;
    record.lparam = lparam;
    return send(m_module->CoreHandle(), CORE_BROADCAST_MESSAGE, reinterpret_cast<FX_WPARAM>(&record), 0);
}

// ---- settings file -------------------------------------------------------------------

QString CMainWindow::settingsFilePath() const
{
    return m_module ? m_module->getTempFolder() + "/mainWindow.vsd" : QString();
}

// Returns the document the core has opened, or null when there is no callback, the path is refused
// or the core fills in nothing. A document that is not null must go back through closeSettings.
void* CMainWindow::openSettings(bool read) const
{
    if (!m_module || !m_module->SendCallback())
        return nullptr;
    const QString path = settingsFilePath();
    coreXmlFile record;
    std::memset(&record, 0, sizeof(record));
    // A path that does not fit the record is refused, never shortened into
    // another file's name.
    if (path.isEmpty() || path.size() >= int(sizeof(record.path) / sizeof(record.path[0]))) {
        m_module->TextLog().addMessage("Settings path does not fit: " + path, 0);
        LogHelper::ShowLogInfo(LOG_SYSTEM, LOG_ERROR, "Settings path does not fit: " + path);
        return nullptr;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Copies UTF-16 units of two bytes each without a terminator. The cleared record supplies the
    // closing zero, as the length test keeps at least one unit free: a field of 260 units would
    // take a path of 259 at most.
    std::memcpy(record.path, path.utf16(), size_t(path.size()) * 2);
    send(m_module->CoreHandle(), CORE_OPEN_XML, reinterpret_cast<FX_WPARAM>(&record), read ? 0 : 1);
    return record.document;
}

void CMainWindow::closeSettings(void* document) const
{
    if (!document)
        return;
    // The module needs no check, since openSettings gives a document only when there is one. Any
    // answer but 0 counts as not written, the -1 of a missing callback included.
    if (send(m_module->CoreHandle(), CORE_CLOSE_XML, reinterpret_cast<FX_WPARAM>(document), 0) != 0)
        m_module->TextLog().addMessage("Settings file not written: " + settingsFilePath(), 0);
}

void CMainWindow::RestoreDocWindow()
{
    void* document = openSettings(true);
    if (!document)
        return;
    {
        // The surrounding block destroys the node wrappers before closeSettings gives the document
        // back, because they work on that document.
        CXMLWorkData root(m_module->CoreHandle(), document, "MainWindow", m_module->SendCallback());
        std::unique_ptr<CXMLWorkData> dock(root.createNode("DockWindows", 0));
        if (dock) {
            std::unique_ptr<CXMLWorkData> state(dock->getFirstNode("DockState"));
            if (state) {
                QString text;
                state->readString("State", QString(), text);
                // The text is the hex form of saveState(1), two digits a byte. Qt rejects a state
                // saved under another version number, so the 1 here and the 1 in SaveDocWindow
                // must change together.
                if (!text.isEmpty())
                    restoreState(QByteArray::fromHex(text.toLatin1()), 1);
            }
            serializeQuarneWindow(*dock, true);
        }
    }
    closeSettings(document);
}

void CMainWindow::SaveDocWindow()
{
    void* document = openSettings(true);
    if (!document)
        return;
    {
        CXMLWorkData root(m_module->CoreHandle(), document, "MainWindow", m_module->SendCallback());
        std::unique_ptr<CXMLWorkData> dock(root.createNode("DockWindows", 0));
        if (dock) {
            // Cleared before anything is written beneath it. Only this node is emptied; the root's
            // other nodes are not touched here.
            dock->clearNode();
            serializeQuarneWindow(*dock, false);
            std::unique_ptr<CXMLWorkData> state(dock->createNode("DockState", 0));
            if (state) {
                state->writeString("State", QString::fromLatin1(saveState(1).toHex()));
                state->writeParameters();
            }
        }
    }
    closeSettings(document);
}

// Reads or writes the splitter sizes, the collapsed state, the remembered news height and the
// wizard choice, and lets both panels handle their own part through the same node record. Both
// directions use the same keys, so a renamed key would lose the value saved under the old one.
void CMainWindow::serializeQuarneWindow(CXMLWorkData& dockWindows, bool load)
{
    std::unique_ptr<CXMLWorkData> node(dockWindows.createNode("QUARNEWIDGET", 0));
    if (!node || !m_newsPanel || !m_dealingPanel || !m_splitter)
        return;
    coreSzNode record;
    node->fillNodeData(record);
    if (load) {
        // The default for both sizes: in a window 900 high with nothing saved, each panel is asked
        // to take 450.
        const int half = height() / 2;
        const int upper = node->readInteger("Window1", half);
        const int lower = node->readInteger("Window2", half);
        const int collapsed = node->readInteger("ShowNews", 0);
        m_workspaceNewsHeight = node->readInteger("HeighShowNews", m_newsHeight);
        m_splitter->setSizes({upper, lower});
        m_newsPanel->SerializeLoad(&record);
        m_dealingPanel->SerializeLoad(&record);
        m_newsPanel->updateNewsType();
        // Comes after the sizes are set, and flips the state rather than setting it, so it
        // collapses a panel that is expanded here. The argument makes the height just read the one
        // to return to.
        if (collapsed == 1)
            setStateVisibleNews(true);
        const int wizard = node->readInteger("Wizard", 1);
        // A number other than 0 or 1 leaves the menus' setting alone; a missing one reads as 1.
        if (CDealingMenus* menus = m_module->services().dealingMenus())
            if (wizard == 0 || wizard == 1)
                menus->setUseWizard(wizard == 1);
        return;
    }
    node->clearNode();
    const QList<int> sizes = m_splitter->sizes();
    // value gives 0 for an index the list does not have, so a short list is written as zeros.
    node->writeInteger("Window1", sizes.value(0));
    node->writeInteger("Window2", sizes.value(1));
    node->writeInteger("ShowNews", m_newsPanel->isAllScreen() ? 1 : 0);
    node->writeInteger("HeighShowNews", m_newsHeight);
    CDealingMenus* menus = m_module->services().dealingMenus();
    // Stored the other way round: a checked deal dialog writes 0, an unchecked one or missing
    // menus write 1. Loading turns 1 back into the use of the wizard.
    node->writeInteger("Wizard", menus && menus->dealDialogChecked() ? 0 : 1);
    m_newsPanel->SerializeSave(&record);
    m_dealingPanel->SerializeSave(&record);
    node->writeParameters();
}

// Two parties can refuse the close, first a receiver of the core's query, then the workspaces. Up
// to that point nothing is saved; after it come the language choice, the saves, the base class and
// last the move of files.
void CMainWindow::closeEvent(QCloseEvent* event)
{
    try {
        if (m_module && m_module->SendCallback()) {
            // Receivers get the address of this number and refuse by writing 0. It starts at 1, so
            // silence means consent.
            int32_t answer = 1;
            coreBroadcastMessage query;
            std::memset(&query, 0, sizeof(query));
            query.sender = this;
            query.message = CORE_QUERY_CLOSE;
            query.lparam = reinterpret_cast<FX_LPARAM>(&answer);
            send(m_module->CoreHandle(), CORE_SEND_TO_INTERFACES, reinterpret_cast<FX_WPARAM>(&query), 0);
            if (answer == 0) {
                // The restart branches below test the reason, so with it back at 0 a language or
                // folder change still held does nothing on a later close by itself.
                m_closeReason = 0;
                event->ignore();
                return;
            }
        }
        // The user's answer settles the pending language and restart either way.
        const bool may =
            !m_module || !m_module->services().workspaces() || m_module->services().workspaces()->OnClose();
        const int reason = m_closeReason;
        const coreLanguageItem* language = m_chosenLanguage;
        // Moved into a local, so from here on the change is dropped however the handler ends, and
        // a refused close cannot carry it into the next one.
        std::unique_ptr<CUserFolderChange> folderChange = std::move(m_folderChange);
        m_closeReason = 0;
        m_chosenLanguage = nullptr;
        if (!may) {
            event->ignore();
            return;
        }
        if (reason == CMenuListLang::CloseForLanguage && language) {
            // The choice is remembered by the core; the new program, started
            // once this one has stopped, comes up in it.
            char name[sizeof(language->name) + 1];
            std::memcpy(name, language->name, sizeof(language->name));
            name[sizeof(language->name)] = 0;
            if (m_module)
                send(m_module->CoreHandle(), CORE_SET_LANGUAGE, reinterpret_cast<FX_WPARAM>(name), 0);
            // Offline or online as the trader left it, not as it started.
            mw::RequestRestart(m_module ? m_module->offlineState() : 0);
        }
        if (m_module && m_module->SendCallback())
            send(m_module->CoreHandle(), CORE_MAINWINDOW_ISCLOSE, 0, 0);
        // Must run while the panels exist, as the sizes and states written are read from them.
        SaveDocWindow();
        SerializeCommonParameters(0);
        // What the saves of this close could not write (the workspace in a
        // folder made read-only, say) is told now, while the window is still
        // there, and the program ends once the trader has read it: a notice
        // scheduled for later would come with no window, or at the next start.
        fx::ShowWaitingBrokenFileNotices(this);
        if (m_module)
            m_module->setWindowReady(false);
        QMainWindow::closeEvent(event);
        // The deletion asked for in build is deferred to the event loop, so the window can still
        // be handed to the file move below.
        event->accept();
        // The files move once every module has let go of them; a failed
        // move is undone and nothing restarts. The new program runs in the
        // folder this one was started in, as after a change of language.
        if (reason == CloseForFolders && folderChange && m_module)
            MoveUserFilesAndRestart(*m_module, *folderChange, this, m_module->offlineState(), QDir::currentPath());
    } catch (...) {
        if (m_module)
            m_module->ReportUnknownThrow("CMainWindow::closeEvent");
        // A failure on the way still lets the window close; the steps after the one that threw are
        // skipped.
        event->accept();
    }
}

void CMainWindow::OnShowPathEditor()
{
    try {
        if (!m_module)
            return;
        gui::UserPath editor(*m_module, this);
        if (fx::Dialogs().execDialog(editor) != QDialog::Accepted)
            return;
        const coreUserDirs wanted = editor.result();
        // A second copy, because the core works on this one while wanted must stay whole for
        // setChange. Afterwards a slot whose first character is zero counts as unchanged.
        coreUserDirs changed = wanted;
        coreUserDirs current;
        std::memset(&current, 0, sizeof(current));
        send(m_module->CoreHandle(), CORE_COMPARE_USER_DIRS, reinterpret_cast<FX_WPARAM>(&changed),
             reinterpret_cast<FX_LPARAM>(&current));
        bool any = false;
        for (const auto& slot : changed.slot)
            any = any || slot[0] != 0;
        if (!any)
            return;
        m_folderChange.reset(new CUserFolderChange());
        m_folderChange->setChange(wanted, editor.IsCopy());
        // Reason and folder change are both stored before close, which runs closeEvent directly
        // and reads them there.
        m_closeReason = CloseForFolders;
        close();
    } catch (...) {
        if (m_module)
            m_module->ReportUnknownThrow("CMainWindow::OnShowPathEditor");
    }
}
