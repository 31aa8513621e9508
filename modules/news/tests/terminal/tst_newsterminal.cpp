// The news module in a real core beside the real main window and a dealing
// stand-in: the news frame hosts the news component, a chart's news array is
// made through the core, and the login of the news connections follows the
// dealing accounts, computed on the GUI thread (the core's thread check
// aborts this test build otherwise).
#include "core/app/core.h"
#include "core/i18n/languagelist.h"
#include "core/i18n/translator.h"
#include "core/testing/fixturehost.h"
#include "core/testing/xercesscope.h"
#include "modkit/net/nettimings.h"
#include "modkit/records/coremessages.h"
#include "modkit/records/dealingrecords.h"
#include "modkit/records/dparecords.h"
#include "modkit/records/interfacenames.h"
#include "modkit/records/mainwindowrecords.h"
#include "modkit/testing/freeport.h"
#include "modkit/testing/testenvironment.h"
#include "modules/replayserver/gamemodefile.h"

#include "../client/scriptednewsserver.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QTreeWidget>
#include <QLabel>
#include <QLibrary>
#include <QMenu>
#include <QMainWindow>
#include <QPointer>
#include <QtTest>

#include <cstring>
#include <memory>
#include <vector>

namespace {
// Matches by class name through the meta object, so the test needs no header of the window's
// class. Null means no such window exists among the top level widgets, and start() checks for
// that.
QMainWindow* findMainWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->inherits("CMainWindow"))
            return qobject_cast<QMainWindow*>(widget);
    return nullptr;
}

// Looks an exported function up in the dealing fixture, the same library start() loads as a
// module, so calls reach the state of the running module. The temporary QLibrary does not unload
// the library when it goes, which keeps the pointer usable. A missing symbol gives null, so
// callers check the result before calling it.
template <class F> F fixtureFunction(const char* name)
{
    return reinterpret_cast<F>(QLibrary(fixturePath("fxfix_newsdealing")).resolve(name));
}
} // namespace

// Each test brings up a whole terminal with start(), and cleanup() takes it down afterwards.
// stop() followed by start(true) gives a second run on the same files and server, which is how
// saved state is tested.
class TestNewsTerminal : public QObject
{
    Q_OBJECT

    fxtest::XercesScope m_xerces;
    // Declared before the core and therefore destroyed after it, so the folders outlast whatever
    // the core still does in them.
    std::unique_ptr<fxtest::TestEnvironment> m_env;
    std::unique_ptr<CCore> m_core;
    // A QPointer, because the window deletes itself after closing: stop() waits for this to turn
    // null instead of deleting the window.
    QPointer<QMainWindow> m_window;
    std::unique_ptr<ScriptedNewsServer> m_server;

    // Again: a second run of the terminal in the same installation and home,
    // against the same server.
    // Set before start(): the interface language the core selects, after
    // reading the installation's language files; empty keeps English.
    QString m_interface;
    // Set before start(): also loads the replay module, which the game mode test needs. The test
    // that sets it must clear it again, since cleanup() leaves it alone.
    bool m_withReplay = false;

