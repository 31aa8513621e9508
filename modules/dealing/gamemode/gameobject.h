// The game-statistics session: while the terminal plays in game mode, it
// reports game events to the trader's real dealing server under the
// trader's own login. It logs in on the dealer connection only when it has
// work and closes the connection again once its queue runs empty.
#pragma once

#include "modules/dealing/session/idsobject.h"

#include <QEvent>
#include <QString>

#include <deque>

class QTimer;

namespace events {
// Wakes the statistics queue; the dealing widget answers it with
// WakeUpProcess of its game-statistics session.
enum { IdsGameEvent = 64029 };
} // namespace events

namespace idsGame {

// 1 game mode entered, 2 a position changed in game mode.
enum OperId { OperGameModeOn = 1, OperDeal = 2 };

struct COperationStat
{
    int id = OperGameModeOn;
    int busy = 0;
    int wait = 0;
};

class CIDSGameObject : public CIdsObject
{
    Q_OBJECT
public:
    enum { LoginIdle = 0, LoginRunning = 1, LoginDone = 2 };

    CIDSGameObject(void* creator, QObject* owner, CIdsProperty* settings);
    ~CIDSGameObject() override;

    // Kept for the logins this object makes; never logged.
    void SetCredentials(const QString& login, const QString& password);
    void addJob(int id);
    void postEventCommand();
    void WakeUpProcess();
    // Logs in on the dealer connection; 1 when the login kind is refused.
    int authorization(const char* login, const char* password, TypeIdsObject kind);
    void SendCommandToServer();
    int ReciveIDSMessage(CIdsStreamPacket& packet, TypeConnect connection) override;
    // The dealer connection lost, or a dial of it failed.
    void DisconnectDealer() override;

    int loginState() const { return m_loginState; }
    // Waiting for the next try at a dealer that could not be reached, and
    // how long the wait after the next failure will be.
    bool retryPending() const;
    int retryDelayMs() const { return m_retryDelayMs; }
    int queued() const { return int(m_queue.size()); }
    const COperationStat& current() const { return m_current; }
    const QString& login() const { return m_gameLogin; }

private:
    void IdsInitSystem(TypeConnect connection);
    void ParserPacket(CIdsStreamPacket& packet);
    static int getNumberPacketStat(CIdsStreamPacket& packet);
    // Closes the connections and leaves the queue empty and idle.
    void dropAll(const QString& why);
    void closeWork();
    // After the pair's own handling of the loss: stop dialling, keep the
    // jobs not sent, and try again later.
    void backOff();

    int m_loginState = LoginIdle;
    QTimer* m_retry = nullptr;
    int m_retryDelayMs = 0;
    bool m_backOffQueued = false;
    QString m_gameLogin;
    QString m_gamePassword;
    std::deque<COperationStat> m_queue;
    COperationStat m_current;
};

} // namespace idsGame
