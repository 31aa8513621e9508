// The XML node service driven through the real core's message switch.
#include "modkit/testing/testenvironment.h"
#include "core/testing/xercesscope.h"
#include "core/app/core.h"
#include "modkit/records/coremessages.h"
#include "core/xml/xmldocument.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/settings/brokenfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include "modkit/testing/fileoverride.h"
#include "modkit/testing/fxtestfiles.h"


#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's runtime calls these hooks on every allocation; GCC ships
// no header that declares it.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
#endif
#include <sys/resource.h>
#include <unistd.h>
#include <csignal>
#include <cstring>

namespace {
// One item as the tests compare it: what the core returned for an attribute or child element. The
// node handle is kept so a test can write to that node or check whose it is.
struct Param
{
    QString name;
    QString value;
    int kind;
    void* node;
};

// Leaves node out: handles differ from run to run, and the expected values built by P() carry a
// null one. Tests that care about a handle compare it on its own.
bool operator==(const Param& a, const Param& b)
{
    return a.name == b.name && a.value == b.value && a.kind == b.kind;
}

// QCOMPARE picks this up by argument lookup to print a mismatch, for example "X=x1/1" for P("X",
// "x1", 1). QtTest frees the result with delete[], hence qstrdup.
char* toString(const Param& p)
{
    return qstrdup(QString("%1=%2/%3").arg(p.name, p.value).arg(p.kind).toUtf8().constData());
}

// Both branches build the QString from QChar units with length -1, which reads up to the first
// zero and keeps the units as they are. QString::fromUtf16 would swallow a leading U+FEFF, and
// leadingByteOrderMarkIsKept depends on seeing it.
QString inlineOrBuffer(const coreSzItem& record)
{
    // Here value holds a pointer to the caller's array, so that array must still be alive and end
    // with a zero unit.
    if (!record.inlineValue)
        return QString(reinterpret_cast<const QChar*>(record.value.buffer), -1);
    // In the inline form the characters sit in the record itself, in the place of the pointer: 255
    // units, the terminating zero included.
    unsigned short text[255];
    std::memcpy(text, &record.value, sizeof(text));
    return QString(reinterpret_cast<const QChar*>(text), -1);
}

// Builds an expected item; the null node plays no part in the comparison.
Param P(const QString& name, const QString& value, int kind)
{
    return Param{name, value, kind, nullptr};
}

// Makes an inline record, kind 0 for an attribute and 1 for a child element. Clearing the whole
// record first is what terminates both strings, since neither copy below fills its field to the
// end.
coreSzItem item(const char* name, const QString& value, int kind)
{
    coreSzItem record;
    std::memset(&record, 0, sizeof(record));
    std::strncpy(record.name, name, sizeof(record.name) - 1);
    record.inlineValue = 1;
    record.capacity = 255;
    // Two bytes for each UTF-16 unit, and at most 254 units: a 300-character value is cut to 254
    // and the 255th unit stays zero. Longer values need the buffer form, set up by hand in the
    // test.
    std::memcpy(&record.value, value.utf16(), size_t(std::min(254, int(value.size()))) * 2);
    record.kind = kind;
    return record;
}
} // namespace

// The tests talk to a real CCore only through HandleMessage, passing the addresses of plain
// records; open, create, write, count and read wrap the common messages. Changes reach the disk at
// CORE_CLOSE_XML, so a test closes the document before it looks at the file. A handle must not be
// used after its document is closed. Each test and each data row starts with a new core and a new
// folder from init().
class XmlServiceTest : public QObject
{
    Q_OBJECT

    fxtest::XercesScope m_xerces; // first in, last out: every document lives inside it

    // HandleMessage is a direct call, so a record on the caller's stack lives long enough and the
    // core's answers can be read from it afterwards.
    FX_WPARAM w(void* p) { return reinterpret_cast<FX_WPARAM>(p); }

    // With noRead the document starts without a root even if the file exists; otherwise the stored
    // content is read. The path must leave room in the record for the terminating zero that the
    // clearing supplies.
    void* open(const QString& path, bool noRead)
    {
        coreXmlFile record;
        std::memset(&record, 0, sizeof(record));
        std::memcpy(record.path, path.utf16(), size_t(path.size()) * 2);
        // A value that is not null, so a null result can only have been put there by the core.
        record.document = reinterpret_cast<void*>(1);
        m_core->HandleMessage(CORE_OPEN_XML, w(&record), noRead ? 1 : 0);
        return record.document;
    }

    // A null parent asks for the root. Without force a node of that name that already exists is
    // returned, which is how tests get hold of nodes read from a file; force = 1 adds another one
    // beside it. The result stays null if the core sets nothing.
    void* create(void* document, void* parent, const char* name, int force = 0)
    {
        coreSzCreateNode record;
        std::memset(&record, 0, sizeof(record));
        record.node = {document, parent};
        record.force = force;
        std::strncpy(record.name, name, sizeof(record.name) - 1);
        m_core->HandleMessage(CORE_CREATE_NODE, w(&record), 0);
        return record.created;
    }

    // Takes the items by value, so the records live for the whole call. Arrays behind value.buffer
    // stay the caller's and must outlive it too. Returns the core's result, 0 for success.
    int write(void* document, void* node, std::vector<coreSzItem> items)
    {
        coreSzNode target = {document, node};
        coreSzItemList list = {int32_t(items.size()), items.data()};
        return m_core->HandleMessage(CORE_WRITE_PARAMETERS, w(&target), w(&list));
    }

    int count(void* document, void* node)
    {
        coreSzNode target = {document, node};
        // Starts at -1 so that an answer never given differs from a node with no items.
        int32_t n = -1;
        m_core->HandleMessage(CORE_GET_COUNT_PARAMETERS, w(&target), w(&n));
        return n;
    }

