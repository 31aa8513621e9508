// Copying one folder's user files into another: the question before an
// existing file is replaced (asked in a real nested loop), the standing
// answer for one call only, "Skip all" ending the later extensions, Cancel
// and a closed question stopping the copy, an unreadable file undoing the
// call, and the question's window as the trader sees it.
#include "modules/mainwindow/maintexts.h"
#include "modules/mainwindow/mainwindowmodule.h"
#include "modules/mainwindow/startup/copyfilesdlg.h"
#include "modules/mainwindow/userfolders.h"

#include "modkit/testing/fakecore.h"
#include "modkit/testing/fileoverride.h"
#include "modkit/testing/pipewatch.h"
#include "modkit/testing/scripteddialogs.h"
#include "modkit/testing/testenvironment.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>

// Runs CopyDir on real files in a temporary folder and judges it by the return code, the questions
// asked and what the target then holds. init() builds five source files an hour old, and a test
// adds older or newer targets to steer which questions come up. Answers are queued before Copy()
// is called, because the call blocks in each question until it is answered. Most tests ask through
// the real dialog; one passes its own function instead, to change the source in the middle of a
// copy. Copy() gives 0 when done or cancelled, 1 after a failed file and -1 for an unusable
// target.
FX_DECLARE_MODULE(CMainWindowModule)

namespace {
// Makes the parent folders as well, so callers can name a file in a folder that does not exist
// yet. A QVERIFY that fails in here leaves only this function, though the test is still marked as
// failed.
void writeFile(const QString& path, const QByteArray& bytes, int ageSeconds)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Flushed before the time is set: buffered bytes written afterwards would move the
    // modification time back to now.
    QVERIFY(file.flush());
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
}

// Gives "-" for a file that is missing or cannot be opened, which keeps it apart from an empty
// file. It is also the mark for a missing file in copy_data().
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("-");
}

// The module's English texts, as the core's translator answers them.
class MainTexts : public QTranslator
{
public:
    QString translate(const char*, const char* key, const char*, int) const override
    {
        // Searches from the end, so the later of two entries with the same key wins.
        for (int i = mainWindowTextCount() - 1; i >= 0; --i)
            if (qstrcmp(mainWindowTextKey(i), key) == 0)
                return QString::fromUtf8(mainWindowText(i));
        // A null string tells Qt this translator has no text for the key, and Qt looks further.
        return QString();
    }
    // A QTranslator with no file loaded counts as empty; this one has texts all the same.
    bool isEmpty() const override { return false; }
};

} // namespace

class TestCopyDir : public QObject
{
    Q_OBJECT

    std::unique_ptr<fxtest::TestEnvironment> m_env;
    std::unique_ptr<fxtest::CFakeCore> m_core;
    std::unique_ptr<fxtest::CScriptedDialogs> m_dialogs;
    std::unique_ptr<QTemporaryDir> m_tree;
    // The question texts in the order they were shown, filled by queueAnswer().
    QStringList m_asked;
    MainTexts m_texts;

    QString path(const QString& relative) const { return m_tree->path() + "/" + relative; }

    // The next question is answered from inside its own exec(): the button
    // named is pressed, "close" closes the window.
    void queueAnswer(const QString& button)
    {
        m_dialogs->queueDialogAction([this, button](QDialog& dialog) {
            // Read before exec(), while the dialog is sure to be open and unanswered.
            m_asked << dialog.findChild<QLabel*>("question")->text();
            // The zero timer fires only once the dialog's nested loop runs, so the button is
            // pressed as a user would press it. With the dialog as context, the call is dropped
            // should the dialog be destroyed first.
            QTimer::singleShot(0, &dialog, [&dialog, button] {
                if (button == "close")
                    dialog.close();
                else
                    dialog.findChild<QPushButton*>(button)->click();
            });
            return dialog.exec();
        });
    }
    // Built from the same text keys the window is expected to use, so copy() checks which file was
    // asked about; the English wording itself is checked in questionWindow().
    QString question(const QString& file) const { return module.tr("M0045") + " " + file + " " + module.tr("M0380"); }

private slots:
    void initTestCase() { QCoreApplication::installTranslator(&m_texts); }
    void cleanupTestCase() { QCoreApplication::removeTranslator(&m_texts); }
    // The source age of 3600 seconds lies between the 7200 and 60 that copy() gives its targets,
    // which makes those clearly older or clearly newer.
    void init()
    {
        m_env.reset(new fxtest::TestEnvironment());
        m_core.reset(new fxtest::CFakeCore());
        m_core->Attach(module);
        m_dialogs.reset(new fxtest::CScriptedDialogs());
        m_tree.reset(new QTemporaryDir());
        m_asked.clear();
        // The sources are an hour old.
        for (const char* name : {"a.xls", "b.xls", "c.xls", "a.html", "b.html"})
            writeFile(path(QString("src/") + name), QByteArray("new ") + name, 3600);
    }
    void cleanup()
    {
        m_dialogs.reset();
        m_core.reset();
        m_env.reset();
        m_tree.reset();
    }

