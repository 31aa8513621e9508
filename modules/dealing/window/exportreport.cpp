#include "modules/dealing/window/exportreport.h"

#include "modkit/gui/fxmessagebox.h"
#include "modkit/settings/inifiles.h"
#include "modkit/ui/desktophelpers.h"
#include "modules/dealing/dealinghost.h"
#include "modules/dealing/protocol/idslog.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include <ctime>

namespace excel {
namespace {
QString twoDigits(int value)
{
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}
} // namespace

QString GenerateName(const QString& prefix, const QString& extension)
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    if (now == std::time_t(-1) || !gmtime_r(&now, &parts))
        return prefix + extension;
    return prefix + twoDigits(parts.tm_mday) + QLatin1Char('.') + twoDigits(parts.tm_mon + 1) + QLatin1Char('.') +
        QString::number(parts.tm_year + 1900).rightJustified(4, QLatin1Char('0')) + QLatin1Char('_') +
        twoDigits(parts.tm_hour) + QLatin1Char('.') + twoDigits(parts.tm_min) + QLatin1Char('.') +
        twoDigits(parts.tm_sec) + extension;
}

bool IsStartableProgram(const QString& program)
{
    if (program.isEmpty() || !QDir::isAbsolutePath(program))
        return false;
    const QFileInfo info(program);
    return info.exists() && info.isFile() && info.isExecutable();
}

Export::Export(const QString& folder, const QString& fileName, const QString& configFile, const QString& errorTitle,
               const QString& errorMessage)
    : m_folder(folder), m_fileName(fileName), m_configFile(configFile), m_errorTitle(errorTitle),
      m_errorMessage(errorMessage)
{
    if (!m_folder.endsWith(QLatin1Char('/')))
        m_folder += QLatin1Char('/');
    m_folder = QFileInfo(m_folder + m_fileName).absolutePath();
    if (!m_folder.endsWith(QLatin1Char('/')))
        m_folder += QLatin1Char('/');
}

bool Export::SaveDataToFile(const QString& path, const QString& text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    // A buffered save file renames a cut file into place when only its last
    // flush fails: flush first, and a failure leaves the old file.
    return file.flush() && file.commit();
}

bool Export::GenerateReport(const QString& text)
{
    bool started = false;
    bool written = false;
    try {
        started = run(text, written);
    } catch (...) {
        dealproto::LogMessage(QStringLiteral("Unknown throw in <excel::Export::GenerateReport>"), 0);
        started = false;
    }
    if (!started)
        ShowWarning(written);
    else
        ShowWritten();
    return started;
}

// The program is started only on a file that was written: it would open an
// older report of the same name or none at all.
bool Export::run(const QString& text, bool& written)
{
    written = false;
    if (m_fileName.isEmpty() || !QDir().mkpath(m_folder))
        return false;
    const QString path = filePath();
    if (!SaveDataToFile(path, text))
        return false;
    written = true;
    if (QFileInfo(m_configFile).isFile()) {
        char program[1024] = {};
        {
            inifiles config(m_configFile.toLocal8Bit().constData(), true);
            config.ReadString(Section, Key, DefaultProgram, program, int(sizeof(program)));
        }
        program[sizeof(program) - 1] = 0;
        const QString name = QString::fromLocal8Bit(program);
        if (IsStartableProgram(name) && DesktopLauncher::programStarter()(name, QStringList{path}))
            return true;
    }
    // The default program is gone from current desktops: the program the
    // desktop opens such a file with, as it opens the terminal's links.
    return DesktopLauncher::desktopOpener()(QUrl::fromLocalFile(path));
}

QString Export::WrittenText() const
{
    return dealing::Text("EXX001", "The report was saved to the file \"%1\".")
        .arg(QDir::toNativeSeparators(filePath()));
}

// A file written is the export done: the box is a notice that names it and
// says that no program showed it, never an error that says it failed.
void Export::ShowWarning(bool written) const
{
    if (!written) {
        CFxMessageBox::warning(nullptr, m_errorTitle, m_errorMessage, QMessageBox::Ok, QMessageBox::Ok);
        return;
    }
    CFxMessageBox::information(nullptr, dealing::Text("EX0309", "Export report to Excel"),
                               WrittenText() + QStringLiteral("\n\n") +
                                   dealing::Text("EXX002", "No program could be started to show it: open the "
                                                           "file with a spreadsheet program."),
                               QMessageBox::Ok, QMessageBox::Ok);
}

// A program started, or the desktop's opener answering yes, says only that
// something was launched: whether a program ever shows the sheet is not
// known here. The file is named, so the trader can find it either way.
void Export::ShowWritten() const
{
    CFxMessageBox::information(nullptr, dealing::Text("EX0309", "Export report to Excel"), WrittenText(),
                               QMessageBox::Ok, QMessageBox::Ok);
}
} // namespace excel
