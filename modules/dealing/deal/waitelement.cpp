/*
 * Plays a cycle of pictures on a label it does not own. Start() shows the label and calls Shot(),
 * which sets a frame, moves the index on and starts the single-shot timer for the next, until
 * Stop() breaks the chain.
 */
#include "modules/dealing/deal/waitelement.h"

#include "modules/dealing/deal/formresources.h"
#include "modules/dealing/protocol/idslog.h"

#include <QLabel>

CWaitElement::CWaitElement(QObject* parent, QLabel* label, int intervalMs)
    : QTimer(parent), m_label(label), m_intervalMs(intervalMs)
{
    dealing::InitFormResources();
    // The pictures are numbered from 1, the array from 0: index 6 holds ids_wizard_ind7.png.
    for (int i = 0; i < FrameCount; ++i)
        m_frames[size_t(i)] = QPixmap(QStringLiteral(":/ids_wizard_ind%1.png").arg(i + 1));
    // One shot per tick: Shot() starts the next one itself.
    setSingleShot(true);
    connect(this, &QTimer::timeout, this, &CWaitElement::Shot);
}

CWaitElement::~CWaitElement()
{
    stop();
}

void CWaitElement::Shot()
{
    try {
        if (m_label)
            m_label->setPixmap(m_frames[size_t(m_next)]);
        m_next = (m_next + 1) % FrameCount;
        start(m_intervalMs);
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <CWaitElement::Shot>"), 0);
    }
}

void CWaitElement::Start()
{
    if (m_label)
        m_label->show();
    Shot();
}

void CWaitElement::Stop()
{
    if (m_label)
        m_label->hide();
    stop();
}
