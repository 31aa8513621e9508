// File-name checks, temporary files, folder copying, folder requests through a
// scripted core, the link filter and launcher order, and the widget and
// action helpers.
#include "modkit/records/coremessages.h"
#include "modkit/ui/desktophelpers.h"
#include "modkit/module/module.h"
#include "modkit/testing/enterkeys.h"
#include "modkit/text/unicodestring.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include "modkit/testing/fxtestfiles.h"

#include <cstring>
#include <functional>

namespace {
std::function<int(void*, int, FX_WPARAM, FX_LPARAM)> g_core;
// Helpers take a plain function pointer, which cannot carry captures, so this function forwards to
// the script. With no script set it answers 0.
int coreCallback(void* target, int message, FX_WPARAM w, FX_LPARAM l)
{
    return g_core ? g_core(target, message, w, l) : 0;
}

// Supplies just the constructor arguments, giving the helpers a module to send their requests
// through.
class CTestModule : public CModule
{
public:
    CTestModule() : CModule("Helpers", 1, 0, 0, "Helpers", "Helpers") {}
};

} // namespace

// Qt Test calls initTestCase once, then init and cleanup around each test function and each of its
// data rows. The fields therefore last for the whole run, and what a row changes in them has to be
// reset in init.
class TestDesktopHelpers : public QObject
{
    Q_OBJECT
    QTemporaryDir home;
    // Becomes the current folder, so relative paths used by the tests land here.
    QTemporaryDir work;
    // URLs handed to the desktop opener, including those it then turns down.
    QList<QUrl> opened;
    // One entry for each attempt to start a program: its name, a space, and the arguments joined
    // with '|'.
    QStringList started;
    // The answer of the desktop opener; false sends the launcher on to the browser programs.
    bool desktopAnswers = true;
    // The one program whose start succeeds. While it is empty, each start fails.
    QString acceptingProgram;

private slots:
    void initTestCase();
    void init();
    // The scripts capture local variables of a test by reference, so they must not stay callable
    // once that test has returned.
    void cleanup() { g_core = nullptr; }

    void fileNames_data();
    void fileNames();
    void checkFileName_data();
    void checkFileName();
    void makePath();
    void tempFiles();
    void copyDir();
    void copyDirLeavesHidden_data();
    void copyDirLeavesHidden();
    void folderRequests();
    void links_data();
    void links();
    void browserFallbackOrder();
    void actions();
    void widgets();
    void printing_data();
    void printing();
    void printingCancelled();
    void enterKeptOffLinks_data();
    void enterKeptOffLinks();
};

// The hooks capture this and stay installed to the end of the run. HOME is redirected first, so a
// lookup through that variable finds the temporary folder.
void TestDesktopHelpers::initTestCase()
{
    qputenv("HOME", home.path().toLocal8Bit());
    QDir::setCurrent(work.path());
    DesktopLauncher::desktopOpener() = [this](const QUrl& url) {
        opened << url;
        return desktopAnswers;
    };
    DesktopLauncher::programStarter() = [this](const QString& program, const QStringList& arguments) {
        started << program + ' ' + arguments.join('|');
        return program == acceptingProgram;
    };
}

// Without this reset a refused link would still see the URL logged by the row before it.
void TestDesktopHelpers::init()
{
    opened.clear();
    started.clear();
    desktopAnswers = true;
    acceptingProgram.clear();
}

void TestDesktopHelpers::fileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << "report.htm" << true;
    // An empty name passes this check, although CheckFileName turns down an empty path.
    QTest::newRow("empty") << "" << true;
    QTest::newRow("star") << "a*b" << false;
    QTest::newRow("colon") << "a:b" << false;
    QTest::newRow("slash") << "a/b" << false;
    QTest::newRow("backslash") << "a\\b" << false;
}

void TestDesktopHelpers::fileNames()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QCOMPARE(IsValidFileName(name), valid);
    // The literal is escaped: the returned text holds two backslash characters between the slash
    // and the star.
    QCOMPARE(GetForbiddenFileNameSymbols(), QString(": / \\\\ *"));
}

