// A news panel hosted by the main window's news frame: the headline pane
// with its two lists, the preview panel and the preview window, the
// properties button and the server-state picture in the frame's tool bar.
// Each panel has its own connection to the news servers and the store of
// its language; the connection reports on the worker thread and the panel
// carries the reports out on the GUI thread.
#pragma once

#include "modkit/records/mainwindowrecords.h"
#include "modkit/records/newsrecords.h"
#include "modules/chart/kit/simpleguiwidget.h"
#include "modules/news/client/newsclient.h"

#include <QMutex>
#include <QPointer>
#include <QRecursiveMutex>

#include <atomic>
#include <list>
#include <memory>
#include <string>

class QCheckBox;
class QLabel;
class CToolButton;
class RemoteAddress;
class CXMLWorkData;
struct PROPERTY_CHANGE;
struct fxwndCaption;

namespace fx_news {

class CNewsBodyEdit;
class CNewsBodyWidget;
class CNewsSkin;
class CNewsSplitter;
class CNewsTitleWidget;
class NewsContainer;

class CNewsWidget : public CSimpleGUIWidget, public NewsClient::Owner
{
    Q_OBJECT

public:
    using ServerList = std::list<RemoteAddress>;
    enum ServerIconStatus { CONNECTED = 0, NOT_CONNECTED = 2, INITIAL = 3 };

    static const char* const SS_OFFLINE_STR;
    static const char* const SS_OFFLINE_ICON;
    static const char* const SERVER_STATE_STR;
    static const char* const SS_CONNECTED_ICON;
    static const char* const NEWS_SOUND_WAV_FILE;
    static const char* const INTERFACE_ENGLISH;
    static const char* const INTERFACE_RUSSIAN;
    static const char* const INTERFACE_CHINESE_SIMPLIFIED;
    static const char* const INTERFACE_PORTUGUESE;
    static const char* const INTERFACE_SPANISH;

