/*
 * Builds the deal, settings and information menus and turns a picked entry into a call on the
 * trade events, the module's services or an address opener. Each menu is connected twice:
 * aboutToShow refreshes its entries from the current account, and triggered leads to a handler
 * that maps the action back to its id. The checked deal entry is also state, since the tool-bar
 * button reads it to choose between dialog and wizard. Slots that dispatch commands catch
 * exceptions and report them to the module, because Qt does not support exceptions passing through
 * its signal delivery.
 */
#include "modules/mainwindow/dealingmenus.h"

#include "modules/mainwindow/mainwindow.h"
#include "modules/mainwindow/mainwindowmodule.h"
#include "modules/mainwindow/mainwindowservices.h"
#include "modules/mainwindow/property/quarnepropertywidget.h"
#include "modules/mainwindow/taskbar.h"
#include "modules/mainwindow/tradeevents.h"

#include "modkit/gui/fxmessagebox.h"
#include "modkit/gui/vmenu.h"
#include "modkit/module/log.h"
#include "modkit/records/configrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/ui/desktophelpers.h"

#include <QAction>

namespace {
// The id is the handle for all later lookups, the one just below included, so it must be unique
// within its menu.
void addEntry(CVMenu* menu, const QString& text, int id, bool checkable = false)
{
    menu->insertAny(nullptr, &text, nullptr, nullptr, nullptr, nullptr, id, -1);
    if (checkable)
        menu->findActionForId(id)->setCheckable(true);
}

void setEnabled(CVMenu* menu, int id, bool on)
{
    // An entry may be absent, such as the deposit or account entry the constructor leaves out; the
    // call then does nothing.
    if (QAction* action = menu->findActionForId(id))
        action->setEnabled(on);
}

void setVisible(CVMenu* menu, int id, bool on)
{
    if (QAction* action = menu->findActionForId(id))
        action->setVisible(on);
}
} // namespace

// The constructor already asks for the account kind and the edition, so the module's services and
// trade events must be usable by now.
CDealingMenus::CDealingMenus(CMainWindowModule* module, QWidget* parent)
    : QObject(parent), m_module(module), m_parent(parent)
{
    setObjectName("dealingCommands");
    m_dealMenu = new CVMenu(parent);
    m_dealMenu->setObjectName("dealMenu");
    addEntry(m_dealMenu, m_module->tr("EX0056"), DealUseWizard, true);
    addEntry(m_dealMenu, m_module->tr("EX0057"), DealNoWizard, true);
    connect(m_dealMenu, &QMenu::aboutToShow, this, &CDealingMenus::ShowDealMenu);
    connect(m_dealMenu, &QMenu::triggered, this, &CDealingMenus::activatedDealMenu);

    m_settingsMenu = new CVMenu(parent);
    m_settingsMenu->setObjectName("settingsMenu");
    addEntry(m_settingsMenu, m_module->tr("EX0066"), SettingsProperties);
    addEntry(m_settingsMenu, m_module->tr("EX0067"), SettingsPassword);
    // Account kinds 1, 2 and 3 get no deposit entry at all. ShowGlobalMenuProperty repeats the
    // test to hide an existing entry when the account changes to one of these kinds later.
    const int kind = trade().accountKind();
    if (kind != 1 && kind != 2 && kind != 3)
        addEntry(m_settingsMenu, m_module->tr("EX0068"), SettingsDeposit);
    addEntry(m_settingsMenu, m_module->tr("EX0072"), SettingsLogout);
    m_settingsMenu->insertSeparator(-1);
    addEntry(m_settingsMenu, m_module->tr("EX0071"), SettingsProxy);
    addEntry(m_settingsMenu, m_module->tr("M0381"), SettingsOffline, true);
    // activatedGlobalMenu does nothing for this entry; other code reaches its action through
    // offlineAction().
    m_offlineAction = m_settingsMenu->findActionForId(SettingsOffline);
    connect(m_settingsMenu, &QMenu::aboutToShow, this, &CDealingMenus::ShowGlobalMenuProperty);
    connect(m_settingsMenu, &QMenu::triggered, this, &CDealingMenus::activatedGlobalMenu);

    m_informMenu = new CVMenu(parent);
    m_informMenu->setObjectName("informMenu");
    // The account entry depends on the edition; other editions have none.
    const int edition = editionType();
    // Edition 0 is also what editionType() answers when the core gives no record, so the first
    // text is the fallback.
    if (edition == 0)
        addEntry(m_informMenu, m_module->tr("EX0075"), InformAccount);
    else if (edition == 1)
        addEntry(m_informMenu, m_module->tr("EX0076"), InformAccount);
    addEntry(m_informMenu, m_module->tr("EX0077"), InformRules);
    addEntry(m_informMenu, m_module->tr("EX0069"), InformPay);
    addEntry(m_informMenu, m_module->tr("EX0078"), InformSite);
    m_informMenu->insertSeparator(-1);
    addEntry(m_informMenu, m_module->tr("EX0079"), InformSupport);
    m_informMenu->insertSeparator(-1);
    addEntry(m_informMenu, m_module->tr("EX0432"), InformVersions);
    addEntry(m_informMenu, m_module->tr("EX0080"), InformAbout);
    connect(m_informMenu, &QMenu::aboutToShow, this, &CDealingMenus::ShowInformMenu);
    connect(m_informMenu, &QMenu::triggered, this, &CDealingMenus::activatedInformMenu);
}

