/*
 * Checks which folders a CCore names for a code and how settings files on disk change its answers.
 * One temporary tree is built for the whole run, and a fresh core is created over it for each test
 * row and destroyed afterwards. A typical test writes a settings file below that tree, calls the
 * matching Read method or sends a message, then compares what the core reports. The files outlive
 * the core, so a test that depends on one has to put it into the needed state first.
 */
#include "core/testing/xercesscope.h"
#include "core/app/core.h"
#include "modkit/records/coremessages.h"
#include "modkit/text/unicodestring.h"
#include "modkit/settings/xmlworkdata.h"

#include <QtTest>

#include "modkit/testing/fxtestfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>


#include <cstring>
#include <memory>

namespace {
// Asks by message instead of calling GetFolderPath(), so callers can check that both ways agree. A
// nonzero answer becomes "<failed>", which cannot be mistaken for a folder or for the empty string
// that an unset core gives.
QString askFolder(CCore& core, int code)
{
    coreFolderPath record;
    // The fill pattern makes an untouched path field visible: with zeroed memory, a core that
    // wrote nothing would look like one that answered with an empty path. The type has to be set
    // after the fill, or it would be overwritten.
    std::memset(&record, 0xAB, sizeof(record));
    record.type = code;
    if (core.HandleMessage(CORE_GET_FOLDER_PATH, reinterpret_cast<FX_WPARAM>(&record), 0) != 0)
        return "<failed>";
    return fromUnicodeField(record.path, 1024);
}
} // namespace

class TestFolders : public QObject
{
    Q_OBJECT

    fxtest::XercesScope m_xerces; // first in, last out: every document lives inside it

private:
    // Members are destroyed in reverse order, so the core goes first, then the strings and the
    // directory with its files, and the Xerces scope last.
    QTemporaryDir m_dir;
    QString m_root;
    QString m_home;
    std::unique_ptr<CCore> m_core;

    // Gives the folder a core should name when SetPaths() was called with m_root and m_home and no
    // settings file has changed anything. Codes without a case of their own, such as -1 or 1000,
    // fall to the root's "/etc". Several codes share one folder on purpose of the table: both
    // report codes give "/temp", and the three plugin codes give the bare root.
    QString expected(int code) const
    {
        const QString shared = m_root + "/share/apps/quarneforex";
        const QString user = m_home + "/.quarneforex";
        switch (code) {
        case FX_FOLDER_PROGRAM:
            return m_root + "/bin";
        case FX_FOLDER_MODULES:
            return m_root + "/lib/quarneforex";
        case FX_FOLDER_SHARED_SETTINGS:
            return shared + "/etc";
        case FX_FOLDER_INDICATORS:
        case FX_FOLDER_USER_INDICATORS:
            return user + "/vorlang";
        case FX_FOLDER_SOUNDS:
            return shared + "/snd";
        case FX_FOLDER_WORKSPACES:
        case FX_FOLDER_USER_WORKSPACES:
            return user + "/desktops";
        case FX_FOLDER_LANGUAGES:
            return shared + "/l10n";
        case FX_FOLDER_PICTURES:
            return shared + "/pic";
        case FX_FOLDER_FONTS:
            return shared + "/font";
        case FX_FOLDER_HELP:
            return shared + "/help/English";
        case FX_FOLDER_DOCUMENTS:
            return shared + "/docs/English";
        case FX_FOLDER_PLUGINS:
        case FX_FOLDER_IMAGE_FORMAT_PLUGINS:
        case FX_FOLDER_STYLE_PLUGINS:
        case FX_FOLDER_ROOT:
            return m_root;
        case FX_FOLDER_USER_SETTINGS:
            return user + "/etc";
        case FX_FOLDER_DATA:
            return user + "/data";
        case FX_FOLDER_DOWNLOADS:
            return user + "/download";
        case FX_FOLDER_LOGS:
            return user + "/log";
        case FX_FOLDER_INSTALLATION_DATA:
            return m_root + "/quarneforex/data";
        case FX_FOLDER_SKINS:
            return shared + "/skins";
        case FX_FOLDER_USER:
            return user;
        case FX_FOLDER_STRATEGIES:
            return user + "/strategy";
        case FX_FOLDER_TEMPLATES:
            return user + "/templates";
        case FX_FOLDER_TERMINAL_REPORTS:
        case FX_FOLDER_TESTER_REPORTS:
            return user + "/temp";
        default:
            return m_root + "/etc";
        }
    }

private slots:
    void initTestCase()
    {
        // A failure here makes Qt Test skip the test functions, so none of them runs against a
        // missing directory.
        QVERIFY(m_dir.isValid());
        m_root = m_dir.path() + "/opt/x";
        m_home = m_dir.path() + "/home/u";
        QDir().mkpath(m_root);
        QDir().mkpath(m_home);
        // The environment is changed before init() constructs the first core, so code that looks
        // up HOME stays inside the temporary tree.
        qputenv("HOME", m_home.toLocal8Bit());
        QDir::setCurrent(m_dir.path());
        // This path is relative and lands in the temporary directory only because setCurrent() ran
        // just before.
        QDir().mkpath("temp");
    }


