// The two readers of the core's XML documents: the reader choice, the forms
// they undo, the repair of broken files, and hostile documents.
#include "modkit/testing/testenvironment.h"
#include "core/testing/xercesscope.h"
#include "core/xml/xmldocument.h"
#include "core/xml/xmlreader.h"
#include "core/xml/xmlreaderold.h"
#include "modkit/settings/brokenfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <xercesc/sax2/SAX2XMLReader.hpp>

#include "modkit/testing/fxtestfiles.h"


#include <sys/resource.h>
#include <sys/stat.h>
#include <atomic>
#include <csignal>
#include <functional>
#include <thread>

namespace {
// The two openings differ only in the tolmar instruction, which decides the reader: the cases
// below expect a text with it to go to the current reader and one without it to the old reader.
const QByteArray current = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?tolmar subst=\"1.0\"?>\n";
const QByteArray plain = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// Every element and attribute of a tree, as one comparable text.
QString describe(const CCoreXmlNode* node)
{
    // A missing tree gets a text of its own, so a refused document can be compared like any other
    // and cannot be mistaken for an empty root, which reads as R().
    if (!node)
        return "<none>";
    QString text = node->Name() + "(";
    QStringList parts;
    // Attributes and children appear in the order the node keeps them, not the order of the file.
    // The expected texts rely on this: a root written with b="1" a="2" is described as R(a=2,b=1).
    for (const CCoreXmlAttribute* attribute : node->Attributes())
        parts << attribute->name + "=" + attribute->value;
    // Children come as a list of lists, and the expected texts show same-named elements next to
    // each other: B, A, A in the file is described as A, A, B, with the two A still in document
    // order.
    for (const auto& list : node->Children())
        for (const CCoreXmlNode* child : list)
            parts << describe(child);
    if (!node->Text().isEmpty())
        parts << "text:" + node->Text();
    return text + parts.join(",") + ")";
}

// Builds only the document type, so the caller must append a root element that refers to lol9.
// Each level names the one below ten times. From the three letters of lol0, lol1 grows to 30
// characters, lol2 to 300 and lol9 to 3,000,000,000, all from a text of well under a kilobyte.
QByteArray billionLaughs()
{
    QByteArray dtd = "<!DOCTYPE r [\n<!ENTITY lol0 \"lol\">\n";
    for (int i = 1; i <= 9; ++i) {
        dtd += "<!ENTITY lol" + QByteArray::number(i) + " \"";
        for (int k = 0; k < 10; ++k)
            dtd += "&lol" + QByteArray::number(i - 1) + ";";
        dtd += "\">\n";
    }
    dtd += "]>\n";
    return dtd;
}

// Texts each of which leaves something behind in a parser: a refusal or a
// fatal error mid-document, a prefix, a grammar with an entity and a default
// attribute, an expansion count at the limit, another encoding. The one
// after each shows whether it is gone.
QList<QByteArray> parserStateTexts()
{
    // These start tags are left open on purpose. One more than the limit is enough for a refusal,
    // which then comes while the elements around them are still open.
    QByteArray deep;
    for (int i = 0; i < int(CCoreXmlDocument::MaxDepth) + 1; ++i)
        deep += "<L>";
    QByteArray fewEntities = current + "<!DOCTYPE R [<!ENTITY a \"x\">]>\n<R v=\"";
    for (int i = 0; i < 50; ++i)
        fewEntities += "&a;";
    fewEntities += "\"/>";
    // The declaration names UTF-16 and the value holds a character outside ASCII, so a reader that
    // stays with the encoding of the text before or after gets a different tree.
    const QString wide = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<?tolmar subst=\"1.0\"?>\n<R w=\"\u00e9\"/>";
    // The mark FF FE announces little-endian units. The text behind it is copied in the machine's
    // own byte order, so the two agree on a little-endian machine. Each unit takes two bytes,
    // hence the doubled size.
    QByteArray utf16("\xff\xfe", 2);
    utf16.append(reinterpret_cast<const char*>(wide.utf16()), wide.size() * 2);
    // The order matters, because several texts are meant to be read right after their neighbour:
    // the undeclared prefix after its declaration, &e; after the grammar that defines it, and a
    // bare R after the default attribute. A new text belongs next to the one whose traces it looks
    // for.
    return {current + "<R a=\"1\"><C/></R>",
            current + "<p:R xmlns:p=\"urn:a\"><p:C b=\"2\">" + deep,
            current + "<p:R><p:C/></p:R>",
            current + "<!DOCTYPE R [<!ENTITY e \"x\"><!ATTLIST R d CDATA \"given\">]>\n<R a=\"&e;\"/>",
            current + "<R a=\"&e;\"/>",
            current + "<R/>",
            current + billionLaughs() + "<R a=\"&lol9;\"/>",
            fewEntities,
            current + "<R><A></R>",
            utf16,
            current + "<R a=\"2\"/>"};
}
} // namespace

