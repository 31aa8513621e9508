// Stand-ins of the dealer's surroundings for the server tests: a host with
// its own log and subscription record, and deal operations that write one
// line per call with the fields they were given.
#pragma once

#include "modules/replaydealing/mainworker.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include <atomic>
#include <stdexcept>

namespace dealertest {

// Plays two parts for a worker: the host it reports to and the quote subscriber it asks the host
// for. Port errors are kept in a list under a mutex and subscriptions are only counted, in
// atomics, so a test can read both while server threads run.
class StubHost : public gmdealer::WorkerHost, public gmdealer::QuoteSubscriber
{
public:
    // The temporary with the path's local bytes lives until the messLog constructor returns, which
    // is as long as the pointer is needed here.
    explicit StubHost(const QString& logPath) : m_log("GmDealing", logPath.toLocal8Bit().constData(), 3) {}

    void ErrorStartServer(unsigned port) override
    {
        QMutexLocker lock(&m_mutex);
        m_errors << port;
    }
    // Returning the host itself leads the subscriptions to the two counters below.
    gmdealer::QuoteSubscriber* quoteSubscriber() override { return this; }
    gmdealer::DealingParameters parameters() const override { return gmdealer::DealingParameters(); }
    messLog& log() override { return m_log; }
    // Both arguments are ignored and no quote is ever delivered from here, so a test has to push
    // the quotes it needs.
    void subscribe(void*, coreNameInstrument&) override { ++subscribed; }
    void unsubscribe(void*, coreNameInstrument&) override { ++unsubscribed; }

    QList<unsigned> errors()
    {
        // Detached under the lock, as Recorder::lines() says.
        QMutexLocker lock(&m_mutex);
        QList<unsigned> copy = m_errors;
        copy.detach();
        return copy;
    }
    std::atomic<int> subscribed{0};
    std::atomic<int> unsubscribed{0};

private:
    messLog m_log;
    QMutex m_mutex;
    QList<unsigned> m_errors;
};

// An append-only list of text lines shared by a test and the server's threads. Lines stand in the
// order in which their writers got the mutex, so comparing the whole list also checks the order of
// the calls.
class Recorder
{
public:
    void add(const QString& line)
    {
        QMutexLocker lock(&m_mutex);
        m_lines << line;
    }
    QStringList lines()
    {
        // A copy of its own, made under the lock: a shared one would be let
        // go outside it while the worker appends, and Qt checks whether a
        // list is shared without ordering that check after the release.
        QMutexLocker lock(&m_mutex);
        QStringList copy = m_lines;
        copy.detach();
        return copy;
    }

private:
    QMutex m_mutex;
    QStringList m_lines;
};

// Turns each call into one line of the method's name, the account's name and chosen fields,
// separated by spaces. It books nothing and sends nothing, so a test sees what the server passed
// on and nothing of a desk's own behaviour.
class RecordingOperations : public gmdealer::DealOperations
{
public:
    explicit RecordingOperations(Recorder& recorder) : m_recorder(recorder) {}

