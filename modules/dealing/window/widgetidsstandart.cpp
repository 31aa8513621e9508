#include "modules/dealing/window/widgetidsstandart.h"

#include "modules/dealing/dealinghost.h"
#include "modules/dealing/deal/closeinst.h"
#include "modules/dealing/deal/closepos.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/deal/instantclient.h"
#include "modules/dealing/deal/limitdialog.h"
#include "modules/dealing/deal/quarnedeal.h"
#include "modules/dealing/deal/quarnedealinst.h"
#include "modules/dealing/deal/wizarddlg.h"
#include "modules/dealing/deal/switchparam.h"
#include "modules/dealing/gamemode/gameobject.h"
#include "modules/dealing/idsmodule.h"
#include "modules/dealing/modalseam.h"
#include "modules/dealing/session/idsevents.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/window/statenomodalwidget.h"

#include "modkit/gui/interfacewidget.h"
#include "modkit/module/messlog.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/text/helpers.h"
#include "modkit/settings/xmlworkdata.h"

#include <QDialog>
#include <QEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstring>

namespace {
CIdsModule* idsModule()
{
    return CIdsModule::instance();
}

constexpr int SkinEventType = 64016;
} // namespace

bool dealing::RegisteredDialogShown(const QObject* receiver)
{
    const auto* widget = qobject_cast<const CWidgetIdsStandart*>(receiver);
    return widget && widget->noModalWidgets().GetShowWidget();
}

CWidgetIdsStandart::CWidgetIdsStandart(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CWidgetIdsStandart"));
    m_session = std::make_unique<CIdsObject>(nullptr, this, &m_property);
    m_instant = std::make_unique<ExInstantClient>(this, m_session.get());
    connect(m_session.get(), &CIdsObject::StartInterfaceIds, this, [this] {
        try {
            StartInterfaceIds();
        } catch (...) {
            if (CIdsModule* module = idsModule())
                module->ReportUnknownThrow("CWidgetIdsStandart::StartInterfaceIds");
        }
    });
    connect(m_session.get(), &CIdsObject::StopSession, this, [this](int reason) {
        try {
            sessionStopped(reason);
        } catch (...) {
            if (CIdsModule* module = idsModule())
                module->ReportUnknownThrow("CWidgetIdsStandart::sessionStopped");
        }
    });
    connect(m_session.get(), &CIdsObject::InitSystem, this, [this] {
        guarded("CWidgetIdsStandart::InitViewSystem", [this] {
            CreateWorkWidget();
            UpdateByUserInfo();
        });
    });
    connect(m_session.get(), &CIdsObject::ChangeTypeDeal, this,
            [this] { guarded("CWidgetIdsStandart::ChangeWorkWidget", [this] { CreateWorkWidget(); }); });
    connect(m_session.get(), &CIdsObject::TraderOptionsChanged, this,
            [this] { guarded("CWidgetIdsStandart::TraderOptionsChanged", [this] { UpdateByUserInfo(); }); });
    connect(m_session.get(), &CIdsObject::InitUserExChanged, this,
            [this] { guarded("CWidgetIdsStandart::UserExChanged", [this] { UpdateByUserInfo(); }); });
    // The request-quote set from the start, so that the dialogs can take
    // their places from a workspace before the first login.
    createDialogSet(0);
    // The dialogs exist, so they may take their places; the skin's sounds
    // come after the settings' own.
    setStartParam();
    initProperty();
    ChangeSkin();
    EmitStateObject();
    hostQuoteTable();
}

void CWidgetIdsStandart::ShowReportMessage(int)
{
}

template <typename F> void CWidgetIdsStandart::guarded(const char* where, F&& work)
{
    try {
        work();
    } catch (...) {
        if (CIdsModule* module = idsModule())
            module->ReportUnknownThrow(where);
    }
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
    if (mode == m_workMode)
        return;
    createDialogSet(mode);
}

