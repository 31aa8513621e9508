// The dealing window of one frame of the main window: it owns the dealing
// session and shows what the trader sees of it (the login page until the
// session works, then the position form, with the mini-chart strip below),
// opens the deal, limits, close, wizard and report dialogs under one busy
// rule, and tells other modules through "DealingEvent" when an account
// comes or goes.
#pragma once

#include "modkit/gui/propertywork.h"
#include "modules/dealing/idsproperty.h"
#include "modules/dealing/model/userinfo.h"
#include "modules/dealing/session/dealingwindow.h"
#include "modules/dealing/window/idswidget.h"
#include "modules/dealing/widgets/statenomodalwidget.h"

#include <QList>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <memory>

class BaseCloseDeal;
class BaseDeal;
class CMyDealerMessage;
class CViewReportQN;
class CMyDeadDeal;
class CMyDeadDealMarginCall;
class CNFABlocked;
class CStartReport;
class CLastLoginProperty;
class CTypeDealProperty;
class CIdsObject;
class CListGraphArea;
class CFxQSplitter;
class CMyLimitDialog;
class CMyPositionForm;
class CMyWizardDlg;
class ExInstantClient;
namespace idsGame {
class CIDSGameObject;
}
namespace switc_param {
class CSwitchparam;
}
class CPositionNlf;
class CXMLWorkData;
class QMessageBox;
struct PROPERTY_PAGE;

namespace events {
// Requests the dealing widget handles besides those of the session
// (idsevents.h), the switch (switchparam.h) and the account dialogs.
enum WidgetEventType { CopySettings = 64002, ReportViewerClosed = 64011 };
} // namespace events

class CWidgetIdsStandart : public QWidget, public CIDSWidget, public IDealingWindow
{
    Q_OBJECT
public:
    explicit CWidgetIdsStandart(QWidget* parent = nullptr);
    ~CWidgetIdsStandart() override;

    int GetStateIds() const override;
    // Nothing is written without a record or without a session.
    void FillFxDealingData(fxdDealAccount* account) const override;
    bool isMyIdsObj(const void* session) const override;
    bool isMyLasValObj(const void* lastValue) const override;
    // A workspace finished loading: the login page offers the remembered login.
    void SetSystemIsLoading() override;
    void ReConnect() override;
    void ExitGM() override;
    void ChangeQuote(const CInstrument* instrument) override;

    // The game-statistics session: made on first use with this login and
    // password, which later calls keep; each call queues one job.
    void CreateGameModeInstant(const QString& login, const QString& password, int job) override;
    idsGame::CIDSGameObject* gameSession() const { return m_gameSession.get(); }

    // The session this widget owns.
    CIdsObject* session() const { return m_session.get(); }
    CIdsProperty& property() { return m_property; }
    void SetLastLogin(const QString& login) { m_property.lastLogin = login; }
    void GetLastLogin(QString& login) const { login = m_property.lastLogin; }
    int systemLoadedCount() const { return m_systemLoaded; }
    int reconnectCount() const { return m_reconnects; }
    int exitCount() const { return m_exits; }
    const QList<int>& postedEvents() const { return m_posted; }

    // What the widget shows: the splitter with the position form (login
    // page included) above the mini-chart strip.
    QWidget* splitter() const;
    CMyPositionForm* positionForm() const { return m_form; }
    CListGraphArea* graphArea() const { return m_graphs; }
    // The widget takes its parent's size; the splitter fills the widget.
    void ResizeForParent();
    void ResizeForm();

    // The deal-type settings item's ranges: what a switch (60620) asks for;
    // set back to the session's ranges when a switch fails or ends unanswered.
    const market_ranges::CMarketRanges& dealTypeRanges() const { return m_dealTypeRanges; }
    void setDealTypeRanges(const market_ranges::CMarketRanges& ranges) { m_dealTypeRanges = ranges; }
    // The deal dialog's registry entry; its pending request is cancelled
    // after a switch when it is open.
    void setDealDialogEntry(const CStateNoModalWidget* entry) { m_dealDialog = entry; }
    // Caption and message of the last switch event (60616-60618).
    const QString& switchCaption() const { return m_switchCaption; }
    const QString& switchMessage() const { return m_switchMessage; }
    // The switch dialog while it runs, else null.
    switc_param::CSwitchparam* switchDialog() const { return m_switchDialog; }