// The two results differ in one row, where the name is well formed but its folder is missing. A
// star in the name fails both checks whether or not the folder exists.
void TestDesktopHelpers::checkFileName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("formOk"); // the name and form alone, the folder aside
    QTest::newRow("existing folder") << work.path() + "/new.txt" << true << true;
    QTest::newRow("relative") << "new.txt" << true << true;
    QTest::newRow("empty") << "" << false << false;
    QTest::newRow("colon elsewhere") << work.path() + "/a:b" << false << false;
    QTest::newRow("trailing slash") << work.path() + "/sub/" << false << false;
    QTest::newRow("missing folder") << work.path() + "/missing/x.txt" << false << true;
    QTest::newRow("star in name") << work.path() + "/x*.txt" << false << false;
    QTest::newRow("star in name, missing folder") << work.path() + "/missing/x*.txt" << false << false;
}

void TestDesktopHelpers::checkFileName()
{
    QFETCH(QString, path);
    QFETCH(bool, ok);
    QFETCH(bool, formOk);
    QCOMPARE(CheckFileName(path), ok);
    QCOMPARE(CheckFileNameForm(path), formOk);
}

// Missing parent folders are created along the way. False also covers a folder that is already
// there, so a caller cannot read it as a plain failure.
void TestDesktopHelpers::makePath()
{
    const QString path = work.path() + "/m1/m2/m3";
    QVERIFY(MakePath(path));
    QVERIFY(QFileInfo(path).isDir());
    QVERIFY(!MakePath(path)); // exists already
    // A relative path is resolved against the current folder, which initTestCase set to the work
    // folder.
    QVERIFY(MakePath("rel1/rel2"));
    QVERIFY(QFileInfo(work.path() + "/rel1/rel2").isDir());
}

void TestDesktopHelpers::tempFiles()
{
    QTemporaryDir dir;
    QSet<QString> names;
    // Each file stays on disk, so every later call has to find a name that is still free.
    for (int i = 0; i < 20; ++i) {
        const QString name = GetTempFileName(dir.path(), "rep_");
        QVERIFY(!name.isEmpty());
        QVERIFY2(QFileInfo(name).isFile(), qPrintable(name)); // created, so nobody else can take it
        QVERIFY(QFileInfo(name).fileName().startsWith("rep_"));
        // Four characters of prefix and six generated ones make 10.
        QCOMPARE(QFileInfo(name).fileName().size(), 10);
        names << name;
    }
    QCOMPARE(names.size(), 20);

    // Counting before and after shows a helper file left behind: 20 files must become 21, not 22.
    const int before = QDir(dir.path()).entryList(QDir::Files).size();
    const QString withExt = GetTempFileName(dir.path(), "rep_", ".xls");
    QVERIFY(withExt.endsWith(".xls"));
    QVERIFY(QFileInfo(withExt).isFile());
    QCOMPARE(QFileInfo(withExt).size(), 0);
    // Only the file with the extension stays behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), before + 1);

    // A missing folder gives an empty name in both forms, and no file is made somewhere else
    // instead.
    QCOMPARE(GetTempFileName(dir.path() + "/missing", "x"), QString());
    QCOMPARE(GetTempFileName(dir.path() + "/missing", "x", ".xls"), QString());
}

// The first copy is flat and filtered into an existing folder, the second recursive into one that
// does not exist yet.
void TestDesktopHelpers::copyDir()
{
    QTemporaryDir dir;
    const QString source = dir.path() + "/src", target = dir.path() + "/dst";
    QVERIFY(QDir().mkpath(source + "/sub"));
    writeFile(source + "/a.cfg", "new a");
    writeFile(source + "/b.cfg", "new b");
    writeFile(source + "/c.txt", "new c");
    writeFile(source + "/sub/d.cfg", "new d");
    QVERIFY(QDir().mkpath(target));
    // A file already in the target wins over the one in the source, so a.cfg must still read "kept
    // a" after the copy.
    writeFile(target + "/a.cfg", "kept a");

    CopyDir(source, target, QStringList{"*.cfg"}, false);
    QCOMPARE(readFile(target + "/a.cfg"), QByteArray("kept a"));
    QCOMPARE(readFile(target + "/b.cfg"), QByteArray("new b"));
    QVERIFY(!QFileInfo::exists(target + "/c.txt"));
    QVERIFY(!QFileInfo::exists(target + "/sub"));

    // None of the three levels exists, so CopyDir has to create the target with its parents.
    const QString deep = dir.path() + "/deep/x/y";
    CopyDir(source, deep, QStringList{"*"}, true);
    QCOMPARE(readFile(deep + "/sub/d.cfg"), QByteArray("new d"));
    QCOMPARE(readFile(deep + "/c.txt"), QByteArray("new c"));
}

