// Where the trader's keys land once a notice over his window has closed:
// the window manager makes the window active again, and the window gives
// the focus to the control that had it before the notice, with its text.
#pragma once

#include "modules/dealing/tests/common/typedlimits.h"

#include <QApplication>
#include <QLineEdit>
#include <QString>
#include <QWidget>
#include <QtTest>

namespace dealingtest {

// The name of the widget that has the focus now, for a failure's message.
inline QString focusNow()
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return QStringLiteral("no focus");
    return QString::fromLatin1(focus->metaObject()->className()) + QLatin1Char(' ') + focus->objectName();
}

// The notice over control's window has closed: the window active again,
// control has the focus, and a field still holds text, the trader's next
// key going into it.
inline void focusIsBackIn(QWidget* control, const QString& text = QString())
{
    QWidget* window = control->window();
    QVERIFY(window->isVisible());
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTRY_VERIFY2(control->hasFocus(), qPrintable(focusNow()));
    QLineEdit* edit = lineEditOf(control);
    if (!edit || text.isNull())
        return;
    QCOMPARE(edit->text(), text);
    // His next key goes into it: the last digit deleted.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    QCOMPARE(edit->text().size(), text.size() - 1);
}

} // namespace dealingtest
