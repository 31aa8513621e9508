// The list of recently used indicators: which additions it keeps, and its
// round trip through a settings document, where entries of providers that
// are not installed are dropped.
#include "modules/mainwindow/lastworkindicators.h"

#include "core/app/core.h"
#include "core/testing/xercesscope.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/interfacenames.h"
#include "modkit/settings/xmlworkdata.h"
#include "modkit/testing/testenvironment.h"

#include <QtTest>

#include <cstring>
#include <memory>

namespace {
// The addresses of these two serve as distinct provider identities for the tests that need no real
// provider.
int g_providerA = 0;
int g_providerB = 0;

INDICATOR_DESCRIPTION description(void* provider, const QString& name, int kind = 0)
{
    INDICATOR_DESCRIPTION item;
    // Zeroing the whole record supplies the closing zeros, because the copies below bring over the
    // UTF-16 units without one, at two bytes each. A name has to leave room for that zero in its
    // array, and so does the title, which is two characters longer.
    std::memset(&item, 0, sizeof(item));
    item.provider = provider;
    std::memcpy(item.name, name.utf16(), size_t(name.size()) * 2);
    const QString title = "T " + name;
    std::memcpy(item.title, title.utf16(), size_t(title.size()) * 2);
    item.kind = kind;
    return item;
}

QStringList names(const CLastWorkIndicators& list)
{
    QStringList result;
    INDICATOR_DESCRIPTION item;
    // getIndicator() returns 0 past the last entry, which ends the loop without asking for a
    // count.
    for (int i = 0; list.getIndicator(i, &item); ++i)
        result << QString::fromUtf16(item.name);
    return result;
}
} // namespace

class TestIndicators : public QObject
{
    Q_OBJECT

    fxtest::XercesScope m_xerces;

private slots:
    void additions_data();
    void additions();
    void bounds();
    void roundTrip();
};

void TestIndicators::additions_data()
{
    QTest::addColumn<int>("before"); // distinct entries added first ("I0", "I1", ...)
    QTest::addColumn<QString>("added");
    QTest::addColumn<bool>("otherProvider");
    QTest::addColumn<QStringList>("expected");

    QStringList ten;
    for (int i = 0; i < 10; ++i)
        ten << QString("I%1").arg(i);
    QTest::newRow("new entry at the end") << 2 << "X" << false << QStringList{"I0", "I1", "X"};
    QTest::newRow("same provider and name: nothing") << 3 << "I0" << false << QStringList{"I0", "I1", "I2"};
    QTest::newRow("same name, other provider") << 1 << "I0" << true << QStringList{"I0", "I0"};
    QStringList replaced = ten;
    // A full list gives up its last place, not its first: I0 to I8 stay and X takes index 9.
    replaced[9] = "X";
    QTest::newRow("full list: the tenth goes") << 10 << "X" << false << replaced;
    QTest::newRow("full list, duplicate") << 10 << "I9" << false << ten;
}

void TestIndicators::additions()
{
    QFETCH(int, before);
    QFETCH(QString, added);
    QFETCH(bool, otherProvider);
    QFETCH(QStringList, expected);

    CLastWorkIndicators list;
    for (int i = 0; i < before; ++i)
        list.addDescription(description(&g_providerA, QString("I%1").arg(i)));
    list.addDescription(description(otherProvider ? &g_providerB : &g_providerA, added));
    QCOMPARE(names(list), expected);
}

void TestIndicators::bounds()
{
    CLastWorkIndicators list;
    list.addDescription(description(&g_providerA, "One", 3));
    // The record is filled beforehand, so a refused index that still wrote to it would be noticed.
    INDICATOR_DESCRIPTION item = description(nullptr, "untouched");
    QCOMPARE(list.getIndicator(-1, &item), 0);
    QCOMPARE(list.getIndicator(1, &item), 0);
    QCOMPARE(QString::fromUtf16(item.name), QString("untouched"));
    QCOMPARE(list.getIndicator(0, &item), 1);
    QCOMPARE(item.kind, 3);
    QCOMPARE(list.getIndicator(0, nullptr), 0);
}

