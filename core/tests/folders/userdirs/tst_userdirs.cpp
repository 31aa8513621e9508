/*
 * Checks how a user's ".quarneforex" folder is filled on a first start, then runs the real program
 * to see when modules load. One shared installation tree is built up front, and the tests only
 * read it, while every test and data row gets a new home folder, so leftovers cannot leak between
 * them. The manager tests call Prepare and compare listings and contents, and the copy tests call
 * CopyFile directly. The process test assembles its own installation from files named in
 * environment variables and judges module loading by a marker file.
 */
#include "core/folders/userdirectorymanager.h"

#include <QtTest>

#include "modkit/testing/fxtestfiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

#include <sys/stat.h>

namespace {
// Hidden makes dot files visible, and System makes links that lead nowhere visible, which the copy
// tests rely on. The sort is case-sensitive, so "README" comes before "big.vdd" in expected lists.
// A folder that does not exist also gives an empty list.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}
} // namespace

class TestUserDirs : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_root;
    QString m_home;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_root = m_dir.path() + "/root";
        const QString shared = m_root + "/share/apps/quarneforex";
        writeFile(shared + "/desktops/default.vqd", "desk");
        writeFile(shared + "/desktops/.hidden", "hidden");
        writeFile(shared + "/desktops/notes.txt", "notes");
        writeFile(shared + "/desktops/sub/inner.vqd", "inner");
        writeFile(shared + "/etc/graphm.vdd", "graph");
        writeFile(shared + "/etc/mainWindow.vsd", "main");
        writeFile(shared + "/etc/MainCfg.qxm", "cfg");
        writeFile(shared + "/etc/localize.cfg", "[LANGUAGE]\r\nCurrentLang=English\r\n");
        writeFile(shared + "/etc/skin.xml", "xml");
        // The names "part.ml" and "cal" are expected in the user's folder although they only match
        // pieces of "xml" and "localize.cfg". "README" is expected there without any extension.
        writeFile(shared + "/etc/part.ml", "part of xml");
        writeFile(shared + "/etc/README", "no dot");
        writeFile(shared + "/etc/cal", "part of localize.cfg");
        // This file, transport.cfg, picture.png and the sub folder are absent from the expected
        // copy. As localize.cfg is copied and vormi.cfg is not, the extension alone does not
        // decide.
        writeFile(shared + "/etc/vormi.cfg", "[BRANCH]\r\n");
        writeFile(shared + "/etc/transport.cfg", "x");
        writeFile(shared + "/etc/picture.png", "png");
        writeFile(shared + "/etc/sub/deep.xml", "deep");
        // The two large files are compared byte for byte later, so a copy that stops early or
        // drops its last piece shows up.
        writeFile(shared + "/etc/big.vdd", QByteArray(250000, 'b'));
        writeFile(shared + "/etc/exact.vdd", QByteArray(100000, 'e'));
    }

    void init()
    {
        // The counter outlives each call, giving /home1, /home2 and so on under the one temporary
        // folder. HOME is set to the same path that the tests pass to the manager.
        static int round = 0;
        m_home = m_dir.path() + QString("/home%1").arg(++round);
        QDir().mkpath(m_home);
        qputenv("HOME", m_home.toLocal8Bit());
    }

    // The paths are known before anything exists on disk; Prepare then creates the folder and
    // returns true.
    void firstStartFillsUserFolder()
    {
        std::unique_ptr<Core::CUserDirectoryManager> manager(Core::CreateUserDirectoryManager(m_root, m_home));
        QCOMPARE(manager->UserFolder(), m_home + "/.quarneforex");
        QCOMPARE(manager->UserDesktops(), m_home + "/.quarneforex/desktops");
        QCOMPARE(manager->UserEtc(), m_home + "/.quarneforex/etc");
        QVERIFY(!manager->UserFolderExists());
        QVERIFY(manager->Prepare());
        QVERIFY(manager->UserFolderExists());

        QCOMPARE(entries(m_home + "/.quarneforex"),
                 QStringList() << "desktops"
                               << "etc");
        QCOMPARE(entries(m_home + "/.quarneforex/desktops"),
                 QStringList() << ".hidden"
                               << "default.vqd"
                               << "notes.txt");
        QCOMPARE(entries(m_home + "/.quarneforex/etc"),
                 QStringList() << "MainCfg.qxm"
                               << "README"
                               << "big.vdd"
                               << "cal"
                               << "exact.vdd"
                               << "graphm.vdd"
                               << "localize.cfg"
                               << "mainWindow.vsd"
                               << "part.ml"
                               << "skin.xml");
        QCOMPARE(readFile(m_home + "/.quarneforex/desktops/default.vqd"), QByteArray("desk"));
        QCOMPARE(readFile(m_home + "/.quarneforex/etc/big.vdd"), QByteArray(250000, 'b'));
        QCOMPARE(readFile(m_home + "/.quarneforex/etc/exact.vdd"), QByteArray(100000, 'e'));

        // A second start copies nothing, even what the user removed.
        QFile::remove(m_home + "/.quarneforex/etc/graphm.vdd");
        // A new manager over the same home carries no state from the first one, so its false
        // result can only come from what is on disk.
        std::unique_ptr<Core::CUserDirectoryManager> again(Core::CreateUserDirectoryManager(m_root, m_home));
        QVERIFY(!again->Prepare());
        QVERIFY(!QFile::exists(m_home + "/.quarneforex/etc/graphm.vdd"));
    }

    // The presence of the folder decides, not its contents: even an empty one makes Prepare return
    // false and stay out of it.
    void existingEmptyFolderIsLeftAlone()
    {
        QVERIFY(QDir(m_home).mkdir(".quarneforex"));
        std::unique_ptr<Core::CUserDirectoryManager> manager(Core::CreateUserDirectoryManager(m_root, m_home));
        QVERIFY(!manager->Prepare());
        QCOMPARE(entries(m_home + "/.quarneforex"), QStringList());
    }

    // True from Prepare does not mean that files were found; an installation folder that is absent
    // still counts as a first start.
    void missingSharedFolderLeavesEmptyFolders()
    {
        std::unique_ptr<Core::CUserDirectoryManager> manager(
            Core::CreateUserDirectoryManager(m_dir.path() + "/nowhere", m_home));
        QVERIFY(manager->Prepare());
        QCOMPARE(entries(m_home + "/.quarneforex/desktops"), QStringList());
        QCOMPARE(entries(m_home + "/.quarneforex/etc"), QStringList());
    }

    // A zero-byte source is a successful copy. An absent source gives false and creates no target,
    // and an absent target folder gives false because CopyFile does not make folders.
    void copyFile()
    {
        const QString source = m_home + "/source";
        writeFile(source, "");
        QVERIFY(Core::CUserDirectoryManager::CopyFile(source, m_home + "/empty"));
        QCOMPARE(readFile(m_home + "/empty"), QByteArray());
        QVERIFY(!Core::CUserDirectoryManager::CopyFile(m_home + "/none", m_home + "/target"));
        QVERIFY(!QFile::exists(m_home + "/target"));
        QVERIFY(!Core::CUserDirectoryManager::CopyFile(source, m_home + "/no/folder/target"));
    }

    // What the first start copies is a plain file, copied whole or not at
    // all: a pipe in the installation is not waited on, a link at the
    // target is not written through, and a copy cut by a full disk leaves
    // nothing half-written in the user's folder.
    void copyFileOnlyWhole_data()
    {
        QTest::addColumn<QString>("form");
        // The row name doubles as the selector: the test looks at its first word, so "pipe",
        // "link" and "cut" must stay in front.
        for (const char* form : {"pipe as the source", "link that leads nowhere at the target", "cut by a full disk"})
            QTest::newRow(form) << QString(form);
    }
    void copyFileOnlyWhole()
    {
        QFETCH(QString, form);
        const QString source = m_home + "/source";
        const QString target = m_home + "/target";
        const QString elsewhere = m_home + "/elsewhere";
        // A plain open of a pipe for reading blocks until a writer appears, and none ever does
        // here, so a copy that waited would hang the test.
        if (form.startsWith("pipe"))
            QCOMPARE(::mkfifo(QFile::encodeName(source).constData(), 0600), 0);
        else
            writeFile(source, QByteArray(64 * 1024, 's'));
        if (form.startsWith("link"))
            QVERIFY(QFile::link(elsewhere, target));
        bool copied = true;
        {
            // The source has 65536 bytes against the 4096 given here. The limit is created after
            // the source is written and destroyed before the checks, so it covers the copy alone.
            std::unique_ptr<FileSizeLimit> limit(form.startsWith("cut") ? new FileSizeLimit(4096) : nullptr);
            copied = Core::CUserDirectoryManager::CopyFile(source, target);
        }
        QVERIFY(!copied);
        // Writing through the link would have created this file.
        QVERIFY(!QFileInfo::exists(elsewhere));
        if (form.startsWith("link")) {
            // QFileInfo::exists follows links and would be false for this one, so the link itself
            // is asked for. The listings also show that no temporary file stays behind.
            QVERIFY(QFileInfo(target).isSymLink());
            QCOMPARE(entries(m_home), QStringList() << "source"
                                                    << "target");
        } else {
            QCOMPARE(entries(m_home), QStringList() << "source");
        }
    }

    // The real program: in branch mode with the installation in the home
    // folder it ends with 0 before any module loads.
    void branchModeProcess_data()
    {
        QTest::addColumn<bool>("branch");
        QTest::addColumn<bool>("homeIsRoot");
        QTest::addColumn<bool>("loads");
        QTest::newRow("branch, root is home in other case") << true << true << false;
        QTest::newRow("branch, root is not home") << true << false << true;
        QTest::newRow("no branch, root is home") << false << true << true;
    }
    void branchModeProcess()
    {
        QFETCH(bool, branch);
        QFETCH(bool, homeIsRoot);
        QFETCH(bool, loads);
        const QString binary = QString::fromLocal8Bit(qgetenv("FX_CORE_BINARY"));
        const QString fixtures = QString::fromLocal8Bit(qgetenv("FX_FIXTURE_DIR"));
        // Without the built program and the marker module there is nothing to run, so the rows are
        // skipped rather than failed.
        if (binary.isEmpty() || fixtures.isEmpty())
            QSKIP("FX_CORE_BINARY and FX_FIXTURE_DIR are not set");

        QTemporaryDir top;
        QVERIFY(top.isValid());
        const QString root = top.path() + "/Install";
        QVERIFY(QDir().mkpath(root + "/bin"));
        QVERIFY(QDir().mkpath(root + "/lib/quarneforex"));
        QVERIFY(QFile::copy(binary, root + "/bin/tradeterm"));
        QFile::setPermissions(root + "/bin/tradeterm", QFile::permissions(binary));
        QVERIFY(QFile::copy(fixtures + "/libfxfix_marker.so", root + "/lib/quarneforex/libfxfix_marker.so"));
        writeFile(root + "/share/apps/quarneforex/etc/vormi.cfg",
                  branch ? "[BRANCH]\r\nEnable=1\r\n" : "[BRANCH]\r\nEnable=0\r\n");
        // With homeIsRoot, HOME ends in "/INSTALL" while the installation is in "/Install", so the
        // row passes only if the program compares the two without regard to case.
        const QString home = homeIsRoot ? top.path() + "/INSTALL" : top.path() + "/home";
        QDir().mkpath(homeIsRoot ? root : home);
        const QString userFolder = (homeIsRoot ? root : home) + "/.quarneforex";
        const QString marker = top.path() + "/marker";

        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", home);
        // The module runs in another process, so the marker's path reaches it through the
        // environment.
        environment.insert("FX_MARKER_FILE", marker);
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(top.path());
        process.start(root + "/bin/tradeterm", QStringList());
        QVERIFY(process.waitForStarted(30000));
        // Nothing here asks the program to quit; it has to end by itself within two minutes, with
        // code 0 whether or not modules loaded.
        QVERIFY(process.waitForFinished(120000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(QFile::exists(marker), loads);
        // Only the row with a separate home gets here, and there the user folder must have been
        // made.
        if (!homeIsRoot)
            QCOMPARE(QFileInfo::exists(userFolder), loads);
    }
};

QTEST_GUILESS_MAIN(TestUserDirs)
#include "tst_userdirs.moc"
