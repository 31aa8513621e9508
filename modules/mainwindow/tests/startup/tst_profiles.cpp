// The profile list of a shared installation: which folders are profiles,
// what a new profile writes (its folders, and a file with its name and a
// salted hash, never the password), which names are refused before anything
// is made, and a rename or a new password written into the file while the
// folder keeps its name.
#include "modules/mainwindow/mainwindowmodule.h"
#include "modules/mainwindow/startup/listworkpath.h"
#include "modules/mainwindow/startup/profilepassword.h"

#include "modkit/testing/fakecore.h"
#include "modkit/testing/testenvironment.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QtTest>

#include <memory>

// Runs the profile list against real folders in a throwaway environment. Each test starts with a
// new environment and fake core, builds a list over the users root, and then checks both the
// list's answers and the files on disk. Data goes two ways: hand-written files are read by a list,
// or a list writes a profile that a second list reads back. That second list matters, because the
// first could answer from memory. The rounds are set once before the first test and hold for the
// whole run.
FX_DECLARE_MODULE(CMainWindowModule)

namespace {
// Makes the parent folders first, so a test can name a profile file before its folder exists. A
// failed QVERIFY leaves only this helper; the calling test goes on, though it is marked failed.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that can't be opened reads as empty bytes. Checks that something is absent would pass on
// that, so callers first check for text that must be there.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sorted by code unit, capitals before small letters, so the expected lists don't depend on the
// order in which folders are read: Ann, Bob, ann.
QStringList names(const CListWorkPath& list)
{
    QStringList result;
    for (int i = 0; i < list.getCountList(); ++i)
        result << list.getItem(i)->name();
    result.sort();
    return result;
}
} // namespace

class TestProfiles : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::TestEnvironment> m_env;
    // Declared after the environment so that it is destroyed first, the same order cleanup() uses.
    std::unique_ptr<fxtest::CFakeCore> m_core;

    QString root() const { return m_env->Path() + "/multi/users"; }

private slots:
    void initTestCase() { ProfilePassword::setRounds(1000); }
    void init()
    {
        m_env.reset(new fxtest::TestEnvironment());
        m_core.reset(new fxtest::CFakeCore());
        m_core->Attach(module);
        // The root itself is made when missing, one level only.
        QDir().mkpath(m_env->Path() + "/multi");
    }
    void cleanup()
    {
        m_core.reset();
        m_env.reset();
    }

    void whichFoldersAreProfiles();
    void newProfileStoresAHash();
    void refusedNames_data();
    void refusedNames();
    void renameAndNewPassword();
};

// Seven entries lie under the root and three count as profiles. A name starting with a tilde, a
// file without a name, a folder without the file and a plain file are all left out. Ann and ann
// need a file system that tells case apart, else the second write replaces the first.
void TestProfiles::whichFoldersAreProfiles()
{
    writeFile(root() + "/Ann/userFolder.cfg", "[USER]\r\nName=Ann\r\nPassword=\r\n");
    // A lone tilde as password reads back as no password, as the check on storedPassword() below
    // expects.
    writeFile(root() + "/ann/userFolder.cfg", "[USER]\r\nName=ann\r\nPassword=~\r\n");
    writeFile(root() + "/Bob/userFolder.cfg", "[USER]\r\nName=Bob\r\nPassword=secret\r\n");
    writeFile(root() + "/tilde/userFolder.cfg", "[USER]\r\nName=~hidden\r\n");
    writeFile(root() + "/noname/userFolder.cfg", "[USER]\r\nPassword=x\r\n");
    QDir().mkpath(root() + "/nofile");
    writeFile(root() + "/plainfile", "not a folder");
    CListWorkPath list(root());
    QCOMPARE(names(list), (QStringList{"Ann", "Bob", "ann"}));
    for (int i = 0; i < list.getCountList(); ++i) {
        const COneWorkPath* item = list.getItem(i);
        QCOMPARE(item->folder(), root() + "/" + item->name());
        QCOMPARE(item->storedPassword(), item->name() == "Bob" ? QString("secret") : QString());
    }
    QVERIFY(!list.isNewUser("Ann"));
    QVERIFY(!list.isNewUser("ann"));
    QVERIFY(list.isNewUser("ANN"));
    // The name is compared as given: neither case nor a leading space is evened out, so trimming
    // is up to the caller.
    QVERIFY(list.isNewUser(" Ann"));
    QVERIFY(!list.getItem(-1));
    QVERIFY(!list.getItem(3));
    // Index 3 is one past the last of three entries: getItem() gives null there, while getPath()
    // falls back to the program's folder.
    QCOMPARE(list.getPath(3), QCoreApplication::applicationDirPath());
    QComboBox combo;
    list.createComboData(combo);
    QCOMPARE(combo.count(), 3);
    QCOMPARE(combo.currentIndex(), 0);
}

