/*
 * Answers the requests other modules send to the main window and keeps the data behind the
 * answers: start-up record, proxy settings, trade events, configuration name and added folders.
 * The module calls the steps in a fixed order: OnCreateInterfaces, OnStart, OnCreateMainWindow,
 * OnMainWindowBuilt, loadStartWorkspace and OnMainWindowShown, and later steps use what earlier
 * ones made. Menus, work modes and workspaces are made anew for each window, so the code checks
 * them before use. Messages come in through Answer, which returns true with a result for those it
 * knows and false for those the module has to handle itself.
 */
#include "modules/mainwindow/mainwindowservices.h"

#include "modules/mainwindow/dealingmenus.h"
#include "modules/mainwindow/editiondata.h"
#include "modules/mainwindow/mainwindow.h"
#include "modules/mainwindow/mainwindowmodule.h"
#include "modules/mainwindow/property/propertieswidget.h"
#include "modules/mainwindow/property/propertydialog.h"
#include "modules/mainwindow/property/quarnepropertywidget.h"
#include "modules/mainwindow/quarnetoolbar.h"
#include "modules/mainwindow/taskbar.h"
#include "modules/mainwindow/startup/profilepassword.h"

#include "modkit/gui/dialogprovider.h"
#include "modkit/gui/vmenu.h"
#include "modkit/module/log.h"
#include "modkit/records/configrecords.h"
#include "modkit/records/componentrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/dparecords.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/propertyrecords.h"
#include "modkit/records/transportconfig.h"
#include "modkit/settings/inifiles.h"
#include "modkit/text/unicodestring.h"

#include <QDir>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {
const char kRootPasswordDefault[] = "Velam";

// Clears the whole target first, so nothing of the caller's old content remains and the text
// always ends with a zero. Longer text is cut: a field of 8 bytes takes 7 of 10. The size must be
// at least 1, since size - 1 would wrap around for 0.
void copyText8(char* target, size_t size, const QByteArray& text)
{
    std::memset(target, 0, size);
    std::memcpy(target, text.constData(), std::min(size - 1, size_t(text.size())));
}

// Offering one byte less than the buffer keeps its last byte zero, so strnlen finds an end. A
// value longer than 1023 bytes cannot come back whole.
QByteArray readIniText(inifiles& ini, const char* section, const char* key, const char* fallback)
{
    char buffer[1024];
    std::memset(buffer, 0, sizeof(buffer));
    ini.ReadString(section, key, fallback, buffer, sizeof(buffer) - 1);
    return QByteArray(buffer, int(strnlen(buffer, sizeof(buffer))));
}

// The target must have 1024 units, that is 2048 bytes; at most 2046 bytes are copied, which leaves
// room for the closing zero unit.
void toSlot(unsigned short* slot, const QString& text)
{
    std::memset(slot, 0, 1024 * sizeof(unsigned short));
    std::memcpy(slot, text.utf16(), size_t(qMin(text.size(), 1023)) * 2);
}
} // namespace

CMainWindowServices::CMainWindowServices(CMainWindowModule* module)
    : m_module(module), m_tradeEvents(module), m_startData(module), m_proxy(module, &m_secrets)
{
    std::memset(&m_addIndFolders, 0, sizeof(m_addIndFolders));
    // The window does not exist yet when this object is made, so the parent is looked up each time
    // a notice needs one. It may be null then.
    m_tradeEvents.setNoticeParent([module]() -> QWidget* { return module->GetMainWindow(); });
    // The game-account flag set by MWI_SET_GAME_ACCOUNT_GROUP belongs to an account, so it falls
    // when the account goes.
    m_tradeEvents.setAccountGoneHandler([this]() { m_virtaGroup = false; });
}