// The registry is emptied before the old dialogs go, and they go only once
// the event loop has left them: one may be handling the change itself.
void CWidgetIdsStandart::retireDialogs()
{
    m_noModal.clear();
    QWidget* dialogs[] = {m_dealDlg, m_limitDlg, m_closeDlg, m_wizardDlg};
    m_dealDlg = nullptr;
    m_limitDlg = nullptr;
    m_closeDlg = nullptr;
    m_wizardDlg = nullptr;
    for (QWidget* dialog : dialogs)
        if (dialog) {
            dialog->hide();
            dialog->deleteLater();
        }
}

void CWidgetIdsStandart::createDialogSet(int mode)
{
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
    for (QWidget* dialog : {static_cast<QWidget*>(m_dealDlg), static_cast<QWidget*>(m_limitDlg),
                            static_cast<QWidget*>(m_closeDlg), static_cast<QWidget*>(m_wizardDlg)})
        dialog->hide();
    m_noModal.append(m_dealDlg->stateEntry());
    m_noModal.append(&m_limitDlg->registryEntry());
    m_noModal.append(&m_closeDlg->noModalEntry());
    m_noModal.append(&m_wizardDlg->registryEntry());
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

bool CWidgetIdsStandart::ShowPositionDialog(const CPositionNlf* position, const CInstrument* instrument, bool newDeal)
{
    if (!m_dealDlg || !m_session)
        return false;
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
    if (!PrepareToShowDialog())
        return false;
    const bool concerned =
        (position && livePositionOn(position->instrumentId)) || (instrument && livePositionOn(instrument->id()));
    if (!concerned && !dealButtonOpensDealDialog())
        return ShowWizardDialog(instrument);
    m_dealDlg->SetPositionData(position, instrument);
    m_dealDlg->ShowDialog();
    return true;
}

bool CWidgetIdsStandart::ShowLimitDialog(const CPositionNlf* position)
{
    if (!m_limitDlg || !PrepareToShowDialog())
        return false;
    m_limitDlg->SetPositionData(position);
    m_limitDlg->ShowDialog();
    return true;
}

bool CWidgetIdsStandart::ShowCloseDialog(const CPositionNlf* position)
{
    if (!m_closeDlg || !PrepareToShowDialog())
        return false;
    m_closeDlg->SetPositionData(position);
    m_closeDlg->ShowDialog();
    return true;
}

bool CWidgetIdsStandart::ShowWizardDialog(const CInstrument* instrument)
{
    if (!m_wizardDlg || !PrepareToShowDialog())
        return false;
    m_wizardDlg->SetPositionData(instrument);
    m_wizardDlg->ShowDialog();
    return true;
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
    default:
        // Kind 4, the transactions report, has no dialog here yet.
        break;
    }
}

// The trader watches prices under the account, so the quote table's component
// fills the widget whenever a table module is loaded.
void CWidgetIdsStandart::hostQuoteTable()
{
    CIdsModule* module = idsModule();
    void* table = module ? module->tableHandle() : nullptr;
    if (!table)
        return;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tableHost = new CInterfaceWidget(this, table);
    layout->addWidget(m_tableHost);
    m_tableHost->CreateInterfaceObj();
}

// The dialogs hold the stopped login's instruments and positions, which the
// session frees now: the next login gets a new set.
void CWidgetIdsStandart::sessionStopped(int reason)
{
    m_noModal.SetHideWidget(true);
    retireDialogs();
    m_workMode = -1;
    if (reason == 0)
        StopInterfaceIds();
}

void CWidgetIdsStandart::ChangeQuote(const CInstrument* instrument)
{
    if (m_session)
        m_session->ChangeQuote(instrument);
}

