/*
 * Ties the dealer server to the core's messages and events. Starting the module fetches the
 * interfaces and dealing parameters and subscribes to the game-mode event; the "on" event then
 * builds a worker on the two configured ports, and the "off" event, the closing main window or the
 * module's stop ends it. Quotes and connection changes are handed to the server while there is
 * one, and its instrument subscriptions go out through the core's callback. A port error travels
 * through the error checker and a Qt event, and ends in leaving game mode with a message box.
 */
#include "modules/replaydealing/gmdealingmodule.h"

#include "modkit/gui/dialogprovider.h"
#include "modkit/records/configrecords.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/quoterecords.h"
#include "modules/replaydealing/dealertexts.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include <cstring>

namespace {
// Given both to the base class and to InsertTranslate, so the keys are registered under the
// module's own context.
const char kContext[] = "CTranslateDealingDemo";

// The module's text log, made when the library loads.
messLog& dealerLog()
{
    static messLog log("GmDealing", "./temp/gmDealing.log", 3);
    return log;
}
} // namespace

CGmDealingModule::CGmDealingModule()
    : CModule("Zerv.GameDealing module", 1, 0, 17, "CGmDealingModule", QString::fromLatin1(kContext)), m_eventer(*this),
      m_checkError(&m_eventer)
{
    std::strncpy(m_info.description, "Imitation Dealing", sizeof(m_info.description) - 1);
    m_info.build = 44;
    // This call builds the function's static log, so it exists before a server can ask for it
    // through log().
    dealerLog();
}

CGmDealingModule::~CGmDealingModule()
{
    try {
        // Destroyed while the whole module still stands: the server was given this object as its
        // host, and its calls land here.
        m_server.reset();
    } catch (...) {
        // Unloading: nothing can be reported any more.
    }
}

messLog& CGmDealingModule::log()
{
    return dealerLog();
}

// ---- messages

int CGmDealingModule::OnCreateInterfaces(int, char**)
{
    SetOwnInterface(RegisterInterface(iface::GameDealing, iface::OwnerTolmar, iface::GameDealingObject, this));
    for (const gmdealer::DealerText* entry = gmdealer::dealerTexts(); entry->key; ++entry)
        InsertTranslate(kContext, entry->key, entry->english);
    return 0;
}

int CGmDealingModule::OnStart(int, char**)
{
    m_quoteProvider = getInterface(iface::Candle, iface::CandleObject, iface::OwnerTolmar);
    m_mainWindow = getInterface(iface::MainWindow, "", iface::OwnerTolmar);
    if (SendCallback()) {
        // The core is handed the address of this pointer; it stays null when nothing is filled in.
        // The values are copied out, so the core's record is not kept.
        csmGmDealingParam* record = nullptr;
        SendCallback()(CoreHandle(), CORE_GET_GM_DEALING_PARAM, reinterpret_cast<FX_WPARAM>(&record), 0);
        // Without edition data the edition's own defaults stay.
        if (record) {
            m_parameters.oneOffCommission = record->oneOffCommission;
            m_parameters.commission = record->commission;
            m_parameters.limit = record->limit;
            m_parameters.fourth = record->reserved;
        }
    }
    dealerLog().addMessage(QStringLiteral("======================= Start gmDealing module ====================="), 0);
    SubscribeEvent(QString::fromLatin1(kGameModeEventName));
    return 0;
}

int CGmDealingModule::OnMainWindowLoaded(FX_WPARAM, FX_LPARAM)
{
    // The gate starts closed, opens here and closes again when the main window closes; quotes that
    // arrive while it is closed are dropped.
    m_quoteGate = false;
    return 0;
}

int CGmDealingModule::OnStop()
{
    try {
        StopServer();
    } catch (const std::exception& error) {
        dealerLog().addMessage(QStringLiteral("Error in <CGmDealingModule::OnStop> ") + error.what(), 0);
    }
    return 0;
}

int CGmDealingModule::OnMessage(void*, int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    try {
        switch (message) {
        case CORE_MAINWINDOW_ISCLOSE:
            // The gate closes first, so a quote message that comes in during the stop does not
            // reach a server being taken down.
            m_quoteGate = true;
            StopServer();
            return 0;
        case CORE_RECIVE_EVENT:
            return coreReceiveEvent(reinterpret_cast<FXEvent*>(wparam));
        case FXTR_UPDATE_QUOTE:
            if (!m_quoteGate)
                ChangeQuote(reinterpret_cast<void*>(wparam), reinterpret_cast<void*>(lparam));
            return 0;
        case CORE_CHANGE_CONNECT:
            // Taken whenever a server runs: a loss only ever stops dealing.
            ChangeConnect(reinterpret_cast<void*>(wparam), reinterpret_cast<void*>(lparam));
            return 0;
        default:
            return 0;
        }
    } catch (const std::exception& error) {
        dealerLog().addMessage(QStringLiteral("Error in <CGmDealingModule::OnMessage> ") + error.what(), 0);
    } catch (...) {
        ReportUnknownThrow("OnMessage");
    }
    return 0;
}

