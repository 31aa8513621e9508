// The module object's switch into and out of game mode and competition mode
// through the core.
#include "modkit/records/coremessages.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/transportconfig.h"
#include "modules/dealing/gamemode/gamemode.h"
#include "modules/dealing/gamemode/gameobject.h"
#include "modules/dealing/idsmodule.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/session/sessionwarning.h"

#include <QPixmap>
#include <QSplashScreen>

#include <cstring>
#include <memory>

namespace {
// The splash's message goes at the bottom, centred, in black.
constexpr int SplashAlignment = Qt::AlignBottom | Qt::AlignHCenter;

void reportSplash(const QSplashScreen& splash)
{
    dealing::SplashReport report;
    report.message = splash.message();
    report.alignment = SplashAlignment;
    report.color = Qt::black;
    report.picture = const_cast<QSplashScreen&>(splash).grab().toImage();
    dealing::reportSplash(report);
}
} // namespace

void CIdsModule::InitGameMode(CIdsObject* session)
{
    if (!session || session->gameModeSwitch == 1)
        return;
    if (!m_replayServer) {
        // No game-mode server was offered (its data file is missing, or the
        // plug-in is): the session goes on, and the trader is told why the
        // button did nothing.
        dealproto::LogMessage(QStringLiteral("Error in <CIdsModule::InitGameMode> no game-mode server: game mode is "
                                             "not available"));
        dealing::ShowSessionWarning(QStringLiteral("Game mode is not available: its data file or its server is "
                                                   "missing."));
        return;
    }
    QString login;
    QString password;
    session->KeepCredentials(login, password);
    QPixmap picture(QStringLiteral(":/splashGM.png"));
    if (picture.isNull()) {
        picture = QPixmap(400, 200);
        picture.fill(Qt::white);
    }
    auto splash = std::make_unique<QSplashScreen>(picture);
    splash->show();
    splash->showMessage(Text("EX0445", "Switching to GAME MODE. Please, wait..."), SplashAlignment, Qt::black);
    reportSplash(*splash);
    session->StopIdsSession(tctServer);
    session->gameModeSwitch = 1;
    int32_t status = 0;
    if (FX_MESSAGE_CALLBACK send = CModule::SendCallback())
        send(CoreHandle(), CORE_INIT_GAME_MODE, reinterpret_cast<FX_WPARAM>(&status), 0);
    if (status == 1) {
        session->gameModeSwitch = 0;
    } else {
        session->CreateGameIds(idsGame::OperGameModeOn, login, password);
        splash->finish(nullptr);
    }
    login.fill(QChar(0));
    password.fill(QChar(0));
}

void CIdsModule::ExitGameMode()
{
    FX_MESSAGE_CALLBACK send = CModule::SendCallback();
    if (m_mode == ModeGame && send)
        send(CoreHandle(), CORE_SWITCH_GAME_OFF, 0, 0);
    else if (m_mode == ModeCompetition && send)
        send(CoreHandle(), CORE_SWITCH_COMPETITION_OFF, 0, 0);
    m_mode = ModeNormal;
}

void CIdsModule::SessionStopped()
{
    if (m_mode == ModeGame) {
        // The replay server may have gone since the start; then there is no
        // game mode to leave through the core.
        if (!getInterface(iface::WindowComponent, iface::GameModeServerObject, iface::OwnerTolmar))
            return;
        ExitGameMode();
    } else if (m_mode == ModeCompetition) {
        ExitGameMode();
    }
}

void CIdsModule::InitCompetitionMode(CIdsObject* session)
{
    if (!session || m_mode == ModeCompetition)
        return;
    m_mode = ModeCompetition;
    // The core fills the server part; the sessions keep the real servers.
#pragma pack(push, 1)
    struct
    {
        TransportConfig config;
        int32_t status;
    } record;
#pragma pack(pop)
    std::memset(&record, 0, sizeof(record));
    if (FX_MESSAGE_CALLBACK send = CModule::SendCallback())
        send(CoreHandle(), CORE_INIT_COMPETITION_MODE, reinterpret_cast<FX_WPARAM>(&record), 0);
    if (record.status == 1)
        m_mode = ModeNormal;
}
