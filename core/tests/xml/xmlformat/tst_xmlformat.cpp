// The written form of the core's XML documents, byte for byte, and how
// their files are saved: the previous version whole until the new one is,
// the backup, read-only files and links.
#include "modkit/testing/testenvironment.h"
#include "core/testing/xercesscope.h"
#include "core/xml/xmldocument.h"
#include "core/xml/xmlprotector.h"
#include "core/xml/xmlwriter.h"
#include "modkit/records/xmlrecords.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTextStream>
#include <QThread>
#include <QtTest>

#include "modkit/testing/fxtestfiles.h"
#include "modkit/settings/brokenfile.h"


#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

namespace {
// Both header lines of a file saved with an empty header text, 62 bytes in all. Expected file
// contents are built on it. A text given to Save replaces just the second line, as
// customHeaderReplacesTheInstruction shows.
const QByteArray declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?tolmar subst=\"1.0\"?>\n";

// A chain of elements named L, each under the one before.
CCoreXmlNode* chain(CCoreXmlDocument& document, int depth)
{
    // A depth of 1 gives the root alone. The loop then asks for one element under the latest one
    // each time, and the function hands back the top of the chain, not its deepest element.
    CCoreXmlNode* node = document.CreateElement(nullptr, "L", 0);
    for (int level = 1; level < depth; ++level)
        node = document.CreateElement(node, "L", 1);
    return document.Root();
}

// The path is relative, so this depends on the working folder that m_home sets up. The tests don't
// empty the log between them, so a check on it should name a file or text that no other test logs.
QByteArray coreLog()
{
    return readFile("temp/core.log");
}
} // namespace

// Counts the notices for its life: files kept aside, and files told of
// (left as they are, or served by their backup).
struct NoticeCount
{
    // The counters are static because the hook is a lambda without captures and has no object to
    // reach. Two live NoticeCount objects would share them, and the first one destroyed would end
    // the counting for both.
    static int kept;
    static int told;
    NoticeCount()
    {
        // Each new object starts from zero, so only notices given after its construction are
        // counted. Tests therefore create it after the steps whose notices they don't want to
        // count.
        kept = told = 0;
        // The second argument tells the two kinds apart: it is empty when no file was moved aside,
        // which counts as told, and otherwise names the place where the file is kept.
        fx::SetBrokenFileNoticeHook([](const QString&, const QString& aside, const QString&) {
            ++(aside.isEmpty() ? told : kept);
        });
    }
    // Removing the hook keeps notices of later tests out of the counters. The totals themselves
    // stay until the next object resets them.
    ~NoticeCount() { fx::SetBrokenFileNoticeHook(nullptr); }
};
int NoticeCount::kept = 0;
int NoticeCount::told = 0;

// Qt Test runs each private slot as a test, with init() before each one and before each row of its
// _data slot. The tests build small trees, let the document save them, and compare the bytes or
// read them back through a second document.
class XmlFormatTest : public QObject
{
    Q_OBJECT

    fxtest::XercesScope m_xerces; // first in, last out: every document lives inside it

private slots:
    // When this check fails, Qt Test runs none of the tests, so nothing is written outside the
    // private folders.
    void initTestCase()
    {
        QVERIFY(m_home.IsValid());
    }
    // Each test and each data row gets an empty folder of its own. Replacing the pointer deletes
    // the folder of the run before, with its files.
    void init()
    {
        m_dir.reset(new QTemporaryDir());
        QVERIFY(m_dir->isValid());
        // The limit is shared by all documents, and some tests lower it to 4096 or 10000 bytes
        // without putting it back. Setting it to 64 MiB here keeps them from affecting the tests
        // that follow.
        CCoreXmlDocument::SetMaxInputBytes(qint64(64) * 1024 * 1024);
    }

    // Fixes the layout: two spaces a level, each attribute on its own line one step further in,
    // the closing bracket straight after the last attribute, and a separate end tag even for an
    // element without children.
    void savedFileIsByteExact()
    {
        const QString path = m_dir->filePath("mainWindow.vsd");
        {
            // With true the document starts from an empty tree, even where the path already holds
            // a file; with false it reads the file first. No Save is called here: the end of the
            // block destroys the document, and that writes it.
            CCoreXmlDocument document(path, true);
            CCoreXmlNode* root = document.CreateElement(nullptr, "MainWindow", 0);
            CCoreXmlNode* desktop = document.CreateElement(root, "MainDesktop", 0);
            // Added out of order: the file lists attributes by name.
            desktop->AddAttribute(document.NewAttribute("NAME_SELECT", "Start.vqd"));
            desktop->AddAttribute(document.NewAttribute("NAME_LAST", "Start.vqd"));
            // Building the tree does not mark the document as changed. Without this call closing
            // it would write nothing, as unchangedDocumentWritesNothing shows.
            document.SetUnchanged(false);
        }
        QCOMPARE(readFile(path),
                 declaration +
                     "<MainWindow>\n"
                     "  <MainDesktop\n"
                     "    NAME_LAST=\"Start.vqd\"\n"
                     "    NAME_SELECT=\"Start.vqd\">\n"
                     "  </MainDesktop>\n"
                     "</MainWindow>\n");
        QVERIFY(!QFile::exists(m_dir->filePath("mainWindow.bak")));
    }