// Settles the connection state before anything else asks for it, then reads the folders, the
// administrator setting and the proxy data.
void CMainWindowServices::OnCreateInterfaces(int argc, char** argv)
{
    int offline = CWorkModes::CheckOffLineWork(argc, argv);
    // The command line wins: the stored state is read only when the arguments do not ask for
    // offline work. Only a stored 1 counts as offline; a 2, for example, gives 0.
    if (!offline)
        offline = CWorkModes::getCfgOfflineState(m_module) == 1 ? 1 : 0;
    m_module->setOfflineState(offline);
    // Slot 0 comes from folder code 3 and slot 1 from code 52. setAddIndFolder can replace slot 0
    // later.
    toSlot(m_addIndFolders.paths[0], TestNameDirForChar(m_module->folderPath(3)));
    toSlot(m_addIndFolders.paths[1], TestNameDirForChar(m_module->folderPath(52)));
    // The administrator password is a setting of the installation; without
    // one, the value the program always had.
    inifiles vormi(QString(m_module->folderPath(2) + "/vormi.cfg").toLocal8Bit().constData(), false);
    m_rootPassword = readIniText(vormi, "ADMIN", "RootPassword", kRootPasswordDefault);
    // The folder has to be known before InitData runs.
    m_proxy.setFolder(m_module->folderPath(2));
    m_proxy.InitData();
}

void CMainWindowServices::OnStart()
{
    getConfigName();
    // The dealing interface is handed over first, so that it is known when the subscriptions are
    // made.
    m_tradeEvents.setDealingInterface(m_module->getInterface(iface::Dealing, iface::DealingObject, iface::OwnerTolmar));
    m_tradeEvents.SubscribeEvents();
    // The module object is named as the receiver here. answerEvent tells these two subscriptions
    // from those of m_tradeEvents by that object.
    for (const char* name : {"Tolmar Game Mode", "Tolmar Competition Mode"}) {
        coreSubscribeEvent record;
        std::memset(&record, 0, sizeof(record));
        std::strncpy(record.name, name, sizeof(record.name) - 1);
        record.handle = m_module->OwnInterface();
        record.object = m_module;
        record.mask = -1;
        if (m_module->SendCallback())
            m_module->SendCallback()(m_module->CoreHandle(), CORE_SUBSCRIBE_EVENT, reinterpret_cast<FX_WPARAM>(&record),
                                     0);
    }
}

// Runs before the window is built. The file path is set first, because ReadStartUpParameters reads
// the start-up record from it.
void CMainWindowServices::OnCreateMainWindow()
{
    m_startData.setFilePath(fromUnicodeField(m_module->workFolders().paths[5], 1024) + "/mainWindow.vsd");
    m_startData.ReadStartUpParameters();
    // A snapshot: while a window exists, MWI_GET_STATE_CONNECT answers from this flag and not from
    // the module's state, which loadDeskTop can change afterwards.
    m_windowOffline = m_module->offlineState() == 1;
}

// Expects OnMainWindowBuilt to have made m_workspaces. Without it the window is still shown, only
// with no workspace loaded.
void CMainWindowServices::loadStartWorkspace(CMainWindow* window)
{
    if (m_workspaces)
        m_workspaces->loadDeskTop(m_startData.startChoice());
    else
        window->show();
}

void CMainWindowServices::OnMainWindowShown()
{
    // Reads the module's state again instead of m_windowOffline, since the start window may have
    // changed it in the meantime.
    if (m_module->offlineState() == 1 && m_modes)
        m_modes->SetOfflineState(true);
    m_proxy.TellPasswordNotKeptAtStart(m_module->GetMainWindow());
}

void CMainWindowServices::OnMainWindowBuilt(CMainWindow* window)
{
    // For a second window the helper of the first one is deleted here. The pointer may be null, on
    // the first build for example, and deleting null does nothing.
    delete m_dealingMenus.data();
    m_dealingMenus = new CDealingMenus(m_module, window);
    delete m_modes.data();
    m_modes = new CWorkModes(m_module, window);
    // The work modes use an action of the dealing menus, which is why the menus are made first.
    m_modes->setOfflineAction(m_dealingMenus->offlineAction());
    CMainWindowModule* module = m_module;
    // The edition is looked up on each call and not captured, because OnStart replaces the edition
    // object and a kept reference would dangle. An id not listed gives an empty address.
    m_dealingMenus->setAddressSource([module](int id) {
        QString address;
        const CEditionData& edition = module->edition();
        switch (id) {
        case CDealingMenus::InformRules:
            return edition.GetRulDealing(address);
        case CDealingMenus::InformSite:
            return edition.GetSiteAddress(address);
        case CDealingMenus::InformSupport:
            return edition.GetSiteSupport(address);
        case CDealingMenus::InformAccount:
            return edition.GetAccountUTC(address);
        case CDealingMenus::InformPay:
            return edition.GetPayWwwSite(address);
        default:
            return address;
        }
    });
    // Takes the dealing menus as an argument, so it has to follow their creation.
    CQuarneToolBar::AddQuarneToolBar(m_module, window, m_dealingMenus);
    m_proxy.InitInterfaceData();
    m_startData.InitInterfaceData();
    // The bar is made after the window; only now can the skin reach it.
    window->ApplySkin();
    delete m_workspaces.data();
    // The last helper to be made; until then the desktop messages find no workspaces and do
    // nothing, or answer 1 for a copy.
    m_workspaces = new CWorkspaces(m_module, window);
    // The undo history lives in the core's memory: snapshot files of an
    // earlier run are of no use.
    CWorkspaces::ClearUndoSaves(QDir::currentPath());
}