// Counts the notices of kept and of unread files for its life.
struct NoticeCount
{
    static int kept;
    static int leftUnread;
    // Starts both counters at zero, so a test sees only its own notices. The counters and the hook
    // are shared by the whole process: a second object alive at the same time would reset the
    // first one's counts, and its end would remove the hook for both.
    NoticeCount()
    {
        kept = leftUnread = 0;
        // The second argument tells the cases apart: an empty one counts as a file left unread
        // where it is, any other as something kept aside. The lambda captures nothing, which is
        // why the counters are static.
        fx::SetBrokenFileNoticeHook([](const QString&, const QString& aside, const QString&) {
            ++(aside.isEmpty() ? leftUnread : kept);
        });
    }
    ~NoticeCount() { fx::SetBrokenFileNoticeHook(nullptr); }
};
// Static members need this one definition outside the class. The constructor sets the values again
// for each test.
int NoticeCount::kept = 0;
int NoticeCount::leftUnread = 0;

// Qt Test calls the private slots by itself. A slot ending in _data fills a table, and the slot of
// the same name without the ending then runs once for each row. The rows share the process-wide
// state of the core, such as the input limit and the log file, so a test that depends on these
// sets them itself or relies on init().
class XmlReaderTest : public QObject
{
    Q_OBJECT

    fxtest::XercesScope m_xerces; // first in, last out: every document lives inside it

private slots:
    // Runs once before the other slots. If the private home could not be made, the failed check
    // ends the run here, before a test touches files elsewhere.
    void initTestCase()
    {
        QVERIFY(m_home.IsValid());
    }
    // Runs before each test and again before each row of a table, so every row starts in an empty
    // folder. The reset deletes the folder of the row before. A _data slot runs earlier than this
    // and must not put files into m_dir.
    void init()
    {
        m_dir.reset(new QTemporaryDir());
        QVERIFY(m_dir->isValid());
        // Puts the limit back to 64 MiB each time, since oversizedInputIsRefused lowers it to 1000
        // bytes and does not restore it. Without this line, later tests would read under the lower
        // limit.
        CCoreXmlDocument::SetMaxInputBytes(qint64(64) * 1024 * 1024);
    }

    // Each row gives a text, the tree expected from it and the expected Unchanged() mark. In
    // element names a decimal code between underscores stands for one character: Window_32_1 reads
    // as "Window 1", and a__45_41_ as a_-41_, because only _45_ is a complete code there. A
    // negative code can occur too: -9 gives character 247, which is 256 - 9.
    void documents_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("tree");
        QTest::addColumn<bool>("unchanged");

