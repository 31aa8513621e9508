/*
 * Answers the sheet layout's questions from the main window module of this plug-in, which is
 * fetched through GetModule() whenever it is needed, so no pointer to it is kept here. Component
 * handles come from the core by type, owner and name, while skin, edition, workspaces and login
 * data come from objects the module holds. As long as the module, its window or its skin is
 * absent, a query gives a neutral answer such as null, false, black or an empty string, and a
 * command does nothing.
 */
#include "modules/mainwindow/legacyhostmain.h"
#include "modules/mainwindow/editiondata.h"
#include "modules/mainwindow/mainwindow.h"
#include "modules/mainwindow/mainwindowservices.h"
#include "modules/mainwindow/mainwindowmodule.h"
#include "modules/mainwindow/skinterminaldata.h"
#include "modules/mainwindow/startupparameters.h"
#include "modules/mainwindow/workspaces.h"

#include "modkit/records/coremessages.h"
#include "modkit/records/mainwindowrecords.h"

#include <cstring>

namespace {
// The module of this plug-in; it outlives every caller of the layout.
CMainWindowModule* mainModule()
{
    // The cast gives null both when there is no module and when it is of another class, so the
    // result is tested before use.
    return dynamic_cast<CMainWindowModule*>(GetModule());
}

// Asks the core for the handle registered under the three names. Null means that there is no
// module, that it has no callback, or that the core wrote no handle.
void* lookUp(CMainWindowModule* module, const char* type, const char* owner, const char* name)
{
    if (!module || !module->SendCallback())
        return nullptr;
    coreNameInterface query;
    // The zeroing also closes the strings: strncpy copies at most one byte less than each field
    // holds, so the last byte stays zero even when a name is cut.
    std::memset(&query, 0, sizeof(query));
    std::strncpy(query.type, type, sizeof(query.type) - 1);
    std::strncpy(query.owner, owner, sizeof(query.owner) - 1);
    std::strncpy(query.name, name, sizeof(query.name) - 1);
    // The answer arrives through query.pointer and the callback's return value is not looked at,
    // so this must start as null for an unknown name to read as not found.
    void* handle = nullptr;
    query.word = 1;
    query.pointer = &handle;
    module->SendCallback()(module->CoreHandle(), CORE_GET_INTERFACE, reinterpret_cast<FX_WPARAM>(&query), 0);
    return handle;
}
} // namespace

bool CMainWindowLegacyHost::hasMainWindow() const
{
    return mainModule() && mainModule()->GetMainWindow();
}

void CMainWindowLegacyHost::changeShowStatus(const char* text)
{
    if (CMainWindow* window = mainModule() ? mainModule()->GetMainWindow() : nullptr)
        window->changeShowStatus(text);
}

QWidget* CMainWindowLegacyHost::messageParent() const
{
    return mainModule() ? mainModule()->GetMainWindow() : nullptr;
}

void* CMainWindowLegacyHost::defaultComponentHandle() const
{
    // Nobody registers this name; the look-up is kept so a component that does is found.
    return hasMainWindow() ? lookUp(mainModule(), "Windowcomponent", "TOLMAR", "Graphics Unique Name") : nullptr;
}

// Needs no test for the window, unlike defaultComponentHandle: lookUp itself copes with a null
// module.
void* CMainWindowLegacyHost::chartComponentHandle() const
{
    return lookUp(mainModule(), "Windowcomponent", "TOLMAR", "Graphics Quarne");
}

void* CMainWindowLegacyHost::quoteProviderHandle() const
{
    return lookUp(mainModule(), "CANDLE", "TOLMAR", "CANDLE_TOLMAR");
}

void* CMainWindowLegacyHost::dealingComponentHandle() const
{
    return lookUp(mainModule(), "Windowcomponent", "TOLMAR", "DealingQuarne");
}

void* CMainWindowLegacyHost::tradeTableComponentHandle() const
{
    return lookUp(mainModule(), "Windowcomponent", "TOLMAR", "TradeTable");
}

QColor CMainWindowLegacyHost::skinTextColour() const
{
    CMainWindowModule* module = mainModule();
    // Black stands in until the module has a skin.
    return module && module->skin() ? module->skin()->colour(mw::CMN_FOREGROUND_COLOR) : QColor(Qt::black);
}

bool CMainWindowLegacyHost::lastIndicator(int index, INDICATOR_DESCRIPTION& out) const
{
    CMainWindow* window = mainModule() ? mainModule()->GetMainWindow() : nullptr;
    // getIndicator reports success as 1. Without a window it is not called at all, and out keeps
    // what the caller put there.
    return window && window->lastIndicators().getIndicator(index, &out) == 1;
}

void CMainWindowLegacyHost::SaveLastIndicators(const INDICATOR_DESCRIPTION& description)
{
    if (CMainWindow* window = mainModule() ? mainModule()->GetMainWindow() : nullptr)
        window->lastIndicators().addDescription(description);
}

void CMainWindowLegacyHost::OpenDesktop(const QString& file)
{
    // As the module's own open-workspace request: only once the window is up.
    CMainWindowModule* module = mainModule();
    if (module && module->windowReady() && module->GetMainWindow())
        if (CWorkspaces* workspaces = module->services().workspaces())
            workspaces->OpenDesktop(file);
}

QPixmap CMainWindowLegacyHost::toolBarPicture() const
{
    QPixmap picture;
    CMainWindowModule* module = mainModule();
    // Without a skin the pixmap stays null, which a caller can tell by isNull().
    if (module && module->skin())
        module->skin()->getIconForType(picture, mw::SkinToolBarBack);
    return picture;
}

namespace {
// The same answers the module gives other modules for these messages.
int askServices(int message, void* record)
{
    CMainWindowModule* module = mainModule();
    // The caller gets this 1 when there is no module, or when Answer leaves the result alone. The
    // data itself is exchanged through the record, whose address travels as the first parameter.
    int result = 1;
    if (module)
        module->services().Answer(nullptr, message, reinterpret_cast<FX_WPARAM>(record), 0, &result);
    return result;
}
} // namespace

int CMainWindowLegacyHost::GetLastLogin(mwiLoginItem* item) const
{
    return askServices(MWI_GET_LAST_LOGIN, item);
}

int CMainWindowLegacyHost::getCountListLastLogin(mwiListLastLogin* list) const
{
    return askServices(MWI_GET_COUNT_LIST_LAST_LOGIN, list);
}

int CMainWindowLegacyHost::getListLastLogin(mwiListLastLogin* list) const
{
    return askServices(MWI_GET_LIST_LAST_LOGIN, list);
}

QString CMainWindowLegacyHost::GetAccountNew() const
{
    return mainModule() ? mainModule()->edition().GetAccountNew() : QString();
}

void* CMainWindowLegacyHost::alertsServiceHandle() const
{
    return lookUp(mainModule(), "FXALERTS", "TOLMAR", "List alerts");
}

bool CMainWindowLegacyHost::suggestConvertion(const CStartUpParameters* data) const
{
    // Missing parameters count as a yes.
    return data ? data->suggestConvertMid() : true;
}

void CMainWindowLegacyHost::SetSuggestConvertion(CStartUpParameters* data, bool on, bool refresh)
{
    if (data)
        data->SetSuggestConvertion(on, refresh);
}

void CMainWindowLegacyHost::SaveStartUpParameters(CStartUpParameters* data)
{
    if (data)
        data->SaveStartUpParameters(true);
}
