#include "modkit/settings/brokenfile.h"

#include "modkit/module/log.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>
#include <QDebug>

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

// One box for all the files moved while the program starts: it is shown
// once the event loop runs, and never waits for an answer, so a start (or a
// test) is never held up by it.
void tellUser(const QString& line)
{
    // A program without an event loop (a tool, a fuzzer) never shows the
    // box: what waits for it stays small.
    if (pendingNotices.size() < 20)
        pendingNotices << line;
    if (pendingNotices.size() > 1 || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        const QStringList lines = pendingNotices;
        pendingNotices.clear();
        if (lines.isEmpty())
            return;
        auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Settings kept aside"),
                                    QStringLiteral("These settings files could not be read. Each was kept under the "
                                                   "name shown, and default settings are used in its place:\n\n") +
                                        lines.join(QLatin1Char('\n')),
                                    QMessageBox::Ok);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setModal(false);
        box->show();
    });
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
