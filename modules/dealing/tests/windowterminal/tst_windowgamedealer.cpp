// The dealing window in the real main window against the real game-mode
// dealer: the main-window module hosting the dealing component, the
// dealer plug-in with its fixture quote provider and the replay-server
// stub, game mode entered through the core on gm.cfg ports chosen outside
// the system's ephemeral range. The window is grabbed with the login page
// and again after the game-mode login with two positions dealt from the
// main popup menu; the rows follow the quotes, and the log-out from the
// menu brings the login page back and ends game mode. Deals in a row
// through the dialog, with the real dealer's address the local dealer's
// as installed, each come through once. Every box and modal
// form is answered by the scripted dialogs or the modal recorder, so that
// nothing waits for a user.
#include "core/i18n/translator.h"
#include "core/testing/xercesscope.h"
#include "modkit/testing/freeport.h"
#include "modkit/testing/scripteddialogs.h"
#include "modules/dealing/tests/terminal/terminalharness.h"
#include "modules/dealing/tests/windowterminal/gamedealerwindow.h"
#include "modules/dealing/tests/windowterminal/windowfixture.h"
#include "modules/replaydealing/tests/module/fixtures/dealerquotes_protocol.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTcpSocket>
#include <QTreeWidget>

#include <cstddef>
#include <cstring>

using namespace dealingtest;
using namespace terminaltest;

namespace {
// Where a widget stands in the main window.
QRect inWindow(const QWidget* widget, const QWidget* window)
{
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

// Whether a server accepts on that loopback port now.
bool listens(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), port);
    return socket.waitForConnected(2000);
}

// Types the amount into the practice top-up as it shows, and presses OK.
class TopUpTyper : public QObject
{
public:
    QString amount;
    int shown = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show || !watched->inherits("gui::AddMoneyDlg"))
            return false;
        auto* dialog = static_cast<QWidget*>(watched);
        ++shown;
        QLineEdit* field = dialog->findChild<QLineEdit*>();
        QPushButton* ok = nullptr;
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("OK"))
                ok = button;
        if (!field || !ok || amount.isEmpty())
            return false;
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, amount);
        ok->click();
        return false;
    }
};

// The test's output folder: the pictures stay there for a reader.
QString pictureFolder()
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/windowgamedealer-pictures");
    QDir().mkpath(folder);
    return folder;
}
} // namespace

class TestWindowGameDealer : public QObject, public GameDealerWindow
{
    Q_OBJECT