CDealingMenus::~CDealingMenus() = default;

CTradeEvents& CDealingMenus::trade() const
{
    return m_module->services().tradeEvents();
}

bool CDealingMenus::loggedIn() const
{
    // The trade events count the other way round: zero from noAccount() means there is an account.
    return trade().noAccount() == 0;
}

void CDealingMenus::setUseWizard(bool wizard)
{
    // The two entries are not in an action group, so this method keeps exactly one of them
    // checked. The service stores the opposite sense, true for the deal dialog.
    m_dealMenu->findActionForId(DealUseWizard)->setChecked(wizard);
    m_dealMenu->findActionForId(DealNoWizard)->setChecked(!wizard);
    m_module->services().setDealDialogMode(!wizard);
}

bool CDealingMenus::useWizard() const
{
    return m_dealMenu->findActionForId(DealUseWizard)->isChecked();
}

bool CDealingMenus::dealDialogChecked() const
{
    return m_dealMenu->findActionForId(DealNoWizard)->isChecked();
}

void CDealingMenus::pressedDealButton(int)
{
    try {
        // Reads the menu's check marks and changes nothing. With neither entry checked, the button
        // does nothing.
        if (m_dealMenu->findActionForId(DealNoWizard)->isChecked())
            trade().SetPosition();
        else if (m_dealMenu->findActionForId(DealUseWizard)->isChecked())
            trade().SetPositionWizard();
    } catch (...) {
        m_module->ReportUnknownThrow("CDealingMenus::pressedDealButton");
    }
}

void CDealingMenus::ShowDealMenu()
{
    const bool on = loggedIn();
    setEnabled(m_dealMenu, DealUseWizard, on);
    setEnabled(m_dealMenu, DealNoWizard, on);
}

void CDealingMenus::activatedDealMenu(QAction* action)
{
    try {
        // Qt has already toggled the checkable entry before this slot runs, so picking the checked
        // one again would clear it. setUseWizard puts both marks right and stores the mode before
        // the deal is started.
        const int id = m_dealMenu->findIdForAction(action);
        if (id == DealNoWizard) {
            setUseWizard(false);
            trade().SetPosition();
        } else if (id == DealUseWizard) {
            setUseWizard(true);
            trade().SetPositionWizard();
        }
    } catch (...) {
        m_module->ReportUnknownThrow("CDealingMenus::activatedDealMenu");
    }
}

void CDealingMenus::OnLimitPositoion()
{
    trade().SetLimit();
}

void CDealingMenus::OnClosePositoion()
{
    trade().SetClosePosition();
}

void CDealingMenus::OnShowReport()
{
    trade().ShowTerminalReport();
}

void CDealingMenus::OnDepositFunds()
{
    try {
        // Three outcomes by account kind: a demo account gets the trade events' deposit command, a
        // real one the payment address, and any other kind a message that is both logged and
        // shown.
        if (!trade().IsEnableAction())
            return;
        const int kind = trade().accountKind();
        if (kind == CTradeEvents::Demo) {
            trade().ShowAddDepo();
        } else if (kind != CTradeEvents::Real) {
            const QString text = m_module->tr("EX0473");
            LogHelper::ShowLogInfo(LOG_USER, LOG_INFO, text);
            CFxMessageBox::information(m_parent, m_module->tr("C0071Warn"), text, QMessageBox::Ok, QMessageBox::Ok);
        } else {
            openAddress(InformPay);
        }
    } catch (...) {
        m_module->ReportUnknownThrow("CDealingMenus::OnDepositFunds");
    }
}

void CDealingMenus::ShowGlobalMenuProperty()
{
    // Disabling and hiding are separate decisions. Game mode greys out the password entry, while a
    // virtaGroup() answer of true removes it from view. The deposit entry of an account of kind 2
    // is hidden even when the login has enabled it. The proxy entry does not depend on the login.
    const bool busy = trade().IsDealingBusy() != 0;
    const bool on = loggedIn();
    const bool game = m_module->services().gameMode();
    const bool business = m_module->services().virtaGroup();
    const int kind = trade().accountKind();
    setEnabled(m_settingsMenu, SettingsProperties, on && !busy);
    setEnabled(m_settingsMenu, SettingsDeposit, on);
    setEnabled(m_settingsMenu, SettingsLogout, on);
    setEnabled(m_settingsMenu, SettingsPassword, on && !game);
    setEnabled(m_settingsMenu, SettingsProxy, !game);
    setVisible(m_settingsMenu, SettingsDeposit, !(kind == 1 || kind == 2 || kind == 3) && !business);
    setVisible(m_settingsMenu, SettingsPassword, !business);
}