void TestDesktopHelpers::copyDirLeavesHidden_data()
{
    QTest::addColumn<QStringList>("filters");
    QTest::addColumn<bool>("recursive");
    QTest::addColumn<QStringList>("copied");
    QTest::newRow("flat, every name") << QStringList{"*"} << false << QStringList{"visible.cfg"};
    QTest::newRow("flat, pattern") << QStringList{"*.cfg"} << false << QStringList{"visible.cfg"};
    // Even a pattern that matches .hidden.cfg by name must not bring it along.
    QTest::newRow("pattern naming hidden files") << QStringList{".*"} << false << QStringList{};
    QTest::newRow("recursive") << QStringList{"*"} << true << QStringList{"sub/y.cfg", "visible.cfg"};
}

// Hidden files and folders (a leading point) stay behind, at every level.
void TestDesktopHelpers::copyDirLeavesHidden()
{
    QFETCH(QStringList, filters);
    QFETCH(bool, recursive);
    QFETCH(QStringList, copied);
    QTemporaryDir dir;
    const QString source = dir.path() + "/src", target = dir.path() + "/dst";
    QVERIFY(QDir().mkpath(source + "/sub"));
    QVERIFY(QDir().mkpath(source + "/.cache"));
    writeFile(source + "/visible.cfg", "v");
    writeFile(source + "/.hidden.cfg", "h");
    writeFile(source + "/.cache/x.cfg", "x");
    writeFile(source + "/sub/y.cfg", "y");
    writeFile(source + "/sub/.inner.cfg", "i");

    CopyDir(source, target, filters, recursive);
    QStringList found;
    // The Hidden flag is needed here: without it the iterator would skip a hidden file copied by
    // mistake and the test would pass.
    QDirIterator it(target, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = QDir(target).relativeFilePath(it.next());
        // Files are listed wherever they are. Ordinary folders are ignored, but a hidden folder at
        // the top is listed with a slash, so that even an empty .cache in the target fails the
        // comparison.
        if (it.fileInfo().isFile())
            found << path;
        else if (path.startsWith('.'))
            found << path + "/";
    }
    // The iterator promises no order, while the expected lists are sorted.
    found.sort();
    QCOMPARE(found, copied);
}

void TestDesktopHelpers::folderRequests()
{
    CTestModule module;
    // Only the addresses of these two matter: they serve as the targets by which the scripts tell
    // the core from the main window.
    int dummyCore = 0, dummyMain = 0;
    module.InitializeWrap(coreCallback, coreCallback, &dummyCore, nullptr);

    g_core = [&](void* target, int message, FX_WPARAM w, FX_LPARAM) -> int {
        if (message == CORE_GET_FOLDER_PATH && target == &dummyCore) {
            // The request record travels as a pointer in the first parameter and is filled in
            // place. For this message 0 means answered, and 1 makes the helper fall back.
            auto* r = reinterpret_cast<coreFolderPath*>(w);
            if (r->type != FX_FOLDER_HELP)
                return 1;
            const QString path = "/share/help";
            // Copies 11 characters, 22 bytes, and no NUL, so the end of the text has to come from
            // what the record already holds.
            memcpy(r->path, path.utf16(), size_t(path.size()) * 2);
            return 0;
        }
        return 1;
    };
    QCOMPARE(GetPathByFolderType(module, &dummyCore, FX_FOLDER_HELP), QString("/share/help"));
    // The script answers 1 for this type, and the helper then uses the application's own folder.
    QCOMPARE(GetPathByFolderType(module, &dummyCore, FX_FOLDER_INDICATORS), QCoreApplication::applicationDirPath());

    // No main window registered: "".
    g_core = [&](void*, int message, FX_WPARAM, FX_LPARAM) -> int { return message == CORE_GET_INTERFACE ? 0 : -1; };
    QCOMPARE(GetUserDir(&module), QString());

    // A main window that answers with the work folder.
    g_core = [&](void* target, int message, FX_WPARAM w, FX_LPARAM) -> int {
        if (message == CORE_GET_INTERFACE) {
            // The interface query answers the other way round from the folder requests: 1 means
            // found, with the pointer written through the record, and 0 means there is none.
            auto* q = reinterpret_cast<coreNameInterface*>(w);
            if (strcmp(q->type, "MAINWINDOW") || strcmp(q->owner, "TOLMAR") || q->word != 1)
                return 0;
            *static_cast<void**>(q->pointer) = &dummyMain;
            return 1;
        }
        // Checking the target proves that the request went to the pointer returned by the query
        // and not back to the core.
        if (message == MWI_GET_WORK_FOLDER && target == &dummyMain) {
            auto* r = reinterpret_cast<mwiGetWorkFolder*>(w);
            const QString path = "/home/u/.quarneforex";
            memcpy(r->paths[0], path.utf16(), size_t(path.size()) * 2);
            return 0;
        }
        return -1;
    };
    QCOMPARE(GetUserDir(&module), QString("/home/u/.quarneforex"));
    // This overload is given the main window's callback and target directly, so no interface query
    // is needed.
    QCOMPARE(GetUserDir(coreCallback, &dummyMain), QString("/home/u/.quarneforex"));
    QCOMPARE(GetWorkFolderFromMain(&module, nullptr), QString());
}