    // Qt Test calls this before each data row, not just once per function. The two files are
    // deleted first because an earlier row may have left them behind. userDirs.cfg is not deleted
    // here, so tests that depend on its content write or remove it themselves.
    void init()
    {
        QFile::remove(m_root + "/share/apps/quarneforex/etc/users.cfg");
        QFile::remove(m_root + "/share/apps/quarneforex/etc/vormi.cfg");
        m_core.reset(new CCore());
        m_core->SetPaths(m_root, m_home);
    }

    // The core is released after each row, so nothing it holds in memory carries over to the next
    // one.
    void cleanup() { m_core.reset(); }

    void everyCode_data()
    {
        QTest::addColumn<int>("code");
        // The codes 0 to 160 take in unnamed values between the known ones; with -1 and 1000 from
        // outside that range this gives 163 rows.
        for (int code = 0; code <= 160; ++code)
            QTest::newRow(qPrintable(QString::number(code))) << code;
        QTest::newRow("-1") << -1;
        QTest::newRow("1000") << 1000;
    }
    void everyCode()
    {
        QFETCH(int, code);
        QCOMPARE(m_core->GetFolderPath(code), expected(code));
        // The same code is asked a second time through the message, which also covers the
        // conversion into the fixed 1024-unit field.
        QCOMPARE(askFolder(*m_core, code), expected(code));
    }

    // A host that never set the core's folders (as many tests do) must not be
    // told "/etc" or "/bin": modules save their settings into what they are told.
    void unsetFoldersNameNothing()
    {
        // SetPaths() is left out on purpose here; the core from init() already has its paths and
        // could not show this state.
        CCore unset;
        for (int code = -1; code <= 160; ++code) {
            QCOMPARE(unset.GetFolderPath(code), QString());
            QCOMPARE(askFolder(unset, code), QString());
        }
    }

    void recordEdges()
    {
        // A null record is answered with 1, while a filled request further down is answered with
        // 0.
        QCOMPARE(m_core->HandleMessage(CORE_GET_FOLDER_PATH, 0, 0), 1);
        // A long path is cut to 1023 units with a zero unit behind them.
        const QString longRoot = "/" + QString(1100, 'r');
        m_core->SetPaths(longRoot, m_home);
        coreFolderPath record;
        // The fill leaves no zero in the path field, so the terminator found at index 1023 must
        // have been written by the core. The root has 1101 units, one slash and 1100 letters, so
        // 78 of them are cut off.
        std::memset(&record, 0xAB, sizeof(record));
        record.type = FX_FOLDER_ROOT;
        QCOMPARE(m_core->HandleMessage(CORE_GET_FOLDER_PATH, reinterpret_cast<FX_WPARAM>(&record), 0), 0);
        QCOMPARE(uslen(record.path), 1023ul);
        QCOMPARE(record.path[1023], (unsigned short)0);
        QCOMPARE(fromUnicodeField(record.path, 1024), longRoot.left(1023));
    }

