// The window's arrangement across two runs of the real tradeterm program on
// a temporary installation tree: the first run, started with "/OFFLINE",
// moves the splitter, collapses the news panel, chooses the deal dialog and
// hides the tool bar, then closes; the second run, without arguments, comes
// up in that arrangement and offline, expands the news panel to the height
// it had and goes online.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class TestWindowStateRun : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_root;

    static bool install(const QString& from, const QString& to)
    {
        QFile::remove(to);
        return QFile::copy(from, to) &&
            QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // One run; the report's lines as key and value.
    QMap<QString, QString> run(const QString& step, const QStringList& arguments)
    {
        const QString reportPath = m_dir.path() + "/report-" + step + ".txt";
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", m_dir.path() + "/home");
        environment.insert("FX_STATE_STEP", step);
        environment.insert("FX_STATE_REPORT", reportPath);
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(m_dir.path() + "/work");
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(m_root + "/bin/tradeterm", arguments);
        QMap<QString, QString> values;
        if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0) {
            values.insert("failed", QString::number(process.exitCode()));
            return values;
        }
        QFile report(reportPath);
        if (report.open(QIODevice::ReadOnly | QIODevice::Text))
            for (const QByteArray& line : report.readAll().split('\n'))
                if (line.contains('='))
                    values.insert(QString::fromUtf8(line.left(line.indexOf('='))),
                                  QString::fromUtf8(line.mid(line.indexOf('=') + 1)));
        return values;
    }

    QString offlineState()
    {
        QDirIterator files(m_dir.path(), {"transport.cfg"}, QDir::Files, QDirIterator::Subdirectories);
        if (!files.hasNext())
            return "<no transport.cfg>";
        QSettings transport(files.next(), QSettings::IniFormat);
        return transport.value("OFFLINE/STATE").toString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_root = m_dir.path() + "/root";
        const QString modules = m_root + "/lib/quarneforex";
        QVERIFY(QDir().mkpath(m_root + "/bin"));
        QVERIFY(QDir().mkpath(modules));
        QVERIFY(QDir().mkpath(m_root + "/share/apps/quarneforex/etc"));
        QVERIFY(QDir().mkpath(m_dir.path() + "/home"));
        QVERIFY(QDir().mkpath(m_dir.path() + "/work/temp"));
        const QString fixtures = qEnvironmentVariable("FX_FIXTURE_DIR");
        QVERIFY(install(qEnvironmentVariable("FX_CORE_BINARY"), m_root + "/bin/tradeterm"));
        QVERIFY(install(FX_MAINWINDOW_MODULE, modules + "/libMainWindowModule.so"));
        for (const char* stub : {"fxfix_dealingstub", "fxfix_newsstub", "fxfix_statestub"})
            QVERIFY(install(fixtures + "/lib" + stub + ".so", modules + "/lib" + stub + ".so"));
    }

    void arrangementAcrossTwoRuns()
    {
        const QMap<QString, QString> first = run("change", {"/offline"});
        QVERIFY2(!first.contains("failed"), qPrintable(first.value("failed")));
        QCOMPARE(first.value("start.toolBar"), QString("1"));
        QCOMPARE(first.value("start.wizard"), QString("1"));
        QCOMPARE(first.value("start.offline"), QString("1"));
        QCOMPARE(first.value("end.toolBar"), QString("0"));
        QCOMPARE(first.value("end.dealDialog"), QString("1"));
        QVERIFY(first.value("end.sizes").endsWith(",34"));
        QCOMPARE(offlineState(), QString("1"));

        const QMap<QString, QString> second = run("online", {});
        QVERIFY2(!second.contains("failed"), qPrintable(second.value("failed")));
        // Collapsed news as it was; the dealing panel also has the hidden
        // tool bar's 51 pixels.
        QCOMPARE(second.value("start.sizes").section(',', 1), QString("34"));
        QCOMPARE(second.value("start.sizes").section(',', 0, 0).toInt(),
                 first.value("end.sizes").section(',', 0, 0).toInt() + 51);
        QCOMPARE(second.value("start.toolBar"), QString("0"));
        QCOMPARE(second.value("start.dealDialog"), QString("1"));
        QCOMPARE(second.value("start.wizard"), QString("0"));
        QCOMPARE(second.value("start.offline"), QString("1"));
        // Expanded again to the height the news panel had before it collapsed.
        const QString moved = first.value("moved.sizes");
        QVERIFY2(!moved.endsWith(",34") && moved != first.value("start.sizes"), qPrintable(moved));
        // (The window shares its own height between the two parts, which the
        // splitter scales to its own: a few pixels may go.)
        const int expanded = second.value("end.sizes").section(',', 1).toInt();
        QVERIFY2(qAbs(expanded - moved.section(',', 1).toInt()) <= 5, qPrintable(second.value("end.sizes")));
        QCOMPARE(second.value("end.offline"), QString("0"));
        QCOMPARE(offlineState(), QString("0"));
    }
};

QTEST_MAIN(TestWindowStateRun)
#include "tst_windowstaterun.moc"
