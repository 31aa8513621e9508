/*
 * Shows the state of a quote connection and the progress of a history download in a dialog of
 * fixed labels and one progress bar. The base class builds the widgets and sets their texts; the
 * derived class then overwrites the value labels from a report record. A download has to begin
 * with a setParameter call whose reset flag is set, because that call picks the bar's scale, by
 * time or by record count, and setProgressBarValue relies on the choice. Connection events and
 * setParameter write to the same request field, so the later writer wins.
 */
#include "modules/quotes/ui/reporttransport.h"

#include <QCoreApplication>
#include <QDateTime>

namespace {
QLabel* label(QWidget* parent, const char* name, int x, int y, int w, int h)
{
    auto* out = new QLabel(parent);
    out->setObjectName(QString::fromLatin1(name));
    out->setGeometry(x, y, w, h);
    return out;
}

QLabel* valueLabel(QWidget* parent, const char* name, int y)
{
    QLabel* out = label(parent, name, 220, y, 110, 20);
    out->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return out;
}
} // namespace

TransportDialog::TransportDialog(QWidget* parent, const char* name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setObjectName(name ? QString::fromLatin1(name) : QStringLiteral("TransportDialog"));
    setModal(modal);
    setSizeGripEnabled(true);
    ConnectStr = label(this, "ConnectStr", 10, 10, 140, 20);
    ConnectStr_2 = label(this, "ConnectStr_2", 10, 30, 140, 20);
    ConnectStr_2_2 = label(this, "ConnectStr_2_2", 10, 50, 180, 20);
    ConnectStr_2_2_2 = label(this, "ConnectStr_2_2_2", 10, 70, 190, 20);
    sConnect = valueLabel(this, "sConnect", 10);
    sIpName = valueLabel(this, "sIpName", 30);
    sCountRec = valueLabel(this, "sCountRec", 50);
    sLenQueue = valueLabel(this, "sLenQueue", 70);
    textQuest = label(this, "textQuest", 10, 100, 320, 40);
    textQuest->setFrameShape(QFrame::Box);
    textQuest->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    progressBar1 = new QProgressBar(this);
    progressBar1->setObjectName(QStringLiteral("progressBar1"));
    progressBar1->setGeometry(10, 150, 350, 22);
    buttonOk = new QPushButton(this);
    buttonOk->setObjectName(QStringLiteral("buttonOk"));
    buttonOk->setGeometry(341, 7, 82, 26);
    buttonOk->setAutoDefault(true);
    buttonOk->setDefault(true);
    TransportDialog::languageChange();
    // No layout is installed, so minimumSizeHint is invalid here and the dialog opens at 428 by
    // 177.
    resize(minimumSizeHint().expandedTo(QSize(428, 177)));
    // closeSlot is virtual, so a click reaches the override of a derived class.
    connect(buttonOk, &QPushButton::clicked, this, &TransportDialog::closeSlot);
}

void TransportDialog::closeSlot()
{
    qWarning("TransportDialog::closeSlot(): Not implemented yet");
}

void TransportDialog::languageChange()
{
    setWindowTitle(tr("Transport report"));
    ConnectStr->setText(QCoreApplication::translate("TransportDialog", "Статус соединения"));
    ConnectStr_2->setText(QCoreApplication::translate("TransportDialog", "Адрес соединения"));
    ConnectStr_2_2->setText(QCoreApplication::translate("TransportDialog", "Количество прочитанных записей"));
    ConnectStr_2_2_2->setText(QCoreApplication::translate("TransportDialog", "Количество запросов в очереди"));
    // The value fields return to placeholders, so a language change clears them until the next
    // setParameter.
    const QString blank = tr("_________");
    sConnect->setText(blank);
    sIpName->setText(blank);
    sCountRec->setText(blank);
    sLenQueue->setText(blank);
    textQuest->setText(tr("textLabel1"));
    buttonOk->setText(tr("&OK"));
    // Setting a text with an ampersand also installs its mnemonic as the shortcut, so the shortcut
    // can be cleared only after setText.
    buttonOk->setShortcut(QKeySequence());
}

void TransportDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        languageChange();
    QDialog::changeEvent(event);
}

CReportTransport::CReportTransport(QWidget* parent) : TransportDialog(parent)
{
    setWindowState(windowState() | Qt::WindowMinimized);
}

void CReportTransport::closeSlot()
{
    hide();
}

void CReportTransport::setParameter(const quotes::reportData* report, bool reset)
{
    if (!report)
        return;
    if (reset) {
        progressBar1->reset();
        progressBar1->setMinimum(0);
        // With from 864000 and to 1036800 the maximum is 1036800 - 864000 - 86400 = 86400. If
        // either bound is zero or negative the bar counts records instead, and a requested count
        // of 0 makes Qt show a busy indicator.
        if (report->from > 0 && report->to > 0) {
            m_from = report->from;
            m_to = report->to;
            m_countRecords = false;
            progressBar1->setMaximum(report->to - report->from - 86400);
        } else {
            m_countRecords = true;
            progressBar1->setMaximum(report->requestedCount);
        }
    }
    sConnect->setText(report->connected ? tr("Connect") : tr("No connect"));
    // strnlen stops at the array's size, so a field filled to its last byte without a terminator
    // is not read past its end.
    sIpName->setText(
        QString::fromLatin1(report->serverAddress, int(strnlen(report->serverAddress, sizeof(report->serverAddress)))));
    textQuest->setText(
        QString::fromLatin1(report->requestText, int(strnlen(report->requestText, sizeof(report->requestText)))));
    sCountRec->setText(QString::asprintf("%d", report->received));
    sLenQueue->setText(QString::asprintf("%d", report->jobs));
}

void CReportTransport::setProgressBarValue(const quotes::reportData* report)
{
    if (!report)
        return;
    // The mode and start come from the last reset, not from this report. With m_from 864000 and
    // lastTime 900000 the value is 36180.
    progressBar1->setValue(m_countRecords ? report->received : report->lastTime - m_from + 180);
}

void CReportTransport::addConnectionEvent(bool connected, const QString& text)
{
    sConnect->setText(connected ? tr("Connect") : tr("No connect"));
    m_events << QDateTime::currentDateTimeUtc().toString(QStringLiteral("hh:mm:ss ")) + text;
    // The field shows the newest lines that fit it.
    while (m_events.size() > 2)
        m_events.removeFirst();
    textQuest->setText(m_events.join(QLatin1Char('\n')));
}