void TestIndicators::roundTrip()
{
    fxtest::TestEnvironment env;
    QVERIFY(env.IsValid());
    CCore core;
    core.SetPaths(env.Path() + "/root", env.Home());
    QDir().mkpath(env.Path() + "/root/share/apps/quarneforex/etc");
    // The main-window module's services are providers the core knows.
    QCOMPARE(core.LoadModule(FX_MAINWINDOW_MODULE, nullptr), 0);
    core.InitializeModules(&SendMessageCallback, &PostMessageCallback);
    core.CreateInterfaces(0, nullptr);
    // Two different real providers are needed: the callback further down finds one of them again
    // by type, owner and name and withholds the other.
    void* installed = core.FirstInterface(iface::MainMenu, iface::OwnerTolmar, iface::MainMenuObject);
    void* removed = core.FirstInterface(iface::StatusBar, iface::OwnerTolmar, iface::StatusBarObject);
    QVERIFY(installed && removed);

    const QString path = env.Path() + "/indicators.vdd";
    coreXmlFile file;
    std::memset(&file, 0, sizeof(file));
    std::memcpy(file.path, path.utf16(), size_t(path.size()) * 2);
    SendMessageCallback(&core, CORE_OPEN_XML, reinterpret_cast<FX_WPARAM>(&file), 1);
    // Opening fills in the document pointer of the record. The nodes below share it, so it is
    // closed after the last of them is gone.
    void* document = file.document;
    QVERIFY(document);

    CLastWorkIndicators saved;
    saved.addDescription(description(installed, "Moving average", 2));
    saved.addDescription(description(removed, "Gone"));
    saved.addDescription(description(installed, "", 7)); // no name: the title stands in
    {
        // Mode 0 writes the list and mode 1 reads it. The node lives in its own block, so it is
        // destroyed before the next one is made on the same document.
        CXMLWorkData node(&core, document, "Window", &SendMessageCallback);
        saved.Serialize(&node, 0);
        node.writeParameters();
    }
    // Saving again replaces the list instead of adding to it.
    {
        CXMLWorkData node(&core, document, "Window", &SendMessageCallback);
        saved.Serialize(&node, 0);
    }

    CLastWorkIndicators read;
    QStringList asked;
    {
        CXMLWorkData node(&core, document, "Window", &SendMessageCallback);
        // Saved entries identify their provider by type, owner and name, and this callback turns
        // these back into a pointer. Returning null makes the list drop the entry.
        read.Serialize(&node, 1, [&](const char* type, const char* owner, const char* name) -> void* {
            asked << QString("%1/%2/%3").arg(type, owner, name);
            // The status bar counts as not installed any more.
            return QByteArray(type) == iface::StatusBar ? nullptr : core.FirstInterface(type, owner, name);
        });
    }
    // Three questions for three saved entries: had the second save added to the first, there would
    // be six. One of the three gets null, which leaves a count of two.
    QCOMPARE(asked.size(), 3);
    QCOMPARE(asked.at(0), QString("MAINMENU/TOLMAR/toLmarMainMenu"));
    QCOMPARE(read.count(), 2);
    INDICATOR_DESCRIPTION item;
    QVERIFY(read.getIndicator(0, &item));
    QCOMPARE(item.provider, installed);
    QCOMPARE(QString::fromUtf16(item.name), QString("Moving average"));
    // The title went in as "T Moving average" and comes back equal to the name, so a single text
    // survives the round trip: the name, or the title if the name is empty. That is why the
    // nameless entry below returns with the name "T ".
    QCOMPARE(QString::fromUtf16(item.title), QString("Moving average"));
    QCOMPARE(item.kind, 2);
    QVERIFY(read.getIndicator(1, &item));
    QCOMPARE(QString::fromUtf16(item.name), QString("T "));
    QCOMPARE(item.kind, 7);

    SendMessageCallback(&core, CORE_CLOSE_XML, reinterpret_cast<FX_WPARAM>(document), 0);
    core.StopModules();
}

QTEST_MAIN(TestIndicators)
#include "tst_indicators.moc"
