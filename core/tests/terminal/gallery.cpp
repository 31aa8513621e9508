/*
 * Renders widgets to numbered PNG files and reports what looks wrong in them as lines of text.
 * grabNew picks the visible top-level windows not yet seen and hands each to grab, which marks the
 * window as seen, saves its picture and returns the faults from check. The checks read texts
 * through visibleTexts and rawKey and drop whatever the allow lists name, so allowances must be
 * registered before the grab they concern.
 */
#include "core/tests/terminal/gallery.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QRegularExpression>
#include <QTabBar>
#include <QTreeWidget>
#include <QWidget>

namespace walktest {
namespace {
// Each run of other characters becomes one dash, so "Limits / Info" gives "Limits-Info". The cut
// at 48 can make two names equal; the counter that grab puts in front keeps the files apart.
QString fileSafe(QString text)
{
    text.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]+")), QStringLiteral("-"));
    return text.left(48);
}

// A child scrolled inside a viewport may lie outside the window by design.
bool insideScrolledContent(const QWidget* widget, const QWidget* top)
{
    // The search starts at the parent and stops before top: a scroll area is itself still checked,
    // and a window that is one does not exempt its children.
    for (const QWidget* w = widget->parentWidget(); w && w != top; w = w->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(w))
            return true;
    return false;
}
} // namespace

Gallery::Gallery(const QString& folder) : m_folder(folder)
{
    QDir().mkpath(m_folder);
}

// Returns only the first match and without its suffix: "C0049Ok" gives "C0049", the form allowKey
// has to be given. "DB123456" gives nothing, as a fifth digit follows the four.
QString Gallery::rawKey(const QString& text)
{
    // The forms of the translation keys: "M0070", "C0049Ok", "EX0014",
    // "CO0012Message", "Tr0176"; an account number has more digits.
    static const QRegularExpression key(QStringLiteral("(?<![A-Za-z0-9])[A-Z][A-Za-z]{0,2}[0-9]{4}(?![0-9])"));
    const QRegularExpressionMatch match = key.match(text);
    return match.hasMatch() ? match.captured(0) : QString();
}

QStringList Gallery::visibleTexts(QWidget* window)
{
    QStringList texts;
    if (!window)
        return texts;
    texts << window->windowTitle();
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* widget : widgets) {
        // False also for a widget whose ancestor is hidden, so texts on pages not shown are left
        // out.
        if (!widget->isVisible())
            continue;
        if (auto* label = qobject_cast<QLabel*>(widget))
            texts << label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            texts << button->text();
        else if (auto* box = qobject_cast<QGroupBox*>(widget))
            texts << box->title();
        else if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
            // Tabs that are not selected count too, since their titles are on screen.
            for (int i = 0; i < tabs->count(); ++i)
                texts << tabs->tabText(i);
        } else if (auto* tree = qobject_cast<QTreeWidget*>(widget)) {
            // Only the header is read; the texts of the rows are not collected.
            if (QTreeWidgetItem* header = tree->headerItem(); header && !tree->isHeaderHidden())
                for (int i = 0; i < header->columnCount(); ++i)
                    texts << header->text(i);
        } else if (auto* menu = qobject_cast<QMenu*>(widget)) {
            for (QAction* action : menu->actions())
                if (action->isVisible())
                    texts << action->text();
        }
    }
    texts.removeAll(QString());
    return texts;
}

// The window must not be null; grab tests that before calling.
QStringList Gallery::check(QWidget* window) const
{
    QStringList faults;
    const QString name = QString::fromLatin1(window->metaObject()->className());
    const QImage picture = window->grab().toImage();
    if (picture.isNull() || picture.width() < 2 || picture.height() < 2) {
        faults << name + ": no picture";
        return faults;
    }
    // Something drawn: pixels of more than the window's own background.
    const QRgb background = window->palette().color(window->backgroundRole()).rgb();
    // Every second pixel in both directions is sampled until one differs from both the palette
    // background and the top left pixel. A window filled evenly with some other colour therefore
    // still counts as blank.
    bool drawn = false;
    for (int y = 0; y < picture.height() && !drawn; y += 2)
        for (int x = 0; x < picture.width() && !drawn; x += 2)
            drawn = picture.pixel(x, y) != background && picture.pixel(x, y) != picture.pixel(0, 0);
    if (!drawn)
        faults << name + ": blank picture";
    const QRect frame(QPoint(0, 0), window->size());
    for (QWidget* child : window->findChildren<QWidget*>()) {
        // A child that is a window of its own has its own frame and is not measured against this
        // one.
        if (!child->isVisible() || child->isWindow() || insideScrolledContent(child, window))
            continue;
        // In a window 200 wide, a child at x 190 with width 20 reaches column 209, past the last
        // column 199, and is a fault.
        const QRect at(child->mapTo(window, QPoint(0, 0)), child->size());
        // The exact class name, not a base class, must match the entry made by allowOutside.
        const QString childClass = QString::fromLatin1(child->metaObject()->className());
        if (!frame.contains(at) && !m_allowedOutside.contains(name + '/' + childClass))
            faults << QStringLiteral("%1: child %2 \"%3\" at %4,%5 %6x%7 outside %8x%9")
                          .arg(name, QString::fromLatin1(child->metaObject()->className()), child->objectName())
                          .arg(at.x())
                          .arg(at.y())
                          .arg(at.width())
                          .arg(at.height())
                          .arg(frame.width())
                          .arg(frame.height());
    }
    for (const QString& text : visibleTexts(window)) {
        const QString key = rawKey(text);
        if (!key.isEmpty() && !m_allowedKeys.contains(key))
            faults << QStringLiteral("%1: raw key \"%2\" in \"%3\"").arg(name, key, text);
    }
    return faults;
}

QStringList Gallery::grab(QWidget* window, const QString& step)
{
    if (!window)
        return {};
    // A window already seen is still pictured again; the test only keeps its guard from being
    // listed twice.
    if (!m_seen.contains(window)) {
        m_seen.insert(window);
        m_seenGuards << window;
    }
    const QString name = QString::fromLatin1(window->metaObject()->className());
    // The third picture starts with "03-"; from the hundredth on the number simply grows wider.
    const QString file = QStringLiteral("%1-%2-%3.png")
                             .arg(++m_count, 2, 10, QLatin1Char('0'))
                             .arg(fileSafe(step), fileSafe(name + "-" + window->objectName()));
    window->grab().save(m_folder + "/" + file);
    m_shots << QStringLiteral("%1: %2 \"%3\" -> %4").arg(step, name, window->windowTitle(), file);
    return check(window);
}

QStringList Gallery::grabNew(const QString& step)
{
    // A window deleted since may have left its address to a new one.
    m_seen.clear();
    // Guards of deleted windows have become null and are skipped, so a new window at an old
    // address counts as new.
    for (const QPointer<QWidget>& guard : m_seenGuards)
        if (guard)
            m_seen.insert(guard.data());
    QStringList faults;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // Menus are left to direct calls of grab.
        if (!top->isVisible() || m_seen.contains(top) || qobject_cast<QMenu*>(top))
            continue;
        // Tool tips and combo box lists are Qt's private classes, hence the test by name.
        if (top->inherits("QTipLabel") || top->inherits("QComboBoxPrivateContainer"))
            continue;
        faults << grab(top, step);
    }
    return faults;
}
} // namespace walktest
