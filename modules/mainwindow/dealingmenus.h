// The trading commands of the main window: the deal, settings and
// information menus and the commands of the tool-bar buttons that go to the
// dealing module. Enabled and visible states are worked out each time a menu
// opens, from the dealing account the trade events keep.
#pragma once

#include <QObject>
#include <QString>

#include <functional>

class CMainWindowModule;
class CQuarnePropertyWidget;
class CTradeEvents;
class CVMenu;
class QAction;
class QWidget;

class CDealingMenus : public QObject
{
    Q_OBJECT

public:
    enum DealId { DealUseWizard = 1, DealNoWizard = 0 };
    enum SettingsId {
        SettingsProperties = 0,
        SettingsPassword = 1,
        SettingsDeposit = 2,
        SettingsLogout = 3,
        SettingsProxy = 5,
        SettingsOffline = 8
    };
    enum InformId {
        InformRules = 0,
        InformSite = 1,
        InformSupport = 2,
        InformAbout = 3,
        InformAccount = 4,
        InformPay = 5,
        InformVersions = 6
    };

    // The menus are children of parent and die with it.
    CDealingMenus(CMainWindowModule* module, QWidget* parent);
    ~CDealingMenus() override;

    CVMenu* dealMenu() const { return m_dealMenu; }
    CVMenu* settingsMenu() const { return m_settingsMenu; }
    CVMenu* informMenu() const { return m_informMenu; }
    QAction* offlineAction() const { return m_offlineAction; }

    // The deal entry that is checked decides between the deal dialog and the
    // order wizard.
    void setUseWizard(bool wizard);
    bool useWizard() const;
    // The "don't use wizard" entry is checked: deals open the deal dialog.
    bool dealDialogChecked() const;
    // The edition's web address of an information entry (InformId); an
    // empty answer opens nothing.
    void setAddressSource(std::function<QString(int)> source) { m_addressSource = std::move(source); }

public slots:
    void pressedDealButton(int = 0);
    void ShowDealMenu();
    void activatedDealMenu(QAction* action);
    void OnLimitPositoion();
    void OnClosePositoion();
    void OnShowReport();
    void OnDepositFunds();
    void ShowGlobalMenuProperty();
    void activatedGlobalMenu(QAction* action);
    void ShowInformMenu();
    void activatedInformMenu(QAction* action);
    void OnShowTerminalProperty();
    void OnShowPropertyProxy();
    void ShowAboutInfo();

private:
    // Titles and sizes the floating property window for a command's page and
    // marks it open for it; null without the window.
    CQuarnePropertyWidget* openPropertyWindow(const QString& title, int height, int kind) const;
    int editionType() const;
    void openAddress(int id);
    CTradeEvents& trade() const;
    bool loggedIn() const;

    CMainWindowModule* m_module;
    QWidget* m_parent;
    CVMenu* m_dealMenu = nullptr;
    CVMenu* m_settingsMenu = nullptr;
    CVMenu* m_informMenu = nullptr;
    QAction* m_offlineAction = nullptr;
    std::function<QString(int)> m_addressSource;
};
