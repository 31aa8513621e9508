/*
 * Runs the server side of a line-based text protocol as a set of states. LineState takes one line
 * at a time from the stream, splits it into tokens and passes both on. ActiveState looks up the
 * first token and switches to the state mapped to it. A command state works at once in onEnter, or
 * collects a block up to its "." line, and then leaves through finish. Its answer is normally sent
 * in onExit, chosen by m_ok and only while m_answerPending is set, so both must be right before
 * the switch.
 */
#include "modkit/net/fxtextconnection.h"

#include <QString>

#include <algorithm>
#include <cstring>

namespace fx_common {

const char* const FxTextConnection::OK = "OK";
const char* const FxTextConnection::BAD = "BAD";
const char* const FxTextConnection::POINT = ".";
const char* const FxTextConnection::EMPTY_LINE = "";
const char* const FxTextConnection::USER = "USER";
const char* const FxTextConnection::HISN = "HISN";
const char* const FxTextConnection::HIST = "HIST";
const char* const FxTextConnection::OPT = "OPT";
const char* const FxTextConnection::LOPT = "LOPT";
const char* const FxTextConnection::STAR = "STAR";
const char* const FxTextConnection::STOP = "STOP";
const char* const FxTextConnection::START = "START";
const char* const FxTextConnection::QUIT = "QUIT";
const char* const FxTextConnection::HELLO = "HELO";
const char* const FxTextConnection::GET = "GET";

const char* const FxTextConnection::LineState::DEFAULT_ERROR_MSG = "unknown command";
const char* const FxTextConnection::LineState::UNKNOW_COMMAND_ERROR_MSG = "unknown command: ";
const char* const FxTextConnection::LineState::COMMAND_TOO_LONG = "command too long";
const char* const FxTextConnection::UserCommandState::INVALID_LOGIN_MESSAGE = "invalid login or password";

// The loop runs one step past the last character so that a token at the very end is closed too.
// "OPT a==b" gives "OPT", "a" and "b"; a line of separators alone gives no tokens. strchr also
// matches the terminating zero, so a zero byte inside the line separates as well.
FxTextConnection::Tokens FxTextConnection::tokenize(const std::string& line)
{
    Tokens tokens;
    size_t start = std::string::npos;
    for (size_t i = 0; i <= line.size(); ++i) {
        const bool separator = i == line.size() || std::strchr("= \r\n", line[i]) != nullptr;
        if (separator) {
            if (start != std::string::npos)
                tokens.emplace_back(line, start, i - start);
            start = std::string::npos;
        } else if (start == std::string::npos) {
            start = i;
        }
    }
    return tokens;
}

// ---- LineState

FxTextConnection::LineState::LineState(FxTextConnection& connection, int jobPolicy) : State(connection, jobPolicy)
{
}

bool FxTextConnection::LineState::processData(FxInDataStream& stream)
{
    std::string line;
    const unsigned taken = stream.readTo(line);
    if (taken == 0) {
        // No line end within the whole buffer: that line can never be read.
        if (stream.bufferedSize() >= stream.maximumCapacity()) {
            onError();
            return true;
        }
        return false;
    }
    // With CR LF counted, 197 characters make 199 bytes and pass, while 198 make 200 and are
    // refused. The line has already been taken from the stream, so reading goes on with the next
    // one.
    if (taken > kMaxLineBytes) {
        sendBad(COMMAND_TOO_LONG);
        return true;
    }
    onLineReceived(tokenize(line), line);
    m_timeout.makeTimeStamp();
    return true;
}

void FxTextConnection::LineState::sendBad(const std::string& message)
{
    text().writeLine(std::string(BAD) + " " + message);
}

// ---- ActiveState

FxTextConnection::ActiveState::ActiveState(FxTextConnection& connection, uint32_t timeoutSeconds, bool answerOkOnSwitch)
    : LineState(connection, JobRunNow), m_commands(11), m_answerOkOnSwitch(answerOkOnSwitch)
{
    m_timeout.setLength(timeoutSeconds);
}

void FxTextConnection::ActiveState::onLineReceived(const Tokens& tokens, const std::string& line)
{
    if (line.empty()) {
        sendBad(DEFAULT_ERROR_MSG);
        return;
    }
    State* target = nullptr;
    if (!tokens.empty()) {
        // The match is exact, case included. find is used because operator[] would add an entry
        // for each unknown word a client sends.
        auto found = m_commands.find(tokens.front());
        if (found != m_commands.end())
            target = found->second;
    }
    if (!target) {
        onUnknown(tokens, line);
        return;
    }
    FxTextConnection& connection = text();
    if (CommandState* command = dynamic_cast<CommandState*>(target)) {
        // The arguments must be in place before the switch, because a one-line command already
        // uses them in its onEnter.
        command->setup(tokens, line);
        connection.switchState(target);
        return;
    }
    // The answer follows the switch: once a client reads the "OK" to STAR,
    // whatever is posted for it is streamed. Only a close answers first.
    const bool closing = target == &connection.disconnectedState();
    if (closing && m_answerOkOnSwitch)
        connection.writeLine(OK);
    connection.switchState(target);
    if (!closing && m_answerOkOnSwitch)
        connection.writeLine(OK);
}

void FxTextConnection::ActiveState::onUnknown(const Tokens&, const std::string& line)
{
    sendBad(UNKNOW_COMMAND_ERROR_MSG + line);
}

// ---- CommandState

FxTextConnection::CommandState::CommandState(FxTextConnection& connection, bool autoAnswer)
    : LineState(connection, JobKeep), m_autoAnswer(autoAnswer)
{
}

void FxTextConnection::CommandState::setup(const Tokens& tokens, const std::string& line)
{
    m_line = line;
    // Drops the command word: "HIST a b" leaves "a" and "b". Without the check, begin() + 1 would
    // step past the end of an empty list.
    m_arguments.assign(tokens.empty() ? tokens.end() : tokens.begin() + 1, tokens.end());
}

void FxTextConnection::CommandState::onEnter(State* previous)
{
    // The way back is set anew on each entry, so a setReturnState made before the switch is
    // overwritten; a command that wants another target sets it while it runs.
    m_returnState = previous;
    m_answerPending = m_autoAnswer;
    m_ok = false;
    LineState::onEnter(previous);
}

// Sends the one answer still owed. A command that has answered by itself clears m_answerPending
// first, and nothing more goes out here.
void FxTextConnection::CommandState::onExit(State*)
{
    if (!m_answerPending)
        return;
    if (m_ok)
        sendOkMessage();
    else
        sendErrorMessage();
}

void FxTextConnection::CommandState::sendOkMessage()
{
    text().writeLine(OK);
    m_answerPending = false;
}

void FxTextConnection::CommandState::sendErrorMessage()
{
    sendBad(UNKNOW_COMMAND_ERROR_MSG + m_line);
    m_answerPending = false;
}

void FxTextConnection::CommandState::onError()
{
    // Cleared before the switch so that onExit does not send an answer on the way to the
    // disconnected state.
    m_answerPending = false;
    text().switchState(&text().disconnectedState());
}

void FxTextConnection::CommandState::finish()
{
    // Does nothing if the command has already moved the connection to another state, so that
    // switch is not undone.
    if (text().currentState() == this && m_returnState)
        text().switchState(m_returnState);
}

// ---- OneLineCommandState

FxTextConnection::OneLineCommandState::OneLineCommandState(FxTextConnection& connection, bool autoAnswer,
                                                           int argumentCount)
    : CommandState(connection, autoAnswer), m_argumentCount(argumentCount)
{
}

void FxTextConnection::OneLineCommandState::onEnter(State* previous)
{
    CommandState::onEnter(previous);
    // The whole command runs during entry and needs no further input. m_ok must be stored before
    // finish, as onExit reads it.
    m_ok = processCommand(m_arguments, m_line);
    finish();
}

bool FxTextConnection::OneLineCommandState::processCommand(const Tokens& arguments, const std::string&)
{
    if (m_argumentCount >= 0 && arguments.size() != size_t(m_argumentCount)) {
        // A wrong count is answered with BAD even by a command built without automatic answers.
        // With a count of 2, "USER a" ends here and the login check is not reached.
        m_answerPending = true;
        return false;
    }
    return processCommand(arguments);
}

// ---- UserCommandState

FxTextConnection::UserCommandState::UserCommandState(FxTextConnection& connection, State* afterLogin)
    : OneLineCommandState(connection, true, 2), m_afterLogin(afterLogin)
{
}

bool FxTextConnection::UserCommandState::processCommand(const Tokens& arguments)
{
    if (!text().checkLogin(arguments[0], arguments[1]))
        return false;
    // Only a successful login changes the way on; after a failure the connection returns to the
    // state it came from. Both indexes above rely on the count of 2 set in the constructor.
    m_returnState = m_afterLogin;
    return true;
}

void FxTextConnection::UserCommandState::sendErrorMessage()
{
    sendBad(INVALID_LOGIN_MESSAGE);
    m_answerPending = false;
}

// ---- BlockAnswerCommand

bool FxTextConnection::BlockAnswerCommand::processCommand(const Tokens& arguments)
{
    // Makes a failed fillData end in an error answer from onExit. On success OK, the lines and the
    // point are written here, and the flag is cleared so that no second OK follows.
    m_answerPending = true;
    std::list<std::string> lines;
    if (!fillData(arguments, lines))
        return false;
    FxTextConnection& connection = text();
    connection.writeLine(OK);
    for (const std::string& line : lines)
        connection.writeLine(line);
    connection.writeLine(POINT);
    m_answerPending = false;
    return true;
}

// ---- BlockCommand

void FxTextConnection::BlockCommand::onEnter(State* previous)
{
    m_lines.clear();
    m_received = 0;
    CommandState::onEnter(previous);
}

namespace {
// Only the first token counts: "." and ". x" both end a block, while ".5" is an ordinary line.
bool endsBlock(const FxTextConnection::Tokens& tokens, const std::string& line)
{
    return !line.empty() && !tokens.empty() && tokens.front() == FxTextConnection::POINT;
}
} // namespace

void FxTextConnection::BlockCommand::onLineReceived(const Tokens& tokens, const std::string& line)
{
    if (endsBlock(tokens, line)) {
        m_ok = onBlockReceived(m_lines);
        m_lines.clear();
        finish();
        return;
    }
    if (++m_received > kMaxBlockLines) {
        onError();
        return;
    }
    m_lines.push_back(line);
}

// ---- SplitBlockCommand

FxTextConnection::SplitBlockCommand::SplitBlockCommand(FxTextConnection& connection, bool autoAnswer, size_t tokenCount)
    : CommandState(connection, autoAnswer), m_tokenCount(tokenCount)
{
}

void FxTextConnection::SplitBlockCommand::onEnter(State* previous)
{
    m_lines.clear();
    m_received = 0;
    m_allValid = true;
    CommandState::onEnter(previous);
}

void FxTextConnection::SplitBlockCommand::onLineReceived(const Tokens& tokens, const std::string& line)
{
    if (endsBlock(tokens, line)) {
        // One line with a wrong token count spoils the whole block: onBlockReceived is then not
        // called and m_ok is false. The lines after it are still read up to ".", or they would be
        // taken for commands.
        m_ok = m_allValid && onBlockReceived(m_lines);
        m_lines.clear();
        finish();
        return;
    }
    // Counts lines with a wrong token count too, although they are not stored, so an endless run
    // of them also reaches the limit.
    if (++m_received > kMaxBlockLines) {
        onError();
        return;
    }
    if (tokens.size() == m_tokenCount)
        m_lines.push_back(tokens);
    else
        m_allValid = false;
}

// ---- connection

FxTextConnection::FxTextConnection(WorkingThread& thread, Owner& owner, const std::shared_ptr<FxServerSocket>& socket,
                                   State* initial, const std::string& greeting, unsigned initialSize, unsigned minimum,
                                   unsigned maximum, unsigned step)
    : StateBasedServerConnection(thread, owner, socket, FxInDataStream::LineMode, initial, initialSize, minimum,
                                 maximum, step)
{
    writeLine(greeting);
}

// The base class accepts any pair; a subclass overrides this to decide by itself. UserCommandState
// calls it with the two arguments of the line.
bool FxTextConnection::checkLogin(const std::string&, const std::string&)
{
    return true;
}

bool FxTextConnection::refusedLine(const char* line, size_t length)
{
    if (!std::memchr(line, '\r', length) && !std::memchr(line, '\n', length))
        return false;
    // A text from outside that reached this far would end the line early and
    // forge the next one; the peer gets nothing rather than a forged line.
    std::string shown(line, std::min<size_t>(length, 80));
    // Keeps the log entry on one line: "a\r\nb" is shown as "a||b". Only the first 80 bytes are
    // shown, so the line end that caused the refusal may lie beyond them.
    std::replace(shown.begin(), shown.end(), '\r', '|');
    std::replace(shown.begin(), shown.end(), '\n', '|');
    workingThread().log().addMessage(
        QStringLiteral("Error in <FxTextConnection::writeLine> line end inside a line refused: ") +
            QString::fromLatin1(shown.data(), int(shown.size())),
        0);
    return true;
}

void FxTextConnection::writeLine(const std::string& line)
{
    if (refusedLine(line.data(), line.size()))
        return;
    FxInDataStreamPtr current = stream();
    if (current)
        current->write(line);
}

void FxTextConnection::writeLine(const char* line)
{
    if (line && refusedLine(line, std::strlen(line)))
        return;
    FxInDataStreamPtr current = stream();
    if (current)
        current->writeCStr(line);
}

// refusedLine cannot be used here, because the joined text holds line ends on purpose.
void FxTextConnection::writeLines(const std::string& lines)
{
    FxInDataStreamPtr current = stream();
    if (current)
        current->write(lines);
}

} // namespace fx_common
