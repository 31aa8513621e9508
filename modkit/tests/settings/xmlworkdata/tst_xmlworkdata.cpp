// Settings nodes of a module against the real core: every value form written,
// saved to a file, read back.
#include "core/testing/xercesscope.h"
#include "core/app/core.h"
#include "modkit/records/coremessages.h"
#include "core/xml/xmldocument.h"
#include "modkit/ui/fontmanager.h"
#include "modkit/settings/xmlworkdata.h"
#include "modkit/text/unicodestring.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>


#include <cstring>
#include <memory>

namespace {
// A settings font under a table that adds two points, as the Chinese one does.
class GrowingFont : public CFxFontBase
{
public:
    GrowingFont() = default;
    // The family goes straight into the font, so the table is applied once, by setPointSize, after
    // both values are known.
    GrowingFont(const QString& family, int size)
    {
        m_font.setFamily(family);
        setPointSize(size);
    }
    int setFamily(const QString& family) override
    {
        m_font.setFamily(family);
        return apply();
    }
    // Keeps the asked size apart from the applied one: asking for 10 leaves the logical size at 10
    // and the font at 12.
    int setPointSize(int size) override
    {
        m_logicalSize = size;
        return apply();
    }

private:
    // Works from the logical size, not from the font's current one, so repeated calls don't add
    // up: 10 gives 12 however often the family changes. With a logical size of zero or less the
    // font keeps its own size, and that is what gets recorded and returned.
    int apply()
    {
        if (m_logicalSize > 0)
            m_font.setPointSize(m_logicalSize + 2);
        m_appliedSize = m_font.pointSize();
        return m_appliedSize;
    }
};
} // namespace

// Each test gets a new directory and a new core from init. A test that opens a document either
// closes it itself or leaves it in m_document, where cleanup closes it while the core still
// exists.
class XmlWorkDataTest : public QObject
{
    Q_OBJECT

    fxtest::XercesScope m_xerces; // first in, last out: every document lives inside it

    // Asks the core for a document and returns its handle, which stays null if the core fills in
    // none. With noRead the message carries 1, for a document to be written; otherwise 0, for one
    // whose file is to be read.
    void* open(const QString& path, bool noRead)
    {
        coreXmlFile record;
        // The zeroed record also supplies the terminator of the path, since the copy below takes
        // only the characters. The path must therefore be shorter than record.path.
        std::memset(&record, 0, sizeof(record));
        std::memcpy(record.path, path.utf16(), size_t(path.size()) * 2);
        SendMessageCallback(m_core.get(), CORE_OPEN_XML, reinterpret_cast<FX_WPARAM>(&record), noRead ? 1 : 0);
        return record.document;
    }
    void close(void* document)
    {
        SendMessageCallback(m_core.get(), CORE_CLOSE_XML, reinterpret_cast<FX_WPARAM>(document), 0);
    }

    // Writes through one node, saves the document, opens it again and
    // answers the node as read from the file.
    std::unique_ptr<CXMLWorkData> roundTrip(const std::function<void(CXMLWorkData&)>& writer)
    {
        const QString path = m_dir->filePath("settings.vdd");
        // With no earlier file left over, what is read back can only come from this writer.
        QFile::remove(path);
        void* document = open(path, true);
        {
            // The inner scope ends the writing node before its document is closed.
            CXMLWorkData node(m_core.get(), document, "Settings", &SendMessageCallback);
            writer(node);
            // Hands the root node's own values to the core. Child nodes made by the writer need
            // their own call, as childNodesAndFonts does.
            node.writeParameters();
        }
        close(document);
        // The reopened document belongs to m_document, so cleanup closes it after the test's local
        // node is gone. There is room for one document only, so call roundTrip once per test.
        m_document = open(path, false);
        return std::make_unique<CXMLWorkData>(m_core.get(), m_document, "Settings", &SendMessageCallback);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // Set before init creates the first core, so that whatever looks up the home directory
        // lands in a temporary one.
        qputenv("HOME", m_home.path().toLocal8Bit());
    }
    void init()
    {
        m_dir.reset(new QTemporaryDir());
        QVERIFY(m_dir->isValid());
        m_core.reset(new CCore());
        m_document = nullptr;
    }
    void cleanup()
    {
        // Closing is a message to the core, so it has to come before the core is destroyed.
        if (m_document)
            close(m_document);
        m_core.reset();
    }

