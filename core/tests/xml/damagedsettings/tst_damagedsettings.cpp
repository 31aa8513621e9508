// The settings files a trader's terminal keeps, each damaged in the ways a
// crash, a full disk or a careless hand leave them, under the real core with
// the plug-ins that read them: after a start and a close the user's bytes are
// kept under the moved-aside name, the user was told in a box that does not
// wait, and the log says so once; the program goes on with defaults.
// The plug-ins keep their state for the life of the process, so each start
// and close runs in a process of its own: this program, started again with
// FX_DAMAGED_ONE_RUN naming the file for its notes.
#include "core/app/core.h"
#include "core/folders/userdirectorymanager.h"
#include "core/i18n/translator.h"
#include "core/testing/xercesscope.h"
#include "modkit/testing/fileoverride.h"
#include "modkit/testing/scripteddialogs.h"
#include "modkit/testing/testenvironment.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMessageBox>
#include <QProcess>
#include <QPointer>
#include <QtTest>

#include <memory>

namespace {
// The read limit of the core's documents and of the plain settings files.
constexpr qint64 kReadLimit = qint64(64) * 1024 * 1024;

QMainWindow* findMainWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->inherits("CMainWindow") && !widget->isHidden())
            return qobject_cast<QMainWindow*>(widget);
    return nullptr;
}

QMessageBox* notice()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget))
            if (box->isVisible() && box->windowTitle() == QLatin1String("Settings kept aside"))
                return box;
    return nullptr;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A few of the markup's opening brackets turned into another character: the
// text no longer nests.
QByteArray flipped(QByteArray bytes)
{
    for (int part = 1; part <= 3; ++part) {
        const int at = bytes.indexOf('<', bytes.size() * part / 4);
        if (at >= 0)
            bytes[at] = char(bytes[at] ^ 0x01);
    }
    return bytes;
}
} // namespace