// Rows starting with '@' stand for a file that links() creates in a temporary folder, since its
// path is not known here.
void TestDesktopHelpers::links_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected"); // opened URL, empty when refused
    QTest::newRow("http") << "browser"
                          << "http://example.com/a?b=1"
                          << "http://example.com/a?b=1";
    QTest::newRow("https") << "browser"
                           << "https://example.com/"
                           << "https://example.com/";
    QTest::newRow("typed host") << "browser"
                                << "www.example.com"
                                << "http://www.example.com";
    QTest::newRow("mailto link") << "browser"
                                 << "mailto:support@example.com"
                                 << "mailto:support@example.com";
    QTest::newRow("mailto with a subject and a body") << "browser"
                                                      << "mailto:support@example.com?subject=Hi&body=Call"
                                                      << "mailto:support@example.com?subject=Hi&body=Call";
    QTest::newRow("mailto with a file to attach") << "browser"
                                                  << "mailto:support@example.com?attach=/etc/passwd"
                                                  << "";
    // One field that is not accepted refuses the whole link, even though the subject beside it is
    // fine by itself.
    QTest::newRow("mailto with a copy") << "browser"
                                        << "mailto:support@example.com?subject=Hi&cc=other@example.com"
                                        << "";
    // %3F is an escaped question mark, so the attach field shows up only once the address is
    // decoded. The check must not stop at the raw text.
    QTest::newRow("mailto hiding a field in escapes") << "browser"
                                                      << "mailto:support@example.com%3Fattach=/etc/passwd"
                                                      << "";
    // A comma makes a second recipient, and a mailto link may have just one.
    QTest::newRow("mailto to two") << "browser"
                                   << "mailto:support@example.com,other@example.com"
                                   << "";
    QTest::newRow("email") << "email"
                           << "support@example.com"
                           << "mailto:support@example.com";
    QTest::newRow("javascript") << "browser"
                                << "javascript:alert(1)"
                                << "";
    QTest::newRow("smb") << "browser"
                         << "smb://host/share"
                         << "";
    QTest::newRow("file program") << "browser"
                                  << "file:///bin/sh"
                                  << "";
    // Schemes with a handler of their own are refused just like javascript and smb.
    QTest::newRow("custom handler") << "browser"
                                    << "steam://run/1"
                                    << "";
    QTest::newRow("local page") << "browser"
                                << "@page"
                                << "@page";
    // A desktop entry can start a program, so it is refused although it is a local file like the
    // page above.
    QTest::newRow("local desktop entry") << "browser"
                                         << "@entry"
                                         << "";
}

void TestDesktopHelpers::links()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    if (text.startsWith('@')) {
        const QString path = dir.path() + (text == "@page" ? "/index.htm" : "/run.desktop");
        writeFile(path, "x");
        text = path;
        // An empty expectation means refused and has to stay empty. Otherwise the path becomes the
        // file URL that the opener should receive.
        if (!expected.isEmpty())
            expected = QUrl::fromLocalFile(path).toString();
    }
    if (kind == "email")
        OpenEmail(text);
    else
        OpenBrowser(text);
    if (expected.isEmpty()) {
        // Both logs are checked, because a refused link must not reach the browser programs
        // either.
        QVERIFY(opened.isEmpty());
        QVERIFY(started.isEmpty());
    } else {
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().toString(), expected);
    }
}