// Once the menus exist their check mark is the truth; the stored flag only serves before that.
bool CMainWindowServices::dealDialogMode() const
{
    if (m_dealingMenus)
        return m_dealingMenus->dealDialogChecked();
    return m_dealDialog;
}

// Asks the core in two steps, first for the number of configurations and then for the list. The
// plain default name stays when there is no callback, when the count is not between 1 and 4096, or
// when no entry is marked as current.
void CMainWindowServices::getConfigName()
{
    m_configName = "Vormi";
    FX_MESSAGE_CALLBACK send = m_module->SendCallback();
    if (!send)
        return;
    int32_t count = 0;
    send(m_module->CoreHandle(), CORE_GET_COUNT_CONFIG, reinterpret_cast<FX_WPARAM>(&count), 0);
    // The count sizes the vector below. A negative one would become a huge size_t, and the upper
    // limit keeps a senseless number from claiming memory.
    if (count <= 0 || count > 4096)
        return;
    std::vector<coreConfigInfo> entries(static_cast<size_t>(count));
    std::memset(entries.data(), 0, entries.size() * sizeof(coreConfigInfo));
    coreConfigListRequest request;
    // The count goes in as the room available in the list and is read back as the number of
    // entries filled.
    request.count = count;
    request.list = entries.data();
    send(m_module->CoreHandle(), CORE_GET_CONFIG_LIST, reinterpret_cast<FX_WPARAM>(&request), 0);
    // The returned count is held to the size of the vector: with room for 5 entries, a returned 9
    // becomes 5 and a returned -1 becomes 0.
    const int filled = qBound(0, request.count, count);
    // The loop does not stop at the first match, so the last entry marked as current gives the
    // name.
    for (int i = 0; i < filled; ++i) {
        const coreConfigInfo& entry = entries[size_t(i)];
        if (entry.current != 1)
            continue;
        // The title may fill its field without a closing zero, hence strnlen. The title "Demo"
        // with the versions 2, 1 and 7 gives "Demo 2.1.7".
        m_configName = QString::fromLocal8Bit(entry.title, int(strnlen(entry.title, sizeof(entry.title)))) +
            QString(" %1.%2.%3").arg(entry.majorVersion).arg(entry.middleVersion).arg(entry.minorVersion);
    }
}

// Compares raw bytes, so the candidate must use the same encoding as the value read from
// vormi.cfg.
bool CMainWindowServices::checkRootPassword(const QByteArray& candidate) const
{
    return ProfilePassword::constantTimeEquals(candidate, m_rootPassword);
}

// Changes slot 0 only. The slot is cleared first and at most 1023 units are written, so a shorter
// path leaves no rest of the old one behind.
void CMainWindowServices::setAddIndFolder(const QString& folder)
{
    std::memset(m_addIndFolders.paths[0], 0, sizeof(m_addIndFolders.paths[0]));
    const QString text = folder.left(1023);
    std::memcpy(m_addIndFolders.paths[0], text.utf16(), size_t(text.size()) * 2);
}

void CMainWindowServices::FillProxyState(mwiProxyState& record) const
{
    m_proxy.GiveProxyInfo(record, true);
}

// Takes no notice of the message and answers 1. MWI_GET_LOCATOR_FUNCTION hands out its address, so
// the signature has to stay that of FX_LOCATOR_FUNCTION.
int CMainWindowServices::UpdateLocator(mwiLocatorMessage*)
{
    return 1;
}

