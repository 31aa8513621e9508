// The dealing widget's settings: the module's settings document at
// construction, the workspace's "IDSQUARNE" node, and the settings page in
// the main window's property service.
#include "modules/dealing/window/widgetidsstandart.h"

#include "modkit/records/componentrecords.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/records/propertyrecords.h"
#include "modkit/settings/xmlworkdata.h"
#include "modules/dealing/account/lastloginproperty.h"
#include "modules/dealing/account/soundproperty.h"
#include "modules/dealing/account/typedealproperty.h"
#include "modules/dealing/deal/switchparam.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/idsmodule.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/window/fxqsplitter.h"
#include "modules/dealing/widgets/guarded.h"
#include "modules/dealing/window/mypositionform.h"

#include <QCoreApplication>
#include <QEvent>

#include <cstring>
#include <memory>

namespace {
// Does nothing without a host, a callback or a main window, so a caller that expects an answer
// must set its out-parameter beforehand. Callers pass addresses of their own locals as integers,
// and those addresses are valid only until this call returns.
void sendToMainWindow(int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    IDealingHost* host = dealing::Host();
    FX_MESSAGE_CALLBACK send = host ? host->SendCallback() : nullptr;
    if (send && host->MainWindowInterface())
        send(host->MainWindowInterface(), message, wparam, lparam);
}

// The main window only marks its workspace as changed; it does not read the text.
void SendChangeState(const char* text)
{
    fxwcChangeShow record;
    std::memset(&record, 0, sizeof(record));
    // The copy stops one byte short of the field and the record was zeroed first, so a longer text
    // is cut and still ends in a zero.
    std::strncpy(record.status, text, sizeof(record.status) - 1);
    sendToMainWindow(FX_WINDOWCOMPONENT_CHANGE_SHOW, reinterpret_cast<FX_WPARAM>(&record), 0);
}

// The document's path starts with the main window's work folder: without
// one it would name "/Temp" at the root of the file system.
CXMLWorkData* settingsDocument(CIdsModule* module)
{
    if (!module || module->GetWorkDirectory().isEmpty())
        return nullptr;
    return module->getDefaultXml();
}
} // namespace

// Runs in the constructor before initProperty, which hands the values read here to the items of
// the settings page.
void CWidgetIdsStandart::setStartParam()
{
    CIdsModule* module = CIdsModule::instance();
    CXMLWorkData* document = settingsDocument(module);
    if (!document)
        return;
    {
        // The inner block destroys the node before the document it came from goes back to the
        // module; the other blocks of this kind here do the same.
        const std::unique_ptr<CXMLWorkData> node(document->createNode("IDS_QUARNE", 0));
        // A node without parameters is not read, so m_property keeps what it was constructed with.
        if (node && node->getCountParamsInTag() > 0) {
            m_property.ReadData(node.get());
            // No dialog set exists yet at construction, so RestorePlacement passes m_pendingPlaces
            // along, and ensureDialogSet applies those places once the dialogs are built.
            RestorePlacement(node.get());
        }
    }
    {
        const std::unique_ptr<CXMLWorkData> node(document->createNode("IDS_LASTLOGIN", 0));
        // memNumAccount is tested after the settings above were read, so the two blocks must keep
        // their order.
        if (node && node->getCountParamsInTag() > 0 && m_property.memNumAccount) {
            QString login;
            QString at;
            node->readString("LOGIN", QString(), login);
            node->readString("AT", QString(), at);
            // An empty login is not taken over. A time that is empty or not a number becomes 0
            // through toLongLong.
            if (!login.isEmpty())
                m_property.takeLastLogin(login, at.toLongLong());
        }
    }
    module->saveDefaultXml(document);
}

void CWidgetIdsStandart::saveLastLogin()
{
    // With remembering off, or no login to remember, the document is not even fetched.
    if (!m_property.memNumAccount || m_property.lastLogin.isEmpty())
        return;
    CIdsModule* module = CIdsModule::instance();
    CXMLWorkData* document = settingsDocument(module);
    if (!document)
        return;
    {
        const std::unique_ptr<CXMLWorkData> node(document->createNode("IDS_LASTLOGIN", 0));
        if (node) {
            // The names LOGIN and AT, and the time as decimal text, must match what setStartParam
            // reads back.
            node->writeString("LOGIN", m_property.lastLogin);
            node->writeString("AT", QString::number(m_property.lastLoginAt));
            node->writeParameters();
        }
        document->writeParameters();
    }
    module->saveDefaultXml(document);
}

