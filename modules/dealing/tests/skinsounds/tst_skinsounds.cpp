// The dealing sounds under a skin: a skin sound whose file is there replaces
// the configured sound of its event; anything else leaves the configured one.
#include "core/app/core.h"
#include "core/testing/xercesscope.h"
#include "modkit/gui/skinterminaldata.h"
#include "modkit/module/module.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/xmlrecords.h"
#include "modkit/settings/xmlworkdata.h"
#include "modkit/testing/testenvironment.h"
#include "modules/dealing/account/listsound.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <cstring>
#include <memory>

// The skin asks the running module for its core when none was given.
CModule* GetModule()
{
    // With null here, a skin finds no core through the module, so applySkin hands it one with
    // setCore.
    return nullptr;
}

// Each data row builds a skin document through the core's own XML messages, loads it, and applies
// it to the list from configured(). Qt Test runs init() and cleanup() around every row, so no row
// sees another's files or core.
class TestSkinSounds : public QObject
{
    Q_OBJECT

    fxtest::XercesScope m_xerces;
    // Made once for the whole run. Members are destroyed in reverse order, so it outlives the core
    // and the folder below.
    std::unique_ptr<fxtest::TestEnvironment> m_env;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CCore> m_core;

    QString skinFolder() const { return m_dir->filePath("skins/green"); }

    // A skin document whose dealing section names the given sound files.
    QString makeSkin(const QMap<QString, QString>& sounds)
    {
        QDir().mkpath(skinFolder());
        const QString path = skinFolder() + "/green.vsd";
        coreXmlFile record;
        // Zeroing leaves document null for the check after the open, and ends the path, since the
        // copy below brings no terminator.
        std::memset(&record, 0, sizeof(record));
        std::memcpy(record.path, path.utf16(), size_t(path.size()) * 2);
        SendMessageCallback(m_core.get(), CORE_OPEN_XML, reinterpret_cast<FX_WPARAM>(&record), 1);
        if (!record.document)
            return QString();
        {
            // The inner block destroys these node objects before the document they work on is
            // closed.
            CXMLWorkData mainWindow(m_core.get(), record.document, "MainWindow", &SendMessageCallback);
            std::unique_ptr<CXMLWorkData> terminal(mainWindow.createNode("TERMINALQUARNE", 0));
            std::unique_ptr<CXMLWorkData> pict(terminal->createNode("PICT", 0));
            for (auto it = sounds.begin(); it != sounds.end(); ++it)
                pict->writeString(it.key().toLatin1().constData(), it.value());
            pict->writeParameters();
        }
        SendMessageCallback(m_core.get(), CORE_CLOSE_XML, reinterpret_cast<FX_WPARAM>(record.document), 0);
        return path;
    }

    // The expected lists depend on this order: items 0 to 3, with only item 2 disabled.
    static CListSound configured()
    {
        CListSound list;
        list.addData("Beginning session", "/cfg/login.wav", SSE_LOGIN, true);
        list.addData("Get price", "/cfg/price.wav", SSE_TAKE_PRICE, true);
        list.addData("Error", "/cfg/error.wav", SSE_ERROR, false);
        list.addData("Unknown", "/cfg/other.wav", 10, true);
        return list;
    }

private slots:
    void initTestCase() { m_env.reset(new fxtest::TestEnvironment()); }
    void init()
    {
        m_dir.reset(new QTemporaryDir());
        QVERIFY(m_dir->isValid());
        m_core.reset(new CCore());
        // This setting is static and would outlast the test, so cleanup() puts null back.
        CSkinTerminalData::setCommonDataSource([](SkinCommonData&) { return false; });
    }
    void cleanup()
    {
        CSkinTerminalData::setCommonDataSource(nullptr);
        // The core goes while the folder still exists; resetting m_dir deletes the folder from
        // disk.
        m_core.reset();
        m_dir.reset();
    }

    void applySkin_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("fileThere");
        QTest::addColumn<QStringList>("expected"); // paths of the four items; "@" is the skin folder

        const QStringList unchanged{"/cfg/login.wav", "/cfg/price.wav", "/cfg/error.wav", "/cfg/other.wav"};
        QTest::newRow("skin sound replaces login")
            << "SSE_LOGIN"
            << "in.wav" << true << QStringList{"@/in.wav", "/cfg/price.wav", "/cfg/error.wav", "/cfg/other.wav"};
        // Being switched off does not protect a path: item 2 becomes "@/err.wav" and stays
        // disabled.
        QTest::newRow("skin sound replaces a disabled item")
            << "SSE_ERROR"
            << "err.wav" << true << QStringList{"/cfg/login.wav", "/cfg/price.wav", "@/err.wav", "/cfg/other.wav"};
        QTest::newRow("price event by its own code")
            << "SSE_TAKE_PRICE"
            << "tick.wav" << true << QStringList{"/cfg/login.wav", "@/tick.wav", "/cfg/error.wav", "/cfg/other.wav"};
        // Differs from the first row only in the absent file, so the result rests on that file
        // alone.
        QTest::newRow("skin file missing") << "SSE_LOGIN"
                                           << "in.wav" << false << unchanged;
        // No file is written despite the true flag, because applySkin() skips empty values.
        QTest::newRow("empty skin key") << "SSE_LOGIN"
                                        << "" << true << unchanged;
        // The file exists, but no configured item carries this event.
        QTest::newRow("sound of another event") << "SSE_LOGOUT"
                                                << "out.wav" << true << unchanged;
    }
    void applySkin()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, fileThere);
        QFETCH(QStringList, expected);

        // The sound file is written before makeSkin() runs, so the folder must be made here too.
        QDir().mkpath(skinFolder());
        if (fileThere && !value.isEmpty()) {
            // The file closes at the end of this block, so its bytes are on disk before the skin
            // loads.
            QFile file(skinFolder() + "/" + value);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("RIFF");
        }
        CSkinTerminalData skin;
        skin.setCore(m_core.get(), &SendMessageCallback);
        QCOMPARE(skin.LoadSkin(makeSkin({{key, value}}), "green"), 0);

        CListSound list = configured();
        list.ApplySkinData(&skin);
        // A wrong size ends the test here, before the loop indexes past the list.
        QCOMPARE(int(list.items.size()), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(list.items[size_t(i)].path, QString(expected.at(i)).replace("@", skinFolder()));
        // The switches are the user's, whatever the skin.
        QVERIFY(list.items[0].enabled);
        QVERIFY(!list.items[2].enabled);
        QCOMPARE(list.pathFor(SSE_LOGIN), list.items[0].path);
        // Empty in every row, even when the skin has just replaced this item's path, because the
        // item is disabled.
        QVERIFY(list.pathFor(SSE_ERROR).isEmpty());
    }

    void withoutSkinNothingChanges()
    {
        CListSound list = configured();
        list.ApplySkinData(nullptr);
        QCOMPARE(list.items[0].path, QStringLiteral("/cfg/login.wav"));
        // A skin object on which LoadSkin was never called must act like the null pointer above.
        CSkinTerminalData builtIn;
        list.ApplySkinData(&builtIn);
        QCOMPARE(list.items[1].path, QStringLiteral("/cfg/price.wav"));
        QCOMPARE(list.items[3].path, QStringLiteral("/cfg/other.wav"));
    }
};

QTEST_MAIN(TestSkinSounds)
#include "tst_skinsounds.moc"