    void copy_data();
    void copy();
    void sameOrUnusableTarget();
    void unreadableFileUndoesTheCall();
    void sourceReplacedWhileAsked_data();
    void sourceReplacedWhileAsked();
    void answerLastsOneCall();
    void questionWindow();
};

// Each row lists the files already in the target, the buttons to press, the files that must be
// asked about, and the final state with one letter per file.
void TestCopyDir::copy_data()
{
    QTest::addColumn<QStringList>("existing"); // in the target, "name" older or "name+" newer than the source
    QTest::addColumn<QStringList>("answers"); // buttons pressed, in order
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QString>("after"); // each target file: n(ew), o(ld) or - (missing)
    // Order of "after": a.xls b.xls c.xls a.html b.html
    QTest::newRow("missing target made") << QStringList() << QStringList() << QStringList() << "nnnnn";
    QTest::newRow("replace") << QStringList{"b.xls"} << QStringList{"replace"} << QStringList{"b.xls"} << "nnnnn";
    QTest::newRow("skip") << QStringList{"b.xls"} << QStringList{"skip"} << QStringList{"b.xls"} << "nonnn";
    // a.xls was copied before the question and stays. b.xls keeps its old content, and c.xls and
    // both html files are never reached: "no---".
    QTest::newRow("cancel stops before the html files")
        << QStringList{"b.xls"} << QStringList{"cancel"} << QStringList{"b.xls"} << "no---";
    QTest::newRow("closed counts as cancel")
        << QStringList{"b.xls"} << QStringList{"close"} << QStringList{"b.xls"} << "no---";
    // Asked at a.xls only. b.xls is missing in the target, so it is still copied, and c.xls stays
    // old. The html extension is not begun at all, so even the missing b.html is not copied:
    // "onoo-".
    QTest::newRow("skip all copies the missing xls, no html")
        << QStringList{"a.xls", "c.xls", "a.html"} << QStringList{"skipAll"} << QStringList{"a.xls"} << "onoo-";
    QTest::newRow("replace all asks no more")
        << QStringList{"a.xls", "c.xls", "a.html"} << QStringList{"replaceAll"} << QStringList{"a.xls"} << "nnnnn";
    // The newer c.xls is asked about despite the standing answer. Skipping it does not end that
    // answer: a.html is replaced afterwards without a question, giving "nnonn".
    QTest::newRow("replace all still asks for a newer target")
        << QStringList{"a.xls", "c.xls+", "a.html"} << QStringList{"replaceAll", "skip"}
        << QStringList{"a.xls", "c.xls"} << "nnonn";
    QTest::newRow("single replace asks again")
        << QStringList{"a.xls", "c.xls"} << QStringList{"replace", "skip"} << QStringList{"a.xls", "c.xls"} << "nnonn";
}

void TestCopyDir::copy()
{
    QFETCH(QStringList, existing);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, asked);
    QFETCH(QString, after);
    // With nothing to place beforehand the target's parent folders are missing too, so Copy() has
    // to make the whole path.
    const QString target = existing.isEmpty() ? path("deep/er/dst") : path("dst");
    for (QString name : existing) {
        const bool newer = name.endsWith('+');
        name.remove('+');
        // 60 seconds old is newer than the hour-old source, 7200 seconds is older.
        writeFile(target + "/" + name, "old " + name.toLatin1(), newer ? 60 : 7200);
    }
    for (const QString& answer : answers)
        queueAnswer(answer);
    CopyDir copier(AskThroughDialogs(module, nullptr));
    // 0 is expected in every row, the cancelled ones included: stopping at a question is not an
    // error.
    QCOMPARE(copier.Copy(path("src"), target, {"xls", "html"}), 0);
    copier.commit();
    QStringList expectedQuestions;
    for (const QString& file : asked)
        expectedQuestions << question(file);
    QCOMPARE(m_asked, expectedQuestions);
    const QStringList names{"a.xls", "b.xls", "c.xls", "a.html", "b.html"};
    for (int i = 0; i < names.size(); ++i) {
        // Content tells the files apart: sources start with "new ", files placed beforehand with
        // "old ".
        const QByteArray expected = after.at(i) == 'n' ? "new " + names.at(i).toLatin1()
            : after.at(i) == 'o'                       ? "old " + names.at(i).toLatin1()
                                                       : QByteArray("-");
        QCOMPARE(readFile(target + "/" + names.at(i)), expected);
    }
    // Nothing half-written or set aside is left beside them.
    QCOMPARE(QDir(target).entryList(QDir::Files | QDir::Hidden).size(), after.count('n') + after.count('o'));
}