CQuarnePropertyWidget* CDealingMenus::openPropertyWindow(const QString& title, int height, int kind) const
{
    // The parent is held as a plain widget, so the cast gives null for anything but a CMainWindow.
    // Both callers ignore the result and request their page all the same.
    auto* window = qobject_cast<CMainWindow*>(m_parent);
    CQuarnePropertyWidget* properties = window ? window->propertyWindow() : nullptr;
    if (!properties)
        return nullptr;
    properties->setWindowTitle(title);
    properties->setFixedSize(225, height);
    // The page that arrives next brings the window forward.
    properties->setPageKind(kind);
    return properties;
}

void CDealingMenus::OnShowTerminalProperty()
{
    // The window is titled, sized and given its page kind before the page is requested, because
    // the arriving page is what brings it forward.
    openPropertyWindow(m_module->tr("C0030Propes"), 271, 0);
    trade().ShowTerminalProperty();
}

void CDealingMenus::OnShowPropertyProxy()
{
    // Same order as for the terminal settings: window first, then the request. Page kind 1 marks
    // the proxy page, 0 the terminal one.
    openPropertyWindow(m_module->tr("M0205"), 293, 1);
    m_module->services().proxyData().ShowPropertyProxy();
    if (auto* window = qobject_cast<CMainWindow*>(m_parent); window && window->taskBar())
        window->taskBar()->ShowTaskBarTab(0);
}

void CDealingMenus::activatedGlobalMenu(QAction* action)
{
    try {
        switch (m_settingsMenu->findIdForAction(action)) {
        case SettingsProperties:
            OnShowTerminalProperty();
            break;
        case SettingsPassword:
            trade().ShowChahgePassword();
            break;
        case SettingsDeposit:
            trade().ShowChahgeDepo();
            break;
        case SettingsLogout:
            trade().ShowLogout();
            break;
        case SettingsProxy:
            OnShowPropertyProxy();
            break;
        default:
            break;
        }
    } catch (...) {
        m_module->ReportUnknownThrow("CDealingMenus::activatedGlobalMenu");
    }
}

void CDealingMenus::ShowInformMenu()
{
    // Versions is greyed out without an account, while the payment entry disappears for every kind
    // but Real.
    setEnabled(m_informMenu, InformVersions, loggedIn());
    setVisible(m_informMenu, InformPay, trade().accountKind() == CTradeEvents::Real);
}

void CDealingMenus::activatedInformMenu(QAction* action)
{
    try {
        setEnabled(m_informMenu, InformVersions, loggedIn());
        switch (m_informMenu->findIdForAction(action)) {
        case InformVersions:
            trade().ShowTerminalVersion();
            break;
        case InformAbout:
            ShowAboutInfo();
            break;
        case InformPay:
            // The kind is tested again because the account may have changed since the menu was
            // opened.
            if (trade().accountKind() == CTradeEvents::Real)
                openAddress(InformPay);
            break;
        case InformRules:
        case InformSite:
        case InformSupport:
        case InformAccount:
            openAddress(m_informMenu->findIdForAction(action));
            break;
        default:
            break;
        }
    } catch (...) {
        m_module->ReportUnknownThrow("CDealingMenus::activatedInformMenu");
    }
}

int CDealingMenus::editionType() const
{
    // The core receives the address of this pointer and fills it in. The record is only read here,
    // not freed; a null one counts as edition 0.
    void* record = nullptr;
    if (!m_module->SendCallback())
        return 0;
    m_module->SendCallback()(m_module->CoreHandle(), CORE_GET_CUSTOMIZE_TYPE, reinterpret_cast<FX_WPARAM>(&record), 0);
    return record ? static_cast<const csmCustomizeType*>(record)->value[0] : 0;
}

void CDealingMenus::ShowAboutInfo()
{
    // The About box answers the main-window request; one way in for both.
    if (m_module->SendCallback() && m_module->OwnInterface())
        m_module->SendCallback()(m_module->OwnInterface(), MWI_SHOW_ABOUT_INFO, 0, 0);
}

void CDealingMenus::openAddress(int id)
{
    // The source is tested first because calling an empty std::function throws. Below, an address
    // counts as e-mail only if it has an @ and no colon, so one that already carries a scheme goes
    // to the browser even with an @ in it.
    const QString address = m_addressSource ? m_addressSource(id) : QString();
    if (address.isEmpty())
        return;
    // The support address is an e-mail address: a browser would take its
    // name for a user of a web site.
    if (!address.contains(':') && address.contains('@'))
        OpenEmail(address);
    else
        OpenBrowser(address);
}