    void branchSwitch_data()
    {
        QTest::addColumn<QByteArray>("vormi");
        QTest::addColumn<bool>("branch");
        // A null QByteArray stands for "write no file", which branchSwitch() tells apart with
        // isNull().
        QTest::newRow("missing file") << QByteArray() << false;
        QTest::newRow("one") << QByteArray("[BRANCH]\r\nEnable=1\r\n") << true;
        // Only the value 1 switches the mode on; 2 is treated like 0, not as "any nonzero number".
        QTest::newRow("two") << QByteArray("[BRANCH]\r\nEnable=2\r\n") << false;
        QTest::newRow("zero") << QByteArray("[BRANCH]\r\nEnable=0\r\n") << false;
        // The key is found in lower case, with blanks around the equals sign and with bare line
        // feeds.
        QTest::newRow("key case") << QByteArray("[BRANCH]\nenable = 1\n") << true;
    }
    void branchSwitch()
    {
        QFETCH(QByteArray, vormi);
        QFETCH(bool, branch);
        const QString path = m_root + "/share/apps/quarneforex/etc/vormi.cfg";
        if (!vormi.isNull())
            writeFile(path, vormi);
        // The file has to be in place before this call, because the mode checked next comes from
        // what is read here.
        m_core->ReadBranchMode();
        QCOMPARE(m_core->BranchMode(), branch);
        // Starting at -1 keeps an unwritten record from passing as mode 0 in the rows where the
        // branch is off.
        coreRunMode mode{-1};
        QCOMPARE(m_core->HandleMessage(CORE_GET_RUN_MODE, reinterpret_cast<FX_WPARAM>(&mode), 0), 0);
        QCOMPARE(mode.mode, branch ? 1 : 0);
        // Reading never creates the file.
        QCOMPARE(QFile::exists(path), !vormi.isNull());
    }

    void rootInHome()
    {
        writeFile(m_root + "/share/apps/quarneforex/etc/vormi.cfg", "[BRANCH]\r\nEnable=1\r\n");
        m_core->ReadBranchMode();
        // Letter case is ignored in the comparison, but the match must be of the whole path:
        // "/home/anna/x" is refused although it lies below the home folder.
        QVERIFY(m_core->IsBranchRootInHome("/home/Anna", "/home/anna"));
        QVERIFY(m_core->IsBranchRootInHome("/home/anna", "/home/anna"));
        QVERIFY(!m_core->IsBranchRootInHome("/home/anna/x", "/home/anna"));
        // Deleting the file alone is not enough; the mode has to be read again. With the branch
        // off, even two identical paths give false.
        QFile::remove(m_root + "/share/apps/quarneforex/etc/vormi.cfg");
        m_core->ReadBranchMode();
        QVERIFY(!m_core->IsBranchRootInHome("/home/anna", "/home/anna"));
    }