    CNewsWidget(QWidget* host, QWidget* client, const char* name = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CNewsWidget() override;

    // ---- the module's operations
    void Serialize(CXMLWorkData& node, bool loading);
    void setServers(const std::shared_ptr<ServerList>& servers);
    void reinitNewsContainer();
    void clearNews();
    void applyOnlineModeToClient(bool online);
    void changeSkinData(const mwiSkinDate& skin);
    // 16502: the caption, the selected language and the sound flag.
    void getTypeNews(niNewsPropertyQuarne& record) const;
    // 16503: the selected language (the first item marked) and the sound flag.
    void setTypesNews(const niNewsPropertyQuarne& record);
    void BackupLang();
    void SetDefLang();
    void RestoreLang();
    int getRowHeight() const;
    void SetTitle(fxwndCaption& caption) const;
    void UpdateTitle();
    void setWidgetFocus();
    void updateProps();
    void ApplyPropertyPage(const PROPERTY_CHANGE& change);
    void ApplyPropertyPage(PROPERTY_CHANGE* change) override;
    void ShowPropertyPage() override;
    void hidePropertyPage() { m_pageShown = false; }
    bool isPageShown() const { return m_pageShown; }
    void loadSkinProperties();
    void updateTypeNews();
    // The page's widgets, null until the page was shown.
    QLabel* typeLabel() const;
    QCheckBox* soundBox() const;
    QCheckBox* importantBox() const;

    // ---- state and language
    void serialize(CXMLWorkData& node);
    void deSerialize(CXMLWorkData& node);
    void setStartParam();
    void updateNews();
    void initNewsContainer(const std::string& code);
    int getInterfaceLanguageNumber(const std::string& code);
    std::string translateOldLanguageToNormal(int number) const;
    std::string getLanguageFromInterface() const;

    // ---- the lists and the views
    bool isOnLine() const;
    void onNewsOpened(const std::shared_ptr<News>& news, bool window);
    void updateServerStateIcon(int status);
    void showBodyWidget(const std::shared_ptr<News>& news);
    void closeBodyWidget();

    // ---- the client's owner: the getters run on the worker thread and
    // read a copy the GUI thread keeps; the notices post events.
    unsigned getShortNewsCount() const override { return 5; }
    unsigned getNewsCount() const override;
    void onDisconnected() override;
    void onConnected() override;
    std::string getLogin() const override;
    std::string getPassword() const override;
    std::string getLanguage() const override;
    std::string getCharset() const override;
    void addHistoryNews(const std::string& language, const std::string& line) override;
    void addNews(const std::string& language, const std::string& line) override;
    void onNewsBodyReceived(const NewsPtr& news) override;
    void onNewsBodyMissed(const NewsPtr& news) override;
    // Headline lines handed to the GUI thread and not yet carried out: the
    // connection stops reading at this many, so a fast server cannot grow
    // the event queue (state and body notices are never held back).
    static constexpr int MAX_LINES_IN_FLIGHT = 1024;
    bool takesLines() const override { return linesInFlight() < MAX_LINES_IN_FLIGHT; }
    int linesInFlight() const { return m_linesInFlight->load(); }

    // ---- what the events do on the GUI thread
    void addNews_PE(const std::string& language, const std::string& line, bool history);
    void onNewsBodyReceived_PE(const NewsPtr& news);
    // A request for the body of this headline ended without it: the views
    // that wait for it say so (or show the body, if another request brought it).
    void onNewsBodyMissed_PE(const NewsPtr& news);
    void onNewsOpened_PE(const NewsPtr& news, bool window);

    int languageNumber() const { return m_language; }
    bool isDefaultLanguage() const { return m_defaultLanguage; }
    bool sound() const { return m_sound; }
    bool importantOnly() const { return m_importantOnly; }
    bool wrapBody() const { return m_wrapBody; }
    bool wrapBodyWidget() const { return m_wrapBodyWidget; }
    int previewPosition() const { return m_position; }
    const std::shared_ptr<NewsContainer>& store() const { return m_store; }
    const std::shared_ptr<CNewsSkin>& skin() const { return m_skin; }
    const std::shared_ptr<NewsClient>& client() const { return m_client; }
    CNewsTitleWidget* titleWidget() const { return m_titles; }
    CNewsBodyEdit* previewPanel() const { return m_body; }
    CNewsSplitter* splitter() const { return m_splitter; }
    CNewsBodyWidget* previewWindow() const { return m_bodyWidget.get(); }
    QLabel* serverStateLabel() const { return m_stateLabel; }
    CToolButton* propertiesButton() const { return m_propertiesButton; }

public slots:
    void OnBnClickedPropertiesMenu();
    void checkChange(int state);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class OwnerGuard;
    class NewsWidgetEvent;
    class AddNewsEvent;
    class OnConnectedEvent;
    class OnDisconnectedEvent;
    class OnNewsBodyReceivedEvent;
    class OnNewsBodyMissedEvent;
    class OnNewsOpenedEvent;

    void changeParamSkin(const mwiSkinDate& skin);
    void changePropertyBackground();
    void changeToolBarSkin(const QString& path);
    void changeToolButtonSkin(const QString& path);
    void changeBodySkinIcon(const QString& hasBody, const QString& hasBodyRead, const QString& noBody,
                            const QString& noBodyRead);
    void applySkin();
    void setSplitterOrientation();
    void softRestartClient();
    // The copy the worker reads: language, charset and headline count.
    void updateClientInfo();
    void buildPropertyPage();
    QWidget* pageItemHost(int group, int item) const;
    void notifyMainWindow(const char* status);
    void syncProviderItem();

    std::shared_ptr<NewsContainer> m_store;
    bool m_defaultLanguage = true;
    int m_language = 0;
    int m_backupLanguage = 0;
    bool m_backupDefault = true;
    int m_position = 1;
    bool m_sound = true;
    bool m_importantOnly = true;
    bool m_wrapBody = false;
    bool m_wrapBodyWidget = false;
    bool m_pageShown = false;
    QLabel* m_stateLabel = nullptr;
    std::shared_ptr<CNewsBodyWidget> m_bodyWidget;
    CNewsTitleWidget* m_titles = nullptr;
    CNewsBodyEdit* m_body = nullptr;
    CNewsSplitter* m_splitter = nullptr;
    std::shared_ptr<NewsClient> m_client;
    std::shared_ptr<OwnerGuard> m_guard;
    QRecursiveMutex m_pageLock;
    QRecursiveMutex m_newsLock;
    QRecursiveMutex m_bodyWidgetLock;
    CToolButton* m_propertiesButton = nullptr;
    int m_groupWindow = -1;
    int m_itemBackground = -1;
    int m_itemBackground2 = -1;
    int m_itemFont = -1;
    int m_itemTitle = -1;
    int m_itemImportant = -1;
    int m_groupGeneral = -1;
    int m_itemType = -1;
    int m_itemProvider = -1;
    int m_itemSound = -1;
    QPointer<QLabel> m_typeLabel;
    QPointer<QCheckBox> m_soundBox;
    QPointer<QCheckBox> m_importantBox;
    QPointer<QWidget> m_soundEditor;
    std::shared_ptr<CNewsSkin> m_skin;
    mwiSkinCommonData m_commonSkin{};

    // Shared with the events, which may outlive the panel in the queue.
    std::shared_ptr<std::atomic<int>> m_linesInFlight = std::make_shared<std::atomic<int>>(0);

    mutable QMutex m_infoLock;
    std::string m_infoLanguage;
    std::string m_infoCharset;
    unsigned m_infoCount = 30;
};

} // namespace fx_news
