/*
 * Keeps the offline state in step between the services' flag, the module, transport.cfg, the title
 * and the checkable entry, and shows the marks of game and competition mode. A click on the entry
 * arrives at OnSetOfflineWork, which may ask first and then leaves the whole change to
 * SetOfflineState. The mode handlers adjust the services' flag, the window and the strip, while
 * SwitchGameMode works in the other direction and sends a request to the core.
 */
#include "modules/mainwindow/workmodes.h"

#include "modules/mainwindow/competitiontb.h"
#include "modules/mainwindow/mainwindow.h"
#include "modules/mainwindow/mainwindowmodule.h"
#include "modules/mainwindow/mainwindowservices.h"

#include "modkit/gui/fxmessagebox.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/settings/inifiles.h"

#include <QAction>
#include <QVBoxLayout>

#include <cstring>

CWorkModes::CWorkModes(CMainWindowModule* module, QObject* parent) : QObject(parent), m_module(module)
{
    setObjectName("workModes");
}

int CWorkModes::CheckOffLineWork(int argc, char** argv)
{
    if (argc <= 1 || !argv)
        return 0;
    for (int i = 1; i < argc; ++i) {
        if (!argv[i])
            continue;
        // Case and position in the argument do not matter, but the slash does: "/offline" and
        // "/OfflineNow" count, "-offline" does not.
        if (QString::fromLatin1(argv[i]).toUpper().contains("/OFFLINE"))
            return 1;
    }
    return 0;
}

QString CWorkModes::transportPath(const CMainWindowModule* module)
{
    return module->folderPath(2) + "/transport.cfg";
}

int CWorkModes::getCfgOfflineState(const CMainWindowModule* module)
{
    inifiles transport(transportPath(module).toLocal8Bit().constData(), false);
    return transport.ReadInteger("OFFLINE", "STATE", 0);
}

bool CWorkModes::setCfgOfflineState(const CMainWindowModule* module, int state)
{
    inifiles transport(transportPath(module).toLocal8Bit().constData(), true);
    return transport.WriteInteger("OFFLINE", "STATE", state) == 0;
}

void CWorkModes::setOfflineAction(QAction* action)
{
    // Null is stored too and detaches the entry, so every later use tests the pointer.
    m_offlineAction = action;
    if (!action)
        return;
    action->setCheckable(true);
    action->setChecked(m_module->services().windowOffline());
    // Qt emits triggered for a user's action but not for setChecked, so the setChecked calls in
    // this class never re-enter OnSetOfflineWork.
    connect(action, &QAction::triggered, this, &CWorkModes::OnSetOfflineWork);
}

void CWorkModes::refreshTitle()
{
    if (CMainWindow* window = m_module->GetMainWindow())
        window->setCaption(QString());
}

void CWorkModes::SetOfflineState(bool offline)
{
    m_module->services().setWindowOffline(offline);
    m_module->setOfflineState(offline ? 1 : 0);
    // A failed write is only logged: the switch still takes effect for this run, though the file
    // may not hold it for the next start.
    if (!setCfgOfflineState(m_module, offline ? 1 : 0))
        LogHelper::ShowLogInfo(LOG_SYSTEM, LOG_ERROR, "transport.cfg not written: " + transportPath(m_module));
    refreshTitle();
    // The record counts the other way round from the flag: offline gives 0, online gives 1. It
    // lives on this stack frame, so its address is good only until this method returns.
    mwiSetStateConnect state{offline ? 0 : 1};
    coreBroadcastMessage broadcast;
    std::memset(&broadcast, 0, sizeof(broadcast));
    broadcast.sender = m_module->OwnInterface();
    broadcast.message = MWI_SET_STATE_CONNECT;
    broadcast.wparam = reinterpret_cast<FX_WPARAM>(&state);
    if (m_module->SendCallback())
        m_module->SendCallback()(m_module->CoreHandle(), CORE_BROADCAST_MESSAGE,
                                 reinterpret_cast<FX_WPARAM>(&broadcast), 0);
    if (m_offlineAction)
        m_offlineAction->setChecked(offline);
}