    void demoFolders_data()
    {
        QTest::addColumn<QByteArray>("users");
        QTest::addColumn<QByteArray>("vormi");
        QTest::addColumn<QString>("desktops");
        QTest::addColumn<QString>("indicators");
        QTest::addColumn<QString>("templates");
        QTest::addColumn<QString>("strategies");
        // HOME and ROOT in the expected columns are placeholders that demoFolders() replaces with
        // the real paths.
        const QString user = "HOME/.quarneforex";
        QTest::newRow("single user ignores demo folders")
            << QByteArray("[USERS]\r\nMultiUsers=0\r\n") << QByteArray("[FOLDERS]\r\nDemoDesk=/srv/demo\r\n")
            << user + "/desktops" << user + "/vorlang" << user + "/templates" << user + "/strategy";
        // Without a folder section the four kinds differ: desktops and indicators keep the user's
        // own folders, while templates and strategies fall back to the root's "/etc".
        QTest::newRow("multi user without folders")
            << QByteArray("[USERS]\r\nMultiUsers=1\r\n") << QByteArray("[BRANCH]\r\nEnable=0\r\n") << user + "/desktops"
            << user + "/vorlang" << QString("ROOT/etc") << QString("ROOT/etc");
        // The relative value "rel/ind" is expected back unchanged; demo folders are not made
        // absolute. This differs from userDirs.cfg, where a relative value is ignored.
        QTest::newRow("multi user with folders")
            << QByteArray("[USERS]\r\nMultiUsers=1\r\n")
            << QByteArray("[FOLDERS]\r\nDemoDesk=/srv/demo\r\nDemoIndicators=rel/ind\r\n"
                          "DemoTemplates=/srv/tpl\r\nDemoStrategy=/srv/str\r\n")
            << QString("/srv/demo") << QString("rel/ind") << QString("/srv/tpl") << QString("/srv/str");
        // A value of 2 counts as single user, so the demo folder given beside it has no effect.
        QTest::newRow("multi user other value")
            << QByteArray("[USERS]\r\nMultiUsers=2\r\n") << QByteArray("[FOLDERS]\r\nDemoDesk=/srv/demo\r\n")
            << user + "/desktops" << user + "/vorlang" << user + "/templates" << user + "/strategy";
    }
    void demoFolders()
    {
        QFETCH(QByteArray, users);
        QFETCH(QByteArray, vormi);
        QFETCH(QString, desktops);
        QFETCH(QString, indicators);
        QFETCH(QString, templates);
        QFETCH(QString, strategies);
        const QString etc = m_root + "/share/apps/quarneforex/etc";
        writeFile(etc + "/users.cfg", users);
        writeFile(etc + "/vormi.cfg", vormi);
        m_core->ReadDemoFolders();
        // The text is taken by value because replace() works in place.
        // "HOME/.quarneforex/desktops" becomes m_home followed by "/.quarneforex/desktops", and
        // "/srv/demo" passes through untouched.
        auto resolve = [&](QString text) { return text.replace("HOME", m_home).replace("ROOT", m_root); };
        QCOMPARE(askFolder(*m_core, FX_FOLDER_WORKSPACES), resolve(desktops));
        QCOMPARE(askFolder(*m_core, FX_FOLDER_USER_WORKSPACES), resolve(desktops));
        QCOMPARE(askFolder(*m_core, FX_FOLDER_INDICATORS), resolve(indicators));
        QCOMPARE(askFolder(*m_core, FX_FOLDER_USER_INDICATORS), resolve(indicators));
        QCOMPARE(askFolder(*m_core, FX_FOLDER_TEMPLATES), resolve(templates));
        QCOMPARE(askFolder(*m_core, FX_FOLDER_STRATEGIES), resolve(strategies));
        // The single-user codes and the data folder are expected to be the same in each row,
        // whatever the demo settings say.
        QCOMPARE(askFolder(*m_core, FX_FOLDER_SINGLE_USER_STRATEGIES), m_root + "/etc");
        QCOMPARE(askFolder(*m_core, FX_FOLDER_SINGLE_USER_TEMPLATES), m_root + "/etc");
        QCOMPARE(askFolder(*m_core, FX_FOLDER_DATA), m_home + "/.quarneforex/data");
    }

