// Whether the trader can reach a control of a window with the mouse: the
// window finds the control where a click would land, across its middle,
// and what stands over the control or cuts it off (a button laid over it,
// a holder too small for it, the window's own edge) keeps it from the
// mouse. And the controls of a window a trader works with.
#pragma once

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

namespace fxtest {

// The control's rectangle in the window's coordinates.
inline QRect rectIn(const QWidget* control, const QWidget* window)
{
    return QRect(control->mapTo(window, QPoint(0, 0)), control->size());
}

// Found from near its left edge to three quarters of its width, and from a
// quarter below its top to a quarter above its bottom.
inline bool reachedByMouse(QWidget* control, QWidget* window)
{
    if (!control->isVisible())
        return false;
    const QRect whole = rectIn(control, window);
    const int quarter = whole.height() / 4;
    const QPoint middle = whole.center();
    for (const QPoint& at :
         {middle, QPoint(whole.left() + 3, middle.y()), QPoint(whole.left() + whole.width() * 3 / 4, middle.y()),
          QPoint(middle.x(), whole.top() + quarter), QPoint(middle.x(), whole.bottom() - quarter)}) {
        QWidget* found = window->rect().contains(at) ? window->childAt(at) : nullptr;
        if (found != control && !control->isAncestorOf(found))
            return false;
    }
    return true;
}

// The visible buttons, lists, text and number fields within the widget.
inline QList<QWidget*> shownControls(QWidget* within)
{
    QList<QWidget*> controls;
    for (QWidget* child : within->findChildren<QWidget*>()) {
        if (!child->isVisible() || child->isWindow())
            continue;
        // A number field's or list's own text field is part of it.
        if (child->parentWidget() &&
            (qobject_cast<QAbstractSpinBox*>(child->parentWidget()) || qobject_cast<QComboBox*>(child->parentWidget())))
            continue;
        if (qobject_cast<QAbstractButton*>(child) || qobject_cast<QComboBox*>(child) ||
            qobject_cast<QLineEdit*>(child) || qobject_cast<QAbstractSpinBox*>(child))
            controls << child;
    }
    return controls;
}

// A name for a failure's message: the class, the text and the place.
inline QString describeControl(QWidget* control, const QWidget* window)
{
    QString text;
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        text = button->text();
    else if (auto* field = qobject_cast<QLineEdit*>(control))
        text = field->text();
    const QRect at = rectIn(control, window);
    return QStringLiteral("%1 \"%2\" at %3,%4 %5x%6 in %7x%8")
        .arg(QLatin1String(control->metaObject()->className()), text)
        .arg(at.x())
        .arg(at.y())
        .arg(at.width())
        .arg(at.height())
        .arg(window->width())
        .arg(window->height());
}
} // namespace fxtest
