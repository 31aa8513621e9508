// Pictures of every window a user reaches: after each step of a walk the
// windows that appeared since are grabbed, kept as PNG files and checked as
// a user would look at them (something drawn, children inside the window,
// no raw text key on screen).
#pragma once

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

class QWidget;

namespace walktest {
class Gallery
{
public:
    // The pictures go to folder, which is made when missing.
    explicit Gallery(const QString& folder);

    // Grabs every visible top-level window not grabbed yet, plus the ones
    // named in "also" even when grabbed before; each picture is named by the
    // step. Answers the faults the checks found, one line each.
    QStringList grabNew(const QString& step);
    // Grabs one window now (a dialog inside its own loop, a popup menu).
    QStringList grab(QWidget* window, const QString& step);

    // What was grabbed: "step: class "title" -> file", in order.
    const QStringList& shots() const { return m_shots; }
    // Texts that look like keys but a window may show: key, then why.
    void allowKey(const QString& key) { m_allowedKeys.insert(key); }
    // A child of that class that a window of that class places partly
    // outside itself, by fixed geometry.
    void allowOutside(const QString& windowClass, const QString& childClass)
    {
        m_allowedOutside.insert(windowClass + '/' + childClass);
    }

    // The checks alone, for a window that is on screen.
    QStringList check(QWidget* window) const;
    // The visible texts of a window and its children (labels, buttons, tabs,
    // headers, group titles, the window title, menu entries).
    static QStringList visibleTexts(QWidget* window);
    // The raw key a text shows, or an empty text.
    static QString rawKey(const QString& text);

private:
    QString m_folder;
    QSet<QWidget*> m_seen;
    QList<QPointer<QWidget>> m_seenGuards;
    QStringList m_shots;
    QSet<QString> m_allowedKeys;
    QSet<QString> m_allowedOutside;
    int m_count = 0;
};
} // namespace walktest
