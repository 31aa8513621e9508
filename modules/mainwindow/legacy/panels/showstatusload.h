// The progress of a long piece of work in the main window's status bar: a
// text field and a bar, asked of the status-bar service while the object
// lives.
#pragma once

#include "modkit/records/mainwindowrecords.h"

#include <QPointer>
#include <QString>

class QProgressBar;

class CShowStatusLoad
{
public:
    CShowStatusLoad(int value, int maximum, QString& text);
    ~CShowStatusLoad();
    CShowStatusLoad(const CShowStatusLoad&) = delete;
    CShowStatusLoad& operator=(const CShowStatusLoad&) = delete;

    // Moves the bar and lets the GUI thread repaint for at most about 10 ms;
    // the owner's other slots may run inside this call.
    void changeStatusBar(int value);
    static int getWidthStr(const char* text);

    QProgressBar* progressBar() const { return m_progress.data(); }
    void* service() const { return m_service; }

private:
    void* m_service = nullptr;
    // The service owns the bar and may remove it first.
    QPointer<QProgressBar> m_progress;
    msb_text m_textRecord;
    msb_progress m_progressRecord;
};