int CGmDealingModule::coreReceiveEvent(FXEvent* event)
{
    // Returns 1 for an event that is null or meant for another interface; one for this interface
    // but another object is ignored with 0.
    if (!event || !OwnInterface() || event->receiver != OwnInterface())
        return 1;
    // The class has several bases, whose addresses can differ, so the comparison is made on the
    // CModule pointer.
    if (event->receiverObject != static_cast<CModule*>(this))
        return 0;
    switch (event->code) {
    case GAME_MODE_ON:
        // The payload carries the ports, so without it no server is started and a running one is
        // left alone.
        if (!event->payload)
            return 1;
        StartServer(static_cast<const TransportConfig*>(event->payload));
        return 0;
    case GAME_MODE_OFF:
        StopServer();
        return 0;
    default:
        return 0;
    }
}

// ---- server

void CGmDealingModule::StartServer(const TransportConfig* config)
{
    if (!config)
        return;
    // The old server goes before the new one is built, as both may want the same ports.
    m_server.reset();
    try {
        m_server = std::make_unique<main_work::CMainWorker>(unsigned(config->productDealer[0].port),
                                                            unsigned(config->productData[0].port), *this);
        // Reset before StartWork, so a port error reported from then on is not wiped out by the
        // reset.
        m_checkError.Init();
        m_server->StartWork();
    } catch (const std::bad_alloc&) {
        dealerLog().addMessage(QStringLiteral("Error in <CGmDealingModule::StartServer> no memory"), 0);
    }
}

void CGmDealingModule::StopServer()
{
    // Makes a repeated stop harmless: switchToGameOff relies on this, as the core's event may
    // already have stopped the server.
    if (!m_server)
        return;
    m_server->EndWork();
    m_server.reset();
    m_checkError.Init();
}

void CGmDealingModule::ChangeQuote(void* object, void* record)
{
    if (m_server)
        m_server->ChangeQuote(object, record);
}

void CGmDealingModule::ChangeConnect(void* object, void* record)
{
    if (m_server)
        m_server->ChangeConnect(object, record);
}

void CGmDealingModule::subscribe(void* item, coreNameInstrument& identity)
{
    if (!SendCallback() || !m_quoteProvider)
        return;
    // The item's address goes along as the subscriber's object; CListSubscruber::ChangeQuote later
    // finds the item by comparing addresses.
    CORE_OBJECT_SYSTEM subscriber{OwnInterface(), item};
    SendCallback()(m_quoteProvider, FXTR_SUBSCRIBE, reinterpret_cast<FX_WPARAM>(&subscriber),
                   reinterpret_cast<FX_LPARAM>(&identity));
}

void CGmDealingModule::unsubscribe(void* item, coreNameInstrument& identity)
{
    if (!SendCallback() || !m_quoteProvider)
        return;
    CORE_OBJECT_SYSTEM subscriber{OwnInterface(), item};
    // The identity goes first here and the subscriber second, the reverse of FXTR_SUBSCRIBE.
    SendCallback()(m_quoteProvider, FXTR_UNSUBSCRIBE, reinterpret_cast<FX_WPARAM>(&identity),
                   reinterpret_cast<FX_LPARAM>(&subscriber));
}

// ---- port taken

void CGmDealingModule::ErrorStartServer(unsigned port)
{
    // No box is opened here: the checker was built with m_eventer, whose customEvent leads on to
    // switchToGameOff.
    m_checkError.switchOnError(int32_t(port));
}

void CGmDealingModule::CEventer::customEvent(QEvent* event)
{
    // Qt does not support exceptions leaving an event handler, so they all end here in the log or
    // the report.
    try {
        if (int(event->type()) == main_module::CEventError::EventType)
            m_module.switchToGameOff(static_cast<main_module::CEventError*>(event)->code());
    } catch (const std::exception& error) {
        dealerLog().addMessage(QStringLiteral("Error in <CGmDealingModule::CEventer::customEvent> ") + error.what(), 0);
    } catch (...) {
        m_module.ReportUnknownThrow("CEventer::customEvent");
    }
}

void CGmDealingModule::switchToGameOff(int port)
{
    if (SendCallback())
        SendCallback()(CoreHandle(), CORE_SWITCH_GAME_OFF, 0, 0);
    // The core's GAME_MODE_OFF has stopped the server; without a core it stops here.
    StopServer();
    // Opened only after the server has stopped, as a modal box runs its own event loop. With port
    // 4000, %1 makes the text begin "Port 4000 is occupied".
    QMessageBox box(QMessageBox::Critical, text("DDM018"), text("DDM017").arg(port), QMessageBox::NoButton,
                    mainWindowWidget());
    box.setDefaultButton(box.addButton(text("DDM019"), QMessageBox::AcceptRole));
    fx::Dialogs().execMessageBox(box);
}

QString CGmDealingModule::text(const char* key) const
{
    // An empty answer or the bare key counts as untranslated, so the user reads "Error" and not
    // "DDM018".
    const QString translated = tr(key);
    if (!translated.isEmpty() && translated != QLatin1String(key))
        return translated;
    return gmdealer::englishText(key);
}

QWidget* CGmDealingModule::mainWindowWidget()
{
    if (!m_mainWindow || !SendCallback())
        return nullptr;
    intptr_t window = 0;
    SendCallback()(m_mainWindow, MWI_GET_MAINWINDOW_HANDLE, reinterpret_cast<FX_WPARAM>(&window), 0);
    // The pointer is only compared with the addresses of existing widgets, so a foreign handle is
    // never dereferenced here; the box then simply has no parent.
    QWidget* widget = reinterpret_cast<QWidget*>(window);
    // Only a widget of this application is a parent.
    return widget && QApplication::allWidgets().contains(widget) ? widget : nullptr;
}