    // The reading sequence of the module side: count, sizes, then the items.
    QList<Param> read(void* document, void* node)
    {
        QList<Param> out;
        coreSzNode target = {document, node};
        const int n = count(document, node);
        if (n <= 0)
            return out;
        // The core checks this count against the node and refuses a wrong one, so it must come
        // from the count just taken.
        std::vector<int32_t> sizes(size_t(n), 0);
        coreSzValueSizes sizeRecord = {n, sizes.data()};
        if (m_core->HandleMessage(CORE_GET_PARAMETER_SIZES, w(&target), w(&sizeRecord)) != 0)
            return out;
        std::vector<coreSzItem> items(static_cast<size_t>(n));
        // Cleared records start in the buffer form with a null pointer and no capacity; the loop
        // below gives each one its room.
        std::memset(items.data(), 0, items.size() * sizeof(coreSzItem));
        // Sized once before the loop, so the data pointers stored in the items stay valid until
        // the values are copied out.
        std::vector<std::vector<unsigned short>> buffers(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            // Sizes count the terminating zero. A short value goes into the record; the 301 units
            // of the long value in leadingByteOrderMarkIsKept need an array of their own.
            if (sizes[size_t(i)] < 255) {
                items[size_t(i)].inlineValue = 1;
                items[size_t(i)].capacity = 255;
            } else {
                buffers[size_t(i)].resize(size_t(sizes[size_t(i)]));
                items[size_t(i)].value.buffer = buffers[size_t(i)].data();
                items[size_t(i)].capacity = sizes[size_t(i)];
            }
        }
        coreSzItemList list = {n, items.data()};
        // A refused read gives an empty list rather than half-filled items, so the caller's
        // comparison fails plainly.
        if (m_core->HandleMessage(CORE_READ_PARAMETERS, w(&target), w(&list)) != 0)
            return out;
        // Copies each value into a QString while the buffers still exist. The handle is the owning
        // node for an attribute and the child itself for a child element.
        for (const coreSzItem& record : items)
            out << Param{QString::fromLocal8Bit(record.name), inlineOrBuffer(record), record.kind, record.nodeHandle};
        return out;
    }

private slots:
    // QtTest runs this once before the tests, and a failure here stops the run before a core is
    // made in the wrong folder.
    void initTestCase()
    {
        QVERIFY(m_home.IsValid());
    }
    // QtTest calls this before each test function and before each row of a data-driven one, so no
    // document or file passes from one to the next through m_core or m_dir.
    void init()
    {
        m_dir.reset(new QTemporaryDir());
        QVERIFY(m_dir->isValid());
        m_core.reset(new CCore());
    }
    // Destroys the core while its folder still exists; the folder itself goes when init() replaces
    // it.
    void cleanup() { m_core.reset(); }

    // Items come back attributes first, then children, each group sorted by name; children of the
    // same name keep the order in which they were written.
    void readOrderAndCounts()
    {
        void* document = open(m_dir->filePath("a.vdd"), true);
        QVERIFY(document);
        void* root = create(document, nullptr, "Root");
        // Written out of order on purpose, with two children of one name, so the order below
        // cannot be just the order of writing.
        QVERIFY(write(document, root,
                      {item("b", "B", 0), item("a", "A", 0), item("Y", "y", 1), item("X", "x1", 1),
                       item("X", "x2", 1)}) == 0);
        QCOMPARE(count(document, root), 5);
        const QList<Param> params = read(document, root);
        QCOMPARE(params,
                 QList<Param>() << P("a", "A", 0) << P("b", "B", 0) << P("X", "x1", 1) << P("X", "x2", 1)
                                << P("Y", "y", 1));
        // An attribute has no node of its own and reports its owner.
        QCOMPARE(params[0].node, root);
        // The two children named X are told apart only by their handles.
        QVERIFY(params[2].node != root && params[2].node != params[3].node);
        // The child handles are real nodes: writing to them works.
        QVERIFY(write(document, params[2].node, {item("k", "v", 0)}) == 0);
        QCOMPARE(read(document, params[2].node).value(0).value, QString("v"));

        coreSzNode target = {document, root};
        int32_t sizes[4] = {0, 0, 0, 0};
        // Claims four items where the node has five: the request returns 1 and leaves the sizes
        // untouched.
        coreSzValueSizes wrong = {4, sizes};
        QCOMPARE(m_core->HandleMessage(CORE_GET_PARAMETER_SIZES, w(&target), w(&wrong)), 1);
        QCOMPARE(sizes[0], 0);
        m_core->HandleMessage(CORE_CLOSE_XML, w(document), 0);
    }

    // A run of child items with the same name fills the existing children of that name one after
    // the other and adds new ones when they run out.
    void childItemsOverwriteInOrder()
    {
        const QString path = m_dir->filePath("c.vdd");
        void* document = open(path, true);
        void* root = create(document, nullptr, "Root");
        create(document, root, "X", 1);
        create(document, root, "X", 1);
        // Two X nodes exist, so "1" and "2" go into them and "3" makes a third; three children in
        // all, not five.
        write(document, root, {item("X", "1", 1), item("X", "2", 1), item("X", "3", 1)});
        QCOMPARE(read(document, root), QList<Param>() << P("X", "1", 1) << P("X", "2", 1) << P("X", "3", 1));
        // Another name in between starts the search over.
        write(document, root, {item("X", "a", 1), item("Y", "y", 1), item("X", "b", 1)});
        // Y ended the first run of X, so "b" went to the first X again and replaced "a". The
        // second and third X keep "2" and "3".
        QCOMPARE(read(document, root),
                 QList<Param>() << P("X", "b", 1) << P("X", "2", 1) << P("X", "3", 1) << P("Y", "y", 1));
        // Attributes are replaced in place.
        write(document, root, {item("k", "1", 0)});
        write(document, root, {item("k", "2", 0)});
        // One attribute k, three X and one Y; a second k would have made six.
        QCOMPARE(count(document, root), 5);
        QCOMPARE(m_core->HandleMessage(CORE_CLOSE_XML, w(document), 0), 0);

        // Element texts live in memory only.
        document = open(path, false);
        root = create(document, nullptr, "Root");
        // The attribute kept its value through the file, while the child elements came back with
        // their names and empty values.
        QCOMPARE(read(document, root),
                 QList<Param>() << P("k", "2", 0) << P("X", "", 1) << P("X", "", 1) << P("X", "", 1) << P("Y", "", 1));
        m_core->HandleMessage(CORE_CLOSE_XML, w(document), 0);
    }

