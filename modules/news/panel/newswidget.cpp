/*
 * Connects the news client, which works on a worker thread, with the headline lists, the preview
 * and the preview window. Client calls come in through OwnerGuard and are queued as events, and
 * the methods ending in _PE then do the widget work on the GUI thread. What the worker asks for is
 * answered from copies that updateClientInfo makes under a lock. A language switch clears the
 * lists, sets up the store again, refreshes those copies and restarts the client, in that order.
 * Settings arrive from the defaults document, the saved workspace node or the property page and
 * meet in the same members.
 */
#include "modules/news/panel/newswidget.h"

#include "modkit/gui/picturefile.h"
#include "modkit/gui/toolbutton.h"
#include "modkit/module/module.h"
#include "modkit/net/deliveryobject.h"
#include "modkit/net/fxexception.h"
#include "modkit/net/workingthread.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/corerecords.h"
#include "modkit/records/dealingrecords.h"
#include "modkit/records/propertyrecords.h"
#include "modkit/settings/xmlworkdata.h"
#include "modkit/ui/sound/soundplayer.h"
#include "modules/news/model/languages.h"
#include "modules/news/model/newscontainer.h"
#include "modules/news/newsmodule.h"
#include "modules/news/panel/newsbodyedit.h"
#include "modules/news/panel/newslistview.h"
#include "modules/news/panel/newsskin.h"
#include "modules/news/panel/newstitlewidget.h"

#include <QFileInfo>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMutexLocker>
#include <QResizeEvent>
#include <QUrl>
#include <QVBoxLayout>

#include <cstring>
#include <vector>

namespace fx_news {

const char* const CNewsWidget::SS_OFFLINE_STR = "N0044Message";
const char* const CNewsWidget::SS_OFFLINE_ICON = ":/waitNews.png";
// updateServerStateIcon fills in the status text, the host and the port, in this order.
const char* const CNewsWidget::SERVER_STATE_STR = "%1\r\n----------------------------\r\nIP : %2\r\nPORT=:%3";
const char* const CNewsWidget::SS_CONNECTED_ICON = ":/connectNews.png";
// A relative path, so the file is looked for from the current directory of the process.
const char* const CNewsWidget::NEWS_SOUND_WAV_FILE = "Localization/Sound/news.wav";
// The names below are compared letter for letter with the language names the core reports, so
// their spelling has to stay as it is.
const char* const CNewsWidget::INTERFACE_ENGLISH = "English";
const char* const CNewsWidget::INTERFACE_RUSSIAN = "Russian";
const char* const CNewsWidget::INTERFACE_CHINESE_SIMPLIFIED = "Chinese (Simplified)";
const char* const CNewsWidget::INTERFACE_PORTUGUESE = "Portugues";
const char* const CNewsWidget::INTERFACE_SPANISH = "Spanish";

namespace {

QString text(const char* key, const char* english)
{
    const CModule* module = GetModule();
    const QString translated = module ? module->tr(key) : QString();
    return translated.isEmpty() ? QString::fromLatin1(english) : translated;
}

void logInfo(int type, int level, const char* message)
{
    // Without a module the message is dropped.
    if (CNewsModule* module = CNewsModule::instance())
        module->ShowLogInfo(type, level, QString::fromLatin1(message));
}

int sendTo(void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    // Returns 1 without calling anything when the module, its callback or the target is missing.
    // The caller's record is then untouched, which is why records that carry an answer back are
    // zeroed before the call.
    CNewsModule* module = CNewsModule::instance();
    if (!module || !module->SendCallback() || !target)
        return 1;
    return module->SendCallback()(target, message, wparam, lparam);
}

QString fromUtf16Field(const unsigned short* units, int capacity)
{
    // Stops at the first zero or at the capacity, so a field filled to its last unit without a
    // terminator is still read within its bounds.
    int length = 0;
    while (length < capacity && units[length])
        ++length;
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(units), length);
}

// The codes of language numbers 0 to 6; the last index is the default entry.
const char* const kNumberedCodes[] = {Languages::RUS, Languages::ENG,    Languages::RUS_ENG, Languages::CN_SIMP,
                                      Languages::CN_TRAD, Languages::PT, Languages::ENG_PT};
// Taken from the table, so the range checks that use it follow when a code is added.
constexpr int kNumberedCount = int(sizeof(kNumberedCodes) / sizeof(kNumberedCodes[0]));

} // namespace

// ---- the client's owner behind a guard ----------------------------------------

// The client reaches the panel only through this guard. The worker holds its
// lock while it calls the panel, and the panel's destructor clears it first,
// so no worker pass can call into a panel that is going away.
class CNewsWidget::OwnerGuard : public NewsClient::Owner
{
public:
    explicit OwnerGuard(CNewsWidget* panel) : m_panel(panel) {}
    void clear()
    {
        // Waits until a call that holds the lock has left the panel. From then on the calls below
        // find a null pointer and answer with their fallback or do nothing.
        QMutexLocker locker(&m_lock);
        m_panel = nullptr;
    }

    // A constant that does not touch the panel and so needs no lock.
    unsigned getShortNewsCount() const override { return 5; }
    unsigned getNewsCount() const override
    {
        QMutexLocker locker(&m_lock);
        return m_panel ? m_panel->getNewsCount() : 0;
    }
    void onDisconnected() override
    {
        QMutexLocker locker(&m_lock);
        if (m_panel)
            m_panel->onDisconnected();
    }
    void onConnected() override
    {
        QMutexLocker locker(&m_lock);
        if (m_panel)
            m_panel->onConnected();
    }
    std::string getLogin() const override
    {
        QMutexLocker locker(&m_lock);
        return m_panel ? m_panel->getLogin() : std::string();
    }
    std::string getPassword() const override
    {
        QMutexLocker locker(&m_lock);
        return m_panel ? m_panel->getPassword() : std::string();
    }
    std::string getLanguage() const override
    {
        QMutexLocker locker(&m_lock);
        // The fallbacks here and in getCharset are the ones updateClientInfo uses when the store
        // names no language or character set.
        return m_panel ? m_panel->getLanguage() : std::string(Languages::ENG);
    }
    std::string getCharset() const override
    {
        QMutexLocker locker(&m_lock);
        return m_panel ? m_panel->getCharset() : std::string(Languages::WIN_1251);
    }
    void addHistoryNews(const std::string& language, const std::string& line) override
    {
        QMutexLocker locker(&m_lock);
        if (m_panel)
            m_panel->addHistoryNews(language, line);
    }
    void addNews(const std::string& language, const std::string& line) override
    {
        QMutexLocker locker(&m_lock);
        if (m_panel)
            m_panel->addNews(language, line);
    }
    void onNewsBodyReceived(const NewsPtr& news) override
    {
        QMutexLocker locker(&m_lock);
        if (m_panel)
            m_panel->onNewsBodyReceived(news);
    }
    void onNewsBodyMissed(const NewsPtr& news) override
    {
        QMutexLocker locker(&m_lock);
        if (m_panel)
            m_panel->onNewsBodyMissed(news);
    }
    bool takesLines() const override
    {
        QMutexLocker locker(&m_lock);
        // With the panel gone the answer is yes; addNews and addHistoryNews then discard the
        // lines.
        return !m_panel || m_panel->takesLines();
    }

private:
    // Mutable because the const getters lock it too. The mutex is not recursive: a panel method
    // called under it must not come back through this guard on the same thread.
    mutable QMutex m_lock;
    CNewsWidget* m_panel;
};

namespace {

// The guard lives as long as the client that refers to it.
struct GuardHolder
{
    explicit GuardHolder(const std::shared_ptr<NewsClient::Owner>& guard) : m_ownerGuard(guard) {}
    std::shared_ptr<NewsClient::Owner> m_ownerGuard;
};

// The base order matters: GuardHolder is built before NewsClient, which receives a reference to
// the guard, and destroyed after it, so the reference stays valid during the client's own
// construction and destruction.
class PanelNewsClient : private GuardHolder, public NewsClient
{
public:
    PanelNewsClient(fx_common::WorkingThread& thread, const fx_common::ProxyConnector& connector,
                    const std::shared_ptr<NewsClient::Owner>& guard)
        : GuardHolder(guard), NewsClient(thread, connector, *guard)
    {
    }
};

} // namespace