class TestDamagedSettings : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::TestEnvironment> m_env;
    // Every document as a start and a close leave it, by file name.
    QMap<QString, QString> m_paths;
    QMap<QString, QByteArray> m_good;

    QString root() const { return m_env->Path() + "/root"; }

    // One start and close of the terminal in a process of its own: what the
    // notice box said ("none" when it did not show).
    QByteArray runOnce()
    {
        const QString notes = m_env->Path() + "/notes.txt";
        QFile::remove(notes);
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("FX_DAMAGED_ONE_RUN", notes);
        environment.insert("FX_DAMAGED_ROOT", root());
        environment.insert("FX_DAMAGED_HOME", m_env->Home());
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QCoreApplication::applicationFilePath(), QStringList());
        if (!process.waitForStarted(30000) || !process.waitForFinished(240000)) {
            process.kill();
            process.waitForFinished(10000);
            return "not ended";
        }
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return "ended with " + QByteArray::number(process.exitCode());
        return readAll(notes);
    }
    // Lines of the program's logs that name the file.
    int logLines(const QString& path) const
    {
        int lines = 0;
        QDirIterator it(m_env->Path(), {"*.log"}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            lines += readAll(it.next()).count(("\"" + path + "\"").toUtf8());
        return lines;
    }

private slots:
    void initTestCase()
    {
        m_env.reset(new fxtest::TestEnvironment());
        QVERIFY(m_env->IsValid());
        QVERIFY(QDir().mkpath(root() + "/share/apps/quarneforex/etc"));
        QVERIFY(QDir().mkpath(root() + "/lib/quarneforex"));
        for (const QString& module : QStringLiteral(FX_DAMAGED_MODULES).split('|')) {
            const QString target = root() + "/lib/quarneforex/" + QFileInfo(module).fileName();
            QVERIFY2(QFile::copy(module, target), qPrintable(module));
        }
        // A first start and close make every document in its good form.
        QCOMPARE(runOnce(), QByteArray("none"));
        QDirIterator it(m_env->Path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!m_paths.contains(it.fileName()))
                m_paths.insert(it.fileName(), path);
        }
        for (const char* name : {"mainWindow.vsd", "TableModule.vdd", "QuarneForex.xml", "MainCfg.qxm",
                                    "userDirs.cfg", "transport.cfg"}) {
            QVERIFY2(m_paths.contains(name), name);
            m_good.insert(name, readAll(m_paths.value(name)));
            QVERIFY2(!m_good.value(name).isEmpty(), qPrintable(name));
        }
    }
    void cleanupTestCase() { m_env.reset(); }

    void damagedFileIsKeptAside_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("form");
        // Plain settings files have no markup to break: only what their
        // reader refuses (too large, unreadable) is damage there.
        const QStringList documents = {"mainWindow.vsd", "TableModule.vdd", "QuarneForex.xml", "MainCfg.qxm",
                                       "userDirs.cfg"};
        const QStringList forms = {"cut", "emptied", "zeroed", "bytes flipped", "padded past the read limit",
                                   "unreadable by permission"};
        for (const QString& name : documents)
            for (const QString& form : forms)
                QTest::newRow(qPrintable(name + ", " + form)) << name << form;
        for (const char* form : {"padded past the read limit", "unreadable by permission"})
            QTest::newRow(qPrintable(QString("transport.cfg, ") + form)) << QString("transport.cfg") << QString(form);
    }
    void damagedFileIsKeptAside()
    {
        QFETCH(QString, name);
        QFETCH(QString, form);
        const bool unreadable = form == "unreadable by permission";
        // Every document as it was after the good start; the damaged one on top.
        for (auto it = m_good.constBegin(); it != m_good.constEnd(); ++it) {
            QFile::remove(m_paths.value(it.key()) + ".broken");
            QVERIFY(writeAll(m_paths.value(it.key()), it.value()));
        }
        const QString path = m_paths.value(name);
        const QByteArray good = m_good.value(name);
        QByteArray damaged = good;
        if (form == "cut")
            damaged = good.left(good.size() / 2);
        else if (form == "emptied")
            damaged.clear();
        else if (form == "zeroed")
            damaged.fill('\0');
        else if (form == "bytes flipped")
            damaged = flipped(good);
        QVERIFY(writeAll(path, damaged));
        if (form == "padded past the read limit") {
            // Sparse: no disk is spent on the padding.
            QFile file(path);
            QVERIFY(file.resize(kReadLimit + 1));
            damaged.append(QByteArray(int(kReadLimit + 1 - damaged.size()), '\0'));
        }
        if (unreadable)
            QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        const int linesBefore = logLines(path);

        // The user is told, in a box that does not hold the start up.
        const QByteArray told = runOnce();
        QVERIFY2(told.startsWith("modeless "), told.constData());
        QVERIFY2(told.contains((path + " (").toUtf8()), told.constData());

        const QString aside = path + ".broken";
        if (unreadable) {
            // A file that cannot be opened says nothing about its bytes: it
            // stays where it is, whole, and nothing is written over it.
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
            QVERIFY(!QFileInfo::exists(aside));
            QVERIFY(readAll(path) == damaged);
            return;
        }
        QVERIFY2(QFileInfo(aside).isFile(), qPrintable(aside));
        QVERIFY2(readAll(aside) == damaged, qPrintable(aside));
        // The core names the documents it reads in its own text log. The
        // quote feed reads its file while it makes its interfaces, before
        // its log is joined to the core's: that line is not checked here.
        if (name != "transport.cfg")
            QCOMPARE(logLines(path), linesBefore + 1);
        // Whatever stands in its place now is the program's own: defaults,
        // or nothing until a setting changes.
        if (QFileInfo::exists(path))
            QVERIFY(readAll(path) != damaged);
        QFile::remove(aside);
    }

    // What stands in place of a settings file but is none (a link, a
    // folder, a document of another kind, a file of NUL bytes) is kept aside
    // as it is, the user is told, a link's target is never written, and the
    // next close saves the file again.
    void nonSettingsInPlaceAreKeptAside_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("form");
        QTest::newRow("transport.cfg, link that leads nowhere") << "transport.cfg" << "link that leads nowhere";
        QTest::newRow("transport.cfg, all NUL bytes") << "transport.cfg" << "all NUL bytes";
        QTest::newRow("mainWindow.vsd, folder") << "mainWindow.vsd" << "folder";
        QTest::newRow("mainWindow.vsd, link to an outside file") << "mainWindow.vsd" << "link to an outside file";
        QTest::newRow("mainWindow.vsd, document of another kind") << "mainWindow.vsd" << "document of another kind";
    }
    void nonSettingsInPlaceAreKeptAside()
    {
        QFETCH(QString, name);
        QFETCH(QString, form);
        for (auto it = m_good.constBegin(); it != m_good.constEnd(); ++it) {
            QFile::remove(m_paths.value(it.key()) + ".broken");
            QVERIFY(writeAll(m_paths.value(it.key()), it.value()));
        }
        const QString path = m_paths.value(name);
        const QString aside = path + ".broken";
        const QString outside = m_env->Path() + "/elsewhere/notes.txt";
        const QByteArray outsideBytes = "the user's own notes\n";
        QByteArray kept;
        QVERIFY(QFile::remove(path));
        QFile::remove(outside);
        if (form == "link to an outside file") {
            QVERIFY(QDir().mkpath(QFileInfo(outside).path()));
            QVERIFY(writeAll(outside, outsideBytes));
            QVERIFY(QFile::link(outside, path));
        } else if (form == "link that leads nowhere") {
            QVERIFY(QFile::link(outside, path));
        } else if (form == "all NUL bytes") {
            kept = QByteArray(m_good.value(name).size(), '\0');
            QVERIFY(writeAll(path, kept));
        } else if (form == "folder") {
            QVERIFY(QDir().mkpath(path + "/inside"));
        } else {
            kept = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?tolmar subst=\"1.0\"?>\n<a>\n  <b c=\"1\"/>\n</a>\n";
            QVERIFY(writeAll(path, kept));
        }

        const QByteArray told = runOnce();
        QVERIFY2(told.startsWith("modeless "), told.constData());
        QVERIFY2(told.contains((path + " (").toUtf8()), told.constData());
        const QFileInfo moved(aside);
        if (form == "link to an outside file") {
            QVERIFY(moved.isSymLink());
            QCOMPARE(readAll(outside), outsideBytes);
        } else if (form == "link that leads nowhere") {
            QVERIFY(moved.isSymLink());
            QVERIFY(!QFileInfo::exists(outside));
        } else if (form == "folder") {
            QVERIFY(moved.isDir() && QFileInfo(aside + "/inside").isDir());
        } else {
            QVERIFY(readAll(aside) == kept);
        }
        // The next start reads what the program wrote in its place, and says nothing.
        QCOMPARE(runOnce(), QByteArray("none"));
        QVERIFY(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
        QVERIFY(!readAll(path).isEmpty());
        if (form == "link to an outside file")
            QCOMPARE(readAll(outside), outsideBytes);
        else if (form == "link that leads nowhere")
            QVERIFY(!QFileInfo::exists(outside));
        QDir(aside).removeRecursively();
        QFile::remove(aside);
    }

    // A settings file the user keeps elsewhere and links in (as dotfile
    // managers do) is his choice: the program reads it through the link and
    // saves into it, says nothing, and the link stays at every start.
    void linkedSettingsAreTheUsers_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("transport.cfg") << "transport.cfg";
        QTest::newRow("mainWindow.vsd") << "mainWindow.vsd";
    }
    void linkedSettingsAreTheUsers()
    {
        QFETCH(QString, name);
        for (auto it = m_good.constBegin(); it != m_good.constEnd(); ++it) {
            QFile::remove(m_paths.value(it.key()) + ".broken");
            QVERIFY(writeAll(m_paths.value(it.key()), it.value()));
        }
        const QString path = m_paths.value(name);
        const QString mine = m_env->Path() + "/dotfiles/" + name;
        QVERIFY(QDir().mkpath(QFileInfo(mine).path()));
        QVERIFY(writeAll(mine, m_good.value(name)));
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::link(mine, path));
        for (int start = 0; start < 2; ++start) {
            QCOMPARE(runOnce(), QByteArray("none"));
            QVERIFY(QFileInfo(path).isSymLink());
            QCOMPARE(QFileInfo(path).symLinkTarget(), mine);
            QVERIFY(!QFileInfo::exists(path + ".broken"));
        }
        QVERIFY(!readAll(mine).isEmpty());
        QVERIFY(QFile::remove(path));
        QVERIFY(writeAll(path, m_good.value(name)));
    }
};