        // Two layers are undone here. The parser turns &amp;nbsp; into the text &nbsp;, which the
        // reader then turns into a space, while &#33; and &#10; are the parser's work alone and
        // give an exclamation mark and a line feed.
        QTest::newRow("current form") << current +
                "<Root\n  a=\"x&amp;nbsp;y&#33;&#10;\">\n  <Window_32_1\n    k=\"1\">\n  </Window_32_1>\n</Root>\n"
                                      << "Root(a=x y!\n,Window 1(k=1))" << true;
        QTest::newRow("children attached in document order") << current + "<R><B/><A n=\"1\"/><A n=\"2\"/></R>"
                                                             << "R(A(n=1),A(n=2),B())" << true;
        QTest::newRow("element text is ignored") << current + "<R>some text<C>more</C></R>"
                                                 << "R(C())" << true;
        QTest::newRow("later duplicate attribute ignored") << current + "<R b=\"1\" a=\"2\"/>"
                                                           << "R(a=2,b=1)" << true;
        // Without a subst value the codes between underscores are undone in attribute values as
        // well: a_33_b&#33; becomes a!b!, the first mark from the code and the second from the
        // character reference.
        QTest::newRow("no substitution version: version 1")
            << QByteArray(
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?tolmar?>\n<R v=\"a_33_b&#33;\" s=\"x&amp;nbsp;y\"/>")
            << "R(s=x y,v=a!b!)" << true;
        // The old reader drops an ampersand that is left over after the entities are undone, so
        // y&amp;z ends as yz. The false mark tells that the tree no longer matches the form on
        // disk.
        QTest::newRow("old reader for files without the instruction")
            << plain + "<Root a=\"x&amp;nbsp;y&amp;z\"><Window_32_1/></Root>"
            << "Root(a=x yz,Window 1())" << false;
        // The declaration is the first line and the nine comments fill lines two to ten, which
        // puts the instruction on line eleven. That is too late to count: the false mark shows the
        // text was taken for the old form.
        QByteArray late = plain;
        for (int i = 0; i < 9; ++i)
            late += "<!-- line -->\n";
        late += "<?tolmar subst=\"1.0\"?>\n<R v=\"a&amp;nbsp;b\"/>";
        QTest::newRow("instruction on the eleventh line") << late << "R(v=a b)" << false;
        // B is still open when the end tag of Root arrives. The old reader hands back the element
        // it was in, B, as the tree, whereas the current reader gives no tree for the same kind of
        // damage, as the row "broken current form" shows.
        QTest::newRow("old reader keeps the tree read before an error") << plain + "<Root><A/><B x=\"1\"></Root>"
                                                                        << "B(x=1)" << false;
        // Names as files written before hold them read as they always did.
        QTest::newRow("names written before")
            << current + "<R><Window_32_1/><_32__-9_/><a__45_41_/><ABCDE_32_F_32_G_32_H/><a.b_c9/></R>"
            << QString("R( ") + QChar(247) + "(),ABCDE F G H(),Window 1(),a.b_c9(),a_-41_())" << true;
        // Both this row and "broken current form" give no tree, but the marks differ: false for an
        // empty file, true for a broken one.
        QTest::newRow("empty file") << QByteArray() << "<none>" << false;
        QTest::newRow("broken current form") << current + "<Root><A></Root>"
                                             << "<none>" << true;
        // The form feed is not allowed in XML, so the current reader can take this text only after
        // a repair that puts a space in its place. The false mark records that the content was
        // altered.
        QTest::newRow("control character repaired") << current + "<R v=\"a\fb\">\r\n</R>\n"
                                                    << "R(v=a b)" << false;
    }
    // Reads each text twice, first from a file and then as bytes through ReadText, and expects the
    // same tree and the same mark both times.
    void documents()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, tree);
        QFETCH(bool, unchanged);
        const QString path = m_dir->filePath("doc.vdd");
        writeFile(path, content);
        CCoreXmlDocument document(path, false);
        QCOMPARE(describe(document.Root()), tree);
        QCOMPARE(document.Unchanged(), unchanged);
        document.DetachRoot();
        // The same bytes without their file read alike, and nothing is
        // written for them.
        const QString unwritten = m_dir->filePath("text.vdd");
        // Made with true, the document does not read its path at the start, so ReadText can fill
        // it. The path names a file that does not exist and must still not exist after the read.
        CCoreXmlDocument fromText(unwritten, true);
        fromText.ReadText(content, false);
        QCOMPARE(describe(fromText.Root()), tree);
        QCOMPARE(fromText.Unchanged(), unchanged);
        QVERIFY(!QFile::exists(unwritten));
        fromText.DetachRoot();
    }

    // There is no call to Save here: opening an old document and letting it go is enough to
    // rewrite the file. The check therefore stands behind the inner block, when the document is
    // gone.
    void oldFormIsRewrittenInCurrentForm()
    {
        const QString path = m_dir->filePath("old.vdd");
        writeFile(path, plain + "<Root a=\"1\"/>");
        {
            CCoreXmlDocument document(path, false);
        }
        QCOMPARE(readFile(path), current + "<Root\n  a=\"1\">\n</Root>\n");
    }

    // A file that is not there is no damage: the document is simply empty and has nothing to save,
    // hence the mark is true, unlike for a file that exists but is empty.
    void missingFileGivesEmptyDocument()
    {
        CCoreXmlDocument document(m_dir->filePath("none.vdd"), false);
        QVERIFY(!document.Root());
        QVERIFY(document.Unchanged());
    }

    // The file is compared while the document is still open, which proves that the repair is
    // written during reading and not at the end. The form feed becomes a space, the carriage
    // return is dropped and no .bak copy stays behind.
    void controlCharacterIsRepaired()
    {
        const QString path = m_dir->filePath("ff.vdd");
        writeFile(path, current + "<R v=\"a\fb\">\r\n</R>\n");
        CCoreXmlDocument document(path, false);
        QCOMPARE(describe(document.Root()), QString("R(v=a b)"));
        QVERIFY(!document.Unchanged());
        QCOMPARE(readFile(path), current + "<R v=\"a b\">\n</R>\n");
        QVERIFY(!QFile::exists(path + ".bak"));
        document.DetachRoot();
    }

    // A repair the disk cannot take whole, whether it fails while writing or
    // only at the save file's last flush (a text within its buffer).
    void failedRepairKeepsTheFileWhole_data()
    {
        // Both lengths lie above the limit of 4096 bytes that the test sets, so neither repaired
        // text can be written whole. They differ only in the moment at which the failure shows.
        QTest::addColumn<int>("length");
        QTest::newRow("beyond the save file's buffer") << 20000;
        QTest::newRow("within the save file's buffer") << 6000;
    }
    // The damaged file is written before the limit applies, because it is itself longer than 4096
    // bytes. The limit ends with the inner block, and the results are read after it.
    void failedRepairKeepsTheFileWhole()
    {
        QFETCH(int, length);
        const QString path = m_dir->filePath("ff.vdd");
        const QByteArray content = current + "<R v=\"a\fb\" w=\"" + QByteArray(length, 'x') + "\">\n</R>\n";
        writeFile(path, content);
        {
            FileSizeLimit limit(4096);
            CCoreXmlDocument document(path, false);
            QVERIFY(!document.Root());
            // The repair itself says that it failed.
            CCoreXmlDocument unread(path, true);
            QVERIFY(!unread.RepairFile());
        }
        // The user's bytes are whole, moved aside where no save replaces them.
        QCOMPARE(readFile(path + ".broken"), content);
        // The listing must hold the moved file and nothing else, so a half-written replacement
        // left in the folder fails the test as well.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList() << "ff.vdd.broken");
    }

    // Only a file holds a document: anything else at its path is kept aside
    // as itself with one notice, like a damaged file, nothing a link leads
    // to is made or written, and the saves go on.
    void nonFileAtDocumentPathIsKeptAside_data()
    {
        QTest::addColumn<QString>("form");
        for (const char* form : {"folder", "pipe", "link that leads nowhere", "link to a pipe"})
            QTest::newRow(form) << QString(form);
    }
    // Opens, fills and saves the same path twice. The first round meets the foreign thing and must
    // start without a tree; the second meets the file saved by the first. A reader that simply
    // opened the pipe would wait for a writer and hang the test.
    void nonFileAtDocumentPathIsKeptAside()
    {
        QFETCH(QString, form);
        const QString path = m_dir->filePath("mainWindow.vsd");
        const QString outside = m_dir->filePath("elsewhere/target");
        QVERIFY(QDir().mkpath(m_dir->filePath("elsewhere")));
        // For the folder case, writeFile creates the missing folder on the way to inside.txt, so
        // the document path itself becomes a folder with content that can be checked later.
        if (form == "folder")
            writeFile(path + "/inside.txt", "the user's");
        else if (form == "pipe")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (form == "link to a pipe")
            QCOMPARE(::mkfifo(QFile::encodeName(outside).constData(), 0600), 0);
        // The link is made whether or not its target exists, which is how the link that leads
        // nowhere comes about: nothing was created at outside for that form.
        if (form.startsWith("link"))
            QVERIFY(QFile::link(outside, path));
        NoticeCount count;
        for (const char* login : {"first", "second"}) {
            CCoreXmlDocument document(path, false);
            if (login == QByteArray("first"))
                QVERIFY(!document.Root());
            CCoreXmlNode* root = document.CreateElement(nullptr, "MainWindow", 0);
            QVERIFY(root);
            // In the second round the element read back already carries the attribute from the
            // first save. It is removed first, so that the new value takes its place.
            root->RemoveAttribute("LASTLOGIN");
            root->AddAttribute(document.NewAttribute("LASTLOGIN", login));
            document.SetUnchanged(false);
            QVERIFY(document.Save(QString()));
            document.DetachRoot();
            // isFile() follows links and would accept a link to a file, so the second condition is
            // needed to show that a real file has replaced the link.
            QVERIFY(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
            QVERIFY(readFile(path).contains(QByteArray("LASTLOGIN=\"") + login));
        }
        // One notice for two rounds: the second one finds a proper document and has nothing to
        // keep aside.
        QCOMPARE(NoticeCount::kept, 1);
        const QFileInfo kept(fx::BrokenFileName(path));
        // Each form is checked by what can be seen without disturbing it: the folder by the file
        // in it, the pipe by its type alone, since reading it would block, and a link by its
        // unchanged target.
        if (form == "folder")
            QCOMPARE(readFile(kept.filePath() + "/inside.txt"), QByteArray("the user's"));
        else if (form == "pipe")
            QVERIFY(kept.exists() && !kept.isFile() && !kept.isDir());
        else
            QCOMPARE(kept.symLinkTarget(), outside);
        // Saving through the dangling link would have created its target, so the place it points
        // to must still be free.
        if (form == "link that leads nowhere")
            QVERIFY(!fx::PathIsTaken(outside));
    }

    // A document kept elsewhere and linked in is the user's choice: it is
    // read through the link, and its repair and its saves go into the file
    // the link leads to; the link stays a link, and nothing is kept aside.
    void linkedDocumentIsReadAndSavedThrough_data()
    {
        QTest::addColumn<bool>("relative");
        QTest::newRow("link by full path") << false;
        QTest::newRow("relative link") << true;
    }
    // The shared text holds a form feed, so opening it already forces a write through the link,
    // and the later Save forces a second one. Both must land in the outside file.
    void linkedDocumentIsReadAndSavedThrough()
    {
        QFETCH(bool, relative);
        const QString path = m_dir->filePath("TableModule.vdd");
        const QString outside = m_dir->filePath("elsewhere/shared.vdd");
        const QByteArray bytes = current + "<R v=\"a\fb\"/>\n";
        writeFile(outside, bytes);
        // A relative target is resolved from the folder of the link, not from the working folder.
        // Code that resolves the text of the link on its own would look in the wrong place in this
        // row.
        QVERIFY(QFile::link(relative ? QString("elsewhere/shared.vdd") : outside, path));
        NoticeCount count;
        {
            CCoreXmlDocument document(path, false);
            QCOMPARE(describe(document.Root()), QString("R(v=a b)"));
            QCOMPARE(readFile(outside), current + "<R v=\"a b\"/>\n");
            document.Root()->AddAttribute(document.NewAttribute("w", "2"));
            document.SetUnchanged(false);
            QVERIFY(document.Save(QString()));
            document.DetachRoot();
        }
        QVERIFY(QFileInfo(path).isSymLink());
        QCOMPARE(QFileInfo(path).canonicalFilePath(), QFileInfo(outside).canonicalFilePath());
        CCoreXmlDocument again(path, false);
        QCOMPARE(describe(again.Root()), QString("R(v=a b,w=2)"));
        again.DetachRoot();
        QCOMPARE(NoticeCount::kept + NoticeCount::leftUnread, 0);
        // The System filter also lists entries such as pipes and dangling links. Only the shared
        // file may be there, so leftovers of a save beside the link's target are caught too.
        QCOMPARE(QDir(m_dir->filePath("elsewhere")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{"shared.vdd"});
    }

    // A well-formed document of another kind is the user's all the same:
    // it is kept aside, once, before the expected one takes its place.
    void documentOfAnotherKindIsKeptAside()
    {
        const QString path = m_dir->filePath("mainWindow.vsd");
        const QByteArray bytes = current + "<a>\n  <b c=\"1\"/>\n</a>\n";
        writeFile(path, bytes);
        NoticeCount count;
        {
            CCoreXmlDocument document(path, false);
            QCOMPARE(document.Root()->Name(), QString("a"));
            // The document has the root a, so asking for MainWindow as root is the moment at which
            // the other kind is noticed and moved aside. The second call finds MainWindow in place
            // and must not give a second notice.
            QVERIFY(document.CreateElement(nullptr, "MainWindow", 0));
            QVERIFY(document.CreateElement(nullptr, "MainWindow", 0));
            document.SetUnchanged(false);
            QVERIFY(document.Save(QString()));
        }
        QCOMPARE(NoticeCount::kept, 1);
        QCOMPARE(readFile(fx::BrokenFileName(path)), bytes);
        QVERIFY(readFile(path).contains("<MainWindow"));
        // The expected kind read back is no other kind.
        CCoreXmlDocument again(path, false);
        // Asks once more after reading the saved file. The count has to stay at one, which shows
        // that a matching root is used as it is.
        QVERIFY(again.CreateElement(nullptr, "MainWindow", 0));
        QCOMPARE(NoticeCount::kept, 1);
        again.DetachRoot();
    }

    // A document that merely cannot be opened now (no descriptor left) is
    // left where it is, whole, and never saved over in this run; the user
    // hears of it once.
    void unopenableDocumentIsLeftAlone()
    {
        const QString path = m_dir->filePath("MainCfg.qxm");
        const QByteArray bytes = current + "<Configs\n  Active=\"mine\"/>\n";
        writeFile(path, bytes);
        NoticeCount count;
        // Starts as true so that the test also fails when the condition below is not met and Save
        // is never reached.
        bool saved = true;
        {
            // While this object lives no file can be opened, so the block only collects results
            // and the checks on files wait until it has ended. The second document on the same
            // path shows that two failed reads bring just one notice.
            DescriptorsExhausted exhausted;
            CCoreXmlDocument document(path, false);
            CCoreXmlDocument other(path, false);
            if (!document.Root() && document.CreateElement(nullptr, "Configs", 0)) {
                document.SetUnchanged(false);
                saved = document.Save(QString());
            }
            document.DetachRoot();
        }
        QVERIFY(!saved);
        QCOMPARE(NoticeCount::leftUnread, 1);
        QCOMPARE(NoticeCount::kept, 0);
        QCOMPARE(readFile(path), bytes);
        QVERIFY(!fx::PathIsTaken(fx::BrokenFileName(path)));
        // With descriptors available again the same path is read normally in the same run: the
        // earlier failure blocks saving, not reading.
        CCoreXmlDocument later(path, false);
        QVERIFY(later.Root());
        later.DetachRoot();
    }

    // Covers the constructor that takes bytes with a length: a good text, no bytes at all and a
    // text with crossed tags. The last two must both end without a tree.
    void bytesAreParsed()
    {
        const QByteArray text = current + "<R a=\"1\"><C/></R>";
        CCoreXmlDocument document(text.constData(), text.size());
        QCOMPARE(describe(document.Root()), QString("R(a=1,C())"));
        CCoreXmlDocument none(nullptr, 0);
        QVERIFY(!none.Root());
        const QByteArray broken = "<R><C></R>";
        CCoreXmlDocument bad(broken.constData(), broken.size());
        QVERIFY(!bad.Root());
    }

    void hostileDocuments_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("body");

        // The bait files lie in the home of the whole run because this slot runs before init(),
        // which would delete anything placed in m_dir. Their content is the word the test searches
        // for in the trees.
        const QString secret = m_home.FilePath("secret.xml");
        writeFile(secret, "<leak v=\"SECRET\"/>");
        const QByteArray url = QUrl::fromLocalFile(secret).toEncoded();
        // The same file is named once as a URL and once as a bare path, since a parser may resolve
        // the two in different ways. If it were loaded, its element leak would show up in the
        // tree.
        QTest::newRow("external entity") << QByteArray("<!DOCTYPE R [<!ENTITY x SYSTEM \"" + url + "\">]>\n")
                                         << QByteArray("<R>&x;</R>");
        QTest::newRow("external entity by path")
            << QByteArray("<!DOCTYPE R [<!ENTITY x SYSTEM \"" + secret.toUtf8() + "\">]>\n")
            << QByteArray("<R>&x;</R>");
        // A grammar that, once loaded, would put the secret into an attribute.
        const QString dtd = m_home.FilePath("secret.dtd");
        writeFile(dtd, "<!ENTITY leaked \"SECRET\">");
        const QByteArray dtdUrl = QUrl::fromLocalFile(dtd).toEncoded();
        QTest::newRow("external parameter entity")
            << QByteArray("<!DOCTYPE R [<!ENTITY % p SYSTEM \"" + dtdUrl + "\"> %p;]>\n")
            << QByteArray("<R a=\"&leaked;\"/>");
        QTest::newRow("external document type")
            << QByteArray("<!DOCTYPE R SYSTEM \"" + dtdUrl + "\">\n") << QByteArray("<R a=\"&leaked;\"/>");
        // The expansion is tried inside an attribute and in element content, because only
        // attribute values are kept in the tree and the content is ignored after parsing.
        QTest::newRow("billion laughs") << billionLaughs() << QByteArray("<R a=\"&lol9;\">&lol9;</R>");
        QTest::newRow("billion laughs in content") << billionLaughs() << QByteArray("<R>&lol9;</R>");
    }
    // Sends each head and body through the current reader, the old reader and the constructor for
    // bytes. The outcome may be a refusal or a tree; what counts is that nothing from outside and
    // nothing of unbounded size is in it.
    void hostileDocuments()
    {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, body);
        const QString path = m_dir->filePath("hostile.vdd");
        std::vector<std::pair<QString, std::function<CCoreXmlDocument*()>>> readers;
        const QByteArray currentText = current + head + body;
        const QByteArray oldText = plain + head + body;
        // The entries are functions and not finished documents, because both file readers use the
        // same path: the text must be written right before its own reader opens it.
        readers.emplace_back("current reader", [&] {
            writeFile(path, currentText);
            return new CCoreXmlDocument(path, false);
        });
        readers.emplace_back("old reader", [&] {
            writeFile(path, oldText);
            return new CCoreXmlDocument(path, false);
        });
        readers.emplace_back("bytes",
                             [&] { return new CCoreXmlDocument(currentText.constData(), currentText.size()); });
        for (auto& reader : readers) {
            std::unique_ptr<CCoreXmlDocument> document(reader.second());
            const QString tree = describe(document->Root());
            // The search for leak covers the element of the first bait file and also the name
            // leaked, so a reference that was passed on unexpanded into a value would fail here
            // too.
            QVERIFY2(!tree.contains("SECRET") && !tree.contains("leak"), qPrintable(reader.first + ": " + tree));
            // Nothing that was expanded without bound reaches the tree.
            QVERIFY2(tree.size() < 10000, qPrintable(reader.first));
            document->DetachRoot();
        }
    }

    // Texts nested deeper than any document are refused by both readers and
    // by the paste path, with a log line; the file is left as it was.
    void deepDocumentsAreRefused_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("at the limit") << int(CCoreXmlDocument::MaxDepth) << true;
        QTest::newRow("one level more") << int(CCoreXmlDocument::MaxDepth) + 1 << false;
        QTest::newRow("twenty thousand levels") << 20000 << false;
    }
    void deepDocumentsAreRefused()
    {
        QFETCH(int, depth);
        QFETCH(bool, accepted);
        QByteArray body;
        // Each level takes seven bytes, three for the start tag and four for the end tag, so the
        // buffer is sized exactly: 256 levels need 1792 bytes.
        body.reserve(depth * 7);
        for (int i = 0; i < depth; ++i)
            body += "<L>";
        for (int i = 0; i < depth; ++i)
            body += "</L>";
        const QString path = m_dir->filePath("deep.vdd");
        // The flag tells whether the text goes through a file. The third form holds the same bytes
        // as the first but takes the path without a file, where nothing can be moved aside.
        std::vector<std::pair<QByteArray, bool>> forms = {
            {current + body, true}, {plain + body, true}, {current + body, false}};
        for (const auto& form : forms) {
            const bool fromFile = form.second;
            if (fromFile)
                writeFile(path, form.first);
            {
                std::unique_ptr<CCoreXmlDocument> document(
                    fromFile ? new CCoreXmlDocument(path, false)
                             : new CCoreXmlDocument(form.first.constData(), form.first.size()));
                if (accepted) {
                    QCOMPARE(CCoreXmlDocument::TreeDepth(document->Root(), depth + 1), depth);
                } else {
                    QVERIFY(!document->Root());
                    QVERIFY(readFile("temp/core.log").contains("refused: nested deeper than 256 elements"));
                }
                // Without this mark an accepted text in the old form would be rewritten when the
                // document goes, and the comparison with the original bytes after the block would
                // fail.
                document->SetUnchanged(true);
            }
            // A refused file is moved aside whole.
            if (fromFile && !accepted)
                QCOMPARE(readFile(path + ".broken"), form.first);
            else if (fromFile)
                QCOMPARE(readFile(path), form.first);
        }
    }

    // A name whose codes give a character that is not text (a control
    // character, NUL, a lone surrogate) cannot be written back as itself:
    // the element is refused with its contents and a log line, the rest of
    // the document is read and writes back readable.
    void refusedNames_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("tree");
        QTest::addColumn<QByteArray>("refused");
        QTest::addColumn<bool>("oldReaderToo");
        // The codes give EUR, a slash (47), USD and then character 15, a control character, which
        // is what refuses the name. The child C goes with its parent, while the sibling K is still
        // read.
        QTest::newRow("control character")
            << QByteArray("<R><EUR_47_USD_15_32_M a=\"1\"><C/></EUR_47_USD_15_32_M><K b=\"2\"/></R>") << "R(K(b=2))"
            << QByteArray("EUR_47_USD_15_32_M") << true;
        QTest::newRow("NUL") << QByteArray("<R><a_00_b/><K/></R>") << "R(K())" << QByteArray("a_00_b") << true;
        QTest::newRow("line feed") << QByteArray("<R><a_10_b/><K/></R>") << "R(K())" << QByteArray("a_10_b") << true;
        QTest::newRow("C1 control") << QByteArray("<R><a_133_b/><K/></R>") << "R(K())" << QByteArray("a_133_b") << true;
        QTest::newRow("lone surrogate") << QByteArray("<R><a_-55296_/><K/></R>") << "R(K())" << QByteArray("a_-55296_")
                                        << false;
        // When the root itself is refused there is no tree at all, even though the name of the
        // child K is fine.
        QTest::newRow("refused root") << QByteArray("<a_07_><K/></a_07_>") << "<none>" << QByteArray("a_07_") << true;
        // Characters that have codes now read and write back.
        QTest::newRow("brackets") << QByteArray("<R><a_91_1_93_/></R>") << "R(a[1]())" << QByteArray() << true;
        // An XML name cannot begin with a digit, so the leading 1 has to be written as its code
        // 49. The reader must give back 1x.
        QTest::newRow("leading digit") << QByteArray("<R><_49_x/></R>") << "R(1x())" << QByteArray() << true;
    }
    // Reads the text by each path, then builds a second document from the result, saves it and
    // reads it again. Equal trees at the end show that the accepted names survive a full round.
    void refusedNames()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, tree);
        QFETCH(QByteArray, refused);
        QFETCH(bool, oldReaderToo);
        const QString path = m_dir->filePath("names.vdd");
        const QString rewritten = m_dir->filePath("rewritten.vdd");
        std::vector<std::pair<QString, QByteArray>> forms = {{"current reader", current + body},
                                                             {"bytes", current + body}};
        if (oldReaderToo)
            forms.emplace_back("old reader", plain + body);
        for (const auto& form : forms) {
            // Every form uses the same log, so it is removed first. Otherwise the line written for
            // the form before would satisfy the check for this one.
            QFile::remove("temp/core.log");
            std::unique_ptr<CCoreXmlDocument> document;
            if (form.first == "bytes") {
                document.reset(new CCoreXmlDocument(form.second.constData(), form.second.size()));
            } else {
                writeFile(path, form.second);
                document.reset(new CCoreXmlDocument(path, false));
            }
            QCOMPARE(describe(document->Root()), tree);
            if (!refused.isEmpty())
                QVERIFY2(readFile("temp/core.log").contains("element name " + refused + " refused"),
                         qPrintable(form.first));
            if (!document->Root())
                continue;
            // What was read is written back in a form that reads again.
            CCoreXmlDocument copy(rewritten, true);
            // The copy gets the fixed root R, which fits because each row that gives a tree has R
            // as its root. A new row with another root would fail the comparison after reading
            // again.
            copy.CreateElement(nullptr, "R", 0);
            for (const auto& list : document->Root()->Children())
                for (CCoreXmlNode* child : list)
                    copy.Root()->AddChild(child);
            for (const CCoreXmlAttribute* attribute : document->Root()->Attributes())
                copy.Root()->AddAttribute(copy.NewAttribute(attribute->name, attribute->value));
            copy.SetUnchanged(false);
            QVERIFY(copy.Save(QString()));
            CCoreXmlDocument reread(rewritten, false);
            QCOMPARE(describe(reread.Root()), tree);
            copy.DetachRoot();
            document->SetUnchanged(true);
        }
    }

    // One kept parser reads every document as a parser of its own would,
    // whatever the document before it left behind, and is kept through
    // refusals and fatal errors; a file repaired between two parses too.
    void keptParserReadsEachDocumentAfresh()
    {
        const QList<QByteArray> texts = parserStateTexts();
        QStringList expected;
        for (const QByteArray& text : texts) {
            CCoreXmlDocument document(text.constData(), text.size());
            expected << describe(document.Root());
        }
        // Five of the eleven texts must give no tree. This guards the comparison itself: readers
        // that refused everything, or accepted everything, would otherwise agree with themselves.
        QCOMPARE(expected.count("<none>"), 5);
        const QString path = m_dir->filePath("ff.vdd");
        const QByteArray broken = current + "<R v=\"a\fb\"/>\n";

        xml::ParserReuse reuse;
        const xercesc::SAX2XMLReader* kept = nullptr;
        // The second round lets the first text follow the last one and the repaired file, so what
        // these leave behind is tested as well.
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < texts.size(); ++i) {
                CCoreXmlDocument document(texts[i].constData(), texts[i].size());
                QVERIFY2(describe(document.Root()) == expected[i], qPrintable(QString("text %1").arg(i)));
                // Borrows the kept parser to look at its address, then gives it back. Without the
                // return the next document could not use it and the comparison would fail. The
                // pointer kept is only compared and owns nothing.
                std::unique_ptr<xercesc::SAX2XMLReader> reader = reuse.take();
                QVERIFY(reader);
                if (!kept)
                    kept = reader.get();
                QVERIFY2(reader.get() == kept, qPrintable(QString("text %1").arg(i)));
                reuse.giveBack(std::move(reader));
            }
            writeFile(path, broken);
            CCoreXmlDocument repaired(path, false);
            QCOMPARE(describe(repaired.Root()), QString("R(v=a b)"));
            repaired.SetUnchanged(true);
        }
    }

    // Each thread keeps a parser of its own: two threads reading at once
    // both get every tree right.
    void keptParsersAreThreadsOwn()
    {
        const QList<QByteArray> texts = parserStateTexts();
        QStringList expected;
        for (const QByteArray& text : texts) {
            CCoreXmlDocument document(text.constData(), text.size());
            expected << describe(document.Root());
        }
        // Both threads add to this count, hence the atomic. The threads only count mismatches, and
        // the check is made by the test's own thread after both have ended.
        std::atomic<int> wrong{0};
        auto reader = [&] {
            // Created inside the function that the threads run, so each thread makes its own. One
            // object made outside would belong to the thread of the test.
            xml::ParserReuse reuse;
            for (int round = 0; round < 20; ++round)
                for (int i = 0; i < texts.size(); ++i) {
                    CCoreXmlDocument document(texts[i].constData(), texts[i].size());
                    if (describe(document.Root()) != expected[i])
                        ++wrong;
                }
        };
        std::thread first(reader);
        std::thread second(reader);
        first.join();
        second.join();
        QCOMPARE(wrong.load(), 0);
    }

    // A text of more than 2000 bytes meets a limit of 1000 in the current form, in the old form
    // and as bytes. The small text is read under the same limit, which shows that only the size
    // led to the refusals.
    void oversizedInputIsRefused()
    {
        CCoreXmlDocument::SetMaxInputBytes(1000);
        const QByteArray big = current + "<R a=\"" + QByteArray(2000, 'x') + "\"/>";
        const QByteArray small = current + "<R a=\"1\"/>";
        const QString path = m_dir->filePath("big.vdd");
        const QString oldPath = m_dir->filePath("bigold.vdd");
        writeFile(path, big);
        writeFile(oldPath, plain + "<R a=\"" + QByteArray(2000, 'x') + "\"/>");
        {
            CCoreXmlDocument fromFile(path, false);
            QVERIFY(!fromFile.Root());
            CCoreXmlDocument fromOldFile(oldPath, false);
            QVERIFY(!fromOldFile.Root());
            fromOldFile.SetUnchanged(true);
            CCoreXmlDocument fromBytes(big.constData(), big.size());
            QVERIFY(!fromBytes.Root());
            CCoreXmlDocument smallBytes(small.constData(), small.size());
            QVERIFY(smallBytes.Root());
        }
        // A refused file is moved aside as it was.
        QCOMPARE(readFile(path + ".broken"), big);
    }

    void filterOldText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("filtered");
        QTest::newRow("space") << "a&nbsp;b"
                               << "a b";
        // Both the written entity and the bare ampersand vanish without a replacement, so
        // a&amp;b&c gives abc. Only &nbsp; leaves something behind, namely a space.
        QTest::newRow("ampersands lost") << "a&amp;b&c"
                                         << "abc";
        QTest::newRow("name code") << "W_32_1"
                                   << "W 1";
        QTest::newRow("empty") << ""
                               << "";
    }
    void filterOldText()
    {
        QFETCH(QString, text);
        QFETCH(QString, filtered);
        QCOMPARE(old::FilterOldText(text), filtered);
    }

private:
    // The relative path temp/core.log in the tests leads into this working folder. As a member it
    // is set up with the test object, before the first slot runs.
    fxtest::TestEnvironment m_home; // private HOME and working folder for the whole run
    // Replaced by init() before each row. Being declared last, it is destroyed first, so the last
    // folder is removed while the private home still exists.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Supplies main(), which makes one XmlReaderTest and runs its slots. The moc file is included
// below because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(XmlReaderTest)
#include "tst_xmlreader.moc"
