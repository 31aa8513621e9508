// The quote connections in the main window's status bar: a connection icon
// with the real-time client's status as its tool tip, and while a history
// job runs, a text field and a progress bar beside it. Everything goes
// through the status-bar service; the widgets it returns are changed here,
// on the GUI thread.
#pragma once

#include "modkit/records/mainwindowrecords.h"
#include "modules/quotes/transport/workevents.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QRecursiveMutex>

#include <functional>

class CShowInfoInStatusBar : public quotes::StatusIndicator
{
public:
    using Send = std::function<int(void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam)>;
    // stopped: the module's stopped flag; the indicator shows nothing while it is set.
    CShowInfoInStatusBar(Send send, std::function<bool()> stopped);

    void InitData(void* owner, void* statusBar);
    void createIconConnectData();
    void showInStatusStr(bool connected, const QString& text) override;
    void InitHistData(const void* client, const quotes::reportData& report, bool post);
    void UpdateProgressBarData(const void* client, const QString& text, const quotes::reportData& report) override;
    void ReleaseHistData(const void* client, bool force) override;
    void stopUpdate();
    // Told of every connection state shown (the transport report lists them).
    void setConnectionListener(std::function<void(bool, const QString&)> listener) { m_listener = std::move(listener); }

    QLabel* iconLabel() const { return m_icon; }
    QLabel* textLabel() const { return m_text; }
    QProgressBar* progressBar() const { return m_progress; }
    bool progressShown() const { return m_progressShown; }
    const void* boundClient() const { return m_client; }
    int pictureChanges() const { return m_pictureChanges; }

private:
    Send m_send;
    std::function<bool()> m_stopped;
    void* m_owner = nullptr;
    void* m_statusBar = nullptr;
    const void* m_client = nullptr;
    bool m_progressShown = false;
    QRecursiveMutex m_mutex;
    bool m_lastConnected = false;
    bool m_stateShown = false;
    QPointer<QProgressBar> m_progress;
    QPointer<QLabel> m_icon;
    int m_iconId = -1; // the icon field's id at the status bar
    QPointer<QLabel> m_text;
    msb_text m_textRecord;
    msb_progress m_progressRecord;
    int m_pictureChanges = 0;
    std::function<void(bool, const QString&)> m_listener;
};
