#include "modules/dealing/window/widgetidsstandart.h"

#include "modules/dealing/account/accountevents.h"
#include "modules/dealing/account/deadforlife.h"
#include "modules/dealing/account/mydeaddeal.h"
#include "modules/dealing/account/mydealermessage.h"
#include "modules/dealing/account/nfadialogs.h"
#include "modules/dealing/account/typedealproperty.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/deal/closeinst.h"
#include "modules/dealing/deal/closepos.h"
#include "modules/dealing/deal/dealerline.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/deal/dealrequests.h"
#include "modules/dealing/deal/instantclient.h"
#include "modules/dealing/deal/limitdialog.h"
#include "modules/dealing/deal/propertydeal.h"
#include "modules/dealing/deal/quarnedeal.h"
#include "modules/dealing/deal/quarnedealinst.h"
#include "modules/dealing/deal/wizarddlg.h"
#include "modules/dealing/deal/switchparam.h"
#include "modules/dealing/gamemode/gameobject.h"
#include "modules/dealing/idsmodule.h"
#include "modules/dealing/modalseam.h"
#include "modules/dealing/model/instrument.h"
#include "modules/dealing/reports/startreport.h"
#include "modules/dealing/session/idsevents.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/session/sessionwarning.h"
#include "modules/dealing/texts/links.h"
#include "modules/dealing/window/fxqsplitter.h"
#include "modules/dealing/widgets/focusback.h"
#include "modules/dealing/widgets/guarded.h"
#include "modules/dealing/window/listgrapharea.h"
#include "modules/dealing/window/mypositionform.h"
#include "modules/dealing/window/oneposition.h"
#include "modules/dealing/widgets/statenomodalwidget.h"
#include "modules/dealing/window/viewreportqn.h"

#include "modkit/gui/skinterminaldata.h"
#include "modkit/module/messlog.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/text/helpers.h"
#include "modkit/settings/xmlworkdata.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {
CIdsModule* idsModule()
{
    return CIdsModule::instance();
}

// The default sounds sit in the module's sound folder; before the module has
// asked the core for it, in the program's folder as the core would answer.
QString defaultSoundFolder()
{
    CIdsModule* module = idsModule();
    if (module && !module->soundFolder().isEmpty())
        return module->soundFolder();
    return dealing::ReadSoundFolder(nullptr, nullptr);
}
} // namespace

CWidgetIdsStandart::CWidgetIdsStandart(QWidget* parent) : QWidget(parent), m_property(defaultSoundFolder())
{
    setObjectName(QStringLiteral("CWidgetIdsStandart"));
    // The dealer's first message of the session gets the whole of its
    // layout's budget: the worker that measures it is started, and its
    // fonts loaded, now.
    CMyDealerMessage::WarmUp();
    m_session = std::make_unique<CIdsObject>(nullptr, this, &m_property);
    m_instant = std::make_unique<ExInstantClient>(this, m_session.get());
    m_session->requests().SetNoticeParent(this);
    hostForm();
    // The request-quote set until the session names another deal type; it
    // is built on first use, and places a workspace gives it before then
    // wait for it.
    m_workMode = 0;
    // The skin's sounds come after the settings' own.
    setStartParam();
    initProperty();
    ChangeSkin();
    connectSession();
    connect(&dealing::ModalPages::instance(), &dealing::ModalPages::pageEnded, this, &CWidgetIdsStandart::pageEnded,
            Qt::QueuedConnection);
    EmitStateObject();
}

// The position form (with the login page) above the mini-chart strip; the
// form keeps its height when the widget grows, the strip takes the rest.
void CWidgetIdsStandart::hostForm()
{
    m_splitter = new CFxQSplitter(Qt::Vertical, this);
    m_form = new CMyPositionForm(m_session.get(), m_splitter);
    m_graphs = new CListGraphArea(m_splitter, m_session.get());
    m_splitter->insertWidget(0, m_form);
    m_splitter->addWidget(m_graphs);
    m_form->setMinimumSize(800, 255);
    m_graphs->setMinimumSize(800, 160);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setChildrenCollapsible(false);
    ResizeForm();
}

void CWidgetIdsStandart::connectSession()
{
    CIdsObject* session = m_session.get();
    connect(session, &CIdsObject::authorizationOk, this, &CWidgetIdsStandart::AuthorizationOk);
    connect(session, &CIdsObject::InitSystem, this, &CWidgetIdsStandart::InitViewSystem);
    connect(session, &CIdsObject::changeDepo, this, &CWidgetIdsStandart::changeIdsDepo);
    connect(session, &CIdsObject::StopSession, this, &CWidgetIdsStandart::WndStopSession);
    connect(session, &CIdsObject::DealerMessage, this, &CWidgetIdsStandart::ShowDealerMessage);
    connect(session, &CIdsObject::StartInterfaceIds, this, &CWidgetIdsStandart::StartInterfaceIds);
    connect(session, &CIdsObject::RebindInstrument, this, &CWidgetIdsStandart::RebindPosition);
    connect(session, &CIdsObject::emUserStateInfo, this, &CWidgetIdsStandart::MessUserStateInfo);
    connect(session, &CIdsObject::ChangeTypeDeal, this, &CWidgetIdsStandart::ChangeWorkWidget);
    connect(session, &CIdsObject::InitUserExChanged, this, &CWidgetIdsStandart::UserExChanged);
    connect(session, &CIdsObject::TraderOptionsChanged, this, &CWidgetIdsStandart::TraderOptionsChanged);
}

QWidget* CWidgetIdsStandart::splitter() const
{
    return m_splitter;
}

void CWidgetIdsStandart::ResizeForParent()
{
    if (QWidget* parent = parentWidget())
        resize(parent->width(), parent->height());
    ResizeForm();
}

void CWidgetIdsStandart::ResizeForm()
{
    if (m_splitter)
        m_splitter->resizeForScroll(width(), height());
}

void CWidgetIdsStandart::resizeEvent(QResizeEvent* event)
{
    guarded("CWidgetIdsStandart::resizeEvent", [this] { ResizeForm(); });
    QWidget::resizeEvent(event);
}

// Nothing crosses the event loop: logged under the handler's name.
template <typename F> void CWidgetIdsStandart::guarded(const char* where, F&& work)
{
    dealing::Guarded(where, std::forward<F>(work));
}