// The counterpart of setStartParam: the same node, with settings and placement in the same order.
void CWidgetIdsStandart::saveStartParam()
{
    CIdsModule* module = CIdsModule::instance();
    CXMLWorkData* document = settingsDocument(module);
    if (!document)
        return;
    {
        const std::unique_ptr<CXMLWorkData> node(document->createNode("IDS_QUARNE", 0));
        if (node) {
            m_property.WriteData(node.get());
            SavePlacement(node.get());
            node->writeParameters();
        }
        document->writeParameters();
    }
    module->saveDefaultXml(document);
}

// With load 1 the window takes its state from the workspace, with 0 it writes it there; other
// values are ignored. The data belongs to the caller: only the node made here is written and
// freed.
void CWidgetIdsStandart::Serialize(CXMLWorkData* data, int load)
{
    dealing::Guarded("CWidgetIdsStandart::Serialize", [&] {
        if (!data || (load != 0 && load != 1))
            return;
        const std::unique_ptr<CXMLWorkData> node(data->createNode("IDSQUARNE", 0));
        if (!node)
            return;
        if (load == 1) {
            m_property.ReadData(node.get());
            RestorePlacement(node.get());
        } else {
            m_property.WriteData(node.get());
            SavePlacement(node.get());
        }
        // findChild searches the whole tree below this widget, so it also finds the form, which
        // sits inside the splitter. Either may be absent and is then skipped.
        if (auto* splitter = findChild<CFxQSplitter*>())
            splitter->Serialize(node.get(), load);
        auto* form = findChild<CMyPositionForm*>();
        if (form)
            form->Serialize(node.get(), load);
        // The page items, the session and the login form are refreshed only after the settings
        // have been read, since they would otherwise show or use the earlier values.
        if (load == 1) {
            if (m_propertyItems)
                m_propertyItems->setParameters();
            if (m_session)
                m_session->ChangeGlobalData();
            if (form)
                form->SetLastLogin();
        } else {
            // Comes last, when the settings, the placement, the splitter and the form have all put
            // their values into the node.
            node->writeParameters();
        }
    });
}

void CWidgetIdsStandart::initProperty()
{
    IDealingHost* host = dealing::Host();
    if (!host)
        return;
    // The items were made on the old page, so they go before the page is replaced below. The two
    // raw pointers refer to items handed to this list and are cleared with it, because
    // ShowDealTypeRanges and SetPropertyLastLogin test them for null.
    m_propertyItems.reset();
    m_typeDealProperty = nullptr;
    m_lastLoginProperty = nullptr;
    m_propertyPage = std::make_unique<CPropertyWork>(host->MainWindowInterface(), host->ComponentInterface(),
                                                     static_cast<QWidget*>(this), host->SendCallback());
    m_propertyItems = std::make_unique<CListOnePropery>(m_propertyPage.get());
    CPropertyWork* page = m_propertyPage.get();
    const QString title = dealing::Text("EX0396", "Trading Platform");
    page->ReInicDatePage(title, title, title,
                         CORE_OBJECT_SYSTEM{host->ComponentInterface(), static_cast<QWidget*>(this)});

    // The entry is named after its group: the host shows the name as the
    // tool tip of the execution-mode editor.
    const QString dealName = dealing::Text("EX0455", "Dealing type");
    const int dealGroup = page->CreatePropertyGroup(dealName);
    // m_dealTypeRanges is the mode asked for, while the session's marketRanges is the one in
    // force; they may differ until the dealer has answered a switch.
    m_typeDealProperty =
        new CTypeDealProperty(m_session.get(), page, 0, dealGroup, m_dealTypeRanges, dealName, dealName);
    m_propertyItems->addProperty(m_typeDealProperty);

    const int personal = page->CreatePropertyGroup(dealing::Text("EX0003", "Personal information"));
    const QString number = dealing::Text("EX0001", "Show account number");
    m_propertyItems->addProperty(new CBoolProperty(page, 0, personal, m_property.showNumAccount, number, number));
    const QString balance = dealing::Text("EX0002", "Show account balance");
    m_propertyItems->addProperty(new CBoolProperty(page, 0, personal, m_property.showStateAccount, balance, balance));
    const QString remember = dealing::Text("EX0008", "Remember me");
    m_lastLoginProperty = new CLastLoginProperty(page, 0, personal, m_session.get(), &m_property,
                                                 m_property.memNumAccount, remember, remember);
    m_propertyItems->addProperty(m_lastLoginProperty);

    const QString sound = dealing::Text("EX0397", "Sound");
    const int soundGroup = page->CreatePropertyGroup(sound);
    m_propertyItems->addProperty(new CSoundProperty(page, 0, soundGroup, m_session.get(), &m_property, sound, sound));
}