    // A value may start with U+FEFF (a pasted text, a name in another
    // script); it is a character of the value and must not be lost on the
    // way in, in the file or on the way out, in either value form.
    void leadingByteOrderMarkIsKept()
    {
        const QString path = m_dir->filePath("bom.vdd");
        const QString shortValue = QString(QChar(0xFEFF)) + "x";
        // 301 units do not fit the inline form, so this value goes through a buffer on the way in
        // and on the way out.
        const QString longValue = QString(QChar(0xFEFF)) + QString(300, QChar('y'));
        void* document = open(path, true);
        void* root = create(document, nullptr, "Root");
        coreSzItem longItem = item("l", QString(), 0);
        // One unit more than the text, left zero as the terminator. The vector has to live until
        // write() returns.
        std::vector<unsigned short> buffer(size_t(longValue.size()) + 1, 0);
        std::memcpy(buffer.data(), longValue.utf16(), size_t(longValue.size()) * 2);
        longItem.inlineValue = 0;
        longItem.value.buffer = buffer.data();
        longItem.capacity = int32_t(buffer.size());
        QCOMPARE(write(document, root, {item("s", shortValue, 0), longItem}), 0);
        const QList<Param> inMemory = read(document, root);
        // "l" sorts before "s", although it was written second.
        QCOMPARE(inMemory, QList<Param>() << P("l", longValue, 0) << P("s", shortValue, 0));
        QCOMPARE(m_core->HandleMessage(CORE_CLOSE_XML, w(document), 0), 0);

        document = open(path, false);
        root = create(document, nullptr, "Root");
        // Compares the file's content with what was read before closing, so a mark lost only by
        // saving or parsing shows up here.
        QCOMPARE(read(document, root), inMemory);
        m_core->HandleMessage(CORE_CLOSE_XML, w(document), 0);
    }

    // Creating nodes does not by itself make a document worth saving; a write request does, even
    // one without a list.
    void emptyWriteMarksTheDocumentChanged()
    {
        const QString path = m_dir->filePath("e.vdd");
        void* document = open(path, true);
        void* root = create(document, nullptr, "Root");
        create(document, root, "Child");
        m_core->HandleMessage(CORE_CLOSE_XML, w(document), 0);
        // Two nodes were created but nothing was written to them, so closing left no file.
        QVERIFY(!QFile::exists(path));

        document = open(path, true);
        root = create(document, nullptr, "Root");
        coreSzNode target = {document, root};
        // A null list writes no items but still marks the document as changed, so the close below
        // saves the bare root.
        m_core->HandleMessage(CORE_WRITE_PARAMETERS, w(&target), 0);
        m_core->HandleMessage(CORE_CLOSE_XML, w(document), 0);
        QVERIFY(readFile(path).endsWith("<Root>\n</Root>\n"));
    }

    // A node emptied by the user's action is saved emptied: the file read
    // again has lost the cleared children, not the clearing.
    void clearedNodeIsSaved()
    {
        const QString path = m_dir->filePath("c.vdd");
        void* document = open(path, true);
        void* root = create(document, nullptr, "Root");
        write(document, create(document, root, "List"), {item("a", "1", 0), item("b", "2", 0)});
        m_core->HandleMessage(CORE_CLOSE_XML, w(document), 0);
        QVERIFY(readFile(path).contains("<List"));

        document = open(path, false);
        // Finds the root that was read from the file, so the clear below acts on stored content
        // and not on a new node.
        root = create(document, nullptr, "Root");
        coreSzNode target = {document, root};
        m_core->HandleMessage(CORE_CLEAR_NODE, w(&target), 0);
        // The count covers children as well as attributes, so List is gone from memory before the
        // save is checked.
        QCOMPARE(count(document, root), 0);
        m_core->HandleMessage(CORE_CLOSE_XML, w(document), 0);
        QVERIFY2(!readFile(path).contains("<List"), readFile(path).constData());
    }

    // A list emptied and left empty is saved empty; clearing a node that
    // holds nothing changes nothing and still writes nothing.
    void clearedContentIsSaved_data()
    {
        // The first two columns say what List holds before it is cleared, the third whether
        // closing must write the file again.
        QTest::addColumn<bool>("attributes");
        QTest::addColumn<bool>("children");
        QTest::addColumn<bool>("rewritten");
        QTest::newRow("attributes and children") << true << true << true;
        QTest::newRow("attributes only") << true << false << true;
        QTest::newRow("children only") << false << true << true;
        QTest::newRow("nothing to clear") << false << false << false;
    }
    void clearedContentIsSaved()
    {
        QFETCH(bool, attributes);
        QFETCH(bool, children);
        QFETCH(bool, rewritten);
        const QString path = m_dir->filePath("c.vdd");
        void* document = open(path, true);
        void* root = create(document, nullptr, "Root");
        void* list = create(document, root, "List");
        // An attribute outside List: it must survive the clearing, and it also gets the first file
        // saved in the row that gives List nothing.
        write(document, root, {item("kept", "1", 0)});
        if (attributes)
            write(document, list, {item("a", "1", 0)});
        if (children)
            write(document, create(document, list, "Entry"), {item("b", "2", 0)});
        if (!attributes && !children)
            write(document, list, {});
        m_core->HandleMessage(CORE_CLOSE_XML, w(document), 0);
        const QByteArray before = readFile(path);

        document = open(path, false);
        root = create(document, nullptr, "Root");
        // The handle of the List read from the file, found by name under the root.
        coreSzNode target = {document, create(document, root, "List")};
        m_core->HandleMessage(CORE_CLEAR_NODE, w(&target), 0);
        // With the file removed after reading, its presence after the close shows directly whether
        // a save took place; no time stamps or contents need comparing.
        QVERIFY(QFile::remove(path));
        m_core->HandleMessage(CORE_CLOSE_XML, w(document), 0);
        QCOMPARE(QFile::exists(path), rewritten);
        // The row with nothing to clear ends here, because there is no file left to look at.
        if (!rewritten)
            return;
        const QByteArray after = readFile(path);
        QVERIFY(after != before);
        // The closing bracket straight after the name shows that no attributes are left on the
        // element.
        QVERIFY(after.contains("<List>"));
        QVERIFY(!after.contains("Entry"));
        QVERIFY(!after.contains("a=\"1\""));
        QVERIFY(after.contains("kept"));

        document = open(path, false);
        root = create(document, nullptr, "Root");
        // Reads the result once more: List is still there and holds nothing.
        QCOMPARE(count(document, create(document, root, "List")), 0);
        m_core->HandleMessage(CORE_CLOSE_XML, w(document), 0);
    }