    // Names and values are coded differently: a name carries a character as its decimal code
    // between underscores, a value uses XML entities. A null readBack means that the value comes
    // back as given; only the entity text row expects something else.
    void namesAndValuesAreEscaped_data()
    {
        QTest::addColumn<QString>("elementName");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("writtenName");
        QTest::addColumn<QByteArray>("writtenValue");
        QTest::addColumn<QString>("readBack");
        // A space has code 32, so it becomes _32_ and the digit of the name follows directly:
        // Window_32_1.
        QTest::newRow("space in name") << "Window 1"
                                       << "v" << QByteArray("Window_32_1") << QByteArray("v") << QString();
        QTest::newRow("three spaces") << "ABCDE F G H"
                                      << "v" << QByteArray("ABCDE_32_F_32_G_32_H") << QByteArray("v") << QString();
        // Each character turns into its own code, from 33 for the exclamation mark to 126 for the
        // tilde. The full stop, 46, is missing from the row because it is written as it stands.
        QTest::newRow("unsafe characters") << "a!\"#$%&'()*+,-/:;<=>?@\\^`|~z"
                                           << "v"
                                           << QByteArray("a_33__34__35__36__37__38__39__40__41__42__43__44__45__47__58_"
                                                         "_59__60__61__62__63__64__92__94__96__124__126_z")
                                           << QByteArray("v") << QString();
        QTest::newRow("safe characters") << "a.b_c9"
                                         << "v" << QByteArray("a.b_c9") << QByteArray("v") << QString();
        // Codes from 128 to 255 are written as signed bytes: 247 - 256 = -9, hence _-9_.
        QTest::newRow("division sign") << QString("x") + QChar(247) << "v" << QByteArray("x_-9_") << QByteArray("v")
                                       << QString();
        QTest::newRow("ampersand") << "E"
                                   << "a&b" << QByteArray("E") << QByteArray("a&amp;b") << QString();
        // The text of an entity itself is unescaped once more on reading.
        QTest::newRow("entity text") << "E"
                                     << "&amp;" << QByteArray("E") << QByteArray("&amp;amp;") << QString("&");
        // Two layers of escaping meet here. The space first becomes &nbsp;, then its ampersand is
        // escaped too, giving &amp;nbsp; in the file. The XML parser takes off the outer layer and
        // the value's own unescaping turns &nbsp; back into a space.
        QTest::newRow("space") << "E"
                               << "a b" << QByteArray("E") << QByteArray("a&amp;nbsp;b") << QString();
        // Line ends must go out as character references: an XML parser turns a raw line feed in an
        // attribute value into a space, and the value would not read back the same.
        QTest::newRow("line feed") << "E"
                                   << "a\nb\rc" << QByteArray("E") << QByteArray("a&#10;b&#13;c") << QString();
        QTest::newRow("marks") << "E"
                               << "<'\"!>" << QByteArray("E") << QByteArray("&lt;&apos;&quot;&#33;&gt;") << QString();
        // Letters beyond Latin-1 are not coded at all, neither in names nor in values. They stand
        // in the file as plain UTF-8.
        QTest::newRow("non-Latin") << QString::fromUtf8("Окно") << QString::fromUtf8("€")
                                   << QString::fromUtf8("Окно").toUtf8() << QString::fromUtf8("€").toUtf8()
                                   << QString();
    }
    void namesAndValuesAreEscaped()
    {
        QFETCH(QString, elementName);
        QFETCH(QString, value);
        QFETCH(QByteArray, writtenName);
        QFETCH(QByteArray, writtenValue);
        QFETCH(QString, readBack);
        const QString path = m_dir->filePath("doc.vdd");
        {
            CCoreXmlDocument document(path, true);
            CCoreXmlNode* root = document.CreateElement(nullptr, "Root", 0);
            // Child elements written through the node service are not coded
            // on the way in; the writer codes them.
            CCoreXmlNode* child = document.NewElement(elementName);
            root->AddChild(child);
            child->AddAttribute(document.NewAttribute("V", value));
            document.SetUnchanged(false);
        }
        QCOMPARE(readFile(path),
                 declaration + "<Root>\n  <" + writtenName + "\n    V=\"" + writtenValue + "\">\n  </" + writtenName +
                     ">\n</Root>\n");

        // Read back by the current reader: names decoded, values unescaped.
        CCoreXmlDocument reread(path, false);
        QVERIFY(reread.Root());
        // The search uses the name as it was before writing, so it succeeds only if the reader has
        // decoded the codes.
        CCoreXmlNode* child = reread.Root()->FirstChild(elementName);
        QVERIFY(child);
        // The test is for null, not for empty, so that a row could also expect an empty text to
        // come back.
        QCOMPARE(child->FindAttribute("V")->value, readBack.isNull() ? value : readBack);
    }

    // Element names of every kind come back from the file and from the
    // copied text exactly as they were: underscores before digits, texts
    // that look like codes, characters an XML name cannot hold.
    void awkwardNamesReadBackAsThemselves_data()
    {
        QTest::addColumn<QString>("name");
        // Several names already look coded. For example a_32_b must not come back as "a b", so its
        // underscore has to be protected on writing. The Arabic-Indic digits and the superscript
        // two have digit values in Unicode but are no ASCII digits, and must not be taken for part
        // of a code.
        const QStringList names = {"EUR/USD_15 M",
                                   "_15_",
                                   "a_32_b",
                                   "Window_32_1",
                                   "x_-9_",
                                   "_-41_",
                                   "_95_",
                                   "a_123_b",
                                   "a_1234_b",
                                   "a_-300_b",
                                   "_",
                                   "__32__",
                                   "[1]",
                                   "Chart [EUR/USD]",
                                   "{a}",
                                   "1abc",
                                   "9",
                                   ".hidden",
                                   "-x",
                                   "a b  c",
                                   "%41_20%",
                                   QString::fromUtf8("Окно 1"),
                                   QString::fromUtf8("日本語"),
                                   QString::fromUtf8("€ price"),
                                   QString::fromUtf8("a—b"),
                                   QString::fromUtf8("·a"),
                                   QString::fromUtf8("a·b"),
                                   QString::fromUtf8("ÿ\u00a0¿"),
                                   QString("x") + QChar(215) + "_",
                                   QString("_32") + QChar(247),
                                   QString::fromUtf8("\U0001F600 smile"),
                                   "SP_POSITION",
                                   "a__b_",
                                   "a_.b",
                                   "a_B_1",
                                   QString::fromUtf8("a_١٢_b"),
                                   QString::fromUtf8("a_\u00b2_b")};
        // The name doubles as the row's tag, so a failure report shows which name did not survive.
        for (const QString& name : names)
            QTest::newRow(name.toUtf8().constData()) << name;
    }
    void awkwardNamesReadBackAsThemselves()
    {
        QFETCH(QString, name);
        const QString path = m_dir->filePath("names.vdd");
        // The same tree is built for the file and for the copied text, so both ways out and back
        // are held to the same names.
        const auto build = [&](CCoreXmlDocument& document) {
            CCoreXmlNode* root = document.CreateElement(nullptr, "Root", 0);
            // As the node service makes child elements: the name as given.
            CCoreXmlNode* child = document.NewElement(name);
            root->AddChild(child);
            child->AddAttribute(document.NewAttribute("V", "1"));
            // A second element of the same name sits inside the first, so that the end tags and a
            // nested level are covered too.
            child->AddChild(document.NewElement(name));
            document.SetUnchanged(false);
        };
        {
            CCoreXmlDocument document(path, true);
            build(document);
            QVERIFY(document.Save(QString()));
        }
        CCoreXmlDocument reread(path, false);
        QVERIFY(reread.Root());
        // A name that broke the markup could show up as extra or missing elements, so the count is
        // checked before the search by name.
        QCOMPARE(reread.Root()->ChildElementCount(), 1);
        CCoreXmlNode* child = reread.Root()->FirstChild(name);
        // On failure the whole file text is printed, which shows how the name was actually
        // written.
        QVERIFY2(child, readFile(path).constData());
        QCOMPARE(child->FindAttribute("V")->value, QString("1"));
        QVERIFY(child->FirstChild(name));

        CCoreXmlDocument copy(QString(), true);
        build(copy);
        const int length = copy.SerializeToBuffer();
        // This constructor parses a text in memory instead of a file. The length is the one
        // SerializeToBuffer returned, in bytes and with the closing zeros.
        CCoreXmlDocument pasted(copy.TextBuffer().constData(), length);
        QVERIFY(pasted.Root());
        QVERIFY(pasted.Root()->FirstChild(name));
    }