void TestCopyDir::sameOrUnusableTarget()
{
    CopyDir copier(AskThroughDialogs(module, nullptr));
    QCOMPARE(copier.Copy(path("src"), path("src"), {"xls"}), -1);
    // The same folder spelled another way, with ".." and a closing slash; comparing the two texts
    // would not find it.
    QCOMPARE(copier.Copy(path("src"), path("src/../src/"), {"xls"}), -1);
    writeFile(path("blocker"), "a file", 0);
    // The target's parent is a plain file, so no folder can be made below it.
    QCOMPARE(copier.Copy(path("src"), path("blocker/dst"), {"xls"}), -1);
    QCOMPARE(m_dialogs->dialogCount(), 0);
}

void TestCopyDir::unreadableFileUndoesTheCall()
{
    writeFile(path("dst/a.xls"), "old a.xls", 7200);
    // Leaves write permission only, so the copy of c.xls fails when the file is opened for
    // reading.
    QVERIFY(QFile::setPermissions(path("src/c.xls"), QFileDevice::WriteOwner));
    queueAnswer("replace");
    fxtest::NoFileOverride asUser;
    // A process with root rights can read the file whatever its permissions say. This check makes
    // sure the failure expected below can really happen.
    QVERIFY2(!QFile(path("src/c.xls")).open(QIODevice::ReadOnly), "the file without read rights can be read");
    CopyDir copier(AskThroughDialogs(module, nullptr));
    // The result is 1, not the -1 of a target that cannot be used. The undo belongs to the call
    // itself: nothing else is called before the checks.
    QCOMPARE(copier.Copy(path("src"), path("dst"), {"xls", "html"}), 1);
    // a.xls was replaced and b.xls copied before c.xls failed: both undone.
    QCOMPARE(readFile(path("dst/a.xls")), QByteArray("old a.xls"));
    // Only a.xls may remain: b.xls is taken away again, and no set-aside copy is left, hidden or
    // not.
    QCOMPARE(QDir(path("dst")).entryList(QDir::Files | QDir::Hidden), QStringList{"a.xls"});
}

void TestCopyDir::sourceReplacedWhileAsked_data()
{
    QTest::addColumn<bool>("pipe"); // else a link to another file of the user's
    QTest::newRow("by a pipe") << true;
    QTest::newRow("by a link") << false;
}

// A file listed as a plain one is replaced while the question stands (the
// old folder may be one others write): the copy neither waits on a pipe nor
// copies the file a link leads to; it fails, and the call is undone.
void TestCopyDir::sourceReplacedWhileAsked()
{
    QFETCH(bool, pipe);
    writeFile(path("dst/a.xls"), "old a.xls", 7200);
    // Lies outside the source folder. Were the link followed, its text would turn up in the target
    // as b.xls.
    writeFile(path("private.txt"), "private", 0);
    const QString source = path("src/b.xls");
    // Called in place of the dialog with the file's name. a.xls is the only file already in the
    // target, so its question is the moment at which b.xls is still waiting to be copied.
    CopyDir copier([&](const QString& file, bool) {
        if (file == "a.xls") {
            // Removed first, because neither a pipe nor a link can be made under a name that is
            // taken.
            QFile::remove(source);
            if (pipe)
                ::mkfifo(QFile::encodeName(source).constData(), 0600);
            else
                QFile::link(path("private.txt"), source);
        }
        return int(ActionReplace);
    });
    int result = 0;
    {
        // Opening a pipe for reading normally blocks until someone opens it for writing. The watch
        // covers the whole call, and stop() tells whether the copy was caught waiting.
        PipeWatch watch(source);
        result = copier.Copy(path("src"), path("dst"), {"xls"});
        QVERIFY2(!watch.stop(), "the copy waited on a pipe");
    }
    QCOMPARE(result, 1);
    QCOMPARE(readFile(path("dst/a.xls")), QByteArray("old a.xls"));
    QCOMPARE(QDir(path("dst")).entryList(QDir::Files | QDir::Hidden), QStringList{"a.xls"});
}

