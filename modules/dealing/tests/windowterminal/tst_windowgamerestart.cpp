// The whole terminal in game mode with the real replay server, quote
// module and game-mode dealer: the replay reaches the end of its data file,
// the trader restarts it, and then closes the main window; the window goes
// and its settings are written.
#include "core/i18n/translator.h"
#include "core/testing/xercesscope.h"
#include "modkit/testing/freeport.h"
#include "modkit/testing/scripteddialogs.h"
#include "modules/dealing/tests/terminal/terminalharness.h"
#include "modules/replayserver/gamemodefile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

using namespace dealingtest;
using namespace terminaltest;
using namespace FileProcess;

namespace {
// Builds a replay data file three steps long, starts the whole terminal on it and lets it run out
// twice, with a polling timer pressing "Restart" on the question each time. The main window is
// then closed, and the test checks that it is destroyed and its settings file is back. The steps
// depend on each other: the environment variable and both data files must exist before the
// terminal starts, and this lookup, which gives nullptr when no CMainWindow is among the top-level
// widgets, works once the main window is running.
QMainWindow* findMainWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->inherits("CMainWindow"))
            return qobject_cast<QMainWindow*>(widget);
    return nullptr;
}
} // namespace

class TestWindowGameRestart : public QObject
{
    Q_OBJECT

    fxtest::XercesScope xerces;
    std::unique_ptr<fxtest::CScriptedDialogs> dialogs;
    Terminal terminal;
    // Turns null by itself when the window is destroyed, which is how the test sees that closing
    // has finished and how the cleanup knows whether there is still a window to close.
    QPointer<QMainWindow> window;
    void* widget = nullptr;
    QStringList questions;

private slots:
    // Set before the test starts the terminal, so the modules find it in their environment.
    void initTestCase() { qputenv("FX_GM_REPLAY_CYCLE_MS", "20"); }

    void restartThenClose()
    {
        dialogs = std::make_unique<fxtest::CScriptedDialogs>();
        QVERIFY(terminal.Prepare());
        const quint16 rt = fxtest::unusedLoopbackPort();
        const quint16 news = fxtest::unusedLoopbackPort();
        const quint16 dealer = fxtest::unusedLoopbackPort();
        const quint16 data = fxtest::unusedLoopbackPort();
        // %1 stands in four places and one arg() fills them all, so the RT and HT entries share a
        // single port.
        QVERIFY(terminal.Write("gm.cfg",
                               QString("\r\n[GMFile]\r\nFileName=GMData.vgm\r\n\r\n[Address FxV1]\r\nPort RT First=%1\r\n"
                                       "Port RT Second=%1\r\nPort HT First=%1\r\nPort HT Second=%1\r\n\r\n[News "
                                       "Server]\r\nPort=%2\r\n\r\n[QFReal]\r\nPortDealer=%3\r\nPortData=%4\r\n")
                                   .arg(rt)
                                   .arg(news)
                                   .arg(dealer)
                                   .arg(data)
                                   .toLatin1()));
        HeaderList heads;
        heads.news = {NewsHead{"eng"}};
        heads.instruments = {RtHead{"EUR", "FX", "EUR/USD", "M", 4}};
        std::vector<TimeObject> steps(3);
        // Gives flat candles at 1.3456, 1.3457 and 1.3458. The three steps match the count handed
        // to GameMode::Write, and the candle's name matches the instrument's first field.
        for (int i = 0; i < 3; ++i) {
            RtBody candle;
            candle.name = "EUR";
            const float price = 1.3456f + 0.0001f * float(i);
            candle.candle = fxtrCandle{i, price, price, price, price, 1};
            steps[size_t(i)].candles.push_back(candle);
        }
        QVERIFY(terminal.Write("gm/GMData.vgm", QByteArray()));
        QVERIFY(GameMode::Write(terminal.Etc() + "/gm/GMData.vgm", 3,
                                MainHeader(), heads, steps));
        QVERIFY(terminal.Start({FX_MAINWINDOW_MODULE, FX_QUOTE_MODULE, FX_REPLAY_MODULE, FX_DEALER_MODULE,
                                "fxfix_windowtable", "fxfix_dealingterminal", "fxfix_dealingsubscriber"},
                               [](CCore& core) {
                                   QApplication::installTranslator(core.Translator());
                                   core.LoadCustomization(QStringLiteral("English"));
                               }));
        QVERIFY(terminal.RunMainWindow());
        window = findMainWindow();
        QVERIFY(window);
        terminal.Ask(TC_RECORD);
        // The dealing plug-in's forms and pages run in their own loops too.
        TerminalCommand nested;
        // Zeroed first, so the fields not set below hold no stray values.
        std::memset(&nested, 0, sizeof(nested));
        nested.kind = TC_NESTED;
        nested.number = 1;
        QCOMPARE(terminal.Command(nested), 0);
        TerminalCommand first = terminal.Ask(TC_FIRST_WIDGET);
        widget = first.widget;
        QVERIFY(widget);

        // The end-of-data question answered "Restart" from inside its loop.
        QTimer answer;
        answer.setInterval(10);
        // Timers also fire inside a message box's own event loop, so the box is answered while the
        // code that opened it is still waiting. Ticks that find no box, or another one, do
        // nothing.
        connect(&answer, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->text().contains(QStringLiteral("data file is over")))
                return;
            questions << box->text();
            for (QAbstractButton* b : box->buttons())
                if (b->text() == QStringLiteral("Restart"))
                    b->click();
        });
        answer.start();

        // Starts at 1, so the 0 checked below must have been written by the call.
        int32_t status = 1;
        QCOMPARE(terminal.core->SendMessage(terminal.core.get(), CORE_INIT_GAME_MODE, FX_WPARAM(&status), 0), 0);
        QCOMPARE(status, 0);
        QTRY_COMPARE_WITH_TIMEOUT(terminal.State(widget), 2, 15000);
        terminal.Ask(TC_STOPS, widget);
        // The first question ends the original run; a second can come only if the restarted replay
        // reached its end too.
        QTRY_VERIFY_WITH_TIMEOUT(questions.size() >= 2, 30000);
        answer.stop();
        // The replay ran again after the restart (its end came once more) and
        // the account still works.
        QCOMPARE(terminal.State(widget), 2);
        QCOMPARE(QString::fromUtf8(terminal.Ask(TC_STOPS, widget).text), QString());
        const QString settings = terminal.env->Path() + "/home/.quarneforex/etc/mainWindow.vsd";
        // With the old file gone, the one found after closing must have been written by the close.
        QFile::remove(settings);
        window->close();
        QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), 10000);
        QVERIFY(QFile::exists(settings));
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY2(!w->isVisible(), w->metaObject()->className());
    }

    // Runs even when a check above ended the test early, hence the tests for a window and a core.
    // The translator comes from the core, so it is removed before the terminal stops.
    void cleanupTestCase()
    {
        if (window)
            window->close();
        if (terminal.core)
            QApplication::removeTranslator(terminal.core->Translator());
        terminal.Stop();
        dialogs.reset();
    }
};

QTEST_MAIN(TestWindowGameRestart)
#include "tst_windowgamerestart.moc"