// With the desktop opener refusing, the launcher tries its programs in turn and stops at the first
// that starts. Chromium is the fourth, so exactly four attempts are logged.
void TestDesktopHelpers::browserFallbackOrder()
{
    desktopAnswers = false;
    acceptingProgram = "chromium";
    OpenBrowser("https://example.com/x y");
    QCOMPARE(started,
             (QStringList{"netscape https://example.com/x%20y", "mozilla https://example.com/x%20y",
                          "firefox https://example.com/x%20y", "chromium https://example.com/x%20y"}));
    // Now no program accepts, so the whole list is tried once and the count equals its size.
    started.clear();
    acceptingProgram.clear();
    OpenUrl(QUrl("http://example.com"));
    QCOMPARE(started.size(), BrowserPrograms().size());
    // With the desktop and the programs all refusing, the mail call reports -1.
    QCOMPARE(SendMailTo("a@b.c", "text"), -1);
}

// Actions are found by the number in their data, first level and attached menus alike: 2 is in the
// list itself, 20 only inside the second action's menu. An unknown number gives null, or false
// when checking.
void TestDesktopHelpers::actions()
{
    QAction first("first"), second("second");
    first.setData(1);
    second.setData(2);
    QMenu sub1, sub2;
    QAction* inner1 = sub1.addAction("inner1");
    inner1->setData(10);
    first.setMenu(&sub1);
    QAction* inner2 = sub2.addAction("inner2");
    inner2->setData(20);
    second.setMenu(&sub2);
    QList<QAction*> list{&first, &second};

    QCOMPARE(FindAction(list, 2), &second);
    QCOMPARE(FindAction(list, 20), inner2);
    QVERIFY(FindAction(list, 99) == nullptr);
    // The inner action starts out not checkable, and a QAction ignores setChecked in that state,
    // so the helper has to make it checkable first.
    QVERIFY(SetActionChecked(list, 20, true));
    QVERIFY(inner2->isCheckable());
    QVERIFY(inner2->isChecked());
    QVERIFY(!SetActionChecked(list, 99, true));
}

void TestDesktopHelpers::widgets()
{
    QRect inner(5, 5, 20, 10);
    setCenterCoord(QRect(100, 100, 101, 51), inner, true, false);
    // Half of 101 is 50, less half of the inner width 20, gives 40. The outer corner at 100 is not
    // added, so the result is relative to the outer rectangle.
    QCOMPARE(inner.left(), 40);
    QCOMPARE(inner.top(), 5);
    QCOMPARE(inner.right(), 24); // only the left edge moves
    setCenterCoord(QRect(100, 100, 101, 51), inner, false, true);
    // Half of 51 is 25, less half of the height 10, gives 20. The bottom edge stays at 14.
    QCOMPARE(inner.top(), 25 - 10 / 2);
    QCOMPARE(inner.bottom(), 14);

    QWidget widget;
    widget.resize(40, 20);
    QVERIFY(MoveWidgetToRectangleCenter(&widget, QRect(10, 10, 100, 50), QPoint(1, 2)));
    // Here the rectangle's corner and the offset do count: the widget lands at 41, 27.
    QCOMPARE(widget.pos(), QPoint(10 + 1 + 50 - 20, 10 + 2 + 25 - 10));
    QVERIFY(!MoveWidgetToRectangleCenter(nullptr, QRect(), QPoint()));
    QVERIFY(!MoveWidgetToAnotherCenter(&widget, nullptr, QPoint()));

    QComboBox combo;
    combo.addItems({"a", "a much longer item text"});
    // Measured in the combo's own font, as a fixed number would depend on the fonts of the
    // machine.
    const int widest = QFontMetrics(combo.font()).horizontalAdvance("a much longer item text");
    // The second argument is added to the widest item. The third, 5000 below, wins over a smaller
    // measured width, and the fourth brings the width down to 20; -1 leaves either one out.
    ComputeMinmimumDropDown(&combo, 10, -1, -1);
    QCOMPARE(combo.view()->minimumWidth(), widest + 10);
    ComputeMinmimumDropDown(&combo, 10, 5000, -1);
    QCOMPARE(combo.view()->minimumWidth(), 5000);
    ComputeMinmimumDropDown(&combo, 10, -1, 20);
    QCOMPARE(combo.view()->minimumWidth(), 20);

    QPalette palette;
    palette.setColor(QPalette::Active, QPalette::Text, Qt::red);
    palette.setColor(QPalette::Disabled, QPalette::Text, Qt::gray);
    // The colour of the named group is copied to the others, so the disabled text turns from gray
    // to red.
    SetColorGroupToOthers(palette, QPalette::Text, QPalette::Active);
    QCOMPARE(palette.color(QPalette::Disabled, QPalette::Text), QColor(Qt::red));

    qputenv("TZ", "GST0");
    QVERIFY(CheckTimeZone());
    qputenv("TZ", "UTC");
    QVERIFY(!CheckTimeZone());
    // The variable lasts for the whole process, so the accepted value is put back for the tests
    // that follow.
    qputenv("TZ", "GST0");
}