void CWidgetIdsStandart::ShowPropertyIds()
{
    dealing::Guarded("CWidgetIdsStandart::ShowPropertyIds", [this] {
        if (!m_propertyPage || !m_propertyItems)
            return;
        const auto page = reinterpret_cast<FX_WPARAM>(&m_propertyPage->page());
        // Stays 0 when the message cannot be sent, which counts as not shown.
        int32_t shown = 0;
        sendToMainWindow(PROPERTY_IS_SHOW, page, reinterpret_cast<FX_LPARAM>(&shown));
        if (shown != 0) {
            sendToMainWindow(PROPERTY_RESHOW_PAGE, page, 0);
        } else {
            sendToMainWindow(PROPERTY_SHOW_TASKBAR_TAB, 0, 0);
            sendToMainWindow(PROPERTY_SHOW_PAGE, page, 0);
        }
        m_propertyItems->inicWidget();
        sendToMainWindow(PROPERTY_SET_TAB_ORDERS, 0, 0);
    });
}

void CWidgetIdsStandart::ShowPropertyIdsQuarne()
{
    dealing::Guarded("CWidgetIdsStandart::ShowPropertyIdsQuarne", [] {
        // Every field is zero, so dealDialog is not 1, the one value dealButtonOpensDealDialog
        // takes as a request for the deal dialog.
        mwiDealParam param{0};
        sendToMainWindow(MWI_SET_DEAL_PARAM, reinterpret_cast<FX_WPARAM>(&param), 0);
    });
}

// A page closed without applying leaves every setting as it was: the items
// take nothing from it and show the settings again.
void CWidgetIdsStandart::applyProperty(PROPERTY_PAGE* page, int kind)
{
    dealing::Guarded("CWidgetIdsStandart::applyProperty", [&] {
        if (!page || !m_propertyPage || !m_propertyItems)
            return;
        if (kind == 0) {
            // The wanted mode goes back to the session's before the items are shown again, so a
            // choice that was not applied is dropped.
            if (m_session)
                m_dealTypeRanges = m_session->marketRanges();
            m_propertyItems->ReInicWidget();
            return;
        }
        // The values come in with the caller's page and must be copied into our own before
        // checkParameters goes through the items.
        m_propertyPage->CopyPage(*page);
        stateChangeProperty state;
        m_propertyItems->checkParameters(state);
        // Without a session the settings are still taken, but there is no mode to switch and the
        // workspace is not marked as changed.
        if (!m_session)
            return;
        m_session->ChangeGlobalData();
        const market_ranges::CMarketRanges& current = m_session->marketRanges();
        // With the session in deal type 1 at range 3 and a page asking for range 5, the types
        // agree but the ranges differ, so a switch is posted. It is posted because SwitchDealType
        // runs a modal dialog, which would otherwise hold up the caller of this method. The event
        // also clears m_quietSwitch, so a successful switch is announced.
        if (m_dealTypeRanges.dealType != current.dealType || m_dealTypeRanges.marketRange != current.marketRange)
            QCoreApplication::postEvent(this, new QEvent(QEvent::Type(events::SwitchDealType)));
        SendChangeState("Apply property in Ids");
    });
}

// The setting is stored even when there is no page item yet; initProperty then creates the item
// from it.
void CWidgetIdsStandart::SetPropertyLastLogin(bool remember)
{
    m_property.memNumAccount = remember;
    if (m_lastLoginProperty)
        m_lastLoginProperty->SetProperty();
}

// Callers set m_dealTypeRanges first: RestoreChosenDealType to the trader's choice, SwitchResult
// to the session's mode after a switch that did not succeed.
void CWidgetIdsStandart::ShowDealTypeRanges()
{
    if (m_typeDealProperty)
        m_typeDealProperty->ReInicWidget();
}
