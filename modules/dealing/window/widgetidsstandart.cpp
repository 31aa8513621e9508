#include "modules/dealing/window/widgetidsstandart.h"

#include "modules/dealing/idsmodule.h"

#include <QEvent>

#include <cstring>

namespace {
CIdsModule* idsModule()
{
    return CIdsModule::instance();
}
} // namespace

CWidgetIdsStandart::CWidgetIdsStandart(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CWidgetIdsStandart"));
    EmitStateObject();
}

CWidgetIdsStandart::~CWidgetIdsStandart()
{
    try {
        if (GetStateIds() == 2)
            StopInterfaceIds();
        EmitStateObject();
    } catch (...) {
        if (CIdsModule* module = idsModule())
            module->ReportUnknownThrow("CWidgetIdsStandart::~CWidgetIdsStandart");
    }
}

int CWidgetIdsStandart::GetStateIds() const
{
    return 0; // no session yet
}

void CWidgetIdsStandart::FillFxDealingData(fxdDealAccount* account) const
{
    if (!account)
        return;
    CIdsModule* module = idsModule();
    account->dealing = module ? module->dealingHandle() : nullptr;
    account->session = m_session;
}

bool CWidgetIdsStandart::isMyIdsObj(const void* session) const
{
    return m_session && session == m_session;
}

bool CWidgetIdsStandart::isMyLasValObj(const void*) const
{
    return false;
}

void CWidgetIdsStandart::StartInterfaceIds()
{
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
    record.session = m_session;
    module->EmitEventObject(&record, FXD_CHANGE_STATE_IDS_OBJECT);
}

void CWidgetIdsStandart::customEvent(QEvent* event)
{
    try {
        m_posted << int(event->type());
    } catch (...) {
        if (CIdsModule* module = idsModule())
            module->ReportUnknownThrow("CWidgetIdsStandart::customEvent");
    }
}
