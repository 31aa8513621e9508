// The real program on a temporary installation: the active configuration of
// the user's etc folder decides which libraries of the module folder load.
#include "configfixture.h"

#include <QProcess>

namespace {
// Runs a copy of the real program in a temporary installation and checks from its output and its
// log which libraries it loaded. The test slot first lays out the module folder and the user's etc
// folder, because the program reads both at start-up. run() then adds the binary, starts it with
// its own HOME and working directory, and returns everything it printed. loadedLibraries() reduces
// that text to file names in loading order.
QString fixture(const QString& name)
{
    return QString::fromLocal8Bit(qgetenv("FX_FIXTURE_DIR")) + "/lib" + name + ".so";
}

// The libraries the program reports as loaded, in order.
QStringList loadedLibraries(const QString& output)
{
    QStringList loaded;
    QString last;
    // A quoted line gives a path, which is remembered until "loaded OK" confirms it. A path
    // without that confirmation is replaced by the next quoted one and never reported.
    for (const QString& line : output.split('\n')) {
        const QString text = line.trimmed();
        if (text.startsWith('"') && text.endsWith('"'))
            last = QFileInfo(text.mid(1, text.size() - 2)).fileName();
        else if (text == "loaded OK")
            loaded << last;
    }
    return loaded;
}
} // namespace

class TestConfigStart : public QObject
{
    Q_OBJECT

private:
    // Failures come back as short texts that hold neither a quoted path nor "loaded OK". They
    // therefore give an empty list, and the caller's comparison fails.
    QString run(const QString& base)
    {
        const QString root = base + "/root";
        // The binary goes into root/bin beside root/lib, because the program is expected to use
        // root/lib/quarneforex as its module folder.
        QDir().mkpath(root + "/bin");
        QDir().mkpath(base + "/work/temp");
        // QFile::copy does not overwrite, so a second run on the same base would end here.
        if (!QFile::copy(qEnvironmentVariable("FX_CORE_BINARY"), root + "/bin/tradeterm"))
            return "<no binary>";
        QFile::setPermissions(root + "/bin/tradeterm", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // HOME leads the program to the etc folder prepared by the test instead of the real
        // user's.
        environment.insert("HOME", base + "/home");
        environment.insert("LC_ALL", "C.UTF-8");
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(base + "/work");
        // Both output streams are merged, so the report is found whichever one the program writes
        // to.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(root + "/bin/tradeterm", QStringList());
        if (!process.waitForFinished(120000)) {
            process.kill();
            // The second wait lets the killed process end before the QProcess object is destroyed.
            process.waitForFinished();
            return "<timeout>";
        }
        return QString::fromLocal8Bit(process.readAll());
    }

private slots:
    void activeConfigurationDecides()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString modules = dir.path() + "/root/lib/quarneforex";
        const QString etc = dir.path() + "/home/.quarneforex/etc";
        QDir().mkpath(modules);
        QVERIFY(QFile::copy(fixture("fxfix_cfgalpha"), modules + "/libCfgAlpha.so"));
        QVERIFY(QFile::copy(fixture("fxfix_cfgbeta"), modules + "/libCfgBeta.so"));
        writeBytes(etc + "/MainCfg.qxm", mainCfgXml("Chosen"));
        writeBytes(etc + "/a.xml",
                   configXml("All", "A", 1, 1, 0, 0,
                             {{"libCfgAlpha.so", modules, "CfgAlpha"}, {"libCfgBeta.so", modules, "CfgBeta"}}));
        // The inactive file lists alpha before beta and this one beta before alpha, so the loading
        // order shows which file was used.
        writeBytes(etc + "/b.xml",
                   configXml("Chosen", "C", 1, 1, 0, 0,
                             {{"libCfgBeta.so", QString(), "CfgBeta"},
                              {"libCfgAlpha.so", QFileInfo(fixture("fxfix_cfgalpha")).absolutePath(), "CfgAlpha"},
                              {QFileInfo(fixture("fxfix_cfgold")).fileName(),
                               QFileInfo(fixture("fxfix_cfgold")).absolutePath(), "CfgOld"}}));
        // A file that is not XML at all must not keep the program from starting with the chosen
        // configuration.
        writeBytes(etc + "/c.xml", "broken");
        const QByteArray chosenBefore = readBytes(etc + "/b.xml");

        const QString output = run(dir.path());
        // The entry saved by an installation in another folder is taken
        // from this one's module folder; one whose file this installation
        // lacks is refused.
        QCOMPARE(loadedLibraries(output), (QStringList{"libCfgBeta.so", "libCfgAlpha.so"}));
        const QByteArray log = readBytes(dir.path() + "/work/temp/core.log");
        QVERIFY(log.contains("taken from the module folder: " + modules.toLocal8Bit() + "/libCfgAlpha.so"));
        QVERIFY(log.contains("refused, not in the module folder: " +
                             fixture("fxfix_cfgold").toLocal8Bit()));
        // Taking a library from another folder than the configured one is not written back to the
        // user's file.
        QCOMPARE(readBytes(etc + "/b.xml"), chosenBefore);
        // The test never wrote this file, so its presence shows that the program worked in the
        // prepared etc folder.
        QVERIFY(QFile::exists(etc + "/localize.cfg"));
    }
};

QTEST_GUILESS_MAIN(TestConfigStart)
#include "tst_configstart.moc"