    void valueForms()
    {
        // Quotes, angle brackets, an ampersand, a line break and double spaces are what XML would
        // reject or normalise in an attribute if they were stored without escaping.
        const QString unicode = QString::fromUtf8("Grüße € \"q\" <a&b> 'x' !\r\n  two  spaces");
        const unsigned short wide[] = {'w', 0x4e2d, ' ', 'x', 0};
        auto node = roundTrip([&](CXMLWorkData& n) {
            n.writeString("qstring", unicode);
            n.writeString("wide", wide);
            // The cast picks the UTF-16 overload. A null text is stored as an empty value, so the
            // read below gives "" and not its default.
            n.writeString("nullWide", static_cast<const unsigned short*>(nullptr));
            n.writeString("ascii", "plain text");
            n.writeInteger("int", -123456);
            n.writeInt64("int64", Q_INT64_C(-9223372036854775807));
            // Object addresses are kept as full 64-bit numbers.
            n.writeInt64("address", qint64(reinterpret_cast<intptr_t>(this)));
            n.writeBool("yes", true);
            n.writeBool("no", false);
            n.writeDouble("double", 1.0 / 3.0, 17);
            n.writeFloat("float", 1.23456789f, 8);
            n.writeFloat("half", 0.5f, 8);
            n.writeColor("red", QColor(255, 0, 0));
            n.writeColor("white", Qt::white);
            n.writeColor("black", Qt::black);
            n.writeString("long", QString(600, 'z'));
            n.writeString("atEdge", QString(254, 'e'));
        });
        QString text;
        QCOMPARE(node->readString("qstring", "", text), unicode);
        unsigned short wideOut[8];
        node->readString("wide", static_cast<const unsigned short*>(nullptr), wideOut, 8);
        QCOMPARE(QString::fromUtf16(wideOut), QString::fromUtf16(wide));
        // The size counts the terminator: room for 3 units holds 'w', 0x4e2d and the zero, so the
        // text is cut after two.
        node->readString("wide", static_cast<const unsigned short*>(nullptr), wideOut, 3);
        QCOMPARE(QString::fromUtf16(wideOut), QString::fromUtf16(wide).left(2));
        QCOMPARE(node->readString("nullWide", "default", text), QString(""));
        // Six bytes hold "plain" and its terminator; the rest of "plain text" is dropped.
        char ascii[6];
        QCOMPARE(QByteArray(node->readString("ascii", "", ascii, int(sizeof(ascii)))), QByteArray("plain"));
        QCOMPARE(node->readInteger("int", 0), -123456);
        QCOMPARE(node->readInt64("int64", 0), Q_INT64_C(-9223372036854775807));
        QCOMPARE(node->readInt64("address", 0), qint64(reinterpret_cast<intptr_t>(this)));
        QCOMPARE(node->readBool("yes", false), true);
        QCOMPARE(node->readBool("no", true), false);
        QCOMPARE(node->readDouble("double", 0), 1.0 / 3.0);
        // Read as text to see the digits in the file: 1.23456789f at precision 8 is stored rounded
        // to eight significant digits, and 0.5 gets no trailing zeros.
        QCOMPARE(node->readString("float", "", text), QString("1.2345679"));
        QCOMPARE(node->readString("half", "", text), QString("0.5"));
        QCOMPARE(node->readFloat("half", 0), 0.5f);
        // Colours are stored as the signed 32-bit value of their ARGB form: opaque red is
        // 0xFFFF0000, or -65536, white 0xFFFFFFFF, or -1, and black 0xFF000000, or -16777216.
        QCOMPARE(node->readString("red", "", text), QString("-65536"));
        QCOMPARE(node->readString("white", "", text), QString("-1"));
        QCOMPARE(node->readString("black", "", text), QString("-16777216"));
        QCOMPARE(node->readColor("red", Qt::blue), QColor(255, 0, 0));
        QCOMPARE(node->readColor("white", Qt::blue), QColor(Qt::white));
        QCOMPARE(node->readString("long", "", text), QString(600, 'z'));
        QCOMPARE(node->readString("atEdge", "", text), QString(254, 'e'));
    }

