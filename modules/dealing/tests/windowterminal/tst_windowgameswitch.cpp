// A trader's game-mode session in the whole terminal: the real main window,
// the real game-mode dealer, the dealing plug-in. An instant deal, the
// dealing type switched to request quote, a request-quote deal: the
// practice account keeps its positions and balance through all of it, and
// the main window closes. Every page runs in its own nested event loop.
#include "core/i18n/translator.h"
#include "core/testing/xercesscope.h"
#include "modkit/testing/freeport.h"
#include "modkit/testing/scripteddialogs.h"
#include "modules/dealing/tests/terminal/terminalharness.h"
#include "modules/dealing/tests/windowterminal/gamedealerwindow.h"
#include "modules/dealing/tests/windowterminal/windowfixture.h"
#include "modules/replaydealing/tests/module/fixtures/dealerquotes_protocol.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTreeWidget>

#include <cstddef>

using namespace dealingtest;
using namespace terminaltest;

class TestWindowGameSwitch : public QObject, public GameDealerWindow
{
    Q_OBJECT

    // A deal from the main menu's "Position" in the deal dialog of the
    // dealing type in force, on the pair the dialog offers or the next one
    // down the list; a request-quote dialog asks for the price first.
    void dealFromTheMenu(bool nextPair, int rowsAfter, const QString& dialogClass)
    {
        QVERIFY(chooseFromMainMenu(QStringLiteral("Position")));
        QTRY_COMPARE(visible(), dialogClass);
        auto* button = static_cast<QWidget*>(terminal.Ask(TC_DIALOGS, widget).image);
        QVERIFY(button);
        if (nextPair) {
            QComboBox* pair = nullptr;
            for (QComboBox* box : button->window()->findChildren<QComboBox*>())
                if (box->currentText().contains(QStringLiteral(" vs. ")))
                    pair = box;
            QVERIFY(pair);
            const int before = pair->currentIndex();
            QTest::keyClick(pair, before + 1 < pair->count() ? Qt::Key_Down : Qt::Key_Up);
            QVERIFY(pair->currentIndex() != before);
            pushAll(0.0f);
        }
        QTRY_VERIFY(button->isEnabled());
        const int modals = terminal.Modals();
        QTest::mouseClick(button, Qt::LeftButton);
        if (dialogClass == QLatin1String("CMyQuarneDeal")) {
            auto* offer = qobject_cast<QAbstractButton*>(button);
            QVERIFY(offer);
            // The offer: the button is back and shows the dealer's price.
            // While the price is awaited it is hidden and reads "Waiting for
            // price...", and a click on it would be lost.
            const QRegularExpression price(QStringLiteral("^\\d+\\.\\d+$"));
            QTRY_VERIFY_WITH_TIMEOUT(offer->isVisible() && offer->isEnabled() && price.match(offer->text()).hasMatch(),
                                     10000);
            QTest::mouseClick(button, Qt::LeftButton);
        }
        // The confirmation page, answered by the recorder; then the
        // dealer's follow-up brings the position.
        QTRY_COMPARE_WITH_TIMEOUT(terminal.Modals(), modals + 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(tree()->topLevelItemCount(), rowsAfter, 10000);
        QTRY_COMPARE(visible(), QString());
    }

private slots:
    void init() { startTerminal(); }
    void cleanup() { stopTerminal(); }

    void dealsThroughADealingTypeSwitch()
    {
        QTRY_VERIFY(loginPage()->isVisible());
        window->resize(1280, 860);
        QCOMPARE(runPagesNested(), 0);
        auto* dealMenu = window->findChild<QMenu*>(QStringLiteral("dealMenu"));
        QVERIFY(dealMenu);
        QAction* noWizard = actionOf(dealMenu, QStringLiteral("don't use wizard"));
        QVERIFY(noWizard);
        noWizard->trigger();

        QVERIFY(enterGameMode());
        QCOMPARE(figureOf(band().value(0)), 5000.0);
        QCOMPARE(terminal.Ask(TC_DIALOGS, widget).number, 1);

        // An instant deal.
        pushAll(0.0f);
        dealFromTheMenu(false, 1, QStringLiteral("CMyQuarneDealInst"));
        if (QTest::currentTestFailed())
            return;
        const double afterFirst = figureOf(band().value(0));
        QVERIFY(afterFirst < 5000.0);
        const int sessions = terminal.Events(FXD_ADD_ACCOUNT);

        // The dealing type switched to request quote, as the settings page applies it.
        const int modals = terminal.Modals();
        TerminalCommand sw;
        std::memset(&sw, 0, sizeof(sw));
        sw.kind = TC_SWITCH_DEAL_TYPE;
        sw.widget = widget;
        sw.number = 0;
        sw.value = uint32_t(-1);
        QCOMPARE(terminal.Command(sw), 0);
        QTRY_COMPARE_WITH_TIMEOUT(terminal.Ask(TC_DIALOGS, widget).number, 0, 10000);
        QStringList shown;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                shown.clear();
                for (int i = modals; i < terminal.Modals(); ++i)
                    shown << terminal.Modal(i);
                return shown.contains(QStringLiteral("Dealing type|Dealing type successfully changed"));
            }(),
            10000);
        // The same account: its position and its balance, no new login.
        QCOMPARE(tree()->topLevelItemCount(), 1);
        QCOMPARE(terminal.Ask(TC_DIALOGS, widget).value, 1u);
        QCOMPARE(figureOf(band().value(0)), afterFirst);
        QCOMPARE(terminal.Events(FXD_ADD_ACCOUNT), sessions);
        QCOMPARE(terminal.State(widget), 2);

        // A request-quote deal on the next pair.
        pushAll(0.0f);
        dealFromTheMenu(true, 2, QStringLiteral("CMyQuarneDeal"));
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY(figureOf(band().value(0)) < afterFirst);
        QCOMPARE(terminal.Ask(TC_DIALOGS, widget).value, 2u);
        QCOMPARE(terminal.Events(FXD_ADD_ACCOUNT), sessions);

        // The main window closes (cleanup waits for it to be gone).
    }
};

QTEST_MAIN(TestWindowGameSwitch)
#include "tst_windowgameswitch.moc"