    // Writes the news configuration, then loads, initializes and starts the modules and opens the
    // main window. With again set, the environment and the server must already exist, from an
    // earlier run or made by the test itself.
    void start(bool again = false)
    {
        if (!again) {
            m_env = std::make_unique<fxtest::TestEnvironment>();
            m_server = std::make_unique<ScriptedNewsServer>();
            m_server->headlines << "0000000001 10:00:00 01/03/2011 0 0 Only";
        }
        QVERIFY(m_env->IsValid());
        const QString etc = m_env->Path() + "/root/share/apps/quarneforex/etc";
        QDir().mkpath(etc);
        QFile config(etc + "/transport.cfg");
        QVERIFY(config.open(QIODevice::WriteOnly));
        const QByteArray port = QByteArray::number(m_server->port());
        // Primary and secondary address both name the scripted server, so whichever one the client
        // picks, its requests are recorded in the same place.
        config.write("[News Server]\r\nIP=127.0.0.1\r\nPort=" + port + "\r\nSecondary IP=127.0.0.1\r\nSecondary Port=" +
                     port + "\r\n");
        config.close();
        m_core = std::make_unique<CCore>();
        m_core->SetPaths(m_env->Path() + "/root", m_env->Home());
        QCOMPARE(m_core->LoadModule(FX_MAINWINDOW_MODULE, nullptr), 0);
        QCOMPARE(m_core->LoadModule(FX_NEWS_MODULE, nullptr), 0);
        QCOMPARE(m_core->LoadModule(fixturePath("fxfix_newsdealing"), nullptr), 0);
        if (m_withReplay)
            QCOMPARE(m_core->LoadModule(FX_REPLAY_MODULE, nullptr), 0);
        // The application only borrows this translator, which belongs to the core. stop() has to
        // remove it before the core is destroyed.
        QApplication::installTranslator(m_core->Translator());
        m_core->InitializeModules(&SendMessageCallback, &PostMessageCallback);
        m_core->CreateInterfaces(0, nullptr);
        m_core->StartModules(0, nullptr);
        // After the start, so every module already holds this core's interfaces.
        if (!m_interface.isEmpty()) {
            m_core->LoadCustomization(QStringLiteral("English"));
            m_core->Languages().Load(QDir(m_core->GetFolderPath(FX_FOLDER_LANGUAGES)).absolutePath());
            m_core->SelectLanguage(m_interface, 1, false);
        }
        QCOMPARE(m_core->RunMainWindow(0, nullptr), 0);
        m_window = findMainWindow();
        QVERIFY(m_window);
    }

    // Compares the exact class name, namespace included, so the test needs no header of the news
    // module. It returns null while the window or the panel is missing, so tests can poll it until
    // the panel appears.
    QWidget* findPanel() const
    {
        if (!m_window)
            return nullptr;
        for (QWidget* widget : m_window->findChildren<QWidget*>())
            if (QByteArray(widget->metaObject()->className()) == "fx_news::CNewsWidget")
                return widget;
        return nullptr;
    }

    // Finds the frame around the panel in the same way, but needs a living main window: call it
    // after start() has succeeded.
    QWidget* findFrame() const
    {
        for (QWidget* widget : m_window->findChildren<QWidget*>())
            if (QByteArray(widget->metaObject()->className()) == "CNewsData")
                return widget;
        return nullptr;
    }

    // What 16502 answers at this moment: the selected type's index and the sound flag.
    QPair<int, int> typesOfTheFirstPanel()
    {
        // The types are read in two steps: the first message gives the count, the second fills an
        // array that the caller owns. The zeroed record leaves the count at 0 if nobody answers,
        // and qMax keeps a negative count from becoming a huge size.
        niNewsPropertyQuarne record;
        std::memset(&record, 0, sizeof(record));
        m_core->SendMessage(news(), NI_GET_TYPES_NEWS_COUNT, reinterpret_cast<FX_WPARAM>(&record), 0);
        std::vector<niNewsTypeItem> items(size_t(qMax(record.count, 0)));
        record.items = items.data();
        m_core->SendMessage(news(), NI_GET_TYPES_NEWS, reinterpret_cast<FX_WPARAM>(&record), 0);
        // Stays -1 when no type is marked as selected, which tests can tell apart from index 0, a
        // real type.
        int selected = -1;
        for (int i = 0; i < record.count; ++i)
            if (items[size_t(i)].selected == 1)
                selected = i;
        return {selected, int(record.sound)};
    }

    // Asked anew on each call, so after a restart it gives the component of the current core and
    // not a pointer from the previous one. It needs a living core.
    void* news() const { return m_core->FirstInterface(iface::WindowComponent, iface::OwnerTolmar, iface::NewsComponent); }

    // A chart's news request as the core would hand it on: the language and the range.
    int requestHistory(const char* code, int dpaToken)
    {
        // Static, so the address handed over as the array stays valid after this function returns.
        // Each index stands for a different array: requests with 0 and 1 count as two. dpaToken
        // must be from 0 to 7.
        static int tokens[8];
        auto record = std::make_unique<coreCreateIndicator>();
        std::memset(record.get(), 0, sizeof(coreCreateIndicator));
        // The language code travels in the instrument name, one 16-bit unit for each character.
        // The terminating zero is not copied; it is there because the record was cleared first.
        for (int i = 0; code[i]; ++i)
            record->instrument.name[i] = (unsigned short)code[i];
        record->dpa = &tokens[dpaToken];
        // The range in seconds since 1970: from 08:00 to 13:00 UTC on 1 March 2011, as 5 * 3600 is
        // 18000 seconds.
        coreLimitTimeForData limits{0, 1298966400, 1298966400 + 5 * 3600, 0};
        record->argument1 = reinterpret_cast<intptr_t>(&limits);
        return m_core->SendMessage(news(), CORE_CREATE_INDICATOR, reinterpret_cast<FX_WPARAM>(record.get()), 0);
    }

