// The real tradeterm program on a temporary installation tree with the
// main-window module and the two stand-in components: the window opens, a
// stub closes it once it is loaded, the program ends with 0 and the
// settings file holds the panels' state.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestMainWindowRun : public QObject
{
    Q_OBJECT

    bool install(const QString& from, const QString& to)
    {
        // QFile::copy() refuses to overwrite, so an old target goes first; the result is ignored
        // because a missing target is the normal case.
        QFile::remove(to);
        return QFile::copy(from, to) &&
            QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

private slots:
    void closesWithZeroAndWritesSettings()
    {
        // Declared before the process and so destroyed after it; the tree is removed even when a
        // failed QVERIFY returns early.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString root = dir.path() + "/root";
        const QString modules = root + "/lib/quarneforex";
        QVERIFY(QDir().mkpath(root + "/bin"));
        QVERIFY(QDir().mkpath(modules));
        QVERIFY(QDir().mkpath(root + "/share/apps/quarneforex/etc"));
        QVERIFY(QDir().mkpath(dir.path() + "/home"));
        QVERIFY(QDir().mkpath(dir.path() + "/work/temp"));
        const QString fixtures = qEnvironmentVariable("FX_FIXTURE_DIR");
        QVERIFY(install(qEnvironmentVariable("FX_CORE_BINARY"), root + "/bin/tradeterm"));
        QVERIFY(install(FX_MAINWINDOW_MODULE, modules + "/libMainWindowModule.so"));
        QVERIFY(install(fixtures + "/libfxfix_dealingstub.so", modules + "/libfxfix_dealingstub.so"));
        QVERIFY(install(fixtures + "/libfxfix_newsstub.so", modules + "/libfxfix_newsstub.so"));

        QProcess process;
        // The inherited environment stays, with two variables set on top; HOME keeps the settings
        // inside the temporary tree, where the check below looks for them.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", dir.path() + "/home");
        environment.insert("FX_STUB_CLOSE", "1");
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(dir.path() + "/work");
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(root + "/bin/tradeterm", QStringList());
        // Gives false after 120 seconds, and also when the program could not be started, so a
        // window that stays open fails here instead of hanging the test.
        QVERIFY(process.waitForFinished(120000));
        // Checked before the exit code, which means something only after a normal exit.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);

        QFile settings(dir.path() + "/home/.quarneforex/etc/mainWindow.vsd");
        QVERIFY(settings.open(QIODevice::ReadOnly));
        const QByteArray text = settings.readAll();
        // On failure the file's whole text is printed, which shows what was saved instead.
        QVERIFY2(text.contains("QUARNEWIDGET"), text.constData());
        QVERIFY(text.contains("StubDealingQuarne"));
        QVERIFY(text.contains("StubfxNewsQuarne"));
    }
};

QTEST_MAIN(TestMainWindowRun)
#include "tst_mainwindowrun.moc"
