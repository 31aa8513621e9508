/*
 * Lets each splitter handle be locked against dragging. createHandle supplies handles of the
 * lockable type, the setter and getter reach them by index, and a locked handle drops left-button
 * moves before the base class can act on them.
 */
#include "modules/mainwindow/fxqsplitter.h"

#include <QMouseEvent>

void CFxQSplitterHandle::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_allowMove && (event->buttons() & Qt::LeftButton)) {
        event->ignore();
        return;
    }
    QSplitterHandle::mouseMoveEvent(event);
}

QSplitterHandle* CFxQSplitter::createHandle()
{
    // With any other handle type the qobject_casts below would give null and no lock could be set.
    return new CFxQSplitterHandle(orientation(), this);
}

void CFxQSplitter::setAllowMoveSplitter(bool allow, int index)
{
    if (auto* h = qobject_cast<CFxQSplitterHandle*>(handle(index)))
        h->setAllowMove(allow);
}

bool CFxQSplitter::getAllowMoveSplitter(int index) const
{
    auto* h = qobject_cast<CFxQSplitterHandle*>(handle(index));
    return h && h->allowMove();
}

bool CFxQSplitter::event(QEvent* event)
{
    // The splitter does no press handling of its own: the press goes on to
    // the parent.
    if (event->type() == QEvent::MouseButtonPress) {
        event->ignore();
        return true;
    }
    return QSplitter::event(event);
}

void CFxQSplitter::mousePressEvent(QMouseEvent*)
{
}