    // Ends the terminal as the trader does, by closing its main window.
    void stop()
    {
        // Does nothing when there is no window or core, so cleanup() can call it even if the test
        // has already stopped the terminal. The server and the environment are kept for a
        // following start(true).
        if (m_window)
            m_window->close();
        QTRY_VERIFY(m_window.isNull());
        if (m_core) {
            // The order matters: modules stop once the window is gone, then the application lets
            // go of the translator, and only then is the core that owns it destroyed.
            m_core->StopModules();
            QApplication::removeTranslator(m_core->Translator());
        }
        m_core.reset();
    }

    void setTypes(int language, int sound)
    {
        // Reads the present list first and sends the same record back with only the selection and
        // the sound flag changed, so the other fields return as the panel gave them.
        niNewsPropertyQuarne record;
        std::memset(&record, 0, sizeof(record));
        m_core->SendMessage(news(), NI_GET_TYPES_NEWS_COUNT, reinterpret_cast<FX_WPARAM>(&record), 0);
        std::vector<niNewsTypeItem> items(size_t(qMax(record.count, 0)));
        record.items = items.data();
        m_core->SendMessage(news(), NI_GET_TYPES_NEWS, reinterpret_cast<FX_WPARAM>(&record), 0);
        // Marks exactly one type and clears the rest. An index outside the list would leave no
        // type selected.
        for (int i = 0; i < record.count; ++i)
            items[size_t(i)].selected = i == language ? 1 : 0;
        record.sound = uint8_t(sound);
        m_core->SendMessage(news(), NI_SET_TYPES_NEWS, reinterpret_cast<FX_WPARAM>(&record), 0);
    }

private slots:
    // Qt Test runs this after each test, failed ones included. The terminal stops first, while its
    // server still answers and its folders still exist.
    void cleanup()
    {
        stop();
        m_server.reset();
        m_env.reset();
    }