void CWidgetIdsStandart::CreateWorkWidget()
{
    if (!m_session)
        return;
    m_dealTypeRanges = m_session->marketRanges();
    const int mode = m_session->marketRanges().dealType;
    if (mode != 0 && mode != 1) {
        // Deleting the set without a new one would leave nothing to open.
        idsLog().addMessage(
            QStringLiteral(
                "Deal type %1 has no dialogs; those of deal type %2 stay in <CWidgetIdsStandart::CreateWorkWidget>")
                .arg(mode)
                .arg(m_workMode),
            0);
        return;
    }
    if (mode == m_workMode) {
        m_pendingMode = -1;
        return;
    }
    // A page runs its own event loop on a dialog of the set: deleting the
    // set there would free the dialog under the page's caller.
    if (setPageRuns()) {
        m_pendingMode = mode;
        return;
    }
    m_pendingMode = -1;
    createDialogSet(mode);
}

void CWidgetIdsStandart::forgetSessionData()
{
    if (m_dealDlg)
        m_dealDlg->ForgetSessionData();
    if (m_closeDlg)
        m_closeDlg->ForgetSessionData();
    if (m_limitDlg)
        m_limitDlg->ForgetSessionData();
    if (m_wizardDlg)
        m_wizardDlg->ForgetSessionData();
}

bool CWidgetIdsStandart::setPageRuns() const
{
    const QWidget* set[] = {m_dealDlg, m_limitDlg, m_closeDlg, m_wizardDlg, m_reportDlg};
    for (const QDialog* page : dealing::runningModals()) {
        const QWidget* above = page->parentWidget();
        // The forms a dialog's own code shows come without a parent.
        if (!above)
            return true;
        for (; above; above = above->parentWidget())
            if (std::find(std::begin(set), std::end(set), above) != std::end(set))
                return true;
    }
    return false;
}

void CWidgetIdsStandart::pageEnded()
{
    guarded("CWidgetIdsStandart::pageEnded", [this] {
        if (m_pendingMode >= 0 && !setPageRuns())
            CreateWorkWidget();
    });
}

// The registry is emptied before the old dialogs go, and they go only once
// the event loop has left them: one may be handling the change itself.
void CWidgetIdsStandart::retireDialogs()
{
    m_noModal.clear();
    QWidget* dialogs[] = {m_dealDlg, m_limitDlg, m_closeDlg, m_wizardDlg, m_reportDlg};
    m_dealDlg = nullptr;
    m_limitDlg = nullptr;
    m_closeDlg = nullptr;
    m_wizardDlg = nullptr;
    m_reportDlg = nullptr;
    for (QWidget* dialog : dialogs)
        if (dialog) {
            dialog->hide();
            dialog->deleteLater();
        }
}

void CWidgetIdsStandart::createDialogSet(int mode)
{
    // No set yet: the one of this type is built when first wanted.
    if (!dialogSetBuilt()) {
        m_workMode = mode;
        return;
    }
    buildDialogSet(mode);
}

void CWidgetIdsStandart::ensureDialogSet()
{
    // A closing window (no deal type) builds nothing.
    if (dialogSetBuilt() || m_workMode < 0)
        return;
    buildDialogSet(m_workMode);
    m_pendingPlaces.apply(m_dealDlg, "DEALWIDGET");
    m_pendingPlaces.apply(m_closeDlg, "CLOSEDEALWIDGET");
    m_pendingPlaces.apply(m_limitDlg, "LIMITWIDGET");
    m_pendingPlaces.apply(m_wizardDlg, "WIZARDWIDGET");
    m_pendingPlaces.apply(m_reportDlg, "STARTREPWIDGET");
    // What the set would have had, had it been built with the window: the
    // skin, and the account's options once a session works.
    for (QWidget* dialog : {static_cast<QWidget*>(m_dealDlg), static_cast<QWidget*>(m_limitDlg),
                            static_cast<QWidget*>(m_closeDlg), static_cast<QWidget*>(m_wizardDlg),
                            static_cast<QWidget*>(m_reportDlg)}) {
        QEvent skin(static_cast<QEvent::Type>(events::SkinChanged));
        QCoreApplication::sendEvent(dialog, &skin);
    }
    if (working())
        UpdateByUserInfo();
}

BaseDeal* CWidgetIdsStandart::dealDialog()
{
    ensureDialogSet();
    return m_dealDlg;
}

BaseCloseDeal* CWidgetIdsStandart::closeDialog()
{
    ensureDialogSet();
    return m_closeDlg;
}

CMyLimitDialog* CWidgetIdsStandart::limitDialog()
{
    ensureDialogSet();
    return m_limitDlg;
}

CMyWizardDlg* CWidgetIdsStandart::wizardDialog()
{
    ensureDialogSet();
    return m_wizardDlg;
}

CStartReport* CWidgetIdsStandart::startReportDialog()
{
    ensureDialogSet();
    return m_reportDlg;
}

void CWidgetIdsStandart::buildDialogSet(int mode)
{
    // Dialogs registered before the first set stay registered.
    if (dialogSetBuilt())
        retireDialogs();
    CIdsObject* session = m_session.get();
    if (mode == 1) {
        m_dealDlg = new CMyQuarneDealInst(session, nullptr, m_instant.get(), this);
        m_closeDlg = new QuarneCloseInst(session, nullptr, m_instant.get(), this);
    } else {
        m_dealDlg = new CMyQuarneDeal(session, nullptr, this);
        m_closeDlg = new MyClosePos(session, nullptr, this);
    }
    m_limitDlg = new CMyLimitDialog(session, nullptr, this);
    m_wizardDlg = new CMyWizardDlg(mode, session, mode == 1 ? m_instant.get() : nullptr, this);
    m_reportDlg = new CStartReport(session, this);
    for (QWidget* dialog :
         {static_cast<QWidget*>(m_dealDlg), static_cast<QWidget*>(m_limitDlg), static_cast<QWidget*>(m_closeDlg),
          static_cast<QWidget*>(m_wizardDlg), static_cast<QWidget*>(m_reportDlg)})
        dialog->hide();
    m_noModal.append(m_dealDlg->stateEntry());
    m_noModal.append(&m_limitDlg->registryEntry());
    m_noModal.append(&m_closeDlg->noModalEntry());
    m_noModal.append(&m_wizardDlg->registryEntry());
    m_noModal.append(&m_reportDlg->registryEntry());
    m_workMode = mode;
}

