// The dealing settings through a settings document of the real core: the
// defaults of an empty node, the remembered login with "MEMNUMACCOUNT", the
// main window's list of logins, and the sounds.
#include "core/app/core.h"
#include "core/testing/xercesscope.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/settings/xmlworkdata.h"
#include "modkit/testing/testenvironment.h"
#include "modules/dealing/idsproperty.h"
#include "modules/dealing/tests/common/recordingsession.h"

#include <QtTest>

#include <cstring>
#include <memory>

namespace {
// A main window that remembers two logins.
int answerAsMainWindow(void* target, int message, FX_WPARAM wparam, FX_LPARAM lparam)
{
    // The cast comes before the message is known, so the pointer means a login list only under the
    // two messages tested below. Both conditions test the message first, so another message's
    // wparam is not dereferenced here.
    auto* list = reinterpret_cast<mwiListLastLogin*>(wparam);
    if (message == MWI_GET_COUNT_LIST_LAST_LOGIN && list) {
        list->count = 2;
        return 0;
    }
    // This answers the second half of a two-step query: the caller learns the count of 2, then
    // passes entries with room for them. At most list->count names are copied, so a caller with
    // room for one gets just "first". The inner loop ends on the terminating zero without copying
    // it, so the caller's entries must be zeroed beforehand.
    if (message == MWI_GET_LIST_LAST_LOGIN && list && list->entries) {
        const char16_t* names[] = {u"first", u"second"};
        for (int i = 0; i < 2 && i < list->count; ++i)
            for (int k = 0; names[i][k]; ++k)
                list->entries[i][k] = names[i][k];
        return 0;
    }
    // Other messages go on to the recording sender, so the settings code gets the same replies as
    // under the plain recording host.
    return dealingtest::CRecordingSend::Send(target, message, wparam, lparam);
}

class CHost : public dealingtest::CRecordingHost
{
public:
    FX_MESSAGE_CALLBACK SendCallback() const override { return &answerAsMainWindow; }
};
} // namespace

class TestDealSettings : public QObject
{
    Q_OBJECT
    fxtest::XercesScope xerces;
    std::unique_ptr<fxtest::TestEnvironment> env;
    std::unique_ptr<CCore> core;
    // This handle belongs to the core: init() gets it from CORE_OPEN_XML, and cleanup() must hand
    // it back while the core still exists.
    void* document = nullptr;

    // Each call wraps the same open document anew. A test that writes through one wrapper and
    // reads through the next therefore checks what reached the document, not what a wrapper
    // remembers.
    std::unique_ptr<CXMLWorkData> root()
    {
        return std::make_unique<CXMLWorkData>(core.get(), document, "IDS_QUARNE", &SendMessageCallback);
    }

private slots:
    // Runs before each test function and each data row, so every one begins with a new folder and
    // a document that holds no settings yet.
    void init()
    {
        env = std::make_unique<fxtest::TestEnvironment>();
        QVERIFY(env->IsValid());
        core = std::make_unique<CCore>();
        core->SetPaths(env->Path() + "/root", env->Home());
        const QString path = env->Path() + "/idsQuarne.vdd";
        coreXmlFile file;
        std::memset(&file, 0, sizeof(file));
        // size() counts UTF-16 units of two bytes, hence the factor 2. The terminating zero is not
        // copied; it comes from the memset above, which also makes document null until the core
        // fills it in.
        std::memcpy(file.path, path.utf16(), size_t(path.size()) * 2);
        SendMessageCallback(core.get(), CORE_OPEN_XML, reinterpret_cast<FX_WPARAM>(&file), 1);
        document = file.document;
        QVERIFY(document);
    }
    void cleanup()
    {
        // The order matters: the document is closed through the core that opened it, then the core
        // goes, and last the environment whose folder the core's paths point into.
        SendMessageCallback(core.get(), CORE_CLOSE_XML, reinterpret_cast<FX_WPARAM>(document), 0);
        core.reset();
        env.reset();
    }

    void anEmptyDocumentGivesTheDefaults()
    {
        dealingtest::CRecordingHost host;
        CIdsProperty settings;
        // Both fields are moved off their defaults first, so the checks show that reading an empty
        // node puts the defaults back instead of leaving the fields as they were.
        settings.showNumAccount = false;
        settings.colorLoss = 5;
        settings.ReadData(root().get());
        QVERIFY(settings.showNumAccount && settings.showStateAccount && settings.memNumAccount);
        QVERIFY(settings.savePlaceWin && settings.showBanner && settings.showWizard);
        QCOMPARE(settings.colorProfit, -16269804);
        QCOMPARE(settings.colorLoss, -65536);
        QCOMPARE(settings.lastLogin, QString());
        QCOMPARE(int(settings.sounds.items.size()), 9);
        QVERIFY(settings.sounds.enabledSounds);
        settings.ReadData(nullptr); // nothing happens
    }

    void rememberedLogin_data()
    {
        QTest::addColumn<bool>("remember");
        QTest::addColumn<QString>("stored");
        QTest::newRow("remembered") << true << QStringLiteral("demo");
        QTest::newRow("not remembered") << false << QString();
    }
    void rememberedLogin()
    {
        QFETCH(bool, remember);
        QFETCH(QString, stored);
        dealingtest::CRecordingHost host;
        CIdsProperty settings;
        settings.memNumAccount = remember;
        settings.lastLogin = QStringLiteral("demo");
        settings.WriteData(root().get());
        // Writing keeps the login in memory only while it is remembered.
        QCOMPARE(settings.lastLogin, stored);
        CIdsProperty read;
        // The stale "old" must go in both rows: it becomes "demo" when the login was remembered
        // and empty when it was not.
        read.lastLogin = QStringLiteral("old");
        read.ReadData(root().get());
        QCOMPARE(read.memNumAccount, remember);
        QCOMPARE(read.lastLogin, stored);
    }

    void theMainWindowsLoginsAreListedOnce()
    {
        CHost host;
        CIdsProperty settings;
        // The second read goes into the same object. If reading appended to the list without
        // emptying it, four names would stand there instead of two.
        settings.ReadData(root().get());
        settings.ReadData(root().get());
        QCOMPARE(settings.lastLogins, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    }

    void soundsRoundTrip()
    {
        dealingtest::CRecordingHost host;
        CIdsProperty settings(QStringLiteral("/snd"));
        // pathFor() counts elements from 1 while items counts from 0, so element 8 is items[7].
        // Below, disabling items[1] silences element 2, and the path put in items[0] is found
        // under element 1.
        QCOMPARE(settings.sounds.pathFor(8), QStringLiteral("/snd/ConfMinus.wav"));
        settings.sounds.items[1].enabled = false;
        settings.sounds.items[0].path = QStringLiteral("/other/start.wav");
        settings.WriteData(root().get());
        CIdsProperty read(QStringLiteral("/snd"));
        read.ReadData(root().get());
        QCOMPARE(read.sounds.pathFor(1), QStringLiteral("/other/start.wav"));
        QCOMPARE(read.sounds.pathFor(2), QString());
        // The general switch outranks the single entries: element 1 is written with its path
        // "/other/start.wav", yet pathFor(1) is empty once enabledSounds has been read back as
        // false.
        read.sounds.enabledSounds = false;
        read.WriteData(root().get());
        CIdsProperty silent;
        silent.ReadData(root().get());
        QVERIFY(!silent.sounds.enabledSounds);
        QCOMPARE(silent.sounds.pathFor(1), QString());
    }
};

QTEST_MAIN(TestDealSettings)
#include "tst_dealsettings.moc"
