// A scripted dealing server for tests: a data and a dealer listener on
// 127.0.0.1 (ports the system picks), frames read and written with the
// dealing protocol classes, every received frame recorded with its
// connection, per-test reactions, raw bytes and closes on demand, and the
// game-mode dealer's login sequence as a canned reaction.
#pragma once

#include "modules/dealing/protocol/idspacket.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include <functional>
#include <memory>
#include <vector>

class QTcpSocket;

namespace dealingtest {
enum Role { RoleData = 0, RoleDealer = 1 };

struct Frame
{
    int role;
    int connection; // 1 for the first connection of that role, 2 for the next ...
    int type;
    QByteArray body;
};

// A whole frame as it travels.
QByteArray FrameBytes(int type, const QByteArray& body);
// The game-mode dealer's 70-byte user-information record of a new account
// followed by the login in UTF-16 and its zero unit (body of 213).
QByteArray UserInfoStepRecord(const QString& login);
// The login of a 141/164 body (the text before the first blank).
QString LoginOf(const QByteArray& loginBody);

class CFakeDealer : public QObject
{
    Q_OBJECT
public:
    using Reaction = std::function<void(CFakeDealer& dealer, const Frame& frame)>;

    CFakeDealer();
    ~CFakeDealer() override;

    bool Listen();
    // On the ports given (a server that comes back where it was).
    bool Listen(quint16 dataPort, quint16 dealerPort);
    quint16 Port(int role) const;

    // Called for every frame received, after it was recorded.
    void SetReaction(Reaction reaction) { m_reaction = std::move(reaction); }
    // Answers 141 and 164 with the game-mode dealer's login sequence.
    void UseGameModeLogin();
    // The frames answering a login of that role; 213 carries the login.
    static QList<QByteArray> GameModeLoginSequence(int role, const QString& login = QStringLiteral("GameMode"));

    void Send(int role, int type, const QByteArray& body = QByteArray());
    void SendRaw(int role, const QByteArray& bytes);
    void Close(int role);

    const QList<Frame>& Frames() const { return m_frames; }
    QList<Frame> FramesOf(int role) const;
    int Connections(int role) const { return m_accepted[role]; }
    bool IsConnected(int role) const;

signals:
    void frameReceived(int role, int type);
    void connectionAccepted(int role);
    void connectionClosed(int role);

private:
    void accept(int role);
    void read(int role);

    QTcpServer m_servers[2];
    QTcpSocket* m_sockets[2] = {nullptr, nullptr};
    std::unique_ptr<CFrameReader> m_readers[2];
    int m_accepted[2] = {0, 0};
    QList<Frame> m_frames;
    Reaction m_reaction;
};
} // namespace dealingtest
