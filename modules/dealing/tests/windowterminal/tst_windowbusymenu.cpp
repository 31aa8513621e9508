// The main window asks the dealing plug-in whether a deal waits (16045)
// before it lets the trader open the dealing settings: in the real main
// window, with the dealing window logged in to a scripted request-quote
// dealer, the settings entry is shut while the deal dialog waits for its
// price and open again once the dealer has answered.
#include "core/i18n/translator.h"
#include "core/testing/xercesscope.h"
#include "modkit/testing/scripteddialogs.h"
#include "modules/dealing/protocol/bytes.h"
#include "modules/dealing/protocol/wire.h"
#include "modules/dealing/tests/common/scripts.h"
#include "modules/dealing/tests/terminal/terminalharness.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>

using namespace dealingtest;
using namespace terminaltest;

namespace {
const int Eur = 1;
const int Chf = 0;

QMainWindow* findMainWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->inherits("CMainWindow"))
            return qobject_cast<QMainWindow*>(widget);
    return nullptr;
}

QByteArray refusal(int kind)
{
    return Reject(kind, 12, QStringLiteral("No price"));
}

// The game-mode login sequence, with the dealer's deal type set to request quote.
void serveRequestQuote(CFakeDealer& dealer)
{
    dealer.SetReaction([](CFakeDealer& d, const Frame& frame) {
        if (frame.type != 141 && frame.type != 164)
            return;
        QList<QByteArray> frames = CFakeDealer::GameModeLoginSequence(frame.role, LoginOf(frame.body));
        if (frame.role == RoleDealer && frames.size() > 4)
            frames[4] = FrameBytes(185, MarketRanges(-1, 0, -1, 0, 99));
        QByteArray all;
        for (const QByteArray& bytes : frames)
            all += bytes;
        d.SendRaw(frame.role, all);
    });
}
} // namespace

class TestWindowBusyMenu : public QObject
{
    Q_OBJECT

    fxtest::XercesScope xerces;
    std::unique_ptr<fxtest::CScriptedDialogs> dialogs;
    Terminal terminal;
    std::unique_ptr<CFakeDealer> dealer;
    QPointer<QMainWindow> window;
    void* widget = nullptr;

    QString visible() { return QString::fromUtf8(terminal.Ask(TC_DIALOGS, widget).text); }
    QWidget* mainButton() { return static_cast<QWidget*>(terminal.Ask(TC_DIALOGS, widget).image); }

    // The settings menu's first entry (the dealing settings) as the menu
    // shows it.
    bool settingsEntryEnabled()
    {
        auto* menu = window->findChild<QMenu*>(QStringLiteral("settingsMenu"));
        if (!menu || menu->actions().isEmpty())
            return false;
        emit menu->aboutToShow();
        return menu->actions().first()->isEnabled();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QFile::exists(QStringLiteral(FX_MAINWINDOW_MODULE)));
        dialogs = std::make_unique<fxtest::CScriptedDialogs>();
        dealer = std::make_unique<CFakeDealer>();
        QVERIFY(dealer->Listen());
        serveRequestQuote(*dealer);
        QVERIFY(terminal.Prepare());
        QVERIFY(terminal.Write("transport.cfg", ServerSection(*dealer)));
        QVERIFY(terminal.Start({FX_MAINWINDOW_MODULE, "fxfix_windowtable", "fxfix_dealingterminal",
                                "fxfix_dealingsubscriber"},
                               [](CCore& core) {
                                   QApplication::installTranslator(core.Translator());
                                   core.LoadCustomization(QStringLiteral("English"));
                               }));
        QVERIFY(terminal.RunMainWindow());
        window = findMainWindow();
        QVERIFY(window);
        terminal.Ask(TC_RECORD);
        QCOMPARE(terminal.last, 0);
        TerminalCommand first = terminal.Ask(TC_FIRST_WIDGET);
        QCOMPARE(terminal.last, 0);
        widget = first.widget;
        QVERIFY(widget);
    }
    void cleanupTestCase()
    {
        if (window)
            window->close();
        QTRY_VERIFY(window.isNull());
        if (terminal.core)
            QApplication::removeTranslator(terminal.core->Translator());
        terminal.Stop();
        dealer.reset();
        dialogs.reset();
    }

    void settingsShutWhileADealWaits()
    {
        QCOMPARE(terminal.Login(widget, "demo", "secret"), 0);
        QTRY_COMPARE_WITH_TIMEOUT(terminal.State(widget), 2, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(terminal.Events(FXD_ADD_ACCOUNT), 1, 5000);
        dealer->Send(RoleData, 209, Positions209({{Chf, 0.1}}, 9123));
        QTRY_COMPARE_WITH_TIMEOUT(terminal.Ask(TC_DIALOGS, widget).value, 1u, 10000);
        QTRY_VERIFY(settingsEntryEnabled());

        TerminalCommand c;
        std::memset(&c, 0, sizeof(c));
        c.kind = TC_POST_POSITION;
        c.widget = widget;
        c.number = 0;
        c.value = uint32_t(Chf);
        QCOMPARE(terminal.Command(c), 0);
        QTRY_COMPARE(visible(), QStringLiteral("CMyQuarneDeal"));
        QWidget* button = mainButton();
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const Frame& f : dealer->FramesOf(RoleDealer))
                    if (f.type == 146)
                        return true;
                return false;
            }(),
            5000);
        // The price request waits: the main window keeps the settings shut.
        QVERIFY(!settingsEntryEnabled());

        // The dealer refuses the price: nothing waits any more.
        dealer->Send(RoleDealer, 160, refusal(146));
        QTRY_VERIFY_WITH_TIMEOUT(settingsEntryEnabled(), 5000);
        Q_UNUSED(Eur);
    }
};

QTEST_MAIN(TestWindowBusyMenu)
#include "tst_windowbusymenu.moc"
