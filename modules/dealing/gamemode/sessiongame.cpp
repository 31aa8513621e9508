// The session's part in game mode and competition mode.
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/gamemode/gameobject.h"
#include "modules/dealing/servers.h"
#include "modules/dealing/session/dealingwindow.h"
#include "modules/dealing/session/idsobject.h"

void CIdsObject::CreateGameIds(int job, const QString& login, const QString& password)
{
    if (IDealingWindow* window = dealing::WindowOf(m_owner))
        window->CreateGameModeInstant(login, password, job);
}

void CIdsObject::SuccessfullyDealIds()
{
    IDealingHost* host = dealing::Host();
    // Asks for a game job under this session's own login only in mode 1; in another mode, or
    // without a host, the deal adds none.
    if (host && host->Mode() == 1)
        CreateGameIds(idsGame::OperDeal, m_login, m_password);
}

void CIdsObject::CheckUserForCompetition()
{
    // Upper case first, so the typed case does not matter to the login kind.
    const QByteArray upper = m_login.toUpper().toLocal8Bit();
    if (GetTypelogin(upper.constData()) != 7)
        return;
    if (IDealingHost* host = dealing::Host())
        host->InitCompetitionMode(this);
}

void CIdsObject::KeepCredentials(QString& login, QString& password) const
{
    // InitGameMode takes these copies before it stops the session and blanks them itself when
    // done.
    login = m_login;
    password = m_password;
}