    // The instant-execution controller the instant dialogs share.
    ExInstantClient* instantClient() const { return m_instant.get(); }
    // The deal type of the dialog set.
    int workMode() const { return m_workMode; }
    // The dialogs of the set, built when first asked for.
    BaseDeal* dealDialog();
    BaseCloseDeal* closeDialog();
    CMyLimitDialog* limitDialog();
    CMyWizardDlg* wizardDialog();
    CStartReport* startReportDialog();
    // Whether the set's dialogs exist yet.
    bool dialogSetBuilt() const { return m_dealDlg != nullptr; }
    // The account dialogs while open (each deletes itself when it closes).
    CMyDealerMessage* dealerMessageDialog() const;
    CMyDeadDeal* deadDealDialog() const;
    CMyDeadDealMarginCall* marginCallDialog() const;
    CNFABlocked* blockedDialog() const;
    // The statement window while it is open.
    CViewReportQN* reportViewer() const;
    // Makes the dialog set again when the session's deal type is another
    // than the set's; a deal type without dialogs keeps the set.
    void CreateWorkWidget();
    // Each applies the registry rule first; true when the dialog opened.
    bool ShowPositionDialog(const CPositionNlf* position, const CInstrument* instrument, bool newDeal);
    // Without a position the form's selected row is used.
    bool ShowLimitDialog(const CPositionNlf* position);
    bool ShowCloseDialog(const CPositionNlf* position);
    bool ShowWizardDialog(const CInstrument* instrument);
    bool ShowStartReport();
    // The trader's options changed.
    void UpdateByUserInfo();

    // The non-modal dialogs of the set; the window hides the idle ones
    // before it opens another and opens none while one waits for the server.
    const CListNoModalWidget& noModalWidgets() const { return m_noModal; }
    // The open executed-order dialogs.
    const CListDeadNoModalWidget& deadWidgets() const { return m_dead; }
    // Adds an entry after the set's own (a dialog the window does not make).
    void RegisterNoModalWidget(const CStateNoModalWidget* entry) { m_noModal.append(entry); }
    // The registry rule: false when a dialog waits, so that none may open.
    bool PrepareToShowDialog();
    // An open order wizard closes for a new request, unless its deal runs:
    // then the request is refused with a word to the trader.
    bool wizardGivesWay();
    // The dialogs keep their places under "PLACEMENT_WIDGET" of the parent
    // node while the trader wants window places kept.
    void SavePlacement(CXMLWorkData* parent);
    void RestorePlacement(CXMLWorkData* parent);
    // Tells the form and the dialogs about a new skin.
    void ChangeSkin();
    // The forms the window shows itself: a server reject, and the
    // not-working-time notice (with the offer of game mode when it can start).
    void ShowErrorDialog(int code, const QString& text);
    void ShowNotWorkTimeGameDialog(int code, const QString& text);

    // The main popup menu at a point of the position form; null before the
    // first one.
    void ShowMainPopupMenu(const QPoint& point);
    QMenu* mainPopupMenu() const { return m_popupMenu; }

    // Codes of the dealer messages of this session, shown or still to be:
    // waiting for their turn in the window, or for the next window.
    const QSet<quint32>& dealerMessageCodes() const { return m_dealerCodes; }
    // Dealer messages a closed window had not put in yet, oldest first: the
    // next window the session opens shows them first.
    const QStringList& dealerMessagesLeft() const { return m_dealerLeft; }

    // Account down (16003) and session made or gone (16016).
    void StopInterfaceIds();
    void EmitStateObject();

public slots:
    void ShowDealDlg();
    void ShowLimitDlg();
    void ShowCloseDlg();
    void ShowReportDlg();
    void AuthorizationOk();
    void InitViewSystem();
    void changeIdsDepo();
    void WndStopSession(int reason);
    void ShowDealerMessage(const QString& text);
    void RebindPosition();
    // Account up (16002).
    void StartInterfaceIds();
    void SetStateIdsObject(int unused);
    void MessUserStateInfo(const userStateInfo::CUserStateInfo& state);
    void ClearStatisticIds();
    void ChangeWorkWidget(const market_ranges::CMarketRanges& ranges);
    void ChangePasswordDlg();
    void ChangeDepoForVirt();
    void ReplenishDemoAcc();
    // The account's log-out: the form asks, and YES stops the session.
    void LogOut();
    void UserExChanged();
    void TraderOptionsChanged();
    // The received account statement (kind of report); shown by the report
    // viewer where one exists.
    void ShowReportMessage(int kind) override;

    // IDealingWindow
    bool RegisteredDialogShown() const override;
    bool RegisteredDialogBusy() const override;
    void ShowPageGraph(const QString& button) override;
    void ReportRequestTexts(QString& period, QString& second, QString& sort, QString& dates) const override;
    void SelectedPosition(const CInstrument*& instrument, const CPositionNlf*& position) const override;
    bool ShowsTradeResults() const override { return m_showResultTrade; }

protected:
    void customEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void openDealerMessage();
    void forgetDealerMessage(const QString& text);
    void hostForm();
    void connectSession();
    void SwitchDealType();
    void RestoreChosenDealType();
    void SwitchResult(QEvent* event);
    void ShowMsgBoxSwitchTypeDeal(const QString& caption, const QString& text, int icon);
    void ShowDeadPosition();
    void ShowDeadLifePosition();
    bool dealWaits() const;
    void createDialogSet(int mode);
    // The set is built when a dialog of it is first wanted: none is on
    // screen at start, and building them all took most of the window's start.
    void ensureDialogSet();
    void buildDialogSet(int mode);
    void retireDialogs();
    // True while a modal page runs over a dialog of the set.
    bool setPageRuns() const;
    // The hidden set lets go of the stopped session's instruments.
    void forgetSessionData();
    // A replacement of the set that waited for a page is made now.
    void pageEnded();
    void showByEvent(const QEvent* event);
    bool livePositionOn(int instrumentId) const;
    bool pairListed(const CPositionNlf* position, const CInstrument* instrument) const;
    bool dealButtonOpensDealDialog() const;
    const CPositionNlf* selectedPosition() const;
    bool working() const;
    template <typename F> void guarded(const char* where, F&& work);