void CWidgetIdsStandart::UpdateByUserInfo()
{
    if (m_dealDlg)
        m_dealDlg->UpdateByUserInfo();
    if (m_closeDlg)
        m_closeDlg->UpdateByUserInfo();
}

bool CWidgetIdsStandart::livePositionOn(int instrumentId) const
{
    if (!m_session)
        return false;
    for (const CPositionNlf& position : m_session->getDataPos().live())
        if (position.isLive() && position.instrumentId == instrumentId)
            return true;
    return false;
}

// The main window's deal button opens the deal dialog (1) or the order wizard.
bool CWidgetIdsStandart::dealButtonOpensDealDialog() const
{
    IDealingHost* host = dealing::Host();
    if (!host || !host->MainWindowInterface() || !host->SendCallback())
        return false;
    mwiDealParam param{0};
    host->SendCallback()(host->MainWindowInterface(), MWI_GET_DEAL_PARAM, reinterpret_cast<FX_WPARAM>(&param), 0);
    return param.dealDialog == 1;
}

// A deal needs a pair the dealer lists: the one asked for, the held
// position's, or for a request that names none (the main window's "Trade")
// any pair at all. A closed market lists none, and a dialog would open on
// no pair or another one, with a price button that can do nothing.
bool CWidgetIdsStandart::pairListed(const CPositionNlf* position, const CInstrument* instrument) const
{
    const CListInstrument* list = m_session ? m_session->Instruments() : nullptr;
    if (!list)
        return false;
    if (instrument)
        return true;
    if (position)
        return list->getInstrumentForId(position->instrumentId) != nullptr;
    return list->count() > 0;
}

bool CWidgetIdsStandart::ShowPositionDialog(const CPositionNlf* position, const CInstrument* instrument, bool newDeal)
{
    ensureDialogSet();
    if (!m_dealDlg || !m_session)
        return false;
    if (!pairListed(position, instrument)) {
        dealing::ShowPairNotTraded();
        return false;
    }
    const CInstrument* free = nullptr;
    const bool possible = m_dealDlg->HaveNewDeal(free);
    if (newDeal) {
        if (!possible) {
            CMyFormMessage form(m_session.get(), FMS_ERROR, 0,
                                dealing::Text("EX0108",
                                              "Impossible to make a new trade! You must close one of the open "
                                              "positions first."),
                                QString(), nullptr);
            dealing::runModal(form);
            return false;
        }
        instrument = free;
    }
    const bool concerned =
        (position && livePositionOn(position->instrumentId)) || (instrument && livePositionOn(instrument->id()));
    if (!concerned && !dealButtonOpensDealDialog())
        return ShowWizardDialog(instrument);
    if (!wizardGivesWay() || !PrepareToShowDialog())
        return false;
    m_dealDlg->SetPositionData(position, instrument);
    m_dealDlg->ShowDialog();
    return true;
}

// Limits and a close act on a held position at the dealer's price: a pair
// the dealer does not list now (a closed market lists none) is refused
// before a dialog opens whose button could send nothing.
bool CWidgetIdsStandart::ShowLimitDialog(const CPositionNlf* position)
{
    ensureDialogSet();
    if (!m_limitDlg || !m_session)
        return false;
    const CPositionNlf* target = position ? position : selectedPosition();
    if (!pairListed(target, nullptr)) {
        dealing::ShowPairNotTraded();
        return false;
    }
    if (!PrepareToShowDialog())
        return false;
    m_limitDlg->SetPositionData(target);
    m_limitDlg->ShowDialog();
    return true;
}

bool CWidgetIdsStandart::ShowCloseDialog(const CPositionNlf* position)
{
    ensureDialogSet();
    if (!m_closeDlg || !m_session)
        return false;
    const CPositionNlf* target = position ? position : selectedPosition();
    if (!pairListed(target, nullptr)) {
        dealing::ShowPairNotTraded();
        return false;
    }
    if (!PrepareToShowDialog())
        return false;
    m_closeDlg->SetPositionData(target);
    m_closeDlg->ShowDialog();
    return true;
}

// The order wizard already open: it stays as it is for a request that asks
// for no pair or for its own; for another pair it gives way (or refuses, and
// says so), so that it never shows a pair other than the one asked for.
bool CWidgetIdsStandart::wizardGivesWay()
{
    if (!m_wizardDlg || !m_wizardDlg->isVisible())
        return true;
    if (m_wizardDlg->dealRunning() || !dealing::runningModals().isEmpty()) {
        m_wizardDlg->raise();
        m_wizardDlg->activateWindow();
        CMyFormMessage form(m_session.get(), FMS_NOTICE, 0,
                            dealing::Text("EXW006", "The order wizard is still processing a deal. Wait for its "
                                                    "result before you start another trade."),
                            QString(), nullptr);
        dealing::runModal(form);
        return false;
    }
    // Idle, it is closed as the trader's Escape would; its entry is free then.
    m_wizardDlg->reject();
    return true;
}

bool CWidgetIdsStandart::ShowWizardDialog(const CInstrument* instrument)
{
    ensureDialogSet();
    if (!m_wizardDlg)
        return false;
    if (!pairListed(nullptr, instrument)) {
        dealing::ShowPairNotTraded();
        return false;
    }
    if (m_wizardDlg->isVisible()) {
        if (!instrument || instrument == m_wizardDlg->params().instrument) {
            m_wizardDlg->raise();
            m_wizardDlg->activateWindow();
            return true;
        }
        if (!wizardGivesWay())
            return false;
    }
    if (!PrepareToShowDialog())
        return false;
    m_wizardDlg->SetPositionData(instrument);
    if (instrument && m_wizardDlg->params().instrument != instrument) {
        // The first page offers no new trade on that pair (one is held on
        // it): the wizard would open on another.
        QString first, second;
        instrument->GetFullTwoName(first, second);
        // The pair's name comes from the server: the line is shown as it
        // stands, never read as markup.
        CMyFormMessage form(m_session.get(), FMS_ERROR, 0,
                            dealing::ServerText{dealing::Text("EXW007", "The order wizard cannot open a new trade on %1.")
                                                    .arg(first + QLatin1Char('/') + second)},
                            QString(), nullptr);
        dealing::runModal(form);
        return false;
    }
    m_wizardDlg->ShowDialog();
    return true;
}