    // Asking for a root under the name it already has returns the same node; another name puts a
    // new root in its place.
    void rootReplacementAndClear()
    {
        void* document = open(m_dir->filePath("r.vdd"), true);
        void* root = create(document, nullptr, "Root");
        QCOMPARE(create(document, nullptr, "Root"), root);
        write(document, root, {item("a", "1", 0), item("C", "", 1)});
        coreSzNode target = {document, root};
        m_core->HandleMessage(CORE_CLEAR_NODE, w(&target), 0);
        // Both the attribute a and the child C are gone, while the root's handle remains usable.
        QCOMPARE(count(document, root), 0);
        void* other = create(document, nullptr, "Other");
        // From here on the old handle is only compared, never passed to the core, since its node
        // is no longer the document's root.
        QVERIFY(other && other != root);
        // The document and node handles are pointers to the core's own classes, which lets a test
        // look at the tree directly.
        QCOMPARE(static_cast<CCoreXmlDocument*>(document)->Root(), static_cast<CCoreXmlNode*>(other));
        m_core->HandleMessage(CORE_CLOSE_XML, w(document), 0);
    }

    // A document opened without reading ignores what the file holds, and closing it after a write
    // replaces the whole content.
    void openWithoutReadingReplacesTheFile()
    {
        const QString path = m_dir->filePath("o.vdd");
        void* document = open(path, true);
        write(document, create(document, nullptr, "Old"), {item("a", "1", 0)});
        m_core->HandleMessage(CORE_CLOSE_XML, w(document), 0);

        document = open(path, false);
        // Proves that the first content was really stored, so its absence later means something.
        QCOMPARE(read(document, create(document, nullptr, "Old")).size(), 1);
        m_core->HandleMessage(CORE_CLOSE_XML, w(document), 0);

        document = open(path, true);
        // The file exists and was readable a moment ago, yet no root was taken from it.
        QVERIFY(!static_cast<CCoreXmlDocument*>(document)->Root());
        // An empty item list is enough to mark the document changed, so that the close saves New.
        write(document, create(document, nullptr, "New"), {});
        m_core->HandleMessage(CORE_CLOSE_XML, w(document), 0);
        QVERIFY(readFile(path).endsWith("<New>\n</New>\n"));
        QVERIFY(!QFile::exists(m_dir->filePath("o.bak")));
    }

    // Copying is a sequence: make an empty document, fill it, ask for the size, then take the text
    // into a buffer of that size. Pasting starts from bytes instead and ends with an ordinary
    // close.
    void copyAndPasteText()
    {
        coreXmlText text;
        std::memset(&text, 0, sizeof(text));
        // A cleared record has no bytes, which asks for an empty document.
        m_core->HandleMessage(CORE_XML_FROM_BYTES, w(&text), 0);
        QVERIFY(text.document);
        void* root = create(text.document, nullptr, "Clip");
        write(text.document, root, {item("price", "1.2345", 0), item("name", "EUR/USD a&b", 0)});
        // Serialises the document and puts the length in bytes into the record; it must come
        // before CORE_TAKE_XML_TEXT, which otherwise has no text to copy.
        m_core->HandleMessage(CORE_GET_TEXT_SIZE, w(&text), 0);
        QVERIFY(text.length > 4);
        // Filled with 0x55 so that a part the core left unwritten would not pass for a terminating
        // zero.
        QByteArray bytes(text.length, '\x55');
        text.bytes = reinterpret_cast<unsigned char*>(bytes.data());
        // Copies the text and also ends the document, so text.document must not be used or closed
        // afterwards.
        m_core->HandleMessage(CORE_TAKE_XML_TEXT, w(&text), 0);
        // UTF-16 units in the machine's order, without a byte-order mark.
        QVERIFY(bytes.startsWith(QByteArray("<\0?\0", 4)));
        // Without a byte-order mark this codec assumes the machine's order, matching what the core
        // wrote.
        const QString decoded = QTextCodec::codecForName("UTF-16")->toUnicode(bytes);
        QVERIFY(decoded.startsWith("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n\n<Clip\n"));
        // The text ends in two zero units, four bytes, and both are counted in the length.
        QVERIFY(decoded.endsWith(QString("</Clip>\n") + QChar(0) + QChar(0)));

        // The receiving side parses the same text.
        coreXmlText paste;
        std::memset(&paste, 0, sizeof(paste));
        paste.bytes = reinterpret_cast<unsigned char*>(bytes.data());
        // The length includes the trailing zeros, just as the copying side produced them.
        paste.length = bytes.size();
        m_core->HandleMessage(CORE_XML_FROM_BYTES, w(&paste), 0);
        QVERIFY(paste.document);
        // The attributes come back in name order, and the ampersand has survived escaping and
        // parsing.
        QCOMPARE(read(paste.document, create(paste.document, nullptr, "Clip")),
                 QList<Param>() << P("name", "EUR/USD a&b", 0) << P("price", "1.2345", 0));
        QCOMPARE(m_core->HandleMessage(CORE_CLOSE_XML, w(paste.document), 0), 0);

        // Taking the text of a document that was never serialised copies
        // nothing and frees it.
        coreXmlText unserialised;
        std::memset(&unserialised, 0, sizeof(unserialised));
        m_core->HandleMessage(CORE_XML_FROM_BYTES, w(&unserialised), 0);
        create(unserialised.document, nullptr, "R");
        // Any copy into this array would overwrite the word, so finding it intact shows that
        // nothing was written. The length passed is the full 8 bytes, leaving the core room to
        // write if it tried.
        char guard[8] = "intact";
        unserialised.bytes = reinterpret_cast<unsigned char*>(guard);
        unserialised.length = sizeof(guard);
        m_core->HandleMessage(CORE_TAKE_XML_TEXT, w(&unserialised), 0);
        QCOMPARE(QByteArray(guard), QByteArray("intact"));
    }

