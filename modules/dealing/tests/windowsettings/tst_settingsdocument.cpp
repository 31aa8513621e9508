// The dealing widget's start settings in the module's settings document
// ("Temp/idsQuarne.vdd" under the main window's work folder), with the
// plug-in's module object on a scripted core whose XML requests a real core
// serves: what a widget reads at construction, what saving writes, dialog
// places only while they are kept, and no document without a work folder.
#include "core/app/core.h"
#include "core/testing/xercesscope.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/corerecords.h"
#include "modkit/records/interfacenames.h"
#include "modkit/settings/xmlworkdata.h"
#include "modkit/testing/fakecore.h"
#include "modkit/testing/testenvironment.h"
#include "modules/dealing/deal/basedeal.h"
#include "modules/dealing/idsmodule.h"
#include "modules/dealing/modalseam.h"
#include "modules/dealing/session/idsobject.h"
#include "modules/dealing/soundplayer.h"
#include "modules/dealing/window/mynowork.h"
#include "modules/dealing/window/mypositionform.h"
#include "modules/dealing/window/widgetidsstandart.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {
void* const MainWindow = reinterpret_cast<void*>(0x6000);
} // namespace

class TestSettingsDocument : public QObject
{
    Q_OBJECT
    fxtest::XercesScope xerces;
    std::unique_ptr<fxtest::TestEnvironment> env;
    std::unique_ptr<CCore> xml;
    std::unique_ptr<fxtest::CFakeCore> core;
    std::unique_ptr<CIdsModule> module;
    QString workFolder;

    // withMainWindow: the main window exists and names its work folder.
    void startModule(bool withMainWindow)
    {
        core = std::make_unique<fxtest::CFakeCore>();
        module = std::make_unique<CIdsModule>();
        core->Answer(CORE_REGISTER_INTERFACE, [](void*, FX_WPARAM w, FX_LPARAM) {
            reinterpret_cast<coreNameInterface*>(w)->pointer = reinterpret_cast<void*>(0x900);
            return 0;
        });
        core->Answer(CORE_GET_INTERFACE, [withMainWindow](void*, FX_WPARAM w, FX_LPARAM) {
            auto* key = reinterpret_cast<coreNameInterface*>(w);
            if (withMainWindow && std::strcmp(key->type, iface::MainWindow) == 0 && key->pointer)
                *static_cast<void**>(key->pointer) = MainWindow;
            return 0;
        });
        const QString folder = workFolder;
        core->Answer(MWI_GET_WORK_FOLDER, [folder](void* target, FX_WPARAM w, FX_LPARAM) {
            if (target == MainWindow && w)
                std::memcpy(reinterpret_cast<void*>(w), folder.utf16(), size_t(folder.size()) * 2);
            return 0;
        });
        // The settings document lives in a real core.
        for (int message : {CORE_OPEN_XML, CORE_CLOSE_XML, CORE_CLEAR_NODE, CORE_CREATE_NODE, CORE_READ_PARAMETERS,
                            CORE_WRITE_PARAMETERS, CORE_GET_PARAMETER_SIZES, CORE_GET_COUNT_PARAMETERS})
            core->Answer(message, [this, message](void*, FX_WPARAM w, FX_LPARAM l) {
                return SendMessageCallback(xml.get(), message, w, l);
            });
        core->Attach(*module);
        module->ReceiveMessageWrap(nullptr, CORE_CREATE_INTERFACE, 0, 0);
        module->ReceiveMessageWrap(nullptr, CORE_START_MODULE, 0, 0);
    }

    // The workspace the core writes at Exit and reads at the next start.
    void* workspace = nullptr;
    void openWorkspace(bool fresh)
    {
        const QString path = env->Path() + "/workspace.xml";
        coreXmlFile file;
        std::memset(&file, 0, sizeof(file));
        std::memcpy(file.path, path.utf16(), size_t(path.size()) * 2);
        SendMessageCallback(xml.get(), CORE_OPEN_XML, reinterpret_cast<FX_WPARAM>(&file), fresh ? 1 : 0);
        workspace = file.document;
    }
    void closeWorkspace()
    {
        SendMessageCallback(xml.get(), CORE_CLOSE_XML, reinterpret_cast<FX_WPARAM>(workspace), 0);
        workspace = nullptr;
    }
    std::unique_ptr<CXMLWorkData> workspaceFrame()
    {
        return std::make_unique<CXMLWorkData>(xml.get(), workspace, "FRAME", &SendMessageCallback);
    }