bool CWidgetIdsStandart::ShowStartReport()
{
    ensureDialogSet();
    if (!m_reportDlg || !PrepareToShowDialog())
        return false;
    m_reportDlg->ShowDialog();
    return true;
}

CMyDealerMessage* CWidgetIdsStandart::dealerMessageDialog() const
{
    return m_dealerMessage.data();
}

CMyDeadDeal* CWidgetIdsStandart::deadDealDialog() const
{
    return m_deadDeal.data();
}

CMyDeadDealMarginCall* CWidgetIdsStandart::marginCallDialog() const
{
    return m_marginCall.data();
}

CNFABlocked* CWidgetIdsStandart::blockedDialog() const
{
    return m_blocked.data();
}

const CPositionNlf* CWidgetIdsStandart::selectedPosition() const
{
    return m_form ? m_form->GetCurrentExPosition() : nullptr;
}

bool CWidgetIdsStandart::working() const
{
    return m_session && m_session->GetStateIds() == CIdsObject::StateWorking;
}

// A position whose amount rounds to nothing counts as none: a new deal.
void CWidgetIdsStandart::showByEvent(const QEvent* event)
{
    const auto* request = dynamic_cast<const events::EventPosition*>(event);
    if (!request)
        return;
    const CPositionNlf* position = request->position.get();
    if (position && roundFloat(double(position->amount) / 10000.0, 1) == 0)
        position = nullptr;
    switch (request->kind) {
    case 0:
        ShowPositionDialog(position, request->instrument, request->flag);
        break;
    case 1:
        ShowLimitDialog(position);
        break;
    case 2:
        ShowCloseDialog(position);
        break;
    case 3:
        ShowWizardDialog(nullptr);
        break;
    case 4:
        ShowStartReport();
        break;
    default:
        break;
    }
}

// ---- slots for the selected row (the main popup menu) ----------------------------

void CWidgetIdsStandart::ShowDealDlg()
{
    guarded("CWidgetIdsStandart::ShowDealDlg", [this] { ShowPositionDialog(selectedPosition(), nullptr, false); });
}

void CWidgetIdsStandart::ShowLimitDlg()
{
    guarded("CWidgetIdsStandart::ShowLimitDlg", [this] { ShowLimitDialog(selectedPosition()); });
}

void CWidgetIdsStandart::ShowCloseDlg()
{
    guarded("CWidgetIdsStandart::ShowCloseDlg", [this] { ShowCloseDialog(selectedPosition()); });
}

void CWidgetIdsStandart::ShowReportDlg()
{
    guarded("CWidgetIdsStandart::ShowReportDlg", [this] { ShowStartReport(); });
}

// ---- session signals ---------------------------------------------------------------

void CWidgetIdsStandart::AuthorizationOk()
{
    guarded("CWidgetIdsStandart::AuthorizationOk", [this] {
        if (m_form)
            m_form->ChangeShowState(pfssWork);
    });
}

void CWidgetIdsStandart::InitViewSystem()
{
    guarded("CWidgetIdsStandart::InitViewSystem", [this] {
        CreateWorkWidget();
        ShowDeadPosition();
        UserExChanged();
        TraderOptionsChanged();
        // Once the login has finished (its signals set the ranges the
        // settings show), not inside it.
        QMetaObject::invokeMethod(
            this, [this] { guarded("CWidgetIdsStandart::RestoreChosenDealType", [this] { RestoreChosenDealType(); }); },
            Qt::QueuedConnection);
    });
}

// The execution mode is the trader's setting: a server that starts the
// account in another one (the game-mode dealer does at every start) is asked
// for the chosen one again, with the switch's own wait and answer.
void CWidgetIdsStandart::RestoreChosenDealType()
{
    if (!m_session || m_session->GetStateIds() != CIdsObject::StateWorking || !m_session->dealTypeSwitchAvailable())
        return;
    const int chosen = m_property.dealType;
    if (chosen != 0 && chosen != 1)
        return;
    const market_ranges::CMarketRanges& current = m_session->marketRanges();
    if (current.dealType == chosen && (chosen == 0 || current.marketRange == m_property.marketRange))
        return;
    m_dealTypeRanges = current;
    m_dealTypeRanges.dealType = uint16_t(chosen);
    if (chosen == 1)
        m_dealTypeRanges.marketRange = int16_t(m_property.marketRange);
    ShowDealTypeRanges();
    // What the trader chose needs no news when it works; a refusal is told.
    m_quietSwitch = true;
    SwitchDealType();
}

void CWidgetIdsStandart::changeIdsDepo()
{
}

void CWidgetIdsStandart::ChangeWorkWidget(const market_ranges::CMarketRanges&)
{
    guarded("CWidgetIdsStandart::ChangeWorkWidget", [this] { CreateWorkWidget(); });
}

void CWidgetIdsStandart::UserExChanged()
{
    guarded("CWidgetIdsStandart::UserExChanged", [this] { TraderOptionsChanged(); });
}

void CWidgetIdsStandart::TraderOptionsChanged()
{
    guarded("CWidgetIdsStandart::TraderOptionsChanged", [this] {
        if (m_form)
            m_form->UpdateByUserInfo();
        UpdateByUserInfo();
    });
}

// The dialogs of the set are only hidden: one may be running its
// confirmation page right now, and the trader's places for them stay. A
// refused or cancelled login (kinds 1 and 2) never had an account to take
// back.
void CWidgetIdsStandart::WndStopSession(int reason)
{
    guarded("CWidgetIdsStandart::WndStopSession", [this, reason] {
        m_dealerCodes.clear();
        // Those the window still had waiting are logged as it goes.
        for (const QString& text : qAsConst(m_dealerLeft))
            CMyDealerMessage::LogNotShown(text);
        m_dealerLeft.clear();
        m_noModal.SetHideWidget(true);
        forgetSessionData();
        m_dead.clear();
        delete m_dealerMessage.data();
        delete m_deadDeal.data();
        delete m_marginCall.data();
        delete m_reportViewer.data();
        if (m_form)
            m_form->ChangeShowState(pfssNoWork);
        if (m_propertyPage)
            m_propertyPage->DeletePagePropertyInMain();
        if (reason == tctServer)
            StopInterfaceIds();
    });
}