// Events for another interface are ignored. For our own, the receiver object decides: trade events
// return the result of their handler, while mode events for the module return 0 and are dropped
// when there is no window.
int CMainWindowServices::answerEvent(FXEvent* event)
{
    if (!event || event->receiver != m_module->OwnInterface())
        return 0;
    if (event->receiverObject == &m_tradeEvents)
        return m_tradeEvents.ReciveMessage(event->code, event->payload);
    if (event->receiverObject == m_module) {
        CMainWindow* window = m_module->GetMainWindow();
        if (!window)
            return 0;
        switch (event->code) {
        case GAME_MODE_ON:
            if (m_modes)
                m_modes->OnGameMode();
            break;
        case GAME_MODE_OFF:
            if (m_modes)
                m_modes->OffGameMode();
            break;
        case COMPETITION_MODE_ON:
            if (m_modes)
                m_modes->OnCompetitionMode();
            break;
        case COMPETITION_MODE_OFF:
            if (m_modes)
                m_modes->OffCompetitionMode();
            break;
        default:
            break;
        }
        // Runs after an unknown code too, because the default branch only leaves the switch.
        window->setCaption(QString());
    }
    return 0;
}

// Shows one page in two places, first in the task bar's panel and then in the property window,
// each only if it exists. The rebuild flag is passed on unchanged to both.
void CMainWindowServices::showPropertyPage(CMainWindow* window, PROPERTY_PAGE* page, bool rebuild)
{
    CPropertiesWidget* properties = window->taskBar() ? window->taskBar()->propertiesPage() : nullptr;
    // A null page empties the panel but leaves the property window as it is.
    if (!page) {
        if (properties)
            properties->clearPropertyPage();
        return;
    }
    // The panel keeps a copy of its own; this one only carries the page to it.
    std::unique_ptr<CPropertyHead> head;
    try {
        // Building the copy can throw. The handler then returns, so the property window does not
        // get a page either; head lives to the end of the method and so covers both calls.
        head.reset(new CPropertyHead(*page));
        if (properties)
            properties->raisePropertyPage(head.get(), page, rebuild);
    } catch (const std::exception& error) {
        // The panel stays empty, so the owner's next request builds anew.
        LogHelper::ShowLogInfo(LOG_SYSTEM, LOG_FATAL, error.what());
        return;
    }
    if (window->propertyWindow())
        window->propertyWindow()->setPropertyPage(head.get(), page, rebuild);
}

void CMainWindowServices::ShowLogPage(CMainWindow* window)
{
    FX_MESSAGE_CALLBACK send = m_module->SendCallback();
    if (!window || !send)
        return;
    // The record is made once and kept, so the log page has the same address on each call and can
    // be recognised as the page already on show.
    if (!m_logPage)
        m_logPage = std::make_unique<PROPERTY_PAGE>();
    PROPERTY_PAGE* page = m_logPage.get();
    CPropertiesWidget* properties = window->taskBar() ? window->taskBar()->propertiesPage() : nullptr;
    // Has to be asked before the record is wiped and filled again. The answer becomes the rebuild
    // flag: a log page already on show is rebuilt, another page is replaced by raising this one.
    const bool shown = properties && properties->isShowNowProperty(page);
    std::memset(page, 0, sizeof(PROPERTY_PAGE));
    send(m_module->CoreHandle(), CORE_SHOW_LOG_PAGE, reinterpret_cast<FX_WPARAM>(page), 0);
    showPropertyPage(window, page, shown);
}

// The caller has set record->result to 0, and only an accepted dialog makes it 1. An
// AddIndDialogException ends like a cancelled dialog, with 0 returned; another std::exception
// returns 1; anything else is reported and returns 0.
int CMainWindowServices::showPropertyDialog(CMainWindow* parent, fxwcShowDlg* record)
{
    try {
        CPopertyDialog dialog(static_cast<PROPERTY_PAGE*>(record->page), parent);
        if (fx::Dialogs().execDialog(dialog) == QDialog::Accepted)
            record->result = 1;
    } catch (const AddIndDialogException&) {
    } catch (const std::exception&) {
        // A page whose view cannot be built shows no dialog; the dialog has
        // logged why.
        return 1;
    } catch (...) {
        m_module->ReportUnknownThrow("CMainWindowServices::showPropertyDialog");
    }
    return 0;
}

