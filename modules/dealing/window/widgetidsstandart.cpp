#include "modules/dealing/window/widgetidsstandart.h"

#include "modules/dealing/dealinghost.h"
#include "modules/dealing/deal/formmessage.h"
#include "modules/dealing/deal/switchparam.h"
#include "modules/dealing/gamemode/gameobject.h"
#include "modules/dealing/idsmodule.h"
#include "modules/dealing/modalseam.h"
#include "modules/dealing/session/idsevents.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/window/statenomodalwidget.h"

#include "modkit/gui/interfacewidget.h"
#include "modkit/settings/xmlworkdata.h"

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
    ChangeSkin();
    EmitStateObject();
    hostQuoteTable();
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

void CWidgetIdsStandart::sessionStopped(int reason)
{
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
        if (m_session) {
            m_session->disconnect(this);
            m_session.reset();
        }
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
    if (type != events::Switched && m_session)
        m_dealTypeRanges = m_session->marketRanges();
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
    if (dealTypeBefore == 0)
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
