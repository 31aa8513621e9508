// The work events by which the quote clients hand results from the worker
// thread to the GUI thread. Each event owns what it carries (texts, report
// copies, job copies): the worker may change or delete its own objects the
// moment an event is posted.
#pragma once

#include "modkit/module/module.h"
#include "modkit/net/deliveryobject.h"
#include "modules/quotes/transport/reportdata.h"

#include <QString>

#include <memory>

namespace quotes {

// What the status-bar indicator offers the clients. The indicator itself
// belongs to the status-bar part of the module; until one is installed the
// events below do nothing.
class StatusIndicator
{
public:
    virtual ~StatusIndicator() = default;
    virtual void UpdateProgressBarData(const void* client, const QString& text, const reportData& report) = 0;
    virtual void ReleaseHistData(const void* client, bool flag) = 0;
    virtual void showInStatusStr(bool connected, const QString& text) = 0;
};

// The module's one indicator (GUI thread only); null while none exists.
StatusIndicator* statusIndicator();
void setStatusIndicator(StatusIndicator* indicator);

class StatusBarUpdateEvent : public WorkEvent
{
public:
    StatusBarUpdateEvent(StatusIndicator* indicator, const QString& text, const void* client, const reportData& report)
        : m_indicator(indicator), m_text(text), m_client(client), m_report(report)
    {
    }
    void doWork() override
    {
        if (m_indicator)
            m_indicator->UpdateProgressBarData(m_client, m_text, m_report);
    }
    const reportData& report() const { return m_report; }
    const QString& text() const { return m_text; }

private:
    StatusIndicator* m_indicator;
    QString m_text;
    const void* m_client;
    reportData m_report;
};

class StatusBarReleaseEvent : public WorkEvent
{
public:
    StatusBarReleaseEvent(StatusIndicator* indicator, const void* client, bool flag)
        : m_indicator(indicator), m_client(client), m_flag(flag)
    {
    }
    void doWork() override
    {
        if (m_indicator)
            m_indicator->ReleaseHistData(m_client, m_flag);
    }
    const void* client() const { return m_client; }

private:
    StatusIndicator* m_indicator;
    const void* m_client;
    bool m_flag;
};

class ShowInStatusBarEvent : public WorkEvent
{
public:
    ShowInStatusBarEvent(StatusIndicator* indicator, bool connected, const QString& text)
        : m_indicator(indicator), m_connected(connected), m_text(text)
    {
    }
    void doWork() override
    {
        if (m_indicator)
            m_indicator->showInStatusStr(m_connected, m_text);
    }

private:
    StatusIndicator* m_indicator;
    bool m_connected;
    QString m_text;
};

// A message for a module, sent on the GUI thread. One addressed to the quote
// module's own interface goes straight to its message entry, without the core.
class CSendMessge : public WorkEvent
{
public:
    CSendMessge(int message, void* target, FX_WPARAM wparam) : m_message(message), m_target(target), m_wparam(wparam) {}
    void doWork() override { doWorkEvent(0); }
    int doWorkEvent(FX_LPARAM lparam);

    int message() const { return m_message; }
    void* target() const { return m_target; }
    FX_WPARAM wparam() const { return m_wparam; }

protected:
    int m_message;
    void* m_target;
    FX_WPARAM m_wparam;
};

// Carries one job to the GUI thread and runs its hand-over there; the event
// owns the job and deletes it with itself.
template <class Job> class WorkEventWithMessage : public WorkEvent
{
public:
    explicit WorkEventWithMessage(std::unique_ptr<Job> job) : m_job(std::move(job)) {}
    Job* job() const { return m_job.get(); }

protected:
    std::unique_ptr<Job> m_job;
};

template <class Job> class HistoryJobExclusiveEvent : public WorkEventWithMessage<Job>
{
public:
    using WorkEventWithMessage<Job>::WorkEventWithMessage;
    void doWork() override
    {
        if (this->m_job)
            this->m_job->sendDataToDataStore();
    }
};

} // namespace quotes
