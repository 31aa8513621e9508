/*
 * Drives an INI reader and writer, `inifiles`, against real files in temporary folders, and
 * compares its return codes, output buffers and the exact bytes left on disk. Slots ending in
 * `_data` fill a table, and Qt Test runs the slot of the same name once per row. Two return
 * conventions run side by side: reading a string gives 0 when the key was found and 1 when the
 * default was used, and writes give 0 on success, while the section iterators give 1 for a line
 * and 0 at the end. Tests about damaged, linked or locked files install a notice hook that counts
 * into one static counter, so each of them resets the counter first and removes the hook
 * afterwards.
 */
#include "modkit/settings/inifiles.h"
#include "modkit/settings/brokenfile.h"

#include <QtTest>

#include "modkit/testing/fxtestfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstring>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {
// Uses lstat, so a link that leads to a pipe gives false and only the pipe itself gives true. A
// path where nothing stands makes lstat fail and gives false too.
bool isPipe(const QString& path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISFIFO(info.st_mode);
}
} // namespace

class TestIniFiles : public QObject
{
    Q_OBJECT

private:
    // Static so that the notice hooks, which are lambdas without captures, can count into it. It
    // outlives each test, so a test that counts must set it to 0 before installing its hook.
    static int notices;
    // Shared by the simpler tests, which keep apart by using different file names. It is removed
    // with its contents when the test object is destroyed.
    QTemporaryDir m_dir;
    QString path(const char* name) const { return m_dir.filePath(name); }

private slots:
    // Qt Test runs this slot once before the others and runs none of them if it fails. HOME points
    // into the temporary folder, so code that looks up the home folder through it stays away from
    // the real one.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("HOME", m_dir.path().toLocal8Bit());
    }

    // Only the outer spaces go: "  a b  " becomes "a b" with its inner space kept. A string of
    // nothing but spaces becomes empty, and a null pointer comes back as null.
    void trimHelper()
    {
        char a[] = "  a b  ";
        QCOMPARE(QByteArray(delSpaceFromStr(a)), QByteArray("a b"));
        char b[] = "    ";
        QCOMPARE(QByteArray(delSpaceFromStr(b)), QByteArray(""));
        QVERIFY(delSpaceFromStr(nullptr) == nullptr);
    }

    // The result column is what ReadString returns. Rows expecting 1 also expect "def", because
    // that is the default reads() passes in.
    void reads_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("value");
        // The spaces around Port and 2020 are deliberate: both key and value must be trimmed for
        // the first rows to match.
        const QByteArray s = "[S]\r\n Port = 2020 \r\nName=a b\r\n[T]\r\nLate=1\r\n";
        QTest::newRow("spaces and case") << s << QByteArray("S") << QByteArray("port") << 0 << QByteArray("2020");
        QTest::newRow("trimmed wanted key") << s << QByteArray("S") << QByteArray(" PORT ") << 0 << QByteArray("2020");
        QTest::newRow("inner space") << s << QByteArray("S") << QByteArray("name") << 0 << QByteArray("a b");
        // Late stands under [T], so a search in S has to stop at the next header and not run on to
        // the end of the file.
        QTest::newRow("after next header") << s << QByteArray("S") << QByteArray("Late") << 1 << QByteArray("def");
        QTest::newRow("section case-sensitive") << s << QByteArray("s") << QByteArray("Port") << 1 << QByteArray("def");
        // Blocks with the same name are not joined. The search ends at [T], so B=2 in the second
        // [S] is not found and the default comes back.
        QTest::newRow("later same section") << QByteArray("[S]\r\nA=1\r\n[T]\r\n[S]\r\nB=2\r\n") << QByteArray("S")
                                            << QByteArray("B") << 1 << QByteArray("def");
        // With a duplicate key the earlier line wins: A=1 is returned and A=2 is ignored. The
        // wanted key is given as "a", so this also relies on keys matching without regard to case.
        QTest::newRow("first pair counts")
            << QByteArray("[S]\r\nA=1\r\nA=2\r\n") << QByteArray("S") << QByteArray("a") << 0 << QByteArray("1");
        // The last line has no line end at all and must still be read as a full pair.
        QTest::newRow("unix line ends") << QByteArray("[S]\nA=1\nB=2") << QByteArray("S") << QByteArray("B") << 0
                                        << QByteArray("2");
        // The line is split at its first "=", which leaves A as the key and x=y as the value.
        QTest::newRow("equals in value") << QByteArray("[S]\r\nA=x=y\r\n") << QByteArray("S") << QByteArray("A") << 0
                                         << QByteArray("x=y");
        // A key with nothing after "=" counts as found, so the result is 0 with an empty string,
        // not the default.
        QTest::newRow("empty value") << QByteArray("[S]\r\nA=\r\n") << QByteArray("S") << QByteArray("A") << 0
                                     << QByteArray("");
        // A header is recognised even with other text before it on the line, here the x in front
        // of [S].
        QTest::newRow("header inside a line")
            << QByteArray("x[S]\r\nA=1\r\n") << QByteArray("S") << QByteArray("A") << 0 << QByteArray("1");
        // A default-constructed QByteArray is null, not just empty, and that is how reads() knows
        // to leave the file out.
        QTest::newRow("missing file") << QByteArray() << QByteArray("S") << QByteArray("A") << 1 << QByteArray("def");
    }
    void reads()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, section);
        QFETCH(QByteArray, key);
        QFETCH(int, result);
        QFETCH(QByteArray, value);
        const QString p = path("read.cfg");
        // The rows share one file name, so the file of the row before must go, or the "missing
        // file" row would read it.
        QFile::remove(p);
        if (!file.isNull())
            writeFile(p, file);
        inifiles ini(p.toLocal8Bit().constData(), false);
        char out[64];
        QCOMPARE(ini.ReadString(section.constData(), key.constData(), "def", out, sizeof(out)), result);
        QCOMPARE(QByteArray(out), value);
        // The existence check must agree with the read on each row, including those where only
        // case or spaces differ.
        QCOMPARE(ini.paramIsExist(section.constData(), key.constData()), result == 0);
        // Reading without the create flag never writes.
        QCOMPARE(QFile::exists(p), !file.isNull());
        if (!file.isNull())
            QCOMPARE(readFile(p), file);
    }

    // A four-byte buffer holds three characters and the terminator, so abcdef arrives as abc. The
    // result is still 0: the caller gets no sign of the cut.
    void valueCutToBuffer()
    {
        const QString p = path("cut.cfg");
        writeFile(p, "[S]\r\nA=abcdef\r\n");
        inifiles ini(p.toLocal8Bit().constData(), false);
        char out[4];
        QCOMPARE(ini.ReadString("S", "A", "", out, sizeof(out)), 0);
        QCOMPARE(QByteArray(out), QByteArray("abc"));
    }

    // Leading digits are taken and the rest is ignored, so 12abc reads as 12, and text without
    // digits reads as 0. A boolean is true for 1 but not for other non-zero numbers: 2 and 12 give
    // false.
    void numbers_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("integer");
        QTest::addColumn<bool>("boolean");
        QTest::newRow("plain") << QByteArray("12") << 12 << false;
        QTest::newRow("trailing text") << QByteArray("12abc") << 12 << false;
        QTest::newRow("empty") << QByteArray("") << 0 << false;
        QTest::newRow("no digits") << QByteArray("abc") << 0 << false;
        QTest::newRow("one") << QByteArray("1") << 1 << true;
        QTest::newRow("two") << QByteArray("2") << 2 << false;
        QTest::newRow("negative") << QByteArray("-7") << -7 << false;
    }
    // The defaults 99 and true are picked to stand out. A key that is there but holds "abc" or
    // nothing gives 0 and false, while a missing key gives 99 and true, so a default covers a
    // missing key and not an unusable value.
    void numbers()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, integer);
        QFETCH(bool, boolean);
        const QString p = path("numbers.cfg");
        writeFile(p, "[S]\r\nK=" + value + "\r\n");
        inifiles ini(p.toLocal8Bit().constData(), false);
        QCOMPARE(ini.ReadInteger("S", "K", 99), integer);
        QCOMPARE(ini.ReadBool("S", "K", true), boolean);
        QCOMPARE(ini.ReadInteger("S", "Missing", 99), 99);
        QCOMPARE(ini.ReadBool("S", "Missing", true), true);
        QCOMPARE(ini.ReadFloat("S", "Missing", 1.5), 1.5);
    }

    // The create flag makes an empty file as soon as the object is constructed, before any key is
    // written. The first section written into an empty file is preceded by a blank line, hence the
    // leading line end in the expected bytes.
    void newFileWithCreate()
    {
        const QString p = path("new.cfg");
        QFile::remove(p);
        {
            inifiles ini(p.toLocal8Bit().constData(), true);
            QVERIFY(QFile::exists(p));
            QCOMPARE(readFile(p), QByteArray());
            QCOMPARE(ini.WriteInteger("S", "K", 5), 0);
        }
        QCOMPARE(readFile(p), QByteArray("\r\n[S]\r\nK=5\r\n"));
    }

    // With the create flag a read is also a write: each key not found is stored with its default,
    // while the call still reports 1. Booleans are stored as 1, and floating-point values with six
    // decimals, so 1.25 becomes 1.250000. Only [S], which starts the empty file, gets a blank line
    // before it; [T] follows a finished line and gets none.
    void readWithCreateWritesDefaults()
    {
        const QString p = path("defaults.cfg");
        QFile::remove(p);
        inifiles ini(p.toLocal8Bit().constData(), true);
        QCOMPARE(ini.ReadBool("S", "Flag", true), true);
        QCOMPARE(ini.ReadInteger("S", "Port", 2020), 2020);
        QCOMPARE(ini.ReadFloat("S", "Rate", 1.25), 1.25);
        char out[16];
        QCOMPARE(ini.ReadString("T", "Host", "local", out, sizeof(out)), 1);
        QCOMPARE(readFile(p), QByteArray("\r\n[S]\r\nFlag=1\r\nPort=2020\r\nRate=1.250000\r\n[T]\r\nHost=local\r\n"));
        // Found now, and nothing more is written.
        QCOMPARE(ini.ReadInteger("S", "Port", 1), 2020);
        QCOMPARE(readFile(p).count("Port"), 1);
    }

    // The expected column holds the whole file, so a change in line ends or in untouched lines
    // shows up as well as a wrong value.
    void writes_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QByteArray>("expected");
        // The line is rewritten whole from the caller's arguments, so Port=1 becomes PORT=9 and
        // takes over the caller's spelling.
        QTest::newRow("replace keeps caller's key")
            << QByteArray("[S]\r\nPort=1\r\nX=2\r\n") << QByteArray("S") << QByteArray("PORT") << QByteArray("9")
            << QByteArray("[S]\r\nPORT=9\r\nX=2\r\n");
        // Only the replaced line gets a CR LF end; its neighbours keep their plain LF, so the file
        // ends up mixed.
        QTest::newRow("replace unix line") << QByteArray("[S]\nPort=1\nX=2\n") << QByteArray("S") << QByteArray("port")
                                           << QByteArray("9") << QByteArray("[S]\nport=9\r\nX=2\n");
        // The new pair goes after the last line of its own section, just before the [B] header,
        // and not at the end of the file.
        QTest::newRow("add to middle section")
            << QByteArray("[A]\r\nx=1\r\n[B]\r\ny=2\r\n") << QByteArray("A") << QByteArray("k") << QByteArray("v")
            << QByteArray("[A]\r\nx=1\r\nk=v\r\n[B]\r\ny=2\r\n");
        // The open line is y=2 in [B], yet the extra line end appears before k=v in [A]. Compared
        // with the row above, where the file ends in CR LF and no blank line is added, the end of
        // the whole file makes the difference, not the place of insertion.
        QTest::newRow("add to middle, last line open")
            << QByteArray("[A]\r\nx=1\r\n[B]\r\ny=2") << QByteArray("A") << QByteArray("k") << QByteArray("v")
            << QByteArray("[A]\r\nx=1\r\n\r\nk=v\r\n[B]\r\ny=2");
        QTest::newRow("add to last section") << QByteArray("[A]\r\nx=1\r\n") << QByteArray("A") << QByteArray("k")
                                             << QByteArray("v") << QByteArray("[A]\r\nx=1\r\nk=v\r\n");
        // A final LF without CR does not count as a finished line here, so a CR LF is put in
        // before k=v, which leaves a blank line between the two pairs.
        QTest::newRow("add to unix file") << QByteArray("[A]\nx=1\n") << QByteArray("A") << QByteArray("k")
                                          << QByteArray("v") << QByteArray("[A]\nx=1\n\r\nk=v\r\n");
        QTest::newRow("new section") << QByteArray("[A]\r\nx=1\r\n") << QByteArray("B") << QByteArray("k")
                                     << QByteArray("v") << QByteArray("[A]\r\nx=1\r\n[B]\r\nk=v\r\n");
        // The open line x=1 is ended first, so the header does not run into it. The result has the
        // same bytes as the row above.
        QTest::newRow("new section, last line open") << QByteArray("[A]\r\nx=1") << QByteArray("B") << QByteArray("k")
                                                     << QByteArray("v") << QByteArray("[A]\r\nx=1\r\n[B]\r\nk=v\r\n");
        // Of two blocks with the same name only the first is changed, which matches what a read
        // would find.
        QTest::newRow("only first of two sections")
            << QByteArray("[A]\r\nk=1\r\n[A]\r\nk=2\r\n") << QByteArray("A") << QByteArray("k") << QByteArray("3")
            << QByteArray("[A]\r\nk=3\r\n[A]\r\nk=2\r\n");
    }
    // The bytes are compared while the object is still alive, so a write has to reach the disk at
    // once and not wait for the destructor. The same object is then read back, which checks that
    // its copy in memory agrees with the file.
    void writes()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, section);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, expected);
        const QString p = path("write.cfg");
        writeFile(p, file);
        inifiles ini(p.toLocal8Bit().constData(), false);
        QCOMPARE(ini.WriteString(section.constData(), key.constData(), value.constData()), 0);
        QCOMPARE(readFile(p), expected);
        char out[16];
        QCOMPARE(ini.ReadString(section.constData(), key.constData(), "", out, sizeof(out)), 0);
        QCOMPARE(QByteArray(out), value);
    }

    // New pairs are added in the order of the calls. 2.5 is stored as the text 2.500000 and must
    // come back as the same number.
    void typedWrites()
    {
        const QString p = path("typed.cfg");
        writeFile(p, "[S]\r\n");
        inifiles ini(p.toLocal8Bit().constData(), false);
        QCOMPARE(ini.WriteBool("S", "B", true), 0);
        QCOMPARE(ini.WriteFloat("S", "F", 2.5), 0);
        QCOMPARE(ini.WriteInteger("S", "I", -3), 0);
        QCOMPARE(readFile(p), QByteArray("[S]\r\nB=1\r\nF=2.500000\r\nI=-3\r\n"));
        QCOMPARE(ini.ReadFloat("S", "F", 0), 2.5);
    }

    // findFirstSection sets the position and findNextSection moves on from it, up to the next
    // header. The blank line after the header is passed over, so the first call already gives
    // KeyA.
    void iteration()
    {
        const QString p = path("iterate.cfg");
        writeFile(p, "[Translate]\r\n\r\nKeyA = Text a\r\nno pair\r\nkeyB=b\n[Next]\r\nC=c\r\n");
        inifiles ini(p.toLocal8Bit().constData(), false);
        char key[32] = "none";
        char value[32] = "none";
        QCOMPARE(ini.findFirstSection("Translate", key, sizeof(key), value, sizeof(value)), 1);
        QCOMPARE(QByteArray(key), QByteArray("KeyA"));
        QCOMPARE(QByteArray(value), QByteArray("Text a"));
        // A return of 1 means a line was met, not that a new pair was copied: "no pair" leaves
        // both buffers as they were, so KeyA is still there. A caller has to allow for seeing the
        // old pair again.
        QCOMPARE(ini.findNextSection(key, sizeof(key), value, sizeof(value)), 1); // line without "="
        QCOMPARE(QByteArray(key), QByteArray("KeyA"));
        QCOMPARE(ini.findNextSection(key, sizeof(key), value, sizeof(value)), 1);
        QCOMPARE(QByteArray(key), QByteArray("keyB"));
        QCOMPARE(QByteArray(value), QByteArray("b"));
        QCOMPARE(ini.findNextSection(key, sizeof(key), value, sizeof(value)), 0);
        // Asking again after the end gives 0 again and does not run on into [Next].
        QCOMPARE(ini.findNextSection(key, sizeof(key), value, sizeof(value)), 0);
        QCOMPARE(ini.findFirstSection("Missing", key, sizeof(key), value, sizeof(value)), 0);
        QCOMPARE(ini.findFirstSection("Next", key, sizeof(key), value, sizeof(value)), 1);
        QCOMPARE(QByteArray(key), QByteArray("C"));
        QCOMPARE(ini.findNextSection(key, sizeof(key), value, sizeof(value)), 0);
    }

    // Returns the value buffer on success, and null for a line without "=", in which case the key
    // buffer keeps its old text. Trimming comes before the cut to three characters: " long key "
    // gives "lon", where cutting first would have kept the leading space.
    void copyNameParam()
    {
        char key[4];
        char value[4];
        std::strcpy(key, "k");
        QVERIFY(inifiles::CopyNameParam("no pair", key, sizeof(key), value, sizeof(value)) == nullptr);
        QCOMPARE(QByteArray(key), QByteArray("k"));
        QVERIFY(inifiles::CopyNameParam(" long key = value\r\n", key, sizeof(key), value, sizeof(value)) == value);
        QCOMPARE(QByteArray(key), QByteArray("lon"));
        QCOMPARE(QByteArray(value), QByteArray("val"));
    }

    // A key of 1100 characters is too long for the parser to see whole, so asking for it finds
    // nothing. What is left of that line must not spoil the next one: K=2 is still read.
    void longLineSeenOnlyInPart()
    {
        const QString p = path("long.cfg");
        writeFile(p, "[S]\r\n" + QByteArray(1100, 'x') + "=1\r\nK=2\r\n");
        inifiles ini(p.toLocal8Bit().constData(), false);
        QCOMPARE(ini.ReadInteger("S", "K", 0), 2);
        QCOMPARE(ini.paramIsExist("S", QByteArray(1100, 'x').constData()), false);
    }

    void failedWriteIsReportedAndKeepsFile()
    {
        // A file-size limit stands in for a full disk: every write past it fails.
        const QString p = path("transport.cfg");
        // These are 10 bytes, more than the limit of 4 set below, so a rewritten file of this size
        // cannot be completed.
        const QByteArray original = "[S]\r\nK=1\r\n";
        writeFile(p, original);
        inifiles ini(p.toLocal8Bit().constData(), false);
        int replaced = 0;
        int added = 0;
        notices = 0;
        fx::SetBrokenFileNoticeHook([](const QString&, const QString&, const QString&) { ++notices; });
        {
            // The limit lasts only for this block. The results are stored and checked after it,
            // when files can be read and written normally again.
            FileSizeLimit limit(4);
            replaced = ini.WriteString("S", "K", "2");
            added = ini.WriteString("New", "K", "3");
        }
        // The hook goes before the checks, because a failing QVERIFY or QCOMPARE returns from the
        // test at once and would leave it installed for the next one.
        fx::SetBrokenFileNoticeHook(nullptr);
        QVERIFY(replaced != 0);
        QVERIFY(added != 0);
        // The user hears of it, once: his changes are not on disk.
        QCOMPARE(notices, 1);
        // The old content is whole, and the changes are still held in memory.
        QCOMPARE(readFile(p), original);
        char out[8];
        ini.ReadString("S", "K", "", out, sizeof(out));
        QCOMPARE(QByteArray(out), QByteArray("2"));
        // Writes out both held changes in one go, the replaced K=2 and the added [New] section,
        // now that the limit is gone.
        QCOMPARE(ini.copyToFile(), 0);
        QCOMPARE(readFile(p), QByteArray("[S]\r\nK=2\r\n[New]\r\nK=3\r\n"));
    }

    // A settings file that is there but was refused on read (too large) is
    // moved aside with the user's bytes before anything is written in its
    // place; when it cannot be moved, nothing is ever written over it.
    void refusedFileIsKeptAside_data()
    {
        QTest::addColumn<bool>("movable");
        QTest::newRow("moved aside, defaults written") << true;
        QTest::newRow("cannot be moved: never written") << false;
    }
    void refusedFileIsKeptAside()
    {
        QFETCH(bool, movable);
        const QString p = path(movable ? "big.cfg" : "stuck.cfg");
        const QByteArray original = "[CommonProxy]\r\nServerProxy=proxy.example.net\r\n";
        writeFile(p, original);
        // Past the largest settings file; sparse, so the test writes little.
        const qint64 size = 64LL * 1024 * 1024 + 10;
        // Growing a file keeps its first bytes, so the settings text still stands at the start and
        // can be looked for afterwards.
        QVERIFY(QFile::resize(p, size));
        if (!movable) {
            // Folders in the way of every name the file could be moved to.
            for (const char* suffix : {".broken", ".broken.1", ".broken.2"}) {
                // The inner folder keeps each blocking folder from being empty, so a plain rename
                // cannot take its place.
                QVERIFY(QDir().mkpath(p + suffix + "/inside"));
            }
        }
        notices = 0;
        fx::SetBrokenFileNoticeHook([](const QString&, const QString&, const QString&) { ++notices; });
        {
            inifiles ini(p.toLocal8Bit().constData(), true);
            char out[64];
            // The file does contain ServerProxy, but a refused file gives none of its text, so the
            // default is returned with result 1.
            QCOMPARE(ini.ReadString("CommonProxy", "ServerProxy", "", out, sizeof(out)), 1);
            const int written = ini.WriteString("CommonProxy", "ServerProxy", "");
            // Writing works only if the old file could be moved away. In the other case the call
            // must fail, since succeeding would mean writing over the user's bytes.
            QCOMPARE(written == 0, movable);
        }
        fx::SetBrokenFileNoticeHook(nullptr);
        QCOMPARE(notices, 1);
        // The user's data is looked for under the .broken name or, if it could not be moved, still
        // at the original path. Size and first bytes together show that it is the same file.
        const QString kept = movable ? p + ".broken" : p;
        QCOMPARE(QFileInfo(kept).size(), size);
        QFile head(kept);
        QVERIFY(head.open(QIODevice::ReadOnly));
        QCOMPARE(head.read(original.size()), original);
        if (movable)
            QCOMPARE(readFile(p), QByteArray("\r\n[CommonProxy]\r\nServerProxy=\r\n"));
    }

    // Only a plain file, or a link to one, is read and written: any other
    // link is moved aside as itself (what it leads to stays as it was), and
    // so is anything else there, with one notice; then a fresh file takes
    // the name. A file of nothing but NUL bytes is damage too.
    void nonSettingsAtPathAreKeptAside_data()
    {
        // The text of a row picks both the setup and the final checks below, so a new form needs a
        // branch in both. The setup's last else takes "all NUL bytes".
        QTest::addColumn<QString>("form");
        for (const char* form : {"link to a device", "link to a folder", "link to a pipe", "link that leads nowhere",
                                 "folder", "pipe", "all NUL bytes"})
            QTest::newRow(form) << QString(form);
    }
    void nonSettingsAtPathAreKeptAside()
    {
        QFETCH(QString, form);
        // A folder of its own for each row, so that a .broken entry left by one form cannot affect
        // the name chosen for the next.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString p = dir.filePath("etc/transport.cfg");
        const QString outside = dir.filePath("elsewhere/notes.txt");
        QVERIFY(QDir().mkpath(dir.filePath("etc")));
        QVERIFY(QDir().mkpath(dir.filePath("elsewhere")));
        const QByteArray outsideBytes = "the user's own notes\n[S]\nK=outside\n";
        const QByteArray nul(484, '\0');
        const QString pipe = dir.filePath("elsewhere/pipe");
        const QString folder = dir.filePath("elsewhere/folder");
        if (form == "link to a device") {
            QVERIFY(QFile::link("/dev/zero", p));
        } else if (form == "link to a folder") {
            // Relies on writeFile making the missing parent folder; no earlier step creates it.
            writeFile(folder + "/inside.txt", outsideBytes);
            QVERIFY(QFile::link(folder, p));
        } else if (form == "link to a pipe") {
            // Opening a pipe for reading normally waits for a writer, and there is none here. A
            // reader that opened the path before checking what it is would hang the test.
            QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
            QVERIFY(QFile::link(pipe, p));
        } else if (form == "link that leads nowhere") {
            // Nothing is ever created at the target, so the link leads nowhere, and the check at
            // the end can tell whether a write went through it.
            QVERIFY(QFile::link(outside, p));
        } else if (form == "folder") {
            writeFile(p + "/inside.txt", outsideBytes);
        } else if (form == "pipe") {
            QCOMPARE(::mkfifo(QFile::encodeName(p).constData(), 0600), 0);
        } else {
            writeFile(p, nul);
        }
        notices = 0;
        // Counts only notices that carry a name the old entry was moved to. A notice about
        // something left in place has an empty one and would not count.
        fx::SetBrokenFileNoticeHook([](const QString&, const QString& aside, const QString&) {
            if (!aside.isEmpty())
                ++notices;
        });
        int written = -1;
        char out[16];
        {
            inifiles ini(p.toLocal8Bit().constData(), true);
            QCOMPARE(ini.ReadString("S", "K", "d", out, sizeof(out)), 1);
            written = ini.WriteString("S", "Port", "21");
        }
        fx::SetBrokenFileNoticeHook(nullptr);
        QCOMPARE(QByteArray(out), QByteArray("d"));
        QCOMPARE(written, 0);
        QCOMPARE(notices, 1);
        // A fresh plain file stands at the path.
        const QFileInfo now(p);
        // isFile follows links, so a link to a plain file would pass it. The link check is what
        // proves that the file itself stands here.
        QVERIFY(!now.isSymLink());
        QVERIFY(now.isFile());
        // K=d comes from the read, which stored its default because of the create flag, and
        // Port=21 from the write after it.
        QCOMPARE(readFile(p), QByteArray("\r\n[S]\r\nK=d\r\nPort=21\r\n"));
        // What stood there is kept as itself, and what a link led to is untouched.
        const QFileInfo kept(p + ".broken");
        if (form.startsWith("link")) {
            QVERIFY(kept.isSymLink());
            const QString target = form == "link to a pipe"     ? pipe
                                   : form == "link to a folder" ? folder
                                   : form == "link to a device" ? QString("/dev/zero")
                                                                : outside;
            // The link must have been moved as it was, still with its old target, and not replaced
            // by a copy of what it led to.
            QCOMPARE(kept.symLinkTarget(), target);
        }
        if (form == "link to a folder")
            QCOMPARE(readFile(folder + "/inside.txt"), outsideBytes);
        else if (form == "link that leads nowhere")
            QVERIFY(!QFileInfo::exists(outside));
        else if (form == "link to a pipe")
            QVERIFY(isPipe(pipe));
        else if (form == "folder")
            QCOMPARE(readFile(p + ".broken/inside.txt"), outsideBytes);
        else if (form == "pipe")
            QVERIFY(isPipe(p + ".broken"));
        else if (form == "all NUL bytes")
            QCOMPARE(readFile(p + ".broken"), nul);
    }

    // A link to anything but a plain file, put at the path after the read,
    // is never written through: nothing is made where it leads, and it stays.
    void nonFileLinkAtWriteTimeIsNotFollowed_data()
    {
        QTest::addColumn<QString>("form");
        for (const char* form : {"link that leads nowhere", "link to a pipe", "link to a folder"})
            QTest::newRow(form) << QString(form);
    }
    void nonFileLinkAtWriteTimeIsNotFollowed()
    {
        QFETCH(QString, form);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString p = dir.filePath("localize.cfg");
        const QString outside = dir.filePath("elsewhere");
        writeFile(p, "[LANGUAGE]\r\nCurrentLang=German\r\n");
        // Read while a plain file still stands at the path. The swap for a link comes after this,
        // so the check made on reading cannot catch it and the write has to look again.
        inifiles ini(p.toLocal8Bit().constData(), false);
        if (form == "link to a pipe")
            QCOMPARE(::mkfifo(QFile::encodeName(outside).constData(), 0600), 0);
        else if (form == "link to a folder")
            QVERIFY(QDir().mkpath(outside));
        QVERIFY(QFile::remove(p));
        QVERIFY(QFile::link(outside, p));
        QVERIFY(ini.WriteString("LANGUAGE", "CurrentLang", "English") != 0);
        QVERIFY(QFileInfo(p).isSymLink());
        if (form == "link that leads nowhere")
            QVERIFY(!fx::PathIsTaken(outside));
        else if (form == "link to a pipe")
            QVERIFY(isPipe(outside));
        else
            QCOMPARE(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    // A settings file kept elsewhere and linked in (as dotfile managers do)
    // is the user's choice: it is read through the link, and saved into the
    // file it leads to, which keeps its mode; the link stays a link, and no
    // temporary file is left in either folder.
    void linkToPlainFileIsReadAndSavedThrough_data()
    {
        QTest::addColumn<bool>("create");
        QTest::addColumn<bool>("relative");
        QTest::newRow("reader that adds missing keys") << true << false;
        QTest::newRow("reader only") << false << false;
        QTest::newRow("relative link") << false << true;
    }
    void linkToPlainFileIsReadAndSavedThrough()
    {
        QFETCH(bool, create);
        QFETCH(bool, relative);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString p = dir.filePath("etc/localize.cfg");
        const QString mine = dir.filePath("dotfiles/localize.cfg");
        writeFile(mine, "[LANGUAGE]\r\nCurrentLang=German\r\n");
        QVERIFY(QDir().mkpath(dir.filePath("etc")));
        // 0640 differs from the common defaults 0644 and 0600, so a target replaced by a newly
        // made file would most likely show a different mode.
        QVERIFY(::chmod(QFile::encodeName(mine).constData(), 0640) == 0);
        // A relative target is resolved from the folder that holds the link, here etc, and not
        // from the working directory of the process.
        QVERIFY(QFile::link(relative ? QString("../dotfiles/localize.cfg") : mine, p));
        notices = 0;
        fx::SetBrokenFileNoticeHook([](const QString&, const QString&, const QString&) { ++notices; });
        {
            inifiles ini(p.toLocal8Bit().constData(), create);
            QVERIFY(ini.wasRead());
            char out[16];
            QCOMPARE(ini.ReadString("LANGUAGE", "CurrentLang", "English", out, sizeof(out)), 0);
            QCOMPARE(QByteArray(out), QByteArray("German"));
            QCOMPARE(ini.WriteString("LANGUAGE", "CurrentLang", "French"), 0);
        }
        fx::SetBrokenFileNoticeHook(nullptr);
        QCOMPARE(notices, 0);
        QVERIFY(QFileInfo(p).isSymLink());
        // Both sides are made canonical because the temporary folder may itself be reached through
        // a link.
        QCOMPARE(QFileInfo(p).canonicalFilePath(), QFileInfo(mine).canonicalFilePath());
        QCOMPARE(readFile(mine), QByteArray("[LANGUAGE]\r\nCurrentLang=French\r\n"));
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(mine).constData(), &info), 0);
        // The mask drops the file type bits and leaves the permission bits with setuid, setgid and
        // sticky.
        QCOMPARE(int(info.st_mode & 07777), 0640);
        QVERIFY(!fx::PathIsTaken(fx::BrokenFileName(p)));
        // QDir::System adds entries such as broken links and pipes, which a plain listing leaves
        // out, so such leftovers would be seen too.
        QCOMPARE(QDir(dir.filePath("etc")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
                 QStringList() << "localize.cfg");
        QCOMPARE(QDir(dir.filePath("dotfiles")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
                 QStringList() << "localize.cfg");
    }

    // A settings file the user made read-only (directly, or the file a link
    // leads to) is read, and left with its mode and bytes by every write;
    // the user hears of it once.
    void readOnlyFileIsLeftAlone_data()
    {
        QTest::addColumn<bool>("throughLink");
        QTest::newRow("file") << false;
        QTest::newRow("file a link leads to") << true;
    }
    void readOnlyFileIsLeftAlone()
    {
        QFETCH(bool, throughLink);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString p = dir.filePath("transport.cfg");
        const QString file = throughLink ? dir.filePath("mine.cfg") : p;
        const QByteArray original = "[S]\r\nK=1\r\n";
        writeFile(file, original);
        if (throughLink)
            QVERIFY(QFile::link(file, p));
        // Comes after the content is written, since the mode would get in the way of that. It is
        // set on the file itself, so in the link row the path leads to a read-only target.
        QVERIFY(::chmod(QFile::encodeName(file).constData(), 0444) == 0);
        notices = 0;
        fx::SetBrokenFileNoticeHook([](const QString&, const QString&, const QString&) { ++notices; });
        {
            inifiles ini(p.toLocal8Bit().constData(), true);
            QCOMPARE(ini.ReadInteger("S", "K", 0), 1);
            // Replacing a key and adding one are both refused, and the two failures together give
            // a single notice.
            QVERIFY(ini.WriteString("S", "K", "2") != 0);
            QVERIFY(ini.WriteString("S", "Other", "3") != 0);
        }
        fx::SetBrokenFileNoticeHook(nullptr);
        QCOMPARE(notices, 1);
        QCOMPARE(readFile(file), original);
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 07777), 0444);
        QCOMPARE(QFileInfo(p).isSymLink(), throughLink);
    }

    // A healthy file that merely cannot be opened now (no descriptor left)
    // says nothing about its bytes: it stays where it is, whole, is never
    // written, defaults are used, and the user hears of it once.
    void unopenableFileIsLeftAlone_data()
    {
        QTest::addColumn<bool>("create");
        QTest::newRow("reader that adds missing keys") << true;
        QTest::newRow("reader only") << false;
    }
    void unopenableFileIsLeftAlone()
    {
        QFETCH(bool, create);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString p = dir.filePath("transport.cfg");
        const QByteArray healthy = "[News Server]\r\nIP=10.1.2.3\r\nPort=2222\r\n";
        writeFile(p, healthy);
        notices = 0;
        // Counts only notices without a new name, which means the file was left where it is. The
        // tests above that expect a move count the opposite kind.
        fx::SetBrokenFileNoticeHook([](const QString&, const QString& aside, const QString&) {
            if (aside.isEmpty())
                ++notices;
        });
        char out[32] = {};
        int written = 0;
        {
            DescriptorsExhausted exhausted;
            // Every module that reads the shared file meets the same failure.
            for (int reader = 0; reader < 2; ++reader) {
                // A new object for each round: both fail to open the file, yet one notice is
                // expected in total, so the notice is held back per file and not per object.
                inifiles ini(p.toLocal8Bit().constData(), create);
                QCOMPARE(ini.ReadString("News Server", "IP", "none", out, sizeof(out)), 1);
                // The results are joined with OR, so a failure in either round stays visible after
                // the loop.
                written |= ini.WriteString("News Server", "Port", "1");
            }
        }
        fx::SetBrokenFileNoticeHook(nullptr);
        QCOMPARE(QByteArray(out), QByteArray("none"));
        QVERIFY(written != 0);
        QCOMPARE(notices, 1);
        QCOMPARE(readFile(p), healthy);
        QVERIFY(!fx::PathIsTaken(p + ".broken"));
        // Once descriptors are free again the settings are there.
        inifiles later(p.toLocal8Bit().constData(), create);
        // A newly built object reads the file afresh and finds the key, so the earlier failure
        // must not be remembered against the path.
        QCOMPARE(later.ReadString("News Server", "IP", "none", out, sizeof(out)), 0);
        QCOMPARE(QByteArray(out), QByteArray("10.1.2.3"));
    }

    // The create flag makes a file but not the folders above it. Construction gives no error by
    // itself; the failure shows in the missing file and in the non-zero result of the write.
    void missingFolderCreateFails()
    {
        const QString p = path("no/such/folder/x.cfg");
        inifiles ini(p.toLocal8Bit().constData(), true);
        QVERIFY(!QFile::exists(p));
        QVERIFY(ini.WriteString("S", "K", "v") != 0);
    }
};

int TestIniFiles::notices = 0;

// Sets up a QCoreApplication, so the tests run without a display. The moc output is included below
// because a class with Q_OBJECT that is defined in a .cpp file needs it in the same file.
QTEST_GUILESS_MAIN(TestIniFiles)
#include "tst_inifiles.moc"