// ---- events -------------------------------------------------------------------

class CNewsWidget::NewsWidgetEvent : public WorkEvent
{
public:
    explicit NewsWidgetEvent(CNewsWidget* target) : m_target(target) {}
    // The event carries a plain pointer to a panel that may be closed while the event waits.
    // doWork uses that pointer unchecked and relies on this answer: false without a module or when
    // the module does not know the panel.
    bool precondition() override
    {
        CNewsModule* module = CNewsModule::instance();
        return module && module->isMyNewsWidget(m_target);
    }

protected:
    CNewsWidget* m_target;
};

class CNewsWidget::AddNewsEvent : public NewsWidgetEvent
{
public:
    AddNewsEvent(CNewsWidget* target, const std::string& line, const std::string& language, bool history)
        : NewsWidgetEvent(target), m_inFlight(target->m_linesInFlight), m_line(line), m_language(language),
          m_history(history)
    {
        // Counted on creation, so a line is in the count from the moment it is queued; the
        // destructor takes it out again.
        ++*m_inFlight;
    }
    // Carried out or dropped from the queue, the line no longer counts.
    ~AddNewsEvent() override { --*m_inFlight; }
    void doWork() override { m_target->addNews_PE(m_language, m_line, m_history); }

private:
    // A shared counter and not a way through m_target, because the destructor also runs for an
    // event whose panel has been deleted.
    std::shared_ptr<std::atomic<int>> m_inFlight;
    std::string m_line;
    std::string m_language;
    bool m_history;
};

class CNewsWidget::OnConnectedEvent : public NewsWidgetEvent
{
public:
    using NewsWidgetEvent::NewsWidgetEvent;
    void doWork() override { m_target->updateServerStateIcon(CONNECTED); }
};

class CNewsWidget::OnDisconnectedEvent : public NewsWidgetEvent
{
public:
    using NewsWidgetEvent::NewsWidgetEvent;
    void doWork() override { m_target->updateServerStateIcon(NOT_CONNECTED); }
};

class CNewsWidget::OnNewsBodyReceivedEvent : public NewsWidgetEvent
{
public:
    OnNewsBodyReceivedEvent(CNewsWidget* target, const NewsPtr& news) : NewsWidgetEvent(target), m_news(news) {}
    void doWork() override { m_target->onNewsBodyReceived_PE(m_news); }

private:
    // Holds the headline itself, so that it is still there if its row is trimmed while the event
    // waits.
    NewsPtr m_news;
};

class CNewsWidget::OnNewsBodyMissedEvent : public NewsWidgetEvent
{
public:
    OnNewsBodyMissedEvent(CNewsWidget* target, const NewsPtr& news) : NewsWidgetEvent(target), m_news(news) {}
    void doWork() override { m_target->onNewsBodyMissed_PE(m_news); }

private:
    NewsPtr m_news;
};

class CNewsWidget::OnNewsOpenedEvent : public NewsWidgetEvent
{
public:
    OnNewsOpenedEvent(CNewsWidget* target, bool window, const NewsPtr& news)
        : NewsWidgetEvent(target), m_window(window), m_news(news)
    {
    }
    void doWork() override { m_target->onNewsOpened_PE(m_news, m_window); }

private:
    bool m_window;
    NewsPtr m_news;
};

// ---- construction and destruction ---------------------------------------------

CNewsWidget::CNewsWidget(QWidget* host, QWidget* client, const char* name, Qt::WindowFlags flags)
    : CSimpleGUIWidget(CNewsModule::instance(), CNewsModule::instance() ? CNewsModule::instance()->componentHandle()
                                                                         : nullptr,
                       host, client, name, flags),
      m_skin(std::make_shared<CNewsSkin>())
{
    // The order of the steps below matters. The panes exist before the skin is applied to them,
    // the options are read once before the store is made because the store needs the headline
    // count, and the store exists before the client, which asks for language and count.
    logInfo(1, 0, "CNewsWidget::CNewsWidget in");
    if (host)
        resize(host->size());
    // Made before the client, which reaches this panel through it.
    m_guard = std::make_shared<OwnerGuard>(this);
    // The core keeps one subscription per handle and object, so the codes
    // reach the module once however many panels subscribe.
    CNewsModule* module = CNewsModule::instance();
    if (module)
        module->subscribeInModuleName(DealingEventName);

    m_propertiesButton = new CToolButton(QPixmap(QStringLiteral(":/prop.png")), text("C0030Propes", "Properties"),
                                         toolBar());
    connect(m_propertiesButton, &QToolButton::clicked, this, &CNewsWidget::OnBnClickedPropertiesMenu);
    toolBar()->AddWidget(m_propertiesButton, 0);

    m_stateLabel = new QLabel(toolBar());
    toolBar()->AddWidget(m_stateLabel, 0);
    {
        QPalette colours = m_stateLabel->palette();
        colours.setBrush(QPalette::All, QPalette::Window, toolBar()->palette().brush(QPalette::Window));
        m_stateLabel->setPalette(colours);
    }
    m_stateLabel->resize(15, 15);
    m_stateLabel->move(toolBar()->width() - 20, 0);

    // With a host the splitter is the host's child and not this widget's, so its lifetime can end
    // before the panel's.
    m_splitter = new CNewsSplitter(Qt::Vertical, host ? host : this, "top");
    // The host frame may delete the splitter, and the panes with it, first.
    connect(m_splitter, &QObject::destroyed, this, [this] {
        m_splitter = nullptr;
        m_titles = nullptr;
        m_body = nullptr;
    });
    m_titles = new CNewsTitleWidget(this, m_skin, m_splitter);
    m_titles->setMinimumSize(100, 20);
    m_body = new CNewsBodyEdit(m_skin, m_splitter);
    m_body->setReadOnly(true);
    m_body->setMouseTracking(true);
    m_splitter->insertWidget(0, m_titles);
    m_splitter->insertWidget(1, m_body);
    m_splitter->setStretchFactor(1, 0);
    {
        QPalette colours = m_splitter->palette();
        colours.setBrush(QPalette::All, QPalette::Window, palette().brush(QPalette::Window));
        m_splitter->setPalette(colours);
    }
    if (host)
        m_splitter->resize(host->size());
    m_splitter->show();
    // Three quarters go to the headlines and the remainder to the preview, so no pixel is lost to
    // rounding: 400 gives 300 and 100, 101 gives 75 and 26.
    const int total = m_body->height() + m_titles->height();
    const int first = int(total * 0.75);
    m_splitter->setSizes({first, total - first});
    m_body->hide();

    // Without a module the record is all zero; changeParamSkin then finds an empty name and uses
    // the built-in look.
    mwiSkinDate skin;
    if (module)
        module->getCurrentSkin(skin);
    else
        std::memset(&skin, 0, sizeof(skin));
    changeSkinData(skin);

    // There is no store yet, so this call takes the options and the skin but leaves the language
    // alone.
    setStartParam();
    setSplitterOrientation();
    buildPropertyPage();
    applySkin();

    // The store starts in the interface language. The second setStartParam below finds a store,
    // runs the full deSerialize and may switch it to a saved language; the client does not exist
    // yet, so nothing is restarted.
    const std::string code = getLanguageFromInterface();
    m_language = getInterfaceLanguageNumber(code);
    m_store = std::make_shared<NewsContainer>(code, NewsContainer::PANEL, nullptr, m_skin->getNewsToDisplayCount());
    updateClientInfo();
    setStartParam();
    // The page shows the provider in use: applying an untouched page must
    // not switch the language.
    syncProviderItem();

    // If the thread or the connector is missing, m_client stays null. The methods that use it
    // check for that, and the panel works as an offline one.
    if (module && module->workingThread() && module->proxyConnector()) {
        m_client = std::make_shared<PanelNewsClient>(*module->workingThread(), *module->proxyConnector(), m_guard);
        // The addresses go in before registerClient makes the client known to the worker thread.
        if (const std::shared_ptr<ServerList> servers = module->listNewsServers())
            m_client->session()->addServers(fx_common::RemoteSession::AddressList(servers->begin(), servers->end()));
        module->workingThread()->registerClient(m_client);
        // Only while the worker runs and the terminal is online: otherwise
        // the module starts every client later. The restart reaches the
        // clients through the thread's own references, so a panel closed at
        // once leaves no job behind that names its client.
        if (module->workingThread()->isWorking())
            module->restartClients();
    }
    // INITIAL is not CONNECTED, so the label starts with the offline picture.
    updateServerStateIcon(INITIAL);
    logInfo(1, 0, "CNewsWidget::CNewsWidget out");
}

