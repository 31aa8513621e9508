// The written form of the core's XML documents, byte for byte, and the
// backup rule of their files.
#include "core/xml/xmldocument.h"
#include "core/xml/xmlprotector.h"
#include "modkit/records/xmlrecords.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include "modkit/testing/fxtestfiles.h"

#include <xercesc/util/PlatformUtils.hpp>

#include <sys/resource.h>
#include <csignal>

namespace {
const QByteArray declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?tolmar subst=\"1.0\"?>\n";

} // namespace

class XmlFormatTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        xercesc::XMLPlatformUtils::Initialize();
        QVERIFY(m_home.isValid());
        qputenv("HOME", m_home.path().toLocal8Bit());
    }
    void cleanupTestCase() { xercesc::XMLPlatformUtils::Terminate(); }
    void init()
    {
        m_dir.reset(new QTemporaryDir());
        QVERIFY(m_dir->isValid());
    }

    void savedFileIsByteExact()
    {
        const QString path = m_dir->filePath("mainWindow.vsd");
        {
            CCoreXmlDocument document(path, true);
            CCoreXmlNode* root = document.CreateElement(nullptr, "MainWindow", 0);
            CCoreXmlNode* desktop = document.CreateElement(root, "MainDesktop", 0);
            // Added out of order: the file lists attributes by name.
            desktop->AddAttribute(document.NewAttribute("NAME_SELECT", "Start.vqd"));
            desktop->AddAttribute(document.NewAttribute("NAME_LAST", "Start.vqd"));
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

    void namesAndValuesAreEscaped_data()
    {
        QTest::addColumn<QString>("elementName");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("writtenName");
        QTest::addColumn<QByteArray>("writtenValue");
        QTest::addColumn<QString>("readBack");
        QTest::newRow("space in name") << "Window 1"
                                       << "v" << QByteArray("Window_32_1") << QByteArray("v") << QString();
        QTest::newRow("three spaces") << "ABCDE F G H"
                                      << "v" << QByteArray("ABCDE_32_F_32_G_32_H") << QByteArray("v") << QString();
        QTest::newRow("unsafe characters") << "a!\"#$%&'()*+,-/:;<=>?@\\^`|~z"
                                           << "v"
                                           << QByteArray("a_33__34__35__36__37__38__39__40__41__42__43__44__45__47__58_"
                                                         "_59__60__61__62__63__64__92__94__96__124__126_z")
                                           << QByteArray("v") << QString();
        // Brackets have no code: such a name makes a file the reader refuses.
        QTest::newRow("safe characters") << "a.b_c9"
                                         << "v" << QByteArray("a.b_c9") << QByteArray("v") << QString();
        QTest::newRow("division sign") << QString("x") + QChar(247) << "v" << QByteArray("x_-9_") << QByteArray("v")
                                       << QString();
        QTest::newRow("ampersand") << "E"
                                   << "a&b" << QByteArray("E") << QByteArray("a&amp;b") << QString();
        // The text of an entity itself is unescaped once more on reading.
        QTest::newRow("entity text") << "E"
                                     << "&amp;" << QByteArray("E") << QByteArray("&amp;amp;") << QString("&");
        QTest::newRow("space") << "E"
                               << "a b" << QByteArray("E") << QByteArray("a&amp;nbsp;b") << QString();
        QTest::newRow("line feed") << "E"
                                   << "a\nb\rc" << QByteArray("E") << QByteArray("a&#10;b&#13;c") << QString();
        QTest::newRow("marks") << "E"
                               << "<'\"!>" << QByteArray("E") << QByteArray("&lt;&apos;&quot;&#33;&gt;") << QString();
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
        CCoreXmlNode* child = reread.Root()->FirstChild(elementName);
        QVERIFY(child);
        QCOMPARE(child->FindAttribute("V")->value, readBack.isNull() ? value : readBack);
    }

    void nameCodesDecode_data()
    {
        QTest::addColumn<QString>("coded");
        QTest::addColumn<QString>("decoded");
        QTest::newRow("two digits") << "a_32_b"
                                    << "a b";
        QTest::newRow("three digits") << "a_124_b"
                                      << "a|b";
        QTest::newRow("three digits modulo") << "a_321_b"
                                             << "aAb";
        QTest::newRow("signed codes") << "_-41__-9_" << QString(QChar(215)) + QChar(247);
        QTest::newRow("adjacent") << "_32__32_"
                                  << "  ";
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

    void codingTwiceLosesTheMultiplicationSign()
    {
        const QString times = QString("a") + QChar(215);
        QCOMPARE(EncodeNameCodes(times), QString("a_-41_"));
        QCOMPARE(EncodeNameCodes(EncodeNameCodes(times)), QString("a__45_41_"));
        QVERIFY(DecodeNameCodes(EncodeNameCodes(EncodeNameCodes(times))) != times);
    }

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
        QCOMPARE(document.CreateElement(nullptr, "Root", 0), root);
        CCoreXmlNode* a = document.CreateElement(root, "X", 0);
        QCOMPARE(document.CreateElement(root, "X", 0), a);
        QCOMPARE(document.CreateElement(root, "X", 2), a);
        CCoreXmlNode* b = document.CreateElement(root, "X", 1);
        QVERIFY(b != a);
        QCOMPARE(root->ChildElementCount(), 2);
        // Names given here are coded before they are stored.
        QCOMPARE(document.CreateElement(root, "Window 1", 0)->Name(), QString("Window_32_1"));
        QCOMPARE(document.FindElement(nullptr, "Root"), root);
        QVERIFY(!document.FindElement(nullptr, "Other"));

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
        QCOMPARE(readFile(path), declaration + "<Other>\n</Other>\n");
    }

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
            document.CreateElement(document.CreateElement(nullptr, "Root", 0), "Child", 0);
        }
        QVERIFY(!QFile::exists(path));
    }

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

        const QString path = m_dir->filePath(fileName);
        writeFile(path, "previous");
        writeFile(m_dir->filePath(backupName), "stale backup");
        CCoreXmlDocument document(path, true);
        document.CreateElement(nullptr, "Root", 0);
        document.SetUnchanged(false);
        QVERIFY(document.Save(QString()));
        QCOMPARE(readFile(path), declaration + "<Root>\n</Root>\n");
        QVERIFY(!QFile::exists(m_dir->filePath(backupName)));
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

    void failedWriteKeepsPreviousUnderBackup()
    {
        const QString path = m_dir->filePath("big.vdd");
        writeFile(path, "previous content");
        CCoreXmlDocument document(path, true);
        CCoreXmlNode* root = document.CreateElement(nullptr, "Root", 0);
        root->AddAttribute(document.NewAttribute("V", QString(200000, 'x')));
        document.SetUnchanged(false);
        bool saved;
        {
            FileSizeLimit limit(4096);
            saved = document.Save(QString());
        }
        QVERIFY(!saved);
        QCOMPARE(readFile(m_dir->filePath("big.bak")), QByteArray("previous content"));
        // The document in memory is unchanged and a later write succeeds.
        QVERIFY(document.Save(QString()));
        QVERIFY(!QFile::exists(m_dir->filePath("big.bak")));
        QVERIFY(readFile(path).startsWith(declaration + "<Root\n  V=\"xxx"));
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
        QByteArray copy(length, '\x7f');
        document.CopyBuffer(copy.data());
        QCOMPARE(copy, document.TextBuffer());
        const QString text = QTextCodec::codecForName("UTF-16")->toUnicode(copy);
        QCOMPARE(text,
                 QString("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n\n<R\n  a=\"1&amp;nbsp;2\">\n</R>\n") +
                     QChar(0) + QChar(0));
    }

private:
    QTemporaryDir m_home;
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_MAIN(XmlFormatTest)
#include "tst_xmlformat.moc"