// One start and close as the program makes them, its notes in the named file.
int runOnce(const QString& notes)
{
    fxtest::XercesScope xerces;
    fxtest::CScriptedDialogs dialogs;
    auto core = std::make_unique<CCore>();
    const QString root = qEnvironmentVariable("FX_DAMAGED_ROOT");
    const QString home = qEnvironmentVariable("FX_DAMAGED_HOME");
    // As the program sets its paths: the folders the user chose are read at
    // every start.
    core->SetPaths(root, home);
    if (!core->IsMultiUserMode())
        core->ReadUserDirs();
    std::unique_ptr<Core::CUserDirectoryManager> userDirectories(Core::CreateUserDirectoryManager(root, home));
    if (userDirectories->Prepare() && !core->IsMultiUserMode())
        core->ReadUserDirs();
    QApplication::installTranslator(core->Translator());
    core->Logger()->RebuildSettings();
    core->LoadConfigurations();
    core->LoadModules();
    core->InitializeModules(&SendMessageCallback, &PostMessageCallback);
    core->CreateInterfaces(0, nullptr);
    core->InsertCoreTranslations();
    core->InitLanguage(false);
    core->StartModules(0, nullptr);
    if (core->RunMainWindow(0, nullptr) != 0 || !findMainWindow())
        return 2;
    // The box comes once the event loop runs; a good start shows none.
    QByteArray told = "none";
    if (QTest::qWaitFor([] { return notice() != nullptr; }, 10000)) {
        QMessageBox* box = notice();
        told = QByteArray(box->isModal() ? "modal " : "modeless ") + box->text().toUtf8();
        box->close();
    }
    QPointer<QMainWindow> window = findMainWindow();
    // A changed workspace asks before closing: Yes.
    dialogs.queueBox(fxtest::CScriptedDialogs::click(0));
    window->close();
    if (!QTest::qWaitFor([&window] { return window.isNull() || !window->isVisible(); }, 60000))
        return 3;
    QApplication::removeTranslator(core->Translator());
    core->StopModules();
    core.reset();
    return writeAll(notes, told) ? 0 : 4;
}

int main(int argc, char** argv)
{
    // The terminal's run holds to the permissions of its files as a
    // trader's does, also where the tests run as root; set aside before any
    // thread starts, so that every thread of the run goes without it.
    std::unique_ptr<fxtest::NoFileOverride> asUser;
    if (qEnvironmentVariableIsSet("FX_DAMAGED_ONE_RUN"))
        asUser = std::make_unique<fxtest::NoFileOverride>();
    QApplication application(argc, argv);
    const QString notes = qEnvironmentVariable("FX_DAMAGED_ONE_RUN");
    if (!notes.isEmpty())
        return runOnce(notes);
    TestDamagedSettings test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_damagedsettings.moc"
