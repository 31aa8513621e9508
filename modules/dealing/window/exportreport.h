// The statement handed to a spreadsheet program: the page is written as a
// sheet file (".xls" holding the HTML, which the program reads as a table)
// and the program named in "transport.cfg" [IDS_REPORT] "PathExe" opens it,
// or else the desktop's opener. Every failure shows one warning box with the
// caller's title and text, and the file's path when it was written; a file
// handed on is named in a box of its own.
#pragma once

#include <QString>

namespace excel {
// prefix + "dd.MM.yyyy_hh.mm.ss" (the calendar time broken down as universal
// time, which is this terminal's local time) + extension; prefix + extension
// when the time cannot be broken down.
QString GenerateName(const QString& prefix, const QString& extension);

// The program "PathExe" names may be started only when it is an absolute
// path to an existing executable file: a relative name would be looked up in
// the search path or the working folder, where anybody may have put one.
bool IsStartableProgram(const QString& program);

class Export
{
public:
    static constexpr const char* Section = "IDS_REPORT";
    static constexpr const char* Key = "PathExe";
    static constexpr const char* DefaultProgram = "/usr/bin/oocalc";

    // A relative folder is taken against the current working folder.
    Export(const QString& folder, const QString& fileName, const QString& configFile, const QString& errorTitle,
           const QString& errorMessage);

    // Writes the text to the folder (made when missing) and starts the
    // program with the file's path as its one argument, detached; where that
    // program cannot be started (none configured, missing, refused), the
    // file goes to the desktop's opener. False, after the warning box, when
    // the file could not be written or nothing opened it; a file written
    // stays on disk and the box names it. Handed on, a box names the file
    // too: a program started may still never show it.
    bool GenerateReport(const QString& text);
    // UTF-8, through a temporary file renamed into place; false when the file
    // could not be written completely (the old one then stays).
    static bool SaveDataToFile(const QString& path, const QString& text);

    const QString& folder() const { return m_folder; }
    QString filePath() const { return m_folder + m_fileName; }

private:
    bool run(const QString& text, bool& written);
    QString WrittenText() const;
    void ShowWarning(bool written) const;
    void ShowWritten() const;

    QString m_folder;
    QString m_fileName;
    QString m_configFile;
    QString m_errorTitle;
    QString m_errorMessage;
};
} // namespace excel