    // A deal from the main menu's "Position" in the instant deal dialog, on
    // the pair the dialog offers or the next one down the list.
    void dealFromTheMenu(bool nextPair, int rowsAfter)
    {
        QVERIFY(chooseFromMainMenu(QStringLiteral("Position")));
        QTRY_COMPARE(visible(), QStringLiteral("CMyQuarneDealInst"));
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
        // The confirmation page, answered by the recorder; then the
        // dealer's follow-up brings the position.
        QTRY_COMPARE_WITH_TIMEOUT(terminal.Modals(), modals + 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(tree()->topLevelItemCount(), rowsAfter, 10000);
        QTRY_COMPARE(visible(), QString());
    }

private slots:
    void init() { startTerminal(); }
    void cleanup() { stopTerminal(); }

    void loginPageThenGameModeWithTwoPositions()
    {
        QVERIFY(form());
        QTRY_VERIFY(loginPage()->isVisible());
        // The size of a common screen, not the offscreen platform's small
        // one: the band's buttons stand where a trader sees them.
        window->resize(1280, 860);
        QTRY_VERIFY(form()->width() > 1200);
        QWidget* table = nullptr;
        QVERIFY(SendMessageCallback(terminal.core->FirstInterface(iface::WindowComponent, "", iface::TableComponent),
                                    WINDOW_FIXTURE_TABLE_COUNT, FX_WINDOWCOMPONENT_CREATE, FX_LPARAM(&table)) >= 1);
        QVERIFY(table && table->isVisible());
        QImage shot = window->grab().toImage();
        QVERIFY(shot.save(pictureFolder() + "/mainwindow-login-page.png"));
        // The quote table at the right edge of the form, on screen.
        QCOMPARE(inWindow(table, window).right(), inWindow(form(), window).right());
        QCOMPARE(shot.pixelColor(inWindow(table, window).center()), QColor(20, 40, 160));

        // The trader deals through the deal dialog, not the order wizard: the
        // main window's deal menu keeps that choice. Chosen before any login,
        // the main window also says (through the box seam) that there is no
        // account yet.
        auto* dealMenu = window->findChild<QMenu*>(QStringLiteral("dealMenu"));
        QVERIFY(dealMenu);
        QAction* noWizard = actionOf(dealMenu, QStringLiteral("don't use wizard"));
        QVERIFY(noWizard);
        noWizard->trigger();
        QVERIFY(noWizard->isChecked());
        QCOMPARE(dialogs->boxes().size(), 1);
        QCOMPARE(dialogs->boxes()[0].text, QStringLiteral("To access this information please login to the platform"));
        QCOMPARE(visible(), QString());

        // Game mode through the core: the session logs in by itself as the
        // game-mode account, and the position form replaces the login page.
        int32_t status = 1;
        QCOMPARE(terminal.core->SendMessage(terminal.core.get(), CORE_INIT_GAME_MODE, FX_WPARAM(&status), 0), 0);
        QCOMPARE(status, 0);
        QTRY_COMPARE_WITH_TIMEOUT(terminal.State(widget), 2, 15000);
        QCOMPARE(QString::fromUtf8(terminal.Ask(TC_SESSION, widget).text), QStringLiteral("GameMode"));
        QTRY_COMPARE_WITH_TIMEOUT(terminal.Events(FXD_ADD_ACCOUNT), 1, 5000);
        for (int i = 0; i < terminal.Events(0); ++i) {
            const DealingEventCopy event = terminal.EventAt(i);
            if (event.code == FXD_ADD_ACCOUNT)
                QCOMPARE(QByteArray(reinterpret_cast<const char*>(event.payload) + offsetof(fxdDealAccount, login)),
                         QByteArray("GameMode"));
        }
        QVERIFY(window->windowTitle().contains(QStringLiteral("GAME MODE!")));
        QTRY_VERIFY(tree()->isVisible());
        QVERIFY(!loginPage()->isVisible());
        QVERIFY(listens(dealerPort));
        QStringList figures = band();
        QCOMPARE(figures.size(), 3);
        QCOMPARE(figureOf(figures[0]), 5000.0);
        QCOMPARE(figures[1], QStringLiteral("GameMode (Demo account)"));

        // Two deals at the dealer's prices, each confirmed on its page.
        pushAll(0.0f);
        dealFromTheMenu(false, 1);
        if (QTest::currentTestFailed())
            return;
        dealFromTheMenu(true, 2);
        if (QTest::currentTestFailed())
            return;
        // The account deals by instant execution: the dialog's button sent
        // the instant deal, which the dealer executed and confirmed.
        QCOMPARE(terminal.Ask(TC_DIALOGS, widget).number, 1);
        QCOMPARE(terminal.Modals(), 2);
        for (int i = 0; i < 2; ++i)
            QCOMPARE(terminal.Modal(i), QStringLiteral("GAME MODE! Trade confirmation|"));
        QCOMPARE(tree()->topLevelItem(0)->text(2), QStringLiteral("EUR for USD"));
        QCOMPARE(tree()->topLevelItem(0)->text(3).trimmed(), QStringLiteral("1.3456"));
        QCOMPARE(tree()->topLevelItem(1)->text(2), QStringLiteral("GBP for USD"));
        QCOMPARE(tree()->topLevelItem(1)->text(3).trimmed(), QStringLiteral("1.5501"));
        // The balance less what the dealer charged for both deals.
        double charged = 0;
        for (int row = 0; row < 2; ++row) {
            const double commission = figureOf(tree()->topLevelItem(row)->text(7));
            QVERIFY(commission > 0);
            charged += commission;
        }
        QTRY_COMPARE(qRound64(figureOf(band().value(0)) * 100), qRound64((5000.0 - charged) * 100));

        // The rows follow the quotes; the band is their sum to the cent.
        const QString before = tree()->topLevelItem(0)->text(4);
        pushAll(0.01f);
        QTRY_VERIFY(tree()->topLevelItem(0)->text(4) != before);
        QTRY_VERIFY(tree()->topLevelItem(1)->text(4) != before);
        double sum = 0;
        for (int row = 0; row < 2; ++row)
            sum += figureOf(tree()->topLevelItem(row)->text(4));
        QVERIFY(sum > 0);
        QCOMPARE(qRound64(figureOf(band().value(2)) * 100), qRound64(sum * 100));

        // The window with two positions: the band 71 pixels high above the
        // tree, the strip 19 pixels at the bottom, the table at the right edge.
        shot = window->grab().toImage();
        QVERIFY(shot.save(pictureFolder() + "/mainwindow-game-mode-two-positions.png"));
        QWidget* strip = part<QWidget>(7);
        QCOMPARE(tree()->geometry().top(), 71);
        QCOMPARE(strip->height(), 19);
        QCOMPARE(strip->geometry().bottom(), form()->height() - 1);
        QCOMPARE(tree()->geometry().bottom() + 1, strip->geometry().top());
        QCOMPARE(inWindow(table, window).right(), inWindow(form(), window).right());
        // The table's host stands as high as the form (the table itself is
        // two pixels taller, cut at the host's bottom edge).
        QWidget* host = part<QWidget>(8);
        QCOMPARE(inWindow(host, window).top(), inWindow(form(), window).top());
        QCOMPARE(host->height(), form()->height());
        QCOMPARE(inWindow(host, window).right(), inWindow(form(), window).right());
        QCOMPARE(shot.pixelColor(inWindow(table, window).center()), QColor(20, 40, 160));
        // The band shows the rising total in its green.
        const QRect bandArea(inWindow(form(), window).topLeft(), QSize(host->x(), 71));
        bool green = false;
        for (int y = bandArea.top(); y <= bandArea.bottom() && !green; ++y)
            for (int x = bandArea.left(); x <= bandArea.right() && !green; ++x)
                green = shot.pixelColor(x, y) == QColor(7, 190, 20);
        QVERIFY(green);

        // Log-out from the main menu, the question answered YES: the account
        // goes, the login page is back and editable, and game mode ends at
        // the core (the main window's title drops its game-mode words).
        const int downs = terminal.Events(FXD_DEL_ACCOUNT);
        dialogs->queueBox(fxtest::CScriptedDialogs::click(1));
        QVERIFY(chooseFromMainMenu(QStringLiteral("Close this trading session")));
        QTRY_COMPARE(dialogs->boxes().size(), 2);
        QCOMPARE(dialogs->boxes()[1].title, QStringLiteral("Close session"));
        QCOMPARE(dialogs->boxes()[1].buttons, QStringList({"NO", "YES"}));
        QTRY_COMPARE_WITH_TIMEOUT(terminal.Events(FXD_DEL_ACCOUNT), downs + 1, 10000);
        QTRY_VERIFY(loginPage()->isVisible());
        QVERIFY(!tree()->isVisible());
        QVERIFY(part<QComboBox>(2)->isEnabled());
        QVERIFY(part<QLineEdit>(3)->isEnabled());
        QTRY_COMPARE((terminal.Ask(TC_MODE), terminal.last), 0);
        QTRY_VERIFY(!window->windowTitle().contains(QStringLiteral("GAME MODE!")));
        QTRY_VERIFY(!listens(dealerPort));
    }

    // A deal of the smallest amount in the named pair through the deal
    // dialog, as a trader makes it: the dialog from the main menu, the pair
    // and the amount typed, the main button clicked; the confirmation page
    // shows and the position row follows. The amount typed comes back.
    int dealPair(const QString& name, int rowsAfter)
    {
        int typed = 0;
        [&] {
            QVERIFY(chooseFromMainMenu(QStringLiteral("Position")));
            QTRY_COMPARE(visible(), QStringLiteral("CMyQuarneDealInst"));
            auto* button = static_cast<QWidget*>(terminal.Ask(TC_DIALOGS, widget).image);
            QVERIFY(button);
            QWidget* dialog = button->window();
            QComboBox* pair = nullptr;
            for (QComboBox* box : dialog->findChildren<QComboBox*>())
                if (box->currentText().contains(QStringLiteral(" vs. ")))
                    pair = box;
            QVERIFY(pair);
            QTest::keyClick(pair, Qt::Key_Home);
            for (int i = 0; i < pair->count() && pair->currentText() != name; ++i)
                QTest::keyClick(pair, Qt::Key_Down);
            QCOMPARE(pair->currentText(), name);
            for (QSpinBox* amount : dialog->findChildren<QSpinBox*>())
                if (amount->inherits("CQspinbox") && amount->isVisible()) {
                    amount->setFocus();
                    amount->selectAll();
                    QTest::keyClick(amount, Qt::Key_Delete);
                    QTest::keyClicks(amount, QString::number(amount->minimum()));
                    typed = amount->value();
                }
            QVERIFY(typed > 0);
            pushAll(0.0f);
            QTRY_VERIFY(button->isEnabled());
            const int modals = terminal.Modals();
            QTest::mouseClick(button, Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(terminal.Modals(), modals + 1, 10000);
            QCOMPARE(terminal.Modal(modals), QStringLiteral("GAME MODE! Trade confirmation|"));
            QTRY_COMPARE_WITH_TIMEOUT(tree()->topLevelItemCount(), rowsAfter, 10000);
            QTRY_COMPARE(visible(), QString());
        }();
        return typed;
    }

    // Deal after deal through the dialog, each confirmation page in its own
    // event loop as a trader's, with the servers as the installation sets
    // them up: the real dealer's address is the local game-mode dealer's.
    // After a deal the game statistics go out; were they sent there under
    // the game account, its login would take the account's dealer connection
    // from the trading session and the next deal would never be answered.
    void dealsInARowThroughTheDialog()
    {
        QVERIFY(terminal.Write("transport.cfg",
                               QString("\r\n[QFReal]\r\nIP=127.0.0.1\r\nPortDealer=%1\r\nPortData=%2\r\n")
                                   .arg(dealerPort)
                                   .arg(dataPort)
                                   .toLatin1()));
        QTRY_VERIFY(loginPage()->isVisible());
        window->resize(1280, 860);
        QCOMPARE(runPagesNested(), 0);
        auto* dealMenu = window->findChild<QMenu*>(QStringLiteral("dealMenu"));
        QVERIFY(dealMenu);
        QAction* noWizard = actionOf(dealMenu, QStringLiteral("don't use wizard"));
        QVERIFY(noWizard);
        noWizard->trigger();
        QVERIFY(enterGameMode());
        pushAll(0.0f);
        const QStringList pairs = {"EUR vs. USD", "GBP vs. USD", "AUD vs. USD", "NZD vs. USD"};
        QList<int> amounts;
        for (int deal = 0; deal < pairs.size(); ++deal) {
            amounts << dealPair(pairs[deal], deal + 1);
            if (QTest::currentTestFailed())
                return;
        }
        // One confirmation per deal, and each position holds the amount of
        // one deal: none was executed twice.
        QCOMPARE(terminal.Modals(), pairs.size());
        for (int deal = 0; deal < pairs.size(); ++deal) {
            const QString side = pairs[deal].left(3) + QStringLiteral(" for USD");
            QTreeWidgetItem* row = nullptr;
            for (int i = 0; i < tree()->topLevelItemCount(); ++i)
                if (tree()->topLevelItem(i)->text(2) == side)
                    row = tree()->topLevelItem(i);
            QVERIFY2(row, qPrintable(side));
            QCOMPARE(figureOf(row->text(1)), double(amounts[deal]));
        }
    }

    void depositFundsInGameMode_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("title");
        QTest::newRow("tool bar, Deposit Funds") << "tool bar"
                                                 << "gui::AddMoneyDlg"
                                                 << "GAME MODE! Changing account balance";
        QTest::newRow("Settings, Change deposit") << "Change deposit"
                                                  << "CMyChangeDeposit"
                                                  << "GAME MODE! Changing account balance";
    }

    // In game mode the tool bar's "Deposit Funds" opens the practice
    // top-up, in its own event loop, as Settings' "Change deposit" opens its
    // dialog: the amount typed there reaches the game-mode dealer and the
    // balance grows by it.
    void depositFundsInGameMode()
    {
        QFETCH(QString, from);
        QFETCH(QString, form);
        QFETCH(QString, title);
        QTRY_VERIFY(loginPage()->isVisible());
        window->resize(1280, 860);
        QCOMPARE(runPagesNested(), 0);
        QVERIFY(enterGameMode());
        QTRY_COMPARE(figureOf(band().value(0)), 5000.0);
        const int boxes = dialogs->boxes().size();
        const int modals = terminal.Modals();

        TopUpTyper typer;
        typer.amount = QStringLiteral("250");
        QApplication::instance()->installEventFilter(&typer);
        if (from == QLatin1String("tool bar")) {
            QAbstractButton* deposit = window->findChild<QAbstractButton*>(QStringLiteral("EX0409"));
            QVERIFY(deposit && deposit->isVisible() && deposit->isEnabled());
            QCOMPARE(deposit->text(), QStringLiteral("Deposit Funds"));
            QTest::mouseClick(deposit, Qt::LeftButton);
        } else {
            auto* settings = window->findChild<QMenu*>(QStringLiteral("settingsMenu"));
            QVERIFY(settings);
            emit settings->aboutToShow();
            QAction* change = actionOf(settings, QStringLiteral("Change deposit"));
            QVERIFY(change && change->isVisible() && change->isEnabled());
            change->trigger();
        }
        QApplication::instance()->removeEventFilter(&typer);
        QTRY_COMPARE_WITH_TIMEOUT(terminal.Modals(), modals + 1, 10000);
        QCOMPARE(terminal.Modal(modals), title + '|');
        TerminalCommand shown;
        std::memset(&shown, 0, sizeof(shown));
        shown.kind = TC_FORM;
        shown.number = modals;
        QCOMPARE(terminal.Command(shown), 0);
        QCOMPARE(QString::fromUtf8(shown.text).section('|', 0, 0), form);
        // No box in place of the dialog.
        QCOMPARE(dialogs->boxes().size(), boxes);
        if (form == QLatin1String("gui::AddMoneyDlg")) {
            QCOMPARE(typer.shown, 1);
            QTRY_COMPARE_WITH_TIMEOUT(figureOf(band().value(0)), 5250.0, 10000);
        }
    }
};

QTEST_MAIN(TestWindowGameDealer)
#include "tst_windowgamedealer.moc"