// Executed positions the server reported at the start of work: those an
// executed limit closed in one window, margin calls in the other. A window
// that cannot be made is done without.
void CWidgetIdsStandart::ShowDeadPosition()
{
    if (!m_session)
        return;
    int limits = 0;
    int marginCalls = 0;
    for (const CPositionNlf& position : m_session->getDataPos().dead()) {
        if (position.closedByTakeProfit != 0 || position.closedByStopLoss != 0)
            ++limits;
        else
            ++marginCalls;
    }
    try {
        if (limits > 0) {
            if (m_deadDeal) {
                m_deadDeal->InitData();
            } else {
                m_deadDeal = new CMyDeadDeal(m_session.get(), this);
                m_deadDeal->show();
            }
        }
    } catch (...) {
        idsLog().addMessage(QStringLiteral("Unknown throw in <CWidgetIdsStandart::ShowDeadPosition>"), 0);
    }
    try {
        if (marginCalls > 0) {
            if (m_marginCall) {
                m_marginCall->InitData();
            } else {
                m_marginCall = new CMyDeadDealMarginCall(m_session.get(), this);
                m_marginCall->show();
            }
        }
    } catch (...) {
        idsLog().addMessage(QStringLiteral("Unknown throw in <CWidgetIdsStandart::ShowDeadPosition>"), 0);
    }
    // Shown and acknowledged (or not to be shown at all): the same list may
    // rebind the positions at once, which must not report them again.
    m_session->getDataPos().clearDead();
}

void CWidgetIdsStandart::RebindPosition()
{
    guarded("CWidgetIdsStandart::RebindPosition", [this] { ShowDeadLifePosition(); });
}

// One window per order the server executed, never two for the same one; a
// window that cannot be made is skipped and the others still open.
void CWidgetIdsStandart::ShowDeadLifePosition()
{
    if (!m_session)
        return;
    const std::vector<CPositionNlf> dead = m_session->getDataPos().dead();
    for (const CPositionNlf& position : dead) {
        if (position.deadNumber == 0 || m_dead.isExistDeadLifePos(position))
            continue;
        try {
            auto* dialog = new CDeadForLife(m_session.get(), position, this);
            m_dead.append(dialog);
            dialog->show();
        } catch (...) {
            idsLog().addMessage(QStringLiteral("Unknown throw in <CWidgetIdsStandart::ShowDeadLifePosition>"), 0);
        }
    }
    m_session->getDataPos().clearDead();
}

namespace {
// Dealer messages are told apart by the checksum of their first 2048 local
// 8-bit bytes.
bool dealerMessageCode(const QString& text, quint32& code)
{
    const QByteArray local = text.toLocal8Bit().left(2048);
    unsigned sum = 0;
    if (getCRC32Code(sum, local.constData(), local.size()) != 0)
        return false;
    code = sum;
    return true;
}
} // namespace

// A message already handed to a window in this session is dropped: it is
// shown, or will be. Those a closed window left waiting open the next window
// on a following turn, or go into the one a new message opens first.
void CWidgetIdsStandart::ShowDealerMessage(const QString& text)
{
    guarded("CWidgetIdsStandart::ShowDealerMessage", [this, &text] {
        quint32 code = 0;
        if (!dealerMessageCode(text, code))
            return;
        if (m_dealerCodes.contains(code)) {
            if (!m_dealerMessage && !m_dealerLeft.isEmpty() &&
                std::any_of(m_dealerLeft.cbegin(), m_dealerLeft.cend(), [code](const QString& left) {
                    quint32 leftCode = 0;
                    return dealerMessageCode(left, leftCode) && leftCode == code;
                }))
                openDealerMessage();
            return;
        }
        m_dealerCodes.insert(code);
        if (m_dealerMessage) {
            m_dealerMessage->AddMessage(text);
            return;
        }
        m_dealerLeft << text;
        openDealerMessage();
    });
}

// A window for the messages left and the new one, oldest first: each takes
// its turn there.
void CWidgetIdsStandart::openDealerMessage()
{
    QStringList texts;
    texts.swap(m_dealerLeft);
    int handed = 0;
    try {
        m_dealerMessage = new CMyDealerMessage(m_session.get(), texts.first(), this);
        connect(m_dealerMessage.data(), &CMyDealerMessage::messageNotShown, this,
                &CWidgetIdsStandart::forgetDealerMessage);
        for (handed = 1; handed < texts.size(); ++handed)
            m_dealerMessage->AddMessage(texts.at(handed));
        m_dealerMessage->show();
    } catch (...) {
        idsLog().addMessage(QStringLiteral("Unknown throw in <CWidgetIdsStandart::ShowDealerMessage>"), 0);
        // Those no window took are not shown, and may come again.
        for (int i = handed; i < texts.size(); ++i) {
            CMyDealerMessage::LogNotShown(texts.at(i));
            forgetDealerMessage(texts.at(i));
        }
    }
}

// A message the window will never show is not taken as shown: should it
// come again, it is shown.
void CWidgetIdsStandart::forgetDealerMessage(const QString& text)
{
    guarded("CWidgetIdsStandart::forgetDealerMessage", [this, &text] {
        quint32 code = 0;
        if (dealerMessageCode(text, code))
            m_dealerCodes.remove(code);
    });
}

void CWidgetIdsStandart::MessUserStateInfo(const userStateInfo::CUserStateInfo& state)
{
    guarded("CWidgetIdsStandart::MessUserStateInfo", [this, &state] {
        if (state.state != 1 && state.state != 2)
            return;
        if (m_form)
            m_form->StopWaitElement();
        if (state.state == 1) {
            CNFAChagePassword dialog(m_session.get(), this);
            dealing::runModal(dialog);
        } else if (!m_blocked) {
            m_blocked = new CNFABlocked(m_session.get(), state.text, this);
            m_blocked->show();
        }
    });
}

void CWidgetIdsStandart::SetStateIdsObject(int)
{
    guarded("CWidgetIdsStandart::SetStateIdsObject", [this] { EmitStateObject(); });
}

void CWidgetIdsStandart::ClearStatisticIds()
{
    guarded("CWidgetIdsStandart::ClearStatisticIds", [this] { m_gameSession.reset(); });
}

void CWidgetIdsStandart::ChangePasswordDlg()
{
    guarded("CWidgetIdsStandart::ChangePasswordDlg", [this] {
        if (working() && m_form)
            m_form->ChangePasswordDlg();
    });
}

void CWidgetIdsStandart::ChangeDepoForVirt()
{
    guarded("CWidgetIdsStandart::ChangeDepoForVirt", [this] {
        if (working() && m_form)
            m_form->ChangeDepoForVirt();
    });
}