// Pages in a PDF file: its page objects.
static int pdfPages(const QString& path)
{
    const QByteArray pdf = readFile(path);
    // A bare search for "/Type /Page" would also count the "/Type /Pages" nodes of the page tree,
    // so the character after the word has to be part of each pattern.
    return pdf.count("/Type /Page\n") + pdf.count("/Type /Page ") + pdf.count("/Type /Page/") +
        pdf.count("/Type /Page>");
}

void TestDesktopHelpers::printing_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("html");
    QTest::addColumn<int>("orientation");
    QTest::newRow("one line") << 1 << false << int(QPrinter::Portrait);
    QTest::newRow("long plain text") << 400 << false << int(QPrinter::Portrait);
    QTest::newRow("long html, landscape") << 400 << true << int(QPrinter::Landscape);
}

// Prints the same text twice, through printReport with a replaced chooser and through
// printReportTo, which returns its page count. The pages found in the first file must equal that
// count.
void TestDesktopHelpers::printing()
{
    QFETCH(int, lines);
    QFETCH(bool, html);
    QFETCH(int, orientation);
    QStringList text;
    for (int i = 0; i < lines; ++i)
        text << QString("line %1").arg(i);
    const QString joined = html ? "<p>" + text.join("</p><p>") + "</p>" : text.join('\n');
    // The row's name keeps the files apart, with spaces turned to underscores, as in
    // report-one_line.pdf. The replacement touches only this part, not the work folder's path.
    const QString pdf = work.path() + QString("/report-%1.pdf").arg(QTest::currentDataTag()).replace(' ', '_');
    int pages = -1;
    // The chooser is shared by all tests and the replacement refers to local variables, so the
    // saved one must go back right after printing.
    auto saved = DesktopLauncher::printerChooser();
    DesktopLauncher::printerChooser() = [&](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        // True stands for a user who confirmed the print dialog.
        return true;
    };
    printReport(joined, nullptr, QPrinter::Orientation(orientation), html);
    DesktopLauncher::printerChooser() = saved;

    QPrinter direct(QPrinter::ScreenResolution);
    direct.setOutputFormat(QPrinter::PdfFormat);
    direct.setOutputFileName(pdf + ".direct.pdf");
    pages = printReportTo(direct, joined, QPrinter::Orientation(orientation), html);

    QCOMPARE(pdfPages(pdf), pages);
    // The long rows must break onto further pages; a report cut off after its first page would
    // fail here.
    if (lines == 1)
        QCOMPARE(pages, 1);
    else
        QVERIFY(pages > 1);
}

void TestDesktopHelpers::printingCancelled()
{
    const QString pdf = work.path() + "/cancelled.pdf";
    auto saved = DesktopLauncher::printerChooser();
    DesktopLauncher::printerChooser() = [&](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        // The file name is set even though the chooser then refuses, so printing by mistake would
        // leave a file for the last check to find.
        printer.setOutputFileName(pdf);
        return false;
    };
    printReport("text", nullptr, QPrinter::Portrait, false);
    DesktopLauncher::printerChooser() = saved;
    QVERIFY(!QFile::exists(pdf));
}

