// A scripted dealing server for tests: a data and a dealer listener on
// 127.0.0.1 (ports the system picks), frames read and written with the
// dealing protocol classes, every received frame recorded with its
// connection, per-test reactions, raw bytes and closes on demand, and the
// game-mode dealer's login sequence as a canned reaction. It answers no deal
// by itself: as a broker's dealer may, it holds an instant request's answer
// until the test sends it late (or never, nor to the cancel), requotes and
// lets the requote lapse without a word, and books deals that the terminal
// did not ask for.
#pragma once

#include "modules/dealing/protocol/idspacket.h"
#include "modules/dealing/protocol/wire.h"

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

// An instant request (190) as the dealer read it.
struct InstantAsk
{
    int requestId = 0;
    int operation = 0;
    int instrument = 0;
    qint64 amount = 0;
    int rate = 0;
};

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

    // ---- deals
    // The instant requests received, in order (a requote's repeat included).
    QList<InstantAsk> InstantAsks() const;
    // The execution (191) of a request received, at its own pair, amount
    // and rate, sent when the test says; false when no such request came.
    bool ExecuteLate(int requestId);
    // A requote (195) of the request; the dealer says nothing more when its
    // validity lapses.
    void Requote(int requestId, int validityMs, int rate);
    // A deal this terminal did not ask for (another terminal on the account,
    // the dealing desk): an instant execution (191) under a request id the
    // terminal never sent, or a request-quote deal's execution (178 of the
    // given deal operation, which carries no id).
    void BookInstantElsewhere(int instrument, qint64 amount, double rate);
    void BookQuoteElsewhere(int instrument, qint64 amount, double rate, int operation = 174);
    // The account's book as the dealer holds it now (another terminal on the
    // account dealt, the dealer set a limit or closed a position itself): a
    // whole position list of the given list packet on the given connection.
    void SendPositions(const std::vector<wire::Position>& positions, int packetType = wire::plExQnComm,
                       int role = RoleDealer);
    // A request id no terminal of this test sends.
    static int ForeignRequestId() { return 900001; }

    // ---- answers in float lots
    // Answers the last request-quote deal received (174, 175 or 176) as a
    // broker's dealer does: a 178 of its pair, side, rate and operation,
    // whose amount travels as float lots (units / 10,000 in a float32, so
    // 13,000 goes as 1.29999995). False when no such deal came.
    bool AnswerQuoteDealInFloatLots();
    // ---- a request's life across logins
    // Both connections dropped by the dealer (its own restart), whatever is out.
    void DropBoth();
    // The logins the session sends on its new connections answered as a
    // dealing server does, the data connection's position list being the
    // dealer's book as it stands (holding a deal that went out, or not);
    // false when the logins did not come.
    bool AnswerLoginsAgain(const std::vector<wire::Position>& book, int dealType, int loginsBefore = 1);
    // The market closes (106 on the dealer connection) with the given text.
    void PushNotWorkingTime(const QString& text = QStringLiteral("Not working time"));
    // The last execution sent again, byte for byte (the dealer's resend
    // after its own reconnection); false when none was sent.
    bool RepeatLastExecution();
    // An execution under the given request id of another pair and amount:
    // another terminal on the account whose ids count as this one's do.
    void ExecuteUnderId(int requestId, int instrument, qint64 amount, double rate);

    const QList<Frame>& Frames() const { return m_frames; }
    QList<Frame> FramesOf(int role) const;
    int Connections(int role) const { return m_accepted[role]; }
    bool IsConnected(int role) const;

    // ---- a request-quote deal answered late
    // The dealer left a request-quote deal (or close) and its cancel
    // unanswered, then executes it: the execution of that pair, as the
    // dealer books it (178 of the deal's operation), or as the practice
    // dealer answers (191 naming request -1).
    void ExecuteQuoteLate(int instrument, qint64 amount, double rate, int operation, bool instantForm);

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
    QByteArray m_lastExecution;
};
} // namespace dealingtest
