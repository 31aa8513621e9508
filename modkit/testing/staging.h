#pragma once
// A test's own copy of the installation tree the build stages.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace fxtest {

inline bool copyTree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + source.mid(from.size());
        QDir().mkpath(QFileInfo(target).path());
        if (!QFile::copy(source, target))
            return false;
    }
    return true;
}

// A program or plug-in copied where the staged program looks for it.
inline bool install(const QString& from, const QString& to)
{
    return QFile::copy(from, to) && QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The staged terminal of a copied tree, offscreen, with its home and working
// folder inside the tree: its exit code, or -1 when it did not start, -2
// when it did not end within four minutes, -3 when it crashed.
inline int runStagedTerminal(const QString& folder)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", folder + "/home");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder + "/work");
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(folder + "/root/bin/tradeterm", QStringList());
    if (!process.waitForStarted(30000))
        return -1;
    if (!process.waitForFinished(240000)) {
        process.kill();
        process.waitForFinished(10000);
        return -2;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -3;
}

} // namespace fxtest