    // Neither copying nor pasting handles a text nested deeper than any
    // document: pasting it gives an empty document, copying a tree built
    // that deep gives the empty text; both are logged.
    void deepTextsAreNotCopiedOrPasted()
    {
        // Well past the limit of 256 elements that both log messages name.
        const int depth = 1000;
        QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?tolmar subst=\"1.0\"?>\n";
        for (int i = 0; i < depth; ++i)
            text += "<L>";
        for (int i = 0; i < depth; ++i)
            text += "</L>";
        coreXmlText paste;
        std::memset(&paste, 0, sizeof(paste));
        paste.bytes = reinterpret_cast<unsigned char*>(text.data());
        paste.length = text.size();
        m_core->HandleMessage(CORE_XML_FROM_BYTES, w(&paste), 0);
        QVERIFY(paste.document);
        // The refused text left no root, so create() makes a new L without items. Had the text
        // been parsed, it would have found the outer L, which has one child.
        QCOMPARE(count(paste.document, create(paste.document, nullptr, "L")), 0);
        QVERIFY(readFile("temp/core.log").contains("copied text refused: nested deeper than 256 elements"));
        m_core->HandleMessage(CORE_CLOSE_XML, w(paste.document), 0);

        coreXmlText copy;
        std::memset(&copy, 0, sizeof(copy));
        m_core->HandleMessage(CORE_XML_FROM_BYTES, w(&copy), 0);
        void* node = create(copy.document, nullptr, "L");
        // Counting from 1 because the root is the first level: 299 nodes below it make 300 levels,
        // more than the 256 allowed.
        for (int i = 1; i < 300; ++i)
            node = create(copy.document, node, "L", 1);
        m_core->HandleMessage(CORE_GET_TEXT_SIZE, w(&copy), 0);
        // Two bytes are one UTF-16 zero, the empty text. The document still has to be taken to be
        // released.
        QCOMPARE(copy.length, 2);
        QByteArray bytes(copy.length, '\x55');
        copy.bytes = reinterpret_cast<unsigned char*>(bytes.data());
        m_core->HandleMessage(CORE_TAKE_XML_TEXT, w(&copy), 0);
        // Both 0x55 bytes were replaced, so the empty text was really written out.
        QCOMPARE(bytes, QByteArray(2, '\0'));
        QVERIFY(readFile("temp/core.log").contains("not copied: nested deeper than 256 elements"));
    }

    // The capacity in each record limits what the core may write, and a list whose count no longer
    // fits the node is turned down before it is filled.
    void readingIsBoundedByTheCaller()
    {
        void* document = open(m_dir->filePath("s.vdd"), true);
        void* root = create(document, nullptr, "Root");
        const QString longValue(300, 'L');
        // Takes 301 units, the 300 letters and the zero that utf16() guarantees after them.
        std::vector<unsigned short> source(longValue.utf16(), longValue.utf16() + 301);
        coreSzItem longItem = item("long", "", 0);
        longItem.inlineValue = 0;
        longItem.value.buffer = source.data();
        write(document, root, {item("a", "abcdef", 0), longItem});
        coreSzNode target = {document, root};

        // A buffer smaller than the value: cut, terminated, reported.
        std::vector<coreSzItem> items(2);
        std::memset(items.data(), 0, sizeof(coreSzItem) * 2);
        unsigned short small[8];
        // A pattern that no part of the value contains marks the units the core must leave alone.
        std::fill(std::begin(small), std::end(small), 0xAAAA);
        items[0].value.buffer = small;
        // Four units of room for "abcdef": three letters and the terminating zero. The array
        // itself has eight, so writing too far would be seen, not crash.
        items[0].capacity = 4;
        items[1].inlineValue = 1;
        items[1].capacity = 255;
        coreSzItemList list = {2, items.data()};
        // The result reports the cut, yet both records have been filled as far as they allow.
        QVERIFY(m_core->HandleMessage(CORE_READ_PARAMETERS, w(&target), w(&list)) != 0);
        QCOMPARE(QString::fromUtf16(small), QString("abc"));
        // The first unit past the stated capacity still has its pattern.
        QCOMPARE(small[4], (unsigned short)0xAAAA);
        // One short item does not stop the next: 300 letters cut to 254 plus the zero in an inline
        // record.
        QCOMPARE(inlineOrBuffer(items[1]), QString(254, 'L'));

        // A node that changed since its count was taken is refused.
        write(document, root, {item("b", "new", 0)});
        // The node now has three items, and this list still offers room for two. The 0xEE filling
        // shows whether the core touched a record.
        std::vector<coreSzItem> stale(2);
        std::memset(stale.data(), 0xEE, sizeof(coreSzItem) * 2);
        for (coreSzItem& record : stale) {
            record.inlineValue = 1;
            record.capacity = 255;
        }
        coreSzItemList staleList = {2, stale.data()};
        QVERIFY(m_core->HandleMessage(CORE_READ_PARAMETERS, w(&target), w(&staleList)) != 0);
        // Still the filling, so the request was refused before the first name was written.
        QCOMPARE(stale[0].name[0], char(0xEE));
        m_core->HandleMessage(CORE_CLOSE_XML, w(document), 0);
    }

