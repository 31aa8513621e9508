#include "modkit/settings/brokenfile.h"

#include "modkit/module/log.h"

#include <QApplication>
#include <QDebug>
#include <QFile>
#include <QMainWindow>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

namespace fx {
namespace {
BrokenFileNoticeHook noticeHook = nullptr;
QStringList pendingNotices;

void moduleLog(const QString& text)
{
    if (LogHelper::GetLog())
        LogHelper::ShowLogInfo(LOG_SYSTEM, LOG_ERROR, text);
    else
        qWarning().noquote() << text;
}

// The window the notice stands over: the program's main window once it is
// shown. A box without one lies under the main window that appears after it,
// where nobody sees it.
QWidget* noticeOwner()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(widget) && widget->isVisible())
            return widget;
    return nullptr;
}

// How long the notice waits for the main window: a start with ten plug-ins
// may take that long on a loaded machine; past it the box shows on its own.
constexpr int kOwnerWaitSteps = 120;
constexpr int kOwnerWaitStepMs = 250;

void showNotice(int stepsLeft)
{
    QWidget* owner = noticeOwner();
    if (!owner && stepsLeft > 0) {
        QTimer::singleShot(kOwnerWaitStepMs, QCoreApplication::instance(), [stepsLeft] { showNotice(stepsLeft - 1); });
        return;
    }
    const QStringList lines = pendingNotices;
    pendingNotices.clear();
    if (lines.isEmpty())
        return;
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Settings kept aside"),
                                QStringLiteral("These settings files could not be read. Each was kept under the "
                                               "name shown, and default settings are used in its place:\n\n") +
                                    lines.join(QLatin1Char('\n')),
                                QMessageBox::Ok, owner);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
    box->raise();
}

// One box for all the files moved while the program starts: it is shown
// over the main window once that is up, and never waits for an answer, so a
// start (or a test) is never held up by it.
void tellUser(const QString& line)
{
    // A program without an event loop (a tool, a fuzzer) never shows the
    // box: what waits for it stays small.
    if (pendingNotices.size() < 20)
        pendingNotices << line;
    if (pendingNotices.size() > 1 || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    QTimer::singleShot(0, QCoreApplication::instance(), [] { showNotice(kOwnerWaitSteps); });
}
} // namespace

QString BrokenFileName(const QString& path, int age)
{
    return age == 0 ? path + QStringLiteral(".broken") : path + QStringLiteral(".broken.%1").arg(age);
}

QString SetBrokenFileAside(const QString& path, const QString& why, BrokenFileLog log)
{
    if (!log)
        log = &moduleLog;
    // The newest moved files are kept; the oldest goes.
    QFile::remove(BrokenFileName(path, kBrokenFilesKept - 1));
    for (int age = kBrokenFilesKept - 2; age >= 0; --age)
        if (QFile::exists(BrokenFileName(path, age)))
            QFile::rename(BrokenFileName(path, age), BrokenFileName(path, age + 1));
    const QString aside = BrokenFileName(path);
    if (!QFile::rename(path, aside)) {
        log(QStringLiteral("Error in <SetBrokenFileAside> \"%1\" %2; it could not be moved aside and is not written "
                           "over")
                .arg(path, why));
        if (noticeHook)
            noticeHook(path, QString(), why);
        else
            tellUser(QStringLiteral("%1 (%2): left as it is, and not saved to").arg(path, why));
        return QString();
    }
    log(QStringLiteral("Error in <SetBrokenFileAside> \"%1\" %2; kept as \"%3\", defaults used").arg(path, why, aside));
    if (noticeHook)
        noticeHook(path, aside, why);
    else
        tellUser(QStringLiteral("%1 (%2): kept as %3").arg(path, why, aside));
    return aside;
}

void SetBrokenFileNoticeHook(BrokenFileNoticeHook hook)
{
    noticeHook = hook;
}

} // namespace fx