    void newsFrameHostsTheComponent()
    {
        start();
        QVERIFY(news());
        QWidget* panel = nullptr;
        QTRY_VERIFY((panel = m_window->findChild<QWidget*>(QString(), Qt::FindChildrenRecursively)) != nullptr);
        panel = nullptr;
        for (QWidget* widget : m_window->findChildren<QWidget*>())
            if (QByteArray(widget->metaObject()->className()) == "fx_news::CNewsWidget")
                panel = widget;
        QVERIFY(panel);
        // Climbs the parent chain instead of testing the direct parent, because there are host
        // widgets between the frame and the panel.
        bool inFrame = false;
        for (QWidget* up = panel->parentWidget(); up; up = up->parentWidget())
            inFrame = inFrame || QByteArray(up->metaObject()->className()) == "CNewsData";
        QVERIFY(inFrame);
        // The line sought is written on leaving the start message, so it shows that the module got
        // through its start and not merely that it was loaded.
        QFile log(m_env->WorkFolder() + "/temp/CNewsModule.log");
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("CNewsModule::ReceiveMessageWrap CORE_START_MODULE out"));
    }

    // What the trader sees: the news frame of the real main window holds
    // the panel with the server's headlines, the newest in a one-row list
    // above the others, important ones in their own colour.
    void newsPanelInTheMainWindow()
    {
        // Read before start(), so the picture goes to the directory the test began in, whatever
        // the terminal does to the current directory.
        const QString output = QDir::currentPath();
        start();
        // Replaces the single headline that start() put on the server.
        m_server->headlines.clear();
        // Listed newest first. For i = 12 the line is "0000000022 10:22:00 01/03/2011 1 1 Headline
        // number 12", and for i = 1 the number ends in 11 and the time is 10:11:00. Adding 10
        // keeps two digits throughout, so numbers and minutes have the same width. Headlines 12,
        // 9, 6 and 3 are the important ones.
        for (int i = 12; i >= 1; --i)
            m_server->headlines << QByteArray("00000000") + QByteArray::number(10 + i) + " 10:" +
                                       QByteArray::number(10 + i) + ":00 01/03/2011 " + (i % 3 == 0 ? "1" : "0") +
                                       " 1 Headline number " + QByteArray::number(i);
        QWidget* panel = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((panel = findPanel()) != nullptr, 10000);
        QList<QTreeWidget*> lists;
        // Also refreshes lists as a side effect, so once the wait below succeeds, lists holds the
        // widgets that were just counted.
        auto rows = [&] {
            // The panel's splitter lives in the frame's host beside the panel.
            lists = panel->parentWidget()->findChildren<QTreeWidget*>();
            int total = 0;
            for (QTreeWidget* list : lists)
                total += list->topLevelItemCount();
            return total;
        };
        m_window->resize(1000, 700);
        m_window->show();
        // Twelve rows over both lists: one in the top list and eleven in the main one.
        QTRY_VERIFY_WITH_TIMEOUT(rows() >= 12, 20000);
        QCOMPARE(lists.size(), 2);
        // Tells the lists apart by row count and height, since the order in which findChildren
        // returns them says nothing about their place on screen. If the first does not fit, the
        // second is taken and the checks below decide whether that was right.
        QTreeWidget* top = lists[0]->topLevelItemCount() == 1 && lists[0]->height() < lists[1]->height() ? lists[0]
                                                                                                        : lists[1];
        QTreeWidget* main = top == lists[0] ? lists[1] : lists[0];
        QCOMPARE(top->topLevelItemCount(), 1);
        QVERIFY(top->topLevelItem(0)->text(1).endsWith("Headline number 12"));
        QVERIFY(main->isVisibleTo(m_window));
        QVERIFY(main->mapTo(m_window, QPoint(0, 0)).y() > top->mapTo(m_window, QPoint(0, 0)).y());
        const QImage picture = m_window->grab().toImage();
        picture.save(output + "/newsterminal.png");
        // Looks for one pixel of exactly this colour in a row of the grabbed picture. The row's
        // rectangle is in viewport coordinates, so it is mapped to the window first, and both
        // loops stop at the picture's edge. The leftmost 40 pixels are skipped, so a colour there
        // does not count.
        auto rowHas = [&](QTreeWidget* list, int index, const QColor& colour) {
            const QRect rect = list->visualItemRect(list->topLevelItem(index));
            const QPoint origin = list->viewport()->mapTo(m_window, rect.topLeft());
            for (int y = origin.y(); y < origin.y() + rect.height() && y < picture.height(); ++y)
                for (int x = origin.x() + 40; x < origin.x() + rect.width() && x < picture.width(); ++x)
                    if (QColor(picture.pixel(x, y)) == colour)
                        return true;
            return false;
        };
        // Headline 12 (important) on top; in the main list 11, 10, then 9 (important).
        QVERIFY(rowHas(top, 0, QColor(0, 0, 255)));
        // The plain row must lack the colour; without this check, a list painted blue throughout
        // would pass as well.
        QVERIFY(!rowHas(main, 0, QColor(0, 0, 255)));
        QVERIFY(rowHas(main, 2, QColor(0, 0, 255)));
    }

    // The news frame's type menu and sound switch reach the first panel
    // through 16502/16503 of the real core: the frame shows what the panel
    // reads, a new type makes the client ask the server for that language
    // after one restart, and the sound flag follows the switch.
    void newsFrameTypesReachThePanel()
    {
        start();
        m_window->resize(1000, 700);
        m_window->show();
        QTRY_VERIFY_WITH_TIMEOUT(findPanel() != nullptr, 10000);
        QWidget* frame = findFrame();
        QVERIFY(frame);
        // Counts the history requests received so far. A further one after the type change shows
        // that the client went through its login again.
        const auto hisn = [&] {
            int n = 0;
            for (const QByteArray& line : m_server->lines)
                n += line.startsWith("HISN ") ? 1 : 0;
            return n;
        };
        // Waits until the first connection has got as far as asking for history, so that the later
        // counts describe the restart and not the first login.
        QTRY_VERIFY_WITH_TIMEOUT(hisn() >= 1, 15000);
        const QPair<int, int> before = typesOfTheFirstPanel();
        QVERIFY(before.first >= 0);
        auto* menu = frame->findChild<QMenu*>();
        QVERIFY(menu);
        QAction* shown = nullptr;
        QAction* russian = nullptr;
        // Each action carries its type's index as data, the same index that typesOfTheFirstPanel()
        // returns. Index 0 is Russian, and the checked action is the type the frame believes to be
        // current.
        for (QAction* action : menu->actions()) {
            if (action->isChecked())
                shown = action;
            if (action->data().toInt() == 0)
                russian = action;
        }
        QVERIFY(shown && russian);
        QCOMPARE(shown->data().toInt(), before.first);
        auto* typeLabel = frame->findChild<QLabel*>("LabelNewsType");
        QVERIFY(typeLabel);
        QCOMPARE(typeLabel->text(), shown->text());
        // The panel must not start on Russian, or triggering that action would change nothing and
        // cause no restart.
        QVERIFY(before.first != 0);

        const int englishAsks = m_server->count("OPT language=eng");
        russian->trigger();
        // The selection and the label are compared without waiting, so both must change within
        // trigger() itself; only the server's side is waited for.
        QCOMPARE(typesOfTheFirstPanel().first, 0);
        QCOMPARE(typeLabel->text(), russian->text());
        QTRY_COMPARE_WITH_TIMEOUT(m_server->count("OPT language=rus"), 1, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(hisn() >= 2 || m_server->lines.last() == "LOPT", 15000);

        // The switch sits at the header's right end.
        QTest::mouseClick(frame, Qt::LeftButton, Qt::NoModifier, QPoint(frame->width() - 15, 15));
        // Each click flips the flag: a panel that starts with sound 1 reads 0 here and 1 again
        // after the second click. The type stays at 0 both times.
        QCOMPARE(typesOfTheFirstPanel(), qMakePair(0, before.second ? 0 : 1));
        QTest::mouseClick(frame, Qt::LeftButton, Qt::NoModifier, QPoint(frame->width() - 15, 15));
        QCOMPARE(typesOfTheFirstPanel(), qMakePair(0, before.second));
        // A sound switch alone restarts nothing.
        QCOMPARE(m_server->count("OPT language=rus"), 1);
        QCOMPARE(m_server->count("OPT language=eng"), englishAsks);
    }

    // The panel's choices live in the main window's own document: written
    // when the window closes, read back when the terminal starts again.
    void panelStateRoundTrip()
    {
        start();
        QTRY_VERIFY_WITH_TIMEOUT(findPanel() != nullptr, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_server->count("OPT language=eng") >= 1, 15000);
        const QPair<int, int> initial = typesOfTheFirstPanel();
        // The type chosen next must differ from the initial one, or the second run could pass
        // simply by starting on its default.
        QVERIFY(initial.first != 3);
        setTypes(3, initial.second ? 0 : 1);
        const QPair<int, int> chosen = typesOfTheFirstPanel();
        QCOMPARE(chosen, qMakePair(3, initial.second ? 0 : 1));
        // Closing the window is what writes the document, so the search below has to come after
        // it.
        stop();

        QString saved;
        // Goes through all files, hidden ones too, and recognises the document by its content, so
        // the test does not depend on its name or folder. If several files match, the last one
        // read is used.
        QDirIterator files(m_env->Path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly)) {
                const QByteArray text = file.readAll();
                if (text.contains("QUARNEWIDGET"))
                    saved = QString::fromUtf8(text);
            }
        }
        QVERIFY2(!saved.isEmpty(), "no document holds the news frame");
        const int at = saved.indexOf("<News");
        QVERIFY(at >= 0);
        // Cuts out the news part alone, so that a key found elsewhere in the document cannot
        // satisfy the checks.
        const QString newsNode = saved.mid(at, saved.indexOf("</News>", at) - at);
        for (const char* key : {"Window1", "Window2", "Lang", "IsDefault", "Position", "Sound", "ImpOnly",
                                "WrapBodyWidget", "WrapBody", "Background", "CommonTitle", "ImportantTitle",
                                "CountNews"})
            QVERIFY2(newsNode.contains(QLatin1String(key)), key);
        // The language is stored by its code and not by its index: type 3 is cn_simp.
        QVERIFY(newsNode.contains("cn_simp"));
        QVERIFY(!newsNode.contains("<Language"));

        // The server lives through the restart and keeps its record, so the second run is proved
        // by a count above this one and not by a count of 1.
        const int chineseAsks = m_server->count("OPT language=cn_simp");
        start(true);
        QTRY_VERIFY_WITH_TIMEOUT(findPanel() != nullptr, 10000);
        QCOMPARE(typesOfTheFirstPanel(), chosen);
        QTRY_VERIFY_WITH_TIMEOUT(m_server->count("OPT language=cn_simp") > chineseAsks, 15000);
    }

    // Game mode under a Russian interface: the panel asks the local news
    // server for Russian news, is answered with the data file's English,
    // stays connected and lists those headlines; game mode off brings back
    // the panel's own language and the configured server.
    void gameModeUnderARussianInterface()
    {
        // Set before start() loads the replay module. It is an environment variable of the
        // process, so it stays set for the tests that follow.
        qputenv("FX_GM_REPLAY_CYCLE_MS", "20");
        // Made here and not by start(), because the language files, the game data and its
        // configuration must be on disk before the core starts. start(true) below then uses them
        // as they are.
        m_env = std::make_unique<fxtest::TestEnvironment>();
        m_server = std::make_unique<ScriptedNewsServer>();
        m_server->headlines << "0000000001 10:00:00 01/03/2011 0 0 Only";
        const QString root = m_env->Path() + "/root/share/apps/quarneforex";
        QVERIFY(QDir().mkpath(root + "/l10n"));
        QVERIFY(QDir().mkpath(root + "/etc/gm"));
        QVERIFY(QDir().mkpath(m_env->Home() + "/.quarneforex/etc"));
        // Succeeds only if the whole content was written. It creates no folders, hence the mkpath
        // calls above; the file is closed on return, before anything reads it.
        const auto write = [](const QString& path, const QByteArray& bytes) {
            QFile file(path);
            return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
        };
        // The Language entry is the name by which the interface is selected: it matches the value
        // given to m_interface below.
        QVERIFY(write(root + "/l10n/ru_main.lng",
                      "[Set]\r\nLanguage=Russian\r\nZONE=CTranslateMainGui\r\nVersion=1.0.0\r\n[Translate]\r\n"
                      "LanguageName=Russkij\r\n"));
        QVERIFY(write(root + "/l10n/en_main.lng",
                      "[Set]\r\nLanguage=English\r\nZONE=CTranslateMainGui\r\nVersion=1.0.0\r\n[Translate]\r\n"
                      "LanguageName=English\r\n"));
        // Only English is declared in the data file, which forces the fallback this test is about.
        FileProcess::HeaderList heads;
        heads.news = {FileProcess::NewsHead{"eng"}};
        // 400 steps one minute apart, from 10:00 to 16:39 UTC on 1 March 2011. Every fourth one
        // carries news, which makes 100 headlines: step 0 has "Game headline 0", step 4 has "Game
        // headline 1" and step 396 has "Game headline 99".
        std::vector<FileProcess::TimeObject> steps(400);
        for (int i = 0; i < int(steps.size()); ++i) {
            steps[size_t(i)].time = 1298973600 + i * 60;
            if (i % 4 == 0) {
                FileProcess::NewsBody item;
                item.title = QStringLiteral("Game headline %1").arg(i / 4);
                item.body = QStringLiteral("Body %1").arg(i / 4);
                item.language = QStringLiteral("eng");
                steps[size_t(i)].news.push_back(item);
            }
        }
        QVERIFY(FileProcess::GameMode::Write(root + "/etc/gm/GMData.vgm", 3, FileProcess::MainHeader(), heads, steps));
        // The game's news gets a port of its own, apart from the scripted server's, so requests
        // made in game mode do not show up in the counts of m_server.
        const quint16 newsPort = fxtest::unusedLoopbackPort();
        const quint16 unused = fxtest::unusedLoopbackPort();
        // The first arg() replaces every %1, so all the other services share one port, and the
        // second fills %2 with the news port.
        QVERIFY(write(root + "/etc/gm.cfg",
                      QString("\r\n[GMFile]\r\nFileName=GMData.vgm\r\n\r\n[Address FxV1]\r\nPort RT First=%1\r\n"
                              "Port RT Second=%1\r\nPort HT First=%1\r\nPort HT Second=%1\r\n\r\n[News Server]\r\n"
                              "Port=%2\r\n\r\n[QFReal]\r\nPortDealer=%1\r\nPortData=%1\r\n")
                          .arg(unused)
                          .arg(newsPort)
                          .toLatin1()));
        m_interface = QStringLiteral("Russian");
        m_withReplay = true;
        start(true);
        // Cleared right after use, because cleanup() does not do it and the next test would
        // otherwise start in Russian with the replay module.
        m_interface.clear();
        m_withReplay = false;
        QTRY_VERIFY_WITH_TIMEOUT(findPanel() != nullptr, 10000);
        // A panel left on its default follows the interface's language.
        QTRY_VERIFY_WITH_TIMEOUT(m_server->count("OPT language=rus") >= 1, 15000);
        const QPair<int, int> own = typesOfTheFirstPanel();

        // Starts at 1, so the 0 checked below must have been written by the core.
        int32_t status = 1;
        QCOMPARE(m_core->SendMessage(m_core.get(), CORE_INIT_GAME_MODE, FX_WPARAM(&status), 0), 0);
        QCOMPARE(status, 0);
        QWidget* panel = findPanel();
        QVERIFY(panel);
        // Collects the second column of both lists, so a headline is found whether it is in the
        // top list or the main one.
        const auto titles = [&] {
            QStringList seen;
            for (QTreeWidget* list : panel->parentWidget()->findChildren<QTreeWidget*>())
                for (int i = 0; i < list->topLevelItemCount(); ++i)
                    seen << list->topLevelItem(i)->text(1);
            return seen;
        };
        const auto listsGameHeadlines = [&] {
            for (const QString& title : titles())
                if (title.contains(QLatin1String("Game headline")))
                    return true;
            return false;
        };
        // The local server has no Russian and answers with the file's English.
        QTRY_VERIFY_WITH_TIMEOUT(listsGameHeadlines(), 30000);
        // Taken while game mode is still on, so any rise after switching off comes from the return
        // to the configured server.
        const int russianAsks = m_server->count("OPT language=rus");

        QCOMPARE(m_core->SendMessage(m_core.get(), CORE_SWITCH_GAME_OFF, 0, 0), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!listsGameHeadlines(), 15000);
        QCOMPARE(typesOfTheFirstPanel(), own);
        // Back on the configured server.
        QTRY_VERIFY_WITH_TIMEOUT(m_server->count("OPT language=rus") > russianAsks, 15000);
    }

    // The settings page in the main window's own property service: the
    // panel's two widget items filled in the hosts the service gives, the
    // type line following the dealing accounts.
    void settingsPageInTheTaskPanel()
    {
        const QString output = QDir::currentPath();
        start();
        auto setKind = fixtureFunction<void (*)(int)>("FixtureSetAccountKind");
        auto emitAccount = fixtureFunction<int (*)(int)>("FixtureEmitAccount");
        QVERIFY(setKind && emitAccount);
        m_window->resize(1000, 700);
        m_window->show();
        QTRY_VERIFY_WITH_TIMEOUT(findPanel() != nullptr, 10000);
        QWidget* panel = findPanel();
        // What the properties button of the panel's tool bar runs.
        const auto openPage = [panel] { return QMetaObject::invokeMethod(panel, "OnBnClickedPropertiesMenu"); };
        // Searches the whole window anew on each call, since showing the page again may replace
        // its labels. The five spaces are part of the text shown.
        const auto label = [&](const QString& start) -> QLabel* {
            for (QLabel* found : m_window->findChildren<QLabel*>())
                if (found->text().startsWith(start))
                    return found;
            return nullptr;
        };
        const auto box = [&](const QString& text) -> QCheckBox* {
            for (QCheckBox* found : m_window->findChildren<QCheckBox*>())
                if (found->text() == text)
                    return found;
            return nullptr;
        };
        QVERIFY(openPage());
        QTRY_VERIFY(label(QStringLiteral("Type     ")) != nullptr);
        // Before any account is announced, the type line reads as demo; the account event further
        // down is what turns it to real.
        QCOMPARE(label(QStringLiteral("Type     "))->text(), QStringLiteral("Type     Demo news"));
        QCheckBox* sound = box(QStringLiteral("Audio alert for incoming news"));
        QCheckBox* important = box(QStringLiteral("Just for important news"));
        QVERIFY(sound && important);
        // The box for important news is only enabled while the sound is on. It is checked right
        // after each change, so it has to follow within setChecked().
        sound->setChecked(true);
        QVERIFY(important->isEnabled());
        sound->setChecked(false);
        QVERIFY(!important->isEnabled());
        m_window->grab().save(output + "/newssettings.png");

        // The kind is set before the event is sent, so that whoever asks about the accounts in
        // response to it already gets the new answer.
        setKind(3);
        emitAccount(FXD_ADD_ACCOUNT);
        QVERIFY(openPage());
        QTRY_VERIFY(label(QStringLiteral("Type     ")) != nullptr);
        QTRY_COMPARE(label(QStringLiteral("Type     "))->text(), QStringLiteral("Type     Real news"));
        // Shown again: the hosts hold one type line, not two.
        int lines = 0;
        for (QLabel* found : m_window->findChildren<QLabel*>())
            lines += found->text().startsWith(QLatin1String("Type     ")) ? 1 : 0;
        QCOMPARE(lines, 1);
    }

    void chartArrayThroughTheCore()
    {
        start();
        // Cleared first, which also ends the instrument name with a zero. The news component is
        // named as provider, and the language code takes the place of the instrument.
        auto demand = std::make_unique<coreDemandsIndicator>();
        std::memset(demand.get(), 0, sizeof(coreDemandsIndicator));
        demand->provider = news();
        const char code[] = "eng";
        for (int i = 0; code[i]; ++i)
            demand->instrument.name[i] = (unsigned short)code[i];
        QCOMPARE(m_core->SendMessage(m_core.get(), CORE_CREATE_DPA, reinterpret_cast<FX_WPARAM>(demand.get()), 0), 0);
        // Filled in by the core during the call; it is the handle by which the array is asked for
        // next.
        QVERIFY(demand->dpa);
        fxDataPointArray* line = nullptr;
        // An array of one slot: the core writes the pointer to the array's data into line, which
        // stays null if it has nothing to give.
        coreOutDpaLine out{1, &line};
        m_core->SendMessage(m_core.get(), CORE_GET_OUT_DPA_LINE, reinterpret_cast<FX_WPARAM>(demand->dpa),
                            reinterpret_cast<FX_LPARAM>(&out));
        QVERIFY(line);
        QCOMPARE(line->columnCount, 2);
        QCOMPARE(QByteArray(line->columns[0].name), QByteArray("TIME"));
        QCOMPARE(QByteArray(line->columns[1].name), QByteArray("DATA"));
        // The second column holds 64-bit integers, and the array keeps the language code as its
        // instrument name.
        QCOMPARE(line->columns[1].type, int32_t(DPT_INT64));
        QCOMPARE(QString::fromUtf16(line->instrument.name), QStringLiteral("eng"));
    }

    void loginFollowsTheAccounts()
    {
        // A setting shared by the whole process, put at 0 before start() so that the news
        // connections work with it from their first login.
        fx_common::netTimings().clockSkew = 0;
        start();
        auto setKind = fixtureFunction<void (*)(int)>("FixtureSetAccountKind");
        auto emitAccount = fixtureFunction<int (*)(int)>("FixtureEmitAccount");
        auto offGui = fixtureFunction<int (*)()>("FixtureOffGuiThread");
        QVERIFY(setKind && emitAccount && offGui);
        // Asked before any account is announced, so this connection has to log in as anonymous.
        QCOMPARE(requestHistory("eng", 0), 0);
        QTRY_VERIFY_WITH_TIMEOUT(m_server->count("HISN 10") == 1, 15000);
        QCOMPARE(m_server->lines.first(), QByteArray("USER anonymous quillset"));
        auto requests = fixtureFunction<int (*)()>("FixtureAccountRequests");
        const int before = requests();
        setKind(3);
        emitAccount(FXD_ADD_ACCOUNT);
        // Asked at once, on the GUI thread, before the next connection logs in.
        QVERIFY(requests() > before);
        // Another language and another array, so this request cannot be served by the one made for
        // English.
        QCOMPARE(requestHistory("rus", 1), 0);
        // The panel the main window hosts logs in again too.
        QTRY_VERIFY_WITH_TIMEOUT(m_server->count("USER real quillset") >= 1, 15000);
        QCOMPARE(offGui(), 0);
    }
};

// Supplies main() with a QApplication, which the real main window needs. The moc file is included
// after it because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestNewsTerminal)
#include "tst_newsterminal.moc"