    // The last argument is left unnamed and does not appear in the line. The amount is printed
    // with up to six significant digits: 150 gives "150", but 1234567 would give "1.23457e+06".
    void AddOperation(main_client::CMainClient* account, const wire::RequestNlfQuarne& request, int type, int state,
                      int) override
    {
        m_recorder.add(QStringLiteral("AddOperation %1 %2 %3 %4 %5")
                           .arg(name(account))
                           .arg(request.instrumentId)
                           .arg(double(request.amount))
                           .arg(type)
                           .arg(state));
    }
    void AddPosition(main_client::CMainClient* account, const wire::PositionQNAddEx& record) override
    {
        deal("AddPosition", account, record);
    }
    void ChangePosition(main_client::CMainClient* account, const wire::PositionQNAddEx& record) override
    {
        deal("ChangePosition", account, record);
    }
    void DeletePosition(main_client::CMainClient* account, const wire::PositionQNAddEx& record) override
    {
        deal("DeletePosition", account, record);
    }
    void ChangeLimit(main_client::CMainClient* account, const wire::PositionQNAddEx& record) override
    {
        deal("ChangeLimit", account, record);
    }
    void ChangeQuoteType(main_client::CMainClient* account, const wire::ChangeQuoteTypeInfo& info) override
    {
        m_recorder.add(QStringLiteral("ChangeQuoteType %1 %2 %3 %4")
                           .arg(name(account))
                           .arg(info.requestId)
                           .arg(info.dealType)
                           .arg(info.range));
    }
    // Each flag is first joined with its limit, as in "1/40", so that the pair fills a single
    // place in the line and a limit can't be read without its flag.
    void InstantExecute(main_client::CMainClient* account, const wire::InstantExecuteInfo& info) override
    {
        m_recorder.add(QStringLiteral("InstantExecute %1 %2 %3 %4 %5 %6 %7 %8 %9")
                           .arg(name(account))
                           .arg(info.requestId)
                           .arg(info.operation)
                           .arg(info.instrumentId)
                           .arg(info.amount)
                           .arg(info.rate)
                           .arg(QStringLiteral("%1/%2").arg(info.profitFlag).arg(info.profitLimit))
                           .arg(QStringLiteral("%1/%2").arg(info.lossFlag).arg(info.lossLimit))
                           .arg(info.word38));
    }
    void InstantExecuteProcessed(main_client::CMainClient* account,
                                 const wire::InstantExecuteProcessedInfo& info) override
    {
        m_recorder.add(QStringLiteral("InstantExecuteProcessed %1 %2 %3")
                           .arg(name(account))
                           .arg(info.requestId)
                           .arg(info.instrumentId));
    }
    // The number -1 makes the operation throw before anything is recorded, which gives a test a
    // way to have an operation fail inside the server. Other numbers leave a line.
    void CloseDeadPosition(main_client::CMainClient* account, int32_t number) override
    {
        if (number == -1)
            throw std::runtime_error("dead position refused");
        m_recorder.add(QStringLiteral("CloseDeadPosition %1 %2").arg(name(account)).arg(number));
    }
    // The balance is written with exactly two decimals, so 1000 reads "1000.00".
    void ChangeDepo(main_client::CMainClient* account, float balance) override
    {
        m_recorder.add(QStringLiteral("ChangeDepo %1 %2").arg(name(account)).arg(double(balance), 0, 'f', 2));
    }
    void SendChangeDepoReject(main_client::CMainClient* account) override
    {
        m_recorder.add(QStringLiteral("SendChangeDepoReject %1").arg(name(account)));
    }
    void GetReport(main_client::CMainClient* account, const wire::OperatHeadReportFIO& head, bool byType) override
    {
        m_recorder.add(QStringLiteral("GetReport %1 %2 %3 %4 %5")
                           .arg(name(account))
                           .arg(head.reportId)
                           .arg(head.from)
                           .arg(head.to)
                           .arg(byType ? "byType" : "full"));
    }
    void DeleteOperationForClient(main_client::CMainClient* account) override
    {
        if (account)
            m_recorder.add(QStringLiteral("DeleteOperationForClient %1").arg(name(account)));
    }

private:
    static QString name(main_client::CMainClient* account)
    {
        return account ? account->getName() : QStringLiteral("<none>");
    }
    // Builds the common line of the four calls that carry a deal record, for example "AddPosition
    // A 1 1.5 13050 -1 -1": name, account, instrument, lots, rate, profit limit, loss limit. The
    // record's time and flag are not written, so a difference in them goes unseen.
    void deal(const char* what, main_client::CMainClient* account, const wire::PositionQNAddEx& record)
    {
        m_recorder.add(QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                           .arg(QLatin1String(what))
                           .arg(name(account))
                           .arg(record.instrumentId)
                           .arg(double(record.lots))
                           .arg(double(record.rate))
                           .arg(record.profitLimit)
                           .arg(record.lossLimit));
    }

    // Held by reference, so the recorder has to outlive the operations and whatever server owns
    // them.
    Recorder& m_recorder;
};

} // namespace dealertest