// The first call gets a standing "replace all"; the second must ask again and gets "skip". If the
// answer carried over, only one question would be recorded and dst2/a.xls would hold the new
// content.
void TestCopyDir::answerLastsOneCall()
{
    writeFile(path("dst1/a.xls"), "old a.xls", 7200);
    writeFile(path("dst2/a.xls"), "old a.xls", 7200);
    queueAnswer("replaceAll");
    queueAnswer("skip");
    CopyDir copier(AskThroughDialogs(module, nullptr));
    QCOMPARE(copier.Copy(path("src"), path("dst1"), {"xls"}), 0);
    QCOMPARE(copier.Copy(path("src"), path("dst2"), {"xls"}), 0);
    // One commit() closes both calls made with the same copier.
    copier.commit();
    QCOMPARE(m_asked.size(), 2);
    QCOMPARE(readFile(path("dst1/a.xls")), QByteArray("new a.xls"));
    QCOMPARE(readFile(path("dst2/a.xls")), QByteArray("old a.xls"));
    // The skip applied to a.xls alone; b.xls had no target file and was copied without a question.
    QCOMPARE(readFile(path("dst2/b.xls")), QByteArray("new b.xls"));
}

void TestCopyDir::questionWindow()
{
    CopyFilesDlg question(module, nullptr, "a.xls", "CopyFilesDlg", true);
    // Cancel is the answer before any button is pressed, which is why closing the window counts as
    // cancel.
    QCOMPARE(question.answer, ActionCancel);
    QCOMPARE(question.objectName(), QString("CopyFilesDlg"));
    QVERIFY(question.isModal());
    QCOMPARE(question.windowTitle(), QString("Warning"));
    question.show();
    QVERIFY(QTest::qWaitForWindowExposed(&question));
    const QImage picture = question.grab().toImage();
    // Kept beside the test program for a look.
    picture.save(QCoreApplication::applicationDirPath() + "/grab_copyfilesdlg.png");
    // An image of exactly the window's size also means that widget coordinates can be used as
    // pixel coordinates below.
    QCOMPARE(picture.size(), QSize(500, 110));
    auto* label = question.findChild<QLabel*>("question");
    QCOMPARE(label->text(), QString("File a.xls already exists. Replace?"));
    QCOMPARE(label->geometry(), QRect(5, 5, 490, 25));
    // Buttons stand 10 pixels apart: 5 + 156 + 10 = 171 and 171 + 156 + 10 = 337 in the upper row,
    // 5 + 240 + 10 = 255 in the lower.
    const QList<QPair<QString, QRect>> buttons{{"skip", {5, 40, 156, 25}},
                                               {"cancel", {171, 40, 156, 25}},
                                               {"replace", {337, 40, 156, 25}},
                                               {"skipAll", {5, 75, 240, 25}},
                                               {"replaceAll", {255, 75, 240, 25}}};
    // The point lies in the margin, left of and above the label and the buttons, which start at 5.
    const QRgb background = picture.pixel(2, 2);
    for (const auto& button : buttons) {
        QPushButton* widget = question.findChild<QPushButton*>(button.first);
        QVERIFY2(widget && widget->isVisible(), qPrintable(button.first));
        QCOMPARE(widget->geometry(), button.second);
        // Each button is drawn where it stands: its frame differs from the
        // window behind it.
        bool drawn = false;
        // Walks the button's lowest pixel row until one pixel differs from the window. QRect's
        // right() and bottom() lie inside the rectangle: for "skip" x runs from 5 to 160 at y 64.
        for (int x = button.second.left(); x <= button.second.right() && !drawn; ++x)
            drawn = picture.pixel(x, button.second.bottom()) != background;
        QVERIFY2(drawn, qPrintable(button.first));
    }
}

QTEST_MAIN(TestCopyDir)
#include "tst_copydir.moc"