// Every message listed in the switch counts as answered, even when it did nothing for lack of a
// window. For the others *result is not written and the module goes on with its own switch.
bool CMainWindowServices::Answer(void*, int message, FX_WPARAM wparam, FX_LPARAM lparam, int* result)
{
    CMainWindow* existing = m_module->GetMainWindow();
    // Two views of the same window: existing is set as soon as the module holds it, ready only
    // while the module's ready flag is up. Cases that act on the window's panels or workspaces
    // mostly need ready; those that only report use existing.
    CMainWindow* ready = m_module->windowReady() ? existing : nullptr;

    int answer = 0;
    switch (message) {
    case CORE_RECIVE_EVENT:
        answer = answerEvent(reinterpret_cast<FXEvent*>(wparam));
        break;
    case CORE_CHANGE_GLOBAL_PARAMETERS:
        answer = wparam ? 0 : 1;
        break;
    case MWI_GET_ROOT_PASSWORD: {
        auto* record = reinterpret_cast<mwiGetRootPassword*>(wparam);
        if (!record) {
            answer = 1;
            break;
        }
        // With lparam 1 the record carries a candidate, and the answer is 0 for a match and 1
        // otherwise.
        if (lparam == 1) {
            const QByteArray candidate(record->password, int(strnlen(record->password, sizeof(record->password))));
            answer = checkRootPassword(candidate) ? 0 : 1;
            // Wiped whatever the outcome, so that the typed text does not stay in the caller's
            // record.
            std::memset(record, 0, sizeof(*record));
        } else {
            copyText8(record->password, sizeof(record->password), m_rootPassword);
        }
        break;
    }
    case MWI_GET_ADD_IND_FOLDER:
        if (!wparam)
            answer = 1;
        else
            std::memcpy(reinterpret_cast<void*>(wparam), &m_addIndFolders, sizeof(m_addIndFolders));
        break;
    case MWI_GET_PROXY_STATE:
        if (!wparam)
            answer = 1;
        else
            FillProxyState(*reinterpret_cast<mwiProxyState*>(wparam));
        break;
    case MWI_GET_NAME_CONFIG: {
        auto* record = reinterpret_cast<mwiConfigName*>(wparam);
        // The capacity counts the closing zero unit: a name of 5 units needs a capacity of 6. If
        // it does not fit, the name is not cut; nothing is written and the answer is 1.
        if (!record || m_configName.size() >= record->capacity) {
            answer = 1;
            break;
        }
        std::memcpy(record->name, m_configName.utf16(), size_t(m_configName.size()) * 2);
        record->name[m_configName.size()] = 0;
        break;
    }
    case MWI_GET_STATE_CONNECT: {
        auto* record = reinterpret_cast<mwiSetStateConnect*>(wparam);
        if (!record) {
            answer = 1;
            break;
        }
        record->online = 0;
        // With a window its snapshot decides. Without one, only the state 0 counts as online.
        if (existing)
            record->online = m_windowOffline ? 0 : 1;
        else
            record->online = m_module->offlineState() == 0 ? 1 : 0;
        break;
    }
    case MWI_FIND_FOR_GRAPH:
        answer = (wparam && existing) ? 0 : 1;
        break;
    case MWI_GET_DEAL_PARAM:
        if (!existing)
            answer = 1;
        else if (wparam)
            reinterpret_cast<mwiDealParam*>(wparam)->dealDialog = dealDialogMode() ? 1 : 0;
        break;
    case MWI_SET_DEAL_PARAM:
        if (!existing)
            answer = 1;
        else if (wparam && m_dealingMenus)
            m_dealingMenus->OnShowTerminalProperty();
        break;
    case MWI_OPEN_DESKTOP:
        // A null wparam is allowed and opens with an empty name. The answer is 0 even when there
        // is no ready window.
        if (ready && m_workspaces)
            m_workspaces->OpenDesktop(wparam ? fromUnicodeField(reinterpret_cast<const unsigned short*>(wparam), 1024)
                                             : QString());
        break;
    case MWI_SAVE_DESKTOP:
        if (ready && m_workspaces)
            m_workspaces->SaveDesktop();
        break;
    case MWI_COPY_DESKTOP:
        answer = (existing && m_workspaces) ? m_workspaces->CopyDesktop(reinterpret_cast<nwiDeskTop*>(wparam)) : 1;
        break;
    case MWI_SAVE_SEPARATORS:
        if (ready && wparam) {
            // The window takes the new separators first, then they are saved, and only then are
            // the other modules told, so a module that asks back gets the new values.
            const mwiSeparators separators = *reinterpret_cast<const mwiSeparators*>(wparam);
            ready->setSeparators(separators.groupSeparator, separators.decimalPoint);
            m_startData.SaveSeparators(separators, m_module->separatorSettingsPath());
            coreBroadcastMessage broadcast;
            std::memset(&broadcast, 0, sizeof(broadcast));
            broadcast.sender = m_module->OwnInterface();
            // The broadcast carries a different message from the one received, so it does not lead
            // back into this case.
            broadcast.message = MWI_SET_SEPARATORS;
            // The receivers get the caller's own record, not the copy, so that record must stay
            // valid until the broadcast returns.
            broadcast.wparam = wparam;
            broadcast.lparam = lparam;
            m_module->SendCallback()(m_module->CoreHandle(), CORE_BROADCAST_MESSAGE,
                                     reinterpret_cast<FX_WPARAM>(&broadcast), 0);
        }
        break;
    case MWI_SET_GAME_ACCOUNT_GROUP:
        m_virtaGroup = wparam != 0;
        break;
    case MWI_SAVE_LAST_LOGIN:
        answer = m_startData.SaveLastLogin(reinterpret_cast<const mwiLoginItem*>(wparam));
        break;
    case MWI_GET_LAST_LOGIN:
        answer = m_startData.GetLastLogin(reinterpret_cast<mwiLoginItem*>(wparam));
        break;
    case MWI_GET_COUNT_LIST_LAST_LOGIN:
        answer = m_startData.getCountListLastLogin(reinterpret_cast<mwiListLastLogin*>(wparam));
        break;
    case MWI_GET_LIST_LAST_LOGIN:
        answer = m_startData.getListLastLogin(reinterpret_cast<mwiListLastLogin*>(wparam));
        break;
    case MWI_CLEAR_LIST_LAST_LOGIN:
        answer = m_startData.clearAndSave();
        break;
    case MWI_SERIALIZE_SUGGEST_CONVERT_MID:
        // Here wparam carries a number and not an address; only lparam is a pointer.
        answer = m_startData.SerializeSuggestConvertMid(int(wparam), reinterpret_cast<int32_t*>(lparam));
        break;
    case MWI_GET_LOCATOR_FUNCTION:
        if (!wparam)
            answer = 1;
        else
            *reinterpret_cast<FX_LOCATOR_FUNCTION*>(wparam) = &CMainWindowServices::UpdateLocator;
        break;
    case MWI_GET_COMPONENT_OBJECTS:
    case MWI_GET_SHEET_OBJECTS:
    case MWI_GET_ALL_OBJECTS:
        // The sheet layout is never built: every list is empty.
        if (auto* list = reinterpret_cast<coreListObjectSystem*>(wparam)) {
            // Both fields are written, so a caller that walks the list by its count finds nothing
            // to do. A null wparam is also answered with 0.
            list->list = nullptr;
            list->count = 0;
        }
        break;
    case MWI_SET_ACTIVE_PAGE_FOR_NAME_CONTENT:
    case FX_WINDOWCOMPONENT_GET_OWNER_FOR_OBJ:
        answer = wparam ? 0 : 1;
        break;
    // Failure is -1 here, where the neighbouring cases answer 1.
    case FX_WINDOWCOMPONENT_CHANGE_SHOW_CANDLE_TYPE:
        // No task panel takes the candle type in this window.
        answer = (wparam && existing) ? 0 : -1;
        break;
    // The page's owner object decides who applies the change: the proxy settings are asked first,
    // then the start-up data. A change without a page, or with a page of neither, is answered with
    // 0 and has no effect.
    case PROPERTY_CHANGE_DATA: {
        auto* change = reinterpret_cast<PROPERTY_CHANGE*>(wparam);
        if (!change)
            answer = 1;
        else if (!change->page)
            answer = 0;
        else if (m_proxy.isMyPage(change->object))
            answer = m_proxy.applyProperty(change->page, change->apply);
        else if (m_startData.isMyPage(change->object))
            answer = m_startData.applyProperty(change->page, change->apply);
        break;
    }
    case PROPERTY_SHOW_TASKBAR_TAB:
        if (ready && ready->taskBar())
            ready->taskBar()->ShowTaskBarTab(int(wparam));
        break;
    case PROPERTY_SHOW_PAGE:
    case PROPERTY_RESHOW_PAGE:
        if (ready)
            showPropertyPage(ready, reinterpret_cast<PROPERTY_PAGE*>(wparam), message == PROPERTY_RESHOW_PAGE);
        break;
    // These messages act on the panel alone and do nothing while it does not exist. What lparam
    // points to depends on the message: a property, a group or a confirmation record.
    case PROPERTY_RESHOW_ITEM:
    case PROPERTY_HIDE_PAGE:
    case PROPERTY_RECREATE_ITEM:
    case PROPERTY_RECREATE_GROUP:
    case PROPERTY_SET_TAB_ORDERS: {
        CPropertiesWidget* properties = (ready && ready->taskBar()) ? ready->taskBar()->propertiesPage() : nullptr;
        const auto* page = reinterpret_cast<const PROPERTY_PAGE*>(wparam);
        // PROPERTY_SET_TAB_ORDERS concerns the whole panel, so it is the one message here that may
        // come without a page.
        if (!properties || (message != PROPERTY_SET_TAB_ORDERS && !page))
            break;
        if (message == PROPERTY_RESHOW_ITEM)
            properties->ReshowPropertyItem(page, reinterpret_cast<PROPERTY*>(lparam));
        else if (message == PROPERTY_HIDE_PAGE)
            properties->hidePropertyPage(page, reinterpret_cast<const ConfirmChange*>(lparam));
        else if (message == PROPERTY_RECREATE_ITEM)
            properties->RecreatePropertyItem(page, reinterpret_cast<PROPERTY*>(lparam));
        else if (message == PROPERTY_RECREATE_GROUP)
            properties->RecreatePropertyGroup(page, reinterpret_cast<PROPERTY_GROUP*>(lparam));
        else
            properties->SetTabOrders();
        break;
    }
    case PROPERTY_IS_SHOW:
        // The answer goes through lparam, and 0 is written when there is no ready window or no
        // panel, so the caller does not read an old value.
        if (auto* shown = reinterpret_cast<int32_t*>(lparam)) {
            CPropertiesWidget* properties = (ready && ready->taskBar()) ? ready->taskBar()->propertiesPage() : nullptr;
            *shown =
                (properties && properties->isShowNowProperty(reinterpret_cast<const PROPERTY_PAGE*>(wparam))) ? 1 : 0;
        }
        break;
    case PROPERTY_SHOW_DLG: {
        auto* record = reinterpret_cast<fxwcShowDlg*>(wparam);
        if (!record || !record->page) {
            answer = 1;
            break;
        }
        // Cleared before the dialog runs, so a cancelled dialog cannot leave an earlier 1 behind.
        // The parent passed below may be null when no window exists.
        record->result = 0;
        answer = showPropertyDialog(existing, record);
        break;
    }
    // Accepted with 0 and without any action; listing them here ends their way at this switch.
    case MWI_CHANGE_NAME_DATA_COMPONENT:
    case MWI_GET_NAME_SKIN:
    case MWI_SET_ACTIVE_PAGE_FOR_INTERFACE:
    case MWI_ZOOM_IN:
    case MWI_ZOOM_OUT:
    case MWI_ZOOM_CHANGE:
    case MWI_SHOW_LAST_CANDLE_INDICATOR:
    case MWI_SHOW_INFORMATION_BOX:
    case MWI_SHOW_CROSS_CURSOR:
    case FX_WINDOWCOMPONENT_CONTROL_FOCUS:
    case FX_WINDOWCOMPONENT_CHANGE_CAPTION:
        break;
    case CORE_SHOW_LOG:
        if (ready)
            ready->ShowLogPage();
        break;
    // The module shows the about box before it calls Answer, so nothing is left to do for it here.
    case MWI_SHOW_ABOUT_INFO:
    case MWI_SHOW_ALERT_INFO_PANEL:
        break;
    default:
        return false;
    }
    *result = answer;
    return true;
}
