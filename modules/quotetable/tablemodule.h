// The quote table plug-in's module object: the "QuoteQuarneTable" window
// component, the provider registry, the logged-in dealing accounts and the
// skin, and the messages the main window and the providers send.
#pragma once

#include "modkit/module/module.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/xmlrecords.h"
#include "modules/quotetable/listinterface.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class CTableWidget;
class QObject;
class CXMLWorkData;
struct CREATEWINDOWCOMPONENT;
struct INDICATOR_DESCRIPTION_LIST;
struct fxdDealAccount;
struct nameComponent;
struct fxwcNameCompUnicode;

// One dealing account as the table keeps it; the grid's menu entries reuse
// the record with the quote name, provider and command words filled.
class CTrading
{
public:
    void* module = nullptr; // the dealing module's interface handle
    void* session = nullptr; // the account's session; accounts are told apart by it
    QString text1; // menu entries: the quote name
    QString text2; // menu entries: the provider
    QString name; // account name
    int32_t word1 = 0; // menu entries: the command id
    int32_t word2 = 0; // menu entries: the kind (1 a position request)
    int32_t word3 = 0; // menu entries: the operation (0 open)
    int32_t corridor = 0;
};

class CTableModule : public CModule, public CQuoteSink
{
public:
    CTableModule();
    ~CTableModule() override;

    int getCountDealingInterface() const { return m_dealingCount; }
    int getCountAccount() const { return int(m_accounts.size()); }
    // Fills the array (room for max(1, getCountAccount()) pointers) with new copies; the caller owns them.
    void getListAccount(CTrading** array) const;
    void getListPost(QStringList& list) const { list = m_posts; }
    void getListInstrument(const QString& post, QStringList& list) const;
    float getValueBid(const QString& post, const QString& name) const;
    QString getNameFromExNamePost(const QString& exName, const QString& post) const;
    QString getExNameFromNamePost(const QString& name, const QString& post) const;
    void* getPostInterface(const QString& post) const;
    bool hasInstrument(const QString& post, const QString& exName) const;
    void subscribeDPA(void* window, const QString& exName, const QString& post);
    void unSubscribeDPA(void* window, const QString& exName, const QString& post);
    void writeData(void* window, CInstrunment* instrument, const QString& key) override;
    void getCurrentSkin(mwiSkinDate& out) const { out = m_skin; }
    CXMLWorkData* getDefaultXml();
    void saveDefaultXml(CXMLWorkData* data);
    QString defaultXmlPath();

    bool closing() const { return m_closing; }
    void* mainWindow() const { return m_mainWindow; }
    CListInterface* registry() const { return m_registry; }
    const std::vector<CTableWidget*>& windows() const { return m_windows; }
    bool isWindow(const void* window) const;

protected:
    int OnCreateInterfaces(int argc, char** argv) override;
    int OnStart(int argc, char** argv) override;
    int OnMainWindowLoaded(FX_WPARAM wparam, FX_LPARAM lparam) override;
    int OnStop() override;
    int OnMessage(void* object, int message, FX_WPARAM wparam, FX_LPARAM lparam) override;

private:
    int handle(void* object, int message, FX_WPARAM wparam, FX_LPARAM lparam);
    void insertTexts();
    void refreshLists();
    void createWindow(CREATEWINDOWCOMPONENT* record);
    void deleteWindow(void* window);
    void serialize(void* window, coreSzNode* node, bool load);
    int receiveEvent(FXEvent* event);
    void serversChanged();
    void addAccount(const fxdDealAccount* account);
    void deleteAccount(const fxdDealAccount* account);
    bool hasCorridorAccount() const;
    void updateListCorridorValues(CTableWidget* window);
    int skinEvent(FXEvent* event);
    void getName(nameComponent* record);
    void getUName(fxwcNameCompUnicode* record);
    void getCaption(CORE_OBJECT_SYSTEM* who, struct fxwndCaption* caption);
    void findInterfaces(const char* type, std::vector<void*>& handles);
    QByteArray iconPng() const;

    CRegistryLink m_link;
    unsigned char m_customize[5128];
    bool m_haveCustomize = false;
    bool m_closing = false;
    std::vector<CTableWidget*> m_windows;
    CListInterface* m_registry = nullptr;
    QStringList m_posts;
    std::vector<CTrading*> m_accounts;
    std::vector<void*> m_providers;
    int m_dealingCount = 0;
    mwiSkinDate m_skin;
    void* m_mainWindow = nullptr;
    // Set from a change of quote servers until the event loop turns: quotes
    // handed on meanwhile are the old servers'.
    bool m_serversChanging = false;
    std::unique_ptr<QObject> m_queue; // the context of calls queued to the event loop
};
