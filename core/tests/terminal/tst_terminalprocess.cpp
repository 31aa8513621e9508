// The staged terminal program as a process on a private copy of the
// installation tree, offscreen: it comes up with every staged plug-in, its
// main window is closed, and it ends with 0 after writing the main window's
// settings; a second start reads them back and ends the same way.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {
bool copyTree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + path.mid(from.size());
        QDir().mkpath(QFileInfo(target).path());
        if (!QFile::copy(path, target))
            return false;
    }
    return true;
}

bool install(const QString& from, const QString& to)
{
    return QFile::copy(from, to) && QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
} // namespace

class TestTerminalProcess : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    int run()
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", dir.path() + "/home");
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(dir.path() + "/work");
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(dir.path() + "/root/bin/tradeterm", QStringList());
        if (!process.waitForStarted(30000))
            return -1;
        if (!process.waitForFinished(240000)) {
            process.kill();
            process.waitForFinished(10000);
            return -2;
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -3;
    }
    QByteArray notes() const
    {
        QFile file(dir.path() + "/work/closedriver.txt");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        const QString root = dir.path() + "/root";
        QVERIFY(QDir().mkpath(root + "/bin"));
        QVERIFY(QDir().mkpath(dir.path() + "/home"));
        QVERIFY(QDir().mkpath(dir.path() + "/work"));
        QVERIFY(copyTree(QStringLiteral(FX_STAGED_SHARE), root + "/share/apps/quarneforex"));
        QVERIFY(copyTree(QStringLiteral(FX_STAGED_MODULES), root + "/lib/quarneforex"));
        QVERIFY(install(qEnvironmentVariable("FX_CORE_BINARY"), root + "/bin/tradeterm"));
        QVERIFY(install(qEnvironmentVariable("FX_FIXTURE_DIR") + "/libfxfix_closedriver.so",
                        root + "/lib/quarneforex/libfxfix_closedriver.so"));
    }

    void firstStartComesUpAndEndsWithZero()
    {
        QCOMPARE(run(), 0);
        QVERIFY2(notes().startsWith("shown "), notes().constData());
        QVERIFY(QFileInfo(dir.path() + "/home/.quarneforex").isDir());
        QVERIFY(QFileInfo::exists(dir.path() + "/home/.quarneforex/etc/mainWindow.vsd"));
    }

    void secondStartReadsItsSettingsBack()
    {
        const QString settings = dir.path() + "/home/.quarneforex/etc/mainWindow.vsd";
        const QDateTime written = QFileInfo(settings).lastModified();
        QVERIFY(written.isValid());
        QCOMPARE(run(), 0);
        QCOMPARE(notes().count("shown "), 2);
        QVERIFY(QFileInfo::exists(settings));
        // Nothing was moved aside and left behind by the second write.
        QVERIFY(!QFileInfo::exists(dir.path() + "/home/.quarneforex/etc/mainWindow.bak"));
    }
};

QTEST_MAIN(TestTerminalProcess)
#include "tst_terminalprocess.moc"