CNewsWidget::~CNewsWidget()
{
    logInfo(1, 0, "CNewsWidget::~CNewsWidget in");
    // First cut the client off: a worker pass in progress finishes its call
    // into this panel before the guard is cleared, and none starts after.
    m_guard->clear();
    closeBodyWidget();
    CNewsModule* module = CNewsModule::instance();
    if (module && m_client) {
        // Unregistered first, with no stop queued: a job naming the client
        // could still run after the client is gone. The connection closes
        // with the client.
        if (module->workingThread())
            module->workingThread()->unregisterClient(m_client);
        sendTo(module->mainWindow(), PROPERTY_HIDE_PAGE, reinterpret_cast<FX_WPARAM>(&page()), 0);
    }
    // The panes are deleted before the splitter that holds them. If the host has already deleted
    // the splitter, the destroyed handler has cleared all three pointers and these deletes do
    // nothing.
    CNewsSplitter* splitter = m_splitter;
    delete m_titles;
    m_titles = nullptr;
    delete m_body;
    m_body = nullptr;
    delete splitter;
    m_splitter = nullptr;
    logInfo(1, 0, "CNewsWidget::~CNewsWidget out");
}

// ---- layout and caption ---------------------------------------------------------

void CNewsWidget::resizeEvent(QResizeEvent* event)
{
    CSimpleGUIWidget::resizeEvent(event);
    if (toolBar())
        m_stateLabel->move(toolBar()->width() - 50, 3);
    // The destroyed handler clears the pane pointers together with this one, so a single check
    // covers all three.
    if (!m_splitter)
        return;
    // CNewsSplitter ignores its resize events, so the panes are sized by hand. The splitter's
    // sizes run along its orientation: heights when vertical, widths when horizontal; the other
    // dimension is that of the panel.
    const QSize size = event->size();
    m_splitter->resize(size);
    const QList<int> sizes = m_splitter->sizes();
    const int first = sizes.value(0);
    const int second = sizes.value(1);
    if (m_splitter->orientation() == Qt::Vertical) {
        m_titles->resize(size.width(), first);
        m_body->resize(size.width(), second);
    } else {
        m_titles->resize(first, size.height());
        m_body->resize(second, size.height());
    }
    m_titles->update();
    m_body->update();
    m_splitter->refresh();
    m_splitter->update();
}

void CNewsWidget::SetTitle(fxwndCaption& caption) const
{
    // Cleared first, so the caption is empty without a headline pane and ends in a zero after the
    // copy below.
    std::memset(caption.caption, 0, sizeof(caption.caption));
    if (!m_titles)
        return;
    QString title = m_titles->getTitle();
    title.remove(QLatin1Char('\n'));
    title.remove(QLatin1Char('\r'));
    // One unit is left for the terminator: a field of N units takes at most N - 1 from the title.
    title = title.left(int(sizeof(caption.caption) / sizeof(caption.caption[0])) - 1);
    std::memcpy(caption.caption, title.utf16(), std::size_t(title.size()) * sizeof(caption.caption[0]));
}

void CNewsWidget::UpdateTitle()
{
    CNewsModule* module = CNewsModule::instance();
    if (!module)
        return;
    fxwndCaption caption;
    SetTitle(caption);
    // Handle and panel together tell the main window whose caption is meant.
    CORE_OBJECT_SYSTEM who{module->componentHandle(), this};
    sendTo(module->mainWindow(), FX_WINDOWCOMPONENT_CHANGE_CAPTION, reinterpret_cast<FX_WPARAM>(&who),
           reinterpret_cast<FX_LPARAM>(&caption));
}

void CNewsWidget::setWidgetFocus()
{
    // The panel takes the focus first and then passes it to the list that should have the
    // keyboard.
    setFocus(Qt::OtherFocusReason);
    if (m_titles)
        m_titles->setListViewFocus();
}

int CNewsWidget::getRowHeight() const
{
    return m_titles ? m_titles->getRowHeight() : 0;
}

void CNewsWidget::clearNews()
{
    if (m_titles)
        m_titles->clearNews();
    // The preview lets its headline go too: a body still on its way for it
    // must not bring it back after a switch, refresh or restart.
    if (m_body)
        m_body->setNews(nullptr);
    // The preview window keeps its headline. What was on its way to it may
    // have gone with the queued results a switch or restart drops: a body
    // stored meanwhile is shown, else the window stops waiting and says so.
    QMutexLocker locker(&m_bodyWidgetLock);
    if (m_bodyWidget)
        m_bodyWidget->m_lpEdit->showBodyMissed(m_bodyWidget->m_lpEdit->news());
}

void CNewsWidget::setServers(const std::shared_ptr<ServerList>& servers)
{
    // A null list leaves the present addresses in place; otherwise they are replaced, not added
    // to.
    if (!m_client || !servers)
        return;
    m_client->session()->setServers(fx_common::RemoteSession::AddressList(servers->begin(), servers->end()));
}

void CNewsWidget::applyOnlineModeToClient(bool online)
{
    if (!m_client)
        return;
    if (online)
        m_client->start();
    else
        m_client->stop();
}

bool CNewsWidget::isOnLine() const
{
    // No client counts as offline.
    return m_client && m_client->isConnected();
}

// ---- skin ---------------------------------------------------------------------

void CNewsWidget::changeSkinData(const mwiSkinDate& skin)
{
    // The skin has to be filled before the page shows its values and the panes redraw with them.
    changeParamSkin(skin);
    loadSkinProperties();
    applySkin();
}

void CNewsWidget::applySkin()
{
    if (m_titles)
        m_titles->updateSkin();
    if (m_body)
        m_body->updateSkin();
}