CWidgetIdsStandart::~CWidgetIdsStandart()
{
    try {
        if (GetStateIds() == 2)
            StopInterfaceIds();
        EmitStateObject();
        // The dialogs, also those waiting for their deferred deletion, go
        // while the session they use is still there.
        m_noModal.clear();
        m_dealDlg = nullptr;
        m_limitDlg = nullptr;
        m_closeDlg = nullptr;
        m_wizardDlg = nullptr;
        qDeleteAll(findChildren<QDialog*>(QString(), Qt::FindDirectChildrenOnly));
        if (m_session)
            m_session->disconnect(this);
        m_instant.reset();
        m_session.reset();
    } catch (...) {
        if (CIdsModule* module = idsModule())
            module->ReportUnknownThrow("CWidgetIdsStandart::~CWidgetIdsStandart");
    }
}

int CWidgetIdsStandart::GetStateIds() const
{
    return m_session ? m_session->GetStateIds() : 0;
}

void CWidgetIdsStandart::FillFxDealingData(fxdDealAccount* account) const
{
    if (!account)
        return;
    CIdsModule* module = idsModule();
    account->dealing = module ? module->dealingHandle() : nullptr;
    account->session = m_session.get();
    if (!m_session)
        return;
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
    if (m_session)
        m_dealTypeRanges = m_session->marketRanges();
    CIdsModule* module = idsModule();
    if (!module)
        return;
    fxdDealAccount account;
    std::memset(&account, 0, sizeof(account));
    FillFxDealingData(&account);
    module->EmitEventDealer(&account, FXD_ADD_ACCOUNT);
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
        case SkinEventType:
            ChangeSkin();
            break;
        case events::IdsGameEvent:
            if (m_gameSession)
                m_gameSession->WakeUpProcess();
            break;
        case events::Position:
            showByEvent(event);
            break;
        case events::NotWorkTime:
            if (const auto* error = dynamic_cast<const events::ErrorEvent*>(event))
                ShowNotWorkTimeGameDialog(error->code, error->text);
            break;
        case events::SwitchDealType:
            SwitchDealType();
            break;
        case events::Switched:
        case events::SwitchFailed:
        case events::SwitchRefused:
        case events::SwitchEnded:
            SwitchResult(event);
            break;
        default:
            break;
        }
    } catch (...) {
        if (CIdsModule* module = idsModule())
            module->ReportUnknownThrow("CWidgetIdsStandart::customEvent");
    }
}

// A failed or unanswered switch leaves the session in its mode, and the
// settings item shows that mode again.
void CWidgetIdsStandart::SwitchResult(QEvent* event)
{
    const int type = int(event->type());
    if (type != events::Switched && m_session) {
        m_dealTypeRanges = m_session->marketRanges();
        ShowDealTypeRanges();
    }
    if (type == events::SwitchEnded)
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
        m_noModal.SendCommndSavePlacementWidget(parent);
}

void CWidgetIdsStandart::RestorePlacement(CXMLWorkData* parent)
{
    if (m_property.savePlaceWin)
        m_noModal.SendCommndRestorePlacementWidget(parent);
}

void CWidgetIdsStandart::ChangeSkin()
{
    m_noModal.PostCommndWidget(events::SkinChanged);
    // A new skin may bring its own sounds.
    if (CIdsModule* module = idsModule())
        m_property.ApplySkinData(module->skin());
}

// The switch runs modally; a deal that was waiting in a dialog on screen
// when it began is cancelled afterwards by the mode it was sent in. What
// waits is noted before: the switch may replace the dialogs.
void CWidgetIdsStandart::SwitchDealType()
{
    if (!m_session)
        return;
    const bool waiting = dealWaits();
    const int dealTypeBefore = m_session->marketRanges().dealType;
    {
        switc_param::CSwitchparam dialog(m_session.get(), m_session->marketRanges(), m_dealTypeRanges, this);
        dialog.StartChange();
        dealing::runModal(dialog);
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

void CWidgetIdsStandart::CreateGameModeInstant(const QString& login, const QString& password, int job)
{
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

void CWidgetIdsStandart::LogOut()
{
    if (m_session && m_session->GetStateIds() == 2)
        m_session->StopIdsSession(tctServer);
}
