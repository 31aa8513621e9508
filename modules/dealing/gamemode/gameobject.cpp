#include "modules/dealing/gamemode/gameobject.h"

#include "modules/dealing/dealinghost.h"
#include "modules/dealing/dealingtimings.h"
#include "modules/dealing/protocol/bodies.h"
#include "modules/dealing/protocol/idslog.h"
#include "modules/dealing/servers.h"
#include "modkit/ui/desktophelpers.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <cstring>

namespace idsGame {
namespace {
int languageCode()
{
    IDealingHost* host = dealing::Host();
    return host ? host->LanguageCode() : 2;
}

void wipe(QString& text)
{
    text.fill(QChar(0));
    text.clear();
}

// Whether any dealer endpoint of one set is one of the other's.
bool sharesDealer(const AddressServer& a, const AddressServer& b)
{
    const struct
    {
        const char* host;
        int32_t port;
    } ours[] = {{a.dealerHost, a.dealerPort}, {a.dealerHost2, a.dealerPort2}},
      theirs[] = {{b.dealerHost, b.dealerPort}, {b.dealerHost2, b.dealerPort2}};
    for (const auto& x : ours)
        for (const auto& y : theirs)
            if (x.port == y.port && std::strncmp(x.host, y.host, sizeof(a.dealerHost)) == 0)
                return true;
    return false;
}
} // namespace

CIDSGameObject::CIDSGameObject(void* creator, QObject* owner, CIdsProperty* settings)
    : CIdsObject(creator, owner, settings), m_retryDelayMs(dealingTimings().statisticsRetryMs)
{
    // The status bar tells the trading session's connection; practice
    // without a network must not show this one's dialling all session.
    connection().setStatusTexts(false);
    m_retry = new QTimer(this);
    m_retry->setSingleShot(true);
    connect(m_retry, &QTimer::timeout, this, [this] { WakeUpProcess(); });
}

bool CIDSGameObject::retryPending() const
{
    return m_retry->isActive();
}

CIDSGameObject::~CIDSGameObject()
{
    wipe(m_gamePassword);
}

void CIDSGameObject::SetCredentials(const QString& login, const QString& password)
{
    m_gameLogin = login;
    wipe(m_gamePassword);
    m_gamePassword = password;
}

void CIDSGameObject::addJob(int id)
{
    COperationStat job;
    job.id = id;
    job.busy = 1;
    job.wait = 0;
    m_queue.push_back(job);
    postEventCommand();
}

void CIDSGameObject::postEventCommand()
{
    // Through the widget's event loop, so a job never runs inside its caller.
    if (owner())
        QCoreApplication::postEvent(owner(), new QEvent(QEvent::Type(events::IdsGameEvent)));
}

void CIDSGameObject::closeWork()
{
    connection().setConnectMode(2);
    connection().closeConnect();
    m_loginState = LoginIdle;
}

void CIDSGameObject::dropAll(const QString& why)
{
    dealproto::LogMessage(why);
    closeWork();
    m_queue.clear();
    m_current.busy = 0;
    m_current.wait = 0;
}

void CIDSGameObject::WakeUpProcess()
{
    if (m_queue.empty() && !m_current.busy) {
        closeWork();
        return;
    }
    if (m_current.busy && m_current.wait == 1)
        return;
    if (m_queue.empty())
        return;
    // The dealer could not be reached: the jobs wait for the next try.
    if (m_retry->isActive())
        return;
    switch (m_loginState) {
    case LoginIdle: {
        m_current = m_queue.front();
        m_queue.pop_front();
        dealproto::LogMessage(QStringLiteral("IDS GAME AUTH"));
        const QByteArray login = m_gameLogin.toLocal8Bit();
        const QByteArray password = m_gamePassword.toLocal8Bit();
        m_loginState = LoginRunning;
        authorization(login.constData(), password.constData(), tioGame);
        break;
    }
    case LoginDone:
        m_current = m_queue.front();
        m_queue.pop_front();
        SendCommandToServer();
        break;
    default:
        break;
    }
}

int CIDSGameObject::authorization(const char* login, const char* password, TypeIdsObject kind)
{
    const QByteArray loginText = login ? QByteArray(login) : QByteArray();
    const QByteArray passwordText = password ? QByteArray(password) : QByteArray();
    // A job that cannot log in must not hold the queue for the object's
    // life: the queue goes and the next job tries again.
    if (loginText.size() + 1 + passwordText.size() > MaxScrambledText) {
        dropAll(QStringLiteral("IDS GAME AUTH: login text too long, statistics dropped"));
        return 1;
    }
    const QByteArray upper = QString::fromLocal8Bit(loginText).toUpper().toLocal8Bit();
    const int loginKind = GetTypelogin(upper.constData());
    if (loginKind == 4 || loginKind == 5 || loginKind == 6) {
        dropAll(QStringLiteral("IDS GAME AUTH: login kind %1 refused, statistics dropped").arg(loginKind));
        return 1;
    }
    IDealingHost* host = dealing::Host();
    AddressServer* address = host ? host->GetAddressForName(loginText.constData(), kind) : nullptr;
    if (!address) {
        dropAll(QStringLiteral("IDS GAME AUTH: no server for the login, statistics dropped"));
        return 0;
    }
    // Where the real server's address is the local game-mode dealer's (the
    // installation's defaults give both the same port), a login there would
    // be the game account's own: it takes the account's dealer connection
    // from the trading session, whose deals then go unanswered. The local
    // dealer keeps no statistics, so there is nobody to send them to.
    if (host->Mode() == 1) {
        const AddressServer* local = host->GetAddressForName(loginText.constData(), tioDealing);
        if (local && local != address && sharesDealer(*address, *local)) {
            dropAll(QStringLiteral("IDS GAME AUTH: the real server is the local game-mode dealer, statistics dropped"));
            return 0;
        }
    }
    const CBodyLogin body(loginText.constData(), passwordText.constData(), languageCode());
    connection().SetAddress(*address);
    connection().outPacketDealer(CIdsPacket(164, body.data(), body.wireLength()));
    connection().setConnectMode(0);
    connection().tryDealerConnect();
    return 0;
}

void CIDSGameObject::SendCommandToServer()
{
    const QByteArray system = GetInfoOS().toLocal8Bit();
    // Both lengths of packet 184 travel in one byte each.
    if (m_gameLogin.size() >= 127 || system.size() >= 255) {
        dealproto::LogMessage(
            QStringLiteral("IDS GAME: text too long for packet 184, job %1 dropped").arg(m_current.id));
        m_current.busy = 0;
        m_current.wait = 0;
        postEventCommand();
        return;
    }
    SendGmStatisticPacket(m_current.id, m_gameLogin);
}

void CIDSGameObject::DisconnectDealer()
{
    CIdsObject::DisconnectDealer();
    // Only the session's own logins count; one failure is reported more
    // than once (lost, then the error), and is handled once.
    if (m_loginState == LoginIdle || m_backOffQueued)
        return;
    m_backOffQueued = true;
    // The pair restarts its socket after this call returns: the stop must
    // come after that, or the pair would dial again by itself.
    QTimer::singleShot(0, this, [this] { backOff(); });
}

void CIDSGameObject::backOff()
{
    m_backOffQueued = false;
    if (m_loginState == LoginIdle)
        return; // closed meanwhile (queue empty, or the server's close)
    // A job taken for a login that never came has not been sent: it goes
    // back first in the queue. One already sent is not sent twice.
    const bool sent = m_loginState == LoginDone;
    closeWork();
    if (m_current.busy && !sent)
        m_queue.push_front(m_current);
    m_current.busy = 0;
    m_current.wait = 0;
    if (m_queue.empty())
        return;
    dealproto::LogMessage(
        QStringLiteral("IDS GAME: the dealer was not reached, next try in %1 s").arg(m_retryDelayMs / 1000.0));
    m_retry->start(m_retryDelayMs);
    m_retryDelayMs = std::min(m_retryDelayMs * 2,
                              std::max(dealingTimings().statisticsRetryMostMs, dealingTimings().statisticsRetryMs));
}

void CIDSGameObject::IdsInitSystem(TypeConnect connection)
{
    if (connection != tcDealer)
        return;
    m_retryDelayMs = dealingTimings().statisticsRetryMs;
    m_loginState = LoginDone;
    SendCommandToServer();
}

int CIDSGameObject::getNumberPacketStat(CIdsStreamPacket& packet)
{
    if (packet.bodyLength() < 4 || !packet.bodyData())
        return -1;
    int32_t id = 0;
    std::memcpy(&id, packet.bodyData(), sizeof(id));
    return id;
}

void CIDSGameObject::ParserPacket(CIdsStreamPacket& packet)
{
    const int id = getNumberPacketStat(packet);
    if (id < 0 || id != m_current.id)
        return;
    m_current.busy = 0;
    m_current.wait = 0;
    postEventCommand();
}

int CIDSGameObject::ReciveIDSMessage(CIdsStreamPacket& packet, TypeConnect connection)
{
    switch (packet.type()) {
    case 1:
    case 192:
        IdsInitSystem(connection);
        break;
    case 59:
        closeWork();
        m_queue.clear();
        m_current.busy = 0;
        m_current.wait = 0;
        break;
    case 184:
        ParserPacket(packet);
        break;
    default:
        break;
    }
    return 0;
}

} // namespace idsGame
