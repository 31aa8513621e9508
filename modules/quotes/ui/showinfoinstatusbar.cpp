/*
 * Keeps the connection icon and the history progress fields of the main window's status bar up to
 * date. InitData supplies the service handles and asks for the icon; history updates create a text
 * field and a progress bar on demand, bind them to one client, and ReleaseHistData gives them
 * back. The service creates and deletes the fields, while this class keeps guarded pointers to the
 * widgets and the records needed for deletion. The entry points take one recursive mutex, since
 * some of them call each other.
 */
#include "modules/quotes/ui/showinfoinstatusbar.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QPixmap>

#include <cstring>

// Stands outside the unnamed namespace because Q_INIT_RESOURCE cannot be used inside one.
static void initQuoteResources()
{
    // The pictures live in the module's static library.
    Q_INIT_RESOURCE(quotefeed);
}

namespace {
// A window word from the status-bar service, when it names a live widget of
// this process of the expected class.
template <typename W> W* widgetFor(intptr_t window)
{
    auto* widget = reinterpret_cast<QWidget*>(window);
    // The pointer is only compared here; qobject_cast reads the object, so it has to wait until
    // the widget is known to be alive.
    if (!widget || !QApplication::allWidgets().contains(widget))
        return nullptr;
    return qobject_cast<W*>(widget);
}

void postShow(QWidget* widget)
{
    // The event is handled later by the widget's own thread, and Qt's queue takes ownership of it.
    if (widget)
        QCoreApplication::postEvent(widget, new QEvent(QEvent::Show));
}
} // namespace

CShowInfoInStatusBar::CShowInfoInStatusBar(Send send, std::function<bool()> stopped)
    : m_send(std::move(send)), m_stopped(std::move(stopped))
{
    initQuoteResources();
    std::memset(&m_textRecord, 0, sizeof(m_textRecord));
    std::memset(&m_progressRecord, 0, sizeof(m_progressRecord));
}

void CShowInfoInStatusBar::InitData(void* owner, void* statusBar)
{
    QMutexLocker lock(&m_mutex);
    m_statusBar = statusBar;
    // A null status bar is still stored, which turns the other methods off, while the former owner
    // stays.
    if (!statusBar)
        return;
    m_owner = owner;
    if (owner)
        createIconConnectData();
}

void CShowInfoInStatusBar::createIconConnectData()
{
    QMutexLocker lock(&m_mutex);
    // m_icon is a QPointer: a repeated call does nothing while the label lives, but can add a new
    // field once it has been destroyed.
    if (!m_owner || !m_statusBar || !m_send || m_icon)
        return;
    msb_text record;
    std::memset(&record, 0, sizeof(record));
    record.ownerModule = m_owner;
    record.ownerObject = this;
    // A field asked for before the main window was built was only recorded:
    // its label is not ours to reach, and it would stay empty beside the new one.
    if (m_iconId >= 0) {
        record.id = m_iconId;
        m_send(m_statusBar, MSB_DELETE_TEXT, reinterpret_cast<FX_WPARAM>(&record), 0);
        m_iconId = -1;
    }
    record.placement = 1;
    record.orderKey = 1000;
    record.width = 20;
    record.id = 0;
    record.window = 0;
    m_send(m_statusBar, MSB_ADD_TEXT, reinterpret_cast<FX_WPARAM>(&record), 0);
    // The id is kept even if no label was reached, so that the next attempt can delete that field
    // first.
    m_iconId = record.id;
    if (QLabel* label = widgetFor<QLabel>(record.window))
        m_icon = label;
}

void CShowInfoInStatusBar::showInStatusStr(bool connected, const QString& text)
{
    QMutexLocker lock(&m_mutex);
    if (!m_owner || !m_statusBar || (m_stopped && m_stopped()) || !m_icon)
        return;
    // m_stateShown makes the first state count as a change: a first call with false equals the
    // initial m_lastConnected, yet is still reported and drawn. The listener runs with the mutex
    // held.
    if ((!m_stateShown || connected != m_lastConnected) && m_listener)
        m_listener(connected, text);
    if (!m_stateShown || connected != m_lastConnected) {
        m_stateShown = true;
        m_lastConnected = connected;
        m_icon->setPixmap(QPixmap(connected ? QStringLiteral(":/connect.png") : QStringLiteral(":/no_connect.png")));
        m_icon->repaint();
        ++m_pictureChanges;
    }
    m_icon->setToolTip(text);
}