    void compareUserDirs()
    {
        coreUserDirs wanted;
        coreUserDirs current;
        std::memset(&current, 0, sizeof(current));
        m_core->FillUserDirs(&wanted);
        QVERIFY(!m_core->UserDirsDiffer(wanted));
        // The message rewrites both records: a slot of the first that equals the core's folder is
        // blanked, and the second receives the core's folders. Here nothing differs, so the seven
        // slots of the first all end up empty.
        QCOMPARE(m_core->HandleMessage(CORE_COMPARE_USER_DIRS, reinterpret_cast<FX_WPARAM>(&wanted),
                                       reinterpret_cast<FX_LPARAM>(&current)),
                 0);
        for (int i = 0; i < 7; ++i)
            QCOMPARE(wanted.slot[i][0], (unsigned short)0);
        // The index in this array is the slot number, so it fixes the layout of the record: slot 3
        // is templates, and slots 5 and 6 both name "/temp".
        const QString order[7] = {"/desktops", "/vorlang", "/strategy", "/templates", "/data", "/temp", "/temp"};
        for (int i = 0; i < 7; ++i)
            QCOMPARE(fromUnicodeField(current.slot[i], 1024), m_home + "/.quarneforex" + order[i]);

        // The record must be filled again, since the message above blanked its slots.
        m_core->FillUserDirs(&wanted);
        CUnicodeString other;
        other = QString("/elsewhere/templates");
        // Clearing the slot first keeps units of the previous path from remaining behind the new
        // text.
        std::memset(wanted.slot[3], 0, sizeof(wanted.slot[3]));
        other.toUnicodeC(wanted.slot[3], 1024);
        QVERIFY(m_core->UserDirsDiffer(wanted));
        m_core->HandleMessage(CORE_COMPARE_USER_DIRS, reinterpret_cast<FX_WPARAM>(&wanted),
                              reinterpret_cast<FX_LPARAM>(&current));
        // Only the changed slot keeps its text. Slot 3 still holds "/elsewhere/templates" as the
        // caller wrote it, while the second record shows the core's own folder for the same slot.
        for (int i = 0; i < 7; ++i)
            QCOMPARE(wanted.slot[i][0] != 0, i == 3);
        QCOMPARE(fromUnicodeField(wanted.slot[3], 1024), QString("/elsewhere/templates"));
        QCOMPARE(fromUnicodeField(current.slot[3], 1024), m_home + "/.quarneforex/templates");
    }

    // userDirs.cfg is read and written back through the core's documents:
    // every attribute and child element survives byte for byte, and the
    // core's folders do not change.
    void userDirsRoundTrip_data()
    {
        QTest::addColumn<QStringList>("attributes"); // name=value pairs
        // A count of -1 means that no file exists before the reload, which is different from a
        // file without children.
        QTest::addColumn<int>("children");
        // The values hold an ampersand, angle brackets, quotes and non-ASCII letters, so they
        // survive only if escaping and encoding work in both directions.
        QTest::newRow("attributes and children")
            << QStringList{"Desktops=/w/d&sk", "Templates=/w/t x!", "Vorlang=/w/v <\"q\">", "Zed=\u00e4\u20ac"} << 2;
        QTest::newRow("children only") << QStringList{} << 3;
        QTest::newRow("missing file") << QStringList{} << -1;
    }
    void userDirsRoundTrip()
    {
        QFETCH(QStringList, attributes);
        QFETCH(int, children);
        const QString path = m_home + "/.quarneforex/userDirs.cfg";
        QDir().mkpath(m_home + "/.quarneforex");
        QFile::remove(path);
        if (children >= 0) {
            // The file as another run of the program wrote it.
            coreXmlFile file;
            std::memset(&file, 0, sizeof(file));
            // The path is copied as UTF-16 to the start of the record, two bytes for each unit.
            // The terminating zero is not copied; it comes from the memset() before, so the two
            // steps belong in this order.
            std::memcpy(reinterpret_cast<char*>(&file), path.utf16(), size_t(path.size()) * 2);
            m_core->HandleMessage(CORE_OPEN_XML, reinterpret_cast<FX_WPARAM>(&file), 1);
            QVERIFY(file.document);
            {
                // The block ends the node's life before the document is closed below, so no
                // wrapper is left pointing at a closed document.
                CXMLWorkData node(m_core.get(), file.document, "UserDirs", &SendMessageCallback);
                // A pair is split at its first equals sign only; section('=', 1) returns
                // everything after it, including further equals signs.
                for (const QString& pair : attributes)
                    node.writeString(pair.section('=', 0, 0).toLatin1().constData(), pair.section('=', 1));
                node.writeParameters();
                for (int i = 0; i < children; ++i) {
                    // The caller owns the child that createNode() returns; the unique_ptr destroys
                    // it at the end of each pass, before its parent goes.
                    std::unique_ptr<CXMLWorkData> child(node.createNode("Extra", 1));
                    QVERIFY(child);
                    child->writeInteger("Index", i);
                    child->writeParameters();
                }
            }
            QCOMPARE(m_core->HandleMessage(CORE_CLOSE_XML, reinterpret_cast<FX_WPARAM>(file.document), 0), 0);
        }
        // This stays empty in the "missing file" row, and the byte comparison further down is then
        // skipped because there is nothing to compare with.
        QByteArray content;
        if (QFile::exists(path)) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            content = file.readAll();
        }
        coreUserDirs before;
        // A snapshot from before the reload, used afterwards to show that reading the file left
        // the core's folders as they were.
        m_core->FillUserDirs(&before);