    // A UTF-16 text is taken unit for unit: a leading U+FEFF is text like
    // any other, not a byte-order mark to drop.
    void utf16TextsKeepEveryUnit()
    {
        const unsigned short marked[] = {0xfeff, 'm', 0};
        // Built from the raw units because QString::fromUtf16 would take the leading U+FEFF as a
        // byte-order mark and drop it from the expected text.
        const QString expected(reinterpret_cast<const QChar*>(marked), 2);
        void* document = open(m_dir->filePath("marked.vdd"), true);
        CXMLWorkData node(m_core.get(), document, "Settings", &SendMessageCallback);
        node.writeString("marked", marked);
        QString text;
        QCOMPARE(node.readString("marked", "", text), expected);
        unsigned short out[8];
        // The default text of an absent value takes another path into the caller's buffer and must
        // keep the mark as well.
        node.readString("absent", marked, out, 8);
        QCOMPARE(QString(reinterpret_cast<const QChar*>(out), int(uslen(out))), expected);
        m_document = document;
    }

    void absentAndMalformedValues()
    {
        auto node = roundTrip([](CXMLWorkData& n) {
            n.writeString("text", "true");
            n.writeString("two", "2");
            n.writeString("mixed", "12abc");
            n.writeString("orange", "255,128,0");
            n.writeString("tooRed", "300,0,0");
            n.writeString("empty", "");
        });
        // Booleans are read as numbers: the word "true" is no number and gives false, while any
        // nonzero number such as 2 gives true.
        QCOMPARE(node->readBool("text", true), false);
        QCOMPARE(node->readBool("two", false), true);
        // The default stands in only for an absent value. "12abc" is present but malformed, so it
        // gives 0, neither the 5 passed in nor the leading 12.
        QCOMPARE(node->readInteger("mixed", 5), 0);
        QCOMPARE(node->readDouble("mixed", 5), 0.0);
        QCOMPARE(node->readInteger("absent", 5), 5);
        QCOMPARE(node->readInt64("absent", 6), qint64(6));
        QCOMPARE(node->readDouble("absent", 2.5), 2.5);
        QCOMPARE(node->readColorString("orange", Qt::blue), QColor(255, 128, 0));
        // For colour strings an empty value counts as absent and gives the default, but a
        // component above 255, as in "300,0,0", gives an invalid colour instead.
        QCOMPARE(node->readColorString("empty", Qt::blue), QColor(Qt::blue));
        QCOMPARE(node->readColorString("absent", Qt::blue), QColor(Qt::blue));
        QVERIFY(!node->readColorString("tooRed", Qt::blue).isValid());
        // An invalid default colour reads back as opaque black.
        QCOMPARE(node->readColor("absent", QColor()), QColor(0, 0, 0));
        // Defaults are cut to the buffer like stored texts: three characters and the terminator.
        char buffer[4] = "xyz";
        QCOMPARE(QByteArray(node->readString("absent", "defaultText", buffer, 4)), QByteArray("def"));
    }