    // CreateElement keeps names in coded form; that form is what reads back,
    // so the same CreateElement finds the element after a reload instead of
    // adding a second one at every start.
    void createdNamesAreFoundAfterReload()
    {
        const QString path = m_dir->filePath("created.vdd");
        {
            CCoreXmlDocument document(path, true);
            CCoreXmlNode* root = document.CreateElement(nullptr, "Root", 0);
            // CreateElement stores the name as Window_32_1, unlike NewElement, which keeps it as
            // given. The writer then has to protect that stored form, or the reader would decode
            // it to "Window 1".
            document.CreateElement(root, "Window 1", 0)->AddAttribute(document.NewAttribute("k", "v"));
            document.SetUnchanged(false);
        }
        // Each pass reads the file and writes it again when the document closes, so the second
        // pass checks a file that was made from a read tree, not from a fresh one.
        for (int start = 0; start < 2; ++start) {
            CCoreXmlDocument document(path, false);
            CCoreXmlNode* root = document.CreateElement(nullptr, "Root", 0);
            // Index 0 asks for an existing element first and adds one only when there is none. If
            // the stored and the read names differed, this would add an empty second window, and
            // the attribute and count checks below would fail.
            CCoreXmlNode* window = document.CreateElement(root, "Window 1", 0);
            QCOMPARE(window->Name(), QString("Window_32_1"));
            QCOMPARE(window->FindAttribute("k")->value, QString("v"));
            QCOMPARE(root->ChildElementCount(), 1);
            document.SetUnchanged(false);
        }
    }

    // A name that no code can carry is never written raw: the element is
    // left out with its contents, an attribute that is no XML name is left
    // out, each with a log line, and the rest of the file stays readable.
    void unwritableNamesAreLeftOut()
    {
        const QString path = m_dir->filePath("unwritable.vdd");
        {
            CCoreXmlDocument document(path, true);
            CCoreXmlNode* root = document.CreateElement(nullptr, "R", 0);
            root->AddChild(document.NewElement("ok"));
            // The element has a child so that the test also covers the contents: inner must vanish
            // with its parent and not move up to the root.
            CCoreXmlNode* tab = document.NewElement("tab\there");
            tab->AddChild(document.NewElement("inner"));
            root->AddChild(tab);
            root->AddChild(document.NewElement(QString("nul") + QChar(0)));
            // An empty name has no character that could be coded, so this element is left out like
            // the two before it.
            root->AddChild(document.NewElement(QString()));
            // Only the first is a usable attribute name. The others hold a space, the reserved
            // word xmlns, a colon, and a digit at the start. Unlike element names, attribute names
            // are not coded, so these are dropped.
            for (const char* name : {"good", "bad name", "xmlns", "a:b", "1st"})
                root->AddAttribute(document.NewAttribute(name, "v"));
            document.SetUnchanged(false);
            QVERIFY(document.Save(QString()));
        }
        CCoreXmlDocument reread(path, false);
        QVERIFY(reread.Root());
        // Of the four children added to the root just ok remains. Reading the file back also
        // proves that it is still well-formed.
        QCOMPARE(reread.Root()->ChildElementCount(), 1);
        QVERIFY(reread.Root()->FirstChild("ok"));
        QCOMPARE(reread.Root()->Attributes().keys(), QStringList() << "good");
        // The log shows the awkward characters as percent codes in hexadecimal, a tab as %09 and a
        // space as %20, so that the line itself stays readable.
        QVERIFY(coreLog().contains("element name tab%09here cannot be written"));
        QVERIFY(coreLog().contains("attribute name bad%20name cannot be written"));
    }

    // A tree deeper than the readers take is not written: the previous file
    // stays as it was, the failure is logged, and the copied text is empty.
    void deepTreeIsNotWritten_data()
    {
        // The limit is 256 elements from the root down, the root included: 256 is written, 257 is
        // refused.
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("written");
        QTest::newRow("at the limit") << int(CCoreXmlDocument::MaxDepth) << true;
        QTest::newRow("one level more") << int(CCoreXmlDocument::MaxDepth) + 1 << false;
        QTest::newRow("a thousand levels") << 1000 << false;
    }
    void deepTreeIsNotWritten()
    {
        QFETCH(int, depth);
        QFETCH(bool, written);
        const QString path = m_dir->filePath("deep.vdd");
        // The old content is no XML, so it can't be confused with anything the writer makes. If it
        // is still there after the save, the file was not touched.
        writeFile(path, "previous");
        CCoreXmlDocument document(path, true);
        chain(document, depth);
        document.SetUnchanged(false);
        QCOMPARE(document.Save(QString()), written);
        if (written) {
            CCoreXmlDocument reread(path, false);
            QCOMPARE(CCoreXmlDocument::TreeDepth(reread.Root(), depth + 1), depth);
        } else {
            QCOMPARE(readFile(path), QByteArray("previous"));
            // The folder listing shows that a refused save leaves neither a backup nor a
            // half-written helper file behind.
            QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList() << "deep.vdd");
            QVERIFY(coreLog().contains("deep.vdd not written: nested deeper than 256 elements"));
        }