void CWidgetIdsStandart::ReplenishDemoAcc()
{
    guarded("CWidgetIdsStandart::ReplenishDemoAcc", [this] {
        if (working() && m_form)
            m_form->ReplenishDemoAcc();
    });
}

// Every statement fills the window, the open one or a new one when the last
// was closed.
bool CWidgetIdsStandart::RegisteredDialogShown() const
{
    return m_noModal.GetShowWidget() != nullptr;
}

bool CWidgetIdsStandart::RegisteredDialogBusy() const
{
    return m_noModal.GetBusyWidget() != nullptr;
}

void CWidgetIdsStandart::ShowPageGraph(const QString& button)
{
    if (CListGraphArea* strip = findChild<CListGraphArea*>())
        strip->ButtonPushForName(button);
}

void CWidgetIdsStandart::ReportRequestTexts(QString& period, QString& second, QString& sort, QString& dates) const
{
    // The texts of the request come from the report dialog, built for them
    // when no request was made yet.
    const_cast<CWidgetIdsStandart*>(this)->ensureDialogSet();
    if (const CStartReport* request = findChild<CStartReport*>())
        request->getNameTypeSortDateOperation(period, second, sort, dates);
}

void CWidgetIdsStandart::SelectedPosition(const CInstrument*& instrument, const CPositionNlf*& position) const
{
    if (const CMyPositionForm* form = findChild<CMyPositionForm*>()) {
        instrument = form->GetCurrentExInstr();
        position = form->GetCurrentExPosition();
    }
}

void CWidgetIdsStandart::ShowReportMessage(int kind)
{
    guarded("CWidgetIdsStandart::ShowReportMessage", [this, kind] {
        if (!m_session)
            return;
        if (!m_reportViewer)
            m_reportViewer = new CViewReportQN(kind, m_session.get(), this);
        m_reportViewer->InitData();
        m_reportViewer->show();
    });
}

CViewReportQN* CWidgetIdsStandart::reportViewer() const
{
    return m_reportViewer.data();
}

// The form asks; the statistics session of game mode goes with the login
// it counted for.
void CWidgetIdsStandart::LogOut()
{
    guarded("CWidgetIdsStandart::LogOut", [this] {
        if (!working() || !m_form)
            return;
        m_form->LogOut();
        IDealingHost* host = dealing::Host();
        const bool gameMode = (host && host->Mode() == CIdsModule::ModeGame) || m_session->gameModeSwitch == 1;
        if (gameMode || !working())
            m_gameSession.reset();
    });
}

void CWidgetIdsStandart::ChangeQuote(const CInstrument* instrument)
{
    if (!m_session)
        return;
    m_session->ChangeQuote(instrument);
    if (m_form)
        m_form->ChangeQuote(instrument);
}

void CWidgetIdsStandart::SetSystemIsLoading()
{
    ++m_systemLoaded;
    if (m_form)
        m_form->SetLastLogin();
}

// The dialogs first, then the account's and the session's notices while the
// session still answers, then the form and the strip (they use the
// session), and the session last.
CWidgetIdsStandart::~CWidgetIdsStandart()
{
    try {
        m_workMode = -1;
        m_noModal.clear();
        QWidget* dialogs[] = {m_dealDlg, m_limitDlg, m_closeDlg, m_wizardDlg, m_reportDlg, m_blocked.data()};
        m_dealDlg = nullptr;
        m_limitDlg = nullptr;
        m_closeDlg = nullptr;
        m_wizardDlg = nullptr;
        m_reportDlg = nullptr;
        m_blocked = nullptr;
        for (QWidget* dialog : dialogs)
            delete dialog;
        // Also those of an earlier set still waiting for their deferred deletion.
        qDeleteAll(findChildren<QDialog*>(QString(), Qt::FindDirectChildrenOnly));
        if (GetStateIds() == CIdsObject::StateWorking)
            StopInterfaceIds();
        EmitStateObject();
        if (m_session)
            m_session->disconnect(this);
        delete m_popupMenu.data();
        delete m_splitter;
        m_splitter = nullptr;
        m_form = nullptr;
        m_graphs = nullptr;
        m_dead.clear();
        for (const QString& text : qAsConst(m_dealerLeft))
            CMyDealerMessage::LogNotShown(text);
        m_gameSession.reset();
        m_instant.reset();
        m_session.reset();
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CWidgetIdsStandart::~CWidgetIdsStandart>"), 0);
    }
}

int CWidgetIdsStandart::GetStateIds() const
{
    return m_session ? m_session->GetStateIds() : 0;
}

void CWidgetIdsStandart::FillFxDealingData(fxdDealAccount* account) const
{
    if (!account || !m_session)
        return;
    CIdsModule* module = idsModule();
    account->dealing = module ? module->dealingHandle() : nullptr;
    account->session = m_session.get();
    const QByteArray login = m_session->login().toLocal8Bit().left(int(sizeof(account->login)) - 1);
    std::memcpy(account->login, login.constData(), size_t(login.size()));
    account->login[login.size()] = 0;
    account->accountKind = m_session->GetTypeAccount();
}

bool CWidgetIdsStandart::isMyIdsObj(const void* session) const
{
    return m_session && session == static_cast<const void*>(m_session.get());
}

bool CWidgetIdsStandart::isMyLasValObj(const void* lastValue) const
{
    return m_session && m_session->Instruments()->isMyLasValObj(lastValue);
}

void CWidgetIdsStandart::StartInterfaceIds()
{
    guarded("CWidgetIdsStandart::StartInterfaceIds", [this] {
        if (m_session)
            m_dealTypeRanges = m_session->marketRanges();
        CIdsModule* module = idsModule();
        if (!module)
            return;
        fxdDealAccount account;
        std::memset(&account, 0, sizeof(account));
        FillFxDealingData(&account);
        module->EmitEventDealer(&account, FXD_ADD_ACCOUNT);
    });
}

void CWidgetIdsStandart::StopInterfaceIds()
{
    CIdsModule* module = idsModule();
    if (!module)
        return;
    fxdDealAccount account;
    std::memset(&account, 0, sizeof(account));
    FillFxDealingData(&account);
    module->EmitEventDealer(&account, FXD_DEL_ACCOUNT);
}