    // Numbers are read in the user's form first (a decimal comma where the
    // locale has one) and then in the C form the writers use.
    void numbersInLocaleForm_data()
    {
        const QLocale german(QLocale::German, QLocale::Germany);
        const QLocale french(QLocale::French, QLocale::France);
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<double>("value");
        QTest::newRow("decimal comma") << german << "1,5" << 1.5;
        QTest::newRow("negative decimal comma") << french << "-0,25" << -0.25;
        QTest::newRow("C form where the comma is decimal") << german << "0.75" << 0.75;
        // In German the dot groups thousands, so a lenient locale parse could make this 1234. The
        // C form has to win.
        QTest::newRow("C form that looks grouped") << german << "1.234" << 1.234;
        QTest::newRow("C form in English") << english << "2.5" << 2.5;
        // The expected 0 shows a malformed value; an absent one would give the default of 9.
        QTest::newRow("comma in English is no number") << english << "1,5" << 0.0;
        QTest::newRow("exponent") << german << "1e-3" << 0.001;
        // Floats of this magnitude lie 8 apart. Eight digits would give 100004340, exactly halfway
        // between 100004336 and 100004344, and could not tell the two apart.
        QTest::newRow("float that needs nine digits") << english << "100004344" << 100004344.0;
    }
    void numbersInLocaleForm()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, stored);
        QFETCH(double, value);
        const QLocale before;
        // Set before the round trip, so the writers run under this locale too and have to produce
        // a form that reads back under it.
        QLocale::setDefault(locale);
        auto node = roundTrip([&](CXMLWorkData& n) {
            n.writeString("stored", stored);
            n.writeDouble("written", value, 17);
            n.writeFloat("writtenFloat", float(value), 8);
        });
        // All reads happen under the test locale, and the old one is restored before the first
        // comparison: a failing QCOMPARE returns at once and would leave the locale set for later
        // tests.
        const double readBack = node->readDouble("stored", 9);
        const float readBackFloat = node->readFloat("stored", 9);
        const double written = node->readDouble("written", 9);
        const float writtenFloat = node->readFloat("writtenFloat", 9);
        QLocale::setDefault(before);
        QCOMPARE(readBack, value);
        QCOMPARE(readBackFloat, float(value));
        QCOMPARE(written, value);
        // Read back as the very float written: a fuzzy compare would pass
        // its neighbour too.
        QVERIFY2(writtenFloat == float(value), qPrintable(QString::number(double(writtenFloat), 'g', 12)));
    }

    void childNodesAndFonts()
    {
        QFont font("Courier New", 13);
        font.setBold(true);
        font.setItalic(true);
        font.setUnderline(true);
        auto node = roundTrip([&](CXMLWorkData& n) {
            for (int i = 0; i < 3; ++i) {
                // The caller owns the object createNode returns. Deleting it leaves the node in
                // the document, where the loop below finds all three.
                std::unique_ptr<CXMLWorkData> child(n.createNode("Item", 1));
                QVERIFY(child);
                child->writeInteger("index", i);
                child->writeParameters();
            }
            std::unique_ptr<CXMLWorkData> other(n.createNode("Other", 0));
            other->writeInteger("index", 99);
            other->writeParameters();
            n.writeFont("Font", font);
            // Written to the parent after its children exist: saving the parent's own values must
            // not disturb them.
            n.writeInteger("own", 1);
        });
        // A lookup that finds nothing gives null, so callers must test the pointer.
        QVERIFY(!node->getNode());
        QVERIFY(!node->getFirstNode("Missing"));
        QVERIFY(!node->getNextNode());
        QList<int> indexes;
        // The parent keeps the position of the search, so the next child is asked of node, not of
        // child. The name given to getFirstNode still applies, which keeps the 99 of "Other" out
        // of the list.
        for (std::unique_ptr<CXMLWorkData> child(node->getFirstNode("Item")); child; child.reset(node->getNextNode()))
            indexes << child->readInteger("index", -1);
        QCOMPARE(indexes, QList<int>() << 0 << 1 << 2);
        QCOMPARE(node->readInteger("own", 0), 1);

        const QFont read = node->readFont("Font", QFont("Arial", 8));
        QCOMPARE(read.family(), QString("Courier New"));
        QCOMPARE(read.pointSize(), 13);
        QVERIFY(read.bold());
        QVERIFY(read.italic());
        QVERIFY(read.underline());
        QVERIFY(!read.strikeOut());

        // A font node that is absent is made empty and gives the defaults.
        const QFont fallback = node->readFont("NoFont", QFont("Arial", 8));
        QCOMPARE(fallback.family(), QString("Arial"));
        QCOMPARE(fallback.pointSize(), 8);
        QVERIFY(!fallback.bold());
        // Reading a font can change the document: nobody wrote NoFont, yet after the read above it
        // can be found as a node.
        node->readParameters();
        CXMLWorkData* empty = node->getFirstNode("NoFont");
        QVERIFY(empty);
        delete empty;
    }

    // Settings fonts keep the size the program asked for, not the one the
    // table gave the font.
    void settingsFontsKeepTheAskedSize()
    {
        GrowingFont font("Courier New", 10);
        font.font().setBold(true);
        font.font().setItalic(true);
        font.font().setStrikeOut(true);
        QCOMPARE(font.appliedPointSize(), 12);
        auto node = roundTrip([&](CXMLWorkData& n) { QCOMPARE(n.writeFont("Font", font), 0); });
        std::unique_ptr<CXMLWorkData> child(node->getFirstNode("Font"));
        QVERIFY(child);
        // If the applied 12 were stored, each save and load would add two more points: 10, 12, 14.
        QCOMPARE(child->readInteger("Size", 0), 10);
        QCOMPARE(child->readBool("Bold", false), true);

        GrowingFont target;
        const GrowingFont fallback("Arial", 7);
        node->readFont("Font", target, fallback);
        QCOMPARE(target.font().family(), QString("Courier New"));
        QCOMPARE(target.logicalPointSize(), 10);
        QCOMPARE(target.appliedPointSize(), 12);
        QCOMPARE(target.font().pointSize(), 12);
        // On the QFont weight scale used here 75 is bold and 50 is normal.
        QCOMPARE(target.font().weight(), 75);
        QCOMPARE(target.font().style(), QFont::StyleItalic);
        QVERIFY(target.font().strikeOut());
        QVERIFY(!target.font().underline());

        // An absent node gives the default font's values, its own size too.
        GrowingFont absent("Tahoma", 20);
        absent.font().setUnderline(true);
        node->readFont("NoFont", absent, fallback);
        QCOMPARE(absent.font().family(), QString("Arial"));
        QCOMPARE(absent.logicalPointSize(), 7);
        QCOMPARE(absent.appliedPointSize(), 9);
        QCOMPARE(absent.font().weight(), 50);
        QVERIFY(!absent.font().underline());

        // Without a core nothing is written and the defaults come back.
        CXMLWorkData unbound;
        // The result is 0 here as in the successful write above, so it doesn't tell whether
        // anything was stored.
        QCOMPARE(unbound.writeFont("Font", font), 0);
        GrowingFont untouched("Tahoma", 20);
        unbound.readFont("Font", untouched, fallback);
        QCOMPARE(untouched.logicalPointSize(), 7);
    }

    // A space in a value reaches the file as the core's escape of it; the
    // family read back is the plain name, whichever overload reads it. The
    // settings file of a trader holds exactly this form.
    void fontFamilyWithASpaceInTheFileForm()
    {
        auto node = roundTrip([](CXMLWorkData& n) { n.writeFont("FontBody", QFont("Courier New", 9)); });
        QFile written(m_dir->filePath("settings.vdd"));
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();
        const QString text = QTextCodec::codecForUtfText(bytes, QTextCodec::codecForName("UTF-8"))->toUnicode(bytes);
        // The core turns the space into "&nbsp;", and XML then escapes that ampersand, hence the
        // double form in the file.
        QCOMPARE(text.count(QStringLiteral("Family=\"Courier&amp;nbsp;New\"")), 1);
        QCOMPARE(node->readFont("FontBody", QFont("Arial", 8)).family(), QString("Courier New"));
        close(m_document);
        // Cleared at once, so that a check failing before the next open doesn't make cleanup close
        // the same document twice.
        m_document = nullptr;

        const QString path = m_dir->filePath("mainWindow.vsd");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?tolmar subst=\"1.0\"?>\n"
                   "<MainWindow>\n <NEWS>\n  <FontBody Family=\"Courier&amp;nbsp;New\" Size=\"9\"/>\n"
                   " </NEWS>\n</MainWindow>\n");
        file.close();
        m_document = open(path, false);
        QVERIFY(m_document);
        CXMLWorkData root(m_core.get(), m_document, "MainWindow", &SendMessageCallback);
        std::unique_ptr<CXMLWorkData> news(root.getFirstNode("NEWS"));
        QVERIFY(news);
        QCOMPARE(news->readFont("FontBody", QFont("Arial", 8)).family(), QString("Courier New"));
        GrowingFont target;
        news->readFont("FontBody", target, GrowingFont("Arial", 7));
        QCOMPARE(target.font().family(), QString("Courier New"));
        QCOMPARE(target.logicalPointSize(), 9);
    }

    void clearReplacesTheNode()
    {
        const QString path = m_dir->filePath("clear.vdd");
        void* document = open(path, true);
        CXMLWorkData node(m_core.get(), document, "Root", &SendMessageCallback);
        node.writeInteger("a", 1);
        node.writeInteger("b", 2);
        node.writeParameters();
        // Only the returned object is deleted. The child stays in the document and is counted with
        // a and b, which makes three.
        delete node.createNode("Child", 0);
        QCOMPARE(node.getCountParamsInTag(), 3);
        node.clearNode();
        QCOMPARE(node.getCountParamsInTag(), 0);
        node.writeInteger("c", 3);
        node.writeParameters();
        node.readParameters();
        // Only c may remain: a and b must be gone both from the document and from what the object
        // itself had collected.
        QCOMPARE(int(node.attributes().size()), 1);
        QCOMPARE(node.readInteger("a", -1), -1);
        close(document);
        QVERIFY(QFile(path).size() > 0);
    }

    void headNode()
    {
        auto node = roundTrip([](CXMLWorkData& n) {
            // An unknown handle gives empty names.
            n.writeHeadNode(reinterpret_cast<void*>(0x10));
        });
        char type[255], owner[255], name[255];
        // Filled with a nonzero byte, so an empty result proves that readHeadNode wrote the
        // terminator.
        std::memset(type, 'x', sizeof(type));
        node->readHeadNode(type, owner, name);
        QCOMPARE(QByteArray(type), QByteArray());
        QCOMPARE(QByteArray(owner), QByteArray());
    }

    void unboundObjectAsksNothing()
    {
        // Built without a core or document: counts and results are 0, nodes are null and reads
        // give the caller's default.
        CXMLWorkData node;
        QCOMPARE(node.getCountParamsInTag(), 0);
        QVERIFY(!node.createNode("X", 0));
        QCOMPARE(node.readParameters(), 0);
        QCOMPARE(node.writeParameters(), 0);
        QCOMPARE(node.readInteger("a", 4), 4);
    }

private:
    // Members are destroyed in reverse order, so a core still alive at the end goes before the
    // directories it may be using.
    QTemporaryDir m_home;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CCore> m_core;
    // Non-null exactly when cleanup still has a document to close.
    void* m_document = nullptr;
};

QTEST_MAIN(XmlWorkDataTest)
#include "tst_xmlworkdata.moc"