void TestProfiles::newProfileStoresAHash()
{
    CListWorkPath list(root());
    QCOMPARE(list.getCountList(), 0);
    QVERIFY(list.CreateUser(QString(" Ann ").trimmed(), "same-pw"));
    QVERIFY(list.CreateUser("Bob", "same-pw"));
    QVERIFY(list.CreateUser("Carl", QString()));
    const QString folder = root() + "/Ann";
    QVERIFY(QFileInfo(folder + "/etc").isDir());
    QVERIFY(QFileInfo(folder + "/desktops").isDir());
    // The listing includes hidden entries, so a leftover temporary file would also fail this
    // check.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             (QStringList{"desktops", "etc", "userFolder.cfg"}));
    const QByteArray ann = readFile(folder + "/userFolder.cfg");
    QVERIFY2(ann.contains("[USER]\r\nName=Ann\r\nPassword=pbkdf2-sha256$"), ann.constData());
    QVERIFY(!ann.contains("same-pw"));
    // One password, two salts: two different texts.
    const QByteArray bob = readFile(root() + "/Bob/userFolder.cfg");
    // Takes everything from the password key to the end of the file, so the differing Name lines
    // can't make the two texts differ.
    const QByteArray annHash = ann.mid(ann.indexOf("Password=")).trimmed();
    const QByteArray bobHash = bob.mid(bob.indexOf("Password=")).trimmed();
    QVERIFY(annHash != bobHash);
    // Read back as the next start reads it.
    CListWorkPath again(root());
    QCOMPARE(names(again), (QStringList{"Ann", "Bob", "Carl"}));
    for (int i = 0; i < again.getCountList(); ++i) {
        const COneWorkPath* item = again.getItem(i);
        if (item->name() == "Carl") {
            QVERIFY(item->storedPassword().isEmpty());
            continue;
        }
        QVERIFY(ProfilePassword::matches(item->storedPassword(), "same-pw"));
        QVERIFY(!ProfilePassword::matches(item->storedPassword(), "Same-pw"));
    }
}

void TestProfiles::refusedNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("parent") << "..";
    QTest::newRow("self") << ".";
    QTest::newRow("empty") << QString();
    QTest::newRow("slash") << "a/b";
    QTest::newRow("escape") << "../outside";
    QTest::newRow("backslash") << "a\\b";
    QTest::newRow("control character") << QString("a") + QChar(1) + "b";
    QTest::newRow("line feed") << "a\nb";
    QTest::newRow("NUL") << QString("a") + QChar(0) + "b";
    // The limit counts bytes: 255 one-byte letters are refused, and so are 128 two-byte ones (256
    // bytes), while 127 of those (254 bytes) are accepted at the end of refusedNames().
    QTest::newRow("too long") << QString(255, QChar('n'));
    QTest::newRow("too long in bytes") << QString(128, QChar(0x00e9));
}

void TestProfiles::refusedNames()
{
    QFETCH(QString, name);
    // The root is made beforehand so that both listings below have a fixed expected result.
    QDir().mkpath(root());
    CListWorkPath list(root());
    QString refusal;
    QVERIFY(!list.CreateUser(name, "pw", &refusal));
    QVERIFY(!refusal.isEmpty());
    QCOMPARE(list.getCountList(), 0);
    QCOMPARE(QDir(root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    // The parent must still hold only the root: a name such as ../outside would otherwise leave
    // its folder here, where the listing of the root can't show it.
    QCOMPARE(QDir(root() + "/..").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"users"});
    // The longest name that fits is taken.
    QVERIFY(list.CreateUser(QString(127, QChar(0x00e9)), "pw"));
}

void TestProfiles::renameAndNewPassword()
{
    CListWorkPath list(root());
    QVERIFY(list.CreateUser("Ann", "old-pw"));
    // This entry is used to the end of the test, so nothing may be added to its list meanwhile;
    // the read-back uses a separate list.
    COneWorkPath* ann = list.getItem(0);
    QVERIFY(ann->setNameUser("Anna"));
    QVERIFY(ann->setPasswordUser("new-pw"));
    QCOMPARE(ann->folder(), root() + "/Ann");
    const QByteArray file = readFile(root() + "/Ann/userFolder.cfg");
    QVERIFY2(file.contains("[USER]\r\nName=Anna\r\nPassword=pbkdf2-sha256$"), file.constData());
    QVERIFY(!file.contains("new-pw"));
    CListWorkPath again(root());
    QCOMPARE(names(again), QStringList{"Anna"});
    QVERIFY(ProfilePassword::matches(again.getItem(0)->storedPassword(), "new-pw"));
    QVERIFY(!ProfilePassword::matches(again.getItem(0)->storedPassword(), "old-pw"));

    // The file gone: only the entry changes.
    QVERIFY(QFile::remove(root() + "/Ann/userFolder.cfg"));
    // Succeeds without the file, and must not bring it back: the new name lives only in this
    // entry.
    QVERIFY(ann->setNameUser("Annie"));
    QCOMPARE(ann->name(), QString("Annie"));
    QVERIFY(!QFileInfo::exists(root() + "/Ann/userFolder.cfg"));
}

// The combo box needs a QApplication, which this macro sets up when built with Qt Widgets.
QTEST_MAIN(TestProfiles)
#include "tst_profiles.moc"