void CWorkModes::OnSetOfflineWork()
{
    try {
        // Qt has already flipped the check mark when this slot runs, so the current state is taken
        // from the services and not from the entry.
        const bool offline = m_module->services().windowOffline();
        if (!offline) {
            const int answer = CFxMessageBox::question(m_module->GetMainWindow(), m_module->tr("C0071Warn"),
                                                       m_module->tr("M0325").replace("<br>", "\n"),
                                                       m_module->tr("C0078"), m_module->tr("C0077"), QString(), 0, 1);
            // Only answer 0, the first button, goes on. Any other answer takes back the tick that
            // Qt has set and changes nothing else.
            if (answer != 0) {
                if (m_offlineAction)
                    m_offlineAction->setChecked(false);
                return;
            }
        }
        SetOfflineState(!offline);
    } catch (...) {
        m_module->ReportUnknownThrow("CWorkModes::OnSetOfflineWork");
    }
}

void CWorkModes::OnGameMode()
{
    m_module->services().setGameMode(true);
    if (CMainWindow* window = m_module->GetMainWindow())
        window->setGameMode(true);
}

void CWorkModes::OffGameMode()
{
    m_module->services().setGameMode(false);
    if (CMainWindow* window = m_module->GetMainWindow())
        window->setGameMode(false);
}

void CWorkModes::OnCompetitionMode()
{
    CMainWindow* window = m_module->GetMainWindow();
    if (!window)
        return;
    // Without a central widget laid out by a QVBoxLayout no strip is made, but the news is still
    // hidden and the title refreshed.
    auto* layout = window->centralWidget() ? qobject_cast<QVBoxLayout*>(window->centralWidget()->layout()) : nullptr;
    // A repeated event keeps the strip that is already there.
    if (!m_strip && layout) {
        m_strip = new CompetitionTB(CompetitionTB::kHeight, window, m_module->tr("M0400"));
        layout->insertWidget(0, m_strip, 0);
        QPalette strip = m_strip->palette();
        strip.setBrush(QPalette::All, window->foregroundRole(), QBrush(stripTextColour()));
        m_strip->setPalette(strip);
        m_strip->setFixedWidth(window->width());
        m_strip->setFixedHeight(CompetitionTB::kHeight);
        m_strip->show();
    }
    window->HideNews();
    refreshTitle();
}

void CWorkModes::OffCompetitionMode()
{
    // The news panel stays hidden until the user opens it again.
    if (m_strip) {
        if (CMainWindow* window = m_module->GetMainWindow())
            if (QLayout* layout = window->centralWidget() ? window->centralWidget()->layout() : nullptr)
                layout->removeWidget(m_strip);
        // Deleted even when no window or layout was found above; clearing the pointer lets the
        // next competition event build a new strip.
        delete m_strip.data();
        m_strip.clear();
    }
    refreshTitle();
}

QColor CWorkModes::stripTextColour() const
{
    // The fourth common colour of the skin, as the window answers it to
    // every module.
    mwiSkinCommonData data;
    std::memset(&data, 0, sizeof(data));
    // The answer counts only when the call returns 0; otherwise the text is black. QColor ignores
    // the alpha byte of a QRgb, so 0x00FF8000 still gives an opaque colour.
    if (m_module->SendCallback() && m_module->OwnInterface() &&
        m_module->SendCallback()(m_module->OwnInterface(), MWI_GET_SKIN_COMMON_DATA, reinterpret_cast<FX_WPARAM>(&data),
                                 0) == 0)
        return QColor(QRgb(data.colors[3]));
    return QColor(Qt::black);
}

int CWorkModes::SwitchGameMode(bool on)
{
    if (!m_module->SendCallback())
        return 1;
    if (!on)
        return m_module->SendCallback()(m_module->CoreHandle(), CORE_SWITCH_GAME_OFF, 0, 0);
    // Starts at 0, so a core that returns 0 and leaves it alone counts as success.
    int32_t status = 0;
    const int result =
        m_module->SendCallback()(m_module->CoreHandle(), CORE_INIT_GAME_MODE, reinterpret_cast<FX_WPARAM>(&status), 0);
    // A failed call outranks the status: result 2 gives 2 whatever the status, result 0 with
    // status 5 gives 5.
    return result != 0 ? result : status;
}
