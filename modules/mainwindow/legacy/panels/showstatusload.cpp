/*
 * Shows a text and a progress bar through the status-bar service for as long as one object lives.
 * The constructor asks the core for the service, registers two records with it and takes the bar
 * widget that comes back in the progress record. changeStatusBar then drives that widget directly,
 * and the destructor passes the same two records back for removal. Without a service the object
 * does nothing.
 */
#include "modules/mainwindow/legacy/panels/showstatusload.h"

#include "modules/mainwindow/legacy/layout/legacyhost.h"
#include "modules/mainwindow/legacy/layout/legacyseams.h"

#include "modkit/module/module.h"
#include "modkit/records/coremessages.h"

#include <QApplication>
#include <QFontMetrics>
#include <QProgressBar>
#include <QWidget>

#include <cstring>

namespace {
QFontMetrics mainWindowMetrics()
{
    QWidget* window = legacy::Host().messageParent();
    return QFontMetrics(window ? window->font() : QApplication::font());
}
} // namespace

CShowStatusLoad::CShowStatusLoad(int value, int maximum, QString& text)
{
    // Cleared before the early return below, so the records are defined even when no service is
    // found. They are members because the destructor sends the same addresses again.
    std::memset(&m_textRecord, 0, sizeof(m_textRecord));
    std::memset(&m_progressRecord, 0, sizeof(m_progressRecord));
    coreNameInterface query;
    std::memset(&query, 0, sizeof(query));
    std::strncpy(query.type, "STATUSBAR", sizeof(query.type) - 1);
    std::strncpy(query.owner, "TOLMAR", sizeof(query.owner) - 1);
    std::strncpy(query.name, "toLmarStatusBar", sizeof(query.name) - 1);
    query.word = 1;
    // The answer is written straight into m_service, which stays null when the core has none to
    // give.
    query.pointer = &m_service;
    legacy::send(legacy::core(), CORE_GET_INTERFACE, reinterpret_cast<intptr_t>(&query), 0);
    if (!m_service)
        return;

    CModule* module = GetModule();
    void* identity = module ? module->IdentityHandle() : nullptr;
    // The cut bounds the copy into the record. That copy writes no terminator of its own and
    // relies on the zeroed record for it.
    const QString shown = text.left(254);
    const QFontMetrics metrics = mainWindowMetrics();
    int width = 0;
    for (const QChar c : shown)
        width += metrics.horizontalAdvance(c);
    m_textRecord.ownerModule = identity;
    m_textRecord.ownerObject = this;
    m_textRecord.placement = 1;
    std::memcpy(m_textRecord.text, shown.utf16(), size_t(shown.size()) * 2);
    m_textRecord.orderKey = 0;
    m_textRecord.width = width;
    legacy::send(m_service, MSB_ADD_TEXT, reinterpret_cast<intptr_t>(&m_textRecord), 0);

    m_progressRecord.ownerModule = identity;
    m_progressRecord.ownerObject = this;
    m_progressRecord.value = value;
    m_progressRecord.maximum = maximum;
    m_progressRecord.orderKey = 1;
    legacy::send(m_service, MSB_ADD_PROGRESS, reinterpret_cast<intptr_t>(&m_progressRecord), 0);

    // The window word carries the widget itself; it is taken only when it is
    // a live progress bar of this process.
    auto* widget = reinterpret_cast<QWidget*>(m_progressRecord.window);
    if (widget && QApplication::allWidgets().contains(widget)) {
        // The lookup above only compares addresses; this cast reads the object, so it has to come
        // second.
        m_progress = qobject_cast<QProgressBar*>(widget);
        if (m_progress) {
            // The maximum goes first because QProgressBar ignores a value outside its range: 150
            // of 200 would be lost against the default maximum of 100.
            m_progress->setMaximum(maximum);
            m_progress->setValue(value);
            m_progress->setVisible(true);
        }
    }
}

CShowStatusLoad::~CShowStatusLoad()
{
    if (!m_service)
        return;
    // The records are removed in the reverse order of their adding.
    legacy::send(m_service, MSB_DELETE_PROGRESS, reinterpret_cast<intptr_t>(&m_progressRecord), 0);
    legacy::send(m_service, MSB_DELETE_TEXT, reinterpret_cast<intptr_t>(&m_textRecord), 0);
}

void CShowStatusLoad::changeStatusBar(int value)
{
    // Null when no bar was obtained or when the service has since destroyed it.
    if (!m_progress)
        return;
    m_progress->setValue(value);
    // repaint() draws at once instead of waiting for the event loop, which a long piece of work
    // may not reach soon.
    m_progress->repaint();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

int CShowStatusLoad::getWidthStr(const char* text)
{
    if (!text)
        return 0;
    const QFontMetrics metrics = mainWindowMetrics();
    int width = 0;
    // Each byte is measured as one Latin-1 character, so a multi-byte encoding would come out too
    // wide.
    for (const char* at = text; *at; ++at)
        width += metrics.horizontalAdvance(QChar::fromLatin1(*at));
    return width;
}
