/*
 * Plays the server end of the client's data and dealer connections on the local host, with one
 * listening server, one current socket and one frame reader per role. Incoming bytes pass from
 * read() through the role's reader into m_frames, then to the reaction if one is set, and last to
 * the frameReceived signal. The answering methods search m_frames for what the client asked, build
 * a body and send it through Send() or SendRaw(). Nothing moves unless the event loop runs, so a
 * test has to let it turn between an action and its check.
 */
#include "modules/dealing/tests/common/fakedealer.h"

#include "modules/dealing/protocol/bytes.h"
#include "modules/dealing/protocol/idsexception.h"
#include "modules/dealing/protocol/scrambler.h"
#include "modules/dealing/protocol/wire.h"
#include "modules/dealing/tests/common/scripts.h"

#include <QTcpSocket>
#include <QTest>

#include <cmath>
#include <cstring>

namespace dealingtest {
namespace {
// Names are cut at seven characters, and strncpy fills shorter ones with zeros up to there. symbol
// is copied as six bytes with no look for a terminator, so it must hold at least six.
wire::Instrum instrument(const char* name, const char* second, int scale, int usdQuote, int digits, int id,
                         const char* symbol)
{
    wire::Instrum r;
    std::strncpy(r.name, name, 7);
    std::strncpy(r.secondName, second, 7);
    r.pointScale = uint16_t(scale);
    r.usdQuote = uint8_t(usdQuote);
    r.digits = uint8_t(digits);
    r.id = uint8_t(id);
    std::memcpy(r.symbol, symbol, 6);
    return r;
}

// Writes one 16-bit unit per QChar and a zero unit after them: "Gold" gives five units, and an
// empty text still gives the terminator.
QByteArray utf16z(const QString& text)
{
    std::vector<unsigned char> out;
    dealproto::ByteWriter w(out);
    for (const QChar c : text)
        w.u16(c.unicode());
    w.u16(0);
    return bytesOf(out);
}
} // namespace

// The frame is four bytes longer than its body, so an empty body still travels as a four-byte
// frame.
QByteArray FrameBytes(int type, const QByteArray& body)
{
    CIdsPacket packet(type, body.constData(), body.size());
    QByteArray out(body.size() + 4, 0);
    int size = out.size();
    packet.CreateOutPacket(reinterpret_cast<unsigned char*>(out.data()), size);
    return out;
}

QByteArray UserInfoStepRecord(const QString& login)
{
    std::vector<unsigned char> b;
    dealproto::ByteWriter w(b);
    w.i64(1000); // minimum amount
    w.i64(50000000); // maximum amount
    w.i64(1000); // amount step
    w.f64(5000.0); // start deposit
    w.f64(0.0); // one-off commission: a module parameter, 0 in the tests
    w.f64(0.15);
    w.i32(100); // leverage divisor
    w.f64(0.0); // limit figure: a module parameter, 0 in the tests
    w.i32(1); // game account
    w.i32(1); // service kind
    w.u8(1); // account kind
    // Counts the characters without the terminator utf16z adds: "demo" writes 4 here and five
    // units after it. The count is one byte, so a login must stay below 256 characters.
    w.u8(uint8_t(login.size()));
    return bytesOf(b) + utf16z(login);
}

// Skips two leading bytes, decrypts the rest and keeps what stands before the first space: "demo
// secret" gives "demo". Without a space the whole text is the login; a body of two bytes or less
// gives an empty string.
QString LoginOf(const QByteArray& loginBody)
{
    if (loginBody.size() <= 2)
        return QString();
    QByteArray plain(loginBody.size() - 2 + 1, 0);
    Decrypt(loginBody.constData() + 2, unsigned(loginBody.size() - 2), plain.data());
    plain.truncate(loginBody.size() - 2);
    return QString::fromLocal8Bit(plain.left(plain.indexOf(' ') < 0 ? plain.size() : plain.indexOf(' ')));
}

// Both roles get 192, 172, 206 and 172 first and 207 last; what lies between depends on the role.
// A role other than RoleData takes the dealer's branch, where login is not used.
QList<QByteArray> CFakeDealer::GameModeLoginSequence(int role, const QString& login)
{
    std::vector<unsigned char> b;
    dealproto::ByteWriter w(b);
    w.i32(1); // session id
    w.u16(2); // account type word
    w.u8(22); // first byte of a new account's trader options
    const QByteArray loginAccept = bytesOf(b);

    // The writer appends to b, so b is emptied before the next record; otherwise the login
    // answer's bytes would stand at the head of the version body.
    b.clear();
    w.u16(1);
    w.u16(17);
    w.u16(0);
    w.u32(44);
    const QByteArray version = bytesOf(b);

    const QByteArray options(1, char(10));
    QList<QByteArray> frames;
    frames << FrameBytes(192, loginAccept) << FrameBytes(172, version) << FrameBytes(206, QByteArray())
           << FrameBytes(172, version);
    if (role == RoleData) {
        const QByteArray userInfo = UserInfoStepRecord(login);
        b.clear();
        instrument("EUR", "", 10000, 1, 4, 1, "EURUSD").write(w);
        instrument("CHF", "", 10000, 0, 4, 0, "USDCHF").write(w);
        instrument("EURJPY", "JPY", 100, 0, 2, 4, "EURJPY").write(w);
        const QByteArray instruments = bytesOf(b);
        b.clear();
        w.i32(203);
        w.i32(0);
        w.u16(0);
        const QByteArray tariff = bytesOf(b) + utf16z(QStringLiteral("Gold"));
        // The 209 frame carries the open positions, so its empty body logs the client in with an
        // empty book. AnswerLoginsAgain fills the same frame from its book.
        frames << FrameBytes(213, userInfo) << FrameBytes(90, instruments) << FrameBytes(209, QByteArray())
               << FrameBytes(208, options) << FrameBytes(212, tariff);
    } else {
        b.clear();
        w.i32(-1);
        w.i16(1);
        w.i16(-1);
        w.i16(0);
        w.i16(99);
        frames << FrameBytes(185, bytesOf(b)) << FrameBytes(208, options);
    }
    frames << FrameBytes(207, QByteArray());
    return frames;
}

CFakeDealer::CFakeDealer()
{
    // The role doubles as the array index. The lambda captures it by value, as the loop variable
    // is gone when a connection arrives.
    for (int role = 0; role < 2; ++role) {
        m_readers[role] = std::make_unique<CFrameReader>();
        connect(&m_servers[role], &QTcpServer::newConnection, this, [this, role] { accept(role); });
    }
}

CFakeDealer::~CFakeDealer()
{
    for (QTcpSocket*& socket : m_sockets) {
        if (socket) {
            // abort() can emit disconnected at once, so the handlers are cut off first; otherwise
            // connectionClosed would go out from an object being destroyed.
            socket->disconnect(this);
            socket->abort();
            delete socket;
            socket = nullptr;
        }
    }
}

bool CFakeDealer::Listen()
{
    // Port 0 lets the system pick a free port for each server; Port() tells which one it was.
    return Listen(0, 0);
}

bool CFakeDealer::Listen(quint16 dataPort, quint16 dealerPort)
{
    // The dealer port is not tried when the data port fails, and the answer is true just when both
    // listen.
    return m_servers[RoleData].listen(QHostAddress::LocalHost, dataPort) &&
        m_servers[RoleDealer].listen(QHostAddress::LocalHost, dealerPort);
}

quint16 CFakeDealer::Port(int role) const
{
    return m_servers[role].serverPort();
}

void CFakeDealer::UseGameModeLogin()
{
    SetReaction([](CFakeDealer& dealer, const Frame& frame) {
        // 141 and 164 are the login requests; frames of other types get no answer from this
        // reaction.
        if (frame.type != 141 && frame.type != 164)
            return;
        // The role comes from the port, not from the packet type.
        QByteArray all;
        for (const QByteArray& bytes : GameModeLoginSequence(frame.role, LoginOf(frame.body)))
            all += bytes;
        // The whole sequence goes out in one write, so the client may find many frames in a single
        // read and has to split them itself.
        dealer.SendRaw(frame.role, all);
    });
}

// The newest connection of a role replaces the one before it. The old socket's handlers are
// removed before abort(), so a replacement is not reported as connectionClosed, and deleteLater()
// keeps the object alive for calls still running in it.
void CFakeDealer::accept(int role)
{
    while (QTcpSocket* incoming = m_servers[role].nextPendingConnection()) {
        if (m_sockets[role]) {
            m_sockets[role]->disconnect(this);
            m_sockets[role]->abort();
            m_sockets[role]->deleteLater();
        }
        m_sockets[role] = incoming;
        // Half a frame left over from the old connection would otherwise be joined to the first
        // bytes of the new one.
        m_readers[role]->reset();
        ++m_accepted[role];
        connect(incoming, &QTcpSocket::readyRead, this, [this, role] { read(role); });
        connect(incoming, &QTcpSocket::disconnected, this, [this, role, incoming] {
            // A socket that closed stays in m_sockets until the next connection replaces it, so a
            // non-null pointer does not mean connected.
            if (m_sockets[role] == incoming)
                emit connectionClosed(role);
        });
        emit connectionAccepted(role);
    }
}

void CFakeDealer::read(int role)
{
    QTcpSocket* socket = m_sockets[role];
    if (!socket)
        return;
    const QByteArray bytes = socket->readAll();
    // Taken before feeding, so that the frames of this read keep the number of the connection they
    // came on, even if a reaction runs the event loop and a new client is accepted.
    const int connection = m_accepted[role];
    try {
        m_readers[role]->feed(bytes.constData(), bytes.size(), [&](const CIdsStreamPacket& packet) {
            Frame frame{role, connection, packet.type(),
                        QByteArray(reinterpret_cast<const char*>(packet.bodyData()), packet.bodyLength())};
            // Stored before the reaction runs, so a reaction that searches the frames, as
            // ExecuteLate does, finds the one it is answering. The signal comes after the
            // reaction.
            m_frames << frame;
            if (m_reaction)
                m_reaction(*this, frame);
            emit frameReceived(role, frame.type);
        });
    } catch (const ProtocolException&) {
        // Bytes that cannot be read are kept as a frame of type -1 holding the whole chunk,
        // including any good frames at its start that are already recorded.
        m_frames << Frame{role, connection, -1, bytes};
        emit frameReceived(role, -1);
    }
}

void CFakeDealer::Send(int role, int type, const QByteArray& body)
{
    // An execution as it travels, for a later resend of it.
    if (role == RoleDealer && type == 191)
        m_lastExecution = FrameBytes(type, body);
    // Bytes given straight to SendRaw do not become the last execution; a 191 for the dealer role
    // must pass through here for RepeatLastExecution to find it.
    SendRaw(role, FrameBytes(type, body));
}

// Without a socket for the role the bytes are dropped silently. flush() hands them to the system
// now, as far as it takes them, instead of at the next turn of the event loop.
void CFakeDealer::SendRaw(int role, const QByteArray& bytes)
{
    if (m_sockets[role]) {
        m_sockets[role]->write(bytes);
        m_sockets[role]->flush();
    }
}

void CFakeDealer::Close(int role)
{
    // Unlike abort(), this lets bytes already written go out before the connection closes.
    if (m_sockets[role])
        m_sockets[role]->disconnectFromHost();
}

QList<InstantAsk> CFakeDealer::InstantAsks() const
{
    QList<InstantAsk> out;
    for (const Frame& frame : m_frames) {
        // The five fields below take 4 + 1 + 1 + 8 + 4 = 18 bytes, so a shorter 190 body is passed
        // over rather than read past its end.
        if (frame.role != RoleDealer || frame.type != 190 || frame.body.size() < 18)
            continue;
        dealproto::ByteReader in(reinterpret_cast<const unsigned char*>(frame.body.constData()), 18);
        InstantAsk ask;
        ask.requestId = in.i32();
        ask.operation = in.u8();
        ask.instrument = in.u8();
        ask.amount = in.i64();
        ask.rate = in.i32();
        out << ask;
    }
    return out;
}

bool CFakeDealer::ExecuteLate(int requestId)
{
    const QList<InstantAsk> asks = InstantAsks();
    // Searched from the newest back: if an id was used twice, for example before and after a new
    // login, the later ask is executed, at the amount and rate it named.
    for (int i = asks.size() - 1; i >= 0; --i) {
        const InstantAsk& ask = asks[i];
        if (ask.requestId != requestId)
            continue;
        Send(RoleDealer, 191, InstantResultBody(ask.requestId, ask.instrument, ask.amount, ask.rate));
        return true;
    }
    return false;
}

void CFakeDealer::Requote(int requestId, int validityMs, int rate)
{
    Send(RoleDealer, 195, RequoteBody(requestId, validityMs, rate));
}

void CFakeDealer::BookInstantElsewhere(int instrument, qint64 amount, double rate)
{
    // The id does not come from a recorded ask. As a 191 sent through Send, this also becomes the
    // execution RepeatLastExecution resends.
    Send(RoleDealer, 191, InstantResultBody(ForeignRequestId(), instrument, amount, rate));
}

void CFakeDealer::BookQuoteElsewhere(int instrument, qint64 amount, double rate, int operation)
{
    Send(RoleDealer, 178, ChangeBody(178, instrument, amount, rate, operation));
}

// packetType chooses both the record layout and the frame's type, so the two cannot differ. An
// empty list still sends a frame, with an empty body.
void CFakeDealer::SendPositions(const std::vector<wire::Position>& positions, int packetType, int role)
{
    std::vector<unsigned char> body;
    dealproto::ByteWriter out(body);
    for (const wire::Position& position : positions)
        wire::WritePosition(out, packetType, position);
    Send(role, packetType, bytesOf(body));
}

// Covers all connections of the role so far, in order of arrival, with the unreadable chunks of
// type -1 among them.
QList<Frame> CFakeDealer::FramesOf(int role) const
{
    QList<Frame> out;
    for (const Frame& frame : m_frames)
        if (frame.role == role)
            out << frame;
    return out;
}

bool CFakeDealer::IsConnected(int role) const
{
    return m_sockets[role] && m_sockets[role]->state() == QAbstractSocket::ConnectedState;
}

// ---- answers in float lots

bool CFakeDealer::AnswerQuoteDealInFloatLots()
{
    // Answers the newest quote deal, a frame of type 174 to 176. The body must have 43 bytes,
    // though just the first nine are read: instrument, amount and rate.
    for (int i = m_frames.size() - 1; i >= 0; --i) {
        const Frame& frame = m_frames[i];
        if (frame.role != RoleDealer || frame.type < 174 || frame.type > 176 || frame.body.size() < 43)
            continue;
        dealproto::ByteReader in(reinterpret_cast<const unsigned char*>(frame.body.constData()), 9);
        const int instrument = in.u8();
        // The deal names its amount in the same float lots: the dealer books
        // the whole units it means and writes them back as float lots.
        const qint64 units = qint64(std::llround(double(in.f32()) * 10000.0));
        // Rounding matters above: 0.7 as a float lies just below 0.7 and gives about 6999.9999,
        // which a plain cast would turn into 6999 instead of 7000 units.
        wire::Change c;
        c.instrumentId = uint8_t(instrument);
        c.amount = units;
        // The reader moves on with each call, so the rate must be read after the amount.
        c.rate = double(in.f32());
        c.operation = uint8_t(frame.type);
        std::vector<unsigned char> body;
        dealproto::ByteWriter out(body);
        wire::WriteChange(out, wire::clPosEx, c);
        Send(RoleDealer, 178, bytesOf(body));
        return true;
    }
    return false;
}

// ---- a request-quote deal answered late

void CFakeDealer::ExecuteQuoteLate(int instrument, qint64 amount, double rate, int operation, bool instantForm)
{
    if (!instantForm) {
        Send(RoleDealer, 178, ChangeBody(178, instrument, amount, rate, operation));
        return;
    }
    std::vector<unsigned char> b;
    dealproto::ByteWriter w(b);
    wire::Change change;
    change.instrumentId = uint8_t(instrument);
    change.amount = amount;
    change.rate = rate;
    change.operation = uint8_t(operation);
    // No request id of an ask is given back here: the 191 form carries -1 in its place.
    change.requestId = -1;
    wire::WriteChange(w, 191, change);
    Send(RoleDealer, 191, bytesOf(b));
}

// ---- a request's life across logins

void CFakeDealer::DropBoth()
{
    Close(RoleData);
    Close(RoleDealer);
}

// Waits up to 15 seconds until both roles have more logins than loginsBefore, then answers them
// with book as the open positions. With loginsBefore 1, a second login is needed on each
// connection. On a timeout it sends nothing and returns false. A reaction that also answers
// logins, such as UseGameModeLogin's, would give the client a second sequence.
bool CFakeDealer::AnswerLoginsAgain(const std::vector<wire::Position>& book, int dealType, int loginsBefore)
{
    auto logins = [this](int role) {
        int n = 0;
        for (const Frame& f : m_frames)
            n += f.role == role && f.type == (role == RoleData ? 141 : 164);
        return n;
    };
    // The wait runs the event loop, which lets accept() and read() add the new logins to m_frames
    // meanwhile.
    if (!QTest::qWaitFor([&] { return logins(RoleData) > loginsBefore && logins(RoleDealer) > loginsBefore; },
                         15000))
        return false;
    std::vector<unsigned char> body;
    dealproto::ByteWriter out(body);
    for (const wire::Position& position : book)
        wire::WritePosition(out, 209, position);
    // The dealer's login answer leaves before the data sequence and the rest of its frames after
    // it. The two sockets are independent, so the client may still see them interleaved.
    Send(RoleDealer, 192, LoginAnswer(7, 2, 0x20));
    const QList<QPair<int, QByteArray>> data = {{192, LoginAnswer(7, 2, 0x20)},
                                                {172, Version(1, 2, 3, 45)},
                                                {206, {}},
                                                {90, ThreeInstruments()},
                                                {209, bytesOf(body)},
                                                {213, UserInfoStepRecord(QStringLiteral("demo"))},
                                                {208, QByteArray(1, char(2))},
                                                {212, Tariff(204, QStringLiteral("Platinum"))},
                                                {207, {}}};
    for (const auto& f : data)
        Send(RoleData, f.first, f.second);
    const QList<QPair<int, QByteArray>> deal = {{172, Version(1, 2, 3, 46)},
                                                {206, {}},
                                                {185, MarketRanges(-1, dealType, -1, 2, 99)},
                                                {208, QByteArray(1, char(8))},
                                                {207, {}}};
    for (const auto& f : deal)
        Send(RoleDealer, f.first, f.second);
    return true;
}

void CFakeDealer::PushNotWorkingTime(const QString& text)
{
    Send(RoleDealer, 106, Utf16(text));
}

bool CFakeDealer::RepeatLastExecution()
{
    if (m_lastExecution.isEmpty())
        return false;
    // Sends the stored bytes unchanged, also on a connection made after the first sending. True
    // means there was an execution to repeat, not that a client received it.
    SendRaw(RoleDealer, m_lastExecution);
    return true;
}

// Takes id, amount and rate from the caller without looking for a matching ask, where ExecuteLate
// requires one.
void CFakeDealer::ExecuteUnderId(int requestId, int instrument, qint64 amount, double rate)
{
    Send(RoleDealer, 191, InstantResultBody(requestId, instrument, amount, rate));
}
} // namespace dealingtest
