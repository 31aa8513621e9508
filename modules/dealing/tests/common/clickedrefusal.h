// A refusal brought by a click, as the trader's mouse gives it: the press
// takes the focus from the field he typed in (which then tells what it did
// not take, in a notice's own loop), the program runs while the button is
// held, and the release comes after. Then his next keys, typed at once, as
// the window system hands them to the window: what must land in the field
// the notice named, at the end of its figure, and never press the button.
#pragma once

#include "modules/dealing/tests/common/typedlimits.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace dealingtest {

// Press on the middle of button through its window, the event loop turning
// (posted events run, a notice runs its loop) before the release where the
// press was. The release goes wherever the window system sends it then.
inline void clickHeldAsTrader(QWidget* button)
{
    QWidget* window = button->window();
    const QPoint at = button->mapTo(window, button->rect().center());
    QWidget* taker = window->childAt(at);
    if (!taker)
        taker = window;
    const QPoint local = taker->mapFrom(window, at);
    const QPointer<QWidget> held(taker);
    QTest::mousePress(taker, Qt::LeftButton, Qt::NoModifier, local);
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    if (held)
        QTest::mouseRelease(held, Qt::LeftButton, Qt::NoModifier, local);
}

// Keys as the window system hands them to window: to whatever control of it
// has the focus now, without the event loop turning first.
inline void typeAtOnce(QWidget* window, const QString& keys)
{
    QWindow* handle = window->window()->windowHandle();
    for (const QChar c : keys) {
        const char key = c.toLatin1();
        if (handle)
            QTest::keyClick(handle, key);
        else
            QTest::keyClick(window, key);
    }
}

// The control that window gives the focus to when it is active: where the
// window system's keys go.
inline bool focusHeldIn(QWidget* field)
{
    QWidget* held = field->window()->focusWidget();
    return held && (held == field || field->isAncestorOf(held));
}

// The notice closed, the window system makes the window below active again.
inline bool activeAgain(QWidget* window)
{
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

// Counts the key presses that reach a field (its inner line edit included).
class CKeysReaching : public QObject
{
public:
    explicit CKeysReaching(QWidget* field) : m_field(field)
    {
        field->installEventFilter(this);
        if (QLineEdit* edit = lineEditOf(field))
            if (edit != field)
                edit->installEventFilter(this);
    }
    int presses() const { return m_presses; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A spin box hands its key on to its line edit: counted once.
        if (event->type() == QEvent::KeyPress && watched == m_field)
            ++m_presses;
        else if (event->type() == QEvent::KeyPress && !qobject_cast<QLineEdit*>(m_field) &&
                 watched == lineEditOf(m_field) && !m_field->hasFocus())
            ++m_presses;
        return false;
    }

private:
    QWidget* m_field;
    int m_presses = 0;
};

// A spin box's unit after the figure ("EUR"), empty for a plain field.
inline QString suffixOf(QWidget* field)
{
    return qobject_cast<QAbstractSpinBox*>(field) ? field->property("suffix").toString() : QString();
}

// Where the figure the field shows ends: before its unit.
inline int figureEndOf(QWidget* field)
{
    const QString text = lineEditOf(field)->text();
    const QString suffix = suffixOf(field);
    return !suffix.isEmpty() && text.endsWith(suffix) ? text.size() - suffix.size() : text.size();
}

// The figure the field shows with typed added at its end: its unit stays
// after it.
inline QString withTypedAtTheEnd(QWidget* field, const QString& before, const QString& typed)
{
    const QString suffix = suffixOf(field);
    if (!suffix.isEmpty() && before.endsWith(suffix))
        return before.left(before.size() - suffix.size()) + typed + suffix;
    return before + typed;
}

} // namespace dealingtest