        const int length = document.SerializeToBuffer();
        if (written) {
            CCoreXmlDocument pasted(document.TextBuffer().constData(), length);
            QCOMPARE(CCoreXmlDocument::TreeDepth(pasted.Root(), depth + 1), depth);
        } else {
            // An empty buffer is not of length zero: it holds two zero bytes, one UTF-16 zero
            // character.
            QCOMPARE(document.TextBuffer(), QByteArray(2, '\0'));
        }
        // The document is still marked as changed after a refused save. Clearing that keeps its
        // destructor from trying once more.
        document.SetUnchanged(true);
    }

    // A text longer than the readers take is not written either.
    void oversizedTextIsNotWritten()
    {
        // The limit for reading also binds the writer. The value below alone has 5000 characters,
        // more than the 4096 bytes allowed. init() raises the limit again for the next test.
        CCoreXmlDocument::SetMaxInputBytes(4096);
        const QString path = m_dir->filePath("big.vdd");
        writeFile(path, "previous");
        CCoreXmlDocument document(path, true);
        CCoreXmlNode* root = document.CreateElement(nullptr, "R", 0);
        CCoreXmlAttribute* value = document.NewAttribute("V", QString(5000, 'x'));
        root->AddAttribute(value);
        document.SetUnchanged(false);
        QVERIFY(!document.Save(QString()));
        QCOMPARE(readFile(path), QByteArray("previous"));
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList() << "big.vdd");
        QVERIFY(coreLog().contains("big.vdd not written: text longer than 4096 bytes"));
        // The copied text falls under the same limit, and comes out as the two zero bytes of an
        // empty document.
        QCOMPARE(document.SerializeToBuffer(), 2);

        // The attribute in the tree is the very object this pointer names, so the change reaches
        // the next save. That save needs no new SetUnchanged(false): the refusal has not made the
        // document count as saved.
        value->value = "small";
        QVERIFY(document.Save(QString()));
        QCOMPARE(readFile(path), declaration + "<R\n  V=\"small\">\n</R>\n");
    }

    // A deep document the reader took is written back so that the reader
    // takes it again: its indented form would pass the reader's limit, so it
    // comes without indent, and reads back whole from the file and the paste.
    void deepDocumentWithinTheLimitIsWrittenReadably()
    {
        const int depth = int(CCoreXmlDocument::MaxDepth);
        QByteArray compact = declaration;
        // Each element carries its level, from 0 for the root to 255 for the deepest, so that the
        // check can tell whether the innermost one came back with the right value.
        for (int level = 0; level < depth; ++level)
            compact += "<L a=\"" + QByteArray::number(level) + "\">";
        for (int level = 0; level < depth; ++level)
            compact += "</L>";
        compact += "\n";
        // The text above is about 3800 bytes, and roughly twice that in UTF-16. A limit of 10000
        // thus leaves room for the file and for the copied text, as long as neither is indented.
        const qint64 limit = 10000;
        QVERIFY(compact.size() < limit);
        CCoreXmlDocument::SetMaxInputBytes(limit);
        const QString path = m_dir->filePath("deepread.vdd");
        writeFile(path, compact);

        const auto checkTree = [depth](CCoreXmlNode* root) {
            QVERIFY(root);
            QCOMPARE(CCoreXmlDocument::TreeDepth(root, depth + 1), depth);
            CCoreXmlNode* node = root;
            // Going down takes one step fewer than the depth: 255 steps lead from the root at
            // level 0 to the element whose attribute is 255.
            for (int level = 0; level < depth - 1; ++level)
                node = node->FirstChild("L");
            QVERIFY(node);
            QVERIFY(node->FindAttribute("a"));
            QCOMPARE(node->FindAttribute("a")->value, QString::number(depth - 1));
        };
        {
            CCoreXmlDocument document(path, false);
            checkTree(document.Root());
            document.SetUnchanged(false);
            QVERIFY(document.Save(QString()));
            QVERIFY(QFileInfo(path).size() <= limit);
            QVERIFY(!coreLog().contains("deepread.vdd not written"));

            const int length = document.SerializeToBuffer();
            // A length of 2 would mean an empty buffer, so the lower bound proves that the tree
            // was written, and the upper one that it can be read again.
            QVERIFY(length > 2 && length <= limit);
            CCoreXmlDocument pasted(document.TextBuffer().constData(), length);
            checkTree(pasted.Root());
            document.SetUnchanged(true);
        }
        CCoreXmlDocument again(path, false);
        checkTree(again.Root());
        again.SetUnchanged(true);
    }

    // The writer's cost grows with the document, not with its depth: the
    // indent stops growing at a fixed width, and a tree far deeper than any
    // document is written on a small stack.
    void writerIsFlatInTheDepth()
    {
        // Save and SerializeToBuffer refuse more than 256 levels. This test therefore calls
        // WriteNode directly, where 5000 levels are allowed.
        const int depth = 5000;
        CCoreXmlDocument document(QString(), true);
        // Walks down the chain and gives each element one attribute, which makes three lines for
        // each: the tag name, the attribute and the end tag.
        for (CCoreXmlNode* node = chain(document, depth); node; node = node->FirstChild("L"))
            node->AddAttribute(document.NewAttribute("a", "1"));
        QByteArray text;
        QThread* thread = QThread::create([&] {
            QBuffer device(&text);
            device.open(QIODevice::WriteOnly);
            QTextStream stream(&device);
            {
                CCoreXmlWriter writer(&stream, 6, nullptr, QString());
                writer.setLineEndAfterTags(true);
                CCoreXmlDocument::WriteNode(writer, document.Root());
            }
            stream.flush();
        });
        // Must be set before start() to have an effect. With 512 KB for 5000 levels there are
        // about 104 bytes a level, too little for a writer that calls itself for each child.
        thread->setStackSize(512 * 1024);
        thread->start();
        // Waits two minutes at most, so a writer whose time grew with the square of the depth, or
        // one that hung, fails the test instead of stopping the run.
        QVERIFY(thread->wait(120000));
        delete thread;
        const QList<QByteArray> lines = text.split('\n');
        // Declaration, empty header, three lines an element, the last line end.
        QCOMPARE(lines.size(), 3 + 3 * depth);
        int widest = 0;
        for (const QByteArray& line : lines)
            widest = std::max(widest, int(line.size()));
        // The widest line is an attribute at full indent: two spaces for each of the IndentLevels,
        // two more for the attribute's own step, then its six characters.
        QCOMPARE(widest, 2 * int(CCoreXmlWriter::IndentLevels) + 2 + int(strlen("a=\"1\">")));
        // Two header lines come first, and each element above adds two lines before its child
        // opens. The element at level 10 is thus at index 2 + 2 * 10 = 22, with 20 spaces before
        // it.
        QVERIFY(lines.at(2 + 2 * 10).startsWith(QByteArray(20, ' ') + "<L"));
    }

    void nameCodesDecode_data()
    {
        QTest::addColumn<QString>("coded");
        QTest::addColumn<QString>("decoded");
        QTest::newRow("two digits") << "a_32_b"
                                    << "a b";
        QTest::newRow("three digits") << "a_124_b"
                                      << "a|b";
        // Codes above 255 wrap round: 321 - 256 = 65, the letter A.
        QTest::newRow("three digits modulo") << "a_321_b"
                                             << "aAb";
        // Negative codes count down from 256: 256 - 41 = 215 and 256 - 9 = 247, the multiplication
        // and the division sign.
        QTest::newRow("signed codes") << "_-41__-9_" << QString(QChar(215)) + QChar(247);
        // Each code owns both of its underscores, so two codes in a row have a double underscore
        // between them, and neither may borrow one from the other.
        QTest::newRow("adjacent") << "_32__32_"
                                  << "  ";
        // A single digit between underscores is not a code, so this text passes through unchanged.
        QTest::newRow("not a code") << "_3_x_"
                                    << "_3_x_";
        QTest::newRow("empty") << ""
                               << "";
    }
    void nameCodesDecode()
    {
        QFETCH(QString, coded);
        QFETCH(QString, decoded);
        QCOMPARE(DecodeNameCodes(coded), decoded);
    }

    // Names of the settings the modules write ("IDSQUARNE_PROP") are stored
    // as they stand: no underscore of theirs can start a code.
    void namesWithoutCodesStayAsTheyAre_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("written");
        QTest::newRow("inner") << "SP_POSITION"
                               << "SP_POSITION";
        QTest::newRow("doubled and last") << "_a__b_"
                                          << "_a__b_";
        QTest::newRow("alone") << "_"
                               << "_";
        QTest::newRow("before a digit") << "a_1"
                                        << "a_1";
        // Left alone, this would decode to "a b". Coding the underscore as _95_ prevents it:
        // decoding a_95_32_b uses up _95_ for the underscore, and the rest, 32_b, has no
        // underscore before it to start a code.
        QTest::newRow("looks like a code") << "a_32_b"
                                           << "a_95_32_b";
        // Here the minus is coded, as _45_, and the underscore stays. Decoding a__45_9_ leaves the
        // first underscore, turns _45_ into the minus and keeps 9_, which gives a_-9_ again.
        QTest::newRow("before a minus") << "a_-9_"
                                        << "a__45_9_";
    }
    void namesWithoutCodesStayAsTheyAre()
    {
        QFETCH(QString, name);
        QFETCH(QString, written);
        QCOMPARE(EncodeNameCodes(name), written);
        // Encoding must be reversible for names that need no change as well as for those that do,
        // otherwise an element would change its name with each save.
        QCOMPARE(DecodeNameCodes(written), name);
    }

    // Each encoding needs a decoding of its own. The sign, 215, first becomes _-41_; the second
    // pass protects the minus in it, and one decoding leads back only to a_-41_, not to the sign.
    void codingTwiceLosesTheMultiplicationSign()
    {
        const QString times = QString("a") + QChar(215);
        QCOMPARE(EncodeNameCodes(times), QString("a_-41_"));
        QCOMPARE(EncodeNameCodes(EncodeNameCodes(times)), QString("a__45_41_"));
        QVERIFY(DecodeNameCodes(EncodeNameCodes(EncodeNameCodes(times))) != times);
    }

    // The version 1 form differs from the current one: the exclamation mark uses the underscore
    // code of names instead of &#33;, and the line feed stays raw. Unescaping starts from &nbsp;,
    // since the parser has already resolved the &amp; before it.
    void versionOneEscapes()
    {
        xml::ProtectorV1 v1;
        QCOMPARE(v1.EscapeValue("a b!\n"), QString("a&amp;nbsp;b_33_\n"));
        QCOMPARE(v1.UnescapeValue("a&nbsp;b_33_"), QString("a b!"));
    }

    void createElementRules()
    {
        const QString path = m_dir->filePath("rules.vdd");
        CCoreXmlDocument document(path, true);
        CCoreXmlNode* root = document.CreateElement(nullptr, "Root", 0);
        // Asking for a root of the same name gives back the existing one, so callers may repeat
        // the call without losing the tree.
        QCOMPARE(document.CreateElement(nullptr, "Root", 0), root);
        CCoreXmlNode* a = document.CreateElement(root, "X", 0);
        QCOMPARE(document.CreateElement(root, "X", 0), a);
        // Index 2 returns the existing element just as 0 does. Index 1, used next, adds a new one
        // even though an X is already there.
        QCOMPARE(document.CreateElement(root, "X", 2), a);
        CCoreXmlNode* b = document.CreateElement(root, "X", 1);
        QVERIFY(b != a);
        QCOMPARE(root->ChildElementCount(), 2);
        // Names given here are coded before they are stored.
        QCOMPARE(document.CreateElement(root, "Window 1", 0)->Name(), QString("Window_32_1"));
        QCOMPARE(document.FindElement(nullptr, "Root"), root);
        QVERIFY(!document.FindElement(nullptr, "Other"));

        // The first attribute of a name wins: adding k again changes neither the value nor the
        // count. To change a value, remove the attribute before adding the new one, as the save
        // tests do.
        root->AddAttribute(document.NewAttribute("k", "first"));
        root->AddAttribute(document.NewAttribute("k", "second"));
        QCOMPARE(root->FindAttribute("k")->value, QString("first"));
        QCOMPARE(root->AttributeCount(), 1);

        // A different root name replaces the root and its subtree.
        CCoreXmlNode* other = document.CreateElement(nullptr, "Other", 0);
        QVERIFY(other != root);
        QCOMPARE(document.Root(), other);
        document.SetUnchanged(false);
        QVERIFY(document.Save(QString()));
        // The children and the attribute of the old root are gone from the file, so asking for a
        // root under the wrong name loses all the content.
        QCOMPARE(readFile(path), declaration + "<Other>\n</Other>\n");
    }

    // FirstChild remembers its name and position in the parent, and NextChild goes on from there.
    // A new FirstChild on the same parent therefore ends the walk in progress, and one that finds
    // nothing leaves nothing to go on to.
    void childPositionMemory()
    {
        CCoreXmlDocument document(QString(), true);
        CCoreXmlNode* root = document.CreateElement(nullptr, "R", 0);
        CCoreXmlNode* x1 = document.CreateElement(root, "X", 1);
        CCoreXmlNode* x2 = document.CreateElement(root, "X", 1);
        QCOMPARE(root->FirstChild("X"), x1);
        QCOMPARE(root->NextChild(), x2);
        QVERIFY(!root->NextChild());
        QVERIFY(!root->FirstChild("Y"));
        QVERIFY(!root->NextChild());
        root->FirstChild("X");
        // Removing the child the walk stands on ends the walk: NextChild gives null although x2 is
        // still there. A loop that removes children has to begin again with FirstChild, as the
        // next lines do.
        root->RemoveChild(x1);
        QVERIFY(!root->NextChild());
        QCOMPARE(root->FirstChild("X"), x2);
        root->RemoveChild(x2);
        QVERIFY(root->Children().isEmpty());
    }

    void unchangedDocumentWritesNothing()
    {
        const QString path = m_dir->filePath("untouched.vdd");
        {
            CCoreXmlDocument document(path, true);
            // The tree has content, but nobody called SetUnchanged(false), so closing the document
            // must not even create the file.
            document.CreateElement(document.CreateElement(nullptr, "Root", 0), "Child", 0);
        }
        QVERIFY(!QFile::exists(path));
    }

    // The three-letter ending gives way to bak. A name as short as ab has no such ending and
    // simply gets bak added, without a dot.
    void backupRule_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("backupName");
        QTest::newRow("settings") << "mainWindow.vsd"
                                  << "mainWindow.bak";
        QTest::newRow("configuration list") << "MainCfg.qxm"
                                            << "MainCfg.bak";
        QTest::newRow("short name") << "ab"
                                    << "abbak";
    }
    void backupRule()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, backupName);
        QCOMPARE(CCoreXmlDocument::BackupName(fileName), backupName);

        // A backup beside a file that reads well is no longer the only good
        // copy once the file is saved again.
        const QString path = m_dir->filePath(fileName);
        writeFile(path, declaration + "<Root\n  V=\"previous\"/>\n");
        writeFile(m_dir->filePath(backupName), "stale backup");
        CCoreXmlDocument document(path, false);
        QVERIFY(document.Root());
        // Removing the attribute makes the new content differ from the old, so the comparison
        // below proves that the file was really rewritten.
        document.Root()->RemoveAttribute("V");
        document.SetUnchanged(false);
        QVERIFY(document.Save(QString()));
        QCOMPARE(readFile(path), declaration + "<Root>\n</Root>\n");
        QVERIFY(!QFile::exists(m_dir->filePath(backupName)));
        document.DetachRoot();
    }

    void customHeaderReplacesTheInstruction()
    {
        const QString path = m_dir->filePath("h.vdd");
        CCoreXmlDocument document(path, true);
        document.CreateElement(nullptr, "R", 0);
        document.SetUnchanged(false);
        QVERIFY(document.Save("<?other?>"));
        QCOMPARE(readFile(path), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?other?>\n<R>\n</R>\n"));
    }

    void failedWriteKeepsThePreviousFile()
    {
        const QString path = m_dir->filePath("big.vdd");
        writeFile(path, "previous content");
        CCoreXmlDocument document(path, true);
        CCoreXmlNode* root = document.CreateElement(nullptr, "Root", 0);
        root->AddAttribute(document.NewAttribute("V", QString(200000, 'x')));
        document.SetUnchanged(false);
        NoticeCount count;
        // Declared outside the block so that the result can be checked once the size limit has
        // been lifted.
        bool saved;
        {
            // The value of 200000 characters can't fit into 4096 bytes, so the write fails part of
            // the way. The limit ends with this block, and the later save can succeed with the
            // same document.
            FileSizeLimit limit(4096);
            saved = document.Save(QString());
            // The user is told, once however often it fails: his changes
            // are not on disk.
            QVERIFY(!document.Save(QString()));
        }
        QVERIFY(!saved);
        QCOMPARE(NoticeCount::told, 1);
        QCOMPARE(readFile(path), QByteArray("previous content"));
        // Not even a partly written helper file or a backup may remain in the folder after the two
        // failures.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"big.vdd"});
        // The document in memory is unchanged and a later write succeeds.
        QVERIFY(document.Save(QString()));
        QVERIFY(!QFile::exists(m_dir->filePath("big.bak")));
        QVERIFY(readFile(path).startsWith(declaration + "<Root\n  V=\"xxx"));
    }

    // A folder at the backup name is nobody's backup: it is left as it is,
    // and never stops the saves.
    void folderAtBackupNameDoesNotBlockSaves()
    {
        const QString path = m_dir->filePath("mainWindow.vsd");
        const QString backup = m_dir->filePath("mainWindow.bak");
        writeFile(path, declaration + "<MainWindow\n  LASTLOGIN=\"DB123456\"/>\n");
        // Writing a file below the backup name is what makes that name a folder. Its content is
        // compared at the end to show that nobody emptied or moved it.
        writeFile(backup + "/inside.txt", "the user's");
        // Two rounds, because the second save starts from a file the first one wrote, and has to
        // get past the folder as well.
        for (const char* login : {"first", "second"}) {
            CCoreXmlDocument document(path, false);
            QVERIFY(document.Root());
            document.Root()->RemoveAttribute("LASTLOGIN");
            document.Root()->AddAttribute(document.NewAttribute("LASTLOGIN", login));
            document.SetUnchanged(false);
            QVERIFY(document.Save(QString()));
            QVERIFY(readFile(path).contains(QByteArray("LASTLOGIN=\"") + login));
            document.DetachRoot();
        }
        QCOMPARE(readFile(backup + "/inside.txt"), QByteArray("the user's"));
    }

    // A save cut half-way (a full disk, a quota, the program killed during
    // the close-time save) or one an older version of the program left cut,
    // and then two starts: the user's settings are still there at each, and
    // his remembered account number is saved again.
    void cutSaveThenTwoStarts_data()
    {
        QTest::addColumn<QString>("cut");
        for (const char* cut : {"file-size limit", "killed mid-write", "older version: cut file, previous under backup",
                                "older version: killed before the write, previous under backup"})
            QTest::newRow(cut) << QString(cut);
    }
    void cutSaveThenTwoStarts()
    {
        QFETCH(QString, cut);
        const QString path = m_dir->filePath("mainWindow.vsd");
        const QString backup = m_dir->filePath("mainWindow.bak");
        const QByteArray good = declaration + "<MainWindow\n  LASTLOGIN=\"DB123456\"/>\n";
        writeFile(path, good);
        // Reads the good file, adds 65536 characters and saves, which can't succeed under a limit
        // of 4096 bytes. It is used with the limit in this process and in a child process.
        const auto closingSave = [&] {
            CCoreXmlDocument document(path, false);
            QVERIFY(document.Root());
            document.Root()->AddAttribute(document.NewAttribute("Layout", QString(64 * 1024, 'x')));
            document.SetUnchanged(false);
            QVERIFY(!document.Save(QString()));
            document.DetachRoot();
        };
        if (cut == "file-size limit") {
            FileSizeLimit limit(4096);
            closingSave();
        } else if (cut == "killed mid-write") {
            // The kill needs a process of its own, since the signal would otherwise end the whole
            // test run. The child works on the same files, and the parent sees what it left
            // behind.
            const pid_t child = ::fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                // The default action of the file-size signal ends the
                // program in the middle of its write.
                ::signal(SIGXFSZ, SIG_DFL);
                // The signal would normally leave a core file as well; a limit of zero prevents
                // that.
                rlimit none = {0, 0};
                ::setrlimit(RLIMIT_CORE, &none);
                rlimit limit = {4096, 4096};
                ::setrlimit(RLIMIT_FSIZE, &limit);
                // The child is expected to die inside this call. If it came back, _exit would end
                // it with status 0, without the test's cleanup, and the parent's check for a
                // signal would fail.
                closingSave();
                ::_exit(0);
            }
            int status = 0;
            QCOMPARE(::waitpid(child, &status, 0), child);
            QVERIFY(WIFSIGNALED(status));
        } else {
            // Sets up the state with the settings under the backup name only. The row with the cut
            // file then puts a damaged file at the usual path; the other leaves that path empty.
            QVERIFY(QFile::rename(path, backup));
            if (cut.contains("cut file"))
                writeFile(path, good.left(40));
        }
        // Created only now, so the notice of the failed save above does not count. What is counted
        // comes from the two starts.
        NoticeCount count;
        for (const char* login : {"DB123456", "DB123456"}) {
            CCoreXmlDocument document(path, false);
            // If nothing could be read, this would make an empty root instead of failing. The loss
            // of the settings therefore shows only in the missing LASTLOGIN below.
            CCoreXmlNode* root = document.CreateElement(nullptr, "MainWindow", 0);
            QVERIFY(root);
            CCoreXmlAttribute* remembered = root->FindAttribute("LASTLOGIN");
            QVERIFY2(remembered, qPrintable(cut));
            QCOMPARE(remembered->value, QString(login));
            document.SetUnchanged(false);
            QVERIFY(document.Save(QString()));
            document.DetachRoot();
        }
        QVERIFY(readFile(path).contains("LASTLOGIN=\"DB123456\""));
        // Said once where a backup served; the backup goes once the file
        // holds its settings again.
        QCOMPARE(NoticeCount::told + NoticeCount::kept, cut.startsWith("older") ? 1 : 0);
        QVERIFY(!fx::PathIsTaken(backup));
        // The 40 bytes hold the 39 of the XML line and one more character, so there is no root
        // element to read. The damaged file must still be kept unchanged under its broken-file
        // name, not thrown away.
        if (cut.contains("cut file"))
            QCOMPARE(readFile(fx::BrokenFileName(path)), good.left(40));
    }

    // The backup serves only in place of a damaged or missing file, and only
    // when it reads well itself; it is never removed while it is the only
    // good copy, and a document read from the file leaves it alone.
    void backupServesOnlyADamagedFile_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("backup");
        QTest::addColumn<QString>("login");
        QTest::addColumn<bool>("backupStays");
        const QByteArray mine = declaration + "<MainWindow\n  LASTLOGIN=\"DB123456\"/>\n";
        const QByteArray older = declaration + "<MainWindow\n  LASTLOGIN=\"DB000001\"/>\n";
        // Two different account numbers show which copy was read: the good file wins over the
        // older backup, and the save then removes the backup.
        QTest::newRow("good file, stale backup") << mine << older << "DB123456" << false;
        QTest::newRow("zeroed file, good backup") << QByteArray(200, '\0') << mine << "DB123456" << false;
        // With both copies damaged the document starts empty, yet the backup has to stay byte for
        // byte: it didn't serve, so saving gives no reason to remove it.
        QTest::newRow("zeroed file, damaged backup") << QByteArray(200, '\0') << QByteArray(100, '\0') << "" << true;
        // An empty first column means that no file is created. The backup's 30 bytes end inside
        // the XML line, so it can't be read either.
        QTest::newRow("no file, damaged backup") << QByteArray() << mine.left(30) << "" << true;
    }
    void backupServesOnlyADamagedFile()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, backup);
        QFETCH(QString, login);
        QFETCH(bool, backupStays);
        const QString path = m_dir->filePath("mainWindow.vsd");
        const QString backupPath = m_dir->filePath("mainWindow.bak");
        if (!file.isEmpty())
            writeFile(path, file);
        writeFile(backupPath, backup);
        {
            CCoreXmlDocument document(path, false);
            CCoreXmlNode* root = document.CreateElement(nullptr, "MainWindow", 0);
            CCoreXmlAttribute* remembered = root->FindAttribute("LASTLOGIN");
            // An absent attribute gives a null text, which compares equal to the empty login of
            // the rows where nothing could be recovered.
            QCOMPARE(remembered ? remembered->value : QString(), login);
            document.SetUnchanged(false);
            QVERIFY(document.Save(QString()));
            document.DetachRoot();
        }
        // readFile reports a file that isn't there as <missing>, so one comparison covers both a
        // removed backup and one left alone.
        QCOMPARE(readFile(backupPath), backupStays ? backup : QByteArray("<missing>"));
    }

    // A document the user made read-only (the file, or the file a link at
    // its path leads to) is read, and left with its mode and bytes by every
    // save, said once; a file written in place of another keeps its mode.
    void documentModes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("throughLink");
        QTest::addColumn<bool>("saved");
        QTest::newRow("read-only main window settings") << "mainWindow.vsd" << 0444 << false << false;
        QTest::newRow("read-only quote table settings") << "TableModule.vdd" << 0444 << false << false;
        QTest::newRow("owner-read-only settings") << "mainWindow.vsd" << 0400 << false << false;
        QTest::newRow("read-only file a link leads to") << "mainWindow.vsd" << 0444 << true << false;
        QTest::newRow("private settings") << "mainWindow.vsd" << 0600 << false << true;
        // The save has to reach the file behind the link. Both its mode, 0640, and the link itself
        // must survive.
        QTest::newRow("group-readable file a link leads to") << "TableModule.vdd" << 0640 << true << true;
    }
    void documentModes()
    {
        QFETCH(QString, name);
        QFETCH(int, mode);
        QFETCH(bool, throughLink);
        QFETCH(bool, saved);
        const QString path = m_dir->filePath(name);
        // With a link the real file lives in a subfolder and the document knows only the path of
        // the link. Mode and content are checked on the real file.
        const QString file = throughLink ? m_dir->filePath("dotfiles/" + name) : path;
        const QByteArray bytes = declaration + "<Root\n  LASTLOGIN=\"DB123456\"/>\n";
        writeFile(file, bytes);
        if (throughLink)
            QVERIFY(QFile::link(file, path));
        // The mode is set after the content is written, because a read-only file could not be
        // filled any more.
        QVERIFY(::chmod(QFile::encodeName(file).constData(), mode_t(mode)) == 0);
        NoticeCount count;
        // Saving twice shows that the refusal is told once for the file, not once for each
        // document, and that the mode outlasts more than one save.
        for (const char* login : {"first", "second"}) {
            CCoreXmlDocument document(path, false);
            QVERIFY(document.Root());
            document.Root()->RemoveAttribute("LASTLOGIN");
            document.Root()->AddAttribute(document.NewAttribute("LASTLOGIN", login));
            document.SetUnchanged(false);
            QCOMPARE(document.Save(QString()), saved);
            document.DetachRoot();
        }
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &info), 0);
        // The mask keeps the permission bits along with the set-user, set-group and sticky bits,
        // and drops the file type.
        QCOMPARE(int(info.st_mode & 07777), mode);
        // A save that put a new file at the path would replace the link with a plain file, which
        // this catches.
        QCOMPARE(QFileInfo(path).isSymLink(), throughLink);
        if (saved)
            QVERIFY(readFile(file).contains("LASTLOGIN=\"second\""));
        else
            QCOMPARE(readFile(file), bytes);
        QCOMPARE(NoticeCount::told, saved ? 0 : 1);
        QCOMPARE(NoticeCount::kept, 0);
        // The listing covers hidden files and dangling links but not folders, so dotfiles does not
        // appear. Just the document may be there, with no helper file, backup or broken copy.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::System | QDir::Hidden), QStringList{name});
    }

    void serializeToBuffer()
    {
        CCoreXmlDocument empty(QString(), true);
        QCOMPARE(empty.SerializeToBuffer(), 2);
        QCOMPARE(empty.TextBuffer(), QByteArray(2, '\0'));

        CCoreXmlDocument document(QString(), true);
        CCoreXmlNode* root = document.CreateElement(nullptr, "R", 0);
        root->AddAttribute(document.NewAttribute("a", "1 2"));
        const int length = document.SerializeToBuffer();
        QCOMPARE(length, document.TextBuffer().size());
        // Filled with a value other than zero, so that bytes CopyBuffer failed to write, the
        // closing zeros among them, would show up in the comparison.
        QByteArray copy(length, '\x7f');
        document.CopyBuffer(copy.data());
        QCOMPARE(copy, document.TextBuffer());
        const QString text = QTextCodec::codecForName("UTF-16")->toUnicode(copy);
        // The copied text differs from the file: it is UTF-16, says so in its first line, and has
        // an empty line where the file has its instruction. It ends with two zero characters, four
        // bytes, which the returned length includes.
        QCOMPARE(text,
                 QString("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n\n<R\n  a=\"1&amp;nbsp;2\">\n</R>\n") +
                     QChar(0) + QChar(0));
    }

private:
    fxtest::TestEnvironment m_home; // private HOME and working folder for the whole run
    // Held by pointer so that init() can swap in a new folder for each test. As the last member it
    // is destroyed first, while the environment is still in place.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Supplies main() and runs the slots. The include below is needed because a class with Q_OBJECT in
// a .cpp file has its meta-object code generated into a .moc file.
QTEST_MAIN(XmlFormatTest)
#include "tst_xmlformat.moc"
