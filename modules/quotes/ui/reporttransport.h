// The transport report: the state of a quote connection and of the history
// download in labels and a progress bar. The module keeps one, hidden.
#pragma once

#include "modules/quotes/transport/reportdata.h"

#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>

class TransportDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TransportDialog(QWidget* parent = nullptr, const char* name = nullptr, bool modal = false,
                             Qt::WindowFlags flags = Qt::WindowFlags());

    QLabel* ConnectStr;
    QLabel* ConnectStr_2;
    QLabel* ConnectStr_2_2;
    QLabel* ConnectStr_2_2_2;
    QLabel* sConnect;
    QLabel* sIpName;
    QLabel* sCountRec;
    QLabel* sLenQueue;
    QLabel* textQuest;
    QProgressBar* progressBar1;
    QPushButton* buttonOk;

public slots:
    virtual void closeSlot();
    virtual void languageChange();

protected:
    void changeEvent(QEvent* event) override;
};

class CReportTransport : public TransportDialog
{
    Q_OBJECT

public:
    explicit CReportTransport(QWidget* parent = nullptr);

    void closeSlot() override;
    void setParameter(const quotes::reportData* report, bool reset);
    void setProgressBarValue(const quotes::reportData* report);
    bool countsRecords() const { return m_countRecords; }
    // A connection came or went: the state, and the newest events in the request field.
    void addConnectionEvent(bool connected, const QString& text);
    const QStringList& events() const { return m_events; }

private:
    int32_t m_from = 0;
    int32_t m_to = 0;
    bool m_countRecords = true;
    QStringList m_events;
};