void CNewsWidget::changeParamSkin(const mwiSkinDate& skin)
{
    const QString path = fromUtf16Field(skin.path, 1024);
    const QString name = fromUtf16Field(skin.name, 1024);
    // Keeps the folder of the skin file with a slash at its end: "/skins/blue/skin.xml" gives
    // "/skins/blue/". An empty picture name added to it still ends in a slash, which the loading
    // code takes as no picture.
    QString folder = QFileInfo(QUrl::fromUserInput(path).path()).absolutePath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');

    CNewsModule* module = CNewsModule::instance();
    // Zeroed first, so an unanswered request gives black colours and not those of the previous
    // skin. The record must be filled before the calls below, which read its colours for the
    // splitter and the tool bar.
    std::memset(&m_commonSkin, 0, sizeof(m_commonSkin));
    if (module)
        sendTo(module->mainWindow(), MWI_GET_SKIN_COMMON_DATA, reinterpret_cast<FX_WPARAM>(&m_commonSkin), 0);
    changePropertyBackground();

    // No skin name means the built-in look for tool bar, button, pictures, colours and fonts.
    if (name.isEmpty()) {
        changeToolBarSkin(QString());
        changeToolButtonSkin(QString());
        changeBodySkinIcon(QString(), QString(), QString(), QString());
        m_skin->reset();
        return;
    }
    if (!module)
        return;
    // When the document cannot be had, the pictures and headline colours stay as they were.
    CXMLWorkData* document = module->getSkinsXml(path);
    if (!document)
        return;
    // Found, or made when missing (the core's node request makes a missing one).
    const auto section = [](CXMLWorkData* parent, const char* name) {
        // A null parent gives a null section, so a chain of sections can be asked for without a
        // check between the steps. The caller owns the returned node.
        return std::unique_ptr<CXMLWorkData>(parent ? parent->createNode(name, 0) : nullptr);
    };
    {
        std::unique_ptr<CXMLWorkData> common = section(document, "COMMON");
        std::unique_ptr<CXMLWorkData> pictures = section(common.get(), "PICT");
        QString toolBarPicture;
        if (pictures)
            pictures->readString("TB_PIXMAP", QString(), toolBarPicture);
        // An empty path, and not the bare folder, is passed when the skin names no picture; both
        // lead to the built-in one.
        changeToolBarSkin(toolBarPicture.isEmpty() ? QString() : folder + toolBarPicture);
    }
    std::unique_ptr<CXMLWorkData> news = section(document, "NEWSQUARNE");
    std::unique_ptr<CXMLWorkData> pictures = section(news.get(), "PICT");
    if (pictures) {
        QString has, hasRead, notBody, notRead, property;
        pictures->readString("NEWS_ICON_HAS", QString(), has);
        pictures->readString("NEWS_ICON_HAS_WAS", QString(), hasRead);
        pictures->readString("NEWS_ICON_NOT", QString(), notBody);
        pictures->readString("NEWS_ICON_NOT_WAS", QString(), notRead);
        pictures->readString("NEWS_ICON_PROPERTY", QString(), property);
        // A name missing from the skin leaves just the folder with its slash, and that picture
        // falls back to the built-in one while the others are still taken.
        changeBodySkinIcon(folder + has, folder + hasRead, folder + notBody, folder + notRead);
        QString colour;
        // The default strings are the same colours that CNewsSkin::resetColors sets. The preview's
        // colours are not read from the skin and keep their values.
        m_skin->setBackgroundColor(
            true, CNewsSkin::extractColor(pictures->readString("NEWS_COLOR_BACKGROUND", "255,255,255", colour)));
        m_skin->setBackgroundColor(
            false, CNewsSkin::extractColor(pictures->readString("NEWS_COLOR_BACKGROUND2", "249,249,243", colour)));
        m_skin->setTitleColor(CNewsSkin::extractColor(pictures->readString("NEWS_COLOR_FONT", "0,0,0", colour)));
        m_skin->setImportantColor(
            CNewsSkin::extractColor(pictures->readString("NEWS_COLOR_FONT_IMPORTANT", "0,0,255", colour)));
        changeToolButtonSkin(folder + property);
    } else {
        // The folder alone selects the built-in button picture.
        changeToolButtonSkin(folder);
    }
    // The nodes are released before the document they came from is handed back to the module.
    pictures.reset();
    news.reset();
    module->saveSkinsXml(document);
}

void CNewsWidget::changePropertyBackground()
{
    // Uses the common record, so changeParamSkin has to fill that first.
    const QColor colour = QColor::fromRgb(m_commonSkin.colors[1]);
    if (m_splitter) {
        QPalette colours = m_splitter->palette();
        colours.setBrush(QPalette::All, QPalette::Window, colour);
        m_splitter->setPalette(colours);
    }
}

