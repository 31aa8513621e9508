// The common base of the quote clients: cutting received bytes into protocol
// lines, the queue of jobs run one at a time, and the expected answers.
#pragma once

#include "modkit/records/quoterecords.h"
#include "modules/quotes/transport/clientbase.h"
#include "modules/quotes/transport/linereaders.h"
#include "modules/quotes/transport/reportdata.h"
#include "modules/quotes/transport/zlibpacket.h"

#include <QRecursiveMutex>

#include <list>

namespace quotes {

class fxBaseJob
{
public:
    enum Type { HistoryJob = 0, CommandJob = 1 };
    enum State { New = 0, Started = 1, Done = 2 };
    explicit fxBaseJob(int type) : typeJobs(type) {}
    virtual ~fxBaseJob() = default;
    virtual bool isIdenticalName(const coreNameInstrument&) const { return false; }
    virtual void fillReportData(reportData*) const {}

    int32_t typeJobs;
    int32_t state = New;
};

class oneUnitCommand : public fxBaseJob
{
public:
    enum Operation { Subscribe = 0, Unsubscribe = 1, RefreshLast = 2 };
    oneUnitCommand(const coreNameInstrument& name, int operation)
        : fxBaseJob(CommandJob), instrument(name), TypeOpJob(operation)
    {
    }
    coreNameInstrument instrument;
    int32_t TypeOpJob;
};

class AbstractTransportClient : public ClientBase
{
public:
    // A line longer than this (or a partial line that grows beyond it) is
    // skipped alone: its bytes are dropped up to its LF as they arrive, so a
    // peer that never sends LF does not grow memory, and the lines after it
    // are read as ever. No line of the protocol comes near it.
    enum { MaxLineLength = 64 * 1024 };
    enum Marker { Plain = 0, ScanForStream = 1, StreamFound = 2 };

    AbstractTransportClient(void* owner, RemoteSession& session, int workState);
    ~AbstractTransportClient() override;

    void onDataReceived() override;
    void onConnected() override;
    void onDisconnected() override;
    bool checkProxyAnswer() override;

    fxBaseJob* getCurrentJob();
    void clearCurrentJob();
    fxBaseJob* setNewCurrJob();
    void addJob(fxBaseJob* job);
    void clearJobs();
    void markCurrentJobDone();
    int countJobs();
    bool ifJobExists(const coreNameInstrument& instrument);

    void pushDataFromSession();
    // Received bytes, cut into lines as they complete.
    void pushData(const char* data, int length);
    // Gathers the state of the running history job and posts it to the
    // status-bar indicator (an update, or a release when no job is left).
    void fillReportData(reportData* report, bool flag);
    virtual int getCountHistJob();
    virtual void CreateStausStrData() {}
    reportData currentReport();

    int clientState() const { return m_clientState; }
    void setCompressionMarker(int marker) { m_marker = marker; }
    CZLibPacket& packet() { return m_packet; }

protected:
    // Consumes complete lines of data and answers the count consumed; the
    // default cuts lines and hands each to handleLine.
    virtual int processPackage(const char* data, int length);
    // One line with its LF; false stops the cutting (the line stays). A line
    // longer than MaxLineLength never comes here.
    virtual bool handleLine(const char* line, int length) = 0;
    // Forgets the bytes of the connection that is gone.
    void dropReceivedBytes();

    void* m_owner;
    fxBaseJob* m_current = nullptr;
    int m_workState;
    std::list<fxBaseJob*> m_jobs;
    QRecursiveMutex m_jobMutex;
    int m_clientState = 1;
    CZLibPacket m_packet;
    int m_marker = Plain;
    bool m_compressionAgreed = false;
    controlAnswer m_answers;
    reportData m_report;

private:
    unsigned m_drops = 0;
    // The head of an over-long line was dropped; its rest, up to its LF, is
    // dropped as it arrives.
    bool m_skippingLine = false;
    // false when a line failed the connection (its bytes are gone).
    bool consumePacket();
    // Drops the buffered rest of the line being skipped.
    void skipRestOfLongLine();
    // Starts skipping the partial line that fills the packet.
    void startSkippingLongLine();
    void logSkippedLine();
    // Into the packet; a part of a compressed answer unpacked counts as progress.
    void insertCounted(const char* data, int length);
};

} // namespace quotes
