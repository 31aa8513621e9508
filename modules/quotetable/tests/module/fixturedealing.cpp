// A "DEALING" module: emits "DealingEvent" 16002 and 16003 with 64-bit
// fxdDealAccount records and counts the table's 16032 and 16015 requests.
#include "modkit/records/dealingrecords.h"
#include "modkit/records/interfacenames.h"
#include "modkit/testing/tracingmodule.h"
#include "modules/quotetable/tests/module/qtfixtures.h"

#include <cstring>

// Stands in for the dealing side of the table: it counts the page and deal requests it receives
// and, when the test asks, emits an account event. The interface and the event are created in
// CORE_CREATE_INTERFACE, which has to come before any emit, since the account record carries the
// interface handle.
class CFixtureDealing : public fxtest::CTracingModule
{
public:
    CFixtureDealing() : CTracingModule("fixture dealing", 1, 0, 0, "FixtureDealing", "CTranslateFixture") {}

protected:
    int OnEveryMessage(void*, int message, FX_WPARAM wparam, FX_LPARAM lparam) override
    {
        switch (message) {
        case CORE_CREATE_INTERFACE:
            m_handle = RegisterInterface(iface::Dealing, iface::OwnerTolmar, iface::DealingObject, &m_object);
            CreateEvent(DealingEventName);
            return 0;
        case FIXTURE_RESET:
            m_pages = m_deals = 0;
            return 0;
        case FXD_SHOW_PAGE_GRAPH:
            ++m_pages;
            std::memcpy(&m_lastGraph, reinterpret_cast<const void*>(wparam), sizeof(m_lastGraph));
            return 0;
        case FXD_SET_POS_WORK:
            ++m_deals;
            return 0;
        case QTFIX_EMIT_ACCOUNT: {
            fxdDealAccount account;
            // Zeroed first so that fields not set below hold null or 0 instead of stack contents.
            std::memset(&account, 0, sizeof(account));
            account.dealing = m_handle;
            account.session = reinterpret_cast<void*>(wparam);
            std::strcpy(account.login, "fixture");
            account.accountKind = 1;
            FXEvent event;
            std::memset(&event, 0, sizeof(event));
            // The test picks the event code through lparam, so one message serves both account
            // events.
            event.code = int32_t(lparam);
            event.payloadSize = int32_t(sizeof(account));
            // The payload points to a local record, so a listener that wants to keep the account
            // has to copy it.
            event.payload = &account;
            EmitEvent(DealingEventName, event);
            return 0;
        }
        case QTFIX_DEALING_COUNTS:
            // The caller must provide two int32_t values: pages first, then deals.
            reinterpret_cast<int32_t*>(wparam)[0] = m_pages;
            reinterpret_cast<int32_t*>(wparam)[1] = m_deals;
            return 0;
        default:
            return 0;
        }
    }

private:
    int m_object = 0;
    void* m_handle = nullptr;
    int m_pages = 0;
    int m_deals = 0;
    fxdOpenGraph m_lastGraph{};
};

FX_DECLARE_MODULE(CFixtureDealing)