        coreUserDirs record;
        std::memset(&record, 0, sizeof(record));
        QCOMPARE(m_core->HandleMessage(CORE_RELOAD_USER_DIRS, reinterpret_cast<FX_WPARAM>(&record), 0), 1);

        // Opening must succeed in the "missing file" row too: the reload is expected to create the
        // file with a UserDirs element.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        QVERIFY(written.contains("<UserDirs"));
        if (!content.isEmpty())
            QCOMPARE(written, content);
        // Closing tags begin with "</Extra" and are not counted, so the number equals that of the
        // children. The -1 of a missing file is raised to 0.
        QCOMPARE(int(written.count("<Extra")), std::max(children, 0));
        QVERIFY(!QFile::exists(m_home + "/.quarneforex/userDirs.bak"));
        QVERIFY(!m_core->UserDirsDiffer(before));

        // A second reload reads what the first wrote and keeps it; the values
        // read back are the ones first written.
        QCOMPARE(m_core->ReadUserDirs(), 1);
        QFile again(path);
        QVERIFY(again.open(QIODevice::ReadOnly));
        QCOMPARE(again.readAll(), written);
        // Opened with 0 as the last message argument, where the file that did not exist yet was
        // opened with 1.
        coreXmlFile reopen;
        std::memset(&reopen, 0, sizeof(reopen));
        std::memcpy(reinterpret_cast<char*>(&reopen), path.utf16(), size_t(path.size()) * 2);
        m_core->HandleMessage(CORE_OPEN_XML, reinterpret_cast<FX_WPARAM>(&reopen), 0);
        QVERIFY(reopen.document);
        {
            CXMLWorkData node(m_core.get(), reopen.document, "UserDirs", &SendMessageCallback);
            QCOMPARE(int(node.attributes().size()), attributes.size());
            for (const QString& pair : attributes) {
                QString value;
                // The default "<absent>" appears in none of the values, so a lost attribute fails
                // the comparison instead of passing as a value.
                node.readString(pair.section('=', 0, 0).toLatin1().constData(), QString("<absent>"), value);
                QCOMPARE(value, pair.section('=', 1));
            }
            QCOMPARE(int(node.children().size()), std::max(children, 0));
        }
        m_core->HandleMessage(CORE_CLOSE_XML, reinterpret_cast<FX_WPARAM>(reopen.document), 0);
    }

    // Reading userDirs.cfg at start rewrites it only when something changed:
    // a file that already holds the element keeps its bytes and its time,
    // also when a name in it is longer than the node service carries.
    void unchangedUserDirsAreNotRewritten()
    {
        const QString path = m_home + "/.quarneforex/userDirs.cfg";
        // The 300-letter attribute name is the overlong one. The rest has line breaks and
        // indentation that would have to be reproduced exactly if the file were written again.
        const QByteArray content = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?tolmar subst=\"1.0\"?>\n"
                                   "<UserDirs\n  Desktops=\"/w/d\"\n  " +
                                   QByteArray(300, 'L') + "=\"long\">\n  <Extra\n    Index=\"1\">\n  </Extra>\n</UserDirs>\n";
        writeFile(path, content);
        // A moment far in the past: any rewrite would replace it with the current time, even one
        // that produced the same bytes.
        const QDateTime longAgo(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);
        {
            // The time is set after writeFile(), since writing would change it again, and the
            // block closes the file before the core reads it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(file.setFileTime(longAgo, QFileDevice::FileModificationTime));
        }
        QCOMPARE(m_core->ReadUserDirs(), 1);
        coreUserDirs record;
        std::memset(&record, 0, sizeof(record));
        QCOMPARE(m_core->HandleMessage(CORE_RELOAD_USER_DIRS, reinterpret_cast<FX_WPARAM>(&record), 0), 1);
        QCOMPARE(readFile(path), content);
        QCOMPARE(QFileInfo(path).fileTime(QFileDevice::FileModificationTime).toUTC(), longAgo);
    }

    // The folders the user chose in the folder editor, kept in the child
    // "Folders", are the core's from its next start on; a value that is no
    // absolute folder leaves the core's own folder.
    void chosenFoldersTaken_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("expected"); // empty: the core's own folder
        QTest::newRow("workspaces") << "Workspaces" << "/w/desk" << int(FX_FOLDER_USER_WORKSPACES) << "/w/desk";
        // The stored value is normalised: "/w/./ind/" loses the dot step and the trailing slash
        // and becomes "/w/ind".
        QTest::newRow("indicators, cleaned") << "Indicators" << "/w/./ind/" << int(FX_FOLDER_INDICATORS) << "/w/ind";
        QTest::newRow("strategies") << "Strategies" << "/w/s" << int(FX_FOLDER_STRATEGIES) << "/w/s";
        QTest::newRow("templates") << "Templates" << "/w/t" << int(FX_FOLDER_TEMPLATES) << "/w/t";
        QTest::newRow("data") << "Data" << "/w/data" << int(FX_FOLDER_DATA) << "/w/data";
        QTest::newRow("terminal reports") << "TerminalReports" << "/w/r" << int(FX_FOLDER_TERMINAL_REPORTS) << "/w/r";
        QTest::newRow("tester reports") << "TesterReports" << "/w/tr" << int(FX_FOLDER_TESTER_REPORTS) << "/w/tr";
        // For the relative and the empty value the expected column is empty, which
        // chosenFoldersTaken() takes to mean the folder the core named before reading.
        QTest::newRow("relative") << "Workspaces" << "w/desk" << int(FX_FOLDER_USER_WORKSPACES) << "";
        QTest::newRow("empty") << "Data" << "" << int(FX_FOLDER_DATA) << "";
    }
    void chosenFoldersTaken()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(int, code);
        QFETCH(QString, expected);
        // This has to be asked before ReadUserDirs(), because afterwards a chosen folder may have
        // taken its place.
        const QString own = m_core->GetFolderPath(code);
        const QString path = m_home + "/.quarneforex/userDirs.cfg";
        QDir().mkpath(m_home + "/.quarneforex");
        writeFile(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?tolmar subst=\"1.0\"?>\n<UserDirs>\n  <Folders\n    " + key.toUtf8() +
                            "=\"" + value.toHtmlEscaped().toUtf8() + "\">\n  </Folders>\n</UserDirs>\n");
        QCOMPARE(m_core->ReadUserDirs(), 1);
        QCOMPARE(m_core->GetFolderPath(code), expected.isEmpty() ? own : expected);
        // init() leaves this file alone, so it is removed here to keep the chosen folder out of
        // later tests.
        QFile::remove(path);
    }

    void userDirsPathTooLongIsRefused()
    {
        // The name has 250 letters, so the folder can still be created under the usual limit of
        // 255 bytes for one name, while the full path to userDirs.cfg becomes too long for the
        // core.
        const QString longHome = m_dir.path() + "/" + QString(250, 'h');
        QDir().mkpath(longHome + "/.quarneforex");
        m_core->SetPaths(m_root, longHome);
        // The answer is 1 here as well, so it does not tell whether a file was handled; the empty
        // folder listing below shows that none was written.
        QCOMPARE(m_core->ReadUserDirs(), 1);
        QVERIFY(QDir(longHome + "/.quarneforex").entryList(QDir::Files).isEmpty());
    }

    void reloadUserDirsAnswersOne()
    {
        coreUserDirs record;
        std::memset(&record, 0, sizeof(record));
        QCOMPARE(m_core->HandleMessage(CORE_RELOAD_USER_DIRS, reinterpret_cast<FX_WPARAM>(&record), 0), 1);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. As the Q_OBJECT class is
// defined in a .cpp file, its generated moc code has to be included after the class.
QTEST_GUILESS_MAIN(TestFolders)
#include "tst_folders.moc"