void CWidgetIdsStandart::EmitStateObject()
{
    CIdsModule* module = idsModule();
    if (!module)
        return;
    fxdChangeStateIdsObject record;
    std::memset(&record, 0, sizeof(record));
    record.dealing = module->dealingHandle();
    record.session = m_session.get();
    module->EmitEventObject(&record, FXD_CHANGE_STATE_IDS_OBJECT);
}

void CWidgetIdsStandart::customEvent(QEvent* event)
{
    try {
        m_posted << int(event->type());
        switch (int(event->type())) {
        case events::Switched:
        case events::SwitchFailed:
        case events::SwitchRefused:
        case events::SwitchEnded:
            SwitchResult(event);
            break;
        case events::SwitchDealType:
            m_quietSwitch = false;
            SwitchDealType();
            break;
        case events::CopySettings:
            if (m_session && m_session->settings())
                m_property = *m_session->settings();
            break;
        case events::Position:
            showByEvent(event);
            break;
        case events::ShowSettings:
            ShowPropertyIds();
            break;
        case events::PropertyPage:
            ShowPropertyIdsQuarne();
            break;
        case events::Skins:
            ChangeSkin();
            break;
        case events::Popup:
            if (const auto* popup = dynamic_cast<const events::QCustomEventPopup*>(event))
                ShowMainPopupMenu(QPoint(popup->x, popup->y));
            break;
        case events::ServerError:
            if (const auto* error = dynamic_cast<const events::ErrorEvent*>(event))
                ShowErrorDialog(error->code, error->text);
            break;
        case events::NotWorkTime:
            if (const auto* error = dynamic_cast<const events::ErrorEvent*>(event))
                ShowNotWorkTimeGameDialog(error->code, error->text);
            break;
        case events::DealerMessageClosed:
            // What it had not put in yet waits for the next window, which
            // opens on a following turn whether or not the dealer sends
            // anything more: the dealer sends each message once.
            if (m_dealerMessage)
                m_dealerLeft += m_dealerMessage->takeWaiting();
            m_dealerMessage = nullptr;
            if (!m_dealerLeft.isEmpty())
                QTimer::singleShot(0, this, [this] {
                    guarded("CWidgetIdsStandart::showDealerMessagesLeft", [this] {
                        // A message that came meanwhile opened the window
                        // with them, or the session's end logged them.
                        if (!m_dealerMessage && !m_dealerLeft.isEmpty())
                            openDealerMessage();
                    });
                });
            break;
        case events::ReportViewerClosed:
            // The window only hides when closed; it goes once forgotten, so
            // that every closed statement does not stay in memory.
            if (m_reportViewer)
                m_reportViewer->deleteLater();
            m_reportViewer = nullptr;
            break;
        case events::DeadDealClosed:
            m_deadDeal = nullptr;
            break;
        case events::MarginCallClosed:
            m_marginCall = nullptr;
            break;
        case events::BlockedClosed:
            m_blocked = nullptr;
            break;
        case events::DeadLifeClosed:
            if (const auto* closed = dynamic_cast<const events::EvCloseDeadLife*>(event))
                m_dead.remove(closed->dialog);
            break;
        case events::Stop:
            if (const auto* stop = dynamic_cast<const events::LoginErrorEvent*>(event))
                if (m_session)
                    m_session->StopIdsSession(TypeCloseTerminal(stop->reason));
            break;
        case events::IdsGameEvent:
            if (m_gameSession)
                m_gameSession->WakeUpProcess();
            break;
        default:
            break;
        }
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CWidgetIdsStandart::customEvent>"), 0);
    }
}

// The switch dialog ends with the result (no deferred deletion: the 60620
// handler deletes it once its modal run returns). A failed or unanswered
// switch leaves the session in its mode, and the settings item shows that
// mode again.
void CWidgetIdsStandart::SwitchResult(QEvent* event)
{
    const int type = int(event->type());
    if (m_switchDialog && m_switchDialog->isVisible())
        m_switchDialog->done(QDialog::Rejected);
    if (type != events::Switched && m_session) {
        m_dealTypeRanges = m_session->marketRanges();
        ShowDealTypeRanges();
    }
    const bool quiet = m_quietSwitch;
    m_quietSwitch = false;
    if (type == events::Switched && m_session) {
        m_property.dealType = m_session->marketRanges().dealType;
        m_property.marketRange = m_session->marketRanges().marketRange;
    }
    if (type == events::SwitchEnded || (quiet && type == events::Switched))
        return;
    const auto* switched = dynamic_cast<const events::SwitchedEvent*>(event);
    if (!switched)
        return;
    m_switchCaption = switched->caption;
    m_switchMessage = switched->message;
    ShowMsgBoxSwitchTypeDeal(switched->caption, switched->message,
                             type == events::Switched ? QMessageBox::Information : QMessageBox::Critical);
}

// The text may be the dealer's: it is shown as it came, never as markup.
void CWidgetIdsStandart::ShowMsgBoxSwitchTypeDeal(const QString& caption, const QString& text, int icon)
{
    QMessageBox box(this);
    box.setObjectName(QStringLiteral("SwitchTypeDealBox"));
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setWindowTitle(caption);
    box.setIcon(QMessageBox::Icon(icon));
    QPalette palette = box.palette();
    palette.setColor(QPalette::All, QPalette::Window, Qt::white);
    box.setPalette(palette);
    box.setAutoFillBackground(true);
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    ok->setText(dealing::Text("C0049Ok", "OK"));
    dealing::runModal(box);
}

void CWidgetIdsStandart::ShowErrorDialog(int code, const QString& text)
{
    CMyFormMessage form(m_session.get(), FMS_ERROR, code, dealing::ServerText{text}, QString(), nullptr);
    dealing::runModal(form);
}

void CWidgetIdsStandart::ShowNotWorkTimeGameDialog(int code, const QString& text)
{
    CIdsModule* module = idsModule();
    if (!module || !module->canStartGM()) {
        ShowErrorDialog(code, text);
        return;
    }
    CNotWorkTimeMessage form(m_session.get(), FMS_ERROR, code, text, QString(), nullptr);
    dealing::runModal(form);
}

bool CWidgetIdsStandart::PrepareToShowDialog()
{
    return m_noModal.SetHideWidget(false);
}

void CWidgetIdsStandart::SavePlacement(CXMLWorkData* parent)
{
    if (m_property.savePlaceWin)
        m_noModal.SendCommndSavePlacementWidget(parent, dialogSetBuilt() ? nullptr : &m_pendingPlaces);
}