void CNewsWidget::changeToolBarSkin(const QString& path)
{
    if (!toolBar())
        return;
    QImage image;
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')) && fx::LoadPictureFile(image, path)) {
        toolBar()->SetBackgroundImage(image);
        QPalette colours = m_stateLabel->palette();
        // The label gets the same picture scaled to its own size, so that it blends into the tool
        // bar behind it.
        colours.setBrush(QPalette::All, QPalette::Window,
                         QBrush(image.scaled(m_stateLabel->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
        m_stateLabel->setPalette(colours);
    } else {
        image.load(QStringLiteral(":/btn_back.png"));
        toolBar()->SetBackgroundImage(image);
        QPalette colours = m_stateLabel->palette();
        colours.setBrush(QPalette::All, QPalette::Window, QBrush(image));
        m_stateLabel->setPalette(colours);
    }
    toolBar()->SetForegroundColor(QColor::fromRgb(m_commonSkin.colors[2]));
}

void CNewsWidget::changeToolButtonSkin(const QString& path)
{
    if (!m_propertiesButton)
        return;
    // An empty path, a bare folder and an unreadable file all end in the built-in picture.
    QPixmap picture;
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')) || !fx::LoadPictureFile(picture, path))
        picture = QPixmap(QStringLiteral(":/prop.png"));
    m_propertiesButton->setIcon(QIcon(picture));
    m_propertiesButton->update();
}

void CNewsWidget::changeBodySkinIcon(const QString& hasBody, const QString& hasBodyRead, const QString& noBody,
                                     const QString& noBodyRead)
{
    // The flags stand for having a body and having been read, in that order.
    m_skin->setPixmapSource(true, false, hasBody);
    m_skin->setPixmapSource(true, true, hasBodyRead);
    m_skin->setPixmapSource(false, false, noBody);
    m_skin->setPixmapSource(false, true, noBodyRead);
}

// ---- the client's owner (worker thread) -------------------------------------------

void CNewsWidget::updateClientInfo()
{
    // The worker must not reach into the store or the skin, which the GUI thread changes, so it
    // gets copies. They go out of date with each change of language or count until this method
    // runs again. Without a store the language and the character set keep their old values.
    QMutexLocker locker(&m_infoLock);
    if (m_store) {
        const char* code = m_store->languageCode();
        const char* charset = m_store->decoder().language().charset;
        m_infoLanguage = code ? code : Languages::ENG;
        m_infoCharset = charset ? charset : Languages::WIN_1251;
    }
    m_infoCount = m_skin->getNewsToDisplayCount();
}

unsigned CNewsWidget::getNewsCount() const
{
    QMutexLocker locker(&m_infoLock);
    return m_infoCount;
}

std::string CNewsWidget::getLanguage() const
{
    // Returned by value: the copy is made while the lock is held, so a switch on the GUI thread
    // cannot change the string in the worker's hands.
    QMutexLocker locker(&m_infoLock);
    return m_infoLanguage;
}

std::string CNewsWidget::getCharset() const
{
    QMutexLocker locker(&m_infoLock);
    return m_infoCharset;
}

std::string CNewsWidget::getLogin() const
{
    return NewsClient::currentLogin();
}

std::string CNewsWidget::getPassword() const
{
    // The client takes the news password from the network library.
    return std::string();
}

void CNewsWidget::onDisconnected()
{
    // Runs on the worker thread, where Qt widgets must not be touched; the icon changes when the
    // event is carried out.
    DeliveryObject::spostEvent(new OnDisconnectedEvent(this));
}

void CNewsWidget::onConnected()
{
    DeliveryObject::spostEvent(new OnConnectedEvent(this));
}

void CNewsWidget::addHistoryNews(const std::string& language, const std::string& line)
{
    // The language travels with the line, so that addNews_PE can tell lines of a language that has
    // been left in the meantime. The last argument marks history, which makes no sound.
    DeliveryObject::spostEvent(new AddNewsEvent(this, line, language, true));
}

void CNewsWidget::addNews(const std::string& language, const std::string& line)
{
    DeliveryObject::spostEvent(new AddNewsEvent(this, line, language, false));
}

void CNewsWidget::onNewsBodyReceived(const NewsPtr& news)
{
    DeliveryObject::spostEvent(new OnNewsBodyReceivedEvent(this, news));
}

void CNewsWidget::onNewsBodyMissed(const NewsPtr& news)
{
    if (news)
        DeliveryObject::spostEvent(new OnNewsBodyMissedEvent(this, news));
}

void CNewsWidget::onNewsOpened(const std::shared_ptr<News>& news, bool window)
{
    // Queued like the client's reports, so a list row that was clicked is not affected while its
    // own handler still runs.
    DeliveryObject::spostEvent(new OnNewsOpenedEvent(this, window, news));
}

// ---- events on the GUI thread ------------------------------------------------------

void CNewsWidget::addNews_PE(const std::string& language, const std::string& line, bool history)
{
    // Keeps the store from being set up for another language while a headline is being made from
    // it.
    QMutexLocker locker(&m_newsLock);
    // Lines queued before a language switch still arrive after it and are dropped here; without
    // this check they would mix with the new language's headlines.
    if (!m_store || !m_store->languageCode() || language != m_store->languageCode())
        return;
    // The store turns the line into a headline, gives null when it cannot, and marks one it
    // already has as repeated; neither reaches the lists.
    const NewsPtr news = m_store->createNews(line);
    if (!news || news->isRepeated())
        return;
    m_titles->addNewsSmart(news);
    UpdateTitle();
    // Only important live headlines sound; the important-only option is not asked.
    if (!history && m_sound && news->isImportant()) {
        // Without the file the desktop beep is used, so the alert is still heard.
        const QString file = QString::fromLatin1(NEWS_SOUND_WAV_FILE);
        if (QFileInfo::exists(file))
            fxsound::playSoundFile(0, file);
        else
            fxsound::beep();
    }
}

void CNewsWidget::updateServerStateIcon(int status)
{
    // The offline texts are set first and replaced once the server address has been read. If
    // reading it throws, the label shows the link error although the status was CONNECTED.
    QString tip = text(SS_OFFLINE_STR, "Status: link error");
    QString picture = QString::fromLatin1(SS_OFFLINE_ICON);
    if (status == CONNECTED && m_client) {
        try {
            // The server of this connection. Asking for the session's current
            // server would move its cursor back to the first server, and fail
            // while the first server's addresses are used up: a working
            // connection to the second server would show as a link error.
            const RemoteAddress server = m_client->getDialledServer();
            // The three values go in with one arg call, so a percent sign in the translated text
            // or the host is not taken as another place to fill.
            tip = QString::fromLatin1(SERVER_STATE_STR)
                      .arg(text("N0042Message", "Status: processing"), server.host(), QString::number(server.port()));
            picture = QString::fromLatin1(SS_CONNECTED_ICON);
        } catch (const fx_common::RemoteSessionException&) {
            logInfo(1, 5, "CNewsWidget::updateServerStateIcon RemoteSessionException");
        } catch (const fx_common::ClientBaseException&) {
            logInfo(1, 5, "CNewsWidget::updateServerStateIcon ClientBaseException");
        }
    }
    m_stateLabel->setToolTip(tip);
    m_stateLabel->setPixmap(QPixmap(picture));
}

void CNewsWidget::onNewsBodyReceived_PE(const NewsPtr& news)
{
    {
        // The inner block releases the lock before the preview in the panel is updated. The wrap
        // setting is applied again after the new text is in.
        QMutexLocker locker(&m_bodyWidgetLock);
        if (m_bodyWidget) {
            m_bodyWidget->m_lpEdit->updateBody(news);
            m_bodyWidget->setWordWrap(m_wrapBodyWidget);
        }
    }
    m_body->updateBody(news);
}

void CNewsWidget::onNewsBodyMissed_PE(const NewsPtr& news)
{
    {
        QMutexLocker locker(&m_bodyWidgetLock);
        if (m_bodyWidget)
            m_bodyWidget->m_lpEdit->showBodyMissed(news);
    }
    if (m_body)
        m_body->showBodyMissed(news);
}

void CNewsWidget::onNewsOpened_PE(const NewsPtr& news, bool window)
{
    // Shows the headline first and asks for its body afterwards, so a view already holds the
    // headline when the body comes in or is reported missing.
    if (!news)
        return;
    if (window) {
        showBodyWidget(news);
        // Locked after showBodyWidget has returned, because that method takes the same lock
        // itself.
        QMutexLocker locker(&m_bodyWidgetLock);
        if (m_bodyWidget) {
            m_bodyWidget->setWordWrap(m_wrapBodyWidget);
            m_bodyWidget->setChecked(m_wrapBodyWidget);
        }
    } else {
        m_body->setNews(news);
        m_body->setWordWrap(m_wrapBody);
    }
    // Nothing is requested for a headline without a body or with one already loaded, so opening it
    // a second time causes no network traffic.
    if (!news->hasBody() || news->isBodyLoaded())
        return;
    // Without a client no answer would ever come, so the body is reported missing at once.
    if (m_client)
        m_client->getNewsBody(news);
    else
        onNewsBodyMissed_PE(news);
}

void CNewsWidget::showBodyWidget(const std::shared_ptr<News>& news)
{
    QMutexLocker locker(&m_bodyWidgetLock);
    if (m_bodyWidget) {
        // The skin may have changed while the window was hidden, so it is refreshed before the new
        // headline goes in.
        m_bodyWidget->updateProperty(m_skin);
        m_bodyWidget->m_lpEdit->setNews(news);
    } else {
        // The window is made once and only hidden afterwards; it is shown,
        // never run in a loop of its own.
        m_bodyWidget = std::make_shared<CNewsBodyWidget>(m_skin, news, this, text("C0076", "News"), true);
        m_bodyWidget->resize(550, 420);
    }
    m_bodyWidget->show();
}

void CNewsWidget::closeBodyWidget()
{
    QMutexLocker locker(&m_bodyWidgetLock);
    if (m_bodyWidget) {
        // A widget that Qt already destroyed with the panel's children is
        // not deleted twice: the window is taken out of the child list first.
        m_bodyWidget->setParent(nullptr);
        m_bodyWidget.reset();
    }
}

// ---- state and language ---------------------------------------------------------

std::string CNewsWidget::getLanguageFromInterface() const
{
    // Asks the core twice: first for the number of languages, then for the list itself, into
    // memory sized by the first answer. A failure on the way ends in English.
    CNewsModule* module = CNewsModule::instance();
    if (!module)
        return Languages::ENG;
    coreLanguageList list;
    std::memset(&list, 0, sizeof(list));
    sendTo(module->CoreHandle(), CORE_GET_COUNT_LANGUAGE, reinterpret_cast<FX_WPARAM>(&list), 0);
    // An unanswered request leaves the zeroed count at 0. The upper bound keeps a wrong count from
    // causing a huge allocation.
    if (list.count <= 0 || list.count > 1000)
        return Languages::ENG;
    std::vector<coreLanguageItem> items(std::size_t(list.count));
    std::memset(items.data(), 0, items.size() * sizeof(coreLanguageItem));
    // The record borrows the vector's memory, which has to stay in place until the second request
    // has returned.
    list.list = items.data();
    sendTo(module->CoreHandle(), CORE_GET_LIST_LANGUAGE, reinterpret_cast<FX_WPARAM>(&list), 0);
    for (const coreLanguageItem& item : items) {
        // The first entry marked current decides; the ones after it are not looked at.
        if (item.current != 1)
            continue;
        // The length is limited to the field, so a name without a terminator is not read past its
        // end.
        const QString name = QString::fromLatin1(item.name, int(qstrnlen(item.name, sizeof(item.name))));
        if (name == QLatin1String(INTERFACE_RUSSIAN))
            return Languages::RUS;
        if (name == QLatin1String(INTERFACE_CHINESE_SIMPLIFIED))
            return Languages::CN_SIMP;
        // A Portuguese interface gets the combined ENG_PT provider and not PT. Names that match
        // none of the three tests get English.
        if (name == QLatin1String(INTERFACE_PORTUGUESE))
            return Languages::ENG_PT;
        return Languages::ENG;
    }
    return Languages::ENG;
}

int CNewsWidget::getInterfaceLanguageNumber(const std::string& code)
{
    // CN_SIMP gives 3. A code that is not in the table gives the last index and also sets
    // m_defaultLanguage, so calling this can change the panel's state.
    for (int i = 0; i < kNumberedCount; ++i)
        if (code == kNumberedCodes[i])
            return i;
    m_defaultLanguage = true;
    return Languages::COUNT - 1;
}

std::string CNewsWidget::translateOldLanguageToNormal(int number) const
{
    // 3 gives CN_SIMP; -1, 7 or another number outside the table gives the language of the
    // interface.
    if (number >= 0 && number < kNumberedCount)
        return kNumberedCodes[number];
    return getLanguageFromInterface();
}

void CNewsWidget::initNewsContainer(const std::string& code)
{
    // Rows of the old language go before the store changes. Neither m_language nor the connection
    // is touched here: callers set the number and restart the client themselves.
    clearNews();
    if (m_store)
        m_store->Init(code.c_str(), NewsContainer::PANEL, nullptr, m_skin->getNewsToDisplayCount());
    // Has to follow Init, since it copies the language and the character set out of the store.
    updateClientInfo();
}

void CNewsWidget::softRestartClient()
{
    // Called after initNewsContainer, so that the restarted client asks for the new language and
    // not the old one.
    if (m_client)
        m_client->soft_restart();
}

void CNewsWidget::setSplitterOrientation()
{
    if (!m_splitter)
        return;
    // 0 puts the preview below the headlines, any other value beside them.
    const Qt::Orientation wanted = m_position != 0 ? Qt::Horizontal : Qt::Vertical;
    if (m_splitter->orientation() != wanted)
        m_splitter->setOrientation(wanted);
}

void CNewsWidget::serialize(CXMLWorkData& node)
{
    node.clearNode();
    // Without a splitter both sizes are written as 30, the same default that deSerialize uses.
    const QList<int> sizes = m_splitter ? m_splitter->sizes() : QList<int>();
    node.writeInteger("Window1", sizes.value(0, 30));
    node.writeInteger("Window2", sizes.value(1, 30));
    m_skin->serialize(node);
    // The language is saved as a code. deSerialize also accepts a number under "Language", which
    // is not written here.
    node.writeString("Lang", m_store && m_store->languageCode() ? m_store->languageCode() : Languages::ENG);
    node.writeBool("IsDefault", m_defaultLanguage);
    node.writeInteger("Position", m_position);
    node.writeBool("Sound", m_sound);
    node.writeBool("ImpOnly", m_importantOnly);
    node.writeBool("WrapBodyWidget", m_wrapBodyWidget);
    node.writeBool("WrapBody", m_wrapBody);
    // Comes last, after all the values have been set on the node.
    node.writeParameters();
}

void CNewsWidget::deSerialize(CXMLWorkData& node)
{
    if (m_splitter)
        m_splitter->setSizes({node.readInteger("Window1", 30), node.readInteger("Window2", 30)});
    m_skin->deSerialize(node);
    // A stored number has the first say on the language. It is -1 when absent, and then
    // "IsDefault" and "Lang" decide below.
    const int number = node.readInteger("Language", -1);
    QString lang;
    node.readString("Lang", QString::fromLatin1(getLanguageFromInterface().c_str()), lang);
    m_defaultLanguage = node.readBool("IsDefault", m_defaultLanguage);
    m_position = node.readInteger("Position", m_position);
    m_sound = node.readBool("Sound", m_sound);
    m_importantOnly = node.readBool("ImpOnly", m_importantOnly);
    m_wrapBodyWidget = node.readBool("WrapBodyWidget", m_wrapBodyWidget);
    m_wrapBody = node.readBool("WrapBody", m_wrapBody);
    std::string code;
    // Three sources in order. "Language" 3 gives CN_SIMP whatever the other keys say. Without it,
    // a set "IsDefault" takes the interface language and the last index. Otherwise the code in
    // "Lang" is used and its number looked up, so the code of RUS gives 0.
    if (number != -1) {
        code = translateOldLanguageToNormal(number);
        m_language = number;
    } else if (m_defaultLanguage) {
        code = getLanguageFromInterface();
        m_language = Languages::COUNT - 1;
    } else {
        code = lang.toLocal8Bit().toStdString();
        m_language = getInterfaceLanguageNumber(code);
    }
    // The skin has been read above by now, because the store is set up with the skin's headline
    // count.
    initNewsContainer(code);
    softRestartClient();
}

void CNewsWidget::Serialize(CXMLWorkData& node, bool loading)
{
    // The page lock comes before the news lock, as in ShowPropertyPage and ApplyPropertyPage.
    // Taking them the other way round in one place could leave two threads waiting for each other.
    QMutexLocker page(&m_pageLock);
    QMutexLocker news(&m_newsLock);
    std::unique_ptr<CXMLWorkData> child(node.createNode("News", 0));
    if (!child)
        return;
    if (loading) {
        // The values are read into the node before deSerialize asks for them.
        child->readParameters();
        deSerialize(*child);
        // deSerialize changes the members and the store; the calls from here on carry the result
        // to the page, the splitter, the type label and the lists.
        syncProviderItem();
        loadSkinProperties();
        setSplitterOrientation();
        updateTypeNews();
        applySkin();
    } else {
        serialize(*child);
    }
}

void CNewsWidget::setStartParam()
{
    CNewsModule* module = CNewsModule::instance();
    if (!module)
        return;
    CXMLWorkData* defaults = module->getDefaultXml();
    if (!defaults)
        return;
    std::unique_ptr<CXMLWorkData> node(defaults->getFirstNode("NEWS"));
    if (node) {
        node->readParameters();
        // With a store the language is loaded too, which clears the lists and restarts the client
        // if there is one.
        if (m_store)
            deSerialize(*node);
        else {
            // Before the store exists only the options and the skin are taken.
            if (m_splitter)
                m_splitter->setSizes({node->readInteger("Window1", 30), node->readInteger("Window2", 30)});
            m_skin->deSerialize(*node);
            m_defaultLanguage = node->readBool("IsDefault", m_defaultLanguage);
            m_position = node->readInteger("Position", m_position);
            m_sound = node->readBool("Sound", m_sound);
            m_importantOnly = node->readBool("ImpOnly", m_importantOnly);
            m_wrapBodyWidget = node->readBool("WrapBodyWidget", m_wrapBodyWidget);
            m_wrapBody = node->readBool("WrapBody", m_wrapBody);
        }
        applySkin();
    }
    // The node is released before its document is handed back. That happens also when the document
    // has no "NEWS" node.
    node.reset();
    module->saveDefaultXml(defaults);
}

void CNewsWidget::getTypeNews(niNewsPropertyQuarne& record) const
{
    // Marks the item whose index equals m_language and clears the others; a number outside the
    // list leaves none marked.
    if (record.items)
        for (int i = 0; i < Languages::typeItemCount(record); ++i)
            record.items[i].selected = i == m_language ? 1 : 0;
    const QString caption = text("C0076", "News");
    // Cuts the caption so that at least one zero from the memset stays behind it.
    const int units = qMin(caption.size(), int(sizeof(record.caption) / sizeof(record.caption[0])) - 1);
    std::memset(record.caption, 0, sizeof(record.caption));
    std::memcpy(record.caption, caption.utf16(), std::size_t(units) * sizeof(record.caption[0]));
    record.sound = m_sound ? 1 : 0;
}

void CNewsWidget::setTypesNews(const niNewsPropertyQuarne& record)
{
    // The first selected item wins. If none is selected, the present number is kept.
    if (record.items) {
        for (int i = 0; i < Languages::typeItemCount(record); ++i) {
            if (record.items[i].selected == 1) {
                m_language = i;
                break;
            }
        }
    }
    // Choosing a provider ends following the interface language; an index outside the table, such
    // as the default entry, sets the mark again below.
    m_defaultLanguage = false;
    m_sound = record.sound != 0;
    std::string code;
    if (m_language >= 0 && m_language < kNumberedCount) {
        code = kNumberedCodes[m_language];
    } else {
        code = getLanguageFromInterface();
        m_defaultLanguage = true;
    }
    // The provider is already in use, so the headlines and the connection stay; the page is still
    // brought in line, since the number or the mark may have changed.
    if (m_store && m_store->languageCode() && code == m_store->languageCode()) {
        syncProviderItem();
        return;
    }
    clearNews();
    // Held while the store is set up again, so that addNews_PE cannot add headlines to it halfway.
    QMutexLocker locker(&m_newsLock);
    initNewsContainer(code);
    softRestartClient();
    syncProviderItem();
}

void CNewsWidget::BackupLang()
{
    // The number and the mark belong together: RestoreLang looks at the mark first and uses the
    // number when it is not set.
    m_backupLanguage = m_language;
    m_backupDefault = m_defaultLanguage;
}

void CNewsWidget::SetDefLang()
{
    clearNews();
    QMutexLocker locker(&m_newsLock);
    // The store is switched directly to the interface language, and the number and the mark are
    // then set to match the default entry on the page.
    initNewsContainer(getLanguageFromInterface());
    m_language = Languages::COUNT - 1;
    m_defaultLanguage = true;
    softRestartClient();
    syncProviderItem();
}

void CNewsWidget::RestoreLang()
{
    m_language = m_backupLanguage;
    m_defaultLanguage = m_backupDefault;
    std::string code;
    // A saved default is looked up anew, so an interface language changed since BackupLang is
    // followed. Otherwise the saved number is translated back to its code.
    if (m_defaultLanguage) {
        code = getLanguageFromInterface();
        m_language = Languages::COUNT - 1;
    } else {
        code = translateOldLanguageToNormal(m_language);
    }
    clearNews();
    QMutexLocker locker(&m_newsLock);
    initNewsContainer(code);
    softRestartClient();
    syncProviderItem();
}

void CNewsWidget::updateNews()
{
    clearNews();
    QMutexLocker locker(&m_newsLock);
    // Sets up the same language again, which empties the store and the lists; the restart below
    // then fetches the headlines once more. The code is copied into a string for the call, so Init
    // does not depend on the store's own pointer.
    if (m_store && m_store->languageCode())
        initNewsContainer(m_store->languageCode());
    softRestartClient();
}

void CNewsWidget::reinitNewsContainer()
{
    // Like updateNews, but the client is not restarted here; that is left to the caller.
    if (!m_store)
        return;
    clearNews();
    QMutexLocker locker(&m_newsLock);
    if (m_store->languageCode())
        initNewsContainer(m_store->languageCode());
}

// ---- settings page ------------------------------------------------------------------

void CNewsWidget::notifyMainWindow(const char* status)
{
    CNewsModule* module = CNewsModule::instance();
    if (!module)
        return;
    fxwcChangeShow record;
    std::memset(&record, 0, sizeof(record));
    // One byte less than the field is copied, so the last zero from the memset ends the text even
    // when it is cut.
    std::strncpy(record.status, status, sizeof(record.status) - 1);
    sendTo(module->mainWindow(), FX_WINDOWCOMPONENT_CHANGE_SHOW, reinterpret_cast<FX_WPARAM>(&record), 0);
}

void CNewsWidget::buildPropertyPage()
{
    CNewsModule* module = CNewsModule::instance();
    CORE_OBJECT_SYSTEM owner{module ? module->componentHandle() : nullptr, this};
    ReInicDatePage(text("N0002", "News streaming"), text("N0022Message", "News module properties"),
                   text("N0002", "News streaming"), owner);
    // Returns a pointer into the string's own buffer. That is why each text is kept in a named
    // variable here: a temporary would be gone before the page has read it.
    auto units = [](const QString& value) { return reinterpret_cast<const unsigned short*>(value.utf16()); };
    const QString background = text("N0054", "Background color (main)");
    const QString background2 = text("N0055", "Background color (extra)");
    const QString fontName = text("N0048", "Font");
    const QString title = text("N0049", "Color title");
    const QString important = text("N0050", "Color Impotant title");
    // The returned group and item numbers are the only way back to the values, so they are kept
    // for SetProperty and GetPropertyItem.
    m_groupWindow = CreatePropertyGroup(text("N0046", "Window"));
    m_itemBackground = AddPropertyColorItem(m_groupWindow, units(background), units(background),
                                            m_skin->getBackgroundColor(true));
    m_itemBackground2 = AddPropertyColorItem(m_groupWindow, units(background2), units(background2),
                                             m_skin->getBackgroundColor(false));
    m_itemFont = AddPropertyFontItem(m_groupWindow, units(fontName), units(fontName), m_skin->titleFont().font());
    m_itemTitle = AddPropertyColorItem(m_groupWindow, units(title), units(title), m_skin->titleColor());
    m_itemImportant = AddPropertyColorItem(m_groupWindow, units(important), units(important),
                                           m_skin->importantColor());

    const QString type = text("N0004", "Type of news");
    const QString provider = text("N0005", "Provider");
    const QString providerHint = text("N0023Message", "Provider of news");
    const QString sound = text("C0085", "Sound");
    const QString soundHint = text("N0026Message", "Audio alert for incoming news");
    m_groupGeneral = CreatePropertyGroup(text("C0073General", "General"));
    // Just reserves a place on the page; ShowPropertyPage puts the label into it once the page is
    // shown.
    m_itemType = AddPropertyWidget(m_groupGeneral, units(type), units(type), 205, 20);
    const QStringList names = Languages::all.listNames();
    // A number outside the names is looked up as an empty text, and indexOf's -1 then becomes 0,
    // the first entry.
    const int selected = qMax(0, names.indexOf(m_language >= 0 && m_language < names.size() ? names.at(m_language)
                                                                                           : QString()));
    m_itemProvider = AddPropertyListItem(m_groupGeneral, units(provider), units(providerHint), names, selected);
    m_itemSound = AddPropertyWidget(m_groupGeneral, units(sound), units(soundHint), 205, 40);
}

QWidget* CNewsWidget::pageItemHost(int group, int item) const
{
    // A negative number means the item was not added to the page.
    if (item < 0)
        return nullptr;
    const PROPERTY* record = getPropertyItem(group, item);
    if (!record || record->type != PROPERTY_WIDGET || !record->value)
        return nullptr;
    // The word is the service's: only a widget of this application is taken.
    auto* host = reinterpret_cast<QWidget*>(static_cast<const PROPERTY_WIDGET_VALUE*>(record->value)->window);
    // The pointer is compared with the application's widgets and not followed, so a value left
    // over from a deleted widget does no harm here.
    if (!host || !QApplication::allWidgets().contains(host))
        return nullptr;
    return host;
}

void CNewsWidget::syncProviderItem()
{
    // The position in the provider list is the language number itself, so it is passed on
    // unchanged. Before the page is built there is nothing to set.
    if (m_groupGeneral >= 0 && m_itemProvider >= 0)
        SetProperty(m_groupGeneral, m_itemProvider, m_language);
}

QLabel* CNewsWidget::typeLabel() const
{
    return m_typeLabel;
}

QCheckBox* CNewsWidget::soundBox() const
{
    return m_soundBox;
}

QCheckBox* CNewsWidget::importantBox() const
{
    return m_importantBox;
}

void CNewsWidget::loadSkinProperties()
{
    // The constructor applies the skin before it builds the page, so the first call ends here;
    // buildPropertyPage then reads the colours from the skin itself.
    if (m_groupWindow < 0)
        return;
    SetProperty(m_groupWindow, m_itemBackground, m_skin->getBackgroundColor(true));
    SetProperty(m_groupWindow, m_itemBackground2, m_skin->getBackgroundColor(false));
    SetProperty(m_groupWindow, m_itemFont, m_skin->titleFont().font());
    SetProperty(m_groupWindow, m_itemTitle, m_skin->titleColor());
    SetProperty(m_groupWindow, m_itemImportant, m_skin->importantColor());
}

void CNewsWidget::updateTypeNews()
{
    if (!m_typeLabel)
        return;
    // The login decides between the two texts, so the label needs this call again after an account
    // change.
    const bool real = std::strcmp(getLogin().c_str(), CNewsModule::REAL) == 0;
    m_typeLabel->setText(text("C0075Type", "Type") + QStringLiteral("     ") +
                         (real ? text("N0030", "Real news") : text("N0031", "Demo news")));
    m_typeLabel->update();
}

void CNewsWidget::ShowPropertyPage()
{
    QMutexLocker pageLocker(&m_pageLock);
    QMutexLocker newsLocker(&m_newsLock);
    CNewsModule* module = CNewsModule::instance();
    if (!module)
        return;
    sendTo(module->mainWindow(), PROPERTY_SHOW_TASKBAR_TAB, 0, 0);
    // The page is shown before its hosts are asked for, as the window values read by pageItemHost
    // come from the service that shows it.
    sendTo(module->mainWindow(), PROPERTY_SHOW_PAGE, reinterpret_cast<FX_WPARAM>(&page()), 0);
    m_pageShown = true;
    QWidget* typeHost = pageItemHost(m_groupGeneral, m_itemType);
    if (!typeHost)
        return;
    // The service keeps its hosts while the page stays shown: what an
    // earlier show put there goes first.
    delete m_typeLabel.data();
    // The two check boxes are children of this editor and are deleted with it.
    delete m_soundEditor.data();
    const QColor background = QColor::fromRgb(m_commonSkin.colors[1]);
    auto paint = [&background](QWidget* widget) {
        QPalette colours = widget->palette();
        colours.setBrush(QPalette::All, QPalette::Window, background);
        widget->setPalette(colours);
    };
    paint(typeHost);
    typeHost->setFixedSize(200, 20);
    m_typeLabel = new QLabel(typeHost);
    m_typeLabel->resize(200, 20);
    updateTypeNews();
    m_typeLabel->show();

    QWidget* soundHost = pageItemHost(m_groupGeneral, m_itemSound);
    if (!soundHost)
        return;
    paint(soundHost);
    soundHost->setFixedSize(200, 40);
    // Label and editor are children of the service's hosts and disappear with them; the members
    // are therefore tested before use elsewhere.
    m_soundEditor = new QWidget(soundHost);
    m_soundEditor->setFixedSize(200, 40);
    auto* column = new QVBoxLayout(m_soundEditor);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_soundBox = new QCheckBox(text("N0018", "Audio alert for incoming news"), m_soundEditor);
    m_soundBox->setFixedSize(200, 20);
    column->addWidget(m_soundBox);
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Indents the important-only box under the sound box it depends on.
    row->addSpacing(22);
    m_importantBox = new QCheckBox(text("N0019", "Just for important news"), m_soundEditor);
    m_importantBox->setFixedSize(200, 20);
    row->addWidget(m_importantBox);
    column->addLayout(row);
    // Both states are set before the signal is connected, so checkChange does not run for them;
    // that is why the enabled state is set by hand as well.
    m_importantBox->setChecked(m_importantOnly);
    m_soundBox->setChecked(m_sound);
    m_importantBox->setEnabled(m_soundBox->isChecked());
    connect(m_soundBox.data(), &QCheckBox::stateChanged, this, &CNewsWidget::checkChange);
    m_soundEditor->show();
}

void CNewsWidget::OnBnClickedPropertiesMenu()
{
    if (CNewsModule* module = CNewsModule::instance())
        sendTo(module->mainWindow(), PROPERTY_SHOW_TASKBAR_TAB, 0, 0);
    ShowPropertyPage();
}

void CNewsWidget::checkChange(int)
{
    // The important-only box can be changed while sound is on. Switching sound off disables it but
    // keeps its tick.
    if (m_importantBox && m_soundBox)
        m_importantBox->setEnabled(m_soundBox->isChecked());
}

void CNewsWidget::updateProps()
{
    CNewsModule* module = CNewsModule::instance();
    if (!module)
        return;
    // The main window writes its answer through the pointer. Starting at 0 makes an unanswered
    // request count as not shown.
    int32_t shown = 0;
    sendTo(module->mainWindow(), PROPERTY_IS_SHOW, reinterpret_cast<FX_WPARAM>(&page()),
           reinterpret_cast<FX_LPARAM>(&shown));
    if (shown == 1)
        ShowPropertyPage();
}

void CNewsWidget::ApplyPropertyPage(PROPERTY_CHANGE* change)
{
    if (change)
        ApplyPropertyPage(*change);
}

void CNewsWidget::ApplyPropertyPage(const PROPERTY_CHANGE& change)
{
    // Same lock order as in Serialize and ShowPropertyPage.
    QMutexLocker pageLocker(&m_pageLock);
    QMutexLocker newsLocker(&m_newsLock);
    m_defaultLanguage = false;
    notifyMainWindow("ApplyPropertyPage");
    // The change may concern another component's page; its values are not taken.
    if (!change.page || change.page->pageId != page().pageId)
        return;
    // Brings the edited values into this panel's page, from which the GetPropertyItem calls below
    // read them.
    CopyPage(*change.page);
    if (m_groupWindow >= 0) {
        const auto colour = [this](int item) {
            // A value that is not a colour gives an invalid QColor.
            const QVariant value = GetPropertyItem(m_groupWindow, item);
            return value.canConvert<QColor>() ? value.value<QColor>() : QColor();
        };
        m_skin->setBackgroundColor(true, colour(m_itemBackground));
        m_skin->setBackgroundColor(false, colour(m_itemBackground2));
        const QVariant font = GetPropertyItem(m_groupWindow, m_itemFont);
        const QFont chosen = font.canConvert<QFont>() ? font.value<QFont>() : QFont();
        CFxNewsFont& titleFont = m_skin->titleFont();
        // Remembered before the chosen font replaces it, because a choice without a family keeps
        // the present one.
        const QString family = titleFont.font().family();
        titleFont.font() = chosen;
        // The page shows the size as the language's font table made it; the
        // font keeps the size before the table, or every Apply would add the
        // table's correction again.
        const CModule* module = GetModule();
        // With a correction of 2, a size of 10 on the page is kept as 8, which the table turns
        // into 10 again. The result does not go below 1, and a font without a point size gets 8.
        const int correction = titleFont.usesTable() && module ? module->getFontSize(0) : 0;
        titleFont.setPointSize(chosen.pointSize() > 0 ? qMax(1, chosen.pointSize() - correction) : 8);
        titleFont.setFamily(chosen.family().isEmpty() ? family : chosen.family());
        m_skin->setTitleColor(colour(m_itemTitle));
        m_skin->setImportantColor(colour(m_itemImportant));
    }
    if (m_groupGeneral >= 0) {
        // Item positions equal language numbers, so the choice can be translated directly; a
        // position outside the table gives the interface language.
        const int index = GetPropertyItem(m_groupGeneral, m_itemProvider).toInt();
        const std::string code = translateOldLanguageToNormal(index);
        // The number follows the provider, so that 16502 and the game-mode
        // backup report the language shown.
        m_language = index >= 0 && index < Languages::COUNT ? index : Languages::COUNT - 1;
        // An unchanged provider keeps its headlines and connection, so applying a new colour alone
        // does not reload the news.
        if (!m_store || !m_store->languageCode() || code != m_store->languageCode()) {
            // Passing the count through its own setter looks idle but clamps it: a stored 12
            // becomes 30 before the store is set up with it.
            m_skin->setNewsToDisplayCount(m_skin->getNewsToDisplayCount());
            initNewsContainer(code);
            softRestartClient();
        }
    }
    // Without the page's check boxes the flags stay as they are.
    if (m_soundBox)
        m_sound = m_soundBox->isChecked();
    if (m_importantBox)
        m_importantOnly = m_importantBox->isChecked();
    // The preview in the panel takes over the wrap setting of the preview window.
    m_wrapBody = m_wrapBodyWidget;
    notifyMainWindow("ChangeParameters");
    // The values are in the skin by now; this hands them to the lists and the preview.
    applySkin();
    setUpdatesEnabled(false);
    hide();
    setUpdatesEnabled(true);
    show();
}

} // namespace fx_news
