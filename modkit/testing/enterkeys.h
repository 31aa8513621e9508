// Enter as a user presses it: where the window put the focus on opening, or
// after some presses of Tab, and what the desktop was asked to open or start
// meanwhile. A window of the terminal closes on Enter or presses its plain
// default button; none opens a page or starts a program on Enter.
#pragma once

#include "modkit/ui/desktophelpers.h"

#include <QApplication>
#include <QLabel>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <QUrl>
#include <QWidget>

#include <functional>

namespace fxtest {

// Notes every page the desktop is asked to open and every program it is
// asked to start while it lives, and opens or starts none; the seam it
// found is put back at the end.
class CLaunchWatch
{
public:
    CLaunchWatch() : m_opener(DesktopLauncher::desktopOpener()), m_starter(DesktopLauncher::programStarter())
    {
        DesktopLauncher::desktopOpener() = [this](const QUrl& url) {
            opened << url;
            return true;
        };
        DesktopLauncher::programStarter() = [this](const QString& program, const QStringList&) {
            started << program;
            return true;
        };
    }
    ~CLaunchWatch()
    {
        DesktopLauncher::desktopOpener() = m_opener;
        DesktopLauncher::programStarter() = m_starter;
    }
    CLaunchWatch(const CLaunchWatch&) = delete;
    CLaunchWatch& operator=(const CLaunchWatch&) = delete;

    bool nothing() const { return opened.isEmpty() && started.isEmpty(); }
    void clear()
    {
        opened.clear();
        started.clear();
    }
    // For a failure message.
    QString told() const
    {
        QStringList all;
        for (const QUrl& url : opened)
            all << url.toString();
        return all.join(' ') + (started.isEmpty() ? QString() : " started: " + started.join(' '));
    }

    QList<QUrl> opened;
    QStringList started;

private:
    std::function<bool(const QUrl&)> m_opener;
    std::function<bool(const QString&, const QStringList&)> m_starter;
};

// The widget that takes the window's keys now.
inline QWidget* keyTaker(QWidget* window)
{
    QWidget* focus = QApplication::focusWidget();
    return focus && focus->window() == window ? focus : window;
}

// Where the focus stands: the widget and, in a text or a label, the start of
// the link Tab marked in it (-1 for none).
inline QPair<QWidget*, int> focusPlace(QWidget* window)
{
    QWidget* taker = keyTaker(window);
    int mark = -1;
    if (auto* text = qobject_cast<QTextEdit*>(taker)) {
        const QTextCursor cursor = text->textCursor();
        if (cursor.hasSelection())
            mark = cursor.selectionStart();
    } else if (auto* label = qobject_cast<QLabel*>(taker)) {
        mark = label->selectionStart();
    }
    return {taker, mark};
}

// Presses Tab in the window (it must be active) until the focus stands where
// it stood before, and answers how many presses that took: the places a user
// reaches by Tab, the links Tab marks inside a text among them. Bounded.
inline int tabPlaces(QWidget* window, int bound = 64)
{
    const QPair<QWidget*, int> start = focusPlace(window);
    for (int n = 1; n <= bound; ++n) {
        QTest::keyClick(keyTaker(window), Qt::Key_Tab);
        if (focusPlace(window) == start)
            return n;
    }
    return bound;
}

// Tab `tabs` times from where the focus stands, then Return, each key to
// the widget that has the focus, as from the keyboard.
inline void returnAfterTabs(QWidget* window, int tabs)
{
    for (int i = 0; i < tabs; ++i)
        QTest::keyClick(keyTaker(window), Qt::Key_Tab);
    QTest::keyClick(keyTaker(window), Qt::Key_Return);
}

} // namespace fxtest