void CWidgetIdsStandart::RestorePlacement(CXMLWorkData* parent)
{
    if (m_property.savePlaceWin)
        m_noModal.SendCommndRestorePlacementWidget(parent, dialogSetBuilt() ? nullptr : &m_pendingPlaces);
}

void CWidgetIdsStandart::ChangeSkin()
{
    if (m_form)
        m_form->ReLoadSkinData();
    m_noModal.PostCommndWidget(events::SkinChanged);
    m_dead.PostCommandWidget(events::SkinChanged);
    for (QWidget* dialog : {static_cast<QWidget*>(m_deadDeal.data()), static_cast<QWidget*>(m_marginCall.data()),
                            static_cast<QWidget*>(m_reportViewer.data())})
        if (dialog)
            QCoreApplication::postEvent(dialog, new QEvent(QEvent::Type(events::SkinChanged)));
    // A new skin may bring its own sounds.
    if (CIdsModule* module = idsModule())
        m_property.ApplySkinData(module->skin());
}

// ---- main popup menu ------------------------------------------------------------------

void CWidgetIdsStandart::ShowMainPopupMenu(const QPoint& point)
{
    delete m_popupMenu.data();
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("MainPopupMenu"));
    m_popupMenu = menu;
    CIdsModule* module = idsModule();
    const CSkinTerminalData* skin = module ? module->skin() : nullptr;
    auto icon = [skin](int code) {
        QPixmap picture;
        if (skin)
            skin->getIconForType(picture, SkinElement(code));
        return QIcon(picture);
    };
    QAction* deal =
        menu->addAction(icon(16), dealing::Text("EX0045", "Position"), this, &CWidgetIdsStandart::ShowDealDlg);
    QAction* limits =
        menu->addAction(icon(17), dealing::Text("EX0046", "Limits"), this, &CWidgetIdsStandart::ShowLimitDlg);
    QAction* close =
        menu->addAction(icon(18), dealing::Text("EX0044", "Close position"), this, &CWidgetIdsStandart::ShowCloseDlg);
    QAction* report =
        menu->addAction(icon(19), dealing::Text("EX0047", "Report"), this, &CWidgetIdsStandart::ShowReportDlg);
    QAction* settings = menu->addAction(icon(20), dealing::Text("EX0048", "Properties"), this,
                                        &CWidgetIdsStandart::ShowPropertyIdsQuarne);
    QAction* password = nullptr;
    if (!m_session || !m_session->gameAccount()) {
        menu->addSeparator();
        password =
            menu->addAction(dealing::Text("EX0049", "Change password"), this, &CWidgetIdsStandart::ChangePasswordDlg);
        if (m_session && m_session->GetTypeAccount() == 1)
            menu->addAction(dealing::Text("EX0050", "Change the account size"), this,
                            &CWidgetIdsStandart::ChangeDepoForVirt);
    }
    menu->addSeparator();
    menu->addAction(dealing::Text("EX0052", "Close this trading session"), this, &CWidgetIdsStandart::LogOut);

    if (working()) {
        const bool free = !m_noModal.GetBusyWidget();
        const bool positions = !m_session->getDataPos().live().empty();
        deal->setEnabled(free);
        report->setEnabled(free);
        settings->setEnabled(free);
        limits->setEnabled(free && positions);
        close->setEnabled(free && positions);
        IDealingHost* host = dealing::Host();
        if (password)
            password->setEnabled(!host || host->Mode() != CIdsModule::ModeGame);
    } else {
        for (QAction* action : menu->actions())
            action->setEnabled(false);
    }
    const QWidget* origin = m_form ? static_cast<const QWidget*>(m_form) : this;
    menu->popup(origin->mapToGlobal(point));
}

// ---- deal-type switch ---------------------------------------------------------------

// The switch runs modally; a deal that was waiting in a dialog on screen
// when it began is cancelled afterwards by the mode it was sent in. What
// waits is noted before: the switch may replace the dialogs.
void CWidgetIdsStandart::SwitchDealType()
{
    if (!m_session)
        return;
    // What the settings page's range box did not take is told before the
    // range goes to the dealer; the next apply switches to what it reads.
    if (CPropertyDeal* editor = m_typeDealProperty ? m_typeDealProperty->editor() : nullptr)
        if (editor->rangeButton()->isChecked() &&
            editor->rangeBox()->refuseUntold(m_session.get(), this, dealing::Text("EX0458", "Market range"))) {
            // The trader's next keys mend what the notice named.
            CFocusBack::backToNamed(editor->rangeBox());
            return;
        }
    if (dealing::RefuseUnreachable(m_session.get(), this))
        return;
    const bool waiting = dealWaits();
    const int dealTypeBefore = m_session->marketRanges().dealType;
    {
        switc_param::CSwitchparam dialog(m_session.get(), m_session->marketRanges(), m_dealTypeRanges, this);
        m_switchDialog = &dialog;
        dialog.StartChange();
        dealing::runModal(dialog);
        m_switchDialog = nullptr;
    }
    if (!waiting)
        return;
    if (dealTypeBefore == 1)
        m_instant->CancelDeal();
    else
        m_session->setCancelOperation();
}

bool CWidgetIdsStandart::dealWaits() const
{
    auto waits = [](const CStateNoModalWidget* entry) {
        return entry && entry->isBusy() && entry->widget && entry->widget->isVisible();
    };
    if (waits(m_dealDialog))
        return true;
    const CStateNoModalWidget* busy = m_noModal.GetBusyWidget();
    return waits(busy);
}

// ---- game mode ----------------------------------------------------------------------

void CWidgetIdsStandart::CreateGameModeInstant(const QString& login, const QString& password, int job)
{
    if (!m_session)
        return;
    if (!m_gameSession) {
        m_gameSession = std::make_unique<idsGame::CIDSGameObject>(nullptr, this, &m_property);
        m_gameSession->SetCredentials(login, password);
    }
    m_gameSession->addJob(job);
}

void CWidgetIdsStandart::ReConnect()
{
    ++m_reconnects;
    if (m_session)
        m_session->ReInitConnect();
}

void CWidgetIdsStandart::ExitGM()
{
    ++m_exits;
    if (m_session && m_session->gameModeSwitch == 1) {
        m_session->gameModeSwitch = 0;
        m_session->StopIdsSession(tctServer);
    }
}