    // Null records and records with null handles are answered without effect. The results are part
    // of the contract: 0 for these messages, except for the size request, which answers 1.
    void nullHandlesChangeNothing()
    {
        coreSzNode none = {nullptr, nullptr};
        int32_t n = 7;
        QCOMPARE(m_core->HandleMessage(CORE_CLEAR_NODE, 0, 0), 0);
        QCOMPARE(m_core->HandleMessage(CORE_CLEAR_NODE, w(&none), 0), 0);
        QCOMPARE(m_core->HandleMessage(CORE_CREATE_NODE, 0, 0), 0);
        QCOMPARE(m_core->HandleMessage(CORE_READ_PARAMETERS, w(&none), 0), 0);
        QCOMPARE(m_core->HandleMessage(CORE_WRITE_PARAMETERS, w(&none), 0), 0);
        QCOMPARE(m_core->HandleMessage(CORE_GET_COUNT_PARAMETERS, w(&none), w(&n)), 0);
        // The count was left as it was, so a caller must set its own starting value, as count()
        // does with -1.
        QCOMPARE(n, 7);
        // An error here, because the caller would otherwise go on to allocate from sizes that were
        // never filled.
        QCOMPARE(m_core->HandleMessage(CORE_GET_PARAMETER_SIZES, 0, 0), 1);
        QCOMPARE(m_core->HandleMessage(CORE_GET_PARAMETER_SIZES, w(&none), 0), 1);
        QCOMPARE(m_core->HandleMessage(CORE_CLOSE_XML, 0, 0), 0);
        QCOMPARE(m_core->HandleMessage(CORE_OPEN_XML, 0, 0), 0);
        QCOMPARE(m_core->HandleMessage(CORE_GET_TEXT_SIZE, 0, 0), 0);
        QCOMPARE(m_core->HandleMessage(CORE_TAKE_XML_TEXT, 0, 0), 0);
    }

    // A name that fills its field without a terminator must not make the core read on into the
    // rest of the record.
    void longNamesAreCut()
    {
        void* document = open(m_dir->filePath("n.vdd"), true);
        void* root = create(document, nullptr, "Root");
        const QByteArray longName(300, 'n');
        coreSzItem record = item("", "v", 0);
        std::memcpy(record.name, longName.constData(), sizeof(record.name)); // no terminator
        write(document, root, {record});
        const QList<Param> params = read(document, root);
        QCOMPARE(params.size(), 1);
        // The core keeps 254 characters, leaving one byte of the name field for the zero.
        QCOMPARE(params[0].name, QString(254, 'n'));
        m_core->HandleMessage(CORE_CLOSE_XML, w(document), 0);
    }

    // Names are stored in coded form and can grow far beyond the 255-byte name field, here to five
    // bytes a space. Reading such a node must cut the name and not spoil the other items.
    void codedNamesLongerThanTheFieldStillRead()
    {
        void* document = open(m_dir->filePath("l.vdd"), true);
        void* root = create(document, nullptr, "Root");
        // 200 spaces become 1000 bytes of name codes.
        const QByteArray spaced(200, ' ');
        QVERIFY(create(document, root, spaced.constData()));
        write(document, root, {item("a", "1", 0)});
        const QList<Param> params = read(document, root);
        QCOMPARE(params.size(), 2);
        QCOMPARE(params[0], P("a", "1", 0));
        // The child comes after the attribute and its name is cut to what the field holds.
        QCOMPARE(params[1].name.size(), 254);
        m_core->HandleMessage(CORE_CLOSE_XML, w(document), 0);
    }

    // When the save fails, the close returns 1 and the file keeps its former content.
    void closeReportsAFailedWrite()
    {
        const QString path = m_dir->filePath("f.vdd");
        QFile previous(path);
        QVERIFY(previous.open(QIODevice::WriteOnly));
        previous.write("previous");
        previous.close();
        void* document = open(path, true);
        write(document, create(document, nullptr, "Root"), {item("v", QString(200, 'x'), 0)});
        // A run of 200 children of one name gives 200 separate elements. Together with the
        // 200-character attribute they exceed 1024 bytes, even though element texts are not saved.
        std::vector<coreSzItem> many(200, item("v", QString(200, 'x'), 1));
        write(document, create(document, nullptr, "Root"), many);
        int result = 0;
        {
            // The limit holds only inside this block, so the file is read back under normal
            // conditions.
            FileSizeLimit limit(1024);
            result = m_core->HandleMessage(CORE_CLOSE_XML, w(document), 0);
        }
        QCOMPARE(result, 1);
        QCOMPARE(readFile(path), QByteArray("previous"));
    }