    // One run of the terminal: the widget built and the workspace read, a
    // login on account that the dealer accepts, then an Exit (the
    // workspace written) or a crash (nothing more written).
    void run(const QString& account, bool exit)
    {
        openWorkspace(false);
        CWidgetIdsStandart widget;
        widget.Serialize(workspaceFrame().get(), 1);
        CMyNoWork* page = widget.findChild<CMyPositionForm*>()->loginPage();
        page->rememberBox()->setChecked(true);
        page->loginField()->setEditText(account);
        page->AtOk();
        if (exit)
            widget.Serialize(workspaceFrame().get(), 0);
        closeWorkspace();
    }

    QByteArray documentText() const
    {
        QFile file(workFolder + "/Temp/idsQuarne.vdd");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void init()
    {
        env = std::make_unique<fxtest::TestEnvironment>();
        QVERIFY(env->IsValid());
        workFolder = env->Path() + "/work";
        QVERIFY(QDir().mkpath(workFolder + "/Temp"));
        xml = std::make_unique<CCore>();
        xml->SetPaths(env->Path() + "/root", env->Home());
        dealing::setSoundPlayer([](int, const QString&) {});
        dealing::setModalRunner([](QDialog&) { return 0; });
    }
    void cleanup()
    {
        if (module)
            module->ReceiveMessageWrap(nullptr, CORE_STOP_MODULE, 0, 0);
        module.reset();
        core.reset();
        xml.reset();
        env.reset();
        dealing::setModalRunner(nullptr);
        dealing::setSoundPlayer(nullptr);
    }

    // Without a work folder the path would start at the root of the file
    // system: no document is opened at all.
    void noWorkFolderNoDocument()
    {
        startModule(false);
        core->Clear();
        {
            CWidgetIdsStandart widget;
            widget.saveStartParam();
        }
        QCOMPARE(core->Count(CORE_OPEN_XML), 0);
        QCOMPARE(core->Count(CORE_CLOSE_XML), 0);
        QVERIFY(!QFile::exists(QStringLiteral("/Temp/idsQuarne.vdd")));
    }

    // Saved by one widget, read by the next one at its construction; dialog
    // places only while they are kept; a login, never a password.
    void startSettingsRoundTrip_data()
    {
        QTest::addColumn<bool>("kept");
        QTest::newRow("places kept") << true;
        QTest::newRow("places not kept") << false;
    }
    void startSettingsRoundTrip()
    {
        QFETCH(bool, kept);
        startModule(true);
        {
            CWidgetIdsStandart first;
            // Nothing saved yet: the defaults.
            QVERIFY(first.property().showNumAccount && first.property().savePlaceWin);
            QCOMPARE(core->Count(CORE_OPEN_XML), 1);
            CIdsProperty& settings = first.property();
            settings.showNumAccount = false;
            settings.showStateAccount = false;
            settings.memNumAccount = true;
            settings.lastLogin = QStringLiteral("demo");
            settings.savePlaceWin = kept;
            settings.dealType = 0;
            settings.marketRange = 12;
            first.dealDialog()->move(123, 77);
            first.saveStartParam();
        }
        const QByteArray text = documentText();
        QVERIFY(text.contains("IDSQUARNE_PROP"));
        QVERIFY(text.contains("demo"));
        QVERIFY(!text.contains("secret"));
        QCOMPARE(text.contains("PLACEMENT_WIDGET"), kept);

        CWidgetIdsStandart second;
        QVERIFY(!second.property().showNumAccount);
        QVERIFY(!second.property().showStateAccount);
        QCOMPARE(second.property().lastLogin, QStringLiteral("demo"));
        QCOMPARE(second.property().savePlaceWin, kept);
        // The execution mode chosen last comes back after a restart.
        QCOMPARE(second.property().dealType, 0);
        QCOMPARE(second.property().marketRange, 12);
        QCOMPARE(second.dealDialog()->pos() == QPoint(123, 77), kept);
    }

    // The next start shows the account of the newest login, whether the run
    // that made it ended with Exit or not.
    void newestLoginShownAtTheNextStart_data()
    {
        QTest::addColumn<QStringList>("runs"); // account, then "exit" or "crash"
        QTest::addColumn<QString>("shown");
        QTest::newRow("Exit on one account, a crash on another")
            << QStringList{"71001", "exit", "72002", "crash"} << "72002";
        QTest::newRow("a crash on one account, Exit on another")
            << QStringList{"72002", "crash", "71001", "exit"} << "71001";
        QTest::newRow("Exit, Exit") << QStringList{"72002", "exit", "71001", "exit"} << "71001";
    }
    void newestLoginShownAtTheNextStart()
    {
        QFETCH(QStringList, runs);
        QFETCH(QString, shown);
        startModule(true);
        openWorkspace(true);
        closeWorkspace();
        for (int i = 0; i + 1 < runs.size(); i += 2) {
            run(runs[i], runs[i + 1] == "exit");
            // Logins follow one another in time: the clock has moved on.
            const qint64 was = QDateTime::currentMSecsSinceEpoch();
            QTRY_VERIFY(QDateTime::currentMSecsSinceEpoch() > was);
        }
        openWorkspace(false);
        CWidgetIdsStandart next;
        next.Serialize(workspaceFrame().get(), 1);
        closeWorkspace();
        QCOMPARE(next.property().lastLogin, shown);
        QString last;
        next.session()->GetLastLogin(last);
        QCOMPARE(last, shown);
    }

    // The sounds saved and read back: nine items after every save, an item
    // switched off stays off; in a document written by hand, the later of
    // two items of one kind wins and an item without a file plays nothing.
    void soundsRoundTrip()
    {
        startModule(true);
        {
            CWidgetIdsStandart first;
            CIdsProperty& settings = first.property();
            QCOMPARE(int(settings.sounds.items.size()), 9);
            settings.sounds.items[3].enabled = false;
            settings.sounds.enabledSounds = false;
            first.saveStartParam();
            first.saveStartParam();
        }
        QByteArray text = documentText();
        QCOMPARE(text.count("<SOUNDITEM"), 9);
        QVERIFY(text.contains("ENABLESOUNDS=\"0\""));
        const int loss = text.indexOf("TYPE=\"6\"");
        QVERIFY(loss > 0);
        const int start = text.lastIndexOf("<SOUNDITEM", loss);
        const int end = text.indexOf("</SOUNDITEM>", loss) + int(std::strlen("</SOUNDITEM>"));
        QByteArray later = text.mid(start, end - start);
        QVERIFY(later.contains("FILENAME="));
        later.replace(later.indexOf("FILENAME=\""),
                      later.indexOf('"', later.indexOf("FILENAME=\"") + 10) + 1 - later.indexOf("FILENAME=\""),
                      "FILENAME=\"/later.wav\"");
        QByteArray without = text.mid(start, end - start);
        const int name = without.indexOf("FILENAME=\"");
        without.remove(name, without.indexOf('"', name + 10) + 1 - name);
        without.replace("TYPE=\"6\"", "TYPE=\"9\"");
        text.insert(text.indexOf("</SOUNDS>"), later + without);
        QFile file(workFolder + "/Temp/idsQuarne.vdd");
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();

        CWidgetIdsStandart second;
        const CListSound& sounds = second.property().sounds;
        QVERIFY(!sounds.enabledSounds);
        QVERIFY(!sounds.items[3].enabled);
        QVERIFY(sounds.items[2].enabled);
        QCOMPARE(sounds.items[5].element, 6);
        QCOMPARE(sounds.items[5].path, QStringLiteral("/later.wav"));
        QCOMPARE(sounds.items[8].element, 9);
        QCOMPARE(sounds.items[8].path, QString());
    }

    // Places in the document are not read while the trader does not keep them.
    void placesInTheDocumentAreReadOnlyWhileKept()
    {
        startModule(true);
        {
            CWidgetIdsStandart first;
            first.dealDialog()->move(123, 77);
            first.saveStartParam();
            first.property().savePlaceWin = false;
            first.saveStartParam();
        }
        QVERIFY(documentText().contains("PLACEMENT_WIDGET"));
        CWidgetIdsStandart second;
        QVERIFY(!second.property().savePlaceWin);
        QVERIFY(second.dealDialog()->pos() != QPoint(123, 77));
    }
};

QTEST_MAIN(TestSettingsDocument)
#include "tst_settingsdocument.moc"