void CShowInfoInStatusBar::InitHistData(const void* client, const quotes::reportData& report, bool post)
{
    QMutexLocker lock(&m_mutex);
    // One history job owns the fields at a time; a second client gets none until they are
    // released.
    if (m_progressShown || m_client || !m_send || !m_statusBar)
        return;
    std::memset(&m_textRecord, 0, sizeof(m_textRecord));
    m_textRecord.ownerModule = m_owner;
    m_textRecord.ownerObject = this;
    m_textRecord.placement = 1;
    m_textRecord.width = 245;
    m_send(m_statusBar, MSB_ADD_TEXT, reinterpret_cast<FX_WPARAM>(&m_textRecord), 0);
    m_text = widgetFor<QLabel>(m_textRecord.window);
    if (post)
        postShow(m_text);

    std::memset(&m_progressRecord, 0, sizeof(m_progressRecord));
    m_progressRecord.ownerModule = m_owner;
    m_progressRecord.ownerObject = this;
    m_progressRecord.orderKey = 1;
    // With from 864000, to 1036800 and lastTime 900000 the bar gets maximum 86400 and value 36180.
    if (report.from >= 1 && report.to >= 1) {
        m_progressRecord.maximum = report.to - report.from - 86400;
        m_progressRecord.value = report.lastTime - report.from + 180;
    } else {
        m_progressRecord.maximum = report.requestedCount;
        m_progressRecord.value = report.received;
    }
    m_send(m_statusBar, MSB_ADD_PROGRESS, reinterpret_cast<FX_WPARAM>(&m_progressRecord), 0);
    m_progress = widgetFor<QProgressBar>(m_progressRecord.window);
    if (post)
        postShow(m_progress);
    // Set even if a widget was not found, so that ReleaseHistData still deletes the fields at the
    // service.
    m_progressShown = true;
    m_client = client;
}

void CShowInfoInStatusBar::UpdateProgressBarData(const void* client, const QString& text,
                                                 const quotes::reportData& report)
{
    QMutexLocker lock(&m_mutex);
    if (!m_progressShown)
        InitHistData(client, report, true);
    if (!m_text || !m_progress || client != m_client || QCoreApplication::closingDown())
        return;
    m_text->setText(text);
    if (report.from >= 1 && report.to >= 1) {
        // The maximum goes first, because QProgressBar ignores a value outside its current range.
        m_progress->setMaximum(report.to - report.from - 86400);
        m_progress->setValue(report.lastTime - report.from + 180);
    } else {
        m_progress->setMaximum(report.requestedCount);
        m_progress->setValue(report.received);
    }
    if (!m_text->isVisible())
        postShow(m_text);
    if (!m_progress->isVisible())
        postShow(m_progress);
}

void CShowInfoInStatusBar::ReleaseHistData(const void* client, bool force)
{
    QMutexLocker lock(&m_mutex);
    if (!m_progressShown || !(force || client == m_client))
        return;
    // The service gets the same records it filled when adding, so they can be cleared only after
    // these calls.
    if (m_send && m_statusBar) {
        m_send(m_statusBar, MSB_DELETE_TEXT, reinterpret_cast<FX_WPARAM>(&m_textRecord), 0);
        m_send(m_statusBar, MSB_DELETE_PROGRESS, reinterpret_cast<FX_WPARAM>(&m_progressRecord), 0);
    }
    std::memset(&m_textRecord, 0, sizeof(m_textRecord));
    std::memset(&m_progressRecord, 0, sizeof(m_progressRecord));
    m_text = nullptr;
    m_progress = nullptr;
    m_progressShown = false;
    m_client = nullptr;
}

void CShowInfoInStatusBar::stopUpdate()
{
    QMutexLocker lock(&m_mutex);
    // m_progressShown stays set: updates from the former client are now ignored, and its release
    // needs force.
    m_client = nullptr;
}