    // A stored document that is there but cannot be read or parsed keeps
    // the user's bytes: they are moved aside before the close writes
    // defaults, and the user is told once. A file that could be neither read
    // nor moved is never written over.
    void damagedDocumentIsKeptAside_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("tooLarge");
        QTest::addColumn<bool>("unreadable");
        // The rows are made before init() gives the test its core.
        init();
        // Needs both the core and the folder that init() has just made. QtTest calls init() again
        // before each row, so only the bytes are carried over.
        const QByteArray whole = goodDocument();
        QByteArray flipped = whole;
        // XOR with a value other than zero changes each byte it touches; a '<' (0x3C), for
        // example, becomes 'f' (0x66).
        for (int i = 0; i < flipped.size(); i += 7)
            flipped[i] = char(flipped[i] ^ 0x5A);
        QTest::newRow("cut in half") << whole.left(whole.size() / 2) << false << false;
        QTest::newRow("emptied") << QByteArray() << false << false;
        QTest::newRow("zeroed") << QByteArray(whole.size(), '\0') << false << false;
        QTest::newRow("bytes flipped") << flipped << false << false;
        // Trailing spaces leave the document well formed, so only its size can be the reason for
        // refusing it: 4096 bytes more against a limit raised by 100.
        QTest::newRow("too large") << whole + QByteArray(4096, ' ') << true << false;
        QTest::newRow("unreadable by permission") << whole << false << true;
    }
    void damagedDocumentIsKeptAside()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, tooLarge);
        QFETCH(bool, unreadable);
        const QString path = m_dir->filePath("mainWindow.vsd");
        QVERIFY(writeBytes(path, bytes));
        if (unreadable)
            QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        // Stays in force to the end of the test, so the read and the close both run under it.
        fxtest::NoFileOverride asUser;
        // Checks the row's own precondition: a process with root's rights ignores file
        // permissions, and the row would then prove nothing.
        if (unreadable)
            QVERIFY2(!QFile(path).open(QIODevice::ReadOnly), "the file without read rights can be read");
        // An older moved file is kept too, one step further back.
        QVERIFY(writeBytes(path + ".broken", "older"));
        // The list is static and keeps its entries from row to row, so it is emptied before the
        // hook is set.
        notices.clear();
        fx::SetBrokenFileNoticeHook(&noteBrokenFile);
        // goodDocument() runs a full open and close first, and only then is the limit lowered for
        // the file under test.
        if (tooLarge)
            CCoreXmlDocument::SetMaxInputBytes(goodDocument().size() + 100);
        // The log is shared by the rows, so the test counts the lines added, not the total.
        const int linesBefore = coreLogLines(path);
        warnings.clear();
        // Only the open is watched for Qt messages; the handler is put back at once so QtTest's
        // own output is not caught.
        const QtMessageHandler previous = qInstallMessageHandler(&noteWarning);
        void* document = open(path, false);
        qInstallMessageHandler(previous);
        // The limit is static and would otherwise stay low for the tests that follow.
        CCoreXmlDocument::SetMaxInputBytes(qint64(64) * 1024 * 1024);
        // Said once, in the core's own log.
        QCOMPARE(coreLogLines(path), linesBefore + 1);
        QVERIFY2(!warnings.join('\n').contains(path), qPrintable(warnings.join('\n')));
        QVERIFY(document);
        // The document is usable but starts empty, so the write below gives it a new root.
        QVERIFY(!static_cast<CCoreXmlDocument*>(document)->Root());
        QCOMPARE(notices, QStringList{path});
        write(document, create(document, nullptr, "Root"), {item("LASTLOGIN", "", 0)});
        // Nothing is known about the bytes of a file that cannot be opened:
        // it stays where it is, whole, and is not saved over. The close says
        // so to its sender (what was written to the document is not in the
        // file), as for any save that left the file as it was; the user, told
        // at the read, hears nothing more.
        QCOMPARE(m_core->HandleMessage(CORE_CLOSE_XML, w(document), 0), unreadable ? 1 : 0);
        // Taken off only after the close, so a second notice sent while saving would have been
        // recorded.
        fx::SetBrokenFileNoticeHook(nullptr);
        QCOMPARE(notices, QStringList{path});
        if (unreadable) {
            // The test needs the read right back to compare the bytes.
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
            QCOMPARE(readFile(path), bytes);
            // Nothing was moved aside in this row, so the older kept file was not pushed back
            // either.
            QCOMPARE(readFile(path + ".broken"), QByteArray("older"));
            return;
        }
        // The damaged bytes take the .broken name, and the file that had it moves to .broken.1.
        QCOMPARE(readFile(path + ".broken"), bytes);
        QCOMPARE(readFile(path + ".broken.1"), QByteArray("older"));
        QVERIFY(readFile(path).contains("LASTLOGIN"));
    }

    // A document the read could not open (here: no descriptor left, as with
    // a file the user may not read) is left as it is for the run: a later
    // document opened only to write it (the workspace at the close) does not
    // save over it, and the user, told at the read, is not told again.
    void fileLeftUnreadIsNotSavedByAWriteOnlyDocument()
    {
        const QString path = m_dir->filePath("quarneDesk.vqd");
        QVERIFY(writeBytes(path, goodDocument()));
        notices.clear();
        fx::SetBrokenFileNoticeHook(&noteBrokenFile);
        void* unread = nullptr;
        {
            rlimit saved;
            QCOMPARE(::getrlimit(RLIMIT_NOFILE, &saved), 0);
            // dup() returns the lowest free descriptor, which tells how many are in use without a
            // gap.
            const int lowest = ::dup(0);
            ::close(lowest);
            // A soft limit equal to that number blocks new descriptors: with 0 to 6 in use, lowest
            // is 7 and descriptor 7 may not be handed out. Files already open are unaffected. The
            // hard limit stays as it was, because an ordinary process could not raise it again.
            const rlimit none{rlim_t(lowest), saved.rlim_max};
            QCOMPARE(::setrlimit(RLIMIT_NOFILE, &none), 0);
            unread = open(path, false);
            ::setrlimit(RLIMIT_NOFILE, &saved);
        }
        QVERIFY(unread);
        QVERIFY(!static_cast<CCoreXmlDocument*>(unread)->Root());
        // Nothing was written to this document, so there is nothing to save and the close
        // succeeds.
        QCOMPARE(m_core->HandleMessage(CORE_CLOSE_XML, w(unread), 0), 0);
        QCOMPARE(notices, QStringList{path});

        void* writer = open(path, true);
        QVERIFY(writer);
        write(writer, create(writer, nullptr, "MainWindow"), {item("Width", "600", 0)});
        // The core remembers the unread path beyond the life of the first document, so this save
        // is refused with 1.
        QCOMPARE(m_core->HandleMessage(CORE_CLOSE_XML, w(writer), 0), 1);
        QCOMPARE(readFile(path), goodDocument());
        QCOMPARE(notices, QStringList{path});

        // The descriptors are back: a document that reads the file itself
        // knows its bytes, and saves it as usual.
        void* reader = open(path, false);
        fx::SetBrokenFileNoticeHook(nullptr);
        QVERIFY(reader);
        // The node pointer serves directly as the handle for write().
        CCoreXmlNode* root = static_cast<CCoreXmlDocument*>(reader)->Root();
        QVERIFY(root);
        // Replaces the value of an attribute that is already there, so finding the new one in the
        // file proves the save.
        write(reader, root, {item("LASTLOGIN", "DB654321", 0)});
        QCOMPARE(m_core->HandleMessage(CORE_CLOSE_XML, w(reader), 0), 0);
        QVERIFY2(readFile(path).contains("DB654321"), readFile(path).constData());
        QCOMPARE(notices, QStringList{path});
    }

    // A good document is read as it is: nothing moved, nobody told.
    void goodDocumentIsNotMoved()
    {
        const QString path = m_dir->filePath("mainWindow.vsd");
        QVERIFY(writeBytes(path, goodDocument()));
        notices.clear();
        fx::SetBrokenFileNoticeHook(&noteBrokenFile);
        void* document = open(path, false);
        fx::SetBrokenFileNoticeHook(nullptr);
        // A root shows that the content was parsed, not merely left unmoved.
        QVERIFY(static_cast<CCoreXmlDocument*>(document)->Root());
        m_core->HandleMessage(CORE_CLOSE_XML, w(document), 0);
        QVERIFY(notices.isEmpty());
        QVERIFY(!QFile::exists(path + ".broken"));
    }

    // A small document takes a buffer of its own size, not one of the whole
    // input limit, whatever the limit.
    void readBufferFollowsTheFile()
    {
#if defined(__SANITIZE_ADDRESS__)
        const QString path = m_dir->filePath("small.vsd");
        const QByteArray bytes = goodDocument();
        QVERIFY(writeBytes(path, bytes));
        // The hooks stay for the rest of the process, so they are installed once. The call returns
        // 0 when it fails.
        static bool hooked = false;
        if (!hooked)
            hooked = __sanitizer_install_malloc_and_free_hooks(&noteAllocation, &noteFree) != 0;
        QVERIFY(hooked);
        largestAllocation = 0;
        // Watching covers the open alone, which keeps allocations made by the test and by the
        // close out of the figure.
        watching = true;
        void* document = open(path, false);
        watching = false;
        QVERIFY(document && static_cast<CCoreXmlDocument*>(document)->Root());
        m_core->HandleMessage(CORE_CLOSE_XML, w(document), 0);
        // 1 MiB lies far above this small document and far below the 64 MiB input limit that
        // damagedDocumentIsKeptAside sets at its end.
        QVERIFY2(largestAllocation < size_t(1024 * 1024), qPrintable(QString::number(largestAllocation)));
#else
        QSKIP("the allocations are seen through the address sanitizer's hooks");
#endif
    }