// A dialog with a web button or a text link before its default OK: kept off
// Enter, Return pressed wherever Tab put the focus (in the dialog's own loop)
// is OK and the link never fires; as Qt makes them, the focused button or
// link takes Return, which the test must see.
void TestDesktopHelpers::enterKeptOffLinks_data()
{
    QTest::addColumn<int>("kind"); // 0 a web button, 1 a label's link, 2 a text browser's link
    QTest::addColumn<bool>("kept");
    QTest::newRow("web button") << 0 << true;
    QTest::newRow("web button as Qt makes it") << 0 << false;
    QTest::newRow("label link") << 1 << true;
    QTest::newRow("label link as Qt makes it") << 1 << false;
    QTest::newRow("text browser link") << 2 << true;
    QTest::newRow("text browser link as Qt makes it") << 2 << false;
}

// A first run counts the places Tab can reach, then a new dialog is run for each of them, with 0
// up to places - 1 Tabs before Return. A fresh dialog makes the focus start from the same place
// each time.
void TestDesktopHelpers::enterKeptOffLinks()
{
    QFETCH(int, kind);
    QFETCH(bool, kept);
    const QString link = QStringLiteral("<a href=\"http://127.0.0.1/\">site</a>");
    int fired = 0;
    int places = 0;
    // Runs the dialog and presses Return after `tabs` Tab (below 0: counts
    // the places Tab reaches instead).
    auto run = [&](int tabs) {
        QDialog dialog;
        auto* column = new QVBoxLayout(&dialog);
        if (kind == 0) {
            auto* web = new QPushButton(QStringLiteral("Web"), &dialog);
            QObject::connect(web, &QPushButton::clicked, [&fired] { ++fired; });
            if (kept)
                KeepOffEnter(web);
            column->addWidget(web);
        } else if (kind == 1) {
            auto* label = new QLabel(link, &dialog);
            // By default a label's link answers only to the mouse; this setting lets Tab focus it
            // and Return activate it.
            label->setTextInteractionFlags(Qt::TextBrowserInteraction);
            QObject::connect(label, &QLabel::linkActivated, [&fired] { ++fired; });
            if (kept)
                KeepLinksOffEnter(label);
            column->addWidget(label);
        } else {
            auto* text = new QTextBrowser(&dialog);
            // Keeps the browser from loading the link itself, while anchorClicked is still emitted
            // and counted.
            text->setOpenLinks(false);
            text->setHtml(link);
            QObject::connect(text, &QTextBrowser::anchorClicked, [&fired] { ++fired; });
            if (kept)
                KeepLinksOffEnter(text);
            column->addWidget(text);
        }
        // Added after the link, so OK follows it in the Tab order. As the default button it takes
        // Return when the focused widget does not.
        auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        column->addWidget(ok);
        // The zero timer fires once exec() is running its loop, so the keys arrive in the dialog's
        // own loop. Bound to the dialog, it cannot fire after the dialog is gone.
        QTimer::singleShot(0, &dialog, [&dialog, &places, tabs] {
            dialog.activateWindow();
            // Keyboard focus needs an active window. If it never becomes active, no key is pressed
            // and the run ends below.
            if (QTest::qWaitForWindowActive(&dialog)) {
                if (tabs < 0)
                    places = fxtest::tabPlaces(&dialog);
                else
                    fxtest::returnAfterTabs(&dialog, tabs);
            }
            // Closes a dialog that Return left open, since exec() would otherwise not return. The
            // -1 differs from both Accepted and Rejected.
            if (dialog.isVisible())
                dialog.done(-1);
        });
        return dialog.exec();
    };
    QCOMPARE(run(-1), -1);
    // Zero places would skip the loop below and let the kept rows pass without a single Return
    // pressed.
    QVERIFY(places >= 1);
    int accepted = 0;
    for (int tabs = 0; tabs < places; ++tabs)
        accepted += run(tabs) == QDialog::Accepted ? 1 : 0;
    if (kept) {
        QCOMPARE(fired, 0);
        // Each starting place must end in OK, so a Return that did nothing fails as surely as one
        // that fired the link.
        QCOMPARE(accepted, places);
    } else {
        // One firing is enough, because Return on the OK button itself accepts the dialog in these
        // rows too.
        QVERIFY(fired > 0);
    }
    // Clicks go only to the counters connected above, so nothing may have reached the launcher.
    QVERIFY(opened.isEmpty());
    QVERIFY(started.isEmpty());
}

// The widgets, menus and dialogs need a full QApplication, which this macro creates before the
// tests run.
QTEST_MAIN(TestDesktopHelpers)
#include "tst_desktophelpers.moc"