    CIdsProperty m_property;
    CFxQSplitter* m_splitter = nullptr;
    CMyPositionForm* m_form = nullptr;
    CListGraphArea* m_graphs = nullptr;
    std::unique_ptr<CIdsObject> m_session;
    std::unique_ptr<ExInstantClient> m_instant;
    std::unique_ptr<idsGame::CIDSGameObject> m_gameSession;
    int m_systemLoaded = 0;
    int m_reconnects = 0;
    int m_exits = 0;
    QList<int> m_posted;
    market_ranges::CMarketRanges m_dealTypeRanges;
    // The switch running asks again for the mode the trader chose earlier.
    bool m_quietSwitch = false;
    const CStateNoModalWidget* m_dealDialog = nullptr;
    QString m_switchCaption;
    QString m_switchMessage;
    QSet<quint32> m_dealerCodes;
    QStringList m_dealerLeft;
    QPointer<QMenu> m_popupMenu;
    switc_param::CSwitchparam* m_switchDialog = nullptr;
    CListNoModalWidget m_noModal;
    CListDeadNoModalWidget m_dead;
    int m_workMode = -1;
    // The deal type whose set waits for the pages of the current one; -1 none.
    int m_pendingMode = -1;
    BaseDeal* m_dealDlg = nullptr;
    CMyLimitDialog* m_limitDlg = nullptr;
    BaseCloseDeal* m_closeDlg = nullptr;
    CMyWizardDlg* m_wizardDlg = nullptr;
    CStartReport* m_reportDlg = nullptr;
    // Places a workspace gave the set before it was built, under the nodes
    // its dialogs read.
    dealing::PendingPlacements m_pendingPlaces{"DEALWIDGET", "CLOSEDEALWIDGET", "LIMITWIDGET", "WIZARDWIDGET",
                                               "STARTREPWIDGET"};
    // Guarded: these close and delete themselves; the closing notice is
    // what normally makes the window forget them.
    QPointer<CMyDealerMessage> m_dealerMessage;
    QPointer<CMyDeadDeal> m_deadDeal;
    QPointer<CMyDeadDealMarginCall> m_marginCall;
    QPointer<CNFABlocked> m_blocked;
    QPointer<CViewReportQN> m_reportViewer;

    // Settings and saved state
public:
    // The settings kept in the module's settings document, read once at
    // construction before the settings page is built; saving them is never
    // asked for (the core writes the document back as it was read).
    void setStartParam();
    void saveStartParam();
    // The login just made, written to the settings document at once: a run
    // that ends without Exit (a crash) still shows it at the next start,
    // where the workspace holds the login of an older Exit.
    void saveLastLogin();
    // The page the main window's property service shows for this widget.
    void initProperty();
    // The workspace's "IDSQUARNE" node: load (1) or save (0).
    void Serialize(CXMLWorkData* node, int load) override;
    // The property service's answer: kind 1 applied, 0 closed without applying.
    void applyProperty(PROPERTY_PAGE* page, int kind) override;
    // The login page's remember switch.
    void SetPropertyLastLogin(bool remember);
    // The page's deal-type editor shows the ranges the widget holds now.
    void ShowDealTypeRanges();
    CPropertyWork* propertyPage() const { return m_propertyPage.get(); }
    CListOnePropery* propertyItems() const { return m_propertyItems.get(); }
    CTypeDealProperty* typeDealProperty() const { return m_typeDealProperty; }
    CLastLoginProperty* lastLoginProperty() const { return m_lastLoginProperty; }
    // Two flags of items the page does not build: remember the account name
    // (nothing reads it) and show trade results.
    bool& rememberAccountName() { return m_rememberAccountName; }
    bool& showResultTrade() { return m_showResultTrade; }
public slots:
    void ShowPropertyIds();
    void ShowPropertyIdsQuarne();

private:
    // The items bind to m_property and m_dealTypeRanges, so they are declared
    // after them and go first; the page outlives its items.
    std::unique_ptr<CPropertyWork> m_propertyPage;
    std::unique_ptr<CListOnePropery> m_propertyItems;
    CTypeDealProperty* m_typeDealProperty = nullptr;
    CLastLoginProperty* m_lastLoginProperty = nullptr;
    bool m_rememberAccountName = false;
    bool m_showResultTrade = true;
    // End of settings and saved state
};
