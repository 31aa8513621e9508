// The note a number field shows of a refused key, as the trader meets it on
// the screen: the window it is shown in, what it hides, and a click that
// lands where a window system sends it (on the note, which stands over
// everything, unless the note lets clicks through). And the field's own
// menu, opened and answered as the trader does.
#pragma once

#include "modkit/ui/fieldnote.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QImage>
#include <QKeySequence>
#include <QLineEdit>
#include <QList>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <functional>

namespace fxtest {

// The note shown at a field, while one is.
inline CFieldNote* shownNote()
{
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows)
        if (auto* note = qobject_cast<CFieldNote*>(window))
            if (note->isVisible())
                return note;
    return nullptr;
}

// What the shown note says; empty when none is shown.
inline QString noteText()
{
    const CFieldNote* note = shownNote();
    return note ? note->text() : QString();
}

// Closes the shown note, as a test's end leaves no note behind.
inline void closeNote()
{
    if (CFieldNote* note = shownNote())
        note->hide();
}

inline QRect onScreen(const QWidget* widget)
{
    return QRect(widget->mapToGlobal(QPoint()), widget->size());
}

// The part of widget its window shows (a widget may reach past its parent).
inline QRect seenOnScreen(const QWidget* widget)
{
    const QRect seen = widget->visibleRegion().boundingRect();
    return QRect(widget->mapToGlobal(seen.topLeft()), seen.size());
}

// What of widgets the shown note hides, named for a failure message; empty
// when it hides none of them (or no note is shown).
inline QString hiddenByTheNote(const QList<QWidget*>& widgets)
{
    const QWidget* note = shownNote();
    if (!note)
        return QString();
    const QRect at = note->frameGeometry();
    QString hidden;
    for (const QWidget* widget : widgets)
        if (widget->isVisible() && at.intersects(seenOnScreen(widget)))
            hidden +=
                QStringLiteral("%1 \"%2\" at %3,%4; ")
                    .arg(QString::fromLatin1(widget->metaObject()->className()), widget->property("text").toString())
                    .arg(onScreen(widget).x())
                    .arg(onScreen(widget).y());
    if (!hidden.isEmpty())
        hidden.prepend(
            QStringLiteral("the note at %1,%2 %3x%4 hides ").arg(at.x()).arg(at.y()).arg(at.width()).arg(at.height()));
    return hidden;
}

// Where the shown note reaches out of window (past its inside, over its
// title bar or beyond), named for a failure message; empty when it lies
// within it (or no note is shown).
inline QString noteOutside(const QWidget* window)
{
    const QWidget* note = shownNote();
    if (!note)
        return QString();
    const QRect at = note->frameGeometry();
    const QRect inside = window->geometry();
    if (inside.contains(at))
        return QString();
    return QStringLiteral("the note at %1,%2 %3x%4 reaches out of the window at %5,%6 %7x%8")
        .arg(at.x())
        .arg(at.y())
        .arg(at.width())
        .arg(at.height())
        .arg(inside.x())
        .arg(inside.y())
        .arg(inside.width())
        .arg(inside.height());
}

// The screen around window as the trader sees it, the shown note drawn over
// the window; origin gets the screen point of the picture's top left.
inline QImage screenWithTheNote(QWidget* window, QPoint* origin)
{
    const QWidget* note = shownNote();
    QRect around = window->frameGeometry();
    if (note)
        around = around.united(note->frameGeometry());
    QImage screen(around.size(), QImage::Format_ARGB32_Premultiplied);
    screen.fill(Qt::black);
    QPainter painter(&screen);
    painter.drawPixmap(window->geometry().topLeft() - around.topLeft(), window->grab());
    if (note)
        painter.drawPixmap(note->geometry().topLeft() - around.topLeft(), const_cast<QWidget*>(note)->grab());
    *origin = around.topLeft();
    return screen;
}

// True when widget of window is seen on that screen as window draws it.
inline bool seenAsDrawn(QWidget* window, QWidget* widget)
{
    QPoint origin;
    const QImage screen = screenWithTheNote(window, &origin);
    const QRect inWindow(widget->mapTo(window, QPoint()), widget->size());
    const QImage drawn = window->grab(inWindow).toImage().convertToFormat(screen.format());
    return screen.copy(onScreen(widget).translated(-origin)) == drawn;
}

// A click of the left button at global, meant for widget.
inline void clickAsOnScreen(QWidget* widget, const QPoint& global)
{
    QWidget* note = shownNote();
    const bool through =
        note && note->windowHandle() && note->windowHandle()->flags().testFlag(Qt::WindowTransparentForInput);
    if (note && !through && note->frameGeometry().contains(global))
        QTest::mouseClick(note, Qt::LeftButton, Qt::NoModifier, note->mapFromGlobal(global));
    else
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->mapFromGlobal(global));
}

// The same at the centre of widget.
inline void clickAsOnScreen(QWidget* widget)
{
    clickAsOnScreen(widget, widget->mapToGlobal(widget->rect().center()));
}

// A click of the left button at global where windows (top-level, the
// topmost first) stand as a window system stacks them: on the note when it
// is there and takes clicks, else on the first of windows there, at the
// child it shows there. Returns what took the click (null: nothing there).
inline QWidget* clickOnScreen(const QPoint& global, const QList<QWidget*>& windowsTopFirst)
{
    QWidget* note = shownNote();
    const bool through =
        note && note->windowHandle() && note->windowHandle()->flags().testFlag(Qt::WindowTransparentForInput);
    QWidget* target = nullptr;
    if (note && !through && note->frameGeometry().contains(global)) {
        target = note;
    } else {
        for (QWidget* window : windowsTopFirst)
            if (window->isVisible() && window->geometry().contains(global)) {
                QWidget* child = window->childAt(window->mapFromGlobal(global));
                target = child ? child : window;
                break;
            }
    }
    if (target)
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFromGlobal(global));
    return target;
}

// Opens edit's own menu as a right click in it does.
inline void openTheFieldsMenu(QLineEdit* edit)
{
    const QPoint at(4, 4);
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, edit->mapToGlobal(at));
    QCoreApplication::sendEvent(edit, &request);
}

// Once a field's menu is up, in the loop that runs then: onMenu is run
// with it, or without onMenu, the menu's Paste is chosen. *answered is set
// either way. Up is on the screen: the window system has shown the menu's
// window (and made it active, where it makes popups active) before the
// trader can choose from it, however long that takes on a busy machine.
inline void answerTheFieldsMenu(QObject* context, bool* answered, std::function<void(QMenu*)> onMenu = {})
{
    auto* poll = new QTimer(context);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, answered, onMenu] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->windowHandle() || !menu->windowHandle()->isExposed())
            return;
        poll->stop();
        poll->deleteLater();
        *answered = true;
        if (onMenu)
            return onMenu(menu);
        const QString paste = QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
        for (QAction* action : menu->actions())
            if (action->text().endsWith(QLatin1Char('\t') + paste) && action->isEnabled()) {
                menu->close();
                action->trigger();
                return;
            }
        menu->close();
    });
    poll->start();
}

} // namespace fxtest