private:
    // Static, like the other recorders below, because the hooks are plain function pointers
    // without an argument for the object.
    static bool watching;
    static size_t largestAllocation;
    // Runs inside the allocator, so it must not allocate memory itself; it only compares and
    // stores a number.
    static void noteAllocation(const volatile void*, size_t size)
    {
        if (watching && size > largestAllocation)
            largestAllocation = size;
    }
    // The hooks are installed as a pair, so there has to be one for freeing as well.
    static void noteFree(const volatile void*) {}
    static QStringList warnings;
    // Keeps the text of messages of all types, not just warnings.
    static void noteWarning(QtMsgType, const QMessageLogContext&, const QString& text) { warnings << text; }
    // Lines of the core's text log that name the file.
    static int coreLogLines(const QString& path)
    {
        QFile log(QStringLiteral("./temp/core.log"));
        // Before the log exists the count is 0, which serves as a valid starting point for the
        // caller's difference.
        if (!log.open(QIODevice::ReadOnly))
            return 0;
        // The closing quote is part of the search, so a line that names only the path with
        // ".broken" after it is not counted.
        return int(log.readAll().count(path.toUtf8() + "\""));
    }
    static QStringList notices;
    // Keeps only the path; one entry for each call, so a file reported twice appears twice.
    static void noteBrokenFile(const QString& path, const QString&, const QString&) { notices << path; }
    // True only if the whole array was accepted. The file is closed on return, so the core then
    // finds the complete bytes.
    static bool writeBytes(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    }
    // The form the core writes: its header and a root with one value.
    QByteArray goodDocument()
    {
        // A name of its own, so the file under test is not touched. Opening without reading makes
        // repeated calls give the same bytes, which the comparisons in the tests rely on.
        const QString path = m_dir->filePath("good.vsd");
        void* document = open(path, true);
        write(document, create(document, nullptr, "Root"), {item("LASTLOGIN", "DB123456", 0), item("COLORLOSS", "-256", 0)});
        m_core->HandleMessage(CORE_CLOSE_XML, w(document), 0);
        return readFile(path);
    }

    // Declared before the folder and the core, so it is destroyed after them.
    fxtest::TestEnvironment m_home; // private HOME and working folder for the whole run
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CCore> m_core;
};

QStringList XmlServiceTest::notices;
QStringList XmlServiceTest::warnings;
bool XmlServiceTest::watching = false;
size_t XmlServiceTest::largestAllocation = 0;

QTEST_MAIN(XmlServiceTest)
#include "tst_xmlservice.moc"
