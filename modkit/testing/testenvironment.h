// The surroundings every test that touches files runs in: a private
// temporary folder as HOME and as the working folder (with the "temp" and
// "Temp" folders the logs go to), and the time zone the program sets.
// Everything is put back when the environment ends.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace fxtest {
class TestEnvironment
{
public:
    TestEnvironment();
    ~TestEnvironment();
    TestEnvironment(const TestEnvironment&) = delete;
    TestEnvironment& operator=(const TestEnvironment&) = delete;

    bool IsValid() const { return m_dir.isValid(); }
    // The temporary root; HOME is Home(), the working folder WorkFolder().
    QString Path() const { return m_dir.path(); }
    QString Home() const { return m_dir.path() + "/home"; }
    QString WorkFolder() const { return m_dir.path() + "/work"; }
    // A path inside the temporary root.
    QString FilePath(const QString& relative) const { return m_dir.filePath(relative); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
    bool m_hadHome = false;
    QString m_oldFolder;
};
} // namespace fxtest
